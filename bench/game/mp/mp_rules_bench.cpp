// The match rules at their busiest. Targets: MpRegisterKillFullQueues at
// most 1 µs a call; MpSetupSlots15Bots at most 50 µs; MpScoreRows16 and
// MpBuildDebrief16 each at most three times StableSort16Floats of the same run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/rng.hpp"
#include "game/mp/mp_hud.hpp"
#include "game/mp/mp_state.hpp"
#include "support/game/mp/match_kit.hpp"

namespace {

using gw::mp::MpState;

// Sixteen slots in play with mixed scores, the flags scenario, and every
// queue at its limit.
MpState busy_match() {
    gw::mp::MatchStart settings;
    settings.scenario = gw::mp::SCENARIO_TEAM_FLAGS;
    settings.humans = 16;
    settings.friendly_fire = 1;
    for (std::uint32_t s = 0; s < 16; ++s) {
        settings.slots[s].name = "Player " + std::to_string(s);
        settings.slots[s].team = s & 1;
    }
    MpState m = MpState::create(settings);
    m.reset_clock();
    for (std::uint32_t s = 0; s < 16; ++s) {
        m.scores[s].present = 1;
        m.scores[s].pos = {static_cast<float>(s), 0.0f, 1.0f};
        m.scores[s].score = static_cast<float>((s * 7) % 5);
        m.scores[s].kills = static_cast<std::int32_t>((s * 5) % 3);
    }
    for (std::uint32_t i = 0; i < 64; ++i) {
        m.push_sound(i);
        m.push_announcement(i, 1, 455);
        m.kill_feed.push_back({1, 0, 1, 0x2000038, 180});
        m.kill_history.push_back({0, 1});
    }
    m.objectives[gw::mp::FLAG_0].state = gw::mp::ObjectiveItem::IN_WORLD;
    m.objectives[gw::mp::FLAG_1].state = gw::mp::ObjectiveItem::IN_WORLD;
    return m;
}

void MpRegisterKillFullQueues(benchmark::State& state) {
    MpState m = busy_match();
    gw::Rng rng = gw::Rng::for_level(0x0700001D);
    std::uint64_t victim = 0;
    for (auto _ : state) {
        // The victim carries the other side's flag, so every call drops it.
        gw::mp::ObjectiveItem& flag = m.objectives[1 - (victim & 1)];
        flag.state = gw::mp::ObjectiveItem::CARRIED;
        flag.carrier = victim;
        m.scores[victim].carry = 1;
        m.register_kill(victim, true, (victim + 3) & 15, false, false, rng);
        victim = (victim + 1) & 15;
    }
    benchmark::DoNotOptimize(m.sounds.data());
}
BENCHMARK(MpRegisterKillFullQueues);

// One human and fifteen bots over 64 spawn points under the random spawn
// rule. Each call starts from a copy of the loaded state, which is timed too.
void MpSetupSlots15Bots(benchmark::State& state) {
    gw::test::Arena arena;
    for (std::uint32_t i = 0; i < 64; ++i)
        arena.spawn({static_cast<float>(i % 8) * 9.0f - 36.0f, 3.0f, static_cast<float>(i / 8) * 9.0f - 36.0f},
                    0.1f * static_cast<float>(i), static_cast<std::uint16_t>(i / 32));
    const gw::mp::MatchStart settings =
        gw::test::MatchStartBuilder{}.scenario(gw::mp::SCENARIO_TEAM_KILLS).humans(1).bots(15).spawn_rule(2).build();
    gw::mp::MpState loaded = gw::mp::MpState::create(settings);
    arena.place(loaded);
    loaded.reset_clock();
    gw::Rng rng = gw::Rng::for_level(0x0700001D);
    for (auto _ : state) {
        MpState m = loaded;
        m.setup_slots(rng);
        benchmark::DoNotOptimize(m.bots.data());
    }
}
BENCHMARK(MpSetupSlots15Bots);

void StableSort16Floats(benchmark::State& state) {
    std::array<float, 16> keys{};
    for (std::size_t i = 0; i < keys.size(); ++i) keys[i] = static_cast<float>((i * 7) % 5);
    for (auto _ : state) {
        std::array<float, 16> k = keys;
        std::stable_sort(k.begin(), k.end(), [](float a, float b) { return a > b; });
        benchmark::DoNotOptimize(k.data());
    }
}
BENCHMARK(StableSort16Floats);

void MpScoreRows16(benchmark::State& state) {
    const MpState m = busy_match();
    const gw::mp::MpHudData data = gw::mp::MpHud::scoreboard(m, 3, false);
    for (auto _ : state) {
        gw::mp::RankedRows rows = gw::mp::MpHud::score_rows(data, 16);
        benchmark::DoNotOptimize(rows.rows.data());
    }
}
BENCHMARK(MpScoreRows16);

void MpBuildDebrief16(benchmark::State& state) {
    MpState m = busy_match();
    m.setup.scenario = gw::mp::SCENARIO_ELIMINATION;
    for (auto _ : state) {
        gw::mp::Debrief d = m.build_debrief();
        benchmark::DoNotOptimize(d.rows.data());
    }
}
BENCHMARK(MpBuildDebrief16);

}  // namespace
