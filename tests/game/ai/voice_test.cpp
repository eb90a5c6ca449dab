/*
 * Checks which spoken line a guard picks from its voice, the level, its state and the random
 * generator. The functions under test queue requests on the guard, and the tests read that queue
 * and clear it between calls. The number of random draws is part of the expected result in many
 * tests, because one draw more or less would shift what later users of the same generator get.
 * Time is passed in as a plain tick number, so tests can jump straight to the edge of a waiting
 * period. VoiceFixture supplies the tables, generator and guard for most of them.
 */
#include "game/ai/voice.hpp"

#include <gtest/gtest.h>

#include "support/game/ai/guard_kit.hpp"

namespace gw::ai {
namespace {

using objects::Drone;
using objects::SpeechRequest;

// Keeps the queue order, so comparing the result checks both which lines were asked for and in
// what sequence.
std::vector<std::uint64_t> lines_of(const Drone& g) {
    std::vector<std::uint64_t> out;
    for (const SpeechRequest& r : g.speech_requests) out.push_back(r.line);
    return out;
}

// refs points at members of this same object, so a copied or moved fixture would still refer to
// the old one. Each test builds its own as a local and changes the tables in place.
struct VoiceFixture {
    std::vector<SpeechLine> lines;
    world::SequenceTables records;
    DroneTypes types = test::plain_property_types();
    TickRefs refs;
    Rng rng = Rng::for_level(0);
    Drone g;

