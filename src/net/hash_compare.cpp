// The poll's catch-up and state-hash steps: a joiner's join-ready and resync
// requests, the comparison of the hashes the peers reported with the own
// (each pair once, in tick order), what a mismatch leads to on either role,
// and the pruning that keeps every per-tick history to the last 512 ticks.
#include <algorithm>

#include <fmt/core.h>

#include "core/diag.hpp"
#include "core/switches.hpp"
#include "net/udp_session.hpp"

namespace gw::net {

namespace {

// A second desync this soon after a resync request is not repaired again.
constexpr std::uint64_t RESYNC_SPACING_MS = 60000;
// How many ticks of history every per-tick table keeps.
constexpr std::uint32_t HISTORY_TICKS = 512;

std::uint32_t below(std::uint32_t tick) { return tick >= HISTORY_TICKS ? tick - HISTORY_TICKS : 0; }

template <class Map>
void erase_below(Map& map, std::uint32_t tick) {
    map.erase(map.begin(), map.lower_bound(tick));
}

}  // namespace

void UdpSession::join_ready_step() {
    const std::uint64_t now = core_.now_ms;
    if (!core_.join_ready_ms || now < *core_.join_ready_ms) return;
    send_message(host_address(), JoinReadyMessage{});
    core_.join_ready_ms = now + std::max<std::uint64_t>(core_.config.hello_interval_ms, 1);
}

void UdpSession::resync_step(SessionEvents& events) {
    if (!core_.catch_up_requested) return;
    const std::uint64_t now = core_.now_ms;
    if (now >= core_.resync_deadline_ms) {
        core_.catch_up_requested = false;
        events.emplace_back(SessionEvent::DesyncUnrepaired{core_.resync_tick});
    } else if (now - std::min(now, core_.resync_sent_ms) >= core_.config.resend_ms) {
        send_message(host_address(), ResyncMessage{core_.resync_tick});
        core_.resync_sent_ms = now;
    }
}

void UdpSession::compare_hashes(SessionEvents& events) {
    if (core_.pending_resync && core_.now_ms >= core_.pending_resync->deadline_ms) {
        events.emplace_back(SessionEvent::DesyncUnrepaired{core_.pending_resync->tick});
        core_.pending_resync.reset();
    }
    if (const HostRole* host = core_.host()) {
        for (const PeerRecord& peer : host->peers) compare_source(peer.slot, peer.hashes, events);
    } else if (const JoinerRole* joiner = core_.joiner(); joiner->host_peer) {
        compare_source(0, joiner->host_peer->hashes, events);
    }
}

void UdpSession::compare_source(std::uint8_t slot, const std::map<std::uint32_t, std::uint64_t>& hashes,
                                SessionEvents& events) {
    const std::uint64_t now = core_.now_ms;
    const bool on_host = core_.host() != nullptr;
    for (const auto& [tick, remote] : hashes) {
        const auto own = core_.state_hashes.find(tick);
        if (own == core_.state_hashes.end()) continue;
        if (!core_.compared.insert(compared_key(slot, tick)).second) continue;
        const std::uint64_t local = own->second;
        if (local == remote) continue;

        if (on_host) {
            if (!core_.pending_resync) {
                // The peer has a while to resync itself from this machine's log.
                core_.pending_resync = PendingResync{tick, slot, now + core_.config.peer_timeout_ms};
            } else if (core_.pending_resync->slot != slot) {
                events.emplace_back(SessionEvent::DesyncUnrepaired{tick});
            }
        } else if (!core_.catch_up_requested && !core_.catching_up) {
            if (core_.last_resync_ms && now - std::min(now, *core_.last_resync_ms) < RESYNC_SPACING_MS) {
                events.emplace_back(SessionEvent::DesyncUnrepaired{tick});
            } else {
                core_.last_resync_ms = now;
                core_.catch_up_requested = true;
                core_.resync_tick = tick;
                core_.resync_sent_ms = 0;
                core_.resync_deadline_ms = now + core_.config.peer_timeout_ms;
                // The own inputs wait for the host's join tick again.
                if (core_.local_slot < SLOT_COUNT) core_.first_tick[core_.local_slot] = NO_TICK;
            }
        }
        if (switch_present("GW_RESYNC_DBG")) {
            diag_text(fmt::format("[dbg-mismatch] host={} tick {} local {:016x} remote {:016x}\n", on_host, tick,
                                  local, remote));
        }
        events.emplace_back(SessionEvent::HashMismatch{local, remote, tick, slot});
    }
}

void UdpSession::prune_history() {
    if (!core_.started || !core_.consumed_tick) return;
    const std::uint32_t floor = below(*core_.consumed_tick);
    // The floor moves with the consumed tick; what a stale resend adds
    // below it in between goes at the next move.
    if (floor == core_.prune_mark && floor != 0) return;
    const std::uint32_t from = core_.prune_mark;
    core_.prune_mark = floor;
    if (floor == 0) return;
    // The hashed tables hold nothing below the last floor (the receive keeps
    // no older tick, and a pair is compared only while the own hash is
    // kept), so a step of the floor takes the ticks it passed by key; a long
    // jump, or a floor that went back, sweeps the table instead.
    const std::uint32_t step = floor - from;
    const bool by_key = floor > from;
    for (SlotInputs& table : core_.inputs) {
        if (by_key && step <= table.size()) {
            for (std::uint32_t t = from; t < floor; ++t) table.erase(t);
        } else {
            std::erase_if(table, [floor](const auto& entry) { return entry.first < floor; });
        }
    }
    erase_below(core_.state_hashes, floor);
    // A set grown past two histories' worth holds older pairs (hashes a
    // catch-up recorded late): one sweep then takes them all.
    const bool compared_bounded = core_.compared.size() <= 2 * std::size_t{HISTORY_TICKS} * SLOT_COUNT;
    if (by_key && compared_bounded && std::uint64_t{step} * SLOT_COUNT <= core_.compared.size()) {
        for (std::uint32_t t = from; t < floor; ++t)
            for (std::size_t slot = 0; slot < SLOT_COUNT; ++slot)
                core_.compared.erase(compared_key(static_cast<std::uint8_t>(slot), t));
    } else {
        std::erase_if(core_.compared, [floor](std::uint64_t key) { return static_cast<std::uint32_t>(key) < floor; });
    }
    const auto prune_peer = [floor](PeerRecord& peer) {
        erase_below(peer.hashes, floor);
        erase_below(peer.received_ticks, below(peer.our_ack));
    };
    if (HostRole* host = core_.host()) {
        for (PeerRecord& peer : host->peers) prune_peer(peer);
    } else if (JoinerRole* joiner = core_.joiner(); joiner->host_peer) {
        prune_peer(*joiner->host_peer);
    }
}

}  // namespace gw::net
