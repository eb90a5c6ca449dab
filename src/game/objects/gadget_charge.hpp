// The player's charge gadget (weapon 0x5D): selected in hand it switches on;
// its button then cycles off, first state, second state, off; an active state
// drains the charge, off recharges it. And the five-line boot screen the HUD
// draws for it.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace gw::objects {

inline constexpr std::uint8_t CHARGE_GADGET = 0x5D;
inline constexpr float GADGET_FULL_CHARGE = 1800.0f;

struct GadgetCharge {
    float charge = 0.0f;      // 0..1800
    std::uint16_t state = 0;  // 0 off, 1 first active state, 2 second
    std::uint8_t armed = 0;   // 1 once selected in hand
    std::uint8_t flag_a = 0;  // 1 in the first active state
    std::uint8_t flag_b = 0;  // 1 in the second active state
    bool operator==(const GadgetCharge&) const = default;
};

struct GadgetInputs {
    std::uint16_t condition_1 = 1;  // must be 1
    std::uint16_t condition_2 = 0;  // must be 0, 3, 4 or 5
    std::uint8_t condition_3 = 0;   // must not be 18
    std::uint8_t condition_4 = 1;   // must be 1
    std::uint8_t condition_5 = 0;   // must be 0
    std::uint8_t in_hand = 0;       // the current weapon is the gadget
    std::uint8_t weapon_busy = 0;
    std::uint8_t press = 0;
    std::uint8_t press_block = 0;
};

// The result word: 2 alone when a condition fails; else bit 0 select request,
// bits 8-15 the weapon to select, 16-31 state, 32-39 flag_a, 40-47 flag_b,
// bit 48 hand-back request.
inline constexpr std::uint64_t GADGET_REFUSED = 2;
inline constexpr std::uint64_t GADGET_SELECT = 1;
inline constexpr std::uint64_t GADGET_HAND_BACK = std::uint64_t{1} << 48;

std::uint64_t gadget_charge_step(GadgetCharge& gadget, const GadgetInputs& in);

// The weapon the player switches to for a hand-back request.
std::uint32_t gadget_hand_back_weapon(std::uint32_t previous_weapon);

struct ScreenLine {
    std::string_view text;  // with its trailing line feed
    std::uint32_t length = 0;
    std::uint16_t x = 0;
    std::uint16_t y = 0;
    std::uint8_t colour = 0;  // 255 bright, 28 dim
    bool operator==(const ScreenLine&) const = default;
};

struct BootScreenInputs {
    std::int32_t t = 0;     // ticks
    std::uint8_t mode = 0;  // 0 booting, 1 all lines blinking, other values static
};

std::array<ScreenLine, 5> boot_screen_lines(const BootScreenInputs& in);

}  // namespace gw::objects
