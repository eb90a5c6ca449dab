/*
 * Drives the layer list of a body tick by tick and checks which clips play, how they fade and how
 * they mix. Many tests feed update() with a made-up row table, a clip lookup and an input, then
 * read the public fields of BodyAnimLayers. State carries over from one update to the next, so the
 * number and order of the calls decide the expected values. Others set layers by hand and call
 * advance() or blend_weights() alone.
 */
#include "game/anim/body_layers.hpp"

#include <cmath>
#include <map>

#include <gtest/gtest.h>

namespace gw::script {
namespace {

// The map is public so that a test can set a length, or leave a clip out to get no answer.
class Clips final : public ClipLookup {
public:
    std::map<std::uint32_t, ClipInfo> clips;
    std::optional<ClipInfo> clip_info(std::uint32_t anim) const override {
        const auto it = clips.find(anim);
        if (it == clips.end()) return std::nullopt;
        return it->second;
    }
};

// Row r holds the ids 100r + 1 (idle) to 100r + 5 (turn to the negative side).
std::vector<AnimRow> table() {
    // The number tells the row and the place in it: 404 is the fourth entry of row 4. Twenty rows
    // reach past the highest base row tested, 14, with room for a stance on top.
    std::vector<AnimRow> rows;
    for (std::uint32_t r = 0; r < 20; ++r)
        rows.push_back({100 * r + 1, 100 * r + 2, 100 * r + 3, 100 * r + 4, 100 * r + 5});
    return rows;
}

Clips clips() {
    Clips c;
    // 100r + 3 is left out, so a lookup of that id finds nothing.
    for (std::uint32_t r = 0; r < 20; ++r) {
        c.clips[100 * r + 1] = {30, true};
        c.clips[100 * r + 2] = {20, true};
        c.clips[100 * r + 4] = {16, false};
        c.clips[100 * r + 5] = {16, false};
    }
    c.clips[BodyAnimLayers::POSE_ANIM] = {10, true};
    // At 4 frames per tick the 1000-frame clips outlast the 60-tick counter, so the counter ends
    // the transition. The 8-frame clip to stance 2 ends first.
    c.clips[0x60001F4] = {1000, false};  // set 0's transition to stance 0
    c.clips[0x60001F3] = {1000, false};  // and to stance 1
    c.clips[0x60001F2] = {8, false};     // a short one, to stance 2
    return c;
}

BodyAnimInput active(float speed = 0.0f, float turn = 0.0f, std::uint8_t stance = 0) {
    BodyAnimInput in;
    in.flags = 1;
    in.speed = speed;
    in.turn_rate = turn;
    in.stance = stance;
    return in;
}

std::vector<std::uint32_t> ids(const BodyAnimLayers& b) {
    std::vector<std::uint32_t> out;
    // The id numbers the layer itself, not the clip, which is in anim.
    for (const AnimLayer& l : b.layers) out.push_back(l.id);
    return out;
}

TEST(BodyAnimLayers, TurningOnTheSpotFadesTheIdleOut) {
    const auto rows = table();
    const Clips c = clips();
    BodyAnimLayers b;
    b.update(rows, c, active(0.0f, 0.15f));
    ASSERT_EQ(b.layers.size(), 2u);
    const AnimLayer& idle = b.layers[0];
    EXPECT_EQ(idle.kind, 0u);
    EXPECT_EQ(idle.anim, 401u);  // set 0 uses row 4
    EXPECT_EQ(idle.fade_dir, -1);
    // The fade starts at 8 and the same update already takes 1 off.
    EXPECT_EQ(idle.fade, 7.0f);
    EXPECT_EQ(idle.fade_max, 8.0f);
    const AnimLayer& turn = b.layers[1];
    EXPECT_EQ(turn.kind, 2u);
    EXPECT_EQ(turn.anim, 404u);
    EXPECT_TRUE(turn.manual_blend);
    EXPECT_NEAR(turn.blend, 1.0f, 1e-5f);
    EXPECT_EQ(turn.speed, std::fabs(0.15f / 0.075f));
    EXPECT_EQ(turn.fade, 1.0f);  // manual layers take no part in fading
    EXPECT_EQ(b.turning, 1);
    EXPECT_EQ(b.moving, 255);  // evaluated again once the debounce allows

    // The debounce ends on tick 5: the moving state is taken again, the old
    // idle's fade starts over and a new idle comes in after the turn layer.
    std::vector<std::vector<std::uint32_t>> seen;
    // seen[k] is the list after tick k + 2. The fade restarted on tick 5 stands at 7 after that
    // tick, at 1 after tick 11, and runs out on tick 12.
    for (int tick = 2; tick <= 13; ++tick) {
        b.update(rows, c, active(0.0f, 0.15f));
        seen.push_back(ids(b));
    }
    using V = std::vector<std::uint32_t>;
    EXPECT_EQ(seen[0], (V{1, 2}));
    EXPECT_EQ(seen[3], (V{1, 2, 3}));  // tick 5
    EXPECT_EQ(seen[9], (V{1, 2, 3}));  // tick 11: fade 1
    EXPECT_EQ(seen[10], (V{2, 3}));    // tick 12: gone
    // The turn strength rounds to just above 1 and is clamped: the idle after it gets 0.
    EXPECT_GT(b.layers[0].blend, 1.0f);
    // The weight is 1 minus the clamped share of the layer before, 1 − 1; without the clamp it
    // would fall just below 0.
    EXPECT_EQ(b.blend_weights(b.layers)[1], 0.0f);
}

TEST(BodyAnimLayers, WeighsTheMoveBySpeed) {
    struct Row {
        float speed;
        bool moves;
        float weight;
    };
    // A speed counts as moving above 0.0002 in size, and that value itself does not. The weight is
    // the size over 0.1, at most 1: 0.05 gives 0.5 and −0.3 gives 1.
    const Row rows[] = {{0.0002f, false, 0}, {-0.0002f, false, 0}, {0.00021f, true, 0.00021f / 0.1f},
                        {0.05f, true, 0.5f}, {0.1f, true, 1},      {-0.3f, true, 1}};
    const auto t = table();
    const Clips c = clips();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.speed);
        BodyAnimLayers b;
        BodyAnimInput in = active(row.speed, 0.0f);
        in.no_turn = true;  // a turn state change would make `moving` undetermined again
        b.update(t, c, in);
        ASSERT_EQ(b.layers.size(), 1u);
        EXPECT_EQ(b.layers[0].kind, row.moves ? 1u : 0u);
        EXPECT_EQ(b.moving, row.moves ? 1 : 0);
        if (row.moves) {
            EXPECT_EQ(b.layers[0].move_weight, row.weight);
            EXPECT_EQ(b.layers[0].anim2, 403u);
            EXPECT_EQ(b.move_layer, b.layers[0].id);
            EXPECT_EQ(b.move_rate, 0.5f * row.speed);
            // The phase starts at 0.37 and this first update has already added one step. The rate
            // keeps the sign, so −0.3 moves the phase back by 0.15.
            EXPECT_EQ(b.move_phase, 0.37f + 0.5f * row.speed);
        } else {
            EXPECT_EQ(b.move_phase, 0.37f);
        }
    }
}

