// One networked combat tick for sixteen slots: who may shoot, the order of
// the shots and their draws, the effects trace, deaths counted up to the
// respawn, and two simulations fed the same inputs staying equal.
#include "game/sim/net_combat.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#include "game/mp/gun_state.hpp"
#include "game/mp/projectile_pass.hpp"
#include "game/player/directions.hpp"
#include "game/player/player_state.hpp"
#include "game/sim/shot_targets.hpp"
#include "game/sim/sim_test_kit.hpp"

#include "support/exe/weapon_records.hpp"
#include "support/game/mp/match_kit.hpp"

namespace gw::sim {
namespace {

// RIFLE: one round, no spread.
constexpr std::uint8_t SHOTGUN = 3;  // five pellets with spread
constexpr std::uint32_t NO_SPREAD = 0x400000;

WeaponTable combat_weapons() {
    test::WeaponTableBuilder b(8);
    b.weapon(RIFLE).slot(RIFLE).damage(4.0f).range(60.0f).real_0c(150.0f).flags_68(NO_SPREAD).fire_interval(6);
    b.weapon(SHOTGUN).slot(SHOTGUN).damage(3.0f).range(20.0f).real_0c(10.0f).pellets(5).spread(30.0f).fire_interval(
        20);
    return b.build();
}

using Inputs = std::array<SlotInput, SLOT_COUNT>;

// Four humans on the arena, the local player on slot 0 at the origin facing
// +z, the others 5 m apart along +z, each holding the rifle.
Sim combat_sim() {
    Sim sim;
    sim.world = test::arena_world();
    sim.mp = test::MatchStartBuilder{}.humans(4).state();
    for (std::size_t i = 0; i < 4; ++i)
        sim.mp->add_spawn_point({0.0f, 1.0f, 5.0f * static_cast<float>(i)}, {}, 0, *sim.world);
    sim.mp->reset_clock();
    sim.weapons = combat_weapons();
    sim.combat.guns.assign(4, mp::GunState::create());
    for (mp::GunState& gun : sim.combat.guns) gun.held_weapon = RIFLE;
    sim.local_slot.body = world::Body::spawn(*sim.world, {0.0f, 1.0f, 0.0f}, 0.0f);
    for (std::size_t i = 1; i < 4; ++i)
        sim.slots[i].body = world::Body::spawn(*sim.world, {0.0f, 1.0f, 5.0f * static_cast<float>(i)}, 0.0f);
    // The scene step marks the slots with bodies as present in the match.
    for (std::size_t i = 0; i < 4; ++i) {
        sim.mp->scores[i].present = 1;
        sim.mp->scores[i].pos = (i == 0 ? sim.local_slot : sim.slots[i]).body->position;
    }
    sim.drones.frame = 100;
    return sim;
}

SlotInput holding(std::uint8_t weapon) {
    SlotInput in;
    in.weapon = weapon;
    return in;
}

SlotInput firing(std::uint8_t weapon, Vec3 aim = {0.0f, 0.0f, 1.0f}) {
    SlotInput in = holding(weapon);
    in.flags[SlotInput::FIRE] = 1;
    in.aim_weapon = weapon;
    in.aim = player::pack_direction(aim);
    return in;
}

Inputs all_holding() {
    Inputs in;
    in.fill(holding(RIFLE));
    return in;
}

TEST(NetCombat, ShotsThatMayNotGoLeaveNoTrace) {
    struct Row {
        const char* name;
        std::function<void(Sim&, Inputs&)> change;
    };
    const Row rows[] = {
        {"fire flag clear", [](Sim&, Inputs& in) { in[1].flags[SlotInput::FIRE] = 0; }},
        {"dead", [](Sim& s, Inputs&) { s.slot_dead[1] = 5; }},
        {"no body", [](Sim& s, Inputs&) { s.slots[1].body.reset(); }},
        {"still cooling down", [](Sim& s, Inputs&) { s.combat.guns[1].cooldown = 5.0f; }},
        {"not the weapon in its hands", [](Sim&, Inputs& in) { in[1].aim_weapon = SHOTGUN; }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Sim sim = combat_sim();
        Inputs in = all_holding();
        in[1] = firing(RIFLE);
        row.change(sim, in);
        // The same tick without the fire flag: the gun ends it the same way.
        Sim quiet = combat_sim();
        Inputs still = in;
        still[1].flags[SlotInput::FIRE] = 0;
        row.change(quiet, still);
        still[1].flags[SlotInput::FIRE] = 0;
        const Rng before = sim.drones.rng;
        step_net_combat(sim, in, 0);
        step_net_combat(quiet, still, 0);
        EXPECT_TRUE(sim.combat.shots.empty());
        EXPECT_TRUE(sim.combat.projectiles.empty());
        EXPECT_TRUE(sim.mp_fx.events.empty());
        EXPECT_EQ(sim.mp_fx.last_shots[1], mp::MpLastShot{});
        EXPECT_EQ(sim.drones.rng, before);
        EXPECT_EQ(sim.combat.guns[1], quiet.combat.guns[1]);
    }
}

TEST(NetCombat, SlotsShootInSlotOrderAndTheTraceFollowsTheAim) {
    Sim sim = combat_sim();
    for (mp::GunState& gun : sim.combat.guns) gun.held_weapon = SHOTGUN;
    Inputs in = all_holding();
    const Vec3 aim{1.0f, 0.0f, 0.0f};
    in[2] = firing(SHOTGUN, aim);
    in[1] = firing(SHOTGUN, aim);
    for (SlotInput& s : in) s.weapon = SHOTGUN;
    const std::uint64_t draws = sim.drones.rng.draws;
    step_net_combat(sim, in, 0);
    ASSERT_EQ(sim.combat.shots.size(), 2u);
    EXPECT_EQ(sim.combat.shots[0].slot, 1u);
    EXPECT_EQ(sim.combat.shots[1].slot, 2u);
    // Three draws per pellet, five pellets each, and a first step per pellet.
    EXPECT_GE(sim.drones.rng.draws, draws + 2 * 5 * 3);
    // The effects take the tick's shot events: each shot's muzzle effect
    // leaves from the point the aim, before spread, puts beside its eyes.
    const Vec3 aimed = player::unpack_direction(player::pack_direction(aim));
    EXPECT_TRUE(sim.mp_fx.events.empty());
    const std::vector<ai::PlayerBullet>& rounds = sim.drones.player_bullets;
    ASSERT_EQ(rounds.size(), 2u * 5u);
    const float across = std::max(std::sqrt(aimed.x * aimed.x + aimed.z * aimed.z), 1e-6f);
    for (std::size_t k = 0; k < rounds.size(); ++k) {
        const world::Body& body = *sim.slots[1 + k / 5].body;
        const Vec3 eye{body.position.x, body.position.y - body.crouch_blend, body.position.z};
        const Vec3 muzzle{eye.x + 0.55f * aimed.x + (0.3f * -aimed.z) / across, (eye.y + 0.55f * aimed.y) - 0.35f,
                          eye.z + 0.55f * aimed.z + (0.3f * aimed.x) / across};
        EXPECT_EQ(rounds[k].pos, muzzle) << "round " << k;
        EXPECT_EQ(rounds[k].weapon, SHOTGUN);
    }
    EXPECT_EQ(sim.mp_fx.last_shots[1], (mp::MpLastShot{1, 100}));
    EXPECT_EQ(sim.mp_fx.last_shots[2], (mp::MpLastShot{1, 100}));
}

// A slot's body keeps its eyes at its position (1.1 above the arena floor),
// lowered only by the crouch: it shoots from there, its head is there, and
// the effects hear it there. Adding the eye height once more would lift all
// of them a metre, and the round crossing at 1.6 would hit a standing slot.
TEST(NetCombat, ASlotShootsAndIsHitFromItsEyePoint) {
    struct Crossing {
        float y;
        bool hits;
    };
    struct Row {
        const char* name;
        float crouch;
        std::uint32_t eye_bits;
        std::array<Crossing, 2> crossings;  // a level round across the body's axis
    };
    const Row rows[] = {
        {"standing", 0.0f, 0x3F8CCCCDu /* 1.1 */, {{{1.2f, true}, {1.6f, false}}}},
        {"crouched", 0.45f, 0x3F266667u /* 0.65000004 */, {{{0.7f, true}, {1.2f, false}}}},
    };
    const auto bits = [](float f) { return std::bit_cast<std::uint32_t>(f); };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Sim sim = combat_sim();
        ASSERT_EQ(sim.local_slot.body->position.y, 1.1f);
        sim.local_slot.body->crouch_blend = row.crouch;
        for (std::size_t i = 1; i < 4; ++i) sim.slots[i].body->crouch_blend = row.crouch;

        EXPECT_EQ(bits(sim.slots[1].body->eye_point().y), row.eye_bits);
        EXPECT_EQ(bits(player::local_slot_points(sim.local_slot).eye.y), row.eye_bits);
        const std::vector<mp::ShotTarget> targets = shot_targets(sim, 0);
        ASSERT_GE(targets.size(), 2u);
        EXPECT_EQ(bits(targets[0].head_height), row.eye_bits);
        EXPECT_EQ(bits(targets[1].head_height), row.eye_bits);
        for (const Crossing& c : row.crossings) {
            SCOPED_TRACE(c.y);
            const Vec3 start{-1.0f, c.y, targets[1].position.z};
            EXPECT_EQ(mp::body_cylinder_hit(start, {2.0f, 0.0f, 0.0f}, targets[1]).has_value(), c.hits);
        }

        // Slot 1 shoots the local player 5 m behind it; the round arrives on
        // the second tick and the hurt sound plays at the local player's eyes.
        Inputs in = all_holding();
        in[1] = firing(RIFLE, {0.0f, 0.0f, -1.0f});
        step_net_combat(sim, in, 0);
        ASSERT_EQ(sim.combat.shots.size(), 1u);
        EXPECT_EQ(bits(sim.combat.shots[0].origin.y), row.eye_bits);
        step_net_combat(sim, all_holding(), 0);
        EXPECT_LT(sim.slot_health[0], 100.0f);
        const auto hurt = std::ranges::find(sim.mp_fx.sound_record, 0x412u, &mp::MpSoundEntry::sound);
        ASSERT_NE(hurt, sim.mp_fx.sound_record.end());
        EXPECT_EQ(bits(hurt->position.y), row.eye_bits);
    }
}

TEST(NetCombat, AKilledSlotCountsUpToItsRespawn) {
    Sim sim = combat_sim();
    Inputs in = all_holding();
    in[0] = firing(RIFLE);  // slot 1 stands 5 m ahead: the round reaches it on the second tick
    step_net_combat(sim, in, 0);
    EXPECT_EQ(sim.slot_dead[1], 0u);
    in = all_holding();
    step_net_combat(sim, in, 0);
    ASSERT_EQ(sim.slot_health[1], 0.0f);
    EXPECT_EQ(sim.slot_dead[1], 2u);  // 1 from the hit, counted up once
    EXPECT_EQ(sim.mp->scores[1].deaths, 1);
    for (int t = 0; t < 297; ++t) step_net_combat(sim, in, 0);
    EXPECT_EQ(sim.slot_dead[1], 299u);
    step_net_combat(sim, in, 0);
    EXPECT_EQ(sim.slot_dead[1], 0u);
    EXPECT_EQ(sim.slot_health[1], 100.0f);
    EXPECT_EQ(sim.slot_values[1], 0.0f);
    EXPECT_TRUE(sim.slots[1].body.has_value());
}

TEST(NetCombatDeathTest, AnImpossibleLocalSlotStopsBeforeAnyHit) {
    Sim sim = combat_sim();
    Inputs in = all_holding();
    in[0] = firing(RIFLE);
    EXPECT_DEATH(step_net_combat(sim, in, 16), "player slots");
}

// Random inputs: fire, aim, weapons and reloads for every slot.
struct InputScript {
    std::uint32_t state = 0x2545F491u;
    std::uint32_t next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }
    Inputs tick() {
        Inputs in;
        for (std::size_t i = 0; i < 4; ++i) {
            const std::uint32_t r = next();
            SlotInput& s = in[i];
            s.weapon = (r & 3u) == 0 ? SHOTGUN : RIFLE;
            s.flags[SlotInput::FIRE] = (r >> 2) & 1u;
            s.flags[SlotInput::RELOAD] = ((r >> 3) & 15u) == 0 ? 1 : 0;
            s.buttons[SlotInput::TRIGGER] = s.flags[SlotInput::FIRE];
            s.aim_weapon = ((r >> 7) & 1u) != 0 ? s.weapon : 0;
            s.aim = next();
            s.analog = {0.0f, 0.0f, static_cast<float>(static_cast<std::int8_t>(r >> 8)) / 128.0f,
                        static_cast<float>(static_cast<std::int8_t>(r >> 16)) / 128.0f};
        }
        return in;
    }
};

bool same_state(const Sim& a, const Sim& b) {
    return a.combat == b.combat && a.slot_health == b.slot_health && a.slot_dead == b.slot_dead &&
           a.slot_values == b.slot_values && a.drones.rng == b.drones.rng && a.mp->scores == b.mp->scores &&
           a.mp->kill_feed == b.mp->kill_feed && a.mp_fx == b.mp_fx;
}

TEST(NetCombat, TwoSimulationsFedTheSameInputsStayEqual) {
    Sim a = combat_sim(), b = combat_sim();
    InputScript script;
    constexpr int TICKS = 10000;
    int shots = 0, deaths = 0;
    for (int t = 0; t < TICKS; ++t) {
        const Inputs in = script.tick();
        step_net_combat(a, in, 0);
        step_net_combat(b, in, 0);
        ++a.drones.frame;
        ++b.drones.frame;
        ASSERT_TRUE(same_state(a, b)) << "tick " << t;
        shots += static_cast<int>(a.combat.shots.size());
        a.mp_fx.events.clear();
        b.mp_fx.events.clear();
    }
    for (const mp::ScoreRecord& r : a.mp->scores) deaths += r.deaths;
    EXPECT_GT(shots, 1000);
    EXPECT_GT(deaths, 10);

    // One flipped bit of one input makes them part.
    Sim c = combat_sim(), d = combat_sim();
    InputScript again;
    bool parted = false;
    for (int t = 0; t < 2000 && !parted; ++t) {
        Inputs in = again.tick();
        step_net_combat(c, in, 0);
        if (t == 0) in[0].flags[SlotInput::FIRE] ^= 1u;  // every gun is ready on the first tick
        step_net_combat(d, in, 0);
        ++c.drones.frame;
        ++d.drones.frame;
        parted = !same_state(c, d);
    }
    EXPECT_TRUE(parted);
}

}  // namespace
}  // namespace gw::sim
