// Whatever a peer sends moves the state the sending half acts on: its
// acknowledgements, the ticks it says it has, its delay announcements. A
// started host with one playing peer and a started joiner take each input
// as one datagram from that peer, then run a frame: the game's queries of
// the next tick and two exchanges. Nothing may crash, and no exchange may
// send a peer more than its bounded share of datagrams.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "loopback.hpp"
#include "net/datagram.hpp"
#include "net/udp_session.hpp"
#include "platform/socket.hpp"

namespace {

using gw::net::SessionCore;
using gw::net::UdpSession;
using gw::platform::SocketAddress;
using gw::platform::UdpSocket;

using gw::fuzz::loopback_endpoint;
using gw::fuzz::loopback_socket;

std::uint64_t clock_ms = 1000;

gw::net::SessionClock stepped() {
    return {[] { return clock_ms; }, [] { return clock_ms; }};
}

void send(UdpSocket& from, const SocketAddress& to, const gw::net::Message& message) {
    std::vector<std::uint8_t> bytes;
    gw::net::encode_message(message, bytes);
    (void)from.send_to(to, bytes);
}

// Per peer and exchange: four new-input datagrams, a resend, a bare
// acknowledgement, a ping, a delay announcement, a keep-alive and a go;
// the departure repeats come on top of these, one each.
constexpr std::size_t MOST_PER_EXCHANGE = 10;

struct Rig {
    UdpSocket peer = loopback_socket();  // the host's joiner and the joiner's host
    UdpSession host{SessionCore::create(loopback_endpoint(), gw::net::SessionConfig::defaults(),
                                        gw::net::MatchSettings::defaults()),
                    stepped()};
    UdpSession joiner{SessionCore::create_client(loopback_endpoint(), gw::net::SessionConfig::defaults(),
                                                 *peer.local_addr()),
                      stepped()};
    std::vector<std::uint8_t> drain = std::vector<std::uint8_t>(2048);
    std::uint32_t tick = 0;

    Rig() {
        host.read_clock();
        joiner.read_clock();
        gw::net::SessionEvents events;
        send(peer, host.core().endpoint.local_addr(), gw::net::HelloMessage{8, 1, "peer"});
        host.receive_step(events);
        if (host.core().host()->peers.size() != 1) __builtin_trap();
        host.start_match(gw::MatchStart{});
        host.mark_left();
        const SocketAddress to = joiner.core().endpoint.local_addr();
        send(peer, to, gw::net::HelloAcceptMessage{8, 1, "host", 1, 3, 15, 7, gw::net::MatchSettings::defaults()});
        send(peer, to, gw::net::RosterMessage{0x0003});
        send(peer, to, gw::net::GoMessage{0});
        joiner.receive_step(events);
        joiner.mark_left();
        if (!joiner.core().started || !host.core().started) __builtin_trap();
        drain_all();
    }
    std::size_t drain_all() {
        std::size_t n = 0;
        while (peer.receive(drain)) ++n;
        return n;
    }
    void frame(UdpSession& session) {
        session.read_clock();
        gw::net::InputRecord local;
        local.analog[0] = static_cast<float>(tick % 5);
        session.set_local_input(tick, local);
        if (const auto row = session.tick_inputs(tick)) session.put_tick_row(tick, *row);
        session.adapt_input_delay();
        session.exchange_inputs(clock_ms);
        session.exchange_inputs(clock_ms);
        (void)session.net_stats();
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Rig rig;
    if (size == 0) return 0;
    const auto bytes = std::span(data + 1, size - 1).first(std::min<std::size_t>(size - 1, 1400));
    gw::net::SessionEvents events;
    (void)rig.peer.send_to(rig.host.core().endpoint.local_addr(), bytes);
    (void)rig.peer.send_to(rig.joiner.core().endpoint.local_addr(), bytes);
    rig.host.receive_step(events);
    rig.joiner.receive_step(events);
    rig.drain_all();
    clock_ms += 1 + data[0];
    rig.frame(rig.host);
    rig.frame(rig.joiner);
    if ((data[0] & 0x80) != 0) rig.tick += 1;
    const std::size_t repeats = rig.host.core().repeats.size();
    if (rig.drain_all() > 4 * (MOST_PER_EXCHANGE + repeats)) __builtin_trap();
    if (rig.host.core().host()->peers.empty()) {
        // The peer left; let it back in so it stays known.
        send(rig.peer, rig.host.core().endpoint.local_addr(), gw::net::HelloMessage{8, 1, "peer"});
        rig.host.receive_step(events);
        rig.drain_all();
    }
    return 0;
}
