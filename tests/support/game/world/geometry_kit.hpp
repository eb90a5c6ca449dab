// Triangle lists for the collision world's tests: boxes, floors, ramps, stairs,
// walls, panes, ladders and seeded random soups, with the transforms that place
// them.
//
// Exactness: every generator adds and multiplies only the numbers it is given,
// so coordinates given as multiples of a power of two (1/8, 1/16, ...) of
// moderate size come out exact, and the quarter-turn and power-of-two-scale
// transforms below move them without rounding. Tests can then state expected
// points and fractions exactly. No generator writes -0: a zero is always +0.
//
// Winding: the front side of a triangle (A, B, C) is the side toward which
// (B - A) x (C - A) points. A segment hits a one-sided triangle only when it
// travels against that normal, so a floor meant to stop a falling ray faces up.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "core/console_math.hpp"

namespace gw::test {

// Material bytes: the low 6 bits are the surface class, 0x40 lets segments pass.
namespace material {
inline constexpr std::uint8_t PLAIN = 0x00;
inline constexpr std::uint8_t STONE = 0x01;
inline constexpr std::uint8_t CLASS_16 = 0x10;
inline constexpr std::uint8_t PASS_THROUGH = 0x40;
}  // namespace material

struct KitTriangle {
    std::array<Vec3, 3> corners{};
    std::uint8_t material = material::PLAIN;
    bool operator==(const KitTriangle&) const = default;
};
using Triangles = std::vector<KitTriangle>;

// The unnormalised front normal (B - A) x (C - A), in double: exact for the
// kit's coordinates.
std::array<double, 3> front_normal(const KitTriangle& t);

// The bounding box of every finite coordinate (NaN and infinities left out);
// min > max on an axis that has none.
struct KitBox {
    Vec3 min, max;
};
KitBox bounds(std::span<const KitTriangle> triangles);

// a, b, c and a, c, d: a quad whose front side is toward (b - a) x (c - a).
Triangles quad(Vec3 a, Vec3 b, Vec3 c, Vec3 d, std::uint8_t m = material::PLAIN);

// Every triangle with its back side made the front (B and C swapped).
Triangles flipped(std::span<const KitTriangle> triangles);

// Appends `more` to `to`.
void append(Triangles& to, std::span<const KitTriangle> more);

enum class Facing { Outside, Inside };

// 12 triangles, faces in the order -x, +x, -y, +y, -z, +z. Outside: the fronts
// face away from the box (a crate hit from outside). Inside: toward its centre
// (a room hit from within).
Triangles box(Vec3 min, Vec3 max, Facing facing, std::uint8_t m = material::PLAIN);

// A floor at corner.y facing up: cells_x by cells_z square cells of side `cell`
// from `corner` toward +x and +z, two triangles per cell, z rows outermost.
Triangles floor_grid(Vec3 corner, int cells_x, int cells_z, float cell, std::uint8_t m = material::PLAIN);

// A slope `width` wide along x that climbs `rise` over `length` along +z from
// `low_corner`; two triangles facing up (and back down the slope).
Triangles ramp(Vec3 low_corner, float width, float length, float rise, std::uint8_t m = material::PLAIN);

// `steps` steps climbing toward +z from `corner`: per step a riser facing -z
// (`rise` high), then a tread facing up (`depth` deep), each `width` wide along x.
Triangles stairs(Vec3 corner, int steps, float width, float depth, float rise, std::uint8_t m = material::PLAIN);

// A wall in the plane z = corner.z (thickness 0: two coincident quads, one
// facing -z and one +z, so it blocks from both sides) or a closed box of that
// thickness toward +z.
Triangles thin_wall(Vec3 corner, float width, float height, float thickness, std::uint8_t m = material::PLAIN);

// An upright pane in the plane z = corner.z, `width` along x and `height` along
// y, facing -z (and +z too when two-sided). The default material makes every
// byte exactly 0x40, which the world marks one-sided.
Triangles pane(Vec3 corner, float width, float height, std::uint8_t m = material::PASS_THROUGH,
               bool two_sided = true);

// A ladder standing on `base` (the middle of its foot) in the plane z = base.z,
// climbed from -z: two rails 1/8 square at x = base.x ± width/2 and a rung
// every `rung_spacing` from the first at rung_spacing, each a closed box 1/8
// thick.
Triangles ladder(Vec3 base, float height, float width, float rung_spacing, std::uint8_t m = material::PLAIN);

// A small deterministic generator (splitmix64): the same numbers on every
// library and machine, unlike the standard distributions.
class SplitMix64 {
public:
    explicit SplitMix64(std::uint64_t seed) : state_(seed) {}
    std::uint64_t next();
    // Uniform in [0, n) for n > 0 (multiply-high, no modulo bias worth noting).
    std::uint64_t below(std::uint64_t n);
    // lo + k·quantum for a uniform k with lo + k·quantum <= hi.
    float grid(float lo, float hi, float quantum);
    // True with probability 1/n.
    bool one_in(std::uint64_t n) { return below(n) == 0; }

private:
    std::uint64_t state_;
};

// Bounds and edge length are multiples of the quantum, so every drawn
// coordinate lies on its grid.
struct SoupOptions {
    std::size_t count = 64;
    Vec3 min{-8, -8, -8};
    Vec3 max{8, 8, 8};
    float max_edge = 2;                  // corners B and C lie within this of A on each axis
    float quantum = 0.0625f;             // every coordinate is a multiple of this
    std::vector<std::uint8_t> materials{material::PLAIN};  // drawn uniformly per triangle
};
// Random non-degenerate triangles inside [min, max], reproducible from `seed`.
Triangles soup(std::uint64_t seed, const SoupOptions& options = {});

// A furnished room 14 x 6 x 14 around the origin, about 1,560 triangles:
// walls, floor and ceiling seen from inside, a floor grid, 24 crates, 60
// clumps of 16 shards (seeded from `seed`) and a pane. Triangles that lie
// together are stored together, as in a real level.
Triangles furnished_room(std::uint64_t seed);

// Transforms as the level stores them: rows 0-2 the axes, row 3 the
// translation (fourth column 0, 0, 0, 1).
Mat4 identity_transform();
// A uniform scale that must be a power of two, then a translation.
Mat4 scale_translate(float scale, Vec3 translation);
// A turn by quarters × 90 degrees about +y (heading convention: +z turns
// toward +x), a power-of-two scale and a translation; entries are 0 and ±scale.
Mat4 quarter_turn(int quarters, float scale, Vec3 translation);
// `m` with entry [row][column] replaced by a quiet NaN.
Mat4 with_nan(Mat4 m, int row, int column);

// Every corner through the level's point transform (single precision, in the
// level's order of operations).
Triangles transformed(std::span<const KitTriangle> triangles, const Mat4& m);

// True when every finite coordinate is a multiple of `quantum`.
bool on_grid(std::span<const KitTriangle> triangles, float quantum);

}  // namespace gw::test
