// What each player slot of a match carries for its guns: its own item table,
// the pick-up kinds it has taken, the time until its next shot, the weapon in
// its hands and where its reload stands.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "formats/exe/weapon.hpp"
#include "game/objects/inventory.hpp"
#include "game/player/player_state.hpp"

namespace gw::mp {

struct GunState {
    objects::Inventory inventory;          // rounds held per base weapon in `loaded`
    std::array<std::uint64_t, 2> taken{};  // bit k: weapon or pick-up kind k (below 128) was granted
    float cooldown = 0.0f;                 // ticks until the next shot may go
    std::uint32_t stage_timer = 0;         // ticks left in the current reload stage
    std::uint8_t trigger = 0;              // the trigger input of the latest tick
    std::uint8_t held_weapon = 0;
    std::uint8_t reload_stage = 0;  // 0 idle, 5 opening, 6 loading, 7 closing: no shot while not 0

    bool operator==(const GunState&) const = default;

    // A fresh item table with nothing taken, no cooldown, weapon 0 and no reload.
    static GunState create();

    bool busy() const { return reload_stage != 0; }
    bool has_taken(std::uint16_t kind) const;

    // Marks the pick-up's kind (and the kind it stands for) taken and gives it
    // through the inventory; the give word of `Inventory::give_pickup`.
    // `alternate` picks the alternate item where a kind has one.
    std::uint64_t take_pickup(const WeaponTable& table, const objects::PickupGift& gift, bool may_take, float& armour,
                              std::uint32_t alternate);

    // One tick of slot `slot`'s gun with that slot's inputs: a weapon change
    // abandons any reload; the first tick with a weapon below 128 gives it with
    // two clips (a weapon from 128 up on every tick); an idle gun cools down or
    // starts a reload (by itself when the clip cannot pay a shot and the
    // trigger is up, or on `reload`); a reload runs through its opening,
    // loading and closing stages, timed by the weapon's reload animations in
    // `anims`. A slot past the list is left alone.
    static void tick(std::span<GunState> guns, std::size_t slot, std::uint8_t weapon, std::uint8_t trigger,
                     std::uint8_t reload, const WeaponTable& table, const player::GunScripts* anims);
};

// True when slot `slot` may fire `weapon` now, having paid the rounds and
// started the cooldown: the record's fire interval, a whole number of ticks,
// at least one. A slot past the list has no gun record and always may.
bool mp_fire_gate(std::span<GunState> guns, std::size_t slot, std::size_t weapon, const WeaponTable& table);

// `GunState::take_pickup` for slot `slot`; none for a slot past the list.
std::optional<std::uint64_t> mp_take_pickup(std::span<GunState> guns, std::size_t slot, const WeaponTable& table,
                                            const objects::PickupGift& gift, bool may_take, float& armour,
                                            std::uint32_t alternate);

}  // namespace gw::mp
