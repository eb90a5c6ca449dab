// The attached gamepad as the window reads it once a frame: the 16-bit button
// word of this frame and of the previous one. The reader that fills the word
// from the device is handed in, so that the menu code runs on any source.
#pragma once

#include <cstdint>
#include <functional>

namespace gw::platform {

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

}  // namespace gw::platform
