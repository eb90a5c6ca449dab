// A started match for the host's frame benchmarks: the host in slot 0 and
// joiners on loopback sockets, with what they send in a frame and what
// drains their sockets after it.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

#include "net/datagram.hpp"
#include "net/udp_session.hpp"

namespace gw::bench {

using namespace gw::net;
using gw::platform::UdpSocket;

inline InputRecord record(std::size_t slot, std::uint32_t tick) {
    InputRecord r;
    r.analog = {0.25f * static_cast<float>(slot), -0.5f, static_cast<float>(tick % 7), 1.0f};
    r.word_a = static_cast<std::uint16_t>(slot * 40 + tick / 4);
    r.buttons[0] = tick % 2 == 1;
    return r;
}

inline UdpSocket loopback_socket() {
    auto socket = UdpSocket::bind(SocketAddress::from_ipv4({127, 0, 0, 1}, 0));
    if (!socket) throw std::runtime_error(socket.error().text);
    return std::move(*socket);
}

inline std::size_t drain(UdpSocket& socket, std::vector<std::size_t>* sizes = nullptr) {
    std::vector<std::uint8_t> buffer(2048);
    std::size_t n = 0;
    while (const auto got = socket.receive(buffer)) {
        ++n;
        if (sizes != nullptr) sizes->push_back(got->size);
    }
    return n;
}

constexpr std::uint32_t DELAY = 3;

// A started match: the host in slot 0 and `count` joiners whose sockets
// speak for slots 1 … count, the first ticks known for everyone.
struct Match {
    std::shared_ptr<std::uint64_t> now = std::make_shared<std::uint64_t>(1000);
    std::unique_ptr<UdpSession> host;
    std::vector<UdpSocket> joiners;
    SocketAddress host_at;
    std::uint32_t tick = 0;
    SessionEvents events;

    explicit Match(std::size_t count) {
        auto endpoint = NetSocket::bind("127.0.0.1:0");
        if (!endpoint) throw std::runtime_error(endpoint.error().text);
        host = std::make_unique<UdpSession>(
            SessionCore::create(std::move(*endpoint), SessionConfig::defaults(), MatchSettings::defaults()),
            SessionClock{[n = now] { return *n; }, [n = now] { return *n; }});
        host->read_clock();
        SessionCore& core = host->core();
        host_at = core.endpoint.local_addr();
        for (std::size_t i = 0; i < count; ++i) {
            joiners.push_back(loopback_socket());
            const auto slot = static_cast<std::uint8_t>(i + 1);
            PeerRecord peer = PeerRecord::create(*joiners.back().local_addr(), slot, "peer", *now);
            peer.inputs_heard = true;
            core.host()->peers.push_back(std::move(peer));
            core.present[slot] = true;
            for (std::uint32_t t = 0; t < DELAY; ++t) core.inputs[slot][t] = InputRecord::neutral();
        }
        host->start_match(gw::MatchStart{});
        host->mark_left();  // no goodbye when the benchmark ends
        if (!core.started) throw std::runtime_error("the match did not start");
        for (UdpSocket& j : joiners) drain(j);
    }

    // What the joiners send in a frame (outside the timing): each its input
    // of the new tick with its acknowledgement; the host takes its own tick.
    void joiners_send() {
        std::vector<std::uint8_t> bytes;
        for (std::size_t i = 0; i < joiners.size(); ++i) {
            const auto slot = static_cast<std::uint8_t>(i + 1);
            const InputsMessage m{tick + DELAY, static_cast<std::uint16_t>(1u << slot), {record(slot, tick)},
                                  tick == 0 ? 0xFFFFFFFF : tick - 1, 0};
            encode_message(m, bytes);
            (void)joiners[i].send_to(host_at, bytes);
        }
        host->set_local_input(tick, record(0, tick));
        if (const auto row = host->tick_inputs(tick)) host->put_tick_row(tick, *row);
        ++tick;
        *now += 16;
        host->read_clock();
    }
    void frame() {
        host->receive_step(events);
        host->exchange_inputs(*now);
        events.clear();
    }
};

}  // namespace gw::bench