TEST(BodyAnimLayers, TakesAChangeOfMovingNoSoonerThanTheFourthTick) {
    const auto t = table();
    const Clips c = clips();
    BodyAnimLayers b;
    b.update(t, c, active(0.0f));
    int first_move = -1;
    for (int tick = 1; tick < 10 && first_move < 0; ++tick) {
        b.update(t, c, active(0.05f));
        for (const AnimLayer& l : b.layers)
            if (l.kind == 1) first_move = tick;
    }
    EXPECT_EQ(first_move, 4);
    EXPECT_EQ(b.layers.front().fade_dir, -1);  // the idle leaves
    EXPECT_EQ(b.layers.back().move_weight, 0.5f);
}

TEST(BodyAnimLayers, PlaysAStanceTransitionAlone) {
    const auto t = table();
    const Clips c = clips();
    BodyAnimLayers b;
    for (int k = 0; k < 6; ++k) b.update(t, c, active(0.05f));
    b.update(t, c, active(0.05f, 0.0f, 1));
    ASSERT_EQ(b.layers.size(), 1u);
    EXPECT_EQ(b.layers[0].anim, 0x60001F3u);  // a set of no row: 0x60001F4 minus the stance
    EXPECT_EQ(b.layers[0].speed, 4.0f);
    EXPECT_EQ(b.transition_ticks, 60);
    EXPECT_EQ(b.move_rate, 0.0f);
    const AnimLayer transition = b.layers[0];
    // The counter falls by 1 per tick: 60 − 58 = 2. The next tick brings it to 1, which ends the
    // transition and goes on to choose the movement in the same update.
    for (int tick = 1; tick <= 58; ++tick) {
        b.update(t, c, active(0.1f, 0.3f, 1));  // no effect while it plays
        ASSERT_EQ(ids(b), std::vector<std::uint32_t>{transition.id}) << tick;
    }
    EXPECT_EQ(b.transition_ticks, 2);
    b.update(t, c, active(0.1f, 0.0f, 1));  // the 59th: the counter reaches 1 and the movement starts afresh
    EXPECT_EQ(b.transition_ticks, 0);
    ASSERT_EQ(b.layers.size(), 1u);
    EXPECT_EQ(b.layers[0].kind, 1u);
    EXPECT_EQ(b.layers[0].anim, 502u);  // set 0 uses row 4, stance 1 the next row

    // A second change during a transition starts a new one; a clip that ends first ends it.
    b.update(t, c, active(0.0f, 0.0f, 0));
    // The previous update began the transition to stance 0. This one replaces it and sets the
    // counter back to 60.
    b.update(t, c, active(0.0f, 0.0f, 2));
    ASSERT_EQ(b.layers.size(), 1u);
    EXPECT_EQ(b.layers[0].anim, 0x60001F2u);
    EXPECT_EQ(b.transition_ticks, 60);
    // The clip starts at 1 and gains 4 per update, so it stood at 5 after the one before. Its end
    // is acted on in the next update, not in this one.
    b.update(t, c, active(0.0f, 0.0f, 2));  // time 9 is past 8: finished
    EXPECT_TRUE(b.layers[0].finished);
    b.update(t, c, active(0.0f, 0.0f, 2));
    EXPECT_EQ(b.transition_ticks, 0);
    EXPECT_EQ(b.layers.size(), 1u);
    EXPECT_EQ(b.layers[0].anim, 601u);  // the idle of stance 2
}

