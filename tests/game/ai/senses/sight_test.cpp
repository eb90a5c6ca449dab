// A guard's sight of the player: the test of one body point, the weapon
// checks, and the sight pass's two stages with their shared ray budget.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "formats/exe/weapon.hpp"
#include "game/tick/tick.hpp"
#include "game/ai/senses/sight.hpp"
#include "support/game/ai/ground_kit.hpp"

namespace gw::ai {
namespace {

using objects::Drone;
using test::GroundFake;
using test::XWall;

Drone watcher(Vec3 pos) {
    Drone g;
    g.in_play = 1;
    g.awake = 1;
    g.team = 1;
    g.health = 10.0f;
    g.pos = pos;
    g.sight_enabled = 1;
    g.view_on = 1;
    g.sight_range = 10.0f;
    return g;
}

PlayerView player_at(Vec3 body) {
    PlayerView v;
    v.body_pos = body;
    v.aim_point = {body.x, body.y + 1.0f, body.z};
    v.eye = {body.x, body.y + 1.6f, body.z};
    v.look = {0.0f, 0.0f, 1.0f};
    return v;
}

std::array<Vec3, 7> body_points(Vec3 body) {
    std::array<Vec3, 7> p{};
    for (std::size_t k = 0; k < p.size(); ++k) p[k] = {body.x, body.y + 0.2f * static_cast<float>(k), body.z};
    return p;
}

TEST(SeesPoint, Cases) {
    const Vec3 body{0.0f, 0.0f, 0.0f};
    std::array<Vec3, 7> side = body_points(body);
    side[3] = {1.0f, 0.7f, 0.0f};  // 1.0 to the side: pulled in to 0.4, height kept
    struct Row {
        const char* name;
        bool points;
        std::uint64_t index;
        std::uint8_t cel_valid;
        std::optional<std::uint64_t> guard_cell;
        std::uint8_t reaches;
        bool wall, blocker;
        SightAnswer answer;
        int queries;  // world line tests
        int blocker_calls;
    };
    const Row rows[] = {
        {"clear, with points", true, 3, 0, {}, 2, false, false, {true, true}, 1, 1},
        {"clear, aim point", false, 99, 0, {}, 2, false, false, {true, true}, 1, 1},
        {"world blocks: blocker not asked", true, 3, 0, {}, 2, true, false, {false, true}, 1, 0},
        {"another guard blocks", true, 3, 0, {}, 2, false, true, {false, true}, 1, 1},
        {"index 7: nothing asked", true, 7, 0, {}, 2, false, false, {false, false}, 0, 0},
        {"cel known to the player, guard without one", true, 3, 1, {}, 2, false, false, {false, false}, 0, 0},
        {"cel not reached", true, 3, 1, 4, 0, false, false, {false, false}, 0, 0},
        {"cel reached", true, 3, 1, 4, 1, false, false, {true, true}, 1, 1},
        {"no cel graph counts as reached", true, 3, 1, 4, 2, false, false, {true, true}, 1, 1},
        {"same cel: not asked", true, 3, 1, 9, 0, false, false, {true, true}, 1, 1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        GroundFake w;
        w.cel_answer = r.reaches;
        if (r.wall) w.walls = {{2.0f}};
        PlayerView v = player_at(body);
        v.cel_valid = r.cel_valid;
        v.eye_cel = 9;
        Drone g = watcher({5.0f, 0.0f, 0.0f});
        g.cell = r.guard_cell;
        int calls = 0;
        const PlayerPoints pts = r.points ? PlayerPoints{side} : PlayerPoints{};
        const SightAnswer a = drone_sees_point(
            g, w, v, pts,
            [&](const Vec3&, const Vec3&) {
                ++calls;
                return r.blocker;
            },
            r.index);
        EXPECT_EQ(a, r.answer);
        EXPECT_EQ(w.calls.query_g, r.queries);
        EXPECT_EQ(calls, r.blocker_calls);
        if (r.queries == 1) {
            // With points the line runs from the point to the eye; without, from the eye to the aim point.
            const Vec3 eye{5.0f, 0.6f, 0.0f};
            const Vec3 target = r.points ? Vec3{0.4f, 0.7f, 0.0f} : v.aim_point;
            const auto [from, to] = w.segments.at(0);
            EXPECT_EQ(from, r.points ? target : eye);
            EXPECT_EQ(to, r.points ? eye : target);
        }
    }
}

TEST(ViewGate, DrawnTestStopsAtTheFirstClearLine) {
    PlayerView v = player_at({0.0f, 0.0f, 0.0f});
    GroundFake open;
    EXPECT_TRUE(drone_drawn_test(v, open, {0.0f, 0.0f, 10.0f}, {0.0f, 0.6f, 10.0f}));
    EXPECT_EQ(open.calls.lines_d, 1);                     // the head is visible: one line
    EXPECT_TRUE(drone_in_view(v, {0.0f, 0.0f, 1.0e6f}));  // no far plane
    GroundFake walled;
    walled.walls = {{-3.0f}};
    EXPECT_FALSE(drone_drawn_test(v, walled, {-6.0f, 0.0f, 10.0f}, {-6.0f, 0.6f, 10.0f}));
    EXPECT_EQ(walled.calls.lines_d, 5);  // all five lines blocked
    v.look = {0.0f, 0.0f, 0.0f};
    GroundFake none;
    EXPECT_FALSE(drone_drawn_test(v, none, {0.0f, 0.0f, 10.0f}, {0.0f, 0.6f, 10.0f}));
    EXPECT_FALSE(drone_in_view(v, {0.0f, 0.0f, 10.0f}));
    EXPECT_EQ(none.calls.lines_d, 0);
}

struct AttachmentSetup final : GuardSetup {
    std::optional<Vec3> at;
    std::optional<Mat4> use_type_table(const Drone&, const TickRefs&, std::uint8_t) override {
        if (!at) return std::nullopt;
        Mat4 m{};
        m[3] = {at->x, at->y, at->z, 1.0f};
        return m;
    }
};

TEST(WeaponChecks, ReadyAndBlocked) {
    WeaponTable table;
    table.weapons.resize(114);
    for (auto& row : table.weapons) row[0x50] = 2;
    table.weapons[5][0x50] = 0xFF;
    AttachmentSetup setup;
    TickRefs refs;
    refs.weapons = &table;
    refs.setup = &setup;
    struct Row {
        const char* name;
        std::uint32_t weapon;
        std::optional<Vec3> muzzle;
        bool wall;
        bool blocked;
        int rays;
        Vec3 start;
    };
    const Row rows[] = {
        {"gun in a wall", 10, Vec3{1.2f, 1.3f, 0.0f}, true, true, 1, {0.4f, 1.3f, 0.0f}},
        {"gun clear", 10, Vec3{1.2f, 1.3f, 0.0f}, false, false, 1, {0.4f, 1.3f, 0.0f}},
        {"muzzle close: starts at it", 10, Vec3{0.3f, 1.3f, 0.0f}, true, false, 1, {0.3f, 1.3f, 0.0f}},
        {"not a firearm (71)", 71, Vec3{1.2f, 1.3f, 0.0f}, true, false, 0, {}},
        {"not a firearm (114)", 114, Vec3{1.2f, 1.3f, 0.0f}, true, false, 0, {}},
        {"firearm past the table", 113, Vec3{1.2f, 1.3f, 0.0f}, true, true, 1, {0.4f, 1.3f, 0.0f}},
        {"no attachment kind", 5, Vec3{1.2f, 1.3f, 0.0f}, true, false, 0, {}},
        {"no attachment point", 10, std::nullopt, true, false, 0, {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        GroundFake w;
        if (r.wall) w.walls = {{0.9f}};
        setup.at = r.muzzle;
        Drone g = watcher({0.0f, 0.0f, 0.0f});
        g.held_weapon = r.weapon;
        EXPECT_EQ(drone_weapon_blocked(g, refs, w), r.blocked);
        EXPECT_EQ(w.calls.lines_d, r.rays);
    }
    table.weapons.resize(100);
    Drone g = watcher({});
    g.held_weapon = 106;
    setup.at = Vec3{1.2f, 1.3f, 0.0f};
    GroundFake w;
    w.walls = {{0.9f}};
    EXPECT_FALSE(drone_weapon_blocked(g, refs, w));  // past the table's rows
    EXPECT_EQ(w.calls.lines_d, 0);

    g.state = 0x2A;
    g.held_weapon = 10;
    EXPECT_TRUE(drone_weapon_ready(g));
    g.anim_hold = 1;
    EXPECT_FALSE(drone_weapon_ready(g));
}

TEST(SightValue, Formula) {
    Drone g = watcher({});
    g.dist_to_player = 10.0f;
    EXPECT_FLOAT_EQ(sight_value(g), 0.7f);
    g.dist_to_player = 12.0f;
    EXPECT_EQ(sight_value(g), 0.0f);  // below 0.7
    g.alert = 0.5f;                   // reach 20
    EXPECT_FLOAT_EQ(sight_value(g), 0.7f - (12.0f - 20.0f) / 20.0f);
    g.light_factor = 0.5f;
    EXPECT_EQ(sight_value(g), 0.0f);
    g.alert = 1.0f;
    g.ignore_light = 1;  // fully alert: the light is ignored
    EXPECT_FLOAT_EQ(sight_value(g), 0.7f - (12.0f - 30.0f) / 30.0f);
    g.view_half_angle = 0.5f;
    g.angle_to_player = 1.0f;  // outside the cone and its pi/8 margin
    EXPECT_EQ(sight_value(g), 0.0f);
    g.angle_to_player = 0.2f;
    EXPECT_FLOAT_EQ(sight_value(g),
                    (0.7f - (12.0f - 30.0f) / 30.0f) * console_sin((0.3926991f + 0.5f - 0.2f) / 0.5f * 1.5707964f));
    g.sight_range = 0.0f;
    EXPECT_EQ(sight_value(g), 0.0f);
}

// Five guards around a player at the origin, all looking at it, the first
// within close range; none seen through the wall at x = -3.
struct SightScene {
    Drones d;
    GroundFake w;
    PlayerView view = player_at({0.0f, 0.0f, 0.0f});
    TickRefs refs;
    std::vector<std::uint64_t> order{0, 1, 2, 3, 4};

    SightScene() {
        d.guards = {watcher({1.5f, 0.0f, 0.0f}), watcher({6.0f, 0.0f, 3.0f}), watcher({-6.0f, 0.0f, 0.0f}),
                    watcher({0.0f, 0.0f, 6.0f}), watcher({0.0f, 0.0f, -6.0f})};
        for (Drone& g : d.guards) {
            g.dist_to_player = std::sqrt(g.pos.x * g.pos.x + g.pos.z * g.pos.z);
            g.sight_range = 10.0f;
        }
        d.player_points = body_points({0.0f, 0.0f, 0.0f});
        w.walls = {{-3.0f}};
    }
    SightContext ctx() { return {w, view, refs}; }
    std::uint16_t tick() {
        const std::uint16_t mark = sight_close_range(d, ctx());
        d.sight_rotation(ctx(), order, mark);
        return mark;
    }
};

TEST(SightPass, CloseRangeSetsTheValueAndSpendsTheBudget) {
    SightScene s;
    s.d.ray_count = 40;
    s.d.sight_cursor = 4;
    const std::uint16_t mark = s.tick();
    EXPECT_EQ(mark, 40);
    EXPECT_EQ(s.d.guards[0].sight_value, 1.0f);
    EXPECT_GT(s.d.guards[1].sight_value, 0.7f);
    // The close-range ray spent the budget: the rotation visits one guard (guard 0) and stops.
    EXPECT_EQ(s.d.sight_cursor, 0u);
    EXPECT_EQ(s.d.ray_count, 42);
    EXPECT_EQ(s.d.guards[0].player_los, 1);
    EXPECT_EQ(s.d.guards[0].sight_point, 1);  // advanced before its test
    EXPECT_EQ(s.d.guards[1].player_los, 0);
}

TEST(SightPass, RotationStopsAtTheFirstRay) {
    SightScene s;
    s.d.guards[0].team = 2;            // no close-range test for team 2
    s.d.guards[1].view_on = 0;         // does not join
    s.d.guards[3].sight_range = 1.0f;  // too far to see: value 0, not tested
    s.d.guards[3].player_los = 1;
    s.d.sight_cursor = 0;
    s.tick();
    // Guard 1 skipped, guard 2 tests (blocked by the wall, still a ray): the rotation stops there.
    EXPECT_EQ(s.d.sight_cursor, 2u);
    EXPECT_EQ(s.d.ray_count, 1);
    EXPECT_EQ(s.d.guards[2].player_los, 0);
    // Guard 3's low value clears its sight without a ray; guard 4 then spends the budget.
    s.tick();
    EXPECT_EQ(s.d.sight_cursor, 4u);
    EXPECT_EQ(s.d.ray_count, 2);
    EXPECT_EQ(s.d.guards[3].player_los, 0);
    EXPECT_EQ(s.d.guards[4].player_los, 1);
}

TEST(SightPass, CounterWrapTestsEveryGuardOnce) {
    SightScene s;
    s.d.ray_count = 65535;
    s.d.sight_cursor = 4;
    s.tick();
    // Compared as it wraps, the counter never passes the mark 65535: one full round.
    EXPECT_EQ(s.d.sight_cursor, 4u);
    EXPECT_EQ(s.d.ray_count, 5);  // one close-range ray and five in rotation
    for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(s.d.guards[i].player_los, i == 2 ? 0 : 1) << i;
}

TEST(SightPass, EmptyRotationKeepsTheCursor) {
    SightScene s;
    s.order.clear();
    s.d.sight_cursor = 3;
    s.tick();
    EXPECT_EQ(s.d.sight_cursor, 3u);
    EXPECT_EQ(s.d.ray_count, 1);  // the close-range ray only
}

TEST(SightPass, SeenGuardTriesPointZeroFirstAndChecksItsGun) {
    SightScene s;
    WeaponTable table;
    table.weapons.resize(20);
    table.weapons[10][0x50] = 1;
    AttachmentSetup setup;
    setup.at = Vec3{-4.0f, 1.3f, 0.0f};  // a long gun reaching through the wall
    s.refs.weapons = &table;
    s.refs.setup = &setup;
    Drone& g = s.d.guards[0];
    g.held_weapon = 10;
    g.state = 0x2A;
    g.player_los = 1;
    g.sight_point = 5;
    s.d.sight_cursor = 4;
    s.tick();
    EXPECT_EQ(g.sight_point, 0);
    EXPECT_EQ(g.player_los, 1);
    EXPECT_EQ(g.muzzle_blocked, 1);
    EXPECT_EQ(s.d.ray_count, 2);
    g.anim_hold = 1;
    s.d.sight_cursor = 4;
    s.tick();
    EXPECT_EQ(g.player_los, 1);
    EXPECT_EQ(g.muzzle_blocked, 0);
    // Out of play, dead or not allowed to see: value and sight cleared.
    g.sight_enabled = 0;
    s.tick();
    EXPECT_EQ(g.sight_value, 0.0f);
    EXPECT_EQ(g.player_los, 0);
}

}  // namespace
}  // namespace gw::ai
