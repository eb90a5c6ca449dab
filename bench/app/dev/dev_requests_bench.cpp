// The developer requests of the frame, timed as the update runs them: with a
// panel, the free camera flying and an empty HTTP queue beside the frame-rate
// and free-camera arithmetic alone in the same run (target: at most 1.3
// times), and 100 queued commands beside splitting the same texts alone
// (target: at most 1.5 times). Run with the standard error stream sent to
// /dev/null: every command prints its "[panel] " line.
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "app/dev/dev_requests.hpp"
#include "support/app/app_kit.hpp"

namespace {

using namespace gw;

void flying_panel(test::AppKit& k) {
    k.app.phase_trace = nullptr;
    k.app.dev_panel = std::make_unique<app::DevState>();
    k.app.dev_http = std::make_shared<app::DevHttpShared>();
    k.app.input.noclip = true;
    k.hold(platform::Key::KeyW);
    k.hold(platform::Key::KeyD);
}

void BM_DevRequestsEmptyQueue(benchmark::State& state) {
    test::AppKit k;
    flying_panel(k);
    for (auto _ : state) {
        benchmark::DoNotOptimize(app::dev_requests(k.app, 1.0f / 60.0f));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_DevRequestsEmptyQueue);

// The frame rate's blend and the free camera's step, and nothing else.
void BM_FpsAndFreeCameraAlone(benchmark::State& state) {
    test::AppKit k;
    flying_panel(k);
    for (auto _ : state) {
        benchmark::DoNotOptimize(&k.app);
        k.app.dev_panel->fps = app::smoothed_fps(k.app.dev_panel->fps, 1.0f / 60.0f);
        k.app.input.free_cam_pos = app::free_camera_step(k.app.input, 1.0f / 60.0f);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FpsAndFreeCameraAlone);

std::vector<std::string> hundred_commands() {
    std::vector<std::string> commands;
    for (int i = 0; i < 100; ++i) commands.push_back(fmt::format("do=look&room={}&x={}&y=2.5", i, i * 3));
    return commands;
}

app::DevReply answer(app::App&, const app::DevParams& pairs) {
    app::DevReply reply;
    reply.reply_text = pairs.empty() ? "none" : "ok";
    return reply;
}

void BM_HundredQueuedCommands(benchmark::State& state) {
    test::AppKit k;
    flying_panel(k);
    const std::vector<std::string> commands = hundred_commands();
    const app::DevCommandRunner run = answer;
    for (auto _ : state) {
        for (const std::string& c : commands) k.app.dev_http->push_command(c);
        benchmark::DoNotOptimize(app::dev_requests(k.app, 1.0f / 60.0f, run));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_HundredQueuedCommands);

// The same texts copied as the queue holds them and parsed, and nothing else.
void BM_SplitHundredCommandsAlone(benchmark::State& state) {
    const std::vector<std::string> commands = hundred_commands();
    for (auto _ : state) {
        std::vector<std::string> queued = commands;
        for (const std::string& c : queued) benchmark::DoNotOptimize(app::parse_panel_query(c));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_SplitHundredCommandsAlone);

}  // namespace
