// Console float maths against the plain host operation it stands in for, in
// the same run: each pair (Host*, the console routine) reads the same operands.
#include "core/console_math.hpp"

#include <array>
#include <cmath>
#include <cstddef>
#include <random>

#include <benchmark/benchmark.h>

namespace gw {
namespace {

constexpr std::size_t N = 65536;  // a power of two: the index wraps with a mask

struct Operands {
    std::array<float, N> a{}, b{}, angle{}, c{};
};

// Magnitudes and angles of the kind the simulation works with.
const Operands& operands() {
    static const Operands ops = [] {
        Operands o;
        std::mt19937 rng(1);
        std::uniform_real_distribution<float> value(-200.0f, 200.0f), angle(-6.28f, 6.28f);
        for (std::size_t i = 0; i < N; ++i) {
            o.a[i] = value(rng);
            o.b[i] = value(rng) * (i % 3 == 0 ? 1e-3f : 1.0f);  // a spread of exponent differences
            o.angle[i] = angle(rng);
            o.c[i] = angle(rng);
        }
        return o;
    }();
    return ops;
}

template <class Op>
void binary(benchmark::State& state, Op op) {
    const Operands& o = operands();
    std::size_t i = 0;
    for (auto _ : state) {
        float r = op(o.a[i], o.b[i]);
        benchmark::DoNotOptimize(r);
        i = (i + 1) & (N - 1);
    }
}

template <class Op>
void on_angle(benchmark::State& state, Op op) {
    const Operands& o = operands();
    std::size_t i = 0;
    for (auto _ : state) {
        float r = op(o.angle[i], o.c[i]);
        benchmark::DoNotOptimize(r);
        i = (i + 1) & (N - 1);
    }
}

void HostMul(benchmark::State& s) { binary(s, [](float a, float b) { return a * b; }); }
void RtzMul(benchmark::State& s) { binary(s, [](float a, float b) { return rtz_mul(a, b); }); }
void HostAdd(benchmark::State& s) { binary(s, [](float a, float b) { return a + b; }); }
void RtzAdd(benchmark::State& s) { binary(s, [](float a, float b) { return rtz_add(a, b); }); }
void ConsoleAdd(benchmark::State& s) { binary(s, [](float a, float b) { return console_add(a, b); }); }
void HostSqrt(benchmark::State& s) { binary(s, [](float a, float) { return std::sqrt(std::fabs(a)); }); }
void RtzSqrt(benchmark::State& s) { binary(s, [](float a, float) { return rtz_sqrt(std::fabs(a)); }); }
void HostSin(benchmark::State& s) { on_angle(s, [](float x, float) { return std::sin(x); }); }
void ConsoleSin(benchmark::State& s) { on_angle(s, [](float x, float) { return console_sin(x); }); }
void HostAtan2(benchmark::State& s) { binary(s, [](float y, float x) { return std::atan2(y, x); }); }
void ConsoleAtan2(benchmark::State& s) { binary(s, [](float y, float x) { return gw::atan2(y, x); }); }

// The same rotation as rotation_from_angles in plain host arithmetic.
Mat4 host_rotation(Vec3 a, Vec3 p) {
    const float sa = std::sin(a.x), ca = std::cos(a.x), sb = std::sin(a.y), cb = std::cos(a.y);
    const float sc = std::sin(a.z), cc = std::cos(a.z);
    Mat4 m{};
    m[0] = {cb * cc, ca * sc + sa * sb * cc, sa * sc - ca * sb * cc, 0.0f};
    m[1] = {-(cb * sc), ca * cc - sa * sb * sc, sa * cc + ca * sb * sc, 0.0f};
    m[2] = {sb, -(sa * cb), ca * cb, 0.0f};
    m[3] = {p.x, p.y, p.z, 1.0f};
    return m;
}

template <class Build>
void rotation(benchmark::State& state, Build build) {
    const Operands& o = operands();
    std::size_t i = 0;
    for (auto _ : state) {
        Mat4 m = build(Vec3{o.angle[i], o.c[i], o.angle[(i + 1) & (N - 1)]}, Vec3{o.a[i], o.b[i], 1.0f});
        benchmark::DoNotOptimize(m);
        i = (i + 1) & (N - 1);
    }
}

void HostRotation(benchmark::State& s) { rotation(s, host_rotation); }
void RotationFromAngles(benchmark::State& s) { rotation(s, rotation_from_angles); }
void RotationFromAnglesB(benchmark::State& s) { rotation(s, rotation_from_angles_b); }
void QuatToMatrix(benchmark::State& s) {
    rotation(s, [](Vec3 a, Vec3 p) { return quat_to_matrix({a.x * 0.1f, a.y * 0.1f, a.z * 0.1f, 0.9f}, p); });
}

BENCHMARK(HostMul);
BENCHMARK(RtzMul);
BENCHMARK(HostAdd);
BENCHMARK(RtzAdd);
BENCHMARK(ConsoleAdd);
BENCHMARK(HostSqrt);
BENCHMARK(RtzSqrt);
BENCHMARK(HostSin);
BENCHMARK(ConsoleSin);
BENCHMARK(HostAtan2);
BENCHMARK(ConsoleAtan2);
BENCHMARK(HostRotation);
BENCHMARK(RotationFromAngles);
BENCHMARK(RotationFromAnglesB);
BENCHMARK(QuatToMatrix);

}  // namespace
}  // namespace gw
