// The match events' own cost in the same run: a frame's step with nothing
// queued beside one step and take of the scripted session alone (target: at
// most 1.2 times), and a burst of 1,000 events beside formatting and writing
// their lines alone (target: at most 1.5 times); the return to the lobby
// with a level in play beside a fresh front end and its settings alone
// (target: at most 1.3 times), and the connected slots of a host with 15
// peers. Lines go to /dev/null.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "app/entry/settings_file.hpp"
#include "app/online/online.hpp"
#include "net/debrief_report.hpp"
#include "core/diag.hpp"
#include "support/app/app_kit.hpp"
#include "support/net/scripted_session.hpp"

namespace {

using namespace gw;

constexpr std::uint32_t BURST = 1000;

// Standard error goes to /dev/null while the benchmark runs.
class QuietStderr {
public:
    QuietStderr() : saved_(dup(2)) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 2);
        close(null);
    }
    ~QuietStderr() {
        dup2(saved_, 2);
        close(saved_);
    }
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;

private:
    int saved_;
};

// Events that each give one line and leave the match as it was.
std::vector<net::MpEvent> burst() {
    std::vector<net::MpEvent> events;
    for (std::uint32_t i = 0; i < BURST; ++i) {
        switch (i % 4) {
            case 0: events.emplace_back(net::AgentJoined{i % 16}); break;
            case 1: events.emplace_back(net::PlayerGone{i % 16, net::GoneHow::TimedOut}); break;
            case 2: events.emplace_back(net::ServingRunLog{i % 16}); break;
            default: events.emplace_back(net::LateJoinerArms{i % 16, i}); break;
        }
    }
    return events;
}

void BM_MatchEventsNothingQueued(benchmark::State& state) {
    test::AppKit k;
    auto [shared, script] = test::ScriptedSession::make();
    k.app.match_session = shared;
    for (auto _ : state) app::online_match_events(k.app);
    benchmark::DoNotOptimize(script->steps);
}
BENCHMARK(BM_MatchEventsNothingQueued);

void BM_ScriptedSessionStepAlone(benchmark::State& state) {
    auto [shared, script] = test::ScriptedSession::make();
    for (auto _ : state) {
        auto s = shared->borrow_mut();
        s->poll();
        std::vector<net::MpEvent> events = s->take_events();
        benchmark::DoNotOptimize(events);
    }
    benchmark::DoNotOptimize(script->steps);
}
BENCHMARK(BM_ScriptedSessionStepAlone);

// The same two over a real session bound on a free port, with nothing waiting.
void BM_MatchEventsNothingQueuedRealSession(benchmark::State& state) {
    test::AppKit k;
    auto bound = net::bind_session(0);
    if (!bound) {
        state.SkipWithError(bound.error().c_str());
        return;
    }
    k.app.match_session = *bound;
    for (auto _ : state) app::online_match_events(k.app);
}
BENCHMARK(BM_MatchEventsNothingQueuedRealSession);

void BM_RealSessionPollAlone(benchmark::State& state) {
    auto bound = net::bind_session(0);
    if (!bound) {
        state.SkipWithError(bound.error().c_str());
        return;
    }
    for (auto _ : state) {
        auto s = (*bound)->borrow_mut();
        s->poll();
        std::vector<net::MpEvent> events = s->take_events();
        benchmark::DoNotOptimize(events);
    }
}
BENCHMARK(BM_RealSessionPollAlone);

void BM_MatchEventsBurst(benchmark::State& state) {
    QuietStderr quiet;
    test::AppKit k;
    auto [shared, script] = test::ScriptedSession::make();
    k.app.match_session = shared;
    const std::vector<net::MpEvent> events = burst();
    for (auto _ : state) {
        state.PauseTiming();
        script->pumps.push_back(events);
        state.ResumeTiming();
        app::online_match_events(k.app);
    }
    state.SetItemsProcessed(state.iterations() * BURST);
}
BENCHMARK(BM_MatchEventsBurst)->Unit(benchmark::kMicrosecond);

void BM_BurstLinesAlone(benchmark::State& state) {
    QuietStderr quiet;
    for (auto _ : state) {
        for (std::uint32_t i = 0; i < BURST; ++i) {
            const std::uint32_t slot = i % 16;
            switch (i % 4) {
                case 0: diag_text(fmt::format("[net] agent {} joined\n", slot)); break;
                case 1:
                    diag_text(fmt::format("[net] player {} {} \u2014 the match runs on with NEUTRAL inputs\n", slot + 1,
                                          "timed out"));
                    break;
                case 2: diag_text(fmt::format("[net] late join: serving the run log to slot {}\n", slot)); break;
                default: diag_text(fmt::format("[net] late join: slot {} arms at tick {}\n", slot, i)); break;
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * BURST);
}
BENCHMARK(BM_BurstLinesAlone)->Unit(benchmark::kMicrosecond);

// A match broken with a level in play, on the join page: the App is put
// back in the match before each return. That is timed too: like the
// yardstick, each round drops the menu state it built, and putting the
// session and the entry back costs a few nanoseconds where pausing the
// clock around them would cost more than the return (two clock calls each).
void BM_ReturnToLobbyLevelInPlay(benchmark::State& state) {
    QuietStderr quiet;
    test::AppKit k;
    auto [shared, script] = test::ScriptedSession::make();
    k.app.session_factory = [](std::uint16_t) -> std::expected<net::SharedSession, std::string> {
        return std::unexpected(std::string("no binds here"));
    };
    for (auto _ : state) {
        k.app.match_session = shared;
        k.app.rejoin_target = app::RejoinTarget{"127.0.0.1:7777", false};
        k.app.front_end.reset();
        k.app.return_to_lobby("The host left the match");
    }
    benchmark::DoNotOptimize(script->left);
}
BENCHMARK(BM_ReturnToLobbyLevelInPlay)->Unit(benchmark::kMicrosecond);

void BM_FreshFrontEndAndSettingsAlone(benchmark::State& state) {
    for (auto _ : state) {
        ui::MenuState menu = ui::MenuState::reset(true);
        app::LoadedSettings settings = app::load_settings(std::nullopt);
        benchmark::DoNotOptimize(menu);
        benchmark::DoNotOptimize(settings);
    }
}
BENCHMARK(BM_FreshFrontEndAndSettingsAlone)->Unit(benchmark::kMicrosecond);

void BM_ConnectedSlotsFifteenPeers(benchmark::State& state) {
    auto [shared, script] = test::ScriptedSession::make();
    for (std::uint32_t slot = 1; slot < 16; ++slot) script->peer_slots.push_back(slot);
    for (auto _ : state) {
        std::vector<std::uint32_t> slots = net::connected_slots(*script, 0, 16);
        benchmark::DoNotOptimize(slots);
    }
}
BENCHMARK(BM_ConnectedSlotsFifteenPeers);

}  // namespace
