// Console float maths against the plain host operation it stands in for, in
// the same run: each pair (Host*, the console routine) reads the same operands.
#include "core/console_math.hpp"

#include <array>
#include <cmath>
#include <cstddef>
#include <random>

#include <benchmark/benchmark.h>

#ifdef GW_HAVE_EIGEN
#include <Eigen/Geometry>
#endif

namespace gw {
namespace {

// Runs small arithmetic routines over prepared arrays, one call per benchmark step. A few driver
// templates take the routine as a callable, feed it operands through a wrapping index and hand the
// result to DoNotOptimize so that the call is not dropped. A host variant and its console
// counterpart go through the same driver, so they share operands and loop overhead and their times
// can be compared directly. The arrays are built once, on first use, and the quaternion cases are
// derived from them.
constexpr std::size_t N = 65536;  // a power of two: the index wraps with a mask

struct Operands {
    std::array<float, N> a{}, b{}, angle{}, c{};
};

// Magnitudes and angles of the kind the simulation works with.
const Operands& operands() {
    // Built on the first call and shared afterwards. The drivers fetch the reference before their
    // loops, so the construction is not timed.
    static const Operands ops = [] {
        Operands o;
        // The fixed seed gives the same sequence each time the program runs. The four arrays draw
        // from this one generator in turn, so an added or moved draw changes the values after it.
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

// Op is a template parameter, so a lambda's body can be inlined into the loop instead of being
// reached through a pointer.
template <class Op>
void binary(benchmark::State& state, Op op) {
    const Operands& o = operands();
    std::size_t i = 0;
    for (auto _ : state) {
        float r = op(o.a[i], o.b[i]);
        benchmark::DoNotOptimize(r);
        // Wraps without a division or a branch: 65535 + 1 = 65536, and 65536 & 65535 = 0.
        i = (i + 1) & (N - 1);
    }
}

template <class Op>
void on_angle(benchmark::State& state, Op op) {
    const Operands& o = operands();
    std::size_t i = 0;
    for (auto _ : state) {
        // Routines with one argument ignore the second; it is passed so that one driver serves
        // both shapes.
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
// The operands are negative about half the time, so both square root variants take the magnitude
// first.
void HostSqrt(benchmark::State& s) { binary(s, [](float a, float) { return std::sqrt(std::fabs(a)); }); }
void RtzSqrt(benchmark::State& s) { binary(s, [](float a, float) { return rtz_sqrt(std::fabs(a)); }); }
void HostSin(benchmark::State& s) { on_angle(s, [](float x, float) { return std::sin(x); }); }
void ConsoleSin(benchmark::State& s) { on_angle(s, [](float x, float) { return console_sin(x); }); }
// Adding the two results makes both necessary and leaves the single float the driver expects;
// ConsoleSinCos does the same.
void HostSinCos(benchmark::State& s) { on_angle(s, [](float x, float) { return std::sin(x) + std::cos(x); }); }
void ConsoleSinCos(benchmark::State& s) {
    on_angle(s, [](float x, float) {
        const SineCosine sc = console_sin_cos(x);
        return sc.sin + sc.cos;
    });
}
void HostAtan2(benchmark::State& s) { binary(s, [](float y, float x) { return std::atan2(y, x); }); }
// The readers' arctangent, on the full console arctangent core.
void Atan2(benchmark::State& s) {
    binary(s, [](float y, float x) { return gw::atan2(y, x); });
}
// The guards' quick arctangent.
void ConsoleAtan2(benchmark::State& s) {
    binary(s, [](float y, float x) { return console_atan2(y, x); });
}
void HostAtan(benchmark::State& s) {
    // Scales operands of up to ±200 to about ±4. That covers magnitudes on both sides of 0.4375,
    // 0.6875, 1.1875 and 2.4375, where an arctangent with those reduction ranges changes path.
    binary(s, [](float x, float) { return std::atan(x * 0.02f); });
}
void ConsoleAtanCore(benchmark::State& s) {
    binary(s, [](float x, float) { return console_atan_core(x * 0.02f); });
}
// Cosines in [-1, 1] from the angles.
void HostAcos(benchmark::State& s) {
    // 6.28 × 0.159 is about 0.9985, so the argument stays inside the domain of acos.
    on_angle(s, [](float x, float) { return std::acos(x * 0.159f); });
}
void ConsoleAcos(benchmark::State& s) {
    on_angle(s, [](float x, float) { return console_acos(x * 0.159f); });
}

// Unit quaternion pairs from the operands, a blend fraction in [0, 1).
struct SlerpCase {
    Quat a, b;
    float t;
};
const std::array<SlerpCase, 1024>& slerp_cases() {
    static const std::array<SlerpCase, 1024> cases = [] {
        std::array<SlerpCase, 1024> out{};
        const Operands& o = operands();
        auto unit = [](float x, float y, float z, float w) {
            const float l = std::sqrt(x * x + y * y + z * z + w * w);
            return Quat{x / l, y / l, z / l, w / l};
        };
        // The second quaternion and the fraction read entries shifted by up to 5, so the largest
        // index is 1023 + 5 = 1028, well inside the arrays. Dividing by 6.3 rather than 6.28 keeps
        // the fraction below 1.
        for (std::size_t i = 0; i < out.size(); ++i)
            out[i] = {unit(o.a[i], o.b[i], o.angle[i], o.c[i]),
                      unit(o.c[i + 1], o.a[i + 2], o.b[i + 3], o.angle[i + 4]), std::fabs(o.angle[i + 5]) / 6.3f};
        return out;
    }();
    return cases;
}

void QuatSlerp(benchmark::State& state) {
    const auto& cases = slerp_cases();
    std::size_t i = 0;
    for (auto _ : state) {
        const SlerpCase& c = cases[i];
        Quat q = quat_slerp(c.a, c.b, c.t);
        benchmark::DoNotOptimize(q);
        // The mask works only while the number of cases is a power of two, here 1024.
        i = (i + 1) & (cases.size() - 1);
    }
}

#ifdef GW_HAVE_EIGEN
void EigenSlerp(benchmark::State& state) {
    const auto& cases = slerp_cases();
    std::size_t i = 0;
    for (auto _ : state) {
        const SlerpCase& c = cases[i];
        // Eigen's constructor takes w first, while Quat holds it last, so the components are
        // reordered here. Building both operands is part of the timed step.
        Eigen::Quaternionf q =
            Eigen::Quaternionf(c.a.w, c.a.x, c.a.y, c.a.z).slerp(c.t, Eigen::Quaternionf(c.b.w, c.b.x, c.b.y, c.b.z));
        benchmark::DoNotOptimize(q);
        i = (i + 1) & (cases.size() - 1);
    }
}
BENCHMARK(EigenSlerp);
#endif
BENCHMARK(QuatSlerp);

// A quaternion and an angle per step; the host variant is the same product
// with the host's sine and cosine. Target: QuatApplyYaw within 20 ns.
template <class Turn>
void yaw(benchmark::State& state, Turn turn) {
    const auto& cases = slerp_cases();
    const Operands& o = operands();
    std::size_t i = 0;
    for (auto _ : state) {
        // The index runs over all 65536 angles while the mask folds it onto the 1024 cases, so
        // each quaternion meets 64 different angles.
        Quat q = turn(cases[i & (cases.size() - 1)].a, o.angle[i]);
        benchmark::DoNotOptimize(q);
        i = (i + 1) & (N - 1);
    }
}

void HostApplyYaw(benchmark::State& s) {
    yaw(s, [](Quat q, float angle) {
        // The half angle is negated, which sets the direction of the turn. The identity (0, 0, 0,
        // 1) becomes (0, sn, 0, c), and an angle of 0 leaves q as it was.
        const float h = angle * -0.5f, sn = std::sin(h), c = std::cos(h);
        return Quat{(c * q.x + sn * q.z), (c * q.y + sn * q.w), (c * q.z - sn * q.x), (c * q.w - sn * q.y)};
    });
}
void QuatApplyYaw(benchmark::State& s) { yaw(s, quat_apply_yaw); }
BENCHMARK(HostApplyYaw);
BENCHMARK(QuatApplyYaw);

// The same rotation as rotation_from_angles in plain host arithmetic.
Mat4 host_rotation(Vec3 a, Vec3 p) {
    const float sa = std::sin(a.x), ca = std::cos(a.x), sb = std::sin(a.y), cb = std::cos(a.y);
    const float sc = std::sin(a.z), cc = std::cos(a.z);
    Mat4 m{};
    // The first three rows hold the rotation and the last the translation. With x and y at 0 and z
    // at a quarter turn, the first row is (0, 1, 0) and the second (-1, 0, 0), up to rounding.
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
        // The third angle comes from the next entry; the mask sends the last index back to 0
        // instead of past the end.
        Mat4 m = build(Vec3{o.angle[i], o.c[i], o.angle[(i + 1) & (N - 1)]}, Vec3{o.a[i], o.b[i], 1.0f});
        benchmark::DoNotOptimize(m);
        i = (i + 1) & (N - 1);
    }
}

void HostRotation(benchmark::State& s) { rotation(s, host_rotation); }
void RotationFromAngles(benchmark::State& s) { rotation(s, rotation_from_angles); }
void RotationFromAnglesB(benchmark::State& s) { rotation(s, rotation_from_angles_b); }
void QuatToMatrix(benchmark::State& s) {
    // The scaled angles serve as x, y and z, each within about ±0.628, beside a fixed w of 0.9.
    // The quaternion is not normalised.
    rotation(s, [](Vec3 a, Vec3 p) { return quat_to_matrix({a.x * 0.1f, a.y * 0.1f, a.z * 0.1f, 0.9f}, p); });
}

// Benchmarks run in the order of registration, so keeping the variants of an operation together
// puts them side by side in the report.
BENCHMARK(HostMul);
BENCHMARK(RtzMul);
BENCHMARK(HostAdd);
BENCHMARK(RtzAdd);
BENCHMARK(ConsoleAdd);
BENCHMARK(HostSqrt);
BENCHMARK(RtzSqrt);
BENCHMARK(HostSin);
BENCHMARK(ConsoleSin);
BENCHMARK(HostSinCos);
BENCHMARK(ConsoleSinCos);
BENCHMARK(HostAtan2);
BENCHMARK(Atan2);
BENCHMARK(ConsoleAtan2);
BENCHMARK(HostAtan);
BENCHMARK(ConsoleAtanCore);
BENCHMARK(HostAcos);
BENCHMARK(ConsoleAcos);
BENCHMARK(HostRotation);
BENCHMARK(RotationFromAngles);
BENCHMARK(RotationFromAnglesB);
BENCHMARK(QuatToMatrix);

}  // namespace
}  // namespace gw
