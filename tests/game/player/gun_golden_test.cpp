// Six hundred ticks of the gun through whole player ticks: a pistol, a burst
// gun, a shotgun, a rocket launcher, a grenade, a wind-up gun and a rifle
// with a laser sight on a posed first-person model, each taken in turn and
// fired in its own rhythm (taps, holds, reloads asked for, quiet stretches),
// with a sound table so the guards hear the shots. The state is hashed every
// tick; the result is frozen and must agree in every build.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "core/state_hash.hpp"
#include "game/player/player_tick.hpp"
#include "support/game/player/first_person_kit.hpp"
#include "support/game/player/gun_kit.hpp"

namespace gw::player {
namespace {

namespace guns = test::guns;

constexpr std::uint8_t SHOTGUN = 61;
constexpr std::uint8_t ROTATION_ROCKET = 60;
constexpr std::uint8_t ROTATION_GRENADE = 62;

std::unique_ptr<sim::Sim> golden_sim(const test::FirstPersonKit& fp) {
    test::PlayerSimBuilder b;
    b.weapons = test::gun_arsenal();
    b.scripts = test::gun_scripts();
    fp.arm(b);
    const auto armed = [&](std::uint8_t w) -> test::WeaponRecordBuilder& {
        test::gun_script_entry(b.scripts, test::idle_script(w), test::IDLE_FRAMES);
        test::sound_at(test::gun_script_entry(b.scripts, test::gun_script(test::GunRole::Fire, w), test::FIRE_FRAMES),
                       1, static_cast<std::uint16_t>(0x500 + w));
        return b.weapons.weapon(w)
            .slot(w)
            .model(0x05000000u + w)
            .ammo_kind(test::GUN_AMMO)
            .idle_script(test::idle_script(w))
            .fire_script(test::gun_script(test::GunRole::Fire, w))
            .rounds_per_shot(1)
            .clip_size(6)
            .fire_interval(2)
            .range(40.0f)
            .damage(1.0f)
            .spread(2.0f)
            .spread_growth(0.5f)
            .u16(0x28, 1);
    };
    armed(SHOTGUN).pellets(6).muzzle_flash(1).flash_colour(0x12, 0x34, 0x56).flash_radius(3.0f);
    // A launched projectile with spread, 2 units a tick over its 40-unit range.
    armed(ROTATION_ROCKET)
        .behaviour(0x8)
        .flags_70(0x4)
        .real_08(2.0f)
        .real_0c(0.5f)
        .damage(2.0f)
        .projectile_model(0x07001234u);
    armed(ROTATION_GRENADE)
        .flags_68(0x20000)
        .flags_70(0x200)
        .real_08(1.0f)
        .real_0c(0.25f)
        .projectile_model(0x07005678u);
    b.weapons.weapon(guns::PISTOL).muzzle_flash(1).flash_colour(0xFF, 0x80, 0x10).flash_radius(2.0f);
    // The laser rifle wears the posed first-person model and plays its scripts.
    b.weapons.weapon(guns::CUE_4)
        .spread(1.0f)
        .model(test::FirstPersonKit::MODEL)
        .idle_script(test::FirstPersonKit::STILL)
        .fire_script(test::FirstPersonKit::FIRE)
        .view_offset(0.125f, -0.25f, 0.5f);
    b.start = guns::PISTOL;
    auto s = b.build();
    objects::Inventory& inv = s->drones.inventory;
    for (const std::uint8_t w :
         {guns::PISTOL, guns::BURST, SHOTGUN, ROTATION_ROCKET, ROTATION_GRENADE, guns::WIND, guns::CUE_4}) {
        inv.held[w] = 1;
        inv.loaded[w] = 5;
    }
    inv.rounds[test::GUN_AMMO] = 90;
    s->player.weapon.clip = 5;
    s->player.weapon.reserve = 90;
    s->drones.rng = Rng::for_level(0x5EED);
    return s;
}

// The order the weapons are taken in, one every 80 ticks or so.
constexpr std::array<std::uint8_t, 7> ROTATION = {guns::PISTOL,     guns::BURST, SHOTGUN,    ROTATION_ROCKET,
                                                  ROTATION_GRENADE, guns::WIND,  guns::CUE_4};

void hash_gun(StateHash& h, const sim::Sim& s, Vec3 aim) {
    test::hash_player(h, s);
    const PlayerState& p = s.player;
    for (const std::uint32_t v : {p.phase_active, p.phase_script}) h.u32(v);
    for (const bool b : {p.phase_winding_up, p.fired_this_tick, p.fidget_playing}) h.u8(b ? 1 : 0);
    h.u16(p.idle_ticks);
    h.u16(p.busy_timer);
    for (const float f : {p.aim_offset[0], p.aim_offset[1], aim.x, aim.y, aim.z}) h.f32(f);
    for (const float f : {p.shot.direction.x, p.shot.direction.y, p.shot.direction.z}) h.f32(f);
    h.u8(p.shot.weapon);
    h.u8(p.shot.automatic_latched ? 1 : 0);
    h.u32(p.last_shot_tick.value_or(0xFFFFFFFFu));
    h.u32(p.laser.state);
    for (const float f :
         {p.laser.origin.x, p.laser.origin.y, p.laser.origin.z, p.laser.end.x, p.laser.end.y, p.laser.end.z})
        h.f32(f);
    h.u64(s.drones.rng.draws);
    h.u32(s.drones.rng.a);
    h.u32(s.drones.rng.b);
    h.u64(s.drones.dynamic_lights.lights.size());
    for (const objects::DynamicLight& l : s.drones.dynamic_lights.lights) {
        h.f32(l.radius);
        h.f32(l.intensity);
        for (const std::uint8_t c : l.colour) h.u8(c);
    }
    h.u64(s.drones.shots.size());
    for (const objects::Shot& shot : s.drones.shots) {
        h.u16(shot.weapon);
        h.u32(shot.model);
        for (const float f : {shot.pos.x, shot.pos.y, shot.pos.z, shot.dir.x, shot.dir.y, shot.dir.z, shot.blast})
            h.f32(f);
    }
    h.u64(s.drones.noises.size());
    for (const ai::Noise& n : s.drones.noises) {
        h.u32(n.sound);
        h.f32(n.inner);
        h.f32(n.outer);
    }
}

struct GunRun {
    std::uint64_t hash = 0;
    std::uint32_t shots = 0;  // common shots
    std::uint32_t switches = 0;
    std::uint32_t sounds = 0;
    std::uint32_t launched = 0;      // rockets put in the shot list
    std::uint32_t laser_ticks = 0;   // ticks with a laser line
    std::uint32_t weapons_used = 0;  // weapons of the rotation that fired at least once
};

GunRun run_600() {
    const test::FirstPersonKit fp;
    const auto sim = golden_sim(fp);
    std::array<bool, 256> fired_with{};
    std::vector<ai::SoundRow> table(0x520);
    for (std::size_t i = 0; i < table.size(); ++i)
        table[i] = {0, 5.0f + static_cast<float>(i % 7), 15.0f, 1.0f, static_cast<std::uint8_t>(i % 5 == 0), 0};

    std::uint32_t seed = 0x13579BDFu;
    const auto next = [&] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 16;
    };
    std::uint32_t hold_until = 0, next_pull = 3, next_switch = 80;
    std::size_t weapon = 0;
    GunRun r;
    StateHash h;
    const player::SlotPoints sp = local_slot_points(sim->local_slot);
    for (std::uint32_t t = 0; t < 600; ++t) {
        if (t == next_switch) {
            weapon = (weapon + 1) % ROTATION.size();
            sim->player.weapon.requested = ROTATION[weapon];
            next_switch = t + 70 + next() % 20;
            ++r.switches;
        }
        test::GunInput in;
        if (t == next_pull) {
            hold_until = t + 1 + next() % 14;  // a tap or a hold
            next_pull = hold_until + 2 + next() % 12;
        }
        if (t < hold_until) in = test::PULL;
        if (next() % 37 == 0) in.reload = 1;
        if (next() % 9 == 0) in.activity = 1;

        sim->drones.frame_counter = t;
        sim->drones.sound_events.requests.clear();
        sim->drones.sound_events.voices.clear();
        sim->drones.noises.clear();
        PlayerSim parts = fp.plug(*sim);
        parts.sounds = &table;
        const ShotRecord shot_before = sim->player.shot;
        const bool gate = fire_trigger_gate(parts, in.trigger != 0);
        sim->player.shot_allowed = in.trigger != 0 && gate ? 1 : 0;
        const std::uint8_t fire = in.fire != 0 && sim->player.shot_allowed != 0 ? 1 : 0;
        // The view sweeps slowly so the aim and the laser move.
        const float x = static_cast<float>(t % 100) * 0.01f - 0.5f;
        const float n = std::sqrt(x * x + 1.0025f);
        const Vec3 view{x / n, -0.05f / n, 1.0f / n};
        Vec3 aim = view;
        player_tick(parts, sp.floor, sp.floor, sp.eye, view, aim, fire, in.trigger, in.reload, 0, in.activity);
        hash_gun(h, *sim, aim);
        if (sim->player.fired_this_tick) ++r.shots;
        if (sim->player.weapon.fired || sim->player.fired_this_tick) fired_with[sim->player.weapon.current] = true;
        // The guard pass may fly a launch out of the list within its tick: a
        // launch is known by the shot record it leaves.
        if (sim->player.shot != shot_before && sim->player.shot.weapon == ROTATION_ROCKET) ++r.launched;
        if (sim->player.laser.state != laser_state::NONE) ++r.laser_ticks;
        r.sounds += static_cast<std::uint32_t>(sim->drones.sound_events.requests.size());
    }
    for (const std::uint8_t w : ROTATION) r.weapons_used += fired_with[w] ? 1 : 0;
    r.hash = h.value();
    return r;
}

TEST(GunGolden, SixHundredTicksOfFiring) {
    const GunRun a = run_600();
    const GunRun b = run_600();
    EXPECT_EQ(a.hash, b.hash);
    // The run reaches what it is for.
    EXPECT_EQ(a.switches, 7u);
    EXPECT_EQ(a.shots, 33u);
    EXPECT_EQ(a.sounds, 112u);  // the guard pass's sounds too: the shots' flight among them
    EXPECT_EQ(a.launched, 6u);
    EXPECT_EQ(a.laser_ticks, 72u);
    EXPECT_EQ(a.weapons_used, 7u);
    EXPECT_EQ(a.hash, 4957180716459862188u)
        << a.shots << " " << a.sounds << " " << a.launched << " " << a.laser_ticks << " " << a.weapons_used;
}

}  // namespace
}  // namespace gw::player
