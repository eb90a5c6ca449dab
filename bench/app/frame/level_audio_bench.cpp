// The game audio step beside the simulation's own sound work, in the same
// run: one step with 64 zones around the listener, 256 queued sounds and 16
// fresh music commands, beside turning the same 256 queued sounds into
// commands alone (target: at most 1.5 times; aim: 20 µs a tick). Both start
// every iteration from the same queue, and the copy that restores it is timed
// alone too.
#include <cstdint>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "app/frame/level_audio.hpp"
#include "game/sim/sim.hpp"
#include "game/world/body.hpp"
#include "scene/scene.hpp"

namespace {

using namespace gw;

constexpr int ZONES = 64;
constexpr std::uint32_t SOUNDS = 256;
constexpr std::uint32_t MUSIC = 16;

// 256 queued sounds, half of them placed around the origin.
objects::SoundEvents queued_sounds() {
    objects::SoundEvents e;
    for (std::uint32_t i = 0; i < SOUNDS; ++i) {
        if (i % 2 == 0)
            e.play(100 + i);
        else
            e.play_at(100 + i, Vec3{static_cast<float>(i % 17), 0.5f, static_cast<float>(i % 13)});
    }
    return e;
}

scene::Scene bench_scene() {
    scene::Scene s;
    s.sim.emplace();
    world::Body body;
    body.position = {0.5f, 1.0f, 0.5f};
    body.heading = 0.3f;
    s.sim->local_slot.body = body;
    for (int i = 0; i < ZONES; ++i) {
        world::CelZone z;
        const float r = 2.0f + static_cast<float>(i);
        z.box_min = {-r, -r, -r};
        z.box_max = {r, r, r};
        z.sound = static_cast<std::int16_t>(i);
        s.cels.push_back(z);
    }
    return s;
}

std::vector<ai::MusicCommand> music_commands() {
    std::vector<ai::MusicCommand> m;
    for (std::uint32_t i = 0; i < MUSIC; ++i)
        m.push_back(i % 2 == 0 ? ai::MusicCommand::track(70 + i, 0) : ai::MusicCommand::start(3, 70 + i));
    return m;
}

void BM_RestoreQueue(benchmark::State& state) {
    const objects::SoundEvents queue = queued_sounds();
    objects::SoundEvents events;
    for (auto _ : state) {
        events = queue;
        benchmark::DoNotOptimize(events.voices.data());
    }
}
BENCHMARK(BM_RestoreQueue)->Unit(benchmark::kMicrosecond);

void BM_BuildCommandsAlone(benchmark::State& state) {
    const objects::SoundEvents queue = queued_sounds();
    const audio::SoundSystem sound = audio::SoundSystem::create();
    const world::Body body = *bench_scene().sim->local_slot.body;
    const Vec3 forward = body.view_dir();
    const std::array<Vec3, 4> listener{body.position, app::listener_left(forward), Vec3{0.0f, 1.0f, 0.0f}, forward};
    objects::SoundEvents events;
    for (auto _ : state) {
        events = queue;
        events.build_commands(std::span<const SfxOutput>{}, listener,
                              [&sound](std::uint32_t handle) { return sound.handle_live(handle); });
        benchmark::DoNotOptimize(events.commands.data());
        events.commands.clear();
    }
}
BENCHMARK(BM_BuildCommandsAlone)->Unit(benchmark::kMicrosecond);

void BM_StepGameAudio(benchmark::State& state) {
    const objects::SoundEvents queue = queued_sounds();
    scene::Scene s = bench_scene();
    app::LevelAudio audio;
    audio.sound_system = audio::SoundSystem::create();
    const std::vector<ai::MusicCommand> music = music_commands();
    if (!app::game_frame_sound(audio, s, {}).zone) state.SkipWithError("the listener stands in no zone");
    for (auto _ : state) {
        s.sim->drones.sound_events = queue;
        app::step_game_audio(audio, s, music);
        benchmark::DoNotOptimize(audio.sound_system->clock);
    }
}
BENCHMARK(BM_StepGameAudio)->Unit(benchmark::kMicrosecond);

}  // namespace
