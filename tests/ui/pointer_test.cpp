// The pointer and typed text: which row a point selects on each kind of
// page, what a click does there, and the port and address fields.
#include "ui/pointer.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "support/ui/menu_kit.hpp"
#include "ui/menu_input.hpp"

namespace gw::ui {
namespace pointer_test {

constexpr SoundCue MOVE{474, 7};
constexpr SoundCue ACCEPT{474, 0};

MenuState on(Page page, std::uint64_t cursor) {
    MenuState m = test::MenuKit(true).page(page).build();
    m.fade = 0;
    m.cursor = cursor;
    m.options = OptionSettings::defaults();
    return m;
}

bool within(float v, float lo, float hi) { return v >= lo && v < hi; }

// The selection each page's bands give, written out from the page layouts.
struct Scan {
    Page page;
    std::uint64_t cursor;
    std::function<std::optional<std::uint64_t>(float, float)> row;  // the cursor a point sets
};

std::optional<std::uint64_t> list_rows(float x, float y) {
    if (x < 290) return std::nullopt;
    const std::array<std::array<float, 2>, 5> bands{{{117, 146}, {146, 175}, {176, 205}, {205, 234}, {235, 264}}};
    for (std::size_t i = 0; i < bands.size(); ++i)
        if (within(y, bands[i][0], bands[i][1])) return 5 + i - 2;
    return std::nullopt;
}

std::optional<std::uint64_t> main_rows(float x, float y) {
    if (!within(x, 167, 473)) return std::nullopt;
    if (within(y, 262, 290)) return 0;
    if (within(y, 294, 322)) return 1;
    if (within(y, 326, 354)) return 2;
    return std::nullopt;
}

std::optional<std::uint64_t> av_rows(float x, float y) {
    if (!within(x, 40, 600)) return std::nullopt;
    const std::array<float, 10> tops{86, 114, 142, 170, 198, 227, 256, 284, 312, 340};
    for (std::size_t i = 0; i < tops.size(); ++i)
        if (within(y, tops[i] - 6, tops[i] + 22)) return i;
    return std::nullopt;
}

std::optional<std::uint64_t> join_boxes(float x, float y) {
    const bool left = within(x, 50, 312), right = within(x, 328, 590);
    const bool top = within(y, 103, 237), bottom = within(y, 253, 387);
    if (!(left || right) || !(top || bottom)) return std::nullopt;
    return (bottom ? 2u : 0u) + (right ? 1u : 0u);
}

// Every point of the 640 × 480 space at half-unit steps, against the bands above.
TEST(MenuHover, EveryPointSelectsThePagesBand) {
    const Scan scans[] = {
        {Page::MissionSelect, 5, list_rows},
        {Page::Main, 1, main_rows},
        {Page::CnAv, 0, av_rows},
        {Page::MpJoin, 0, join_boxes},
    };
    for (const Scan& s : scans) {
        MenuState m = on(s.page, s.cursor);
        std::size_t wrong = 0;
        for (int iy = 0; iy < 960; ++iy) {
            for (int ix = 0; ix < 1280; ++ix) {
                const float x = static_cast<float>(ix) * 0.5f, y = static_cast<float>(iy) * 0.5f;
                m.cursor = s.cursor;
                m.sound_cues.clear();
                const bool answer = menu_hover(m, x, y);
                const std::uint64_t want = s.row(x, y).value_or(s.cursor);
                const bool ok =
                    m.cursor == want && answer == (want != s.cursor) && m.sound_cues.size() == (answer ? 1u : 0u);
                if (!ok && ++wrong <= 3)
                    ADD_FAILURE() << page_name(s.page) << " at " << x << "," << y << ": cursor " << m.cursor << " want "
                                  << want;
            }
        }
        EXPECT_EQ(wrong, 0u) << page_name(s.page);
    }
}

TEST(MenuHover, ListAndPausePoints) {
    struct Case {
        const char* name;
        Page page;
        std::uint64_t cursor;
        float x, y;
        bool answer;
        std::uint64_t want_cursor;
        std::optional<std::uint64_t> want_hover;
    };
    const Case cases[] = {
        {"left of the rows clears the hover only", Page::MissionSelect, 5, 289, 190, false, 5, std::nullopt},
        {"between two rows nothing", Page::MissionSelect, 5, 400, 175.5f, false, 5, std::nullopt},
        {"the cursor's row is hovered without a cue", Page::MissionSelect, 5, 400, 190, false, 5, 5},
        {"a row below", Page::MissionSelect, 5, 400, 240, true, 7, 7},
        {"above the first row nothing", Page::MissionSelect, 0, 400, 120, false, 0, std::nullopt},
        {"the screen adjustment has no rows", Page::ScreenAdjust, 0, 320, 200, false, 0, std::nullopt},
    };
    for (const Case& c : cases) {
        MenuState m = on(c.page, c.cursor);
        m.hover = 99;
        EXPECT_EQ(menu_hover(m, c.x, c.y), c.answer) << c.name;
        EXPECT_EQ(m.cursor, c.want_cursor) << c.name;
        if (c.page != Page::ScreenAdjust) {
            EXPECT_EQ(m.hover, c.want_hover) << c.name;
        }
        EXPECT_EQ(m.sound_cues, c.answer ? std::vector<SoundCue>{MOVE} : std::vector<SoundCue>{}) << c.name;
    }

    // The scenario list moves its own cursor.
    MenuState scenarios = on(Page::MpScenario, 0);
    scenarios.scenario_cursor = 1;
    EXPECT_TRUE(menu_hover(scenarios, 400, 210));
    EXPECT_EQ(scenarios.scenario_cursor, 2u);
    EXPECT_EQ(scenarios.cursor, 0u);

    // Pause: the tabs, the first tab's rows, the list's entries of several lines and the YES/NO box.
    MenuState p = on(Page::Pause, 0);
    p.pause_list.resize(3);
    p.pause_list_lines[0] = 2;
    EXPECT_TRUE(menu_hover(p, 250, 120));
    EXPECT_EQ(p.pause_tab, 1u);
    EXPECT_EQ(p.pause_scroll, 2u);                          // the list opens on its last entry
    EXPECT_TRUE(menu_hover(p, 200, 149.36f + 19.29f * 2));  // below the two-line first entry
    EXPECT_EQ(p.pause_scroll, 1u);
    EXPECT_FALSE(menu_hover(p, 200, 330));  // below the list
    EXPECT_TRUE(menu_hover(p, 100, 120));
    EXPECT_TRUE(menu_hover(p, 200, 230));
    EXPECT_EQ(p.cursor, 1u);
    p.quit_box = 1;
    EXPECT_TRUE(menu_hover(p, 300, 260));
    EXPECT_EQ(p.box_choice, 1u);
    EXPECT_FALSE(menu_hover(p, 100, 120));  // the box hides the tabs

    // Notices, the detail view and movie pages keep the pointer out.
    for (auto block : std::initializer_list<std::function<void(MenuState&)>>{
             [](MenuState& s) { s.notice = "x"; }, [](MenuState& s) { s.pause_detail = 1; },
             [](MenuState& s) { s.movie_page = 1; }, [](MenuState& s) { s.movie_page2 = 1; }}) {
        MenuState b = on(Page::MissionSelect, 5);
        block(b);
        EXPECT_FALSE(menu_hover(b, 400, 240));
        EXPECT_EQ(b.cursor, 5u);
    }
}

TEST(MenuClick, WhatAClickBecomes) {
    // On the list: the cursor's row accepts, another row moves the cursor, a gap does nothing.
    MenuState list = on(Page::MissionSelect, 5);
    EXPECT_TRUE(menu_click(list, 400, 210));
    EXPECT_EQ(list.cursor, 6u);
    EXPECT_EQ(list.sound_cues, std::vector<SoundCue>{MOVE});
    EXPECT_EQ(list.pending_page, NO_PENDING_PAGE);
    list.sound_cues.clear();
    EXPECT_FALSE(menu_click(list, 400, 175.5f));
    EXPECT_TRUE(list.sound_cues.empty());
    EXPECT_TRUE(menu_click(list, 400, 190));
    EXPECT_EQ(list.sound_cues, std::vector<SoundCue>{ACCEPT});  // the mission was accepted
    // The row the pointer already selected accepts.
    MenuState hovered = on(Page::MissionSelect, 5);
    menu_hover(hovered, 400, 210);
    hovered.sound_cues.clear();
    EXPECT_TRUE(menu_click(hovered, 400, 210));
    EXPECT_EQ(hovered.sound_cues, std::vector<SoundCue>{ACCEPT});

    // A percentage row's arrows step it, the label plays the cue, an action row accepts.
    MenuState av = on(Page::CnAv, 0);
    EXPECT_TRUE(menu_click(av, 350, 90));
    EXPECT_EQ(av.options.get(MUSIC_VOLUME_OPTION), 70);
    EXPECT_TRUE(menu_click(av, 450, 90));
    EXPECT_TRUE(menu_click(av, 450, 90));
    EXPECT_EQ(av.options.get(MUSIC_VOLUME_OPTION), 90);
    av.sound_cues.clear();
    EXPECT_TRUE(menu_click(av, 100, 90));
    EXPECT_EQ(av.sound_cues, (std::vector<SoundCue>{{474, 0}}));
    EXPECT_TRUE(menu_click(av, 100, 260));  // the screen adjustment row
    EXPECT_EQ(av.page, Page::ScreenAdjust);
    EXPECT_FALSE(menu_click(av, 100, 100));
    EXPECT_TRUE(menu_click(av, 320, 240));  // the middle of the arrows accepts
    EXPECT_EQ(av.page, Page::CnAv);

    MenuState main = on(Page::Main, 0);
    EXPECT_FALSE(menu_click(main, 100, 270));
    MenuState records = on(Page::Records, 0);
    EXPECT_FALSE(menu_click(records, 600, 400));

    // A click over a notice dismisses it.
    MenuState noticed = on(Page::MissionSelect, 5);
    noticed.notice = "lost";
    EXPECT_TRUE(menu_click(noticed, 10, 10));
    EXPECT_FALSE(noticed.notice);
}

TEST(TypedText, PortAndAddress) {
    MenuState host = on(Page::MpHost, 0);
    host.port = 6553;
    host.net_error = 3;
    EXPECT_FALSE(menu_type_char(host, U'7'));  // 65537 is too big
    EXPECT_EQ(host.port, 6553u);
    EXPECT_EQ(host.net_error, 3u);
    EXPECT_TRUE(menu_type_char(host, U'5'));
    EXPECT_EQ(host.port, 65535u);
    EXPECT_EQ(host.net_error, 0xFFu);
    EXPECT_FALSE(menu_type_char(host, U'a'));
    EXPECT_TRUE(menu_erase_char(host));
    EXPECT_EQ(host.port, 6553u);
    host.hosting = 1;
    EXPECT_FALSE(menu_type_char(host, U'1'));
    EXPECT_FALSE(menu_erase_char(host));

    MenuState join = on(Page::MpNetJoin, 0);
    join.join_text = std::string(21, 'A');
    EXPECT_FALSE(menu_type_char(join, U'!'));
    EXPECT_FALSE(menu_type_char(join, U'é'));
    EXPECT_TRUE(menu_type_char(join, U'z'));
    EXPECT_EQ(join.join_text, std::string(21, 'A') + "Z");
    EXPECT_FALSE(menu_type_char(join, U'1'));  // 22 is the most
    EXPECT_FALSE(menu_paste(join, "123"));
    join.join_text = "";
    EXPECT_TRUE(menu_paste(join, "ab-1: c.d"));
    EXPECT_EQ(join.join_text, "AB-1:C.D");
    EXPECT_FALSE(menu_paste(join, " !?"));
    EXPECT_TRUE(menu_join_commit(join));
    EXPECT_EQ(join.join_target, "AB-1:C.D");
    join.join_text = "A\xE2\x82\xAC";
    EXPECT_TRUE(menu_erase_char(join));  // the whole three-byte character
    EXPECT_EQ(join.join_text, "A");
    join.join_text = "";
    EXPECT_TRUE(menu_erase_char(join));  // true even on an empty text

    MenuState other = on(Page::Main, 0);
    EXPECT_FALSE(menu_type_char(other, U'1'));
    EXPECT_FALSE(menu_paste(other, "1"));
    EXPECT_FALSE(menu_erase_char(other));
    EXPECT_FALSE(menu_join_commit(other));
}

}  // namespace pointer_test
}  // namespace gw::ui
