/*
 * Drains the window's input state into one tick's record, and lays a tick's input out as 42 bytes.
 * Keys that act while down are read from the held set, while one-shot presses, steps and requests
 * are cleared as they are read. Two assemblies in a row can therefore differ with no new input
 * between them.
 */
#include "app/frame/tick_input.hpp"

#include <bit>
#include <cstring>

namespace gw::app {

namespace {

using platform::Key;

bool held(const InputState& s, Key k) { return s.held_keys.contains(k); }
// A press is read once: the tick that sees it takes it.
bool take_press(InputState& s, Key k) { return s.pressed_keys.erase(k) != 0; }

float axis(bool plus, bool minus) { return (plus ? 1.0f : 0.0f) - (minus ? 1.0f : 0.0f); }

void put_u32(std::array<std::uint8_t, TICK_INPUT_SIZE>& out, std::size_t at, std::uint32_t v) {
    for (std::size_t i = 0; i < 4; ++i) out[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

}  // namespace

// The fields fill the array without gaps: analog 0 to 15, bytes 16 to 23, buttons 24 and 25, word
// 26 and 27, button bytes 28 to 35, request bytes 36 to 39, tail 40 and 41.
std::array<std::uint8_t, TICK_INPUT_SIZE> tick_input_bytes(const sim::TickInput& in) {
    std::array<std::uint8_t, TICK_INPUT_SIZE> out{};
    for (std::size_t i = 0; i < 4; ++i) put_u32(out, 4 * i, std::bit_cast<std::uint32_t>(in.analog[i]));
    for (std::size_t i = 0; i < 8; ++i) out[16 + i] = in.bytes[i];
    out[24] = static_cast<std::uint8_t>(in.buttons);
    out[25] = static_cast<std::uint8_t>(in.buttons >> 8);
    out[26] = static_cast<std::uint8_t>(in.word);
    out[27] = static_cast<std::uint8_t>(in.word >> 8);
    for (std::size_t i = 0; i < 8; ++i) out[28 + i] = in.button_bytes[i];
    for (std::size_t i = 0; i < 4; ++i) out[36 + i] = in.request_bytes[i];
    out[40] = in.tail[0];
    out[41] = in.tail[1];
    return out;
}

ReplayRecord assemble_live_input(InputState& s) {
    ReplayRecord rec;
    sim::TickInput& in = rec.input;
    const bool w = held(s, Key::KeyW), a = held(s, Key::KeyA), sk = held(s, Key::KeyS), d = held(s, Key::KeyD);
    const bool crouch_held = held(s, Key::KeyC) || held(s, Key::ControlLeft);
    in.analog[0] = axis(w, sk);
    in.analog[1] = axis(a, d);
    in.analog[2] = s.look_delta[0];
    in.analog[3] = s.invert_look ? -s.look_delta[1] : s.look_delta[1];
    s.look_delta = {0.0f, 0.0f};

    // Bytes 16..19 stay 0; 20..23 hold the vertical axis.
    const std::uint32_t vertical = std::bit_cast<std::uint32_t>(axis(held(s, Key::Space), crouch_held));
    // The float travels as its bits, low byte first: Space alone is 1.0, or 0x3F800000, so bytes
    // 22 and 23 become 0x80 and 0x3F.
    for (std::size_t i = 0; i < 4; ++i) in.bytes[4 + i] = static_cast<std::uint8_t>(vertical >> (8 * i));

    // Narrowed to eight bits first, so that a negative step's sign bits cannot spill into the G
    // request at bit 8: -1 with a request gives 0x01FF.
    const std::uint8_t step = static_cast<std::uint8_t>(s.weapon_step);
    in.buttons = static_cast<std::uint16_t>(step | (s.g_request ? 1u : 0u) << 8);
    s.weapon_step = 0;
    s.g_request = false;
    const std::uint8_t directions = static_cast<std::uint8_t>((held(s, Key::ArrowUp) || w ? 1 : 0) |
                                                              (held(s, Key::ArrowDown) || sk ? 2 : 0) |
                                                              (held(s, Key::ArrowLeft) || a ? 4 : 0) |
                                                              (held(s, Key::ArrowRight) || d ? 8 : 0));
    in.word = static_cast<std::uint16_t>(static_cast<std::uint8_t>(s.zoom_step) | directions << 8);
    s.zoom_step = 0;

    auto& b = in.button_bytes;
    if (s.weapon_select_request) {
        b[sim::TickInput::WEAPON_REQUEST] = 1;
        b[sim::TickInput::WEAPON_ID] = *s.weapon_select_request;
        s.weapon_select_request.reset();
    }
    // Set only on the tick that takes the press, whereas the vertical axis above lasts as long as
    // Space is held.
    b[sim::TickInput::SPACE] = take_press(s, Key::Space) ? 1 : 0;
    bool crouch = crouch_held;
    if (s.toggle_crouch) {
        // Both presses are taken before they are joined; a short-circuited || would leave
        // Control's press behind to act again on the next tick.
        const bool c = take_press(s, Key::KeyC);
        const bool ctrl = take_press(s, Key::ControlLeft);
        crouch = c || ctrl;
    }
    b[sim::TickInput::CROUCH] = crouch ? 1 : 0;
    b[sim::TickInput::POINTER] = 0;  // no window handler keeps a third pointer flag
    b[sim::TickInput::AIM] = s.right_button_held ? 1 : 0;
    b[sim::TickInput::AIM + 1] = s.right_button_held ? 1 : 0;
    b[sim::TickInput::FIRE] = s.left_button_held ? 1 : 0;

    // V's bit 24 lands in request byte 3 and B's bit 0 in request byte 0.
    const std::uint32_t flags = (take_press(s, Key::KeyB) ? KEY_FLAG_B : 0u) | (take_press(s, Key::KeyV) ? KEY_FLAG_V : 0u);
    for (std::size_t i = 0; i < 4; ++i) in.request_bytes[i] = static_cast<std::uint8_t>(flags >> (8 * i));

    in.tail[0] = held(s, Key::Enter) ? 1 : 0;
    in.tail[1] = held(s, Key::Backspace) ? 1 : 0;

    rec.r_press = take_press(s, Key::KeyR) ? 1 : 0;
    rec.e_press = take_press(s, Key::KeyE) ? 1 : 0;
    return rec;
}

}  // namespace gw::app
