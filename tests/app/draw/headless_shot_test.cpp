// The pieces of the headless shot that act on the level before its picture:
// the page's animated picture, the tick switches and the input aids.
#include "app/draw/headless_shot.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/sim/sim.hpp"
#include "game/sim/weapon_upkeep.hpp"
#include "render/renderer.hpp"
#include "support/exe/weapon_records.hpp"
#include "support/scene/character_kit.hpp"
#include "support/scene/regression_kit.hpp"
#include "support/scoped_variable.hpp"

namespace gw::app {
namespace headless_shot_test {

// Checks the shot's pieces against tables of rows, comparing what they leave in a level, in a
// tick's input or in the lines they print. Switches come either from environment variables or from
// a struct filled by hand, and then steer the ticks run on a level. The tests that run ticks start
// from a newly built patrol level, because the ticks change its simulation. Aids that alter the
// level have to be applied before its ticks run. Printed lines arrive through a callback, so the
// tests can compare their text and number exactly.
render::Woman plain_woman() {
    // The frame starts out filled with index 1 and the runs write index 2, so these two entries
    // need different colours. With equal ones a stepped picture would convert to the same pixels
    // as an unstepped one, and a missing step would go unnoticed.
    std::vector<std::array<std::uint8_t, 4>> palette(4, {0, 0, 0, 0});
    palette[1] = {10, 20, 30, 255};
    palette[2] = {40, 50, 60, 255};
    // Runs that rewrite the frame with index 2, so the frames differ.
    return render::Woman::create(std::vector<std::uint8_t>(64, 2), std::vector<std::uint8_t>(render::Woman::FRAME_SIZE, 1),
                                 palette);
}

TEST(HeadlessShot, APageDrawsTheAnimatedPictureIntoItsTextureWhenTheSizesMatch) {
    struct Row {
        const char* page;
        bool with_picture;
        // Four bytes a pixel. The row that is 4 bytes short is a texture lacking a single pixel,
        // which must be left as it was rather than filled in part.
        std::size_t texture_bytes;
        bool replaced;
    };
    const std::vector<Row> rows = {
        {"results", true, 4 * render::Woman::FRAME_SIZE, true},
        {"failed", true, 4 * render::Woman::FRAME_SIZE, true},
        {"pause", true, 4 * render::Woman::FRAME_SIZE, true},
        {"pause", false, 4 * render::Woman::FRAME_SIZE, false},
        {"results", true, 4 * render::Woman::FRAME_SIZE - 4, false},
        {"title", true, 4 * render::Woman::FRAME_SIZE, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.page) + (row.with_picture ? " with" : " without"));
        LoadedLevel level;
        // The filler 7 occurs in none of the palette's colours, so an untouched texture cannot be
        // mistaken for a drawn picture.
        const std::vector<std::uint8_t> before(row.texture_bytes, 7);
        scene::DecodedTexture texture;
        texture.pixels = before;
        // The first texture has the same size but another id and must keep its bytes. The
        // picture's texture therefore has to be found by its id, not by its place in the list or
        // its size.
        level.scene.named_textures = {{0x030000DAu, texture}, {render::WOMAN_TEXTURE_ID, texture}};
        if (row.with_picture) level.woman = plain_woman();
        animate_page_picture(level, row.page, 3);

        // A second picture built from the same data is stepped as many times as the call above
        // asks for, so the pixels match only if the page's picture advanced exactly three steps.
        render::Woman expected = plain_woman();
        for (int i = 0; i < 3; ++i) expected.step();
        EXPECT_EQ(level.scene.named_textures[0].second.pixels, before);
        EXPECT_EQ(level.scene.named_textures[1].second.pixels, row.replaced ? expected.to_rgba() : before);
    }
}

TEST(HeadlessShot, TheDebrisProbeLinesItsModelsUpAcrossThePointWithItsFade) {
    struct Row {
        std::optional<std::string> models, fade;
        std::vector<std::uint32_t> want_models;
        std::uint8_t want_fade;
    };
    const std::vector<std::uint32_t> defaults = {0x02000414, 0x02000415, 0x02000416, 0x0200041B};
    // Model ids are hexadecimal with or without 0x, and spaces after a comma are allowed. One
    // unreadable id discards the whole list: "0x02000500,zz" gives the four defaults, not one
    // model. The fade is a decimal number from 0 to 255, and 256 or -1 falls back to 255 instead
    // of wrapping or being clamped to the nearer end.
    const std::vector<Row> rows = {
        {std::nullopt, std::nullopt, defaults, 255},
        {"0x02000500, 02000501", "80", {0x02000500, 0x02000501}, 80},
        {"0x02000500,zz", "256", defaults, 255},
        {"", "-1", defaults, 255},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.models.value_or("(unset)"));
        EXPECT_EQ(debris_probe_models(row.models), row.want_models);
        EXPECT_EQ(debris_probe_fade(row.fade), row.want_fade);
    }
    sim::Sim s;
    place_debris_probe(s, {1.0f, 2.0f, 3.0f}, defaults, 90);
    ASSERT_EQ(s.drones.effects.debris.size(), 4u);
    // The models stand 0.3 apart, centred on the point's x. For four of them at x = 1 the first is
    // at 1 - 1.5 * 0.3 = 0.55 and the last at 1 + 1.5 * 0.3 = 1.45.
    const std::vector<float> xs = {0.55f, 0.85f, 1.15f, 1.45f};
    for (std::size_t i = 0; i < 4; ++i) {
        const objects::Debris& d = s.drones.effects.debris[i];
        EXPECT_NEAR(d.position.x, xs[i], 1e-6f);
        EXPECT_EQ(d.position.y, 2.0f);
        EXPECT_EQ(d.position.z, 3.0f);
        EXPECT_EQ(d.model, defaults[i]);
        EXPECT_EQ(d.alpha, 90);
    }
}

