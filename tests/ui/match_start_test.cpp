// Starting a match from the front end: the playability check and its
// notices, the match record built from the setup field by field, the bots'
// 18-byte entries, the hosted match's seed, and the host's start from the lobby.
#include "ui/match_start.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "support/net/scripted_mp_net.hpp"
#include "support/ui/menu_kit.hpp"
#include "ui/menu_input.hpp"
#include "ui/menu_state.hpp"

namespace gw::ui {
namespace match_start_test {

// Starting state for every test here: the kit's menu with the fade cleared, so no test begins
// partway through one. Each call builds a new state, so what one case changes cannot reach the
// next.
MenuState fresh() {
    MenuState m = test::MenuKit().build();
    m.fade = 0;
    return m;
}

// Overwrites seat k whole. The braces fill LocalPlayer by position, so reordering its fields would
// silently change what team and skin set here.
void join(MenuState& m, std::size_t k, std::string name, std::uint32_t team, std::uint32_t skin) {
    m.local_players[k] = {std::move(name), 0, JOINED_STATE, team, skin, 1, 1};
}

TEST(CheckSetup, TheThreeNotices) {
    struct Case {
        const char* name;
        std::function<void(MenuState&)> setup;
        std::uint32_t want;
    };
    const Case cases[] = {
        {"four local players at their default teams in a free-for-all",
         [](MenuState& m) {
             // Teams alternate 1, 0, 1, 0, so both teams hold two players, which a free-for-all
             // does not accept.
             for (std::size_t k = 0; k < 4; ++k) join(m, k, "P", k % 2 == 0 ? 1 : 0, 0);
         },
         TWO_ON_TEAM_NOTICE},
        {"the same while hosting is playable",
         [](MenuState& m) {
             // With hosting set, the same doubled teams raise no notice. The players are put in
             // lobby.players here, and the local seats stay as the kit made them.
             m.hosting = 1;
             for (std::size_t k = 0; k < 4; ++k) m.lobby.players[k] = {"P", 0, k % 2 == 0 ? 1u : 0u, 0, 1, 1};
         },
         0},
        {"a team scenario with everyone on team 1 and no bot on side 0",
         [](MenuState& m) {
             m.mp_setup.scenario = 0x20000002;
             join(m, 0, "A", 1, 0);
             join(m, 1, "B", 1, 0);
             // After the empty settings come the character, the enabled flag, the side and a last
             // flag. This bot joins the two humans on side 1, so side 0 is left with the disabled
             // bot alone.
             m.mp_setup.bots[0] = {{}, 0, 1, 1, 0};
             m.mp_setup.bots[1] = {{}, 0, 0, 0, 0};  // side 0, but not playing
         },
         EMPTY_SIDE_NOTICE},
        {"a bot can hold the other side",
         [](MenuState& m) {
             m.mp_setup.scenario = 0x20000002;
             join(m, 0, "A", 1, 0);
             m.mp_setup.bots[3] = {{}, 0, 1, 0, 0};
         },
         0},
        {"one human alone", [](MenuState& m) { join(m, 0, "A", 1, 0); }, TOO_FEW_NOTICE},
        {"one human and one bot",
         [](MenuState& m) {
             join(m, 0, "A", 1, 0);
             // One human and one bot make two players, the fewest the check accepts.
             m.mp_setup.bots[9].enabled = 1;
         },
         0},
        {"no human and two bots",
         [](MenuState& m) {
             // Bots count toward the minimum of two just as humans do, so this passes the check,
             // although start_local_match still refuses a match without a human.
             m.mp_setup.bots[0].enabled = 1;
             m.mp_setup.bots[1].enabled = 1;
         },
         0},
        {"no human and one bot", [](MenuState& m) { m.mp_setup.bots[0].enabled = 1; }, TOO_FEW_NOTICE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new state for each case, since the setups only add players and bots and would
        // otherwise pile up.
        MenuState m = fresh();
        c.setup(m);
        EXPECT_EQ(check_setup(m), c.want);
    }
}

TEST(ConfirmSetup, ShowsTheNoticeOrOpensTheConfirmPage) {
    MenuState m = fresh();
    m.page = Page::MpOptions;
    join(m, 0, "A", 1, 0);
    // Accept runs the playability check first. With one human it raises the notice, returns false
    // and leaves the page alone.
    EXPECT_FALSE(menu_input(m, MenuAction::Accept));
    EXPECT_EQ(m.notice_code, TOO_FEW_NOTICE);
    EXPECT_EQ(m.page, Page::MpOptions);
    EXPECT_FALSE(menu_input(m, MenuAction::Down));  // the notice takes only Accept and Back
    // Closing the notice returns true but uses up the press: Back does not also leave the options
    // page.
    EXPECT_TRUE(menu_input(m, MenuAction::Back));
    EXPECT_EQ(m.notice_code, 0u);
    EXPECT_EQ(m.page, Page::MpOptions);

    // A bot brings the count to two, so the same Accept now opens the confirm page and records the
    // page to return to.
    m.mp_setup.bots[0].enabled = 1;
    EXPECT_TRUE(menu_input(m, MenuAction::Accept));
    EXPECT_EQ(m.page, Page::MpConfirm);
    EXPECT_EQ(m.confirm_return_page, Page::MpOptions);
}

TEST(BotEntry, BytesOfTheMatchRecord) {
    struct Case {
        const char* name;
        LobbyBot bot;
        // Bytes 0 to 5 hold the first three settings as 16-bit numbers, low byte first, so 300 is
        // 0x2C, 0x01. Bytes 6 to 8 hold the next three and byte 11 the seventh. Bytes 14 to 17
        // hold enabled, side, character and the last flag.
        std::array<std::uint8_t, 18> want;
    };
    const Case cases[] = {
        {"character 0", {{1, 4, 150, 2, 150, 50, 0}, 0, 1, 1, 0},
         {1, 0, 4, 0, 150, 0, 2, 150, 50, 0, 0, 0, 0, 1, 1, 1, 0, 0}},
        {"character 15", {{5, 3, 100, 1, 100, 100, 6}, 15, 1, 0, 1},
         {5, 0, 3, 0, 100, 0, 1, 100, 100, 1, 1, 6, 0, 0, 1, 0, 15, 1}},
        {"character 25", {{5, 2, 150, 2, 150, 100, 0}, 25, 1, 0, 0},
         {5, 0, 2, 0, 150, 0, 2, 150, 100, 1, 0, 0, 0x18, 0, 1, 0, 25, 0}},
        {"settings limited to their bytes", {{-5, 70000, 300, 300, -9, 256, 1000}, 99, 1, 1, 1},
         {0, 0, 0xFF, 0xFF, 0x2C, 0x01, 255, 0, 255, 1, 0, 255, 0, 0, 1, 1, 28, 1}},
    };
    // The last row shows that values are limited, not cut to their low bits: -5 gives 0, 70000
    // gives 0xFFFF, and 256 gives 255 where plain narrowing would give 0. Character 99 becomes 28.
    for (const Case& c : cases) EXPECT_EQ(bot_entry(c.bot).bytes, c.want) << c.name;
}

TEST(MatchSeed, TheSubSecondNanosecondsMadeOdd) {
    // The remainder after whole seconds is 123'456'788, which is even, so setting the lowest bit
    // gives 123'456'789. An odd remainder, as in the next line, is unchanged.
    EXPECT_EQ(match_seed_from(1'234'567'890'123'456'788), 123'456'789u);
    EXPECT_EQ(match_seed_from(1'234'567'890'000'000'001), 1u);
    EXPECT_EQ(match_seed_from(0), 1u);
    // A negative time must act like 0. In C++ the remainder of -5 is still -5, which would turn
    // into a huge unsigned seed.
    EXPECT_EQ(match_seed_from(-5), 1u);
    // The real clock has no fixed value to compare with, so only its sign and the seed's oddness
    // are checked.
    const std::int64_t now = system_wall_clock_ns();
    EXPECT_GT(now, 0);
    EXPECT_EQ(match_seed_from(now) & 1u, 1u);
}

TEST(StartLocalMatch, FillsTheMatchRecordFieldByField) {
    MenuState m = fresh();
    join(m, 0, "Kade", 1, 5);
    join(m, 1, "Ann", 0, 30);
    MpSetup& s = m.mp_setup;
    s.scenario = 0x20000002;
    s.map = 0x07000027;
    s.duration = 10;
    s.limit = 25;
    s.friendly_fire = 1;
    s.weapon_set = 4;
    s.radar = 0;
    s.player_mods = {1, 0};
    s.enviro = {2, 1, 17, 1, 3};
    // Turns every bot off first, so that exactly the two set below play.
    for (LobbyBot& b : s.bots) b.enabled = 0;
    // Bots 1 and 4 play with a gap between them, yet the record packs them without one: after two
    // humans they take slots 2 and 3, with teams 0 and 1 from their side fields.
    s.bots[1] = {{5, 2, 100, 1, 100, 100, 6}, 1, 1, 0, 0};
    s.bots[4] = {{1, 4, 150, 2, 150, 50, 0}, 0, 1, 1, 1};
    m.options.set(MP_PLAYER_OPTION, 0);
    m.mp_player_flag = 1;  // the option's value wins

    ASSERT_TRUE(start_local_match(m));
    ASSERT_TRUE(m.match_start);

    // Starts from the defaults and compares the whole record at the end, so a field not listed
    // here must keep its default value.
    MatchStart want = MatchStart::defaults();
    want.slots[0] = {"Kade", 1, 5, 0, 0};
    want.slots[1] = {"Ann", 0, 30, 0, 0};
    want.slots[2].team = 0;
    want.slots[3].team = 1;
    want.bot_profiles = {bot_entry(s.bots[1]), bot_entry(s.bots[4])};
    want.enabled = 1;
    want.team_play = 1;
    want.scenario = 0x20000002;
    want.arena = 0x07000027;
    want.humans = 2;
    want.bots = 2;
    want.player_total = 4;
    want.score_limit = 25;
    // The setup counts minutes and the record seconds: 10 × 60 = 600.
    want.duration = 600;
    want.weapon_set = 4;
    want.triple_damage = 1;
    want.locational_damage = 0;
    want.player_overlay = 0;
    want.friendly_fire = 1;
    want.spawn_rule = 2;
    want.gun_turrets = 1;
    want.vehicles = 3;
    want.bonus_weapon = 1;
    want.destructibles = 1;
    want.match_seed = 0;  // not hosting: left as it was
    EXPECT_EQ(*m.match_start, want);

    // The 17 given for this entry is brought back to 1 in the setup itself, not only in the
    // record.
    EXPECT_EQ(s.enviro[2], 1u);
    EXPECT_EQ(m.difficulty_set, 1);
    EXPECT_EQ(m.difficulty_level, 1u);
    EXPECT_EQ(m.load_pending, 1u);
    EXPECT_EQ(m.load_level, 0x07000027u);
    EXPECT_EQ(m.flow.fade_pending, 1);
    EXPECT_FALSE(start_local_match(m));  // a load is pending now
}

TEST(StartLocalMatch, DurationsBotsOnTheBotlessArenaAndTheHostsSeed) {
    struct Case {
        const char* name;
        std::int32_t duration;
        std::uint32_t map;
        std::uint8_t hosting;
        std::int32_t want_duration;
        std::uint32_t want_bots;
        std::uint32_t want_seed;
    };
    const Case cases[] = {
        {"ten minutes", 10, 0x07000024, 0, 600, 1, 0},
        {"unlimited stays", -1, 0x07000024, 0, -1, 1, 0},
        {"no bots there even when enabled", 5, 0x0700004B, 0, 300, 0, 0},
        {"the host's seed is odd", 10, 0x07000024, 1, 600, 1, 4'001},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MenuState m = fresh();
        // A fixed clock makes the seed predictable: the part below a second is 4'000, and made odd
        // it is 4'001. Only the hosting row expects it; the others keep 0.
        m.wall_clock = [] { return std::int64_t{1'700'000'000'000'004'000}; };
        m.hosting = c.hosting;
        // The hosting row seats nobody locally, because the kit's lobby already supplies its one
        // human.
        if (c.hosting == 0) join(m, 0, "A", 1, 0);
        m.mp_setup.duration = c.duration;
        m.mp_setup.map = c.map;
        m.mp_setup.bots[6].enabled = 1;
        ASSERT_TRUE(start_local_match(m));
        const MatchStart& got = *m.match_start;
        // Unlimited, -1, must pass through untouched; multiplying it by 60 like the others would
        // give -60.
        EXPECT_EQ(got.duration, c.want_duration);
        EXPECT_EQ(got.bots, c.want_bots);
        EXPECT_EQ(got.bot_profiles.size(), c.want_bots);
        // The arena without bots drops the enabled one from the count, the profiles and the total,
        // so that match starts with a single player.
        EXPECT_EQ(got.player_total, 1 + c.want_bots);
        EXPECT_EQ(got.match_seed, c.want_seed);
    }
}

// check_setup accepts these two bots, so the start needs its own test for a human. A refusal must
// leave neither a record nor a pending load behind.
TEST(StartLocalMatch, RefusedWithoutAHuman) {
    MenuState m = fresh();
    m.mp_setup.bots[0].enabled = 1;
    m.mp_setup.bots[1].enabled = 1;
    EXPECT_FALSE(start_local_match(m));
    EXPECT_FALSE(m.match_start);
    EXPECT_EQ(m.load_pending, 0u);
}

TEST(StartOnlineMatch, OnlyTheHostOnceEveryPresentPlayerIsReady) {
    MenuState m = fresh();
    m.hosting = 1;
    m.lobby.map = 0x07000025;
    m.lobby.scenario = 0x20000100;
    m.lobby.bots[2].enabled = 1;
    // Ann is present but not ready, with skin 40, which is beyond the last character the record
    // accepts.
    m.lobby.players[1] = {"Ann", 40, 1, 12, 0, 1};
    EXPECT_FALSE(start_online_match(m));
    EXPECT_FALSE(m.match_start);

    m.lobby.players[1].ready = 1;
    // Everyone is ready now, so the refusal rests on is_host alone; hosting stays 1 throughout.
    m.lobby.is_host = 0;
    EXPECT_FALSE(start_online_match(m));

    m.lobby.is_host = 1;
    auto net = std::make_unique<test::ScriptedMpNet>();
    // The reference is taken before the pointer is moved. It stays valid because the move hands
    // over ownership without moving the object, which then lives as long as m.mpnet holds it.
    const test::ScriptedMpNet& session = *net;
    m.mpnet = std::move(net);
    ASSERT_TRUE(start_online_match(m));
    // The lobby's choices replace the local setup, and both list cursors follow them.
    EXPECT_EQ(m.mp_setup.map, 0x07000025u);
    EXPECT_EQ(m.scenario_cursor, 8u);
    EXPECT_EQ(m.map_cursor, 6u);
    // The local seat keeps the raw skin 40; only the match record below limits it to 28. Seats
    // without a lobby player are reset, as the next line checks.
    EXPECT_EQ(m.local_players[1], (LocalPlayer{"Ann", 0, JOINED_STATE, 1, 40, 1, 1}));
    EXPECT_EQ(m.local_players[2], LocalPlayer{});
    const MatchStart& got = *m.match_start;
    EXPECT_EQ(got.humans, 2u);
    EXPECT_EQ(got.slots[1].character, 28u);  // a peer's skin is bounded
    // The two humans fill slots 0 and 1, so the first enabled bot lands in slot 2 whatever its own
    // index.
    EXPECT_EQ(got.slots[2].team, m.lobby.bots[2].skin_flag);
    EXPECT_EQ(got.match_seed & 1u, 1u);
    // Comparing with a list of one also proves that the session was started exactly once.
    EXPECT_EQ(session.started, std::vector<MatchStart>{got});  // the session's own copy
}

}  // namespace match_start_test
}  // namespace gw::ui
