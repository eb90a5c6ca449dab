// The floor under each character: the highest static-world triangle straight
// below (or a little above) its placed position, found through an index of
// the static triangles that answers as a scan of all of them would.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "core/console_math.hpp"
#include "scene/scene.hpp"

namespace gw::scene {

// Draws of this group are the static world; instance batches (3 and above)
// never hold a floor.
inline constexpr std::uint8_t STATIC_WORLD_GROUP = 2;

// How far above and below the placed height a floor may lie.
inline constexpr float FLOOR_REACH_UP = 0.5f;
inline constexpr float FLOOR_REACH_DOWN = -3.0f;

// One static triangle with its height span, worked out once per scene so the
// per-character scan rejects most triangles on two comparisons.
struct FloorTriangle {
    float lowest = 0.0f;  // NaN corners ignored; NaN when all three are
    float highest = 0.0f;
    Vec3 a, b, c;
};

// The whole triangles of the static-world draws, in draw order. A draw whose
// index count is not a multiple of three ends at its last whole triangle, a
// range running past the index list is cut at its end, and a triangle with
// an index past the vertex list is left out.
std::vector<FloorTriangle> gather_floor_triangles(std::span<const Vertex> vertices,
                                                  std::span<const std::uint32_t> indices,
                                                  std::span<const DrawRecord> draws);

// The height of the highest triangle under `position` in the x/z plane whose
// height there lies from 3.0 below to 0.5 above `position.y`; the first of
// equal heights wins. Triangles upright in x/z are ignored. None when no
// triangle qualifies.
std::optional<float> floor_at(std::span<const FloorTriangle> triangles, Vec3 position);

// The same triangles filed for a search that reads only those near it: in
// cells of an x/z grid, each triangle in every cell its x/z box (widened by
// how far rounding can carry the scan's inside test past it) meets. A
// triangle the grid cannot hold exactly (a sliver, whose rounded inside
// test may pass far from it; corners huge or not finite) or one meeting too
// many cells is kept apart, sorted by lowest corner so that a search reads
// only those whose height span can meet its window; of those, the ones
// spanning more than the sorted list's reach (and those whose span is NaN)
// stay in a list every search reads whole. Triangles upright or tiny in x/z
// are left out: the scan never takes them.
class FloorIndex {
public:
    explicit FloorIndex(std::vector<FloorTriangle> triangles);

    // The same answer as `floor_at` over the triangles the index was made of.
    std::optional<float> floor_at(Vec3 position) const;

    // How many triangles a search at `position` reads.
    std::size_t read_at(Vec3 position) const;

private:
    struct Entry {
        float lowest_plus_reach = 0.0f;  // lowest + reach, rounded as floats round
        std::uint32_t index = 0;         // the triangle's place in the full list
        FloorTriangle triangle;
    };
    std::pair<std::size_t, std::size_t> band(float bottom, float top) const;
    // The grid's cell holding (x, z); none outside the grid.
    std::optional<std::size_t> cell_of(float x, float z) const;
    // The column (row) of `v` inside the grid: a rounding that never
    // decreases as `v` grows.
    std::uint32_t along(float v, double origin, std::uint32_t count) const;

    std::vector<FloorTriangle> triangles_;  // in place order
    // The grid: cells row by row (z major), each a stretch of `cell_entries_`
    // holding places in `triangles_`, ascending.
    double origin_x_ = 0.0, origin_z_ = 0.0, end_x_ = -1.0, end_z_ = -1.0, per_cell_ = 1.0;
    std::uint32_t columns_ = 0, rows_ = 0;
    std::vector<std::uint32_t> cell_start_;  // cells + 1 entries
    std::vector<std::uint32_t> cell_entries_;
    // The triangles apart from the grid.
    float reach_ = 0.0f;
    std::vector<Entry> sorted_;  // short triangles, by lowest corner
    std::vector<Entry> tall_;
};

// Sets `floor_below` of every model from the floor under its placed
// position (its transform's translation row). With GW_FLOOR_PROBE set, any
// value, then writes one probe line per model to the standard error stream.
void find_floors(std::span<SkinnedModel> models, std::span<const Vertex> vertices,
                 std::span<const std::uint32_t> indices, std::span<const DrawRecord> draws);

// The probe's diagnostic line for the character at `index` of the skinned
// models, line end included.
std::string floor_probe_line(std::size_t index, std::uint32_t skin, Vec3 position, std::optional<float> floor);

}  // namespace gw::scene
