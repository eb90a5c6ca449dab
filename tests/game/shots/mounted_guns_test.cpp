/*
 * Steps mounted guns tick by tick and checks their aim, seat, fire rhythm, heat, sound and tracer.
 * A Drones value holds what a step changes: the guns, the random stream and the lists of bullets,
 * voices, particles and blasts that the checks read back. Guns keep goals, heat and voice link
 * from one step to the next, so the number of steps and the frame set before them decide the
 * outcome.
 */
#include "game/shots/mounted_guns.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>

#include "formats/exe/weapon.hpp"
#include "game/tick/tick.hpp"
#include "game/objects/particles.hpp"
#include "game/shots/shots_test_kit.hpp"
#include "support/game/objects/use_path_kit.hpp"

namespace gw::ai {
namespace {

// 113 rows; the mounted guns' weapons carry a range, a damage, a speed and a spread.
WeaponTable mount_weapons() {
    WeaponTable t;
    t.weapons.resize(113);
    // The ten rows share the same numbers: damage 3 at 0x0C, range 200 at 0x1C, speed 8 at 0x20
    // and spread 2 at 0x24. Only row 97 gets flags, so a kind 2 bullet flies at 8 / 4 = 2.
    for (const std::size_t n : {46u, 96u, 97u, 111u, 45u, 42u, 43u, 112u, 50u, 103u}) {
        WeaponRecord& r = t.weapons[n];
        put32(r, 0x0C, std::bit_cast<std::uint32_t>(3.0f));
        put32(r, 0x1C, std::bit_cast<std::uint32_t>(200.0f));
        put32(r, 0x20, std::bit_cast<std::uint32_t>(8.0f));
        put32(r, 0x24, std::bit_cast<std::uint32_t>(2.0f));
    }
    put32(t.weapons[97], 0x6C, 0x20208);  // bits 17 and 3, quarter speed
    return t;
}

MountedGun gun_of(std::uint8_t kind) {
    MountedGun g;
    g.kind = kind;
    g.in_use = 1;
    g.seat_radius = 1.0f;
    return g;
}

TEST(MountedGun, KeepsThePitchGoalWithinItsLimitsAndTheYawFree) {
    struct Row {
        float pitch_in, goal;
    };
    for (const Row row : {Row{-1.0f, 0.7853982f}, Row{1.0f, NEG_HALF_PI}, Row{0.25f, -0.25f}, Row{-0.25f, 0.25f}}) {
        Drones d;
        d.mounted_guns = {gun_of(1)};
        MountView view;
        const WeaponTable weapons = mount_weapons();
        for (int k = 0; k < 3; ++k)
            mounted_gun_step_first(d, weapons, nullptr, {row.pitch_in, 2.0f, false, false}, view);
        const MountedGun& g = d.mounted_guns[0];
        if (std::fabs(row.pitch_in) < 0.5f)
            EXPECT_FLOAT_EQ(g.pitch_goal, 3.0f * row.goal);
        else
            EXPECT_EQ(g.pitch_goal, row.goal);
        EXPECT_EQ(g.yaw_goal, 6.0f);
    }
}

// With the aim at zero the muzzle is the pivot plus a fixed offset, and the seat lies seat_radius
// along +z from the pivot: 20 + 2 = 22.
TEST(MountedGun, PlacesTheMuzzleAndTheSeatFromTheAim) {
    MountedGun g = gun_of(2);
    g.pivot = {10, 1, 20};
    EXPECT_EQ(g.muzzle(), (Vec3{0.17f + 10.0f, 0.23f + 1.0f, 0.94f + 20.0f}));
    EXPECT_EQ(g.aim_dir(), (Vec3{0, -0.0f, 1}));
    Drones d;
    d.mounted_guns = {gun_of(5), g};
    d.mounted_guns[1].id = 7;
    d.mounted_guns[1].seat_radius = 2.0f;
    MountView view;
    view.words = {5, 6};
    mounted_gun_step(d, true, 7, mount_weapons(), nullptr, {}, view);
    EXPECT_EQ(view.pos, (Vec3{10, 1, 22}));
    EXPECT_EQ(view.pitch, -0.0f);
    EXPECT_EQ(view.words, (std::array<std::uint32_t, 2>{}));
    // Selection by an id that no gun in use has: nothing at all.
    view = {};
    mounted_gun_step(d, true, 8, mount_weapons(), nullptr, {}, view);
    EXPECT_EQ(view, MountView{});
}

// One shot every five ticks from tick 1 puts shot 66 on tick 1 + 65 × 5 = 326, where the first
// loop ends.
TEST(MountedGun, AKindTwoGunFiresEveryFifthTickAndOverheatsOnItsSixtySixthShot) {
    Drones d;
    d.mounted_guns = {gun_of(2)};
    const WeaponTable weapons = mount_weapons();
    MountView view;
    int shots = 0, overheat_tick = 0, overheat_shot = 0;
    std::vector<int> first_ticks;
    for (int tick = 1; tick <= 400 && overheat_tick == 0; ++tick) {
        d.frame = static_cast<std::uint32_t>(tick);
        const std::uint64_t before = d.rng.draws;
        mounted_gun_step_first(d, weapons, nullptr, {0.0f, 0.0f, true, false}, view);
        if (d.mounted_guns[0].firing == 1) {
            ++shots;
            EXPECT_EQ(d.rng.draws - before, 5u);
            if (first_ticks.size() < 3) first_ticks.push_back(tick);
        }
        if (d.mounted_guns[0].overheated == 1) {
            overheat_tick = tick;
            overheat_shot = shots;
        }
    }
    EXPECT_EQ(first_ticks, (std::vector<int>{1, 6, 11}));
    EXPECT_EQ(overheat_shot, 66);
    EXPECT_EQ(overheat_tick, 326);
    ASSERT_EQ(d.player_bullets.size(), 66u);
    const PlayerBullet& b = d.player_bullets.back();
    EXPECT_EQ(b.weapon, 97);
    EXPECT_EQ(b.speed, 2.0f);
    EXPECT_EQ(b.range, 200.0f);
    EXPECT_EQ(b.damage, 3.0f);
    EXPECT_EQ(b.first_tick, 1);
    EXPECT_EQ(b.homing, 1);
    EXPECT_EQ(b.gravity, 1);
    EXPECT_EQ(b.fired_tick, 326u);
    EXPECT_EQ(d.dynamic_lights.lights.size(), 66u);

    // Overheated: no shot and no loop until the heat is gone; a puff on every
    // sixth tick. Heat 203 falls by one a tick, so tick 530 finds it at 0 and fires.
    EXPECT_NE(d.mounted_guns[0].voice_link, 0u);
    // The trigger stays held while the gun cools. Ticks 330 to 528 hold 34 multiples of 6, hence
    // the 34 particles at the end; each puff takes seven draws. The bound of 1000 ends the loop if
    // the gun never cools.
    int tick = 327;
    for (; d.mounted_guns[0].overheated == 1 && tick < 1000; ++tick) {
        EXPECT_EQ(d.player_bullets.size(), 66u);
        d.frame = static_cast<std::uint32_t>(tick);
        const std::uint64_t before = d.rng.draws;
        mounted_gun_step_first(d, weapons, nullptr, {0.0f, 0.0f, true, false}, view);
        if (d.mounted_guns[0].overheated == 1) {
            EXPECT_EQ(d.rng.draws - before, tick % 6 == 0 ? 7u : 0u);
            EXPECT_EQ(d.mounted_guns[0].voice_link, 0u);
        }
    }
    // The loop still counts up after the step that clears the flag, so the firing tick is tick -
    // 1.
    EXPECT_EQ(tick - 1, 530);
    EXPECT_EQ(d.player_bullets.size(), 67u);
    EXPECT_EQ(d.particles.particles.size(), 34u);
}

// A voice link is the voice's index plus one, with 0 for none. Letting go moves the loop to
// Stopping, clears the link and plays one stop sound, which the three further idle steps must not
// repeat.
TEST(MountedGun, ReleasingTheTriggerOfAKindTwoGunStopsItsLoopOnce) {
    Drones d;
    d.mounted_guns = {gun_of(2)};
    const WeaponTable weapons = mount_weapons();
    MountView view;
    mounted_gun_step_first(d, weapons, nullptr, {0.0f, 0.0f, true, false}, view);
    const std::uint32_t loop = d.mounted_guns[0].voice_link;
    ASSERT_NE(loop, 0u);
    EXPECT_EQ(d.sound_events.voices[loop - 1]->id, 1509u);
    for (int k = 0; k < 4; ++k) mounted_gun_step_first(d, weapons, nullptr, {0.0f, 0.0f, false, false}, view);
    int stops = 0;
    for (const auto& v : d.sound_events.voices) stops += v && v->id == 1510 ? 1 : 0;
    EXPECT_EQ(stops, 1);
    EXPECT_EQ(d.sound_events.voices[loop - 1]->phase, objects::VoicePhase::Stopping);
    EXPECT_EQ(d.mounted_guns[0].voice_link, 0u);
    mounted_gun_step_first(d, weapons, nullptr, {0.0f, 0.0f, false, true}, view);
    EXPECT_EQ(d.mounted_guns[0].in_use, 0);
}

// The base yaw of π/2 turns the shot to +x. The tracer ends on the first face it meets and a blast
// is recorded there; with nothing in the way it runs 1000 and leaves no blast.
TEST(MountedGun, ClipsTheTracerAtTheFirstOfWorldBoxPropAndBreakable) {
    const auto wall = test::walled_world(50.0f);
    struct Row {
        const char* name;
        bool world;
        std::optional<float> prop_x, breakable_x;
        float end_z;  // the x where the tracer ends
        bool burst;
    };
    // The gun fires along +z; the wall lies along x = 50, so it is turned to +x here.
    const Row rows[] = {
        {"nothing: 1000 m", false, {}, {}, 1000.0f, false},
        {"world", true, {}, {}, 50.0f, true},
        {"prop before the world", true, 30.0f, {}, 30.0f, true},
        {"breakable before the prop", true, 30.0f, 20.0f, 20.0f, true},
        {"prop and breakable at once: the prop", false, 30.0f, 30.0f, 30.0f, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Drones d;
        MountedGun g = gun_of(11);
        g.base_yaw = HALF_PI;
        d.mounted_guns = {g};
        if (row.prop_x) {
            objects::Prop p;
            p.box = {{*row.prop_x, -5, -5}, {*row.prop_x + 1, 5, 5}};
            // A used prop at x = 5 and, below, a broken breakable at x = 2 are nearer than the
            // live ones, so counting either would end the tracer too early.
            objects::Prop used = p;
            used.done = 1;
            used.box = {{5, -5, -5}, {6, 5, 5}};
            d.props.props = {used, p};
        }
        if (row.breakable_x) {
            objects::Breakable b;
            b.box_min = {*row.breakable_x, -5, -5};
            b.box_max = {*row.breakable_x + 1, 5, 5};
            objects::Breakable broken = b;
            broken.broken = 1;
            broken.box_min.x = broken.box_max.x = 2.0f;
            d.breakables.items = {broken, b};
        }
        MountView view;
        mounted_gun_step_first(d, mount_weapons(), row.world ? wall.get() : nullptr, {0, 0, true, false}, view);
        const MountedGun& after = d.mounted_guns[0];
        ASSERT_EQ(after.firing, 1u);
        // A hit compares the absolute x of the face; a miss measures from the tracer's start,
        // since the muzzle is not at x = 0.
        if (row.burst)
            EXPECT_NEAR(after.tracer_end.x, row.end_z, 1e-3f);
        else
            EXPECT_NEAR(after.tracer_end.x - after.tracer_start.x, 1000.0f, 0.01f);
        EXPECT_EQ(d.blast_records.size(), row.burst ? 1u : 0u);
        if (row.burst) {
            EXPECT_EQ(d.blast_records[0].source, -2);
            EXPECT_EQ(d.blast_records[0].radius, 4.0f);
            EXPECT_EQ(d.blast_records[0].strength, 5.0f);
            EXPECT_EQ(d.blast_records[0].centre, after.tracer_end);
        }
    }
}

// The draws come even when the list is full and nothing is added, so a crowded scene leaves the
// random stream where an empty one would.
TEST(SteamPuff, MakesSevenDrawsAlsoOnAFullList) {
    objects::ParticleList list;
    Rng rng = Rng::for_level(5);
    steam_puff(list, rng, {1, 2, 3}, {0, 0, 1}, 0, std::nullopt);
    EXPECT_EQ(rng.draws, 7u);
    ASSERT_EQ(list.particles.size(), 1u);
    list.particles.resize(objects::ParticleList::CAPACITY);
    steam_puff(list, rng, {1, 2, 3}, {0, 0, 1}, 0, std::nullopt);
    EXPECT_EQ(rng.draws, 14u);
    EXPECT_EQ(list.particles.size(), objects::ParticleList::CAPACITY);
}

}  // namespace
}  // namespace gw::ai
