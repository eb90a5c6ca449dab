// The attached gamepad as the window reads it once a frame: the 16-bit button
// word of this frame and of the previous one. The reader that fills the word
// from the device is handed in, so that the menu code runs on any source.
#pragma once

#include <cstdint>
#include <functional>

namespace gw::platform {

// The button word in the console pad's layout with its two bytes swapped:
// the shoulder buttons and the four face buttons in the low byte, select,
// the stick clicks, start and the four directions in the high byte.
namespace pad {
inline constexpr std::uint16_t L2 = 0x0001, R2 = 0x0002, L1 = 0x0004, R1 = 0x0008;
inline constexpr std::uint16_t TRIANGLE = 0x0010, CIRCLE = 0x0020, CROSS = 0x0040, SQUARE = 0x0080;
inline constexpr std::uint16_t SELECT = 0x0100, L3 = 0x0200, R3 = 0x0400, START = 0x0800;
inline constexpr std::uint16_t UP = 0x1000, RIGHT = 0x2000, DOWN = 0x4000, LEFT = 0x8000;
}  // namespace pad

struct GamepadState {
    // Reads the attached gamepad's button word.
    std::function<std::uint16_t()> poll;
    std::uint16_t buttons = 0;
    std::uint16_t previous = 0;

    // Polls the pad and returns the bits newly pressed since the last call.
    std::uint16_t take_new_buttons() {
        buttons = poll ? poll() : std::uint16_t{0};
        const auto fresh = static_cast<std::uint16_t>(buttons & ~previous);
        previous = buttons;
        return fresh;
    }
};

// The button word of the first attached game controller through SDL
// (gw-platform-window); 0 while none is attached. A controller plugged in
// later is picked up by the next read, one pulled out reads 0.
std::function<std::uint16_t()> open_sdl_gamepad();

}  // namespace gw::platform
