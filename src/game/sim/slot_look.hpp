// The match bodies' animation: once per tick every slot's layer stack is
// stepped from its player record or, for a bot, from its bot record, with
// the upper body's aim eased toward the slot's target. A slot without a body
// this tick goes back to rest, so a body that comes back starts clean.
#pragma once

#include <cstdint>
#include <optional>

#include "game/anim/body_layers.hpp"

namespace gw::sim {

struct Sim;

// What a slot's layer stack is stepped with this tick: none without a match,
// for the viewed slot, a slot above 15, an empty player slot, or a bot slot
// whose first bot is missing or dead. A player aims straight ahead with the
// vertical look as a fraction of a quarter turn; a bot aims at its opponent's
// eye (a bot opponent at its position), or not at all without one.
std::optional<script::BodyAnimInput> slot_anim_input(const Sim& sim, std::uint64_t slot);

// One tick of all 16 slots' stacks; nothing without a match or without
// parked match bodies. Keeps each slot's last weapon other than 0, resets
// the stack of a slot without a body, and steps the others only when the
// level has its body-animation set table.
void step_slot_look(Sim& sim);

}  // namespace gw::sim
