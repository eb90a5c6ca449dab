/*
 * Checks the merge steps that fill a Level and its LoaderTables from other archives: skeletons,
 * sequences, weapon meshes, keyed tables, packs and skins, and then the reduction of the fixed
 * weapon meshes. Archives built in memory reach a step through MemoryArchives::reader, which
 * records the names asked for, and captured collects what the step prints to stderr. Whether bad
 * input is skipped, reported or ends the load differs from step to step, and the tests pin this
 * down for each. Where parts are borrowed, level.entity_index is compared with rebuilt_index,
 * because a merge has to keep that table in line with the parts.
 */
#include "app/load/level_merges.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/load/disc_files.hpp"
#include "core/text.hpp"
#include "formats/level/weapon_merge.hpp"
#include "support/app/disc_kit.hpp"
#include "support/disc/weapon_disc.hpp"
#include "support/exe/weapon_records.hpp"
#include "support/level/archive_builder.hpp"
#include "support/temp_dir.hpp"

namespace gw::app {
namespace level_merges_test {

using test::MergeArchiveSpec;

// Archives by name (letters compared without regard to case, as FILES.BIN's
// list does), with every read recorded and chosen names failing.
struct MemoryArchives {
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> files;
    std::set<std::string> failing;
    std::vector<std::string> reads;
    // Guards reads alone. The reader goes through files and failing without a lock, so both must
    // be complete before several threads use it.
    std::mutex mutex;

