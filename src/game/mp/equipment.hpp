// What every player of a match starts with, and restarts with after each
// death: the match's five-weapon set (which also tells the scene which weapon
// models the match needs), the first weapon of it with two clips, the
// scenario's extra items, and nothing the arena cannot show.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "formats/exe/weapon.hpp"
#include "game/mp/combat_state.hpp"
#include "game/mp/gun_state.hpp"
#include "game/mp/match_start.hpp"
#include "game/objects/inventory.hpp"
#include "game/objects/props.hpp"

namespace gw::mp {

using WeaponSet = std::array<std::uint16_t, 5>;

// The sets of `weapon_set` 0..9.
inline constexpr std::array<WeaponSet, 10> PRESET_WEAPON_SETS{{
    {6, 28, 30, 24, 44},
    {2, 6, 10, 16, 66},
    {18, 21, 24, 28, 82},
    {14, 30, 17, 36, 50},
    {42, 44, 58, 46, 26},
    {53, 52, 58, 55, 59},
    {2, 17, 55, 36, 66},
    {10, 30, 82, 26, 50},
    {26, 59, 50, 58, 44},
    {21, 22, 55, 17, 36},
}};

// The weapons a set drawn from the match seed (`weapon_set` 10 or more) is
// made of. The first pick reaches only the first 26 entries, so the last is
// never the first weapon.
inline constexpr std::array<std::uint16_t, 27> WEAPON_DRAW_LIST{2,  6,  10, 12, 14, 16, 18, 20, 22, 25, 26, 28, 30, 36,
                                                                42, 44, 46, 51, 55, 53, 54, 52, 58, 59, 66, 17, 82};

// Candidate draws for the four later places of a drawn set. Three seeds put
// the generator on a fixed point where it repeats one or two weapons for ever;
// after this many draws the places still free take the list's weapons not yet
// chosen, in list order. Every other seed fills the set within 16 draws, so
// the cap changes no other set.
inline constexpr std::uint32_t WEAPON_DRAW_CAP = 64;

// A preset row for `weapon_set` below 10; otherwise five distinct weapons
// drawn from `match_seed`. Pure: the same settings always give the same set.
WeaponSet mp_weapon_set(const MatchStart& settings);

// The weapon a player holds for the first weapon of its set: that weapon's
// base weapon, with the variants of weapons 2, 6, 30 and 36 held as those.
std::uint16_t mp_base_weapon(const WeaponTable& table, std::uint16_t first);

// Equips slot `slot` of a match into `inventory` and returns the weapon to
// hold: what it carried is cleared, then it gets the set's first weapon with
// two clips, the scenario's and the bonus items, and loses the held weapons
// the arena cannot show. `available` holds one byte per weapon number (1: the
// level loads its model); a number past its end counts as available.
std::uint8_t mp_equip_slot(const MatchStart& settings, const WeaponSet& set, std::uint64_t slot,
                           objects::Inventory& inventory, const WeaponTable& table,
                           std::span<const std::uint8_t> available);

// `mp_equip_slot` as level load equips: a number past the end of `available`
// counts as not available.
std::uint8_t mp_equip_slot_at_load(const MatchStart& settings, const WeaponSet& set, std::uint64_t slot,
                                   objects::Inventory& inventory, const WeaponTable& table,
                                   std::span<const std::uint8_t> available);

// Re-equips a slot's gun after a respawn: its inventory through
// `mp_equip_slot`, the returned weapon in its hands, no reload, cooldown or
// trigger, and the seen mask rebuilt from the weapons it holds.
void mp_equip_gun(GunState& gun, const MatchStart& settings, std::uint64_t slot, const WeaponTable& table,
                  std::span<const std::uint8_t> available);

// Level load's equipping: the combat state's guns are made anew, `count` of
// them (level load passes min(humans, 16), or 1 for no humans), and each is
// equipped as slot 0, 1, … with the at-load availability rule.
void mp_equip_at_load(CombatState& combat, std::size_t count, const MatchStart& settings, const WeaponTable& table,
                      std::span<const std::uint8_t> available);

// The gun count level load equips for `humans` human players.
std::size_t mp_equip_count(std::uint32_t humans);

// Gives every gun case of a match its weapon set: a preset setting (below 10)
// goes to every case as it is; any other setting draws one set per case, in
// list order, from a stream of its own seeded from the match seed, so no draw
// of the level's generator is taken.
void assign_slot_variants(std::span<objects::GunCase> cases, std::uint32_t setting, std::uint32_t seed);

}  // namespace gw::mp
