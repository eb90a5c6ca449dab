/*
 * Turns one frame of the pad into the player's control values. map_analog_input has read_pad_slots
 * spread the axes and buttons over the slots and shape_sticks bend the stick pairs, then inverts,
 * clamps and derives turning, looking and new presses from the result. The order counts: the rate
 * thresholds and the aim box work on shaped, clamped values. The mapper is the only state kept
 * between calls, so one call belongs to one pad frame: a second call with the same buttons finds
 * no new presses.
 */
#include "game/player/analog_input.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/console_convert.hpp"

namespace gw::player {

namespace {

using enum StickAxis;

// As a mask, 0 is never held. Scheme fields left at 0 therefore switch their feature off, and an
// action that no mask names never counts as pressed.
constexpr std::uint16_t NONE = 0;

// Columns in SCHEME_ACTIONS order: 19, 7, 8, 9, 14, 12, 16, 15, 11, 10, 13.
constexpr std::array<std::uint16_t, SCHEME_ACTION_COUNT> MASKS_0 = {0x0004, 0x0010, 0x0040, 0x0008, 0x0082, 0x0020,
                                                                    0x2001, 0x8000, 0x1000, 0x4000, 0x0100};
constexpr std::array<std::uint16_t, SCHEME_ACTION_COUNT> MASKS_1_2 = {0x0004, 0x0010, 0x0001, 0x0008, 0x0040, 0x0080,
                                                                      0x2002, 0x8000, 0x1000, 0x4000, 0x0020};
constexpr std::array<std::uint16_t, SCHEME_ACTION_COUNT> MASKS_3_5 = {0x0004, 0x0010, 0x0040, 0x0008, 0x0001, 0x0002,
                                                                      0x2000, 0x8000, 0x1000, 0x4000, 0x00A0};
constexpr std::array<std::uint16_t, SCHEME_ACTION_COUNT> MASKS_4 = {0x0004, 0x1000, 0x4000, 0x0008, 0x0001, 0x0002,
                                                                    0x0020, 0x0080, 0x0010, 0x0040, 0xA000};
// No action here uses a shoulder button, which leaves both free for slot1_plus and slot1_minus in
// the scheme that takes these masks.
constexpr std::array<std::uint16_t, SCHEME_ACTION_COUNT> MASKS_6 = {0x0002, 0x0010, 0x0001, 0x0040, 0x0080, 0x0020,
                                                                    0x4000, 0x1000, 0x2000, 0x8000, 0x0100};
constexpr std::array<std::uint16_t, SCHEME_ACTION_COUNT> MASKS_7 = {0x0004, 0x0010, 0x0001, 0x0008, 0x0040, 0x0080,
                                                                    0x4002, 0x1000, 0x2020, 0x8000, 0x0100};

// The axis sources of the schemes where the right stick turns and aims, and of
// those where the left stick does.
constexpr std::array<StickAxis, 6> RIGHT_TURNS = {RX, LX, LY, RX, RY, RY};
// Turning and both aim axes come from the left stick, but slot 5, the look axis outside aiming,
// stays on the right one.
constexpr std::array<StickAxis, 6> LEFT_TURNS = {LX, RX, LY, LX, LY, RY};

// Slots 1, 2, 4 and 5 read their axis negated: up and left are positive there.
constexpr std::array<bool, 6> AXIS_NEGATED = {false, true, true, false, true, true};

constexpr float AXIS_SCALE = 0.0078125f;  // 1/128
constexpr float HALF_DEFLECTION = 0.5f;
constexpr float COMBO_DEFLECTION = 0.8f;

constexpr float MIN_RESHAPE = 0.0002f;
constexpr float SNAP = 0.707107f;  // the single-precision value nearest 0.70710701
constexpr float INV_255 = 1.0f / 255.0f;

constexpr float RATE_FULL = 0.95f;
constexpr float RATE_REST = 0.05f;

constexpr float AIM_INPUT_SCALE = 0.125f;
constexpr float AIM_BOX_YAW = 0.296f;
constexpr float AIM_BOX_PITCH = 0.4f;
constexpr float HALF_PI = std::numbers::pi_v<float> / 2.0f;
constexpr float EDGE_TURN = -HALF_PI;  // the view's yaw per unit past the box edge
constexpr float EDGE_TURN_FINE = static_cast<float>(-0.4 * std::numbers::pi / 2.0);
constexpr float EDGE_LOOK_FINE = 0.7f;
constexpr float BOX_TURN = -0.76966f;  // the view's yaw per unit of crosshair travel
constexpr float BOX_LOOK = 0.57724f;

std::uint8_t axis_byte(const PadState& pad, StickAxis a) {
    switch (a) {
        case RX: return pad.rx;
        case RY: return pad.ry;
        case LX: return pad.lx;
        case LY: return pad.ly;
    }
    // A value outside the enum reads as a stick at rest, so its slot gets zero.
    return AXIS_REST;
}

// (b − 127)/128, or its negation written as (b − 127) · (−1/128): at rest the
// negated axes read −0, as the console's product gives.
float axis_value(std::uint8_t b, bool negated) {
    // Byte 255 gives 1.0 but byte 0 only -0.9921875, since rest is 127 and the divisor 128.
    // Negated axes have the larger reach on the other side.
    return static_cast<float>(static_cast<int>(b) - AXIS_REST) * (negated ? -AXIS_SCALE : AXIS_SCALE);
}

const ControlScheme& scheme_of(std::uint16_t scheme) {
    return CONTROL_SCHEMES[std::min<std::size_t>(scheme, SCHEME_COUNT - 1)];
}

bool held(std::uint16_t buttons, std::uint16_t mask) { return (buttons & mask) != 0; }

// Scales both components by one factor, so the direction stays and only the length changes. For
// (0.3, 0.4) the length is 0.5 and entry 63 is read; if that entry were 51, the new length would
// be 0.2, the factor 0.4 and the result (0.12, 0.16).
void reshape(float& a, float& b, const StickResponse& table) {
    const float m = std::sqrt(a * a + b * b);
    // Keeps the division by m below away from zero; written as a negated comparison, it also
    // leaves a NaN pair alone.
    if (!(std::fabs(m) > MIN_RESHAPE)) return;
    const float factor = static_cast<float>(stick_response(table, m)) * INV_255 / m;
    a *= factor;
    b *= factor;
}

float unit_sign(float v) { return std::signbit(v) ? -1.0f : 1.0f; }

// Makes a nearly straight push count as full: (0.9, 0.3) becomes (1, 0.3). Near a diagonal, as
// with (0.8, 0.8), both are long and nothing changes. The short component is never cleared.
void snap(float& u, float& v) {
    const bool u_long = std::fabs(u) > SNAP, v_long = std::fabs(v) > SNAP;
    if (!u_long && v_long)
        v = unit_sign(v);
    else if (u_long && !v_long)
        u = unit_sign(u);
}

// The mask of the first of the scheme's pairs that names `action`.
std::uint16_t action_mask(const ControlScheme& s, std::uint8_t action) {
    for (std::size_t k = 0; k < SCHEME_ACTION_COUNT; ++k)
        if (SCHEME_ACTIONS[k] == action) return s.masks[k];
    return NONE;
}

// Needs the slot as well as the button edge, because a held modifier zeroes slots 7 and 8 while
// their buttons still show up in `fresh`. With a mask of several buttons, pressing a second one
// while the first is held counts as a new press.
bool newly_pressed(const ControlSlots& slots, const ControlScheme& s, std::uint8_t action, std::uint16_t fresh) {
    return slots[action] != 0.0f && held(fresh, action_mask(s, action));
}

std::int8_t step_of(const ControlSlots& slots, const ControlScheme& s, std::uint8_t up, std::uint8_t down,
                    std::uint16_t fresh) {
    if (newly_pressed(slots, s, up, fresh)) return 1;
    if (newly_pressed(slots, s, down, fresh)) return -1;
    return 0;
}

}  // namespace

// The index is the scheme number. In scheme 5 the left shoulder is both the aim action and the
// modifier, and the north and south face buttons are both actions 7 and 8 and slot 6. Holding the
// shoulder thus moves those two buttons from the digital axis to the aim axis.
const std::array<ControlScheme, SCHEME_COUNT> CONTROL_SCHEMES = {{
    {.masks = MASKS_0, .axes = RIGHT_TURNS, .button_axis_minus = PAD_UP, .button_axis_plus = PAD_DOWN},
    {.masks = MASKS_1_2, .axes = RIGHT_TURNS, .button_axis_minus = PAD_UP, .button_axis_plus = PAD_DOWN},
    {.masks = MASKS_1_2,
     .axes = {LX, RX, LY, RX, RY, RY},
     .button_axis_minus = PAD_UP,
     .button_axis_plus = PAD_DOWN,
     .slot1_from_lx = PAD_LEFT_SHOULDER,
     .left_stick_snap_only = true},
    {.masks = MASKS_3_5, .axes = RIGHT_TURNS, .button_axis_minus = PAD_UP, .button_axis_plus = PAD_DOWN},
    {.masks = MASKS_4,
     .axes = {LX, RX, RY, LX, LY, LY},
     .button_axis_minus = PAD_FACE_NORTH,
     .button_axis_plus = PAD_FACE_SOUTH},
    {.masks = MASKS_3_5,
     .axes = LEFT_TURNS,
     .button_axis_minus = PAD_FACE_NORTH,
     .button_axis_plus = PAD_FACE_SOUTH,
     .modifier = PAD_LEFT_SHOULDER,
     .left_stick_snap_only = true},
    {.masks = MASKS_6,
     .axes = LEFT_TURNS,
     .button_axis_minus = PAD_UP,
     .button_axis_plus = PAD_DOWN,
     .slot1_plus = PAD_LEFT_SHOULDER,
     .slot1_minus = PAD_RIGHT_SHOULDER},
    {.masks = MASKS_7, .axes = LEFT_TURNS, .button_axis_minus = PAD_UP, .button_axis_plus = PAD_DOWN},
}};

// The slots leave here unshaped and unclamped: a held action holds its mask bits as a number, such
// as 4096 for PAD_UP, and slot 1 can reach 2 when slot1_plus adds to a full stick. Callers must
// test actions against 0, not 1, until map_analog_input has clamped them.
ControlSlots read_pad_slots(std::uint16_t scheme, const PadState& pad, const InputMapper& mapper) {
    const ControlScheme& s = scheme_of(scheme);
    const std::uint16_t buttons = pad.buttons;
    ControlSlots slots{};

    for (std::size_t k = 0; k < 6; ++k) {
        StickAxis source = s.axes[k];
        if (k == 1 && held(buttons, s.slot1_from_lx)) source = LX;
        slots[k] = axis_value(axis_byte(pad, source), AXIS_NEGATED[k]);
    }
    if (held(buttons, s.slot1_plus)) slots[1] += 1.0f;
    if (held(buttons, s.slot1_minus)) slots[1] -= 1.0f;

    if (held(buttons, s.button_axis_minus | s.button_axis_plus))
        slots[6] = held(buttons, s.button_axis_plus) ? 1.0f : -1.0f;

    const bool modified = held(buttons, s.modifier);
    for (std::size_t k = 0; k < SCHEME_ACTION_COUNT; ++k) {
        const std::uint8_t action = SCHEME_ACTIONS[k];
        // Skipping leaves the zero from the initialisation, which also stops newly_pressed from
        // reporting these two actions.
        if (modified && (action == 7 || action == 8)) continue;
        slots[action] = static_cast<float>(buttons & s.masks[k]);
    }

    constexpr std::array<std::uint16_t, 9> BUTTON_SLOTS = {
        PAD_UP, PAD_DOWN, PAD_LEFT, PAD_RIGHT, PAD_MENU, PAD_FACE_SOUTH, PAD_FACE_WEST, PAD_FACE_EAST, PAD_FACE_NORTH};
    for (std::size_t k = 0; k < BUTTON_SLOTS.size(); ++k) slots[26 + k] = static_cast<float>(buttons & BUTTON_SLOTS[k]);
    if (mapper.start_confirm) slots[25] = static_cast<float>(buttons & (PAD_MENU | PAD_FACE_SOUTH));

    // Direction slots use the plain left stick in every scheme, without negation, so a negative y
    // is up here. The stick can only set a direction; it never clears one that a button has set.
    const float x = axis_value(pad.lx, false), y = axis_value(pad.ly, false);
    if (x < -HALF_DEFLECTION) slots[28] = 1.0f;
    if (x > HALF_DEFLECTION) slots[29] = 1.0f;
    if (y < -HALF_DEFLECTION) slots[26] = 1.0f;
    if (y > HALF_DEFLECTION) slots[27] = 1.0f;

    if (held(buttons, PAD_UP) && x < -COMBO_DEFLECTION && axis_value(pad.rx, false) > COMBO_DEFLECTION)
        slots[38] = 1.0f;
    return slots;
}

int stick_response(const StickResponse& table, float m) {
    constexpr auto LAST = static_cast<std::int32_t>(STICK_RESPONSE_SIZE - 1);
    // A diagonal push can make m larger than 1, for example 1.2 gives index 152, so the index has
    // to be capped before the table is read.
    const std::int32_t i = saturate_i32(m * 127.0f);
    // Compared before negating: the most negative index has no positive twin.
    if (i < 0) return -static_cast<int>(table[static_cast<std::size_t>(i < -LAST ? LAST : -i)]);
    return table[static_cast<std::size_t>(std::min(i, LAST))];
}

// Works on pairs of slots, not on physical sticks. Slots 3 and 4 are always reshaped, so the aim
// follows the curve in every scheme.
ControlSlots shape_sticks(ControlSlots slots, std::uint16_t scheme, const StickResponse& table) {
    const ControlScheme& s = scheme_of(scheme);
    reshape(slots[3], slots[4], table);
    if (s.left_stick_snap_only) {
        // In the schemes that set this flag, slots 0 and 2 are the two axes of the left stick.
        // Slots 0 and 5 keep their linear values on this path.
        snap(slots[0], slots[2]);
        return slots;
    }
    reshape(slots[0], slots[5], table);
    snap(slots[1], slots[2]);
    return slots;
}

float approach_rate(float rate, float input, float base, float mul, float steps) {
    const float full = mul * base;
    const float target = std::fabs(input) < RATE_FULL ? base : full;
    // The step is always measured from base to full, whatever the target. With base 2, mul 3 and
    // steps 4 it is 1, so a fully pushed stick takes the rate from 2 through 3, 4 and 5 to 6,
    // where it stays.
    const float step = (full - base) / steps;
    float next = 0.0f;
    if (!(steps > 0.0f) || !std::isfinite(step)) {
        // No step count (tunables not read, or zero): the rate is the target at
        // once rather than a division by zero carried into every later frame.
        next = target;
    } else if (rate == target) {
        next = rate;
    } else {
        next = rate + step;
        if ((rate < target && next > target) || (rate > target && next < target)) next = target;
    }
    // Comes after the stepping so that a released stick drops the rate to base at once, with no
    // slowing down.
    if (std::fabs(input) <= RATE_REST) next = base;
    const float limit = full + base;
    // std::clamp needs its low bound not above its high one, so a negative or NaN limit must skip
    // it.
    if (limit > 0.0f) next = std::clamp(next, -limit, limit);
    return next;
}

PlayerControl map_analog_input(InputMapper& mapper, const PadState& pad, const TuningTable& tuning, float zoom,
                               bool fine_aim) {
    const ControlScheme& s = scheme_of(mapper.scheme);
    ControlSlots slots = shape_sticks(read_pad_slots(mapper.scheme, pad, mapper), mapper.scheme, mapper.stick);
    // Follows the shaping, which depends on magnitudes only, so inverting flips the direction
    // without changing the response.
    if (mapper.invert_look) {
        slots[4] = -slots[4];
        slots[5] = -slots[5];
    }
    // Also brings held buttons down from their mask values to 1, which is what makes the digital
    // axis come out as -1, 0 or 1.
    for (float& v : slots) v = std::clamp(v, -1.0f, 1.0f);

    // Must be taken before previous_buttons is overwritten. Going from 0x0010 to 0x0011 leaves
    // 0x0001.
    const std::uint16_t fresh = static_cast<std::uint16_t>(pad.buttons & ~mapper.previous_buttons);
    mapper.previous_buttons = pad.buttons;

    PlayerControl c;
    c.step_16_15 = step_of(slots, s, 16, 15, fresh);
    c.step_11_10 = step_of(slots, s, 11, 10, fresh);
    c.action7_pressed = newly_pressed(slots, s, 7, fresh);
    c.action8_pressed = newly_pressed(slots, s, 8, fresh);
    c.action13_pressed = newly_pressed(slots, s, 13, fresh);

    const bool aiming = slots[AIM_ACTION] != 0.0f;
    if (!aiming) {
        mapper.turn_speed = approach_rate(mapper.turn_speed, slots[0], tuning.Plr_NoAimTurnSpeed_X,
                                          tuning.Plr_NoAimTurnSpeed_X_Mul, tuning.Plr_NoAimTurnSpeed_X_Steps);
        mapper.look_speed = approach_rate(mapper.look_speed, slots[5], tuning.Plr_NoAimTurnSpeed_Y,
                                          tuning.Plr_NoAimTurnSpeed_Y_Mul, tuning.Plr_NoAimTurnSpeed_Y_Steps);
        // Slot 0 is positive to the right, so turn is negative to the right; the negative
        // EDGE_TURN and BOX_TURN keep the same sign while aiming.
        c.turn = -slots[0] * mapper.turn_speed;
        c.look = slots[5] * mapper.look_speed;
        // The crosshair glides back to the centre instead of jumping: 0.296, 0.148, 0.074 and so
        // on, one halving per frame without aiming.
        mapper.aim_yaw_offset *= 0.5f;
        mapper.aim_pitch_offset *= 0.5f;
    } else {
        const float dx = tuning.Plr_AimSpeed_X * slots[3] * AIM_INPUT_SCALE;
        const float dy = tuning.Plr_AimSpeed_Y * slots[4] * AIM_INPUT_SCALE;
        const float sx = slots[3] * AIM_INPUT_SCALE, sy = slots[4] * AIM_INPUT_SCALE;
        // A step that would leave the box is not applied: at 0.29 with a dx of 0.01 the crosshair
        // stays at 0.29 and the view turns instead. The sx test keeps a resting stick from turning
        // the view.
        if (sx != 0.0f && std::fabs(mapper.aim_yaw_offset + dx) > AIM_BOX_YAW) {
            // sx is at most 0.125, below the 0.95 that selects the multiplied rate, so the target
            // here is always the base speed. Deflections up to about 0.4 reset the rate to it.
            mapper.aim_turn_speed = approach_rate(mapper.aim_turn_speed, sx, tuning.Plr_AimTurnSpeed_X,
                                                  tuning.Plr_ScopeSpeed_X_Mul, tuning.Plr_ScopeSpeed_X_Steps);
            c.turn = sx * mapper.aim_turn_speed / zoom * (fine_aim ? EDGE_TURN_FINE : EDGE_TURN);
        } else {
            mapper.aim_yaw_offset = std::clamp(mapper.aim_yaw_offset + dx, -AIM_BOX_YAW, AIM_BOX_YAW);
            c.turn = dx * BOX_TURN;
        }
        if (sy != 0.0f && std::fabs(mapper.aim_pitch_offset + dy) > AIM_BOX_PITCH) {
            mapper.aim_look_speed = approach_rate(mapper.aim_look_speed, sy, tuning.Plr_AimTurnSpeed_Y,
                                                  tuning.Plr_ScopeSpeed_Y_Mul, tuning.Plr_ScopeSpeed_Y_Steps);
            c.look = sy * mapper.aim_look_speed / zoom;
            if (fine_aim) c.look *= EDGE_LOOK_FINE;
        } else {
            mapper.aim_pitch_offset = std::clamp(mapper.aim_pitch_offset + dy, -AIM_BOX_PITCH, AIM_BOX_PITCH);
            c.look = dy * BOX_LOOK / HALF_PI;
        }
    }

    // Forward comes first and sideways second; both slots are negated axes, so forward and left
    // are positive.
    c.move = {slots[2], slots[1]};
    c.aim_axis = aiming ? slots[6] : 0.0f;
    c.digital_axis = slots[7] - slots[8];
    c.aiming = aiming;
    c.aim_axis_active = aiming && slots[6] != 0.0f;
    c.action9_held = slots[9] != 0.0f;
    c.action14_held = slots[14] != 0.0f;
    c.slots = slots;
    return c;
}

}  // namespace gw::player
