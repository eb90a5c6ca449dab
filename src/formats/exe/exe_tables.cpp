/*
 * Decodes tables of game data from the executable into plain structs, and classifies character
 * models by id. The loaders look a table up by symbol name through Executable, then read
 * little-endian fields at fixed offsets and copy them out, so the results do not depend on the
 * executable's buffer. How far a table reaches is settled in different ways: by the symbol's size,
 * by a terminator in the data, or by a fixed count. The loaders share no state and can run in any
 * order. model_kind needs no executable; it works from constant ranges in the code.
 */
#include "formats/exe/exe_tables.hpp"

#include <algorithm>
#include <bit>
#include <initializer_list>
#include <utility>

#include <fmt/core.h>

#include "formats/exe/ee.hpp"
#include "formats/exe/executable.hpp"

namespace gw {

// Pairs each symbol name with the member it fills, so load_tuning is a single loop. The names must
// match the executable's symbols exactly, as a missing one fails the load. A new value needs a
// member in TuningTable, a row here and a higher count here and in the header; a count larger than
// the number of rows would leave rows with an empty name and a null member pointer.
const std::array<TuningField, 65> TUNING_FIELDS = {{
    {"Plr_AimSpeed_X", &TuningTable::Plr_AimSpeed_X},
    {"Plr_AimSpeed_Y", &TuningTable::Plr_AimSpeed_Y},
    {"Plr_AimTurnSpeed_X", &TuningTable::Plr_AimTurnSpeed_X},
    {"Plr_AimTurnSpeed_Y", &TuningTable::Plr_AimTurnSpeed_Y},
    {"Plr_ScopeSpeed_X", &TuningTable::Plr_ScopeSpeed_X},
    {"Plr_ScopeSpeed_Y", &TuningTable::Plr_ScopeSpeed_Y},
    {"Plr_ScopeSpeed_Y_Mul", &TuningTable::Plr_ScopeSpeed_Y_Mul},
    {"Plr_NoAimTurnSpeed_X", &TuningTable::Plr_NoAimTurnSpeed_X},
    {"Plr_NoAimTurnSpeed_Y", &TuningTable::Plr_NoAimTurnSpeed_Y},
    {"Plr_NoAimTurnSpeed_Y_Mul", &TuningTable::Plr_NoAimTurnSpeed_Y_Mul},
    {"Plr_NoAimTurnSpeed_Y_Steps", &TuningTable::Plr_NoAimTurnSpeed_Y_Steps},
    {"ContinueHealthBoostHard", &TuningTable::ContinueHealthBoostHard},
    {"Autoaim_Angle_H", &TuningTable::Autoaim_Angle_H},
    {"Autoaim_Angle_V", &TuningTable::Autoaim_Angle_V},
    {"Autoaim_Range", &TuningTable::Autoaim_Range},
    {"Autoaim_LockOnMul", &TuningTable::Autoaim_LockOnMul},
    {"Autoaim_EasyMul", &TuningTable::Autoaim_EasyMul},
    {"Autoaim_NormalMul", &TuningTable::Autoaim_NormalMul},
    {"Plr_ScopeSpeed_X_Mul", &TuningTable::Plr_ScopeSpeed_X_Mul},
    {"Plr_ScopeSpeed_X_Steps", &TuningTable::Plr_ScopeSpeed_X_Steps},
    {"Plr_ScopeSpeed_Y_Steps", &TuningTable::Plr_ScopeSpeed_Y_Steps},
    {"Plr_NoAimTurnSpeed_X_Mul", &TuningTable::Plr_NoAimTurnSpeed_X_Mul},
    {"Plr_NoAimTurnSpeed_X_Steps", &TuningTable::Plr_NoAimTurnSpeed_X_Steps},
    {"ContinueHealthBoostEasy", &TuningTable::ContinueHealthBoostEasy},
    {"ContinueHealthBoostMedium", &TuningTable::ContinueHealthBoostMedium},
    {"Autoaim_HardMul", &TuningTable::Autoaim_HardMul},
    {"Plr_DMod_Hard", &TuningTable::Plr_DMod_Hard},
    {"DroneDamage_Hard", &TuningTable::DroneDamage_Hard},
    {"DroneFiring_Accuracy_Easy", &TuningTable::DroneFiring_Accuracy_Easy},
    {"DroneFiring_Accuracy_Normal", &TuningTable::DroneFiring_Accuracy_Normal},
    {"Plr_DMod_Easy", &TuningTable::Plr_DMod_Easy},
    {"Plr_DMod_Normal", &TuningTable::Plr_DMod_Normal},
    {"DroneDamage_Normal", &TuningTable::DroneDamage_Normal},
    {"DroneFiring_Accuracy_Hard", &TuningTable::DroneFiring_Accuracy_Hard},
    {"DroneDamage_Easy", &TuningTable::DroneDamage_Easy},
    {"DroneDamage_Head", &TuningTable::DroneDamage_Head},
    {"DroneDamage_Legs", &TuningTable::DroneDamage_Legs},
    {"DroneDamage_Arms", &TuningTable::DroneDamage_Arms},
    {"DroneDamage_Torso", &TuningTable::DroneDamage_Torso},
    {"DroneArmour_Helmet", &TuningTable::DroneArmour_Helmet},
    {"DroneArmour_Combat", &TuningTable::DroneArmour_Combat},
    {"DroneArmour_Jacket", &TuningTable::DroneArmour_Jacket},
    {"DroneArmour_Vest", &TuningTable::DroneArmour_Vest},
    {"DroneFiring_BurstDelay_Min", &TuningTable::DroneFiring_BurstDelay_Min},
    {"DroneFiring_BurstDelay_Normal", &TuningTable::DroneFiring_BurstDelay_Normal},
    {"DroneFiring_BurstDelay_Max", &TuningTable::DroneFiring_BurstDelay_Max},
    {"DroneFiring_BurstDelay_MinDist", &TuningTable::DroneFiring_BurstDelay_MinDist},
    {"DroneFiring_BurstDelay_MaxDist", &TuningTable::DroneFiring_BurstDelay_MaxDist},
    {"DroneFiring_NewSighting_TimeToHit", &TuningTable::DroneFiring_NewSighting_TimeToHit},
    {"DroneFiring_TargetFirstMoved_TimeToHit", &TuningTable::DroneFiring_TargetFirstMoved_TimeToHit},
    {"DroneFiring_TargetFirstMoved_Accuracy", &TuningTable::DroneFiring_TargetFirstMoved_Accuracy},
    {"DroneFiring_TargetMoving_Accuracy", &TuningTable::DroneFiring_TargetMoving_Accuracy},
    {"DroneFiring_TargetFirstStopped_TimeToHit", &TuningTable::DroneFiring_TargetFirstStopped_TimeToHit},
    {"DroneFiring_TargetFirstStopped_Accuracy", &TuningTable::DroneFiring_TargetFirstStopped_Accuracy},
    {"DroneFiring_TooClose_Distance", &TuningTable::DroneFiring_TooClose_Distance},
    {"DroneFiring_TooClose_Accuracy", &TuningTable::DroneFiring_TooClose_Accuracy},
    {"DroneFiring_TooClose_Damage", &TuningTable::DroneFiring_TooClose_Damage},
    {"DroneFiring_PlayerBackShot_Damage", &TuningTable::DroneFiring_PlayerBackShot_Damage},
    {"DroneCaptain_Mod_BulletDamage", &TuningTable::DroneCaptain_Mod_BulletDamage},
    {"DroneCaptain_Mod_BulletAccuracy", &TuningTable::DroneCaptain_Mod_BulletAccuracy},
    {"DroneCaptain_Mod_Health", &TuningTable::DroneCaptain_Mod_Health},
    {"Plr_DMod_Multi", &TuningTable::Plr_DMod_Multi},
    {"Plr_DMod_Head", &TuningTable::Plr_DMod_Head},
    {"Plr_DMod_LowerLimb", &TuningTable::Plr_DMod_LowerLimb},
    {"Plr_DMod_UpperLimb", &TuningTable::Plr_DMod_UpperLimb},}};

FormatResult<TuningTable> load_tuning(const Executable& exe) {
    TuningTable table;
    for (const TuningField& f : TUNING_FIELDS) {
        // A missing symbol ends the whole load, so the caller gets either an error or a table in
        // which every name was found. The word's bits are taken over as they are: 0x3F800000
        // becomes 1.0.
        GW_TRY(const SymbolValue symbol, exe.symbol(f.name));
        // The symbol's size is not looked at: every value is one word. A value in
        // a zero-filled tail is not in the file, and stays 0.0.
        if (auto word = exe.bytes_at(symbol.value, 4)) table.*f.field = std::bit_cast<float>(le32(word->data()));
    }
    return table;
}

namespace {
// One entry holds two 16-bit values at 0 and 2 and three floats at 8, 12 and 16. Bytes 4 to 7 are
// not read.
constexpr std::uint64_t BONE_SIZE = 20;
// The terminator must come within this many entries; guards a table that runs into other data.
constexpr std::uint64_t MAX_BONE_ENTRIES = 64;
}  // namespace

FormatResult<std::vector<CollisionBone>> read_bone_table(const Executable& exe, std::string_view name) {
    // Takes the bytes from the symbol's address onwards, since the terminator and not the symbol's
    // size ends the table.
    GW_TRY(const Bytes buf, exe.symbol_tail(name));
    std::vector<CollisionBone> out;
    for (std::uint64_t i = 0;; ++i) {
        // Tested before the read, so a terminator at index 63 is still accepted and a table yields
        // at most 63 bones.
        if (i == MAX_BONE_ENTRIES)
            return std::unexpected(FormatError::invalid(fmt::format("{}: no terminator in 64 entries", name)));
        const std::uint64_t at = BONE_SIZE * i;
        GW_TRY(const std::uint16_t first, read_u16_le(buf, at));
        // Tested before the rest of the entry is read, so the terminator needs just its first two
        // bytes to exist. When it is the first entry, the result is an empty list and no error.
        if (first & 0x8000) return out;
        GW_TRY(const std::uint16_t second, read_u16_le(buf, at + 2));
        float v[3];
        for (std::uint64_t k = 0; k < 3; ++k) {
            GW_TRY(v[k], read_f32_le(buf, at + 8 + 4 * k));
        }
        // The floats come first because the struct is filled by position, although the two 16-bit
        // values lead in the file.
        out.push_back(CollisionBone{v[0], v[1], v[2], first, second});
    }
}

FormatResult<CollisionBones> load_collision_bones(const Executable& exe) {
    // Both tables are required: a failure in either one fails the load, and no half-filled result
    // is returned.
    GW_TRY(std::vector<CollisionBone> human, read_bone_table(exe, "HumanCollisionBones"));
    GW_TRY(std::vector<CollisionBone> astronaut, read_bone_table(exe, "AstronautCollisionBones"));
    return CollisionBones{std::move(human), std::move(astronaut)};
}

namespace {

// A closed range of model ids (one id when first == last).
struct IdRange {
    std::uint32_t first, last;
};
// ids refers to its ranges and does not own them. The rows below are initialized at namespace
// scope, so their ranges last as long as the program; a row built inside a function and returned
// from it would dangle.
struct KindRow {
    std::uint16_t kind, base_variant;
    std::initializer_list<IdRange> ids;
};
// Base of the model ids in the rows below: M + 0x36 is 0x05000036.
constexpr std::uint32_t M = 0x05000000;

// Each row gives a kind, its base variant and the models that belong to it. Model 0x05000028 lies
// in M + 0x27 to M + 0x2A, so it has kind 23 and base variant 11. The ranges do not overlap, so
// row order has no effect now; if a new range overlapped another, the earlier row would win. No
// row gives kind 10.
const KindRow KIND_ROWS[] = {
    {1, 12, {{M + 0x36, M + 0x3A}}},
    {2, 12, {{M + 0x2E, M + 0x30}}},
    {3, 12, {{M + 0x04, M + 0x04}, {M + 0x06, M + 0x06}, {M + 0x08, M + 0x08}, {M + 0x4C, M + 0x4C}}},
    {4, 12, {{M + 0x54, M + 0x54}, {M + 0x6D, M + 0x6E}, {M + 0x7E, M + 0x7E}}},
    {5, 12, {{M + 0x25, M + 0x25}}},
    {6, 12, {{M + 0x87, M + 0x87}, {M + 0x90, M + 0x90}, {M + 0x93, M + 0x93}}},
    {7, 12, {{M + 0x8C, M + 0x8C}, {M + 0xB1, M + 0xB2}}},
    {8, 1, {{M + 0x2B, M + 0x2B}, {M + 0x2D, M + 0x2D}, {M + 0x34, M + 0x34}}},
    {9, 3, {{M + 0x1B, M + 0x1B}, {M + 0x4F, M + 0x4F}}},
    {11, 7, {{M + 0x1E, M + 0x1E}}},
    {12, 14, {{M + 0x3B, M + 0x3C}}},
    {13, 14, {{M + 0x15, M + 0x15}, {M + 0x20, M + 0x20}, {M + 0x22, M + 0x24}}},
    {14, 12, {{M + 0x19, M + 0x19}, {M + 0x21, M + 0x21}}},
    {15, 12, {{M + 0x35, M + 0x35}}},
    {16, 12, {{M + 0x26, M + 0x26}, {M + 0x66, M + 0x66}}},
    {17, 10, {{M + 0x12, M + 0x14}}},
    {18, 14, {{M + 0x17, M + 0x18}}},
    {19, 13, {{M + 0x5E, M + 0x5E}}},
    {20, 12, {{M + 0x16, M + 0x16}, {M + 0x8F, M + 0x8F}, {M + 0xAC, M + 0xAC}}},
    {21, 2, {{M + 0x0E, M + 0x0F}}},
    {22, 2, {{M + 0x10, M + 0x11}, {M + 0x52, M + 0x52}}},
    {23, 11, {{M + 0x27, M + 0x2A}, {M + 0x31, M + 0x33}, {M + 0x53, M + 0x53}}},
    {24, 16, {{M + 0x78, M + 0x78}, {M + 0x94, M + 0x94}, {M + 0xBA, M + 0xBA}}},
};

// Both ends of a range count, so {59, 64} covers six values.
bool in(std::uint32_t v, std::initializer_list<IdRange> ranges) {
    return std::any_of(ranges.begin(), ranges.end(), [v](IdRange r) { return v >= r.first && v <= r.last; });
}

}  // namespace

ModelKind model_kind(std::uint32_t model, std::uint32_t p, [[maybe_unused]] std::uint32_t level_id) {
    // A model found in no row keeps these values, kind 0 and base variant 12, and still goes
    // through the variant rules below.
    std::uint16_t kind = 0, base = 12;
    for (const KindRow& row : KIND_ROWS) {
        if (in(model, row.ids)) {
            kind = row.kind;
            base = row.base_variant;
            break;
        }
    }
    // The base variant stands unless p falls in one of the groups below. The groups share no
    // value, so at most one applies.
    std::uint16_t variant = base;
    // Three kinds depart from their group's variant: kind 12 takes 8 here instead of 4, kind 11
    // keeps its base in the second group, and kind 24 keeps its base in the third. So model
    // 0x0500003B, kind 12 with base 14, gets 8 for p = 10, 6 for p = 18 and 14 for p = 12.
    if (in(p, {{2, 2}, {6, 6}, {10, 11}, {14, 14}, {16, 16}, {59, 64}}))
        variant = kind == 12 ? 8 : 4;
    else if (in(p, {{18, 18}, {20, 21}}))
        variant = kind == 11 ? base : 6;
    else if (in(p, {{48, 48}, {50, 51}, {106, 106}, {110, 110}}))
        variant = kind == 24 ? base : 6;
    else if (in(p, {{22, 22}, {24, 27}}))
        variant = 5;
    else if (in(p, {{28, 29}, {42, 45}}))
        variant = 9;
    else if (in(p, {{30, 31}, {36, 37}}))
        variant = 19;
    return ModelKind{kind, variant};
}

FormatResult<std::vector<std::uint32_t>> read_id_list(Bytes bytes, std::uint64_t offset) {
    std::vector<std::uint32_t> out;
    // A full list has no terminator, so the loop must stop at five by itself or it would run into
    // the data that follows.
    for (std::uint64_t k = 0; k < 5; ++k) {
        GW_TRY(const std::uint32_t v, read_u32_le(bytes, offset + 4 * k));
        // Slots after the terminator are not read. A terminator in the first slot gives an empty
        // list.
        if (v == 0xFFFFFFFF) break;
        out.push_back(v);
    }
    return out;
}

namespace {
// A music record is two words, seven more words and two lists of five slots: 8 + 28 + 20 + 20 = 76
// bytes.
constexpr std::size_t MUSIC_RECORD = 76, DRONE_RECORD = 16;
}

FormatResult<MapTables> load_map_music(const Executable& exe) {
    MapTables out;
    GW_TRY(const Bytes music, exe.symbol_bytes("MapMusic"));
    // Record counts come from the symbol size, so every read below stays inside the table.
    out.music.reserve(music.size() / MUSIC_RECORD);
    // The division drops an incomplete last record: 160 bytes give two records and 8 bytes are
    // ignored.
    for (std::size_t i = 0; i < music.size() / MUSIC_RECORD; ++i) {
        // A view of this record alone, so the list reads below cannot stray into the next one.
        const Bytes r = music.subspan(i * MUSIC_RECORD, MUSIC_RECORD);
        MapMusicEntry e;
        e.level_id = le32(r.data());
        e.music_id = le32(r.data() + 4);
        // These seven words fill bytes 8 to 35, right up to the first list at 36.
        for (std::size_t k = 0; k < 7; ++k) e.words[k] = le32(r.data() + 8 + 4 * k);
        GW_TRY(e.list_a, read_id_list(r, 36));
        GW_TRY(e.list_b, read_id_list(r, 56));
        out.music.push_back(std::move(e));
    }

    GW_TRY(const Bytes drones, exe.symbol_bytes("MapDroneData"));
    out.drones.reserve(drones.size() / DRONE_RECORD);
    for (std::size_t i = 0; i < drones.size() / DRONE_RECORD; ++i) {
        const std::uint8_t* r = drones.data() + i * DRONE_RECORD;
        // Member order differs from file order: in the file the two 16-bit values sit at 4 and 6,
        // before the word at 8 and the float at 12.
        out.drones.push_back(MapDroneDataEntry{le32(r), le32(r + 8), std::bit_cast<float>(le32(r + 12)), le16(r + 4),
                                               le16(r + 6)});
    }
    return out;
}

// Bytes 36 00 00 05 (hex) give 0x05000036. Each byte is widened to unsigned 32 bits before its
// shift, so a top byte of 0x80 or more does not reach the sign bit of an int. k must stay below 4,
// as the entry has 16 bytes.
std::uint32_t mp_skin_word(const MpSkin& entry, std::size_t k) {
    const std::size_t at = 4 * k;
    return std::uint32_t{entry[at]} | std::uint32_t{entry[at + 1]} << 8 | std::uint32_t{entry[at + 2]} << 16 |
           std::uint32_t{entry[at + 3]} << 24;
}

FormatResult<std::vector<MpSkin>> load_mp_skins(const Executable& exe) {
    GW_TRY(const SymbolValue table, exe.symbol("MP_skins"));
    // The exact size, 29 * 16 = 464 bytes, is demanded because the count is fixed: a table of
    // another length is refused, not read in part.
    if (table.size != MP_SKIN_COUNT * MP_SKIN_SIZE)
        return std::unexpected(FormatError::invalid(fmt::format("MP_skins size {} is not 29 × 0x10", table.size)));
    GW_TRY(const Ee ee, Ee::create(exe));
    GW_TRY(const Bytes bytes, ee.read(table.value, MP_SKIN_COUNT * MP_SKIN_SIZE));
    std::vector<MpSkin> out(MP_SKIN_COUNT);
    // The entries are copied because bytes is a view and ee is a local that ends with this
    // function.
    for (std::size_t i = 0; i < MP_SKIN_COUNT; ++i)
        std::copy_n(bytes.data() + i * MP_SKIN_SIZE, MP_SKIN_SIZE, out[i].begin());
    return out;
}

std::optional<StickResponse> load_stick_mapping(const Executable& exe) {
    for (const ElfSymbol& symbol : exe.symbols()) {
        // Name and size must both match, so a symbol of this name with another size does not end
        // the search.
        if (symbol.name != "gAnalogStickMappingFunction" || symbol.size != STICK_RESPONSE_SIZE) continue;
        const auto bytes = exe.bytes_at(symbol.value, symbol.size);
        // The first symbol that matches decides: if its bytes are not in the file, later matches
        // are not tried.
        if (!bytes) return std::nullopt;
        StickResponse out{};
        // Copies out.size() bytes, which is what bytes holds, since the symbol's size was matched
        // against STICK_RESPONSE_SIZE above.
        std::copy_n(bytes->data(), out.size(), out.begin());
        return out;
    }
    return std::nullopt;
}

}  // namespace gw
