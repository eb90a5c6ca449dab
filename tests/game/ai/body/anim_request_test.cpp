/*
 * Checks how a guard's animation is chosen, started, blended and read back as root motion, using
 * small hand-built tables. A test fills a builder with rows and passes it to the fixture, which
 * points the tick refs at its own tables; the functions under test then run on the fixture's
 * guard. A request turns a table row into a resource and writes the guard's animation fields, and
 * the state step, the blend layers and the root track work from those fields, so the order of
 * calls within a test matters. The last test drives the same calls with random data from a fixed
 * seed.
 */
#include "game/ai/body/anim_request.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <random>

#include "support/game/ai/guard_kit.hpp"

namespace gw::ai {
namespace {

using objects::Drone;
using test::AnimInfoSpec;

// Poses every guard with one root rotation.
class FixedPose : public GuardSetup {
public:
    // Left empty, it stands for a guard that cannot be posed; the turn test resets it to show that
    // no yaw is taken over then.
    std::optional<std::vector<PosedBone>> bones;
    std::optional<std::vector<PosedBone>> pose_bones(const Drone&, const TickRefs&) override { return bones; }
};

// The refs hold raw pointers to the other members, so a fixture must stay where it was built: a
// copy would still point into the first object. Loops build a fresh one per row, which also keeps
// guard state from leaking between rows.
struct AnimRequestFixture {
    DroneAnimTables tables;
    world::SequenceTables records;
    world::AnimationTable blocks;
    CharacterMap characters;
    FixedPose pose;
    TickRefs refs;
    Drone g;

