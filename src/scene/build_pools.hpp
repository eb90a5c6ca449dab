// The instance pools of the scene build: fixed numbers of slots for the
// things that appear during play without being placed in the level
// (projectiles, particles, impact debris, occluders, scan markers, digits).
// Each slot is a `SceneInstance` with its own copy of the model's geometry,
// found at run time by its slot field (slot number and model id).
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "formats/exe/sfx.hpp"
#include "formats/exe/weapon.hpp"
#include "formats/level/level.hpp"
#include "scene/scene.hpp"

namespace gw::scene {

// Slot numbers from here on mark the second projectile family.
inline constexpr std::uint16_t SECOND_FAMILY_SLOT = 0x8000;

// The slot records of the pools: identity transform, one slot field set.
SceneInstance projectile_slot(std::uint16_t slot, std::uint32_t model);
SceneInstance particle_slot(std::uint16_t slot, std::uint32_t model);
SceneInstance pool_slot(std::uint64_t slot, std::uint8_t pool_kind, std::uint32_t model);

// The loaded-ammunition models of weapons 1 to 114 that the level's mesh
// index holds, in order of first sight, each once. None without a table.
std::vector<std::uint32_t> projectile_models(const WeaponTable* weapons, const Level& level);

// The model ids of the effect pools, each list sorted ascending without
// zeros or repeats.
struct EffectPoolIds {
    std::vector<std::uint32_t> particle;              // the emitters' sprites and the fixed particle models
    std::array<std::vector<std::uint32_t>, 3> kinds;  // kind 0: effect kinds; 1: the table's ids; 2: debris
};
EffectPoolIds effect_pool_ids(std::span<const EffectInfo> effects, std::span<const std::uint32_t> model_ids);

// Bit c set for every trigger channel c below 32 that some record starts
// switched on: only those channels switch their geometry.
std::uint32_t switch_channel_mask(std::span<const EntityTransform> records);

// Whether any part of the level holds a scan placement: kind 0xDF whose
// first tag 0 has low byte 1.
bool has_scan_placement(const Level& level);

}  // namespace gw::scene
