// Movie decode pool speed. One chunk through a worker (its bytes joined from
// the prefix, the filtered lead-in and the chunk, decoded, queued) against the
// decoder alone on the same bytes: the pool's own cost must stay small beside
// the decoding, and one worker's pictures per second say how many cores a
// movie needs. The chunk index and the lead-in filter, run over a whole
// movie's video, against plain std::search scans for the same start codes.
// The player's sound callback on one 512-frame stereo buffer against a plain
// interpolation loop over the same samples (aim: within 2x), and as reports the
// conversion of a 640 x 480 picture for display (aim: 1 ms, on the window's
// thread) and the decoding of 60 s of stereo ADPCM when a movie starts (aim: 20 ms).
#include <algorithm>
#include <array>
#include <cstdint>
#include <atomic>
#include <cmath>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "platform/mpeg_decoder.hpp"
#include "support/movie/movie_tools.hpp"
#include "support/temp_dir.hpp"
#include "formats/movie/mpeg2.hpp"
#include "formats/movie/pss.hpp"
#include "ui/movie_player.hpp"
#include "ui/movie_pool.hpp"

namespace gw::ui {
namespace {

// A 640 x 480 movie with GOPs of 15 and B pictures, so a chunk past the first
// holds 15 pictures behind an open GOP's lead-in.
struct ChunkCase {
    std::shared_ptr<DecodeShared> shared;  // holding that one chunk
    std::vector<std::uint8_t> joined;      // what the worker hands the decoder
    std::uint64_t pictures = 0;
};

const ChunkCase& chunk_case() {
    static const ChunkCase made = [] {
        ChunkCase c;
        test::TempDir dir;
        auto es = test::ffmpeg_mpeg2_stream(
            dir, test::IndexedStream{.width = 640, .height = 480, .frames = 45, .gop = 15, .source = "testsrc2"});
        if (!es) return c;
        auto index = build_chunk_index(*es, "BENCH.PSS");
        if (!index || index->chunks.size() < 2) return c;
        const GopChunk chunk = index->chunks[1];
        c.shared = std::make_shared<DecodeShared>();
        c.shared->prefix.assign(es->begin(), es->begin() + static_cast<std::ptrdiff_t>(index->prefix_length));
        c.shared->video = std::move(*es);
        c.shared->chunks = {chunk};
        c.pictures = chunk.pictures;
        c.joined = c.shared->prefix;
        const Bytes video = c.shared->video;
        if (chunk.lead_in) {
            const auto lead =
                lead_in_bytes(video.subspan(chunk.lead_in->first, chunk.lead_in->second - chunk.lead_in->first));
            c.joined.insert(c.joined.end(), lead.begin(), lead.end());
        }
        c.joined.insert(c.joined.end(), video.begin() + static_cast<std::ptrdiff_t>(chunk.start),
                        video.begin() + static_cast<std::ptrdiff_t>(chunk.end));
        return c;
    }();
    return made;
}

void BM_WorkerOneChunk(benchmark::State& state) {
    const ChunkCase& c = chunk_case();
    if (!c.shared) {
        state.SkipWithError("ffmpeg is not installed or cannot encode MPEG-2");
        return;
    }
    const auto stop = std::make_shared<std::atomic<bool>>(false);
    for (auto _ : state) {
        auto [tx, rx] = platform::make_channel<FrameMessage>();
        decode_worker(c.shared, stop, 0, std::move(tx));
        std::uint64_t got = 0;
        for (auto r = rx.try_receive(); std::holds_alternative<FrameMessage>(r); r = rx.try_receive())
            got += std::get<FrameMessage>(r).kind == FrameMessage::Kind::Picture ? 1 : 0;
        if (got != c.pictures) state.SkipWithError("the worker lost pictures");
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(c.pictures));
}
BENCHMARK(BM_WorkerOneChunk)->Unit(benchmark::kMillisecond);

void BM_DecoderAloneOneChunk(benchmark::State& state) {
    const ChunkCase& c = chunk_case();
    if (!c.shared) {
        state.SkipWithError("ffmpeg is not installed or cannot encode MPEG-2");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(platform::decode_mpeg_video(c.joined));
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(c.pictures));
}
BENCHMARK(BM_DecoderAloneOneChunk)->Unit(benchmark::kMillisecond);

// 10 MB laid out like a movie's video: entropy-coded bytes (random), a
// picture every 20 KB with its type, a GOP of 15 pictures.
const std::vector<std::uint8_t>& big_stream() {
    static const std::vector<std::uint8_t> es = [] {
        constexpr std::size_t BYTES = 10u << 20, PICTURE = 20000;
        std::vector<std::uint8_t> out(BYTES);
        std::uint32_t s = 12345;
        for (auto& b : out) {
            s = s * 1103515245u + 12345u;
            b = static_cast<std::uint8_t>(s >> 24);
        }
        for (std::size_t at = 0, n = 0; at + 20 <= BYTES; at += PICTURE, ++n) {
            std::size_t p = at;
            if (n % 15 == 0) {
                const std::array<std::uint8_t, 8> gop = {0x00, 0x00, 0x01, 0xB8, 0x00, 0x08, 0x00, 0x00};
                std::copy(gop.begin(), gop.end(), out.begin() + static_cast<std::ptrdiff_t>(p));
                p += gop.size();
            }
            const std::uint8_t type = static_cast<std::uint8_t>(n % 15 == 0 ? 1 : n % 3 == 0 ? 2 : 3);
            const std::array<std::uint8_t, 6> code = {0x00, 0x00, 0x01,
                                                      0x00, 0x00, static_cast<std::uint8_t>(type << 3)};
            std::copy(code.begin(), code.end(), out.begin() + static_cast<std::ptrdiff_t>(p));
        }
        return out;
    }();
    return es;
}

// Every start of `code` by std::search, as a plain scan would find them.
std::uint64_t search_count(const std::vector<std::uint8_t>& es, std::uint8_t code) {
    const std::array<std::uint8_t, 4> needle = {0x00, 0x00, 0x01, code};
    std::uint64_t n = 0;
    for (auto it = es.begin();; ++it) {
        it = std::search(it, es.end(), needle.begin(), needle.end());
        if (it == es.end()) return n;
        ++n;
    }
}

void BM_BuildChunkIndex10MB(benchmark::State& state) {
    const auto& es = big_stream();
    for (auto _ : state) benchmark::DoNotOptimize(build_chunk_index(es, "BENCH.PSS"));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(es.size()));
}
BENCHMARK(BM_BuildChunkIndex10MB)->Unit(benchmark::kMillisecond);

// The yardstick of the index: the GOP codes and the picture codes, one
// search each over the whole stream.
void BM_StdSearchGopAndPictureCodes10MB(benchmark::State& state) {
    const auto& es = big_stream();
    for (auto _ : state) {
        benchmark::DoNotOptimize(search_count(es, 0xB8));
        benchmark::DoNotOptimize(search_count(es, 0x00));
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(es.size()));
}
BENCHMARK(BM_StdSearchGopAndPictureCodes10MB)->Unit(benchmark::kMillisecond);

void BM_LeadInBytes10MB(benchmark::State& state) {
    const auto& es = big_stream();
    for (auto _ : state) benchmark::DoNotOptimize(lead_in_bytes(es));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(es.size()));
}
BENCHMARK(BM_LeadInBytes10MB)->Unit(benchmark::kMillisecond);

