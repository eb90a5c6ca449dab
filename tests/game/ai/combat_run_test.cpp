// Six guards fight for 600 ticks in the guard harness: two in the aiming
// states (cover, grenades, fire moves, a planner that fails now and then),
// one hit by part until it goes down, one stunned, one collapsing and one
// dying its own death. The draws and the hash are frozen.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <utility>
#include <vector>

#include "core/state_hash.hpp"
#include "core/switches.hpp"
#include "game/ai/combat.hpp"
#include "game/ai/damage.hpp"
#include "game/ai/states/dispatch.hpp"
#include "support/game/ai/hit_kit.hpp"
#include "support/game/ai/states/calm_kit.hpp"

namespace gw::ai {
namespace {

using objects::Drone;
using Visits = std::vector<std::pair<std::uint64_t, std::uint8_t>>;  // (guard, state entered)

// The planner fails with a status that changes every 70 ticks, so the gate
// sees routed, failed and unknown codes.
class RunNav : public test::FakeNav {
public:
    std::uint32_t* now = nullptr;
    ai::PlanResult nav_find_route(const ai::NavGraph& nav, std::uint64_t area_known, std::uint64_t area, Vec3 from,
                                  Vec3 to, ai::NavHint hint, const std::vector<std::uint16_t>* link_use,
                                  std::span<const objects::BlockedLink> blocked) override {
        constexpr std::uint8_t CODES[] = {0, 5, 9, 6, 0, 10, 11, 1, 4};
        const std::uint8_t c = CODES[(*now / 70) % std::size(CODES)];
        plan_failure = c == 0 ? std::nullopt : std::optional<std::uint8_t>{c};
        return FakeNav::nav_find_route(nav, area_known, area, from, to, hint, link_use, blocked);
    }
};

// Animation 0x100 + s plays state s once (kind 2), so every request that
// names a state to follow completes two ticks after it starts.
DroneAnimTables one_shot_tables(std::initializer_list<std::uint16_t> states) {
    test::AnimTablesBuilder b;
    for (const std::uint16_t s : states) {
        const auto anim = static_cast<std::uint16_t>(0x100 + s);
        b.anim(anim, {.state = s, .kind = 2}, {{0, anim}});
        b.transition(
            0, {.event = static_cast<std::uint8_t>(s), .variants = 0, .anim_set = anim, .param = 2, .param_flag = 0});
    }
    DroneAnimTables t = b.build();
    for (auto& st : t.states) st.anim_set = 0xFFFF;
    for (const std::uint16_t s : states)
        if (s < t.states.size()) t.states[s].anim_set = static_cast<std::uint16_t>(0x100 + s);
    return t;
}

bool gate_state(DroneState s) { return s == 0x58 || s == 0x5A || s == 0x5C || s == 0x68 || s == 0x70; }

// Where a stand-in state goes back to once its 20 ticks are up.
DroneState back_from(DroneState s) {
    switch (s) {
        case 0x67: return 0x68;
        case 0x6F: return 0x70;
        case 0x69: return 0x68;
        case 0x5B: return 0x70;
        default: return 0x58;
    }
}

struct CombatRun {
    test::HitLevel lv;
    RunNav nav;
    test::GuardHarness h;
    Visits visits;

    CombatRun() {
        lv.anims = one_shot_tables({0x04, 0x05, 0x0A, 0x0C, 0x0D, 0x1E, 0x20, 0x21, 0x29, 0x2A, 0x2B, 0x2C, 0x2D,
                                    0x2E, 0x40, 0x42, 0x44, 0x47, 0x49, 0x4C, 0x50, 0x51, 0x53, 0x5A, 0x5B, 0x76});
        lv.weapons = test::weapon_rows({{41, 0x303, 6, 12, 41, 0}});
        lv.models[0x303] = ItemModel{0x303, 0.0f, 0, 0.0f};
        nav.now = &h.now;
        h.refs = lv.refs;
        h.refs.setup = &nav;
        h.rng = Rng::for_level(11);
    }

    // The fighters' view of the player, by tick: distance sweeping 6 to 31,
    // seen two spans of 50 out of three, under fire a third of the time.
    void perceive(Drone& g) const {
        const std::uint32_t t = h.now + static_cast<std::uint32_t>(g.id) * 37u;
        g.dist_to_player = 6.0f + 0.125f * static_cast<float>(t % 200);
        g.angle_to_player = 0.01f * static_cast<float>(t % 300);
        g.seen = (t / 50) % 3 != 2 ? 1 : 0;
        g.unseen_ticks = g.seen != 0 ? 0 : g.unseen_ticks + 1;
        if (g.seen != 0) g.last_seen_tick = h.now;
        g.view_on = (t % 240) < 200 ? 1 : 0;
        g.aimed_at = t % 90 < 30 ? 1 : 0;
        g.player_armed = 1;
        g.danger_near = t % 130 < 10 ? 1 : 0;
    }

