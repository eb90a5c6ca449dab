/*
 * Checks how the table of names, offsets and sizes in an executable is parsed, validated, searched
 * and used to read files out of the disc's archive. The first tests build the table or a small ELF
 * in memory and compare results or exact error texts. The later ones build a whole disc image in a
 * temporary directory and go the full way: open the image, read the executable, parse its list,
 * check it against the archive, then read entries by name. Each test makes its own builders and
 * files, so no state passes from one to the next.
 */
#include "formats/disc/filelist.hpp"

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/disc/files_bin_builder.hpp"
#include "support/disc/iso_builder.hpp"
#include "support/exe/elf_builder.hpp"
#include "support/exe/exe_table_bytes.hpp"
#include "support/exe/read_exe.hpp"
#include "support/temp_dir.hpp"

namespace gw {
namespace {

using test::FileListRecord;

TEST(FileList, ReadsTheTableBehindItsSymbol) {
    const FileListRecord records[] = {
        {"USATxt.dat", 0x800, 100},
        {"ABCDEFGHIJKLMNOP", 0x1000, 0x800},  // 16 characters, no terminating zero
        {"usatxt.dat", 0x2000, 5},
    };
    test::ElfBuilder b;
    b.append_table("FileLis", std::vector<std::uint8_t>(32));  // a near name is not the list
    b.append_table("FileList", test::file_list_table(records));
    const test::BuiltElf elf = b.build();
    auto list = test::read_exe(elf.bytes, FileList::from_elf);
    ASSERT_TRUE(list.has_value()) << list.error().message();
    ASSERT_EQ(list->entries.size(), 3u);
    EXPECT_EQ(list->entries[1], (FileListEntry{"ABCDEFGHIJKLMNOP", 0x1000, 0x800}));
    // The last entry ends at 0x2000 + 5 = 0x2005, so this size is the smallest that can pass: an
    // end equal to the archive's size is still inside.
    EXPECT_TRUE(list->validate(0x2005).has_value());

    // Case-insensitive, first in table order.
    EXPECT_EQ(list->find("usatxt.dat"), &list->entries[0]);
    EXPECT_EQ(list->find("USATXT.DAT"), &list->entries[0]);
    EXPECT_EQ(list->find("abcdefghijklmnop"), &list->entries[1]);
    // A query that is only the beginning of an entry's name must not match; the whole name counts.
    EXPECT_EQ(list->find("usatxt.da"), nullptr);
}

TEST(FileList, FromElfReportsAMissingOrUnloadedTable) {
    {
        test::ElfBuilder b;
        // The symbol is matched by exact case, unlike the entry names inside the table, so a
        // lower-case symbol counts as none.
        b.append_table("filelist", test::file_list_table(std::vector<FileListRecord>{{"A", 0, 0}}));
        EXPECT_EQ(test::read_exe(b.build().bytes, FileList::from_elf).error().message(),
                  "no FileList symbol (not ACTION.ELF?)");
    }
    {
        test::ElfBuilder b;
        // The symbol exists here, but its 64 bytes are zero-filled memory with no bytes in the
        // file to read the table from.
        b.append_bss("FileList", 64);
        EXPECT_EQ(test::read_exe(b.build().bytes, FileList::from_elf).error().message(),
                  "FileList outside the loaded data");
    }
    {
        test::ElfBuilder b;
        // The segment covers 0x1000 to 0x1040 and the symbol 0x1020 to 0x1060, so the start is
        // loaded but the end is not. Checking the start alone would let this through.
        b.add_load(0x1000, std::vector<std::uint8_t>(64)).add_symbol("FileList", 0x1020, 64);  // runs 32 bytes past
        EXPECT_EQ(test::read_exe(b.build().bytes, FileList::from_elf).error().message(),
                  "FileList outside the loaded data");
    }
    // Ten bytes cannot hold the 0x34-byte ELF header. The ELF reader's own message must come
    // through unchanged.
    EXPECT_EQ(test::read_exe(std::vector<std::uint8_t>(10), FileList::from_elf).error().message(),
              "read out of bounds for ELF header at 0x0 (+0x34) in a 0xa-byte buffer");
}

TEST(FileList, ReportsEveryBadEntry) {
    struct Row { const char* name; std::vector<std::uint8_t> table; std::string message; };
    auto table = [](std::vector<FileListRecord> r) { return test::file_list_table(r); };
    // One valid 32-byte record plus a stray byte gives 33, or 0x21, which is the size the message
    // quotes.
    std::vector<std::uint8_t> thirty_three = table({{"A", 0, 0}});
    thirty_three.push_back(0);
    std::vector<std::uint8_t> control = table({{"A", 0, 0}, {"B\x01", 0, 0}});
    // The index in a message counts records from zero, so rows with a good first record prove that
    // the scan goes on and names the right one. The fourth and fifth values of a record fill the
    // words at 24 and 28, which must both be zero. Accepted names hold neither spaces, control
    // bytes, DEL nor bytes above 0x7F.
    const Row rows[] = {
        {"33 bytes", thirty_three, "FileList size 0x21 is not a multiple of 32"},
        {"empty name", table({{"A", 0, 0}, {"", 0, 0}}), "FileList entry 1: bad name"},
        {"space", table({{"A B", 0, 0}}), "FileList entry 0: bad name"},
        {"control byte", control, "FileList entry 1: bad name"},
        {"DEL", table({{"A\x7F", 0, 0}}), "FileList entry 0: bad name"},
        {"high byte", table({{"\xC3\xA9", 0, 0}}), "FileList entry 0: bad name"},
        {"word at 28", table({{"A", 0, 0}, {"B", 0, 0, 0, 1}}), "FileList entry 1: non-zero padding"},
        {"word at 24", table({{"A", 0, 0, 0x100, 0}}), "FileList entry 0: non-zero padding"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto list = FileList::parse(row.table);
        ASSERT_FALSE(list.has_value());
        EXPECT_EQ(list.error().message(), row.message);
    }
    // Bytes after the name's zero are not looked at; an empty table is an empty list.
    std::vector<std::uint8_t> junk = table({{"A", 0, 0}});
    // Byte 0 is the letter and byte 1 its terminating zero, so byte 2 is the first one the name
    // check must ignore. The same 0x01 before the zero is refused above.
    junk[2] = 0x01;
    EXPECT_EQ(FileList::parse(junk)->entries[0].name, "A");
    EXPECT_TRUE(FileList::parse({})->entries.empty());
}

TEST(FileList, ValidatesAlignmentExtentAndOverlapInOffsetOrder) {
    // An empty message marks a list that must pass.
    struct Row { const char* name; std::vector<FileListEntry> entries; std::uint64_t size; std::string message; };
    // The 64-bit row has 0xFFFFF800 + 0x1000 = 0x100000800, which would wrap to 0x800 in 32 bits
    // and seem to fit in 4096 bytes. With X and Y both at 2048, X ends at 2058 and so runs into Y;
    // if the sort swapped them, the empty Y would end at 2048 and the list would pass. The E and F
    // row is that passing order.
    const Row rows[] = {
        {"sorted before the overlap test", {{"B", 4096, 10}, {"A", 0, 8192}}, 1 << 20, "A overlaps B"},
        {"empty file sharing the next one's offset", {{"E", 2048, 0}, {"F", 2048, 100}}, 4096, ""},
        {"back to back, ending at the archive's end", {{"A", 0, 2048}, {"B", 2048, 2048}}, 4096, ""},
        {"one byte past the archive", {{"A", 0, 2048}, {"B", 2048, 2049}}, 4096, "B: beyond FILES.BIN"},
        {"end summed in 64 bits", {{"BIG", 0xFFFFF800, 0x1000}}, 4096, "BIG: beyond FILES.BIN"},
        {"misaligned", {{"A", 0, 10}, {"M", 0x801, 1}}, 4096, "M: offset 0x801 not 2048-aligned"},
        {"misalignment found before the extent", {{"M", 0x801, 0x10000}}, 4096, "M: offset 0x801 not 2048-aligned"},
        {"equal offsets keep table order", {{"X", 2048, 10}, {"Y", 2048, 0}}, 4096, "X overlaps Y"},
        {"gaps are fine", {{"A", 0, 1}, {"B", 8192, 1}}, 8193, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        FileList list{row.entries};
        auto result = list.validate(row.size);
        if (row.message.empty()) {
            EXPECT_TRUE(result.has_value()) << result.error().message();
        } else {
            ASSERT_FALSE(result.has_value());
            EXPECT_EQ(result.error().message(), row.message);
        }
        // Lookups take the first match in table order, so a validate that sorted the entries in
        // place could change which of two equal names is found.
        EXPECT_EQ(list.entries, row.entries);  // the list itself stays in table order
    }
}

}  // namespace
}  // namespace gw

namespace gw {
namespace {

TEST(FileList, ReadsNamedFilesOfTheArchiveOnADisc) {
    // The same contents are read from both sector layouts, so the offsets used below must not
    // depend on the layout.
    for (bool raw : {false, true}) {
        SCOPED_TRACE(raw ? "raw sectors" : "plain sectors");
        test::IsoBuilder iso;
        iso.add_text_file("/SYSTEM.CNF", "BOOT2 = cdrom0:\\SLUS_286.41;1\n");
        if (raw) iso.raw(2);
        // This puts both the executable with its list and the archive on the disc, so it has to
        // run before the image is built. The size 2049 is one byte over a sector, and 5000 ends
        // inside a third one.
        const test::BuiltFilesBin files = test::FilesBinBuilder{}
                                              .add("07000005.bin", test::counting_bytes(5000, 3))
                                              .add("EMPTY", {})
                                              .add("USATxt.dat", test::counting_bytes(2049, 9))
                                              .add_to(iso);
        test::TempDir dir;
        auto image = IsoImage::open(dir.write("disc.iso", iso.build().bytes));
        ASSERT_TRUE(image.has_value()) << image.error().message();

        // The extent is a sector number. It is widened before the multiplication because from
        // sector 2,097,152 on the byte offset no longer fits in 32 bits. The factor stays 2048 for
        // raw images too, as ranges count user data only.
        auto exe = image->read_range(std::uint64_t{image->find("/ACTION.ELF")->extent} * 2048, image->find("/ACTION.ELF")->size);
        ASSERT_TRUE(exe.has_value());
        auto list = test::read_exe(*exe, FileList::from_elf);
        ASSERT_TRUE(list.has_value()) << list.error().message();
        auto files_bin = find_files_bin(*image);
        ASSERT_TRUE(files_bin.has_value());
        EXPECT_TRUE(list->validate(files_bin->size).has_value());

        // The result has two layers: the outer one tells whether reading worked, the inner one
        // whether the name is in the list. Hence the two checks and the double dereference.
        auto text = read_named(*image, *files_bin, *list, "usatxt.DAT");
        ASSERT_TRUE(text.has_value()) << text.error().message();
        ASSERT_TRUE(text->has_value());
        EXPECT_EQ(**text, test::counting_bytes(2049, 9));
        EXPECT_EQ(read_named(*image, *files_bin, *list, "07000005.BIN").value().value(), test::counting_bytes(5000, 3));
        // An empty file is a present but empty vector, which must stay distinct from the nullopt
        // of an unknown name on the next line.
        EXPECT_EQ(read_named(*image, *files_bin, *list, "EMPTY").value().value(), std::vector<std::uint8_t>{});
        EXPECT_EQ(read_named(*image, *files_bin, *list, "07000006.bin").value(), std::nullopt);

        // An entry that runs past the image is the disc reader's error, passed on.
        const FileListEntry past{"PAST", 0x10000000, 16};
        EXPECT_FALSE(read_entry(*image, *files_bin, past).has_value());
    }
}

TEST(FileList, OpensTheDiscsListAndReadsFilesByImagePath) {
    test::IsoBuilder iso;
    // Two names differ only in case and have different contents, so the bytes returned show which
    // entry was picked.
    test::FilesBinBuilder{}
        .add("USATxt.dat", test::counting_bytes(300, 1))
        .add("usatxt.dat", test::counting_bytes(10, 2))
        .add("07000005.bin", test::counting_bytes(40, 3))
        .add_to(iso);
    test::TempDir dir;
    const std::filesystem::path image = dir.write("disc.iso", iso.build().bytes);
    const auto opened = IsoImage::open(image);
    ASSERT_TRUE(opened.has_value());
    const auto files = open_disc_files(*opened);
    ASSERT_TRUE(files.has_value()) << files.error().message();
    EXPECT_EQ(files->list.entries.size(), 3u);
    EXPECT_EQ(files->files_bin, *opened->find("/FILES.BIN"));

    ::testing::internal::CaptureStderr();
    EXPECT_EQ(read_files_bin_entry(image, "usatxt.DAT"), test::counting_bytes(300, 1));  // the first of two
    EXPECT_EQ(read_files_bin_entry(image, "07000005.bin"), test::counting_bytes(40, 3));
    EXPECT_EQ(read_files_bin_entry(image, "07000005.bin2"), std::nullopt);
    EXPECT_EQ(read_files_bin_entry(image, "07000005.bi"), std::nullopt);
    // An image that cannot be opened gives the same nullopt as an unknown name, and the capture
    // around these calls proves that nothing is printed for it.
    EXPECT_EQ(read_files_bin_entry(dir.path() / "missing.iso", "USATxt.dat"), std::nullopt);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

TEST(FileList, OpenDiscFilesNamesWhatIsMissing) {
    // The builder is taken by value and each call has its own directory, so one case cannot alter
    // the next. The image itself must open; only the step after it is expected to fail.
    const auto error_of = [](test::IsoBuilder iso) {
        test::TempDir dir;
        const auto image = IsoImage::open(dir.write("disc.iso", iso.build().bytes));
        return open_disc_files(*image).error().message();
    };
    test::IsoBuilder no_elf;
    no_elf.add_file("/FILES.BIN", std::vector<std::uint8_t>(2048));
    EXPECT_EQ(error_of(no_elf), "no ACTION.ELF");

    test::IsoBuilder no_archive;
    test::ElfBuilder elf;
    // The list is valid in itself and claims bytes 0 to 10. Without an archive the missing file is
    // reported; with the 5-byte archive added below, the same list fails on its extent.
    elf.append_table("FileList", test::file_list_table(std::vector<FileListRecord>{{"A.BIN", 0, 10}}));
    no_archive.add_file("/ACTION.ELF", elf.build().bytes);
    EXPECT_EQ(error_of(no_archive), "no FILES.BIN");

    // A list naming bytes past the archive is refused before anyone reads them.
    test::IsoBuilder past = no_archive;
    past.add_file("/FILES.BIN", std::vector<std::uint8_t>(5));
    EXPECT_EQ(error_of(past), "A.BIN: beyond FILES.BIN");

    test::IsoBuilder not_elf;
    // Both files are present, so the error can only come from parsing the executable.
    not_elf.add_file("/ACTION.ELF", std::vector<std::uint8_t>(10)).add_file("/FILES.BIN", {});
    EXPECT_EQ(error_of(not_elf), "read out of bounds for ELF header at 0x0 (+0x34) in a 0xa-byte buffer");
}

}  // namespace
}  // namespace gw
