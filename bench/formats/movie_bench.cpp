// Movie speed: demultiplexing and picture counting run over whole files when a
// movie opens; RGBA conversion runs for every shown picture.
#include <algorithm>
#include <span>
#include <vector>

#include <benchmark/benchmark.h>

#include "formats/movie/mpeg2.hpp"
#include "formats/movie/pss.hpp"
#include "support/movie/pss_builder.hpp"
#include "support/sound/sound_builders.hpp"
#include "support/temp_dir.hpp"

namespace gw {
namespace {

// Entropy-coded picture data looks random; a picture start code every 20 KB.
std::vector<std::uint8_t> fake_elementary_stream(std::size_t bytes) {
    std::vector<std::uint8_t> es(bytes);
    std::uint32_t s = 12345;
    for (auto& b : es) {
        // A linear congruential generator that wraps modulo 2^32. The fixed seed gives the same
        // bytes on each run, and the top byte is used because the low bits of such a generator
        // repeat after short periods.
        s = s * 1103515245u + 12345u;
        b = static_cast<std::uint8_t>(s >> 24);
    }
    for (std::size_t at = 0; at + 6 <= bytes; at += 20000) {
        // Picture types run 1, 2, 3 and repeat. In an MPEG-2 picture header the type sits in bits
        // 5 to 3 of the sixth byte, so the picture at 20000 gets type 2, stored as 0x10.
        const std::uint8_t type = static_cast<std::uint8_t>(1 + at / 20000 % 3);
        const std::uint8_t code[6] = {0x00, 0x00, 0x01, 0x00, 0x00, static_cast<std::uint8_t>(type << 3)};
        std::copy(code, code + 6, es.begin() + static_cast<std::ptrdiff_t>(at));
    }
    return es;
}

// A movie as the game's are laid out: 2048-byte packs, mostly video, some sound.
std::vector<std::uint8_t> fake_movie(std::size_t bytes) {
    const auto es = fake_elementary_stream(bytes);
    const auto sound = test::adpcm_blocks(64, 1);
    test::PssBuilder b;
    std::size_t at = 0;
    // at counts video bytes only, so sound packs make the movie longer than bytes. ++pack still
    // runs after continue, which keeps the clock moving by 300 a pack.
    for (std::size_t pack = 0; at < es.size(); ++pack) {
        b.pack(0, pack * 300);
        if (pack % 8 == 7) {
            b.audio(0, std::span(sound).first(2048 - 14 - 9 - 4 - 5 - 6), pack * 300);
            continue;
        }
        // Leaves 2,014 video bytes per pack; for the 16 MiB movie the last of 8,331 video packs
        // carries the remaining 596.
        const std::size_t n = std::min<std::size_t>(2048 - 14 - 9 - 5 - 6, es.size() - at);
        b.video(std::span(es).subspan(at, n), pack * 300);
        at += n;
    }
    b.end_code();
    return b.bytes();
}

void BM_PssDemux(benchmark::State& state) {
    const auto movie = fake_movie(16 << 20);
    for (auto _ : state) benchmark::DoNotOptimize(Pss::demux(movie));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(movie.size()));
}
BENCHMARK(BM_PssDemux)->Unit(benchmark::kMillisecond);

void BM_CountPictures(benchmark::State& state) {
    const auto es = fake_elementary_stream(16 << 20);
    for (auto _ : state) benchmark::DoNotOptimize(count_pictures(es));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(es.size()));
}
BENCHMARK(BM_CountPictures)->Unit(benchmark::kMillisecond);

void BM_FrameToRgba640x448(benchmark::State& state) {
    VideoFrame f;
    f.width = 640;
    f.height = 448;
    f.y = test::counting_bytes(640 * 448, 16);
    // Chroma planes are half size each way, one sample for each 2x2 pixels: 71,680 bytes against
    // 286,720 of luma.
    f.cb = test::counting_bytes(320 * 224, 90);
    f.cr = test::counting_bytes(320 * 224, 200);
    for (auto _ : state) benchmark::DoNotOptimize(mpeg2_frame_to_rgba(f));
    // One item is one picture, so the rate reads as frames per second.
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FrameToRgba640x448)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace gw
