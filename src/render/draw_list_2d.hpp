// The renderer's 2-D input: the vertices of the layers drawn over the world
// (HUD, menu pages, overlays) and the batches that draw them.
#pragma once

#include <cstdint>
#include <vector>

namespace gw::render {

// The 32-byte 2-D vertex: clip-space position, uv (u < 0: untextured), colour.
struct HudVertex {
    float x = 0, y = 0, u = -1, v = -1;
    float r = 1, g = 1, b = 1, a = 1;
};
static_assert(sizeof(HudVertex) == 32);

struct HudBatch {
    std::uint64_t texture = 0;  // into `hud_groups`
    std::uint32_t first = 0;
    std::uint8_t blend = 0;  // 1 add, 2 subtract, else alpha
    std::uint32_t count = 0;
};

struct DrawList2d {
    std::vector<HudVertex> vertices;
    std::vector<HudBatch> batches;

    // Draws `tail` over this list: its vertices after ours, each of its
    // batches' first vertex raised by our vertex count before the append.
    void append(const DrawList2d& tail);
    void clear() {
        vertices.clear();
        batches.clear();
    }
};

}  // namespace gw::render
