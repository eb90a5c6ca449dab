// write_stored_zip and read_stored_zip of a report-sized archive (a 5 MB
// session recording and a 200 KB log), each as a time ratio against the
// least any archive of those bytes costs: one CRC-32 pass and one copy.
#include <chrono>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "core/checksum.hpp"
#include "core/zip.hpp"

namespace {

const std::vector<gw::ZipEntry>& report() {
    // Made on the first call, which both benchmarks reach before any clock starts, so generating
    // the 5,200,600 bytes is never timed.
    static const std::vector<gw::ZipEntry> entries = [] {
        std::mt19937 rng(5);
        std::vector<std::uint8_t> session(5'000'000), log(200'000);
        for (std::uint8_t& b : session) b = static_cast<std::uint8_t>(rng());
        // The literal holds twelve characters before its terminator, so % 12 can pick each of them
        // but never the null.
        for (std::size_t i = 0; i < log.size(); ++i) log[i] = static_cast<std::uint8_t>(" abcdefghij\n"[rng() % 12]);
        return std::vector<gw::ZipEntry>{{"report.txt", std::vector<std::uint8_t>(600, 'k')},
                                         {"session.gwr", std::move(session)},
                                         {"game-log.txt", std::move(log)}};
    }();
    return entries;
}

// With a state, the benchmark loop decides how often work runs and `runs` is ignored; with null,
// work runs `runs` times. Both paths share `once`, so the two sides of a ratio are timed alike.
// Whatever work creates is also destroyed inside the timed span.
template <class Work>
double best_seconds(benchmark::State* state, Work work, int runs = 5) {
    double best = std::numeric_limits<double>::max();
    const auto once = [&] {
        const auto start = std::chrono::steady_clock::now();
        work();
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        best = std::min(best, took.count());
    };
    if (state)
        for (auto _ : *state) once();
    else
        for (int i = 0; i < runs; ++i) once();
    return best;
}

// One CRC-32 and one memcpy over every entry's bytes.
double yardstick() {
    std::size_t total = 0;
    for (const gw::ZipEntry& e : report()) total += e.data.size();
    // Allocated and zero-filled outside the timed work, so the yardstick pays for the checksum and
    // the copy but not for fresh memory. The archive calls do pay for their own results.
    std::vector<std::uint8_t> copy(total);
    return best_seconds(nullptr, [&] {
        // Restarts at 0 in each run and ends at total, so the entries lie end to end and exactly
        // fill the buffer.
        std::size_t at = 0;
        for (const gw::ZipEntry& e : report()) {
            benchmark::DoNotOptimize(gw::crc32(e.data));
            std::memcpy(copy.data() + at, e.data.data(), e.data.size());
            at += e.data.size();
        }
        benchmark::DoNotOptimize(copy.data());
    });
}

void count(benchmark::State& state, double ours, double base) {
    std::size_t total = 0;
    for (const gw::ZipEntry& e : report()) total += e.data.size();
    state.counters["ours_ms"] = ours * 1e3;
    state.counters["crc_copy_ms"] = base * 1e3;
    state.counters["ratio"] = ours / base;  // target ≤ 1.3
    // Counts the entries' own bytes, not the archive's, in decimal megabytes: 5,200,600 bytes in
    // 2.6 ms is about 2,000 MB/s.
    state.counters["MB_per_s"] = static_cast<double>(total) / ours / 1e6;
}

void BM_WriteStoredZip_Report(benchmark::State& state) {
    const double base = yardstick();
    const double ours = best_seconds(&state, [] {
        const std::vector<std::uint8_t> zip = gw::write_stored_zip(report());
        benchmark::DoNotOptimize(zip.data());
    });
    count(state, ours, base);
}

void BM_ReadStoredZip_Report(benchmark::State& state) {
    // The archive is built once outside the loop, so only the reading is timed.
    const std::vector<std::uint8_t> zip = gw::write_stored_zip(report());
    const double base = yardstick();
    const double ours = best_seconds(&state, [&] {
        const auto read = gw::read_stored_zip(zip);
        benchmark::DoNotOptimize(read->data());
    });
    count(state, ours, base);
}

}  // namespace

BENCHMARK(BM_WriteStoredZip_Report)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_ReadStoredZip_Report)->Unit(benchmark::kMillisecond)->MinTime(1.0);
