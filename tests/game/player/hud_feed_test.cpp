/*
 * Checks the per-tick feed that turns game events into on-screen lines, fades, scope phases,
 * gadget noise and level changes. A HudRig holds a simulation, a text table and a recording match;
 * a test fills queues or fields in it, runs one or more ticks and reads the results back from the
 * simulation. Queues are read and lines are aged within the same tick, so a line added in a tick
 * and standing at the front has already lost one unit when the test looks. Several cases run
 * twice, alone and in a match, because the two send lines to different lists with different times.
 * The last tests call the helper functions directly, without a tick.
 */
#include "game/player/hud_feed.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/rng.hpp"
#include "formats/text/text_table.hpp"
#include "game/player/match_link.hpp"
#include "game/sim/sim.hpp"
#include "support/float_bits.hpp"
#include "support/game/player/match_fake.hpp"
#include "support/game/player/player_kit.hpp"
#include "support/text/text_table_builder.hpp"

namespace gw {
namespace {

using player::HudText;

// A text table holding exactly `texts`: within a bank the indices between
// two named ones read as empty texts, and a bank that no id names has none.
TextTable make_texts(const std::map<std::uint32_t, std::string>& texts) {
    // Relies on the map's ascending order: the ids of a bank come together and with rising
    // indices, so each bank becomes one unbroken run of strings.
    test::TextTableBuilder b;
    std::vector<std::optional<std::uint32_t>> fixups;
    auto it = texts.begin();
    while (it != texts.end()) {
        // The top byte of an id is the bank, the low 24 bits the index: 0x01000050 is index 0x50
        // of bank 1.
        const std::uint32_t bank = it->first >> 24;
        if (fixups.size() <= bank) fixups.resize(bank + 1);
        std::uint32_t index = it->first & 0xFFFFFF;
        // The bank's word is the string's number less its index, with unsigned wrap. String 0 at
        // index 0x50 gives 0xFFFFFFB0, and adding 0x50 leads back to 0.
        fixups[bank] = b.add_string(it->second) - index;
        // Gaps must be filled, since one word serves the whole bank. Between 0x52 and 0x2E2 that
        // takes 655 empty strings.
        for (++it; it != texts.end() && it->first >> 24 == bank; ++it) {
            while (++index < (it->first & 0xFFFFFF)) b.add_string("");
            b.add_string(it->second);
        }
    }
    // Past the last string: every id of an unnamed bank is missing.
    const std::uint32_t past = b.add_string("") + 1;
    std::vector<std::uint32_t> words;
    for (const std::optional<std::uint32_t>& f : fixups) words.push_back(f.value_or(past));
    b.fixups(words);
    auto table = TextTable::parse(b.build().bytes);
    // A table that does not parse is a mistake in the test's own set-up, so it stops the test with
    // the parser's message.
    if (!table) throw std::logic_error(table.error().message());
    return std::move(*table);
}

constexpr std::uint32_t PISTOL_NAME = 0x01000050;
constexpr std::uint32_t PISTOL_MATCH_NAME = 0x01000051;
constexpr std::uint32_t ROUNDS_NAME = 0x01000052;
// The name for a bot index i has the id BOT_NAMES + i, so index 1 is Olga.
constexpr std::uint32_t BOT_NAMES = 0x010002E2;
// This id serves both as the header of an objective line and as a text of its own, which is empty
// in the table below.
constexpr std::uint32_t OBJECTIVE = 0x02000051;
constexpr std::uint32_t OBJECTIVE_DONE = 0x02000053;

// Some entries exist for their spaces: one that needs trimming, one that is blank after trimming,
// and a four-character text padded on both ends. Match lines such as "12 x rounds" have no format
// here.
std::map<std::uint32_t, std::string> feed_texts() {
    return {
        {PISTOL_NAME, "Pistol"},
        {PISTOL_MATCH_NAME, "a pistol"},
        {ROUNDS_NAME, "rounds"},
        {BOT_NAMES, "Ivan"},
        {BOT_NAMES + 1, "Olga"},
        {0x02000001, "  Hello  "},
        {0x02000002, "   "},
        {0x02000006, "Mission complete"},
        {0x02000007, "Mission failed"},
        {0x0200000D, "You have the %s"},
        {0x0200000E, "%d %s taken"},
        {0x0200000F, "Body armour"},
        {0x02000010, "Health"},
        {0x02000013, "Key card"},
        {0x02000014, " Code %c%c%c%c "},
        {0x0200004A, "Ammo box"},
        {0x0200004D, "%s is your partner"},
        {0x02000050, "Find the disk"},
        {OBJECTIVE, ""},
        {OBJECTIVE_DONE, "Objective complete"},
        {0x02000060, "%s says hello"},
    };
}

// A level with the kit's arsenal, the body at the origin and the feed's texts.
struct HudRig {
    std::unique_ptr<sim::Sim> s;
    TextTable texts;
    // Handed to the feed only while multiplayer is set; the tests then read it to see which queues
    // were emptied.
    test::RecordingMatch match;
    bool multiplayer = false;
    // False hands the feed a null table, as when no texts are loaded.
    bool with_texts = true;

    // The weapon and ammunition names must be in the builder before build(), as the pickup lines
    // take them from the arsenal.
    explicit HudRig(std::map<std::uint32_t, std::string> table = feed_texts()) : texts(make_texts(table)) {
        test::PlayerSimBuilder b;
        b.weapons.weapon(test::arms::PISTOL).name_text(PISTOL_NAME).pickup_text(PISTOL_MATCH_NAME);
        b.weapons.ammo_text(1, ROUNDS_NAME);
        s = b.build();
        s->player.hud.scope_reset = 0;  // tests of the scope set it themselves
    }

