/*
 * Walks the placements of every part once per kind and turns each match into a plain record in
 * world coordinates. The builders share one path: each_placement finds the entity, turned() swings
 * its bounds centre round the vertical axis by the placement's second angle, and scaled_radius
 * sizes the sphere. Kind 0x33 is also filtered by difficulty, and a block adds its placed
 * triangles and extents. Nothing is kept between calls, and the records hold values rather than
 * pointers into the level.
 */
#include "game/objects/world_spheres.hpp"

#include <algorithm>
#include <cmath>

#include "core/host_libm.hpp"
#include "game/objects/object_helpers.hpp"

namespace gw::objects {

namespace {

constexpr std::uint8_t KIND_BLOCK = 0x22;
constexpr std::uint8_t KIND_SPHERE_C = 0x33;
constexpr std::uint8_t KIND_SPHERE_A = 0x3E;
constexpr std::uint8_t KIND_SPHERE_D = 0x3F;
constexpr std::uint8_t KIND_SPHERE_B = 0xFA;

// A zero scale still leaves a positive radius.
constexpr float MIN_SCALE = 0.000001f;

// Sine and cosine of one heading, worked out once so that every vertex of a block can share them.
struct Turn {
    float s = 0.0f, c = 0.0f;
};

Turn console_turn(float h) { return {console_sin(h), console_cos(h)}; }

// The turned offset in exactly this order of single-precision steps.
Vec3 turned(Vec3 position, Vec3 offset, Turn t) {
    // With s = 1 and c = 0, an offset of (1, 0, 0) lands at z - 1 and one of (0, 0, 1) at x + 1.
    // Height is only shifted, never turned.
    return {(position.x + t.c * offset.x) + t.s * offset.z, position.y + offset.y,
            t.c * offset.z + (position.z - t.s * offset.x)};
}

float scaled_radius(Vec3 scale, float radius) {
    // The radius grows with the product of all three factors: scale (2, 2, 2) and radius 3 give
    // 24. A negative factor counts as MIN_SCALE, like zero.
    return std::max(scale.z, MIN_SCALE) * (std::max(scale.y, MIN_SCALE) * std::max(scale.x, MIN_SCALE)) * radius;
}

// Reads the low 16 bits as signed, so 0xFFFF gives -1.
std::int16_t signed16(std::uint32_t v) { return static_cast<std::int16_t>(low16(v)); }

// Calls `f(placement, entity or null)` for every placement of `kind` in every
// part, in order.
template <class F>
void each_placement(const Level& level, std::uint8_t kind, F&& f) {
    for (std::size_t part = 0; part < level.parts.size(); ++part) {
        for (const Placement& p : level.parts[part].placements) {
            if (p.kind() != kind) continue;
            const std::optional<EntityRef> ref = level.entity_of_placement(part, p);
            // The pointer leads into `level`, so callbacks copy what they need from it. Null means
            // that no entity was found, and each callback decides whether that drops the
            // placement.
            f(p, ref ? &level.parts[ref->part].entities[ref->entity] : nullptr);
        }
    }
}

}  // namespace

bool sphere_c_allows(std::uint32_t tag, std::uint32_t d) {
    if (tag == 0) return true;
    // Tags 1 to 4 are upper limits: tag 2 is kept at difficulties 0, 1 and 2 and refused from 3.
    // Tags 5, 6 and 7 each name a single difficulty, 1, 2 and 3. From 8 on, the tag is a plain
    // limit again.
    if (tag < d) return false;
    if (tag >= 5 && tag <= 7) return d == tag - 4;
    return true;
}

std::vector<WorldSphereA> build_world_spheres_a(const Level& level) {
    std::vector<WorldSphereA> out;
    each_placement(level, KIND_SPHERE_A, [&](const Placement& p, const LevelEntity* e) {
        if (!e) return;
        const float h = p.angles.y;
        // The fields are filled by position, so the values must follow the struct's order, with
        // param 1 ahead of param 0. Swapping two of the same type would still compile.
        out.push_back({turned(p.position, e->bounds_centre, console_turn(h)), p.position,
                       scaled_radius(p.scale, e->bounds_radius), h, -p.angles.z, low16(p.param(1)), low16(p.param(0)),
                       signed16(p.param(2)), signed16(p.param(3))});
    });
    return out;
}

std::vector<WorldSphereB> build_world_spheres_b(const Level& level) {
    std::vector<WorldSphereB> out;
    each_placement(level, KIND_SPHERE_B, [&](const Placement& p, const LevelEntity* e) {
        if (!e) return;
        // Position comes before centre here, the reverse of kind 0x3E. A param 1 of 0x10000 sets
        // no_tag1, since just its low half is tested.
        out.push_back({p.position, turned(p.position, e->bounds_centre, console_turn(p.angles.y)),
                       scaled_radius(p.scale, e->bounds_radius), signed16(p.param(1)), signed16(p.param(2)),
                       static_cast<std::uint8_t>(p.param(0) & 0xFFu), low16(p.param(1)) == 0, 0});
    });
    return out;
}

std::vector<WorldSphereC> build_world_spheres_c(const Level& level, std::uint32_t difficulty) {
    std::vector<WorldSphereC> out;
    each_placement(level, KIND_SPHERE_C, [&](const Placement& p, const LevelEntity* e) {
        if (!e || !sphere_c_allows(p.param(2), difficulty)) return;
        // These spheres were placed with the library's single-precision sine
        // and cosine, not the console's.
        const float h = p.angles.y;
        const Turn t{host_sinf(h), host_cosf(h)};
        out.push_back({p.position, turned(p.position, e->bounds_centre, t), scaled_radius(p.scale, e->bounds_radius),
                       p.param(0), p.param(1), p.param(3), p.param(4), p.param(2)});
    });
    return out;
}

std::vector<WorldSphereD> build_world_spheres_d(const Level& level) {
    std::vector<WorldSphereD> out;
    each_placement(level, KIND_SPHERE_D, [&](const Placement& p, const LevelEntity* e) {
        const float h = p.angles.y;
        const Vec3 offset = e ? e->bounds_centre : Vec3{};
        // Without an entity, or with one of zero radius, the size falls back on the x scale, at
        // least 1: -2.5 gives 2.5 and 0.3 gives 1.
        const float radius = e && e->bounds_radius > 0.0f ? scaled_radius(p.scale, e->bounds_radius)
                                                          : std::max(std::fabs(p.scale.x), 1.0f);
        out.push_back({p.entity_index, turned(p.position, offset, console_turn(h)), h, radius, signed16(p.param(3))});
    });
    return out;
}

std::optional<WorldBlock> world_block_from_placement(const Placement& p, const LevelEntity* e) {
    if (!e) return std::nullopt;
    const float h = p.angles.y;
    const Turn t = console_turn(h);
    // Absolute factors keep a negative scale from mirroring the triangles or the extents.
    const Vec3 scale{std::fabs(p.scale.x), std::fabs(p.scale.y), std::fabs(p.scale.z)};
    WorldBlock b;
    if (e->collision) {
        // A collision tree that does not expand places no triangles, as one
        // that is missing.
        if (auto points = e->collision->triangle_points()) {
            b.triangles.reserve(points->size());
            for (const TrianglePoints& tri : *points) {
                std::array<Vec3, 3> placed;
                for (std::size_t k = 0; k < 3; ++k) {
                    // Scaled first, then turned by the same steps as turned().
                    const float x = scale.x * tri[k][0], y = scale.y * tri[k][1], z = scale.z * tri[k][2];
                    placed[k] = {(p.position.x + t.c * x) + t.s * z, p.position.y + y,
                                 t.c * z + (p.position.z - t.s * x)};
                }
                b.triangles.push_back(placed);
            }
        }
    }
    // Half extents are along the block's own axes, before its heading; bottom and top are world
    // heights.
    b.half_x = scale.x * (e->box_max.x - e->box_min.x) * 0.5f;
    b.half_z = scale.z * (e->box_max.z - e->box_min.z) * 0.5f;
    b.bottom = p.position.y + scale.y * e->box_min.y;
    b.top = p.position.y + scale.y * e->box_max.y;
    b.centre = turned(p.position, e->bounds_centre, t);
    // Takes the signed scale, not the absolute one, and so agrees with scaled_radius.
    b.radius = std::max(p.scale.y, MIN_SCALE) * std::max(p.scale.x, MIN_SCALE) * std::max(p.scale.z, MIN_SCALE) *
               e->bounds_radius;
    b.heading = h;
    b.tag1 = signed16(p.param(1));
    return b;
}

std::array<Vec3, 2> wire_end_points(const WorldBlock& b) {
    const Turn t = console_turn(b.heading);
    // Equal extents choose x. With cosine 1, sine 0, half_x 5 and half_z 1 the ends lie at
    // centre.x + 5 and centre.x - 5, both at the centre's height.
    const Vec3 half = b.half_x >= b.half_z ? Vec3{t.c * b.half_x, 0.0f, -(t.s * b.half_x)}
                                           : Vec3{t.s * b.half_z, 0.0f, t.c * b.half_z};
    const Vec3 c = b.centre;
    return {Vec3{c.x + half.x, c.y, c.z + half.z}, Vec3{c.x - half.x, c.y, c.z - half.z}};
}

std::vector<WorldBlock> build_world_blocks(const Level& level) {
    std::vector<WorldBlock> out;
    each_placement(level, KIND_BLOCK, [&](const Placement& p, const LevelEntity* e) {
        if (std::optional<WorldBlock> b = world_block_from_placement(p, e)) out.push_back(std::move(*b));
    });
    return out;
}

}  // namespace gw::objects
