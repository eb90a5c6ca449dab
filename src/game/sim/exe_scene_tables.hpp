// The game executable's tables as a level load has read them, and the one
// mapping of them into the record the scene build and the simulation's
// creation take.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "formats/exe/drone.hpp"
#include "formats/exe/exe_tables.hpp"
#include "formats/exe/hud.hpp"
#include "formats/exe/mpanim.hpp"
#include "formats/exe/sfx.hpp"
#include "formats/exe/weapon.hpp"
#include "game/sim/build_tables.hpp"

namespace gw::sim {

// The executable's tables in the order a load reads them; an absent one
// failed to read (a load ends without the guard animation tables).
struct ExeTables {
    std::optional<DroneAnimTables> anim_tables;
    std::optional<DroneTypes> guard_types;
    TuningTable tuning{};  // 260 zero bytes when unreadable, then the level's adjustment
    std::optional<CollisionBones> collision_bones;
    std::optional<std::vector<SfxOutput>> sound_outputs;
    std::vector<Snd2LblEntry> sound_labels;
    std::vector<float> sound_durations;
    std::optional<EffectTable> effects;
    std::optional<std::vector<DroneSfxInfo>> guard_sounds;
    std::optional<HudTables> hud;
    std::optional<std::vector<MpSkin>> mp_skins;
    std::optional<MpAnimTable> mp_anims;
};

// What the scene build takes of a match setup: its seed and each slot's
// character model; all zero without a setup.
struct SetupSummary {
    std::uint32_t seed = 0;
    std::array<std::uint32_t, 16> slot_skins{};
    bool operator==(const SetupSummary&) const = default;
};

// The scene build's record from the read tables. Every member comes from
// the table that holds it; the guard lists start as an empty pair; the
// animation scripts are the level's and the caller adds them.
SceneBuildTables exe_scene_tables(ExeTables tables, std::uint32_t level_id, std::uint64_t scene_word,
                                  const SetupSummary& summary, std::optional<WeaponTable> weapons);

// The three level tables the simulation keeps for its effects and voices,
// from the executable's tables: the sound rows from the sound outputs, the
// 64 surface rows from the effect table, the speech lines from the guard
// sounds. Absent sources give absent rows.
std::optional<std::vector<ai::SoundRow>> sound_rows(const std::optional<std::vector<SfxOutput>>& outputs);
std::optional<std::array<ai::SurfaceRow, 64>> surface_rows(const std::optional<EffectTable>& effects);
std::optional<std::vector<ai::SpeechLine>> speech_lines(const std::optional<std::vector<DroneSfxInfo>>& sounds);

}  // namespace gw::sim
