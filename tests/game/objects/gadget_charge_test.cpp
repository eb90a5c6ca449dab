/*
 * Drives the gadget's charge through single ticks and whole sequences, checking the packed result
 * as well as the state left behind, and then checks the layout of the boot screen. A tick first
 * tests its conditions and may refuse outright. Until the gadget has been in hand, a press only
 * asks for it to be selected; after that, presses step it from off through two on states and back
 * to off. Charge drains while it is on and returns while it is off. The boot screen lines depend
 * only on the time and mode passed in.
 */
#include "game/objects/gadget_charge.hpp"

#include <vector>

#include <gtest/gtest.h>

namespace gw::objects {
namespace {

// Sits in bits 8 to 15 of the result, below the state.
constexpr std::uint64_t WEAPON = std::uint64_t{0x5D} << 8;

// State goes in bits 16 to 31, a in 32 to 39 and b in 40 to 47, so fields(1, 1, 0) is 0x100010000.
// Each value is widened first, because shifting an int by 32 or more is undefined.
std::uint64_t fields(std::uint16_t state, std::uint8_t a, std::uint8_t b) {
    return std::uint64_t{state} << 16 | std::uint64_t{a} << 32 | std::uint64_t{b} << 40;
}

GadgetInputs press() {
    GadgetInputs in;
    in.press = 1;
    return in;
}

// A busy weapon puts off arming: that tick returns 0 and leaves the charge alone.
GadgetInputs in_hand(std::uint8_t busy = 0) {
    GadgetInputs in;
    in.in_hand = 1;
    in.weapon_busy = busy;
    return in;
}

// Each entry spoils one condition of an input that otherwise passes. A refusal must also leave the
// charge at 100, without the usual gain of 3 while off.
TEST(GadgetChargeStep, RefusesWithTwoAloneWhenAConditionFails) {
    const auto with = [](auto change) {
        GadgetInputs in = in_hand();
        change(in);
        return in;
    };
    const GadgetInputs failing[] = {
        with([](GadgetInputs& in) { in.condition_1 = 2; }), with([](GadgetInputs& in) { in.condition_2 = 1; }),
        with([](GadgetInputs& in) { in.condition_2 = 6; }), with([](GadgetInputs& in) { in.condition_3 = 18; }),
        with([](GadgetInputs& in) { in.condition_4 = 0; }), with([](GadgetInputs& in) { in.condition_5 = 1; }),
    };
    for (const GadgetInputs& in : failing) {
        GadgetCharge g{100.0f, 0, 0, 0, 0};
        EXPECT_EQ(gadget_charge_step(g, in), GADGET_REFUSED);
        EXPECT_EQ(g.state, 0u);
        EXPECT_EQ(g.charge, 100.0f);
    }
    // The second condition accepts several separate values: 0 and 3 to 5 pass here, while 1 and 6
    // are refused above.
    for (const int mode : {0, 3, 4, 5}) {
        GadgetCharge g;
        GadgetInputs in = in_hand();
        in.condition_2 = static_cast<std::uint16_t>(mode);
        EXPECT_NE(gadget_charge_step(g, in), GADGET_REFUSED) << mode;
    }
}

// Off gains 3 a tick and on loses 1, counted after a press has changed the state. So a press from
// off at 3 ends at 2, and a press from the second state at 1 ends at 4. The tick that puts it in
// hand changes no charge.
TEST(GadgetChargeStep, RunsThroughASequenceOfTicks) {
    struct Tick {
        const char* name;
        GadgetInputs in;
        std::uint64_t result;
        float charge;
        std::uint16_t state;
    };
    // Each row starts from the state the row above left, so rows cannot be moved or dropped alone.
    // In the blocked press row the charge of 0 is the proof: a press that counted would have
    // switched off and gained 3, giving 4.
    const Tick ticks[] = {
        {"a press before it was in hand: select request", press(), GADGET_SELECT | WEAPON, 3.0f, 0},
        {"in hand but busy: nothing", in_hand(1), fields(0, 0, 0), 3.0f, 0},
        {"in hand: on, hand back", in_hand(), fields(1, 1, 0) | GADGET_HAND_BACK, 3.0f, 1},
        {"on drains", {}, WEAPON | fields(1, 1, 0), 2.0f, 1},
        {"press: second state", press(), WEAPON | fields(2, 0, 1), 1.0f, 2},
        {"a blocked press does not count",
         [] {
             GadgetInputs in = press();
             in.press_block = 1;
             return in;
         }(),
         WEAPON | fields(0, 0, 0), 0.0f, 0},  // drained out: everything reset
        {"off recharges", {}, WEAPON, 3.0f, 0},
        {"press: first state, drains at once", press(), WEAPON | fields(1, 1, 0), 2.0f, 1},
        {"press", press(), WEAPON | fields(2, 0, 1), 1.0f, 2},
        {"press: off, recharges at once", press(), WEAPON, 4.0f, 0},
        {"a press value other than 1",
         [] {
             GadgetInputs in;
             in.press = 2;
             return in;
         }(),
         WEAPON, 7.0f, 0},
    };
    GadgetCharge g;
    for (const Tick& t : ticks) {
        SCOPED_TRACE(t.name);
        EXPECT_EQ(gadget_charge_step(g, t.in), t.result);
        EXPECT_EQ(g.charge, t.charge);
        EXPECT_EQ(g.state, t.state);
        // The flags follow the state, flag_a for 1 and flag_b for 2, and are never both set.
        EXPECT_EQ(g.flag_a, t.state == 1 ? 1u : 0u);
        EXPECT_EQ(g.flag_b, t.state == 2 ? 1u : 0u);
    }
    // Arming outlasts running out of charge and being switched off.
    EXPECT_EQ(g.armed, 1u);
}

// 1799 + 3 would be 1802 and is cut to 1800. At the other end, 0 - 1 is held at 0 and switches the
// gadget off.
TEST(GadgetChargeStep, KeepsTheChargeWithinItsBounds) {
    GadgetCharge g{1799.0f, 0, 1, 0, 0};
    EXPECT_EQ(gadget_charge_step(g, {}), WEAPON);
    EXPECT_EQ(g.charge, 1800.0f);
    // Switched on with no charge: off again within the tick.
    GadgetCharge empty{0.0f, 0, 1, 0, 0};
    EXPECT_EQ(gadget_charge_step(empty, press()), WEAPON);
    EXPECT_EQ(empty.state, 0u);
    EXPECT_EQ(empty.charge, 0.0f);
    // In hand with no charge: on for this tick, off after the next.
    GadgetCharge fresh;
    // Arming does not drain, so even a charge of 0 stays on until the next tick.
    gadget_charge_step(fresh, in_hand());
    EXPECT_EQ(fresh.state, 1u);
    gadget_charge_step(fresh, {});
    EXPECT_EQ(fresh.state, 0u);
    EXPECT_EQ(fresh.charge, 0.0f);
    // An unknown state only loses one unit on a press.
    GadgetCharge odd{50.0f, 7, 1, 0, 0};
    EXPECT_EQ(gadget_charge_step(odd, press()), WEAPON | fields(7, 0, 0));
    EXPECT_EQ(odd.charge, 49.0f);
}

// 0x5D, the number in WEAPON, is one of three that give 1; 0x12 comes back unchanged.
TEST(GadgetChargeStep, HandsBackThePreviousWeapon) {
    EXPECT_EQ(gadget_hand_back_weapon(0x47), 1u);
    EXPECT_EQ(gadget_hand_back_weapon(0x5D), 1u);
    EXPECT_EQ(gadget_hand_back_weapon(0x5E), 1u);
    EXPECT_EQ(gadget_hand_back_weapon(0x12), 0x12u);
}

// The mode 0 rows fit n = 5 - t / 30 in whole numbers, held to 0 to 5, with the first line at 408
// - 17n: t 60 gives n = 3 and 357, and t 180 gives n = 0 and 408. Mode 1 stays at 323 and mode 2
// at 408 whatever t is.
TEST(BootScreenLines, LaysOutTheFiveLines) {
    struct Row {
        std::int32_t t;
        std::uint8_t mode;
        std::uint16_t first_y;
        std::array<std::uint8_t, 5> colours;
    };
    constexpr std::uint8_t D = 28, B = 255;
    const Row rows[] = {
        {0, 0, 323, {D, D, D, D, D}},   {60, 0, 357, {D, D, D, B, B}},  // n = 3
        {90, 0, 374, {D, B, B, B, B}},                                  // n = 2, bit 2 of t clear
        {92, 0, 374, {D, D, B, B, B}},                                  // bit 2 set
        {150, 0, 408, {B, B, B, B, B}}, {180, 0, 408, {B, B, B, B, B}},
        {-45, 0, 323, {D, D, D, D, D}},  // at most 5
        {0, 1, 323, {B, B, B, B, B}},   {60, 1, 323, {B, B, B, B, B}},
        {90, 1, 323, {D, D, D, D, D}},  // bit 1 of t set
        {180, 1, 323, {B, B, B, B, B}}, {0, 2, 408, {B, B, B, B, B}},
        {60, 2, 408, {B, B, B, B, B}},  {90, 2, 408, {B, B, B, B, B}},
        {180, 2, 408, {B, B, B, B, B}},
    };
    const std::array<std::string_view, 5> texts = {"COMMAND.COM\n", "LOAD BIOS\n", "MEMORY SET\n", "SYSTEM STATUS\n",
                                                   "OK\n"};
    // The line break counts: "OK" and its newline make 3.
    const std::array<std::uint32_t, 5> lengths = {12, 10, 11, 14, 3};
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "t " << row.t << " mode " << int{row.mode});
        const auto lines = boot_screen_lines({row.t, row.mode});
        for (std::size_t k = 0; k < 5; ++k) {
            EXPECT_EQ(lines[k].text, texts[k]);
            EXPECT_EQ(lines[k].length, lengths[k]);
            EXPECT_EQ(lines[k].x, 50u);
            // Lines are 17 apart, so with the first at 323 the fifth is at 391.
            EXPECT_EQ(lines[k].y, row.first_y + 17 * k) << k;
            EXPECT_EQ(lines[k].colour, row.colours[k]) << k;
        }
    }
}

}  // namespace
}  // namespace gw::objects
