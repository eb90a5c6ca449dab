// Message 3 to one guard in a few of the later states, and enter, update and
// exit over every state of the table, with the guard kit's fakes.
#include <benchmark/benchmark.h>

#include "game/ai/states/dash_states.hpp"
#include "game/ai/states/dispatch.hpp"
#include "support/game/ai/states/calm_kit.hpp"
#include "support/game/ai/states/message_driver.hpp"
#include "support/game/nav/volume_kit.hpp"
#include "support/game/tick/tick_kit.hpp"

namespace {

using namespace gw;
using namespace gw::ai;

// Sends messages through the production handlers to guards built on one scene, which owns the
// world and the volumes that refs points to. A Bench must stay where it was built, because after a
// move its refs would still point at the old volumes member. The guards start from the same record
// apart from their state, and the tick stays at 1000, so no game time passes between messages.
struct Bench {
    std::unique_ptr<test::TickLevel> world = test::empty_level_refs();
    test::CalmLevel level;
    std::vector<nav::AiVolume> volumes;
    TickRefs refs;
    Rng rng = Rng::for_level(77);

    Bench() {
        level.tables = test::anim_tables_with({0x0A, 0x21, 0x24, 0x35, 0x37, 0x67, 0x6B, 0x72, 0x73, 0x74});
        level.nav = test::row_graph(10);
        level.rows = test::type_rows({{4, 0x04}});
        level.wire(refs);
        refs.world = world->world.get();
        // 32 volumes far from the home point: every pick fails after the whole walk.
        for (int i = 0; i < 32; ++i) {
            volumes.push_back(test::box_volume({1000.0f + 10.0f * static_cast<float>(i), 0.0f, 0.0f},
                                               {1.0f, 1.0f, 1.0f}, DASH_VOLUME_KIND));
        }
        refs.ai_volumes = &volumes;
    }
    objects::Drone guard(DroneState s) const {
        objects::Drone g = test::guard_at({0.0f, 1.0f, 5.0f});
        g.state = s;
        g.drone_type = 4;
        // Has to agree with the positions: z = 5 against the player's z = 1 gives 4.
        g.dist_to_player = 4.0f;
        g.player_pos = {0.0f, 1.0f, 1.0f};
        g.prev_pos = {0.0f, 1.0f, 4.5f};
        g.patrol_route = objects::NavRoute{};
        g.clip = 8;
        return g;
    }
};

void BM_UpdateOneGuard(benchmark::State& st) {
    Bench b;
    const auto s = static_cast<DroneState>(st.range(0));
    // One guard throughout: copying the whole record would cost more than the update.
    objects::Drone g = b.guard(s);
    const StateHandlers& code = production_state_handlers();
    for (auto _ : st) {
        // Passes s rather than g.state, so each message goes to the state under test.
        handle_message(g, code, b.refs, b.rng, 1000, s, DroneMsg::Update);
        benchmark::DoNotOptimize(g.state_request);
        g.state_request.reset();
    }
}
BENCHMARK(BM_UpdateOneGuard)->Arg(0x1B)->Arg(0xAA)->Arg(0xB3)->Arg(0xC1);

void BM_EnterUpdateExitEveryState(benchmark::State& st) {
    Bench b;
    const std::vector<std::uint8_t> states = test::table_states();
    std::vector<objects::Drone> guards;
    for (const std::uint8_t s : states) guards.push_back(b.guard(s));
    const StateHandlers& code = production_state_handlers();
    for (auto _ : st) {
        for (std::size_t i = 0; i < states.size(); ++i) {
            // Each state keeps a guard of its own from pass to pass, so what one state writes to
            // its guard does not reach another's.
            objects::Drone& g = guards[i];
            // Requests are cleared only after Exit, so one raised by Enter can still be pending
            // during Update and Exit.
            for (const DroneMsg m : {DroneMsg::Enter, DroneMsg::Update, DroneMsg::Exit})
                handle_message(g, code, b.refs, b.rng, 1000, states[i], m);
            benchmark::DoNotOptimize(g.state_request);
            g.state_request.reset();
            g.anim_request.reset();
        }
    }
    // One pass sends three messages per state, so its time divided by three times this count is
    // roughly the mean cost of a message.
    st.counters["states"] = static_cast<double>(states.size());
}
BENCHMARK(BM_EnterUpdateExitEveryState);

}  // namespace
