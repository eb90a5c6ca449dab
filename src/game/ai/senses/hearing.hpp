// The guards' part of the last shared pass of the guard tick: guards hear
// last tick's noises, channel 150 broadcasts the alarm, shouts reach the
// guards around them; after the tick has rebuilt the navigation marks,
// threats are found, guards of type 22 paired and burning spots flagged.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "game/ai/guard_state.hpp"
#include "game/objects/guard_scans.hpp"

namespace gw::ai {

inline constexpr std::uint32_t LOUD_SOUND = 0x248;  // heard at ten times strength within its outer radius

// What one guard makes of the noises: the sum of their loudness where it
// stands, the largest running sum, and the noise that last raised it.
struct HeardSum {
    float total = 0.0f;
    float largest = 0.0f;
    std::optional<std::size_t> heard;  // index in the noises
};

HeardSum hear_noises(Vec3 listener, std::span<const Noise> noises, std::uint32_t level_id);

// Hearing, the alarm broadcast and the shouts.
void hearing_pass(GuardState& d, const TickArgs& a);
// Threats, pairing, watch-zone codes and burning spots.
void threat_pass(GuardState& d, const TickArgs& a);

// For every guard, the nearest qualifying ally within 20 m whose eyes it can
// see: the answer of `objects::scan_nearest_allies` over all the guards, found
// through a sweep over the allies sorted by x instead of every pair.
std::vector<objects::AllyScan> nearest_allies(std::span<const objects::Drone> guards, const world::World& world);

// The events raised by the guards in play and awake, taken from them in guard
// order.
std::vector<objects::PendingEvent> take_guard_alerts(std::span<objects::Drone> guards);

}  // namespace gw::ai
