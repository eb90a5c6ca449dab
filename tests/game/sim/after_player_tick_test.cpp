/*
 * Checks the end-of-tick work of the simulation by building a `Sim` by hand, setting the few
 * fields a case depends on, running one step and reading the same `Sim` back. `after_player_tick`
 * is driven through zoom requests and scene events, `slot_use_actions` through button bytes per
 * slot, and `networked_tail` through fire flags, blast records and queued pick-ups. Some cases
 * call a step repeatedly on one `Sim`, so what an earlier call left behind is part of the later
 * expectation. `shot_sphere_fraction` is pure geometry and is compared with a double-precision
 * reference instead.
 */
#include "game/sim/after_player_tick.hpp"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "game/sim/use_actions.hpp"
#include "support/game/mp/arena/headless_match.hpp"
#include "support/game/mp/combat_damage_kit.hpp"

namespace gw::sim {
namespace {

// Copies the float's bit pattern to offset `at`, so the offset needs no float alignment. Nothing
// checks the range: `at + 4` must stay inside the record.
void put_f32(WeaponRecord& r, std::size_t at, float v) {
    const auto bits = std::bit_cast<std::uint32_t>(v);
    std::memcpy(r.data() + at, &bits, 4);
}

// Weapon 1 (base 1) zooms up to 16; weapon 2 deals 7 to breakables and hits class 4.
WeaponTable zoom_weapons() {
    // Weapon ids index this list directly, so entry 0 stays blank and ids 1 and 2 need a size of
    // 3. The zoom test expects the per-weapon store to have that same size.
    WeaponTable t;
    t.weapons.resize(3);
    t.weapons[1][2] = 1;
    put_f32(t.weapons[1], 0x88, 16.0f);
    t.weapons[2][2] = 2;
    t.weapons[2][0x10] = 4;
    put_f32(t.weapons[2], 0x0C, 7.0f);
    return t;
}

// `target` is the zoom being moved toward and `zoom` the one the held view shows now. The `_after`
// values are read once, after the last entry of `ticks`, and `stored_after` is what the weapon
// remembers.
struct ZoomCase {
    const char* name;
    std::uint8_t active;
    float target, zoom;
    std::vector<std::pair<bool, std::int32_t>> ticks;  // (requested, step)
    float target_after, zoom_after, stored_after;
};

TEST(AfterPlayerTick, TheZoomMovesTowardItsTarget) {
    // OUT is 1 / 1.15, so one tick out undoes one tick in.
    constexpr float IN = 1.15f, OUT = 0.8695652f;
    // The store is never filled here, so the 4 of the first row comes from the tick itself. In the
    // second row 1.15^9 is about 3.52 and 1.15^10 about 4.05, so the tenth tick lands on 4 and the
    // last two must hold it. Five steps from 4 would give 128 and stop at the weapon's 16. A step
    // in leaves the stored 4 alone, while a step out stores the zoom reached, about 3.48.
    const std::vector<ZoomCase> cases{
        {"entering starts from the stored zoom", 0, 1, 1, {{true, 0}}, 4, IN, 4},
        {"then grows by 1.15 a tick until it lands", 0, 1, 1, std::vector<std::pair<bool, std::int32_t>>(12, {true, 0}),
         4, 4, 4},
        {"leaving drops the target at once and shrinks", 1, 4, 4, {{false, 0}, {false, 0}}, 1, 4 * OUT * OUT, 4},
        {"a step doubles the target", 1, 4, 4, {{true, 1}}, 8, 4 * IN, 4},
        {"steps stop at the limit", 1, 4, 4, {{true, 5}}, 16, 4 * IN, 4},
        {"a step out keeps the zoom reached", 1, 4, 4, {{true, -1}}, 4 * OUT, 4 * OUT, 4 * OUT},
    };
    for (const ZoomCase& c : cases) {
        SCOPED_TRACE(c.name);
        Sim sim;
        sim.weapons = zoom_weapons();
        sim.player.weapon.current = 1;
        sim.player.zoom_active = c.active;
        sim.player.zoom = c.target;
        sim.player.held_view.zoom = c.zoom;
        for (const auto& [requested, step] : c.ticks) {
            sim.tick_end.zoom.requested = requested;
            ControllerRecord controls;
            controls.zoom_step = step;
            after_player_tick(sim, controls);
        }
        EXPECT_FLOAT_EQ(sim.player.zoom, c.target_after);
        EXPECT_FLOAT_EQ(sim.player.held_view.zoom, c.zoom_after);
        // This has to stop the test on failure, because the next line indexes entry 1.
        ASSERT_EQ(sim.tick_end.zoom.per_weapon.size(), 3u);
        EXPECT_FLOAT_EQ(sim.tick_end.zoom.per_weapon[1], c.stored_after);
        EXPECT_EQ(sim.player.zoom_active, c.ticks.back().first ? 1 : 0);
    }
}

// The fixed position and heading are the values a respawn is recognised by, so changing them means
// changing the expectations on x 5 and heading 0.5.
ai::SceneEvent event(std::int32_t kind, std::uint32_t parameter = 0) {
    ai::SceneEvent e;
    e.kind = kind;
    e.position = {5.0f, 3.0f, -4.0f};
    e.heading = 0.5f;
    e.parameter = parameter;
    return e;
}

TEST(AfterPlayerTick, SceneEventsApplyInOrderAndALaterOneWins) {
    struct Row {
        const char* name;
        std::vector<ai::SceneEvent> events;
        std::uint8_t dead_before, dead_after;
        std::uint32_t marker;
        bool respawned;
    };
    // Kind 9 kills, 0 revives, 1 and 11 respawn, and -1 ends the list. If the -1 did not stop the
    // list, the revive after it would leave the player alive. The last row starts dead and keeps
    // marker 0, so the marker follows a death event and not the dead flag.
    const std::vector<Row> rows{
        {"death", {event(9)}, 0, 1, 1, false},
        {"revive", {event(0)}, 1, 0, 0, false},
        {"respawn then death", {event(1), event(9)}, 0, 1, 1, true},
        {"death then respawn", {event(9), event(11)}, 0, 0, 0, true},
        {"the end marker stops the list", {event(9), event(-1), event(0)}, 0, 1, 1, false},
        {"released kinds change nothing", {event(4), event(8)}, 1, 1, 0, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Sim sim;
        sim.world = test::headless::arena_world();
        // Spawned away from the event's position, so that x is 5 only when a respawn has moved the
        // body.
        sim.local_slot.body = world::Body::spawn(*sim.world, {20.0f, 2.0f, 20.0f}, 0.0f);
        sim.drones.frame = 600;
        sim.player.player_dead = row.dead_before;
        sim.drones.scene_events = row.events;
        after_player_tick(sim, {});
        EXPECT_EQ(sim.player.player_dead, row.dead_after);
        EXPECT_EQ(sim.player.player_alive, row.dead_after == 0 ? 1 : 0);
        EXPECT_EQ(sim.tick_end.dead_marker, row.marker);
        // The list is emptied even when an end marker cut it short, so entries behind the marker
        // do not run on a later tick.
        EXPECT_TRUE(sim.drones.scene_events.empty());
        EXPECT_EQ(sim.local_slot.body->position.x == 5.0f, row.respawned);
        if (row.respawned) {
            EXPECT_EQ(sim.local_slot.body->heading, 0.5f);
        }
    }
    Sim sim;
    sim.drones.frame = 601;
    sim.drones.scene_events = {event(0)};
    after_player_tick(sim, {});
    // Frame 601 at 60 ticks a second is 1001.67 hundredths, cut down to 1001. A frame that is no
    // multiple of 60 makes the rounding visible.
    EXPECT_EQ(sim.tick_end.death_time, 1001u) << "hundredths of a second";
    sim.drones.player_presence.emplace();
    after_player_tick(sim, {});
    EXPECT_FALSE(sim.drones.player_presence.has_value());
}

TEST(AfterPlayerTick, TheModeEventGuidesOrReturnsToTheWalk) {
    struct Row {
        std::uint32_t parameter;
        std::uint8_t mode_before, mode_after;
    };
    // Parameter 3 alone guides here. The 5 shows that another nonzero value walks just as 0 does,
    // whatever the mode was before.
    const Row rows[] = {
        {3, world::body_mode::LADDER, world::body_mode::GUIDED},
        {0, world::body_mode::GUIDED, world::body_mode::WALK},
        {5, world::body_mode::LADDER, world::body_mode::WALK},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.parameter);
        Sim sim;
        sim.local_slot.body.emplace();
        sim.local_slot.body->mode = row.mode_before;
        sim.drones.scene_events = {event(10, row.parameter)};
        after_player_tick(sim, {});
        EXPECT_EQ(sim.local_slot.body->mode, row.mode_after);
    }
}

// Builds inputs where the listed slots have one button byte set to 1 and all else is zero. Slots
// and button index the arrays unchecked, so they must be in range.
std::array<SlotInput, SLOT_COUNT> pressing(std::initializer_list<std::uint64_t> slots, std::size_t button = 7) {
    std::array<SlotInput, SLOT_COUNT> inputs{};
    for (const std::uint64_t s : slots) inputs[s].buttons[button] = 1;
    return inputs;
}

TEST(SlotUseActions, TheLowerSlotGetsAGunBothPress) {
    Sim sim = test::damage_sim(4);
    sim.drones.mounted_guns.resize(2);
    // The first gun is within reach of slots 1 and 2, the second of neither, so two presses
    // compete for one gun.
    sim.drones.fixed_gun_targets = {{{1.5f, 1.1f, 0.0f}, 5.0f}, {{40.0f, 0.0f, 0.0f}, 1.0f}};
    sim.player.weapon.current = 6;
    sim.slot_dead[3] = 1;
    testing::internal::CaptureStderr();
    slot_use_actions(sim, pressing({1, 2, 3}));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "[gunimp] #0 mounted by slot 1 (frame " + std::to_string(test::DAMAGE_FRAME) + ")\n");
    EXPECT_EQ(sim.drones.mounted_guns[0].in_use, 1);
    EXPECT_EQ(sim.drones.mounted_guns[0].id, 1);
    EXPECT_EQ(sim.drones.mounted_guns[1].in_use, 0);
    ASSERT_EQ(sim.drones.use_requests.size(), 2u) << "the dead slot's ray is not recorded; slot 2's is";
    EXPECT_EQ(sim.drones.use_requests[1].point, sim.slots[2].body->eye_point());
    EXPECT_EQ(sim.player.weapon.current, 6) << "a remote slot's gun leaves the local weapon";

