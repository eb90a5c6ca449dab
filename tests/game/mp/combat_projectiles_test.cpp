/*
 * Tests the projectile pass of the combat state on small worlds with a single wall. The geometric
 * helpers for the body cylinder, the hit part and the homing lock are run on random cases against
 * independent double-precision versions, and cases too close to a border are skipped. The other
 * tests put rounds into a CombatState, call resolve_tick once or tick after tick, and read back
 * the hit records, blasts, guided bytes and surviving projectiles. Where a tick draws random
 * numbers, a copy of the generator taken beforehand predicts the draws.
 */
#include "game/mp/projectile_pass.hpp"

#include <cmath>
#include <cstdint>
#include <numbers>
#include <optional>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "game/mp/combat_state.hpp"
#include "support/exe/weapon_records.hpp"
#include "support/game/mp/combat_proj_kit.hpp"
#include "support/game/world/geometry_kit.hpp"

namespace gw::mp {
namespace {

using test::body_at;
using test::round_at;

// With shots along +z the distance flown is simply the change in z, so the expected positions
// below can be read off that one component.
constexpr Vec3 FORWARD{0.0f, 0.0f, 1.0f};

struct D3 {
    double x, y, z;
};
D3 d3(Vec3 v) { return {v.x, v.y, v.z}; }

// The body cylinder in double precision: nullopt for a miss; `near_edge` set
// when the case lies too close to a boundary for float and double to agree.
std::optional<double> reference_cylinder(D3 s, D3 d, const ShotTarget& t, bool& near_edge) {
    const double r2 = static_cast<double>(BODY_RADIUS_SQUARED);
    const double ox = s.x - t.position.x, oz = s.z - t.position.z;
    // These are terms of the quadratic in t for the squared horizontal distance to the body's
    // axis. c is negative when the start already lies inside the circle, whatever its height.
    const double a = d.x * d.x + d.z * d.z, c = ox * ox + oz * oz - r2;
    near_edge = std::abs(c) < 1e-4;
    double tt = 0.0;
    // A vertical segment never changes its horizontal distance, and dividing by a would fail. It
    // misses from outside the circle; from inside, t stays 0 and the height of the start alone
    // decides.
    if (a < 1e-12) {
        if (c > 0.0) return std::nullopt;
    } else {
        const double b = 2.0 * (d.x * ox + d.z * oz), disc = b * b - 4.0 * a * c;
        near_edge = near_edge || std::abs(disc) < 1e-3 * (1.0 + b * b);
        if (disc < 0.0) return std::nullopt;
        // From outside, the smaller root is the point of entry. With a squared radius of 0.1225, a
        // start one unit before the axis and a step of 2 towards it give a = 4, b = -4, c = 0.8775
        // and a discriminant of 1.96, so t = (4 - 1.4) / 8 = 0.325, which is 0.35 short of the
        // axis.
        tt = c <= 0.0 ? 0.0 : (-b - std::sqrt(disc)) / (2.0 * a);
        near_edge = near_edge || std::abs(tt) < 1e-4 || std::abs(tt - 1.0) < 1e-4;
        if (tt < 0.0 || tt > 1.0) return std::nullopt;
    }
    // The height is tested at the entry point alone. A segment that enters the circle above the
    // head and slopes down into the body further on counts as a miss.
    const double h = s.y + d.y * tt, lo = double(t.position.y) - 1.1, hi = double(t.head_height) + 0.15;
    near_edge = near_edge || std::abs(h - lo) < 1e-4 || std::abs(h - hi) < 1e-4;
    if (h < lo || h > hi) return std::nullopt;
    return tt;
}

std::optional<std::uint16_t> reference_part(D3 p, const ShotTarget& t) {
    // Both borders are measured from the ends of the cylinder: the head begins 0.3 below its top,
    // and the legs end 0.95 above its bottom.
    const double head = double(t.head_height) + 0.15 - 0.3, legs = double(t.position.y) - 1.1 + 0.95;
    // Turns the offset into the body's own frame and keeps the sideways part. At heading 0 this is
    // the plain x offset, so a point 0.25 to one side is beyond 0.22 and counts as the side.
    const double across = std::cos(double(t.heading)) * (p.x - t.position.x) -
                          std::sin(double(t.heading)) * (p.z - t.position.z);
    if (std::abs(p.y - head) < 1e-4 || std::abs(p.y - legs) < 1e-4 || std::abs(std::abs(across) - 0.22) < 1e-4)
        return std::nullopt;  // too near a border to call
    // Height is decided before width, so a point far out at head or leg level is still head or
    // legs; the side exists only between the two borders.
    if (p.y >= head) return PART_HEAD;
    if (p.y < legs) return PART_LEGS;
    return std::abs(across) > 0.22 ? PART_SIDE : PART_BODY;
}

TEST(MpProjectileBodyCylinder, HitsAndPartsAgreeWithADoubleReference) {
    test::SplitMix64 r(0xC0FFEE);
    int hits = 0, compared = 0;
    // Part numbers index this array directly, so each must stay below 50.
    std::array<int, 50> parts{};
    for (int i = 0; i < 4000; ++i) {
        const ShotTarget t = body_at(1, {r.grid(-4.0f, 4.0f, 1.0f / 64), r.grid(-1.0f, 1.0f, 1.0f / 64), r.grid(-4.0f, 4.0f, 1.0f / 64)},
                                     r.grid(-3.0f, 3.0f, 1.0f / 256));
        const Vec3 s{t.position.x + r.grid(-1.5f, 1.5f, 1.0f / 128), t.position.y + r.grid(-1.6f, 2.2f, 1.0f / 128),
                     t.position.z + r.grid(-1.5f, 1.5f, 1.0f / 128)};
        Vec3 d{r.grid(-3.0f, 3.0f, 1.0f / 128), r.grid(-1.0f, 1.0f, 1.0f / 128), r.grid(-3.0f, 3.0f, 1.0f / 128)};
        // Random steps would hardly ever be exactly vertical, so some are forced, to reach the
        // branch that cannot divide by a.
        if (r.one_in(20)) d.x = d.z = 0.0f;  // straight up or down
        bool near_edge = false;
        const std::optional<double> want = reference_cylinder(d3(s), d3(d), t, near_edge);
        if (near_edge) continue;
        ++compared;
        const std::optional<float> got = body_cylinder_hit(s, d, t);
        ASSERT_EQ(got.has_value(), want.has_value()) << "case " << i;
        if (!got) continue;
        ++hits;
        EXPECT_NEAR(*got, *want, 1e-4) << "case " << i;
        // Each version's part is taken at its own hit point. The two points may differ slightly,
        // which is harmless because reference_part gives no answer within 1e-4 of a border.
        const D3 p{s.x + d.x * *want, s.y + d.y * *want, s.z + d.z * *want};
        if (const std::optional<std::uint16_t> part = reference_part(p, t)) {
            const Vec3 fp{s.x + d.x * *got, s.y + d.y * *got, s.z + d.z * *got};
            EXPECT_EQ(hit_part(fp, t), *part) << "case " << i;
            ++parts[*part];
        }
    }
    // These floors keep the test from passing on nothing: at most 199 of the 4000 cases may be
    // skipped as borderline, and each part must be hit more than 20 times.
    EXPECT_GT(compared, 3800);
    EXPECT_GT(hits, 250);
    for (const std::uint16_t part : {PART_HEAD, PART_BODY, PART_SIDE, PART_LEGS}) EXPECT_GT(parts[part], 20) << part;
}

TEST(MpProjectileHoming, LocksTheTargetABruteScanFinds) {
    // Every segment that crosses z = 0 within reach of these points is blocked.
    const auto world = test::wall_world(0.0f);
    test::SplitMix64 r(77);
    int locks = 0, walls = 0;
    for (int i = 0; i < 300; ++i) {
        // Shots start at z = -1 or below, always on the negative side of the wall, so targets with
        // a positive z are the hidden ones.
        const Vec3 pos{r.grid(-20.0f, 20.0f, 1.0f / 16), r.grid(0.0f, 4.0f, 1.0f / 16), r.grid(-30.0f, -1.0f, 1.0f / 16)};
        const float yaw = r.grid(-1.2f, 1.2f, 1.0f / 256), pitch = r.grid(-0.3f, 0.3f, 1.0f / 256);
        const Vec3 dir{std::sin(yaw) * std::cos(pitch), std::sin(pitch), std::cos(yaw) * std::cos(pitch)};
        const std::uint64_t owner = 3;
        std::vector<ShotTarget> targets;
        for (std::uint64_t id = 0; id < 12; ++id) {
            float z = r.grid(-40.0f, 40.0f, 1.0f / 16);
            // Keeps the target off the plane of the wall, where it would be unclear on which side
            // it stands.
            if (std::abs(z) < 0.5f) z = 0.5f;
            ShotTarget t = body_at(id, {r.grid(-30.0f, 30.0f, 1.0f / 16), r.grid(-1.0f, 5.0f, 1.0f / 16), z});
            if (r.one_in(6)) t.alive = 0;
            // Straight ahead but 1200 away: the cosine is about 1, so the limit of 1000 has to
            // reject it.
            if (r.one_in(8)) t.position = {pos.x + 1200.0f * dir.x, pos.y + 1200.0f * dir.y, pos.z + 1200.0f * dir.z};
            targets.push_back(t);
        }
        // The shooter's own body sits close by in the middle of the cone, where it would be a
        // strong candidate if its id were not compared with the owner's.
        if (r.one_in(4)) targets.push_back(body_at(owner, {pos.x + 2.0f * dir.x, pos.y + 2.0f * dir.y, pos.z + 2.0f * dir.z}));

        std::optional<std::uint64_t> want;
        double best = 0.0;
        bool ambiguous = false;
        for (const ShotTarget& t : targets) {
            if (t.alive == 0 || t.id == owner) continue;
            const D3 to{double(t.position.x) - pos.x, double(t.position.y) - pos.y, double(t.position.z) - pos.z};
            const double dist = std::sqrt(to.x * to.x + to.y * to.y + to.z * to.z);
            const double cosine = (to.x * dir.x + to.y * dir.y + to.z * dir.z) / dist;
            // Near the edge of the cone or of the range, float and double may decide differently,
            // so such a case is dropped as a whole and not just for this target.
            ambiguous = ambiguous || std::abs(cosine - 0.66) < 1e-4 || std::abs(dist - 1000.0) < 1e-2;
            if (dist <= 0.0 || dist > 1000.0 || cosine <= 0.66) continue;
            // The wall lies at z = 0, so ends on different sides mean a blocked view, and
            // comparing signs replaces a ray test. The counter counts just those targets that
            // passed the other conditions.
            if ((t.position.z > 0.0f) != (pos.z > 0.0f)) {
                ++walls;
                continue;
            }
            if (want) ambiguous = ambiguous || std::abs(dist - best) < 1e-4;
            // The nearest target wins, not the one closest to the axis. Distances within 1e-4 of
            // the best so far make the case ambiguous, so the order of the list does not matter.
            if (!want || dist < best) {
                want = t.id;
                best = dist;
            }
        }
        if (ambiguous) continue;
        EXPECT_EQ(homing_lock(*world, pos, dir, owner, targets), want) << "case " << i;
        if (want) ++locks;
    }
    EXPECT_GT(locks, 60);
    EXPECT_GT(walls, 60);
}

TEST(MpProjectileArc, FollowsADoubleIntegratorAndFliesStraightOnItsFirstTick) {
    const auto world = test::wall_world(5000.0f);
    CombatState combat;
    Projectile p = round_at({0.0f, 2.0f, 0.0f}, {0.0f, 0.6f, 0.8f}, 0.75f);
    p.arcing = 1;
    p.first_step = 1;
    p.range = 1e6f;
    combat.projectiles.push_back(p);
    Rng rng = Rng::for_level(9);
    Rng copy = rng;
    // Replays on the copy the one draw that the first tick will make. The first step is thus 0.75
    // times a factor from 0.5 upwards, at least 0.375.
    const double first = 0.75 * (0.5 + double(copy.below(0.5f)));

    D3 pos{0.0, 2.0, 0.0}, dir{0.0, 0.6, 0.8};
    double speed = 0.75;
    for (int tick = 0; tick < 240; ++tick) {
        double step = speed;
        if (tick == 0) {
            step = first;
        } else {
            // Gravity is taken from the vertical velocity, and the sum is split again into a unit
            // direction and a new speed. The round therefore slows while climbing and gains speed
            // while falling.
            const D3 v{speed * dir.x, speed * dir.y - 0.0027222226, speed * dir.z};
            const double len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
            dir = {v.x / len, v.y / len, v.z / len};
            speed = len;
        }
        pos = {pos.x + dir.x * step, pos.y + dir.y * step, pos.z + dir.z * step};
        combat.resolve_tick(*world, WeaponTable{}, {}, std::nullopt, test::still_looks(), rng, 100, {});
        ASSERT_EQ(combat.projectiles.size(), 1u);
        const Projectile& q = combat.projectiles[0];
        if (tick == 0) {
            EXPECT_EQ(q.direction, p.direction);  // no gravity on the partial first step
        }
        // The allowed error grows with the distance from the origin, since a float's spacing grows
        // with its size and rounding adds up over 240 ticks.
        const double scale = std::max(1.0, std::sqrt(pos.y * pos.y + pos.z * pos.z));
        ASSERT_NEAR(q.position.y, pos.y, 1e-4 * scale) << "tick " << tick;
        ASSERT_NEAR(q.position.z, pos.z, 1e-4 * scale) << "tick " << tick;
    }
    // The vertical speed starts at 0.75 x 0.6 = 0.45 and loses about 0.00272 a tick after the
    // first, so it turns negative after 166 pulls, well before the last tick.
    EXPECT_LT(combat.projectiles[0].direction.y, 0.0f);  // past the top of its arc
    EXPECT_EQ(rng.draws, 1u);
}

TEST(MpProjectileContact, TruthTableOfBodyWorldAndObjective) {
    using C = Contact;
    const std::optional<float> no;
    struct Row {
        std::optional<float> body, world, objective;
        Contact want;
    };
    // The smallest parameter wins. On a tie the body goes before the objective and the objective
    // before the world, as the rows with equal values of 0.5 show.
    const Row rows[] = {
        {no, no, no, C::None},
        {0.5f, no, no, C::Body},
        {no, 0.5f, no, C::World},
        {no, no, 0.5f, C::Objective},
        {0.4f, 0.6f, no, C::Body},
        {0.6f, 0.4f, no, C::World},
        {0.5f, 0.5f, no, C::Body},  // the world must be strictly nearer
        {0.0f, 0.0f, no, C::Body},
        {0.6f, no, 0.4f, C::Objective},
        {0.4f, no, 0.6f, C::Body},
        {0.5f, no, 0.5f, C::Body},  // a body at the objective's parameter wins
        {no, 0.6f, 0.4f, C::Objective},
        {no, 0.4f, 0.6f, C::World},
        {no, 0.5f, 0.5f, C::Objective},
        {0.7f, 0.5f, 0.5f, C::Objective},
        {0.5f, 0.5f, 0.5f, C::Body},
        {0.3f, 0.2f, 0.5f, C::World},
        {0.2f, 0.3f, 0.5f, C::Body},
        {0.6f, 0.3f, 0.1f, C::Objective},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message() << row.body.value_or(-1) << " " << row.world.value_or(-1) << " "
                                          << row.objective.value_or(-1));
        EXPECT_EQ(first_contact(row.body, row.world, row.objective), row.want);
    }
}

// One tick of a single round from (0, 1, 0) along +z.
struct Tick {
    CombatState combat;
    std::vector<HitRecord> hits;
};
// The projectile comes in by value and each call makes its own state and generator, so a caller
// can change its round and fire it again without traces of the earlier tick.
Tick one_tick(const world::World& world, Projectile p, const std::vector<ShotTarget>& targets,
              std::optional<ObjectiveSphere> objective = std::nullopt) {
    Tick t;
    t.combat.projectiles.push_back(p);
    Rng rng = Rng::for_level(1);
    t.hits = t.combat.resolve_tick(world, WeaponTable{}, targets, objective, test::still_looks(), rng, 5, {});
    return t;
}

TEST(MpProjectilePass, ContactsOfOneTick) {
    const auto world = test::wall_world(6.0f);
    const Vec3 at{0.0f, 1.0f, 0.0f};
    struct Row {
        const char* name;
        float speed;
        std::vector<ShotTarget> targets;
        std::optional<ObjectiveSphere> objective;
        std::optional<std::uint64_t> victim;  // of a round hit
        bool objective_hit, flies_on, blast;
    };
    const ShotTarget dead = [] {
        ShotTarget t = body_at(4, {0.0f, 0.0f, 0.8f});
        t.alive = 0;
        return t;
    }();
    // The round's owner is 2 and the wall stands at z = 6. A body's front is 0.35 before its
    // centre: at 0.8 it begins at 0.45, inside the tested metre, and at 1.5 it begins at 1.15,
    // outside it. A sphere of radius 0.5 is met at a sideways offset of 0.3 and passed at 0.8.
    const Row rows[] = {
        {"a short step still tests a metre", 0.1f, {body_at(4, {0.0f, 0.0f, 0.8f})}, {}, 4, false, false, true},
        {"but no further", 0.1f, {body_at(4, {0.0f, 0.0f, 1.5f})}, {}, {}, false, true, false},
        {"the owner is not a target", 3.0f, {body_at(2, {0.0f, 0.0f, 1.0f})}, {}, {}, false, true, false},
        {"a team-mate is", 3.0f, {body_at(2, {0.0f, 0.0f, 1.0f}), body_at(9, {0.0f, 0.0f, 2.0f})}, {}, 9, false,
         false, true},
        {"the nearer body", 3.0f, {body_at(5, {0.0f, 0.0f, 2.5f}), body_at(6, {0.0f, 0.0f, 1.5f})}, {}, 6, false,
         false, true},
        {"a dead body is not", 3.0f, {dead}, {}, {}, false, true, false},
        {"a body behind the wall", 8.0f, {body_at(4, {0.0f, 0.0f, 7.0f})}, {}, {}, false, false, true},
        {"the objective", 3.0f, {}, ObjectiveSphere{{0.3f, 1.0f, 2.0f}, 0.5f}, {}, true, false, true},
        {"an objective missed", 3.0f, {}, ObjectiveSphere{{0.8f, 1.0f, 2.0f}, 0.5f}, {}, false, true, false},
        {"a body before the objective", 3.0f, {body_at(4, {0.0f, 0.0f, 1.0f})},
         ObjectiveSphere{{0.0f, 1.0f, 2.0f}, 0.5f}, 4, false, false, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Projectile p = round_at(at, FORWARD, row.speed, 2);
        // An exploding round leaves a blast at whatever stops it, so in each row a blast is
        // expected exactly when the round does not fly on.
        p.explodes = 1;
        const Tick t = one_tick(*world, p, row.targets, row.objective);
        std::optional<std::uint64_t> victim;
        bool objective_hit = false;
        // The round's own contact comes first; its blast's hits follow from the blast pass.
        if (!t.hits.empty()) {
            const HitRecord& h = t.hits.front();
            if (const auto* round = std::get_if<RoundHit>(&h)) victim = round->victim;
            if (const auto* o = std::get_if<ObjectiveHit>(&h)) {
                objective_hit = true;
                EXPECT_EQ(*o, (ObjectiveHit{10.0f, 2}));
            }
        }
        EXPECT_EQ(victim, row.victim);
        EXPECT_EQ(objective_hit, row.objective_hit);
        EXPECT_EQ(t.combat.projectiles.size(), row.flies_on ? 1u : 0u);
        if (row.flies_on) {
            // The metre tested ahead is not the distance moved: the slow round that meets nothing
            // advances by its speed and stands at z = 0.1.
            EXPECT_EQ(t.combat.projectiles[0].position, (Vec3{0.0f, 1.0f, row.speed}));
        }
        EXPECT_EQ(t.combat.blasts.size(), row.blast ? 1u : 0u);
    }
}

TEST(MpProjectilePass, RecordsTheRoundAndItsBlastAtTheHitPoint) {
    const auto world = test::wall_world(6.0f);
    Projectile p = round_at({0.1f, 1.2f, 0.0f}, FORWARD, 3.0f, 2);
    p.explodes = 1;
    const Tick t = one_tick(*world, p, {body_at(4, {0.0f, 0.0f, 1.0f})});
    ASSERT_EQ(t.hits.size(), 2u);  // the round, then its blast on the same body
    const RoundHit& h = std::get<RoundHit>(t.hits[0]);
    EXPECT_EQ(std::get<BlastHit>(t.hits[1]).victim, 4u);
    // The round passes 0.1 beside the axis, so it meets the circle where z is sqrt(0.1225 - 0.01),
    // about 0.335, before the centre: at about 0.665.
    const float front = 1.0f - std::sqrt(0.1225f - 0.01f);
    EXPECT_EQ(h.part, PART_BODY);
    EXPECT_EQ(h.weapon, 7);
    EXPECT_EQ(h.damage, 10.0f);
    EXPECT_EQ(h.direction, FORWARD);
    EXPECT_NEAR(h.point.z, front, 1e-6);
    EXPECT_EQ(h.victim, 4u);
    EXPECT_EQ(h.attacker, 2u);
    ASSERT_EQ(t.combat.blasts.size(), 1u);
    EXPECT_EQ(t.combat.blasts[0], (Blast{h.point, 2.0f, 10.0f, 7, 2}));

    // The wall: a blast where the segment meets it, no hit.
    const Tick w = one_tick(*world, round_at({0.0f, 1.0f, 4.0f}, FORWARD, 3.0f, 2), {});
    EXPECT_TRUE(w.hits.empty());
    EXPECT_TRUE(w.combat.projectiles.empty());
    EXPECT_TRUE(w.combat.blasts.empty());  // it does not explode
    // The exploding round is used again from z = 4. Its step of 3 would end at 7, so it meets the
    // wall at 6 and the blast is centred there.
    p.position = {0.0f, 1.0f, 4.0f};
    const Tick e = one_tick(*world, p, {});
    ASSERT_EQ(e.combat.blasts.size(), 1u);
    EXPECT_NEAR(e.combat.blasts[0].centre.z, 6.0f, 1e-5);
}

TEST(MpProjectilePass, TwoProjectilesOnOneTargetBothHit) {
    const auto world = test::wall_world(50.0f);
    CombatState combat;
    combat.projectiles = {round_at({0.0f, 1.0f, 0.0f}, FORWARD, 3.0f, 1), round_at({0.0f, 1.2f, 0.0f}, FORWARD, 3.0f, 2)};
    Rng rng;
    const std::vector<ShotTarget> targets{body_at(5, {0.0f, 0.0f, 2.0f})};
    // The first hit does not take the body off the target list within the tick, so the second
    // round still finds it. The records follow the order of the projectiles.
    const auto hits = combat.resolve_tick(*world, WeaponTable{}, targets, std::nullopt, test::still_looks(), rng, 0, {});
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(std::get<RoundHit>(hits[0]).attacker, 1u);
    EXPECT_EQ(std::get<RoundHit>(hits[1]).attacker, 2u);
    EXPECT_TRUE(combat.projectiles.empty());
}

TEST(MpProjectilePass, RangeClipsTheLastStepAndSpendsTheShot) {
    const auto world = test::wall_world(500.0f);
    CombatState combat;
    Projectile p = round_at({0.0f, 1.0f, 0.0f}, FORWARD, 4.0f);
    p.range = 10.0f;
    combat.projectiles.push_back(p);
    Rng rng;
    std::vector<float> z;
    for (int tick = 0; tick < 4; ++tick) {
        combat.resolve_tick(*world, WeaponTable{}, {}, std::nullopt, test::still_looks(), rng, 0, {});
        // A z of -1 stands for no projectile left, a value that this forward flight cannot
        // produce.
        z.push_back(combat.projectiles.empty() ? -1.0f : combat.projectiles[0].position.z);
    }
    // 4, 8, then 2 more (12 travelled > 10), then spent.
    EXPECT_EQ(z, (std::vector<float>{4.0f, 8.0f, 10.0f, -1.0f}));
}

TEST(MpProjectilePass, AcceleratesExceptOnTheFiringFrame) {
    const auto world = test::wall_world(500.0f);
    CombatState combat;
    Projectile p = round_at({0.0f, 1.0f, 0.0f}, FORWARD, 1.0f);
    p.max_speed = 4.0f;
    p.accelerating = 1;
    p.fired_frame = 10;
    combat.projectiles.push_back(p);
    Rng rng;
    std::vector<float> speeds;
    for (std::uint32_t frame = 10; frame < 13; ++frame) {
        combat.resolve_tick(*world, WeaponTable{}, {}, std::nullopt, test::still_looks(), rng, frame, {});
        speeds.push_back(combat.projectiles[0].speed);
    }
    // Each later tick adds 0.02 of the top speed, 0.08 here, for 1, 1.08 and 1.16. The sums are
    // written as repeated additions because the comparison is exact and another grouping could
    // round differently.
    EXPECT_EQ(speeds, (std::vector<float>{1.0f, 1.0f + 4.0f * 0.02f, 1.0f + 4.0f * 0.02f + 4.0f * 0.02f}));
}

TEST(MpProjectilePass, FirstStepDrawsOncePerProjectileAndIsAPartOfTheFullStep) {
    const auto world = test::wall_world(500.0f);
    CombatState combat;
    for (int k = 0; k < 5; ++k) {
        Projectile p = round_at({float(k), 1.0f, 0.0f}, FORWARD, 2.0f);
        p.first_step = 1;
        combat.projectiles.push_back(p);
    }
    Rng rng = Rng::for_level(3);
    Rng copy = rng;
    combat.resolve_tick(*world, WeaponTable{}, {}, std::nullopt, test::still_looks(), rng, 0, {});
    EXPECT_EQ(rng.draws, 5u);
    for (const Projectile& p : combat.projectiles) {
        // The copy has to draw in the order of the projectile list, one draw for each round, or
        // the values would be matched to the wrong rounds. The cleared flag is what keeps the
        // second tick from drawing.
        EXPECT_EQ(p.position.z, 2.0f * (0.5f + copy.below(0.5f)));
        EXPECT_EQ(p.first_step, 0);
    }
    combat.resolve_tick(*world, WeaponTable{}, {}, std::nullopt, test::still_looks(), rng, 0, {});
    EXPECT_EQ(rng.draws, 5u);
}

TEST(MpProjectileGuided, TurnsAtMostPiOver128PerTickAboutEachAxis) {
    const auto world = test::wall_world(500.0f);
    const float step = std::numbers::pi_v<float> / 128.0f;
    struct Row {
        LookPair look;
        float yaw, pitch;  // expected change
    };
    // Looks of 1000 are far over the limit and are cut to one step of pi / 128, about 0.024543693.
    // The fifth row asks for half of that and gets it unchanged, and a still look leaves the
    // course alone.
    const Row rows[] = {
        {{1000.0f, 0.0f}, step, 0.0f},
        {{-1000.0f, 0.0f}, -step, 0.0f},
        {{0.0f, -1000.0f}, 0.0f, -step},
        {{0.0f, 1000.0f}, 0.0f, step},
        {{-0.5f * 0.024543693f, 0.0f}, -0.5f * step, 0.0f},
        {{0.0f, 0.0f}, 0.0f, 0.0f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message() << row.look.x << " " << row.look.y);
        CombatState combat;
        Projectile p = round_at({0.0f, 1.0f, 0.0f}, FORWARD, 0.5f, 3);
        p.guided = 1;
        combat.projectiles.push_back(p);
        std::array<LookPair, COMBAT_SLOTS> looks{};
        // A guided round takes its look from the entry of its owner's slot, here 3; the other
        // slots stay zero.
        looks[3] = row.look;
        Rng rng;
        combat.resolve_tick(*world, WeaponTable{}, {}, std::nullopt, looks, rng, 0, {});
        const Vec3 d = combat.projectiles.at(0).direction;
        // The round began along +z, with yaw and pitch both zero, so the angles read from its new
        // direction are the change itself.
        EXPECT_NEAR(std::atan2(d.x, d.z), row.yaw, 1e-5);
        EXPECT_NEAR(std::asin(d.y), row.pitch, 1e-5);
    }
}

TEST(MpProjectileGuided, ViewBytesStayWhileItFliesThenLingerFifteenTicks) {
    const auto world = test::wall_world(2.75f);
    CombatState combat;
    Projectile p = round_at({0.0f, 1.0f, 0.0f}, FORWARD, 0.5f, 6);
    p.guided = 1;
    combat.projectiles.push_back(p);
    // The first byte is 1 while the slot's shot flies. On the tick that ends the shot it drops to
    // 0 and the second byte is set to 15, then loses one per tick and rests at 0.
    combat.guided[6] = {1, 0};
    combat.guided[7] = {0, 2};  // a slot without a shot only counts down
    Rng rng;
    std::vector<GuidedBytes> six;
    for (int tick = 0; tick < 22; ++tick) {
        combat.resolve_tick(*world, WeaponTable{}, {}, std::nullopt, test::still_looks(), rng, 0, {});
        six.push_back(combat.guided[6]);
    }
    // Flying 0 .. 2.0; the metre tested from 2.0 meets the wall on the fifth tick.
    const std::vector<GuidedBytes> want{{1, 0},  {1, 0},  {1, 0},  {1, 0},  {0, 15}, {0, 14}, {0, 13}, {0, 12},
                                        {0, 11}, {0, 10}, {0, 9},  {0, 8},  {0, 7},  {0, 6},  {0, 5},  {0, 4},
                                        {0, 3},  {0, 2},  {0, 1},  {0, 0},  {0, 0},  {0, 0}};
    EXPECT_EQ(six, want);
    EXPECT_EQ(combat.guided[7], (GuidedBytes{0, 0}));
}

TEST(MpProjectileHoming, LocksThenPullsByAtMostOneHundredthPerComponent) {
    const auto world = test::wall_world(500.0f);
    CombatState combat;
    Projectile p = round_at({0.0f, 1.0f, 0.0f}, FORWARD, 0.5f, 0);
    p.homing = 1;
    combat.projectiles.push_back(p);
    // Seen from the start, the target's cosine is 10 / sqrt(136), about 0.857, so it lies inside
    // the cone of 0.66 and is locked on the first tick.
    std::vector<ShotTarget> targets{body_at(8, {6.0f, 1.0f, 10.0f})};
    Rng rng;
    combat.resolve_tick(*world, WeaponTable{}, targets, std::nullopt, test::still_looks(), rng, 0, {});
    const Projectile& q = combat.projectiles.at(0);
    EXPECT_EQ(q.has_target, 1);
    EXPECT_EQ(q.target, 8u);
    // Towards (6, 0, 9.5) from (0, 1, 0.5): x pulled by the full 0.01, then renormalised.
    const double nz = 9.5 / std::sqrt(36.0 + 90.25), z = 1.0 + (nz - 1.0) * 0.0333;
    const double len = std::sqrt(0.01 * 0.01 + z * z);
    EXPECT_NEAR(q.direction.x, 0.01 / len, 1e-6);
    EXPECT_EQ(q.direction.y, 0.0f);
    EXPECT_NEAR(q.direction.z, z / len, 1e-6);
    // A lock on a target that died is dropped; nothing else is in the cone.
    targets[0].alive = 0;
    combat.resolve_tick(*world, WeaponTable{}, targets, std::nullopt, test::still_looks(), rng, 0, {});
    EXPECT_EQ(combat.projectiles.at(0).has_target, 0);
}

}  // namespace
}  // namespace gw::mp
