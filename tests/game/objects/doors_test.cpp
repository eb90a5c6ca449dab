/*
 * Checks how doors are built from placements and how they then react, move, lock, follow their
 * group and report themselves. Most tests build a few doors from specs, set fields directly where
 * a state is needed, and call the door methods by hand in place of the game's tick. `react` marks
 * a door busy and `sync_groups` clears that mark, so a test that wants a second reaction from the
 * same door has to sync in between. Positions along the path run from 0 to 1; a one-way door is
 * closed at 0, a two-way door at 0.5.
 */
#include "game/objects/doors.hpp"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/objects/matrix_rows.hpp"
#include "support/game/objects/door_kit.hpp"

namespace gw::objects {
namespace {

namespace tag = test::door_tag;
using test::DoorSpec;

// A level with one door panel per spec, the key-path blocks 0 (two-way, three
// keys), 1 (one-way, two keys) and 2 (one key and trailing bytes), and the doors built.
struct Built {
    Level level;
    std::vector<std::vector<std::uint8_t>> blocks;
    std::vector<Placement> placements;
    Doors doors;
    Channels channels;
    std::vector<DoorSound> sounds;
};

// The last argument of `Doors::build` is the part index, which ends up in each door's `glist`. The
// open channels are not set here, so a door that starts open leaves its channel at 0 until a test
// calls `set_open_channels`.
Built build(const std::vector<DoorSpec>& specs) {
    Built b;
    b.level = test::door_level(specs.size());
    b.blocks = {test::key_block(test::swing_keys({0, 0, 0})), test::key_block(test::one_way_keys({0, 0, 0})),
                test::key_block(std::vector<PathKey>{{Quat{}, {0, 0, 0}}}, 20)};
    for (const DoorSpec& s : specs) b.placements.push_back(test::door_placement(s));
    b.doors = Doors::build(b.placements, b.blocks, b.level, 0);
    return b;
}

// Leaves the remaining spec fields at their defaults. `key_count` is what the placement declares
// and need not match the block, which some tests use.
DoorSpec spec(std::uint32_t kind_word, std::vector<PlacementParam> tags, std::uint16_t key_count, std::uint16_t block) {
    DoorSpec s;
    s.kind_word = kind_word;
    s.tags = std::move(tags);
    s.key_count = key_count;
    s.block = block;
    return s;
}
// The kind goes in front because the first pair of a tag is the one that counts, so a kind passed
// in `tags` would have no effect.
DoorSpec two_way(std::vector<PlacementParam> tags = {}) {
    tags.insert(tags.begin(), {tag::KIND, 0});
    return spec(0xDB, tags, 3, 0);
}
// Kinds 1 and 2 both run from key 0, closed, to key 1, open.
DoorSpec one_way(std::uint32_t kind, std::vector<PlacementParam> tags = {}) {
    tags.insert(tags.begin(), {tag::KIND, kind});
    return spec(0xDB, tags, 2, 1);
}

TEST(Doors, BuildFromTheDoorPlacementsOnly) {
    std::vector<DoorSpec> specs{
        spec(0xDB | 0x2000, {}, 3, 0),
        spec(0xDB | 0x8000, {}, 3, 0),
        two_way({{tag::GROUP, 0x10007},
                 {tag::CH_OPEN, 0x20005},
                 {tag::CH_LOCK, 9},
                 {tag::NEAR_OPEN, 0x100},
                 {tag::SND_OPEN, 11},
                 {tag::SND_CLOSE, 12},
                 {tag::SND_LOCKED, 13},
                 {tag::FLAGS, 0x20},
                 {tag::FLAGS_B, 0x10001},
                 {tag::APPROACH, 0x102},
                 {tag::LOCKED, 0x101},
                 {tag::CH_OPEN, 6}}),
        spec(0x12, {}, 3, 0),
        one_way(1, {{tag::FLAGS, 0x04}}),
        two_way(),
        spec(0xDB, {{tag::KIND, 1}}, 0, 0),
    };
    // Gives this one-way door a speed of 1 / 10 of its path per tick.
    specs[4].frames = 10;
    specs[4].entity_index = 9;  // past the part's objects: no map object
    specs[4].position = {3, 4, 5};
    // Too few frames for a two-way door: its speed comes out infinite, as checked below.
    specs[5].frames = 3;
    const Built b = build(specs);
    // Placements 0 and 1 have the door kind but an extra bit, 0x2000 or 0x8000, that rules them
    // out, and placement 3 is of another kind. Door indices therefore differ from placement
    // indices.
    EXPECT_EQ(door_placement_indices(b.placements), (std::vector<std::size_t>{2, 4, 5, 6}));
    ASSERT_EQ(b.doors.doors.size(), 4u);
    EXPECT_EQ(b.doors.contacts.size(), 4u);

    const Door& a = b.doors.doors[0];
    EXPECT_EQ(a.placement, 2u);
    // 0x10007 cut to its low 16 bits.
    EXPECT_EQ(a.grp, 7);
    EXPECT_EQ(a.ch_open, 5);  // the first pair of a tag counts, low 16 bits
    EXPECT_EQ(a.ch_lock, 9);
    // The value 0x100 has an empty low byte and still counts as set, so this tag is not cut to 8
    // bits as the approach is, where 0x102 gives 2.
    EXPECT_TRUE(a.near_open);
    // 0x20 comes from the flags tag, and the second flags tag adds bit 0, the spline bit.
    EXPECT_EQ(a.flags, 0x21);
    EXPECT_EQ(a.appr, 2);
    EXPECT_EQ(a.locked, 1);
    EXPECT_EQ(a.kind, 0);
    EXPECT_EQ(a.state, DOOR_CLOSED);
    EXPECT_EQ(a.pos01, 0.5f);
    EXPECT_EQ(a.speed, 0.5f / 7.0f);
    EXPECT_EQ(a.swing, 1.0f);  // key 0's z axis points along -x of the middle key
    EXPECT_EQ(a.last_key, 2);
    // The top bit, the part index shifted by 16 and the object index, both 0 here.
    EXPECT_EQ(a.glist, 0x80000000u);
    EXPECT_EQ(a.sph_r, 0.6f);
    EXPECT_TRUE(a.passable);
    EXPECT_EQ(row(a.transform, 0), (Vec3{1, 0, 0}));  // the middle key
    EXPECT_EQ(a.ref_inverse[2][2], 1.0f);
    EXPECT_NEAR(a.sph_pos.x, 0.5, 1e-6);
    EXPECT_NEAR(a.sph_pos.y, 1.0, 1e-6);

    const Door& one = b.doors.doors[1];
    EXPECT_EQ(one.kind, 1);
    // Flag 0x04 makes the door start open, so its position is 1 and its pose is that of the last
    // key.
    EXPECT_EQ(one.state, DOOR_OPEN);
    EXPECT_EQ(one.pos01, 1.0f);
    EXPECT_EQ(one.speed, 0.1f);
    EXPECT_EQ(one.swing, 0.0f);
    // With no map object there is no shape and no sphere, and the centre falls back to the
    // placement's position.
    EXPECT_EQ(one.sph_r, 0.0f);
    EXPECT_EQ(one.glist, 0u);
    EXPECT_EQ(one.local_centre, (Vec3{3, 4, 5}));
    EXPECT_EQ(one.pos, (Vec3{3, 4, 5}));
    EXPECT_NEAR(one.transform[0][2], -1.0, 1e-6);  // sampled at its open end

    EXPECT_EQ(b.doors.doors[2].speed, std::numeric_limits<float>::infinity());
    const Door& none = b.doors.doors[3];
    EXPECT_FALSE(none.path.has_value());
    // The last key is the key count less one in 16 bits, so a count of 0 wraps to 0xFFFF. With no
    // path there is nothing to sample at it, and the pose comes from the placement alone.
    EXPECT_EQ(none.last_key, 0xFFFF);
    EXPECT_EQ(none.ref_inverse, Mat4{});
    EXPECT_EQ(none.transform, rotation_from_angles_b({}, {}));

    Channels ch;
    // A copy, because `b` is const and the door needs an open channel. Door 1 starts open, so its
    // channel goes to 1 with the frame number passed in.
    Doors starts = b.doors;
    starts.doors[1].ch_open = 40;
    starts.set_open_channels(ch, 3);
    EXPECT_EQ(ch.value(40), 1);
    EXPECT_EQ(ch.set_frames[40], 3u);
}

// Takes the same route as the other build test, but with placements and key blocks that the level
// parser has read, and with the real index of the primary part instead of 0.
TEST(Doors, BuildFromALevelReadFromItsBytes) {
    const auto level = Level::parse(test::door_archive());
    ASSERT_TRUE(level.has_value()) << level.error().message();
    const std::size_t primary = level->primary_part().value();
    const LevelPart& part = level->parts[primary];
    const Doors doors = Doors::build(part.placements, part.raw_blocks, *level, primary);
    ASSERT_EQ(doors.doors.size(), 2u);
    const Door& two = doors.doors[0];
    EXPECT_EQ(two.placement, 0u);
    ASSERT_TRUE(two.path.has_value());
    EXPECT_EQ(two.path->keys.size(), 3u);
    EXPECT_EQ(two.swing, 1.0f);
    EXPECT_EQ(two.ch_open, 12);
    EXPECT_EQ(two.snd_close, 41);
    EXPECT_EQ(two.sph_r, 0.6f);
    EXPECT_EQ(two.glist, 0x80000000u | static_cast<std::uint32_t>(primary) << 16);
    const Door& one = doors.doors[1];
    // The placement between the two doors yields no door.
    EXPECT_EQ(one.placement, 2u);
    EXPECT_EQ(one.path->keys.size(), 2u);  // the trailing bytes fill no key
    EXPECT_EQ(one.speed, 1.0f / 30.0f);
    EXPECT_EQ(one.ch_lock, 20);
    // The second door's panel is object 1 of the part, in the low bits.
    EXPECT_EQ(one.glist, 0x80000000u | static_cast<std::uint32_t>(primary) << 16 | 1u);
}

// An actor standing still at p with the given flags.
DoorActor standing(Vec3 p, std::uint8_t touch = 1, std::uint8_t push = 0) {
    return {p, p, 0.3f, {p.x, p.y + 0.5f, p.z}, {p.x, p.y - 0.5f, p.z}, 0.3f, p, touch, push};
}

// Each row puts a newly built door into a state, fires one event and checks the state and
// direction that follow. The event is a use, a single tick or a contact, and nothing is synced
// afterwards.
TEST(Doors, FollowTheirStateTable) {
    struct Row {
        const char* name;
        DoorSpec spec;
        std::function<void(Door&, Channels&)> setup;
        std::function<void(Built&)> event;
        std::uint16_t state;
        float dir;
    };
    auto react_from = [](Vec3 p) { return [p](Built& b) { b.doors.react(0, p, false, b.channels, 1, b.sounds); }; };
    auto tick = [](Built& b) { b.sounds = b.doors.tick_door(0, b.channels, {}, 1); };
    auto contact_at = [](Vec3 p) {
        return [p](Built& b) {
            const DoorActor a = standing(p);
            b.sounds = b.doors.step(std::span(&a, 1), b.channels, 1, std::nullopt);
        };
    };
    // Puts the door at a point of its path, moving or at rest. The pose has to be sampled along
    // with it, because contacts are judged against the transform. For a two-way door at 0.8 the
    // key time is 2 · 0.8 = 1.6, which is 0.6 of the quarter turn past the middle key, or 54°. The
    // door must have a path that holds its keys.
    auto at = [](std::uint16_t state, float pos01, float dir) {
        return [=](Door& d, Channels&) {
            d.state = state;
            d.pos01 = pos01;
            d.dir = dir;
            d.transform = *d.path->sample(0, d.last_key, static_cast<float>(d.last_key) * pos01, false);
        };
    };
    auto nothing = [](Door&, Channels&) {};
    // Opening sends a one-way door toward 1, and a two-way door to either end depending on the
    // opener's side. Closing sends a two-way door back to 0.5 from where it stands: from 1 the
    // direction is -1, from 0.3 it is 1. The direction is kept once the door comes to rest.
    const Row rows[] = {
        {"closed, react, one-way", one_way(1), nothing, react_from({0, 0, 1}), DOOR_OPENING, 1.0f},
        {"closing, react, one-way", one_way(2), at(DOOR_CLOSING, 0.5f, -1), react_from({0, 0, 1}), DOOR_OPENING, 1.0f},
        {"closed, react, two-way from +z", two_way(), nothing, react_from({0, 0, 1}), DOOR_OPENING, 1.0f},
        {"closed, react, two-way from -z", two_way(), nothing, react_from({0, 0, -1}), DOOR_OPENING, -1.0f},
        {"open, react, one-way", one_way(1), at(DOOR_OPEN, 1, 1), react_from({0, 0, 1}), DOOR_CLOSING, -1.0f},
        {"open, react, two-way, opener clear", two_way(), at(DOOR_OPEN, 1, 1), react_from({0, 0, 3}), DOOR_CLOSING,
         -1.0f},
        {"opening below the middle, react, two-way", two_way(), at(DOOR_OPENING, 0.3f, -1), react_from({0, 0, 3}),
         DOOR_CLOSING, 1.0f},
        {"opening passes the end, two-way", two_way(), at(DOOR_OPENING, 0.98f, 1), tick, DOOR_OPEN, 1.0f},
        {"opening passes the start, two-way", two_way(), at(DOOR_OPENING, 0.02f, -1), tick, DOOR_OPEN, -1.0f},
        {"opening passes 1, one-way", one_way(1), at(DOOR_OPENING, 0.98f, 1), tick, DOOR_OPEN, 1.0f},
        {"closing passes 0, one-way", one_way(2), at(DOOR_CLOSING, 0.02f, -1), tick, DOOR_CLOSED, -1.0f},
        {"closing within speed of the middle, two-way", two_way(), at(DOOR_CLOSING, 0.55f, -1), tick, DOOR_CLOSED,
         -1.0f},
        {"closing touched, kind 2", one_way(2), at(DOOR_CLOSING, 0.5f, -1), contact_at({0.3f, 1, 0.3f}), DOOR_OPENING,
         1.0f},
        // At pos01 0.8 the door stands 54° round; f = -(lz · swing).
        {"closing touched behind, two-way", two_way(), at(DOOR_CLOSING, 0.8f, -1), contact_at({0.4f, 1, 0.3f}),
         DOOR_OPENING, 1.0f},
        {"opening touched in front, two-way", two_way(), at(DOOR_OPENING, 0.8f, 1), contact_at({0.1f, 1, -0.3f}),
         DOOR_CLOSING, -1.0f},
        {"open for 360 ticks, nobody near", one_way(1),
         [at](Door& d, Channels& c) {
             at(DOOR_OPEN, 1, 1)(d, c);
             // One short of the limit, so the single tick of this row reaches 360.
             d.open_timer = 359;
         },
         tick, DOOR_CLOSING, -1.0f},
        {"closed, open channel set", one_way(1, {{tag::CH_OPEN, 5}}), [](Door&, Channels& c) { c.set(5, 1, 0); }, tick,
         DOOR_OPENING, 1.0f},
        {"open, open channel cleared", one_way(1, {{tag::CH_OPEN, 5}}), at(DOOR_OPEN, 1, 1), tick, DOOR_CLOSING, -1.0f},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Built b = build({r.spec});
        // Runs on the built door, since building would overwrite the state and pose it sets.
        r.setup(b.doors.doors[0], b.channels);
        r.event(b);
        EXPECT_EQ(b.doors.doors[0].state, r.state);
        EXPECT_EQ(b.doors.doors[0].dir, r.dir);
    }
}

// The lock channel is a one-time key. While it is clear a use is refused with the locked sound;
// when it rises the door opens by itself, sends one message and forgets the channel.
TEST(Doors, OpenOnceWhenTheirLockChannelRisesAndNeverLockAgain) {
    Built b = build({one_way(1, {{tag::CH_LOCK, 9}, {tag::SND_LOCKED, 33}, {tag::SND_OPEN, 31}})});
    Doors& doors = b.doors;
    EXPECT_FALSE(doors.react(0, std::nullopt, false, b.channels, 0, b.sounds));
    EXPECT_EQ(b.sounds, (std::vector<DoorSound>{{33, {0, 0, 0}}}));
    // Kept apart from `b.sounds`, which already holds the locked sound, so that only the sounds of
    // the ticks are compared.
    std::vector<DoorSound> heard;
    for (std::uint32_t frame = 1; frame < 100; ++frame) {
        if (frame == 3) b.channels.set(9, 1, frame);
        // By now the door has dropped the channel, so lowering it changes nothing.
        if (frame == 50) b.channels.set(9, 0, frame);
        doors.snapshot_channels(b.channels);
        doors.reset_group_state();
        for (const DoorSound& s : doors.tick_door(0, b.channels, {}, frame)) heard.push_back(s);
        doors.sync_groups();
    }
    EXPECT_EQ(doors.messages, (std::vector<DoorMessage>{{0x2000003, 180.0f}}));
    EXPECT_EQ(heard, (std::vector<DoorSound>{{31, {0, 0, 0}}}));
    EXPECT_EQ(doors.doors[0].ch_lock, 0);
    // The loop ends after 99 frames, well before the 360 ticks after which an open door closes by
    // itself.
    EXPECT_EQ(doors.doors[0].state, DOOR_OPEN);
    // With the channel down again the door still closes and opens.
    EXPECT_TRUE(doors.react(0, std::nullopt, false, b.channels, 100, b.sounds));
    EXPECT_EQ(doors.doors[0].state, DOOR_CLOSING);

    // An open door whose lock channel is clear still closes.
    Built open = build({one_way(1, {{tag::CH_LOCK, 9}, {tag::FLAGS, 0x04}})});
    // The lock only guards opening. Flag 0x04 starts this door open with its lock channel still at
    // 0.
    EXPECT_TRUE(open.doors.react(0, std::nullopt, false, open.channels, 0, open.sounds));
    EXPECT_EQ(open.doors.doors[0].state, DOOR_CLOSING);
}

TEST(Doors, RefuseOpenersFromTheWrongSideAndActorsThatRespectLocks) {
    // The door's z axis is +z: o = (pos - opener)·z is negative for openers at +z.
    Built b = build({one_way(1, {{tag::APPROACH, 1}, {tag::SND_LOCKED, 33}}), one_way(1, {{tag::LOCKED, 1}})});
    Doors& doors = b.doors;
    // The opener at z = 2 gives o = (0 - 2) · 1 = -2, which this approach value refuses. The one
    // at z = -2 below gives 2 and passes.
    EXPECT_FALSE(doors.react(0, Vec3{0, 0, 2}, false, b.channels, 0, b.sounds));
    EXPECT_EQ(b.sounds, (std::vector<DoorSound>{{33, {0, 0, 0}}}));
    EXPECT_EQ(doors.doors[0].appr, 1);
    // A refused use starts no cooldown, so the next one can follow at once.
    EXPECT_EQ(doors.doors[0].cooldown, 0);
    EXPECT_TRUE(doors.react(0, Vec3{0, 0, -2}, false, b.channels, 0, b.sounds));
    EXPECT_EQ(doors.doors[0].appr, 0);  // cleared by the first opening that passes

    // The third argument says whether the opener respects locks. The refusal leaves the door free
    // of the busy mark, so the second try in the same tick can still go through.
    EXPECT_FALSE(doors.react(1, std::nullopt, true, b.channels, 0, b.sounds));
    EXPECT_EQ(doors.doors[1].flags & DOOR_BUSY, 0);
    EXPECT_TRUE(doors.react(1, std::nullopt, false, b.channels, 0, b.sounds));
    EXPECT_EQ(doors.doors[1].cooldown, 2);
    // No `sync_groups` has run since the last reaction, so the door is still busy.
    EXPECT_FALSE(doors.react(1, std::nullopt, false, b.channels, 0, b.sounds));  // busy this tick
}

// The door keeps a channel number the table doesn't have. Such a channel never rises, so the door
// stays locked and must not be taken for one without a lock.
TEST(Doors, StayLockedOnALockChannelPastTheChannelTable) {
    Built b = build({one_way(1, {{tag::CH_LOCK, 300}, {tag::SND_LOCKED, 33}})});
    for (std::uint32_t frame = 1; frame < 20; ++frame) {
        b.channels.set(300, 1, frame);  // ignored: there is no channel 300
        b.doors.snapshot_channels(b.channels);
        b.doors.tick_door(0, b.channels, {}, frame);
        b.doors.sync_groups();
    }
    EXPECT_TRUE(b.doors.messages.empty());
    EXPECT_FALSE(b.doors.react(0, std::nullopt, false, b.channels, 20, b.sounds));
    EXPECT_EQ(b.sounds, (std::vector<DoorSound>{{33, {0, 0, 0}}}));
    EXPECT_EQ(b.doors.doors[0].state, DOOR_CLOSED);
}

// A path that falls short of the declared keys is not sampled at all, so the panel stays at its
// placement while the state still moves on to open.
TEST(Doors, KeepTheirPoseWhenTheyDeclareMoreKeysThanTheirBlockHolds) {
    DoorSpec longer = one_way(1);
    longer.key_count = 3;  // block 1 holds two keys
    longer.position = {1, 2, 3};
    Built b = build({longer});
    const Mat4 pose = b.doors.doors[0].transform;
    EXPECT_EQ(pose, rotation_from_angles_b({}, {1, 2, 3}));
    EXPECT_EQ(b.doors.doors[0].ref_inverse, Mat4{});
    EXPECT_TRUE(b.doors.react(0, std::nullopt, false, b.channels, 0, b.sounds));
    for (std::uint32_t frame = 1; frame < 40; ++frame) {
        b.doors.tick_door(0, b.channels, {}, frame);
        // Clears the busy mark left by the use, without which the door would not be free to move
        // on.
        b.doors.sync_groups();
    }
    EXPECT_EQ(b.doors.doors[0].state, DOOR_OPEN);
    EXPECT_EQ(b.doors.doors[0].transform, pose);
}

// One step overshoots by an infinite amount, so the position has to be put exactly on 1 when
// opening and on 0.5 when closing. Otherwise it would stay infinite and the door would never
// settle.
TEST(Doors, TwoWayDoorsWithAnInfiniteSpeedCloseInOneTick) {
    DoorSpec fast = two_way({{tag::SND_CLOSE, 12}, {tag::SND_OPEN, 11}});
    fast.frames = 2;
    Built b = build({fast});
    Doors& doors = b.doors;
    ASSERT_EQ(doors.doors[0].speed, std::numeric_limits<float>::infinity());
    doors.react(0, Vec3{0, 0, 1}, false, b.channels, 0, b.sounds);
    // Without this the door would still be busy when it is used again below.
    doors.sync_groups();
    std::vector<DoorSound> heard = b.sounds;
    auto run = [&](std::uint32_t frame) {
        for (const DoorSound& s : doors.tick_door(0, b.channels, {}, frame)) heard.push_back(s);
        doors.sync_groups();
    };
    run(1);
    EXPECT_EQ(doors.doors[0].state, DOOR_OPEN);
    EXPECT_EQ(doors.doors[0].pos01, 1.0f);
    // A list of its own, because `b.sounds` was already copied into `heard`.
    std::vector<DoorSound> closing;
    doors.react(0, Vec3{0, 0, 5}, false, b.channels, 2, closing);
    doors.sync_groups();
    for (const DoorSound& s : closing) heard.push_back(s);
    // Runs past the tick that closes the door: a door that swung through the middle and back would
    // show up as a wrong state or an extra sound.
    for (std::uint32_t frame = 3; frame < 10; ++frame) run(frame);
    EXPECT_EQ(doors.doors[0].state, DOOR_CLOSED);
    EXPECT_EQ(doors.doors[0].pos01, 0.5f);
    EXPECT_EQ(heard, (std::vector<DoorSound>{{11, {0, 0, 0}}, {12, {0, 0, 0}}}));
}

// A handled contact sets the cooldown to 2, and it drops by one before the next contact is judged.
// The second tick finds 1 and skips the contact, the third finds 0 and handles it again.
TEST(Doors, IgnoreContactsForOneTickAfterAReaction) {
    Built b = build({two_way()});
    Doors& doors = b.doors;
    const DoorActor a = standing({0.5f, 1, 0.2f});
    std::vector<std::uint16_t> cooldowns;
    for (std::uint32_t frame = 1; frame <= 4; ++frame) {
        doors.tick_door(0, b.channels, {}, frame);
        doors.step(std::span(&a, 1), b.channels, frame, std::nullopt);
        // Read after the contact step, so the list shows the value each tick leaves behind.
        cooldowns.push_back(doors.doors[0].cooldown);
        doors.sync_groups();
    }
    // At rest a two-way door only marks the contact: handled, skipped, handled, skipped.
    EXPECT_EQ(cooldowns, (std::vector<std::uint16_t>{2, 1, 2, 1}));
    EXPECT_EQ(doors.doors[0].state, DOOR_CLOSED);

    // Contacts count only with the touch flag or a push flag of 1.
    Built c = build({one_way(2)});
    c.doors.doors[0].state = DOOR_CLOSING;
    c.doors.doors[0].dir = -1;
    const DoorActor guards[] = {standing({0.3f, 1, 0.3f}, 0, 0), standing({0.3f, 1, 0.3f}, 0, 2)};
    c.doors.step(guards, c.channels, 1, std::nullopt);
    // Both guards are listed as contacts, but neither makes the closing door react: one has no
    // flag at all and the other a push flag of 2.
    EXPECT_EQ(c.doors.contacts[0].size(), 2u);
    EXPECT_EQ(c.doors.doors[0].state, DOOR_CLOSING);
    const DoorActor pusher = standing({0.3f, 1, 0.3f}, 0, 1);
    c.doors.step(std::span(&pusher, 1), c.channels, 2, std::nullopt);
    EXPECT_EQ(c.doors.doors[0].state, DOOR_OPENING);
}

// The open timer runs whether or not anybody is near. Nearness is looked at only when it reaches
// 360, and an actor in range then sends it back to 0 for another full wait.
TEST(Doors, CloseByThemselvesOnlyWhenNobodyIsNear) {
    Built b = build({one_way(1, {{tag::FLAGS, 0x04}})});
    Doors& doors = b.doors;
    const NearActor near{{0.5f, 1, 0.5f}, 0.4f, 0};
    // Same place, but with the mark that leaves this actor out of the near check.
    const NearActor ignored{{0.5f, 1, 0.5f}, 0.4f, 1};
    std::uint32_t frame = 0;
    auto tick = [&](std::span<const NearActor> actors) {
        ++frame;
        doors.tick_door(0, b.channels, actors, frame);
        doors.sync_groups();
    };
    // The last of these ticks reaches the limit, finds the actor and starts the timer over, which
    // the two checks below confirm.
    for (int i = 0; i < 360; ++i) tick(std::span(&near, 1));
    EXPECT_EQ(doors.doors[0].state, DOOR_OPEN);
    EXPECT_EQ(doors.doors[0].open_timer, 0);
    for (int i = 0; i < 359; ++i) tick(std::span(&ignored, 1));
    EXPECT_EQ(doors.doors[0].state, DOOR_OPEN);
    tick(std::span(&ignored, 1));
    EXPECT_EQ(doors.doors[0].state, DOOR_CLOSING);

    // keep_open doors never close by themselves.
    Built keep = build({one_way(1, {{tag::FLAGS, 0x24}})});
    for (std::uint32_t f = 1; f < 1000; ++f) keep.doors.tick_door(0, keep.channels, {}, f);
    EXPECT_EQ(keep.doors.doors[0].state, DOOR_OPEN);
}

// `first_touch` answers true with the message id once per door. It stays quiet for a locked door,
// for a door whose group counts as open, and while it is suppressed.
TEST(Doors, TellThePlayerOnceAboutAClosedDoor) {
    Built b = build({one_way(1), one_way(1, {{tag::GROUP, 4}}), one_way(1, {{tag::GROUP, 4}}),
                     one_way(1, {{tag::CH_LOCK, 8}}), one_way(1)});
    Doors& doors = b.doors;
    EXPECT_EQ(doors.first_touch(0, false, b.channels), std::make_pair(true, 0x200000Bu));
    EXPECT_EQ(doors.first_touch(0, false, b.channels).first, false);
    // Both group members are closed themselves, so it is the group's state that silences them.
    doors.group_state[4] = DOOR_OPEN;
    EXPECT_FALSE(doors.first_touch(1, false, b.channels).first);
    EXPECT_FALSE(doors.first_touch(2, false, b.channels).first);
    EXPECT_FALSE(doors.first_touch(3, false, b.channels).first);  // locked
    // Because a suppressed touch is not remembered, the next one still brings the message.
    EXPECT_FALSE(doors.first_touch(4, true, b.channels).first);   // suppressed, and not marked
    EXPECT_TRUE(doors.first_touch(4, false, b.channels).first);
}

// Shows the order inside a tick: group states are reset, doors react, each door ticks and adds its
// state, and the sync spreads the move to the other members.
TEST(Doors, MoveWithTheirGroupLeader) {
    Built b = build({one_way(1, {{tag::GROUP, 7}}), one_way(1, {{tag::GROUP, 7}}), one_way(1, {{tag::GROUP, 8}})});
    Doors& doors = b.doors;
    doors.reset_group_state();
    EXPECT_TRUE(doors.react(1, std::nullopt, false, b.channels, 0, b.sounds));
    for (std::size_t i = 0; i < 3; ++i) doors.tick_door(i, b.channels, {}, 0);
    EXPECT_EQ(doors.group_state[7], DOOR_CLOSED);  // the busy member adds nothing
    doors.sync_groups();
    // Door 1 reacted and was busy, so it kept its move and door 0 took it.
    EXPECT_EQ(doors.doors[0].state, DOOR_OPENING);
    EXPECT_EQ(doors.doors[0].dir, 1.0f);
    // In group 8 alone, so the move of group 7 passes it by.
    EXPECT_EQ(doors.doors[2].state, DOOR_CLOSED);
    for (const Door& d : doors.doors) EXPECT_EQ(d.flags & DOOR_BUSY, 0);
}

// Four doors near the same actors, of which only the first may open: the second is locked, the
// third has no such tag, and the fourth has a lock channel that is still clear.
TEST(Doors, OpenOnApproachOnlyWhenTheyMay) {
    Built b = build({one_way(1, {{tag::NEAR_OPEN, 1}}), one_way(1, {{tag::NEAR_OPEN, 1}, {tag::LOCKED, 1}}), one_way(1),
                     one_way(1, {{tag::NEAR_OPEN, 1}, {tag::CH_LOCK, 3}})});
    // The first actor is far away and the second is marked to be ignored, so the pass has to go on
    // to the third before a door opens.
    const NearActor actors[] = {{{50, 0, 0}, 0.4f, 0}, {{0.5f, 1, 0}, 0.4f, 1}, {{0.5f, 1, 0.5f}, 0.4f, 0}};
    b.doors.near_open_pass(actors, b.channels, 0);
    EXPECT_EQ(b.doors.doors[0].state, DOOR_OPENING);
    EXPECT_EQ(b.doors.doors[1].state, DOOR_CLOSED);
    EXPECT_EQ(b.doors.doors[2].state, DOOR_CLOSED);
    EXPECT_EQ(b.doors.doors[3].state, DOOR_CLOSED);
}

// Records what the step asks of the body code and answers from the kit's test.
class RecordingShapeTest : public test::NearCornerShapeTest {
public:
    // Mutable because `touches` is const and still has to record its arguments.
    mutable std::vector<std::pair<float, float>> calls;
    bool touches(std::span<const world::Triangle> triangles, Vec3 top, Vec3 bottom, float radius,
                 float margin) const override {
        calls.push_back({radius, margin});
        return NearCornerShapeTest::touches(triangles, top, bottom, radius, margin);
    }
};

// The sphere is tested first and the triangles only for actors inside it. A door whose model isn't
// in the table counts every actor in its sphere.
TEST(Doors, TestTheirShapeOnlyForActorsInsideTheirSphere) {
    Built b = build({one_way(2), one_way(2)});
    b.doors.doors[1].glist = 0x1234;  // no such model: contact by the sphere alone
    // A running cooldown keeps the doors from reacting, while the contacts are still listed.
    for (Door& d : b.doors.doors) d.cooldown = 5;
    ModelTriangles models;
    // The panel in its own frame: 1 m wide along x, 2 m high.
    models[0x80000000u] = {{{0, 0, 0}, {1, 0, 0}, {1, 2, 0}}, {{0, 0, 0}, {1, 2, 0}, {0, 2, 0}}};
    const RecordingShapeTest shape;
    const DoorActor actors[] = {standing({0.5f, 1, 0.9f}, 1), standing({0.3f, 1, 0.1f}, 0, 1), standing({40, 0, 0}, 1)};
    b.doors.step(actors, b.channels, 1, DoorShapes{models, shape});
    // The first actor is inside the sphere but clear of the panel's corners.
    EXPECT_EQ(b.doors.contacts[0].size(), 1u);
    EXPECT_EQ(b.doors.contacts[1].size(), 2u);
    // Only door 0 has triangles, and the actor at x = 40 never gets past the sphere, which leaves
    // two calls.
    ASSERT_EQ(shape.calls.size(), 2u);
    // The player's radius grows by 0.02 before the test, 0.3 to 0.32, while the pushing guard
    // keeps 0.3.
    EXPECT_FLOAT_EQ(shape.calls[0].first, 0.32f);
    EXPECT_FLOAT_EQ(shape.calls[0].second, 0.42f);
    EXPECT_FLOAT_EQ(shape.calls[1].first, 0.3f);
}

TEST(Doors, TouchTheirShapeThroughTheCapsulePush) {
    ModelTriangles models;
    models[0x80000000u] = {{{0, 0, 0}, {1, 0, 0}, {1, 2, 0}}, {{0, 0, 0}, {1, 2, 0}, {0, 2, 0}}};
    const CapsulePushShapeTest shape;
    struct Row {
        const char* name;
        DoorActor actor;
        std::size_t contacts;
    };
    // Radius 0.3 a little over 0.3 m from the panel: the player's extra 0.02 reaches it, a guard's doesn't.
    const Row rows[] = {
        {"player 0.31 m away", standing({0.5f, 1, 0.31f}, 1), 1},
        {"pushing guard 0.31 m away", standing({0.5f, 1, 0.31f}, 0, 1), 0},
        {"pushing guard 0.29 m away", standing({0.5f, 1, 0.29f}, 0, 1), 1},
        {"player behind the panel", standing({0.5f, 1, -0.31f}, 1), 1},
    };
    for (const Row& row : rows) {
        Built b = build({one_way(2)});
        b.doors.doors[0].cooldown = 5;
        b.doors.step(std::span(&row.actor, 1), b.channels, 1, DoorShapes{models, shape});
        EXPECT_EQ(b.doors.contacts[0].size(), row.contacts) << row.name;
    }
}

// Runs `write` with the variable set and returns what it wrote to a temporary stream.
std::string with_variable(const char* name, const std::function<void(std::FILE*)>& write) {
    setenv(name, "", 1);
    std::FILE* f = std::tmpfile();
    write(f);
    unsetenv(name);
    std::rewind(f);
    std::string out;
    // `c` is an int so that EOF stays distinct from the byte 0xFF.
    for (int c; (c = std::fgetc(f)) != EOF;) out.push_back(static_cast<char>(c));
    std::fclose(f);
    return out;
}

TEST(Doors, WriteTheirTablesUnderTheDoorLog) {
    // Flags 0x25 are keep-open 0x20, starts-open 0x04 and spline 0x01, the bits the setup log
    // spells out for door 1.
    Built b = build({two_way(), one_way(1, {{tag::FLAGS, 0x25}})});
    const NearActor near[] = {{{0.5f, 1, 0.5f}, 0.4f, 0}};
    std::FILE* sink = std::tmpfile();
    b.doors.log_setup(nullptr, sink);
    b.doors.log_table(near, 60, sink);
    // The stream is new, so a position of 0 means that not a byte was written.
    EXPECT_EQ(std::ftell(sink), 0);  // off without the variable
    std::fclose(sink);

    const std::string setup = with_variable("GW_DOORLOG", [&](std::FILE* f) { b.doors.log_setup(nullptr, f); });
    EXPECT_EQ(setup,
              "=== GW_DOORLOG frame: 2 doors ===\n"
              "idx placement kind grp ch_open ch_lock flags     appr locked glist        in_shapes state  pos01  "
              "open_timer sph.pos                      sph.r\n"
              "0   0         0    0   0       0       0x0000 0    0      0x80000000 false     0x02  0.500 0          "
              "(   0.50,   1.00,   0.00) 0.600\n"
              "    bits: keep_open=false spline=false busy=false starts_open=false\n"
              "    matrix row3 (0.000,0.000,0.000) keys yes\n"
              "1   1         1    0   0       0       0x0025 0    0      0x80000000 false     0x04  1.000 0          "
              "(   0.50,   1.00,   0.00) 0.600\n"
              "    bits: keep_open=true spline=true busy=false starts_open=true\n"
              "    matrix row3 (0.000,0.000,0.000) keys yes\n");
    // The table isn't written every frame: 0 and 59 give nothing, while 120 below does.
    const std::string none = with_variable("GW_DOORLOG", [&](std::FILE* f) {
        b.doors.log_table(near, 0, f);
        b.doors.log_table(near, 59, f);
    });
    EXPECT_EQ(none, "");
    const std::string table = with_variable("GW_DOORLOG", [&](std::FILE* f) { b.doors.log_table(near, 120, f); });
    EXPECT_EQ(table.substr(0, table.find('\n') + 1), "=== GW_DOORLOG @ frame 120 (2 doors; 1 actors) ===\n");
    EXPECT_NE(table.find("0   0         0x02  0.500 0          false    true    (   0.50,   1.00,   0.50) r=0.40"),
              std::string::npos)
        << table;
    // The actor stands 0.5 from the sphere's centre, and 0.5² = 0.25. It is close enough to keep
    // the door from closing by itself.
    EXPECT_NE(table.find("d²=  0.25 thresh=  2.00 [BLOCKS]"), std::string::npos) << table;

    setenv("GW_DOORTRACE", "1", 1);
    testing::internal::CaptureStderr();
    b.doors.react(0, Vec3{0, 0, 1}, false, b.channels, 7, b.sounds);
    // Clears the busy mark, so the trace shows flags of 0.
    b.doors.sync_groups();
    b.doors.tick_door(0, b.channels, {}, 7);
    const std::string trace = testing::internal::GetCapturedStderr();
    unsetenv("GW_DOORTRACE");
    // State 0x8 is opening, but the position still reads 0.5000, so the line is written before
    // this tick moves the door. The speed is 0.5 / 7 ≈ 0.0714.
    EXPECT_EQ(trace, "[doortrace] #0 f7 state 0x8 pos01 0.5000 dir 1.0 speed 0.0714 flags 0x0\n");
}

}  // namespace
}  // namespace gw::objects
