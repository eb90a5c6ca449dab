/*
 * Checks the per-tick pass over gun cases: what it hands to the step of each case, and how it
 * turns the events that come back into shots, particles, pick-ups and alarms. Nearly all tests
 * replace the step with scripted_step, which records its arguments in the current Script and plays
 * queued events, so that the pass is seen on its own. PassRig connects the two through a global
 * pointer and owns the tables the pass reads. The final test runs the real step from deployment to
 * a second deployment and folds the result into one hash.
 */
#include "game/shots/gun_case_pass.hpp"

#include <bit>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "core/state_hash.hpp"
#include "formats/level/nis.hpp"
#include "game/player/gun_case.hpp"
#include "support/game/tick/tick_kit.hpp"

namespace gw::ai {
namespace {

// A scripted step: records what each call saw and plays the queued events.
struct Script {
    struct Seen {
        // The targets get their own copy, so a test can read them after the pass has returned.
        TurretInput input;
        std::vector<TurretTarget> targets;
        Turret gun;
    };
    std::vector<Seen> seen;
    std::vector<std::vector<TurretEvent>> plays;  // per call, in order
    std::size_t calls = 0;
};
// The pass takes a plain function pointer, which cannot carry state, so scripted_step finds its
// script here. PassRig sets and clears it, so only one rig may be alive at a time.
Script* script = nullptr;

void scripted_step(Turret& gun, const TurretInput& input, Rng&, std::vector<TurretEvent>& events) {
    // Recorded before the events play, so the copy shows the case exactly as the pass handed it
    // over, with removed not yet touched by this call.
    script->seen.push_back({input, {input.targets.begin(), input.targets.end()}, gun});
    if (script->calls < script->plays.size())
        for (const TurretEvent& e : script->plays[script->calls]) {
            events.push_back(e);
            // These two events end a case, so the script marks it as removed and the pass then
            // deletes it from the list.
            if (e.kind == TurretEventKind::Closed || e.kind == TurretEventKind::WreckRemoved) gun.removed = 1;
        }
    ++script->calls;
}

struct PassRig {
    std::unique_ptr<test::TickLevel> level = test::empty_level_refs();
    Drones d;
    Script s;
    WeaponTable weapons;
    PassRig() {
        script = &s;
        // The shot row of the case is index 96, so 97 rows are the smallest table that contains
        // it.
        weapons.weapons.resize(97);
        level->refs.weapons = &weapons;
        // A fixed seed, which keeps draw counts and the final hash the same from run to run.
        d.rng = Rng::for_level(0);
    }
    // Clears the pointer so that it does not outlive the Script inside this rig.
    ~PassRig() { script = nullptr; }
    std::vector<CaseEvent> run() {
        return gun_case_pass_with(d, TickArgs{level->refs, level->view, nullptr}, &scripted_step);
    }
};

// A case as deployed by the player: no placement index, and the gadget mark set. Tests clear the
// mark to get a placed case. Channel, ammo and muzzle distance are non-default values that the
// first test looks for in the step.
Turret gadget_case(Vec3 pos, std::int16_t state) {
    Turret t;
    t.placement_index = -1;
    t.gadget_mark = GADGET_CASE;
    t.pos = pos;
    t.state = state;
    t.channel_on = 2;
    t.ammo = 200;
    t.muzzle_dist = 1.2f;
    return t;
}

TEST(GunCasePass, HandsTheStepTheTargetsAndTheRemoteControlInput) {
    PassRig rig;
    rig.d.guards = {test::guard_at({3, 0, 0}), test::guard_at({6, 0, 0})};
    rig.d.guards[1].in_play = 0;
    // State 7 is the case under remote control, so the first one should receive the input and the
    // second, in state 4, should not.
    rig.d.turrets = {gadget_case({0, 0, 5}, 7), gadget_case({0, 0, -5}, 4)};
    rig.d.gun_case_mode = 1;
    // The first two bytes are the stick and the third is the release button. 0xFF read as a signed
    // byte is -1, where an unsigned reading would give 255.
    rig.d.gun_case_input = {0xFF, 0x02, 1};
    rig.run();
    ASSERT_EQ(rig.s.seen.size(), 2u);
    const Script::Seen& a = rig.s.seen[0];
    EXPECT_EQ(a.input.control, 1);
    EXPECT_EQ(a.input.stick, (std::array<float, 2>{-1.0f, 2.0f}));  // signed bytes
    EXPECT_EQ(a.input.release, 1);
    EXPECT_EQ(a.input.player_present, 1);
    EXPECT_EQ(a.input.channels, &rig.d.channels);
    ASSERT_EQ(a.targets.size(), 2u);  // the player, then the guard in play
    EXPECT_EQ(a.targets[0].id, PLAYER_TARGET);
    // The guard's index in the list. The second guard is out of play and does not appear.
    EXPECT_EQ(a.targets[1].id, 0u);
    EXPECT_EQ(a.targets[1].pos, (Vec3{3, 0, 0}));
    EXPECT_EQ(a.targets[0].visible, 1);  // open floor: every line is clear
    // The step sees the case's own words under the turret's names.
    EXPECT_EQ(a.gun.channel_on, 2);
    EXPECT_EQ(a.gun.ammo, 200);
    EXPECT_EQ(a.gun.muzzle_dist, 1.2f);
    // A case not under control gets no input; the tick's input is used up.
    EXPECT_EQ(rig.s.seen[1].input.control, 2);
    EXPECT_EQ(rig.s.seen[1].input.stick, (std::array<float, 2>{0.0f, 0.0f}));
    EXPECT_EQ(rig.d.gun_case_mode, 2);
}

TEST(GunCasePass, ADeadPlayerIsNoTargetAndLosesTheCase) {
    PassRig rig;
    rig.d.player_health.health = 0.0f;
    // Both cases start under control and differ in the mark alone. The deployed one must fall back
    // to state 4 before its step runs; the placed one stays in 7.
    rig.d.turrets = {gadget_case({0, 0, 5}, 7), gadget_case({0, 0, 5}, 7)};
    rig.d.turrets[0].controlled = 1;
    rig.d.turrets[1].gadget_mark = 0;  // a placed case keeps its state
    rig.run();
    ASSERT_EQ(rig.s.seen.size(), 2u);
    EXPECT_TRUE(rig.s.seen[0].targets.empty());
    EXPECT_EQ(rig.s.seen[0].gun.state, 4);
    EXPECT_EQ(rig.s.seen[0].gun.controlled, 0);
    EXPECT_EQ(rig.s.seen[0].input.player_present, 0);
    EXPECT_EQ(rig.s.seen[1].gun.state, 7);
}

TEST(GunCasePass, KeepsTheActiveListByTheCaseIds) {
    PassRig rig;
    rig.d.turrets = {gadget_case({}, 4), gadget_case({}, 4), gadget_case({}, 4)};
    rig.d.turrets[0].entity_slots[0] = 5;
    rig.d.turrets[0].active = 1;  // set by hand: no step sets it yet
    rig.d.turrets[1].entity_slots[0] = 9;
    rig.d.turrets[1].active = 1;
    rig.d.turrets[2].active = 1;  // no case id: never listed
    rig.run();
    // The list holds the id less one: slots 5 and 9 become 4 and 8. A slot of 0 means no id, so
    // the third case is left out although it is active.
    EXPECT_EQ(rig.d.active_gun_cases, (std::vector<std::uint64_t>{4, 8}));
    rig.d.turrets[0].active = 0;
    rig.run();  // emptied first, then rebuilt
    EXPECT_EQ(rig.d.active_gun_cases, (std::vector<std::uint64_t>{8}));
}

TEST(GunCasePass, BothObjectsAliveNeedsAWaitingPlayerInEachCurrentSlot) {
    PassRig rig;
    for (int k = 0; k < 2; ++k) {
        script::ScriptObject o;
        o.slots[0] = script::ScriptPlayer{};
        // A non-zero delay in the current slot is what counts as waiting.
        o.slots[0]->delay = 3;
        rig.d.scripted_objects.push_back(o);
    }
    Turret t = gadget_case({}, 1);
    t.script_objects = {0, 1};
    rig.d.turrets = {t};
    rig.run();
    // Read from the recorded case, so the pass must have set the flag before it called the step.
    EXPECT_EQ(rig.s.seen.back().gun.anim_done, 1);
    rig.d.scripted_objects[1].slots[0]->delay = 0;
    rig.run();
    EXPECT_EQ(rig.s.seen.back().gun.anim_done, 0);
    // Restored so that the empty slot of the first object is the only thing left that can clear
    // the flag.
    rig.d.scripted_objects[1].slots[0]->delay = 3;
    rig.d.scripted_objects[0].current = 1;  // an empty slot
    rig.run();
    EXPECT_EQ(rig.s.seen.back().gun.anim_done, 0);
}

TurretEvent shot_at(Vec3 p) {
    TurretEvent e;
    e.kind = TurretEventKind::Shot;
    e.pos = p;
    e.dir = {0, 0, 1};
    e.sound = 266;
    return e;
}

TEST(GunCasePass, ShotsDrawFourWithTheWeaponRowAndNoneWithout) {
    struct Row {
        const char* name;
        std::size_t rows;
        std::uint32_t holder;
        bool remove;
        // The pellet draws need the weapon row: with 96 rows index 96 is missing, so nothing is
        // drawn or fired and only the sound is requested.
        std::uint64_t draws;
        std::size_t level_shots, bullets;
        // Checked only where a level projectile is expected; the other rows carry 0 as a filler.
        std::int64_t owner;
    };
    const Row rows[] = {
        {"96 rows: the sound only", 96, GADGET_CASE, false, 0, 0, 0, 0},
        {"a deployed case fires a shot record", 97, GADGET_CASE, false, 4, 0, 1, 0},
        {"a placed case fires a projectile with its owner", 97, 0, false, 4, 1, 0, 77},
        {"a case gone this tick fires an ownerless projectile", 97, GADGET_CASE, true, 4, 1, 0, -1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        PassRig rig;
        // Shrinking to 96 rows drops the case's own row. The refs point at the table, not at its
        // storage, so they stay valid.
        rig.weapons.weapons.resize(row.rows);
        Turret t = gadget_case({1, 0, 1}, 4);
        t.gadget_mark = row.holder;
        t.owner = 77;
        rig.d.turrets = {t};
        std::vector<TurretEvent> play = {shot_at({1, 1, 1})};
        // The shot comes first in the queue, but the script marks the case as removed before the
        // pass gets the events back. The shot is therefore handled as coming from a case that is
        // already gone, with owner -1.
        if (row.remove) {
            TurretEvent blast;
            blast.kind = TurretEventKind::WreckRemoved;
            play.push_back(blast);
        }
        rig.s.plays = {play};
        const std::uint64_t draws = rig.d.rng.draws;
        rig.run();
        EXPECT_EQ(rig.d.rng.draws - draws, row.draws);
        EXPECT_EQ(rig.d.sound_events.requests.size(), 1u);
        ASSERT_EQ(rig.d.shots.size(), row.level_shots);
        ASSERT_EQ(rig.d.player_bullets.size(), row.bullets);
        if (row.level_shots == 1) {
            EXPECT_EQ(rig.d.shots[0].owner, row.owner);
            EXPECT_EQ(rig.d.shots[0].weapon, CASE_WEAPON);
        }
        if (row.bullets == 1) {
            EXPECT_EQ(rig.d.player_bullets[0].fired_tick, rig.d.frame);
        }
    }
}

TEST(GunCasePass, CountsShotsOnlyForCasesUnderControlBeforeTheStep) {
    PassRig rig;
    rig.d.turrets = {gadget_case({}, 7), gadget_case({}, 4)};
    rig.s.plays = {{shot_at({}), shot_at({})}, {shot_at({})}};
    rig.run();
    // Two shots from the controlled case count; the one from the case in state 4 does not.
    EXPECT_EQ(rig.d.statistics.shots_fired, 2u);
    rig.d.stats_mode = 2;  // statistics off
    // Rewinds the script so the second run plays the same three shots. With statistics on, the
    // count would rise to 4.
    rig.s.calls = 0;
    rig.run();
    EXPECT_EQ(rig.d.statistics.shots_fired, 2u);
}

TEST(GunCasePass, SparksFoldsBlastsAndAlarmsFromTheEvents) {
    PassRig rig;
    rig.d.turrets = {gadget_case({2, 0, 2}, 3), gadget_case({0, 0, 9}, 4)};
    // The base differs from the position, (1, 0) against (2, 2), so the expected log line cannot
    // have been built from the base.
    rig.d.turrets[0].base_x = 1.0f;
    rig.d.turrets[0].base_z = 0.0f;
    TurretEvent flash, smoke, fold, held, wreck;
    flash.kind = TurretEventKind::MuzzleFlash;
    flash.pos = {1, 1.5f, 2};
    smoke.kind = TurretEventKind::Smoke;
    smoke.pos = {3, 0.5f, 2};
    fold.kind = TurretEventKind::Closed;
    fold.pos = {2, 0.25f, 2};
    held.kind = TurretEventKind::TargetHeld;
    wreck.kind = TurretEventKind::WreckRemoved;
    wreck.pos = {0, 0, 9};
    // The first case gets two flashes, two smokes and a fold; the second a held target and a
    // wreck, seven events in all.
    rig.s.plays = {{flash, smoke, flash, smoke, fold}, {held, wreck}};
    const std::uint64_t draws = rig.d.rng.draws;
    // Captured and compared whole, so the pass may log the fold and nothing else during this run.
    testing::internal::CaptureStderr();
    const std::vector<CaseEvent> events = rig.run();
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "[guncase] folded — the case is back on the floor at (2.00, 0.00, 2.00)\n");
    // Only the first smoke event puffs, with the coarser growth; each flash
    // puffs with the finer one. Six draws a puff.
    EXPECT_EQ(rig.d.rng.draws - draws, 18u);
    ASSERT_EQ(rig.d.particles.particles.size(), 3u);
    // The smoke puff comes first although a flash leads the queue, so particle order does not
    // follow event order.
    const Vec3 at[] = {smoke.pos, flash.pos, flash.pos};
    // The smoke's rate is four times that of a flash.
    const float growth[] = {0.0015625f, 0.000390625f, 0.000390625f};
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const objects::Particle& p = rig.d.particles.particles[i];
        EXPECT_EQ(p.sprite_copy, 0x2000039u);
        EXPECT_EQ(p.position, at[i]);
        EXPECT_EQ(p.size, 0.05f);
        EXPECT_EQ(p.size_rate, growth[i]);
        EXPECT_EQ(p.colour, (std::array<float, 4>{72.0f, 64.0f, 48.0f, 128.0f}));
        EXPECT_EQ(p.life_left, 128.0f);
        EXPECT_EQ(p.kind, objects::PARTICLE_DRIFTING);
    }
    EXPECT_TRUE(rig.d.turrets.empty());  // both removed this tick
    ASSERT_EQ(events.size(), 7u);
    // Events 0 to 4 belong to the first case, so number 5 is the first of case 1. Both cases are
    // already deleted here, so these indices must not be used to look into the list.
    EXPECT_EQ(events[5].gun_case, 1u);  // indices from before the deletion
    ASSERT_EQ(rig.d.pickups.size(), 1u);
    EXPECT_EQ(rig.d.pickups[0].model_id, 0x2000366u);
    EXPECT_EQ(rig.d.pickups[0].hold_radius, 0.3f);
    // The fold happened at height 0.25, but the pick-up lies at 0.
    EXPECT_EQ(rig.d.pickups[0].matrix[3][1], 0.0f);  // on the ground below the event
    EXPECT_EQ(rig.d.alert_level, 1u);
    ASSERT_EQ(rig.d.impact_effects.size(), 1u);
    EXPECT_EQ(rig.d.impact_effects[0], (ImpactEffect{-2, {0, 0, 9}, 5.0f, 50.0f, 0x6000052, 5.0f, 0, 0}));
}

TEST(GunCasePass, ReleaseClearsBothDelaysAndRemovedDeployedCasesStopTheirObjects) {
    PassRig rig;
    for (int k = 0; k < 2; ++k) {
        script::ScriptObject o;
        o.slots[0] = script::ScriptPlayer{};
        o.slots[0]->delay = 3;
        rig.d.scripted_objects.push_back(o);
    }
    Turret t = gadget_case({}, 2);
    t.script_objects = {0, 1};
    rig.d.turrets = {t};
    TurretEvent start;
    start.kind = TurretEventKind::AnimStart;
    TurretEvent fold;
    fold.kind = TurretEventKind::Closed;
    // One case over two runs: the first run starts the animation, the second folds the case.
    rig.s.plays = {{start}, {fold}};
    rig.run();
    // Starting the animation releases both waiting players by setting their delay to 0.
    EXPECT_EQ(rig.d.scripted_objects[0].slots[0]->delay, 0);
    EXPECT_EQ(rig.d.scripted_objects[1].slots[0]->delay, 0);
    // Keeps the fold message out of the test output; the text itself is checked elsewhere and
    // dropped here.
    testing::internal::CaptureStderr();
    rig.run();
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(rig.d.scripted_objects[0].state, 5);
    EXPECT_EQ(rig.d.scripted_objects[1].state, 5);
}

// Writes the float's bits least significant byte first. The caller must leave room for four bytes
// after the offset.
void put_f32(WeaponRecord& r, std::size_t at, float v) {
    const std::uint32_t b = std::bit_cast<std::uint32_t>(v);
    for (std::size_t i = 0; i < 4; ++i) r[at + i] = static_cast<std::uint8_t>(b >> (8 * i));
}

// Deploy, open, track a guard and fire, fold into a pick-up, deploy again:
// the real step over 260 ticks. The scripts are taken as waiting whenever the
// case looks (their players' delay set each tick), as a finished animation leaves them.
TEST(GunCaseGolden, DeployFireFoldRedeploy) {
    PassRig rig;
    // Fills the case's own weapon row. These offsets are the ones the guard firing tests use for
    // damage, range, speed and spread.
    put_f32(rig.weapons.weapons[96], 0x0C, 10.0f);
    put_f32(rig.weapons.weapons[96], 0x1C, 50.0f);
    put_f32(rig.weapons.weapons[96], 0x20, 1.5f);
    put_f32(rig.weapons.weapons[96], 0x24, 2.0f);
    std::map<std::uint32_t, SphereRow> spheres{{0x200035A, {{0, 0.2f, 0.3f}, 0.35f}}};
    rig.level->refs.spheres = &spheres;
    // Empty scripts are registered under both ids before the first deployment, so that the case's
    // two scripted objects have something to run.
    for (const std::uint32_t id : {script::CASE_BODY_SCRIPT, script::CASE_GUN_SCRIPT})
        rig.d.nis_scripts.scripts.entries[id] = std::make_shared<const NisScript>();
    rig.d.guards = {test::guard_at({1.0f, 0.0f, 9.0f})};
    const TickArgs args{rig.level->refs, rig.level->view, nullptr};
    testing::internal::CaptureStderr();
    StateHash h;
    // The delays must be set before the pass, which looks at them to decide whether the animation
    // is done. The hash takes each case after the pass, in list order; once the case is folded the
    // list is empty and a tick adds nothing.
    auto tick = [&] {
        for (script::ScriptObject& o : rig.d.scripted_objects)
            if (o.slots[o.current & 1]) o.slots[o.current & 1]->delay = 1;
        ++rig.d.frame;
        gun_case_pass(rig.d, args);
        for (const Turret& t : rig.d.turrets) {
            h.u32(static_cast<std::uint32_t>(t.state));
            h.f32(t.aim_yaw);
            h.f32(t.aim_pitch);
            h.u32(static_cast<std::uint32_t>(t.ammo));
        }
    };
    // The returned index must be 0, as the checks after the loop look at turret 0.
    ASSERT_EQ(script::deploy_gun_case(rig.d, rig.level->refs, {0, 0, 0}, {0, 0, 1}), 0u);
    for (int i = 0; i < 90; ++i) tick();
    EXPECT_EQ(rig.d.turrets.at(0).state, 4);
    EXPECT_GT(rig.d.player_bullets.size(), 5u);
    EXPECT_TRUE(script::fold_gun_cases(rig.d, rig.level->refs, {0, 0, 0}));
    // Long enough for the case to close, leave the list and become a pick-up.
    for (int i = 0; i < 90; ++i) tick();
    EXPECT_TRUE(rig.d.turrets.empty());
    ASSERT_EQ(rig.d.pickups.size(), 1u);
    // Index 0 again, because the folded case has left the list.
    ASSERT_EQ(script::deploy_gun_case(rig.d, rig.level->refs, {0, 0, 0}, {1, 0, 0}), 0u);
    for (int i = 0; i < 80; ++i) tick();
    const std::string log = testing::internal::GetCapturedStderr();
    // Searches for the line instead of comparing the whole log, so other messages over the 260
    // ticks do no harm.
    EXPECT_NE(log.find("[guncase] folded — the case is back on the floor at (0.00, 0.00, 1.00)"), std::string::npos)
        << log;
    for (const PlayerBullet& b : rig.d.player_bullets) {
        h.f32(b.dir.x);
        h.f32(b.dir.y);
        h.f32(b.dir.z);
    }
    h.u64(test::hash_tick_state(rig.d));
    // The ledger: four draws per shot, six per muzzle spark, nothing else.
    EXPECT_EQ(rig.d.rng.draws, 4 * rig.d.player_bullets.size() + 6 * rig.d.particles.particles.size());
    EXPECT_EQ(rig.d.rng.draws, 164u);
    EXPECT_EQ(rig.d.player_bullets.size(), 23u);
    // The hash depends on the order of the calls above as well as on the values, so moving or
    // adding a hashed field changes it. On a mismatch the test prints the value it got.
    EXPECT_EQ(h.value(), 0x0f2bfdddca1bb85aull) << fmt::format("{:#018x}", h.value());
}

}  // namespace
}  // namespace gw::ai
