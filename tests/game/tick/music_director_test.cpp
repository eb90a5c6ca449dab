/*
 * Writes cues into the director's 64 slots, steps it and compares the music and watch commands it
 * queues. Most tests begin with started(), which runs a level start and discards its commands, and
 * go on with step(), which sets cues, steps once and takes the queue. Both logs are emptied by
 * taking them, so a check covers the steps since the last take. A queued track becomes the pending
 * one, while the current track comes from the level start or the reported track. The last tests
 * call single rules on a director filled in by hand, which leaves out the cue handling of a full
 * step.
 */
#include "game/tick/music_director.hpp"

#include <optional>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace gw::ai {
namespace {

using Commands = std::vector<MusicCommand>;
using Watch = std::vector<std::uint64_t>;

// Must not be 0, since a record with bank 0 is skipped at the level start.
constexpr std::uint32_t BANK = 7;

// q queues with flag 0 and q1 with flag 1; the expected lists below tell the two apart.
MusicCommand q(std::uint32_t track) { return MusicCommand::track(track, 0); }
MusicCommand q1(std::uint32_t track) { return MusicCommand::track(track, 1); }
constexpr MusicCommand CUT = MusicCommand::cut();

// The commands queued since the last call: the log is read and cleared, so
// each check sees only what the steps since then added.
Commands taken_commands(MusicDirector& d) { return std::exchange(d.commands, {}); }

// A record with start 1, cue tracks 60 and 70, end tracks 80 (action) and 81
// (calm), a delay of 3 and a hold of 2 frames.
MapMusic record(std::uint32_t level, std::uint32_t start = 1, std::vector<std::uint32_t> action = {11, 14, 3},
                std::vector<std::uint32_t> calm = {40, 41}) {
    MapMusic m;
    m.action_tracks = std::move(action);
    m.calm_tracks = std::move(calm);
    m.level = level;
    m.bank = BANK;
    // The default start track 1 is in neither list, so a director started with it counts as
    // playing no action track and ends with the calm end track.
    m.start_track = start;
    m.cue6_track = 60;
    m.cue7_track = 70;
    m.end_track_action = 80;
    m.end_track_calm = 81;
    m.alarm_delay = 3;
    m.alarm_hold = 2;
    return m;
}

// A director after the level start's step, with its start commands taken.
MusicDirector started(const MapMusic& m) {
    MusicDirector d = MusicDirector::create({m});
    // Slot 0 carries the level and slot 1 asks for the start; one step consumes both.
    d.music_cues[0] = static_cast<std::int32_t>(m.level);
    d.music_cues[1] = 1;
    d.step(0);
    d.take_watch_commands();
    const Commands first = taken_commands(d);
    EXPECT_FALSE(first.empty());
    // The expectation above does not stop the function, so the guard keeps an empty list from
    // being indexed.
    if (!first.empty()) {
        EXPECT_EQ(first[0], MusicCommand::start(BANK, m.start_track));
    }
    return d;
}

struct Cue {
    std::size_t slot;
    std::int32_t value;
};

// One step with these cues set; answers the music commands it queued.
Commands step(MusicDirector& d, const std::vector<Cue>& cues, std::uint32_t reported = 0) {
    // Slots that are not named keep their value. The helper relies on the director's own step to
    // clear the cues, which a hold prevents.
    for (const Cue& c : cues) d.music_cues[c.slot] = c.value;
    d.step(reported);
    return taken_commands(d);
}

TEST(MusicDirector, IsBuiltEmptyWithNoPendingTrack) {
    const MusicDirector d = MusicDirector::create({record(0x7000011)});
    EXPECT_EQ(d.maps.size(), 1u);
    EXPECT_FALSE(d.current.has_value());
    EXPECT_EQ(d.current_track, 0u);
    // No track is all bits set and not 0, because 0 is a track that rules do queue.
    EXPECT_EQ(d.pending_track, 0xFFFFFFFFu);
    EXPECT_TRUE(d.commands.empty());
    EXPECT_TRUE(d.watch_commands.empty());
}

TEST(MusicDirector, TakesTheRecordFieldsFromTheTableEntry) {
    MapMusicEntry e;
    e.list_a = {1, 2};
    e.list_b = {3};
    e.level_id = 0x7000004;
    e.music_id = 9;
    // The words are, in order, the start track, the tracks of cues 6 and 7, the two end tracks,
    // the alarm delay and the alarm hold.
    e.words = {10, 11, 12, 13, 14, 0xFFFFFFFB, 600};
    const MapMusic m = MapMusic::from_entry(e);
    EXPECT_EQ(m.action_tracks, e.list_a);
    EXPECT_EQ(m.calm_tracks, e.list_b);
    EXPECT_EQ(m.bank, 9u);
    EXPECT_EQ(m.start_track, 10u);
    EXPECT_EQ(m.cue6_track, 11u);
    EXPECT_EQ(m.cue7_track, 12u);
    EXPECT_EQ(m.end_track_action, 13u);
    EXPECT_EQ(m.end_track_calm, 14u);
    // The delay word is read as signed: 0xFFFFFFFB is 2^32 - 5, hence -5.
    EXPECT_EQ(m.alarm_delay, -5);
    EXPECT_EQ(m.alarm_hold, 600);
}

TEST(MusicDirector, StartsTheLevelOnceWithItsBankAndStartTrackAsPlainBits) {
    // Bank and start track go out as the bits they were, even when they would read as floats.
    MapMusic m = record(0x7000011, 0x40000000);
    // 0x3F800000 and 0x40000000 are the bits of the floats 1.0 and 2.0, so a detour through a
    // float conversion would show up as another number.
    m.bank = 0x3F800000;
    // Both records name the same level. The search has to go on past the first, whose start track
    // is 5, to reach the second.
    MusicDirector d = MusicDirector::create({record(0x7000011, 5), m});
    d.maps[0].bank = 0;  // a record with bank 0 is skipped
    d.music_cues[0] = 0x7000011;
    d.music_cues[1] = 1;
    d.step(0);
    ASSERT_EQ(d.commands.size(), 1u);
    EXPECT_EQ(d.commands[0].kind, MusicCommand::START);
    EXPECT_EQ(d.commands[0].a, 0x3F800000u);
    EXPECT_EQ(d.commands[0].b, 0x40000000u);
    EXPECT_EQ(d.watch_commands, Watch{WATCH_LEVEL_ROW});
    EXPECT_EQ(d.current_track, 0x40000000u);
    EXPECT_EQ(d.pending_track, 0xFFFFFFFFu);
    EXPECT_EQ(d.settle, 9);
    EXPECT_EQ(d.music_cues[1], 0);  // cleared: the start runs once

    struct Row {
        const char* name;
        std::int32_t level;
        std::uint32_t bank;
    };
    const Row ignored[] = {{"level 0x7000048", 0x7000048, BANK}, {"level 0", 0, BANK}, {"bank 0", 0x7000011, 0}};
    for (const Row& row : ignored) {
        SCOPED_TRACE(row.name);
        MapMusic r = record(static_cast<std::uint32_t>(row.level));
        r.bank = row.bank;
        MusicDirector idle = MusicDirector::create({r});
        idle.music_cues[0] = row.level;
        idle.music_cues[1] = 1;
        // Cue 6 would queue a track if a record were current. Here it must stay silent and still
        // be cleared with the other slots.
        idle.music_cues[6] = 1;
        idle.step(0);
        EXPECT_TRUE(idle.commands.empty());
        EXPECT_FALSE(idle.current.has_value());
        EXPECT_EQ(idle.music_cues, (std::array<std::int32_t, 64>{}));
    }
}

TEST(MusicDirector, ALevelStartResetsTheRuleWordsButKeepsTheKeptOnes) {
    MusicDirector d = started(record(0x7000011));
    d.l01_timer = 5;
    d.l01_started = true;
    d.l0d_stopped = true;
    d.l14_frames = 3;
    d.alarm = true;
    d.ended = true;
    // From here on come the words that a level start leaves alone: the turns of levels 1, 2 and 3
    // and the progress of level 7.
    d.l01_action_turn = 1;
    d.l02_turn = 1;
    d.l03_calm_turn = 1;
    d.l07_stage = 10;
    d.l07_done = true;
    d.l07_second_scene = true;
    d.script_flag = true;
    // Starting the same level again is a full start: the rule words are reset even though the
    // record does not change.
    step(d, {{0, 0x7000011}, {1, 1}});
    EXPECT_EQ(d.l01_timer, 0);
    EXPECT_FALSE(d.l01_started);
    EXPECT_FALSE(d.l0d_stopped);
    EXPECT_EQ(d.l14_frames, 0);
    EXPECT_FALSE(d.alarm);
    EXPECT_FALSE(d.ended);
    EXPECT_FALSE(d.script_flag);
    EXPECT_EQ(d.l01_action_turn, 1);
    EXPECT_EQ(d.l02_turn, 1);
    EXPECT_EQ(d.l03_calm_turn, 1);
    EXPECT_EQ(d.l07_stage, 10);
    EXPECT_TRUE(d.l07_done);
    EXPECT_TRUE(d.l07_second_scene);
}

TEST(MusicDirector, AHoldKeepsTheCuesUntilItEnds) {
    MusicDirector d = started(record(0x7000011));
    d.hold = true;
    EXPECT_TRUE(step(d, {{6, 1}}).empty());
    EXPECT_TRUE(step(d, {{7, 1}}).empty());
    // A held step returns without consuming its cues, so cue 6 from the first step and cue 7 from
    // the second are both waiting at the release.
    EXPECT_EQ(d.music_cues[6], 1);
    d.hold = false;
    // Cue 6 and cue 7 of the same step: both tracks, cue 6's first, each with a cut.
    EXPECT_EQ(step(d, {}), (Commands{q1(60), CUT, q1(70), CUT}));
    EXPECT_TRUE(d.ended);
    EXPECT_EQ(d.music_cues[6], 0);
    // Once ended, no end runs again; cue 6 still does.
    EXPECT_TRUE(step(d, {{3, 1}}).empty());
    EXPECT_EQ(step(d, {{6, 1}}), (Commands{q1(60), CUT}));
}

TEST(MusicDirector, TrustsTheReportedTrackOnlyAfterElevenSteps) {
    MusicDirector d = MusicDirector::create({record(0x7000011)});
    d.music_cues[0] = 0x7000011;
    d.music_cues[1] = 1;
    // The start step leaves settle at 9. Counted down by one a step, it is 0 at the eleventh step,
    // which still ignores the report, and -1 at the twelfth, which takes 99.
    for (int i = 0; i < 11; ++i) {
        d.step(99);
        EXPECT_EQ(d.current_track, 1u) << "step " << i;
    }
    d.step(99);
    EXPECT_EQ(d.current_track, 99u);
}

TEST(MusicDirector, ADelayedAlarmStartsAfterTheDelayAndEndsAfterBothHolds) {
    MusicDirector d = started(record(0x7000011));  // delay 3, hold 2
    for (int i = 0; i < 4; ++i) {
        step(d, {{2, 5}});
        EXPECT_FALSE(d.alarm) << "step " << i;
    }
    // The first hold ran below zero after the start: its row is restored every step.
    EXPECT_EQ(d.take_watch_commands(), Watch(4, WATCH_LEVEL_ROW));
    step(d, {{2, 5}});  // delay + 2 steps
    // With a delay of 3, four steps pass without an alarm and the fifth raises it. That step logs
    // one level row for the hold below zero and one for the alarm itself.
    EXPECT_TRUE(d.alarm);
    EXPECT_EQ(d.take_watch_commands(), (Watch{WATCH_LEVEL_ROW, WATCH_LEVEL_ROW}));
    EXPECT_EQ(d.hold_a, 0);
    EXPECT_EQ(d.hold_b, 2);

    // The first hold goes from 0 to -1 in one quiet step without a restore. The second then runs
    // from 2 to -1 in three, each restoring the row, and the fifth quiet step ends the alarm.
    for (int i = 0; i < 4; ++i) {
        step(d, {});
        EXPECT_TRUE(d.alarm) << "quiet step " << i;
    }
    // While the first hold is below zero the level's row is restored every step.
    EXPECT_EQ(d.take_watch_commands(), (Watch{WATCH_LEVEL_ROW, WATCH_LEVEL_ROW, WATCH_LEVEL_ROW}));
    step(d, {});
    EXPECT_FALSE(d.alarm);
    EXPECT_EQ(d.alarm_delay_left, 3);  // a new delay starts
}

TEST(MusicDirector, AnImmediateAlarmHoldsSixHundredStepsAndACutSceneFreezesIt) {
    MusicDirector d = started(record(0x7000011));
    step(d, {{2, 2}});
    EXPECT_TRUE(d.alarm);
    // The hold of 600 is already counted once in the step that raises the alarm.
    EXPECT_EQ(d.hold_a, 599);
    // The first entry is the restore for the hold still below zero, the second the alarm's own
    // row, which differs from the delayed alarm's.
    EXPECT_EQ(d.take_watch_commands(), (Watch{WATCH_LEVEL_ROW, WATCH_FALLBACK_ROW}));
    step(d, {{11, 0x6000001}});
    EXPECT_TRUE(d.suspended);
    step(d, {{2, 2}});
    // While suspended, a new alarm cue neither restarts the hold nor lets it count.
    EXPECT_EQ(d.hold_a, 599);  // frozen
    step(d, {{12, 0x6000001}});
    EXPECT_FALSE(d.suspended);
    // The step that ends the scene counts again at once, from 599 to 598.
    EXPECT_EQ(d.hold_a, 598);
    step(d, {{10, 1}});
    // The log was not taken during the three steps before, so this also shows that they added
    // nothing while the hold was not below zero.
    EXPECT_EQ(d.take_watch_commands(), Watch{WATCH_COUNT_ONE});
}

TEST(MusicDirector, CueFiveStartsItsTimerAndClearsTheSuspension) {
    MusicDirector d = started(record(0x7000011));
    step(d, {{11, 0x6000001}});
    step(d, {{5, 1}});
    // Cue 5 lifts the suspension by itself, without the cue 12 that normally closes the scene.
    EXPECT_FALSE(d.suspended);
    EXPECT_EQ(d.cue5_timer, 5);
    // Seven steps are more than a timer of 5 needs, so the check also shows that it rests at 0 and
    // does not run negative.
    for (int i = 0; i < 7; ++i) step(d, {});
    EXPECT_EQ(d.cue5_timer, 0);
}

TEST(MusicDirector, TheEndCueEndsTheListedLevelsAndSomeRunTheirRulesOnce) {
    struct Row {
        const char* name;
        std::uint32_t level;
        Commands commands;
    };
    // Cue 3 with cue 11 = 0x60006D3 (level 0x700004A's cut-scene) and cue 36
    // (level 0x7000002's first track while none plays).
    const Row rows[] = {
        {"rules after the end", 0x700004A, {q1(81), CUT, q(4)}},
        {"no rules after the end", 0x7000011, {q1(81), CUT}},
        {"no generic end: the rule ends it", 0x700001B, {q1(81), CUT}},
        {"level 2 runs its rule once more", 0x7000002, {q1(81), CUT, q(22)}},
        {"level 0xB ignores the end before stage 6", 0x700000B, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        MusicDirector d = started(record(row.level, 1));
        // All rows get the same two cues, so the differences come from the level alone. Start
        // track 1 is not an action track, hence 81 wherever an end runs.
        EXPECT_EQ(step(d, {{3, 1}, {11, 0x60006D3}}), row.commands);
        // In this table a row without commands is exactly a row without an end.
        EXPECT_EQ(d.ended, !row.commands.empty());
    }
    // The end track follows the current track's list.
    MusicDirector d = started(record(0x7000011, 14));
    // 14 is in the action list, so the end track is 80. Cue 8 ends the level just as cue 3 does.
    EXPECT_EQ(step(d, {{8, 1}}), (Commands{q1(80), CUT}));
}

TEST(MusicDirector, Level13QueuesTrackZeroWhileTheAlarmIsUp) {
    MusicDirector d = started(record(0x7000013));
    // The rule does not ask whether track 0 is already pending, so it is queued again on each step
    // of the alarm.
    EXPECT_EQ(step(d, {{2, 2}}), Commands{q(0)});
    EXPECT_EQ(step(d, {}), Commands{q(0)});
    d.alarm = false;
    EXPECT_TRUE(step(d, {}).empty());
}

TEST(MusicDirector, Level1AnswersAnActionTrackWithFiveThenSevenAndNine) {
    MusicDirector d = started(record(0x7000001, 11));  // start 11 is an action track
    // The start step has already run the level's rule once, which takes the timer from its reset
    // value 0 to -1.
    EXPECT_EQ(d.l01_timer, -1);
    const std::vector<Commands> golden = {{q(5), q(7)}, {q(9)}, {q(7)}};
    // The helper reports track 0, but the few steps here lie within the settling time, so the
    // current track stays 11 throughout.
    for (const Commands& g : golden) EXPECT_EQ(step(d, {}), g);
    // The alarm: track 3 once; 11 is an action track, so no alternation.
    EXPECT_EQ(step(d, {{2, 2}}), Commands{q(3)});
    // The cue step has already counted, leaving 499, and no further track follows while the timer
    // runs.
    EXPECT_EQ(d.l01_timer, 499);
    EXPECT_TRUE(step(d, {}).empty());
}

TEST(MusicDirector, Level2WithoutATrackOnlyWaitsForItsFirstCue) {
    // Start track 0 is what this level's rule takes as no track playing.
    MusicDirector d = started(record(0x7000002, 0));
    EXPECT_TRUE(step(d, {{37, 1}, {31, 1}}).empty());
    EXPECT_EQ(d.take_watch_commands(), Watch{WATCH_LEVEL_ROW});  // the hold's restore only, not the rule's
    // Queuing track 2 does not make it the current track, so on the next step the level still
    // counts as silent and cue 36 queues 2 again.
    EXPECT_EQ(step(d, {{12, 0x6000084}}), Commands{q(2)});
    EXPECT_EQ(step(d, {{36, 1}}), Commands{q(2)});
}

TEST(MusicDirector, Level2GoldenCueSequence) {
    MusicDirector d = started(record(0x7000002, 40));  // settle keeps the calm start track
    d.take_watch_commands();
    struct Row {
        std::vector<Cue> cues;
        Commands commands;
        Watch watch;
    };
    // One director walks all rows, so each row builds on the state of those before. After cue 31
    // in the second row the restored watch row changes from the level row to the high one. Cue 11
    // with the scene's id queues track 6, cue 30 is ignored while the scene runs, and cue 12 with
    // the same id queues 8.
    const std::vector<Row> rows = {
        {{{37, 1}}, {q(22)}, {WATCH_LEVEL_ROW, WATCH_NEAR_ONE}},  // the start step queued 20
        {{{31, 1}},
         {q1(4)},
         {WATCH_LEVEL_ROW, WATCH_LEVEL_ROW_HIGH, WATCH_COUNT_ONE}},  // the cue-31 track, then waiting
        {{}, {}, {WATCH_LEVEL_ROW_HIGH}},
        {{{15, 1}}, {q(11)}, {WATCH_LEVEL_ROW_HIGH}},  // to_action
        {{{11, 0x600007F}}, {q1(6)}, {WATCH_LEVEL_ROW_HIGH}},
        {{{30, 1}}, {}, {WATCH_LEVEL_ROW_HIGH}},  // the scene runs: nothing else
        {{{12, 0x600007F}}, {q1(8)}, {WATCH_LEVEL_ROW_HIGH}},
    };
    int n = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(n++);
        EXPECT_EQ(step(d, row.cues), row.commands);
        // The watch log has to be taken after every row, or the next comparison would also see
        // this row's entries.
        EXPECT_EQ(d.take_watch_commands(), row.watch);
    }
}

TEST(MusicDirector, Level5LocksTheActionMusicFor1200Steps) {
    MusicDirector d = started(record(0x7000005));
    // The alarm cue queues 11, the first entry of the action list, and the lock runs from there.
    EXPECT_EQ(step(d, {{2, 3}}), Commands{q(11)});
    // Cue 13 queues nothing 1200 times and then track 2 on the next step, which pins both sides of
    // the limit. The assertion stops at the first failure instead of repeating it.
    for (int i = 0; i < 1200; ++i) ASSERT_TRUE(step(d, {{13, 1}, {11, 0x6000994}}).empty()) << i;
    EXPECT_EQ(step(d, {{13, 1}}), Commands{q(2)});
}

TEST(MusicDirector, Level0BWalksItsStages) {
    MusicDirector d = started(record(0x700000B));
    struct Row {
        std::vector<Cue> cues;
        Commands commands;
        std::int32_t stage;
    };
    // A stage answers its own cue only: cue 44 does nothing at stage 0 and leads from stage 1 to 2
    // two rows later. A row without cues queues nothing, so a stage's track goes out once. Stage
    // 99 is final and ignores a second end cue.
    const std::vector<Row> rows = {
        {{{3, 1}, {8, 1}}, {}, 0},  // the end cues are ignored before stage 6
        {{{44, 1}}, {}, 0},         // one stage at a time
        {{{11, 0x60004F9}}, {q(2)}, 1},
        {{{44, 1}}, {q(4)}, 2},
        {{{41, 1}}, {q(6)}, 3},
        {{{17, 1}}, {q1(8)}, 4},
        {{}, {}, 4},
        {{{11, 0x60004FA}}, {q(23)}, 5},
        {{{12, 0x60004FA}}, {q1(12)}, 6},
        {{{8, 1}}, {q1(14)}, 99},
        {{{8, 1}}, {}, 99},
    };
    int n = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(n++);
        EXPECT_EQ(step(d, row.cues), row.commands);
        EXPECT_EQ(d.l0b_stage, row.stage);
    }
    // The level finishes with its own track 14 and no cut, so the shared end never ran and its
    // mark stays clear.
    EXPECT_FALSE(d.ended);
}

