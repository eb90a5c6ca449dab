/*
 * Builds the starting Drones state from a list of guards, numbering each by its place in that
 * list.
 */
#include <utility>

#include "game/tick/tick.hpp"

namespace gw::ai {

Drones Drones::create(std::vector<Drone> guards, Rng rng) {
    Drones d;
    for (std::size_t i = 0; i < guards.size(); ++i) {
        Drone& g = guards[i];
        g.id = i;
        g.index_word = static_cast<std::uint32_t>(i);
        g.walk_variant = static_cast<std::uint32_t>(i);
        // An empty self index stays empty; only one already set is renumbered.
        if (g.self_index) g.self_index = i;
        d.spawned_guards.push_back(i);
    }
    d.guards = std::move(guards);
    d.inventory = objects::Inventory::item_table();
    d.rng = rng;
    return d;
}

}  // namespace gw::ai
