// The replay codec over an hour of ticks (216,000 records, about 4.75 MB)
// beside a memcpy of the same bytes, and the session recording's append per
// tick beside an uncontended lock and unlock with a copy of one record.
#include <cstdint>
#include <cstring>
#include <mutex>
#include <vector>

#include <benchmark/benchmark.h>

#include "app/reports/replay.hpp"
#include "app/reports/session_recording.hpp"
#include "game/sim/sim.hpp"
#include "support/app/replay_kit.hpp"

namespace {

const gw::app::ReplayHeader& hour() {
    static const gw::app::ReplayHeader h = gw::test::full_replay_header(static_cast<std::uint32_t>(gw::app::SESSION_RECORD_CAP));
    return h;
}

void encode_and_read_an_hour(benchmark::State& state) {
    const gw::app::ReplayHeader& h = hour();
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::vector<std::uint8_t> file = gw::app::encode_replay(h);
        auto back = gw::app::read_replay(file);
        benchmark::DoNotOptimize(back);
        bytes = file.size();
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(encode_and_read_an_hour)->Unit(benchmark::kMillisecond);

void memcpy_an_hour(benchmark::State& state) {
    const std::vector<std::uint8_t> file = gw::app::encode_replay(hour());
    for (auto _ : state) {
        std::vector<std::uint8_t> copy(file.size());
        std::memcpy(copy.data(), file.data(), file.size());
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(memcpy_an_hour)->Unit(benchmark::kMillisecond);

void session_append(benchmark::State& state) {
    gw::app::reset_session_recording();
    gw::sim::Sim sim;
    sim.drones.level_id = 0x07000001;
    const gw::app::ReplayTick tick = gw::test::sample_replay_tick(5);
    std::uint32_t n = 0;
    for (auto _ : state) {
        // A new session each hour of appends keeps the list below the cap.
        if (++n == gw::app::SESSION_RECORD_CAP) {
            n = 0;
            sim.drones.frame = 0;
        }
        gw::app::add_session_recording(sim, std::nullopt, 2, tick);
        ++sim.drones.frame;
    }
    gw::app::reset_session_recording();
}
BENCHMARK(session_append);

void lock_and_copy_a_record(benchmark::State& state) {
    std::mutex m;
    const gw::app::ReplayTick tick = gw::test::sample_replay_tick(5);
    std::vector<gw::app::ReplayTick> out;
    out.reserve(gw::app::SESSION_RECORD_CAP);
    for (auto _ : state) {
        {
            const std::lock_guard lock(m);
            if (out.size() == gw::app::SESSION_RECORD_CAP) out.clear();
            out.push_back(tick);
        }
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(lock_and_copy_a_record);

}  // namespace