    // Built anew for each call, so a flag changed between two ticks takes effect in the next one.
    // The result points into the rig and must not outlive it.
    player::PlayerSim parts() {
        player::PlayerSim p = sim::player_sim(*s);
        p.multiplayer = multiplayer;
        p.texts = with_texts ? &texts : nullptr;
        if (multiplayer) p.match = &match;
        return p;
    }
    // The parts are a local that is dropped after the tick; what lasts is what the feed writes
    // through them into the simulation.
    void tick() {
        player::PlayerSim p = parts();
        player::hud_feed_tick(p);
    }
    // Catches what the tick prints to stderr, so that a test can compare the log as a string.
    std::string tick_log() {
        testing::internal::CaptureStderr();
        tick();
        return testing::internal::GetCapturedStderr();
    }
    player::HudFeed& hud() { return s->player.hud; }
    Vec3 eye() const { return player::local_slot_points(s->local_slot).eye; }
    // The argument order differs from the record's, which has failed before the id. The tests here
    // use kind 0 for an objective, 1 for the view mode, 2 and 3 for a mission's success and
    // failure, 5 for a level's end and 6 for a retry.
    void event(std::uint8_t kind, std::uint32_t id, std::uint32_t ticks = 0, std::uint8_t failed = 0) {
        s->drones.missions.mission_events.push_back({kind, 0, failed, id, ticks});
    }
};

std::vector<std::string> texts_of(const std::deque<HudText>& list) {
    std::vector<std::string> out;
    for (const HudText& l : list) out.push_back(l.text);
    return out;
}

TEST(HudFeedLevelEnd, EndsAMissionAsTheLevelIdSays) {
    const std::string done = "[mission] complete → next level {}: the end sequence\n";
    struct Row {
        const char* name;
        std::uint32_t level;
        std::uint8_t result_flag;
        // The level change as it stands after the tick; over is the record that the mission has
        // ended.
        ai::LevelChangeRequest pending;
        player::LevelRequest over;
        std::uint8_t handover;
        std::string log;
        player::DriveContext drive;
    };
    // A pattern in which all 96 bytes differ, since 7 is odd and the values wrap at 256. A block
    // that is shifted or cut short in the hand-over cannot compare equal.
    std::array<std::uint8_t, 96> block{};
    for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<std::uint8_t>(i * 7 + 1);
    const std::string handover =
        "[drive] handover: map {} index {} key '{}' → result {} (mission state {}), resume 07000048\n";
    // Fills the first remaining placeholder with each part in turn. More parts than placeholders
    // would make find() return npos and replace() throw.
    auto line = [](std::string f, std::initializer_list<std::string> parts) {
        for (const std::string& p : parts) f.replace(f.find("{}"), 2, p);
        return f;
    };
    // Ids from 0x07300008 upward pick a drive by their distance from that id: 0 is the second
    // drive, while 1 and 20 lead to the first. In these rows the change to 0x07000048 is stored
    // but not raised, and mission_over carries the event's own id. A set result_flag turns result
    // 1 and state 6 into result 0 and state 3.
    const Row rows[] = {
        {"a plain level only loads", 0x07000005, 0, {1, 0x07000005}, {0, 0}, 0, "", {}},
        {"the end sequence level ends the mission",
         0x07000048,
         0,
         {0, 0},
         {1, 0x07000048},
         0,
         line(done, {"07000048"}),
         {}},
        {"the first drive end hands over to the second drive",
         0x07300008,
         0,
         {0, 0x07000048},
         {1, 0x07300008},
         1,
         line(handover, {"09000002", "2", "uw_mis11", "1", "6"}) + line(done, {"07300008"}),
         {"uw_mis11", block, 1, 0, 3, 2}},
        {"a lost result hands over with result 0",
         0x07300008,
         1,
         {0, 0x07000048},
         {1, 0x07300008},
         1,
         line(handover, {"09000002", "2", "uw_mis11", "0", "3"}) + line(done, {"07300008"}),
         {"uw_mis11", block, 0, 4, 3, 2}},
        {"entry 1 is the first drive, always on difficulty 1",
         0x07300009,
         0,
         {0, 0x07000048},
         {1, 0x07300009},
         1,
         line(handover, {"09000001", "1", "paris_mis01", "1", "6"}) + line(done, {"07300009"}),
         {"paris_mis01", block, 1, 0, 1, 1}},
        {"an end past the table is the first drive",
         0x0730001C,
         0,
         {0, 0x07000048},
         {1, 0x0730001C},
         1,
         line(handover, {"09000001", "1", "paris_mis01", "1", "6"}) + line(done, {"0730001c"}),
         {"paris_mis01", block, 1, 0, 1, 1}},
        {"any other id ends the mission without a hand-over",
         0x05000001,
         0,
         {0, 0},
         {1, 0x05000001},
         0,
         line(done, {"05000001"}),
         {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        HudRig r;
        // Differs from 1, so the rows of the first drive show that it ignores the level's
        // difficulty.
        r.s->drones.difficulty = 3;
        r.s->player.result_flag = row.result_flag;
        r.s->player.mission_block = block;
        r.event(5, row.level);
        // The whole log is compared, which also fixes the order: the hand-over is reported before
        // the end of the mission.
        EXPECT_EQ(r.tick_log(), row.log);
        EXPECT_EQ(r.s->drones.level_change.raised, row.pending.raised);
        EXPECT_EQ(r.s->drones.level_change.next_level, row.pending.next_level);
        EXPECT_EQ(r.s->player.mission_over, row.over);
        EXPECT_EQ(r.s->player.handover_flag, row.handover);
        EXPECT_EQ(r.s->player.drive_context, row.drive);
        EXPECT_TRUE(r.s->drones.missions.mission_events.empty());
    }
}

TEST(HudFeedLevelEnd, PicksTheDriveByTheMissionEnd) {
    struct Row {
        std::uint32_t level;
        std::uint32_t map;
        std::uint8_t index;
        const char* name;
    };
    // Distances without a drive of their own, such as 2 for 0x0730000A, fall back to the first
    // drive. For 0x07300007 the subtraction gives 0xFFFFFFFF, which is past the table as well.
    const Row rows[] = {
        {0x07300008, 0x09000002, 2, "uw_mis11"},       {0x0730000B, 0x09000003, 3, "junglea_mis13a"},
        {0x0730000D, 0x09000004, 4, "jungleb_mis13b"}, {0x0730000F, 0x09000005, 5, "snow1a_mis3"},
        {0x07300013, 0x09000006, 6, "snow2a_mis4"},    {0x07300017, 0x09000007, 7, "junglec_mis13c"},
        {0x0730001B, 0x09000008, 8, "snow2a_race"},    {0x0730000A, 0x09000001, 1, "paris_mis01"},
        {0x07300007, 0x09000001, 1, "paris_mis01"},  // below the table: the difference wraps
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.level);
        HudRig r;
        r.s->drones.difficulty = 4;
        player::PlayerSim p = r.parts();
        testing::internal::CaptureStderr();
        // Called without a tick around it, so the level change is still raised afterwards, unlike
        // in the test of the whole tick.
        player::drive_handover(p, row.level);
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_NE(log.find(fmt::format("map {:08x} index {} key '{}'", row.map, row.index, row.name)),
                  std::string::npos)
            << log;
        EXPECT_EQ(r.s->player.drive_context.name, row.name);
        EXPECT_EQ(r.s->player.drive_context.index, row.index);
        EXPECT_EQ(r.s->player.drive_context.difficulty, row.index == 1 ? 1u : 4u);
        EXPECT_EQ(r.s->drones.level_change.raised, 1u);
        EXPECT_EQ(r.s->drones.level_change.next_level, 0x07000048u);
        EXPECT_EQ(r.s->player.handover_flag, 1);
    }
}

TEST(HudFeedMessages, AMatchShortensTheStackedLinesAtEachNewOne) {
    for (const bool mp : {false, true}) {
        SCOPED_TRACE(mp ? "match" : "single player");
        HudRig r;
        r.multiplayer = mp;
        // In a match the second line divides the first one's time by 2 and the third divides both
        // by 3: 120 becomes 60, then 20, and 60 becomes 20. Ageing takes one more from the front
        // line alone, which leaves 19.
        r.hud().text_requests = {{0x02000001, 120.0f}, {0x02000050, 60.0f}, {0x0200000F, 30.0f}};
        r.tick();
        const std::deque<HudText>& stack = r.hud().message_stack;
        ASSERT_EQ(stack.size(), 3u);
        // The front line has aged by one tick after the divisions.
        EXPECT_EQ(stack[0].time_left, mp ? 120.0f / 2.0f / 3.0f - 1.0f : 119.0f);
        EXPECT_EQ(stack[1].time_left, mp ? 20.0f : 60.0f);
        EXPECT_EQ(stack[2].time_left, 30.0f);
        // The total keeps the full time, even where the time left has been divided.
        EXPECT_EQ(stack[0].total, 120.0f);
        EXPECT_EQ(texts_of(stack), (std::vector<std::string>{"Hello", "Find the disk", "Body armour"}));
        EXPECT_EQ(stack[0].text_id, 0x02000001u);
        EXPECT_TRUE(r.hud().text_requests.empty());
    }
}

TEST(HudFeedMessages, DropsBlankAndMissingTextsButEmptiesTheQueues) {
    HudRig r;
    // A text that is blank once trimmed, an index past the strings, and a bank that the table does
    // not have. None makes a line.
    r.hud().text_requests = {{0x02000002, 60.0f}, {0x02000999, 60.0f}, {0x07000001, 60.0f}};
    r.s->player.four_char_texts = {{{'1', '2', '3', '4'}, 50.0f}};
    r.tick();
    ASSERT_EQ(r.hud().message_stack.size(), 1u);
    // The characters are put into the format and the spaces at both ends are trimmed from the
    // result.
    EXPECT_EQ(r.hud().message_stack[0].text, "Code 1234");
    EXPECT_EQ(r.hud().message_stack[0].text_id, 0x02000014u);
    EXPECT_EQ(r.hud().message_stack[0].time_left, 49.0f);

    // Without a table the requested texts and four-character texts are thrown away rather than
    // kept for later, so they cannot appear when a table arrives.
    HudRig bare;
    bare.with_texts = false;
    bare.hud().text_requests = {{0x02000001, 60.0f}};
    bare.s->player.four_char_texts = {{{'1', '2', '3', '4'}, 50.0f}};
    bare.s->drones.subtitle_requests = {{0x02000001, 40}};
    bare.tick();
    EXPECT_TRUE(bare.hud().message_stack.empty());
    EXPECT_TRUE(bare.hud().text_requests.empty());
    EXPECT_TRUE(bare.s->player.four_char_texts.empty());
    // Plain texts wait for a table.
    EXPECT_EQ(bare.s->drones.subtitle_requests.size(), 1u);
}

TEST(HudFeedMessages, PlainTextsGoToTheScriptListWhileItsModeIsOn) {
    for (const std::uint8_t mode : {std::uint8_t{0}, std::uint8_t{1}}) {
        SCOPED_TRACE(int{mode});
        HudRig r;
        r.s->player.script_text_mode = mode;
        // The middle request is blank and leaves no line, but it is taken from the queue like the
        // others.
        r.s->drones.subtitle_requests = {{0x02000001, 40}, {0x02000002, 40}, {0x02000050, 90}};
        r.hud().pickup_texts.push_back({"Health", 10.0f});
        r.tick();
        // Mode 1 fills list 0 and mode 0 fills list 1; the other list must stay empty.
        const std::deque<HudText>& list = r.hud().text_lists[mode == 1 ? 0 : 1];
        EXPECT_EQ(texts_of(list), (std::vector<std::string>{"Hello", "Find the disk"}));
        // The front line ages in the tick that adds it, from 40 to 39, and in both modes.
        EXPECT_EQ(list[0].time_left, 39.0f);
        EXPECT_TRUE(list[0].list_style);
        EXPECT_TRUE(r.hud().text_lists[mode == 1 ? 1 : 0].empty());
        EXPECT_TRUE(r.s->drones.subtitle_requests.empty());
        // In the script text mode nothing else ages.
        EXPECT_EQ(r.hud().pickup_texts[0].time_left, mode == 1 ? 10.0f : 9.0f);
    }

    HudRig cleared;
    cleared.hud().text_lists[0].push_back({"old", 5.0f});
    cleared.hud().text_lists[1].push_back({"old", 5.0f});
    // The request queued beside this flag must survive it: both lists are wiped first and the new
    // text is added after. The flag drops back to 0, so the wipe happens once.
    cleared.s->player.clear_texts = 1;
    cleared.s->drones.subtitle_requests = {{0x02000001, 40}};
    cleared.tick();
    EXPECT_EQ(cleared.s->player.clear_texts, 0);
    EXPECT_TRUE(cleared.hud().text_lists[0].empty());
    EXPECT_EQ(texts_of(cleared.hud().text_lists[1]), (std::vector<std::string>{"Hello"}));
}

TEST(HudFeedMessages, AMatchAddsItsMessagesPersonalLinesAndPartners) {
    HudRig r;
    r.multiplayer = true;
    r.s->player.mp_messages = 1;
    // The own id. It decides which personal lines and which pairs belong to this player.
    r.match.player_id = 7;
    // Slots 0 and 1 are people, of whom only slot 0 has a name, so slot 1 is shown as Player 2.
    // Slot 3 is a bot whose name index 1 gives Olga.
    r.match.match_names.humans = 2;
    r.match.match_names.names[0] = "Ann";
    r.match.match_names.bot_name_index[3] = 1;
    // The first message puts another text into its format. The second keeps its outer spaces, as
    // these messages are not trimmed, and the blank third makes no line.
    r.match.messages = {{0x02000060, 1, 0x02000050}, {0x02000001, 0, 0}, {0x02000002, 0, 0}};
    // Kind 1 puts the name of the slot into the text and kind 0 shows the text as it is. Kind 2
    // and the entry addressed to player 8 make no line, yet the whole queue is emptied. A time of
    // 0x10046 counts as 0x46, which is 70.
    r.match.personal = {{1, 3, 7, 0x02000060, 0x10000 + 70},
                        {0, 0, 7, 0x02000050, 80},
                        {2, 0, 7, 0x02000050, 80},
                        {0, 0, 8, 0x02000050, 80}};
    // A pair counts when its first number is the own id. The pair {9, 7} has 7 only in second
    // place, so it stays in the list along with {8, 1}.
    r.match.pair_list = {{7, 0}, {8, 1}, {7, 1}, {9, 7}};
    r.tick();
    EXPECT_EQ(texts_of(r.hud().text_lists[1]), (std::vector<std::string>{"Find the disk says hello", "  Hello  "}));
    EXPECT_EQ(r.hud().text_lists[1][1].time_left, 90.0f);
    EXPECT_EQ(texts_of(r.hud().message_stack),
              (std::vector<std::string>{"Olga says hello", "Find the disk", "Ann is your partner",
                                        "Player 2 is your partner"}));
    EXPECT_EQ(r.hud().message_stack[1].total, 80.0f);
    EXPECT_EQ(r.hud().message_stack[0].total, 70.0f);  // the low 16 bits of the time
    EXPECT_EQ(r.match.pair_list, (std::vector<std::pair<std::uint64_t, std::uint64_t>>{{8, 1}, {9, 7}}));
    EXPECT_TRUE(r.match.messages.empty());
    EXPECT_TRUE(r.match.personal.empty());

    // Without the messages byte the list is emptied all the same.
    HudRig quiet;
    quiet.multiplayer = true;
    quiet.match.messages = {{0x02000001, 0, 0}};
    quiet.tick();
    EXPECT_TRUE(quiet.hud().text_lists[1].empty());
    EXPECT_TRUE(quiet.match.messages.empty());
}

TEST(HudFeedPickups, TurnsEachNewEventIntoOneLine) {
    struct Row {
        const char* name;
        std::uint8_t type;
        std::uint16_t weapon;
        std::uint32_t amount;
        const char* single;
        const char* match;
    };
    // A null text means that no line may appear. The amount counts by its low 16 bits for rounds,
    // so 0x3000C is 12, while for type 5 it is a text id. A weapon past the table leaves the
    // ammunition name empty, hence the double space in "3  taken".
    const Row rows[] = {
        {"weapon", 0, test::arms::PISTOL, 0, "You have the Pistol", "a pistol"},
        {"rounds", 1, test::arms::PISTOL, 0x3000C, "12 rounds taken", "12 x rounds"},
        {"rounds of a weapon past the table", 1, 500, 3, "3  taken", "3 x "},
        {"health", 2, 0, 0, "Health", "Health"},
        {"armour", 3, 0, 0, "Body armour", "Body armour"},
        {"ammo box", 4, 0, 0, "Ammo box", "Ammo box"},
        {"a text of its own", 5, 0, 0x02000050, "Find the disk", "Find the disk"},
        {"no text of its own", 5, 0, 0, nullptr, nullptr},
        {"key card", 6, 0, 0, "Key card", "Key card"},
        {"unknown", 7, 0, 0, nullptr, nullptr},
    };
    for (const Row& row : rows) {
        for (const bool mp : {false, true}) {
            SCOPED_TRACE(std::string(row.name) + (mp ? " in a match" : ""));
            HudRig r;
            r.multiplayer = mp;
            r.s->drones.pickup_takes = {{0, row.type, row.weapon, row.amount}};
            r.tick();
            // Alone, pickups have a list of their own and last 180; in a match they join the
            // message stack and last 90.
            const std::deque<HudText>& list = mp ? r.hud().message_stack : r.hud().pickup_texts;
            const char* want = mp ? row.match : row.single;
            if (want == nullptr) {
                EXPECT_TRUE(list.empty());
            } else {
                ASSERT_EQ(list.size(), 1u);
                EXPECT_EQ(list[0].text, want);
                EXPECT_EQ(list[0].total, mp ? 90.0f : 180.0f);
            }
            // The line must not turn up in the other list as well.
            EXPECT_TRUE((mp ? r.hud().pickup_texts : r.hud().message_stack).empty());
            // The cursor moves on even when the event has no text, so an unknown type is not read
            // again on the next tick.
            EXPECT_EQ(r.hud().pickup_cursor, 1u);
        }
    }
}

TEST(HudFeedPickups, TheCursorReadsEachEventOnceEvenWithoutATable) {
    HudRig r;
    r.with_texts = false;
    // Health and armour are taken while there is no table. They are counted as read and do not
    // appear once the table is back, when only the key card shows.
    r.s->drones.pickup_takes = {{0, 2, 0, 0}, {0, 3, 0, 0}};
    r.tick();
    EXPECT_EQ(r.hud().pickup_cursor, 2u);
    r.with_texts = true;
    r.s->drones.pickup_takes.push_back({0, 6, 0, 0});
    r.tick();
    EXPECT_EQ(texts_of(r.hud().pickup_texts), (std::vector<std::string>{"Key card"}));
    EXPECT_EQ(r.hud().pickup_cursor, 3u);
    r.s->drones.pickup_takes.clear();  // a cursor past the end reads nothing
    r.tick();
    // The cursor falls back to the length of the emptied list, so the next pickup would be read
    // from index 0.
    EXPECT_EQ(r.hud().pickup_cursor, 0u);
    EXPECT_EQ(r.hud().pickup_texts.size(), 1u);
}

TEST(HudFeedMissionEvents, ObjectiveTextsCarryTheFailedLabel) {
    struct Row {
        const char* name;
        bool label_text;
        std::uint32_t id;
        std::uint8_t failed;
        std::optional<std::string> text;
        std::uint32_t header;
    };
    // A completed objective has its own id as header; the other lines have the general one. A
    // missing text makes no line at all, not even one with the failed label.
    const Row rows[] = {
        {"revealed", false, 0x02000050, 0, "Find the disk", OBJECTIVE},
        {"failed without a label text", false, 0x02000050, 1, "Fail: Find the disk", OBJECTIVE},
        {"failed with a label text", true, 0x02000050, 1, "FAILED: Find the disk", OBJECTIVE},
        {"completed", false, OBJECTIVE_DONE, 0, "Objective complete", OBJECTIVE_DONE},
        {"an empty text still shows", false, OBJECTIVE, 0, "", OBJECTIVE},
        {"no text shows nothing", false, 0x02000999, 1, std::nullopt, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::map<std::uint32_t, std::string> table = feed_texts();
        // Id 368 lies in bank 0, which the standard table leaves out. Without it the label is the
        // built-in "Fail".
        if (row.label_text) table[368] = "FAILED";
        HudRig r(table);
        r.event(0, row.id, 300, row.failed);
        r.tick();
        const std::deque<HudText>& list = r.hud().objective_texts;
        if (!row.text) {
            EXPECT_TRUE(list.empty());
            continue;
        }
        // An empty text still counts as a line, so the size is checked before the contents.
        ASSERT_EQ(list.size(), 1u);
        EXPECT_EQ(list[0].text, *row.text);
        EXPECT_EQ(list[0].header, row.header);
        EXPECT_EQ(list[0].text_id, row.id);
        EXPECT_EQ(list[0].failed, row.failed != 0);
        EXPECT_EQ(list[0].total, 300.0f);
        EXPECT_EQ(list[0].time_left, 299.0f);
        EXPECT_FALSE(list[0].list_style);
    }
}

TEST(HudFeedMissionEvents, ViewModeStoresTheValueAndMakesNoLine) {
    HudRig r;
    // The event's id field carries the value, which is stored unchanged and not looked up as a
    // text.
    r.event(1, 0x02000050);  // a value that also names a text
    r.tick();
    EXPECT_EQ(r.hud().view_mode, 0x02000050u);
    EXPECT_TRUE(r.hud().objective_texts.empty());
    EXPECT_TRUE(r.hud().status_texts.empty());
    EXPECT_TRUE(r.hud().message_stack.empty());
    EXPECT_TRUE(r.hud().text_lists[1].empty());
}

TEST(HudFeedMissionEvents, AStatusEndsTheObjectiveLinesOneATick) {
    for (const std::uint8_t kind : {std::uint8_t{2}, std::uint8_t{3}}) {
        SCOPED_TRACE(int{kind});
        HudRig r;
        // Each line has 100 left, far more than three ticks, so only the status line can explain
        // their leaving one by one.
        r.hud().objective_texts = {{"a", 100.0f}, {"b", 100.0f}, {"c", 100.0f}};
        r.event(kind, 0);
        r.tick();
        ASSERT_EQ(r.hud().status_texts.size(), 1u);
        EXPECT_EQ(r.hud().status_texts[0].text, kind == 2 ? "Mission complete" : "Mission failed");
        EXPECT_EQ(r.hud().status_texts[0].total, kind == 2 ? 240.0f : 300.0f);
        EXPECT_EQ(r.hud().objective_texts.size(), 2u);
        r.tick();
        r.tick();
        EXPECT_TRUE(r.hud().objective_texts.empty());
    }
    // Without a table no status line is made, so nothing cuts the objectives short and the front
    // one ages by a single tick.
    HudRig bare;
    bare.with_texts = false;
    bare.hud().objective_texts = {{"a", 100.0f}};
    bare.event(2, 0);
    bare.tick();
    EXPECT_TRUE(bare.hud().status_texts.empty());
    EXPECT_EQ(bare.hud().objective_texts[0].time_left, 99.0f);
}

TEST(HudFeedMissionEvents, ARetryReloadsTheLevelOnlyWhenAllowed) {
    struct Row {
        std::uint8_t permission;
        std::uint8_t first;
        bool retried;
    };
    // A retry needs a permission of exactly 1, since 2 is refused too, and a first byte that is
    // not 0.
    for (const Row row : {Row{1, 5, true}, Row{0, 5, false}, Row{1, 0, false}, Row{2, 5, false}}) {
        SCOPED_TRACE(testing::Message() << int{row.permission} << " " << int{row.first});
        HudRig r;
        r.s->drones.level_id = 0x07000011;
        r.s->player.retry_permission = row.permission;
        // A granted retry clears the first and the last of the four bytes and leaves the middle
        // two. Four different values show which ones were touched.
        r.s->player.retry_word = {row.first, 6, 7, 8};
        // Raised beforehand, so that the test can see a retry lower it and a refusal leave it
        // alone.
        r.s->player.handover_flag = 1;
        r.event(6, 0);
        r.tick();
        if (row.retried) {
            EXPECT_EQ(r.s->player.retry_word, (std::array<std::uint8_t, 4>{0, 6, 7, 0}));
            EXPECT_EQ(r.s->drones.level_change.raised, 1u);
            EXPECT_EQ(r.s->drones.level_change.next_level, 0x07000011u);
        } else {
            EXPECT_EQ(r.s->player.retry_word, (std::array<std::uint8_t, 4>{row.first, 6, 7, 8}));
            EXPECT_EQ(r.s->drones.level_change.raised, 0u);
        }
        EXPECT_EQ(r.s->player.handover_flag, row.retried ? 0 : 1);
        EXPECT_EQ(r.s->player.retry_flag, row.retried ? 1 : 0);
    }
}

TEST(HudFeedMissionEvents, ObjectiveLinesSoundAfterTheFrontTickAndSixtyTicksIn) {
    struct Row {
        std::uint32_t id;
        std::vector<std::pair<std::uint32_t, std::uint32_t>> sounds;  // (tick, sound)
    };
    // Ticks count from 0 and the event is read in tick 0, so tick 59 is the sixtieth; after it the
    // line has 240 of its 300 left. A completed objective has one sound only, in tick 1.
    const Row rows[] = {
        {0x02000050, {{1, 1532}, {59, 469}}},
        {OBJECTIVE_DONE, {{1, 468}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.id);
        HudRig r;
        r.event(0, row.id, 300);
        std::vector<std::pair<std::uint32_t, std::uint32_t>> heard;
        for (std::uint32_t t = 0; t < 120; ++t) {
            // Emptied before each tick, so that a sound is noted once and under the tick that
            // asked for it.
            r.s->drones.sound_events.requests.clear();
            r.tick();
            for (const objects::SoundRequest& q : r.s->drones.sound_events.requests) heard.emplace_back(t, q.id);
        }
        EXPECT_EQ(heard, row.sounds);
    }
}

TEST(HudFeedAgeing, FadesFollowTheirListsAndFallWhenTheyEmpty) {
    HudRig r;
    // The status line runs out within the first tick and its fade falls in that same tick, while
    // the pickup line has one tick left and holds its fade at 256.
    r.hud().pickup_texts = {{"p", 2.0f}};
    r.hud().status_texts = {{"s", 1.0f}};
    r.hud().status_alpha = 70.0f;
    r.hud().message_alpha = 8.0f;
    r.tick();
    EXPECT_EQ(r.hud().pickup_alpha, 256.0f);
    EXPECT_TRUE(r.hud().status_texts.empty());
    // The status fade drops by 32 a tick: 70, 38, 6, then 0. The message fade starts at 8 and
    // stops at 0 instead of going negative.
    EXPECT_EQ(r.hud().status_alpha, 38.0f);
    EXPECT_EQ(r.hud().message_alpha, 0.0f);
    r.tick();
    // The pickup list empties in this tick, and its fade falls by 16, half the step of the status
    // fade.
    EXPECT_EQ(r.hud().pickup_alpha, 240.0f);
    EXPECT_EQ(r.hud().status_alpha, 6.0f);
    r.tick();
    EXPECT_EQ(r.hud().status_alpha, 0.0f);
    EXPECT_EQ(r.hud().objective_alpha, 0.0f);
}

TEST(HudFeedScope, HoldingTheZoomWalksThePhasesAndKeepsTheLast) {
    HudRig r;
    // The rig sets this to 0, so the starting value is put back here.
    r.hud().scope_reset = 2;  // as a level starts
    r.s->player.weapon.current = 26;
    // The scope counts as in use when a scope weapon is held and the zoom is above 1.
    r.s->player.zoom = 2.0f;
    std::vector<std::pair<int, int>> marks;  // (ticks, phase) when the phase changes
    int phase = -1;
    for (int t = 1; t <= 200; ++t) {
        r.tick();
        // The assignment inside the call also updates the phase compared in the next round, so
        // each change is noted once.
        if (r.hud().scope_phase != phase) marks.emplace_back(t, phase = r.hud().scope_phase);
    }
    // The timer starts at 150 and loses one a tick, which brings phase 1 in tick 150; phase 2
    // follows 30 ticks later.
    EXPECT_EQ(marks, (std::vector<std::pair<int, int>>{{1, 0}, {150, 1}, {180, 2}}));
    r.s->player.zoom = 1.0f;
    r.tick();
    // Once the last phase is reached, dropping the zoom does not start the phases again.
    EXPECT_EQ(r.hud().scope_phase, 2);

    // Leaving the zoom before the end starts over.
    HudRig early;
    early.s->player.weapon.current = 27;
    early.s->player.zoom = 1.5f;
    // Set by hand because no level start has filled it. After 160 ticks the phases stand between
    // 150 and 180, so phase 1 is not yet finished.
    early.hud().scope_timer = 150;
    for (int t = 0; t < 160; ++t) early.tick();
    EXPECT_EQ(early.hud().scope_phase, 1);
    // Changing to another weapon ends the use of the scope even though the zoom value stays at
    // 1.5. Phase and timer go back to the beginning.
    early.s->player.weapon.current = 4;
    early.tick();
    EXPECT_EQ(early.hud().scope_phase, 0);
    EXPECT_EQ(early.hud().scope_timer, 150);
}

TEST(HudFeedScope, ALevelStartsThePhasesInSinglePlayerAndSkipsThemInAMatch) {
    for (const bool mp : {false, true}) {
        SCOPED_TRACE(mp ? "match" : "single player");
        HudRig r;
        r.multiplayer = mp;
        // Replaces the rig's prepared state with a fresh one, including the scope_reset of 2 that
        // the rig had cleared.
        r.hud() = player::HudFeed{};
        EXPECT_EQ(r.hud().scope_reset, 2);
        r.s->player.weapon.current = 26;
        r.s->player.zoom = 2.0f;
        r.tick();
        // Alone, the timer is filled with 150 and loses one in the same tick. In a match the last
        // phase is there at once, without any waiting.
        EXPECT_EQ(r.hud().scope_phase, mp ? 2 : 0);
        EXPECT_EQ(r.hud().scope_timer, mp ? 0xFDD5 : 149);
        EXPECT_EQ(r.hud().scope_reset, mp ? 1 : 0);
    }
}

TEST(HudFeedScope, TheNightScopeBlinksWhileItFires) {
    HudRig r;
    r.s->player.weapon.current = 84;
    r.s->player.zoom = 2.0f;
    r.s->player.fired_this_tick = true;
    r.tick();
    // The tick that fires sets the count to 10 without taking one off; the fall begins with the
    // next tick.
    EXPECT_EQ(r.hud().scope_blink, 10);
    r.s->player.fired_this_tick = false;
    r.tick();
    EXPECT_EQ(r.hud().scope_blink, 9);
    r.s->player.zoom = 1.0f;
    r.tick();
    // The count stands still while the zoom is off, so it would go on from 9.
    EXPECT_EQ(r.hud().scope_blink, 9);
}

TEST(HudFeedMarker, FadesInWhileSeenAndOutOtherwise) {
    HudRig r;
    // Marker heights below are given relative to the eye, so they follow whatever eye height the
    // body has.
    const Vec3 eye = r.eye();
    // At the origin the marker is none: the fade stays.
    r.hud().marker_alpha = 100.0f;
    r.tick();
    EXPECT_EQ(r.hud().marker_alpha, 100.0f);

    // A little below the eye, ahead: the sweep's end lies one unit above the floor.
    r.hud().marker_alpha = 0.0f;
    r.s->player.marker_point = {0.0f, eye.y - 1.0f, 10.0f};
    std::vector<float> rise;
    for (int t = 0; t < 8; ++t) {
        r.tick();
        rise.push_back(r.hud().marker_alpha);
    }
    // The fade rises by 32 a tick. The eighth step would reach 256 and is held at 255.
    EXPECT_EQ(rise, (std::vector<float>{32, 64, 96, 128, 160, 192, 224, 255}));

    // Behind the eye it is not on the screen.
    r.s->player.marker_point = {0.0f, eye.y - 1.0f, -10.0f};
    // The fall is 16 a tick: after fifteen ticks 15 of the 255 are left and the sixteenth ends at
    // 0. The limit of 100 only keeps a fade that never falls from looping forever.
    int ticks = 0;
    while (r.hud().marker_alpha > 0.0f && ticks < 100) {
        r.tick();
        ++ticks;
    }
    EXPECT_EQ(ticks, 16);

    // The sweep runs to the eye minus the marker: a marker above the eye
    // sweeps into the floor and fades though it is on the screen.
    r.hud().marker_alpha = 255.0f;
    r.s->player.marker_point = {0.0f, eye.y + 3.0f, 10.0f};
    // Makes sure that the marker is on the screen, so the fall checked next can only come from the
    // sweep.
    ASSERT_TRUE(player::project_to_screen(r.parts()).has_value());
    r.tick();
    EXPECT_EQ(r.hud().marker_alpha, 239.0f);

    // In a match the fade is left alone, even with a marker that would raise it otherwise.
    HudRig match;
    match.multiplayer = true;
    match.hud().marker_alpha = 100.0f;
    match.s->player.marker_point = {0.0f, eye.y - 1.0f, 10.0f};
    match.tick();
    EXPECT_EQ(match.hud().marker_alpha, 100.0f);
}

TEST(HudFeedMarker, ProjectsTheMarkerOntoTheScreen) {
    HudRig r;
    const Vec3 eye = r.eye();
    // Sets the zoom on every call, so a zoom given once does not carry over to the next point.
    const auto at = [&](Vec3 m, float zoom = 1.0f) {
        r.s->player.marker_point = m;
        r.s->player.held_view.zoom = zoom;
        return player::project_to_screen(r.parts());
    };
    // A marker straight ahead lands in the middle of the screen.
    EXPECT_EQ(at({0.0f, eye.y, 10.0f}), (player::ScreenPoint{256.0f, 224.0f}));
    EXPECT_EQ(at({0.0f, 0.0f, 0.0f}), std::nullopt);
    EXPECT_EQ(at({0.0f, eye.y, -10.0f}), std::nullopt);
    // Exactly to the side the depth along the view is 0, so there is nothing to divide by and no
    // point is returned.
    EXPECT_EQ(at({10.0f, eye.y, 0.0f}), std::nullopt);
    // At heading 0 the screen's right is toward -x; y grows downward.
    const std::optional<player::ScreenPoint> right_up = at({-1.0f, eye.y + 1.0f, 10.0f});
    ASSERT_TRUE(right_up);
    EXPECT_GT(right_up->x, 256.0f);
    EXPECT_LT(right_up->y, 224.0f);
    // The edge of the 30-degree half-field is the screen's edge.
    const std::optional<player::ScreenPoint> edge = at({0.0f, eye.y + 5.773503f, 10.0f});
    ASSERT_TRUE(edge);
    EXPECT_NEAR(edge->y, 0.0f, 0.01f);
    const std::optional<player::ScreenPoint> zoomed = at({0.0f, eye.y + 5.773503f, 10.0f}, 2.0f);
    ASSERT_TRUE(zoomed);
    // Zoom narrows the field, so the same marker moves past the top edge. A point off the screen
    // is still returned and not cut to the edge.
    EXPECT_LT(zoomed->y, -100.0f);
    EXPECT_EQ(at({0.0f, eye.y, 10.0f}, 0.0f), (player::ScreenPoint{256.0f, 224.0f}));  // the zoom's floor
}

TEST(HudFeedGadget, TheMeterAsksForTheGadgetOrHandsTheWeaponBack) {
    struct Row {
        const char* name;
        std::uint8_t current;
        std::uint8_t previous;
        std::uint8_t armed;
        std::uint8_t button;
        bool dead;
        bool multiplayer;
        std::uint8_t requested;
    };
    // Weapon 93 is the gadget. Putting it away asks for the previous weapon, unless that is 94, 71
    // or 93 itself, in which case weapon 1 is asked for. The button asks for the gadget only while
    // the meter is not armed.
    const Row rows[] = {
        {"in hand: back to the previous weapon", 93, 4, 0, 0, false, false, 4},
        {"in hand after the gadget's other form", 93, 94, 0, 0, false, false, 1},
        {"in hand after the bare hand", 93, 71, 0, 0, false, false, 1},
        {"in hand after itself", 93, 93, 0, 0, false, false, 1},
        {"the button before it is armed", 2, 4, 0, 1, false, false, 93},
        {"the button once armed", 2, 4, 1, 1, false, false, 0},
        {"a dead player", 93, 4, 0, 0, true, false, 0},
        {"a match", 93, 4, 0, 0, false, true, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        HudRig r;
        r.multiplayer = row.multiplayer;
        r.s->player.weapon.current = row.current;
        r.s->player.weapon.previous = row.previous;
        // Cleared first, so a 0 after the tick means that nothing was asked for.
        r.s->player.weapon.requested = 0;
        r.s->player.player_dead = row.dead ? 1 : 0;
        r.hud().gadget_meter.armed = row.armed;
        r.hud().gadget_button = row.button;
        r.tick();
        EXPECT_EQ(r.s->player.weapon.requested, row.requested);
        // The button press is used up in every row, including those where it has no effect.
        EXPECT_EQ(r.hud().gadget_button, 0);
    }
}

TEST(HudFeedGadget, TheRunningGadgetDrawsItsNoiseFromTheLevelGenerator) {
    struct Row {
        const char* name;
        std::uint16_t state;
        std::uint8_t parity;
        bool multiplayer;
        bool held_view;
        // Counted exactly, because one draw too many or too few would shift every later random
        // value of the level.
        std::uint64_t draws;  // of the gadget, the light's one included
        std::size_t lights;
    };
    const Row rows[] = {
        {"first mode, even parity", 1, 0, false, false, 2, 1},
        {"first mode, odd parity draws the noise", 1, 1, false, false, 3, 1},
        {"first mode in a match has no light", 1, 1, true, false, 2, 0},
        {"second mode", 2, 1, false, false, 1, 0},
        {"a held view", 1, 1, false, true, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        HudRig r;
        r.multiplayer = row.multiplayer;
        r.s->player.held_view_mode = row.held_view ? 1 : 0;
        objects::GadgetCharge& m = r.hud().gadget_meter;
        // The charge of 1800 is large enough that the gadget keeps running through the tick.
        m = {1800.0f, row.state, 1, static_cast<std::uint8_t>(row.state == 1),
             static_cast<std::uint8_t>(row.state == 2)};
        r.hud().gadget_noise.parity = row.parity;
        // One tick of the second mode must bring the counter from 31 back to 0.
        r.hud().gadget_noise.counter = 31;
        r.s->drones.rng = Rng::for_level(99);
        // A copy that is stepped by hand below to foretell each draw. It is taken after seeding
        // and before the tick.
        Rng expect = r.s->drones.rng;
        const std::size_t lights_before = r.s->drones.dynamic_lights.lights.size();
        r.tick();
        EXPECT_EQ(r.s->drones.rng.draws - expect.draws, row.draws);
        EXPECT_EQ(r.s->drones.dynamic_lights.lights.size() - lights_before, row.lights);
        const player::GadgetNoise& n = r.hud().gadget_noise;
        // With a held view the gadget neither draws nor counts as active, although its meter is
        // running.
        if (row.draws == 0) {
            EXPECT_EQ(n.first_active, 0);
            continue;
        }
        expect.step();
        // The low 16 bits are scaled to a range by multiplying and shifting: times 24 gives 0 to
        // 23, and a draw of 32768 gives 12.
        const std::uint32_t first = expect.b & 0xFFFF;
        if (row.state == 1) {
            EXPECT_EQ(n.first_active, 1);
            EXPECT_EQ(n.first_colour, static_cast<std::int32_t>(0x00FF0007 + ((first * 24) >> 16)));
            // The meter's step leaves 1799 of the charge; in a match it does not run.
            EXPECT_EQ(n.first_strength, row.multiplayer ? 228 : 227);
            EXPECT_EQ(n.parity, row.parity + 1);
            // Only odd parity makes this second draw. The light's draw comes after it, otherwise
            // the value foretold here would not match.
            if (row.parity == 1) {
                expect.step();
                EXPECT_EQ(n.noise, static_cast<std::uint16_t>(((expect.b & 0xFFFF) * 63) >> 16));
            } else {
                EXPECT_EQ(n.noise, 0);
            }
            // Each mode leaves the other mode's flag at 0.
            EXPECT_EQ(m.flag_b, 0);
        } else {
            EXPECT_EQ(n.second_active, 1);
            EXPECT_EQ(n.second_value, static_cast<std::int32_t>((first * 24) >> 16) - 249);
            EXPECT_EQ(n.second_strength, 227);
            EXPECT_EQ(n.counter, 0);
            EXPECT_EQ(m.flag_a, 0);
        }
    }
}

TEST(HudFeedGadget, StrengthFollowsTheChargeAndNeverFallsBelowOne) {
    struct Row {
        float charge;
        std::int16_t strength;
    };
    // The meter's own step takes one from the charge first; a charge that
    // runs out stops the gadget before it draws.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The expected strengths fit charge / 9 + 28 with the fraction dropped: 901 falls to 900 and
    // gives 128, and 1.5 falls to 0.5 and gives 28. NaN becomes 1, and a huge charge stops at the
    // largest 16-bit value.
    for (const Row row : {Row{901.0f, 128}, Row{1.5f, 28}, Row{nan, 1}, Row{1.0e9f, 32767}}) {
        SCOPED_TRACE(row.charge);
        HudRig r;
        r.hud().gadget_meter = {row.charge, 2, 1, 0, 1};
        r.tick();
        EXPECT_EQ(r.hud().gadget_noise.second_strength, row.strength);
    }
}

TEST(HudFeedGadget, AWatchedMonitorSwitchesTheGadgetOff) {
    for (const std::uint64_t camera : {0u, 1u}) {
        SCOPED_TRACE(camera);
        HudRig r;
        // One rotator exists, so camera 0 refers to it and camera 1 to none. The gadget is
        // switched off only for the first; a showing monitor without a valid camera leaves it
        // running.
        r.s->drones.path_rotators.rotators.resize(1);
        objects::Monitor m;
        m.state = objects::Monitors::SHOWING;
        m.camera = camera;
        r.s->drones.monitors.list.push_back(m);
        r.hud().gadget_meter = {1000.0f, 1, 1, 0, 0};
        r.tick();
        EXPECT_EQ(r.hud().gadget_meter.state, camera == 0 ? 0 : 1);
    }
}

TEST(HudFeedTimers, TheWeaponBannerShowsAChangeOfGroup) {
    struct Row {
        const char* name;
        std::uint8_t requested;
        std::uint8_t banner_before;
        std::uint8_t banner;
        bool done;
    };
    // A change of group sets the banner to 60, which the same tick lowers to 59. A weapon past the
    // table starts no banner, but one already running goes on counting. Done holds whenever the
    // count is 0 after the tick.
    const Row rows[] = {
        {"another group", test::arms::RIFLE, 0, 59, false},
        {"the same group", test::arms::SMG_SWAP, 0, 0, true},
        {"past the table", 200, 5, 4, false},
        {"nothing asked", 0, 2, 1, false},
        {"the last tick", 0, 1, 0, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        test::PlayerSimBuilder b;
        b.start = test::arms::SMG;
        HudRig r;
        // The rig's own simulation is replaced by one whose player starts with the SMG, the weapon
        // that the requested group is compared with.
        r.s = b.build();
        r.s->player.weapon.requested = row.requested;
        r.hud().weapon_banner = row.banner_before;
        r.tick();
        EXPECT_EQ(r.hud().weapon_banner, row.banner);
        EXPECT_EQ(r.hud().weapon_banner_done, row.done);
    }
}

TEST(HudFeedTimers, HintsNoticesAndTheKeyItemFlash) {
    HudRig r;
    r.s->player.weapon.current = 55;
    r.s->local_slot.notice = 4;
    r.s->player.found_items[3] = 1;
    r.tick();
    EXPECT_TRUE(r.hud().hint_55_shown);
    EXPECT_EQ(r.hud().last_notice, 4);
    // The tick that sees a notice sets the timer to 30 without lowering it.
    EXPECT_EQ(r.hud().last_notice_timer, 30);
    EXPECT_EQ(r.hud().item_flash, 0);  // the first count only learns the number
    EXPECT_EQ(r.hud().item_count, 1u);

    // 0xFF stands for no notice, so the timer starts to run down from 30.
    r.s->local_slot.notice = 0xFF;
    // The count is of entries that are not 0, not of their sum: a 7 here brings it from 1 to 2.
    // The rise starts the flash at 200.
    r.s->player.found_items[9] = 7;
    r.s->player.weapon.current = 84;
    r.s->player.weapon.fired = true;  // no hint while the weapon is busy
    r.tick();
    EXPECT_EQ(r.hud().item_flash, 200);
    EXPECT_EQ(r.hud().item_count, 2u);
    EXPECT_EQ(r.hud().last_notice_timer, 29);
    EXPECT_FALSE(r.hud().hint_84_shown);
    r.tick();
    EXPECT_EQ(r.hud().item_flash, 199);
}

TEST(HudFeedHelpers, CollectsValuesAndSplitsBytes) {
    const std::vector<std::pair<std::uint64_t, std::uint64_t>> pairs = {{1, 10}, {2, 20}, {1, 11}, {1, 10}};
    // Values keep the order of the list and repeats are kept, so 10 appears twice.
    EXPECT_EQ(player::collect_values_for_key(pairs, 1), (std::vector<std::uint64_t>{10, 11, 10}));
    EXPECT_TRUE(player::collect_values_for_key(pairs, 3).empty());

    // Each byte is read as a character code and written as UTF-8: 0xE9 becomes the two bytes C3
    // A9. A zero byte still makes a string of length one, which is why the expected value gives
    // its length.
    const std::uint8_t bytes[] = {'A', 0xE9, 0x00, 0xFF};
    EXPECT_EQ(player::one_char_strings(bytes),
              (std::vector<std::string>{"A", "\xC3\xA9", std::string(1, '\0'), "\xC3\xBF"}));
}

TEST(HudFeedHelpers, NamesTheMatchSlots) {
    const TextTable texts = make_texts(feed_texts());
    // This table has no bank of names at all, while the next one has the wanted name as an empty
    // text. Both must fall back to the numbered form.
    const TextTable no_names = make_texts({{0x02000001, "x"}});
    const TextTable empty_names = make_texts({{0x010002E3, ""}});
    player::MatchNames names;
    // Slots below 2 are people and the rest are bots, numbered from 1 after the last person.
    names.humans = 2;
    names.names[0] = "";  // an empty name counts as none
    names.names[1] = "Zed";
    names.bot_name_index[2] = 1;
    // Index 29 leads to no usable name, so slot 3 shows its number. Slot 5 keeps the default index
    // and gets the first name.
    names.bot_name_index[3] = 29;
    struct Row {
        std::uint64_t slot;
        const TextTable* table;
        const char* name;
    };
    // A person's number is the slot plus 1. A bot's is the slot less the people plus 1, so slot 20
    // becomes 20 - 2 + 1 = 19.
    const Row rows[] = {
        {0, &texts, "Player 1"}, {1, &texts, "Zed"},   {2, &texts, "Olga"}, {2, nullptr, "Bot 1"},
        {2, &no_names, "Bot 1"}, {2, &empty_names, "Bot 1"}, {3, &texts, "Bot 2"}, {5, &texts, "Ivan"},
        {20, &texts, "Bot 19"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.slot);
        EXPECT_EQ(player::hud_mp_name_tag(names, row.table, row.slot), row.name);
    }
}

}  // namespace
}  // namespace gw
