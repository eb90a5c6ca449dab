// Sockets of the network's targets: a plain one and a session endpoint, both
// on 127.0.0.1 at a free port. A target that cannot bind cannot run at all.
#pragma once

#include "net/net_socket.hpp"
#include "platform/socket.hpp"

namespace gw::fuzz {

inline platform::UdpSocket loopback_socket() {
    auto socket = platform::UdpSocket::bind(platform::SocketAddress::from_ipv4({127, 0, 0, 1}, 0));
    if (!socket) __builtin_trap();
    return std::move(*socket);
}

inline net::NetSocket loopback_endpoint() {
    auto endpoint = net::NetSocket::bind("127.0.0.1:0");
    if (!endpoint) __builtin_trap();
    return std::move(*endpoint);
}

}  // namespace gw::fuzz
