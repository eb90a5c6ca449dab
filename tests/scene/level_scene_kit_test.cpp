// Checks of the scene kit itself: its level survives the archive writer and
// reader (portal records and textures included), its hand-made cel graph
// joins the rooms where the doors stand, and its scene hash names what
// differs.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "support/scene/level_scene_kit.hpp"

namespace gw::test {
namespace {

using namespace level_scene;

TEST(LevelSceneKit, ArchiveReadsBackAsTheSameLevel) {
    const LevelSceneKit kit({.rooms = 3});
    const auto parsed = Level::parse(kit.archive());
    ASSERT_TRUE(parsed.has_value()) << parsed.error().message();
    EXPECT_EQ(kit::level_differences(kit.level(), *parsed), std::vector<std::string>{});
    EXPECT_EQ(parsed->parts[MAIN].portals.size(), 2u);
    ASSERT_EQ(parsed->parts[MAIN].textures.textures.size(), 4u);
    EXPECT_EQ(parsed->parts[MAIN].textures.textures[2].id, SPECIAL_TEXTURE);
}

TEST(LevelSceneKit, GraphJoinsTheRoomsWhereTheDoorsStand) {
    const LevelSceneKit kit({.rooms = 3, .colliders = 5});
    const world::CelGraph g = kit.cel_graph();
    // The other part's crate cel, the rooms, the colliders.
    ASSERT_EQ(g.cells.size(), 1u + 3u + 5u);
    EXPECT_EQ(g.cells[0].kind(), 0x8019u);
    EXPECT_EQ(g.zone_cells, (std::vector<std::optional<std::uint64_t>>{1, 2, 3}));
    EXPECT_EQ(kit.zones().size(), 3u);
    EXPECT_EQ(kit.zones()[0].colour_a, (std::array<std::uint8_t, 3>{200, 180, 160}));
    EXPECT_EQ(kit.zones()[1].colour_a, (std::array<std::uint8_t, 3>{60, 60, 60}));
    for (std::size_t r = 0; r < 3; ++r) {
        EXPECT_EQ(g.cells[kit.room_cels()[r]].flags, 0x0804C023u);
        EXPECT_EQ(g.placement_cells.at(kit.room_placements()[r]), std::optional<std::uint32_t>(kit.room_cels()[r]));
    }
    EXPECT_FALSE(g.placement_cells.at(kit.guard_placements()[0]).has_value());
    ASSERT_EQ(g.portals.size(), 2u);
    const Level& level = kit.level();
    for (std::size_t d = 0; d < 2; ++d) {
        const world::CelGraphPortal& p = g.portals[d];
        EXPECT_EQ(p.cell_a, kit.room_cels()[d]);
        EXPECT_EQ(p.cell_b, kit.room_cels()[d + 1]);
        // The plane faces the first room, and the door's centre lies on it.
        EXPECT_GT(p.plane[0] * g.cells[p.cell_a].centre.x + p.plane[3], 0.0f);
        const Placement& door = level.parts[MAIN].placements[kit.door_placements()[d]];
        EXPECT_EQ(p.plane[0] * door.position.x + p.plane[3], 0.0f);
    }
    EXPECT_EQ(g.portal_doors.size(), 2u);
    EXPECT_EQ(g.unresolved_portals, 0u);
}

TEST(LevelSceneKit, ScaledLevelsHoldTheAskedPlacements) {
    for (const std::size_t n : {1000u, 4000u}) {
        const LevelSceneKit kit(LevelSceneOptions::scaled(n, 100));
        // The other part's two placements come on top.
        EXPECT_EQ(kit.placement_count(), n + 2);
        EXPECT_EQ(kit.guard_placements().size(), 100u);
    }
}

TEST(LevelSceneKit, SceneDifferencesNameTheMember) {
    scene::Scene a, b;
    EXPECT_EQ(scene_hash(a), scene_hash(b));
    EXPECT_EQ(scene_differences(a, b), std::vector<std::string>{});
    b.collider_index[7] = true;
    b.drawn_kinds[0x34] = 2;
    EXPECT_NE(scene_hash(a), scene_hash(b));
    EXPECT_EQ(scene_differences(a, b), (std::vector<std::string>{"collider_index", "drawn_kinds"}));
    b = scene::Scene{};
    b.sim.emplace();
    EXPECT_EQ(scene_differences(a, b).front(), "sim");
}

TEST(SteppingClock, EveryReadingStepsOn) {
    SteppingClock clock(250, 1000);
    EXPECT_EQ(clock.now_ns(), 1000);
    EXPECT_EQ(clock.now_ns(), 1250);
    EXPECT_EQ(clock.now_ns(), 1500);
}

}  // namespace
}  // namespace gw::test
