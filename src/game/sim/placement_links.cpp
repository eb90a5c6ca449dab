#include "game/sim/placement_links.hpp"

namespace gw::sim {

PlacementLinks build_placement_links(const Level&, std::uint32_t, const world::CelGraph&, const world::World&) {
    return {};
}

std::map<std::uint32_t, MovementTracks> special_animations(const world::SequenceTables&, const world::AnimationTable&) {
    return {};
}

}  // namespace gw::sim
