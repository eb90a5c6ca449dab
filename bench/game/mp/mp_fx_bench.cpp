// The match's effects of one busy tick.
//
// Targets: `step_mp_fx` with 64 events at most 30 µs, and at most 3 times 64
// `SoundEvents::play_at` calls alone (the counter "ratio"). Two ticks: a busy
// one (argument 0: bot shots with lights, sounds and tracers, world impacts,
// flesh puffs, slot shots with their muzzle effect and smoke, hits on the
// local player) and one of plain bot shots (argument 1), each of which plays
// one sound beside its light and tracer.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "game/objects/sound_events.hpp"
#include "game/sim/mp_fx.hpp"
#include "support/game/mp/fx_kit.hpp"

namespace {

using namespace gw;
using namespace test::fx_weapon;

constexpr std::size_t EVENTS = 64;

std::vector<mp::MpFxEvent> tick_events(std::int64_t kind) {
    std::vector<mp::MpFxEvent> events;
    for (std::size_t i = 0; events.size() < EVENTS; ++i) {
        const std::uint64_t bot = 3 + i % 4;
        switch (kind == 0 ? i % 8 : 0) {
            case 0: events.push_back(test::bot_fx(0, bot, BOT_GUN)); break;
            case 1: events.push_back(test::bot_fx(1, bot, IMPACT_GUN)); break;
            case 2: events.push_back(test::bot_fx(3, bot, BOT_GUN, 3 + (i + 1) % 4, 1.0f)); break;
            case 3: events.push_back(test::slot_fx(0, 1, LIT_GUN)); break;
            case 4: events.push_back(test::bot_fx(1, bot, DUST_GUN)); break;
            case 5: events.push_back(test::hit_fx(0, 2, 4.0f)); break;
            case 6: events.push_back(test::slot_fx(1, 2, DARK_GUN)); break;
            default: events.push_back(test::bot_fx(0, bot, QUIET_GUN)); break;
        }
    }
    return events;
}

sim::Sim busy_match() {
    sim::Sim s = test::fx_sim(3);
    for (std::uint64_t b = 3; b < 7; ++b)
        s.mp->bots.push_back(
            test::damage_bot(b, static_cast<std::uint16_t>(b - 3), {2.0f * static_cast<float>(b), 2.0f, 0.0f}));
    return s;
}

// What one tick's effects left, so that every timed tick starts alike.
void clear_effects(sim::Sim& s) {
    ai::Drones& d = s.drones;
    d.sound_events = {};
    d.dynamic_lights.lights.clear();
    d.particles.particles.clear();
    d.player_bullets.clear();
    d.tracers.clear();
    d.effects = {};
    s.mp_fx.tracers.clear();
    s.mp_fx.sound_record.clear();
    s.mp_fx.delayed.clear();
}

double seconds_of(auto&& f) {
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double step_once(sim::Sim& s, const test::FxLevel& level, const std::vector<mp::MpFxEvent>& events) {
    clear_effects(s);
    s.mp_fx.events = events;
    return seconds_of([&] { sim::step_mp_fx(s, level.tables()); });
}

double play_at_once(objects::SoundEvents& sounds) {
    sounds = {};
    return seconds_of([&] {
        for (std::size_t i = 0; i < EVENTS; ++i)
            benchmark::DoNotOptimize(sounds.play_at(0x123, {static_cast<float>(i), 1.0f, 0.0f}));
    });
}

void BM_MpFxStep64Events(benchmark::State& state) {
    sim::Sim s = busy_match();
    const test::FxLevel level;
    const std::vector<mp::MpFxEvent> events = tick_events(state.range(0));
    for (auto _ : state) state.SetIterationTime(step_once(s, level, events));
    state.counters["particles"] = static_cast<double>(s.drones.particles.particles.size());
    state.counters["sounds"] = static_cast<double>(s.mp_fx.sound_record.size());
}
BENCHMARK(BM_MpFxStep64Events)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_PlayAt64(benchmark::State& state) {
    objects::SoundEvents sounds;
    for (auto _ : state) state.SetIterationTime(play_at_once(sounds));
}
BENCHMARK(BM_PlayAt64)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_MpFxStepVsPlayAt(benchmark::State& state) {
    sim::Sim s = busy_match();
    const test::FxLevel level;
    const std::vector<mp::MpFxEvent> events = tick_events(state.range(0));
    objects::SoundEvents sounds;
    double step = 0.0, play = 0.0;
    for (auto _ : state) {
        step += step_once(s, level, events);
        play += play_at_once(sounds);
    }
    state.counters["ratio"] = step / play;
}
BENCHMARK(BM_MpFxStepVsPlayAt)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
