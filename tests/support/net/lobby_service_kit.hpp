// The HTTPS stand-in of lobby_service_standin.py, started for one test on
// 127.0.0.1 with a certificate made for it by openssl, which curl trusts
// through CURL_CA_BUNDLE while the kit lives. Ended by its pid when the kit goes.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "support/scoped_variable.hpp"
#include "support/temp_dir.hpp"

namespace gw::test {

class LobbyServiceStandin {
public:
    // Check `ready()`.
    LobbyServiceStandin();
    ~LobbyServiceStandin();
    LobbyServiceStandin(const LobbyServiceStandin&) = delete;
    LobbyServiceStandin& operator=(const LobbyServiceStandin&) = delete;

    // Empty when all is well: what kept the stand-in from running.
    const std::string& problem() const { return problem_; }
    bool ready() const { return problem_.empty(); }
    // "https://127.0.0.1:PORT/" + mode: the base address of one way of answering.
    std::string base(std::string_view mode) const;
    // The "req METHOD PATH BODY" lines so far, once at least `count` have
    // come or two seconds have passed.
    std::vector<std::string> wait_requests(std::size_t count) const;

private:
    TempDir folder_;
    std::string problem_;
    std::unique_ptr<ScopedVariable> ca_bundle_;
    pid_t pid_ = -1;
    std::uint16_t port_ = 0;
};

}  // namespace gw::test
