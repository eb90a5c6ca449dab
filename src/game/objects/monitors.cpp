/*
 * Builds the monitor list from the primary part's placements and reports which monitor is showing;
 * the templates in the header change the states in between.
 */
#include "game/objects/monitors.hpp"

#include "game/objects/props.hpp"

namespace gw::objects {

Monitors Monitors::build(const Level& level) {
    Monitors out;
    const std::optional<std::size_t> primary = level.primary_part();
    if (!primary) return out;
    const std::vector<Placement>& placements = level.parts[*primary].placements;
    for (std::size_t i = 0; i < placements.size(); ++i) {
        const Placement& p = placements[i];
        if (p.kind() != MONITOR_KIND) continue;
        const Box box = placement_bounds(level, *primary, p);
        Monitor m;
        m.placement = i;
        m.centre = {(box.min.x + box.max.x) * 0.5f, (box.min.y + box.max.y) * 0.5f, (box.min.z + box.max.z) * 0.5f};
        const std::optional<std::uint32_t> off = p.find_param(1);
        // Only a parameter 1 that is present and non-zero disables the monitor; a missing one
        // leaves it at 1.
        m.enabled = off && *off != 0 ? 0.0f : 1.0f;
        m.group = static_cast<std::uint8_t>(p.param(0) & 0xFF);
        out.list.push_back(m);
    }
    return out;
}

// The first match in list order wins when several monitors show at once.
std::optional<MonitorView> Monitors::active() const {
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i].state == SHOWING && list[i].camera) return MonitorView{i, *list[i].camera};
    return std::nullopt;
}

}  // namespace gw::objects