    // The local slot takes the other free gun in reach and holds the gun weapon.
    sim.drones.mounted_guns[0].in_use = 0;
    sim.slot_mounted[1] = 1;  // on a gun this tick: its use does nothing
    testing::internal::CaptureStderr();
    slot_use_actions(sim, pressing({0, 1}));
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(sim.drones.mounted_guns[0].id, 0);
    EXPECT_EQ(sim.player.weapon.current, 0x47);
    EXPECT_EQ(sim.player.weapon.requested, 0x47);
    EXPECT_EQ(sim.player.weapon.previous, 6);

    // A byte other than 1 is no press.
    std::array<SlotInput, SLOT_COUNT> two = pressing({});
    two[2].buttons[7] = 2;
    // Counted just before the call, since the earlier calls have already recorded rays.
    const std::size_t rays = sim.drones.use_requests.size();
    slot_use_actions(sim, two);
    EXPECT_EQ(sim.drones.use_requests.size(), rays);
}

// A slot's use reaches the use objects around the end of its view ray, not
// around its eye.
TEST(SlotUseActions, ReachTheUseObjectsAtTheEndOfTheView) {
    Sim sim = test::damage_sim(3);
    sim.world = test::headless::arena_world();
    const Vec3 eye = sim.slots[2].body->eye_point();
    const Vec3 view = sim.slots[2].body->view_dir();
    // Places an object on the view line, `along` units from the eye; negative values lie behind
    // it. The ray ends at 1, so 2.1 is 1.1 past the end and -0.5 is 1.5 short of it, against a
    // reach of 0.2 + 1 = 1.2. Measured from the eye the outcome would be reversed: 2.1 out of
    // reach and 0.5 within it.
    auto object_at = [&](float along) {
        objects::UseObject o;
        o.usable = 1;
        o.radius = 0.2f;
        o.centre = {eye.x + view.x * along, eye.y + view.y * along, eye.z + view.z * along};
        return o;
    };
    // Reach is the radius grown by one: 1.1 from the ray's end is in, 1.5 is not.
    sim.drones.use_objects.use_objects = {object_at(2.1f), object_at(-0.5f)};
    slot_use_actions(sim, pressing({2}));
    EXPECT_EQ(sim.drones.use_objects.use_objects[0].state, objects::USE_TRIGGERED);
    EXPECT_EQ(sim.drones.use_objects.use_objects[1].state, objects::USE_READY) << "beside the eye, behind the end";
}

// The double-precision closest point of the segment to the centre.
std::optional<double> reference_fraction(Vec3 a, Vec3 b, Vec3 c, double r2) {
    const double dx = double{b.x} - a.x, dy = double{b.y} - a.y, dz = double{b.z} - a.z;
    const double len2 = dx * dx + dy * dy + dz * dz;
    // A segment without length has no direction, and the division by `len2` below would fail.
    if (std::sqrt(len2) < 1e-9) return std::nullopt;
    double t = ((double{c.x} - a.x) * dx + (double{c.y} - a.y) * dy + (double{c.z} - a.z) * dz) / len2;
    t = std::clamp(t, 0.0, 1.0);
    const double ex = a.x + dx * t - c.x, ey = a.y + dy * t - c.y, ez = a.z + dz * t - c.z;
    if (ex * ex + ey * ey + ez * ez > r2) return std::nullopt;
    return t;
}

TEST(ShotSphereFraction, AgreesWithADoubleClosestPoint) {
    std::uint32_t seed = 12345;
    // A fixed seed with wrapping unsigned arithmetic repeats the same points on each run. The top
    // 24 bits fit a float exactly and are scaled to the range from -4 up to but not including 4.
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float>(seed >> 8) / 16777216.0f * 8.0f - 4.0f;
    };
    int hits = 0;
    for (int i = 0; i < 2000; ++i) {
        // Braces evaluate their elements left to right, which keeps the sequence fixed. Centres
        // are drawn from a quarter of the range, nearer the middle, where more segments pass.
        const Vec3 a{next(), next(), next()}, b{next(), next(), next()}, c{next() / 4, next() / 4, next() / 4};
        const std::optional<float> got = shot_sphere_fraction(a, b, c, 0.36f);
        const std::optional<double> want = reference_fraction(a, b, c, 0.36);
        // Only where rounding cannot move the point across the sphere's surface.
        const std::optional<double> inner = reference_fraction(a, b, c, 0.3599);
        const std::optional<double> outer = reference_fraction(a, b, c, 0.3601);
        if (inner.has_value() != outer.has_value()) continue;
        ASSERT_EQ(got.has_value(), want.has_value()) << i;
        if (!got) continue;
        ++hits;
        EXPECT_NEAR(*got, *want, 1e-5) << i;
    }
    // Keeps the loop from passing on misses alone.
    EXPECT_GT(hits, 50);
    EXPECT_FALSE(shot_sphere_fraction({1, 1, 1}, {1, 1, 1}, {1, 1, 1}, 1.0f)) << "no length, no body";
}