    explicit AnimRequestFixture(const test::AnimTablesBuilder& b) : tables(b.build()) {
        refs.anim_tables = &tables;
        refs.anim_records = &records;
        refs.channel_blocks = &blocks;
        refs.characters = &characters;
        refs.setup = &pose;
        // This level is neither of the two that override a playback rate, so table rates apply
        // unless a test sets another level.
        refs.level_id = 0x7000001;
        // Drawn by default, because an unseen guard passes over some rows and drops its blend
        // layers.
        g.drawn = 1;
    }
};

TEST(AnimRequest, WalksTheFallbackChain) {
    test::AnimTablesBuilder b;
    b.anim(10, {.state = 5, .next = 10}, {});  // names itself: ends the chain
    // Ten rows without a resource, each naming the next. A request for 20 visits 20 to 27, eight
    // rows, and gives up there, so it does not get as far as row 31, which could play.
    for (std::uint16_t a = 20; a < 30; ++a) b.anim(a, {.state = a, .next = static_cast<std::uint16_t>(a + 1)}, {});
    b.anim(30, {.state = 3, .next = 31}, {}).anim(31, {.state = 4}, {{0, 7}});
    b.anim(0x1F0, {.state = 9, .next = 31}, {});  // beyond the class rows: read as no row
    struct Row {
        std::uint16_t anim;
        bool started;
        std::uint16_t last;
    };
    // The last column is the id left on the guard, which is the last row visited even when nothing
    // started. 0x1F0 has no usable class row but its info row still leads on to 31, while 0x300
    // has no row at all and is stored as asked.
    const Row rows[] = {{10, false, 10}, {20, false, 27}, {30, true, 31}, {0x1F0, true, 31}, {0x300, false, 0x300}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.anim);
        AnimRequestFixture f(b);
        EXPECT_EQ(request_anim_blend(f.g, f.refs, row.anim, 0), row.started);
        EXPECT_EQ(f.g.anim_id, row.last);
    }
}

// Flag 0x4 marks a row that an unseen guard may pass over, and the kind decides whether it does.
// Kind 4, for example, goes on to row 51, while kind 8 plays row 50 even with drawn at 0.
TEST(AnimRequest, VisibleOnlyAnimationsFallBackForAnUnseenGuardByKind) {
    for (std::uint8_t kind = 0; kind <= 11; ++kind) {
        SCOPED_TRACE(int{kind});
        test::AnimTablesBuilder b;
        b.anim(50, {.flags = 0x4, .state = 1, .next = 51, .kind = kind}, {{0, 2}}).anim(51, {.state = 1}, {{0, 3}});
        AnimRequestFixture f(b);
        f.g.drawn = 0;
        ASSERT_TRUE(request_anim_blend(f.g, f.refs, 50, 0));
        // Spelled out here as a list of kinds, so that a change to the set in the code under test
        // shows up as a failing row.
        const bool skipped = kind == 0 || (kind >= 3 && kind <= 7) || kind == 9;
        EXPECT_EQ(f.g.anim_id, skipped ? 51 : 50);
        f.g.drawn = 1;  // a drawn guard always plays it
        ASSERT_TRUE(request_anim_blend(f.g, f.refs, 50, 0));
        EXPECT_EQ(f.g.anim_id, 50);
    }
}

TEST(AnimRequest, PlaysAtTheTableRateOnlyWhenPositiveAndFinite) {
    const float denormal = std::numeric_limits<float>::denorm_min();
    struct Row {
        float rate;
        std::uint16_t anim;
        std::uint32_t level;
        float played;
    };
    // Zero, negative, infinite and NaN rates fall back to 1.0, but the smallest denormal is
    // positive and finite and must survive. Animation 0xDC plays at 0.7 instead of its 2.5 on
    // levels 0x7000009 and 0x700000A; another level or another animation keeps the table rate.
    const Row rows[] = {
        {0.0f, 40, 0x7000001, 1.0f},
        {-2.0f, 40, 0x7000001, 1.0f},
        {std::numeric_limits<float>::infinity(), 40, 0x7000001, 1.0f},
        {std::numeric_limits<float>::quiet_NaN(), 40, 0x7000001, 1.0f},
        {denormal, 40, 0x7000001, denormal},
        {2.5f, 40, 0x7000001, 2.5f},
        {2.5f, 0xDC, 0x7000009, 0.7f},
        {2.5f, 0xDC, 0x700000A, 0.7f},
        {2.5f, 0xDC, 0x700000B, 2.5f},
        {2.5f, 40, 0x7000009, 2.5f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.rate);
        test::AnimTablesBuilder b;
        // No class list is given here, and the builder still supplies a playable resource, which
        // the assertion below depends on.
        b.anim(row.anim, {.state = 1, .rate = row.rate});
        AnimRequestFixture f(b);
        f.refs.level_id = row.level;
        ASSERT_TRUE(request_anim_blend(f.g, f.refs, row.anim, 0));
        // Comparing the bits keeps the denormal apart from zero even where the floating-point mode
        // treats denormals as zero.
        EXPECT_EQ(std::bit_cast<std::uint32_t>(f.g.anim_rate), std::bit_cast<std::uint32_t>(row.played));
    }
}

TEST(AnimRequest, StartsTheAnimationAndFailureKeepsTheResourcePlaying) {
    test::AnimTablesBuilder b;
    // The pairs are weapon class and resource number. Class 5 finds 9 and so plays 0x6000009, and
    // column 0 holds 4.
    b.anim(60, {.flags = 0x1, .state = 7, .kind = 6, .rate = 2.0f}, {{0, 4}, {5, 9}});
    b.anim(61, {.flags = 0x80, .state = 8, .next = 0, .kind = 3}, {});
    AnimRequestFixture f(b);
    f.g.weapon_class = 5;
    // Leftovers of an earlier animation. A successful start has to clear them, or the new resource
    // would begin at frame 12 and measure its root movement from an old offset.
    f.g.anim_frame = 12.0f;
    f.g.anim_frame_index = 12;
    f.g.last_root_offset = Vec3{1, 2, 3};
    ASSERT_TRUE(request_anim_blend(f.g, f.refs, 60, 0));
    EXPECT_EQ(f.g.anim_resource, 0x6000009u);
    EXPECT_EQ(f.g.anim_present, 1u);
    EXPECT_EQ(f.g.anim_frame, 0.0f);
    EXPECT_EQ(f.g.anim_frame_index, 0u);
    EXPECT_EQ(f.g.anim_once, 0);
    EXPECT_EQ(f.g.anim_capped, 1u);  // kind 6 without a heavy hit
    EXPECT_EQ(f.g.anim_cap_frame, 15u);
    EXPECT_FALSE(f.g.last_root_offset.has_value());

    // An unreached request plus stale hold and next values, so that the failing call below shows
    // which fields it rewrites and which it leaves.
    f.g.anim_request = objects::AnimRequest{0x44, 0, 0};
    f.g.anim_reached = 0;
    f.g.anim_hold_ticks = 9;
    f.g.anim_next = 3;
    // Row 61 has no resource and its next of 0 ends the chain. The id, flags, state, kind and next
    // are taken from row 61 all the same, while the resource stays that of row 60, so after a
    // failure the two describe different animations.
    EXPECT_FALSE(request_anim_blend(f.g, f.refs, 61, 0));
    EXPECT_EQ(f.g.anim_resource, 0x6000009u);
    EXPECT_EQ(f.g.anim_id, 61);
    EXPECT_EQ(f.g.anim_flags, 0x80u);
    EXPECT_EQ(f.g.anim_state, 8);
    EXPECT_EQ(f.g.anim_kind, 3);
    EXPECT_EQ(f.g.anim_hold_ticks, 0u);
    EXPECT_EQ(f.g.anim_next, 0);
    // State 8 is not the state asked for, so the request stays unreached.
    EXPECT_EQ(f.g.anim_reached, 0);

    f.g.weapon_class = 30;  // beyond the classes: column 0
    // A heavy hit lifts the frame cap that kind 6 received in the first request.
    f.g.hit_heavy = 1;
    ASSERT_TRUE(request_anim_blend(f.g, f.refs, 60, 0));
    EXPECT_EQ(f.g.anim_resource, 0x6000004u);
    EXPECT_EQ(f.g.anim_capped, 0u);
}

TEST(AnimRequest, ReachesTheRequestedStateWithTheDeathStatesReadAsOne) {
    struct Row {
        std::uint16_t requested;
        std::uint16_t info_state;
        std::uint8_t reached;
    };
    // Requests 0x41 to 0x44, 0x50 and 0x6F are read as 0x40 before the comparison, but 0x45 is
    // not. The folding applies to the request and not to the row: asking for 0x40 does not match a
    // row in state 0x41. A row with state 0 counts as reaching whatever was asked, as the last
    // pair shows.
    const Row rows[] = {{0x41, 0x40, 1}, {0x42, 0x40, 1}, {0x43, 0x40, 1}, {0x44, 0x40, 1}, {0x50, 0x40, 1},
                        {0x6F, 0x40, 1}, {0x45, 0x40, 0}, {0x40, 0x41, 0}, {0x33, 0x33, 1}, {0x33, 0, 1}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.requested);
        test::AnimTablesBuilder b;
        b.anim(70, {.state = row.info_state});
        AnimRequestFixture f(b);
        f.g.anim_request = objects::AnimRequest{row.requested, 0, 0};
        f.g.anim_reached = 0;
        ASSERT_TRUE(request_anim_blend(f.g, f.refs, 70, 0));
        EXPECT_EQ(f.g.anim_reached, row.reached);
    }
}

