/*
 * Checks the rules that run on a single guard: facing and looking, waking, pairing, neighbours,
 * alert decay, overlay sounds and speech. Each test sets just the fields its rule needs, calls the
 * rule directly and reads the result back from the guard. Many also count random draws, because an
 * extra or missing draw shifts everything that later uses the same stream. Calls repeated on one
 * guard carry state forward, so their order and tick numbers matter.
 */
#include <gtest/gtest.h>

#include <bit>
#include <map>
#include <optional>
#include <vector>

#include "core/console_math.hpp"
#include "core/rng.hpp"
#include "game/ai/guard_turn.hpp"

namespace gw::ai {
namespace {

using objects::Drone;

// Answers from fields that a test sets beforehand. An unset angle pair means that the head has no
// valid look angles, and an x with no entry means no volume. The map is searched by exact float
// value, so a test must use the very same x for the point. The call counter is mutable because the
// interface method is const.
struct FakeServices final : GuardServices {
    std::optional<std::pair<float, float>> angles;
    std::map<float, std::uint64_t> volumes_by_x;  // a point's volume by its x
    mutable int look_calls = 0;
    std::optional<std::pair<float, float>> head_look_angles(const Drone&, Vec3) const override {
        ++look_calls;
        return angles;
    }
    std::optional<std::uint64_t> enabled_volume_at(Vec3 p) const override {
        const auto it = volumes_by_x.find(p.x);
        return it == volumes_by_x.end() ? std::nullopt : std::optional<std::uint64_t>(it->second);
    }
};

// The common starting point: in play, awake, with health and on team 1. Tests that want the idle
// case take the health away again.
Drone able_guard() {
    Drone g;
    g.in_play = 1;
    g.awake = 1;
    g.health = 10.0f;
    g.team = 1;
    return g;
}

TEST(GuardFacing, HeadCasesTakeTheirRatesAndExactlyTheirDraws) {
    const Vec3 eye{0.0f, 1.7f, 2.0f};
    struct Row {
        const char* name;
        // Each row holds its own copy of a guard, so the variants derived from one another below
        // do not affect rows already described.
        Drone g;
        std::uint32_t t;
        std::uint64_t draws;
        float head_yaw;  // after one step from 0 toward 0.5 (when the angles apply)
        std::uint8_t glancing;
    };
    Drone tracking = able_guard();
    tracking.look_hold = 1;
    // A hold includes its end tick: with an end of 10 the head still tracks at tick 10, while an
    // end of 9 is over by then.
    tracking.look_hold_until = 10;
    tracking.dist_to_player = 2.0f;
    Drone hold_over = tracking;
    hold_over.look_hold_until = 9;
    // The glance is set beforehand to show that aiming ends it, which costs one draw even though
    // the head does not move.
    Drone aiming = able_guard();
    aiming.body_kind = 2;
    aiming.held_weapon = 5;
    aiming.state = 0x2A;
    aiming.glancing = 1;
    Drone glance_start = able_guard();
    glance_start.player_los = 1;
    glance_start.dist_to_player = 2.0f;
    // Built on the starting glance, with an alert of 0.7 that doubles the head's first step from
    // 0.035 to 0.07. Its glance ends at tick 10, the tick under test, so it is renewed with one
    // draw; the next variant ends at 11 and draws nothing.
    Drone glance_alert = glance_start;
    glance_alert.alert = 0.7f;
    glance_alert.glancing = 1;
    glance_alert.glance_until = 10;
    Drone glance_waits = glance_alert;
    glance_waits.glance_until = 11;
    // At 3.5 the glance still starts and still costs its draw, but the head stays put. Distance
    // limits the head movement, not the glance itself.
    Drone glance_far = glance_start;
    glance_far.dist_to_player = 3.5f;
    Drone glance_ends = able_guard();
    glance_ends.glancing = 1;
    Drone idle = able_guard();
    idle.health = 0.0f;
    idle.glancing = 1;
    Drone idle_quiet = idle;
    idle_quiet.glancing = 0;
    const Row rows[] = {
        {"tracking", tracking, 10, 0, 0.035f, 0},
        {"hold over", hold_over, 10, 0, 0.0f, 0},
        {"aiming ends a glance", aiming, 10, 1, 0.0f, 0},
        {"glance starts", glance_start, 10, 1, 0.035f, 1},
        {"glance renews at its end, alert rate", glance_alert, 10, 1, 0.07f, 1},
        {"glance runs", glance_waits, 10, 0, 0.07f, 1},
        {"glance, player too far for the head", glance_far, 10, 1, 0.0f, 1},
        {"nothing seen ends the glance", glance_ends, 10, 1, 0.0f, 0},
        {"idle ends the glance with a raw draw", idle, 10, 1, 0.0f, 0},
        {"idle", idle_quiet, 10, 0, 0.0f, 0},
    };
    FakeServices services;
    services.angles = std::pair{0.5f, 0.25f};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Drone g = row.g;
        // A new generator for each row makes the draw count belong to that row's single step.
        Rng rng = Rng::from_seed(7);
        face_and_look(g, services, eye, rng, row.t);
        EXPECT_EQ(rng.draws, row.draws);
        // Comparing bits demands the exact float, and would also tell 0.0 from -0.0, which a plain
        // comparison treats as equal.
        EXPECT_EQ(std::bit_cast<std::uint32_t>(g.head_yaw), std::bit_cast<std::uint32_t>(row.head_yaw));
        EXPECT_EQ(g.glancing, row.glancing);
    }
}

TEST(GuardFacing, HeadingTurnsTheShortWayAcrossTheSeamAndNeverSnaps) {
    Drone g = able_guard();
    // Without health the guard is idle, so the head's target is straight ahead at 0, which the
    // snap check at the end relies on.
    g.health = 0.0f;
    Rng rng;
    FakeServices services;
    g.facing = 3.0f;
    g.facing_goal = -3.0f;  // 0.283 the short way, through pi
    face_and_look(g, services, {}, rng, 0);
    EXPECT_GT(g.facing, 3.0f);
    EXPECT_LT(g.facing, 3.03f);
    g.facing = 1.0f;
    // The gap of 0.00001 is well inside the distance at which the head snaps, yet the heading must
    // not land on its goal in one step.
    g.facing_goal = 1.00001f;
    face_and_look(g, services, {}, rng, 0);
    EXPECT_NE(g.facing, 1.00001f);
    // The head snaps within 0.0001 of its target.
    g.head_yaw = 0.00009f;
    // Slightly outside the snap distance, and negative, so the check covers the size of the gap on
    // both sides of zero.
    g.head_pitch = -0.00011f;
    face_and_look(g, services, {}, rng, 0);
    EXPECT_EQ(g.head_yaw, 0.0f);
    EXPECT_NE(g.head_pitch, 0.0f);
}

TEST(GuardFacing, AimPitchUsesTheDistanceFloorAndTheClamp) {
    FakeServices services;
    struct Row {
        float eye_y, dist;
        float target;
    };
    const Row rows[] = {
        {2.2f, 1.0f, aim_atan(1.0f)},  // rise 1 over 1
        {2.2f, 0.0f, 0.9f},            // floor 0.001: steep, clamped
        {-5.0f, 1.0f, -0.9f},
    };
    for (const Row& r : rows) {
        Drone g = able_guard();
        // These three fields together put the guard in the case where the gun is aimed; the hold
        // test below uses the same set.
        g.body_kind = 2;
        g.held_weapon = 106;
        g.state = 0x76;
        g.dist_to_player = r.dist;
        Rng rng;
        face_and_look(g, services, {0.0f, r.eye_y, 0.0f}, rng, 0);
        // One step covers a fifth of the way from 0, so a target clamped to 0.9 gives 0.18. The
        // aim starts 1.2 above the guard's origin: an eye at 2.2 rises 1.0, and an eye at -5.0
        // drops 6.2, which is clamped to -0.9.
        EXPECT_NEAR(g.aim_pitch, 0.2f * r.target, 1e-6f) << r.eye_y << " " << r.dist;
    }
}

TEST(GuardFacing, AnAimHoldStopsTheTorsoTurnAndTheAim) {
    FakeServices services;
    Drone g = able_guard();
    g.body_kind = 2;
    g.held_weapon = 106;
    g.state = 0x76;
    g.dist_to_player = 1.0f;
    // The player's bearing of 0.5 lies beyond the twist of 0.25, so the direction of change tells
    // the two cases apart: a falling twist is easing back, a rising one is turning to the player.
    g.angle_to_player = 0.5f;
    g.twist = 0.25f;
    g.aim_pitch = 0.25f;
    g.anim_hold = 1;  // as the animation's hold mark leaves it
    Rng rng;
    face_and_look(g, services, {0.0f, 2.2f, 0.0f}, rng, 0);
    EXPECT_LT(g.twist, 0.25f);  // easing back to the body's heading
    EXPECT_EQ(g.aim_pitch, 0.25f);
    g.anim_hold = 0;  // released: the torso turns toward the player and the gun rises
    // Taken after the first step has already lowered the twist, so the comparison measures the
    // released step alone.
    const float twist = g.twist;
    face_and_look(g, services, {0.0f, 2.2f, 0.0f}, rng, 0);
    EXPECT_GT(g.twist, twist);
    EXPECT_GT(g.aim_pitch, 0.25f);
}

TEST(GuardSteps, WakeByChannel) {
    Channels channels;
    // Only channel 9 is set, so the last guard of this test, which waits on channel 10, must stay
    // untouched.
    channels.set(9, 1, 0);
    Drone leaves = able_guard();
    leaves.wake_channel = 9;
    // Mode 12 takes the guard out of play instead of waking it, and clears its channel so the same
    // signal cannot act on it again.
    leaves.wake_mode = 12;
    EXPECT_EQ(wake_guard(leaves, channels).result, WakeResult::LeftPlay);
    EXPECT_EQ(leaves.in_play, 0);
    EXPECT_EQ(leaves.awake, 0);
    EXPECT_EQ(leaves.wake_channel, 0);

    Drone type2;
    type2.wake_channel = 9;
    type2.wake_mode = 1;
    // A state the guard would wake into, but type 2 overrides it: the request is 0x56 and the type
    // becomes 25. The stored state is cleared afterwards. The alternative position also replaces
    // the home position, and alt_swapped records that.
    type2.wake_state = 0x30;
    type2.drone_type = 2;
    type2.alt_position = Vec3{1.0f, 2.0f, 3.0f};
    type2.home_position = {4.0f, 5.0f, 6.0f};
    const Wake w = wake_guard(type2, channels);
    EXPECT_EQ(w.request, std::optional<std::uint8_t>(0x56));
    EXPECT_EQ(type2.drone_type, 25);
    EXPECT_EQ(type2.woken, 1);
    EXPECT_EQ(type2.awake, 1);
    EXPECT_EQ(type2.home_position, (Vec3{1.0f, 2.0f, 3.0f}));
    EXPECT_EQ(type2.alt_swapped, 1);
    EXPECT_EQ(type2.wake_state, 0);

    Drone retyped;  // a wake type of 2 also becomes 25
    retyped.wake_channel = 9;
    retyped.wake_mode = 3;
    retyped.wake_state = 0x11;
    retyped.wake_type = 2;
    EXPECT_EQ(wake_guard(retyped, channels).request, std::optional<std::uint8_t>(0x56));
    Drone plain;
    plain.wake_channel = 9;
    plain.wake_mode = 3;
    plain.wake_state = 0x11;
    // An ordinary wake type replaces the drone type and leaves the wake state 0x11 as the request,
    // in contrast to type 2 just above.
    plain.wake_type = 7;
    EXPECT_EQ(wake_guard(plain, channels).request, std::optional<std::uint8_t>(0x11));
    EXPECT_EQ(plain.drone_type, 7);
    Drone unset;
    unset.wake_channel = 10;
    unset.wake_mode = 12;
    EXPECT_EQ(wake_guard(unset, channels).result, WakeResult::None);
    // A guard whose channel is not set keeps waiting, so the channel number must survive the call.
    EXPECT_EQ(unset.wake_channel, 10);
}

TEST(GuardSteps, PairSearchTakesTheNearestTypeFiveGuardStrictlyWithinFiveUnits) {
    const auto snapshot = [](std::vector<float> xs) {
        // Entry 0 stands for the searching guard itself, so the first x in a row becomes index 1.
        // That is why 4.9, listed second, is expected as pair 2.
        std::vector<GuardSnapshotB> s(1);
        for (const float x : xs) s.push_back({1.0f, {x, 0.0f, 0.0f}, 0, 5, 0});
        return s;
    };
    struct Row {
        const char* name;
        std::vector<float> xs;
        std::optional<std::uint64_t> pair;
    };
    const Row rows[] = {
        {"4.9 and 5.0", {5.0f, 4.9f}, 2},
        {"only 5.0", {5.0f}, std::nullopt},
        {"equal distances keep the first", {4.0f, -4.0f}, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Drone g;
        g.state = 8;
        std::vector<std::pair<std::uint64_t, std::uint64_t>> pairs;
        // Only guard 2 has a speech state of 1, so reading it back proves that the partner's entry
        // was used and not the searcher's own.
        const std::vector<std::uint8_t> speech{0, 0, 1};
        // The call returns true only when a search ran and found no one. The second call returns
        // false even after a failed search, since the search is made once and not repeated.
        EXPECT_EQ(pair_search(g, 0, snapshot(row.xs), speech, pairs), !row.pair);
        EXPECT_EQ(g.pair.index, row.pair);
        EXPECT_EQ(pairs.size(), row.pair ? 1u : 0u);
        // Done: the search does not run again, the partner's speech state is read.
        EXPECT_FALSE(pair_search(g, 0, snapshot({}), speech, pairs));
        EXPECT_EQ(g.pair.partner_speech, row.pair == std::optional<std::uint64_t>(2) ? 1 : 0);
    }
}

TEST(GuardSteps, NeighbourBitsFromTheNearestAbleGuard) {
    struct Row {
        const char* name;
        Vec3 other;
        std::uint8_t able, woken;
        // In these rows 8 means right and 16 left, 2 ahead and 4 beside or behind. The offset (2,
        // 0, 0) has a bearing of a quarter turn to the right, which gives 8 | 4.
        std::uint32_t bits;
        std::uint8_t has;
    };
    // The guard faces +z (facing 0); console_atan2(dx, dz) gives the bearing.
    const Row rows[] = {
        {"ahead, a little right", {0.5f, 0.0f, 2.0f}, 1, 0, 8 | 2, 1},
        {"ahead, a little left", {-0.5f, 0.0f, 2.0f}, 1, 0, 16 | 2, 1},
        {"beside", {2.0f, 0.0f, 0.0f}, 1, 0, 8 | 4, 1},
        {"behind", {-0.3f, 0.0f, -2.0f}, 1, 0, 16 | 4, 1},
        {"3 units away", {3.0f, 0.0f, 0.0f}, 1, 0, 0, 0},
        {"not able", {0.5f, 0.0f, 2.0f}, 0, 0, 0, 0},
        {"woken", {0.5f, 0.0f, 2.0f}, 1, 1, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Drone g;
        // The stale values must be cleared when no neighbour qualifies, or the last three rows
        // would keep 0xFF and 1.
        g.neighbour_bits = 0xFF;
        g.has_neighbour = 1;
        // The guard is in the list itself, at distance zero and able, so the rule has to skip its
        // own index to find the other one.
        const std::vector<ListedGuard> listed{{0, {}, 0}, {1, row.other, 0}};
        const std::vector<std::uint8_t> able{1, row.able}, woken{0, row.woken};
        neighbour_rule(g, 0, listed, able, woken);
        EXPECT_EQ(g.neighbour_bits, row.bits);
        EXPECT_EQ(g.has_neighbour, row.has);
    }
}

TEST(GuardSteps, AlertDecaysOnlyStrictlyBetweenFloorAndOne) {
    struct Row {
        float alert, floor, after;
    };
    const Row rows[] = {
        {1.5f, 0.0f, 1.0f},                    // cut, no decay in the same tick
        {1.0f, 0.0f, 1.0f},                    // at 1: no decay
        {0.5f, 0.0f, 0.5f + -0.00033333333f},  // decays
        {0.2f, 0.2f, 0.2f},                    // at the floor
        {0.1f, 0.3f, 0.3f},                    // the floor lifts it at once
        {0.3f, 0.29999f, 0.29999f},            // one step would pass the floor
    };
    for (const Row& r : rows) {
        Drone g;
        g.alert = r.alert;
        g.alert_floor = r.floor;
        decay_alert(g);
        // The comparison is exact, so the decay must be one float addition of the same constant.
        // In the last row a full step would give about 0.29967, and the floor holds it at 0.29999.
        EXPECT_EQ(g.alert, r.after) << r.alert << " " << r.floor;
    }
}

TEST(GuardSteps, OverlayEventsFireOnceEachWithOneDrawAfterTheStartTick) {
    // Animation 7 of length 4: sound events at frames 0, 1, 3 (twice) and 9,
    // and records that are no sound events: another kind and a one-word event
    // at frame 2, which names sound 0.
    world::SequenceTables anims;
    SequenceTable& seven = anims[7];
    seven.value = 4;
    seven.records = {{{0, 100}, 1}, {{1, 101}, 1}, {{2, 102}, 4}, {{2}, 1},
                     {{3, 103}, 1}, {{3, 104}, 1}, {{9, 109}, 1}};
    Drone g;
    // The request names tick 10 as its start, so the call at tick 10 plays nothing and the sound
    // at frame 0 is not heard.
    g.overlay_request = objects::OverlayRequest{7, 10};
    Rng rng;
    std::vector<std::uint64_t> draws;
    for (std::uint32_t t = 10; t <= 15; ++t) {
        overlay_track(g, &anims, rng, t);
        // The running count is kept for each tick to show when the draws happen, not only how many
        // there are.
        draws.push_back(rng.draws);
    }
    // Starts at 11 (after tick 10): frame 1 at 11, frame 2 at 12, frame 3 twice at 13, done at frame 4.
    EXPECT_EQ(draws, (std::vector<std::uint64_t>{0, 1, 2, 4, 4, 4}));
    // Sound 109 is missing because frame 9 lies past the length of 4, and 102 because its record
    // is of another kind. Sound 0 stays in the list, and its event costs a draw like the others.
    EXPECT_EQ(g.overlay_sounds, (std::vector<std::uint32_t>{101, 0, 103, 104}));
    EXPECT_EQ(g.sound_requests, g.overlay_sounds);
    EXPECT_FALSE(g.overlay);
    // A missing animation, or no table at all, ends the track without a draw.
    g.overlay = 8;
    overlay_track(g, &anims, rng, 16);
    EXPECT_FALSE(g.overlay);
    // The previous call cleared the overlay, so it is set again to reach the case with no table.
    g.overlay = 7;
    overlay_track(g, nullptr, rng, 17);
    EXPECT_FALSE(g.overlay);
    EXPECT_EQ(rng.draws, 4u);
}

TEST(GuardSpeech, ChannelCuesSkipTheLastChannelAndTheSightingRemarkWaitsForALostOne) {
    FakeServices services;
    Channels channels;
    channels.set(152, 1, 0);
    channels.set(70, 1, 0);
    channels.set(71, 1, 0);
    CueState cues;
    // With 70 as the last channel the first call has to speak for a different one. The second call
    // comes back to 70, as the final cue_channel shows.
    cues.cue_channel = 70;
    Drone g = able_guard();
    Rng rng;
    speech_cues(g, cues, 0, 0x700000D, channels, {}, services, rng, 0);
    speech_cues(g, cues, 0, 0x700000D, channels, {}, services, rng, 1);
    ASSERT_EQ(g.speech_requests.size(), 2u);
    EXPECT_EQ(g.speech_requests[0].line, 217u);
    EXPECT_EQ(g.speech_requests[1].line, 216u);
    EXPECT_EQ(cues.cue_channel, 70u);

    // A line playing (speaking, not done) says nothing; a finished one is cleared.
    g.speech_requests.clear();
    g.speaking = 1;
    speech_cues(g, cues, 0, 0x700000D, channels, {}, services, rng, 2);
    EXPECT_TRUE(g.speech_requests.empty());
    // Finishing a line frees the guard in the same call: speaking is cleared and a new line is
    // requested at once.
    g.speech_done = 1;
    speech_cues(g, cues, 0, 0x700000D, channels, {}, services, rng, 3);
    EXPECT_EQ(g.speaking, 0u);
    EXPECT_EQ(g.speech_requests.size(), 1u);

    Channels quiet;
    Drone seer = able_guard();
    seer.voice = 5;
    seer.seen_ticks = 61;
    CueState c2;
    speech_cues(seer, c2, 0, 0x700000C, quiet, {}, services, rng, 0);
    // The sighting remark is already spent, so a second call with the same sighting adds nothing.
    speech_cues(seer, c2, 0, 0x700000C, quiet, {}, services, rng, 1);
    ASSERT_EQ(seer.speech_requests.size(), 1u);
    EXPECT_TRUE(seer.speech_requests[0].line == 214 || seer.speech_requests[0].line == 215);
    // The lost remark (same volume: both absent) re-arms the sighting remark.
    seer.seen_ticks = 0;
    // Losing the player takes both the alert flag and a long enough unseen time, and it adds a
    // remark from 211 to 213.
    seer.alerted = 1;
    seer.unseen_ticks = 121;
    speech_cues(seer, c2, 0, 0x700000C, quiet, {}, services, rng, 2);
    ASSERT_EQ(seer.speech_requests.size(), 2u);
    EXPECT_GE(seer.speech_requests[1].line, 211u);
    EXPECT_LE(seer.speech_requests[1].line, 213u);
    seer.seen_ticks = 61;
    speech_cues(seer, c2, 0, 0x700000C, quiet, {}, services, rng, 3);
    EXPECT_EQ(seer.speech_requests.size(), 3u);
    // In different volumes the lost remark is not said, but is spent.
    seer.seen_ticks = 0;
    // The guard's point now has volume 1, while the player's point at x = 0 has none, so the two
    // differ.
    services.volumes_by_x[5.0f] = 1;
    seer.pos = {5.0f, 0.0f, 0.0f};
    const std::uint64_t before = rng.draws;
    speech_cues(seer, c2, 0, 0x700000C, quiet, {}, services, rng, 4);
    EXPECT_EQ(seer.speech_requests.size(), 3u);
    EXPECT_EQ(c2.lost_cue_done, 1);
    // A remark that is suppressed makes no draw either, so the random stream stays where it was.
    EXPECT_EQ(rng.draws, before);
}

TEST(GuardSpeech, ProximityCuesShareOneDelaySoOnlyEveryThirtyFirstPassSpeaks) {
    FakeServices services;
    Channels channels;
    CueState cues;
    Drone g = able_guard();
    g.voice = 12;
    g.player_los = 1;
    Rng rng;
    std::vector<std::uint32_t> spoke;
    // After the line at tick 330 the next wait runs past tick 400, so just two lines can fall
    // inside this loop.
    for (std::uint32_t t = 0; t < 400; ++t) {
        const std::size_t before = g.speech_requests.size();
        speech_cues(g, cues, 0, 0x7000008, channels, {1.0f, 0.0f, 2.0f}, services, rng, t);
        if (g.speech_requests.size() != before) spoke.push_back(t);
    }
    // Tick 0 speaks line 155 and waits 300 ticks; from 300 the delay of 30 runs
    // down, and the 31st pass speaks.
    EXPECT_EQ(spoke, (std::vector<std::uint32_t>{0, 330}));
    EXPECT_EQ(g.speech_requests[1].line, 156u);
    EXPECT_EQ(g.speech_requests[1].flag, 1);
    EXPECT_EQ(g.cue_index, 2u);
    channels.set(74, 1, 0);
    // Clearing the wait leaves only the delay of 30 passes to run down. The 32 calls that follow
    // are enough for the 31 that are needed.
    g.cue_next_tick = 0;
    for (std::uint32_t t = 400; t < 432; ++t)
        speech_cues(g, cues, 0, 0x7000008, channels, {1.0f, 0.0f, 2.0f}, services, rng, t);
    EXPECT_EQ(g.speech_requests.back().line, 158u);
    // With channel 74 set the sequence goes from 156 straight to 158, and the index moves to 99
    // instead of counting on from 2.
    EXPECT_EQ(g.cue_index, 99u);
}

}  // namespace
}  // namespace gw::ai
