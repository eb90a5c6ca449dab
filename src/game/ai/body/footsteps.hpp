// The ground under a walking body and what a step leaves on it: the ray that
// finds the ground's material and height, the material's footprint for either
// foot, and the print itself. Guards and scripted actors share these; each
// picks its own ray length and its own way of finding the foot.
#pragma once

#include <cstdint>
#include <optional>

#include "core/console_math.hpp"
#include "game/world/line_queries.hpp"

namespace gw::world {
class World;
}
namespace gw::objects {
struct Effects;
}

namespace gw::ai {

struct SurfaceRow;

// How close a foot must be to the ground to leave a print, and how far above
// the ground the print sits.
inline constexpr float FOOTPRINT_REACH = 0.2f;
inline constexpr float FOOTPRINT_LIFT = 0.05f;

// The ground met straight below a point: its surface code (never 0) and
// height, and the hit the print is placed on.
struct FootGround {
    std::uint8_t code = 0;
    float height = 0.0f;
    world::NearestHit hit;
};

// The ray from `top` down by `depth`; nothing when it meets no surface or one
// whose material has surface code 0.
std::optional<FootGround> foot_ground(const world::World& world, Vec3 top, float depth);

// A footprint of one foot: the first foot (part 55) prints the row's first
// effect, the second (part 51) its second; effect 0 leaves no print.
struct FootPrint {
    std::uint32_t part = 0;
    std::uint32_t effect = 0;
};
FootPrint foot_print(const SurfaceRow& row, bool second_foot);

// Prints `effect` under the foot at `foot` when it stands within reach of the
// ground; attached to the moving object it stands on, if any.
void place_footprint(objects::Effects& effects, const FootGround& ground, Vec3 foot, std::uint32_t effect);

}  // namespace gw::ai
