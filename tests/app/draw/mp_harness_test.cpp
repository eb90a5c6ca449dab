// The multiplayer test harness: its drive script, its shot ticks, and slot 1
// driven through the match's networked tick and drawn from the orbit camera.
#include "app/draw/mp_harness.hpp"

#include <filesystem>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "game/mp/mp_state.hpp"
#include "game/sim/sim.hpp"
#include "game/world/body.hpp"
#include "support/scene/regression_kit.hpp"
#include "support/scoped_variable.hpp"
#include "support/temp_dir.hpp"

namespace gw::app {
namespace mp_harness_test {

// A row holds either the segments a script must parse into or the text of the error it must fail
// with.
TEST(MpHarness, TheDriveScriptReadsItsSegmentsAndNamesWhatItCannotRead) {
    // Going by the rows, a segment's values stand in this order: first tick, last tick, the keys
    // f, s, t and l as floats, then c, j and k as flags. A flag key without a value reads as true,
    // and k=0 as false. Blanks, a leading plus sign and empty segments between semicolons are
    // accepted.
    struct Row {
        const char* script;
        std::vector<DriveSegment> want;
        std::string error;
    };
    const std::vector<Row> rows = {
        {"0-30:f=1,t=0.1; 31-60:s=-1,j",
         {{0, 30, 1.0f, 0.0f, 0.1f, 0.0f, false, false, false}, {31, 60, 0.0f, -1.0f, 0.0f, 0.0f, false, true, false}},
         ""},
        {" ; +2 - 4 : c , k=0 , l=-0.5 ;", {{2, 4, 0.0f, 0.0f, 0.0f, -0.5f, true, false, false}}, ""},
        {"7-9", {{7, 9}}, ""},
        {"", {}, ""},
        {"5:f=1", {}, "--mp-drive: a segment needs a-b"},
        {"1-5:x=1", {}, "--mp-drive: unknown key x"},
        {"1-5:ff=1", {}, "--mp-drive: unknown key ff"},
        {"1-5:f=fast", {}, NumberError{NumberError::Kind::InvalidFloat}.message()},
        {"1-x", {}, NumberError{NumberError::Kind::InvalidDigit}.message()},
    };
    // The ASSERT lines end the whole test at the first bad row, before a missing result or error
    // could be read.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.script);
        const auto got = parse_drive_script(row.script);
        if (row.error.empty()) {
            ASSERT_TRUE(got) << got.error().message();
            EXPECT_EQ(*got, row.want);
        } else {
            ASSERT_FALSE(got);
            EXPECT_EQ(got.error().message(), row.error);
        }
    }
}

// Sets manual_blend, so the layer's level comes from `blend` and not from its fade. Progress is
// time over length, as in 1 of 8 = 0.125.
script::AnimLayer layer(std::uint32_t kind, float level, float time, float length) {
    script::AnimLayer l;
    l.kind = kind;
    l.anim = 7;
    l.manual_blend = true;
    l.blend = level;
    l.time = time;
    l.length = length;
    return l;
}

// Levels keep one decimal and progress two: 0.25 becomes 0.3 and 0.125 becomes 0.13, where
// rounding halves to even would give 0.2 and 0.12. The 0.35f row also depends on float arithmetic:
// the stored value lies just under 0.35, but its float product with 10 is 3.5, which gives 0.4.
TEST(MpHarness, RoundedLayersRoundHalvesAwayFromZero) {
    // Time 3 of length 9 would be a progress of 0.33, so the expected 0.13 can come from the
    // weight alone.
    script::AnimLayer walk = layer(1, 1.0f, 3.0f, 9.0f);
    walk.anim2 = 8;
    walk.move_weight = 0.125f;  // a move layer's progress is its weight
    // With manual_blend off and `blend` at 0, the expected level of 0.3 has to come from fade over
    // fade_max.
    script::AnimLayer faded = layer(3, 0.0f, 1.0f, 4.0f);
    faded.manual_blend = false;
    faded.fade = 1.0f;
    faded.fade_max = 4.0f;
    struct Row {
        script::AnimLayer in;
        RoundedLayer want;
    };
    // The inner braces hold the kind, both animation numbers and the weight, which stays unrounded
    // at 0.125. Time 9 of length 4 would be 2.25 and is held at 1.0.
    const Row rows[] = {
        {layer(0, 0.25f, 1.0f, 8.0f), {{0, 7, 0, 0.0f}, 0.3f, 0.13f}},
        {layer(2, -0.25f, 0.0f, 8.0f), {{2, 7, 0, 0.0f}, 0.0f, 0.0f}},  // the level is clamped first
        {layer(3, 0.35f, 5.0f, 0.0f), {{3, 7, 0, 0.0f}, 0.4f, 1.0f}},   // no length: done
        {layer(3, 0.5f, 9.0f, 4.0f), {{3, 7, 0, 0.0f}, 0.5f, 1.0f}},
        {walk, {{1, 7, 8, 0.125f}, 1.0f, 0.13f}},
        {faded, {{3, 7, 0, 0.0f}, 0.3f, 0.25f}},  // fade 1 of 4: 0.25 to 0.3
    };
    for (const Row& r : rows) {
        const std::vector<RoundedLayer> got = rounded_layers(std::span(&r.in, 1));
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0], r.want) << got[0].level << " " << got[0].progress;
    }
    // Checking the capacity and not the size also catches a reserve made for no layers.
    EXPECT_EQ(rounded_layers({}).capacity(), 0u);
}

