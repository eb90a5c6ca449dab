// Passes of the tick that every networked tick runs: the slots' inputs and
// mounted guns with 16 slots on 8 mounts stay within 10 µs (the bodies' step
// apart), and the upkeep of 64 puffs and 8 keypads within 5 µs and 3× a plain
// loop over the same records.
#include <algorithm>
#include <array>
#include <cstdint>

#include <benchmark/benchmark.h>

#include "game/shots/mounted_guns.hpp"
#include "game/sim/net_inputs.hpp"
#include "game/sim/sim.hpp"
#include "game/sim/tick_upkeep.hpp"

namespace {

using namespace gw;

// The guns of the slots, without the bodies' step: it is measured elsewhere.
// The eight mounts sit on the odd slots, away from the local slot 0, and
// every one of them fires in every iteration.
void BM_RemoteSlotGuns(benchmark::State& state) {
    sim::Sim s;
    for (std::uint8_t k = 0; k < 8; ++k) {
        ai::MountedGun g;
        g.in_use = 1;
        g.id = static_cast<std::uint8_t>(2 * k + 1);
        s.drones.mounted_guns.push_back(g);
    }
    for (std::size_t k = 0; k < sim::SLOT_COUNT; ++k) s.slots[k].body.emplace();
    s.drones.frame = 1;  // off the firing line's period of 30
    std::array<sim::SlotInput, sim::SLOT_COUNT> inputs{};
    for (std::size_t k = 0; k < sim::SLOT_COUNT; ++k) {
        inputs[k].analog = {0.1f, 0.2f, 0.01f, -0.01f};
        inputs[k].buttons[7] = 1;  // the use button: the trigger
    }
    std::size_t fired = 0;
    for (auto _ : state) {
        for (ai::MountedGun& g : s.drones.mounted_guns) {  // ready to fire again, so every tick does the same work
            g.cooldown = 0.0f;
            g.heat = 0.0f;
            g.overheated = 0;
        }
        sim::step_remote_slots(s, inputs);  // without a world the bodies do not move
        fired = static_cast<std::size_t>(std::ranges::count_if(
            s.drones.mounted_guns, [](const ai::MountedGun& g) { return (g.firing & 0xFF) != 0; }));
        benchmark::DoNotOptimize(s.drones.mounted_guns.data());
    }
    if (fired != 8) state.SkipWithError("not every mount fired");
}
BENCHMARK(BM_RemoteSlotGuns)->Unit(benchmark::kMicrosecond);

sim::Sim upkeep_sim() {
    sim::Sim s;
    for (int i = 0; i < 64; ++i) s.upkeep.puffs.push_back({{0, 0, 0}, 0.0f, 0});
    for (std::uint16_t k = 0; k < 8; ++k) {
        objects::Lock lock;
        lock.key = k;
        lock.code = 1000u + k;
        lock.active = k == 3;
        s.drones.locks.locks.push_back(lock);
    }
    s.player.weapon.current = 0x4E;
    return s;
}

// Keypad 3 stays held: its release would otherwise lapse it after a few ticks.
void keep_alive(sim::Sim& s) {
    for (sim::FadingPuff& p : s.upkeep.puffs) p.age = 0;
    objects::Lock& held = s.drones.locks.locks[3];
    held.active = true;
    held.progress = 1000;
}

void BM_TickUpkeep(benchmark::State& state) {
    sim::Sim s = upkeep_sim();
    for (auto _ : state) {
        keep_alive(s);  // so every tick does the same work
        sim::tick_upkeep(s);
        benchmark::DoNotOptimize(s.player.digit_display);
    }
    if (!s.drones.locks.locks[3].active) state.SkipWithError("keypad 3 was not held");
}
BENCHMARK(BM_TickUpkeep)->Unit(benchmark::kMicrosecond);

// The yardstick: one plain pass over the same puffs and keypads.
void BM_TickUpkeepYardstick(benchmark::State& state) {
    sim::Sim s = upkeep_sim();
    for (auto _ : state) {
        keep_alive(s);
        for (sim::FadingPuff& p : s.upkeep.puffs) {
            ++p.age;
            p.position.y += 0.01f;
            p.alpha = (1.0f - std::min(static_cast<float>(p.age) / 30.0f, 1.0f)) * 0.28235295f;
        }
        for (objects::Lock& k : s.drones.locks.locks) {
            if (k.active) k.progress += 1;
            k.sounds.clear();
        }
        benchmark::DoNotOptimize(s.upkeep.puffs.data());
        benchmark::DoNotOptimize(s.drones.locks.locks.data());
    }
}
BENCHMARK(BM_TickUpkeepYardstick)->Unit(benchmark::kMicrosecond);

}  // namespace
