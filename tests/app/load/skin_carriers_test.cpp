/*
 * Checks the table that maps a skin id to the names of the archives carrying it, and the holders
 * that build it once and keep it. Small disc images are written to a temporary directory, opened,
 * and scanned through their file list. The same disc layout is used with two different first
 * skins, so a test can tell from the table's content which disc it was built from. Look-ups answer
 * only from a table that an earlier get has built.
 */
#include "app/load/skin_carriers.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "app/load/disc_files.hpp"
#include "support/app/disc_kit.hpp"
#include "support/level/archive_builder.hpp"
#include "support/temp_dir.hpp"

namespace gw::app {
namespace skin_carriers_test {

using test::LoaderDiscBuilder;

// Spells the word out lowest byte first, whatever the host's byte order: 0x05000002 becomes 02 00
// 00 05.
std::vector<std::uint8_t> le(std::uint32_t w) {
    return {static_cast<std::uint8_t>(w), static_cast<std::uint8_t>(w >> 8), static_cast<std::uint8_t>(w >> 16),
            static_cast<std::uint8_t>(w >> 24)};
}

// An archive of type-3 entries, one per word, and one skeleton entry that
// starts like a skin but is of another kind.
std::vector<std::uint8_t> skin_archive(const std::vector<std::uint32_t>& words) {
    test::BinArchiveBuilder b;
    for (const std::uint32_t w : words) {
        std::vector<std::uint8_t> data = le(w);
        // The filler after the leading word makes each entry 40 bytes long; the id is in the first
        // four.
        data.resize(40, 0xAB);
        b.add("skin", 3, data);
    }
    b.add("skel", 6, le(0x05000099u));
    return b.build().bytes;
}

// Copies the table into the same ordered type as the expected literal, so the two compare with a
// plain ==. The order of names within each list is kept and still matters.
std::map<std::uint32_t, std::vector<std::string>> sorted(const SkinCarriers& t) {
    return {t.begin(), t.end()};
}

// Mixes files that count with near misses. Names that count here have 12 characters and end in
// lower-case ".bin", which includes skinpack.bin. Among the words, 0x04000009 and 0x15000001 must
// be ignored because their top byte is not 0x05.
LoaderDiscBuilder carrier_disc(std::uint32_t first_skin) {
    test::BinArchiveBuilder short_entries;
    // Entries of three and zero bytes are too short to hold an id, and they must not hide the
    // valid one that follows.
    short_entries.add("skin", 3, {0x01, 0x00, 0x05}).add("skin", 3, {}).add("skin", 3, le(0x05000002u));
    return LoaderDiscBuilder()
        .archive_file("0700001b.bin", skin_archive({first_skin, 0x05000002u, first_skin, 0x04000009u, 0x15000001u}))
        .archive_file("07000003.BIN", skin_archive({0x05000005u}))   // upper-case suffix
        .archive_file("0700004.bin", skin_archive({0x05000006u}))    // 11 bytes
        .archive_file("07000004.bin0", skin_archive({0x05000006u}))  // 13 bytes
        .archive_file("07000005.bin", std::vector<std::uint8_t>(100, 0xEE))  // not an archive
        .archive_file("07000002.bin", skin_archive({first_skin, 0x05000004u}))
        .archive_file("skinpack.bin", short_entries.build().bytes)
        .archive_file("usatxt.dat", skin_archive({0x05000007u}));
}

TEST(BuildSkinCarriers, NamesEachCarrierInListOrderAndSkipsTheRest) {
    const test::TempDir dir;
    const auto disc = open_disc(carrier_disc(0x05000001u).write(dir));
    ASSERT_TRUE(disc) << disc.error().message();
    const SkinCarriers table = build_skin_carriers(disc->iso, disc->files.list, disc->files.files_bin.extent);
    // Names follow the disc's list rather than sorted order, so 0700001b.bin comes before
    // 07000002.bin. An archive that holds a skin twice is named twice.
    const std::map<std::uint32_t, std::vector<std::string>> expected{
        {0x05000001u, {"0700001b.bin", "0700001b.bin", "07000002.bin"}},
        {0x05000002u, {"0700001b.bin", "skinpack.bin"}},
        {0x05000004u, {"07000002.bin"}},
    };
    EXPECT_EQ(sorted(table), expected);
    // A wrong start sector reads other bytes: nothing parses, nothing is found, nothing breaks.
    EXPECT_TRUE(build_skin_carriers(disc->iso, disc->files.list, 0xFFFFFFF0u).empty());
}

TEST(SkinCarriers, TheFirstDiscsTableServesEveryLaterCall) {
    const test::TempDir dir;
    const auto first = open_disc(carrier_disc(0x05000001u).write(dir, "first.iso"));
    const auto second = open_disc(carrier_disc(0x05000011u).write(dir, "second.iso"));
    ASSERT_TRUE(first && second);
    // A local cell starts without a table, so this test does not depend on what other tests have
    // built.
    SkinCarrierCell cell;
    EXPECT_FALSE(cell.find(0x05000001u));  // nothing before the first build
    const SkinCarriers& table = cell.get(first->iso, first->files.list, first->files.files_bin.extent);
    // Comparing addresses proves that the second disc neither rebuilt nor replaced the table.
    EXPECT_EQ(&cell.get(second->iso, second->files.list, second->files.files_bin.extent), &table);
    EXPECT_TRUE(table.contains(0x05000001u));
    EXPECT_FALSE(table.contains(0x05000011u));
    const auto carriers = cell.find(0x05000001u);
    ASSERT_TRUE(carriers);
    EXPECT_EQ(std::vector<std::string>(carriers->begin(), carriers->end()),
              (std::vector<std::string>{"0700001b.bin", "0700001b.bin", "07000002.bin"}));
    EXPECT_FALSE(cell.find(0x05000011u));
}

// The process's table may already hold an earlier test's disc: whichever
// disc built it, every call returns that one table and the look-up answers from it.
TEST(SkinCarriers, TheProcessKeepsOneTable) {
    const test::TempDir dir;
    const auto first = open_disc(carrier_disc(0x05000001u).write(dir, "first.iso"));
    const auto second = open_disc(carrier_disc(0x05000011u).write(dir, "second.iso"));
    ASSERT_TRUE(first && second);
    const SkinCarriers& table = skin_carriers(first->iso, first->files.list, first->files.files_bin.extent);
    EXPECT_EQ(&skin_carriers(second->iso, second->files.list, second->files.files_bin.extent), &table);
    // Each disc carries just one of these two skins, so finding both would mean that two discs had
    // been merged.
    EXPECT_FALSE(table.contains(0x05000001u) && table.contains(0x05000011u));
    for (const std::uint32_t skin : {0x05000001u, 0x05000011u, 0x05000002u}) {
        const auto found = table.find(skin);
        const auto carriers = skin_carriers_get(skin);
        ASSERT_EQ(carriers.has_value(), found != table.end()) << std::hex << skin;
        if (carriers) {
            // Equal data pointers mean that the look-up hands out the table's own storage, not a
            // copy.
            EXPECT_EQ(carriers->data(), found->second.data());
        }
    }
}

}  // namespace skin_carriers_test
}  // namespace gw::app
