/*
 * Runs step_slot_bodies, mostly for a single tick, on the kit's simulation and checks what it does
 * to the bodies in the slot table: walking and speed, riding a moving object, keeping the cell,
 * water, ledge grabs, attaching to markers and passing sounds on. A test stands a body in a slot,
 * sets the walk input at the same index, steps, and compares with the position saved before. The
 * tick can change the walk array as well as the Sim, and its input frame is an optional pointer
 * whose absence alters the result. cell_floor, which finds a cell's water, is also tested by
 * itself.
 */
#include "game/sim/slot_bodies.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <optional>
#include <vector>

#include "formats/model/anim.hpp"
#include "game/objects/sound_events.hpp"
#include "game/sim/sim.hpp"
#include "support/game/mp/slot_bodies_kit.hpp"
#include "support/model/anim_builder.hpp"

namespace gw::sim {
namespace {

namespace kit = test::slot_bodies;

// The tick leaves the local slot alone, so the bodies under test stand in other slots than 0.
constexpr std::uint64_t LOCAL = 0;
// A quarter turn in radians, about 1.571. Heading 0 faces +z and this one faces +x.
constexpr float QUARTER = std::numbers::pi_v<float> / 2.0f;

// At heading 0 this input moves a body along +z, which is why the walking checks look at z.
WalkInput forward_walk() {
    WalkInput w;
    w.forward = 1.0f;
    return w;
}

// A root-motion track of `keys` keys whose height climbs by `rise` per key.
world::MotionTrack climbing_track(std::uint16_t keys, float rise) {
    test::AnimBlockSpec layout;
    layout.frame_count = keys;
    // One channel each for x, y and z. Only the middle one gets a slope, so the motion is purely
    // vertical.
    for (const float step : {0.0f, rise, 0.0f}) {
        test::AnimSegmentSpec seg;
        seg.frames = keys;
        seg.coefficients[0] = 0.0f;
        // The second coefficient is the change per key: eleven keys at 0.1 have ten steps between
        // them and climb 1.0.
        seg.coefficients[1] = step;
        layout.channels.push_back({{seg}, {}});
    }
    const std::vector<std::uint8_t> bytes = test::anim_entry(layout);
    return world::MotionTrack::from_level(*parse_anim_channels(bytes));
}

TEST(SlotBodies, LeavesTheLocalAndEmptySlotsAloneAndStopsTheDeadAndMounted) {
    struct Row {
        const char* name;
        std::uint64_t local;
        std::uint32_t dead;
        std::uint8_t mounted;
        bool frame;
        bool walks;
        float speed_unless_walking;  // what the slot's speed reads when it does not walk
    };
    // Stopping and being skipped are told apart by the speed. A dead or mounted slot is still
    // handled and reads 0 afterwards, while the local slot keeps the 7 it had before.
    const Row rows[] = {
        {"a live slot walks", LOCAL, 0, 0, true, true, 0.0f},
        {"a dead slot stops this tick", LOCAL, 1, 0, true, false, 0.0f},
        {"a slot on a mounted gun stops", LOCAL, 0, 1, true, false, 0.0f},
        {"the mounted byte needs an input frame", LOCAL, 0, 1, false, true, 0.0f},
        {"the local slot is the player's own", 3, 0, 0, true, false, 7.0f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Sim sim = kit::bodies_sim();
        world::Body& body = kit::stand(sim, 3, {2, 1, 2});
        const Vec3 start = body.position;
        // A speed the tick would not produce for a standing body, so a slot that was never written
        // can be recognised.
        sim.slot_speeds[3] = 7.0f;
        sim.slot_dead[3] = row.dead;
        sim.slot_mounted[3] = row.mounted;
        std::array<WalkInput, 16> walk{};
        walk[3] = forward_walk();
        // An empty frame is enough, because the mounted byte depends only on whether a frame is
        // passed and not on what it holds.
        const std::array<SlotInput, 16> frame{};
        step_slot_bodies(sim, walk, row.frame ? &frame : nullptr, row.local);
        if (row.walks) {
            EXPECT_GT(body.position.z, start.z);
            EXPECT_GT(sim.slot_speeds[3], 0.0f);
        } else {
            EXPECT_EQ(body.position, start);
            EXPECT_EQ(sim.slot_speeds[3], row.speed_unless_walking);
        }
    }
}

TEST(SlotBodies, SpeedCountsOnlyTheHorizontalMovePerSecond) {
    Sim sim = kit::bodies_sim();
    world::Body& walker = kit::stand(sim, 2, {2, 1, 2});
    sim.slots[4].body = world::Body::spawn(*sim.world, {5, 1, 5}, 0.0f);
    world::Body& faller = *sim.slots[4].body;
    faller.position.y = 4.0f;  // in the air above the floor
    faller.grounded = false;
    // The previous position is raised too, so that the lift does not count as a move when the tick
    // follows the body's cell.
    faller.previous_position = faller.position;
    const Vec3 walker_start = walker.position, faller_start = faller.position;
    std::array<WalkInput, 16> walk{};
    walk[2] = forward_walk();
    // Strafing adds a sideways part, so the speed has to combine both axes and not just read z.
    walk[2].strafe = 0.5f;
    step_slot_bodies(sim, walk, nullptr, LOCAL);

    EXPECT_LT(faller.position.y, faller_start.y);
    // The faller moves only in y, so its speed must be exactly 0 although its position changed.
    EXPECT_EQ(sim.slot_speeds[4], 0.0f);
    const float dx = walker.position.x - walker_start.x, dz = walker.position.z - walker_start.z;
    EXPECT_GT(std::fabs(dx), 0.0f);
    // One tick is a sixtieth of a second: a horizontal move of 0.05 in a tick reads as a speed of
    // 3.
    EXPECT_FLOAT_EQ(sim.slot_speeds[2], std::sqrt(dx * dx + dz * dz) * 60.0f);
}

TEST(SlotBodies, ASlotSteeringOrWatchingAGuidedShotWalksWithoutInput) {
    struct Row {
        const char* name;
        mp::GuidedBytes guided;
        bool steered;
    };
    // Either byte alone is enough to drop the slot's input: the first while the shot is steered,
    // the second while its count is still above 0.
    const Row rows[] = {
        {"no guided shot", {0, 0}, true},
        {"steering its shot", {1, 0}, false},
        {"its view still lingers", {0, 20}, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Sim sim = kit::bodies_sim();
        world::Body& body = kit::stand(sim, 5, {2, 1, 2});
        sim.combat.guided[5] = row.guided;
        std::array<WalkInput, 16> walk{};
        walk[5] = forward_walk();
        walk[5].turn = 0.5f;
        const Vec3 start = body.position;
        step_slot_bodies(sim, walk, nullptr, LOCAL);
        // The turn input is added to the heading in a single tick, from 0 to 0.5. A slot busy with
        // a guided shot loses its turn as well as its steps.
        EXPECT_EQ(body.heading, row.steered ? 0.5f : 0.0f);
        // Checks both directions at once: a steered body has to leave its place, and an unsteered
        // one has to keep x and z exactly.
        EXPECT_EQ(body.position.x == start.x && body.position.z == start.z, !row.steered);
    }
}

TEST(SlotBodies, RidesTheMovingObjectUnderIt) {
    struct Row {
        const char* name;
        Vec3 move;
        float turn;
        Vec3 feet;      // where the body stands before the tick
        Vec3 expected;  // its position after the ride, relative to where it stood
        float heading;
    };
    // In the turning row the body starts at x 5, z 8 with the pivot at x 4, z 8. After the quarter
    // turn it stands at x 4, z 7, hence the expected change of -1 in both, and its heading turns
    // by the same angle.
    const Row rows[] = {
        {"slides with it", {0.25f, 0, 0}, 0, {5, 1.5f, 8}, {0.25f, 0, 0}, 0},
        {"rises with it", {0, 0.25f, 0}, 0, {5, 1.5f, 8}, {0, 0.25f, 0}, 0},
        // One metre out along +x from the pivot, a quarter turn swings it to one metre along -z.
        {"turns about its pivot", {0, 0, 0}, QUARTER, {5, 1.5f, 8}, {-1, 0, -1}, QUARTER},
        {"off it nothing carries the body", {0.25f, 0, 0}, QUARTER, {8, 1.5f, 2}, {0, 0, 0}, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Sim sim = kit::bodies_sim();
        world::Body& body = kit::stand(sim, 1, row.feet);
        const Vec3 start = body.position;
        // The object gets its old and its new placement before the tick. The ride is the
        // difference between the two, so the body needs no input to be carried.
        kit::move_platform(*sim.world, kit::PLATFORM_PIVOT, 0, world::add(kit::PLATFORM_PIVOT, row.move), row.turn);
        std::array<WalkInput, 16> walk{};
        step_slot_bodies(sim, walk, nullptr, LOCAL);
        EXPECT_NEAR(body.position.x, start.x + row.expected.x, 1e-3f);
        EXPECT_NEAR(body.position.y, start.y + row.expected.y, 1e-3f);
        EXPECT_NEAR(body.position.z, start.z + row.expected.z, 1e-3f);
        EXPECT_NEAR(body.heading, row.heading, 1e-5f);
        // The previous position is the one before the ride, so the distance the body was carried
        // counts as part of its move.
        EXPECT_EQ(body.previous_position, start);
    }
}

TEST(SlotBodies, FollowsItsCellOrLooksItUpAfterAJumpAndPutsALostBodyBack) {
    constexpr float NEAR_EDGE = 10.0f - kit::CELL_MARGIN;
    struct Row {
        const char* name;
        std::optional<std::uint64_t> cell;  // before the tick
        Vec3 from, to;                      // the previous position and the position
        std::optional<std::uint64_t> expected_cell;
        std::uint64_t clamps;
        Vec3 expected;  // x and z after the tick; y only where the clamp set it (else NaN)
    };
    // NaN marks a height the row does not check. It compares unequal even to itself, so it has to
    // be recognised with isnan.
    const float NOT_SET = std::nanf("");
    // The first two rows end at the same point and differ only in length. From (9.5, 9.5) the move
    // is about 2.7 long and is followed through the portal; from (7, 9) it is about 5.2 and counts
    // as a jump. The clamp then works on each axis alone: past the near wall only x is set, above
    // the ceiling only y.
    const Row rows[] = {
        // Both moves cross the portal into cell 1 and end outside its box: when
        // followed, the portal decides.
        {"a short move follows the portal", 0, {9.5f, 2, 9.5f}, {12, 2, 10.5f}, 1, 0, {12, NOT_SET, 10.5f}},
        // The same end point after a jump: looked up, no box holds it, back into cell 0.
        {"a jump is looked up afresh", 0, {7, 2, 9}, {12, 2, 10.5f}, 0, 1, {NEAR_EDGE, NOT_SET, NEAR_EDGE}},
        {"lost past the near wall", 0, {-1, 2, 5}, {-2, 2, 5}, 0, 1, {kit::CELL_MARGIN, NOT_SET, 5}},
        {"lost above the ceiling", 0, {5, 8, 5}, {5, 9, 5}, 0, 1, {5, 6 - kit::CELL_MARGIN, 5}},
        {"a body that never had a cell stays without", std::nullopt, {5, 8, 5}, {5, 9, 5}, std::nullopt, 0,
         {5, NOT_SET, 5}},
        {"a cell the graph lacks is not clamped into", 9, {5, 8, 5}, {5, 9, 5}, std::nullopt, 0, {5, NOT_SET, 5}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Sim sim = kit::bodies_sim();
        world::Body& body = kit::stand(sim, 6, {5, 1, 5});
        body.cell = row.cell;
        body.previous_position = row.from;
        body.position = row.to;
        // Starting above 0 shows that the tick adds to the count and does not set it.
        sim.recoveries = 4;
        std::array<WalkInput, 16> walk{};
        step_slot_bodies(sim, walk, nullptr, LOCAL);
        EXPECT_EQ(body.cell, row.expected_cell);
        EXPECT_EQ(sim.recoveries, 4 + row.clamps);
        EXPECT_FLOAT_EQ(body.position.x, row.expected.x);
        EXPECT_FLOAT_EQ(body.position.z, row.expected.z);
        // One tick of falling from the clamped height.
        if (!std::isnan(row.expected.y)) {
            EXPECT_NEAR(body.position.y, row.expected.y, 0.01f);
        }
        // Even when the clamp has moved the body, the previous position is the place where the
        // tick found it.
        EXPECT_EQ(body.previous_position, row.to);
    }
}

TEST(CellFloor, IsTheFirstWaterEntryOfTheCellAboveMinus400) {
    struct Row {
        const char* name;
        std::vector<CellFloor> table;
        std::optional<std::uint64_t> cell;
        std::optional<float> expected;
    };
    // An entry holds a kind, a cell and a height, and kind 1 is water. In the second row the first
    // entry fails on its kind, the second on its cell, and the third gives 3.5. In the third row
    // the search ends at the first match; -450 is not above -400, so there is no water and the 3.5
    // behind it is never reached.
    const Row rows[] = {
        {"an empty table", {}, 0, std::nullopt},
        {"the cell's water", {{2, 0, 9.0f}, {1, 1, 8.0f}, {1, 0, 3.5f}}, 0, 3.5f},
        {"only the first entry counts", {{1, 0, -450.0f}, {1, 0, 3.5f}}, 0, std::nullopt},
        {"-400 is no water", {{1, 0, -400.0f}}, 0, std::nullopt},
        {"just above -400 is", {{1, 0, -399.75f}}, 0, -399.75f},
        {"another cell's water", {{1, 1, 3.5f}}, 0, std::nullopt},
        {"no cell, no water", {{1, 0, 3.5f}}, std::nullopt, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(cell_floor(row.table, row.cell), row.expected);
    }
}

TEST(SlotBodies, WalksIntoTheWaterOfItsCell) {
    struct Row {
        const char* name;
        std::vector<CellFloor> table;
        std::uint8_t mode;
    };
    // Both rows use the same height and differ only in the cell, so the mode can change only if
    // the level is looked up for the body's own cell.
    const Row rows[] = {
        {"water above the eye", {{CELL_FLOOR_WATER, 0, 3.0f}}, world::body_mode::WATER},
        {"water in the other cell", {{CELL_FLOOR_WATER, 1, 3.0f}}, world::body_mode::WALK},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Sim sim = kit::bodies_sim();
        world::Body& body = kit::stand(sim, 2, {2, 1, 2});
        sim.cell_floors = row.table;
        std::array<WalkInput, 16> walk{};
        step_slot_bodies(sim, walk, nullptr, LOCAL);
        EXPECT_EQ(body.mode, row.mode);
        EXPECT_EQ(sim.slot_walk.water_level, std::nullopt);  // set for each walk, not kept
    }
}

TEST(SlotBodies, ALedgeGrabPlaysItsRootMotionFromTheSimulationsTable) {
    // A ledge 2.5 up just in front of a slot body: a jump grabs it. The grab
    // animation climbs 1.0 over its eleven keys, so with it in the table the
    // body is placed 1.0 low and its motion carries it up to the hang.
    constexpr float HANG = 2.5f - 1.0207f;
    constexpr std::uint32_t GRAB_ANIM = 0x060005E5;
    struct Row {
        const char* name;
        bool table;
        bool below_after_grab;
    };
    const Row rows[] = {
        {"without the table the grab puts the body at the hang", false, false},
        {"with it the grab animation lifts the body there", true, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Sim sim = kit::bodies_sim();
        kit::stand(sim, 3, {5, 1, 5}).grab_permit = 3;
        // The edge lies half a metre in front of the body, which stands at z 5 and faces +z.
        sim.slot_walk.ledges = {world::Ledge{.centre = {5, 2.5f, 5.5f}, .half_length = 4}};
        if (row.table) sim.special_anims.emplace(GRAB_ANIM, climbing_track(11, 0.1f));
        std::array<WalkInput, 16> walk{};
        walk[3].jump = 1;
        step_slot_bodies(sim, walk, nullptr, LOCAL);
        ASSERT_EQ(sim.slots[3].body->mode, world::body_mode::LEDGE);
        EXPECT_EQ(sim.slots[3].body->anim_id, GRAB_ANIM);
        // Right after the grab the body is about 1.0 under the hang if the animation still has to
        // lift it, and at the hang if there is no track. The half metre lies clearly between the
        // two.
        EXPECT_EQ(sim.slots[3].body->position.y < HANG - 0.5f, row.below_after_grab);
        // A pointer kept here would still refer to the old simulation's table after the move
        // below.
        EXPECT_EQ(sim.slot_walk.root_motion, nullptr);  // set for each walk, not kept

        // The rest of the grab plays in a moved simulation from that one's table.
        Sim moved = std::move(sim);
        // The same input array is used again, so the jump is cleared and the remaining ticks carry
        // only the grab.
        walk[3].jump = 0;
        // Twelve more ticks are enough for the climb to end, so the body must arrive at the hang
        // and stay on the ledge.
        for (int t = 0; t < 12; ++t) step_slot_bodies(moved, walk, nullptr, LOCAL);
        const world::Body& body = *moved.slots[3].body;
        EXPECT_EQ(body.mode, world::body_mode::LEDGE);
        EXPECT_NEAR(body.position.y, HANG, 1e-4f);
    }
}

TEST(SlotBodies, TheActionButtonWithWeapon80Or81AttachesTheBodyToAMarkerInReach) {
    struct Row {
        const char* name;
        std::uint8_t weapon;
        bool press;
        bool frame;
        std::uint8_t blocked;
        std::uint32_t flag;  // the attach flag before
        Vec3 feet;
        float heading;
        Vec3 marker;
        bool attaches;
        std::uint8_t use;  // the use flag the walk sees
    };
    const Vec3 ahead{5, 2.1f, 7};  // five metres ahead of a body at (5, z 2) facing +z, a metre above its eyes
    // From eyes at height 1.1 and z 2 the marker ahead is about 5.1 away, within reach of 80 but
    // not of 81, which does reach the one at about 2.7. The use flag tells the outcomes apart: a
    // successful attach consumes the press and leaves 0, a failed one leaves 1 for the walk, and a
    // frame without the press clears it.
    const Row rows[] = {
        {"80 at a marker in reach", kit::GRAPPLE, true, true, 0, 0, {5, 1, 2}, 0, ahead, true, 0},
        // The probe leaves from the eyes (1.1 above the floor), so a marker
        // near the floor lies within the marker's grown reach below them.
        {"80 at a marker a metre below the eyes", kit::GRAPPLE, true, true, 0, 0, {5, 1, 2}, 0, {5, 0.1f, 7}, true, 0},
        {"81 within its short reach", kit::SHORT_GRAPPLE, true, true, 0, 0, {5, 1, 2}, 0, {5, 2.1f, 4.5f}, true, 0},
        {"81 past its reach", kit::SHORT_GRAPPLE, true, true, 0, 0, {5, 1, 2}, 0, ahead, false, 1},
        {"another weapon", kit::RIFLE, true, true, 0, 0, {5, 1, 2}, 0, ahead, false, 1},
        {"attaching is blocked", kit::GRAPPLE, true, true, 1, 0, {5, 1, 2}, 0, ahead, false, 1},
        {"already attached", kit::GRAPPLE, true, true, 0, 1, {5, 1, 2}, 0, ahead, false, 1},
        {"a wall before the marker", kit::GRAPPLE, true, true, 0, 0, {14, 1, 5}, QUARTER, {21, 2.1f, 5}, false, 1},
        {"no press clears the flag", kit::GRAPPLE, false, true, 0, 0, {5, 1, 2}, 0, ahead, false, 0},
        {"without a frame the flag stays", kit::GRAPPLE, true, false, 0, 0, {5, 1, 2}, 0, ahead, false, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Sim sim = kit::bodies_sim();
        sim.drones.sphere_markers.markers = {{row.marker, 0.25f}};
        world::Body& body = kit::stand(sim, 9, row.feet, row.heading);
        player::PlayerSlot& slot = sim.slots[9];
        slot.attach_blocked = row.blocked;
        slot.attach_flag = row.flag;
        std::array<WalkInput, 16> walk{};
        // The flag starts at 1 in every row, so a 0 afterwards can only come from the tick.
        walk[9].use = 1;
        std::array<SlotInput, 16> frame = kit::frame_pressing(9, row.weapon);
        // The kit's frame comes with the button pressed; this line takes the press back for the
        // row that needs none.
        frame[9].buttons[kit::ACTION] = row.press ? 1 : 0;
        const Vec3 start = body.position;
        step_slot_bodies(sim, walk, row.frame ? &frame : nullptr, LOCAL);

        EXPECT_EQ(walk[9].use, row.use);
        // In the row that is already attached only the flag was set beforehand, so attached stays
        // 0: the flag alone keeps a new attach from starting.
        EXPECT_EQ(slot.attached, row.attaches ? 1 : 0);
        EXPECT_EQ(body.mode, row.attaches ? world::body_mode::GUIDED : world::body_mode::WALK);
        EXPECT_TRUE(body.sounds.empty());
        // The fields below are filled in by an attach, so the other rows have nothing more to
        // compare.
        if (!row.attaches) continue;
        EXPECT_EQ(slot.attach_flag, 1u);
        EXPECT_EQ(slot.attach_point, row.marker);
        EXPECT_EQ(body.guided, row.marker);
        EXPECT_EQ(body.guided_phase, 1);  // still on the way: drawn 0.05 toward it
        EXPECT_GT(body.position.z, start.z);
    }
}

TEST(SlotBodies, HandsTheBodiesSoundsOnInSlotOrderAndStopsTheirVoices) {
    Sim sim = kit::bodies_sim();
    world::Body& a = kit::stand(sim, 2, {2, 1, 2});
    world::Body& b = kit::stand(sim, 6, {8, 1, 2});
    objects::SoundEvents& sounds = sim.drones.sound_events;
    sounds.play_at(61, {});
    sounds.play_at(18, {});
    sounds.play_at(240, {});
    const world::SoundAt earlier{1, {0, 0, 0}}, a1{0xA3, {2, 0, 2}}, a2{0xA4, {2, 0, 3}}, b1{0xA5, {8, 0, 2}};
    // An event is already waiting, which shows that the tick appends to the list and does not
    // start it afresh.
    sim.slot_body_events = {earlier};
    // Slot 6 is filled before slot 2, so the expected order can only come from the walk through
    // the slots.
    b.sounds_at = {b1};
    a.sounds_at = {a1, a2};
    // These lists name sounds to stop. Slot 2 names 240 and slot 6 names 61, so the first and
    // third voices stop, while 18, named by neither, stays queued.
    a.sounds = {240};
    b.sounds = {61};
    std::array<WalkInput, 16> walk{};
    step_slot_bodies(sim, walk, nullptr, LOCAL);

    EXPECT_EQ(sim.slot_body_events, (std::vector<world::SoundAt>{earlier, a1, a2, b1}));
    // Both lists are emptied once handed on; otherwise the next tick would pass the same sounds on
    // again.
    EXPECT_TRUE(a.sounds_at.empty() && b.sounds_at.empty() && a.sounds.empty() && b.sounds.empty());
    // A stopped voice keeps its place in the list for now and only changes its phase, so the count
    // is still three.
    ASSERT_EQ(sounds.voices.size(), 3u);
    EXPECT_EQ(sounds.voices[0]->phase, objects::VoicePhase::Stopping);
    EXPECT_EQ(sounds.voices[1]->phase, objects::VoicePhase::Queued);
    EXPECT_EQ(sounds.voices[2]->phase, objects::VoicePhase::Stopping);
}

}  // namespace
}  // namespace gw::sim
