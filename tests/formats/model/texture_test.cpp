// Texture sets of a map block chain. No tool outside this project reads these
// blocks; the texture builder writes them and the tests read them back.
#include "formats/model/texture.hpp"

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/le_writer.hpp"
#include "support/model/texture_builder.hpp"

namespace gw {
namespace {

using test::TextureSpec;

// Texture parsing takes the whole chain as well as the block list, because a pixel block that is
// too short is read on into the bytes behind it. A failure to split the chain into blocks is
// passed on as it is.
FormatResult<TextureSet> parse_chain(const std::vector<std::uint8_t>& bytes) {
    auto blocks = MapBlocks::parse(bytes);
    if (!blocks) return std::unexpected(blocks.error());
    return TextureSet::parse(bytes, *blocks);
}

FormatResult<TextureSet> parse_specs(const std::vector<TextureSpec>& specs) {
    test::MapChainBuilder chain;
    test::add_textures(chain, specs);
    return parse_chain(chain.end().build().bytes);
}

TEST(TextureSet, ReadsHeadersPalettesAndFourBitTexels) {
    TextureSpec a;
    a.width = 3;
    a.height = 1;
    a.id = 0xABCD1234;
    a.aux = 7;
    a.rate = 30;
    a.indices = {1, 2, 3};
    TextureSpec b;
    b.eight_bit = true;
    b.width = 2;
    b.height = 2;
    b.frames = 2;
    b.indices = {0, 1, 2, 3, 200, 201, 202, 203};
    auto set = parse_specs({a, b});
    ASSERT_TRUE(set.has_value()) << set.error().message();
    ASSERT_EQ(set->textures.size(), 2u);
    EXPECT_TRUE(set->warnings.empty());
    const Texture& t = set->textures[0];
    EXPECT_EQ(t.index, 0u);
    EXPECT_EQ(t.id, 0xABCD1234u);
    EXPECT_EQ(t.width, 3);
    EXPECT_EQ(t.height, 1);
    EXPECT_EQ(t.aux, 7);
    EXPECT_EQ(t.rate, 30);
    EXPECT_EQ(t.flags, 0);
    // Two texels share a byte, the low half first: 0x21 gives 1 and 2. The third texel takes a
    // byte of its own, and the unused high half adds no fourth.
    EXPECT_EQ(t.pixels, (std::vector<std::uint8_t>{1, 2, 3}));  // from the bytes 0x21 0x03
    EXPECT_EQ(test::pixel_payload(a), (std::vector<std::uint8_t>{0x21, 0x03}));
    ASSERT_EQ(t.palette.size(), 16u);
    EXPECT_EQ(t.palette[9], (Rgba8{9, 246, 4, 128}));  // 4-bit palettes keep their order
    const Texture& u = set->textures[1];
    EXPECT_EQ(u.index, 1u);
    EXPECT_EQ(u.palette.size(), 256u);
    // A frame is 2 x 2 = 4 texels, so frame 1 starts at texel 4. Asking for a frame beyond the
    // last gives an empty range.
    const auto frame1 = u.frame_pixels(1);
    EXPECT_EQ(std::vector<std::uint8_t>(frame1.begin(), frame1.end()), (std::vector<std::uint8_t>{200, 201, 202, 203}));
    EXPECT_TRUE(u.frame_pixels(2).empty());
}

TEST(TextureSet, UnswizzlesEightBitPalettesOnly) {
    TextureSpec s;
    s.eight_bit = true;
    auto set = parse_specs({s});
    ASSERT_TRUE(set.has_value()) << set.error().message();
    const auto& p = set->textures[0].palette;
    // Stored colour i has red i.
    EXPECT_EQ(p[7][0], 7);
    // In each run of 32 colours, entries 8 to 15 trade places with 16 to 23: entry 8 holds stored
    // colour 16, and 232 = 224 + 8 holds 240 = 224 + 16. The first and last eight stay put.
    EXPECT_EQ(p[8][0], 16);
    EXPECT_EQ(p[15][0], 23);
    EXPECT_EQ(p[16][0], 8);
    EXPECT_EQ(p[23][0], 15);
    EXPECT_EQ(p[24][0], 24);
    EXPECT_EQ(p[232][0], 240);
    EXPECT_EQ(p[255][0], 255);
}

TEST(TextureSet, ReadsAShortPixelBlockOnIntoTheFollowingBytes) {
    TextureSpec s;
    s.width = 8;
    s.height = 8;
    s.frames = 2;
    // 8 x 8 x 2 = 128 four-bit texels need 64 bytes, so the payload is four short.
    s.pixel_bytes = 60;
    test::MapChainBuilder chain;
    test::add_textures(chain, {s});
    // The four bytes after the payload are the END block's word: 04 00 00 1D.
    auto set = parse_chain(chain.end().build().bytes);
    ASSERT_TRUE(set.has_value()) << set.error().message();
    ASSERT_EQ(set->warnings.size(), 1u);
    EXPECT_EQ(set->warnings[0], (TextureWarning{0, "pixel block 60 bytes, header needs 64"}));
    const auto& px = set->textures[0].pixels;
    // Byte 59 yields texels 118 and 119; the eight after them are the halves of 04 00 00 1D, low
    // half first, which is why the list ends with 0xD, 0x1.
    ASSERT_EQ(px.size(), 128u);
    EXPECT_EQ(std::vector<std::uint8_t>(px.begin() + 118, px.end()),
              (std::vector<std::uint8_t>{6, 7, 4, 0, 0, 0, 0, 0, 0xD, 0x1}));

    // Past the chain's end the texels are zero.
    s.pixel_bytes = 2;
    test::MapChainBuilder open_ended;
    test::add_textures(open_ended, {s});
    auto bytes = open_ended.end().build().bytes;
    // The block list is taken while the chain still has its END block; the END entry is then
    // dropped from the list as well, so that list and bytes agree again.
    auto blocks = MapBlocks::parse(bytes).value();
    bytes.erase(bytes.end() - 4, bytes.end());  // the END block goes; the block list still names the pixel block
    blocks.blocks.pop_back();
    auto zeroed = TextureSet::parse(bytes, blocks);
    ASSERT_TRUE(zeroed.has_value());
    // Two stored bytes give texels 0 to 3; from texel 4 on there is nothing left to read.
    EXPECT_EQ(zeroed->textures[0].pixels[3], 3);
    EXPECT_EQ(zeroed->textures[0].pixels[4], 0);
    EXPECT_EQ(zeroed->textures[0].pixels[127], 0);
}

TEST(TextureSet, TreatsEdgeSizes) {
    // No header block: nothing, whatever else the chain holds.
    test::MapChainBuilder palettes_only;
    // Block 18 is a palette and block 22 holds pixels; the headers would be in a block 16.
    palettes_only.block(18, std::vector<std::uint8_t>(64)).block(22, {1});
    auto none = parse_chain(palettes_only.end().build().bytes);
    ASSERT_TRUE(none.has_value());
    EXPECT_TRUE(none->textures.empty());

    TextureSpec wide;
    wide.width = 65536;  // header 0xFFFF wraps to width 0
    auto zero = parse_specs({wide});
    ASSERT_TRUE(zero.has_value());
    EXPECT_EQ(zero->textures[0].width, 0);
    EXPECT_TRUE(zero->textures[0].pixels.empty());
    EXPECT_TRUE(zero->warnings.empty());

    // An 8-bit texture without texels copies nothing (found by fuzzing).
    TextureSpec still;
    still.eight_bit = true;
    still.width = 4;
    still.frames = 0;
    TextureSpec wide_eight = wide;
    wide_eight.eight_bit = true;
    auto empty = parse_specs({still, wide_eight});
    ASSERT_TRUE(empty.has_value()) << empty.error().message();
    EXPECT_TRUE(empty->textures[0].pixels.empty());
    EXPECT_TRUE(empty->textures[1].pixels.empty());
    EXPECT_TRUE(empty->textures[0].frame_pixels(0).empty());
}

TEST(TextureSet, ReportsEachBadSet) {
    TextureSpec eight;
    eight.eight_bit = true;
    eight.stored_palette.resize(255);  // 1020 bytes
    TextureSpec four;
    four.stored_palette.resize(16);
    TextureSpec huge;
    huge.width = 8192;
    huge.height = 8192;  // 64 Mi texels
    // 8192 x 8192 = 67,108,864 texels is exactly the limit, so a second texture with a single
    // texel passes it: the count runs over the whole set. Both pixel payloads are set to 0 bytes,
    // which spares the test from building them.
    TextureSpec one_more = huge;
    one_more.width = 1;
    one_more.height = 1;
    one_more.pixel_bytes = 0;
    huge.pixel_bytes = 0;

    test::MapChainBuilder mismatch;
    // Two headers and two pixel blocks but one palette: a texture needs one of both.
    mismatch.block(16, test::texture_header_payload({four, four})).block(22, {}).block(18, std::vector<std::uint8_t>(64)).block(22, {});

    struct Row {
        const char* name;
        FormatResult<TextureSet> got;
        std::string message;
    };
    const Row rows[] = {
        {"block counts", parse_chain(mismatch.end().build().bytes), "2 texture headers but 2 pixel and 1 palette blocks"},
        {"short 256-colour palette", parse_specs({eight}), "texture 0: palette 1020 bytes"},
        {"too many texels", parse_specs({huge, one_more}), "texture: 67108865 texels is too large"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_FALSE(row.got.has_value());
        EXPECT_EQ(row.got.error().message(), row.message);
    }
    EXPECT_TRUE(parse_specs({four}).has_value());  // 64 bytes are enough for 16 colours
    auto at_limit = parse_specs({huge});
    ASSERT_TRUE(at_limit.has_value());
    // At the limit the set is accepted, and the empty pixel block only brings a warning.
    EXPECT_EQ(at_limit->warnings.size(), 1u);
}

TEST(TextureSet, ExpandsAlphaToEightBits) {
    const std::vector<Rgba8> stored{{1, 2, 3, 128}, {1, 2, 3, 200}, {4, 5, 6, 64}, {0, 0, 0, 127}, {9, 9, 9, 0}};
    // Alpha is scaled by 255/128 to the nearest whole number and capped at 255: 64 gives 127.5 and
    // so 128, 127 gives 253.01 and so 253, and 200 is capped. Plain doubling would turn 127 into
    // 254.
    EXPECT_EQ(expand_palette(stored),
              (std::vector<Rgba8>{{1, 2, 3, 255}, {1, 2, 3, 255}, {4, 5, 6, 128}, {0, 0, 0, 253}, {9, 9, 9, 0}}));
}

}  // namespace
}  // namespace gw
