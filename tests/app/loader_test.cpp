/*
 * Runs load_level end to end over a generated disc image and checks what comes out: the stage
 * marks, the chosen start and the body spawned there, the tables handed to the sim, and which
 * damage ends a load and which only prints. The fixture writes one demo disc for the suite; tests
 * that need another disc write it into a temp directory of their own. Every load goes through
 * load_quietly, which supplies a stepping clock and captures stderr, so that timings and printed
 * lines can be compared exactly. The level id parser is tested apart, without a disc.
 */
#include "app/loader.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/load_timeline.hpp"
#include "app/player_start.hpp"
#include "core/state_hash.hpp"
#include "support/app/demo_disc.hpp"
#include "support/level/archive_builder.hpp"
#include "support/scene/level_scene_kit.hpp"
#include "support/temp_dir.hpp"

namespace gw::app {
namespace {

namespace demo = test::demo;

// Compared whole and in order, so a stage that is renamed, added or moved in the loader must be
// changed here too. Each label starts with a digit, which is how the timeline test tells them from
// the build's marks.
const std::vector<std::string> LOADER_LABELS{
    "01 iso open + FILES.BIN",       "02 archive read",
    "03 level+levelbin parse, skeletons, 07F sequences", "04 weapon-models merge",
    "05 weapon_data (ACTION.ELF)",   "06 skin merge + loadable packs",
    "07 scene build (Scene::build)", "08 woman + lang",
    "09 sound banks + streams",      "10 music + starts + loadout"};

struct Loaded {
    std::expected<LoadedLevel, Error> result;
    std::string printed;
};

// The capture brackets the load alone and is ended before any assertion runs. GoogleTest allows
// one stderr capture at a time, so a test must not start its own around this call.
Loaded load_quietly(LoadRequest request) {
    test::SteppingClock clock(1'000'000);
    testing::internal::CaptureStderr();
    auto result = load_level(std::move(request), clock);
    return {std::move(result), testing::internal::GetCapturedStderr()};
}

// Fields other than the image and the name keep their defaults; tests set carry_over or arena on
// the returned request.
LoadRequest request_for(const std::filesystem::path& iso, std::string name = demo::LEVEL) {
    LoadRequest r;
    r.image_path = iso;
    r.level_name = std::move(name);
    return r;
}

// The demo disc, written once for the suite.
class DemoLoad : public testing::Test {
protected:
    // GoogleTest calls this once, before the suite's first test. The directory must exist before
    // the disc is written into it.
    static void SetUpTestSuite() {
        dir_ = new test::TempDir;
        iso_ = new std::filesystem::path(test::write_demo_disc(*dir_));
    }
    static void TearDownTestSuite() {
        delete iso_;
        delete dir_;
    }
    // Dereferences the suite's pointer, so it can be called only between the set-up and the
    // tear-down.
    static const std::filesystem::path& iso() { return *iso_; }

    static Loaded load(std::string name = demo::LEVEL) { return load_quietly(request_for(iso(), std::move(name))); }

