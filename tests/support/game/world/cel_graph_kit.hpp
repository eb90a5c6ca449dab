// Cell and portal graphs made in memory for the visibility walk: a chain of
// box cells, a ring, a fan of openings in one wall, rooms joined by doors,
// and the five view planes of a camera.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "core/console_math.hpp"
#include "game/world/cel_graph.hpp"

namespace gw::test {

// A portal over the rectangle centred on `centre`, its plane facing
// `toward_a` (a unit axis: the positive side is cell_a's), `half_width`
// along the side axis and `half_height` along `up`, corners clockwise as
// seen from cell_b.
world::CelGraphPortal facing_portal(Vec3 centre, Vec3 toward_a, Vec3 up, float half_width, float half_height,
                                    std::uint64_t cell_a, std::uint64_t cell_b);

// A box cell with its bounding sphere and a kind.
world::CelGraphCell box_cell(Vec3 min, Vec3 max, std::uint32_t kind = 0x0001);

// Cells along +x: cell k spans x in [10k, 10k + 10], y and z in [-5, 5]; the
// portal between k and k + 1 lies in the plane x = 10k + 10, cell k its
// cell_a. With `seed` 0 every opening is the square |y|, |z| <= 2; otherwise
// each opening gets its own seeded centre and size inside the wall.
world::CelGraph cell_chain(std::size_t count, std::uint64_t seed = 0);

// Cells 0 .. count - 1 joined in a ring (the last back to the first), every
// portal the same opening ahead of an eye at the origin looking along +x, so
// a walk can go round and round until its budget ends it.
world::CelGraph cell_ring(std::size_t count);

// Cell 0 (x in [0, 10]) with `count` openings in its wall x = 10, in rows of
// ten, each into a cell of its own (1 .. count); behind each opening another
// one at x = 20, twice as far from the axis so that an eye near the origin
// sees it through the first, into a deeper cell (count + 1 + i).
world::CelGraph cell_fan(std::size_t count);

// Four rooms in a row (the chain's geometry); portals 0-1 and 1-2 are linked
// to doors 0 and 1, portal 2-3 has no door entry.
world::CelGraph rooms_with_doors();

// The five planes (left, right, top, bottom, near) of a camera at `eye`
// facing the heading `yaw` (0 faces +x, positive turns toward +z) and
// `pitch` (positive up), with half angles `half_width` and `half_height`
// (radians) and the near distance `near`.
std::array<world::Plane, 5> camera_planes(Vec3 eye, double yaw, double pitch, double half_width, double half_height,
                                          double near = 0.01);

}  // namespace gw::test
