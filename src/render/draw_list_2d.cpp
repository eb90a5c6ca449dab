#include "render/draw_list_2d.hpp"

namespace gw::render {

void DrawList2d::append(const DrawList2d& tail) {
    const auto base = static_cast<std::uint32_t>(vertices.size());
    vertices.insert(vertices.end(), tail.vertices.begin(), tail.vertices.end());
    batches.reserve(batches.size() + tail.batches.size());
    for (HudBatch batch : tail.batches) {
        batch.first += base;
        batches.push_back(batch);
    }
}

}  // namespace gw::render
