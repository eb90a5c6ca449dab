// Five seconds of the kit's mission level with an ambush guard spawned in
// front of the player by the developer command, frozen: the hash covers the
// simulation as the scene build's golden does and the spawned guard's
// position, heading, health and presence; the same value in every build.
#include <gtest/gtest.h>

#include <cstdint>

#include <fmt/format.h>

#include "app/dev/dev_commands.hpp"
#include "core/state_hash.hpp"
#include "support/app/app_kit.hpp"
#include "support/scene/level_scene_kit.hpp"

namespace gw::test {
namespace dev_spawn_golden_test {

constexpr int GOLDEN_FRAMES = 300;
constexpr std::uint64_t SPAWNED_STEPPED = 0x198dff11a5242d36;

std::uint64_t spawned_hash() {
    AppKit k;
    app::DevNpcRecords& r = k.app.dev_npcs;
    r.pool.push_back({0x0500003A, {{14, 2}, {5, 40}}, {0}});
    r.slots.assign(1, app::GuardSlot{});
    r.slot_aux.assign(1, app::GuardSlotAux{});
    r.seed = 0x5EED;
    const app::DevReply reply = app::run_dev_command(k.app, *app::parse_dev_command("do=npc&skin=0500003a&mode=16"));
    const std::size_t index = k.sim().drones.guards.size() - 1;
    EXPECT_EQ(reply.reply_text, fmt::format("spawned NPC #{} (skin 0500003a)", index));
    for (int f = 0; f < GOLDEN_FRAMES; ++f) k.frame(1.0f / 60.0f);
    const sim::Sim& sim = k.sim();
    EXPECT_EQ(sim.drones.frame, static_cast<std::uint32_t>(GOLDEN_FRAMES));
    EXPECT_EQ(sim.drones.guards.size(), index + 1);
    const objects::Drone& g = sim.drones.guards[index];
    EXPECT_EQ(g.in_play, 1);
    StateHash h;
    hash_sim(h, sim);
    h.add(g.pos).add(g.facing).add(g.health).add(g.in_play).add(g.awake);
    return h.value();
}

TEST(DevSpawn, AmbushGuardStepsWithTheLevelGolden) {
    const std::uint64_t value = spawned_hash();
    EXPECT_EQ(spawned_hash(), value);
    EXPECT_EQ(value, SPAWNED_STEPPED) << "spawned hash " << fmt::format("{:#018x}", value);
}

}  // namespace dev_spawn_golden_test
}  // namespace gw::test
