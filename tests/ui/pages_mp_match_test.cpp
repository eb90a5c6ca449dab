// The multiplayer match pages and the online quick-list pages: the place
// suffixes against the English rule, the status lines, the games-list rows,
// the confirm page's panels, modifiers and bot icons, the debriefing's two
// layouts and winner line, the host page's address asked at most once a
// second, the join page's list and the options page's quick list.
#include "ui/pages_mp_match.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "support/text/text_table_builder.hpp"
#include "support/ui/menu_draw_kit.hpp"
#include "ui/lobby_state.hpp"
#include "ui/menu_aids.hpp"

namespace gw::ui {
namespace pages_mp_match_test {

using test::DecodedItem;
constexpr render::Rgba TEXT = menu_colour::TEXT, HIGHLIGHT = menu_colour::HIGHLIGHT, HALF = menu_colour::HALF;

// Strings 1 to 0x400, every bank reading the same strings, so that a
// bank-1 id 0x01000297 is string 0x297; unnamed strings read "tN".
TextTable mp_texts(const std::map<std::uint32_t, std::string>& chosen) {
    test::TextTableBuilder b;
    for (std::uint32_t n = 1; n <= 0x400; ++n) {
        const auto it = chosen.find(n);
        b.add_string(it != chosen.end() ? it->second : fmt::format("t{}", n));
    }
    b.fixups({0, 0, 0, 0});
    FormatResult<TextTable> table = TextTable::parse(b.build().bytes);
    if (!table) throw std::logic_error("the test's text table does not read back");
    return std::move(*table);
}

std::size_t count_colour(const std::vector<DecodedItem>& items, render::Rgba colour) {
    return static_cast<std::size_t>(std::ranges::count(items, colour, &DecodedItem::colour));
}

// The English rule spelled out on the number's decimal text.
std::string english_ordinal(std::uint32_t n) {
    const std::string digits = std::to_string(n);
    const bool teen = digits.size() >= 2 && digits[digits.size() - 2] == '1';
    const char last = digits.back();
    if (!teen && last == '1') return digits + "st";
    if (!teen && last == '2') return digits + "nd";
    if (!teen && last == '3') return digits + "rd";
    return digits + "th";
}

TEST(MpMatchPages, PlaceSuffixesFollowTheEnglishRuleFromOneToTenThousand) {
    for (std::uint32_t n = 1; n <= 10'000; ++n) ASSERT_EQ(ordinal_text(n), english_ordinal(n)) << n;
    EXPECT_EQ(ordinal_text(11), "11th");
    EXPECT_EQ(ordinal_text(103), "103rd");
}

TEST(MpMatchPages, TheStatusLineOfEachOnlinePage) {
    struct Case {
        Page page;
        std::uint8_t error, join;
        std::uint8_t hosting;
        bool options;
        std::string_view line;
    };
    const Case cases[] = {
        {Page::MpHost, NET_ERROR_PORT_IN_USE, 0, 1, false, "Port already in use"},
        {Page::MpHost, NO_NET_ERROR, 0, 1, false, "Listening"},
        {Page::MpHost, NO_NET_ERROR, 0, 0, false, ""},
        // The client's connection outranks a network error on the join page.
        {Page::MpNetJoin, NET_ERROR_NO_SESSION, NET_CONNECTING, 0, false, "Connecting..."},
        {Page::MpNetJoin, NET_ERROR_BAD_TARGET, NET_IDLE, 0, false,
         "Enter a 4-character code, IP:PORT, or a join code"},
        {Page::MpNetJoin, NO_NET_ERROR, NET_TIMED_OUT, 0, false, "Connection timed out"},
        {Page::MpNetJoin, NO_NET_ERROR, NET_JOINING_MATCH, 0, false, "Joining the match in progress..."},
        {Page::MpNetJoin, NO_NET_ERROR, NET_IN_LOBBY, 0, false, ""},
        // The lobby waits for the host's options whatever else is reported.
        {Page::MpLobby, NET_ERROR_NO_SESSION, 0, 0, false, "Waiting for the host..."},
        {Page::MpLobby, NO_NET_ERROR, 0, 0, true, ""},
    };
    for (const Case& c : cases) {
        MenuState menu = test::menu_on(c.page, 0);
        menu.net_error = c.error;
        menu.net_state = c.join;
        menu.hosting = c.hosting;
        if (c.options) menu.host_options = MatchOptions{};
        EXPECT_EQ(mp_status_line(menu), c.line) << page_name(c.page) << " " << int(c.error) << " " << int(c.join);
    }
}

TEST(MpMatchPages, AGamesListRowNamesItsMapWhereItIsAndItsStatus) {
    const TextTable texts = mp_texts({{0x24, "Docks"}});
    const std::vector<GameListing> games = test::nine_found_games();
    struct Case {
        std::size_t game;
        std::string line;
    };
    const Case cases[] = {
        {0, "GameA  -  Docks  -  1/16  -  20 ms"},
        {1, "GameB  -  t37  -  2/16  -  Internet  QXZW"},
        {2, "GameC  -  t40  -  3/16  -  22 ms  (other version)"},
        {3, "GameD  -  0700ABCD  -  4/16  -  23 ms"},
        {4, "GameE  -  t44  -  5/16  -  24 ms  (in progress)"},
    };
    for (const Case& c : cases) EXPECT_EQ(found_game_line(games[c.game], &texts), c.line) << c.game;
    // The last multiplayer map, 40 past the first, is named; the id past the seven is not.
    EXPECT_EQ(map_label(&texts, 0x0700004B), "t50");
    EXPECT_EQ(map_label(&texts, 0x0700002A), "0700002A");
    // A name from the network with a broken sequence is drawn with U+FFFD.
    GameListing broken = games[0];
    broken.name = "Ab\xC3";
    EXPECT_TRUE(found_game_line(broken, &texts).starts_with("Ab\xEF\xBF\xBD  -  "));
}

// The team panels' fills, as the page draws them.
constexpr render::Rgba FILL_A{0.16f, 0.07f, 0.36f, 0.85f}, FILL_B{0.42f, 0.04f, 0.03f, 0.75f};

TEST(MpMatchPages, TheConfirmPageShowsOnePanelWithoutTeamsAndTwoWithThem) {
    const test::MpDrawRig rig;
    const TextTable texts = mp_texts({{661, "Deathmatch"}, {455, "Reds"}, {456, "Blues"}});
    MenuState solo = test::confirm_menu(false, {"Al", "Bo"}, {0, 0}, {}, {});
    const std::vector<DecodedItem> one = rig.draw(solo, &texts);
    EXPECT_EQ(count_colour(one, FILL_A), 1u);
    EXPECT_EQ(count_colour(one, FILL_B), 0u);
    // Both players in panel A, under its title: names at t + 24 from t = 195.
    EXPECT_EQ(test::mp_line(one, TEXT, 186.0f), "Deathmatch");
    EXPECT_EQ(test::mp_line(one, TEXT, 219.0f).substr(0, 2), "Al");
    EXPECT_EQ(test::mp_line(one, TEXT, 259.0f).substr(0, 2), "Bo");

    MenuState teams = test::confirm_menu(true, {"Al", "Bo"}, {1, 0}, {}, {});
    const std::vector<DecodedItem> two = rig.draw(teams, &texts);
    EXPECT_EQ(count_colour(two, FILL_A), 1u);
    EXPECT_EQ(count_colour(two, FILL_B), 1u);
    EXPECT_EQ(test::mp_line(two, TEXT, 186.0f), "BluesReds");  // text 455 + the team byte: panel A 456, panel B 455
}

TEST(MpMatchPages, ModifiersShowTheirSignAndBotIconsStopAtTenKeepingGaps) {
    const test::MpDrawRig rig;
    for (const auto& [handicap, shown] : {std::pair{0, "+0"}, std::pair{25, "+25"}, std::pair{-25, "-25"}}) {
        MenuState menu = test::confirm_menu(false, {"Al"}, {0}, {}, {});
        menu.handicap = handicap;
        const std::vector<DecodedItem> items = rig.draw(menu);
        EXPECT_EQ(test::mp_line(items, TEXT, 219.0f), std::string("Al") + shown) << handicap;
    }
    // Twelve bots on the first side, the third of a character past the last: ten places, nine icons.
    std::vector<std::uint32_t> skins(12, 1);
    skins[2] = 40;
    MenuState menu = test::confirm_menu(false, {"Al"}, {0}, skins, std::vector<std::uint8_t>(12, 1));
    const std::vector<DecodedItem> items = rig.draw(menu);
    std::vector<float> icon_x;
    for (const DecodedItem& i : items)
        if (i.key > test::MENU_SHEET_KEY && std::abs(i.width - 24.0f * 0.8f) < 0.01f) icon_x.push_back(i.x);
    std::ranges::sort(icon_x);
    ASSERT_EQ(icon_x.size(), 9u);
    EXPECT_NEAR(icon_x[0], 54.0f * 0.8f, 0.01f);
    EXPECT_NEAR(icon_x[2], (54.0f + 3 * 26.0f) * 0.8f, 0.01f);  // the third place is left empty
    EXPECT_NEAR(icon_x[8], (54.0f + 9 * 26.0f) * 0.8f, 0.01f);
}

// The height of the glyphs of the ranking's first name (left at x 170).
float first_name_glyph_height(const std::vector<DecodedItem>& items) {
    for (const DecodedItem& i : items)
        if (i.colour == HIGHLIGHT && std::abs(i.x - 170.0f * 0.8f) < 1.0f) return i.height;
    return 0.0f;
}

TEST(MpMatchPages, TheDebriefingTakesTheGridUpToFourAndTheRankingFromFive) {
    const test::MpDrawRig rig;
    const TextTable texts = mp_texts({{0x297, "First"}, {0x29F, "%s wins"}, {334, "Name"}});
    // Four results: the grid, with the four column pictures and the place texts.
    MenuState four = test::debrief_menu(4);
    const std::vector<DecodedItem> grid = rig.draw(four, &texts);
    EXPECT_EQ(test::mp_line(grid, HIGHLIGHT, 117.5f), "Firstt664t665t666");
    EXPECT_EQ(test::mp_line(grid, HIGHLIGHT, 381.0f), "Pawins");
    EXPECT_EQ(first_name_glyph_height(grid), 0.0f);

    struct Case {
        std::size_t n;
        float scale;
    };
    for (const Case c : {Case{5, 1.0f}, Case{20, 0.725f}}) {
        MenuState ranked = test::debrief_menu(c.n);
        const std::vector<DecodedItem> items = rig.draw(ranked, &texts);
        EXPECT_NEAR(first_name_glyph_height(items), test::KIT_GLYPH_HEIGHT * c.scale, 1e-3) << c.n;
        EXPECT_EQ(test::mp_line(items, HIGHLIGHT, 98.0f).substr(0, 8), "RankName") << c.n;
        if (c.n == 20) {
            // Row i at 112 + h i + h / 2 with h = 11.6: places 11, 12 and 13 end in "th", 5 too.
            for (const auto& [row, place] : {std::pair{4, "5th"}, std::pair{10, "11th"}, std::pair{12, "13th"}}) {
                const float y = 112.0f + 11.6f * static_cast<float>(row) + 5.8f;
                EXPECT_EQ(test::mp_line(items, TEXT, y).substr(0, std::string_view(place).size()), place) << row;
            }
        }
    }
}

TEST(MpMatchPages, AWinnerLineWithoutANameNamesTheFirstBotOrSaysBot) {
    const test::MpDrawRig rig;
    const TextTable texts = mp_texts({{0x29F, "%s wins"}, {0x2E2 + 3, "Rex"}});
    for (const auto& [character, line] : {std::pair{3u, "Rexwins"}, std::pair{29u, "Botwins"}}) {
        MenuState menu = test::debrief_menu(2, character);
        EXPECT_EQ(test::mp_line(rig.draw(menu, &texts), HIGHLIGHT, 381.0f), line) << character;
    }
}

// The address query's stand-in, counting its calls, and a clock the test moves.
int address_queries = 0;
std::int64_t now_ns = 0;
std::optional<std::string> counted_address() {
    ++address_queries;
    return "10.1.2.3";
}
std::int64_t test_clock() { return now_ns; }

TEST(MpMatchPages, TheHostPageAsksForTheAddressOnEntryAndAtMostOnceASecond) {
    const test::MpDrawRig rig;
    MenuState menu = test::menu_on(Page::MpHost, 0);
    menu.port = 0;
    menu.host_address.query = &counted_address;
    menu.host_address.clock_ns = &test_clock;
    address_queries = 0;
    now_ns = 5'000'000'000;
    std::vector<DecodedItem> items;
    for (int frame = 0; frame < 120; ++frame) {
        items = rig.draw(menu);
        now_ns += 1'000'000'000 / 60;
    }
    EXPECT_LE(address_queries, 3);
    EXPECT_GE(address_queries, 2);  // asked again once a second had passed
    // Port 0 shows nothing after "Port", with the caret on row 0 before listening.
    EXPECT_EQ(test::mp_line(items, HIGHLIGHT, 265.0f), "Port_");
    EXPECT_EQ(test::mp_line(items, HALF, 293.0f), "Samenetwork:10.1.2.3:0");
    EXPECT_EQ(test::mp_line(items, HIGHLIGHT, 80.0f), "HOSTONLINE");
    EXPECT_EQ(test::mp_line(items, HIGHLIGHT, 140.0f), ">Port");
    EXPECT_EQ(test::mp_line(items, HALF, 168.0f), "StartListening");

    // Another page and back: asked again at once.
    const int before = address_queries;
    menu.page = Page::MpMode;
    rig.draw(menu);
    menu.page = Page::MpHost;
    rig.draw(menu);
    EXPECT_EQ(address_queries, before + 1);

    menu.port = 7777;
    menu.hosting = 1;
    menu.host_address.query = [] { return std::optional<std::string>(); };
    now_ns += 2'000'000'000;
    items = rig.draw(menu);
    EXPECT_EQ(test::mp_line(items, HIGHLIGHT, 265.0f), "Port7777");
    EXPECT_EQ(test::mp_line(items, HALF, 293.0f), "Samenetwork:thisPCsIP:7777");
}

TEST(MpMatchPages, TheJoinPageListsEightGamesUnlessAJoinIsUnderWay) {
    const test::MpDrawRig rig;
    const TextTable texts = mp_texts({});
    MenuState menu = test::menu_on(Page::MpNetJoin, 2);
    menu.game_list = test::nine_found_games();
    std::vector<DecodedItem> items = rig.draw(menu, &texts);
    EXPECT_EQ(test::mp_line(items, HALF, 265.0f), "IP:PORTorJOINCODE");
    for (std::size_t k = 0; k < 9; ++k) {
        const float y = 293.5f + 20.0f * static_cast<float>(k);
        const std::string name = std::string("Game") + static_cast<char>('A' + k);
        const std::string line = test::mp_line(items, k == 1 ? HIGHLIGHT : HALF, y);
        if (k < 8) {
            EXPECT_TRUE(line.starts_with(name)) << k << " " << line;
        } else {
            EXPECT_EQ(line, "") << k;
        }
    }
    EXPECT_EQ(test::mp_line(items, HALF, 293.5f + 60.0f), "GameD-0700ABCD-4/16-23ms");

    menu.net_state = NET_CONNECTING;
    items = rig.draw(menu, &texts);
    EXPECT_EQ(test::mp_line(items, HALF, 313.5f), "");
    EXPECT_EQ(test::mp_line(items, HALF, 402.0f), "Connecting...");

    // With advice from the session, its lines; without a list, the search line.
    menu.net_state = NET_IDLE;
    menu.game_list.clear();
    menu.mpnet = test::net_with_advice(net::MpReach{false, "Online", std::nullopt, "AB12", "Open a port"});
    items = rig.draw(menu, &texts);
    // The search line and the session's state line lie over each other, as laid out.
    EXPECT_EQ(test::mp_line(items, HALF, 293.0f), "Searchingthenetworkforgames...");
    EXPECT_EQ(test::mp_line(items, HALF, 297.0f), "Online");
    EXPECT_EQ(test::mp_line(items, HALF, 315.0f), "Yourcode:AB12(Ctrl+C)");
    EXPECT_EQ(test::mp_line(items, HALF, 333.0f), "Openaport");
}

TEST(MpMatchPages, TheLobbyListsTheLocalPlayersThenTheHostsSettings) {
    const test::MpDrawRig rig;
    const TextTable texts = mp_texts({});
    MenuState menu = test::menu_on(Page::MpLobby, 0);
    menu.local_players[1].joined = 1;
    menu.local_players[1].name = "Al";
    std::vector<DecodedItem> items = rig.draw(menu, &texts);
    EXPECT_EQ(test::mp_line(items, HIGHLIGHT, 264.0f), "2Al");
    EXPECT_EQ(test::mp_line(items, HIGHLIGHT, 280.0f), "");
    EXPECT_EQ(test::mp_line(items, HALF, 402.0f), "Waitingforthehost...");
    menu.host_options = MatchOptions{};
    items = rig.draw(menu, &texts);
    EXPECT_TRUE(test::mp_line(items, HIGHLIGHT, 280.0f).starts_with("t980")) << test::mp_line(items, HIGHLIGHT, 280.0f);
    EXPECT_EQ(test::mp_line(items, HALF, 402.0f), "");
}

TEST(MpMatchPages, TheModePageDescribesTheRowUnderTheCursor) {
    const test::MpDrawRig rig;
    for (const auto& [cursor, first_words] : {std::pair{0u, "PlaysplitscreenandagainstbotsonthisPC."},
                                              std::pair{2u, "Joinamatchhostedovertheinternet."},
                                              std::pair{9u, "Joinamatchhostedovertheinternet."}}) {
        MenuState menu = test::menu_on(Page::MpMode, cursor);
        EXPECT_EQ(test::mp_glyphs(rig.draw(menu), HIGHLIGHT), first_words) << cursor;
    }
}

TEST(MpMatchPages, TheOptionsPageIsAQuickListWithTheCursorRowMarked) {
    const test::MpDrawRig rig;
    MenuState menu = test::menu_on(Page::Options, 1);
    const std::vector<DecodedItem> items = rig.draw(menu);
    EXPECT_EQ(test::mp_glyphs(items, HIGHLIGHT), ">ControlsOPTIONS");  // rows lie in front of the title
    EXPECT_EQ(test::mp_glyphs(items, HALF), "ScreenadjustBack");
    // Rows 26 units apart from y 130.67 of the virtual screen.
    const auto first_half = std::ranges::find(items, HALF, &DecodedItem::colour);
    ASSERT_NE(first_half, items.end());
    EXPECT_NEAR(first_half->x, 256.0f, 0.01f);
}

}  // namespace pages_mp_match_test
}  // namespace gw::ui
