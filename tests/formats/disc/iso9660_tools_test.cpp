// Checks of the disc image reader against the authoring and conversion tools
// of the field: images they make must read the same way they list them.
#include "formats/disc/iso9660.hpp"

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "support/bytes.hpp"
#include "support/disc/iso_builder.hpp"
#include "support/temp_dir.hpp"

namespace gw {
namespace {

using test::bytes_of;
using test::quoted;
using test::read_bytes;
using test::TempDir;

// A tree with a multi-block directory, an empty file and seven levels.
void write_tree(const TempDir& dir) {
    dir.write_text("tree/SYSTEM.CNF", "BOOT2 = cdrom0:\\SLUS_286.41;1\nVER = 1.00\nVMODE = NTSC\n");
    dir.write("tree/DATA/FILES.BIN", test::counting_bytes(5000, 1));
    dir.write("tree/DATA/EMPTY.BIN", {});
    dir.write("tree/MOVIES/INTRO.PSS", test::counting_bytes(70000, 2));
    // Eighty records of 44 bytes plus the two dot records come to 3588 bytes, more than one
    // 2048-byte block, so the reader has to cross a block boundary. The sizes run from 1 to 80
    // bytes, so a mixed-up pair of entries shows.
    for (int i = 0; i < 80; ++i)
        dir.write(fmt::format("tree/MANY/F{:03}.BIN", i), test::counting_bytes(static_cast<std::size_t>(i + 1), 3));
    dir.write_text("tree/A/B/C/D/E/F/G/DEEP.TXT", "deep");
}

// Makes an image of dir/tree with genisoimage or xorriso (-D: keep the deep chain
// in place, as discs do); empty when neither is installed.
std::filesystem::path author_image(const TempDir& dir) {
    const std::filesystem::path out = dir.path() / "authored.iso";
    std::string tool;
    if (test::have_program("genisoimage")) tool = "genisoimage";
    else if (test::have_program("xorriso")) tool = "xorriso -as mkisofs";
    else return {};
    int status = 0;
    const std::string log = test::run_command(
        fmt::format("{} -quiet -D -V GLASSWING -o {} {} 2>&1", tool, quoted(out), quoted(dir.path() / "tree")), &status);
    // A tool that is installed but fails is an error with its output attached, unlike a missing
    // tool, for which the callers skip the test.
    if (status != 0) throw std::runtime_error(tool + " failed: " + log);
    return out;
}

struct Listed { std::uint32_t extent, size; bool is_dir; };

// Parses `isoinfo -l`: "Directory listing of /DATA/" then one line per record,
// "----------   0    0    0            5000 Jan  1 2000 [     23 00]  NAME;1 ".
std::map<std::string, Listed> isoinfo_listing(const std::filesystem::path& image) {
    int status = 0;
    const std::string out = test::run_command("isoinfo -l -i " + quoted(image), &status);
    EXPECT_EQ(status, 0);
    static constexpr std::string_view HEADING = "Directory listing of ";
    std::map<std::string, Listed> listed;
    std::string dir;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with(HEADING)) {
            // The heading ends in a slash, so adding a record's name gives a full path in the form
            // the image reader uses.
            dir = line.substr(HEADING.size());
            continue;
        }
        const std::size_t open = line.find('['), close = line.find(']');
        // Lines without a bracket pair, such as blank ones, are no records. The pair also splits a
        // record into the parts parsed below: the size is the fifth word before it, the extent and
        // the flags are inside, and the name comes after.
        if (open == std::string::npos || close == std::string::npos || close < open) continue;
        std::istringstream before(line.substr(0, open)), inside(line.substr(open + 1, close - open - 1)),
            after(line.substr(close + 1));
        std::string perms, a, b, c, name, flags;
        std::uint32_t size = 0, extent = 0;
        before >> perms >> a >> b >> c >> size;
        inside >> extent >> flags;
        after >> name;
        // The dot records stand for the directory itself and its parent, and the image reader does
        // not list them.
        if (name == "." || name == "..") continue;
        if (const auto semi = name.find(';'); semi != std::string::npos) name.resize(semi);
        // The flags are printed in hexadecimal, and bit 2 marks a directory: 00 is a file, 02 a
        // directory.
        listed[dir + name] = Listed{extent, size, (std::stoul(flags, nullptr, 16) & 2) != 0};
    }
    return listed;
}

