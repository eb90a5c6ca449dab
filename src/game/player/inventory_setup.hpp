// What the player carries into a single-player level: the loadout carried out
// of the previous level, or the fixed kit of the level, then the two weapons
// every level adds, less the weapons whose models the level does not load; and
// the weapon to switch to first. Multiplayer levels equip their slots elsewhere.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "core/channels.hpp"
#include "formats/exe/weapon.hpp"
#include "game/objects/health.hpp"
#include "game/objects/inventory.hpp"
#include "game/objects/level_carry.hpp"

namespace gw::player {

// Weapon numbers this set-up clears, strips or gives: 0 to 113.
inline constexpr std::size_t KIT_WEAPON_COUNT = 114;

// `available` holds one byte per weapon number, 1 when the level loads the
// weapon's model; a number past its end reads as 0. A weapon whose byte is 0 is
// never given; a held weapon whose byte is not 1 and whose record marks it as
// level-bound (byte 4 is 1) is taken away. `carried` is null when nothing is
// carried in. Returns the first switch request: the kit's or the carried
// weapon when it is still held, else weapon 1.
std::uint8_t player_inventory_setup(std::uint32_t level_id, const objects::LevelCarry* carried, objects::Health& body,
                                    objects::Inventory& inventory, Channels& channels, const WeaponTable& table,
                                    std::span<const std::uint8_t> available);

// Copies the carried lists, channels, health and armour in; returns the carried
// switch request. Each inventory list takes its carried list's length, the
// 16-bit counts bit for bit. The channel lists become 256 entries: the first
// min(carried length, 256) from the carry, the rest 0.
std::uint8_t restore_carried_loadout(const objects::LevelCarry& carried, objects::Health& body,
                                     objects::Inventory& inventory, Channels& channels);

// Zeroes every reserve and, for weapon numbers below the lengths of both the
// clip and held lists (and below 114), the clip and the held mark. The weapon
// marks and keys stay.
void clear_inventory(objects::Inventory& inventory);

// Takes away every held level-bound weapon (record byte 4 is 1) whose byte in
// `available` is not 1; a number past the list's end reads as `missing`.
// Weapons past the table's end have no record to say so, and stay.
void strip_unavailable(const WeaponTable& table, std::span<const std::uint8_t> available, objects::Inventory& inventory,
                       std::uint8_t missing = 0);

// The level kits; each clears the inventory first. Kit c also takes the armour away.
void give_kit_a(const WeaponTable& table, std::span<const std::uint8_t> available, objects::Inventory& inventory);
void give_kit_b(const WeaponTable& table, std::span<const std::uint8_t> available, objects::Inventory& inventory);
void give_kit_c(const WeaponTable& table, std::span<const std::uint8_t> available, objects::Inventory& inventory,
                objects::Health& body);
void give_kit_d(const WeaponTable& table, std::span<const std::uint8_t> available, objects::Inventory& inventory);
void give_kit_e(const WeaponTable& table, std::span<const std::uint8_t> available, objects::Inventory& inventory);
void give_kit_f(const WeaponTable& table, std::span<const std::uint8_t> available, objects::Inventory& inventory);
// The kit of every level without one of its own (drive levels too). Does not clear.
void default_kit(const WeaponTable& table, std::span<const std::uint8_t> available, objects::Inventory& inventory);

}  // namespace gw::player
