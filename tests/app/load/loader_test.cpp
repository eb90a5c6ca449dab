/*
 * Runs the whole level loader against small disc images made for the tests and checks what it
 * returns, what it prints and which stages it marks. A test picks or alters the parts of a demo
 * disc, writes the image, and loads it through one helper that captures the printed text under a
 * stepping clock. From there the tests follow the start position, loadout, weapon merge, audio and
 * text inputs into the result, and check which losses end a load and which only print. The
 * thread's timeline outlives a single load, so tests that read it compare only the part their own
 * load added. A golden hash at the end guards the demo level as a whole.
 */
#include "app/load/loader.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/load/load_timeline.hpp"
#include "app/load/player_start.hpp"
#include "core/state_hash.hpp"
#include "support/app/demo_disc.hpp"
#include "support/disc/weapon_disc.hpp"
#include "support/level/archive_builder.hpp"
#include "support/scene/level_scene_kit.hpp"
#include "support/temp_dir.hpp"
#include "app/load/level_merges.hpp"
#include "formats/disc/iso9660.hpp"
#include "formats/level/levelbin.hpp"

namespace gw::app {
namespace loader_test {

namespace demo = test::demo;

// In the order the loader marks them. They begin with a digit, which is how the stage test tells
// them from the scene build's own marks, which begin with 'b'.
const std::vector<std::string> LOADER_LABELS{
    "01 iso open + FILES.BIN",       "02 archive read",
    "03 level+levelbin parse, skeletons, 07F sequences", "04 weapon-models merge",
    "05 weapon_data (ACTION.ELF)",   "06 skin merge + loadable packs",
    "07 scene build (Scene::build)", "08 woman + lang",
    "09 sound banks + streams",      "10 music + starts + loadout"};

// What one load returned, together with what it wrote to stderr meanwhile.
struct Loaded {
    std::expected<LoadedLevel, Error> result;
    std::string printed;
};

Loaded load_quietly(LoadRequest request) {
    // A new clock for each load gives two loads of the same level identical timings. With this
    // step the first stage lasts 0.001 s.
    test::SteppingClock clock(1'000'000);
    testing::internal::CaptureStderr();
    auto result = load_level(std::move(request), clock);
    // The capture has to be closed after every load, since gtest allows only one at a time. The
    // result is already held in a variable, so a failed load still hands back its text.
    return {std::move(result), testing::internal::GetCapturedStderr()};
}

// Sets only the image and the level name; a test changes the other fields of the returned request
// as it needs.
LoadRequest request_for(const std::filesystem::path& iso, std::string name = demo::LEVEL) {
    LoadRequest r;
    r.image_path = iso;
    r.level_name = std::move(name);
    return r;
}

// The demo disc, written once for the test program.
class DemoLoad : public testing::Test {
protected:
    // This image is shared between tests, so a test that needs other contents writes its own disc
    // to a temporary folder.
    static const std::filesystem::path& iso() { return test::shared_demo_disc(); }

    static Loaded load(std::string name = demo::LEVEL) { return load_quietly(request_for(iso(), std::move(name))); }