    // A disc of the demo parts with the level's starts replaced.
    static std::filesystem::path disc_with_starts(const test::TempDir& dir, const std::vector<test::DemoStart>& starts) {
        // Only the level archive differs from the demo disc, so a changed result comes from the
        // starts. The image lies in the caller's directory, which has to outlive the load.
        test::DemoDiscParts parts = test::demo_disc_parts();
        parts.level = test::demo_level_archive(starts);
        return test::write_demo_disc(dir, parts);
    }

private:
    static inline test::TempDir* dir_ = nullptr;
    static inline std::filesystem::path* iso_ = nullptr;
};

// Two kinds of bad name are kept apart. With no eight whole characters to cut, as in the seven of
// "0700001", there is no id at all; eight characters that are not hex, as in "0700G014", give id
// 0. A leading plus is read as a sign: "+7000014" is 0x7000014, the same id as "07000014", and the
// mask in its row changes nothing.
TEST(LoadLevelId, IdIsTheFirstEightCharactersInHexOrZero) {
    struct Row {
        std::string_view name;
        std::optional<std::uint32_t> id;
    };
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
    // The thread's list keeps the entries of earlier loads, so the size is noted first and only
    // the tail added by this load is compared.
    const std::size_t before = thread_load_timeline().entries.size();
    Loaded l = load();
    ASSERT_TRUE(l.result) << l.result.error().message();
    const LoadedLevel& level = *l.result;
    // The load's own copy is exactly what the thread's list gained.
    const auto& thread = thread_load_timeline().entries;
    // Has to stop the test on a mismatch: the std::equal below reads this many entries from the
    // thread's list and would run past its end if fewer had been added.
    ASSERT_EQ(thread.size() - before, level.stage_timings.size());
    EXPECT_TRUE(std::equal(level.stage_timings.begin(), level.stage_timings.end(), thread.begin() + before));
    std::vector<std::string> loader_labels;
    std::size_t first_build_mark = 0, build_marks = 0;
    for (std::size_t k = 0; k < level.stage_timings.size(); ++k) {
        const std::string& label = level.stage_timings[k].first;
        // Labels starting with 'b' are the scene build's own marks. They are counted and left out,
        // while k still counts every entry, so first_build_mark is a position in the full list.
        if (label.size() > 2 && label[0] == 'b') {
            if (build_marks++ == 0) first_build_mark = k;
            continue;
        }
        loader_labels.push_back(label);
    }
    EXPECT_EQ(loader_labels, LOADER_LABELS);
    EXPECT_GT(build_marks, 0u);
    // Stages 01 to 06 fill positions 0 to 5, so the first build mark is at 6. The entry of stage
    // 07 therefore comes after marks made inside it: a stage is entered in the list when it ends.
    EXPECT_EQ(first_build_mark, 6u);  // right after stage 06
    // Every stage of the stepping clock lasts a whole number of its steps.
    for (const auto& [label, seconds] : level.stage_timings) EXPECT_GT(seconds, 0.0) << label;
    EXPECT_EQ(level.stage_timings[0].second, 0.001);

    ASSERT_TRUE(level.scene.sim);
    EXPECT_TRUE(level.text_table);
    EXPECT_NE(l.printed.find("sound bank slot 0: 1 samples, 1 effects\n"), std::string::npos) << l.printed;
    EXPECT_NE(l.printed.find("07000001.bin (+ 07F00001.bin): \n"), std::string::npos) << l.printed;
    EXPECT_NE(l.printed.find("loadout: level 07000001 switch request "), std::string::npos) << l.printed;
    // Unlike the checks above, this one wants npos: the text must not have been printed.
    EXPECT_EQ(l.printed.find("weapon assets"), std::string::npos) << l.printed;
}

// Without a carry no gate is open, so the gated start is passed over although the demo disc lists
// it first.
TEST_F(DemoLoad, FirstLevelStartsAtTheFirstUngatedStartAndTheSimHoldsTheSpawnedBody) {
    Loaded l = load();
    ASSERT_TRUE(l.result) << l.result.error().message();
    const LoadedLevel& level = *l.result;
    ASSERT_TRUE(level.scene.sim && level.scene.sim->local_slot.body);
    const world::Body& body = *level.scene.sim->local_slot.body;
    EXPECT_EQ(level.start.flag, 1u);
    EXPECT_EQ(level.start.position, (Vec3{demo::OPEN_X, 1, 0}));
    EXPECT_EQ(level.start.yaw, 0.25f);
    EXPECT_EQ(body.spawn_mode, 4);
    EXPECT_EQ(body.gravity, -9.8f);
    EXPECT_EQ(body.spawn_pair, (std::array<float, 2>{1.0347f, 0.0f}));
    EXPECT_EQ(body.position.x, demo::OPEN_X);
}

TEST_F(DemoLoad, CarriedChannelFivePicksTheGatedStartListedFirst) {
    objects::LevelCarry carry;
    // Both lists need their 256 entries before a channel is set by index below.
    carry.channel_values.assign(256, 0);
    carry.channel_sources.assign(256, 0);
    carry.channel_values[demo::GATE] = 1;
    carry.word = 0x1234;
    carry.extras = objects::CarryExtras{.ids = {7, 8}};
    carry.caller_block = std::vector<std::uint8_t>(72, 0xAB);
    LoadRequest r = request_for(iso());
    // The request holds only a pointer, so the carry must live until the load returns. The same
    // carry serves the second load, where only the order of the starts differs.
    r.carry_over = &carry;
    Loaded l = load_quietly(std::move(r));
    ASSERT_TRUE(l.result) << l.result.error().message();
    EXPECT_EQ(l.result->start.position.x, demo::GATED_X);
    EXPECT_EQ(l.result->carried_word, 0x1234u);
    EXPECT_EQ(l.result->carried_ids, (std::vector<std::uint32_t>{7, 8}));
    // Index 71 is the last of the block's 72 bytes, so a copy cut short would show here.
    EXPECT_EQ(l.result->carried_block[71], 0xAB);
    // Listed after an ungated start, the gated start is passed over.
    test::TempDir dir;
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
    // Against the first level's values (gravity -9.8, pair 1.0347 and 0), start kind 2 changes the
    // gravity and the class, and kind 3 the flag and the pair. Entries of kind '-' are markers and
    // are not taken as starts.
    const std::vector<Row> rows{
        {{{.x = 6, .start_kind = 2}}, 0.0f, 8, 0, {1.0347f, 0.0f}, true},
        {{{.x = 6, .start_kind = 3}}, -9.8f, 0, 1, {0.55f, 0.45f}, true},
        {{{.x = 6, .kind = '-'}, {.x = 7, .kind = '-'}}, -9.8f, 0, 0, {1.0347f, 0.0f}, false},
    };
    for (const Row& row : rows) {
        test::TempDir dir;
        Loaded l = load_quietly(request_for(disc_with_starts(dir, row.starts)));
        ASSERT_TRUE(l.result) << l.result.error().message();
        const sim::Sim& sim = *l.result->scene.sim;
        // A flag of 0 means that no start was taken; the row's remaining values are compared only
        // for a placed body.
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
    broken_archive.level.resize(100);
    test::DemoDiscParts no_exe = test::demo_disc_parts();
    no_exe.executable = false;
    // "07000002.bin" is well formed and fails only at the lookup in the archive, while "0700" is
    // shorter than the eight characters an id needs and is turned down as a name.
    const std::vector<Row> rows{
        {"missing level", test::demo_disc_parts(), "07000002.bin", "no 07000002.bin in FILES.BIN"},
        {"short name", test::demo_disc_parts(), "0700", "level name 0700 is not a FILES.BIN level name"},
        {"no executable", no_exe, demo::LEVEL, "no ACTION.ELF"},
    };
    for (const Row& r : rows) {
        test::TempDir dir;
        Loaded l = load_quietly(request_for(test::write_demo_disc(dir, r.parts), r.level));
        // Must end the test when the load succeeds, since error() may not be called on a result
        // that holds a value.
        ASSERT_FALSE(l.result) << r.name;
        EXPECT_EQ(l.result.error().message(), r.error) << r.name;
    }
    test::TempDir dir;
    Loaded l = load_quietly(request_for(test::write_demo_disc(dir, broken_archive)));
    // For the archive cut to 100 bytes only the failure is required, not its wording.
    ASSERT_FALSE(l.result);
}

// Missing texts and a missing sound bank leave their fields empty and print a line each, but the
// load still succeeds, unlike one without the executable.
TEST_F(DemoLoad, OptionalLossesOnlyPrint) {
    test::DemoDiscParts parts = test::demo_disc_parts();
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
    Loaded plain = load();
    ASSERT_TRUE(plain.result);
    // The plain load of the same disc must give another id, which shows that the value above comes
    // from the arena flag and not from the disc.
    EXPECT_NE(plain.result->scene.sim->weapons->model_id(1), 0x050000B0u);
}

TEST_F(DemoLoad, TheLevelsEffectAndVoiceTablesReachTheSim) {
    Loaded l = load();
    ASSERT_TRUE(l.result) << l.result.error().message();
    const sim::LevelTables& t = l.result->scene.sim->level_tables;
    // The tables are reached through pointers or optionals, so all three are checked before being
    // dereferenced.
    ASSERT_TRUE(t.sounds && t.surfaces && t.speech_lines);
    EXPECT_EQ((*t.surfaces)[3].impact_sound, 0x23);
    EXPECT_EQ((*t.surfaces)[3].landing_sound, 0x43);
    EXPECT_EQ((*t.surfaces)[3].effect_a, 4u);
    EXPECT_EQ((*t.speech_lines)[2].sound, 0x12u);
    EXPECT_EQ((*t.speech_lines)[2].cooldown, 30u);
    EXPECT_EQ((*t.sounds)[1].inner, 2.0f);
    // The sim's accessor must yield as many lines as the level's own table holds.
    EXPECT_EQ(sim::speech_lines(*l.result->scene.sim).size(), t.speech_lines->size());
}

TEST_F(DemoLoad, FrontEndLevelLoads) {
    Loaded l = load(demo::FRONT_END);
    ASSERT_TRUE(l.result) << l.result.error().message();
    // The companion's name follows the level's: 07000048 goes with 07F00048 as 07000001 goes with
    // 07F00001.
    EXPECT_NE(l.printed.find("07000048.bin (+ 07F00048.bin): \n"), std::string::npos) << l.printed;
}

}  // namespace
}  // namespace gw::app
