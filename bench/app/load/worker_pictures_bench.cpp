// The loading pictures and the level-load worker:
//  - `decode_loading_pictures` of 40 pictures of 512 x 448 beside a plain
//    palette expansion of the same pixels (target: at most 1.5 times it);
//  - `loading_art_cached` on a cache hit (target: at most 5 ns);
//  - `start_load_worker` with a load that does nothing, polled until its
//    outcome, beside a thread created and joined (target: at most twice it);
//  - the arena set-up of a match of 16 humans, and of one human and 15 bots
//    (reported).
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdint>
#include <optional>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "app/load/arena_setup.hpp"
#include "app/load/load_worker.hpp"
#include "app/load/loading_pictures.hpp"
#include "support/level/archive_builder.hpp"
#include "support/model/texture_builder.hpp"
#include "support/scene/regression_kit.hpp"

namespace {

constexpr std::uint32_t WIDTH = 512, HEIGHT = 448, PICTURES = 40;

// Each step is a linear congruential update whose unsigned overflow simply wraps, so a given seed
// yields the same bytes on every run. The byte comes from bits 16 to 23 because the lowest bits of
// such a generator repeat after very short periods. With seed 1 the first state is 1103527590,
// which shifted right by 16 is 16838, and its low byte is 198.
std::vector<std::uint8_t> indices_of(std::uint32_t seed) {
    std::vector<std::uint8_t> out(std::size_t{WIDTH} * HEIGHT);
    for (std::uint8_t& b : out) {
        seed = seed * 1103515245u + 12345u;
        b = static_cast<std::uint8_t>(seed >> 16);
    }
    return out;
}

// One set of pixels in two forms: the archive bytes go to the decoder, while the raw indices and
// the palette go to the plain expansion, so both benchmarks work on the same pictures.
struct PictureArchive {
    std::vector<std::uint8_t> bytes;
    std::vector<std::vector<std::uint8_t>> indices;
    std::vector<std::array<std::uint8_t, 4>> palette;  // as the plain expansion uses it
};

// Built on the first call and kept for the rest of the process. Both callers fetch it before their
// timed loop, so building it is never measured.
const PictureArchive& picture_archive() {
    static const PictureArchive archive = [] {
        PictureArchive a;
        gw::test::BinArchiveBuilder builder;
        for (std::uint32_t i = 0; i < PICTURES; ++i) {
            gw::test::TextureSpec spec;
            spec.eight_bit = true;
            spec.width = WIDTH;
            spec.height = HEIGHT;
            // Ids run from 0x01000111 to 0x01000138, one for each picture, and the seed i + 1
            // gives each its own pixels.
            spec.id = 0x01000111 + i;
            spec.indices = indices_of(i + 1);
            a.indices.push_back(spec.indices);
            gw::test::MapChainBuilder chain;
            gw::test::add_textures(chain, {spec});
            builder.add("pic", 0, chain.end().build().bytes);
        }
        a.bytes = builder.build().bytes;
        // Entry 200, for example, is (200, 55, 100, 128). The expansion ignores the fourth value
        // and writes 255 as alpha.
        for (unsigned c = 0; c < 256; ++c)
            a.palette.push_back({static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(255 - c),
                                 static_cast<std::uint8_t>(c / 2), 128});
        return a;
    }();
    return archive;
}

void BM_DecodeLoadingPictures(benchmark::State& state) {
    const PictureArchive& a = picture_archive();
    for (auto _ : state) {
        gw::app::LoadingPictures pictures = gw::app::decode_loading_pictures(a.bytes);
        benchmark::DoNotOptimize(pictures);
    }
    // Counts one byte per source pixel, 9,175,040 per iteration, not the RGBA output. The plain
    // expansion counts the same way, so the two rates compare directly.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * PICTURES * WIDTH * HEIGHT);
}
BENCHMARK(BM_DecodeLoadingPictures)->Unit(benchmark::kMillisecond);

// The same pixels through their palette into fresh RGBA buffers, nothing read.
void BM_PlainPaletteExpansion(benchmark::State& state) {
    const PictureArchive& a = picture_archive();
    for (auto _ : state) {
        // Declared inside the loop so that allocating and freeing the 40 output buffers is part of
        // the measured time.
        std::vector<std::vector<std::uint8_t>> out;
        for (const std::vector<std::uint8_t>& pixels : a.indices) {
            std::vector<std::uint8_t> rgba(pixels.size() * 4);
            std::uint8_t* px = rgba.data();
            // An index is a single byte and the palette has 256 entries, so the lookup needs no
            // bounds check.
            for (const std::uint8_t i : pixels) {
                px[0] = a.palette[i][0];
                px[1] = a.palette[i][1];
                px[2] = a.palette[i][2];
                px[3] = 255;
                px += 4;
            }
            out.push_back(std::move(rgba));
        }
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * PICTURES * WIDTH * HEIGHT);
}
BENCHMARK(BM_PlainPaletteExpansion)->Unit(benchmark::kMillisecond);

void BM_LoadingArtCachedHit(benchmark::State& state) {
    gw::app::LoadingArtCache cache;
    std::uint32_t x = 0x2545F491u;
    (void)gw::app::loading_art_cached(cache, 0x0700000a, x);
    // Must equal the level passed in the priming call above, or the first timed lookup would not
    // be a hit.
    std::uint32_t level = 0x0700000a;
    for (auto _ : state) {
        // Makes the compiler treat the level as unknown, so it cannot fold the lookup into a
        // constant.
        benchmark::DoNotOptimize(level);
        benchmark::DoNotOptimize(gw::app::loading_art_cached(cache, level, x));
    }
}
BENCHMARK(BM_LoadingArtCachedHit);

void BM_ThreadCreateJoin(benchmark::State& state) {
    for (auto _ : state) std::thread([] {}).join();
}
// Wall time is used because the main thread's CPU time would leave out what it spends waiting in
// the join.
BENCHMARK(BM_ThreadCreateJoin)->UseRealTime();

void BM_StartLoadWorkerNoOp(benchmark::State& state) {
    // Returns an error at once, so what remains to be timed is starting the worker and handing its
    // outcome back.
    const gw::app::LevelLoader no_op = [](gw::app::LoadRequest) -> std::expected<gw::app::LoadedLevel, gw::Error> {
        return std::unexpected(gw::Error("no-op"));
    };
    for (auto _ : state) {
        gw::app::PendingLoad pending =
            gw::app::start_load_worker(gw::app::WorkerRequest{}, gw::platform::spawn_detached, no_op);
        // Polls without sleeping, since a sleep's granularity would swamp the hand-over being
        // measured.
        while (gw::app::poll_load(pending).kind == gw::app::LoadPoll::Kind::Waiting) {
        }
    }
}
BENCHMARK(BM_StartLoadWorkerNoOp)->UseRealTime();

// Members initialise in declaration order: the scene is built from the level first, and the
// constructor then adds placements to the separate arena only.
struct ArenaBench {
    gw::test::RegressionLevel level = gw::test::match_arena();
    gw::scene::Scene scene = gw::test::build_regression(level);
    gw::Level arena = level.level;
    ArenaBench() {
        auto& placements = arena.parts[*arena.primary_part()].placements;
        for (int r = 0; r < 3; ++r)
            for (int k = 0; k < 8; ++k) {
                gw::Placement p;
                p.kind_word = 0x25;
                // For r = 1 and k = 3 this gives x = 28 and z = 5, with 1 as the second parameter;
                // an even k gives z = -5 and 0.
                p.position = {20.0f * static_cast<float>(r) + 2.0f + 2.0f * static_cast<float>(k), 1.5f,
                              k % 2 == 0 ? -5.0f : 5.0f};
                p.params = {{0, static_cast<std::uint32_t>(k % 2)}};
                placements.push_back(p);
            }
    }
};

void BM_ArenaSetUp(benchmark::State& state) {
    ArenaBench b;
    gw::mp::MatchStart setup = *b.level.match;
    setup.humans = static_cast<std::uint32_t>(state.range(0));
    setup.bots = static_cast<std::uint32_t>(state.range(1));
    // The set-up's three lines a run would print thousands of times go nowhere.
    std::fflush(stderr);
    // Keeps the real standard error so that it can be put back after the loop.
    const int saved = ::dup(2);
    const int null = ::open("/dev/null", O_WRONLY);
    if (null >= 0) ::dup2(null, 2);
    for (auto _ : state) gw::app::set_up_arena(b.arena, b.scene, 0x07000011, setup, {});
    // Flushing before the descriptor is restored sends any text still buffered to /dev/null and
    // not to the terminal.
    std::fflush(stderr);
    if (saved >= 0) ::dup2(saved, 2);
    if (null >= 0) ::close(null);
    if (saved >= 0) ::close(saved);
}
// Each pair is humans, then bots, as read through range(0) and range(1).
BENCHMARK(BM_ArenaSetUp)->Args({16, 15})->Args({1, 15})->Unit(benchmark::kMicrosecond);

}  // namespace
