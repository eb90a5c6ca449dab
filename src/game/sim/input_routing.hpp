// Who gets the local player's input this tick. A remote view, death, a
// cut-scene or another hold of the guards, a mounted gun, the remote-controlled
// item, a security monitor or the keypad lock may take it; what is left is
// expanded into the controller record of the player tick.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/console_math.hpp"
#include "game/sim/controller_record.hpp"
#include "game/sim/tick_input.hpp"

namespace gw::sim {

struct Sim;

// A view the player can look through (a thrown camera and the like).
struct RemoteViewRecord {
    Vec3 position;
    Vec3 direction;
    std::uint16_t item = 0;
    std::uint8_t done = 0;
    std::uint8_t ready = 0;
    bool operator==(const RemoteViewRecord&) const = default;
};

namespace view_state {
inline constexpr std::uint8_t LEAVING = 0, LOOKING = 1, NONE = 2;
}

// What the routing keeps between ticks.
struct RoutingState {
    std::vector<RemoteViewRecord> remote_views;
    std::uint8_t view_state = view_state::NONE;
    std::uint16_t hold_timer = 0;  // ticks of input still swallowed after leaving a view
    Vec3 view_eye;                 // the active view's position and direction, for the camera
    Vec3 view_eye_direction;
    bool previous_use = false;
    bool previous_exit = false;
    std::array<float, 2> item_look{};  // the remote-controlled item's steering
    std::uint8_t item_trigger = 0;
    std::uint8_t item_toggle = 0;
    bool item_active = false;  // an item was steered this tick
    bool use_requested = false;
    // The guards' holds on the player's input: the input lock (status 2 with
    // its enable byte) and the control mode (7 holds).
    std::uint8_t input_lock_status = 0;
    std::uint8_t input_lock_enabled = 0;
    std::uint8_t control_mode = 0;
    bool operator==(const RoutingState&) const = default;
};

// The mounted-gun weapon and the weapon the remote-controlled item gives back.
inline constexpr std::uint8_t MOUNTED_GUN_WEAPON = 0x47;
inline constexpr std::uint8_t ITEM_RETURN_WEAPON = 0x53;

// The stick values that steer a remote view, from the look deltas.
std::array<float, 2> view_stick(const TickInput& in);

// Marks the first ready view done (it has been taken).
void take_remote_view(RoutingState& routing);

// The remote-view pass: while a view is watched the input is consumed, and
// for 15 ticks after leaving one. `use_button` is cleared when the pass
// consumed the input.
void remote_views(Sim& sim, TickInput& input, std::uint8_t& use_button);

// A hold of the guards on the player's input: the input lock, the local slot
// dead in a networked tick, control mode 7 or a cut-scene.
bool input_held(const Sim& sim, bool networked);

// The expansion of the input into the player tick's controller record.
ControllerRecord expand_controls(const TickInput& input);

// The routing before the player tick, in a networked tick or not. Emptying
// the input clears the record and the three buttons for the rest of the tick.
// A digit typed on an open keypad lock becomes that lock's pending key event.
ControllerRecord route_local_input(Sim& sim, bool networked, TickInput& input, std::uint8_t& use_button,
                                   std::uint8_t& second_button, std::uint8_t& exit_button);

// The keypad's cursor move: keys 1 to 9 in rows of three, 0 below 8, each
// step off an edge wrapping round; a word of more than one direction, or
// none, leaves the cursor, and a cursor past the last key steps from it.
std::uint64_t keypad_grid_move(std::uint64_t cursor, std::uint8_t direction);

}  // namespace gw::sim
