#include "game/mp/gun_state.hpp"

#include <algorithm>

namespace gw::mp {

namespace {
constexpr std::uint16_t TAKEN_KINDS = 128;
constexpr float MIN_COOLDOWN = 1.0f;

void mark(std::array<std::uint64_t, 2>& taken, std::uint16_t kind) {
    if (kind < TAKEN_KINDS) taken[kind / 64] |= std::uint64_t{1} << (kind % 64);
}
}  // namespace

GunState GunState::create() { return GunState{.inventory = objects::Inventory::item_table()}; }

bool GunState::has_taken(std::uint16_t kind) const {
    return kind < TAKEN_KINDS && (taken[kind / 64] >> (kind % 64) & 1) != 0;
}

std::uint64_t GunState::take_pickup(const WeaponTable& table, const objects::PickupGift& gift, bool may_take,
                                    float& armour, std::uint32_t alternate) {
    mark(taken, gift.kind);
    // A kind that gives another item marks that item's kind too (6 gives 2;
    // 10 gives 12 with the alternate); every other kind stands for itself.
    mark(taken, objects::pickup_item_id(gift.kind, 0, alternate != 0));
    return inventory.give_pickup(table, gift, may_take, armour, alternate);
}

bool mp_fire_gate(std::span<GunState> guns, std::size_t slot, std::size_t weapon, const WeaponTable& table) {
    if (slot >= guns.size()) return true;
    GunState& gun = guns[slot];
    if (weapon != gun.held_weapon || gun.busy() || gun.cooldown > 0.0f || weapon >= table.weapons.size()) return false;
    if (table.ammo_type(weapon) != 0) {
        const std::int16_t per_shot = table.rounds_per_shot(weapon);
        const std::size_t base = table.base_of(weapon);
        std::vector<std::int16_t>& held = gun.inventory.loaded;
        if (base < held.size()) {
            if (held[base] < per_shot) return false;
            held[base] = static_cast<std::int16_t>(held[base] - per_shot);
        } else if (per_shot != 0) {
            return false;
        }
    }
    gun.cooldown = std::max(static_cast<float>(table.fire_interval(weapon)), MIN_COOLDOWN);
    return true;
}

std::optional<std::uint64_t> mp_take_pickup(std::span<GunState> guns, std::size_t slot, const WeaponTable& table,
                                            const objects::PickupGift& gift, bool may_take, float& armour,
                                            std::uint32_t alternate) {
    if (slot >= guns.size()) return std::nullopt;
    return guns[slot].take_pickup(table, gift, may_take, armour, alternate);
}

}  // namespace gw::mp
