/*
 * Checks how an item hung on a character's bone gets its matrix: placed by the bone, turned as a
 * clock hand, or collapsed to a point when a gate hides it. Most cases build a Stage, change its
 * simulation state or poses, make an item with on_bone and pass both through Stage::pose to
 * bone_item_matrix. A hidden item keeps its position and loses its three axis rows, so the tests
 * look at rotation and translation separately. Expected values come from hand-worked tables or
 * from double and 64-bit models written here, while the flash gate tests reuse the matrix
 * functions that the later tests check on their own.
 */
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "core/console_math.hpp"
#include "formats/exe/weapon.hpp"
#include "game/sim/sim.hpp"
#include "scene/frame_state.hpp"
#include "scene/palette_items.hpp"
#include "scene/scene.hpp"

namespace gw::scene {
namespace {

// Points are row vectors here, so the offset sits in row 3 and rows 0 to 2 hold the images of the
// axes.
Mat4 translate(float x, float y, float z) {
    Mat4 m = IDENTITY;
    m[3] = {x, y, z, 1.0f};
    return m;
}

Vec3 translation_of(const Mat4& m) { return {m[3][0], m[3][1], m[3][2]}; }

// A quarter turn about y: x goes to -z, z to x.
Mat4 quarter_turn(Vec3 t) {
    Mat4 m{};
    m[0] = {0.0f, 0.0f, -1.0f, 0.0f};
    m[1] = {0.0f, 1.0f, 0.0f, 0.0f};
    m[2] = {1.0f, 0.0f, 0.0f, 0.0f};
    m[3] = {t.x, t.y, t.z, 1.0f};
    return m;
}

// A character of three bones; the rest offsets of the first two only.
SkinnedModel three_bones(Mat4 placement) {
    // Three bone_map entries make bones 0 to 2 valid, while only two rest offsets exist. Bone 2 is
    // therefore in range yet has no offset, a case the rest placement test relies on.
    SkinnedModel c;
    c.skin.bone_map = {0x7F, 0x00, 0x01};
    c.skin.bone_poses = {{1.0f, 2.0f, 3.0f, 0, 0, 0, 0}, {0.5f, 0.25f, 0.125f, 0, 0, 0, 0}};
    c.transform = placement;
    return c;
}

// Posed: bone k is a translation by (0, k + 1, 0), the root a translation by (5, 0, 0).
CharPose posed_three() {
    // With these numbers an untransformed item on bone k lands at (5, k + 1, 0), the position most
    // expectations below use: bone 0 gives (5, 1, 0) and bone 1 gives (5, 2, 0).
    CharPose p;
    p.skin = std::vector<Mat4>(3, IDENTITY);
    p.bones = {translate(0, 1, 0), translate(0, 2, 0), translate(0, 3, 0)};
    p.root = translate(5, 0, 0);
    return p;
}

constexpr std::uint8_t COUNTED = 17;

// Weapon table: record n's base weapon number n, weapon 18 a variant of 17;
// weapon 17 uses ammunition kind 3 and its clip holds 2 rounds.
WeaponTable weapon_table() {
    // Only the three bytes the tests depend on are filled: 2 for the base weapon, 144 for the
    // ammunition kind, 146 for the clip size. The loop has to run before the override, or record
    // 18 would name itself as its base again.
    WeaponTable t;
    t.weapons.resize(40);
    for (std::size_t n = 0; n < t.weapons.size(); ++n) t.weapons[n][2] = static_cast<std::uint8_t>(n);
    t.weapons[18][2] = COUNTED;
    t.weapons[COUNTED][144] = 3;
    t.weapons[COUNTED][146] = 2;
    return t;
}

// Two characters on a level state: 0 is the held weapon's view model (weapon
// 17), 1 draws for guard 0.
struct Stage {
    Scene scene;
    std::vector<CharPose> poses;

