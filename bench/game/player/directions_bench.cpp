// Unpacking aim directions, beside the same steps on the host's sine and
// cosine in the same run. Target: UnpackDirection within 3x of
// HostUnpackDirection.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <random>

#include "core/host_libm.hpp"
#include "game/player/directions.hpp"

namespace {

using gw::Vec3;

constexpr std::size_t N = 4096;  // a power of two: the index wraps with a mask

// Packed directions over the whole range of both halves.
const std::array<std::uint32_t, N>& packed_directions() {
    static const std::array<std::uint32_t, N> out = [] {
        std::array<std::uint32_t, N> a{};
        std::mt19937 rng(4);
        for (auto& p : a) {
            const auto heading = static_cast<std::uint32_t>(rng()) & 0xFFFFu;
            const auto elevation = static_cast<std::uint32_t>(static_cast<std::int32_t>(rng() % 65535u) - 32767);
            p = heading | elevation << 16;
        }
        return a;
    }();
    return out;
}

// The same steps with the host's functions.
Vec3 host_unpack(std::uint32_t packed) {
    const float heading = static_cast<float>(static_cast<std::int16_t>(packed & 0xFFFFu)) * gw::player::HEADING_STEP;
    const float elevation = static_cast<float>(static_cast<std::int16_t>(packed >> 16)) * gw::player::ELEVATION_STEP;
    const float ce = gw::host_cosf(elevation);
    const Vec3 v{gw::host_sinf(heading) * ce, gw::host_sinf(elevation), gw::host_cosf(heading) * ce};
    const float n = std::max(std::sqrt((v.x * v.x + v.y * v.y) + v.z * v.z), 1e-9f);
    return {v.x / n, v.y / n, v.z / n};
}

template <class Unpack>
void unpack(benchmark::State& state, Unpack f) {
    const auto& in = packed_directions();
    std::size_t i = 0;
    for (auto _ : state) {
        Vec3 v = f(in[i]);
        benchmark::DoNotOptimize(v);
        i = (i + 1) & (N - 1);
    }
}

void HostUnpackDirection(benchmark::State& s) { unpack(s, host_unpack); }
void UnpackDirection(benchmark::State& s) { unpack(s, gw::player::unpack_direction); }
BENCHMARK(HostUnpackDirection);
BENCHMARK(UnpackDirection);

}  // namespace