    // Returns the object itself so that calls can be chained. A name added twice is not refused,
    // but the lookup stops at the first match, so the later copy would not be seen.
    MemoryArchives& add(std::string name, std::vector<std::uint8_t> bytes) {
        files.emplace_back(std::move(name), std::move(bytes));
        return *this;
    }
    // The closure holds a pointer to this object, which must therefore outlive it. Its three
    // results are distinct: an error for a name in failing, the bytes for a name that is held, and
    // an empty optional, still a success, for a name that is not.
    ArchiveReader reader() {
        return [this](std::string_view name) -> ReadResult<std::optional<std::vector<std::uint8_t>>> {
            {
                const std::lock_guard lock(mutex);
                // Recorded before the lookup, so names that fail or are absent appear in reads as
                // well. The inner block releases the lock before the bytes are copied.
                reads.emplace_back(name);
            }
            if (failing.contains(std::string(name))) return std::unexpected(ReadError(IoError::from_errno(5)));
            for (const auto& [file, bytes] : files)
                if (equal_ignoring_ascii_case(file, name)) return std::optional(bytes);
            return std::optional<std::vector<std::uint8_t>>{};
        };
    }
    // Compares names exactly, unlike the lookup: "07000048.BIN" and "07000048.bin" are counted
    // apart. It takes no lock, so it belongs after the threads that read have been joined.
    std::size_t count(std::string_view name) const {
        return static_cast<std::size_t>(std::count(reads.begin(), reads.end(), name));
    }
};

// A spec that does not parse throws, so a mistake in a test's setup ends that test with the
// parser's message instead of going on without a level.
Level level_of(const MergeArchiveSpec& spec) {
    auto level = Level::parse(test::merge_archive(spec));
    if (!level) throw std::runtime_error("level_of: " + level.error().message());
    return std::move(*level);
}

// Entity ids are signed in a Level while the constants here are unsigned; the cast keeps the same
// 32 bits.
std::vector<std::int32_t> ids(std::initializer_list<std::uint32_t> list) {
    std::vector<std::int32_t> out;
    for (const std::uint32_t id : list) out.push_back(static_cast<std::int32_t>(id));
    return out;
}

std::vector<std::int32_t> fixed_meshes() {
    std::vector<std::int32_t> out;
    for (const std::uint32_t id : FIXED_WEAPON_MESH_IDS) out.push_back(static_cast<std::int32_t>(id));
    return out;
}

// The id table a fresh read of the level's parts would give: the first
// entity of each id wins.
std::map<std::int32_t, EntityRef> rebuilt_index(const Level& level) {
    std::map<std::int32_t, EntityRef> index;
    // Walks parts in order and the entities inside each part in order; try_emplace leaves an id
    // alone once it is entered, and id -1 is left out. For parts {A} and {B, A} the result is A at
    // part 0, entity 0 and B at part 1, entity 0.
    for (std::size_t p = 0; p < level.parts.size(); ++p)
        for (std::size_t e = 0; e < level.parts[p].entities.size(); ++e)
            if (level.parts[p].entities[e].id != -1) index.try_emplace(level.parts[p].entities[e].id, EntityRef{p, e});
    return index;
}

// GoogleTest allows only one stderr capture at a time in a process, so calls must not be nested or
// made from several threads. If run throws, the capture is left open.
std::string captured(const std::function<void()>& run) {
    testing::internal::CaptureStderr();
    run();
    return testing::internal::GetCapturedStderr();
}

// A directory kept together with the bytes it was parsed from, because the steps that read a
// level's own archive take both.
struct Archive {
    std::vector<std::uint8_t> bytes;
    BinArchive dir;
};
Archive archive_of(std::vector<std::uint8_t> bytes) {
    // Has to come before bytes is moved into the result, since the parser would otherwise be given
    // an emptied vector.
    auto dir = BinArchive::parse(bytes);
    if (!dir) throw std::runtime_error("archive_of: " + dir.error().message());
    return {std::move(bytes), std::move(*dir)};
}

// ---- Stage 03 ---------------------------------------------------------------

TEST(ReadLevelSkeletons, LaterTableOfAByteReplacesAndABrokenOneEndsTheLoad) {
    // The arguments of skeleton_of are the byte and the bone count. first and second share byte 2,
    // so the 3 bones of the earlier table give way to the 5 of the later one, and three entries
    // leave two tables.
    test::SkeletonSpec first = test::skeleton_of(2, 3), second = test::skeleton_of(2, 5), other = test::skeleton_of(4, 1);
    const Archive good = archive_of(test::merge_archive({.skeletons = {first, other, second}}));
    LoaderTables tables;
    ASSERT_TRUE(read_level_skeletons(good.bytes, good.dir, tables));
    ASSERT_EQ(tables.skeletons.size(), 2u);
    EXPECT_EQ(tables.skeletons.at(2).bone_count, 5);
    EXPECT_EQ(tables.skeletons.at(4).bone_count, 1);

    const std::vector<std::uint8_t> broken_bytes{1, 2, 3};
    const Archive broken = archive_of(test::merge_archive({.raw = {{"skel", 6, broken_bytes}}}));
    // Parsing the same three bytes directly yields the expected message, so the test checks that
    // the step passes the parser's error on unchanged, whatever its wording.
    const auto expected = Skeleton::parse(broken_bytes);
    ASSERT_FALSE(expected);
    const MergeResult r = read_level_skeletons(broken.bytes, broken.dir, tables);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message(), expected.error().message());
}

TEST(SequenceArchiveName, ReplacesTheThirdCharacter) {
    // The character at index 2 becomes 'F'. "ab" has no such character and comes back as it was,
    // while "abc" is just long enough and becomes "abF".
    const std::vector<std::pair<std::string, std::string>> cases{
        {"07000014.bin", "07F00014.bin"}, {"+7000014.bin", "+7F00014.bin"}, {"ab", "ab"}, {"abc", "abF"}};
    for (const auto& [in, out] : cases) EXPECT_EQ(sequence_archive_name(in), out) << in;
}

TEST(ReadLevelSequences, FilesEachUnderItsOwnByteAndSkipsShortEntries) {
    MemoryArchives disc;
    test::BinArchiveBuilder b;
    b.add("a", 4, test::sequence_entry(0x04000001, 2))
        .add("b", 4, test::sequence_entry(0x04000002, 0x83))
        .add("short", 4, std::vector<std::uint8_t>(63, 0xFF))  // would not read; never tried
        .add("c", 4, test::sequence_entry(0x04000003, 2));
    disc.add("07F00014.bin", b.build().bytes);
    LoaderTables tables;
    ASSERT_TRUE(read_level_sequences(disc.reader(), "07000014.bin", tables));
    ASSERT_EQ(tables.sequences.size(), 2u);
    // The entries a and c share byte 2 and keep their archive order, so index 1 is c. The key is
    // the entry's byte as it stands, 0x83 with its high bit included.
    ASSERT_EQ(tables.sequences.at(2).size(), 2u);
    EXPECT_EQ(tables.sequences.at(2)[1].id, 0x04000003u);
    EXPECT_EQ(tables.sequences.at(0x83).at(0).id, 0x04000002u);

    // An archive that is not on the disc counts as having no sequences: the step succeeds and
    // leaves the tables empty.
    LoaderTables none;
    ASSERT_TRUE(read_level_sequences(disc.reader(), "07000015.bin", none));  // no sequence archive
    EXPECT_TRUE(none.sequences.empty());
}

TEST(ReadLevelSequences, ReadErrorsBadDirectoriesAndBadSequencesEndTheLoad) {
    // At 80 bytes this entry is long enough to be parsed, so its failure ends the load, whereas an
    // entry of 63 bytes is skipped unparsed.
    std::vector<std::uint8_t> bad_sequence(80, 0xFF);
    test::BinArchiveBuilder b;
    b.add("bad", 4, bad_sequence);
    MemoryArchives disc;
    disc.add("07F00001.bin", b.build().bytes).add("07F00002.bin", std::vector<std::uint8_t>(10, 0xEE));
    disc.failing.insert("07F00003.bin");
    // The three levels meet, in order, a sequence that does not parse, ten bytes that are no
    // archive, and a read error.
    for (const char* level : {"07000001.bin", "07000002.bin", "07000003.bin"}) {
        LoaderTables tables;
        const MergeResult r = read_level_sequences(disc.reader(), level, tables);
        EXPECT_FALSE(r) << level;
        if (!r) {
            EXPECT_FALSE(r.error().message().empty());
        }
    }
}

// ---- Stage 04 ---------------------------------------------------------------

constexpr std::uint32_t MESH_A = 0x02000101, MESH_B = 0x02000102, MESH_C = 0x02000103;

// Names a twice, once as an effect and once as a projectile model, and b once. The 0xFFFFFFFF in
// the second record is not a wanted mesh, and neither is 0, as the test with nothing wanted relies
// on.
std::vector<WeaponRecord> weapons_naming(std::uint32_t a, std::uint32_t b) {
    return {test::WeaponRecordBuilder().effect(a).projectile_model(b).bytes,
            test::WeaponRecordBuilder().effect(0xFFFFFFFF).projectile_model(a).bytes};
}

// A level that holds the fixed props, so only the weapons' meshes are wanted.
Level level_lacking_weapons() { return level_of({.primary = fixed_meshes()}); }

// 0700000c is the first source below level 0700000d and holds both wanted meshes in a single part.
// The walk therefore ends with one map taken and 0 ids missing, and 0700000b is not read although
// it holds MESH_A.
TEST(MergeWeaponMeshes, BorrowsFromTheNearestEarlierLevelAndStopsWhenNothingIsMissing) {
    MemoryArchives disc;
    disc.add("0700000c.bin", test::merge_archive({.parts = {ids({MESH_A, MESH_B, MESH_C})}}))
        .add("0700000b.bin", test::merge_archive({.parts = {ids({MESH_A})}}));
    ArchiveCache cache;
    Level level = level_lacking_weapons();
    // Taken before the merge, because borrowed parts are appended to the level's own.
    const std::size_t own_parts = level.parts.size();
    const std::string out = captured([&] {
        merge_weapon_meshes_from(level, "0700000d.bin", weapons_naming(MESH_A, MESH_B), {}, disc.reader(), cache);
    });
    EXPECT_EQ(out, "session mesh merge: 1 map(s) from 0700000c.bin (0 weapon-model hashes still missing)\n");
    EXPECT_EQ(disc.reads, std::vector<std::string>{"0700000c.bin"});
    ASSERT_EQ(level.parts.size(), own_parts + 1);
    // Every id of the borrowed part is entered, not only the wanted ones.
    EXPECT_EQ(level.entity_index, rebuilt_index(level));
    EXPECT_TRUE(level.entity_index.contains(static_cast<std::int32_t>(MESH_C)));
}

// Three ids are wanted at the start. 0700001b gives MESH_A in one of its two parts, which leaves 2
// missing; 0700000c gives MESH_B, which leaves 1. The archive that is no level and the one that
// fails to read are asked for and then passed over, unlike in the sequence step, where either
// would end the load.
TEST(MergeWeaponMeshes, WalksDownFromTheLastSourceAndReportsEachSourceThatGaveParts) {
    MemoryArchives disc;
    disc.add("0700001b.bin", test::merge_archive({.parts = {ids({MESH_A}), ids({0x02000200})}}))
        .add("07000016.bin", test::merge_archive({.parts = {ids({0x02000300})}}))  // nothing wanted: no line
        .add("0700000c.bin", test::merge_archive({.parts = {ids({MESH_B, MESH_A})}}));
    disc.add("07000013.bin", std::vector<std::uint8_t>(100, 0xEE));  // not a level: passed over
    disc.failing.insert("07000012.bin");
    ArchiveCache cache;
    Level level = level_lacking_weapons();
    const std::string out = captured([&] {
        // The leading '+' is accepted in the level's name, and the level is still taken as
        // 07000030. MESH_C comes in through the list of further wanted ids, not through a weapon,
        // and is counted in the same total.
        merge_weapon_meshes_from(level, "+7000030.bin", weapons_naming(MESH_A, MESH_B), std::vector{MESH_C},
                                 disc.reader(), cache);
    });
    EXPECT_EQ(out,
              "session mesh merge: 1 map(s) from 0700001b.bin (2 weapon-model hashes still missing)\n"
              "session mesh merge: 1 map(s) from 0700000c.bin (1 weapon-model hashes still missing)\n");
    // Every source below the level in descending order; nothing is found for MESH_C.
    std::vector<std::string> expected;
    // With MESH_C never found the walk cannot stop early, so the names read must be the complete
    // source list backwards, written as eight hex digits: 0x0700001b becomes "0700001b.bin".
    for (auto id = MERGE_SOURCE_LEVELS.rbegin(); id != MERGE_SOURCE_LEVELS.rend(); ++id)
        expected.push_back(fmt::format("{:08x}.bin", *id));
    EXPECT_EQ(disc.reads, expected);
    EXPECT_EQ(level.entity_index, rebuilt_index(level));
    // MESH_A came from the first source; the second's copy is a later part and does not replace it.
    const EntityRef a = level.entity_index.at(static_cast<std::int32_t>(MESH_A));
    // The part from 0700001b holds one entity and the one from 0700000c holds two, so the size
    // tells which copy the index points to.
    EXPECT_EQ(level.parts[a.part].entities.size(), 1u);
}

TEST(MergeWeaponMeshes, NothingIsReadWhenThereIsNoEarlierLevelNothingIsWantedOrTheNameIsNoLevel) {
    struct Case {
        std::string name;
        std::vector<WeaponRecord> weapons;
    };
    // 0700000c holds both meshes and stands ready in each case, so a load that went on to the
    // sources would show up in reads.
    const std::vector<Case> cases{
        {"07000001.bin", weapons_naming(MESH_A, MESH_B)},       // the first level borrows from none
        {"0700000d.bin", weapons_naming(0, 0xFFFFFFFF)},         // nothing wanted
        {"0700000d.bin", weapons_naming(0x020009D0, 0x02000900)},  // the level holds them
        {"x700000d.bin", weapons_naming(MESH_A, MESH_B)},       // no level id
        {"0700000", weapons_naming(MESH_A, MESH_B)},            // too short
    };
    for (const Case& c : cases) {
        MemoryArchives disc;
        disc.add("0700000c.bin", test::merge_archive({.parts = {ids({MESH_A, MESH_B})}}));
        ArchiveCache cache;
        Level level = level_lacking_weapons();
        const std::string out =
            captured([&] { merge_weapon_meshes_from(level, c.name, c.weapons, {}, disc.reader(), cache); });
        EXPECT_EQ(out, "") << c.name;
        EXPECT_TRUE(disc.reads.empty()) << c.name;
    }
}

// MESH_A is in none of the five archives, so the first load walks through all of them. A source is
// cached even if it gave no part; the cache holds four, and storing 07000013 pushes out 0700001b,
// the oldest. Sources missing from the disc are not cached.
TEST(ArchiveCache, TheFifthSourceEvictsTheFirstAndACachedSourceIsNotReadAgain) {
    MemoryArchives disc;
    for (const char* name : {"0700001b.bin", "07000016.bin", "07000015.bin", "07000014.bin", "07000013.bin"})
        disc.add(name, test::merge_archive({.parts = {ids({0x02000400})}}));
    ArchiveCache cache;
    Level level = level_lacking_weapons();
    merge_weapon_meshes_from(level, "07000030.bin", weapons_naming(MESH_A, 0), {}, disc.reader(), cache);
    EXPECT_EQ(cache.names(),
              (std::vector<std::string>{"07000016.bin", "07000015.bin", "07000014.bin", "07000013.bin"}));

    // Cleared so that the counts below concern the second load only.
    disc.reads.clear();
    Level again = level_lacking_weapons();
    // From level 07000017 the walk starts at 07000016, below the evicted 0700001b. The four cached
    // sources need no read, while 07000012, which is not on the disc and so was not cached, is
    // asked for again.
    merge_weapon_meshes_from(again, "07000017.bin", weapons_naming(MESH_A, 0), {}, disc.reader(), cache);
    EXPECT_EQ(disc.count("07000016.bin"), 0u);
    EXPECT_EQ(disc.count("07000013.bin"), 0u);
    EXPECT_EQ(disc.count("07000012.bin"), 1u);
}

TEST(ArchiveCache, AnInsertDoesNotReplaceACopyAlreadyThere) {
    ArchiveCache cache;
    // Two separate objects with equal contents: comparing the pointers shows which of them the
    // cache kept.
    const auto first = std::make_shared<const Level>();
    const auto second = std::make_shared<const Level>();
    cache.insert("0700000c.bin", first);
    cache.insert("0700000c.bin", second);
    EXPECT_EQ(cache.find("0700000c.bin"), first);
    EXPECT_EQ(cache.names(), std::vector<std::string>{"0700000c.bin"});
    EXPECT_EQ(cache.find("0700000b.bin"), nullptr);
}

// Four loads share one reader and one cache, and each merges into its own level. The three wanted
// meshes lie in three different sources, so each load has to go through all of them while the
// others are filling the cache.
TEST(ArchiveCache, TwoLoadsMergeAtOnceAndBothFinish) {
    MemoryArchives disc;
    disc.add("0700001b.bin", test::merge_archive({.parts = {ids({MESH_A})}}))
        .add("07000014.bin", test::merge_archive({.parts = {ids({MESH_B})}}))
        .add("0700000c.bin", test::merge_archive({.parts = {ids({MESH_C})}}));
    ArchiveCache cache;
    const ArchiveReader reader = disc.reader();
    // The vector has its full size before the threads take references to its elements; growing it
    // afterwards would leave those references dangling.
    std::vector<Level> levels(4, level_lacking_weapons());
    // One capture surrounds all the threads, since captured cannot run in several at once. The
    // text is then dropped, as the order of lines from different loads is not fixed.
    testing::internal::CaptureStderr();
    {
        std::vector<std::thread> threads;
        for (Level& level : levels)
            threads.emplace_back([&level, &reader, &cache] {
                merge_weapon_meshes_from(level, "07000030.bin", weapons_naming(MESH_A, MESH_B),
                                         std::vector{MESH_C}, reader, cache);
            });
        // A std::thread destroyed while still joinable ends the program, so each is joined inside
        // this block. The joins also ensure that the merges are finished before the levels are
        // checked.
        for (std::thread& t : threads) t.join();
    }
    testing::internal::GetCapturedStderr();
    for (const Level& level : levels) {
        for (const std::uint32_t id : {MESH_A, MESH_B, MESH_C})
            EXPECT_TRUE(level.entity_index.contains(static_cast<std::int32_t>(id)));
        EXPECT_EQ(level.entity_index, rebuilt_index(level));
    }
    EXPECT_LE(cache.names().size(), 4u);
}

// Takes the whole way through a disc image: the weapons come from the executable that
// read_action_elf returns, and the archive from FILES.BIN through disc_archive_reader. The printed
// line with 0 missing shows that both meshes were found in 0700000c.
TEST(MergeWeaponModels, ReadsTheWeaponsFromTheDiscAndBorrowsTheTwoMissingMeshes) {
    const test::TempDir dir;
    const std::vector<std::uint8_t> ammo(12, 0);  // one record whose word is 0: never wanted
    const auto path = test::LoaderDiscBuilder()
                          .weapons(weapons_naming(MESH_A, MESH_B), ammo)
                          .archive_file("0700000c.bin", test::merge_archive({.parts = {ids({MESH_A, MESH_B})}}))
                          .write(dir);
    const auto disc = open_disc(path);
    ASSERT_TRUE(disc) << disc.error().message();
    Level level = level_lacking_weapons();
    const auto elf = read_action_elf(disc->iso);
    ASSERT_TRUE(elf) << elf.error().message();
    const std::string out = captured(
        [&] { merge_weapon_models(*elf, disc_archive_reader(disc->iso, disc->files), "0700000d.bin", level); });
    EXPECT_EQ(out, "session mesh merge: 1 map(s) from 0700000c.bin (0 weapon-model hashes still missing)\n");
}

TEST(MergeWeaponModels, ADiscWithoutActionElfFailsAndOneWithoutWeaponsMergesNothing) {
    const test::TempDir dir;
    // Opened with IsoImage::open because open_disc already refuses an image without ACTION.ELF,
    // and read_action_elf would not be reached.
    const auto bare = IsoImage::open(test::LoaderDiscBuilder().without_executable().write(dir, "bare.iso"));
    ASSERT_TRUE(bare);
    MemoryArchives none;
    Level level = level_lacking_weapons();
    const auto missing = read_action_elf(*bare);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().message(), "no ACTION.ELF on the disc");

