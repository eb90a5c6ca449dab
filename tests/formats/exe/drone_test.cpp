/*
 * Builds small ELF images in memory with ElfBuilder, runs the drone table loaders on them through
 * test::read_exe, and compares either the parsed tables or the exact error text. The passing cases
 * put known bytes behind the symbols that a loader looks up by name. The failing ones leave out a
 * symbol, give it a wrong size or place it where the file holds no bytes. What an image contains
 * is settled by the builder calls made before build(), except in one test that patches a pointer
 * into the finished bytes.
 */
#include "formats/exe/drone.hpp"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/exe/elf_builder.hpp"
#include "support/exe/exe_table_bytes.hpp"
#include "support/exe/read_exe.hpp"

namespace gw {
namespace {

using test::ElfBuilder;
using test::LeBytes;

// A routine's name is the text of its symbol before the first double underscore, so
// "NDrone2_initDTYPE_Sniper__FP6NDrone" gives "NDrone2_initDTYPE_Sniper" and "a__b__c" gives "a".
// A symbol that starts with the underscores gives an empty name, which is a different result from
// having no name.
TEST(DroneTypes, ReadsSettingsRoutinesAndBitTables) {
    ElfBuilder b;
    b.add_load(0x00100000, std::vector<std::uint8_t>(0x100), std::nullopt, ".text");
    b.add_symbol("NDrone2_initDTYPE_Sniper__FP6NDrone", 0x00100010, 0x40, test::st_info(test::STB_GLOBAL, test::STT_FUNC));
    b.add_symbol("shadow_of_sniper", 0x00100010, 0x40);  // later in table order: not the name
    b.add_symbol("label_only", 0x00100080, 0);           // size 0 never names a routine
    b.add_symbol("plain_routine", 0x00100090, 8);
    b.add_symbol("__static_init", 0x001000A0, 8);
    b.add_symbol("a__b__c", 0x001000B0, 8);
    // The second number is the routine address to be named. Address 0, an address whose one symbol
    // has size 0, and 0x00DEAD00, which has no symbol, each give nullopt without failing the load.
    const test::DroneTypeRecord records[] = {
        {0x00050001, 0x00100010}, {0xFFFF0000, 0}, {7, 0x00100080}, {8, 0x00100090},
        {9, 0x001000A0}, {10, 0x001000B0}, {11, 0x00DEAD00},
    };
    std::vector<std::uint8_t> settings = test::drone_type_settings(records);
    settings.resize(settings.size() + 4, 0xAA);  // a partial record is ignored
    b.append_table("DroneTypeSettings", settings);
    // Read as little-endian 16-bit values this is 0x0203 and 0x0110, with the byte 0x77 left over.
    // The masks below leave two bytes over in the same way: 10 bytes hold two 32-bit values and
    // the half value 0x1234.
    std::vector<std::uint8_t> descs = LeBytes{}.u16(0x0203).u16(0x0110).u8(0x77).bytes;      // 5 bytes
    std::vector<std::uint8_t> masks = LeBytes{}.u32(0xF0).u32(0x300).u16(0x1234).bytes;      // 10 bytes
    b.append_table("bitDescs", descs);
    b.append_table("bitMasks", masks);

    auto types = test::read_exe(b.build().bytes, load_drone_type_settings);
    ASSERT_TRUE(types.has_value()) << types.error().message();
    // Partial last values are dropped rather than read past the table.
    EXPECT_EQ(types->bit_descs, (std::vector<std::uint16_t>{0x0203, 0x0110}));
    EXPECT_EQ(types->bit_masks, (std::vector<std::uint32_t>{0xF0, 0x300}));
    // Must stop the test on a mismatch, because the loop below indexes settings up to 6.
    ASSERT_EQ(types->settings.size(), 7u);
    const std::optional<std::string> want[] = {"NDrone2_initDTYPE_Sniper", std::nullopt, std::nullopt, "plain_routine",
                                               "", "a", std::nullopt};
    for (std::size_t i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(types->settings[i].init_routine, want[i]);
        EXPECT_EQ(types->settings[i].word, records[i].word);
    }
}

TEST(DroneTypes, ThreeSettingsFromFortyBytesAndEmptyTablesFromSizeZero) {
    ElfBuilder b;
    // With 12-byte records, 40 bytes hold three and leave 4 over. The bytes are all zero, so a
    // zero record counts as a setting and does not end the table.
    b.append_table("DroneTypeSettings", std::vector<std::uint8_t>(40));
    b.append_table("bitDescs", {});
    b.append_table("bitMasks", {});
    auto types = test::read_exe(b.build().bytes, load_drone_type_settings);
    ASSERT_TRUE(types.has_value());
    EXPECT_EQ(types->settings.size(), 3u);
    EXPECT_TRUE(types->bit_descs.empty());
    EXPECT_TRUE(types->bit_masks.empty());
}

// Each row adds just enough tables to reach one failure. The row with bitDescs at 0x1234 has no
// DroneTypeSettings either, so its message shows that the bounds of bitDescs are checked before
// that third symbol is looked up.
TEST(DroneTypes, ReportsMissingAndUnloadedTablesInLookupOrder) {
    const std::vector<std::uint8_t> some(8);
    struct Row { const char* name; std::function<void(ElfBuilder&)> make; std::string message; };
    // 4660 is the 0x1234 of the message. The row with append_bss gives bitMasks an address in
    // memory but no bytes in the file, and the loader reports that as outside the image instead of
    // reading zeros.
    const Row rows[] = {
        {"nothing at all", [](ElfBuilder&) {}, "ACTION.ELF has no symbol bitDescs"},
        {"no bitMasks", [&](ElfBuilder& b) { b.append_table("bitDescs", some); }, "ACTION.ELF has no symbol bitMasks"},
        {"bitDescs outside the image, before DroneTypeSettings is looked up",
         [&](ElfBuilder& b) { b.add_symbol("bitDescs", 4660, 2); b.append_table("bitMasks", some); },
         "0x1234 outside the image"},
        {"bitMasks in a zero-filled tail",
         [&](ElfBuilder& b) { b.append_table("bitDescs", some); b.append_bss("bitMasks", 8); },
         "0x600000 outside the image"},
        {"no DroneTypeSettings",
         [&](ElfBuilder& b) { b.append_table("bitDescs", some); b.append_table("bitMasks", some); },
         "ACTION.ELF has no symbol DroneTypeSettings"},
        {"DroneTypeSettings running past its segment",
         [&](ElfBuilder& b) {
             b.append_table("bitDescs", some);
             b.append_table("bitMasks", some);
             // The symbol claims 36 bytes, three records, but the segment holds 24. The whole
             // table is refused; the two records that are present are not returned.
             b.add_load(0x2000, std::vector<std::uint8_t>(24)).add_symbol("DroneTypeSettings", 0x2000, 36);
         },
         "0x2000 outside the image"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ElfBuilder b;
        row.make(b);
        auto types = test::read_exe(b.build().bytes, load_drone_type_settings);
        ASSERT_FALSE(types.has_value());
        EXPECT_EQ(types.error().message(), row.message);
    }
}

AnimTransition tr(std::uint8_t event, std::uint16_t anim_set, std::uint8_t variants = 0, std::uint8_t param = 0,
                  std::uint8_t flag = 0) {
    // The parameters are not in the struct's order: the set comes second here and third in
    // AnimTransition. So tr(7, 40, 3, 12, 1) is event 7 with 3 variants, set 40, param 12 and flag
    // 1.
    return AnimTransition{event, variants, anim_set, param, flag};
}

test::AnimStatesLayout sample_states() {
    test::AnimStatesLayout layout;
    // Gives every state a set of its own, 1000 plus its index, so a record read from the wrong
    // place shows up: state 118 must give 1118.
    for (std::size_t k = 0; k < 119; ++k) layout.anim_sets[k] = static_cast<std::uint16_t>(k + 1000);
    // State 0 doubles as the fallback list. Its events 30, 55 and 36 are absent from the other
    // lists, so a hit on one of them proves that state 0 was scanned.
    layout.lists[0] = {tr(30, 100), tr(55, 101, 2, 9, 1), tr(36, 102)};
    layout.lists[5] = {tr(7, 40, 3, 12, 1), tr(0, 41), tr(8, 42)};  // the catch-all hides event 8
    layout.lists[6] = {tr(9, 0, 5)};
    layout.lists[7] = {tr(1, 0xFFF0, 5)};  // negative as a signed 16-bit set: no variants
    return layout;
}

// Covers the two ways to query the tables. transition() scans one list and returns the set of the
// first match, using state 0 for a state number of 119 or more. resolve() also retries state 0
// when the state's own list has no match, and may add the variant to the set.
TEST(DroneAnimTables, ReadsStatesTransitionsInfoAndTables) {
    ElfBuilder b;
    test::add_anim_tables(b, sample_states(), 10);
    auto tables = test::read_exe(b.build().bytes, DroneAnimTables::load);
    ASSERT_TRUE(tables.has_value()) << tables.error().message();
    ASSERT_EQ(tables->states.size(), 119u);
    EXPECT_EQ(tables->states[118].anim_set, 1118);
    EXPECT_TRUE(tables->states[1].transitions.empty());
    EXPECT_EQ(tables->states[5].transitions, (std::vector<AnimTransition>{tr(7, 40, 3, 12, 1), tr(0, 41), tr(8, 42)}));
    ASSERT_EQ(tables->info.size(), 10u);
    // Each info record is 24 bytes and the sample bytes count up, so the last byte of record 9 is
    // 9 * 24 + 23 = 239, the last value of the ten records.
    EXPECT_EQ(tables->info[9][23], 9 * 24 + 23);
    ASSERT_EQ(tables->tables.size(), 10u);
    EXPECT_EQ(tables->tables[3][26], 0x0300 | 26);  // the low half of each word

    struct Lookup { const char* name; std::uint16_t event, state; std::optional<std::uint16_t> want; };
    // Event 256 + 7 has the low byte 7. A comparison cut to 8 bits would find the entry for event
    // 7 and return 40; the full comparison passes it by and reaches the catch-all's 41.
    const Lookup lookups[] = {
        {"specific entry", 36, 0, 102},
        {"state 119 scans state 0", 55, 119, 101},
        {"state 0xFFFF scans state 0", 30, 0xFFFF, 100},
        {"catch-all before a specific entry wins", 8, 5, 41},
        {"first entry before the catch-all", 7, 5, 40},
        {"event 256 matches only the catch-all", 256 + 7, 5, 41},
        {"empty list", 30, 1, std::nullopt},
        {"no match", 31, 0, std::nullopt},
    };
    for (const Lookup& l : lookups) {
        SCOPED_TRACE(l.name);
        EXPECT_EQ(tables->transition(l.event, l.state), l.want);
    }

    struct Resolve { const char* name; std::uint16_t event, state, variant; std::optional<AnimMatch> want; };
    // The variant is added if its low byte is below the entry's count and the set is positive as a
    // signed 16-bit number. Variant 0x0102 has low byte 2, below 3, so all of 258 is added and 40
    // becomes 298. Set 0 and set 0xFFF0 (-16) stay as they are although variant 2 is below their
    // count of 5. In the fallback row, event 55 comes from state 0 and gives 101 + 1 = 102.
    const Resolve resolves[] = {
        {"variant below the count is added", 7, 5, 2, AnimMatch{42, 7, 3, 12, 1}},
        {"variant at the count is not", 7, 5, 3, AnimMatch{40, 7, 3, 12, 1}},
        {"low byte compared, whole variant added", 7, 5, 0x0102, AnimMatch{40 + 0x0102, 7, 3, 12, 1}},
        {"set 0 stays 0", 9, 6, 2, AnimMatch{0, 9, 5, 0, 0}},
        {"negative set stays", 1, 7, 2, AnimMatch{0xFFF0, 1, 5, 0, 0}},
        {"empty list falls back to state 0", 55, 1, 1, AnimMatch{102, 55, 2, 9, 1}},
        {"no match in the state, then state 0", 36, 6, 0, AnimMatch{102, 36, 0, 0, 0}},
        {"no match anywhere", 99, 6, 0, std::nullopt},
    };
    for (const Resolve& r : resolves) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(tables->resolve(r.event, r.state, r.variant), r.want);
    }
}

TEST(DroneAnimTables, AcceptsAListOf256AndRejectsA257th) {
    // The limit counts the entries before the end entry: 256 of them load, while one more is
    // reported as a list without an end. The entries are all equal, so the size check also shows
    // that duplicates are kept.
    for (std::size_t n : {256u, 257u}) {
        SCOPED_TRACE(n);
        test::AnimStatesLayout layout;
        layout.lists[0x2A] = std::vector<AnimTransition>(n, tr(1, 2));
        ElfBuilder b;
        test::add_anim_tables(b, layout, 1);
        auto tables = test::read_exe(b.build().bytes, DroneAnimTables::load);
        if (n == 256) {
            ASSERT_TRUE(tables.has_value()) << tables.error().message();
            EXPECT_EQ(tables->states[0x2A].transitions.size(), 256u);
        } else {
            ASSERT_FALSE(tables.has_value());
            EXPECT_EQ(tables.error().message(), "state 0x2a: transition list not terminated");
        }
    }
}

TEST(DroneAnimTables, ReportsSizesMissingSymbolsAndUnloadedRecords) {
    // Used for all three tables despite its name: it returns any number of zero bytes.
    auto states = [](std::uint32_t size) { return std::vector<std::uint8_t>(size); };
    struct Row { const char* name; std::function<void(ElfBuilder&)> make; std::string message; };
    // The sizes must fit together: states exactly 119 * 12 = 1428 bytes, info a multiple of 24,
    // and tables 108 bytes for each info record. Info of 240 means 10 records and so tables of
    // 1080, which leaves the states as the one wrong size in the 1416 row.
    const Row rows[] = {
        {"no states", [&](ElfBuilder& b) { b.append_table("Drone_AnimInfo", {});
             b.append_table("Drone_AnimTables", {}); },
         "ACTION.ELF has no symbol DroneAnimStates"},
        {"no info", [&](ElfBuilder& b) { b.append_table("DroneAnimStates", states(1428)); b.append_table("Drone_AnimTables", {}); },
         "ACTION.ELF has no symbol Drone_AnimInfo"},
        {"no tables", [&](ElfBuilder& b) { b.append_table("DroneAnimStates", states(1428)); b.append_table("Drone_AnimInfo", {}); },
         "ACTION.ELF has no symbol Drone_AnimTables"},
        {"1416-byte states",
         [&](ElfBuilder& b) {
             b.append_table("DroneAnimStates", states(1416));
             b.append_table("Drone_AnimInfo", states(240));
             b.append_table("Drone_AnimTables", states(1080));
         },
         "unexpected table sizes: states 1416, info 240, tables 1080"},
        {"tables of 1084 for info of 240",
         [&](ElfBuilder& b) {
             b.append_table("DroneAnimStates", states(1428));
             b.append_table("Drone_AnimInfo", states(240));
             b.append_table("Drone_AnimTables", states(1084));
         },
         "unexpected table sizes: states 1428, info 240, tables 1084"},
        {"info not a multiple of 24",
         [&](ElfBuilder& b) {
             b.append_table("DroneAnimStates", states(1428));
             // 25 bytes hold one whole record, and 108 is right for one record, so just the
             // remainder of 1 can cause the refusal.
             b.append_table("Drone_AnimInfo", states(25));
             b.append_table("Drone_AnimTables", states(108));
         },
         "unexpected table sizes: states 1428, info 25, tables 108"},
        {"a huge info size does not wrap into a match",
         [&](ElfBuilder& b) {
             b.append_table("DroneAnimStates", states(1428));
             // 0xAAAAAAA * 108 is 19327352760, which cut to 32 bits is 2147483576, the size given
             // to the tables symbol. A 32-bit product would therefore accept this pair; the check
             // has to multiply in a wider type.
             b.add_symbol("Drone_AnimInfo", 0x00400000, 0xFFFFFFF0);  // 0xAAAAAAA records
             // The record count times 108, cut to 32 bits.
             b.add_symbol("Drone_AnimTables", 0x00400000, static_cast<std::uint32_t>(0xAAAAAAAull * 108));
         },
         "unexpected table sizes: states 1428, info 4294967280, tables 2147483576"},
        {"states in the zero-filled tail",
         [&](ElfBuilder& b) {
             // Empty info and tables agree in size (0 records), so the size check passes and the
             // failure comes from reading the first 12-byte state record.
             b.append_bss("DroneAnimStates", 1428);
             b.append_table("Drone_AnimInfo", {});
             b.append_table("Drone_AnimTables", {});
         },
         "address 0x600000+0xc outside the loaded image"},
        {"info records past the data",
         [&](ElfBuilder& b) {
             b.append_table("DroneAnimStates", states(1428));
             // 48 and 216 bytes both mean two records, so the sizes pass and the first 24-byte
             // info record is what fails.
             b.add_symbol("Drone_AnimInfo", 0x00500000, 48);
             b.append_table("Drone_AnimTables", states(216));
         },
         "address 0x500000+0x18 outside the loaded image"},
        {"table records past the data",
         [&](ElfBuilder& b) {
             b.append_table("DroneAnimStates", states(1428));
             b.append_table("Drone_AnimInfo", states(24));
             b.add_symbol("Drone_AnimTables", 0x00500000, 108);
         },
         "address 0x500000+0x6c outside the loaded image"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ElfBuilder b;
        row.make(b);
        auto tables = test::read_exe(b.build().bytes, DroneAnimTables::load);
        ASSERT_FALSE(tables.has_value());
        EXPECT_EQ(tables.error().message(), row.message);
    }
}

TEST(DroneAnimTables, ReportsAListRunningPastItsSegment) {
    // State 3's list: one entry and then the end of the segment's file bytes.
    ElfBuilder b;
    // A whole 6-byte entry at 0x2000, then one byte at 0x2006. The segment spans 0x40 bytes in
    // memory, but the loader needs file bytes, and it needs all six of an entry even when the
    // first byte is 0xFF.
    b.add_load(0x2000, LeBytes{}.u8(4).u8(0).u16(5).u8(0).u8(0).u8(0xFF).bytes, 0x40);  // the end entry is cut
    test::AnimStatesLayout layout;
    test::add_anim_tables(b, layout, 0);
    test::BuiltElf elf = b.build();
    // Point state 3 at the list.
    const std::uint64_t states_at = elf.data_offsets[1];  // no lists, so the states open the table segment
    // A state record is 12 bytes with its list pointer at offset 8, so state 3's pointer lies 44
    // bytes into the table. Index 1 above is the table segment because the list segment was added
    // first.
    elf.patch_u32(states_at + 12 * 3 + 8, 0x2000);
    auto tables = test::read_exe(elf.bytes, DroneAnimTables::load);
    ASSERT_FALSE(tables.has_value());
    EXPECT_EQ(tables.error().message(), "address 0x2006+0x6 outside the loaded image");
}

TEST(DroneSfxInfo, ReadsWholeRecordsOnly) {
    const DroneSfxInfo records[] = {{0x00100005, 1, 30}, {0, 2, 0}, {0xFFFFFFFF, 3, 0xFFFFFFFF}};
    std::vector<std::uint8_t> bytes = test::drone_sfx_records(records);
    // The records are 32 bytes each, so 96 bytes of records plus 4 of filler make 100. The filler
    // must not turn into a fourth record.
    bytes.resize(100, 0x55);  // three records and 4 bytes
    ElfBuilder b;
    b.append_table("Drone_SfxInfo", bytes);
    auto sfx = test::read_exe(b.build().bytes, load_drone_sfx_info);
    ASSERT_TRUE(sfx.has_value()) << sfx.error().message();
    EXPECT_EQ(*sfx, std::vector<DroneSfxInfo>(std::begin(records), std::end(records)));

    ElfBuilder empty;
    empty.append_table("Drone_SfxInfo", {});
    EXPECT_TRUE(test::read_exe(empty.build().bytes, load_drone_sfx_info)->empty());

    ElfBuilder none;
    // The symbol's name is a prefix of the wanted one, so the lookup has to compare whole names.
    none.append_table("Drone_Sfx", bytes);
    EXPECT_EQ(test::read_exe(none.build().bytes, load_drone_sfx_info).error().message(),
              "ACTION.ELF has no symbol Drone_SfxInfo");
    ElfBuilder tail;
    // 32 bytes is room for one whole record, so the error is due to the missing file bytes and not
    // to a short table.
    tail.append_bss("Drone_SfxInfo", 32);
    EXPECT_EQ(test::read_exe(tail.build().bytes, load_drone_sfx_info).error().message(),
              "Drone_SfxInfo outside the loaded data");
    EXPECT_EQ(test::read_exe(std::vector<std::uint8_t>(60), load_drone_sfx_info).error().message(),
              "not an ELF (bad magic)");
}

}  // namespace
}  // namespace gw
