#include "app/headless_shot.hpp"

#include <fmt/format.h>

#include <cmath>
#include <cstdio>

namespace gw::app {

std::uint32_t shot_tick_count(double frame) {
    // The value arrives as a float widened to a double; the cut-off is the
    // largest float below 2^32.
    if (!(frame > 0.0)) return 0;
    if (frame >= 4294967040.0) return 0xFFFFFFFFu;
    return static_cast<std::uint32_t>(frame);
}

void run_shot_ticks(LoadedLevel& level, std::uint32_t ticks) {
    if (!level.scene.sim) return;
    for (std::uint64_t tick = 1; tick <= ticks; ++tick) {
        sim::TickInput input;
        level.scene.step(input, 0, 0, 0);
    }
}

std::string shot_state_lines(const LoadedLevel& level, std::uint32_t ticks) {
    if (!level.scene.sim) return {};
    const sim::Sim& sim = *level.scene.sim;
    std::string out;
    if (sim.local_slot.body) {
        const Vec3 p = sim.local_slot.body->position;
        out += fmt::format("player at [{:.3}, {:.3}, {:.3}]{}, health {}\n", p.x, p.y, p.z,
                           fmt::format(" after {} ticks", ticks), sim.drones.player_health.health);
    } else {
        out += fmt::format("player at nowhere{}, health {}\n", fmt::format(" after {} ticks", ticks),
                           sim.drones.player_health.health);
    }
    if (!sim.drones.guards.empty()) {
        const objects::Drone& guard = sim.drones.guards.front();
        out += fmt::format("AI: a drone in state {:#}, {} shots, clip {}\n", guard.state, guard.shot_ticks.size(),
                           guard.clip);
    }
    return out;
}

std::expected<void, Error> run_headless_shot(LoadedLevel& level, const CameraState& /*camera*/,
                                             const GameArgs& /*args*/, const GameOptions& options) {
    if (!options.shot) return std::unexpected(Error(std::string(option_text::SHOT_NEEDS)));
    const std::uint32_t ticks = shot_tick_count(options.frame);
    run_shot_ticks(level, ticks);
    const std::string lines = shot_state_lines(level, ticks) + std::string(NO_PICTURE_LINE);
    std::fwrite(lines.data(), 1, lines.size(), stdout);
    std::fflush(stdout);
    return {};
}

}  // namespace gw::app
