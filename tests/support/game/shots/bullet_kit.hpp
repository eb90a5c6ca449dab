// Builders and fakes for the player's bullets: weapon rows written byte by
// byte at the offsets the bullets read, bullet records, and a recording fake
// of the services the bullets phase calls. Inline, so the support library
// needs no simulation code.
#pragma once

#include <bit>
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "formats/exe/weapon.hpp"
#include "game/shots/bullets.hpp"
#include "game/tick/tick.hpp"
#include "game/objects/drone.hpp"

namespace gw::test {

// One weapon row; unset fields stay 0.
struct WeaponRow {
    std::uint16_t id_lo = 0;              // 0x00
    std::uint16_t id_hi = 0;              // 0x02: the class
    float param_a = 0.0f;                 // 0x08
    float damage = 0.0f;                  // 0x0C: the fire value
    std::uint16_t class_word = 0;         // 0x10
    float top_speed = 0.0f;               // 0x20: accelerating bullets
    float spread = 0.0f;                  // 0x24
    std::array<std::uint8_t, 3> light{};  // 0x54, 0x55, 0x56
    std::uint8_t flags_69 = 0;
    std::uint8_t flags_6c = 0;
    std::uint8_t flags_6d = 0;
    std::uint8_t flags_6e = 0;
    std::uint32_t effect_flags = 0;  // 0x70
    std::uint16_t trail_interval = 0;  // 0x74
    std::uint16_t trail_kind = 0;      // 0x76

    WeaponRecord bytes() const {
        WeaponRecord r{};
        auto put16 = [&](std::size_t at, std::uint16_t v) {
            r[at] = static_cast<std::uint8_t>(v);
            r[at + 1] = static_cast<std::uint8_t>(v >> 8);
        };
        auto put32 = [&](std::size_t at, std::uint32_t v) {
            for (std::size_t i = 0; i < 4; ++i) r[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
        };
        put16(0x00, id_lo);
        put16(0x02, id_hi);
        put32(0x08, std::bit_cast<std::uint32_t>(param_a));
        put32(0x0C, std::bit_cast<std::uint32_t>(damage));
        put16(0x10, class_word);
        put32(0x20, std::bit_cast<std::uint32_t>(top_speed));
        put32(0x24, std::bit_cast<std::uint32_t>(spread));
        r[0x54] = light[0];
        r[0x55] = light[1];
        r[0x56] = light[2];
        r[0x69] = flags_69;
        r[0x6C] = flags_6c;
        r[0x6D] = flags_6d;
        r[0x6E] = flags_6e;
        put32(0x70, effect_flags);
        put16(0x74, trail_interval);
        put16(0x76, trail_kind);
        return r;
    }
};

// A table of `count` empty rows with `row` at number `n`.
inline WeaponTable weapon_table(std::size_t count, std::map<std::uint16_t, WeaponRow> rows) {
    WeaponTable t;
    t.weapons.resize(count);
    for (const auto& [n, row] : rows)
        if (n < count) t.weapons[n] = row.bytes();
    return t;
}

inline ai::PlayerBullet bullet(Vec3 pos, Vec3 dir, float speed, float range, std::uint16_t weapon,
                               float damage = 1.0f) {
    ai::PlayerBullet b;
    b.pos = pos;
    b.dir = dir;
    b.speed = speed;
    b.range = range;
    b.weapon = weapon;
    b.damage = damage;
    return b;
}

// A guard the bullets may hit: in play, awake, alive.
inline objects::Drone target_guard(Vec3 pos) {
    objects::Drone g;
    g.in_play = 1;
    g.awake = 1;
    g.drawn = 1;
    g.health = 10.0f;
    g.pos = pos;
    g.state = 0x02;
    return g;
}

// Scripted answers with a record of the questions.
class FakeBulletServices : public ai::BulletServices {
public:
    // A guard's body as a vertical slab at its position: the segment hits it
    // where it crosses the guard's x (or z) plane within `half` of its centre.
    std::function<ai::GuardClearance(const objects::Drone&, const Vec3&, const Vec3&)> clearance;
    std::vector<ai::ItemShape> items;
    std::map<std::uint32_t, std::vector<Vec3>> parts;  // by the object's shape key
    std::uint64_t clearance_calls = 0;

    ai::GuardClearance segment_clearance(const objects::Drone& g, const Vec3& s, const Vec3& e) override {
        ++clearance_calls;
        return clearance ? clearance(g, s, e) : ai::GuardClearance{};
    }
    std::vector<Vec3> dynamic_parts(const ai::AttachableObject& a) override {
        const auto found = parts.find(a.shape_key);
        return found == parts.end() ? std::vector<Vec3>{} : found->second;
    }
    std::vector<ai::ItemShape> item_shapes() override { return items; }
};

// A guard's body as a sphere of radius `r` around its position raised by 1:
// the entry t of the segment, body part 1 (5 when it enters above 1.6).
inline ai::GuardClearance sphere_body(const objects::Drone& g, const Vec3& s, const Vec3& e, float r = 0.5f) {
    const Vec3 c{g.pos.x, g.pos.y + 1.0f, g.pos.z};
    const Vec3 seg{e.x - s.x, e.y - s.y, e.z - s.z};
    const std::optional<float> t = ai::segment_sphere(s, seg, c, r);
    if (!t) return {};
    const float y = s.y + seg.y * *t;
    return {true, static_cast<std::uint16_t>(y > 1.6f ? 5 : 1), *t};
}

}  // namespace gw::test
