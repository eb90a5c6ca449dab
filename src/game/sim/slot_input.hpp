// One player slot's input for one tick of a networked match, as every peer
// receives it: the analog values, the packed aim, the weapon bytes, the
// buttons and the flags.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace gw::sim {

struct SlotInput {
    std::array<float, 4> analog{};  // the third and fourth steer a guided shot
    std::uint32_t aim = 0;          // yaw in the low 16 bits, pitch in the high 16, both signed
    std::array<std::uint8_t, 2> bytes{};
    std::uint8_t weapon = 0;
    std::uint8_t aim_weapon = 0;  // 0: aim from the body's heading and pitch
    std::uint8_t byte = 0;
    std::optional<std::uint8_t> option;
    std::array<std::uint8_t, 8> buttons{};  // 5 the trigger, 7 the action button
    std::array<std::uint8_t, 3> flags{};    // 0 reload, 2 fire
    bool operator==(const SlotInput&) const = default;

    static constexpr std::size_t TRIGGER = 5;
    static constexpr std::size_t ACTION = 7;
    static constexpr std::size_t RELOAD = 0;
    static constexpr std::size_t FIRE = 2;
};

}  // namespace gw::sim
