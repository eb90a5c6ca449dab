// Facial morph weights: per character one weight per morph channel, sampled
// from the morph track of the animation a cut-scene actor or a guard plays,
// and for guards merged with what their facial layers play. The renderer
// uploads the table beside the skin palette; `Scene::morph_weights` and
// `Scene::character_morph_weights` (declared with the scene) build it.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace gw::objects {
struct Drone;
struct FacialLayer;
}  // namespace gw::objects

namespace gw::sim {
struct CharacterAssets;
}

namespace gw::scene {

// Bit of a sequence's flag byte that marks a morph track.
inline constexpr std::uint8_t MORPH_TRACK_FLAG = 0x08;

// `channels` weights of facial layer `layer` at frame counter `frame`: the
// first sequence step of its animation whose morph track exists, sampled at
// (frame - start) - step start + 1. None while the layer is off or not yet
// started, or without such a step.
std::optional<std::vector<float>> sample_guard_morph_layer(const sim::CharacterAssets& assets, std::uint32_t frame,
                                                           const objects::FacialLayer& layer, std::uint64_t channels);
// The same for the animation the guard's facial key names, from the start
// frame of its third layer; none while the key is off.
std::optional<std::vector<float>> sample_guard_morph_key(const sim::CharacterAssets& assets, std::uint32_t frame,
                                                         const objects::Drone& guard, std::uint64_t channels);

}  // namespace gw::scene
