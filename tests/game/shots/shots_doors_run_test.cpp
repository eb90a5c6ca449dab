// Ten seconds of the whole tick: three guards fire shotgun pellets and throw
// grenades at a player behind two doors, among trip mines and a placed
// charge. The doors step, the shots fly, the grenades bounce and go off, the
// blasts set off the charge and the mines, and the explosion list drains, all
// through `Drones::run_tick`. Frozen as one hash with the generator's draws.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "core/state_hash.hpp"
#include "formats/exe/weapon.hpp"
#include "game/shots/shots.hpp"
#include "game/shots/shots_test_kit.hpp"
#include "game/tick/tick.hpp"
#include "support/exe/weapon_records.hpp"
#include "support/game/ai/guard_kit.hpp"
#include "support/game/objects/door_kit.hpp"
#include "support/game/shots/bullet_kit.hpp"
#include "support/game/shots/grenade_kit.hpp"
#include "support/game/tick/tick_kit.hpp"

namespace gw::ai {
namespace {

constexpr std::uint16_t CH_FRONT_DOOR = 12, CH_SIDE_DOOR = 13;

// A floor with a solid wall across the corridor at z = 4 (a gap at x in
// [-1, 1] where the doors stand) and a glass pane at z = 0.
std::unique_ptr<world::World> door_corridor() {
    test::LevelFixture f;
    f.add_part(1, "main");
    test::Triangles tris = test::quad({-100, 0, -100}, {-100, 0, 100}, {100, 0, 100}, {100, 0, -100});
    test::append(tris, test::thin_wall({-6.0f, 0.0f, 4.0f}, 5.0f, 3.0f, 0.0f));
    test::append(tris, test::thin_wall({1.0f, 0.0f, 4.0f}, 5.0f, 3.0f, 0.0f));
    test::append(tris, test::thin_wall({-3.0f, 0.0f, 0.0f}, 6.0f, 3.0f, 0.0f, test::material::CLASS_16));
    f.add_placed(0, f.add_object(0, test::MapObject{"CORRIDOR", 1, 0, tris}), 0x8001, test::identity_transform());
    auto built = world::World::build(f.level(), f.instances(), std::nullopt);
    if (!built) throw std::runtime_error(built.error().message());
    return std::move(*built);
}

objects::Doors two_doors() {
    namespace tag = test::door_tag;
    const Level level = test::door_level(2);
    const std::vector<std::vector<std::uint8_t>> blocks{test::key_block(test::swing_keys({-1, 0, 4})),
                                                        test::key_block(test::one_way_keys({0, 0, 4}))};
    test::DoorSpec front;
    front.tags = {{tag::KIND, 0}, {tag::CH_OPEN, CH_FRONT_DOOR}, {tag::SND_OPEN, 40}, {tag::SND_CLOSE, 41}};
    front.position = {-1.0f, 0.0f, 4.0f};
    front.key_count = 3;
    front.block = 0;
    test::DoorSpec side;
    side.tags = {{tag::KIND, 1}, {tag::CH_OPEN, CH_SIDE_DOOR}, {tag::SND_OPEN, 42}, {tag::SND_CLOSE, 43}};
    side.position = {0.0f, 0.0f, 4.0f};
    side.key_count = 2;
    side.block = 1;
    side.entity_index = 1;
    return objects::Doors::build(std::vector<Placement>{test::door_placement(front), test::door_placement(side)},
                                 blocks, level, 0);
}

WeaponTable run_weapons() {
    test::WeaponTableBuilder b(110);
    b.weapon(W_PELLET).id_lo(W_PELLET).slot(1).real_0c(2.0f).range(60.0f).damage(1.5f).spread(30.0f);
    b.weapon(W_GRENADE).id_lo(W_GRENADE).real_08(4.0f).real_0c(60.0f).damage(0.25f).flags_70(0x200);
    b.weapon(W_TRIP).id_lo(W_TRIP).real_08(6.0f).real_0c(80.0f).u8(0x69, 0x40).flags_70(0x80000);
    return b.build();
}

struct Outcome {
    std::uint64_t mid = 0, end = 0;
    std::uint64_t draws = 0;
    std::size_t guard_throws = 0;  // thrown records of a guard seen over the run
    std::size_t explosions = 0;    // blasts the drain applied
    std::size_t door_sounds = 0;   // door sounds heard
    std::size_t door_moves = 0;    // ticks in which a door swung
};

std::uint64_t hash_run(const Drones& d) {
    StateHash h;
    h.u64(test::hash_tick_state(d));
    h.count(d.thrown_weapons.size());
    for (const ThrownWeapon& o : d.thrown_weapons) {
        h.f32(o.position.x), h.f32(o.position.y), h.f32(o.position.z);
        h.u8(o.state), h.u8(o.bounces);
        h.u64(static_cast<std::uint64_t>(o.owner));
    }
    for (const Shot& s : d.shots) h.f32(s.pos.x), h.f32(s.pos.y), h.f32(s.pos.z), h.u8(s.flight);
    h.count(d.placed_marks.size());
    h.count(d.blast_records.size());
    h.count(d.player_damage_log.size());
    h.f32(d.player_health.health);
    h.count(d.guard_hit_log.size());
    for (const objects::Door& door : d.doors.doors) h.u16(door.state), h.f32(door.pos01);
    for (const Drone& g : d.guards) h.u8(g.hit_pending), h.u32(g.flee_request.deadline), h.f32(g.blast_damage);
    h.count(d.sound_events.voices.size());
    return h.value();
}

Outcome run_scenario() {
    auto level = test::empty_level_refs(0x700000A);
    const std::unique_ptr<world::World> w = door_corridor();
    level->refs.world = w.get();
    const WeaponTable weapons = run_weapons();
    const std::vector<SoundRow> sounds(2000);
    test::ShotRunServices services;
    services.attach(level->refs);
    level->refs.weapons = &weapons;
    level->refs.sounds = &sounds;

    Drones d;
    d.rng = Rng::for_level(0x700000A);
    d.level_id = 0x700000A;
    d.player_health.health = 100.0f;
    d.doors = two_doors();
    for (std::uint64_t i = 0; i < 4; ++i) {
        Drone g = test::target_guard({static_cast<float>(i) * 2.0f - 3.0f, 0.0f, -8.0f});
        g.team = i == 3 ? 2 : 1;  // one of the other side stands among them
        g.view_half_angle = 1.0f;
        g.sight_range = 30.0f;
        g.grenade_weapon = W_GRENADE;
        g.grenades = 100;
        test::set_property(g, 59);
        d.guards.push_back(g);
        d.control_list.push_back(test::guard_entry(i));
    }
    // Trip mines across the corridor, one beam through the player's path; a
    // placed charge by the doors that the grenades' blasts set off.
    for (const float z : {2.0f, 8.0f}) d.thrown_weapons.push_back(test::trip_mine(W_TRIP, {-2.9f, 0.5f, z}));
    ThrownWeapon charge;
    charge.weapon = W_TRIP;
    charge.position = {1.5f, 0.2f, 3.0f};
    charge.deployed = 1;
    charge.landed = 1;
    charge.owner = 2;
    d.thrown_weapons.push_back(charge);

    Outcome out;
    for (std::uint32_t tick = 1; tick <= 600; ++tick) {
        // The player walks up to the doors and back.
        const float z = 10.0f - 4.0f * static_cast<float>((tick / 150) % 2) + 0.01f * static_cast<float>(tick % 150);
        level->view.body_pos = {0.0f, 0.0f, z};
        level->view.eye = {0.0f, 1.6f, z};
        level->view.head = {0.0f, 1.15f, z};
        level->view.look = {0.0f, 0.0f, -1.0f};
        level->view.body_p0 = {0.0f, 1.5f, z};
        level->view.body_p1 = {0.0f, 0.3f, z};
        level->view.take_point = {0.0f, 0.9f, z};
        level->view.aim_point = level->view.eye;  // the guards' turns aim their shots here
        d.player_position = level->view.body_pos;
        if (tick % 120 == 30) d.channels.set(CH_FRONT_DOOR, (tick / 120) % 2 == 0 ? 1 : 0, tick);
        if (tick % 200 == 100) d.channels.set(CH_SIDE_DOOR, (tick / 200) % 2 == 0 ? 1 : 0, tick);
        for (std::size_t g = 0; g < 3; ++g) {
            Drone& guard = d.guards[g];
            if ((tick + g * 30) % 90 == 45) guard.throw_request = 1;
            if ((tick + g * 7) % 20 != 0) continue;
            const Vec3 muzzle = world::add(guard.pos, Vec3{0.0f, 1.2f, 0.0f});
            for (int pellet = 0; pellet < 6; ++pellet) {
                fire_shot(d, weapons, muzzle, world::sub(level->view.eye, muzzle), W_PELLET);
                d.shots.back().owner = static_cast<std::int64_t>(g);
            }
        }
        const std::size_t records = d.blast_records.size();
        const float swing = d.doors.doors[0].pos01 + d.doors.doors[1].pos01;
        d.run_tick(level->refs, level->view, nullptr);
        if (d.doors.doors[0].pos01 + d.doors.doors[1].pos01 != swing) ++out.door_moves;
        out.explosions += d.blast_records.size() - records;
        for (const ThrownWeapon& o : d.thrown_weapons)
            if (o.weapon == W_GRENADE && o.owner >= 0 && o.life >= 209.0f) ++out.guard_throws;
        for (const Noise& n : d.noises)
            if (n.sound >= 40 && n.sound <= 43) ++out.door_sounds;
        if (tick == 300) out.mid = hash_run(d);
    }
    out.end = hash_run(d);
    out.draws = d.rng.draws;
    return out;
}

TEST(ShotsDoorsRun, SixHundredTicksOfPelletsGrenadesMinesAndDoorsThroughRunTick) {
    const Outcome o = run_scenario();
    // The run reaches every part it is meant to: the guards' own throws, the
    // doors' sounds and the drained explosions.
    EXPECT_GT(o.guard_throws, 0u);
    EXPECT_GT(o.door_sounds, 0u);
    EXPECT_GT(o.door_moves, 0u);
    EXPECT_GT(o.explosions, 0u);
    EXPECT_EQ(o.mid, 0x663add25e8f36adcull) << std::hex << o.mid;
    EXPECT_EQ(o.end, 0x6459721fb7460ae9ull) << std::hex << o.end;
    EXPECT_EQ(o.draws, 2336u);
}

}  // namespace
}  // namespace gw::ai
