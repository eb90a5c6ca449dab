// The local player's input of one tick, made from the keys and the mouse the
// window handlers left in the input state. Keys are read by their physical
// position. The look delta, the weapon and zoom steps, the G request, the
// weapon request and the presses the tick reads are taken once: the tick
// that reads them clears them, so a frame that runs four ticks sees them in
// its first tick only.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>

#include "app/reports/replay.hpp"
#include "core/console_math.hpp"
#include "game/sim/tick_input.hpp"
#include "platform/window.hpp"

namespace gw::app {

// What the window handlers fill and the update drains.
struct InputState {
    std::set<platform::Key> held_keys;
    std::set<platform::Key> pressed_keys;  // first presses since they were last taken
    bool mouse_captured = false;
    std::uint8_t control_keys = 0;  // bit 0: left Control held, bit 1: right, whatever took the key
    bool left_button_held = false;
    bool right_button_held = false;
    bool noclip = false;  // the developer free camera
    Vec3 free_cam_pos;
    float free_cam_yaw = 0.0f;
    float free_cam_pitch = 0.0f;  // kept within ±1.55
    std::array<float, 2> look_delta{};  // pending yaw and pitch change
    bool menu_cursor_valid = false;
    std::array<float, 2> menu_cursor{};  // in the front end's 640 × 480 space
    std::optional<std::uint8_t> weapon_select_request;
    std::int8_t weapon_step = 0;
    std::int8_t zoom_step = 0;
    bool g_request = false;
    bool dev_pause = false;
    bool auto_aim = false;
    bool invert_look = false;
    bool toggle_crouch = false;
    bool release_pointer = false;  // the frame asked to free the pointer
};

// The record's bytes in the order the tick reads them (floats by their bit
// patterns, words little-endian).
inline constexpr std::size_t TICK_INPUT_SIZE = 42;
std::array<std::uint8_t, TICK_INPUT_SIZE> tick_input_bytes(const sim::TickInput& input);

// The key flags word: bit 0 B pressed, bit 24 V pressed. The word's bit 16
// (crouch keys held, not toggled) is never sent: it would land on the byte
// the mission code reads as its request, and ask for a retry every tick.
inline constexpr std::uint32_t KEY_FLAG_B = 1u << 0;
inline constexpr std::uint32_t KEY_FLAG_V = 1u << 24;

// Assembles the tick's input and takes the once-read fields out of `state`.
ReplayRecord assemble_live_input(InputState& state);

}  // namespace gw::app
