// Searchlights and lights in memory: kind-0xDE and kind-0x4E placements with
// their tags, a level whose primary part holds a lamp model and static
// lights, and a floor for the beams to land on.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "core/console_math.hpp"
#include "formats/level/level.hpp"
#include "game/world/world.hpp"

namespace gw::test {

// The placement tags of a searchlight part.
namespace searchlight_tag {
inline constexpr std::uint32_t ROLE = 0, ON = 1, OFF = 2, ALARM = 3, LIMIT_A = 4, LIMIT_B = 5;
}
// The placement tags of a placed light.
namespace light_tag {
inline constexpr std::uint32_t RADIUS = 0, RED = 1, GREEN = 2, BLUE = 3, CHANNEL = 4, BLINK = 5, PERIOD = 6, MASK = 7,
                               VALUE = 8;
}

struct SearchlightSpec {
    std::uint32_t role = 1;
    Vec3 position{};
    Vec3 angles{};
    std::optional<std::uint32_t> on{}, off{}, alarm{};
    std::uint32_t limit_a = 0, limit_b = 0;  // degrees
    std::uint32_t kind_word = 0xDE;
};
Placement searchlight_placement(const SearchlightSpec& spec);

// A head at `at` with yoke, spot, beam and glare around it (all within 1 unit),
// sweeping between 30 and 60 degrees below the horizon.
std::vector<Placement> searchlight_group(Vec3 at, std::optional<std::uint32_t> alarm = 40,
                                         std::optional<std::uint32_t> on = {}, std::optional<std::uint32_t> off = {});

struct PlacedLightSpec {
    float radius = 6;
    std::uint8_t red = 200, green = 100, blue = 50;
    std::uint16_t channel = 0, blink = 0, period = 0, mask = 0;
    std::optional<std::uint32_t> value{};
    Vec3 position{};
    std::uint32_t kind_word = 0x4E;
};
Placement light_placement(const PlacedLightSpec& spec);

// The lamp model every searchlight placement names: bounding sphere radius
// 0.5 about its origin, box ±0.5.
inline constexpr float LAMP_RADIUS = 0.5f;

// Part 0 is primary (kind 1) with the lamp model as entity 0, `placements`
// and `lights` as its static lights.
Level searchlight_level(std::vector<Placement> placements, std::vector<MapLight> lights = {});

// A level archive with a searchlight group (head with alarm channel 40, then
// yoke, spot, beam and glare), a spot placed before a second head, a flickering
// placed light and two static lights.
std::vector<std::uint8_t> searchlight_archive();

// A 400 x 400 m floor at y = 0 facing up, centred on the origin.
std::unique_ptr<world::World> floor_world();

}  // namespace gw::test
