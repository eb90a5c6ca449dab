/*
 * Checks when two points count as walkable between, on a small level built for the purpose. Each
 * level is a 20 by 20 floor, bare or with one wall, and walk_clear_between is asked about pairs of
 * points on either side of z = 0. The two walls are sized so that each blocks just one of the two
 * tested segments.
 */
#include "game/player/walk_clear.hpp"

#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>

#include <gtest/gtest.h>

#include "game/world/world.hpp"
#include "support/game/world/geometry_kit.hpp"
#include "support/game/world/world_fixture.hpp"

namespace gw::player {
namespace {

// A floor with, when given, one wall across z = 0 from `bottom` to `top`.
std::unique_ptr<world::World> floor_with_wall(std::optional<std::pair<float, float>> wall) {
    test::LevelFixture f;
    f.add_part(1, "main");
    test::Triangles tris = test::quad({-10, 0, -10}, {-10, 0, 10}, {10, 0, 10}, {10, 0, -10});
    // The wall runs from x = -3 to x = 3, so the row at x = 4 passes beside it.
    if (wall) test::append(tris, test::thin_wall({-3.0f, wall->first, 0.0f}, 6.0f, wall->second - wall->first, 0.0f));
    f.add_placed(0, f.add_object(0, test::MapObject{"ROOM", 1, 0, tris}), 0x8001, test::identity_transform());
    auto built = world::World::build(f.level(), f.instances(), std::nullopt);
    // A level that fails to build stops the test here with its message, before the result is
    // dereferenced.
    if (!built) throw std::runtime_error(built.error().message());
    return std::move(*built);
}

TEST(WalkClearBetween, TestsKneeAndChestHeightAndRefusesSteepClimbs) {
    // Between points 1.0 above the floor the segments run at 0.9 and 0.25.
    const std::unique_ptr<world::World> open = floor_with_wall(std::nullopt);
    const std::unique_ptr<world::World> low_wall = floor_with_wall(std::pair{0.0f, 0.5f});
    const std::unique_ptr<world::World> high_wall = floor_with_wall(std::pair{0.5f, 1.5f});
    // Every ordered comparison with NaN is false, so a check that only refuses differences of 1.5
    // or more would let it through; the last row demands a refusal.
    const float NaN = std::numeric_limits<float>::quiet_NaN();
    struct Row {
        const char* name;
        const world::World& world;
        Vec3 a, b;
        bool clear;
    };
    // The low wall, 0 to 0.5, catches the segment at 0.25, and the high one, 0.5 to 1.5, the
    // segment at 0.9. The climb limit is strict and works both ways: 1.49 passes, 1.5 does not.
    const Row rows[] = {
        {"open floor", *open, {0, 1, -2}, {0, 1, 2}, true},
        {"a wall only the lower segment meets", *low_wall, {0, 1, -2}, {0, 1, 2}, false},
        {"a wall only the upper segment meets", *high_wall, {0, 1, -2}, {0, 1, 2}, false},
        {"beside the wall", *high_wall, {4, 1, -2}, {4, 1, 2}, true},
        {"just under 1.5 apart", *open, {0, 1, -2}, {0, 2.49f, 2}, true},
        {"1.5 apart upward", *open, {0, 1, -2}, {0, 2.5f, 2}, false},
        {"1.5 apart downward", *open, {0, 2.5f, -2}, {0, 1, 2}, false},
        {"a height that is not a number", *open, {0, NaN, -2}, {0, 1, 2}, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(walk_clear_between(row.world, row.a, row.b), row.clear);
    }
}

}  // namespace
}  // namespace gw::player
