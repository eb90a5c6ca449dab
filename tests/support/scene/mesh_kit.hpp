// Level parts with hand-made meshes for the batch map and the materials
// phase: strips of chosen vertices, packets with chosen register writes,
// models with chosen ids, flags and bounds, parts with a chosen number of
// textures. The records are built directly, without bytes.
//
//   const LevelPart part = test::mesh_part({test::mesh_model({test::packet({test::fan_strip(4)})})});
#pragma once

#include <cstdint>
#include <vector>

#include "core/console_math.hpp"
#include "formats/level/level.hpp"
#include "formats/model/ps2gfx.hpp"

namespace gw::test {

// A strip vertex at (x, y, z) that closes a triangle, normal (0, 0, 127),
// colour (200, 100, 50, 128), texture coordinates (x, y).
GfxVertex strip_vertex(float x, float y, float z);

// A strip of `count` vertices in a zigzag from (x, y, z): vertex i at
// (x + i / 2, y + i % 2, z).
GfxBatch zigzag_strip(std::size_t count, float x = 0.0f, float y = 0.0f, float z = 0.0f);

// The strip with its material words set.
GfxBatch textured(GfxBatch strip, std::uint32_t texture_index);
GfxBatch tagged(GfxBatch strip, std::uint16_t tag_word);

GfxPacket packet(std::vector<GfxBatch> strips, std::vector<RegWrite> writes = {});

struct MeshModelOptions {
    std::uint32_t flags = 0;
    std::int32_t id = -1;
    Vec3 centre{};
    float radius = 0;
};
LevelEntity mesh_model(std::vector<GfxPacket> packets, const MeshModelOptions& options = {});

// A 1x1 texture record with name id `id` at `index` whose one texel has red
// `colour`, so a decode shows which texture it came from.
Texture one_texel_texture(std::uint32_t id, std::size_t index, std::uint8_t colour);

// A part holding `models` and `textures` empty texture records.
LevelPart mesh_part(std::vector<LevelEntity> models, std::size_t textures = 0);

}  // namespace gw::test
