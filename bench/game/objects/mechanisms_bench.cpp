// The mechanisms' per-tick step.
//
// Target: Mechanisms::step with 200 marked objects (and a few of every other
// kind) within 10 us.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <vector>

#include "core/channels.hpp"
#include "game/objects/drones.hpp"
#include "game/objects/mechanisms.hpp"

namespace {

using namespace gw::objects;

// Eight of each other kind beside the marked objects. The number ranges 100-107, 110-117, 120-127,
// 130-137 and 140-147 overlap neither one another nor the marked objects' channels, 1 to 80.
Mechanisms machinery(std::size_t marked) {
    Mechanisms m;
    for (std::uint16_t k = 0; k < 8; ++k) {
        m.spinners.push_back({{0.01f, 0.02f, 0.03f}, {}, static_cast<std::uint16_t>(100 + k)});
        m.channel_clears.push_back({static_cast<std::uint16_t>(110 + k), static_cast<std::uint16_t>(120 + k)});
        m.guns.push_back({{}, {0, 0, 1}, 0, static_cast<std::uint16_t>(130 + k), true});
        m.rules.push_back({k, static_cast<std::uint16_t>(140 + k), 0, 0, 0, false});
        m.pointers.push_back({0, {float(k), 0, 1}, {0, 0, 1}, false});
    }
    for (std::size_t k = 0; k < marked; ++k) {
        MarkedObject o;
        // Rows of 20, two units apart: k = 199 lands at x 38, z 18.
        o.centre = {float(k % 20) * 2.0f, 0.0f, float(k / 20) * 2.0f};
        o.base_flags = 0x101;
        o.flags = 0x131;
        // Pairs repeat every 40 objects, so with 200 marked each pair is shared by five: k = 0,
        // 40, 80, 120 and 160 all take 1 and 41.
        o.channel_a = static_cast<std::uint16_t>(1 + k % 40);
        o.channel_b = static_cast<std::uint16_t>(41 + k % 40);
        o.range = static_cast<std::uint16_t>(10 + k % 30);
        o.mode = 1;
        o.index = static_cast<std::uint16_t>(k);
        m.marked.push_back(o);
    }
    return m;
}

void BM_MechanismsStep200Marked(benchmark::State& state) {
    Mechanisms m = machinery(200);
    gw::Channels channels;
    // Only odd channels are set. Both of an object's channels have the same parity, so even k has
    // the two set and odd k has neither.
    for (std::uint32_t c = 1; c < 120; c += 2) channels.set(c, 1, 0, gw::ChannelLogs{}, nullptr);
    const gw::WeaponTable weapons;
    gw::Rng rng = gw::Rng::for_level(0);
    std::vector<gw::objects::Shot> bullets;
    std::array<std::int32_t, Mechanisms::RULE_TABLE_SIZE> table{};
    std::uint32_t tick = 0;
    for (auto _ : state) {
        // The point repeats a 40-tick diagonal from z 20 to z -19, over the grid only while z is 0
        // to 18.
        const float t = static_cast<float>(tick % 40);
        m.step(channels, weapons, rng, bullets, {t, 0.5f, 20.0f - t}, tick, table);
        ++tick;
        benchmark::DoNotOptimize(m.marked.data());
    }
}
BENCHMARK(BM_MechanismsStep200Marked);

}  // namespace