TEST(AnimRequest, LogsTheSpecialRequestAndTheNoPhysicsTraceFromTheSwitches) {
    test::AnimTablesBuilder b;
    // Row 0x188 has no resource, so its request fails. Row 0x22 carries flag 0x2, the bit the
    // trace reports, and a state wider than a byte: 0x1F4 is printed as 0xf4, its low byte.
    b.anim(0x188, {.state = 0x12}, {}).anim(0x22, {.flags = 0x2, .state = 0x1F4}, {{0, 1}});
    AnimRequestFixture f(b);
    f.g.voice = 0x12;
    ::setenv("GW_SDLOG", "", 1);
    ::setenv("GW_PHYS_TRACE", "1", 1);
    // The first switch is set to an empty string and still counts, so presence matters and not the
    // value. The variables belong to the whole process, hence each is removed again before the
    // test ends.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(request_anim_blend(f.g, f.refs, 0x188, 7));  // logs although it fails
    EXPECT_TRUE(request_anim_blend(f.g, f.refs, 0x22, 0));
    const std::string both = testing::internal::GetCapturedStderr();
    ::unsetenv("GW_SDLOG");
    // With only the physics trace still set, the repeated request prints nothing: its log switch
    // is gone, and row 0x188 lacks the no-physics bit. The switch is therefore looked up again
    // after the first call.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(request_anim_blend(f.g, f.refs, 0x188, 7));
    const std::string trace_only = testing::internal::GetCapturedStderr();
    ::unsetenv("GW_PHYS_TRACE");
    EXPECT_EQ(both,
              "[sd] -> 188 blend 7\n"
              "[phys] danim 0x22 carries the no-physics bit (voice 0x12 state 0xf4)\n");
    EXPECT_EQ(trace_only, "");
}

