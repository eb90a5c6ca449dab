// SHA-1 and SHA-256 throughput over 64 MiB, as a ratio against the coreutils
// programs hashing the same bytes in the same run.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "core/sha1.hpp"
#include "core/sha256.hpp"
#include "support/temp_dir.hpp"

namespace {

constexpr std::size_t SIZE = 64u << 20;

const std::vector<std::uint8_t>& buffer() {
    static const std::vector<std::uint8_t> bytes = [] {
        std::vector<std::uint8_t> b(SIZE);
        std::mt19937_64 rng(1);
        for (std::size_t i = 0; i < SIZE; i += 8) {
            const std::uint64_t v = rng();
            for (int k = 0; k < 8; ++k) b[i + k] = static_cast<std::uint8_t>(v >> (8 * k));
        }
        return b;
    }();
    return bytes;
}

// Best of five runs of `program` on the buffer written to a file, in bytes per second.
// The file is read from the page cache after the first run.
double tool_throughput(const std::string& program) {
    if (!gw::test::have_program(program)) return 0;
    gw::test::TempDir dir;
    const auto path = dir.write("buffer.bin", buffer());
    double best = std::numeric_limits<double>::max();
    for (int run = 0; run < 5; ++run) {
        const auto start = std::chrono::steady_clock::now();
        int status = -1;
        gw::test::run_command(program + " '" + path.string() + "' >/dev/null", &status);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        if (status != 0) return 0;
        best = std::min(best, took.count());
    }
    return static_cast<double>(SIZE) / best;
}

template <class Hash>
void run(benchmark::State& state, const std::string& program, Hash hash) {
    const std::vector<std::uint8_t>& b = buffer();
    const double tool = tool_throughput(program);
    double ours_best = std::numeric_limits<double>::max();
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(hash(b));
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        ours_best = std::min(ours_best, took.count());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * SIZE));
    const double ours = static_cast<double>(SIZE) / ours_best;
    state.counters["ours_MBps"] = ours / 1e6;
    state.counters[program + "_MBps"] = tool / 1e6;
    if (tool > 0) state.counters["ratio"] = ours / tool;  // target ≥ 0.5
}

void BM_Sha1_64MiB(benchmark::State& state) {
    run(state, "sha1sum", [](const auto& b) { return gw::sha1(b); });
}
void BM_Sha256_64MiB(benchmark::State& state) {
    run(state, "sha256sum", [](const auto& b) { return gw::sha256(b); });
}

}  // namespace

BENCHMARK(BM_Sha1_64MiB)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Sha256_64MiB)->Unit(benchmark::kMillisecond)->MinTime(2.0);
