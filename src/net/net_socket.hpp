// The one UDP endpoint of a session: every datagram of every packet family
// goes in and out through it. It never blocks: a receive with nothing
// waiting returns at once, and a failed receive looks like an empty socket.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "core/io_error.hpp"
#include "platform/socket.hpp"

namespace gw::net {

using platform::SocketAddress;

// One datagram taken from the endpoint, copied out at its own length.
struct Datagram {
    SocketAddress from;
    std::vector<std::uint8_t> bytes;
};

class NetSocket {
public:
    static constexpr std::size_t RECEIVE_BUFFER_SIZE = 1400;

    // Binds "0.0.0.0:<port>", "0.0.0.0:0", "127.0.0.1:0" (any numeric
    // address). The system's error when the bind, the non-blocking mode or the
    // receive time-out fails; no socket is left open then.
    static std::expected<NetSocket, IoError> bind(std::string_view address);

    // Sends one datagram; a failure is forgotten.
    void send_to(const SocketAddress& to, std::span<const std::uint8_t> bytes);
    // The next waiting datagram; none when nothing waits, the receive fails or
    // the datagram was longer than 1400 bytes (it is then lost).
    std::optional<Datagram> recv_from();
    // The bound address, or 0.0.0.0:0 when the system cannot tell.
    SocketAddress local_addr() const;

private:
    explicit NetSocket(platform::UdpSocket socket) : socket_(std::move(socket)), buffer_(RECEIVE_BUFFER_SIZE, 0) {}
    platform::UdpSocket socket_;
    std::vector<std::uint8_t> buffer_;
};

}  // namespace gw::net
