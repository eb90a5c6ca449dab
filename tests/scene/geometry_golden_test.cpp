// The geometry a level's load draws, frozen: the scene kit's level with
// a strip or two on every model (some textured, some behind register writes
// that change the blend, the alpha test and the depth write), built through
// the whole scene build. The hash covers every field of the vertex, index,
// extra and draw lists, the static vertex count, the marker points and the
// decoded, effect and named textures.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/state_hash.hpp"
#include "scene/scene.hpp"
#include "support/scene/level_scene_kit.hpp"
#include "support/scene/mesh_kit.hpp"

namespace gw::test {
namespace {

constexpr std::uint64_t GEOMETRY = 0xD1B0B95FE850708F;

// Model m of part p gets strips placed apart from every other model's, a
// texture for every second model of a part that has textures, and every
// third model a register write between its two strips.
Level with_strips(Level level) {
    for (std::size_t p = 0; p < level.parts.size(); ++p) {
        LevelPart& part = level.parts[p];
        const std::size_t textures = part.textures.textures.size();
        for (std::size_t m = 0; m < part.entities.size(); ++m) {
            const float x = static_cast<float>(p) * 100.0f + static_cast<float>(m) * 3.0f;
            GfxBatch first = zigzag_strip(4 + m % 3, x, 0.25f * static_cast<float>(m), -1.5f);
            if (textures > 0 && m % 2 == 0)
                first = textured(std::move(first), static_cast<std::uint32_t>(m % textures));
            GfxBatch second = tagged(zigzag_strip(3, x, 2.0f, 0.5f), m % 4 == 0 ? 16 : 0);
            std::vector<RegWrite> writes;
            if (m % 3 == 0) {
                writes.push_back({.value = 0x48, .reg = 0x42, .batch = 1});              // blend 1
                writes.push_back({.value = 0x5000D, .reg = 0x47, .batch = 1});           // alpha test 1
                writes.push_back({.value = 0x1'3100'0000ull, .reg = 0x4E, .batch = 1});  // no depth write
            }
            part.entities[m].graphics.packets = {packet({std::move(first), std::move(second)}, std::move(writes))};
        }
    }
    return level;
}

scene::Scene build_level_scene(const Level& level, const LevelSceneKit& kit, const sim::SceneBuildTables& tables) {
    scene::LoadTimeline timeline;
    SteppingClock clock;
    return scene::Scene::build(level, true, kit.skeletons(), kit.anim_banks(), &tables, 2, nullptr, timeline, clock);
}

std::uint64_t geometry_hash(const scene::Scene& sc) {
    StateHash h;
    hash_geometry(h, sc);
    h.add(sc.decoded_textures.size());
    for (const scene::DecodedTexture& t : sc.decoded_textures)
        h.add(t.pixels).add(t.archive).add(t.index).add(t.width).add(t.height);
    h.add(sc.effect_texture_index.size());
    for (const auto& [id, at] : sc.effect_texture_index) h.add(id).add(at);
    h.add(sc.named_textures.size());
    for (const auto& [id, t] : sc.named_textures) h.add(id).add(t.pixels);
    return h.value();
}

TEST(GeometryGolden, StaticWorldOfTheKitLevel) {
    const LevelSceneKit kit;
    const sim::SceneBuildTables tables = kit.tables();
    const Level level = with_strips(kit.level());
    const scene::Scene first = build_level_scene(level, kit, tables);
    ASSERT_FALSE(first.draws.empty());
    ASSERT_FALSE(first.indices.empty());
    // The static world and the rowed objects (the kit's doors and turrets)
    // draw; the static vertices come first and the bounds hold every one.
    for (const scene::DrawRecord& d : first.draws) EXPECT_TRUE(d.group == 2u || d.group == 3u) << d.group;
    ASSERT_LE(first.static_vertex_count, first.vertices.size());
    EXPECT_GT(first.static_vertex_count, 0u);
    for (std::size_t i = 0; i < first.static_vertex_count; ++i) {
        EXPECT_LE(first.bounds.min.x, first.vertices[i].position.x);
        EXPECT_GE(first.bounds.max.y, first.vertices[i].position.y);
    }
    const std::uint64_t value = geometry_hash(first);
    EXPECT_EQ(geometry_hash(build_level_scene(level, kit, tables)), value);
    EXPECT_EQ(value, GEOMETRY) << "geometry hash " << value << "u";
}

}  // namespace
}  // namespace gw::test
