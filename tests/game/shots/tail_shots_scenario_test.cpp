// Ten seconds of the tail's shots: guards fire pellets and throw grenades at a
// player behind a glass wall among trip mines. Frozen as one hash of what the
// projectile and thrown-weapon passes leave, with the generator's draws.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "core/state_hash.hpp"
#include "formats/exe/weapon.hpp"
#include "game/shots/projectile_pass.hpp"
#include "game/shots/shots.hpp"
#include "game/shots/shots_test_kit.hpp"
#include "game/shots/thrown_pass.hpp"
#include "game/tick/tick.hpp"
#include "support/game/ai/guard_kit.hpp"
#include "support/game/shots/bullet_kit.hpp"
#include "support/game/shots/grenade_kit.hpp"
#include "support/game/tick/tick_kit.hpp"

namespace gw::ai {
namespace {

// Builds a 200 by 200 floor with two thin walls, each 6 wide and 3 high, at z = 4 and z = 14. The
// player at z = 10 stands between them, and the guards at z = -8 must shoot through the CLASS_16
// wall to reach him. A failed build throws, because a function that returns a value cannot use the
// fatal gtest assertions.
std::unique_ptr<world::World> glass_corridor() {
    test::LevelFixture f;
    f.add_part(1, "main");
    test::Triangles tris = test::quad({-100, 0, -100}, {-100, 0, 100}, {100, 0, 100}, {100, 0, -100});
    test::append(tris, test::thin_wall({-3.0f, 0.0f, 4.0f}, 6.0f, 3.0f, 0.0f, test::material::CLASS_16));
    test::append(tris, test::thin_wall({-3.0f, 0.0f, 14.0f}, 6.0f, 3.0f, 0.0f));
    f.add_placed(0, f.add_object(0, test::MapObject{"CORRIDOR", 1, 0, tris}), 0x8001, test::identity_transform());
    auto built = world::World::build(f.level(), f.instances(), std::nullopt);
    if (!built) throw std::runtime_error(built.error().message());
    return std::move(*built);
}

// The order of the fields is part of the frozen values, so moving a line changes both hashes. Each
// list is preceded by its count, so an element that goes from one list to the next cannot leave
// the stream unchanged. Some lists add only their count, and a change inside their entries does
// not show here.
std::uint64_t hash_drone_shots(const Drones& d) {
    StateHash h;
    // The draw count and the generator's state go in first, so one extra or dropped draw changes
    // the hash even when no object moved differently.
    h.u64(d.rng.draws);
    h.u32(d.rng.a);
    h.u32(d.rng.b);
    h.count(d.shots.size());
    for (const Shot& s : d.shots) {
        h.f32(s.pos.x), h.f32(s.pos.y), h.f32(s.pos.z);
        h.f32(s.dir.x), h.f32(s.dir.y), h.f32(s.dir.z);
        h.u8(s.flight), h.u8(s.aux_flag), h.u8(s.live);
    }
    h.count(d.thrown_weapons.size());
    for (const ThrownWeapon& o : d.thrown_weapons) {
        h.f32(o.position.x), h.f32(o.position.y), h.f32(o.position.z);
        h.u8(o.state), h.u8(o.bounces), h.u8(o.smoking);
    }
    h.count(d.impact_effects.size());
    for (const ImpactEffect& e : d.impact_effects) {
        h.u64(static_cast<std::uint64_t>(e.source));
        h.f32(e.centre.x), h.f32(e.centre.y), h.f32(e.centre.z);
        h.u32(e.effect), h.u16(e.weapon), h.u16(e.extra);
    }
    h.count(d.shot_tracers.size());
    h.count(d.contact_log.size());
    for (const ContactLogEntry& c : d.contact_log) h.u16(c.kind);
    h.count(d.placed_marks.size());
    h.count(d.player_damage_log.size());
    h.f32(d.player_health.health);
    h.u8(d.hit_side);
    for (const Drone& g : d.guards) {
        h.f32(g.health), h.u8(g.hit_pending), h.u32(g.flee_request.deadline);
        h.u8(g.state), h.u8(g.state_request.value_or(0));
    }
    h.count(d.guard_hit_log.size());
    h.count(d.sound_events.voices.size());
    return h.value();
}

TEST(TailShotsScenario, SixHundredTicksOfPelletsGrenadesAndMines) {
    auto level = test::empty_level_refs();
    const std::unique_ptr<world::World> w = glass_corridor();
    // The refs keep plain pointers to the world and the weapon table, so both locals have to
    // outlive the loop.
    level->refs.world = w.get();
    const WeaponTable weapons =
        test::weapon_table(110, {{W_PELLET, {.id_lo = W_PELLET, .id_hi = 1, .damage = 2.0f, .spread = 30.0f}},
                                 {W_GRENADE, {.id_lo = W_GRENADE, .effect_flags = 0x200}},
                                 {W_TRIP, {.id_lo = W_TRIP, .param_a = 6.0f, .damage = 80.0f}}});
    test::ShotRunServices services;
    services.attach(level->refs);
    level->refs.weapons = &weapons;
    level->view.body_pos = {0.0f, 0.0f, 10.0f};
    level->view.eye = {0.0f, 1.6f, 10.0f};
    level->view.look = {0.0f, 0.0f, -1.0f};

    Drones d;
    d.rng = Rng::for_level(0x700000A);
    // The guards stand at x = -3, -1, 1 and 3. Only the first three fire below; the fourth, of
    // team 2, is there to be hit or missed.
    for (int i = 0; i < 4; ++i) {
        Drone g = test::target_guard({static_cast<float>(i) * 2.0f - 3.0f, 0.0f, -8.0f});
        g.team = i == 3 ? 2 : 1;  // one of the other side stands among them
        g.view_half_angle = 1.0f;
        g.sight_range = 30.0f;
        test::set_property(g, 59);
        d.guards.push_back(g);
    }
    // Mines across the corridor, one beam through the player's spot.
    for (const float z : {0.0f, 10.0f}) d.thrown_weapons.push_back(test::trip_mine(W_TRIP, {-2.9f, 0.5f, z}));

    const TickArgs args{level->refs, level->view, nullptr};
    std::uint64_t mid = 0;
    std::size_t grenade_blasts = 0;
    for (std::uint32_t tick = 0; tick < 600; ++tick) {
        d.frame_counter = tick;
        for (std::size_t g = 0; g < 3; ++g) {
            // Staggers the guards: guard 0 fires at ticks 0, 20, 40, guard 1 at 13, 33 and guard 2
            // at 6, 26. Each gets 30 volleys in 600 ticks.
            if ((tick + g * 7) % 20 != 0) continue;
            const Vec3 muzzle = world::add(d.guards[g].pos, Vec3{0.0f, 1.2f, 0.0f});
            for (int pellet = 0; pellet < 6; ++pellet) {
                fire_shot(d, weapons, muzzle, world::sub(level->view.eye, muzzle), W_PELLET);
                // The pellet just fired is the last of the list, so its owner has to be set before
                // the next fire_shot.
                d.shots.back().owner = static_cast<std::int64_t>(g);
            }
        }
        // Throws at ticks 45, 135 and so on up to 585, seven in all. The last one gets only 15
        // passes of its life of 70 before the run ends.
        if (tick % 90 == 45) {
            ThrownWeapon gren;
            gren.weapon = W_GRENADE;
            gren.owner = 1;
            gren.position = {0.0f, 1.5f, -7.0f};
            gren.velocity = {0.02f, 0.15f, 0.2f};
            gren.life = 70.0f;
            d.thrown_weapons.push_back(gren);
        }
        // The order of the four calls is frozen with the hashes. Finished objects are compacted
        // away before the guards look for grenades to flee from.
        projectile_pass(d, args);
        thrown_object_pass(d, args);
        thrown_compact(d);
        flee_live_grenades(d, args);
        // Taken before the lists are cleared, so it includes the effects and tracers of tick 299.
        // The end hash is taken after the last clear and sees both lists empty.
        if (tick == 299) mid = hash_drone_shots(d);
        for (const ImpactEffect& e : d.impact_effects)
            if (e.weapon == W_GRENADE) ++grenade_blasts;
        d.impact_effects.clear();  // the blast pass would take them
        d.shot_tracers.clear();
        d.noises.clear();
    }
    const std::uint64_t end = hash_drone_shots(d);
    EXPECT_GT(grenade_blasts, 0u);  // the thrown grenades fly, bounce and go off by the match's rules
    // Two hashes narrow a failure down: if this one holds and the next does not, the runs part
    // somewhere after tick 299.
    EXPECT_EQ(mid, 0xb7bfd9aaf0f1a586ull) << std::hex << mid;
    EXPECT_EQ(end, 0x4e475dc92b0d31eaull) << std::hex << end;
    // Ninety volleys of six make 540 pellets, so 2160 draws come to four a pellet.
    EXPECT_EQ(d.rng.draws, 2160u);
}

}  // namespace
}  // namespace gw::ai
