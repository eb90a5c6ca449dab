// What the player's view can see of a guard: the view frustum, the drawn test
// (frustum plus up to five sight lines from the eye) and whether a guard holds
// a firearm ready in one of its shooting states.
#pragma once

#include <array>
#include <cmath>
#include <concepts>
#include <cstdint>
#include <optional>

#include "core/console_math.hpp"

namespace gw::world {
class World;
}

namespace gw::ai {

// The four planes through the eye bounding the view: 30 degrees up and down
// and 37.59 degrees to each side (a 60-degree vertical field at 4:3), with
// inward normals. There is no near or far plane.
struct ViewFrustum {
    Vec3 eye;
    std::array<Vec3, 4> normals{};  // lower, side A, upper, side B

    // None when the look direction is (nearly) zero: nothing is then in view.
    static std::optional<ViewFrustum> from_look(Vec3 eye, Vec3 look);

    // Every plane has one unit of slack: a point up to 1.0 outside still counts.
    bool contains(Vec3 point) const;
};

bool drone_in_view(Vec3 eye, Vec3 look, Vec3 point);

// The drawn test: the point passes the frustum test and at least one of the
// sight lines from the eye, to `head`, `point`, the point moved half a unit to
// either side across the line of sight, and 0.8 below it, is clear. `blocked`
// answers true when a segment is blocked; the lines are tried in that order
// and the first clear one ends the test.
template <class Blocked>
    requires std::invocable<Blocked&, const Vec3&, const Vec3&>
    bool drone_drawn_test(const std::optional<ViewFrustum>& frustum, Blocked&& blocked, Vec3 point, Vec3 head) {
        if (!frustum || !frustum->contains(point)) return false;
        const Vec3 eye = frustum->eye;
        const Vec3 d{point.x - eye.x, point.y - eye.y, point.z - eye.z};
        const float len = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        Vec3 o{};
        if (len > 1e-6f) o = {-d.z / len * 0.5f, 0.0f, d.x / len * 0.5f};
        const std::array<Vec3, 5> targets{head, point, Vec3{point.x + o.x, point.y + o.y, point.z + o.z},
                                          Vec3{point.x - o.x, point.y - o.y, point.z - o.z},
                                          Vec3{point.x, point.y + -0.8f, point.z}};
        for (const Vec3& t : targets)
            if (!blocked(eye, t)) return true;
        return false;
    }

    // The same with the frustum of an eye and a look direction.
    template <class Blocked>
    requires std::invocable<Blocked&, const Vec3&, const Vec3&>
    bool drone_drawn_test(Vec3 eye, Vec3 look, Blocked&& blocked, Vec3 point, Vec3 head) {
        return drone_drawn_test(ViewFrustum::from_look(eye, look), blocked, point, head);
    }

// The same against the collision world, whose sight lines skip see-through
// surfaces and class-16 triangles.
bool drone_drawn_test(Vec3 eye, Vec3 look, const world::World& world, Vec3 point, Vec3 head);

constexpr bool is_firearm(std::uint32_t weapon) {
    return (weapon >= 2 && weapon <= 70) || (weapon >= 106 && weapon <= 113);
}

// The states in which a guard holds its gun up to shoot.
constexpr bool is_firing_state(std::uint8_t state) {
    switch (state) {
        case 0x2A:
        case 0x2B:
        case 0x58:
        case 0x59:
        case 0x5A:
        case 0x5C:
        case 0x5E:
        case 0x5F:
        case 0x67:
        case 0x68:
        case 0x69:
        case 0x6D:
        case 0x6F:
        case 0x70:
        case 0x71:
        case 0x73:
        case 0x74:
        case 0x75:
        case 0x76: return true;
        default: return false;
    }
}

constexpr bool drone_weapon_ready(std::uint8_t anim_hold, std::uint32_t held_weapon, std::uint8_t state) {
    return anim_hold == 0 && is_firearm(held_weapon) && is_firing_state(state);
}

}  // namespace gw::ai
