// One armoured hit over a spread of body parts, hit kinds and armour.
// Target: DamageWithArmour at most 5 ns a hit.
#include <benchmark/benchmark.h>

#include <array>
#include <cstddef>
#include <cstdint>

#include "game/player/damage_armour.hpp"

namespace {

using gw::player::DamageScales;

struct Hit {
    float damage;
    std::uint16_t part, kind;
    std::uint8_t armour;
};

constexpr std::size_t N = 256;  // a power of two: the index wraps with a mask

const std::array<Hit, N>& hits() {
    static const std::array<Hit, N> out = [] {
        constexpr std::array<std::uint16_t, 8> parts{5, 20, 21, 32, 35, 50, 0xFFFF, 12};
        std::array<Hit, N> a{};
        for (std::size_t i = 0; i < N; ++i)
            a[i] = {static_cast<float>(i % 40) + 0.5f, parts[i % parts.size()], static_cast<std::uint16_t>(i % 11),
                    static_cast<std::uint8_t>(i * 37)};
        return a;
    }();
    return out;
}

void DamageWithArmour(benchmark::State& state) {
    const DamageScales scales{1.25f, 4.0f, 0.75f, 0.5f, 1, 0};
    const auto& in = hits();
    std::size_t i = 0;
    for (auto _ : state) {
        const Hit& h = in[i++ & (N - 1)];
        benchmark::DoNotOptimize(gw::player::damage_with_armour(h.damage, scales, h.part, h.kind, h.armour));
    }
}
BENCHMARK(DamageWithArmour);

}  // namespace
