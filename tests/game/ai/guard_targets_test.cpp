// Targets among guards: the round-robin scan with its ray budget, against a
// plain reference over random scenes, and the cases that show its rules.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "game/ai/guard_targets.hpp"
#include "support/game/ai/ground_kit.hpp"

namespace gw::ai {
namespace {

using objects::Drone;
using test::GroundFake;

// A guard that can both attack and be hit. Its attack range of 100 only limits the scan once it
// has an opponent; without one the limit is 800.
Drone fighter(std::uint8_t team, Vec3 pos) {
    Drone g;
    g.in_play = 1;
    g.awake = 1;
    g.team = team;
    g.health = 10.0f;
    g.pos = pos;
    g.attack_range = 100.0f;
    return g;
}

// The scan written out plainly: candidates listed in scan order first, rays
// counted as they are spent.
GuardTargets reference(const std::vector<Drone>& gs, std::uint16_t& rays, const GroundFake& w) {
    const std::size_t n = gs.size();
    GuardTargets out;
    out.choices.resize(n);
    // All cursors are copied first, so guards that do not scan keep theirs unchanged.
    for (const Drone& g : gs) out.cursors.push_back(g.scan_cursor);
    // The line of sight runs 0.6 above both positions, and only walls can block it.
    const auto sees = [&](const Drone& a, const Drone& b) {
        return !GroundFake::crosses(w.walls, {a.pos.x, a.pos.y + 0.6f, a.pos.z}, {b.pos.x, b.pos.y + 0.6f, b.pos.z});
    };
    const auto can_be_hit = [](const Drone& c) {
        return c.awake == 1 && c.dead == 0 && c.health > 0.0f && c.untargetable == 0;
    };
    const auto pick = [&](std::size_t i, std::size_t k) {
        const Vec3 a = gs[i].pos, b = gs[k].pos;
        const float dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
        // The distance stored here is measured in three dimensions, while the range test in the
        // scan uses x and z alone.
        out.choices[i] = {1, k, b, std::sqrt(dx * dx + dy * dy + dz * dz), console_atan2(dx, dz)};
    };
    for (std::size_t i = 0; i < n; ++i) {
        const Drone& g = gs[i];
        if (g.in_play != 1 || g.team != 2) continue;
        // An index outside the list counts as no opponent. The signed type leaves room for -1,
        // which no candidate index can match.
        long opp = g.opponent && *g.opponent < n ? static_cast<long>(*g.opponent) : -1;
        bool keep = false;
        // This is 800 squared, the limit for a guard without an opponent.
        float range2 = 640000.0f;
        if (opp >= 0) {
            // The ray toward the opponent is spent before its condition is looked at, so even a
            // dead one costs a ray. The cast makes the counter wrap from 65535 to 0.
            rays = static_cast<std::uint16_t>(rays + 1);
            keep = sees(g, gs[static_cast<std::size_t>(opp)]) && can_be_hit(gs[static_cast<std::size_t>(opp)]);
            range2 = g.attack_range * g.attack_range;
        }
        std::vector<std::size_t> order;
        // The scan starts at the cursor, reduced to the list size, and visits every index once. A
        // cursor of 7 with three guards gives the order 1, 2, 0.
        for (std::size_t t = 0; t < n; ++t) order.push_back((out.cursors[i] % n + t) % n);
        // Read after the opponent's ray, so that ray does not use up the one allowed for the scan.
        const std::uint16_t r0 = rays;
        std::size_t last = order.back();
        bool chosen = false;
        for (const std::size_t k : order) {
            last = k;
            // Skipped entries still update the last index visited, so the cursor moves past them.
            if (k == i || static_cast<long>(k) == opp) continue;
            const Drone& c = gs[k];
            const float dx = c.pos.x - g.pos.x, dz = c.pos.z - g.pos.z;
            // A candidate that fails here costs no ray. The range is strict, so one at exactly the
            // limit is out.
            if (!can_be_hit(c) || c.team != 1 || !(dx * dx + dz * dz < range2)) continue;
            rays = static_cast<std::uint16_t>(rays + 1);
            if (sees(g, c)) {
                pick(i, k);
                chosen = true;
                break;
            }
            // One blocked ray ends the scan. After a wrap the counter is below its starting value,
            // so this test does not stop the loop and further candidates are tried.
            if (rays > r0) break;
        }
        // The next scan starts after the last index visited. If the whole list was passed, that is
        // the index where this scan began.
        out.cursors[i] = (last + 1) % n;
        // The current opponent is kept only when the scan finds no one else, and this is what
        // makes visible targets rotate.
        if (!chosen && keep) pick(i, static_cast<std::size_t>(opp));
    }
    return out;
}

TEST(GuardTargets, MatchesThePlainScanOverRandomScenes) {
    std::mt19937 rng(39);
    std::uniform_real_distribution<float> coord(-30.0f, 30.0f);
    std::uniform_int_distribution<int> pct(0, 99);
    for (int scene = 0; scene < 200; ++scene) {
        SCOPED_TRACE(scene);
        const std::size_t n = 2 + static_cast<std::size_t>(pct(rng) % 11);
        std::vector<Drone> gs;
        for (std::size_t i = 0; i < n; ++i) {
            // Teams run from 1 to 3. Team 2 attacks and team 1 is attacked, while team 3 should do
            // neither.
            Drone g = fighter(static_cast<std::uint8_t>(1 + pct(rng) % 3), {coord(rng), 0.0f, coord(rng)});
            g.in_play = pct(rng) < 90 ? 1 : 0;
            g.awake = pct(rng) < 85 ? 1 : 0;
            g.dead = pct(rng) < 10 ? 1 : 0;
            g.health = pct(rng) < 10 ? 0.0f : 5.0f;
            g.untargetable = pct(rng) < 10 ? 1 : 0;
            g.attack_range = static_cast<float>(pct(rng));
            // Cursors go up to 99 with at most 12 guards, so most scenes need the reduction to the
            // list size.
            g.scan_cursor = static_cast<std::uint64_t>(pct(rng));
            if (pct(rng) < 40) g.opponent = static_cast<std::uint64_t>(pct(rng) % (n + 2));  // past the end too
            gs.push_back(g);
        }
        GroundFake w;
        for (int k = pct(rng) % 4; k > 0; --k) w.walls.push_back({coord(rng)});
        // The reference works on its own copy of the guards and its own ray counter, so an error
        // in the tested code cannot leak into the expected values.
        std::vector<Drone> ref = gs;
        std::uint16_t rays = static_cast<std::uint16_t>(pct(rng) * 600), ref_rays = rays;
        // Each tick's result is applied before the next one, so the later ticks test cursors and
        // opponents that the scan itself produced.
        for (int tick = 0; tick < 50; ++tick) {
            const std::uint16_t before = rays;
            const GuardTargets got = pick_guard_targets(gs, rays, w);
            const GuardTargets want = reference(ref, ref_rays, w);
            ASSERT_EQ(got.choices, want.choices) << tick;
            ASSERT_EQ(got.cursors, want.cursors) << tick;
            ASSERT_EQ(rays, ref_rays) << tick;
            std::size_t attackers = 0;
            for (const Drone& g : gs) attackers += g.in_play == 1 && g.team == 2;
            // An attacker spends at most two rays a tick, one on its opponent and one on the scan.
            // With 12 guards that is 24 at most, so starting below 60000 the counter cannot wrap
            // and the difference stays valid.
            if (before < 60000) {
                ASSERT_LE(static_cast<std::size_t>(rays - before), 2 * attackers);
            }
            apply_guard_targets(gs, got);
            apply_guard_targets(ref, want);
        }
    }
}

TEST(GuardTargets, VisibleTargetsRotate) {
    std::vector<Drone> gs{fighter(2, {0, 0, 0}), fighter(1, {5, 0, 0}), fighter(1, {0, 0, 5}), fighter(1, {-5, 0, 0})};
    GroundFake w;
    std::uint16_t rays = 0;
    std::vector<std::uint64_t> picked;
    for (int tick = 0; tick < 4; ++tick) {
        const GuardTargets t = pick_guard_targets(gs, rays, w);
        apply_guard_targets(gs, t);
        ASSERT_TRUE(gs[0].opponent);
        picked.push_back(*gs[0].opponent);
    }
    // The kept opponent is replaced by the next visible one each tick.
    EXPECT_EQ(picked, (std::vector<std::uint64_t>{1, 2, 3, 1}));
    // The first tick has no opponent and spends one ray. Each later tick adds one for the opponent
    // and one for the new target.
    EXPECT_EQ(rays, 1 + 2 + 2 + 2);
    EXPECT_FALSE(gs[1].opponent);  // team 1 picks nothing
}

TEST(GuardTargets, EdgeCases) {
    GroundFake wall;
    // The wall stands at x = 2, so from the origin it hides everything at x = 5 and beyond but not
    // the guard at x = -5.
    wall.walls = {{2.0f}};
    {
        // No team-1 guard in range: no ray, the cursor goes round to where it started.
        std::vector<Drone> gs{fighter(1, {900, 0, 0}), fighter(2, {0, 0, 0}), fighter(1, {0, 0, 900})};
        // The value 7 in a list of three starts the scan at index 1. No candidate lies within 800,
        // so the cursor comes back as 1.
        gs[1].scan_cursor = 7;
        std::uint16_t rays = 5;
        const GuardTargets t = pick_guard_targets(gs, rays, wall);
        EXPECT_EQ(rays, 5);
        EXPECT_EQ(t.choices[1].chosen, 0u);
        EXPECT_EQ(t.cursors[1], 1u);
    }
    {
        // The opponent is hidden behind the wall; the one scan ray finds another target behind it too.
        std::vector<Drone> gs{fighter(2, {0, 0, 0}), fighter(1, {5, 0, 0}), fighter(1, {6, 0, 1}),
                              fighter(1, {-5, 0, 0})};
        gs[0].opponent = 1;
        gs[0].scan_cursor = 2;
        std::uint16_t rays = 0;
        GuardTargets t = pick_guard_targets(gs, rays, wall);
        EXPECT_EQ(t.choices[0].chosen, 0u);
        EXPECT_EQ(rays, 2);
        EXPECT_EQ(t.cursors[0], 3u);  // the next of the one candidate tried
        // Next tick the scan starts at the visible one and picks it.
        gs[0].scan_cursor = t.cursors[0];
        t = pick_guard_targets(gs, rays, wall);
        EXPECT_EQ(t.choices[0].target, 3u);
        EXPECT_FLOAT_EQ(t.choices[0].distance, 5.0f);
        EXPECT_FLOAT_EQ(t.choices[0].heading, console_atan2(-5.0f, 0.0f));
    }
    {
        // From 65535 the counter wraps: the ray budget is not spent, every blocked candidate is tried.
        std::vector<Drone> gs{fighter(2, {0, 0, 0}), fighter(1, {5, 0, 0}), fighter(1, {6, 0, 1}),
                              fighter(1, {7, 0, 0})};
        std::uint16_t rays = 65535;
        pick_guard_targets(gs, rays, wall);
        EXPECT_EQ(rays, 2);
        rays = 100;
        pick_guard_targets(gs, rays, wall);
        // Without a wrap the first blocked candidate ends the scan, so the same scene costs one
        // ray instead of three.
        EXPECT_EQ(rays, 101);
    }
    {
        // An opponent index past the list is none: no keep ray, full range.
        std::vector<Drone> gs{fighter(2, {0, 0, 0}), fighter(1, {500, 0, 0})};
        // The only candidate is 500 away, beyond the attack range of 100. It can be picked only if
        // the index 9 is ignored and the wider limit applies.
        gs[0].opponent = 9;
        std::uint16_t rays = 0;
        const GuardTargets t = pick_guard_targets(gs, rays, GroundFake{});
        EXPECT_EQ(rays, 1);
        EXPECT_EQ(t.choices[0].target, 1u);
    }
}

TEST(GuardTargets, CursorsAndApply) {
    std::vector<Drone> gs(4);
    for (std::size_t i = 0; i < gs.size(); ++i) gs[i].scan_cursor = 10 + i;
    EXPECT_EQ(collect_scan_cursors(gs, 1, 2), (std::vector<std::uint64_t>{11, 12}));
    // The count is cut off at the end of the list: nine cursors from index 3 yield one, and a
    // start at the end yields none.
    EXPECT_EQ(collect_scan_cursors(gs, 3, 9), (std::vector<std::uint64_t>{13}));
    EXPECT_TRUE(collect_scan_cursors(gs, 4, 1).empty());
    // This guard gets no choice below, so applying the result must clear its old opponent and not
    // leave it standing.
    gs[2].opponent = 1;
    GuardTargets t;
    t.choices.resize(4);
    t.choices[0] = {1, 3, {}, 0.0f, 0.0f};
    t.cursors = {1, 2, 3, 0};
    apply_guard_targets(gs, t);
    EXPECT_EQ(gs[0].opponent, std::optional<std::uint64_t>{3});
    EXPECT_FALSE(gs[2].opponent);
    EXPECT_EQ(gs[3].scan_cursor, 0u);
}

}  // namespace
}  // namespace gw::ai
