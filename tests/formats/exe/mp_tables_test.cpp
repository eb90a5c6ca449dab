/*
 * Checks two loaders of multiplayer tables, the 29 skin records and the 16 animation entries, and
 * the function that picks an animation from the latter. The loader tests build a small ELF in
 * memory and run the loader on its bytes through test::read_exe, so both values and exact error
 * texts are fixed. The selection tests need no ELF: they fill an MpAnimTable and an MpAnimBody by
 * hand and compare the chosen id, clock and weight.
 */
#include <array>
#include <bit>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "formats/exe/exe_tables.hpp"
#include "formats/exe/mpanim.hpp"
#include "support/exe/elf_builder.hpp"
#include "support/exe/exe_payloads.hpp"
#include "support/exe/read_exe.hpp"

namespace gw {
namespace {

TEST(MpSkins, CopiesTheTwentyNineRecordsFromFileOrZeroTail) {
    std::vector<std::uint8_t> bytes(464);
    // Seven is odd, so the byte pattern does not repeat within 256 bytes and a read from a
    // slightly shifted offset shows. Record 28, byte 15 is byte 28 × 16 + 15 = 463, the last of
    // the table.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7);
    test::ElfBuilder b;
    b.append_table("MP_skins", bytes);
    auto skins = test::read_exe(b.build().bytes, load_mp_skins);
    ASSERT_TRUE(skins.has_value()) << skins.error().message();
    ASSERT_EQ(skins->size(), 29u);
    EXPECT_EQ((*skins)[28][15], static_cast<std::uint8_t>(463 * 7));
    EXPECT_EQ((*skins)[1][0], static_cast<std::uint8_t>(16 * 7));

    test::ElfBuilder tail;
    tail.append_bss("MP_skins", 464);
    auto zeros = test::read_exe(tail.build().bytes, load_mp_skins);
    ASSERT_TRUE(zeros.has_value());
    for (const MpSkin& s : *zeros) EXPECT_EQ(s, MpSkin{});
}

TEST(MpSkins, ReportsAMissingOrMissizedTable) {
    test::ElfBuilder none;
    none.append_table("MP_skinz", std::vector<std::uint8_t>(464));
    EXPECT_EQ(test::read_exe(none.build().bytes, load_mp_skins).error().message(), "ACTION.ELF has no symbol MP_skins");
    test::ElfBuilder big;
    big.append_table("MP_skins", std::vector<std::uint8_t>(480));
    EXPECT_EQ(test::read_exe(big.build().bytes, load_mp_skins).error().message(), "MP_skins size 480 is not 29 × 0x10");
    // An address outside every segment: the interpreter's access message.
    test::ElfBuilder away;
    away.append_table("other", std::vector<std::uint8_t>(16));
    // The size is the right 464, so the size check passes and the failure comes from the memory
    // access.
    away.add_symbol("MP_skins", 0x00900000, 464);
    EXPECT_EQ(test::read_exe(away.build().bytes, load_mp_skins).error().message(),
              "EE access 0x900000+464 outside the image");
}

using Words = std::array<std::uint32_t, 10>;

// The animation table is found by address, without a symbol: 0x1B0 bytes of padding after
// 0x002B9000 put the records at 0x2B91B0. memsz is the segment's size in memory, and what exceeds
// the file bytes reads as zero.
std::vector<std::uint8_t> anim_elf(const std::vector<Words>& records, std::uint32_t memsz = 0x1000) {
    test::ElfBuilder b;
    std::vector<std::uint8_t> bytes(0x1B0);
    const auto table = test::mp_anim_records(records);
    bytes.insert(bytes.end(), table.begin(), table.end());
    b.add_load(0x002B9000, bytes, memsz);
    return b.build().bytes;
}

// The first three words are copied as they are. With the first zero at index z, the last two
// fields are the words at z + 1 and z + 3, or 0 where that index is past word 9. Record 1 has z =
// 3 and gives words 4 and 6, which are 5 and 7; record 4 has z = 7 and gives word 8, which is 9,
// then 0 for the absent word 10.
TEST(MpAnim, BuildsEntriesFromTheFirstZeroWord) {
    std::vector<Words> records(16, Words{1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    records[1] = {1, 2, 3, 0, 5, 6, 7, 8, 9, 10};
    records[2] = {0, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    records[3] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 0};
    records[4] = {1, 2, 3, 4, 5, 6, 7, 0, 9, 10};
    records[5] = {1, 2, 3, 4, 5, 6, 0, 8, 9, 10};
    auto table = test::read_exe(anim_elf(records), read_mp_anim_table);
    ASSERT_TRUE(table.has_value()) << table.error().message();
    EXPECT_EQ((*table)[0], (MpAnimEntry{1, 2, 3, 5, 7}));  // no zero: as if w3 were the first
    EXPECT_EQ((*table)[1], (MpAnimEntry{1, 2, 3, 5, 7}));
    EXPECT_EQ((*table)[2], (MpAnimEntry{0, 2, 3, 2, 4}));
    EXPECT_EQ((*table)[3], (MpAnimEntry{1, 2, 3, 0, 0}));
    EXPECT_EQ((*table)[4], (MpAnimEntry{1, 2, 3, 9, 0}));
    EXPECT_EQ((*table)[5], (MpAnimEntry{1, 2, 3, 8, 10}));
    EXPECT_EQ((*table)[15], (MpAnimEntry{1, 2, 3, 5, 7}));

    // The table may lie in a zero-filled tail; one short of 640 bytes fails.
    EXPECT_EQ(test::read_exe(anim_elf({}, 0x1B0 + 640), read_mp_anim_table).value()[15], (MpAnimEntry{0, 0, 0, 0, 0}));
    EXPECT_EQ(test::read_exe(anim_elf({}, 0x1B0 + 639), read_mp_anim_table).error().message(),
              "EE access 0x2b91b0+640 outside the image");
}

TEST(MpAnim, SelectsByMovementKindStateAndSpeed) {
    MpAnimTable table{};
    // The first two words of an entry carry the record number, so a returned id tells which record
    // was used and which of the two words: the first for a standing body, the second for a moving
    // one.
    for (std::uint32_t r = 0; r < 16; ++r) table[r] = {0x06000000 + r, 0x06000100 + r, 0, 0, 0};
    MpAnimBody body;
    body.clock_a = 0.25f;
    body.clock_b = 0.75f;
    // The weight is the size of the speed divided by 0.1 and capped at 1: -0.05 gives 0.5, and 7.0
    // further down gives 1.
    body.speed = -0.05f;
    struct Row { std::uint32_t kind; std::uint8_t state; std::uint32_t record; };
    const Row rows[] = {
        {999, 0, 0}, {999, 4, 1}, {3, 0, 2}, {0, 0, 4}, {7, 4, 5}, {1, 0, 6},
        {5, 0, 8},   {4, 0, 10},  {6, 4, 13}, {2, 0, 14}, {2, 4, 15},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.kind);
        body.state = row.state;
        EXPECT_EQ(mp_anim_select(table, row.kind, body), (MpAnimChoice{0x06000100 + row.record, 0.25f, 0.5f}));
    }
    body.state = 0;
    struct Speed { float speed; std::uint32_t id; float weight; };
    const Speed speeds[] = {
        {0.00001f, 0x06000004, 0.0f},  // g = 0.0001: standing
        {0.1f, 0x06000104, 1.0f},
        {7.0f, 0x06000104, 1.0f},
        {-0.1f, 0x06000104, 1.0f},
        {0.0f, 0x06000004, 0.0f},
    };
    for (const Speed& s : speeds) {
        SCOPED_TRACE(s.speed);
        body.speed = s.speed;
        EXPECT_EQ(mp_anim_select(table, 0, body), (MpAnimChoice{s.id, 0.25f, s.weight}));
    }
    // g is formed in plain single precision: 0.00002 / 0.1 = 0.0002 (bits 0x3951b717) is still standing.
    body.speed = std::bit_cast<float>(0x37A7C5ACu);  // 0.00002
    EXPECT_EQ(mp_anim_select(table, 0, body).weight, 0.0f);
}

TEST(MpAnim, SwitchedAndDownedBodiesUseFixedAnimations) {
    // The table is all zeros, so an id taken from it would show as 0. The speed of 1.0 must leave
    // the weight at 0, and the time comes from clock_b, 0.75, instead of clock_a.
    const MpAnimTable table{};
    MpAnimBody body;
    body.clock_a = 0.25f;
    body.clock_b = 0.75f;
    body.speed = 1.0f;
    body.switch_word = 1;
    struct Row { std::uint32_t kind; std::uint32_t state4, other; };
    const Row rows[] = {
        {1, 0x060009DD, 0x060009DA}, {2, 0x060009B1, 0x060009AE}, {3, 0x060001DC, 0x060001DD},
        {4, 0x060001D0, 0x060001D1}, {5, 0x060001E8, 0x060001E9}, {6, 0x060009B9, 0x060009B6},
        {0, 0x060001F3, 0x060001F4}, {999, 0x060001F3, 0x060001F4},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.kind);
        body.state = 4;
        EXPECT_EQ(mp_anim_select(table, row.kind, body), (MpAnimChoice{row.state4, 0.75f, 0.0f}));
        body.state = 0;
        EXPECT_EQ(mp_anim_select(table, row.kind, body), (MpAnimChoice{row.other, 0.75f, 0.0f}));
    }
    // States 13 and 14 ignore the switch and the speed.
    for (std::uint8_t state : {std::uint8_t{13}, std::uint8_t{14}}) {
        // value decides here: 0.0 and -0.0 both give 0x060008E0, while 2.0 gives 0x06000151.
        // switch_word is still 1 from above, yet the ids listed for kind 1 do not appear.
        body.state = state;
        body.value = 0.0f;
        EXPECT_EQ(mp_anim_select(table, 1, body), (MpAnimChoice{0x060008E0, 0.75f, 0.0f}));
        body.value = -0.0f;
        EXPECT_EQ(mp_anim_select(table, 1, body).id, 0x060008E0u);
        body.value = 2.0f;
        EXPECT_EQ(mp_anim_select(table, 1, body), (MpAnimChoice{0x06000151, 0.75f, 0.0f}));
    }
}

}  // namespace
}  // namespace gw
