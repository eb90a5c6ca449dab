/*
 * Checks the loaders of three sound and effect tables, EffectInfo, SFXOutputData and Snd2Lbl, and
 * the lookups made on the loaded data. Helpers build known records, ElfBuilder places them under a
 * symbol name, and test::read_exe runs a loader on the finished bytes. load_effect_info also reads
 * the ammunition words from ammo_data, which may fail without losing the effects. The last tests
 * go one step further, from an EffectRecord's raw bytes to the fields of EffectInfo, and back
 * through the test builders.
 */
#include "formats/exe/sfx.hpp"

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "formats/exe/weapon.hpp"
#include "support/exe/elf_builder.hpp"
#include "support/exe/exe_payloads.hpp"
#include "support/exe/read_exe.hpp"

namespace gw {
namespace {

// Many values repeat the number in their field's name, so a field read from the wrong place stands
// out. The parts add 0x100 per index: part 2 holds 0x200, 0x204 and so on up to 0x210. Effect b
// sets just its particle and sounds, enough to tell the second record from the first.
std::vector<test::EffectInfoFields> two_effects() {
    test::EffectInfoFields a;
    a.word_04 = 0x04;
    a.step_effects = {0x08, 0x0C};
    a.particle = 0x10;
    // 0xFFFF in sound_c must come through the loader unchanged; it is effect_sound that turns it
    // into no sound.
    a.sound_a = 100, a.sound_b = 101, a.sound_c = 0xFFFF;
    a.short_26 = 0x26;
    a.word_28 = 0x28;
    for (std::uint32_t j = 0; j < 3; ++j)
        a.parts[j] = {0x100 * j, 0x100 * j + 4, 0x100 * j + 8, 0x100 * j + 12, 0x100 * j + 16,
                      static_cast<float>(j) + 0.5f, static_cast<std::uint16_t>(0x24 + j),
                      static_cast<std::uint8_t>(0x26 + j), static_cast<std::uint8_t>(0x27 + j)};
    a.word_116 = 0x116;
    a.float_120 = 1.25f;
    a.float_124 = -2.5f;
    a.byte_129 = 0x29, a.byte_130 = 0x30, a.byte_131 = 0x31;
    a.word_132 = 0x132;
    test::EffectInfoFields b;
    b.particle = 0x77;
    b.sound_a = 200, b.sound_b = 201, b.sound_c = 202;
    return {a, b};
}

// A whole 12-byte record k gets k + 1 in its word at byte 4; the rest stays 0. A length of 24
// gives the words 1 and 2, and 13 gives one whole record and a spare byte.
std::vector<std::uint8_t> ammo_table(std::size_t len) {
    std::vector<std::uint8_t> out(len);
    for (std::size_t k = 0; (k + 1) * 12 <= len; ++k) test::put_u32_at(out, k * 12 + 4, static_cast<std::uint32_t>(k + 1));
    return out;
}

TEST(EffectInfo, ReadsRecordsPartsAndSoundColumns) {
    test::ElfBuilder b;
    b.append_table("EffectInfo", test::effect_info_records(two_effects()));
    b.append_table("ammo_data", ammo_table(24));
    const auto elf = b.build();
    auto table = test::read_exe(elf.bytes, load_effect_info);
    ASSERT_TRUE(table.has_value()) << table.error().message();
    ASSERT_EQ(table->records.size(), 2u);
    EXPECT_EQ(table->sounds_a, (std::vector<std::uint16_t>{100, 200}));
    EXPECT_EQ(table->sounds_b, (std::vector<std::uint16_t>{101, 201}));
    EXPECT_EQ(table->sounds_c, (std::vector<std::uint16_t>{0xFFFF, 202}));
    EXPECT_EQ(table->ammo, (std::vector<std::uint32_t>{1, 2}));
    const EffectRecord& e = table->records[0];
    EXPECT_EQ(e.word_04, 0x04u);
    EXPECT_EQ(e.step_effects, (std::array<std::uint32_t, 2>{0x08, 0x0C}));
    EXPECT_EQ(e.particle, 0x10u);
    EXPECT_EQ(e.short_26, 0x26);
    EXPECT_EQ(e.word_28, 0x28u);
    EXPECT_EQ(e.parts[2].word_0, 0x200u);
    EXPECT_EQ(e.parts[2].word_16, 0x210u);
    EXPECT_EQ(e.parts[2].float_20, 2.5f);
    EXPECT_EQ(e.parts[2].short_24, 0x26);
    EXPECT_EQ(e.parts[2].byte_26, 0x28);
    EXPECT_EQ(e.parts[2].byte_27, 0x29);
    EXPECT_EQ(e.parts[0].word_4, 4u);
    EXPECT_EQ(e.word_116, 0x116u);
    EXPECT_EQ(e.float_120, 1.25f);
    EXPECT_EQ(e.float_124, -2.5f);
    EXPECT_EQ(e.byte_129, 0x29);
    EXPECT_EQ(e.byte_130, 0x30);
    EXPECT_EQ(e.byte_131, 0x31);
    EXPECT_EQ(e.word_132, 0x132u);
    EXPECT_EQ(e.raw[0], 0xA5);    // bytes not decoded stay reachable
    EXPECT_EQ(e.raw[128], 0xA5);
    EXPECT_EQ(table->records[1].particle, 0x77u);

    // The low six bits of the kind pick the record: 65 & 63 = 1, the one with 0x77. Kind 2 is past
    // the two records and gives 0.
    EXPECT_EQ(effect_particle(*table, 65), 0x77u);
    EXPECT_EQ(effect_particle(*table, 2), 0u);
}

TEST(EffectInfo, KeepsTheTableWhenTheAmmunitionWordsFail) {
    // 13 is not a whole number of 12-byte records, and 0 leaves the symbol out altogether. Either
    // way the ammunition list is empty and the two effects still load.
    for (std::size_t ammo_len : {std::size_t{13}, std::size_t{0}}) {
        SCOPED_TRACE(ammo_len);
        test::ElfBuilder b;
        b.append_table("EffectInfo", test::effect_info_records(two_effects()));
        if (ammo_len != 0) b.append_table("ammo_data", ammo_table(ammo_len));
        auto table = test::read_exe(b.build().bytes, load_effect_info);
        ASSERT_TRUE(table.has_value());
        EXPECT_TRUE(table->ammo.empty());
        EXPECT_EQ(table->records.size(), 2u);
    }
}

TEST(EffectSound, UsesTheLowSixBitsOfTheKind) {
    const std::vector<std::uint16_t> sounds{10, 11, 0xFFFF};
    EXPECT_EQ(effect_sound(sounds, 65), std::optional<std::uint16_t>{11});
    EXPECT_EQ(effect_sound(sounds, 64), std::optional<std::uint16_t>{10});
    EXPECT_EQ(effect_sound(sounds, 2), std::nullopt);  // stored 0xffff
    EXPECT_EQ(effect_sound(sounds, 3), std::nullopt);  // past the end
    EXPECT_EQ(effect_sound({}, 0), std::nullopt);
}

TEST(SfxOutputData, BothReadersTakeTheSameRecords) {
    // The fields are three noise values, the float that load_sfx_output_data returns, and two flag
    // bytes. One flag is set in each record, a different one each time, so swapped flags show.
    const std::vector<test::SfxOutputFields> recs{{0.5f, 1.5f, 2.5f, 3.5f, 0x02, 0}, {-1.0f, 0.0f, 4.0f, 0.25f, 0, 1}};
    test::ElfBuilder b;
    b.append_table("SFXOutputData", test::sfx_output_records(recs));
    const auto elf = b.build();
    auto table = test::read_exe(elf.bytes, load_sfx_output_table);
    ASSERT_TRUE(table.has_value()) << table.error().message();
    ASSERT_EQ(table->size(), 2u);
    EXPECT_EQ((*table)[0].number, 0u);
    EXPECT_EQ((*table)[1].number, 1u);
    EXPECT_EQ((*table)[0].noise_a, 0.5f);
    EXPECT_EQ((*table)[0].noise_b, 1.5f);
    EXPECT_EQ((*table)[0].noise_c, 2.5f);
    EXPECT_TRUE((*table)[0].quiet);  // any byte but 0
    EXPECT_FALSE((*table)[0].flag_b);
    EXPECT_FALSE((*table)[1].quiet);
    EXPECT_TRUE((*table)[1].flag_b);
    EXPECT_EQ((*table)[1].raw[22], 0xA5);
    EXPECT_EQ(test::read_exe(elf.bytes, load_sfx_output_data).value(), (std::vector<float>{3.5f, 0.25f}));
}

TEST(Snd2Lbl, ReadsPairsAndAnEmptyTable) {
    // 0xFFFFFFFF is an ordinary first value here and not an end mark: the pair that holds it is
    // returned like the other.
    const std::vector<std::array<std::uint32_t, 2>> pairs{{1, 2}, {0xFFFFFFFF, 7}};
    test::ElfBuilder b;
    b.append_table("Snd2Lbl", test::snd2lbl_records(pairs));
    EXPECT_EQ(test::read_exe(b.build().bytes, load_snd2lbl).value(),
              (std::vector<Snd2LblEntry>{{1, 2}, {0xFFFFFFFF, 7}}));
    test::ElfBuilder empty;
    empty.append_table("other", std::vector<std::uint8_t>(16));
    // A symbol of size 0 is a valid table with no pairs, not an error.
    empty.add_symbol("Snd2Lbl", test::ElfBuilder::TABLE_BASE + 8, 0);
    EXPECT_EQ(test::read_exe(empty.build().bytes, load_snd2lbl).value(), std::vector<Snd2LblEntry>{});
}

TEST(SoundTables, ReportEveryFailureWithTheTablesName) {
    struct Row { const char* name; std::string symbol; std::size_t size; bool in_tail; std::string message; };
    // The bad sizes break the record lengths of 136, 24 and 8 bytes: 270 is two short of two
    // effects, 50 is 2 × 24 + 2, and 12 is one and a half pairs. The rows in a zero tail use
    // exactly one record, so the size is good and what fails is the lack of file bytes.
    const Row rows[] = {
        {"EffectInfo size", "EffectInfo", 270, false, "EffectInfo size 0x10e"},
        {"SFXOutputData size", "SFXOutputData", 50, false, "SFXOutputData size 0x32"},
        {"Snd2Lbl size", "Snd2Lbl", 12, false, "Snd2Lbl size 0xc"},
        {"EffectInfo missing", "", 0, false, "ACTION.ELF has no symbol EffectInfo"},
        {"EffectInfo in a zero tail", "EffectInfo", 136, true, "EffectInfo outside the loaded data"},
        {"SFXOutputData in a zero tail", "SFXOutputData", 24, true, "SFXOutputData outside the loaded data"},
        {"Snd2Lbl in a zero tail", "Snd2Lbl", 8, true, "Snd2Lbl outside the loaded data"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        test::ElfBuilder b;
        b.append_table("other", std::vector<std::uint8_t>(16));
        if (!row.symbol.empty()) {
            if (row.in_tail) b.append_bss(row.symbol, static_cast<std::uint32_t>(row.size));
            else b.append_table(row.symbol, std::vector<std::uint8_t>(row.size));
        }
        const auto elf = b.build();
        const std::string table = row.symbol.empty() ? "EffectInfo" : row.symbol;
        std::string got;
        if (table == "EffectInfo") got = test::read_exe(elf.bytes, load_effect_info).error().message();
        if (table == "Snd2Lbl") got = test::read_exe(elf.bytes, load_snd2lbl).error().message();
        if (table == "SFXOutputData") {
            got = test::read_exe(elf.bytes, load_sfx_output_table).error().message();
            // Both readers of this table must word the failure alike.
            EXPECT_EQ(test::read_exe(elf.bytes, load_sfx_output_data).error().message(), got);
        }
        EXPECT_EQ(got, row.message);
    }
    // With no bytes at all the loader stops at the ELF header, which takes 52 bytes in a 32-bit
    // file, before it looks for a symbol.
    EXPECT_EQ(test::read_exe({}, load_snd2lbl).error(), FormatError::out_of_bounds("ELF header", 0, 52, 0));
    test::ElfBuilder none;
    none.append_table("other", std::vector<std::uint8_t>(16));
    const auto elf = none.build();
    EXPECT_EQ(test::read_exe(elf.bytes, load_sfx_output_table).error().message(),
              "ACTION.ELF has no symbol SFXOutputData");
    EXPECT_EQ(test::read_exe(elf.bytes, load_snd2lbl).error().message(), "ACTION.ELF has no symbol Snd2Lbl");
}

}  // namespace
}  // namespace gw

namespace gw {
namespace {

// Byte k of the record holds k, so every field shows the offset it came from.
TEST(EffectInfo, MapsTheRecordFieldByField) {
    EffectRecord record;
    // Only raw is filled, so from_record has to work from the bytes and not from the record's
    // decoded fields.
    for (std::size_t k = 0; k < record.raw.size(); ++k) record.raw[k] = static_cast<std::uint8_t>(k);
    // The little-endian word at an offset, built from the bytes' own values: word(4) is
    // 0x07060504.
    auto word = [](std::uint32_t at) { return at | (at + 1) << 8 | (at + 2) << 16 | (at + 3) << 24; };
    const EffectInfo e = EffectInfo::from_record(record);
    EXPECT_EQ(e.effect_kind, word(4));
    EXPECT_EQ(std::bit_cast<std::uint32_t>(e.restitution), word(28));
    for (std::uint32_t j = 0; j < 3; ++j) {
        SCOPED_TRACE(j);
        // Three emitters of 28 bytes start at 32, 60 and 88 and end at 116, where debris_model
        // begins.
        const std::uint32_t at = 32 + 28 * j;
        const EffectEmitter& m = e.emitters[j];
        EXPECT_EQ(m.start_colour, word(at));
        EXPECT_EQ(m.end_colour, word(at + 4));
        EXPECT_EQ(std::bit_cast<std::uint32_t>(m.start_size), word(at + 8));
        EXPECT_EQ(std::bit_cast<std::uint32_t>(m.end_size), word(at + 12));
        EXPECT_EQ(m.sprite, word(at + 16));
        EXPECT_EQ(m.particle_kind, at + 20);
        // Two bytes, low one first: for emitter 0 these are 56 and 57, so life is 0x3938.
        EXPECT_EQ(m.life, (at + 24) | (at + 25) << 8);
        EXPECT_EQ(m.wall_only, at + 26);
        EXPECT_EQ(m.against_normal, at + 27);
    }
    EXPECT_EQ(e.debris_model, word(116));
    EXPECT_EQ(std::bit_cast<std::uint32_t>(e.debris_spread), word(120));
    EXPECT_EQ(std::bit_cast<std::uint32_t>(e.debris_spin_spread), word(124));
    EXPECT_EQ(e.world_effect, word(132));
    EXPECT_EQ(e.ricochet_range, 26 | 27 << 8);
    EXPECT_EQ(e.debris_life_base, 129);
    EXPECT_EQ(e.debris_enabled, 130);
    EXPECT_EQ(e.debris_max_count, 131);
}

// A round trip: the builder writes a, the loader reads it from an ELF, from_record maps it back,
// and the result must equal a. An unset EffectInfo goes first, so a sits at index 1 and a reader
// that ignored the record number would fail.
TEST(EffectInfo, TheTestBuilderWritesWhatTheMapReadsThroughTheTableReader) {
    EffectInfo a;
    a.effect_kind = 0x11;
    a.restitution = 0.375f;
    // The emitters differ in their flags: just emitter 1 has wall_only and just emitter 2 has
    // against_normal, so swapping the two shows.
    for (std::uint32_t j = 0; j < 3; ++j)
        a.emitters[j] = {0x80FF0000u + j,
                         0x01020304u + j,
                         0.5f + static_cast<float>(j),
                         2.0f,
                         0x2000000u + j,
                         static_cast<std::uint8_t>(4 + j),
                         static_cast<std::uint16_t>(40 + j),
                         static_cast<std::uint8_t>(j & 1),
                         static_cast<std::uint8_t>(j == 2)};
    a.debris_model = 0x0600001;
    a.debris_spread = 0.75f;
    a.debris_spin_spread = -1.5f;
    a.world_effect = 9;
    a.ricochet_range = 0x1234;
    a.debris_life_base = 20, a.debris_enabled = 1, a.debris_max_count = 5;
    const std::vector<EffectInfo> effects{EffectInfo{}, a};
    test::ElfBuilder b;
    b.append_table("EffectInfo", test::impact_effect_records(effects));
    auto table = test::read_exe(b.build().bytes, load_effect_info);
    ASSERT_TRUE(table.has_value()) << table.error().message();
    ASSERT_EQ(table->records.size(), 2u);
    EXPECT_EQ(EffectInfo::from_record(table->records[1]), a);
    EXPECT_EQ(EffectInfo::from_record(table->records[0]), EffectInfo{});
    // The single-record builder must agree with the table one, without an ELF in between.
    EXPECT_EQ(EffectInfo::from_record(test::impact_effect_record(a)), a);
    EXPECT_EQ(table->sounds_a[1], 0xFFFF);  // the builder leaves the sounds out
}

}  // namespace
}  // namespace gw