TEST(MpHarness, TheShotLineListsTheRoundedLayersInShortestForm) {
    sim::Sim s;
    script::AnimLayer walk = layer(1, 1.0f, 3.0f, 9.0f);
    walk.anim2 = 8;
    walk.move_weight = 0.5f;
    // Kinds 0, 1 and 3 print as Idle, Walk and OneShot. The level 0.04 rounds to zero and must
    // still print as 0.0, and the missing length makes the last progress 1.0.
    s.slot_body_anims[1].layers = {layer(0, 0.25f, 1.0f, 8.0f), walk, layer(3, 0.04f, 2.0f, 0.0f)};
    const std::string line = harness_shot_line(s, 4);
    EXPECT_TRUE(line.starts_with("--mp-shots t4: slot 1 layers [(Idle(7), 0.3, 0.13), "
                                 "(Walk { walk: 7, run: 8, run_weight: 0.5 }, 1.0, 0.5), (OneShot(7), 0.0, 1.0)] phase "))
        << line;
}

TEST(MpHarness, ShotsAreTakenOnTheListedTicksOrOnTheLastOne) {
    struct Row {
        std::vector<std::string> args;
        std::vector<std::uint32_t> want;
        std::string error;
    };
    // Without the switch the last tick, 300, is the one shot. A listed tick may repeat and is kept
    // twice, while one bad number fails the whole list.
    const std::vector<Row> rows = {
        {{"gw", "x"}, {300}, ""},
        {{"gw", "x", "--mp-shots", "3, 7,7"}, {3, 7, 7}, ""},
        {{"gw", "x", "--mp-shots"}, {}, "--mp-shots needs ticks"},
        {{"gw", "x", "--mp-shots", "3,-1"}, {}, NumberError{NumberError::Kind::InvalidDigit}.message()},
    };
    for (const Row& row : rows) {
        const auto got = harness_shot_ticks(GameArgs(row.args), 300);
        if (row.error.empty()) {
            ASSERT_TRUE(got) << got.error().message();
            EXPECT_EQ(*got, row.want);
        } else {
            ASSERT_FALSE(got);
            EXPECT_EQ(got.error().message(), row.error);
        }
    }
}

// The match arena with slot 1's body a few units beside the player's.
LoadedLevel arena() {
    // The level data is made once and shared, but the scene below is built anew for each call, so
    // one run's movement or kill can't leak into the next.
    static const test::RegressionLevel level = test::match_arena();
    LoadedLevel loaded;
    loaded.scene = test::build_regression_match(level);
    sim::Sim& sim = *loaded.scene.sim;
    const Vec3 p = sim.local_slot.body->position;
    sim.slots[1].body = world::Body::spawn(*sim.world, {p.x + 3.0f, p.y, p.z}, 0.0f);
    return loaded;
}

// Slot 1's state is copied out because the level is local to drive() and gone when it returns.
// Without a body, the position and heading keep their defaults.
struct Driven {
    Vec3 slot_1;
    float heading_1 = 0.0f;
    float health = 0.0f;
    std::uint32_t dead = 0;
    std::vector<std::string> lines;
};

