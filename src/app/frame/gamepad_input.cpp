/*
 * Keeps a console-style pad state up to date from gamepad events and mixes it into a tick's input.
 * `poll` drains the reader into that state, and both `take_new_buttons` and `merge_into` poll
 * first, so either works on its own. Merging maps the state through the stick mapping and tuning,
 * then combines it with what the input already holds. It does not mark buttons as seen, so a press
 * it polls first is still new to `take_new_buttons`.
 */
#include "app/frame/gamepad_input.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <utility>

namespace gw::app {

namespace {

using platform::PadAxis;
using platform::PadButton;

// The bit of each role; the triggers as buttons, the mode button and the
// further buttons hold none (the triggers count by their axes).
std::uint16_t button_bit(PadButton b) {
    switch (b) {
        case PadButton::South: return player::PAD_FACE_SOUTH;
        case PadButton::East: return player::PAD_FACE_EAST;
        case PadButton::West: return player::PAD_FACE_WEST;
        case PadButton::North: return player::PAD_FACE_NORTH;
        case PadButton::LeftShoulder: return player::PAD_LEFT_SHOULDER;
        case PadButton::RightShoulder: return player::PAD_RIGHT_SHOULDER;
        case PadButton::LeftStick: return player::PAD_LEFT_STICK;
        case PadButton::RightStick: return player::PAD_RIGHT_STICK;
        case PadButton::Back: return player::PAD_BACK;
        case PadButton::Start: return player::PAD_MENU;
        case PadButton::DPadUp: return player::PAD_UP;
        case PadButton::DPadDown: return player::PAD_DOWN;
        case PadButton::DPadLeft: return player::PAD_LEFT;
        case PadButton::DPadRight: return player::PAD_RIGHT;
        case PadButton::LeftTrigger:
        case PadButton::RightTrigger:
        case PadButton::Mode:
        case PadButton::Other: return 0;
    }
    return 0;
}

void put(std::uint16_t& buttons, std::uint16_t bit, bool on) {
    buttons = static_cast<std::uint16_t>(on ? buttons | bit : buttons & ~bit);
}

// The sticks' Y is negated and the d-pad's is not: a stick at 1 becomes byte 0, which reads as up,
// while the d-pad reads as up at -1. A d-pad axis back at 0 releases both of its directions.
void apply_axis(ConsolePad& pad, PadAxis axis, float v) {
    switch (axis) {
        case PadAxis::LeftX: pad.left_x = stick_byte(v); break;
        case PadAxis::LeftY: pad.left_y = stick_byte(-v); break;
        case PadAxis::RightX: pad.right_x = stick_byte(v); break;
        case PadAxis::RightY: pad.right_y = stick_byte(-v); break;
        case PadAxis::LeftTrigger: put(pad.buttons, player::PAD_LEFT_TRIGGER, v > 0.5f); break;
        case PadAxis::RightTrigger: put(pad.buttons, player::PAD_RIGHT_TRIGGER, v > 0.5f); break;
        case PadAxis::DPadX:
            put(pad.buttons, player::PAD_LEFT, v < -0.5f);
            put(pad.buttons, player::PAD_RIGHT, v > 0.5f);
            break;
        case PadAxis::DPadY:
            put(pad.buttons, player::PAD_UP, v < -0.5f);
            put(pad.buttons, player::PAD_DOWN, v > 0.5f);
            break;
    }
}

// An axis byte as the menus read it: −1 (up or left) to about 1.
float axis_value(std::uint8_t byte) { return (static_cast<float>(byte) - 127.0f) / 128.0f; }

// Writes the low byte first on any host: 1.0 is 0x3F800000 and becomes 00 00 80 3F. `at` may be 4
// at most.
void put_f32(std::array<std::uint8_t, 8>& bytes, std::size_t at, float v) {
    const auto bits = std::bit_cast<std::uint32_t>(v);
    for (std::size_t i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(bits >> (8 * i));
}

std::uint8_t low_byte(std::uint16_t v) { return static_cast<std::uint8_t>(v); }
// The cast to an unsigned byte keeps a negative value out of the high byte: -1 sets 0xFF.
void set_low_byte(std::uint16_t& v, std::int8_t b) {
    v = static_cast<std::uint16_t>((v & 0xFF00u) | static_cast<std::uint8_t>(b));
}

}  // namespace

// Each part is widened before its shift, since the upper ones would not fit in 32 bits.
std::uint64_t pad_word(const ConsolePad& pad) {
    return std::uint64_t{pad.buttons} | std::uint64_t{pad.right_x} << 16 | std::uint64_t{pad.right_y} << 24 |
           std::uint64_t{pad.left_x} << 32 | std::uint64_t{pad.left_y} << 40 |
           std::uint64_t{pad.connected ? 1u : 0u} << 48;
}

std::uint8_t stick_byte(float v) {
    // The clamp would let a NaN through, and casting it to a byte is undefined.
    if (std::isnan(v)) return player::AXIS_REST;
    // 0 to 254, so rounding half away from zero is the whole part plus one
    // from a fraction of a half up (the fraction is exact below 2^23).
    const float scaled = std::clamp(v, -1.0f, 1.0f) * 127.0f + 127.0f;
    // 0.5 scales to 190.5 and gives 191; -1 gives 0, 0 gives 127 and 1 gives 254, so 255 never
    // comes out.
    const auto whole = static_cast<std::uint8_t>(scaled);
    return static_cast<std::uint8_t>(whole + (scaled - static_cast<float>(whole) >= 0.5f ? 1 : 0));
}

void apply_pad_event(ConsolePad& pad, const platform::PadEvent& e) {
    using Kind = platform::PadEvent::Kind;
    switch (e.kind) {
        case Kind::ButtonPressed:
        case Kind::ButtonRepeated: put(pad.buttons, button_bit(e.button), true); break;
        case Kind::ButtonReleased: put(pad.buttons, button_bit(e.button), false); break;
        case Kind::ButtonValue: break;  // nothing the console pad has
        case Kind::Axis: apply_axis(pad, e.axis, e.value); break;
        case Kind::Connected: pad.connected = true; break;
        case Kind::Disconnected:
            // Held buttons read as new presses at the next connect.
            pad = ConsolePad{};
            break;
    }
}

// Analog values add up, the first two clamped to ±1 and the other two not. The step bytes come
// from the pad only where the input holds 0.
void merge_control(sim::TickInput& r, const player::PlayerControl& m, const ConsolePad& pad) {
    r.analog[0] = std::clamp(m.move[0] + r.analog[0], -1.0f, 1.0f);
    r.analog[1] = std::clamp(m.move[1] + r.analog[1], -1.0f, 1.0f);
    r.analog[2] = m.turn + r.analog[2];
    r.analog[3] = m.look + r.analog[3];
    if (m.digital_axis != 0.0f) put_f32(r.bytes, 4, m.digital_axis);
    if (low_byte(r.buttons) == 0) set_low_byte(r.buttons, m.step_16_15);
    if (low_byte(r.word) == 0) set_low_byte(r.word, m.step_11_10);

    // Directions use the raw pad, not the mapped control. A stick counts at bytes up to 62 for up
    // or left, and from 192 for down or right.
    const float x = axis_value(pad.left_x), y = axis_value(pad.left_y);
    const auto held = [&pad](std::uint16_t bit) { return (pad.buttons & bit) != 0; };
    const unsigned directions =
        (held(player::PAD_UP) || y < -0.5f ? 1u : 0u) | (held(player::PAD_DOWN) || y > 0.5f ? 2u : 0u) |
        (held(player::PAD_LEFT) || x < -0.5f ? 4u : 0u) | (held(player::PAD_RIGHT) || x > 0.5f ? 8u : 0u);
    // D-pad up with the stick to the right is 1 | 8 = 9 and adds 0x0900, clear of the low byte set
    // above.
    r.word = static_cast<std::uint16_t>(r.word | directions << 8);

    auto& b = r.button_bytes;
    // A request already in the input wins; otherwise both bytes are written, and without a choice
    // on the pad they become 0.
    if (b[sim::TickInput::WEAPON_REQUEST] != 1) {
        b[sim::TickInput::WEAPON_REQUEST] = m.filled_elsewhere_choice ? 1 : 0;
        b[sim::TickInput::WEAPON_ID] = m.filled_elsewhere_choice.value_or(0);
    }
    // Flags are only added, so the pad cannot clear one the input already has.
    for (const FlagPlace& place : MERGED_FLAGS)
        if (m.*place.flag) b[place.byte] = static_cast<std::uint8_t>(b[place.byte] | 1u);
    if (held(player::PAD_FACE_SOUTH)) r.tail[0] = static_cast<std::uint8_t>(r.tail[0] | 1u);
    if (held(player::PAD_FACE_NORTH)) r.tail[1] = static_cast<std::uint8_t>(r.tail[1] | 1u);
}

// A reader and the stick mapping are required, while a missing tuning falls back to the default
// table.
std::optional<GamepadInput> GamepadInput::create(std::unique_ptr<platform::GamepadReader> reader,
                                                 const ActionElfTables& tables) {
    if (!reader || !tables.stick_mapping) return std::nullopt;
    GamepadInput input;
    input.reader = std::move(reader);
    input.stick_mapping = player::InputMapper{.stick = *tables.stick_mapping};
    input.tuning = tables.tuning.value_or(TuningTable{});
    return input;
}

std::uint64_t GamepadInput::poll() {
    if (!reader) return pad_word(pad);
    std::array<platform::PadEvent, 16> batch;
    for (;;) {
        // A full batch may have left more waiting, so only a short one ends the loop: exactly 16
        // events take a second round that returns none.
        const std::size_t got = reader->take_events(batch);
        for (std::size_t i = 0; i < got; ++i) apply_pad_event(pad, batch[i]);
        if (got < batch.size()) break;
    }
    return pad_word(pad);
}

std::uint16_t GamepadInput::take_new_buttons() {
    poll();
    // 0b0110 after 0b0010 gives 0b0100. A press released again before this poll ends is not
    // reported, since only the drained state is compared.
    const auto fresh = static_cast<std::uint16_t>(pad.buttons & ~pad.previous);
    pad.previous = pad.buttons;
    return fresh;
}

std::uint8_t GamepadInput::merge_into(sim::TickInput& input, float zoom, bool fine_aim) {
    poll();
    // Events were taken even so, which is how a reconnect gets noticed; the input stays untouched.
    if (!pad.connected) return 0;
    const player::PadState state{
        .buttons = pad.buttons, .rx = pad.right_x, .ry = pad.right_y, .lx = pad.left_x, .ly = pad.left_y};
    const player::PlayerControl m = player::map_analog_input(stick_mapping, state, tuning, zoom, fine_aim);
    merge_control(input, m, pad);
    return 1;
}

}  // namespace gw::app
