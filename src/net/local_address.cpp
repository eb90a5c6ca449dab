#include "net/local_address.hpp"

#include <fmt/format.h>

#include "platform/socket.hpp"

namespace gw::net {

std::optional<std::array<std::uint8_t, 4>> outgoing_interface_probe() {
    using platform::SocketAddress;
    // The socket closes itself on every path out.
    auto socket = platform::UdpSocket::bind(SocketAddress::from_ipv4({0, 0, 0, 0}, 0));
    if (!socket) return std::nullopt;
    // 192.0.2.1 is reserved for documentation and 9 is the discard port, so
    // even a system that did send on connect would reach nobody.
    if (!socket->connect(SocketAddress::from_ipv4({192, 0, 2, 1}, 9))) return std::nullopt;
    const std::optional<SocketAddress> local = socket->local_addr();
    if (!local) return std::nullopt;
    const std::optional<std::array<std::uint8_t, 4>> octets = local->ipv4();
    if (!octets || *octets == std::array<std::uint8_t, 4>{}) return std::nullopt;
    return octets;
}

std::optional<std::string> local_ipv4_address() {
    const auto octets = outgoing_interface_probe();
    if (!octets) return std::nullopt;
    return fmt::format("{}.{}.{}.{}", (*octets)[0], (*octets)[1], (*octets)[2], (*octets)[3]);
}

}  // namespace gw::net
