/*
 * Checks the mission tables against a copy of the design, then runs the mission state machine
 * frame by frame. A test starts a mission on a level, sets channels by number, calls update and
 * compares the events, state and outcome that result. Channels reveal and complete objectives, and
 * a few numbers fail (99), abort (98) or complete (100) the whole mission. State 1 is running; it
 * leaves through 2 (failed), 3 (aborted) or 6 (complete), then passes 7 and 4 and stays in 5. Some
 * tests go through the frame hook, which also raises flags and names a level to fade to.
 */
#include "game/mission/mission.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>

#include "core/rng.hpp"

namespace gw::script {
namespace {

// The objective table as the design writes it: row | level | mission | stage |
// objectives as text / detail / channel / reveal / negative, "none" for no detail.
constexpr const char* STAGE_TABLE = R"(
| 0 | 0x7000005 | 0x7000005 | 0 | 0x4000000 / 0x400005B / 70 / 69 / no |
| 1 | 0x7000006 | 0x7000005 | 1 | 0x4000001 / 0x400005C / 2 / 70 / no |
| 2 | 0x7000007 | 0x7000005 | 2 | 0x4000002 / 0x400005D / 72 / 71 / no; 0x4000003 / 0x400005E / 73 / 72 / no |
| 3 | 0x7000008 | 0x7000005 | 3 | 0x4000004 / 0x400005F / 74 / 73 / no; 0x4000005 / 0x4000060 / 75 / 74 / no |
| 4 | 0x7000001 | 0x7000001 | 0 | 0x4000006 / 0x400000E / 71 / 0 / no |
| 5 | 0x7000002 | 0x7000001 | 1 | 0x4000007 / 0x400000F / 72 / 71 / no; 0x4000008 / 0x4000010 / 75 / 71 / no; 0x4000009 / 0x4000011 / 77 / 76 / no |
| 6 | 0x7000003 | 0x7000001 | 2 | 0x400000A / 0x4000012 / 78 / 77 / no; 0x400000B / 0x4000013 / 81 / 77 / no; 0x400000C / 0x4000014 / 83 / 82 / no |
| 7 | 0x7000004 | 0x7000001 | 3 | 0x400000D / 0x4000015 / 84 / 83 / no |
| 8 | 0x7000009 | 0x7000009 | 0 | 0x4000016 / 0x4000021 / 97 / 0 / yes; 0x4000017 / 0x4000022 / 70 / 0 / no; 0x4000018 / 0x4000023 / 71 / 70 / no |
| 9 | 0x700000A | 0x7000009 | 1 | 0x4000019 / 0x4000024 / 72 / 71 / no; 0x400001A / 0x4000025 / 73 / 71 / no; 0x400001B / 0x4000026 / 75 / 74 / no |
| 10 | 0x700000B | 0x7000009 | 2 | 0x400001C / 0x4000027 / 76 / 75 / no; 0x400001D / 0x4000028 / 77 / 75 / no; 0x400001E / 0x4000029 / 78 / 77 / no; 0x400001F / 0x400002A / 89 / 79 / no; 0x4000020 / 0x400002B / 90 / 89 / no |
| 11 | 0x700000C | 0x700000C | 0 | 0x400002C / 0x4000061 / 27 / 0 / no; 0x400002D / 0x4000062 / 28 / 27 / no; 0x400002E / 0x4000063 / 35 / 28 / no |
| 12 | 0x700000D | 0x700000C | 1 | 0x400002F / 0x4000064 / 29 / 35 / no; 0x4000030 / 0x4000065 / 30 / 29 / no; 0x4000031 / 0x4000066 / 31 / 29 / no |
| 13 | 0x700000E | 0x700000E | 0 | 0x4000041 / none / 15 / 0 / no; 0x4000042 / none / 10 / 7 / no; 0x4000043 / none / 11 / 8 / no; 0x4000044 / none / 12 / 9 / no |
| 14 | 0x700000F | 0x700000E | 1 | 0x4000045 / none / 0 / 0 / no |
| 15 | 0x7000011 | 0x7000011 | 0 | 0x4000035 / 0x400003B / 100 / 0 / no; 0x4000036 / 0x400003C / 72 / 0 / no |
| 16 | 0x7000012 | 0x7000011 | 1 | 0x4000037 / 0x400003D / 73 / 72 / no; 0x4000038 / 0x400003E / 77 / 73 / no |
| 17 | 0x700004A | 0x7000011 | 2 | 0x4000039 / 0x400003F / 74 / 77 / no |
| 18 | 0x7000013 | 0x7000011 | 3 | 0x400003A / 0x4000040 / 80 / 74 / no |
| 19 | 0x7000010 | 0x7000010 | 0 | 0x4000046 / none / 0 / 0 / no; 0x4000047 / none / 0 / 0 / no; 0x4000048 / none / 0 / 0 / no |
| 20 | 0x7000014 | 0x7000014 | 0 | 0x4000049 / 0x4000050 / 71 / 0 / no; 0x400004A / 0x4000051 / 72 / 71 / no; 0x400004B / 0x4000052 / 74 / 72 / no; 0x400004C / 0x4000053 / 84 / 74 / no; 0x4000069 / 0x400006A / 206 / 84 / no |
| 21 | 0x7000015 | 0x7000014 | 1 | 0x400004D / 0x4000054 / 142 / 75 / no |
| 22 | 0x7000016 | 0x7000014 | 2 | 0x400004E / 0x4000055 / 143 / 142 / no; 0x400004F / 0x4000056 / 144 / 143 / no |
| 23 | 0x700001B | 0x700001B | 0 | 0x4000059 / 0x4000067 / 9 / 0 / no; 0x400005A / 0x4000068 / 11 / 9 / no |
)";

// Base 0 makes stoul take the base from the prefix, so 0x7000005 reads as hex and 24 as decimal. A
// word that is no number throws and fails the test.
std::uint32_t number(const std::string& word) { return static_cast<std::uint32_t>(std::stoul(word, nullptr, 0)); }

TEST(MissionTable, MatchesTheDesignTable) {
    std::istringstream lines(STAGE_TABLE);
    std::size_t rows = 0, objectives = 0;
    for (std::string line; std::getline(lines, line);) {
        // The raw string begins with a line break, so the first line read is empty.
        if (line.empty()) continue;
        // With the separators turned into spaces a line is a plain list of words: four for the
        // row, then five for each objective.
        for (char& c : line)
            if (c == '|' || c == '/' || c == ';') c = ' ';
        std::istringstream words(line);
        std::string w, level, mission, stage;
        words >> w >> level >> mission >> stage;
        const std::size_t r = number(w);
        SCOPED_TRACE(r);
        // An ASSERT, because r is the index into MISSION_STAGES just below. It also demands the
        // design rows in unbroken order from 0.
        ASSERT_EQ(r, rows);
        const MissionStage& row = MISSION_STAGES[r];
        EXPECT_EQ(row.level, number(level));
        EXPECT_EQ(row.mission, number(mission));
        EXPECT_EQ(row.stage, number(stage));
        std::size_t j = 0;
        // Extraction fails once no full group of five words is left, so j ends as the number of
        // objectives on the line. Row 2 has ten words after its stage and gives j = 2.
        for (std::string text, detail, channel, reveal, negative;
             words >> text >> detail >> channel >> reveal >> negative; ++j) {
            // Stops before the index leaves the row when the design lists more objectives than the
            // table has. The count check after the loop catches the opposite case.
            ASSERT_LT(j, row.objectives.size());
            const Objective& o = row.objectives[j];
            EXPECT_EQ(o.text, number(text));
            EXPECT_EQ(o.detail_text, detail == "none" ? 0xFFFFFFFFu : number(detail));
            EXPECT_EQ(o.channel, number(channel));
            EXPECT_EQ(o.reveal_channel, number(reveal));
            EXPECT_EQ(o.negative, negative == "yes");
            // The design has no column for these two, so one value is expected on every row.
            EXPECT_EQ(o.failure_text, -1);
            EXPECT_EQ(o.start_value, 0);
        }
        EXPECT_EQ(j, row.objectives.size());
        objectives += j;
        ++rows;
    }
    // Without fixed totals a shortened STAGE_TABLE would still pass, since the loop checks only
    // the rows it finds.
    EXPECT_EQ(rows, 24u);
    EXPECT_EQ(objectives, 55u);
}

TEST(MissionTable, GivesNextLevelsAndStagesOfLevels) {
    // Only the last level of a mission has a successor; 0x7000003, a middle stage, gives NO_LEVEL.
    // The successor can't be computed by adding 0x300000: that holds for 0x7000004 -> 0x7300004,
    // but 0x7000016 leads to 0x7300017. A successor such as 0x7300004 has none itself.
    const std::pair<std::uint32_t, std::uint32_t> next[] = {
        {0x7000004, 0x7300004}, {0x7000008, 0x7300008}, {0x700000B, 0x730000B}, {0x700000D, 0x730000D},
        {0x700000F, 0x730000F}, {0x7000013, 0x7300013}, {0x7000016, 0x7300017}, {0x700001B, 0x730001B},
        {0x7000001, NO_LEVEL},  {0x7000003, NO_LEVEL},  {0x700001A, NO_LEVEL},  {0x700001C, NO_LEVEL},
        {0x7300004, NO_LEVEL},  {0, NO_LEVEL},
    };
    for (auto [level, to] : next) EXPECT_EQ(next_level_after(level), to) << std::hex << level;

    struct Row {
        std::uint32_t level, mission, stage;
    };
    // All 24 levels of the table, listed by mission and not by row. The stage doesn't follow from
    // the level number: 0x700004A is stage 2, between 0x7000012 and 0x7000013.
    const Row stages[] = {
        {0x7000001, 0x7000001, 0}, {0x7000002, 0x7000001, 1}, {0x7000003, 0x7000001, 2}, {0x7000004, 0x7000001, 3},
        {0x7000009, 0x7000009, 0}, {0x700000A, 0x7000009, 1}, {0x700000B, 0x7000009, 2}, {0x700000C, 0x700000C, 0},
        {0x700000D, 0x700000C, 1}, {0x700000E, 0x700000E, 0}, {0x700000F, 0x700000E, 1}, {0x7000010, 0x7000010, 0},
        {0x7000011, 0x7000011, 0}, {0x7000012, 0x7000011, 1}, {0x700004A, 0x7000011, 2}, {0x7000013, 0x7000011, 3},
        {0x7000014, 0x7000014, 0}, {0x7000015, 0x7000014, 1}, {0x7000016, 0x7000014, 2}, {0x700001B, 0x700001B, 0},
        {0x7000005, 0x7000005, 0}, {0x7000006, 0x7000005, 1}, {0x7000007, 0x7000005, 2}, {0x7000008, 0x7000005, 3},
    };
    for (const Row& row : stages) {
        const auto s = level_stage(row.level);
        ASSERT_TRUE(s.has_value()) << std::hex << row.level;
        EXPECT_EQ(s->mission, row.mission);
        EXPECT_EQ(s->stage, row.stage);
    }
    // Ids next to or between known levels. 0x7000017 follows 0x7000016 and 0x700004B follows
    // 0x700004A, so a lookup by range would wrongly accept them.
    for (std::uint32_t level : {0x7000000u, 0x7000017u, 0x7000041u, 0x7000048u, 0x700004Bu})
        EXPECT_FALSE(level_stage(level).has_value()) << std::hex << level;
}

// Sets an environment variable for one scope.
class ScopedVariable {
public:
    // Keeps the pointer and not a copy, so the name must outlive the object; a string literal
    // does. The last argument of setenv lets it replace a value that is already there.
    ScopedVariable(const char* name, const char* value) : name_(name) { setenv(name, value, 1); }
    // Leaves the variable unset, whatever it held before the scope.
    ~ScopedVariable() { unsetenv(name_); }
    // A copy would unset the variable when it died, while the first object still counts on it.
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    const char* name_;
};

// A level-change fade as the tick keeps it: (running, level, two durations).
struct Fade {
    std::uint32_t running = 0, level = 0;
    std::array<std::uint32_t, 2> ticks{};
    bool operator==(const Fade&) const = default;
};

// The frame hook, with the fade the tick would start from its answer.
void flush(MissionRun& run, Channels& ch, std::uint32_t frame, std::uint32_t level, Fade& fade) {
    // The hook only answers with a level; starting the fade is left to the caller. It is told
    // whether a fade is running, so that a second request can't restart one.
    if (const auto to = flush_mission_events(run, ch, frame, level, fade.running != 0))
        fade = {1, *to, {LEVEL_CHANGE_FADE_TICKS, LEVEL_CHANGE_FADE_TICKS}};
}

// A mission with its own channels and frame counter, for tests that call Mission::update directly
// and not the frame hook.
struct Level {
    Mission m;
    Channels ch;
    std::vector<MissionEvent> events;
    std::uint32_t frame = 0;

