// Verifying the signature of a 50 MB executable against hashing the same bytes
// with SHA-256: the signature check costs one SHA-512 pass over the message and
// a fixed amount of curve arithmetic, so its time should stay within twice the
// SHA-256 pass (target: ratio ≤ 2). SHA-256 and SHA-512 throughput as report.
#include <chrono>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "core/ed25519.hpp"
#include "core/sha256.hpp"
#include "core/sha512.hpp"

namespace {

constexpr std::size_t SIZE = 50'000'000;

const std::vector<std::uint8_t>& executable() {
    static const std::vector<std::uint8_t> bytes = [] {
        std::vector<std::uint8_t> b(SIZE);
        std::mt19937_64 rng(5);
        for (std::size_t i = 0; i < SIZE; ++i) b[i] = static_cast<std::uint8_t>(rng());
        return b;
    }();
    return bytes;
}

template <class Work>
double best_seconds(benchmark::State& state, Work work) {
    double best = std::numeric_limits<double>::max();
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        work();
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        best = std::min(best, took.count());
    }
    return best;
}

void BM_Ed25519Verify_50MB(benchmark::State& state) {
    const std::vector<std::uint8_t>& b = executable();
    // The RFC 8032 test 1 key and signature: the signature fails for these
    // bytes, after the same work that a passing one takes.
    const gw::Ed25519PublicKey key{0xd7, 0x5a, 0x98, 0x01, 0x82, 0xb1, 0x0a, 0xb7, 0xd5, 0x4b, 0xfe,
                                   0xd3, 0xc9, 0x64, 0x07, 0x3a, 0x0e, 0xe1, 0x72, 0xf3, 0xda, 0xa6,
                                   0x23, 0x25, 0xaf, 0x02, 0x1a, 0x68, 0xf7, 0x07, 0x51, 0x1a};
    gw::Ed25519Signature signature{0xe5, 0x56, 0x43, 0x00, 0xc3, 0x60, 0xac, 0x72, 0x90, 0x86, 0xe2,
                                   0xcc, 0x80, 0x6e, 0x82, 0x8a, 0x84, 0x87, 0x7f, 0x1e, 0xb8, 0xe5,
                                   0xd9, 0x74, 0xd8, 0x73, 0xe0, 0x65, 0x22, 0x49, 0x01, 0x55};
    signature[32] = 0x01;  // S = 1, below the group order: the whole check runs
    const double sha256_s = [&] {
        double best = std::numeric_limits<double>::max();
        for (int run = 0; run < 3; ++run) {
            const auto start = std::chrono::steady_clock::now();
            benchmark::DoNotOptimize(gw::sha256(b));
            const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
            best = std::min(best, took.count());
        }
        return best;
    }();
    const double verify_s = best_seconds(state, [&] { benchmark::DoNotOptimize(gw::ed25519_verify(key, b, signature)); });
    state.counters["verify_ms"] = verify_s * 1e3;
    state.counters["sha256_ms"] = sha256_s * 1e3;
    state.counters["ratio"] = verify_s / sha256_s;  // target ≤ 2
}

void BM_Sha512_50MB(benchmark::State& state) {
    const std::vector<std::uint8_t>& b = executable();
    const double s = best_seconds(state, [&] { benchmark::DoNotOptimize(gw::sha512(b)); });
    state.counters["MBps"] = static_cast<double>(SIZE) / s / 1e6;
}

void BM_Sha256_50MB(benchmark::State& state) {
    const std::vector<std::uint8_t>& b = executable();
    const double s = best_seconds(state, [&] { benchmark::DoNotOptimize(gw::sha256(b)); });
    state.counters["MBps"] = static_cast<double>(SIZE) / s / 1e6;
}

}  // namespace

BENCHMARK(BM_Ed25519Verify_50MB)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Sha512_50MB)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Sha256_50MB)->Unit(benchmark::kMillisecond)->Iterations(5);