TEST(IsoImageWithRealTools, ReadsAnAuthoredImageAsIsoinfoListsIt) {
    if (!test::have_program("isoinfo")) GTEST_SKIP() << "isoinfo is not installed";
    TempDir dir;
    write_tree(dir);
    const std::filesystem::path authored = author_image(dir);
    if (authored.empty()) GTEST_SKIP() << "no ISO authoring program installed (genisoimage or xorriso)";

    auto image = IsoImage::open(authored);
    ASSERT_TRUE(image.has_value()) << image.error().message();
    EXPECT_EQ(image->volume_id(), "GLASSWING");
    EXPECT_EQ(image->volume_space_size(), image->sector_count());

    const std::map<std::string, Listed> listed = isoinfo_listing(authored);
    // The files are 80 in MANY plus SYSTEM.CNF, FILES.BIN, EMPTY.BIN, INTRO.PSS and DEEP.TXT. The
    // directories are DATA, MOVIES, MANY and the seven from A to G. The fixed total guards against
    // a listing that was parsed only in part.
    ASSERT_EQ(listed.size(), 85u + 10);  // files and directories
    // Equal counts, together with the lookup of every listed path below, show that the reader
    // neither misses an entry nor adds one.
    ASSERT_EQ(image->entries().size(), listed.size());
    for (const auto& [path, want] : listed) {
        SCOPED_TRACE(path);
        auto entry = image->find(path);
        ASSERT_TRUE(entry.has_value());
        EXPECT_EQ(entry->extent, want.extent);
        EXPECT_EQ(entry->size, want.size);
        EXPECT_EQ(entry->is_dir, want.is_dir);
        if (entry->is_dir) continue;
        const std::vector<std::uint8_t> extracted =
            bytes_of(test::run_command(fmt::format("isoinfo -i {} -x '{};1'", quoted(authored), path)));
        auto bytes = image->read_range(std::uint64_t{entry->extent} * 2048, entry->size);
        ASSERT_TRUE(bytes.has_value()) << bytes.error().message();
        EXPECT_EQ(*bytes, extracted);
        // Comparing with the source file as well covers the case where both readers agree on the
        // same wrong bytes.
        EXPECT_EQ(*bytes, read_bytes(dir.path() / ("tree" + path)));
    }
}

// Converts a raw image back to 2048-byte sectors with bchunk; returns the bytes.
std::vector<std::uint8_t> bchunk_to_plain(const TempDir& dir, std::span<const std::uint8_t> raw, std::uint8_t mode) {
    dir.write("raw.bin", raw);
    dir.write_text("raw.cue", fmt::format("FILE \"raw.bin\" BINARY\n  TRACK 01 MODE{}/2352\n    INDEX 01 00:00:00\n", mode));
    // The tests convert once per mode in the same directory. Without this, a conversion that wrote
    // nothing would leave the previous mode's output to be read as its own.
    std::filesystem::remove(dir.path() / "back01.iso");
    int status = 0;
    const std::string log =
        test::run_command(fmt::format("cd {} && bchunk raw.bin raw.cue back 2>&1", quoted(dir.path())), &status);
    EXPECT_EQ(status, 0) << log;
    return read_bytes(dir.path() / "back01.iso");
}

TEST(IsoImageWithRealTools, BchunkTurnsOurRawImagesBackIntoThePlainOnes) {
    if (!test::have_program("bchunk")) GTEST_SKIP() << "bchunk is not installed";
    TempDir dir;
    test::IsoBuilder b;
    b.volume_id("GLASSWING").add_text_file("/SYSTEM.CNF", "BOOT2\n").add_file("/DATA/FILES.BIN", test::counting_bytes(9000));
    // Taken before the builder is switched to raw sectors in the loop, so it remains the plain
    // reference for both modes.
    const std::vector<std::uint8_t> plain = b.build().bytes;
    for (const std::uint8_t mode : {std::uint8_t{1}, std::uint8_t{2}}) {
        SCOPED_TRACE(mode);
        const test::BuiltIso raw = b.raw(mode).build();
        // Each 2048-byte sector becomes one of 2352 bytes, so the number of sectors must stay the
        // same.
        EXPECT_EQ(raw.bytes.size(), plain.size() / 2048 * 2352);
        EXPECT_EQ(bchunk_to_plain(dir, raw.bytes, mode), plain);
    }
}

TEST(IsoImageWithRealTools, ReadsAnAuthoredImageWrappedInRawSectors) {
    if (!test::have_program("bchunk")) GTEST_SKIP() << "bchunk is not installed";
    TempDir dir;
    write_tree(dir);
    const std::filesystem::path authored = author_image(dir);
    if (authored.empty()) GTEST_SKIP() << "no ISO authoring program installed (genisoimage or xorriso)";
    const std::vector<std::uint8_t> plain_bytes = read_bytes(authored);
    auto plain = IsoImage::open(authored);
    ASSERT_TRUE(plain.has_value()) << plain.error().message();

    for (const std::uint8_t mode : {std::uint8_t{1}, std::uint8_t{2}}) {
        SCOPED_TRACE(mode);
        const std::vector<std::uint8_t> raw_bytes = test::raw_sectors(plain_bytes, mode);
        // First proves with the outside tool that the wrapping is right, so that a difference
        // found below must come from the image reader and not from the test data.
        ASSERT_EQ(bchunk_to_plain(dir, raw_bytes, mode), plain_bytes);
        auto raw = IsoImage::open(dir.write("wrapped.bin", raw_bytes));
        ASSERT_TRUE(raw.has_value()) << raw.error().message();
        EXPECT_EQ(raw->entries(), plain->entries());
        EXPECT_EQ(raw->volume_id(), plain->volume_id());
        // Covers the user data of the whole image, including areas that belong to no file.
        const std::uint64_t all = std::uint64_t{plain->sector_count()} * 2048;
        EXPECT_EQ(raw->read_range(0, all).value(), plain->read_range(0, all).value());
    }
}

}  // namespace
}  // namespace gw