    // With apply false the rows of earlier stages stay as start left them, which lets a test tell
    // the work of start from that of apply_start_stage.
    explicit Level(std::uint32_t level, bool apply = true) {
        m.start(level, false, ch, frame);
        if (apply) m.apply_start_stage();
    }
    std::vector<MissionEvent> update(std::uint32_t level) {
        events.clear();
        // The frame is raised before the update, so whatever the update writes carries the new
        // number, and run.frame still equals it afterwards.
        m.update(ch, ++frame, level, events);
        return events;
    }
    // Stamped with the frame of the last update; the mission reacts in the next one.
    void set(std::uint32_t channel) { ch.set(channel, 1, frame, {}, nullptr); }
};

// Row indices into objective_states, which runs parallel to the table. These three are stages 0, 1
// and 2 of mission 0x7000009.
constexpr std::size_t ROW_8 = 8, ROW_9 = 9, ROW_10 = 10;

TEST(Mission, StartsOnAStageRowOrSitsOver) {
    struct Case {
        std::uint32_t level;
        std::int32_t mission, stage;
        std::uint32_t state, outcome;
    };
    // A level outside the table gets mission -1 and goes straight to state 5 with outcome 5, where
    // updates do nothing.
    const Case cases[] = {
        {0x7000009, 0x7000009, 0, 1, 1}, {0x700000B, 0x7000009, 2, 1, 1}, {0x700004A, 0x7000011, 2, 1, 1},
        {0x7000041, -1, -1, 5, 5},       {0x7000048, -1, -1, 5, 5},       {0x7000000, -1, -1, 5, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        Level run(c.level);
        EXPECT_EQ(run.m.mission, c.mission);
        EXPECT_EQ(run.m.start_stage, c.stage);
        EXPECT_EQ(run.m.state, c.state);
        EXPECT_EQ(run.m.outcome, c.outcome);
        EXPECT_EQ(run.m.next_level, NO_LEVEL);
        if (c.mission == -1) {
            for (int i = 0; i < 5; ++i) EXPECT_TRUE(run.update(c.level).empty());
            EXPECT_EQ(run.m.state, 5u);
        }
    }
    // A kept mission on a level outside the table takes every stage of the mission.
    Level kept(0x700000A);
    // Marks the row as finished, so the check below can show that a kept mission still has its
    // states rewritten.
    kept.m.objective_states[ROW_8] = {4, 4, 4};
    kept.m.start(0x7000041, true, kept.ch, 3);
    EXPECT_EQ(kept.m.mission, 0x7000009);
    EXPECT_EQ(kept.m.start_stage, -1);
    // An objective with reveal channel 0 starts at 0, one that waits for a reveal channel at 1. In
    // row 8 the reveal channels are 0, 0 and 70, hence 0, 0, 1. Start rewrites the rows from
    // start_stage on, and -1 takes in all of them.
    EXPECT_EQ(kept.m.objective_states[ROW_8], (std::vector<std::uint32_t>{0, 0, 1}));
    EXPECT_EQ(kept.m.objective_states[ROW_10], (std::vector<std::uint32_t>{1, 1, 1, 1, 1}));
    // With start_stage -1 every event counts as current, and every row's level is reached.
    const auto events = kept.update(0x7000041);
    // The two objectives of row 8 that wait for no channel; everything else in the mission is
    // still hidden.
    ASSERT_EQ(events.size(), 2u);
    for (const MissionEvent& e : events) EXPECT_EQ(e.current, 1);
}

TEST(Mission, StartWritesStartValuesOfLaterStagesOnly) {
    Level run(0x700000A, false);
    // Switches on the recording of channel writes. The constructor has already run one start,
    // whose writes are therefore not in the list.
    run.ch.history.emplace();
    run.ch.set(70, 1, 0, {}, nullptr);
    run.ch.set(72, 1, 0, {}, nullptr);
    run.m.start(0x700000A, false, run.ch, 9);
    // Row 8 (stage 0) keeps its channels; rows 9 and 10 are cleared at frame 9.
    EXPECT_EQ(run.ch.value(70), 1);
    EXPECT_EQ(run.ch.value(72), 0);
    // One write per objective channel of rows 9 and 10, in table order, at frame 9.
    std::vector<std::uint32_t> written;
    // The two writes above are at frame 0, so the frame number alone separates them from those of
    // start.
    for (const ChannelChange& c : *run.ch.history)
        if (c.frame() == 9) written.push_back(c.channel());
    // Channels that were 0 already, such as 73, are written too. Row 8's 97, 70 and 71 are missing
    // because its stage lies before the start stage.
    EXPECT_EQ(written, (std::vector<std::uint32_t>{72, 73, 75, 76, 77, 78, 89, 90}));
    EXPECT_EQ(run.m.objective_states[ROW_8], (std::vector<std::uint32_t>{0, 0, 0}));
    EXPECT_EQ(run.m.objective_states[ROW_9], (std::vector<std::uint32_t>{1, 1, 1}));
}

TEST(Mission, StartStageMarksEarlierRowsUnlessPristine) {
    const std::vector<std::uint32_t> untouched8{0, 0, 0}, untouched9{0, 0, 0};
    struct Case {
        const char* value;  // of GW_PRISTINE_MISSION; null: unset
        bool applied;
    };
    // Only the exact text "1" turns the marking off; "11" and " 1" do not. The first case needs
    // the variable to be unset in the environment of the test run.
    const Case cases[] = {{nullptr, true}, {"1", false}, {"0", true}, {"11", true}, {"", true}, {" 1", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "(unset)");
        // Must live until the end of the loop body, because the constructor of Level below is what
        // calls apply_start_stage.
        std::optional<ScopedVariable> var;
        if (c.value) var.emplace("GW_PRISTINE_MISSION", c.value);
        Level run(0x700000B);
        if (c.applied) {
            // From stage 2, row 8 lies two stages back: its ordinary objectives get 4 and the
            // negative one 2, as it can't be completed. Row 9, the stage just before, gets 3, the
            // value of a revealed objective that is still open.
            EXPECT_EQ(run.m.objective_states[ROW_8], (std::vector<std::uint32_t>{2, 4, 4}));
            EXPECT_EQ(run.m.objective_states[ROW_9], (std::vector<std::uint32_t>{3, 3, 3}));
        } else {
            EXPECT_EQ(run.m.objective_states[ROW_8], untouched8);
            EXPECT_EQ(run.m.objective_states[ROW_9], untouched9);
        }
        // The row of the start stage itself is never marked.
        EXPECT_EQ(run.m.objective_states[ROW_10], (std::vector<std::uint32_t>{1, 1, 1, 1, 1}));
    }
    // Stage 0 and no mission leave everything.
    EXPECT_EQ(Level(0x7000009).m.objective_states, Level(0x7000009, false).m.objective_states);
}

TEST(Mission, DoesNothingOnTheNoLevelId) {
    for (std::uint32_t state : {0u, 1u, 2u, 3u, 4u, 5u, 6u, 7u, 9u}) {
        Level run(0x7000009);
        run.m.state = state;
        // With this timer a mission in state 7 is one update from leaving it, and channels 98 and
        // 99 would end a running one. So every state tried that could move has a reason to.
        run.m.end_timer = 1.0f;
        run.set(98);
        run.set(99);
        const Mission before = run.m;
        const Channels channels = run.ch;
        EXPECT_TRUE(run.update(NO_LEVEL).empty());
        EXPECT_EQ(run.m, before) << state;
        EXPECT_EQ(run.ch.values, channels.values);
    }
}

TEST(Mission, NotStartedOrUnknownStatesOnlyStartRunning) {
    for (std::uint32_t state : {0u, 8u, 0xFFFFFFFFu}) {
        Level run(0x7000009);
        run.m.state = state;
        // Would abort a running mission. State 1 after the update shows that this update only
        // starts the mission and leaves the channels for the next.
        run.set(98);
        EXPECT_TRUE(run.update(0x7000009).empty());
        EXPECT_EQ(run.m.state, 1u);
    }
}

TEST(Mission, NegativeObjectiveFailsAndChannel97AnnouncesInTheSameUpdate) {
    Level run(0x7000009);
    auto events = run.update(0x7000009);  // reveals the row's objectives
    ASSERT_EQ(events.size(), 2u);
    // A revealed objective is a kind 0 event with its text id and 300 for the last field.
    EXPECT_EQ(events[0], (MissionEvent{0, 1, 0, 0x4000016, 300}));
    EXPECT_EQ(events[1], (MissionEvent{0, 1, 0, 0x4000017, 300}));
    // Revealed objectives go to 3, a negative one to 2. The third waits for channel 70 and stays
    // at 1.
    EXPECT_EQ(run.m.objective_states[ROW_8], (std::vector<std::uint32_t>{2, 3, 1}));
    run.set(97);
    events = run.update(0x7000009);
    ASSERT_EQ(events.size(), 2u);
    // The failed objective comes again under the same text id, now with 1 in the third field and
    // 180 in the last. The mission's own message, kind 1, follows it.
    EXPECT_EQ(events[0], (MissionEvent{0, 1, 1, 0x4000016, 180}));
    EXPECT_EQ(events[1], (MissionEvent{1, 0, 0, 0x4000032, 0}));
    // Nobody set 99 from outside: the update turned 97 into it and acted on it at once, so the
    // state is already 2.
    EXPECT_EQ(run.ch.value(99), 1);
    EXPECT_EQ(run.ch.set_frames[99], run.frame);
    EXPECT_EQ(run.m.current_message, 0x4000032u);
    EXPECT_EQ(run.m.state, 2u);
    events = run.update(0x7000009);
    EXPECT_EQ(events, (std::vector<MissionEvent>{{3, 0, 0, 0, 0}}));
    EXPECT_EQ(run.m.outcome, 2u);
    EXPECT_EQ(run.m.over, 1);
    EXPECT_EQ(run.m.end_timer, 300.0f);
    // The timer goes from 300 down to 1 here and the state holds at 7. The 300th update moves to 4
    // and the one after raises kind 6.
    for (int i = 0; i < 299; ++i) EXPECT_TRUE(run.update(0x7000009).empty());
    EXPECT_EQ(run.m.state, 7u);
    EXPECT_TRUE(run.update(0x7000009).empty());
    EXPECT_EQ(run.m.state, 4u);
    EXPECT_EQ(run.update(0x7000009), (std::vector<MissionEvent>{{6, 0, 0, 0, 0}}));
    EXPECT_EQ(run.m.quit_to_menu, 1);
    EXPECT_EQ(run.m.state, 5u);
}

TEST(Mission, FailureCausesSetChannel99WithTheirMessages) {
    struct Case {
        std::uint32_t level;
        std::vector<std::uint32_t> channels;
        std::vector<std::uint32_t> messages;
    };
    // Channels 96 and 97 fail the mission on 0x7000001, though it has no objective on either. The
    // others belong to single levels: 123 counts on 0x7000016 but not on 0x7000014, an earlier
    // stage of the same mission, and 199 on 0x700001B.
    const Case cases[] = {
        {0x7000001, {96}, {0x4000034}},  {0x7000001, {97, 96}, {0x4000032, 0x4000034}},
        {0x7000016, {123}, {0x2000059}}, {0x7000014, {123}, {}},
        {0x700001B, {199}, {0x200005A}}, {0x700001B, {123}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        Level run(c.level);
        // Gets the first reveal events out of the way before the channels are set.
        run.update(c.level);
        for (std::uint32_t ch : c.channels) run.set(ch);
        std::vector<std::uint32_t> messages;
        for (const MissionEvent& e : run.update(c.level))
            if (e.kind == 1) messages.push_back(e.id);
        EXPECT_EQ(messages, c.messages);
        EXPECT_EQ(run.m.state, c.messages.empty() ? 1u : 2u);
        EXPECT_EQ(run.ch.is_set(99), !c.messages.empty());
        if (!c.messages.empty()) {
            // With two causes in one update both messages are raised, but the field keeps only the
            // last.
            EXPECT_EQ(run.m.current_message, c.messages.back());
        }
    }
}

TEST(Mission, Channel100NeedsEveryObjectiveOfTheMission) {
    Level run(0x700000A);
    run.update(0x700000A);
    for (std::uint32_t ch : {71, 72, 73, 74, 75}) run.set(ch);  // the current level's row
    // Together with 71 this completes the ordinary objectives of row 8. Its negative objective on
    // 97 is left alone and doesn't hold back completion.
    run.set(70);
    for (int i = 0; i < 3; ++i) run.update(0x700000A);
    EXPECT_FALSE(run.ch.is_set(100));
    for (std::uint32_t ch : {76, 77, 78, 79, 89, 90}) run.set(ch);  // row 10 on a later level
    run.update(0x700000A);
    // One update completes row 10, sets channel 100 and reacts to it, although the mission is
    // still on the level of row 9.
    EXPECT_TRUE(run.ch.is_set(100));
    EXPECT_EQ(run.m.state, 6u);
}

TEST(Mission, AbortsOnChannel98WithoutAFailureEvent) {
    Level run(0x7000009);
    run.update(0x7000009);
    run.set(98);
    EXPECT_EQ(run.update(0x7000009), (std::vector<MissionEvent>{{4, 0, 0, 0, 0}}));
    EXPECT_EQ(run.m.state, 3u);
    // Failure raises its event in this second step; an abort raised kind 4 in the first and is
    // silent here. The ending lasts 1 tick and not 300.
    EXPECT_TRUE(run.update(0x7000009).empty());
    EXPECT_EQ(run.m.over, 1);
    EXPECT_EQ(run.m.outcome, 3u);
    EXPECT_EQ(run.m.end_timer, 1.0f);
    EXPECT_TRUE(run.update(0x7000009).empty());  // 1 tick of ending
    EXPECT_EQ(run.m.state, 4u);
    EXPECT_EQ(run.update(0x7000009), (std::vector<MissionEvent>{{6, 0, 0, 0, 0}}));
}

TEST(Mission, CompletionGoesToTheEndSequenceWithoutAFade) {
    MissionRun run;
    Channels ch;
    Fade fade;
    run.mission.start(0x7000004, false, ch, 0);
    run.mission.apply_start_stage();
    std::uint32_t frame = 0;
    auto tick = [&] {
        // The hook appends and never clears, so without this a tick would return the events of
        // earlier ones as well.
        run.mission_events.clear();
        flush(run, ch, ++frame, 0x7000004, fade);
        return run.mission_events;
    };
    tick();
    ch.set(84, 1, frame, {}, nullptr);
    // Covers every objective channel of the mission, 71 to 84, and stays below 96, where the
    // failure channels begin.
    for (std::uint32_t c = 70; c < 90; ++c) ch.set(c, 1, frame, {}, nullptr);
    tick();  // objectives complete, channel 100, state 6
    EXPECT_EQ(run.mission.state, 6u);
    EXPECT_EQ(tick(), (std::vector<MissionEvent>{{2, 0, 0, 0x7300004, 0}}));
    EXPECT_EQ(run.mission_complete, 1u);
    EXPECT_EQ(run.mission_failed, 0u);
    const std::uint32_t completed = frame;
    // Keeps the first tick that raised something. The limit of 1000 frames ends the test if the
    // mission hangs.
    std::vector<MissionEvent> last;
    while ((last = tick()).empty()) ASSERT_LT(frame, completed + 1000);
    EXPECT_EQ(frame - completed, 241u);  // 240 ticks of ending, then the finishing update
    EXPECT_EQ(last, (std::vector<MissionEvent>{{5, 0, 0, 0x7300004, 0}}));
    // The finishing event names 0x7300004, which lies above 0x700FFFF, the highest id that starts
    // a fade.
    EXPECT_EQ(fade, Fade{});
    EXPECT_EQ(run.mission.state, 5u);
}

TEST(Mission, NextLevelEventsStartOneFade) {
    struct Case {
        std::vector<MissionEvent> events;
        Fade fade;
    };
    // Only kind 5 events with an id from 0x7000000 to 0x700FFFF count, both ends included, and the
    // first of them wins. In the third case one id is too high, one too low, and the last event is
    // of kind 2.
    const Case cases[] = {
        {{{5, 0, 0, 0x7000010, 0}}, {1, 0x7000010, {60, 60}}},
        {{{5, 0, 0, NO_LEVEL, 0}, {5, 0, 0, 0x700FFFF, 0}}, {1, 0x700FFFF, {60, 60}}},
        {{{5, 0, 0, 0x7010000, 0}, {5, 0, 0, 0x6FFFFFF, 0}, {2, 0, 0, 0x7000003, 0}}, {}},
        {{{5, 0, 0, 0x7000000, 0}, {5, 0, 0, 0x7000002, 0}}, {1, 0x7000000, {60, 60}}},
    };
    for (const Case& c : cases) {
        MissionRun run;
        // Keeps the mission from updating, so the hook sees the listed events and no others.
        run.mission_events_off = 1;
        run.mission_events = c.events;
        Channels ch;
        Fade fade;
        flush(run, ch, 1, 0x7000009, fade);
        EXPECT_EQ(fade, c.fade);
        EXPECT_EQ(run.mission_events, c.events);  // the events stay for their consumers
        // Once running, a second request changes nothing.
        run.mission_events = {{5, 0, 0, 0x7000011, 0}};
        flush(run, ch, 2, 0x7000009, fade);
        const Fade second{1, 0x7000011, {60, 60}};
        // If the first flush started a fade it must be unchanged; if not, the new request starts
        // one.
        EXPECT_EQ(fade, c.fade.running ? c.fade : second);
    }
}

TEST(Mission, FlushHonoursTheOffSwitchAndRaisesFlagsFromOldEvents) {
    MissionRun run;
    Channels ch;
    Fade fade;
    run.mission.start(0x7000009, false, ch, 0);
    run.mission_events = {{3, 0, 0, 0, 0}};
    run.mission_events_off = 1;
    flush(run, ch, 1, 0x7000009, fade);
    EXPECT_EQ(run.mission_events.size(), 1u);
    // The flags come from the events in the list, not from the mission's state, so they are raised
    // even while updates are off.
    EXPECT_EQ(run.mission_failed, 1u);
    EXPECT_EQ(run.mission_complete, 0u);
    run.mission_events_off = 0;
    flush(run, ch, 2, 0x7000009, fade);
    EXPECT_EQ(run.mission_events.size(), 3u);  // the old event, then the two revealed objectives
}

// Mission 0x7000001 over its four levels, the record carried from one to the
// next as a restored level does (no start-stage marking). Completion needs every
// objective's channel set on the last level.
TEST(Mission, CarriesMission0x7000001OverItsFourLevels) {
    const std::uint32_t levels[] = {0x7000001, 0x7000002, 0x7000003, 0x7000004};
    // These lists also hold reveal channels, such as 76, which uncovers the objective on 77. The
    // last list can drop 76 and 82, because the reveals are carried in the record.
    const std::vector<std::uint32_t> channels[] = {
        {71}, {71, 72, 75, 76, 77}, {71, 72, 75, 77, 78, 81, 82, 83}, {71, 72, 75, 77, 78, 81, 83, 84}};
    Mission carried;
    std::uint32_t frame = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        Mission m = carried;
        // Channels start empty on each level; only the mission record passes from one to the next.
        Channels ch;
        m.start(levels[i], i > 0, ch, frame);
        EXPECT_EQ(m.mission, 0x7000001);
        EXPECT_EQ(m.start_stage, static_cast<std::int32_t>(i));
        std::vector<MissionEvent> events;
        for (int t = 0; t < 3; ++t) m.update(ch, ++frame, levels[i], events);
        EXPECT_FALSE(ch.is_set(100));
        for (std::uint32_t c : channels[i]) ch.set(c, 1, frame, {}, nullptr);
        for (int t = 0; t < 3; ++t) m.update(ch, ++frame, levels[i], events);
        // Rows 4 to 7 belong to this mission. On the third level (i = 2) this checks rows 4 and 5,
        // finished earlier and kept at 4 although their channels began at 0 again.
        for (std::size_t r = 4; r < 4 + i; ++r)
            for (std::uint32_t s : m.objective_states[r]) EXPECT_EQ(s, 4u) << r;
        if (i < 3) {
            for (std::uint32_t s : m.objective_states[4 + i]) EXPECT_EQ(s, 4u);
            EXPECT_EQ(m.state, 1u);
            EXPECT_FALSE(ch.is_set(100));
        } else {
            EXPECT_TRUE(ch.is_set(100));
            // The three updates after the last channels set 100 and reach 6, then 7 with the
            // outcome, then count one tick of the ending.
            EXPECT_EQ(m.state, 7u);
            EXPECT_EQ(m.next_level, 0x7300004u);
            EXPECT_EQ(m.outcome, 6u);
        }
        carried = m;
    }
}

// Random channel traffic: the mission moves only forward, and each update
// raises at most one event of kinds 2 to 6.
TEST(Mission, RandomChannelsMoveTheMissionOnlyForward) {
    const std::uint32_t levels[] = {0x7000001, 0x7000009, 0x700000B, 0x7000011, 0x7000016, 0x700001B, 0x700000E};
    // The moves one update may make. A jump such as 1 to 7 is refused, so the test also shows that
    // no step is skipped, and nothing leaves state 5.
    auto allowed = [](std::uint32_t from, std::uint32_t to) {
        if (from == to) return true;
        switch (from) {
            case 1: return to == 2 || to == 3 || to == 6;
            case 2:
            case 3:
            case 6: return to == 7;
            case 7: return to == 4;
            case 4: return to == 5;
            default: return false;
        }
    };
    // A fixed seed, so a failing trial comes back in the next run.
    Rng rng = Rng::from_seed(36);
    for (int trial = 0; trial < 300; ++trial) {
        const std::uint32_t level = levels[rng.below_int(7)];
        Mission m;
        Channels ch;
        m.start(level, false, ch, 0);
        m.apply_start_stage();
        std::vector<MissionEvent> events;
        for (std::uint32_t frame = 1; frame < 400; ++frame) {
            if (rng.below_int(8) == 0) {
                // A quarter of the writes go to channels 96 to 100, which end missions. Spread
                // evenly over 256 channels, those would be hit too rarely for most trials to get
                // past state 1.
                const std::uint32_t c = rng.below_int(4) == 0 ? 96 + rng.below_int(5) : rng.below_int(256);
                // Writes 0 as well as 1, so channels are also cleared halfway through.
                ch.set(c, static_cast<std::uint8_t>(rng.below_int(2)), frame, {}, nullptr);
            }
            const std::uint32_t before = m.state;
            events.clear();
            m.update(ch, frame, level, events);
            ASSERT_TRUE(allowed(before, m.state)) << before << " -> " << m.state;
            int big = 0;
            for (const MissionEvent& e : events) big += e.kind >= 2 && e.kind <= 6;
            // Kinds 0 and 1 aren't counted, since one update may reveal two objectives or raise
            // two failure messages.
            ASSERT_LE(big, 1);
        }
    }
}

}  // namespace
}  // namespace gw::script
