#include "scene/floor_below.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include <fmt/format.h>

#include "core/switches.hpp"
#include "scene/mp_body.hpp"

namespace gw::scene {

namespace {

Vec3 placed_position(const SkinnedModel& model) {
    const Mat4& m = model.transform;
    return {m[3][0], m[3][1], m[3][2]};
}

// Collinear corners in x/z make the barycentric division meaningless.
constexpr float MIN_DETERMINANT = 1e-9f;

}  // namespace

std::vector<FloorTriangle> gather_floor_triangles(std::span<const Vertex> vertices,
                                                  std::span<const std::uint32_t> indices,
                                                  std::span<const DrawRecord> draws) {
    std::vector<FloorTriangle> triangles;
    for (const DrawRecord& draw : draws) {
        if (draw.group != STATIC_WORLD_GROUP) continue;
        const std::size_t first = draw.first_index;
        if (first >= indices.size()) continue;
        // Subtract, never add: a huge count cannot wrap past the list's end.
        const std::size_t count = std::min<std::size_t>(draw.index_count, indices.size() - first);
        for (std::size_t k = first; k + 3 <= first + count; k += 3) {
            const std::uint32_t i0 = indices[k], i1 = indices[k + 1], i2 = indices[k + 2];
            if (i0 >= vertices.size() || i1 >= vertices.size() || i2 >= vertices.size()) continue;
            const Vec3 a = vertices[i0].position, b = vertices[i1].position, c = vertices[i2].position;
            // fmin/fmax return the other operand when one is NaN.
            triangles.push_back({.lowest = std::fmin(std::fmin(a.y, b.y), c.y),
                                 .highest = std::fmax(std::fmax(a.y, b.y), c.y),
                                 .a = a,
                                 .b = b,
                                 .c = c});
        }
    }
    return triangles;
}

std::optional<float> floor_at(std::span<const FloorTriangle> triangles, Vec3 position) {
    const float px = position.x, pz = position.z;
    const float top = position.y + FLOOR_REACH_UP;
    const float bottom = position.y + FLOOR_REACH_DOWN;
    std::optional<float> best;
    for (const FloorTriangle& t : triangles) {
        if (t.lowest > top || t.highest < bottom) continue;
        const Vec3 &v0 = t.a, &v1 = t.b, &v2 = t.c;
        const float det = (v0.z - v2.z) * (v2.x - v1.x) + (v0.x - v2.x) * (v1.z - v2.z);
        if (std::fabs(det) < MIN_DETERMINANT) continue;
        const float l0 = ((v2.x - v1.x) * (pz - v2.z) + (v1.z - v2.z) * (px - v2.x)) / det;
        const float l1 = ((v0.x - v2.x) * (pz - v2.z) + (v2.z - v0.z) * (px - v2.x)) / det;
        if (l0 < 0.0f || l1 < 0.0f) continue;
        const float l2 = (1.0f - l0) - l1;
        if (l2 < 0.0f) continue;
        const float h = v2.y * l2 + (v1.y * l1 + v0.y * l0);
        // Written as a test that passes, so a NaN height is never taken.
        if (!(bottom <= h && h <= top)) continue;
        if (!best || h > *best) best = h;
    }
    return best;
}

std::string floor_probe_line(std::size_t index, std::uint32_t skin, Vec3 position, std::optional<float> floor) {
    const std::string difference = floor ? fmt::format("Some({})", debug_float(position.y - *floor)) : "None";
    return fmt::format("floor probe: character {} skin {:08x} at [{}, {}, {}]: placement \u2212 floor = {}\n", index,
                       skin, debug_float(position.x), debug_float(position.y), debug_float(position.z), difference);
}

void find_floors(std::span<SkinnedModel> models, std::span<const Vertex> vertices,
                 std::span<const std::uint32_t> indices, std::span<const DrawRecord> draws) {
    const std::vector<FloorTriangle> triangles = gather_floor_triangles(vertices, indices, draws);
    for (SkinnedModel& model : models) model.floor_below = floor_at(triangles, placed_position(model));
    if (!switch_present("GW_FLOOR_PROBE")) return;
    for (std::size_t i = 0; i < models.size(); ++i)
        fmt::print(stderr, "{}",
                   floor_probe_line(i, models[i].skin.id, placed_position(models[i]), models[i].floor_below));
    std::fflush(stderr);
}

}  // namespace gw::scene
