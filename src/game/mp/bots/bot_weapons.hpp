// What the bots know of the arena's weapons: one summary row per weapon
// number 0..82 taken from the weapon table once per match, the weapon classes
// their firing code keys on, and the fixed lists their weapon choice walks.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace gw {
struct WeaponTable;
}

namespace gw::mp {

// One weapon as the bots see it. A weapon number past the end of the weapon
// table keeps an all-zero row.
struct BotWeaponRow {
    float blast_radius = 0.0f;  // bots keep farther than this from an opponent with a heavy weapon
    float damage = 0.0f;
    float range = 0.0f;
    std::uint32_t word_24 = 0;  // the record's word at byte 36, copied whole
    std::uint32_t flags = 0;    // bit 4: the weapon has no clip
    std::uint16_t burst = 0;
    std::uint16_t interval = 0;
    std::uint16_t clip_size = 0;
    std::uint8_t base = 0;  // the weapon this one is a variant of
    std::uint8_t kind = 0;  // 1..4; 4: heavy weapons, chosen by range
    std::uint8_t pellets = 0;
    std::uint8_t ammo_type = 0;
    std::uint8_t model_bound = 0;  // 1: owned only where the arena loads the weapon's model
    std::uint8_t variant = 0;      // not 0 for a variant of `base`
    std::uint8_t available = 0;    // 1 when the weapon can appear in this arena
    bool operator==(const BotWeaponRow&) const = default;
};

struct BotWeaponInfo {
    static constexpr std::size_t ROWS = 83;

    std::array<BotWeaponRow, ROWS> rows{};
    std::vector<std::uint16_t> max_rounds;  // the most rounds of each ammunition type; 0 past the end

    const BotWeaponRow* row(std::size_t weapon) const { return weapon < ROWS ? &rows[weapon] : nullptr; }
    std::uint16_t pool_max(std::size_t type) const { return type < max_rounds.size() ? max_rounds[type] : 0; }
    bool operator==(const BotWeaponInfo&) const = default;
};

// The summary of `table` for an arena whose loaded weapon models are
// `loaded_models`. Weapon 1 needs a model id but not a loaded model.
BotWeaponInfo build_bot_weapon_info(const WeaponTable& table, std::span<const std::uint32_t> loaded_models);

// The class (20..26) by which a bot's firing and animations treat a weapon.
std::uint8_t bot_weapon_class(std::uint8_t weapon);

// The weapons a bot may choose to fire.
inline constexpr std::array<std::uint8_t, 61> GUN_WEAPONS = {
    1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21,
    22, 24, 25, 26, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44,
    45, 46, 47, 51, 52, 53, 54, 55, 58, 59, 60, 61, 62, 63, 64, 65, 66, 69, 82,
};
bool is_gun_weapon(std::size_t weapon);

// Per weapon number 0..82, how much a bot likes it; lower is preferred.
inline constexpr std::uint8_t UNRANKED = 60;
inline constexpr std::array<std::uint8_t, BotWeaponInfo::ROWS> PREFERENCE_RANKS = [] {
    std::array<std::uint8_t, BotWeaponInfo::ROWS> r{};
    r.fill(UNRANKED);
    constexpr std::array<std::array<std::uint8_t, 2>, 61> RANKS = {{
        {1, 60},  {2, 47},  {3, 46},  {4, 35},  {5, 36},  {6, 44},  {7, 45},  {8, 33},  {9, 34},  {10, 42}, {11, 41},
        {12, 43}, {13, 40}, {14, 37}, {15, 38}, {16, 39}, {17, 32}, {18, 15}, {19, 14}, {20, 17}, {21, 16}, {22, 12},
        {24, 13}, {25, 11}, {26, 10}, {28, 19}, {29, 18}, {30, 25}, {31, 22}, {32, 24}, {33, 21}, {34, 23}, {35, 20},
        {36, 31}, {37, 28}, {38, 30}, {39, 27}, {40, 29}, {41, 26}, {42, 6},  {43, 7},  {44, 5},  {45, 4},  {46, 2},
        {47, 3},  {51, 8},  {52, 54}, {53, 57}, {54, 58}, {55, 59}, {58, 56}, {59, 48}, {60, 49}, {61, 50}, {62, 51},
        {63, 52}, {64, 53}, {65, 9},  {66, 1},  {69, 0},  {82, 55},
    }};
    for (const auto& [weapon, rank] : RANKS) r[weapon] = rank;
    return r;
}();

// One entry of a bot's weapon candidates: the sort key (rank + 154, one more
// for weapon 1) and the weapon.
struct BotCandidate {
    std::uint8_t key = 0;
    std::uint8_t weapon = 0;
    bool operator==(const BotCandidate&) const = default;
};

// The candidates in choice order, without an allocation: the choice runs for
// every bot whenever its opponent changes.
struct BotCandidates {
    std::array<BotCandidate, GUN_WEAPONS.size()> items{};
    std::size_t count = 0;

    std::span<const BotCandidate> list() const { return {items.data(), count}; }
};

// What a pick-up did: 0, 1 or 2 when taken (how it changes the bot's weapon
// review), 255 when refused; and the bot's health afterwards.
struct BotPickupTake {
    std::uint8_t result = 0;
    float health = 0.0f;
    bool operator==(const BotPickupTake&) const = default;
};

}  // namespace gw::mp
