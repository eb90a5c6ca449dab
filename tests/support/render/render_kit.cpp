/*
 * Appends quads and textures straight into a scene's tables, keeping indices, draw records and
 * counts in step. Each quad adds four vertices, six indices and one draw record, so earlier
 * positions stay valid as more are added.
 */
#include "support/render/render_kit.hpp"

namespace gw::test {

std::size_t RenderKit::add_quad(const QuadSpec& quad) {
    // Taken before the vertices are appended, because the indices are relative to this quad's
    // first one: the second quad of a kit uses 4, 5, 6, 4, 6, 7.
    const std::uint32_t base = static_cast<std::uint32_t>(scene.vertices.size());
    const auto [x0, y0, x1, y1] = quad.rect;
    // Each row is x, y, s, t; t runs against y, so the `y0` edge has t = 1.
    const float corners[4][4] = {{x0, y0, 0, 1}, {x1, y0, 1, 1}, {x1, y1, 1, 0}, {x0, y1, 0, 0}};
    for (const auto& c : corners) {
        scene::Vertex v;
        v.position = {c[0], c[1], quad.z};
        v.s = c[2];
        v.t = c[3];
        v.colour = quad.colour;
        scene.vertices.push_back(v);
    }
    scene::DrawRecord d;
    d.first_index = static_cast<std::uint32_t>(scene.indices.size());
    d.index_count = 6;
    for (std::uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u})
        scene.indices.push_back(base + i);
    d.draw = quad.draw;
    d.group = quad.layer;
    if (quad.texture) {
        d.texture_present = 1;
        d.texture_part = quad.texture->first;
        d.texture_index = quad.texture->second;
    }
    d.anchor = {(x0 + x1) / 2, (y0 + y1) / 2, quad.z};
    d.radius = 1.0f;
    scene.draws.push_back(d);
    // All the kit's vertices count as static, so the count has to be renewed with every quad.
    scene.static_vertex_count = scene.vertices.size();
    return scene.draws.size() - 1;
}

std::size_t RenderKit::add_material(std::uint64_t part, std::uint32_t index, std::uint32_t width,
                                    std::uint32_t height, std::array<std::uint8_t, 4> colour,
                                    std::size_t extra_frames, std::uint32_t ticks_per_frame) {
    scene::DecodedTexture t;
    t.archive = part;
    t.index = index;
    t.width = width;
    t.height = height;
    t.ticks_per_frame = ticks_per_frame;
    for (std::uint32_t i = 0; i < width * height; ++i)
        t.pixels.insert(t.pixels.end(), colour.begin(), colour.end());
    // `frames` holds only the frames after the first, each a copy of `pixels`: with 2 extra frames
    // the texture has 3.
    for (std::size_t f = 0; f < extra_frames; ++f)
        t.frames.push_back(t.pixels);
    scene.decoded_textures.push_back(std::move(t));
    return scene.decoded_textures.size() - 1;
}

void RenderKit::add_named_texture(std::uint32_t id, std::uint32_t width, std::uint32_t height) {
    scene::DecodedTexture t;
    t.width = width;
    t.height = height;
    t.pixels.assign(std::size_t{width} * height * 4, 0x80);
    scene.named_textures.emplace_back(id, std::move(t));
}

}  // namespace gw::test
