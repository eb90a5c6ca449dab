// One networked combat tick with every slot shooting.
//
// Target: `step_net_combat` with 16 slots firing every tick (about 240 rounds
// in flight once the first have reached their range) at most 200 µs a tick.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>

#include "game/mp/gun_state.hpp"
#include "game/player/directions.hpp"
#include "game/sim/net_combat.hpp"
#include "support/exe/weapon_records.hpp"
#include "support/game/mp/match_kit.hpp"

namespace {

using namespace gw;
using sim::SlotInput;

constexpr std::uint8_t RIFLE = 2;
constexpr std::uint32_t NO_SPREAD = 0x400000;

// Sixteen humans on a ring of 40 m facing outwards, so no round meets a body:
// the tick's cost is the shots, their flight and the body tests.
sim::Sim ring_match() {
    sim::Sim s;
    s.world = test::arena_world();
    s.mp = test::MatchStartBuilder{}.humans(16).state();
    s.mp->reset_clock();
    test::WeaponTableBuilder table(4);
    table.weapon(RIFLE).slot(RIFLE).damage(4.0f).range(60.0f).real_0c(20.0f).flags_68(NO_SPREAD).fire_interval(1);
    s.weapons = table.build();
    s.combat.guns.assign(16, mp::GunState::create());
    for (std::size_t i = 0; i < 16; ++i) {
        s.combat.guns[i].held_weapon = RIFLE;
        const float a = static_cast<float>(i) * (6.2831855f / 16.0f);
        const Vec3 at{40.0f * console_sin(a), 1.0f, 40.0f * console_cos(a)};
        world::Body body = world::Body::spawn(*s.world, at, a);
        s.mp->scores[i].present = 1;
        s.mp->scores[i].pos = body.position;
        (i == 0 ? s.local_slot : s.slots[i]).body = std::move(body);
    }
    return s;
}

void BM_NetCombatSixteenFiring(benchmark::State& state) {
    sim::Sim s = ring_match();
    std::array<SlotInput, sim::SLOT_COUNT> inputs{};
    for (SlotInput& in : inputs) {
        in.weapon = RIFLE;
        in.flags[SlotInput::FIRE] = 1;
        in.buttons[SlotInput::TRIGGER] = 1;
    }
    // Fill the sky first: each round lives about 15 ticks.
    for (int t = 0; t < 30; ++t) {
        sim::step_net_combat(s, inputs, 0);
        ++s.drones.frame;
        s.mp_fx.events.clear();
    }
    for (auto _ : state) {
        sim::step_net_combat(s, inputs, 0);
        ++s.drones.frame;
        s.mp_fx.events.clear();
    }
    state.counters["in_flight"] = static_cast<double>(s.combat.projectiles.size());
}
BENCHMARK(BM_NetCombatSixteenFiring)->Unit(benchmark::kMicrosecond);

}  // namespace
