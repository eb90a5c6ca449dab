// The player tick on the player's synthetic level, without the guard pass:
// every step before and after it, in the tick's order, at 10, 100 and 300
// guards with 100 and 1000 props (every sixth tick refreshes the look target
// and the hints). Targets: at most 0.2 ms at 300 guards and 1000 props; 300
// guards within 35 times 10 guards. One press of the use key among 100 usable
// doors (two within reach): at most 50 us. The HUD feed's tick with 30 lines:
// at most 5 us. The guard tick itself (`run_tick`, through the run's step) is
// reported beside them for scale.
//
// The door lines of the use key go to standard error; run with 2>/dev/null.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "game/player/gun_queries.hpp"
#include "game/player/gun_update.hpp"
#include "game/player/hud_feed.hpp"
#include "game/player/look_target.hpp"
#include "game/player/player_tick.hpp"
#include "game/player/shot_effects.hpp"
#include "game/player/tick_bookkeeping.hpp"
#include "game/player/use_key.hpp"
#include "game/player/weapon_switch.hpp"
#include "support/game/player/level_kit.hpp"

namespace {

namespace player = gw::player;

// `player_tick` with its guard pass left out.
void tick_around_guards(player::PlayerSim& sim, const player::PlayerInputs& in, gw::Vec3& aim) {
    player::PlayerState& p = sim.player;
    p.gun_at_start = p.gun;
    p.pull_fired_at_start = p.pull_fired;
    p.fired_this_tick = false;
    p.trigger_held_before = p.trigger_held;
    p.trigger_held = in.trigger;
    if (in.trigger == 0) p.pull_fired = 0;
    const player::PlayerContext ctx = player::player_context(sim, in);
    player::load_snapshot(sim);
    const bool switching = player::weapon_switch_step(sim);
    if (p.weapon.current < sim.weapon_table().weapons.size()) player::gun_update(sim, ctx, in, switching, aim);
    player::store_snapshot(sim);
    const player::SlotPoints s = player::local_slot_points(sim.slot);
    p.latch_copy = p.trigger_latch;
    p.crouch_still = s.posture == 0 && s.crouched != 0 ? 1 : 0;
    sim.drones.player_points = player::player_body_points(sim);
    player::update_shown_weapon(p);
    player::use_key_step(sim, ctx, in);
    if (sim.drones.frame_counter % 6 == 0) player::look_and_hints_step(sim, ctx, in);
    player::bookkeeping_before_guards(sim, ctx);
    player::bookkeeping_after_guards(sim, ctx, in);
    player::laser_step(sim);
}

void BM_PlayerTickWithoutGuards(benchmark::State& state) {
    gw::test::PlayerLevel level(static_cast<std::size_t>(state.range(0)), static_cast<std::size_t>(state.range(1)));
    gw::ai::Drones& d = *level.run.d;
    std::uint32_t t = 0;
    for (auto _ : state) {
        d.frame_counter = t++;
        player::PlayerSim sim = level.player_sim();
        const player::SlotPoints sp = player::local_slot_points(level.slot);
        const player::PlayerInputs in{sp.floor, sp.floor, sp.eye, {0.0f, 0.0f, 1.0f}};
        gw::Vec3 aim = in.view;
        tick_around_guards(sim, in, aim);
        benchmark::DoNotOptimize(aim);
        d.sound_events.requests.clear();
    }
    state.counters["guards"] = static_cast<double>(state.range(0));
    state.counters["props"] = static_cast<double>(state.range(1));
}
BENCHMARK(BM_PlayerTickWithoutGuards)->ArgsProduct({{10, 100, 300}, {100, 1000}})->Unit(benchmark::kMicrosecond);

// A fresh press of the use key among 100 usable doors, two of them within
// reach of the player.
void BM_UsePress100Doors(benchmark::State& state) {
    gw::test::PlayerLevel level(10);
    gw::ai::Drones& d = *level.run.d;
    const player::SlotPoints sp = player::local_slot_points(level.slot);
    const gw::Vec3 reference{sp.floor.x, sp.floor.y + (sp.eye_height - sp.crouch_offset), sp.floor.z + 1.0f};
    std::vector<gw::objects::Door> doors;
    for (std::size_t i = 0; i < 100; ++i) {
        gw::objects::Door door;
        const float off = i < 2 ? 0.3f * static_cast<float>(i) : 3.0f + 0.5f * static_cast<float>(i);
        const gw::Vec3 at{reference.x + off, reference.y, reference.z};
        door.transform = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {at.x, at.y, at.z, 1}}};
        door.sph_pos = at;
        door.sph_r = 0.5f;
        door.use_pick = 0;
        door.flags = gw::objects::DOOR_USE_KEY_BIT;
        door.ch_open = static_cast<std::uint16_t>(100 + i);
        doors.push_back(door);
    }
    d.doors.doors = doors;
    player::PlayerInputs in{sp.floor, sp.floor, sp.eye, {0.0f, 0.0f, 1.0f}};
    in.use = 1;
    for (auto _ : state) {
        level.player.use_held = false;
        player::PlayerSim sim = level.player_sim();
        player::use_key_step(sim, player::PlayerContext{}, in);
        benchmark::DoNotOptimize(d.doors.doors.data());
    }
}
BENCHMARK(BM_UsePress100Doors)->Unit(benchmark::kMicrosecond);

// The HUD feed's tick with 30 lines waiting (long enough never to go).
void BM_HudFeedTick30Lines(benchmark::State& state) {
    gw::test::PlayerLevel level(10);
    for (std::uint32_t i = 0; i < 30; ++i) {
        player::HudText line;
        line.text = "line " + std::to_string(i);
        line.time_left = line.total = 1.0e9f;
        line.text_id = 0x02000001u + i % 16;
        line.list_style = true;
        level.player.hud.text_lists[1].push_back(line);
    }
    for (auto _ : state) {
        player::PlayerSim sim = level.player_sim();
        player::hud_feed_tick(sim);
        benchmark::DoNotOptimize(level.player.hud.text_lists[1].size());
    }
}
BENCHMARK(BM_HudFeedTick30Lines)->Unit(benchmark::kMicrosecond);

// For scale: the guard tick through the run's step, after 100 ticks.
void BM_RunTickForScale(benchmark::State& state) {
    gw::test::PlayerLevel level(static_cast<std::size_t>(state.range(0)));
    for (int i = 0; i < 100; ++i) level.run.step();
    for (auto _ : state) {
        level.run.step();
        benchmark::DoNotOptimize(level.run.d->frame);
    }
    state.counters["guards"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_RunTickForScale)->Arg(10)->Arg(100)->Arg(300)->Unit(benchmark::kMicrosecond);

}  // namespace
