/*
 * Follows usable things in a level from placement to effect. build_use_object_lists reads use
 * objects and switches from placements, and build then gives the objects their shape and radius
 * from the level; after that use_step handles one use action, and tick handles shots, pending
 * triggers and held switches. A triggered object changes state first and sends its message on a
 * later tick, while switches act through channel values that the tests read back. Other tests
 * cover characters, triangle shapes, the inverse of a model's frame and picks by placement index.
 */
#include "game/objects/use_objects.hpp"

#include <cstdint>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#ifdef GW_HAVE_EIGEN
#include <Eigen/Dense>
#endif

#include "game/objects/quiet_channels.hpp"
#include "support/game/objects/use_path_kit.hpp"

namespace gw::objects {
namespace {

Channels quiet_channels() { return Channels{}; }

TEST(UseObjectLists, TakeUseObjectsAndSwitchesInPlacementOrder) {
    const std::vector<Placement> placements{
        test::of_kind(0x36),
        test::use_object_placement({1, 2, 3}, 0x10005, 0x1234, 0x102, 7),
        test::of_kind(0x29, {4, 5, 6}),
        test::switch_placement({0, 0, 0}, 0x1234, 0x20030, 5, 1, 9, 3),
    };
    const UseObjects u = build_use_object_lists(placements);
    ASSERT_EQ(u.use_objects.size(), 1u);
    ASSERT_EQ(u.switches.size(), 2u);
    EXPECT_TRUE(u.events.empty());
    const UseObject& o = u.use_objects[0];
    // Wide parameters are cut: 0x10005 gives message 5, 0x1234 gives channel 0x34 and 0x102 gives
    // usable 2. shootable is a flag, so 7 counts as true.
    EXPECT_EQ(o.message, 5);
    EXPECT_EQ(o.channel, 0x34);
    EXPECT_EQ(o.usable, 2);
    EXPECT_TRUE(o.shootable);
    EXPECT_EQ(o.centre, (Vec3{1, 2, 3}));
    EXPECT_EQ(o.transform, rotation_from_angles_b({}, {1, 2, 3}));
    EXPECT_EQ(o.pick_transform, o.transform);
    // No shape has been read yet; build fills in the radius.
    EXPECT_EQ(o.radius, 0.0f);
    // A switch without tags rests at 0 on channel 0.
    const UseSwitch& bare = u.switches[0];
    // Records the index in the placement list, which is 2 although this switch comes first in its
    // own list.
    EXPECT_EQ(bare.placement, 2u);
    EXPECT_EQ(bare.channel, 0);
    EXPECT_EQ(bare.slot, 0u);
    EXPECT_EQ(bare.hold_time, 0);
    EXPECT_FALSE(bare.character.has_value());
    const UseSwitch& s = u.switches[1];
    EXPECT_EQ(s.channel, 0x34);
    EXPECT_EQ(s.hold_time, 0x30);
    EXPECT_EQ(s.rest_value, 5);
    EXPECT_EQ(s.last_value, 5);
    EXPECT_TRUE(s.once);
    EXPECT_EQ(s.disable_channel, 9);
    EXPECT_EQ(s.slot, 3u);
}

TEST(UseObjects, TakeTheirShapeFromTheirMapObjectInALevelReadFromItsBytes) {
    const std::vector<std::uint8_t> bytes = test::use_path_archive();
    const auto level = Level::parse(Bytes(bytes.data(), bytes.size()));
    ASSERT_TRUE(level.has_value()) << level.error().message();
    const std::size_t primary = level->primary_part().value();
    UseObjects u = build_use_object_lists(level->parts[primary].placements);
    u.build(*level, primary);
    ASSERT_EQ(u.use_objects.size(), 1u);
    ASSERT_EQ(u.switches.size(), 1u);
    const UseObject& o = u.use_objects[0];
    EXPECT_EQ(o.has_shape, 1u);
    // The part index is shifted into the upper half, below the top bit, so part 1 would give
    // 0x80010000.
    EXPECT_EQ(o.model_id, 0x80000000u | static_cast<std::uint32_t>(primary) << 16);
    EXPECT_EQ(o.pick_model_id, o.model_id);
    EXPECT_EQ(o.radius, 0.5f);
    EXPECT_EQ(o.centre, transform_point(o.transform, {}));
    EXPECT_EQ(o.message, 7);
    EXPECT_EQ(o.channel, 30);
    EXPECT_EQ(u.switches[0].placement, 1u);
    EXPECT_EQ(u.switches[0].hold_time, 60);
    EXPECT_EQ(u.switches[0].slot, 2u);
}

TEST(UseObjects, AShotTriggersAShootableObjectThatFiresOnceOnTheNextTick) {
    // Usable 0: the use action passes it by, a kind-88 shot does not.
    UseObjects u = build_use_object_lists(std::vector{test::use_object_placement({0, 1, 0}, 21, 40, 0, 1)});
    Channels channels = quiet_channels();
    EXPECT_FALSE(u.use_step({}, channels, {0, 1, 0}, {}, 1, {}, {}));
    // Passes 0.5 from the object, as close as the shot that triggers it further down, so the kind
    // alone makes the difference.
    const std::vector<SegmentRecord> other{test::shot_through({0, 1.5f, 0}, 87)};
    u.tick(other, {}, channels, 1);
    EXPECT_EQ(u.use_objects[0].state, USE_READY);
    const std::vector<SegmentRecord> wide{test::shot_through({0, 1.75f, 0})};  // 0.75 away
    u.tick(wide, {}, channels, 1);
    EXPECT_EQ(u.use_objects[0].state, USE_READY);
    const std::vector<SegmentRecord> shot{test::shot_through({0, 1.5f, 0})};
    u.tick(shot, {}, channels, 2);
    EXPECT_EQ(u.use_objects[0].state, USE_TRIGGERED);
    EXPECT_TRUE(u.events.empty());
    u.tick({}, {}, channels, 3);
    EXPECT_EQ(u.use_objects[0].state, USE_DONE);
    EXPECT_EQ(u.events, std::vector<std::uint16_t>{21});
    EXPECT_EQ(channels.value(40), 1);
    // A done object ignores further shots, so the event list stays at one entry.
    u.tick(shot, {}, channels, 4);
    EXPECT_EQ(u.events.size(), 1u);
}

TEST(UseObjects, TheUseActionReachesAnObjectOnlyInsideItsWidenedSphere) {
    // Without a map object the radius is 0.1: reach is strictly below 1.1.
    Level level;
    level.parts.resize(1);
    level.parts[0].placements.push_back(test::use_object_placement({0, 0, 0}, 0, 0, 1, 0));
    UseObjects u = build_use_object_lists(level.parts[0].placements);
    u.build(level, 0);
    EXPECT_EQ(u.use_objects[0].radius, 0.1f);
    Channels channels = quiet_channels();
    // The point 1.0 alone would be in reach. The fourth argument shifts it to 1.1, which equals
    // the limit and so misses, whereas 1.09 hits.
    EXPECT_FALSE(u.use_step({}, channels, {1.0f, 0, 0}, {0.1f, 0, 0}, 1, {}, {}));
    EXPECT_EQ(u.use_objects[0].state, USE_READY);
    EXPECT_TRUE(u.use_step({}, channels, {1.0f, 0, 0}, {0.09f, 0, 0}, 1, {}, {}));
    EXPECT_EQ(u.use_objects[0].state, USE_TRIGGERED);
}

TEST(UseObjects, NearbySwitchesToggleWithinOneMetreExceptOnChannel97) {
    struct Row {
        const char* name;
        std::uint32_t channel;
        float distance;
        bool toggles;
    };
    // The limit for switches is inclusive, unlike the reach of use objects. Channels 97 and 0 fail
    // even at distance 0.
    const Row rows[] = {
        {"at exactly 1.0", 30, 1.0f, true},
        {"just beyond", 30, 1.0001f, false},
        {"channel 97", 97, 0.0f, false},
        {"channel 0", 0, 0.0f, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        UseObjects u = build_use_object_lists(std::vector{test::switch_placement({2, 0, 0}, row.channel)});
        Channels channels = quiet_channels();
        EXPECT_EQ(u.use_step({}, channels, {2, 0, row.distance}, {}, 5, {}, {}), row.toggles);
        EXPECT_EQ(channels.value(row.channel), row.toggles ? 1 : 0);
        EXPECT_EQ(u.switches[0].use_count, row.toggles ? 1 : 0);
    }
}

TEST(UseObjects, AHeldSwitchFlipsBackOnceItsCountExceedsTheHoldTime) {
    UseObjects u = build_use_object_lists(std::vector{test::switch_placement({0, 0, 0}, 12, 3)});
    u.switches[0].character = 0;
    std::vector<CharacterInstance> characters{test::usable_character({5, 0, 0}, 0.5f)};
    Channels channels = quiet_channels();
    // Away from its rest value 0, the switch counts as held and its count can run.
    set_quietly(channels, 12, 1);
    int ticks = 0;
    while (channels.value(12) != 0 && ticks < 10) {
        u.tick({}, characters, channels, static_cast<std::uint32_t>(ticks));
        ++ticks;
    }
    // Counts 1, 2, 3, then 4 > 3 flips it on the fourth tick.
    EXPECT_EQ(ticks, 4);
    EXPECT_EQ(u.switches[0].hold_count, 0);
    // last_value lags by a tick: the channel is already 0 here while 1 is still stored, and the
    // next tick takes in the change.
    EXPECT_EQ(u.switches[0].last_value, 1);
    // Flipping back touches the linked character as a use does: hit is set and the animation timer
    // goes to 0.
    EXPECT_EQ(characters[0].hit, 1);
    EXPECT_EQ(characters[0].slots[0].timer, 0.0f);
    u.tick({}, characters, channels, 9);
    EXPECT_EQ(u.switches[0].last_value, 0);
    EXPECT_EQ(u.switches[0].use_count, 2);
}

TEST(UseObjects, ALinkedSwitchNeedsItsCharacterFacingTheViewerAndStill) {
    // The switch lies about 9 from the point used below, so the linked character at the origin is
    // what brings it into reach.
    UseObjects u = build_use_object_lists(std::vector{test::switch_placement({9, 0, 0}, 50)});
    u.switches[0].character = 0;
    std::vector<CharacterInstance> characters{test::usable_character({0, 0, 0}, 0.5f)};
    characters[0].use_flags = 0;  // not itself usable: only the switch reacts
    Channels channels = quiet_channels();
    // Slot 0 is playing (timer 0 with an animation), so nothing happens.
    characters[0].slots[0].timer = 0.0f;
    EXPECT_FALSE(u.use_step(characters, channels, {0, 0, 1}, {}, 1, {}, {0, 0, 5}));
    // A slot number other than 0 or 1 counts as no animation: not playing, timer untouched.
    characters[0].slot = 2;
    // Gives slot 1 an animation and a timer of 1, so a slot number of 2 mistaken for 1 would show
    // up as a timer set to 0.
    characters[0].slots[1] = {8, 1.0f};
    EXPECT_FALSE(u.use_step(characters, channels, {0, 0, 1}, {}, 1, {}, {0, 0, -5}));  // viewer behind
    EXPECT_TRUE(u.use_step(characters, channels, {0, 0, 1}, {}, 1, {}, {0, 0, 5}));
    EXPECT_EQ(channels.value(50), 1);
    EXPECT_EQ(characters[0].hit, 1);
    EXPECT_EQ(characters[0].slots[1].timer, 1.0f);
}

TEST(UseObjects, AScriptCharacterIsHitOnlyWhileItsChannelsAllowIt) {
    std::vector<CharacterInstance> characters{test::usable_character({0, 0, 0}, 0.5f)};
    characters[0].first_channel = 3;
    // With this flag the second channel counts too: channel 3 set and 4 clear is still a refusal.
    characters[0].use_flags |= CharacterInstance::NEEDS_SECOND;
    characters[0].second_channel = 4;
    UseObjects u;
    Channels channels = quiet_channels();
    EXPECT_FALSE(u.use_step(characters, channels, {0.5f, 0, 0}, {}, 1, {}, {}));
    set_quietly(channels, 3, 1);
    EXPECT_FALSE(u.use_step(characters, channels, {0.5f, 0, 0}, {}, 1, {}, {}));
    set_quietly(channels, 4, 1);
    EXPECT_TRUE(u.use_step(characters, channels, {0.5f, 0, 0}, {}, 1, {}, {}));
    EXPECT_EQ(characters[0].hit, 1);
    EXPECT_EQ(characters[0].slots[0].timer, 0.0f);
}

TEST(UseObjects, AModelWithTrianglesIsReachedOnlyNearTheirFront) {
    // One triangle in the model's x-y plane facing +z, the model turned a quarter about y.
    const ShapeTriangles shapes{{77, {world::Triangle{{-1, -1, 0}, {1, -1, 0}, {0, 1, 0}}}}};
    CharacterInstance c = test::usable_character({0, 0, 0}, 2.0f, 77);
    // The hit shape has its own frame at x = 10, apart from the character's position at the
    // origin, and the test points below follow the shape.
    c.hit_shapes[0].transform = rotation_from_angles_b({0, 1.5707964f, 0}, {10, 0, 0});
    c.hit_shapes[0].centre = {10, 0, 0};
    // Both points lie 0.5 from the centre, well inside the 2.0 sphere, so the side of the triangle
    // decides. Taking them through the shape's own transform makes the check independent of the
    // direction of the turn.
    const Vec3 front = transform_point(c.hit_shapes[0].transform, {0, 0, 0.5f});
    const Vec3 back = transform_point(c.hit_shapes[0].transform, {0, 0, -0.5f});
    std::vector<CharacterInstance> characters{c};
    UseObjects u;
    Channels channels = quiet_channels();
    EXPECT_FALSE(u.use_step(characters, channels, back, {}, 1, shapes, {}));
    EXPECT_TRUE(u.use_step(characters, channels, front, {}, 1, shapes, {}));
}

TEST(UseObjects, ModelFrameInverseAgreesWithEigen) {
#ifndef GW_HAVE_EIGEN
    GTEST_SKIP() << "Eigen is not installed";
#else
    std::mt19937 gen(2211);
    std::uniform_real_distribution<float> angle(-3.0f, 3.0f), offset(-50.0f, 50.0f), scale(0.5f, 2.0f);
    for (int n = 0; n < 200; ++n) {
        Mat4 m = rotation_from_angles_b({angle(gen), angle(gen), angle(gen)}, {offset(gen), offset(gen), offset(gen)});
        const float s = scale(gen);
        for (std::size_t r = 0; r < 3; ++r)
            for (std::size_t c = 0; c < 3; ++c) m[r][c] *= s;
        // Eigen is used here with column vectors while Mat4 keeps its offset in row 3, so the
        // indices are swapped on the way in and again when comparing.
        Eigen::Matrix4d e = Eigen::Matrix4d::Zero();
        for (std::size_t r = 0; r < 4; ++r)
            for (std::size_t c = 0; c < 4; ++c) e(static_cast<int>(c), static_cast<int>(r)) = m[r][c];
        e(3, 3) = 1.0;
        const Eigen::Matrix4d expected = e.inverse();
        const Mat4 inv = model_frame_inverse(m);
        // Row 3 gets a hundredfold tolerance because its values are much larger: an offset of 50
        // at scale 0.5 inverts to 100 along one axis.
        for (std::size_t r = 0; r < 4; ++r)
            for (std::size_t c = 0; c < 3; ++c)
                EXPECT_NEAR(inv[r][c], expected(static_cast<int>(c), static_cast<int>(r)), 1e-5 * (r == 3 ? 100 : 1));
    }
    // A flat rotation part gives the all-zero inverse.
    Mat4 flat{};
    // One non-zero row leaves rank 1, so no inverse exists. The offset in flat[3] has to vanish
    // from the result as well.
    flat[0][0] = 1.0f;
    flat[3] = {1, 2, 3, 1};
    EXPECT_EQ(model_frame_inverse(flat), Mat4{});
#endif
}

TEST(UsePicks, AnIndexPastThePlacementListGivesAnAllZeroPick) {
    Level level;
    level.parts.resize(1);
    level.parts[0].placements.push_back(test::of_kind(0x19, {3, 4, 5}));
    const std::vector<std::uint64_t> watchers{0, 1}, none{};
    // The result lists keep the length and order of the index lists, so an index without a
    // placement still fills its position.
    const UsePicks picks = UsePicks::build(level, 0, watchers, none, watchers);
    ASSERT_EQ(picks.watcher_picks.size(), 2u);
    EXPECT_TRUE(picks.monitor_picks.empty());
    EXPECT_EQ(picks.prop_picks.size(), 2u);
    EXPECT_EQ(picks.watcher_picks[0].centre, (Vec3{3, 4, 5}));
    EXPECT_EQ(picks.watcher_picks[0].radius, 0.1f);
    const UsePick& past = picks.watcher_picks[1];
    EXPECT_EQ(past.transform, Mat4{});
    EXPECT_EQ(past.centre, Vec3{});
    EXPECT_EQ(past.radius, 0.0f);
    EXPECT_EQ(past.model_id, 0u);
}

}  // namespace
}  // namespace gw::objects
