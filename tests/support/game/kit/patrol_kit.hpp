// A guard that stands and walks: animation tables in which every calm
// animation state plays a body of its own (the walking ones stride forward),
// the sequences and scripts of those bodies on the kit's character
// skeletons, and the guard-type word that sends a guard with the path
// property onto a path under its feet. Shared by the scene build's mission
// level and the demo disc, which write them in their own containers.
//
//   kit::AnimKit anim;
//   anim.skeleton(kit::character_skeleton(6));
//   kit::add_guard_bodies(anim, 6);
//   const DroneAnimTables tables = kit::looping_anim_tables();
#pragma once

#include <array>
#include <cstdint>

#include "formats/exe/drone.hpp"
#include "support/game/kit/anim_kit.hpp"

namespace gw::test::kit {

// The calm animation states, each played as animation 0x100 + state (the
// guards' first animation, 0x11A, is state 0x1A's); the walking ones among them.
inline constexpr std::array<std::uint16_t, 19> CALM_ANIM_STATES{
    0x09, 0x0A, 0x10, 0x11, 0x13, 0x1A, 0x1E, 0x21, 0x22, 0x24, 0x25, 0x26, 0x35, 0x36, 0x37, 0x38, 0x39, 0x49, 0x4B};
inline constexpr std::array<std::uint16_t, 5> WALKING_ANIM_STATES{0x1E, 0x35, 0x37, 0x38, 0x39};
inline constexpr std::uint32_t STAND_SEQUENCE = 0x60, WALK_SEQUENCE = 0x61;
inline constexpr std::uint16_t BODY_FRAMES = 16;
inline constexpr float STRIDE = 0.05f;      // forward root motion per frame of a walk
inline constexpr float ROOT_HEIGHT = 0.2f;  // the body's root above the floor
inline constexpr float NECK_HEIGHT = 1.0f;  // bone 4 above the root
// The guard-type word of a guard that stands watch by default (state 6): with
// property 37 it walks a path it stands on.
inline constexpr std::uint32_t STAND_WATCH = 0x06;
// Property 37 (bit 5 of the second property word, tag 19 of a guard placement).
inline constexpr std::uint32_t PATH_PROPERTY_TAG = 19, PATH_PROPERTY_BITS = 0x20;

// Guard property bits in which property k is bit k % 32 of the property word
// k / 32, the words a guard placement's tags 18, 19 and 20 give; no type
// settings.
DroneTypes tag_property_types(std::size_t count = 96);

// State s plays animation 0x100 + s, which loops (flag 0x1) and is the same
// for every weapon class; the states not listed have none.
DroneAnimTables looping_anim_tables();

// The standing and walking sequences on skeleton `skeleton` (bones 0 and 4
// translated, so channels 0-5 are the root's, 15-17 bone 4's translation):
// the root at its height, moving forward along z in a walk, bone 4 raised to
// the neck, no bone turned; and the script 0x06000100 + s of every calm state
// s, which plays one of them.
void add_guard_bodies(AnimKit& anim, std::uint8_t skeleton);

}  // namespace gw::test::kit
