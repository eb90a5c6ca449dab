// The sound system's frame step and its speech start, each against its
// yardstick in the same run:
// - step_items with 40 items and 48 sounding voices against 48 voice_gains
//   calls alone (target: ratio ≤ 2);
// - start_variant of a 10 s speech stream on its first use against
//   stream_data + decode_adpcm of the same stream alone (target: ratio ≤ 1.2).
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <limits>
#include <vector>

#include <benchmark/benchmark.h>

#include "best_of.hpp"
#include "sound_layout.hpp"

#include "audio/sound_system.hpp"
#include "formats/sound/vag.hpp"
#include "support/audio/sfx_kit.hpp"

namespace {

using gw::bench::best_of;
using namespace gw::audio;

// Times two steps of the sound system on prepared state and reports each as a ratio to a smaller
// piece of work timed beside it. The item step and its gains run on the same laid-out system, so
// the layout must succeed first. The speech start needs its state put back before each run, so it
// keeps its own clock and leaves only its yardstick to best_of.
void BM_StepItemsAgainstTheirGains(benchmark::State& state) {
    SoundSystem s = gw::test::sound_system_with({{1, gw::bench::looping_bank()}});
    std::vector<MixCommand> batch;
    if (!gw::bench::lay_out_forty_items(s)) state.SkipWithError("the two items were not admitted");
    constexpr int STEPS = 64;
    double step = 0.0, gains = 0.0;
    for (auto _ : state) {
        step = best_of(20, [&] {
            for (int c = 0; c < STEPS; ++c) {
                // Emptied before each step so that commands do not pile up from one step to the
                // next; the vector keeps its capacity.
                batch.clear();
                benchmark::DoNotOptimize(s.step_items(batch, {}));
            }
        });
        gains = best_of(20, [&] {
            for (int c = 0; c < STEPS; ++c)
                for (std::size_t v = 0; v < 48; ++v) {
                    // With 40 items, v from 40 to 47 wraps to items 0 to 7. Those are the pairs in
                    // the layout, so they are computed twice, once for each of their two voices: 8
                    // × 2 + 32 = 48.
                    std::array<float, 3> g = s.voice_gains(s.items[v % s.items.size()], 0);
                    benchmark::DoNotOptimize(g);
                }
        });
    }
    state.counters["step_us"] = step / STEPS * 1e6;
    state.counters["gains48_us"] = gains / STEPS * 1e6;
    state.counters["ratio"] = step / gains;  // target ≤ 2
}

void BM_SpeechStartAgainstItsDecode(benchmark::State& state) {
    gw::test::SfxBank b;
    gw::SfxParams p = gw::test::sfx_params(0, 0, 10, 2);
    p.voices[0].sample = -1;
    b.sound(1, p);
    SoundSystem s = gw::test::sound_system_with({{1, b}});
    // 10 s at the stream pitch 0x759 (about 22 kHz): 7888 blocks of 28 samples.
    const std::size_t blocks[] = {7888};
    gw::test::add_speech_streams(s, blocks);
    const Streams& streams = *s.streams();
    // The lookup result is dereferenced without a check, which relies on sound 1 having been added
    // to the bank above.
    const SfxDef& def = *find_sfx_def(s.banks(), s.preferred_bank(), 1)->second;
    // Copied before play runs, so that each timed start can begin from the slots as they were with
    // nothing playing.
    const std::array<VoiceSlot, VOICE_COUNT> free_slots = s.voice_slots;
    std::vector<MixCommand> batch;
    s.play(batch, 1, std::nullopt, 1, std::nullopt);
    const SoundItem fresh = s.items.front();

    // Starts at the largest double so that the first measured run replaces it.
    double start = std::numeric_limits<double>::max(), decode = 0.0;
    for (auto _ : state) {
        for (int r = 0; r < 20; ++r) {
            // Without this only the first run would be a first use; later ones could find the
            // stream already cached.
            s.stream_cache.clear();
            s.voice_slots = free_slots;
            // Puts back the one item saved after play, then strips its voices, so that
            // start_variant works on item 0 with none assigned.
            s.items = {fresh};
            s.items.front().voices.fill(std::nullopt);
            batch.clear();
            const auto t0 = std::chrono::steady_clock::now();
            const bool started = s.start_variant(batch, 0, def.variants[0], 0);
            const auto t1 = std::chrono::steady_clock::now();
            // Checked after the second clock reading, so the test is not part of the measured
            // time.
            if (!started) state.SkipWithError("the stream did not start");
            start = std::min(start, std::chrono::duration<double>(t1 - t0).count());
        }
        decode = best_of(20, [&] {
            auto bytes = gw::stream_data(*streams.data, streams.table[0]);
            // The decode allocates its sample vector inside the closure, so that cost counts in
            // the yardstick too.
            std::vector<std::int16_t> samples = gw::decode_adpcm(*bytes);
            benchmark::DoNotOptimize(samples.data());
        });
    }
    state.counters["start_ms"] = start * 1e3;
    state.counters["decode_ms"] = decode * 1e3;
    state.counters["ratio"] = start / decode;  // target ≤ 1.2
}

}  // namespace

BENCHMARK(BM_StepItemsAgainstTheirGains)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_SpeechStartAgainstItsDecode)->Unit(benchmark::kMillisecond)->Iterations(1);