    const auto plain = IsoImage::open(test::LoaderDiscBuilder().write(dir, "plain.iso"));  // no weapon table
    ASSERT_TRUE(plain);
    const auto elf = read_action_elf(*plain);
    ASSERT_TRUE(elf) << elf.error().message();
    EXPECT_TRUE(elf->exe);
    // A missing weapon table is not an error: the executable is there, weapons is empty, and the
    // merge below returns without reading an archive.
    EXPECT_FALSE(elf->weapons);
    merge_weapon_models(*elf, none.reader(), "0700000d.bin", level);
    EXPECT_TRUE(none.reads.empty());
}

// ---- Stage 05 ---------------------------------------------------------------

TEST(CollectKeyedTables, ALaterIdReplacesAndAnUnreadableEntryIsSkipped) {
    const Archive a = archive_of(
        test::merge_archive({.keyed_tables = {{0x06000001, 1}, {0x06000002, 2}, {0x06000001, 3}},
                             .raw = {{"bad", 5, {1, 2}}}}));
    std::map<std::uint32_t, SequenceTable> tables;
    collect_keyed_tables(a.bytes, a.dir, tables);
    ASSERT_EQ(tables.size(), 2u);
    EXPECT_EQ(tables.at(0x06000001).value, 3);
    EXPECT_EQ(tables.at(0x06000002).value, 2);
}

