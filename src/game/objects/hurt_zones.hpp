// Hurt zones: placed pieces of geometry that damage the player on contact.
// A zone may wait for its trigger channel, ride a key path once a shot starts
// it, and stop hurting once its path has run.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/console_math.hpp"
#include "formats/level/level.hpp"
#include "game/objects/key_path.hpp"
#include "game/world/geometry.hpp"

namespace gw::objects {

inline constexpr std::uint8_t HURT_ZONE_PLACEMENT_KIND = 0xE4;
inline constexpr std::uint16_t HURT_ZONE_SHOT_STARTS = 0x2;
inline constexpr float HURT_BODY_HEIGHT = 1.8f;
inline constexpr float HURT_BODY_MARGIN = 0.55f;
inline constexpr float HURT_SHOT_MARGIN = 0.4f;

struct HurtHit {
    float damage = 0.0f;
    std::uint8_t cause = 0;
    bool operator==(const HurtHit&) const = default;
};

struct HurtZone {
    std::vector<world::Triangle> triangles;        // world space
    std::vector<world::Triangle> model_triangles;  // the entity's own space
    std::optional<KeyPath> keys;
    std::uint64_t placement = 0;
    Mat4 transform{};
    float damage = 0.0f;
    Vec3 box_min, box_max;
    std::uint32_t hits = 0;
    float path_time = 0.0f;  // in keys
    std::uint32_t object_id = 0;
    std::uint16_t channel = 0;
    std::uint16_t tag3 = 0;
    std::uint16_t flags = 0;
    std::uint16_t last_key = 0;
    std::uint32_t key_word = 0;
    std::uint8_t once = 0;
    std::uint8_t inactive = 0;
    std::uint8_t done = 0;
    std::uint8_t moving = 0;
    std::uint8_t cause = 0;

    // One tick along the key path while moving.
    void step();
    // Starts the path when one of the shot segments meets the zone: only a
    // still, unfinished, active zone with flag 0x2 and two keys or more.
    bool start_by_shot(std::span<const SegmentEnds> shots);
    // The player's body standing at `feet`; `channel_set` says whether the
    // zone's channel is set.
    std::optional<HurtHit> touch(bool channel_set, const Vec3& feet);
    std::optional<HurtHit> segment_hit(bool channel_set, const Vec3& from, const Vec3& to, float margin);

    // `triangles` = `model_triangles` placed by `m`, and the box around them
    // (inverted when there are none).
    void set_triangles_from(const Mat4& m);

private:
    bool open_to_hits(bool channel_set);
    HurtHit count_hit();
};

using HurtZones = std::vector<HurtZone>;

HurtZones build_hurt_zones(const Level& level);

// Each corner p becomes ((m0 x + m4 y) + m8 z) + m12, and likewise for y and z,
// in single precision in that order.
void transform_hurt_triangles(std::vector<world::Triangle>& triangles, const Mat4& m);

}  // namespace gw::objects
