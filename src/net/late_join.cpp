// A player joining a match that already runs. The match steps in lockstep,
// so the newcomer is handed the inputs rather than the game state: it is
// given a slot and the run log up to the newest tick this machine hashed,
// replays it, and is seeded a join tick once it reports it is ready.
#include <algorithm>

#include "net/udp_session.hpp"

namespace gw::net {

void UdpSession::cancel_departures(std::uint8_t slot) {
    std::erase_if(core_.repeats, [slot](const RepeatedAnnouncement& r) {
        const auto* leave = std::get_if<LeaveMessage>(&r.message);
        return leave != nullptr && leave->slot == slot;
    });
}

void UdpSession::begin_late_join(const SocketAddress& address, std::string_view name, SessionEvents& events) {
    HostRole* host = core_.host();
    if (host == nullptr) return;
    for (const PeerRecord& peer : host->peers) {
        if (peer.address == address) {
            // A repeated hello gets the same answer and never a second transfer.
            send_hello_accept(address, peer.slot);
            return;
        }
    }
    const std::string player = cut_name(name);

    const auto taken = [host](std::uint8_t s) {
        return std::any_of(host->peers.begin(), host->peers.end(), [s](const PeerRecord& p) { return p.slot == s; });
    };
    std::optional<std::uint8_t> slot;
    // A player who comes back gets the slot he had.
    for (std::uint8_t s = 1; s < SLOT_COUNT && !slot && !player.empty(); ++s) {
        if (!taken(s) && core_.slot_names[s] == player) slot = s;
    }
    for (std::uint8_t s = 1; s < SLOT_COUNT && !slot; ++s) {
        if (!taken(s)) slot = s;
    }
    if (!slot) {
        send_message(address, RefuseMessage{4});
        return;
    }

    // The newest hashed tick the log reaches, down to its base.
    const std::uint32_t base = core_.run_log_base;
    const std::uint32_t newest = catch_up_reach();
    std::optional<std::pair<std::uint32_t, std::uint64_t>> target;
    if (newest > base) {
        auto it = core_.state_hashes.upper_bound(newest);
        if (it != core_.state_hashes.begin() && (--it)->first >= base) target = *it;
    } else if (const auto it = core_.state_hashes.find(newest); it != core_.state_hashes.end()) {
        target = *it;
    }
    const std::optional<std::uint16_t> chunks =
        target ? transfer_chunks(target->first, base) : std::optional<std::uint16_t>{};
    if (!chunks) {
        send_message(address, RefuseMessage{3});
        return;
    }
    const auto [tick, hash] = *target;

    PeerRecord peer = PeerRecord::create(address, *slot, player, core_.now_ms);
    peer.transfer = Transfer::begin(hash, tick, *chunks);
    // The joiner holds every input up to the target once the transfer is
    // done; its own inputs count from the tick after it.
    peer.their_ack = tick;
    peer.sent_upto = tick;
    peer.our_ack = tick + 1;
    peer.inputs_heard = true;
    peer.late_joined = true;
    host->peers.push_back(std::move(peer));
    // The previous occupant's departure must not reach anyone once the slot has a new owner.
    cancel_departures(*slot);

    send_hello_accept(address, *slot);
    send_message(address, roster_message());
    send_message(address, catch_up_head(tick, hash, tick));
    events.emplace_back(SessionEvent::PeerCatchingUp{player, *slot});
}

}  // namespace gw::net
