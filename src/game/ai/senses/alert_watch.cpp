/*
 * Sets up the alert watch from a level's rows, lets commands change its settings while it runs,
 * and decides guard by guard whether it fires. Commands touch the settings alone, so guards
 * already counted and a watch that has fired stay as they are.
 */
#include "game/ai/senses/alert_watch.hpp"

#include <algorithm>
#include <bit>

namespace gw::ai {

namespace {

constexpr std::int32_t FALLBACK_LEVEL = -99;

// A row as the watch keeps it: {level, seconds, near distance bits, count}.
std::array<std::uint32_t, 4> row_words(const MapDroneDataEntry& row) {
    // The two half words share the last word, `half4` at the bottom: 3 and 1 pack to 0x10003,
    // which the watch reads as a threshold of 3.
    return {row.level_id, row.word8, std::bit_cast<std::uint32_t>(row.value12),
            std::uint32_t{row.half4} | std::uint32_t{row.half6} << 16};
}

}  // namespace

AlertWatch AlertWatch::from_rows(std::span<const MapDroneDataEntry> rows, std::int32_t level) {
    AlertWatch w;
    w.level = level;
    const auto find = [&](std::int32_t id) {
        return std::ranges::find_if(
            rows, [&](const MapDroneDataEntry& r) { return static_cast<std::int32_t>(r.level_id) == id; });
    };
    if (const auto own = find(level); own != rows.end()) {
        w.level_row_present = 1;
        w.level_row = row_words(*own);
        w.seconds = w.level_row[1];
        w.near_distance = std::bit_cast<float>(w.level_row[2]);
        w.count = w.level_row[3];
    }
    if (const auto fallback = find(FALLBACK_LEVEL); fallback != rows.end()) {
        w.fallback_row_present = 1;
        w.fallback_row = row_words(*fallback);
    }
    return w;
}

void AlertWatch::apply(std::uint64_t command) {
    const auto restore = [this](std::uint32_t present, const std::array<std::uint32_t, 4>& row) {
        // A stored row also switches the mode back to 1. Without one, the defaults are restored
        // just for a watch already in mode 1, and `level` is left alone.
        if (present != 0) {
            mode = 1;
            level = static_cast<std::int32_t>(row[0]);
            seconds = row[1];
            near_distance = std::bit_cast<float>(row[2]);
            count = row[3];
        } else if (mode == 1) {
            count = 2;
            seconds = 8;
            near_distance = 25.0f;
        }
    };
    switch (command & 0xFFFF) {
        case 0: restore(level_row_present, level_row); break;
        case 1: restore(fallback_row_present, fallback_row); break;
        case 2:
            if (mode == 1) near_distance = std::bit_cast<float>(static_cast<std::uint32_t>(command >> 32));
            break;
        case 3:
            if (mode == 1) count = (count & 0xFFFF0000u) | static_cast<std::uint32_t>((command >> 16) & 0xFFFF);
            break;
        default: break;
    }
}

bool AlertWatch::count_guard(std::uint64_t guard, bool seen_player, std::uint32_t unseen_ticks, float distance) {
    if (mode != 1) return false;
    // Once the watch has fired, being near is enough. Otherwise the guard must see the player or
    // have lost him recently: 8 seconds is fewer than 480 ticks.
    const bool qualifies = (latched && distance < near_distance) || seen_player ||
                           static_cast<std::uint64_t>(unseen_ticks) < std::uint64_t{seconds} * 60;
    if (!qualifies) return false;
    if (std::find(seen.begin(), seen.end(), guard) != seen.end() || seen_beyond.contains(guard)) return false;
    if (seen.size() < SEEN_CAPACITY)
        seen.push_back(guard);
    else
        seen_beyond.insert(guard);
    counted = static_cast<std::uint16_t>(counted + 1);
    // A guard that sees the player fires the watch alone, whatever the count. With a count of 2
    // and nobody seeing him, the first guard returns false and the second fires it.
    if (counted < static_cast<std::uint16_t>(count) && !seen_player && !latched) return false;
    latched = true;
    return true;
}

}  // namespace gw::ai