    // Without a simulation the constructor returns early, leaving no guards, no inventory and no
    // view model entry, so neither character counts as the held weapon's.
    explicit Stage(bool with_sim = true) {
        scene.skinned_models = {three_bones(translate(0, 0, 0)), three_bones(translate(0, 0, 0))};
        poses = {posed_three(), posed_three()};
        if (!with_sim) return;
        sim::Sim& s = scene.sim.emplace();
        // Indexed by character: 0 has no guard, 1 belongs to guard 0.
        s.character_guards = {std::nullopt, 0};
        s.drones.guards.resize(1);
        // Any weapon above 1 would do; with 0 or 1 the unarmed rule would collapse character 1's
        // items in every test that doesn't set a weapon itself.
        s.drones.guards[0].held_weapon = 5;
        s.weapons = weapon_table();
        // Thirty clip entries reach weapons 17, 26 and 27, which the ammunition and counter tests
        // index directly; five reserve entries reach kind 3.
        s.drones.inventory.loaded.assign(30, 0);
        s.drones.inventory.rounds.assign(5, 0);
        s.player.weapon.current = COUNTED;
        scene.view_models[COUNTED] = 0;
    }
    // Precondition: the stage was built with a simulation, since the optional is dereferenced
    // unchecked.
    sim::Sim& sim() { return *scene.sim; }
    // The frame points at this stage's own scene, so a context must not outlive its Stage.
    ItemContext context(std::uint64_t browse = 0) const {
        ItemContext c;
        c.frame.scene = &scene;
        c.frame.browse = browse;
        c.characters = poses;
        return c;
    }
    // Builds a new context on each call, so a test may change the scene, poses or simulation
    // between two calls and see the effect. Tests that need a browse switch, frame time or view
    // flag build the context themselves.
    Mat4 pose(const SceneInstance& item, std::uint64_t v = 0) const { return bone_item_matrix(context(), v, item); }
};

// No gate flag is set and the transform keeps its default, so the result follows the bone alone
// until a test sets more.
SceneInstance on_bone(std::uint32_t character, std::int64_t bone) {
    SceneInstance item;
    item.owner = character;
    item.bone = bone;
    return item;
}

// Looks at rows 0 to 2 only, so an item counts as collapsed wherever it stands; position needs its
// own check.
bool collapsed(const Mat4& m) { return m[0] == std::array<float, 4>{} && m[1] == m[0] && m[2] == m[0]; }

// ---------------------------------------------------------------- placing

TEST(BoneItem, FollowsItsBoneAndTheRootOfThePose) {
    Stage stage;
    // The turn makes the order of the factors visible. Item, bone, root gives (6, 3, 0); moving by
    // the root before the bone's turn would take (0, 0, 1) to (5, 0, 1) and end at (1, 3, -5).
    stage.poses[1].bones[2] = quarter_turn({0, 3, 0});
    SceneInstance item = on_bone(1, 2);
    item.transform = translate(0, 0, 1);
    // The item's (0, 0, 1) turned by its bone: (1, 0, 0); the bone lifts by 3,
    // the root moves by 5.
    EXPECT_EQ(translation_of(stage.pose(item)), (Vec3{6, 3, 0}));
}

// The rest offset is subtracted in the character's own space and then turned with the placement.
// For bone 0, (1, 2, 3) turns to (3, 2, -1), and (10, 0, 5) minus that is (7, -2, 6).
TEST(BoneItem, AnUnposedCharacterPlacesItsItemsFromTheRestOffsets) {
    struct Row {
        std::int64_t bone;
        Vec3 expected;
    };
    // Placement: a quarter turn at (10, 0, 5); (x, y, z) turned is (z, y, -x).
    const Row rows[] = {
        {0, {7, -2, 6}},              // minus (1, 2, 3)
        {1, {9.875f, -0.25f, 5.5f}},  // minus (0.5, 0.25, 0.125)
        {2, {10, 0, 5}},              // no offset recorded: the placement itself
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.bone);
        Stage stage;
        stage.scene.skinned_models[1].transform = quarter_turn({10, 0, 5});
        stage.poses[1] = no_pose();
        EXPECT_EQ(translation_of(stage.pose(on_bone(1, row.bone))), row.expected);
    }
}

// Character 1 would need a guard lookup to decide whether it is armed; with no simulation there is
// nothing to ask and the pose alone decides.
TEST(BoneItem, WithoutALevelStateAPlainItemStillFollowsItsBone) {
    const Stage stage(false);
    EXPECT_EQ(translation_of(stage.pose(on_bone(0, 0))), (Vec3{5, 1, 0}));
}

// A guard without a gun (weapon 0 or 1) shows none of its bone items.
TEST(BoneItem, AnUnarmedGuardCollapsesItsItemsAtTheirPlace) {
    struct Row {
        std::uint32_t weapon;
        std::uint64_t browse;
        bool shown;
    };
    // The last row repeats weapon 0 with the browse switch on, which lifts the unarmed rule.
    const Row rows[] = {{0, 0, false}, {1, 0, false}, {2, 0, true}, {0, 1, true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.weapon * 10 + row.browse);
        Stage stage;
        stage.sim().drones.guards[0].held_weapon = row.weapon;
        const Mat4 m = bone_item_matrix(stage.context(row.browse), 0, on_bone(1, 1));
        // Checked for hidden rows too: collapsing must leave the item at its bone, not at the
        // origin.
        EXPECT_EQ(translation_of(m), (Vec3{5, 2, 0}));
        EXPECT_EQ(!collapsed(m), row.shown);
    }
}

// ---------------------------------------------------------------- clock hands

// ulps between two floats of the same sign.
std::int64_t ulps(float a, double exact) {
    // Floats of one sign are ordered like their bit patterns, so the integer difference counts the
    // representable steps between them. Widening to 64 bits first keeps the unsigned subtraction
    // from wrapping. Across signs the sign bit would add about 2^31, hence the precondition.
    return std::abs(static_cast<std::int64_t>(std::bit_cast<std::uint32_t>(a)) -
                    static_cast<std::int64_t>(std::bit_cast<std::uint32_t>(static_cast<float>(exact))));
}

TEST(ClockHand, TurnsWithTheLevelClockAsADoubleModelDoes) {
    struct Row {
        float clock;
        std::uint8_t hand;
        double turns;  // of the full circle
    };
    const Row rows[] = {
        {3240000.0f, 0, 0.75},  // the start of the first levels: three quarters
        {0.0f, 0, 0.0},
        {90000.0f, 1, 0.25},
        {1500.0f, 2, 0.25},
        {-1500.0f, 2, 0.75},  // a negative turn is taken from the full circle
        {1000000.0f, 0, 1000000.0 / 4320000.0},
    };
    // Clock units for one full circle of each hand, in ratios of 12 and 60. So 90000 of 360000 is
    // a quarter for hand 1, and 1500 of 6000 a quarter for hand 2.
    constexpr std::array<double, 3> period{4320000.0, 360000.0, 6000.0};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.clock);
        const double rate = 2.0 * std::numbers::pi / period[row.hand];
        double exact = std::fmod(static_cast<double>(row.clock) * rate, 2.0 * std::numbers::pi);
        // fmod keeps the sign of its dividend: -1500 gives minus a quarter turn, and adding the
        // circle makes it three quarters.
        if (exact < 0) exact += 2.0 * std::numbers::pi;
        // The model is first held against the table's fraction, so a slip in the model can't pass
        // unnoticed; only then is the float result measured against it.
        EXPECT_NEAR(exact, row.turns * 2.0 * std::numbers::pi, 1e-12);
        EXPECT_LE(ulps(clock_hand_turn(row.clock, row.hand), exact), 4);
    }
}

