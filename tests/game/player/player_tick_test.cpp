/*
 * Runs the player's tick on a small simulation that the kit builds, and checks the slot points,
 * the permission bytes, the step order and the context the tick works from. Several tests go
 * through entry, which gathers the simulation's parts and calls player_tick_entry; others call
 * player_tick, player_context or smallest_cel_at directly. A PlayerTickTrace hooked to
 * player.trace gathers step numbers and contexts over successive calls, so it must be hooked
 * before the tick and its steps cleared where one tick is compared. Many floats are compared bit
 * by bit, which makes the order of the expected sums part of the check.
 */
#include "game/player/player_tick.hpp"

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "support/game/player/player_kit.hpp"

namespace gw::player {
namespace {

namespace arms = test::arms;

Vec3 eye_of(const sim::Sim& s) { return local_slot_points(s.local_slot).eye; }

// The parts are gathered anew on each call, after whatever the test changed in the simulation. The
// eye is a copy and the view a local, so results are read from the simulation, not from these
// arguments.
void entry(sim::Sim& s, Vec3 eye, std::uint8_t fire = 0, std::uint8_t trigger = 0) {
    PlayerSim parts = sim::player_sim(s);
    Vec3 view{0.0f, 0.0f, 1.0f};
    player_tick_entry(parts, eye, view, fire, trigger);
}

TEST(PlayerSlotPoints, FloorLiesTheEyeHeightBelowTheEyePoint) {
    PlayerSlot slot;
    EXPECT_EQ(float_bits(local_slot_points(slot).eye.y), float_bits(0.0f));  // no body
    world::Body b;
    b.position = {1.0f, 3.0f, -2.0f};
    b.eye_height = float_from_bits(0x3F8471A6u);  // 1.0347183
    b.heading = 0.5f;
    slot.body = b;
    SlotPoints s = local_slot_points(slot);
    // The floor must be this single float subtraction, about 1.96528; a sum taken by another route
    // could differ in the last bit.
    EXPECT_EQ(float_bits(s.floor.y), float_bits(3.0f - float_from_bits(0x3F8471A6u)));
    EXPECT_EQ(float_bits(s.eye.y), float_bits(3.0f));
    EXPECT_EQ(s.floor.x, 1.0f);
    EXPECT_EQ(s.eye.z, -2.0f);
    EXPECT_EQ(s.heading, 0.5f);

    slot.body->crouch_blend = 0.25f;
    s = local_slot_points(slot);
    EXPECT_EQ(s.eye.y, 2.75f);  // lowered by the crouch offset only
    EXPECT_EQ(s.crouch_offset, 0.25f);
}

TEST(PlayerTickEntry, LevelEndDelayRunsOnlyTheFlushUntilItEnds) {
    struct Case {
        std::uint32_t armed;
        std::uint32_t flush_only_calls;
    };
    // Armed with 60, the delay holds the tick back for 60 calls. Armed with 0 it still costs one
    // call, because it is running and that call is the one that ends it.
    for (const Case c : {Case{60, 60}, Case{1, 1}, Case{0, 1}}) {
        SCOPED_TRACE(c.armed);
        test::PlayerSimBuilder b;
        const auto sim = b.build();
        PlayerTickTrace trace;
        sim->player.trace = &trace;
        sim->drones.level_fade = {1, 0x07000005, c.armed, c.armed};
        for (std::uint32_t i = 0; i < c.flush_only_calls; ++i) {
            entry(*sim, eye_of(*sim));
            // The flush leaves no step number, so a held-back tick shows as an empty trace.
            EXPECT_TRUE(trace.steps.empty()) << i;
        }
        EXPECT_EQ(sim->drones.level_fade.running, 0u);
        EXPECT_EQ(sim->drones.level_fade.fade_ticks, c.armed == 0 ? 0u : 0u);
        // The call that ends the delay still runs no step; the next one is the first full tick.
        entry(*sim, eye_of(*sim));
        EXPECT_EQ(trace.steps.size(), 14u);
    }
}

TEST(PlayerTickEntry, ProbesTheFloorUnderTheEye) {
    struct Case {
        const char* name;
        bool world;
        Vec3 eye;
        float base_y;
    };
    const float standing = 1.1f;
    // A floor hit puts the base point 0.4 above the floor, so floor 0 gives 0.4. Without a hit,
    // 1.6 below the eye stands in for the floor: eye 10 gives about 8.4, and eye 1.1 without a
    // world about -0.1. The sums stay unfolded to keep their rounding.
    for (const Case& c : {Case{"floor below", true, {2.0f, standing, 3.0f}, 0.0f + 0.4f},
                          Case{"floor out of reach", true, {2.0f, 10.0f, 3.0f}, (10.0f - 1.6f) + 0.4f},
                          Case{"no world", false, {2.0f, standing, 3.0f}, (standing - 1.6f) + 0.4f}}) {
        SCOPED_TRACE(c.name);
        test::PlayerSimBuilder b;
        const auto sim = b.build();
        if (!c.world) sim->world.reset();
        PlayerTickTrace trace;
        sim->player.trace = &trace;
        // Starts at 1 so that the 0 checked at the end must have been written by the tick.
        sim->player.weapon_view_on = 1;
        entry(*sim, c.eye);
        ASSERT_EQ(trace.contexts.size(), 1u);
        const PlayerContext& ctx = trace.contexts[0];
        EXPECT_EQ(float_bits(ctx.base_point.y), float_bits(c.base_y));
        EXPECT_EQ(ctx.base_point.x, 2.0f);
        EXPECT_EQ(ctx.base_point.z, 3.0f);
        EXPECT_EQ(float_bits(ctx.body_point.y), float_bits(c.base_y));
        // The eye handed in counts, not the body's: the second case raises it to 10 and leaves the
        // body where it was.
        EXPECT_EQ(float_bits(ctx.eye_low.y), float_bits(c.eye.y + -0.45f));
        EXPECT_EQ(sim->player.weapon_view_on, 0);
    }
}

TEST(PlayerTickEntry, SetsTheShotAndAttachPermissions) {
    struct Case {
        std::uint8_t trigger, notice;
        bool multiplayer;
        std::uint8_t shot_allowed, attach;
    };
    // The shot permission follows the trigger byte. The attach permission follows the notice: 0xFF
    // refuses it even with the trigger held, while 2 in single player and 6 in multiplayer grant
    // it, the latter with the trigger up.
    for (const Case c :
         {Case{0, 0xFF, false, 0, 0}, Case{1, 0xFF, false, 1, 0}, Case{1, 2, false, 1, 1}, Case{0, 6, true, 0, 1}}) {
        test::PlayerSimBuilder b;
        const auto sim = b.build();
        sim->local_slot.notice = c.notice;
        if (c.multiplayer) sim->mp.emplace();
        entry(*sim, eye_of(*sim), 0, c.trigger);
        EXPECT_EQ(sim->player.shot_allowed, c.shot_allowed) << int(c.trigger) << " " << int(c.notice);
        EXPECT_EQ(sim->player.attach_permitted, c.attach) << int(c.trigger) << " " << int(c.notice);
    }
}

TEST(PlayerTick, RunsItsFourteenStepsInOrderOncePerTick) {
    test::PlayerSimBuilder b;
    const auto sim = b.build();
    PlayerTickTrace trace;
    sim->player.trace = &trace;
    for (std::uint32_t t = 0; t < 7; ++t) {  // 0 and 6 refresh the look target
        // Steps pile up in the trace, so without this the second tick would be compared with 28
        // numbers. The contexts are left to pile up, and seven at the end prove one per tick.
        trace.steps.clear();
        sim->drones.frame_counter = t;
        entry(*sim, eye_of(*sim));
        EXPECT_EQ(trace.steps, (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14})) << t;
    }
    EXPECT_EQ(trace.contexts.size(), 7u);
}

TEST(PlayerTick, KeepsTheTriggerBytesAndShowsTheGuardsTheWeapon) {
    test::PlayerSimBuilder b;
    const auto sim = b.build();
    // One set of parts serves all three ticks although the test writes to the simulation in
    // between; the rifle request below is seen through it.
    PlayerSim parts = sim::player_sim(*sim);
    const Vec3 eye = eye_of(*sim);
    Vec3 aim{0.0f, 0.0f, 1.0f};
    sim->player.pull_fired = 1;
    sim->player.trigger_latch = 1;
    // The second of the five closing numbers is the trigger byte: 1 here, 0 in the later calls.
    player_tick(parts, eye, eye, eye, aim, aim, 0, 1, 0, 0, 0);
    EXPECT_EQ(sim->player.trigger_held, 1);
    EXPECT_EQ(sim->player.trigger_held_before, 0);
    EXPECT_EQ(sim->player.pull_fired, 1);  // kept while the trigger is held
    EXPECT_EQ(sim->player.latch_copy, 1);
    player_tick(parts, eye, eye, eye, aim, aim, 0, 0, 0, 0, 0);
    EXPECT_EQ(sim->player.trigger_held, 0);
    EXPECT_EQ(sim->player.trigger_held_before, 1);
    EXPECT_EQ(sim->player.pull_fired, 0);
    EXPECT_EQ(sim->drones.player_weapon, arms::PISTOL);
    EXPECT_EQ(sim->player.shown_weapon, arms::PISTOL);

    sim->player.weapon.requested = arms::RIFLE;
    player_tick(parts, eye, eye, eye, aim, aim, 0, 0, 0, 0, 0);
    EXPECT_EQ(sim->drones.player_weapon, arms::PISTOL);  // still holstering
    EXPECT_EQ(sim->player.shown_weapon, arms::RIFLE);
}

TEST(PlayerTick, SlotStateBytesFollowPostureAndLean) {
    struct Case {
        std::uint8_t posture;
        bool crouched;
        std::uint8_t lean;
        std::uint8_t crouch_still;
        std::uint32_t leaning;
    };
    // crouch_still needs posture 0 as well as a crouch, so posture 1 crouched gives 0. Leaning
    // needs posture 8 or 9 and a lean other than 0, and comes out as a flag: lean 3 gives 1.
    for (const Case c : {Case{0, true, 0, 1, 0}, Case{0, false, 1, 0, 0}, Case{1, true, 0, 0, 0},
                         Case{8, false, 1, 0, 1}, Case{9, false, 3, 0, 1}, Case{9, false, 0, 0, 0}}) {
        test::PlayerSimBuilder b;
        const auto sim = b.build();
        sim->local_slot.body->mode = c.posture;
        sim->local_slot.body->crouched = c.crouched;
        sim->local_slot.lean = c.lean;
        sim->local_slot.word = 0x1122334455667788u;
        entry(*sim, eye_of(*sim));
        EXPECT_EQ(sim->player.crouch_still, c.crouch_still) << int(c.posture);
        EXPECT_EQ(sim->player.lean.leaning, c.leaning) << int(c.posture);
        EXPECT_EQ(sim->player.lean.slot_word, 0x1122334455667788u);
    }
}

// Heights above the base point y with d the crouch offset, in the order the
// sums are written.
TEST(PlayerContextPoints, SightPointsFollowPostureAndCrouch) {
    const float y = 0.4f, d = 0.3f;
    struct Case {
        const char* name;
        std::uint8_t posture;
        bool crouched;
        float head, chest, p3, p4, width;
    };
    // Standing, the head is at 0.55 + 0.4 = 0.95 whatever the crouch offset, while the chest drops
    // by it to 0.375. Crouched, the head drops too, to 0.75. Posture 7 crouched mixes the two
    // sets: crouched head and chest, but the ladder's lower points and width.
    const std::vector<Case> cases = {
        {"standing", 0, false, 0.55f + y, (0.275f + y) - d, 0.275f + y, (0.55f - d) + y, 0.55f},
        {"crouched", 0, true, (0.65f + y) - d, (0.45f + y) - d, (0.1f - (d - 0.55f)) + y, (0.45f - d) + y, 0.55f},
        {"ladder", 1, false, 0.55f + y, (0.275f + y) - d, 0.55f + y, (0.275f - d) + y, 0.275f},
        {"posture 7 as the ladder", 7, false, 0.55f + y, (0.275f + y) - d, 0.55f + y, (0.275f - d) + y, 0.275f},
        {"posture 7 crouched keeps the ladder heights", 7, true, (0.65f + y) - d, (0.45f + y) - d, 0.55f + y,
         (0.275f - d) + y, 0.275f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::PlayerSimBuilder b;
        const auto sim = b.build();
        world::Body& body = *sim->local_slot.body;
        body.mode = c.posture;
        body.crouched = c.crouched;
        // The offset is set in the standing rows too, which keeps its effect apart from that of
        // the crouched flag.
        body.crouch_blend = d;
        const PlayerInputs in{{5.0f, y, 6.0f}, {1.0f, 2.0f, 3.0f}, {5.0f, 2.0f, 6.0f}, {0.0f, 0.0f, 1.0f}};
        const PlayerContext ctx = player_context(sim::player_sim(*sim), in);
        EXPECT_EQ(float_bits(ctx.head.y), float_bits(c.head));
        EXPECT_EQ(float_bits(ctx.chest.y), float_bits(c.chest));
        EXPECT_EQ(float_bits(ctx.point_3.y), float_bits(c.p3));
        EXPECT_EQ(float_bits(ctx.point_4.y), float_bits(c.p4));
        EXPECT_EQ(ctx.width, c.width);
        EXPECT_EQ(ctx.head.x, 5.0f);
        EXPECT_EQ(ctx.point_4.z, 6.0f);
        EXPECT_EQ(ctx.crouched, c.crouched ? 1 : 0);
        EXPECT_EQ(ctx.body_point.y, 2.0f);
    }

    test::PlayerSimBuilder b;
    const auto sim = b.build();
    for (const std::uint8_t posture : std::initializer_list<std::uint8_t>{6, 15}) {
        sim->local_slot.body->mode = posture;
        EXPECT_EQ(player_context(sim::player_sim(*sim), {}).on_ledge, 1);
    }
    sim->player.on_object = 1;
    sim->drones.level_id = 0x07000009;
    sim->drones.difficulty = 3;
    const PlayerContext ctx = player_context(sim::player_sim(*sim), {});
    EXPECT_EQ(ctx.on_object, 1);
    EXPECT_EQ(ctx.level_id, 0x07000009u);
    EXPECT_EQ(ctx.difficulty, 3u);
    // The context points at the simulation's own table, so it must not outlive the simulation.
    EXPECT_EQ(ctx.weapons, &*sim->weapons);
}

CelBox cube(float half, float centre_x = 0.0f) {
    return {{centre_x - half, -half, -half}, {centre_x + half, half, half}, 0};
}

TEST(SmallestCel, SmallestOfTheFirst64ContainingBoxes) {
    // 65 nested boxes, largest first: the 65th and smallest is never seen.
    std::vector<CelBox> nested;
    // Half sizes run from 100 down to 36. Index 63, with half size 37, is the last box counted.
    for (int i = 0; i < 65; ++i) nested.push_back(cube(100.0f - static_cast<float>(i)));
    EXPECT_EQ(smallest_cel_at(nested, {0.0f, 0.0f, 0.0f}), 63u);
    // Boxes that do not hold the point do not count toward the 64.
    nested.insert(nested.begin(), cube(1.0f, 500.0f));
    // The new first box spans x 499 to 501 and misses the origin, so the 64 counted boxes are now
    // indices 1 to 64. The result indexes the whole list, not the boxes that hold the point.
    EXPECT_EQ(smallest_cel_at(nested, {0.0f, 0.0f, 0.0f}), 64u);

    // Equal volumes keep the earlier box; the faces hold the point; strictly
    // smaller wins however far down the list.
    const std::vector<CelBox> boxes = {cube(5.0f, 50.0f), cube(2.0f), cube(2.0f), cube(3.0f), cube(1.0f, 1.0f)};
    EXPECT_EQ(smallest_cel_at(boxes, {0.0f, 0.0f, 0.0f}), 4u);  // on the face of the last box
    // The last box spans x 0 to 2 and drops out here; boxes 1 and 2 tie at volume 64, below the
    // 216 of box 3.
    EXPECT_EQ(smallest_cel_at(boxes, {-1.5f, 0.0f, 0.0f}), 1u);
    EXPECT_EQ(smallest_cel_at(boxes, {-2.5f, 0.0f, 0.0f}), 3u);
    // No box is an absent result, since 0 is a valid index.
    EXPECT_EQ(smallest_cel_at(boxes, {0.0f, 40.0f, 0.0f}), std::nullopt);
    EXPECT_EQ(smallest_cel_at({}, {0.0f, 0.0f, 0.0f}), std::nullopt);
}

TEST(SmallestCel, ContextTakesTheRecordOfTheBoxAroundTheFloorPoint) {
    test::PlayerSimBuilder b;
    const auto sim = b.build();
    // The floor point lies 1.1 below the eye; only the lower box holds it.
    const Vec3 eye = eye_of(*sim);
    sim->player.cel_boxes = {{{-1.0f, eye.y - 0.5f, -1.0f}, {1.0f, eye.y + 0.5f, 1.0f}, 0},
                             {{-1.0f, -0.5f, -1.0f}, {1.0f, 0.5f, 1.0f}, 0}};
    // Records pair with boxes by index, so the two lists need the same length.
    sim->player.cel_records = {CelRecord{}, CelRecord{}};
    sim->player.cel_records[0].fill(0xAA);
    sim->player.cel_records[1].fill(0x55);
    EXPECT_EQ(player_context(sim::player_sim(*sim), {}).cel[15], 0x55);
    // The floor point rises to about 48.9, outside both boxes, and the context falls back to an
    // empty record.
    sim->local_slot.body->position.y = 50.0f;
    EXPECT_EQ(player_context(sim::player_sim(*sim), {}).cel, CelRecord{});
}

TEST(SmallestCelDeathTest, ARecordMissingForABoxStopsTheProcess) {
    // The threadsafe style runs the test binary again for the child instead of only forking, so
    // the simulation is built afresh there.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    test::PlayerSimBuilder b;
    const auto sim = b.build();
    sim->player.cel_boxes = {{{-1.0f, -1.0f, -1.0f}, {1.0f, 1.0f, 1.0f}, 0}};
    // The text is a regular expression matched against the error output, hence the escaped
    // brackets.
    EXPECT_DEATH(player_context(sim::player_sim(*sim), {}), "index 0 outside the cel record list \\(0 entries\\)");
}

}  // namespace
}  // namespace gw::player
