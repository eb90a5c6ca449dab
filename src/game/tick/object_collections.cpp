/*
 * Turns borrowed spans of placements, slots and parameters into freshly built lists, and adds two
 * arithmetic helpers for triangles and colours. The collectors walk their input in order and skip
 * what does not match, so an index into a result is not an index into the input. Only
 * place_triangles writes to what it is given, and nothing is kept between calls.
 */
#include "game/tick/object_collections.hpp"

#include <algorithm>
#include <bit>

namespace gw::ai {

std::vector<std::array<float, 4>> collect_marked_points(std::span<const PointSlot> slots, std::uint16_t mask) {
    std::vector<std::array<float, 4>> out;
    // Mask bits 9 and up have no effect, since at most nine slots are looked at.
    for (std::size_t k = 0; k < slots.size() && k < 9; ++k)
        if ((mask >> k) & 1 && (slots[k].filled & 1) != 0) out.push_back(slots[k].values);
    return out;
}

std::vector<KindE9Record> collect_kind_e9_records(std::span<const Placement> placements) {
    std::vector<KindE9Record> out;
    // Parameter 1 is converted by value, parameter 2 is reinterpreted bit for bit: 0x3F800000
    // there becomes 1.0f.
    for (const Placement& p : placements)
        if (p.kind() == 0xE9)
            out.push_back({p.position, p.angles.y, static_cast<float>(p.param(1)), std::bit_cast<float>(p.param(2)),
                           static_cast<std::uint16_t>(p.param(0))});
    return out;
}

std::vector<Kind29Record> collect_kind_29_records(std::span<const Placement> placements) {
    std::vector<Kind29Record> out;
    for (const Placement& p : placements)
        if (p.kind() == 0x29) out.push_back({p.position, static_cast<std::uint8_t>(p.param(0))});
    return out;
}

std::vector<EffectPlacement> collect_effect_placements(std::span<const Placement> placements) {
    std::vector<EffectPlacement> out;
    for (const Placement& p : placements) {
        // Either of the bits 0x8000 and 0x2000 alone drops a placement, whatever its kind.
        if ((p.kind_word & 0xA000) != 0 || (p.kind() != 0x24 && p.kind() != 0x2D)) continue;
        out.push_back({p.position, std::bit_cast<std::uint32_t>(p.angles.y), static_cast<std::int32_t>(p.param(3)),
                       static_cast<std::uint16_t>(p.param(0)), static_cast<std::uint8_t>(p.kind() == 0x24 ? 1 : 0)});
    }
    return out;
}

std::vector<std::uint32_t> collect_range_values(std::span<const std::uint32_t> values, std::size_t first,
                                                std::size_t last) {
    std::vector<std::uint32_t> out;
    // The range includes `last`: 2..4 over three values gives values[2], 0, 0. With `last` at
    // SIZE_MAX, i <= last could never turn false, so that range yields nothing.
    for (std::size_t i = first; i <= last && last != SIZE_MAX; ++i) out.push_back(i < values.size() ? values[i] : 0);
    return out;
}

std::vector<std::uint32_t> collect_range_values_then(std::span<const std::uint32_t> values, std::size_t first,
                                                     std::size_t last, std::optional<std::uint32_t> extra) {
    std::vector<std::uint32_t> out = collect_range_values(values, first, last);
    if (extra) out.push_back(*extra);
    return out;
}

void place_triangles(std::span<world::Triangle> triangles, Vec3 t, Vec3 scale, float c, float s) {
    auto place = [&](Vec3& p) {
        const Vec3 q = p;
        // Scale, then the turn about y, then the move: with scale 1, c = 0, s = 1 and no move, (1,
        // 0, 0) goes to (0, 0, -1).
        p = {(q.x * scale.x * c + t.x) + q.z * scale.z * s, q.y * scale.y + t.y,
             (t.z - q.x * scale.x * s) + q.z * scale.z * c};
    };
    for (world::Triangle& tri : triangles) {
        place(tri.a);
        place(tri.b);
        place(tri.c);
    }
}

std::uint8_t key_colour_component(std::uint8_t a, std::uint8_t b, float t) {
    const float fa = static_cast<float>(a);
    const float fb = static_cast<float>(b);
    float v = (fb - fa) * t + fa;
    // Cuts overshoot past `b` only: 200 to 100 at t = 1.5 gives 50, raised to 100. A negative t
    // runs past `a` until the byte limit below stops it.
    v = b < a ? std::max(v, fb) : std::min(v, fb);
    v = std::min(std::max(v, 0.0f), 255.0f);
    return static_cast<std::uint8_t>(v);
}

}  // namespace gw::ai
