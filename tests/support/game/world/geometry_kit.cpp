/*
 * Builds lists of triangles for the tests: flat faces and solids from a few corner helpers, random
 * soups from a seeded generator, and matrices to move them. The shape builders funnel into
 * add_quad, whose corner order decides which side is the front; front_normal reads that side back
 * and flipped reverses it. Sums get +0 added in most places so that no coordinate is -0, which
 * storage_of in the collision kit refuses. Scales are powers of two, which keeps scaled
 * coordinates exact.
 */
#include "support/game/world/geometry_kit.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "formats/level/records.hpp"

namespace gw::test {
namespace {

// Adding +0 turns -0 into +0 and leaves every other value alone, so no
// generated coordinate is a negative zero.
Vec3 point(float x, float y, float z) { return {x + 0.0f, y + 0.0f, z + 0.0f}; }

// Splits along the diagonal a-c. Both halves keep the turn a, b, c, d, so a flat convex quad gets
// one front side.
void add_quad(Triangles& out, Vec3 a, Vec3 b, Vec3 c, Vec3 d, std::uint8_t m) {
    out.push_back({{a, b, c}, m});
    out.push_back({{a, c, d}, m});
}

// The -z face of an upright rectangle in the plane z, x in [x0, x1], y in [y0, y1].
void add_minus_z(Triangles& out, float x0, float x1, float y0, float y1, float z, std::uint8_t m) {
    add_quad(out, point(x0, y0, z), point(x0, y1, z), point(x1, y1, z), point(x1, y0, z), m);
}

// The +y face of a level rectangle at height y, x in [x0, x1], z in [z0, z1].
void add_plus_y(Triangles& out, float x0, float x1, float z0, float z1, float y, std::uint8_t m) {
    add_quad(out, point(x0, y, z0), point(x0, y, z1), point(x1, y, z1), point(x1, y, z0), m);
}

// frexp gives a fraction in [0.5, 1), and only a power of two gives exactly 0.5: 8 is 0.5 * 2^4,
// but 6 is 0.75 * 2^3.
bool is_power_of_two(float f) {
    int exponent = 0;
    return f > 0 && std::isfinite(f) && std::frexp(f, &exponent) == 0.5f;
}

}  // namespace

// The cross product (b - a) x (c - a), not normalised: its length is twice the area, and it is
// zero for a degenerate triangle. Corners are widened to double before subtracting, so small
// triangles far from the origin keep their direction.
std::array<double, 3> front_normal(const KitTriangle& t) {
    const auto& [a, b, c] = t.corners;
    const double e1[3] = {double{b.x} - a.x, double{b.y} - a.y, double{b.z} - a.z};
    const double e2[3] = {double{c.x} - a.x, double{c.y} - a.y, double{c.z} - a.z};
    return {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
}

// Starts inside out, so an empty list, or an axis without a finite value, comes back with min =
// +inf and max = -inf. Non-finite values are skipped one by one: a corner with a NaN x still
// widens y and z.
KitBox bounds(std::span<const KitTriangle> triangles) {
    constexpr float inf = std::numeric_limits<float>::infinity();
    KitBox out{{inf, inf, inf}, {-inf, -inf, -inf}};
    auto widen = [](float v, float& lo, float& hi) {
        if (!std::isfinite(v)) return;
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    };
    for (const KitTriangle& t : triangles)
        for (const Vec3& p : t.corners) {
            widen(p.x, out.min.x, out.max.x);
            widen(p.y, out.min.y, out.max.y);
            widen(p.z, out.min.z, out.max.z);
        }
    return out;
}

// Takes the corners as given, without the point() step, so a -0 from the caller stays in the
// result.
Triangles quad(Vec3 a, Vec3 b, Vec3 c, Vec3 d, std::uint8_t m) {
    Triangles out;
    add_quad(out, a, b, c, d, m);
    return out;
}

// Swapping corners 1 and 2 negates front_normal and leaves corner 0 first. The result is a
// separate copy in the same triangle order.
Triangles flipped(std::span<const KitTriangle> triangles) {
    Triangles out(triangles.begin(), triangles.end());
    for (KitTriangle& t : out) std::swap(t.corners[1], t.corners[2]);
    return out;
}

// `more` must not view `to` itself, since the insert can move the storage it reads. Doubling a
// list through flipped(out) works because that is a copy.
void append(Triangles& to, std::span<const KitTriangle> more) { to.insert(to.end(), more.begin(), more.end()); }

// Each face is wound to point outward, which holds only while min lies below max; swapping the two
// on one axis turns every face inward.
Triangles box(Vec3 min, Vec3 max, Facing facing, std::uint8_t m) {
    const float x0 = min.x, y0 = min.y, z0 = min.z, x1 = max.x, y1 = max.y, z1 = max.z;
    Triangles out;
    add_quad(out, point(x0, y0, z0), point(x0, y0, z1), point(x0, y1, z1), point(x0, y1, z0), m);  // -x
    add_quad(out, point(x1, y0, z0), point(x1, y1, z0), point(x1, y1, z1), point(x1, y0, z1), m);  // +x
    add_quad(out, point(x0, y0, z0), point(x1, y0, z0), point(x1, y0, z1), point(x0, y0, z1), m);  // -y
    add_quad(out, point(x0, y1, z0), point(x0, y1, z1), point(x1, y1, z1), point(x1, y1, z0), m);  // +y
    add_quad(out, point(x0, y0, z0), point(x0, y1, z0), point(x1, y1, z0), point(x1, y0, z0), m);  // -z
    add_quad(out, point(x0, y0, z1), point(x1, y0, z1), point(x1, y1, z1), point(x0, y1, z1), m);  // +z
    return facing == Facing::Outside ? out : flipped(out);
}

Triangles floor_grid(Vec3 corner, int cells_x, int cells_z, float cell, std::uint8_t m) {
    Triangles out;
    // The clamp keeps a negative count from becoming a huge unsigned size; the loops then yield an
    // empty list.
    out.reserve(static_cast<std::size_t>(std::max(cells_x, 0)) * static_cast<std::size_t>(std::max(cells_z, 0)) * 2);
    for (int k = 0; k < cells_z; ++k)
        for (int i = 0; i < cells_x; ++i) {
            // Edges come from the index, not a running sum, so the x1 of one cell and the x0 of
            // the next are the same float and no cracks open.
            const float x0 = corner.x + static_cast<float>(i) * cell, x1 = corner.x + static_cast<float>(i + 1) * cell;
            const float z0 = corner.z + static_cast<float>(k) * cell, z1 = corner.z + static_cast<float>(k + 1) * cell;
            add_plus_y(out, x0, x1, z0, z1, corner.y, m);
        }
    return out;
}

// A single sheet climbing toward +z, without sides or underside. For positive width and length its
// front faces up, tilted toward -z when the rise is positive.
Triangles ramp(Vec3 low_corner, float width, float length, float rise, std::uint8_t m) {
    const Vec3 a = low_corner;
    return quad(point(a.x, a.y, a.z), point(a.x, a.y + rise, a.z + length),
                point(a.x + width, a.y + rise, a.z + length), point(a.x + width, a.y, a.z), m);
}

Triangles stairs(Vec3 corner, int steps, float width, float depth, float rise, std::uint8_t m) {
    Triangles out;
    const float x0 = corner.x, x1 = corner.x + width;
    for (int i = 0; i < steps; ++i) {
        const float z0 = corner.z + static_cast<float>(i) * depth, z1 = corner.z + static_cast<float>(i + 1) * depth;
        const float y0 = corner.y + static_cast<float>(i) * rise, y1 = corner.y + static_cast<float>(i + 1) * rise;
        add_minus_z(out, x0, x1, y0, y1, z0, m);
        add_plus_y(out, x0, x1, z0, z1, y1, m);
    }
    return out;
}

Triangles thin_wall(Vec3 corner, float width, float height, float thickness, std::uint8_t m) {
    if (thickness > 0)
        return box(corner, point(corner.x + width, corner.y + height, corner.z + thickness), Facing::Outside, m);
    // Without thickness a box would have degenerate side faces, so the wall becomes two coincident
    // sheets facing opposite ways.
    Triangles out;
    add_minus_z(out, corner.x, corner.x + width, corner.y, corner.y + height, corner.z, m);
    append(out, flipped(out));
    return out;
}

Triangles pane(Vec3 corner, float width, float height, std::uint8_t m, bool two_sided) {
    Triangles out;
    add_minus_z(out, corner.x, corner.x + width, corner.y, corner.y + height, corner.z, m);
    if (two_sided) append(out, flipped(out));
    return out;
}

// `base` is the foot midway between the rails, whose centres are `width` apart, so the whole
// ladder is 1/8 wider.
Triangles ladder(Vec3 base, float height, float width, float rung_spacing, std::uint8_t m) {
    constexpr float half = 0.0625f;  // half the 1/8 thickness of rails and rungs
    Triangles out;
    for (const float x : {base.x - width * 0.5f, base.x + width * 0.5f})
        append(out, box(point(x - half, base.y, base.z - half), point(x + half, base.y + height, base.z + half),
                        Facing::Outside, m));
    // A spacing of 0 would never reach the height, hence the test. Rungs stay strictly below the
    // top: height 4 and spacing 1 give rungs at 1, 2 and 3.
    if (rung_spacing > 0)
        for (int k = 1; static_cast<float>(k) * rung_spacing < height; ++k) {
            const float y = base.y + static_cast<float>(k) * rung_spacing;
            append(out, box(point(base.x - width * 0.5f, y - half, base.z - half),
                            point(base.x + width * 0.5f, y + half, base.z + half), Facing::Outside, m));
        }
    return out;
}

std::uint64_t SplitMix64::next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15u);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
    return z ^ (z >> 31);
}