TEST(HeadlessShot, TickSwitchesReadTheirEntriesAndSkipWhatDoesNotRead) {
    struct Row {
        const char* name;
        const char* value;
        // A pointer to member names the list that the variable should fill, so one loop can check
        // switches that live in different fields.
        std::vector<TickTarget> ShotTickSwitches::*list;
        std::vector<TickTarget> want;
    };
    // Entries are tick:target pairs. Unlike the debris model list, a bad entry drops out alone: of
    // "3, x:1, 4:-1, 5:1" the pair 5:1 survives. Empty entries are skipped and a leading plus is
    // accepted. 4294967296 is one more than 32 unsigned bits hold, and its entry is dropped rather
    // than wrapped round to tick 0.
    const std::vector<Row> rows = {
        {"GW_GUARD_DOWN_AT", "3:0, 9:2", &ShotTickSwitches::guard_down_at, {{3, 0}, {9, 2}}},
        {"GW_GUARD_DOWN_AT", "3, x:1, 4:-1, 5:1", &ShotTickSwitches::guard_down_at, {{5, 1}}},
        {"GW_INSTALL_AT", "+7:12", &ShotTickSwitches::install_at, {{7, 12}}},
        {"GW_UNLOCK_AT", "1:0,,2:1", &ShotTickSwitches::unlock_at, {{1, 0}, {2, 1}}},
        {"GW_BREAK_AT", "4294967296:1", &ShotTickSwitches::break_at, {}},
        {"GW_EMITTER_AT", "", &ShotTickSwitches::emitter_at, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.name) + "=" + row.value);
        const test::ScopedVariable v(row.name, row.value);
        EXPECT_EQ(ShotTickSwitches::from_environment().*row.list, row.want);
    }

    struct Charge {
        const char* value;
        std::optional<SatchelCharge> want;
    };
    // Three numbers are a position and leave the fuse at its default of 600; a fourth sets the
    // fuse. Any other count, or one unreadable number, yields no charge at all.
    const std::vector<Charge> charges = {
        {"1,2.5,-3", SatchelCharge{{1.0f, 2.5f, -3.0f}, 600.0f}},
        {"1,2,3,90", SatchelCharge{{1.0f, 2.0f, 3.0f}, 90.0f}},
        {"1,2", std::nullopt},
        {"1,2,3,4,5", std::nullopt},
        {"1,x,3", std::nullopt},
    };
    for (const Charge& row : charges) {
        SCOPED_TRACE(row.value);
        const test::ScopedVariable v("GW_LASER_FLOAT", row.value);
        EXPECT_EQ(ShotTickSwitches::from_environment().laser_float, row.want);
    }

    struct Sweep {
        const char* fwd;
        const char* sweep;
        std::optional<std::int32_t> forward;
        std::optional<AimSweep> want;
    };
    // The two variables are read independently, so the second row keeps its forward value while
    // its sweep is refused. A sweep needs exactly three whole numbers, of which the last may be
    // negative but the first may not. A forward value of 1.5 is refused, not cut down to 1.
    const std::vector<Sweep> sweeps = {
        {"50", "2,4,-30", 50, AimSweep{2, 4, -30}},
        {"-100", "2,4", -100, std::nullopt},
        {"1.5", "2,4,5,6", std::nullopt, std::nullopt},
        {"x", "-1,4,5", std::nullopt, std::nullopt},
    };
    for (const Sweep& row : sweeps) {
        SCOPED_TRACE(std::string(row.fwd) + " / " + row.sweep);
        const test::ScopedVariable fwd("GW_FWD", row.fwd);
        const test::ScopedVariable sweep("GW_AIM_SWEEP", row.sweep);
        const ShotTickSwitches s = ShotTickSwitches::from_environment();
        EXPECT_EQ(s.forward, row.forward);
        EXPECT_EQ(s.aim_sweep, row.want);
    }
}

