// The script player.
//
// Targets: a normal tick of a 16-stream script within 5 us; a spline key
// sample within 2x a straight-line one in the same run; the fast-forward of a
// skipped 1,000-frame 16-stream script, one tick, within 5 ms. The looping run
// reports how many entities and sub-players 216,000 ticks (an hour) leave.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "game/script/script_player.hpp"
#include "support/game/script/script_world_fake.hpp"
#include "support/script/script_asm.hpp"

namespace {

using namespace gw::script;
using gw::test::ScriptAsm;
using gw::test::ScriptKey;

// Builds scripts in memory and times how the player runs them, through whole ticks or by calling
// the key sampler directly. Each benchmark sets up a Level, which owns the script table, scene,
// channels, fake world and sub-players that every tick shares. A script must be added before it is
// started, since starting looks it up by id and puts a fresh player in place of the old one. Work
// that prepares a run is kept outside the timed part.
constexpr std::uint32_t ID = 0x06007000, SUB = 0x06007001;

// Key i sits at frame i * spacing, so the last one is at (count - 1) * spacing: 64 keys spaced
// 1000 apart end at 63000, past the end of a 60000-frame script.
std::vector<ScriptKey> track(int count, float spacing) {
    std::vector<ScriptKey> keys;
    for (int i = 0; i < count; ++i) {
        ScriptKey k;
        k.frame = static_cast<float>(i) * spacing;
        k.position = {static_cast<float>(i), static_cast<float>(i % 3), -static_cast<float>(i)};
        const float s = 0.1f * static_cast<float>(i % 7);
        k.rotation = {s, 0.2f, -s, 0.9f};
        k.a = 1.0f + 0.1f * static_cast<float>(i % 4);
        keys.push_back(k);
    }
    return keys;
}

struct Level {
    gw::objects::ScriptTable scripts;
    ScriptScene scene;
    gw::Channels channels;
    gw::test::FakeScriptWorld world;
    SubPlayers subs;
    std::vector<ScriptEvent> events;
    ScriptPlayer player;

