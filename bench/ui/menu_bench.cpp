// The front end's tick on the mission list with nothing pending, against a
// plain loop reading the fields the tick tests, and one Down on the list
// when a single mission is open (the search goes round all twelve). The
// help line of six tokens against its text runs drawn alone, as a report
// the menu frame with a three-line message box, and the Pause page's
// objectives, the credits roll, the Weapons and CnAv pages and the online
// lobby (its settings list and a full roster) each against the submission of
// the same items built beforehand.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "support/render/draw_list_kit.hpp"
#include "support/ui/numbered_texts.hpp"
#include "ui/credits.hpp"
#include "ui/lobby_state.hpp"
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

// Sixteen objectives of three wrapped lines each, the last one selected.
MenuState pause_objectives() {
    MenuState menu = MenuState::reset(false);
    menu.page = Page::Pause;
    menu.pause_tab = 1;
    for (std::uint32_t i = 1; i <= 16; ++i) menu.pause_list.push_back({i, -1, i % 2});
    menu.pause_scroll = 15;
    return menu;
}
const TextTable& objective_texts() {
    static const TextTable texts = [] {
        std::map<std::uint32_t, std::string> chosen;
        for (std::uint32_t i = 1; i <= 16; ++i)
            chosen[i] = "Reach the roof of the tower and disable the two relays before the guards arrive in force";
        return test::numbered_texts(16, chosen);
    }();
    return texts;
}
// The credits well under way: a full screen of lines.
MenuState credits_roll() {
    MenuState menu = MenuState::reset(false);
    menu.page = Page::Credits;
    for (int t = 0; t < 1200; ++t) credits_step(menu);
    return menu;
}

// The page drawn whole may take at most twice the submission of its items.
void draw_page_frame(benchmark::State& s, MenuState menu, const TextTable* text) {
    const HudFont font = test::kit_font();
    const std::vector<render::HudSprite> table = test::sprite_table({test::kit_font_sheet(render::HUD_TEXT_SHEET)});
    const MenuFonts fonts{font, font, nullptr};
    for (auto _ : s) benchmark::DoNotOptimize(draw_menu(menu, fonts, text, table, 16.0f / 9.0f));
}
// The yardstick: the same page's items, built once, copied and submitted.
void submit_page_items(benchmark::State& s, MenuState menu, const TextTable* text) {
    const HudFont font = test::kit_font();
    const std::vector<render::HudSprite> table = test::sprite_table({test::kit_font_sheet(render::HUD_TEXT_SHEET)});
    render::DrawList2d built(table, 16.0f / 9.0f);
    built.items.reserve(4096);
    // The frame's items, read back as they stand before sorting.
    const render::DrawFrame2d frame = draw_menu(menu, MenuFonts{font, font, nullptr}, text, table, 16.0f / 9.0f);
    for (std::size_t v = 0; v + 6 <= frame.vertices.size(); v += 6) {
        render::DrawItem2d item;
        std::copy_n(frame.vertices.begin() + static_cast<std::ptrdiff_t>(v), 6, item.vertices.begin());
        built.items.push_back(item);
    }
    for (auto _ : s) {
        render::DrawList2d list(table, 16.0f / 9.0f);
        list.items = built.items;
        benchmark::DoNotOptimize(render::submit_draw_list(std::move(list)));
    }
}

void BM_DrawMenuPauseObjectives(benchmark::State& s) { draw_page_frame(s, pause_objectives(), &objective_texts()); }
BENCHMARK(BM_DrawMenuPauseObjectives);
void BM_SubmitPauseObjectivesPrebuilt(benchmark::State& s) {
    submit_page_items(s, pause_objectives(), &objective_texts());
}
BENCHMARK(BM_SubmitPauseObjectivesPrebuilt);
void BM_DrawMenuCredits(benchmark::State& s) { draw_page_frame(s, credits_roll(), nullptr); }
BENCHMARK(BM_DrawMenuCredits);
void BM_SubmitCreditsPrebuilt(benchmark::State& s) { submit_page_items(s, credits_roll(), nullptr); }
BENCHMARK(BM_SubmitCreditsPrebuilt);

// A list page with every label, value and description of bank 0 in the table.
MenuState list_page(Page page, std::uint64_t cursor) {
    MenuState menu = MenuState::reset(false);
    menu.page = page;
    menu.cursor = cursor;
    return menu;
}
const TextTable& page_texts() {
    static const TextTable texts = test::numbered_texts(1700);
    return texts;
}
void BM_DrawMenuWeapons(benchmark::State& s) { draw_page_frame(s, list_page(Page::Weapons, 5), &page_texts()); }
BENCHMARK(BM_DrawMenuWeapons);
void BM_SubmitWeaponsPrebuilt(benchmark::State& s) {
    submit_page_items(s, list_page(Page::Weapons, 5), &page_texts());
}
BENCHMARK(BM_SubmitWeaponsPrebuilt);
void BM_DrawMenuCnAv(benchmark::State& s) { draw_page_frame(s, list_page(Page::CnAv, 4), &page_texts()); }
BENCHMARK(BM_DrawMenuCnAv);
void BM_SubmitCnAvPrebuilt(benchmark::State& s) { submit_page_items(s, list_page(Page::CnAv, 4), &page_texts()); }
BENCHMARK(BM_SubmitCnAvPrebuilt);

// The online lobby hosted here with a full roster of sixteen, every bot
// playing, the cursor on the thirtieth settings row.
MenuState online_lobby() {
    MenuState menu = MenuState::reset(false);
    menu.page = Page::MpOnlineLobby;
    menu.hosting = 1;
    menu.view_height = 720.0f;
    LobbyState& lobby = menu.lobby;
    lobby.is_host = 1;
    lobby.map = MAPS[0].id;
    lobby.scenario = SCENARIOS[1].word;
    for (std::size_t s = 0; s < LOBBY_SLOTS; ++s) {
        lobby.players[s] = LobbyPlayer{"Player " + std::to_string(s + 1), static_cast<std::uint32_t>(s % SKIN_COUNT),
                                       0, 30 + static_cast<std::uint32_t>(s), 1, 1};
    }
    for (LobbyBot& bot : lobby.bots) bot.enabled = 1;
    lobby.cursor = 29;
    return menu;
}
void BM_DrawMenuOnlineLobby(benchmark::State& s) {
    MenuState menu = online_lobby();
    s.counters["rows"] = static_cast<double>(menu.lobby.row_count());
    draw_page_frame(s, std::move(menu), &page_texts());
}
BENCHMARK(BM_DrawMenuOnlineLobby);
void BM_SubmitOnlineLobbyPrebuilt(benchmark::State& s) { submit_page_items(s, online_lobby(), &page_texts()); }
BENCHMARK(BM_SubmitOnlineLobbyPrebuilt);

}  // namespace
}  // namespace gw::ui
