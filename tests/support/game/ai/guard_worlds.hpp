// Worlds and counters for the guards' tests and benchmarks.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

#include "core/console_math.hpp"
#include "game/world/world.hpp"

namespace gw::test {

// A 40 x 40 floor at y 0 (corner (-20, 0, -20)) and a wall 3 high across
// x in [-10, 10] in the plane z = 10: an eye at the origin looking down +z sees
// over the floor and meets the wall for every point behind it. With `cells`, a
// cell graph of those boxes (all taking part in point location, no portals).
std::unique_ptr<world::World> walled_world(std::optional<std::vector<world::CellBox>> cells = std::nullopt);

// Counts the sight lines it is asked about and answers them with the world's
// segment test (see-through surfaces and class 16 skipped), or as `fixed` when
// there is no world.
struct CountingSight {
    const world::World* world = nullptr;
    bool fixed = false;
    std::size_t calls = 0;
    bool operator()(const Vec3& a, const Vec3& b) {
        ++calls;
        return world != nullptr ? world->segment_blocked(a, b, true, true) : fixed;
    }
};

}  // namespace gw::test
