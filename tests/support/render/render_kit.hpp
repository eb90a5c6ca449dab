// Scenes for the renderer's tests: the drawing tables of a `scene::Scene`
// (vertices, indices, draw records, materials, 2-D textures) written
// directly, quad by quad, with the values the tests then look for.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "scene/scene.hpp"

namespace gw::test {

struct QuadSpec {
    std::array<float, 4> rect{-1, -1, 1, 1};  // x0, y0, x1, y1
    float z = 0.5f;
    std::array<std::uint8_t, 4> colour{128, 128, 128, 128};
    scene::DrawState draw{1, 1, 0, 0, 0};  // zwrite, pass, blend, atest, fog
    std::uint8_t layer = 2;                // World
    std::optional<std::pair<std::uint64_t, std::uint32_t>> texture{};  // (part, index)
};

class RenderKit {
public:
    // Appends a quad of two triangles and its draw record; returns the draw's index.
    std::size_t add_quad(const QuadSpec& quad);
    // Appends a material of `width` × `height` texels of one colour, with
    // `extra_frames` more frames; returns its position.
    std::size_t add_material(std::uint64_t part, std::uint32_t index, std::uint32_t width, std::uint32_t height,
                             std::array<std::uint8_t, 4> colour, std::size_t extra_frames = 0,
                             std::uint32_t ticks_per_frame = 1);
    void add_named_texture(std::uint32_t id, std::uint32_t width, std::uint32_t height);

    scene::Scene scene;
};

}  // namespace gw::test
