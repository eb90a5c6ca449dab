// The sending half of a session: which input ticks are known, which go to
// each peer (new ones with the newest repeated as loss grows, lost ones
// again), the acknowledgements riding on them, and the pings, delay
// announcements, keep-alives and start repeats of a step, all sent in one
// batch at its end.
#include <algorithm>
#include <bit>

#include "net/datagram.hpp"
#include "net/udp_session.hpp"

namespace gw::net {

namespace {

// The window of one inputs datagram and its size limit.
constexpr std::uint32_t WINDOW_TICKS = 64;
constexpr std::size_t INPUTS_HEADER_SIZE = 19;
// Ticks the host tests for completeness in one step.
constexpr std::uint32_t COMPLETE_TEST_TICKS = 256;
constexpr int NEW_INPUT_DATAGRAMS = 4;

std::uint32_t saturating_add(std::uint32_t a, std::uint32_t b) {
    return a > NO_TICK - b ? NO_TICK : a + b;
}

std::uint64_t elapsed(std::uint64_t now_ms, std::uint64_t since_ms) { return now_ms > since_ms ? now_ms - since_ms : 0; }

// What this machine acknowledges to a peer. The run starts at `our_ack`
// itself: a tick below it that never arrived is not acknowledged because a
// later one did, or it would never be sent again.
struct AckFields {
    std::uint32_t tick = NO_TICK;
    std::uint32_t mask = 0;
    std::optional<std::uint32_t> advance_to;  // the new our_ack, when it moves
};

AckFields ack_fields(const PeerRecord& peer) {
    const auto& got = peer.received_ticks;
    AckFields out;
    auto it = got.find(peer.our_ack);
    if (it == got.end()) {
        out.tick = peer.our_ack - 1;  // 0 gives 0xFFFFFFFF: none
        it = got.lower_bound(peer.our_ack);
    } else {
        std::uint64_t run_end = peer.our_ack;  // the first tick of the run not held
        while (it != got.end() && *it == run_end) {
            ++run_end;
            ++it;
        }
        out.tick = static_cast<std::uint32_t>(run_end - 1);
        if (run_end <= NO_TICK) out.advance_to = out.tick;
    }
    // Bit j: tick ack + 1 + j arrived.
    const std::uint64_t base = std::uint64_t{out.tick} + 1 - (out.tick == NO_TICK ? std::uint64_t{1} << 32 : 0);
    for (; it != got.end() && *it < base + 32; ++it) {
        if (*it >= base) out.mask |= 1u << (*it - base);
    }
    return out;
}

}  // namespace

std::optional<InputRecord> UdpSession::input_at(std::uint8_t slot, std::uint32_t tick) {
    const InputRecord* record = find_input(slot, tick);
    return record != nullptr ? std::optional<InputRecord>(*record) : std::nullopt;
}

std::optional<InputRecord> UdpSession::outgoing_input(std::uint8_t slot, std::uint32_t tick) const {
    const InputRecord* record = find_outgoing(slot, tick);
    return record != nullptr ? std::optional<InputRecord>(*record) : std::nullopt;
}

std::optional<BuiltInputs> UdpSession::build_inputs_message(const PeerRecord& peer, std::uint32_t first,
                                                            std::uint32_t limit) const {
    const std::uint32_t end = std::min(saturating_add(first, WINDOW_TICKS - 1), limit);
    if (end < first) return std::nullopt;

    std::uint16_t mask = 0;
    if (core_.joiner() != nullptr) {
        mask = static_cast<std::uint16_t>(1u << core_.local_slot);
    } else {
        mask = 1;
        for (std::uint8_t s = 1; s < SLOT_COUNT; ++s) {
            if (s == peer.slot) continue;
            // A slot neutral over the whole window is left out: the receiver
            // takes every missing slot as neutral.
            for (std::uint64_t t = first; t <= end; ++t) {
                const InputRecord* record = find_outgoing(s, static_cast<std::uint32_t>(t));
                if (record == nullptr || !record->is_neutral()) {
                    mask = static_cast<std::uint16_t>(mask | 1u << s);
                    break;
                }
            }
        }
        if (peer.slot < SLOT_COUNT) mask = static_cast<std::uint16_t>(mask & ~(1u << peer.slot));
    }

    std::array<std::uint8_t, SLOT_COUNT> slots{};
    std::size_t slot_count = 0;
    for (std::uint8_t s = 0; s < SLOT_COUNT; ++s) {
        if ((mask >> s & 1u) != 0) slots[slot_count++] = s;
    }
    std::array<InputRecord, SLOT_COUNT> previous{};
    std::array<InputRecord, SLOT_COUNT> row{};
    BuiltInputs built;
    built.message.first_tick = first;
    built.message.slot_mask = mask;
    std::size_t size = INPUTS_HEADER_SIZE;
    std::uint32_t taken = 0;
    for (std::uint64_t t = first; t <= end; ++t) {
        std::size_t add = 0;
        bool known = true;
        for (std::size_t i = 0; i < slot_count && known; ++i) {
            const InputRecord* record = find_outgoing(slots[i], static_cast<std::uint32_t>(t));
            known = record != nullptr;
            if (!known) break;
            row[i] = *record;
            add += InputRecord::delta_size(previous[i], row[i]);
        }
        if (!known) break;
        if (taken > 0 && size + add > MAX_DATAGRAM_SIZE) break;
        size += add;
        for (std::size_t i = 0; i < slot_count; ++i) {
            built.message.records.push_back(row[i]);
            previous[i] = row[i];
        }
        built.last_tick = static_cast<std::uint32_t>(t);
        ++taken;
    }
    if (taken == 0) return std::nullopt;
    const AckFields ack = ack_fields(peer);
    built.message.ack_tick = ack.tick;
    built.message.ack_bits = ack.mask;
    return built;
}

void UdpSession::advance_complete_tick() {
    const bool either = core_.consumed_tick || core_.complete_tick;
    std::uint64_t t = either ? std::uint64_t{core_.current_tick()} + 1 : core_.start_tick;
    for (std::uint32_t n = 0; n < COMPLETE_TEST_TICKS && t <= NO_TICK; ++n, ++t) {
        for (std::uint8_t s = 0; s < SLOT_COUNT; ++s) {
            if (find_input(s, static_cast<std::uint32_t>(t)) == nullptr) return;
        }
        core_.complete_tick = static_cast<std::uint32_t>(t);
    }
}

std::optional<std::uint32_t> UdpSession::send_bound() const {
    if (!core_.started) return std::nullopt;
    if (core_.host() != nullptr) {
        if (!core_.consumed_tick && !core_.complete_tick) return std::nullopt;
        return core_.current_tick();
    }
    const std::uint8_t local = core_.local_slot;
    const SlotInputs& own = core_.inputs[local];
    if (!own.empty()) {
        if (core_.next_local_tick) return *core_.next_local_tick - 1;
        std::uint32_t highest = 0;
        for (const auto& entry : own) highest = std::max(highest, entry.first);
        return highest;
    }
    if (core_.consumed_tick && (!core_.present[local] || *core_.consumed_tick < core_.first_tick[local])) {
        return *core_.consumed_tick;
    }
    return std::nullopt;
}

void UdpSession::exchange_inputs(std::uint64_t now_ms) {
    core_.now_ms = now_ms;
    // The peers are taken out for the step and put back after it.
    std::vector<PeerRecord> peers;
    HostRole* host = core_.host();
    if (host != nullptr) {
        peers = std::move(host->peers);
        host->peers.clear();
        if (core_.started) advance_complete_tick();
    } else if (JoinerRole* joiner = core_.joiner(); joiner->host_peer) {
        peers.push_back(std::move(*joiner->host_peer));
        joiner->host_peer.reset();
    }

    const std::optional<std::uint32_t> bound = send_bound();
    std::vector<Outgoing>& batch = batch_;
    batch.clear();
    for (std::size_t i = 0; i < peers.size(); ++i) {
        if (peers[i].connected) exchange_with(peers, i, bound, batch);
    }

    if (host != nullptr) {
        std::erase_if(core_.repeats, [now_ms](const RepeatedAnnouncement& r) { return r.deadline_ms < now_ms; });
        for (const RepeatedAnnouncement& repeat : core_.repeats) {
            for (std::size_t i = 0; i < peers.size(); ++i) {
                if (peers[i].connected) batch.push_back({i, repeat.message});
            }
        }
        chunk_pass(peers, batch);
        if (core_.started) {
            for (std::size_t i = 0; i < peers.size(); ++i) {
                PeerRecord& peer = peers[i];
                if (!peer.connected || peer.inputs_heard) continue;
                if (elapsed(now_ms, peer.last_go_ms) < core_.config.resend_ms) continue;
                batch.push_back({i, GoMessage{core_.start_tick}});
                peer.last_go_ms = now_ms;
            }
        }
    }
    send_batch(peers, batch);

    if (HostRole* back = core_.host()) {
        back->peers = std::move(peers);
    } else if (JoinerRole* joiner = core_.joiner(); !peers.empty()) {
        joiner->host_peer = std::move(peers.front());
    }
}

void UdpSession::exchange_with(std::vector<PeerRecord>& peers, std::size_t index,
                               std::optional<std::uint32_t> bound, std::vector<Outgoing>& batch) {
    PeerRecord& p = peers[index];
    const std::uint64_t now_ms = core_.now_ms;
    const SessionConfig& config = core_.config;
    const bool on_host = core_.host() != nullptr;
    const std::size_t queued_before = batch.size();
    const auto queue_inputs = [&](std::uint32_t from, std::uint32_t to) -> std::optional<std::uint32_t> {
        auto built = build_inputs_message(p, from, to);
        if (!built) return std::nullopt;
        batch.push_back({index, std::move(built->message)});
        return built->last_tick;
    };

    // 1. Inputs, to a peer that is not being sent a run log.
    if (core_.started && !p.transfer && bound) {
        const std::uint32_t s = *bound;
        const std::uint32_t lo = on_host ? core_.start_tick : std::min(s, core_.start_tick);
        const std::uint32_t from = p.their_ack ? std::max(saturating_add(*p.their_ack, 1), lo) : lo;
        if (s >= from) {
            const std::uint64_t rto = p.resend_timeout(config.resend_ms);
            const bool outstanding = p.sent_upto && *p.sent_upto >= from;
            const std::uint64_t since = elapsed(now_ms, p.last_ack_ms);
            std::optional<std::uint32_t> resend_to;
            if (p.ack_mask != 0 && outstanding) {
                // A later tick arrived: the gap goes again as soon as the
                // round trip's variation has passed.
                const double quick = std::max(p.rttvar + TICK_MS, static_cast<double>(config.resend_ms));
                const bool gap = static_cast<double>(since) >= quick;
                if (since >= rto || gap) {
                    resend_to = std::min(s, *p.sent_upto);
                    if (gap) {
                        const auto k = static_cast<std::uint32_t>(std::countr_zero(p.ack_mask));
                        resend_to = std::min(*resend_to, saturating_add(from, k));
                    }
                }
            } else if (p.ack_mask == 0 && outstanding && since >= rto) {
                resend_to = std::min(s, *p.sent_upto);
            }
            if (resend_to) {
                if (queue_inputs(from, *resend_to)) core_.inputs_resent += 1;
                p.last_ack_ms = now_ms;
            }

            std::uint32_t next = p.sent_upto ? std::max(saturating_add(*p.sent_upto, 1), from) : from;
            if (next <= s && !(p.sent_upto && *p.sent_upto == NO_TICK)) {
                if (!outstanding) {
                    p.last_ack_ms = now_ms;
                    p.recent_starts.clear();
                }
                const std::uint32_t r = p.redundancy(config.redundancy);
                if (!p.recent_starts.empty()) {
                    const std::uint32_t oldest = *std::min_element(p.recent_starts.begin(), p.recent_starts.end());
                    next = std::max(std::min(next, oldest), from);
                }
                for (int n = 0; n < NEW_INPUT_DATAGRAMS; ++n) {
                    const auto last = queue_inputs(next, s);
                    if (!last) break;
                    const std::uint32_t fresh = p.sent_upto ? std::max(saturating_add(*p.sent_upto, 1), next) : next;
                    p.sent_upto = p.sent_upto ? std::max(*p.sent_upto, *last) : *last;
                    if (r != 1) {
                        p.recent_starts.push_back(fresh);
                        const std::size_t keep = r - 1;
                        if (p.recent_starts.size() > keep) {
                            p.recent_starts.erase(p.recent_starts.begin(),
                                                  p.recent_starts.end() - static_cast<std::ptrdiff_t>(keep));
                        }
                    }
                    if (*last >= s) break;
                    next = *last + 1;
                }
            }
        }
    }
    // b. A bare acknowledgement for a peer whose inputs wait for one.
    if (batch.size() == queued_before && p.ack_owed &&
        elapsed(now_ms, p.last_input_send_ms) >= std::max<std::uint64_t>(config.resend_ms / 2, 1)) {
        const AckFields ack = ack_fields(p);
        batch.push_back({index, InputsMessage{bound ? *bound + 1 : core_.start_tick,
                                              static_cast<std::uint16_t>(1u << core_.local_slot),
                                              {},
                                              ack.tick,
                                              ack.mask}});
    }
    // c. What was acknowledged in them is no longer owed.
    if (batch.size() != queued_before) {
        const AckFields ack = ack_fields(p);
        // Never backwards: a join seeded at a tick keeps our_ack from below it.
        if (ack.advance_to && *ack.advance_to - p.our_ack < 0x7FFFFFFFu) p.our_ack = *ack.advance_to;
        p.ack_owed = false;
        p.last_input_send_ms = now_ms;
    }

    // 2. Ping.
    if (config.ping_interval_ms != 0 && elapsed(now_ms, p.last_ping_ms) >= config.ping_interval_ms) {
        batch.push_back({index, PingMessage{static_cast<std::uint32_t>(now_ms)}});
        p.last_ping_ms = now_ms;
        p.note_ping();
    }

    // 3. The newest input-delay change, repeated often while it is fresh.
    if (on_host && config.adaptive_delay && !core_.delay_schedule.empty()) {
        const DelayChange last = core_.delay_schedule.back();
        bool due = true;
        if (p.last_delay_sent_ms != 0) {
            const std::uint64_t interval = core_.current_tick() < saturating_add(last.tick, 60) ? 100 : 1000;
            due = elapsed(now_ms, p.last_delay_sent_ms) >= interval;
        }
        if (due) {
            batch.push_back({index, DelayMessage{last.tick, static_cast<std::uint8_t>(std::min<std::uint32_t>(last.delay, 255))}});
            p.last_delay_sent_ms = now_ms == 0 ? 1 : now_ms;
        }
    }

    // 4. Keep-alive when nothing else went.
    if (batch.size() == queued_before && elapsed(now_ms, p.last_sent_ms) >= config.keepalive_ms) {
        batch.push_back({index, KeepAliveMessage{core_.keepalive_counter}});
        core_.keepalive_counter += 1;
    }
}

void UdpSession::send_batch(std::vector<PeerRecord>& peers, std::vector<Outgoing>& batch) {
    for (const Outgoing& out : batch) {
        PeerRecord& peer = peers[out.peer];
        encode_message(out.message, scratch_);
        core_.bytes_sent += scratch_.size();
        core_.packets_sent += 1;
        core_.endpoint.send_to(peer.address, scratch_);
        peer.last_sent_ms = core_.now_ms;
    }
    batch.clear();
}

}  // namespace gw::net
