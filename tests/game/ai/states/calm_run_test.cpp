// Eight calm guards run 600 ticks in the guard harness: two patrols, an
// escort, a talking pair, a script stand, a dormant guard woken by message 14
// and a cover claimer, with a sound at tick 200 and an alarm at tick 400.
#include <gtest/gtest.h>

#include <cmath>

#include "core/state_hash.hpp"
#include "game/ai/behaviour.hpp"
#include "game/ai/cover.hpp"
#include "game/ai/states/dispatch.hpp"
#include "support/game/ai/states/calm_kit.hpp"
#include "support/game/nav/kit_nav.hpp"

namespace gw::ai {
namespace {

using objects::Drone;

std::uint8_t calm(Drone& g, test::GuardHarness& h, DroneMsg m) {
    const StateHandlers& code = production_state_handlers();
    if (m == DroneMsg::Update && g.random_timer && h.now >= *g.random_timer) {
        g.random_timer.reset();
        handle_message(g, code, h.refs, h.rng, h.now, g.state, DroneMsg::RandomTimer);
    }
    const bool took = handle_message(g, code, h.refs, h.rng, h.now, g.state, m);
    // Patrol walkers move 0.1 toward their route's waypoint.
    if (m == DroneMsg::Update && g.patrol_route) test::step_toward(g.pos, g.patrol_route->steer_point);
    return took ? 1 : 0;
}

struct CalmRun {
    test::CalmLevel level;
    // Three rows: a patrol row with stop nodes along +x, a second row for the
    // escort and, at z = 8, the cover claimer's area.
    test::KitNav nav = test::kit_nav({test::row_path(10, {0, 0, 0}, {0, 0, 0x01, 0, 0, 0x01, 0, 0, 0, 0}, 0x04),
                                      test::row_path(12, {0, 0, 20}, {}, 0x08), test::row_path(6, {0, 0, 8})});
    test::GuardHarness h;

    CalmRun() {
        level.tables = test::anim_tables_with({0x09, 0x0A, 0x10, 0x11, 0x13, 0x1A, 0x1E, 0x21, 0x22, 0x24, 0x25, 0x26,
                                               0x35, 0x37, 0x38, 0x39, 0x49, 0x4B});
        level.rows = test::type_rows({{6, 0x1D}});
        for (std::uint8_t i = 0; i < 4; ++i)
            level.cover.push_back(test::cover_at({2.0f + i, 0.0f, 11.0f}, 0x04,
                                                 std::vector<std::uint8_t>(6, static_cast<std::uint8_t>(4 - i)), 2));
        for (std::uint32_t i = 0; i < 300; ++i) level.lines.push_back(test::speech_line(3000 + i));
        level.wire(h.refs);
        h.refs.nav = &nav.graph();
        h.refs.setup = nav.setup.get();
        h.refs.level_id = 0x7000009;
        h.rng = Rng::for_level(0x5EED);

        const auto guard = [](Vec3 pos, std::uint8_t type) {
            Drone g;
            g.pos = pos;
            g.drone_type = type;
            g.health = 10.0f;
            g.voice_flag = 1;
            g.team = 1;
            g.dist_to_player = 12.0f;
            g.player_pos = {30.0f, 0.6f, 30.0f};
            test::set_property(g, 31);
            test::set_property(g, 70);
            return g;
        };
        Drone p1 = guard({0.0f, 0.6f, 0.0f}, 3);  // patrol: property 37 joins the row (mask 4)
        test::set_property(p1, 37);
        Drone p2 = guard({4.0f, 0.6f, 0.0f}, 3);
        test::set_property(p2, 36);
        p2.walk_variant = 1;
        Drone esc = guard({0.0f, 0.6f, 20.0f}, 6);  // escort: leads along the second row
        esc.player_pos = {0.0f, 0.6f, 19.0f};
        Drone t1 = guard({0.0f, 0.6f, -5.0f}, 4);  // talking pair (type 4's default state)
        t1.talk_line = 120;
        Drone t2 = guard({1.0f, 0.6f, -5.0f}, 4);
        t2.talk_line = 121;
        Drone stand = guard({-5.0f, 0.6f, 0.0f}, 3);
        stand.script_id = 0x6000100;
        Drone dormant = guard({-5.0f, 0.6f, 5.0f}, 3);
        dormant.starts_dormant = 1;
        Drone coverer = guard({0.0f, 0.6f, 8.0f}, 3);
        test::set_property(coverer, 48);
        coverer.target_point = {50.0f, 0.0f, 50.0f};
        coverer.cover_table.assign(level.cover.size(), {0, 0, 0x02});
        for (Drone* g : {&p1, &p2, &esc, &t1, &t2, &stand, &dormant, &coverer}) h.add(*g, calm);
        // Every guard sees every other standing guard for the cover crowding test.
        for (Drone& g : h.guards) g.guard_spots.resize(h.guards.size());
        // The escort's route is the second area's row from its first node.
        h.guards[2].patrol_route = *nav.setup->path_route(nav.graph(), 1, 0);
    }

