// Effect pieces and explosions: the render slot table over full piece lists,
// the slot assignment of a tick, and one explosion puff.
//
// Targets: Effects::slot_table and Effects::assign_slots over 150 pieces
// (more than the 128 slots) within 5 us each.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "game/objects/effects.hpp"
#include "game/objects/explosions.hpp"
#include "support/game/objects/explosion_kit.hpp"

namespace {

using namespace gw::objects;

// A piece of any of the three lists with just its slot and stamp set.
template <class P>
P piece(std::uint16_t slot, std::uint32_t stamp = 0) {
    P p;
    p.slot = slot;
    p.stamp = stamp;
    return p;
}

struct Lists {
    std::vector<Debris> debris;
    std::vector<BreakDebris> chunks;
    std::vector<ExplosionDebris> explosion;
};

// 150 pieces: most hold a slot, some share one, some wait for one.
Lists pieces() {
    Lists l;
    for (std::uint16_t i = 0; i < 60; ++i) l.debris.push_back(piece<Debris>(static_cast<std::uint16_t>(i * 2), i));
    for (std::uint16_t i = 0; i < 50; ++i)
        l.chunks.push_back(piece<BreakDebris>(static_cast<std::uint16_t>(i % 5 == 0 ? NO_SLOT : i * 2 + 1), i));
    for (std::uint16_t i = 0; i < 40; ++i)
        l.explosion.push_back(piece<ExplosionDebris>(static_cast<std::uint16_t>(i % 3 == 0 ? NO_SLOT : i), i));
    return l;
}

void BM_EffectsSlotTable(benchmark::State& state) {
    const Lists l = pieces();
    for (auto _ : state) {
        auto table = Effects::slot_table(l.debris, l.chunks, l.explosion);
        benchmark::DoNotOptimize(table);
    }
}
BENCHMARK(BM_EffectsSlotTable);

void BM_EffectsAssignSlots(benchmark::State& state) {
    const Lists fresh = pieces();
    Lists l = fresh;
    Effects e;
    // The copy back to unserved lists (about 150 small records) is timed too.
    for (auto _ : state) {
        l.chunks = fresh.chunks;
        l.explosion = fresh.explosion;
        e.debris = fresh.debris;
        e.assign_slots(l.chunks, l.explosion);
        benchmark::DoNotOptimize(e.slot_cursor);
    }
}
BENCHMARK(BM_EffectsAssignSlots);

void BM_ExplosionPuff(benchmark::State& state) {
    gw::Rng rng = gw::Rng::for_level(9);
    const Explosion e = gw::test::explosion_record(5);
    for (auto _ : state) {
        auto pieces =
            explosion_pieces(rng, 2.0f * e.size, e.axis_a, e.axis_b, EXPLOSION_LIFE_BASE, 3, EXPLOSION_SMOKE_MODELS);
        benchmark::DoNotOptimize(pieces);
    }
}
BENCHMARK(BM_ExplosionPuff);

}  // namespace
