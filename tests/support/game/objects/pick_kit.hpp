// Fixtures of the view-ray picks: locks, sphere markers and use objects with
// pick models, placed in a world that has one wall. Inline, so the support
// library needs no simulation code.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "core/console_math.hpp"
#include "game/objects/markers.hpp"
#include "game/objects/use_objects.hpp"
#include "game/world/world.hpp"
#include "support/game/world/geometry_kit.hpp"

namespace gw::test {

inline objects::Lock lock_at(Vec3 centre, float radius, std::uint16_t kind = 0, std::uint8_t state = 0,
                             bool unlocked = false) {
    objects::Lock lock;
    lock.centre = centre;
    lock.radius = radius;
    lock.lock_kind = kind;
    lock.state = state;
    lock.unlocked = unlocked;
    return lock;
}

// Rotation about x by `ax`, then y by `ay`, then z by `az` (radians, formed in
// double and rounded once), with `t` as translation: rows are the rotated axes.
inline Mat4 rotation_translation(double ax, double ay, double az, Vec3 t) {
    const double cx = std::cos(ax), sx = std::sin(ax), cy = std::cos(ay), sy = std::sin(ay);
    const double cz = std::cos(az), sz = std::sin(az);
    // R = Rz * Ry * Rx acting on column vectors; row i of the transform is R's column i.
    const double r[3][3] = {{cy * cz, sx * sy * cz - cx * sz, cx * sy * cz + sx * sz},
                            {cy * sz, sx * sy * sz + cx * cz, cx * sy * sz - sx * cz},
                            {-sy, sx * cy, cx * cy}};
    Mat4 m{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) m[i][j] = static_cast<float>(r[j][i]);
    m[3] = {t.x, t.y, t.z, 1.0f};
    return m;
}

// A use object that can be picked: shape flag 1, its model, sphere and transform.
inline objects::UseObject pickable(std::uint32_t model, Vec3 centre, float radius, const Mat4& transform,
                                   std::uint32_t flags = 0) {
    objects::UseObject o;
    o.has_shape = 1;
    o.model_id = model;
    o.centre = centre;
    o.radius = radius;
    o.transform = transform;
    o.object_flags = flags;
    return o;
}

// Gives the world a pick model: its triangles and, when given, one material byte each.
inline void add_pick_model(world::World& w, std::uint32_t model, const Triangles& triangles,
                           const std::vector<std::uint8_t>& materials = {}) {
    std::vector<world::Triangle> out;
    for (const KitTriangle& t : triangles) out.push_back({t.corners[0], t.corners[1], t.corners[2]});
    w.model_triangles[model] = std::move(out);
    if (!materials.empty()) w.model_materials[model] = materials;
}

}  // namespace gw::test
