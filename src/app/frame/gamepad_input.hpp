// The gamepad as the console pad it stands in for: the reader's events of
// every connected pad update one pad state (a 16-bit button word and four
// analog bytes); the menus take its new presses, and during play the game's
// own stick mapping turns it into control values that join the keyboard's in
// the tick's input.
//
//   std::optional<GamepadInput> pad = GamepadInput::create(windows.gamepad_reader(), app.exe_tables);
//   const std::uint64_t word = pad->poll();          // at the start of the frame
//   pad->merge_into(rec.input, zoom, fine_aim);      // in each tick's input
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include "app/load/action_elf_tables.hpp"
#include "formats/exe/exe_tables.hpp"
#include "game/player/analog_input.hpp"
#include "game/sim/tick_input.hpp"
#include "platform/gamepad.hpp"

namespace gw::app {

// The pad's state: the buttons in the console pad's bits (player::PAD_*), the
// buttons of the frame before (the menus' edge), and the axis bytes, 0 to 254
// with 127 at rest and 0 at left or up.
struct ConsolePad {
    std::uint16_t buttons = 0;
    std::uint16_t previous = 0;
    bool connected = false;
    std::uint8_t right_x = player::AXIS_REST;
    std::uint8_t right_y = player::AXIS_REST;
    std::uint8_t left_x = player::AXIS_REST;
    std::uint8_t left_y = player::AXIS_REST;
    bool operator==(const ConsolePad&) const = default;
};

// Bits 0–15 the buttons, 16–23 right x, 24–31 right y, 32–39 left x, 40–47
// left y, bit 48 connected.
std::uint64_t pad_word(const ConsolePad& pad);

// A stick's value as its byte: round(clamp(v, −1, 1) × 127 + 127), halves
// away from zero; a value that is not a number reads as rest.
std::uint8_t stick_byte(float v);

// One event of the reader: a press or repeat sets the button's bit, a release
// clears it, a value change does nothing; the vertical sticks are negated so
// that 0 is up; a trigger past 0.5 holds L2 or R2; a d-pad axis clears both of
// its directions, then sets the one it is past ±0.5 on; a disconnect clears
// the buttons and the previous ones and centres the sticks.
void apply_pad_event(ConsolePad& pad, const platform::PadEvent& event);

// Where the mapper's flags land in the tick's further button bytes, ORed in.
struct FlagPlace {
    std::size_t byte = 0;  // into TickInput::button_bytes
    bool player::PlayerControl::*flag = nullptr;
};
inline constexpr std::array<FlagPlace, 6> MERGED_FLAGS{{
    {sim::TickInput::SPACE, &player::PlayerControl::action7_pressed},
    {sim::TickInput::CROUCH, &player::PlayerControl::action8_pressed},
    {sim::TickInput::POINTER, &player::PlayerControl::aiming},
    {sim::TickInput::AIM, &player::PlayerControl::aim_axis_active},
    {sim::TickInput::AIM + 1, &player::PlayerControl::action9_held},
    {sim::TickInput::FIRE, &player::PlayerControl::action14_held},
}};

// Merges the mapper's record `m` of the pad `pad` into the tick's input `r`:
// the move summed and clamped to −1..1, the look deltas summed, the vertical
// axis taken when the mapper's digital axis is not 0, the weapon and zoom
// steps taken where the tick's are 0, the direction bits ORed with the d-pad
// and the left stick past ±0.5, the weapon request taken unless the tick
// already asks for one, the flags ORed (MERGED_FLAGS), and Enter and
// Backspace ORed with Cross and Triangle.
void merge_control(sim::TickInput& r, const player::PlayerControl& m, const ConsolePad& pad);

struct GamepadInput {
    std::unique_ptr<platform::GamepadReader> reader;
    player::InputMapper stick_mapping;
    TuningTable tuning;  // zeros when the executable's did not read
    ConsolePad pad;

    // None without a reader or without the executable's stick table.
    static std::optional<GamepadInput> create(std::unique_ptr<platform::GamepadReader> reader,
                                              const ActionElfTables& tables);

    // Drains every pending event and returns the pad word after the last.
    std::uint64_t poll();

    // Polls and answers the buttons pressed since the last call; the
    // buttons held now become `previous`.
    std::uint16_t take_new_buttons();

    // Polls; without a connected pad changes nothing and answers 0. Else
    // runs the stick mapping on the pad with `zoom` and `fine_aim`, merges its
    // record into `input` and answers 1.
    std::uint8_t merge_into(sim::TickInput& input, float zoom, bool fine_aim);
};

}  // namespace gw::app
