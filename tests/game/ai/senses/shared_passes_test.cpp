// The shared passes that decide what guards know: alarms and the view of the
// player, awareness (waiters, aim, crowding, sight, reactions, partners) and
// hearing with the alarm broadcast, shouts, threats, pairing and activators.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <random>

#include "core/switches.hpp"
#include "game/ai/senses/alarm_view.hpp"
#include "game/ai/senses/awareness.hpp"
#include "game/ai/senses/hearing.hpp"
#include "game/ai/senses/perception.hpp"
#include "game/ai/senses/sight.hpp"
#include "game/tick/tick_passes.hpp"
#include "support/game/ai/guard_kit.hpp"
#include "support/game/ai/guard_worlds.hpp"
#include "support/game/ai/states/fake_brain.hpp"
#include "support/game/tick/tick_kit.hpp"
#include "support/game/world/cel_graph_kit.hpp"

namespace gw::ai {
namespace {

using objects::Drone;

// A level with the flat world, a brain that answers nothing, and property
// tables in which property k is bit k.
struct PassLevel {
    // refs points at the types and brain members of this same object, so a PassLevel has to stay
    // where it was built: after a move the pointers would still lead to the old one.
    std::unique_ptr<test::TickLevel> level = test::empty_level_refs();
    DroneTypes types = test::plain_property_types();
    test::FakeBrain brain;
    Drones d;