    std::uint8_t fighter(Drone& g, DroneMsg m) {
        if (m == DroneMsg::Enter) {
            visits.push_back({g.id, g.state});
            if (!gate_state(g.state)) g.state_timer = h.now + 20;
            if (g.state == 0x69) g.clip = 12;  // reloaded
            if (g.state == 0x8C) g.point_run = 0;
            return 1;
        }
        if (m == DroneMsg::StateTimer) {
            const DroneState s = g.state == 0x5E ? drone_aim_gate(g, h.refs, h.rng, h.now, 0x5E) : back_from(g.state);
            if (s != 0)
                request_state(g, s);
            else if (g.state == 0x5E)
                g.state_timer = h.now + 20;
            return 1;
        }
        if (m != DroneMsg::Update) return 1;
        perceive(g);
        if (h.now % 100 == 60) g.point_run = 1;  // a cover run starts
        if (h.now == 300 && g.id == 1) g.move_flags = 0x02;
        if (h.now == 450 && g.id == 1) g.move_flags = 0x08;
        if (!gate_state(g.state)) return 1;
        if (g.state == 0x68 && g.clip > 0) --g.clip;
        if (const DroneState s = drone_aim_gate(g, h.refs, h.rng, h.now, g.state); s != 0) request_state(g, s);
        return 1;
    }

    // The other guards run the game's own state code; `hit` ticks shoot them.
    std::uint8_t body(Drone& g, DroneMsg m, const std::function<void(Drone&)>& hit) {
        if (m == DroneMsg::Enter) visits.push_back({g.id, g.state});
        if (m == DroneMsg::Update) hit(g);
        return handle_message(g, production_state_handlers(), h.refs, h.rng, h.now, g.state, m) ? 1 : 0;
    }

    void add_fighter(Vec3 pos, DroneState state, std::initializer_list<std::uint32_t> props) {
        Drone g = test::hit_guard(state);
        g.pos = pos;
        g.attack_range = 25.0f;
        g.clip = 12;
        g.grenade_weapon = 0x20;
        g.grenades = 3;
        g.weapon_class = 0;
        for (const std::uint32_t p : props) test::set_property(g, p);
        h.add(g, [this](Drone& d, test::GuardHarness&, DroneMsg m) { return fighter(d, m); });
    }

    void add_body(Drone g, std::function<void(Drone&)> hit) {
        h.add(g, [this, hit = std::move(hit)](Drone& d, test::GuardHarness&, DroneMsg m) { return body(d, m, hit); });
    }

    std::pair<std::uint64_t, std::uint64_t> run() {
        add_fighter({0.0f, 1.0f, 5.0f}, 0x58, {48, 17, 66});
        add_fighter({4.0f, 1.0f, 5.0f}, 0x68, {48, 65, 19, 46});

        // Hit by part every 45 ticks until it dies.
        Drone v = test::hit_guard(0x68);  // standing fire: every hit counts
        v.pos = {8.0f, 1.0f, 5.0f};
        v.held_weapon = 41;
        add_body(v, [this](Drone& d) {
            if (h.now % 45 != 20 || d.dead != 0 || d.health <= 0.0f) return;
            constexpr std::uint16_t PARTS[] = {10, 2, 7, 13, 5, 1};
            test::give_hit(d, 30.0f, PARTS[(h.now / 45) % std::size(PARTS)], 20);
            d.threat_point = Vec3{8.0f + static_cast<float>(h.now % 7) - 3.0f, 1.0f, 0.0f};
            bullet_reaction(d, h.refs, h.rng, h.now, d.state, 1);
        });

        // Stunned at tick 30; the player stays well away, so it gets up.
        Drone s = test::hit_guard(0x56);
        s.pos = {12.0f, 1.0f, 5.0f};
        s.stamina = 190;
        s.player_pos = {40.0f, 0.0f, 40.0f};
        s.hit_return_state = 0x5A;
        add_body(s, [this](Drone& d) {
            if (h.now == 30) request_state(d, 0x50);
        });

        // Collapses at tick 60, dropping its weapon.
        Drone c = test::hit_guard(0x56);
        c.pos = {16.0f, 1.0f, 5.0f};
        c.held_weapon = 41;
        c.death_channel = 4;
        add_body(c, [this](Drone& d) {
            if (h.now == 60) request_state(d, 0x42);
        });

        // Its own death in place at tick 80.
        Drone o = test::hit_guard(0x56);
        o.pos = {20.0f, 1.0f, 5.0f};
        o.special_death = 0x6000100;
        o.death_point = {20.0f, 1.0f, 5.5f};
        o.dist_to_player = 10.0f;
        o.death_channel = 9;
        add_body(o, [this](Drone& d) {
            if (h.now == 80) request_state(d, 0x46);
        });

        for (int i = 0; i < 600; ++i) h.tick();
        StateHash extra;
        extra.add(h.hash());
        for (const Drone& g : h.guards) {
            extra.add(g.health).add(g.dead).add(g.clip).add(g.last_move_pick).add(g.aim_ready);
            extra.add(static_cast<std::uint64_t>(g.drops.size())).add(g.pending_channel.value_or(0xFF));
            extra.add(g.stun_time).add(g.body_glow).add(g.point_run).add(g.hit_count);
        }
        for (const auto& [id, st] : visits) extra.add(id).add(st);
        return {h.rng.draws, extra.value()};
    }

