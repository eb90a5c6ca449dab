// Ten seconds of the local player's body through the tick, frozen: over the
// two cells with their portal and the turning platform, the scripted stick
// walks the body from the first cell into the second, a fall drops it out of
// the world (it is pulled back into its cel), and a placement sets it on the
// platform, which carries and turns it for the rest of the run. The recovery
// log's switch only writes lines: the run meets the same frozen hash with
// GW_RECOVERY_LOG set and without it.
#include <gtest/gtest.h>

#include <cstdint>
#include <numbers>

#include <fmt/format.h>

#include "core/state_hash.hpp"
#include "game/sim/sim.hpp"
#include "game/sim/step_tick.hpp"
#include "support/game/mp/slot_bodies_kit.hpp"

namespace gw::sim {
namespace {

namespace kit = test::slot_bodies;

constexpr int GOLDEN_TICKS = 600;
constexpr int FALL_TICK = 200;      // the body drops far below the floor
constexpr int PLATFORM_TICK = 300;  // the body is set on the platform
constexpr std::uint64_t FROZEN = 0x9b0976a245627598;

// The platform's place at tick t of the ride: it slides along +z and turns.
struct PlatformPose {
    Vec3 at;
    float turn = 0;
};
PlatformPose platform_pose(int t) {
    const float k = static_cast<float>(t);
    return {{kit::PLATFORM_PIVOT.x, kit::PLATFORM_PIVOT.y, kit::PLATFORM_PIVOT.z - 0.004f * k}, 0.003f * k};
}

std::uint64_t body_hash(const Sim& sim) {
    const world::Body& b = *sim.local_slot.body;
    StateHash h;
    h.add(b.position).add(b.heading).add(b.pitch).add(b.velocity).add(b.mode).add(b.cell).add(b.grounded);
    h.add(sim.local_slot.anchor).add(sim.recoveries).add(sim.last_recovery.tick).add(sim.last_recovery.target);
    h.add(sim.last_recovery.anchor).add(sim.last_recovery.cel).add(sim.player.on_object);
    h.add(sim.drones.player_health.health).add(sim.drones.frame);
    return h.value();
}

struct ScriptedRun {
    std::uint64_t hash = 0;
    std::uint64_t recoveries = 0;
    std::uint64_t crossed_tick = 0;  // the first tick the body stood in the second cell
    std::uint64_t riding_ticks = 0;
};

ScriptedRun scripted_run() {
    Sim sim = kit::bodies_sim();
    sim.local_slot.place(world::Body::spawn(*sim.world, {3, 1, 3}, std::numbers::pi_v<float> / 2));
    ScriptedRun run;
    for (int t = 0; t < GOLDEN_TICKS; ++t) {
        TickInput input;
        if (t < FALL_TICK) input.analog = {1.0f, t % 50 < 25 ? 0.1f : -0.1f, 0.0f, 0.0f};
        if (t == FALL_TICK) sim.local_slot.body->position.y = -30.0f;
        if (t == PLATFORM_TICK) {
            const Vec3 p = kit::PLATFORM_PIVOT;
            sim.local_slot.body->position = {p.x + 0.5f, p.y + 1.1f, p.z};
        }
        if (t >= PLATFORM_TICK) {
            const PlatformPose a = platform_pose(t - PLATFORM_TICK), b = platform_pose(t - PLATFORM_TICK + 1);
            kit::move_platform(*sim.world, a.at, a.turn, b.at, b.turn);
            input.analog = {0.0f, 0.0f, 0.0f, 0.0f};
        }
        step_tick(sim, {}, input, 0, 0, 0);
        if (run.crossed_tick == 0 && sim.local_slot.body->cell == std::optional<std::uint64_t>(1))
            run.crossed_tick = static_cast<std::uint64_t>(t);
        run.riding_ticks += sim.player.on_object;
    }
    run.hash = body_hash(sim);
    run.recoveries = sim.recoveries;
    return run;
}

TEST(BodyPhaseGolden, AWalkThroughThePortalAFallAndAPlatformRide) {
    const ScriptedRun run = scripted_run();
    EXPECT_GT(run.crossed_tick, 0u);       // the walk went through the portal
    EXPECT_LT(run.crossed_tick, std::uint64_t{FALL_TICK});
    EXPECT_EQ(run.recoveries, 1u);         // the fall was pulled back once
    EXPECT_GT(run.riding_ticks, 250u);     // the platform carried the body
    EXPECT_EQ(scripted_run().hash, run.hash);
    EXPECT_EQ(run.hash, FROZEN) << fmt::format("{:#018x}", run.hash);
}

}  // namespace
}  // namespace gw::sim
