/*
 * Advances the gadget's charge and state by one call and packs the outcome into a word, picks the
 * weapon for a hand-back, and lays out the boot screen. Only the step keeps state, in the caller's
 * record; it checks the conditions, then the gadget in hand, then the button, then the charge. The
 * screen depends on its time and mode alone.
 */
#include "game/objects/gadget_charge.hpp"

#include <algorithm>

namespace gw::objects {
namespace {

constexpr std::uint8_t BRIGHT = 255;
constexpr std::uint8_t DIM = 28;

// State 1 with flag_a 1 packs to 0x100010000.
std::uint64_t fields(const GadgetCharge& g) {
    return std::uint64_t{g.state} << 16 | std::uint64_t{g.flag_a} << 32 | std::uint64_t{g.flag_b} << 40;
}

bool conditions_hold(const GadgetInputs& in) {
    const bool mode_ok = in.condition_2 == 0 || (in.condition_2 >= 3 && in.condition_2 <= 5);
    return in.condition_1 == 1 && mode_ok && in.condition_3 != 18 && in.condition_4 == 1 && in.condition_5 == 0;
}

}  // namespace

std::uint64_t gadget_charge_step(GadgetCharge& g, const GadgetInputs& in) {
    if (!conditions_hold(in)) return GADGET_REFUSED;
    // Being in hand is what arms the gadget. This branch returns before the charge step, so the
    // charge stands still, and a busy weapon delays the arming.
    if (in.in_hand != 0) {
        if (in.weapon_busy != 0) return fields(g);
        g.state = 1;
        g.armed = 1;
        g.flag_a = 1;
        return fields(g) | GADGET_HAND_BACK;
    }
    const bool press = in.press == 1 && in.press_block == 0;
    // A press is not latched: 1 on two calls running moves two states. Unarmed, it changes no
    // state and becomes the select request below.
    if (press && g.armed == 1) {
        switch (g.state) {
            case 0:
                g.state = 1;
                g.flag_a = 1;
                break;
            case 1:
                g.state = 2;
                g.flag_a = 0;
                g.flag_b = 1;
                break;
            case 2:
                g.state = 0;
                g.flag_a = 0;
                g.flag_b = 0;
                break;
            default: g.charge -= 1.0f; return fields(g) | std::uint64_t{CHARGE_GADGET} << 8;
        }
    }
    // Runs after the button, so a new state counts at once: switching on with a charge of 1 drains
    // it to 0 and ends off in the same call.
    if (g.state == 0) {
        g.charge = std::min(g.charge + 3.0f, GADGET_FULL_CHARGE);
    } else if (g.state == 1 || g.state == 2) {
        g.charge -= 1.0f;
        // Running empty keeps `armed`, so the button works again without selecting the gadget in
        // hand.
        if (g.charge <= 0.0f) g = {0.0f, 0, g.armed, 0, 0};
    }
    const std::uint64_t select = press && g.armed != 1 ? GADGET_SELECT : 0;
    return select | std::uint64_t{CHARGE_GADGET} << 8 | fields(g);
}

std::uint32_t gadget_hand_back_weapon(std::uint32_t previous_weapon) {
    // The gadget's own number is among these, so a hand-back does not select it again.
    if (previous_weapon == 0x5D || previous_weapon == 0x5E || previous_weapon == 0x47) return 1;
    return previous_weapon;
}

std::array<ScreenLine, 5> boot_screen_lines(const BootScreenInputs& in) {
    static constexpr std::array<std::string_view, 5> TEXTS = {"COMMAND.COM\n", "LOAD BIOS\n", "MEMORY SET\n",
                                                              "SYSTEM STATUS\n", "OK\n"};
    std::int32_t n = 0;  // lines still dim
    if (in.mode == 1) {
        n = 5;
    } else if (in.mode == 0) {
        // One line fewer is dim every 30 ticks: 5 at t = 0, 2 at t = 95, none from 150. The
        // minimum holds a negative t at 5.
        n = in.t >= 180 ? 0 : std::min(5 - in.t / 30, 5);
    }
    std::array<ScreenLine, 5> out{};
    for (std::size_t k = 0; k < out.size(); ++k) {
        ScreenLine& line = out[k];
        line.text = TEXTS[k];
        line.length = static_cast<std::uint32_t>(TEXTS[k].size());
        line.x = 50;
        // Each dim line lifts the whole block by 17: the first line stands at 323 with five dim
        // and at 408 with none.
        line.y = static_cast<std::uint16_t>(408 + 17 * static_cast<std::int32_t>(k) - 17 * n);
        const auto step = static_cast<std::int32_t>(k);
        if (in.mode == 0) {
            // From t = 90 to 119 the second line blinks, changing every 4 ticks, while the first
            // stays dim.
            if (n == 2)
                line.colour = k == 0 || (k == 1 && (in.t & 4) != 0) ? DIM : BRIGHT;
            else
                line.colour = n > step ? DIM : BRIGHT;
        } else if (in.mode == 1) {
            line.colour = (in.t & 2) != 0 ? DIM : BRIGHT;
        } else {
            line.colour = BRIGHT;
        }
    }
    return out;
}

}  // namespace gw::objects
