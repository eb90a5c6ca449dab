// The opening of phase b5b of the build: every weapon's first-person view
// model, the match slots' third-person bodies and the single player's body.
#include "scene/character_parts.hpp"
#include "scene/scene_builder.hpp"

namespace gw::scene {

void SceneBuilder::build_view_models() {}
void SceneBuilder::build_slot_bodies() {}
void SceneBuilder::build_player_body() {}

}  // namespace gw::scene
