// The two questions the cover and patrol code keep asking of a guard: does
// its type carry a property bit, and does its animation table hold a state.
#pragma once

#include <cstdint>

#include "formats/exe/drone.hpp"
#include "game/ai/states/dispatch.hpp"
#include "game/ai/tick_refs.hpp"
#include "game/objects/drone.hpp"

namespace gw::ai {

// A level without type tables answers no to every property.
inline bool bit(const objects::Drone& guard, const TickRefs& refs, std::uint32_t k) {
    return refs.drone_types != nullptr && has_bits(guard, *refs.drone_types, k);
}
inline bool has_anim(const objects::Drone& guard, const TickRefs& refs, std::uint16_t s) {
    return anim_state_available(guard, refs, s);
}

}  // namespace gw::ai
