#include "app/arena_setup.hpp"

namespace gw::app {

// The arena's HUD textures and match set-up are not made yet: an arena loads
// as its scene build made it.
void add_arena_hud_textures(scene::Scene&, const Level&) {}

void set_up_arena(LoadedLevel&, const Level&, std::uint32_t, const std::optional<mp::MatchStart>&) {}

}  // namespace gw::app
