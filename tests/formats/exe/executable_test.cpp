/*
 * Builds small ELF images in memory, opens them as Executable and checks the lookups by name and
 * by address against plain scans of the symbol table. Most tests follow one path: an ElfBuilder
 * collects segments and symbols, build() gives the bytes, open() parses them, and the queries run
 * on the result. Failures are compared as message text, where test::error_of gives "(no error)"
 * for a success. The last test opens one executable holding the start-up tables and hands it to
 * the readers that use it.
 */
#include "formats/exe/executable.hpp"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "formats/disc/filelist.hpp"
#include "formats/exe/drone.hpp"
#include "formats/exe/exe_tables.hpp"
#include "formats/exe/hud.hpp"
#include "formats/exe/mpanim.hpp"
#include "formats/exe/sfx.hpp"
#include "formats/exe/weapon.hpp"
#include "support/exe/elf_builder.hpp"
#include "support/exe/game_executable.hpp"
#include "support/expect.hpp"
#include "support/temp_dir.hpp"

namespace gw {
namespace {

// The first segment has 0x40 bytes in the file but 0x80 in memory, so 0x00100040 to 0x0010007F is
// zero-filled and has no bytes behind it; in_tail lies there on purpose. The second segment is
// fully backed and counts up from 0x80, so table, 0x10 bytes in, begins with 0x90. Several tests
// rely on these numbers.
test::ElfBuilder two_segments() {
    test::ElfBuilder b;
    b.add_load(0x00100000, test::counting_bytes(0x40), 0x80, ".text");
    b.add_load(0x00200000, test::counting_bytes(0x20, 0x80), 0x20);
    b.add_symbol("start", 0x00100000, 8, test::st_info(test::STB_GLOBAL, test::STT_FUNC));
    b.add_symbol("table", 0x00200010, 0x10);
    b.add_symbol("in_tail", 0x00100050, 4);
    return b;
}

// The lookups as the readers made them before the executable had an index: the
// first symbol in table order that matches.
std::optional<SymbolValue> first_named(const Executable& exe, std::string_view name) {
    // The linear scan is slow but plainly right, which makes it the reference for the indexed
    // lookup: where a name repeats, the earliest entry has to win in both.
    for (const ElfSymbol& s : exe.symbols())
        if (s.name == name) return SymbolValue{s.value, s.size};
    return std::nullopt;
}
// Symbols of size 0 are passed over even when their address matches, so a sized symbol later in
// the table is found instead. The result points into the executable's own symbol list and lives no
// longer than that list.
const ElfSymbol* first_sized_at(const Executable& exe, std::uint32_t address) {
    for (const ElfSymbol& s : exe.symbols())
        if (s.value == address && s.size != 0) return &s;
    return nullptr;
}

TEST(Executable, HoldsTheHeadersSymbolsAndSegmentsOfTheFile) {
    const test::BuiltElf elf = two_segments().entry(0x00100004).build();
    auto exe = Executable::open(elf.bytes);
    ASSERT_TRUE(exe.has_value()) << exe.error().message();
    EXPECT_EQ(exe->bytes().size(), elf.bytes.size());
    EXPECT_NE(exe->bytes().data(), elf.bytes.data());  // its own copy
    EXPECT_EQ(exe->image().entry, 0x00100004u);
    // Three symbols were added; the fourth is the null entry that opens an ELF symbol table, which
    // shifts the added ones to index 1 and up.
    ASSERT_EQ(exe->symbols().size(), 4u);
    EXPECT_EQ(exe->symbols()[0].name, "");
    EXPECT_EQ(exe->symbols()[2].name, "table");
    ASSERT_EQ(exe->segments().size(), 2u);
    // Segment bytes are a view into the executable's own buffer at the segment's file offset, not
    // a separate copy. The move test further down depends on the same property.
    EXPECT_EQ(exe->segments()[0].bytes.data(), exe->bytes().data() + elf.data_offsets[0]);
    EXPECT_EQ(exe->segments()[1].vaddr, 0x00200000u);

    EXPECT_EQ(exe->find_symbol("table"), (SymbolValue{0x00200010, 0x10}));
    // A shorter and a longer neighbour of "table" must both miss, so a match on a prefix is not
    // enough.
    EXPECT_EQ(exe->find_symbol("tabl"), std::nullopt);
    EXPECT_EQ(exe->find_symbol("tables"), std::nullopt);
    EXPECT_EQ(exe->find_symbol(""), (SymbolValue{0, 0}));  // the null symbol comes first
    EXPECT_EQ(exe->bytes_at(0x00200010, 0x10)->front(), 0x90);
    // The tail runs to the end of the file bytes, not of the memory size: 0x00100040 - 0x0010003C
    // = 4.
    EXPECT_EQ(exe->tail_at(0x0010003C)->size(), 4u);
    EXPECT_EQ(exe->bytes_at(0x00100050, 4), std::nullopt);  // in the zero-filled tail
}

TEST(Executable, FindsTheFirstSymbolOfANameInTableOrder) {
    // Names that sort next to each other, repeat with other values, differ only
    // after a shared prefix or in bytes above 0x7F; added in shuffled order.
    std::vector<std::string> names = {"a",           "ab",
                                      "abc",         "b",
                                      "B",           "twice",
                                      "twice",       "twice",
                                      "_gp",         "memset",
                                      "weapon_data", "weapon_data ",
                                      "weapon_dat",  "\xC3\xA9t\xC3\xA9",
                                      "\xFF",        "z"};
    for (int i = 0; i < 300; ++i) names.push_back(fmt::format("Module{}_routine_name__{}", i % 7, i % 150));
    // The fixed seed keeps the order the same from run to run, so a failure can be repeated.
    std::shuffle(names.begin(), names.end(), std::mt19937(11));
    test::ElfBuilder b;
    b.add_load(0x1000, std::vector<std::uint8_t>(0x10));
    // The value is 0x1000 plus the position, so each of the three "twice" entries has its own
    // value and the result shows which one was found. Sizes cycle through 0, 1 and 2 because a
    // lookup by name must also return symbols of size 0. Most values lie beyond the 0x10 loaded
    // bytes, which does not matter to a lookup by name.
    for (std::size_t i = 0; i < names.size(); ++i)
        b.add_symbol(names[i], 0x1000 + static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(i % 3));
    auto exe = Executable::open(b.build().bytes);
    ASSERT_TRUE(exe.has_value()) << exe.error().message();

    std::vector<std::string> asked = names;
    // Two of these do match: "" finds the null symbol, and the last finds the entry written as the
    // single byte 0xFF. The others are near misses in case, length or shared prefix.
    for (const char* absent : {"", "A", "aa", "twice2", "Module0_routine_name__", "zz", "\xEF\xBF\xBD"})
        asked.push_back(absent);
    for (const std::string& name : asked) {
        SCOPED_TRACE(name);
        EXPECT_EQ(exe->find_symbol(name), first_named(*exe, name));
        EXPECT_EQ(test::error_of(exe->symbol(name)),
                  first_named(*exe, name) ? "(no error)" : "ACTION.ELF has no symbol " + name);
    }
    // A byte that is not UTF-8 is read as U+FFFD and found under that name.
    EXPECT_TRUE(exe->find_symbol("\xEF\xBF\xBD").has_value());
}

TEST(Executable, FindsTheFirstSizedSymbolAtAnAddressInTableOrder) {
    test::ElfBuilder b;
    b.add_load(0x1000, std::vector<std::uint8_t>(0x100));
    std::mt19937 random(5);
    // 400 symbols share 64 addresses, 0x1000 to 0x10FC in steps of 4, so duplicates are certain,
    // and about a third have size 0. The language does not fix which of the two random() calls
    // runs first; the test is unaffected because it takes its expected results from the symbols as
    // read.
    for (int i = 0; i < 400; ++i)
        b.add_symbol(fmt::format("s{}", i), 0x1000 + static_cast<std::uint32_t>(random() % 64) * 4,
                     static_cast<std::uint32_t>(random() % 3));
    auto exe = Executable::open(b.build().bytes);
    ASSERT_TRUE(exe.has_value()) << exe.error().message();
    // Steps of 2 also ask for addresses between the symbols, and the range starts below the first
    // and ends above the last, where the answer must be null.
    for (std::uint32_t address = 0xFFC; address <= 0x1104; address += 2) {
        SCOPED_TRACE(address);
        // Comparing pointers demands the very same table entry, not just one with equal contents.
        EXPECT_EQ(exe->sized_symbol_at(address), first_sized_at(*exe, address));
    }
    EXPECT_EQ(exe->sized_symbol_at(0), nullptr);  // the null symbol has size 0
}

TEST(Executable, SymbolBytesAndTailsNameTheTableThatIsNotThere) {
    test::ElfBuilder b = two_segments();
    // Starts 8 bytes before the end of the second segment's 0x20 bytes but claims 0x10.
    // symbol_bytes needs the whole size and fails; symbol_tail takes what is left and succeeds.
    b.add_symbol("past_the_end", 0x00200018, 0x10);
    auto exe = Executable::open(b.build().bytes);
    ASSERT_TRUE(exe.has_value()) << exe.error().message();
    struct Row {
        const char* name;
        std::string bytes, tail;
    };
    const Row rows[] = {
        {"table", "(no error)", "(no error)"},
        {"past_the_end", "past_the_end outside the loaded data", "(no error)"},
        {"in_tail", "in_tail outside the loaded data", "in_tail outside the loaded data"},
        {"nothing", "ACTION.ELF has no symbol nothing", "ACTION.ELF has no symbol nothing"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(test::error_of(exe->symbol_bytes(row.name)), row.bytes);
        EXPECT_EQ(test::error_of(exe->symbol_tail(row.name)), row.tail);
    }
    EXPECT_EQ(exe->symbol_bytes("table")->size(), 0x10u);
    EXPECT_EQ(exe->symbol_tail("table")->size(), 0x10u);
    // With no symbol involved, the message names the address in hex instead.
    EXPECT_EQ(address_outside_loaded_data(0x1234).message(), "0x1234 outside the loaded data");
}

TEST(Executable, KeepsItsSegmentsWhenMovedAndOutlivesTheBytesItWasOpenedFrom) {
    const test::BuiltElf built = two_segments().build();
    std::vector<std::uint8_t> file = built.bytes;
    // Moving a vector hands over its allocation, so this address identifies the buffer through
    // every later move.
    const std::uint8_t* buffer = file.data();
    auto opened = Executable::open(std::move(file));
    ASSERT_TRUE(opened.has_value());
    EXPECT_EQ(opened->bytes().data(), buffer);  // moved in, not copied

    std::vector<Executable> kept;
    kept.push_back(std::move(*opened));
    for (int i = 0; i < 8; ++i) {
        // Opened from bytes that are gone at once; the vector reallocates on the way.
        kept.push_back(Executable::open(two_segments().build().bytes).value());
    }
    for (const Executable& exe : kept) {
        const Bytes all = exe.bytes();
        // A segment that still pointed into the buffer of another or a destroyed Executable would
        // fall outside this one's bytes.
        for (const LoadSegment& s : exe.segments())
            EXPECT_TRUE(s.bytes.data() >= all.data() && s.bytes.data() + s.bytes.size() <= all.data() + all.size());
        const Bytes table = exe.bytes_at(0x00200010, 0x10).value();
        EXPECT_EQ(std::vector<std::uint8_t>(table.begin(), table.end()), test::counting_bytes(0x10, 0x90));
    }
    // Covers move construction and then move assignment over an object that already holds a file.
    // The assigned object must give up its old buffer, segments and symbol index together and take
    // those of the first executable, recognised by its buffer address.
    Executable assigned = std::move(kept.back());
    assigned = std::move(kept.front());
    EXPECT_EQ(assigned.bytes().data(), buffer);
    EXPECT_EQ(assigned.segments()[0].bytes.data(), buffer + built.data_offsets[0]);
    EXPECT_EQ(assigned.find_symbol("start"), (SymbolValue{0x00100000, 8}));
}

TEST(Executable, ReportsTheErrorsOfTheFile) {
    struct Row {
        const char* name;
        std::vector<std::uint8_t> bytes;
        std::string message;
    };
    test::BuiltElf unterminated = two_segments().build();
    // The first word of an ELF symbol is its name's offset in the string table. The new offset is
    // the distance from that table to the end of the file, so no terminating zero can follow.
    unterminated.patch_u32(unterminated.symbol_offset(2),
                           static_cast<std::uint32_t>(unterminated.bytes.size() - unterminated.strtab_offset));
    // An ELF32 header is 52 (0x34) bytes, so 51 is the longest input that still fails on size. 64
    // zero bytes pass that check and fail on the magic.
    const Row rows[] = {
        {"51 bytes", std::vector<std::uint8_t>(51),
         "read out of bounds for ELF header at 0x0 (+0x34) in a 0x33-byte buffer"},
        {"nothing", {}, "read out of bounds for ELF header at 0x0 (+0x34) in a 0x0-byte buffer"},
        {"magic", std::vector<std::uint8_t>(64), "not an ELF (bad magic)"},
        {"symbol table link", two_segments().symtab_link(99).build().bytes, ".symtab sh_link out of range"},
        {"symbol name", unterminated.bytes, "unterminated string"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(test::error_of(Executable::open(row.bytes)), row.message);
    }
    // Compares the error value itself: what was read, offset 0, 52 bytes wanted, 0 present.
    EXPECT_EQ(Executable::open(Bytes{}).error(), FormatError::out_of_bounds("ELF header", 0, 52, 0));
}

// Every table the game reads at start-up, from one executable written with the
// documents' names and layouts, one open for all of them.
TEST(Executable, EveryStartupReaderFindsItsTablesInOneExecutable) {
    auto exe = Executable::open(test::startup_executable());
    ASSERT_TRUE(exe.has_value()) << exe.error().message();
    EXPECT_EQ(exe->symbols().size(), test::GAME_SYMBOL_COUNT + 1);  // with the null symbol

    auto weapons = load_weapon_data(*exe);
    // Stops the test here on failure, since the lines below dereference the result.
    ASSERT_TRUE(weapons.has_value()) << weapons.error().message();
    EXPECT_EQ(weapons->weapons.size(), 64u);
    EXPECT_EQ(weapons->ammo_records.size(), 12u);
    EXPECT_EQ(test::error_of(load_ammo_data(*exe)), "(no error)");
    auto effects = load_effect_info(*exe);
    ASSERT_TRUE(effects.has_value()) << effects.error().message();
    EXPECT_EQ(effects->records.size(), 64u);
    EXPECT_EQ(effects->ammo.size(), 12u);
    EXPECT_EQ(load_sfx_output_table(*exe).value().size(), 512u);
    EXPECT_EQ(load_sfx_output_data(*exe).value().size(), 512u);
    EXPECT_EQ(load_snd2lbl(*exe).value().size(), 512u);
    auto types = load_drone_type_settings(*exe);
    ASSERT_TRUE(types.has_value()) << types.error().message();
    ASSERT_EQ(types->settings.size(), 40u);
    EXPECT_EQ(types->settings[0].init_routine, std::nullopt);
    EXPECT_EQ(types->settings[1].init_routine, "Module22_routine_name");  // routine 701 % 29000 = 701
    auto anims = DroneAnimTables::load(*exe);
    ASSERT_TRUE(anims.has_value()) << anims.error().message();
    EXPECT_EQ(anims->tables.size(), 128u);
    EXPECT_EQ(load_drone_sfx_info(*exe).value().size(), 96u);
    EXPECT_EQ(load_tuning(*exe).value().Plr_DMod_UpperLimb, 64.5f);
    auto bones = load_collision_bones(*exe);
    ASSERT_TRUE(bones.has_value()) << bones.error().message();
    EXPECT_EQ(bones->human.size(), 24u);
    EXPECT_EQ(bones->astronaut.size(), 18u);
    auto maps = load_map_music(*exe);
    ASSERT_TRUE(maps.has_value()) << maps.error().message();
    EXPECT_EQ(maps->music.size(), 48u);
    EXPECT_EQ(maps->drones.size(), 48u);
    EXPECT_EQ(test::error_of(HudTables::load(*exe)), "(no error)");
    // The expected value is made from the indices: row 15 × 16 + column 1 = 241.
    EXPECT_EQ(read_mp_anim_table(*exe).value()[15][1], 15u * 16 + 1);
    EXPECT_EQ(load_mp_skins(*exe).value().size(), 29u);
    EXPECT_EQ(FileList::from_elf(*exe).value().entries.size(), 2000u);
}

}  // namespace
}  // namespace gw
