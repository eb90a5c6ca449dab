// The parked and driving cars of a level (made at load, driven by the scene
// step), the missiles of the space levels, and the reach test of the player's
// usable objects.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "core/console_math.hpp"
#include "core/rng.hpp"
#include "formats/level/level.hpp"

namespace gw::objects {

struct Car {
    std::uint64_t slot_word = 0;  // 0 for a present car
    Mat4 transform{};
    Mat4 start_transform{};
    std::array<std::uint64_t, 4> words{};
    std::uint16_t zero = 0;
    std::uint16_t index = 0;  // its number in the table
    std::uint32_t zero_b = 0;
    std::uint8_t active = 0;
    std::uint8_t zero_c = 0;
    bool operator==(const Car&) const = default;
};

// A default-made table is the empty one.
struct Cars {
    static constexpr std::size_t CAPACITY = 8;
    static constexpr std::uint32_t CARLESS_LEVEL = 0x0700004B;
    static constexpr std::uint8_t CAR_KIND = 0xDA;

    std::array<std::optional<Car>, CAPACITY> slots{};
    std::uint64_t count = 0;

    // The cars of the primary part's kind-0xDA placements, eight at most.
    // Mode 3 draws once per car to decide whether it is active.
    void build(const Level& level, bool load_flag, std::uint32_t mode, std::uint32_t level_id, Rng& rng);

    bool operator==(const Cars&) const = default;
};

}  // namespace gw::objects
