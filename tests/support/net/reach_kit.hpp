// What the reach states' tests share: a send that keeps what went out, and
// STUN answers made for the requests it kept.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "net/local_address.hpp"
#include "net/reach.hpp"
#include "platform/socket.hpp"

namespace gw::test {

using ReachBytes = std::vector<std::uint8_t>;

// A binding success answering `request` with a plain MAPPED-ADDRESS.
inline ReachBytes stun_answer(std::span<const std::uint8_t> request, net::Ipv4 ip, std::uint16_t port) {
    ReachBytes b{0x01, 0x01, 0x00, 12};
    b.insert(b.end(), request.begin() + 4, request.begin() + 20);  // cookie and transaction id
    const ReachBytes attribute{0x00, 0x01, 0x00, 8, 0, 1, static_cast<std::uint8_t>(port >> 8),
                               static_cast<std::uint8_t>(port), ip[0], ip[1], ip[2], ip[3]};
    b.insert(b.end(), attribute.begin(), attribute.end());
    return b;
}

struct Sent {
    platform::SocketAddress to;
    ReachBytes bytes;
};

// A send that keeps what went out.
struct Outbox {
    std::vector<Sent> sent;
    net::ReachSend send() {
        return [this](const platform::SocketAddress& to, std::span<const std::uint8_t> bytes) {
            sent.push_back({to, ReachBytes(bytes.begin(), bytes.end())});
        };
    }
    // Answers every request sent to `server` so far.
    void answer(net::StunTable& table, const platform::SocketAddress& server, net::Ipv4 ip,
                std::uint16_t port) const {
        for (const Sent& s : sent) {
            if (s.to == server) table.accept_reply(stun_answer(s.bytes, ip, port), server);
        }
    }
};

}  // namespace gw::test
