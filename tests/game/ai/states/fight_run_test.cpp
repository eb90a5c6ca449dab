// Four fighting guards run 600 ticks in the guard harness: one alerted guard
// stunned down by shots at tick 50 that gets up once the player walks off, a
// standing-fire guard that loses sight of the player and is hit by area damage
// at tick 400, a crouched cover guard spotted at tick 300, and a guard that
// flees an explosive at tick 100 and comes back to fight.
#include <gtest/gtest.h>

#include <cstdlib>

#include "core/state_hash.hpp"
#include "game/ai/states/dispatch.hpp"
#include "support/game/ai/states/calm_kit.hpp"
#include "support/game/nav/kit_nav.hpp"

namespace gw::ai {
namespace {

using objects::Drone;

std::uint8_t fight(Drone& g, test::GuardHarness& h, DroneMsg m) {
    const StateHandlers& code = production_state_handlers();
    if (m == DroneMsg::Update && g.second_timer && h.now >= *g.second_timer) {
        g.second_timer.reset();
        handle_message(g, code, h.refs, h.rng, h.now, g.state, DroneMsg::SecondTimer);
    }
    return handle_message(g, code, h.refs, h.rng, h.now, g.state, m) ? 1 : 0;
}

struct FightRun {
    test::CalmLevel level;
    test::KitNav nav = test::kit_nav({test::row_path(10, {0, 0, 0})});
    test::GuardHarness h;

    FightRun() {
        level.tables = test::anim_tables_with({0x04, 0x05, 0x0A, 0x11, 0x1E, 0x21, 0x2F, 0x30, 0x31, 0x32, 0x52, 0x76});
        for (std::uint32_t i = 0; i < 300; ++i) level.lines.push_back(test::speech_line(3000 + i));
        level.wire(h.refs);
        h.refs.nav = &nav.graph();
        h.refs.setup = nav.setup.get();
        h.refs.level_id = 0x7000003;
        h.rng = Rng::for_level(0xF16);

        const auto guard = [](Vec3 pos, std::uint8_t state) {
            Drone g;
            g.pos = pos;
            g.state = state;
            g.drone_type = 3;
            g.health = 10.0f;
            g.team = 1;
            g.voice = 1;
            g.held_weapon = 20;
            g.weapon_class = 5;
            g.clip_size = 8;
            g.clip = 8;
            g.grenades = 1;
            g.stamina = 180;
            g.dist_to_player = 8.0f;
            g.attack_range = 15.0f;
            g.player_pos = pos;
            g.view_on = 1;
            g.seen = 1;
            return g;
        };
        Drone stunned = guard({0.0f, 0.6f, 0.0f}, 0x56);
        stunned.health = 2.0f;
        Drone stander = guard({4.0f, 0.6f, 0.0f}, 0x68);
        Drone crouched = guard({0.0f, 0.6f, 6.0f}, 0x94);
        test::set_property(crouched, 16);
        crouched.seen = 0;
        crouched.target_point = {20.0f, 0.6f, 20.0f};
        Drone runner = guard({4.0f, 0.6f, 6.0f}, 0x5E);
        test::set_property(runner, 52);
        for (Drone* g : {&stunned, &stander, &crouched, &runner}) h.add(*g, fight);
    }

    void run() {
        for (std::uint32_t t = 0; t < 600; ++t) {
            Drone& stander = h.guards[1];
            if (t >= 150) {
                stander.seen = 0;
                ++stander.unseen_ticks;
            }
            if (t >= 50 && t < 55) h.guards[0].posted_msg = 7;
            if (t == 250) h.guards[0].player_pos.x += 10.0f;
            if (t == 100) {
                Drone& r = h.guards[3];
                r.flee_request = {1, {r.pos.x - 1.0f, r.pos.y, r.pos.z}, 6.0f, 0, 260};
                r.posted_msg = 33;
            }
            if (t == 300) h.guards[2].seen = 1;
            if (t == 400) stander.posted_msg = 9;
            h.tick();
        }
    }

    std::uint64_t hash() const {
        StateHash s;
        s.add(h.hash()).add(h.rng.draws);
        for (const auto& [tick, req] : h.spoken) s.add(tick).add(req.line).add(req.flag);
        for (const auto& [tick, state] : h.state_changes) s.add(tick).add(state);
        for (const Drone& g : h.guards) {
            s.add(g.state).add(g.hit_return_state).add(g.stun_hits).add(g.down_ticks).add(g.down_anim);
            s.add(g.aim_ready).add(g.burst_done).add(g.burst_rounds).add(g.alert).add(g.alert_done);
            s.add(g.retreat_cover).add(g.cover_flags).add(g.held_weapon).add(g.clip).add(g.facing_goal);
            s.add(g.state_timer.value_or(0)).add(g.status_flags).add(g.pos);
            if (g.goal) s.add(*g.goal);
        }
        return s.value();
    }
};

// Frozen; the AI log and guard debug switches change nothing of it.
TEST(FightRun, SixHundredTicksOfFourFightingGuards) {
    FightRun r;
    r.run();
    // The states the guards passed through, checked before the hash: the
    // guards that see the player go through 0x5B to standing fire; the fifth
    // stun shot fells the guard of health 2, which stays down 119 ticks and 300
    // more while the player stands over it; the runner comes back to fight; the
    // stander gives up after 16 unseen ticks and is hit at 400.
    using Change = std::pair<std::uint32_t, std::uint8_t>;
    const std::vector<Change> changes = {{0, 0x58},   {0, 0x5B},   {0, 0x68},   {54, 0x4A},  {84, 0x4B},
                                         {100, 0x86}, {108, 0x56}, {108, 0x58}, {109, 0x5B}, {109, 0x68},
                                         {165, 0x5C}, {300, 0x9C}, {400, 0x54}, {400, 0x5C}, {503, 0x4C}};
    EXPECT_EQ(r.h.state_changes, changes);
    const std::uint64_t hash = r.hash();
    const std::uint64_t draws = r.h.rng.draws;
    FightRun again;
    ::setenv("GW_GUARD_DBG", "1", 1);
    testing::internal::CaptureStderr();
    again.run();
    testing::internal::GetCapturedStderr();
    ::unsetenv("GW_GUARD_DBG");
    EXPECT_EQ(again.hash(), hash);
    EXPECT_EQ(draws, 12u);
    EXPECT_EQ(hash, 10578043480756127379u);
}

}  // namespace
}  // namespace gw::ai