// Scales the 64-bit draw to [0, n) by keeping the high half of the product: a draw of 2^63 with n
// = 10 gives 5. It uses one draw, and n = 0 gives 0.
std::uint64_t SplitMix64::below(std::uint64_t n) {
    return static_cast<std::uint64_t>((static_cast<unsigned __int128>(next()) * n) >> 64);
}

// Picks lo + k * quantum, with hi included when it lies a whole number of steps away: 0 to 1 by
// 0.25 has 4 steps and 5 values. The steps count from lo, so lo must be on the grid itself. A
// range shorter than one step returns lo without using a draw.
float SplitMix64::grid(float lo, float hi, float quantum) {
    const double steps = std::floor((double{hi} - double{lo}) / double{quantum});
    const std::uint64_t k = steps > 0 ? below(static_cast<std::uint64_t>(steps) + 1) : 0;
    return static_cast<float>(double{lo} + static_cast<double>(k) * double{quantum}) + 0.0f;
}

// The seed and options fix the whole list, as braced initialisers draw x, y, z in order. The
// options must leave room for a triangle with area, because degenerate ones are redrawn until
// `count` is reached.
Triangles soup(std::uint64_t seed, const SoupOptions& o) {
    if (o.materials.empty()) throw std::invalid_argument("soup: no materials to draw from");
    SplitMix64 rng(seed);
    Triangles out;
    out.reserve(o.count);
    // Clamps the range to the box: centre 0.25, max_edge 0.5 and lo 0 start at 0, not -0.25. The
    // limit is per axis and from corner 0, so corners 1 and 2 can be up to twice max_edge apart on
    // an axis.
    auto near = [&](float centre, float lo, float hi) {
        return rng.grid(std::max(lo, centre - o.max_edge), std::min(hi, centre + o.max_edge), o.quantum);
    };
    while (out.size() < o.count) {
        KitTriangle t;
        Vec3& a = t.corners[0];
        a = {rng.grid(o.min.x, o.max.x, o.quantum), rng.grid(o.min.y, o.max.y, o.quantum),
             rng.grid(o.min.z, o.max.z, o.quantum)};
        for (int k = 1; k < 3; ++k)
            t.corners[static_cast<std::size_t>(k)] = {near(a.x, o.min.x, o.max.x), near(a.y, o.min.y, o.max.y),
                                                      near(a.z, o.min.z, o.max.z)};
        t.material = o.materials[rng.below(o.materials.size())];
        const auto n = front_normal(t);
        if (n[0] == 0 && n[1] == 0 && n[2] == 0) continue;  // degenerate: draw again
        out.push_back(t);
    }
    return out;
}

