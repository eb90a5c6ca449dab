// Six guards run 600 ticks through the later state families: a civilian who
// calls for help when the armed player shows, a guard warning the unarmed
// player who then draws, a guard coming down a line and landing, a pair
// fighting at close quarters, and a dasher running between two AI volumes.
#include <gtest/gtest.h>

#include <cmath>

#include "core/state_hash.hpp"
#include "game/ai/states/dash_states.hpp"
#include "game/ai/states/dispatch.hpp"
#include "support/game/ai/states/calm_kit.hpp"
#include "support/game/nav/kit_nav.hpp"
#include "support/game/nav/volume_kit.hpp"
#include "support/game/tick/tick_kit.hpp"

namespace gw::ai {
namespace {

using objects::Drone;

constexpr Vec3 PLAYER{0.0f, 1.0f, 0.0f};

void look_at_player(Drone& g) {
    const float dx = PLAYER.x - g.pos.x, dz = PLAYER.z - g.pos.z;
    g.player_pos = PLAYER;
    g.dist_to_player = std::sqrt(dx * dx + dz * dz);
    g.angle_to_player = console_atan2(dx, dz);
}

void move_toward(Drone& g, Vec3 to, float step) {
    const float dx = to.x - g.pos.x, dy = to.y - g.pos.y, dz = to.z - g.pos.z;
    const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
    if (!(d > 0.0f)) return;
    const float s = std::fmin(d, step);
    g.pos = {g.pos.x + dx / d * s, g.pos.y + dy / d * s, g.pos.z + dz / d * s};
}

std::uint8_t run_guard(Drone& g, test::GuardHarness& h, DroneMsg m) {
    const StateHandlers& code = production_state_handlers();
    if (m == DroneMsg::Update) {
        g.prev_pos = g.pos;
        look_at_player(g);
        if (g.random_timer && h.now >= *g.random_timer) {
            g.random_timer.reset();
            handle_message(g, code, h.refs, h.rng, h.now, g.state, DroneMsg::RandomTimer);
        }
    }
    const bool took = handle_message(g, code, h.refs, h.rng, h.now, g.state, m);
    if (m != DroneMsg::Update) return took ? 1 : 0;
    // What the tick does for these guards: the line, the dash and the turn.
    if (g.line_mode != 0) {
        move_toward(g, g.line_target, g.line_speed / 60.0f);
        if (g.pos.y <= 1.0f) g.line_landed = 1;
    }
    if (g.dash_target && g.dash_speed > 0.0f) move_toward(g, *g.dash_target, g.dash_speed / 60.0f);
    g.facing = approach_angle(g.facing, g.facing_goal, 0.2f, 0.2f);
    return took ? 1 : 0;
}

struct FamiliesRun {
    std::unique_ptr<test::TickLevel> world = test::empty_level_refs();
    test::CalmLevel level;
    test::KitNav nav = test::kit_nav({test::row_path(10, {0, 0, 0})});
    std::vector<nav::AiVolume> volumes;
    test::GuardHarness h;