constexpr std::uint32_t TEMPLATE = 0x05000007, PREFIX_SKIN = 0x0500002F;

// The record's word and the extra byte mark where a skin came from, so a test can tell later whose
// records or whose copy it finds.
test::SkinSpec skin_with_record(std::uint32_t id, std::uint8_t skeleton, std::uint32_t word, std::uint8_t extra = 0) {
    test::SkinSpec s = test::skin_of(id, skeleton, 2);
    s.extra = extra;
    s.records.push_back({{word, 0}, {}});
    return s;
}

TEST(MergePackArchives, TheLevelWinsEveryClashAndPacksBringOnlyWhatIsNew) {
    // The level: skeletons 0 and 2, the template skin and a skin that puts the
    // template's records before its own, a table, a sequence.
    Level level = level_of({.primary = std::vector<std::int32_t>{},
                            .skeletons = {test::skeleton_of(0, 2), test::skeleton_of(2, 2)},
                            .skins = {skin_with_record(TEMPLATE, 0, 0x77), skin_with_record(PREFIX_SKIN, 0, 0x2F),
                                      skin_with_record(0x05000010, 2, 0x10, 1)}});
    // The merge takes the level and the tables separately, and parsing a level does not fill the
    // tables. The level's two skeletons, its keyed table and its sequence are therefore entered by
    // hand.
    LoaderTables tables;
    tables.skeletons.emplace(0, *Skeleton::parse(test::skeleton_entry(test::skeleton_of(0, 2))));
    tables.skeletons.emplace(2, *Skeleton::parse(test::skeleton_entry(test::skeleton_of(2, 2))));
    tables.kind5_tables.emplace(0x06000001, SequenceTable{.records = {}, .id = 0x06000001, .value = 1});
    tables.sequences[2].push_back(*parse_anim_channels(test::sequence_entry(0x04000001, 2)));

    MemoryArchives disc;
    // Each kind of entry has one that clashes and one that is new. Sequence ids are compared
    // across bytes: 0x04000001 comes with byte 3 but is dropped because it is held under byte 2.
    // The entries named "bad" must each be skipped without stopping the rest.
    disc.add("07800014.bin",
             test::merge_archive({.skeletons = {test::skeleton_of(2, 7), test::skeleton_of(3, 2)},
                                  .skins = {skin_with_record(0x05000010, 2, 0x99, 9),  // the level has it
                                            skin_with_record(0x05000011, 3, 0x11),     // new, on a pack skeleton
                                            skin_with_record(0x05000012, 0, 0x12)},    // new, takes the template
                                  .keyed_tables = {{0x06000001, 7}, {0x06000002, 8}},
                                  .sequences = {test::sequence_entry(0x04000001, 3),  // id held under byte 2
                                                test::sequence_entry(0x04000002, 3),
                                                std::vector<std::uint8_t>(63, 0xFF)},
                                  .raw = {{"bad", 6, {1}}, {"bad", 5, {1}}, {"bad", 4, std::vector<std::uint8_t>(70, 0xFF)},
                                          {"bad", 3, {1, 2, 3}}}}));
    disc.add("07A00014.BIN", test::merge_archive({.skins = {skin_with_record(0x05000013, 9, 0x13)}}));  // no skeleton 9
    // The second pack fails to read, which neither ends the merge nor keeps the third from being
    // read. The third is stored under an upper-case ".BIN" and is found all the same.
    disc.failing.insert("07900014.bin");
    const std::string out = captured([&] { merge_pack_archives(disc.reader(), "07000014.bin", tables, level); });
    // Skipped entries and the failed pack leave no message.
    EXPECT_EQ(out, "");
    EXPECT_EQ(disc.reads, (std::vector<std::string>{"07800014.bin", "07900014.bin", "07A00014.bin"}));

    EXPECT_EQ(tables.skeletons.at(2).bone_count, 2);  // the level's own
    EXPECT_TRUE(tables.skeletons.contains(3));
    EXPECT_EQ(tables.kind5_tables.at(0x06000001).value, 1);
    EXPECT_EQ(tables.kind5_tables.at(0x06000002).value, 8);
    EXPECT_EQ(tables.sequences.at(2).size(), 1u);
    // A sequence from a pack is filed under its byte with the high bit set: 3 becomes 0x83.
    // Sequence 0x04000002 is alone there, as the clashing one and the 63-byte one were left out.
    ASSERT_EQ(tables.sequences.count(0x83), 1u);
    ASSERT_EQ(tables.sequences.at(0x83).size(), 1u);
    EXPECT_EQ(tables.sequences.at(0x83)[0].id, 0x04000002u);

    // The level's copy has extra 1 and the pack's has 9, so 1 shows that the level's own skin
    // stayed.
    EXPECT_EQ(level.skins.at(0x05000010).extra, 1);
    // This skin needs skeleton 3, which only the pack has, so a pack's skeletons must be in place
    // before its skins are judged. Skin 0x05000013 names skeleton 9, which nobody has, and is
    // dropped.
    EXPECT_TRUE(level.skins.contains(0x05000011));
    EXPECT_FALSE(level.skins.contains(0x05000013));
    // The fix-up gives the new skeleton-0 skin the template's records, and
    // leaves the skin that already had them before its own alone.
    ASSERT_EQ(level.skins.at(0x05000012).records.size(), 1u);
    // The word was 0x12 in the pack and is 0x77 now: the template's record has taken the place of
    // the skin's own instead of being added to it.
    EXPECT_EQ(level.skins.at(0x05000012).records[0].words[0], 0x77u);
    EXPECT_EQ(level.skins.at(PREFIX_SKIN).records.size(), 2u);
}

