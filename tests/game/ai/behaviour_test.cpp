/*
 * Checks the decisions a drone makes: its default state, its answers to sounds, alarms and
 * explosives, joining a path, timing a burst and using cover. Tests set fields on a Drone, call
 * the function under test and compare the answer and the fields it changed. Level data reaches the
 * calls through TickRefs, which tests alter to get special cases. Table rows build a new drone and
 * level each time, while the longer tests reuse one drone, so the order of their calls matters.
 */
#include "game/ai/behaviour.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "core/console_math.hpp"
#include "support/game/ai/states/calm_kit.hpp"
#include "support/game/nav/plain_graph.hpp"

namespace gw::ai {
namespace {

using objects::Drone;

// Holds the level data together with the refs wired to it, so the data lives as long as the
// references to it.
struct WiredCalmLevel {
    test::CalmLevel level;
    TickRefs refs;
    WiredCalmLevel() { level.wire(refs); }
};

// A row default replaces the type's own unless bit 15 is set, and the alert remap works on the
// result. Type 5 with row 0x30 at alert 1.0 gives 0x56 for team 1 but keeps 0x30 for team 2. Type
// 4 with 0x8030 falls back to 0x08.
TEST(DefaultState, FollowsTheTypeRowThenTheTypeThenTheAlertRemap) {
    struct Row {
        const char* name;
        std::uint8_t type;
        std::uint16_t row_default;  // 0x8000: none
        float alert;
        std::uint8_t team;
        bool prop36;
        DroneState want;
    };
    // The remap needs alert 1.0: 0.9999999f is still below that as a float and leaves 0x30 alone.
    // Defaults such as 0x08, 0x85 and 0x42 stay the same at full alert.
    const Row rows[] = {
        {"type 2 calm", 2, 0x8000, 0.5f, 1, false, 0x29},
        {"type 2 alert team 1", 2, 0x8000, 1.0f, 1, false, 0x2A},
        {"type 2 alert team 2", 2, 0x8000, 1.0f, 2, false, 0x2A},
        {"row 0x30 alert team 1", 5, 0x30, 1.0f, 1, false, 0x56},
        {"row 0x30 alert team 2", 5, 0x30, 1.0f, 2, false, 0x30},
        {"row 0x30 just below alert", 5, 0x30, 0.9999999f, 1, false, 0x30},
        {"row with bit 15 falls back", 4, 0x8030, 0.0f, 1, false, 0x08},
        {"type 4 stays 0x08 when alert", 4, 0x8000, 1.0f, 1, false, 0x08},
        {"type 7 stays 0x85 when alert", 7, 0x8000, 1.0f, 1, false, 0x85},
        {"type 16 stays 0x37 when alert", 16, 0x8000, 1.0f, 1, false, 0x37},
        {"type 19", 19, 0x8000, 0.0f, 1, false, 0x30},
        {"type 22 alert", 22, 0x8000, 1.0f, 3, false, 0x56},
        {"type 24", 24, 0x8000, 0.0f, 1, false, 0x36},
        {"other type plain", 3, 0x8000, 0.0f, 1, false, 0x04},
        {"other type with property 36", 3, 0x8000, 0.0f, 1, true, 0x06},
        {"other type alert", 3, 0x8000, 1.0f, 1, true, 0x56},
        {"row 0x10 alert", 6, 0x10, 1.0f, 1, false, 0x12},
        {"row 0xA6 alert", 6, 0xA6, 1.0f, 1, false, 0xA7},
        {"row 0x42 stays", 6, 0x42, 1.0f, 1, false, 0x42},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        WiredCalmLevel l;
        l.level.rows = test::type_rows({{r.type, r.row_default}});
        Drone g;
        g.drone_type = r.type;
        g.alert = r.alert;
        g.team = r.team;
        if (r.prop36) test::set_property(g, 36);
        EXPECT_EQ(default_state(g, l.refs), r.want);
    }
    // Without rows at all, the type table answers.
    WiredCalmLevel l;
    l.refs.drone_type_rows = nullptr;
    Drone g;
    g.drone_type = 19;
    EXPECT_EQ(default_state(g, l.refs), 0x30);
}

TEST(HearOrAlarm, AnswersByMessageTypeDistanceAndAlert) {
    struct Row {
        const char* name;
        std::uint8_t message;
        std::uint8_t type;
        float dist;
        float alert;
        float share;
        std::uint32_t level;
        std::uint16_t voice;
        bool prop31;
        std::uint8_t engaged;
        std::optional<DroneState> want;
        std::uint32_t causes;
    };
    const std::uint32_t L = 0x7000007;
    // For type 3, a sound at 50.0 with alert 0.7 gives 0xA2, but at 50.01 only a special pair of
    // level and voice is answered, such as 0x700000C with voice 5. When near, a share of 0.21 is
    // enough by itself, while 0.2 with alert 0.66 gives nothing. For type 19 even a share of 1.0
    // does not help at alert 0.7.
    const Row rows[] = {
        {"alarm engages any type", 30, 3, 99.0f, 0.0f, 0.0f, L, 0, false, 0, 0x56, CAUSE_ALARM},
        {"alarm skips type 9", 30, 9, 1.0f, 1.0f, 0.0f, L, 0, true, 0, std::nullopt, 0},
        {"alarm skips type 18", 30, 18, 1.0f, 1.0f, 0.0f, L, 0, true, 0, std::nullopt, 0},
        {"sound without property 31", 20, 3, 1.0f, 1.0f, 1.0f, L, 0, false, 0, std::nullopt, 0},
        {"sound at 50.0 is near", 20, 3, 50.0f, 0.7f, 0.0f, L, 0, true, 0, 0xA2, 0},
        {"sound at 50.01 is far", 20, 3, 50.01f, 0.7f, 0.0f, L, 0, true, 0, std::nullopt, 0},
        {"far special voice engages", 20, 3, 50.01f, 0.0f, 0.0f, 0x700000C, 5, true, 0, 0x56, CAUSE_SOUND},
        {"far voice 6 on the other level", 20, 3, 80.0f, 0.0f, 0.0f, 0x700000D, 6, true, 0, 0x56, CAUSE_SOUND},
        {"far voice 4 on that level", 20, 3, 80.0f, 0.9f, 0.9f, 0x700000C, 4, true, 0, std::nullopt, 0},
        {"engaged guard ignores", 20, 3, 1.0f, 1.0f, 1.0f, L, 0, true, 1, std::nullopt, 0},
        {"share above 0.2", 20, 3, 10.0f, 0.0f, 0.21f, L, 0, true, 0, 0xA2, 0},
        {"share 0.2 and alert 0.66", 20, 3, 10.0f, 0.66f, 0.2f, L, 0, true, 0, std::nullopt, 0},
        {"type 19 alert 0.7", 20, 19, 10.0f, 0.7f, 1.0f, L, 0, true, 0, std::nullopt, 0},
        {"type 19 alert 0.71", 20, 19, 10.0f, 0.71f, 0.0f, L, 0, true, 0, 0x56, CAUSE_SOUND},
        {"type 22 special", 20, 22, 10.0f, 0.0f, 0.0f, 0x700000D, 5, true, 0, 0x56, CAUSE_SOUND},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        WiredCalmLevel l;
        l.refs.level_id = r.level;
        Drone g;
        g.drone_type = r.type;
        g.dist_to_player = r.dist;
        g.alert = r.alert;
        g.hearing_gain = r.share;
        g.voice = r.voice;
        g.engaged = r.engaged;
        if (r.prop31) test::set_property(g, 31);
        EXPECT_EQ(hear_or_alarm(g, l.refs, 0x04, r.message), r.want);
        EXPECT_EQ(g.alert_causes, r.causes);
        // Only answers that record a cause engage the drone. A 0xA2 answer has causes 0, so
        // engaged keeps its starting value, while the 0x56 rows must end at 1.
        EXPECT_EQ(g.engaged, r.causes != 0 ? 1 : r.engaged);
    }
}

TEST(HearOrAlarm, RecordsTheReturnEvenWhenItAnswersNoneUnlessHeld) {
    WiredCalmLevel l;
    Drone g;
    g.pos = {1.0f, 2.0f, 3.0f};
    EXPECT_EQ(hear_or_alarm(g, l.refs, 0x07, 20), std::nullopt);
    EXPECT_EQ(g.return_state, 0x07);
    EXPECT_EQ(g.return_point, (Vec3{1.0f, 2.0f - 0.6f, 3.0f}));
    // The hold protects the stored return, not the drone's reaction: the alarm still gives 0x56,
    // but state 0x05 and the new position must not replace 0x07 and x of 1.0.
    g.return_held = 1;
    g.pos = {9.0f, 9.0f, 9.0f};
    EXPECT_EQ(hear_or_alarm(g, l.refs, 0x05, 30), DroneState{0x56});
    EXPECT_EQ(g.return_state, 0x07);
    EXPECT_EQ(g.return_point.x, 1.0f);
    EXPECT_EQ(g.return_held, 1);
    // On level 0x7000014 a guard in 0x1B does not answer a sound.
    Drone q;
    test::set_property(q, 31);
    // With property 31 and full alert this drone does answer sounds, as the second call shows from
    // state 0x04 on the same level. The empty answer therefore comes from state 0x1B.
    q.alert = 1.0f;
    l.refs.level_id = LEVEL_QUIET_1B;
    EXPECT_EQ(hear_or_alarm(q, l.refs, 0x1B, 20), std::nullopt);
    EXPECT_EQ(hear_or_alarm(q, l.refs, 0x04, 20), DroneState{0xA2});
}

// Fleeing needs property 52, 58 or 59, a state that permits it and no flight already running. The
// request is cleared even when refused, so it cannot take effect later after a state change.
TEST(FleeExplosive, ConsumesTheRequestAndFleesOnlyWhereAllowed) {
    struct Row {
        const char* name;
        std::uint32_t prop;  // 0: none
        DroneState state;
        std::uint8_t retreat_cover;
        bool flees;
    };
    const Row rows[] = {
        {"no property", 0, 0x04, 0, false},     {"property 52", 52, 0x04, 0, true}, {"property 58", 58, 0x12, 0, true},
        {"property 59", 59, 0x56, 0, true},     {"state 0x28", 52, 0x28, 0, false}, {"state 0x2D", 52, 0x2D, 0, false},
        {"state 0x4A", 52, 0x4A, 0, false},     {"state 0x4B", 52, 0x4B, 0, false}, {"state 0x63", 52, 0x63, 0, false},
        {"state 0x53", 52, 0x53, 0, false},     {"state 0x55", 52, 0x55, 0, false}, {"state 0x56", 52, 0x56, 0, true},
        {"state 0x86", 52, 0x86, 0, false},     {"state 0x88", 52, 0x88, 0, false}, {"state 0x89", 52, 0x89, 0, true},
        {"flight running", 52, 0x04, 1, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        WiredCalmLevel l;
        Drone g;
        g.state = r.state;
        g.retreat_cover = r.retreat_cover;
        if (r.prop != 0) test::set_property(g, r.prop);
        // In order: the set mark, the point to flee from, the distance, the return state and the
        // timer. Return state 0 means none, so the 0x68 passed to the call is used.
        g.flee_request = {1, {4.0f, 0.0f, 5.0f}, 7.5f, 0, 321};
        flee_explosive(g, l.refs, 0x68);
        EXPECT_EQ(g.flee_request.set, 0u);
        EXPECT_EQ(g.state_request.has_value(), r.flees);
        if (r.flees) {
            EXPECT_EQ(*g.state_request, 0x86);
            EXPECT_EQ(g.retreat_from, (Vec3{4.0f, 0.0f, 5.0f}));
            EXPECT_EQ(g.retreat_dist, 7.5f);
            EXPECT_EQ(g.retreat_next_state, 0x68);  // the request named none
            EXPECT_EQ(g.retreat_timer, 321u);
            EXPECT_EQ(g.retreat_cover, 1);
        }
    }
    // The request's own return state wins over the fallback; an unset request does nothing.
    WiredCalmLevel l;
    Drone g;
    test::set_property(g, 52);
    g.flee_request = {1, {}, 1.0f, 0x12, 5};
    flee_explosive(g, l.refs, 0x56);
    EXPECT_EQ(g.retreat_next_state, 0x12);
    Drone h;
    test::set_property(h, 52);
    flee_explosive(h, l.refs, 0x56);
    EXPECT_FALSE(h.state_request.has_value());
}

TEST(PlayerTests, BehindAndTakeCoverNeedEveryCondition) {
    WiredCalmLevel l;
    Drone g;
    test::set_property(g, 67);
    g.alert = 0.5f;
    g.dist_to_player = 1.9f;
    g.facing = 0.0f;
    g.angle_to_player = 3.0f;
    g.seen = 1;
    g.player_armed = 1;
    g.player_facing_delta = 0.7f;
    EXPECT_TRUE(player_behind(g, l.refs));
    for (int miss = 0; miss < 6; ++miss) {
        // Each case starts from a copy of the passing drone, so exactly one condition is broken
        // and the false answer can be blamed on it.
        Drone h = g;
        switch (miss) {
            case 0: h.alert = 0.66f; break;
            case 1: h.dist_to_player = 2.0f; break;
            case 2: h.angle_to_player = 2.0f; break;
            case 3: h.seen = 0; break;
            case 4: h.player_armed = 0; break;
            // The passing value is 0.7, so a plain upper bound would let this negative one
            // through; the lower side has to be limited too.
            case 5: h.player_facing_delta = -0.79f; break;
        }
        EXPECT_FALSE(player_behind(h, l.refs)) << miss;
    }
    Drone c;
    test::set_property(c, 60);
    test::set_property(c, 81);
    c.dist_to_player = 5.9f;
    c.seen = 1;
    EXPECT_FALSE(may_take_cover(c, l.refs));  // unarmed player on an ordinary level
    l.refs.level_id = LEVEL_COVER_UNARMED_A;
    EXPECT_TRUE(may_take_cover(c, l.refs));
    c.dist_to_player = 6.0f;
    EXPECT_FALSE(may_take_cover(c, l.refs));
}

TEST(JoinPathHere, TakesTheNearestNodeUnderfootInAreaAndNodeOrder) {
    WiredCalmLevel l;
    NavGraph& nav = l.level.nav;
    const auto area = [](std::uint32_t flags, const std::vector<Vec3>& pts) {
        return test::plain_path(pts, {}, flags);
    };
    nav.paths = {area(0x04, {{0.2f, 0.0f, 0.0f}, {5, 0, 0}}), area(0x08, {{0.0f, 0.0f, 0.1f}}),
                 area(0x04, {{-0.2f, 0.0f, 0.0f}, {0.0f, 2.1f, 0.0f}})};
    Drone g;
    // Nodes are compared with the feet, 0.6 below pos, so this height puts the feet at 0.
    g.pos = {0.0f, 0.6f, 0.0f};
    g.stop_mark = 3;
    // Mask 4: area 0 node 0 and area 2 node 0 tie at 0.2; the first wins.
    ASSERT_TRUE(join_path_here(g, l.refs, 4));
    EXPECT_EQ(g.patrol_route->path_index, 0u);
    EXPECT_EQ(g.patrol_route->nodes.front(), 0);
    // Joining clears the stop mark. The failed join further down must keep its mark and leave the
    // route unset.
    EXPECT_FALSE(g.stop_mark.has_value());
    EXPECT_EQ(path_spot_here(g, nav, 8), (PathSpot{1, 0}));
    // Sharing one bit with the mask is enough for an area, so 0x0C searches all three, and area 1
    // at 0.1 beats the two nodes at 0.2.
    EXPECT_EQ(path_spot_here(g, nav, 0x0C), (PathSpot{1, 0}));
    // A node 2.1 above the feet is ignored even when it lies straight above.
    nav.paths = {area(0x04, {{0.0f, 2.1f, 0.0f}, {0.0f, -1.9f, 0.29f}})};
    // Node 1 is 1.9 below the feet and 0.29 to the side. It passes because height has its own
    // limit of 2.0 and is left out of the 0.3 distance.
    EXPECT_EQ(path_spot_here(g, nav, 4), (PathSpot{0, 1}));
    // 0.3 away is not near enough; nothing changes.
    nav.paths = {area(0x04, {{0.3f, 0.0f, 0.0f}})};
    Drone h;
    h.pos = {0.0f, 0.6f, 0.0f};
    h.stop_mark = 2;
    EXPECT_FALSE(join_path_here(h, l.refs, 4));
    EXPECT_EQ(h.stop_mark, 2);
    EXPECT_FALSE(h.patrol_route.has_value());
}

TEST(JoinPathHere, AgreesWithABruteForceSearch) {
    std::uint32_t seed = 99;
    const auto next = [&](float span) {
        // Unsigned overflow wraps, so the fixed seed gives the same graphs on every run. The top
        // 24 bits fit a float exactly and become a value from -span/2 up to, but not including,
        // span/2.
        seed = seed * 1664525u + 1013904223u;
        return (static_cast<float>(seed >> 8) / 16777216.0f - 0.5f) * span;
    };
    for (int trial = 0; trial < 400; ++trial) {
        NavGraph nav;
        const int areas = 1 + trial % 4;
        for (int a = 0; a < areas; ++a) {
            std::vector<Vec3> points;
            for (int n = 0; n < 6; ++n) {
                const float x = next(1.0f), y = next(6.0f);
                points.push_back({x, y, next(1.0f)});
            }
            // Areas with flag 0x08 drop out under mask 4. Trial 0 has a single area and it gets
            // 0x08, so the expected answer there is no spot at all.
            nav.paths.push_back(test::plain_path(points, {}, (trial + a) % 3 == 0 ? 0x08u : 0x04u));
        }
        Drone g;
        g.pos = {next(0.5f), 0.6f + next(1.0f), next(0.5f)};
        // The oracle in double precision over the same candidates.
        std::optional<PathSpot> want;
        // Starting at the limit lets one strict comparison do two jobs: nodes at 0.3 or more are
        // left out, and on a tie the earlier node stays.
        double best = 0.3;
        for (std::size_t a = 0; a < nav.paths.size(); ++a) {
            if ((nav.paths[a].flags & 4) == 0) continue;
            for (std::size_t n = 0; n < nav.paths[a].nodes.size(); ++n) {
                const Vec3 p = nav.paths[a].nodes[n].position();
                if (std::fabs(p.y - (g.pos.y - 0.6f)) > 2.0f) continue;
                const float dx = g.pos.x - p.x, dz = g.pos.z - p.z;
                const double d = std::sqrt(static_cast<double>(dx * dx + dz * dz));
                if (d < best) {
                    best = d;
                    want = PathSpot{a, static_cast<std::uint16_t>(n)};
                }
            }
        }
        EXPECT_EQ(path_spot_here(g, nav, 4), want) << trial;
    }
}

// Lengths are read as signed, so 0xFFFF is -1 and gives one shot. The tier scales a length of 8
// down to 3, 4 or 6, or leaves it at 8 for tier 5, while a length of 3 stays 3 even at tier 0.
TEST(StartBurst, ShotsPauseAndDrawsByWeaponLengthTierAndDistance) {
    struct Row {
        const char* name;
        std::uint32_t weapon;
        std::uint16_t length;
        std::int16_t pause;
        std::uint8_t tier;
        float dist;
        std::optional<std::int32_t> shots;  // none: drawn, 2..4 or 1..2
        std::uint64_t draws;
        std::optional<std::uint32_t> gap;  // none: from the draw
    };
    // At 3.9 the gap is a fixed 15 and at 31.0 a fixed 60, yet a draw is still counted. Leaving it
    // out would shift the later values of the random stream. Rows with a drawn shot count use two
    // draws.
    const Row rows[] = {
        {"8 shots tier 0 become 3", 3, 8, 0, 0, 3.9f, 3, 1, 15},
        {"8 shots tier 3 become 6", 3, 8, 0, 3, 31.0f, 6, 1, 60},
        {"8 shots tier 1 become 4", 3, 8, 0, 1, 3.9f, 4, 1, 15},
        {"8 shots tier 5 stay 8", 3, 8, 0, 5, 3.9f, 8, 1, 15},
        {"3 shots are not scaled", 3, 3, 0, 0, 3.9f, 3, 1, 15},
        {"negative length is one", 3, 0xFFFF, 0, 0, 3.9f, 1, 1, 15},
        {"length 1 is one", 3, 1, 0, 0, 3.9f, 1, 1, 15},
        {"weapon 6 length 1 draws", 6, 1, 0, 0, 3.9f, std::nullopt, 2, 15},
        {"weapon 6 length 5 does not", 6, 5, 0, 0, 3.9f, 5, 1, 15},
        {"weapon 10 negative length", 10, 0x8000, 0, 0, 3.9f, 1, 1, 15},
        {"weapon 15 coin", 15, 9, 0, 0, 40.0f, std::nullopt, 2, 60},
        {"outside the table", 99, 0, 0, 0, 3.9f, 1, 1, 15},
        {"mid range tier 2", 3, 2, 0, 2, 10.0f, 2, 1, std::nullopt},
        {"mid range tier 0", 3, 2, 0, 0, 30.0f, 2, 1, std::nullopt},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        WiredCalmLevel l;
        // Weapon 99 has no row, so the values go to row 0, while the drone still holds 99 and must
        // get a single shot.
        test::set_burst(l.level.weapons, r.weapon < 20 ? r.weapon : 0, r.length, r.pause);
        Drone g;
        g.held_weapon = r.weapon;
        g.fire_tier = r.tier;
        g.dist_to_player = r.dist;
        g.last_shot_tick = 1000;
        Rng rng = Rng::for_level(7);
        // Copied before the call, so it can replay the same draws and predict the results that the
        // table leaves open.
        Rng copy = rng;
        start_burst(g, &l.level.weapons, rng, 0);
        EXPECT_EQ(rng.draws, r.draws);
        if (r.shots) {
            EXPECT_EQ(g.burst_rounds, *r.shots);
        } else if (r.weapon == 15) {
            EXPECT_EQ(g.burst_rounds, static_cast<std::int32_t>(1 + copy.coin()));
        } else {
            EXPECT_EQ(g.burst_rounds, static_cast<std::int32_t>(2 + copy.below_int(3)));
        }
        std::uint32_t gap = 0;
        if (r.gap) {
            gap = *r.gap;
        } else {
            copy.step();
            static constexpr float BASE[5] = {74.7f, 59.85f, 45.0f, 29.7f, 14.85f};
            // At tier 2 a unit value of 0.5 gives 45.0 * 0.75 = 33.75, so a gap of 33. At tier 0 a
            // value of 0.9 gives about 70.9, cut to 60. The lookup needs a tier from 0 to 4; the
            // tier 5 row has a fixed gap and does not get here.
            const float v = BASE[r.tier] * (rtz_mul(copy.unit(), 0.5f) + 0.5f);
            gap = static_cast<std::uint32_t>(std::clamp(std::floor(v), 15.0f, 60.0f));
            EXPECT_GE(gap, 15u);
            EXPECT_LE(gap, 60u);
        }
        EXPECT_EQ(g.last_shot_tick, 1000 + gap);
        const bool heavy = r.weapon == 6 || r.weapon == 10 || r.weapon == 15;
        EXPECT_EQ(g.next_shot_tick, g.last_shot_tick + (heavy ? 60u : 0u));
    }
}

TEST(StartBurst, PauseFloorWrapAndAFarPastLastShot) {
    WiredCalmLevel l;
    test::set_burst(l.level.weapons, 3, 2, 25);
    test::set_burst(l.level.weapons, 14, 2, 90);
    Drone g;
    g.held_weapon = 3;
    g.dist_to_player = 1.0f;
    g.last_shot_tick = 100;
    Rng rng = Rng::for_level(1);
    start_burst(g, &l.level.weapons, rng, 50);
    EXPECT_EQ(g.next_shot_tick, 115u + 25u);
    start_burst(g, &l.level.weapons, rng, 100000);  // the last shot lies far in the past
    EXPECT_EQ(g.last_shot_tick, 130u);
    // 115 + 15 + 25 is only 155, so the next shot is raised to the current tick, while
    // last_shot_tick moves on by the gap alone.
    EXPECT_EQ(g.next_shot_tick, 100000u);
    g.held_weapon = 14;              // the larger of the row's pause and 60
    g.last_shot_tick = 0xFFFFFFF5u;  // wraps
    // 0xFFFFFFF5 is 11 short of the wrap, so adding 15 gives 4. The pause of 90 beats 60 and leads
    // to 94.
    start_burst(g, &l.level.weapons, rng, 0);
    EXPECT_EQ(g.last_shot_tick, 4u);
    EXPECT_EQ(g.next_shot_tick, 94u);
    // A negative row pause counts as 0 for an ordinary weapon.
    test::set_burst(l.level.weapons, 4, 2, -40);
    g.held_weapon = 4;
    g.last_shot_tick = 10;
    start_burst(g, &l.level.weapons, rng, 0);
    EXPECT_EQ(g.next_shot_tick, 25u);
    // No table at all: both fields read 0.
    start_burst(g, nullptr, rng, 0);
    EXPECT_EQ(g.burst_rounds, 1);
}

TEST(CoverRelease, DropsOnlyItsOwnClaimAndFacesThePoint) {
    Drone g;
    g.id = 4;
    g.cover_table.resize(3);
    g.cover_table[1] = {1, 4, 0x02};
    g.cover_table[2] = {1, 9, 0x02};
    g.cover_claim = 1;
    g.point_run = 1;
    g.in_cover = 1;
    release_cover(g);
    EXPECT_EQ(g.cover_table[1].claimed, 0u);
    EXPECT_FALSE(g.cover_claim.has_value());
    EXPECT_EQ(g.point_run, 0);
    EXPECT_EQ(g.in_cover, 0);
    g.cover_claim = 2;  // held by another guard: left alone
    release_cover(g);
    EXPECT_EQ(g.cover_table[2].claimed, 1u);
    g.cover_claim = 7;  // beyond the table: only the claim goes
    release_cover(g);
    EXPECT_FALSE(g.cover_claim.has_value());

    std::vector<CoverPoint> cover{test::cover_at({}, 0x04, {}), test::cover_at({}, 0x04, {})};
    cover[0].yaw = 1.0f;
    cover[1].corner = 1;
    Drone f;
    f.angle_to_player = -2.0f;
    f.cover_claim = 0;
    f.posture = 0;
    f.cover_move = 1;
    face_cover(f, &cover);
    // cover_move 1 aims a quarter turn off the point's yaw, 1.0 - 1.5707964 = -0.5707964, while
    // cover_move 2 takes the yaw itself.
    EXPECT_EQ(f.facing_goal, 1.0f + -1.5707964f);
    f.cover_move = 2;
    face_cover(f, &cover);
    EXPECT_EQ(f.facing_goal, 1.0f);
    f.posture = 4;
    face_cover(f, &cover);
    EXPECT_EQ(f.facing_goal, -2.0f);
    f.posture = 0;
    f.cover_claim = 1;
    // The goal still holds -2.0 from the posture case. Without this reset the corner check would
    // pass even if the call did nothing.
    f.facing_goal = 0.0f;
    face_cover(f, &cover);
    EXPECT_EQ(f.facing_goal, -2.0f);
    f.cover_claim = 5;
    // 0.5 matches none of the earlier results, so it shows that a claim past the two points leaves
    // the goal untouched.
    f.facing_goal = 0.5f;
    face_cover(f, &cover);
    EXPECT_EQ(f.facing_goal, 0.5f);
}

}  // namespace
}  // namespace gw::ai
