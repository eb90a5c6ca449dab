// A multiplayer arena's share of the level load: its HUD textures at stage
// 08, and at stage 10, between the player's start and the loadout, the match
// state with its spawn points, vehicles, slots and bots.
#pragma once

#include <cstdint>
#include <optional>

#include "app/loaded_level.hpp"
#include "formats/level/level.hpp"
#include "game/mp/match_start.hpp"
#include "scene/scene.hpp"

namespace gw::app {

// Adds the arena's HUD textures the scene lacks from the level's textures.
void add_arena_hud_textures(scene::Scene& scene, const Level& level);

// Creates the match in `loaded.scene.sim` (present when called) from
// `mp_setup`, or from the default setup of `level_id` when none is given.
void set_up_arena(LoadedLevel& loaded, const Level& level, std::uint32_t level_id,
                  const std::optional<mp::MatchStart>& mp_setup);

}  // namespace gw::app
