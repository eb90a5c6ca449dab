/*
 * Turns placements into oriented boxes and measures points against them. A box is a transform plus
 * three half extents, and volume_contains pairs row r of the transform with half_extent[r], so
 * both must keep the order x, y, z. The factor multiplies up the values of the boxes that hold a
 * point and so rests on the kind and value set at build. The point record conversion at the end
 * shares nothing with the volumes.
 */
#include "game/nav/ai_volumes.hpp"

#include <algorithm>
#include <cmath>

#include "formats/level/level.hpp"

namespace gw::nav {

namespace {

// Only these whole kind words are volumes: a flag bit above the kind byte
// makes the placement something else.
constexpr std::uint32_t VOLUME_KIND_WORD = 245, VOLUME_KIND_WORD_ALT = 248;
constexpr std::uint32_t VALUE_PARAM = 0, KIND_PARAM = 1;
constexpr std::uint32_t TURNED_KIND_VALUE = 4;
// On this level every volume is stored turned over.
constexpr std::uint32_t TURNED_LEVEL = 0x07000005;
constexpr double TURNED_RAISE = 1.5;  // times the y scale
// The value is a percentage, scaled by the single-precision 0.01.
constexpr double PERCENT = static_cast<double>(0.01f);
constexpr float REDUCED_FACTOR = 0.75f;
// Keeps a zero-length axis from dividing by zero.
constexpr float MIN_AXIS_LENGTH = 1e-12f;

// The parameter is not the kind itself: 1 gives 2, 2 gives 1, 3 gives 0 and 4 gives 3. An absent
// or unknown parameter gives 0, the kind that scales the guard factor.
std::uint16_t volume_kind(std::optional<std::uint32_t> kind_param) {
    switch (kind_param.value_or(0)) {
        case 1: return 2;
        case 2: return 1;
        case 3: return 0;
        case 4: return 3;
        default: return 0;
    }
}

}  // namespace

std::vector<AiVolume> build_ai_volumes(const Level& level, std::uint32_t level_id) {
    std::vector<AiVolume> out;
    const std::optional<std::size_t> primary = level.primary_part();
    if (!primary) return out;
    const std::vector<Placement>& placements = level.parts[*primary].placements;
    for (std::size_t i = 0; i < placements.size(); ++i) {
        const Placement& p = placements[i];
        if (p.kind_word != VOLUME_KIND_WORD && p.kind_word != VOLUME_KIND_WORD_ALT) continue;
        const std::optional<EntityRef> model = level.entity_of_placement(*primary, p);
        if (!model) continue;
        const LevelEntity& entity = level.parts[model->part].entities[model->entity];

        const std::optional<std::uint32_t> kind_param = p.find_param(KIND_PARAM);
        const Vec3 scale = placement_scale(p);
        Vec3 angles = p.angles, position = p.position;
        // The test reads the raw parameter, not the mapped kind, and an absent one never equals 4.
        // With a y scale of 2 the centre rises by 3.0.
        if (level_id == TURNED_LEVEL || kind_param == TURNED_KIND_VALUE) {
            angles.z = flip_sign(angles.z);
            position.y = position.y + narrow_toward_zero(static_cast<double>(scale.y) * TURNED_RAISE);
        }

        AiVolume v;
        v.transform = rotation_from_angles_b(angles, position);
        v.placement_index = i;
        // A model box from -1 to 3 in x with scale 2 gives 4 * 0.5 * 2 = 4.
        v.half_extent = {std::fabs((entity.box_max.x - entity.box_min.x) * 0.5f) * scale.x,
                         std::fabs((entity.box_max.y - entity.box_min.y) * 0.5f) * scale.y,
                         std::fabs((entity.box_max.z - entity.box_min.z) * 0.5f) * scale.z};
        // The single-precision 0.01 lies just under 0.01 and the result is cut toward zero, so 50
        // gives slightly less than 0.5. Without the parameter the value stays 0, which brings the
        // factor to 0 inside a kind-0 volume.
        if (const std::optional<std::uint32_t> percent = p.find_param(VALUE_PARAM))
            v.value = narrow_toward_zero(static_cast<double>(static_cast<float>(*percent)) * PERCENT);
        v.kind = volume_kind(kind_param);
        out.push_back(v);
    }
    return out;
}

bool volume_contains(const AiVolume& volume, Vec3 point) {
    const Mat4& m = volume.transform;
    const float dx = point.x - m[3][0], dy = point.y - m[3][1], dz = point.z - m[3][2];
    for (std::size_t r = 0; r < 3; ++r) {
        const float ax = m[r][0], ay = m[r][1], az = m[r][2];
        const float length = std::sqrt((ax * ax + ay * ay) + az * az);
        // Dividing by the length keeps a long axis from stretching the box: for axis (0, 2, 0) and
        // a point 3 above the centre, 6 / 2 = 3.
        const float along = ((dx * ax + dy * ay) + dz * az) / std::max(length, MIN_AXIS_LENGTH);
        // Negated so that a NaN, which fails every comparison, counts as outside.
        if (!(std::fabs(along) <= volume.half_extent[r])) return false;
    }
    return true;
}

// Overlapping volumes compound: two values of 0.5 give 0.25, or 0.1875 when reduced.
float ai_volume_factor(std::span<const AiVolume> volumes, Vec3 point, bool reduced) {
    float f = 1.0f;
    for (const AiVolume& v : volumes)
        if (v.kind == AI_VOLUME_FACTOR_KIND && volume_contains(v, point)) f = rtz_mul(v.value, f);
    return reduced ? rtz_mul(f, REDUCED_FACTOR) : f;
}

std::vector<AbsolutePoints> absolute_points(std::span<const RelativePoints> records) {
    std::vector<AbsolutePoints> out;
    out.reserve(records.size());
    const auto plus = [](Vec3 p, Vec3 o) { return Vec3{p.x + o.x, p.y + o.y, p.z + o.z}; };
    for (const RelativePoints& r : records) {
        AbsolutePoints a;
        a.head = r.head;
        a.p = r.p;
        a.tail = r.tail;
        // The mode is not carried over, so the output no longer tells which records were relative.
        if (r.mode == 1) {
            a.a = plus(r.p, r.a_offset);
            a.b = plus(r.p, r.b_offset);
            a.c = plus(r.p, r.c_offset);
            a.d = r.d;
        } else {
            a.a = a.b = a.c = r.p;
        }
        out.push_back(a);
    }
    return out;
}

}  // namespace gw::nav
