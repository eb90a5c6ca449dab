// The whole level parse of a large archive, and the level queries.
#include <benchmark/benchmark.h>

#include "formats/level/level.hpp"
#include "support/level/level_archive.hpp"

namespace {

using gw::test::LevelArchiveBuilder;
using gw::test::LevelChainBuilder;
using gw::test::PlacementSpec;

// A model with a 24-vertex strip, so the graphics replay has real work.
gw::test::GfxBlockBuilder strip_graphics(int seed) {
    std::vector<gw::test::TestVertex> strip(24);
    for (std::size_t i = 0; i < strip.size(); ++i) {
        // The seed sets only y. x grows by one and z alternates, so the strip zigzags and its
        // triangles have area: with seed 1 the first three vertices are (0, 1, 0), (1, 1, 1) and
        // (2, 1, 0).
        strip[i].position = {static_cast<float>(i), static_cast<float>(seed % 7), static_cast<float>(i % 2)};
        strip[i].uv = {0.5f, 0.25f};
        strip[i].colour = {128, 64, 32, 128};
    }
    gw::test::GfxBlockBuilder b;
    const std::size_t c = b.chain(gw::test::DmaChain{}.batch(0, strip).ret());
    b.box(c, {-1, -1, -1, 1, 1, 1});
    return b;
}

gw::test::CollisionBuilder box_collision() {
    gw::test::CollisionBuilder b;
    const std::uint16_t n = b.normal(0, 16384, 0, 1.0f);
    for (std::int16_t k = 0; k < 12; ++k) {
        const std::uint16_t v = b.vertex(k, 0, 0);
        b.vertex(k, 1, 0);
        b.vertex(k, 0, 1);
        b.triangle(static_cast<std::uint16_t>(v), static_cast<std::uint16_t>(v + 3), static_cast<std::uint16_t>(v + 6),
                   n, static_cast<std::uint8_t>(k));
    }
    // The leaf's count of 12 equals the number of triangles the loop adds, so the two change
    // together.
    b.leaf(0, 12);
    return b;
}

// ids must be above zero, since it is the divisor that wraps the entity ids. The values follow
// from the index: in placements(5000, 750, 750), element 751 gets id 751, kind 0x0F (751 % 12 is
// 7), x 751, z 10 and one parameter.
std::vector<PlacementSpec> placements(std::size_t count, std::int32_t id_base, std::int32_t ids) {
    static constexpr std::uint32_t KINDS[] = {0x19, 0xD5, 0xE4, 32, 226, 212, 42, 0x0F, 0x8019, 0xC047, 0x20D5, 0x10};
    std::vector<PlacementSpec> out(count);
    for (std::size_t i = 0; i < count; ++i) {
        PlacementSpec& p = out[i];
        p.kind_word = KINDS[i % std::size(KINDS)];
        p.entity_id = id_base + static_cast<std::int32_t>(i % static_cast<std::size_t>(ids));
        p.position = {static_cast<float>(i), 0, static_cast<float>(i % 13)};
        p.angles = {0.1f * static_cast<float>(i % 5), 0.2f, 0.3f};
        // Elements carry 0 to 5 parameters in turn. The product repeats t in both 16-bit halves,
        // so t = 3 gives 0x00030003.
        for (std::uint32_t t = 0; t < i % 6; ++t) p.params.push_back({t, t * 0x10001});
    }
    return out;
}

// About 16 MiB: four map chains with 3,000 models, 20,000 placements, 128
// 256x256 textures and 640 raw blocks of 4 KiB.
std::vector<std::uint8_t> large_archive() {
    LevelArchiveBuilder archive;
    constexpr int CHAINS = 4, MODELS = 750;
    const auto graphics = strip_graphics(1);
    const auto collision = box_collision();
    for (int c = 0; c < CHAINS; ++c) {
        LevelChainBuilder chain;
        std::vector<gw::test::TextureSpec> textures(32);
        for (gw::test::TextureSpec& t : textures) {
            t.eight_bit = true;
            t.width = t.height = 256;
        }
        chain.textures(textures);
        // Ids run on from chain to chain, so no two models share one: chain 2 holds 1500 to 2249.
        for (int m = 0; m < MODELS; ++m)
            chain.model({.id = c * MODELS + m, .name = "model"},
                        {.graphics = graphics, .collision = collision, .params = std::vector<std::uint8_t>(32, 1)});
        // Starts at the same id as this chain's models and wraps at their count, so each placement
        // names a model of its own chain; 5,000 placements over 750 ids use each id six or seven
        // times.
        chain.placements(placements(5000, c * MODELS, MODELS));
        for (int r = 0; r < 160; ++r) chain.raw_block(std::vector<std::uint8_t>(4096, static_cast<std::uint8_t>(r)));
        archive.chain("chain", c == 0 ? 1 : 0, chain);
    }
    return archive.build().bytes;
}

void BM_LevelParse(benchmark::State& state) {
    const std::vector<std::uint8_t> bytes = large_archive();
    for (auto _ : state) {
        auto level = gw::Level::parse(bytes);
        if (!level) state.SkipWithError(level.error().message().c_str());
        benchmark::DoNotOptimize(level);
    }
    state.counters["MiB"] = static_cast<double>(bytes.size()) / (1 << 20);
    // iterations() times size() is an unsigned product, hence the cast to the signed total that
    // the library divides by elapsed time.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_LevelParse)->Unit(benchmark::kMillisecond);

// 5,000 primary placements, half of them resolved by id across two parts.
void BM_LevelQueries(benchmark::State& state) {
    LevelChainBuilder main, other;
    const auto graphics = gw::test::one_triangle_graphics();
    for (int m = 0; m < 200; ++m) {
        main.model({.id = m}, {.graphics = graphics, .collision = gw::test::one_triangle_collision()});
        other.model({.id = 1000 + m}, {.graphics = graphics, .collision = gw::test::one_triangle_collision()});
    }
    // Ids run from 0 to 399, but this chain's models stop at 199 and the other's start at 1000, so
    // 2,600 of the 5,000 placements name a model and 2,400 name none.
    main.placements(placements(5000, 0, 400));
    other.placements(placements(2000, 1000, 200));
    const auto built = LevelArchiveBuilder{}.chain("main", 1, main).chain("other", 0, other).build();
    const gw::Level level = *gw::Level::parse(built.bytes);
    // The two registered arguments, 0 and 1, time queries(false) and queries(true) on the same
    // level.
    const bool world = state.range(0) != 0;
    for (auto _ : state) {
        auto list = level.queries(world);
        benchmark::DoNotOptimize(list);
    }
}
BENCHMARK(BM_LevelQueries)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
