// The front end's requests and its movie state, timed as the window runs
// them: `App::apply_menu_actions` with nothing requested (it runs after every
// input and pointer move) beside a plain read of the request fields it checks
// in the same run (target: at most 1.5 times), and one `step_movie_state`
// with a running player (aim: at most 100 ns).
#include <cstdint>
#include <filesystem>
#include <optional>

#include <benchmark/benchmark.h>

#include "app/frame/front_end_movie_state.hpp"
#include "app/frame/menu_requests.hpp"
#include "support/app/app_kit.hpp"
#include "support/ui/scripted_movie_service.hpp"

namespace {

using namespace gw;

void BM_ApplyMenuActionsNothingRequested(benchmark::State& state) {
    test::AppKit k(std::nullopt);
    k.app.phase_trace = nullptr;
    k.app.front_end.emplace();
    k.app.front_end->page = ui::Page::Main;
    for (auto _ : state) {
        k.app.apply_menu_actions();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ApplyMenuActionsNothingRequested);

// What the requests' checks read, and nothing else.
void BM_ReadTheRequestFields(benchmark::State& state) {
    test::AppKit k(std::nullopt);
    k.app.front_end.emplace();
    k.app.front_end->page = ui::Page::Main;
    for (auto _ : state) {
        benchmark::DoNotOptimize(&k.app);
        const app::App& a = k.app;
        const ui::MenuState& m = *a.front_end;
        bool any = a.profile_copy.has_value() && (m.page == ui::Page::GwBonus || m.page == ui::Page::Stats);
        any |= m.event_source.has_value();
        any |= m.difficulty_request.has_value();
        any |= m.options_dirty;
        any |= !m.sound_items.empty() || !m.sound_ids.empty();
        any |= a.match_session != nullptr;
        any |= m.level_request.has_value();
        any |= m.close_request;
        benchmark::DoNotOptimize(any);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ReadTheRequestFields);

void BM_StepMovieStateRunningPlayer(benchmark::State& state) {
    test::ScriptedMovieService movies;
    ui::MenuState m;
    m.flow.states = {3, 6};
    m.movie_id = 0x07300001;
    std::optional<ui::MoviePlayer> player = movies.player(m.movie_id, false, {.seconds = 1e9});
    const std::filesystem::path image = "movies.iso";
    for (auto _ : state) {
        ++m.movie_ticks;
        benchmark::DoNotOptimize(app::step_movie_state(m, player, movies, image));
    }
}
BENCHMARK(BM_StepMovieStateRunningPlayer);

}  // namespace
