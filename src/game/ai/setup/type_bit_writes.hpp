// Setting and clearing one property bit of a guard's type words, as guard
// creation and the type set-up both do while they build a guard.
#pragma once

#include <cstdint>

#include "formats/exe/drone.hpp"
#include "game/ai/states/dispatch.hpp"
#include "game/objects/drone.hpp"

namespace gw::ai {

inline void set(objects::Drone& g, const DroneTypes& types, std::uint32_t k) {
    set_bit_field(types, k, g.bit_words, 1);
}
inline void clear(objects::Drone& g, const DroneTypes& types, std::uint32_t k) {
    set_bit_field(types, k, g.bit_words, 0);
}

}  // namespace gw::ai
