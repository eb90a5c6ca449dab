// The player tick's controller record: the local input once the tick's
// routing has expanded it.
#pragma once

#include <array>
#include <cstdint>

namespace gw::sim {

// The local input as the player tick takes it, once the routing of the
// tick has expanded it: the move stick, the look deltas, one flag per bit of
// the two button words and per further button byte, and what the player tick
// reads of them. All zero when nothing drives the player.
struct ControllerRecord {
    float forward = 0.0f;
    float sideways = 0.0f;
    std::array<float, 2> look{};
    std::array<std::uint8_t, 16> button_bits{};  // of the button word, bit 0 first
    std::array<std::uint8_t, 16> word_bits{};    // of the second word
    std::array<std::uint8_t, 8> further{};       // 1 where the further button byte is set
    std::uint8_t chosen_weapon = 0;              // the weapon the direct selection names
    std::uint8_t fire = 0;
    std::uint8_t trigger = 0;
    std::uint8_t reload = 0;
    std::uint8_t activity = 0;
    std::int32_t zoom_step = 0;
    bool operator==(const ControllerRecord&) const = default;
};

}  // namespace gw::sim