    Level() { world.record = false; }
    void add(std::uint32_t id, const gw::test::ScriptFile& f) {
        scripts.entries[id] = std::make_shared<const gw::NisScript>(f.parse(id));
    }
    // Replaces only the player. The scene, channels and sub-players keep what earlier runs left,
    // so a caller that needs a clean scene must reset it.
    void start(std::uint32_t id, std::uint8_t state) {
        player = new_sub_player(scripts.entries.at(id), ScriptPlayer{});
        player.depth = 0;
        player.number = 1;
        player.state = state;
    }
    // The list is emptied first, so it holds one tick's events at most and does not grow over a
    // long run.
    std::uint32_t tick(std::uint32_t frame) {
        events.clear();
        return run_level_script(player, subs, scripts, scene, channels, world, frame, events);
    }
};

// 16 streams: actors on spline and straight tracks (some hung from stream 0), a
// camera, a point entity and an animated object, over `length` frames.
gw::test::ScriptFile sixteen_streams(std::uint16_t length) {
    gw::test::ScriptFile f;
    f.length = length;
    f.keys = track(64, static_cast<float>(length) / 60.0f);
    for (std::uint8_t s = 0; s < 16; ++s) {
        ScriptAsm a;
        if (s == 13)
            a.camera(0, 64, true);
        else if (s == 14)
            a.point(1, 0);
        else if (s == 15)
            a.anim(0x77, 1, 0);
        else
            a.actor(0x100u + s, 0x10, {1, 2}, s % 4 == 1 ? std::optional<std::uint8_t>{0} : std::nullopt, s % 2 == 0);
        // With a length of 1000 the wait is for frame 500 and the end at 999, the script's last
        // frame.
        a.line(s, 10)
            .wait(static_cast<std::uint16_t>(length / 2))
            .line(s, 20)
            .end(static_cast<std::uint16_t>(length - 1));
        // Key ranges overlap and include their last index: stream 15 takes keys 45 to 61, inside
        // the 64 made above.
        f.streams.push_back({static_cast<std::uint16_t>(s * 3), static_cast<std::uint16_t>(s * 3 + 16), a.bytes()});
    }
    return f;
}

void BM_NormalTick16Streams(benchmark::State& state) {
    Level level;
    level.world.frames[0x77] = 1000;
    level.add(ID, sixteen_streams(60000));
    level.start(ID, STATE_PLAYING);
    std::uint32_t frame = 0;
    for (auto _ : state) {
        // Restarts 1000 frames before the script's end, with the clock stopped, so neither the
        // ending nor the restart is timed.
        if (level.player.time > 59000.0f) {
            state.PauseTiming();
            level.start(ID, STATE_PLAYING);
            state.ResumeTiming();
        }
        benchmark::DoNotOptimize(level.tick(frame++));
    }
}
BENCHMARK(BM_NormalTick16Streams);

void sample(benchmark::State& state, bool spline) {
    Level level;
    gw::test::ScriptFile f;
    f.length = 1000;
    f.keys = track(32, 30.0f);
    f.streams = {{0, 31, {}}};
    level.add(ID, f);
    level.start(ID, STATE_PLAYING);
    // Set after the start, which builds the streams anew. This flag is the sole difference between
    // the two sampling benchmarks.
    level.player.streams[0].key_flags = spline ? 0x02 : 0;
    float now = 0.0f;
    for (auto _ : state) {
        level.player.streams[0].now = now;
        // The last key is at 31 * 30 = 930, so the sweep from 0 to 950 also samples a little past
        // it.
        now = now >= 950.0f ? 0.0f : now + 1.0f;
        benchmark::DoNotOptimize(sample_stream_keys(level.player, 0));
    }
}
void BM_SampleLinear(benchmark::State& state) { sample(state, false); }
void BM_SampleSpline(benchmark::State& state) { sample(state, true); }
BENCHMARK(BM_SampleLinear);
BENCHMARK(BM_SampleSpline);

void BM_FastForwardSkipped1000Frames(benchmark::State& state) {
    Level level;
    level.add(ID, sixteen_streams(1000));
    std::uint64_t passes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Starting again would leave the previous iteration's entities in the scene.
        level.scene = {};
        level.start(ID, STATE_PLAYING);
        // The script's first tick runs untimed, so the timed one starts from streams already under
        // way.
        level.tick(0);
        level.player.fade = 2.0f;  // the skip fade is over: the next tick fast-forwards
        level.player.fade_length = 1;
        level.player.skip = SKIP_ALLOWED | SKIP_STARTED;
        state.ResumeTiming();
        passes += level.tick(1);
    }
    // Divides the summed return values by the iterations, giving the passes of one fast-forward.
    state.counters["passes"] = benchmark::Counter(static_cast<double>(passes), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_FastForwardSkipped1000Frames)->Unit(benchmark::kMillisecond);

// A looping script that rebinds an actor, a camera and a nested script on every loop.
void BM_LoopingHour(benchmark::State& state) {
    for (auto _ : state) {
        Level level;
        gw::test::ScriptFile sub;
        sub.length = 30;
        // This script has no keys, so its range runs from 1 to 0, the last before the first.
        sub.streams = {{1, 0, ScriptAsm{}.actor(5, 0x10).end(29).bytes()}};
        level.add(SUB, sub);
        gw::test::ScriptFile f;
        f.length = 120;
        f.keys = track(8, 15.0f);
        // Each stream releases what it bound before its end at 119, at 100, 110 and 90, so the
        // next loop binds afresh.
        f.streams = {{0, 7, ScriptAsm{}.actor(1, 0x10).wait(100).release_actor().end(119).bytes()},
                     {0, 7, ScriptAsm{}.camera(0, 8).wait(110).camera_end().end(119).bytes()},
                     {0, 7, ScriptAsm{}.nested(SUB).wait(90).release_nested().end(119).bytes()}};
        level.add(ID, f);
        level.start(ID, STATE_PLAYING | STATE_LOOPING);
        for (std::uint32_t t = 0; t < 216000; ++t) level.tick(t);
        // Read after the last tick, so the counts show what remains; a leak on each loop would
        // make them large.
        state.counters["entities"] = static_cast<double>(level.scene.entities.size());
        state.counters["sub_players"] = static_cast<double>(level.subs.size());
    }
}
BENCHMARK(BM_LoopingHour)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
