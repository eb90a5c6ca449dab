// The light of each scene character: every tick the colour of the cel zone a
// character stands in, reached a tenth of the way at a time. The items the
// player holds take the player's own zone, lit twice as bright while the
// player stands in the open under the level's sun.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/console_math.hpp"
#include "game/world/cel_graph.hpp"

namespace gw {
struct Channels;
}

namespace gw::sim {

struct Sim;

using LightColour = std::array<std::uint8_t, 3>;
// A colour that was never set: the first target replaces it at once.
inline constexpr LightColour UNSET_LIGHT{255, 255, 255};

// Where characters `first` to `end` (exclusive) stand, each or none: a held
// item at the player's hand, a slot's body at its position, a guard's body
// at the guard, any other at its cut-scene actor's root.
std::vector<std::optional<Vec3>> character_light_positions(const Sim& sim, std::uint64_t first, std::uint64_t end);
// The zone colour at each position, none where there is no position or no zone.
std::vector<std::optional<world::ZoneColour>> character_light_targets(std::span<const std::optional<Vec3>> positions,
                                                                      std::span<const world::CelZone> zones,
                                                                      const Channels& channels);
// The root of a character a cut-scene actor animates. The simulation keeps
// no actor id or actor map per character, so no character has one yet.
std::optional<Vec3> scripted_character_position(const Sim& sim, std::uint64_t character);

// One fade step of a light colour towards its target.
LightColour fade_light(LightColour current, LightColour target);

// Once per tick: the in-the-open flag, then every character's colour one
// step towards its zone's. `player_cel` is the player's current cel.
void update_character_lights(Sim& sim, std::span<const world::CelZone> zones, const world::CelGraph& graph,
                             std::optional<std::uint64_t> player_cel);

}  // namespace gw::sim
