/*
 * Seeds chains of map blocks: one that holds no texture at all, and three that chain_of builds
 * from lists of texture specs.
 */
#include "seeds/seeds.hpp"
#include "support/model/texture_builder.hpp"

namespace {

std::vector<std::uint8_t> chain_of(const std::vector<gw::test::TextureSpec>& specs) {
    gw::test::MapChainBuilder chain;
    gw::test::add_textures(chain, specs);
    return chain.end().build().bytes;
}

}  // namespace

GW_SEEDS(texture_set) {
    using gw::test::TextureSpec;
    TextureSpec four;
    four.width = 3;
    four.height = 1;
    four.id = 0xABCD1234;
    TextureSpec eight;
    eight.eight_bit = true;
    eight.width = 2;
    eight.height = 2;
    eight.frames = 2;
    TextureSpec short_pixels;
    short_pixels.width = 8;
    short_pixels.height = 4;
    // The 8 by 4 size asks for 32 pixels, far more than 3 bytes hold; another texture follows it
    // in the chain.
    short_pixels.pixel_bytes = 3;
    return {
        {"none", gw::test::MapChainBuilder{}.block(4, {1, 2, 3, 4}).end().build().bytes},
        {"four-bit", chain_of({four})},
        {"mixed", chain_of({four, eight})},
        {"short-pixels", chain_of({short_pixels, four})},
    };
}