// Runs the harness with no shot inside the ticks unless `shots` names one.
Driven drive(const std::string& script, std::uint32_t ticks, std::vector<std::string> extra = {"--mp-shots", "9999"},
             const std::string& shot = "unused.png") {
    LoadedLevel level = arena();
    std::vector<std::string> args = {"gw", "x"};
    // An empty `extra` leaves out --mp-shots, which makes the last tick the shot tick. The default
    // names tick 9999, beyond the runs here, so nothing is drawn.
    args.insert(args.end(), extra.begin(), extra.end());
    GameOptions options;
    Driven out;
    const auto ran = mp_harness_step(level, GameArgs(args), options, script, shot, ticks,
                                     [&](std::string_view l) { out.lines.emplace_back(l); });
    // ASSERT_TRUE can't be used here, since it returns without a value and this function returns a
    // Driven.
    EXPECT_TRUE(ran) << ran.error().message();
    const sim::Sim& sim = *level.scene.sim;
    if (sim.slots[1].body) {
        out.slot_1 = sim.slots[1].body->position;
        out.heading_1 = sim.slots[1].body->heading;
    }
    out.health = sim.slot_health[1];
    out.dead = sim.slot_dead[1];
    return out;
}

TEST(MpHarness, TheScriptMovesSlotOneOnlyOnItsTicksAndKillsItOnce) {
    LoadedLevel level = arena();
    ASSERT_TRUE(level.scene.sim && level.scene.sim->mp);
    // Without a body, drive() would report the same default position for every run, and the
    // comparison with the late script would pass without testing anything.
    ASSERT_TRUE(level.scene.sim->slots[1].body);

    const Driven still = drive("", 30);
    const Driven walked = drive("1-30:f=1", 30);
    const Driven late = drive("31-60:f=1", 30);  // past the last tick run
    // Height is left out, so a body settling on the floor does not count as movement.
    auto moved = [](Vec3 a, Vec3 b) { return std::abs(a.x - b.x) + std::abs(a.z - b.z); };
    EXPECT_GT(moved(still.slot_1, walked.slot_1), 0.5f);
    // Exact equality is intended: both runs start alike, so a segment applied outside its ticks
    // would show as a difference.
    EXPECT_EQ(moved(still.slot_1, late.slot_1), 0.0f);

    const Driven killed = drive("3-10:k", 10);
    EXPECT_EQ(killed.health, 0.0f);
    // Dead from tick 3; the match's combat step counts each tick of 3..10.
    EXPECT_EQ(killed.dead, 9u);
    EXPECT_EQ(still.dead, 0u);
}

// The duel set-up runs once before the first tick: slot 1's extra turn is
// there after the run, and without the switch the heading is the plain one.
TEST(MpHarness, TheDuelAidSetsTheSlotsUpBeforeTheFirstTick) {
    // The plain run has to come first, because the variable stays set until the end of the test.
    const Driven plain = drive("", 2);
    const test::ScopedVariable turn("GW_MP_FACE_TURN1", "0.5");
    const Driven turned = drive("", 2);
    EXPECT_NEAR(turned.heading_1 - plain.heading_1, 0.5f, 1e-4f);
}

