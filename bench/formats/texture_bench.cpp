// Texture sets: parse plus palette expansion, in bytes of chain per second,
// beside a memcpy of the same chain in the same run.
#include <cstring>
#include <vector>

#include <benchmark/benchmark.h>

#include "formats/level/map.hpp"
#include "formats/model/texture.hpp"
#include "support/model/texture_builder.hpp"

namespace {

// 64 textures of 128 x 128, half 8-bit and half 4-bit, some with four frames.
std::vector<std::uint8_t> sample_chain() {
    std::vector<gw::test::TextureSpec> specs;
    for (int i = 0; i < 64; ++i) {
        gw::test::TextureSpec s;
        s.eight_bit = i % 2 == 0;
        s.width = 128;
        s.height = 128;
        s.frames = i % 8 == 0 ? 4 : 1;
        s.id = static_cast<std::uint32_t>(i);
        specs.push_back(s);
    }
    gw::test::MapChainBuilder chain;
    gw::test::add_textures(chain, specs);
    return chain.end().build().bytes;
}

void BM_TextureSetParseAndExpand(benchmark::State& state) {
    const auto chain = sample_chain();
    const gw::MapBlocks blocks = gw::MapBlocks::parse(chain).value();
    for (auto _ : state) {
        auto set = gw::TextureSet::parse(chain, blocks);
        for (const gw::Texture& t : set->textures) benchmark::DoNotOptimize(gw::expand_palette(t.palette));
        benchmark::DoNotOptimize(set);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * chain.size()));
}
BENCHMARK(BM_TextureSetParseAndExpand);

void BM_MemcpyTextureChain(benchmark::State& state) {
    const auto chain = sample_chain();
    std::vector<std::uint8_t> copy(chain.size());
    for (auto _ : state) {
        std::memcpy(copy.data(), chain.data(), chain.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * chain.size()));
}
BENCHMARK(BM_MemcpyTextureChain);

}  // namespace