TEST(BlendPush, StacksFadesAndTrimsTheLayers) {
    test::AnimTablesBuilder b;
    b.anim(80, {.flags = 0x1, .state = 1, .rate = 1.5f}, {{0, 8}});
    AnimRequestFixture f(b);
    ASSERT_TRUE(request_anim_blend(f.g, f.refs, 80, 0));
    // The opening request used a blend of 0 and left no layer behind, so these 31 pushes fill the
    // stack exactly to its limit. The changing frame gives each layer a time of its own.
    for (int i = 0; i < 31; ++i) {
        f.g.anim_frame = static_cast<float>(i);
        push_blend(f.g, f.refs, 12, false);
    }
    ASSERT_EQ(f.g.blend_layers.size(), 31u);
    EXPECT_EQ(f.g.blend_pushed, 1);
    const objects::BlendLayer& newest = f.g.blend_layers.back();
    EXPECT_EQ(newest.sequence, 0x6000008u);
    // A layer stores the frame plus one: the last push was made at frame 30.
    EXPECT_EQ(newest.time, 31.0f);
    EXPECT_EQ(newest.step, 1.5f);
    EXPECT_EQ(newest.fade_left, 12.0f);
    EXPECT_EQ(newest.flag, 1);
    EXPECT_EQ(f.g.blend_layers.front().fade_length, 8.0f);  // older layers fade over 8

    f.g.anim_frame = 40.0f;
    // One push beyond the limit drops the oldest layer. The front time moves from 1 to 2, the size
    // stays at 31, and blend_pushed reads 0.
    push_blend(f.g, f.refs, 12, false);
    ASSERT_EQ(f.g.blend_layers.size(), 31u);
    EXPECT_EQ(f.g.blend_pushed, 0);
    EXPECT_EQ(f.g.blend_layers.front().time, 2.0f);  // the first pushed layer is gone
    EXPECT_EQ(f.g.blend_layers.back().time, 41.0f);

    // A blend of zero frames is a hard cut: it empties the stack instead of adding a layer.
    push_blend(f.g, f.refs, 0, false);
    EXPECT_TRUE(f.g.blend_layers.empty());
    EXPECT_EQ(f.g.blend_pushed, 0);
    push_blend(f.g, f.refs, 12, false);
    // One layer exists at this point, so the empty stack below shows that pushing for an unseen
    // guard also removes what was there.
    f.g.drawn = 0;
    push_blend(f.g, f.refs, 12, false);
    EXPECT_TRUE(f.g.blend_layers.empty());
}