TEST(MusicDirector, Level14AfterItsSceneOnlyTheFirstTwoStepsAct) {
    MusicDirector d = started(record(0x7000014, 40));
    // Set by hand to place the director after the scene without playing through it.
    d.l14_scene_a = true;
    d.l14_scene_c = true;
    // Neither the alarm nor another scene's id brings a command once the scene is over.
    EXPECT_TRUE(step(d, {{2, 2}, {11, 0x6000833}}).empty());
    EXPECT_EQ(step(d, {{11, 0x6000848}}), Commands{q1(34)});
    // No cue is set here, yet 34 is queued again: the rule remembers that the scene has started
    // and repeats the track until cue 12 arrives. Track 24 repeats in the same way.
    EXPECT_EQ(step(d, {}), Commands{q1(34)});
    EXPECT_EQ(step(d, {{12, 0x6000848}}), Commands{q1(24)});
    EXPECT_EQ(step(d, {}), Commands{q1(24)});
}

TEST(MusicDirector, Level16StartsItsSceneAndEndsWithItsOwnTrack) {
    MusicDirector d = started(record(0x7000016, 40));
    const std::vector<std::pair<std::vector<Cue>, Commands>> rows = {
        {{{11, 0x6000631}}, {q1(36)}},
        {{{12, 0x6000631}}, {q1(39)}},
        {{{11, 0x6000632}}, {q(41)}},
        {{{3, 1}}, {q1(81), CUT, q(43)}},  // the shared end, then the rule once
        {{{3, 1}}, {}},
    };
    // The rows share one director. The first cue 3 runs the shared end and then the level's rule,
    // which adds 43; the second finds the end done and queues nothing.
    for (const auto& [cues, commands] : rows) EXPECT_EQ(step(d, cues), commands);
}