    // The level number goes into both refs and the Drones, since the passes receive both; a test
    // that changes one by hand has to change the other.
    explicit PassLevel(std::uint32_t level_id = 0x7000001) {
        level->refs.drone_types = &types;
        level->refs.state_handlers = &brain;
        level->refs.level_id = level_id;
        // State 0 takes the messages under test, so each delivery is one call.
        for (const DroneMsg m : {DroneMsg::SoundHeard, DroneMsg::ScriptSound21, DroneMsg::ScriptSound22,
                                 DroneMsg::Alarm, DroneMsg::PartnerAlert})
            brain.on(test::BrainRow(0, m));
        d.level_id = level_id;
    }
    // The third argument is the cell graph. It is null here, so the tests of the player's light
    // build their own arguments with a graph.
    TickArgs args() const { return {level->refs, level->view, nullptr}; }
    // Keeps id equal to the guard's index, which the partner tests rely on when they compare
    // indices. Use the returned reference only until the next add, because growing the list may
    // move the guards.
    Drone& add(Vec3 pos) {
        d.guards.push_back(test::guard_at(pos, d.guards.size() + 1));
        d.guards.back().id = d.guards.size() - 1;
        return d.guards.back();
    }
    // Counts deliveries of m to state code made at depth 0; calls the brain recorded at a greater
    // depth are left out, so one delivery counts once.
    std::size_t count(DroneMsg m) const {
        return static_cast<std::size_t>(std::ranges::count_if(brain.calls(), [m](const test::BrainCall& c) {
            return c.depth == 0 && c.hook == test::BrainHook::StateCode && c.msg == m;
        }));
    }
};

// Channel 164 stays on throughout, yet level 3 lasts for ticks 0 to 57 only: the counter runs out
// and does not start again while the channel is held. Channel 55, switched on at tick 100, then
// gives level 1.
TEST(AlarmCounters, HighAlarmHoldsFor58TicksThenTheOtherChannelsDecide) {
    PassLevel p(0x7000005);
    p.d.channels.values[164] = 1;
    std::vector<std::uint32_t> words;
    for (int t = 0; t < 700; ++t) {
        if (t == 100) p.d.channels.values[55] = 1;
        // Cleared before each pass, so a recorded word is what that tick wrote and not a level
        // left over from the tick before.
        p.d.alert_level = 0;
        alarm_view_pass(p.d, p.args());
        words.push_back(p.d.alert_level);
    }
    EXPECT_EQ(std::count(words.begin(), words.begin() + 58, 3u), 58);
    EXPECT_EQ(words[58], 0u);
    EXPECT_EQ(words[99], 0u);
    // The channel-55 counter then runs 598 ticks of alarm (0 -> 2, then 2..598 pass the limit).
    EXPECT_EQ(std::count(words.begin() + 100, words.end(), 1u), 598);
    // The alarm starts at index 100 and lasts 598 ticks, so 100 + 598 - 1 = 697 is the last index
    // with level 1.
    EXPECT_EQ(words[697], 1u);
    EXPECT_EQ(words[698], 0u);

    // 0xFFFF marks a counter as disabled: stepping it with the channel on reports no alarm and
    // leaves the value alone, where an ordinary increment would wrap it to 0 and arm it again.
    std::uint16_t disabled = 0xFFFF;
    for (int t = 0; t < 5; ++t) EXPECT_FALSE(alarm_counter_step(disabled, true, 599));
    EXPECT_EQ(disabled, 0xFFFF);
    // A counter at 0 needs its channel to start; with the channel off it neither counts nor
    // reports an alarm.
    std::uint16_t armed = 0;
    EXPECT_FALSE(alarm_counter_step(armed, false, 599));
    EXPECT_EQ(armed, 0);
}

// Channel 164 is on, but its disabled counter yields no level 3, so the decision falls to channel
// 97. The first step of that counter goes from 0 straight to 2.
TEST(AlarmCounters, ADisabledCounterPassesToTheNextRule) {
    PassLevel p(0x7000005);
    p.d.high_alarm_counter = 0xFFFF;
    p.d.channels.values[164] = 1;
    p.d.channels.values[97] = 1;
    alarm_view_pass(p.d, p.args());
    EXPECT_EQ(p.d.alert_level, 1u);
    EXPECT_EQ(p.d.alarm_counter_97, 2);
    EXPECT_EQ(p.d.high_alarm_counter, 0xFFFF);
}

TEST(CalmFlag, IsSetOnlyWithoutAnAlertGuardNearAndWithoutADozingOne) {
    struct Row {
        const char* name;
        std::uint8_t awake, team, dead;
        float dist, alert;
        std::uint32_t calm;
    };
    // The rows pin both edges: an alert guard of team 1 breaks the calm at 29.9 but not at exactly
    // 30. A dozing guard breaks it even at distance 50, unless it is dead.
    const Row rows[] = {
        {"quiet guard", 1, 1, 0, 10, 0.5f, 1},     {"alert guard near", 1, 1, 0, 29.9f, 1.0f, 0},
        {"alert guard far", 1, 1, 0, 30, 1.0f, 1}, {"alert other side", 1, 2, 0, 10, 1.0f, 1},
        {"dozing guard", 0, 1, 0, 50, 0, 0},       {"dead dozing guard", 0, 1, 1, 50, 0, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        PassLevel p;
        Drone& g = p.add({0, 0, 0});
        g.awake = row.awake;
        g.team = row.team;
        g.dead = row.dead;
        // Set by hand: the pass overwrites the distance only once the view is fresh, which takes
        // until frame 15.
        g.dist_to_player = row.dist;
        g.alert = row.alert;
        alarm_view_pass(p.d, p.args());
        EXPECT_EQ(p.d.calm, row.calm);
    }
}

// The rotation resumes behind the point where it last stopped. Tick 1 rates points 0, 1 and 2 and
// stops at 2, leaving the cursor at 3. Tick 6 rates 3, 4, 5, 6, 0, 1 and 2, which is all seven,
// and the cursor ends at 3 again.
TEST(CoverRotation, RatesEveryFifthTickAndStopsAtTheFirstGoodPoint) {
    PassLevel p;
    // Corners facing +z: the one at index 2 faces the player at the origin.
    std::vector<CoverPoint> points(7);
    for (std::size_t i = 0; i < points.size(); ++i) {
        points[i].corner = 1;
        points[i].position = {static_cast<float>(i) * 3.0f, 0.0f, -20.0f};
        points[i].yaw = i == 2 ? 0.3f : 3.1415927f;
    }
    p.level->refs.cover_points = &points;
    // The list already has the right size and each code holds a marker, so a code that differs
    // from 0xDEAD after the pass was rated in that pass.
    p.d.cover_states.assign(points.size(), CoverState{std::nullopt, 0xDEAD});
    std::vector<int> rated_ticks;
    for (int t = 1; t <= 10; ++t) {
        // The marker is painted again each tick; otherwise the codes from tick 1 would count as
        // rated in the ticks after it.
        for (CoverState& s : p.d.cover_states) s.code = 0xDEAD;
        alarm_view_pass(p.d, p.args());
        ASSERT_EQ(p.d.cover_states.size(), 7u);
        const auto rated =
            std::ranges::count_if(p.d.cover_states, [](const CoverState& s) { return s.code != 0xDEAD; });
        if (rated == 0) continue;
        rated_ticks.push_back(t);
        EXPECT_EQ(p.d.cover_cursor, 3u);
        EXPECT_EQ(p.d.cover_states[2].code, 0x48u);
        EXPECT_EQ(rated, rated_ticks.size() == 1 ? 3 : 7);
    }
    EXPECT_EQ(rated_ticks, (std::vector<int>{1, 6}));

    // Without cover points the rotation must neither create states nor move its cursor. Twelve
    // ticks span more than one interval of five, so a rating tick is sure to come up.
    PassLevel none;
    for (int t = 0; t < 12; ++t) alarm_view_pass(none.d, none.args());
    EXPECT_TRUE(none.d.cover_states.empty());
    EXPECT_EQ(none.d.cover_cursor, 0u);
}

TEST(GuardView, StartsAtFrame15AndFillsAwakeGuardsOnly) {
    PassLevel p;
    p.level->view.body_pos = {3, 0, 4};
    Drone& g = p.add({0, 0, 0});
    g.reaction_done = 1;
    Drone& dozing = p.add({1, 0, 0});
    dozing.awake = 0;
    // Frame 14 is the last one before the view starts: the distance stays 0 and reaction_done
    // keeps the 1 set above, so the pass has not touched the guard.
    p.d.frame_counter = 14;
    alarm_view_pass(p.d, p.args());
    EXPECT_EQ(p.d.guards[0].dist_to_player, 0.0f);
    EXPECT_EQ(p.d.guards[0].reaction_done, 1);
    p.d.frame_counter = 15;
    alarm_view_pass(p.d, p.args());
    const Drone& a = p.d.guards[0];
    // The player stands at (3, 0, 4), which gives the distance 5. The bearing takes x first and z
    // second, so it is measured from the +z axis.
    EXPECT_EQ(a.dist_to_player, 5.0f);
    EXPECT_EQ(a.angle_to_player, console_atan2(3.0f, 4.0f));
    EXPECT_EQ(a.reaction_done, 0);
    EXPECT_EQ(a.player_pos, (Vec3{3, 0, 4}));
    EXPECT_EQ(a.far_vector, (Vec3{100000, 100000, 100000}));
    const Drone& b = p.d.guards[1];
    // The dozing guard gets no distance, but its player_eye is still written, with the player's
    // head and not the eye.
    EXPECT_EQ(b.dist_to_player, 0.0f);
    EXPECT_EQ(b.player_eye, p.level->view.head);
    // The view start moved on: the view is not fresh for 15 frames.
    p.d.view_start_frame = 10;
    p.d.guards[0].reaction_done = 1;
    // A view that started at frame 10 becomes fresh at 10 + 15 = 25, so 24 is one frame too early.
    p.d.frame_counter = 24;
    EXPECT_FALSE(view_is_fresh(p.d));
    p.d.frame_counter = 25;
    EXPECT_TRUE(view_is_fresh(p.d));
    // 0xFFFFFFF5 + 15 does not fit in 32 bits and is held at 0xFFFFFFFF, which the current frame
    // just reaches. The view therefore counts as fresh although only 10 frames have passed since
    // its start.
    p.d.view_start_frame = 0xFFFFFFF5u;
    p.d.frame_counter = 0xFFFFFFFFu;
    EXPECT_TRUE(view_is_fresh(p.d)) << "the start + 15 saturates";
}

// States 71, 15, 191 and 72 count as waiting, and fewer than four waiters choose nobody. Among
// those due, the one with the smallest time wins and the lower index breaks a tie.
TEST(ChosenWaiter, NeedsFourWaitersAndPicksTheOldestDue) {
    struct Row {
        const char* name;
        std::vector<std::pair<std::uint8_t, std::uint32_t>> waiters;  // (state, due)
        int chosen;
    };
    // At frame 100 a waiter due at 100 is not due yet, as the fifth row shows. In the third row
    // state 72 is due at 5 + 600 = 605, so the guard with 90 wins. In the last row state 16 leaves
    // only three waiters.
    const Row rows[] = {
        {"three never", {{71, 5}, {71, 6}, {71, 7}}, -1},
        {"four", {{71, 50}, {15, 20}, {191, 30}, {71, 40}}, 1},
        {"state 72 waits 600 more", {{72, 5}, {71, 90}, {71, 95}, {191, 99}}, 1},
        {"ties go to the first", {{71, 9}, {71, 9}, {71, 9}, {71, 9}}, 0},
        {"none due yet", {{71, 100}, {71, 200}, {71, 300}, {71, 400}}, -1},
        {"other states do not count", {{71, 9}, {16, 1}, {71, 9}, {71, 9}}, -1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        PassLevel p;
        p.d.frame_counter = 100;
        for (const auto& [state, due] : row.waiters) {
            Drone& g = p.add({0, 0, 0});
            g.state = state;
            g.state_since = due;
            // Each guard starts with the flag set, so the test also proves that the pass clears it
            // on those not chosen, including the rows where nobody is.
            g.chosen_waiter = 1;
        }
        guard_awareness(p.d, p.args());
        for (std::size_t i = 0; i < p.d.guards.size(); ++i)
            EXPECT_EQ(p.d.guards[i].chosen_waiter, static_cast<int>(i) == row.chosen ? 1 : 0) << i;
    }
}

TEST(AimedAt, HoldsForThirtyTicksAfterTheLastTestThatFoundIt) {
    PassLevel p;
    p.level->view.eye = {0, 1.6f, 0};
    p.level->view.look = {0, 0, 1};
    // Both guards are 0.2 off the line of sight, inside the 0.4 radius of the aim cylinder, so
    // only the order along the ray decides between them.
    p.add({0.2f, 1.0f, 10});   // on the line, nearer
    p.add({-0.2f, 1.0f, 12});  // on the line, behind
    std::vector<std::uint32_t> held;
    for (std::uint32_t f = 6; f < 50; ++f) {
        // Frame 6 finds the guard, and from frame 7 on no test can find it again. What remains is
        // the hold alone: frames 6 to 35, which is 30 ticks.
        if (f == 7) p.level->view.look = {1, 0, 0};  // the player looks away after the first test
        p.d.frame_counter = f;
        guard_awareness(p.d, p.args());
        if (p.d.guards[0].aimed_at != 0) held.push_back(f);
        // The guard behind must not take over, neither while the nearer one is hit nor during its
        // hold.
        EXPECT_EQ(p.d.guards[1].aimed_at, 0);
    }
    ASSERT_EQ(held.size(), 30u);
    EXPECT_EQ(held.front(), 6u);
    EXPECT_EQ(held.back(), 35u);
}

// The entry parameter against a double-precision solution on random rays;
// rays that pass within a hair of the cylinder's skin or ends are left out.
TEST(AimedAt, CylinderEntryAgreesWithDoublePrecision) {
    // A fixed seed makes a failing index repeatable with the same library. The braced initialisers
    // below are evaluated left to right, so the order of the draws is defined as well.
    std::mt19937 gen(6);
    std::uniform_real_distribution<float> u(-3.0f, 3.0f);
    int compared = 0;
    for (int i = 0; i < 20000; ++i) {
        const Vec3 from{u(gen), u(gen), u(gen)}, to{u(gen), u(gen), u(gen)},
            c{u(gen) * 0.3f, u(gen) * 0.3f, u(gen) * 0.3f};
        // Each difference is taken after widening to double, so the reference does not inherit the
        // rounding of a float subtraction.
        const double dx = double{to.x} - from.x, dy = double{to.y} - from.y, dz = double{to.z} - from.z;
        const double fx = double{from.x} - c.x, fz = double{from.z} - c.z;
        // Putting from + s * d into x * x + z * z = 0.16 gives qa * s * s + qb * s + qc = 0 for a
        // vertical cylinder of radius 0.4 round c. The height is left out at this stage.
        const double qa = dx * dx + dz * dz, qb = 2 * (fx * dx + fz * dz), qc = fx * fx + fz * fz - 0.16;
        std::optional<double> s;
        bool near_edge = std::fabs(qc) < 1e-3;
        // With qc at or below 0 the ray starts inside the endless column, so it enters at 0. A ray
        // that starts outside and runs almost straight up or down has qa near 0; it is skipped,
        // which avoids the division by it, and counts as a miss.
        if (qc <= 0) {
            s = 0.0;
        } else if (qa >= 1e-12) {
            const double disc = qb * qb - 4 * qa * qc;
            near_edge = near_edge || std::fabs(disc) < 1e-3;
            // The smaller root is where the ray goes in; the larger one is where it comes out. A
            // negative discriminant means it passes beside the column.
            if (disc >= 0) s = (-qb - std::sqrt(disc)) / (2 * qa);
        }
        std::optional<double> want;
        if (s) {
            // The cylinder reaches from 1.0 below c to 0.8 above it. Height is checked at the
            // entry into the column alone, so a ray that comes in above the top and drops through
            // it later counts as a miss, and the function under test has to agree.
            const double y = from.y + *s * dy, bottom = double{c.y} - 1.0;
            near_edge = near_edge || std::fabs(*s) < 1e-4 || std::fabs(*s - 1) < 1e-4 || std::fabs(y - bottom) < 1e-4 ||
                        std::fabs(y - bottom - 1.8) < 1e-4;
            if (*s >= 0 && *s <= 1 && y >= bottom && y <= bottom + 1.8) want = s;
        }
        // So close to an edge, float and double may fall on different sides, and has_value would
        // differ without either being wrong.
        if (near_edge) continue;
        ++compared;
        const std::optional<float> got = aim_cylinder_entry(from, to, c);
        ASSERT_EQ(got.has_value(), want.has_value()) << i;
        if (got) {
            EXPECT_NEAR(*got, *want, 1e-4) << i;
        }
    }
    // Makes sure the skipping has not emptied the test: at least three quarters of the rays must
    // really have been compared.
    EXPECT_GT(compared, 15000);
}

TEST(Crowding, CountsAwakeNeighboursWithinThreeAgainstANaiveScan) {
    std::mt19937 gen(3);
    std::uniform_real_distribution<float> u(-8.0f, 8.0f);
    PassLevel p;
    // Heights are drawn too, although the scan below measures over x and z alone, so guards far
    // apart in height still crowd each other. Every third guard sleeps.
    for (int i = 0; i < 40; ++i) p.add({u(gen), u(gen), u(gen)}).awake = (i % 3) != 0 ? 1 : 0;
    guard_awareness(p.d, p.args());
    for (std::size_t i = 0; i < p.d.guards.size(); ++i) {
        bool crowded = false;
        for (std::size_t j = 0; j < p.d.guards.size(); ++j) {
            const Drone &a = p.d.guards[i], &b = p.d.guards[j];
            const double dx = double{b.pos.x} - a.pos.x, dz = double{b.pos.z} - a.pos.z;
            // The distance must be under 3, hence 9.0 squared with a strict comparison. Sleep is
            // checked on the neighbour only: a sleeping guard crowds nobody but can be crowded
            // itself.
            if (j != i && b.awake != 0 && dx * dx + dz * dz < 9.0) crowded = true;
        }
        EXPECT_EQ(p.d.guards[i].crowded, crowded ? 1 : 0) << i;
    }
}

// The crowding test looks only at guards near along x: a neighbour just under
// 3 away along x is found from either side, one exactly 3 away is not, and a
// guard whose position is not a number is near nobody.
TEST(Crowding, FindsNeighboursJustInsideThreeAlongXFromEitherSide) {
    // The largest float below 3, so this pair differs from the pair at exactly 3 by one step of
    // rounding.
    const float inside = std::nextafter(3.0f, 0.0f);
    PassLevel p;
    p.add({0.0f, 0.0f, 0.0f});    // 0: crowded by 1
    p.add({inside, 0.0f, 0.0f});  // 1: crowded by 0
    p.add({20.0f, 0.0f, 0.0f});           // 2: 3 from 3 only
    p.add({23.0f, 0.0f, 0.0f});           // 3
    // Comparisons with a position that is not a number come out false, so this guard must neither
    // be found nor disturb the search for the others.
    p.add({std::numeric_limits<float>::quiet_NaN(), 0.0f, 0.0f});  // 4
    p.add({-5.0f, 0.0f, 2.9f});  // 5: crowded by 6, across z
    p.add({-5.0f, 0.0f, 0.0f});  // 6
    p.add({30.0f, 0.0f, 0.0f});            // 7: nobody awake near
    p.add({30.0f, 0.0f, 1.0f}).awake = 0;  // 8: asleep, but 7 stands near

    guard_awareness(p.d, p.args());
    // Guards 7 and 8 differ only in sleep: 7 has just a sleeping neighbour and gets 0, while the
    // sleeping 8 has an awake one and gets 1.
    const std::uint8_t want[] = {1, 1, 0, 0, 0, 1, 1, 0, 1};
    for (std::size_t i = 0; i < std::size(want); ++i) EXPECT_EQ(p.d.guards[i].crowded, want[i]) << i;
}

TEST(ArmedPartner, NeedsAnArmedLiveGuardWithinTwentyAndAClearLine) {
    const auto walled = test::walled_world();
    struct Row {
        const char* name;
        Vec3 other;
        std::uint32_t weapon;
        std::uint8_t team;
        std::uint8_t sees;
    };
    // Weapon 80 counts as unarmed and 5 as armed. The wall stands between z = 8 and z = 12, and
    // the fourth row lies just 0.1 beyond the range of 20.
    const Row rows[] = {
        {"armed, in sight", {0, 0, 8}, 5, 1, 1},  {"unarmed", {0, 0, 8}, 80, 1, 0},
        {"behind the wall", {0, 0, 12}, 5, 1, 0}, {"too far", {0, 0, -20.1f}, 5, 1, 0},
        {"other team", {0, 0, 8}, 5, 2, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        PassLevel p;
        // The world is borrowed, not owned; walled is declared outside the loop and so outlives
        // each PassLevel that points to it.
        p.level->refs.world = walled.get();
        p.add({0, 0, 0}).state = 13;
        Drone& o = p.add(row.other);
        o.held_weapon = row.weapon;
        o.team = row.team;
        // 7 is a value the pass would not write, so finding it again proves that the guard was
        // passed over and not merely answered with 0.
        o.sees_armed_partner = 7;  // not in state 13 or 14: left as it is
        guard_awareness(p.d, p.args());
        EXPECT_EQ(p.d.guards[0].sees_armed_partner, row.sees);
        EXPECT_EQ(p.d.guards[1].sees_armed_partner, 7);
    }
}

// Two cells side by side along x on the flat floor; beyond x = 8 a guard
// stands in neither.
std::unique_ptr<world::World> two_cells() {
    // Cell 0 spans x from -4 to 2 and cell 1 from 2.5 to 8. The gap of 0.5 between them gives the
    // tests a place that is in neither cell but close to both.
    return test::flat_world(std::vector<world::CellBox>{{{-4, -1, -4}, {2, 8, 4}}, {{2.5f, -1, -4}, {8, 8, 4}}});
}

TEST(FloorReferences, FollowTheGuardFromCellToCellAndALostWayTakesItOutOfTheLevel) {
    const std::unique_ptr<world::World> cells = two_cells();
    PassLevel p;
    p.level->refs.world = cells.get();
    p.add({1, 0.6f, 0});
    guard_awareness(p.d, p.args());
    EXPECT_EQ(p.d.guards[0].floor_ref, std::optional<std::uint64_t>{0});
    EXPECT_EQ(p.d.guards[0].floor_valid, 1u);
    // The second pass runs without a move, and must not drop the reference that the first one
    // found.
    guard_awareness(p.d, p.args());
    EXPECT_EQ(p.d.guards[0].floor_ref, std::optional<std::uint64_t>{0}) << "a guard that stands still keeps it";
    // From x = 1 to x = 4 in one tick: the guard jumps over the gap, and the reference still
    // changes from cell 0 to cell 1 with the position recorded beside it.
    p.d.guards[0].pos.x = 4.0f;
    guard_awareness(p.d, p.args());
    EXPECT_EQ(p.d.guards[0].floor_ref, std::optional<std::uint64_t>{1});
    EXPECT_EQ(p.d.guards[0].floor_pos, (Vec3{4, 0.6f, 0}));
    EXPECT_EQ(p.d.guards[0].in_play, 1);
    p.d.guards[0].pos.x = 9.0f;
    guard_awareness(p.d, p.args());
    // A guard that had a cell and moves to where there is none leaves the level for good in one
    // tick: out of play, not awake and released.
    EXPECT_EQ(p.d.guards[0].in_play, 0);
    EXPECT_EQ(p.d.guards[0].awake, 0);
    EXPECT_EQ(p.d.guards[0].released, 1);

    PassLevel none;  // a world without cells keeps no reference
    none.add({1, 0.6f, 0});
    guard_awareness(none.d, none.args());
    // The same move that removed the guard above does nothing here: with no cells there is no
    // reference to lose.
    none.d.guards[0].pos.x = 9.0f;
    guard_awareness(none.d, none.args());
    EXPECT_EQ(none.d.guards[0].floor_valid, 0u);
    EXPECT_EQ(none.d.guards[0].in_play, 1);
}

TEST(FloorReferences, AGuardOutsideEveryCellKeepsNoneUntilItMovesAndIsLostUnlessItMovesIntoOne) {
    const std::unique_ptr<world::World> cells = two_cells();
    PassLevel p;
    p.level->refs.world = cells.get();
    p.add({2.2f, 0.6f, 0});  // in the gap between the cells
    p.add({9, 0.6f, 0});     // beyond them
    guard_awareness(p.d, p.args());
    for (const Drone& g : p.d.guards) {
        // floor_valid with an empty floor_ref means that the search was made and found no cell. It
        // differs from floor_valid 0, which is what a world without cells leaves.
        EXPECT_EQ(g.floor_valid, 1u);
        EXPECT_FALSE(g.floor_ref);
    }
    // Being outside is not enough to lose a guard; the loss comes with a move that ends outside.
    // Guard 0 then moves from the gap into cell 1 and stays, while guard 1 goes from 9 to 10 and
    // is lost.
    guard_awareness(p.d, p.args());
    EXPECT_EQ(p.d.guards[1].in_play, 1) << "standing still it stays";
    p.d.guards[0].pos.x = 3.0f;
    p.d.guards[1].pos.x = 10.0f;
    guard_awareness(p.d, p.args());
    EXPECT_EQ(p.d.guards[0].floor_ref, std::optional<std::uint64_t>{1});
    EXPECT_EQ(p.d.guards[0].in_play, 1);
    EXPECT_EQ(p.d.guards[1].in_play, 0);
}

// The player's light: four rooms in a row behind doors 0 and 1, the eye in
// the first looking down the row.
TEST(PlayerLight, ShowsTheCellsSeenThroughTheLightsVolumeOnTheLightLevelsOnly) {
    const world::CelGraph rooms = test::rooms_with_doors();
    using Cells = std::optional<std::vector<std::uint8_t>>;
    struct Row {
        const char* name;
        std::uint32_t level;
        std::uint8_t light;
        Vec3 look;
        std::vector<std::uint8_t> doors;
        Cells cells;
    };
    const std::vector<std::uint8_t> all{1, 1, 1, 1};
    // The result holds one byte per cell, and no set at all means that the light does not work in
    // this tick. Looking back still lights the eye's own cell, a look of length 2 works like one
    // of length 1, and a door with no entry in the list lets light through.
    const Row rows[] = {
        {"open doors", 0x7000002, 1, {1, 0, 0}, {0, 0}, all},
        {"last light level", 0x700001B, 1, {2, 0, 0}, {0, 0}, all},
        {"second door shut", 0x700000D, 1, {1, 0, 0}, {0, 1}, std::vector<std::uint8_t>{1, 1, 0, 0}},
        {"first door shut", 0x7000011, 1, {1, 0, 0}, {1, 0}, std::vector<std::uint8_t>{1, 0, 0, 0}},
        {"looking back", 0x7000004, 1, {-1, 0, 0}, {0, 0}, std::vector<std::uint8_t>{1, 0, 0, 0}},
        {"no door bytes", 0x700000A, 1, {1, 0, 0}, {}, all},
        {"light off", 0x7000002, 0, {1, 0, 0}, {0, 0}, std::nullopt},
        {"no look", 0x7000002, 1, {0, 0, 0}, {0, 0}, std::nullopt},
        {"level without the light", 0x7000001, 1, {1, 0, 0}, {0, 0}, std::nullopt},
        {"level 0x700001C", 0x700001C, 1, {1, 0, 0}, {0, 0}, std::nullopt},
        {"level 0x7000003", 0x7000003, 1, {1, 0, 0}, {0, 0}, std::nullopt},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        PassLevel p(r.level);
        // On the light levels last tick's set never survives; elsewhere nothing fills it.
        const bool lit_level = r.level != 0x7000001 && r.level != 0x700001C && r.level != 0x7000003;
        // A stale set with an impossible content. On the light levels it has to be replaced or,
        // with the light off or no look, removed; the other levels start without one, so a set
        // found there would have been made by the pass.
        if (lit_level) p.d.visible_cells = std::vector<std::uint8_t>{9};
        p.level->view.eye = {5.0f, 0.0f, 0.0f};
        p.level->view.look = r.look;
        p.level->view.light_on = r.light;
        p.level->view.cel_valid = 1;
        p.level->view.eye_cel = 0;
        // A shut door is an ungrouped two-way door standing closed.
        for (const std::uint8_t shut : r.doors) {
            objects::Door door;
            door.state = shut != 0 ? objects::DOOR_CLOSED : objects::DOOR_OPEN;
            p.d.doors.doors.push_back(door);
        }
        guard_awareness(p.d, {p.level->refs, p.level->view, &rooms});
        EXPECT_EQ(p.d.visible_cells, r.cells);
    }
    // A tick without the cell graph leaves the set alone; with no cell for
    // the eye the set is none.
    PassLevel bare(0x7000002);
    bare.level->view.look = {1, 0, 0};
    bare.level->view.light_on = 1;
    bare.level->view.cel_valid = 1;
    bare.d.visible_cells = std::vector<std::uint8_t>{1, 0};
    // Without a graph the pass returns before it touches the set, so the old bytes remain. With
    // the graph but no valid cell for the eye the set is dropped, even though the light is on.
    guard_awareness(bare.d, bare.args());
    EXPECT_EQ(bare.d.visible_cells, (std::optional{std::vector<std::uint8_t>{1, 0}}));
    bare.level->view.cel_valid = 0;
    guard_awareness(bare.d, {bare.level->refs, bare.level->view, &rooms});
    EXPECT_FALSE(bare.d.visible_cells.has_value());
}

// Which doors stop the light: the door between the first two rooms takes
// each form in turn, the second door stands open throughout.
TEST(PlayerLight, StopsAtTheDoorsThatStandClosed) {
    const world::CelGraph rooms = test::rooms_with_doors();
    using Cells = std::optional<std::vector<std::uint8_t>>;
    const Cells all = std::vector<std::uint8_t>{1, 1, 1, 1};
    const Cells first_only = std::vector<std::uint8_t>{1, 0, 0, 0};
    struct Row {
        const char* name;
        std::uint16_t kind;
        std::uint16_t grp;
        std::uint16_t group_state;
        std::uint16_t state;
        Cells cells;
    };
    // kind 1 stops the light whatever the states say. For groups 1 to 100 the state of the group
    // decides and the door's own state is ignored; group 0 uses the door's own state. Group 101
    // uses neither, so its door lets light through although it stands closed.
    const Row rows[] = {
        {"open two-way door", 0, 0, 0, objects::DOOR_OPEN, all},
        {"door state 2", 0, 0, 0, objects::DOOR_CLOSED, first_only},
        {"door mode 1 whatever its state", 1, 0, 0, objects::DOOR_OPEN, first_only},
        {"group state 2", 0, 7, objects::DOOR_CLOSED, objects::DOOR_OPEN, first_only},
        {"group in another state, own state 2 ignored", 0, 7, objects::DOOR_OPEN, objects::DOOR_CLOSED, all},
        {"group 100 is the last one read", 0, 100, objects::DOOR_CLOSED, objects::DOOR_OPEN, first_only},
        {"group 101 never reads its group", 0, 101, 0, objects::DOOR_CLOSED, all},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        PassLevel p(0x7000002);
        p.level->view.eye = {5.0f, 0.0f, 0.0f};
        p.level->view.look = {1, 0, 0};
        p.level->view.light_on = 1;
        p.level->view.cel_valid = 1;
        p.level->view.eye_cel = 0;
        objects::Door first;
        first.kind = r.kind;
        first.grp = r.grp;
        first.state = r.state;
        objects::Door second;
        second.state = objects::DOOR_OPEN;
        p.d.doors.doors = {first, second};
        // Only groups up to 100 have their state read, so the row with 101 stores none.
        if (r.grp <= 100) p.d.doors.group_state[r.grp] = r.group_state;
        guard_awareness(p.d, {p.level->refs, p.level->view, &rooms});
        EXPECT_EQ(p.d.visible_cells, r.cells);
    }
}

// The light reaches 200 beyond the eye: an opening of the eye's cell farther
// than that shows nothing behind it.
TEST(PlayerLight, EndsTwoHundredBeyondTheEye) {
    world::CelGraph hall = test::cell_chain(2);
    hall.cells[0] = test::box_cell({-290, -5, -5}, {10, 5, 5});  // the opening into cell 1 stays at x = 10
    // From -185 the opening at x = 10 is 195 away and within reach; from -195 it is 205 away and
    // beyond it. The limit lies at 10 - 200 = -190, which the expected bytes below use.
    for (const float eye_x : {-185.0f, -195.0f}) {
        PassLevel p(0x7000002);
        p.level->view.eye = {eye_x, 0.0f, 0.0f};
        p.level->view.look = {1, 0, 0};
        p.level->view.light_on = 1;
        p.level->view.cel_valid = 1;
        guard_awareness(p.d, {p.level->refs, p.level->view, &hall});
        const std::vector<std::uint8_t> lit{1, static_cast<std::uint8_t>(eye_x > -190.0f ? 1 : 0)};
        EXPECT_EQ(p.d.visible_cells, std::optional{lit}) << eye_x;
    }
}

TEST(SightValue, FollowsReachConeAndLight) {
    struct Row {
        const char* name;
        float alert, range, dist, half, facing, bearing, light;
        std::uint32_t ignore;
        float want;
    };
    // 0.7 - (distance - reach) / reach, written out with distance 0 and reach 10, which is about
    // 1.7. The full expression and not the literal keeps the rounding the same, because the rows
    // are compared exactly.
    const float close = 0.7f - (0.0f - 10.0f) / 10.0f;
    // Reach is the range times 1 + 2 * alert: range 10 gives 20 at alert 0.5 and 30 at alert 1.
    // Results below 0.7 become 0, so distance 101 with reach 100 gives 0.69 and is dropped. A
    // range of 0 yields 0 instead of a division by zero.
    const Row rows[] = {
        {"at reach", 0, 10, 10, 0, 0, 0, 1, 0, 0.7f},
        {"just beyond reach", 0, 10, 10.1f, 0, 0, 0, 1, 0, 0.0f},
        {"0.69 is dropped", 0, 100, 101, 0, 0, 0, 1, 0, 0.0f},
        {"close", 0, 10, 0, 0, 0, 0, 1, 0, close},
        {"alert doubles reach", 0.5f, 10, 20, 0, 0, 0, 1, 0, 0.7f},
        {"no range", 0, 0, 0, 0, 0, 0, 1, 0, 0.0f},
        {"outside the cone", 0, 10, 0, 0.5f, 0, 1.0f, 1, 0, 0.0f},
        {"dark", 0, 10, 0, 0, 0, 0, 0.25f, 0, 0.0f},
        {"dark, alert and ignoring light", 1.0f, 10, 0, 0, 0, 0, 0.25f, 1, 0.7f - (0.0f - 30.0f) / 30.0f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Drone g;
        g.alert = row.alert;
        g.sight_range = row.range;
        g.dist_to_player = row.dist;
        g.view_half_angle = row.half;
        g.facing = row.facing;
        g.angle_to_player = row.bearing;
        g.light_factor = row.light;
        g.ignore_light = row.ignore;
        EXPECT_EQ(sight_value(g), row.want);
    }
    // Inside the cone the value falls with the sine of the margin.
    Drone g;
    g.sight_range = 10;
    g.view_half_angle = 1.0f;
    g.angle_to_player = 0.5f;
    // The margin is 0.3926991 + 1.0 - 0.5, about 0.893. The sine of 0.893 of a quarter turn is
    // about 0.986, so the value falls from 1.7 to about 1.68. In the row outside the cone the same
    // margin is negative: 0.393 + 0.5 - 1.0.
    const float m = 0.3926991f + 1.0f - std::fabs(wrapped_angle_delta(0.0f, 0.5f));
    EXPECT_EQ(sight_value(g), close * console_sin(m / 1.0f * HALF_PI));
}

// The sighting line is printed only with GW_AILOG; CTest runs this suite with and without it.
TEST(AiLog, ASightingOfExactlyTheReactionTimeReactsAndLogsOnce) {
    PassLevel p;
    Drone& g = p.add({0, 0, 0});
    g.mission_rules = 1;
    g.sight_enabled = 1;
    g.player_los = 1;
    g.dist_to_player = 12.5f;
    g.state = 0x10;
    // Taken from the guard as it is set up, before the first pass changes it, so the expected tick
    // follows the reaction rules instead of a fixed number.
    const std::uint32_t needed = reaction_time(g, p.d.level_id);
    // The check for the tick before the sighting reads seen[needed - 2], and with needed = 1 this
    // unsigned index would wrap.
    ASSERT_GT(needed, 1u);
    p.d.frame_counter = 100;
    testing::internal::CaptureStderr();
    std::vector<std::uint8_t> seen;
    for (std::uint32_t t = 0; t < needed + 3; ++t) {
        p.d.guards[0].player_los = 1;  // the sight stages are not under test here
        guard_awareness(p.d, p.args());
        seen.push_back(p.d.guards[0].seen);
        p.d.frame_counter += 1;
    }
    const std::string log = testing::internal::GetCapturedStderr();
    // Index 0 is the first tick of sight, so the count reaches needed at index needed - 1, and not
    // one tick earlier.
    EXPECT_EQ(seen[needed - 2], 0);
    EXPECT_EQ(seen[needed - 1], 1);
    // The loop runs needed + 3 ticks from frame 100, so its last frame is 100 + needed + 2. The
    // guard is still seen then, yet spotting_count stays at 1, because a sighting that goes on is
    // not counted again.
    EXPECT_EQ(p.d.guards[0].last_seen_tick, 100 + needed + 2);
    EXPECT_EQ(p.d.spotting_count, 1u);
    const std::string line =
        fmt::format("[ailog] guard 0 SEEN! (seen_ticks={} >= reaction_time={}, dist=12.5, state=0x10)", needed, needed);
    const std::size_t lines = static_cast<std::size_t>(std::ranges::count(log, '\n'));
    if (ailog_on()) {
        EXPECT_NE(log.find(line), std::string::npos) << log;
        EXPECT_EQ(lines, 1u) << log;
    } else {
        EXPECT_EQ(log, "");
    }
}

TEST(Reactions, ADeadPlayerStopsEverySighting) {
    PassLevel p;
    p.d.frame_counter = 100;
    for (int i = 0; i < 3; ++i) {
        Drone& g = p.add({0, 0, static_cast<float>(i)});
        g.mission_rules = 1;
        g.sight_enabled = 1;
        g.player_los = 1;
        // Five ticks of sight already gathered and a clear line this tick: the dead player has to
        // cancel both, and the guard counts as not seen and lost in the same pass.
        g.seen_ticks = 5;
    }
    p.d.player_health.health = 0.0f;
    guard_awareness(p.d, p.args());
    for (const Drone& g : p.d.guards) {
        EXPECT_EQ(g.sight_enabled, 0);
        EXPECT_EQ(g.view_on, 0);
        EXPECT_EQ(g.seen_ticks, 0u);
        EXPECT_EQ(g.unseen_ticks, 1u);
        EXPECT_EQ(g.lost, 1);
    }
}

TEST(Reactions, AReportingGuardFillsAnAlarmSlot) {
    PassLevel p(0x7000002);  // an alert guard reacts at once here
    p.d.frame_counter = 100;
    Drone& g = p.add({0, 0, 0});
    g.mission_rules = 1;
    g.sight_enabled = 1;
    g.player_los = 1;
    g.alert = 1.0f;  // reacts on the first tick
    g.drone_type = 4;
    g.player_eye = {1, 2, 3};
    test::set_property(g, 60);
    guard_awareness(p.d, p.args());
    const Drone& r = p.d.guards[0];
    ASSERT_EQ(r.seen, 1);
    EXPECT_EQ(r.reaction_zero, 1);
    EXPECT_EQ(p.d.reporting, 1u);
    EXPECT_EQ(p.d.music_director.music_cues[15], 1);  // the music hears of it
    ASSERT_EQ(r.alarm_slot, 0);
    // The slot holds the flags 3, the frame of the sighting and the guard's player_eye, which the
    // awareness pass takes as it was set above.
    EXPECT_EQ(p.d.alarm_slots[0], (AlarmSlot{3, 100, {1, 2, 3}}));
}

// Every reacting class-1 guard holds a slot of its own, keeps it on the next
// sighting, and a guard that finds the eight taken writes nowhere.
TEST(Reactions, EachClass1GuardClaimsItsOwnAlarmSlotWhileAnyIsFree) {
    constexpr std::uint8_t NONE = 0xFF;
    struct Row {
        const char* name;
        std::vector<std::uint8_t> classes;
        std::vector<std::uint8_t> slots;  // per guard, after either tick
    };
    const Row rows[] = {
        {"two guards, two slots", {1, 1}, {0, 1}},
        {"a ninth finds none", {1, 1, 1, 1, 1, 1, 1, 1, 1}, {0, 1, 2, 3, 4, 5, 6, 7, NONE}},
        {"other classes claim none", {3, 1, 3, 1}, {NONE, 0, NONE, 1}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        PassLevel p(0x7000002);  // an alert guard reacts at once here
        for (std::size_t i = 0; i < row.classes.size(); ++i) {
            // Each guard gets a different player_eye, so a slot shows which guard wrote it.
            const float x = static_cast<float>(i) * 5.0f;
            Drone& g = p.add({x, 0, 0});
            g.team = row.classes[i];
            g.mission_rules = 1;
            g.sight_enabled = 1;
            g.alert = 1.0f;
            g.player_eye = {x, 2, 3};
        }
        // The second frame proves that a guard keeps its slot: the frame in it moves on to 101,
        // and no further slot is taken.
        for (const std::uint32_t frame : {100u, 101u}) {
            SCOPED_TRACE(frame);
            p.d.frame_counter = frame;
            for (Drone& g : p.d.guards) g.player_los = 1;  // the sight stages are not under test here
            guard_awareness(p.d, p.args());
            // Built from empty slots and compared as a whole, so a slot that no guard should hold
            // must be untouched, also when the ninth guard finds none.
            std::array<AlarmSlot, 8> expected{};
            for (std::size_t i = 0; i < row.slots.size(); ++i) {
                const Drone& g = p.d.guards[i];
                ASSERT_EQ(g.seen, 1);
                EXPECT_EQ(g.alarm_slot, row.slots[i]) << "guard " << i;
                if (row.slots[i] != NONE) expected[row.slots[i]] = {3, frame, g.player_eye};
            }
            EXPECT_EQ(p.d.alarm_slots, expected);
        }
    }
}

// Guards 1.. call for help around guard 0, which is alert and free.
struct PartnerCase {
    PassLevel p;
    // Caller i stands at x = i - 3, z = 10, well inside the sight range of 40. The calls date from
    // frame 100 and the pass runs at 200, so the wait of 60 frames before a call can be answered
    // is over.
    explicit PartnerCase(std::uint32_t level, std::size_t callers) : p(level) {
        p.d.frame_counter = 200;
        Drone& u = p.add({0, 0, 0});
        u.alert_flag = 1;
        u.sight_range = 40;
        for (std::size_t i = 0; i < callers; ++i) {
            Drone& o = p.add({static_cast<float>(i) - 3.0f, 0, 10});
            o.help_request = 0x01 | (0x40u << 16);
            o.help_request_frame = 100;
        }
    }
};

// Callers are tried in index order and the last clear line wins: guards 1 to 5 use up the five
// rays, so the partner is 5, and 6 and 7 are not reached. Each of the five was answered with a
// message of its own.
TEST(AlertPartners, EachClearLineReplacesThePartnerAndTheStepStopsAfterFiveRays) {
    PartnerCase c(0x7000001, 7);
    guard_awareness(c.p.d, c.p.args());
    const Drone& u = c.p.d.guards[0];
    EXPECT_EQ(u.partner_found, 1);
    EXPECT_EQ(u.partner.index, std::optional<std::uint64_t>{5});
    // The low half of the call, 0x01, moves to the high half of the answer. The call's own high
    // half, 0x40, is left out here and added on level 0x7000007 below.
    EXPECT_EQ(u.help_request, 0x01u << 16);
    EXPECT_EQ(c.p.count(DroneMsg::PartnerAlert), 5u);
    EXPECT_EQ(u.level_event_flag, 0);

    PartnerCase full(0x7000007, 1);
    guard_awareness(full.p.d, full.p.args());
    EXPECT_EQ(full.p.d.guards[0].help_request, (0x01u << 16) | (0x40u << 16));
}

TEST(AlertPartners, OnTheOrderLevelsOrderWordsFiveAndSixAnswerAtOnce) {
    PartnerCase c(0x700000C, 3);
    c.p.d.guards[0].order_word = 5;
    // With no sight range the usual way would find nobody, so the partner can only come from the
    // order word. The first caller is taken and the step ends with one message.
    c.p.d.guards[0].sight_range = 0;  // no line test would pass
    guard_awareness(c.p.d, c.p.args());
    const Drone& u = c.p.d.guards[0];
    EXPECT_EQ(u.partner.index, std::optional<std::uint64_t>{1});
    EXPECT_EQ(u.order_queue, std::vector<std::uint8_t>{208});
    EXPECT_EQ(u.level_event_flag, 1);  // set on the answering guard before its message 31
    EXPECT_EQ(c.p.count(DroneMsg::PartnerAlert), 1u);

    PartnerCase early(0x7000001, 1);
    // 140 + 60 is 200, equal to the current frame, and the wait must be strictly over, so the call
    // goes unanswered.
    early.p.d.guards[1].help_request_frame = 140;  // 140 + 60 has not passed at 200
    guard_awareness(early.p.d, early.p.args());
    EXPECT_EQ(early.p.d.guards[0].partner_found, 0);
}

// State code that takes every order but 40 (bit 0 of a call names only 40).
class RefusesOrder40 final : public StateHandlers {
public:
    bool accepts(const Guard&, std::uint8_t order) const override { return order != 40; }
};

TEST(AlertPartners, TheGuardMustTakeAnOrderTheCallNamesUnlessBit4IsSet) {
    const RefusesOrder40 refuses;
    struct Row {
        std::uint32_t request;
        bool answered;
    };
    // 0x01 names only the refused order, while 0x11 adds bit 4, which skips the question. 0x02 and
    // 0x04 name orders this guard takes. In 0x10000 and 0x210000 the low half is empty, and they
    // are turned down too.
    const Row rows[] = {{0x01, false}, {0x11, true}, {0x02, true}, {0x10000, false}, {0x210000, false}, {0x04, true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.request);
        PartnerCase c(0x7000001, 1);
        c.p.level->refs.state_handlers = &refuses;
        c.p.d.guards[1].help_request = row.request;
        guard_awareness(c.p.d, c.p.args());
        EXPECT_EQ(c.p.d.guards[0].partner_found, row.answered ? 1 : 0);
    }
    // The control for the row above: the same call 0x210000 is answered once the state code
    // accepts order 40, so it was the refusal that stopped it.
    PartnerCase plain(0x7000001, 1);  // the default code takes every order
    plain.p.d.guards[1].help_request = 0x210000;
    guard_awareness(plain.p.d, plain.p.args());
    EXPECT_EQ(plain.p.d.guards[0].partner_found, 1);
}

TEST(AlertNearPlayer, WritesChannels151And152DirectlyWithHistory) {
    PassLevel p;
    // The history is optional and has to be created first, or there would be no list of changes to
    // compare.
    p.d.channels.history.emplace();
    p.d.frame_counter = 40;
    Drone& g = p.add({0, 0, 0});
    g.dist_to_player = 10;
    g.alert = 1.0f;
    guard_awareness(p.d, p.args());
    EXPECT_EQ(p.d.channels.values[151], 1);
    EXPECT_EQ(p.d.channels.values[152], 1);
    // The direct write stores the value and the history entry but leaves the channel's set frame
    // at 0, although the pass runs at frame 40.
    EXPECT_EQ(p.d.channels.set_frames[151], 0u);
    EXPECT_EQ(*p.d.channels.history,
              (std::vector<ChannelChange>{ChannelChange::make(40, 151, 1), ChannelChange::make(40, 152, 1)}));
    // At alert 0.5 the guard no longer counts as alert. Channel 152 follows it back to 0, while
    // 151 keeps its 1.
    p.d.guards[0].alert = 0.5f;
    guard_awareness(p.d, p.args());
    EXPECT_EQ(p.d.channels.values[151], 1) << "only ever set here";
    EXPECT_EQ(p.d.channels.values[152], 0);
}

}  // namespace
}  // namespace gw::ai