    FamiliesRun() {
        level.tables = test::anim_tables_with({0x02, 0x03, 0x0A, 0x0B, 0x19, 0x21, 0x22, 0x24, 0x35, 0x37, 0x61,
                                               0x66, 0x67, 0x68, 0x69, 0x6B, 0x6D, 0x70, 0x71, 0x72, 0x73, 0x74});
        level.rows = test::type_rows({{4, 0x04}});
        for (std::uint32_t i = 0; i < 300; ++i) level.lines.push_back(test::speech_line(4000 + i));
        level.wire(h.refs);
        h.refs.nav = &nav.graph();
        h.refs.setup = nav.setup.get();
        h.refs.world = world->world.get();
        h.refs.level_id = 0x7000001;
        volumes = {test::box_volume({20.0f, 1.0f, 20.0f}, {8.0f, 6.0f, 8.0f}, DASH_VOLUME_KIND),
                   test::box_volume({-20.0f, 1.0f, 20.0f}, {8.0f, 6.0f, 8.0f}, DASH_VOLUME_KIND)};
        h.refs.ai_volumes = &volumes;
        h.rng = Rng::for_level(0xD45);

        const auto guard = [](Vec3 pos, DroneState s) {
            Drone g = test::guard_at(pos);
            g.state = s;
            g.drone_type = 4;
            g.voice_flag = 1;
            g.clip_size = 8;
            g.clip = 8;
            g.held_weapon = 5;
            look_at_player(g);  // the tick has measured the player before the first enter
            return g;
        };
        Drone civilian = guard({6.0f, 1.0f, 6.0f}, 0x11);
        civilian.team = 3;
        civilian.voice = 0x0C;
        civilian.held_weapon = 0;
        test::set_property(civilian, 51);
        test::set_property(civilian, 60);
        civilian.target_point = PLAYER;
        Drone warner = guard({-6.0f, 1.0f, 3.0f}, 0x3C);
        warner.view_on = 1;
        Drone liner = guard({3.0f, 12.0f, -4.0f}, 0x8E);
        liner.drone_type = 0x1B;  // comes down all the way
        liner.saved_type = 4;
        liner.saved_class = 3;
        liner.view_on = 1;
        Drone near = guard({0.0f, 1.0f, 4.0f}, 0xA7);
        Drone far = guard({-9.0f, 1.0f, -9.0f}, 0xA7);
        Drone dasher = guard({18.0f, 1.0f, 18.0f}, 0xBD);
        dasher.home_point = {0.0f, 1.0f, 20.0f};
        for (Drone* g : {&civilian, &warner, &liner, &near, &far, &dasher}) h.add(*g, run_guard);
    }

    void run() {
        for (std::uint32_t t = 0; t < 600; ++t) {
            if (t == 240)
                for (Drone& g : h.guards) g.player_armed = 1;  // the player draws
            if (t == 260) h.guards[0].seen = 1;                // and the civilian sees it
            h.tick();
        }
    }

    std::uint64_t hash() const {
        StateHash s;
        s.add(h.hash()).add(h.rng.draws);
        for (const auto& [tick, state] : h.state_changes) s.add(tick).add(state);
        for (const Drone& g : h.guards) {
            s.add(g.status_flags).add(g.alarm_posted).add(g.team).add(g.warn_count).add(g.report_byte);
            s.add(g.line_mode).add(g.line_landed).add(g.line_target).add(g.aim_ready).add(g.burst_done);
            s.add(g.burst_rounds).add(g.dashing).add(g.next_dash_pick).add(g.velocity).add(g.drone_type);
            s.add(g.anim_request ? g.anim_request->state : std::uint16_t{0xFFFF});
            if (g.dash_target) s.add(*g.dash_target);
            if (g.pending_event) s.add(g.pending_event->kind).add(g.pending_event->position);
            for (const std::uint32_t snd : g.sound_requests) s.add(snd);
        }
        return s.value();
    }
};

// Frozen; the AI log switch changes nothing of it (CTest runs the suite with
// GW_AILOG set and unset).
TEST(FamiliesRun, SixHundredTicksThroughTheLaterStateFamilies) {
    FamiliesRun r;
    r.run();
    // The harness logs every change of every guard; the assertions name the guard they are about.
    const auto entered = [&](DroneState s) {
        for (const auto& [tick, state] : r.h.state_changes)
            if (state == s) return true;
        return false;
    };
    EXPECT_EQ(r.h.guards[0].alarm_posted, 1);
    EXPECT_EQ(r.h.guards[0].state, 0x13);  // called for help, then waits
    EXPECT_TRUE(entered(0x56));            // the player drew during the warning
    EXPECT_NE(r.h.guards[1].state, 0x3C);
    EXPECT_EQ(r.h.guards[2].line_mode, 0);  // landed
    EXPECT_EQ(r.h.guards[2].state, 0x67);
    EXPECT_TRUE(entered(0xAE));
    EXPECT_TRUE(entered(0xA9));
    EXPECT_TRUE(entered(0xAD));
    EXPECT_TRUE(entered(0xC0));
    EXPECT_TRUE(r.h.guards[5].dash_target.has_value());
    const std::uint64_t hash = r.hash();
    FamiliesRun again;
    again.run();
    EXPECT_EQ(again.hash(), hash);
    EXPECT_EQ(hash, 6599828481205368216u);
}

}  // namespace
}  // namespace gw::ai