TEST(BlendPush, LeavingATurnAnimationEarlyBakesTheRootYawIntoTheFacing) {
    test::AnimTablesBuilder b;
    // Flag 0x100 marks row 90 as the turn animation; row 91 is a plain one to switch to.
    b.anim(90, {.flags = 0x100, .state = 1}, {{0, 2}}).anim(91, {.state = 1}, {{0, 3}});
    AnimRequestFixture f(b);
    const float s = std::sqrt(0.5f);
    // A quarter turn about the y axis, held by the root bone. The yaw comes out near 1.5708, so a
    // goal of 0.25 becomes about 1.8208.
    f.pose.bones = std::vector<PosedBone>{{0, {}, Quat{0.0f, s, 0.0f, s}}};
    ASSERT_TRUE(request_anim_blend(f.g, f.refs, 90, 0));
    f.g.facing_goal = 0.25f;
    // Asks for a blend of 6, yet the layer gets 30 frames and a step of 0, because leaving a turn
    // early uses its own fade and freezes the old pose. The yaw goes both into the layer and into
    // the facing.
    ASSERT_TRUE(request_anim_blend(f.g, f.refs, 91, 6));
    ASSERT_EQ(f.g.blend_layers.size(), 1u);
    // Built from the same expression and the same atan2 as a yaw from the quaternion, so that
    // exact equality can be expected despite rounding in s.
    const float yaw = gw::atan2(2.0f * (s * s), 1.0f - 2.0f * (s * s));
    EXPECT_EQ(f.g.blend_layers[0].turn, yaw);
    EXPECT_EQ(f.g.blend_layers[0].step, 0.0f);
    EXPECT_EQ(f.g.blend_layers[0].fade_left, 30.0f);
    EXPECT_EQ(f.g.blend_layers[0].fade_length, 30.0f);
    EXPECT_EQ(f.g.facing_goal, 0.25f + yaw);
    EXPECT_EQ(f.g.facing, f.g.facing_goal);

    // Held on its last frame, or without a pose, nothing turns.
    ASSERT_TRUE(request_anim_blend(f.g, f.refs, 90, 0));
    // Being held on the last frame means the turn was not left early, so the new layer carries no
    // yaw.
    f.g.anim_held = 1;
    ASSERT_TRUE(request_anim_blend(f.g, f.refs, 91, 6));
    EXPECT_EQ(f.g.blend_layers.back().turn, 0.0f);
    ASSERT_TRUE(request_anim_blend(f.g, f.refs, 90, 0));
    f.pose.bones.reset();
    const float before = f.g.facing_goal;
    ASSERT_TRUE(request_anim_blend(f.g, f.refs, 91, 6));
    // The long fade still applies without a pose; what falls away is the change to the facing
    // goal.
    EXPECT_EQ(f.g.blend_layers.back().fade_left, 30.0f);
    EXPECT_EQ(f.g.facing_goal, before);
}

