// The level's pick-up walk that the scene build and the simulation share, on
// a primary part of 1,000 kind-0xF0 placements (one in five a weapon, the
// rest items on a crate model) and ten scripts placing one pick-up per
// stream. Aim: at most 1 ms.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <optional>

#include "game/anim/model_id_map.hpp"
#include "game/sim/level_pickups.hpp"
#include "support/exe/weapon_records.hpp"
#include "support/script/script_asm.hpp"

namespace {

using namespace gw;

constexpr std::uint32_t CRATE = 0x02000010, PLAIN_LEVEL = 0x07000005;

// Holds the inputs of the walk, built once. The crate's id ties them together: the entity, the
// placements and the script actors all use it.
struct PickupLevel {
    Level level;
    WeaponTable table;
    anim::ModelIdMap id_map;

    explicit PickupLevel(std::size_t placements) {
        test::WeaponTableBuilder b(115);
        // Slot and clip size both take the weapon's own number.
        for (const std::uint16_t w : ai::ITEM_KIND_WEAPONS) b.weapon(w).slot(w).clip_size(w);
        table = b.build();
        LevelPart& part = level.parts.emplace_back();
        part.kind = 1;
        LevelEntity crate;
        crate.id = static_cast<std::int32_t>(CRATE);
        crate.bounds_centre = {0, 0.25f, 0};
        crate.bounds_radius = 0.5f;
        part.entities.push_back(crate);
        // Points at part 0, entity 0, which is right only because the crate is the first entity of
        // the first part.
        level.entity_index.emplace(crate.id, EntityRef{0, 0});
        for (std::size_t i = 0; i < placements; ++i) {
            Placement p;
            p.kind_word = sim::PICKUP_PLACEMENT_KIND;
            p.entity_id = static_cast<std::int32_t>(CRATE);
            p.position = {static_cast<float>(i), 0, 1};
            const bool weapon = i % 5 == 0;
            // Every fifth placement is a weapon, its first parameter cycling through 7 to 11:
            // placement 35 gets 7 + 10 / 5 = 9. The others get 1 there and a second parameter from
            // 0 to 39, so placement 36 has 1 and 36.
            p.params = {{0, weapon ? 7u + static_cast<std::uint32_t>(i % 25 / 5) : 1u},
                        {1, weapon ? 22u : static_cast<std::uint32_t>(i % 40)},
                        {2, 5},
                        {6, static_cast<std::uint32_t>(i)}};
            part.placements.push_back(std::move(p));
        }
        for (std::uint32_t s = 0; s < 10; ++s) {
            NisScript script;
            script.id = 0x06000400 + s;
            script.keys.resize(2);
            // Four streams in each of ten scripts add 40 scripted placements to those of the part;
            // t % 2 stays within the script's two keys.
            for (std::uint16_t t = 0; t < 4; ++t) {
                test::ScriptAsm code;
                code.actor(CRATE, sim::PICKUP_PLACEMENT_KIND, {1, 3, 0});
                script.streams.push_back({code.bytes(), static_cast<std::uint16_t>(t % 2), 0});
            }
            // The id is read for the key before the assignment moves the script's contents.
            level.cutscene_scripts[script.id] = std::move(script);
        }
        // Comes last because the map is made from the finished level, parts and scripts included.
        id_map = anim::build_model_id_map(level);
    }
};

void BM_CollectLevelPickups(benchmark::State& state) {
    // Built outside the loop and const, so every iteration walks the same level.
    const PickupLevel k(static_cast<std::size_t>(state.range(0)));
    std::size_t count = 0;
    for (auto _ : state) {
        // The result is made and destroyed inside the iteration, so the time includes freeing it.
        sim::LevelPickups pickups =
            sim::collect_level_pickups(k.level, std::nullopt, k.table, k.id_map, PLAIN_LEVEL, false);
        count = pickups.pickups.size();
        benchmark::DoNotOptimize(pickups);
    }
    state.counters["pickups"] = static_cast<double>(count);
}
BENCHMARK(BM_CollectLevelPickups)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace
