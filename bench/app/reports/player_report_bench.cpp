// The frame stall of a player report (F10) without the picture, with a
// ten-minute session recording (36,000 ticks) and a 3,000-line log, against
// `save_report_archive` of the same entries in the same run: the difference
// is the text building and the reads (target: at most 1.5 times). The
// recording's encoding and the log's tail are timed apart as well.
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "app/reports/report_archive.hpp"
#include "app/reports/report_texts.hpp"
#include "app/reports/session_recording.hpp"
#include "game/sim/sim.hpp"
#include "support/app/app_kit.hpp"
#include "support/app/recording_opener.hpp"
#include "support/app/replay_kit.hpp"
#include "support/scoped_variable.hpp"
#include "support/temp_dir.hpp"

namespace {

using namespace gw;

constexpr std::uint32_t SESSION_TICKS = 36000;
constexpr int LOG_LINES = 3000;

// The recording, the log and the folders both measurements share.
struct ReportSetting {
    test::TempDir dir;
    test::ScopedVariable cache{"XDG_CACHE_HOME", (dir.path() / "cache").c_str()};
    test::ScopedVariable no_open{"GW_BUG_REPORT_NO_OPEN", "1"};
    ReportSetting() {
        app::reset_session_recording();
        sim::Sim sim;
        sim.drones.level_id = 0x07000001;
        for (std::uint32_t i = 0; i < SESSION_TICKS; ++i) {
            app::add_session_recording(sim, std::nullopt, 1, test::sample_replay_tick(i));
            ++sim.drones.frame;
        }
        std::filesystem::create_directories(dir.path() / "cfg");
        std::ofstream log(dir.path() / "cfg" / "gw-view.log");
        for (int i = 0; i < LOG_LINES; ++i) log << "[net] tick " << i << " at 12.5 s: rows 4, stalls 0, delay 2\n";
    }
    ~ReportSetting() { app::reset_session_recording(); }
};

void BM_PlayerReportWithoutPicture(benchmark::State& state) {
    ReportSetting setting;
    test::AppKit k;
    k.app.config_folder = setting.dir.path() / "cfg";
    k.app.report_capture = [](const std::filesystem::path&) -> std::expected<void, Error> {
        return std::unexpected(Error("no picture in the benchmark"));
    };
    k.app.opener = std::make_unique<test::RecordingOpener>();
    for (auto _ : state) benchmark::DoNotOptimize(k.app.player_report());
}
BENCHMARK(BM_PlayerReportWithoutPicture)->Unit(benchmark::kMillisecond);

void BM_SaveReportArchiveOfTheSameEntries(benchmark::State& state) {
    ReportSetting setting;
    const std::filesystem::path cfg = setting.dir.path() / "cfg";
    // The entries as the report hands them over, made once: only the save is timed.
    app::SessionSummary session = app::session_summary();
    std::vector<app::ReportEntry> entries{app::text_entry("report.txt", std::string(1000, 'r'))};
    for (app::ReportEntry& e : session.entries) entries.push_back(std::move(e));
    entries.push_back(app::text_entry("game-log.txt", app::log_tail(cfg, app::REPORT_LOG_LINES).value_or("")));
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<app::ReportEntry> copy = entries;
        state.ResumeTiming();
        benchmark::DoNotOptimize(app::save_report_archive(cfg, "20250102-080000", std::move(copy), ""));
    }
}
BENCHMARK(BM_SaveReportArchiveOfTheSameEntries)->Unit(benchmark::kMillisecond);

// The two pieces of the report's own work that grow with the session: the
// recording encoded, and the log's tail read and scrubbed (reported only).
void BM_SessionSummary36000Ticks(benchmark::State& state) {
    ReportSetting setting;
    for (auto _ : state) benchmark::DoNotOptimize(app::session_summary());
}
BENCHMARK(BM_SessionSummary36000Ticks)->Unit(benchmark::kMillisecond);

void BM_LogTail3000Lines(benchmark::State& state) {
    ReportSetting setting;
    const std::filesystem::path cfg = setting.dir.path() / "cfg";
    for (auto _ : state) benchmark::DoNotOptimize(app::log_tail(cfg, app::REPORT_LOG_LINES));
}
BENCHMARK(BM_LogTail3000Lines)->Unit(benchmark::kMillisecond);

}  // namespace
