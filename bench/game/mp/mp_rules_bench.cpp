// The match rules at their busiest. Targets: MpRegisterKillFullQueues at
// most 1 µs a call; MpSetupSlots15Bots at most 50 µs; MpScoreRows16 and
// MpBuildDebrief16 each at most three times StableSort16Floats of the same run;
// MpTickRules (one tick's item rules and phase step, per row of the scenario
// table, 16 slots in play, 8 uplinks) at most 5 µs a tick and at most 40 times
// one slot_near call timed in the same run (counter `ratio`; MpSlotNear alone
// gives the plain figure); MpRespawnSlots15Bots at most 20 µs a call.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "core/rng.hpp"
#include "game/mp/gun_state.hpp"
#include "game/mp/mp_hud.hpp"
#include "game/mp/mp_state.hpp"
#include "game/sim/mp_respawn.hpp"
#include "game/sim/sim.hpp"
#include "support/game/mp/equip_kit.hpp"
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

// Every item type of every scenario, 8 uplinks among them, and 64 spawn points.
gw::test::Arena rules_arena() {
    gw::test::Arena arena;
    for (std::uint32_t i = 0; i < 64; ++i)
        arena.spawn({static_cast<float>(i % 8) * 9.0f - 36.0f, 3.0f, static_cast<float>(i / 8) * 9.0f - 36.0f},
                    0.1f * static_cast<float>(i), static_cast<std::uint16_t>(i / 32));
    const gw::mp::LevelVolume box = gw::test::box_volume({0.0f, 0.5f, 0.0f}, {1.0f, 2.0f, 1.0f});
    std::uint32_t entity = 0x300;
    auto item = [&](gw::Vec3 pos, std::uint32_t type, std::uint32_t side, const gw::mp::LevelVolume& volume) {
        arena.item({pos, {0.0f, 0.3f, 0.0f}, type, side, volume, entity++});
    };
    item({-30.0f, 0.0f, 0.0f}, 0, 0, box);
    item({30.0f, 0.0f, 0.0f}, 0, 1, box);
    item({-34.0f, 0.0f, 6.0f}, 1, 0, box);
    item({34.0f, 0.0f, 6.0f}, 1, 1, box);
    for (std::uint32_t i = 0; i < 8; ++i) {
        const float f = static_cast<float>(i);
        item({-28.0f + 8.0f * f, 0.0f, -15.0f}, 2, 0, box);
        item({-12.0f + 3.0f * f, 0.0f, -25.0f}, 3 + i % 6, 0, box);  // spots and sites
    }
    item({-36.0f, 0.0f, -8.0f}, 4, 0, box);
    item({36.0f, 0.0f, -8.0f}, 4, 1, box);
    item({0.0f, 0.0f, 0.0f}, 9, 0, gw::test::box_volume({-4.0f, -1.0f, -4.0f}, {4.0f, 3.0f, 4.0f}));
    return arena;
}

using Clock = std::chrono::steady_clock;
double seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

// Where slots stand in the busy match: on every item, base and site the
// scenario has, in the hill, and away from everything.
std::vector<gw::Vec3> hot_points(const MpState& m) {
    std::vector<gw::Vec3> points = {{0.0f, 1.6f, 0.0f}, {60.0f, 1.6f, 60.0f}};
    auto add = [&](gw::Vec3 p, gw::Vec3 turned) {
        points.push_back({p.x + turned.x, p.y + turned.y + 0.1267f, p.z + turned.z});
    };
    for (const gw::mp::ObjectiveItem& o : m.objectives)
        if (o.state != gw::mp::ObjectiveItem::ABSENT) add(o.pos, o.volume.turned);
    for (const gw::mp::ObjectiveItem& o : m.uplinks) add(o.pos, o.volume.turned);
    for (std::size_t s = 0; s < 2; ++s) {
        if (m.bases[s]) points.push_back({m.bases[s]->x, m.bases[s]->y + 1.0f, m.bases[s]->z});
        if (m.sites[s]) add(*m.sites[s], m.site_volumes[s].turned);
    }
    return points;
}

