// The arena parts of a level load: the multiplayer HUD textures made
// available beside the scene's other 2-D textures, and the match itself set
// up inside the loaded level (spawn points, vehicles, the human slots' and
// the bots' bodies), between the player's start and the loadout.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "app/load/loaded_level.hpp"
#include "formats/level/level.hpp"
#include "game/mp/match_start.hpp"

namespace gw::scene {
struct Scene;
}

namespace gw::app {

// The arena HUD's textures, in the order they are looked for.
inline constexpr std::array<std::uint32_t, 16> ARENA_HUD_TEXTURES{
    0x03000088, 0x0300016F, 0x03000180, 0x03000182, 0x03000185, 0x03000186, 0x03000187, 0x03000188,
    0x03000189, 0x0300018A, 0x0300018B, 0x0300018C, 0x03000170, 0x03000171, 0x03000172, 0x03000005};

// Each HUD texture the scene's 2-D textures lack is decoded from the level's
// textures and appended; one missing from the level prints its
// "mp hud: texture … not in the arena archive" line.
void add_arena_hud_textures(scene::Scene& scene, const Level& level);

// The four switches that adjust a default match setup, as valid numbers;
// a switch unset or not a number is absent.
struct ArenaSwitches {
    std::optional<std::uint64_t> bots = std::nullopt;           // GW_MP_BOTS, decimal
    std::optional<std::uint32_t> scenario = std::nullopt;       // GW_MP_SCENARIO, hexadecimal
    std::optional<std::int32_t> time = std::nullopt;            // GW_MP_TIME, signed decimal
    std::optional<std::uint64_t> kill_messages = std::nullopt;  // GW_MP_KILLMSG, decimal
};

// The switches as the environment holds them now; read at every load.
ArenaSwitches arena_switches();

// The setup of an arena loaded without one: `base` (the defaults) for the
// level, then the bot count (at most the slots the humans leave free,
// counting at least one human), the scenario and the time limit from the
// switches.
mp::MatchStart default_arena_setup(std::uint32_t level_id, const ArenaSwitches& switches,
                                   mp::MatchStart base = mp::MatchStart::defaults());

// The "[mp-settings] …" line of a setup, with its line end.
std::string mp_settings_line(const mp::MatchStart& setup);

// Stage 10's match set-up: the setup (`request_setup` or the default one),
// the match state made from it and filled from the level's placements, the
// vehicles, the human slots' bodies (slot 0's is the player's), the bots and
// their bodies, and the state moved into the scene's simulation. Prints the
// settings line, the bot count and the arena summary. Nothing without a
// simulation.
void set_up_arena(const Level& level, scene::Scene& scene, std::uint32_t level_id,
                  const std::optional<mp::MatchStart>& request_setup, const ArenaSwitches& switches);

// The load's call: the same in `loaded`'s scene with the environment's switches.
void set_up_arena(LoadedLevel& loaded, const Level& level, std::uint32_t level_id,
                  const std::optional<mp::MatchStart>& request_setup);

}  // namespace gw::app
