// The alert watch: counts the guards that take part in an alert, each once,
// and fires once enough of them have seen the player (or lost sight of him
// only a few seconds ago). The music director reads whether it has fired.
#pragma once

#include <array>
#include <cstdint>
#include <set>
#include <span>
#include <vector>

#include "formats/exe/exe_tables.hpp"

namespace gw::ai {

struct AlertWatch {
    static constexpr std::size_t SEEN_CAPACITY = 100;

    std::vector<std::uint64_t> seen;  // guards already counted, at most SEEN_CAPACITY
    std::uint32_t mode = 1;           // 1: the watch counts
    std::int32_t level = 0;
    std::uint32_t seconds = 8;  // a guard still counts this long after losing sight of the player
    float near_distance = 25.0f;
    std::uint32_t count = 2;  // counted guards that fire the watch (low 16 bits)
    std::uint32_t level_row_present = 0;
    std::array<std::uint32_t, 4> level_row{};
    std::uint32_t fallback_row_present = 0;
    std::array<std::uint32_t, 4> fallback_row{};
    std::uint16_t counted = 0;
    bool latched = false;
    // The guards counted after `seen` was full. Without them a guard past the
    // hundredth would be found nowhere and counted again on every tick.
    std::set<std::uint64_t> seen_beyond;

    // The settings of level `level` from the level's sound rows: its own row
    // (or the defaults above), keeping that row and the row of level -99 for
    // the commands that restore them.
    static AlertWatch from_rows(std::span<const MapDroneDataEntry> rows, std::int32_t level);
    // Applies one command of the music director: bits 0-15 the kind; kind 3
    // carries a count in bits 16-31, kind 2 a distance (f32) in bits 32-63.
    void apply(std::uint64_t command);

    // Counts the guard once when it qualifies; true when the watch fires
    // (or has fired) with it.
    bool count_guard(std::uint64_t guard, bool seen_player, std::uint32_t unseen_ticks, float distance);
};

}  // namespace gw::ai
