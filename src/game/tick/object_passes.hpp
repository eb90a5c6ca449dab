// The guards' tick's passes over the level objects that are not guards: the
// music director's step with the alert-watch commands it leaves, and the
// guards wearing down the breakables they walk through.
#pragma once

#include <cstdint>

#include "core/console_math.hpp"

namespace gw::ai {

struct Drones;
struct TickArgs;

// A breakable that broke this tick, as the projectiles read it.
struct BrokenBreakable {
    std::uint64_t placement = 0;
    std::uint8_t kind = 0;
    std::uint16_t sound = 0;
    bool operator==(const BrokenBreakable&) const = default;
};

// The director's step with this tick's alarm word in cue 2, then its
// alert-watch commands applied in order.
void music_step(Drones& d);
// Every guard in play and in action against the breakables between its
// position at the start of the tick and now.
void crush_pass(Drones& d, const TickArgs& a);

}  // namespace gw::ai
