#include "game/objects/level_objects.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <numeric>

#include "game/world/world.hpp"
#include "support/game/objects/level_build_kit.hpp"
#include "support/level/kitchen_sink.hpp"

namespace gw::objects {
namespace {

using test::kitchen::GROUP;

Level parse(const test::LevelArchiveBuilder& builder) {
    const std::vector<std::uint8_t> bytes = builder.build().bytes;
    auto level = Level::parse(bytes);
    EXPECT_TRUE(level.has_value()) << level.error().message();
    return std::move(*level);
}

struct BuiltLevel {
    Level level;
    Drones drones;
};

// Guard 0 links to a guard placement, guard 1 to a switch.
void build_objects(BuiltLevel& b, test::RecordingConstructors& rec) {
    b.drones.guards = test::three_guards(GROUP, 27, 2);
    build_level_objects(b.drones, b.level, 0x07000001, nullptr, rec.constructors());
}

std::vector<int> steps(int last) {
    std::vector<int> v(static_cast<std::size_t>(last));
    std::iota(v.begin(), v.end(), 1);
    return v;
}

TEST(LevelObjects, RunsEveryStepInOrderWithAPrimaryPart) {
    BuiltLevel b{parse(test::kitchen_sink_level()), {}};
    test::RecordingConstructors rec;
    build_objects(b, rec);
    EXPECT_EQ(rec.steps, steps(40));
    EXPECT_EQ(rec.trigger_calls, 1u);
    EXPECT_EQ(rec.kind_f9_calls, 1u);
}

TEST(LevelObjects, StopsAfterTheUseObjectsWithoutAPrimaryPart) {
    BuiltLevel b{parse(test::kitchen_sink_level_without_primary()), {}};
    ASSERT_FALSE(b.level.primary_part());
    test::RecordingConstructors rec;
    build_objects(b, rec);
    EXPECT_EQ(rec.steps, steps(10));
    // Part 0 feeds the marker points, the guard copies and the use objects.
    EXPECT_EQ(b.drones.marker_points.size(), 2u);
    EXPECT_EQ(b.drones.guards[2].switch_points.size(), 2u);
    EXPECT_EQ(b.drones.use_objects.switches.size(), 2u);
    EXPECT_EQ(b.drones.use_objects.use_objects.size(), 1u);
    EXPECT_EQ(b.drones.switch_slots[3].channel, 22);
    EXPECT_EQ(b.drones.channels.value(21), 2);
    // Everything later keeps the constructor's value.
    EXPECT_TRUE(b.drones.props.props.empty());
    EXPECT_TRUE(b.drones.searchlights.lights.empty());
    EXPECT_TRUE(b.drones.doors.doors.empty());
    EXPECT_TRUE(b.drones.nis_scripts.actors.empty());
    EXPECT_TRUE(b.drones.nis_scripts.scripts.entries.empty());
    EXPECT_FALSE(b.drones.zone_boxes);
    EXPECT_EQ(b.drones.guards[1].placement_link, 2u);
    EXPECT_TRUE(rec.characters.empty());
}

TEST(LevelObjects, FillsEachListFromItsPlacements) {
    BuiltLevel b{parse(test::kitchen_sink_level()), {}};
    test::RecordingConstructors rec;
    build_objects(b, rec);
    const Drones& d = b.drones;

    // The world effects of the primary part, one list per kind.
    EXPECT_EQ(d.world_fx.fade_marks.size(), 1u);
    EXPECT_EQ(d.world_fx.smoke_vents.size(), 1u);
    EXPECT_EQ(d.world_fx.drift_sources.size(), 1u);
    EXPECT_EQ(d.world_fx.sprites.size(), 1u);
    EXPECT_EQ(d.world_fx.scrolls.size(), 1u);
    EXPECT_EQ(d.world_fx.flash_timers.size(), 1u);
    EXPECT_TRUE(d.world_fx.emitters.empty());  // a parsed level carries no effect definitions
    EXPECT_EQ(d.world_fx.bolts.size(), 1u);

    ASSERT_EQ(d.marker_points.size(), 2u);
    const MarkerPoint& m = d.marker_points[0];
    EXPECT_EQ(m.heading, 0.5f);
    EXPECT_EQ(m.tag1, 4294967296.0f);  // converted as unsigned
    EXPECT_EQ(m.tag2, 0x3F800000u);
    EXPECT_EQ(m.tag0, 7);
    for (const Drone& g : d.guards) {
        ASSERT_EQ(g.marker_points.size(), 2u);
        EXPECT_EQ(g.marker_points[0].tag0, 7);
        EXPECT_EQ(g.marker_points[0].heading, 0.5f);
        ASSERT_EQ(g.switch_points.size(), 2u);
        EXPECT_EQ(g.switch_points[1].tag0, 22);
    }

    // Two switches on slot 3: the later channel stands; only the first has a rest value.
    EXPECT_EQ(d.switch_slots[3].channel, 22);
    EXPECT_EQ(d.switch_slots[2].channel, 0xFF);
    EXPECT_EQ(d.switch_slots[3].value, -1.0f);
    EXPECT_EQ(d.channels.value(21), 2);
    EXPECT_EQ(d.channels.value(22), 0);
    EXPECT_EQ(d.channels.value(24), 1);  // the door that starts open

    EXPECT_EQ(d.triggers.size(), 1u);
    EXPECT_EQ(d.props.props.size(), 1u);
    EXPECT_EQ(d.breakables.items.size(), 1u);
    EXPECT_EQ(d.monitors.list.size(), 1u);
    EXPECT_EQ(d.searchlights.lights.size(), 2u);
    EXPECT_EQ(d.doors.doors.size(), 1u);
    EXPECT_EQ(d.path_movers.movers.size(), 1u);
    EXPECT_EQ(d.path_rotators.rotators.size(), 1u);
    EXPECT_EQ(d.ambients.sounds.size(), 2u);
    EXPECT_EQ(d.ambients.states.size(), 2u);
    EXPECT_EQ(d.use_picks.monitor_picks.size(), 1u);
    EXPECT_EQ(d.kind_f9.records.size(), 1u);
    EXPECT_EQ(d.kind_f9.emitter_slot, 1u);

    // The spot of the searchlight pair lights its pool.
    ASSERT_EQ(d.dynamic_lights.lights.size(), 1u);
    const DynamicLight& l = d.dynamic_lights.lights[0];
    EXPECT_EQ(l.owner, 1u);
    EXPECT_EQ(l.radius, 500.0f);
    EXPECT_EQ(l.kind, LIGHT_SEARCHLIGHT);
    EXPECT_EQ(l.flicker, 0);
    EXPECT_EQ(l.life, 0);

    // The crate moves and collides; the sign has no collision.
    ASSERT_EQ(d.entity_transforms.size(), 1u);
    EXPECT_EQ(d.entity_transforms[0].model_id, static_cast<std::uint32_t>(test::kitchen::CRATE));
    EXPECT_EQ(d.entity_transforms[0].transform, rotation_from_angles({0.1f, 0.2f, 0.3f}, {3, 0, 3}));

    // The last zone placement counts; its boxes are the zone boxes moved by their placements.
    ASSERT_TRUE(d.zone_boxes);
    EXPECT_EQ(d.zone_boxes->mode, 5);
    ASSERT_EQ(d.zone_boxes->boxes.size(), 2u);
    EXPECT_EQ(d.zone_boxes->boxes[0], (std::array<float, 6>{18, -1, -2, 22, 1, 2}));
    EXPECT_EQ(d.zone_boxes->boxes[1], (std::array<float, 6>{-22, -1, -2, -18, 1, 2}));

    // The far point of the last zone placement: tag 10 turns, tag 11 lowers it.
    const double k = static_cast<double>(std::bit_cast<float>(0x3C8EFA36u));
    const double a = 90 * k, e = -45 * k;
    EXPECT_NEAR(d.far_point.x, 1000 * std::sin(a) * std::cos(e), 1e-2);
    EXPECT_NEAR(d.far_point.y, 1000 * std::sin(e), 1e-2);
    EXPECT_NEAR(d.far_point.z, 1000 * std::cos(a) * std::cos(e), 1e-2);

    EXPECT_EQ(d.mechanisms.spinners.size(), 1u);
    EXPECT_EQ(d.mechanisms.channel_clears.size(), 1u);
    EXPECT_EQ(d.script_objects.objects.size(), 2u);
    EXPECT_TRUE(d.script_objects.spheres.empty());  // the build drops them
    EXPECT_EQ(d.object_boxes.size(), 2u);           // the statue and the zone, once each
    EXPECT_EQ(d.env_objects.paths.size(), 2u);
    EXPECT_EQ(d.copters.size(), 1u);
    ASSERT_EQ(d.locks.locks.size(), 1u);
    EXPECT_EQ(d.channels.value(31), 1);  // the lock that starts unlocked
    EXPECT_EQ(d.use_picks.watcher_picks.size(), 1u);
    EXPECT_EQ(d.sphere_markers.markers.size(), 1u);
    EXPECT_EQ(d.triangle_objects.objects.size(), 1u);
    EXPECT_EQ(d.slot_table.slots[1].second, 40u);
    EXPECT_EQ(d.slot_table.slots[1].first, 45u);

    // Cut-scene player: the character placement, the two script objects, the
    // switch with a model, the item whose two models have scripts and the helicopter.
    EXPECT_EQ(d.nis_scripts.scripts.entries.size(), 3u);
    EXPECT_EQ(rec.characters, (std::vector<std::uint64_t>{18}));
    ASSERT_EQ(d.nis_scripts.actors.size(), 7u);
    EXPECT_EQ(d.nis_scripts.actors[0].placement_index, 18u);
    for (std::size_t i : {1, 2}) {
        EXPECT_EQ(d.nis_scripts.actors[i].placement_index, 18u + i);
        EXPECT_EQ(d.nis_scripts.actors[i].model_id, test::kitchen::OBJECT_SCRIPT);
        EXPECT_EQ(d.nis_scripts.actors[i].flags, 0x40u);
    }
    const CharacterInstance& sw = d.nis_scripts.actors[3];
    EXPECT_EQ(sw.placement_index, 2u);
    EXPECT_EQ(sw.model_id, 0x06000005u);
    EXPECT_EQ(sw.flags, 8u);
    EXPECT_EQ(sw.value, (std::array<float, 4>{1, 0, 0, 0}));
    EXPECT_EQ(sw.transform, rotation_from_angles_b({}, {2, 0, 0}));
    EXPECT_EQ(d.use_objects.switches[0].character, 3u);
    EXPECT_FALSE(d.use_objects.switches[1].character);
    const CharacterInstance& copter = d.nis_scripts.actors[6];
    EXPECT_EQ(copter.placement_index, 43u);
    EXPECT_EQ(copter.flags, 0x00080008u);
    EXPECT_TRUE(copter.hidden);  // its channel is not set yet

    ASSERT_EQ(d.script_markers.size(), 1u);
    const ScriptMarker& sm = d.script_markers[0];
    EXPECT_EQ(sm.placement_index, 23u);
    EXPECT_EQ(sm.delay, -2.0f);
    EXPECT_EQ(sm.target_channel, 4);
    EXPECT_EQ(sm.tags_8_to_11, (std::array<std::uint32_t, 4>{8, 9, 10, 11}));
    EXPECT_EQ(sm.transform, rotation_from_angles_b({0.2f, 0.4f, 0.6f}, {4, 1, 9}));

    EXPECT_EQ(rec.devices, (std::vector<std::uint64_t>{26}));
    ASSERT_EQ(d.script_timers.size(), 1u);
    EXPECT_EQ(d.script_timers[0].origin.x, 7.0f);

    // Guard 0 keeps its link to a guard placement; guard 1's names a switch.
    EXPECT_EQ(d.guards[0].placement_link, 27u);
    EXPECT_EQ(d.guards[1].placement_link, 0u);

    // Only the group of two makes a spawner; its candidates leave play.
    EXPECT_EQ(rec.spawners, (std::vector<std::uint64_t>{30}));
    EXPECT_EQ(rec.candidate_lists, (std::vector<std::vector<std::uint64_t>>{{0, 1}}));
    for (std::size_t g = 0; g < 2; ++g) {
        EXPECT_EQ(d.guards[g].in_play, 0);
        EXPECT_EQ(d.guards[g].drawn, 0);
        EXPECT_EQ(d.guards[g].awake, 0);
    }
    EXPECT_EQ(d.guards[2].in_play, 1);
    EXPECT_EQ(d.guards[2].drawn, 1);
}

TEST(LevelObjects, MakesItemsOnlyWhenBothModelsHaveScripts) {
    BuiltLevel b{parse(test::kitchen_sink_level()), {}};
    test::RecordingConstructors rec;
    build_objects(b, rec);
    EXPECT_EQ(rec.items, (std::vector<std::uint64_t>{24, 25}));
    ASSERT_EQ(b.drones.item_records.size(), 1u);
    const ItemRecord& item = b.drones.item_records[0];
    const Mat4 m = rotation_from_angles_b({0.3f, 0.9f, 0.1f}, {5, 1, 9});
    EXPECT_EQ(item.position.x, 5.0f);
    // A facing flag turns the direction to the negated second axis.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(item.facing.x), std::bit_cast<std::uint32_t>(-m[1][0]));
    EXPECT_EQ(std::bit_cast<std::uint32_t>(item.facing.z), std::bit_cast<std::uint32_t>(-m[1][2]));
    const NisActors& actors = b.drones.nis_scripts.actors;
    ASSERT_LT(item.actors[1], actors.size());
    EXPECT_EQ(item.actors[1], item.actors[0] + 1);
    EXPECT_EQ(actors[item.actors[0]].model_id, test::kitchen::ITEM_FIRST);
    EXPECT_EQ(actors[item.actors[1]].model_id, test::kitchen::ITEM_SECOND);
    EXPECT_EQ(actors[item.actors[1]].transform, m);
    EXPECT_EQ(actors[item.actors[1]].previous_transform, m);
}

TEST(LevelObjects, EmptyConstructorsMakeNothing) {
    BuiltLevel b{parse(test::kitchen_sink_level()), {}};
    b.drones.guards = test::three_guards(GROUP, 0, 0);
    build_level_objects(b.drones, b.level, 0x07000001, nullptr, {});
    EXPECT_TRUE(b.drones.triggers.empty());
    EXPECT_TRUE(b.drones.item_records.empty());
    EXPECT_TRUE(b.drones.script_timers.empty());
    EXPECT_EQ(b.drones.guards[0].in_play, 1);
    EXPECT_EQ(b.drones.guards[0].drawn, 1);
    // The script-object, switch and helicopter actors need no constructor.
    ASSERT_EQ(b.drones.nis_scripts.actors.size(), 4u);
    EXPECT_EQ(b.drones.nis_scripts.actors[2].placement_index, 2u);
}

TEST(LevelObjects, ABuildWithoutAZonePlacementKeepsTheZonesAndFarPoint) {
    BuiltLevel b{parse(test::kitchen_sink_level()), {}};
    for (Placement& p : b.level.parts[test::kitchen::PRIMARY].placements)
        if (p.kind() == 0xDF) p.kind_word = 0x99;
    b.drones.zone_boxes = ZoneBoxes{9, {}};
    b.drones.far_point = {1, 2, 3};
    build_level_objects(b.drones, b.level, 0x07000001, nullptr, {});
    ASSERT_TRUE(b.drones.zone_boxes);
    EXPECT_EQ(b.drones.zone_boxes->mode, 9);
    EXPECT_EQ(b.drones.far_point.z, 3.0f);
}

// The box of the statue's vertices, NaN coordinates left out.
ObjectBox brute_force_statue_box() {
    constexpr float BIG = std::numeric_limits<float>::max();
    ObjectBox box{{BIG, BIG, BIG}, {-BIG, -BIG, -BIG}};
    for (const auto& v : test::kitchen::statue_vertices()) {
        float* lo[3] = {&box.min.x, &box.min.y, &box.min.z};
        float* hi[3] = {&box.max.x, &box.max.y, &box.max.z};
        for (std::size_t k = 0; k < 3; ++k) {
            if (std::isnan(v[k])) continue;
            *lo[k] = std::min(*lo[k], v[k]);
            *hi[k] = std::max(*hi[k], v[k]);
        }
    }
    return box;
}

TEST(ObjectBoxes, BoxNamedObjectsUntilTheEndCode) {
    const Level level = parse(test::kitchen_sink_level());
    // The script names the statue twice, ends its walk, then names the door;
    // its second stream names the zone. Two script objects of the model add nothing more.
    const std::uint32_t models[] = {test::kitchen::OBJECT_SCRIPT, test::kitchen::OBJECT_SCRIPT, 0x06000009};
    const auto boxes = build_object_boxes(level, models);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_FALSE(boxes.contains(test::kitchen::DOOR));
    const ObjectBox want = brute_force_statue_box();
    const ObjectBox& got = boxes.at(test::kitchen::STATUE);
    EXPECT_EQ(got.min, want.min);
    EXPECT_EQ(got.max, want.max);
    EXPECT_EQ(got.min, (Vec3{-1, -2, -3}));
    const ObjectBox& zone = boxes.at(test::kitchen::ZONE);
    EXPECT_EQ(zone.min, (Vec3{0, 0, 0}));  // the zone's one-triangle graphics
    EXPECT_EQ(zone.max, (Vec3{1, 0, 1}));
}

TEST(ObjectBoxes, IdMapEntriesOutsideTheLevelNameNoEntity) {
    Level level = parse(test::kitchen_sink_level());
    // The reader never makes such entries; the builder must not trust them.
    level.entity_index[test::kitchen::STATUE] = {7, 0};
    level.entity_index[test::kitchen::ZONE] = {test::kitchen::PRIMARY, 99};
    level.entity_index[test::kitchen::CRATE] = {test::kitchen::PRIMARY, 1000};
    const std::uint32_t models[] = {test::kitchen::OBJECT_SCRIPT};
    EXPECT_TRUE(build_object_boxes(level, models).empty());

    Drones drones;
    drones.guards = test::three_guards(GROUP, 999, 5);
    test::RecordingConstructors rec;
    build_level_objects(drones, level, 0x07000001, nullptr, rec.constructors());
    EXPECT_EQ(rec.steps, steps(40));
    EXPECT_TRUE(drones.entity_transforms.empty());  // the crate lost its entity
    EXPECT_TRUE(drones.object_boxes.empty());
    EXPECT_EQ(drones.guards[0].placement_link, 0u);  // past the placements
    EXPECT_EQ(drones.guards[1].placement_link, 0u);
}

TEST(LevelObjects, TwoBuildsOnFreshStateHashAlike) {
    std::uint64_t hashes[2];
    for (std::uint64_t& h : hashes) {
        BuiltLevel b{parse(test::kitchen_sink_level()), {}};
        test::RecordingConstructors rec;
        build_objects(b, rec);
        h = test::hash_level_objects(b.drones);
    }
    EXPECT_EQ(hashes[0], hashes[1]);
}

TEST(LevelObjects, IdSetUnionAddsEachGuardOnce) {
    std::set<std::uint64_t> set{4};
    const std::uint64_t more[] = {1, 4, 2, 1};
    id_set_union(set, more);
    EXPECT_EQ(set, (std::set<std::uint64_t>{1, 2, 4}));
}

TEST(LevelObjects, ScriptTableCopiesShareTheirEntries) {
    const Level level = parse(test::kitchen_sink_level());
    const ScriptTable a = ScriptTable::clone(level.cutscene_scripts);
    const ScriptTable b = a;
    ASSERT_EQ(a.entries.size(), 3u);
    EXPECT_EQ(a.entries.at(test::kitchen::OBJECT_SCRIPT).get(), b.entries.at(test::kitchen::OBJECT_SCRIPT).get());
    EXPECT_EQ(a.entries.at(test::kitchen::OBJECT_SCRIPT)->streams.size(), 2u);
}

}  // namespace
}  // namespace gw::objects
