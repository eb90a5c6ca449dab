// Sessions on real loopback sockets with a clock the test steps: a session
// bound on 127.0.0.1, and raw peers that send it hand-made datagrams and
// collect its answers, decoded. Nothing sleeps: loopback delivers a datagram
// before its send returns, so reading until nothing waits sees every answer.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "net/session_messages.hpp"
#include "net/udp_session.hpp"
#include "platform/socket.hpp"

namespace gw::test {

// Monotonic and wall milliseconds that move only when the test says so.
class SteppingClock {
public:
    void advance(std::uint64_t ms) {
        state_->monotonic += ms;
        state_->wall += ms;
    }
    void set(std::uint64_t monotonic_ms) { state_->monotonic = monotonic_ms; }
    net::SessionClock clock() const;

private:
    struct State {
        std::uint64_t monotonic = 0;
        std::uint64_t wall = 1'700'000'000'000;
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

enum class Role { Host, Joiner };

// Binds "127.0.0.1:0". A joiner's host is `host` (the address of a raw peer).
net::UdpSession make_loopback_session(Role role, const SteppingClock& clock,
                                      const platform::SocketAddress& host = {},
                                      const net::SessionConfig& config = net::SessionConfig::defaults());

// A UDP port free on 127.0.0.1 a moment ago (the probe socket is closed).
std::uint16_t free_loopback_port();

// A port held on 127.0.0.1 for the object's life, so binding it anywhere fails.
class HeldLoopbackPort {
public:
    HeldLoopbackPort();
    std::uint16_t port() const { return port_; }

private:
    platform::UdpSocket socket_;
    std::uint16_t port_ = 0;
};

// The messages of one kind among `messages`, in order.
template <class M>
std::vector<M> only(const std::vector<net::Message>& messages) {
    std::vector<M> out;
    for (const net::Message& m : messages) {
        if (const auto* one = std::get_if<M>(&m)) out.push_back(*one);
    }
    return out;
}

class RawPeer {
public:
    RawPeer();
    platform::SocketAddress address() const { return address_; }
    void send(const platform::SocketAddress& to, const net::Message& message);
    void send_bytes(const platform::SocketAddress& to, std::span<const std::uint8_t> bytes);
    // Every datagram waiting, decoded; one that does not decode fails the test.
    std::vector<net::Message> receive_all();

private:
    platform::UdpSocket socket_;
    platform::SocketAddress address_;
};

}  // namespace gw::test
