/*
 * Drives four guards through firing, animation, animation events and collision for 600 ticks with
 * fixed inputs, then folds the outcome into one hash that is compared with a recorded value. The
 * guards share one game state and one seeded random stream, so a changed draw in one guard, or a
 * changed order of steps, can carry over to the others. Weapons, animations, sounds and ground are
 * built in memory and reached through pointers. The draw count, footprints and landing sounds are
 * also checked apart from the hash, which helps to tell what kind of result moved.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "core/state_hash.hpp"
#include "formats/exe/exe_tables.hpp"
#include "formats/exe/weapon.hpp"
#include "game/ai/body/anim_request.hpp"
#include "game/ai/body/guard_anim.hpp"
#include "game/ai/body/guard_collision.hpp"
#include "game/ai/body/guard_events.hpp"
#include "game/shots/guard_fire.hpp"
#include "game/ai/states/states.hpp"
#include "game/tick/tick.hpp"
#include "support/game/ai/body/foot_kit.hpp"
#include "support/game/ai/guard_kit.hpp"

namespace gw::ai {
namespace {

// The brain of the scenario: it takes every message and decides nothing.
struct QuietBrain final : StateHandlers {
    bool state_code(Guard&, const TickRefs&, Rng&, std::uint32_t, DroneState, DroneMsg) const override { return true; }
    bool reaction(Guard&, const TickRefs&, Rng&, std::uint32_t, DroneState, DroneMsg) const override { return true; }
};

// The feet stand 1.0 below a guard's origin: the second foot (part 51) on the
// ground, the first (part 55) lifted out of reach of a print.
struct FeetBelow final : GuardSetup {
    // The size of 56 makes 55 the last valid index, so both foot parts exist. The offsets are in
    // world axes and do not turn with the guard. With the guard at height 0 and the floor at -1.0,
    // part 51 is 0.05 above the ground and part 55 is 0.3 above it.
    std::optional<std::vector<Mat4>> resolve_parts(const Drone& g, const TickRefs&) override {
        std::vector<Mat4> parts(56, test::identity_transform());
        parts[51][3] = {g.pos.x + 0.15f, g.pos.y - 0.95f, g.pos.z, 1.0f};
        parts[55][3] = {g.pos.x - 0.15f, g.pos.y - 0.7f, g.pos.z, 1.0f};
        return parts;
    }
};

constexpr std::uint16_t WALK = 20;
constexpr std::uint32_t WALK_RESOURCE = ANIM_RESOURCE_BASE + 1;
constexpr std::uint16_t TRACK = 3;

// Writes the record byte by byte, low byte first, so the layout does not depend on the host's byte
// order. Sound 300 is 0x012C, which puts 0x2C at 0x60 and 0x01 at 0x61. Bytes not written here
// stay zero, and the signed pause keeps its bit pattern through the cast.
WeaponRecord gun(std::uint8_t pellets, std::uint16_t burst, std::int16_t pause, float spread, std::uint16_t sound) {
    WeaponRecord r{};
    const auto put32 = [&](std::size_t at, std::uint32_t v) {
        for (std::size_t i = 0; i < 4; ++i) r[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    const auto put16 = [&](std::size_t at, std::uint16_t v) {
        r[at] = static_cast<std::uint8_t>(v);
        r[at + 1] = static_cast<std::uint8_t>(v >> 8);
    };
    put32(0x0C, std::bit_cast<std::uint32_t>(12.0f));
    r[0x18] = pellets;
    put32(0x1C, std::bit_cast<std::uint32_t>(60.0f));
    put32(0x20, std::bit_cast<std::uint32_t>(1.5f));
    put32(0x24, std::bit_cast<std::uint32_t>(spread));
    put16(0x2C, burst);
    put16(0x40, static_cast<std::uint16_t>(pause));
    put16(0x60, sound);
    r[0x54] = 0xFF;
    r[0x55] = 0xC0;
    return r;
}

// What the feet left: the kinds of the prints and the sounds of the landings heard.
struct Ground {
    std::set<std::uint32_t> prints;
    std::set<std::uint32_t> landings;
};

std::uint64_t run_scenario(std::uint64_t* draws_out, Ground* ground) {
    WeaponTable weapons;
    weapons.weapons.resize(110);
    // Entry 5 is held by guards 0 and 3, entry 6 by guard 1 and entry 7 by guard 2. Entry 54 is
    // the grenade weapon of all four, so the table must reach at least that far.
    weapons.weapons[5] = gun(1, 3, 6, 8.0f, 300);
    weapons.weapons[6] = gun(8, 1, 10, 20.0f, 301);
    weapons.weapons[7] = gun(1, 5, 3, 2.0f, 1519);
    weapons.weapons[54] = gun(1, 1, 0, 0.0f, 0);
    TuningTable tuning;
    // All three difficulties get the same accuracy, so the choice of difficulty 2 below has no
    // effect through these fields.
    tuning.DroneFiring_Accuracy_Easy = tuning.DroneFiring_Accuracy_Normal = tuning.DroneFiring_Accuracy_Hard = 0.8f;
    tuning.DroneFiring_TargetFirstMoved_Accuracy = 0.5f;
    tuning.DroneFiring_TargetMoving_Accuracy = 0.7f;
    tuning.DroneFiring_TargetFirstStopped_Accuracy = 0.9f;
    tuning.DroneFiring_TooClose_Distance = 3.0f;
    tuning.DroneFiring_TooClose_Accuracy = 1.1f;
    tuning.DroneFiring_NewSighting_TimeToHit = 0.75f;
    tuning.DroneFiring_TargetFirstMoved_TimeToHit = 1.0f;
    tuning.DroneFiring_TargetFirstStopped_TimeToHit = 0.5f;

    test::AnimTablesBuilder b;
    // The animation names itself as the next one, so the walk repeats for the whole run.
    b.anim(WALK, {.next = WALK}, {{0, 1}});
    const DroneAnimTables tables = b.build();
    world::SequenceTables records;
    // The first record refers to TRACK, whose motion block is stored below under TRACK_KEY_BASE +
    // TRACK; the two must agree. The other two records lie at frames 6 and 18, inside the length
    // of 24, and name sounds 400 and 401.
    records[WALK_RESOURCE].value = 24;
    records[WALK_RESOURCE].records = {test::record(0, {0, 40, TRACK}), test::record(1, {6, 400}),
                                      test::record(1, {18, 401})};
    world::AnimationTable blocks;
    blocks[TRACK_KEY_BASE + TRACK] = test::linear_block(60, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.05f});
    // The table must cover the highest sound id used in the scenario, which is 1519 from weapon 7.
    const std::vector<SoundRow> sounds(2000, SoundRow{0, 3.0f, 12.0f, 1.0f, 0, 0});
    const std::vector<SpeechLine> cues(41, SpeechLine{950, 0, 90});
    const QuietBrain brain;
    // Two grounds a metre below the guards: dust (which raises a splash) under
    // the two on the left, stone under the two on the right.
    const std::unique_ptr<world::World> world = test::striped_floor({{-30.0f, 0.0f, 13}, {0.0f, 30.0f, 5}}, -1.0f);
    // The row numbers 13 and 5 are the surface numbers given to the two floor stripes above, and
    // this is how a stripe finds its prints and sounds.
    std::array<SurfaceRow, 64> surfaces{};
    surfaces[13] = test::ground_row(1300, 0x2000300, 0x2000301, 1310);
    surfaces[5] = test::ground_row(500, 0x2000200, 0x2000201, 510);
    FeetBelow feet;

    // The references hold addresses of locals in this function, so those locals must outlive the
    // tick loop.
    TickRefs refs;
    refs.weapons = &weapons;
    refs.tuning = &tuning;
    refs.anim_tables = &tables;
    refs.anim_records = &records;
    refs.channel_blocks = &blocks;
    refs.sounds = &sounds;
    refs.speech_lines = &cues;
    refs.state_handlers = &brain;
    refs.difficulty = 2;
    refs.world = world.get();
    refs.surfaces = &surfaces;
    refs.setup = &feet;
    PlayerView view;
    view.capsule_bottom = {0.0f, 0.0f, 0.0f};
    view.capsule_top = {0.0f, 1.8f, 0.0f};
    view.capsule_radius = 0.3f;

    Drones d;
    StateHash played;
    d.rng = Rng::for_level(4848);
    const std::uint32_t guns[4] = {5, 6, 7, 5};
    // The guards differ on purpose: body kind, type, weapon, spread and animation rate vary with
    // the index, so one run takes several paths. They stand at x = -6, -2, 2 and 6, two on each
    // stripe. All have a home point, but only guard 1 has homing set.
    for (std::uint32_t i = 0; i < 4; ++i) {
        objects::Drone g;
        g.id = i;
        g.in_play = 1;
        g.awake = 1;
        g.drawn = 1;
        g.body_kind = i == 3 ? 2 : 4;
        g.drone_type = i == 2 ? 13 : 1;
        g.held_weapon = guns[i];
        g.clip = 500;
        g.spread_factor = 0.5f + 0.25f * static_cast<float>(i);
        g.miss_phase = 37 * i;
        g.pos = {-6.0f + 4.0f * static_cast<float>(i), 0.0f, 12.0f};
        g.facing = 3.14159265f;
        g.anim_present = 1;
        g.anim_resource = WALK_RESOURCE;
        g.anim_id = WALK;
        g.anim_rate = 0.5f + 0.25f * static_cast<float>(i);
        g.grenade_weapon = 54;
        g.grenades = 3;
        g.homing = i == 1 ? 1 : 0;
        g.homing_on = 1;
        g.home_point = {0.0f, 0.0f, 2.0f};
        g.home_speed = 2.0f;
        d.guards.push_back(g);
    }
    for (std::uint32_t t = 1; t <= 600; ++t) {
        d.frame = t;
        // The player alternates between 50 ticks still and 50 moving: no motion up to tick 49, 0.3
        // from 50 to 99, none again from 100.
        view.planar_motion = {(t / 50) % 2 == 0 ? 0.0f : 0.3f, 0.0f};
        for (std::uint64_t i = 0; i < d.guards.size(); ++i) {
            objects::Drone& g = d.guards[i];
            g.target_in_view = 1;
            g.seen_ticks = t;
            // Out of every 210 ticks the last 70 count as unseen, the first such stretch being
            // ticks 140 to 209.
            g.unseen_ticks = (t / 70) % 3 == 2 ? 20 : 0;
            const Vec3 to{0.0f - g.pos.x, 1.0f - g.pos.y, 0.0f - g.pos.z};
            g.dist_to_player = std::sqrt(to.x * to.x + to.y * to.y + to.z * to.z);
            g.angle_to_player = console_atan2(to.x, to.z);
            g.aim_point = {0.0f, 1.0f, 0.0f};
            // Aim is ready for 45 ticks out of 90. The shift of 13 per guard keeps the four from
            // switching together: guard 0 loses it at tick 45, guard 1 at tick 32.
            g.aim_ready = (t + 13 * i) % 90 < 45 ? 1 : 0;
            // Guard 0 is asked to throw at ticks 150, 300, 450 and 600, and each other guard four
            // times as well, one request more than its 3 grenades.
            if ((t + 7 * i) % 150 == 0) g.throw_request = 1;
            // Each guard gets a foot event every 12 ticks, alternating between 1 and 4. Guard 1
            // gets 1 at tick 1 and 4 at tick 13.
            if (t % 12 == i) g.foot_events.push_back(t % 24 < 12 ? 1 : 4);
            if (t % 200 == 100 + i) g.say_cue = 1;
            if (t % 97 == 3 * i) g.ground_sounds = static_cast<std::uint8_t>(1 + i % 2);
            // The order of these calls and of the guards is part of the recorded result, because
            // they work on the same state and random stream.
            guard_fire_step(d, refs, view, i);
            guard_anim_step(d, refs, i);
            guard_anim_events_step(d, refs, i);
            guard_collision_step(d, refs, view, i);
        }
        // What was played this tick, taken as the tick takes it.
        for (const objects::SoundRequest& r : std::exchange(d.sound_events.requests, {}))
            played.add(r.id).add(r.position);
    }
    StateHash h;
    h.add(played.value());
    // The generator's state goes in with its draw count, so a different stream shows even when the
    // count is equal.
    h.add(d.rng.draws).add(d.rng.a).add(d.rng.b);
    for (const objects::Drone& g : d.guards) {
        h.add(g.pos).add(g.facing).add(g.velocity).add(g.anim_frame).add(g.anim_frame_index);
        h.add(g.clip).add(g.burst_rounds).add(g.next_shot_tick).add(g.last_shot_tick).add(g.burst_done).add(g.contact);
        for (const std::uint8_t r : g.shot_results) h.add(r);
        for (const objects::FlashRecord& f : g.flash_records) h.add(f.tick).add(f.rotation).add(f.offsets);
        for (const objects::GuardTracer& tr : g.tracers) h.add(tr.tick).add(tr.start).add(tr.end);
    }
    for (const objects::Particle& p : d.particles.particles) h.add(p.position).add(p.sprite);
    for (const objects::EffectNode& e : d.effects.nodes) h.add(e.position).add(e.kind);
    for (const objects::Shot& s : d.shots) h.add(s.pos).add(s.dir).add(s.speed).add(s.weapon);
    for (const ThrownWeapon& t : d.thrown_weapons) h.add(t.position).add(t.velocity).add(t.weapon);
    for (const Noise& n : d.noises) h.add(n.sound).add(n.position);
    h.count(d.dynamic_lights.lights.size());
    *draws_out = d.rng.draws;
    // Every effect node still present at the end is taken, not just footprints, so a node of
    // another kind would fail the exact comparison in the test.
    for (const objects::EffectNode& e : d.effects.nodes) ground->prints.insert(e.kind);
    for (const Noise& n : d.noises)
        if (n.sound == 1310 || n.sound == 510) ground->landings.insert(n.sound);
    return h.value();
}

TEST(GuardStepsScenario, FourGuardsFiringWalkingAndThrowingFor600Ticks) {
    std::uint64_t draws = 0;
    Ground ground;
    const std::uint64_t hash = run_scenario(&draws, &ground);
    EXPECT_EQ(hash, 0xd22a85ab33c9ee68ull);
    // If the hash differs while this count holds, the change is more likely in what was computed
    // than in how often chance was used.
    EXPECT_EQ(draws, 662u);
    // Both grounds were walked: the second foot's print of each, and a landing on each.
    EXPECT_EQ(ground.prints, (std::set<std::uint32_t>{0x2000201, 0x2000301}));
    EXPECT_EQ(ground.landings, (std::set<std::uint32_t>{510, 1310}));
}

}  // namespace
}  // namespace gw::ai
