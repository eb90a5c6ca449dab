/*
 * Builds level records in memory from the bottom up: vertices go into strips, strips into packets,
 * packets into a model and models into a part. The combining calls take their input by value and
 * return the finished record, so they nest freely, and a strip passed by name to textured or
 * tagged stays as it was.
 */
#include "support/scene/mesh_kit.hpp"

#include <utility>

namespace gw::test {

GfxVertex strip_vertex(float x, float y, float z) {
    GfxVertex v;
    v.uv = {x, y};
    v.position = {x, y, z};
    v.colour = {200, 100, 50, 128};
    v.flag = 0;
    v.normal = {0, 0, 127};
    return v;
}

GfxBatch zigzag_strip(std::size_t count, float x, float y, float z) {
    GfxBatch strip;
    for (std::size_t i = 0; i < count; ++i)
        strip.vertices.push_back(strip_vertex(x + static_cast<float>(i / 2), y + static_cast<float>(i % 2), z));
    // nloop holds 16 bits, so it equals the vertex count only up to 65535.
    strip.nloop = static_cast<std::uint16_t>(count);
    return strip;
}

GfxBatch textured(GfxBatch strip, std::uint32_t texture_index) {
    strip.texture_mode = 1;
    strip.texture_index = texture_index;
    return strip;
}

GfxBatch tagged(GfxBatch strip, std::uint16_t tag_word) {
    strip.tag_word = tag_word;
    return strip;
}

GfxPacket packet(std::vector<GfxBatch> strips, std::vector<RegWrite> writes) {
    GfxPacket p;
    p.batches = std::move(strips);
    p.reg_writes = std::move(writes);
    return p;
}

LevelEntity mesh_model(std::vector<GfxPacket> packets, const MeshModelOptions& options) {
    LevelEntity model;
    model.name = "mesh";
    for (std::size_t i = 0; i < packets.size(); ++i) {
        // Packet i names box i, and one default box is appended with it, so the index stays inside
        // the box list.
        packets[i].box = i;
        model.graphics.boxes.emplace_back();
    }
    model.graphics.packets = std::move(packets);
    model.flags = options.flags;
    model.id = options.id;
    model.bounds_centre = options.centre;
    model.bounds_radius = options.radius;
    return model;
}

LevelPart mesh_part(std::vector<LevelEntity> models, std::size_t textures) {
    LevelPart part;
    part.entities = std::move(models);
    part.textures.textures.resize(textures);
    return part;
}

Texture one_texel_texture(std::uint32_t id, std::size_t index, std::uint8_t colour) {
    Texture t;
    t.id = id;
    t.index = index;
    t.width = 1;
    t.height = 1;
    t.palette = {{colour, 0, 0, 128}};
    // The single pixel selects palette entry 0, the one entry there is.
    t.pixels = {0};
    return t;
}

}  // namespace gw::test
