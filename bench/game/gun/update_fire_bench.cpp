// One tick of the player's fire machine over a steady pattern of pulls,
// bursts, releases and the reloads an emptied clip starts, with the reload
// machine stepped beside it as the gun update does. Target: UpdateFire at
// most 20 ns a tick.
#include <benchmark/benchmark.h>

#include <array>
#include <cstddef>
#include <cstdint>

#include "game/player/weapon_rules.hpp"

namespace {

gw::player::GunTiming rifle() {
    gw::player::GunTiming t;
    t.rounds_per_pull = 3;
    t.fire_interval = 2;
    t.capacity = 30;
    t.rounds_per_shot = 1;
    t.reload_time = 12;
    t.full_reload_time = 16;
    t.reload_frames = 16;
    t.end_frames = 4;
    t.fire_script = 0x500;
    t.ammo_kind = 1;
    return t;
}

// Held for ten ticks, released for six, with a reload asked for now and then.
constexpr std::array<std::uint8_t, 16> PATTERN{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 2, 0, 0, 0};

void UpdateFire(benchmark::State& state) {
    const gw::player::GunTiming t = rifle();
    gw::player::WeaponState w = gw::player::WeaponState::start(4, 30, 0);
    std::size_t i = 0;
    std::uint32_t shots = 0;
    for (auto _ : state) {
        const std::uint8_t input = PATTERN[i++ & (PATTERN.size() - 1)];
        if (w.reserve < 30) w.reserve = 3000;  // never runs dry, so every branch keeps being taken
        shots += w.update_fire(input == 1, input == 2, false, t) ? 1 : 0;
        benchmark::DoNotOptimize(w);
    }
    benchmark::DoNotOptimize(shots);
}
BENCHMARK(UpdateFire);

void UpdateFireAndReload(benchmark::State& state) {
    const gw::player::GunTiming t = rifle();
    gw::player::WeaponState w = gw::player::WeaponState::start(4, 30, 0);
    std::size_t i = 0;
    for (auto _ : state) {
        const std::uint8_t input = PATTERN[i++ & (PATTERN.size() - 1)];
        if (w.reserve < 30) w.reserve = 3000;
        benchmark::DoNotOptimize(w.update_fire(input == 1, input == 2, false, t));
        w.update_reload(input == 1, t);
        benchmark::DoNotOptimize(w);
    }
}
BENCHMARK(UpdateFireAndReload);

}  // namespace
