// The inputs of a networked tick: every slot's input as the tick's own input
// record, the mounted guns the slots sit at, and the other slots' bodies.
// Every peer steps all 16 slots from the same row, so nothing here may depend
// on which machine runs it beyond the local slot number.
#pragma once

#include <array>
#include <cstdint>

#include "game/sim/sim.hpp"
#include "game/sim/slot_bodies.hpp"
#include "game/sim/slot_input.hpp"
#include "game/sim/tick_input.hpp"

namespace gw::sim {

// The three buttons that travel beside a slot's input into the step: the use
// button is the slot's action button, the second and exit buttons its first
// two flags.
struct SlotButtons {
    std::uint8_t use = 0;
    std::uint8_t second = 0;
    std::uint8_t exit = 0;
    bool operator==(const SlotButtons&) const = default;
};
SlotButtons slot_buttons(const SlotInput& in);

// The one conversion of a slot's input into the tick's input record (the
// network session converts the local slot's the same way): the analog values,
// the slot's two bytes as the button word, its eight buttons (button 7, the
// action button, stays the tick input's trigger as well as the step's use
// switch), its direction byte as the high byte of the word (a lock pad steps
// from it), and its option byte as the first request byte; every other field
// is zero.
TickInput to_tick_input(const SlotInput& in);

// A slot's walk from its tick input: forward, strafe, turn and look from the
// analog values, the jump and crouch from the Space and crouch bytes.
WalkInput walk_input(const TickInput& in);

// One networked tick of the other slots: the 16 inputs converted, the mounts
// of dead slots freed, every mounted slot's gun ticked (the local slot's
// too), then the bodies of the other occupied slots moved. The frame counter
// the lines show is the previous tick's: the guards have not run yet.
void step_remote_slots(Sim& sim, const std::array<SlotInput, SLOT_COUNT>& inputs);

}  // namespace gw::sim
