// The player's pad turned into the frame's control values: one of eight
// control schemes assigns the four stick axes and the sixteen buttons to 40
// control slots, the sticks are reshaped through the game's response curve,
// turning and looking accelerate over a number of frames, and while aiming a
// crosshair moves inside a small box before the view starts to turn.
//
//   InputMapper mapper{.stick = *load_stick_mapping(exe)};
//   const PlayerControl c = map_analog_input(mapper, pad, tuning, zoom, fine_aim);
//
// All arithmetic is single precision in a fixed order; the mapper carries the
// rates, the crosshair and the previous buttons from frame to frame.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "formats/exe/exe_tables.hpp"

namespace gw::player {

// The pad's button bits, named by where the button sits on a common gamepad.
inline constexpr std::uint16_t PAD_LEFT_TRIGGER = 0x0001;
inline constexpr std::uint16_t PAD_RIGHT_TRIGGER = 0x0002;
inline constexpr std::uint16_t PAD_LEFT_SHOULDER = 0x0004;
inline constexpr std::uint16_t PAD_RIGHT_SHOULDER = 0x0008;
inline constexpr std::uint16_t PAD_FACE_NORTH = 0x0010;
inline constexpr std::uint16_t PAD_FACE_EAST = 0x0020;
inline constexpr std::uint16_t PAD_FACE_SOUTH = 0x0040;  // the confirming button
inline constexpr std::uint16_t PAD_FACE_WEST = 0x0080;
inline constexpr std::uint16_t PAD_BACK = 0x0100;
inline constexpr std::uint16_t PAD_LEFT_STICK = 0x0200;
inline constexpr std::uint16_t PAD_RIGHT_STICK = 0x0400;
inline constexpr std::uint16_t PAD_MENU = 0x0800;
inline constexpr std::uint16_t PAD_UP = 0x1000;
inline constexpr std::uint16_t PAD_RIGHT = 0x2000;
inline constexpr std::uint16_t PAD_DOWN = 0x4000;
inline constexpr std::uint16_t PAD_LEFT = 0x8000;

// An axis byte at rest.
inline constexpr std::uint8_t AXIS_REST = 127;

// One frame of the pad: the button word and the four axis bytes (0 to 255,
// 127 at rest, y growing downward). Starts with nothing pressed and the sticks
// at rest.
struct PadState {
    std::uint16_t buttons = 0;
    std::uint8_t rx = AXIS_REST;
    std::uint8_t ry = AXIS_REST;
    std::uint8_t lx = AXIS_REST;
    std::uint8_t ly = AXIS_REST;
};

// The mapping's state, one per game: made once around the executable's stick
// table; the options change `scheme`, `invert_look` and `start_confirm`, and
// every other field carries over from frame to frame.
struct InputMapper {
    StickResponse stick{};
    std::uint16_t scheme = 0;  // 0 to 7; larger values use scheme 7
    bool invert_look = false;
    bool start_confirm = true;  // slot 25 follows the menu and confirming buttons
    float turn_speed = 0.0f;
    float look_speed = 0.0f;
    float aim_turn_speed = 0.0f;
    float aim_look_speed = 0.0f;
    float aim_yaw_offset = 0.0f;  // the crosshair in the aim box
    float aim_pitch_offset = 0.0f;
    std::uint16_t previous_buttons = 0;
};

inline constexpr std::size_t CONTROL_SLOT_COUNT = 40;
// Slots 0 to 5 are stick axes, 6 the two-button axis, 7 to 16 and 19 the
// actions, 25 the menu-or-confirm slot, 26 to 29 the directions up, down,
// left, right, 30 to 34 the menu and four face buttons, 38 a combination flag.
using ControlSlots = std::array<float, CONTROL_SLOT_COUNT>;

inline constexpr std::size_t SCHEME_COUNT = 8;
inline constexpr std::size_t SCHEME_ACTION_COUNT = 11;
// The action ids of every scheme's masks, in the order the masks are listed.
inline constexpr std::array<std::uint8_t, SCHEME_ACTION_COUNT> SCHEME_ACTIONS = {19, 7,  8,  9,  14, 12,
                                                                                 16, 15, 11, 10, 13};
// The action that aims.
inline constexpr std::size_t AIM_ACTION = 19;

enum class StickAxis : std::uint8_t { RX, RY, LX, LY };

struct ControlScheme {
    std::array<std::uint16_t, SCHEME_ACTION_COUNT> masks{};  // one per SCHEME_ACTIONS entry
    std::array<StickAxis, 6> axes{};                         // the sources of slots 0 to 5
    std::uint16_t button_axis_minus = 0;                     // slot 6: −1 ...
    std::uint16_t button_axis_plus = 0;                      // ... or +1, which wins when both are held
    std::uint16_t slot1_from_lx = 0;                         // while held, slot 1 reads LX instead
    std::uint16_t slot1_plus = 0;                            // while held, slot 1 gains +1
    std::uint16_t slot1_minus = 0;                           // while held, slot 1 gains −1
    std::uint16_t modifier = 0;                              // while held, actions 7 and 8 stay 0
    bool left_stick_snap_only = false;                       // shaping snaps slots 0 and 2 and does nothing else
};

extern const std::array<ControlScheme, SCHEME_COUNT> CONTROL_SCHEMES;

// The control values of one frame, handed to the frame's player input. The
// fields marked as filled elsewhere are always 0 or absent here: other input
// sources set them.
struct PlayerControl {
    std::array<float, 2> move{};  // slot 2, slot 1
    float turn = 0.0f;
    float look = 0.0f;
    float aim_axis = 0.0f;       // slot 6 while aiming, else 0
    float digital_axis = 0.0f;   // slot 7 − slot 8
    std::int8_t step_16_15 = 0;  // +1 on a new press of action 16, else −1 on one of 15
    std::int8_t step_11_10 = 0;  // +1 on a new press of action 11, else −1 on one of 10
    std::array<std::uint8_t, 2> filled_elsewhere_a{};
    std::optional<std::uint8_t> filled_elsewhere_choice;
    bool action7_pressed = false;
    bool action8_pressed = false;
    bool aiming = false;           // slot 19 ≠ 0
    bool aim_axis_active = false;  // slot 6 ≠ 0 while aiming
    bool filled_elsewhere_flag_a = false;
    bool action9_held = false;
    bool filled_elsewhere_flag_b = false;
    bool action14_held = false;
    bool filled_elsewhere_flag_c = false;
    bool action13_pressed = false;
    std::array<std::uint8_t, 2> filled_elsewhere_b{};
    ControlSlots slots{};  // after shaping, inverting and clamping
};

// The 40 slots of one pad frame for scheme min(scheme, 7); the mapper gives the
// `start_confirm` option.
ControlSlots read_pad_slots(std::uint16_t scheme, const PadState& pad, const InputMapper& mapper);

// The curve's response to a stick magnitude m: entry trunc(m · 127), capped at
// 128 (NaN reads entry 0); a negative m answers the negated entry of −m.
int stick_response(const StickResponse& table, float m);

// The sticks' slots reshaped: pairs longer than 0.0002 keep their direction and
// take the curve's magnitude, and a pair with one component past 0.707107 and
// the other not snaps the long one to ±1.
ControlSlots shape_sticks(ControlSlots slots, std::uint16_t scheme, const StickResponse& table);

// One frame of an accelerating rate: from `rate` toward `base` (or `base · mul`
// while |input| ≥ 0.95) by (base · mul − base) / steps, reset to `base` while
// |input| ≤ 0.05, limited to ±(base · mul + base) when that is positive. A
// rate that the step carries across its target stops on it; one that the step
// carries away from it moves on. With no step count (0 or less) or a step too
// large for a float, the rate is the target at once, so tunables that were
// never read still give finite rates.
float approach_rate(float rate, float input, float base, float mul, float steps);

// The frame's control values; updates the mapper's rates, crosshair and
// previous buttons. `zoom` (1 or more) and `fine_aim` slow the view's turn once
// the crosshair is at the edge of its box.
PlayerControl map_analog_input(InputMapper& mapper, const PadState& pad, const TuningTable& tuning, float zoom,
                               bool fine_aim);

}  // namespace gw::player
