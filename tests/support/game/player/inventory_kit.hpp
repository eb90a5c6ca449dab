// The level-start inventory's test kit: a weapon table holding every weapon
// the level kits hand out (each its own group, a model, a clip size and an
// ammunition kind, some marked level-bound), availability lists, and a builder
// of carried loadouts. Inline, so the support library needs no simulation code.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

#include "core/channels.hpp"
#include "formats/exe/weapon.hpp"
#include "game/objects/health.hpp"
#include "game/objects/inventory.hpp"
#include "game/objects/level_carry.hpp"
#include "game/player/inventory_setup.hpp"
#include "support/exe/weapon_records.hpp"

namespace gw::test {

struct KitWeapon {
    std::uint8_t weapon;
    std::uint8_t ammo;          // ammunition kind
    std::uint16_t clip;         // clip size
    std::uint8_t level_bound;   // record byte 4
    bool self_filling = false;  // bit 0x10 of the word at 0x68
};

// Every weapon of the kits, the two every level adds, a carry-only weapon (45)
// and level-bound weapons at 100, 113 and 114 for the strip's bounds.
inline constexpr std::array<KitWeapon, 48> KIT_WEAPONS = {{
    {1, 0, 1, 0},   {2, 1, 7, 0},     {6, 1, 8, 1},   {10, 2, 30, 0}, {13, 2, 25, 0},       {14, 3, 20, 0},
    {16, 4, 7, 1},  {17, 5, 12, 0},   {18, 2, 30, 0}, {21, 3, 20, 0}, {22, 6, 5, 2},        {24, 1, 15, 0},
    {26, 7, 10, 0}, {27, 8, 1, 0},    {28, 7, 10, 0}, {30, 9, 8, 0},  {31, 10, 4, 0, true}, {36, 3, 40, 0},
    {37, 11, 1, 0}, {42, 12, 6, 0},   {44, 13, 1, 0}, {45, 1, 10, 0}, {46, 13, 1, 0},       {48, 14, 3, 0},
    {51, 15, 1, 1}, {52, 16, 1, 0},   {53, 16, 1, 0}, {54, 16, 1, 0}, {55, 16, 1, 0},       {58, 17, 2, 0},
    {59, 17, 2, 0}, {65, 18, 100, 0}, {66, 19, 5, 0}, {67, 20, 6, 0}, {69, 21, 1, 0},       {70, 2, 32, 0},
    {74, 22, 1, 0}, {78, 23, 50, 0},  {80, 0, 0, 0},  {82, 24, 1, 0}, {84, 0, 0, 1},        {86, 0, 0, 0},
    {88, 0, 0, 1},  {89, 25, 1, 0},   {91, 26, 1, 0}, {100, 1, 5, 1}, {113, 1, 5, 1},       {114, 1, 5, 1},
}};

// The most rounds per ammunition kind; kinds past the list carry 999.
inline constexpr std::array<std::uint16_t, 16> KIT_MAX_ROUNDS = {0,  400, 999, 600, 100, 120, 60,  999,
                                                                 30, 999, 40,  999, 999, 999, 999, 12};
inline constexpr std::size_t KIT_AMMO_KINDS = 27;
inline constexpr std::size_t KIT_TABLE_SIZE = 115;

// The kit weapons below `count`, in a table of `count` records.
inline WeaponTable kit_weapon_table(std::size_t count = KIT_TABLE_SIZE) {
    WeaponTableBuilder b(count);
    for (const KitWeapon& w : KIT_WEAPONS) {
        if (w.weapon >= count) continue;
        b.weapon(w.weapon)
            .slot(w.weapon)
            .model(0x05000000u + w.weapon)
            .ammo_kind(w.ammo)
            .clip_size(w.clip)
            .level_restricted(w.level_bound)
            .flags_68(w.self_filling ? 0x10u : 0u);
    }
    for (std::size_t k = 0; k < KIT_AMMO_KINDS; ++k)
        b.max_rounds(k, k < KIT_MAX_ROUNDS.size() ? KIT_MAX_ROUNDS[k] : std::uint16_t{999});
    return b.build();
}

// An availability list of `size` entries of `value`, with chosen entries changed.
inline std::vector<std::uint8_t> availability(
    std::size_t size = player::KIT_WEAPON_COUNT, std::uint8_t value = 1,
    std::initializer_list<std::pair<std::size_t, std::uint8_t>> changes = {}) {
    std::vector<std::uint8_t> out(size, value);
    for (const auto& [w, v] : changes)
        if (w < out.size()) out[w] = v;
    return out;
}

// A carried loadout with lists of the inventory's sizes, empty unless set.
struct CarryBuilder {
    objects::LevelCarry carry = [] {
        objects::LevelCarry c;
        c.rounds.assign(objects::ITEM_TABLE_AMMO_KINDS, 0);
        c.clips.assign(objects::ITEM_TABLE_WEAPONS, 0);
        c.held.assign(objects::ITEM_TABLE_WEAPONS, 0);
        c.inventory_bytes.assign(objects::ITEM_TABLE_WEAPONS, 0);
        c.channel_values.assign(Channels::COUNT, 0);
        c.channel_sources.assign(Channels::COUNT, 0);
        c.health = 100.0f;
        return c;
    }();

    // Held with `clip` rounds in its clip; the lists grow to reach it.
    CarryBuilder& hold(std::size_t weapon, std::uint16_t clip) {
        if (weapon >= carry.held.size()) carry.held.resize(weapon + 1);
        if (weapon >= carry.clips.size()) carry.clips.resize(weapon + 1);
        carry.held[weapon] = 1;
        carry.clips[weapon] = clip;
        return *this;
    }
    CarryBuilder& rounds(std::size_t kind, std::uint16_t n) {
        if (kind >= carry.rounds.size()) carry.rounds.resize(kind + 1);
        carry.rounds[kind] = n;
        return *this;
    }
    CarryBuilder& request(std::uint8_t weapon) {
        carry.status = weapon;
        return *this;
    }
    CarryBuilder& body(float health, float armour) {
        carry.health = health;
        carry.armour = armour;
        return *this;
    }
    objects::LevelCarry build() const { return carry; }
};

struct KitResult {
    objects::Inventory inventory;
    objects::Health body;
    Channels channels;
    std::uint8_t request = 0;
};

// One level start on a fresh item table with the kit weapon table.
inline KitResult start_level(std::uint32_t level_id, const objects::LevelCarry* carried,
                             const std::vector<std::uint8_t>& available, const WeaponTable& table = kit_weapon_table(),
                             objects::Health body = {}) {
    KitResult r{objects::Inventory::item_table(), body, Channels{}, 0};
    r.request = player::player_inventory_setup(level_id, carried, r.body, r.inventory, r.channels, table, available);
    return r;
}

// The default kit as the tests give it (level 0x0700000E, nothing carried,
// every weapon available): the inventory a golden hash can cover.
inline KitResult default_kit_inventory() { return start_level(0x0700000E, nullptr, availability()); }

}  // namespace gw::test
