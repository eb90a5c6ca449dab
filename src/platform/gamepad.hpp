// The gamepads as one queue of events: buttons and axes named by their role
// on a common controller (south, east, the left trigger, the d-pad), and the
// pads coming and going. The queue runs over every connected pad; a pad that
// is pulled out ends its events with `Disconnected`.
//
//   while (std::optional<PadEvent> e = reader.next_event()) handle(*e);
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <variant>

namespace gw::platform {

// The buttons by where they sit, whatever the controller prints on them.
enum class PadButton : std::uint8_t {
    South,
    East,
    West,
    North,
    LeftShoulder,
    RightShoulder,
    LeftStick,   // the stick pressed in
    RightStick,
    Back,
    Start,
    DPadUp,
    DPadDown,
    DPadLeft,
    DPadRight,
    LeftTrigger,  // the triggers where a controller reports them as buttons
    RightTrigger,
    Mode,   // the controller's own middle button
    Other,  // any further face or paddle button
};

// Sticks run −1..1 with up and right positive; triggers 0..1; the d-pad
// axes −1..1 with up negative, as controllers that have them report them.
enum class PadAxis : std::uint8_t { LeftX, LeftY, RightX, RightY, LeftTrigger, RightTrigger, DPadX, DPadY };

struct ButtonPressed {
    PadButton button{};
};
// A held button's repeat, where a reader makes them.
struct ButtonRepeated {
    PadButton button{};
};
struct ButtonReleased {
    PadButton button{};
};
// A pressure-sensitive button's new value, where a reader reports one.
struct ButtonValue {
    PadButton button{};
    float value = 0.0f;
};
struct Axis {
    PadAxis axis{};
    float value = 0.0f;
};
struct Connected {};
struct Disconnected {};

using PadEvent = std::variant<ButtonPressed, ButtonRepeated, ButtonReleased, ButtonValue, Axis, Connected, Disconnected>;

class GamepadReader {
public:
    virtual ~GamepadReader() = default;
    // The oldest pending event, or none once the queue is empty.
    virtual std::optional<PadEvent> next_event() = 0;
};

// The game controllers through SDL (gw-platform-window), every one opened as
// it is added; none when SDL's controller support does not start. Read on
// the thread that pumps the window's events.
std::unique_ptr<GamepadReader> open_sdl_gamepad_reader();

}  // namespace gw::platform
