// List builders of the collision world and the level objects: the points a
// character's slots hold, the records of a few placement kinds, parameter
// ranges, placed triangles and the colour of a cut-scene key.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/console_math.hpp"
#include "formats/level/records.hpp"
#include "game/world/geometry.hpp"

namespace gw::ai {

// A character's point slot; bit 0 of `filled` says it holds a point.
struct PointSlot {
    std::uint32_t filled = 0;
    std::array<float, 4> values{};
};

// The values of the slots whose bit is set in `mask` and which hold a point.
std::vector<std::array<float, 4>> collect_marked_points(std::span<const PointSlot> slots, std::uint16_t mask);

struct KindE9Record {
    Vec3 position;
    float heading = 0.0f;
    float radius = 0.0f;     // parameter 1, unsigned, converted
    float value = 0.0f;      // parameter 2's bits
    std::uint16_t kind = 0;  // low half of parameter 0
    bool operator==(const KindE9Record&) const = default;
};
struct Kind29Record {
    Vec3 position;
    std::uint8_t code = 0;  // low byte of parameter 0
    bool operator==(const Kind29Record&) const = default;
};
struct EffectPlacement {
    Vec3 position;
    std::uint32_t heading_bits = 0;
    std::int32_t value = 0;    // parameter 3
    std::uint16_t effect = 0;  // low half of parameter 0
    std::uint8_t flag = 0;     // 1 for kind 0x24, 0 for kind 0x2D
    bool operator==(const EffectPlacement&) const = default;
};

// The placements whose kind byte is 0xE9 (respectively 0x29).
std::vector<KindE9Record> collect_kind_e9_records(std::span<const Placement> placements);
std::vector<Kind29Record> collect_kind_29_records(std::span<const Placement> placements);
// The placements of kind 0x24 and 0x2D without the bits 0xA000.
std::vector<EffectPlacement> collect_effect_placements(std::span<const Placement> placements);

// The values at first..last, 0 past the end; then `extra` when given.
std::vector<std::uint32_t> collect_range_values(std::span<const std::uint32_t> values, std::size_t first,
                                                std::size_t last);
std::vector<std::uint32_t> collect_range_values_then(std::span<const std::uint32_t> values, std::size_t first,
                                                     std::size_t last, std::optional<std::uint32_t> extra);

// Places an entity's triangles by the placement's scale and heading (cosine
// `c`, sine `s`) and moves them by `t`.
void place_triangles(std::span<world::Triangle> triangles, Vec3 t, Vec3 scale, float c, float s);

// One colour component of the way from key colour `a` to `b` at `t`, limited
// on the side of `b` and to a byte.
std::uint8_t key_colour_component(std::uint8_t a, std::uint8_t b, float t);

}  // namespace gw::ai
