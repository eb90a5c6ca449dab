// No tool outside this project reads .bin archives, so every case is built by
// the archive builder and read back.
#include "formats/level/levelbin.hpp"

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/le_writer.hpp"
#include "support/level/archive_builder.hpp"
#include "support/temp_dir.hpp"

namespace gw {
namespace {

// A directory record is a four-byte size, a kind byte and the name with its terminator, so "a"
// takes 7 bytes and "empty" 11. Records store no offset: each entry's place is the sum of the
// sizes before it, starting after the 2048-byte header and the 25-byte directory. Bytes after the
// last entry are allowed.
TEST(BinArchive, PlacesEntriesBackToBackAfterTheDirectory) {
    const auto built = test::BinArchiveBuilder{}
                           .add("a", 1, test::counting_bytes(16))
                           .add("empty", 9, {})
                           .add("b", 3, test::counting_bytes(32, 100))  // a skin
                           .trailing({0xEE, 0xEE})
                           .build();
    auto archive = BinArchive::parse(built.bytes);
    ASSERT_TRUE(archive.has_value()) << archive.error().message();
    ASSERT_EQ(archive->entries.size(), 3u);
    EXPECT_EQ(archive->dir_size, 7u + 11u + 7u);
    const BinEntry& a = archive->entries[0];
    const BinEntry& empty = archive->entries[1];
    const BinEntry& b = archive->entries[2];
    EXPECT_EQ(a.name, "a");
    EXPECT_EQ(a.kind, 1);
    EXPECT_EQ(a.offset, 2048u + 25u);
    EXPECT_EQ(empty.offset, a.offset + 16);  // a zero-size entry does not move the next one
    EXPECT_EQ(empty.size, 0u);
    EXPECT_TRUE(BinArchive::entry_bytes(built.bytes, empty).empty());
    EXPECT_EQ(b.offset, a.offset + 16);
    const Bytes data = BinArchive::entry_bytes(built.bytes, b);
    EXPECT_EQ(std::vector<std::uint8_t>(data.begin(), data.end()), test::counting_bytes(32, 100));
    // Look-ups return pointers into the archive's own entries, so these compare addresses; the
    // pointers are good only as long as that vector is unchanged.
    EXPECT_EQ(archive->first_of_kind(3), &b);
    EXPECT_EQ(archive->find_name("empty"), &empty);
    EXPECT_EQ(archive->find_name("A"), nullptr);  // exact, no case folding
    EXPECT_TRUE(bin_kind::is_map_chain(11));
    EXPECT_FALSE(bin_kind::is_map_chain(3));
}

// The invalid byte is replaced by U+FFFD and its neighbours survive, so a damaged name does not
// fail the parse.
TEST(BinArchive, KeepsValidNameCharactersAroundAnInvalidByte) {
    const auto built = test::BinArchiveBuilder{}.add("x\xFFy", 0, {}).add("a", 0, {}).add("a", 2, {1}).build();
    auto archive = BinArchive::parse(built.bytes);
    ASSERT_TRUE(archive.has_value());
    EXPECT_EQ(archive->entries[0].name, "x\xEF\xBF\xBDy");
    // Duplicate names are simply further entries; a look-up finds the first.
    EXPECT_EQ(archive->find_name("a"), &archive->entries[1]);
}

// The buffer is exactly one header long and its entry count is zero. In that case dir_size is
// stored as read and never held against the buffer.
TEST(BinArchive, AnEmptyDirectoryTestsNothingElse) {
    std::vector<std::uint8_t> bytes(2048);
    test::patch_u32(bytes, 0, 0xFFFFFFFF);  // a dir_size far beyond the buffer
    auto archive = BinArchive::parse(bytes);
    ASSERT_TRUE(archive.has_value());
    EXPECT_TRUE(archive->entries.empty());
    EXPECT_EQ(archive->dir_size, 0xFFFFFFFFu);
}

// The data starts after the whole directory, padding included: 2048 + 24 = 2072, and the second
// entry at 2072 + 16 = 2088. That one ends at 2088 + 32 = 2120, the exact archive length, which
// must pass. One byte less, 2119 or 0x847, must fail and name the entry at 0x828.
TEST(BinArchive, MatchesTheEntryEndAgainstTheArchiveLengthExactly) {
    // Two entries named a and b after a 24-byte directory (two 7-byte records and padding).
    auto built = test::BinArchiveBuilder{}
                     .add("a", 0, test::counting_bytes(16))
                     .add("b", 0, test::counting_bytes(32))
                     .directory_padding(10)
                     .build();
    ASSERT_EQ(built.bytes.size(), 2120u);
    auto fits = BinArchive::parse(built.bytes);
    ASSERT_TRUE(fits.has_value());
    EXPECT_EQ(fits->entries[0].offset, 2072u);
    EXPECT_EQ(fits->entries[1].offset, 2088u);
    built.bytes.pop_back();
    auto short_by_one = BinArchive::parse(built.bytes);
    ASSERT_FALSE(short_by_one.has_value());
    EXPECT_EQ(short_by_one.error().message(), "entry 1 (b) 0x828+0x20 beyond the 0x847-byte archive");
}

TEST(BinArchive, ReportsEachDamagedHeaderOrDirectory) {
    struct Row {
        const char* name;
        std::vector<std::uint8_t> bytes;
        std::string message;
    };
    // Writes dir_size and count as given, whatever the real length of dir, so a row can make them
    // disagree. The two fields and 2040 zeros fill the 2048-byte header.
    auto header = [](std::uint32_t dir_size, std::uint32_t count, std::vector<std::uint8_t> dir) {
        test::LeWriter w;
        w.u32(dir_size).u32(count).zeros(2040).raw(dir);
        return w.bytes;
    };
    // Two-entry directories of 12 bytes whose first record leaves too little for the second.
    auto second_record_after = [&](std::string first_name) {
        std::vector<std::uint8_t> dir{0, 0, 0, 0, 0};
        dir.insert(dir.end(), first_name.begin(), first_name.end());
        dir.push_back(0);
        dir.resize(12, 1);  // non-zero filler: no terminator in what remains
        return header(12, 2, dir);
    };
    // The smallest record has an empty name and takes 4 + 1 + 1 = 6 bytes. Three need 18, so 17 is
    // refused by the count check before a record is read.
    const Row rows[] = {
        {"short header", std::vector<std::uint8_t>(2047),
         "read out of bounds for .bin header at 0x0 (+0x800) in a 0x7ff-byte buffer"},
        {"directory past the end", header(0x20, 1, std::vector<std::uint8_t>(0x1f)),
         "read out of bounds for .bin directory at 0x800 (+0x20) in a 0x81f-byte buffer"},
        {"three in seventeen bytes", header(17, 3, std::vector<std::uint8_t>(17)),
         "3 entries cannot fit a 0x11-byte directory"},
        {"name runs to the directory end", header(7, 1, {0, 0, 0, 0, 0, 'a', 'b'}), "entry 0: unterminated name"},
        {"size cut", second_record_after("abcd"), "read out of bounds for u32 at 0xa (+0x4) in a 0xc-byte buffer"},
        {"kind missing", second_record_after("ab"), "read out of bounds for u8 at 0xc (+0x1) in a 0xc-byte buffer"},
        {"nothing after the kind", second_record_after("a"), "entry 1: unterminated name"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto archive = BinArchive::parse(row.bytes);
        ASSERT_FALSE(archive.has_value());
        EXPECT_EQ(archive.error().message(), row.message);
    }
    // Eighteen bytes hold three smallest records: the count check passes.
    auto three = BinArchive::parse(header(18, 3, std::vector<std::uint8_t>(18)));
    ASSERT_TRUE(three.has_value());
    EXPECT_EQ(three->entries.size(), 3u);
}

}  // namespace
}  // namespace gw
