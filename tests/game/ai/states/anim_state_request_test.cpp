/*
 * Checks how a request for an animation state is resolved against the animation tables and what it
 * leaves on the guard. The tests build small tables, put a guard into a playing animation, call
 * request_anim_state and then read the pending request, the state request and the posted message.
 * Availability decides whether the asked state or a fallback is used, and the animation already
 * playing decides whether the request waits or completes at once. Repeated requests and the choice
 * of the walk animation come last.
 */
#include <gtest/gtest.h>

#include <bit>

#include "game/ai/states/dispatch.hpp"
#include "support/game/ai/states/fake_brain.hpp"

namespace gw::ai {
namespace {

using test::anim_tables;

// Starts with a nonzero facing offset, so that a test can tell a request that zeroes it from one
// that leaves it alone.
objects::Drone guard_playing(std::uint16_t anim_state, std::uint16_t weapon_class = 3) {
    objects::Drone guard = test::brain_guard(0x10, weapon_class);
    guard.anim_state = anim_state;
    guard.facing_offset = 1.5f;
    return guard;
}

// The table has 0x30 entries, so 0x2F is the last index and 0x30 is already outside. State 0x06 is
// animated for class 3 alone, so class 4 gets nothing from it, while class 40 can still play 0x05
// through column 0.
TEST(AnimStateAvailable, NeedsTheEntryTheRowAndTheClassColumnOrColumnZero) {
    const DroneAnimTables t = anim_tables(0x30, {0x05}, {{0x06, 3}, {0x07, 26}}, {0x08});
    struct Row {
        std::uint16_t weapon_class, a;
        bool available;
    };
    const Row rows[] = {
        {3, 0x05, true},  {40, 0x05, true},  // column 0 serves every class, 27 and above too
        {3, 0x06, true},  {4, 0x06, false}, {27, 0x06, false},
        {26, 0x07, true}, {3, 0x08, false}, {3, 0x09, false},  // row 0 is empty
        {3, 0x2F, false}, {3, 0x30, false}, {3, 0xFFFF, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "class " << row.weapon_class << " state " << row.a);
        EXPECT_EQ(anim_state_available(row.weapon_class, t, row.a), row.available);
    }
}

// Every fallback of the table: taken when the guard has its animation, else 0x24.
TEST(RequestAnimState, FallsBackByTheTableAndEndsAtTheLastResortUntested) {
    struct Row {
        std::uint16_t a, fallback;
    };
    const Row rows[] = {
        {0x0B, 0x0A}, {0x0C, 0x0A}, {0x0D, 0x0A}, {0x29, 0x0A}, {0x2A, 0x0A}, {0x3D, 0x0A},  {0x4A, 0x0A},
        {0x4F, 0x0A}, {0x52, 0x0A}, {0x53, 0x0A}, {0x54, 0x0A}, {0x55, 0x0A}, {0x56, 0x0A},  {0x5D, 0x0A},
        {0x5E, 0x0A}, {0x61, 0x0A}, {0x0F, 0x35}, {0x36, 0x35}, {0x1F, 0x1E}, {0x62, 0x1E},  {0x25, 0x24},
        {0x26, 0x24}, {0x27, 0x24}, {0x0E, 0x21}, {0x58, 0x21}, {0x00, 0x21}, {0x400, 0x21},
    };
    for (const Row& row : rows) {
        // The table animates either the fallback alone or nothing, so the requested state itself
        // is never available. For 0x25, 0x26 and 0x27 both passes expect 0x24, because their
        // fallback is also the last resort.
        for (const bool target : {true, false}) {
            SCOPED_TRACE(testing::Message() << "state " << row.a << (target ? " with" : " without") << " target");
            const DroneAnimTables t =
                anim_tables(target ? std::vector<std::uint16_t>{row.fallback} : std::vector<std::uint16_t>{});
            // State 0x01 is neither a listed fallback nor 0x24, so the result is never the playing
            // animation and the request stays pending to be read.
            objects::Drone g = guard_playing(0x01);
            request_anim_state(g, t, row.a, 0, 0, DroneMsg::None);
            ASSERT_TRUE(g.anim_request.has_value());
            EXPECT_EQ(g.anim_request->state, target ? row.fallback : 0x24);
            // Comparing the bits demands positive zero; a float comparison would accept -0.0f as
            // well.
            EXPECT_EQ(std::bit_cast<std::uint32_t>(g.facing_offset), 0u);
        }
    }
    // Requested state 0 takes 0x21 even when the table animates state 0.
    const DroneAnimTables t = anim_tables({0x00, 0x21});
    objects::Drone g = guard_playing(0x01);
    request_anim_state(g, t, 0, 0, 0, DroneMsg::None);
    EXPECT_EQ(g.anim_request->state, 0x21);
    request_anim_state(g, t, 0x21, 0, 0, DroneMsg::None);
    EXPECT_EQ(g.anim_request->state, 0x21);
}

// For 0x4C the fallback is no fixed state but the guard's own anim_state, here 0x31. It must still
// be available: with a table that animates only 0x21 the request ends at 0x24, which is not
// playing and so stays pending.
TEST(RequestAnimState, StunnedGettingUpFallsBackToTheAnimationThatPlays) {
    for (const bool playing_available : {true, false}) {
        const DroneAnimTables t =
            anim_tables(std::vector<std::uint16_t>{playing_available ? std::uint16_t{0x31} : std::uint16_t{0x21}});
        objects::Drone g = guard_playing(0x31);
        request_anim_state(g, t, 0x4C, 0, 0x56, DroneMsg::None);
        if (playing_available) {
            // The fallback plays already: the completion state is asked at once.
            EXPECT_FALSE(g.anim_request.has_value());
            EXPECT_EQ(g.state_request, std::optional<std::uint8_t>{0x56});
        } else {
            EXPECT_EQ(g.anim_request->state, 0x24);
        }
    }
}

// The candidates are tried in the order 0x11, 0x19, 0x21, with 0x24 at the end, and 0x57 itself
// wins when it is animated. The two count rows pin the bound: 0x11 is 17, so a table of 18 entries
// reaches it and one of 17 does not.
TEST(RequestAnimState, Takes0x57FromTheStandThenTheWalkThenTheIdle) {
    struct Row {
        const char* name;
        std::size_t count;
        std::vector<std::uint16_t> animated;
        std::uint16_t r;
    };
    const Row rows[] = {
        {"0x11 available", 119, {0x11, 0x19, 0x21}, 0x11},
        {"18 entries", 18, {0x11}, 0x11},
        {"17 entries", 17, {0x11}, 0x24},
        {"0x19 available", 119, {0x19, 0x21}, 0x19},
        {"0x21 only", 119, {0x21}, 0x21},
        {"none", 119, {}, 0x24},
        {"0x57 itself", 119, {0x57, 0x11}, 0x57},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        objects::Drone g = guard_playing(0x01);
        request_anim_state(g, anim_tables(row.count, row.animated), 0x57, 0, 0, DroneMsg::None);
        EXPECT_EQ(g.anim_request->state, row.r);
    }
}

TEST(RequestAnimState, TheAnimationThatPlaysCompletesAtOnce) {
    const DroneAnimTables t = anim_tables({0x19});
    struct Row {
        DroneState then_state;
        DroneMsg then_msg;
    };
    for (const Row row : {Row{0, DroneMsg::None}, Row{0x56, DroneMsg::None}, Row{0, DroneMsg::AnimDone},
                          Row{0x12, DroneMsg::ActionDone}}) {
        SCOPED_TRACE(testing::Message() << int{row.then_state} << " " << int{msg_kind(row.then_msg)});
        objects::Drone g = guard_playing(0x19);
        // An older request and a set reached flag are planted to show what a completion drops. The
        // request goes in every row, even when there is nothing to deliver.
        g.anim_request = objects::AnimRequest{0x30, 0x44, 5};
        g.anim_reached = 1;
        request_anim_state(g, t, 0x19, 0, row.then_state, row.then_msg);
        EXPECT_FALSE(g.anim_request.has_value());
        // State 0 and DroneMsg::None each mean nothing to deliver. Only when both hold does
        // anim_reached keep its 1; otherwise it is reset to 0.
        const bool nothing = row.then_state == 0 && row.then_msg == DroneMsg::None;
        EXPECT_EQ(g.anim_reached, nothing ? 1 : 0);
        EXPECT_EQ(g.state_request, row.then_state == 0 ? std::nullopt : std::optional<std::uint8_t>{row.then_state});
        EXPECT_EQ(g.posted_msg,
                  row.then_msg == DroneMsg::None ? std::nullopt : std::optional<std::uint8_t>{msg_kind(row.then_msg)});
    }
}

// anim_from_state is the witness: it records the animation playing when a request is taken. Had
// the second, identical call counted as new, it would read 0x22 instead of 0x21.
TEST(RequestAnimState, RepeatingThePendingRequestChangesNothing) {
    const DroneAnimTables t = anim_tables({0x19, 0x22});
    objects::Drone g = guard_playing(0x21);
    request_anim_state(g, t, 0x19, 2, 0x56, DroneMsg::AnimDone);
    EXPECT_EQ(g.anim_from_state, 0x21);
    g.anim_state = 0x22;  // another animation started meanwhile
    request_anim_state(g, t, 0x19, 2, 0x56, DroneMsg::AnimDone);
    EXPECT_EQ(g.anim_from_state, 0x21);

    struct Row {
        const char* name;
        std::uint16_t variant;
        DroneState then_state;
        DroneMsg then_msg;
        std::uint8_t reached;
    };
    const Row rows[] = {
        {"variant", 3, 0x56, DroneMsg::AnimDone, 0},
        {"completion state", 2, 0x57, DroneMsg::AnimDone, 0},
        {"completion message", 2, 0x56, DroneMsg::ActionDone, 0},
        {"reached", 2, 0x56, DroneMsg::AnimDone, 1},
    };
    // Each row differs from the first request in one point, and that is enough for the second call
    // to count as new. The last row repeats the same arguments, so a request that was already
    // reached can be asked again.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        objects::Drone h = guard_playing(0x21);
        request_anim_state(h, t, 0x19, 2, 0x56, DroneMsg::AnimDone);
        h.anim_state = 0x22;
        h.anim_reached = row.reached;
        request_anim_state(h, t, 0x19, row.variant, row.then_state, row.then_msg);
        EXPECT_EQ(h.anim_from_state, 0x22);
        EXPECT_EQ(h.anim_variant, row.variant);
        EXPECT_EQ(h.anim_reached, 0);
        EXPECT_EQ(h.anim_request->then_state, row.then_state);
        EXPECT_EQ(h.anim_request->then_msg, msg_kind(row.then_msg));
    }
}

// On level 0x7000001 the results follow (walk_variant + 1) mod 3 in 32-bit arithmetic, counted
// from 0x37: variant 1 gives 2 and so 0x39. For 0xFFFFFFFF the sum wraps to 0 and gives 0x37,
// where a 64-bit sum would leave remainder 1 and give 0x38. An unavailable pick becomes 0x37, even
// if the table lacks that too.
TEST(WalkCycle, PicksByTheGuardsIndexAndTheLevel) {
    const DroneAnimTables all = anim_tables({0x37, 0x38, 0x39});
    const DroneAnimTables none = anim_tables(119, {});
    struct Row {
        std::uint32_t walk_variant, level;
        std::uint16_t with_all, with_none;
    };
    const Row rows[] = {
        {0, 0x7000001, 0x38, 0x37},          {1, 0x7000001, 0x39, 0x37}, {2, 0x7000001, 0x37, 0x37},
        {0xFFFFFFFF, 0x7000001, 0x37, 0x37},  // the index wraps to 0
        {0xFFFFFFFD, 0x7000001, 0x39, 0x37}, {0, 0x7000014, 0x39, 0x37}, {2, 0x7000014, 0x39, 0x37},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.walk_variant << " on " << row.level);
        EXPECT_EQ(walk_cycle(row.walk_variant, 3, all, row.level), row.with_all);
        EXPECT_EQ(walk_cycle(row.walk_variant, 3, none, row.level), row.with_none);
    }
    // 0x39 is animated for class 5 alone, so class 6 drops to 0x37 on the same level.
    const DroneAnimTables class_five = anim_tables(119, {}, {{0x39, 5}});
    EXPECT_EQ(walk_cycle(0, 5, class_five, 0x7000014), 0x39);
    EXPECT_EQ(walk_cycle(0, 6, class_five, 0x7000014), 0x37);
}

}  // namespace
}  // namespace gw::ai
