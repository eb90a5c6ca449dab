/*
 * Tests the disc image reader on images made in memory by a builder, written to a temporary
 * directory and opened from there. Opening detects the sector layout, reads the volume descriptor
 * and walks the directory tree into a flat list of entries; lookups and range reads then work on
 * the opened image. The tests compare entries, bytes and exact error texts, and go to both sides
 * of many limits, such as nesting depth, directory size and the end of the image. Others cover
 * threads sharing one image and a file that shrinks after opening. Two short tests at the end
 * cover sound bank paths and the error wrapper.
 */
#include "formats/disc/iso9660.hpp"

#include <cstdint>
#include <filesystem>
#include <limits>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/disc/iso_builder.hpp"
#include "support/temp_dir.hpp"

namespace gw {
namespace {

using namespace std::string_literals;
using test::BuiltIso;
using test::IsoBuilder;
using test::TempDir;

constexpr std::uint64_t MAX = std::numeric_limits<std::uint64_t>::max();
// The largest directory size the reader accepts. The tests use it as it is, where it must pass,
// and with one byte added, where it must fail.
constexpr std::uint32_t MIB16 = 16 * 1024 * 1024;

// Directories get a trailing slash, so one comparison checks order, path and kind together.
std::vector<std::string> listing(const IsoImage& image) {
    std::vector<std::string> out;
    for (const IsoEntry& e : image.entries()) out.push_back(e.path + (e.is_dir ? "/" : ""));
    return out;
}

// The file name is the same on each call, so a second image built in the same directory takes the
// place of the first. Finish with one image before opening the next.
std::expected<IsoImage, ReadError> open_built(const TempDir& dir, const BuiltIso& built) {
    return IsoImage::open(built.write(dir.path() / "disc.iso"));
}

TEST(IsoImage, ListsATreeAndReadsItsFilesInPlainAndRawSectors) {
    struct Row { const char* name; int mode; std::uint64_t sector_size, data_offset; };
    // A raw sector is 2352 bytes. Its user data starts after 12 sync and 4 header bytes in mode 1,
    // giving 16, and after 8 further subheader bytes in mode 2, giving 24.
    const Row rows[] = {{"plain", 0, 2048, 0}, {"raw mode 1", 1, 2352, 16}, {"raw mode 2", 2, 2352, 24}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        IsoBuilder b;
        // EMPTY.BIN is added after the MOVIES directory but must be listed right behind FILES.BIN,
        // since a directory's contents come before its next sibling.
        b.volume_id("GLASSWING")
            .add_text_file("/SYSTEM.CNF", "BOOT2 = cdrom0:\\SLUS_286.41;1\n")
            .add_file("/DATA/FILES.BIN", test::counting_bytes(5000, 7))
            .add_dir("/MOVIES/30_FPS")
            .add_file("/DATA/EMPTY.BIN", {});
        if (row.mode != 0) b.raw(static_cast<std::uint8_t>(row.mode));
        const BuiltIso built = b.build();
        TempDir dir;
        auto image = open_built(dir, built);
        ASSERT_TRUE(image.has_value()) << image.error().message();
        EXPECT_EQ(image->volume_id(), "GLASSWING");
        EXPECT_EQ(image->sector_size(), row.sector_size);
        EXPECT_EQ(image->data_offset(), row.data_offset);
        EXPECT_EQ(image->sector_count(), built.sectors);
        EXPECT_EQ(image->volume_space_size(), built.sectors);
        // Depth-first pre-order, records in their on-disc order.
        EXPECT_EQ(listing(*image), (std::vector<std::string>{"/SYSTEM.CNF", "/DATA/", "/DATA/FILES.BIN",
                                                             "/DATA/EMPTY.BIN", "/MOVIES/", "/MOVIES/30_FPS/"}));
        auto files = image->find("/DATA/FILES.BIN");
        ASSERT_TRUE(files.has_value());
        EXPECT_EQ(*files, (IsoEntry{"FILES.BIN", "/DATA/FILES.BIN", built.at("/DATA/FILES.BIN").extent, 5000, false}));
        // Offsets count user data, so sector number times 2048 holds for all three layouts even
        // where a sector takes 2352 bytes in the file.
        auto bytes = image->read_range(std::uint64_t{files->extent} * 2048, files->size);
        ASSERT_TRUE(bytes.has_value()) << bytes.error().message();
        EXPECT_EQ(*bytes, test::counting_bytes(5000, 7));
    }
}

TEST(IsoImage, NamesAreUpperCasedAndCutBeforeTheirVersionAndFindNormalisesPaths) {
    // The byte 0xFF is not valid UTF-8 and must come out as the replacement character U+FFFD,
    // which is EF BF BD. Lower-case names on the disc must come out in upper case.
    const BuiltIso built = IsoBuilder{}
                               .add_file("/SLUS_286.41", test::counting_bytes(10))
                               .add_file("/data/lower.txt", test::counting_bytes(3))
                               .add_file("/ODD\xFF.BIN", {})
                               .build();
    TempDir dir;
    auto image = open_built(dir, built);
    ASSERT_TRUE(image.has_value()) << image.error().message();
    EXPECT_EQ(listing(*image), (std::vector<std::string>{"/SLUS_286.41", "/DATA/", "/DATA/LOWER.TXT",
                                                         "/ODD\xEF\xBF\xBD.BIN"}));
    EXPECT_EQ(image->entries()[0].name, "SLUS_286.41");

    struct Row { const char* query; const char* found; };
    // A query may lack the leading slash, use any case and carry one version suffix. Only one
    // suffix is cut, so a doubled one finds nothing. A backslash does not separate directories,
    // part of a name does not match, and the root has no entry of its own, so neither the empty
    // path nor a lone slash is found.
    const Row rows[] = {
        {"slus_286.41", "/SLUS_286.41"},     {"/SLUS_286.41;1", "/SLUS_286.41"},
        {"SLUS_286.41", "/SLUS_286.41"},     {"data/LOWER.TXT", "/DATA/LOWER.TXT"},
        {"/data", "/DATA"},                  {"", nullptr},
        {"/", nullptr},                      {"\\DATA\\LOWER.TXT", nullptr},
        {"/DATA/LOWER", nullptr},            {"/DATA/LOWER.TXT;1;1", nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.query);
        auto found = image->find(row.query);
        if (row.found == nullptr) {
            EXPECT_FALSE(found.has_value());
        } else {
            ASSERT_TRUE(found.has_value());
            EXPECT_EQ(found->path, row.found);
        }
    }
}

TEST(IsoImage, VolumeIdLosesOnlyTrailingSpaces) {
    struct Row { std::string written, read; };
    // The s suffix keeps the zero bytes, at which a plain C string would end. The literals with
    // 0xFF and 0xBD are split before the 9 because a hex escape takes in every hex digit that
    // follows it. Zero bytes at the end stay in the volume name, as only spaces are trimmed.
    const Row rows[] = {
        {"GLASSWING", "GLASSWING"},
        {"GLASS WING   ", "GLASS WING"},
        {"GLASSWING\0\0"s, "GLASSWING\0\0"s},
        {"X\xFF" "9", "X\xEF\xBF\xBD" "9"},
    };
    for (const Row& row : rows) {
        TempDir dir;
        auto image = open_built(dir, IsoBuilder{}.volume_id(row.written).build());
        ASSERT_TRUE(image.has_value()) << image.error().message();
        EXPECT_EQ(image->volume_id(), row.read);
    }
}

// Every failure of open, one row each; each text is the one the user sees.
TEST(IsoImage, ReportsEveryDamagedImage) {
    // A directory record has 33 fixed bytes before its name: byte 0 holds the record's length and
    // byte 32 the name's length. Placed at 1900, the name starts at 1933 = 0x78d and its 200 bytes
    // would end at 2133, past the 2048-byte block.
    std::vector<std::uint8_t> record_past_end_name(33);
    record_past_end_name[0] = 200;
    record_past_end_name[32] = 200;
    // Eight levels are accepted in the next test, so this is the shallowest tree that must fail.
    IsoBuilder nine_levels;
    nine_levels.add_dir("/1/2/3/4/5/6/7/8/9");

    struct Row { const char* name; BuiltIso built; std::string message; };
    // A record at 2040 has its extent at 2042, which fits, and its size field at 2050 = 0x802,
    // which does not. At 2030 the size still fits, but the flags at byte 25 fall on 2055 = 0x807.
    // The truncated images are one byte short of 17 sectors (17 * 2048 = 34816), so the
    // descriptor's sector at 0x8000 is incomplete and does not count. The directory that contains
    // itself has no end, so the nesting limit is what stops the walk.
    const Row rows[] = {
        {"descriptor type", IsoBuilder{}.descriptor_type(2).build(),
         "no ISO 9660 primary volume descriptor at sector 16"},
        {"standard identifier", IsoBuilder{}.standard_id("CD002").build(),
         "no ISO 9660 primary volume descriptor at sector 16"},
        {"block size", IsoBuilder{}.logical_block_size(4096).build(), "unexpected ISO 9660 logical block size"},
        {"nine levels below the root", nine_levels.build(), "ISO 9660: directory nesting too deep"},
        {"contains itself", IsoBuilder{}.link("/A", "SELF", "/A").build(), "ISO 9660: directory nesting too deep"},
        {"directory one byte over 16 MiB", IsoBuilder{}.directory_size("/BIG", MIB16 + 1).build(),
         "ISO 9660: implausible directory size 0x1000001"},
        {"record length past the directory", IsoBuilder{}.directory_bytes("/", 2040, {40}).build(),
         "read out of bounds for u32 at 0x802 (+0x4) in a 0x800-byte buffer"},
        {"record flags past the directory", IsoBuilder{}.directory_bytes("/", 2030, {40}).build(),
         "read out of bounds for u8 at 0x807 (+0x1) in a 0x800-byte buffer"},
        {"record name past the directory", IsoBuilder{}.directory_bytes("/", 1900, record_past_end_name).build(),
         "read out of bounds for directory record name at 0x78d (+0xc8) in a 0x800-byte buffer"},
        {"16 sectors and a partial one", IsoBuilder{}.truncate(34815).build(),
         "byte range 0x8000+0x800 beyond end of image (16 sectors)"},
        {"raw image cut inside sector 16", IsoBuilder{}.raw(2).truncate(17 * 2352 - 1).build(),
         "byte range 0x8000+0x800 beyond end of image (16 sectors)"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TempDir dir;
        auto image = open_built(dir, row.built);
        // This has to stop the test on success, since the error may only be read from a result
        // that holds one.
        ASSERT_FALSE(image.has_value());
        EXPECT_EQ(image.error().message(), row.message);
    }

    TempDir dir;
    // Shorter than 16 bytes: the sync pattern alone does not make a raw image.
    std::vector<std::uint8_t> sync_only(test::CD_SYNC.begin(), test::CD_SYNC.end());
    sync_only.resize(15);
    auto tiny = IsoImage::open(dir.write("tiny.iso", sync_only));
    ASSERT_FALSE(tiny.has_value());
    EXPECT_EQ(tiny.error().message(), "byte range 0x8000+0x800 beyond end of image (0 sectors)");

    auto missing = IsoImage::open(dir.path() / "missing.iso");
    ASSERT_FALSE(missing.has_value());
    // A file that cannot be opened is an I/O error with the system's own text, not a format error.
    EXPECT_EQ(missing.error().kind, ReadError::Kind::Io);
    EXPECT_EQ(missing.error().message(), "I/O error: No such file or directory");
}

TEST(IsoImage, ReadsEightLevelsBelowTheRootAndA16MiBDirectory) {
    TempDir dir;
    // The file sits in the eighth directory below the root, the deepest one the reader will enter.
    auto deep = open_built(dir, IsoBuilder{}.add_file("/1/2/3/4/5/6/7/8/F.BIN", test::counting_bytes(4)).build());
    ASSERT_TRUE(deep.has_value()) << deep.error().message();
    EXPECT_TRUE(deep->find("/1/2/3/4/5/6/7/8/F.BIN").has_value());

    // The size is exactly the limit and must be kept in the entry as recorded. The file behind the
    // directory shows that the walk returns to the root and goes on after reading it.
    const BuiltIso big = IsoBuilder{}.add_file("/BIG/A.BIN", {}).directory_size("/BIG", MIB16).add_file("/Z", {}).build();
    auto image = open_built(dir, big);
    ASSERT_TRUE(image.has_value()) << image.error().message();
    EXPECT_EQ(listing(*image), (std::vector<std::string>{"/BIG/", "/BIG/A.BIN", "/Z"}));
    EXPECT_EQ(image->find("/BIG")->size, MIB16);
}

TEST(IsoImage, SkipsToTheNextBlockAfterAZeroLengthAndStopsAtTheRecordedSize) {
    // "." and ".." take 68 bytes and A.BIN;1 40 more: a size of 100 ends the walk
    // after A.BIN although B.BIN's record is in the same block.
    const BuiltIso built = IsoBuilder{}
                               .add_file("/A.BIN", {})
                               .add_file("/B.BIN", {})  // after a zero length byte and junk
                               .block_break_before("/B.BIN")
                               .add_file("/D/A.BIN", {})
                               .add_file("/D/B.BIN", {})
                               .directory_size("/D", 100)
                               .build();
    // Makes sure the builder really moved the record to the start of the second block; otherwise
    // the listing below would pass without any skipping.
    ASSERT_EQ(built.at("/B.BIN").record_at - built.at("/").data_at, 2048u);
    TempDir dir;
    auto image = open_built(dir, built);
    ASSERT_TRUE(image.has_value()) << image.error().message();
    EXPECT_EQ(listing(*image), (std::vector<std::string>{"/A.BIN", "/B.BIN", "/D/", "/D/A.BIN"}));
}

TEST(IsoImage, CapsTheEntriesOfACraftedTree) {
    // Sixteen records in each of four levels point at the next level: 16^5
    // files and 69,905 directory walks from a handful of sectors.
    IsoBuilder b;
    // The real directory L is the first of each level's sixteen records, which is why the links
    // below start at 1. Four levels stay well under the nesting limit, so that check cannot end
    // the walk first.
    b.add_dir("/L/L/L/L");
    for (int i = 0; i < 16; ++i) b.add_file(fmt::format("/L/L/L/L/{:x}", i), {});
    const char* levels[] = {"/", "/L", "/L/L", "/L/L/L"};
    for (int level = 0; level < 4; ++level) {
        // The root's path already ends in a slash, so only the deeper levels need one added. Every
        // link of a level leads to the same next directory, which is then walked again for each of
        // them.
        const std::string target = std::string(levels[level]) + (level == 0 ? "L" : "/L");
        for (int i = 1; i < 16; ++i) b.link(levels[level], fmt::format("{:x}", i), target);
    }
    TempDir dir;
    auto image = open_built(dir, b.build());
    ASSERT_FALSE(image.has_value());
    // Paths here have at most 10 characters, so 65536 entries stay far below the limit on path
    // bytes and the entry count is what ends the walk.
    EXPECT_EQ(image.error().message(), "ISO 9660: more than 65536 directory entries");
}

TEST(IsoImage, CapsTheDirectoryDataReadInTotal) {
    // Sixteen records share one 16 MiB directory: the root's block and 15 walks fit.
    IsoBuilder b;
    b.directory_size("/BIG", MIB16);
    // With the directory itself these make sixteen records. The limit is 0x10000000 = 16 * 16 MiB,
    // so sixteen walks alone would just fit; the root's own block of 2048 bytes pushes the last
    // one over.
    for (int i = 1; i < 16; ++i) b.link("/", fmt::format("B{:02}", i), "/BIG");
    TempDir dir;
    auto image = open_built(dir, b.build());
    ASSERT_FALSE(image.has_value());
    EXPECT_EQ(image.error().message(), "ISO 9660: more than 0x10000000 bytes of directory data");
}

TEST(IsoImage, CapsTheBytesOfAllEntryPaths) {
    // A crafted image of a few sectors: seven records with 200-character names in
    // each of eight levels point at the next level, so the paths below grow to
    // 1.6 KiB each and would take over 100 MiB within the entry cap.
    IsoBuilder b;
    std::string level = "/L";
    std::vector<std::string> levels{"/"};
    // Afterwards the vector holds the root and the chains of one to seven directories, while the
    // string itself has grown to eight, the deepest level allowed. Files go into that last
    // directory.
    for (int depth = 1; depth < 8; ++depth, level += "/L") levels.push_back(level);
    b.add_dir(level);
    for (int i = 0; i < 7; ++i) b.add_file(level + "/" + std::string(200, static_cast<char>('A' + i)), {});
    for (std::size_t depth = 0; depth + 1 < levels.size(); ++depth) {
        const std::string next = levels[depth + 1];
        for (int i = 0; i < 7; ++i) b.link(levels[depth], std::string(200, static_cast<char>('A' + i)), next);
    }
    TempDir dir;
    auto image = open_built(dir, b.build());
    ASSERT_FALSE(image.has_value());
    // The limit is 4 MiB. With paths of up to about 1600 bytes it is reached after a few thousand
    // entries, long before the entry cap.
    EXPECT_EQ(image.error().message(), "ISO 9660: more than 0x400000 bytes of entry names and paths");
}

TEST(IsoImage, ReportsAnImageOfMoreThan32BitsOfSectors) {
    TempDir dir;
    // Sixteen zero bytes carry no sync pattern, so the image counts as plain and its sectors are
    // 2048 bytes long.
    const std::filesystem::path path = dir.write("huge.iso", std::vector<std::uint8_t>(16));
    std::error_code ec;
    // This gives 2^32 sectors, one more than a 32-bit sector count can hold. The file is grown
    // without writing data; where the file system refuses that, the test is skipped, not failed.
    std::filesystem::resize_file(path, (std::uint64_t{1} << 32) * 2048, ec);
    if (ec) GTEST_SKIP() << "the file system cannot hold an 8 TiB sparse file: " << ec.message();
    auto image = IsoImage::open(path);
    ASSERT_FALSE(image.has_value());
    EXPECT_EQ(image.error().message(), "image too large");
}

TEST(IsoImage, ReadsRangesUpToTheLastWholeSectorOnly) {
    // The 2000 extra bytes are less than one raw sector of 2352, so they must not add to the
    // count.
    const BuiltIso built = IsoBuilder{}.raw(1).add_file("/A.BIN", test::counting_bytes(3000)).trailing_bytes(2000).build();
    TempDir dir;
    auto image = open_built(dir, built);
    ASSERT_TRUE(image.has_value()) << image.error().message();
    const std::uint32_t n = built.sectors;
    ASSERT_EQ(image->sector_count(), n);  // the trailing partial sector does not count
    const std::uint64_t end = std::uint64_t{n} * 2048;

    // An empty range is allowed anywhere up to and including the end of the image.
    EXPECT_EQ(image->read_range(100, 0).value().size(), 0u);
    EXPECT_EQ(image->read_range(end, 0).value().size(), 0u);
    EXPECT_EQ(image->read_range(end - 5000, 5000).value().size(), 5000u);
    struct Row { std::uint64_t offset, len; std::string message; };
    // 5001 is 0x1389, one byte more than the read that just passed. MAX + 1 wraps to zero in
    // either order and is reported as an overflow. MAX + 0 does not wrap, so it is refused as
    // lying beyond the end, even though no byte is asked for.
    const Row rows[] = {
        {end - 5000, 5001, fmt::format("byte range {:#x}+0x1389 beyond end of image ({} sectors)", end - 5000, n)},
        {end, 1, fmt::format("byte range {:#x}+0x1 beyond end of image ({} sectors)", end, n)},
        {MAX, 1, "byte range overflows"},
        {1, MAX, "byte range overflows"},
        {MAX, 0, fmt::format("byte range 0xffffffffffffffff+0x0 beyond end of image ({} sectors)", n)},
    };
    for (const Row& row : rows) {
        auto got = image->read_range(row.offset, row.len);
        ASSERT_FALSE(got.has_value());
        EXPECT_EQ(got.error().message(), row.message);
    }
    // A failed read leaves the image usable.
    const IsoEntry a = image->find("A.BIN").value();
    EXPECT_EQ(image->read_range(std::uint64_t{a.extent} * 2048, a.size).value(), test::counting_bytes(3000));
}

TEST(IsoImage, RawRangesAreTheUserBytesOfEverySectorTheyCross) {
    // 300 KiB crosses many sectors and several batches of the raw reader.
    IsoBuilder b;
    b.add_file("/A.BIN", test::counting_bytes(300 * 1024, 3)).add_file("/B.BIN", test::counting_bytes(77));
    const BuiltIso plain = b.build();
    TempDir dir;
    auto reference = IsoImage::open(dir.write("plain.iso", plain.bytes));
    ASSERT_TRUE(reference.has_value());
    const std::uint64_t end = std::uint64_t{plain.sectors} * 2048;

    // The fixed seed makes the ranges the same on each run, so a failure can be repeated.
    std::mt19937_64 rng(1);
    // Hand-picked edges: two bytes across a sector boundary, three bytes on each side of one, the
    // whole image, and the image without its first byte. The last two cover exactly 64 sectors
    // from a sector's start, and a shifted range one byte longer that touches 65.
    std::vector<std::pair<std::uint64_t, std::uint64_t>> ranges = {
        {2047, 2}, {2048 * 20 - 3, 6}, {0, end}, {1, end - 1}, {2048 * 18, 64 * 2048}, {2048 * 18 + 1, 64 * 2048 + 1}};
    for (int i = 0; i < 200; ++i) {
        const std::uint64_t offset = rng() % end;
        // The length runs from zero up to what is left of the image, at most 200 KiB. The added
        // one lets a range reach the very end and keeps the divisor above zero.
        ranges.emplace_back(offset, rng() % (std::min<std::uint64_t>(end - offset, 200 * 1024) + 1));
    }
    for (const std::uint8_t mode : {std::uint8_t{1}, std::uint8_t{2}}) {
        SCOPED_TRACE(mode);
        auto raw = IsoImage::open(dir.write("raw.bin", test::raw_sectors(plain.bytes, mode)));
        ASSERT_TRUE(raw.has_value()) << raw.error().message();
        // Extents are sector numbers, so wrapping the sectors must not change a single entry.
        EXPECT_EQ(raw->entries(), reference->entries());
        for (auto [offset, len] : ranges) {
            SCOPED_TRACE(fmt::format("{:#x}+{:#x}", offset, len));
            ASSERT_EQ(raw->read_range(offset, len).value(), reference->read_range(offset, len).value());
        }
    }
}

TEST(IsoImage, ReportsTheEndOfAFileThatShrankAsAShortRead) {
    const BuiltIso built = IsoBuilder{}.raw(2).add_file("/A.BIN", test::counting_bytes(10000)).build();
    TempDir dir;
    const std::filesystem::path path = built.write(dir.path() / "disc.bin");
    auto image = IsoImage::open(path);
    ASSERT_TRUE(image.has_value());
    // The image stays open while its file loses the last raw sector and 648 bytes of the one
    // before. The range check still uses the sector count taken at opening, so the request passes
    // it and fails only when the read meets the end of the file.
    std::filesystem::resize_file(path, built.bytes.size() - 3000);
    auto cut = image->read_range(std::uint64_t{built.at("/A.BIN").extent} * 2048, 10000);
    ASSERT_FALSE(cut.has_value());
    EXPECT_EQ(cut.error().kind, ReadError::Kind::Io);
    EXPECT_EQ(cut.error().message(), "I/O error: failed to fill whole buffer");
    // Sector 16 lies before the cut. Its first bytes, the descriptor type and the identifier, must
    // still be readable after the failed read.
    EXPECT_EQ(image->read_range(16 * 2048, 6).value(), (std::vector<std::uint8_t>{1, 'C', 'D', '0', '0', '1'}));
}

TEST(IsoImage, ServesSeveralThreadsAtOnce) {
    const std::vector<std::uint8_t> data = test::counting_bytes(256 * 1024, 9);
    const BuiltIso built = IsoBuilder{}.raw(2).add_file("/A.BIN", data).build();
    TempDir dir;
    auto image = open_built(dir, built);
    ASSERT_TRUE(image.has_value());
    const std::uint64_t base = std::uint64_t{built.at("/A.BIN").extent} * 2048;
    // Each thread counts its failures in its own element, so the threads share the image but write
    // to no common variable. The totals are looked at only after all of them have been joined.
    std::vector<int> wrong(4, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            std::mt19937 rng(static_cast<unsigned>(t));
            for (int i = 0; i < 200; ++i) {
                const std::size_t offset = rng() % data.size();
                // The first remainder keeps the range inside the file, the second keeps it under
                // 20,000 bytes. The offset is always below the size, so the divisor is at least
                // one; a length of zero can occur.
                const std::size_t len = rng() % (data.size() - offset) % 20000;
                auto got = image->read_range(base + offset, len);
                if (!got || !std::equal(got->begin(), got->end(), data.begin() + static_cast<std::ptrdiff_t>(offset)))
                    ++wrong[static_cast<std::size_t>(t)];
            }
        });
    }
    for (std::thread& th : threads) th.join();
    EXPECT_EQ(wrong, std::vector<int>(4, 0));
}

TEST(SoundBankPath, GroupsEightBanksToAFolder) {
    // The folder number is the bank number divided by eight, rounded down: 25 gives 3, 7 gives 0
    // and 8 gives 1. The largest 64-bit number must come out in full in both places, so neither
    // value may be narrowed.
    EXPECT_EQ(sound_bank_path("ENGLISH", 25, "SHF"), "PS2/ENGLISH/SB_3/SB_25.SHF");
    EXPECT_EQ(sound_bank_path("ENGLISH", 7, "SFX"), "PS2/ENGLISH/SB_0/SB_7.SFX");
    EXPECT_EQ(sound_bank_path("ENGLISH", 8, "SBF"), "PS2/ENGLISH/SB_1/SB_8.SBF");
    EXPECT_EQ(sound_bank_path("FRENCH", MAX, "SHF"), "PS2/FRENCH/SB_2305843009213693951/SB_18446744073709551615.SHF");
}

TEST(ReadError, WrapsAFormatOrAnIoErrorWithItsCause) {
    const FormatError oob = FormatError::out_of_bounds("u32", 80, 4, 64);
    // A format error converts implicitly and keeps its text without a prefix or a source. An I/O
    // error gets the prefix and stays reachable through source(), so callers can tell an early end
    // of file from other failures.
    const ReadError as_format = oob;
    EXPECT_EQ(as_format.message(), oob.message());
    EXPECT_EQ(as_format.source(), nullptr);
    EXPECT_EQ(as_format.debug(), "Format(" + oob.debug() + ")");
    const ReadError eof = IoError::eof();
    EXPECT_EQ(eof.message(), "I/O error: failed to fill whole buffer");
    ASSERT_NE(eof.source(), nullptr);
    EXPECT_TRUE(eof.source()->unexpected_eof);
    EXPECT_EQ(fmt::format("{}", ReadError(IoError::from_errno(2))), "I/O error: No such file or directory");
}

}  // namespace
}  // namespace gw
