// The scene's tick, `Scene::step`, against the same passes called one after
// another in a hand loop, on the regression kit's mission level and on its
// match arena with bots: both in the same run, on scenes built the same way
// and stepped the same number of ticks, so the ratio is the cost of going
// through the scene and the tick's dispatch (to stay within 1.05). Then the
// scene's tick with a music log of 100,000 records already handed over,
// against the same tick with an empty log: the hand-over must not scale with
// the log's length (to stay within 1.1). Each round checks that the hand loop
// left the simulation where the tick left it.
//
// Counters: microseconds per tick of each side, their ratio, and how many
// passes one traced tick of the level runs (a tick held by the level-start
// delay runs two).
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <utility>

#include "core/profiler.hpp"
#include "game/mp/mp_state.hpp"
#include "game/objects/sound_events.hpp"
#include "game/sim/component_hashes.hpp"
#include "game/sim/mp_bots_step.hpp"
#include "game/sim/mp_fx.hpp"
#include "game/sim/mp_pickups.hpp"
#include "game/sim/mp_respawn.hpp"
#include "game/sim/slot_record.hpp"
#include "game/sim/step_tick.hpp"
#include "game/world/body.hpp"
#include "scene/scene.hpp"
#include "scene/scene_step.hpp"
#include "support/scene/regression_kit.hpp"

