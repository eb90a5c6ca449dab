// From the kitchen-sink level's bytes through the reader, the collision world,
// the level-object build and the part-wide lists to 600 ticks of the objects.
// The hashes are frozen: they must come out the same in every build.
#include <gtest/gtest.h>

#include "game/objects/level_objects.hpp"
#include "game/objects/world_spheres.hpp"
#include "game/world/world.hpp"
#include "support/game/objects/level_build_kit.hpp"
#include "support/level/kitchen_sink.hpp"

namespace gw::objects {
namespace {

constexpr std::uint32_t LEVEL_ID = 0x07000001;

struct Outcome {
    std::uint64_t built = 0, lists = 0, after = 0, draws = 0;
};

Outcome run(int ticks) {
    auto level = Level::parse(test::kitchen_sink_bytes());
    EXPECT_TRUE(level.has_value());
    auto world = world::World::build(*level, level->queries(true).instances, std::nullopt);
    EXPECT_TRUE(world.has_value());
    Drones drones;
    drones.rng = Rng::for_level(0);
    drones.level_id = LEVEL_ID;
    drones.difficulty = 2;
    drones.guards = test::three_guards(test::kitchen::GROUP, 27, 28);
    test::RecordingConstructors rec;
    build_level_objects(drones, *level, LEVEL_ID, world->get(), rec.constructors());
    Outcome r;
    r.built = test::hash_level_objects(drones);
    r.lists = test::hash_part_lists(test::build_part_lists(*level, drones.difficulty));
    test::ObjectTickInputs inputs;
    // The player walks through the searchlight's pool and back.
    for (int t = 0; t < ticks; ++t) {
        const float x = 4.0f + 0.02f * static_cast<float>(t < 300 ? t : 600 - t);
        test::object_tick(drones, **world, {x, 0.0f, 11.0f}, inputs);
    }
    r.after = test::hash_level_objects(drones);
    r.draws = drones.rng.draws;
    return r;
}

TEST(LevelObjectsScenario, KitchenSinkRunsToFrozenHashes) {
    const Outcome r = run(600);
    EXPECT_EQ(r.built, 0x2555C1C77C518CA4u) << std::hex << r.built;
    EXPECT_EQ(r.lists, 0x3FC0ACEC82D8B9BDu) << std::hex << r.lists;
    EXPECT_EQ(r.after, 0x8F88651AAD1DDDEBu) << std::hex << r.after;
    EXPECT_EQ(r.draws, 1489u);
}

TEST(LevelObjectsScenario, TwoRunsAgree) {
    const Outcome a = run(20), b = run(20);
    EXPECT_EQ(a.built, b.built);
    EXPECT_EQ(a.after, b.after);
    EXPECT_EQ(a.draws, b.draws);
}

}  // namespace
}  // namespace gw::objects