TEST(HeadlessShot, TheAidsShapeEachTicksInputOnlyAtTheirTicks) {
    ShotInputAids aids;
    aids.pull = {2};
    aids.mode = {3};
    aids.strafe = 1.0f;
    ShotTickSwitches switches;
    switches.jump_at = {3};
    switches.forward = 50;
    switches.turn = -20;
    // The sweep covers ticks 2 to 3, both included, and its amount is in thousandths: 40 becomes
    // 0.04 in the last analog value. The turn is scaled alike, from -20 to -0.02, but holds on all
    // four ticks. Ticks 1 and 4 lie just outside the sweep and catch a bound that is off by one.
    switches.aim_sweep = AimSweep{2, 3, 40};
    using In = sim::TickInput;
    struct Row {
        std::uint64_t tick;
        bool zoom;
        std::array<float, 4> analog;
        std::uint8_t fire, space, aim;
        std::uint16_t buttons;
    };
    const std::uint16_t mode_bit = 1u << sim::weapon_control::SECOND_SWITCH;
    const std::vector<Row> rows = {
        {1, false, {0.5f, 1.0f, -0.02f, 0.0f}, 0, 0, 0, 0},
        {2, false, {0.5f, 1.0f, -0.02f, 0.04f}, 1, 0, 0, 0},
        {3, true, {0.5f, 1.0f, -0.02f, 0.04f}, 0, 1, 1, mode_bit},
        {4, true, {0.5f, 1.0f, -0.02f, 0.0f}, 0, 0, 1, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.tick);
        // Zoom is a plain held state rather than a list of ticks, so the row sets it anew. While
        // it is held, both aim bytes are down.
        aids.zoom_hold = row.zoom;
        const In in = shot_tick_input(row.tick, aids, switches);
        EXPECT_EQ(in.analog, row.analog);
        EXPECT_EQ(in.button_bytes[In::FIRE], row.fire);
        EXPECT_EQ(in.button_bytes[In::SPACE], row.space);
        EXPECT_EQ(in.button_bytes[In::AIM], row.aim);
        EXPECT_EQ(in.button_bytes[In::AIM + 1], row.aim);
        EXPECT_EQ(in.buttons, row.buttons);
    }
    // Nothing set: the input stays empty.
    EXPECT_EQ(shot_tick_input(2, {}, {}), In{});
}

LoadedLevel patrol_level() {
    // The description is made once and shared, while the scene is built anew on each call, so
    // ticks run in one case cannot carry over into the next.
    static const test::RegressionLevel level = test::patrol_mission_level();
    LoadedLevel loaded;
    loaded.scene = test::build_regression(level);
    return loaded;
}

