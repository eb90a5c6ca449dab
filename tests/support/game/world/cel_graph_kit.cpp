/*
 * Builds synthetic graphs of box cells joined by rectangular portals, and the view planes of a
 * camera to look into them. The chain, ring and fan builders push cells and portals whose indices
 * must agree, then size the per-cell and per-portal side lists as their last step. The room
 * variant takes a finished chain and replaces its door list. Camera and portals use the same
 * handedness: right is the viewing direction crossed with up.
 */
#include "support/game/world/cel_graph_kit.hpp"

#include <cmath>
#include <random>

namespace gw::test {

using world::CelGraph;
using world::CelGraphCell;
using world::CelGraphPortal;
using world::Plane;

namespace {

Vec3 add3(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3 scale3(Vec3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
Vec3 cross3(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }

// Must run after the last push, since the two lists run parallel to the cells and portals and take
// their lengths from them.
void finish(CelGraph& graph) {
    graph.attached_cells.resize(graph.cells.size());
    graph.portal_doors.resize(graph.portals.size());
}

}  // namespace

// Expects toward_a and up to be perpendicular unit vectors; otherwise the half sizes and the plane
// distance are off.
CelGraphPortal facing_portal(Vec3 centre, Vec3 toward_a, Vec3 up, float half_width, float half_height,
                             std::uint64_t cell_a, std::uint64_t cell_b) {
    // Seen from cell_b the viewer looks along toward_a; its right hand is toward_a x up.
    const Vec3 right = cross3(toward_a, up);
    const Vec3 w = scale3(right, half_width);
    const Vec3 h = scale3(up, half_height);
    const Vec3 minus_w = scale3(w, -1.0f), minus_h = scale3(h, -1.0f);
    CelGraphPortal p;
    // From cell_b the corners run top left, top right, bottom right, bottom left. With centre (10,
    // 0, 0), toward_a = -x and half sizes of 2 they are (10, 2, 2), (10, 2, -2), (10, -2, -2),
    // (10, -2, 2).
    p.corners = {add3(add3(centre, h), minus_w), add3(add3(centre, h), w), add3(add3(centre, minus_h), w),
                 add3(add3(centre, minus_h), minus_w)};
    p.cell_a = cell_a;
    p.cell_b = cell_b;
    // The plane is positive on cell_a's side: in that example it is 10 - x, above zero for x below
    // 10.
    const float d = -(toward_a.x * centre.x + toward_a.y * centre.y + toward_a.z * centre.z);
    p.plane = {toward_a.x, toward_a.y, toward_a.z, d};
    return p;
}

CelGraphCell box_cell(Vec3 min, Vec3 max, std::uint32_t kind) {
    CelGraphCell c;
    c.box_min = min;
    c.box_max = max;
    c.centre = {(min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f, (min.z + max.z) * 0.5f};
    const Vec3 half{(max.x - min.x) * 0.5f, (max.y - min.y) * 0.5f, (max.z - min.z) * 0.5f};
    // Half the box diagonal, so the sphere reaches the corners: a cube of side 10 gives about
    // 8.66.
    c.radius = std::sqrt(half.x * half.x + half.y * half.y + half.z * half.z);
    c.flags = kind | (1u << 18);
    return c;
}

// Portal k joins cells k and k + 1, so there is one portal fewer than cells. Seed 0 gives centred
// openings with half sizes of 2; other seeds vary them repeatably.
CelGraph cell_chain(std::size_t count, std::uint64_t seed) {
    CelGraph graph;
    std::mt19937_64 rng(seed);
    std::uniform_real_distribution<float> size(0.5f, 2.5f);
    for (std::size_t k = 0; k < count; ++k) {
        const float x = 10.0f * static_cast<float>(k);
        graph.cells.push_back(box_cell({x, -5, -5}, {x + 10, 5, 5}));
        if (k + 1 == count) continue;
        Vec3 centre{x + 10, 0, 0};
        float half_w = 2, half_h = 2;
        if (seed != 0) {
            // The order of the four draws is part of what a seed means; swapping them changes the
            // seeded graphs.
            half_w = size(rng);
            half_h = size(rng);
            // Keeps the opening within 4.5 of the axis, inside the wall at 5: a half width of 2.5
            // may shift by up to 2.
            std::uniform_real_distribution<float> shift_z(-(4.5f - half_w), 4.5f - half_w);
            std::uniform_real_distribution<float> shift_y(-(4.5f - half_h), 4.5f - half_h);
            centre.y = shift_y(rng);
            centre.z = shift_z(rng);
        }
        graph.portals.push_back(facing_portal(centre, {-1, 0, 0}, {0, 1, 0}, half_w, half_h, k, k + 1));
    }
    finish(graph);
    return graph;
}

CelGraph cell_ring(std::size_t count) {
    CelGraph graph;
    for (std::size_t k = 0; k < count; ++k) {
        graph.cells.push_back(box_cell({0, -5, -5}, {10, 5, 5}));
        // The cells share one box and the portals one rectangle, so the loop exists only in the
        // links. The modulo closes it: three cells give 0-1, 1-2, 2-0.
        graph.portals.push_back(facing_portal({10, 0, 0}, {-1, 0, 0}, {0, 1, 0}, 2, 2, k, (k + 1) % count));
    }
    finish(graph);
    return graph;
}

// Cell 0 is the hub, cells 1 to count the near layer, and the next count cells the far layer.
CelGraph cell_fan(std::size_t count) {
    CelGraph graph;
    graph.cells.push_back(box_cell({0, -5, -5}, {10, 5, 5}));
    std::vector<Vec3> centres;
    for (std::size_t i = 0; i < count; ++i) {
        // Ten columns along z, rows along y: i = 23 gives z = -1.5, y = -2.5. A hundred cells fill
        // the hub's 10 by 10 face.
        const float z = -4.5f + static_cast<float>(i % 10);
        const float y = -4.5f + static_cast<float>(i / 10);
        centres.push_back({0, y, z});
        graph.cells.push_back(box_cell({10, y - 0.5f, z - 0.5f}, {20, y + 0.5f, z + 0.5f}));
    }
    for (std::size_t i = 0; i < count; ++i) {
        const Vec3 c = centres[i];
        // Doubling y and z at twice the distance puts each far portal on the line from the origin
        // through its near one: (10, 1.5, 0.5) leads to (20, 3, 1).
        graph.cells.push_back(box_cell({20, 2 * c.y - 0.5f, 2 * c.z - 0.5f}, {30, 2 * c.y + 0.5f, 2 * c.z + 0.5f}));
        graph.portals.push_back(facing_portal({10, c.y, c.z}, {-1, 0, 0}, {0, 1, 0}, 0.4f, 0.4f, 0, 1 + i));
    }
    for (std::size_t i = 0; i < count; ++i) {
        const Vec3 c = centres[i];
        graph.portals.push_back(
            facing_portal({20, 2 * c.y, 2 * c.z}, {-1, 0, 0}, {0, 1, 0}, 0.4f, 0.4f, 1 + i, count + 1 + i));
    }
    finish(graph);
    return graph;
}

CelGraph rooms_with_doors() {
    CelGraph graph = cell_chain(4);
    // Shortens the list that was sized for three portals, so a lookup by portal index can run past
    // its end.
    graph.portal_doors = {{1, 0}, {1, 1}};  // portal 2 has no entry
    return graph;
}

// The angles are in radians, and half_width and half_height are half opening angles. The planes
// come as left, right, top, bottom, near, with normals pointing into the view, so a visible point
// is at or above zero on all five.
std::array<Plane, 5> camera_planes(Vec3 eye, double yaw, double pitch, double half_width, double half_height,
                                   double near) {
    const double cp = std::cos(pitch), sp = std::sin(pitch);
    const std::array<double, 3> forward{std::cos(yaw) * cp, sp, std::sin(yaw) * cp};
    const std::array<double, 3> right{-std::sin(yaw), 0, std::cos(yaw)};
    const std::array<double, 3> up{-std::cos(yaw) * sp, cp, -std::sin(yaw) * sp};
    const std::array<double, 3> e{eye.x, eye.y, eye.z};
    auto plane = [&](std::array<double, 3> n, double extra) {
        // The extra distance moves the plane forward along its normal; only the near plane uses
        // it, the side planes pass through the eye.
        const double d = -(n[0] * e[0] + n[1] * e[1] + n[2] * e[2]) - extra;
        return Plane{static_cast<float>(n[0]), static_cast<float>(n[1]), static_cast<float>(n[2]),
                     static_cast<float>(d)};
    };
    auto mix = [](std::array<double, 3> a, double s, std::array<double, 3> b, double t) {
        return std::array<double, 3>{a[0] * s + b[0] * t, a[1] * s + b[1] * t, a[2] * s + b[2] * t};
    };
    const double cw = std::cos(half_width), sw = std::sin(half_width);
    const double ch = std::cos(half_height), sh = std::sin(half_height);
    return {plane(mix(right, cw, forward, sw), 0), plane(mix(right, -cw, forward, sw), 0),
            plane(mix(up, -ch, forward, sh), 0), plane(mix(up, ch, forward, sh), 0), plane(forward, near)};
}

}  // namespace gw::test
