/*
 * Fills the handover block for a driving level from the level id, difficulty, placement and flag,
 * and picks the map name from the id's low byte.
 */
#include "game/mission/drive_handover.hpp"

#include <algorithm>
#include <cstring>

namespace gw::script {
namespace {

constexpr std::uint32_t FIRST_DRIVE = 0x9000001;
constexpr std::array<std::string_view, 8> MAPS = {
    "paris_mis01", "uw_mis11",    "junglea_mis13a", "jungleb_mis13b",
    "snow1a_mis3", "snow2a_mis4", "junglec_mis13c", "snow2a_race",
};

}  // namespace

DriveHandover DriveHandover::make(std::uint32_t level, std::uint32_t difficulty, std::uint32_t extra,
                                  const std::array<std::uint8_t, 96>& placement, std::uint8_t flag) {
    DriveHandover d;
    // The first drive ignores the requested difficulty and uses 1; the copy below takes this
    // adjusted value.
    d.difficulty = level == FIRST_DRIVE ? 1 : difficulty;
    d.difficulty_copy = d.difficulty;
    d.not_first_drive = level != FIRST_DRIVE ? 1 : 0;
    d.level = level;
    d.extra = extra;
    d.placement = placement;
    d.level_number = level & 0xFF;
    d.flag_times_4 = std::uint32_t{flag} * 4;
    d.flag_inverted = flag ^ 1u;
    d.one_a = 1;
    d.one_b = 1;
    d.two = 2;
    d.ready = 1;
    // Level 0x9000001 has low byte 1 and takes the first map; 0 or anything above 8 falls back to
    // "paris_map".
    const std::string_view name =
        d.level_number >= 1 && d.level_number <= 8 ? MAPS[d.level_number - 1] : std::string_view{"paris_map"};
    std::memcpy(d.map_name.data(), name.data(), std::min<std::size_t>(name.size(), 15));
    return d;
}

// The view points into this object, so it must not outlive it.
std::string_view DriveHandover::map() const { return {map_name.data(), ::strnlen(map_name.data(), 15)}; }

}  // namespace gw::script
