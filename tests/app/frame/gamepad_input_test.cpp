// The gamepad's events turned into the console pad's word, and the stick
// mapping's record merged into the tick's input, field by field, on a
// scripted reader.
#include "app/frame/gamepad_input.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "support/platform/scripted_gamepad.hpp"

namespace gw::app {
namespace gamepad_input_test {

using platform::PadAxis;
using platform::PadButton;
using platform::PadEvent;

// The event factories are static members, so their addresses are plain function pointers and the
// rows can write pressed(PadButton::South) without an object. auto can deduce the type only while
// each factory has a single overload.
constexpr auto pressed = &PadEvent::button_pressed;
constexpr auto released = &PadEvent::button_released;
constexpr auto moved = &PadEvent::axis_changed;

// Fills in the one table create insists on and leaves the tuning missing, which create accepts and
// replaces with zeros.
ActionElfTables stick_tables() {
    ActionElfTables t;
    t.stick_mapping = StickResponse{};
    return t;
}

// Hands back the input together with a raw pointer to the reader inside it, so that a test can
// queue events later. Moving the unique_ptr does not move the reader, so pad stays valid for as
// long as the returned input keeps its reader. The optional is dereferenced unchecked: create has
// both things it needs here.
GamepadInput scripted(test::ScriptedGamepad*& pad) {
    auto reader = std::make_unique<test::ScriptedGamepad>();
    pad = reader.get();
    return *GamepadInput::create(std::move(reader), stick_tables());
}

// The word of buttons, right x, right y, left x, left y and the connected bit.
constexpr std::uint64_t word(std::uint16_t buttons, std::uint8_t rx, std::uint8_t ry, std::uint8_t lx, std::uint8_t ly,
                             bool connected = true) {
    // Each part is widened to 64 bits before its shift; a byte would otherwise be promoted to int,
    // and shifting that by 32 or more is undefined. A connected pad at rest gives
    // 0x00017F7F7F7F0000: the connected bit at 48, four centre bytes of 127 (0x7F) and no buttons.
    return std::uint64_t{buttons} | std::uint64_t{rx} << 16 | std::uint64_t{ry} << 24 | std::uint64_t{lx} << 32 |
           std::uint64_t{ly} << 40 | std::uint64_t{connected ? 1u : 0u} << 48;
}

TEST(GamepadPoll, EventsGiveThePadWord) {
    // The row that uses this pushes the axis to 1.0 first. The expected 127 therefore shows that
    // NaN recentres the stick; ignoring the event would leave 254.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Row {
        const char* name;
        std::vector<PadEvent> events;
        std::uint64_t want;
    };
    // A stick byte is v * 127 + 127 after clamping v to -1..1, rounded: 0.5 gives 190.5 and so
    // 191, -0.5 gives 63.5 and so 64. Vertical axes are negated first, which is why RightY at 7.0
    // ends at 0. The d-pad bits are 0x1000 up, 0x2000 right, 0x4000 down and 0x8000 left; DPadY at
    // 0 clears the up and down bits and leaves left alone. Triggers and d-pad axes must be
    // strictly past one half to count.
    const std::vector<Row> rows = {
        {"nothing yet: released, centred, not connected", {}, word(0, 127, 127, 127, 127, false)},
        {"a connect", {PadEvent::connected()}, word(0, 127, 127, 127, 127)},
        {"half right rounds up, half left too",
         {PadEvent::connected(), moved(PadAxis::LeftX, 0.5f), moved(PadAxis::RightX, -0.5f)},
         word(0, 64, 127, 191, 127)},
        {"the ends, and past them",
         {moved(PadAxis::LeftX, 1.0f), moved(PadAxis::RightX, -1.0f), moved(PadAxis::RightY, 7.0f)},
         word(0, 0, 0, 254, 127, false)},
        {"up is negated to 0, down to 254",
         {moved(PadAxis::LeftY, 1.0f), moved(PadAxis::RightY, -1.0f)},
         word(0, 127, 254, 127, 0, false)},
        {"a value that is no number rests",
         {moved(PadAxis::LeftX, 1.0f), moved(PadAxis::LeftX, nan)},
         word(0, 127, 127, 127, 127, false)},
        {"the face buttons by position, repeats set, values change nothing",
         {pressed(PadButton::South), PadEvent::button_repeated(PadButton::East), pressed(PadButton::West),
          pressed(PadButton::North), PadEvent::button_value(PadButton::Start, 1.0f)},
         word(0x0040 | 0x0020 | 0x0080 | 0x0010, 127, 127, 127, 127, false)},
        {"shoulders, sticks, back, start, d-pad buttons",
         {pressed(PadButton::LeftShoulder), pressed(PadButton::RightShoulder), pressed(PadButton::LeftStick),
          pressed(PadButton::RightStick), pressed(PadButton::Back), pressed(PadButton::Start),
          pressed(PadButton::DPadUp), pressed(PadButton::DPadDown), pressed(PadButton::DPadLeft),
          pressed(PadButton::DPadRight)},
         word(0x0004 | 0x0008 | 0x0200 | 0x0400 | 0x0100 | 0x0800 | 0xF000, 127, 127, 127, 127, false)},
        {"the other buttons hold no bit",
         {pressed(PadButton::LeftTrigger), pressed(PadButton::RightTrigger), pressed(PadButton::Mode),
          pressed(PadButton::Other)},
         word(0, 127, 127, 127, 127, false)},
        {"a release clears",
         {pressed(PadButton::South), pressed(PadButton::East), released(PadButton::South)},
         word(0x0020, 127, 127, 127, 127, false)},
        {"a trigger at exactly half is not held; past it, it is",
         {moved(PadAxis::LeftTrigger, 0.5f), moved(PadAxis::RightTrigger, 0.51f)},
         word(0x0002, 127, 127, 127, 127, false)},
        {"a trigger let go clears its bit",
         {moved(PadAxis::LeftTrigger, 1.0f), moved(PadAxis::LeftTrigger, 0.2f)},
         word(0, 127, 127, 127, 127, false)},
        {"a d-pad axis at 0 clears what the d-pad buttons set",
         {pressed(PadButton::DPadUp), pressed(PadButton::DPadDown), pressed(PadButton::DPadLeft),
          moved(PadAxis::DPadY, 0.0f)},
         word(0x8000, 127, 127, 127, 127, false)},
        {"d-pad axes past half: up negative, left negative",
         {moved(PadAxis::DPadY, -0.6f), moved(PadAxis::DPadX, 0.6f)},
         word(0x1000 | 0x2000, 127, 127, 127, 127, false)},
        {"d-pad axes at half set nothing",
         {moved(PadAxis::DPadY, 0.5f), moved(PadAxis::DPadX, -0.5f)},
         word(0, 127, 127, 127, 127, false)},
        {"a disconnect releases and centres everything",
         {PadEvent::connected(), pressed(PadButton::South), moved(PadAxis::LeftX, 1.0f),
          moved(PadAxis::RightTrigger, 1.0f), PadEvent::disconnected()},
         word(0, 127, 127, 127, 127, false)},
        {"two pads feed one state",
         {PadEvent::connected(), PadEvent::connected(), pressed(PadButton::South), moved(PadAxis::LeftX, -1.0f),
          pressed(PadButton::East), moved(PadAxis::RightY, 0.5f)},
         word(0x0040 | 0x0020, 127, 64, 0, 127)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row starts from a fresh input, because held buttons and stick positions carry over
        // from one poll to the next.
        test::ScriptedGamepad* pad = nullptr;
        GamepadInput input = scripted(pad);
        pad->events.assign(row.events.begin(), row.events.end());
        EXPECT_EQ(input.poll(), row.want);
        // One poll has to apply the whole queue in order; an event left behind would reach the
        // word a tick late.
        EXPECT_TRUE(pad->events.empty());  // drained
    }
}

// The byte's rounding against the library's round, over a fine sweep of the
// travel and the floats next to every half.
TEST(GamepadPoll, StickBytesRoundHalvesAwayFromZero) {
    // The reference result. After the clamp the sum lies in 0..254, so std::round, which sends
    // halves away from zero, sends them upwards here: -0.5 gives 63.5 and then 64.
    const auto library = [](float v) {
        return static_cast<int>(std::round(std::clamp(v, -1.0f, 1.0f) * 127.0f + 127.0f));
    };
    // With a power of two as the step count each v is an exact multiple of 2^-17, and both ends,
    // -1 and 1, are hit exactly.
    constexpr int STEPS = 1 << 18;
    for (int i = 0; i <= STEPS; ++i) {
        const float v = -1.0f + 2.0f * static_cast<float>(i) / static_cast<float>(STEPS);
        ASSERT_EQ(stick_byte(v), library(v)) << v;
    }
    // Between the 255 bytes 0..254 lie 254 rounding points. half solves v * 127 + 127 = b + 0.5;
    // for b = 0 that is -126.5 / 127, about -0.996.
    for (int b = 0; b < 254; ++b) {
        const float half = (static_cast<float>(b) + 0.5f - 127.0f) / 127.0f;
        // The floats just below and just above the half are where a shortcut for rounding would
        // first differ from the library. The targets -2 and 2 lie outside the range of half, so
        // the two steps go down and up for every b.
        for (const float v : {std::nextafter(half, -2.0f), half, std::nextafter(half, 2.0f)})
            ASSERT_EQ(stick_byte(v), library(v)) << v;
    }
}

TEST(GamepadPoll, AHeldButtonIsNewAgainAfterADisconnect) {
    test::ScriptedGamepad* pad = nullptr;
    GamepadInput input = scripted(pad);
    pad->events = {PadEvent::connected(), pressed(PadButton::South)};
    // No poll() comes first: take_new_buttons reads the queued events itself. The second call
    // finds South still held and reports nothing, since the bit was already reported.
    EXPECT_EQ(input.take_new_buttons(), 0x0040);
    EXPECT_EQ(input.take_new_buttons(), 0);
    pad->events = {PadEvent::disconnected()};
    EXPECT_EQ(input.take_new_buttons(), 0);
    // With no previous bits left over, the same button pressed after the reconnect counts as new.
    // A remembered 0x0040 would hide that press.
    EXPECT_EQ(input.pad.previous, 0);
    pad->events = {PadEvent::connected(), pressed(PadButton::South)};
    EXPECT_EQ(input.take_new_buttons(), 0x0040);
}

TEST(GamepadInputCreate, NeedsAReaderAndTheStickTableAndZerosAMissingTuning) {
    // A missing reader or a missing stick table makes create return an empty optional, whereas a
    // missing tuning does not.
    EXPECT_FALSE(GamepadInput::create(nullptr, stick_tables()));
    EXPECT_FALSE(GamepadInput::create(std::make_unique<test::ScriptedGamepad>(), ActionElfTables{}));

    ActionElfTables tables = stick_tables();
    // A value unlike the default table's, so the comparison below shows that the given table was
    // taken over.
    tables.stick_mapping->fill(9);
    std::optional<GamepadInput> made = GamepadInput::create(std::make_unique<test::ScriptedGamepad>(), tables);
    ASSERT_TRUE(made);
    EXPECT_EQ(made->stick_mapping.stick, *tables.stick_mapping);
    EXPECT_EQ(made->stick_mapping.turn_speed, 0.0f);
    EXPECT_EQ(made->stick_mapping.previous_buttons, 0);
    EXPECT_EQ(made->tuning.Plr_AimSpeed_X, 0.0f);
    EXPECT_EQ(made->pad, ConsolePad{});

    // The same tables with a tuning present: its value now comes through in place of the zero.
    tables.tuning = TuningTable{};
    tables.tuning->Plr_AimSpeed_X = 3.0f;
    made = GamepadInput::create(std::make_unique<test::ScriptedGamepad>(), tables);
    EXPECT_EQ(made->tuning.Plr_AimSpeed_X, 3.0f);
}

TEST(GamepadMerge, EveryFlagLandsOnItsOwnByte) {
    // Connected but at rest, so the pad itself adds no direction and no tail byte, and whatever
    // changes in the tick comes from the flag.
    const ConsolePad pad{.connected = true};
    for (const FlagPlace& place : MERGED_FLAGS) {
        SCOPED_TRACE(place.byte);
        player::PlayerControl m;
        m.*place.flag = true;
        sim::TickInput r;
        merge_control(r, m, pad);
        sim::TickInput want;
        want.button_bytes[place.byte] = 1;
        // Comparing the whole record catches a flag that lands on the wrong byte as well as one
        // that touches a second byte.
        EXPECT_EQ(r, want);
        // ORed: a byte the keyboard set stays set without the flag.
        sim::TickInput kept;
        kept.button_bytes[place.byte] = 1;
        merge_control(kept, player::PlayerControl{}, pad);
        EXPECT_EQ(kept, want);
    }
}

// Stores the float's bits, low byte first, in bytes 4 to 7 of the tick. 1.0f is 0x3F800000, so the
// bytes are 00 00 80 3F. Shifting the bits out makes the order independent of the host.
sim::TickInput vertical(float v) {
    sim::TickInput in;
    const auto b = std::bit_cast<std::uint32_t>(v);
    for (std::size_t i = 0; i < 4; ++i) in.bytes[4 + i] = static_cast<std::uint8_t>(b >> (8 * i));
    return in;
}

// Each row's set prepares the mapping's record, the tick and the pad; its want edits a default
// tick into the expected result. The lambdas capture nothing, which is what lets them convert to
// the plain function pointers in Row.
TEST(GamepadMerge, FieldsByTheirRules) {
    struct Row {
        const char* name;
        void (*set)(player::PlayerControl&, sim::TickInput&, ConsolePad&);
        void (*want)(sim::TickInput&);
    };
    const Row rows[] = {
        {"move summed and clamped, look summed without a clamp",
         [](player::PlayerControl& m, sim::TickInput& r, ConsolePad&) {
             // The sums are 0.75 + 0.5 = 1.25, clamped to 1.0, and -0.5 - 0.25 = -0.75. Turn and
             // look go into the last two analog values unclamped: 1.0 + 1.5 = 2.5 and -0.5 - 2.0 =
             // -2.5.
             m.move = {0.75f, -0.5f};
             m.turn = 1.5f;
             m.look = -2.0f;
             r.analog = {0.5f, -0.25f, 1.0f, -0.5f};
         },
         [](sim::TickInput& w) {
             w.analog = {1.0f, -0.75f, 2.5f, -2.5f};
         }},
        {"the digital axis replaces the vertical axis",
         [](player::PlayerControl& m, sim::TickInput& r, ConsolePad&) {
             // Opposite values tell replacing from adding: a sum would come out as 0.
             m.digital_axis = -1.0f;
             r = vertical(1.0f);
         },
         [](sim::TickInput& w) { w = vertical(-1.0f); }},
        {"a digital axis of 0 leaves the keyboard's",
         [](player::PlayerControl&, sim::TickInput& r, ConsolePad&) { r = vertical(1.0f); },
         [](sim::TickInput& w) { w = vertical(1.0f); }},
        {"steps are taken where the tick has none",
         [](player::PlayerControl& m, sim::TickInput& r, ConsolePad&) {
             // A step is stored as a signed byte in the low half of its field, so -1 becomes 0xFF.
             // The high byte, here 0x01, must survive, which gives 0x01FF.
             m.step_16_15 = -1;
             m.step_11_10 = 1;
             r.buttons = 0x0100;  // the G request
         },
         [](sim::TickInput& w) {
             w.buttons = 0x01FF;
             w.word = 0x0001;
         }},
        {"the keyboard's steps win",
         [](player::PlayerControl& m, sim::TickInput& r, ConsolePad&) {
             m.step_16_15 = -1;
             m.step_11_10 = 1;
             // Both low bytes are already non-zero, so neither of the mapping's steps is written,
             // although their signs differ from the ones here.
             r.buttons = 0x0001;
             r.word = 0x00FF;
         },
         [](sim::TickInput& w) {
             w.buttons = 0x0001;
             w.word = 0x00FF;
         }},
        {"directions from the d-pad",
         [](player::PlayerControl&, sim::TickInput& r, ConsolePad& p) {
             // Up (0x1000) becomes 0x0100 and left (0x8000) becomes 0x0400 in the word. With the
             // keyboard's 0x0800 the result is 0x0D00; opposite directions do not cancel.
             p.buttons = 0x1000 | 0x8000;
             r.word = 0x0800;  // right from the keyboard stays
         },
         [](sim::TickInput& w) { w.word = 0x0D00; }},
        {"directions from the left stick past half",
         [](player::PlayerControl&, sim::TickInput&, ConsolePad& p) {
             // (254 - 127) / 128 is about 0.99, past one half on both axes. A large y byte means
             // down, so the result is right 0x0800 plus down 0x0200.
             p.left_x = 254;
             p.left_y = 254;
         },
         [](sim::TickInput& w) { w.word = 0x0A00; }},
        {"the left stick at half of its byte range sets nothing",
         [](player::PlayerControl&, sim::TickInput&, ConsolePad& p) {
             p.left_x = 63;  // (63 - 127) / 128 = -0.5
             // (191 - 127) / 128 = 0.5 exactly, the same limit from the other side.
             p.left_y = 191;
         },
         [](sim::TickInput&) {}},
        {"the right stick steers no direction",
         [](player::PlayerControl&, sim::TickInput&, ConsolePad& p) { p.right_x = 0; }, [](sim::TickInput&) {}},
        {"the mapper's weapon request is taken",
         [](player::PlayerControl& m, sim::TickInput& r, ConsolePad&) {
             m.filled_elsewhere_choice = 7;
             // A weapon id without its request byte does not count as a request, so the mapping's
             // 7 replaces the 3.
             r.button_bytes[sim::TickInput::WEAPON_ID] = 3;
         },
         [](sim::TickInput& w) {
             w.button_bytes[sim::TickInput::WEAPON_REQUEST] = 1;
             w.button_bytes[sim::TickInput::WEAPON_ID] = 7;
         }},
        {"the tick's own request stays",
         [](player::PlayerControl& m, sim::TickInput& r, ConsolePad&) {
             m.filled_elsewhere_choice = 7;
             // Here the request byte is set, and that alone keeps the tick's id 3 against the
             // mapping's 7.
             r.button_bytes[sim::TickInput::WEAPON_REQUEST] = 1;
             r.button_bytes[sim::TickInput::WEAPON_ID] = 3;
         },
         [](sim::TickInput& w) {
             w.button_bytes[sim::TickInput::WEAPON_REQUEST] = 1;
             w.button_bytes[sim::TickInput::WEAPON_ID] = 3;
         }},
        {"Cross and Triangle hold Enter and Backspace",
         [](player::PlayerControl&, sim::TickInput&, ConsolePad& p) { p.buttons = 0x0040 | 0x0010; },
         [](sim::TickInput& w) {
             // The first tail byte follows button bit 0x0040 and the second follows 0x0010.
             w.tail = {1, 1};
         }},
        {"Circle and Square hold neither",
         [](player::PlayerControl&, sim::TickInput& r, ConsolePad& p) {
             p.buttons = 0x0020 | 0x0080;
             // The byte set beforehand has to survive: the pad adds to the tail and does not clear
             // it.
             r.tail = {0, 1};
         },
         [](sim::TickInput& w) {
             w.tail = {0, 1};
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        player::PlayerControl m;
        sim::TickInput r;
        ConsolePad pad{.connected = true};
        // The row changes the pad as well, so it has to run before merge_control reads the three
        // records.
        row.set(m, r, pad);
        sim::TickInput want;
        row.want(want);
        merge_control(r, m, pad);
        EXPECT_EQ(r, want);
    }
}

TEST(GamepadMerge, WithoutAConnectedPadNothingChanges) {
    test::ScriptedGamepad* pad = nullptr;
    GamepadInput input = scripted(pad);
    pad->events = {pressed(PadButton::South), moved(PadAxis::LeftY, 1.0f)};
    sim::TickInput in;
    // A non-zero start value makes an untouched tick distinguishable from one that was reset.
    in.analog[0] = 0.5f;
    const sim::TickInput before = in;
    EXPECT_EQ(input.merge_into(in, 1.0f, false), 0);
    EXPECT_EQ(in, before);
    EXPECT_EQ(input.stick_mapping.previous_buttons, 0);  // the mapping did not run

    pad->events = {PadEvent::connected(), pressed(PadButton::South), moved(PadAxis::LeftY, 1.0f)};
    EXPECT_EQ(input.merge_into(in, 1.0f, false), 1);
    EXPECT_EQ(in.analog[0], 1.0f);  // the stick forward, plus the half already there, clamped
    EXPECT_EQ(in.tail[0], 1);
    EXPECT_EQ(in.word >> 8, 1);  // up
    EXPECT_EQ(input.stick_mapping.previous_buttons, 0x0040);

    pad->events = {PadEvent::disconnected()};
    // A fresh tick, because in still holds what the connected pad merged into it.
    sim::TickInput after;
    EXPECT_EQ(input.merge_into(after, 1.0f, false), 0);
    EXPECT_EQ(after, sim::TickInput{});
}

}  // namespace gamepad_input_test
}  // namespace gw::app
