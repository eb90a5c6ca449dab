// The rows of the single-player dossier pages (Records, Rewards, Gadgets,
// Weapons): per row a picture, a name, a description and what the player
// has earned, from fixed tables of the game's sprite and text ids and the
// loaded profile's progress (the guest's progress on Records when no profile
// is loaded). Every row function only reads the menu state; a row past the
// end of its table gives the empty row.
#pragma once

#include <array>
#include <cstdint>

#include "ui/menu_state.hpp"

namespace gw::ui {

// A gadget or weapon row: the earned flag with its label, the picture, name
// and description.
struct DossierRow {
    std::uint32_t earned = 0;
    std::uint32_t label = 0;
    std::uint32_t picture = 0;
    std::uint32_t name = 0;
    std::uint32_t description = 0;
    std::uint8_t valid = 0;
    bool operator==(const DossierRow&) const = default;
};
using GadgetRow = DossierRow;
using WeaponRow = DossierRow;

// A mission's two kept scores (its best and its last total) and its medals.
struct RecordsRow {
    std::uint32_t first = 0;
    std::uint32_t second = 0;
    std::uint32_t medals = 0;
    bool operator==(const RecordsRow&) const = default;
};

// The rating a Records row shows.
struct RecordsValue {
    std::uint32_t valid = 0;
    std::uint32_t text = 0;
    std::uint32_t picture = 0;
    bool operator==(const RecordsValue&) const = default;
};

struct RewardTier {
    std::uint32_t label = 0;
    std::uint8_t earned = 0;
    std::uint32_t picture = 0;
    bool operator==(const RewardTier&) const = default;
};
// A mission's four reward tiers, 1 to 4.
struct RewardRow {
    std::array<RewardTier, 4> tiers{};
    bool operator==(const RewardRow&) const = default;
};

// One entry of the gadget and weapon tables; reward NOT_A_REWARD is none.
struct DossierEntry {
    std::uint32_t picture = 0;
    std::uint32_t name = 0;
    std::uint32_t description = 0;
    std::uint32_t reward = 0;
};
inline constexpr std::uint32_t NOT_A_REWARD = 63;
extern const std::array<DossierEntry, 14> GADGETS;
// Rows 1 to 26 of the Weapons page; row 0 is the player's own weapon.
extern const std::array<DossierEntry, 26> WEAPONS;
// The name the Weapons page's row 0 is listed under.
inline constexpr std::uint32_t OWN_WEAPON_LIST_NAME = 0x33D;

GadgetRow gadget_page_row(const MenuState& state, std::uint64_t i);
WeaponRow weapon_page_row(const MenuState& state, std::uint64_t i);
RecordsRow records_page_row(const MenuState& state, std::uint64_t i);
RecordsValue records_page_value(const MenuState& state, std::uint64_t i);
RewardRow reward_page_row(const MenuState& state, std::uint64_t i);

}  // namespace gw::ui
