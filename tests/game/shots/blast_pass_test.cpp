// The tick's blast pass: its own blasts reach mines, charges, guards and the
// player; the explosion list is drained after them, and what the drain sets
// off waits for the next tick.
#include "game/shots/blast_pass.hpp"

#include <gtest/gtest.h>

#include <memory>

#include "formats/exe/weapon.hpp"
#include "game/ai/states/states.hpp"
#include "game/tick/tick.hpp"
#include "game/tick/tick_passes.hpp"
#include "support/exe/weapon_records.hpp"
#include "support/game/tick/tick_kit.hpp"

namespace gw::ai {
namespace {

// Guards without state code: they keep what the blast wrote.
class NoStateCode : public StateHandlers {};

// Shared start for the tests below: an empty level, a table with weapon 58 as the charge, and the
// player 100 units off, out of reach until a test moves him. level->refs keeps the addresses of
// table and no_state_code, so a Fixture has to stay where it was built.
struct Fixture {
    std::unique_ptr<test::TickLevel> level = test::empty_level_refs();
    WeaponTable table;
    NoStateCode no_state_code;
    Drones d;
    Fixture() {
        level->refs.state_handlers = &no_state_code;
        test::WeaponTableBuilder b(60);
        // The 4.0 and 80.0 set here come back as radius and strength of the explosions the charges
        // cause, so the expected effects and records below depend on them.
        b.weapon(58).slot(58).real_08(4.0f).real_0c(80.0f).u8(0x69, 0x40).flags_70(0x80000);
        table = b.build();
        level->refs.weapons = &table;
        d.player_position = {100.0f, 0.0f, 0.0f};
        d.difficulty = 2;
        // Turns up again as the frame of the player's damage log entries.
        d.frame_counter = 77;
    }
    void charge(Vec3 at, std::int64_t owner = 4) {
        ThrownWeapon w;
        w.owner = owner;
        w.position = at;
        w.weapon = 58;
        d.thrown_weapons.push_back(w);
    }
    // Runs the whole pass, spreading and draining. Tests that call spread_blasts instead stop
    // before the drain and can still read the queued effects.
    void run() { blast_pass(d, {level->refs, level->view, nullptr}); }
};

TEST(BlastPass, TwoChargesWithBeamsAtOnePointLoseBothBeams) {
    // Through the tick's own blast and through the explosion routine alike.
    for (const bool own_blast : {true, false}) {
        SCOPED_TRACE(own_blast ? "tick blast" : "queued explosion");
        Fixture f;
        const Vec3 at{1.0f, 0.0f, 0.0f};
        f.charge(at, 4);
        f.charge(at, 5);
        // The first and last marks start exactly at the charges, the middle one half a unit beside
        // them. All lie within the blast's radius, so the middle one surviving shows that marks go
        // by their start point and not by reach.
        f.d.placed_marks = {{at, {1, 0, 200}}, {{1.0f, 0.5f, 0.0f}, {1, 0.5f, 200}}, {at, {1, 0, -200}}};
        if (own_blast) {
            f.d.blasts.push_back({{0, 0, 0}, 2.0f, 10.0f, -1});
            spread_blasts(f.d, f.level->refs);
        } else {
            // Same centre, radius, strength and source as the queued blast above, so one set of
            // expectations serves both routes.
            drones_blast_pass(f.d, f.level->refs, {0, 0, 0}, 2.0f, 10.0f, -1, 0, {}, 77, 0, 1.0f, 0);
        }
        EXPECT_EQ(f.d.placed_marks, (std::vector<PlacedMark>{{{1.0f, 0.5f, 0.0f}, {1, 0.5f, 200}}}));
        ASSERT_EQ(f.d.impact_effects.size(), 2u);
        // Effects queue in the order of the charges, and their 4.0 and 80.0 come from weapon 58,
        // not from the blast's 2.0 and 10.0.
        EXPECT_EQ(f.d.impact_effects[0], (ImpactEffect{4, at, 4.0f, 80.0f, EFFECT_EXPLOSION, 4.0f, 58, 0}));
        EXPECT_EQ(f.d.impact_effects[1].source, 5);
        EXPECT_EQ(f.d.thrown_weapons[0].state, CHARGE_SPENT);
        EXPECT_EQ(f.d.thrown_weapons[1].state, CHARGE_SPENT);
    }
}

TEST(BlastPass, ExplosionsSetOffDuringTheDrainWaitForTheNextTick) {
    Fixture f;
    f.charge({1.0f, 0.0f, 0.0f}, 4);  // reached by the tick's blast
    f.charge({4.0f, 0.0f, 0.0f}, 6);  // reached only by the first charge's explosion
    // Radius 2 reaches the charge at x = 1 but not the one at x = 4. The first charge's explosion
    // has radius 4 around x = 1, so the second, at most 3 away, gets at least (1 - 3/4) * 80 = 20.
    f.d.blasts.push_back({{0, 0, 0}, 2.0f, 10.0f, -1});
    f.run();
    EXPECT_TRUE(f.d.blasts.empty());
    // The blast's charge went off within the pass; the one it set off waits.
    ASSERT_EQ(f.d.blast_records.size(), 1u);
    EXPECT_EQ(f.d.blast_records[0], (BlastRecord{4, {1.0f, 0.0f, 0.0f}, 4.0f, 80.0f, 58}));
    ASSERT_EQ(f.d.impact_effects.size(), 1u);
    EXPECT_EQ(f.d.impact_effects[0].source, 6);
    // No blasts are left, so this run only drains the waiting effect. Its radius covers the first
    // charge too, but that one is spent and queues nothing, which is why the list ends empty.
    f.run();
    EXPECT_EQ(f.d.blast_records.size(), 2u);
    EXPECT_TRUE(f.d.impact_effects.empty());
}

TEST(BlastPass, ADeadBlastTouchesNoMineChargeGuardOrPlayer) {
    struct Row {
        float radius, strength;
        bool live;
    };
    // Radius and strength are each tested against the cut-off: 1e-4 in either one kills the blast,
    // while 2e-4 in both still lets it through.
    const Row rows[] = {{2.0f, 10.0f, true}, {1e-4f, 10.0f, false}, {2.0f, 1e-4f, false}, {2e-4f, 2e-4f, true}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.radius);
        SCOPED_TRACE(r.strength);
        Fixture f;
        f.charge({0.25f, 0.0f, 0.0f});  // d = 0: the full strength
        f.d.mines.push_back({});
        // The mine's surface touches the blast centre, 0.1 - 0.1 = 0, so even the radius of 2e-4
        // reaches it.
        f.d.mines[0].centre = {0.0f, 0.0f, 0.1f};
        f.d.mines[0].radius = 0.1f;
        f.d.player_position = {0.0f, 0.0f, 0.5f};
        f.d.guards.push_back(test::guard_at({0.0f, 0.0f, 0.0f}));
        f.d.guards[0].body_radius = 0.5f;
        f.d.blasts.push_back({{0, 0, 0}, r.radius, r.strength, 2});
        spread_blasts(f.d, f.level->refs);
        // State 1 is what a new ThrownWeapon starts with, so it means the charge was left alone.
        EXPECT_EQ(f.d.thrown_weapons[0].state, r.live ? CHARGE_SPENT : 1);
        EXPECT_EQ(f.d.mines[0].trigger, r.live ? MINE_SET_OFF : 0);
        EXPECT_EQ(f.d.guards[0].blast_set, r.live ? 1u : 0u);
        EXPECT_EQ(f.d.player_damage_log.size(), r.live ? 1u : 0u);
    }
}

TEST(BlastPass, MinesAlreadySetOffOrTouchedAndMinesOutOfReachStayAsTheyAre) {
    Fixture f;
    // Three mines sit on the blast centre and differ only in the fields set below. The fourth has
    // its surface at 5 - 0.5 = 4.5, beyond the radius of 2.
    for (const float x : {0.0f, 0.0f, 0.0f, 5.0f}) {
        f.d.mines.push_back({});
        f.d.mines.back().centre = {x, 0.0f, 0.0f};
        f.d.mines.back().radius = 0.5f;
    }
    f.d.mines[1].trigger = 2;
    f.d.mines[2].gone_off = 1;
    f.d.blasts.push_back({{0, 0, 0}, 2.0f, 10.0f, -1});
    spread_blasts(f.d, f.level->refs);
    EXPECT_EQ(f.d.mines[0].trigger, MINE_SET_OFF);
    EXPECT_EQ(f.d.mines[1].trigger, 2);
    EXPECT_EQ(f.d.mines[2].trigger, 0);
    EXPECT_EQ(f.d.mines[3].trigger, 0);
}

TEST(BlastPass, GuardsHearOfTheBlastAndThePlayerIsHurtUnlessInvulnerable) {
    for (const std::uint8_t immune : {std::uint8_t{0}, std::uint8_t{1}}) {
        SCOPED_TRACE(immune);
        Fixture f;
        f.d.player_position = {1.0f, 0.0f, 0.0f};
        f.d.player_blast_immune = immune;
        f.d.guards.push_back(test::guard_at({0.0f, 0.0f, 1.0f}));
        f.d.guards.push_back(test::guard_at({50.0f, 0.0f, 0.0f}));
        f.d.blasts.push_back({{0, 0, 0}, 6.0f, 30.0f, -1});
        // Guard 0 stands at z = 1, one unit from both centres, so both blasts reach it with equal
        // strength and only their order decides what it remembers.
        f.d.blasts.push_back({{0, 0, 2}, 6.0f, 30.0f, 1});
        spread_blasts(f.d, f.level->refs);
        const Drone& g = f.d.guards[0];
        // Still 1 after two blasts: it marks that a blast came and does not count them.
        EXPECT_EQ(g.blast_set, 1u);
        EXPECT_EQ(g.blast_unowned, 0) << "the second blast, of guard 1, came last";
        EXPECT_EQ(g.blast_centre, (Vec3{0, 0, 2}));
        EXPECT_EQ(f.d.guards[1].blast_set, 0u);
        if (immune) {
            EXPECT_TRUE(f.d.player_damage_log.empty());
            EXPECT_EQ(f.d.hud_flash, 0.0f);
            EXPECT_EQ(f.d.player_health.health, 100.0f);
            continue;
        }
        // One entry per blast, in queue order, so the first carries the unowned source -1.
        ASSERT_EQ(f.d.player_damage_log.size(), 2u);
        EXPECT_EQ(f.d.player_damage_log[0].source, -1);
        EXPECT_EQ(f.d.player_damage_log[0].frame, 77u);
        EXPECT_GT(f.d.player_damage_log[0].lost, 0.0f);
        EXPECT_EQ(f.d.hud_flash, 1.0f);
        EXPECT_EQ(f.d.player_health.hit_timer, BLAST_DAMAGE_KIND);
    }
}

}  // namespace
}  // namespace gw::ai
