// The record that hands the player over to a driving level.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace gw::script {

struct DriveHandover {
    std::array<std::uint8_t, 96> placement{};  // a 4x4 f32 matrix and two 16-byte state values
    std::array<char, 16> map_name{};           // at most 15 bytes, zero-terminated
    std::uint32_t difficulty = 0;
    std::uint32_t difficulty_copy = 0;
    std::uint32_t level = 0;
    std::uint32_t extra = 0;
    std::uint32_t level_number = 0;  // the level id's low byte
    std::uint32_t flag_times_4 = 0;
    std::uint32_t flag_inverted = 0;
    std::uint32_t not_first_drive = 0;
    std::uint32_t one_a = 0;
    std::uint32_t one_b = 0;
    std::uint32_t two = 0;
    std::uint8_t ready = 0;

    bool operator==(const DriveHandover&) const = default;

    static DriveHandover make(std::uint32_t level, std::uint32_t difficulty, std::uint32_t extra,
                              const std::array<std::uint8_t, 96>& placement, std::uint8_t flag);
    std::string_view map() const;
};

}  // namespace gw::script
