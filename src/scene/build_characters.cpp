// Phase b5a of the build: the level's characters and guards with their held
// weapons, the characters of bone-bound models only, and the parked bodies of
// a match's slots.
#include "scene/character_parts.hpp"
#include "scene/scene_builder.hpp"

namespace gw::scene {

void SceneBuilder::placed_characters() {}
void SceneBuilder::placed_part_characters() {}
void SceneBuilder::parked_mp_bodies() {}

}  // namespace gw::scene
