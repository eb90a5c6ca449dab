/*
 * Counts the distinct guards that qualify while `mode` is 1 and latches once enough have, or at
 * once for a guard that sees the player.
 */
#include "game/ai/alert_watch.hpp"

#include <algorithm>

namespace gw::ai {

bool AlertWatch::count_guard(std::uint64_t guard, bool seen_player, std::uint32_t unseen_ticks, float distance) {
    if (mode != 1) return false;
    const bool qualifies = (latched && distance < near_distance) || seen_player ||
                           static_cast<std::uint64_t>(unseen_ticks) < std::uint64_t{seconds} * 60;
    if (!qualifies) return false;
    if (std::find(seen.begin(), seen.end(), guard) != seen.end() || seen_beyond.contains(guard)) return false;
    if (seen.size() < SEEN_CAPACITY)
        seen.push_back(guard);
    else
        seen_beyond.insert(guard);
    counted = static_cast<std::uint16_t>(counted + 1);
    // With `count` 3, two guards that only remember the player get false and the third latches.
    if (counted < static_cast<std::uint16_t>(count) && !seen_player && !latched) return false;
    latched = true;
    return true;
}

}  // namespace gw::ai
