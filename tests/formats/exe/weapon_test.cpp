/*
 * Checks how the weapon table is made and read. load_weapon_data runs the ELF's own initialiser
 * routine in an interpreter, then cuts the memory under weapon_data and ammo_data into records;
 * load_ammo_data takes the ammunition words from the file bytes without a run. The accessors of
 * WeaponTable decode fields by record number and answer a default past the end. Loader tests build
 * whole ELFs, several accessor tests fill the table directly or through WeaponTableBuilder, and
 * the last test compares an interpreted result with tables made on the host.
 */
#include "formats/exe/weapon.hpp"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/exe/compiled_initialiser.hpp"
#include "support/exe/elf_builder.hpp"
#include "support/exe/exe_payloads.hpp"
#include "support/exe/mips_asm.hpp"
#include "support/exe/read_exe.hpp"
#include "support/exe/weapon_records.hpp"

namespace gw {
namespace {

using test::put_f32_at;
using test::put_u16_at;
using test::put_u32_at;

// `count` weapon records; record n starts with id_lo = n and holds n in many fields.
std::vector<std::uint8_t> weapon_bytes(std::size_t count) {
    std::vector<std::uint8_t> out(count * WEAPON_RECORD_SIZE);
    for (std::size_t n = 0; n < count; ++n) {
        const std::size_t at = n * WEAPON_RECORD_SIZE;
        const auto v = static_cast<std::uint32_t>(n);
        put_u16_at(out, at + 0, static_cast<std::uint16_t>(n));
        put_u16_at(out, at + 2, static_cast<std::uint16_t>(0x100 + n));
        put_f32_at(out, at + 12, 2.5f);
        // Fills bytes 48 to 267, the whole rest of the 268-byte record, with n in the high half
        // and the word index in the low half: word 54 of record 2 is 0x20036. The writes below
        // replace some of these words, so the loop has to come first.
        for (std::size_t k = 0; k <= 54; ++k) put_u32_at(out, at + 48 + 4 * k, v << 16 | static_cast<std::uint32_t>(k));
        put_u32_at(out, at + 56, 0x1000 + v);
        put_u32_at(out, at + 76, 0);
        out[at + 84] = 0x11;
        out[at + 85] = 0x22;
        out[at + 86] = 0x33;
        put_u32_at(out, at + 92, 0xFFFFFFFF);
        put_u32_at(out, at + 104, 0x08);
        out[at + 109] = 0x08;
        out[at + 110] = 0x04;
        put_u32_at(out, at + 128, 0);
        out[at + 132] = 0x84;
        put_f32_at(out, at + 136, 0.75f);
        put_f32_at(out, at + 140, -3.0f);
        out[at + 144] = static_cast<std::uint8_t>(n % 3);
        put_u16_at(out, at + 146, 0x9292);
        put_u32_at(out, at + 160, 30 + v);
        put_u32_at(out, at + 176, 0xB0);
        put_u32_at(out, at + 184, 0xB8);
        put_u32_at(out, at + 192, 0xC0);
        put_u32_at(out, at + 196, 0xC4);
        put_u32_at(out, at + 200, 0xC8);
        put_u32_at(out, at + 220, 0x05000000 + v);
    }
    return out;
}

// Ammunition records: word 0x20 + k at byte 2, 0x40 + k at byte 4, text id 0x80 + k at byte 8.
std::vector<std::uint8_t> ammo_bytes(std::size_t len) {
    // 0xEE marks bytes that belong to no written field, such as a tail too short for a record.
    std::vector<std::uint8_t> out(len, 0xEE);
    for (std::size_t k = 0; (k + 1) * AMMO_RECORD_SIZE <= len; ++k) {
        put_u16_at(out, k * 12 + 2, static_cast<std::uint16_t>(0x20 + k));
        put_u32_at(out, k * 12 + 4, static_cast<std::uint32_t>(0x40 + k));
        put_u32_at(out, k * 12 + 8, static_cast<std::uint32_t>(0x80 + k));
    }
    return out;
}

std::vector<std::uint8_t> weapon_elf(std::size_t weapons, std::size_t ammo_len = 36) {
    test::ElfBuilder b;
    const auto w = weapon_bytes(weapons);
    const auto a = ammo_bytes(ammo_len);
    test::add_weapon_tables(b, w, a);
    return b.build().bytes;
}

TEST(WeaponTable, RunsTheInitialiserAndCutsTheRecords) {
    auto table = test::read_exe(weapon_elf(3, 30), load_weapon_data);
    ASSERT_TRUE(table.has_value()) << table.error().message();
    ASSERT_EQ(table->weapons.size(), 3u);
    // The expected record is built again from weapon_bytes and cut at 2 × 268, so the loaded one
    // is compared with its source byte by byte.
    EXPECT_EQ(table->weapons[2], [] {
        WeaponRecord r{};
        const auto all = weapon_bytes(3);
        std::copy_n(all.begin() + 2 * WEAPON_RECORD_SIZE, WEAPON_RECORD_SIZE, r.begin());
        return r;
    }());
    // 30 ammunition bytes: two records, the 6-byte tail dropped.
    EXPECT_EQ(table->ammo_words, (std::vector<std::uint16_t>{0x20, 0x21}));
    ASSERT_EQ(table->ammo_records.size(), 2u);
    EXPECT_EQ(table->ammo_text_id(1), 0x81u);
    // Number 2 would start in the dropped tail; past the last whole record the text id is 0.
    EXPECT_EQ(table->ammo_text_id(2), 0u);
    // The same 30 bytes are refused by the reader that takes them straight from the file.
    EXPECT_EQ(test::read_exe(weapon_elf(3, 30), load_ammo_data).error().message(), "ammo_data size 0x1e");
    EXPECT_EQ(test::read_exe(weapon_elf(3, 36), load_ammo_data).value(),
              (std::vector<std::uint32_t>{0x40, 0x41, 0x42}));
}

TEST(WeaponTable, AccessorsDecodeTheFieldsAndAnswerDefaultsPastTheEnd) {
    const WeaponTable t = test::read_exe(weapon_elf(3), load_weapon_data).value();
    EXPECT_EQ(t.id_lo(2), 2);
    EXPECT_EQ(t.id_hi(2), 0x102);
    // word_at counts words from byte 48, so index 0 is bytes 48 to 51.
    EXPECT_EQ(t.word_at(2, 0), 0x20000u);
    EXPECT_EQ(t.word_at(2, 54), 0x20036u);
    EXPECT_EQ(t.name_text_id(1), 0x1001u);
    EXPECT_EQ(t.word_3c(1), 0x10003u);  // word index 3
    EXPECT_EQ(t.word_5c(1), 0u);        // 0xffffffff reads as 0
    EXPECT_EQ(t.word_68(1), 8u);
    // The last digit of these names is the bit: byte 0x68 holds 0x08, bit 3, and byte 0x6E holds
    // 0x04, bit 2. lacks_flag_6d_3 is inverted, so the set bit 3 of byte 0x6D makes it false.
    EXPECT_TRUE(t.flag_68_3(1));
    EXPECT_FALSE(t.lacks_flag_6d_3(1));
    EXPECT_TRUE(t.flag_6e_2(1));
    EXPECT_EQ(t.word_70(1), 0x10010u);
    EXPECT_EQ(t.byte_84(1), 0x84);
    EXPECT_EQ(t.real_88(1), 0.75f);
    EXPECT_EQ(t.real_8c(1), -3.0f);
    EXPECT_EQ(t.ammo_type(2), 2);
    EXPECT_EQ(t.word_92(1), 0x9292);
    EXPECT_EQ(t.clip_size(2), 32u);
    EXPECT_EQ(t.word_b0(0), 0xB0u);
    EXPECT_EQ(t.word_b8(0), 0xB8u);
    EXPECT_EQ(t.word_c0(0), 0xC0u);
    EXPECT_EQ(t.word_c4(0), 0xC4u);
    EXPECT_EQ(t.word_c8(0), 0xC8u);
    EXPECT_EQ(t.model_id(2), 0x05000002u);
    // The word at 76 is 0: no light, although the colour bytes are set; the same for the effect.
    EXPECT_EQ(t.light(1), std::nullopt);
    EXPECT_EQ(t.effect(1), std::nullopt);

    // Number 3 is the first past the end. The defaults are not all 0: real_88 gives 1.0 and
    // lacks_flag_6d_3 gives true, so a caller can't take 0 as the sign of a missing record.
    const std::size_t past = t.weapons.size();
    EXPECT_EQ(t.model_id(past), 0u);
    EXPECT_EQ(t.real_88(past), 1.0f);
    EXPECT_TRUE(t.lacks_flag_6d_3(past));
    EXPECT_EQ(t.real_8c(past), 0.0f);
    EXPECT_EQ(t.word_at(past, 0), 0u);
    EXPECT_EQ(t.id_lo(past), 0);
    EXPECT_EQ(t.fire_real(3), 0.0f);
    EXPECT_EQ(t.light(3), std::nullopt);
    EXPECT_EQ(t.byte_84(3), 0);
    EXPECT_FALSE(t.flag_68_3(past));
    // The static forms used here take a pointer to the table and answer 0 for null, so a caller
    // without a table needs no check of its own.
    EXPECT_EQ(WeaponTable::id_lo(nullptr, 0), 0);
    EXPECT_EQ(WeaponTable::id_hi(nullptr, 0), 0);
    EXPECT_EQ(WeaponTable::word_92(nullptr, 0), 0);
    EXPECT_EQ(WeaponTable::id_hi(&t, 1), 0x101);
}

// Each field set alone in record 1 (record 0 stays zero) must come back only through its accessor.
TEST(WeaponTable, PlayerFieldsReadTheirOwnBytesWithTheirDefaultsPastTheEnd) {
    test::WeaponTableBuilder b(2);
    // Some values also test the type of the read: 0x80000001 needs an unsigned 32-bit field, 0xFE
    // an unsigned byte, and -7 a signed field.
    b.weapon(1)
        .variant(3)
        .real_08(0.5f)
        .real_0c(0.25f)
        .pellets(12)
        .range(30.0f)
        .damage(1.5f)
        .spread(0.125f)
        .casing_material(0x47)
        .behaviour(0x11223344)
        .byte_6d(0x08)
        .tracer_length(-7)
        .casing_delay(9)
        .fire_interval(0x80000001)
        .ammo_kind(2)
        .rounds_per_shot(0xFE)
        .clip_size(0x1234)
        .idle_script(0x00ABCDEF)
        .ejection(1.0f, -2.0f, 3.0f);
    // Round limits are kept per ammunition kind, apart from the weapon records. Kinds 1 and 3 were
    // not set and read as 0.
    b.max_rounds(2, 500);
    const WeaponTable t = b.build();
    EXPECT_EQ(t.variant(1), 3);
    EXPECT_EQ(t.real_08(1), 0.5f);
    EXPECT_EQ(t.real_0c(1), 0.25f);
    EXPECT_EQ(t.pellet_count(1), 12u);
    EXPECT_EQ(t.real_1c(1), 30.0f);
    EXPECT_EQ(t.damage(1), 1.5f);
    EXPECT_EQ(t.base_spread(1), 0.125f);
    EXPECT_EQ(t.casing_material(1), 0x47);
    // Byte 0x6D lies inside the behaviour word; the builder writes it after the word.
    EXPECT_EQ(t.behaviour_word(1), 0x11220844u);
    EXPECT_FALSE(t.passes_class16(1));
    EXPECT_TRUE(t.passes_class16(0));
    EXPECT_EQ(t.tracer_length(1), -7);
    EXPECT_EQ(t.casing_delay(1), 9);
    EXPECT_EQ(t.fire_interval(1), 0x80000001u);
    EXPECT_EQ(t.ammo_type(1), 2);
    EXPECT_EQ(t.rounds_per_shot(1), 0xFE);
    // The clip's capacity and the idle gun script are separate fields.
    EXPECT_EQ(t.word_92(1), 0x1234);
    EXPECT_EQ(t.idle_script(1), 0x00ABCDEFu);
    EXPECT_EQ(t.ejection(1), (std::array<float, 3>{1.0f, -2.0f, 3.0f}));
    EXPECT_EQ(t.max_rounds(2), 500);
    EXPECT_EQ(t.max_rounds(1), 0);
    EXPECT_EQ(t.max_rounds(3), 0);

    // A record that exists and holds 0 gives 0. The default of 5.0 is for numbers past the end, as
    // the loop below shows.
    EXPECT_EQ(t.real_1c(0), 0.0f);
    for (const std::size_t past : {std::size_t{2}, std::size_t{255}}) {
        SCOPED_TRACE(past);
        EXPECT_EQ(t.real_1c(past), 5.0f);
        EXPECT_TRUE(t.passes_class16(past));
        EXPECT_EQ(t.variant(past), 0);
        EXPECT_EQ(t.pellet_count(past), 0u);
        EXPECT_EQ(t.damage(past), 0.0f);
        EXPECT_EQ(t.base_spread(past), 0.0f);
        EXPECT_EQ(t.real_08(past), 0.0f);
        EXPECT_EQ(t.real_0c(past), 0.0f);
        EXPECT_EQ(t.casing_material(past), 0);
        EXPECT_EQ(t.behaviour_word(past), 0u);
        EXPECT_EQ(t.tracer_length(past), 0);
        EXPECT_EQ(t.casing_delay(past), 0);
        EXPECT_EQ(t.fire_interval(past), 0u);
        EXPECT_EQ(t.rounds_per_shot(past), 0);
        EXPECT_EQ(t.idle_script(past), 0u);
        EXPECT_EQ(t.ejection(past), (std::array<float, 3>{}));
    }
}

// The fields read by offset, each with a neighbour set so a read one byte or
// one half off, or past the last half, shows.
TEST(WeaponTable, FieldsNamedByOffsetReadTheirOwnBytesAndZeroPastTheEnd) {
    test::WeaponTableBuilder b(2);
    // The u32 and u8 writes are the neighbours: 0x30 follows the four halves at 0x28 to 0x2F, 0x53
    // comes just before the colour bytes, and 0x94 and 0x9C enclose the float at 0x98.
    b.weapon(1)
        .spread(-1.0f)
        .rounds_per_pull(0, 0x2811)
        .rounds_per_pull(1, 0x2A22)
        .rounds_per_pull(2, 0x2C33)
        .rounds_per_pull(3, 0x2E44)
        .u32(0x30, 0xDEADBEEF)
        .u8(0x53, 0x99)
        .flash_colour(0x54, 0x55, 0x56)
        .flash_radius(2.5f)
        .word_5c(0x5C5C5C5C)
        .u32(0x94, 0x94949494)
        .spread_growth(0.375f)
        .u32(0x9C, 0x9C9C9C9C);
    const WeaponTable t = b.build();
    EXPECT_EQ(t.half_28(1, 0), 0x2811);
    EXPECT_EQ(t.half_28(1, 1), 0x2A22);
    EXPECT_EQ(t.half_28(1, 2), 0x2C33);
    EXPECT_EQ(t.half_28(1, 3), 0x2E44);
    EXPECT_EQ(t.half_28(1, 4), 0);  // would be the first word's low half
    EXPECT_EQ(t.byte_54(1), 0x54);
    EXPECT_EQ(t.byte_55(1), 0x55);
    EXPECT_EQ(t.byte_56(1), 0x56);
    EXPECT_EQ(t.real_58(1), 2.5f);
    EXPECT_EQ(t.real_98(1), 0.375f);
    // The same bytes as the words and the named fields that cover them.
    EXPECT_EQ(t.burst_length(1), 0x2C33);
    // (0x58 - 48) / 4 = 10: the float at 0x58 is also word 10 of the area word_at covers.
    EXPECT_EQ(t.word_at(1, (0x58 - 48) / 4), std::bit_cast<std::uint32_t>(2.5f));

    struct Row {
        const char* name;
        std::size_t n;
    };
    const Row rows[] = {{"an empty record", 0}, {"the number of weapons", 2}, {"the last byte number", 255}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        for (std::size_t k = 0; k < 5; ++k) EXPECT_EQ(t.half_28(row.n, k), 0);
        EXPECT_EQ(t.byte_54(row.n), 0);
        EXPECT_EQ(t.byte_55(row.n), 0);
        EXPECT_EQ(t.byte_56(row.n), 0);
        EXPECT_EQ(t.real_58(row.n), 0.0f);
        EXPECT_EQ(t.real_98(row.n), 0.0f);
    }
}

// Every byte of the record holds its own offset, so a field read from the
// wrong offset, at the wrong width or in the wrong byte order shows.
TEST(WeaponTable, FurtherFieldsNamedByOffsetReadTheirOwnBytes) {
    WeaponTable t;
    t.weapons.resize(2);
    // The cast wraps at 256, so offset 256 holds 0 again. The fields read below end at byte 0x75,
    // well inside the range where a byte value names one offset.
    for (std::size_t i = 0; i < WEAPON_RECORD_SIZE; ++i) t.weapons[1][i] = static_cast<std::uint8_t>(i);
    EXPECT_EQ(t.byte_04(1), 0x04);
    EXPECT_EQ(t.byte_06(1), 0x06);
    EXPECT_EQ(std::bit_cast<std::uint64_t>(t.double_08(1)), 0x0F0E0D0C0B0A0908u);
    EXPECT_EQ(t.half_10(1), 0x1110);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(t.real_14(1)), 0x17161514u);
    EXPECT_EQ(t.half_60(1), 0x6160);
    EXPECT_EQ(t.byte_69(1), 0x69);
    EXPECT_EQ(t.byte_6d(1), 0x6D);
    EXPECT_EQ(t.byte_6e(1), 0x6E);
    EXPECT_EQ(t.half_74(1), 0x7574);
    for (const std::size_t n : {std::size_t{0}, std::size_t{2}, std::size_t{1000}}) {
        SCOPED_TRACE(n);
        EXPECT_EQ(t.byte_04(n), 0);
        EXPECT_EQ(t.byte_06(n), 0);
        EXPECT_EQ(std::bit_cast<std::uint64_t>(t.double_08(n)), 0u);
        EXPECT_EQ(t.half_10(n), 0);
        EXPECT_EQ(std::bit_cast<std::uint32_t>(t.real_14(n)), 0u);
        EXPECT_EQ(t.half_60(n), 0);
        EXPECT_EQ(t.byte_69(n), 0);
        EXPECT_EQ(t.byte_6d(n), 0);
        EXPECT_EQ(t.byte_6e(n), 0);
        EXPECT_EQ(t.half_74(n), 0);
    }
}

TEST(WeaponTable, LightAndEffectCarryTheirBytes) {
    WeaponTable t;
    t.weapons.resize(2);
    std::vector<std::uint8_t> r(WEAPON_RECORD_SIZE);
    put_u32_at(r, 76, 7);
    r[84] = 0x11, r[85] = 0x22, r[86] = 0x33;
    // Offsets in r are decimal while accessor names use hex: 128 is 0x80, the word behind effect
    // and word_80, but r[80] is byte 0x50, the second value of the effect.
    put_u32_at(r, 128, 0x99);
    r[80] = 0x5A;
    std::copy(r.begin(), r.end(), t.weapons[1].begin());
    // The colour comes back in the reverse of its storage order: bytes 84, 85 and 86 hold 0x11,
    // 0x22 and 0x33, and the result lists 0x33 first.
    EXPECT_EQ(t.light(1), (WeaponLight{7, {0x33, 0x22, 0x11}}));
    EXPECT_EQ(t.effect(1), (WeaponEffect{0x99, 0x5A}));
    EXPECT_EQ(t.word_80(1), 0x99u);
}

TEST(WeaponTable, FireRealDependsOnTheWeaponWhenTheTestValueIsPositive) {
    struct Row { std::uint16_t n; float test; float want; };
    // test goes to byte 8 and 2.5 to byte 12. When test is above 0, weapons 42, 44 and 47 give 1.0
    // and weapons 43, 52, 55, 58 and 64 give 0; the other numbers tried, and 42 with a test of 0
    // or less, give the stored 2.5.
    const Row rows[] = {
        {42, 0.5f, 1.0f},   {42, 0.0f, 2.5f},   {42, -1.0f, 2.5f}, {44, 0.5f, 1.0f},  {47, 0.5f, 1.0f},
        {43, 0.5f, 0.0f},   {52, 0.5f, 0.0f},   {55, 0.5f, 0.0f},  {58, 0.5f, 0.0f},  {64, 0.5f, 0.0f},
        {48, 0.5f, 2.5f},   {56, 0.5f, 2.5f},   {65, 0.5f, 2.5f},  {0, 0.5f, 2.5f},
        {42, std::bit_cast<float>(0x7FC00000u), 2.5f},  // a NaN is not above 0
    };
    WeaponTable t;
    t.weapons.resize(70);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.n);
        std::vector<std::uint8_t> r(WEAPON_RECORD_SIZE);
        put_f32_at(r, 8, row.test);
        put_f32_at(r, 12, 2.5f);
        // Replaces the whole record, so a later row for weapon 42 sees nothing of an earlier one.
        std::copy(r.begin(), r.end(), t.weapons[row.n].begin());
        EXPECT_EQ(t.fire_real(row.n), row.want);
    }
}