TEST(ClockHand, TurnsTheItemAboutXByMinusAQuarterMinusTheHandsAngle) {
    struct Row {
        std::uint32_t level;
        std::uint32_t elapsed;
        std::uint8_t hand;
    };
    // In the first row the level starts at 3240000, so hand 0 stands at three quarters, w is 3 pi
    // / 2 and the angle is -2 pi: the item comes out unturned.
    const Row rows[] = {{0x07000001, 0, 0}, {0x07000030, 90000, 1}, {0x07000030, 500, 2}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.elapsed);
        Stage stage;
        stage.sim().drones.level_id = row.level;
        stage.sim().drones.tail.statistics.clock_elapsed = row.elapsed;
        SceneInstance item = on_bone(1, 0);
        item.transform = translate(0, -1, 0);  // cancels bone 0's lift
        item.spinner = 1;
        item.spinner_index = row.hand;
        const Mat4 m = stage.pose(item);

        // The hand's angle is taken from the functions under test elsewhere, so this test judges
        // only how the angle enters the matrix.
        const double w = static_cast<double>(clock_hand_turn(level_clock(&*stage.scene.sim), row.hand));
        const double a = -std::numbers::pi / 2 - w;
        const double c = std::cos(a), s = std::sin(a);
        // A turn about x in row form: y goes to (0, c, s) and z to (0, -s, c). The position is
        // just the root's 5, as the bone's lift is cancelled.
        const std::array<std::array<double, 4>, 4> expected{{{1, 0, 0, 0}, {0, c, s, 0}, {0, -s, c, 0}, {5, 0, 0, 1}}};
        for (std::size_t i = 0; i < 4; ++i)
            for (std::size_t j = 0; j < 4; ++j) EXPECT_NEAR(m[i][j], expected[i][j], 5e-7) << i << "," << j;
    }
}

TEST(LevelClock, AddsTheLevelsStartTimeToTheClockCounter) {
    struct Row {
        std::uint32_t level;
        float start;
    };
    // Most rows take the ends of a run of levels that share a start time, so a shifted boundary
    // fails. 0x0700004A stands outside its run but shares the start of 0x07000011, and the rows
    // for 0x07000017 and 0x07000000 start at 0.
    const Row rows[] = {
        {0x07000001, 3240000}, {0x07000004, 3240000}, {0x07000005, 7020000}, {0x07000008, 7020000},
        {0x07000009, 8100000}, {0x0700000B, 8100000}, {0x0700000C, 2880000}, {0x0700000D, 2880000},
        {0x0700000E, 0},       {0x07000010, 0},       {0x07000011, 2160000}, {0x07000013, 2160000},
        {0x0700004A, 2160000}, {0x07000014, 1440000}, {0x07000016, 1440000}, {0x07000017, 0},
        {0x07000000, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.level);
        Stage stage;
        stage.sim().drones.level_id = row.level;
        stage.sim().drones.tail.statistics.clock_elapsed = 250;
        // Exact comparison holds because each sum is a whole number below 2^24, which a float
        // represents without rounding.
        EXPECT_EQ(level_clock(&*stage.scene.sim), row.start + 250.0f);
    }
    EXPECT_EQ(level_clock(nullptr), 0.0f);
}

