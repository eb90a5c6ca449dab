/*
 * Turns texture specs into block payloads: one header payload for the whole list, then colours and
 * packed texel indices for each texture. add_textures puts them on a map chain in that order. A
 * spec without a palette or indices gets a computed pattern, so a test can predict what a reader
 * should return.
 */
#include "support/model/texture_builder.hpp"

#include "support/le_writer.hpp"

namespace gw::test {

std::vector<std::uint8_t> texture_header_payload(const std::vector<TextureSpec>& specs) {
    LeWriter w;
    for (const TextureSpec& s : specs)
        w.u8(s.eight_bit ? 1 : 0)
            .u8(s.aux)
            .u16(static_cast<std::uint16_t>(s.width - 1))
            .u16(static_cast<std::uint16_t>(s.height - 1))
            .u8(s.frames)
            .u8(s.rate)
            .u32(s.id);
    return w.bytes;
}

// A stored palette is written as given, whatever its length. In the 256-colour default, colour 200
// is (200, 55, 100, 128).
std::vector<std::uint8_t> palette_payload(const TextureSpec& spec) {
    LeWriter w;
    if (!spec.stored_palette.empty()) {
        for (const auto& c : spec.stored_palette) w.u8(c[0]).u8(c[1]).u8(c[2]).u8(c[3]);
        return w.bytes;
    }
    const unsigned colours = spec.eight_bit ? 256 : 16;
    for (unsigned i = 0; i < colours; ++i)
        w.u8(static_cast<std::uint8_t>(i)).u8(static_cast<std::uint8_t>(255 - i)).u8(static_cast<std::uint8_t>(i / 2)).u8(128);
    return w.bytes;
}

std::vector<std::uint8_t> pixel_payload(const TextureSpec& spec) {
    // Width and height are cut to 16 bits, so a width of 65,536 counts as 0 and no default indices
    // are made.
    const std::size_t texels = std::size_t{static_cast<std::uint16_t>(spec.width)} *
                               static_cast<std::uint16_t>(spec.height) * spec.frames;
    std::vector<std::uint8_t> indices = spec.indices;
    if (indices.empty())
        for (std::size_t t = 0; t < texels; ++t) indices.push_back(static_cast<std::uint8_t>(t % 16));
    std::vector<std::uint8_t> out;
    if (spec.eight_bit) {
        out = indices;
    } else {
        // The size rounds up for an odd count, and the OR below needs the zero fill: indices 1, 2,
        // 3 pack to 0x21, 0x03.
        out.assign((indices.size() + 1) / 2, 0);
        for (std::size_t t = 0; t < indices.size(); ++t)
            out[t / 2] |= static_cast<std::uint8_t>((indices[t] & 0x0F) << (4 * (t % 2)));
    }
    // A smaller size cuts the texels short, a larger one pads them with zero bytes, and 0 leaves
    // the payload empty.
    if (spec.pixel_bytes) out.resize(*spec.pixel_bytes);
    return out;
}

MapChainBuilder& add_textures(MapChainBuilder& chain, const std::vector<TextureSpec>& specs) {
    chain.block(16, texture_header_payload(specs));
    for (const TextureSpec& s : specs) chain.block(18, palette_payload(s)).block(22, pixel_payload(s));
    return chain;
}

}  // namespace gw::test