TEST(MusicDirector, Level1BComparesCue12WithItsLongId) {
    MusicDirector d = started(record(0x700001B));
    EXPECT_TRUE(step(d, {{12, 0x600085C}}).empty());
    // The id has eight hex digits where the value above has seven, and the whole value is
    // compared. It still fits a signed 32-bit cue.
    EXPECT_EQ(step(d, {{12, 0x6000085C}}), Commands{q(0)});
}

TEST(MusicDirector, ActionAndCalmTracksRotateInTurn) {
    MusicDirector d = MusicDirector::create({});
    d.to_action(1);
    d.to_calm();
    EXPECT_TRUE(d.commands.empty());  // no current record

    d.current = record(0x7000015, 1, {20, 21, 22}, {30, 31});
    d.current_track = 12;
    d.to_action(1);  // fresh: the first entry
    EXPECT_EQ(d.action_turn, 1u);
    d.to_action(0);  // 20 is pending: nothing
    // 20 was pending and is in the action list, which blocked the call above. With 12, which is
    // not in it, turn 1 gives the second entry, 21.
    d.pending_track = 12;
    d.to_action(0);
    EXPECT_EQ(taken_commands(d), (Commands{q1(20), q(21)}));

    // Calm music is queued only to replace action music, and 12 is not in the action list. Track
    // 22 below is, so the same call then queues 30.
    d.to_calm();  // the current track is not an action track
    EXPECT_TRUE(d.commands.empty());
    d.current_track = 22;
    d.to_calm();
    d.to_calm();  // 30 is pending
    d.pending_track = 21;
    d.to_calm();
    EXPECT_EQ(taken_commands(d), (Commands{q(30), q(31)}));
    EXPECT_EQ(d.calm_turn, 2u);
}

