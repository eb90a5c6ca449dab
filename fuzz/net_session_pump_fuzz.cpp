// Whatever reaches a session's socket goes through its receive step. A host
// (with one admitted peer) and a joiner, both bound on 127.0.0.1, take each
// input as one datagram from a known sender or from a stranger: nothing may
// crash, and no input table may keep a tick past the horizon ahead of the
// session's current tick.
#include <cstddef>
#include <cstdint>
#include <memory>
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

struct Rig {
    UdpSocket known = loopback_socket();  // the host's admitted peer and the joiner's host
    UdpSocket stranger = loopback_socket();
    UdpSession host{SessionCore::create(loopback_endpoint(), gw::net::SessionConfig::defaults(),
                                        gw::net::MatchSettings::defaults()),
                    {[] { return std::uint64_t{1000}; }, [] { return std::uint64_t{0}; }}};
    UdpSession joiner{SessionCore::create_client(loopback_endpoint(), gw::net::SessionConfig::defaults(),
                                                 *known.local_addr()),
                      {[] { return std::uint64_t{1000}; }, [] { return std::uint64_t{0}; }}};
    std::vector<std::uint8_t> drain = std::vector<std::uint8_t>(2048);

    Rig() {
        host.mark_left();
        joiner.mark_left();
        host.read_clock();
        joiner.read_clock();
        std::vector<std::uint8_t> hello;
        gw::net::encode_message(gw::net::HelloMessage{8, 1, "peer"}, hello);
        (void)known.send_to(host.core().endpoint.local_addr(), hello);
        gw::net::SessionEvents events;
        host.receive_step(events);
        if (host.core().host()->peers.size() != 1) __builtin_trap();
    }
};

void check_bound(const SessionCore& core) {
    const std::uint64_t horizon = std::uint64_t{core.current_tick()} + gw::net::INPUT_HORIZON_TICKS;
    for (const auto& table : core.inputs) {
        for (const auto& entry : table) {
            if (entry.first > horizon) __builtin_trap();
        }
    }
    if (core.set_aside.size() > gw::net::SET_ASIDE_LIMIT) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Rig rig;
    if (size == 0) return 0;
    UdpSocket& from = (data[0] & 1) != 0 ? rig.known : rig.stranger;
    const auto bytes = std::span(data + 1, size - 1).first(std::min<std::size_t>(size - 1, 1400));
    gw::net::SessionEvents events;
    (void)from.send_to(rig.host.core().endpoint.local_addr(), bytes);
    (void)from.send_to(rig.joiner.core().endpoint.local_addr(), bytes);
    rig.host.receive_step(events);
    rig.joiner.receive_step(events);
    // Answers pile up otherwise; nobody reads them.
    while (rig.known.receive(rig.drain)) {
    }
    while (rig.stranger.receive(rig.drain)) {
    }
    check_bound(rig.host.core());
    check_bound(rig.joiner.core());
    if (rig.host.core().host()->peers.empty()) {
        // The peer left; let it back in so the known sender stays known.
        std::vector<std::uint8_t> hello;
        gw::net::encode_message(gw::net::HelloMessage{8, 1, "peer"}, hello);
        (void)rig.known.send_to(rig.host.core().endpoint.local_addr(), hello);
        rig.host.receive_step(events);
    }
    return 0;
}