// ---------------------------------------------------------------- gates

TEST(HeldItemEntry, NamesTheViewModelOfTheHeldWeapon) {
    // The answer is a character index, so 0 is a real result and differs from nullopt. Weapon 3
    // has no view model entry, and a null simulation holds no weapon; both give nullopt.
    Stage stage;
    EXPECT_EQ(held_item_entry(stage.scene, &*stage.scene.sim), std::optional<std::uint64_t>{0});
    stage.sim().player.weapon.current = 3;
    EXPECT_EQ(held_item_entry(stage.scene, &*stage.scene.sim), std::nullopt);
    EXPECT_EQ(held_item_entry(stage.scene, nullptr), std::nullopt);
}

TEST(DigitGate, ShowsTheDigitAtItsPlaceCountedFromTheRight) {
    struct Row {
        std::array<std::uint8_t, 4> display;
        std::uint8_t place, digit;
        std::uint32_t character;
        bool shown;
    };
    // Place p reads display byte 3 - p. In 1234, place 1 is byte 2, the '3', so digit 3 shows and
    // digit 2 does not. The display holds characters, so four zero bytes match no digit, not even
    // 0.
    const Row rows[] = {
        {{'0', '0', '0', '7'}, 0, 7, 0, true},  {{'7', '0', '0', '0'}, 0, 7, 0, false},
        {{'7', '0', '0', '0'}, 3, 7, 0, true},  {{'1', '2', '3', '4'}, 1, 3, 0, true},
        {{'1', '2', '3', '4'}, 1, 2, 0, false}, {{0, 0, 0, 0}, 0, 0, 0, false},
        {{'0', '0', '0', '7'}, 0, 7, 1, false},  // not the held weapon's character
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.display.begin(), row.display.end()) + " place " + std::to_string(row.place));
        Stage stage;
        stage.sim().player.digit_display = row.display;
        SceneInstance item = on_bone(row.character, 0);
        item.digit = 1;
        item.digit_position = row.place;
        item.digit_value = row.digit;
        const Mat4 m = stage.pose(item);
        EXPECT_EQ(!collapsed(m), row.shown);
        EXPECT_EQ(translation_of(m), (Vec3{5, 1, 0}));
    }
}