TEST(WeaponTable, PatchesWeaponOnesModelAndWeaponFiftyFivesLink) {
    struct Row { std::uint32_t level; std::uint32_t model; };
    // The model depends on the level: 0x07000005, 0x07000000 and 0 share 0x050000AB, and the
    // others listed select one of three different models.
    const Row rows[] = {
        {0x07000001, 0x05000099}, {0x07000004, 0x05000099}, {0x07000005, 0x050000AB}, {0x07000007, 0x0500003D},
        {0x07000008, 0x0500003D}, {0x0700001B, 0x050000A1}, {0x07000000, 0x050000AB}, {0, 0x050000AB},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.level);
        WeaponTable t;
        // 56 records make the smallest table with a weapon 55, whose byte 5 is patched as well: 1
        // for a level, 2 for multiplayer.
        t.weapons.resize(56);
        t.patch_for_level(row.level);
        EXPECT_EQ(t.model_id(1), row.model);
        EXPECT_EQ(t.weapons[55][5], 1);
        EXPECT_EQ(t.model_id(0), 0u);
    }
    WeaponTable mp;
    mp.weapons.resize(56);
    mp.patch_for_multiplayer();
    EXPECT_EQ(mp.model_id(1), 0x050000B0u);
    EXPECT_EQ(mp.weapons[55][5], 2);

    // 55 weapons: weapon 1 is patched, there is no weapon 55 to write.
    WeaponTable small;
    small.weapons.resize(55);
    small.patch_for_level(0x07000004);
    EXPECT_EQ(small.model_id(1), 0x05000099u);
    WeaponTable one;
    // With a single record there is no weapon 1, and the patch must not spill into weapon 0.
    one.weapons.resize(1);
    one.patch_for_multiplayer();
    EXPECT_EQ(one.model_id(0), 0u);
}