TEST(AnimStateStep, CompletesByKindAndPlaysTransitions) {
    struct Row {
        std::uint8_t kind;
        std::uint8_t once;
        bool completes;
    };
    // Each row starts with its state reached and one hold tick left. Kinds 2 and 9 complete
    // although anim_once is 1, kind 1 completes with anim_once 0 but not with 1, and kinds 0 and 5
    // stay open.
    const Row rows[] = {{2, 1, true}, {9, 1, true}, {1, 0, true}, {1, 1, false}, {0, 0, false}, {5, 0, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(int{row.kind});
        AnimRequestFixture f(test::AnimTablesBuilder{});
        f.g.anim_kind = row.kind;
        f.g.anim_once = row.once;
        f.g.anim_reached = 1;
        f.g.anim_hold_ticks = 1;
        f.g.anim_request = objects::AnimRequest{0x20, 0x31, 12};
        const AnimStepResult r = anim_state_step(f.g, f.refs);
        // The last two fields of the request are handed back in the result on completion, and the
        // request is then cleared. An incomplete step returns the empty result and keeps the
        // request.
        EXPECT_EQ(r, (row.completes ? AnimStepResult{true, 0x31, 12} : AnimStepResult{}));
        EXPECT_EQ(f.g.anim_request.has_value(), !row.completes);
        EXPECT_EQ(f.g.anim_hold_ticks, 0u);
    }

    // Held: the hold counts down first.
    test::AnimTablesBuilder b;
    b.anim(100, {.state = 0x21, .kind = 1}, {{0, 5}}).anim(101, {.state = 0x20, .kind = 2}, {{0, 6}});
    // Two hops lead from state 0x10 to the requested 0x20. Event 0x20 takes the guard to row 100,
    // whose state is 0x21; from there the entry with event 0 matches although 0x20 is asked for,
    // and row 101 arrives in state 0x20.
    b.transition(0x10, {.event = 0x20, .variants = 0, .anim_set = 100, .param = 4, .param_flag = 1});
    b.transition(0x21, {.event = 0, .variants = 0, .anim_set = 101, .param = 3, .param_flag = 0});
    AnimRequestFixture f(b);
    f.g.anim_state = 0x10;
    f.g.anim_kind = 1;
    f.g.anim_request = objects::AnimRequest{0x20, 0, 5};
    f.g.anim_reached = 0;
    EXPECT_EQ(anim_state_step(f.g, f.refs), AnimStepResult{});
    EXPECT_EQ(f.g.anim_id, 100);
    EXPECT_EQ(f.g.anim_hold_ticks, 4u);  // the transition holds for its blend frames
    EXPECT_EQ(f.g.anim_reached, 0);
    // The hold of 4 does not delay the second hop. Its own entry has param_flag 0, so the hold
    // ends at 0 despite a param of 3.
    EXPECT_EQ(anim_state_step(f.g, f.refs), AnimStepResult{});
    EXPECT_EQ(f.g.anim_id, 101);
    EXPECT_EQ(f.g.anim_hold_ticks, 0u);
    EXPECT_EQ(f.g.anim_reached, 1);
    // Reaching the state and completing take separate steps: the second step set anim_reached, and
    // this one reports it with the blend of 5.
    EXPECT_EQ(anim_state_step(f.g, f.refs), (AnimStepResult{true, 0, 5}));

    // Kind 5 waits while its state moved on, and for the script states asked for 0x0A.
    f.g.anim_kind = 5;
    f.g.anim_state = 0x0C;
    f.g.anim_from_state = 0x0C;
    f.g.anim_request = objects::AnimRequest{0x0A, 0, 0};
    f.g.anim_reached = 0;
    // A marker value: a transition that started would overwrite it.
    f.g.anim_id = 7;
    EXPECT_EQ(anim_state_step(f.g, f.refs), AnimStepResult{});
    EXPECT_EQ(f.g.anim_id, 7);
}

TEST(AnimDirect, PlaysAResourceWithAReachedRequest) {
    AnimRequestFixture f(test::AnimTablesBuilder{});
    f.g.anim_flags = 0x55;
    // Bypasses the tables, so the id is 0 and the stale flags are cleared. The request is stored
    // as already reached, with kind 1 and anim_once 1, a pair that the state step leaves open.
    play_anim_resource(f.g, f.refs, 0x6001234, 0x2A, 0x33, 0x31);
    EXPECT_EQ(f.g.anim_resource, 0x6001234u);
    EXPECT_EQ(f.g.anim_id, 0);
    EXPECT_EQ(f.g.anim_kind, 1);
    EXPECT_EQ(f.g.anim_flags, 0u);
    EXPECT_EQ(f.g.anim_next, 0x33);
    EXPECT_EQ(f.g.anim_request, (objects::AnimRequest{0x2A, 0x31, 5}));
    EXPECT_EQ(f.g.anim_reached, 1);
    EXPECT_EQ(f.g.anim_once, 1);
}

TEST(RootTrack, ChoosesTheLastMatchingRecordAndFallsBackToTheFirst) {
    AnimRequestFixture f(test::AnimTablesBuilder{});
    f.g.anim_present = 1;
    f.g.anim_resource = 0x6000010;
    // The words are first frame, last frame and track number, with frames counted from 1. The
    // second record is of another type and the last is too short, so neither is used.
    f.records[0x6000010].records = {test::record(0, {1, 4, 1}), test::record(1, {5, 7}), test::record(0, {5, 10, 2}),
                                    test::record(0, {9})};
    struct Row {
        std::uint32_t index;
        std::uint32_t key;
        float time;
    };
    // The guard's frame counts from 0, so the time is frame + 2 - start. Frame 4 is the fifth and
    // opens the record 5 to 10 at 1.0, and frame 9 gives 6.0. Frame 10 lies in no record and falls
    // back to the first, giving 11.0.
    const Row rows[] = {{3, 0x4000001, 4.0f}, {4, 0x4000002, 1.0f}, {9, 0x4000002, 6.0f}, {10, 0x4000001, 11.0f}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.index);
        f.g.anim_frame_index = row.index;
        f.g.anim_frame = static_cast<float>(row.index);
        EXPECT_EQ(root_track_at(f.g, f.refs), (RootTrack{row.key, row.time}));
        EXPECT_EQ(sample_root_motion(f.g, f.refs, row.index).has_value(), false);  // no blocks yet
    }
    f.g.anim_frame_index = 6;
    f.g.anim_frame = 6.5f;
    EXPECT_EQ(root_track_at(f.g, f.refs), (RootTrack{0x4000002, 3.5f}));

    // Blocks: track 2 has four channels and the character filters blocks of four.
    f.blocks[0x4000001] = test::linear_block(20, {0, 0, 0}, {1, 2, 3});
    f.blocks[0x4000002] = test::linear_block(20, {10, 10, 10}, {1, 1, 1}, 4);
    EXPECT_EQ(root_offset(f.g, f.refs), (Vec3{12.5f, 12.5f, 12.5f}));
    EXPECT_EQ(sample_root_motion(f.g, f.refs, 6), (Vec3{12.0f, 12.0f, 12.0f}));
    f.g.character_id = 0x5000001;
    // With track 2 ruled out, frame 6.5 falls back to the first record at time 7.5, so the offset
    // is 6.5 times the slopes 1, 2 and 3.
    f.characters[0x5000001] = {0, 4};
    EXPECT_EQ(root_track_at(f.g, f.refs), (RootTrack{0x4000001, 7.5f}));
    EXPECT_EQ(root_offset(f.g, f.refs), (Vec3{6.5f, 13.0f, 19.5f}));
    f.blocks[0x4000001] = test::linear_block(20, {0, 0, 0}, {1, 2, 3}, 2);  // too few channels: no motion
    EXPECT_FALSE(root_offset(f.g, f.refs).has_value());
    f.g.anim_present = 0;
    EXPECT_FALSE(root_track_at(f.g, f.refs).has_value());
}