// One tick of a busy match per row of the scenario table: 16 slots in play,
// standing two or three to an item and moving on every 16 ticks; no limits,
// so play goes on (the destructible item's rounds still end and restart).
// Between ticks the queues are drained and the slots placed, untimed.
void MpTickRules(benchmark::State& state) {
    const std::uint32_t code = gw::mp::scenario_table[static_cast<std::size_t>(state.range(0))].code;
    gw::test::MatchStartBuilder settings;
    settings.scenario(code).humans(16).score_limit(-1).duration(-1);
    for (std::uint32_t s = 0; s < 16; ++s) settings.team(s, s & 1);
    gw::Rng rng = gw::Rng::for_level(0x0700002A);
    MpState m = rules_arena().load(settings.build(), rng);
    m.start_target_rules(rng);
    const std::vector<gw::Vec3> points = hot_points(m);
    constexpr float DT = 1.0f / 60.0f;
    constexpr int NEAR_CALLS = 16;
    const gw::Vec3 nowhere{0.0f, -50.0f, 0.0f};
    double tick_time = 0, near_time = 0;
    std::uint64_t n = 0;
    for (auto _ : state) {
        for (std::uint64_t k = 0; k < 16; ++k) {
            m.scores[k].present = 1;
            m.scores[k].dead = 0;
            m.scores[k].pos = points[(k / 3 + n / 16) % points.size()];
        }
        m.sounds.clear();
        m.announcements.clear();
        const Clock::time_point t0 = Clock::now();
        m.tick_rules(DT, rng);
        m.tick_phase(DT, false, rng);
        benchmark::ClobberMemory();
        const Clock::time_point t1 = Clock::now();
        for (int i = 0; i < NEAR_CALLS; ++i) benchmark::DoNotOptimize(m.slot_near(nowhere, 1.4e-45f, 2, std::nullopt));
        const Clock::time_point t2 = Clock::now();
        const double tick_seconds = seconds(t0, t1);
        state.SetIterationTime(tick_seconds);
        tick_time += tick_seconds;
        near_time += seconds(t1, t2) / NEAR_CALLS;
        ++n;
    }
    const double iterations = static_cast<double>(state.iterations());
    state.counters["tick_us"] = tick_time / iterations * 1e6;
    state.counters["slot_near_ns"] = near_time / iterations * 1e9;
    state.counters["ratio"] = tick_time / near_time;
    state.counters["phase"] = m.phase;
}
BENCHMARK(MpTickRules)->DenseRange(0, 12)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The baseline: one reach test over 16 slots in play, none of them in reach.
void MpSlotNear(benchmark::State& state) {
    gw::test::MatchStartBuilder settings;
    settings.scenario(gw::mp::SCENARIO_UPLINKS).humans(16);
    MpState m = settings.state();
    m.reset_clock();
    for (std::uint64_t k = 0; k < 16; ++k) {
        m.scores[k].present = 1;
        m.scores[k].pos = {static_cast<float>(k), 1.6f, 0.0f};
    }
    const gw::Vec3 nowhere{0.0f, -50.0f, 0.0f};
    for (auto _ : state) benchmark::DoNotOptimize(m.slot_near(nowhere, 1.4e-45f, 2, std::nullopt));
}
BENCHMARK(MpSlotNear);

// One human and fifteen bots over 64 spawn points. Arg 0: every bot died
// since the last tick; arg 1: a new round (the human placed anew and
// re-equipped, every bot set to respawn). The marks set anew before each
// call are timed too.
void MpRespawnSlots15Bots(benchmark::State& state) {
    gw::test::Arena arena;
    for (std::uint32_t i = 0; i < 64; ++i)
        arena.spawn({static_cast<float>(i % 8) * 9.0f - 36.0f, 3.0f, static_cast<float>(i / 8) * 9.0f - 36.0f},
                    0.1f * static_cast<float>(i), static_cast<std::uint16_t>(i / 32));
    gw::sim::Sim sim;
    sim.world = gw::test::arena_world();
    gw::Rng rng = gw::Rng::for_level(0x0700002B);
    sim.mp = arena.load(gw::test::MatchStartBuilder{}.scenario(gw::mp::SCENARIO_KILLS).humans(1).bots(15).build(), rng);
    sim.mp->scores[0].present = 1;
    sim.weapons = gw::test::equip_table_builder().build();
    sim.weapon_availability = gw::test::AvailabilityBuilder().build();
    sim.drones.inventory =
        gw::objects::Inventory::with_defaults(gw::objects::ITEM_TABLE_WEAPONS, gw::objects::ITEM_TABLE_AMMO_KINDS);
    sim.combat.guns.assign(16, gw::mp::GunState::create());
    const bool new_round = state.range(0) != 0;
    for (auto _ : state) {
        for (gw::mp::MpBot& bot : sim.mp->bots) {
            bot.dead = 0;
            sim.mp->scores[bot.slot].dead = 1;
        }
        sim.mp->restarted = new_round ? 1 : 0;
        gw::sim::respawn_slots(sim);
        benchmark::DoNotOptimize(sim.mp->bots.data());
    }
}
BENCHMARK(MpRespawnSlots15Bots)->Arg(0)->Arg(1);

}  // namespace
