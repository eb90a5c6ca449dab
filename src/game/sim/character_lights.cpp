/*
 * Moves the stored light colour of each scene character one step towards a target every tick. The
 * update first settles whether the local player is in the open, then looks up a position per
 * character, turns positions into zone colours, replaces the targets of held items and fades
 * towards what is left. Positions, targets and stored lights share one index, the character's
 * number, so the three lists must stay the same length and order. A character with no position or
 * zone has no target and keeps its last colour.
 */
#include "game/sim/character_lights.hpp"

#include <algorithm>
#include <cmath>

#include "core/channels.hpp"
#include "game/sim/sim.hpp"

namespace gw::sim {
namespace {

constexpr float LIGHT_FADE = 0.1f;
constexpr float MP_BODY_DROP = 0.7f;  // a match body's point lies this far below its eye
constexpr std::uint64_t HIGHEST_SLOT = 15;
constexpr std::uint8_t BOT_ALIVE = 0, BOT_DYING = 1;

// The range test must come before the indexing of the slots below. Owners below the human count
// are looked up as players, the rest by slot among the bots; the local player's own slot gives
// none.
std::optional<Vec3> slot_light_position(const Sim& sim, std::uint64_t owner) {
    if (!sim.mp || owner > HIGHEST_SLOT) return std::nullopt;
    const mp::MpState& mp = *sim.mp;
    if (owner < mp.setup.humans) {
        if (owner == mp.local_slot || !sim.slots[owner].body) return std::nullopt;
        return sim.slots[owner].body->position;
    }
    // A dying bot still holds what it carries; only a bot past dying has no body.
    const auto bot = std::ranges::find_if(
        mp.bots, [&](const mp::MpBot& b) { return b.slot == owner && (b.dead == BOT_ALIVE || b.dead == BOT_DYING); });
    if (bot == mp.bots.end()) return std::nullopt;
    return Vec3{bot->position.x, bot->position.y - MP_BODY_DROP, bot->position.z};
}

// The doubling is done in 32 bits and capped before narrowing: 200 gives 255, where a byte would
// wrap to 144.
std::uint8_t doubled_light(std::uint8_t c) { return static_cast<std::uint8_t>(std::min(2 * std::uint32_t{c}, 255u)); }

}  // namespace

std::optional<Vec3> scripted_character_position(const Sim&, std::uint64_t) { return std::nullopt; }

std::vector<std::optional<Vec3>> character_light_positions(const Sim& sim, std::uint64_t first, std::uint64_t end) {
    std::vector<std::optional<Vec3>> out;
    if (end > first) out.reserve(end - first);
    const std::optional<world::Body>& player = sim.local_slot.body;
    for (std::uint64_t i = first; i < end; ++i) {
        // The order of these tests decides which position wins: a held item takes the hand point
        // even if it is also listed as a slot's body or a guard.
        if (std::ranges::find(sim.view_model_list, i) != sim.view_model_list.end()) {
            out.push_back(player ? std::optional(player->hand_point()) : std::nullopt);
            continue;
        }
        const auto attached = std::ranges::find(sim.slot_bodies, i, &std::pair<std::uint64_t, std::uint64_t>::second);
        if (attached != sim.slot_bodies.end()) {
            out.push_back(slot_light_position(sim, attached->first));
            continue;
        }
        if (i < sim.character_guards.size() && sim.character_guards[i]) {
            const std::uint64_t g = *sim.character_guards[i];
            // A guard index past the list gives no position, but an entry is still pushed so that
            // later characters keep their index.
            out.push_back(g < sim.drones.guards.size() ? std::optional(sim.drones.guards[g].pos) : std::nullopt);
            continue;
        }
        out.push_back(scripted_character_position(sim, i));
    }
    return out;
}

std::vector<std::optional<world::ZoneColour>> character_light_targets(std::span<const std::optional<Vec3>> positions,
                                                                      std::span<const world::CelZone> zones,
                                                                      const Channels& channels) {
    std::vector<std::optional<world::ZoneColour>> out;
    out.reserve(positions.size());
    for (const std::optional<Vec3>& p : positions)
        out.push_back(p ? world::cel_for_point(zones, channels, *p) : std::nullopt);
    return out;
}

// Each channel moves a tenth of the remaining way: from 100 to 200 the first step gives 110.
LightColour fade_light(LightColour current, LightColour target) {
    if (current == UNSET_LIGHT) return target;
    for (std::size_t c = 0; c < 3; ++c) {
        const float d = static_cast<float>(target[c]) - static_cast<float>(current[c]);
        if (d == 0.0f) continue;
        float step = d * LIGHT_FADE;
        // The result is cut to a whole byte, so a rising step below one would be lost and the fade
        // would stall. From 100 to 105 the step of 0.5 becomes 1 and gives 101. The difference is
        // at least 1 here, so this cannot overshoot.
        if (std::fabs(step) < 1.0f) step = d > 0.0f ? 1.0f : -1.0f;
        const float v = std::clamp(static_cast<float>(current[c]) + step, 0.0f, 255.0f);
        current[c] = static_cast<std::uint8_t>(v);
    }
    return current;
}

void update_character_lights(Sim& sim, std::span<const world::CelZone> zones, const world::CelGraph& graph,
                             std::optional<std::uint64_t> player_cel) {
    const Vec3 sun = sim.drones.far_point;
    sim.in_the_open = 0;
    // A far point of all zeros counts as no sun; then, or without a local body, the flag stays 0.
    // With no world loaded nothing blocks the sweep and the flag becomes 1.
    if ((sun.x != 0.0f || sun.y != 0.0f || sun.z != 0.0f) && sim.local_slot.body) {
        const Vec3 eye = sim.local_slot.body->eye_point();
        const Vec3 away{eye.x - sun.x, eye.y - sun.y, eye.z - sun.z};
        const bool blocked = sim.world && sim.world->capsule_sweep_simple(eye, away).has_value();
        sim.in_the_open = blocked ? 0 : 1;
    }

    std::optional<std::size_t> player_zone;
    // The first matching zone wins. Bounding the search by both lists keeps the found index valid
    // for `zones` below.
    if (player_cel)
        for (std::size_t z = 0; z < graph.zone_cells.size() && z < zones.size(); ++z)
            if (graph.zone_cells[z] == player_cel) {
                player_zone = z;
                break;
            }

    const std::vector<std::optional<Vec3>> positions = character_light_positions(sim, 0, sim.character_lights.size());
    std::vector<std::optional<world::ZoneColour>> targets =
        character_light_targets(positions, zones, sim.drones.channels);

    for (const std::uint64_t held : sim.view_model_list) {
        if (held >= targets.size()) continue;
        std::optional<world::ZoneColour>& t = targets[held];
        // With no zone for the player's cel, a held item keeps the target found at the hand point.
        if (player_zone) {
            const world::CelZone& z = zones[*player_zone];
            t = sim.drones.channels.is_set(z.channel) ? z.colour_b : z.colour_a;
        }
        // A found player zone has just filled the target, so it holds a value wherever this
        // condition is true.
        if ((player_zone || t) && sim.in_the_open == 1)
            for (std::uint8_t& c : *t) c = doubled_light(c);
    }

    for (std::size_t i = 0; i < targets.size(); ++i)
        if (targets[i]) sim.character_lights[i] = fade_light(sim.character_lights[i], *targets[i]);
}

}  // namespace gw::sim
