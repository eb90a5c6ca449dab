// Texture sets: the input is a whole map block chain, split first and then
// read for its header, palette and pixel blocks.
#include <cstddef>
#include <cstdint>

#include "formats/level/map.hpp"
#include "formats/model/texture.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const gw::Bytes chain(data, size);
    auto blocks = gw::MapBlocks::parse(chain);
    if (!blocks) return 0;
    auto set = gw::TextureSet::parse(chain, *blocks);
    if (!set) return 0;
    // Summed in 64 bits over the whole set, because the limit checked at the end applies to all
    // textures together, not to each one.
    std::uint64_t texels = 0;
    for (const gw::Texture& t : set->textures) {
        const std::uint64_t frame = std::uint64_t{t.width} * t.height;
        texels += frame * t.frames;
        // The pixel store must hold exactly the frames and nothing more: a 16 by 8 texture with 3
        // frames needs 384 entries.
        if (t.pixels.size() != frame * t.frames) __builtin_trap();
        if (t.palette.size() != ((t.flags & 1) != 0 ? 256u : 16u)) __builtin_trap();
        // Runs one past the last frame on purpose: index `t.frames` must give an empty view, not a
        // read beyond the pixels.
        for (std::size_t n = 0; n <= t.frames; ++n) {
            const auto pixels = t.frame_pixels(n);
            const std::uint64_t expected = n < t.frames ? frame : 0;
            if (pixels.size() != expected) __builtin_trap();
            if (!pixels.empty() && (pixels.data() < t.pixels.data() ||
                                    pixels.data() + pixels.size() > t.pixels.data() + t.pixels.size()))
                __builtin_trap();
        }
        const auto expanded = gw::expand_palette(t.palette);
        if (expanded.size() != t.palette.size()) __builtin_trap();
        for (std::size_t i = 0; i < expanded.size(); ++i) {
            const auto& in = t.palette[i];
            const auto& out = expanded[i];
            if (out[0] != in[0] || out[1] != in[1] || out[2] != in[2]) __builtin_trap();
            // Alpha from 128 up must saturate to 255, while a lower value may grow or stay but
            // never shrink: 100 in and 99 out traps.
            if (in[3] >= 128 ? out[3] != 255 : out[3] < in[3]) __builtin_trap();
        }
    }
    if (texels > gw::TextureSet::MAX_TEXELS) __builtin_trap();
    return 0;
}
