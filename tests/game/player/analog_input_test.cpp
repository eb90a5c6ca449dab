/*
 * Checks the way from a raw pad state to the player's controls, stage by stage and then as a
 * whole. read_pad_slots turns axis bytes and button masks into numbered slots according to a
 * control scheme, shape_sticks applies the response curve and the snap to the stick slots, and
 * approach_rate moves a turn rate one frame further. map_analog_input joins these and keeps the
 * turn rates, the aim offsets and the previous buttons in the InputMapper. Tests that follow
 * several frames must therefore pass the same mapper in frame order, while independent cases need
 * a fresh one.
 */
#include "game/player/analog_input.hpp"

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string_view>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "game/player/player_test_values.hpp"
#include "support/float_bits.hpp"
#include "support/game/player/pad_kit.hpp"

namespace gw::player {
namespace {

using test::pad;

// Axis bytes whose four values differ in size, so a slot that reads the wrong
// axis or the wrong sign shows.
constexpr std::uint8_t RX_FULL = 255, RY_FULL_UP = 0, LX_HALF = 191, LY_QUARTER_UP = 95;

// The four axes have the sizes 1.0, 0.9921875, 0.5 and 0.25, so each expected value names its
// source. In scheme 4, for example, slot 2 holds 0.9921875 and so reads RY, where scheme 0 has
// 0.25 from LY.
TEST(AnalogInput, EverySlotAxisReadsItsSourceWithItsSign) {
    // (b − 127)/128 for RX 1.0, RY −0.9921875, LX 0.5, LY −0.25; slots 1, 2, 4, 5 negate.
    struct Row {
        std::uint16_t scheme;
        std::array<float, 6> want;
    };
    const Row rows[] = {
        {0, {1.0f, -0.5f, 0.25f, 1.0f, 0.9921875f, 0.9921875f}},
        {1, {1.0f, -0.5f, 0.25f, 1.0f, 0.9921875f, 0.9921875f}},
        {2, {0.5f, -1.0f, 0.25f, 1.0f, 0.9921875f, 0.9921875f}},
        {3, {1.0f, -0.5f, 0.25f, 1.0f, 0.9921875f, 0.9921875f}},
        {4, {0.5f, -1.0f, 0.9921875f, 0.5f, 0.25f, 0.25f}},
        {5, {0.5f, -1.0f, 0.25f, 0.5f, 0.25f, 0.9921875f}},
        {6, {0.5f, -1.0f, 0.25f, 0.5f, 0.25f, 0.9921875f}},
        {7, {0.5f, -1.0f, 0.25f, 0.5f, 0.25f, 0.9921875f}},
        {8, {0.5f, -1.0f, 0.25f, 0.5f, 0.25f, 0.9921875f}},  // past the table: scheme 7
        {0xFFFF, {0.5f, -1.0f, 0.25f, 0.5f, 0.25f, 0.9921875f}},
    };
    const InputMapper mapper = test::pad_mapper();
    for (const Row& row : rows) {
        SCOPED_TRACE(fmt::format("scheme {}", row.scheme));
        const ControlSlots s = read_pad_slots(row.scheme, pad(0, LX_HALF, LY_QUARTER_UP, RX_FULL, RY_FULL_UP), mapper);
        for (std::size_t k = 0; k < 6; ++k) EXPECT_EQ(s[k], row.want[k]) << "slot " << k;
    }
}

// The range is lopsided: 255 gives 128/128 = 1.0 but 0 gives only −127/128. A negated axis
// therefore reaches −1.0 but not +1.0. Dividing by a power of two is exact, which is why plain
// equality works here.
TEST(AnalogInput, AxisBytesGiveExactValuesAtRestAndAtBothEnds) {
    // Slot 0 reads RX as it is, slot 4 reads RY negated (scheme 0).
    struct Row {
        std::uint8_t byte;
        float plain, negated;
    };
    const Row rows[] = {
        {127, 0.0f, 0.0f},
        {255, 1.0f, -1.0f},
        {0, -0.9921875f, 0.9921875f},
        {128, 0.0078125f, -0.0078125f},
        {126, -0.0078125f, 0.0078125f},
    };
    const InputMapper mapper = test::pad_mapper();
    for (const Row& row : rows) {
        SCOPED_TRACE(fmt::format("byte {}", row.byte));
        const ControlSlots s = read_pad_slots(0, pad(0, AXIS_REST, AXIS_REST, row.byte, row.byte), mapper);
        EXPECT_EQ(s[0], row.plain);
        EXPECT_EQ(s[4], row.negated);
    }
}

TEST(AnalogInput, SchemeButtonsBendSlotsOneAndSix) {
    struct Row {
        const char* name;
        // Slot 1 is the raw value before clamping, so the right shoulder in scheme 6 takes −1.0
        // down to −2.0. map_analog_input brings it back into −1 to 1 later.
        std::uint16_t scheme, buttons;
        float slot1, slot6;
    };
    // RX full right, LX half right: slot 1 reads −1.0 from RX, −0.5 from LX.
    const Row rows[] = {
        {"scheme 0 up: −1", 0, 0x1000, -0.5f, -1.0f},
        {"scheme 0 down: +1", 0, 0x4000, -0.5f, 1.0f},
        {"scheme 0 both: +1 wins", 0, 0x5000, -0.5f, 1.0f},
        {"scheme 4 north face: −1", 4, 0x0010, -1.0f, -1.0f},
        {"scheme 4 south face: +1", 4, 0x0040, -1.0f, 1.0f},
        {"scheme 4 ignores the d-pad", 4, 0x5000, -1.0f, 0.0f},
        {"scheme 5 both faces", 5, 0x0050, -1.0f, 1.0f},
        {"scheme 2 left shoulder: slot 1 from LX", 2, 0x0004, -0.5f, 0.0f},
        {"scheme 2 without it: from RX", 2, 0, -1.0f, 0.0f},
        {"scheme 0 left shoulder changes nothing", 0, 0x0004, -0.5f, 0.0f},
        {"scheme 6 left shoulder: +1", 6, 0x0004, 0.0f, 0.0f},
        {"scheme 6 right shoulder: −1", 6, 0x0008, -2.0f, 0.0f},
        {"scheme 6 both shoulders cancel", 6, 0x000C, -1.0f, 0.0f},
        {"scheme 7 shoulders change nothing", 7, 0x000C, -1.0f, 0.0f},
    };
    const InputMapper mapper = test::pad_mapper();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The sticks are the same in each row, so a difference between two rows of one scheme
        // comes from the buttons alone.
        const ControlSlots s = read_pad_slots(row.scheme, pad(row.buttons, LX_HALF, AXIS_REST, RX_FULL), mapper);
        EXPECT_EQ(s[1], row.slot1);
        EXPECT_EQ(s[6], row.slot6);
    }
}

// The scheme table as the game lists it, one pad word per action.
constexpr std::array<std::uint8_t, 11> ACTIONS = {7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 19};
// Rows are schemes and columns follow ACTIONS, so the order of the two tables must stay in step. A
// word with two bits, such as 0x2001 for action 16 in scheme 0, means that either button triggers
// the action. No two words in a row share a bit, which lets the test below demand that the other
// slots stay 0.
constexpr std::array<std::array<std::uint16_t, 11>, 8> SCHEME_WORDS = {{
    {0x0010, 0x0040, 0x0008, 0x4000, 0x1000, 0x0020, 0x0100, 0x0082, 0x8000, 0x2001, 0x0004},
    {0x0010, 0x0001, 0x0008, 0x4000, 0x1000, 0x0080, 0x0020, 0x0040, 0x8000, 0x2002, 0x0004},
    {0x0010, 0x0001, 0x0008, 0x4000, 0x1000, 0x0080, 0x0020, 0x0040, 0x8000, 0x2002, 0x0004},
    {0x0010, 0x0040, 0x0008, 0x4000, 0x1000, 0x0002, 0x00A0, 0x0001, 0x8000, 0x2000, 0x0004},
    {0x1000, 0x4000, 0x0008, 0x0040, 0x0010, 0x0002, 0xA000, 0x0001, 0x0080, 0x0020, 0x0004},
    {0x0010, 0x0040, 0x0008, 0x4000, 0x1000, 0x0002, 0x00A0, 0x0001, 0x8000, 0x2000, 0x0004},
    {0x0010, 0x0001, 0x0040, 0x8000, 0x2000, 0x0020, 0x0100, 0x0080, 0x1000, 0x4000, 0x0002},
    {0x0010, 0x0001, 0x0008, 0x8000, 0x2020, 0x0080, 0x0100, 0x0040, 0x1000, 0x4002, 0x0004},
}};

// What one action alone leaves in the controls besides its slot.
struct Effect {
    // The defaults describe controls at rest, and the comparison covers all the members. An action
    // that sets something it should not fails just as one that sets too little.
    std::int8_t step_16_15 = 0, step_11_10 = 0;
    bool pressed7 = false, pressed8 = false, pressed13 = false, held9 = false, held14 = false, aiming = false;
    float digital = 0.0f;
    bool operator==(const Effect&) const = default;
};

// Actions 7 and 8, 10 and 11, and 15 and 16 are opposite ends of one value and differ in sign.
// Action 12 falls to the default because it shows in its slot alone.
Effect effect_of(std::uint8_t action) {
    Effect e;
    switch (action) {
        case 7: e.pressed7 = true, e.digital = 1.0f; break;
        case 8: e.pressed8 = true, e.digital = -1.0f; break;
        case 9: e.held9 = true; break;
        case 10: e.step_11_10 = -1; break;
        case 11: e.step_11_10 = 1; break;
        case 13: e.pressed13 = true; break;
        case 14: e.held14 = true; break;
        case 15: e.step_16_15 = -1; break;
        case 16: e.step_16_15 = 1; break;
        case 19: e.aiming = true; break;
        default: break;
    }
    return e;
}

TEST(AnalogInput, EachSchemeMapsOnePadWordToEachAction) {
    for (std::uint16_t scheme = 0; scheme < 8; ++scheme) {
        for (std::size_t a = 0; a < ACTIONS.size(); ++a) {
            const std::uint16_t word = SCHEME_WORDS[scheme][a];
            SCOPED_TRACE(fmt::format("scheme {} action {} word {:#06x}", scheme, ACTIONS[a], word));
            // A new mapper for each action, so that the word counts as newly pressed. With a
            // mapper carried over, a button left from the previous action would be held and give
            // no press or step.
            InputMapper mapper = test::pad_mapper(scheme);
            const ControlSlots raw = read_pad_slots(scheme, pad(word), mapper);
            // The slot holds the masked bits as a number; no other action's slot is touched.
            for (const std::uint8_t other : ACTIONS)
                EXPECT_EQ(raw[other], other == ACTIONS[a] ? static_cast<float>(word) : 0.0f) << "slot " << int{other};

            const PlayerControl c = map_analog_input(mapper, pad(word), test::pad_tuning(), 1.0f, false);
            // The raw slot held the word as a number, 8193 for 0x2001; the mapped one is clamped
            // to 1.
            EXPECT_EQ(c.slots[ACTIONS[a]], 1.0f);
            const Effect got{c.step_16_15,   c.step_11_10,    c.action7_pressed, c.action8_pressed, c.action13_pressed,
                             c.action9_held, c.action14_held, c.aiming,          c.digital_axis};
            EXPECT_EQ(got, effect_of(ACTIONS[a]));
        }
    }
}

TEST(AnalogInput, SchemeFiveModifierSilencesActionsSevenAndEightOnly) {
    const std::uint16_t word = 0x0004 | 0x0010 | 0x0040 | 0x0008;  // modifier (also aim), 7, 8, 9
    // This mapper is built without naming a scheme. The scheme handed to read_pad_slots is the one
    // that decides, which lets one mapper serve both schemes here.
    const InputMapper mapper = test::pad_mapper();
    const ControlSlots five = read_pad_slots(5, pad(word), mapper);
    // Bits 0x0010 and 0x0040 are down, yet both slots read 0. The modifier bit still fills slot 19
    // as the aim action, and 9 keeps its 8, so the silence is limited to 7 and 8.
    EXPECT_EQ(five[7], 0.0f);
    EXPECT_EQ(five[8], 0.0f);
    EXPECT_EQ(five[9], 8.0f);
    EXPECT_EQ(five[19], 4.0f);
    // Scheme 3 has the same masks and no modifier.
    const ControlSlots three = read_pad_slots(3, pad(word), mapper);
    EXPECT_EQ(three[7], 16.0f);
    EXPECT_EQ(three[8], 64.0f);
    // Without the modifier scheme 5 sets them.
    EXPECT_EQ(read_pad_slots(5, pad(0x0050), mapper)[7], 16.0f);
}

TEST(AnalogInput, DirectionMenuAndComboSlots) {
    struct Row {
        const char* name;
        PadState pad;
        bool start_confirm;
        std::vector<std::pair<std::size_t, float>> want;  // slots 20 to 39 not listed are 0
    };
    // A button fills its slot with its mask value, while a stick pushed far enough gives 1. The
    // stick has to pass 0.5: byte 63 is exactly −0.5 and does not count, 62 is −0.508 and does.
    // The combo needs both sticks past a point between 0.797 (bytes 25 and 229) and 0.805 (bytes
    // 24 and 230).
    const Row rows[] = {
        {"menu", pad(0x0800), true, {{25, 2048.0f}, {30, 2048.0f}}},
        {"menu without the option", pad(0x0800), false, {{30, 2048.0f}}},
        {"confirm", pad(0x0040), true, {{25, 64.0f}, {31, 64.0f}}},
        {"menu and confirm", pad(0x0840), true, {{25, 2112.0f}, {30, 2048.0f}, {31, 64.0f}}},
        {"d-pad", pad(0xF000), true, {{26, 4096.0f}, {27, 16384.0f}, {28, 32768.0f}, {29, 8192.0f}}},
        {"faces", pad(0x00F0), true, {{25, 64.0f}, {31, 64.0f}, {32, 128.0f}, {33, 32.0f}, {34, 16.0f}}},
        {"left stick at −0.5 and 0.5 is not a direction", pad(0, 63, 191), true, {}},
        {"left stick just past left and down", pad(0, 62, 192), true, {{28, 1.0f}, {27, 1.0f}}},
        {"left stick just past right and up", pad(0, 192, 62), true, {{29, 1.0f}, {26, 1.0f}}},
        {"up, left stick hard left, right stick hard right: combo",
         pad(0x1000, 24, AXIS_REST, 230),
         true,
         {{26, 4096.0f}, {28, 1.0f}, {38, 1.0f}}},
        {"no combo without up", pad(0, 24, AXIS_REST, 230), true, {{28, 1.0f}}},
        {"no combo at −0.797", pad(0x1000, 25, AXIS_REST, 230), true, {{26, 4096.0f}, {28, 1.0f}}},
        {"no combo at +0.797", pad(0x1000, 24, AXIS_REST, 229), true, {{26, 4096.0f}, {28, 1.0f}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        InputMapper mapper = test::pad_mapper();
        mapper.start_confirm = row.start_confirm;
        const ControlSlots s = read_pad_slots(0, row.pad, mapper);
        // Position 0 stands for slot 20. Slots a row does not name keep 0 here, so an unexpected
        // extra slot fails too.
        std::array<float, 20> want{};
        for (const auto& [slot, v] : row.want) want[slot - 20] = v;
        for (std::size_t k = 20; k < 40; ++k) EXPECT_EQ(s[k], want[k - 20]) << "slot " << k;
    }
}

// Entry 0 is 3 and not 0, so a NaN that reads the table can be told from one that simply returns
// 0. Entries 127 and 128 are 124 and 131, which separates full deflection from the cap.
TEST(StickResponse, ReadsTheTruncatedMagnitudeCappedAtTheLastEntry) {
    // Every entry differs from its neighbours: (7 i + 3) mod 256.
    StickResponse t{};
    for (std::size_t i = 0; i < t.size(); ++i) t[i] = static_cast<std::uint8_t>(7 * i + 3);
    struct Row {
        const char* name;
        float m;
        int want;
    };
    // The index is the magnitude times 127, cut off: 0.5 gives 63.5 and reads entry 63. The cap
    // has to come before the conversion to an integer, because converting 1e30 or infinity would
    // be undefined. A negative input reads the same entry as its positive twin and negates the
    // result.
    const Row rows[] = {
        {"0", 0.0f, t[0]},
        {"just under 1/127", 0.0078f, t[0]},
        {"0.5 reads entry 63", 0.5f, t[63]},
        {"1.0 reads entry 127", 1.0f, t[127]},
        {"128/127 reads the last entry", 128.0f / 127.0f, t[128]},
        {"a full diagonal reads the last entry", 1.4142135f, t[128]},
        {"huge", 1e30f, t[128]},
        {"infinite", std::numeric_limits<float>::infinity(), t[128]},
        {"NaN reads entry 0", NAN_F, t[0]},
        {"−0.5 negates entry 63", -0.5f, -t[63]},
        {"−2 negates the last entry", -2.0f, -t[128]},
        {"−huge does not overflow", -1e30f, -t[128]},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(stick_response(t, row.m), row.want);
    }
}

TEST(ShapeSticks, ReshapesSnapsAndLeavesAlonePerScheme) {
    const StickResponse curve = test::stick_curve();
    // The smallest float above the snap edge, to show that the edge itself still counts as not
    // past.
    const float past = std::nextafter(0.707107f, 1.0f);
    struct Row {
        const char* name;
        std::uint16_t scheme;
        std::array<float, 6> in, want;
    };
    // The curve gives 0 up to entry 11 and 255 at 127: a stick at full deflection
    // along one axis keeps 1.0; a pair within the dead zone becomes 0.
    const Row rows[] = {
        {"pair shorter than 0.0002 is left", 0, {0, 0, 0, 0.0001f, 0.0001f, 0}, {0, 0, 0, 0.0001f, 0.0001f, 0}},
        {"pair just longer is reshaped", 0, {0, 0, 0, 0.00015f, 0.00015f, 0}, {0, 0, 0, 0, 0, 0}},
        {"dead zone on slots 0 and 5", 0, {0.05f, 0, 0, 0, 0, -0.06f}, {0, 0, 0, 0, 0, -0.0f}},
        {"full deflection stays full", 0, {1.0f, 0, 0, 0, -1.0f, 0}, {1.0f, 0, 0, 0, -1.0f, 0}},
        {"left stick (0.75, 0.2) snaps", 0, {0, 0.75f, 0.2f, 0, 0, 0}, {0, 1.0f, 0.2f, 0, 0, 0}},
        {"left stick (0.75, 0.72) stays", 0, {0, 0.75f, 0.72f, 0, 0, 0}, {0, 0.75f, 0.72f, 0, 0, 0}},
        {"left stick (−0.2, −0.75) snaps", 0, {0, -0.2f, -0.75f, 0, 0, 0}, {0, -0.2f, -1.0f, 0, 0, 0}},
        {"0.707107 itself is not past", 0, {0, 0.707107f, 0.8f, 0, 0, 0}, {0, 0.707107f, 1.0f, 0, 0, 0}},
        {"the next float is", 0, {0, past, 0.1f, 0, 0, 0}, {0, 1.0f, 0.1f, 0, 0, 0}},
        {"both at 0.707107 stay", 0, {0, 0.707107f, -0.707107f, 0, 0, 0}, {0, 0.707107f, -0.707107f, 0, 0, 0}},
        {"scheme 2 snaps slots 0 and 2", 2, {0.9f, 0.9f, 0.1f, 0, 0, 0.3f}, {1.0f, 0.9f, 0.1f, 0, 0, 0.3f}},
        {"scheme 5 snaps slots 0 and 2", 5, {-0.1f, 0.9f, -0.8f, 0, 0, 0.3f}, {-0.1f, 0.9f, -1.0f, 0, 0, 0.3f}},
        {"scheme 5 still reshapes 3 and 4", 5, {0, 0, 0, 0.05f, 0, 0}, {0, 0, 0, 0, 0, 0}},
        {"scheme 2 leaves slots 0 and 5 unshaped", 2, {0.05f, 0, 0, 0, 0, 0.05f}, {0.05f, 0, 0, 0, 0, 0.05f}},
        {"scheme 7 shapes them", 7, {0.05f, 0, 0, 0, 0, 0.05f}, {0, 0, 0, 0, 0, 0}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Slots past the first six stay 0; the shaping works on the stick slots only.
        ControlSlots in{};
        std::copy(row.in.begin(), row.in.end(), in.begin());
        const ControlSlots out = shape_sticks(in, row.scheme, curve);
        for (std::size_t k = 0; k < 6; ++k)
            EXPECT_EQ(test::bits(out[k]), test::bits(row.want[k])) << "slot " << k << ": " << out[k];
    }
}

// shape_sticks in double precision: the same steps without single rounding.
std::array<double, 6> model_shape(const ControlSlots& in, std::uint16_t scheme, const StickResponse& t) {
    std::array<double, 6> s{};
    for (std::size_t k = 0; k < 6; ++k) s[k] = in[k];
    // Scales both values by one factor, so the length changes and the direction does not. The
    // negated comparison also leaves a pair alone when its length is NaN, before the length could
    // be used as an index.
    const auto reshape = [&](double& a, double& b) {
        const double m = std::sqrt(a * a + b * b);
        if (!(m > 0.0002)) return;  // the threshold as written; no slot lies near it
        // The curve value over 255 is the new length, and dividing by the old length turns it into
        // a factor. A full diagonal of length 1.414 would give index 179 and is held at 128.
        const double f = t[std::min<std::size_t>(static_cast<std::size_t>(m * 127.0), 128)] / 255.0 / m;
        a *= f;
        b *= f;
    };
    // Only when exactly one value is past the edge does that one go to full, keeping its sign; the
    // other stays as it is. With (0.75, 0.2) the result is (1.0, 0.2), and (0.75, 0.72) is left
    // alone.
    const auto snap = [](double& u, double& v) {
        // The single precision constant widened to double, so that values exactly at the edge fall
        // on the same side here as in the tested code.
        const double edge = 0.707107f;
        if (std::fabs(u) <= edge && std::fabs(v) > edge)
            v = std::copysign(1.0, v);
        else if (std::fabs(u) > edge && std::fabs(v) <= edge)
            u = std::copysign(1.0, u);
    };
    reshape(s[3], s[4]);
    // In these two schemes the movement pair is 0 and 2, so slot 0 must not go through the curve
    // together with slot 5.
    if (scheme == 2 || scheme == 5) {
        snap(s[0], s[2]);
        return s;
    }
    reshape(s[0], s[5]);
    snap(s[1], s[2]);
    return s;
}

// The distance in units in the last place between a float and a double.
double ulps(float got, double want) {
    const float near = static_cast<float>(want);
    // The gap between the rounded expected value and the next larger float. At 0 this gap is the
    // smallest float there is, so even a tiny result where 0 is expected counts as an enormous
    // error.
    const float step = std::nextafter(std::fabs(near), std::numeric_limits<float>::infinity()) - std::fabs(near);
    return std::fabs(static_cast<double>(got) - want) / step;
}

TEST(ShapeSticks, MatchesADoublePrecisionModelOverEveryStickPosition) {
    // The shaping runs in single precision, step by step: the magnitude's root,
    // the curve value times 1/255, the division by the magnitude and the
    // product each round once, so a slot may lie up to 4 units in the last
    // place from the exact value (3.3 at worst here; three in four reshaped
    // slots lie within 1).
    // A wrong entry, pairing, sign or snap is off by far more.
    constexpr double TOLERANCE = 4.0;
    const InputMapper mapper = test::pad_mapper();
    double worst = 0.0;
    std::size_t reshaped = 0, within_one = 0;
    // Schemes 2 and 5 take the early return in the model and the others the full path.
    for (const int scheme_number : {0, 2, 4, 5, 6}) {
        const auto scheme = static_cast<std::uint16_t>(scheme_number);
        for (int x = 0; x < 256; ++x) {
            for (int y = 0; y < 256; ++y) {
                const auto bx = static_cast<std::uint8_t>(x), by = static_cast<std::uint8_t>(y);
                // The left stick gets (x, y) and the right one (y, x), so one sweep over 65536
                // byte pairs takes both sticks through each position they can have.
                const ControlSlots in = read_pad_slots(scheme, pad(0, bx, by, by, bx), mapper);
                const ControlSlots got = shape_sticks(in, scheme, mapper.stick);
                const std::array<double, 6> want = model_shape(in, scheme, mapper.stick);
                for (std::size_t k = 0; k < 6; ++k) {
                    const double d = ulps(got[k], want[k]);
                    worst = std::max(worst, d);
                    // Counts only slots the model changed, by curve or snap. Untouched slots match
                    // exactly and would make the share within one unit look better than it is.
                    if (static_cast<double>(in[k]) != want[k]) {
                        ++reshaped;
                        within_one += d <= 1.0 ? 1 : 0;
                    }
                    if (d > TOLERANCE)
                        ADD_FAILURE() << fmt::format("scheme {} bytes ({}, {}) slot {}: {} against {}", scheme, x, y, k,
                                                     got[k], want[k]);
                }
            }
        }
    }
    // The tolerance of 4 alone would let through a result that is slightly off nearly everywhere;
    // more than half of the changed slots must also lie within one unit.
    EXPECT_GT(within_one * 2, reshaped);
    RecordProperty("worst_ulps", fmt::format("{:.3}", worst));
}

TEST(ApproachRate, FollowsHandSteppedSequences) {
    // Every rate here is a whole number of eighths, so each frame is exact. A
    // run lists the rates of its frames in eighths; its last one repeats to
    // the end of the run.
    struct Run {
        float input;
        int frames;
        std::vector<int> eighths;
    };
    struct Case {
        const char* name;
        float base, mul, steps;
        std::vector<Run> runs;
    };
    // Input of 0.05 or less in size gives B at once, 0.95 or more aims at M·B, and what lies
    // between aims at B. The step is (M·B − B)/steps and the limit M·B + B. The step keeps its
    // sign whichever side the target is on, so a rate already beyond its target moves away from it
    // until the limit holds it: with step 3/8 and target 4/8, a rate of 10/8 goes to 13/8 and then
    // 14/8.
    const Case cases[] = {
        // B 4/8, M·B 10/8, step 3/8, limit 14/8; 240 frames from 0.
        {"climbing step",
         0.5f,
         2.5f,
         2.0f,
         {
             {0.5f, 20, {3, 4}},     // climbs and stops at B, crossing it from below
             {1.0f, 20, {7, 10}},    // lands on M·B and stays
             {0.6f, 20, {13, 14}},   // above its target B: runs on to the limit
             {0.03f, 20, {4}},       // at rest: B at once
             {-0.95f, 20, {7, 10}},  // 0.95 is full deflection, either way
             {0.05f, 20, {4}},       // 0.05 is still rest
             {0.9499f, 20, {4}},     // equal to its target: stays
             {-1.0f, 40, {7, 10}},
             {0.051f, 20, {13, 14}},
             {0.0f, 20, {4}},
             {1.0f, 20, {7, 10}},
         }},
        // B 8/8, M·B 4/8, step −1/8, limit 12/8.
        {"falling step",
         1.0f,
         0.5f,
         4.0f,
         {
             {0.0f, 2, {8}},
             {1.0f, 8, {7, 6, 5, 4}},
             {0.5f, 20, {3, 2, 1, 0, -1, -2, -3, -4, -5, -6, -7, -8, -9, -10, -11, -12}},  // away from B
             {-1.0f, 10, {-12}},  // below its target M·B, stepping down: held by the limit
             {0.01f, 5, {8}},
         }},
        // B −4/8, M·B −8/8, step −1/8; the limit (−12/8) is not positive, so none applies.
        {"negative base",
         -0.5f,
         2.0f,
         4.0f,
         {
             {1.0f, 10, {-1, -2, -3, -4, -5, -6, -7, -8}},
             {0.5f, 10, {-9, -10, -11, -12, -13, -14, -15, -16, -17, -18}},
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The rate carries from run to run, so each run starts where the last one ended and the
        // order of the runs is part of the case.
        float rate = 0.0f;
        int frame = 0;
        for (const Run& run : c.runs) {
            for (int k = 0; k < run.frames; ++k, ++frame) {
                rate = approach_rate(rate, run.input, c.base, c.mul, c.steps);
                const int want =
                    run.eighths[std::min<std::size_t>(static_cast<std::size_t>(k), run.eighths.size() - 1)];
                // Compares bits, as the sums are exact, and stops at the first wrong frame because
                // the later ones build on it.
                ASSERT_EQ(test::bits(rate), test::bits(static_cast<float>(want) / 8.0f))
                    << "frame " << frame << " input " << run.input << ": " << rate * 8.0f << " eighths";
            }
        }
        // Ten runs of 20 frames and one of 40. This catches an edit to the runs that changes the
        // length of the case.
        if (std::string_view(c.name) == "climbing step") {
            EXPECT_EQ(frame, 240);
        }
    }
}

TEST(ApproachRate, WithoutAStepCountGivesTheTarget) {
    struct Row {
        const char* name;
        float rate, input, base, mul, steps, want;
    };
    // A step count that is 0, negative or NaN gives no usable step, so the rate jumps to its
    // target: M·B at full deflection, B otherwise. In the last row (2.0 − 0.5)/1e-39 is 1.5e39,
    // more than a float can hold, and the target 0.5 · 4 = 2.0 is taken as well.
    const Row rows[] = {
        {"zero tunables", 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f},
        {"no steps, full deflection", 0.2f, 1.0f, 0.5f, 2.0f, 0.0f, 1.0f},
        {"no steps, part deflection", 0.2f, 0.5f, 0.5f, 2.0f, 0.0f, 0.5f},
        {"negative steps", 0.2f, 1.0f, 0.5f, 2.0f, -3.0f, 1.0f},
        {"NaN steps", 0.2f, 1.0f, 0.5f, 2.0f, NAN_F, 1.0f},
        {"a step too large to hold", 0.2f, 1.0f, 0.5f, 4.0f, 1e-39f, 2.0f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(approach_rate(row.rate, row.input, row.base, row.mul, row.steps), row.want);
    }
}

// Passes the floats of the controls and the rates and offsets kept in the mapper to f. A float
// left out of this list goes unchecked, so a new member has to be added by hand.
template <class F>
void for_each_float(const PlayerControl& c, const InputMapper& m, F&& f) {
    for (const float v : {c.move[0], c.move[1], c.turn, c.look, c.aim_axis, c.digital_axis, m.turn_speed, m.look_speed,
                          m.aim_turn_speed, m.aim_look_speed, m.aim_yaw_offset, m.aim_pitch_offset})
        f(v);
    for (const float v : c.slots) f(v);
}

TEST(AnalogInput, ZeroTunablesGiveFiniteControlsAndNoTurn) {
    // A pad used before any tuning value was read: every value 0.
    for (std::uint16_t scheme = 0; scheme < 8; ++scheme) {
        for (const bool aim : {false, true}) {
            SCOPED_TRACE(fmt::format("scheme {}, aiming {}", scheme, aim));
            InputMapper mapper = test::pad_mapper(scheme);
            // The aim words from the last column of SCHEME_WORDS; scheme 6 is the one that
            // differs.
            const auto aim_word = static_cast<std::uint16_t>(scheme == 6 ? 0x0002 : 0x0004);
            // Several frames on one mapper, since a value that is not finite could first arise in
            // the stored rates or offsets and reach the controls a frame later.
            for (int frame = 0; frame < 10; ++frame) {
                const PlayerControl c =
                    map_analog_input(mapper, pad(aim ? aim_word : 0, 0, 255, 255, 0), TuningTable{}, 1.0f, false);
                EXPECT_EQ(c.aiming, aim);
                for_each_float(c, mapper, [](float v) { EXPECT_TRUE(std::isfinite(v)) << v; });
                EXPECT_EQ(c.turn, 0.0f);
                EXPECT_EQ(c.look, 0.0f);
            }
        }
    }
}

constexpr float HALF_PI_F = 1.5707964f;

TEST(AnalogInput, AimingWalksTheCrosshairToTheBoxEdgeThenTurnsTheView) {
    // Right stick full right: slot 3 is 1.0, sx 0.125, dx 0.8 · 0.125 = 0.1.
    // The aim turn rate steps by (2 · 0.05 − 0.05)/20 toward 0.05 and stops there.
    InputMapper mapper = test::pad_mapper();
    const TuningTable tuning = test::pad_tuning();
    const PadState aim_right = pad(0x0004, AXIS_REST, AXIS_REST, 255);
    // A step that would leave the box is refused whole and not cut to fit: the offset goes 0.1,
    // 0.2 and stays there, although the edge is at 0.296. From frame 3 on the stick turns the view
    // instead, at a rate that grows by 0.0025 and reaches 0.05 on frame 22.
    for (int frame = 1; frame <= 40; ++frame) {
        SCOPED_TRACE(fmt::format("frame {}", frame));
        const PlayerControl c = map_analog_input(mapper, aim_right, tuning, 1.0f, false);
        EXPECT_TRUE(c.aiming);
        if (frame <= 2) {
            EXPECT_FLOAT_EQ(mapper.aim_yaw_offset, 0.1f * static_cast<float>(frame));
            // Inside the box the view turns with the crosshair's step of this frame, not with a
            // rate, so the aim turn rate is still at rest.
            EXPECT_FLOAT_EQ(c.turn, 0.1f * -0.76966f);
            EXPECT_EQ(mapper.aim_turn_speed, 0.0f);
        } else {
            EXPECT_FLOAT_EQ(mapper.aim_yaw_offset, 0.2f);  // 0.3 would be past 0.296
            const float rate = std::min(0.0025f * static_cast<float>(frame - 2), 0.05f);
            EXPECT_FLOAT_EQ(mapper.aim_turn_speed, rate);
            EXPECT_FLOAT_EQ(c.turn, 0.125f * rate * -HALF_PI_F);
        }
        EXPECT_EQ(mapper.aim_pitch_offset, 0.0f);
        EXPECT_EQ(c.look, 0.0f);
        EXPECT_EQ(mapper.turn_speed, 0.0f);  // the rate of not aiming rests
    }
    EXPECT_EQ(mapper.aim_turn_speed, 0.05f);  // exactly its base, never beyond

    // Right stick full down: slot 4 is −1.0, dy = 0.6 · −1 · 0.125 = −0.075; the
    // fifth step would reach −0.45, past −0.4.
    InputMapper down = test::pad_mapper();
    // Five steps of −0.075 reach −0.375. Frame 6 would reach −0.45 and is refused, and from there
    // the look rate grows by 0.00125 a frame.
    for (int frame = 1; frame <= 8; ++frame) {
        SCOPED_TRACE(fmt::format("pitch frame {}", frame));
        const PlayerControl c =
            map_analog_input(down, pad(0x0004, AXIS_REST, AXIS_REST, AXIS_REST, 255), tuning, 1.0f, false);
        if (frame <= 5) {
            EXPECT_FLOAT_EQ(down.aim_pitch_offset, -0.075f * static_cast<float>(frame));
            EXPECT_FLOAT_EQ(c.look, -0.075f * 0.57724f / HALF_PI_F);
        } else {
            EXPECT_FLOAT_EQ(down.aim_pitch_offset, -0.375f);
            const float rate = 0.00125f * static_cast<float>(frame - 5);  // (1.5 · 0.04 − 0.04)/16
            EXPECT_FLOAT_EQ(down.aim_look_speed, rate);
            EXPECT_FLOAT_EQ(c.look, -0.125f * rate);
        }
        EXPECT_EQ(c.turn, 0.0f);
    }

    // Letting go of aim halves both offsets every frame and turns with the stick again.
    const float yaw = mapper.aim_yaw_offset;
    for (int frame = 1; frame <= 3; ++frame) {
        const PlayerControl c = map_analog_input(mapper, pad(0), tuning, 1.0f, false);
        EXPECT_FALSE(c.aiming);
        EXPECT_EQ(mapper.aim_yaw_offset, std::ldexp(yaw, -frame));
    }
    const float pitch = down.aim_pitch_offset;
    map_analog_input(down, pad(0), tuning, 1.0f, false);
    EXPECT_EQ(down.aim_pitch_offset, pitch * 0.5f);
}

TEST(AnalogInput, ZoomAndFineAimSlowOnlyTheTurnPastTheBoxEdge) {
    struct Row {
        float zoom;
        bool fine;
        float yaw_factor, pitch_factor;
    };
    // The factors apply to the rate past the box edge: zoom divides both axes, and fine aim
    // multiplies yaw by 0.4 and pitch by 0.7. Zoom 4 with fine aim gives 0.7/4 = 0.175 for pitch.
    const Row rows[] = {
        {1.0f, false, -HALF_PI_F, 1.0f},
        {2.0f, false, -HALF_PI_F / 2.0f, 0.5f},
        {1.0f, true, -0.4f * HALF_PI_F, 0.7f},
        {4.0f, true, -0.4f * HALF_PI_F / 4.0f, 0.7f / 4.0f},
    };
    const TuningTable tuning = test::pad_tuning();
    for (const Row& row : rows) {
        SCOPED_TRACE(fmt::format("zoom {} fine {}", row.zoom, row.fine));
        InputMapper mapper = test::pad_mapper();
        // Up and right at once: both slots about 0.7 after shaping, inside the box for a few frames.
        const PadState corner = pad(0x0004, AXIS_REST, AXIS_REST, 255, 0);
        PlayerControl c;
        float yaw_before = 0.0f;
        // Runs until a frame leaves the yaw offset unchanged, the sign that its step was refused
        // at the edge. With a step near 0.071 that takes four frames inside and a fifth that
        // stays. Within the box the turn must match the same factor in each row, whatever the zoom
        // or fine aim.
        do {
            yaw_before = mapper.aim_yaw_offset;
            c = map_analog_input(mapper, corner, tuning, row.zoom, row.fine);
            if (mapper.aim_yaw_offset != yaw_before) {
                EXPECT_FLOAT_EQ(c.turn, (mapper.aim_yaw_offset - yaw_before) * -0.76966f);
            }
        } while (mapper.aim_yaw_offset != yaw_before);
        const float sx = c.slots[3] * 0.125f;
        EXPECT_FLOAT_EQ(c.turn, sx * mapper.aim_turn_speed * row.yaw_factor);
        // Pitch moves more slowly, by about 0.053 toward 0.4, and gets to its edge later than yaw.
        // Ten more frames are enough to carry it there and start the look rate.
        for (int k = 0; k < 10; ++k) c = map_analog_input(mapper, corner, tuning, row.zoom, row.fine);
        EXPECT_FLOAT_EQ(c.look, c.slots[4] * 0.125f * mapper.aim_look_speed * row.pitch_factor);
        // With a rate of 0 the comparison above would hold for any factor.
        EXPECT_NE(mapper.aim_look_speed, 0.0f);
    }
}

TEST(AnalogInput, AHeldButtonStepsOrPressesOnlyOnItsFirstFrame) {
    struct Frame {
        std::uint16_t buttons;
        std::int8_t step_16_15, step_11_10;
        bool pressed7;
        float digital;
    };
    // Scheme 0: 16 is 0x2001, 15 is 0x8000, 11 is 0x1000, 10 is 0x4000, 7 is 0x0010, 8 is 0x0040.
    const Frame frames[] = {
        {0x2000, 1, 0, false, 0.0f},  {0x2000, 0, 0, false, 0.0f},  // held: once
        {0x2001, 1, 0, false, 0.0f},                                // the mask's other bit is new
        {0x0000, 0, 0, false, 0.0f},  {0xA000, 1, 0, false, 0.0f},  // both new: 16 wins
        {0x8000, 0, 0, false, 0.0f},                                // 15 was already held
        {0x0000, 0, 0, false, 0.0f},  {0x8000, -1, 0, false, 0.0f},
        {0x5000, 0, 1, false, 0.0f},  // 11 and 10 new: 11 wins
        {0x4000, 0, 0, false, 0.0f},  {0x0000, 0, 0, false, 0.0f},
        {0x4000, 0, -1, false, 0.0f}, {0x0010, 0, 0, true, 1.0f},
        {0x0010, 0, 0, false, 1.0f},  // pressed once, held on the axis
        {0x0050, 0, 0, false, 0.0f},  // 7 and 8 cancel on the axis
    };
    InputMapper mapper = test::pad_mapper();
    int n = 0;
    for (const Frame& f : frames) {
        SCOPED_TRACE(fmt::format("frame {} buttons {:#06x}", n++, f.buttons));
        const PlayerControl c = map_analog_input(mapper, pad(f.buttons), test::pad_tuning(), 1.0f, false);
        EXPECT_EQ(c.step_16_15, f.step_16_15);
        EXPECT_EQ(c.step_11_10, f.step_11_10);
        EXPECT_EQ(c.action7_pressed, f.pressed7);
        EXPECT_EQ(c.digital_axis, f.digital);
        // The whole button word is stored, not just bits that had an effect; the next frame is
        // compared with it.
        EXPECT_EQ(mapper.previous_buttons, f.buttons);
    }
    // Scheme 5's modifier keeps a new press of 7 from counting.
    InputMapper five = test::pad_mapper(5);
    EXPECT_FALSE(map_analog_input(five, pad(0x0014), test::pad_tuning(), 1.0f, false).action7_pressed);
    // A frame with nothing down, so that 0x0010 counts as new again. Without it the button would
    // still be held from the call above and give no press.
    map_analog_input(five, pad(0), test::pad_tuning(), 1.0f, false);
    EXPECT_TRUE(map_analog_input(five, pad(0x0010), test::pad_tuning(), 1.0f, false).action7_pressed);
}

TEST(AnalogInput, InvertLookFlipsSlotsFourAndFiveAndEverySlotIsClamped) {
    const TuningTable tuning = test::pad_tuning();
    const PadState up_right = pad(0, AXIS_REST, AXIS_REST, 200, 10);
    // Two mappers, because each call advances the stored rates; sharing one would give the second
    // call a different state.
    InputMapper plain = test::pad_mapper(), inverted = test::pad_mapper();
    inverted.invert_look = true;
    for (int frame = 0; frame < 5; ++frame) {
        const PlayerControl a = map_analog_input(plain, up_right, tuning, 1.0f, false);
        const PlayerControl b = map_analog_input(inverted, up_right, tuning, 1.0f, false);
        for (std::size_t k = 0; k < CONTROL_SLOT_COUNT; ++k)
            EXPECT_EQ(b.slots[k], k == 4 || k == 5 ? -a.slots[k] : a.slots[k]) << "slot " << k;
        // Makes sure the flip is tested on a value that is not 0, where a missing sign change
        // would not show.
        EXPECT_NE(a.slots[5], 0.0f);
        EXPECT_EQ(b.look, -a.look);
        EXPECT_EQ(b.turn, a.turn);
    }

    // Scheme 6: the left shoulder adds 1 to slot 1 (RX hard left: 0.9921875); the
    // left stick hard up keeps the pair out of the snap. Button slots hold their bits.
    InputMapper six = test::pad_mapper(6);
    // Slot 1 becomes 0.9921875 + 1 and is clamped to 1. Slot 2 is 0.9921875 from the left stick,
    // so both are past the snap edge and neither is snapped; move[0] still reading 0.9921875 and
    // not 1.0 proves it.
    const PlayerControl c = map_analog_input(six, pad(0x0004 | 0x2000 | 0x0100, AXIS_REST, 0, 0), tuning, 1.0f, false);
    EXPECT_EQ(c.slots[1], 1.0f);
    EXPECT_EQ(c.move[1], 1.0f);
    EXPECT_EQ(c.move[0], 0.9921875f);
    EXPECT_EQ(c.slots[11], 1.0f);  // 0x2000
    EXPECT_EQ(c.slots[13], 1.0f);  // 0x0100
    // The d-pad bit 0x2000 serves action 11 in this scheme and also the direction slot, so one
    // button fills both.
    EXPECT_EQ(c.slots[29], 1.0f);
}

TEST(AnalogInput, AScriptedPadKeepsEveryValueInItsRange) {
    const TuningTable tuning = test::pad_tuning();
    for (const int scheme_number : {0, 5, 6}) {
        const auto scheme = static_cast<std::uint16_t>(scheme_number);
        SCOPED_TRACE(fmt::format("scheme {}", scheme));
        // Kept for the whole run, so offsets and rates build up over 600 frames as they would in
        // play, and an error that only adds up slowly has time to show.
        InputMapper mapper = test::pad_mapper(scheme);
        bool turned = false, aimed = false;
        for (std::uint32_t frame = 0; frame < 600; ++frame) {
            const test::PadFrame in = test::scripted_pad(frame);
            const PlayerControl c = map_analog_input(mapper, in.pad, tuning, in.zoom, in.fine_aim);
            // Written as a range that must hold, so a NaN fails it as well.
            for (const float v : c.slots) ASSERT_TRUE(v >= -1.0f && v <= 1.0f) << "frame " << frame << ": " << v;
            for_each_float(c, mapper, [&](float v) { ASSERT_TRUE(std::isfinite(v)) << "frame " << frame; });
            ASSERT_LE(std::fabs(mapper.aim_yaw_offset), 0.296f);
            ASSERT_LE(std::fabs(mapper.aim_pitch_offset), 0.4f);
            // The limit of approach_rate, M·B + B, for a base of 0.03 and a multiplier of 2.5:
            // 0.105.
            ASSERT_LE(std::fabs(mapper.turn_speed), 0.03f * 2.5f + 0.03f);
            turned = turned || c.turn != 0.0f;
            aimed = aimed || c.aiming;
        }
        // The bounds above would also hold for a pad that does nothing, so the run must have
        // turned and aimed at least once.
        EXPECT_TRUE(turned);
        EXPECT_TRUE(aimed);
    }
}

}  // namespace
}  // namespace gw::player
