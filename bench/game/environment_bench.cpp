// The weather, the pulse slots and the helicopter step.
//
// Targets: Weather::step over 4096 live particles with 20 boxes within 100 us
// and within 4x a loop adding one vector to the same particles in the same run
// (BM_WeatherAddVector); SlotTable::step with 21 armed slots within 1 us.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "core/rng.hpp"
#include "game/objects/environment.hpp"
#include "game/objects/slot_table.hpp"

namespace {

using gw::Vec3;
using namespace gw::objects;

// 20 boxes, 12 of them reaching into the cube around the viewer; every
// particle alive, so the step moves all 4096 and respawns those that end.
Weather busy_weather() {
    std::vector<Box> boxes;
    for (int k = 0; k < 20; ++k) {
        const float x = static_cast<float>(k % 5) * 12.0f - 24.0f, z = static_cast<float>(k / 5) * 12.0f - 18.0f;
        boxes.push_back({{x, -40.0f, z}, {x + 11.0f, 40.0f, z + 11.0f}});
    }
    gw::Rng rng = gw::Rng::from_seed(1);
    Weather w = Weather::create(0, 0x07000001, boxes, rng);
    w.reset = 1;
    w.step(rng, {0, 0, 0}, 0.0f);
    return w;
}

void BM_WeatherStep(benchmark::State& state) {
    Weather w = busy_weather();
    gw::Rng rng = gw::Rng::from_seed(2);
    int tick = 0;
    for (auto _ : state) {
        // Scatter afresh now and then (untimed) so that the cloud stays full.
        if (++tick % 200 == 0) {
            state.PauseTiming();
            w.reset = 1;
            w.step(rng, {0, 0, 0}, 0.0f);
            state.ResumeTiming();
        }
        w.step(rng, {0, 0, 0}, 0.25f);
        benchmark::DoNotOptimize(w.particles.data());
    }
}
BENCHMARK(BM_WeatherStep);

// The yardstick: one vector added to the same 4096 particles.
void BM_WeatherAddVector(benchmark::State& state) {
    Weather w = busy_weather();
    const Vec3 v{0.001f, -0.05f, 0.002f};
    for (auto _ : state) {
        for (WeatherParticle& p : w.particles) {
            p.x += v.x;
            p.y += v.y;
            p.z += v.z;
        }
        benchmark::DoNotOptimize(w.particles.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_WeatherAddVector);

void BM_SlotTableStep(benchmark::State& state) {
    SlotTable t;
    for (std::size_t i = 0; i < SlotTable::SLOT_COUNT; ++i)
        t.slots[i] = Slot{.second = static_cast<std::uint32_t>(i + 1),
                          .range = 120,
                          .reload = 30,
                          .key = static_cast<std::uint8_t>(i % 2)};
    gw::Rng rng = gw::Rng::from_seed(3);
    for (auto _ : state) benchmark::DoNotOptimize(t.step(rng));
}
BENCHMARK(BM_SlotTableStep);

}  // namespace