TEST(MergePackArchives, MissingOrBrokenPacksChangeNothing) {
    Level level = level_of({.primary = std::vector<std::int32_t>{}});
    const Level before = level;
    LoaderTables tables;
    MemoryArchives disc;
    // Only the second pack exists and it is no archive; the other two are absent. Both situations
    // pass in silence.
    disc.add("07900014.bin", std::vector<std::uint8_t>(50, 0xEE));
    const std::string out = captured([&] { merge_pack_archives(disc.reader(), "07000014.bin", tables, level); });
    EXPECT_EQ(out, "");
    EXPECT_TRUE(tables.skeletons.empty() && tables.sequences.empty() && tables.kind5_tables.empty());
    EXPECT_EQ(level.skins.size(), before.skins.size());
}

// ---- Stage 06 ---------------------------------------------------------------

TEST(LevelSkinCopies, CopiesTheLevelsOwnSkinUnlessTheCopyIsThere) {
    struct Case {
        std::uint32_t level;
        std::vector<std::uint32_t> skins;
        std::optional<std::uint8_t> copy_extra;  // of 0x05000090 afterwards
    };
    // Level 0x0700000C copies skin 0x05000087 and level 0x07000014 copies 0x05000093, each to
    // 0x05000090. The last two rows show that a source skin that belongs to the other level, or
    // any other level id, gives no copy.
    const std::vector<Case> cases{
        {0x0700000C, {0x05000087}, 0x87},
        {0x07000014, {0x05000093}, 0x93},
        {0x07000014, {0x05000093, 0x05000090}, 0x90},  // its own stays
        {0x0700000C, {0x05000093}, std::nullopt},
        {0x07000015, {0x05000093, 0x05000087}, std::nullopt},
    };
    for (const Case& c : cases) {
        Level level;
        for (const std::uint32_t id : c.skins) {
            CharacterSkin skin;
            skin.id = id;
            // The low byte of the id serves as a mark of origin: 0x93 found under 0x05000090
            // proves a copy of 0x05000093, and 0x90 proves that the skin was there before.
            skin.extra = static_cast<std::uint8_t>(id & 0xFF);
            level.skins.emplace(id, skin);
        }
        level_skin_copies(c.level, level);
        const auto copy = level.skins.find(0x05000090);
        ASSERT_EQ(copy != level.skins.end(), c.copy_extra.has_value()) << std::hex << c.level;
        if (c.copy_extra) {
            EXPECT_EQ(copy->second.extra, *c.copy_extra);
        }
    }
}

