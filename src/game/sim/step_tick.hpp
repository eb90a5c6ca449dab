// One simulation tick of a loaded level: every pass in its fixed order, for
// single-player and networked match play alike. Later passes read what
// earlier ones wrote in the same tick, and the component hashes that peers
// compare depend on that order. The guard tick runs inside the player tick,
// so the passes before it see the previous tick's frame counter.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "game/sim/controller_record.hpp"
#include "game/sim/tick_input.hpp"
#include "game/world/cel_graph.hpp"

namespace gw::sim {

struct Sim;

// What the tick reads of the scene: its data only, never the scene itself.
struct TickScene {
    const world::CelGraph* cels = nullptr;  // none: the passes that walk the cels do nothing
    std::span<const world::CelZone> zones;
};

// The passes a tick ran, by name, in run order (tests set `Sim::tick_trace`).
struct TickTrace {
    std::vector<std::string_view> passes;
};

// The scope around the whole tick, the level-start delay's early end included.
inline constexpr std::string_view TICK_SCOPE = "tick (total)";

// Advances the simulation by one tick. `input` may be cleared while the tick
// consumes it; the button bytes are 0 or 1 from the window, any byte from a
// replay or a peer. Without a match the match passes do nothing.
void step_tick(Sim& sim, const TickScene& scene, TickInput& input, std::uint8_t use_button,
               std::uint8_t second_button, std::uint8_t exit_button);

// The player tick's pass on its own, as the tick runs it after the passes
// that move the player: the player's own body animation, then the player
// tick from the local body's points with the level's references, which runs
// the guards. For callers that drive the passes by hand.
void step_player_tick(Sim& sim, const TickScene& scene, const ControllerRecord& controls, std::uint8_t use_button);

// A networked tick: remote inputs are present and one of the two random
// states of network play is held.
bool networked_tick(const Sim& sim, bool remote_inputs);

}  // namespace gw::sim
