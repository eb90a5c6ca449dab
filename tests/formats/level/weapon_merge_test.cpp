/*
 * Checks how the assets that weapons need and a level lacks are worked out and then copied in from
 * a disc's archives. The first tests cover the planning on hand-built tables: which ids a
 * selection asks for and which parts a mesh merge takes. The fixture tests run WeaponAssets::merge
 * on a small built disc and compare counts, stderr text and recorded reads. A merge changes the
 * level and the tables in place and keeps those changes when it fails, so a later merge in the
 * same test starts from them unless they are reset.
 */
#include "formats/level/weapon_merge.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "formats/level/level.hpp"
#include "formats/level/levelbin.hpp"
#include "formats/model/anim.hpp"
#include "support/disc/weapon_disc.hpp"
#include "support/exe/weapon_records.hpp"
#include "support/model/anim_builder.hpp"

namespace gw {
namespace {

using Ids = std::vector<std::uint32_t>;
using test::WeaponArchiveSpec;

// Skin ids that needed_skins appends in this order after the weapons' own, even when nothing is
// selected; one the level holds is left out.
constexpr std::array<std::uint32_t, 4> ALWAYS{0x050000AB, 0x05000099, 0x0500003D, 0x050000A1};

Level level_with(std::vector<std::uint32_t> skins, std::vector<std::uint32_t> meshes) {
    Level level;
    for (const std::uint32_t id : skins) level.skins[id] = CharacterSkin{};
    for (const std::uint32_t id : meshes) level.entity_index[static_cast<std::int32_t>(id)] = EntityRef{};
    return level;
}

TEST(WeaponMeshIds, TakeEachMissingIdOnceInRecordOrder) {
    test::WeaponTableBuilder b(2);
    // The words 0 and 0xFFFFFFFF name no mesh and the second 02000001 is a repeat, so weapon 0
    // gives 02000001 and 02000002. The words are taken in the order of these calls, not by offset.
    // Weapon 1 then adds just 02000005.
    b.weapon(0).u32(0x80, 0x02000001).u32(0x4C, 0).u32(0x48, 0xFFFFFFFF).u32(0x5C, 0x02000002).u32(0x7C, 0x02000001);
    b.weapon(1).u32(0x80, 0x02000003).u32(0x4C, 0x02000002).u32(0x7C, 0x02000005);
    const WeaponTable weapons = b.build();
    const Level level = level_with({}, {0x02000003, FIXED_WEAPON_MESH_IDS[1]});
    // Extra ids come last and pass the same filter: 0, 0xFFFFFFFF and the fixed id already taken
    // drop out, leaving 02000004.
    const Ids extra{0x02000004, 0, FIXED_WEAPON_MESH_IDS[0], 0xFFFFFFFF};
    Ids expected{0x02000001, 0x02000002, 0x02000005};
    for (const std::uint32_t id : FIXED_WEAPON_MESH_IDS)
        if (id != FIXED_WEAPON_MESH_IDS[1]) expected.push_back(id);
    expected.push_back(0x02000004);
    EXPECT_EQ(merge_mesh_ids(level, weapons.weapons, extra), expected);

    // A list: the five words of each listed weapon inside the table; "all" is the whole merge list.
    const WeaponAssets index;
    // The list's order decides: weapon 1 gives 02000002 and 02000005, 9 is outside the two-weapon
    // table, then weapon 0 adds 02000001. Fixed and extra ids are not part of a list's result.
    EXPECT_EQ(index.resolve_models(level, weapons, WeaponSelection{WeaponSelection::Kind::List, {1, 9, 0}}, extra),
              (Ids{0x02000002, 0x02000005, 0x02000001}));
    EXPECT_EQ(index.resolve_models(level, weapons, WeaponSelection{WeaponSelection::Kind::All, {}}, extra), expected);
    EXPECT_TRUE(index.resolve_models(level, weapons, WeaponSelection{}, extra).empty());
}

TEST(WeaponNeeds, SkinsAndScriptsOfTheSelection) {
    test::WeaponTableBuilder b(116);
    // Weapons 113, 114 and 115 get skins 05000071 to 05000073 and lie around the upper bounds of
    // the two selection kinds.
    for (const std::size_t n : {1, 2, 113, 114, 115}) b.weapon(n).model(0x05000000 + static_cast<std::uint32_t>(n));
    b.weapon(1).idle_script(0x06000001).reload_script(0xFFFFFFFF).fire_script(0x06000002).u32(0xD4, 0x06000003);
    b.weapon(2).idle_script(0x06000002).u32(0xD8, 0x06000009);  // 0xD8 is past the fourteen words
    b.weapon(114).idle_script(0x06000114);
    const WeaponTable weapons = b.build();
    const Level level = level_with({0x05000002, ALWAYS[1]}, {});
    const auto list = [](std::vector<std::uint8_t> n) { return WeaponSelection{WeaponSelection::Kind::List, n}; };
    const WeaponSelection all{WeaponSelection::Kind::All, {}};
    const Ids always{ALWAYS[0], ALWAYS[2], ALWAYS[3]};
    const auto with_always = [&always](Ids ids) {
        ids.insert(ids.end(), always.begin(), always.end());
        return ids;
    };
    struct Row {
        const char* name;
        WeaponSelection selection;
        Ids skins;
    };
    // The bounds differ: a list takes weapon 113 but drops 114, while the all selection takes 114
    // and stops before 115. In the list row the level holds weapon 2's skin, 200 is outside the
    // table and the second 1 is a repeat, so 1 and 113 remain, in list order.
    const Row rows[] = {
        {"none", WeaponSelection{}, always},
        {"list", list({2, 1, 200, 114, 113, 1}), with_always({0x05000001, 0x05000071})},
        {"all", all, with_always({0x05000001, 0x05000071, 0x05000072})},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(needed_skins(level, weapons, row.selection), row.skins);
    }
    EXPECT_TRUE(needed_scripts(weapons, WeaponSelection{}).empty());
    // Weapon 2 gives 06000002 first, so weapon 1 adds just 06000001 and 06000003. The list drops
    // weapon 114 here too, though the all selection takes its script.
    EXPECT_EQ(needed_scripts(weapons, list({2, 1, 114, 1})), (Ids{0x06000002, 0x06000001, 0x06000003}));
    EXPECT_EQ(needed_scripts(weapons, all), (Ids{0x06000001, 0x06000002, 0x06000003, 0x06000114}));
    const WeaponTable short_table = test::WeaponTableBuilder(3).build();
    EXPECT_TRUE(needed_scripts(short_table, list({7})).empty());
    EXPECT_EQ(needed_skins(level, short_table, list({7})), always);  // outside the table: model 0, not taken

    EXPECT_EQ(WeaponSelection::choose(true, std::vector<std::uint8_t>{3}).kind, WeaponSelection::Kind::All);
    EXPECT_EQ(WeaponSelection::choose(false, std::vector<std::uint8_t>{3}).weapons, (std::vector<std::uint8_t>{3}));
    EXPECT_EQ(WeaponSelection::choose(false, {}).kind, WeaponSelection::Kind::None);
}

TEST(SessionMeshMerge, AppendsWholePartsThatHoldWantedIds) {
    WeaponArchiveSpec spec;
    // A part is copied whole or not at all, so wanted ids pick parts rather than single entities.
    // The -1 must not get an index entry.
    spec.mesh_parts = {{0x0200000A, 0x0200000B}, {0x0200000C}, {0x0200000D, -1}};
    const auto source = Level::parse(test::weapon_archive(spec));
    ASSERT_TRUE(source.has_value()) << source.error().message();
    Level level = level_with({}, {0x0200000B});
    // This level has no part 7, so the value is a mark that shows whether the merge overwrote the
    // entry.
    level.entity_index[0x0200000B] = EntityRef{7, 3};
    level.parts.resize(2);

    EXPECT_EQ(merge_session_meshes(level, *source, Ids{0x0200000E}), 0u);
    EXPECT_EQ(level.parts.size(), 2u);

    // The first and third source parts land behind the two existing ones, as parts 2 and 3. The
    // middle one holds no wanted id and is not copied.
    EXPECT_EQ(merge_session_meshes(level, *source, Ids{0x0200000A, 0x0200000D}), 2u);
    ASSERT_EQ(level.parts.size(), 4u);
    EXPECT_EQ(level.parts[2].entities.size(), 2u);
    EXPECT_EQ(level.parts[3].entities[0].id, 0x0200000D);
    EXPECT_EQ(level.parts[3].kind, source->parts[2].kind);
    EXPECT_EQ(level.resolve(0x0200000A), (EntityRef{2, 0}));
    EXPECT_EQ(level.resolve(0x0200000B), (EntityRef{7, 3}));  // an id the level had keeps its entry
    EXPECT_EQ(level.resolve(0x0200000D), (EntityRef{3, 0}));
    EXPECT_FALSE(level.resolve(0x0200000C).has_value());
    EXPECT_FALSE(level.resolve(-1).has_value());
}

// The merge's disc: weapon archives with their companions, an archive of
// weapon-model meshes and one of scripts only.
class WeaponMerge : public ::testing::Test {
protected:
    // Cut to 63 bytes, the block still parses because it has no channels, so the merge itself has
    // to leave it out.
    static std::vector<std::uint8_t> short_animation() {
        std::vector<std::uint8_t> bytes =
            test::anim_entry(test::AnimBlockSpec{.skeleton = 3, .channels = {}, .channel_count = {}});
        bytes.resize(63);
        return bytes;
    }
    static std::vector<std::pair<std::string, std::vector<std::uint8_t>>> files() {
        WeaponArchiveSpec a;  // three skins on skeleton 3, their meshes and a script
        a.skeletons = {test::skeleton_of(3, 2)};
        a.skins = {test::skin_of(0x05000012, 3, 2, {0x02000200}, {0x02000201}), test::skin_of(0x05000013, 3, 2),
                   test::skin_of(0x05000014, 3, 2)};
        a.scripts = {0x06000010};
        a.mesh_parts = {{0x02000200, 0x02000202}, {0x02000201}, {0x02000300}};
        WeaponArchiveSpec b;  // no companion on the disc
        b.skeletons = {test::skeleton_of(4, 1)};
        b.skins = {test::skin_of(0x05000020, 4, 1, {0x02000210})};
        b.scripts = {0x06000011};
        b.mesh_parts = {{0x02000210}};
        WeaponArchiveSpec meshes;
        meshes.mesh_parts = {{0x02000400}, {0x02000401}, {0x02000402}};
        WeaponArchiveSpec scripts;
        scripts.scripts = {0x06000030, 0x06000005};
        // 07F00500.bin is the companion of 07000500.bin. Keep it second, since one test replaces
        // it by position.
        return {{"07000500.bin", test::weapon_archive(a)},
                {"07F00500.bin", test::sequence_archive({3, 3, 9}, {short_animation()})},
                {"07000600.bin", test::weapon_archive(b)},
                {"07000700.bin", test::weapon_archive(meshes)},
                {"07000800.bin", test::weapon_archive(scripts)}};
    }
    // Weapons 1 and 2 share an archive, 3 names a skin on no archive, 4 uses the archive without
    // companion, 5 has mesh words alone, 6 a skin the level holds, and 7 scripts alone.
    static WeaponTable weapon_table() {
        test::WeaponTableBuilder b(10);
        b.weapon(1).model(0x05000012).fire_script(0x06000030);
        b.weapon(2).model(0x05000013);
        b.weapon(3).model(0x05000077);
        b.weapon(4).model(0x05000020);
        b.weapon(5).u32(0x80, 0x02000400).u32(0x4C, 0x02000401);
        b.weapon(6).model(0x05000050);
        b.weapon(7).reload_script(0x06000005).idle_script(0x06000011);
        return b.build();
    }

