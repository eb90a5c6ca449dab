/*
 * Checks how shots are made, flown and stopped, with exact results and exact counts of random
 * draws. fire_shot turns a weapon row into a Shot; the step tests build one with flying_shot and
 * push it through shot_step with a world, a player cylinder, a listener and scripted guard and
 * breakable tests. The returned ShotHit and the shot's own state are then compared. flight links
 * the steps: 0 is a new shot, 1 one in the air, 2 one that is done. Where chance matters, the Rng
 * is copied first and the copy replays the expected draws.
 */
#include "game/shots/shots.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <optional>

#include "core/rng.hpp"
#include "formats/exe/weapon.hpp"
#include "game/objects/drones.hpp"
#include "game/world/world.hpp"
#include "support/game/objects/mechanism_kit.hpp"
#include "support/game/objects/use_path_kit.hpp"

namespace gw::ai {
namespace {

// Weapon rows: 0 plain, 1 no spread + quarter speed + long blast, 2 and 3
// dropped (class 59) numbered 108 and 61. In the kit's names `fire` is the
// damage at 0x0c, `impact` the range at 0x1c and `damage` the speed at 0x20.
WeaponTable shot_weapons() {
    return test::weapon_table({
        {.id_lo = 7, .id_hi = 3, .fire = 4.0f, .impact = 60.0f, .damage = 2.0f, .spread = 5.0f},
        {.id_lo = 8,
         .id_hi = 3,
         .fire = 1.0f,
         .impact = 30.0f,
         .damage = 8.0f,
         .spread = 5.0f,
         .word_68 = 0x400000,
         .word_6c = 0x0004'0A00,  // quarter speed (0x200), byte 0x6d bit 3 (0x800), byte 0x6e bit 2 (0x40000)
         .word_70 = 0x10200},
        {.id_lo = 108, .id_hi = 59, .impact = 50.0f, .damage = 1.0f},
        {.id_lo = 61, .id_hi = 59, .impact = 50.0f, .damage = 1.0f},
    });
}

TEST(FireShot, FillsTheShotFromTheWeaponRow) {
    const WeaponTable weapons = shot_weapons();
    struct Row {
        std::uint16_t weapon;
        float speed, blast;
        std::uint32_t homing;
        std::uint8_t whizz, slow, world_flag;
        bool scattered;
    };
    const Row rows[] = {
        {0, 2.0f, 210.0f, 0, 0, 0, 1, true},
        {1, 2.0f, 300.0f, 0, 1, 1, 0, false},  // no-spread bit: still three draws
        {2, 1.0f, 900.0f, 1, 0, 0, 1, false},  // no spread in the row
        {3, 1.0f, 900.0f, 1, 0, 0, 1, false},  // (61 - 59) * 300 + 300
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.weapon);
        objects::Drones d;
        d.rng = Rng::for_level(77);
        // Copied before the shot is fired, so apply_random_spread below sees the same three draws
        // that fire_shot used.
        Rng expected_rng = d.rng;
        // The aim has length 2, so the expected (0, 0, 1) for an unscattered shot also shows that
        // the direction is normalised.
        const Vec3 aim{0.0f, 0.0f, 2.0f};
        fire_shot(d, weapons, {1, 2, 3}, aim, row.weapon);
        ASSERT_EQ(d.shots.size(), 1u);
        // Three draws are spent even with a spread of zero, so the spread does not shift the
        // generator for what follows.
        EXPECT_EQ(d.rng.draws, 3u);
        const Shot& s = d.shots[0];
        const Vec3 dir = apply_random_spread(aim, row.scattered ? 5.0f : 0.0f, expected_rng);
        EXPECT_EQ(s.dir, dir);
        if (!row.scattered) {
            EXPECT_EQ(s.dir, (Vec3{0, 0, 1}));
        }
        EXPECT_EQ(s.pos, (Vec3{1, 2, 3}));
        EXPECT_EQ(s.speed, row.speed);
        EXPECT_EQ(s.blast, row.blast);
        EXPECT_EQ(s.homing, row.homing);
        EXPECT_EQ(s.homing_dir, row.homing ? dir : Vec3{});
        EXPECT_EQ(s.homing_delay, row.homing ? 100 : 0);
        EXPECT_EQ(s.whizz, row.whizz);
        EXPECT_EQ(s.slow_flag, row.slow);
        EXPECT_EQ(s.world_flag, row.world_flag);
        EXPECT_EQ(s.owner, -1);
        EXPECT_EQ(s.travelled, 0.0f);
        EXPECT_EQ(s.flight, 0);
        EXPECT_EQ(s.weapon, row.weapon);
    }
    objects::Drones d;
    // Weapon 4 is one past the last of the four rows: no shot is added and no draw is spent.
    fire_shot(d, weapons, {}, {0, 0, 1}, 4);
    EXPECT_TRUE(d.shots.empty());
    EXPECT_EQ(d.rng.draws, 0u);
}

// Builds a shot already in the air: flight 1 skips the shortened random first step, so the
// distances follow from speed and range alone.
Shot flying_shot(Vec3 pos, Vec3 dir, float speed, float range) {
    Shot s;
    s.pos = pos;
    s.dir = dir;
    s.speed = speed;
    s.range = range;
    s.flight = 1;
    return s;
}

// The fields are x, z, bottom, height and radius, so the second number is a depth and not a
// height. At 1000, 1000 it lies out of reach of the shots here.
const PlayerCylinder FAR_PLAYER{1000.0f, 1000.0f, 0.0f, 2.0f, 0.25f};

TEST(ShotStep, FirstStepFliesHalfToAllOfTheSpeedWithOneDraw) {
    for (std::uint32_t seed = 1; seed <= 40; ++seed) {
        Shot s = flying_shot({}, {1, 0, 0}, 4.0f, 1000.0f);
        s.flight = 0;
        Rng rng = Rng::for_level(seed), copy = rng;
        EXPECT_EQ(shot_step(s, nullptr, FAR_PLAYER, {0, 100, 0}, rng, {}, {}).kind, ShotHit::Kind::None);
        EXPECT_EQ(rng.draws, 1u);
        // A unit draw of 0.5 gives (0.25 + 0.5) * 4 = 3. The comparison is exact, so rtz_mul has
        // to stay: an ordinary product may differ in the last bit.
        const float g = (rtz_mul(copy.next_unit(), 0.5f) + 0.5f) * 4.0f;
        EXPECT_EQ(s.travelled, g);
        EXPECT_EQ(s.pos.x, g);
        EXPECT_GE(g, 2.0f);
        EXPECT_LE(g, 4.0f);
        EXPECT_EQ(s.flight, 1);
        shot_step(s, nullptr, FAR_PLAYER, {0, 100, 0}, rng, {}, {});
        EXPECT_EQ(rng.draws, 1u);
        EXPECT_EQ(s.pos.x, g + 4.0f);
    }
}

TEST(ShotStep, StopsPastItsRangeAndFliesOnlyTheRemainderOfTheLastStep) {
    Rng rng = Rng::for_level(3);
    Shot s = flying_shot({}, {1, 0, 0}, 3.0f, 7.5f);
    float limit_seen = -1.0f;
    Vec3 end_seen;
    // The breakable test doubles as a probe: it notes the segment end and the limit it is given
    // and reports no hit, so the flight goes on.
    const ShotBreakableTest spy = [&](const Vec3&, const Vec3& end, float limit) {
        limit_seen = limit;
        end_seen = end;
        return BreakablesHit{};
    };
    shot_step(s, nullptr, FAR_PLAYER, {}, rng, {}, spy);
    shot_step(s, nullptr, FAR_PLAYER, {}, rng, {}, spy);
    EXPECT_EQ(s.pos.x, 6.0f);
    // 9 > 7.5: only the remaining 1.5 is flown and tested.
    shot_step(s, nullptr, FAR_PLAYER, {}, rng, {}, spy);
    EXPECT_EQ(s.pos.x, 7.5f);
    EXPECT_EQ(end_seen.x, 7.5f);
    EXPECT_EQ(limit_seen, std::numeric_limits<float>::infinity());
    EXPECT_EQ(s.flight, 1);
    // Reset to a value no limit takes, so finding -1 afterwards proves that the breakable test was
    // not called.
    limit_seen = -1.0f;
    EXPECT_EQ(shot_step(s, nullptr, FAR_PLAYER, {}, rng, {}, spy).kind, ShotHit::Kind::None);
    EXPECT_EQ(s.flight, 2);
    EXPECT_EQ(limit_seen, -1.0f);  // past its range: nothing is tested
    EXPECT_EQ(shot_step(s, nullptr, FAR_PLAYER, {}, rng, {}, spy).kind, ShotHit::Kind::None);
    EXPECT_EQ(rng.draws, 0u);

    // A step shorter than 1.0 still tests a segment of length 1.0.
    Shot slow = flying_shot({}, {0, 0, 1}, 0.25f, 100.0f);
    shot_step(slow, nullptr, FAR_PLAYER, {}, rng, {}, spy);
    EXPECT_EQ(end_seen.z, 1.0f);
    EXPECT_EQ(slow.pos.z, 0.25f);
}

// The answers and their ties: a wall at x = 5 (t 0.5 along a 10 m step from
// the origin), a player whose cylinder meets the segment at a chosen t, and
// scripted guard and breakable tests.
TEST(ShotStep, AnswersTheFirstHitAndBreaksTiesAsTheTickDoes) {
    const auto wall = test::walled_world(5.0f);
    using K = ShotHit::Kind;
    struct Row {
        const char* name;
        bool world;
        std::optional<float> player;  // t where the cylinder is entered
        std::optional<float> guard;
        std::optional<float> breakable;
        K kind;
        float t;
    };
    // Floats hold these t values exactly, so the ties are real ties. The world wins over player
    // and guard, the player wins over the guard, and a breakable has to be strictly nearer than
    // the nearest of them.
    const Row rows[] = {
        {"nothing", false, {}, {}, {}, K::None, 0.0f},
        {"world", true, {}, {}, {}, K::World, 0.5f},
        {"player before the world", true, 0.25f, {}, {}, K::Player, 0.25f},
        {"world and player at once: the world", true, 0.5f, {}, {}, K::World, 0.5f},
        {"player behind the world", true, 0.75f, {}, {}, K::World, 0.5f},
        {"guard before everything", true, 0.5f, 0.25f, {}, K::TargetA, 0.25f},
        {"guard and world at once: the world", true, {}, 0.5f, {}, K::World, 0.5f},
        {"guard and player at once: the player", false, 0.25f, 0.25f, {}, K::Player, 0.25f},
        {"guard behind the player", false, 0.25f, 0.75f, {}, K::Player, 0.25f},
        {"breakable first", true, 0.5f, 0.25f, 0.125f, K::TargetB, 0.125f},
        {"breakable tied with the nearest: not taken", true, {}, 0.25f, 0.25f, K::TargetA, 0.25f},
        {"breakable alone", false, {}, {}, 0.75f, K::TargetB, 0.75f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Shot s = flying_shot({0, 1, 0}, {1, 0, 0}, 10.0f, 100.0f);
        s.damage = 6.5f;
        // A cylinder of radius 0.5 centred 0.5 beyond the entry point.
        const PlayerCylinder player =
            row.player ? PlayerCylinder{*row.player * 10.0f + 0.5f, 0.0f, 0.0f, 2.0f, 0.5f} : FAR_PLAYER;
        float limit = -1.0f;
        const ShotGuardTest guard = [&](const Vec3&, const Vec3&) {
            return row.guard ? NearestGuard{true, 3, 2, *row.guard} : NearestGuard{};
        };
        const ShotBreakableTest breakable = [&](const Vec3&, const Vec3&, float l) {
            limit = l;
            return row.breakable ? BreakablesHit{true, *row.breakable} : BreakablesHit{};
        };
        Rng rng = Rng::for_level(1);
        const ShotHit hit = shot_step(s, row.world ? wall.get() : nullptr, player, {0, 100, 0}, rng, guard, breakable);
        EXPECT_EQ(hit.kind, row.kind);
        // The breakable test receives the smallest t among world, player and guard as its limit.
        // With the wall at 0.5 and a guard at 0.25 the limit is 0.25.
        float nearest = std::numeric_limits<float>::infinity();
        for (const std::optional<float>& t :
             {row.world ? std::optional<float>(0.5f) : std::nullopt, row.player, row.guard})
            if (t) nearest = std::min(nearest, *t);
        EXPECT_EQ(limit, nearest);
        if (row.kind == K::None) {
            EXPECT_EQ(s.flight, 1);
            EXPECT_EQ(s.pos, (Vec3{10, 1, 0}));
            continue;
        }
        EXPECT_EQ(s.flight, 2);
        // A hit leaves pos at the start of the step, and hit.point tells where it landed. A miss
        // moves pos the whole 10.
        EXPECT_EQ(s.pos, (Vec3{0, 1, 0}));
        EXPECT_EQ(hit.point, (Vec3{row.t * 10.0f, 1.0f, 0.0f}));
        if (row.kind == K::Player) {
            EXPECT_EQ(hit.damage, 6.5f);
        }
        if (row.kind == K::TargetA) {
            EXPECT_EQ(hit.guard, 3u);
            EXPECT_EQ(hit.part, 2);
            // rest is the unflown part of the step: a guard at t 0.25 is met at x 2.5, which
            // leaves 7.5.
            EXPECT_EQ(hit.rest, (Vec3{10.0f - row.t * 10.0f, 0.0f, 0.0f}));
        }
    }
}

TEST(ShotStep, HitsAtTheStartFromInsideThePlayerWithinItsHeight) {
    struct Row {
        float y;
        bool hit;
    };
    // The cylinder spans y 0.5 to 2.5 and both ends count as inside. The start is 0.1 from the
    // axis, within the radius of 0.25, so a hit comes at t 0.
    for (const Row row : {Row{1.0f, true}, Row{0.5f, true}, Row{2.5f, true}, Row{0.25f, false}, Row{2.75f, false}}) {
        SCOPED_TRACE(row.y);
        Shot s = flying_shot({0, row.y, 0}, {0, 0, 1}, 2.0f, 100.0f);
        Rng rng;
        const ShotHit hit = shot_step(s, nullptr, {0.0f, 0.1f, 0.5f, 2.0f, 0.25f}, {}, rng, {}, {});
        EXPECT_EQ(hit.kind, row.hit ? ShotHit::Kind::Player : ShotHit::Kind::None);
        if (row.hit) {
            EXPECT_EQ(hit.point, (Vec3{0, row.y, 0}));
        }
    }
    // A vertical shot has no horizontal extent: inside the circle it hits at t 0, outside never.
    Rng rng;
    Shot down = flying_shot({0, 2, 0}, {0, -1, 0}, 1.0f, 100.0f);
    EXPECT_EQ(shot_step(down, nullptr, {0.1f, 0.0f, 0.0f, 2.0f, 0.25f}, {}, rng, {}, {}).kind, ShotHit::Kind::Player);
    Shot beside = flying_shot({0, 2, 0}, {0, -1, 0}, 1.0f, 100.0f);
    EXPECT_EQ(shot_step(beside, nullptr, {0.5f, 0.0f, 0.0f, 2.0f, 0.25f}, {}, rng, {}, {}).kind, ShotHit::Kind::None);
}

// The cylinder test in double precision, for comparison.
std::optional<double> reference_cylinder(const Vec3& s, const Vec3& e, const PlayerCylinder& c) {
    // Solves a*t^2 + b*t + cc = 0 for the point where the segment meets the circle in the xz
    // plane. cc is the squared distance to the axis less the squared radius, so a positive value
    // means the start is outside; otherwise t stays 0.
    const double dx = double(e.x) - s.x, dz = double(e.z) - s.z, ox = double(s.x) - c.x, oz = double(s.z) - c.z;
    const double a = dx * dx + dz * dz, cc = ox * ox + oz * oz - double(c.radius) * c.radius;
    double t = 0.0;
    if (cc > 0.0) {
        const double b = 2.0 * (dx * ox + dz * oz), disc = b * b - 4.0 * a * cc;
        // A near-zero a is a vertical segment: from outside it does not enter the circle, and a
        // would be the divisor below.
        if (a < 1e-12 || disc < 0.0) return std::nullopt;
        // The smaller root is the entry, the larger one the exit. A negative entry means the
        // circle lies behind the start.
        t = (-b - std::sqrt(disc)) / (2.0 * a);
    }
    if (t < 0.0 || t > 1.0) return std::nullopt;
    const double y = s.y + (double(e.y) - s.y) * t;
    // Only the height at the entry is tested, so a segment that enters above the top and sinks
    // below it later counts as a miss.
    if (y < c.bottom || y > double(c.bottom) + c.height) return std::nullopt;
    return t;
}

TEST(ShotStep, CylinderTestAgreesWithADoubleReference) {
    Rng r = Rng::for_level(2024);
    auto v = [&r](float scale) { return (r.next_unit() - 0.5f) * scale; };
    int hits = 0;
    for (int k = 0; k < 20000; ++k) {
        const Vec3 s{v(8), v(4) + 1.0f, v(8)}, e{v(8), v(4) + 1.0f, v(8)};
        // Short segments lose t to cancellation in single precision; they are the vertical cases above.
        if ((e.x - s.x) * (e.x - s.x) + (e.z - s.z) * (e.z - s.z) < 0.25f) continue;
        const PlayerCylinder c{v(2), v(2), v(1), 1.0f + r.next_unit(), 0.25f + r.next_unit()};
        const std::optional<float> got = shot_cylinder_hit(s, e, c);
        const std::optional<double> want = reference_cylinder(s, e, c);
        if (got.has_value() != want.has_value()) {
            // Only a graze or an end point on an edge may differ in single precision.
            const std::optional<float> near_a =
                shot_cylinder_hit(s, e, {c.x, c.z, c.bottom - 1e-3f, c.height + 2e-3f, c.radius + 1e-3f});
            const std::optional<float> near_b =
                shot_cylinder_hit(s, e, {c.x, c.z, c.bottom + 1e-3f, c.height - 2e-3f, c.radius - 1e-3f});
            // near_a is grown by 0.001 on every side and near_b shrunk by as much; the height
            // changes by 0.002 because the bottom moves too. If just one of them is hit, the
            // segment passes close to an edge and the disagreement is put down to rounding.
            EXPECT_NE(near_a.has_value(), near_b.has_value()) << k;
            continue;
        }
        if (!got) continue;
        ++hits;
        EXPECT_NEAR(*got, *want, 1e-3) << k;
    }
    // Keeps the loop from passing with hardly any hit compared.
    EXPECT_GT(hits, 1000);
}

TEST(ShotStep, ANearMissIsReportedOneTimeInFiveWithOneDraw) {
    int reported = 0, draws = 0;
    for (std::uint32_t seed = 1; seed <= 400; ++seed) {
        Shot s = flying_shot({0, 1, -10}, {0, 0, 1}, 20.0f, 100.0f);
        s.whizz = 1;
        Rng rng = Rng::for_level(seed), copy = rng;
        const ShotHit hit = shot_step(s, nullptr, FAR_PLAYER, {2.5f, 1.0f, 0.0f}, rng, {}, {});
        draws += static_cast<int>(rng.draws);
        ASSERT_EQ(rng.draws, 1u);
        copy.step();
        // 0x3333 is 13107, so 13108 of the 65536 low halves pass, about one in five. Over 400
        // seeds that makes about 80, inside the bounds of 50 and 120 below.
        const bool expected = (copy.b & 0xFFFFu) <= 0x3333u;
        EXPECT_EQ(hit.kind == ShotHit::Kind::NearMiss, expected);
        if (expected) {
            ++reported;
            EXPECT_EQ(hit.point, (Vec3{0, 1, 0}));
        }
    }
    EXPECT_EQ(draws, 400);
    EXPECT_GT(reported, 50);
    EXPECT_LT(reported, 120);
    // Beyond 3.0, or without the whizz flag: no draw.
    for (const auto& [whizz, listener] : {std::pair{1, Vec3{3.0f, 1.0f, 0.0f}}, std::pair{0, Vec3{1.0f, 1.0f, 0.0f}}}) {
        // The first listener stands at exactly 3.0 and still causes no draw, so the limit itself
        // is already out of reach.
        Shot s = flying_shot({0, 1, -10}, {0, 0, 1}, 20.0f, 100.0f);
        s.whizz = static_cast<std::uint8_t>(whizz);
        Rng rng;
        EXPECT_EQ(shot_step(s, nullptr, FAR_PLAYER, listener, rng, {}, {}).kind, ShotHit::Kind::None);
        EXPECT_EQ(rng.draws, 0u);
    }
}

TEST(ShotStep, AWorldAnswerPlacesThePassedSurfacesOnTheSegment) {
    const auto wall = test::walled_world(5.0f);
    Shot s = flying_shot({0, 1, 0}, {1, 0, 0}, 10.0f, 100.0f);
    Rng rng;
    const ShotHit hit = shot_step(s, wall.get(), FAR_PLAYER, {}, rng, {}, {});
    ASSERT_EQ(hit.kind, ShotHit::Kind::World);
    // The segment starts at x 0 and is 10 long, so a surface at fraction 0.5 lies at x 5.
    for (const WorldHitPoint& p : hit.world_hits) EXPECT_EQ(p.point.x, p.hit.fraction * 10.0f);
}

}  // namespace
}  // namespace gw::ai
