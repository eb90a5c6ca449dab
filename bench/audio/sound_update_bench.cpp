// The frame's sound update with the game source against the item step alone,
// in the same run and on the same state: 40 items on 48 voices and a playing
// music stream, the frame's requests a listener and a move of every item
// (target: ratio ≤ 1.5, aim ≤ 50 µs a frame).
#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>

#include "best_of.hpp"
#include "sound_layout.hpp"

#include "audio/sound_system.hpp"
#include "support/audio/music_kit.hpp"

namespace {

using gw::bench::best_of;
using namespace gw::audio;

GameFrameSound game_frame() {
    GameFrameSound f;
    f.zone = SoundZone{40, false};
    f.requests.emplace_back(SoundRequest::Listener{{0, 1.7f, 0}, {0, 0, -1}, {0, 1, 0}, {1, 0, 0}});
    for (std::uint32_t h = 1; h <= 40; ++h)
        f.requests.emplace_back(SoundRequest::Move{h, {static_cast<float>(h), 0, 3}});
    return f;
}

void BM_UpdateAgainstTheItemStep(benchmark::State& state) {
    SoundSystem s = gw::test::sound_system_with({{1, gw::bench::looping_bank()}});
    if (!gw::bench::lay_out_forty_items(s)) state.SkipWithError("the two items were not admitted");
    // Two minutes of music, longer than every frame the benchmark runs.
    s.set_music_table(gw::test::music_track({{0, 0, 0}}, {}, 32000 * 120 / 224), 1);
    s.queue_music_command({0, 1, 0});
    s.update(NoRequests{});
    if (!s.music_stream) state.SkipWithError("the music did not start");
    const GameFrameSound frame = game_frame();
    constexpr int FRAMES = 64;
    std::vector<MixCommand> batch;
    double update = 0.0, step = 0.0;
    for (auto _ : state) {
        update = best_of(20, [&] {
            for (int c = 0; c < FRAMES; ++c) s.update(frame);
        });
        step = best_of(20, [&] {
            for (int c = 0; c < FRAMES; ++c) {
                batch.clear();
                benchmark::DoNotOptimize(s.step_items(batch, {}));
            }
        });
    }
    if (s.items.size() != 40 || !s.music_stream) state.SkipWithError("the state did not hold");
    state.counters["update_us"] = update / FRAMES * 1e6;
    state.counters["step_us"] = step / FRAMES * 1e6;
    state.counters["ratio"] = update / step;  // target ≤ 1.5
}
BENCHMARK(BM_UpdateAgainstTheItemStep)->Unit(benchmark::kMicrosecond)->Iterations(1);

}  // namespace
