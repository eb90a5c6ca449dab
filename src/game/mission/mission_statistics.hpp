// The counters of a mission that the level passes add to and that are handed
// from one stage of the mission to the next.
#pragma once

#include <array>
#include <cstdint>

namespace gw::ai {

// The counters of a mission kept over its levels (416 bytes).
struct MissionStatistics {
    std::uint32_t guards_in_level = 0;
    std::uint32_t shots_fired = 0;
    std::uint32_t start_time = 0;  // hundredths of a second
    std::uint32_t after_start_time = 0;
    std::array<std::uint32_t, 100> counters{};
    bool operator==(const MissionStatistics&) const = default;
};
static_assert(sizeof(MissionStatistics) == 416);

struct BonusCounters {
    std::array<std::uint32_t, 16> counters{};
    bool operator==(const BonusCounters&) const = default;
};

// Statistics handed over from the previous stage of the mission.
struct SavedStatistics {
    std::uint32_t flag = 0;  // its low byte: present
    MissionStatistics head;
    BonusCounters bonus;
};

}  // namespace gw::ai
