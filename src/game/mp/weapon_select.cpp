#include "game/mp/weapon_select.hpp"

#include "formats/exe/weapon.hpp"

namespace gw::mp {

namespace {

// A weapon number the table knows whose record marks it selectable (byte 4 is
// 1); a number past the table reads 0 and is not.
bool selectable(const WeaponTable& table, std::size_t n) { return table.byte_04(n) == 1; }

bool owns(std::span<const std::uint8_t> owned, std::size_t n) { return n < owned.size() && owned[n] == 1; }

// Firearms and gadgets, the two groups a weapon step walks.
constexpr int FIREARM_FIRST = 1, FIREARM_LAST = 71;
constexpr int GADGET_FIRST = 74, GADGET_LAST = 94;

// The gadget a variant byte never applies to.
constexpr int PLAIN_GADGET = 84;

// Enough steps to visit every weapon number of the game's table once.
constexpr int CYCLE_STEPS = 114;

constexpr std::uint32_t VARIANT_USABLE = 1;
constexpr std::uint32_t COUNTER_MARK = 0x10000;

}  // namespace

VariantAnswer variant_usable(std::uint8_t weapon, std::uint8_t offset, std::uint8_t limit, std::uint8_t counter,
                             const UsableContext& ctx) {
    if (offset != 0) {
        const auto w = static_cast<std::uint8_t>(weapon + offset);
        const WeaponChoice usable = weapon_usable(ctx, w);
        if (!usable.found) return {};
        return {std::uint32_t{w} * 256 + VARIANT_USABLE, usable.weapon};
    }
    if (limit == 1) return {};
    const std::uint32_t next = std::uint32_t{counter} + 1;
    const std::uint32_t kept = (next & 0xFF) == limit ? 0 : next;
    return {(kept << 24) + COUNTER_MARK, 0};
}

WeaponChoice cycle_weapon(player::WeaponState& state, int direction, bool gadgets, std::span<const std::uint8_t> owned,
                          const UsableContext& ctx) {
    if (direction == 0) return {};
    const WeaponTable& table = ctx.table;
    const int lo = gadgets ? GADGET_FIRST : FIREARM_FIRST;
    const int hi = gadgets ? GADGET_LAST : FIREARM_LAST;
    // The weapon last asked for, when it lies in the group or just beside it.
    const int asked = state.requested;
    const int start = asked >= lo - 1 && asked <= hi + 1 ? asked : lo - 1;
    const int step = direction > 0 ? 1 : -1;
    int n = table.id_hi(static_cast<std::size_t>(start));
    for (int i = 0; i < CYCLE_STEPS; ++i) {
        n += step;
        if (n > hi) n = lo;
        if (n < lo) n = hi;
        const auto un = static_cast<std::size_t>(n);
        if (!selectable(table, un) || !owns(owned, un)) continue;
        const std::uint8_t variant = un < state.variant_choice.size() ? state.variant_choice[un] : 0;
        const auto candidate = static_cast<std::uint8_t>(n == PLAIN_GADGET ? n : n + variant);
        if (weapon_usable(ctx, candidate).found) return {true, candidate};
        if (n != PLAIN_GADGET && variant > 0 && weapon_usable(ctx, static_cast<std::uint8_t>(n)).found) {
            // The chosen variant ran dry: the plain weapon from now on.
            state.variant_choice[un] = 0;
            return {true, static_cast<std::uint8_t>(n)};
        }
    }
    return {false, static_cast<std::uint8_t>(n)};
}

WeaponChoice remembered_group_weapon(const player::WeaponState& state, bool to_gadgets,
                                     std::span<const std::uint8_t> owned, const UsableContext& ctx) {
    const std::uint8_t current = state.current;
    const std::uint8_t r = to_gadgets ? state.last_gadget : state.last_firearm;
    const bool away = to_gadgets ? player::is_firearm(current) : player::is_gadget(current);
    if (!away || r == 0) return {false, r};
    const std::uint16_t group = ctx.table.id_hi(r);
    const bool usable = selectable(ctx.table, group) && owns(owned, group) && weapon_usable(ctx, r).found;
    return {usable, r};
}

WeaponChoice first_preferred_weapon(const player::WeaponState& state, std::span<const std::uint16_t> preference,
                                    std::span<const std::uint8_t> owned, std::span<const std::int16_t> reserve,
                                    std::span<const std::int16_t> clips, const WeaponTable& table) {
    return player::gun_check_clip(state, preference, owned, clips, reserve, table);
}

}  // namespace gw::mp
