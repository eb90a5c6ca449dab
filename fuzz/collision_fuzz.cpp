// Collision data: the node tree, triangle records and value pool, and all
// three expansions into triangles, which must agree with each other.
#include <cstddef>
#include <cstdint>

#include "formats/level/collision.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto parsed = gw::CollisionData::parse(gw::Bytes(data, size));
    if (!parsed) return 0;
    if (parsed->materials.size() != parsed->triangle_records.size() || parsed->pool.size() % 32 != 0) __builtin_trap();
    auto full = parsed->triangles();
    auto with_material = parsed->material_triangles();
    auto points = parsed->triangle_points();
    if (full.has_value() != with_material.has_value() || full.has_value() != points.has_value()) __builtin_trap();
    if (!full) {
        if (full.error() != with_material.error() || full.error() != points.error()) __builtin_trap();
        return 0;
    }
    if (full->size() > gw::CollisionData::MAX_TRIANGLES || full->size() != with_material->size() ||
        full->size() != points->size())
        __builtin_trap();
    for (std::size_t i = 0; i < full->size(); ++i) {
        const auto& t = (*full)[i];
        if (t.material != (*with_material)[i].material) __builtin_trap();
        for (std::size_t c = 0; c < 3; ++c)
            for (std::size_t axis = 0; axis < 3; ++axis) {
                // Compared by bits: NaN corners must agree too.
                const float a = t.corners[c][axis];
                const float b = (*points)[i][c][axis];
                if (__builtin_memcmp(&a, &b, sizeof a) != 0) __builtin_trap();
            }
    }
    return 0;
}
