/*
 * Builds a fresh list of presence records from the simulation without changing it. Occupied player
 * slots come first and the match's bots follow; both get their cel from zone_cel, which maps the
 * smallest zone around the base point to the graph's cel.
 */
#include "game/sim/presence.hpp"

#include "game/sim/slot_record.hpp"

namespace gw::sim {
namespace {

std::optional<std::uint64_t> zone_cel(std::span<const world::CelZone> zones, const world::CelGraph& graph, Vec3 p) {
    const std::optional<std::size_t> zone = world::smallest_zone(zones, p);
    // The zone list and the graph arrive separately, so the index is checked against zone_cells
    // before it is used.
    if (!zone || *zone >= graph.zone_cells.size()) return std::nullopt;
    return graph.zone_cells[*zone];
}

}  // namespace

std::vector<PlayerPresence> player_presence(const Sim& sim, std::span<const world::CelZone> zones,
                                            const world::CelGraph& graph) {
    std::vector<PlayerPresence> out;
    const std::uint64_t local = viewed_slot(sim);
    for (std::uint64_t slot = 0; slot < SLOT_COUNT; ++slot) {
        const PlayerSlot& record = slot_record(sim, slot, local);
        if (!record.body) continue;
        const world::Body& body = *record.body;
        PlayerPresence p;
        p.slot = slot;
        p.base = body.position;
        p.held_item = body.hand_point();
        p.eye = body.eye_point();
        p.armour = sim.slot_values[slot];
        p.is_local = slot == local ? 1 : 0;
        // A dead slot is not alive whatever its health says.
        p.alive = sim.slot_dead[slot] == 0 && sim.slot_health[slot] > 0.0f ? 1 : 0;
        p.stance_flag = body.mode == world::body_mode::LEDGE || body.mode == world::body_mode::SLOPING_LEDGE ? 1 : 0;
        p.cel = zone_cel(zones, graph, p.base);
        out.push_back(p);
    }
    // Without a match there are no bots, and the list ends with the players.
    if (!sim.mp) return out;
    for (const mp::MpBot& bot : sim.mp->bots) {
        PlayerPresence p;
        p.slot = bot.slot;
        // A bot's position is its eye, so the base is found by going down EYE_RAISE. It must be
        // set before the hand point and the cel, which are both worked out from it.
        p.base = {bot.position.x, bot.position.y - mp::MpBot::EYE_RAISE, bot.position.z};
        p.held_item = world::hand_point_at(p.base, bot.yaw);
        p.eye = bot.position;
        p.is_bot = 1;
        p.alive = bot.dead == 0 ? 1 : 0;
        p.cel = zone_cel(zones, graph, p.base);
        out.push_back(p);
    }
    return out;
}

}  // namespace gw::sim