    // Members are initialised in declaration order, so the disc has to come before the index and
    // the reader made from it.
    test::WeaponDisc disc{files()};
    WeaponAssets index = WeaponAssets::scan(disc.iso(), 0);
    test::CountingReader reads{disc_archive_reader(disc.iso(), disc.files())};
    // With the four fixed skins present, a merge looks for the weapons' own assets alone.
    Level level = level_with({ALWAYS[0], ALWAYS[1], ALWAYS[2], ALWAYS[3], 0x05000050}, {});
    WeaponMergeTables tables;
    WeaponTable weapons = weapon_table();
    std::string said;

    // Leaves this call's stderr text in said, replacing the last one, while the level, tables and
    // recorded reads carry over to the next call.
    std::expected<MergeCounts, MergeFailure> merge(WeaponSelection selection, bool all_weapons = false) {
        ::testing::internal::CaptureStderr();
        auto out = index.merge(level, tables, reads.reader(), weapons, selection, all_weapons, Ids{});
        said = ::testing::internal::GetCapturedStderr();
        return out;
    }
    static WeaponSelection list(std::vector<std::uint8_t> n) { return {WeaponSelection::Kind::List, std::move(n)}; }
};

TEST_F(WeaponMerge, NothingSelectedOrNothingMissingReadsNothing) {
    for (const WeaponSelection& selection : {WeaponSelection{}, list({6})}) {
        const auto counts = merge(selection);
        ASSERT_TRUE(counts.has_value());
        EXPECT_EQ(*counts, MergeCounts{});
        EXPECT_TRUE(reads.reads.empty());
        EXPECT_EQ(said, "");
    }
}

TEST_F(WeaponMerge, TwoSkinsOfOneArchiveWithTheirSkeletonsSequencesMeshesAndScripts) {
    // The short entry would read as an animation of skeleton 3 if the merge took it.
    ASSERT_TRUE(parse_anim_channels(short_animation()).has_value());
    const std::size_t parts_before = level.parts.size();
    const auto counts = merge(list({1, 2}));
    ASSERT_TRUE(counts.has_value()) << counts.error().error.message();
    // Skin 05000012 brings two parts and 05000013 none. Of the companion's entries the two for
    // skeleton 3 count, not the one for 9 or the short one. Scripts are 06000010 plus both of
    // 07000800.bin, though weapon 1 wants one of them; an archive opened for scripts alone is not
    // counted.
    EXPECT_EQ(*counts, (MergeCounts{.archives = 1, .skins = 2, .mesh_maps = 2, .skeletons = 1, .sequences = 2,
                                    .scripts = 3}));
    EXPECT_EQ(said,
              "weapon assets: merged 07000500.bin (2 skins, 2 maps so far)\n"
              "weapon assets: 2 script(s) topped up from 07000800.bin\n");
    EXPECT_EQ(reads.reads, (std::vector<std::string>{"07000500.bin", "07F00500.bin", "07000800.bin"}));
    EXPECT_TRUE(level.skins.contains(0x05000012) && level.skins.contains(0x05000013));
    EXPECT_FALSE(level.skins.contains(0x05000014));
    EXPECT_TRUE(tables.skeletons.contains(3));
    EXPECT_EQ(tables.sequences.at(3).size(), 2u);
    EXPECT_FALSE(tables.sequences.contains(9));
    EXPECT_EQ(level.resolve(0x02000202), (EntityRef{parts_before, 1}));  // every id of a copied part
    EXPECT_FALSE(level.resolve(0x02000300).has_value());
    EXPECT_TRUE(tables.scripts.contains(0x06000010) && tables.scripts.contains(0x06000030));
    // 0.125 is exact in binary and lies halfway between two hundredths, so it is rounded to the
    // even digit, 0.12.
    EXPECT_EQ(merge_summary(*counts, 0.125f),
              "weapon assets: merged 1 archive(s), 2 skin(s), 2 map(s), 2 sequence(s), 3 script(s) in 0.12s");
}

TEST_F(WeaponMerge, AllWeaponsTakeEverySkinOfAnArchiveAndEveryModel) {
    tables.loaded_sequence_skeletons = {3};  // the level has skeleton 3's sequences already
    const auto counts = merge(WeaponSelection{WeaponSelection::Kind::All, {}}, true);
    ASSERT_TRUE(counts.has_value()) << counts.error().error.message();
    // Archives are the two with skins plus 07000700.bin, which topped up meshes. Skins are three
    // from the first, including 05000014 that no weapon names, and one from the second. Maps are 2
    // + 1 + 2.
    EXPECT_EQ(*counts, (MergeCounts{.archives = 3, .skins = 4, .mesh_maps = 5, .skeletons = 2, .sequences = 0,
                                    .scripts = 4}));
    EXPECT_TRUE(level.skins.contains(0x05000014));
    EXPECT_EQ(said,
              "weapon assets: merged 07000500.bin (3 skins, 2 maps so far)\n"
              "weapon assets: skin 05000077 is on no archive of the disc\n"
              "weapon assets: merged 07000600.bin (1 skins, 3 maps so far)\n"
              "weapon assets: 2 map(s) of weapon-model meshes topped up from 07000700.bin\n"
              "weapon assets: 2 script(s) topped up from 07000800.bin\n");
    EXPECT_EQ(reads.count("07000700.bin"), 1u);  // two wanted ids, one read
    EXPECT_EQ(reads.count("07F00600.bin"), 1u);  // asked for, not on the disc
    EXPECT_EQ(reads.count("07000800.bin"), 2u);  // read again for its second wanted script, adding nothing
    EXPECT_FALSE(level.resolve(0x02000402).has_value());
}

TEST_F(WeaponMerge, AnArchiveWithoutCompanionStillMergesAndRemovedScriptsStayOut) {
    // A script listed here is not merged and gives no reason to read its archive, although weapon
    // 7 asks for it. Its other script, 06000011, arrives with weapon 4's archive.
    tables.prior_scripts = {0x06000005};
    const auto counts = merge(list({4, 7}));
    ASSERT_TRUE(counts.has_value()) << counts.error().error.message();
    EXPECT_EQ(*counts, (MergeCounts{.archives = 1, .skins = 1, .mesh_maps = 1, .skeletons = 1, .sequences = 0,
                                    .scripts = 1}));
    EXPECT_EQ(said, "weapon assets: merged 07000600.bin (1 skins, 1 maps so far)\n");
    EXPECT_FALSE(tables.scripts.contains(0x06000005));
    EXPECT_EQ(reads.count("07000800.bin"), 0u);

    // Alone, the script comes from its archive in the script pass.
    level = level_with({ALWAYS[0], ALWAYS[1], ALWAYS[2], ALWAYS[3]}, {});
    tables = WeaponMergeTables{};
    tables.prior_scripts = {0x06000005};
    const auto scripts_only = merge(list({7}));
    ASSERT_TRUE(scripts_only.has_value());
    EXPECT_EQ(scripts_only->scripts, 1u);
    EXPECT_EQ(said, "weapon assets: 1 script(s) topped up from 07000600.bin\n");
    EXPECT_FALSE(tables.scripts.contains(0x06000005));
}

TEST_F(WeaponMerge, ReadErrorsFailTheMergeKeepingWhatWasMerged) {
    // Weapon 1's archive is merged before weapon 4's. Failing on 07000600.bin therefore leaves one
    // finished archive, while failing on the companion leaves the skin merged but its archive
    // uncounted. An absent companion is accepted; one that cannot be read ends the merge.
    for (const char* failing : {"07000600.bin", "07F00500.bin"}) {
        SCOPED_TRACE(failing);
        level = level_with({ALWAYS[0], ALWAYS[1], ALWAYS[2], ALWAYS[3]}, {});
        tables = WeaponMergeTables{};
        reads.reads.clear();
        reads.fail_name = failing;
        const auto counts = merge(list({1, 4}));
        ASSERT_FALSE(counts.has_value());
        EXPECT_EQ(counts.error().error.message(), "I/O error: Input/output error");
        // The first archive was counted only when its companion read.
        EXPECT_EQ(counts.error().counts.skins, 1u);
        EXPECT_EQ(counts.error().counts.archives, std::string_view(failing) == "07000600.bin" ? 1u : 0u);
        EXPECT_TRUE(level.skins.contains(0x05000012));
    }
}

TEST_F(WeaponMerge, ABrokenCompanionDirectoryFailsTheMergeKeepingWhatWasCounted) {
    const std::vector<std::uint8_t> broken(100, 0xEE);
    const auto rejected = BinArchive::parse(broken);
    ASSERT_FALSE(rejected.has_value());
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> with_broken = files();
    with_broken[1].second = broken;  // 07F00500.bin
    const test::WeaponDisc broken_disc(std::move(with_broken));
    // The index and the reader have to describe the same disc, so both are switched; the counting
    // wrapper stays in place.
    index = WeaponAssets::scan(broken_disc.iso(), 0);
    reads.inner = disc_archive_reader(broken_disc.iso(), broken_disc.files());

    const auto counts = merge(list({1, 2}));
    ASSERT_FALSE(counts.has_value());
    EXPECT_EQ(counts.error().error.message(), ReadError(rejected.error()).message());
    // Skins and skeletons come before the companion; the archive is counted only after it.
    EXPECT_EQ(counts.error().counts,
              (MergeCounts{.archives = 0, .skins = 2, .mesh_maps = 0, .skeletons = 1, .sequences = 0, .scripts = 0}));
    // The failure stops the later passes too: weapon 1's fire script would otherwise lead to
    // 07000800.bin.
    EXPECT_EQ(reads.reads, (std::vector<std::string>{"07000500.bin", "07F00500.bin"}));
    EXPECT_EQ(said, "");
    EXPECT_TRUE(level.skins.contains(0x05000012) && level.skins.contains(0x05000013));
    EXPECT_TRUE(tables.skeletons.contains(3));
    EXPECT_TRUE(tables.sequences.empty());
}

}  // namespace
}  // namespace gw
