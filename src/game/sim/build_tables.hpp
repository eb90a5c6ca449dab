// The executable's and the loader's tables that a level's scene build and
// simulation creation consult. The level loader fills one record per load and
// passes it by reference; a member that a load lacks stays absent and the
// steps that need it skip their work.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "formats/exe/drone.hpp"
#include "formats/exe/exe_tables.hpp"
#include "formats/exe/hud.hpp"
#include "formats/exe/sfx.hpp"
#include "formats/exe/weapon.hpp"
#include "game/ai/tick_refs.hpp"
#include "game/anim/anim_layers.hpp"

namespace gw::sim {

// The pair of guard lists of the executable's tables (16-byte entries each).
struct GuardLists {
    std::vector<std::array<std::uint8_t, 16>> first;
    std::vector<std::array<std::uint8_t, 16>> second;
    bool operator==(const GuardLists&) const = default;
};

struct SceneBuildTables {
    std::uint32_t level_id = 0;
    std::uint64_t progress = 0;  // the player's progress word
    std::uint32_t seed = 0;      // the level generator's seed word; 0: the default seed
    std::optional<WeaponTable> weapons;
    std::optional<DroneTypes> guard_bits;  // guard bit descriptors and masks, with the type table
    std::optional<GuardLists> guard_lists;
    std::vector<std::array<std::uint16_t, 27>> drone_anim_rows;
    std::optional<DroneAnimTables> anim_tables;
    world::SequenceTables anim_scripts;  // animation script id -> its steps
    TuningTable tuning{};
    std::optional<std::vector<MpSkin>> mp_skins;  // the match skins; an entry's first word is its skin
    std::optional<std::array<std::uint8_t, 320>> mp_anim_block;
    std::array<std::uint32_t, 16> slot_skins{};                 // per match slot; 0: empty
    std::optional<std::array<std::uint32_t, 10>> digit_models;  // the models of the digits 0 to 9
    std::array<std::uint8_t, 260> extra_table{};
    // The lists of 8-byte and 32-bit values the guards' state starts from.
    std::optional<std::vector<std::array<std::uint8_t, 8>>> eight_byte_values;
    std::optional<std::vector<std::uint32_t>> word_values;
    std::optional<HudTables> hud_sprites;  // the HUD's sprite and font set; the scene keeps its own copy
    // The impact effect table, and the model ids read with it (0: none);
    // the build's effect pools come from both.
    std::optional<std::vector<EffectInfo>> effects;
    std::vector<std::uint32_t> effect_model_ids;
    // The human and astronaut collision-bone lists the guards' hit volumes
    // come from; both empty when the executable's tables could not be read.
    CollisionBones collision_bones;
    // The level's sound parameters, ground materials, shell casings by
    // ammunition kind and voice lines; the simulation keeps copies, and what
    // a missing table would give is left out of play.
    std::optional<std::vector<ai::SoundRow>> sounds;
    std::optional<std::array<ai::SurfaceRow, 64>> surfaces;
    std::vector<std::uint32_t> casing_models;
    std::optional<std::vector<ai::SpeechLine>> speech_lines;
};

}  // namespace gw::sim
