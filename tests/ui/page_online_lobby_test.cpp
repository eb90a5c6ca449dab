// The online lobby page: its scale and the two windows by layout height,
// the windows following the cursor and the focused player, the roster's
// open-slots line and pings, the value marks of a changeable row, the
// readiness message and the reachability lines when there is advice.
#include "ui/page_online_lobby.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/ui/menu_draw_kit.hpp"

namespace gw::ui {
namespace page_online_lobby_test {

using test::DecodedItem;
constexpr render::Rgba TEXT = menu_colour::TEXT, HIGHLIGHT = menu_colour::HIGHLIGHT, HALF = menu_colour::HALF;

TEST(OnlineLobbyPage, TheLayoutHeightSetsTheScaleAndBothWindows) {
    struct Case {
        float height, scale;
        std::uint32_t rows, lines;
    };
    const Case cases[] = {
        {test::LAYOUT_HEIGHTS[0], 1.25f, 12, 7}, {test::LAYOUT_HEIGHTS[1], 1.0f, 16, 8},
        {test::LAYOUT_HEIGHTS[2], 0.8f, 20, 11},
        {2000.0f, 0.8f, 20, 11},  // no smaller than 0.8
        {0.0f, 1.25f, 12, 7},     // a height not yet known counts as 1
    };
    for (const Case& c : cases) {
        const float s = online_lobby_scale(c.height);
        EXPECT_FLOAT_EQ(s, c.scale) << c.height;
        EXPECT_EQ(lobby_settings_rows(s), c.rows) << c.height;
        EXPECT_EQ(lobby_roster_lines(s), c.lines) << c.height;
    }
    // A scale past the page's own range: never fewer than three rows nor one line.
    EXPECT_EQ(lobby_settings_rows(5.0f), 3u);
    EXPECT_EQ(lobby_roster_lines(20.0f), 1u);
}

TEST(OnlineLobbyPage, TheWindowsFollowTheCursorAndTheFocusedPlayer) {
    struct Case {
        std::uint64_t at, visible, total, first;
    };
    for (const Case& c : {Case{20, 16, 30, 7}, Case{29, 16, 30, 14}, Case{12, 16, 30, 0}, Case{13, 16, 30, 0},
                          Case{14, 16, 30, 1}, Case{5, 16, 10, 0}})
        EXPECT_EQ(lobby_settings_first(c.at, c.visible, c.total), c.first) << c.at << " of " << c.total;
    for (const Case& c : {Case{7, 8, 17, 0}, Case{8, 8, 17, 1}, Case{16, 8, 17, 9}, Case{3, 8, 4, 0}})
        EXPECT_EQ(lobby_roster_first(c.at, c.visible, c.total), c.first) << c.at << " of " << c.total;
}

// The roster's lines (left at x 366) in a colour, from the first one at y 90 and 17 s apart.
std::string roster_line(const std::vector<DecodedItem>& items, render::Rgba colour, std::size_t k, float s) {
    return test::mp_line(items, colour, 90.0f + 17.0f * s * static_cast<float>(k));
}

TEST(OnlineLobbyPage, TheRosterCountsOpenSlotsAndLeavesOutTheHostsOwnPing) {
    const test::MpDrawRig rig;
    struct Case {
        std::size_t present;
        bool hosting;
        std::string first_details, open;
    };
    const Case cases[] = {
        {15, true, "Ready", ""},  // "1 open slot" lies past the window: the focus never reaches it
        {3, true, "Ready", "13openslots"},
        {16, false, "Ready40ms", ""},
    };
    for (const Case& c : cases) {
        // The scale 1 window of 8 lines: with the cursor on the first row the roster starts at the top.
        MenuState menu = test::online_lobby_menu(c.present, c.hosting, 0, 720.0f);
        const std::vector<DecodedItem> items = rig.draw(menu);
        const std::string first = roster_line(items, HALF, 0, 1.0f);
        EXPECT_TRUE(first.ends_with(c.first_details)) << c.present << " " << first;
        EXPECT_TRUE(roster_line(items, TEXT, 0, 1.0f).starts_with("1Na")) << c.present;
        if (c.hosting) {
            EXPECT_TRUE(roster_line(items, HALF, 1, 1.0f).ends_with("Ready41ms")) << c.present;
        }
        // The open-slots line is the last line: visible here for three players only.
        if (c.present == 3) {
            EXPECT_EQ(roster_line(items, HALF, 3, 1.0f), c.open);
        }
        if (c.present == 16) {
            MenuState full = test::online_lobby_menu(16, false, 0, 720.0f);
            full.lobby.own_slot = 15;
            const std::vector<DecodedItem> end = rig.draw(full);
            EXPECT_TRUE(roster_line(end, TEXT, 7, 1.0f).starts_with("16Np"));  // no open-slots line after it
        }
    }
}

TEST(OnlineLobbyPage, TheCursorOnTheLastRowEndsTheSettingsWindowThere) {
    const test::MpDrawRig rig;
    for (const float height : test::LAYOUT_HEIGHTS) {
        // Sixteen players: far more rows than fit; the cursor on the last (Start Match).
        MenuState menu = test::online_lobby_menu(16, true, 1000, height);
        const float s = online_lobby_scale(height);
        const std::uint32_t n = lobby_settings_rows(s);
        const std::vector<DecodedItem> items = rig.draw(menu);
        const float last = 72.0f + 17.0f * s * static_cast<float>(n - 1) + 11.0f * s;
        EXPECT_TRUE(test::mp_line(items, HIGHLIGHT, last).starts_with("StartMatch")) << height;
        EXPECT_EQ(test::mp_line(items, HIGHLIGHT, last - 17.0f * s), "") << height;
    }
}

TEST(OnlineLobbyPage, AChangeableSelectedRowIsMarkedAndTheHostsRowsArePlainOnAClient) {
    const test::MpDrawRig rig;
    // Row 2, the weapon set: the host may change it.
    MenuState host = test::online_lobby_menu(2, true, 2, 720.0f);
    const float y = 72.0f + 17.0f * 2.0f + 11.0f;
    const std::string marked = test::mp_line(rig.draw(host), HIGHLIGHT, y);
    EXPECT_TRUE(marked.find('<') != std::string::npos && marked.ends_with(">")) << marked;
    MenuState client = test::online_lobby_menu(2, false, 2, 720.0f);
    const std::string plain = test::mp_line(rig.draw(client), HIGHLIGHT, y);
    EXPECT_EQ(plain.find('<'), std::string::npos) << plain;
    EXPECT_FALSE(plain.empty());
}

TEST(OnlineLobbyPage, ReadinessAndReachabilityLines) {
    const test::MpDrawRig rig;
    MenuState menu = test::online_lobby_menu(2, true, 0, 720.0f);
    std::vector<DecodedItem> items = rig.draw(menu);
    EXPECT_EQ(test::mp_line(items, HIGHLIGHT, 250.0f), "Everyoneisready-Startthematch");
    // Without advice the reachability lines are left out.
    EXPECT_EQ(test::mp_line(items, TEXT, 368.5f), "");

    menu.lobby.players[1].ready = 0;
    menu.mpnet = test::net_with_advice(net::MpReach{true, "Reachable", "QXZW", std::nullopt, "Share the code"});
    items = rig.draw(menu);
    EXPECT_EQ(test::mp_line(items, HALF, 250.0f), "Waitingforeveryplayertobeready");
    EXPECT_EQ(test::mp_line(items, TEXT, 368.5f), "ReachableCode:QXZW(Ctrl+C)");
    EXPECT_EQ(test::mp_line(items, HALF, 385.5f), "Sharethecode");
    EXPECT_EQ(test::mp_line(items, HALF, 401.5f), "");

    MenuState client = test::online_lobby_menu(2, false, 0, 720.0f);
    // The flow counts a client's lobby as never all ready.
    EXPECT_EQ(test::mp_line(rig.draw(client), HALF, 250.0f), "Thehoststartsthematch");
}

}  // namespace page_online_lobby_test
}  // namespace gw::ui