namespace {

using namespace gw;
using StepClock = std::chrono::steady_clock;

// Ticks a scene is stepped before it is built afresh, so both sides walk the
// same stretch of the level's life.
constexpr int STEP_BENCH_TICKS = 600;
constexpr float HAND_TICK_SECONDS = 1.0f / 60.0f;
constexpr std::size_t LONG_MUSIC_LOG = 100'000;

// A sound system that takes what it is handed and does nothing with it.
class QuietAudio final : public scene::GameAudio {
public:
    void step(scene::Scene&, std::span<const ai::MusicCommand> fresh) override {
        benchmark::DoNotOptimize(fresh.data());
    }
};

// The tick's passes in their order, called directly: no trace, no scene.
// The seams that do nothing yet are left out.
void hand_tick(scene::Scene& scene, const sim::TickInput& input) {
    sim::Sim& sim = *scene.sim;
    prof_report();
    ProfScope total(sim::TICK_SCOPE);
    if (sim.drones.step_level_delay()) return;
    sim.player.retry_word[0] = input.request_bytes[sim::TickInput::MISSION_REQUEST];
    if (sim.mp) {
        sim.mp->tick_rules(HAND_TICK_SECONDS, sim.drones.rng);
        sim.mp->tick_phase(HAND_TICK_SECONDS, false, sim.drones.rng);
        sim::drain_match_sounds(sim, sim.drones.sound_events);
        for (std::size_t k = 0; k < sim::SLOT_COUNT; ++k) {
            const sim::PlayerSlot& slot = sim::slot_record(sim, k, sim.mp->local_slot);
            if (!slot.body) continue;
            mp::ScoreRecord& record = sim.mp->scores[k];
            record.present |= 1u;
            record.pos = slot.body->position;
        }
    }
    sim::respawn_slots(sim);
    sim::step_mp_bots(sim);
    const bool own_stream = !sim.player.replay_stream.active();
    if (sim.mp && own_stream) sim::mp_pickups(sim);
    sim.other_slots_stepped = false;
    sim.remote_inputs.reset();
    std::optional<Rng>& network = sim.player.replay_stream.parked;
    std::optional<Rng>& parked_own = sim.player.replay_stream.swapped_in;
    if (std::optional<Rng> stream = std::exchange(network, std::nullopt)) {
        parked_own = sim.drones.rng;
        sim.drones.rng = *stream;
    }
    sim.drones.dynamic_lights.step(sim.drones.channels, sim.drones.frame + 1, sim.drones.rng);
    sim.player.player_alive = sim.player.player_dead == 0 ? 1 : 0;
    sim::step_player_tick(sim, sim::TickScene{&scene.cel_graph, scene.cels}, sim::ControllerRecord{}, 0);
    if (parked_own) {
        network = sim.drones.rng;
        sim.drones.rng = *std::exchange(parked_own, std::nullopt);
    }
    if (!network) sim::step_mp_fx(sim, sim::mp_fx_tables(sim));
    objects::SoundEvents& sounds = sim.drones.sound_events;
    if (sim.local_slot.body) {
        for (const world::SoundAt& e : sim.local_slot.body->sounds_at) sounds.play_at(e.id, e.at);
        sim.local_slot.body->sounds_at.clear();
    }
    for (const world::SoundAt& e : sim.slot_body_events) sounds.play_at(e.id, e.at);
    sim.slot_body_events.clear();
    total.end();
}

double seconds_between(StepClock::time_point a, StepClock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

template <class Tick>
double timed_ticks(Tick&& tick) {
    const StepClock::time_point start = StepClock::now();
    for (int t = 0; t < STEP_BENCH_TICKS; ++t) tick();
    return seconds_between(start, StepClock::now());
}

void report(benchmark::State& state, double first, double second, std::int64_t rounds, const char* first_name,
            const char* second_name) {
    const double ticks = static_cast<double>(rounds) * STEP_BENCH_TICKS;
    if (ticks == 0) return;
    state.counters[first_name] = first / ticks * 1e6;
    state.counters[second_name] = second / ticks * 1e6;
    state.counters["ratio"] = second > 0 ? first / second : 0.0;
}

// The level's scene with its match (and the bots) started as a load starts it.
scene::Scene stepping_scene(const test::RegressionLevel& level) { return test::build_regression_match(level); }

std::size_t passes_of_a_tick(const test::RegressionLevel& level) {
    scene::Scene s = stepping_scene(level);
    if (!s.sim) return 0;
    sim::TickTrace trace;
    s.sim->tick_trace = &trace;
    sim::TickInput input;
    s.step(input, 0, 0, 0);
    s.sim->tick_trace = nullptr;
    return trace.passes.size();
}

// Both sides on fresh scenes of the same level each round, the side that
// goes first alternating.
void step_against_hand_loop(benchmark::State& state, const test::RegressionLevel& level) {
    double through_scene = 0, by_hand = 0;
    std::int64_t rounds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        scene::Scene stepped = stepping_scene(level);
        scene::Scene handed = stepping_scene(level);
        state.ResumeTiming();
        if (!stepped.sim || !handed.sim) {
            state.SkipWithError("the kit level built no simulation");
            return;
        }
        auto scene_side = [&] {
            return timed_ticks([&] {
                sim::TickInput input;
                stepped.step(input, 0, 0, 0);
            });
        };
        auto hand_side = [&] {
            return timed_ticks([&] {
                const sim::TickInput input;
                hand_tick(handed, input);
            });
        };
        if (rounds % 2 == 0) {
            through_scene += scene_side();
            by_hand += hand_side();
        } else {
            by_hand += hand_side();
            through_scene += scene_side();
        }
        ++rounds;
        // The hand loop is only a yardstick while it computes what the tick does.
        state.PauseTiming();
        const std::uint64_t local = stepped.sim->mp ? stepped.sim->mp->local_slot : 0;
        const bool same = sim::component_hashes_all(*stepped.sim, local) == sim::component_hashes_all(*handed.sim, local);
        state.ResumeTiming();
        if (!same) {
            state.SkipWithError("the hand loop no longer runs the tick's passes");
            return;
        }
    }
    report(state, through_scene, by_hand, rounds, "us_per_tick_step", "us_per_tick_hand");
    state.counters["passes"] = static_cast<double>(passes_of_a_tick(level));
}

void BM_SceneStepMission(benchmark::State& state) {
    static const test::RegressionLevel level = test::mission_level();
    step_against_hand_loop(state, level);
}
BENCHMARK(BM_SceneStepMission)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_SceneStepArenaBots(benchmark::State& state) {
    static const test::RegressionLevel level = test::match_arena();
    step_against_hand_loop(state, level);
}
BENCHMARK(BM_SceneStepArenaBots)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_SceneStepArena15Bots(benchmark::State& state) {
    static const test::RegressionLevel level = test::match_arena_with_bots(15);
    step_against_hand_loop(state, level);
}
BENCHMARK(BM_SceneStepArena15Bots)->Unit(benchmark::kMillisecond)->Iterations(20);

// The mission level with a sound system stepped each tick: a log of 100,000
// records already handed over against an empty one.
void BM_SceneStepMusicLog(benchmark::State& state) {
    static const test::RegressionLevel level = test::mission_level();
    double long_log = 0, empty_log = 0;
    std::int64_t rounds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        scene::Scene full = test::build_regression(level);
        scene::Scene empty = test::build_regression(level);
        state.ResumeTiming();
        if (!full.sim || !empty.sim) {
            state.SkipWithError("the kit level built no simulation");
            return;
        }
        full.sound = std::make_unique<QuietAudio>();
        empty.sound = std::make_unique<QuietAudio>();
        full.sim->drones.music_director.commands.assign(LONG_MUSIC_LOG, ai::MusicCommand::track(1, 0));
        full.sound->music_cursor = LONG_MUSIC_LOG;
        auto full_side = [&] {
            return timed_ticks([&] {
                sim::TickInput input;
                full.step(input, 0, 0, 0);
            });
        };
        auto empty_side = [&] {
            return timed_ticks([&] {
                sim::TickInput input;
                empty.step(input, 0, 0, 0);
            });
        };
        if (rounds % 2 == 0) {
            long_log += full_side();
            empty_log += empty_side();
        } else {
            empty_log += empty_side();
            long_log += full_side();
        }
        ++rounds;
    }
    report(state, long_log, empty_log, rounds, "us_per_tick_long_log", "us_per_tick_empty_log");
}
BENCHMARK(BM_SceneStepMusicLog)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
