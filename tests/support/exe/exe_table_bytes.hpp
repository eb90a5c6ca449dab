// Payloads of the tables the game executable carries (file list, tuning values,
// collision bones, guard tables, map tables), written from their record layouts,
// for placing into an executable with ElfBuilder.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "formats/exe/drone.hpp"
#include "formats/exe/exe_tables.hpp"
#include "support/exe/elf_builder.hpp"

namespace gw::test {

// Appends little-endian values.
class LeBytes {
public:
    LeBytes& u8(std::uint8_t v) { bytes.push_back(v); return *this; }
    LeBytes& u16(std::uint16_t v) { return u8(static_cast<std::uint8_t>(v)).u8(static_cast<std::uint8_t>(v >> 8)); }
    LeBytes& u32(std::uint32_t v) { return u16(static_cast<std::uint16_t>(v)).u16(static_cast<std::uint16_t>(v >> 16)); }
    LeBytes& f32(float v);
    LeBytes& zeros(std::size_t n) { bytes.resize(bytes.size() + n); return *this; }
    LeBytes& raw(std::span<const std::uint8_t> b) { bytes.insert(bytes.end(), b.begin(), b.end()); return *this; }
    std::vector<std::uint8_t> bytes;
};

// One 32-byte FileList entry; `name` is written as given (up to 16 bytes, the rest zero).
struct FileListRecord {
    std::string name;
    std::uint32_t offset = 0, size = 0;
    std::uint32_t pad24 = 0, pad28 = 0;
};
std::vector<std::uint8_t> file_list_table(std::span<const FileListRecord> records);

// The 65 tuning symbols, in the order the game looks them up.
inline constexpr std::array<std::string_view, 65> TUNING_SYMBOL_NAMES = {
    "Plr_AimSpeed_X",
    "Plr_AimSpeed_Y",
    "Plr_AimTurnSpeed_X",
    "Plr_AimTurnSpeed_Y",
    "Plr_ScopeSpeed_X",
    "Plr_ScopeSpeed_Y",
    "Plr_ScopeSpeed_Y_Mul",
    "Plr_NoAimTurnSpeed_X",
    "Plr_NoAimTurnSpeed_Y",
    "Plr_NoAimTurnSpeed_Y_Mul",
    "Plr_NoAimTurnSpeed_Y_Steps",
    "ContinueHealthBoostHard",
    "Autoaim_Angle_H",
    "Autoaim_Angle_V",
    "Autoaim_Range",
    "Autoaim_LockOnMul",
    "Autoaim_EasyMul",
    "Autoaim_NormalMul",
    "Plr_ScopeSpeed_X_Mul",
    "Plr_ScopeSpeed_X_Steps",
    "Plr_ScopeSpeed_Y_Steps",
    "Plr_NoAimTurnSpeed_X_Mul",
    "Plr_NoAimTurnSpeed_X_Steps",
    "ContinueHealthBoostEasy",
    "ContinueHealthBoostMedium",
    "Autoaim_HardMul",
    "Plr_DMod_Hard",
    "DroneDamage_Hard",
    "DroneFiring_Accuracy_Easy",
    "DroneFiring_Accuracy_Normal",
    "Plr_DMod_Easy",
    "Plr_DMod_Normal",
    "DroneDamage_Normal",
    "DroneFiring_Accuracy_Hard",
    "DroneDamage_Easy",
    "DroneDamage_Head",
    "DroneDamage_Legs",
    "DroneDamage_Arms",
    "DroneDamage_Torso",
    "DroneArmour_Helmet",
    "DroneArmour_Combat",
    "DroneArmour_Jacket",
    "DroneArmour_Vest",
    "DroneFiring_BurstDelay_Min",
    "DroneFiring_BurstDelay_Normal",
    "DroneFiring_BurstDelay_Max",
    "DroneFiring_BurstDelay_MinDist",
    "DroneFiring_BurstDelay_MaxDist",
    "DroneFiring_NewSighting_TimeToHit",
    "DroneFiring_TargetFirstMoved_TimeToHit",
    "DroneFiring_TargetFirstMoved_Accuracy",
    "DroneFiring_TargetMoving_Accuracy",
    "DroneFiring_TargetFirstStopped_TimeToHit",
    "DroneFiring_TargetFirstStopped_Accuracy",
    "DroneFiring_TooClose_Distance",
    "DroneFiring_TooClose_Accuracy",
    "DroneFiring_TooClose_Damage",
    "DroneFiring_PlayerBackShot_Damage",
    "DroneCaptain_Mod_BulletDamage",
    "DroneCaptain_Mod_BulletAccuracy",
    "DroneCaptain_Mod_Health",
    "Plr_DMod_Multi",
    "Plr_DMod_Head",
    "Plr_DMod_LowerLimb",
    "Plr_DMod_UpperLimb",
};

// An executable with every tuning symbol, value i + 0.5 for the i-th name (counting from 0),
// except the names in `missing`.
ElfBuilder tuning_executable(std::span<const std::string_view> missing = {});

// 20-byte collision bone entries, then a terminator entry (first word 0xFFFF) when asked.
std::vector<std::uint8_t> bone_table(std::span<const CollisionBone> bones, bool terminated = true);

// 12-byte DroneTypeSettings records: word, routine address, 4 unread bytes (0xEE).
struct DroneTypeRecord {
    std::uint32_t word = 0, routine = 0;
};
std::vector<std::uint8_t> drone_type_settings(std::span<const DroneTypeRecord> records);

// 6-byte transition entries followed by an end entry (0xFF) when asked.
std::vector<std::uint8_t> transition_list(std::span<const AnimTransition> entries, bool terminated = true);

// The three guard animation tables placed in `b`: 119 states whose lists (when not empty)
// are placed after them, `n` info records (bytes j*24 + k) and `n` table records
// (word w of record j = 0xABCD0000 | j << 8 | w).
struct AnimStatesLayout {
    std::array<std::uint16_t, 119> anim_sets{};
    std::array<std::vector<AnimTransition>, 119> lists;  // empty: list address 0
};
void add_anim_tables(ElfBuilder& b, const AnimStatesLayout& layout, std::uint32_t n);
// The same with chosen info and table records (as many of each); each table
// word holds its value in the low half, 0xABCD in the high half that no one reads.
void add_anim_tables(ElfBuilder& b, const AnimStatesLayout& layout, std::span<const std::array<std::uint8_t, 24>> info,
                     std::span<const std::array<std::uint16_t, 27>> tables);

// 32-byte Drone_SfxInfo records; the unread bytes are filled with 0xEE.
std::vector<std::uint8_t> drone_sfx_records(std::span<const DroneSfxInfo> records);

// 76-byte MapMusic records: level, music, seven words, two lists of five (padded with 0xFFFFFFFF).
struct MapMusicRecord {
    std::uint32_t level_id = 0, music_id = 0;
    std::array<std::uint32_t, 7> words{};
    std::vector<std::uint32_t> list_a, list_b;  // at most five each
};
std::vector<std::uint8_t> map_music_records(std::span<const MapMusicRecord> records);
// 16-byte MapDroneData records.
std::vector<std::uint8_t> map_drone_records(std::span<const MapDroneDataEntry> records);

// The analog sticks' response table: one byte per entry, 129 in the game.
inline constexpr std::string_view STICK_MAPPING_SYMBOL = "gAnalogStickMappingFunction";
// `count` entries, entry i = (7 i + 3) mod 256, so every entry differs from its neighbours.
std::vector<std::uint8_t> stick_mapping_bytes(std::size_t count = 129);
// Places `bytes` in the builder's table segment under the stick table's name,
// with a symbol of their size, and returns their address.
std::uint32_t append_stick_mapping(ElfBuilder& b, std::span<const std::uint8_t> bytes);

}  // namespace gw::test
