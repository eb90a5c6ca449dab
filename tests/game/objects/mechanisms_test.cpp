/*
 * Builds the level's mechanisms from placements and steps them one tick at a time, checking each
 * kind alone, then together, then over a long run reduced to one hash. The builder sorts
 * placements into a list per kind, and a step then walks those lists. Channels are the shared
 * state: they start guns and rules, stop spinners and are cleared by links, so the order of work
 * inside a tick shows in the results. Guns also draw from the random generator and append shots,
 * and rules write into a table of 64 cue slots.
 */
#include "game/objects/mechanisms.hpp"

#include <array>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "game/objects/drones.hpp"
#include "game/objects/quiet_channels.hpp"
#include "support/game/objects/door_kit.hpp"
#include "support/game/objects/mechanism_kit.hpp"
#include "support/game/objects/object_kit.hpp"
#include "support/game/objects/use_path_kit.hpp"
#include "support/game/state_hasher.hpp"

namespace gw::objects {
namespace {

// An id of -1 means the entity has none of its own, in which case a marked object gets a model id
// made from the entity's part and index.
LevelEntity entity_at(Vec3 centre, float radius, std::uint32_t flags, std::int32_t id = -1) {
    LevelEntity e =
        test::object_entity({.mesh = {}, .has_mesh = false, .box = {}, .graphics = {}, .flags = flags, .id = id});
    e.bounds_centre = centre;
    e.bounds_radius = radius;
    return e;
}

TEST(BuildMechanisms, SortsEachKindIntoItsListInPlacementOrder) {
    const Vec3 angles{0.4f, -1.2f, 0.9f};
    const std::vector<std::vector<std::uint8_t>> blocks{test::key_block(test::swing_keys({0, 0, 0}))};
    // Kinds are mixed on purpose: the order inside each list has to follow the placements,
    // whatever lies between them.
    const std::vector<Placement> placements{
        test::spinner_placement({0.1f, 0.2f, 0.3f}, 9),
        test::gun_placement({1, 2, 3}, angles, 5, 2),
        test::channel_clear_placement(4, 6),
        test::pointer_placement({7, 8, 9}, angles, 3),
        test::track_placement(11, 0x1234, 0, 0x1FF),
        test::track_placement(12, 7, 1),
        test::rule_placement({{0, 3}, {1, 4}, {2, 17}, {3, 0x101}}),
        test::rule_placement({{0, 3}}),
        test::rule_placement({{1, 3}, {2, 5}}),
        test::rule_placement({{0, 3}, {2, 0xFF}}),
        test::rule_placement({}),
        test::of_kind(0x3A),
    };
    const Level level = test::placed_level({}, placements, blocks);
    const Mechanisms m = build_mechanisms(placements, blocks, level, 0);
    // Guns and pointers aim along column 2 of this matrix, whereas lock facings use row 2. For a
    // rotation about several axes the two differ, so they can't be swapped.
    const Mat4 t = rotation_from_angles_b(angles, {1, 2, 3});

    ASSERT_EQ(m.spinners.size(), 1u);
    EXPECT_EQ(m.spinners[0].rate, (Vec3{0.1f, 0.2f, 0.3f}));
    EXPECT_EQ(m.spinners[0].stop_channel, 9);
    ASSERT_EQ(m.channel_clears.size(), 1u);
    EXPECT_EQ(m.channel_clears[0].watch, 4);
    EXPECT_EQ(m.channel_clears[0].clear, 6);
    ASSERT_EQ(m.guns.size(), 1u);
    EXPECT_EQ(m.guns[0].aim, (Vec3{t[0][2], t[1][2], t[2][2]}));  // column 2 of the rotation rows
    EXPECT_EQ(m.guns[0].channel, 5);
    EXPECT_EQ(m.guns[0].weapon, 2);
    ASSERT_EQ(m.pointers.size(), 1u);
    EXPECT_EQ(m.pointers[0].entity, 3u);
    EXPECT_EQ(m.pointers[0].direction, m.guns[0].aim);
    ASSERT_EQ(m.tracks.size(), 2u);
    EXPECT_EQ(m.tracks[0].keys.keys.size(), 3u);
    EXPECT_EQ(m.tracks[0].length, 0x1234);
    // Only the low byte of the tag is kept: 0x1FF becomes 0xFF.
    EXPECT_EQ(m.tracks[0].tag1, 0xFF);
    EXPECT_TRUE(m.tracks[1].keys.keys.empty());  // block 1 is past the table
    EXPECT_EQ(m.tracks[1].length, 7);
    ASSERT_EQ(m.rules.size(), 2u);  // tag 0 absent, tag 0 = 0, tag 2 = 0xFF and no tags make none
    EXPECT_EQ(m.rules[0].target, 17u);
    EXPECT_EQ(m.rules[0].stop, 4);
    // The latch, too, keeps the low byte of its tag, so 0x101 gives 1.
    EXPECT_EQ(m.rules[0].latch, 1);
    // This rule has only tag 0. An absent tag 2 means target 0, while a tag 2 of 0xFF drops the
    // rule altogether.
    EXPECT_EQ(m.rules[1].target, 0u);
}

TEST(BuildMechanisms, GivesAMarkedObjectWithoutIdTheModelIdOfItsOwnPartAndIndex) {
    const Vec3 angles{0.1f, 0.2f, 0.3f};
    // The four cases: entity 1 by index, id 77 that lives in another part, index 9 past the three
    // entities, and id 0x42 that the entity carries itself.
    std::vector<Placement> placements{
        test::marked_placement({1, 2, 3}, angles, 5, 0, 0, 0, 1),
        test::marked_placement({1, 2, 3}, angles, 0, 0, 0, 0, 0, 77),
        test::marked_placement({1, 2, 3}, angles, 0, 0, 0, 0, 9),
        test::marked_placement({1, 2, 3}, angles, 0, 0, 0, 0, 0, 0x42),
    };
    Level level = test::placed_level(
        {entity_at({0, 1, 0}, 1, 0x101), entity_at({0, 0, 2}, 1, 0x8), entity_at({0, 0, 0}, 1, 0, 0x42)}, placements);
    level.parts.resize(2);
    level.parts[1].entities = {entity_at({}, 1, 0), entity_at({}, 1, 0), entity_at({}, 1, 0),
                               entity_at({1, 0, 0}, 1, 0x2)};
    // Part 1 is added by hand after the level was made, so id 77 has to be entered in the index as
    // well. The entity's own id stays -1, which forces a made-up model id.
    level.entity_index.emplace(77, EntityRef{1, 3});
    const Mechanisms m = build_mechanisms(placements, {}, level, 0);
    ASSERT_EQ(m.marked.size(), 4u);
    const Mat4 t = rotation_from_angles_b(angles, {1, 2, 3});
    // A made-up model id is 0x80000000, plus the part shifted left by 16, plus the entity index:
    // part 0, entity 1 gives 0x80000001, and part 1, entity 3 gives 0x80010003.
    EXPECT_EQ(m.marked[0].model_id, 0x80000001u);
    EXPECT_EQ(m.marked[0].centre, transform_point(t, {0, 0, 2}));
    EXPECT_EQ(m.marked[0].base_flags, 0x8u);
    EXPECT_EQ(m.marked[0].flags, 0x38u);           // tag 0 set adds 0x30
    EXPECT_EQ(m.marked[1].model_id, 0x80010003u);  // part 1, entity 3: not the placement's part and index
    EXPECT_EQ(m.marked[1].flags, 0x2u);
    EXPECT_EQ(m.marked[2].model_id, 0u);  // no entity
    // With no entity there is no sphere offset to transform, so the centre is the bare position.
    EXPECT_EQ(m.marked[2].centre, (Vec3{1, 2, 3}));
    EXPECT_EQ(m.marked[3].model_id, 0x42u);
    for (std::uint16_t i = 0; i < 4; ++i) EXPECT_EQ(m.marked[i].index, i);
}

// One weapon and what its shot must carry: range is compared with the shot's blast, and tracer
// selects the homing fields and the downward aim.
struct GunRow {
    const char* name;
    test::WeaponSpec weapon;
    float range;
    bool tracer;
};

TEST(FireChannelGun, FillsRangeAndTracerByWeaponClass) {
    // Ranges of the tracer class are multiples of 300: id 0x3C gives 2 * 300 = 600 and 0x3D gives
    // 3 * 300 = 900. Id 0x3A gives 65536 * 300 = 19660800, a 16-bit count that ran past zero. The
    // other class has 210, or 300 with bit 0x10000 of word_70.
    const GunRow rows[] = {
        {"class 0x3B, id 0x6C", {.id_lo = 0x6C, .id_hi = 0x3B}, 900.0f, true},
        {"class 0x3B, id 0x3D", {.id_lo = 0x3D, .id_hi = 0x3B}, 900.0f, true},
        {"class 0x3B, id 0x3C", {.id_lo = 0x3C, .id_hi = 0x3B}, 600.0f, true},
        {"class 0x3B, id 0x3A wraps", {.id_lo = 0x3A, .id_hi = 0x3B}, 19660800.0f, true},
        {"other class", {.id_lo = 0x6C, .id_hi = 0x3C}, 210.0f, false},
        {"other class, long range", {.id_lo = 1, .id_hi = 2, .word_70 = 0x10000}, 300.0f, false},
    };
    for (const GunRow& row : rows) {
        SCOPED_TRACE(row.name);
        test::WeaponSpec w = row.weapon;
        w.fire = 1.5f;
        w.impact = 2.5f;
        w.damage = 3.5f;
        w.spread = 4.0f;
        w.word_6c = 0x0800;  // byte 0x6d bit 3
        // Added with OR so that the long-range row keeps its 0x10000 bit.
        w.word_70 |= 0x200;
        // Entry 0 is a blank weapon, so the one under test has index 1, the number the gun
        // carries.
        const WeaponTable weapons = test::weapon_table({{}, w});
        ChannelGun gun{{1, 2, 3}, {0, 0, 1}, 1, 7, false};
        Channels channels;
        set_quietly(channels, 7, 1);
        Rng rng = Rng::for_level(5);
        // The copy has to be taken before firing. It then replays the same three draws, and the
        // expected direction can be compared exactly.
        Rng expected_rng = rng;
        std::vector<Shot> bullets;
        fire_channel_gun(gun, channels, weapons, rng, bullets);
        ASSERT_EQ(bullets.size(), 1u);
        EXPECT_EQ(rng.draws, 3u);
        // Tracer weapons ignore the gun's aim of (0, 0, 1) and start from straight down; the
        // spread is applied afterwards in both cases.
        const Vec3 dir = apply_random_spread(row.tracer ? Vec3{0, -1, 0} : Vec3{0, 0, 1}, 4.0f, expected_rng);
        const Shot& b = bullets[0];
        EXPECT_EQ(b.dir, dir);
        EXPECT_EQ(b.blast, row.range);
        EXPECT_EQ(b.homing, row.tracer ? 1u : 0u);
        EXPECT_EQ(b.homing_dir, row.tracer ? dir : Vec3{});
        EXPECT_EQ(b.homing_delay, row.tracer ? 100 : 0);
        EXPECT_EQ(b.owner, -1);
        EXPECT_EQ(b.pos, (Vec3{1, 2, 3}));
        // The names cross over between weapon and shot: the weapon's damage (3.5) is the shot's
        // speed, its impact (2.5) the range and its fire (1.5) the damage. Three different values
        // make a mix-up visible.
        EXPECT_EQ(b.speed, 3.5f);
        EXPECT_EQ(b.range, 2.5f);
        EXPECT_EQ(b.damage, 1.5f);
        EXPECT_EQ(b.weapon, 1);
        EXPECT_EQ(b.slow_flag, 1);
        EXPECT_EQ(b.whizz, 0);
        EXPECT_EQ(b.world_flag, 0);
    }
}

TEST(FireChannelGun, FiresOnceAndMarksAMissingWeaponFired) {
    const WeaponTable weapons = test::weapon_table({{}, {.word_68 = 0x400000}});
    Channels channels;
    Rng rng = Rng::for_level(1);
    std::vector<Shot> bullets;
    ChannelGun gun{{}, {1, 0, 0}, 1, 7, false};
    fire_channel_gun(gun, channels, weapons, rng, bullets);
    EXPECT_FALSE(gun.fired);
    set_quietly(channels, 7, 1);
    // The gun fires on the first pass. The channel is then 0 for the second and 1 again for the
    // third, so a gun that only watched for the channel to rise would fire twice.
    for (int tick = 0; tick < 3; ++tick) {
        fire_channel_gun(gun, channels, weapons, rng, bullets);
        set_quietly(channels, 7, static_cast<std::uint8_t>(tick % 2));
    }
    EXPECT_TRUE(gun.fired);
    ASSERT_EQ(bullets.size(), 1u);
    // Both flags are 1 for this weapon, which sets 0x400000 in word_68; the weapons of the
    // previous test lack that bit and give 0.
    EXPECT_EQ(bullets[0].whizz, 1);
    EXPECT_EQ(bullets[0].world_flag, 1);
    EXPECT_EQ(rng.draws, 3u);

    set_quietly(channels, 7, 1);
    // The table holds weapons 0 and 1, so weapon 2 doesn't exist. The gun still counts as fired,
    // but adds no shot and draws no random number.
    ChannelGun missing{{}, {1, 0, 0}, 2, 7, false};
    fire_channel_gun(missing, channels, weapons, rng, bullets);
    EXPECT_TRUE(missing.fired);
    EXPECT_EQ(bullets.size(), 1u);
    EXPECT_EQ(rng.draws, 3u);

    // Channel 300 never reads as set, so this gun stays unfired, although its weapon exists.
    ChannelGun past{{}, {1, 0, 0}, 1, 300, false};
    fire_channel_gun(past, channels, weapons, rng, bullets);
    EXPECT_FALSE(past.fired);
}

// Fills a record the way the builder does: a nonzero channel_a adds 0x30 to the base flags, so
// 0x101 becomes 0x131.
MarkedObject marked(std::uint16_t a, std::uint16_t b, std::uint16_t range, std::uint8_t mode) {
    MarkedObject m;
    m.base_flags = 0x101;
    m.flags = a != 0 ? 0x131 : 0x101;
    m.channel_a = a;
    m.channel_b = b;
    m.range = range;
    m.mode = mode;
    return m;
}

TEST(MarkedObjectUpdate, FollowsItsChannelsAndFadesOnlyInsideTheRange) {
    Channels channels;
    // channel_a never set: nothing changes, also the fade.
    MarkedObject idle = marked(5, 6, 10, 1);
    for (int k = 0; k < 3; ++k) idle.update({1, 0, 0}, channels);
    EXPECT_EQ(idle.flags, 0x131u);
    EXPECT_EQ(idle.fade, 0xFF);

    struct Row {
        float distance;
        std::uint8_t fade;
    };
    MarkedObject m = marked(0, 0, 100, 1);
    // Fade is 0 up to half the range and then rises towards 255 at the range: for 75 of 100 it is
    // 25/50 * 255 = 127.5, cut to 127. At 100 or beyond it keeps its last value, which is why 150
    // shows 249 and the final 100 shows 0. The rows share one object, so their order matters.
    const Row rows[] = {{10, 0}, {50, 0}, {75, 127}, {99, 249}, {150, 249}, {20, 0}, {100, 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.distance);
        m.update({0, 0, row.distance}, channels);
        EXPECT_EQ(m.fade, row.fade);
        EXPECT_EQ(m.flags, 0x101u);  // channel_b 0 never counts as set
    }

    set_quietly(channels, 5, 1);
    set_quietly(channels, 6, 1);
    // Flags start at 0 here, so the update has to rebuild them from the base flags once channel_a
    // is set. Channel_b is set too, but in mode 1 that doesn't latch the object.
    MarkedObject shown = marked(5, 6, 0, 1);
    shown.flags = 0;
    shown.update({}, channels);
    EXPECT_EQ(shown.flags, 0x131u);
    EXPECT_FALSE(shown.latch);
    // In mode 0 a set channel_b latches the object, which a step then takes as the sign to remove
    // it. Channel_a 0 means there is nothing to wait for.
    MarkedObject dropped = marked(0, 6, 0, 0);
    dropped.update({}, channels);
    EXPECT_TRUE(dropped.latch);
}

TEST(MechanismsStep, RunsEachKindAndDropsLatchedAndFinishedRecords) {
    Mechanisms m;
    m.spinners.push_back({{0.5f, 0, -0.25f}, {}, 9});
    m.channel_clears.push_back({4, 6});
    m.channel_clears.push_back({4, 0});
    m.marked = {marked(0, 0, 0, 1), marked(0, 8, 0, 0), marked(0, 0, 0, 2)};
    // The index is set so that the survivor can be recognised after the middle object has been
    // removed.
    m.marked[2].index = 2;
    m.pointers.push_back({0, {0, 0, 5}, {0, 0, 1}, false});
    m.pointers.push_back({0, {0, 0, -5}, {0, 0, 1}, false});
    // The first rule can be stopped by channel 10, the second is latched and aims at slot 80, past
    // the table's 64, and the third waits for channel 12, which is never set.
    m.rules.push_back({17, 3, 10, 0, 0, false});
    m.rules.push_back({80, 3, 0, 0, 1, false});
    m.rules.push_back({2, 12, 0, 0, 0, false});
    Channels channels;
    const WeaponTable weapons;
    Rng rng = Rng::for_level(3);
    std::vector<Shot> bullets;
    std::array<std::int32_t, 64> table{};
    set_quietly(channels, 4, 1);
    set_quietly(channels, 6, 1);
    set_quietly(channels, 8, 1);
    set_quietly(channels, 3, 1);
    m.step(channels, weapons, rng, bullets, {}, 0x99, table);
    EXPECT_EQ(m.spinners[0].value, (Vec3{0.5f, 0, -0.25f}));
    EXPECT_EQ(channels.value(6), 0);
    ASSERT_EQ(m.marked.size(), 2u);
    EXPECT_EQ(m.marked[1].index, 2);
    EXPECT_FALSE(m.pointers[0].behind);
    // The point is at the origin. The pointer at z = -5 looks along +z towards it and reports
    // behind; the one at z = 5 looks away and does not.
    EXPECT_TRUE(m.pointers[1].behind);
    ASSERT_EQ(m.rules.size(), 2u);  // the latched one leaves after its first count
    // A rule starts at 30 and counts once in the tick that starts it, which leaves 29.
    EXPECT_EQ(m.rules[0].timer, 29);
    EXPECT_EQ(table[17], 2);
    // Clearing the trigger doesn't end a running rule: it still counts down to 0 over the next 29
    // steps. Channel 9 holds the spinner at its value in the meantime.
    set_quietly(channels, 3, 0);
    set_quietly(channels, 9, 1);
    for (int k = 0; k < 29; ++k) m.step(channels, weapons, rng, bullets, {}, 0x99, table);
    EXPECT_EQ(m.spinners[0].value, (Vec3{0.5f, 0, -0.25f}));
    EXPECT_EQ(m.rules[0].timer, 0);
    // Wiping the slot shows whether a finished rule writes again. It doesn't, and it stays in the
    // list until its stop channel is set.
    table[17] = 0;
    m.step(channels, weapons, rng, bullets, {}, 0x99, table);
    EXPECT_EQ(table[17], 0);
    set_quietly(channels, 10, 1);
    m.step(channels, weapons, rng, bullets, {}, 0x99, table);
    ASSERT_EQ(m.rules.size(), 1u);
    EXPECT_EQ(m.rules[0].trigger, 12);
    // Only guns draw random numbers and there are none here, so the generator must be untouched.
    EXPECT_EQ(rng.draws, 0u);
}

TEST(MechanismsStep, ALinkThatClearsASpinnersStopChannelLetsItTurnInTheSameTick) {
    Mechanisms m;
    m.spinners.push_back({{0.5f, 0, 0}, {}, 9});
    m.channel_clears.push_back({4, 9});
    m.rules.push_back({70, 3, 0, 0, 0, false});  // a cue past the table is ignored
    m.rules.push_back({5, 3, 3, 0, 0, false});   // started and stopped at once: writes, then leaves
    Channels channels;
    set_quietly(channels, 4, 1);
    set_quietly(channels, 9, 1);
    set_quietly(channels, 3, 1);
    const WeaponTable weapons;
    Rng rng = Rng::for_level(3);
    std::vector<Shot> bullets;
    std::array<std::int32_t, 64> table{};
    m.step(channels, weapons, rng, bullets, {}, 0x99, table);
    // Links have to run before spinners within a step. The other way round the spinner would still
    // see channel 9 set and stay at 0 for this tick.
    EXPECT_EQ(channels.value(9), 0);
    EXPECT_EQ(m.spinners[0].value, (Vec3{0.5f, 0, 0}));
    // Comparing the whole table also proves that the rule with target 70 wrote into no other slot;
    // it still runs its timer like any other.
    std::array<std::int32_t, 64> cued{};
    cued[5] = 2;
    EXPECT_EQ(table, cued);
    ASSERT_EQ(m.rules.size(), 1u);
    EXPECT_EQ(m.rules[0].timer, 29);
}

TEST(KeyTrackSamplePhase, SamplesTheWholeTrackWithAtLeastOneKeySpan) {
    KeyTrack track;
    track.keys = KeyPath::read_keys(test::key_block(test::swing_keys({1, 0, 0})));
    struct Row {
        std::uint16_t length;
        std::uint16_t last;
    };
    // The last key is length - 1, held between 1 and the final key, 2 for three keys: length 0
    // still gives 1, and length 40 gives 2.
    for (const Row row : {Row{0, 1}, Row{1, 1}, Row{2, 1}, Row{3, 2}, Row{40, 2}}) {
        SCOPED_TRACE(row.length);
        track.length = row.length;
        for (const float phase : {0.0f, 0.3f, 1.0f}) {
            const auto got = track.sample_phase(phase);
            ASSERT_TRUE(got.has_value());
            // The phase is scaled by the full length, not by the last key used, so with length 40
            // a phase of 1 asks for time 40.
            EXPECT_EQ(got, track.keys.sample(0, row.last, phase * static_cast<float>(row.length), true));
        }
    }
    // A single key has no span to sample, hence no result. The path is prepared again because its
    // keys were changed directly.
    track.keys.keys.resize(1);
    track.keys.prepare();
    EXPECT_EQ(track.sample_phase(0.5f), std::nullopt);
}

// 3000 ticks of a level's mechanisms: channels toggled on a fixed schedule,
// the point circling through the marked objects' ranges.
std::uint64_t mechanism_run_hash(std::uint64_t& draws) {
    std::vector<Placement> placements;
    // Each round adds one of six kinds. Triggers are kept apart: spinners stop on 20 to 25, guns
    // fire on 30 to 35, and rules start on 50 to 55 and share stop channel 60. Links watch 70 to
    // 75 and clear the rule triggers.
    for (int k = 0; k < 6; ++k) {
        const float f = static_cast<float>(k);
        placements.push_back(
            test::spinner_placement({0.01f * f, 0.02f, -0.003f * f}, 20u + static_cast<std::uint32_t>(k)));
        placements.push_back(test::gun_placement({f, 1, -f}, {0.1f * f, 0.7f, 0.2f},
                                                 30u + static_cast<std::uint32_t>(k),
                                                 static_cast<std::uint32_t>(k % 3)));
        placements.push_back(test::marked_placement({f * 3, 0, f}, {0, f, 0}, k % 2 == 0 ? 0u : 40u,
                                                    41u + static_cast<std::uint32_t>(k % 2), 12,
                                                    static_cast<std::uint32_t>(k % 3), 0));
        // Targets go up in steps of 13, from 0 to 65, so the last rule points past the 64 cue
        // slots. Every second rule is latched.
        placements.push_back(test::rule_placement({{0, 50u + static_cast<std::uint32_t>(k)},
                                                   {1, 60},
                                                   {2, static_cast<std::uint32_t>(k * 13)},
                                                   {3, static_cast<std::uint32_t>(k % 2)}}));
        placements.push_back(test::pointer_placement({f, 0, 2}, {0, 0.5f * f, 0}, 0));
        placements.push_back(
            test::channel_clear_placement(70u + static_cast<std::uint32_t>(k), 50u + static_cast<std::uint32_t>(k)));
    }
    const Level level = test::placed_level({entity_at({0, 1, 0}, 1, 0x4)}, placements);
    Mechanisms m = build_mechanisms(placements, {}, level, 0);
    // One weapon of the tracer class, one with the long range and one with the word_68 bit, so the
    // six guns use each of them twice.
    const WeaponTable weapons = test::weapon_table({{.id_lo = 0x3C, .id_hi = 0x3B, .spread = 2.0f},
                                                    {.id_lo = 5, .id_hi = 7, .spread = 0.5f, .word_70 = 0x10000},
                                                    {.word_68 = 0x400000}});
    Channels channels;
    Rng rng = Rng::for_level(0);
    std::vector<Shot> bullets;
    std::array<std::int32_t, 64> table{};
    test::StateHasher h;
    for (std::uint32_t tick = 0; tick < 3000; ++tick) {
        // 7 and 60 share no factor, so every 60 ticks each channel from 20 to 79 is written once.
        // The value written flips every 13 ticks.
        const std::uint32_t c = 20 + (tick * 7) % 60;
        set_quietly(channels, c, static_cast<std::uint8_t>((tick / 13) % 2));
        const float angle = static_cast<float>(tick) * 0.01f;
        const Vec3 point{10.0f * console_sin(angle), 0.5f, 10.0f * console_cos(angle)};
        m.step(channels, weapons, rng, bullets, point, tick, table);
        // State goes into the hash at ticks 99, 199 and so on, 30 times in all, so a difference
        // that later evens out can still be caught.
        if (tick % 100 == 99) {
            for (const Spinner& s : m.spinners) h.add(s.value);
            for (const MarkedObject& o : m.marked) h.add(o.flags).add(o.fade).add(o.index);
            for (const ChannelRule& r : m.rules) h.add(r.timer);
            for (const Pointer& p : m.pointers) h.add(p.behind);
            // The cue slots hold 0 or 2: hashed as bytes, as they were when the table held bytes.
            std::array<std::uint8_t, 64> cue_bytes{};
            std::ranges::transform(table, cue_bytes.begin(),
                                   [](std::int32_t v) { return static_cast<std::uint8_t>(v); });
            h.add(cue_bytes);
            h.add(std::span<const std::uint8_t>(channels.values));
        }
    }
    // Nothing removes shots during the run, so they are hashed once at the end, followed by the
    // generator's count and state.
    for (const Shot& b : bullets)
        h.add(b.dir).add(b.homing_dir).add(b.blast).add(b.weapon).add(b.homing_delay).add(b.pos);
    h.add(rng.draws).add(rng.a).add(rng.b);
    draws = rng.draws;
    return h.value();
}

TEST(MechanismsStep, Runs3000TicksToTheFrozenHash) {
    std::uint64_t draws = 0;
    const std::uint64_t hash = mechanism_run_hash(draws);
    EXPECT_EQ(draws, 18u);  // six guns, three draws each
    // The number is recorded from a run and can't be worked out by hand. A change to the order of
    // work in a step, to the float arithmetic or to the random draws will alter it; the smaller
    // tests above help to tell which.
    EXPECT_EQ(hash, 2412265571369081500u);
}

TEST(BuildMechanisms, ReadTheKindsFromALevelArchive) {
    const auto level = Level::parse(test::mechanism_archive());
    ASSERT_TRUE(level.has_value()) << level.error().message();
    const auto primary = level->primary_part();
    ASSERT_TRUE(primary.has_value());
    const LevelPart& part = level->parts[*primary];
    const Mechanisms m = build_mechanisms(part.placements, part.raw_blocks, *level, *primary);
    EXPECT_EQ(m.spinners.size(), 1u);
    EXPECT_EQ(m.channel_clears.size(), 1u);
    EXPECT_EQ(m.guns.size(), 1u);
    EXPECT_EQ(m.rules.size(), 1u);
    EXPECT_EQ(m.pointers.size(), 1u);
    // The archive's track must find its key block among the part's raw blocks, which is why those
    // are handed to the builder as well.
    ASSERT_EQ(m.tracks.size(), 1u);
    EXPECT_EQ(m.tracks[0].keys.keys.size(), 3u);
    ASSERT_EQ(m.marked.size(), 3u);
    // The three marked objects cover the three sources of a model id: the entity's own id, one
    // made from the primary part and index 1, and 0 where there is no entity.
    EXPECT_EQ(m.marked[0].model_id, 0x44u);
    EXPECT_EQ(m.marked[0].base_flags, 0x101u);
    EXPECT_EQ(m.marked[1].model_id, 0x80000000u | static_cast<std::uint32_t>(*primary) << 16 | 1u);
    EXPECT_EQ(m.marked[1].flags, 0x38u);
    EXPECT_EQ(m.marked[2].model_id, 0u);
}

}  // namespace
}  // namespace gw::objects