// The action rotation on its own: `pending_track` is the track the director
// considers playing, `current_track` the second one it keeps.
TEST(MusicDirector, TheActionRotationTakesTheTurnsEntryOnlyWhenNeitherTrackIsInIt) {
    // 2^64 - 1 is divisible by 3, so the last turn picks index 0 of three tracks, and adding one
    // wraps the turn to 0.
    constexpr std::uint64_t LAST_TURN = ~std::uint64_t{0};
    struct Row {
        const char* name;
        std::optional<std::vector<std::uint32_t>> rotation;  // absent: no record
        std::uint64_t turn;
        std::uint32_t pending, current;
        std::uint8_t flag;
        Commands queued;
        std::uint64_t turn_after;
        std::uint32_t pending_after;
    };
    // The index is the turn modulo the length: 5 mod 3 = 2 gives track 12. An empty list has to
    // return before that division. In the rows that queue nothing the turn stays as it was.
    const Row rows[] = {
        {"fresh", std::vector<std::uint32_t>{10, 11, 12}, 0, 1, 2, 1, {q1(10)}, 1, 10},
        {"flag 0 travels", std::vector<std::uint32_t>{10, 11, 12}, 0, 1, 2, 0, {q(10)}, 1, 10},
        {"pending in the rotation", std::vector<std::uint32_t>{10, 11, 12}, 1, 10, 2, 1, {}, 1, 10},
        {"current in the rotation", std::vector<std::uint32_t>{10, 11, 12}, 1, 1, 12, 1, {}, 1, 1},
        {"turn 5 of three takes index 2", std::vector<std::uint32_t>{10, 11, 12}, 5, 1, 2, 0, {q(12)}, 6, 12},
        {"the last turn wraps to 0", std::vector<std::uint32_t>{10, 11, 12}, LAST_TURN, 1, 2, 0, {q(10)}, 0, 10},
        {"a repeated track", std::vector<std::uint32_t>{7, 7}, 3, 1, 2, 0, {q(7)}, 4, 7},
        {"nothing pending", std::vector<std::uint32_t>{10}, 0, MusicDirector::NO_TRACK, 0, 0, {q(10)}, 1, 10},
        {"empty rotation", std::vector<std::uint32_t>{}, 4, 1, 2, 1, {}, 4, 1},
        {"no record", std::nullopt, 4, 1, 2, 1, {}, 4, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        MusicDirector d = MusicDirector::create({});
        if (row.rotation) d.current = record(0x7000015, 1, *row.rotation, {30});
        d.action_turn = row.turn;
        d.pending_track = row.pending;
        d.current_track = row.current;
        d.to_action(row.flag);
        EXPECT_EQ(taken_commands(d), row.queued);
        EXPECT_EQ(d.action_turn, row.turn_after);
        EXPECT_EQ(d.pending_track, row.pending_after);
        // A rotation changes the pending track and leaves the current one alone; it also keeps out
        // of the calm list's turn.
        EXPECT_EQ(d.current_track, row.current);
        EXPECT_EQ(d.calm_turn, 0u);
    }
}

TEST(MusicDirector, ASecondTurnRightAfterTheFirstDoesNothing) {
    MusicDirector d = MusicDirector::create({});
    d.current = record(0x7000015, 1, {10, 11, 12}, {30});
    d.pending_track = 1;
    d.current_track = 2;
    d.to_action(1);
    // The first call made 10 pending, and 10 is in the rotation, so the second returns before it
    // queues or advances the turn.
    d.to_action(1);
    EXPECT_EQ(taken_commands(d), Commands{q1(10)});
    EXPECT_EQ(d.action_turn, 1u);
}

TEST(MusicDirector, TheEndCueRulePicksTheEndTrackByTheCurrentTrack) {
    MusicDirector d = MusicDirector::create({});
    d.current = record(0x7000007, 1, {5, 6});
    d.rules_end_cue(0, 0);
    EXPECT_TRUE(d.commands.empty());
    EXPECT_FALSE(d.ended);
    // Either argument ends the music, with any value but 0. No track is current yet, so the calm
    // end track 81 goes out.
    d.rules_end_cue(0, 3);
    d.current_track = 6;
    // The rule itself does not look at the ended mark and runs a second time; the once-only
    // behaviour belongs to the full step.
    d.rules_end_cue(1, 0);
    EXPECT_EQ(taken_commands(d), (Commands{q1(81), CUT, q1(80), CUT}));
    EXPECT_EQ(d.pending_track, 80u);
    EXPECT_TRUE(d.ended);
}

TEST(MusicDirector, Level0CRule) {
    struct Row {
        const char* name;
        std::uint32_t current, pending;
        bool alarm;
        std::int32_t cue13, cue45;
        Commands commands;
        bool stopped;
    };
    // Cue 45 comes first, even with cue 13 set as in the second row. The action list is {5, 6} and
    // the calm list {7}, so tracks such as 1, 2, 3 and 9 stand for music in neither.
    const Row rows[] = {
        {"cue 45, both action tracks", 5, 6, false, 0, 1, {q(54)}, true},
        {"cue 45 otherwise", 5, 9, false, 1, 1, {q1(36)}, true},
        {"alarm", 9, 9, true, 0, 0, {q(5)}, false},
        {"quiet, both action tracks", 6, 5, false, 0, 0, {q(15)}, false},
        {"quiet, neither calm", 1, 2, false, 0, 0, {q1(20)}, false},
        {"quiet, current calm", 7, 2, false, 0, 0, {}, false},
        {"quiet, pending calm", 2, 7, false, 0, 0, {}, false},
        {"cue 13, current action", 5, 2, false, 1, 0, {q(56)}, false},
        {"cue 13, current 56", 56, 2, false, 1, 0, {q(56)}, false},
        {"cue 13 otherwise", 3, 2, false, 1, 0, {q(34)}, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        MusicDirector d = MusicDirector::create({});
        d.current = record(0x700000C, 1, {5, 6}, {7});
        d.current_track = row.current;
        d.pending_track = row.pending;
        d.alarm = row.alarm;
        d.rules_level_0c(row.cue13, row.cue45);
        // The queue is compared without being taken, as each row has a director of its own.
        EXPECT_EQ(d.commands, row.commands);
        EXPECT_EQ(d.l0c_stopped, row.stopped);
        EXPECT_EQ(d.l0c_switched, row.stopped);
    }
    // Once switched, nothing more.
    MusicDirector d = MusicDirector::create({});
    d.current = record(0x700000C, 1, {5, 6}, {7});
    d.rules_level_0c(0, 1);
    d.rules_level_0c(0, 1);
    d.alarm = true;
    d.rules_level_0c(1, 0);
    // The single command is the first call's. The repeated cue 45, the alarm and cue 13 all meet
    // the switched mark and add nothing.
    EXPECT_EQ(d.commands.size(), 1u);
}

TEST(MusicDirector, Level0DHoldsTrack43ForSixHundredSteps) {
    MusicDirector d = MusicDirector::create({});
    d.current = record(0x700000D, 1, {12});
    // The rule gets this array directly and does not clear it, so the test has to put each cue
    // back to 0 itself.
    std::array<std::int32_t, 64> cues{};
    // Nothing until the rule is engaged, alarm or not.
    d.alarm = true;
    cues[13] = 1;
    d.rules_level_0d(cues);
    EXPECT_TRUE(d.commands.empty());
    d.alarm = false;
    cues[13] = 0;

    cues[12] = 0x600068F;
    d.rules_level_0d(cues);
    // A value in mid-count, to show that the next call sets the wait back to 600 and does not just
    // leave it there.
    d.l0d_wait = 17;
    d.rules_level_0d(cues);  // restarts the wait every call
    EXPECT_EQ(taken_commands(d), (Commands{q1(43), q1(43)}));
    EXPECT_EQ(d.l0d_wait, 600);
    cues[12] = 0;
    d.current_track = 12;
    // 600 calls bring the wait from 600 to 0 in silence. The next one finds 0, counts to -1 and
    // falls through to the ordinary choice, which for the action track 12 starts the rotation at
    // its only entry.
    for (int i = 0; i < 600; ++i) d.rules_level_0d(cues);
    EXPECT_TRUE(d.commands.empty());
    d.rules_level_0d(cues);  // the 601st
    EXPECT_EQ(taken_commands(d), Commands{q(12)});
    EXPECT_EQ(d.l0d_wait, -1);
    d.rules_level_0d(cues);  // keeps running below zero
    EXPECT_EQ(d.l0d_wait, -2);

    // The script flag restarts it too, and is not cleared.
    d.script_flag = true;
    d.rules_level_0d(cues);
    EXPECT_EQ(d.l0d_wait, 600);
    // As the flag stays up, it would restart the wait on later calls too, until something else
    // such as a level start clears it.
    EXPECT_TRUE(d.script_flag);
}

TEST(MusicDirector, Level0DAfterItsWait) {
    struct Row {
        const char* name;
        std::uint32_t current, pending;
        bool alarm, final_cue;
        std::int32_t cue13, cue45;
        Commands commands;
    };
    // The final cue outranks the alarm, and the alarm outranks cue 13. Only track 34 pending gives
    // 58 the flag 1; once 58 itself is pending, the repeats carry flag 0. The alarm and the last
    // action row start the rotation, at 3 and at the fixed track 12.
    const Row rows[] = {
        {"cue 45 after track 34: flag 1", 3, 34, false, false, 0, 1, {q1(58)}},
        {"cue 45 after another track", 3, 35, false, false, 0, 1, {q(58)}},
        {"final repeats with flag 0", 3, 58, false, true, 0, 0, {q(58)}},
        {"alarm", 9, 9, true, false, 0, 0, {q(3)}},
        {"cue 13, action track", 4, 9, false, false, 1, 0, {q(56)}},
        {"cue 13, track 56", 56, 9, false, false, 1, 0, {q(56)}},
        {"cue 13 otherwise", 8, 9, false, false, 1, 0, {q(34)}},
        {"no cue, action track", 3, 9, false, false, 0, 0, {q(12)}},
        {"no cue otherwise", 8, 9, false, false, 0, 0, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        MusicDirector d = MusicDirector::create({});
        d.current = record(0x700000D, 1, {3, 4});
        // Engages the rule directly, so the rows skip the opening scene and its 600 calls of
        // waiting.
        d.l0d_stopped = true;
        d.current_track = row.current;
        d.pending_track = row.pending;
        d.alarm = row.alarm;
        d.l0d_final = row.final_cue;
        std::array<std::int32_t, 64> cues{};
        cues[13] = row.cue13;
        cues[45] = row.cue45;
        d.rules_level_0d(cues);
        EXPECT_EQ(d.commands, row.commands);
        // Cue 45 latches the final mark, which is why the track keeps being queued after the cue
        // itself is gone.
        EXPECT_EQ(d.l0d_final, row.final_cue || row.cue45 != 0);
    }
}

}  // namespace
}  // namespace gw::ai
