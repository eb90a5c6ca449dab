// The catch-up transfer: how a peer that joins a running match, or that fell
// out of step with it, is brought into the lockstep with the run log's
// inputs rather than with game state. The host grants resyncs, streams the
// chunks, takes their acknowledgements and seeds the join tick; the joiner
// rebuilds the rows, hands them to the game and waits for its join tick.
#include <algorithm>

#include "net/udp_session.hpp"

namespace gw::net {

namespace {

// How far ahead of the current tick a seeded join starts: time for the
// join tick to reach everyone before it comes.
constexpr std::uint32_t JOIN_LEAD_TICKS = 90;
// The chunks one peer is offered at once, and the ticks of one chunk.
constexpr std::size_t CHUNK_WINDOW = 16;
constexpr std::size_t CHUNK_TICKS = 3;

}  // namespace

std::uint32_t UdpSession::catch_up_reach() const {
    if (!core_.consumed_tick) return 0;
    return static_cast<std::uint32_t>(
        std::min<std::uint64_t>(std::uint64_t{core_.run_log_base} + core_.run_log.size(), *core_.consumed_tick));
}

CatchUpMessage UdpSession::catch_up_head(std::uint32_t target, std::uint64_t hash, std::uint32_t end_tick) const {
    CatchUpMessage head{core_.run_log_base, target, hash, end_tick, {}};
    for (const CatchUpEntry& join : core_.late_joins) {
        if (join.tick <= target) head.entries.push_back(join);
    }
    return head;
}

void UdpSession::host_resync(PeerRecord& peer, SessionEvents& events) {
    if (!core_.started || !peer.connected) return;
    const std::uint32_t base = core_.run_log_base;
    const std::uint32_t upper = catch_up_reach();
    peer.last_heard = core_.now_ms;
    if (peer.resyncing || upper <= base) return;

    // The newest tick both hashed with equal hashes, else the newest both hashed.
    std::optional<std::uint32_t> target;
    std::optional<std::uint32_t> newest_common;
    for (auto it = peer.hashes.upper_bound(upper); it != peer.hashes.begin();) {
        --it;
        if (it->first <= base) break;
        const auto own = core_.state_hashes.find(it->first);
        if (own == core_.state_hashes.end()) continue;
        if (!newest_common) newest_common = it->first;
        if (own->second == it->second) {
            target = it->first;
            break;
        }
    }
    if (!target) target = newest_common;
    if (!target) return;
    const std::optional<std::uint16_t> chunks = transfer_chunks(*target, base);
    if (!chunks) return;  // too long a log for the chunk count: the joiner's request runs out

    const std::uint64_t hash = core_.state_hashes.at(*target);
    // Until its join is seeded again the slot is neutral, but only after the
    // ticks whose inputs already went out to the other peers: those count as
    // sent, here and on the resyncing peer (up to the catch-up's end tick).
    const std::uint32_t sent_through = core_.current_tick();
    if (peer.slot < SLOT_COUNT) {
        core_.last_tick[peer.slot] = std::max(sent_through + 1, core_.first_tick[peer.slot]);
        core_.present[peer.slot] = false;
    }
    peer.their_ack = *target;
    peer.sent_upto = *target;
    // Its inputs count again from the tick after the transfer.
    peer.our_ack = *target + 1;
    peer.resyncing = true;
    peer.playing = false;
    peer.join_tick.reset();
    peer.transfer = Transfer::begin(hash, *target, *chunks);

    send_hello_accept(peer.address, peer.slot);
    send_message(peer.address, catch_up_head(*target, hash, sent_through));
    events.emplace_back(SessionEvent::PeerCatchingUp{cut_name(peer.name), peer.slot});
}

void UdpSession::chunk_pass(std::vector<PeerRecord>& peers, std::vector<Outgoing>& batch) {
    const std::uint64_t now = core_.now_ms;
    const std::size_t rows = core_.run_log.size();
    for (std::size_t i = 0; i < peers.size(); ++i) {
        PeerRecord& peer = peers[i];
        // No run log goes to an address that never answered: one forged
        // hello must not turn this machine into a stream aimed at a stranger.
        if (!peer.connected || !peer.transfer || !peer.heard_back) continue;
        Transfer& transfer = *peer.transfer;
        std::size_t offered = 0;
        std::size_t c = transfer.lowest;
        for (; c < transfer.chunks && offered < CHUNK_WINDOW; ++c) {
            if (transfer.chunk_acked[c]) continue;
            const std::size_t first_row = CHUNK_TICKS * c;
            if (first_row >= rows) break;
            offered += 1;
            const std::uint64_t sent = transfer.chunk_sent_ms[c];
            if (sent != Transfer::UNSENT && now - std::min(now, sent) < core_.config.resend_ms) continue;
            const std::size_t end_row = std::min(first_row + CHUNK_TICKS, rows);
            ChunkMessage chunk{core_.run_log_base, static_cast<std::uint8_t>(end_row - first_row),
                               static_cast<std::uint16_t>(c), transfer.chunks, {}};
            chunk.records.reserve((end_row - first_row) * SLOT_COUNT);
            for (std::size_t r = first_row; r < end_row; ++r) {
                chunk.records.insert(chunk.records.end(), core_.run_log[r].begin(), core_.run_log[r].end());
            }
            batch.push_back({i, std::move(chunk)});
            transfer.chunk_sent_ms[c] = now;
        }
        transfer.sent = std::max(transfer.sent, static_cast<std::uint16_t>(c));
        transfer.last_send_ms = now;
    }
}

void UdpSession::host_chunk_ack(PeerRecord& peer, std::uint16_t index) {
    peer.last_heard = core_.now_ms;
    if (peer.transfer && peer.transfer->acknowledge(index)) peer.transfer.reset();
}

void UdpSession::host_join_ready(PeerRecord& peer, SessionEvents& events) {
    const std::uint32_t current = core_.current_tick();
    const std::uint32_t join_tick = current > NO_TICK - JOIN_LEAD_TICKS ? NO_TICK : current + JOIN_LEAD_TICKS;
    if (peer.join_tick) {
        peer.last_heard = core_.now_ms;
        send_message(peer.address, JoinTickMessage{peer.slot, *peer.join_tick});
        return;
    }
    if (peer.transfer || !(peer.late_joined || peer.resyncing) || peer.slot >= SLOT_COUNT) return;
    const std::uint8_t slot = peer.slot;
    peer.join_tick = join_tick;
    peer.last_heard = core_.now_ms;
    core_.present[slot] = true;
    core_.first_tick[slot] = join_tick;
    if (!peer.resyncing) {
        core_.late_joins.push_back({slot, join_tick});
    } else {
        peer.resyncing = false;
        if (core_.pending_resync && core_.pending_resync->slot == slot) core_.pending_resync.reset();
    }
    const JoinTickMessage message{slot, join_tick};
    send_message(peer.address, message);
    broadcast(message);
    events.emplace_back(SessionEvent::SlotJoins{join_tick, slot});
}

void UdpSession::joiner_catch_up(JoinerRole& joiner, CatchUpMessage& head) {
    core_.catching_up = true;
    core_.catch_up_requested = false;
    core_.catch_up_base = head.consumed_tick;
    core_.late_joins = std::move(head.entries);
    // The own inputs count again from the join tick the host seeds, not before.
    if (core_.local_slot < SLOT_COUNT) core_.first_tick[core_.local_slot] = NO_TICK;
    if (joiner.host_peer) joiner.host_peer->last_heard = core_.now_ms;
    joiner.catch_up = CatchUpState{{}, head.hash, head.base_tick, head.target_tick, 0, 0};
}

void UdpSession::joiner_chunk(JoinerRole& joiner, ChunkMessage& chunk, SessionEvents& events) {
    if (joiner.host_peer) joiner.host_peer->last_heard = core_.now_ms;
    if (!joiner.catch_up) return;
    CatchUpState& state = *joiner.catch_up;
    if (state.chunk_count == 0) {
        state.chunk_count = chunk.count;
        state.chunks.assign(chunk.count, std::nullopt);
    }
    if (chunk.index >= state.chunks.size() || chunk.base_tick != state.base_tick) return;
    auto& entry = state.chunks[chunk.index];
    if (!entry) state.held += 1;
    entry = std::move(chunk.records);
    send_message(joiner.host_address, ChunkAckMessage{chunk.index});
    if (state.held < state.chunks.size()) return;

    CatchUpState done = std::move(*joiner.catch_up);
    joiner.catch_up.reset();
    std::vector<TickRow> rows;
    std::size_t record_count = 0;
    for (const auto& held : done.chunks) record_count += held->size();
    rows.reserve((record_count + SLOT_COUNT - 1) / SLOT_COUNT);
    std::size_t filled = SLOT_COUNT;  // records in the last row
    for (const auto& records : done.chunks) {
        for (const InputRecord& record : *records) {
            if (filled == SLOT_COUNT) {
                rows.emplace_back();  // neutral records where a short group ends
                filled = 0;
            }
            rows.back()[filled++] = record;
        }
    }
    core_.started = true;
    core_.late_joined = true;
    core_.start_tick = done.base_tick;
    // Every tick's inputs up to the target are in the rows: the host's
    // inputs from the tick after it are near the current tick, not beyond
    // the horizon of a match that seems to stand at its base.
    core_.complete_tick = std::max(core_.complete_tick.value_or(0), done.target_tick);
    if (joiner.host_peer) {
        joiner.host_peer->their_ack = done.target_tick;
        joiner.host_peer->our_ack = done.target_tick + 1;
    }
    if (!joiner.accepted_settings) return;
    events.emplace_back(SessionEvent::CatchUpReady{*joiner.accepted_settings, std::move(rows), core_.local_slot,
                                                   done.base_tick, done.target_tick, done.hash});
    // The host is asked for the join tick from the next poll on, until it
    // answers: first the game replays the rows, and a replay that fails
    // disarms the requests, so the host never seeds a join that failed.
    core_.join_ready_ms = core_.now_ms + 1;
}

void UdpSession::joiner_join_tick(JoinerRole& joiner, const JoinTickMessage& join, SessionEvents& events) {
    const std::uint8_t slot = join.slot;
    if (slot >= SLOT_COUNT) return;
    if (joiner.host_peer) joiner.host_peer->last_heard = core_.now_ms;
    const bool own = slot == core_.local_slot;
    if (core_.present[slot] && core_.first_tick[slot] == join.tick) {
        if (own) core_.join_ready_ms.reset();
        return;
    }
    if (own) {
        if (core_.late_joined && joiner.host_peer) joiner.host_peer->their_ack = join.tick - 1;
        core_.join_ready_ms.reset();
    }
    core_.present[slot] = true;
    core_.first_tick[slot] = join.tick;
    events.emplace_back(SessionEvent::SlotJoins{join.tick, slot});
}

}  // namespace gw::net