TEST(WeaponTable, ReportsEachMissingOrDamagedPiece) {
    // Builds a complete ELF less the named piece; an empty name drops nothing and is the control
    // case that must load. weapon_data lies in zeroed memory because the records are the
    // initialiser's to fill.
    auto without = [](const char* drop) {
        test::ElfBuilder b;
        const auto w = weapon_bytes(1);
        const auto a = ammo_bytes(12);
        b.add_load(0x00100000, std::vector<std::uint8_t>(0x200), std::nullopt, ".text");
        const std::string d = drop;
        if (d != "weapon_data") b.append_bss("weapon_data", WEAPON_RECORD_SIZE);
        if (d != "init") b.add_symbol("_GLOBAL_$I$weapon_data", 0x00100000);
        if (d != "ammo") b.append_table("ammo_data", a);
        // The initialiser returns at once.
        b.put_u32(0x00100000, test::mips::jr(test::mips::RA));
        return b.build().bytes;
    };
    EXPECT_EQ(test::read_exe(without("weapon_data"), load_weapon_data).error().message(),
              "ACTION.ELF has no symbol weapon_data");
    EXPECT_EQ(test::read_exe(without("init"), load_weapon_data).error().message(),
              "ACTION.ELF has no symbol _GLOBAL_$I$weapon_data");
    EXPECT_EQ(test::read_exe(without("ammo"), load_weapon_data).error().message(),
              "ACTION.ELF has no symbol ammo_data");
    EXPECT_EQ(test::read_exe(without("ammo"), load_ammo_data).error().message(), "ACTION.ELF has no symbol ammo_data");
    EXPECT_TRUE(test::read_exe(without(""), load_weapon_data).has_value());

    // 269 bytes: refused before any interpreter is built (the initialiser here would fail).
    test::ElfBuilder odd;
    odd.add_load(0x00100000, std::vector<std::uint8_t>(16), std::nullopt, ".text");
    odd.add_symbol("_GLOBAL_$I$weapon_data", 0x00100000);
    odd.append_bss("weapon_data", 269);
    odd.put_u32(0x00100000, test::mips::syscall());
    EXPECT_EQ(test::read_exe(odd.build().bytes, load_weapon_data).error().message(),
              "weapon_data size 269 is not a multiple of 0x10c");
    // With ammo_data present and the size set to 268, the same ELF passes the earlier checks, so
    // the run starts and stops at the syscall word, 0x0000000c.
    odd.append_table("ammo_data", ammo_bytes(12));
    auto syscall_elf = odd.build();
    // st_size is at byte 8 of a 32-bit ELF symbol entry. Index 2 comes after the null entry and
    // the initialiser, so adding a symbol ahead of weapon_data would move it.
    syscall_elf.patch_u32(syscall_elf.symbol_offset(2) + 8, WEAPON_RECORD_SIZE);  // weapon_data's st_size
    EXPECT_EQ(test::read_exe(syscall_elf.bytes, load_weapon_data).error().message(),
              "EE instruction 0000000c at 0x100000 not implemented");

    // ammo_data in a zero-filled tail: readable after the run, not from the file.
    test::ElfBuilder tail;
    tail.add_load(0x00100000, std::vector<std::uint8_t>(16), std::nullopt, ".text");
    tail.add_symbol("_GLOBAL_$I$weapon_data", 0x00100000);
    tail.put_u32(0x00100000, test::mips::jr(test::mips::RA));
    tail.append_bss("weapon_data", WEAPON_RECORD_SIZE);
    tail.append_bss("ammo_data", 24);
    const auto tail_elf = tail.build();
    // 24 bytes are two records, both zero because the initialiser returns without writing.
    EXPECT_EQ(test::read_exe(tail_elf.bytes, load_weapon_data).value().ammo_words, (std::vector<std::uint16_t>{0, 0}));
    EXPECT_EQ(test::read_exe(tail_elf.bytes, load_ammo_data).error().message(), "ammo_data outside the loaded data");

    // A routine that never returns ends at the step limit.
    test::ElfBuilder loop;
    loop.add_load(0x00100000, std::vector<std::uint8_t>(16), std::nullopt, ".text");
    loop.add_symbol("_GLOBAL_$I$weapon_data", 0x00100000);
    // The offset of -1 counts from the next instruction and so lands on the branch itself:
    // 0x100000 + 4 - 4.
    loop.put_u32(0x00100000, test::mips::b(-1));
    loop.append_bss("weapon_data", WEAPON_RECORD_SIZE);
    loop.append_table("ammo_data", ammo_bytes(12));
    EXPECT_EQ(test::read_exe(loop.build().bytes, load_weapon_data).error().message(),
              "EE run exceeded 2000000 steps at 0x100000");
}

