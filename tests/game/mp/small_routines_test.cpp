/*
 * Checks three small rule sets on plain values, with no world needed: picking the best goal
 * candidate, cracking a lock by holding use, and the keypad's key repeat and code text. Each
 * routine keeps its progress in a record that the caller owns and passes back in, so most tests
 * are a sequence of calls in which every step builds on the one before. The expected numbers are
 * small enough to follow by hand.
 */
#include "game/mp/small_routines.hpp"

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "game/mp/mp_test_values.hpp"

namespace gw::mp {
namespace {

struct Candidate {
    std::uint64_t handle;
    Vec3 point;
};

TEST(ScoreGoalCandidate, KeepsTheBestByScoreThenByNearness) {
    struct Row {
        const char* name;
        GoalSearch search;
        std::vector<Candidate> candidates;
        std::optional<std::uint64_t> held;  // none: the record stays empty
        float score;
    };
    const Vec3 origin{1.0f, 2.0f, 3.0f};
    // The score is weight × (radius - distance + 1). With radius 5 and weight 1, a distance of 1
    // scores 5 and a distance of 4 scores 2; at exactly the radius only the weight remains. An
    // empty record acts as if it held -1, and reaching that is enough. Between equal scores the
    // smaller distance wins, and a full tie keeps the earlier candidate.
    const Row rows[] = {
        {"exactly the radius away scores the weight", {origin, 5.0f, 2.0f}, {{7, {1, 2, 8}}}, 7, 2.0f},
        {"beyond the radius is ignored", {origin, 5.0f, 2.0f}, {{7, {1, 2, 8.5f}}}, std::nullopt, 0.0f},
        {"a first score of exactly -1 is taken", {origin, 5.0f, -1.0f}, {{7, {1, 2, 8}}}, 7, -1.0f},
        {"a first score below -1 is dropped", {origin, 5.0f, -1.0f}, {{7, {1, 2, 7}}}, std::nullopt, 0.0f},
        {"a higher score replaces", {origin, 5.0f, 1.0f}, {{7, {1, 2, 7}}, {8, {1, 2, 4}}}, 8, 5.0f},
        {"a lower score does not", {origin, 5.0f, 1.0f}, {{7, {1, 2, 4}}, {8, {1, 2, 7}}}, 7, 5.0f},
        // Weight 0: every score is 0, so only the distance decides.
        {"an equal score nearer by replaces", {origin, 5.0f, 0.0f}, {{7, {1, 2, 6}}, {8, {1, 2, 5}}}, 8, 0.0f},
        {"an equal score as near does not", {origin, 5.0f, 0.0f}, {{7, {1, 2, 6}}, {8, {1, 5, 3}}}, 7, 0.0f},
        {"the distance is three-dimensional", {origin, 5.0f, 1.0f}, {{7, {3, 4, 4}}}, 7, 3.0f},
        {"a score that is not a number never wins", {origin, 5.0f, NaN}, {{7, {1, 2, 3}}}, std::nullopt, 0.0f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        BestCandidate best;
        for (const Candidate& c : row.candidates) score_goal_candidate(row.search, c.handle, c.point, 3, best);
        if (!row.held) {
            // A rejected candidate must leave no trace, not even in the distance or kind.
            EXPECT_EQ(best, BestCandidate{});
            continue;
        }
        EXPECT_EQ(best.set, 1);
        EXPECT_EQ(best.handle, *row.held);
        EXPECT_EQ(best.score, row.score);
        EXPECT_EQ(best.kind, 3);
    }
}

TEST(ScoreGoalCandidate, FillsEveryFieldAndTreatsAnySetFlagOtherThanOneAsEmpty) {
    // A held score of 100 would beat the newcomer, but set is 2 and only 1 marks a record as
    // filled. The candidate is 5 away, so it scores 0.5 × (10 - 5 + 1) = 3 and takes over.
    BestCandidate best{.set = 2, .handle = 1, .point = {}, .score = 100.0f, .kind = 0, .distance = 0.0f};
    score_goal_candidate({{0, 0, 0}, 10.0f, 0.5f}, 0xDEADBEEF00000001u, {3, 0, 4}, 9, best);
    EXPECT_EQ(best, (BestCandidate{1, 0xDEADBEEF00000001u, {3, 0, 4}, 3.0f, 9, 5.0f}));
    // A NaN held score is never beaten.
    best.score = NaN;
    score_goal_candidate({{0, 0, 0}, 10.0f, 0.5f}, 2, {0, 0, 0}, 9, best);
    // The second candidate scores 0.5 × 11 = 5.5, but every comparison with NaN is false, so the
    // old handle stays. The same property keeps a NaN score from ever entering the record.
    EXPECT_EQ(best.handle, 0xDEADBEEF00000001u);
}

// A lock that can be cracked by holding use.
PressSequence press_object(std::uint16_t channel = 0, std::uint16_t mode = 0) {
    PressSequence p;
    p.channel = channel;
    p.lock_kind = mode;
    return p;
}

// A press adds 1 + 2 × boost, here 3. The limits are 160, 120, 80 and 40, and must be exceeded,
// not just reached. Each new stage starts at 5, so the second needs 39 presses (5 + 117 = 122),
// the third 26 and the last 12.
TEST(PressSequenceStep, PressingEveryTickWithBoostOneCracksTheFourStages) {
    PressSequence p = press_object(9);
    Channels channels;
    std::vector<std::uint32_t> stage_presses;
    std::uint32_t presses = 0;
    bool done = false;
    // The upper bound only keeps a sequence that never completes from looping forever.
    while (!done && presses < 1000) {
        // Read before the step, so that a change afterwards marks the press that finished a stage.
        // The last stage resets the digits and is caught through the return value.
        const std::uint8_t stage = p.digits;
        ++presses;
        done = press_sequence_step(p, true, 1, channels, 500 + presses);
        if (done || p.digits != stage) {
            stage_presses.push_back(presses);
            if (!done) {
                EXPECT_EQ(p.progress, 5u);
            }
        }
    }
    // The first press only starts: 54 × 3 = 162 > 160; then 5 + 3k beats 120, 80 and 40.
    EXPECT_EQ(stage_presses, (std::vector<std::uint32_t>{55, 94, 120, 132}));
    EXPECT_EQ(p.sounds, (std::vector<std::uint32_t>{1499, 1499, 1499, 1499, 1498}));
    EXPECT_EQ(p.state, 1);
    EXPECT_TRUE(p.unlocked);
    EXPECT_TRUE(p.opened);
    EXPECT_FALSE(p.active);
    EXPECT_EQ(p.digits, 0);
    EXPECT_EQ(channels.value(9), 1);
    // The frame of the completing call: 500 + 132.
    EXPECT_EQ(channels.set_frames[9], 632u);
    // Done: nothing more happens.
    EXPECT_FALSE(press_sequence_step(p, true, 1, channels, 700));
    EXPECT_EQ(p.sounds.size(), 5u);
}

TEST(PressSequenceStep, AReleaseCostsFourAndLapsesTheSequenceAtFourOrLess) {
    PressSequence p = press_object();
    Channels channels;
    press_sequence_step(p, true, 0, channels, 1);  // starts
    // With no boost each press adds 1, so 160 presses land exactly on the limit without passing
    // it.
    for (int i = 0; i < 160; ++i) press_sequence_step(p, true, 0, channels, 1);
    EXPECT_EQ(p.progress, 160u);
    press_sequence_step(p, true, 0, channels, 1);
    ASSERT_EQ(p.digits, 1);  // 161 > 160
    for (int i = 0; i < 4; ++i) press_sequence_step(p, true, 0, channels, 1);
    // The new stage started at 5 and four presses were added.
    EXPECT_EQ(p.progress, 9u);
    press_sequence_step(p, false, 0, channels, 1);
    EXPECT_EQ(p.progress, 5u);
    EXPECT_TRUE(p.active);
    press_sequence_step(p, false, 0, channels, 1);  // 5 > 4: still going
    EXPECT_EQ(p.progress, 1u);
    EXPECT_TRUE(p.active);
    EXPECT_EQ(p.digits, 1);
    press_sequence_step(p, false, 0, channels, 1);  // 1 ≤ 4: lapses
    EXPECT_EQ(p.progress, 0u);
    EXPECT_FALSE(p.active);
    EXPECT_EQ(p.digits, 0);
    // An inactive object ignores releases; the next press starts over.
    press_sequence_step(p, false, 0, channels, 1);
    EXPECT_FALSE(p.active);
    // Progress left over from before must not count. The press that starts a sequence sets it to 0
    // and adds nothing, whatever the boost.
    p.progress = 40;
    press_sequence_step(p, true, 3, channels, 1);
    EXPECT_EQ(p.progress, 0u);
}

TEST(PressSequenceStep, OnlyModesZeroAndTwoOfAnOpenableObjectProgress) {
    struct Row {
        const char* name;
        PressSequence p;
        bool progresses;
    };
    PressSequence done = press_object();
    done.state = 1;
    PressSequence finished = press_object();
    finished.unlocked = true;
    const Row rows[] = {
        {"mode 0", press_object(0, 0), true},
        {"mode 2", press_object(0, 2), true},
        {"mode 1", press_object(0, 1), false},
        {"mode 3", press_object(0, 3), false},
        {"done", done, false},
        {"finished", finished, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        PressSequence p = row.p;
        // Already active, so the single press below adds to the progress instead of merely
        // starting the sequence.
        p.active = true;
        Channels channels;
        press_sequence_step(p, true, 10, channels, 1);
        // 1 + 2 × 10 = 21. A refused press leaves the progress untouched.
        EXPECT_EQ(p.progress, row.progresses ? 21u : 0u);
    }
}

TEST(PressSequenceStep, ObjectWithoutAChannelCompletesWithoutSettingOne) {
    PressSequence p = press_object(0);
    p.active = true;
    p.digits = 3;
    // In the last stage with boost 5, one press is enough: 30 + 11 = 41, just over the limit of
    // 40.
    p.progress = 30;
    Channels channels;
    EXPECT_TRUE(press_sequence_step(p, true, 5, channels, 1));
    // Channel 0 means that the object has none, so entry 0 must stay clear as well.
    EXPECT_EQ(channels.values, std::vector<std::uint8_t>(Channels::COUNT, 0));
}

// Reports over `ticks` ticks of the same held input, the keypad already primed.
std::vector<std::uint32_t> hold_reports(KeypadInput& input, std::uint8_t& state, std::uint8_t directions, bool confirm,
                                        bool cancel, int ticks) {
    std::vector<std::uint32_t> out;
    // State and counters carry over from one call to the next, which is what makes a held key
    // repeat.
    for (int t = 0; t < ticks; ++t) out.push_back(keypad_input_repeat(input, state, directions, confirm, cancel));
    return out;
}

// The ticks (counted from 1) on which `bit` was reported.
std::vector<int> ticks_with(const std::vector<std::uint32_t>& reports, std::uint32_t bit) {
    std::vector<int> out;
    for (std::size_t i = 0; i < reports.size(); ++i)
        if ((reports[i] & bit) != 0) out.push_back(static_cast<int>(i) + 1);
    return out;
}

TEST(KeypadInputRepeat, ReportsANewPressThenEveryEighthTickFromTheFortyEighth) {
    struct Row {
        const char* name;
        std::uint8_t directions;
        bool confirm, cancel;
        std::uint32_t bit;
    };
    const Row rows[] = {
        {"direction 1", 1, false, false, 1u << 24},  {"direction 2", 2, false, false, 1u << 25},
        {"direction 4", 4, false, false, 1u << 26},  {"direction 8", 8, false, false, 1u << 27},
        {"confirm", 0, true, false, KEYPAD_CONFIRM}, {"confirm repeat", 0, true, false, KEYPAD_CONFIRM_REPEAT},
        {"cancel", 0, false, true, KEYPAD_CANCEL},
    };
    const std::vector<int> presses{1};
    const std::vector<int> repeats{48, 56, 64};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        KeypadInput input;
        std::uint8_t state = 0;
        // The first call on an unprimed keypad only records what is held and reports nothing.
        // Without it, tick 1 below would be used up by priming.
        EXPECT_EQ(keypad_input_repeat(input, state, 0, false, false), 0u);  // primes
        // 70 ticks cover the repeats at 48, 56 and 64 and stop before the next one at 72.
        const auto reports = hold_reports(input, state, row.directions, row.confirm, row.cancel, 70);
        // Directions use one bit for both the press and its repeats. Confirm has a separate bit
        // for repeats, and cancel does not repeat at all.
        std::vector<int> want = row.bit == KEYPAD_CONFIRM_REPEAT ? repeats : presses;
        if (row.bit >= (1u << 24)) want.insert(want.end(), repeats.begin(), repeats.end());
        EXPECT_EQ(ticks_with(reports, row.bit), want);
        // No row may raise a bit belonging to another key. The two confirm bits are left out
        // because holding confirm raises both of them over the run.
        for (const std::uint32_t r : reports) EXPECT_EQ(r & ~row.bit & ~KEYPAD_CONFIRM_REPEAT & ~KEYPAD_CONFIRM, 0u);
    }
}

TEST(KeypadInputRepeat, WhatIsHeldWhenTheKeypadOpensIsNoNewPress) {
    // Any state other than primed counts as freshly opened, and the 9s in the counters are
    // discarded along with it.
    for (const std::uint8_t opened_state : {std::uint8_t{0}, std::uint8_t{2}, std::uint8_t{5}}) {
        SCOPED_TRACE(opened_state);
        KeypadInput input{{9, 9, 9, 9}, 9, 9};
        std::uint8_t state = opened_state;
        EXPECT_EQ(keypad_input_repeat(input, state, 4 | 1, true, false), 0u);
        EXPECT_EQ(state, KEYPAD_PRIMED);
        // Held keys start at 2 and the others at 0. A new press is reported when a counter reaches
        // 1, so starting at 2 skips that report.
        EXPECT_EQ(input, (KeypadInput{{2, 0, 2, 0}, 2, 0}));
        // Still held: counters 3 on; the first report is the repeat at 48.
        const auto reports = hold_reports(input, state, 4 | 1, true, false, 50);
        // The counter is 2 + 46 = 48 on the 46th call.
        EXPECT_EQ(ticks_with(reports, 1u << 26), (std::vector<int>{46}));
        EXPECT_EQ(ticks_with(reports, 1u << 24), (std::vector<int>{46}));
        EXPECT_EQ(ticks_with(reports, KEYPAD_CONFIRM), std::vector<int>{});
        EXPECT_EQ(ticks_with(reports, KEYPAD_CONFIRM_REPEAT), (std::vector<int>{46}));
        // Released and pressed again: a new press.
        EXPECT_EQ(keypad_input_repeat(input, state, 0, false, false), 0u);
        EXPECT_EQ(keypad_input_repeat(input, state, 4, false, false), 1u << 26);
    }
}

TEST(KeypadInputRepeat, ConfirmAndCancelTogetherReportNeitherAndACounterStuckAtTheTopRepeatsNoMore) {
    KeypadInput input;
    std::uint8_t state = KEYPAD_PRIMED;
    EXPECT_EQ(keypad_input_repeat(input, state, 0, true, true), 0u);
    // Brings both counters to 47, so the next call would be due a confirm repeat if cancel were
    // not held too.
    for (int t = 2; t < 48; ++t) keypad_input_repeat(input, state, 0, true, true);
    EXPECT_EQ(keypad_input_repeat(input, state, 0, true, true), 0u);  // counter 48, cancel held
    EXPECT_EQ(input.cancel, 48);

    // Counter 0 belongs to direction 4, so the counters are not in the order of the direction
    // bits.
    input = KeypadInput{{0x7FFE, 0, 0, 0}, 0, 0};
    EXPECT_EQ(keypad_input_repeat(input, state, 4, false, false), 0u);
    EXPECT_EQ(keypad_input_repeat(input, state, 4, false, false), 0u);
    // The counter stops at 32767 instead of wrapping round to look like a new press. Repeats fall
    // on multiples of 8, and 32767 leaves a remainder of 7, so a key held that long goes quiet.
    EXPECT_EQ(input.directions[0], 0x7FFF);
}

TEST(KeypadCodeText, ShowsStarsBeforeTheFirstDigitAndAtMostFourDigits) {
    struct Row {
        const char* name;
        std::array<std::uint8_t, 4> digits;
        std::uint32_t count;
        std::string text;
    };
    // The digits beyond the count are ignored, and a count above four is cut to the buffer's size.
    // Byte 0xFF is not valid UTF-8 and turns into the replacement character, whose encoding is EF
    // BF BD. That literal is split in two because a 3 directly after \xBD would be read as part of
    // the hex escape.
    const Row rows[] = {
        {"nothing entered", {'1', '2', '3', '4'}, 0, "****"},
        {"two digits", {'1', '2', '3', '4'}, 2, "12"},
        {"a count past the buffer", {'1', '2', '3', '4'}, 9, "1234"},
        {"an invalid byte",
         {'1', 0xFF, '3', '4'},
         3,
         "1\xEF\xBF\xBD"
         "3"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(keypad_code_text(row.digits, row.count), row.text);
    }
}

}  // namespace
}  // namespace gw::mp
