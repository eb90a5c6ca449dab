// The guards' turn in the middle of the player tick and the bookkeeping on
// either side of it: what the guards must see before they move, and the
// damage, deaths, effects, mission clock and HUD feed after.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "core/console_math.hpp"

namespace gw::world {
struct CelGraph;
}

namespace gw::script {
struct ScriptEntity;
}

namespace gw::ai {
struct PlayerView;
struct Drones;
}  // namespace gw::ai

namespace gw::player {

struct PlayerSim;
struct PlayerContext;
struct PlayerInputs;

void bookkeeping_before_guards(PlayerSim& sim, const PlayerContext& ctx);
// The guard system's tick with the player as the context shows it.
void guard_pass(PlayerSim& sim, const PlayerContext& ctx, const world::CelGraph* cells);
void bookkeeping_after_guards(PlayerSim& sim, const PlayerContext& ctx, const PlayerInputs& in);
// The scene's cel queries of the player, which the scene step will supply;
// the tick calls them at its end.
void player_cel_queries(PlayerSim& sim);

// The player as the guards see it this tick.
ai::PlayerView guard_view(const PlayerContext& ctx);
// The transform of the last actor of the script scene with that object id and
// stream byte; none when no actor has them.
std::optional<Mat4> follow_transform(std::span<const script::ScriptEntity> objects, std::uint32_t id,
                                     std::uint8_t byte);
// The mission clock in hundredths of a second at `frame`: 100 per 60 ticks,
// the product taken in 64 bits and kept to 32.
std::uint32_t mission_clock_time(std::uint32_t frame);
// The environment flag the guards' puffs take: the flag byte of the first
// environment record present, true when there is none.
bool environment_flag(const ai::Drones& d);

}  // namespace gw::player