TEST(WeaponTable, MatchesTheHostForAnInitialiserBuiltByTheConsolesCompiler) {
    test::TempDir dir;
    auto elf = test::compile_r5900_weapon_elf(dir);
    // If the ELF can't be compiled there is nothing to run and the test is skipped, but once it
    // exists a missing host table is a failure.
    if (!elf) GTEST_SKIP() << elf.error();
    auto host = test::host_weapon_tables(dir);
    ASSERT_TRUE(host.has_value()) << host.error();
    // The host gives one block of bytes, weapon records first and then the ammunition. Its size is
    // checked here because std::equal below reads a full record from it for each weapon.
    ASSERT_EQ(host->size(), test::COMPILED_WEAPON_COUNT * WEAPON_RECORD_SIZE + test::COMPILED_AMMO_COUNT * AMMO_RECORD_SIZE);

    auto table = test::read_exe(*elf, load_weapon_data);
    ASSERT_TRUE(table.has_value()) << table.error().message();
    ASSERT_EQ(table->weapons.size(), test::COMPILED_WEAPON_COUNT);
    for (std::size_t n = 0; n < table->weapons.size(); ++n) {
        SCOPED_TRACE(n);
        const auto want = host->begin() + static_cast<std::ptrdiff_t>(n * WEAPON_RECORD_SIZE);
        EXPECT_TRUE(std::equal(table->weapons[n].begin(), table->weapons[n].end(), want));
    }
    EXPECT_EQ(table->ammo_words, (std::vector<std::uint16_t>{0x20, 0x21, 0x22, 0x23, 0x24}));
    EXPECT_EQ(table->word_at(5, 9), 0u);  // cleared by the second memset
    // 5 × -2.5 is -12.5, and truncation drops the fraction towards zero; rounding down would give
    // -13.
    EXPECT_EQ(table->model_id(5), static_cast<std::uint32_t>(-12));  // (int)(5 × -2.5) through trunc.w.s
    EXPECT_EQ(table->model_id(1), 0x05000001u);
    // -3 as an unsigned byte is 0xFD.
    EXPECT_EQ(table->weapons[63][5], static_cast<std::uint8_t>(-3));
    // The ammunition is in the file itself, so the reader that runs nothing finds the same five
    // records.
    EXPECT_EQ(test::read_exe(*elf, load_ammo_data).value(), (std::vector<std::uint32_t>{0x40, 0x41, 0x42, 0x43, 0x44}));
}

}  // namespace
}  // namespace gw
