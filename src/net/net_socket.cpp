#include "net/net_socket.hpp"

#include <system_error>
#include <utility>

namespace gw::net {

std::expected<NetSocket, IoError> NetSocket::bind(std::string_view address) {
    const auto parsed = SocketAddress::parse(address);
    if (!parsed) return std::unexpected(IoError{std::make_error_code(std::errc::invalid_argument),
                                                "invalid socket address syntax", false});
    auto socket = platform::UdpSocket::bind(*parsed);
    if (!socket) return std::unexpected(std::move(socket.error()));
    // Broadcasts are for discovery on a local network; a socket that cannot
    // send them still serves a match.
    (void)socket->set_broadcast(true);
    if (auto timeout = socket->set_receive_timeout(1); !timeout) return std::unexpected(std::move(timeout.error()));
    return NetSocket(std::move(*socket));
}

void NetSocket::send_to(const SocketAddress& to, std::span<const std::uint8_t> bytes) {
    (void)socket_.send_to(to, bytes);
}

std::optional<Datagram> NetSocket::recv_from() {
    const auto received = socket_.receive(buffer_);
    if (!received || received->truncated) return std::nullopt;
    return Datagram{received->from, std::vector<std::uint8_t>(buffer_.begin(), buffer_.begin() +
                                                                               static_cast<std::ptrdiff_t>(received->size))};
}

SocketAddress NetSocket::local_addr() const { return socket_.local_addr().value_or(SocketAddress{}); }

}  // namespace gw::net