constexpr std::uint32_t SKIN_A = 0x05000041, SKIN_B = 0x05000042, SKIN_HELD = 0x05000043;
constexpr std::uint32_t SCRIPT_S = 0x06000010;

TEST(WantedSkins, ThePrimaryPartsCharactersAndScriptedObjectsInPlacementOrder) {
    // Going through the placements, SKIN_A is taken, 0 is no skin, SKIN_HELD is already in the
    // level, and script 0x06000099 does not exist. SCRIPT_S then adds SKIN_B, while its SKIN_A, 0
    // and SKIN_HELD add nothing. The last placement repeats SKIN_A.
    Level level = level_of({.primary = std::vector<std::int32_t>{},
                            .placements = {test::character_placement(SKIN_A), test::character_placement(0),
                                           test::character_placement(SKIN_HELD), test::scripted_placement(0x06000099),
                                           test::scripted_placement(SCRIPT_S), test::character_placement(SKIN_A)},
                            .skeletons = {test::skeleton_of(0, 1)},
                            .skins = {test::skin_of(SKIN_HELD, 0, 1)},
                            .scripts = {{"06000010", test::skin_naming_script({SKIN_B, SKIN_A, 0, SKIN_HELD})}}});
    EXPECT_EQ(wanted_skins(level), (std::vector<std::uint32_t>{SKIN_A, SKIN_B}));
    EXPECT_TRUE(wanted_skins(level_of({.parts = {{}}})).empty());  // no primary part
}

// A level 0x0700000C (11th in the progress list) with a part of one mesh.
Level skin_level() {
    return level_of({.primary = ids({0x02000001}), .skeletons = {test::skeleton_of(0, 1)}});
}

TEST(MergeSkins, PicksACarrierLoadedBeforeTheLevelAndMergesItOnce) {
    const std::uint32_t S1 = 0x05000051, S2 = 0x05000052, S3 = 0x05000053, S4 = 0x05000054, S5 = 0x05000055;
    // The carriers of a skin are tried in the order listed, and one that is not loaded before this
    // level is passed over: S1 skips 0700000d and takes 07000002. S4 has no row at all, which
    // gives a different message from S2, whose only carrier is not usable.
    const SkinCarriers carriers{
        {S1, {"0700000d.bin", "07000002.bin"}},  // the first stands after the level
        {S2, {"07000030.bin"}},                   // not in the progress list
        {S3, {"07000002.bin"}},                   // the same carrier again
        {S5, {"07000048.BIN"}}};
    MemoryArchives disc;
    disc.add("07000002.bin",
             test::merge_archive({.primary = ids({0x02000001, 0x02000010}),
                                  .parts = {ids({0x02000011, 0x02000012})},
                                  .skeletons = {test::skeleton_of(0, 1), test::skeleton_of(4, 1)},
                                  .skins = {test::skin_of(S1, 4, 1), test::skin_of(S3, 0, 1), test::skin_of(0x05000059, 0, 1)}}))
        .add("07F00002.bin", test::sequences_archive({{0x04000040, 4}, {0x04000050, 5}}))
        .add("07000048.bin", test::merge_archive({.skeletons = {test::skeleton_of(0, 1)}, .skins = {test::skin_of(S5, 0, 1)}}));

    Level level = skin_level();
    const std::size_t own_parts = level.parts.size();
    LoaderTables tables;
    tables.skeletons.emplace(0, *Skeleton::parse(test::skeleton_entry(test::skeleton_of(0, 1))));
    const std::vector<std::uint32_t> wanted{S1, S2, S3, S4, S5};
    MergeResult r;
    const std::string out = captured([&] {
        // Without the trailing return type the lambda would return a copy of the table instead of
        // a reference to it.
        r = merge_skins(disc.reader(), [&]() -> const SkinCarriers& { return carriers; }, 0x0700000C, wanted, tables,
                        level);
    });
    ASSERT_TRUE(r) << r.error().message();
    // Lines follow the order of the wanted skins, with S3 joined to S1 because they share a
    // carrier. The 3 skins include 0x05000059, which nobody asked for. The 3 maps match the ids
    // new to the level, 0x02000010 to 0x02000012, although parts grows by two. The carrier's name
    // is printed as the table spells it, here with ".BIN".
    EXPECT_EQ(out,
              "g-021: merged 07000002.bin for skins 05000051/05000053 (3 maps, 3 skins)\n"
              "g-021: skin 05000052 is carried only by 07000030.bin — no container the session has loaded; the "
              "table never registers it. A character drawn with it shows nothing.\n"
              "g-021: skin 05000054 is on no archive of the disc\n"
              "g-021: merged 07000048.BIN for skins 05000055 (0 maps, 1 skins)\n");
    EXPECT_EQ(disc.count("07000002.bin"), 1u);
    EXPECT_EQ(disc.count("0700000d.bin"), 0u);
    EXPECT_EQ(level.parts.size(), own_parts + 2);
    EXPECT_EQ(level.entity_index, rebuilt_index(level));
    for (const std::uint32_t id : {S1, S3, S5, 0x05000059u}) EXPECT_TRUE(level.skins.contains(id)) << std::hex << id;
    // Skeleton 4 is new: it comes with its own sequences, and only those.
    EXPECT_TRUE(tables.skeletons.contains(4));
    ASSERT_EQ(tables.sequences.count(0x84), 1u);
    EXPECT_EQ(tables.sequences.at(0x84).size(), 1u);
    EXPECT_EQ(tables.sequences.count(0x85), 0u);
    EXPECT_EQ(tables.sequences.count(0x80), 0u);  // skeleton 0 was held: its sequences stay out
}

