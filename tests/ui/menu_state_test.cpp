// The front end's state: the page table both ways, the row counts, the cue
// mask, the mission cursor against the availability rule it stands for, the
// game-flow stack and the fresh state the start-up builds.
#include "ui/menu_state.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>
#include <vector>

#include "support/ui/menu_kit.hpp"

namespace gw::ui {
namespace menu_state_test {

// The table is walked from enum value 0 to PAGE_COUNT - 1, so the Page values have to stay
// contiguous from zero for this loop to reach them all. The ids gathered in column then serve as
// the exception list for the negative probes below.
TEST(PageTable, EveryPageRoundTripsAndNoOtherIdIsAPage) {
    std::vector<std::uint32_t> column;
    for (std::size_t i = 0; i < PAGE_COUNT; ++i) {
        const auto p = static_cast<Page>(i);
        EXPECT_EQ(screen_page(page_screen(p)), p) << page_name(p);
        column.push_back(page_screen(p));
    }
    // Both bounds are included, and ids found in column are skipped, so a page added inside a
    // probed range needs no change here. The loop relies on last being below 0xFFFFFFFF, since an
    // id that wrapped to zero would never pass it.
    auto outside = [&](std::uint32_t first, std::uint32_t last) {
        for (std::uint32_t id = first; id <= last; ++id)
            if (std::ranges::find(column, id) == column.end()) {
                EXPECT_FALSE(screen_page(id)) << std::hex << id;
            }
    };
    outside(0x40000000, 0x400000FF);
    outside(0x50000000, 0x5000000F);
    // Page::Start has a screen id of its own, and START_SCREEN is a different one that must not be
    // taken for a page.
    EXPECT_FALSE(screen_page(START_SCREEN));
    EXPECT_EQ(page_name(Page::Start), "Start");
    EXPECT_EQ(page_name(Page::MpOnlineLobby), "MpOnlineLobby");
    EXPECT_EQ(page_name(Page::CheatMedal), "CheatMedal");
    EXPECT_EQ(page_screen(Page::MpMode), 0x50000001u);
}

TEST(MenuRowCount, FixedAndComputedCounts) {
    // Players go into every other slot: three of them fill slots 0, 2 and 4. A count that stopped
    // at the first empty slot would see one player, so the rows below need the present flags of
    // the later slots as well.
    auto lobby = [](int present, std::uint32_t scenario) {
        MenuState m = test::MenuKit().page(Page::MpOnlineLobby).build();
        m.lobby.scenario = scenario;
        m.lobby.players = {};  // the host's own slot is not counted twice
        for (int i = 0; i < present; ++i) m.lobby.players[static_cast<std::size_t>(i * 2)].present = 1;
        return m;
    };
    MenuState medals = test::MenuKit().page(Page::CheatMedal).build();
    medals.cheat_medals = {1, 5, 3};
    // The two lobby rows differ in nothing but the scenario, which accounts for the step from 48
    // to 51 rows. The cheat page gives one row for each of the three medals listed above, whatever
    // their values.
    const struct {
        const char* name;
        MenuState state;
        std::uint64_t rows;
    } rows[] = {
        {"codename, no profiles", test::MenuKit().page(Page::Codename).build(), 2},
        {"select, two profiles", test::MenuKit().page(Page::CnSelect).profiles({"a", "b"}).build(), 4},
        {"results failed", test::MenuKit().page(Page::Results).failed(true).build(), 2},
        {"results done", test::MenuKit().page(Page::Results).failed(false).build(), 1},
        {"lobby, three players", lobby(3, 16), 48},
        {"lobby, three players, teams", lobby(3, 0x20000002), 51},
        {"cheat medals", std::move(medals), 3},
        {"weapons", test::MenuKit().page(Page::Weapons).build(), 27},
        {"bot choice", test::MenuKit().page(Page::MpBotChoose).build(), 29},
        {"stats", test::MenuKit().page(Page::Stats).build(), 0},
    };
    for (const auto& r : rows) EXPECT_EQ(menu_row_count(r.state), r.rows) << r.name;
}

TEST(MenuCue, MaskedKindsPassOnlyWithTheirBit) {
    MenuState m = test::MenuKit().build();
    // With mask 8, kinds 0 and 1 are dropped and kind 8 passes. Kind 7 passes as well, being one
    // that the mask does not hold back. The cue call takes the kind first, while SoundCue stores
    // the sound first, so cue(8, 472) is recorded as {472, 8}.
    m.sound_mask = 8;
    m.cue(0, 471);
    m.cue(8, 472);
    m.cue(7, 474);
    m.cue(1, 473);
    EXPECT_EQ(m.sound_cues, (std::vector<SoundCue>{{472, 8}, {474, 7}}));
    // Cues pile up in call order until they are cleared, so without this the second expectation
    // would still see 472 and 474.
    m.sound_cues.clear();
    // Mask 7 is the complement case among the low four bits: kinds 0, 1 and 2 now pass and kind 8
    // is the one dropped.
    m.sound_mask = 7;
    for (std::uint8_t kind : {std::uint8_t{0}, std::uint8_t{1}, std::uint8_t{2}, std::uint8_t{8}}) m.cue(kind, 471);
    EXPECT_EQ(m.sound_cues, (std::vector<SoundCue>{{471, 0}, {471, 1}, {471, 2}}));
}

// The availability rule the cursor stands for: the first mission at or after
// the highest unlocked one that is not a driving mission; 0 with none unlocked.
std::uint64_t highest_available(unsigned set) {
    // Missions 0, 2, 3, 8 and 9 are the driving ones. With the set 0x4 the highest unlocked
    // mission is 2, the scan steps over 2 and 3, and the answer is 4.
    constexpr std::array<bool, 12> DRIVING{true, false, true, true, false, false,
                                           false, false, true, true, false, false};
    int highest = -1;
    for (int m = 0; m < 12; ++m)
        if ((set >> m) & 1u) highest = m;
    // An empty set gives 0 although mission 0 is a driving mission, so it has to be answered
    // before the scan, which would give 1.
    if (highest < 0) return 0;
    for (int m = highest; m < 12; ++m)
        if (!DRIVING[static_cast<std::size_t>(m)]) return static_cast<std::uint64_t>(m);
    return 11;
}

// The 4096 values of set are all the subsets of twelve missions. ASSERT is used so that a broken
// rule stops at the first bad set, printed in hex, instead of reporting thousands.
TEST(MissionCursor, AgreesWithTheAvailabilityRuleOnEveryUnlockSet) {
    MenuState m = test::MenuKit().build();
    for (unsigned set = 0; set < 4096; ++set) {
        for (std::size_t i = 0; i < 12; ++i) m.unlocked[i] = (set >> i) & 1u;
        // The previous pass left the switch at 1, which would hide the unlock flags, so it goes
        // back to 0 before the rule is compared.
        m.all_unlocked = 0;
        ASSERT_EQ(mission_cursor(m), highest_available(set)) << std::hex << set;
        m.all_unlocked = 1;
        ASSERT_EQ(mission_cursor(m), 11u) << std::hex << set;
    }
    // Two fixed answers that do not lean on the helper above: from 2 the cursor passes driving
    // missions 2 and 3 to reach 4, and from 9 it moves on to 10.
    EXPECT_EQ(mission_cursor(test::MenuKit().unlocked({2}).build()), 4u);
    EXPECT_EQ(mission_cursor(test::MenuKit().unlocked({9}).build()), 10u);
}

TEST(MenuReset, AFreshStateHoldsExactlyItsDefaults) {
    const MenuState m = MenuState::reset(true);
    EXPECT_EQ(m.page, Page::Start);
    EXPECT_EQ(m.pending_page, NO_PENDING_PAGE);
    EXPECT_EQ(m.sound_mask, 9);
    EXPECT_EQ(m.page_changed, 1);
    EXPECT_EQ(m.blink, 1);
    EXPECT_EQ(m.results_failed, 1);
    EXPECT_EQ(m.cursor, 0u);
    EXPECT_FALSE(m.hover);
    EXPECT_EQ(m.flow.states, (std::vector<std::uint8_t>{1}));
    EXPECT_EQ(m.flow.level, FRONT_END_LEVEL);
    EXPECT_EQ(m.flow.current_level, 0u);
    EXPECT_EQ(m.flow.screen_id, START_SCREEN);
    EXPECT_FALSE(m.flow.subtitles);
    // The two listed values cover missions 0 and 1, and the other ten entries of the array are
    // zero.
    EXPECT_EQ(m.unlocked, (std::array<std::uint8_t, 12>{1, 1}));
    EXPECT_EQ(m.all_unlocked, 1);
    EXPECT_EQ(m.options, OptionSettings::defaults());
    EXPECT_FALSE(m.options_dirty);
    EXPECT_EQ(m.port, 27420u);
    EXPECT_EQ(m.movie_list, (std::vector<std::uint32_t>{0x07370048, 0x07380048}));
    EXPECT_EQ(m.credits_next, 0x40000031u);
    EXPECT_EQ(m.credits_return_value, 100u);
    EXPECT_EQ(m.net_error, 0xFF);
    // The start-up's sound requests are compared as one text, so a missing, extra or reordered
    // request shows up in the failure message.
    EXPECT_EQ(test::menu_requests_text(m), "stops 471 1136; cues 471/255 1136/255; music 0:0 1:471");
    EXPECT_EQ(m.front_end_music, 1);
    EXPECT_EQ(m.music_started, 1);
    EXPECT_TRUE(m.profile_names.empty());
    EXPECT_FALSE(m.profile);
    EXPECT_TRUE(m.profile_name.empty());
    EXPECT_TRUE(m.name_edit.empty());
    EXPECT_EQ(menu_row_count(m), 1u);

    // The local match setup with its 15 bots, none playing.
    MpSetup setup;
    setup.scenario = 1;
    setup.duration = 10;
    setup.limit = 10;
    setup.radar = 1;
    setup.player_mods = {0, 1};
    setup.enviro = {2, 0, 0, 0, 0};
    setup.bots = preset_bots();
    EXPECT_EQ(m.mp_setup, setup);
    EXPECT_EQ(m.mp_setup.bots[0], (LobbyBot{{8, 2, 100, 1, 100, 100, 0}, 6, 0, 1, 0}));
    EXPECT_EQ(m.mp_setup.bots[6], (LobbyBot{{1, 4, 150, 2, 150, 50, 0}, 12, 0, 0, 0}));
    EXPECT_EQ(m.mp_setup.bots[14], (LobbyBot{{3, 3, 200, 2, 200, 50, 4}, 20, 0, 0, 0}));
    // Skins run on from 6 in bot order, which agrees with the spot checks above: bot 0 has 6, bot
    // 6 has 12 and bot 14 has 20.
    for (std::size_t i = 0; i < BOT_COUNT; ++i) {
        EXPECT_EQ(m.mp_setup.bots[i].skin, 6 + i);
        EXPECT_EQ(m.mp_setup.bots[i].enabled, 0) << i;
    }

    // The host's lobby: the setup's options on its own map, the host alone and ready.
    const LobbyState& l = m.lobby;
    EXPECT_EQ(std::tie(l.scenario, l.map, l.weapon_set, l.radar, l.friendly_fire, l.limit, l.duration),
              std::make_tuple(1u, 0x07000024u, 0u, 1u, 0u, 10, 10));
    EXPECT_EQ(l.player_mods, (std::array<std::uint32_t, 2>{0, 1}));
    EXPECT_EQ(l.enviro, (std::array<std::uint32_t, 5>{2, 0, 0, 0, 0}));
    EXPECT_EQ(m.lobby.bots, preset_bots());
    EXPECT_EQ(m.lobby.players[0], (LobbyPlayer{"Player 1", 0, 0, 0, 1, 1}));
    for (std::size_t i = 1; i < m.lobby.players.size(); ++i) EXPECT_EQ(m.lobby.players[i], LobbyPlayer{}) << i;
    EXPECT_EQ(m.lobby.is_host, 1);
    // The lobby carries its own unlock switch, which stays 0 here even though the menu state's
    // all_unlocked is 1.
    EXPECT_EQ(m.lobby.all_unlocked, 0);
    EXPECT_EQ(m.lobby.unlock_mask, 0u);
}

TEST(MenuReset, TheMissionCursorFollowsTheProcessWideSwitch) {
    EXPECT_EQ(mission_cursor(MenuState::reset(true)), 11u);
    // With the switch off the cursor falls back on the two missions a fresh state unlocks. Mission
    // 1 is the higher and is no driving mission, so the cursor rests there.
    EXPECT_EQ(mission_cursor(MenuState::reset(false)), 1u);
}

// An empty stack reads as state 0 and may be popped without effect. Popping {1, 6} leaves {1}, and
// a further pop leaves that last entry in place.
TEST(GameFlow, TopAndPopKeepTheFirstEntry) {
    GameFlow f;
    EXPECT_EQ(f.top(), 0);
    f.pop();
    EXPECT_TRUE(f.states.empty());
    f.states = {1, 6};
    f.pop();
    EXPECT_EQ(f.states, (std::vector<std::uint8_t>{1}));
    EXPECT_EQ(f.requested, 1);
    f.pop();
    EXPECT_EQ(f.states, (std::vector<std::uint8_t>{1}));
}

// States 3, 9 and 6 are pushed as they are, but 6 leaves the requested flag at 0. States 7, 13 and
// 11 push the number one higher: 7 and 13 put the 84 into the fade length, 11 puts it into wait2.
TEST(GameFlow, PushFlowStatesAndTheirRequestedFlag) {
    const struct {
        std::uint8_t state;
        std::uint8_t fade_pending;
        std::vector<std::uint8_t> want_states;
        std::uint8_t want_requested;
        std::uint32_t want_fade;
        std::uint32_t want_wait;
    } rows[] = {
        {3, 0, {2, 3}, 1, 0, 0},   {9, 0, {2, 9}, 1, 0, 0},   {6, 0, {2, 6}, 0, 0, 0},
        {7, 0, {2, 8}, 0, 84, 0},  {13, 0, {2, 14}, 0, 84, 0}, {11, 0, {2, 12}, 0, 0, 84},
        {7, 1, {2}, 7, 5, 0},  // a fade while one runs is dropped whole
    };
    for (const auto& r : rows) {
        GameFlow f;
        f.states = {2};
        // Seven is neither of the flag's two written values, so the dropped row can show that
        // requested was left untouched.
        f.requested = 7;
        f.fade_pending = r.fade_pending;
        f.fade_length = r.fade_pending ? 5 : 0;
        f.push_flow(r.state, 84);
        // The state is a byte that a stream would print as a character, hence the cast to int in
        // the messages.
        EXPECT_EQ(f.states, r.want_states) << int(r.state);
        EXPECT_EQ(f.requested, r.want_requested) << int(r.state);
        EXPECT_EQ(f.fade_length, r.want_fade) << int(r.state);
        EXPECT_EQ(f.wait2, r.want_wait) << int(r.state);
    }
}

// Some ids are rewritten and some kept: 0x0700001B becomes 0x07100018, while 0x07000048 stays.
// With keep_id the id 0x07000004 passes through and the variant is 0 instead of 1. The id also
// picks the state pushed, 9 for 0x09000002 and 3 for the other accepted rows.
TEST(GameFlow, RequestLevelMapsTheIdAndPushesItsState) {
    const struct {
        std::uint8_t top;
        std::uint32_t level;
        bool keep_id;
        std::uint8_t want_top;
        std::uint32_t want_level;
        std::uint8_t want_variant;
    } rows[] = {
        {2, 0x07000004, false, 3, 0x07100004, 1},  {8, 0x0700001B, false, 3, 0x07100018, 1},
        {2, 0x0700004A, false, 3, 0x0710004A, 1},  {2, 0x07000004, true, 3, 0x07000004, 0},
        {2, 0x07300004, false, 3, 0x07300004, 1},  {2, 0x07000048, false, 3, 0x07000048, 0},
        {14, 0x09000002, false, 9, 0x09000002, 0}, {2, 0x09000004, false, 3, 0x09000004, 0},
        {1, 0x07000004, false, 1, FRONT_END_LEVEL, 0},  // the flow takes no level in state 1
    };
    for (const auto& r : rows) {
        GameFlow f;
        f.states = {r.top};
        f.level = FRONT_END_LEVEL;
        f.request_level(r.level, 1, r.keep_id);
        // The retry value is stored even in the last row, where the level itself is refused.
        EXPECT_EQ(f.retry, 1);
        EXPECT_EQ(f.top(), r.want_top) << std::hex << r.level;
        EXPECT_EQ(f.level, r.want_level) << std::hex << r.level;
        EXPECT_EQ(f.intro_variant, r.want_variant) << std::hex << r.level;
    }
}

}  // namespace menu_state_test
}  // namespace gw::ui
