/*
 * Checks how archive bytes become RGBA pictures keyed by texture id, and how a level id plus a
 * generator state becomes a picture id. The decoding tests build archives from small texture specs
 * and compare them with pixels computed here. The picking tests run the tested functions beside an
 * independent model, made of a row table, a shared pool and two generators. The generator state is
 * passed by reference and advanced in place, so a draw too many or too few shows up even when the
 * pick matches.
 */
#include "app/load/loading_pictures.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/level/archive_builder.hpp"
#include "support/model/texture_builder.hpp"

namespace gw::app {
namespace loading_pictures_test {

// ---- decoding -------------------------------------------------------------

std::vector<std::uint8_t> texture_chain(const std::vector<test::TextureSpec>& specs) {
    test::MapChainBuilder chain;
    test::add_textures(chain, specs);
    return chain.end().build().bytes;
}

test::TextureSpec four_bit(std::uint32_t id, std::uint32_t w, std::uint32_t h, std::vector<std::uint8_t> indices,
                           std::uint8_t base) {
    test::TextureSpec s;
    s.id = id;
    s.width = w;
    s.height = h;
    s.indices = std::move(indices);
    // The stored alpha of 0x40 differs on purpose from the 255 that expected() writes, so a
    // decoder that passed the stored alpha through would fail the comparison.
    for (unsigned i = 0; i < 16; ++i)
        s.stored_palette.push_back({static_cast<std::uint8_t>(base + i), static_cast<std::uint8_t>(i * 3),
                                    static_cast<std::uint8_t>(200 - i), 0x40});
    return s;
}

// The picture a 4-bit texture of `four_bit` decodes into, written out by hand.
LoadingPicture expected(std::uint32_t w, std::uint32_t h, const std::vector<std::uint8_t>& indices, std::uint8_t base) {
    // Each index becomes four bytes: with base 10, index 2 gives 12, 6, 198, 255. The formula must
    // stay in step with the palette in four_bit().
    LoadingPicture p{w, h, {}};
    for (const std::uint8_t i : indices)
        p.rgba.insert(p.rgba.end(), {static_cast<std::uint8_t>(base + i), static_cast<std::uint8_t>(i * 3),
                                     static_cast<std::uint8_t>(200 - i), 255});
    return p;
}

// Only the entries added with 0, 11 and 2 as their second argument contribute pictures. The
// seven-byte "broken" entry must not stop the entries after it, and "not a map" holds a
// well-formed chain whose id must still be absent.
TEST(DecodeLoadingPictures, ExpandsFrameZeroOfEveryMapEntryAndLetsALaterIdReplace) {
    const std::vector<std::uint8_t> a{0, 1, 2, 3, 4, 5}, b{15, 14, 13, 12}, c{7, 7}, d{9, 8, 1};
    // Two frames: only the first is shown.
    test::TextureSpec two_frames = four_bit(0x01000112, 2, 1, {3, 4, 10, 11}, 20);
    two_frames.frames = 2;
    test::TextureSpec eight;
    eight.eight_bit = true;
    eight.width = 2;
    eight.height = 1;
    eight.id = 0x01000113;
    eight.indices = {8, 40};
    test::BinArchiveBuilder archive;
    archive.add("pics_a", 0, texture_chain({four_bit(0x01000111, 3, 2, a, 10), four_bit(0x010000c0, 2, 2, b, 30)}))
        .add("broken", 1, {1, 2, 3, 4, 5, 6, 7})
        .add("not a map", 3, texture_chain({four_bit(0x01000200, 1, 2, c, 0)}))
        .add("pics_b", 11, texture_chain({four_bit(0x01000111, 1, 3, d, 50), two_frames}))
        .add("pics_c", 2, texture_chain({eight}));
    const LoadingPictures pictures = decode_loading_pictures(archive.build().bytes);

    // Five distinct ids go in and four come out: 0x01000200 is left out, and 0x01000111 appears
    // twice but counts once.
    ASSERT_EQ(pictures.size(), 4u);
    EXPECT_EQ(pictures.at(0x01000111), expected(1, 3, d, 50));  // the later entry's
    EXPECT_EQ(pictures.at(0x010000c0), expected(2, 2, b, 30));
    EXPECT_EQ(pictures.at(0x01000112), expected(2, 1, {3, 4}, 20));
    // An 8-bit palette is taken in the reader's colour order: stored colour 16
    // is colour 8, stored colour 48 colour 40. The builder's stored colour i is
    // (i, 255 - i, i / 2).
    EXPECT_EQ(pictures.at(0x01000113).rgba, (std::vector<std::uint8_t>{16, 239, 8, 255, 48, 207, 24, 255}));
}

TEST(DecodeLoadingPictures, GivesNoPictureForBytesThatAreNoArchive) {
    for (const std::vector<std::uint8_t>& bytes : {std::vector<std::uint8_t>{}, std::vector<std::uint8_t>(100, 0xFF)})
        EXPECT_TRUE(decode_loading_pictures(bytes).empty());
}

// Compares the two entry points with each other only; the pixel values themselves are pinned by
// the first test.
TEST(DecodeLoadingPictures, TheOwnedFormDecodesTheSame) {
    test::BinArchiveBuilder archive;
    archive.add("pics", 0, texture_chain({four_bit(0x01000126, 2, 2, {1, 2, 3, 4}, 5)}));
    const std::vector<std::uint8_t> bytes = archive.build().bytes;
    EXPECT_EQ(load_loading_screen_owned(bytes), decode_loading_pictures(bytes));
}

// ---- picks ----------------------------------------------------------------

// A second reading of the per-level table: whole picture ids, every row.
struct RefRow {
    // All the level ids that share this row's rule.
    std::vector<std::uint32_t> levels;
    enum Kind { FIXED, LIST, POOL, FORTY } kind;
    std::vector<std::uint32_t> ids;  // FIXED: one id; LIST: the list
};

// Puts the short literals of the table into the picture id range, so 0xd3 becomes 0x010000d3 and
// 0x103 becomes 0x01000103.
std::vector<std::uint32_t> picture_ids(std::initializer_list<std::uint32_t> low) {
    std::vector<std::uint32_t> out;
    for (const std::uint32_t l : low) out.push_back(0x01000000u | l);
    return out;
}

// Built once on first use and returned by reference. A repeated id in a LIST row is a weight, not
// a duplicate to remove: 0xf8 stands twice in the row of 0x07000011 and so is drawn twice as often
// as 0xf6.
const std::vector<RefRow>& ref_table() {
    static const std::vector<RefRow> rows = [] {
        std::vector<RefRow> t{
            {{0x07000001}, RefRow::LIST, picture_ids({0xd3, 0xd4})},
            {{0x07000002}, RefRow::LIST, picture_ids({0xc7, 0xc8, 0xcb, 0xd1})},
            {{0x07000003}, RefRow::LIST, picture_ids({0xca, 0xcd, 0xce, 0xc9, 0xd2})},
            {{0x07000004}, RefRow::LIST, picture_ids({0xcf, 0xd0})},
            {{0x07000005}, RefRow::FIXED, {0x01000126}},
            {{0x07000006}, RefRow::LIST, picture_ids({0xc0, 0xc1})},
            {{0x07000007}, RefRow::LIST, picture_ids({0xc2})},
            {{0x07000008}, RefRow::LIST, picture_ids({0xc3, 0xc4, 0xc5, 0xc6})},
            {{0x07000009}, RefRow::LIST, picture_ids({0xd5, 0xd8, 0xdf, 0xe2})},
            {{0x0700000a}, RefRow::LIST, picture_ids({0xd7, 0xd9, 0xdb, 0xe0, 0xe3, 0xe4, 0xe6})},
            {{0x0700000b}, RefRow::LIST, picture_ids({0xdc, 0xda, 0xdd, 0xde, 0xe1, 0xe5})},
            {{0x0700000c}, RefRow::LIST, picture_ids({0xe7, 0xe9, 0xeb, 0xed, 0xef, 0xf1, 0xf4})},
            {{0x0700000d}, RefRow::LIST, picture_ids({0xe8, 0xea, 0xec, 0xee, 0xf0, 0xf2, 0xf3, 0xf5})},
            {{0x07000011}, RefRow::LIST, picture_ids({0xf6, 0xf8, 0xf8})},
            {{0x07000012}, RefRow::LIST, picture_ids({0xfe, 0xf9, 0xfa, 0xfc, 0xfd})},
            {{0x07000013, 0x07000018, 0x0700001b}, RefRow::POOL, {}},
            {{0x07000014}, RefRow::LIST, picture_ids({0x103, 0x104, 0x105, 0x106})},
            {{0x07000015}, RefRow::LIST, picture_ids({0xff})},
            {{0x07000016}, RefRow::LIST, picture_ids({0x100, 0x101, 0x102})},
            {{0x0700004b, 0x0700004c}, RefRow::FORTY, {}},
            {{0x0700004a}, RefRow::FIXED, {0x010000fb}},
        };
        // Index 19 is the FORTY row, which gains nine more levels here. The index is positional,
        // so adding or removing a row above it means changing this number too.
        for (std::uint32_t l = 0x07000021; l <= 0x07000029; ++l) t[19].levels.push_back(l);
        return t;
    }();
    return rows;
}

// The range spans 44 ids and one is left out, giving 43. Indexes from 24 on are therefore shifted
// by one: index 23 is 0x01000128 and index 24 is 0x0100012a. The size is also the modulus of each
// pool draw.
std::vector<std::uint32_t> ref_pool() {
    std::vector<std::uint32_t> pool;
    for (std::uint32_t id = 0x01000111; id <= 0x0100013c; ++id)
        if (id != 0x01000129) pool.push_back(id);
    return pool;
}

// Models both generators behind one interface: a linear congruential step when lcg is true, a
// xorshift step otherwise. Neither draw() nor keeps() advances the state; the caller must call
// step() first.
struct RefGen {
    bool lcg;
    std::uint32_t step(std::uint32_t s) const {
        // The product is formed in 64 bits and then cut to the low 32, which is the state's width.
        if (lcg) return static_cast<std::uint32_t>((std::uint64_t{s} * 1103515245u + 12345u) & 0xFFFFFFFFu);
        // Zero is a fixed point of these three shifts, so a xorshift state that starts at zero
        // would never leave it.
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        return s;
    }
    std::uint32_t draw(std::uint32_t s) const { return lcg ? s >> 16 : s >> 8; }
    // Tests the lowest bit of what draw() returns for the same state, so an odd draw keeps the
    // candidate.
    bool keeps(std::uint32_t s) const { return lcg ? (s >> 16 & 1) != 0 : (s >> 8 & 1) != 0; }
};

// Leaves in s the state after the last step taken: none for FIXED, one for FORTY and POOL, two or
// three for LIST.
std::optional<std::uint32_t> ref_pick(const RefGen& g, const RefRow& row, std::uint32_t& s) {
    const std::vector<std::uint32_t> pool = ref_pool();
    switch (row.kind) {
        case RefRow::FIXED: return row.ids[0];
        // The result lies between 0x0100013e and 0x01000165 inclusive.
        case RefRow::FORTY: s = g.step(s); return 0x0100013e + g.draw(s) % 40;
        case RefRow::POOL: s = g.step(s); return pool[g.draw(s) % pool.size()];
        case RefRow::LIST: {
            // The candidate is drawn before the keep decision, and a rejected one costs a third
            // step. With the lcg generator and state 0, the first draw is 0 and selects ids[0];
            // the second is 54236, which is even, so it is dropped; the third is 42756, and 42756
            // % 43 = 14 gives 0x0100011f.
            const std::uint32_t s1 = g.step(s);
            const std::uint32_t candidate = row.ids[g.draw(s1) % row.ids.size()];
            s = g.step(s1);
            if (g.keeps(s)) return candidate;
            s = g.step(s);
            return pool[g.draw(s) % pool.size()];
        }
    }
    return std::nullopt;
}

// Advances seed in place and returns a mixed copy of it. The sequence is fixed by the starting
// seed, so a failing start state comes up again on each run.
std::uint32_t next_state(std::uint32_t& seed) {
    seed = seed * 747796405u + 2891336453u;
    return seed ^ (seed >> 15);
}

TEST(LoadingArt, BothGeneratorsPickAsTheTableSaysOverManyStates) {
    std::uint32_t seed = 0x2545F491u;
    for (const RefRow& row : ref_table()) {
        for (const std::uint32_t level : row.levels) {
            SCOPED_TRACE(::testing::Message() << std::hex << level);
            for (int k = 0; k < 10000; ++k) {
                const std::uint32_t start = next_state(seed);
                // Bits 16..23 of the id do not choose the row.
                const std::uint32_t asked = level | (k % 7 == 0 ? (start & 0xFFu) << 16 : 0u);
                std::uint32_t s = start, r = start;
                const auto got = loading_art_for_level(asked, s);
                const auto want = ref_pick({true}, row, r);
                ASSERT_EQ(got, want) << std::hex << start;
                ASSERT_EQ(s, r) << std::hex << start;

                // A new cache each round forces a real pick; a reused one could answer from an
                // earlier round when the same id is asked for again.
                LoadingArtCache cache;
                // Setting the low bit keeps the xorshift state away from zero.
                std::uint32_t x = start | 1u, xr = start | 1u;
                const auto cached = loading_art_cached(cache, asked, x);
                ASSERT_EQ(cached, ref_pick({false}, row, xr)) << std::hex << start;
                ASSERT_EQ(x, xr) << std::hex << start;
            }
        }
    }
}

// The ids cover gaps between table rows, a different top byte over a low part that is in the table
// (0x08000001), and zero. The state must stay untouched in both variants.
TEST(LoadingArt, LevelsOutsideTheTableHaveNoPictureAndDrawNothing) {
    for (const std::uint32_t level : {0x0700000eu, 0x0700000fu, 0x07000010u, 0x07000017u, 0x07000020u, 0x0700002au,
                                      0x07000048u, 0x08000001u, 0u}) {
        std::uint32_t s = 0x12345678u;
        EXPECT_EQ(loading_art_for_level(level, s), std::nullopt) << std::hex << level;
        EXPECT_EQ(s, 0x12345678u);
        LoadingArtCache cache;
        EXPECT_EQ(loading_art_cached(cache, level, s), std::nullopt);
        EXPECT_EQ(s, 0x12345678u);
    }
}

TEST(LoadingArt, TheListOfLevel11GivesF8TwiceAsOftenAsF6) {
    std::map<std::uint32_t, int> listed;
    std::uint32_t seed = 99;
    for (int k = 0; k < 30000; ++k) {
        std::uint32_t s = next_state(seed);
        const std::uint32_t pick = *loading_art_for_level(0x07000011, s);
        // The pool starts at 0x01000111, so a rejected candidate can never be replaced by one of
        // these ids, and the counts reflect list draws alone. About half of the 30000 picks are
        // kept, so roughly 5000 land on 0xf6 and 10000 on 0xf8.
        if (pick == 0x010000f6 || pick == 0x010000f8 || pick == 0x010000f7) ++listed[pick];
    }
    EXPECT_EQ(listed.count(0x010000f7), 0u);
    const double ratio = static_cast<double>(listed[0x010000f8]) / listed[0x010000f6];
    EXPECT_GT(ratio, 1.8);
    EXPECT_LT(ratio, 2.2);
}

TEST(LoadingArtCached, KeepsItsAnswerForTheSameIdAndPicksAnewForAnother) {
    LoadingArtCache cache;
    std::uint32_t x = 0x9E3779B9u;
    const auto first = loading_art_cached(cache, 0x07000002, x);
    ASSERT_TRUE(first.has_value());
    const std::uint32_t after_first = x;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(loading_art_cached(cache, 0x07000002, x), first);
    EXPECT_EQ(x, after_first);  // a cache hit draws nothing

    // Masked-equal ids share a table row, but the cache tells them apart.
    std::uint32_t expected_state = x;
    LoadingArtCache fresh;
    const auto other = loading_art_cached(fresh, 0x07300002, expected_state);
    EXPECT_EQ(loading_art_cached(cache, 0x07300002, x), other);
    EXPECT_EQ(x, expected_state);
    // The id is stored as asked, with bits 16 to 23 still in place.
    EXPECT_EQ(cache.level_id, 0x07300002u);
}

TEST(LoadingArtCached, RemembersThatALevelHasNoPicture) {
    LoadingArtCache cache;
    std::uint32_t x = 7;
    EXPECT_EQ(loading_art_cached(cache, 0x0700000e, x), std::nullopt);
    // Absence has a state of its own, so it can be told apart from a cache that has not been asked
    // yet.
    EXPECT_EQ(cache.state, LoadingArtCache::NO_PICTURE);
    EXPECT_EQ(cache.level_id, 0x0700000eu);
    EXPECT_EQ(loading_art_cached(cache, 0x0700000e, x), std::nullopt);
    EXPECT_EQ(loading_art_cached(cache, 0x07000005, x), 0x01000126u);
    EXPECT_EQ(cache.state, LoadingArtCache::PICTURE);
}

TEST(LoadingArtCached, AnEmptiedCachePicksAgainForTheSameLevel) {
    // The level id already matches and a stale picture is present, so only the EMPTY state can
    // make the call pick again.
    LoadingArtCache cache{.level_id = 0x07000005, .state = LoadingArtCache::EMPTY, .picture = 0x01000001};
    std::uint32_t x = 1;
    EXPECT_EQ(loading_art_cached(cache, 0x07000005, x), 0x01000126u);
    EXPECT_EQ(x, 1u);  // a fixed pick leaves the generator alone
}

}  // namespace loading_pictures_test
}  // namespace gw::app
