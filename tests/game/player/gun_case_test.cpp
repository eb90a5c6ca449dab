/*
 * Checks the gun case from creation to remote control: built from placement tags, stood on the
 * ground by the player, folded up again or taken over. Cases live in the turret list of
 * ai::Drones, and the functions find them there by their mark, state, mode and position. Deploying
 * first looks for ground and room, then adds the turret with two script objects and removes the
 * case that stood before. The room check is tested on hand-made triangles, and its distance helper
 * against an exact oracle. Log lines are compared word for word, so a changed message fails here
 * as well.
 */
#include "game/player/gun_case.hpp"

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "formats/level/nis.hpp"
#include "support/game/tick/tick_kit.hpp"
#include "support/game/world/oracles.hpp"

namespace gw::script {
namespace {

using Params = std::vector<PlacementParam>;

TEST(GunCaseFromPlacement, FillsTheCaseFromItsTagsOrBuildsNone) {
    // Each parameter is a tag and a value. Tag 0 gives the mode, of which the low 16 bits count:
    // 0x10001 becomes 1. Tags 2 and 3 are the script ids, and both must be present and non-zero or
    // no case is built.
    const std::optional<ai::Turret> t =
        gun_case_from_placement(7, Params{{0, 0x10001}, {1, 11}, {2, 0x600}, {3, 0x601}, {4, 14}, {5, 15}, {2, 9}});
    ASSERT_TRUE(t);
    EXPECT_EQ(t->placement_index, 7);
    // A placed case is owned by its placement index, whereas a deployed one gets an owner with the
    // top bit set, so the two ranges stay apart.
    EXPECT_EQ(t->owner, 7u);
    EXPECT_EQ(t->script_ids, (std::array<std::uint32_t, 2>{0x600, 0x601}));  // the first tag 2 counts
    // Building from tags makes no script objects; both links start at the "none" value.
    EXPECT_EQ(t->script_objects, (std::array<std::uint64_t, 2>{ai::NO_SCRIPT_OBJECT, ai::NO_SCRIPT_OBJECT}));
    EXPECT_EQ(t->mode, 1);  // the low 16 bits
    EXPECT_EQ(t->channel_on, 11);
    EXPECT_EQ(t->channel_off, 14);
    EXPECT_EQ(t->param_c, 15);
    EXPECT_EQ(t->ammo, -1);  // a mounted case has no range limit
    EXPECT_EQ(t->health, 100.0f);
    EXPECT_EQ(t->gadget_mark, 0u);
    EXPECT_EQ(t->base_z, 1.0f);
    EXPECT_EQ(t->anim_done, 1);

    // Without tag 0 the case isn't mounted and gets the ammo of 200 that a deployed one has.
    EXPECT_EQ(gun_case_from_placement(1, Params{{2, 5}, {3, 6}})->ammo, 200);
    EXPECT_FALSE(gun_case_from_placement(1, Params{{2, 5}}));          // tag 3 missing
    EXPECT_FALSE(gun_case_from_placement(1, Params{{2, 5}, {3, 0}}));  // tag 3 zero
    EXPECT_FALSE(gun_case_from_placement(1, Params{}));
}

TEST(GunCaseFromPlacement, TheLevelBuildHookStandsTheCaseAtItsPlacement) {
    ai::Drones d;
    // The hook appends to d, so d has to outlive it.
    const auto hook = gun_case_constructor(d);
    hook(3, Params{{2, 5}, {3, 6}}, {1, 2, 3});
    hook(4, Params{{2, 5}}, {4, 5, 6});  // none: nothing appended
    ASSERT_EQ(d.turrets.size(), 1u);
    EXPECT_EQ(d.turrets[0].pos, (Vec3{1, 2, 3}));
    EXPECT_EQ(d.turrets[0].placement_index, 3);
}

world::Triangle tri(Vec3 a, Vec3 b, Vec3 c) { return {a, b, c}; }

// A square of floor at height y, half-width w around (0, y, 0).
std::vector<world::Triangle> floor_square(float y, float w) {
    // Two triangles that share the diagonal from (-w, -w) to (w, w), so the square has no gap
    // under its centre.
    return {tri({-w, y, -w}, {-w, y, w}, {w, y, w}), tri({-w, y, -w}, {w, y, w}, {w, y, -w})};
}

// A wall across x = x0 (normal along x).
std::vector<world::Triangle> wall_at(float x0) {
    // Reaches from y = -1 to 3 and z = -2 to 2, well past the stand at y = 0.5, so only its x
    // decides whether it is too close.
    return {tri({x0, -1, -2}, {x0, 3, -2}, {x0, 3, 2}), tri({x0, -1, -2}, {x0, 3, 2}, {x0, -1, 2})};
}

TEST(GunCaseRoomTest, NearTrianglesRefuseOrSupportTheStand) {
    // The sweep started at y 0.05 and met a floor at y 0 (fraction 0.05/3):
    // B = (0, 0.5, 0), C halfway up to A = (0, -0.05, 0).
    const Vec3 start{0.0f, 0.05f, 0.0f};
    const float t = 0.05f / 3.0f;
    struct Row {
        const char* name;
        std::vector<world::Triangle> triangles;
        bool room;
    };
    // Takes the first list by value, so the caller's list stays as it was and can be used for the
    // next row.
    auto with = [](std::vector<world::Triangle> a, const std::vector<world::Triangle>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    // The rows bracket the limits: a wall refuses somewhere between 0.3 and 0.4, and a ledge
    // begins to support between half-widths 0.25 and 0.35. The names give full widths, twice the
    // value passed to floor_square.
    std::vector<Row> rows = {
        {"open floor", floor_square(0.0f, 5.0f), true},
        {"wall at 0.3 is too close", with(floor_square(0.0f, 5.0f), wall_at(0.3f)), false},
        {"wall at 0.4 leaves room", with(floor_square(0.0f, 5.0f), wall_at(0.4f)), true},
        {"ledge 0.5 wide", floor_square(0.0f, 0.25f), false},
        {"ledge 0.7 wide", floor_square(0.0f, 0.35f), true},
        {"a floor 0.75 below the stand supports nothing", floor_square(-0.25f, 5.0f), false},
        {"nothing near", {}, false},
    };
    // 170 near triangles: only the first 166 are looked at, so a wall that
    // comes after them is never seen; one place earlier it refuses.
    std::vector<world::Triangle> many = floor_square(0.0f, 5.0f);
    // Two floor triangles and 164 flat copies make 166, so the wall's first triangle is number 167
    // and falls outside the count.
    for (int i = 0; i < 164; ++i) many.push_back(tri({-1, 0, -1}, {-1, 0, 1}, {1, 0, 1}));
    rows.push_back({"wall after 166 near ones", with(many, wall_at(0.3f)), true});
    // Leaves 165, so the wall's first triangle becomes the 166th and is looked at. The row above
    // holds its own copy and isn't changed by this.
    many.pop_back();
    rows.push_back({"wall as the 166th", with(many, wall_at(0.3f)), false});
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::optional<Vec3> s = gun_case_room_on(row.triangles, start, {0, 2, 0}, t, {0, 0, 1});
        EXPECT_EQ(s.has_value(), row.room);
        // EXPECT lets the test go on after a mismatch, so the optional is tested again before it
        // is read.
        if (s && row.room) {
            EXPECT_EQ(s->x, 0.0f);
            EXPECT_NEAR(s->y, 0.5f, 1e-6f);
        }
    }
}

TEST(GunCaseRoomTest, NearTestAgreesWithExactDistances) {
    if (!test::exact_squared_distance(Vec3{}, test::KitTriangle{{Vec3{0, 0, 0}, Vec3{1, 0, 0}, Vec3{0, 0, 1}}})
             .has_value())
        GTEST_SKIP() << "CGAL is not built in: no exact distance oracle";
    // A fixed seed repeats the same sequence on each run, so the index printed on failure leads
    // back to the same point and triangle.
    std::mt19937 random(52);
    std::uniform_real_distribution<float> coord(-1.5f, 1.5f);
    int checked = 0;
    for (int i = 0; i < 3000; ++i) {
        // Braced initialisers are evaluated from left to right, so the order in which coordinates
        // are drawn is fixed by the language.
        const Vec3 p{coord(random), coord(random), coord(random)};
        const world::Triangle t{{coord(random), coord(random), coord(random)},
                                {coord(random), coord(random), coord(random)},
                                {coord(random), coord(random), coord(random)}};
        const double exact = *test::exact_squared_distance(p, test::KitTriangle{{t.a, t.b, t.c}});
        // The limit is 0.6 squared. This near to it, single precision rounding could put the two
        // results on different sides without either being wrong.
        if (std::fabs(exact - 0.36) < 1e-5) continue;  // too close to the limit to call
        EXPECT_EQ(gun_case_squared_distance(p, t) <= 0.36f, exact <= 0.36) << i;
        ++checked;
    }
    // Keeps the test from passing on skipped samples: at most 99 of the 3000 may fall into the
    // band around the limit.
    EXPECT_GT(checked, 2900);
}

// A level with a flat floor, the case's two scripts and its sphere rows.
struct CaseRig {
    std::unique_ptr<test::TickLevel> level = test::empty_level_refs();
    ai::Drones d;
    // Each row is an offset and a radius. The forward extents are 0.2 + 0.3 = 0.5 and 0.4 + 0.4 =
    // 0.8; the larger one sets the muzzle distance, 1.5 x 0.8 = 1.2.
    std::map<std::uint32_t, ai::SphereRow> spheres{{0x200035A, {{0, 0, 0.2f}, 0.3f}},
                                                   {0x2000362, {{0, 0, 0.4f}, 0.4f}}};
    CaseRig() {
        // Points into this very object, so a rig must stay where it was built. A test can change
        // the map later and the level sees it.
        level->refs.spheres = &spheres;
        for (const std::uint32_t id : {CASE_BODY_SCRIPT, CASE_GUN_SCRIPT})
            d.nis_scripts.scripts.entries[id] = std::make_shared<const NisScript>();
    }
    // Faces along +z and returns the new case's index in the turret list, or nothing when it can't
    // be stood.
    std::optional<std::size_t> deploy(Vec3 at) { return deploy_gun_case(d, level->refs, at, {0, 0, 1}); }
};

TEST(DeployGunCase, StandsACaseInFrontWithItsTwoScriptObjects) {
    CaseRig rig;
    testing::internal::CaptureStderr();
    ASSERT_EQ(rig.deploy({0, 0, 0}), 0u);
    // The case stands one unit ahead of the given position and 0.5 above the floor.
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "[guncase] deployed at (0.00, 0.50, 1.00) yaw 0.000 — deploy_gun_case\n");
    const ai::Turret& t = rig.d.turrets.at(0);
    EXPECT_EQ(t.placement_index, -1);
    // The owner is the top bit plus a serial number that starts at 0; the next case gets the
    // following one.
    EXPECT_EQ(t.owner, std::uint64_t{1} << 63);
    EXPECT_EQ(t.gadget_mark, ai::GADGET_CASE);
    EXPECT_EQ(t.script_ids, (std::array<std::uint32_t, 2>{CASE_BODY_SCRIPT, CASE_GUN_SCRIPT}));
    EXPECT_EQ(t.pos.x, 0.0f);
    EXPECT_NEAR(t.pos.y, 0.5f, 1e-6f);
    EXPECT_EQ(t.pos.z, 1.0f);
    EXPECT_EQ(t.muzzle_dist, 1.5f * 0.8f);  // the largest forward extent, 0.4 + 0.4
    EXPECT_EQ(t.ammo, 200);
    EXPECT_EQ(t.channel_on, 2);
    EXPECT_EQ(t.mode, 0);
    EXPECT_EQ(t.anim_done, 0);
    ASSERT_EQ(rig.d.scripted_objects.size(), 2u);
    // The links are indices into the scripted object list, body first and gun second, in the order
    // of the script ids.
    EXPECT_EQ(t.script_objects, (std::array<std::uint64_t, 2>{0, 1}));
    for (std::size_t k = 0; k < 2; ++k) {
        const ScriptObject& o = rig.d.scripted_objects[k];
        EXPECT_EQ(o.placement, t.owner);
        EXPECT_EQ(o.script_ids[0], t.script_ids[k]);
        EXPECT_EQ(o.modes, (std::array<std::uint16_t, 2>{8, 0}));
        EXPECT_TRUE(o.slots[0].has_value());  // started at once
    }
    EXPECT_EQ(rig.d.gun_case_serial, 1u);
}

TEST(DeployGunCase, ANewCaseReplacesTheStandingOneAndFailuresChangeNothing) {
    CaseRig rig;
    testing::internal::CaptureStderr();
    ASSERT_EQ(rig.deploy({0, 0, 0}), 0u);
    rig.d.turrets[0].state = 7;  // even while remote-controlled
    // The answer is 1 and not 0, because the old case stays in the list, flagged as removed.
    // Indices held elsewhere keep their meaning.
    ASSERT_EQ(rig.deploy({5, 0, 0}), 1u);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(rig.d.turrets[0].removed, 1);
    EXPECT_EQ(rig.d.turrets[1].removed, 0);
    EXPECT_EQ(rig.d.turrets[1].owner - rig.d.turrets[0].owner, 1u);
    // The removed case leaves one blast at its old position.
    ASSERT_EQ(rig.d.impact_effects.size(), 1u);
    EXPECT_EQ(rig.d.impact_effects[0],
              (ai::ImpactEffect{-2, rig.d.turrets[0].pos, 5.0f, 50.0f, CASE_BLAST_EFFECT, 5.0f, 0, 0}));

    // No ground within 2.95 below, or a missing script: nothing at all.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(rig.deploy({0, 3.0f, 0}));
    // The floor is within reach again for the next call, so only the missing script can refuse it.
    rig.d.nis_scripts.scripts.entries.erase(CASE_GUN_SCRIPT);
    EXPECT_FALSE(rig.deploy({0, 0, 0}));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    // The sizes and the serial still hold the counts of the two successful calls, with two script
    // objects for each case: a refusal must come before anything is added or the standing case is
    // removed.
    EXPECT_EQ(rig.d.turrets.size(), 2u);
    EXPECT_EQ(rig.d.scripted_objects.size(), 4u);
    EXPECT_EQ(rig.d.gun_case_serial, 2u);
}

// Makes a case directly in a given state. A holder of 0 stands for a placed case, which the player
// didn't deploy.
ai::Turret standing(Vec3 pos, std::int16_t state, std::uint32_t holder = ai::GADGET_CASE) {
    ai::Turret t;
    t.pos = pos;
    t.state = state;
    t.gadget_mark = holder;
    return t;
}

TEST(FoldGunCases, FoldsEveryCaseInReachThatMayFold) {
    CaseRig rig;
    // States 4 and 7 fold, 3 and 6 don't. The fifth case is in a state of its own but also
    // mounted, and the sixth is out of reach although its state would allow the fold.
    rig.d.turrets = {standing({0, 0, 1}, 4), standing({1, 0, 0}, 7),    standing({0, 0, 1}, 3),
                     standing({0, 0, 1}, 6), standing({0, 0, 1.5f}, 5), standing({0, 0, 1.6f}, 4)};
    rig.d.turrets[4].mode = 1;
    // A leftover time must be cleared, so that the fold starts from 0.
    rig.d.turrets[0].timer = 3.0f;
    testing::internal::CaptureStderr();
    EXPECT_TRUE(fold_gun_cases(rig.d, rig.level->refs, {0, 0, 0}));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "[guncase] fold_gun_cases: state 4 → 2 (the fold)\n"
              "[guncase] fold_gun_cases: state 7 → 2 (the fold)\n");
    const std::int16_t states[] = {2, 2, 3, 6, 5, 4};  // a mounted case stays; 1.6 away is out of reach
    for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(rig.d.turrets[i].state, states[i]) << i;
    EXPECT_EQ(rig.d.turrets[0].timer, 0.0f);

