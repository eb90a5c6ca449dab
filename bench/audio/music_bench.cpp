// The music stream and the voice shadow, each against a yardstick timed in the
// same run:
// - one feed that generates a full 30720-byte block (26880 frames) and sends
//   it, against decode_music_chunks of the same bytes alone (target: ratio ≤ 1.2);
// - one VoiceShadow::tick with 48 voices, in ns (aim ≤ 2 µs).
#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>

#include "best_of.hpp"

#include "audio/music_stream.hpp"
#include "audio/voice_shadow.hpp"
#include "support/audio/mix_kit.hpp"
#include "support/audio/music_kit.hpp"

namespace {

using gw::bench::best_of;
using namespace gw::audio;

// Full blocks all the way: no markers, data far beyond what the runs reach.
constexpr std::size_t TRACK_CHUNKS = 120 * 64;

void BM_FeedOfAFullBlockAgainstItsDecode(benchmark::State& state) {
    const MusicTrack track = gw::test::music_track({{0, 0, 0}}, {}, TRACK_CHUNKS);
    double feed = 0.0, decode = 0.0;
    for (auto _ : state) {
        // Each feed at the start of the next block drops the one played,
        // generates one block and sends one block of 26880 frames.
        std::vector<MixCommand> commands;
        MusicStream stream = MusicStream::create(track, 0, commands);
        std::uint64_t position = 0;
        feed = best_of(40, [&] {
            position += 26880;
            commands.clear();
            stream.feed(position, commands);
            benchmark::DoNotOptimize(commands.data());
        });
        if (commands.size() != 1) state.SkipWithError("the feed did not send one block");

        const std::span<const std::uint8_t> bytes = std::span(*track.data).subspan(0, 30720);
        gw::MusicDecodeState decoder;
        decode = best_of(40, [&] {
            std::vector<std::uint32_t> frames = gw::decode_music_chunks(decoder, bytes);
            benchmark::DoNotOptimize(frames.data());
        });
    }
    state.counters["feed_us"] = feed * 1e6;
    state.counters["decode_us"] = decode * 1e6;
    state.counters["ratio"] = feed / decode;  // target ≤ 1.2
}

void BM_ShadowTickWith48Voices(benchmark::State& state) {
    double tick = 0.0;
    for (auto _ : state) {
        VoiceShadow shadow;
        gw::test::MixBatch b;
        b.music_data(std::vector<StereoFrame>(1 << 20));
        // Long enough that no voice ends in the timed ticks (pitches below 1.6).
        const gw::test::SampleRef once = gw::test::constant_sample(1u << 22, 1);
        const gw::test::SampleRef looped = gw::test::constant_sample(4096, 1, 0);
        for (std::uint32_t v = 0; v < 48; ++v)
            b.key_on(v, v % 3 == 1 ? looped : once, {.pitch = 0x800 + 97 * v, .delay = v % 5 == 0 ? 0.01f : 0.0f});
        shadow.apply(b.take());
        tick = best_of(2000, [&] {
            std::vector<std::uint32_t> ended = shadow.tick();
            benchmark::DoNotOptimize(ended.data());
        });
    }
    state.counters["tick_ns"] = tick * 1e9;  // aim ≤ 2000
}

}  // namespace

BENCHMARK(BM_FeedOfAFullBlockAgainstItsDecode)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ShadowTickWith48Voices)->Unit(benchmark::kMillisecond)->Iterations(1);
