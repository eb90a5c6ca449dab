/*
 * Keeps the player's weapons, loaded clips, reserve rounds and keys, and applies pickups to them.
 * `give_pickup` maps a gift to an item number, then sends it to `give` for a weapon not yet held
 * or to `add_ammo` for rounds, and packs the outcome into one 64-bit result. Reserve rounds are
 * indexed by ammunition kind, while clips and held marks are indexed by weapon, so the weapon
 * table has to translate between them. Counts are stored in 16 bits but summed in 32.
 */
#include "game/objects/inventory.hpp"

#include <algorithm>

namespace gw::objects {

namespace {

constexpr std::int32_t ROUNDS_CEILING = 32767;

// A 32-bit sum held to what a 16-bit count can carry without reading as negative.
std::int16_t clamped_sum(std::int16_t have, std::int32_t add) {
    // 32000 + 1000 is held at 32767, and a sum below 0 becomes 0.
    const std::int32_t sum = std::clamp(static_cast<std::int32_t>(have) + add, std::int32_t{0}, ROUNDS_CEILING);
    return static_cast<std::int16_t>(sum);
}

std::int16_t as_signed(std::uint16_t v) { return static_cast<std::int16_t>(v); }

constexpr std::size_t REPLACING_WEAPON = 82, REPLACED_ITEM = 83;
// Bit of a weapon's word at 0x68: its first rounds fill the weapon itself.
constexpr std::uint32_t SELF_FILLING = 0x10;

// A row with `held` false loads the clip without marking the weapon as held.
struct DefaultWeapon {
    std::size_t weapon;
    std::int16_t clip;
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
constexpr std::int16_t DEFAULT_ROUNDS = 41;

}  // namespace

Inventory Inventory::empty(std::size_t weapon_count, std::size_t ammo_kind_count) {
    Inventory inv;
    inv.rounds.assign(ammo_kind_count, 0);
    inv.loaded.assign(weapon_count, 0);
    inv.held.assign(weapon_count, 0);
    inv.weapon_marks.assign(weapon_count, 0);
    inv.keys.assign(INVENTORY_KEY_COUNT, 0);
    return inv;
}

Inventory Inventory::item_table() { return empty(ITEM_TABLE_WEAPONS, ITEM_TABLE_AMMO_KINDS); }

Inventory Inventory::with_defaults(std::size_t weapon_count, std::size_t ammo_kind_count) {
    Inventory inv = empty(weapon_count, ammo_kind_count);
    for (const DefaultWeapon& d : DEFAULT_WEAPONS) {
        // Rows past a smaller table are skipped: with 80 weapons, those for 80 and 84 are left
        // out.
        if (weapon_count <= d.weapon) continue;
        inv.loaded[d.weapon] = d.clip;
        if (d.held) inv.held[d.weapon] = 1;
    }
    if (ammo_kind_count > DEFAULT_ROUNDS_KIND) inv.rounds[DEFAULT_ROUNDS_KIND] = DEFAULT_ROUNDS;
    return inv;
}

bool Inventory::give(const WeaponTable& table, std::size_t weapon, std::int16_t n, bool allowed) {
    // The refusals in this method come before any change, so a false result leaves the inventory
    // as it was.
    if (!allowed || table.model_id(weapon) == 0) return false;
    const std::size_t slot = table.id_hi(weapon);
    const std::size_t kind = table.ammo_type(weapon);
    if (slot >= held.size() || kind >= rounds.size()) return false;
    const std::uint16_t max = table.max_rounds(kind);

    if (held[slot] != 0) {
        // For a held weapon the gift goes to the reserve alone; no rounds, or a reserve already at
        // its maximum, refuses it.
        if (n == 0 || rounds[kind] >= as_signed(max)) return false;
        rounds[kind] = clamped_sum(rounds[kind], n);
    } else {
        // A variant sharing the ammunition of the weapon in its slot loads that weapon's clip.
        const std::size_t clip_index = table.base_of(weapon);
        // Only an inventory sized apart from the table lacks the clip; it is left untouched.
        if (clip_index >= loaded.size()) return false;
        held[slot] = 1;
        const std::int16_t old = loaded[clip_index];
        const std::int16_t clip = as_signed(table.word_92(weapon));
        // The clip is set to the table's full count even when the gift is smaller, and what
        // remains goes to the reserve. With clip 7 and nothing loaded, a gift of 20 adds 13 to the
        // reserve, while a gift of 5 adds none.
        loaded[clip_index] = clip;
        const std::int32_t surplus = std::int32_t{n} + std::int32_t{old} - std::int32_t{clip};
        if (surplus > 0) rounds[kind] = clamped_sum(rounds[kind], surplus);
    }
    // `clamped_sum` only keeps the count within 16 bits; the kind's own maximum is applied here,
    // to both branches.
    if (as_signed(max) < rounds[kind]) rounds[kind] = as_signed(max);
    // Gaining weapon 82 takes item 83 away, if the inventory is large enough to have that slot.
    if (weapon == REPLACING_WEAPON && held.size() > REPLACED_ITEM) held[REPLACED_ITEM] = 0;
    return true;
}

std::uint16_t Inventory::add_ammo(const WeaponTable& table, std::size_t weapon, std::int16_t n16) {
    const std::size_t kind = table.ammo_type(weapon);
    if (kind >= rounds.size()) return 0;
    const std::int32_t max = as_signed(table.max_rounds(kind));
    // A negative amount takes nothing, like 0: it would lower the rounds and
    // report a huge count.
    if (n16 <= 0 || rounds[kind] >= max) return 0;
    std::int32_t n = n16;
    std::int32_t loaded_now = 0;
    if ((table.word_68(weapon) & SELF_FILLING) != 0) {
        const std::size_t base = table.base_of(weapon);
        if (base < loaded.size() && loaded[base] == 0) {
            const std::int32_t fill = as_signed(table.word_92(weapon));
            loaded_now = std::min(fill, n);
            loaded[base] = static_cast<std::int16_t>(loaded_now);
            n -= fill;  // the whole fill, even when fewer rounds came
            // Leaving here keeps a negative remainder from lowering the reserve: 2 rounds for a
            // fill of 4 load 2, leave n at -2 and report 2.
            if (n <= 0) return static_cast<std::uint16_t>(loaded_now);
        }
    }
    // Summed in 32 bits: a 16-bit sum of two large counts would wrap below the maximum.
    const std::int32_t old = rounds[kind];
    const std::int32_t now = std::min(max, old + n);
    rounds[kind] = static_cast<std::int16_t>(now);
    // Reports what was really taken. With 10 rounds, a fill of 4 and a reserve of 48 out of 50,
    // the clip takes 4 and the reserve 2, so the result is 6.
    return static_cast<std::uint16_t>((now - old) + loaded_now);
}

std::uint64_t Inventory::give_pickup(const WeaponTable& table, const PickupGift& gift, bool may_take, float& armour,
                                     std::uint32_t upgrade) {
    const std::uint16_t number = pickup_item_id(gift.kind, 0, upgrade != 0);
    // The result carries the gift's own kind from bit 16, not the mapped item number, and a count
    // or value from bit 32. For kind 3 and 25 rounds these parts make 0x1900030000.
    const std::uint64_t kind_bits = std::uint64_t{gift.kind} << 16;
    auto ammo = [&]() -> std::uint64_t {
        const std::uint16_t taken = add_ammo(table, number, gift.amount);
        if (taken == 0) return GIVE_NONE;
        return GIVE_AMMO | kind_bits | std::uint64_t{taken} << 32;
    };
    switch (gift.pickup_class) {
        case 0:
            // Tested on the weapon's own number, though `give` marks its class as held.
            if (number < held.size() && held[number] == 0)
                return give(table, number, gift.amount, may_take) ? (GIVE_WEAPON | kind_bits) : GIVE_NONE;
            // Reached for a weapon already held, and for a number beyond the held list; `may_take`
            // has no say in this path.
            return ammo();
        case 1: return ammo();
        case 2:
            if (gift.kind < keys.size()) keys[gift.kind] = 1;
            return GIVE_KEY | kind_bits;
        case 3:
            // Armour is raised to the pickup's level, not added to, so a player at or above it
            // leaves the pickup; the negated test refuses NaN too.
            if (!(armour < ARMOUR_PICKUP)) return GIVE_NONE;
            armour = ARMOUR_PICKUP;
            return GIVE_ARMOUR;
        // This class and the two after it change nothing here; the result only tells the caller
        // what to present.
        case 4: return GIVE_LABEL | std::uint64_t{gift.value} << 32;
        case 5: return GIVE_MESSAGE;
        case 6: return GIVE_BONUS;
        default: return GIVE_NONE;
    }
}

std::uint16_t pickup_item_id(std::uint16_t kind, std::uint32_t variant, bool flag) {
    // Variants above 3 use the last entry: kind 30 with variant 7 gives 34. The flag matters for
    // kind 10 alone.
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

// `rows` chooses which transformed coordinate lands in each output: {0, 1, 2} is the plain
// transform and {0, 2, 1} swaps y and z. A row of 4 or more leaves that output at 0.
Vec3 pickup_point(const std::array<std::uint32_t, 3>& rows, Vec3 p, const Mat4& m) {
    std::array<float, 3> out{};
    for (std::size_t i = 0; i < 3; ++i) {
        const std::uint32_t r = rows[i];
        if (r >= 4) continue;  // the transform has four entries per column; nothing past them is read
        // The brackets fix the order of the float additions; regrouping them could change the last
        // bits.
        out[i] = ((m[0][r] * p.x + m[1][r] * p.y) + m[2][r] * p.z) + m[3][r];
    }
    return {out[0], out[1], out[2]};
}

}  // namespace gw::objects
