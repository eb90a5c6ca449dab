/*
 * Checks the index that maps skin, script and mesh map ids to the archive holding them, from its
 * text form up to a full load. WeaponAssets::scan builds the index from a disc image, cache_text
 * and parse_cache turn it into text and back, and weapon_cache_key and weapon_cache_name give the
 * file its name. WeaponAssets::load joins these: it reads a matching cache file if there is one,
 * and otherwise scans and tries to write one. The load tests tell the two paths apart by what is
 * printed to stderr and by archive_count, which is 0 for an index read from text.
 */
#include "formats/level/weapon_assets.hpp"

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "platform/user_folders.hpp"
#include "support/disc/iso_builder.hpp"
#include "support/disc/weapon_disc.hpp"
#include "support/level/level_records.hpp"
#include "support/temp_dir.hpp"

namespace gw {
namespace {

using Map = std::unordered_map<std::uint32_t, std::string>;
using test::WeaponArchiveSpec;

// Gives eight bytes: the word in little-endian order, then four zeros.
std::vector<std::uint8_t> word_bytes(std::uint32_t w) {
    return {static_cast<std::uint8_t>(w), static_cast<std::uint8_t>(w >> 8), static_cast<std::uint8_t>(w >> 16),
            static_cast<std::uint8_t>(w >> 24), 0, 0, 0, 0};
}

TEST(WeaponCache, ReadsTheFilesItWritesAndRejectsTheRest) {
    // The number after the marker is the image size in hex; 0x1000 here matches the default size
    // in Row.
    const std::string h = "#GW-WEAPON-INDEX-V2 0000000000001000\n";
    struct Row {
        const char* name;
        std::string text;
        bool valid;
        Map skins{}, scripts{}, meshes{};
        std::uint64_t size = 0x1000;
    };
    // A file is valid only with a current header and at least one skin or script; mesh maps alone
    // are not enough. Lines of an unknown kind are passed over, but a blank line makes the whole
    // file invalid. Ids are judged by value and not by digit count, so leading zeros pass and
    // 0x100000000 does not. Fields may be separated by Unicode white space such as U+3000 and
    // U+00A0.
    const Row rows[] = {
        {"plain", h + "S 05000012 a.bin\nC 06000001 b.bin\nO 02000100 c.bin\n", true,
         {{0x05000012, "a.bin"}}, {{0x06000001, "b.bin"}}, {{0x02000100, "c.bin"}}},
        {"mesh map before the header is passed over", "O 02000100 c.bin\n" + h + "S 05000012 a.bin\n", true,
         {{0x05000012, "a.bin"}}},
        {"blank line", h + "S 05000012 a.bin\n\nC 06000001 b.bin\n", false},
        {"line of spaces", h + "S 05000012 a.bin\n \t\n", false},
        {"first version", "#GW-WEAPON-INDEX-V1 0000000000001000\nS 05000012 a.bin\nO 02000100 c.bin\n", false},
        {"only mesh maps", h + "O 02000100 c.bin\n", false},
        {"no header", "S 05000012 a.bin\n", false},
        {"empty", "", false},
        {"upper case and plus", h + "S +0500001A a.bin\nC 6000001 b.bin\n", true,
         {{0x0500001A, "a.bin"}}, {{0x06000001, "b.bin"}}},
        {"minus", h + "S -5000012 a.bin\n", false},
        {"lone plus", h + "S + a.bin\n", false},
        {"id past 32 bits", h + "S 100000000 a.bin\n", false},
        {"leading zeros", h + "S 000000000005000012 a.bin\n", true, {{0x05000012, "a.bin"}}},
        {"size past 64 bits", "#GW-WEAPON-INDEX-V2 10000000000000000\nS 05000012 a.bin\n", false},
        {"header without size", "#GW-WEAPON-INDEX-V2\nS 05000012 a.bin\n", false},
        {"missing name", h + "S 05000012\n", false},
        {"carriage returns and extra fields", "#GW-WEAPON-INDEX-V2 0000000000001000\r\nS 05000012 a.bin x y\r\n", true,
         {{0x05000012, "a.bin"}}},
        {"last line without a line feed", h + "S 05000012 a.bin", true, {{0x05000012, "a.bin"}}},
        {"repeated id: the last wins", h + "S 05000012 a.bin\nS 05000012 b.bin\n", true, {{0x05000012, "b.bin"}}},
        {"unknown lines and any white space", h + "X what ever\n# note\n\u3000S\u00A005000012\ta.bin\n", true,
         {{0x05000012, "a.bin"}}},
        {"a later header replaces the size", h + "S 05000012 a.bin\n#GW-WEAPON-INDEX-V2 20\n", true,
         {{0x05000012, "a.bin"}}, {}, {}, 0x20},
        {"a later first-version header", h + "S 05000012 a.bin\n#GW-WEAPON-INDEX-V1 20\n", false},
        {"header text longer", "#GW-WEAPON-INDEX-V22 1000\nS 05000012 a.bin\n", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::optional<WeaponAssets> got = WeaponAssets::parse_cache(row.text);
        ASSERT_EQ(got.has_value(), row.valid);
        // For an invalid row there is nothing to compare, and reading the empty optional would be
        // undefined.
        if (!got) continue;
        EXPECT_EQ(got->skins, row.skins);
        EXPECT_EQ(got->scripts, row.scripts);
        EXPECT_EQ(got->mesh_maps, row.meshes);
        EXPECT_EQ(got->image_size, row.size);
        // The text has no field for the number of archives, so a parsed index reports 0.
        EXPECT_EQ(got->archive_count, 0u);
    }
}

TEST(WeaponCache, TextRoundTripsAnyIndex) {
    // The fixed seed gives the same indexes on each run, so a failure can be repeated.
    std::mt19937 gen(7);
    const auto rng = [&gen] { return static_cast<std::uint32_t>(gen()); };
    for (int round = 0; round < 50; ++round) {
        WeaponAssets index;
        index.image_size = (std::uint64_t{rng()} << 32) | rng();
        // Set to a value other than 0 to show that it is not carried through the text.
        index.archive_count = 9;
        for (Map* map : {&index.skins, &index.scripts, &index.mesh_maps}) {
            const int n = static_cast<int>(rng() % 20);
            // A repeated random id overwrites the earlier name, so a map can end up with fewer
            // than n entries.
            for (int i = 0; i < n; ++i) (*map)[rng()] = "0700" + std::to_string(rng() % 10000) + ".bin";
        }
        // Each map can come out empty, since rng() % 20 may be 0. An index with neither skins nor
        // scripts would be rejected on reading, so it gets one skin.
        if (index.skins.empty() && index.scripts.empty()) index.skins[0] = "07000000.bin";
        const std::string text = index.cache_text();
        ASSERT_TRUE(text.starts_with("#GW-WEAPON-INDEX-V2 ")) << text;
        const std::optional<WeaponAssets> back = WeaponAssets::parse_cache(text);
        ASSERT_TRUE(back.has_value()) << text;
        EXPECT_EQ(back->skins, index.skins);
        EXPECT_EQ(back->scripts, index.scripts);
        EXPECT_EQ(back->mesh_maps, index.mesh_maps);
        EXPECT_EQ(back->image_size, index.image_size);
        EXPECT_EQ(back->archive_count, 0u);
    }
    WeaponAssets one;
    one.image_size = 0xABC;
    one.skins[0x05000001] = "a.bin";
    one.mesh_maps[0x20] = "b.bin";
    // The size is padded to 16 lower-case hex digits and an id to 8. With one entry in each map
    // the expected text does not depend on the order in which a map is walked.
    EXPECT_EQ(one.cache_text(), "#GW-WEAPON-INDEX-V2 0000000000000abc\nS 05000001 a.bin\nO 00000020 b.bin\n");
}

TEST(WeaponCache, KeyAndNameFollowTheDiscLayout) {
    FileList list;
    // An entry is name, offset and size, and all three go into the hash, the numbers as
    // little-endian 32-bit words. The key is the first 12 hex digits of the digest.
    list.entries = {{"07000001.bin", 0, 0x1234}, {"USATxt.dat", 0x2000, 77}, {"07F00001.bin", 0x800000, 0xFFFFFFFF}};
    // hashlib.sha1(b"07000001.bin" + pack("<II", 0, 0x1234) + b"USATxt.dat" + pack("<II", 0x2000, 77)
    //              + b"07F00001.bin" + pack("<II", 0x800000, 0xFFFFFFFF)).hexdigest()
    //   = c2cfa6323d7a7038beb8305bc2aa5b1972d28d98
    EXPECT_EQ(weapon_cache_key(list), "c2cfa6323d7a");
    EXPECT_EQ(weapon_cache_key(FileList{}), "da39a3ee5e6b");  // SHA-1 of nothing
    FileList reordered = list;
    std::swap(reordered.entries[0], reordered.entries[1]);
    EXPECT_NE(weapon_cache_key(reordered), weapon_cache_key(list));  // executable order, not sorted

    EXPECT_EQ(weapon_cache_name(0x1234, "c2cfa6323d7a"), "gw-weapon-index-00001234-c2cfa6323d7a.txt");
    // The size is padded to eight hex digits but not cut to them: 0x123456789 keeps all nine.
    EXPECT_EQ(weapon_cache_name(0x123456789, "c2cfa6323d7a"), "gw-weapon-index-123456789-c2cfa6323d7a.txt");
}

// Three archives in list order, a text file, an archive whose name is not
// 12 bytes of ".bin", an upper-case ".BIN" and a broken archive.
std::vector<std::pair<std::string, std::vector<std::uint8_t>>> scan_files() {
    WeaponArchiveSpec first;
    first.skeletons = {test::skeleton_of(3, 2)};
    // Skin 0x05000012, script 0x06000001 and mesh map 0x02000100 are in the second archive as
    // well, so the index shows which archive won.
    first.skins = {test::skin_of(0x05000012, 3, 2)};
    first.scripts = {0x06000001, 0x07000001};  // the second is no script id
    first.mesh_parts = {{0x02000100, -1}};     // -1: a model without id, payload 0xFFFFFFFF
    // Neither raw record may add a skin: the first starts with a word that is a script id, and the
    // second has three bytes, too few for a 32-bit id.
    first.raw = {{"not a skin", 3, word_bytes(0x06000001)}, {"short", 3, {0x12, 0, 0}}};
    WeaponArchiveSpec second;
    second.skeletons = {test::skeleton_of(4, 1)};
    second.skins = {test::skin_of(0x05000012, 4, 1), test::skin_of(0x05000013, 4, 1)};
    second.scripts = {0x06000001, 0x06000002};
    second.mesh_parts = {{0x02000100}, {0x02000101}};
    // Skin 0x05000044 is only in the two archives whose names do not qualify, so finding it in the
    // index would mean that the name check had let one through.
    WeaponArchiveSpec hidden;
    hidden.skeletons = {test::skeleton_of(5, 1)};
    hidden.skins = {test::skin_of(0x05000044, 5, 1)};
    return {{"07000001.bin", test::weapon_archive(first)},
            {"USATxt.dat", {1, 2, 3}},
            {"07000002.bin", test::weapon_archive(second)},
            {"0700003.bin", test::weapon_archive(hidden)},
            {"07000004.BIN", test::weapon_archive(hidden)},
            {"broken00.bin", std::vector<std::uint8_t>(100, 0xEE)},
            {"07F00001.bin", test::sequence_archive({3})}};
}

TEST(WeaponAssetsScan, IndexesEveryArchiveFirstArchiveWinning) {
    const test::WeaponDisc disc(scan_files());
    const WeaponAssets index = WeaponAssets::scan(disc.iso(), 77);
    EXPECT_EQ(index.archive_count, 4u);  // the three 12-byte ".bin" names and the broken one
    // The scan stores the size it is given and does not measure the image; 77 is not the real
    // size.
    EXPECT_EQ(index.image_size, 77u);
    EXPECT_EQ(index.skins, (Map{{0x05000012, "07000001.bin"}, {0x05000013, "07000002.bin"}}));
    EXPECT_EQ(index.scripts, (Map{{0x06000001, "07000001.bin"}, {0x06000002, "07000002.bin"}}));
    EXPECT_EQ(index.mesh_maps, (Map{{0x02000100, "07000001.bin"}, {0x02000101, "07000002.bin"}}));

    // The list of archives leaves out the text file, so index 1 is the third entry of the file
    // list.
    const std::vector<BinArchiveRef> archives = list_bin_archives(disc.files().list, disc.files().files_bin);
    ASSERT_EQ(archives.size(), 4u);
    EXPECT_EQ(archives[1].name, "07000002.bin");
    const FileListEntry* entry = disc.files().list.find("07000002.bin");
    // Archive offsets count from the start of the image: the extent of FILES.BIN in 2048-byte
    // sectors plus the offset of the entry inside that file. The product is taken in 64 bits.
    EXPECT_EQ(archives[1].offset, std::uint64_t{disc.files().files_bin.extent} * 2048 + entry->offset);
    EXPECT_EQ(archives[1].size, entry->size);
}

TEST(WeaponAssetsScan, PassesOverAnArchiveThatDoesNotRead) {
    WeaponArchiveSpec a, b, c;
    a.skeletons = b.skeletons = c.skeletons = {test::skeleton_of(3, 1)};
    a.skins = {test::skin_of(0x05000012, 3, 1)};
    // Skin 0x05000014 is also in the third archive. Since the second cannot be read, the third
    // must supply it, although it comes later in the list.
    b.skins = {test::skin_of(0x05000013, 3, 1), test::skin_of(0x05000014, 3, 1)};
    b.scripts = {0x06000002};
    c.skins = {test::skin_of(0x05000014, 3, 1)};
    c.scripts = {0x06000003};
    c.mesh_parts = {{0x02000103}};
    // The image ends inside the second archive of the list; the third lies before it.
    const test::WeaponDisc disc({{"07000001.bin", test::weapon_archive(a)},
                                 {"07000002.bin", test::weapon_archive(b)},
                                 {"07000003.bin", test::weapon_archive(c)}},
                                "07000002.bin");
    // Makes sure that the second archive really is unreadable; otherwise the checks below would
    // not test what they are meant to.
    ASSERT_FALSE(read_named(disc.iso(), disc.files().files_bin, disc.files().list, "07000002.bin").has_value());

    const WeaponAssets index = WeaponAssets::scan(disc.iso(), 77);
    // An archive that cannot be read still counts, but adds no ids: 0x05000013 and 0x06000002 are
    // absent below.
    EXPECT_EQ(index.archive_count, 3u);
    EXPECT_EQ(index.skins, (Map{{0x05000012, "07000001.bin"}, {0x05000014, "07000003.bin"}}));
    EXPECT_EQ(index.scripts, (Map{{0x06000003, "07000003.bin"}}));
    EXPECT_EQ(index.mesh_maps, (Map{{0x02000103, "07000003.bin"}}));
}

// Gives each test its own disc image and temporary directory. The cache folder is only named here
// and not created, so a test can see whether the load made it. The member folder is built from
// cache and must stay declared after it.
class WeaponAssetsLoad : public ::testing::Test {
protected:
    test::WeaponDisc disc{scan_files()};
    test::TempDir cache;
    std::filesystem::path folder = cache.path() / "GlasswingPort";

    // Works out the file name from the image size and the file list, so that tests can find the
    // file or put one in place before the load.
    std::string cache_name() const {
        return weapon_cache_name(disc.image_size(), weapon_cache_key(disc.files().list));
    }
    // The index and what the load printed.
    std::pair<WeaponAssets, std::string> load(const std::filesystem::path& image,
                                              std::optional<std::filesystem::path> where) {
        ::testing::internal::CaptureStderr();
        // Only the load runs while stderr is captured, so the returned text holds its messages and
        // nothing else.
        WeaponAssets index = WeaponAssets::load(disc.iso(), image, where);
        return {std::move(index), ::testing::internal::GetCapturedStderr()};
    }
    // The usual case: the path of the image itself and the folder of this test.
    std::pair<WeaponAssets, std::string> load() { return load(disc.path(), folder); }
};

TEST_F(WeaponAssetsLoad, ScansOnceThenReadsTheCache) {
    auto [first, said] = load();
    const std::filesystem::path path = folder / cache_name();
    // The time taken varies from run to run, so the message is checked only before and after it.
    EXPECT_TRUE(said.starts_with("weapon assets: indexed 4 archives (2 skins, 2 scripts) in ")) << said;
    EXPECT_TRUE(said.ends_with("s -> " + path.string() + "\n")) << said;
    EXPECT_EQ(first.archive_count, 4u);
    EXPECT_EQ(first.image_size, disc.image_size());
    ASSERT_TRUE(std::filesystem::is_regular_file(path));
    // The folder must give the owner full access and nobody else any; the mask leaves out bits
    // outside the permission set.
    EXPECT_EQ(std::filesystem::status(folder).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_all);
    EXPECT_EQ(std::filesystem::directory_iterator(folder)->path(), path);  // no temporary left beside it

    auto [second, quiet] = load();
    // Silence means that the cache was used, since a scan prints a line.
    EXPECT_EQ(quiet, "");
    EXPECT_EQ(second.archive_count, 0u);
    EXPECT_EQ(second.skins, first.skins);
    EXPECT_EQ(second.scripts, first.scripts);
    EXPECT_EQ(second.mesh_maps, first.mesh_maps);

    // The same image through another path names the same cache file.
    auto [third, also_quiet] = load(disc.path().parent_path() / "." / disc.path().filename(), folder);
    EXPECT_EQ(also_quiet, "");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 1);
}

TEST_F(WeaponAssetsLoad, RebuildsAStaleOrInvalidCache) {
    const std::filesystem::path path = folder / cache_name();
    // This text parses correctly, but its size of 1 does not match the image, so it is reported as
    // stale. Id 0x05000099 is not on the disc, so it would show up only if the old text were used.
    const std::string stale = "#GW-WEAPON-INDEX-V2 0000000000000001\nS 05000099 elsewhere.bin\n";
    // These carry the right size or are no index at all, and parsing rejects them. They lead to a
    // rescan without the message about a stale cache.
    const std::string invalid[] = {
        "#GW-WEAPON-INDEX-V2 " + fmt::format("{:016x}", disc.image_size()) + "\n\nS 05000099 elsewhere.bin\n",
        "#GW-WEAPON-INDEX-V1 " + fmt::format("{:016x}", disc.image_size()) + "\nS 05000099 elsewhere.bin\n",
        "\xFF\xFE not text",
    };
    // The helper takes a name relative to the temporary directory, so the full cache path is
    // converted first.
    cache.write_text(std::filesystem::relative(path, cache.path()).string(), stale);
    auto [rescanned, said] = load();
    EXPECT_TRUE(said.starts_with("weapon assets: cache " + path.string() + " is stale — rescanning\n"
                                 "weapon assets: indexed 4 archives")) << said;
    EXPECT_FALSE(rescanned.skins.contains(0x05000099));
    for (const std::string& text : invalid) {
        SCOPED_TRACE(text);
        cache.write_text(std::filesystem::relative(path, cache.path()).string(), text);
        auto [index, output] = load();
        EXPECT_TRUE(output.starts_with("weapon assets: indexed 4 archives")) << output;
        EXPECT_EQ(index.skins.size(), 2u);
        // Overwritten in the current form.
        const std::string written = index.cache_text();
        // The file must match the text of the returned index byte for byte, with nothing left of
        // the text it replaced.
        EXPECT_EQ(test::read_bytes(path), std::vector<std::uint8_t>(written.begin(), written.end()));
    }
}

TEST_F(WeaponAssetsLoad, ReplacesALinkPlantedAtTheCacheName) {
    // The load has not run yet, so the folder has to be made here before a link can be put into
    // it.
    ASSERT_TRUE(platform::create_private_folder(folder));
    const std::filesystem::path victim = cache.write_text("victim.txt", "keep me");
    const std::filesystem::path path = folder / cache_name();
    std::filesystem::create_symlink(victim, path);
    // The text behind the link is not an index, so the load scans and writes. The new file has to
    // take the place of the link; writing through it would overwrite the victim, whose bytes are
    // compared below.
    auto [index, said] = load();
    EXPECT_TRUE(said.starts_with("weapon assets: indexed")) << said;
    EXPECT_FALSE(std::filesystem::is_symlink(path));
    EXPECT_TRUE(std::filesystem::is_regular_file(path));
    EXPECT_EQ(test::read_bytes(victim), (std::vector<std::uint8_t>{'k', 'e', 'e', 'p', ' ', 'm', 'e'}));
}

TEST_F(WeaponAssetsLoad, KeepsTheIndexInMemoryWhenItCannotKeyOrWrite) {
    // Without a folder there is nowhere to keep a cache, but the scan still runs and the index is
    // complete.
    auto [no_folder, said] = load(disc.path(), std::nullopt);
    EXPECT_EQ(said, "weapon assets: no cache key (no per-user cache folder) — building the index in memory\n");
    EXPECT_EQ(no_folder.skins.size(), 2u);
    // The size is left at 0 when no cache key could be made.
    EXPECT_EQ(no_folder.image_size, 0u);

    // The disc is already open and can still be scanned; only the size lookup through this path
    // fails.
    const std::filesystem::path missing = cache.path() / "gone.iso";
    auto [no_stat, stat_said] = load(missing, folder);
    EXPECT_EQ(stat_said, "weapon assets: no cache key (stat " + missing.string() +
                             ": No such file or directory) — building the index in memory\n");
    EXPECT_EQ(no_stat.skins.size(), 2u);
    // Neither of the two loads had a key, so neither may have created the folder.
    EXPECT_FALSE(std::filesystem::exists(folder));

    // A file where the folder should be: the index stays in memory.
    cache.write_text("GlasswingPort", "a file");
    auto [unwritten, write_said] = load();
    // The scan prints its own line first, so only the end of the output is compared.
    EXPECT_TRUE(write_said.ends_with("weapon assets: could not write the cache " + (folder / cache_name()).string() +
                                     " (index stays in memory)\n")) << write_said;
    EXPECT_EQ(unwritten.skins.size(), 2u);
}

TEST(WeaponAssetsLoadPlain, DiscWithoutFileListIsIndexedEmpty) {
    test::TempDir dir;
    test::IsoBuilder builder;
    // The image holds one file and neither ACTION.ELF nor FILES.BIN, so there is no file list to
    // make a key from. The load still returns an index, an empty one, and does not fail.
    builder.add_file("/SYSTEM.CNF", {'x'});
    const std::filesystem::path image = builder.build().write(dir.path() / "disc.iso");
    const auto iso = IsoImage::open(image);
    ASSERT_TRUE(iso.has_value());
    ::testing::internal::CaptureStderr();
    const WeaponAssets index = WeaponAssets::load(*iso, image, dir.path() / "cache");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "weapon assets: no cache key (FILES.BIN: no ACTION.ELF) — building the index in memory\n");
    EXPECT_TRUE(index.skins.empty() && index.scripts.empty() && index.mesh_maps.empty());
    // An index without a key is not written, so the folder must not appear.
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "cache"));
}

TEST(WeaponAssetsLoadFromEnvironment, KeepsTheCacheInTheUsersCacheFolder) {
    const test::WeaponDisc disc(scan_files());
    test::TempDir home;
    // The load below is given no folder and so takes the one for the current user, which depends
    // on this variable. Pointing it into a temporary directory first keeps the test out of the
    // real cache.
    ASSERT_EQ(::setenv("XDG_CACHE_HOME", (home.path() / "xdg").c_str(), 1), 0);
    ::testing::internal::CaptureStderr();
    (void)WeaponAssets::load(disc.iso(), disc.path());
    (void)::testing::internal::GetCapturedStderr();
    // The application folder is added below XDG_CACHE_HOME, and the file name follows the same
    // rule as with an explicit folder.
    EXPECT_TRUE(std::filesystem::exists(home.path() / "xdg" / "GlasswingPort" /
                                        weapon_cache_name(disc.image_size(), weapon_cache_key(disc.files().list))));
}

}  // namespace
}  // namespace gw
