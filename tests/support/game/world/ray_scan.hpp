// The brute-force reference of the world's segment tests: every triangle of a
// plain list, in list order, with no grid, node or box in between. A world
// query must give the same answer bit for bit when it is handed the triangles
// in the order it finds them (static mesh, then second mesh, then dynamic
// objects): the boxes and the grid only skip triangles that cannot be hit.
//
// Arithmetic is single precision, one rounding per operation: differences,
// cross products (a.y·b.z − a.z·b.y, a.z·b.x − a.x·b.z, a.x·b.y − a.y·b.x) and
// dot products ((a.x·b.x + a.y·b.y) + a.z·b.z) in that order, and |det| compared
// with 1e-12 as a float.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/console_math.hpp"
#include "support/game/world/geometry_kit.hpp"

namespace gw::test {

// One triangle as the world stores it: corners, material byte, pass-through mark.
struct ScanTriangle {
    std::array<Vec3, 3> corners{};
    std::uint8_t material = 0;
    std::uint8_t pass_mark = 0;
};

// The kit's triangles with one pass-through mark for all (1 for an object whose
// flag word has 0x40).
std::vector<ScanTriangle> scan_triangles(std::span<const KitTriangle> triangles, std::uint8_t pass_mark = 0);

struct ScanOptions {
    bool pass_marked = false;   // a mark or material bit 0x40 lets the segment through, reported as a hit
    bool pass_class16 = false;  // surface class 16 lets it through, reported as a hit
};

struct ScanHit {
    std::size_t triangle = 0;  // index in the scanned list
    float fraction = 0;
    Vec3 normal{};             // N / max(|N|, 1e-12), facing against the segment
    std::uint8_t material = 0;
};

struct ScanResult {
    std::optional<float> nearest;         // the nearest blocking fraction
    std::size_t nearest_triangle = 0;     // the first triangle found at `nearest`
    std::vector<ScanHit> hits;            // pass-through hits before `nearest`, stably sorted by fraction
};

// The ray cast's rule: one-sided (only triangles whose front faces the
// segment), fractions by division by det, the nearest blocking fraction with
// ties kept by the earlier triangle, pass-through hits kept while
// nothing nearer blocks, then those strictly before `nearest`, stably sorted.
ScanResult scan_ray(std::span<const ScanTriangle> triangles, Vec3 start, Vec3 end, ScanOptions options = {});

// The node test's rule over triangles [0, n): one-sided, fractions by
// multiplication with 1/det, skips as asked; the index of the first triangle
// hit, or none.
std::optional<std::size_t> scan_first_hit(std::span<const ScanTriangle> triangles, Vec3 from, Vec3 to,
                                          bool skip_marked = false, bool skip_class_16 = false);

// The sweeps' rule over the whole list: one-sided, fractions by
// multiplication with 1/det, the nearest hit with ties kept by the earlier
// triangle; its normal N / max(|N|, 1e-12). No filters: hand it the triangles
// the sweep would test.
std::optional<ScanHit> scan_sweep(std::span<const ScanTriangle> triangles, Vec3 start, Vec3 end);

}  // namespace gw::test
