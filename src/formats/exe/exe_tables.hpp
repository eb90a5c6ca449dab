// Tables read straight from the game executable by symbol name: tuning values,
// collision bone tables, map music and map guard data, multiplayer skins, the
// analog sticks' response curve; and the model kinds.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "core/buf.hpp"

namespace gw {

class Executable;

// The game's tuning floats, each named after its symbol in the executable.
struct TuningTable {
    float Plr_AimSpeed_X = 0.0f;
    float Plr_AimSpeed_Y = 0.0f;
    float Plr_AimTurnSpeed_X = 0.0f;
    float Plr_AimTurnSpeed_Y = 0.0f;
    float Plr_ScopeSpeed_X = 0.0f;
    float Plr_ScopeSpeed_Y = 0.0f;
    float Plr_ScopeSpeed_Y_Mul = 0.0f;
    float Plr_NoAimTurnSpeed_X = 0.0f;
    float Plr_NoAimTurnSpeed_Y = 0.0f;
    float Plr_NoAimTurnSpeed_Y_Mul = 0.0f;
    float Plr_NoAimTurnSpeed_Y_Steps = 0.0f;
    float ContinueHealthBoostHard = 0.0f;
    float Autoaim_Angle_H = 0.0f;
    float Autoaim_Angle_V = 0.0f;
    float Autoaim_Range = 0.0f;
    float Autoaim_LockOnMul = 0.0f;
    float Autoaim_EasyMul = 0.0f;
    float Autoaim_NormalMul = 0.0f;
    float Plr_ScopeSpeed_X_Mul = 0.0f;
    float Plr_ScopeSpeed_X_Steps = 0.0f;
    float Plr_ScopeSpeed_Y_Steps = 0.0f;
    float Plr_NoAimTurnSpeed_X_Mul = 0.0f;
    float Plr_NoAimTurnSpeed_X_Steps = 0.0f;
    float ContinueHealthBoostEasy = 0.0f;
    float ContinueHealthBoostMedium = 0.0f;
    float Autoaim_HardMul = 0.0f;
    float Plr_DMod_Hard = 0.0f;
    float DroneDamage_Hard = 0.0f;
    float DroneFiring_Accuracy_Easy = 0.0f;
    float DroneFiring_Accuracy_Normal = 0.0f;
    float Plr_DMod_Easy = 0.0f;
    float Plr_DMod_Normal = 0.0f;
    float DroneDamage_Normal = 0.0f;
    float DroneFiring_Accuracy_Hard = 0.0f;
    float DroneDamage_Easy = 0.0f;
    float DroneDamage_Head = 0.0f;
    float DroneDamage_Legs = 0.0f;
    float DroneDamage_Arms = 0.0f;
    float DroneDamage_Torso = 0.0f;
    float DroneArmour_Helmet = 0.0f;
    float DroneArmour_Combat = 0.0f;
    float DroneArmour_Jacket = 0.0f;
    float DroneArmour_Vest = 0.0f;
    float DroneFiring_BurstDelay_Min = 0.0f;
    float DroneFiring_BurstDelay_Normal = 0.0f;
    float DroneFiring_BurstDelay_Max = 0.0f;
    float DroneFiring_BurstDelay_MinDist = 0.0f;
    float DroneFiring_BurstDelay_MaxDist = 0.0f;
    float DroneFiring_NewSighting_TimeToHit = 0.0f;
    float DroneFiring_TargetFirstMoved_TimeToHit = 0.0f;
    float DroneFiring_TargetFirstMoved_Accuracy = 0.0f;
    float DroneFiring_TargetMoving_Accuracy = 0.0f;
    float DroneFiring_TargetFirstStopped_TimeToHit = 0.0f;
    float DroneFiring_TargetFirstStopped_Accuracy = 0.0f;
    float DroneFiring_TooClose_Distance = 0.0f;
    float DroneFiring_TooClose_Accuracy = 0.0f;
    float DroneFiring_TooClose_Damage = 0.0f;
    float DroneFiring_PlayerBackShot_Damage = 0.0f;
    float DroneCaptain_Mod_BulletDamage = 0.0f;
    float DroneCaptain_Mod_BulletAccuracy = 0.0f;
    float DroneCaptain_Mod_Health = 0.0f;
    float Plr_DMod_Multi = 0.0f;
    float Plr_DMod_Head = 0.0f;
    float Plr_DMod_LowerLimb = 0.0f;
    float Plr_DMod_UpperLimb = 0.0f;
};

struct TuningField {
    std::string_view name;
    float TuningTable::*field;
};
// Lookup order and field order at once.
extern const std::array<TuningField, 65> TUNING_FIELDS;

// Fails only for a bad file or a missing symbol; a value outside the file bytes reads 0.0.
FormatResult<TuningTable> load_tuning(const Executable& exe);

struct CollisionBone {
    float size_x = 0.0f;
    float size_y = 0.0f;
    float depth = 0.0f;
    std::uint16_t bone_a = 0;
    std::uint16_t bone_b = 0;
    bool operator==(const CollisionBone&) const = default;
};

struct CollisionBones {
    std::vector<CollisionBone> human;      // HumanCollisionBones
    std::vector<CollisionBone> astronaut;  // AstronautCollisionBones
};

FormatResult<CollisionBones> load_collision_bones(const Executable& exe);
// The entries from the symbol's address up to the first whose first word has bit 15 set.
FormatResult<std::vector<CollisionBone>> read_bone_table(const Executable& exe, std::string_view name);

struct ModelKind {
    std::uint16_t kind = 0;
    std::uint16_t variant = 0;
    bool operator==(const ModelKind&) const = default;
};
// Kind and variant of a character model from its id and placement parameter 9.
// The level id does not change the result; callers pass it all the same.
ModelKind model_kind(std::uint32_t model, std::uint32_t param9, std::uint32_t level_id = 0);

struct MapMusicEntry {
    std::vector<std::uint32_t> list_a;  // at most five, up to the first 0xFFFFFFFF
    std::vector<std::uint32_t> list_b;
    std::uint32_t level_id = 0;
    std::uint32_t music_id = 0;
    std::array<std::uint32_t, 7> words{};
};

struct MapDroneDataEntry {
    std::uint32_t level_id = 0;
    std::uint32_t word8 = 0;
    float value12 = 0.0f;
    std::uint16_t half4 = 0;
    std::uint16_t half6 = 0;
};

struct MapTables {
    std::vector<MapMusicEntry> music;       // MapMusic, in table order
    std::vector<MapDroneDataEntry> drones;  // MapDroneData, in table order
};

FormatResult<MapTables> load_map_music(const Executable& exe);
// Up to five u32 values at `offset`, ended early by 0xFFFFFFFF.
FormatResult<std::vector<std::uint32_t>> read_id_list(Bytes bytes, std::uint64_t offset);

// The 29 characters of multiplayer, 16 bytes each, copied unchanged; the first
// word is the key that finds the character's body. Read from the interpreter's
// memory image, which includes the zero-filled parts of the segments.
inline constexpr std::size_t MP_SKIN_COUNT = 29;
inline constexpr std::size_t MP_SKIN_SIZE = 16;
using MpSkin = std::array<std::uint8_t, MP_SKIN_SIZE>;
FormatResult<std::vector<MpSkin>> load_mp_skins(const Executable& exe);
// Little-endian word `k` (0 to 3) of a match skin entry.
std::uint32_t mp_skin_word(const MpSkin& entry, std::size_t k);

// The analog sticks' response curve: entry i is the response, 0 to 255, to a
// deflection of i/127; entry 128 answers every deflection past full (a diagonal).
inline constexpr std::size_t STICK_RESPONSE_SIZE = 129;
using StickResponse = std::array<std::uint8_t, STICK_RESPONSE_SIZE>;
// The bytes of the first "gAnalogStickMappingFunction" symbol of exactly 129
// bytes, from the first segment whose file bytes hold all of them; none when no
// such symbol exists or no segment holds it whole. Symbols of that name with
// another size are passed over.
std::optional<StickResponse> load_stick_mapping(const Executable& exe);

}  // namespace gw