TEST(RootTrack, PassesOverShortRecords) {
    AnimRequestFixture f(test::AnimTablesBuilder{});
    f.g.anim_present = 1;
    f.g.anim_resource = 0x6000011;
    f.records[0x6000011].records = {test::record(0, {1, 2}), test::record(0, {})};
    EXPECT_FALSE(root_track_at(f.g, f.refs).has_value());
    // The fallback takes the first record with enough words, not simply the first. The guard is
    // still before frame 30, and the time is held at 1.0 instead of going below the start.
    f.records[0x6000011].records.push_back(test::record(0, {30, 40, 3}));
    EXPECT_EQ(root_track_at(f.g, f.refs), (RootTrack{0x4000003, 1.0f}));
}

}  // namespace
}  // namespace gw::ai

namespace gw::ai {
namespace {

// Random tables, records and blocks with random requests: every read stays in
// bounds (the sanitizer build checks) and the fields stay within their tables.
TEST(AnimRequestRandom, RandomTablesAndRequestsStayInBounds) {
    // The fixed seed makes a failing round repeatable.
    std::mt19937 gen(0x130);
    const auto pick = [&](std::uint32_t n) { return static_cast<std::uint32_t>(gen() % n); };
    for (int round = 0; round < 200; ++round) {
        // Tables have 1 to 64 rows while requests and next values run up to 79, so many of them
        // point past the end.
        test::AnimTablesBuilder b(1 + pick(64));
        const DroneAnimTables shape = b.build();
        for (std::uint16_t a = 0; a < shape.info.size(); ++a) {
            // The rate is made from raw bits, which also yields NaN, infinities, negatives and
            // denormals.
            AnimInfoSpec info{.flags = static_cast<std::uint32_t>(gen()),
                              .state = static_cast<std::uint16_t>(pick(140)),
                              .next = static_cast<std::uint16_t>(pick(80)),
                              .kind = static_cast<std::uint8_t>(pick(12)),
                              .rate = std::bit_cast<float>(static_cast<std::uint32_t>(gen()))};
            std::vector<std::pair<std::uint16_t, std::uint16_t>> classes;
            if (pick(2) == 0)
                classes.push_back({static_cast<std::uint16_t>(pick(27)), static_cast<std::uint16_t>(pick(9))});
            b.anim(a, info, classes);
            if (pick(3) == 0)
                b.transition(static_cast<std::uint16_t>(pick(119)),
                             {.event = static_cast<std::uint8_t>(pick(3) == 0 ? 0 : pick(140)),
                              .variants = static_cast<std::uint8_t>(pick(3)),
                              .anim_set = static_cast<std::uint16_t>(pick(0x10000)),
                              .param = static_cast<std::uint8_t>(pick(256)),
                              .param_flag = static_cast<std::uint8_t>(pick(2))});
        }
        AnimRequestFixture f(b);
        for (std::uint32_t v = 0; v < 9; ++v) {
            std::vector<SequenceRecord>& recs = f.records[0x6000000 + v].records;
            // Zero to three records of zero to four words, so empty lists and records too short
            // for a track both occur.
            for (std::uint32_t r = pick(4); r > 0; --r) {
                std::vector<std::uint16_t> words(pick(5));
                for (auto& w : words) w = static_cast<std::uint16_t>(pick(12));
                recs.push_back(test::record(static_cast<std::uint8_t>(pick(2)), words));
            }
            f.blocks[0x4000000 + v] =
                test::linear_block(static_cast<std::uint16_t>(pick(6)), {1, 2, 3}, {0.5f, 0, -1}, pick(5));
        }
        f.characters[7] = {0, static_cast<std::uint8_t>(pick(5))};
        // Id 8 has no entry, which covers the lookup that finds no character.
        f.g.character_id = pick(2) == 0 ? 7 : 8;
        Vec3 sink{};
        // The guard is kept for all 60 steps, so each call starts from whatever state the earlier
        // ones left.
        for (int step = 0; step < 60; ++step) {
            f.g.weapon_class = static_cast<std::uint16_t>(pick(30));
            f.g.drawn = static_cast<std::uint8_t>(pick(2));
            if (pick(4) == 0) f.g.anim_request = objects::AnimRequest{static_cast<std::uint16_t>(pick(140)), 0, 0};
            if (pick(2) == 0)
                request_anim_blend(f.g, f.refs, static_cast<std::uint16_t>(pick(80)),
                                   static_cast<std::uint16_t>(pick(10)));
            anim_state_step(f.g, f.refs);
            f.g.anim_frame_index = pick(20);
            f.g.anim_frame = static_cast<float>(f.g.anim_frame_index) + 0.25f;
            if (const auto p = root_offset(f.g, f.refs)) sink.x += p->x;
            if (const auto p = sample_root_motion(f.g, f.refs, pick(30))) sink.y += p->y;
            ASSERT_LE(f.g.blend_layers.size(), 31u);
        }
        EXPECT_FALSE(std::isinf(sink.z));
    }
}

}  // namespace
}  // namespace gw::ai
