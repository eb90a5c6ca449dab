#include "support/net/loopback_kit.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

#include "net/datagram.hpp"
#include "net/net_socket.hpp"

namespace gw::test {

net::SessionClock SteppingClock::clock() const {
    // Both functions hold the shared state itself, so a session sees every later step of the clock
    // and may outlive the `SteppingClock` it came from.
    return net::SessionClock{[s = state_] { return s->monotonic; }, [s = state_] { return s->wall; }};
}

net::UdpSession make_loopback_session(Role role, const SteppingClock& clock, const platform::SocketAddress& host,
                                      const net::SessionConfig& config) {
    auto endpoint = net::NetSocket::bind("127.0.0.1:0");
    if (!endpoint) throw std::runtime_error("cannot bind 127.0.0.1:0: " + endpoint.error().text);
    // `host` matters only to a joiner; a host session ignores it and starts from the default match
    // settings.
    net::SessionCore core = role == Role::Host
                                ? net::SessionCore::create(std::move(*endpoint), config, net::MatchSettings::defaults())
                                : net::SessionCore::create_client(std::move(*endpoint), config, host);
    net::UdpSession session(std::move(core), clock.clock());
    session.read_clock();
    return session;
}

namespace {
platform::UdpSocket bind_loopback() {
    auto socket = platform::UdpSocket::bind(platform::SocketAddress::from_ipv4({127, 0, 0, 1}, 0));
    if (!socket) throw std::runtime_error("cannot bind 127.0.0.1:0: " + socket.error().text);
    return std::move(*socket);
}
}  // namespace

std::uint16_t free_loopback_port() {
    const platform::UdpSocket probe = bind_loopback();
    return probe.local_addr().value().port();
}

// `socket_` is declared before `port_`, so it is already bound when the port is read from it.
HeldLoopbackPort::HeldLoopbackPort() : socket_(bind_loopback()), port_(socket_.local_addr().value().port()) {}

RawPeer::RawPeer() : socket_(bind_loopback()), address_(socket_.local_addr().value()) {}

void RawPeer::send(const platform::SocketAddress& to, const net::Message& message) {
    std::vector<std::uint8_t> bytes;
    net::encode_message(message, bytes);
    send_bytes(to, bytes);
}

void RawPeer::send_bytes(const platform::SocketAddress& to, std::span<const std::uint8_t> bytes) {
    const auto sent = socket_.send_to(to, bytes);
    // The error text is evaluated only when the check fails, so a successful send never touches
    // `error()`.
    EXPECT_TRUE(sent.has_value()) << sent.error().text;
}

std::vector<net::Message> RawPeer::receive_all() {
    std::vector<net::Message> out;
    std::vector<std::uint8_t> buffer(2048);
    // Bounded: a session under test never sends this many answers at once.
    for (int i = 0; i < 4096; ++i) {
        const auto got = socket_.receive(buffer);
        if (!got) break;
        // The buffer is reused, so only the received size is decoded; bytes past it may be left
        // from a longer datagram.
        auto message = net::decode_message(std::span(buffer).first(got->size));
        EXPECT_TRUE(message.has_value()) << "an answer that is no match datagram, " << got->size << " bytes";
        if (message) out.push_back(std::move(*message));
    }
    return out;
}

}  // namespace gw::test