    // The reach sphere of the table: offset 2 along x, radius 0.
    rig.spheres[CASE_REACH_SPHERE] = {{2, 0, 0}, 0.0f};
    rig.d.turrets = {standing({0, 0, 0}, 4), standing({-2, 0, 0}, 4)};
    testing::internal::CaptureStderr();
    EXPECT_TRUE(fold_gun_cases(rig.d, rig.level->refs, {0, 0, 0}));
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(rig.d.turrets[0].state, 4);
    EXPECT_EQ(rig.d.turrets[1].state, 2);
    // False tells the caller that no case was folded.
    EXPECT_FALSE(fold_gun_cases(rig.d, rig.level->refs, {50, 0, 0}));
}

// The answers are 2 when there is no deployed case, 0 when the first one isn't ready and 1 when
// control is taken. A ready case behind one that is still opening isn't tried.
TEST(TakeGunCaseControl, LooksOnlyAtTheFirstFreeStandingCase) {
    struct Row {
        const char* name;
        std::vector<ai::Turret> cases;
        std::uint32_t answer;
        std::size_t taken;
    };
    ai::Turret removed = standing({}, 4);
    removed.removed = 1;
    const Row rows[] = {
        {"none", {}, 2, 0},
        {"only a placed case", {standing({}, 4, 0)}, 2, 0},
        {"first is opening", {standing({}, 1), standing({}, 4)}, 0, 0},
        {"placed and removed ones are passed over", {standing({}, 4, 0), removed, standing({}, 4)}, 1, 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ai::Drones d;
        d.turrets = row.cases;
        // Starts the sticks off centre, so the zeros checked below prove that taking control
        // resets them.
        for (ai::Turret& t : d.turrets) t.stick_yaw = t.stick_pitch = 0.5f;
        testing::internal::CaptureStderr();
        EXPECT_EQ(take_gun_case_control(d), row.answer);
        const std::string log = testing::internal::GetCapturedStderr();
        // Only a successful take writes to the log; the index in the other rows is a filler and
        // isn't read.
        if (row.answer != 1) {
            EXPECT_EQ(log, "");
            continue;
        }
        EXPECT_EQ(log, "[guncase] remote control taken — take_gun_case_control (cam mode 0xf, pane 18)\n");
        const ai::Turret& t = d.turrets[row.taken];
        EXPECT_EQ(t.state, 7);
        EXPECT_EQ(t.controlled, 1);
        EXPECT_EQ(t.stick_yaw, 0.0f);
        EXPECT_EQ(t.stick_pitch, 0.0f);
    }
}

}  // namespace
}  // namespace gw::script
