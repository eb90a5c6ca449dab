// The front end's tick on the mission list with nothing pending, against a
// plain loop reading the fields the tick tests, and one Down on the list
// when a single mission is open (the search goes round all twelve).
#include <benchmark/benchmark.h>

#include "ui/menu_input.hpp"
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

}  // namespace
}  // namespace gw::ui
