// The networked tick step on the demo disc's arena, in the same run: one
// step beside the same calls made by hand (target: at most 1.05 times), and a
// late joiner's replay of 3,600 rows beside the arena load plus 3,600 steps
// (at most 1.1 times). The replay's items-per-second, over 60 ticks a second
// of play, is its speed in multiples of real time.
#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>

#include "app/frame/net_step.hpp"
#include "app/frame/tick_steps.hpp"
#include "app/load/loader.hpp"
#include "app/online/online.hpp"
#include "game/sim/net_combat.hpp"
#include "game/sim/net_inputs.hpp"
#include "game/sim/sim.hpp"
#include "support/app/demo_disc.hpp"
#include "support/app/match_rows.hpp"

namespace {

using namespace gw;

// One minute of play at 60 ticks a second: the length of the row table, and the point where the
// step benches' row index wraps.
constexpr std::uint32_t ROWS = 3600;

mp::MatchStart bench_match() {
    mp::MatchStart s;
    s.arena = test::demo::ARENA_ID;
    s.humans = 2;
    s.match_seed = 7;
    return s;
}

// Built on the first call and kept for the rest of the run. The two step benches reach it through
// `fresh` before their loops start, so building the rows is not timed there.
const std::vector<net::TickRow>& bench_rows() {
    static const std::vector<net::TickRow> rows = [] {
        std::vector<net::TickRow> out;
        for (std::uint32_t t = 0; t < ROWS; ++t) out.push_back(test::duel_walk_row(t));
        return out;
    }();
    return rows;
}

// `rows` must not exceed ROWS, or the copied range runs past the table's end. `tick` is the index
// of the last row, 3,599 for 3,600 rows; with no rows it is set to 0, as the unsigned subtraction
// would wrap to 4,294,967,295.
app::LateJoinRequest request(std::uint32_t rows) {
    app::LateJoinRequest r;
    r.image = test::shared_demo_arena_disc();
    r.setup = bench_match();
    r.rows.assign(bench_rows().begin(), bench_rows().begin() + rows);
    r.tick = rows == 0 ? 0 : rows - 1;
    return r;
}

// A join with no rows to replay, so stepping starts from the arena as loaded. A failed load
// throws, so no bench times a missing level.
app::LoadedLevel fresh() {
    std::expected<app::LateJoinLoaded, std::string> loaded = app::late_join_load(request(0));
    if (!loaded) throw std::runtime_error(loaded.error());
    return std::move(loaded->level);
}

void BM_StepNetRemotes(benchmark::State& state) {
    app::LoadedLevel level = fresh();
    std::uint32_t t = 0;
    for (auto _ : state) {
        // The scene is not reset when the rows wrap: the step at t = 3,600 takes row 0 again on a
        // scene 3,600 ticks old.
        benchmark::DoNotOptimize(app::step_net_remotes(level.scene, bench_rows()[t % ROWS], 0));
        ++t;
    }
}
BENCHMARK(BM_StepNetRemotes);

void BM_StepCallsByHand(benchmark::State& state) {
    app::LoadedLevel level = fresh();
    sim::Sim& sim = *level.scene.sim;
    std::uint32_t t = 0;
    for (auto _ : state) {
        const net::TickRow& row = bench_rows()[t % ROWS];
        std::array<sim::SlotInput, sim::SLOT_COUNT> inputs;
        for (std::size_t i = 0; i < inputs.size(); ++i) inputs[i] = app::to_slot_input(row[i]);
        sim.remote_inputs = inputs;
        sim::TickInput input = sim::to_tick_input(inputs[0]);
        level.scene.step(input, row[0].buttons[7], row[0].flags[0], row[0].flags[1]);
        // The flag is read after the scene's step and cleared at once: when set, the slots are not
        // stepped here as well, and it cannot carry over into the next tick.
        if (!std::exchange(sim.other_slots_stepped, false)) sim::step_remote_slots(sim, inputs);
        sim::step_net_combat(sim, inputs, 0);
        benchmark::DoNotOptimize(sim::net_component_hashes(sim, 0));
        ++t;
    }
}
BENCHMARK(BM_StepCallsByHand);

void BM_LateJoinReplay(benchmark::State& state) {
    const app::LateJoinRequest r = request(ROWS);
    for (auto _ : state) benchmark::DoNotOptimize(app::late_join_load(r));
    // A rate of 36,000 items a second, for example, is 600 times real time.
    state.SetItemsProcessed(state.iterations() * ROWS);
}
BENCHMARK(BM_LateJoinReplay)->Unit(benchmark::kMillisecond);

// Each iteration loads afresh, since the steps change the scene, and both parts are timed. The
// request is rebuilt as well, because it is moved into `load_level`.
void BM_LoadLevelAndSteps(benchmark::State& state) {
    for (auto _ : state) {
        app::LoadRequest load;
        load.image_path = test::shared_demo_arena_disc();
        load.level_name = test::demo::ARENA;
        load.arena = true;
        load.mp_setup = bench_match();
        std::expected<app::LoadedLevel, Error> level = app::load_level(std::move(load));
        if (!level) throw std::runtime_error(level.error().message());
        for (const net::TickRow& row : bench_rows()) benchmark::DoNotOptimize(app::step_net_remotes(level->scene, row, 0));
    }
    state.SetItemsProcessed(state.iterations() * ROWS);
}
BENCHMARK(BM_LoadLevelAndSteps)->Unit(benchmark::kMillisecond);

}  // namespace
