// Phase b6 of the scene build: the batch map flattened into the scene's
// vertex, index, extra and draw lists.
#include "scene/build_materials.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <vector>

#include "formats/level/records.hpp"
#include "support/float_bits.hpp"
#include "support/scene/mesh_kit.hpp"

namespace gw::test {
namespace {

using scene::Batch;
using scene::BatchKey;
using scene::BatchMap;
using scene::DrawRecord;
using scene::Scene;
using scene::SkinOwner;
using scene::TextureKey;

using Triangle = std::array<std::uint32_t, 9>;  // three corners' coordinates, by bits

Triangle triangle(const Vec3& a, const Vec3& b, const Vec3& c) {
    // Comparing bits makes the match exact and gives the triangles a total order for sorting.
    // Corners keep their order, so a change of winding counts as a difference.
    return {bits(a.x), bits(a.y), bits(a.z), bits(b.x), bits(b.y), bits(b.z), bits(c.x), bits(c.y), bits(c.z)};
}

// A batch of `count` vertices at (i, 0, 0) with one triangle per three vertices.
Batch batch_of(std::size_t count, bool with_indices = true) {
    // A count that is not a multiple of three leaves its last vertices without a triangle: 4
    // vertices give only (0, 1, 2). Without indices the batch has vertices but nothing to draw.
    Batch b;
    for (std::size_t i = 0; i < count; ++i) b.vertices.push_back({.position = {static_cast<float>(i), 0, 0}});
    if (with_indices)
        for (std::uint32_t i = 0; i + 2 < count; i += 3) b.indices.insert(b.indices.end(), {i, i + 1, i + 2});
    return b;
}

TEST(AssembleMaterials, TheDrawsHoldExactlyTheTrianglesOfEveryStripPlaced) {
    // The flag makes this strip skip a triangle in the middle, so the strips cover more than
    // unbroken runs.
    GfxBatch skipping = zigzag_strip(7, 3, 0, 0);
    skipping.vertices[4].flag = -1;  // closes no triangle
    const std::vector<LevelPart> parts{mesh_part(
        {mesh_model({packet({textured(zigzag_strip(5), 1), zigzag_strip(4, 0, 0, 2)}, {{0x08, 0x42, 1}}),
                     packet({skipping, zigzag_strip(2)})},
                    {.centre = {1, 1, 1}, .radius = 2}),
         mesh_model({packet({textured(zigzag_strip(6), 0), textured(zigzag_strip(3, 1, 1, 1), 0)})})},
        2)};
    struct Placed {
        std::uint64_t mesh;
        std::uint8_t kind;
        Mat4 transform;
        std::optional<SkinOwner> owner;
    };
    // Points are row vectors with the translation in the last row. This matrix turns, stretches
    // and moves at once: (1, 1, 0) becomes (-2 + 5, 1 + 6, 7) = (3, 7, 7).
    const Mat4 turned{{{0, 1, 0, 0}, {-2, 0, 0, 0}, {0, 0, 1, 0}, {5, 6, 7, 1}}};
    // Kinds are deliberately out of order, and meshes repeat with different transforms and owners,
    // so the draws cannot simply follow the order of adding.
    const Placed placed[] = {
        {0, 2, scene::IDENTITY, {}},
        {0, 2, turned, {}},
        {1, 3, turned, SkinOwner{4, 1}},
        {0, 3, scene::IDENTITY, SkinOwner{4, 1}},
        {1, 4, turned, SkinOwner{0, 2}},
        {1, 1, scene::IDENTITY, {}},
    };
    BatchMap map;
    std::vector<Triangle> expected;
    std::size_t owned_vertices = 0;
    // Builds the expectation straight from the strips while the map does its own batching, so the
    // two results share only the strip indices and the transform.
    for (const Placed& p : placed) {
        map.add_mesh(parts, {.tags = {}, .part = 0, .mesh = p.mesh, .transform = p.transform}, p.kind,
                     {.owner = p.owner});
        for (const GfxPacket& pk : parts[0].entities[p.mesh].graphics.packets)
            for (const GfxBatch& strip : pk.batches) {
                // Counts whole strips, including vertices that no triangle uses, because extras
                // are kept per vertex and not per index.
                if (p.owner) owned_vertices += strip.vertices.size();
                const auto at = [&](std::uint16_t k) {
                    const auto& q = strip.vertices[k].position;
                    return transform_point(p.transform, Vec3{q[0], q[1], q[2]});
                };
                for (const auto& t : strip.triangle_indices()) expected.push_back(triangle(at(t[0]), at(t[1]), at(t[2])));
            }
    }

    Scene scene;
    // Taking the batches empties the map, so everything it held now belongs to the assembly.
    const scene::AssembledMaterials out = scene::assemble_materials(map.take(), scene);
    EXPECT_TRUE(map.batches().empty());
    std::vector<Triangle> drawn;
    std::uint32_t next_index = 0;
    std::uint8_t last_group = 0;
    for (const DrawRecord& d : scene.draws) {
        // Index ranges must leave no gap and no overlap; together with the total checked after the
        // loop, this proves that each index belongs to exactly one draw.
        EXPECT_EQ(d.first_index, next_index);  // back to back, in key order
        EXPECT_GE(d.group, last_group);
        next_index += d.index_count;
        last_group = d.group;
        for (std::uint32_t i = d.first_index; i < d.first_index + d.index_count; i += 3) {
            const auto& v = scene.vertices;
            // The at() calls turn an index outside the lists into a test failure instead of a
            // stray read.
            drawn.push_back(triangle(v.at(scene.indices.at(i)).position, v.at(scene.indices.at(i + 1)).position,
                                     v.at(scene.indices.at(i + 2)).position));
        }
    }
    EXPECT_EQ(next_index, scene.indices.size());
    // Batching regroups triangles by key, so both lists are sorted before comparing. Duplicates
    // survive the sort, so a triangle drawn twice or lost still shows.
    std::ranges::sort(expected);
    std::ranges::sort(drawn);
    EXPECT_EQ(drawn, expected);

    EXPECT_TRUE(out.instance_batch_met);
    // Groups 3 and up are the instance batches. As groups only rise, the first one found marks the
    // end of the static part.
    const auto first_instance = std::ranges::find_if(scene.draws, [](const DrawRecord& d) { return d.group >= 3; });
    ASSERT_NE(first_instance, scene.draws.end());
    // The first index of that draw is the first vertex of its batch, which equals the number of
    // vertices laid down before it.
    EXPECT_EQ(scene.static_vertex_count, scene.indices[first_instance->first_index]);
    EXPECT_EQ(scene.vertex_extras.size(), owned_vertices);
    // Strips without a texture add nothing to the set, and textures shared by several batches
    // appear once.
    EXPECT_EQ(out.textures, (std::vector<TextureKey>{{0, 0}, {0, 1}}));
}

TEST(AssembleMaterials, AnchorWordsGiveTheObjectReferenceAndTheSwitch) {
    struct Row {
        const char* name;
        std::array<std::uint32_t, 3> anchor;
        std::uint32_t object_index, object_tag, object_last;
        std::uint8_t channel, state;
    };
    // The third anchor word tells the cases apart: 0x5C1D0000 marks an owner, 0x5C1E0000 a switch,
    // and anything else is a plain point. For an owner the second word is the instance plus one: 3
    // gives object_last 2, and 0 wraps to 0xFFFFFFFF with tag 0.
    const Row rows[] = {
        {"owner", {7, 0, 0x5C1D0000}, 7, 0, 0xFFFFFFFF, 7, 2},
        {"owner with instance", {0x1234, 3, 0x5C1D0000}, 0x1234, 1, 2, 0x34, 2},
        {"switch", {0x1FF, 1, 0x5C1E0000}, 0, 2, 0, 0xFF, 1},
        {"switch off", {5, 0, 0x5C1E0000}, 0, 2, 0, 5, 0},
        {"anchor point", {bits(1.5f), bits(2.0f), bits(3.0f)}, 0, 2, 0, 0, 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::map<BatchKey, Batch> batches;
        // The batch needs a triangle, since one without indices would produce no draw to look at.
        batches[{.kind = 3, .anchor = row.anchor}] = batch_of(3);
        Scene scene;
        scene::assemble_materials(std::move(batches), scene);
        ASSERT_EQ(scene.draws.size(), 1u);
        const DrawRecord& d = scene.draws[0];
        EXPECT_EQ(d.object_tag, row.object_tag);
        // Tag 2 means that the draw refers to no object, so index and last are left unchecked for
        // those rows.
        if (row.object_tag != 2) {
            EXPECT_EQ(d.object_index, row.object_index);
            EXPECT_EQ(d.object_last, row.object_last);
        }
        EXPECT_EQ(d.switch_channel, row.channel);
        EXPECT_EQ(d.switch_state, row.state);
    }
}

TEST(AssembleMaterials, ARecordCarriesTheKeyAndTheBatchScalars) {
    // Each field has its own value, so a field copied from the wrong place is noticed.
    BatchKey key{.kind = 2,
                 .order = 0x10002,
                 .room_zone = -1,
                 .texture = TextureKey{3, 9},
                 .draw = {.pass = 3, .blend = 4, .zwrite = true, .atest = 2, .fog = 1},
                 .model_flags = 0xBEEF};
    Batch b = batch_of(3);
    // The batch's zone 17, not the key's room_zone of -1, ends up in cel_index, and cel itself is
    // reported as special.
    b.anchor_zone = 17;
    b.centre = {0.5f, 0, 0};
    b.cel = -3;
    std::map<BatchKey, Batch> batches;
    batches[key] = b;
    Scene scene;
    scene::assemble_materials(std::move(batches), scene);
    ASSERT_EQ(scene.draws.size(), 1u);
    const DrawRecord& d = scene.draws[0];
    EXPECT_EQ(d.texture_present, 1u);
    EXPECT_EQ(d.texture_part, 3u);
    EXPECT_EQ(d.texture_index, 9u);
    EXPECT_EQ(d.cel_found, 1);
    EXPECT_EQ(d.cel_index, 17);
    EXPECT_EQ(d.anchor, (Vec3{0.5f, 0, 0}));
    // The batch sets no radius, so it comes from the vertices at x = 0, 1 and 2: the farthest from
    // the centre 0.5 is 2 - 0.5 = 1.5.
    EXPECT_EQ(d.radius, 1.5f);
    EXPECT_EQ(d.owner, 0xFFFFFFFFu);
    EXPECT_EQ(d.special, -3);
    EXPECT_EQ(d.index_count, 3u);
    EXPECT_EQ(d.mesh_flags, 0xBEEF);
    EXPECT_EQ(d.draw, (scene::DrawState{.zwrite = 1, .pass = 3, .blend = 4, .atest = 2, .fog = 1}));
    EXPECT_EQ(d.group, 2);
}

TEST(AssembleMaterials, TheRadiusGrowsToTheFarthestFiniteVertexOnly) {
    constexpr float NAN_COORD = std::numeric_limits<float>::quiet_NaN();
    constexpr float INF_COORD = std::numeric_limits<float>::infinity();
    struct Row {
        const char* name;
        float builder;
        std::vector<float> xs;
        float radius;
    };
    // The builder's radius is a lower bound that can grow but not shrink. In the last row 3e30 is
    // itself finite, but its square, 9e60, is beyond the range of a float (about 3.4e38), and the
    // expected radius stays at 2.
    const Row rows[] = {
        {"within the builder's radius", 5, {1, -2, 4}, 5},
        {"a farther vertex", 1, {1, -2, 4}, 4},
        {"infinite and NaN vertices", 1, {2, INF_COORD, NAN_COORD, -INF_COORD, 3e30f}, 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Batch b;
        for (const float x : row.xs) b.vertices.push_back({.position = {x, 0, 0}});
        b.indices = {0, 1, 2};
        b.radius = row.builder;
        std::map<BatchKey, Batch> batches;
        batches[{}] = b;
        Scene scene;
        scene::assemble_materials(std::move(batches), scene);
        EXPECT_EQ(scene.draws.at(0).radius, row.radius);
    }
}

TEST(AssembleMaterials, BatchesWithoutTrianglesLeaveNoTraceAndTheFirstInstanceBatchSetsTheBoundary) {
    struct Row {
        const char* name;
        std::vector<std::pair<std::uint8_t, Batch>> batches;  // kinds in rising order
        std::size_t draws, vertices;
        bool met;
        std::uint64_t static_vertices;
    };
    // In the last row the batches of 4 and 5 vertices have no triangles and vanish whole, leaving
    // 3 + 6 + 3 = 12 vertices. The boundary is 3, the vertices of the one static batch that is
    // drawn.
    const Row rows[] = {
        {"empty", {}, 0, 0, false, 0},
        {"static only", {{0, batch_of(3)}, {2, batch_of(6)}}, 2, 9, false, 0},
        {"instances only", {{3, batch_of(3)}, {4, batch_of(3)}}, 2, 6, true, 0},
        {"both, with empty batches",
         {{1, batch_of(3)}, {2, batch_of(4, false)}, {3, batch_of(5, false)}, {3, batch_of(6)}, {4, batch_of(3)}},
         3, 12, true, 3},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::map<BatchKey, Batch> batches;
        for (std::size_t i = 0; i < row.batches.size(); ++i) {
            Batch b = row.batches[i].second;
            // Each vertex gets a skin reference, so the extras must match the vertices one for
            // one, and extras left over from a dropped batch would show in the count.
            scene::SkinRef skin;
            skin.instance_present = 1;
            skin.instance = static_cast<std::uint32_t>(i);
            b.skin.resize(b.vertices.size(), skin);
            // The order field keeps keys unique; without it the two batches of kind 3 would
            // overwrite each other.
            batches[{.kind = row.batches[i].first, .order = static_cast<std::uint32_t>(i)}] = b;
        }
        Scene scene;
        const scene::AssembledMaterials out = scene::assemble_materials(std::move(batches), scene);
        EXPECT_EQ(scene.draws.size(), row.draws);
        EXPECT_EQ(scene.vertices.size(), row.vertices);
        EXPECT_EQ(scene.vertex_extras.size(), row.vertices);
        EXPECT_EQ(out.instance_batch_met, row.met);
        // With static batches alone the count stays 0, just as when the first batch is an instance
        // one; only instance_batch_met tells the two apart.
        EXPECT_EQ(scene.static_vertex_count, row.static_vertices);
        // Every index lands on a vertex of its own draw's batch, in order.
        std::uint32_t base = 0;
        for (const DrawRecord& d : scene.draws) {
            EXPECT_EQ(scene.indices.at(d.first_index), base);
            // The drawn batches here use all their vertices in rising order, so the last index
            // plus one is where the next batch must begin. A batch dropped without its vertices
            // being dropped would leave a gap.
            base = scene.indices.at(d.first_index + d.index_count - 1) + 1;
        }
        EXPECT_EQ(base, scene.vertices.size());
        EXPECT_TRUE(out.textures.empty());
    }
}

TEST(AssembleMaterials, TheTextureSetIsSortedWithEachTextureOnce) {
    std::map<BatchKey, Batch> batches;
    // Texture {1, 0} comes twice under different orders, so the two stay separate batches but must
    // give one entry. Sorting goes by part first, then by index.
    const std::optional<TextureKey> textures[] = {TextureKey{1, 0}, std::nullopt, TextureKey{0, 7}, TextureKey{1, 0},
                                                  TextureKey{0, 2}};
    for (std::uint32_t i = 0; i < std::size(textures); ++i) batches[{.order = i, .texture = textures[i]}] = batch_of(3);
    // A texture counts only if something is drawn with it, so {5, 5} must not appear in the
    // result.
    batches[{.order = 9, .texture = TextureKey{5, 5}}] = batch_of(3, false);  // drawn by nothing
    Scene scene;
    const scene::AssembledMaterials out = scene::assemble_materials(std::move(batches), scene);
    EXPECT_EQ(out.textures, (std::vector<TextureKey>{{0, 2}, {0, 7}, {1, 0}}));
}

}  // namespace
}  // namespace gw::test