TEST(BodyAnimLayers, HoldsOnePoseWhileInactive) {
    const auto t = table();
    const Clips c = clips();
    BodyAnimLayers b;
    b.update(t, c, active(0.1f));
    BodyAnimInput off = active(0.1f, 0.3f, 3);
    // The cleared flags outweigh the speed, turn and stance still set in this input.
    off.flags = 0;
    for (int k = 0; k < 5; ++k) b.update(t, c, off);
    ASSERT_EQ(b.layers.size(), 1u);
    EXPECT_EQ(b.layers[0].anim, BodyAnimLayers::POSE_ANIM);
    EXPECT_TRUE(b.layers[0].loops);
    EXPECT_EQ(b.stance, 0);
    EXPECT_TRUE(b.posed);
    // Active again: initialised afresh with the input's stance, no transition.
    b.update(t, c, active(0.0f, 0.0f, 3));
    EXPECT_FALSE(b.posed);
    EXPECT_EQ(b.stance, 3);
    EXPECT_EQ(b.transition_ticks, 0);
    ASSERT_EQ(b.layers.size(), 1u);
    EXPECT_EQ(b.layers[0].anim, 701u);
}

TEST(BodyAnimLayers, AdvancesLayersAndWrapsOnlyPastTheEnds) {
    struct Row {
        const char* name;
        float time, speed, length;
        bool loops;
        float result;
        bool finished;
    };
    // Positions run from 1 to the length. 10 + 3 = 13 loops to 13 − 12 = 1 or stops at 12; 2 − 3 =
    // −1 loops to 11 or stops at 1. Exactly 12 is still inside and does not finish.
    const Row rows[] = {
        {"loops past the end", 10, 3, 12, true, 1, false},        {"stops at the end", 10, 3, 12, false, 12, true},
        {"stops at the start", 2, -3, 12, false, 1, true},        {"loops past the start", 2, -3, 12, true, 11, false},
        {"equal to the length stays", 9, 3, 12, true, 12, false}, {"a length of 1", 1, 1, 1, true, 1, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        BodyAnimLayers b;
        AnimLayer l;
        l.kind = 0;
        l.time = row.time;
        l.speed = row.speed;
        l.length = row.length;
        l.loops = row.loops;
        b.layers = {l};
        b.advance();
        EXPECT_EQ(b.layers[0].time, row.result);
        EXPECT_EQ(b.layers[0].finished, row.finished);
    }
    // Move layers keep their time; the shared phase moves instead.
    BodyAnimLayers m;
    AnimLayer move;
    move.kind = 1;
    move.time = 4;
    move.speed = 1;
    move.length = 10;
    m.layers = {move};
    m.move_rate = 0.25f;
    m.advance();
    EXPECT_EQ(m.layers[0].time, 4.0f);
    EXPECT_EQ(m.move_phase, 0.37f + 0.25f);
}

TEST(BodyAnimLayers, GivesUnknownClipsALengthOfOne) {
    const auto t = table();
    Clips none;
    BodyAnimLayers b;
    b.update(t, none, active(0.0f));
    ASSERT_EQ(b.layers.size(), 1u);
    EXPECT_EQ(b.layers[0].length, 1.0f);
    EXPECT_FALSE(b.layers[0].loops);
    EXPECT_TRUE(b.layers[0].finished);  // 1 + 1 is past a length of 1
    Clips zero;
    // A stored length of 0 is raised to 1 as well, but the clip's loop flag is kept.
    zero.clips[401] = {0, true};
    BodyAnimLayers z;
    z.update(t, zero, active(0.0f));
    EXPECT_EQ(z.layers[0].length, 1.0f);
    EXPECT_TRUE(z.layers[0].loops);
}

TEST(BodyAnimLayers, BlendsEachLayerOverTheOnesBefore) {
    AnimLayer idle;
    idle.fade = 4;
    idle.fade_max = 8;
    idle.fade_dir = -1;
    AnimLayer move;
    move.kind = 1;
    move.fade = 1;
    move.fade_max = 1;
    AnimLayer turn;
    turn.manual_blend = true;
    turn.blend = 1.7f;
    AnimLayer unset;  // fade_max 0 counts as full
    // The idle has a share of 4 / 8, which leaves 0.5 for the move after it. The first layer's
    // weight is 0 whatever its own fade.
    EXPECT_EQ(BodyAnimLayers::blend_weights(std::vector<AnimLayer>{idle, move}), (std::vector<float>{0, 0.5f}));
    EXPECT_EQ(BodyAnimLayers::blend_weights(std::vector<AnimLayer>{turn, unset, move, idle}),
              (std::vector<float>{0, 0, 0, 0}));
    turn.blend = 0.25f;
    EXPECT_EQ(BodyAnimLayers::blend_weights(std::vector<AnimLayer>{turn, idle}), (std::vector<float>{0, 0.75f}));
    EXPECT_TRUE(BodyAnimLayers::blend_weights({}).empty());
}

TEST(BodyAnimLayers, EasesTheLookAnglesTowardTheTarget) {
    const auto t = table();
    const Clips c = clips();
    BodyAnimLayers b;
    BodyAnimInput in = active();
    in.has_look_target = true;
    in.look_target = {1.0f, -3.0f};
    b.look_angles = {0.0f, 3.0f};
    b.update(t, c, in);
    // Each update covers a fifth of the remaining distance: 0 + 0.2 · 1.
    EXPECT_EQ(b.look_angles[0], 0.2f);
    // Across the wrap the short way: from 3 to -3 is about +0.283, and the sum is not wrapped.
    EXPECT_NEAR(b.look_angles[1], 3.0f + 0.2f * (2.0f * 3.14159265f - 6.0f), 1e-5f);
    b.look_angles = {0.99995f, -3.0f};
    b.update(t, c, in);
    EXPECT_EQ(b.look_angles[0], 1.0f);  // within 0.0001: snapped
    in.flags = 0;                       // inactive: the target is (0, 0)
    b.look_angles = {0.5f, 0.00005f};
    b.update(t, c, in);
    EXPECT_EQ(b.look_angles[0], 0.4f);
    EXPECT_EQ(b.look_angles[1], 0.0f);
}

TEST(BodyAnimLayers, NumbersLayersWithoutZero) {
    const auto t = table();
    const Clips c = clips();
    BodyAnimLayers b;
    // The counter would wrap from 0xFFFFFFFF to 0, which is passed over, so the second layer gets
    // 1 and 2 is next.
    b.next_id = 0xFFFFFFFFu;
    b.update(t, c, active(0.0f, 0.15f));
    EXPECT_EQ(ids(b), (std::vector<std::uint32_t>{0xFFFFFFFFu, 1}));
    EXPECT_EQ(b.next_id, 2u);
    b.reset();
    EXPECT_EQ(b, BodyAnimLayers{});
    // Equality of vectors does not look at capacity, so this checks separately that reset() gives
    // the memory back and does not just clear the list.
    EXPECT_EQ(b.layers.capacity(), 0u);
}

TEST(BodyAnimLayers, ChoosesRowsAndTransitionsBySet) {
    // Sets 0 and 7 share row 4, the row of a set without one of its own, while 999 has row 0.
    const std::pair<std::uint32_t, std::uint32_t> rows[] = {{1, 6},  {2, 14},  {3, 2}, {4, 10}, {5, 8},
                                                            {6, 12}, {999, 0}, {0, 4}, {7, 4}};
    for (const auto& [set, row] : rows) EXPECT_EQ(BodyAnimLayers::base_row(set), row) << set;
    EXPECT_EQ(BodyAnimLayers::transition_anim(1, 2, false), 0x60009DDu);
    EXPECT_EQ(BodyAnimLayers::transition_anim(1, 0, false), 0x60009DAu);
    EXPECT_EQ(BodyAnimLayers::transition_anim(3, 0, false), 0x60001DDu);
    EXPECT_EQ(BodyAnimLayers::transition_anim(6, 1, false), 0x60009B9u);
    // Set 9 follows the same rule as set 0, 0x60001F4 minus the stance: 3 less is 0x60001F1.
    EXPECT_EQ(BodyAnimLayers::transition_anim(9, 3, false), 0x60001F1u);
    EXPECT_EQ(BodyAnimLayers::transition_anim(2, 3, true), 0x60001DEu);
}

}  // namespace
}  // namespace gw::script
