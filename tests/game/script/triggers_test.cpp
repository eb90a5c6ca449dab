/*
 * Tests triggers from the moment they are built out of level placements to the channel writes they
 * cause. The build tests send a DoorSpec through script::build_triggers and compare the fields,
 * planes, flags and movers that come back; the mover tests then call refresh_mover repeatedly,
 * each call continuing from the position the last one left. The volume tests check hits against
 * hand-made rows and against distances computed in double precision. The satisfaction and step
 * tests share a Channels object with the trigger: it reads its inputs there and writes its result
 * there. A step also leaves state such as done or consumed in the trigger, so the order of the
 * step calls matters.
 */
#include "game/script/triggers.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "game/world/segment_geometry.hpp"
#include "support/game/objects/trigger_kit.hpp"

namespace gw::test {
namespace {

using script::ShotTrace;
using script::Trigger;
using script::TriggerProbe;

using Pairs = std::vector<std::pair<std::uint32_t, std::uint32_t>>;

// Puts one placement over a single unit cube. The result is a vector because a placement may yield
// no trigger; callers that take [0] rely on a kind and parameters that are built, since indexing
// an empty vector is undefined.
std::vector<Trigger> build_one(const DoorSpec& spec) {
    return script::build_triggers(trigger_level({trigger_object(unit_cube())}, {spec}));
}

Pairs ten_params() {
    // All values differ, and so do their low bytes, so a field read from the wrong tag shows up.
    // Values above 0xFF reveal which fields are cut to a byte: 0x101 gives channel 0x01, while
    // flags keep 0x202 whole.
    return {{0, 0x101}, {1, 0x202}, {2, 3}, {3, 4},  {4, 5},      {5, 6},
            {6, 0x307}, {7, 0x408}, {8, 9}, {9, 10}, {10, 0x50B}, {11, 12}};
}

TEST(BuildTriggers, ReadsTheFieldsOfEachType) {
    struct Row {
        std::uint32_t kind;
        std::uint8_t type, channel;
        std::uint32_t flags;
        std::vector<std::uint32_t> list;
        std::uint8_t block, attach, condition;
    };
    // Parameters 2 to 8 in order. For kind 234, parameters 6 and 7 are used twice: whole in the
    // list, and by their low bytes as condition channel 0x07 and block channel 0x08.
    const std::vector<std::uint32_t> p2_8 = {3, 4, 5, 6, 0x307, 0x408, 9};
    // The gate, sequence and copy kinds put parameter 8 in front of parameters 1 to 6, so their
    // list does not follow the tag order.
    const std::vector<std::uint32_t> p8_1_6 = {9, 0x202, 3, 4, 5, 6, 0x307};
    const Row rows[] = {
        {234, 1, 0x01, 0x202, p2_8, 0x08, 1, 0x07}, {235, 2, 0x01, 0x202, p2_8, 0x07, 1, 0x07},
        {244, 13, 0x01, 0x202, p2_8, 10, 1, 0},     {236, 3, 0x01, 10, p8_1_6, 0x0B, 1, 0},
        {237, 4, 0x01, 10, p8_1_6, 0x0B, 1, 0},     {238, 5, 0x01, 10, p8_1_6, 0x0B, 1, 0},
        {239, 12, 0x01, 10, p8_1_6, 0x0B, 1, 0},    {232, 10, 0, 14, {0x202, 3, 4, 5}, 0x0B, 1, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.kind);
        const std::vector<Trigger> built = build_one(trigger_spec(row.kind, ten_params()));
        ASSERT_EQ(built.size(), 1u);
        const Trigger& t = built[0];
        EXPECT_EQ(t.type, row.type);
        EXPECT_EQ(t.channel, row.channel);
        EXPECT_EQ(t.flags, row.flags);
        EXPECT_EQ(t.list, row.list);
        EXPECT_EQ(t.block_channel, row.block);
        EXPECT_EQ(t.block_attach, row.attach);
        EXPECT_EQ(t.condition_channel, row.condition);
        EXPECT_EQ(t.once, 1);
        EXPECT_EQ(t.origin, 0u);
    }
    // A switch keeps parameter 0 whole as its message. Parameters 1 to 4 serve both as its list,
    // uncut, and as the need, use, off and on channels, cut to a byte: 0x202 becomes need_channel
    // 2.
    const Trigger sw = build_one(trigger_spec(232, ten_params()))[0];
    EXPECT_EQ(sw.message, 0x101u);
    EXPECT_EQ(sw.need_channel, 2);
    EXPECT_EQ(sw.use_channel, 3);
    EXPECT_EQ(sw.off_channel, 4);
    EXPECT_EQ(sw.on_channel, 5);
    // A counter also uses parameter 0 twice: whole as the value, 0x101, and by its low byte as the
    // channel, 0x01.
    EXPECT_EQ(build_one(trigger_spec(244, ten_params()))[0].value, 0x101u);

    // Missing parameters read 0; a flags value of 0 is shot mode; lists keep their zeros.
    const Trigger bare = build_one(trigger_spec(236, {}))[0];
    EXPECT_EQ(bare.flags, 2u);
    EXPECT_EQ(bare.list, std::vector<std::uint32_t>(7, 0));
    EXPECT_EQ(build_one(trigger_spec(232, {}))[0].list, std::vector<std::uint32_t>(4, 0));
    // The first pair of a tag counts.
    EXPECT_EQ(build_one(trigger_spec(234, {{0, 7}, {0, 9}}))[0].channel, 7);

    // The generic kind takes its type from parameter 0 and its fields from 1 to 11.
    const Trigger generic = build_one(trigger_spec(220, ten_params()))[0];
    EXPECT_EQ(generic.type, 1);
    EXPECT_EQ(generic.channel, 2);
    EXPECT_EQ(generic.flags, 10u);
    EXPECT_EQ(generic.list, p2_8);
    EXPECT_EQ(generic.block_channel, 0x0B);
    EXPECT_EQ(generic.condition_channel, 0x07);
    // Parameter 0 is both the type and the value here, so a generic counter has value 13 whatever
    // its channel. Parameter 9, which holds the flags of this kind, is missing and reads 0, which
    // turns into shot mode, 2.
    const Trigger generic_counter = build_one(trigger_spec(220, {{0, 13}, {1, 40}}))[0];
    EXPECT_EQ(generic_counter.type, 13);
    EXPECT_EQ(generic_counter.channel, 40);
    EXPECT_EQ(generic_counter.value, 13u);
    EXPECT_EQ(generic_counter.flags, 2u);
}

TEST(BuildTriggers, SkipsOnlyEnterAndPresenceVolumesMarked125) {
    struct Row {
        std::uint32_t kind;
        Pairs params;
        bool built;
    };
    // For kind 220 the mark moves to parameter 1, because parameter 0 holds the type. {0, 1}, {1,
    // 125} is skipped as a marked enter volume, while {0, 125}, {1, 3} is built, since 125 is then
    // a type and not a mark.
    const Row rows[] = {
        {234, {{0, 125}}, false},         {234, {{0, 126}}, true},         {235, {{0, 125}}, false},
        {234, {{0, 0x17D}}, true},  // the whole value counts, not its low byte
        {236, {{0, 125}}, true},          {244, {{0, 125}}, true},         {220, {{0, 1}, {1, 125}}, false},
        {220, {{0, 2}, {1, 125}}, false}, {220, {{0, 3}, {1, 125}}, true}, {220, {{0, 125}, {1, 3}}, true},
        {200, {{0, 1}}, false},  // not a trigger kind
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.kind);
        EXPECT_EQ(build_one(trigger_spec(row.kind, row.params)).size(), row.built ? 1u : 0u);
    }
    // placement_index counts every placement, triggers or not.
    const Level level = trigger_level({trigger_object(unit_cube())},
                                      {trigger_spec(200, {}), trigger_spec(234, {{0, 125}}), trigger_spec(236, {})});
    const std::vector<Trigger> built = script::build_triggers(level);
    ASSERT_EQ(built.size(), 1u);
    // The first placement is not a trigger kind and the second is skipped, so the only trigger
    // built stands at position 0 of the result but keeps index 2.
    EXPECT_EQ(built[0].placement_index, 2u);
}

TEST(BuildTriggers, ScriptAndBuiltTriggersFromOneParameterListAgree) {
    const std::vector<std::uint32_t> values = {0x1FF, 0x18, 20, 30, 40, 50, 0x1234, 0x5607, 9};
    for (const std::uint8_t type : {std::uint8_t{1}, std::uint8_t{2}}) {
        SCOPED_TRACE(int{type});
        DoorSpec spec = trigger_spec(type == 1 ? 234 : 235, {});
        // The tag equals the position in the value list, which is how the two forms line up: a
        // level gives tagged pairs, a script actor a plain list. 0x1FF, 0x1234 and 0x5607 make
        // both paths cut the same fields to a byte.
        for (std::uint32_t i = 0; i < values.size(); ++i) spec.tags.push_back({i, values[i]});
        const Trigger built = build_one(spec)[0];
        // The script trigger gets the triangles the level trigger already has in world space, so
        // equal bounds show that neither path moves them again. The origin and the placement index
        // are left out of the comparison.
        const Trigger script = *Trigger::from_script_actor(0, type, values, built.triangles);
        EXPECT_EQ(script.list, built.list);
        EXPECT_EQ(script.flags, built.flags);
        EXPECT_EQ(script.channel, built.channel);
        EXPECT_EQ(script.block_channel, built.block_channel);
        EXPECT_EQ(script.block_attach, built.block_attach);
        EXPECT_EQ(script.condition_channel, built.condition_channel);
        EXPECT_EQ(script.once, built.once);
        EXPECT_EQ(script.type, built.type);
        EXPECT_EQ(script.bounds_min, built.bounds_min);
        EXPECT_EQ(script.bounds_max, built.bounds_max);
    }
}

TEST(BuildTriggers, PlanesOfARotatedMovedCubeEqualItsComputedPlanes) {
    DoorSpec spec = trigger_spec(235, {{0, 5}});
    spec.angles = {0.3f, 1.1f, -0.7f};
    spec.position = {2.5f, -3.0f, 4.25f};
    const Trigger t = build_one(spec)[0];
    ASSERT_EQ(t.triangles.size(), 12u);
    ASSERT_EQ(t.planes.size(), 12u);
    // set_triangles works out the planes anew from the world-space corners. That gives a second
    // opinion on the planes that build_triggers obtained by moving the stored ones.
    Trigger computed = t;
    computed.set_triangles(t.triangles);
    // 1e-6 relative to the size of the coordinates, which is what float corners carry.
    const double size =
        1.0 + std::max({std::fabs(t.bounds_min.x), std::fabs(t.bounds_min.y), std::fabs(t.bounds_min.z),
                        std::fabs(t.bounds_max.x), std::fabs(t.bounds_max.y), std::fabs(t.bounds_max.z)});
    for (std::size_t i = 0; i < 12; ++i)
        for (std::size_t k = 0; k < 4; ++k) EXPECT_NEAR(t.planes[i][k], computed.planes[i][k], 1e-6 * size);
    // The stored planes are the ones kept: not simply recomputed, and not the object-space ones.
    bool any_differs = false;
    // The tolerance above would also accept planes recomputed from the corners. Demanding at least
    // one difference in the last bits pins down that the stored planes were transformed instead.
    for (std::size_t i = 0; i < 12; ++i) any_differs |= t.planes[i] != computed.planes[i];
    EXPECT_TRUE(any_differs);
}

TEST(BuildTriggers, SetsTheSweptAndFlatTestsFromTheObjectTypeWord) {
    const Triangles flat = quad({0, 2, 0}, {0, 2, 1}, {1, 2, 1}, {1, 2, 0});
    struct Row {
        Triangles mesh;
        std::uint32_t word;
        std::uint8_t sweep, flat_player;
    };
    // The two tests are set independently. The sweep test follows the word alone, even on an empty
    // mesh. The flat player test needs bit 6 and a flat mesh together: 0x40 sets it on the quad at
    // y = 2 but not on the cube, and 0x4000 does not set it on the quad.
    const Row rows[] = {
        {unit_cube(), 0x645, 1, 0}, {unit_cube(), 0x40, 0, 0},  // not flat
        {flat, 0x40, 0, 1},         {flat, 0x645, 1, 1},        // 0x645 has bit 6 too
        {flat, 0x4000, 0, 0},       {{}, 0x645, 1, 0},          // no triangles: not flat
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.word);
        const Trigger t =
            script::build_triggers(trigger_level({trigger_object(row.mesh, row.word)}, {trigger_spec(235, {})}))[0];
        EXPECT_EQ(t.sweep_test, row.sweep);
        EXPECT_EQ(t.flat_player_test, row.flat_player);
    }
    // No object: no triangles, infinite bounds, neither test.
    const Trigger none = script::build_triggers(trigger_level({}, {trigger_spec(235, {})}))[0];
    EXPECT_TRUE(none.triangles.empty());
    EXPECT_EQ(none.sweep_test + none.flat_player_test, 0);
    EXPECT_EQ(none.bounds_min.x, std::numeric_limits<float>::infinity());
}