TEST(MergeSkins, ACarriersReadErrorOrBadArchiveEndsTheLoadAndAMissingOneDoesNot) {
    const std::uint32_t S = 0x05000061;
    const SkinCarriers carriers{{S, {"07000002.bin"}}};
    struct Case {
        std::optional<std::vector<std::uint8_t>> bytes;
        bool fails;
        bool ok;
    };
    // An absent carrier is the one case that succeeds. A read error, 40 bytes that are no archive,
    // and an archive whose skeleton does not parse each end the load, so this step is stricter
    // than the pack merge, which passes over all of these.
    const std::vector<Case> cases{
        {std::nullopt, false, true},
        {std::nullopt, true, false},
        {std::vector<std::uint8_t>(40, 0xEE), false, false},
        {test::merge_archive({.raw = {{"skel", 6, {1}}}}), false, false},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        MemoryArchives disc;
        if (cases[i].bytes) disc.add("07000002.bin", *cases[i].bytes);
        if (cases[i].fails) disc.failing.insert("07000002.bin");
        Level level = skin_level();
        LoaderTables tables;
        MergeResult r;
        captured([&] {
            r = merge_skins(disc.reader(), [&]() -> const SkinCarriers& { return carriers; }, 0x0700000C,
                            std::vector{S}, tables, level);
        });
        EXPECT_EQ(r.has_value(), cases[i].ok) << i;
    }
}

// The carrier table is passed as a function so that it is asked for only when needed; with an
// empty wanted list the merge returns before calling it.
TEST(MergeSkins, NoWantedSkinNeverAsksForTheCarrierTable) {
    MemoryArchives disc;
    Level level = skin_level();
    LoaderTables tables;
    bool asked = false;
    const SkinCarriers empty;
    EXPECT_TRUE(merge_skins(disc.reader(), [&]() -> const SkinCarriers& { asked = true; return empty; }, 0x0700000C,
                            {}, tables, level));
    EXPECT_FALSE(asked);
}

TEST(PlacedSkinSet, TheSkinsBeforeThePacksAndThoseTheSkinMergeBrought) {
    Level level;
    for (const std::uint32_t id : {1u, 2u, 3u, 4u}) level.skins.emplace(id, CharacterSkin{});
    // The first set holds the skins before the packs, the second those after them, and the level
    // has what is there now. Skins 2 and 3 came with the packs and are left out; 4 is in the level
    // but not in the second set, so the skin merge brought it.
    EXPECT_EQ(placed_skin_set({1}, {1, 2, 3}, level), (std::set<std::uint32_t>{1, 4}));
}

TEST(ReduceFixedWeaponMeshes, KeepsTheLevelsFirstOwnAndRedirectsThePlaceholders) {
    struct Case {
        std::vector<std::uint32_t> own;     // before the merges
        std::vector<std::uint32_t> merged;  // added by them
        std::vector<std::uint32_t> kept;    // fixed ids afterwards
        std::optional<std::uint32_t> target;
    };
    // In the first row the level has two fixed meshes of its own: 0x02000929 is kept, and both its
    // other one and the merged one are removed. In the second the level had none, so the merged
    // ones all stay and 0x020009E6 is the target. With no fixed mesh at all there is no target.
    const std::vector<Case> cases{
        {{0x02000A13, 0x02000929}, {0x020009D0}, {0x02000929}, 0x02000929},
        {{}, {0x02000A14, 0x020009E6}, {0x020009E6, 0x02000A14}, 0x020009E6},
        {{}, {}, {}, std::nullopt},
    };
    for (const Case& c : cases) {
        Level level;
        for (const std::uint32_t id : c.own) level.entity_index.emplace(static_cast<std::int32_t>(id), EntityRef{});
        // Has to be asked before the merged ids are entered, since afterwards the level's own
        // meshes cannot be told from the borrowed ones.
        const std::optional<std::uint32_t> held = first_fixed_weapon_mesh(level);
        for (const std::uint32_t id : c.merged) level.entity_index.emplace(static_cast<std::int32_t>(id), EntityRef{});
        level.entity_index.emplace(0x02000001, EntityRef{});
        CharacterSkin skin;
        // One placeholder to redirect, one ordinary mesh that must not change and one empty
        // reference that must stay empty. part_bones carries a second placeholder with a different
        // id, which has to end at the same target.
        skin.part_refs = {0x02100000, 0x02000001, std::nullopt};
        skin.part_bones = {{0, 0x02100005}};
        level.skins.emplace(1, skin);
        reduce_fixed_weapon_meshes(level, held);
        std::vector<std::uint32_t> kept;
        for (const std::uint32_t id : FIXED_WEAPON_MESH_IDS)
            if (level.entity_index.contains(static_cast<std::int32_t>(id))) kept.push_back(id);
        // Both lists are sorted because FIXED_WEAPON_MESH_IDS need not be in ascending order.
        std::sort(kept.begin(), kept.end());
        std::vector<std::uint32_t> want = c.kept;
        std::sort(want.begin(), want.end());
        EXPECT_EQ(kept, want);
        EXPECT_TRUE(level.entity_index.contains(0x02000001));
        const CharacterSkin& after = level.skins.at(1);
        // In the row without a target this expects an empty reference, so a placeholder does not
        // survive even when there is nothing to point it to.
        EXPECT_EQ(after.part_refs[0], c.target);
        EXPECT_EQ(after.part_refs[1], 0x02000001u);
        EXPECT_EQ(after.part_refs[2], std::nullopt);
        EXPECT_EQ(after.part_bones[0].second, c.target);
    }
}

