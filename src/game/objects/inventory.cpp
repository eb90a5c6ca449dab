#include "game/objects/inventory.hpp"

#include <algorithm>

namespace gw::objects {

namespace {

constexpr std::int32_t ROUNDS_CEILING = 32767;

// A 32-bit sum held to what a 16-bit count can carry without reading as negative.
std::uint16_t clamped_sum(std::uint16_t have, std::int32_t add) {
    const std::int32_t sum = std::clamp(static_cast<std::int32_t>(have) + add, std::int32_t{0}, ROUNDS_CEILING);
    return static_cast<std::uint16_t>(sum);
}

std::int16_t as_signed(std::uint16_t v) { return static_cast<std::int16_t>(v); }

constexpr std::size_t REPLACING_WEAPON = 82, REPLACED_ITEM = 83;

struct DefaultWeapon {
    std::size_t weapon;
    std::uint16_t clip;
    bool held;
};
constexpr std::array<DefaultWeapon, 9> DEFAULT_WEAPONS = {{
    {1, 1, true},
    {2, 7, true},
    {51, 1, false},
    {74, 100, true},
    {76, 1, false},
    {78, 500, true},
    {79, 1, false},
    {80, 0, true},
    {84, 1, true},
}};
constexpr std::size_t DEFAULT_ROUNDS_KIND = 1;
constexpr std::uint16_t DEFAULT_ROUNDS = 41;

}  // namespace

Inventory Inventory::empty(std::size_t weapon_count, std::size_t ammo_kind_count) {
    Inventory inv;
    inv.rounds.assign(ammo_kind_count, 0);
    inv.clips.assign(weapon_count, 0);
    inv.held.assign(weapon_count, 0);
    inv.weapon_marks.assign(weapon_count, 0);
    inv.keys.assign(INVENTORY_KEY_COUNT, 0);
    return inv;
}

Inventory Inventory::with_defaults(std::size_t weapon_count, std::size_t ammo_kind_count) {
    Inventory inv = empty(weapon_count, ammo_kind_count);
    for (const DefaultWeapon& d : DEFAULT_WEAPONS) {
        if (weapon_count <= d.weapon) continue;
        inv.clips[d.weapon] = d.clip;
        if (d.held) inv.held[d.weapon] = 1;
    }
    if (ammo_kind_count > DEFAULT_ROUNDS_KIND) inv.rounds[DEFAULT_ROUNDS_KIND] = DEFAULT_ROUNDS;
    return inv;
}

bool Inventory::give(const WeaponTable& table, std::size_t weapon, std::int16_t n, bool allowed) {
    if (!allowed || table.model_id(weapon) == 0) return false;
    const std::size_t slot = table.id_hi(weapon);
    const std::size_t kind = table.ammo_type(weapon);
    if (slot >= held.size() || kind >= rounds.size()) return false;
    const std::uint16_t max = table.max_rounds(kind);

    if (held[slot] != 0) {
        if (n == 0 || as_signed(rounds[kind]) >= as_signed(max)) return false;
        rounds[kind] = clamped_sum(rounds[kind], n);
    } else {
        // A variant sharing the ammunition of the weapon in its slot loads that weapon's clip.
        const std::size_t clip_index = table.variant(weapon) != 0 && table.ammo_type(slot) == kind ? slot : weapon;
        // Only an inventory sized apart from the table lacks the clip; it is left untouched.
        if (clip_index >= clips.size()) return false;
        held[slot] = 1;
        const std::uint16_t old = clips[clip_index];
        const std::uint16_t clip = table.word_92(weapon);
        clips[clip_index] = clip;
        const std::int32_t surplus = std::int32_t{n} + std::int32_t{old} - std::int32_t{clip};
        if (surplus > 0) rounds[kind] = clamped_sum(rounds[kind], surplus);
    }
    if (as_signed(max) < as_signed(rounds[kind])) rounds[kind] = max;
    if (weapon == REPLACING_WEAPON && held.size() > REPLACED_ITEM) held[REPLACED_ITEM] = 0;
    return true;
}

std::uint16_t pickup_item_id(std::uint16_t kind, std::uint32_t variant, bool flag) {
    const std::size_t v = std::min<std::uint32_t>(variant, 3);
    auto pick = [v](std::array<std::uint16_t, 4> items) { return items[v]; };
    switch (kind) {
        case 6: return pick({2, 4, 6, 8});
        case 10: return flag ? 12 : 10;
        case 30: return pick({30, 32, 34, 34});
        case 36: return pick({36, 38, 40, 40});
        case 67: return pick({67, 68, 68, 68});
        case 74: return pick({74, 76, 76, 76});
        case 78: return pick({78, 79, 79, 79});
        case 86: return pick({86, 87, 87, 87});
        default: return kind;
    }
}

Vec3 pickup_point(const std::array<std::uint32_t, 3>& rows, Vec3 p, const Mat4& m) {
    std::array<float, 3> out{};
    for (std::size_t i = 0; i < 3; ++i) {
        const std::uint32_t r = rows[i];
        if (r >= 4) continue;  // the transform has four entries per column; nothing past them is read
        out[i] = ((m[0][r] * p.x + m[1][r] * p.y) + m[2][r] * p.z) + m[3][r];
    }
    return {out[0], out[1], out[2]};
}

}  // namespace gw::objects