    void run() {
        for (std::uint32_t t = 0; t < 600; ++t) {
            for (std::size_t i = 0; i < h.guards.size(); ++i)
                for (std::size_t j = 0; j < h.guards.size(); ++j) h.guards[i].guard_spots[j] = {1, h.guards[j].pos};
            if (t == 150) h.guards[6].posted_msg = 14;
            if (t == 200)
                for (Drone& g : h.guards) {
                    g.hearing_gain = 0.3f;
                    g.posted_msg = 20;
                }
            if (t == 300) claim_cover(h.guards[7], h.refs, false);
            if (t == 400) {
                h.guards[0].posted_msg = 30;
                h.guards[5].posted_msg = 30;
            }
            h.tick();
        }
    }

    std::uint64_t hash() const {
        StateHash s;
        s.add(h.hash()).add(h.rng.draws);
        for (const auto& [tick, req] : h.spoken) s.add(tick).add(req.line).add(req.flag);
        for (const auto& [tick, state] : h.state_changes) s.add(tick).add(state);
        for (const Drone& g : h.guards) {
            s.add(g.stop_mark.value_or(0xFFFF)).add(g.random_timer.value_or(0)).add(g.next_fidget);
            s.add(g.cover_claim.value_or(99)).add(g.point_run).add(g.posture).add(g.talk_phase);
            s.add(g.path_offset).add(g.return_state).add(g.alert_causes).add(g.engaged).add(g.awake);
            s.add(g.anim_request ? g.anim_request->state : std::uint16_t{0xFFFF});
            if (g.goal) s.add(*g.goal);
        }
        return s.value();
    }
};

// Frozen; the AI log switch changes nothing of it (CTest runs the suite with
// GW_AILOG set and unset).
TEST(CalmRun, SixHundredTicksOfEightCalmGuards) {
    CalmRun r;
    r.run();
    // The states the guards passed through, checked before the hash.
    EXPECT_EQ(r.h.guards[6].awake, 1);
    EXPECT_TRUE(r.h.guards[7].cover_claim.has_value());
    // The script stand answered the sound with a glance, and the alarm by
    // going alert: unarmed, it ends in the civilians' waiting state.
    EXPECT_EQ(r.h.guards[5].hearing_stage, 2);
    EXPECT_EQ(r.h.guards[5].state, 0x13);
    EXPECT_EQ(r.h.guards[5].return_state, 0x03);
    const std::uint64_t draws = r.h.rng.draws;
    const std::uint64_t hash = r.hash();
    // A second run gives the same bits.
    CalmRun again;
    again.run();
    EXPECT_EQ(again.hash(), hash);
    EXPECT_EQ(draws, 29u);
    EXPECT_EQ(hash, 17478663870011807115u);
}

}  // namespace
}  // namespace gw::ai
