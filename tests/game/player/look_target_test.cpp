/*
 * Tests what the player's view ray meets and what the game does with it: the crosshair state, the
 * door and prop hints, and the remembered look target. The first tests call the ray and weapon
 * functions directly, one of them against an independent sampling of the ray. The later ones build
 * a LookBench, place walls, guards, doors, props or objects along the view, take a PlayerSim from
 * parts() and run a step on it. That PlayerSim works on the bench's own state, so results are read
 * back from the bench, and changes made to the bench between steps take effect.
 */
#include "game/player/look_target.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "game/objects/doors.hpp"
#include "game/player/player_tick.hpp"
#include "support/game/player/look_kit.hpp"
#include "support/game/player/match_fake.hpp"

namespace gw::player {
namespace {

using test::LookBench;
using test::view_prop;

// Door tests compare the whole list of queued texts with this id, whereas the prop test counts its
// own id, since a door in the same scene may queue a text too.
constexpr std::uint32_t DOOR_HINT = 0x0200000B;
constexpr std::uint32_t PROP_HINT = 0x02000009;

// The slab test of one prop by sampling the ray: the first sample point
// inside the box, where an axis without thickness limits nothing unless the
// ray runs parallel to its plane off it.
std::optional<double> sampled_entry(const objects::ViewProp& prop, Vec3 eye, Vec3 d, float limit, int steps) {
    // Such props are passed over whatever their box, just as the table test below expects of
    // prop_under_view.
    if (prop.destroyed != 0 || !prop.shape) return std::nullopt;
    const float o[3] = {eye.x, eye.y, eye.z}, c[3] = {d.x, d.y, d.z};
    const float lo[3] = {prop.box.min.x, prop.box.min.y, prop.box.min.z};
    const float hi[3] = {prop.box.max.x, prop.box.max.y, prop.box.max.z};
    bool flat[3] = {};
    for (int a = 0; a < 3; ++a) {
        flat[a] = std::fabs(hi[a] - lo[a]) < 1e-6f;
        // Only a ray that runs along the plane can be ruled out by a flat axis, and only if it
        // starts off that plane. The small tolerances keep rounding in the box corners or the
        // direction from deciding the case.
        if (flat[a] && std::fabs(c[a]) < 1e-9f && std::fabs(o[a] - lo[a]) > 1e-4f) return std::nullopt;
    }
    // Fractions count in units of 50 along the view, so a limit of 0.5 means sampling 25 units.
    // With 20000 steps the samples then lie 0.00125 units apart.
    const double reach = 50.0 * limit;
    // Starting at k = 0 makes an eye inside the box give 0, and having no negative k leaves out
    // boxes behind the eye.
    for (int k = 0; k <= steps; ++k) {
        const double t = reach * k / steps;
        bool inside = true;
        for (int a = 0; a < 3 && inside; ++a) {
            // A sample would practically never land on a plane without thickness, so the flat axis
            // is left out and the other axes decide.
            if (flat[a]) continue;
            const double p = o[a] + c[a] * t;
            inside = p >= lo[a] && p <= hi[a];
        }
        // Back from distance to fraction: an entry 3 units ahead gives 0.06.
        if (inside) return t / 50.0;
    }
    return std::nullopt;
}

// A small deterministic generator for the sampled cases.
struct SampleLcg {
    std::uint32_t state;
    float next(float lo, float hi) {
        // Unsigned arithmetic wraps modulo 2^32, which the generator relies on; a signed state
        // would overflow.
        state = state * 1664525u + 1013904223u;
        // The upper 24 bits fit a float exactly, and dividing by 2^24 gives a fraction from 0 up
        // to but not including 1, which is then scaled to the range asked for.
        return lo + (hi - lo) * static_cast<float>(state >> 8) / 16777216.0f;
    }
};

TEST(PropUnderView, AgreesWithSamplingAlongTheRayFlatBoxesIncluded) {
    constexpr int STEPS = 20000;
    // The fixed seed gives the same 200 scenes on each run, so a failing round can be repeated.
    SampleLcg rng{0x51AB};
    int hits = 0, flat_hits = 0;
    for (int round = 0; round < 200; ++round) {
        std::vector<objects::ViewProp> props;
        for (int i = 0; i < 6; ++i) {
            // Braces evaluate their items from left to right, so the order of the draws is fixed.
            // Function arguments would not promise that, and the scenes could differ between
            // compilers.
            const Vec3 at{rng.next(-6, 6), rng.next(-2, 3), rng.next(-5, 40)};
            Vec3 half{rng.next(0.2f, 2), rng.next(0.2f, 2), rng.next(0.2f, 2)};
            // The cast cuts the draw down to 0 to 5, so about half the boxes are flat on one axis.
            const int flat_axis = static_cast<int>(rng.next(0, 6));  // 0..2 flat on that axis, else thick
            if (flat_axis == 0) half.x = 0;
            if (flat_axis == 1) half.y = 0;
            if (flat_axis == 2) half.z = 0;
            props.push_back(view_prop({at.x - half.x, at.y - half.y, at.z - half.z},
                                      {at.x + half.x, at.y + half.y, at.z + half.z}));
        }
        const Vec3 eye{rng.next(-1, 1), rng.next(0, 2), rng.next(-1, 1)};
        // The fixed z keeps the view pointing forward and rules out a zero length in the division
        // below.
        const Vec3 toward{rng.next(-4, 4), rng.next(-2, 2), 20.0f};
        const float limit = rng.next(0.3f, 1.0f);
        const float length = std::sqrt((toward.x * toward.x + toward.y * toward.y) + toward.z * toward.z);
        const Vec3 d{toward.x / length, toward.y / length, toward.z / length};
        std::optional<std::pair<std::size_t, double>> want;
        // The strict comparisons keep the lower index when two props are entered at the same
        // sample, and drop an entry right at the limit.
        for (std::size_t i = 0; i < props.size(); ++i) {
            const std::optional<double> t = sampled_entry(props[i], eye, d, limit, STEPS);
            if (t && *t < limit && (!want || *t < want->second)) want = std::pair{i, *t};
        }
        SCOPED_TRACE(round);
        // Not unit length: the test normalises the view itself.
        const std::optional<ViewHit> got = prop_under_view(props, eye, {toward.x, toward.y, toward.z}, limit);
        ASSERT_EQ(got.has_value(), want.has_value());
        // Both sides agree that nothing was hit, so there is no index or fraction to compare.
        if (!got) continue;
        ++hits;
        const objects::Box& box = props[got->index].box;
        // Exact comparison works because a half extent of zero makes min and max the same number.
        if (box.min.x == box.max.x || box.min.y == box.max.y || box.min.z == box.max.z) ++flat_hits;
        EXPECT_EQ(got->index, want->first);
        // Sampling finds an entry up to one step late, which is limit / STEPS as a fraction; the
        // extra half step leaves room for rounding.
        EXPECT_NEAR(got->fraction, want->second, 1.5 * limit / STEPS);
    }
    // Without these minimums the test could pass on scenes where the rays hit nothing, or no flat
    // box.
    EXPECT_GE(hits, 40);
    EXPECT_GE(flat_hits, 5);
}

TEST(PropUnderView, ChoosesByTheSlabRulesAsWritten) {
    const Vec3 eye{0.0f, 1.0f, 0.0f};
    const Vec3 ahead{0.0f, 0.0f, 1.0f};
    objects::ViewProp destroyed = view_prop({-1, 0, 3}, {1, 2, 4});
    // This prop and the shapeless one have the box that the first row hits, so only their state
    // can explain a miss.
    destroyed.destroyed = 1;
    objects::ViewProp shapeless = view_prop({-1, 0, 3}, {1, 2, 4});
    shapeless.shape.reset();
    struct Row {
        const char* name;
        std::vector<objects::ViewProp> props;
        Vec3 eye, view;
        float limit;
        // Empty when nothing may be hit; otherwise the index into props and the fraction of 50
        // units at which the box is entered.
        std::optional<ViewHit> hit;
    };
    // With the eye at z 0, a box starting at z 3 is entered at 3 / 50 = 0.06. The slanted view has
    // length 1.00005, so it reaches z 3 after 3.00015 units, which gives 0.060003, although x is
    // then 0.03 and the flat box lies at x 5. The limit of 0.5 stands for 25 units and is
    // exclusive: a box entered at 25 is missed, one entered at 24 gives 0.48.
    const Row rows[] = {
        {"a box ahead", {view_prop({-1, 0, 3}, {1, 2, 4})}, eye, ahead, 1.0f, ViewHit{0, 3.0f / 50.0f}},
        {"no thickness along x, crossed far from the box: still hit",
         {view_prop({5, 0, 3}, {5, 2, 4})},
         eye,
         {0.01f, 0.0f, 1.0f},
         1.0f,
         ViewHit{0, 0.060003f}},
        {"no thickness along x, parallel to its plane and off it",
         {view_prop({5, 0, 3}, {5, 2, 4})},
         eye,
         ahead,
         1.0f,
         std::nullopt},
        {"no thickness along x, parallel and in its plane",
         {view_prop({0, 0, 3}, {0, 2, 4})},
         eye,
         ahead,
         1.0f,
         ViewHit{0, 3.0f / 50.0f}},
        {"parallel to a thick axis, outside it", {view_prop({1, 0, 3}, {2, 2, 4})}, eye, ahead, 1.0f, std::nullopt},
        {"the eye inside", {view_prop({-1, 0, -1}, {1, 2, 4})}, eye, ahead, 1.0f, ViewHit{0, 0.0f}},
        {"behind the eye", {view_prop({-1, 0, -4}, {1, 2, -3})}, eye, ahead, 1.0f, std::nullopt},
        {"beyond the world's hit", {view_prop({-1, 0, 30}, {1, 2, 31})}, eye, ahead, 0.5f, std::nullopt},
        {"entered right at the world's hit", {view_prop({-1, 0, 25}, {1, 2, 26})}, eye, ahead, 0.5f, std::nullopt},
        {"entered just before it", {view_prop({-1, 0, 24}, {1, 2, 26})}, eye, ahead, 0.5f, ViewHit{0, 0.48f}},
        {"destroyed, or without a shape", {destroyed, shapeless}, eye, ahead, 1.0f, std::nullopt},
        {"the nearer of two",
         {view_prop({-1, 0, 6}, {1, 2, 7}), view_prop({-1, 0, 3}, {1, 2, 4})},
         eye,
         ahead,
         1.0f,
         ViewHit{1, 3.0f / 50.0f}},
        {"the first of two at the same distance",
         {view_prop({-1, 0, 3}, {1, 2, 4}), view_prop({-2, 0, 3}, {2, 2, 5})},
         eye,
         ahead,
         1.0f,
         ViewHit{0, 3.0f / 50.0f}},
        {"no view", {view_prop({-1, 0, -1}, {1, 2, 4})}, eye, {0.0f, 0.0f, 0.0f}, 1.0f, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::optional<ViewHit> got = prop_under_view(row.props, row.eye, row.view, row.limit);
        ASSERT_EQ(got.has_value(), row.hit.has_value());
        // A row that expects no hit is finished here; reading either optional further would be
        // invalid.
        if (!got) continue;
        EXPECT_EQ(got->index, row.hit->index);
        EXPECT_NEAR(got->fraction, row.hit->fraction, 1e-6f);
    }
}

TEST(BodyCylinderHit, StandsFromBelowTheTopToJustAboveIt) {
    // The body stands at z 5. The rows place its lower end between y 0.35 and 0.45 and its upper
    // end between 1.6 and 1.7, so the y of 1.5 given here is neither of them.
    const SlotFireEvent body{3, {0.0f, 1.5f, 5.0f}, 1.7f, 1};
    struct Row {
        const char* name;
        float x, y;  // where a ray along +z passes
        bool hit;
    };
    const Row rows[] = {
        {"through the middle", 0.0f, 1.0f, true},   {"just above the foot", 0.0f, 0.45f, true},
        {"below the foot", 0.0f, 0.35f, false},     {"just below the head", 0.0f, 1.6f, true},
        {"above the head", 0.0f, 1.7f, false},      {"inside the radius", 0.34f, 1.0f, true},
        {"outside the radius", 0.36f, 1.0f, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The ray is 10 units long, and the fraction is measured over that length, not over the 50
        // units used for props.
        const BodyHit h = body_cylinder_hit(body, {row.x, row.y, 0.0f}, {row.x, row.y, 10.0f});
        EXPECT_EQ(h.hit, row.hit);
        // Only a hit has a point of entry to check; at x 0.36 the root below would be taken of a
        // negative number.
        if (row.hit) {
            // The near side of a circle of radius 0.35 around z 5: through the middle it is (5 -
            // 0.35) / 10 = 0.465, and at x 0.34 about 0.492.
            EXPECT_NEAR(h.fraction, (5.0f - std::sqrt(0.35f * 0.35f - row.x * row.x)) / 10.0f, 1e-5f);
        }
    }
}

TEST(CrosshairMarks, FollowsTheLevelAndTheWeapon) {
    struct Row {
        std::uint32_t level;
        std::uint8_t weapon;
        bool marks;
    };
    // Weapons 74 to 77, and also 68, mark on levels 0x7000005 to 0x7000008 in these rows but not
    // outside them. Weapons 73 and 78 show where the weapon range ends, and levels 0x7000004 and
    // 0x7000009 where the level range ends.
    const Row rows[] = {
        {0x7000001, 2, true},   {0x7000001, 73, true},  {0x7000001, 74, false}, {0x7000001, 77, false},
        {0x7000001, 78, true},  {0x7000004, 76, false}, {0x7000005, 74, true},  {0x7000008, 77, true},
        {0x7000009, 75, false}, {0x7000001, 1, false},  {0x7000001, 53, false}, {0x7000001, 54, false},
        {0x7000001, 67, false}, {0x7000001, 68, false}, {0x7000006, 68, true},  {0x7000001, 66, true},
    };
    // std::hex stays in force on the stream, so std::dec is needed before the weapon, and int{}
    // keeps the 8-bit number from printing as a character.
    for (const Row& row : rows)
        EXPECT_EQ(crosshair_marks(row.level, row.weapon), row.marks)
            << std::hex << row.level << std::dec << " weapon " << int{row.weapon};
}

TEST(LookAndHints, TheCrosshairMarksAGuardOfAnotherTeamInSinglePlayer) {
    struct Row {
        const char* name;
        std::uint32_t level;
        std::uint8_t weapon;
        std::optional<objects::Drone> guard;
        std::optional<float> wall;
        // 3 when the crosshair marks its target, 2 when it does not.
        std::uint8_t state;
    };
    const objects::Drone enemy = test::live_guard({0.0f, 1.0f, 5.0f});
    // Stands in the same place as the enemy, so only the second argument, the team, can change the
    // result.
    const objects::Drone friendly = test::live_guard({0.0f, 1.0f, 5.0f}, 1);
    // The guard stands at z 5, so the wall at 4 hides it. The two gadget rows differ only in the
    // level, which shows that the weapon rule of crosshair_marks reaches the step.
    const Row rows[] = {
        {"an enemy", 0x7000001, 2, enemy, std::nullopt, 3},
        {"a guard of the player's team", 0x7000001, 2, friendly, std::nullopt, 2},
        {"nobody", 0x7000001, 2, std::nullopt, std::nullopt, 2},
        {"an enemy behind a wall", 0x7000001, 2, enemy, 4.0f, 2},
        {"a beam gadget in hand", 0x7000001, 74, enemy, std::nullopt, 2},
        {"a beam gadget on a marking level", 0x7000006, 74, enemy, std::nullopt, 3},
        {"weapon 1 away from the marking levels", 0x7000001, 1, enemy, std::nullopt, 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        LookBench b(row.weapon, row.wall);
        b.s->drones.level_id = row.level;
        b.look({0.0f, 0.0f, 1.0f});
        if (row.guard) b.s->drones.guards = {*row.guard};
        // 0 is neither expected result, so a step that leaves the state alone fails even in the
        // rows that expect 2.
        b.s->player.crosshair_state = 0;
        PlayerSim p = b.parts();
        look_and_hints_step(p, b.ctx, b.in);
        EXPECT_EQ(b.s->player.crosshair_state, row.state);
    }
}

TEST(LookAndHints, InAMatchTheCrosshairMarksTheNearestBodyOfATeamMate) {
    // The local player has slot 0; bodies stand along the view.
    const auto body = [](std::uint64_t slot, float z, std::uint8_t live = 1) {
        // Slot, place and live flag are what vary; the bodies share one line, so the z alone
        // decides which is nearest.
        return SlotFireEvent{slot, {0.0f, 1.5f, z}, 1.7f, live};
    };
    struct Row {
        const char* name;
        std::uint8_t weapon;
        std::vector<SlotFireEvent> bodies;
        // Slot numbers. A bot team mate appears in both lists, because being a bot does not by
        // itself make a slot a mate.
        std::vector<std::uint64_t> mates, bots;
        std::optional<float> guard_z, wall;
        std::uint8_t state;
    };
    // The nearest body decides: an opponent at 4 hides the mate at 6. With weapon 74 a human mate
    // is still marked but a bot mate is not. Guards only block the view here: one at 3 hides the
    // mate at 6, yet an enemy guard alone gives 2, where single player gives 3.
    const Row rows[] = {
        {"a team mate", 2, {body(1, 6)}, {1}, {}, std::nullopt, std::nullopt, 3},
        {"an opponent", 2, {body(1, 6)}, {}, {}, std::nullopt, std::nullopt, 2},
        {"a team mate behind an opponent", 2, {body(1, 6), body(2, 4)}, {1}, {}, std::nullopt, std::nullopt, 2},
        {"a bot team mate", 2, {body(1, 6)}, {1}, {1}, std::nullopt, std::nullopt, 3},
        {"a bot team mate with a beam gadget", 74, {body(1, 6)}, {1}, {1}, std::nullopt, std::nullopt, 2},
        {"a human team mate with a beam gadget", 74, {body(1, 6)}, {1}, {}, std::nullopt, std::nullopt, 3},
        {"the local slot's own body", 2, {body(0, 3)}, {0}, {}, std::nullopt, std::nullopt, 2},
        {"a body that is not live", 2, {body(1, 6, 0)}, {1}, {}, std::nullopt, std::nullopt, 2},
        {"a team mate behind the wall", 2, {body(1, 6)}, {1}, {}, std::nullopt, 5.0f, 2},
        {"a team mate before a guard", 2, {body(1, 6)}, {1}, {}, 9.0f, std::nullopt, 3},
        {"a team mate behind a guard", 2, {body(1, 6)}, {1}, {}, 3.0f, std::nullopt, 2},
        {"only an enemy guard", 2, {}, {}, {}, 3.0f, std::nullopt, 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        LookBench b(row.weapon, row.wall);
        if (row.guard_z) b.s->drones.guards = {test::live_guard({0.0f, 1.0f, *row.guard_z})};
        test::RecordingMatch match;
        // The row with the local body lists slot 0 as a mate too, so only the check for the own
        // slot can keep it unmarked.
        match.slot = 0;
        match.bodies = row.bodies;
        match.mates = row.mates;
        match.bots = row.bots;
        PlayerSim p = b.parts();
        p.multiplayer = true;
        // The step uses the match through this pointer, so the match has to live until the step
        // has returned.
        p.match = &match;
        look_and_hints_step(p, b.ctx, b.in);
        EXPECT_EQ(b.s->player.crosshair_state, row.state);
    }
}

std::vector<std::uint32_t> texts(const PlayerState& p) {
    std::vector<std::uint32_t> out;
    for (const TextRequest& r : p.hud.text_requests) {
        // Checked for each text that passes through here, so the tests using this helper also
        // cover how long a hint is shown.
        EXPECT_EQ(r.ticks, 180.0f);
        out.push_back(r.text_id);
    }
    return out;
}

// The step on a bench whose door (a crate) stands `door_z` ahead of the eye.
TEST(LookAndHints, ADoorHintNeedsTheNearestDoorCloseByOnItsFirstNotice) {
    struct Row {
        const char* name;
        // Runs after parts(), so it can alter the PlayerSim as well as the bench.
        std::function<void(LookBench&, PlayerSim&)> setup;
        bool hint;
    };
    const auto door_at = [](float z) {
        // z is captured by value because the returned function is called long after door_at has
        // ended.
        return [z](LookBench& b, PlayerSim&) { b.s->drones.doors.doors = {test::crate_door(b.ahead(z))}; };
    };
    const auto with = [](std::function<void(LookBench&, PlayerSim&)> first,
                         std::function<void(LookBench&, PlayerSim&)> then) {
        return [first, then](LookBench& b, PlayerSim& p) {
            // The order matters: the second function may reach into doors[0], which exists only
            // after door_at has run.
            first(b, p);
            then(b, p);
        };
    };
    // The row names give the distance to the door's near side, half a unit less than the z passed
    // in, so the reach ends somewhere between 3.5 and 5.5. The prop at 4 therefore counts as
    // behind the door, whose near side is at 3.5, and the one at 2 as before it.
    const Row rows[] = {
        {"a door 3.5 away", door_at(4.0f), true},
        {"a door 5.5 away", door_at(6.0f), false},
        {"behind a wall",
         with(door_at(4.0f),
              [](LookBench& b, PlayerSim& p) {
                  b.s->world = test::floor_and_wall(2.0f);
                  // The replacement world has to be given the crate model as well, and p.world
                  // must then be pointed at it, since parts() ran with the earlier world.
                  test::add_crate_model(*b.s->world);
                  p.world = b.s->world.get();
              }),
         false},
        {"on the level without door hints",
         with(door_at(4.0f), [](LookBench& b, PlayerSim&) { b.ctx.level_id = 0x700004A; }), false},
        {"in a match", with(door_at(4.0f), [](LookBench&, PlayerSim& p) { p.multiplayer = true; }), false},
        {"a prop before it",
         with(door_at(4.0f), [](LookBench& b, PlayerSim&) { b.s->drones.view_props = {b.prop_ahead(2.0f, 2.5f)}; }),
         false},
        {"a prop behind it",
         with(door_at(4.0f), [](LookBench& b, PlayerSim&) { b.s->drones.view_props = {b.prop_ahead(4.0f, 4.5f)}; }),
         true},
        {"a guard before it",
         with(door_at(4.0f),
              [](LookBench& b, PlayerSim&) {
                  b.s->drones.guards = {test::live_guard({0.0f, 1.0f, 2.0f})};
              }),
         false},
        {"already noticed",
         with(door_at(4.0f), [](LookBench& b, PlayerSim&) { b.s->drones.doors.doors[0].touched = true; }), false},
        {"already open",
         with(door_at(4.0f), [](LookBench& b, PlayerSim&) { b.s->drones.doors.doors[0].state = objects::DOOR_OPEN; }),
         false},
        {"three hints shown before",
         with(door_at(4.0f), [](LookBench& b, PlayerSim&) { b.s->player.hud.door_hint_count = 3; }), false},
        {"two hints shown before",
         with(door_at(4.0f), [](LookBench& b, PlayerSim&) { b.s->player.hud.door_hint_count = 2; }), true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        LookBench b;
        PlayerSim p = b.parts();
        row.setup(b, p);
        // Read after the setup, because two rows change the count: from 2 the hint takes it to 3,
        // and from 3 it must stay there.
        const std::uint32_t before = b.s->player.hud.door_hint_count;
        look_and_hints_step(p, b.ctx, b.in);
        EXPECT_EQ(texts(b.s->player), row.hint ? std::vector<std::uint32_t>{DOOR_HINT} : std::vector<std::uint32_t>{});
        EXPECT_EQ(b.s->player.hud.door_hint_count, before + (row.hint ? 1u : 0u));
    }
}

TEST(LookAndHints, TheFourthDoorOfALevelGivesNoHint) {
    LookBench b;
    PlayerSim p = b.parts();
    std::vector<std::uint32_t> shown;
    for (int door = 0; door < 5; ++door) {
        b.s->drones.doors.doors = {test::crate_door(b.ahead(3.0f))};  // a door not noticed before
        // Emptied for each door, so the size recorded below counts the texts of this door's two
        // steps only.
        b.s->player.hud.text_requests.clear();
        look_and_hints_step(p, b.ctx, b.in);
        // A hint shown for this door marks it as noticed, so the second step must add nothing;
        // otherwise the first entries below would be 2.
        look_and_hints_step(p, b.ctx, b.in);  // the same door again
        shown.push_back(static_cast<std::uint32_t>(b.s->player.hud.text_requests.size()));
    }
    // Both limits show here: one hint for a door, three in total. The count stops at 3 and does
    // not go on rising with doors that get no hint.
    EXPECT_EQ(shown, (std::vector<std::uint32_t>{1, 1, 1, 0, 0}));
    EXPECT_EQ(b.s->player.hud.door_hint_count, 3u);
}

TEST(LookAndHints, PropHintsComeAtLeast1200StepsApart) {
    LookBench b;
    b.s->drones.view_props = {b.prop_ahead(3.0f, 3.5f, 10)};
    PlayerSim p = b.parts();
    std::vector<int> hinted;
    // 2500 steps reach the third hint at 2400 but not a fourth, which would come at 3600.
    for (int step = 0; step < 2500; ++step) {
        b.s->player.hud.text_requests.clear();
        look_and_hints_step(p, b.ctx, b.in);
        if (!b.s->player.hud.text_requests.empty()) hinted.push_back(step);
        if (step == 0) {
            EXPECT_EQ(b.s->player.hud.prop_hint_cooldown, 1200u);
        }
        if (step == 1) {
            EXPECT_EQ(b.s->player.hud.prop_hint_cooldown, 1199u);
        }
    }
    // The cooldown is 1200 after step 0 and falls by one a step to 1 after step 1199. Step 1200
    // takes it to 0 and gives the hint in that same step, so the distance is 1200 and not 1201.
    EXPECT_EQ(hinted, (std::vector<int>{0, 1200, 2400}));
}

TEST(LookAndHints, APropHintNeedsAKind10PropCloseByAndItsChannel) {
    struct Row {
        const char* name;
        float near, far;  // the prop's extent along the view
        std::uint8_t kind, channel;
        // Written to channel 7, so it matters only in the rows whose prop uses that channel.
        std::uint8_t channel_value;
        std::uint32_t level;
        std::uint32_t cooldown;
        std::optional<float> guard_z, door_z;
        // Tells a refused hint from a silent one: a prop that does not qualify leaves the cooldown
        // alone or counting down, while a restart sets it to 1200.
        std::uint32_t cooldown_after;
        bool text;
    };
    // A cooldown of 1 runs out and gives the hint in the same step, but 2 only drops to 1. Channel
    // 0 needs no value to be set. With channel 7 at 0 the cooldown restarts at 1200 although no
    // text is queued, so a prop whose channel is off still uses up the wait.
    const Row rows[] = {
        {"a kind-10 prop 3 away", 3, 3.5f, 10, 0, 0, 0x7000001, 0, {}, {}, 1200, true},
        {"the cooldown at 1", 3, 3.5f, 10, 0, 0, 0x7000001, 1, {}, {}, 1200, true},
        {"the cooldown at 2", 3, 3.5f, 10, 0, 0, 0x7000001, 2, {}, {}, 1, false},
        {"another kind", 3, 3.5f, 9, 0, 0, 0x7000001, 0, {}, {}, 0, false},
        {"5.5 away", 5.5f, 6, 10, 0, 0, 0x7000001, 0, {}, {}, 0, false},
        {"on the level without prop hints", 3, 3.5f, 10, 0, 0, 0x7000009, 0, {}, {}, 0, false},
        {"its channel not set", 3, 3.5f, 10, 7, 0, 0x7000001, 0, {}, {}, 1200, false},
        {"its channel set", 3, 3.5f, 10, 7, 1, 0x7000001, 0, {}, {}, 1200, true},
        {"a guard before it", 3, 3.5f, 10, 0, 0, 0x7000001, 0, 2.0f, {}, 0, false},
        {"a guard behind it", 3, 3.5f, 10, 0, 0, 0x7000001, 0, 6.0f, {}, 1200, true},
        {"a door before it", 3, 3.5f, 10, 0, 0, 0x7000001, 0, {}, 2.0f, 0, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        LookBench b;
        b.s->drones.level_id = row.level;
        b.look({0.0f, 0.0f, 1.0f});
        b.s->drones.view_props = {b.prop_ahead(row.near, row.far, row.kind, row.channel)};
        b.s->drones.channels.values[7] = row.channel_value;
        // Set before the step, which counts it down before deciding on the hint.
        b.s->player.hud.prop_hint_cooldown = row.cooldown;
        if (row.guard_z) b.s->drones.guards = {test::live_guard({0.0f, 1.0f, *row.guard_z})};
        if (row.door_z) b.s->drones.doors.doors = {test::crate_door(b.ahead(*row.door_z))};
        PlayerSim p = b.parts();
        look_and_hints_step(p, b.ctx, b.in);
        EXPECT_EQ(b.s->player.hud.prop_hint_cooldown, row.cooldown_after);
        const std::vector<std::uint32_t> queued = texts(b.s->player);
        EXPECT_EQ(std::count(queued.begin(), queued.end(), PROP_HINT), row.text ? 1 : 0);
    }
}

TEST(RefreshLookTarget, PicksTheObjectSeenBeforeTheWorldAndTheGuard) {
    struct Row {
        const char* name;
        float object_z;
        std::optional<float> wall, guard_z;
        bool world;
        bool picked;
    };
    // A wall or guard matters only when nearer than the object: the guard at 3 hides the object at
    // 6, and the guard at 6 leaves the one at 3 visible.
    const Row rows[] = {
        {"an object ahead", 3, {}, {}, true, true},   {"behind a wall", 3, 2.0f, {}, true, false},
        {"before a wall", 3, 5.0f, {}, true, true},   {"behind a guard", 6, {}, 3.0f, true, false},
        {"before a guard", 3, {}, 6.0f, true, true},  {"behind the eye", -3, {}, {}, true, false},
        {"without a world", 3, {}, {}, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        LookBench b(2, row.wall);
        b.s->drones.use_objects.use_objects = {test::crate_object(b.ahead(row.object_z))};
        if (row.guard_z) b.s->drones.guards = {test::live_guard({0.0f, 1.0f, *row.guard_z})};
        // An old target that no row expects, so a miss has to clear it and a hit has to replace
        // it.
        b.s->player.look_target = LookTarget{7, 7};
        PlayerSim p = b.parts();
        // Done after parts(), which supplies the world. Without one the old target must still be
        // cleared.
        if (!row.world) p.world = nullptr;
        refresh_look_target(p, b.ctx);
        EXPECT_EQ(b.s->player.look_target,
                  row.picked ? std::optional<LookTarget>(LookTarget{1, 0}) : std::optional<LookTarget>());
    }
}

TEST(RefreshLookTarget, TheGunRefreshesItEverySixthTick) {
    LookBench b;
    b.s->drones.use_objects.use_objects = {test::crate_object(b.ahead(3.0f))};
    std::vector<bool> seen;
    for (std::uint32_t t = 1; t <= 7; ++t) {
        // One tick per call, so the target can be looked at after each of them.
        test::drive_gun(*b.s, t, 1, [](std::uint32_t) { return test::GunInput{}; });
        seen.push_back(b.s->player.look_target.has_value());
    }
    // The object is in view from the start, so the five empty entries come from the wait alone.
    // The target appears on tick 6 and is kept on tick 7, between two refreshes.
    EXPECT_EQ(seen, (std::vector<bool>{false, false, false, false, false, true, true}));
}

}  // namespace
}  // namespace gw::player
