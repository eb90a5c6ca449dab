// The local tick input made from the keys and the mouse, byte for byte
// against hand-written records, and the fields that a tick takes once.
#include "app/frame/tick_input.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

namespace gw::app {
namespace tick_input_test {

using platform::Key;
using Bytes = std::array<std::uint8_t, TICK_INPUT_SIZE>;

// Each row fills a fresh state, builds one tick record and compares all 42 bytes: six
// little-endian floats, the weapon step, G, the zoom step, the direction bits, eight button bytes,
// four more for keys such as B and V, and two that follow Enter and Backspace. So 1.0f reads 00 00
// 80 3F. R and E travel beside these bytes, not in them.
TEST(LiveTickInput, BytesAgainstHandWrittenRecords) {
    struct Row {
        const char* name;
        void (*set)(InputState&);
        Bytes bytes;
        std::uint8_t r, e;
    };
    const Row rows[] = {
        {"nothing held: all zero, the crouch-toggle bit never lands on the mission byte", [](InputState&) {}, Bytes{}, 0,
         0},
        {"W, A and Space with every once-read field",
         [](InputState& s) {
             // A pushes the second axis to +1 as W does the first, and Space held lifts the sixth
             // float to +1.
             s.held_keys = {Key::KeyW, Key::KeyA, Key::Space, Key::Enter};
             // Space is listed as held and as pressed because two fields read it: the hold drives
             // the up axis, the press sets its button byte.
             s.pressed_keys = {Key::Space, Key::KeyB, Key::KeyV, Key::KeyR, Key::KeyE};
             s.look_delta = {0.5f, -0.25f};
             s.weapon_step = -1;
             s.zoom_step = 1;
             s.g_request = true;
             s.weapon_select_request = 22;
             s.left_button_held = true;
             s.right_button_held = true;
         },
         Bytes{0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x3F, 0x00, 0x00, 0x80, 0xBE,
               0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0x3F,  //
               0xFF, 0x01, 0x01, 0x05,                          // step -1, G, zoom +1, up | left
               0x01, 0x16, 0x01, 0x00, 0x00, 0x01, 0x01, 0x01,  // request 22, Space, no crouch, aim twice, fire
               0x01, 0x00, 0x00, 0x01,                          // B, V
               0x01, 0x00},
         1, 1},
        {"S, D and C with the look inverted",
         [](InputState& s) {
             // C held counts twice: -1 on the last axis and 1 in the crouch byte.
             s.held_keys = {Key::KeyS, Key::KeyD, Key::KeyC, Key::Backspace};
             s.look_delta = {0.0f, -0.25f};
             // Inversion turns the vertical look of -0.25 into +0.25, bytes 00 00 80 3E.
             s.invert_look = true;
         },
         Bytes{0x00, 0x00, 0x80, 0xBF, 0x00, 0x00, 0x80, 0xBF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0x3E,
               0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0xBF,  //
               0x00, 0x00, 0x00, 0x0A,                          // down | right
               0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00,  // crouch held
               0x00, 0x00, 0x00, 0x00, 0x00, 0x01},
         0, 0},
        {"opposite keys cancel; arrows only steer the direction bits",
         [](InputState& s) {
             // W against S and Space against Control add up to 0 on their axes, yet all four
             // direction bits stay set. Space is held without a fresh press, so its button byte is
             // 0.
             s.held_keys = {Key::KeyW, Key::KeyS, Key::ArrowLeft, Key::ArrowRight, Key::Space, Key::ControlLeft};
         },
         Bytes{0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
               0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  //
               0x00, 0x00, 0x00, 0x0F,                          // up | down | left | right
               0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00,  // Control held crouches
               0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
         0, 0},
        {"toggled crouch: holding is not pressing",
         [](InputState& s) {
             // Only the crouch byte needs a press in this mode; the held key still pulls the last
             // axis to -1.
             s.held_keys = {Key::KeyC};
             s.toggle_crouch = true;
         },
         Bytes{0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
               0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0xBF,  //
               0x00, 0x00, 0x00, 0x00,                          //
               0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  //
               0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
         0, 0},
        {"toggled crouch: a press of left Control crouches",
         [](InputState& s) {
             // Pressed but not held: the crouch byte is set while the last axis stays at 0.
             s.pressed_keys = {Key::ControlLeft};
             s.toggle_crouch = true;
         },
         Bytes{0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
               0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  //
               0x00, 0x00, 0x00, 0x00,                          //
               0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00,  //
               0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
         0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Built anew for every row, since assembling a tick uses up the once-read fields.
        InputState st;
        row.set(st);
        const ReplayRecord rec = assemble_live_input(st);
        EXPECT_EQ(tick_input_bytes(rec.input), row.bytes);
        EXPECT_EQ(rec.r_press, row.r);
        EXPECT_EQ(rec.e_press, row.e);
    }
}

TEST(LiveTickInput, TheOnceReadFieldsReachOnlyTheFirstTick) {
    InputState st;
    st.held_keys = {Key::KeyW, Key::Space};
    st.pressed_keys = {Key::Space, Key::KeyB, Key::KeyR, Key::KeyE, Key::Escape};
    st.look_delta = {0.5f, 0.5f};
    st.weapon_step = 1;
    st.zoom_step = -1;
    st.g_request = true;
    st.weapon_select_request = 2;
    // Both calls work on the same state, as two ticks in one frame do: the first takes the
    // once-read fields out of it and the second finds them gone.
    const ReplayRecord first = assemble_live_input(st);
    const ReplayRecord second = assemble_live_input(st);
    EXPECT_EQ(first.input.analog[2], 0.5f);
    // The low byte is the weapon step of 1, the high byte the G request.
    EXPECT_EQ(first.input.buttons, 0x0101);
    EXPECT_EQ(first.input.button_bytes[sim::TickInput::WEAPON_ID], 2);
    EXPECT_EQ(first.input.button_bytes[sim::TickInput::SPACE], 1);
    EXPECT_EQ(first.r_press, 1);

    // The second tick of the frame sees only what is still held.
    const Bytes later = tick_input_bytes(second.input);
    Bytes expected{};
    expected[2] = 0x80, expected[3] = 0x3F;    // forward
    // The press was used up by the first tick, so the Space button byte stays 0 here and only the
    // axis remains.
    expected[22] = 0x80, expected[23] = 0x3F;  // Space held: up
    expected[27] = 0x01;                       // W: up
    EXPECT_EQ(later, expected);
    EXPECT_EQ(second.r_press, 0);
    EXPECT_EQ(second.e_press, 0);
    // Presses the tick does not read stay for whoever reads them.
    EXPECT_TRUE(st.pressed_keys.contains(Key::Escape));
    // Space, B, R and E were taken out; Escape is the one left.
    EXPECT_EQ(st.pressed_keys.size(), 1u);
}

}  // namespace tick_input_test
}  // namespace gw::app
