// A guard's body animation for one tick: the frame advances by its rate, the
// events of the frames passed fire, an animation that reaches its end chains,
// holds or loops, and its root motion (blended with the fading layers) moves
// the guard; then the pending animation-state request is stepped.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/console_math.hpp"
#include "game/objects/drone.hpp"

namespace gw::ai {

struct GuardState;
struct TickRefs;

// A fading layer's root motion over its last tick and the weight it still has.
struct BlendRoot {
    Vec3 motion;
    float weight = 0.0f;
    bool operator==(const BlendRoot&) const = default;
};

// Per layer: the root position at its frame minus the one at frame − step
// (zero when either sample is missing), and the fade left over the fade length
// (0 when the length is not above 0).
std::vector<BlendRoot> blend_roots(std::span<const objects::BlendLayer> layers, const TickRefs& refs,
                                   std::uint32_t character);

// The layers' motions and the own motion combined: from the first layer's
// motion, each next motion e moves the running r to r + (e − r)·(1 − w), w
// being the weight of the layer before it; the own motion comes last.
Vec3 blend_chain(std::span<const BlendRoot> roots, Vec3 own);

// The whole step of one guard, inside its profiler scope.
void guard_anim_step(GuardState& d, const TickRefs& refs, std::uint64_t guard);

struct GuardState;
struct TickArgs;

// Its pass slot in the guard tick (tick_passes.hpp gives the order).
void guard_update_anim(GuardState& d, const TickArgs& a, std::uint64_t guard);

}  // namespace gw::ai
