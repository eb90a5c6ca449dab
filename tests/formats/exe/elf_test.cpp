/*
 * Exercises ElfImage::parse and the lookups behind it on small 32-bit little-endian MIPS files
 * built in memory. An ElfBuilder describes a file, build() turns it into a BuiltElf with the raw
 * bytes plus the offsets where things landed, and many tests then patch header fields in those
 * bytes before parsing. The parsed image holds headers and section names; symbols() and segments()
 * are handed the buffer again and make their own checks, so some damage passes parse and surfaces
 * only there. Segments point into that buffer, which therefore has to outlive them. Failures are
 * compared by exact message text, so rewording an error breaks these tests.
 */
#include "formats/exe/elf.hpp"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/exe/elf_builder.hpp"
#include "support/temp_dir.hpp"

namespace gw {
namespace {

// Common fixture, returned by value so that a caller can chain further builder calls or damage the
// built result without affecting another test. The counting bytes make a position recognisable by
// its value: offset 0x3C of the first segment holds 0x3C, and offset 0x10 of the second holds 0x80
// + 0x10 = 0x90.
test::ElfBuilder two_segments_and_reginfo() {
    test::ElfBuilder b;
    b.add_load(0x00100000, test::counting_bytes(0x40), 0x80, ".text");
    // Sitting between the two loads, this header makes the indices differ: the second load is
    // program header 2 and data_offsets[2], but segments()[1].
    b.add_program(test::PT_MIPS_REGINFO, 0, std::vector<std::uint8_t>(24, 0xEE));
    b.add_load(0x00200000, test::counting_bytes(0x20, 0x80), 0x20);
    b.add_symbol("start", 0x00100000, 8, test::st_info(test::STB_GLOBAL, test::STT_FUNC));
    b.add_symbol("table", 0x00200010, 0x10);
    // 0x00100050 lies past the 0x40 file bytes but inside the 0x80 bytes of memory, so this symbol
    // belongs to .bss and not to .text.
    b.add_symbol("in_tail", 0x00100050, 4);
    return b;
}

TEST(ElfImage, ParsesHeadersSectionsSymbolsAndSegments) {
    const test::BuiltElf elf = two_segments_and_reginfo().entry(0x00100004).build();
    auto image = ElfImage::parse(elf.bytes);
    ASSERT_TRUE(image.has_value()) << image.error().message();
    EXPECT_EQ(image->entry, 0x00100004u);
    // The extent is the furthest file offset that the headers refer to; in an undamaged build it
    // lands exactly on the end of the file.
    EXPECT_EQ(image->extent, elf.bytes.size());
    ASSERT_EQ(image->program_headers.size(), 3u);
    EXPECT_EQ(image->program_headers[1].type, test::PT_MIPS_REGINFO);
    // The fields compare in the order type, file offset, vaddr, file size, memory size, flags; 7
    // is read, write and execute together.
    EXPECT_EQ(image->program_headers[0], (ProgramHeader{test::PT_LOAD, static_cast<std::uint32_t>(elf.data_offsets[0]),
                                                        0x00100000, 0x40, 0x80, 7}));

    ASSERT_EQ(image->sections.size(), elf.section_names.size());
    for (std::size_t i = 0; i < elf.section_names.size(); ++i) EXPECT_EQ(image->sections[i].name, elf.section_names[i]);
    // The zero-filled part of the first segment appears as its own section: it starts at
    // 0x00100000 + 0x40 and covers 0x80 - 0x40 = 0x40 bytes.
    const SectionHeader& bss = image->sections[elf.section_index(".bss")];
    EXPECT_EQ(bss.type, test::SHT_NOBITS);
    EXPECT_EQ(bss.addr, 0x00100040u);
    EXPECT_EQ(bss.size, 0x40u);
    EXPECT_EQ(image->sections[elf.symtab_index].link, elf.strtab_index);
    EXPECT_EQ(image->sections[elf.symtab_index].entsize, 16u);

    auto symbols = image->symbols(elf.bytes);
    ASSERT_TRUE(symbols.has_value()) << symbols.error().message();
    // Three symbols were added; the fourth is the unnamed null entry that an ELF symbol table
    // starts with, so the added ones begin at index 1.
    ASSERT_EQ(symbols->size(), 4u);
    EXPECT_EQ((*symbols)[0].name, "");
    EXPECT_EQ((*symbols)[1].name, "start");
    EXPECT_EQ((*symbols)[1].info, test::st_info(test::STB_GLOBAL, test::STT_FUNC));
    EXPECT_EQ((*symbols)[1].section, elf.section_index(".text"));
    EXPECT_EQ((*symbols)[3].section, elf.section_index(".bss"));

    auto segments = image->segments(elf.bytes);
    ASSERT_TRUE(segments.has_value());
    ASSERT_EQ(segments->size(), 2u);  // the REGINFO header is not a segment
    // Comparing pointers rather than contents proves that a segment is a view into the caller's
    // buffer and not a copy.
    EXPECT_EQ((*segments)[0].bytes.data(), elf.bytes.data() + elf.data_offsets[0]);
    EXPECT_EQ((*segments)[0].bytes.size(), 0x40u);
    EXPECT_EQ((*segments)[0].memsz, 0x80u);
    EXPECT_EQ((*segments)[1].vaddr, 0x00200000u);

    auto table = segment_bytes(*segments, 0x00200010, 0x10);
    ASSERT_TRUE(table.has_value());
    EXPECT_EQ((*table)[0], 0x90);
    EXPECT_EQ(table->size(), 0x10u);
    // The tail runs from the address to the end of the file bytes, 0x40 - 0x3C = 4, and leaves out
    // the zero-filled memory after them.
    auto tail = segment_tail(*segments, 0x0010003C);
    ASSERT_TRUE(tail.has_value());
    EXPECT_EQ(tail->size(), 4u);
    EXPECT_EQ((*tail)[0], 0x3C);
}

TEST(ElfImage, LookupsSeeFileBytesOnlyAndTheFirstSegmentThatHoldsThem) {
    test::ElfBuilder b;
    // File bytes cover 0x1000 to 0x1020 here and 0x1010 to 0x1050 in the next segment, while this
    // one's memory reaches 0x1100. The distinct fill values show which segment answered a lookup.
    b.add_load(0x1000, std::vector<std::uint8_t>(0x20, 0xAA), 0x100);
    b.add_load(0x1010, std::vector<std::uint8_t>(0x40, 0xBB));  // overlaps the first
    const test::BuiltElf elf = b.build();
    auto segments = ElfImage::parse(elf.bytes)->segments(elf.bytes).value();

    // An empty first means that the lookup must find nothing; otherwise it is the expected first
    // byte.
    struct Row { const char* name; std::uint32_t address, length; std::optional<std::uint8_t> first; };
    // A range has to fit whole within one segment: 0x1018 + 0x10 = 0x1028 overruns the first, so
    // the second answers. In the wrapping row a 32-bit sum would give 0x100F, which is below
    // 0x1020 and would wrongly look contained.
    const Row rows[] = {
        {"inside the first", 0x1010, 0x10, 0xAA},
        {"the whole first", 0x1000, 0x20, 0xAA},
        {"running past the first goes to the second", 0x1018, 0x10, 0xBB},
        {"past both", 0x1040, 0x20, std::nullopt},
        {"below both", 0x0FFF, 1, std::nullopt},
        {"in the zero-filled tail only", 0x1060, 4, std::nullopt},
        {"length wrapping in 32 bits", 0x1010, 0xFFFFFFFF, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto got = segment_bytes(segments, row.address, row.length);
        ASSERT_EQ(got.has_value(), row.first.has_value());
        if (!got) continue;
        EXPECT_EQ(got->size(), row.length);
        EXPECT_EQ((*got)[0], *row.first);
    }
    // An empty range at the end of the first segment's file bytes is held by the first.
    EXPECT_EQ(segment_bytes(segments, 0x1020, 0)->data(), segments[0].bytes.data() + 0x20);

    // 0x1020 - 0x1008 = 0x18, since the first segment wins while it still has file bytes. At
    // 0x1020 it has none left, and unlike a zero-length segment_bytes the tail then moves on to
    // the second: 0x1050 - 0x1020 = 0x30.
    EXPECT_EQ(segment_tail(segments, 0x1008)->size(), 0x18u);
    EXPECT_EQ(segment_tail(segments, 0x1020)->size(), 0x30u);  // the second answers past the first's file bytes
    EXPECT_EQ(segment_tail(segments, 0x1050), std::nullopt);   // in the first's tail, past the second
    EXPECT_EQ(segment_tail(segments, 0x0FFF), std::nullopt);
}

TEST(ElfImage, AcceptsOddButHarmlessHeaders) {
    struct Row { const char* name; std::function<void(test::BuiltElf&)> damage; std::function<void(const ElfImage&)> check; };
    // An entry size matters only when its table has entries, so 0 or 7 passes once the count is
    // zero. A name-table index beyond the sections leaves the names empty and does not fail the
    // parse.
    const Row rows[] = {
        {"no program headers and no entry size",
         [](test::BuiltElf& e) { e.patch_u16(44, 0); e.patch_u16(42, 0); },
         [](const ElfImage& i) { EXPECT_TRUE(i.program_headers.empty()); }},
        {"no section headers with a bad entry size",
         [](test::BuiltElf& e) { e.patch_u16(48, 0); e.patch_u16(46, 7); },
         [](const ElfImage& i) { EXPECT_TRUE(i.sections.empty()); }},
        {"section-name index 0xFFFF",
         [](test::BuiltElf& e) { e.patch_u16(50, 0xFFFF); },
         [](const ElfImage& i) { for (const auto& s : i.sections) EXPECT_EQ(s.name, ""); }},
        {"NOBITS section far past the end",
         [](test::BuiltElf& e) {
             const std::uint64_t bss = e.section_header_offset(e.section_index(".bss"));
             // Offset plus size is 0xFFFFFF00 + 0x1000, which exceeds 32 bits. A NOBITS section
             // occupies no file bytes, so it must stay out of the extent, or this would be
             // reported as an overflow.
             e.patch_u32(bss + 16, 0xFFFFFF00);
             e.patch_u32(bss + 20, 0x1000);
         },
         [](const ElfImage& i) { EXPECT_EQ(i.sections.size(), 7u); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row damages a fresh build, so patches do not add up from one row to the next.
        test::BuiltElf elf = two_segments_and_reginfo().build();
        row.damage(elf);
        auto image = ElfImage::parse(elf.bytes);
        ASSERT_TRUE(image.has_value()) << image.error().message();
        row.check(*image);
    }
    // No section headers at all: no names, no symbols, still a valid image.
    const test::BuiltElf bare = two_segments_and_reginfo().without_section_headers().shstrndx(0).build();
    auto image = ElfImage::parse(bare.bytes);
    ASSERT_TRUE(image.has_value());
    EXPECT_TRUE(image->symbols(bare.bytes)->empty());
    const test::BuiltElf no_symtab = two_segments_and_reginfo().without_symtab().build();
    EXPECT_TRUE(ElfImage::parse(no_symtab.bytes)->symbols(no_symtab.bytes)->empty());
}

TEST(ElfImage, ReportsEveryParseErrorWithItsText) {
    // {size}: the file's length; {past}: one past it; {shstr_past}: the name table's offset + 0xFFFFFFFF.
    struct Row { const char* name; std::function<void(test::BuiltElf&)> damage; std::string message; };
    // The ELF header takes 52 bytes (0x34), so 51 is the longest input that is still too short for
    // it. The identification, machine and entry-size rows each change one field of an otherwise
    // valid file.
    const Row rows[] = {
        {"51 bytes", [](test::BuiltElf& e) { e.bytes.resize(51); },
         "read out of bounds for ELF header at 0x0 (+0x34) in a 0x33-byte buffer"},
        {"magic", [](test::BuiltElf& e) { e.patch_u8(3, 'G'); }, "not an ELF (bad magic)"},
        {"64-bit", [](test::BuiltElf& e) { e.patch_u8(4, 2); }, "not a 32-bit little-endian ELF"},
        {"big-endian", [](test::BuiltElf& e) { e.patch_u8(5, 2); }, "not a 32-bit little-endian ELF"},
        {"machine 3", [](test::BuiltElf& e) { e.patch_u16(18, 3); }, "e_machine 3 is not MIPS (8)"},
        {"phentsize 56", [](test::BuiltElf& e) { e.patch_u16(42, 56); }, "e_phentsize 56"},
        {"shentsize 64", [](test::BuiltElf& e) { e.patch_u16(46, 64); }, "e_shentsize 64"},
        {"second program header cut at its vaddr",
         [](test::BuiltElf& e) { e.patch_u32(28, static_cast<std::uint32_t>(e.bytes.size() - 40)); },
         "read out of bounds for u32 at {size:#x} (+0x4) in a {size:#x}-byte buffer"},
        {"section name offset past the file, summed in 64 bits",
         [](test::BuiltElf& e) { e.patch_u32(e.section_header_offset(1), 0xFFFFFFFF); },
         "read out of bounds for string table at {shstr_past:#x} (+0x0) in a {size:#x}-byte buffer"},
        {"section bytes one past the end, every header present",
         [](test::BuiltElf& e) {
             const std::uint64_t sh = e.section_header_offset(e.section_index(".text"));
             // The size is chosen so that offset plus size equals the file length plus one, the
             // smallest overrun. The headers themselves stay readable, so only the extent check
             // can object.
             e.patch_u32(sh + 20, static_cast<std::uint32_t>(e.bytes.size() + 1 - e.data_offsets[0]));
         },
         "ELF extent {past:#x} beyond the {size:#x} bytes given"},
        {"extent past 32 bits", [](test::BuiltElf& e) { e.patch_u32(e.program_header_offset(0) + 4, 0xFFFFFFF0); },
         "ELF extent overflows"},
        {"program header offset counts with no program headers",
         [](test::BuiltElf& e) { e.patch_u16(44, 0); e.patch_u32(28, 0xFFFFFFFF); },
         "ELF extent 0xffffffff beyond the {size:#x} bytes given"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        test::BuiltElf elf = two_segments_and_reginfo().build();
        row.damage(elf);
        auto image = ElfImage::parse(elf.bytes);
        ASSERT_FALSE(image.has_value());
        // The expected text is a format string known only at run time, hence fmt::runtime. Named
        // arguments let a row use just the values it needs, and rows without placeholders come
        // through unchanged.
        EXPECT_EQ(image.error().message(),
                  fmt::format(fmt::runtime(row.message), fmt::arg("size", elf.bytes.size()), fmt::arg("past", elf.bytes.size() + 1),
                              fmt::arg("shstr_past", elf.shstrtab_offset + 0xFFFFFFFFull)));
    }
}

// Provokes errors through builder settings made before build(), not by patching bytes afterwards,
// which checks that the settings really reach the output.
TEST(ElfImage, BuilderKnobsProduceTheErrorsTheyAreFor) {
    struct Row { const char* name; std::function<void(test::ElfBuilder&)> knob; std::string message; };
    const Row rows[] = {
        {"64-bit class", [](test::ElfBuilder& b) { b.ident(2, 1); }, "not a 32-bit little-endian ELF"},
        {"big-endian data", [](test::ElfBuilder& b) { b.ident(1, 2); }, "not a 32-bit little-endian ELF"},
        {"machine", [](test::ElfBuilder& b) { b.machine(3); }, "e_machine 3 is not MIPS (8)"},
        {"program header size", [](test::ElfBuilder& b) { b.phentsize(56); }, "e_phentsize 56"},
        {"section header size", [](test::ElfBuilder& b) { b.shentsize(0); }, "e_shentsize 0"},
        {"segment past 4 GiB",
         [](test::ElfBuilder& b) {
             // One byte at offset 0xFFFFFFFF ends at 0x100000000, the first extent that overflows;
             // an extent of 0xFFFFFFFF itself is still representable and is only compared with the
             // file length.
             b.add_raw_program_header({test::PT_LOAD, 0xFFFFFFFF, 0, 1, 1, 4});
         },
         "ELF extent overflows"},
        {"section past the file",
         [](test::ElfBuilder& b) { b.add_raw_section(".comment", test::SHT_PROGBITS, 0, 0x10000, 0x10); },
         "ELF extent 0x10010 beyond the 0x{:x} bytes given"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        test::ElfBuilder b = two_segments_and_reginfo();
        row.knob(b);
        const test::BuiltElf elf = b.build();
        auto image = ElfImage::parse(elf.bytes);
        ASSERT_FALSE(image.has_value());
        EXPECT_EQ(image.error().message(), fmt::format(fmt::runtime(row.message), elf.bytes.size()));
    }
    // A NOBITS section past the file is fine; a symbol table linked past the sections is not.
    const test::BuiltElf nobits =
        two_segments_and_reginfo().add_raw_section(".sbss", test::SHT_NOBITS, 0, 0x10000, 0x10).build();
    ASSERT_TRUE(ElfImage::parse(nobits.bytes).has_value());
    // The link is checked by symbols() and not by parse, so the image must parse before the error
    // can show.
    const test::BuiltElf linked = two_segments_and_reginfo().symtab_link(99).build();
    EXPECT_EQ(ElfImage::parse(linked.bytes)->symbols(linked.bytes).error().message(), ".symtab sh_link out of range");
}

TEST(ElfImage, ReportsBadSymbolTablesAndUnterminatedNames) {
    {
        test::BuiltElf elf = two_segments_and_reginfo().build();
        // Writes sh_link, at offset 24 of the section header. The section count is the smallest
        // index out of range, as valid ones stop one below it.
        elf.patch_u32(elf.section_header_offset(elf.symtab_index) + 24, static_cast<std::uint32_t>(elf.section_names.size()));
        auto image = ElfImage::parse(elf.bytes);
        ASSERT_TRUE(image.has_value());
        EXPECT_EQ(image->symbols(elf.bytes).error().message(), ".symtab sh_link out of range");
    }
    // A name offset equal to the file length is an empty remainder with no NUL; one further is out of bounds.
    test::BuiltElf elf = two_segments_and_reginfo().build();
    const std::uint64_t at_end = elf.bytes.size() - elf.strtab_offset;
    // The name offset is the first field of a symbol entry and is relative to the string table, so
    // subtracting the table's offset makes the name start exactly at the end of the file.
    elf.patch_u32(elf.symbol_offset(2), static_cast<std::uint32_t>(at_end));
    EXPECT_EQ(ElfImage::parse(elf.bytes)->symbols(elf.bytes).error().message(), "unterminated string");
    elf.patch_u32(elf.symbol_offset(2), static_cast<std::uint32_t>(at_end + 1));
    EXPECT_EQ(ElfImage::parse(elf.bytes)->symbols(elf.bytes).error().message(),
              fmt::format("read out of bounds for string table at {:#x} (+0x0) in a {:#x}-byte buffer",
                          elf.bytes.size() + 1, elf.bytes.size()));
}

// Every header or symbol may name the same long string; the copies are capped, not the file.
TEST(ElfImage, CapsTheBytesOfAllNamesTogether) {
    // The name is 65,535 characters plus a NUL. 256 copies come to 16,776,960 bytes, just below
    // the cap of 0x1000000 (16,777,216), so the 257th goes over; 300 symbols and 300 extra
    // sections are enough for both tables.
    std::vector<std::uint8_t> long_name(0xFFFF, 'a');
    long_name.push_back(0);
    test::ElfBuilder b;
    b.add_load(0x00100000, long_name);
    for (int i = 0; i < 300; ++i) {
        b.add_symbol("s", 0x00100000);
        b.add_raw_section("", test::SHT_PROGBITS, 0, 0, 0);
    }
    const test::BuiltElf built = b.build();
    const std::uint32_t name_at = static_cast<std::uint32_t>(built.data_offsets[0]);
    const std::size_t section_count = built.section_names.size();
    ASSERT_GT(section_count * 0xFFFF, ElfImage::MAX_NAME_BYTES);

    test::BuiltElf sections = built;
    // Moves the section-name table onto the long string by rewriting its sh_offset; name offset 0
    // then yields the whole string for each section.
    sections.patch_u32(sections.section_header_offset(sections.shstrtab_index) + 16, name_at);
    for (std::size_t i = 0; i < section_count; ++i) sections.patch_u32(sections.section_header_offset(i), 0);
    EXPECT_EQ(ElfImage::parse(sections.bytes).error().message(), "ELF section names exceed 0x1000000 bytes");

    test::BuiltElf symbols = built;
    symbols.patch_u32(symbols.section_header_offset(symbols.strtab_index) + 16, name_at);
    // The bound is inclusive because the null symbol at index 0 comes before the 300 added ones,
    // giving 301 entries.
    for (std::size_t i = 0; i <= 300; ++i) symbols.patch_u32(symbols.symbol_offset(i), 0);
    // Parsing succeeds because symbol names are not read until symbols() is called, which has its
    // own cap message.
    auto image = ElfImage::parse(symbols.bytes);
    ASSERT_TRUE(image.has_value()) << image.error().message();
    EXPECT_EQ(image->symbols(symbols.bytes).error().message(), "ELF symbol names exceed 0x1000000 bytes");

    // Under the cap the same sharing is fine: 200 copies of the name.
    test::BuiltElf fewer = built;
    fewer.patch_u32(fewer.section_header_offset(fewer.strtab_index) + 16, name_at);
    // Offset 0xFFFF is the terminating NUL, so the remaining entries get empty names. The total is
    // 200 * 65,535 = 13,107,000 bytes, below the cap.
    for (std::size_t i = 0; i <= 300; ++i) fewer.patch_u32(fewer.symbol_offset(i), i < 200 ? 0 : 0xFFFF);
    auto shared = ElfImage::parse(fewer.bytes)->symbols(fewer.bytes);
    ASSERT_TRUE(shared.has_value()) << shared.error().message();
    EXPECT_EQ((*shared)[199].name.size(), 0xFFFFu);
}

TEST(ElfImage, ReadCstrDecodesLossilyAndChecksItsOffset) {
    const std::vector<std::uint8_t> bytes{'a', 0xFF, 'b', 0, 'c'};
    // 0xFF is not valid UTF-8 and becomes U+FFFD, the bytes EF BF BD. The literal is split because
    // b is a hex digit and would otherwise be read as part of the last escape.
    EXPECT_EQ(read_cstr(bytes, 0).value(), "a\xEF\xBF\xBD" "b");
    EXPECT_EQ(read_cstr(bytes, 3).value(), "");
    // Offset 4 has a character but no NUL after it, and offset 5 equals the length and leaves
    // nothing to read; both count as unterminated. Only an offset beyond the length is out of
    // bounds.
    EXPECT_EQ(read_cstr(bytes, 4).error().message(), "unterminated string");
    EXPECT_EQ(read_cstr(bytes, 5).error().message(), "unterminated string");
    EXPECT_EQ(read_cstr(bytes, 6).error().message(), "read out of bounds for string table at 0x6 (+0x0) in a 0x5-byte buffer");
}

TEST(ElfImage, SegmentsCheckTheBufferTheyAreHanded) {
    const test::BuiltElf elf = two_segments_and_reginfo().build();
    auto image = ElfImage::parse(elf.bytes).value();
    // Cuts the view halfway through the second load's 0x20 bytes. The image came from the full
    // file, so segments() has to check against the buffer it receives and cannot rely on the
    // earlier extent check.
    const Bytes shorter(elf.bytes.data(), elf.data_offsets[2] + 0x10);
    EXPECT_EQ(image.segments(shorter).error().message(),
              fmt::format("read out of bounds for PT_LOAD data at {:#x} (+0x20) in a {:#x}-byte buffer",
                          elf.data_offsets[2], shorter.size()));
}

}  // namespace
}  // namespace gw
