/*
 * Writes HUD tables into an ELF image, reads them back with HudTables::load and compares either
 * the tables or the exact error message. HudElfBuilder writes a complete valid set and returns a
 * HudLayout with the addresses it used; a test then leaves out a symbol or changes bytes through a
 * tweak before the image is built. Faults in required tables end the load with an error, while the
 * optional ones covered here come back empty.
 */
#include "formats/exe/hud.hpp"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/exe/elf_builder.hpp"
#include "support/exe/hud_builder.hpp"
#include "support/exe/read_exe.hpp"
#include "support/expect.hpp"

namespace gw {
namespace {

using test::ElfBuilder;
using test::error_of;
using test::HudElfBuilder;
using test::HudLayout;

// A second segment, far from the HUD's, for tables placed near a segment's end.
constexpr std::uint32_t EDGE = 0x00700000;
// No segment covers this address, so a symbol or pointer set to it cannot be resolved.
constexpr std::uint32_t NOWHERE = 0x00900000;

// The tweak has to run between add_to and build: it needs the addresses that add_to hands out, and
// its changes must be in before the bytes are made. The builder is taken by value, so a caller's
// copy is left as it was.
FormatResult<HudTables> load(HudElfBuilder hud, const std::function<void(ElfBuilder&, const HudLayout&)>& tweak = {}) {
    ElfBuilder b;
    const HudLayout at = hud.add_to(b);
    if (tweak) tweak(b, at);
    return test::read_exe(b.build().bytes, HudTables::load);
}

TEST(HudTables, LoadsEveryTableAsWritten) {
    const HudTables want = test::sample_hud_tables();
    auto got = load(HudElfBuilder{want});
    ASSERT_TRUE(got.has_value()) << got.error().message();
    EXPECT_EQ(*got, want);
    // Spot checks that the comparison covers what matters.
    const Glyph& a = got->fonts[0].glyphs()[0];
    ASSERT_EQ(a.kerning.size(), 2u);
    // 127 here and -128 below are the ends of a signed byte, so an adjustment read without its
    // sign would show up.
    EXPECT_EQ(a.kerning[1].adjust, 127);
    EXPECT_EQ(got->fonts[0].glyphs()[2].kerning[0].adjust, -128);
    EXPECT_EQ(got->fonts[0].header_b(), 0x2222);
    EXPECT_EQ(got->fonts[2].space_width(), 8.0f);
    EXPECT_EQ(got->air[0].h, -1);
    EXPECT_EQ(got->pda_digits[9], 0x907u);
}

TEST(HudTables, LeavesMissingOrDamagedOptionalTablesEmpty) {
    // The three optional tables fail in different ways: no symbol at all, a symbol outside the
    // segments, and data that ends early.
    auto got = load(HudElfBuilder{}.without("MPScoreInfo").without("RadarSprInfo").without("MPAmmoSprInfo"),
                    [](ElfBuilder& b, const HudLayout&) {
                        b.add_symbol("RadarSprInfo", NOWHERE, 44);
                        b.add_load(EDGE, std::vector<std::uint8_t>(50));
                        // 50 bytes hold one 44-byte record and 6 bytes of the next. The complete
                        // first record is dropped too: a damaged optional table comes back empty,
                        // not shortened.
                        b.add_symbol("MPAmmoSprInfo", EDGE, 88);  // the second record is cut short
                    });
    ASSERT_TRUE(got.has_value()) << got.error().message();
    EXPECT_TRUE(got->mp_score.empty());
    EXPECT_TRUE(got->radar.empty());
    EXPECT_TRUE(got->mp_ammo.empty());
    // An intact optional table beside the damaged ones is still loaded in full.
    EXPECT_EQ(got->mp_health, test::sample_hud_tables().mp_health);
}

TEST(HudTables, ReportsEachMissingRequiredSymbol) {
    for (const std::string& name : test::hud_symbol_names()) {
        // These are the optional tables, whose absence is not an error.
        if (name == "RadarSprInfo" || name.starts_with("MP")) continue;
        SCOPED_TRACE(name);
        EXPECT_EQ(error_of(load(HudElfBuilder{}.without(name))), "ACTION.ELF has no symbol " + name);
    }
}

TEST(HudTables, ReportsAddressesOutsideTheLoadedData) {
    using Tweak = std::function<void(ElfBuilder&, const HudLayout&)>;
    // skip names the symbol the builder leaves out so that the one added by the tweak is the only
    // one of that name; the builder's own would come first and win.
    struct Row { const char* name; std::string skip; Tweak tweak; std::string message; };
    const Row rows[] = {
        {"sprite table", "AirSprInfo", [](ElfBuilder& b, const HudLayout&) { b.add_symbol("AirSprInfo", NOWHERE, 44); },
         "0x900000 outside the loaded data"},
        {"glyph array", "", [](ElfBuilder& b, const HudLayout& at) { b.put_u32(at.symbol.at("FONTGWFont2") + 16, 0x12345678); },
         "0x12345678 outside the loaded data"},
        {"kerning list", "", [](ElfBuilder& b, const HudLayout& at) { b.put_u32(at.glyph(0, 2) + 16, 4); },
         "0x4 outside the loaded data"},
        // Segments hold only their file bytes: the zero-filled tail is not addressable.
        {"zero-filled tail", "PdaDigits",
         [](ElfBuilder& b, const HudLayout&) {
             // Only the first 16 of 0x100 bytes are in the file, so EDGE + 0x20 is inside the
             // segment's memory range but has no data.
             b.add_load(EDGE, std::vector<std::uint8_t>(16), 0x100);
             b.add_symbol("PdaDigits", EDGE + 0x20, 40);
         },
         "0x700020 outside the loaded data"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        HudElfBuilder hud;
        if (!row.skip.empty()) hud.without(row.skip);
        EXPECT_EQ(error_of(load(hud, row.tweak)), row.message);
    }
}

TEST(HudTables, ReportsShortFontHeadersAtTheFirstMissingField) {
    // A font header R bytes before the end of its segment; its glyph array is
    // the real one with a count of 0.
    struct Row { std::size_t r; std::string message; };
    // The header's fields from offset 8 are two u16 and then four u32, 28 bytes in all. Each
    // length stops inside or right before one field: 11 bytes hold the u16 at 8 but only half of
    // the one at 10.
    const Row rows[] = {
        {9, "read out of bounds for u16 at 0x8 (+0x2) in a 0x9-byte buffer"},
        {11, "read out of bounds for u16 at 0xa (+0x2) in a 0xb-byte buffer"},
        {12, "read out of bounds for u32 at 0xc (+0x4) in a 0xc-byte buffer"},
        {15, "read out of bounds for u32 at 0xc (+0x4) in a 0xf-byte buffer"},
        {19, "read out of bounds for u32 at 0x10 (+0x4) in a 0x13-byte buffer"},
        {23, "read out of bounds for u32 at 0x14 (+0x4) in a 0x17-byte buffer"},
        {27, "read out of bounds for u32 at 0x18 (+0x4) in a 0x1b-byte buffer"},
        {28, "(no error)"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.r);
        auto got = load(HudElfBuilder{}.without("FONTMedium"), [&](ElfBuilder& b, const HudLayout& at) {
            std::vector<std::uint8_t> header(28, 0);
            // Stores the glyph array's address at offset 16, lowest byte first. The count at
            // offset 12 stays 0, so the full 28 bytes load as a font without glyphs.
            for (std::uint32_t i = 0; i < 4; ++i) header[16 + i] = static_cast<std::uint8_t>(at.glyph_array[0] >> (8 * i));
            b.add_load(EDGE, std::vector<std::uint8_t>(header.begin(), header.begin() + static_cast<long>(row.r)));
            // The symbol claims 28 bytes in every row, so the error comes from the data running
            // out and not from the symbol's size.
            b.add_symbol("FONTMedium", EDGE, 28);
        });
        EXPECT_EQ(error_of(got), row.message);
    }
}

TEST(HudTables, ReadsWholeRecordsUpToTheSymbolSize) {
    const HudTables sample = test::sample_hud_tables();
    // 100 bytes: two records, the 12 left over are not read. The digits are
    // ten values whatever the symbol's size.
    auto got = load(HudElfBuilder{}.without("AirSprInfo").without("PdaDigits"), [](ElfBuilder& b, const HudLayout& at) {
        // Pointing the name at another table's records makes the result recognisable: 100 / 44
        // gives 2, so air must equal the first two night_sight records.
        b.add_symbol("AirSprInfo", at.symbol.at("NightSightSprInfo"), 100);
        b.add_symbol("PdaDigits", at.symbol.at("PdaDigits"), 0);
    });
    ASSERT_TRUE(got.has_value()) << got.error().message();
    // A third record has to exist, or reading one too many could not be told apart from stopping
    // in time.
    ASSERT_GE(sample.night_sight.size(), 3u);
    EXPECT_EQ(got->air, std::vector<SprInfo>(sample.night_sight.begin(), sample.night_sight.begin() + 2));
    EXPECT_EQ(got->pda_digits, sample.pda_digits);
}

TEST(HudTables, StopsAtTheFirstReadPastTheDataWhateverTheCounts) {
    // Counts of four thousand million records: nothing is reserved from them,
    // and the first record that does not fit ends the load.
    struct Row { const char* name; std::string skip; std::function<void(ElfBuilder&, const HudLayout&)> tweak; std::string message; };
    const Row rows[] = {
        {"sprite records", "AmmoSprInfo",
         [](ElfBuilder& b, const HudLayout&) {
             // Two 44-byte records end at 88; the 10 bytes left hold five u16 of the third, and
             // the sixth would start at 98 = 0x62, the end of the data.
             b.add_load(EDGE, std::vector<std::uint8_t>(44 * 2 + 10));
             b.add_symbol("AmmoSprInfo", EDGE, 0xFFFFFFFF);
         },
         "read out of bounds for u16 at 0x62 (+0x2) in a 0x62-byte buffer"},
        {"bullet frames", "BulletImg.189",
         [](ElfBuilder& b, const HudLayout&) {
             // Three 16-byte records end at 48, two more u32 fit, and the next would start at 56 =
             // 0x38.
             b.add_load(EDGE, std::vector<std::uint8_t>(16 * 3 + 8));
             b.add_symbol("BulletImg.189", EDGE, 0xFFFFFFF0);
         },
         "read out of bounds for u32 at 0x38 (+0x4) in a 0x38-byte buffer"},
        {"digits", "PdaDigits",
         [](ElfBuilder& b, const HudLayout&) {
             // Nine digits of 4 bytes take 36 = 0x24, which leaves 2 bytes for the tenth.
             b.add_load(EDGE, std::vector<std::uint8_t>(38));
             b.add_symbol("PdaDigits", EDGE, 40);
         },
         "read out of bounds for u32 at 0x24 (+0x4) in a 0x26-byte buffer"},
        {"glyphs", "",
         [](ElfBuilder& b, const HudLayout& at) {
             // Two 24-byte glyphs end at 48. The 14 bytes after them stop just before the third
             // glyph's kerning count, at 48 + 14 = 0x3E.
             b.add_load(EDGE, std::vector<std::uint8_t>(24 * 2 + 14));
             b.put_u32(at.symbol.at("FONTSerpLight") + 12, 0xFFFFFFFF);
             b.put_u32(at.symbol.at("FONTSerpLight") + 16, EDGE);
         },
         "read out of bounds for u16 at 0x3e (+0x2) in a 0x3e-byte buffer"},
        {"kerning entries", "",
         [](ElfBuilder& b, const HudLayout& at) {
             // Two 6-byte entries end at 12. The third entry's first u16 fits, and its second, at
             // 14, finds a single byte.
             b.add_load(EDGE, std::vector<std::uint8_t>(6 * 2 + 3));
             b.put_u16(at.glyph(1, 0) + 14, 0xFFFF);
             b.put_u32(at.glyph(1, 0) + 16, EDGE);
         },
         "read out of bounds for u16 at 0xe (+0x2) in a 0xf-byte buffer"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        HudElfBuilder hud;
        if (!row.skip.empty()) hud.without(row.skip);
        auto got = load(hud, row.tweak);
        // Must stop the test on an unexpected success, because error() is read next.
        ASSERT_FALSE(got.has_value());
        EXPECT_EQ(got.error().kind, FormatError::Kind::OutOfBounds);
        EXPECT_EQ(got.error().message(), row.message);
    }
}

TEST(HudTables, ReadsKerningOnlyWithACountAndAnAddress) {
    auto got = load(HudElfBuilder{}, [](ElfBuilder& b, const HudLayout& at) {
        b.put_u16(at.glyph(0, 1) + 14, 3);  // three entries at address 0: none
        b.put_u32(at.glyph(0, 1) + 16, 0);
        b.put_u16(at.glyph(0, 2) + 14, 0);  // no entries at an address outside: not looked at
        b.put_u32(at.glyph(0, 2) + 16, NOWHERE);
        b.put_u32(at.glyph(1, 0) + 16, at.kerning[0][0]);  // lists may be shared
        b.put_u16(at.glyph(1, 0) + 14, 1);
    });
    ASSERT_TRUE(got.has_value()) << got.error().message();
    EXPECT_TRUE(got->fonts[0].glyphs()[1].kerning.empty());
    EXPECT_TRUE(got->fonts[0].glyphs()[2].kerning.empty());
    // The count is the borrowing glyph's own, here 1, so just the first entry of the shared list
    // is read.
    EXPECT_EQ(got->fonts[1].glyphs()[0].kerning, (std::vector<Kern>{Kern{'V', -3}}));
}

// Overlapping kerning lists could make a small file claim thousands of
// millions of entries; a font may not hold more entries than the file has room for.
TEST(HudTables, RefusesKerningListsLargerThanTheFile) {
    auto got = load(HudElfBuilder{}, [](ElfBuilder& b, const HudLayout& at) {
        b.add_load(EDGE, std::vector<std::uint8_t>(6 * 0xFFFF));
        // Each list alone lies within the segment, so no read runs past the data. Together they
        // claim 3 × 65535 = 196605 entries, while the segment has room for 65535, so it takes a
        // running total over the font to refuse them.
        for (std::size_t g = 0; g < 3; ++g) {
            b.put_u16(at.glyph(0, g) + 14, 0xFFFF);
            b.put_u32(at.glyph(0, g) + 16, EDGE);
        }
    });
    EXPECT_EQ(error_of(got), "FONTSerpLight: more kerning entries than ACTION.ELF holds");
}

TEST(HudTables, UsesTheFirstOfTwoSymbolsWithOneName) {
    const HudTables sample = test::sample_hud_tables();
    ElfBuilder b;
    // load() is not used here because it adds the HUD's symbols first; this AirSprInfo must go
    // into the table ahead of them. It points to the ammo records, so the result shows which
    // symbol was taken.
    b.add_load(EDGE, test::sprite_info_bytes(sample.ammo));
    b.add_symbol("AirSprInfo", EDGE, static_cast<std::uint32_t>(44 * sample.ammo.size()));
    HudElfBuilder{}.add_to(b);  // its own AirSprInfo comes second
    auto got = test::read_exe(b.build().bytes, HudTables::load);
    ASSERT_TRUE(got.has_value()) << got.error().message();
    EXPECT_EQ(got->air, sample.ammo);
}

TEST(HudTables, PassesOnExecutableErrors) {
    const std::vector<std::uint8_t> not_elf(64, 0);
    EXPECT_EQ(error_of(test::read_exe(not_elf, HudTables::load)), "not an ELF (bad magic)");
    ElfBuilder b;
    // A file without a symbol table still opens, just with no names to find. The load then fails
    // at the first table it looks up, which is why the message names BulletImg.189.
    b.without_symtab();
    EXPECT_EQ(error_of(test::read_exe(b.build().bytes, HudTables::load)), "ACTION.ELF has no symbol BulletImg.189");
}

}  // namespace
}  // namespace gw
