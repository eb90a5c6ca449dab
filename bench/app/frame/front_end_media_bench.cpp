// The front end's per-frame phases as the window runs them every frame: the
// menu script step with a 50-entry script whose entries were all carried
// out, beside parsing the same value alone (target: at most 1.3 times; the
// value is read and parsed every frame), and the options phase on an
// unchanged option map of a front end over a level, beside copying that map
// once (target: at most 1.5 times).
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "app/frame/front_end_media.hpp"
#include "app/frame/menu_script.hpp"
#include "support/app/app_kit.hpp"

namespace {

using namespace gw;

std::string fifty_entries() {
    std::string value;
    for (int i = 0; i < 50; ++i) value += fmt::format("{}{}:down*2", i == 0 ? "" : ", ", 100 + i);
    return value;
}

void BM_MenuScriptStepAllExecuted(benchmark::State& state) {
    const std::string value = fifty_entries();
    setenv("GW_MENU_SCRIPT", value.c_str(), 1);
    test::AppKit k(std::nullopt);
    k.app.phase_trace = nullptr;
    k.app.front_end.emplace();
    app::SCRIPT_INDEX.store(50);
    for (auto _ : state) {
        app::pad_and_menu_script(k.app);
        benchmark::ClobberMemory();
    }
    unsetenv("GW_MENU_SCRIPT");
    app::SCRIPT_INDEX.store(0);
}
BENCHMARK(BM_MenuScriptStepAllExecuted);

void BM_ParseMenuScriptAlone(benchmark::State& state) {
    const std::string value = fifty_entries();
    for (auto _ : state) {
        benchmark::DoNotOptimize(app::parse_menu_script(value));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ParseMenuScriptAlone);

// An option map of the size the front end keeps.
ui::OptionSettings option_map() {
    ui::OptionSettings rows;
    for (std::uint32_t i = 0; i < 48; ++i) rows.set(0x10000100 + 3 * i, static_cast<std::int32_t>(i));
    rows.set(ui::MUSIC_VOLUME_OPTION, 80);
    rows.set(ui::EFFECTS_VOLUME_OPTION, 70);
    return rows;
}

void BM_ApplyOptionsUnchanged(benchmark::State& state) {
    test::AppKit k;
    k.app.front_end.emplace();
    k.app.front_end->options = option_map();
    app::apply_options(k.app);
    for (auto _ : state) {
        app::apply_options(k.app);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ApplyOptionsUnchanged);

void BM_CopyOptionMapOnce(benchmark::State& state) {
    const ui::OptionSettings rows = option_map();
    for (auto _ : state) {
        ui::OptionSettings copy = rows;
        benchmark::DoNotOptimize(copy);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_CopyOptionMapOnce);

}  // namespace
