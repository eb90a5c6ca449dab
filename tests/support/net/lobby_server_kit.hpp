// The lobby server of lobby_server.py, started for one test on 127.0.0.1
// and ended by its pid when the kit goes. It is the independent other side
// of the short-code protocol: what it answers, and what it says it received,
// is written from the packet tables alone.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "net/net_socket.hpp"
#include "platform/process.hpp"
#include "platform/socket.hpp"
#include "support/temp_dir.hpp"

namespace gw::test {

class LobbyServerProcess {
public:
    using Spawn = std::function<std::expected<platform::ChildProcess, platform::SpawnError>(const platform::ChildSpec&)>;
    // `options` are the server's own ("--silent", "--refuse", "7", ...);
    // `spawn` starts it (in a test network's machine, say), by default here.
    // Check `ready()`.
    explicit LobbyServerProcess(const std::vector<std::string>& options = {}, const Spawn& spawn = {});
    ~LobbyServerProcess();
    LobbyServerProcess(const LobbyServerProcess&) = delete;
    LobbyServerProcess& operator=(const LobbyServerProcess&) = delete;

    // Empty when all is well: what kept the server from running.
    const std::string& problem() const { return problem_; }
    bool ready() const { return problem_.empty(); }
    platform::SocketAddress address() const;

    // How many datagrams starting with `magic` the server has said it
    // received, once at least `count` have or two seconds have passed.
    std::size_t wait_received(std::string_view magic, std::size_t count) const;

private:
    TempDir folder_;
    std::string problem_;
    pid_t pid_ = -1;
    std::uint16_t port_ = 0;
};

// The next datagram on `socket` within two seconds; none after that.
std::optional<net::Datagram> wait_datagram(net::NetSocket& socket);

}  // namespace gw::test