TEST(BuildTriggers, ReadsTheTriggersOfALevelArchive) {
    const std::vector<std::uint8_t> bytes = trigger_archive();
    const auto level = Level::parse(bytes);
    ASSERT_TRUE(level) << level.error().message();
    const std::vector<Trigger> built = script::build_triggers(*level);
    std::vector<std::uint64_t> indices;
    std::vector<int> types;
    for (const Trigger& t : built) {
        indices.push_back(t.placement_index);
        types.push_back(t.type);
    }
    // Placement 1 yields no trigger, so from there on the position in the result and the placement
    // index differ: built[1] is placement 2.
    EXPECT_EQ(indices, (std::vector<std::uint64_t>{0, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    EXPECT_EQ(types, (std::vector<int>{1, 2, 2, 3, 4, 5, 12, 10, 13, 2}));
    EXPECT_EQ(built[0].sweep_test, 1);
    EXPECT_EQ(built[0].bounds_min, (Vec3{1, 0, 0}));
    ASSERT_TRUE(built[1].mover);
    EXPECT_EQ(built[1].mover->last_key, 3);
    // The step is the last key divided by the duration in frames, here 3 / 120, so one pass over
    // the path takes the whole duration.
    EXPECT_EQ(built[1].mover->step, 3.0f / 120.0f);
    EXPECT_EQ(built[2].flat_player_test, 1);
    EXPECT_EQ(built[9].channel, 50);
}

std::vector<objects::PathKey> line_keys(int n) {
    std::vector<objects::PathKey> keys;
    // Key i stands at x = 10 * i with the same rotation throughout, so movement along the path
    // shows up as a shift in x only.
    for (int i = 0; i < n; ++i) keys.push_back({Quat{}, Vec3{10.0f * static_cast<float>(i), 0, 0}});
    return keys;
}

TEST(BuildTriggers, GivesAMoverItsKeysStepAndLastKey) {
    struct Row {
        int keys_in_block;
        std::uint16_t key_count, duration, block;
        bool mover;
        std::uint16_t last_key;
        float step;
    };
    // The last key is the smaller of the declared count and the keys in the block, minus one: 9
    // declared and 5 present gives 4, 3 declared gives 2. A duration of 0 gives step 0 instead of
    // a division by zero. With fewer than two usable keys, or a block index past the one block in
    // the level, there is no mover.
    const Row rows[] = {
        {5, 5, 100, 0, true, 4, 0.04f}, {5, 3, 100, 0, true, 2, 0.02f}, {5, 9, 100, 0, true, 4, 0.04f},
        {5, 5, 0, 0, true, 4, 0.0f},    {5, 1, 100, 0, false, 0, 0},    {1, 5, 100, 0, false, 0, 0},
        {5, 5, 100, 1, false, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.key_count);
        DoorSpec spec = trigger_spec(234, {});
        spec.key_count = row.key_count;
        spec.frames = row.duration;
        spec.block = row.block;
        const std::vector<objects::PathKey> keys = line_keys(row.keys_in_block);
        const Trigger t =
            script::build_triggers(trigger_level({trigger_object(unit_cube())}, {spec}, {key_block(keys)}))[0];
        ASSERT_EQ(t.mover.has_value(), row.mover);
        if (!row.mover) continue;
        EXPECT_EQ(t.mover->last_key, row.last_key);
        EXPECT_EQ(t.mover->step, row.step);
        EXPECT_EQ(t.mover->position, 0.0f);
        EXPECT_EQ(t.mover->base_triangles.size(), 12u);
        EXPECT_EQ(t.mover->base_planes.size(), 12u);
    }
}

TEST(RefreshMover, AdvancesAlongThePathAndWrapsAfterTheLastKey) {
    DoorSpec spec = trigger_spec(234, {});
    spec.key_count = 5;
    spec.frames = 100;
    Trigger t =
        script::build_triggers(trigger_level({trigger_object(unit_cube())}, {spec}, {key_block(line_keys(5))}))[0];
    // A refresh samples the current position first and advances afterwards. The first call
    // therefore leaves the cube at its start although position already reads 0.04.
    t.refresh_mover();  // samples position 0
    EXPECT_EQ(t.mover->position, 0.04f);
    EXPECT_EQ(t.bounds_min, (Vec3{0, 0, 0}));
    t.refresh_mover();  // samples 0.04: a little along x, the stored planes moved with it
    EXPECT_GT(t.bounds_min.x, 0.0f);
    EXPECT_LT(t.bounds_min.x, 1.0f);
    EXPECT_NEAR(t.planes[0][3], t.bounds_min.x, 1e-5f);  // the -x face: n = (-1, 0, 0), d = x
    float before = t.mover->position;
    int ticks = 2;
    // A position lower than the one before marks the wrap. The assertion on ticks keeps a mover
    // that fails to wrap from looping for ever.
    while (t.mover->position >= before) {
        before = t.mover->position;
        t.refresh_mover();
        ++ticks;
        ASSERT_LT(ticks, 200);
    }
    EXPECT_EQ(t.mover->position, 0.0f);
    // before holds the last position reached ahead of the wrap. If the sum of a hundred steps is
    // at most 4, that position is sampled and call 101 wraps; if rounding carries it above 4, call
    // 100 wraps from about 3.96. Both outcomes are accepted.
    EXPECT_GT(before, 3.95f);
    EXPECT_LE(before, 4.0f);
    EXPECT_GE(ticks, 100);  // 0.04 summed a hundred times lands within a rounding of 4
    EXPECT_LE(ticks, 101);
}

TEST(RefreshMover, KeepsTheTrianglePlaneWhereTheStoredPlaneOrItsTurnIsNotFinite) {
    DoorSpec spec = trigger_spec(234, {});
    spec.key_count = 5;
    spec.frames = 100;
    Trigger t =
        script::build_triggers(trigger_level({trigger_object(unit_cube())}, {spec}, {key_block(line_keys(5))}))[0];
    t.refresh_mover();
    t.refresh_mover();  // now a little along x
    constexpr float big = std::numeric_limits<float>::max();
    t.mover->base_planes[0] = {std::numeric_limits<float>::quiet_NaN(), 0, 0, 0};
    t.mover->base_planes[1] = {-big, 0, 0, big};  // finite, but d - n'·t overflows once t.x > 0
    t.refresh_mover();
    // Repeats the transformation with the placement that refresh_mover has just left behind, so
    // the values to expect use exactly the same matrix.
    const std::vector<world::Plane> turned = world::transform_planes(t.mover->base_planes, t.mover->placement);
    // These two assertions secure the premise. With no shift along x the second plane would stay
    // finite, and the fallback for an overflowing turn would not be exercised.
    ASSERT_GT(t.mover->placement[3][0], 0.0f);
    ASSERT_FALSE(world::plane_finite(turned[1]));
    EXPECT_EQ(t.planes[0], script::triangle_plane(t.triangles[0]));
    EXPECT_EQ(t.planes[1], script::triangle_plane(t.triangles[1]));
    // The fallback is decided plane by plane: two bad planes must not push the other ten onto
    // recomputed values.
    for (std::size_t i = 2; i < t.planes.size(); ++i) EXPECT_EQ(t.planes[i], turned[i]) << i;
}

// --- Volume test ----------------------------------------------------------

TEST(TriggerVolumeHit, FollowsTheOrderOfItsRules) {
    Trigger cube = volume_trigger(2, unit_cube());
    Trigger level_cube = cube;
    // Origin 0 marks a trigger that came from the level. It ignores a probe with id -1, while a
    // script trigger accepts one.
    level_cube.origin = 0;
    Trigger swept = cube;
    swept.sweep_test = 1;
    // The corners are wound so that the front faces up. That is why a downward sweep hits this
    // quad and an upward one misses.
    Trigger flat = volume_trigger(2, quad({0, 1, 0}, {0, 1, 1}, {1, 1, 1}, {1, 1, 0}));
    flat.flat_player_test = 1;
    Trigger big = volume_trigger(2, box({0, 0, 0}, {30, 30, 30}, Facing::Outside));
    const Trigger empty = volume_trigger(2, {});
    auto probe = [](Vec3 from, Vec3 to, float r, std::int32_t id, int guard, int inside_ok, int sweep_only) {
        // The casts are needed because brace initialisation does not allow an int variable to
        // narrow to std::uint8_t.
        return TriggerProbe{from,
                            to,
                            r,
                            id,
                            static_cast<std::uint8_t>(guard),
                            static_cast<std::uint8_t>(inside_ok),
                            static_cast<std::uint8_t>(sweep_only)};
    };
    struct Row {
        const char* name;
        const Trigger& trigger;
        TriggerProbe probe;
        bool hit;
    };
    // The cube ends at x = 1, so a probe at x = 1.3 is 0.3 away: radius 0.31 hits and 0.29 misses.
    // At x = 1.05 with radius 0 it passes the box test with its 0.1 margin, yet it is outside and
    // must miss even with inside_ok. In the big box the nearest face is 5 away and inside_ok does
    // not help. Id -2 with sweep_only depends on flat_player_test, other ids with sweep_only on
    // sweep_test.
    const Row rows[] = {
        {"crossing segment", cube, probe({0.5f, -1, 0.5f}, {0.5f, 2, 0.5f}, 0, 0, 0, 0, 0), true},
        {"within the radius", cube, probe({1.3f, 0.5f, 0.5f}, {1.3f, 0.6f, 0.5f}, 0.31f, 0, 0, 0, 0), true},
        {"beyond the radius", cube, probe({1.3f, 0.5f, 0.5f}, {1.3f, 0.6f, 0.5f}, 0.29f, 0, 0, 0, 0), false},
        {"inside without inside_ok", cube, probe({0.4f, 0.4f, 0.4f}, {0.6f, 0.6f, 0.6f}, 0.1f, 0, 0, 0, 0), false},
        {"inside with inside_ok", cube, probe({0.4f, 0.4f, 0.4f}, {0.6f, 0.6f, 0.6f}, 0.1f, 0, 0, 1, 0), true},
        {"inside a big volume", big, probe({5, 5, 5}, {6, 6, 6}, 0.1f, 0, 0, 1, 0), false},
        {"inside the margin only", cube, probe({1.05f, 0.5f, 0.5f}, {1.05f, 0.6f, 0.5f}, 0.0f, 0, 0, 1, 0), false},
        {"anonymous, level trigger", level_cube, probe({0.5f, -1, 0.5f}, {0.5f, 2, 0.5f}, 0, -1, 0, 0, 0), false},
        {"anonymous, script trigger", cube, probe({0.5f, -1, 0.5f}, {0.5f, 2, 0.5f}, 0, -1, 0, 0, 0), true},
        {"sweep only, no sweep test", cube, probe({0.5f, -1, 0.5f}, {0.5f, 2, 0.5f}, 0.2f, 0, 0, 0, 1), false},
        {"sweep only, from the front", swept, probe({0.5f, 2, 0.5f}, {0.5f, 0.9f, 0.5f}, 0.2f, 0, 0, 0, 1), true},
        // A swept sphere starting inside is behind every face: only the capsule test would see it.
        {"swept from inside", swept, probe({0.5f, 0.5f, 0.5f}, {0.5f, 0.6f, 0.5f}, 0.2f, 0, 0, 0, 0), false},
        {"swept, but a guard", swept, probe({0.5f, 0.5f, 0.5f}, {0.5f, 0.6f, 0.5f}, 0.2f, 7, 1, 0, 0), false},
        {"swept guard crossing", swept, probe({0.5f, -1, 0.5f}, {0.5f, 2, 0.5f}, 0.2f, 7, 1, 0, 0), true},
        {"player swept, no flat test", cube, probe({0.5f, 2, 0.5f}, {0.5f, 0, 0.5f}, 0.1f, -2, 0, 0, 1), false},
        {"player swept over a flat", flat, probe({0.5f, 2, 0.5f}, {0.5f, 0, 0.5f}, 0.1f, -2, 0, 0, 1), true},
        {"player swept from below", flat, probe({0.5f, 0, 0.5f}, {0.5f, 2, 0.5f}, 0.1f, -2, 0, 0, 1), false},
        {"box margin: 0.1 + radius", cube, probe({1.05f, 0.5f, 0.5f}, {1.05f, 0.5f, 0.5f}, 0.0f, 0, 0, 0, 0), false},
        {"no triangles", empty, probe({0, 0, 0}, {1, 1, 1}, 5.0f, 0, 0, 1, 0), false},
        {"no triangles, swept", empty, probe({0, 0, 0}, {1, 1, 1}, 5.0f, -2, 0, 0, 1), false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(script::trigger_volume_hit(row.trigger, row.probe), row.hit);
    }
    // A NaN end gives way to the other end in the box test.
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(script::trigger_volume_hit(cube, probe({5, nan, 5}, {5, 5, 5}, 0, 0, 0, 0, 0)));
    // Past the list of planes the swept test computes the plane itself; with no planes it misses.
    swept.planes.resize(1);
    EXPECT_TRUE(script::trigger_volume_hit(swept, probe({0.5f, 2, 0.5f}, {0.5f, 0.9f, 0.5f}, 0.2f, 0, 0, 0, 1)));
    swept.planes.clear();
    EXPECT_FALSE(script::trigger_volume_hit(swept, probe({0.5f, 2, 0.5f}, {0.5f, 0.9f, 0.5f}, 0.2f, 0, 0, 0, 1)));
}

// Against the double-precision distance from the probe's segment to the
// volume's triangles, away from contact: the box test, the inside shortcut
// and the capsule test together must agree with it. 10^5 probes in all, in two
// halves so each test stays short under the sanitizers.
void expect_exact_agreement(const std::vector<Trigger>& volumes, std::uint64_t seed) {
    // The fixed seed makes a failing probe repeatable; the message gives its index. volumes must
    // not be empty, because its size is used as a divisor below.
    std::mt19937_64 rng(seed);
    std::uniform_real_distribution<float> coord(-3.0f, 4.0f), len(-1.5f, 1.5f), radius(0.0f, 1.0f);
    int hits = 0, checked = 0;
    for (int i = 0; i < 50000; ++i) {
        const Trigger& t = volumes[static_cast<std::size_t>(i) % volumes.size()];
        const Vec3 from{coord(rng), coord(rng), coord(rng)};
        const Vec3 to{from.x + len(rng), from.y + len(rng), from.z + len(rng)};
        const float r = radius(rng);
        double d = std::numeric_limits<double>::infinity();
        for (const world::Triangle& tri : t.triangles) d = std::min(d, segment_triangle_distance(from, to, tri));
        // Within 1e-4 of contact, float rounding may settle the answer either way, so such probes
        // are left out instead of being given a tolerance.
        if (std::fabs(d - r) < 1e-4) continue;
        // inside_ok is 0, so a probe deep inside a volume counts only if a face is within its
        // radius. That is what makes the plain distance to the triangles the right expectation.
        const TriggerProbe p{from, to, r, 0, 0, 0, 0};
        const bool expected = d <= r;
        ASSERT_EQ(script::trigger_volume_hit(t, p), expected) << i << " d=" << d << " r=" << r;
        hits += expected;
        ++checked;
    }
    // Guards against an empty success: if nearly all probes hit or nearly all missed, a function
    // returning a constant could pass. At least a twentieth must hit and a tenth must miss.
    EXPECT_GT(hits, checked / 20);
    EXPECT_LT(hits, checked * 9 / 10);
}

TEST(TriggerVolumeHit, AgreesWithExactDistancesForBoxes) {
    // The second box faces inward and is rotated and moved. The expectation takes no account of
    // facing, so the capsule test has to hit a face from either side.
    expect_exact_agreement({volume_trigger(2, unit_cube()),
                            volume_trigger(2, transformed(box({-1, 0, -0.5f}, {2, 0.5f, 1}, Facing::Inside),
                                                          quarter_turn(1, 1, {0.5f, 0.25f, 0})))},
                           31);
}

TEST(TriggerVolumeHit, AgreesWithExactDistancesForLooseTriangles) {
    // Loose triangles enclose no space, so nothing here can lean on an inside or on neighbouring
    // faces.
    expect_exact_agreement(
        {volume_trigger(2, soup(5, {.count = 16, .min = {-2, -2, -2}, .max = {3, 3, 3}, .max_edge = 1.5f}))}, 32);
}

TEST(SpherePathHitsTriangle, AgreesWithExactDistancesOnTheFrontSide) {
    std::mt19937_64 rng(33);
    std::uniform_real_distribution<float> coord(-2.0f, 2.0f), radius(0.0f, 0.8f);
    int hits = 0, checked = 0;
    for (int i = 0; i < 100000; ++i) {
        const world::Triangle tri{{coord(rng), coord(rng), coord(rng)},
                                  {coord(rng), coord(rng), coord(rng)},
                                  {coord(rng), coord(rng), coord(rng)}};
        const world::Plane plane = script::triangle_plane(tri);
        // A triangle with no area has a zero normal and therefore no front side, so no expectation
        // can be formed for it.
        if (plane[0] == 0 && plane[1] == 0 && plane[2] == 0) continue;
        const Vec3 from{coord(rng), coord(rng), coord(rng)}, to{coord(rng), coord(rng), coord(rng)};
        const float r = radius(rng);
        // Signed distance of the start point from the plane, positive on the front side. Doubles
        // keep its sign dependable close to the plane.
        const double side =
            (double{plane[0]} * from.x + double{plane[1]} * from.y) + double{plane[2]} * from.z + plane[3];
        const double d = segment_triangle_distance(from, to, tri);
        if (std::fabs(d - r) < 1e-4 || std::fabs(side) < 1e-4) continue;
        // Being near enough is not sufficient: a path that starts behind the plane must miss
        // however close it comes. Starts almost on the plane were skipped above because their side
        // is uncertain.
        const bool expected = d <= r && side > 0;
        ASSERT_EQ(world::sphere_path_hits_triangle(from, to, r, tri, {plane[0], plane[1], plane[2]}, plane[3]),
                  expected)
            << i;
        hits += expected;
        ++checked;
    }
    EXPECT_GT(hits, checked / 20);
}

// --- Satisfaction ---------------------------------------------------------

TEST(IsSatisfied, ReadsTheFlagsAndTheList) {
    const Vec3 in{0.5f, 0.5f, 0.5f}, out{5, 5, 5};
    struct Row {
        const char* name;
        std::uint32_t flags;
        std::vector<std::uint32_t> list;
        bool player_in, guard_in;
        bool condition_set;
        bool satisfied;
    };
    // Flag 8 admits the player, 16 guards, and 1 adds the condition channel. List entries must all
    // be met up to the first 0: 14 asks for the player, 11 for a guard, other numbers for a guard
    // id. With only the player inside, {14, 11} fails but {14, 0, 11} passes. Guard 0x10007
    // answers to entry 7, so its upper bits do not count.
    const Row rows[] = {
        {"player only: player", 8, {}, true, false, false, true},
        {"player only: guard", 8, {}, false, true, false, false},
        {"player only: both", 8, {}, true, true, false, true},
        {"guards only: player", 16, {}, true, false, false, false},
        {"guards only: guard", 16, {}, false, true, false, true},
        {"guards only: guard, needs player", 16, {14}, false, true, false, false},
        {"both: guard, list 11", 24, {11}, false, true, false, true},
        {"both: guard, list 14", 24, {14}, false, true, false, false},
        {"both: player, list 14 then 11", 24, {14, 11}, true, false, false, false},
        {"both: list stops at 0", 24, {14, 0, 11}, true, false, false, true},
        {"both: guard id 0x10007", 24, {7}, false, true, false, true},
        {"both: other guard id", 24, {8}, false, true, false, false},
        {"condition clear", 9, {}, true, false, false, false},
        {"condition set", 9, {}, true, false, true, true},
        {"no actor, no shot mode", 8, {}, false, false, false, false},
        {"shot mode, actors only", 2, {}, true, true, false, false},
        {"flags 0 stays 0: nothing", 0, {}, true, true, true, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The flags are set directly here, so 0 stays 0. Building from a level would have turned
        // it into shot mode.
        Trigger t = volume_trigger(1, unit_cube(), row.flags);
        t.list = row.list;
        // Every row has a condition channel, but it matters only with flag 1: the rows with flags
        // 8 are satisfied while channel 40 is clear.
        t.condition_channel = 40;
        Channels ch;
        if (row.condition_set) ch.set(40, 1, 1);
        const std::vector<TriggerProbe> probes = {player_probe(row.player_in ? in : out),
                                                  guard_probe(row.guard_in ? in : out, 0x10007)};
        EXPECT_EQ(t.is_satisfied(ch, probes, {}), row.satisfied);
    }
}

TEST(IsSatisfied, ShotModeNeedsEveryListedWeaponAmongTheHits) {
    const ShotTrace through7 = shot({0.5f, -1, 0.5f}, {0.5f, 2, 0.5f}, 7);
    const ShotTrace through9 = shot({-1, 0.5f, 0.5f}, {2, 0.5f, 0.5f}, 9);
    const ShotTrace past8 = shot({5, -1, 5}, {5, 2, 5}, 8);
    struct Row {
        const char* name;
        std::vector<std::uint32_t> list;
        std::vector<ShotTrace> traces;
        bool satisfied;
    };
    // Traces 7 and 9 cross the cube, trace 8 passes at x = 5. With {7, 9} both weapons must hit,
    // in any order. A list that starts with 0 is as good as empty, so in {0, 8} the 8 is not
    // looked at and any hit will do.
    const Row rows[] = {
        {"no trace", {}, {}, false},
        {"a miss", {}, {past8}, false},
        {"any hit", {}, {through7}, true},
        {"listed weapon hits", {7}, {through7, past8}, true},
        {"listed weapon misses", {8}, {through7, past8}, false},
        {"both listed hit", {7, 9}, {through9, through7}, true},
        {"one of two", {7, 9}, {through7}, false},
        {"first entry 0", {0, 8}, {through7}, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Trigger t = volume_trigger(1, unit_cube(), 2);
        t.list = row.list;
        EXPECT_EQ(t.is_satisfied(Channels{}, {}, row.traces), row.satisfied);
    }
}

// --- Control step ---------------------------------------------------------

Trigger logic(std::uint8_t type, std::uint8_t channel, std::vector<std::uint32_t> list) {
    Trigger t;
    t.type = type;
    t.channel = channel;
    t.list = std::move(list);
    // Building from a level sets once to 1 as well, so these bare triggers retire under the same
    // rule.
    t.once = 1;
    return t;
}

TEST(TriggerStep, GatesWriteTheirResultEveryStep) {
    struct Row {
        const char* name;
        Trigger trigger;
        std::vector<std::uint32_t> set;
        std::uint8_t expected;
    };
    // Type 3 wants all listed channels set, type 12 any of them, and both stop at the first 0. An
    // empty list therefore gives 1 for all and 0 for any. Channel 300 is out of range and reads as
    // clear.
    const Row rows[] = {
        {"all: listed set", logic(3, 50, {5, 6, 0, 9}), {5, 6}, 1},
        {"all: one clear", logic(3, 50, {5, 6, 0, 9}), {5, 9}, 0},
        {"all: empty list", logic(3, 50, {}), {}, 1},
        {"all: out of range", logic(3, 50, {5, 300}), {5}, 0},
        {"any: empty list", logic(12, 50, {}), {5}, 0},
        {"any: one set", logic(12, 50, {5, 6}), {6}, 1},
        {"any: after the 0", logic(12, 50, {5, 0, 6}), {6}, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Trigger t = row.trigger;
        Channels ch;
        ch.set(50, 7, 1);  // a value the step must overwrite, 0 included
        for (const std::uint32_t c : row.set) ch.set(c, 1, 1);
        // Recording starts only after the setup, so the history holds just what the step wrote:
        // one change, on channel 50, in frame 2.
        ch.history.emplace();
        t.step(ch, {}, {}, 2);
        EXPECT_EQ(ch.history, (std::vector<ChannelChange>{ChannelChange::make(2, 50, row.expected)}));
    }
}

TEST(TriggerStep, RetiresOnceOnlyOnChannels101To110) {
    for (const auto& [channel, retires] :
         {std::pair{105, true}, {101, true}, {110, true}, {100, false}, {111, false}}) {
        SCOPED_TRACE(channel);
        Trigger t = logic(3, static_cast<std::uint8_t>(channel), {5});
        Channels ch;
        ch.set(5, 1, 1);
        t.step(ch, {}, {}, 2);
        EXPECT_EQ(t.done, retires ? 1 : 0);
        // Clearing the input tells the two cases apart. A retired gate leaves its channel at 1,
        // while one still active writes 0.
        ch.set(5, 0, 3);
        t.step(ch, {}, {}, 4);
        EXPECT_EQ(ch.value(static_cast<std::uint32_t>(channel)), retires ? 1 : 0);  // a done trigger writes nothing
    }
    Trigger not_once = logic(3, 105, {5});
    // The channel is in the retiring range, so it is the cleared once flag alone that keeps this
    // trigger alive.
    not_once.once = 0;
    Channels ch;
    ch.set(5, 1, 1);
    not_once.step(ch, {}, {}, 2);
    EXPECT_EQ(not_once.done, 0);
}

TEST(TriggerStep, SequenceNeedsItsChannelsSetInOrderWithinFourFrames) {
    struct Row {
        const char* name;
        std::vector<std::uint32_t> list;
        std::vector<std::pair<std::uint32_t, std::uint32_t>> sets;  // channel, frame
        std::uint8_t expected;
    };
    // Each channel may have been set at most four frames earlier than the one before it in the
    // list: after 100, frame 96 passes and 95 does not. There is no upper limit, so 10, 20, 30 is
    // in order. A 0 ends the list, which is why channel 8 may stay clear in the last row. An empty
    // sequence gives 0, unlike the empty "all" gate.
    const Row rows[] = {
        {"97 after 100", {5, 6}, {{5, 100}, {6, 97}}, 1},
        {"96 after 100", {5, 6}, {{5, 100}, {6, 96}}, 1},
        {"95 after 100", {5, 6}, {{5, 100}, {6, 95}}, 0},
        {"first clear", {5, 6, 7}, {{6, 10}, {7, 20}}, 0},
        {"second clear", {5, 6}, {{5, 10}}, 0},
        {"empty", {}, {}, 0},
        {"first entry 0", {0, 5}, {{5, 1}}, 0},
        {"frame 2 then 0", {5, 6}, {{5, 2}, {6, 0}}, 1},  // 2 - 4 is negative, not a huge number
        {"three in order", {5, 6, 7, 0, 8}, {{5, 10}, {6, 20}, {7, 30}}, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Trigger t = logic(4, 50, row.list);
        Channels ch;
        ch.set(50, 9, 1);
        for (const auto& [c, f] : row.sets) ch.set(c, 1, f);
        t.step(ch, {}, {}, 200);
        EXPECT_EQ(ch.value(50), row.expected);
    }
}

TEST(TriggerStep, CopyEnterCounterAndBlocking) {
    Channels ch;
    // Type 5 works the other way round from the gates: its own channel is the source and the
    // listed channels receive the value.
    Trigger copy = logic(5, 50, {5, 0, 6});
    ch.set(50, 3, 1);
    copy.step(ch, {}, {}, 2);
    EXPECT_EQ(ch.value(5), 3);
    EXPECT_EQ(ch.value(6), 3);  // zeros are skipped, not the end

    Trigger enter = volume_trigger(1, unit_cube(), 8);
    enter.origin = 0;
    enter.channel = 60;
    const std::vector<TriggerProbe> inside = {player_probe({0.5f, 0.5f, 0.5f})};
    enter.step(ch, {}, {}, 3);
    EXPECT_EQ(ch.value(60), 0);
    enter.step(ch, inside, {}, 4);
    EXPECT_EQ(ch.value(60), 1);
    // The step that fires does not retire the trigger. done follows one step later, here when
    // nobody is inside any more.
    EXPECT_EQ(enter.done, 0);
    enter.step(ch, {}, {}, 5);
    EXPECT_EQ(enter.done, 1);

    Trigger counter = logic(13, 0, {70});
    counter.value = 0x1234;
    counter.step(ch, {}, {}, 6);
    EXPECT_EQ(counter.consumed, 0);
    ch.set(70, 1, 6);
    // Once its channel is set, the counter marks itself consumed and clears that channel again, so
    // the same signal is not left standing for a later step.
    counter.step(ch, {}, {}, 7);
    EXPECT_EQ(counter.consumed, 1);
    EXPECT_EQ(ch.value(70), 0);

    Trigger blocked = logic(5, 50, {8});
    // Channel 50 still holds 3, so an unblocked copy would write 3 to channel 8. The 0 there shows
    // that a set block channel stops the whole step.
    blocked.block_channel = 80;
    ch.set(80, 1, 8);
    blocked.step(ch, {}, {}, 9);
    EXPECT_EQ(ch.value(8), 0);
}

TEST(TriggerStep, SwitchAsksForItsRefusalAtMostEvery180Steps) {
    Trigger sw = logic(10, 0, {});
    sw.use_channel = 20;
    sw.need_channel = 21;
    sw.on_channel = 22;
    Channels ch;
    ch.set(20, 1, 1);
    std::vector<int> requests;
    for (int step = 0; step < 400; ++step) {
        sw.step(ch, {}, {}, static_cast<std::uint32_t>(step));
        if (sw.message_request != 0) requests.push_back(step);
        // The request is cleared after each step, as the test counts steps that raise it; a
        // request left standing would be counted again in the next step.
        sw.message_request = 0;
    }
    EXPECT_EQ(requests, (std::vector<int>{0, 180, 360}));
    ch.set(97, 1, 400);
    sw.step(ch, {}, {}, 400);
    ch.set(21, 1, 400);
    // The needed channel is set by now, so only the hold on channel 97 keeps the switch from
    // completing.
    sw.step(ch, {}, {}, 401);
    EXPECT_EQ(sw.done, 0);  // channels 96-99 hold every switch
    ch.set(97, 0, 402);
    sw.step(ch, {}, {}, 402);
    EXPECT_EQ(sw.done, 1);
    EXPECT_EQ(ch.value(22), 1);
}

TEST(UseAction, GivesTheChangesOfEachType) {
    Channels ch;
    ch.set(20, 1, 1);
    struct Row {
        const char* name;
        Trigger trigger;
        std::vector<script::ChannelWrite> changes;
        std::uint8_t show;
    };
    // Takes the trigger by value and returns it, so each row alters its own copy and the shared
    // enter and sw stay as they are.
    auto with = [](Trigger t, auto f) {
        f(t);
        return t;
    };
    const Trigger enter = with(logic(1, 40, {}), [](Trigger& t) { t.flags = 4; });
    const Trigger sw = with(logic(10, 0, {}), [](Trigger& t) {
        t.use_channel = 20;
        t.on_channel = 22;
        t.off_channel = 23;
        t.message = 0x5001;
    });
    // Flag 4 makes an enter or presence volume usable by hand. done blocks type 1 but not type 2.
    // The switch chooses by its use channel: 20 is set, so on channel 22 is written; 21 is clear,
    // so off channel 23 is. With the needed channel 24 clear it gives no change and no message.
    const Row rows[] = {
        {"usable enter", enter, {{40, 1}}, 0},
        {"done enter", with(enter, [](Trigger& t) { t.done = 1; }), {}, 0},
        {"enter not usable", with(enter, [](Trigger& t) { t.flags = 8; }), {}, 0},
        {"usable presence, done", with(enter, [](Trigger& t) { t.type = 2, t.done = 1; }), {{40, 1}}, 0},
        {"switch used on", sw, {{22, 1}}, 1},
        {"switch off", with(sw, [](Trigger& t) { t.use_channel = 21; }), {{23, 1}}, 1},
        {"switch missing need", with(sw, [](Trigger& t) { t.need_channel = 24; }), {}, 0},
        {"switch done", with(sw, [](Trigger& t) { t.done = 1; }), {}, 0},
        {"counter", with(logic(13, 40, {}), [](Trigger& t) { t.flags = 4; }), {}, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // use_action is called on a const trigger and returns the writes as a list, so the row's
        // trigger is left unchanged.
        const script::TriggerUse use = row.trigger.use_action(ch);
        EXPECT_EQ(use.changes, row.changes);
        EXPECT_EQ(use.show_message, row.show);
        EXPECT_EQ(use.message, row.show != 0 ? 0x5001u : 0u);
    }
}

// --- Collection routines --------------------------------------------------

TEST(TriggerCollections, PairValuesFacesAndVolumeHits) {
    const std::vector<PlacementParam> pairs = {{4, 7}, {4, 9}, {6, 1}};
    // The range includes both ends and gives one value per tag: tag 4 yields 7, the first of its
    // two pairs, and tags 3 and 5 have no pair and read 0.
    EXPECT_EQ(script::collect_pair_values(pairs, 3, 5), (std::vector<std::uint32_t>{0, 7, 0}));
    EXPECT_EQ(script::collect_pair_values_then(pairs, 5, 6, 42), (std::vector<std::uint32_t>{0, 1, 42}));
    // Without a last value nothing is appended, so the result is one entry shorter and not padded
    // with a 0.
    EXPECT_EQ(script::collect_pair_values_then(pairs, 5, 6, std::nullopt), (std::vector<std::uint32_t>{0, 1}));

    // The corners lie at y = 0 while d says y = 2. The mismatch shows whether a result comes from
    // the stored d or from the corners.
    const std::vector<script::TriggerFace> faces = {{{{0, 0, 0}, {0, 0, 1}, {1, 0, 0}}, {0, 1, 0}, -2.0f}};
    Mat4 identity{};
    for (int i = 0; i < 4; ++i) identity[i][i] = 1.0f;
    EXPECT_EQ(script::trigger_face_planes(faces, identity), (std::vector<world::Plane>{{0, 1, 0, -2}}));
    Mat4 moved = identity;
    moved[3] = {3, 5, 7, 1};
    const std::vector<script::TriggerFace> placed = script::transform_trigger_faces(faces, moved);
    EXPECT_EQ(placed[0].corners.b, (Vec3{3, 5, 8}));
    EXPECT_EQ(placed[0].d, -2.0f);  // copied unchanged
    // Here d does follow the move: -2 - 5 = -7, so the plane rises from y = 2 to y = 7.
    // transform_trigger_faces moves the corners but keeps d at -2, so its faces cannot stand in
    // for these planes.
    EXPECT_EQ(script::trigger_face_planes(faces, moved), (std::vector<world::Plane>{{0, 1, 0, -7}}));

    const Trigger cube = volume_trigger(2, unit_cube());
    const std::vector<TriggerProbe> probes = {player_probe({5, 5, 5}), player_probe({0.5f, 0.5f, 0.5f}),
                                              guard_probe({0.5f, 1.5f, 0.5f}, 3)};
    // The result points into probes and keeps its order. It is valid only as long as that vector
    // lives and is not resized.
    const std::vector<const TriggerProbe*> hits = script::collect_volume_hits(probes, cube);
    EXPECT_EQ(hits, (std::vector<const TriggerProbe*>{&probes[1], &probes[2]}));
}

}  // namespace
}  // namespace gw::test
