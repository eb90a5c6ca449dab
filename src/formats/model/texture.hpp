// Palette-indexed textures of a map block chain: one block of 12-byte headers,
// then one palette block and one pixel block per texture, matched by order.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/buf.hpp"
#include "formats/level/map.hpp"

namespace gw {

using Rgba8 = std::array<std::uint8_t, 4>;  // red, green, blue, alpha

struct Texture {
    std::vector<Rgba8> palette;       // 256 or 16 colours in index order; alpha on the console's scale (128 opaque)
    std::vector<std::uint8_t> pixels; // one palette index per texel, frame after frame
    std::size_t index = 0;            // position in the set
    std::uint32_t id = 0;
    std::uint16_t width = 0, height = 0;  // header value + 1, wrapping in 16 bits
    std::uint8_t flags = 0;               // bit 0: 8-bit indices
    std::uint8_t aux = 0, frames = 0, rate = 0;

    // The indices of frame `n`; empty for a frame outside the texture.
    std::span<const std::uint8_t> frame_pixels(std::size_t n) const;
};

struct TextureWarning {
    std::size_t texture = 0;
    std::string message;
    bool operator==(const TextureWarning&) const = default;
};

struct TextureSet {
    // The header sizes are up to 65,535 x 65,535 x 255 texels each; a damaged
    // header must not ask for terabytes. The whole set is held to this many texels.
    static constexpr std::uint64_t MAX_TEXELS = std::uint64_t{64} << 20;

    std::vector<Texture> textures;  // header order
    std::vector<TextureWarning> warnings;

    static FormatResult<TextureSet> parse(Bytes chain, const MapBlocks& blocks);
};

// Alpha onto 0..255 (128 and above opaque); colours unchanged.
std::vector<Rgba8> expand_palette(std::span<const Rgba8> palette);

}  // namespace gw
