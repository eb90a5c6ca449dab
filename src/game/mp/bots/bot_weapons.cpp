/*
 * Condenses the weapon table into one row per weapon number for the bots, and answers two
 * questions from the bare number: whether it is on the gun list and which firing class it has. The
 * summary combines table figures with the arena's loaded models. The other two lookups need no
 * summary and work from fixed data alone.
 */
#include "game/mp/bots/bot_weapons.hpp"

#include <algorithm>
#include <bit>

#include "formats/exe/weapon.hpp"

namespace gw::mp {

namespace {

constexpr std::array<bool, BotWeaponInfo::ROWS> GUN_MASK = [] {
    std::array<bool, BotWeaponInfo::ROWS> m{};
    // Runs at compile time, so a listed weapon number of 83 or more would stop the build instead
    // of writing past the array.
    for (const std::uint8_t w : GUN_WEAPONS) m[w] = true;
    return m;
}();

}  // namespace

bool is_gun_weapon(std::size_t weapon) { return weapon < GUN_MASK.size() && GUN_MASK[weapon]; }

BotWeaponInfo build_bot_weapon_info(const WeaponTable& table, std::span<const std::uint32_t> loaded_models) {
    BotWeaponInfo info;
    info.max_rounds = table.ammo_words;
    // A longer table is cut at 83 rows; a shorter one leaves the remaining rows zeroed, so their
    // `available` stays 0.
    const std::size_t present = std::min(BotWeaponInfo::ROWS, table.weapons.size());
    for (std::size_t n = 0; n < present; ++n) {
        BotWeaponRow& row = info.rows[n];
        row.blast_radius = table.real_08(n);
        row.damage = table.real_0c(n);
        row.range = table.real_1c(n);
        row.word_24 = std::bit_cast<std::uint32_t>(table.base_spread(n));
        row.flags = table.word_68(n);
        row.burst = table.burst_length(n);
        row.interval = static_cast<std::uint16_t>(table.burst_pause(n));
        row.clip_size = table.word_92(n);
        // The low bytes of the class half and the pellet word, as the bots keep them.
        row.base = static_cast<std::uint8_t>(table.id_hi(n));
        row.kind = table.byte_06(n);
        row.pellets = static_cast<std::uint8_t>(table.pellet_count(n));
        row.ammo_type = table.ammo_type(n);
        row.model_bound = table.byte_04(n);
        row.variant = table.variant(n);
        const std::uint32_t model = table.model_id(n);
        const bool loaded = std::find(loaded_models.begin(), loaded_models.end(), model) != loaded_models.end();
        // A zero model id rules a weapon out even if the loaded list holds 0; weapon 1 skips only
        // the list test.
        row.available = model != 0 && (n == 1 || loaded) ? 1 : 0;
    }
    return info;
}

std::uint8_t bot_weapon_class(std::uint8_t weapon) {
    const unsigned w = weapon;
    if (w == 1 || (w >= 52 && w <= 55) || (w >= 58 && w <= 64) || w == 69 || w == 82 || w == 83) return 24;
    if (w == 13) return 26;
    if ((w >= 2 && w <= 12) || w == 65 || w == 66) return 22;
    if (w >= 14 && w <= 17) return 23;
    if ((w >= 18 && w <= 21) || w == 42 || w == 43 || w == 51) return 21;
    if (w >= 44 && w <= 47) return 25;
    // Weapons 0 and 22 to 41 end up here, as does any number the tests above don't name.
    return 20;
}

}  // namespace gw::mp