// The yardstick of the lead-in filter: the picture codes by one search.
void BM_StdSearchPictureCodes10MB(benchmark::State& state) {
    const auto& es = big_stream();
    for (auto _ : state) benchmark::DoNotOptimize(search_count(es, 0x00));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(es.size()));
}
BENCHMARK(BM_StdSearchPictureCodes10MB)->Unit(benchmark::kMillisecond);

constexpr std::size_t SOUND_FRAMES = 48000;
constexpr std::size_t BUFFER_FRAMES = 512;
constexpr double SOUND_STEP = 44100.0 / 48000.0;

std::shared_ptr<const std::vector<std::int16_t>> bench_sound() {
    std::vector<std::int16_t> s(SOUND_FRAMES * 2);
    for (std::size_t i = 0; i < s.size(); ++i) s[i] = static_cast<std::int16_t>((i * 7919) % 60000 - 30000);
    return std::make_shared<const std::vector<std::int16_t>>(std::move(s));
}

void BM_MovieAudioCallback512Stereo(benchmark::State& state) {
    MovieAudio audio{bench_sound(), 0.0, std::make_shared<std::atomic<std::uint64_t>>(0), 2, SOUND_FRAMES, SOUND_STEP,
                     100.0f * MOVIE_GAIN_PER_VOLUME, true};
    std::vector<float> out(BUFFER_FRAMES * 2);
    for (auto _ : state) {
        movie_audio_callback(audio, out);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_MovieAudioCallback512Stereo);

// The same interpolation with nothing else: no channel layout, no end test per frame.
void BM_PlainInterpolation512Stereo(benchmark::State& state) {
    const auto sound = bench_sound();
    const std::vector<std::int16_t>& s = *sound;
    const float gain = 100.0f * MOVIE_GAIN_PER_VOLUME * 0.25f / 32768.0f;
    std::vector<float> out(BUFFER_FRAMES * 2);
    double position = 0.0;
    for (auto _ : state) {
        if (position + SOUND_STEP * BUFFER_FRAMES >= SOUND_FRAMES - 1) position = 0.0;
        for (std::size_t k = 0; k < BUFFER_FRAMES; ++k, position += SOUND_STEP) {
            const auto i = static_cast<std::size_t>(position);
            const auto f = static_cast<float>(position - static_cast<double>(i));
            out[2 * k] = (static_cast<float>(s[2 * i]) * (1.0f - f) + static_cast<float>(s[2 * i + 2]) * f) * gain;
            out[2 * k + 1] = (static_cast<float>(s[2 * i + 1]) * (1.0f - f) + static_cast<float>(s[2 * i + 3]) * f) * gain;
        }
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_PlainInterpolation512Stereo);

void BM_FrameToRgba640x480(benchmark::State& state) {
    VideoFrame frame;
    frame.width = 640;
    frame.height = 480;
    frame.y.resize(640 * 480);
    frame.cb.resize(320 * 240);
    frame.cr.resize(320 * 240);
    for (std::size_t i = 0; i < frame.y.size(); ++i) frame.y[i] = static_cast<std::uint8_t>(i * 31);
    for (std::size_t i = 0; i < frame.cb.size(); ++i) {
        frame.cb[i] = static_cast<std::uint8_t>(i * 7);
        frame.cr[i] = static_cast<std::uint8_t>(i * 13);
    }
    for (auto _ : state) benchmark::DoNotOptimize(mpeg2_frame_to_rgba(frame));
}
BENCHMARK(BM_FrameToRgba640x480)->Unit(benchmark::kMicrosecond);

// 60 s of stereo ADPCM at 48 kHz in rows of 512 bytes per channel; the blocks
// cycle through the shifts and filters.
void BM_DecodePssAudio60sStereo(benchmark::State& state) {
    AudioHeader header;
    header.kind = AudioHeader::SPU_ADPCM;
    header.rate = 48000;
    header.channels = 2;
    header.interleave = 512;
    const std::size_t blocks = 48000 * 60 / 28 * 2;
    std::vector<std::uint8_t> body((blocks + 63) / 64 * 64 * 16);
    for (std::size_t b = 0; b * 16 < body.size(); ++b) {
        body[b * 16] = static_cast<std::uint8_t>((b % 13) | ((b % 5) << 4));
        for (std::size_t k = 2; k < 16; ++k) body[b * 16 + k] = static_cast<std::uint8_t>((b * 131 + k * 17) & 0xFF);
    }
    header.body_bytes = static_cast<std::uint32_t>(body.size());
    for (auto _ : state) benchmark::DoNotOptimize(decode_pss_audio(body, header));
}
BENCHMARK(BM_DecodePssAudio60sStereo)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace gw::ui