TEST(HeadlessShot, HeldGuardsStandWhereTheyAreWhileTheOthersWalk) {
    GameOptions held;
    held.hold_npcs = true;
    // The run without holding comes first to prove that this guard does move within 120 ticks.
    // Without it the held case would also pass for a guard that never walks.
    for (const bool hold : {false, true}) {
        SCOPED_TRACE(hold);
        LoadedLevel level = patrol_level();
        ASSERT_TRUE(level.scene.sim);
        apply_shot_aids(level, hold ? held : GameOptions{});
        // This has to be a copy, not a reference: the ticks rewrite the guard's position, and a
        // reference would make start and end equal in both cases.
        const Vec3 start = level.scene.sim->drones.guards[test::regression::PATROL_GUARD].pos;
        run_shot_ticks(level, 120, {}, {}, [](std::string_view) {});
        const Vec3 end = level.scene.sim->drones.guards[test::regression::PATROL_GUARD].pos;
        EXPECT_EQ(start == end, hold) << end.x << " " << end.z;
    }
}

TEST(HeadlessShot, SwitchesActAtTheirTicksAndPrintTheirLines) {
    LoadedLevel level = patrol_level();
    ASSERT_TRUE(level.scene.sim);
    sim::Sim& s = *level.scene.sim;
    // The switches below address breakable 0 and guard 1 by index, and the searchlight count would
    // prove nothing with no lights, so the level has to provide them.
    ASSERT_FALSE(s.drones.breakables.items.empty());
    ASSERT_FALSE(s.drones.searchlights.lights.empty());
    ASSERT_GE(s.drones.guards.size(), 2u);
    ShotTickSwitches switches;
    // Two entries share tick 2. The one for 999 matches no guard and must pass without printing a
    // line, which is why a single guard-down line is expected below.
    switches.guard_down_at = {{2, 1}, {2, 999}};
    switches.install_at = {{3, 40}};
    switches.break_at = {{4, 0}};
    switches.list_breaks = true;
    switches.searchlight_log = true;
    std::vector<std::string> lines;
    // The callback receives a view, so the text is copied into a string that stays valid after the
    // call returns.
    run_shot_ticks(level, 5, switches, {}, [&](std::string_view l) { lines.emplace_back(l); });

    auto count = [&](std::string_view prefix) {
        return std::ranges::count_if(lines, [&](const std::string& l) { return l.starts_with(prefix); });
    };
    EXPECT_EQ(count("[guard-down] "), 1);
    EXPECT_NE(std::ranges::find(lines, "[guard-down] drone 1 at 2\n"), lines.end());
    EXPECT_NE(std::ranges::find(lines, "[install] install started on tick 3: PC ch 40\n"), lines.end());
    EXPECT_EQ(s.drones.channels.values[40] != 0, true);
    // Ticks are numbered from 1, so the last of five is t5, and the log prints one line for each
    // light on it.
    EXPECT_EQ(count("[searchlight] t5 "), static_cast<std::ptrdiff_t>(s.drones.searchlights.lights.size()));
    EXPECT_NE(s.drones.breakables.items[0].broken, 0);
    ASSERT_EQ(count("[breaks] #0 killed: 4 — "), 1);
}

