/*
 * Hits from the world reach a match slot in two stages. A body's walk leaves its fall and drowning
 * hits in the tick's list, and a hit is applied by running it through the match's damage rule and
 * writing health and armour back. When health runs out, the slot is marked dead and the kill
 * registered.
 */
#include "game/sim/world_damage.hpp"

#include <vector>

#include <fmt/core.h>

#include "core/diag.hpp"
#include "game/sim/apply_damage.hpp"
#include "game/sim/slot_record.hpp"

namespace gw::sim {
namespace {

constexpr std::int16_t NO_PART = -1;  // the part word 0xFFFF
constexpr std::uint32_t FIRST_HAZARD = 4, LAST_HAZARD = 7;

}  // namespace

void world_damage(Sim& sim, std::uint64_t slot, float damage, std::uint32_t pain, std::optional<std::uint64_t> killer) {
    // Written as negations, the two comparisons turn away NaN as well.
    if (sim.slot_dead[slot] != 0 || !(damage > 0.0f) || !(sim.slot_health[slot] > 0.0f) || !sim.mp) return;
    float health = sim.slot_health[slot];
    float armour = sim.slot_values[slot];
    const float dealt =
        mp::damage_for_hit_part(health, armour, damage, match_damage_factors(sim), NO_PART, static_cast<std::uint16_t>(pain));
    sim.slot_values[slot] = armour;
    sim.slot_health[slot] = health;
    sim.drones.rng.step();  // every peer steps alike; the value is not used

    if (slot == viewed_slot(sim)) {
        objects::Health& player = sim.drones.player_health;
        player.pain = raised_flash(player.pain, dealt);
    }
    if (health > 0.0f) return;
    // Set at once, so that a second hit in the same tick, say drowning after a fatal fall, is
    // refused at the top and registers no second kill.
    sim.slot_dead[slot] = 1;
    const bool credited = killer.has_value() && *killer != slot;
    const bool hazard = pain >= FIRST_HAZARD && pain <= LAST_HAZARD;
    // Without a killer the number passed is 0, which is also a real slot, so `credited` has to
    // tell the two cases apart.
    sim.mp->register_kill(slot, credited, killer.value_or(0), hazard, false, sim.drones.rng);
    diag_line(fmt::format("[mp] slot {} died to the world (pain type {}, frame {})", slot, pain, sim.drones.frame));
}

void gather_walk_damage(Sim& sim, std::uint64_t slot, const world::Body& body) {
    if (!sim.mp) return;
    std::vector<WorldHit>& hits = sim.tick_end.world_hits;
    if (body.fall_damage) hits.push_back({slot, *body.fall_damage, FALL_PAIN, std::nullopt});
    if (body.drown_damage) hits.push_back({slot, *body.drown_damage, DROWN_PAIN, std::nullopt});
}

}  // namespace gw::sim
