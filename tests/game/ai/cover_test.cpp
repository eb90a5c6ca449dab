/*
 * Checks how a guard picks, claims and uses cover, how it heads for AI points, and how a segment
 * is clipped against boxes. The guard tests build a small level, add points to it, set property
 * bits on a guard and call the code under test through the shared refs. Usability is the base: a
 * claim must fall on a point that passes the usability test, and cover actions then work on the
 * claimed point. Where a result depends on chance or on many points, a copied Rng or a plain loop
 * works out the expected answer. Calls change the guard, so their order within a test matters.
 */
#include "game/ai/cover.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <random>

#include "game/ai/behaviour.hpp"
#include "support/game/ai/states/calm_kit.hpp"

namespace gw::ai {
namespace {

using objects::Drone;

// A level with one row of five nodes along +x and a guard standing on node 0.
struct CoverLevel {
    test::CalmLevel level;
    TickRefs refs;
    Drone g;
    CoverLevel() {
        level.nav = test::row_graph(5);
        // Wiring happens once, here, yet the tests go on changing tables, types and cover points
        // and expect to see the effect. The refs must therefore reach the level's own data, not a
        // snapshot.
        level.wire(refs);
        g.id = 0;
        g.pos = {0.0f, 0.6f, 0.0f};
        // These defaults keep the ordinary refusals away: the target point is far from points near
        // the origin, a distance of 20 admits any class up to 20, and claim_cover refuses a guard
        // without bit 48.
        g.target_point = {100.0f, 0.0f, 100.0f};
        g.dist_to_player = 20.0f;
        test::set_property(g, 48);
    }
    // An ordinary point the guard may stand at (flags 0x04, move flags 0x02).
    void add(Vec3 pos, std::uint8_t cls, std::uint32_t move_flags = 0x02, std::uint32_t flags = 0x04) {
        // All five class slots get the same value, so a test need not care which slot is read.
        level.cover.push_back(test::cover_at(pos, flags, {cls, cls, cls, cls, cls}));
        // Entry i of the table belongs to cover point i, so both lists grow together. The fields
        // are claimed, holder and move flags, in that order.
        g.cover_table.push_back({0, 0, move_flags});
    }
};

// A family needs two flags of the point as well as bits of the guard. Flag 0x04 goes with families
// 0 and 1, 0x08 with 2 and 3; 0x40 goes with 0 and 2, 0x20 with 1 and 3. So 0x44 can admit family
// 0 only, while 0x6C holds all four flags and leaves the choice to the bits.
TEST(CoverMoves, FamiliesFollowBitsFlagsAndAnimations) {
    struct Row {
        const char* name;
        std::vector<std::uint32_t> bits;
        std::uint32_t flags;
        std::array<bool, 4> family;
        bool low_only;
    };
    // low_only is true when the point lacks 0x08 or the guard has bit 16: 0x44 and 0x24 give true,
    // and 0x48 gives false until bit 16 is set.
    const Row rows[] = {
        {"nothing", {}, 0x6C, {false, false, false, false}, false},
        {"family 0", {10, 15}, 0x44, {true, false, false, false}, true},
        {"family 0 needs 0x40", {10, 15}, 0x24, {false, false, false, false}, true},
        {"family 1", {12, 16}, 0x24, {false, true, false, false}, true},
        {"family 2", {11}, 0x48, {false, false, true, false}, false},
        {"family 3", {12}, 0x28, {false, false, false, true}, false},
        {"all four", {13, 12, 15}, 0x6C, {true, true, true, true}, false},
        {"bit 16 sets byte 4", {13, 16}, 0x48, {false, false, true, false}, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        CoverLevel l;
        // These four states are enough to allow all four families. The first three are what
        // posture_anim gives for postures 0, 1 and 2 in column 2 at move 1.
        l.level.tables = test::anim_tables_with({0x13, 0x15, 0x17, 0x1B});
        // A fresh guard, not the level's own, so that the bits of the row are the only ones the
        // test sets.
        Drone g;
        for (const std::uint32_t b : r.bits) test::set_property(g, b);
        const CoverMoves m = cover_moves(g, l.refs, r.flags);
        EXPECT_EQ(m.family, r.family);
        EXPECT_EQ(m.low_only, r.low_only);
    }
    // Without the animations nothing is allowed.
    CoverLevel l;
    Drone g;
    for (const std::uint32_t b : {10u, 12u, 15u}) test::set_property(g, b);
    EXPECT_EQ(cover_moves(g, l.refs, 0x6C).family, (std::array<bool, 4>{}));
    // A type of 16 descriptors cannot have bit #16: byte 4 only for points without 0x08.
    l.level.types = test::plain_property_types(16);
    test::set_property(g, 16);
    EXPECT_FALSE(cover_moves(g, l.refs, 0x08).low_only);
    EXPECT_TRUE(cover_moves(g, l.refs, 0x04).low_only);
}

// The answer is the kind of move: 1 for move flag 0x02, 2 for 0x04, 3 for a special point with
// 0x08, and 0 for a refusal. The hint narrows the search to one kind, with 0 taking any; the last
// argument asks for the strict search.
TEST(CoverUsable, RefusesInStepOrderAndAnswersTheKind) {
    CoverLevel l;
    l.add({10, 0, 0}, 1);               // 0: plain stand, move 0x02
    l.add({10, 0, 5}, 1, 0x04);         // 1: move 0x04 only
    l.add({10, 0, 9}, 1, 0x00);         // 2: no move family
    // Move flag 0x02 is present, so the refusal comes from the point's flags alone: without 0x04
    // there is no plain stand, and a guard with none of the family bits has nothing else to use.
    l.add({10, 0, 12}, 1, 0x02, 0x08);  // 3: no stand, no family
    l.add({10, 0, 15}, 1, 0x08);        // 4: special
    l.level.cover[4].corner = 1;
    l.add({10, 0, 18}, 1, 0x72);  // 5: stricter search allowed
    Drone& g = l.g;
    EXPECT_EQ(cover_usable(g, l.refs, 0, 0, false), 1);
    EXPECT_EQ(cover_usable(g, l.refs, 0, 2, false), 0);  // hint 2 needs 0x04
    EXPECT_EQ(cover_usable(g, l.refs, 1, 0, false), 2);
    EXPECT_EQ(cover_usable(g, l.refs, 1, 1, false), 0);
    EXPECT_EQ(cover_usable(g, l.refs, 2, 0, false), 0);
    EXPECT_EQ(cover_usable(g, l.refs, 3, 0, false), 0);
    EXPECT_EQ(cover_usable(g, l.refs, 4, 0, false), 0);  // needs bit #15
    test::set_property(g, 15);
    EXPECT_EQ(cover_usable(g, l.refs, 4, 0, false), 3);
    EXPECT_EQ(cover_usable(g, l.refs, 0, 0, true), 0);  // strict needs 0x70
    EXPECT_EQ(cover_usable(g, l.refs, 5, 0, true), 1);
    EXPECT_EQ(cover_usable(g, l.refs, 6, 0, false), 0);  // beyond the list
    // Too near the target point; too far with bit #68.
    g.target_point = {10.0f, 0.0f, 1.99f};
    EXPECT_EQ(cover_usable(g, l.refs, 0, 0, false), 0);
    g.target_point = {10.0f, 0.0f, 2.0f};
    EXPECT_EQ(cover_usable(g, l.refs, 0, 0, false), 1);
    test::set_property(g, 68);
    // The target is still 2 away. A range of 1 refuses it and 4/3 admits it, so the limit is not
    // the bare range; 1.5 times the range fits, as 4/3 * 1.5 = 2.
    g.engage_range = 1.0f;
    EXPECT_EQ(cover_usable(g, l.refs, 0, 0, false), 0);
    g.engage_range = 4.0f / 3.0f;
    EXPECT_EQ(cover_usable(g, l.refs, 0, 0, false), 1);
    // Crowding: another guard within 1.5, unless the guard is in cover; its own spot does not count.
    g.guard_spots = {{1, {10.0f, 0.0f, 0.0f}}, {1, {10.0f, 0.0f, 1.5f}}};
    EXPECT_EQ(cover_usable(g, l.refs, 0, 0, false), 0);
    g.guard_spots[1].flags = 0;
    EXPECT_EQ(cover_usable(g, l.refs, 0, 0, false), 1);
    g.guard_spots[1] = {1, {10.0f, 0.0f, 1.51f}};
    EXPECT_EQ(cover_usable(g, l.refs, 0, 0, false), 1);
    g.guard_spots[1] = {1, {10.0f, 0.0f, 0.5f}};
    g.in_cover = 1;
    EXPECT_EQ(cover_usable(g, l.refs, 0, 0, false), 1);
}

// Point 3 has the lowest class, 2, but lies in another area, and point 0 is taken. That leaves
// classes 3, 3 and 4, and the first 3 wins: index 1.
TEST(ClaimCover, TakesTheLowestClassFirstAmongEqualsAndRunsToIt) {
    CoverLevel l;
    l.add({3, 0, 4}, 5);
    l.add({3, 0, 5}, 3);
    l.add({3, 0, 6}, 3);
    l.add({3, 0, 7}, 2);
    l.level.cover[3].nav_links.area = 1;  // another area
    l.add({3, 0, 8}, 4);
    l.g.cover_table[0] = {1, 7, 0x02};  // claimed by guard 7
    l.g.cover_claim = 0;                // the guard's old claim is not its own entry
    ASSERT_TRUE(claim_cover(l.g, l.refs, false));
    EXPECT_EQ(l.g.cover_claim, 1u);
    EXPECT_EQ(l.g.cover_table[1].claimed, 1u);
    EXPECT_EQ(l.g.cover_table[1].holder, 0u);
    // Entry 0 is held by guard 7, so this guard must not free it when its own claim moves from 0
    // to 1.
    EXPECT_EQ(l.g.cover_table[0].claimed, 1u);
    EXPECT_EQ(l.g.cover_move, 1);
    EXPECT_EQ(l.g.goal_radius, 0.5f);
    EXPECT_EQ(l.g.point_run, 1);
    EXPECT_EQ(l.g.in_cover, 1);
    // One stand has two positions: the outer one becomes the running goal, and the inner one is
    // kept in cover_slot.
    const auto outer = l.level.cover[1].stand_point(0x02, true);
    const auto inner = l.level.cover[1].stand_point(0x02, false);
    EXPECT_EQ(l.g.goal, outer->position);
    EXPECT_EQ(l.g.cover_slot, inner->position);
    // Running already: true at once.
    EXPECT_TRUE(claim_cover(l.g, l.refs, false));
    EXPECT_EQ(l.g.cover_claim, 1u);
}

// The claim looks at the guards' spots through a sweep along x: it must pick
// the point the plain crowding test of each point picks. Spots stand exactly
// 1.5 along x from a point (crowded) or one float further (not), on either
// side, among spots far off, with the guard's own spot on a point.
TEST(ClaimCover, SweptCrowdingAgreesWithThePointByPointTest) {
    // The seed is fixed, but the standard leaves the algorithm of uniform_int_distribution to the
    // library, so scenes may differ between platforms. The test therefore compares two
    // computations instead of expecting fixed indices.
    std::mt19937 gen(37);
    std::uniform_int_distribution<int> coord(-6, 6), cls(1, 4), pick(0, 5);
    const float edge = 1.5f, past = std::nextafter(1.5f, 2.0f);
    int crowded_edges = 0;
    for (int scene = 0; scene < 150; ++scene) {
        SCOPED_TRACE(scene);
        CoverLevel l;
        for (int k = 0; k < 12; ++k)
            l.add({static_cast<float>(coord(gen)), 0.0f, static_cast<float>(coord(gen))},
                  static_cast<std::uint8_t>(cls(gen)));
        l.g.guard_spots.push_back({1, l.level.cover[0].position});  // its own spot
        for (int k = 0; k < 10; ++k) {
            // coord + 6 runs from 0 to 12, and the remainder folds 12 back to 0, which keeps the
            // index within the twelve points.
            const Vec3 at = l.level.cover[static_cast<std::size_t>(coord(gen) + 6) % 12].position;
            switch (pick(gen)) {
                case 0: l.g.guard_spots.push_back({1, {at.x + edge, at.y, at.z}}); break;
                case 1: l.g.guard_spots.push_back({1, {at.x - edge, at.y, at.z}}); break;
                case 2: l.g.guard_spots.push_back({1, {at.x + past, at.y, at.z}}); break;
                case 3: l.g.guard_spots.push_back({1, {at.x - past, at.y, at.z}}); break;
                case 4: l.g.guard_spots.push_back({0, at}); break;  // not standing there
                default:
                    l.g.guard_spots.push_back(
                        {1, {static_cast<float>(coord(gen)), 0.0f, static_cast<float>(coord(gen)) + 0.5f}});
                    break;
            }
        }
        // The expected choice must be worked out before claim_cover runs: a successful claim sets
        // in_cover, and that switches off the crowding test in cover_usable.
        std::optional<std::uint64_t> want;
        std::uint8_t want_class = 0;
        for (std::uint64_t i = 0; i < l.level.cover.size(); ++i) {
            const std::uint8_t c = l.level.cover[i].nav_links.node_class[0];
            // With >= a later point of equal class never replaces an earlier one, which is the tie
            // rule claim_cover has to follow.
            if (want && c >= want_class) continue;
            if (cover_usable(l.g, l.refs, i, 0, false) == 0) continue;
            want = i;
            want_class = c;
        }
        // Every point here has a plain stand and a far target, so crowding is the only reason left
        // for a 0. The sum counts all crowded points, not just those with a spot at the edge.
        for (std::uint64_t i = 0; i < l.level.cover.size(); ++i)
            crowded_edges += cover_usable(l.g, l.refs, i, 0, false) == 0 ? 1 : 0;
        ASSERT_EQ(claim_cover(l.g, l.refs, false), want.has_value());
        if (want) {
            EXPECT_EQ(l.g.cover_claim, want);
        }
    }
    // Guards against an empty test: of the 150 * 12 = 1800 points, more than 200 must really have
    // been refused.
    EXPECT_GT(crowded_edges, 200);
}

TEST(ClaimCover, RefusalsLeaveTheOldClaim) {
    CoverLevel l;
    l.add({3, 0, 4}, 5);
    // A table entry without a cover point behind it, held by this guard. It only serves to show
    // when the old claim is released.
    l.g.cover_table.push_back({1, 0, 0x02});
    l.g.cover_claim = 1;
    // The player 3 m away and seen: false, nothing released.
    l.g.seen = 1;
    l.g.dist_to_player = 3.0f;
    EXPECT_FALSE(claim_cover(l.g, l.refs, false));
    EXPECT_EQ(l.g.cover_claim, 1u);
    // The class must not exceed the player's distance: 5² > 4.9².
    l.g.seen = 0;
    l.g.dist_to_player = 4.9f;
    EXPECT_FALSE(claim_cover(l.g, l.refs, false));
    // 25 against 25: equality passes, so the point is claimed and the old entry is freed in the
    // same call.
    l.g.dist_to_player = 5.0f;
    EXPECT_TRUE(claim_cover(l.g, l.refs, false));
    EXPECT_EQ(l.g.cover_claim, 0u);
    EXPECT_EQ(l.g.cover_table[1].claimed, 0u);  // the old claim was released
    // Without bit #48, or without a node, false.
    CoverLevel m;
    m.add({3, 0, 4}, 1);
    m.g.bit_words = {};
    EXPECT_FALSE(claim_cover(m.g, m.refs, false));
    // The bit is put back first, so that the next refusal can come only from the missing node.
    test::set_property(m.g, 48);
    m.level.fake.links_ok = false;
    EXPECT_FALSE(claim_cover(m.g, m.refs, false));
}

TEST(ClaimCover, GoalRadiusBySpecialAndTheNearbyClaim) {
    // A corner of 0 is an ordinary point; 1 to 3 are special ones, which need move flag 0x08 and
    // bit 15 and are reached as move 3. Only 2 and 3 widen the goal radius to 1.0.
    for (const std::uint8_t special : {std::uint8_t{0}, std::uint8_t{1}, std::uint8_t{2}, std::uint8_t{3}}) {
        CoverLevel l;
        test::set_property(l.g, 15);
        l.add({3, 0, 4}, 1, special == 0 ? 0x02 : 0x08);
        l.level.cover[0].corner = special;
        ASSERT_TRUE(claim_cover(l.g, l.refs, false)) << int(special);
        EXPECT_EQ(l.g.goal_radius, special >= 2 ? 1.0f : 0.5f);
        EXPECT_EQ(l.g.cover_move, special == 0 ? 1 : 3);
    }
    CoverLevel l;
    test::set_property(l.g, 15);
    l.g.target_point = {0.0f, 0.0f, -50.0f};
    // The guard stands at the origin at the same height, so z is the distance: 2.1, 1.5 and 1.0.
    // The middle point must win, as the nearest one lacks the 0x70 flags.
    l.add({0, 0.6f, 2.1f}, 1, 0x72);
    l.add({0, 0.6f, 1.5f}, 1, 0x78);
    l.level.cover[1].corner = 2;
    l.add({0, 0.6f, 1.0f}, 1, 0x02);  // nearest but not for the strict search
    ASSERT_TRUE(claim_cover_nearby(l.g, l.refs));
    EXPECT_EQ(l.g.cover_claim, 1u);
    // Corner 2 would give a radius of 1.0 through claim_cover; the nearby claim keeps 0.5.
    EXPECT_EQ(l.g.goal_radius, 0.5f);
}

TEST(ClaimCover, AgreesWithABruteForceChoiceOverRandomCoverSets) {
    std::uint32_t seed = 4242;
    // Unsigned overflow wraps modulo 2^32 by definition. The low 8 bits are dropped because the
    // low bits of such a generator repeat after short periods.
    const auto next = [&](std::uint32_t n) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % n;
    };
    for (int trial = 0; trial < 300; ++trial) {
        CoverLevel l;
        // Distances run from 0 to 11 and classes from 0 to 9, so the squared comparison turns some
        // points away and lets others through.
        l.g.dist_to_player = static_cast<float>(next(12));
        const std::size_t count = 1 + next(12);
        for (std::size_t i = 0; i < count; ++i) {
            const auto cls = static_cast<std::uint8_t>(next(5) == 0 ? 0xFF : next(10));
            l.add({static_cast<float>(next(20)), 0.0f, static_cast<float>(next(20))}, cls, next(4) == 0 ? 0 : 0x02);
            l.level.cover.back().nav_links.area = next(5) == 0 ? 1 : 0;
            l.level.cover.back().nav_links.found = next(6) == 0 ? 0 : 1;
            if (next(5) == 0) l.g.cover_table.back().claimed = 1;
        }
        std::optional<std::uint64_t> want;
        // Classes are single bytes, so any real class is below this start value.
        int best = 1000;
        for (std::size_t i = 0; i < count; ++i) {
            const CoverPoint& p = l.level.cover[i];
            const int c = p.nav_links.node_class[0];
            if (p.nav_links.found == 0 || p.nav_links.area != 0 || l.g.cover_table[i].claimed != 0 || c == 0xFF) continue;
            // Comparing squares mirrors the rule under test: class 5 needs a distance of at least
            // 5. A tie on class keeps the earlier index.
            if (static_cast<float>(c * c) > l.g.dist_to_player * l.g.dist_to_player || c >= best) continue;
            if (cover_usable(l.g, l.refs, i, 0, false) == 0) continue;
            best = c;
            want = i;
        }
        EXPECT_EQ(claim_cover(l.g, l.refs, false), want.has_value()) << trial;
        // When nothing qualifies, want is empty and the fresh guard's claim must still be empty as
        // well.
        EXPECT_EQ(l.g.cover_claim, want) << trial;
    }
}

// Modes come from move flags 0x02, 0x04 and 0x08, and the highest one present wins: 0x06 gives
// mode 2 and 0x0E gives mode 3. The 0x70 flags alone give no position.
TEST(CoverSlot, OffsetsByModeAndSide) {
    CoverPoint p = test::cover_at({1.0f, 2.0f, 3.0f}, 0x04, {});
    p.offset_a = 0.5f;
    p.offset_b = 0.25f;
    p.yaw = 0.0f;  // sin 0, cos 1.0000001
    EXPECT_EQ(p.stand_point(0x00, true), std::nullopt);
    EXPECT_EQ(p.stand_point(0x70, true), std::nullopt);
    // The expected positions use the same cosine as the code, since it is not exactly 1 at yaw 0
    // and a literal 1 could differ in the last bit. In round numbers they are (0.3, 2, 2.5),
    // (1.25, 2, 2.9) and (1, 2, 1.9).
    const float co = console_cos(0.0f);
    const auto m1 = p.stand_point(0x02, true);
    EXPECT_EQ(m1->mode, 1u);
    EXPECT_EQ(m1->position, (Vec3{-0.5f * 0.0f + (-0.7f * co + 1.0f), 2.0f, -0.5f * co + 3.0f}));
    const auto m2 = p.stand_point(0x06, false);
    EXPECT_EQ(m2->mode, 2u);
    EXPECT_EQ(m2->position, (Vec3{0.25f * co + 1.0f, 2.0f, -0.1f * co + 3.0f}));
    const auto m3 = p.stand_point(0x0E, true);
    EXPECT_EQ(m3->mode, 3u);
    EXPECT_EQ(m3->position, (Vec3{1.0f, 2.0f, -1.1f * co + 3.0f}));
}

TEST(CoverAction, PostureTableRows) {
    struct Row {
        std::uint8_t posture, move, column;
        std::uint16_t want;
    };
    // In column 2, posture 0 has the same state for moves 0 and 1 (0x13) and another for moves 2
    // and 3 (0x14). Posture 9, beyond the 0 to 4 used elsewhere, still gets an answer, 0x0A.
    const Row rows[] = {
        {0, 0, 2, 0x13}, {0, 1, 2, 0x13}, {0, 2, 2, 0x14}, {0, 3, 2, 0x14}, {1, 1, 2, 0x15}, {1, 2, 2, 0x16},
        {2, 0, 2, 0x17}, {3, 2, 2, 0x1C}, {3, 1, 0, 0x1A}, {4, 1, 0, 0x11}, {9, 0, 2, 0x0A}, {2, 1, 3, 0x58},
        {1, 1, 5, 0x1A}, {0, 1, 5, 0x1A}, {4, 2, 5, 0x0A}, {0, 1, 4, 0x10},
    };
    // The casts to int matter for the message: a uint8_t would be printed as a character.
    for (const Row& r : rows)
        EXPECT_EQ(posture_anim(r.posture, r.move, r.column), r.want)
            << int(r.posture) << " " << int(r.move) << " " << int(r.column);
}

TEST(CoverAction, PostureChoicesAndTheirDraws) {
    CoverLevel l;
    l.level.tables = test::anim_tables_with({0x10, 0x11, 0x13, 0x15, 0x17, 0x1A, 0x1B, 0x0A, 0x58, 0x07});
    l.add({3, 0, 4}, 1, 0x02, 0x6C);
    l.g.cover_claim = 0;
    l.g.cover_move = 1;
    for (const std::uint32_t b : {13u, 12u, 15u}) test::set_property(l.g, b);
    // Kind 6 with families 2 and 3 allowed: one draw.
    Rng rng = Rng::for_level(3);
    // The copy is taken before the call, so it can repeat the same draws and predict the posture.
    Rng copy = rng;
    ASSERT_TRUE(cover_action(l.g, l.refs, rng, 6, 0x38));
    EXPECT_EQ(rng.draws, 1u);
    EXPECT_EQ(l.g.posture, 2 + copy.below_int(2));
    EXPECT_EQ(l.g.anim_request->then_state, 0x38);
    // Kind 7: one draw when the coin stops it, two when it picks.
    int stops = 0, picks = 0;
    for (std::uint32_t seed = 1; seed < 40; ++seed) {
        // Each seed starts from a new copy, because cover_action changes the posture and the
        // animation request.
        Drone g = l.g;
        g.posture = 4;
        g.dist_to_player = 9.0f;
        Rng r = Rng::for_level(seed);
        Rng c = r;
        const bool ok = cover_action(g, l.refs, r, 7, 0);
        // The first draw is the coin: with bit 0x8000 set the action stops. Otherwise the copy is
        // in step for the second draw, which indexes the candidates.
        c.step();
        if ((c.b & 0x8000u) != 0) {
            EXPECT_FALSE(ok);
            EXPECT_EQ(r.draws, 1u);
            ++stops;
        } else {
            EXPECT_EQ(r.draws, 2u);
            // The order is part of the result: families 2 and 3 come before 0 and 1, so a draw of
            // 0 means posture 2.
            const std::uint8_t cand[4] = {2, 3, 0, 1};
            EXPECT_EQ(g.posture, cand[c.below_int(4)]);
            ++picks;
        }
    }
    EXPECT_GT(stops, 0);
    EXPECT_GT(picks, 0);
    // No candidates: posture 4 after one draw (or a stop).
    CoverLevel n;
    n.level.tables = l.level.tables;
    // Flag 0x04 gives a plain stand but, with none of the family bits set on this guard, no
    // family, so the candidate list stays empty.
    n.add({3, 0, 4}, 1, 0x02, 0x04);
    n.g.cover_claim = 0;
    n.g.posture = 0;
    for (std::uint32_t seed = 1; seed < 10; ++seed) {
        Drone g = n.g;
        Rng r = Rng::for_level(seed);
        Rng c = r;
        c.step();
        const bool ok = cover_action(g, n.refs, r, 7, 0);
        EXPECT_EQ(r.draws, 1u);
        if ((c.b & 0x8000u) == 0) {
            EXPECT_TRUE(ok);
            EXPECT_EQ(g.posture, 4);
            // The state is looked up with the posture held before the call, 0, although the guard
            // already has posture 4 by now.
            EXPECT_EQ(g.anim_request->state, posture_anim(0, 0, 5));
        }
    }
    // Kind 6 without candidates takes posture 4 on a standing point, without a draw.
    Drone g = n.g;
    Rng r = Rng::for_level(1);
    EXPECT_TRUE(cover_action(g, n.refs, r, 6, 0));
    EXPECT_EQ(g.posture, 4);
    EXPECT_EQ(r.draws, 0u);
}

// On a special point, kinds 1, 4 and 6 request value_a. Kind 2 ends in 0x07 although value_b is
// 0x05, which the tables lack: 5 is the lacking value that is replaced instead of refused. Kinds 5
// and 7 do nothing.
TEST(CoverAction, SpecialPointsTakeTheirOwnStates) {
    CoverLevel l;
    l.level.tables = test::anim_tables_with({0x30, 0x07, 0x58});
    l.add({3, 0, 4}, 1, 0x08);
    l.level.cover[0].corner = 1;
    l.level.cover[0].value_a = 0x30;
    l.level.cover[0].value_b = 0x05;
    l.g.cover_claim = 0;
    Rng rng = Rng::for_level(1);
    struct Row {
        std::uint8_t kind;
        std::optional<std::uint16_t> want;
    };
    for (const Row r : {Row{1, 0x30}, Row{4, 0x30}, Row{6, 0x30}, Row{2, 0x07}, Row{3, 0x58}, Row{5, std::nullopt},
                        Row{7, std::nullopt}}) {
        Drone g = l.g;
        EXPECT_EQ(cover_action(g, l.refs, rng, r.kind, 0), r.want.has_value()) << int(r.kind);
        if (r.want) {
            EXPECT_EQ(g.anim_request->state, *r.want) << int(r.kind);
        }
    }
    l.level.cover[0].value_a = 0x31;  // lacking, not 5: fails
    Drone g = l.g;
    EXPECT_FALSE(cover_action(g, l.refs, rng, 1, 0));
    l.level.cover[0].value_a = 0x90;  // beyond the table's states: requested as it is
    EXPECT_TRUE(cover_action(g, l.refs, rng, 1, 0));
    // 0xFFFF also lies beyond the table, but unlike 0x90 it is refused and not requested.
    l.level.cover[0].value_a = 0xFFFF;
    EXPECT_FALSE(cover_action(g, l.refs, rng, 1, 0));
    g.cover_claim.reset();
    EXPECT_FALSE(cover_action(g, l.refs, rng, 3, 0));
    // No call on a special point may use up a random number, whatever the kind or the outcome.
    EXPECT_EQ(rng.draws, 0u);
}

// Team 3 asks for kind 2 and falls back to kind 1, while team 1 wants kind 0. Team 4 finds nothing
// until bit 86 leads it to the kind 8 point.
TEST(AiPoints, SeekChoosesTheKindAndGoToRemembersThePoint) {
    CoverLevel l;
    l.g.ai_point_radius = 30.0f;
    l.g.team = 3;
    l.level.points = {test::ai_point_at({4, 0.6f, 0}, 1, 0.0f, 0.5f), test::ai_point_at({2, 0.6f, 0}, 8, 0.0f, 1.25f)};
    ASSERT_TRUE(seek_ai_point(l.g, l.refs));  // no kind-2 point: kind 1
    EXPECT_EQ(l.g.goal, (Vec3{4, 0.6f, 0}));
    EXPECT_EQ(l.g.goal_radius, 2.0f);
    EXPECT_EQ(l.level.fake.calls[0], "ai_point_pick 2");
    EXPECT_EQ(l.level.fake.calls[1], "ai_point_pick 1");
    Drone t = l.g;
    t.team = 1;  // kind 0: none here
    EXPECT_FALSE(seek_ai_point(t, l.refs));
    t.team = 4;
    EXPECT_FALSE(seek_ai_point(t, l.refs));
    test::set_property(t, 86);
    EXPECT_TRUE(seek_ai_point(t, l.refs));
    EXPECT_EQ(t.goal, (Vec3{2, 0.6f, 0}));

    Drone g = l.g;
    ASSERT_TRUE(go_to_ai_point(g, l.refs));
    EXPECT_EQ(g.goal_radius, 0.0f);  // kept at 0: the goal test never reports arrival
    ASSERT_TRUE(g.ai_point_memory.has_value());
    EXPECT_EQ(g.ai_point_memory->position, (Vec3{2, 0.6f, 0}));
    EXPECT_EQ(g.point_facing, 1.25f);
    l.level.points.clear();  // remembered: no new search
    EXPECT_TRUE(go_to_ai_point(g, l.refs));
    EXPECT_EQ(g.goal, (Vec3{2, 0.6f, 0}));

    // Copied from the level's guard, which has no remembered point. The list is empty by now, so
    // the first search goes straight to state 0x1F; with a point present, 0x1F is put off until
    // after arrival.
    Drone s = l.g;
    begin_ai_point_search(s, l.refs);
    EXPECT_EQ(s.state_request, 0x1F);
    l.level.points = {test::ai_point_at({4, 0.6f, 0}, 2, 1.0f)};
    begin_ai_point_search(s, l.refs);
    EXPECT_EQ(s.state_request, 0x28);
    EXPECT_EQ(s.after_arrival_state, 0x1F);
}

// The slab clip in double precision, for comparison.
std::optional<BoxHit> box_hit_double(Vec3 start, Vec3 dir, std::span<const AiBox> boxes) {
    // Boxes are tried in list order and the first one hit is returned, even if a later one lies
    // nearer along the segment.
    for (const AiBox& b : boxes) {
        // The part of the segment still inside all slabs so far, as fractions of dir. A start
        // inside the box leaves lo at 0.
        double lo = 0.0, hi = 1.0;
        bool hit = true;
        for (std::size_t k = 0; k < 3 && hit; ++k) {
            const double ax = b.axes[k].x, ay = b.axes[k].y, az = b.axes[k].z;
            const double len = std::sqrt(ax * ax + ay * ay + az * az);
            // A zero axis has no direction to divide by. Skipping it leaves the box unbounded that
            // way.
            if (len == 0.0) continue;
            const double s =
                ((start.x - b.centre.x) * ax + (start.y - b.centre.y) * ay + (start.z - b.centre.z) * az) / len;
            const double v = (dir.x * ax + dir.y * ay + dir.z * az) / len;
            const double h = b.half[k];
            // A segment parallel to the slab would divide by nearly zero; it either lies between
            // the two faces all along or misses the box.
            if (std::fabs(v) < 1e-12) {
                hit = std::fabs(s) <= h;
                continue;
            }
            // Example: start -3, length 4 and half 1 give t0 = (-1 + 3) / 4 = 0.5 and t1 = (1 + 3)
            // / 4 = 1, so the hit is at 0.5. A negative v swaps entry and exit.
            double t0 = (-h - s) / v, t1 = (h - s) / v;
            if (t0 > t1) std::swap(t0, t1);
            lo = std::max(lo, t0);
            hi = std::min(hi, t1);
            hit = lo <= hi;
        }
        if (hit) return BoxHit{b.id, static_cast<float>(lo)};
    }
    return std::nullopt;
}

TEST(BoxSegmentHit, AgreesWithADoublePrecisionSlabClip) {
    AiBox unit;
    // The axes have lengths 2, 1 and 0.5 on purpose: only the direction may count, so the box
    // still reaches 1 each way.
    unit.axes = {Vec3{2, 0, 0}, Vec3{0, 1, 0}, Vec3{0, 0, 0.5f}};
    unit.centre = {0, 0, 0};
    unit.half = {1, 1, 1};
    unit.id = 7;
    const AiBox boxes[] = {unit};
    EXPECT_EQ(box_segment_hit({-3, 0, 0}, {4, 0, 0}, boxes), (BoxHit{7, 0.5f}));
    EXPECT_EQ(box_segment_hit({-3, 0, 0}, {1, 0, 0}, boxes), std::nullopt);                 // stops short
    EXPECT_EQ(box_segment_hit({0, 0, 0}, {9, 0, 0}, boxes), (BoxHit{7, 0.0f}));             // starts inside
    EXPECT_EQ(box_segment_hit({-3, 1.0f, 0}, {6, 0, 0}, boxes), (BoxHit{7, 2.0f / 6.0f}));  // grazes a face
    EXPECT_EQ(box_segment_hit({-3, 1.01f, 0}, {6, 0, 0}, boxes), std::nullopt);
    AiBox flat = unit;
    flat.axes[2] = {0, 0, 0};  // a zero axis is skipped
    flat.id = 9;
    const AiBox two[] = {flat, unit};
    // z 50 is far outside the unit box, so the hit belongs to the flat one, at t = 2 / 6.
    EXPECT_EQ(box_segment_hit({-3, 0, 50}, {6, 0, 0}, two), (BoxHit{9, 1.0f / 3.0f}));

    std::uint32_t seed = 77;
    const auto next = [&](float span) {
        // The 24 bits kept fit a float exactly and give a fraction from 0 up to but not including
        // 1. After the shift, next(10) runs from -5 to 5.
        seed = seed * 1664525u + 1013904223u;
        return (static_cast<float>(seed >> 8) / 16777216.0f - 0.5f) * span;
    };
    int hits = 0;
    for (int trial = 0; trial < 2000; ++trial) {
        std::vector<AiBox> set(1 + trial % 4);
        for (std::size_t i = 0; i < set.size(); ++i) {
            const float a = next(6.3f);
            // Three perpendicular unit axes turned by a around y; the span of 6.3 covers about a
            // full turn.
            set[i].axes = {Vec3{std::cos(a), 0, std::sin(a)}, Vec3{0, 1, 0}, Vec3{-std::sin(a), 0, std::cos(a)}};
            set[i].centre = {next(10), next(4), next(10)};
            set[i].half = {0.2f + std::fabs(next(3)), 0.2f + std::fabs(next(3)), 0.2f + std::fabs(next(3))};
            // Numbering by position makes a wrong choice among overlapping boxes show up in the id
            // check.
            set[i].id = static_cast<std::uint16_t>(i + 1);
        }
        const Vec3 s{next(16), next(6), next(16)}, d{next(20), next(4), next(20)};
        const auto got = box_segment_hit(s, d, set), want = box_hit_double(s, d, set);
        ASSERT_EQ(got.has_value(), want.has_value()) << trial;
        if (got) {
            ++hits;
            EXPECT_EQ(got->id, want->id) << trial;
            EXPECT_NEAR(got->t, want->t, 1e-4f) << trial;
        }
    }
    // Without enough hits the loop would compare little more than misses.
    EXPECT_GT(hits, 100);
}

}  // namespace
}  // namespace gw::ai
