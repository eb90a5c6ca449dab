/*
 * Overwrites fields of a TuningTable in place from three constant lists of member pointers and
 * values. The first list is written for each level id; the other two only when level_tuning_group
 * finds a group, whose number picks the column read from PER_GROUP. No field stands in two lists,
 * so the order of the passes does not affect the result. Nothing is put back: a table tuned for
 * one level and passed again for another keeps the values the second call does not write.
 */
#include "game/player/level_tuning.hpp"

#include <array>
#include <cstddef>

namespace gw::player {
namespace {

using Field = float TuningTable::*;

// One field and the value it gets. Each array's size must match its rows: a spare element would
// hold a null member pointer, and writing through that is undefined.
struct Fixed {
    Field field;
    float value;
};

// Every literal is written with the f suffix, so each is the single-precision
// value nearest its decimal, with no rounding through double first.
constexpr std::array<Fixed, 26> EVERY_LEVEL{{
    {&TuningTable::Plr_AimSpeed_X, 0.1275f},
    {&TuningTable::Plr_AimSpeed_Y, 0.136f},
    {&TuningTable::Plr_AimTurnSpeed_X, 0.05f},
    {&TuningTable::Plr_AimTurnSpeed_Y, 0.06f},
    {&TuningTable::Plr_ScopeSpeed_X, 0.015f},
    {&TuningTable::Plr_ScopeSpeed_Y, 0.011f},
    {&TuningTable::Plr_ScopeSpeed_Y_Mul, 3.0f},
    {&TuningTable::Plr_NoAimTurnSpeed_X, 0.04f},
    {&TuningTable::Plr_NoAimTurnSpeed_Y, 0.01f},
    {&TuningTable::Plr_NoAimTurnSpeed_Y_Mul, 2.0f},
    {&TuningTable::Plr_NoAimTurnSpeed_Y_Steps, 120.0f},
    {&TuningTable::ContinueHealthBoostHard, 50.0f},
    {&TuningTable::Autoaim_Angle_H, 0.12f},
    {&TuningTable::Autoaim_Angle_V, 0.22f},
    {&TuningTable::Autoaim_Range, 25.0f},
    {&TuningTable::Autoaim_LockOnMul, 1.4f},
    {&TuningTable::Autoaim_EasyMul, 1.9f},
    {&TuningTable::Autoaim_NormalMul, 1.0f},
    {&TuningTable::Plr_ScopeSpeed_X_Mul, 3.0f},
    {&TuningTable::Plr_ScopeSpeed_X_Steps, 120.0f},
    {&TuningTable::Plr_ScopeSpeed_Y_Steps, 120.0f},
    {&TuningTable::Plr_NoAimTurnSpeed_X_Mul, 2.0f},
    {&TuningTable::Plr_NoAimTurnSpeed_X_Steps, 120.0f},
    {&TuningTable::ContinueHealthBoostEasy, 50.0f},
    {&TuningTable::ContinueHealthBoostMedium, 50.0f},
    {&TuningTable::Autoaim_HardMul, 0.0f},
}};

// The same in every group.
constexpr std::array<Fixed, 20> EVERY_GROUP{{
    {&TuningTable::DroneDamage_Head, 10.0f},
    {&TuningTable::DroneDamage_Legs, 0.75f},
    {&TuningTable::DroneDamage_Arms, 1.0f},
    {&TuningTable::DroneDamage_Torso, 1.0f},
    {&TuningTable::DroneArmour_Combat, 0.25f},
    {&TuningTable::DroneArmour_Jacket, 0.5f},
    {&TuningTable::DroneArmour_Vest, 0.75f},
    {&TuningTable::DroneFiring_BurstDelay_Min, 15.0f},
    {&TuningTable::DroneFiring_BurstDelay_Normal, 45.0f},
    {&TuningTable::DroneFiring_BurstDelay_Max, 60.0f},
    {&TuningTable::DroneFiring_BurstDelay_MinDist, 4.0f},
    {&TuningTable::DroneFiring_BurstDelay_MaxDist, 30.0f},
    {&TuningTable::DroneFiring_NewSighting_TimeToHit, 2.0f},
    {&TuningTable::DroneFiring_TargetFirstMoved_TimeToHit, 2.0f},
    {&TuningTable::DroneFiring_TargetFirstMoved_Accuracy, 0.25f},
    {&TuningTable::DroneFiring_TargetMoving_Accuracy, 0.75f},
    {&TuningTable::DroneFiring_TooClose_Accuracy, 2.0f},
    {&TuningTable::DroneFiring_TooClose_Damage, 2.0f},
    {&TuningTable::DroneFiring_PlayerBackShot_Damage, 2.0f},
    {&TuningTable::DroneCaptain_Mod_Health, 2.0f},
}};

constexpr std::size_t GROUPS = 8;
constexpr std::optional<float> KEEP = std::nullopt;  // the group leaves the value as read

// One field with a value per group, the first column being group 1. A row with fewer than eight
// values leaves the rest empty, which reads the same as KEEP.
struct ByGroup {
    Field field;
    std::array<std::optional<float>, GROUPS> values;  // G1 to G8
};

// Group 8 keeps the three difficulty factors of the player's damage and is
// the only group that sets the body-part ones.
constexpr std::array<ByGroup, 19> PER_GROUP{{
    {&TuningTable::Plr_DMod_Hard, {1.2f, 1.0f, 1.0f, 1.2f, 1.0f, 1.0f, 1.0f, KEEP}},
    {&TuningTable::Plr_DMod_Normal, {0.7f, 0.7f, 0.8f, 0.7f, 0.6f, 0.6f, 0.7f, KEEP}},
    {&TuningTable::Plr_DMod_Easy, {0.5f, 0.6f, 0.6f, 0.4f, 0.5f, 0.4f, 0.6f, KEEP}},
    {&TuningTable::DroneDamage_Hard, {0.8f, 0.8f, 0.8f, 0.8f, 1.0f, 0.8f, 1.0f, 0.5f}},
    {&TuningTable::DroneDamage_Normal, {1.0f, 1.0f, 1.0f, 1.0f, 1.2f, 1.0f, 1.0f, 1.5f}},
    {&TuningTable::DroneDamage_Easy, {1.5f, 1.5f, 1.5f, 1.5f, 1.5f, 1.5f, 1.0f, 2.0f}},
    {&TuningTable::DroneFiring_Accuracy_Easy, {0.5f, 0.8f, 0.8f, 0.6f, 0.7f, 0.5f, 0.6f, 0.8f}},
    {&TuningTable::DroneFiring_Accuracy_Normal, {0.7f, 0.9f, 1.0f, 0.8f, 0.8f, 0.7f, 0.8f, 1.0f}},
    {&TuningTable::DroneFiring_Accuracy_Hard, {1.0f, 1.3f, 1.0f, 1.2f, 1.0f, 1.0f, 1.2f, 1.5f}},
    {&TuningTable::DroneArmour_Helmet, {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.5f}},
    {&TuningTable::DroneFiring_TargetFirstStopped_TimeToHit, {2.0f, 2.0f, 2.0f, 1.0f, 2.0f, 2.0f, 2.0f, 2.0f}},
    {&TuningTable::DroneFiring_TargetFirstStopped_Accuracy, {1.0f, 1.0f, 1.0f, 0.1f, 1.0f, 1.0f, 1.0f, 1.0f}},
    {&TuningTable::DroneFiring_TooClose_Distance, {3.0f, 3.0f, 3.0f, 3.0f, 3.0f, 3.0f, 3.0f, 4.0f}},
    {&TuningTable::DroneCaptain_Mod_BulletDamage, {2.0f, 2.0f, 2.0f, 1.5f, 2.0f, 2.0f, 2.0f, 2.0f}},
    {&TuningTable::DroneCaptain_Mod_BulletAccuracy, {2.0f, 2.0f, 2.0f, 1.5f, 2.0f, 2.0f, 2.0f, 2.0f}},
    {&TuningTable::Plr_DMod_Multi, {KEEP, KEEP, KEEP, KEEP, KEEP, KEEP, KEEP, 4.0f}},
    {&TuningTable::Plr_DMod_Head, {KEEP, KEEP, KEEP, KEEP, KEEP, KEEP, KEEP, 4.0f}},
    {&TuningTable::Plr_DMod_LowerLimb, {KEEP, KEEP, KEEP, KEEP, KEEP, KEEP, KEEP, 0.8f}},
    {&TuningTable::Plr_DMod_UpperLimb, {KEEP, KEEP, KEEP, KEEP, KEEP, KEEP, KEEP, 0.8f}},
}};

constexpr std::uint32_t MISSION_LEVEL = 0x07000000;

}  // namespace

// Ranges are inclusive and have gaps that yield no group: 0x0E to 0x10, 0x17 to 0x1A and 0x1C to
// 0x20 among them. Groups 5 and 8 also take ids away from their main range, so 0x0700004A gives 5
// and 0x0700004B gives 8.
std::optional<std::uint8_t> level_tuning_group(std::uint32_t level_id) {
    // Compares the upper 24 bits whole, so 0x07000101 has no group although its low byte alone
    // would give 1.
    if ((level_id & 0xFFFFFF00u) != MISSION_LEVEL) return std::nullopt;
    const std::uint32_t n = level_id & 0xFFu;
    if (n >= 0x01 && n <= 0x04) return 1;
    if (n >= 0x05 && n <= 0x08) return 2;
    if (n >= 0x09 && n <= 0x0B) return 3;
    if (n == 0x0C || n == 0x0D) return 4;
    if ((n >= 0x11 && n <= 0x13) || n == 0x4A) return 5;
    if (n >= 0x14 && n <= 0x16) return 6;
    if (n == 0x1B) return 7;
    if ((n >= 0x21 && n <= 0x29) || n == 0x4B || n == 0x4C) return 8;
    return std::nullopt;
}

void apply_level_tuning(TuningTable& tuning, std::uint32_t level_id) {
    for (const Fixed& f : EVERY_LEVEL) tuning.*f.field = f.value;
    const std::optional<std::uint8_t> group = level_tuning_group(level_id);
    // Without a group the level plays with the EVERY_LEVEL values, and the fields of the other two
    // lists stay as they came in.
    if (!group) return;
    // The group is 1 to 8 here, so the column is 0 to 7 and stays inside each row. Level
    // 0x0700000C is group 4, column 3, and gets 0.1 for DroneFiring_TargetFirstStopped_Accuracy
    // where the other groups get 1.0.
    const std::size_t column = *group - 1u;
    for (const ByGroup& row : PER_GROUP)
        if (const std::optional<float> v = row.values[column]) tuning.*row.field = *v;
    // Kept apart from EVERY_LEVEL because these are written only for levels with a group.
    for (const Fixed& f : EVERY_GROUP) tuning.*f.field = f.value;
}

}  // namespace gw::player
