// Breaking and hurting: the shatter of a pane hit at its centre and the
// player's touch test over a level's hurt zones.
//
// Targets: Breakables::hit on a 10 x 10 m two-triangle pane hit at its centre
// (about 220 shards) within 100 us; HurtZone::touch over 50 zones within 10 us.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "game/objects/breakables.hpp"
#include "game/objects/hurt_zones.hpp"
#include "support/game/objects/object_kit.hpp"

namespace {

using namespace gw::objects;
using gw::Vec3;

void BM_BreakablesHitPane(benchmark::State& state) {
    gw::test::ObjectEntityParts pane;
    pane.mesh = gw::test::pane({-5, -5, 0}, 10, 10, 0x40, false);
    pane.graphics = gw::test::pane_strip({-5, -5, 0}, 10, 10);
    gw::test::DoorSpec place;
    place.kind_word = BREAKABLE_PLACEMENT_KIND;
    place.tags = {{0, 2}};
    const Breakables fresh = Breakables::build(gw::test::object_level({gw::test::object_entity(pane)}, {place}));
    Breakables b = fresh;
    b.shards.reserve(4096);
    std::size_t shards = 0;
    for (auto _ : state) {
        b.items[0].broken = 0;
        b.shards.clear();
        gw::Rng rng = gw::Rng::for_level(7);
        auto hit = b.hit(0, {0, 0, -5}, {0, 0, 5}, rng, std::nullopt);
        benchmark::DoNotOptimize(hit);
        shards = b.shards.size();
    }
    state.counters["shards"] = static_cast<double>(shards);
}
BENCHMARK(BM_BreakablesHitPane)->Unit(benchmark::kMicrosecond);

void BM_HurtZoneTouch50(benchmark::State& state) {
    std::vector<gw::LevelEntity> entities;
    gw::test::ObjectEntityParts crate;
    crate.mesh = gw::test::box({-1, 0, -1}, {1, 1, 1}, gw::test::Facing::Outside);
    entities.push_back(gw::test::object_entity(crate));
    std::vector<gw::test::DoorSpec> zones;
    for (int i = 0; i < 50; ++i) {
        gw::test::DoorSpec z;
        z.kind_word = HURT_ZONE_PLACEMENT_KIND;
        z.tags = {{1, 10}};
        z.position = {static_cast<float>(i % 10) * 4.0f, 0, static_cast<float>(i / 10) * 4.0f};
        zones.push_back(z);
    }
    HurtZones built = build_hurt_zones(gw::test::object_level(entities, zones));
    // The player stands at the edge of one zone, so one test runs in full.
    const Vec3 feet{13.5f, 0, 8};
    for (auto _ : state) {
        int hurt = 0;
        for (HurtZone& z : built)
            if (z.touch(false, feet)) ++hurt;
        benchmark::DoNotOptimize(hurt);
    }
}
BENCHMARK(BM_HurtZoneTouch50)->Unit(benchmark::kMicrosecond);

}  // namespace
