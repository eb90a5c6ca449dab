/*
 * Checks how a guard's animation advances, fires its event frames, ends and blends its root motion
 * with layers that are fading out. Most tests build a fixture with one guard and two small
 * animations, set the guard's frame, rate or flags, then run one or more ticks and compare the
 * guard's fields. The fixture's step() runs only the animation step and hands back the sounds
 * requested in that tick. The noise test calls the animation step and the event step itself, in
 * that order, because it checks what the second one appends.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "game/ai/body/anim_request.hpp"
#include "game/ai/body/guard_anim.hpp"
#include "game/ai/body/guard_events.hpp"
#include "game/tick/tick.hpp"
#include "support/game/ai/guard_kit.hpp"

namespace gw::ai {
namespace {

constexpr std::uint16_t CURRENT_ANIM = 20;
constexpr std::uint16_t NEXT = 21;
// The offsets 1 and 2 mirror the {0, 1} and {0, 2} entries the fixture gives the two animations,
// so change them together.
constexpr std::uint32_t RESOURCE = ANIM_RESOURCE_BASE + 1;
constexpr std::uint32_t NEXT_RESOURCE = ANIM_RESOURCE_BASE + 2;
constexpr std::uint16_t TRACK = 7;

// refs holds pointers to this object's own tables, records and blocks. A copied or moved fixture
// would still point into the old one, so build it in place and leave it there.
struct GuardAnimFixture {
    DroneAnimTables tables;
    world::SequenceTables records;
    world::AnimationTable blocks;
    Drones d;
    TickRefs refs;

    // info and events shape only the current animation; the next one keeps default info, a length
    // of 10 and no events.
    GuardAnimFixture(std::uint16_t length, std::vector<SequenceRecord> events, const test::AnimInfoSpec& info = {}) {
        test::AnimTablesBuilder b;
        b.anim(CURRENT_ANIM, info, {{0, 1}});
        b.anim(NEXT, {}, {{0, 2}});
        tables = b.build();
        records[RESOURCE].value = length;
        records[RESOURCE].records = std::move(events);
        records[NEXT_RESOURCE].value = 10;
        refs.anim_tables = &tables;
        refs.anim_records = &records;
        refs.channel_blocks = &blocks;
        // The first tick runs as frame 100, which is where the tick numbers the tests expect start
        // from.
        d.frame = 100;
        objects::Drone g;
        g.in_play = 1;
        g.awake = 1;
        g.drawn = 1;
        g.free_move = 1;
        g.anim_present = 1;
        g.anim_resource = RESOURCE;
        g.anim_id = CURRENT_ANIM;
        g.anim_rate = 1.0f;
        g.anim_started = 1;
        d.guards.push_back(g);
    }
    objects::Drone& g() { return d.guards[0]; }
    // The sound words the animation step left this tick, taken.
    std::vector<std::uint32_t> step() {
        guard_anim_step(d, refs, 0);
        ++d.frame;
        // Taking the list leaves it empty, so a tick's result never repeats sounds from an earlier
        // call.
        return std::exchange(g().sound_requests, {});
    }
};

TEST(GuardAnim, TheBlendChainMovesFromTheLayersTowardTheOwnMotion) {
    const Vec3 m1{1.0f, 0.0f, 2.0f}, m2{3.0f, 0.5f, -2.0f};
    const BlendRoot one{m1, 0.25f};
    const Vec3 r = blend_chain(std::span(&one, 1), m2);
    // The result covers 1 - weight of the way from the layer to the own motion: with weight 0.25,
    // x goes from 1 toward 3 by 0.75 of the gap and gives 2.5.
    EXPECT_FLOAT_EQ(r.x, 1.0f + 2.0f * 0.75f);
    EXPECT_FLOAT_EQ(r.y, 0.5f * 0.75f);
    EXPECT_FLOAT_EQ(r.z, 2.0f - 4.0f * 0.75f);
    // Each further entry is weighed by the weight of the one before it.
    const BlendRoot two[] = {{m1, 0.5f}, {m2, 1.0f}};
    const Vec3 r2 = blend_chain(two, Vec3{});
    EXPECT_FLOAT_EQ(r2.x, 2.0f);  // m1 halfway to m2, then kept whole (weight 1)
    EXPECT_EQ(blend_chain({}, m2), m2);
}

TEST(GuardAnim, BlendRootsTakeTheRootTrackOverTheLayersLastStep) {
    GuardAnimFixture f(40, {test::record(0, {0, 100, TRACK})});
    // The root moves 0.5 in x and 0.25 in z per frame, so a layer step of 2 frames gives the
    // expected 1.0 and 0.5.
    f.blocks[TRACK_KEY_BASE + TRACK] = test::linear_block(120, {0.0f, 0.0f, 0.0f}, {0.5f, 0.0f, 0.25f});
    objects::BlendLayer layer;
    layer.sequence = RESOURCE;
    layer.time = 10.0f;
    layer.step = 2.0f;
    // The weight is the fade left over its full length, here 2 / 8 = 0.25.
    layer.fade_left = 2.0f;
    layer.fade_length = 8.0f;
    objects::BlendLayer bare = layer;
    bare.sequence = NEXT_RESOURCE;  // no root track: no motion
    // With no fade length there is nothing to divide by, and the weight must come out as 0.
    bare.fade_length = 0.0f;
    const std::vector<objects::BlendLayer> layers{layer, bare};
    const std::vector<BlendRoot> roots = blend_roots(layers, f.refs, 0);
    ASSERT_EQ(roots.size(), 2u);
    EXPECT_NEAR(roots[0].motion.x, 1.0f, 1e-5f);
    EXPECT_NEAR(roots[0].motion.z, 0.5f, 1e-5f);
    EXPECT_FLOAT_EQ(roots[0].weight, 0.25f);
    EXPECT_EQ(roots[1], (BlendRoot{{0.0f, 0.0f, 0.0f}, 0.0f}));
}

TEST(GuardAnim, AFrameThreeSoundPlaysWithItsNoiseWhenFrameThreeIsCrossed) {
    GuardAnimFixture f(30, {test::record(1, {3, 77})});
    // The event names sound 77, so the table needs more than 77 rows; its third value, 8.0, is the
    // outer range checked below.
    const std::vector<SoundRow> sounds(100, SoundRow{0, 2.0f, 8.0f, 1.0f, 0, 0});
    f.refs.sounds = &sounds;
    std::vector<std::uint32_t> ticks;
    // Thirty ticks at rate 1 stay short of a second crossing of frame 3, so exactly one noise is
    // expected.
    for (int k = 0; k < 30; ++k) {
        const std::uint32_t t = f.d.frame;
        guard_anim_step(f.d, f.refs, 0);
        const std::size_t heard = f.d.noises.size();
        guard_anim_events_step(f.d, f.refs, 0);
        if (f.d.noises.size() > heard) ticks.push_back(t);
        ++f.d.frame;
    }
    // From frame 0 the step to frame 1 crosses frame 2, the next one frame 3.
    EXPECT_EQ(ticks, (std::vector<std::uint32_t>{101}));
    ASSERT_EQ(f.d.noises.size(), 1u);
    EXPECT_EQ(f.d.noises[0].sound, 77u);
    EXPECT_EQ(f.d.noises[0].outer, 8.0f);
    ASSERT_FALSE(f.d.sound_events.requests.empty());
    EXPECT_EQ(f.d.sound_events.requests.back().id, 77u);
}

// Every frame of a looping animation fires once per lap: each tick's crossed
// frames continue the cyclic walk right after the frames fired before.
TEST(GuardAnim, EveryEventFrameFiresOncePerLap) {
    Rng pick = Rng::for_level(48);
    for (int run = 0; run < 200; ++run) {
        const std::uint16_t length = static_cast<std::uint16_t>(2 + pick.below_int(23));
        // Rates are eighths from 1/8 to 1, which floats hold exactly, so adding them up tick after
        // tick brings in no rounding error.
        const float rate = static_cast<float>(1 + pick.below_int(8)) / 8.0f;
        const std::uint32_t start = pick.below_int(length - 1);
        std::vector<SequenceRecord> events;
        // Each event's sound number equals its frame number, so the fired sounds can be read
        // directly as frames.
        for (std::uint16_t fr = 1; fr <= length; ++fr) events.push_back(test::record(1, {fr, fr}));
        GuardAnimFixture f(length, events);
        f.g().anim_rate = rate;
        f.g().anim_frame = static_cast<float>(start);
        f.g().anim_frame_index = start;
        SCOPED_TRACE(::testing::Message() << "length " << length << " rate " << rate << " start " << start);
        // With length 5 and start 2, last is 3 and the first frame expected is 3 % 5 + 1 = 4.
        std::uint32_t last = start + 1;  // the frames up to here count as fired
        std::vector<std::uint32_t> counts(length + 1, 0);
        // Enough ticks to advance three times the length: length 10 at rate 0.5 gives 60.
        const int ticks = static_cast<int>(3.0f * static_cast<float>(length) / rate);
        for (int k = 0; k < ticks; ++k) {
            std::vector<std::uint32_t> fired = f.step();
            // Walk from the expected frame: the tick's frames must be the next ones in order.
            std::uint32_t expect = last % length + 1;
            std::vector<std::uint32_t> walk;
            for (std::size_t n = 0; n < fired.size(); ++n) {
                walk.push_back(expect);
                expect = expect % length + 1;
            }
            // Both lists are sorted because the order within one tick is not part of the check,
            // only which frames fired.
            std::sort(fired.begin(), fired.end());
            std::vector<std::uint32_t> sorted_walk = walk;
            std::sort(sorted_walk.begin(), sorted_walk.end());
            ASSERT_EQ(fired, sorted_walk) << "tick " << k;
            // A slow rate leaves ticks in which nothing fires; the expected frame then stays where
            // it was.
            if (!walk.empty()) last = walk.back();
            for (const std::uint32_t fr : fired) ++counts[fr];
        }
        // Frames count from 1, so slot 0 is never filled and has to be left out of the minimum.
        const auto [lo, hi] = std::minmax_element(counts.begin() + 1, counts.end());
        EXPECT_LE(*hi - *lo, 1u);
        EXPECT_GE(*lo, 2u);
    }
}

TEST(GuardAnim, AnEndedAnimationHoldsLoopsOrChainsWithItsTurn) {
    {
        SCOPED_TRACE("hold");
        GuardAnimFixture f(3, {}, {.next = 0});
        // With no next animation and the once flag set, reaching the end freezes the guard on
        // index 2, the last of 3 frames, and uses up the flag.
        f.g().anim_once = 1;
        f.g().anim_frame = 2.0f;
        f.g().anim_frame_index = 2;
        f.step();
        EXPECT_EQ(f.g().anim_held, 1);
        EXPECT_EQ(f.g().anim_once, 0);
        EXPECT_EQ(f.g().anim_frame_index, 2u);
        EXPECT_EQ(f.g().anim_frame, 2.0f);
        f.g().pos = {};
        f.step();  // frozen: no root sample, no motion
        EXPECT_FALSE(f.g().last_root_offset);
        EXPECT_EQ(f.g().anim_frame_index, 2u);
    }
    struct Loop {
        float before;
        float after;
    };
    // The frame after the wrap equals the old frame minus the length of 3, but not below zero:
    // 3.25 gives 0.25, while 2.5 would give -0.5 and becomes 0.
    for (const Loop l : {Loop{2.5f, 0.0f}, Loop{3.25f, 0.25f}}) {
        SCOPED_TRACE(l.before);
        GuardAnimFixture f(3, {}, {.next = CURRENT_ANIM});
        f.g().anim_frame = l.before;
        f.g().anim_frame_index = static_cast<std::uint32_t>(l.before);
        f.step();
        EXPECT_EQ(f.g().anim_frame, l.after);
        EXPECT_EQ(f.g().anim_id, CURRENT_ANIM);
    }
    struct Turn {
        std::uint32_t flags;
        float turn;
    };
    // The last two rows combine flags to fix their priority: 0x80 wins over 0x100, and 0x200 wins
    // over both.
    for (const Turn t : {Turn{0x100, 3.14159265f}, Turn{0x80, 1.57079633f}, Turn{0x200, -1.57079633f},
                         Turn{0x180, 1.57079633f}, Turn{0x380, -1.57079633f}}) {
        SCOPED_TRACE(t.flags);
        GuardAnimFixture f(3, {}, {.flags = t.flags, .next = NEXT, .next_blend = 4});
        // Facing and its goal start apart so that the check can tell which one the turn is added
        // to. It is the goal: for 0x100 both end at 0.5 plus a half turn, in the same tick that
        // starts the next animation.
        f.g().facing = 0.25f;
        f.g().facing_goal = 0.5f;
        f.g().anim_frame = 2.0f;
        f.g().anim_frame_index = 2;
        f.step();
        EXPECT_EQ(f.g().facing_goal, 0.5f + t.turn);
        EXPECT_EQ(f.g().facing, f.g().facing_goal);
        EXPECT_EQ(f.g().pending_turn, 0.0f);
        EXPECT_EQ(f.g().anim_id, NEXT);
    }
}

TEST(GuardAnim, AGuardOffScreenInATravellingAnimationSlidesWithoutEvents) {
    // Had the frame advanced from 0 at rate 1, the event on frame 2 would have fired, so the empty
    // list shows that events were skipped.
    GuardAnimFixture f(30, {test::record(1, {1, 5}), test::record(1, {2, 6})}, {.flags = 0x4, .rate = 0.5f});
    f.g().drawn = 0;
    f.g().anim_frame = 0.0f;
    // Filled in beforehand so that the last check proves the step clears an old offset.
    f.g().last_root_offset = Vec3{1.0f, 2.0f, 3.0f};
    const std::vector<std::uint32_t> fired = f.step();
    EXPECT_TRUE(fired.empty());
    EXPECT_EQ(f.g().anim_frame, 0.0f);
    EXPECT_FALSE(f.g().last_root_offset);
}

}  // namespace
}  // namespace gw::ai
