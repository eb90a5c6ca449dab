// The networked combat match of the combat scenario with the seven hashes
// taken after every tick, as peers exchange them: two runs give the same
// list, and the last tick's hashes are frozen.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "core/state_hash.hpp"
#include "game/sim/component_hashes.hpp"
#include "game/sim/net_combat.hpp"

#include "support/game/mp/combat_scenario_kit.hpp"

namespace gw::sim {
namespace {

namespace cs = test::combat_scenario;

struct ComponentOutcome {
    std::vector<std::array<std::uint64_t, COMPONENT_COUNT>> ticks;
    std::uint64_t breakdown = 0;  // every 100th tick's breakdown, folded
};

ComponentOutcome run_component_scenario(std::uint32_t ticks = 3000) {
    Sim s = cs::make_sim();
    ComponentOutcome r;
    StateHash folded;
    for (std::uint32_t t = 0; t < ticks; ++t) {
        step_net_combat(s, cs::inputs(s, t), cs::LOCAL);
        s.mp_fx.events.clear();
        r.ticks.push_back(net_component_hashes(s, cs::LOCAL).values());
        if (t % 100 == 0) {
            const ComponentBreakdown all = component_hashes_all(s, cs::LOCAL);
            for (std::size_t c = 0; c < COMPONENT_COUNT; ++c) folded.add(all.list(c));
        }
        cs::between_ticks(s, t);
    }
    r.breakdown = folded.value();
    return r;
}

TEST(ComponentHashesScenario, EveryTickAlikeAndFrozen) {
    const ComponentOutcome a = run_component_scenario();
    const ComponentOutcome b = run_component_scenario();
    ASSERT_EQ(a.ticks, b.ticks);
    EXPECT_EQ(a.breakdown, b.breakdown);

    // Every component but the world moves during the match: the arena has no
    // level objects, and nothing gives the slots armour.
    std::array<bool, COMPONENT_COUNT> moved{};
    for (std::size_t t = 1; t < a.ticks.size(); ++t)
        for (std::size_t c = 0; c < COMPONENT_COUNT; ++c) moved[c] = moved[c] || a.ticks[t][c] != a.ticks[t - 1][c];
    EXPECT_EQ(moved, (std::array<bool, COMPONENT_COUNT>{true, true, true, true, true, true, false}));

    // The last tick's hashes, in component order, and the breakdowns.
    const std::array<std::uint64_t, COMPONENT_COUNT> last{0x43F28A0CF015E475u, 0xBDA83EE8BB4CB04Du,
                                                          0x69604D6709622298u, 0x4FBCD3F004DC7985u,
                                                          0x042FAF1EAFA62508u, 0xFF66FFB99326B856u,
                                                          0xE7D16C6B24F5C8F5u};
    EXPECT_EQ(a.ticks.back(), last);
    EXPECT_EQ(a.breakdown, 0x8EBC8FA9806EB2BCu);
}

}  // namespace
}  // namespace gw::sim
