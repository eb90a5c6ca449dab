/*
 * Checks which tuning values a level id leads to: first the lookup from id to group, then the
 * writes to a whole table of values. GROUP_RANGES serves both halves, giving the expected group of
 * an id and, through that group number, the column of GOLDEN to compare with. GOLDEN and
 * TUNING_FIELDS are walked with the same index, so their rows must stay in the same order. The
 * table tests start either from read_table, whose marker values make an untouched field
 * recognisable, or from a default TuningTable, which stands for a read that failed.
 */
#include "game/player/level_tuning.hpp"

#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "support/float_bits.hpp"

namespace gw::player {
namespace {

using test::bits;

// The levels of each group, as ranges of ids.
struct GroupRange {
    // Both ends belong to the range, and a level standing alone has first equal to last.
    std::uint32_t first, last;
    std::uint8_t group;
};
// The ranges do not overlap, so the order of the rows has no effect on a lookup. Groups 5 and 8
// have several rows because their ids are not consecutive. Ids in the gaps, such as 0x0700000E to
// 0x07000010, have no group. The golden test lists ungrouped ids right beside these ranges, so
// moving a range means revisiting that list too.
constexpr std::array<GroupRange, 11> GROUP_RANGES{{
    {0x07000001, 0x07000004, 1},
    {0x07000005, 0x07000008, 2},
    {0x07000009, 0x0700000B, 3},
    {0x0700000C, 0x0700000D, 4},
    {0x07000011, 0x07000013, 5},
    {0x0700004A, 0x0700004A, 5},
    {0x07000014, 0x07000016, 6},
    {0x0700001B, 0x0700001B, 7},
    {0x07000021, 0x07000029, 8},
    {0x0700004B, 0x0700004B, 8},
    {0x0700004C, 0x0700004C, 8},
}};

std::optional<std::uint8_t> expected_group(std::uint32_t id) {
    // Takes the first range that holds the id: 0x07000012 lies in 0x07000011 to 0x07000013 and
    // gives 5.
    for (const GroupRange& r : GROUP_RANGES)
        if (id >= r.first && id <= r.last) return r.group;
    // No group is an empty result, not group 0; the golden table merely keeps such levels in its
    // column 0.
    return std::nullopt;
}

TEST(LevelTuningGroup, NamesTheGroupOfEveryMissionLevelAndNoneElsewhere) {
    std::vector<std::uint32_t> ids;
    // A sweep of 289 consecutive ids, starting 16 below 0x07000000, which takes in the ranges
    // above, the gaps between them and a stretch on either side.
    for (std::uint32_t id = 0x06FFFFF0; id <= 0x07000110; ++id) ids.push_back(id);
    // Ids of other kinds whose low bytes look like grouped levels.
    for (std::uint32_t id : {0u, 0x01u, 0x4Bu, 0x07010001u, 0x07300001u, 0x08000001u, 0x17000021u, 0xFFFFFFFFu})
        ids.push_back(id);
    for (std::uint32_t id : ids) {
        // The id is printed in hex so that a failure can be looked up directly in the ranges.
        SCOPED_TRACE(::testing::Message() << std::hex << id);
        // Two optionals are equal when both are empty or both hold the same number, so a group
        // given to an ungrouped id fails here just like a wrong group.
        EXPECT_EQ(level_tuning_group(id), expected_group(id));
    }
}

// What each level keeps or gets: one row per value in the table's order,
// columns no group, G1 ... G8; "-" keeps the value that was read. The values
// are decimals, read back as the nearest single-precision value.
struct GoldenRow {
    // Must equal the name at the same index in TUNING_FIELDS; the golden test stops at the first
    // difference.
    std::string_view name;
    // Indexed directly by group number, with 0 for no group, hence nine entries for eight groups.
    std::array<std::string_view, 9> values;
};
// clang-format off
constexpr std::array<GoldenRow, 65> GOLDEN{{
    {"Plr_AimSpeed_X",                           {"0.1275", "0.1275", "0.1275", "0.1275", "0.1275", "0.1275", "0.1275", "0.1275", "0.1275"}},
    {"Plr_AimSpeed_Y",                           {"0.136", "0.136", "0.136", "0.136", "0.136", "0.136", "0.136", "0.136", "0.136"}},
    {"Plr_AimTurnSpeed_X",                       {"0.05", "0.05", "0.05", "0.05", "0.05", "0.05", "0.05", "0.05", "0.05"}},
    {"Plr_AimTurnSpeed_Y",                       {"0.06", "0.06", "0.06", "0.06", "0.06", "0.06", "0.06", "0.06", "0.06"}},
    {"Plr_ScopeSpeed_X",                         {"0.015", "0.015", "0.015", "0.015", "0.015", "0.015", "0.015", "0.015", "0.015"}},
    {"Plr_ScopeSpeed_Y",                         {"0.011", "0.011", "0.011", "0.011", "0.011", "0.011", "0.011", "0.011", "0.011"}},
    {"Plr_ScopeSpeed_Y_Mul",                     {"3", "3", "3", "3", "3", "3", "3", "3", "3"}},
    {"Plr_NoAimTurnSpeed_X",                     {"0.04", "0.04", "0.04", "0.04", "0.04", "0.04", "0.04", "0.04", "0.04"}},
    {"Plr_NoAimTurnSpeed_Y",                     {"0.01", "0.01", "0.01", "0.01", "0.01", "0.01", "0.01", "0.01", "0.01"}},
    {"Plr_NoAimTurnSpeed_Y_Mul",                 {"2", "2", "2", "2", "2", "2", "2", "2", "2"}},
    {"Plr_NoAimTurnSpeed_Y_Steps",               {"120", "120", "120", "120", "120", "120", "120", "120", "120"}},
    {"ContinueHealthBoostHard",                  {"50", "50", "50", "50", "50", "50", "50", "50", "50"}},
    {"Autoaim_Angle_H",                          {"0.12", "0.12", "0.12", "0.12", "0.12", "0.12", "0.12", "0.12", "0.12"}},
    {"Autoaim_Angle_V",                          {"0.22", "0.22", "0.22", "0.22", "0.22", "0.22", "0.22", "0.22", "0.22"}},
    {"Autoaim_Range",                            {"25", "25", "25", "25", "25", "25", "25", "25", "25"}},
    {"Autoaim_LockOnMul",                        {"1.4", "1.4", "1.4", "1.4", "1.4", "1.4", "1.4", "1.4", "1.4"}},
    {"Autoaim_EasyMul",                          {"1.9", "1.9", "1.9", "1.9", "1.9", "1.9", "1.9", "1.9", "1.9"}},
    {"Autoaim_NormalMul",                        {"1", "1", "1", "1", "1", "1", "1", "1", "1"}},
    {"Plr_ScopeSpeed_X_Mul",                     {"3", "3", "3", "3", "3", "3", "3", "3", "3"}},
    {"Plr_ScopeSpeed_X_Steps",                   {"120", "120", "120", "120", "120", "120", "120", "120", "120"}},
    {"Plr_ScopeSpeed_Y_Steps",                   {"120", "120", "120", "120", "120", "120", "120", "120", "120"}},
    {"Plr_NoAimTurnSpeed_X_Mul",                 {"2", "2", "2", "2", "2", "2", "2", "2", "2"}},
    {"Plr_NoAimTurnSpeed_X_Steps",               {"120", "120", "120", "120", "120", "120", "120", "120", "120"}},
    {"ContinueHealthBoostEasy",                  {"50", "50", "50", "50", "50", "50", "50", "50", "50"}},
    {"ContinueHealthBoostMedium",                {"50", "50", "50", "50", "50", "50", "50", "50", "50"}},
    {"Autoaim_HardMul",                          {"0", "0", "0", "0", "0", "0", "0", "0", "0"}},
    {"Plr_DMod_Hard",                            {"-", "1.2", "1", "1", "1.2", "1", "1", "1", "-"}},
    {"DroneDamage_Hard",                         {"-", "0.8", "0.8", "0.8", "0.8", "1", "0.8", "1", "0.5"}},
    {"DroneFiring_Accuracy_Easy",                {"-", "0.5", "0.8", "0.8", "0.6", "0.7", "0.5", "0.6", "0.8"}},
    {"DroneFiring_Accuracy_Normal",              {"-", "0.7", "0.9", "1", "0.8", "0.8", "0.7", "0.8", "1"}},
    {"Plr_DMod_Easy",                            {"-", "0.5", "0.6", "0.6", "0.4", "0.5", "0.4", "0.6", "-"}},
    {"Plr_DMod_Normal",                          {"-", "0.7", "0.7", "0.8", "0.7", "0.6", "0.6", "0.7", "-"}},
    {"DroneDamage_Normal",                       {"-", "1", "1", "1", "1", "1.2", "1", "1", "1.5"}},
    {"DroneFiring_Accuracy_Hard",                {"-", "1", "1.3", "1", "1.2", "1", "1", "1.2", "1.5"}},
    {"DroneDamage_Easy",                         {"-", "1.5", "1.5", "1.5", "1.5", "1.5", "1.5", "1", "2"}},
    {"DroneDamage_Head",                         {"-", "10", "10", "10", "10", "10", "10", "10", "10"}},
    {"DroneDamage_Legs",                         {"-", "0.75", "0.75", "0.75", "0.75", "0.75", "0.75", "0.75", "0.75"}},
    {"DroneDamage_Arms",                         {"-", "1", "1", "1", "1", "1", "1", "1", "1"}},
    {"DroneDamage_Torso",                        {"-", "1", "1", "1", "1", "1", "1", "1", "1"}},
    {"DroneArmour_Helmet",                       {"-", "1", "1", "1", "1", "1", "1", "1", "0.5"}},
    {"DroneArmour_Combat",                       {"-", "0.25", "0.25", "0.25", "0.25", "0.25", "0.25", "0.25", "0.25"}},
    {"DroneArmour_Jacket",                       {"-", "0.5", "0.5", "0.5", "0.5", "0.5", "0.5", "0.5", "0.5"}},
    {"DroneArmour_Vest",                         {"-", "0.75", "0.75", "0.75", "0.75", "0.75", "0.75", "0.75", "0.75"}},
    {"DroneFiring_BurstDelay_Min",               {"-", "15", "15", "15", "15", "15", "15", "15", "15"}},
    {"DroneFiring_BurstDelay_Normal",            {"-", "45", "45", "45", "45", "45", "45", "45", "45"}},
    {"DroneFiring_BurstDelay_Max",               {"-", "60", "60", "60", "60", "60", "60", "60", "60"}},
    {"DroneFiring_BurstDelay_MinDist",           {"-", "4", "4", "4", "4", "4", "4", "4", "4"}},
    {"DroneFiring_BurstDelay_MaxDist",           {"-", "30", "30", "30", "30", "30", "30", "30", "30"}},
    {"DroneFiring_NewSighting_TimeToHit",        {"-", "2", "2", "2", "2", "2", "2", "2", "2"}},
    {"DroneFiring_TargetFirstMoved_TimeToHit",   {"-", "2", "2", "2", "2", "2", "2", "2", "2"}},
    {"DroneFiring_TargetFirstMoved_Accuracy",    {"-", "0.25", "0.25", "0.25", "0.25", "0.25", "0.25", "0.25", "0.25"}},
    {"DroneFiring_TargetMoving_Accuracy",        {"-", "0.75", "0.75", "0.75", "0.75", "0.75", "0.75", "0.75", "0.75"}},
    {"DroneFiring_TargetFirstStopped_TimeToHit", {"-", "2", "2", "2", "1", "2", "2", "2", "2"}},
    {"DroneFiring_TargetFirstStopped_Accuracy",  {"-", "1", "1", "1", "0.1", "1", "1", "1", "1"}},
    {"DroneFiring_TooClose_Distance",            {"-", "3", "3", "3", "3", "3", "3", "3", "4"}},
    {"DroneFiring_TooClose_Accuracy",            {"-", "2", "2", "2", "2", "2", "2", "2", "2"}},
    {"DroneFiring_TooClose_Damage",              {"-", "2", "2", "2", "2", "2", "2", "2", "2"}},
    {"DroneFiring_PlayerBackShot_Damage",        {"-", "2", "2", "2", "2", "2", "2", "2", "2"}},
    {"DroneCaptain_Mod_BulletDamage",            {"-", "2", "2", "2", "1.5", "2", "2", "2", "2"}},
    {"DroneCaptain_Mod_BulletAccuracy",          {"-", "2", "2", "2", "1.5", "2", "2", "2", "2"}},
    {"DroneCaptain_Mod_Health",                  {"-", "2", "2", "2", "2", "2", "2", "2", "2"}},
    {"Plr_DMod_Multi",                           {"-", "-", "-", "-", "-", "-", "-", "-", "4"}},
    {"Plr_DMod_Head",                            {"-", "-", "-", "-", "-", "-", "-", "-", "4"}},
    {"Plr_DMod_LowerLimb",                       {"-", "-", "-", "-", "-", "-", "-", "-", "0.8"}},
    {"Plr_DMod_UpperLimb",                       {"-", "-", "-", "-", "-", "-", "-", "-", "0.8"}},
}};
// clang-format on

float nearest_f32(std::string_view decimal) {
    // Stays at zero when nothing can be parsed. The failure is recorded but the caller goes on, so
    // a bad cell does not end the test early.
    float v = 0.0f;
    // from_chars ignores the locale, so the decimal point is read the same way everywhere, and it
    // works on a pointer range, which suits a string_view without a terminating zero.
    const auto [end, ec] = std::from_chars(decimal.data(), decimal.data() + decimal.size(), v);
    // The end pointer is checked as well as the error code because "0.5x" would give 0.5 without
    // an error. The "-" marker is not a number, so callers must deal with it first.
    EXPECT_TRUE(ec == std::errc{} && end == decimal.data() + decimal.size()) << decimal;
    return v;
}

// A table as read from an executable, every value distinct and none of them
// one that a level sets.
TuningTable read_table() {
    TuningTable t;
    // Field 0 gets -1000, field 1 gets -1001 and so on. Whole numbers of this size are exact in
    // single precision, so no two fields share a value and a write to the wrong field shows up.
    for (std::size_t i = 0; i < TUNING_FIELDS.size(); ++i) t.*TUNING_FIELDS[i].field = -1000.0f - static_cast<float>(i);
    return t;
}

TEST(ApplyLevelTuning, EveryGroupMatchesTheGoldenTable) {
    std::vector<std::pair<std::uint32_t, std::size_t>> cases;  // level id, golden column
    for (const GroupRange& r : GROUP_RANGES) {
        // Trying both ends of a range catches a bound that is off by one. A range of one level
        // just adds the same case twice.
        cases.emplace_back(r.first, r.group);
        cases.emplace_back(r.last, r.group);
    }
    // Mostly the nearest ungrouped neighbours of the ranges: 0x0700000E follows the end of group 4
    // and 0x07000010 comes just before group 5.
    for (std::uint32_t id : {0u, 0x0700000Eu, 0x07000010u, 0x07000017u, 0x0700001Au, 0x0700001Cu, 0x07000020u,
                             0x0700002Au, 0x07000049u, 0x0700004Du, 0x07300001u})
        cases.emplace_back(id, 0);

    const TuningTable before = read_table();
    for (const auto& [id, column] : cases) {
        SCOPED_TRACE(::testing::Message() << "level " << std::hex << id);
        // Each case gets a fresh copy, so values written for one level cannot hide a missing write
        // for the next.
        TuningTable t = before;
        apply_level_tuning(t, id);
        for (std::size_t i = 0; i < GOLDEN.size(); ++i) {
            const GoldenRow& row = GOLDEN[i];
            // Stops at once on a mismatch, because with the tables out of step the later
            // comparisons would pair values with the wrong fields.
            ASSERT_EQ(TUNING_FIELDS[i].name, row.name);
            const std::string_view v = row.values[column];
            // For "-" the field must still hold its marker. Plr_DMod_Hard has index 26, so it must
            // stay -1026 on a group 8 level but become 1.2 on a group 1 level.
            const float want = v == "-" ? before.*TUNING_FIELDS[i].field : nearest_f32(v);
            EXPECT_EQ(bits(t.*TUNING_FIELDS[i].field), bits(want)) << row.name;
        }
    }
}

TEST(ApplyLevelTuning, AFailedReadLeavesTheUnsetValuesAtZeroOnLevelsWithoutAGroup) {
    for (std::uint32_t id : {0u, 0x0700000Eu}) {
        // Nothing is filled in here, so whatever the call does not write keeps the initial value
        // of TuningTable, which has to be zero for the count below.
        TuningTable t;
        apply_level_tuning(t, id);
        std::size_t zeros = 0;
        for (const TuningField& f : TUNING_FIELDS) zeros += bits(t.*f.field) == 0 ? 1u : 0u;
        // The 39 unset values and `Autoaim_HardMul`, which every level sets to 0.
        EXPECT_EQ(zeros, 40u);
        // The count cannot tell which fields are zero, so one field that is set on ungrouped
        // levels and one that is left alone are checked by name.
        EXPECT_EQ(bits(t.Plr_AimSpeed_X), bits(0.1275f));
        EXPECT_EQ(bits(t.DroneCaptain_Mod_Health), 0u);
    }
}

}  // namespace
}  // namespace gw::player
