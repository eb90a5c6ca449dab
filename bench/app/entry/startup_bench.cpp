// The game entry's own cost, in the same run: the whole start-up on the demo
// disc up to the window loop beside the level load and the audio start it
// stands on (target: at most 1.2 times), and the headless shot's tick loop
// beside the same number of scene steps in a hand loop (at most 1.05 times).
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "app/draw/headless_shot.hpp"
#include "app/entry/game_main.hpp"
#include "app/frame/level_audio.hpp"
#include "support/app/demo_disc.hpp"
#include "support/temp_dir.hpp"

namespace {

using namespace gw;

constexpr std::uint32_t TICKS = 120;

const std::filesystem::path& demo_iso() {
    static const test::TempDir dir;
    static const std::filesystem::path iso = test::write_demo_disc(dir);
    return iso;
}

// The loader's and the audio start's lines go to the standard error stream;
// both sides print the same, so they are dropped while a benchmark runs.
class QuietErrors {
public:
    QuietErrors() : saved_(dup(STDERR_FILENO)) {
        std::fflush(stderr);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDERR_FILENO);
        close(null);
    }
    ~QuietErrors() {
        std::fflush(stderr);
        dup2(saved_, STDERR_FILENO);
        close(saved_);
    }
    QuietErrors(const QuietErrors&) = delete;
    QuietErrors& operator=(const QuietErrors&) = delete;

private:
    int saved_;
};

void BM_LoadLevelAndAudio(benchmark::State& state) {
    const std::filesystem::path& iso = demo_iso();
    const QuietErrors quiet;
    for (auto _ : state) {
        std::expected<app::LoadedLevel, Error> level = app::load_level_default(iso, test::demo::LEVEL, false);
        if (!level) throw std::runtime_error(level.error().message());
        benchmark::DoNotOptimize(&app::start_level_audio(*level, nullptr));
    }
}
BENCHMARK(BM_LoadLevelAndAudio)->Unit(benchmark::kMillisecond);

void BM_GameMainToTheWindowLoop(benchmark::State& state) {
    const std::filesystem::path& iso = demo_iso();
    char program[] = "glasswingport";
    char* argv[] = {program, nullptr};
    app::StartupServices services = app::production_startup_services(1, argv);
    const std::vector<std::string> args = {"glasswingport", "--game", iso.string(), "07000001"};
    services.process_args = [&args] { return args; };
    services.print = [](std::string_view) {};
    // A process relays its piped streams once; run after run here would start
    // a relay thread each time.
    services.relay_std_handle = [](app::Stream) { return false; };
    // The platform's loop is made once per process; every run here makes its own stand-in.
    services.create_window_loop = []() -> std::expected<app::WindowLoop, Error> { return app::WindowLoop{}; };
    const QuietErrors quiet;
    for (auto _ : state) {
        const std::expected<void, Error> ran = app::game_main(services);
        if (!ran) throw std::runtime_error(ran.error().message());
    }
}
BENCHMARK(BM_GameMainToTheWindowLoop)->Unit(benchmark::kMillisecond);

// The executable's tables the start-up reads again for the game window.
void BM_ActionElfTables(benchmark::State& state) {
    const std::filesystem::path& iso = demo_iso();
    for (auto _ : state) benchmark::DoNotOptimize(app::load_action_elf_tables(iso).tuning);
}
BENCHMARK(BM_ActionElfTables)->Unit(benchmark::kMillisecond);

app::LoadedLevel demo_level() {
    const QuietErrors quiet;
    std::expected<app::LoadedLevel, Error> level = app::load_level_default(demo_iso(), test::demo::LEVEL, false);
    if (!level || !level->scene.sim) throw std::runtime_error("the demo level did not load");
    return std::move(*level);
}

void BM_HandTickLoop(benchmark::State& state) {
    app::LoadedLevel level = demo_level();
    for (auto _ : state) {
        for (std::uint32_t tick = 1; tick <= TICKS; ++tick) {
            sim::TickInput input;
            level.scene.step(input, 0, 0, 0);
        }
        benchmark::ClobberMemory();
    }
}
// The same fixed number of rounds on both sides: the level goes on from tick
// to tick, so both loops see the same ticks.
BENCHMARK(BM_HandTickLoop)->Unit(benchmark::kMicrosecond)->Iterations(400);

void BM_HeadlessShotTickLoop(benchmark::State& state) {
    app::LoadedLevel level = demo_level();
    for (auto _ : state) {
        app::run_shot_ticks(level, TICKS);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_HeadlessShotTickLoop)->Unit(benchmark::kMicrosecond)->Iterations(400);

}  // namespace
