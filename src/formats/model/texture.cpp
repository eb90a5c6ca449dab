/*
 * Builds the textures of a map block chain by pairing the i-th header with the i-th palette block
 * and the i-th pixel block. `TextureSet::parse` first sorts the blocks by kind, then checks counts
 * and total size, and only then allocates pixels. Both 4-bit and 8-bit images end up as one index
 * per byte, so `frame_pixels` can cut out a frame without knowing the source depth. Palette alpha
 * stays on the console's scale until `expand_palette` is called.
 */
#include "formats/model/texture.hpp"

#include <algorithm>
#include <cstring>

#include <fmt/core.h>

namespace gw {
namespace {
constexpr std::uint64_t HEADER_SIZE = 12;

// Texels over all frames of header `i`, which must be a whole header. The sizes wrap exactly as in
// `parse`: a stored width of 65,535 becomes 0, and so does the count.
std::uint64_t texels_of(Bytes headers, std::uint64_t i) {
    const std::uint8_t* h = headers.data() + HEADER_SIZE * i;
    const std::uint16_t width = static_cast<std::uint16_t>(le16(h + 2) + 1);
    const std::uint16_t height = static_cast<std::uint16_t>(le16(h + 4) + 1);
    return std::uint64_t{width} * height * h[6];
}
}  // namespace

std::span<const std::uint8_t> Texture::frame_pixels(std::size_t n) const {
    const std::uint64_t frame = std::uint64_t{width} * height;
    // The test on `n` comes first and keeps the product small, since `frames` is at most 255.
    if (n >= frames || !detail::fits(n * frame, frame, pixels.size())) return {};
    return std::span<const std::uint8_t>(pixels).subspan(n * frame, frame);
}

FormatResult<TextureSet> TextureSet::parse(Bytes chain, const MapBlocks& blocks) {
    TextureSet out;
    const MapBlock* header_block = nullptr;
    std::vector<const MapBlock*> pixel_blocks, palette_blocks;
    for (const MapBlock& b : blocks.blocks) {
        // Only the first header block counts; a later one is ignored.
        if (b.kind == map_kind::TEXTURE_HEADERS && !header_block) header_block = &b;
        else if (b.kind == map_kind::PIXELS) pixel_blocks.push_back(&b);
        else if (b.kind == map_kind::PALETTE) palette_blocks.push_back(&b);
    }
    // A chain without headers is a valid, empty set, even if it holds pixel or palette blocks.
    if (!header_block) return out;
    const Bytes headers = MapBlocks::payload(*header_block, chain);
    const std::uint64_t n = headers.size() / HEADER_SIZE;
    if (pixel_blocks.size() != n || palette_blocks.size() != n)
        return std::unexpected(FormatError::invalid(fmt::format("{} texture headers but {} pixel and {} palette blocks", n,
                                                                pixel_blocks.size(), palette_blocks.size())));
    // The sum is checked before any pixel storage is allocated. The limit is inclusive: 256
    // single-frame textures of 512 x 512 reach it exactly and pass.
    std::uint64_t total = 0;
    for (std::uint64_t i = 0; i < n; ++i) total += texels_of(headers, i);
    if (total > MAX_TEXELS)
        return std::unexpected(FormatError::invalid(fmt::format("texture: {} texels is too large", total)));

    out.textures.reserve(n);
    for (std::uint64_t i = 0; i < n; ++i) {
        const std::uint8_t* h = headers.data() + HEADER_SIZE * i;
        Texture t;
        t.index = i;
        t.flags = h[0];
        const bool eight_bit = (t.flags & 1) != 0;
        const std::size_t palette_bytes = eight_bit ? 1024 : 64;
        const Bytes palette = MapBlocks::payload(*palette_blocks[i], chain);
        // A short palette fails the whole set, while a short pixel block further down only adds a
        // warning. Bytes beyond the needed size are ignored.
        if (palette.size() < palette_bytes)
            return std::unexpected(
                FormatError::invalid(fmt::format("texture {}: palette {} bytes", i, palette.size())));
        t.aux = h[1];
        t.width = static_cast<std::uint16_t>(le16(h + 2) + 1);
        t.height = static_cast<std::uint16_t>(le16(h + 4) + 1);
        t.frames = h[6];
        t.rate = h[7];
        t.id = le32(h + 8);

        t.palette.resize(palette_bytes / 4);
        std::memcpy(t.palette.data(), palette.data(), palette_bytes);
        if (eight_bit) {
            // The console stores 256-colour palettes with the second and third
            // run of eight in every 32 exchanged.
            for (std::size_t g = 0; g < 256; g += 32)
                std::swap_ranges(t.palette.begin() + static_cast<std::ptrdiff_t>(g + 8),
                                 t.palette.begin() + static_cast<std::ptrdiff_t>(g + 16),
                                 t.palette.begin() + static_cast<std::ptrdiff_t>(g + 16));
        }

        const std::uint64_t texels = texels_of(headers, i);
        // Two 4-bit texels share a byte, rounded up: 15 texels need 8 bytes.
        const std::uint64_t needed = eight_bit ? texels : (texels + 1) / 2;
        const Bytes pixels = MapBlocks::payload(*pixel_blocks[i], chain);
        // A short block reads on into the chain's following bytes, as the
        // console's upload does; only what lies past the chain is zero.
        const std::uint64_t start = std::uint64_t{pixel_blocks[i]->offset} + 4;
        if (pixels.size() < needed)
            out.warnings.push_back(
                {i, fmt::format("pixel block {} bytes, header needs {}", pixels.size(), needed)});
        // Bounded by the end of the chain, not by the block's own payload.
        const std::uint64_t available = std::min<std::uint64_t>(needed, chain.size() - start);
        const std::uint8_t* src = chain.data() + start;
        if (eight_bit) {
            t.pixels.resize(texels);
            // An empty texture has no storage: memcpy must not see its null pointer.
            if (available != 0) std::memcpy(t.pixels.data(), src, available);
        } else {
            t.pixels.resize(texels);
            // The low half of a byte is the left texel: 0xA3 gives 3, then 10. With an odd count
            // the last high half has no texel and is dropped. Texels without source bytes keep the
            // 0 that `resize` gave them.
            for (std::uint64_t k = 0; k < available; ++k) {
                const std::uint8_t b = src[k];
                t.pixels[2 * k] = b & 0x0F;
                if (2 * k + 1 < texels) t.pixels[2 * k + 1] = static_cast<std::uint8_t>(b >> 4);
            }
        }
        out.textures.push_back(std::move(t));
    }
    return out;
}

std::vector<Rgba8> expand_palette(std::span<const Rgba8> palette) {
    std::vector<Rgba8> out(palette.begin(), palette.end());
    // Scales by 255/128 with rounding: 64 becomes 128 and 127 becomes 253. Values above 128 need
    // the separate case, because 129 would come out as 257 and wrap to 1.
    for (Rgba8& c : out) c[3] = c[3] >= 128 ? 255 : static_cast<std::uint8_t>((c[3] * 255 + 64) >> 7);
    return out;
}

}  // namespace gw