TEST(MpHarness, TheOrbitCameraLooksAtAPersonsSlotRecordOrPastThePeopleAtABot) {
    struct Row {
        const char* name;
        // Slots below this count are people and later ones bots, so slot 1 is a person with 2 and
        // a bot with 1.
        std::uint32_t humans;
        std::uint32_t look_slot;
        // The camera stands 2.5 units out along the facing, at z 3 + 2.5 = 5.5. Its height is root
        // y less the body's height plus 1.2: 2.0 - 1.0 + 1.2 = 2.2 for the person, and 2.0 -
        // 1.0347 + 1.2 = 2.1653 for the bot, whose root lies 0.7 below its eye at 2.7.
        std::optional<Vec3> camera;  // none: no drawn body
        float root_y, cc;            // the shot line's slot 1
    };
    // A person in slot 1 stands at (1, 2, 3) facing +z with a height of 1;
    // a bot in slot 1 has its eye at (1, 2.7, 3), a yaw of a quarter turn
    // (facing +z too) and no height of its own (1.0347).
    const std::vector<Row> rows = {
        {"person", 2, 1, Vec3{1.0f, 2.2f, 5.5f}, 2.0f, 1.0f},
        {"bot", 1, 1, Vec3{1.0f, 2.0f - 1.0347f + 1.2f, 5.5f}, 2.0f, 1.0347f},
        {"local slot", 2, 0, std::nullopt, 2.0f, 1.0f},
        {"no bot of the slot", 1, 2, std::nullopt, 2.0f, 1.0347f},
        {"past slot 15", 1, 16, std::nullopt, 2.0f, 1.0347f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        sim::Sim s;
        s.mp.emplace();
        s.mp->setup.humans = row.humans;
        world::Body person;
        person.position = {1.0f, 2.0f, 3.0f};
        person.eye_height = 1.0f;
        // The body is there in the bot rows too, where the expected height of 1.0347 shows that
        // the bot's record is used instead.
        s.slots[1].body = person;
        mp::MpBot bot;
        bot.slot = 1;
        bot.position = {1.0f, 2.7f, 3.0f};
        bot.yaw = std::numbers::pi_v<float> / 2.0f;
        bot.body.eye_height = 0.0f;
        s.mp->bots = {bot, bot};
        // A bot does carry slot 16, so the missing camera in the last row comes from the slot
        // limit and not from a failed search.
        s.mp->bots[1].slot = 16;
        HarnessLook look;
        look.slot = row.look_slot;
        const std::optional<CameraState> camera = harness_look_camera(s, look);
        ASSERT_EQ(camera.has_value(), row.camera.has_value());
        if (camera) {
            EXPECT_NEAR(camera->position.x, row.camera->x, 1e-5f);
            EXPECT_NEAR(camera->position.y, row.camera->y, 1e-5f);
            EXPECT_NEAR(camera->position.z, row.camera->z, 1e-5f);
            EXPECT_NEAR(camera->yaw, std::numbers::pi_v<float>, 1e-5f);  // back toward the body
            EXPECT_EQ(camera->fov, HARNESS_FOV);
        }
        // The line describes slot 1 whichever slot the camera looks at, so rows without a camera
        // still check it.
        EXPECT_TRUE(harness_shot_line(s, 1).ends_with(fmt::format(" root y {:.3f} cc {:.3f}\n", row.root_y, row.cc)));
    }
    // Without a match: no camera, and the line's slot 1 stands nowhere.
    const sim::Sim alone;
    EXPECT_FALSE(harness_look_camera(alone, HarnessLook{}).has_value());
    EXPECT_TRUE(harness_shot_line(alone, 1).ends_with(" root y 0.000 cc 1.035\n"));
}

TEST(MpHarness, AShotTickWritesItsPictureAndLineAndABodilessSlotWritesNeither) {
    test::TempDir dir;
    const std::string base = (dir.path() / "out").string();
    // The tick goes into the file name before its extension: out.png at tick 5 becomes
    // out_t0005.png.
    const Driven shot = drive("1-5:f=1", 5, {}, base + ".png");
    EXPECT_TRUE(std::filesystem::exists(base + "_t0005.png"));
    ASSERT_EQ(shot.lines.size(), 1u);
    EXPECT_TRUE(shot.lines[0].starts_with("--mp-shots t5: slot 1 layers [")) << shot.lines[0];
    // The height read after the run can be compared with the line because the shot falls on the
    // last tick, after which nothing moves the body.
    EXPECT_TRUE(shot.lines[0].ends_with(" dead false root y " + fmt::format("{:.3f}", shot.slot_1.y) + " cc 1.035\n"))
        << shot.lines[0];

    // The local slot has no orbit camera: a line says so at every shot tick.
    LoadedLevel level = arena();
    GameOptions options;
    options.mp_look = MpLookValue{0, std::nullopt, std::nullopt, std::nullopt};
    std::vector<std::string> lines;
    const std::vector<std::string> args = {"gw", "x", "--mp-shots", "2,4"};
    // A slot without a camera doesn't fail the run, which goes on to report tick 4 as well. The
    // separate base name keeps the first run's picture out of the check below.
    ASSERT_TRUE(mp_harness_step(level, GameArgs(args), options, "", base + "2.png", 4,
                                [&](std::string_view l) { lines.emplace_back(l); }));
    EXPECT_EQ(lines, (std::vector<std::string>{"--mp-shots: tick 2: slot has no drawn body\n",
                                               "--mp-shots: tick 4: slot has no drawn body\n"}));
    EXPECT_FALSE(std::filesystem::exists(base + "2_t0002.png"));
}

}  // namespace mp_harness_test
}  // namespace gw::app
