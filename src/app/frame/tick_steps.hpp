// The pieces of a simulation tick that stand apart from the `App`: the
// slot input record that travels through the session, the seeds a late joiner's player takes, and the texts the loop
// writes (the crash context and the network rate line).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "game/sim/sim.hpp"
#include "game/sim/slot_input.hpp"
#include "game/sim/tick_input.hpp"
#include "net/session.hpp"

namespace gw::app {

// A slot's input as the session carries it, field by field in the order of
// both records: the analog values, the aim's low and high halves as the two
// words, the two bytes, weapon, aim weapon and byte as the five bytes, the
// option as the choice; a button or flag is set when its byte is not 0 and
// reads back as 1.
net::InputRecord to_input_record(const sim::SlotInput& in);
sim::SlotInput to_slot_input(const net::InputRecord& record);

// The local tick's share of the match row: its axes, its button word (the
// weapon step and G) as the two bytes, its button bytes, and its direction
// bits as the byte.
sim::SlotInput local_slot_input(const sim::TickInput& in);
// Where a slot's record carries the three switches of the scene step.
inline constexpr std::size_t RECORD_USE_BUTTON = 7;
inline constexpr std::size_t RECORD_SECOND_FLAG = 0;  // the reload press
inline constexpr std::size_t RECORD_EXIT_FLAG = 1;

// The local tick's record for the match row: its share as above, with the
// tick's use press in button 7 and its reload press in flag 0, the first two
// switches of the scene step; the third (flag 1) stays clear.
net::InputRecord local_input_record(const sim::TickInput& in, std::uint8_t use_press, std::uint8_t reload_press);
// Puts the row's entry of the local slot back into the local input, so every
// machine steps from the same row.
void take_row_entry(sim::TickInput& in, const sim::SlotInput& entry);

// A late joiner's slot that this machine takes over after the tick.
struct LateJoinSwap {
    std::uint8_t slot = 0;
    bool from_resync = false;
};

// While armed, a death of the player marks it, and the first tick after it
// with the player alive again puts a fresh body at the saved place; it
// disarms then, or without a death once the simulation passes tick 900.
struct StartPointGuard {
    Vec3 position;
    float heading = 0.0f;
    bool died = false;
};

// The two random seeds of the player who takes over `slot`.
struct SlotSeeds {
    std::uint32_t a = 0;
    std::uint32_t b = 0;
    bool operator==(const SlotSeeds&) const = default;
};
SlotSeeds late_join_seeds(std::uint32_t slot);

// The text a crash report carries about the running game.
std::string crash_context_text(const sim::Sim& sim, bool online);

// The "[netrate]" line of a match tick.
std::string net_rate_line(std::uint32_t tick, double seconds, std::uint32_t stalls, const net::NetStats& stats);

}  // namespace gw::app