Mat4 identity_transform() { return scale_translate(1.0f, {}); }

Mat4 scale_translate(float scale, Vec3 translation) { return quarter_turn(0, scale, translation); }

// Rows 0 to 2 hold the images of the axes and row 3 the translation; one quarter takes +x to -z
// and +z to +x.
Mat4 quarter_turn(int quarters, float scale, Vec3 translation) {
    if (!is_power_of_two(scale)) throw std::invalid_argument("kit transforms scale by powers of two only");
    static constexpr float COS[4] = {1, 0, -1, 0};
    static constexpr float SIN[4] = {0, 1, 0, -1};
    // % keeps the sign in C++, so -1 becomes -1 + 4 = 3, the same turn as three quarters forward.
    const std::size_t q = static_cast<std::size_t>(((quarters % 4) + 4) % 4);
    const float c = COS[q] * scale + 0.0f, s = SIN[q] * scale + 0.0f, ms = -SIN[q] * scale + 0.0f;
    Mat4 m{};
    m[0] = {c, 0.0f, ms, 0.0f};
    m[1] = {0.0f, scale, 0.0f, 0.0f};
    m[2] = {s, 0.0f, c, 0.0f};
    m[3] = {translation.x + 0.0f, translation.y + 0.0f, translation.z + 0.0f, 1.0f};
    return m;
}

