/*
 * Chooses the match's weapon set, fills slot inventories from it and puts the guns into their
 * starting state. The set follows from the match settings alone, as a preset or a draw from the
 * seed, so equal settings give equal weapons. Both equip paths run through equip, which clears,
 * fills and strips an inventory and returns the weapon to hold; they differ only in how a number
 * beyond the availability list counts. reset_gun has to come after that, since it reads the filled
 * inventory. The same generator also deals preset indexes to gun cases.
 */
#include "game/mp/equipment.hpp"

#include <algorithm>

#include "game/player/inventory_setup.hpp"

namespace gw::mp {
namespace {

constexpr std::uint32_t SEED_MASK = 0x77CF1CB8u;
constexpr std::uint32_t FIRST_PICK_RANGE = 26;  // the last list entry is never first

// The weapons every slot gets, and the extras of some scenarios.
constexpr std::uint16_t FISTS_SLOT_WEAPON = 1;
constexpr std::uint16_t PAIRED_WEAPON = 26, PAIRED_ROUNDS = 27;  // 26 comes with 27's rounds, not 27 itself
constexpr std::uint16_t BONUS_WEAPON = 80;
constexpr std::uint16_t CARRIED_ITEM_WEAPON = 59;  // the destructive item of the two sided item scenarios
constexpr std::int16_t CARRIED_ITEM_ROUNDS = 1;
constexpr std::uint32_t ITEM_SCENARIO_SIDE_0 = 0x20000080, ITEM_SCENARIO_SIDE_1 = 0x20000040;

constexpr std::size_t SEEN_KINDS = 128;
constexpr std::size_t MAX_EQUIPPED_GUNS = 16;

// What a number past the end of the availability list reads as.
enum class Missing : std::uint8_t { NotAvailable = 0, Available = 1 };

// Multiply-with-carry: the low half is the value, the high half the carry. The largest result,
// 65535 * 30904, still fits 32 bits. A state of 0 stays 0.
std::uint32_t step(std::uint32_t h) { return (h & 0xFFFFu) * 30903u + (h >> 16); }
// Scales the low 16 bits to 0..n-1 without a division: a low half of 0x8000 with n = 26 gives 13,
// and 0xFFFF gives 25.
std::size_t pick(std::uint32_t h, std::uint32_t n) { return ((h & 0xFFFFu) * n) >> 16; }

bool is_available(std::span<const std::uint8_t> available, std::size_t weapon, Missing missing) {
    return (weapon < available.size() ? available[weapon] : static_cast<std::uint8_t>(missing)) != 0;
}

std::uint8_t equip(const MatchStart& settings, const WeaponSet& set, std::uint64_t slot, objects::Inventory& inventory,
                   const WeaponTable& table, std::span<const std::uint8_t> available, Missing missing) {
    // Bounded by the held list too: a short one is never written past.
    player::clear_inventory(inventory);
    const auto give = [&](std::uint16_t weapon, std::int16_t rounds) {
        inventory.give(table, weapon, rounds, is_available(available, weapon, missing));
    };
    // Mapped before anything is given, so the paired-weapon test and the returned byte both use
    // the mapped number, not the set's own entry.
    const std::uint16_t weapon = mp_base_weapon(table, set[0]);
    give(FISTS_SLOT_WEAPON, 0);
    // Two clips, as the 16-bit count the gift takes.
    give(weapon, static_cast<std::int16_t>(2u * table.word_92(weapon)));
    if (weapon == PAIRED_WEAPON)
        inventory.add_ammo(table, PAIRED_ROUNDS, static_cast<std::int16_t>(table.word_92(PAIRED_ROUNDS)));
    if (settings.bonus_weapon != 0) give(BONUS_WEAPON, 0);
    // A slot without an entry in the settings counts as team 0.
    const std::uint32_t team = slot < settings.slots.size() ? settings.slots[slot].team : 0;
    if ((team == 0 && settings.scenario == ITEM_SCENARIO_SIDE_0) ||
        (team == 1 && settings.scenario == ITEM_SCENARIO_SIDE_1))
        give(CARRIED_ITEM_WEAPON, CARRIED_ITEM_ROUNDS);
    // Comes last so that it works on the complete inventory, with the same reading of missing
    // entries as the gifts had.
    player::strip_unavailable(table, available, inventory, static_cast<std::uint8_t>(missing));
    return static_cast<std::uint8_t>(weapon);
}

void reset_gun(GunState& gun, std::uint8_t weapon) {
    gun.held_weapon = weapon;
    gun.reload_stage = 0;
    // Cleared first because the loop below only ever sets bits.
    gun.taken = {};
    gun.cooldown = 0.0f;
    gun.stage_timer = 0;
    gun.trigger = 0;
    // The bound keeps k inside a shorter held list and k / 64 at 0 or 1; index 80, for example, is
    // bit 16 of word 1.
    const std::size_t n = std::min(gun.inventory.held.size(), SEEN_KINDS);
    for (std::size_t k = 0; k < n; ++k)
        if (gun.inventory.held[k] != 0) gun.taken[k / 64] |= std::uint64_t{1} << (k % 64);
}

}  // namespace

// A setting past the presets means a drawn set, whose entries differ from one another as long as
// the draw list has enough distinct weapons.
WeaponSet mp_weapon_set(const MatchStart& settings) {
    if (settings.weapon_set < PRESET_WEAPON_SETS.size()) return PRESET_WEAPON_SETS[settings.weapon_set];
    std::uint32_t h = step(settings.match_seed ^ SEED_MASK);
    WeaponSet set{};
    set[0] = WEAPON_DRAW_LIST[pick(h, FIRST_PICK_RANGE)];
    std::size_t filled = 1;
    // Searches only the filled part, so the zeros in the rest of the set never count as chosen.
    const auto chosen = [&](std::uint16_t w) {
        return std::find(set.begin(), set.begin() + static_cast<std::ptrdiff_t>(filled), w) !=
               set.begin() + static_cast<std::ptrdiff_t>(filled);
    };
    // A repeated candidate is thrown away and the draw repeats.
    for (std::uint32_t draws = 0; filled < set.size() && draws < WEAPON_DRAW_CAP; ++draws) {
        h = step(h);
        const std::uint16_t candidate = WEAPON_DRAW_LIST[pick(h, WEAPON_DRAW_LIST.size())];
        if (!chosen(candidate)) set[filled++] = candidate;
    }
    // If the draw cap is reached first, the gaps are filled in list order. A seed equal to
    // SEED_MASK gets here: its state stays 0 and each draw repeats the first entry.
    for (const std::uint16_t w : WEAPON_DRAW_LIST) {
        if (filled == set.size()) break;
        if (!chosen(w)) set[filled++] = w;
    }
    return set;
}

std::uint16_t mp_base_weapon(const WeaponTable& table, std::uint16_t first) {
    const std::uint16_t base = table.id_hi(first);
    switch (base) {
        case 4: return 2;
        case 8: return 6;
        case 32:
        case 34: return 30;
        case 38:
        case 40: return 36;
        default: return base;
    }
}

std::uint8_t mp_equip_slot(const MatchStart& settings, const WeaponSet& set, std::uint64_t slot,
                           objects::Inventory& inventory, const WeaponTable& table,
                           std::span<const std::uint8_t> available) {
    return equip(settings, set, slot, inventory, table, available, Missing::Available);
}

// Unlike mp_equip_slot, a weapon past the end of the list is unavailable: with a 60-entry list,
// weapon 80 is offered as unavailable here and as available there.
std::uint8_t mp_equip_slot_at_load(const MatchStart& settings, const WeaponSet& set, std::uint64_t slot,
                                   objects::Inventory& inventory, const WeaponTable& table,
                                   std::span<const std::uint8_t> available) {
    return equip(settings, set, slot, inventory, table, available, Missing::NotAvailable);
}

void mp_equip_gun(GunState& gun, const MatchStart& settings, std::uint64_t slot, const WeaponTable& table,
                  std::span<const std::uint8_t> available) {
    // The argument is evaluated before the call, so the inventory is already filled when reset_gun
    // reads its held list.
    reset_gun(gun, mp_equip_slot(settings, mp_weapon_set(settings), slot, gun.inventory, table, available));
}

void mp_equip_at_load(CombatState& combat, std::size_t count, const MatchStart& settings, const WeaponTable& table,
                      std::span<const std::uint8_t> available) {
    // Replaces every gun, so nothing of an earlier state carries over and the list ends up with
    // exactly count entries.
    combat.guns.assign(count, GunState::create());
    for (std::size_t slot = 0; slot < count; ++slot) {
        GunState& gun = combat.guns[slot];
        reset_gun(gun, mp_equip_slot_at_load(settings, mp_weapon_set(settings), slot, gun.inventory, table, available));
    }
}

std::size_t mp_equip_count(std::uint32_t humans) {
    // No humans still yields one gun, and 20 would yield 16.
    return humans == 0 ? 1 : std::min<std::size_t>(humans, MAX_EQUIPPED_GUNS);
}

void assign_slot_variants(std::span<objects::GunCase> cases, std::uint32_t setting, std::uint32_t seed) {
    constexpr std::uint32_t VARIANT_SEED_MASK = 0x67DF13A1u;
    constexpr auto SET_COUNT = static_cast<std::uint32_t>(PRESET_WEAPON_SETS.size());
    if (setting < SET_COUNT) {
        for (objects::GunCase& g : cases) g.weapon_set = static_cast<std::uint8_t>(setting);
        return;
    }
    std::uint32_t x = seed ^ VARIANT_SEED_MASK;
    // Each case takes its own step, so the result depends on the order of the cases.
    for (objects::GunCase& g : cases) {
        x = step(x);
        g.weapon_set = static_cast<std::uint8_t>(pick(x, SET_COUNT));
    }
}

}  // namespace gw::mp
