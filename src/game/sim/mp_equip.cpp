#include "game/sim/mp_equip.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <cstdio>
#include <span>
#include <vector>

#include "core/switches.hpp"
#include "game/mp/equipment.hpp"
#include "game/player/weapon_switch.hpp"
#include "game/sim/sim.hpp"

namespace gw::sim {
namespace {

// A count of the inventory's lists for the weapon record: 0 past the list's
// end, and a negative count as 0.
std::uint32_t count_at(const std::vector<std::int16_t>& list, std::size_t at) {
    return at < list.size() ? static_cast<std::uint32_t>(std::max<std::int16_t>(list[at], 0)) : 0u;
}

void log_equip(std::uint64_t slot, std::uint32_t weapon_set, const mp::WeaponSet& set, std::uint8_t weapon,
               std::uint32_t clip, std::uint32_t spare, const objects::Inventory& inventory) {
    std::vector<std::size_t> owned;
    for (std::size_t k = 0; k < inventory.held.size(); ++k)
        if (inventory.held[k] == 1) owned.push_back(k);
    fmt::print(stderr,
               "[mp-equip] slot {} set {} row [{}] -> weapon {} clip {} spare {} owned [{}] (held fists, draw "
               "pending)\n",
               slot, weapon_set, fmt::join(set, ", "), weapon, clip, spare, fmt::join(owned, ", "));
}

}  // namespace

std::uint8_t apply_mp_equip(Sim& sim) {
    if (!sim.mp) return 0;
    const mp::MatchStart& settings = sim.mp->setup;
    const std::uint64_t slot = sim.mp->local_slot;
    // Without a weapon table every weapon reads as modelless, and nothing is given.
    static const WeaponTable NO_TABLE{};
    const WeaponTable& table = sim.weapons ? *sim.weapons : NO_TABLE;
    objects::Inventory& inventory = sim.drones.inventory;

    const mp::WeaponSet set = mp::mp_weapon_set(settings);
    const std::uint8_t weapon = mp::mp_equip_slot(settings, set, slot, inventory, table, sim.weapon_availability);
    const std::uint32_t clip = count_at(inventory.loaded, weapon);
    const std::uint32_t spare = count_at(inventory.rounds, table.ammo_type(weapon));

    // The empty hand with the equipped weapon asked for: the weapon code draws it next tick.
    player::WeaponState& record = sim.player.weapon;
    record = player::WeaponState::start(player::EMPTY_HAND, clip, spare);
    record.requested = weapon;
    sim.drones.player_weapon = player::EMPTY_HAND;

    if (switch_present("GW_MP_EQUIP_LOG") || switch_present("GW_LOBBY_DBG"))
        log_equip(slot, settings.weapon_set, set, weapon, clip, spare, inventory);
    return weapon;
}

}  // namespace gw::sim
