// Script objects and the script event runner.
//
// Targets: one tick of 64 armed script objects (four player contact spheres,
// 16 bound actor streams each, nothing touching) within 40 us; a run of 256
// mixed script events within 2x the same number of bare positioned plays in
// the same run.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "game/tick/tick.hpp"
#include "game/tick/script_events_run.hpp"
#include "game/script/script_object.hpp"
#include "support/game/script/script_world_fake.hpp"
#include "support/script/script_asm.hpp"

namespace {

using namespace gw::script;
using gw::test::ScriptAsm;

// Ties the table entry to the objects: the script is parsed and stored under this id, and both
// script_ids of every object name it.
constexpr std::uint32_t ID = 0x06007100;

void BM_ScriptObjectStep64(benchmark::State& state) {
    gw::objects::ScriptTable scripts;
    gw::test::ScriptFile file;
    file.length = 1000;
    for (std::uint32_t s = 0; s < 16; ++s)
        file.streams.push_back({0, 0, ScriptAsm{}.actor(100 + s, 1).wait(999).bytes()});
    file.keys.resize(1);
    scripts.entries[ID] = std::make_shared<const gw::NisScript>(file.parse(ID));
    ScriptScene scene;
    gw::Channels channels;
    gw::test::FakeScriptWorld world;
    world.record = false;
    // Keyed by the same 100 to 115 that the streams name as actors. These spheres sit at x 0 and
    // the player's at x 50, all of radius 0.5, so at least 49 units lie between them and no
    // contact can fire an object.
    for (std::uint32_t s = 0; s < 16; ++s) world.spheres[100 + s] = {0.0f, 1.0f, 0.0f, 0.5f};
    std::vector<ScriptEvent> events;
    std::vector<ScriptObject> objects(64);
    for (ScriptObject& o : objects) {
        o.script_ids = {ID, ID};
        o.trigger_mask = TRIGGER_CONTACT;
        o.channel = 9;
        o.state = 7;
        o.start_slot(scripts, scene, channels, world, 0, events);  // paused at its start: armed
    }
    const std::vector<std::array<float, 4>> spheres = {
        {50, 0, 0, 0.5f}, {50, 1, 0, 0.5f}, {50, 2, 0, 0.5f}, {50, 3, 0, 0.5f}};
    std::uint32_t frame = 1;
    for (auto _ : state) {
        for (ScriptObject& o : objects)
            o.step(scripts, scene, channels, world, frame, events, false, {spheres, 0, 0, true});
        events.clear();
        ++frame;
    }
    // A fired object would make the timing that of some other path, so the run is reported as an
    // error instead. All 64 objects are set up alike, and the first stands for the rest.
    if (objects[0].state != 1) state.SkipWithError("an object fired");
}
BENCHMARK(BM_ScriptObjectStep64);

std::vector<ScriptEvent> mixed_events(std::size_t count) {
    std::vector<ScriptEvent> out;
    // The count is checked once per round of eight events, so the last round may overshoot and the
    // resize below cuts it: 256 is exactly 32 rounds, while 10 would push 16 and keep 10.
    for (std::size_t i = 0; out.size() < count; ++i) {
        const auto k = static_cast<std::uint32_t>(i);
        out.push_back({ev::ScriptSound{0, 0x600, static_cast<std::uint8_t>(i % 8), 100 + k}});
        out.push_back({ev::CueSound{0, 200 + k}});
        out.push_back({ev::Footsteps{std::nullopt, {0, 4, 1}}});
        out.push_back({ev::Line{k, 30}});
        out.push_back({ev::Fade{30.0f, 0, 0}});
        out.push_back({ev::Command{{k}, 0x40}});
        // Names the slot number that the ScriptSound of five rounds earlier used: round 5 gives (5
        // + 3) % 8 = 0, as round 0 did. Rounds 0 to 4 name numbers 3 to 7, which no earlier round
        // has used.
        out.push_back({ev::StopScriptSounds{0x600, static_cast<std::uint8_t>((i + 3) % 8)}});
        out.push_back({ev::ScriptCamera{k, 1}});
    }
    out.resize(count);
    return out;
}

void BM_ScriptEventsRun256(benchmark::State& state) {
    gw::ai::Drones d;
    gw::ai::TickRefs refs;
    const std::vector<gw::ai::SoundRow> table(512);
    refs.sounds = &table;
    d.line_mode = 1;
    ActorEntity a;
    d.script_scene.entities.push_back({a});
    const std::vector<ScriptEvent> events = mixed_events(256);
    for (auto _ : state) {
        // Refilling the 256 events and emptying the lists is kept out of the timing. The bare
        // plays below pause in the same way, so the cost of pausing weighs on both sides of the
        // comparison.
        state.PauseTiming();
        d.script_events = events;
        d.sound_events.voices.clear();
        d.noises.clear();
        d.timed_lines.clear();
        d.line_requests.clear();
        d.script_sounds.clear();
        state.ResumeTiming();
        ScriptEvents::run(d, refs);
    }
}
BENCHMARK(BM_ScriptEventsRun256);

void BM_BarePlayAt256(benchmark::State& state) {
    gw::objects::SoundEvents sounds;
    for (auto _ : state) {
        state.PauseTiming();
        sounds.voices.clear();
        sounds.requests.clear();
        state.ResumeTiming();
        // One play for each of the 256 events, although only 64 of those are a ScriptSound or a
        // CueSound.
        for (std::uint32_t i = 0; i < 256; ++i) benchmark::DoNotOptimize(sounds.play_at(100 + i, {1, 2, 3}));
    }
}
BENCHMARK(BM_BarePlayAt256);

}  // namespace