// Kinds 4, 5 and 6 stand for one, two and three rounds: a marker shows when the count reaches kind
// - 3. A fired round still counts, so a clip of 1 plus the shot shows kind 5; kind 4 is the
// exception and hides while firing.
TEST(AmmoGate, CountsTheClipTheFiredRoundAndALateReload) {
    struct Row {
        const char* name;
        std::uint8_t kind;
        std::uint8_t held = COUNTED;
        std::int16_t clip = 0;
        bool fired = false;
        std::uint8_t gun_phase = 0;
        float time = 0.0f;
        std::int16_t reserve = 0;
        bool shown = false;
    };
    // A late reload, phase 6 with time past 80, counts what will be loaded rather than the empty
    // clip: the reserve, capped by the clip size of 2. A reserve of 5 gives 2 and shows kind 5, 1
    // gives 1 and hides it, and 100 still gives 2, too few for kind 6.
    const Row rows[] = {
        {"kind 5, two in the clip", 5, COUNTED, 2, false, 0, 0, 0, true},
        {"kind 5, one in the clip", 5, COUNTED, 1, false, 0, 0, 0, false},
        {"kind 5, one and the fired round", 5, COUNTED, 1, true, 0, 0, 0, true},
        {"kind 4, one", 4, COUNTED, 1, false, 0, 0, 0, true},
        {"kind 4, none", 4, COUNTED, 0, false, 0, 0, 0, false},
        {"kind 4 hides while firing", 4, COUNTED, 1, true, 0, 0, 0, false},
        {"kind 6, three", 6, COUNTED, 3, false, 0, 0, 0, true},
        {"kind 6, two", 6, COUNTED, 2, false, 0, 0, 0, false},
        {"a variant of 17", 5, 18, 2, false, 0, 0, 0, true},
        {"another weapon", 5, 16, 2, false, 0, 0, 0, false},
        {"late reload: the clip it fills", 5, COUNTED, 0, false, 6, 81.0f, 5, true},
        {"late reload: the reserve is short", 5, COUNTED, 0, false, 6, 81.0f, 1, false},
        {"late reload: no more than the clip holds", 6, COUNTED, 0, false, 6, 81.0f, 100, false},
        {"early reload keeps the clip", 5, COUNTED, 0, false, 6, 80.0f, 5, false},
        {"fired wins over the reload", 5, COUNTED, 1, true, 6, 81.0f, 0, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Stage stage;
        sim::Sim& s = stage.sim();
        s.player.weapon.current = row.held;
        // Keeps character 0 the view model of whichever weapon the row holds; otherwise weapons 16
        // and 18 would be hidden for lack of an entry and the rows would prove nothing about the
        // count.
        stage.scene.view_models[row.held] = 0;
        // The count goes to weapon 17's slot even when 18 is held, because a variant uses the clip
        // of its base weapon.
        s.drones.inventory.loaded[COUNTED] = row.clip;
        s.player.weapon.fired = row.fired;
        s.player.weapon.gun_phase = row.gun_phase;
        s.player.gun.time = row.time;
        // Slot 3 is the ammunition kind that weapon 17's record names.
        s.drones.inventory.rounds[3] = row.reserve;
        SceneInstance item = on_bone(0, 0);
        item.load_marker = 1;
        item.load_marker_point = row.kind;
        EXPECT_EQ(!collapsed(stage.pose(item)), row.shown);
    }
}

// The marker is one that any non-empty clip shows, so each collapse here has a single cause: first
// a clip list that ends before entry 17, then an owner that isn't the held weapon's character.
TEST(AmmoGate, NeedsTheHeldWeaponsCharacterAndAClipListEntry) {
    Stage stage;
    stage.sim().drones.inventory.loaded.assign(10, 5);  // shorter than weapon 17: 0 rounds
    SceneInstance item = on_bone(0, 0);
    item.load_marker = 1;
    item.load_marker_point = 4;
    EXPECT_TRUE(collapsed(stage.pose(item)));
    stage.sim().drones.inventory.loaded.assign(30, 5);
    EXPECT_FALSE(collapsed(stage.pose(item)));
    item.owner = 1;
    EXPECT_TRUE(collapsed(stage.pose(item)));
}

TEST(CounterGate, ShowsIdleFidgetsBusyPiecesAndLowRoundBlinks) {
    struct Row {
        const char* name;
        std::uint8_t kind;
        std::uint8_t held = 5;
        std::uint16_t idle = 0;
        std::int16_t clip26 = 0, clip27 = 0;
        std::uint32_t frame = 0;
        std::uint16_t busy = 0;
        bool shown = false;
    };
    // The beat is frame * 10 / 6; kind 8 shows in beats 0-20 of every 40, the
    // blink in the middle half of every 100.
    const Row rows[] = {
        {"8: fresh idle", 8, 5, 15, 0, 0, 30, 0, true},
        {"8: long idle, early beat", 8, 5, 16, 0, 0, 12, 0, true},   // beat 20
        {"8: long idle, late beat", 8, 5, 16, 0, 0, 13, 0, false},   // beat 21
        {"8: long idle, next period", 8, 5, 16, 0, 0, 24, 0, true},  // beat 40
        {"8: holding 26, idle above 45", 8, 26, 46, 10, 0, 0, 0, false},
        {"8: holding 26, idle 45", 8, 26, 45, 10, 0, 0, 0, true},
        {"8: clip of 26 above 45", 8, 5, 0, 46, 0, 0, 0, false},
        {"9: busy", 9, 5, 0, 0, 0, 0, 1, true},
        {"9: not busy", 9, 5, 0, 0, 0, 0, 0, false},
        {"10: 27 empty", 10, 5, 0, 0, 0, 0, 0, false},
        {"10: 27 loaded, not held", 10, 5, 0, 0, 1, 0, 0, true},
        {"10: held with 3", 10, 27, 0, 0, 3, 0, 0, true},
        {"10: held with 2, blink off", 10, 27, 0, 0, 2, 0, 0, false},   // beat 0
        {"10: held with 2, blink on", 10, 27, 0, 0, 2, 30, 0, true},    // beat 50
        {"11: held with 6, blink on", 11, 26, 0, 6, 0, 18, 0, true},    // beat 30
        {"11: held with 6, blink off", 11, 26, 0, 6, 0, 48, 0, false},  // beat 80
        {"11: held with 7", 11, 26, 0, 7, 0, 0, 0, true},
        {"another kind", 12, 5, 0, 0, 0, 0, 0, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Stage stage;
        sim::Sim& s = stage.sim();
        s.player.weapon.current = row.held;
        // Replaces the whole map, so weapon 17's entry from the constructor is gone and the row's
        // weapon is the only one with a view model.
        stage.scene.view_models = {{row.held, 0}};
        s.player.idle_ticks = row.idle;
        s.player.busy_timer = row.busy;
        s.drones.inventory.loaded[26] = row.clip26;
        s.drones.inventory.loaded[27] = row.clip27;
        s.drones.frame_counter = row.frame;
        SceneInstance item = on_bone(0, 0);
        item.ammo_marker = 1;
        item.ammo_marker_point = row.kind;
        EXPECT_EQ(!collapsed(stage.pose(item)), row.shown);
    }
}

// The first flag set decides: a failing digit gate hides even a shown flash.
TEST(Gates, TheFirstFlagSetDecides) {
    Stage stage;
    // Puts the shot in the current frame so that the flash alone would show; the second half then
    // adds a digit flag whose place in the default display doesn't hold '0'.
    stage.sim().player.last_shot_tick = 0;
    SceneInstance item = on_bone(0, 0);
    item.flash = 1;
    EXPECT_FALSE(collapsed(stage.pose(item)));
    item.digit = 1;
    EXPECT_TRUE(collapsed(stage.pose(item)));
}

// ---------------------------------------------------------------- flashes

TEST(FlashGate, ThePlayersFlashShowsInTheFrameOfTheShotAndTheNext) {
    struct Row {
        std::uint32_t frame;
        bool shown;
    };
    // Ages 0 and 1 show, age 2 does not. For frame 99 a plain unsigned 99 - 100 would wrap to a
    // huge age, yet the flash must still show.
    const Row rows[] = {{100, true}, {101, true}, {102, false}, {99, true}};  // 99: the tick lies ahead
    for (const Row& row : rows) {
        SCOPED_TRACE(row.frame);
        Stage stage;
        stage.sim().player.last_shot_tick = 100;
        stage.sim().drones.frame_counter = row.frame;
        SceneInstance item = on_bone(0, 0);
        item.flash = 1;
        // The 9 must not matter: the expected key mixes only the shot's tick and the current
        // frame, so the flash changes shape between its two frames.
        const Mat4 m = stage.pose(item, 9);
        if (row.shown)
            EXPECT_EQ(m, player_flash_matrix(translate(5, 1, 0), (100u * 0x9E3779B9u) ^ row.frame));
        else
            EXPECT_EQ(m, collapsed_at({5, 1, 0}));
    }
    // A new stage has no shot recorded, which must hide the flash rather than count as a shot at
    // tick 0.
    Stage stage;
    SceneInstance item = on_bone(0, 0);
    item.flash = 1;
    EXPECT_EQ(stage.pose(item), collapsed_at({5, 1, 0}));  // no shot yet
}

TEST(FlashGate, AMatchSlotsFlashFollowsItsShotRecord) {
    struct Row {
        std::optional<std::uint32_t> tick;
        std::uint32_t frame;
        bool shown;
    };
    const Row rows[] = {{50, 50, true}, {50, 51, true}, {50, 52, false}, {std::nullopt, 50, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.frame);
        Stage stage;
        stage.sim().player.weapon.current = 3;  // character 0 is not the held weapon's
        // Value 7, passed to pose below, leads to slot 4, whose shot tick decides. The expected
        // key uses 7 and that tick but not the frame, so frames 50 and 51 show the same shape.
        stage.scene.slot_weapon_instances[7] = {4, 2};
        stage.sim().slot_shot_ticks[4] = row.tick;
        stage.sim().drones.frame_counter = row.frame;
        SceneInstance item = on_bone(0, 0);
        item.flash = 1;
        const Mat4 m = stage.pose(item, 7);
        if (row.shown)
            EXPECT_EQ(m, flash_matrix(translate(5, 1, 0), (7u * 0x9E3779B9u) ^ *row.tick));
        else
            EXPECT_EQ(m, collapsed_at({5, 1, 0}));
    }
}

TEST(FlashGate, AGuardsFlashTakesItsNewestRecentShot) {
    Stage stage;
    stage.sim().drones.frame_counter = 200;
    // A reference into the guard's own list, so the pop below changes what the next pose call
    // reads.
    std::vector<objects::FlashRecord>& shots = stage.sim().drones.guards[0].flash_records;
    // At frame 200 both 199 and 200 are recent enough and the newer one supplies the angles. Once
    // it is removed, 199 at age 1 takes over; at frame 202 its age is 3 and nothing shows.
    shots = {{150, 2.5f, {0.5f, 0.6f}}, {199, 0.5f, {0.1f, 0.2f}}, {200, 1.5f, {0.3f, 0.4f}}};
    SceneInstance item = on_bone(1, 1);
    item.flash = 1;
    EXPECT_EQ(stage.pose(item), guard_flash_matrix(translate(5, 2, 0), 1.5f, 0.3f, 0.4f));
    shots.pop_back();
    EXPECT_EQ(stage.pose(item), guard_flash_matrix(translate(5, 2, 0), 0.5f, 0.1f, 0.2f));
    stage.sim().drones.frame_counter = 202;
    EXPECT_EQ(stage.pose(item), collapsed_at({5, 2, 0}));
}

TEST(FlashGate, TheFlickerShowsWhenBits1And2OfTheTimePlus3XAreClear) {
    for (std::uint32_t character = 0; character < 2; ++character) {
        for (std::uint32_t t = 0; t <= 8; ++t) {
            SCOPED_TRACE(character * 100 + t);
            Stage stage(false);
            SceneInstance item = on_bone(character, 0);
            item.flash = 1;
            // Built here rather than through Stage::pose, which would make a new context without
            // the switch and the time.
            ItemContext context = stage.context();
            context.frame.view.flashes_on = 1;
            // The 0.75 tells truncation from rounding: for character 0, 1.75 must count as 1 and
            // show, while rounding to 2 would hide it.
            context.frame.frame_time = static_cast<float>(t) + 0.75f;
            const std::uint32_t u = t + 3 * character;
            const bool on = (u & 6u) == 0;
            // Holds the bit rule against times worked out by hand. For character 1, u is t + 3, so
            // t = 5 and 6 give 8 and 9, whose bits 1 and 2 are clear. The offset keeps the two
            // characters from flashing in step.
            EXPECT_EQ(on, character == 0 ? t <= 1 || t == 8 : t == 5 || t == 6);
            const Mat4 m = bone_item_matrix(context, 3, item);
            if (on)
                EXPECT_EQ(m, flash_matrix(translate(5, 1, 0), (u >> 3) ^ (3u * 0x9E3779B9u)));
            else
                EXPECT_EQ(m, collapsed_at({5, 1, 0}));
            context.frame.view.flashes_on = 0;
            EXPECT_EQ(bone_item_matrix(context, 3, item), collapsed_at({5, 1, 0}));
        }
    }
}

// An independent model: 64-bit arithmetic masked to 32 bits.
std::array<std::uint64_t, 4> model_hash(std::uint64_t key) {
    constexpr std::uint64_t MASK = 0xFFFFFFFFu;
    std::array<std::uint64_t, 4> h{};
    // The first value is a linear step of the key and each later one a shift-and-xor round of the
    // value before. A 32-bit key times this factor stays below 2^62, so nothing is lost before the
    // mask.
    h[0] = (key * 747796405u + 2891336453u) & MASK;
    for (std::size_t i = 1; i < 4; ++i) {
        std::uint64_t x = h[i - 1];
        // Left shifts need the mask at once, or bits above 32 would come back down in the right
        // shift that follows.
        x = (x ^ (x << 13)) & MASK;
        x = x ^ (x >> 17);
        x = (x ^ (x << 5)) & MASK;
        h[i] = x;
    }
    return h;
}

TEST(FlashHash, MatchesAnIndependentModel) {
    std::uint32_t key = 0;
    for (std::uint32_t i = 0; i < 100000; ++i) {
        const std::array<std::uint32_t, 4> h = flash_hash(key);
        const std::array<std::uint64_t, 4> m = model_hash(key);
        // ASSERT ends the test at the first mismatch instead of reporting up to 400000 of them.
        for (std::size_t k = 0; k < 4; ++k) ASSERT_EQ(h[k], m[k]) << "key " << key << " step " << k;
        // Every seventh step jumps near the top of the range, where wrapping errors show; the
        // others scatter the key by a multiplication that wraps in 32 bits.
        key = i % 7 == 0 ? 0xFFFFFFFFu - i : key * 2654435761u + i;
    }
    // With key 0 the product vanishes and only the added constant is left, which ties the hash to
    // a fixed number as well as to the model.
    EXPECT_EQ(flash_hash(0)[0], 2891336453u);
}

// Keeps the upper 24 bits, giving a value from 0 up to but not including 1; the largest is
// 16777215 / 16777216.
double fraction(std::uint64_t h) { return static_cast<double>(h >> 8) / 16777216.0; }

TEST(FlashMatrix, ThePlayersFlashRollsAndScalesTheUnitAxesOfL) {
    Mat4 l{};
    // Rows of length 2, 3 and 4 show that the input's scale is dropped: the third row must come
    // out as -s, not -4s.
    l[0] = {2, 0, 0, 0};
    l[1] = {0, 0, 3, 0};
    l[2] = {0, -4, 0, 0};
    l[3] = {1, 2, 3, 1};
    for (std::uint32_t key : {0u, 1u, 12345u, 0xDEADBEEFu}) {
        SCOPED_TRACE(key);
        const Mat4 m = player_flash_matrix(l, key);
        const std::array<std::uint64_t, 4> h = model_hash(key);
        // The roll takes a full circle from the second hash value, and the scale lies between 0.9
        // and 1.1 from the third.
        const double roll = fraction(h[1]) * 2.0 * std::numbers::pi, s = 0.9 + 0.2 * fraction(h[2]);
        // Unit axes X = (1, 0, 0), Y = (0, 0, 1), Z = (0, -1, 0).
        const std::array<std::array<double, 4>, 4> expected{{{s * std::cos(roll), 0, s * std::sin(roll), 0},
                                                             {-s * std::sin(roll), 0, s * std::cos(roll), 0},
                                                             {0, -s, 0, 0},
                                                             {1, 2, 3, 1}}};
        for (std::size_t i = 0; i < 4; ++i)
            for (std::size_t j = 0; j < 4; ++j) EXPECT_NEAR(m[i][j], expected[i][j], 2e-6) << i << "," << j;
    }
    // A zero row stays zero rather than dividing by zero.
    Mat4 flat = l;
    flat[2] = {0, 0, 0, 0};
    EXPECT_EQ(player_flash_matrix(flat, 5)[2], (std::array<float, 4>{0, 0, 0, 0}));
}

// L's first row along -z: no pitch, and the yaw's two arctangent terms are 0.
TEST(FlashMatrix, TheTurnedFlashesAddTheirAnglesToTheAimOfLsFirstRow) {
    Mat4 l = translate(4, 5, 6);
    l[0] = {0, 0, -2, 0};
    // Each argument lands in its own angle: 0.5 alone, 0.25 on top of HALF_PI, 0.125 on top of 2.
    // The position is L's last row unchanged.
    EXPECT_EQ(guard_flash_matrix(l, 0.5f, 0.25f, 0.125f),
              rotation_from_angles({0.5f, 0.25f + HALF_PI, 2.125f}, {4, 5, 6}));
    const std::array<std::uint32_t, 4> h = flash_hash(77);
    // The float form of fraction; 24 bits fit a float exactly, so exact comparison is possible.
    // The second and third angles vary by at most 0.1 either way around HALF_PI and 2.
    auto r = [](std::uint32_t v) { return static_cast<float>(v >> 8) * 0x1p-24f; };
    EXPECT_EQ(flash_matrix(l, 77), rotation_from_angles({r(h[1]) * SIN_TWO_PI, HALF_PI + 0.2f * (r(h[2]) - 0.5f),
                                                         2.0f + 0.2f * (r(h[3]) - 0.5f)},
                                                        {4, 5, 6}));
}

// ---------------------------------------------------------------- hiding

// Depends on the hiding test of the visibility queries: with the browse
// switch on, a character bound to a cut-scene actor is hidden without a level
// state, and any other is shown.
TEST(CharacterItem, AHiddenCharacterCollapsesItsItemsAtItsPlacement) {
    Stage stage(false);
    stage.scene.skinned_models[0].script = ActorBinding{1, 2};
    // Differs from the posed bone position (5, 1, 0), so the result shows that a hidden
    // character's items go to its placement and not to the bone.
    stage.scene.skinned_models[0].transform = translate(7, 8, 9);
    const ItemContext context = stage.context(1);
    EXPECT_EQ(character_item_matrix(context, 0, on_bone(0, 0)), collapsed_at({7, 8, 9}));
    EXPECT_EQ(character_item_matrix(context, 0, on_bone(1, 0)), bone_item_matrix(context, 0, on_bone(1, 0)));
}

// ---------------------------------------------------------------- broken scenes

TEST(BoneItemDeathTest, BrokenSceneIndicesStopTheProcess) {
    // EXPECT_DEATH runs its statement in a child process, so the stage here survives each abort
    // and can be altered for the next case. The text must match the error output, which shows that
    // the intended check stopped it.
    Stage stage;
    SceneInstance hand = on_bone(0, 0);
    hand.spinner = 1;
    // Hands 0 to 2 exist, so 3 is the first bad index; likewise digit place 4 and bone 3 below are
    // one past the end.
    hand.spinner_index = 3;
    EXPECT_DEATH((void)stage.pose(hand), "clock hands");
    SceneInstance digit = on_bone(1, 0);  // checked whichever character holds it
    digit.digit = 1;
    digit.digit_position = 4;
    EXPECT_DEATH((void)stage.pose(digit), "digit places");
    EXPECT_DEATH((void)stage.pose(on_bone(0, 3)), "bone list");
    EXPECT_DEATH((void)stage.pose(on_bone(0, -1)), "bone list");
    EXPECT_DEATH((void)stage.pose(on_bone(2, 0)), "character list");
    // The bone check must hold without a pose too. A bone that merely lacks a rest offset is
    // accepted, as bone 2 was earlier, but one beyond the bone list is not.
    stage.poses[0] = no_pose();
    EXPECT_DEATH((void)stage.pose(on_bone(0, 3)), "bone list");
    // Leaves one entry, so character 1 falls off the table; the next case restores the length but
    // names guard 4 where a single guard exists.
    stage.sim().character_guards.pop_back();
    EXPECT_DEATH((void)stage.pose(on_bone(1, 0)), "character-to-guard table");
    stage.sim().character_guards = {std::nullopt, 4};
    EXPECT_DEATH((void)stage.pose(on_bone(1, 0)), "guard list");
}

}  // namespace
}  // namespace gw::scene