    // A disc of the demo parts with the level's starts replaced.
    static std::filesystem::path disc_with_starts(const test::TempDir& dir, const std::vector<test::DemoStart>& starts) {
        test::DemoDiscParts parts = test::demo_disc_parts();
        parts.level = test::demo_level_archive(starts);
        return test::write_demo_disc(dir, parts);
    }

private:
};

// The archive rebuilt entry by entry: `kind_of` maps each entry's kind, and
// `extra` entries follow the others.
std::vector<std::uint8_t> rebuilt(const std::vector<std::uint8_t>& archive, std::uint8_t (*kind_of)(std::uint8_t),
                                  const std::vector<std::pair<std::uint8_t, std::vector<std::uint8_t>>>& extra = {}) {
    // The archive passed in has to be a readable one; damage is added through `extra` or by
    // cutting the bytes afterwards.
    const auto dir = BinArchive::parse(archive);
    test::BinArchiveBuilder out;
    for (const BinEntry& e : dir->entries) {
        const Bytes bytes = BinArchive::entry_bytes(archive, e);
        out.add(e.name, kind_of(e.kind), {bytes.begin(), bytes.end()});
    }
    // These entries share one name, so they can be told apart only by their kind and place.
    for (const auto& [kind, bytes] : extra) out.add("extra", kind, bytes);
    return out.build().bytes;
}
// For callers that only want to append entries. `kind_of` is a plain function pointer, so it takes
// a function like this one or a lambda without captures.
std::uint8_t same_kind(std::uint8_t k) { return k; }

TEST(LoadLevelId, IdIsTheFirstEightCharactersInHexOrZero) {
    struct Row {
        std::string_view name;
        std::optional<std::uint32_t> id;
    };
    // A name whose first eight bytes are not eight whole characters has no id, while eight
    // characters that are not a hex number give 0, as "0700G014" does. A leading plus sign is
    // accepted: "+7000014" reads as 0x7000014, the same value as 0x07000014. Whatever follows the
    // eighth character is ignored.
    const std::vector<Row> rows{
        {"07000014.bin", 0x07000014},
        {"0700001a.BIN", 0x0700001A},
        {"+7000014.bin", 0x07000014 & 0x0FFFFFFF},
        {"0700G014.bin", 0},
        {"+", std::nullopt},
        {"0700001", std::nullopt},
        {"0700001\xC3\xA9.bin", std::nullopt},  // the eighth byte starts a two-byte character
        {"07000014", 0x07000014},
    };
    for (const Row& r : rows) EXPECT_EQ(load_level_id(r.name), r.id) << r.name;
}

TEST_F(DemoLoad, LoadsTheLevelInTenMarkedStagesWithTheBuildsMarksInside) {
    // Tests that ran earlier on this thread may have left entries, so the comparison starts at
    // this offset.
    const std::size_t before = thread_load_timeline().entries.size();
    Loaded l = load();
    ASSERT_TRUE(l.result) << l.result.error().message();
    const LoadedLevel& level = *l.result;
    // The load's own copy is exactly what the thread's list gained.
    const auto& thread = thread_load_timeline().entries;
    ASSERT_EQ(thread.size() - before, level.stage_timings.size());
    EXPECT_TRUE(std::equal(level.stage_timings.begin(), level.stage_timings.end(), thread.begin() + before));
    std::vector<std::string> loader_labels;
    std::size_t first_build_mark = 0, build_marks = 0;
    for (std::size_t k = 0; k < level.stage_timings.size(); ++k) {
        const std::string& label = level.stage_timings[k].first;
        // The scene build marks its own steps in the same list. They are set aside here so that
        // the ten loader labels can be compared as a plain list.
        if (label.size() > 2 && label[0] == 'b') {
            if (build_marks++ == 0) first_build_mark = k;
            continue;
        }
        loader_labels.push_back(label);
    }
    EXPECT_EQ(loader_labels, LOADER_LABELS);
    EXPECT_GT(build_marks, 0u);
    // A stage is marked when it ends. Stages 01 to 06 take indexes 0 to 5, so the build's first
    // mark is at 6 and the label of stage 07 comes after the last of them.
    EXPECT_EQ(first_build_mark, 6u);  // right after stage 06
    // Every stage of the stepping clock lasts a whole number of its steps.
    for (const auto& [label, seconds] : level.stage_timings) EXPECT_GT(seconds, 0.0) << label;
    EXPECT_EQ(level.stage_timings[0].second, 0.001);

    ASSERT_TRUE(level.scene.sim);
    EXPECT_TRUE(level.text_table);
    EXPECT_NE(l.printed.find("sound bank slot 0: 2 samples, 2 effects\n"), std::string::npos) << l.printed;
    EXPECT_NE(l.printed.find("07000001.bin (+ 07F00001.bin): \n"), std::string::npos) << l.printed;
    EXPECT_NE(l.printed.find("loadout: level 07000001 switch request "), std::string::npos) << l.printed;
    // This request names no weapons, so the merge has nothing to report.
    EXPECT_EQ(l.printed.find("weapon assets"), std::string::npos) << l.printed;
}

TEST_F(DemoLoad, EachLoadKeepsOnlyItsOwnEntriesOfTheThreadsTimeline) {
    Loaded first = load();
    Loaded second = load();
    ASSERT_TRUE(first.result && second.result);
    // Same level, same clock steps: the second load's copy equals the first's
    // and starts at its own first stage, while the thread's list holds both.
    EXPECT_EQ(second.result->stage_timings, first.result->stage_timings);
    EXPECT_EQ(second.result->stage_timings.front().first, LOADER_LABELS.front());
    const auto& thread = thread_load_timeline().entries;
    // At least twice, not exactly: other tests may have loaded on this thread before.
    ASSERT_GE(thread.size(), 2 * first.result->stage_timings.size());
    EXPECT_TRUE(std::equal(second.result->stage_timings.begin(), second.result->stage_timings.end(),
                           thread.end() - static_cast<std::ptrdiff_t>(second.result->stage_timings.size())));
}

// Nothing is carried over, so the gated start of the demo level does not qualify and the first
// start without a gate is taken.
TEST_F(DemoLoad, FirstLevelStartsAtTheFirstUngatedStartAndTheSimHoldsTheSpawnedBody) {
    Loaded l = load();
    ASSERT_TRUE(l.result) << l.result.error().message();
    const LoadedLevel& level = *l.result;
    // The body is reached through two optionals, and both must hold a value before the reference
    // below is formed.
    ASSERT_TRUE(level.scene.sim && level.scene.sim->local_slot.body);
    const world::Body& body = *level.scene.sim->local_slot.body;
    EXPECT_EQ(level.start.flag, 1u);
    EXPECT_EQ(level.start.position, (Vec3{demo::OPEN_X, 1, 0}));
    EXPECT_EQ(level.start.yaw, demo::START_YAW);
    EXPECT_EQ(body.spawn_mode, 4);
    EXPECT_EQ(body.gravity, -9.8f);
    EXPECT_EQ(body.spawn_pair, (std::array<float, 2>{1.0347f, 0.0f}));
    EXPECT_EQ(body.position.x, demo::OPEN_X);
}

TEST_F(DemoLoad, LoadoutOffersThePlacedWeaponsAndHolstersBeforeTheFirstDraw) {
    Loaded l = load();
    ASSERT_TRUE(l.result) << l.result.error().message();
    const LoadedLevel& level = *l.result;
    // Weapons 1 and 2 have their skins in the level, but the level's patch
    // gives weapon 1 another model: only weapon 2 is offered.
    std::vector<std::size_t> offered;
    // The index into `items` is the weapon number, and a value other than 0 marks the weapon as
    // offered.
    for (std::size_t n = 0; n < level.items.size(); ++n)
        if (level.items[n] != 0) offered.push_back(n);
    EXPECT_EQ(offered, (std::vector<std::size_t>{2}));
    const sim::Sim& sim = *level.scene.sim;
    // The weapon is not fixed here. The test requires only that the level, the simulation and the
    // printed line agree on it, and that it is neither 0 nor the holstered 71.
    const std::uint8_t w = level.switch_request;
    EXPECT_EQ(sim.player.weapon.requested, w);
    ASSERT_NE(w, 0);
    ASSERT_NE(w, 71);
    // The weapon is drawn from the holstered 71, whose slot differs: the draw waits.
    EXPECT_EQ(sim.player.weapon.current, 71);
    // The request is already set while the current weapon is still 71; the wait of 60 stands
    // between the two.
    EXPECT_EQ(level.pending_draw.delay, 60);
    std::size_t owned = 0;
    // The sum of the held entries is the number that the loadout line prints as owned weapons.
    for (const std::uint8_t held : sim.drones.inventory.held) owned += held;
    EXPECT_NE(l.printed.find(fmt::format("loadout: level 07000001 switch request {} ({} owned weapons, health 100, "
                                         "armour 0)\n",
                                         w, owned)),
              std::string::npos)
        << l.printed;
}

TEST_F(DemoLoad, TheLevelsWeaponPickUpLiesWhereItWasPlacedAndHoldsAnOfferedWeapon) {
    Loaded l = load();
    ASSERT_TRUE(l.result) << l.result.error().message();
    const sim::Sim& sim = *l.result->scene.sim;
    // Exactly one pick-up must exist before the first is read.
    ASSERT_EQ(sim.drones.pickups.size(), 1u);
    const ai::Pickup& p = sim.drones.pickups[0];
    EXPECT_EQ(p.kind, ai::PICKUP_WEAPON);
    EXPECT_EQ(p.weapon, demo::PICKUP_WEAPON);
    EXPECT_EQ(p.rounds, demo::PICKUP_ROUNDS);
    EXPECT_EQ(p.pick_state, 1);
    EXPECT_EQ(p.position(), (Vec3{demo::PICKUP_AT[0], demo::PICKUP_AT[1], demo::PICKUP_AT[2]}));
    // The weapon lying in the level must be among the offered ones, otherwise the player would
    // find a weapon that the loadout doesn't know.
    EXPECT_NE(l.result->items[demo::PICKUP_WEAPON], 0);
}

TEST_F(DemoLoad, ALevelWithoutWeaponsRequestsTheHandDrawnFromTheHolster) {
    // With no skins (kind 3) on either level of the disc no weapon is placed
    // nor merged in: nothing is offered or owned, and the request falls back
    // to the bare hand (weapon 1), still drawn from the holstered 71.
    auto without_skins = [](const std::vector<std::uint8_t>& archive) {
        // The entries are copied by hand because `rebuilt` can change an entry's kind but can't
        // leave an entry out.
        const auto entries = BinArchive::parse(archive);
        test::BinArchiveBuilder out;
        for (const BinEntry& e : entries->entries)
            if (e.kind != 3) {
                const Bytes bytes = BinArchive::entry_bytes(archive, e);
                out.add(e.name, e.kind, {bytes.begin(), bytes.end()});
            }
        return out.build().bytes;
    };
    test::DemoDiscParts parts = test::demo_disc_parts();
    parts.level = without_skins(parts.level);
    parts.front_end = without_skins(parts.front_end);
    test::TempDir dir;
    Loaded l = load_quietly(request_for(test::write_demo_disc(dir, parts)));
    ASSERT_TRUE(l.result) << l.result.error().message();
    const LoadedLevel& level = *l.result;
    ASSERT_TRUE(level.scene.sim);
    for (const std::uint8_t offered : level.items) EXPECT_EQ(offered, 0);
    EXPECT_EQ(level.switch_request, 1);
    EXPECT_EQ(level.scene.sim->player.weapon.requested, 1);
    EXPECT_EQ(level.scene.sim->player.weapon.current, 71);
    EXPECT_EQ(level.pending_draw.word, 0u);
    // The bare hand goes through the same wait as a real weapon.
    EXPECT_EQ(level.pending_draw.delay, 60);
    EXPECT_NE(l.printed.find("loadout: level 07000001 switch request 1 (0 owned weapons, health 100, armour 0)\n"),
              std::string::npos)
        << l.printed;
}

TEST_F(DemoLoad, CarriedChannelFivePicksTheGatedStartListedFirst) {
    objects::LevelCarry carry;
    // Each channel gets a value and a source. Only the gate's channel is set to 1, which is what
    // opens the gated start.
    carry.channel_values.assign(256, 0);
    carry.channel_sources.assign(256, 0);
    carry.channel_values[demo::GATE] = 1;
    carry.word = 0x1234;
    carry.extras = objects::CarryExtras{.ids = {7, 8}};
    // The block is 72 bytes long; reading its last byte, index 71, further down shows that the
    // copy reaches the end.
    carry.caller_block = std::vector<std::uint8_t>(72, 0xAB);
    LoadRequest r = request_for(iso());
    // The request holds only a pointer, so the carry must stay alive until the load returns.
    r.carry_over = &carry;
    Loaded l = load_quietly(std::move(r));
    ASSERT_TRUE(l.result) << l.result.error().message();
    EXPECT_EQ(l.result->start.position.x, demo::GATED_X);
    EXPECT_EQ(l.result->carried_word, 0x1234u);
    EXPECT_EQ(l.result->carried_ids, (std::vector<std::uint32_t>{7, 8}));
    EXPECT_EQ(l.result->carried_block[71], 0xAB);
    // Listed after an ungated start, the gated start is passed over.
    test::TempDir dir;
    // The same two starts in the other order. The gate is still open, but the search stops at the
    // first start that qualifies, and a start without a gate does.
    const auto iso2 = disc_with_starts(dir, {{.x = demo::OPEN_X}, {.x = demo::GATED_X, .gate = demo::GATE}});
    LoadRequest r2 = request_for(iso2);
    r2.carry_over = &carry;
    Loaded l2 = load_quietly(std::move(r2));
    ASSERT_TRUE(l2.result) << l2.result.error().message();
    EXPECT_EQ(l2.result->start.position.x, demo::OPEN_X);
}

TEST_F(DemoLoad, StartKindsShapeTheBodyAndMarkersAloneKeepTheBuiltBody) {
    struct Row {
        std::vector<test::DemoStart> starts;
        float gravity;
        std::uint8_t spawn_class, spawn_flag;
        std::array<float, 2> pair;
        bool placed;
    };
    // Start kind 2 gives a body without gravity and with spawn class 8. Kind 3 keeps the gravity
    // but sets the spawn flag and the pair 0.55 and 0.45. The last level holds only '-' markers,
    // so there is no start to place the player at.
    const std::vector<Row> rows{
        {{{.x = 6, .start_kind = 2}}, 0.0f, 8, 0, {1.0347f, 0.0f}, true},
        {{{.x = 6, .start_kind = 3}}, -9.8f, 0, 1, {0.55f, 0.45f}, true},
        {{{.x = 6, .kind = '-'}, {.x = 7, .kind = '-'}}, -9.8f, 0, 0, {1.0347f, 0.0f}, false},
    };
    for (const Row& row : rows) {
        // One folder for each row, kept until the load is done because the image lies in it.
        test::TempDir dir;
        Loaded l = load_quietly(request_for(disc_with_starts(dir, row.starts)));
        ASSERT_TRUE(l.result) << l.result.error().message();
        const sim::Sim& sim = *l.result->scene.sim;
        // The start's flag stays 0 when no start was chosen.
        EXPECT_EQ(l.result->start.flag != 0, row.placed);
        if (!row.placed) continue;
        const world::Body& body = *sim.local_slot.body;
        EXPECT_EQ(body.gravity, row.gravity);
        EXPECT_EQ(body.spawn_class, row.spawn_class);
        EXPECT_EQ(body.spawn_flag, row.spawn_flag);
        EXPECT_EQ(body.spawn_pair, row.pair);
    }
}

TEST_F(DemoLoad, LoadEndingFailuresReturnTheirTextAlone) {
    struct Row {
        std::string name;
        test::DemoDiscParts parts;
        std::string level;
        std::string error;
    };
    test::DemoDiscParts broken_archive = test::demo_disc_parts();
    // Cutting the archive to 100 bytes leaves data that the level reader refuses.
    broken_archive.level.resize(100);
    test::DemoDiscParts no_exe = test::demo_disc_parts();
    no_exe.executable = false;
    // "0700" has fewer than eight characters, so it gives no level id and is refused as a name.
    // "07000002.bin" is well formed but not on the disc, and that gives a different text.
    const std::vector<Row> rows{
        {"missing level", test::demo_disc_parts(), "07000002.bin", "no 07000002.bin in FILES.BIN"},
        {"short name", test::demo_disc_parts(), "0700", "level name 0700 is not a FILES.BIN level name"},
        {"no executable", no_exe, demo::LEVEL, "no ACTION.ELF"},
    };
    for (const Row& r : rows) {
        test::TempDir dir;
        Loaded l = load_quietly(request_for(test::write_demo_disc(dir, r.parts), r.level));
        ASSERT_FALSE(l.result) << r.name;
        EXPECT_EQ(l.result.error().message(), r.error) << r.name;
    }
    // The readers' own errors, unchanged: a damaged level archive, a
    // skeleton table that does not read, a damaged sequence archive.
    test::DemoDiscParts bad_skeleton = test::demo_disc_parts();
    // The archive itself still parses; only the added kind 6 entry, three bytes long, fails when
    // it is read as a skeleton table.
    bad_skeleton.level = rebuilt(bad_skeleton.level, same_kind, {{6, {1, 2, 3}}});
    test::DemoDiscParts bad_sequences = test::demo_disc_parts();
    bad_sequences.sequences.resize(40);
    const std::vector<std::uint8_t> bad_sequence_bytes = bad_sequences.sequences;
    // The expected text comes from running the reader on the same bytes. The test thus pins that
    // the loader passes the error on unchanged, not how the reader words it.
    auto skeleton_error = [&] {
        LoaderTables t;
        const auto dir = BinArchive::parse(bad_skeleton.level);
        return read_level_skeletons(bad_skeleton.level, *dir, t).error().message();
    };
    const std::vector<std::pair<test::DemoDiscParts, std::string>> damaged{
        {broken_archive, Level::parse(broken_archive.level).error().message()},
        {bad_skeleton, skeleton_error()},
        {bad_sequences, BinArchive::parse(bad_sequence_bytes).error().message()},
    };
    // These rows all load the default level, so only the damage to the disc can cause the failure.
    for (const auto& [parts, error] : damaged) {
        test::TempDir dir;
        Loaded l = load_quietly(request_for(test::write_demo_disc(dir, parts)));
        ASSERT_FALSE(l.result) << error;
        EXPECT_EQ(l.result.error().message(), error);
    }
}

TEST_F(DemoLoad, GuardAnimationTablesThatDoNotReadEndTheLoad) {
    test::DemoDiscParts parts = test::demo_disc_parts();
    // The executable is still on the disc but lacks the guard animation tables, so the load gets
    // past "no ACTION.ELF" and fails on the missing symbol.
    parts.guard_anim_tables = false;
    test::TempDir dir;
    Loaded l = load_quietly(request_for(test::write_demo_disc(dir, parts)));
    ASSERT_FALSE(l.result);
    EXPECT_EQ(l.result.error().message(), "ACTION.ELF has no symbol DroneAnimStates");
    // No loadout line means that the load stopped before the player was equipped.
    EXPECT_EQ(l.printed.find("loadout:"), std::string::npos) << l.printed;
}

TEST_F(DemoLoad, AFailingWeaponMergeEndsTheLoad) {
    // Weapon 3's skin is on another archive of the disc, whose sequence
    // companion does not read.
    test::WeaponArchiveSpec weapon;
    // Weapon 3's model id is the base plus 3, and the skin is built to go with the skeleton on the
    // line above.
    weapon.skeletons = {test::skeleton_of(3, 2)};
    weapon.skins = {test::skin_of(demo::WEAPON_MODEL_BASE + 3, 3, 2)};
    const std::vector<std::uint8_t> broken(100, 0xEE);
    test::DemoDiscParts parts = test::demo_disc_parts();
    // The companion's name is the archive's with F in bits 20 to 23: 07000500 goes with 07F00500.
    // Only the companion is damaged, so the skin can be found and the merge fails afterwards.
    parts.extra_archives = {{"07000500.bin", test::weapon_archive(weapon)}, {"07F00500.bin", broken}};
    test::TempDir dir;
    LoadRequest r = request_for(test::write_demo_disc(dir, parts));
    // Without this request the extra archives would not be merged and the load would not reach the
    // damaged one.
    r.weapon_models = {3};
    Loaded l = load_quietly(std::move(r));
    ASSERT_FALSE(l.result);
    // The loader returns the archive error wrapped as a ReadError, so the expected text is built
    // the same way.
    EXPECT_EQ(l.result.error().message(), ReadError(BinArchive::parse(broken).error()).message());
    EXPECT_EQ(l.printed.find("weapon assets: merged"), std::string::npos) << l.printed;
}

// The weapon index of the disc, kept in a folder of the test's own, with
// every read counted.
class CountedIndex final : public WeaponIndexSource {
public:
    explicit CountedIndex(std::filesystem::path folder) : folder_(std::move(folder)) {}
    // Counts the call and then does the real work, with this object's folder in place of any the
    // loader would choose.
    WeaponAssets load(const IsoImage& iso, const std::filesystem::path& image_path) override {
        ++reads;
        return WeaponAssets::load(iso, image_path, folder_);
    }
    // Counts calls to `load`, whether or not the index was already kept in the folder.
    int reads = 0;

private:
    std::filesystem::path folder_;
};

TEST_F(DemoLoad, OnlyAWeaponRequestReadsTheWeaponIndex) {
    struct Row {
        std::string name;
        bool all;
        std::vector<std::uint8_t> weapons;
        int reads;
    };
    const std::vector<Row> rows{
        {"no request", false, {}, 0},
        {"weapon 3", false, {3}, 1},
        {"every weapon", true, {}, 1},
    };
    for (const Row& row : rows) {
        // An empty folder for each row, so that no row finds an index left by the one before.
        const test::TempDir cache;
        CountedIndex index(cache.path());
        LoadRequest r = request_for(iso());
        r.weapon_models_all = row.all;
        r.weapon_models = row.weapons;
        test::SteppingClock clock;
        testing::internal::CaptureStderr();
        // Called directly, not through the helper, because the helper has no place for an index.
        // The capture is closed before the assertion so that a failure can't leave it open.
        const auto result = load_level(std::move(r), clock, index);
        const std::string printed = testing::internal::GetCapturedStderr();
        ASSERT_TRUE(result) << row.name << ": " << result.error().message();
        EXPECT_EQ(index.reads, row.reads) << row.name;
        // The merge line must be printed exactly when the index was read: a request for one weapon
        // and a request for every weapon read it once, an empty request not at all.
        EXPECT_EQ(printed.find("weapon assets: merged") != std::string::npos, row.reads > 0) << row.name << printed;
    }
}

TEST_F(DemoLoad, SceneWithoutSimSkipsAllOfStageTenButTheAudioLines) {
    test::DemoDiscParts parts = test::demo_disc_parts();
    // No part of kind 1: no primary part, so no simulation.
    parts.level = rebuilt(parts.level, [](std::uint8_t k) -> std::uint8_t { return k == 1 ? 0 : k; });
    test::TempDir dir;
    Loaded l = load_quietly(request_for(test::write_demo_disc(dir, parts)));
    ASSERT_TRUE(l.result) << l.result.error().message();
    EXPECT_FALSE(l.result->scene.sim);
    // The text table stays unset although the disc still has its texts, as it belongs to the work
    // that is skipped without a simulation.
    EXPECT_FALSE(l.result->text_table);
    EXPECT_TRUE(l.result->audio.map_music);  // kept for the audio start, applied to no simulation
    EXPECT_NE(l.printed.find("sound bank slot 0: "), std::string::npos) << l.printed;
    EXPECT_NE(l.printed.find("07000001.bin (+ 07F00001.bin): \n"), std::string::npos) << l.printed;
    EXPECT_EQ(l.printed.find("loadout:"), std::string::npos) << l.printed;
    // The last stage is marked even when most of it was skipped, so a timeline has the same final
    // label either way.
    EXPECT_EQ(l.result->stage_timings.back().first, LOADER_LABELS.back());
}

TEST_F(DemoLoad, OptionalLossesOnlyPrint) {
    test::DemoDiscParts parts = test::demo_disc_parts();
    // Texts and sound bank are lost together, and the load must still succeed, with one printed
    // line for each loss.
    parts.texts.clear();
    parts.sound_bank = false;
    test::TempDir dir;
    Loaded l = load_quietly(request_for(test::write_demo_disc(dir, parts)));
    ASSERT_TRUE(l.result) << l.result.error().message();
    EXPECT_FALSE(l.result->text_table);
    EXPECT_FALSE(l.result->audio.level_bank);
    EXPECT_NE(l.printed.find("no USATxt.dat in FILES.BIN — HUD labels/messages blank\n"), std::string::npos);
    EXPECT_NE(l.printed.find("no sound bank\n"), std::string::npos);
}

TEST_F(DemoLoad, ArenaLoadsGetTheMultiplayerPatch) {
    LoadRequest r = request_for(iso());
    r.arena = true;
    Loaded arena = load_quietly(std::move(r));
    ASSERT_TRUE(arena.result) << arena.result.error().message();
    ASSERT_TRUE(arena.result->scene.sim && arena.result->scene.sim->weapons);
    EXPECT_EQ(arena.result->scene.sim->weapons->model_id(1), 0x050000B0u);
    // The plain load is the control: without the patch, weapon 1 must have some other model,
    // otherwise the check above would prove nothing.
    Loaded plain = load();
    ASSERT_TRUE(plain.result);
    EXPECT_NE(plain.result->scene.sim->weapons->model_id(1), 0x050000B0u);
}

TEST_F(DemoLoad, TheLevelsEffectAndVoiceTablesReachTheSim) {
    Loaded l = load();
    ASSERT_TRUE(l.result) << l.result.error().message();
    const sim::LevelTables& t = l.result->scene.sim->level_tables;
    // Each table is checked for presence before it is dereferenced below.
    ASSERT_TRUE(t.sounds && t.surfaces && t.speech_lines);
    EXPECT_EQ((*t.surfaces)[3].impact_sound, 0x23);
    EXPECT_EQ((*t.surfaces)[3].landing_sound, 0x43);
    EXPECT_EQ((*t.surfaces)[3].effect_a, 4u);
    EXPECT_EQ((*t.speech_lines)[2].sound, 0x12u);
    EXPECT_EQ((*t.speech_lines)[2].cooldown, 30u);
    EXPECT_EQ((*t.sounds)[1].inner, 2.0f);
    // The accessor must show as many lines as the stored table, so users of either see the same
    // list.
    EXPECT_EQ(sim::speech_lines(*l.result->scene.sim).size(), t.speech_lines->size());
}

TEST_F(DemoLoad, FrontEndLevelLoads) {
    // The second level on the disc loads by its own name and pairs with its own companion,
    // 07F00048.bin.
    Loaded l = load(demo::FRONT_END);
    ASSERT_TRUE(l.result) << l.result.error().message();
    EXPECT_NE(l.printed.find("07000048.bin (+ 07F00048.bin): \n"), std::string::npos) << l.printed;
}

TEST_F(DemoLoad, WomanSourceNeedsTheTextureAndAKind16Entry) {
    Loaded l = load();
    ASSERT_TRUE(l.result) << l.result.error().message();
    ASSERT_TRUE(l.result->woman_source);
    const WomanSource& w = *l.result->woman_source;
    EXPECT_EQ(w.data, (std::vector<std::uint8_t>{1, 0, 0, 0, 0x80, 0x40, 0, 0}));
    // 8 times 8 makes 64, one byte for each texel.
    EXPECT_EQ(w.frame.size(), 64u);  // frame 0 of the 8 × 8 texture
    EXPECT_FALSE(w.colours.empty());
    // The picture is made from it with its first frame decoded: a zero run of
    // 256, an empty copy group and a zero run past the frame's end.
    ASSERT_TRUE(l.result->woman);
    EXPECT_EQ(l.result->woman->frame_number(), 1u);
    EXPECT_EQ(l.result->woman->cursor(), 6u);
    // The front-end level has the texture but no kind-16 entry.
    Loaded front = load(demo::FRONT_END);
    ASSERT_TRUE(front.result) << front.result.error().message();
    // The texture alone is not enough. Without the data entry there is no source, and without a
    // source no picture is made.
    EXPECT_FALSE(front.result->woman_source);
    EXPECT_FALSE(front.result->woman);
}

// The scene's hash (the scene kit's) with the loader's own groups; the stage
// times and the audio inputs' bytes stay out (the times are the clock's).
std::uint64_t loaded_level_hash(const LoadedLevel& l) {
    // The golden value below depends on the set of fields added here, so adding or removing one
    // changes it even when the loader behaves as before.
    StateHash h;
    h.add(test::scene_hash(l.scene));
    // Of the carried ids only their presence goes in, not the ids themselves.
    h.add(l.carried_ids.has_value()).add(l.carried_word).add(l.carried_block).add(l.mission_state).add(l.items);
    h.add(l.switch_request).add(l.pending_draw.word).add(l.pending_draw.delay);
    h.add(l.text_table.has_value()).add(l.woman_source.has_value());
    h.add(l.start.flag).add(l.start.position).add(l.start.yaw).add(l.sound_entry_hold);
    // Whether the level's sound entry was applied: the director holds the map records.
    h.add(l.scene.sim.has_value() && !l.scene.sim->drones.music_director.maps.empty());
    // The count is widened to 64 bits so that the hash input has the same size on each platform.
    h.add(l.audio.level_bank.has_value()).add(static_cast<std::uint64_t>(l.audio.other_banks.size()));
    h.add(l.audio.map_music.has_value()).add(l.audio.level_music.has_value());
    return h.value();
}

// The demo level as the loader leaves it: the scene's state hash plus the
// loader's own groups (carry, start, loadout, text table, audio inputs).
// Re-freeze only with a commit that names the behaviour that changed.
constexpr std::uint64_t DEMO_LEVEL_GOLDEN = 0xacf0a5b7f97671b4;

TEST_F(DemoLoad, DemoLevelGolden) {
    Loaded l = load();
    ASSERT_TRUE(l.result) << l.result.error().message();
    // On a mismatch the new hash is printed in hex, the form in which the constant is written.
    EXPECT_EQ(loaded_level_hash(*l.result), DEMO_LEVEL_GOLDEN) << std::hex << loaded_level_hash(*l.result);
}

}  // namespace loader_test
}  // namespace gw::app
