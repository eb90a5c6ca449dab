// The other slots' bodies of one tick against their walks alone.
//
// Target: `step_slot_bodies` with 15 walking slots at most 1.3 times the cost
// of the 15 `Body::walk` calls it makes (counter "ratio", same run).
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstddef>

#include "game/sim/slot_bodies.hpp"
#include "support/game/mp/slot_bodies_kit.hpp"

namespace {

using namespace gw;
namespace kit = test::slot_bodies;

// Fifteen bodies over both cells (slot 0 is the local player's), walking in
// small circles so that they stay where they are over any run.
struct Scene {
    sim::Sim sim = kit::bodies_sim();
    std::array<sim::WalkInput, sim::SLOT_COUNT> walk{};
    Scene() {
        for (std::size_t j = 1; j < sim::SLOT_COUNT; ++j) {
            const float x = 1.5f + static_cast<float>((j - 1) % 5) * 3.5f;
            const float z = 2.0f + static_cast<float>((j - 1) / 5) * 3.0f;
            kit::stand(sim, j, {x, 1.0f, z}, 0.0f);
            walk[j].forward = 1.0f;
            walk[j].turn = 0.08f;
        }
        sim::step_slot_bodies(sim, walk, nullptr, 0);  // every body learns its cell
    }
    void step() { sim::step_slot_bodies(sim, walk, nullptr, 0); }
    void walks_alone() {
        for (std::size_t j = 1; j < sim::SLOT_COUNT; ++j)
            sim.slots[j].body->walk(*sim.world, sim.slot_walk, walk[j].move_input());
    }
};

double seconds_of(auto&& f) {
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_SlotBodiesFifteen(benchmark::State& state) {
    Scene scene;
    for (auto _ : state) scene.step();
}
BENCHMARK(BM_SlotBodiesFifteen)->Unit(benchmark::kMicrosecond);

void BM_SlotBodiesVsWalks(benchmark::State& state) {
    Scene stepped, walked;
    double step = 0.0, walks = 0.0;
    for (auto _ : state) {
        step += seconds_of([&] { stepped.step(); });
        walks += seconds_of([&] { walked.walks_alone(); });
        benchmark::ClobberMemory();
    }
    state.counters["ratio"] = step / walks;
}
BENCHMARK(BM_SlotBodiesVsWalks)->Unit(benchmark::kMicrosecond);

}  // namespace
