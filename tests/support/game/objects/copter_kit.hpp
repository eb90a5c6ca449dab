// Pulse slots, flight paths, weather boxes and helicopters in memory: their
// placements with the game's tag numbers, key-path blocks along given points,
// and generators that give a chosen first draw.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "core/console_math.hpp"
#include "core/rng.hpp"
#include "formats/level/level.hpp"

namespace gw::test {

// Kind 0x2A: slot (tag 0), arming byte (1), range seconds (2), reload (3), key (4).
// A tag given as none is left out of the placement.
struct SlotSpec {
    std::optional<std::uint32_t> slot{}, arming{}, range{}, reload{}, key{};
};
Placement slot_placement(const SlotSpec& spec);

// Kind 0x2F: type (tag 0), group (1), order (2), start key (3), then the
// helicopter's 4 to 9; `key_count` keys from block `block` at `rate`.
struct FlightSpec {
    std::uint32_t type = 0, group = 0, order = 0, start_key = 0;
    std::uint32_t script_a = 0, script_b = 0;
    std::uint32_t wait_channel = 0, done_channel = 0, delay_channel = 0, delay = 0;
    std::optional<std::uint32_t> tag10{};
    std::uint16_t key_count = 0, rate = 0, block = 0;
    Vec3 position{}, angles{};
};
Placement flight_placement(const FlightSpec& spec);

// A key-path block through the points, every key turned by `q`.
std::vector<std::uint8_t> flight_block(const std::vector<Vec3>& points, Quat q = {});

// A level archive whose primary chain holds three armed and one linked pulse
// slot, a helicopter with a wait channel on a three-key path of group 1, a
// second path of the group, its exit path, and a path without keys.
std::vector<std::uint8_t> copter_archive();

// A generator whose next step leaves `y` in the low half of its second word.
Rng rng_drawing(std::uint32_t y);

}  // namespace gw::test
