/*
 * Builds doors for tests in two ways: as structs filled in memory and as the bytes of a whole
 * level archive. The key lists take their rotations from about_y, key_block packs such a list into
 * bytes, and door_archive adds those bytes to its chain as raw blocks that its placements refer to
 * by index. The shape test at the end works on points alone and shares nothing with the builders.
 */
#include "support/game/objects/door_kit.hpp"

#include <algorithm>
#include <bit>
#include <cmath>

#include "support/level/level_archive.hpp"

namespace gw::test {

Placement door_placement(const DoorSpec& spec) {
    Placement p;
    p.kind_word = spec.kind_word;
    p.params = spec.tags;
    p.position = spec.position;
    p.angles = spec.angles;
    // Frames go in the high half and the key count in the low half: 30 frames and 2 keys give
    // 0x001E0002.
    p.key_path_word = std::uint32_t{spec.frames} << 16 | spec.key_count;
    p.key_path_index = spec.block;
    p.entity_id = spec.entity_id;
    p.entity_index = spec.entity_index;
    return p;
}

std::vector<std::uint8_t> key_block(std::span<const objects::PathKey> keys, std::size_t trailing) {
    std::vector<std::uint8_t> out;
    for (const objects::PathKey& k : keys)
        for (const float f :
             {k.position.x, k.position.y, k.position.z, k.rotation.x, k.rotation.y, k.rotation.z, k.rotation.w}) {
            // The shifts write the lowest byte first on any host: 1.0f is 0x3F800000 and goes out
            // as 00 00 80 3F.
            const std::uint32_t u = std::bit_cast<std::uint32_t>(f);
            for (int b = 0; b < 4; ++b) out.push_back(static_cast<std::uint8_t>(u >> (8 * b)));
        }
    // Two keys with 5 trailing bytes come to 2 * 28 + 5 = 61 bytes.
    out.resize(out.size() + trailing, 0xEE);
    return out;
}

Quat about_y(double angle) {
    // A quaternion holds half the angle: a quarter turn gives y and w of about 0.707.
    return {0.0f, static_cast<float>(std::sin(angle / 2)), 0.0f, static_cast<float>(std::cos(angle / 2))};
}

std::vector<objects::PathKey> swing_keys(Vec3 hinge) {
    return {{about_y(-M_PI / 2), hinge}, {about_y(0.0), hinge}, {about_y(M_PI / 2), hinge}};
}

std::vector<objects::PathKey> one_way_keys(Vec3 hinge) { return {{about_y(0.0), hinge}, {about_y(M_PI / 2), hinge}}; }

Level door_level(std::size_t panels) {
    Level level;
    level.parts.resize(1);
    level.parts[0].kind = 1;
    for (std::size_t i = 0; i < panels; ++i) {
        LevelEntity e;
        e.bounds_centre = {0.5f, 1.0f, 0.0f};
        e.bounds_radius = 0.6f;
        e.flags = 0x20;
        level.parts[0].entities.push_back(e);
    }
    return level;
}

std::vector<std::uint8_t> door_archive() {
    EntitySpec panel;
    panel.bounds_centre = {0.5f, 1.0f, 0.0f};
    panel.bounds_radius = 0.6f;
    panel.name = "door";
    // The key-path index must follow the order in which the raw blocks are added below. A path
    // word of 3 means three keys and 0 frames.
    PlacementSpec two = place_index(0xDB, 0, {0, 0, 0}, {{0, 0}, {5, 40}, {6, 41}, {2, 12}});
    two.key_path_word = 3;
    two.key_path_index = 0;
    PlacementSpec one = place_index(0xDB, 1, {4, 0, 0}, {{0, 1}, {3, 20}, {7, 52}});
    one.key_path_word = 30u << 16 | 2u;
    one.key_path_index = 1;
    PlacementSpec not_a_door = place_index(0xDB | 0x2000, 0);
    LevelChainBuilder chain;
    chain.model(panel).model(panel);
    chain.raw_block(key_block(swing_keys({0, 0, 0}))).raw_block(key_block(one_way_keys({4, 0, 0}), 5));
    chain.placements({two, not_a_door, one});
    return LevelArchiveBuilder{}.chain("doors", 1, chain).build().bytes;
}

namespace {

double segment_distance(Vec3 a, Vec3 b, Vec3 p) {
    const double dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
    const double l = dx * dx + dy * dy + dz * dz;
    // When both ends coincide, f stays 0 and the distance is taken to that single point, which
    // avoids a division by zero.
    double f = l > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy + (p.z - a.z) * dz) / l : 0.0;
    f = std::clamp(f, 0.0, 1.0);
    const double qx = a.x + dx * f - p.x, qy = a.y + dy * f - p.y, qz = a.z + dz * f - p.z;
    return std::sqrt(qx * qx + qy * qy + qz * qz);
}

}  // namespace

bool NearCornerShapeTest::touches(std::span<const world::Triangle> triangles, Vec3 top, Vec3 bottom, float radius,
                                  float margin) const {
    (void)margin;
    for (const world::Triangle& t : triangles) {
        const Vec3 centroid{(t.a.x + t.b.x + t.c.x) / 3, (t.a.y + t.b.y + t.c.y) / 3, (t.a.z + t.b.z + t.c.z) / 3};
        for (const Vec3 p : {t.a, t.b, t.c, centroid})
            if (segment_distance(top, bottom, p) < radius) return true;
    }
    return false;
}

}  // namespace gw::test
