// The gamepads as one queue of events: buttons and axes named by their role
// on a common controller (south, east, the left trigger, the d-pad), and the
// pads coming and going. The queue runs over every connected pad; a pad that
// is pulled out ends its events with `Disconnected`.
//
//   while (std::optional<PadEvent> e = reader.next_event()) handle(*e);
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

namespace gw::platform {

// The buttons by where they sit, whatever the controller prints on them.
enum class PadButton : std::uint8_t {
    South,
    East,
    West,
    North,
    LeftShoulder,
    RightShoulder,
    LeftStick,  // the stick pressed in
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

// One event of the queue. The button kinds name `button`, `Axis` names
// `axis`; `ButtonValue` (a pressure-sensitive button's new value) and `Axis`
// carry `value`. A plain record rather than a variant: every kind holds a
// subset of the same few fields, and with no padding its 8 bytes copy as
// one word (a record with a hole is copied field by field, and reading the
// returned record back then stalls).
struct PadEvent {
    enum class Kind : std::uint8_t {
        ButtonPressed,
        ButtonRepeated,  // a held button's repeat, where a reader makes them
        ButtonReleased,
        ButtonValue,
        Axis,
        Connected,
        Disconnected,
    };
    Kind kind = Kind::Connected;
    PadButton button{};
    PadAxis axis{};
    std::uint8_t spare = 0;  // fills the hole before `value`
    float value = 0.0f;
    bool operator==(const PadEvent&) const = default;

    static constexpr PadEvent button_pressed(PadButton b) { return {.kind = Kind::ButtonPressed, .button = b}; }
    static constexpr PadEvent button_repeated(PadButton b) { return {.kind = Kind::ButtonRepeated, .button = b}; }
    static constexpr PadEvent button_released(PadButton b) { return {.kind = Kind::ButtonReleased, .button = b}; }
    static constexpr PadEvent button_value(PadButton b, float v) {
        return {.kind = Kind::ButtonValue, .button = b, .value = v};
    }
    static constexpr PadEvent axis_changed(PadAxis a, float v) { return {.kind = Kind::Axis, .axis = a, .value = v}; }
    static constexpr PadEvent connected() { return {.kind = Kind::Connected}; }
    static constexpr PadEvent disconnected() { return {.kind = Kind::Disconnected}; }
};
static_assert(sizeof(PadEvent) == 8);

class GamepadReader {
public:
    virtual ~GamepadReader() = default;
    // The oldest pending event, or none once the queue is empty.
    std::optional<PadEvent> next_event() {
        PadEvent e;
        if (take_events(std::span(&e, 1)) == 0) return std::nullopt;
        return e;
    }
    // The oldest pending events, as many as fit in `out`, in order; the
    // count taken, fewer than fit once the queue is empty. What drains the
    // queue takes this form: one call for a frame's events, and no optional,
    // which is put together byte by byte on the stack and read back whole.
    virtual std::size_t take_events(std::span<PadEvent> out) = 0;
};

// The game controllers through SDL (gw-platform-window), every one opened as
// it is added; none when SDL's controller support does not start. Read on
// the thread that pumps the window's events.
std::unique_ptr<GamepadReader> open_sdl_gamepad_reader();

}  // namespace gw::platform
