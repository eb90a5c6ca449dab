// Ten seconds of play through the scene's tick, frozen: scripted input for
// 600 ticks on the regression kit's mission level (guards on their level,
// the player tick, lights, sounds) and on its match arena with bots (the
// match's rules, respawns, bots, pick-ups and effects as well). Each hash
// covers the level's simulation as the build's golden does, the seven
// component hashes that peers compare, and the local player's body and
// animation; the same value in every build.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include <fmt/format.h>

#include <fmt/format.h>

#include "core/console_math.hpp"
#include "core/state_hash.hpp"
#include "game/sim/component_hashes.hpp"
#include "scene/scene.hpp"
#include "scene/scene_step.hpp"
#include "support/scene/level_scene_kit.hpp"
#include "support/scene/regression_kit.hpp"

namespace gw::test {
namespace {

constexpr int GOLDEN_TICKS = 600;
constexpr std::uint64_t MISSION_STEPPED = 0xf043f28664e8f25d;
constexpr std::uint64_t ARENA_STEPPED = 0x57a22de647fba7c2;

// The input of tick t: the stick and the look sweep back and forth, the
// buttons and the use, second and exit buttons come and go on their own
// periods, and the mission is never asked for anything.
struct ScriptedTick {
    sim::TickInput input;
    std::uint8_t use = 0, second = 0, exit = 0;
};

ScriptedTick scripted(int t) {
    ScriptedTick s;
    const float phase = static_cast<float>(t % 240) / 120.0f - 1.0f;
    s.input.analog = {phase, 0.5f - phase / 2.0f, phase / 8.0f, -phase / 16.0f};
    s.input.buttons = static_cast<std::uint16_t>(t % 90 < 10 ? 0x0040 : 0);
    s.input.button_bytes[0] = t % 45 < 3 ? 1 : 0;
    s.use = t % 97 == 0 ? 1 : 0;
    s.second = t % 53 == 0 ? 1 : 0;
    return s;
}

scene::Scene stepped_scene(const RegressionLevel& level) {
    scene::Scene s = build_regression_match(level);
    for (int t = 0; t < GOLDEN_TICKS; ++t) {
        ScriptedTick tick = scripted(t);
        s.step(tick.input, tick.use, tick.second, tick.exit);
    }
    return s;
}

std::uint64_t stepped_hash(const scene::Scene& s) {
    const sim::Sim& sim = *s.sim;
    StateHash h;
    hash_sim(h, sim);
    h.add(sim::net_component_hashes(sim, sim.mp ? sim.mp->local_slot : 0).combined());
    h.add(sim.drones.frame).add(sim.player.player_alive).add(sim.player.idle_ticks);
    if (sim.local_slot.body) h.add(sim.local_slot.body->position).add(sim.local_slot.body->heading);
    h.add(sim.local_body_anim.layers.size()).add(sim.local_body_anim.anim_set);
    return h.value();
}

TEST(SceneStepGolden, TenSecondsOfScriptedPlay) {
    struct Row {
        const char* level;
        RegressionLevel (*make)();
        std::uint64_t frozen;
    };
    for (const Row& row : {Row{"mission", [] { return mission_level(); }, MISSION_STEPPED},
                           Row{"arena with bots", &match_arena, ARENA_STEPPED}}) {
        SCOPED_TRACE(row.level);
        const RegressionLevel level = row.make();
        const scene::Scene first = stepped_scene(level);
        ASSERT_TRUE(first.sim.has_value());
        EXPECT_GT(first.sim->drones.frame, 0u);  // the guards' tick ran
        const std::uint64_t value = stepped_hash(first);
        // A second run from a fresh build agrees before the frozen value is asked.
        EXPECT_EQ(stepped_hash(stepped_scene(level)), value);
        EXPECT_EQ(value, row.frozen) << row.level << ": stepped hash " << fmt::format("{:#018x}", value);
    }
}

}  // namespace
}  // namespace gw::test
