// The local player's input for one tick, as the window, a replay or a peer
// hands it to the scene step. Replays and peers may send any bytes, NaN
// floats included: nothing that reads this record may trust its values.
#pragma once

#include <array>
#include <cstdint>

namespace gw::sim {

struct TickInput {
    std::array<float, 4> analog{};  // the move stick, then the look deltas (third and fourth)
    std::array<std::uint8_t, 8> bytes{};
    std::uint16_t buttons = 0;
    std::uint16_t word = 0;
    std::array<std::uint8_t, 8> button_bytes{};
    std::array<std::uint8_t, 4> request_bytes{};  // the third asks the mission code for something this tick
    std::array<std::uint8_t, 2> tail{};
    bool operator==(const TickInput&) const = default;

    static constexpr std::size_t MISSION_REQUEST = 2;
    // The further button bytes as the window fills them.
    static constexpr std::size_t WEAPON_REQUEST = 0;
    static constexpr std::size_t WEAPON_ID = 1;
    static constexpr std::size_t SPACE = 2;  // pressed since the last tick
    static constexpr std::size_t CROUCH = 3;
    static constexpr std::size_t POINTER = 4;
    static constexpr std::size_t AIM = 5;   // the right button, also at 6
    static constexpr std::size_t FIRE = 7;  // the last: the trigger of whatever holds the input
    // The low byte of `word` is a signed zoom step.
};

}  // namespace gw::sim
