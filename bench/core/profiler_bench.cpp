// The profiler's scope cost (run once with GW_PROFILE absent and once with it
// set: the switch is read once per process), and the console matrix product
// against the plain one on the same operands.
#include "core/profiler.hpp"

#include <array>
#include <cstddef>
#include <random>

#include <benchmark/benchmark.h>

#include "core/console_math.hpp"

namespace gw {
namespace {

void BM_ProfScope(benchmark::State& state) {
    state.SetLabel(profile_on() ? "profiling on" : "profiling off");
    for (auto _ : state) {
        ProfScope s("bench: scope");
        benchmark::DoNotOptimize(&s);
    }
    ProfTable::global().take_report();
}
BENCHMARK(BM_ProfScope);

constexpr std::size_t M = 256;

const std::array<Mat4, M>& matrices() {
    static const std::array<Mat4, M> all = [] {
        std::array<Mat4, M> out{};
        std::mt19937 rng(7);
        std::uniform_real_distribution<float> value(-4.0f, 4.0f);
        for (Mat4& m : out)
            for (auto& row : m)
                for (float& x : row) x = value(rng);
        return out;
    }();
    return all;
}

Mat4 plain_mul(const Mat4& a, const Mat4& b) {
    Mat4 r{};
    for (std::size_t i = 0; i < 4; ++i)
        for (std::size_t j = 0; j < 4; ++j)
            r[i][j] = ((a[i][0] * b[0][j] + a[i][1] * b[1][j]) + a[i][2] * b[2][j]) + a[i][3] * b[3][j];
    return r;
}

void BM_HostMat4Mul(benchmark::State& state) {
    const auto& m = matrices();
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(plain_mul(m[i % M], m[(i + 1) % M]));
        ++i;
    }
}
BENCHMARK(BM_HostMat4Mul);

void BM_ConsoleMat4Mul(benchmark::State& state) {
    const auto& m = matrices();
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(console_mat4_mul(m[i % M], m[(i + 1) % M]));
        ++i;
    }
}
BENCHMARK(BM_ConsoleMat4Mul);

}  // namespace
}  // namespace gw
