/*
 * Once every 30 ticks a started host with adaptive delay on turns its peers' worst round trip into
 * an input delay, and appends a change to the shared schedule when the two differ enough. One
 * evaluation is enough to raise the delay, while lowering it takes six in a row. A change is dated
 * 30 ticks ahead, the same tick at which the next evaluation falls due.
 */
#include "net/adaptive_delay.hpp"

#include <algorithm>
#include <cmath>

#include "net/udp_session.hpp"

namespace gw::net {

namespace {
constexpr std::uint32_t EVALUATION_TICKS = 30;
// Evaluations in a row that must ask for a lower delay before it falls.
constexpr std::uint32_t LOWERING_EVALUATIONS = 6;
}  // namespace

std::optional<double> worst_round_trip(const std::vector<PeerRecord>& peers) {
    std::optional<double> worst;
    for (const PeerRecord& peer : peers) {
        if (!peer.connected || peer.rtt_samples == 0) continue;
        const double w = peer.srtt + 2.0 * peer.rttvar;
        // A NaN would make the result of std::max depend on argument order, so such a peer is left
        // out.
        if (std::isnan(w)) continue;
        worst = worst ? std::max(*worst, w) : w;
    }
    return worst;
}

std::uint32_t delay_for_round_trip(double round_trip_ms, const SessionConfig& config) {
    const double ticks = std::ceil(round_trip_ms / TICK_MS);
    // Below 0 counts as 0; beyond what 32 bits hold is the largest value.
    const std::uint64_t whole = !(ticks > 0.0) ? 0 : ticks >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<std::uint64_t>(ticks);
    // A trip of 2.1 ticks rounds up to 3 and asks for 4. The sum is 64 bits wide, so a saturated
    // count cannot wrap to 0.
    const std::uint64_t target = whole + 1;
    const std::uint32_t lo = std::max<std::uint32_t>(config.min_input_delay, 1);
    const std::uint32_t hi = std::max(config.max_input_delay, lo);
    if (target < lo) return lo;
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(target, hi));
}

void UdpSession::adapt_input_delay() {
    HostRole* host = core_.host();
    if (host == nullptr || !core_.config.adaptive_delay || !core_.started) return;
    const std::uint32_t now_tick = core_.current_tick();
    if (now_tick < core_.next_delay_evaluation) return;
    const std::uint32_t change_tick =
        now_tick > 0xFFFFFFFFu - EVALUATION_TICKS ? 0xFFFFFFFFu : now_tick + EVALUATION_TICKS;
    core_.next_delay_evaluation = change_tick;
    const std::optional<double> worst = worst_round_trip(host->peers);
    if (!worst) return;

    const std::uint32_t target = delay_for_round_trip(*worst, core_.config);
    auto& schedule = core_.delay_schedule;
    const std::uint32_t current = schedule.empty() ? core_.config.input_delay : schedule.back().delay;
    std::uint32_t delay = 0;
    if (target > current) {
        delay = target;
    } else if (target + 1 >= current) {
        // At a current delay of 5, targets 4 and 5 both hold it and restart the count.
        core_.delay_lowering = 0;
        return;
    } else {
        core_.delay_lowering += 1;
        if (core_.delay_lowering < LOWERING_EVALUATIONS) return;
        // One tick of slack stays: from 8 with target 4 the delay falls to 5, which a later target
        // of 4 leaves alone.
        delay = target + 1;
    }

    core_.delay_lowering = 0;
    // Removing entries from the change tick on keeps the schedule's newest entry last.
    std::erase_if(schedule, [change_tick](const DelayChange& c) { return c.tick >= change_tick; });
    schedule.push_back({change_tick, delay});
    // Entries already superseded go, but at least two stay: with ticks 10, 40, 90, 130 and 100
    // played, 10 and 40 are dropped.
    const std::uint64_t played = core_.consumed_tick ? std::uint64_t{*core_.consumed_tick} + 1 : core_.start_tick;
    std::size_t drop = 0;
    while (schedule.size() - drop >= 3 && schedule[drop + 1].tick <= played) ++drop;
    schedule.erase(schedule.begin(), schedule.begin() + static_cast<std::ptrdiff_t>(drop));
    // Every peer hears of the change at the next exchange.
    for (PeerRecord& peer : host->peers) peer.last_delay_sent_ms = 0;
}

}  // namespace gw::net
