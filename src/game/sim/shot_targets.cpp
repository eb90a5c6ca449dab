/*
 * Lists what shots can hit and hands the local player another slot's body. Both functions rest on
 * the local body living in sim.local_slot, apart from the slots array.
 */
#include "game/sim/shot_targets.hpp"

#include <optional>
#include <utility>

namespace gw::sim {

std::vector<mp::ShotTarget> shot_targets(const Sim& sim, std::uint64_t local_slot) {
    std::vector<mp::ShotTarget> targets;
    for (std::size_t m = 0; m < SLOT_COUNT; ++m) {
        // The array's own entry for the local slot is ignored, even if it holds a body.
        const PlayerSlot& record = m == local_slot ? sim.local_slot : sim.slots[m];
        if (!record.body) continue;
        const world::Body& body = *record.body;
        const bool alive = sim.slot_dead[m] == 0 && sim.slot_health[m] > 0.0f;
        targets.push_back({.id = m,
                           .position = body.position,
                           .head_height = body.eye_point().y,
                           .heading = body.heading,
                           .alive = static_cast<std::uint8_t>(alive ? 1 : 0)});
    }
    if (!sim.mp) return targets;
    for (const mp::MpBot& bot : sim.mp->bots) {
        const Vec3 eye = bot.position;
        targets.push_back({.id = bot.slot,
                           .position = {eye.x, eye.y - mp::MpBot::EYE_RAISE, eye.z},
                           .head_height = eye.y,
                           .heading = bot.yaw,
                           .alive = static_cast<std::uint8_t>(bot.dead == 0 ? 1 : 0)});
    }
    return targets;
}

void swap_local_slot(Sim& sim, std::uint64_t n) {
    if (n < 1 || n >= SLOT_COUNT) return;
    // Set before the body test, so the slot number changes even when slot `n` is empty.
    if (sim.mp) sim.mp->local_slot = n;
    // The exchange empties the slot; a plain move would leave the optional engaged with a
    // moved-from body.
    std::optional<world::Body> taken = std::exchange(sim.slots[n].body, std::nullopt);
    if (!taken) return;
    // Only bodies change hands; the other fields of each slot record stay in place.
    sim.slots[0].body = std::exchange(sim.local_slot.body, std::move(taken));
}

}  // namespace gw::sim