TEST(MergeLoadablePacks, TakesTheNamedPacksScriptsAndSequences) {
    // The second argument of loadable_pack_entry picks the pack: 1 leads to 07800014 and 2 to
    // 07900014. The entries with 0 and 4 cause no read, and neither does the one that is only four
    // bytes long.
    const Archive level_archive = archive_of(test::merge_archive(
        {.raw = {{"p0", 12, test::loadable_pack_entry(0x06000100, 0)},
                 {"p1", 12, test::loadable_pack_entry(0x06000101, 1)},
                 {"p2", 12, test::loadable_pack_entry(0x06000102, 2)},
                 {"p4", 12, test::loadable_pack_entry(0x06000104, 4)},
                 {"short", 12, {0x01, 0x01, 0x00, 0x06}}}}));
    MemoryArchives disc;
    disc.add("07800014.bin",
             test::merge_archive({.scripts = {{"06000200", test::skin_naming_script({0x05000001})},
                                              {"06000201", test::broken_script()},
                                              {"06000202", test::skin_naming_script({0x05000002})}},
                                  .sequences = {test::sequence_entry(0x04000001, 2), test::sequence_entry(0x04000001, 2),
                                                std::vector<std::uint8_t>(20, 0xFF)}}));
    Level level;
    // An empty script and one sequence are there beforehand, to show that a script with the same
    // id is replaced while sequences are added to the list.
    level.cutscene_scripts.emplace(0x06000200, NisScript{});
    LoaderTables tables;
    tables.sequences[0x82].push_back(AnimChannelBlock{});
    MergeResult r;
    const std::string out = captured(
        [&] { r = merge_loadable_packs(disc.reader(), level_archive.bytes, level_archive.dir, 0x07000014, tables, level); });
    ASSERT_TRUE(r) << r.error().message();
    const auto broken = NisScript::parse(0x06000201, test::broken_script());
    ASSERT_FALSE(broken);
    // The counts are of entries found, not of those filed: 3 scripts include the broken one, which
    // has its own line, and 3 sequences include the 20-byte one that is skipped. A pack missing
    // from the disc is reported here, and the merge still succeeds.
    EXPECT_EQ(out, "pack 07800014.bin script 06000201: " + broken.error().message() +
                       "\n"
                       "loadable pack 07800014.bin: 3 scripts, 3 sequences (for 06000101)\n"
                       "loadable pack 07900014.bin not on the disc (script 06000102)\n");
    EXPECT_EQ(disc.reads, (std::vector<std::string>{"07800014.bin", "07900014.bin"}));
    // No duplicate test here: both copies are filed.
    EXPECT_EQ(tables.sequences.at(0x82).size(), 3u);
    ASSERT_TRUE(level.cutscene_scripts.contains(0x06000200));
    EXPECT_FALSE(level.cutscene_scripts.at(0x06000200).streams.empty());  // replaced
    EXPECT_TRUE(level.cutscene_scripts.contains(0x06000202));
    EXPECT_FALSE(level.cutscene_scripts.contains(0x06000201));
}

TEST(MergeLoadablePacks, APacksReadErrorBadDirectoryOrBadSequenceEndsTheLoad) {
    const Archive level_archive =
        archive_of(test::merge_archive({.raw = {{"p1", 12, test::loadable_pack_entry(0x06000101, 1)}}}));
    test::BinArchiveBuilder bad_sequence;
    // Long enough to be parsed at 80 bytes, so it ends the load, unlike the 20-byte entry in the
    // test before.
    bad_sequence.add("bad", 4, std::vector<std::uint8_t>(80, 0xFF));
    struct Case {
        std::optional<std::vector<std::uint8_t>> bytes;
        bool fails;
    };
    // A read error, 30 bytes that are no archive, and a sequence that does not parse. Each has to
    // end the load, although an absent pack or a broken script does not.
    const std::vector<Case> cases{{std::nullopt, true},
                                  {std::vector<std::uint8_t>(30, 0xEE), false},
                                  {bad_sequence.build().bytes, false}};
    for (std::size_t i = 0; i < cases.size(); ++i) {
        MemoryArchives disc;
        if (cases[i].bytes) disc.add("07800014.bin", *cases[i].bytes);
        if (cases[i].fails) disc.failing.insert("07800014.bin");
        Level level;
        LoaderTables tables;
        MergeResult r;
        captured([&] {
            r = merge_loadable_packs(disc.reader(), level_archive.bytes, level_archive.dir, 0x07000014, tables, level);
        });
        EXPECT_FALSE(r) << i;
    }
}

}  // namespace level_merges_test
}  // namespace gw::app
