#include "net/local_address.hpp"

#include <algorithm>
#include <string_view>

#include <fmt/core.h>

#include "platform/socket.hpp"

namespace gw::net {

std::optional<Ipv4> outgoing_interface_probe() {
    using platform::SocketAddress;
    // The socket closes itself on every path out.
    auto socket = platform::UdpSocket::bind(SocketAddress::from_ipv4({0, 0, 0, 0}, 0));
    if (!socket) return std::nullopt;
    // 192.0.2.1 is reserved for documentation and 9 is the discard port, so
    // even a system that did send on connect would reach nobody.
    if (!socket->connect(SocketAddress::from_ipv4({192, 0, 2, 1}, 9))) return std::nullopt;
    const std::optional<SocketAddress> local = socket->local_addr();
    if (!local) return std::nullopt;
    const std::optional<Ipv4> octets = local->ipv4();
    if (!octets || *octets == Ipv4{}) return std::nullopt;
    return octets;
}

std::optional<std::string> local_ipv4_address() {
    const auto octets = outgoing_interface_probe();
    if (!octets) return std::nullopt;
    return fmt::format("{}.{}.{}.{}", (*octets)[0], (*octets)[1], (*octets)[2], (*octets)[3]);
}

void rank_locations(std::vector<std::string>& locations, std::optional<Ipv4> probe) {
    constexpr std::string_view LINK_LOCAL = "http://169.254.";
    // The prefix ends with the port's colon, so "a.b.c.10" or a port-less
    // "a.b.c.1" is not taken for the gateway.
    const std::optional<std::string> gateway =
        probe ? std::optional(fmt::format("http://{}.{}.{}.1:", (*probe)[0], (*probe)[1], (*probe)[2])) : std::nullopt;
    const auto rank = [&](const std::string& url) {
        const bool not_gateway = !gateway || !url.starts_with(*gateway);
        const bool link_local = url.starts_with(LINK_LOCAL);
        return (not_gateway ? 2 : 0) + (link_local ? 1 : 0);
    };
    std::ranges::stable_sort(locations, {}, rank);
}

}  // namespace gw::net
