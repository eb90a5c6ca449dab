#include "game/objects/key_path.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include "core/buf.hpp"
#include "game/objects/object_helpers.hpp"

namespace gw::objects {

KeyPath KeyPath::read_keys(std::span<const std::uint8_t> block) {
    KeyPath path;
    const std::size_t count = block.size() / KEY_SIZE;
    path.keys.reserve(count);
    for (std::size_t k = 0; k < count; ++k) {
        const std::uint8_t* p = block.data() + k * KEY_SIZE;
        auto f = [&](std::size_t i) { return std::bit_cast<float>(le32(p + 4 * i)); };
        path.keys.push_back({{f(3), f(4), f(5), f(6)}, {f(0), f(1), f(2)}});
    }
    path.prepare();
    return path;
}

void KeyPath::prepare() {
    blends.clear();
    for (std::size_t k = 1; k < keys.size(); ++k) blends.push_back(key_blend(keys[k - 1].rotation, keys[k].rotation));
}

// The angle and its sine depend on the pair alone: worked out once per pair,
// they leave two sines per sample.
KeyBlend key_blend(Quat qa, Quat qb) {
    KeyBlend b;
    b.qa = qa;
    b.qb = qb;
    b.dot = ((qa.x * qb.x + qa.y * qb.y) + qa.z * qb.z) + qa.w * qb.w;
    // 0.01 as the single 0x3C23D70A; a NaN dot blends linearly.
    b.spherical = 1.0f - std::fabs(b.dot) > float_from_bits(0x3C23D70Au);
    if (b.spherical) {
        b.theta = console_acos(std::fabs(b.dot));
        b.inv_sin = 1.0f / console_sin(b.theta);
    }
    return b;
}

Quat blend_rotation(const KeyBlend& b, float s) {
    float wa = 1.0f - s, wb = s;
    if (b.spherical) {
        const float a = rtz_mul(s, b.theta);
        wa = console_sin(console_sub(b.theta, a)) * b.inv_sin;
        wb = console_sin(a) * b.inv_sin;
    }
    if (b.dot < 0.0f) wa = -wa;
    const Quat qa = b.qa, qb = b.qb;
    return {qa.x * wa + qb.x * wb, qa.y * wa + qb.y * wb, qa.z * wa + qb.z * wb, qa.w * wa + qb.w * wb};
}

namespace {

// Never passes the end key, whatever the rounding of v; a NaN v stays.
float linear(float p1, float p2, float s) {
    const float v = (p2 - p1) * s + p1;
    return p2 >= p1 ? std::min(v, p2) : std::max(v, p2);
}

// Uniform Catmull-Rom in the order the game evaluates it.
float catmull_rom(float p0, float p1, float p2, float p3, float s) {
    const float u = s - 1.0f;
    const float a = p3 * u + ((p2 * 4.0f + ((s * p1) * 3.0f - p1 * 5.0f)) - (s * p2) * 3.0f);
    const float b = (a * s + (p2 - p0 * (u * u))) * s + (p1 + p1);
    return b * 0.5f;
}

// The rotation part as the game builds it from a path sample, in plain
// products; not the bone builder, whose grouping differs.
Mat4 rotation_matrix(Quat q, Vec3 t) {
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    const float x2 = x * 2.0f, y2 = y * 2.0f, z2 = z * 2.0f;
    Mat4 m{};
    m[0] = {1.0f - (y * y2 + z * z2), x * y2 + z2 * w, x * z2 - y2 * w, 0.0f};
    m[1] = {x * y2 - z2 * w, 1.0f - (z * z2 + x * x2), z2 * y + x2 * w, 0.0f};
    m[2] = {y2 * w + x * z2, z2 * y - x2 * w, 1.0f - (x * x2 + y * y2), 0.0f};
    m[3] = {t.x, t.y, t.z, 1.0f};
    return m;
}

}  // namespace

std::optional<Mat4> KeyPath::sample(std::uint16_t first, std::uint16_t last, float t, bool smooth) const {
    if (first >= last || keys.empty()) return std::nullopt;
    // A range beyond the stored keys (a door declaring more keys than its
    // block holds) yields nothing rather than reading past the list.
    if (static_cast<std::size_t>(last - first) >= keys.size()) return std::nullopt;
    const float lo = first, hi = last;
    const float tc = std::isnan(t) ? lo : std::min(std::max(t, lo), hi);
    const std::int32_t i = std::clamp<std::int32_t>(saturating_trunc(tc), first, last);
    const float s = tc - static_cast<float>(i);

    const std::int32_t k1 = i, k2 = std::min<std::int32_t>(i + 1, last);
    const PathKey& key1 = keys[static_cast<std::size_t>(k1 - first)];
    const PathKey& key2 = keys[static_cast<std::size_t>(k2 - first)];
    const Vec3 p1 = key1.position, p2 = key2.position;
    Vec3 position;
    if (smooth) {
        const std::int32_t k0 = i > first ? i - 1 : first;
        const std::int32_t k3 = std::min<std::int32_t>(i + 2, last);
        const Vec3 p0 = keys[static_cast<std::size_t>(k0 - first)].position;
        const Vec3 p3 = keys[static_cast<std::size_t>(k3 - first)].position;
        if (p0 == p1 && p1 == p2 && p2 == p3) {
            position = p1;
        } else {
            position = {catmull_rom(p0.x, p1.x, p2.x, p3.x, s), catmull_rom(p0.y, p1.y, p2.y, p3.y, s),
                        catmull_rom(p0.z, p1.z, p2.z, p3.z, s)};
        }
    } else {
        position = {linear(p1.x, p2.x, s), linear(p1.y, p2.y, s), linear(p1.z, p2.z, s)};
    }
    const Quat qa = key1.rotation, qb = key2.rotation;
    if (qa == qb) return rotation_matrix(qa, position);
    // k2 = k1 + 1 here: equal key numbers give equal quaternions.
    const std::size_t pair = static_cast<std::size_t>(k1 - first);
    auto same = [](Quat p, Quat q) {
        return float_bits(p.x) == float_bits(q.x) && float_bits(p.y) == float_bits(q.y) &&
               float_bits(p.z) == float_bits(q.z) && float_bits(p.w) == float_bits(q.w);
    };
    if (pair < blends.size() && same(blends[pair].qa, qa) && same(blends[pair].qb, qb))
        return rotation_matrix(blend_rotation(blends[pair], s), position);
    return rotation_matrix(quat_slerp(qa, qb, s), position);
}

}  // namespace gw::objects
