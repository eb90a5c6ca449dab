// The fighting guards' update message: one guard in standing fire (mid-burst
// and through the aim gate), crouched fire, the run to cover and cover fire,
// and a crowd of fighting guards, whose cost per guard should stay flat.
#include <benchmark/benchmark.h>

#include "game/ai/states/dispatch.hpp"
#include "game/ai/states/states.hpp"
#include "support/game/ai/states/calm_kit.hpp"

namespace {

using gw::Rng;
using gw::objects::Drone;
namespace ai = gw::ai;
namespace test = gw::test;

// Times update messages sent through the production state handlers, for one guard or for a crowd
// sharing one scene and one random generator. The scene's guard stands at its goal, on the only
// cover point, with claim 0 naming the single entry of its cover table. update delivers one
// message and then drops the state and animation requests, so none is pending at the next one.
struct FightScene {
    test::CalmLevel level;
    ai::TickRefs refs;
    Rng rng = Rng::for_level(1);
    FightScene() {
        level.tables = test::anim_tables_with({0x04, 0x05, 0x0A, 0x1E, 0x21, 0x52});
        level.nav = test::row_graph(10);
        level.cover.push_back(test::cover_at({0.0f, 0.0f, 5.0f}, 0x04, {1}, 0));
        level.wire(refs);
        refs.level_id = 0x7000003;
    }
    Drone guard(std::uint8_t state) const {
        Drone g;
        g.state = state;
        g.health = 10.0f;
        g.team = 1;
        g.held_weapon = 20;
        g.weapon_class = 5;
        g.clip = 8;
        g.clip_size = 8;
        g.pos = {0.0f, 0.6f, 5.0f};
        g.dist_to_player = 8.0f;
        g.attack_range = 15.0f;
        g.view_on = 1;
        g.seen = 1;
        g.cover_table = {gw::objects::CoverClaim{1, 0, 0x72}};
        g.cover_claim = 0;
        g.cover_slot = g.pos;
        g.goal = g.pos;
        g.target_point = {40.0f, 0.0f, 40.0f};
        g.player_facing_delta = 2.0f;
        return g;
    }
};

void update(Drone& g, FightScene& s, std::uint32_t now) {
    benchmark::DoNotOptimize(
        ai::handle_message(g, ai::production_state_handlers(), s.refs, s.rng, now, g.state, ai::DroneMsg::Update));
    g.state_request.reset();
    g.anim_request.reset();
}

void BM_FightUpdate(benchmark::State& state) {
    FightScene s;
    Drone g = s.guard(static_cast<std::uint8_t>(state.range(0)));
    const bool mid_burst = state.range(1) != 0;
    std::uint32_t now = 100;
    for (auto _ : state) {
        // Both fields are set before each update, as an earlier one may have changed them.
        // burst_done is the opposite of the second argument: {0x68, 1} runs with 0 and {0x68, 0}
        // with 1.
        g.aim_ready = 1;
        g.burst_done = mid_burst ? 0 : 1;
        update(g, s, now++);
    }
}
BENCHMARK(BM_FightUpdate)->Args({0x68, 1})->Args({0x68, 0})->Args({0x70, 0})->Args({0x8C, 0})->Args({0x97, 0});

void BM_FightCrowd(benchmark::State& state) {
    FightScene s;
    std::vector<Drone> guards;
    const std::uint8_t states[] = {0x68, 0x70, 0x97, 0x5E};
    // The guards take the four states in turn; 16 and 256 are multiples of four, so both crowds
    // hold the states in equal shares.
    for (std::int64_t i = 0; i < state.range(0); ++i) guards.push_back(s.guard(states[i % 4]));
    std::uint32_t now = 100;
    for (auto _ : state) {
        for (Drone& g : guards) update(g, s, now);
        ++now;
    }
    // Counts guards rather than passes, so the reported rate can be compared between crowd sizes.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FightCrowd)->Arg(16)->Arg(256);

}  // namespace
