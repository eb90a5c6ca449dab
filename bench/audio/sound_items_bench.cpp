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

#include "audio/sound_system.hpp"
#include "formats/sound/vag.hpp"
#include "support/audio/sfx_kit.hpp"

namespace {

using gw::bench::best_of;
using namespace gw::audio;

// Sound 1 loops on a single voice, sound 2 loops on a pair.
gw::test::SfxBank looping_bank() {
    gw::test::SfxBank b;
    gw::test::ByteVec data = gw::test::one_shot(8);
    data[1] = 0x04;
    data[7 * 16 + 1] = 0x03;
    b.sample(data, 1);
    b.sound(1, gw::test::sfx_params(0, 0, 10, 2));
    b.sound(2, gw::test::sfx_params(1, 0, 10, 2));
    return b;
}

void BM_StepItemsAgainstTheirGains(benchmark::State& state) {
    SoundSystem s = gw::test::sound_system_with({{1, looping_bank()}});
    std::vector<MixCommand> batch;
    // 8 pairs and 32 singles: 40 items, 48 voices. Admission would steal
    // beyond its voice budget, so the items are laid out by hand from one
    // admitted item of each kind.
    s.play(batch, 2, gw::Vec3{0, 0, 3}, 1, std::nullopt);
    s.play(batch, 1, gw::Vec3{0, 0, 3}, 1, std::nullopt);
    if (s.items.size() != 2) state.SkipWithError("the two items were not admitted");
    const SoundItem single = s.items[0], pair = s.items[1];
    const VoiceSlot slot = s.voice_slots[0];
    s.items.clear();
    std::uint32_t next = 0;
    for (int i = 0; i < 40; ++i) {
        SoundItem item = i < 8 ? pair : single;
        item.world_position = {i * 1000, 0, 3000};
        item.voices[0] = next;
        VoiceSlot& main = s.voice_slots[next] = slot;
        main.voice = next++;
        if (i < 8) {
            main.link = VoiceSlot::PAIR_MAIN;
            main.partner = next;
            s.voice_slots[next] = slot;
            s.voice_slots[next].voice = next;
            ++next;
        }
        s.items.push_back(item);
    }
    constexpr int STEPS = 64;
    double step = 0.0, gains = 0.0;
    for (auto _ : state) {
        step = best_of(20, [&] {
            for (int c = 0; c < STEPS; ++c) {
                batch.clear();
                benchmark::DoNotOptimize(s.step_items(batch, {}));
            }
        });
        gains = best_of(20, [&] {
            for (int c = 0; c < STEPS; ++c)
                for (std::size_t v = 0; v < 48; ++v) {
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
    const SfxDef& def = *find_sfx_def(s.banks(), s.preferred_bank(), 1)->second;
    const std::array<VoiceSlot, VOICE_COUNT> free_slots = s.voice_slots;
    std::vector<MixCommand> batch;
    s.play(batch, 1, std::nullopt, 1, std::nullopt);
    const SoundItem fresh = s.items.front();

    double start = std::numeric_limits<double>::max(), decode = 0.0;
    for (auto _ : state) {
        for (int r = 0; r < 20; ++r) {
            s.stream_cache.clear();
            s.voice_slots = free_slots;
            s.items = {fresh};
            s.items.front().voices.fill(std::nullopt);
            batch.clear();
            const auto t0 = std::chrono::steady_clock::now();
            const bool started = s.start_variant(batch, 0, def.variants[0], 0);
            const auto t1 = std::chrono::steady_clock::now();
            if (!started) state.SkipWithError("the stream did not start");
            start = std::min(start, std::chrono::duration<double>(t1 - t0).count());
        }
        decode = best_of(20, [&] {
            auto bytes = gw::stream_data(*streams.data, streams.table[0]);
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
