/*
 * Runs one tick of CombatState::step_objects on thrown objects, targets and an optional objective,
 * then checks the blasts and hits it reports and which objects are left. Each test fills the
 * public fields of a Fixture, calls run once and reads both the returned PassResult and the
 * changed combat state. Blasts passed in as pending come back at the front of the blast list,
 * followed by those the tick itself caused.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <optional>
#include <variant>
#include <vector>

#include "core/rng.hpp"
#include "game/mp/combat_state.hpp"
#include "game/mp/mp_test_values.hpp"
#include "game/world/world.hpp"
#include "support/game/mp/thrown_kit.hpp"

namespace gw::mp {
namespace {

constexpr std::uint16_t W_FLASH = 61, W_CHARGE_B = 56;

// Both lists start empty for each run, so they hold the outcome of a single tick.
struct PassResult {
    std::vector<Blast> blasts;
    std::vector<HitRecord> hits;
};

struct Fixture {
    std::unique_ptr<world::World> w = test::thrown_world();
    // The two weapons differ only in bit 0x2000. Weapons with that bit vanish without a blast of
    // their own, which several tests below depend on.
    WeaponTable weapons = test::thrown_weapon_table({{W_GRENADE, 0x200}, {W_FLASH, 0x2200}});
    CombatState combat;
    std::vector<ShotTarget> targets;
    std::optional<ObjectiveSphere> objective;
    Rng rng = Rng::for_level(5);

    // Steps the fixture's own state, so objects that went off are gone from combat.thrown
    // afterwards. Pending blasts are handed over by move, as the caller has no more use for them.
    PassResult run(std::vector<Blast> pending = {}) {
        PassResult r;
        combat.step_objects(*w, weapons, targets, objective, rng, std::move(pending), r.blasts, r.hits);
        return r;
    }
};

// The weapon number is 0, and owner -1 matches none of the targets in these tests.
Blast blast_at(Vec3 centre, float radius, float damage, std::int64_t owner = -1) {
    return Blast{centre, radius, damage, 0, owner};
}

// Hits on bodies and on the objective share one list. This keeps the body hits, in their original
// order.
std::vector<BlastHit> blast_hits(const PassResult& r) {
    std::vector<BlastHit> out;
    for (const HitRecord& h : r.hits)
        if (const auto* b = std::get_if<BlastHit>(&h)) out.push_back(*b);
    return out;
}

TEST(ObjectPasses, EachSlotKeepsItsSixNewestChargesOfAKind) {
    struct Row {
        std::uint16_t weapon;
        std::uint16_t newest;  // the seventh, a variant counted with its kind
    };
    for (const Row row : {Row{W_CHARGE, W_CHARGE_B}, Row{W_TRIP, W_TRIP}}) {
        SCOPED_TRACE(row.weapon);
        Fixture f;
        // Makes W_CHARGE_B count as a W_CHARGE. Without this entry the seventh charge would be the
        // first of another kind and nothing would be dropped.
        f.weapons = test::thrown_weapon_table({}, {{W_CHARGE_B, W_CHARGE}});
        for (int i = 0; i < 7; ++i) {
            ThrownObject o = test::placed_object(i == 6 ? row.newest : row.weapon, {float(i), 0.04f, 0}, 2);
            // A long fuse and a long arming time keep the charges from going off by themselves, so
            // the limit of six is the only thing that can remove one.
            o.life = 7777;
            o.attachment->arming_timer = 1000;
            f.combat.thrown.push_back(o);
        }
        f.combat.thrown.push_back(test::placed_object(row.weapon, {0, 0.04f, 5}, 3));
        const PassResult r = f.run();
        // The surplus charge is taken away silently, not detonated.
        EXPECT_TRUE(r.blasts.empty());
        ASSERT_EQ(f.combat.thrown.size(), 7u);
        EXPECT_EQ(f.combat.thrown[0].position.x, 1.0f);  // the oldest of slot 2 went
        EXPECT_EQ(f.combat.thrown[6].owner, 3);
    }
}

TEST(ObjectPasses, ABlastSetsOffChargesWhoseBlastsChainInTheSameTick) {
    Fixture f;
    f.weapons = test::thrown_weapon_table({{54, 0x2000}});
    const auto charge = [](std::uint16_t weapon, float x) {
        ThrownObject o = test::placed_object(weapon, {x, 0.04f, 0}, 1);
        o.life = 7777;
        o.radius = 5.0f;
        o.strength = 50.0f;
        return o;
    };
    // The pending blast at x = 0 reaches 5 m, to the charge at 3 but not the mine at 7. The
    // charge's own blast reaches the mine (4 m), whose blast reaches weapon 54 at 10 (3 m).
    // Nothing gets to the charge at 20.
    f.combat.thrown = {charge(W_CHARGE, 3), charge(W_TRIP, 7), charge(54, 10), charge(W_CHARGE, 20),
                       charge(W_GRENADE, 1)};
    f.targets = {test::shot_target(9, {11, 0, 0})};
    const PassResult r = f.run({blast_at({0, 0.04f, 0}, 5, 100, 4)});
    // The pending blast plus two new ones.
    ASSERT_EQ(r.blasts.size(), 3u);
    EXPECT_EQ(r.blasts[0], blast_at({0, 0.04f, 0}, 5, 100, 4));
    EXPECT_EQ(r.blasts[1], (Blast{{3, 0.04f, 0}, 5, 50, W_CHARGE, 1}));
    EXPECT_EQ(r.blasts[2], (Blast{{7, 0.04f, 0}, 5, 50, W_TRIP, 1}));
    // Weapon 54 carries a flash bit: set off without a blast of its own. The
    // far charge and the grenade (not set off by blasts) stay.
    ASSERT_EQ(f.combat.thrown.size(), 2u);
    EXPECT_EQ(f.combat.thrown[0].position.x, 20.0f);
    EXPECT_EQ(f.combat.thrown[1].weapon, W_GRENADE);
    const std::vector<BlastHit> hits = blast_hits(r);
    ASSERT_EQ(hits.size(), 1u);  // only the trip mine's blast reaches the target
    EXPECT_EQ(hits[0].weapon, W_TRIP);
    EXPECT_EQ(hits[0].attacker, 1u);
}

TEST(ObjectPasses, ABlastBelowTheThresholdDoesNothing) {
    struct Row {
        float radius, damage;
        bool acts;
    };
    // Either a tiny radius or a tiny damage is enough to cancel a blast. The third value rounds to
    // the same float as 0.0002f, so the limit itself still acts.
    const Row rows[] = {{5, 0.0001f, false}, {0.0001f, 100, false}, {5, 0.00019999999f, true}, {5, 100, true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.damage);
        Fixture f;
        f.weapons = test::thrown_weapon_table({{W_CHARGE, 0x2000}});  // set off without a blast of its own
        ThrownObject o = test::placed_object(W_CHARGE, {0, 0.04f, 0});
        o.life = 7777;
        f.combat.thrown.push_back(o);
        f.targets = {test::shot_target(1, {0, 0, 0})};
        f.objective = ObjectiveSphere{{0, 0.04f, 0}, 0.5f};
        const PassResult r = f.run({blast_at({0, 0.04f, 0}, row.radius, row.damage)});
        // One hit for the target and one for the objective, both placed at the blast. The charge
        // has to follow the same threshold and stay put when the blast is too weak.
        EXPECT_EQ(r.hits.size(), row.acts ? 2u : 0u);
        EXPECT_EQ(f.combat.thrown.empty(), row.acts);
    }
}

TEST(ObjectPasses, BlastDamageFallsOffFromTheBodyItReaches) {
    Fixture f;
    const Vec3 centre{1, 0.5f, -2};
    const float radius = 6, damage = 80;
    struct Row {
        Vec3 feet;
        float heading;
        std::uint8_t alive;
    };
    // The first four are in reach. The fifth is about 19 m away, and the last two are close but
    // have alive values 0 and 2, and only exactly 1 counts as alive.
    const Row rows[] = {{{1, 0, -2}, 0, 1}, {{3, 0, 1}, 1.3f, 1}, {{-2, 1, -4}, -2.5f, 1}, {{4, 0, -6}, 3.1415927f, 1},
                        {{20, 0, 0}, 0, 1}, {{2, 0, -2}, 0, 0},   {{2, 0, -2}, 0, 2}};
    for (std::size_t i = 0; i < std::size(rows); ++i)
        f.targets.push_back(test::shot_target(i, rows[i].feet, rows[i].heading, rows[i].alive));
    f.objective = ObjectiveSphere{{1, 3, -2}, 1.0f};
    const PassResult r = f.run({blast_at(centre, radius, damage, 0)});  // target 0 is the thrower himself

    std::vector<std::pair<std::uint64_t, double>> expected;
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const Row& row = rows[i];
        if (row.alive != 1) continue;
        const double h = row.heading;
        // The blast is measured to a point offset from the feet, and that offset turns with the
        // heading. The expected values are worked out in double here, independently of the code
        // under test.
        const double cx = row.feet.x - 0.1347 * std::cos(h) + 0.2402 * std::sin(h);
        const double cy = row.feet.y - 0.1267;
        const double cz = row.feet.z + 0.1347 * std::sin(h) + 0.2402 * std::cos(h);
        const double dist = std::hypot(cx - centre.x, cy - centre.y, cz - centre.z);
        // Damage stays full up to 1.0576 m from that point, then falls in a straight line to zero
        // over the radius. The fourth target is about 5.31 m away: (1 - 4.25 / 6) × 80 is roughly
        // 23.3.
        const double dealt = (1 - std::max(0.0, dist - 1.0576) / radius) * damage;
        if (dealt >= 2e-4) expected.emplace_back(i, dealt);
    }
    const std::vector<BlastHit> hits = blast_hits(r);
    ASSERT_EQ(hits.size(), expected.size());
    ASSERT_EQ(expected.size(), 4u);
    for (std::size_t k = 0; k < hits.size(); ++k) {
        // Hits come in target order. Victim 0 shows that throwers are hurt by their own blasts.
        EXPECT_EQ(hits[k].victim, expected[k].first);
        EXPECT_NEAR(hits[k].damage, expected[k].second, 1e-4);
        EXPECT_EQ(hits[k].attacker, 0u);
        EXPECT_EQ(hits[k].centre, centre);
        EXPECT_EQ(hits[k].weapon, 0);
    }
    EXPECT_EQ(hits[0].damage, damage);  // within the body's reach: full damage
    // Four bodies, then the objective, which is reported last.
    ASSERT_EQ(r.hits.size(), 5u);
    const auto* obj = std::get_if<ObjectiveHit>(&r.hits.back());
    ASSERT_NE(obj, nullptr);
    // The sphere's centre is 2.5 m above the blast and its radius is 1, leaving 1.5 m of falloff:
    // (1 - 1.5 / 6) × 80 = 60.
    EXPECT_NEAR(obj->damage, (1 - (2.5 - 1.0) / 6.0) * 80, 1e-4);
}

TEST(ObjectPasses, AnArmedBeamTripsOnTheFirstTargetNearIt) {
    struct Row {
        const char* name;
        Vec3 target;
        std::uint8_t alive;
        std::uint8_t armed;
        bool trips;
    };
    // The mine sits at z = 40 with its beam along +z; the wall at z = 50 cuts it.
    const Row rows[] = {
        {"on the beam", {0.5f, 0, 45}, 1, 1, true},
        {"beyond the wall", {0, 0.5f, 55}, 1, 1, false},
        {"behind the mine", {0, 0.5f, 38.9f}, 1, 1, false},
        {"beside the start", {0, 0.5f, 39.2f}, 1, 1, true},
        {"dead", {0, 0.5f, 45}, 0, 1, false},
        {"not armed", {0, 0.5f, 45}, 1, 0, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Fixture f;
        ThrownObject mine = test::placed_object(W_TRIP, {0, 0.5f, 40}, 7);
        mine.attachment->beam = {0, 0, 1};
        mine.attachment->armed = row.armed;
        // An unarmed mine needs time left on its timer, or it could arm during this very tick.
        mine.attachment->arming_timer = row.armed != 0 ? 0.0f : 50.0f;
        f.combat.thrown.push_back(mine);
        // The mine's owner trips it too; two targets on the beam make one blast.
        f.targets = {test::shot_target(7, row.target, 0, row.alive), test::shot_target(8, row.target, 0, row.alive)};
        const PassResult r = f.run();
        ASSERT_EQ(r.blasts.size(), row.trips ? 1u : 0u);
        // The mine is used up by its own blast.
        EXPECT_EQ(f.combat.thrown.empty(), row.trips);
        if (row.trips) {
            EXPECT_EQ(r.blasts[0], (Blast{{0, 0.5f, 40}, 4, 60, W_TRIP, 7}));
        }
    }
}

TEST(ObjectPasses, ContactWeaponsGoOffOnBodiesAndSurfaces) {
    struct Row {
        const char* name;
        Vec3 from, velocity;
        std::int64_t owner;
        std::optional<Vec3> blast;
    };
    // A target stands at x = 2; the contact grenade flies along +x at 1 m a tick.
    const Row rows[] = {
        {"through a body", {1.5f, 1, 0}, {1, 0.0027222226f, 0}, 0, Vec3{1.65f, 1, 0}},
        {"through its thrower", {1.5f, 1, 0}, {1, 0.0027222226f, 0}, 5, std::nullopt},
        {"onto the floor", {-5, 0.3f, 0}, {0, -0.5f, 0}, 0, Vec3{-5, 0.04f, 0}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Fixture f;
        // Bit 0x4 is added to the fixture's 0x200 for this grenade, making it go off on contact.
        f.weapons = test::thrown_weapon_table({{W_GRENADE, 0x204}});
        f.combat.thrown.push_back(test::thrown_object(W_GRENADE, row.from, row.velocity, row.owner));
        f.targets = {test::shot_target(5, {2, 0, 0})};
        const PassResult r = f.run();
        if (!row.blast) {
            EXPECT_TRUE(r.blasts.empty());
            EXPECT_EQ(f.combat.thrown.size(), 1u);
            continue;
        }
        ASSERT_EQ(r.blasts.size(), 1u);
        EXPECT_NEAR(r.blasts[0].centre.x, row.blast->x, 1e-5f);
        EXPECT_NEAR(r.blasts[0].centre.y, row.blast->y, 1e-5f);
        EXPECT_EQ(r.blasts[0].weapon_kind, W_GRENADE);
        EXPECT_TRUE(f.combat.thrown.empty());
    }
}

TEST(ObjectPasses, OnlyWeaponsThatBlastWhenTheirFuseRunsOutMakeABlast) {
    for (const std::uint16_t weapon : {W_GRENADE, W_FLASH}) {
        SCOPED_TRACE(weapon);
        Fixture f;
        ThrownObject o = test::thrown_object(weapon, {0, 0.04f, 0}, {}, 2);
        // Already lying still with no fuse left, so the fuse is the only reason to go off in this
        // tick.
        o.at_rest = 1;
        o.life = 0;
        f.combat.thrown.push_back(o);
        const PassResult r = f.run();
        EXPECT_EQ(r.blasts.size(), weapon == W_GRENADE ? 1u : 0u);
        // The flash is removed as well, even though it reports no blast.
        EXPECT_TRUE(f.combat.thrown.empty());
    }
}

}  // namespace
}  // namespace gw::mp
