/*
 * Checks which music commands MusicCues queues for a given state. The tests set base_track and
 * current_track by hand, call one of the rotate or cue methods and compare the queue;
 * take_commands hands the queue over and leaves it empty, so the next comparison starts afresh.
 * The methods share state: an urgent cue_by_lists sets engaged, and cue_after_hold acts only once
 * engaged and counts hold down before it cues again. Order therefore matters within a test, and
 * the table tests make a new MusicCues for each row.
 */
#include "game/objects/music_cues.hpp"

#include <vector>

#include <gtest/gtest.h>

namespace gw::objects {
namespace {

using Commands = std::vector<MusicCommand>;

MusicCommand play(std::uint32_t track, std::uint8_t flag) { return MusicCommand::play(track, flag); }

TEST(MusicCues, StartsWithNoTrackAndKeepsItsSource) {
    MapMusicEntry entry;
    entry.level_id = 0x07000003;
    entry.list_a = {12, 15};
    const MusicCues cues = MusicCues::create({entry});
    ASSERT_EQ(cues.source.size(), 1u);
    EXPECT_EQ(cues.source[0].list_a, entry.list_a);
    // All bits set stands for no track, so track 0 remains an ordinary number.
    EXPECT_EQ(cues.current_track, 0xFFFFFFFFu);
    EXPECT_TRUE(cues.commands.empty());
    EXPECT_FALSE(cues.lists.has_value());
    EXPECT_EQ(cues.hold, 0);
    EXPECT_EQ(cues.engaged, 0u);
}

TEST(MusicCues, RotatesTheListsInTurn) {
    MusicCues cues = MusicCues::create({});
    // Without lists nothing happens, even while rotating.
    cues.rotating = 1;
    cues.rotate_first_list(1);
    cues.rotate_second_list();
    cues.cue_by_lists(false, false, {});
    EXPECT_TRUE(cues.commands.empty());

    // The first list gives 20, then 21 once the current track is no longer in the list; the second
    // gives 30, then 31 in the same way. The turn counters hold the index to be played next, so
    // first_turn is 1 after first[0].
    cues.lists = MusicRotation{{20, 21, 22}, {30, 31}};
    cues.rotate_first_list(1);  // fresh: first[0]
    EXPECT_EQ(cues.first_turn, 1u);
    EXPECT_EQ(cues.current_track, 20u);
    cues.rotate_first_list(0);  // 20 is playing and in the list: nothing
    // Track 12 is in neither list, which frees the first list to move on to its next entry, 21.
    cues.current_track = 12;
    cues.rotate_first_list(0);
    EXPECT_EQ(cues.take_commands(), (Commands{play(20, 1), play(21, 0)}));
    EXPECT_TRUE(cues.commands.empty());

    // The second list wants the base track in the first list.
    cues.base_track = 99;
    cues.rotate_second_list();
    EXPECT_TRUE(cues.commands.empty());
    cues.base_track = 22;
    cues.rotate_second_list();
    cues.rotate_second_list();  // 30 is now current: nothing
    // Moving the current track out of the second list lets it advance; base_track is still 22, so
    // the condition on the first list holds.
    cues.current_track = 21;
    cues.rotate_second_list();
    EXPECT_EQ(cues.take_commands(), (Commands{play(30, 0), play(31, 0)}));
    EXPECT_EQ(cues.second_turn, 2u);
}

TEST(MusicCues, CuesFromTheContextRecord) {
    const std::vector<std::uint32_t> in_list{5, 6}, out_list{7};
    const MusicContext ctx{in_list, out_list, 40, 41};
    MusicCues cues = MusicCues::create({});
    cues.cue_from_context(0, 0, ctx);
    EXPECT_TRUE(cues.commands.empty());
    EXPECT_EQ(cues.context_cued, 0u);
    cues.cue_from_context(0, 3, ctx);
    cues.base_track = 6;
    cues.cue_from_context(1, 0, ctx);
    // The call with 0 and 3 cues 41 and the call with 1 and 0 cues 40. Each play is followed by
    // its own mode command, so the order within a pair counts as well.
    EXPECT_EQ(cues.take_commands(), (Commands{play(41, 1), MusicCommand::mode(0), play(40, 1), MusicCommand::mode(0)}));
    EXPECT_EQ(cues.current_track, 40u);
    // Still 1 after two cues: this is a mark, not a count.
    EXPECT_EQ(cues.context_cued, 1u);
}

TEST(MusicCues, CuesByTheLists) {
    const std::vector<std::uint32_t> in_list{5, 6}, out_list{7};
    const MusicContext ctx{in_list, out_list, 40, 41};
    struct Row {
        const char* name;
        std::uint32_t base, current;
        bool raised, urgent;
        Commands commands;
    };
    // Tracks 5 and 6 are in in_list and 7 is in out_list. Urgent comes before raised: the second
    // row sets both and gets the urgent track 36, not 34. In the quiet rows, either track being in
    // out_list is enough to stay silent.
    const Row rows[] = {
        {"urgent, both in the list", 5, 6, false, true, {play(54, 0)}},
        {"urgent otherwise", 5, 9, true, true, {play(36, 1)}},
        {"quiet, both", 6, 5, false, false, {play(15, 0)}},
        {"quiet, neither in the out list", 1, 2, false, false, {play(20, 1)}},
        {"quiet, current in the out list", 1, 7, false, false, {}},
        {"quiet, base in the out list", 7, 2, false, false, {}},
        {"raised, base in the in list", 5, 2, true, false, {play(56, 0)}},
        {"raised, base 56", 56, 2, true, false, {play(56, 0)}},
        {"raised otherwise", 3, 2, true, false, {play(34, 0)}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        MusicCues cues = MusicCues::create({});
        cues.base_track = row.base;
        cues.current_track = row.current;
        cues.cue_by_lists(row.raised, row.urgent, ctx);
        EXPECT_EQ(cues.commands, row.commands);
        EXPECT_EQ(cues.engaged, row.urgent ? 1u : 0u);
    }
    // Engaged with a hold running: urgent or not, nothing.
    MusicCues cues = MusicCues::create({});
    // Only this first call queues anything; the next two find the cues engaged, and the last shows
    // that a raised call is held back too.
    cues.cue_by_lists(false, true, ctx);
    cues.cue_by_lists(false, true, ctx);
    cues.cue_by_lists(true, false, ctx);
    EXPECT_EQ(cues.commands.size(), 1u);
    EXPECT_EQ(cues.hold, 1);
}

TEST(MusicCues, HoldsTheAlarmTrackForSixHundredTicks) {
    MusicCues cues = MusicCues::create({});
    // The base must occur in values for the calm cue to come. That cue is track 12 for other bases
    // too, as the table in the next test shows with base 3, so the equal numbers here are a
    // coincidence.
    cues.base_track = 12;
    const std::vector<std::uint32_t> values{12};
    const MusicSituation alarm{MusicCues::ALARM_SITUATION, 0, 0};
    const MusicSituation calm{1, 0, 0};
    cues.cue_after_hold(alarm, values);
    // Any value other than 600 would do; it shows that the second alarm call sets the hold anew
    // instead of leaving it or counting it down.
    cues.hold = 17;
    cues.cue_after_hold(alarm, values);  // restarts the hold every call
    EXPECT_EQ(cues.take_commands(), (Commands{play(43, 1), play(43, 1)}));
    EXPECT_EQ(cues.hold, 600);
    // Each calm call takes one from the hold and stays silent, the 600th bringing it to 0. The cue
    // comes on the call that finds 0, which then leaves -1.
    for (int i = 0; i < 600; ++i) cues.cue_after_hold(calm, values);
    EXPECT_TRUE(cues.commands.empty());
    EXPECT_EQ(cues.hold, 0);
    cues.cue_after_hold(calm, values);  // the 601st
    EXPECT_EQ(cues.take_commands(), Commands{play(12, 0)});
    EXPECT_EQ(cues.hold, -1);
    cues.cue_after_hold(calm, values);  // keeps running below zero
    EXPECT_EQ(cues.hold, -2);

    // `forced` restarts it too.
    cues.forced = 1;
    cues.cue_after_hold(calm, values);
    EXPECT_EQ(cues.hold, 600);
}

TEST(MusicCues, CuesAfterTheHold) {
    struct Row {
        const char* name;
        std::uint32_t base, current, mode, finished, final_cue;
        std::uint8_t rotating;
        Commands commands;
    };
    const std::vector<std::uint32_t> values{3, 4};
    // The hold is 0 in a new MusicCues, so each row cues on its first call. The rows also fix the
    // precedence: rotating with base 3 gives 70 although 3 is in values, and a finished situation
    // gives 58 in the same case.
    const Row rows[] = {
        {"finished after 34: flag 1", 3, 34, 0, 1, 0, 0, {play(58, 1)}},
        {"finished after another track", 3, 35, 0, 1, 0, 0, {play(58, 0)}},
        {"final cue repeats with flag 0", 3, 58, 0, 0, 1, 0, {play(58, 0)}},
        {"rotating", 3, 9, 0, 0, 0, 1, {play(70, 0)}},
        {"mode, found", 4, 9, 1, 0, 0, 0, {play(56, 0)}},
        {"mode, base 56", 56, 9, 1, 0, 0, 0, {play(56, 0)}},
        {"mode, not found", 8, 9, 1, 0, 0, 0, {play(34, 0)}},
        {"no mode, found", 3, 9, 0, 0, 0, 0, {play(12, 0)}},
        {"no mode, not found", 8, 9, 0, 0, 0, 0, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        MusicCues cues = MusicCues::create({});
        cues.lists = MusicRotation{{70}, {}};
        cues.engaged = 1;
        cues.base_track = row.base;
        cues.current_track = row.current;
        cues.final_cue = row.final_cue;
        cues.rotating = row.rotating;
        cues.cue_after_hold({1, row.mode, row.finished}, values);
        EXPECT_EQ(cues.commands, row.commands);
        // A finished situation sets final_cue, and a final_cue already set stays, which is why 58
        // can be repeated later without finished.
        EXPECT_EQ(cues.final_cue, row.final_cue != 0 || row.finished != 0 ? 1u : 0u);
    }
    // Not engaged: nothing, and the hold stays.
    MusicCues idle = MusicCues::create({});
    idle.cue_after_hold({1, 1, 1}, values);
    EXPECT_TRUE(idle.commands.empty());
    EXPECT_EQ(idle.hold, 0);
}

}  // namespace
}  // namespace gw::objects
