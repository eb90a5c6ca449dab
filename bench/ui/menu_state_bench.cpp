// A fresh front-end state against building the same record with its fields
// defaulted, and one page switch with its entry work.
#include <benchmark/benchmark.h>

#include "ui/menu_state.hpp"
#include "ui/page_switch.hpp"

namespace gw::ui {
namespace {

void BM_MenuStateReset(benchmark::State& s) {
    for (auto _ : s) benchmark::DoNotOptimize(MenuState::reset(true));
}
BENCHMARK(BM_MenuStateReset);

// The yardstick: the same record with its fields defaulted, the option
// defaults and the two bot tables (the setup's and the lobby's) copied in.
// The reset may take at most three times as long.
void BM_MenuStateDefaulted(benchmark::State& s) {
    for (auto _ : s) {
        MenuState m;
        m.options = OptionSettings::defaults();
        m.mp_setup.bots = preset_bots();
        m.lobby.bots = preset_bots();
        benchmark::DoNotOptimize(m);
    }
}
BENCHMARK(BM_MenuStateDefaulted);

void BM_MenuGoTo(benchmark::State& s) {
    MenuState m = MenuState::reset(true);
    m.profile_names = {"al", "bea", "cy"};
    m.profile_name = "cy";
    for (auto _ : s) {
        m.go_to(Page::CnSelect);
        m.go_to(Page::Start);
        m.sound_cues.clear();
        m.music_stops.clear();
        m.music_requests.clear();
        m.music_started = 0;
        benchmark::DoNotOptimize(m.cursor);
    }
}
BENCHMARK(BM_MenuGoTo);

}  // namespace
}  // namespace gw::ui
