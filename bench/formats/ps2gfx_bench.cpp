// Replaying graphics packets: time per vertex over a block of many boxes,
// unskinned batches in CNT tags and skinned batches through skin REF tags.
#include <vector>

#include <benchmark/benchmark.h>

#include "formats/model/ps2gfx.hpp"
#include "support/model/gfx_builder.hpp"

namespace {

using gw::test::TestVertex;

// 200 boxes of 10 batches with 60 vertices each: 120,000 vertices.
constexpr int BOXES = 200, BATCHES = 10, VERTICES = 60;

gw::test::BuiltGfx sample_block(bool skinned) {
    std::vector<TestVertex> strip(VERTICES);
    for (int k = 0; k < VERTICES; ++k) {
        strip[k].position = {static_cast<float>(k), 1.0f, 2.0f};
        strip[k].colour = {1, 2, 3, 128};
        strip[k].bone_a = static_cast<std::uint16_t>(k % 8);
    }
    gw::test::GfxBlockBuilder b;
    if (skinned) b.skin({0, 1, 2, 3});
    for (int i = 0; i < BOXES; ++i) {
        gw::test::DmaChain chain;
        for (int j = 0; j < BATCHES; ++j) {
            if (skinned) chain.skinned_batch(static_cast<std::uint16_t>(j % 2 * 400), strip);
            else chain.batch(static_cast<std::uint16_t>(j % 2 * 400), strip);
        }
        b.box(b.chain(chain.ret()));
    }
    return b.build();
}

void BM_Ps2GfxParse(benchmark::State& state) {
    const auto block = sample_block(state.range(0) != 0);
    auto check = gw::Ps2Gfx::parse(block.bytes);
    if (!check || check->packets.size() != BOXES || check->packets[0].batches.size() != BATCHES)
        state.SkipWithError("sample block does not replay");
    for (auto _ : state) {
        auto gfx = gw::Ps2Gfx::parse(block.bytes);
        benchmark::DoNotOptimize(gfx);
    }
    const double vertices = double(BOXES) * BATCHES * VERTICES;
    // Seconds per vertex (printed with an SI prefix: "u" is a microsecond, "n" a nanosecond).
    state.counters["per_vertex"] =
        benchmark::Counter(vertices, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * block.bytes.size()));
}
BENCHMARK(BM_Ps2GfxParse)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The most work a damaged block can ask for: skin REF tags that each re-read
// the same megabyte of byte-sized UNPACK elements, until the block's VIF byte
// budget stops the walk. One element is written per data byte.
void BM_Ps2GfxDamagedRefs(benchmark::State& state) {
    gw::test::VifList unpacks;
    for (int i = 0; i < 4000; ++i) unpacks.unpack(0x62, 0, 256, std::vector<std::uint8_t>(256, 1));
    gw::test::DmaChain chain;
    chain.skin_ref(unpacks);
    const std::uint32_t qwc = static_cast<std::uint32_t>((unpacks.bytes.size() - 8 + 15) / 16);
    // The same data again: REF, offset 0 from the skin base, two NOP codes in the tag.
    for (int i = 0; i < 300; ++i) chain.tag(3u << 28 | qwc, 0, 0, 1);
    gw::test::GfxBlockBuilder b;
    b.skin({0});
    b.box(b.chain(chain.ret()));
    const auto block = b.build();
    auto check = gw::Ps2Gfx::parse(block.bytes);
    if (check || check.error().message() != "gfx: more than 268435456 VIF data bytes")
        state.SkipWithError("damaged block does not reach the VIF byte budget");
    for (auto _ : state) {
        auto gfx = gw::Ps2Gfx::parse(block.bytes);
        benchmark::DoNotOptimize(gfx);
    }
}
BENCHMARK(BM_Ps2GfxDamagedRefs)->Unit(benchmark::kMillisecond);

void BM_TriangleIndices(benchmark::State& state) {
    gw::GfxBatch batch;
    batch.vertices.resize(60);
    for (std::size_t k = 0; k < 60; ++k) batch.vertices[k].flag = k % 7 == 0 ? -1 : 0;
    for (auto _ : state) {
        auto tris = batch.triangle_indices();
        benchmark::DoNotOptimize(tris);
    }
}
BENCHMARK(BM_TriangleIndices);

}  // namespace
