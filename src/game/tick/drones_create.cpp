#include <utility>

#include "game/tick/tick.hpp"

namespace gw::ai {

namespace {
// The item table's sizes: weapon numbers and ammunition kinds.
constexpr std::size_t ITEM_WEAPONS = 115;
constexpr std::size_t ITEM_AMMO_KINDS = 34;
}  // namespace

Drones Drones::create(std::vector<Drone> guards, Rng rng) {
    Drones d;
    for (std::size_t i = 0; i < guards.size(); ++i) {
        Drone& g = guards[i];
        g.id = i;
        g.index_word = static_cast<std::uint32_t>(i);
        g.walk_variant = static_cast<std::uint32_t>(i);
        if (g.self_index) g.self_index = i;
        d.spawned_guards.push_back(i);
    }
    d.guards = std::move(guards);
    d.inventory = objects::Inventory::empty(ITEM_WEAPONS, ITEM_AMMO_KINDS);
    d.rng = rng;
    return d;
}

}  // namespace gw::ai
