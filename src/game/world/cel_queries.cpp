#include "game/world/cel_queries.hpp"

namespace gw::world {

std::optional<std::uint64_t> cel_at_point(const CelGraph&, const Vec3&, const World*) { return std::nullopt; }

std::vector<std::uint64_t> cels_touching_sphere(const CelGraph&, std::uint64_t start, const Vec3&, float) {
    return {start};
}

float point_triangle_distance(const Vec3&, const Vec3&, const Vec3&, const Vec3&) { return 0.0f; }

}  // namespace gw::world