    // Whether guard `id` entered the states in this order (others may come between).
    bool visited_in_order(std::uint64_t id, std::initializer_list<std::uint8_t> states) const {
        auto want = states.begin();
        for (const auto& [g, st] : visits)
            if (g == id && want != states.end() && st == *want) ++want;
        return want == states.end();
    }
};

// Frozen from the first run; the sanitizer and optimised builds must agree.
constexpr std::uint64_t COMBAT_RUN_DRAWS = 98;
constexpr std::uint64_t COMBAT_RUN_HASH = 15840157420181359385u;

TEST(CombatRun, SixHundredTicksGiveTheFrozenDrawsAndHash) {
    CombatRun r;
    const auto [draws, hash] = r.run();
    std::printf("combat run: draws %llu hash %llu\n", static_cast<unsigned long long>(draws),
                static_cast<unsigned long long>(hash));
    if (std::getenv("GW_RUN_DUMP") != nullptr) {
        for (const auto& [id, st] : r.visits) std::printf("visit %llu %#x\n", static_cast<unsigned long long>(id), st);
        for (const Drone& g : r.h.guards)
            std::printf("g%llu state %#x anim %#x kind %d reached %d once %d req %d/%d hold %u\n",
                        static_cast<unsigned long long>(g.id), g.state, g.anim_state, g.anim_kind, g.anim_reached,
                        g.anim_once, g.anim_request ? g.anim_request->state : -1,
                        g.anim_request ? g.anim_request->then_state : -1, g.anim_hold_ticks);
    }
    EXPECT_EQ(draws, COMBAT_RUN_DRAWS);
    EXPECT_EQ(hash, COMBAT_RUN_HASH);
    // Every path the run is meant to show: the victim's hits end in the
    // collapse, the stunned guard gets up, the own death plays in place.
    EXPECT_TRUE(r.visited_in_order(2, {0x53, 0x42}));
    EXPECT_TRUE(r.visited_in_order(3, {0x50, 0x51, 0x52, 0x56}));
    EXPECT_TRUE(r.visited_in_order(4, {0x42}));
    EXPECT_TRUE(r.visited_in_order(5, {0x46}));
    // (0x5E, the walk-blocked turn, is not met in this run since the fighting
    // states run their own code; the gate's table covers it.)
    for (const DroneState s : {DroneState{0x5A}, DroneState{0x5C}, DroneState{0x5F}, DroneState{0x60},
                               DroneState{0x67}, DroneState{0x8C}, DroneState{0x2D}})
        EXPECT_TRUE(r.visited_in_order(0, {s}) || r.visited_in_order(1, {s})) << std::hex << int{s};
    EXPECT_EQ(r.h.guards[2].dead, 1);
    EXPECT_EQ(r.h.guards[4].drops.size(), 1u);
}

// Its own suite, so the log switch (read once per process) is on when first read.
TEST(CombatRunSwitched, TheLogSwitchChangesNothing) {
    ::setenv("GW_AILOG", "1", 1);
    const bool ailog = ailog_on();
    testing::internal::CaptureStderr();
    CombatRun r;
    const auto [draws, hash] = r.run();
    const std::string logged = testing::internal::GetCapturedStderr();
    ::unsetenv("GW_AILOG");
    EXPECT_EQ(draws, COMBAT_RUN_DRAWS);
    EXPECT_EQ(hash, COMBAT_RUN_HASH);
    if (ailog) {
        EXPECT_NE(logged.find("AIM_CROUCH_FIRE"), std::string::npos);
    }
}

}  // namespace
}  // namespace gw::ai
