/*
 * Decodes placement parameters into slot groups, lists placements of one kind, transforms
 * triangles, updates guards' zone codes and tests segments against objects. The segment test runs
 * in the object's own space: segment_hits_object converts the end points, nearest_triangle scans
 * the mesh through segment_triangle, and the material of the nearest hit then decides whether it
 * counts.
 */
#include "game/ai/placement_services.hpp"

#include <algorithm>
#include <cmath>

#include "game/ai/tick_refs.hpp"
#include "game/world/ray_cast.hpp"

namespace gw::ai {

namespace {

// The first parameter with the tag wins when a tag is repeated.
std::optional<std::uint32_t> find(std::span<const PlacementParam> params, std::uint32_t key) {
    for (const PlacementParam& p : params)
        if (p.tag == key) return p.value;
    return std::nullopt;
}

std::uint32_t value(std::span<const PlacementParam> params, std::uint32_t key) { return find(params, key).value_or(0); }

// The low half must be 1 to 3 and the high half 1 to 0x5B: 0x50002 passes, 0x5C0001 does not.
bool descriptor_ok(std::uint32_t d) {
    const std::uint32_t k = d & 0xFFFF;
    return k >= 1 && k <= 3 && d >= 0x10000 && d <= 0x5BFFFF;
}

// The two words of a group, A bits 0-7, 8-10, 11-18, 19-26, 27-31 and B bits 0-7, 8-15, 16.
std::array<std::uint32_t, 8> group(std::uint32_t v, std::uint32_t w) {
    // For example, v = 0xA05 unpacks to 5, 2 and 1 in the first three fields, with zeros in the
    // next two.
    return {v & 0xFF, (v >> 8) & 7, (v >> 11) & 0xFF, (v >> 19) & 0xFF,
            v >> 27,  w & 0xFF,     (w >> 8) & 0xFF,  (w >> 16) & 1};
}

constexpr std::uint32_t SLOT_TAG = 15, BASE_TAG = 16, KIND_TAG = 17, BASE_TAG_2 = 21;
// Slot 16 itself is accepted, so the slot table needs at least 17 entries.
constexpr std::uint32_t MAX_SLOT = 16, MAX_LEVEL = 5;
constexpr std::uint32_t GROUP_HEADER = 0x8001;

Vec3 mat_row(const Mat4& m, std::size_t i) { return {m[i][0], m[i][1], m[i][2]}; }

}  // namespace

std::uint32_t PlacementSlots::decode(PlacementSlots& table, std::span<const PlacementParam> params,
                                     std::optional<std::uint32_t> base) {
    // A parameter's value as the groups read it: 3 and 4 count as 0, and the
    // caller's base answers for 16 and 21.
    const auto word = [&](std::uint32_t tag) {
        if (tag == 3 || tag == 4) return 0u;
        if (base && (tag == BASE_TAG || tag == BASE_TAG_2)) return *base;
        return value(params, tag);
    };
    const std::uint32_t s = value(params, SLOT_TAG);
    // A refusal answers 0, the same value as slot 0, and leaves the table unchanged.
    if (s > MAX_SLOT) return 0;
    if (base) {
        if (*base > MAX_LEVEL) return 0;
    } else if (const auto v = find(params, BASE_TAG); v && *v > MAX_LEVEL) {
        return 0;
    }
    const std::uint32_t d1 = value(params, KIND_TAG);
    if (!descriptor_ok(d1)) return 0;
    const std::uint32_t k1 = d1 & 0xFFFF;
    // The remaining tags follow from the kind. Kind 1 reads its second descriptor from tag 20 and
    // its level from tag 19; if that descriptor's low half is 3, the header is at tag 24.
    const std::uint32_t second = k1 + 19;
    const std::uint32_t d2 = base && second == BASE_TAG_2 ? *base : value(params, second);
    // The level named beside the kind; for kind 3 that is parameter 21,
    // which a given base has already answered.
    const std::uint32_t level_tag = k1 + 18;
    const bool level_answered = base && level_tag == BASE_TAG_2;
    if (const auto v = find(params, level_tag); !level_answered && v && *v > MAX_LEVEL) return 0;
    if (!descriptor_ok(d2)) return 0;
    const std::uint32_t header_tag = k1 + (d2 & 0xFFFF) + 20;
    const std::uint32_t header = word(header_tag);
    // Without the marker the slot keeps its former groups, yet its number is still returned.
    if (header >> 16 != GROUP_HEADER) return s;
    // The low half counts the words of three equal groups. A count of 6 gives step 2, so the
    // groups start 1, 3 and 5 tags after the header.
    const std::uint32_t step = (header & 0xFFFF) / 3;
    PlacementSlot& slot = table.slots[s];
    for (std::uint32_t j = 0; j < 3; ++j)
        slot.groups[j] = group(word(header_tag + j * step + 1), word(header_tag + j * step + 2));
    return s;
}

std::vector<std::uint64_t> placements_of_kind_fc(std::span<const Placement> placements) {
    std::vector<std::uint64_t> out;
    for (std::size_t i = 0; i < placements.size(); ++i)
        if ((placements[i].kind_word & 0xA0FF) == 0xFC) out.push_back(i);
    return out;
}

world::Triangle transform_triangle(const world::Triangle& t, const Mat4& m) {
    return {transform_point(m, t.a), transform_point(m, t.b), transform_point(m, t.c)};
}

world::Triangle transform_triangle_rows(const world::Triangle& t, const Mat4& object) {
    auto corner = [&](const Vec3& p) {
        auto axis = [&](std::size_t c) {
            // Float addition depends on order, so regrouping these terms can change the last bits
            // of a corner.
            return ((object[3][c] + p.x * object[0][c]) + p.y * object[1][c]) + p.z * object[2][c];
        };
        return Vec3{axis(0), axis(1), axis(2)};
    };
    return {corner(t.a), corner(t.b), corner(t.c)};
}

void watch_zone_codes(std::span<objects::Drone> guards, Vec3 q) {
    for (objects::Drone& g : guards) {
        if (g.state != 0x31) continue;
        if (g.zone_active != 1) {
            g.zone_code = 0;
        } else if (g.zone_follow == 0xFF) {
            if (g.zone_leader >= guards.size()) {
                g.zone_code = 0;
            } else {
                const objects::Drone& leader = guards[g.zone_leader];
                // A leader that itself follows gives 255. Guards are handled in index order, so a
                // leader later in the span still holds its earlier code here.
                g.zone_code = leader.zone_follow == 0xFF ? 255 : leader.zone_code;
            }
        } else {
            const auto& a = g.watch_plane_a;
            const auto& b = g.watch_plane_b;
            const float dy = q.y - g.pos.y;
            const bool in_front = g.zone_enabled != 0 && (dy < 0 ? -dy : dy) < 2.0f &&
                                  ((a[0] * q.x + a[1] * q.y) + a[2] * q.z) + a[3] >= 0.0f;
            std::uint8_t code = 0;
            if (in_front) {
                const float e = ((b[0] * q.x + b[1] * q.y) + b[2] * q.z) + b[3];
                // The distance from plane b falls into bands: -1 gives 3, 1 gives 2, 4 gives 1,
                // and below -6 or from 6 up gives 0.
                code = e < -6.0f ? 0 : e < 0.0f ? 3 : e < 2.0f ? 2 : e < 6.0f ? 1 : 0;
            }
            g.zone_code = code;
        }
    }
}

ObjectSegmentHit segment_hits_object(const Mat4& object, std::span<const world::Triangle> triangles,
                                     std::span<const std::uint8_t> materials, bool ignore16, Vec3 start, Vec3 end) {
    const Vec3 origin = mat_row(object, 3);
    auto local = [&](const Vec3& p) {
        const Vec3 r = world::sub(p, origin);
        std::array<float, 3> out{};
        for (std::size_t i = 0; i < 3; ++i) {
            const Vec3 axis = mat_row(object, i);
            // Dividing by the squared row length undoes scale: 4 units along a row of length 2
            // become 8 / 4 = 2. This inverts the matrix only if its rows are perpendicular; the
            // floor prevents division by zero for a collapsed row.
            out[i] = world::dot(r, axis) / std::max(world::dot(axis, axis), 1e-9f);
        }
        return Vec3{out[0], out[1], out[2]};
    };
    const std::optional<TriangleHit> best = nearest_triangle(triangles, local(start), local(end));
    if (!best) return {};
    // A triangle without a material entry counts as material 0 and can be hit.
    const std::uint8_t m = best->index < materials.size() ? materials[best->index] : 0;
    // Only the nearest triangle is judged, so an excluded material there makes the whole answer a
    // miss.
    if (m >= 64 || (m == 16 && ignore16)) return {};
    return {true, best->t};
}

std::optional<float> segment_triangle(const Vec3& start, const Vec3& d, const world::Triangle& triangle) {
    return world::triangle_front_hit(start, d, triangle);
}

std::optional<TriangleHit> nearest_triangle(std::span<const world::Triangle> triangles, const Vec3& start,
                                            const Vec3& end) {
    const Vec3 d = world::sub(end, start);
    std::optional<TriangleHit> best;
    // The strict comparison keeps the lower index when two hits are equally near.
    for (std::size_t i = 0; i < triangles.size(); ++i)
        if (const std::optional<float> t = segment_triangle(start, d, triangles[i]))
            if (!best || *t < best->t) best = TriangleHit{i, *t};
    return best;
}

}  // namespace gw::ai
