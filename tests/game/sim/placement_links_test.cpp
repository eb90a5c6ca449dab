#include "game/sim/placement_links.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "game/world/world.hpp"
#include "support/game/kit/level_kit.hpp"

namespace gw::sim {
namespace {

using test::kit::LevelKit;
using test::kit::PlacementDesc;

// Two rooms side by side, 0 for x in [0, 10] and 1 for x in [10, 20], joined
// by a portal in the plane x = 10; the same cells in the graph and the world.
struct TwoRooms {
    world::CelGraph graph;
    world::WorldCellInput cells;
};

TwoRooms two_rooms() {
    TwoRooms rooms;
    const Vec3 boxes[2][2] = {{{0, 0, 0}, {10, 4, 4}}, {{10, 0, 0}, {20, 4, 4}}};
    for (const auto& box : boxes) {
        world::CelGraphCell cell;
        cell.box_min = box[0];
        cell.box_max = box[1];
        cell.centre = {(box[0].x + box[1].x) * 0.5f, 2, 2};
        cell.radius = 6;
        cell.flags = 0x0004C023;  // a room cel
        rooms.graph.cells.push_back(cell);
        rooms.graph.attached_cells.emplace_back();
        rooms.cells.cell_boxes.push_back({box[0], box[1]});
        rooms.cells.cell_locate.push_back(1);
    }
    const Vec3 p0{10, 0, 0}, p1{10, 4, 0}, p2{10, 4, 4}, p3{10, 0, 4};
    world::CelGraphPortal portal;
    portal.corners = {p0, p1, p2, p3};
    portal.cell_a = 0;
    portal.cell_b = 1;
    portal.plane = {1, 0, 0, -10};  // normal, then offset
    rooms.graph.portals.push_back(portal);
    rooms.graph.portal_doors.emplace_back();
    rooms.cells.portals.push_back({{{{p0, p1, p2}, {p0, p2, p3}}}, 0, 1, {10, 2, 2}});
    return rooms;
}

// A unit ball model; with heading 0 and scale 1 a sphere's centre is its
// placement's position and its radius 1.
PlacementDesc ball(std::uint32_t kind, Vec3 position, std::vector<PlacementParam> params = {}) {
    return {.kind_word = kind, .position = position, .params = std::move(params)};
}

// One placement of every kind the links read; an annex part holds the probe
// that no cell holds.
LevelKit every_kind() {
    LevelKit kit;
    kit.model({.name = "ball", .bounds_radius = 1});
    kit.place(ball(0x3E, {2, 1, 2}));
    kit.place(ball(0x22, {15, 1, 2}));
    kit.place(ball(0x22, {50, 1, 50}));
    kit.place(ball(0x3F, {3, 1, 3}));
    kit.place(ball(0xE4, {4, 1, 1}, {{1, 25}}));
    kit.place(ball(0xFA, {9.5f, 1, 2}));  // reaches through the portal
    kit.place(ball(0xFA, {2, 1, 2}));
    kit.place(ball(0xFA, {50, 1, 50}));           // in no cell
    kit.place(ball(0x33, {15, 1, 2}, {{2, 6}}));  // only at difficulty 2
    kit.place(ball(0x33, {5, 1, 2}));
    const std::size_t annex = kit.part(0, "annex");
    kit.model(annex, {.name = "ball", .bounds_radius = 1});
    kit.place(annex, ball(0x3E, {50, 1, 50}));
    return kit;
}

objects::Door door_centred_at(Vec3 centre) {
    objects::Door door;
    door.sph_pos = centre;
    return door;
}

TEST(PlacementLinks, PairsEachListWithTheCellsItReaches) {
    const LevelKit kit = every_kind();
    const TwoRooms rooms = two_rooms();
    const std::unique_ptr<world::World> world = kit.world(rooms.cells);
    const std::vector<objects::Door> doors{door_centred_at({15, 1, 2}), door_centred_at({-5, 1, 2})};

    const PlacementLinks links = build_placement_links(kit.level(), 2, rooms.graph, *world, doors);

    ASSERT_EQ(links.ray_probes.size(), 2u);
    EXPECT_EQ(links.ray_probes[0].sphere.centre, (Vec3{2, 1, 2}));
    EXPECT_EQ(links.ray_probes[0].cell, 0u);
    EXPECT_EQ(links.ray_probes[1].cell, std::nullopt);  // the annex's, outside both rooms

    ASSERT_EQ(links.objects.size(), 2u);
    EXPECT_EQ(links.objects[0].cell, 1u);
    EXPECT_EQ(links.objects[1].cell, std::nullopt);
    ASSERT_EQ(links.second_index.size(), 1u);
    EXPECT_EQ(links.second_index[0].centre, (Vec3{3, 1, 3}));
    ASSERT_EQ(links.hurt_zones.size(), 1u);
    EXPECT_EQ(links.hurt_zones[0].damage, 25.0f);

    ASSERT_EQ(links.portal_links.size(), 3u);
    EXPECT_EQ(links.portal_links[0].cels, (std::vector<std::uint64_t>{0, 1}));
    EXPECT_EQ(links.portal_links[1].cels, (std::vector<std::uint64_t>{0}));
    EXPECT_TRUE(links.portal_links[2].cels.empty());
    EXPECT_EQ(links.link_bytes, (std::vector<std::uint8_t>{0, 0, 0}));

    ASSERT_EQ(links.effects.size(), 2u);
    EXPECT_EQ(links.effects[0].cels, (std::vector<std::uint64_t>{1}));
    EXPECT_EQ(links.effects[1].cels, (std::vector<std::uint64_t>{0}));
    EXPECT_EQ(links.effect_bytes, (std::vector<std::uint8_t>{0, 0}));

    EXPECT_EQ(links.door_cels, (std::vector<std::optional<std::uint64_t>>{1, std::nullopt}));
}

TEST(PlacementLinks, KeepsTheEffectsTheDifficultyAllows) {
    const LevelKit kit = every_kind();
    const TwoRooms rooms = two_rooms();
    const std::unique_ptr<world::World> world = kit.world(rooms.cells);
    const Level level = kit.level();
    struct Row {
        std::uint32_t difficulty;
        std::vector<float> effect_x;  // the kept effects' centres
    };
    const Row rows[] = {{1, {5}}, {2, {15, 5}}, {3, {5}}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.difficulty);
        const PlacementLinks links = build_placement_links(level, row.difficulty, rooms.graph, *world);
        std::vector<float> xs;
        for (const PortalLinkC& effect : links.effects) xs.push_back(effect.sphere.centre.x);
        EXPECT_EQ(xs, row.effect_x);
        EXPECT_EQ(links.effect_bytes, std::vector<std::uint8_t>(row.effect_x.size(), 0));
        EXPECT_TRUE(links.door_cels.empty());
    }
}

// Channel c at frame k (from 1) reads base + 100 c + (k - 1).
AnimChannelBlock ramp_block(std::uint32_t id, std::uint16_t frames, float base) {
    AnimChannelBlock block;
    block.id = id;
    block.frame_count = frames;
    for (int c = 0; c < 3; ++c) block.channels.push_back({AnimSegment{{base + 100.0f * float(c), 1}, 0xFFFF}});
    return block;
}

SequenceRecord entry(std::uint8_t kind, std::vector<std::uint16_t> values) { return {std::move(values), kind}; }

SequenceTable script(std::uint32_t id, std::vector<SequenceRecord> entries) {
    SequenceTable table;
    table.id = id;
    table.records = std::move(entries);
    return table;
}

TEST(SpecialAnimations, TakeTheFirstUnflaggedEntryWhoseAnimationIsKnown) {
    world::AnimationTable anim_ids;
    anim_ids.emplace(0x04000007, ramp_block(0x04000007, 3, 10));
    anim_ids.emplace(0x04000008, ramp_block(0x04000008, 2, 20));
    anim_ids.emplace(0x0400000A, ramp_block(0x0400000A, 0, 30));
    world::SequenceTables scripts;
    // Flagged (naming a known animation), too short, unknown, then the one that counts.
    scripts.emplace(0x060005E5, script(0x060005E5, {entry(1, {1, 5, 8}), entry(0, {1, 5}), entry(0, {1, 5, 9}),
                                                    entry(0, {1, 5, 7}), entry(0, {1, 5, 8})}));
    scripts.emplace(0x060005EC, script(0x060005EC, {entry(0, {1, 5, 9}), entry(2, {1, 5, 7})}));
    scripts.emplace(0x06000094, script(0x06000094, {entry(0, {1, 1, 10})}));  // no frame count: one frame
    scripts.emplace(0x06000001, script(0x06000001, {entry(0, {1, 5, 7})}));   // not a special script

    const std::map<std::uint32_t, MovementTracks> out = special_animations(scripts, anim_ids);

    struct Row {
        std::uint32_t script;
        std::optional<std::vector<float>> x;  // the first track; none: no entry
        std::vector<float> z;
    };
    const Row rows[] = {
        {0x060005E5, std::vector<float>{10, 11, 12}, {210, 211, 212}},
        {0x060005EC, std::nullopt, {}},  // no unflagged entry names a known animation
        {0x060005ED, std::nullopt, {}},  // the scripts lack it
        {0x06000094, std::vector<float>{30}, {230}},
        {0x06000001, std::nullopt, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.script);
        const auto it = out.find(row.script);
        ASSERT_EQ(it != out.end(), row.x.has_value());
        if (!row.x) continue;
        EXPECT_EQ(it->second.key_count(), row.x->size());
        EXPECT_EQ(it->second.x(), *row.x);
        EXPECT_EQ(it->second.z(), row.z);
    }
    EXPECT_EQ(out.size(), 2u);
}

}  // namespace
}  // namespace gw::sim
