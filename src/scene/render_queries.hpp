// The ready-made geometry and tables the renderer asks the scene for: the
// weather's particle quads, the broken breakables' pieces, the world
// effects' sprites and the matrix palette's layout. The queries read
// the scene and its simulation and change nothing.
#pragma once

#include <cstdint>
#include <vector>

#include "core/console_math.hpp"

namespace gw::scene {

// A vertex of the quads and triangles drawn without a palette row.
struct LooseVertex {
    Vec3 position;  // world space
    float u = 0, v = 0;
    std::uint32_t colour = 0;  // red in bits 0-7, green 8-15, blue 16-23, alpha 24-31
    std::uint32_t zero = 0;
    bool operator==(const LooseVertex&) const = default;
};
static_assert(sizeof(LooseVertex) == 28);

// The triangles of one texture, three vertices each.
struct DebrisGroup {
    std::uint64_t texture = 0;  // position in the scene's decoded textures
    std::vector<LooseVertex> vertices;
    bool operator==(const DebrisGroup&) const = default;
};

// The sprites of one texture and blend, six vertices each.
struct SpriteGroup {
    std::uint32_t found = 0;    // 1: the sprites' texture is in the scene's map
    std::uint64_t texture = 0;  // meaningful only when found
    std::uint8_t blend = 0;
    std::vector<LooseVertex> vertices;
    bool operator==(const SpriteGroup&) const = default;
};

// Half the side of the weather's particle quads on `level_id`.
float env_particle_half_size(std::uint32_t level_id);

}  // namespace gw::scene
