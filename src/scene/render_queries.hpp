// The ready-made geometry and tables the renderer asks the scene for: the
// weather's particle quads, the broken breakables' pieces, the world
// effects' sprites and the matrix palette's layout. The queries read
// the scene and its simulation and change nothing.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/console_math.hpp"

namespace gw::scene {

struct Scene;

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

// Colour bytes (red, green, blue, alpha) times factors: each product rounded
// half away from zero and held to [0, 255]. The rgb form leaves alpha as it is.
std::array<std::uint8_t, 4> scale_rgba_clamped(const std::array<std::uint8_t, 4>& colour,
                                               const std::array<float, 4>& factors);
std::array<std::uint8_t, 4> scale_rgb_clamped(const std::array<std::uint8_t, 4>& colour,
                                              const std::array<float, 3>& factors);

// Per attachment, the light it is drawn with as colour factors (red, green,
// blue, intensity over 255): present when its light flag is set and the
// simulation's light record at its index carries its light id. The dim
// vision mode clamps the intensity to the dim scale.
std::vector<std::optional<std::array<float, 4>>> attachment_light_colours(const Scene& scene);

// The colour multipliers the processor path colours vertices with: one per
// character, and by list position one per pick-up and one per attachment (red,
// green and blue of the attachments' colours). All empty without a simulation.
struct ColourMultTables {
    std::vector<std::array<float, 3>> characters;
    std::vector<std::array<float, 3>> pickups;      // by 16-bit pick-up position
    std::vector<std::array<float, 3>> attachments;  // by 32-bit attachment position
};
ColourMultTables colour_mult_tables(const Scene& scene);

// Per character, the alpha its vertices are drawn with: a guard's character
// fades with the guard (its fade value over 255, held to [0, 1]); every other
// character, and every one without a simulation, is opaque.
std::vector<float> character_alphas(const Scene& scene);

}  // namespace gw::scene
