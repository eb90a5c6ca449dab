// The bug-report replay against its yardsticks, real code end to end on the
// demo disc:
//  - a player report of 3,600 recorded ticks replayed from its archive
//    (reading it, loading the level, checking the start, stepping every
//    tick) against loading the level and stepping the same 3,600 inputs
//    directly; target: at most 1.1x;
//  - a desync report of 3,600 logged rows replayed from its archive (the
//    arena load, every row stepped as slot 0 and compared with the history)
//    against the 3,600 `step_net_remotes` calls alone on a loaded arena;
//    target: at most 1.2x.
// The ratio of each pair is read within one run.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <deque>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/frame/bug_replay.hpp"
#include "app/frame/net_step.hpp"
#include "app/load/loader.hpp"
#include "app/reports/desync_report.hpp"
#include "app/reports/match_log.hpp"
#include "app/reports/replay.hpp"
#include "app/reports/session_recording.hpp"
#include "core/zip.hpp"
#include "game/sim/sim.hpp"
#include "net/match_settings.hpp"
#include "support/app/demo_disc.hpp"
#include "support/app/match_rows.hpp"

namespace {

using namespace gw;

constexpr std::uint32_t TICKS = 3600;

app::LoadedLevel demo_level() {
    std::expected<app::LoadedLevel, Error> level =
        app::load_level_default(test::shared_demo_disc(), test::demo::LEVEL, false);
    if (!level) throw std::runtime_error(error_chain_text(level.error()));
    return std::move(*level);
}

// A walk with turns and a shot now and then.
std::vector<app::ReplayTick> walk() {
    std::vector<app::ReplayTick> out;
    for (std::uint32_t t = 0; t < TICKS; ++t) {
        app::ReplayTick k;
        k.forward = t % 400 < 300 ? 1.0f : -1.0f;
        k.turn = t % 120 < 60 ? 0.02f : -0.015f;
        k.arg_a = t % 25 == 0;
        out.push_back(k);
    }
    return out;
}

const std::vector<std::uint8_t>& session_archive() {
    static const std::vector<std::uint8_t> zip = [] {
        const app::LoadedLevel level = demo_level();
        app::ReplayHeader header = app::session_header(*level.scene.sim, app::replay_options_of(level.options));
        header.ticks = walk();
        const std::string text = "kind: player report (F10)\nreport_id: bench\nversion: bench\ndifficulty: 1\n";
        return write_stored_zip(std::vector<ZipEntry>{app::text_entry("report.txt", text),
                                                      ZipEntry{"session.gwr", app::encode_replay(header)}});
    }();
    return zip;
}

void session_replay(benchmark::State& state) {
    const std::vector<std::uint8_t>& zip = session_archive();
    for (auto _ : state) {
        auto lines = app::bug_replay_bytes(test::shared_demo_disc(), zip, std::nullopt);
        if (!lines) state.SkipWithError(error_chain_text(lines.error()).c_str());
        benchmark::DoNotOptimize(lines);
    }
}
BENCHMARK(session_replay)->Unit(benchmark::kMillisecond);

void session_yardstick(benchmark::State& state) {
    const std::vector<app::ReplayTick> ticks = walk();
    for (auto _ : state) {
        app::LoadedLevel level = demo_level();
        for (const app::ReplayTick& t : ticks) {
            app::ReplayRecord r = app::replay_record_of(t);
            level.scene.step(r.input, r.e_press, r.r_press, t.use_press ? 1 : 0);
        }
        benchmark::DoNotOptimize(level.scene.sim->drones.frame);
    }
}
BENCHMARK(session_yardstick)->Unit(benchmark::kMillisecond);

mp::MatchStart arena_match() {
    mp::MatchStart s;
    s.arena = test::demo::ARENA_ID;
    s.humans = 2;
    return s;
}
constexpr std::uint32_t SEED = 7;

app::LoadedLevel arena() {
    std::expected<app::LoadedLevel, Error> level = app::load_match_arena(
        test::shared_demo_arena_disc(), net::match_start_from_settings(net::match_settings_from_start(arena_match()), SEED));
    if (!level) throw std::runtime_error(error_chain_text(level.error()));
    return std::move(*level);
}

std::vector<net::TickRow> match_rows() {
    std::vector<net::TickRow> rows;
    for (std::uint32_t t = 0; t < TICKS; ++t) rows.push_back(test::duel_walk_row(t));
    return rows;
}

// The honest history of the last 600 ticks, as a reporter keeps it.
const std::vector<std::uint8_t>& desync_archive() {
    static const std::vector<std::uint8_t> zip = [] {
        const std::vector<net::TickRow> rows = match_rows();
        app::LoadedLevel level = arena();
        std::deque<app::HashRow> history;
        for (std::uint32_t i = 0; i < TICKS; ++i)
            app::push_hash_history(history, app::HashRow{i, app::step_net_remotes(level.scene, rows[i], 0).values()});
        const auto record = net::write_match_settings_record(net::match_settings_from_start(arena_match()), SEED);
        const app::DesyncReport report = app::write_desync_report(
            app::DesyncResult{}, test::demo::ARENA_ID, app::append_hash_history(history), app::MatchLog{0, rows}, {},
            record);
        return write_stored_zip(report.entries);
    }();
    return zip;
}

void desync_replay(benchmark::State& state) {
    const std::vector<std::uint8_t>& zip = desync_archive();
    for (auto _ : state) {
        auto lines = app::bug_replay_bytes(test::shared_demo_arena_disc(), zip, std::nullopt);
        if (!lines) state.SkipWithError(error_chain_text(lines.error()).c_str());
        benchmark::DoNotOptimize(lines);
    }
}
BENCHMARK(desync_replay)->Unit(benchmark::kMillisecond);

void desync_yardstick(benchmark::State& state) {
    const std::vector<net::TickRow> rows = match_rows();
    for (auto _ : state) {
        state.PauseTiming();
        app::LoadedLevel level = arena();
        state.ResumeTiming();
        for (const net::TickRow& row : rows) benchmark::DoNotOptimize(app::step_net_remotes(level.scene, row, 0));
    }
}
BENCHMARK(desync_yardstick)->Unit(benchmark::kMillisecond);

}  // namespace
