/*
 * Finds which animation sequence a guard is playing, and at which frame, by going from its script
 * to a step and from there to the index entry.
 */
#include "game/sim/guard_sequence.hpp"

#include "game/sim/sim.hpp"

namespace gw::sim {

std::optional<GuardSequence> guard_sequence(const Sim& sim, std::uint64_t guard, std::uint8_t skeleton) {
    if (guard >= sim.drones.guards.size()) return std::nullopt;
    const objects::Drone& g = sim.drones.guards[guard];
    if (g.anim_present == 0) return std::nullopt;
    const auto script = sim.assets.scripts.find(g.anim_resource);
    if (script == sim.assets.scripts.end()) return std::nullopt;

    // Step ranges are compared with a frame counted from 1, so index 0 is frame 1.
    const auto frame = static_cast<std::uint16_t>(g.anim_frame_index + 1);
    const SequenceRecord* chosen = nullptr;
    for (const SequenceRecord& step : script->second.records) {
        if (step.kind != 0 || step.values.size() < 3) continue;
        // The first usable step is the fallback when no range holds the frame; with ranges 1 to 10
        // and 11 to 20, frame 25 takes the first.
        if (chosen == nullptr) chosen = &step;
        if (step.values[0] <= frame && frame <= step.values[1]) {
            chosen = &step;
            break;
        }
    }
    if (chosen == nullptr) return std::nullopt;
    const auto entry = sim.anim_index.find(SEQUENCE_ID_BASE + chosen->values[2]);
    if (entry == sim.anim_index.end() || entry->second.kind != skeleton) return std::nullopt;
    return GuardSequence{entry->second.position, frame};
}

}  // namespace gw::sim
