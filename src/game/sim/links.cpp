#include "game/sim/links.hpp"

namespace gw::sim {

std::vector<world::Portal> build_world_portals(std::span<const world::CelGraphPortal>) { return {}; }
std::map<std::uint64_t, std::uint64_t> guard_table(std::span<const objects::Drone>) { return {}; }
std::vector<std::optional<std::uint64_t>> map_bodies_to_guards(std::span<const BodySource> bodies,
                                                               const std::map<std::uint64_t, std::uint64_t>&) {
    return std::vector<std::optional<std::uint64_t>>(bodies.size());
}
std::vector<std::optional<std::uint64_t>> find_trigger_cels(std::span<const script::Trigger> triggers, const Level&,
                                                            const world::CelGraph&, const world::World*) {
    return std::vector<std::optional<std::uint64_t>>(triggers.size());
}
std::uint64_t link_doors_to_portals(world::CelGraph&, std::span<const objects::Door>) { return 0; }
void fill_contained_cels(world::CelGraph&, const world::World*) {}
std::map<std::uint32_t, bool> build_model_flag_map(const Level&) { return {}; }
std::map<std::uint32_t, ModelExtent> build_model_extent_map(const Level&) { return {}; }

}  // namespace gw::sim