TEST(HeadlessShot, TheLaserWearsTheLaidChargeDownTenACutAndHoldsItsFuseAtZero) {
    struct Row {
        const char* name;
        std::vector<std::uint32_t> laser_at;
        // The fuse loses 1 a tick: 600 reads 590 after ten ticks. A fuse of 5.25 has 0.25 left on
        // tick 5, printed as 0, and runs out on tick 6, leaving five state lines and the spark
        // line.
        float fuse;
        std::size_t lines;  // the spark line and one a tick while the charge lies there
        std::string last;   // the charge's last line
    };
    // Ten cuts defuse it: the fuse then holds (re-rolled each tick, so only
    // the state is compared where it is held).
    const std::vector<Row> rows = {
        {"nine cuts", {1, 2, 3, 4, 5, 6, 7, 8, 9}, 600.0f, 11, "[satchel-laser] t10 burn 10 defused 0 fuse 590 digits 09"},
        {"ten cuts", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 600.0f, 11, "[satchel-laser] t10 burn 0 defused 1 fuse "},
        {"a cut on a tick not run", {11}, 600.0f, 11, "[satchel-laser] t10 burn 100 defused 0 fuse 590 digits 09"},
        // It goes off on tick 6 and leaves the list.
        {"a short fuse", {}, 5.25f, 6, "[satchel-laser] t5 burn 100 defused 0 fuse 0 digits 00"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        LoadedLevel level = patrol_level();
        ASSERT_TRUE(level.scene.sim && level.scene.sim->weapons);
        sim::Sim& s = *level.scene.sim;
        // The charge can be laid only if the weapon table holds a timed one, so this record has to
        // be in place before the ticks run. The last case of this test leaves it out.
        test::set_weapon(*s.weapons, 60, test::WeaponRecordBuilder{}.slot(SATCHEL_CLASS).flags_70(0x200));
        const Vec3 at = s.local_slot.body ? s.local_slot.body->position : Vec3{};
        ShotTickSwitches switches;
        switches.laser_at = row.laser_at;
        switches.laser_float = SatchelCharge{{at.x + 2.0f, at.y, at.z}, row.fuse};
        std::vector<std::string> lines;
        run_shot_ticks(level, 10, switches, {}, [&](std::string_view l) { lines.emplace_back(l); });
        ASSERT_EQ(lines.size(), row.lines);
        EXPECT_EQ(lines.front(), "[satchel-laser] spark def none\n");  // the level defines no sparks
        EXPECT_TRUE(s.drones.world_fx.emitters.empty());
        // A prefix is compared because the fuse of a defused charge changes from tick to tick, so
        // the ten-cut row stops before its number.
        EXPECT_TRUE(lines.back().starts_with(row.last)) << lines.back();
        EXPECT_TRUE(lines.back().ends_with(" weapon 60 emitters " +
                                           std::to_string(s.drones.world_fx.emitters.size()) + "\n"))
            << lines.back();
    }

    {
        // With the sparks defined every cut throws a burst of them.
        LoadedLevel level = patrol_level();
        sim::Sim& s = *level.scene.sim;
        test::set_weapon(*s.weapons, 60, test::WeaponRecordBuilder{}.slot(SATCHEL_CLASS).flags_70(0x200));
        s.drones.world_fx.defs[LASER_SPARK_EFFECT].count = 7;
        const std::size_t before = s.drones.world_fx.emitters.size();
        ShotTickSwitches switches;
        switches.laser_at = {1, 2, 3};
        switches.laser_float = SatchelCharge{s.local_slot.body->position, 600.0f};
        std::vector<std::string> lines;
        // One tick is run, so of the three cuts asked for only the first happens, and exactly one
        // emitter is added.
        run_shot_ticks(level, 1, switches, {}, [&](std::string_view l) { lines.emplace_back(l); });
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.front(), "[satchel-laser] spark def 7\n");
        EXPECT_EQ(s.drones.world_fx.emitters.size(), before + 1);
    }

    // A weapon table without a timed charge lays nothing and prints no state.
    LoadedLevel level = patrol_level();
    ShotTickSwitches switches;
    switches.laser_float = SatchelCharge{};
    std::vector<std::string> lines;
    run_shot_ticks(level, 3, switches, {}, [&](std::string_view l) { lines.emplace_back(l); });
    // Three ticks ran but just two lines came out, so no state line was printed per tick.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "[satchel-laser] the weapon table has no timed charge\n");
}

