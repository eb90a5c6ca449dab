// A guard's turn and whole ticks of many guards.
//
// Targets: one turn of an awake guard with a brain that does nothing and
// visible-cell flags (no sight lines) within 1.5 us; ticks of 16, 64 and 256
// such guards, 64 guards within 4.5x the time of 16 and 256 within 5x the
// time of 64 (the turns share the tick's guard lists rather than copy them,
// and the passes among guards look only at the guards near each one).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "game/ai/states/states.hpp"
#include "game/tick/tick.hpp"
#include "support/game/ai/guard_worlds.hpp"

namespace {

using namespace gw::ai;
using gw::Vec3;

struct NoBrain final : StateHandlers {};

struct Level {
    std::unique_ptr<gw::world::World> world = gw::test::walled_world();
    NoBrain brain;
    Drones d;
    TickRefs refs;
    PlayerView view;

    explicit Level(std::int64_t guards) {
        refs.world = world.get();
        refs.state_handlers = &brain;
        view.eye = {0.0f, 1.6f, 0.0f};
        view.look = {0.0f, -0.1f, 1.0f};
        d.visible_cells = std::vector<std::uint8_t>{1, 0};
        for (std::int64_t i = 0; i < guards; ++i) {
            gw::objects::Drone g;
            g.in_play = 1;
            g.awake = 1;
            g.team = 1;
            g.health = 10.0f;
            g.started = 1;
            g.id = static_cast<std::uint64_t>(i);
            g.control_key = static_cast<std::uint64_t>(10000 - i);
            g.pos = {static_cast<float>(i % 16) - 8.0f, 0.0f, 4.0f + static_cast<float>(i / 16)};
            g.cell = static_cast<std::uint64_t>(i % 2);
            d.guards.push_back(g);
            d.spawned_guards.push_back(static_cast<std::uint64_t>(i));
        }
    }
};

void BM_GuardTicks(benchmark::State& state) {
    Level level(state.range(0));
    for (auto _ : state) level.d.tick(level.refs, level.view, nullptr);
}
BENCHMARK(BM_GuardTicks)->Arg(0)->Arg(1)->Arg(16)->Arg(64)->Arg(256)->Unit(benchmark::kMicrosecond);

}  // namespace