Mat4 with_nan(Mat4 m, int row, int column) {
    m.at(static_cast<std::size_t>(row)).at(static_cast<std::size_t>(column)) = std::numeric_limits<float>::quiet_NaN();
    return m;
}

Triangles transformed(std::span<const KitTriangle> triangles, const Mat4& m) {
    Triangles out(triangles.begin(), triangles.end());
    for (KitTriangle& t : out)
        for (Vec3& p : t.corners) p = transform_point(m, p);
    return out;
}

// fmod is exact, so this tests for true multiples, negative ones included. Non-finite values are
// passed over, and an empty list is on every grid.
bool on_grid(std::span<const KitTriangle> triangles, float quantum) {
    for (const KitTriangle& t : triangles)
        for (const Vec3& p : t.corners)
            for (const float v : {p.x, p.y, p.z})
                if (std::isfinite(v) && std::fmod(v, quantum) != 0) return false;
    return true;
}

Triangles furnished_room(std::uint64_t seed) {
    Triangles t = box({-7, 0, -7}, {7, 6, 7}, Facing::Inside);
    // Raised 1/16 above the bottom of the box, so the two floors are not coplanar.
    append(t, floor_grid({-6, 0.0625f, -6}, 12, 12, 1));
    for (int k = 0; k < 24; ++k) {
        const float x = static_cast<float>(k % 6) * 2 - 5, z = static_cast<float>(k / 6) * 2 - 3;
        append(t, box({x, 0, z}, {x + 0.5f, 0.5f + static_cast<float>(k % 3) * 0.25f, z + 0.5f}, Facing::Outside));
    }
    for (int k = 0; k < 60; ++k) {
        const float x = static_cast<float>(k % 10) - 5, z = static_cast<float>(k / 10) * 2 - 5;
        const Vec3 at{x, 1 + static_cast<float>(k % 4), z};
        // Each of the 60 clusters has its own seed; the factor 100 keeps the ranges of
        // neighbouring room seeds apart (seed 1 uses 100 to 159, seed 2 starts at 200).
        append(t, soup(seed * 100 + static_cast<std::uint64_t>(k),
                       {.count = 16, .min = at, .max = {at.x + 1, at.y + 1, at.z + 1}, .max_edge = 0.5f}));
    }
    append(t, pane({-2, 0, 3}, 4, 3));
    return t;
}

}  // namespace gw::test
