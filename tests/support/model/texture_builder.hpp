// Writes the texture blocks of a map block chain: the header block (kind 16),
// then a palette block (18) and a pixel block (22) per texture. No tool outside
// this project reads these blocks.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "support/level/archive_builder.hpp"

namespace gw::test {

struct TextureSpec {
    bool eight_bit = false;
    std::uint32_t width = 1, height = 1;  // written as value - 1 in 16 bits (65,536 becomes 0xFFFF)
    std::uint8_t frames = 1, rate = 0, aux = 0;
    std::uint32_t id = 0;
    // Colours as stored in the block (an 8-bit palette in the console's exchanged
    // order); empty: colour i is (i, 255 - i, i / 2, 128).
    std::vector<std::array<std::uint8_t, 4>> stored_palette;
    // One index per texel of every frame; empty: texel t has index t mod 16.
    std::vector<std::uint8_t> indices;
    // When set, the pixel block holds exactly this many bytes of the packed texels.
    std::optional<std::size_t> pixel_bytes;
};

std::vector<std::uint8_t> texture_header_payload(const std::vector<TextureSpec>& specs);
std::vector<std::uint8_t> palette_payload(const TextureSpec& spec);
// The texels packed as the block holds them (4-bit: even texel in the low half).
std::vector<std::uint8_t> pixel_payload(const TextureSpec& spec);

// Adds the header block, then palette and pixel block of each texture in turn.
MapChainBuilder& add_textures(MapChainBuilder& chain, const std::vector<TextureSpec>& specs);

}  // namespace gw::test