TEST(NetworkedTail, TakesShotsAndBlastsOfTheTick) {
    Sim sim = test::damage_sim(3);
    sim.weapons = zoom_weapons();
    // Every slot holds weapon 2, so a shot takes 7 from a pane and carries class 4, the bit the
    // second pane is immune to.
    sim.slot_weapons = per_slot<std::uint8_t>(2);
    // Slot 1 looks along +z; a pane stands 5 ahead, slot 2 stands 20 ahead.
    sim.slots[1].body->position = {10.0f, 1.1f, 0.0f};
    sim.slots[2].body->position = {10.0f, 0.1f, 20.0f};
    objects::Breakable pane;
    pane.box_min = {9.0f, 0.0f, 5.0f};
    pane.box_max = {11.0f, 2.0f, 5.2f};
    pane.health = 10.0f;
    // Both panes stand in the line of fire. The nearer one must neither take the shot nor stop it,
    // so the pane behind it goes from 10 to 3.
    sim.drones.breakables.items = {pane, pane};
    sim.drones.breakables.items[1].box_min.z = 2.0f;  // nearer, but immune to the weapon's class
    sim.drones.breakables.items[1].box_max.z = 2.2f;
    sim.drones.breakables.items[1].immune_mask = 4;
    // A blast of slot 2 at slot 0's hand and a bot's eye; slot 2 is not hurt.
    sim.local_slot.body->position = {-30.0f, 1.1f, 0.0f};
    sim.mp->bots.push_back(test::damage_bot(5, 0, {-30.0f, 1.0f, 1.0f}));
    sim.mp->bots[0].health = 3.0f;
    sim.drones.blast_records.push_back({2, sim.local_slot.body->hand_point(), 4.0f, 50.0f, 44});
    sim.bot_pickups.resize(1);
    // Claims are held as float bits in an integer, so any nonzero pattern serves to show the
    // clearing.
    sim.bot_pickups[0].per_bot[0] = std::bit_cast<std::uint32_t>(0.5f);
    std::array<SlotInput, SLOT_COUNT> inputs{};
    inputs[1].flags[SlotInput::FIRE] = 1;
    testing::internal::CaptureStderr();
    networked_tail(sim, inputs);
    testing::internal::GetCapturedStderr();

    EXPECT_EQ(sim.drones.breakables.items[0].health, 3.0f) << "the weapon's damage";
    EXPECT_EQ(sim.drones.breakables.items[1].health, 10.0f);
    EXPECT_LT(sim.slot_health[0], 100.0f);
    EXPECT_EQ(sim.slot_health[2], 100.0f);
    EXPECT_EQ(sim.mp->bots[0].dead, 1);
    EXPECT_EQ(sim.mp->bots[0].health, 0.0f);
    EXPECT_EQ(sim.mp->scores[2].kills, 1) << "the bot's death is credited to the blast's slot";
    EXPECT_EQ(sim.bot_pickups[0].per_bot[0], 0u) << "a dead bot gives up its pick-up claims";

    // A body nearer than the pane takes the shot instead.
    sim.slots[2].body->position = {10.0f, 0.1f, 3.0f};
    // Emptied so that this call has only the shot to work on.
    sim.drones.blast_records.clear();
    testing::internal::CaptureStderr();
    networked_tail(sim, inputs);
    testing::internal::GetCapturedStderr();
    // The 3 is left over from the first call; another hit of 7 would have changed it.
    EXPECT_EQ(sim.drones.breakables.items[0].health, 3.0f);
}

