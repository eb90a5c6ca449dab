/*
 * Tests the loaders that take tuning values, collision bones, map records and the stick response
 * table out of an executable, and the classification of models. Most tests build an executable in
 * memory with ElfBuilder, run one loader over it and compare the decoded table or the exact error
 * message. Where cases are kept as rows with a function, it fills a new builder, so those cases
 * share no segments or symbols. Placement in the builder matters: what lies behind a table decides
 * whether a reader stops at a marker, at its limit or at the end of the bytes.
 */
#include "formats/exe/exe_tables.hpp"

#include <algorithm>
#include <bit>
#include <functional>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/exe/elf_builder.hpp"
#include "support/exe/exe_table_bytes.hpp"
#include "support/exe/read_exe.hpp"

namespace gw {
namespace {

TEST(Tuning, ReadsEveryValueIntoTheFieldOfItsName) {
    const test::BuiltElf elf = test::tuning_executable().build();
    auto table = test::read_exe(elf.bytes, load_tuning);
    ASSERT_TRUE(table.has_value()) << table.error().message();
    // Numbers from the two-column list, counting from 1; the builder stores number - 0.5.
    EXPECT_EQ(table->Plr_AimSpeed_X, 0.5f);
    EXPECT_EQ(table->Plr_NoAimTurnSpeed_Y_Steps, 10.5f);   // 11
    EXPECT_EQ(table->Plr_DMod_Hard, 26.5f);                // 27
    EXPECT_EQ(table->DroneDamage_Normal, 32.5f);           // 33, the last of the first column
    EXPECT_EQ(table->DroneFiring_Accuracy_Hard, 33.5f);    // 34, the first of the second
    EXPECT_EQ(table->DroneArmour_Vest, 42.5f);             // 43
    EXPECT_EQ(table->DroneFiring_TooClose_Damage, 56.5f);  // 57
    EXPECT_EQ(table->DroneCaptain_Mod_Health, 60.5f);      // 61
    EXPECT_EQ(table->Plr_DMod_UpperLimb, 64.5f);           // 65
    // Every field was written once: 65 distinct values.
    const float* all = &table->Plr_AimSpeed_X;
    // Ties the loop's 65 to the struct: a field added there stops the build until the count here
    // is changed too.
    static_assert(sizeof(TuningTable) == 65 * sizeof(float));
    // Position i holds list number i + 1, stored as i + 0.5, so two swapped fields both fail, each
    // under its own name.
    for (int i = 0; i < 65; ++i) EXPECT_EQ(all[i], static_cast<float>(i) + 0.5f) << TUNING_FIELDS[static_cast<std::size_t>(i)].name;
}

// The second row lists DroneArmour_Vest first, yet the message names Autoaim_Range: the loader's
// own order decides, not the row's.
TEST(Tuning, NamesTheFirstMissingSymbolInListOrder) {
    struct Row { std::vector<std::string_view> missing; std::string message; };
    const Row rows[] = {
        {{"Plr_DMod_UpperLimb"}, "ACTION.ELF has no symbol Plr_DMod_UpperLimb"},
        {{"DroneArmour_Vest", "Autoaim_Range"}, "ACTION.ELF has no symbol Autoaim_Range"},
    };
    for (const Row& row : rows) {
        auto table = test::read_exe(test::tuning_executable(row.missing).build().bytes, load_tuning);
        ASSERT_FALSE(table.has_value());
        EXPECT_EQ(table.error().message(), row.message);
    }
    EXPECT_EQ(test::read_exe(test::tuning_executable().without_symtab().build().bytes, load_tuning).error().message(),
              "ACTION.ELF has no symbol Plr_AimSpeed_X");
}

TEST(Tuning, ValuesOutsideTheFileBytesReadZeroAndSizesAreIgnored) {
    test::ElfBuilder b = test::tuning_executable(std::vector<std::string_view>{"Autoaim_Range", "Plr_DMod_Head", "Plr_DMod_Multi"});
    // The file bytes end at 0x1008. A four-byte value at 0x1004 just fits, 0x1010 lies wholly
    // beyond them, and one at 0x1006 would end at 0x100A, two bytes too far.
    b.add_load(0x1000, std::vector<std::uint8_t>(8), 0x100);
    b.put_f32(0x1004, 7.25f);
    b.add_symbol("Autoaim_Range", 0x1010, 4);  // in the zero-filled tail
    b.add_symbol("Plr_DMod_Head", 0x1004, 0);  // size 0 is read all the same
    b.add_symbol("Plr_DMod_Multi", 0x1006, 4);  // straddles the end of the file bytes
    auto table = test::read_exe(b.build().bytes, load_tuning);
    ASSERT_TRUE(table.has_value()) << table.error().message();
    EXPECT_EQ(table->Autoaim_Range, 0.0f);
    EXPECT_EQ(table->Plr_DMod_Head, 7.25f);
    // The two bytes present at 0x1006 are the upper half of 7.25, e8 40, so zero here shows that a
    // value only partly in the file is dropped whole.
    EXPECT_EQ(table->Plr_DMod_Multi, 0.0f);
}

// The fourth value goes into the halfword whose bit 15 ends a table, so i must stay below 0x8000.
// bone(4) is 4.0, 1.0, -1.5, 4 and 0x7FFB.
CollisionBone bone(int i) {
    return CollisionBone{static_cast<float>(i), 0.25f * static_cast<float>(i), -1.5f, static_cast<std::uint16_t>(i),
                         static_cast<std::uint16_t>(0x7FFF - i)};
}
std::vector<CollisionBone> bones(int n) {
    std::vector<CollisionBone> out;
    for (int i = 0; i < n; ++i) out.push_back(bone(i));
    return out;
}

TEST(CollisionBones, ReadsBothTablesUpToTheirTerminators) {
    test::ElfBuilder b;
    // 63 bones and the terminator fill 64 entries, the limit named in the reader's error for a
    // table without an end.
    b.append_table("HumanCollisionBones", test::bone_table(bones(63)), 4);
    b.append_table("AstronautCollisionBones", test::bone_table({}), 4);
    auto tables = test::read_exe(b.build().bytes, load_collision_bones);
    ASSERT_TRUE(tables.has_value()) << tables.error().message();
    EXPECT_EQ(tables->human, bones(63));
    EXPECT_TRUE(tables->astronaut.empty());

    // Any word with bit 15 set ends the table; the symbol's size is not used.
    test::ElfBuilder c;
    std::vector<std::uint8_t> three = test::bone_table(bones(3));
    // The terminator is the fourth entry and begins at 3 * 20 = 60. The bytes 00 80 make the
    // little-endian halfword 0x8000, with bit 15 and no other set.
    three[60] = 0x00;
    three[61] = 0x80;
    c.append_table("AstronautCollisionBones", three, 4);
    // This symbol has size 0. Alignment 1 on the next table leaves no gap, so that table's bytes
    // start at the human table's address.
    c.append_table("HumanCollisionBones", std::vector<std::uint8_t>{}, 4);
    c.append_table("after", test::bone_table(bones(1)), 1);  // where the human table's bytes really are
    tables = test::read_exe(c.build().bytes, load_collision_bones);
    ASSERT_TRUE(tables.has_value()) << tables.error().message();
    EXPECT_EQ(tables->astronaut, bones(3));
    EXPECT_EQ(tables->human, bones(1));
}

TEST(CollisionBones, ReportsEveryFailure) {
    const auto human = test::bone_table(bones(1));
    const auto two = test::bone_table(bones(2), false);
    struct Row { const char* name; std::function<void(test::ElfBuilder&)> make; std::string message; };
    const Row rows[] = {
        {"no human table", [&](test::ElfBuilder& b) { b.append_table("AstronautCollisionBones", human); },
         "ACTION.ELF has no symbol HumanCollisionBones"},
        {"no astronaut table", [&](test::ElfBuilder& b) { b.append_table("HumanCollisionBones", human); },
         "ACTION.ELF has no symbol AstronautCollisionBones"},
        {"human table in the zero-filled tail",
         [&](test::ElfBuilder& b) { b.append_bss("HumanCollisionBones", 64); b.append_table("AstronautCollisionBones", human); },
         "HumanCollisionBones outside the loaded data"},
        {"64 entries without a terminator",
         [&](test::ElfBuilder& b) {
             // The 64 entries take 1280 bytes and another table follows directly. With bytes still
             // to read, the reader stops at its limit and not at the end of the segment.
             b.append_table("HumanCollisionBones", test::bone_table(bones(64), false));
             b.append_table("more", test::bone_table(bones(1)), 1);
         },
         "HumanCollisionBones: no terminator in 64 entries"},
        {"cut inside the second entry's floats",
         [&](test::ElfBuilder& b) {
             // The human table goes in last, here and in the rows below, so nothing lies behind
             // the cut. Its second entry starts at 0x14 and that entry's first float at 0x1c; the
             // float needs bytes up to 0x20, but 30 bytes end at 0x1e.
             b.append_table("AstronautCollisionBones", human);
             b.append_table("HumanCollisionBones", Bytes(two).first(30));
         },
         "read out of bounds for u32 at 0x1c (+0x4) in a 0x1e-byte buffer"},
        {"cut inside the second entry's second word",
         [&](test::ElfBuilder& b) {
             // With 23 bytes the halfword at 0x14 is still whole, but the one at 0x16 lacks its
             // second byte.
             b.append_table("AstronautCollisionBones", human);
             b.append_table("HumanCollisionBones", Bytes(two).first(23));
         },
         "read out of bounds for u16 at 0x16 (+0x2) in a 0x17-byte buffer"},
        {"nothing after a full entry",
         [&](test::ElfBuilder& b) {
             // One bone fills 0x00 to 0x13. The reader looks for a terminator at 0x14 and fails
             // there: a table that simply stops does not count as ended.
             b.append_table("AstronautCollisionBones", human);
             b.append_table("HumanCollisionBones", test::bone_table(bones(1), false));
         },
         "read out of bounds for u16 at 0x14 (+0x2) in a 0x14-byte buffer"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        test::ElfBuilder b;
        row.make(b);
        auto tables = test::read_exe(b.build().bytes, load_collision_bones);
        ASSERT_FALSE(tables.has_value());
        EXPECT_EQ(tables.error().message(), row.message);
    }
}

// One model can give different results as the second argument changes: 0x05000078 gives {24, 5}
// with 27, {24, 16} with 106 and {24, 6} with 20. 0x12345678 and 0x05000005 both give {0, 12} with
// 0.
TEST(ModelKind, ClassifiesModelsAndPicksVariants) {
    struct Row { std::uint32_t model, p; ModelKind want; };
    const Row rows[] = {
        {0x0500003B, 2, {12, 8}},   {0x05000004, 2, {3, 4}},    {0x0500001E, 20, {11, 7}},
        {0x05000094, 50, {24, 16}}, {0x12345678, 0, {0, 12}},   {0x05000036, 0, {1, 12}},
        {0x0500003A, 0, {1, 12}},   {0x0500003B - 0x0D, 0, {2, 12}}, {0x05000005, 0, {0, 12}},
        {0x0500002B, 0, {8, 1}},    {0x0500004F, 1, {9, 3}},    {0x05000024, 0, {13, 14}},
        {0x05000013, 64, {17, 4}},  {0x05000017, 59, {18, 4}},  {0x0500005E, 0, {19, 13}},
        {0x050000AC, 18, {20, 6}},  {0x0500000F, 21, {21, 6}},  {0x05000052, 48, {22, 6}},
        {0x05000053, 110, {23, 6}}, {0x05000031, 22, {23, 5}},  {0x05000078, 27, {24, 5}},
        {0x050000BA, 28, {24, 9}},  {0x050000B2, 45, {7, 9}},   {0x05000093, 30, {6, 19}},
        {0x05000066, 37, {16, 19}}, {0x05000035, 38, {15, 12}}, {0x05000021, 65, {14, 12}},
        {0x05000025, 17, {5, 12}},  {0x0500007E, 58, {4, 12}},  {0x0500003C, 16, {12, 8}},
        {0x05000010, 0xFFFFFFFF, {22, 2}}, {0x0500001E, 18, {11, 7}}, {0x0500001E, 48, {11, 6}},
        {0x05000078, 106, {24, 16}}, {0x05000078, 20, {24, 6}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(fmt::format("{:#x}, {}", row.model, row.p));
        EXPECT_EQ(model_kind(row.model, row.p), row.want);
        // For these rows a third argument of 0x07000010 must make no difference.
        EXPECT_EQ(model_kind(row.model, row.p, 0x07000010), row.want);
    }
}

TEST(MapTables, ReadsMusicAndGuardRecords) {
    const test::MapMusicRecord music[] = {
        {0x07000001, 0x33, {1, 2, 3, 4, 5, 6, 7}, {3, 7}, {}},
        {0x07000002, 0, {}, {1, 2, 3, 4, 5}, {9}},
    };
    std::vector<std::uint8_t> music_bytes = test::map_music_records(music);
    // A record is two words, seven words and two lists of five, 19 words or 76 bytes. The 8 bytes
    // left over must not become a third entry.
    music_bytes.resize(music_bytes.size() + 8, 0xEE);  // 160 bytes: two records
    const MapDroneDataEntry drones[] = {{static_cast<std::uint32_t>(-99), 8, 25.0f, 2, 0}, {0x07000001, 3, 1.5f, 0xFFFF, 7}};
    std::vector<std::uint8_t> drone_bytes = test::map_drone_records(drones);
    // A record takes 16 bytes, so the second is cut after its first 4 and must be dropped without
    // an error.
    drone_bytes.resize(20);  // one record and 4 bytes

    test::ElfBuilder b;
    b.append_table("MapMusic", music_bytes);
    b.append_table("MapDroneData", drone_bytes);
    auto tables = test::read_exe(b.build().bytes, load_map_music);
    ASSERT_TRUE(tables.has_value()) << tables.error().message();
    ASSERT_EQ(tables->music.size(), 2u);
    const MapMusicEntry& m = tables->music[0];
    EXPECT_EQ(m.level_id, 0x07000001u);
    EXPECT_EQ(m.music_id, 0x33u);
    EXPECT_EQ(m.words, (std::array<std::uint32_t, 7>{1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(m.list_a, (std::vector<std::uint32_t>{3, 7}));
    EXPECT_TRUE(m.list_b.empty());
    // Five ids leave no room for an end marker, so the reader has to stop by count or it would run
    // on into the second list's 9.
    EXPECT_EQ(tables->music[1].list_a, (std::vector<std::uint32_t>{1, 2, 3, 4, 5}));
    EXPECT_EQ(tables->music[1].list_b, (std::vector<std::uint32_t>{9}));
    ASSERT_EQ(tables->drones.size(), 1u);
    const MapDroneDataEntry& d = tables->drones[0];
    EXPECT_EQ(d.level_id, 0xFFFFFF9Du);
    EXPECT_EQ(d.word8, 8u);
    EXPECT_EQ(d.value12, 25.0f);
    EXPECT_EQ(d.half4, 2);
    EXPECT_EQ(d.half6, 0);
}

TEST(MapTables, ReportsMissingAndUnloadedTables) {
    const std::vector<std::uint8_t> one_music = test::map_music_records(std::vector<test::MapMusicRecord>(1));
    struct Row { const char* name; std::function<void(test::ElfBuilder&)> make; std::string message; };
    const Row rows[] = {
        {"no MapMusic", [](test::ElfBuilder& b) { b.append_table("MapDroneData", std::vector<std::uint8_t>(16)); },
         "ACTION.ELF has no symbol MapMusic"},
        {"no MapDroneData after MapMusic was read", [&](test::ElfBuilder& b) { b.append_table("MapMusic", one_music); },
         "ACTION.ELF has no symbol MapDroneData"},
        {"MapMusic in the zero-filled tail",
         [](test::ElfBuilder& b) { b.append_bss("MapMusic", 76); b.append_table("MapDroneData", std::vector<std::uint8_t>(16)); },
         "MapMusic outside the loaded data"},
        {"MapDroneData running past its segment",
         [&](test::ElfBuilder& b) {
             b.append_table("MapMusic", one_music);
             // The symbol claims 32 bytes from 0x1000, but the segment holds 16, up to 0x1010.
             // Unlike the bone tables, this table takes its extent from the symbol's size, so
             // reaching past the segment is an error.
             b.add_load(0x1000, std::vector<std::uint8_t>(16)).add_symbol("MapDroneData", 0x1000, 32);
         },
         "MapDroneData outside the loaded data"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        test::ElfBuilder b;
        row.make(b);
        auto tables = test::read_exe(b.build().bytes, load_map_music);
        ASSERT_FALSE(tables.has_value());
        EXPECT_EQ(tables.error().message(), row.message);
    }
}

TEST(MapTables, ReadIdListStopsAtFiveOrTheEndMarkerAndChecksBounds) {
    // The marker sits at offset 20, behind five ids. From 0 the count of five ends the list first;
    // from 4 the marker ends it after four ids; from 20 it comes at once and the list is empty.
    const std::vector<std::uint8_t> bytes = test::LeBytes{}.u32(1).u32(2).u32(3).u32(4).u32(5).u32(0xFFFFFFFF).bytes;
    EXPECT_EQ(read_id_list(bytes, 0).value(), (std::vector<std::uint32_t>{1, 2, 3, 4, 5}));
    EXPECT_EQ(read_id_list(bytes, 4).value(), (std::vector<std::uint32_t>{2, 3, 4, 5}));
    EXPECT_TRUE(read_id_list(bytes, 20).value().empty());
    // With the marker cut off, four ids are read from offset 4 and the fifth read, at 0x14, fails.
    // The four are not returned as a shorter list.
    EXPECT_EQ(read_id_list(std::span(bytes).first(20), 4).error().message(),
              "read out of bounds for u32 at 0x14 (+0x4) in a 0x14-byte buffer");
}

TEST(StickMapping, CopiesTheTableBytesInOrder) {
    const std::vector<std::uint8_t> bytes = test::stick_mapping_bytes();
    test::ElfBuilder b;
    b.append_table("before", std::vector<std::uint8_t>(3, 0xEE), 1);  // the table need not be aligned
    test::append_stick_mapping(b, bytes);
    b.append_table("after", std::vector<std::uint8_t>(3, 0xEE), 1);
    auto exe = Executable::open(b.build().bytes);
    ASSERT_TRUE(exe.has_value()) << exe.error().message();
    const std::optional<StickResponse> table = load_stick_mapping(*exe);
    ASSERT_TRUE(table.has_value());
    EXPECT_EQ(std::vector<std::uint8_t>(table->begin(), table->end()), bytes);
}

// A table that is missing or unusable gives an empty optional and no message, so a row expects
// either bytes or nothing. Symbols of another size are passed over; the first of 129 bytes settles
// the choice.
TEST(StickMapping, TakesTheFirstSymbolOf129BytesAndOnlyWhenOneSegmentHoldsIt) {
    const std::vector<std::uint8_t> good = test::stick_mapping_bytes();
    std::vector<std::uint8_t> other = good;
    std::reverse(other.begin(), other.end());
    const std::string name(test::STICK_MAPPING_SYMBOL);
    struct Row {
        const char* name;
        std::function<void(test::ElfBuilder&)> make;
        std::optional<std::vector<std::uint8_t>> want;
    };
    const Row rows[] = {
        {"absent", [](test::ElfBuilder& b) { b.append_table("gAnalogStickMapping", test::stick_mapping_bytes()); },
         std::nullopt},
        {"128 bytes", [](test::ElfBuilder& b) { test::append_stick_mapping(b, test::stick_mapping_bytes(128)); },
         std::nullopt},
        {"130 bytes", [](test::ElfBuilder& b) { test::append_stick_mapping(b, test::stick_mapping_bytes(130)); },
         std::nullopt},
        {"a 128-byte symbol before one of 129",
         [&](test::ElfBuilder& b) {
             test::append_stick_mapping(b, test::stick_mapping_bytes(128));
             test::append_stick_mapping(b, other);
         },
         other},
        {"two of 129: the first in the symbol table, not the lowest address",
         [&](test::ElfBuilder& b) {
             // The higher address is added first, as segment and as symbol, so a search by address
             // would return the other table.
             b.add_load(0x2000, good).add_load(0x1000, other);
             b.add_symbol(name, 0x2000, 129).add_symbol(name, 0x1000, 129);
         },
         good},
        {"split across two adjacent segments",
         [&](test::ElfBuilder& b) {
             // The pieces of 64 and 65 bytes meet without a gap, 0x1000 + 64 being 0x1040, but
             // bytes from two segments are not joined.
             b.add_load(0x1000, std::vector<std::uint8_t>(good.begin(), good.begin() + 64));
             b.add_load(0x1040, std::vector<std::uint8_t>(good.begin() + 64, good.end()));
             b.add_symbol(name, 0x1000, 129);
         },
         std::nullopt},
        {"split, then a later segment holding it whole",
         [&](test::ElfBuilder& b) {
             // Both segments start at 0x1000. The first holds 64 of the 129 bytes, so the search
             // moves on to the second, and none of the first one's bytes reach the result.
             b.add_load(0x1000, std::vector<std::uint8_t>(other.begin(), other.begin() + 64));
             b.add_load(0x1000, good);
             b.add_symbol(name, 0x1000, 129);
         },
         good},
        {"the first of 129 split, a second whole: the first decides",
         [&](test::ElfBuilder& b) {
             // This segment is one byte short. The search moves on between segments but not
             // between symbols of the right size, so the whole table behind the second symbol goes
             // unused.
             b.add_load(0x1000, std::vector<std::uint8_t>(good.begin(), good.begin() + 128));
             b.add_symbol(name, 0x1000, 129);
             test::append_stick_mapping(b, good);
         },
         std::nullopt},
        {"in the zero-filled tail", [&](test::ElfBuilder& b) { b.append_bss(name, 129, 1); }, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        test::ElfBuilder b;
        row.make(b);
        auto exe = Executable::open(b.build().bytes);
        ASSERT_TRUE(exe.has_value()) << exe.error().message();
        const std::optional<StickResponse> table = load_stick_mapping(*exe);
        // Presence is asserted first, so the dereference of row.want below is reached only when it
        // holds a value.
        ASSERT_EQ(table.has_value(), row.want.has_value());
        if (table) {
            EXPECT_EQ(std::vector<std::uint8_t>(table->begin(), table->end()), *row.want);
        }
    }
}

}  // namespace
}  // namespace gw
