// Three thousand ticks of the other shooters: a helicopter firing at the
// player, a turret of each mode with moving targets, two mounted guns fired
// in bursts and two hundred multiplayer shots. The state and the draws are
// frozen; the same bits come out of every build.
#include <gtest/gtest.h>

#include <bit>
#include <vector>

#include "core/channels.hpp"
#include "core/state_hash.hpp"
#include "formats/exe/weapon.hpp"
#include "game/shots/mounted_guns.hpp"
#include "game/shots/mp_shots.hpp"
#include "game/shots/shots.hpp"
#include "game/shots/shots_test_kit.hpp"
#include "game/tick/tick.hpp"
#include "game/shots/turrets.hpp"
#include "support/game/objects/use_path_kit.hpp"

namespace gw::ai {
namespace {

// The float's bit pattern goes in unchanged, so the record holds the exact 32 bits and no rounding
// takes place.
void putf(WeaponRecord& r, std::size_t at, float v) { put32(r, at, std::bit_cast<std::uint32_t>(v)); }

// 113 rows: every row flies; the helicopter's (20, 21) and the multiplayer
// weapons (1 to 4) differ in pellets, trails, speed and flags.
WeaponTable golden_weapons() {
    WeaponTable t;
    t.weapons.resize(113);
    // The differing moduli give neighbouring rows different mixes of values. Row 20 gets 1, 10, 0
    // and 2 from them, row 21 gets 2, 4, 1 and 0.
    for (std::size_t n = 0; n < t.weapons.size(); ++n) {
        WeaponRecord& r = t.weapons[n];
        r[2] = 3;
        putf(r, 0x0C, 1.0f + static_cast<float>(n % 5));
        putf(r, 0x1C, 120.0f);
        putf(r, 0x20, 4.0f + static_cast<float>(n % 7));
        putf(r, 0x24, static_cast<float>(n % 4));
        r[0x76] = static_cast<std::uint8_t>(n % 3);
    }
    // These overrides must follow the loop: in row 21, for one, the 59 replaces the 3 that the
    // loop put in byte 2.
    put32(t.weapons[1], 0x18, 40);
    put32(t.weapons[1], 0x6C, 0x10000);
    put32(t.weapons[2], 0x6C, 0x30208);
    put32(t.weapons[3], 0x18, 3);
    t.weapons[3][0x90] = 14;
    put32(t.weapons[4], 0x68, 0x400000);
    put32(t.weapons[20], 0x6C, 0x40000);  // near misses may be heard
    t.weapons[21][2] = 59;                // a dropped weapon
    t.weapons[21][0] = 60;
    return t;
}

// Each value fed in here is part of the frozen result, so adding, dropping or retyping one calls
// for a new constant in the test. Tracers, blast records, particles and lights count by number
// only; a change inside one of them does not show here.
std::uint64_t hash_shooters(const Drones& d, std::uint64_t events) {
    StateHash h;
    h.add(d.rng.draws).add(d.rng.a).add(d.rng.b).add(events);
    h.add(static_cast<std::uint64_t>(d.shots.size()));
    for (const Shot& s : d.shots)
        h.add(s.pos).add(s.dir).add(s.speed).add(s.travelled).add(s.range).add(s.blast).add(s.weapon).add(s.flight);
    for (const Turret& t : d.turrets)
        h.add(t.aim_set)
            .add(t.aim_yaw)
            .add(t.aim_pitch)
            .add(t.health)
            .add(t.timer)
            .add(t.fire_timer)
            .add(t.target_id)
            .add(t.spin_angle)
            .add(t.ammo)
            .add(t.state)
            .add(t.toggle)
            .add(t.removed);
    for (const MountedGun& g : d.mounted_guns)
        h.add(g.tracer_start).add(g.tracer_end).add(g.pitch).add(g.yaw).add(g.heat).add(g.cooldown).add(g.overheated);
    h.add(static_cast<std::uint64_t>(d.player_bullets.size()));
    for (const PlayerBullet& b : d.player_bullets)
        h.add(b.pos).add(b.dir).add(b.speed).add(b.trail_index).add(b.voice_link).add(b.fired_tick).add(b.weapon);
    h.add(static_cast<std::uint64_t>(d.tracers.size()));
    h.add(static_cast<std::uint64_t>(d.blast_records.size()));
    h.add(static_cast<std::uint64_t>(d.particles.particles.size()));
    h.add(static_cast<std::uint64_t>(d.dynamic_lights.lights.size()));
    h.add(d.casings.spawned);
    return h.value();
}

// Shots, turrets and multiplayer effects draw from the same d.rng. The order of the steps inside a
// tick therefore decides who gets which number, and swapping two of them can change the hash.
TEST(ShootersGolden, ThreeThousandTicksKeepTheirHash) {
    const WeaponTable weapons = golden_weapons();
    const auto world = test::walled_world(60.0f);
    const std::uint32_t casing_models[] = {0x1111, 0x2222};
    Drones d;
    d.rng = Rng::for_level(0x7000010);
    Channels channels;
    // The loop writes channel 5, which turret b names in channel_on, so the list needs at least
    // six entries.
    channels.values.assign(32, 0);

    Turret a;
    a.pos = {0, 1, 0};
    a.base_x = 1.0f;
    a.health = 400.0f;
    a.ammo = 300;
    a.muzzle_dist = 0.8f;
    a.spins = 1;
    a.cooldown_on = 1;
    // The copy is taken after a is filled in, so b shares its health, ammo, muzzle distance and
    // spin settings.
    Turret b = a;
    b.mode = 1;
    b.channel_on = 5;
    b.pos = {0, 1, 10};
    b.base_x = 0.0f;
    b.base_z = -1.0f;
    d.turrets = {a, b};
    MountedGun m2;
    m2.kind = 2;
    m2.in_use = 1;
    m2.id = 1;
    m2.seat_radius = 1.2f;
    MountedGun m11 = m2;
    m11.kind = 11;
    m11.id = 2;
    m11.base_yaw = HALF_PI;
    d.mounted_guns = {m2, m11};

    std::uint64_t events = 0;
    int mp_shots = 0;
    const Vec3 heli{-20.0f, 15.0f, -30.0f};
    for (std::uint32_t tick = 1; tick <= 3000; ++tick) {
        d.frame = tick;
        // One turn takes 360 ticks. At tick 90 s is about 1.5708, which puts the player near x =
        // 38, z = 0.
        const float s = static_cast<float>(tick % 360) * 0.017453292f;
        const Vec3 player{30.0f + 8.0f * std::sin(s), 0.0f, 5.0f * std::cos(s)};
        // The helicopter fires a pair every twelve ticks.
        if (tick % 12 == 0) {
            const Vec3 aim{player.x - heli.x, player.y + 1.0f - heli.y, player.z - heli.z};
            // Tick 12 fires weapon 20 twice; tick 24 fires 21 and then 20. Over the run that makes
            // 250 pairs, half of them with a 21.
            fire_shot(d, weapons, heli, aim, static_cast<std::uint16_t>(tick % 24 == 0 ? 21 : 20));
            fire_shot(d, weapons, heli, aim, 20);
        }
        const PlayerCylinder body{player.x, player.z, player.y, 1.8f, 0.25f};
        // New shots were added above, so they take their first step in the tick that fired them.
        for (Shot& shot : d.shots) {
            const ShotHit hit = shot_step(shot, world.get(), body, {player.x, 1.6f, player.z}, d.rng, {}, {});
            // The narrowing to 16 signed bits lets a kind of -1 add nothing. Kind 2 at tick 50
            // adds 150, so the same hit on another tick gives another sum.
            events += static_cast<std::uint64_t>(static_cast<std::int16_t>(hit.kind) + 1) * tick;
        }
        // Finished shots leave only after the loop, since erasing inside it would invalidate its
        // iterators.
        std::erase_if(d.shots, [](const Shot& shot) { return shot.flight == 2; });

        // The value is 0 for ticks 1 to 399, 1 for 400 to 799, then 0 again.
        channels.values[5] = static_cast<std::uint8_t>((tick / 400) % 2);
        const std::vector<TurretTarget> targets{
            {7, {20.0f * std::cos(s), 1.0f, 20.0f * std::sin(s)}, 1},
            {8, {player.x, 1.0f, player.z}, static_cast<std::uint8_t>(tick % 3 != 0)}};
        std::vector<TurretEvent> turret_events;
        for (Turret& t : d.turrets) {
            if (t.removed != 0) continue;
            if (t.state == 1 || t.state == 3) t.anim_done = static_cast<std::uint8_t>(tick % 40 == 0);
            // The current state must be saved before 5 overwrites it.
            if (tick == 1500) {
                t.state_after_shake = t.state;
                t.state = 5;
                t.timer = 0.0f;
            }
            // The damage is set before the step, so the turret sees it in the same tick; this
            // happens 30 times.
            if (tick % 97 == 0) t.damage = {3.0f, 2.0f};
            turret_step(t, {&channels, targets, {}, 2, 0, tick, 1}, d.rng, turret_events);
        }
        // Multiplying by 31 makes the order count: from 0, kinds 1 then 2 give 33, but 2 then 1
        // give 63. The unsigned sum may wrap without harm.
        for (const TurretEvent& e : turret_events) events = events * 31 + static_cast<std::uint64_t>(e.kind);

        // The two guns take turns: gun 1 gets the flag in ticks 1 to 99, gun 2 in 100 to 199.
        const bool burst = (tick / 100) % 2 == 0;
        MountView view;
        mounted_gun_step(d, true, 1, weapons, world.get(),
                         {0.001f * static_cast<float>(tick % 7) - 0.003f, 0.002f, burst, false}, view);
        mounted_gun_step(d, true, 2, weapons, world.get(), {0.0f, -0.001f, !burst, false}, view);

        // The 200th shot falls exactly on tick 3000. The counter rises before it picks the weapon,
        // so the rows run 2, 3, 4, 1 and each is used 50 times.
        if (tick % 15 == 0 && mp_shots < 200) {
            ++mp_shots;
            mp_effect_shot(d, {&weapons, casing_models, std::nullopt}, {5.0f, 1.5f, 5.0f},
                           {std::cos(s), 0.1f, std::sin(s)}, static_cast<std::uint8_t>(1 + mp_shots % 4), d.rng);
        }
    }
    EXPECT_EQ(mp_shots, 200);
    // Checked apart from the hash, the draw count tells a changed number of random draws from a
    // change in state alone.
    EXPECT_EQ(d.rng.draws, 16382u);
    EXPECT_EQ(hash_shooters(d, events), 0x7AD7277092C6A0FCu);
}

}  // namespace
}  // namespace gw::ai
