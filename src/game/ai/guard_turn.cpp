// Pass slots of the guard tick (see tick_passes.hpp); empty until their work is built.
#include "game/ai/tick_passes.hpp"

namespace gw::ai {

void guard_prepare(Drones& /*d*/, const TickArgs& /*a*/, std::uint64_t /*guard*/) {}

void guard_drawn_gate(Drones& /*d*/, const TickArgs& /*a*/, std::uint64_t /*guard*/) {}

void guard_clones_misc(Drones& /*d*/, const TickArgs& /*a*/, std::uint64_t /*guard*/) {}

void guard_ai_update(Drones& /*d*/, const TickArgs& /*a*/, std::uint64_t /*guard*/) {}

void guard_firing(Drones& /*d*/, const TickArgs& /*a*/, std::uint64_t /*guard*/) {}

void guard_update_anim(Drones& /*d*/, const TickArgs& /*a*/, std::uint64_t /*guard*/) {}

void guard_anim_events(Drones& /*d*/, const TickArgs& /*a*/, std::uint64_t /*guard*/) {}

void guard_collision(Drones& /*d*/, const TickArgs& /*a*/, std::uint64_t /*guard*/) {}

}  // namespace gw::ai
