// What the game's frame update asks of a running session: it hands over the
// local input of each frame, takes the complete rows of the match's ticks,
// logs them, reports its state hashes and reads the network figures.
#include <algorithm>
#include <array>
#include <utility>

#include "net/udp_session.hpp"

namespace gw::net {

namespace {

// The buttons that are presses rather than held states.
constexpr std::array<std::size_t, 3> PRESS_BUTTONS{0, 1, 6};

// The delay of the last schedule entry at or before `tick`; `fallback` without one.
std::uint32_t delay_at(const std::vector<DelayChange>& schedule, std::uint32_t tick, std::uint32_t fallback) {
    const auto after = std::upper_bound(schedule.begin(), schedule.end(), tick,
                                        [](std::uint32_t t, const DelayChange& c) { return t < c.tick; });
    return after == schedule.begin() ? fallback : std::prev(after)->delay;
}

std::uint8_t saturating_signed_sum(std::uint8_t a, std::uint8_t b) {
    const int sum = static_cast<int>(static_cast<std::int8_t>(a)) + static_cast<int>(static_cast<std::int8_t>(b));
    return static_cast<std::uint8_t>(static_cast<std::int8_t>(std::clamp(sum, -128, 127)));
}

// A frame's input merged into the next: movements that accumulate are
// added, presses are kept, held states are the newest.
InputRecord merged(const InputRecord& pending, const InputRecord& next) {
    InputRecord out = next;
    out.analog[2] = pending.analog[2] + next.analog[2];
    out.analog[3] = pending.analog[3] + next.analog[3];
    out.byte_a = saturating_signed_sum(pending.byte_a, next.byte_a);
    out.byte_b = saturating_signed_sum(pending.byte_b, next.byte_b);
    if (!next.choice) out.choice = pending.choice;
    for (const std::size_t b : PRESS_BUTTONS) out.buttons[b] = pending.buttons[b] || next.buttons[b];
    for (std::size_t f = 0; f < out.flags.size(); ++f) out.flags[f] = pending.flags[f] || next.flags[f];
    return out;
}

// The record with its accumulating and one-shot parts cleared: what a tick
// skipped over by a rising delay holds.
InputRecord held_only(const InputRecord& record) {
    InputRecord out = record;
    out.analog[2] = 0.0f;
    out.analog[3] = 0.0f;
    out.byte_a = 0;
    out.byte_b = 0;
    out.choice.reset();
    for (const std::size_t b : PRESS_BUTTONS) out.buttons[b] = false;
    out.flags = {};
    return out;
}

}  // namespace

void UdpSession::set_local_input(std::uint32_t t, const InputRecord& record) {
    if (const JoinerRole* joiner = core_.joiner(); joiner != nullptr && !joiner->accepted) return;
    const std::uint32_t delay = delay_at(core_.delay_schedule, t, core_.config.input_delay);
    const std::uint32_t target = t + delay;
    InputRecord input = record;
    if (core_.pending_local_input) {
        input = merged(*core_.pending_local_input, input);
        core_.pending_local_input.reset();
    }
    SlotInputs& own = core_.inputs[core_.local_slot];
    if (const auto next = core_.next_local_tick) {
        if (target < *next) {
            core_.pending_local_input = input;
            return;
        }
        const InputRecord held = held_only(input);
        for (std::uint32_t tick = *next; tick < target; ++tick) own.insert_or_assign(tick, held);
    } else {
        // The ticks before the first stored input are neutral, so the first
        // ticks of the match are known at once on every machine.
        const std::uint32_t from = std::max(core_.start_tick, core_.first_tick[core_.local_slot]);
        for (std::uint32_t tick = from; tick < target; ++tick) own.try_emplace(tick, InputRecord::neutral());
    }
    own.insert_or_assign(target, input);
    core_.next_local_tick = target + 1;
}

namespace {
// Builds a tick row straight from the 16 looked-up records: the row is
// made where the result lives, never first filled with defaults.
struct RowOf {
    const std::array<const InputRecord*, SLOT_COUNT>& records;
    template <std::size_t... I>
    TickRow make(std::index_sequence<I...>) const {
        return TickRow{{*records[I]...}};
    }
    operator TickRow() const { return make(std::make_index_sequence<SLOT_COUNT>{}); }
};
}  // namespace

std::optional<TickRow> UdpSession::tick_inputs(std::uint32_t t) {
    if (!core_.started) return std::nullopt;
    std::array<const InputRecord*, SLOT_COUNT> found{};
    std::uint16_t missing = 0;
    for (std::uint8_t s = 0; s < SLOT_COUNT; ++s) {
        found[s] = find_input(s, t);
        if (found[s] == nullptr) missing = static_cast<std::uint16_t>(missing | 1u << s);
    }
    if (missing != 0) {
        if (!core_.stalled) {
            core_.stalled = true;
            StallRecord stall{t, {}};
            for (std::uint8_t s = 0; s < SLOT_COUNT; ++s) {
                if ((missing >> s & 1u) != 0) stall.slots.push_back(s);
            }
            core_.stall = std::move(stall);
        }
        return std::nullopt;
    }
    if (core_.stalled) {
        core_.stalled = false;
        core_.resume_tick = t;
    }
    core_.consumed_tick = t;
    core_.consumed_advanced_ms = core_.now_ms;
    return std::optional<TickRow>(std::in_place, RowOf{found});
}

void UdpSession::put_tick_row(std::uint32_t t, const TickRow& row) {
    auto& log = core_.run_log;
    if (log.empty()) {
        core_.run_log_base = t;
        log.push_back(row);
        return;
    }
    // The update hands rows in ascending order from its first tick; one
    // below the log's first tick has no place in it.
    if (t < core_.run_log_base) return;
    const std::size_t index = t - core_.run_log_base;
    if (index < log.size()) {
        log[index] = row;
        return;
    }
    // A gap holds neutral rows, which read back as rows without a choice.
    if (index > log.size()) log.resize(index, TickRow{});
    log.push_back(row);
}

void UdpSession::record_state_hash(std::uint32_t t, std::uint64_t hash) {
    core_.state_hashes.insert_or_assign(t, hash);
    const std::uint32_t every = std::max<std::uint32_t>(1, core_.config.hash_interval);
    if (t % every != 0 || core_.catching_up || core_.catch_up_requested) return;
    const ReportedHash previous = core_.reported_hash.value_or(ReportedHash{t, 0});
    core_.reported_hash = ReportedHash{t, hash};
    broadcast(StateHashMessage{t, hash, previous.tick, previous.hash});
}

std::optional<std::string> UdpSession::join_code() const {
    if (lobby_host_ && lobby_host_->code && core_.now_ms <= lobby_host_->code_expires_ms) return lobby_host_->code;
    if (std::optional<std::string> code = current_short_code(registration_, core_.now_ms)) return code;
    if (host_reach_) return host_reach_->info().code;
    return std::nullopt;
}

NetStats UdpSession::net_stats() const {
    NetStats stats;
    const auto count = [&stats](const PeerRecord& peer) {
        if (peer.rtt_samples == 0) return;
        stats.worst_rtt_ms = stats.rtt_known ? std::max(stats.worst_rtt_ms, peer.srtt) : peer.srtt;
        stats.rtt_known = true;
    };
    if (const HostRole* host = core_.host()) {
        for (const PeerRecord& peer : host->peers) {
            if (peer.connected) count(peer);
        }
    } else if (const JoinerRole* joiner = core_.joiner(); joiner->host_peer) {
        count(*joiner->host_peer);
    }
    stats.bytes_sent = core_.bytes_sent;
    stats.packets_sent = core_.packets_sent;
    const std::uint32_t next = core_.consumed_tick ? *core_.consumed_tick + 1 : core_.start_tick;
    stats.current_delay = delay_at(core_.delay_schedule, next, core_.config.input_delay);
    return stats;
}

}  // namespace gw::net
