/*
 * Builds the four planes that bound the player's view from an eye and a look direction and tests
 * points against them; the drawn test lends the template it calls the collision world for its
 * sight lines.
 */
#include "game/ai/senses/view.hpp"

#include <cmath>

#include "game/world/world.hpp"

namespace gw::ai {
namespace {

Vec3 plane_normal(Vec3 n, float a, Vec3 v, float b) {
    return {a * n.x + b * v.x, a * n.y + b * v.y, a * n.z + b * v.z};
}

}  // namespace

std::optional<ViewFrustum> ViewFrustum::from_look(Vec3 eye, Vec3 look) {
    const float len2 = look.x * look.x + look.y * look.y + look.z * look.z;
    if (len2 <= 1e-12f) return std::nullopt;
    const float len = std::sqrt(len2);
    const Vec3 n{look.x / len, look.y / len, look.z / len};
    const float h = console_atan2(n.x, n.z);
    const auto [s, c] = console_sin_cos(h);  // both at once, each as console_sin and console_cos answer
    // r is level and points across the look, u is tilted with it; for a look along +z they are (1,
    // 0, 0) and (0, 1, 0).
    const Vec3 r{c, 0.0f, flip_sign(s)};
    const Vec3 u{flip_sign(s) * n.y, s * n.x + c * n.z, flip_sign(c) * n.y};
    ViewFrustum f;
    f.eye = eye;
    f.normals = {plane_normal(n, 0.5f, u, 0.86602545f), plane_normal(n, 0.6099943f, r, 0.79240584f),
                 plane_normal(n, 0.5f, u, -0.86602545f), plane_normal(n, 0.6099943f, r, -0.79240584f)};
    return f;
}

bool ViewFrustum::contains(Vec3 p) const {
    const Vec3 d{p.x - eye.x, p.y - eye.y, p.z - eye.z};
    // Looking along +z, a point 10 ahead and 6 up gives about -0.2 on the upper plane and counts;
    // 7 up gives -1.06 and does not. A NaN also fails, since the comparison is negated.
    for (const Vec3& k : normals)
        if (!(k.x * d.x + k.y * d.y + k.z * d.z >= -1.0f)) return false;
    return true;
}

bool drone_in_view(Vec3 eye, Vec3 look, Vec3 point) {
    const std::optional<ViewFrustum> f = ViewFrustum::from_look(eye, look);
    return f && f->contains(point);
}

bool drone_drawn_test(Vec3 eye, Vec3 look, const world::World& world, Vec3 point, Vec3 head) {
    return drone_drawn_test(
        eye, look, [&](const Vec3& a, const Vec3& b) { return world.segment_blocked(a, b, true, true); }, point, head);
}

}  // namespace gw::ai
