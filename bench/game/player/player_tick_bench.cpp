// The player tick's own costs.
// Targets: the switch step with its two snapshots at most 40 ns a tick over a
// cycle of requests; SmallestCelAt over 1,000 boxes at most 1.3 times the
// plain containment scan over the same boxes, and 10,000 boxes at most 11
// times 1,000; one whole tick through the entry (its later steps still
// empty) at most 2 µs.
#include <benchmark/benchmark.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "game/player/player_tick.hpp"
#include "support/game/player/player_kit.hpp"

namespace {

namespace arms = gw::test::arms;
using gw::Vec3;
using gw::player::CelBox;

constexpr std::array<std::uint8_t, 8> CYCLE = {arms::RIFLE, arms::SMG,    arms::SMG_SWAP,  arms::SMG_PLAIN,
                                               arms::BARE,  arms::GADGET, arms::DRAW_ONLY, arms::PISTOL};

void WeaponSwitchStep(benchmark::State& state) {
    gw::test::PlayerSimBuilder b;
    const auto sim = b.build();
    gw::player::PlayerSim parts = gw::sim::player_sim(*sim);
    std::uint32_t tick = 0;
    std::size_t next = 0;
    for (auto _ : state) {
        if (tick % 12 == 0) sim->player.weapon.requested = CYCLE[next++ % CYCLE.size()];
        sim->drones.frame_counter = tick++;
        gw::player::load_snapshot(parts);
        benchmark::DoNotOptimize(gw::player::weapon_switch_step(parts));
        gw::player::store_snapshot(parts);
        if (sim->drones.sound_events.voices.size() > 200) {
            sim->drones.sound_events.voices.clear();
            sim->drones.sound_events.requests.clear();
        }
    }
}
BENCHMARK(WeaponSwitchStep);

// Boxes along a line, eight nested ones around the query point among them.
std::vector<CelBox> cel_boxes(std::size_t n) {
    std::vector<CelBox> boxes;
    std::uint32_t seed = 12345;
    for (std::size_t i = 0; i < n; ++i) {
        seed = seed * 1664525u + 1013904223u;
        const float x = 10.0f + static_cast<float>(seed >> 20);
        const float h = 1.0f + static_cast<float>((seed >> 8) & 7);
        boxes.push_back({{x - h, -h, -h}, {x + h, h, h}, 0});
    }
    for (std::size_t k = 0; k < 8; ++k) {
        const float h = 8.0f - static_cast<float>(k);
        boxes[(k * 7919) % n] = {{-h, -h, -h}, {h, h, h}, 0};
    }
    return boxes;
}

void SmallestCelAt(benchmark::State& state) {
    const std::vector<CelBox> boxes = cel_boxes(static_cast<std::size_t>(state.range(0)));
    Vec3 p{0.5f, 0.25f, -0.5f};
    for (auto _ : state) {
        benchmark::DoNotOptimize(p);
        benchmark::DoNotOptimize(gw::player::smallest_cel_at(boxes, p));
    }
}
BENCHMARK(SmallestCelAt)->Arg(1000)->Arg(10000);

// The yardstick: the containing boxes counted, nothing compared.
void PlainContainmentScan(benchmark::State& state) {
    const std::vector<CelBox> boxes = cel_boxes(static_cast<std::size_t>(state.range(0)));
    Vec3 p{0.5f, 0.25f, -0.5f};
    for (auto _ : state) {
        benchmark::DoNotOptimize(p);
        std::size_t inside = 0;
        for (const CelBox& b : boxes)
            inside += (p.x >= b.min.x && p.x <= b.max.x && p.y >= b.min.y && p.y <= b.max.y && p.z >= b.min.z &&
                       p.z <= b.max.z)
                          ? 1
                          : 0;
        benchmark::DoNotOptimize(inside);
    }
}
BENCHMARK(PlainContainmentScan)->Arg(1000);

void PlayerTickEntry(benchmark::State& state) {
    gw::test::PlayerSimBuilder b;
    const auto sim = b.build();
    sim->player.cel_boxes = cel_boxes(64);
    sim->player.cel_records.resize(64);
    const Vec3 eye = gw::player::local_slot_points(sim->local_slot).eye;
    std::uint32_t tick = 0;
    std::size_t next = 0;
    for (auto _ : state) {
        if (tick % 12 == 0) sim->player.weapon.requested = CYCLE[next++ % CYCLE.size()];
        sim->drones.frame_counter = tick++;
        gw::player::PlayerSim parts = gw::sim::player_sim(*sim);
        Vec3 view{0.0f, 0.0f, 1.0f};
        gw::player::player_tick_entry(parts, eye, view, 0, static_cast<std::uint8_t>(tick & 1));
        if (sim->drones.sound_events.voices.size() > 200) {
            sim->drones.sound_events.voices.clear();
            sim->drones.sound_events.requests.clear();
        }
        benchmark::DoNotOptimize(view);
    }
}
BENCHMARK(PlayerTickEntry);

}  // namespace
