// The front end's tick on the mission list with nothing pending, against a
// plain loop reading the fields the tick tests, and one Down on the list
// when a single mission is open (the search goes round all twelve). The
// help line of six tokens against its text runs drawn alone, as a report
// the menu frame with a three-line message box, and the frames of the
// Weapons and CnAv pages against submitting the same items from a list
// built beforehand (at most twice that; about 0.5 ms a frame is the aim).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

#include "support/render/draw_list_kit.hpp"
#include "support/ui/numbered_texts.hpp"
#include "ui/menu_draw.hpp"
#include "ui/menu_input.hpp"
#include "ui/menu_pieces.hpp"
#include "ui/menu_state.hpp"
#include "ui/menu_tick.hpp"

namespace gw::ui {
namespace {

MenuState mission_list(bool all_unlocked) {
    MenuState m = MenuState::reset(all_unlocked);
    m.page = Page::MissionSelect;
    m.page_changed = 0;
    m.sound_cues.clear();
    m.music_stops.clear();
    m.music_requests.clear();
    m.flow.states = {4};
    m.fade = 0;
    return m;
}

void BM_MenuTickMissionList(benchmark::State& s) {
    MenuState m = mission_list(true);
    for (auto _ : s) {
        menu_tick(m);
        benchmark::DoNotOptimize(m.cursor_wobble);
    }
}
BENCHMARK(BM_MenuTickMissionList);

// The yardstick: the fields the tick tests on that page, read in the same
// order, with the two counters it steps. The tick may take at most 1.5 times
// as long.
void BM_MenuTickFieldsRead(benchmark::State& s) {
    MenuState m = mission_list(true);
    for (auto _ : s) {
        ++m.flow.ticks;
        benchmark::DoNotOptimize(m.flow.top());
        benchmark::DoNotOptimize(m.adjust_hold);
        benchmark::DoNotOptimize(m.fade);
        benchmark::DoNotOptimize(m.fade_hold.on);
        benchmark::DoNotOptimize(m.pending_page);
        benchmark::DoNotOptimize(m.cursor_anim);
        benchmark::DoNotOptimize(m.pulse_anim);
        benchmark::DoNotOptimize(m.movie_page);
        benchmark::DoNotOptimize(m.page);
        benchmark::DoNotOptimize(m.input_blocked);
        ++m.idle_ticks;
        benchmark::DoNotOptimize(m.idle_ticks);
    }
}
BENCHMARK(BM_MenuTickFieldsRead);

void BM_MenuInputDownOneMissionOpen(benchmark::State& s) {
    MenuState m = mission_list(false);
    m.unlocked = {};
    m.unlocked[4] = 1;
    m.cursor = 4;
    for (auto _ : s) {
        benchmark::DoNotOptimize(menu_input(m, MenuAction::Down));
        m.sound_cues.clear();
    }
    if (m.cursor != 4) s.SkipWithError("the cursor left the only open mission");
}
BENCHMARK(BM_MenuInputDownOneMissionOpen);

constexpr std::string_view SIX_TOKENS = "~A Select  ~B Back  ~V Scroll  ~H Next  ~X Delete  ~Y Switch";
constexpr std::array<std::string_view, 6> SIX_RUNS = {"Select  ", "Back  ", "Scroll  ", "Next  ", "Delete  ", "Switch"};
constexpr render::Rgba INK = menu_colour::TEXT;

// It lays every run out twice (to measure, then to draw) and adds the caps:
// at most three times the yardstick below.
void BM_HintLineSixTokens(benchmark::State& s) {
    const HudFont font = test::kit_font();
    const std::vector<render::HudSprite> table = test::sprite_table({test::kit_font_sheet(render::HUD_TEXT_SHEET)});
    for (auto _ : s) {
        render::DrawList2d list(table, 16.0f / 9.0f);
        menu_hint_line(list, font, SIX_TOKENS, 50.0f, 423.5f, INK, std::nullopt, true);
        benchmark::DoNotOptimize(list.items.data());
    }
}
BENCHMARK(BM_HintLineSixTokens);

// The yardstick: the line's six text runs drawn alone, with their shadows.
void BM_HintLineRunsAlone(benchmark::State& s) {
    const HudFont font = test::kit_font();
    const std::vector<render::HudSprite> table = test::sprite_table({test::kit_font_sheet(render::HUD_TEXT_SHEET)});
    for (auto _ : s) {
        render::DrawList2d list(table, 16.0f / 9.0f);
        float x = 40.0f;
        for (const std::string_view run : SIX_RUNS) {
            render::draw_text(list, render::ScreenAnchor::Centre, font, -2, render::HUD_TEXT_SHEET, run, x, 409.0f,
                              false, INK, render::black_shadow(INK), 1.0f);
            x += 60.0f;
        }
        benchmark::DoNotOptimize(list.items.data());
    }
}
BENCHMARK(BM_HintLineRunsAlone);

// A report: the whole frame of a page with no drawing of its own under a
// notice of three lines.
void BM_DrawMenuThreeLineBox(benchmark::State& s) {
    const HudFont font = test::kit_font();
    const std::vector<render::HudSprite> table = test::sprite_table({test::kit_font_sheet(render::HUD_TEXT_SHEET)});
    const MenuFonts fonts{font, font, nullptr};
    MenuState menu = MenuState::reset(false);
    menu.page = Page::Intro;
    menu.notice = "The host left the match\nThe lobby is closed\nPress Enter to go back";
    for (auto _ : s) benchmark::DoNotOptimize(draw_menu(menu, fonts, nullptr, table, 16.0f / 9.0f));
}
BENCHMARK(BM_DrawMenuThreeLineBox);

// The two pages with every label, value and help text in the table.
struct PageFrame {
    HudFont font = test::kit_font();
    std::vector<render::HudSprite> table = test::sprite_table({test::kit_font_sheet(render::HUD_TEXT_SHEET)});
    TextTable texts = test::numbered_texts(1700);
    MenuState menu = MenuState::reset(false);
    explicit PageFrame(Page page, std::uint64_t cursor) {
        menu.page = page;
        menu.cursor = cursor;
    }
    MenuFonts fonts() const { return MenuFonts{font, font, nullptr}; }
};

void draw_page_frame(benchmark::State& s, Page page, std::uint64_t cursor) {
    PageFrame f(page, cursor);
    const MenuFonts fonts = f.fonts();
    for (auto _ : s) benchmark::DoNotOptimize(draw_menu(f.menu, fonts, &f.texts, f.table, 16.0f / 9.0f));
}

// The yardstick: the same items, gathered once, submitted each frame.
void submit_page_frame(benchmark::State& s, Page page, std::uint64_t cursor) {
    PageFrame f(page, cursor);
    const MenuFonts fonts = f.fonts();
    const render::DrawFrame2d once = draw_menu(f.menu, fonts, &f.texts, f.table, 16.0f / 9.0f);
    render::DrawList2d prebuilt(f.table, 16.0f / 9.0f);
    for (const render::DrawBatch2d& batch : once.batches)
        for (std::uint32_t at = batch.first; at + 6 <= batch.first + batch.count; at += 6) {
            render::DrawItem2d item{};
            std::copy_n(once.vertices.begin() + at, 6, item.vertices.begin());
            item.key = batch.key;
            item.blend = batch.blend;
            prebuilt.items.push_back(item);
        }
    for (auto _ : s) {
        render::DrawList2d list = prebuilt;
        benchmark::DoNotOptimize(render::submit_draw_list(std::move(list)));
    }
}

void BM_DrawMenuWeapons(benchmark::State& s) { draw_page_frame(s, Page::Weapons, 5); }
BENCHMARK(BM_DrawMenuWeapons);
void BM_SubmitWeaponsItems(benchmark::State& s) { submit_page_frame(s, Page::Weapons, 5); }
BENCHMARK(BM_SubmitWeaponsItems);
void BM_DrawMenuCnAv(benchmark::State& s) { draw_page_frame(s, Page::CnAv, 4); }
BENCHMARK(BM_DrawMenuCnAv);
void BM_SubmitCnAvItems(benchmark::State& s) { submit_page_frame(s, Page::CnAv, 4); }
BENCHMARK(BM_SubmitCnAvItems);

}  // namespace
}  // namespace gw::ui
