// The bots' step of a match in full play: one human and 15 bots (or 5, to
// show the cost grows with the bots and nothing else) on the open arena,
// with 0, 50 or 200 pick-ups besides the four standard ones, firing,
// walking and planning routes. BrainStep and MarkTargets measure one bot's
// brain step and its sight marking in the same state.
// Targets: StepMpBots/15 at most 0.3 ms for every pick-up count;
// StepMpBots 15 bots at most 3.5x 5 bots; BrainStep at most 5x MarkTargets.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>

#include "game/mp/bots/bot_brain.hpp"
#include "game/mp/bots/bot_objectives.hpp"
#include "game/sim/mp_bots_step.hpp"
#include "support/game/mp/bots_match_kit.hpp"

namespace {

namespace bm = gw::test::bots_match;

// A match that has played a while, so the bots hold goals and opponents.
gw::sim::Sim warmed(std::uint32_t bots, std::size_t pickups) {
    gw::sim::Sim s = bm::make_sim(gw::mp::SCENARIO_KILLS, bots, pickups);
    for (std::uint32_t t = 1; t <= 300; ++t) {
        s.drones.frame = t;
        gw::sim::step_mp_bots(s);
    }
    return s;
}

void StepMpBots(benchmark::State& state) {
    gw::sim::Sim s = warmed(static_cast<std::uint32_t>(state.range(0)), static_cast<std::size_t>(state.range(1)));
    std::uint32_t t = 301;
    for (auto _ : state) {
        s.drones.frame = t++;
        gw::sim::step_mp_bots(s);
    }
}
BENCHMARK(StepMpBots)->Args({15, 0})->Args({15, 50})->Args({15, 200})->Args({5, 0})->Unit(benchmark::kMicrosecond);

// One bot's context as the step builds it.
struct OneBot {
    gw::sim::Sim sim = warmed(15, 50);
    gw::mp::BotContext ctx;
    gw::mp::BotObjectives snapshot;
    OneBot() {
        snapshot = gw::mp::build_bot_objectives(*sim.mp);
        const auto targets = gw::sim::build_bot_targets(sim);
        ctx.targets.assign(targets.begin(), targets.end());
        ctx.pickups = &sim.bot_pickups;
        ctx.slot = 1;
        ctx.objectives = &snapshot;
        ctx.weapons = sim.bot_weapons ? &*sim.bot_weapons : nullptr;
        ctx.world = sim.world.get();
        ctx.body_world = sim.world.get();
        ctx.walk = &sim.slot_walk;
        ctx.scenario = sim.mp->setup.scenario;
    }
};

void BrainStep(benchmark::State& state) {
    OneBot one;
    const gw::mp::MpBot start = one.sim.mp->bots[0];
    gw::Rng rng = one.sim.drones.rng;
    for (auto _ : state) {
        gw::mp::MpBot bot = start;
        gw::mp::BotBrain::step(bot, one.ctx, rng, true);
        benchmark::DoNotOptimize(bot.brain_state);
    }
}
BENCHMARK(BrainStep);

void MarkTargets(benchmark::State& state) {
    OneBot one;
    const gw::mp::MpBot start = one.sim.mp->bots[0];
    for (auto _ : state) {
        gw::mp::MpBot bot = start;
        bot.mark_targets(1, 1, false, *one.sim.world, one.ctx.targets, false);
        benchmark::DoNotOptimize(bot.visibility);
    }
}
BENCHMARK(MarkTargets);

}  // namespace