TEST(NetworkedTail, MovesTheTakesOfTheTickWithALineEach) {
    Sim sim = test::damage_sim(2);
    ai::Pickup armour;
    armour.kind = ai::PICKUP_ARMOUR;
    ai::Pickup rounds;
    rounds.kind = ai::PICKUP_ROUNDS;
    sim.drones.pickups = {armour, rounds};
    sim.mp->bots.push_back(test::damage_bot(3, 0));
    // Each entry is the pick-up's index, the taker's number and whether the taker is a bot. So {1,
    // 3, 1} is bot 3 taking pick-up 1, as the second expected line reads.
    sim.drones.net_takes = {{0, 1, 0}, {1, 3, 1}};
    sim.drones.frame = 77;
    testing::internal::CaptureStderr();
    networked_tail(sim, {});
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err,
              "[p-world] frame 77: slot 1 took pickup 0 (kind 3)\n"
              "[p-world] frame 77: bot 3 took pickup 1 (kind 1)\n");
    // The armour lands in the slot's `slot_values` entry, the same field that absorbs damage in
    // `apply_damage`.
    EXPECT_EQ(sim.slot_values[1], 50.0f);
    EXPECT_TRUE(sim.drones.net_takes.empty());
    EXPECT_EQ(sim.tick_end.pickups.size(), 2u);
}

}  // namespace
}  // namespace gw::sim
