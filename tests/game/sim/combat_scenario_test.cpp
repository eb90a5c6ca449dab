// Three thousand ticks of networked combat: four slots cycling through every
// kind of weapon (rounds, pellets, rockets, arcing, homing and guided shots,
// grenades, charges with their detonator, trip mines, timed bombs and sticky
// objects) at each other and two bots, with deaths, respawns and a chain of
// charges. Frozen as one hash of the state after every tick; the combat log
// never changes it.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <map>
#include <string>

#include "core/state_hash.hpp"
#include "game/sim/net_combat.hpp"

#include "support/game/mp/combat_damage_kit.hpp"
#include "support/game/mp/combat_scenario_kit.hpp"

namespace gw::sim {
namespace {

namespace cs = test::combat_scenario;

struct Outcome {
    std::uint64_t ticks_hash = 0;  // every tick's state, folded
    std::uint64_t mid = 0;
    std::uint64_t end = 0;
    std::uint64_t draws = 0;
    std::map<std::uint16_t, int> shots;   // by weapon
    std::map<std::uint32_t, int> blasts;  // by weapon
    int arcing = 0, homing_locks = 0, guided_views = 0, landed = 0, armed_beams = 0, bomb_displays = 0;
    int chained_charges = 0;  // slot 0's charges, which only a blast can set off
    int slot_deaths = 0, bot_deaths = 0, respawns = 0;
};

Outcome run(std::uint32_t ticks = 3000) {
    Sim s = cs::make_sim();
    Outcome r;
    StateHash folded;
    std::array<std::uint32_t, SLOT_COUNT> was_dead{};
    std::array<std::uint8_t, 2> bot_was_dead{};
    for (std::uint32_t t = 0; t < ticks; ++t) {
        step_net_combat(s, cs::inputs(s, t), cs::LOCAL);
        s.mp_fx.events.clear();

        for (const mp::ShotRecord& shot : s.combat.shots) ++r.shots[shot.weapon];
        for (const mp::Blast& b : s.combat.blasts) {
            ++r.blasts[b.weapon_kind];
            if (b.weapon_kind == cs::CHARGE && b.owner == 0) ++r.chained_charges;
        }
        for (const mp::Projectile& p : s.combat.projectiles) {
            r.arcing += p.arcing;
            r.homing_locks += p.has_target;
        }
        for (const mp::ThrownObject& o : s.combat.thrown) {
                r.landed += o.landed;
            if (o.attachment) {
                r.armed_beams += o.attachment->armed;
                r.bomb_displays += o.attachment->display_on;
            }
        }
        if (s.guided_view.active) ++r.guided_views;
        for (std::size_t i = 0; i < cs::SLOTS; ++i) {
            if (s.slot_dead[i] != 0 && was_dead[i] == 0) ++r.slot_deaths;
            if (s.slot_dead[i] == 0 && was_dead[i] != 0) ++r.respawns;
            was_dead[i] = s.slot_dead[i];
        }
        for (std::size_t b = 0; b < 2; ++b) {
            if (s.mp->bots[b].dead != 0 && bot_was_dead[b] == 0) ++r.bot_deaths;
            bot_was_dead[b] = s.mp->bots[b].dead;
        }

        const std::uint64_t h = cs::hash_sim(s);
        folded.add(h);
        if (t == ticks / 2) r.mid = h;
        cs::between_ticks(s, t);
    }
    r.end = cs::hash_sim(s);
    r.ticks_hash = folded.value();
    r.draws = s.drones.rng.draws;
    return r;
}

TEST(CombatScenario, ThreeThousandTicksOfEveryWeaponKind) {
    const Outcome r = run();

    // The run reaches what it is meant to: every weapon fires, the
    // projectiles arc, home and steer, the placed objects land, arm and count
    // down, everything that explodes goes off, and slot 0's charges go off
    // though slot 0 never sets them off.
    for (const std::uint16_t w : {cs::RIFLE, cs::SHOTGUN, cs::ROCKET, cs::LAUNCHER, cs::HOMING, cs::GUIDED, cs::GRENADE,
                                  cs::CHARGE, cs::DETONATOR, cs::TRIP, cs::TIMED, cs::STICKY})
        EXPECT_GT(r.shots.count(w) != 0 ? r.shots.at(w) : 0, 0) << "shots of weapon " << w;
    for (const std::uint32_t w : {cs::ROCKET, cs::LAUNCHER, cs::HOMING, cs::GUIDED, cs::GRENADE, cs::CHARGE, cs::TRIP,
                                  cs::TIMED})
        EXPECT_GT(r.blasts.count(w) != 0 ? r.blasts.at(w) : 0, 0) << "blasts of weapon " << w;
    EXPECT_GT(r.arcing, 0);
    EXPECT_GT(r.homing_locks, 0);
    EXPECT_GT(r.guided_views, 0);
    EXPECT_GT(r.landed, 0);
    EXPECT_GT(r.armed_beams, 0);
    EXPECT_GT(r.bomb_displays, 0);
    EXPECT_GT(r.chained_charges, 0);
    EXPECT_GT(r.slot_deaths, 0);
    EXPECT_GT(r.bot_deaths, 0);
    EXPECT_GT(r.respawns, 0);

    EXPECT_EQ(r.mid, 0xbba9db1d8c6b7819ull) << std::hex << r.mid;
    EXPECT_EQ(r.end, 0x63060ea3737fb482ull) << std::hex << r.end;
    EXPECT_EQ(r.ticks_hash, 0x8289db774ec003aeull) << std::hex << r.ticks_hash;
    EXPECT_EQ(r.draws, 1980u);
}

TEST(CombatScenario, TheCombatLogChangesNothing) {
    const Outcome quiet = run();
    Outcome logged;
    std::string log;
    {
        const test::ScopedSwitch on("GW_MPCOMBAT_LOG");
        testing::internal::CaptureStderr();
        logged = run();
        log = testing::internal::GetCapturedStderr();
    }
    EXPECT_NE(log.find("[mpcombat] frame "), std::string::npos);
    EXPECT_NE(log.find("[mp] slot "), std::string::npos);  // kills and respawns
    EXPECT_EQ(logged.ticks_hash, quiet.ticks_hash);
    EXPECT_EQ(logged.draws, quiet.draws);
}

}  // namespace
}  // namespace gw::sim