    VoiceFixture() {
        // Line n gets sound 1000 + n, which lets a test tell line numbers from sound numbers.
        // Valid lines are 0 to 319.
        for (std::uint32_t i = 0; i < 320; ++i) lines.push_back(test::speech_line(1000 + i));
        refs.speech_lines = &lines;
        refs.anim_records = &records;
        refs.drone_types = &types;
        refs.level_id = 0x7000001;
        // Health has to be above zero, since idle_bark stays silent for a guard without any.
        g.health = 10.0f;
    }
};

TEST(VoiceCries, ChooseTheLineByVoiceAndSkipTheSoundAlreadySpoken) {
    struct Row {
        std::uint16_t voice;
        std::uint64_t death, pain;
    };
    // The pain line of voice 5 is spelled out as 3 * 8 + 15 = 39, with 3 being the voice_set given
    // below. Voices 6 and 4 reach the same line.
    const Row rows[] = {{1, 4, 18},   {2, 5, 19},   {3, 3, 17},  {5, 1, 3 * 8 + 15}, {6, 1, 39},
                        {7, 25, 20},  {8, 10, 24},  {9, 25, 21}, {10, 10, 24},       {12, 13, 27},
                        {18, 14, 28}, {19, 14, 28}, {20, 2, 16}, {4, 25, 39}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.voice);
        VoiceFixture f;
        f.g.voice = row.voice;
        f.g.voice_set = 3;
        death_cry(f.g, f.refs);
        pain_cry(f.g, f.refs, f.rng, 0);
        EXPECT_EQ(lines_of(f.g), (std::vector<std::uint64_t>{row.death, row.pain}));
        EXPECT_EQ(f.g.speech_requests[0].flag, 1);
        // For these voices the line is fixed by the table, so neither cry may touch the generator.
        EXPECT_EQ(f.rng.draws, 0u);
    }
    VoiceFixture f;
    f.g.voice = 1;
    f.g.speaking = 1;
    f.g.speech_sound = 1004;  // the death cry's own sound: not queued again
    death_cry(f.g, f.refs);
    pain_cry(f.g, f.refs, f.rng, 0);
    EXPECT_EQ(lines_of(f.g), (std::vector<std::uint64_t>{18}));
}

TEST(VoiceCries, Voice16SaysASpeechLineUnlessHurtRecentlyAndUnlucky) {
    int cries = 0, lines = 0;
    VoiceFixture f;
    f.g.voice = 16;
    for (int i = 0; i < 500; ++i) {
        f.g.speech_requests.clear();
        // The frame is set back each round so that each call sees the same gap of 100 ticks. The
        // generator is not reset, so the rounds differ in their draws alone.
        f.g.last_speech_frame = 1000;
        const std::uint64_t before = f.rng.draws;
        pain_cry(f.g, f.refs, f.rng, 1100);
        ASSERT_EQ(f.g.speech_requests.size(), 1u);
        const SpeechRequest r = f.g.speech_requests[0];
        // The first draw decides between the cry and a speech line, and a second draw is spent
        // only when a line from 236 to 242 has to be chosen.
        if (r.line == 22) {
            ++cries;
            EXPECT_EQ(r.flag, 1);
            EXPECT_EQ(f.rng.draws - before, 1u);
        } else {
            ++lines;
            EXPECT_GE(r.line, 236u);
            EXPECT_LE(r.line, 242u);
            EXPECT_EQ(r.flag, 0);
            EXPECT_EQ(f.rng.draws - before, 2u);
        }
    }
    // The cry is expected about one time in five, so near 100 of 500, with a wide margin to keep
    // the check from depending on the exact sequence.
    EXPECT_NEAR(cries, 100, 40);
    EXPECT_EQ(cries + lines, 500);

    f.g.speech_requests.clear();
    const std::uint64_t before = f.rng.draws;
    pain_cry(f.g, f.refs, f.rng, 1180);  // 180 ticks on: always a line, one draw
    EXPECT_EQ(f.rng.draws - before, 1u);
    EXPECT_NE(f.g.speech_requests.at(0).line, 22u);
    f.g.speech_requests.clear();
    f.g.speaking = 1;  // may not be cut: the cry, no draw
    pain_cry(f.g, f.refs, f.rng, 1180);
    EXPECT_EQ(lines_of(f.g), (std::vector<std::uint64_t>{22}));
    // The count still runs from before the previous call, so a total of 1 shows that this call
    // drew nothing.
    EXPECT_EQ(f.rng.draws - before, 1u);
}

TEST(VoiceBarks, IdleBarkDrawsAndLinesByVoiceAndLevel) {
    struct Row {
        std::uint16_t voice;
        std::uint32_t level;
        std::uint32_t tag;
        std::uint8_t alt;
        std::uint64_t draws;
        std::uint64_t lo, hi;  // range of the line; lo > hi: says nothing
    };
    // The guard tag matters for voices 5 and 6: tags 181 and 239 speak on their levels, tag 240
    // does not, and tag 200 is silent on level 0x7000001. Rows with lo 1 and hi 0 expect silence
    // and no draw.
    const Row rows[] = {
        {1, 0x700000B, 0, 0, 1, 163, 170},   {1, 0x7000011, 0, 0, 1, 163, 170}, {1, 0x7000001, 0, 0, 2, 51, 54},
        {2, 0x7000001, 0, 0, 2, 55, 63},     {3, 0x7000001, 0, 0, 1, 172, 178}, {5, 0x700000C, 181, 0, 1, 211, 213},
        {6, 0x700000D, 239, 0, 1, 211, 213}, {5, 0x700000C, 240, 0, 0, 1, 0},   {5, 0x7000001, 200, 0, 0, 1, 0},
        {7, 0x7000014, 0, 0, 1, 290, 296},   {7, 0x7000016, 0, 1, 1, 283, 289}, {7, 0x7000013, 0, 0, 0, 1, 0},
        {17, 0x7000007, 0, 0, 2, 147, 148},  {17, 0x7000008, 0, 0, 0, 1, 0},    {4, 0x7000001, 0, 0, 0, 1, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.voice << " " << std::hex << row.level);
        VoiceFixture f;
        f.g.voice = row.voice;
        f.refs.level_id = row.level;
        f.g.guard_tag = row.tag;
        f.g.alt_lines = row.alt;
        int said = 0;
        for (int i = 0; i < 200; ++i) {
            f.g.speech_requests.clear();
            const std::uint64_t before = f.rng.draws;
            idle_bark(f.g, f.refs, f.rng);
            // The draw count must be the same on each of the 200 calls, including those that end
            // in silence. Voice 1 on level 0x7000001 spends two draws even when it says nothing.
            ASSERT_EQ(f.rng.draws - before, row.draws);
            for (const SpeechRequest& r : f.g.speech_requests) {
                ++said;
                EXPECT_GE(r.line, row.lo);
                EXPECT_LE(r.line, row.hi);
                EXPECT_EQ(r.flag, 0);
            }
        }
        if (row.lo > row.hi) {
            EXPECT_EQ(said, 0);
        }
        if (row.voice == 1 && row.draws == 2) {
            EXPECT_NEAR(said, 100, 30);  // one time in two
        }
        // A row with a single draw uses it to pick the line, not to decide whether to speak, so
        // all 200 calls must produce one.
        if (row.draws == 1) {
            EXPECT_EQ(said, 200);
        }
    }
}

TEST(VoiceBarks, IdleBarkHoldsBackWhileSpeakingHurtOrReactingAndCountsState56) {
    // One blocking cause is active per call: speaking, then reaction_zero, then zero health. The
    // state 0x56 counter still reaches 3, so it is advanced before or apart from the checks that
    // hold the bark back.
    VoiceFixture f;
    f.g.voice = 3;
    f.g.state = 0x56;
    f.g.speaking = 1;
    idle_bark(f.g, f.refs, f.rng);
    f.g.speaking = 0;
    f.g.reaction_zero = 1;
    idle_bark(f.g, f.refs, f.rng);
    f.g.reaction_zero = 0;
    f.g.health = 0.0f;
    idle_bark(f.g, f.refs, f.rng);
    EXPECT_EQ(f.rng.draws, 0u);
    EXPECT_EQ(f.g.state_0x56_ticks, 3u);
    f.g.health = 1.0f;
    f.g.speaking = 1;
    f.g.speech_done = 1;  // may be cut: the line is dropped and the bark said
    idle_bark(f.g, f.refs, f.rng);
    EXPECT_EQ(f.g.speaking, 0u);
    EXPECT_EQ(f.g.speech_requests.size(), 1u);
}

TEST(VoiceBarks, LevelBarkAlwaysTakesItsFirstDraw) {
    struct Row {
        std::uint16_t voice;
        std::uint32_t level;
        std::uint8_t alt;
        std::uint64_t extra;  // draws after the first when it is 0
        std::uint64_t lo, hi;
        std::vector<std::uint64_t> only;  // when not empty: the lines allowed
    };
    // Rows with a list in only use 0 to 999 as a range that does not restrict anything, and the
    // list does the checking. Rows with lo above hi expect silence but still one draw per call.
    const Row rows[] = {
        {2, 0x7000005, 0, 1, 73, 78, {}},
        {4, 0x7000008, 0, 0, 33, 33, {}},
        {4, 0x7000009, 0, 1, 195, 203, {}},
        {4, 0x7000012, 0, 1, 172, 178, {}},
        {4, 0x700004A, 0, 1, 172, 178, {}},
        {4, 0x7000014, 1, 2, 0, 999, {243, 244, 269, 270}},
        {4, 0x7000015, 0, 2, 0, 999, {249, 250, 271, 272}},
        {4, 0x7000016, 0, 2, 0, 999, {253, 254, 271, 272}},
        {16, 0x7000009, 0, 0, 1, 0, {}},
        {4, 0x7000001, 0, 0, 1, 0, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.voice << " " << std::hex << row.level);
        VoiceFixture f;
        f.g.voice = row.voice;
        f.g.alt_lines = row.alt;
        f.refs.level_id = row.level;
        for (int i = 0; i < 150; ++i) {
            f.g.speech_requests.clear();
            // The copy foretells the first draw without advancing the real generator, so the test
            // knows beforehand whether this call speaks, which happens when a draw below 3 gives
            // 0.
            Rng probe = f.rng;
            const bool first_zero = probe.below_int(3) == 0;
            const std::uint64_t before = f.rng.draws;
            level_bark(f.g, f.refs, f.rng);
            const bool speaks = first_zero && row.voice != 16 && row.lo <= row.hi;
            // The first draw is spent whatever happens, and the extra ones only when the guard
            // speaks. On level 0x7000014 that makes 3 draws for a spoken line and 1 for silence.
            ASSERT_EQ(f.rng.draws - before, 1 + (speaks ? row.extra : 0));
            ASSERT_EQ(f.g.speech_requests.size(), speaks ? 1u : 0u);
            if (!speaks) continue;
            const std::uint64_t line = f.g.speech_requests[0].line;
            EXPECT_GE(line, row.lo);
            EXPECT_LE(line, row.hi);
            if (!row.only.empty()) {
                EXPECT_NE(std::find(row.only.begin(), row.only.end(), line), row.only.end()) << line;
            }
        }
    }
}

TEST(VoiceBarks, AlertBarkWaitsForItsTimeAndOnlyVoice3Speaks) {
    VoiceFixture f;
    f.g.voice = 3;
    int said = 0, quiet = 0;
    std::uint32_t now = 0;
    for (int i = 0; i < 100; ++i) {
        // Each call is made exactly when the bark falls due, which also shows that the due tick
        // itself counts as late enough.
        now = f.g.next_alert_bark;
        f.g.speech_requests.clear();
        alert_bark(f.g, f.rng, now);
        if (f.g.speech_requests.empty()) {
            ++quiet;
            // A silent try is repeated after 300 ticks, while a spoken bark holds the next one off
            // for 600.
            EXPECT_EQ(f.g.next_alert_bark, now + 300);
        } else {
            ++said;
            EXPECT_GE(f.g.speech_requests[0].line, 179u);
            EXPECT_LE(f.g.speech_requests[0].line, 183u);
            EXPECT_EQ(f.g.next_alert_bark, now + 600);
        }
    }
    EXPECT_GT(said, 20);
    EXPECT_GT(quiet, 20);
    const std::uint64_t draws = f.rng.draws;
    alert_bark(f.g, f.rng, f.g.next_alert_bark - 1);  // too early: no draw
    EXPECT_EQ(f.rng.draws, draws);
    f.g.voice = 4;
    for (int i = 0; i < 50; ++i) {
        f.g.speech_requests.clear();
        // The time is well past due, so the silence comes from voice 4 and not from waiting.
        alert_bark(f.g, f.rng, f.g.next_alert_bark + 1000);
        EXPECT_TRUE(f.g.speech_requests.empty());
    }
}

TEST(VoiceLines, LipAnimatedLinesWaitPlayOrHoldTheirOwnSound) {
    VoiceFixture f;
    f.lines[100] = test::speech_line(500, 0x6000100, 50);  // lip animation with records
    f.lines[101] = test::speech_line(501, 0x6000101, 50);  // its animation carries a sound event
    f.lines[102] = test::speech_line(502, 0x6000999, 0);   // lip animation without records
    f.lines[103] = test::speech_line(503, 0, 0);           // no lip animation
    // A sound event here is a record of kind 1 with a second value. Animation 0x6000100 has just a
    // kind 2 record, and in 0x6000101 the record {3} is too short, so first_sound passes on to {4,
    // 77} and returns 77.
    f.records[0x6000100].records = {test::record(2, {1, 2})};
    f.records[0x6000101].records = {test::record(1, {3}), test::record(1, {4, 77})};

    EXPECT_EQ(say_line(f.g, f.refs, 103, 10), 0u);  // not a conversation line
    EXPECT_EQ(say_plain(f.g, f.refs, 103), 503u);
    EXPECT_EQ(say_line(f.g, f.refs, 102, 10), 502u);  // said directly
    EXPECT_EQ(say_plain(f.g, f.refs, 101), 0u);       // its animation speaks it
    EXPECT_EQ(say_line(f.g, f.refs, 400, 10), 0u);    // beyond the table
    EXPECT_EQ(lines_of(f.g), (std::vector<std::uint64_t>{103, 102}));
    EXPECT_EQ(first_sound(f.records, 0x6000101), 77);

    // A line whose animation carries the sound is parked in line_pending instead of being queued.
    // It may start at tick 40, 20 after the call, and last_line is already set to it.
    EXPECT_EQ(say_line(f.g, f.refs, 101, 20), 0u);
    ASSERT_TRUE(f.g.line_pending.has_value());
    EXPECT_EQ(f.g.line_pending->resource, 0x6000101u);
    EXPECT_EQ(f.g.line_pending->not_before, 40u);
    EXPECT_EQ(f.g.last_line, 101u);
    EXPECT_EQ(say_line(f.g, f.refs, 100, 21), 0u);  // a pending line blocks the next
    EXPECT_FALSE(f.g.talk_anim.has_value());
    f.g.line_pending.reset();
    EXPECT_EQ(say_line(f.g, f.refs, 100, 22), 0u);
    EXPECT_EQ(f.g.talk_anim, 0x6000100u);
    EXPECT_EQ(f.g.talk_wait, 22u);
    EXPECT_EQ(f.g.talk_anim_start, 22u);
    EXPECT_EQ(say_line(f.g, f.refs, 100, 71), 0u);  // within the gap: waits
    EXPECT_EQ(f.g.talk_wait, 22u);
    EXPECT_EQ(say_line(f.g, f.refs, 100, 72), 0u);  // a talk animation still set: waits anew
    EXPECT_EQ(f.g.talk_wait, 72u);
}

TEST(VoiceLines, TheConversationCooldownSpeaksOnceEvery480Ticks) {
    VoiceFixture f;
    // Animation 0x6000999 has no entry in the records, so the line is said directly and its sound
    // 632 comes back from the call.
    f.lines[132] = test::speech_line(632, 0x6000999);
    test::set_property(f.g, 76);
    f.g.aimed_at = 1;
    f.g.talk_count = 255;
    // Speaking at tick 100 sets the next talk to 100 + 480 = 580 and the mark to last until 100 +
    // 200 = 300. The starting count of 255 becomes 1, not 256.
    EXPECT_EQ(say_with_cooldown(f.g, f.refs, 100, 132), 632u);
    EXPECT_EQ(f.g.talk_count, 1u);
    EXPECT_EQ(f.g.next_talk, 580u);
    EXPECT_EQ(f.g.talk_mark, 1);
    EXPECT_EQ(f.g.talk_mark_until, 300u);
    // Tick 600 is past 580, so the cooldown no longer stands in the way and the used-up turns
    // alone keep the guard quiet.
    EXPECT_EQ(say_with_cooldown(f.g, f.refs, 600, 132), 0u);  // turns are used up
    f.g.aimed_at = 0;
    // Once the guard is no longer aimed at, the call says nothing but sets turns and count back to
    // 0.
    EXPECT_EQ(say_with_cooldown(f.g, f.refs, 600, 132), 0u);
    EXPECT_EQ(f.g.talk_turns, 0u);
    EXPECT_EQ(f.g.talk_count, 0u);
}

TEST(VoiceChatter, Voice18PlaysItsConversationAndRetriesALineNotSaid) {
    VoiceFixture f;
    f.refs.level_id = 0x7000007;
    for (std::uint32_t l = 82; l <= 87; ++l) f.lines[l] = test::speech_line(900 + l, 0x6000999);
    f.lines[84] = test::speech_line(984);  // the plain lines have no lip animation
    f.lines[86] = test::speech_line(986);
    f.g.voice = 18;
    f.g.drawn = 1;
    f.g.player_pos = {0, 0, 2};  // ahead (+z) within 3.0
    f.g.talk_count = 255;
    std::vector<std::pair<std::uint32_t, std::uint64_t>> said;
    // Time advances one tick per call because the expected list names the exact tick of each line.
    // The queue is left to grow, and a larger size marks a line said on this tick.
    for (std::uint32_t now = 0; now < 4000; ++now) {
        const std::size_t before = f.g.speech_requests.size();
        if (now == 1200) f.g.speaking = 1;  // busy for a while: the line is retried
        if (now == 1300) f.g.speaking = 0;
        civilian_chatter(f.g, f.refs, f.rng, now);
        if (f.g.speech_requests.size() > before) said.push_back({now, f.g.speech_requests.back().line});
    }
    const std::vector<std::pair<std::uint32_t, std::uint64_t>> expected = {{121, 82},  {1082, 83}, {1300, 84},
                                                                           {1781, 85}, {2022, 86}, {2263, 87}};
    EXPECT_EQ(said, expected);
    EXPECT_EQ(f.g.talk_count, 7u);
    EXPECT_EQ(f.rng.draws, 0u);

    // Behind the guard, too far, armed, or on another level: nothing.
    struct Row {
        Vec3 player;
        std::uint32_t weapon, level;
    };
    // Each row changes one thing from a setup that would speak, with the player at z 2, no weapon
    // and level 0x7000007, so the silence can be put down to that one condition.
    const Row quiet[] = {
        {{0, 0, -2}, 0, 0x7000007}, {{0, 0, 3.5f}, 0, 0x7000007}, {{0, 0, 2}, 5, 0x7000007}, {{0, 0, 2}, 0, 0x7000008}};
    for (const Row& row : quiet) {
        VoiceFixture q;
        for (std::uint32_t l = 82; l <= 87; ++l) q.lines[l] = test::speech_line(900 + l, 0x6000999);
        q.g.voice = 18;
        q.g.drawn = 1;
        q.g.talk_count = 0;
        q.g.player_pos = row.player;
        q.g.held_weapon = row.weapon;
        q.refs.level_id = row.level;
        civilian_chatter(q.g, q.refs, q.rng, 500);
        EXPECT_TRUE(q.g.speech_requests.empty());
    }
}

TEST(VoiceChatter, CiviliansDrawAsTabled) {
    struct Row {
        std::uint16_t voice;
        std::uint32_t count;  // talk_count before
        std::uint64_t draws;
        std::uint64_t lo, hi;
    };
    // Voice 17 has a single line, 142, and so needs no draw. The others pick from a range, and
    // voice 13 spends two draws to cover 91 to 131.
    const Row rows[] = {
        {9, 255, 1, 149, 150}, {13, 0, 2, 91, 131}, {14, 0, 1, 132, 140}, {16, 255, 1, 151, 154}, {17, 0, 0, 142, 142},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.voice);
        VoiceFixture f;
        // A lip animation without records makes a line go straight into the queue. With other
        // animation data it could be left waiting, and the check for one request would fail.
        for (auto& l : f.lines) l.suppress_key = 0x6000999;  // every line lip-animated, said directly
        f.refs.level_id = 0x7000007;
        f.g.voice = row.voice;
        f.g.drawn = 1;
        f.g.aimed_at = 1;
        f.g.player_pos = {1, 0, 1};
        f.g.talk_count = row.count;
        civilian_chatter(f.g, f.refs, f.rng, 100000);
        EXPECT_EQ(f.rng.draws, row.draws);
        ASSERT_EQ(f.g.speech_requests.size(), 1u);
        EXPECT_GE(f.g.speech_requests[0].line, row.lo);
        EXPECT_LE(f.g.speech_requests[0].line, row.hi);
    }
}

// The gate has a side effect: when the current line may be cut, it clears speaking and lets the
// caller through. A refusal leaves speaking as it was, so a guard in mid-line is not disturbed by
// being asked.
TEST(SpeechGate, HoldsOnlyWhileTheLineMayNotBeCut) {
    Drone g;
    EXPECT_TRUE(speech_gate(g));
    g.speaking = 1;
    EXPECT_FALSE(speech_gate(g));
    EXPECT_EQ(g.speaking, 1u);
    g.speech_done = 1;
    EXPECT_TRUE(speech_gate(g));
    EXPECT_EQ(g.speaking, 0u);
}

}  // namespace
}  // namespace gw::ai
