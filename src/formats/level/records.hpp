// The small record tables of a map block chain: placements, map sounds,
// lights, entity references, portals and point sets.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/buf.hpp"
#include "core/console_math.hpp"

namespace gw {

// Three floats at `at`, x first.
FormatResult<Vec3> read_vec3(Bytes b, std::uint64_t at);
// The same, unchecked, for callers that checked the whole record first.
inline Vec3 vec3_at(const std::uint8_t* p) {
    return {std::bit_cast<float>(le32(p)), std::bit_cast<float>(le32(p + 4)), std::bit_cast<float>(le32(p + 8))};
}

struct PlacementParam {
    std::uint32_t tag = 0;
    std::uint32_t value = 0;
    bool operator==(const PlacementParam&) const = default;
};

struct Placement {
    std::vector<PlacementParam> params;  // file order; the first pair of a tag counts
    std::int32_t entity_id = -1;         // -1: use entity_index in the placement's own part
    std::uint32_t kind_word = 0;         // low byte is the kind; bit 15 marks cel placements
    Vec3 position{};
    Vec3 angles{};  // radians about x, y and z
    Quat orientation{0, 0, 0, 0};
    Vec3 scale{};
    std::uint32_t key_path_word = 0;   // low 16 bits: key count; high 16 bits: frames per key (0: default)
    std::uint32_t key_path_index = 0;  // low 16 bits: the key-path block the placement moves along
    std::uint16_t entity_index = 0;
    // Bytes 2–3 of the record: the placement's 16-bit id, which names it to the
    // objects built from it (a static object's contact damage carries it).
    std::uint16_t id16 = 0;

    std::uint8_t kind() const { return static_cast<std::uint8_t>(kind_word & 0xFF); }
    // The value of the first parameter with `tag`, 0 when there is none.
    std::uint32_t param(std::uint32_t tag) const;
    // The same, but none when the tag is missing.
    std::optional<std::uint32_t> find_param(std::uint32_t tag) const;
};

// Reads a kind-26 block payload: placement records back to back.
FormatResult<std::vector<Placement>> read_placements(Bytes payload);

inline Quat placement_orientation(const Placement& p) { return p.orientation; }
inline Vec3 placement_scale(const Placement& p) { return p.scale; }

// ((M0·x + M4·y) + M8·z) + M12 and likewise for y and z, each step rounded to
// single precision in exactly this order; the fourth column is not read.
inline Vec3 transform_point(const Mat4& m, const Vec3& p) {
    auto axis = [&](std::size_t c) { return ((m[0][c] * p.x + m[1][c] * p.y) + m[2][c] * p.z) + m[3][c]; };
    return {axis(0), axis(1), axis(2)};
}

struct MapSound {
    std::uint32_t sound = 0;
    std::array<float, 6> values{};
};

struct MapLight {
    Vec3 position{};
    float radius = 0;  // the square root of the stored squared radius
    Vec3 colour{};
};

struct Portal {
    std::array<Vec3, 4> corners{};
    std::uint16_t cel_a = 0;
    std::uint16_t cel_b = 0;
    std::uint16_t aux = 0;
};

struct PointSetPoint {
    float x = 0, y = 0, z = 0;  // halved when read
    std::uint32_t word = 0;
    float value = 0;
};

struct PointSet {
    std::vector<PointSetPoint> points;
    std::uint16_t type_bits = 0;
    std::uint32_t word1 = 0;
    std::uint32_t link1 = 0;  // 0xFFFFFFFF in the file is stored as 0
    std::uint32_t link2 = 0;
    std::uint16_t short1 = 0;
    std::uint16_t short2 = 0;
    std::array<float, 10> values{};
};

// The game keeps at most this many map sounds per block.
inline constexpr std::uint32_t MAX_MAP_SOUNDS = 50;

FormatResult<std::vector<MapSound>> read_map_sounds(Bytes payload);
FormatResult<std::vector<MapLight>> read_lights(Bytes payload);
FormatResult<std::vector<std::int32_t>> read_entity_refs(Bytes payload);
FormatResult<std::vector<Portal>> read_portals(Bytes payload);
FormatResult<std::vector<PointSet>> read_point_sets(Bytes payload);

}  // namespace gw