TEST(HeadlessShot, APanelPageIsNamedInAnyCaseButExactlyAndAnUnknownOneListsThemAll) {
    struct Row {
        const char* name;
        std::optional<std::uint32_t> page;
    };
    // The numbers are positions in the list that the error message prints, counted from 0: menu is
    // 0, teleport 6 and screenshot 9. Case is ignored, but a trailing space or a shortened name
    // such as "npc" does not match.
    const std::vector<Row> rows = {
        {"menu", 0}, {"Teleport", 6}, {"TOGGLES", 8}, {"screenshot", 9},
        {"menu ", std::nullopt}, {"ammo/health", std::nullopt}, {"", std::nullopt}, {"npc", std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(page_by_name(row.name), row.page);
        // The name is passed along with the lookup's result so that the message can quote it as it
        // was typed.
        const std::expected<std::uint32_t, Error> page = select_dev_page(page_by_name(row.name), row.name);
        if (row.page) {
            EXPECT_EQ(page, *row.page);
        } else {
            // This must stop the test when a page was found, since asking for the error of a
            // result that holds a value is undefined.
            ASSERT_FALSE(page);
            EXPECT_EQ(page.error().message(), std::string("--dev-page: unknown page ") + row.name +
                                                  " (one of: menu, weapons, gadgets, grenades, ammo, npcs, teleport, "
                                                  "level, toggles, screenshot)");
        }
    }
}

TEST(HeadlessShot, AFrontEndPageIsDrawnOnlyWhenAskedForWithTheHudTablesAndAKnownName) {
    struct Row {
        const char* name;
        std::vector<std::string> args;
        bool front_end;
        bool hud_tables;
        bool drawn;
        std::string warned;
    };
    const std::string unknown = "unknown --page 'Main' (start|main|codename|difficulty|missions|dossier|pause|results|"
                                "complete)\n";
    // The first argument is the program's name. A page is asked for either by the front_end flag
    // or by --page, and --page with no name after it still draws one. The HUD tables are needed
    // too, and without them even a known name is refused with a warning.
    const std::vector<Row> rows = {
        {"no page asked for", {"gw", "07000001"}, false, true, false, ""},
        {"the start screen", {"gw"}, true, true, true, ""},
        {"--page last", {"gw", "07000001", "--page"}, false, true, true, ""},
        {"a page", {"gw", "07000001", "--page", "mpdebrief"}, false, true, true, ""},
        {"names are case-sensitive", {"gw", "07000001", "--page", "Main"}, false, true, false, unknown},
        {"no HUD tables", {"gw", "07000001", "--page", "main"}, false, false, false, std::string(FRONT_END_NO_HUD)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        LoadedLevel level = patrol_level();
        // An empty set of tables is enough, as the rows depend on its presence and not on its
        // contents.
        if (row.hud_tables) level.scene.hud_sprites.emplace();
        std::string warned;
        // The callback appends, so a second, unexpected warning would also break the exact
        // comparison below.
        const std::optional<FrontEndShot> shot =
            front_end_shot(GameArgs(row.args), level, row.front_end, {}, [&](std::string_view l) { warned += l; });
        EXPECT_EQ(shot.has_value(), row.drawn);
        // A drawn page may add that its movie is not on the (missing) disc.
        if (row.drawn)
            EXPECT_TRUE(warned.empty() || warned.starts_with("[front end] movie ")) << warned;
        else
            EXPECT_EQ(warned, row.warned);
    }

    struct Page {
        const char* name;
        std::optional<ui::Page> page;
        bool failed;
    };
    // Several names may lead to one page: "failed" and "complete" both open the results and differ
    // only in the failed flag. Names must match whole, so "lobby" does not find "mplobby" and
    // "pause " with its space finds nothing.
    const std::vector<Page> pages = {
        {"title", ui::Page::Start, false},       {"single", ui::Page::MissionSelect, false},
        {"failed", ui::Page::Results, true},     {"complete", ui::Page::Results, false},
        {"cncheat", ui::Page::CnName, false},    {"mpscenopts", ui::Page::MpOptions, false},
        {"mplobby", ui::Page::MpOnlineLobby, false}, {"cheatmedal", ui::Page::CheatMedal, false},
        {"lobby", std::nullopt, false},          {"pause ", std::nullopt, false},
    };
    for (const Page& row : pages) {
        SCOPED_TRACE(row.name);
        const std::optional<FrontEndPage> got = front_end_page(row.name);
        ASSERT_EQ(got.has_value(), row.page.has_value());
        if (got) {
            EXPECT_EQ(got->page, *row.page);
            EXPECT_EQ(got->results_failed, row.failed);
        }
    }
}

TEST(HeadlessShot, TheHudProbeNamesItsKeysAndTheUnknownOnes) {
    sim::Sim s;
    s.drones.player_health.health = 75.0f;
    s.player.shown_weapon = 2;
    const std::vector<std::string> keys = {"health", "weapon", "speed"};
    // Comparing the whole text also fixes the order: lines follow the keys as given, and an
    // unknown key is reported in its place without stopping the others. Health prints without
    // decimals, the weapon as two hexadecimal digits.
    EXPECT_EQ(hud_probe_lines(s, keys), "[hud] health 75\n[hud] weapon 0x02\nGW_HUD_PROBE: unknown key speed\n");
}

}  // namespace headless_shot_test
}  // namespace gw::app
