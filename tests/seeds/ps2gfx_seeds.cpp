/*
 * Builds graphics blocks for six seeds, most of them through one_chain, which wraps a single DMA
 * chain in a block with one box. The shared-chain seed uses the builder directly, and no-graphics
 * is eight bytes written out. Each chain built here closes with ret.
 */
#include "seeds/seeds.hpp"
#include "support/model/gfx_builder.hpp"

namespace {

using gw::test::DmaChain;
using gw::test::GfxBlockBuilder;
using gw::test::TestVertex;
using gw::test::VifList;

TestVertex vertex(float x, std::int32_t flag = 0) { return gw::test::sample_vertex(x, flag); }

std::vector<std::uint8_t> one_chain(DmaChain chain, bool skinned = false) {
    GfxBlockBuilder b;
    // box() refers to a chain by the value chain() returns, so the chain has to be added first.
    b.box(b.chain(std::move(chain)), {1, 2, 3, 4, 5, 6});
    if (skinned) b.skin({7, 8});
    return b.build().bytes;
}

}  // namespace

GW_SEEDS(ps2gfx) {
    TestVertex skinned = vertex(4);
    skinned.weight = 0.5f;
    skinned.bone_a = 5;
    skinned.bone_b = 9;
    skinned.flag = 0x8000;
    gw::test::GifTag plain;
    plain.nloop = 3;
    GfxBlockBuilder two;
    // Two boxes refer to this one chain, after a box that has none, so boxes and chains do not
    // pair up by position.
    const std::size_t c = two.chain(DmaChain{}.batch(0, {vertex(1), vertex(2), vertex(3, -1), vertex(4)}).ret());
    two.box_without_chain().box(c).box(c).extra(0x1234);
    // In the registers seed, the ref points to 0x7FFFFFF0, far outside the small block itself.
    return {
        {"no-graphics", {0, 0, 0, 45, 16, 0, 0, 0}},
        {"one-batch", one_chain(DmaChain{}.batch(0, {vertex(1), vertex(2), vertex(3)}).ret())},
        {"shared-chain", two.build().bytes},
        {"plain-kick", one_chain(DmaChain{}.cnt(VifList{}.gif_tag(0, plain).mscal()).batch(0, {vertex(1)}).ret())},
        {"registers", one_chain(DmaChain{}
                                    .batch(0, {vertex(1)})
                                    .ref(0x7FFFFFF0, 40)
                                    .cnt(VifList{}.direct_ad({{0x42, 0x80}, {0x3F, 9}, {0x4E, 0x1}}))
                                    .batch(8, {vertex(2), vertex(3)})
                                    .ret())},
        {"skinned", one_chain(DmaChain{}.skinned_batch(0, {skinned, skinned, skinned}).ret(), true)},
    };
}
