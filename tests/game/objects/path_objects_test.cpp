/*
 * Checks how movers and rotators are built from level placements and key blocks, and how a rotator
 * then behaves tick by tick. Building picks placements by their kind word, reads tags and key
 * data, and keeps each object's index in the placement list. Stepping a rotator tests whether the
 * target is in view and moves it between Sweep, Alarm, Return and Off. It reports through
 * channels, sound voices and a list of notes that the caller owns and clears. Most stepping tests
 * use channel 60 for the alarm and 61 to switch the rotator off.
 */
#include "game/objects/path_objects.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#ifdef GW_HAVE_EIGEN
#include <Eigen/Geometry>
#endif

#include "game/objects/quiet_channels.hpp"
#include "support/game/objects/use_path_kit.hpp"
#include "support/game/state_hasher.hpp"

namespace gw::objects {
namespace {

TEST(PathRotators, AreThePlacementsWhoseKindWordMaskedWithA0FFIs0x28) {
    struct Row {
        std::uint32_t kind_word;
        bool rotator;
    };
    // The mask keeps bits 15 and 13 and the low byte, so 0x0128 and 0x4028 both reduce to 0x28.
    // 0x8028 and 0x2028 keep their high bit and fail, and 0x0029 fails on the low byte.
    const Row rows[] = {{0x0028, true},  {0x0128, true},  {0x4028, true}, {0x8028, false},
                        {0x2028, false}, {0xA028, false}, {0x0029, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.kind_word);
        EXPECT_EQ(is_rotator_kind(row.kind_word), row.rotator);
        // The same word also goes through the builder, which must agree with the predicate. No key
        // blocks are given, so a rotator has to be built even without a path.
        const std::vector<Placement> one{test::of_kind(row.kind_word)};
        EXPECT_EQ(build_path_rotators(one, {}).rotators.size(), row.rotator ? 1u : 0u);
    }
}

TEST(PathRotators, TakeTheirFieldsFromTagsAndKeyWord) {
    const std::vector<std::vector<std::uint8_t>> blocks{test::turning_block({}, 0.0, 1.0, 4)};
    // After position and angles come cone degrees, beam length, alarm channel, disable channel,
    // key count, rate, block index and beam mode. The second placement names block 7 although the
    // table holds one block.
    std::vector<Placement> placements{
        test::rotator_placement({1, 2, 3}, {0, 0.5f, 0}, 90, -12, 60, 61, 4, 30, 0, 1),
        test::rotator_placement({}, {}, 0, 5, 0, 0, 4, 0, 7),
    };
    // Tag 5 decides by its low byte, so 0x100 still means a camera while 1 does not. Of 0x1203 in
    // tag 6 only the 3 reaches the group, and tag 8 gives the channel.
    placements[0].params.push_back({5, 0x100});
    placements[0].params.push_back({6, 0x1203});
    placements[0].params.push_back({8, 70});
    placements[1].params.push_back({5, 1});
    const PathRotators built = build_path_rotators(placements, blocks);
    ASSERT_EQ(built.rotators.size(), 2u);
    const PathRotator& r = built.rotators[0];
    EXPECT_EQ(r.keys.keys.size(), 4u);
    EXPECT_EQ(r.last_key, 3);
    // With last key 3 and rate 30 this is 3 / 60 * 2, about 0.1. A larger rate value therefore
    // means a smaller advance.
    EXPECT_EQ(r.advance, 3.0f * 0.016666668f * (60.0f / 30.0f));
    // The factor is half a degree in radians, so a cone of 90 degrees is stored as the sine and
    // cosine of 45. The cosine is the sine taken a quarter turn further on, and the exact compare
    // relies on using that same route.
    EXPECT_EQ(r.cone_sin, console_sin(90.0f * 0.0087266471f));
    EXPECT_EQ(r.cone_cos, console_sin(90.0f * 0.0087266471f + 1.5707964f));
    // A negative length is kept as it is, and the reach starts out equal to it.
    EXPECT_EQ(r.beam_length, -12.0f);
    EXPECT_EQ(r.beam_reach, -12.0f);
    EXPECT_EQ(r.beam_mode, 1u);
    EXPECT_EQ(r.alarm_channel, 60);
    EXPECT_EQ(r.disable_channel, 61);
    EXPECT_EQ(r.channel, 70);
    EXPECT_EQ(r.group, 3);
    EXPECT_TRUE(r.is_camera);  // low byte of tag 5 is 0
    // The rotation is derived from the finished matrix, not from the angles directly, so the two
    // describe the same pose from the start.
    EXPECT_EQ(r.transform, rotation_from_angles_b({0, 0.5f, 0}, {1, 2, 3}));
    EXPECT_EQ(r.rotation, matrix_to_quat(r.transform));
    EXPECT_EQ(r.state, RotatorState::Sweep);
    // Rate 0 gives no advance; a key-path index past the table still builds, without keys.
    const PathRotator& still = built.rotators[1];
    EXPECT_EQ(still.advance, 0.0f);
    EXPECT_TRUE(still.keys.keys.empty());
    EXPECT_FALSE(still.is_camera);
}

TEST(PathMovers, SkipEmptyPathsAndRoundTheStopTimeDown) {
    const std::vector<std::vector<std::uint8_t>> blocks{test::turning_block({}, 0.0, 1.0, 4),
                                                        std::vector<std::uint8_t>(27, 0)};
    // Tag 5 carries the requested stop time. It is cut down to a whole number of periods T, where
    // T is the last key over the rate: 4 / 1.5 is 2.67, so two periods, 3.0.
    auto mover = [](std::uint16_t count, std::uint16_t rate, std::uint16_t block, std::uint32_t stop) {
        return test::placement({.kind_word = 0xE2,
                                .tags = {{5, stop}, {2, 4}, {3, 9}, {0, 1}},
                                .key_count = count,
                                .rate = rate,
                                .block = block});
    };
    const std::vector<Placement> placements{
        mover(0, 2, 0, 4),  // no keys declared
        mover(4, 2, 2, 4),  // item past the table
        mover(4, 2, 1, 4),  // item shorter than one key
        mover(4, 2, 0, 4),  // last 3, T 1.5: stop 3.0
        mover(9, 2, 0, 1),  // count cut to the 4 keys: stop 0
        mover(1, 0, 0, 4),  // last 0: T 0, stop 0; rate 75
    };
    const PathMovers built = build_path_movers(placements, blocks, Level{}, 0);
    ASSERT_EQ(built.movers.size(), 3u);
    // The index points into the placement list, not the list of movers: the three skipped entries
    // still count.
    EXPECT_EQ(built.movers[0].placement, 3u);
    EXPECT_EQ(built.movers[0].stop_time, 3.0f);
    EXPECT_EQ(built.movers[0].start_sound, NO_START_SOUND);
    EXPECT_EQ(built.movers[0].model_id, 0u);
    EXPECT_EQ(built.movers[1].stop_time, 0.0f);
    EXPECT_EQ(built.movers[2].rate, 75u);
    EXPECT_EQ(built.movers[2].stop_time, 0.0f);
    // The first key is unturned and at the origin, so the mover's starting pose is the identity.
    // Only the diagonal needs setting because the braces zero the rest.
    Mat4 identity{};
    for (std::size_t k = 0; k < 4; ++k) identity[k][k] = 1.0f;
    EXPECT_EQ(built.movers[2].transform, identity);
    EXPECT_EQ(built.movers[0].transform, *built.movers[0].keys.sample(0, 3, 0.0f, false));
}

TEST(PathObjects, AreBuiltFromALevelReadFromItsBytes) {
    const std::vector<std::uint8_t> bytes = test::use_path_archive();
    const auto level = Level::parse(Bytes(bytes.data(), bytes.size()));
    // Must stop the test here on failure, since the level is dereferenced right below.
    ASSERT_TRUE(level.has_value()) << level.error().message();
    const std::size_t primary = level->primary_part().value();
    const LevelPart& part = level->parts[primary];
    const PathMovers movers = build_path_movers(part.placements, part.raw_blocks, *level, primary);
    ASSERT_EQ(movers.movers.size(), 1u);
    const PathObject& m = movers.movers[0];
    EXPECT_EQ(m.placement, 2u);
    EXPECT_EQ(m.rate, 40u);
    // The period is 3 / 40 = 0.075, and 90 / 0.075 comes to 1200 whole periods, so almost nothing
    // is cut. The expected value repeats the float steps in the same order to match exactly.
    EXPECT_EQ(m.stop_time, static_cast<float>(static_cast<int>(90.0f / (3.0f / 40.0f))) * (3.0f / 40.0f));
    // The top bit is set and the part's index sits from bit 16 up, so part 1 would give
    // 0x80010000.
    EXPECT_EQ(m.model_id, 0x80000000u | static_cast<std::uint32_t>(primary) << 16);
    EXPECT_EQ(m.radius, 0.5f);
    EXPECT_EQ(m.channel, 32);
    EXPECT_EQ(m.flags, PathObject::PLAYER_STARTS);
    const PathRotators rotators = build_path_rotators(part.placements, part.raw_blocks);
    ASSERT_EQ(rotators.rotators.size(), 1u);
    const PathRotator& r = rotators.rotators[0];
    // Both builders read the same placement list and each takes only its own kinds: the mover is
    // entry 2, the rotator entry 3.
    EXPECT_EQ(r.placement, 3u);
    EXPECT_EQ(r.keys.keys.size(), 5u);
    EXPECT_EQ(r.last_key, 4);
    EXPECT_EQ(r.advance, 4.0f * 0.016666668f * (60.0f / 120.0f));
    EXPECT_EQ(r.alarm_channel, 33);
    EXPECT_EQ(r.disable_channel, 34);
    EXPECT_EQ(r.channel, 35);
    EXPECT_TRUE(r.is_camera);
}

TEST(PathMovers, StartOnUseOnlyWhenArmedAndAllowed) {
    Channels channels;
    PathObject o;
    o.flags = PathObject::PLAYER_STARTS;
    o.channel = 9;
    // With state 0 the use is refused even though the flag allows it, and channel 9 stays
    // untouched.
    EXPECT_FALSE(path_object_use(o, channels, 3));  // state 0
    EXPECT_EQ(channels.value(9), 0);
    o.state = 2;
    o.channel = 0;
    // State 2 with the flag set accepts the use and moves on to state 1.
    EXPECT_TRUE(path_object_use(o, channels, 3));
    EXPECT_EQ(o.state, 1);
    o.flags = 0;
    EXPECT_FALSE(path_object_use(o, channels, 3));
}

// A rotator at the origin looking along +z, without a path.
PathRotator still_rotator(std::uint32_t cone_degrees, std::int32_t beam, std::uint32_t beam_mode = 0) {
    // Key count, rate and block index are all 0, so there is no path to follow. The function
    // returns a copy, made before the temporary list that holds the rotator is destroyed.
    const std::vector<Placement> one{test::rotator_placement({}, {}, cone_degrees, beam, 60, 61, 0, 0, 0, beam_mode)};
    return build_path_rotators(one, {}).rotators.at(0);
}

TEST(PathRotators, SeeWhatADoubleConeTestSees) {
    const auto world = test::walled_world(500.0f);
    // The fixed seed makes the generator repeat itself, but the standard leaves the distributions'
    // results to the library, so the counts at the end have loose bounds.
    std::mt19937 gen(4145);
    std::uniform_real_distribution<float> coord(-25.0f, 25.0f);
    std::uniform_int_distribution<std::uint32_t> cone(10, 170);
    int seen = 0, tested = 0;
    for (int n = 0; n < 4000; ++n) {
        const std::uint32_t degrees = cone(gen);
        PathRotator r = still_rotator(degrees, 20);
        const Vec3 t{coord(gen), coord(gen), coord(gen)};
        const double d = std::sqrt(double{t.x} * t.x + double{t.y} * t.y + double{t.z} * t.z);
        // h is half the cone angle in radians, and m is the margin around the target that still
        // counts as seen.
        const double h = degrees * 3.14159265358979 / 360.0, m = 1.0576;
        const double phi = std::acos(t.z / d);
        const double gap = phi - h;
        // Distances to each boundary of the double test; skip targets near one.
        const double edges[] = {d - (20 + m), gap, gap < M_PI / 2 ? d * std::sin(gap) - m : 1.0, d - m};
        if (std::any_of(std::begin(edges), std::end(edges), [](double e) { return std::fabs(e) < 1e-3; })) continue;
        // Outside the cone, d * sin(gap) is the distance to its surface. For a 60 degree cone and
        // d = 10, a target 35 degrees off the axis is 0.87 away and seen; at 37 degrees it is 1.22
        // away and not seen.
        const bool expected = d <= 20 + m && (d <= m || gap <= 0 || (gap < M_PI / 2 && d * std::sin(gap) <= m));
        ++tested;
        seen += expected;
        EXPECT_EQ(r.target_in_view(*world, {t, t}), expected) << t.x << " " << t.y << " " << t.z << " " << degrees;
    }
    // These guard the loop itself: it must have met targets in view and skipped fewer than 100
    // near a boundary.
    EXPECT_GT(seen, 50);
    EXPECT_GT(tested, 3900);
}

TEST(PathRotators, SeeThroughTheBeamOrTheMarginButNotThroughWalls) {
    const auto world = test::walled_world(2.0f);
    // Close by: seen whatever the cone, unless the eye is behind the wall.
    PathRotator r = still_rotator(10, 20);
    // The target is behind the rotator but only 0.71 away, inside the margin. In the next check
    // the first point is still within it at 1.0, yet the second, the eye, lies beyond the wall at
    // x = 2.
    EXPECT_TRUE(r.target_in_view(*world, {{0.5f, 0, -0.5f}, {0.5f, 0, -0.5f}}));
    EXPECT_FALSE(r.target_in_view(*world, {{1.0f, 0, 0}, {3.0f, 0, 0}}));
    // In the cone behind the wall: not seen.
    PathRotator facing_wall = still_rotator(60, 20);
    // Row 2 of the matrix is the look direction, here turned to +x. Row 3 is the position.
    facing_wall.transform[2] = {1, 0, 0, 0};
    EXPECT_FALSE(facing_wall.target_in_view(*world, {{5, 0, 0}, {5, 0, 0}}));
    // A clear beam sees a target beside it even with the eye segment blocked.
    PathRotator beam = still_rotator(10, 20, 1);
    // The position is held both in the matrix and in its own field, so a test that moves the
    // rotator by hand has to set both.
    beam.transform[3] = {3, 0, 0, 1};
    beam.position = {3, 0, 0};
    // The beam runs along z at x = 3 and passes 0.5 from the first point, while the eye at x = -4
    // is across the wall. The beam alone decides here.
    EXPECT_TRUE(beam.target_in_view(*world, {{3.5f, 0, 8}, {-4, 0, 8}}));
    EXPECT_EQ(beam.beam_reach, 20.0f);
    // A beam that hits the wall falls back to the cone and the eye segment.
    beam.transform[2] = {-1, 0, 0, 0};
    EXPECT_FALSE(beam.target_in_view(*world, {{-1, 0, 0.2f}, {-1, 0, 0.2f}}));
    // From x = 3 the wall at x = 2 is 1 away, and the reach is shortened to that distance.
    EXPECT_GT(beam.beam_reach, 0.9f);
    EXPECT_LT(beam.beam_reach, 1.1f);
}

TEST(PathRotators, TurnTowardTheTargetAsEigenSlerps) {
#ifndef GW_HAVE_EIGEN
    // The macro returns from the test, so nothing after it runs.
    GTEST_SKIP() << "Eigen is not installed";
#else
    const auto world = test::walled_world(500.0f);
    for (const double a : {0.4, 1.0, -1.7, 2.8}) {
        SCOPED_TRACE(a);
        PathRotator r = still_rotator(60, 20);
        // Set by hand so that a single step turns the rotator. Some targets lie outside the 60
        // degree cone, but one tick without sight is not enough to leave Alarm.
        r.state = RotatorState::Alarm;
        Channels channels;
        SoundEvents sounds;
        std::vector<RotatorNote> notes;
        const Vec3 t{static_cast<float>(5 * std::sin(a)), 0, static_cast<float>(5 * std::cos(a))};
        r.step(*world, {t, t}, channels, 1, sounds, notes);
        const Eigen::Quaterniond q0 = Eigen::Quaterniond::Identity();
        const Eigen::Quaterniond q1(Eigen::AngleAxisd(a, Eigen::Vector3d::UnitY()));
        // One step covers 0.05 of the remaining turn. For a = 1.0 that is 0.05 radians about y, so
        // y becomes sin(0.025), about 0.025.
        const Eigen::Quaterniond q = q0.slerp(0.05, q1);
        EXPECT_NEAR(r.rotation.x, q.x(), 1e-5);
        EXPECT_NEAR(r.rotation.y, q.y(), 1e-5);
        EXPECT_NEAR(r.rotation.z, q.z(), 1e-5);
        EXPECT_NEAR(r.rotation.w, q.w(), 1e-5);
        EXPECT_EQ(r.transform, rotator_pose(r.rotation, r.position));
    }
#endif
}

int count_of(const std::vector<RotatorNote>& notes, std::uint32_t id) {
    // Counts over the whole list, so the result covers all ticks since the notes were last
    // cleared.
    return static_cast<int>(
        std::count_if(notes.begin(), notes.end(), [&](const RotatorNote& n) { return n.sound == id; }));
}

TEST(PathRotators, ACameraAlarmsAfter32TicksAndRaisesItsChannelFromTwoSeconds) {
    const auto world = test::walled_world(500.0f);
    PathRotator r = still_rotator(60, 20);
    Channels channels;
    SoundEvents sounds;
    std::vector<RotatorNote> notes;
    const RotatorTarget in_view{{0, 0, 5}, {0, 0, 5}};
    int ticks = 0;
    // The cap of 100 ends the loop if the alarm does not come, so the count check fails instead of
    // the test hanging.
    while (r.state == RotatorState::Sweep && ticks < 100) {
        r.step(*world, in_view, channels, 1, sounds, notes);
        ++ticks;
    }
    EXPECT_EQ(ticks, 32);
    EXPECT_EQ(count_of(notes, PathRotator::SOUND_LOOP), 1);
    EXPECT_EQ(count_of(notes, PathRotator::SOUND_ALARM), 1);
    int alarm_ticks = 0;
    while (channels.value(60) == 0 && alarm_ticks < 200) {
        r.step(*world, in_view, channels, 1, sounds, notes);
        ++alarm_ticks;
    }
    // 1/60 summed in single precision reaches 2.0 on the 120th or 121st tick.
    EXPECT_GE(alarm_ticks, 120);
    EXPECT_LE(alarm_ticks, 121);
    // Beeps every 0.5 s before that: about four of them.
    EXPECT_GE(count_of(notes, PathRotator::SOUND_ALARM), 4);
    for (int k = 0; k < 10; ++k) {
        // Lowering the channel by hand and finding it at 1 after the next step shows that it is
        // raised on each tick past two seconds, not just once.
        set_quietly(channels, 60, 0);
        r.step(*world, in_view, channels, 1, sounds, notes);
        EXPECT_EQ(channels.value(60), 1);
    }
    // Lost for 61 ticks: back to the path (none here, so Sweep at once), channel cleared.
    const RotatorTarget gone{{0, 0, -50}, {0, 0, -50}};
    int lost = 0;
    while (r.state == RotatorState::Alarm && lost < 100) {
        r.step(*world, gone, channels, 1, sounds, notes);
        ++lost;
    }
    EXPECT_EQ(lost, 61);
    EXPECT_EQ(r.state, RotatorState::Return);
    r.step(*world, gone, channels, 1, sounds, notes);
    EXPECT_EQ(r.state, RotatorState::Sweep);
    EXPECT_EQ(channels.value(60), 0);
}

TEST(PathRotators, WithViewOffNeverAlarmAndLeaveAlarmAfter61Ticks) {
    const auto world = test::walled_world(500.0f);
    PathRotator r = still_rotator(60, 20);
    r.view_off = true;
    Channels channels;
    SoundEvents sounds;
    std::vector<RotatorNote> notes;
    const RotatorTarget in_view{{0, 0, 5}, {0, 0, 5}};
    // More than three times the 32 ticks that raise an alarm when the view is on.
    for (int k = 0; k < 100; ++k) r.step(*world, in_view, channels, 1, sounds, notes);
    EXPECT_EQ(r.state, RotatorState::Sweep);
    // Forced, since the state cannot come about by sight here. The target stands in plain view,
    // yet the count to 61 runs as if it were lost.
    r.state = RotatorState::Alarm;
    int ticks = 0;
    while (r.state == RotatorState::Alarm && ticks < 100) {
        r.step(*world, in_view, channels, 1, sounds, notes);
        ++ticks;
    }
    EXPECT_EQ(ticks, 61);
}

TEST(PathRotators, ReturnToTheirPathPoseWithoutMovingAlongThePath) {
    const auto world = test::walled_world(500.0f);
    const std::vector<std::vector<std::uint8_t>> blocks{test::turning_block({}, -0.5, 0.5, 4)};
    const std::vector<Placement> one{test::rotator_placement({}, {}, 60, 20, 60, 61, 4, 60)};
    PathRotator r = build_path_rotators(one, blocks).rotators.at(0);
    // Halfway along the keys 0 to 3, which turn from -0.5 to 0.5.
    r.path_time = 1.5f;
    r.state = RotatorState::Return;
    r.rotation = {0.0f, 0.8f, 0.0f, 0.6f};  // far from the path pose
    Channels channels;
    // Raised beforehand, so the final check for 0 shows that returning cleared it.
    set_quietly(channels, 60, 1);
    SoundEvents sounds;
    std::vector<RotatorNote> notes;
    const RotatorTarget away{{0, 0, -50}, {0, 0, -50}};
    // The pose that Return has to reach: the path sampled at the time where it was left.
    const Quat target = matrix_to_quat(*r.keys.sample(0, 3, 1.5f, true));
    int ticks = 0;
    while (r.state == RotatorState::Return && ticks < 200) {
        r.step(*world, away, channels, 1, sounds, notes);
        ++ticks;
        // The path time stands still throughout, so Sweep resumes where it was interrupted and the
        // goal does not move while the rotator turns.
        EXPECT_EQ(r.path_time, 1.5f);
        EXPECT_EQ(r.beam_reach, 20.0f);
    }
    EXPECT_EQ(r.state, RotatorState::Sweep);
    EXPECT_GT(ticks, 10);
    EXPECT_LT(ticks, 100);
    // Sweep begins once the rotation is near the path pose, so an exact match is not expected.
    EXPECT_NEAR(r.rotation.y, target.y, 0.01f);
    EXPECT_NEAR(r.rotation.w, target.w, 0.01f);
    EXPECT_EQ(channels.value(60), 0);
}

TEST(PathRotators, SwitchedOffStopTheirVoiceAndStartItAgainAfter) {
    const auto world = test::walled_world(500.0f);
    const std::vector<std::vector<std::uint8_t>> blocks{test::turning_block({}, -0.5, 0.5, 4)};
    const std::vector<Placement> one{test::rotator_placement({}, {}, 60, 20, 60, 61, 4, 60)};
    PathRotator r = build_path_rotators(one, blocks).rotators.at(0);
    Channels channels;
    SoundEvents sounds;
    std::vector<RotatorNote> notes;
    const RotatorTarget away{{0, 0, -50}, {0, 0, -50}};
    for (int k = 0; k < 5; ++k) r.step(*world, away, channels, 1, sounds, notes);
    const std::uint32_t first_voice = r.voice;
    // 0 means no voice. Other values count from one, hence the - 1 when the voice is looked up
    // below.
    ASSERT_NE(first_voice, 0u);
    const float stopped_at = r.path_time;
    set_quietly(channels, 61, 1);
    // One tick with channel 61 raised is enough: the rotator goes Off, drops its handle, and the
    // old voice is left stopping in the sound list.
    r.step(*world, away, channels, 1, sounds, notes);
    EXPECT_EQ(r.state, RotatorState::Off);
    EXPECT_EQ(r.voice, 0u);
    EXPECT_EQ(sounds.voices[first_voice - 1]->phase, VoicePhase::Stopping);
    r.step(*world, away, channels, 1, sounds, notes);
    set_quietly(channels, 61, 0);
    r.step(*world, away, channels, 1, sounds, notes);
    EXPECT_EQ(r.state, RotatorState::Sweep);
    // Exact equality: neither the ticks spent Off nor the one that returns to Sweep moves the
    // path. The voice is checked one tick later.
    EXPECT_EQ(r.path_time, stopped_at);
    r.step(*world, away, channels, 1, sounds, notes);
    EXPECT_NE(r.voice, 0u);
    EXPECT_EQ(count_of(notes, PathRotator::SOUND_LOOP), 3);
}

TEST(PathRotators, TwoThousandTicksOfACameraHashAsFrozen) {
    const auto world = test::walled_world(6.0f);
    const std::vector<std::vector<std::uint8_t>> blocks{test::turning_block({}, -1.2, 1.2, 5)};
    const std::vector<Placement> one{test::rotator_placement({0, 1, 0}, {}, 50, 15, 60, 61, 5, 200)};
    PathRotators rotators = build_path_rotators(one, blocks);
    PathRotator& r = rotators.rotators.at(0);
    Channels channels;
    SoundEvents sounds;
    test::StateHasher hash;
    // Indexed by the state's number, so this relies on the four states being numbered 0 to 3.
    std::array<int, 4> ticks_in{};
    for (std::uint32_t tick = 0; tick < 2000; ++tick) {
        // The target walks a slow circle through the cone, behind the wall for part of it.
        const float a = static_cast<float>(tick) * 0.004f;
        // The circle's radius is 8 and the wall is at x = 6, so the target is behind it from about
        // tick 212 to 573 and again from about 1783.
        const Vec3 t{8.0f * std::sin(a), 1.0f, 8.0f * std::cos(a)};
        // True only for ticks 1600 to 1999, the last fifth of the run.
        r.view_off = (tick / 400) % 5 == 4;
        // The switch-off lasts 40 ticks and brings the Off state into the run.
        if (tick == 1500) set_quietly(channels, 61, 1);
        if (tick == 1540) set_quietly(channels, 61, 0);
        r.step(*world, {t, t}, channels, tick, sounds, rotators.sound_notes);
        // The order of the adds is part of the result, so moving or adding a field changes the
        // final value even when the behaviour is the same.
        hash.add(r.transform).add(r.rotation.x).add(r.rotation.y).add(r.rotation.z).add(r.rotation.w);
        hash.add(r.path_time).add(r.alarm_time).add(r.beep_time).add(r.beam_reach).add(r.voice);
        hash.add(static_cast<std::int16_t>(r.state)).add(r.sight_count).add(r.seen).add(channels.value(60));
        // The count goes in before the notes, so a tick without notes leaves its mark too.
        // Clearing the list afterwards makes each note count once, in its own tick.
        hash.add(rotators.sound_notes.size());
        for (const RotatorNote& n : rotators.sound_notes) hash.add(n.sound).add(n.position);
        rotators.sound_notes.clear();
        ++ticks_in[static_cast<std::size_t>(r.state)];
    }
    // Every state takes part.
    for (const int n : ticks_in) EXPECT_GT(n, 0);
    // Floats go in unrounded, so a difference in the last bit of any hashed value on any tick
    // shows up here.
    EXPECT_EQ(hash.value(), 0xB6988E1EFCBAA693u);
}

}  // namespace
}  // namespace gw::objects
