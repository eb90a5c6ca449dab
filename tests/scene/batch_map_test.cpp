// The batch map: how a mesh's strips become keyed batches, and how a pool
// repeats a cut mesh.
#include "scene/batch_map.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "formats/level/records.hpp"
#include "scene/scene_test_values.hpp"
#include "support/float_bits.hpp"
#include "support/scene/mesh_kit.hpp"

namespace gw::test {
namespace {

using scene::AddMeshOptions;
using scene::Batch;
using scene::BatchKey;
using scene::BatchMap;
using scene::Draw;
using scene::MeshRef;
using scene::SkinOwner;
using scene::TextureKey;

// The mesh number picks a model inside part 0: with two models in the part, mesh_ref(1) means the
// second.
MeshRef mesh_ref(std::uint64_t mesh = 0, const Mat4& transform = scene::IDENTITY) {
    return {.tags = {}, .part = 0, .mesh = mesh, .transform = transform};
}

// Matrices are stored by column, so the translation is the whole fourth entry, not the last number
// of each row.
Mat4 translation_by(float x, float y, float z) {
    Mat4 m = scene::IDENTITY;
    m[3] = {x, y, z, 1.0f};
    return m;
}

// The single batch of a map that holds one.
const std::pair<const BatchKey, Batch>& only(const BatchMap& map) {
    // The returned reference points into the map, so it may be used only while that map lives and
    // keeps the batch.
    EXPECT_EQ(map.batches().size(), 1u);
    return *map.batches().begin();
}

// The keys come out in BatchKey order, not in the order the strips were added. Tests that index
// the result rely on the order field to line it up with the strips.
std::vector<BatchKey> keys(const BatchMap& map) {
    std::vector<BatchKey> out;
    for (const auto& [key, batch] : map.batches()) out.push_back(key);
    return out;
}

// One strip drawn with the given register values.
Draw draw_with(std::uint64_t alpha, std::uint64_t test, std::uint64_t zbuf) {
    // Each write is a value, a register number and the strip it takes effect before. All three
    // name strip 0, so they are in force when the only strip is drawn.
    const std::vector<LevelPart> parts{mesh_part({mesh_model({packet({zigzag_strip(3)}, {{alpha, 0x42, 0},
                                                                                        {test, 0x47, 0},
                                                                                        {zbuf, 0x4E, 0}})})})};
    BatchMap map;
    map.add_mesh(parts, mesh_ref(), 2, {});
    // The draw state is copied out here, before the map it came from is destroyed.
    return only(map).first.draw;
}

TEST(BatchKey, ComparesFieldsInOrderWithTheRoomZoneUnsignedAndNoTextureFirst) {
    struct Row {
        const char* name;
        BatchKey less, more;
    };
    // Middle values leave room to move a field either way without touching the others.
    const BatchKey base{.kind = 2, .anchor = {5, 5, 5}, .order = 5, .room_zone = 5, .texture = TextureKey{1, 1}};
    auto with = [&](auto change) {
        BatchKey k = base;
        change(k);
        return k;
    };
    // Most rows set two fields against each other: the earlier field is larger in more, the later
    // one is larger in less. With anchor 9 against kind 3, only a comparison that looks at kind
    // first puts them in the expected order. The rows with 0x80000000 or -1 would come out
    // reversed if the field were compared as signed.
    const Row rows[] = {
        {"kind before anchor", with([](BatchKey& k) { k.anchor = {9, 9, 9}; }), with([](BatchKey& k) { k.kind = 3; })},
        {"anchor words unsigned", base, with([](BatchKey& k) { k.anchor[0] = 0x80000000; })},
        {"anchor before order", with([](BatchKey& k) { k.order = 9; }), with([](BatchKey& k) { k.anchor[2] = 6; })},
        {"order unsigned", base, with([](BatchKey& k) { k.order = 0x80000000; })},
        {"room zone -1 last", base, with([](BatchKey& k) { k.room_zone = -1; })},
        {"absent texture first", with([](BatchKey& k) { k.texture.reset(); }), base},
        {"texture part before index", with([](BatchKey& k) { k.texture = TextureKey{0, 9}; }), base},
        {"pass before blend", with([](BatchKey& k) { k.draw.blend = 4; }), with([](BatchKey& k) { k.draw.pass = 1; })},
        {"blend before zwrite", with([](BatchKey& k) { k.draw.zwrite = true; }),
         with([](BatchKey& k) { k.draw.blend = 1; })},
        {"zwrite before atest", with([](BatchKey& k) { k.draw.atest = 2; }),
         with([](BatchKey& k) { k.draw.zwrite = true; })},
        {"atest before fog", with([](BatchKey& k) { k.draw.fog = 2; }), with([](BatchKey& k) { k.draw.atest = 1; })},
        {"model flags last", base, with([](BatchKey& k) { k.model_flags = 1; })},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Both directions are checked, so a comparison that answers yes either way fails.
        EXPECT_LT(row.less, row.more);
        EXPECT_GT(row.more, row.less);
    }
}

// The fields are two bits each from the bottom: A, then B, then C. So 0x18, binary 01 10 00, reads
// as A 0, B 2, C 1 and gives blend 4. The fixed alpha counts only when C is 2, which is why 0x8008
// still gives 1 while 0x20 gives 3 and 0x8020 gives 0.
TEST(BatchMapRegisters, BlendFollowsTheAlphaFieldsInTableOrder) {
    struct Row {
        std::uint64_t alpha;
        std::uint8_t blend;
    };
    const Row rows[] = {
        {0x44, 0},          // A 0, B 1, C 0
        {0x08, 1},          // A 0, B 2, C 0
        {0x8008, 1},        // the same with a fixed alpha
        {0x18, 4},          // A 0, B 2, C 1
        {0x02, 2},          // A 2, B 0, C 0
        {0x20, 3},          // C 2, fixed alpha 0
        {0x28, 3},          // C 2 with A 0, B 2
        {0x8020, 0},        // C 2 with a fixed alpha
        {0x09, 0},          // A 1, B 2, C 0
        {0x0A, 0},          // A 2, B 2, C 0
        {0xFFFF'0000'0008, 1},  // high bits are not read
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.alpha);
        // The other two registers stay at their starting values, so only the alpha value can
        // change the result.
        EXPECT_EQ(draw_with(row.alpha, 0x5001B, 0x31000000).blend, row.blend);
    }
}

// With the test on, method 5 is graded by its reference: 0 gives 0, 1 gives 1 and 2 gives 2.
// Method 6 changes from 1 to 2 between references 126 and 127. Methods 0 and 1 count as no test
// whatever the reference, and the remaining methods give 1.
TEST(BatchMapRegisters, AlphaTestAndDepthWriteFollowTestAndZbuf) {
    struct Row {
        std::uint64_t test;
        std::uint64_t zbuf;
        std::uint8_t atest;
        bool zwrite;
    };
    // Packs the enable bit at bit 0, the method at bits 1 to 3 and the reference from bit 4.
    // Reading 0x5001B the same way gives enabled, method 5 and reference 1.
    const auto t = [](std::uint64_t enabled, std::uint64_t method, std::uint64_t ref) {
        return enabled | method << 1 | ref << 4;
    };
    // Depth writing depends on bit 32 of the zbuf value alone. The last two rows prove it from
    // both sides: one sets that bit and turns writing off, the other sets every bit except that
    // one and leaves it on.
    const Row rows[] = {
        {0x5001B, 0x31000000, 1, true},  // the starting values: method 5, reference 1
        {t(0, 5, 2), 0x31000000, 0, true},
        {t(1, 0, 9), 0x31000000, 0, true},
        {t(1, 1, 9), 0x31000000, 0, true},
        {t(1, 5, 0), 0x31000000, 0, true},
        {t(1, 5, 1), 0x31000000, 1, true},
        {t(1, 5, 2), 0x31000000, 2, true},
        {t(1, 6, 126), 0x31000000, 1, true},
        {t(1, 6, 127), 0x31000000, 2, true},
        {t(1, 2, 200), 0x31000000, 1, true},
        {t(1, 3, 0), 0x31000000, 1, true},
        {t(1, 4, 0), 0x31000000, 1, true},
        {t(1, 7, 255), 0x31000000, 1, true},
        {0x5001B, 0x1'3100'0000, 1, false},
        {0x5001B, 0xFFFF'FFFE'FFFF'FFFF, 1, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message() << std::hex << row.test << " " << row.zbuf);
        const Draw d = draw_with(0x44, row.test, row.zbuf);
        EXPECT_EQ(d.atest, row.atest);
        EXPECT_EQ(d.zwrite, row.zwrite);
    }
}

TEST(BatchMapRegisters, StateRunsOnAcrossStripsAndPacketsAndLateWritesWaitForTheNextPacket) {
    // Packet 0: strip 1 turns blending on; a depth-mask write names strip 5,
    // past the packet's two strips. Packet 1 writes nothing.
    const std::vector<LevelPart> parts{mesh_part({mesh_model(
        {packet({zigzag_strip(3), zigzag_strip(3)}, {{0x1'3100'0000, 0x4E, 5}, {0x08, 0x42, 1}, {0x99, 0x10, 0}}),
         packet({zigzag_strip(3)})})})};
    BatchMap map;
    map.add_mesh(parts, mesh_ref(), 2, {});
    const std::vector<BatchKey> k = keys(map);
    ASSERT_EQ(k.size(), 3u);
    // For kind 2 the order is the packet number in the upper half and the strip number in the
    // lower, so packet 1, strip 0 becomes 0x10000 and sorts after both strips of packet 0.
    EXPECT_EQ(k[0].order, 0u);
    EXPECT_EQ(k[0].draw.blend, 0);
    EXPECT_TRUE(k[0].draw.zwrite);
    EXPECT_EQ(k[1].order, 1u);
    EXPECT_EQ(k[1].draw.blend, 1);
    // The depth write named strip 5, which this packet doesn't reach, so strip 1 still writes
    // depth.
    EXPECT_TRUE(k[1].draw.zwrite);
    EXPECT_EQ(k[2].order, 0x10000u);
    // Packet 1 sets nothing itself. Blending carries over from strip 1 of the packet before, and
    // the waiting depth write has now taken effect.
    EXPECT_EQ(k[2].draw.blend, 1);
    EXPECT_FALSE(k[2].draw.zwrite);
}

TEST(BatchMapKeys, PassFogAndOrderFollowKindTagsOwnerModelAndCel) {
    struct Row {
        const char* name;
        std::uint8_t kind;
        std::vector<PlacementParam> tags;
        bool owned;
        std::int32_t id;
        std::uint32_t flags;
        std::int32_t room_zone, cel;
        std::uint8_t pass, fog;
        std::uint32_t order;  // of the packet's second strip
    };
    // Kind 2 orders by strip, so the second strip has order 1. For the other kinds the two strips
    // share a material and therefore one batch, with order 0. A cel of -2 raises the order to
    // 0x80000000 except in kind 2, and moves only kinds 3 and 4 to pass 7. A cel of -3 gives pass
    // 6 without fog. For tag 4, the first entry in the list decides.
    const Row rows[] = {
        {"kind 0", 0, {}, false, -1, 0, -1, -1, 4, 0, 0},
        {"kind 1, tag 4 is 1", 1, {{3, 1}, {4, 1}, {4, 0}}, false, -1, 0, -1, -1, 0, 1, 0},
        {"kind 1, first tag 4 is 0", 1, {{4, 0}, {4, 1}}, false, -1, 0, -1, -1, 4, 0, 0},
        {"kind 2", 2, {}, false, -1, 1, 3, -1, 1, 1, 1},
        {"kind 2, own pass, no room", 2, {}, false, -1, 1, -1, -1, 3, 2, 1},
        {"kind 2, cel -2 keeps pass and order", 2, {}, false, -1, 1, -1, -2, 3, 2, 1},
        {"kind 2, cel -3", 2, {}, false, -1, 1, -1, -3, 6, 0, 1},
        {"kind 3, owned", 3, {}, true, -1, 1, -1, -1, 2, 1, 0},
        {"kind 3, own pass, no owner", 3, {}, false, -1, 1, -1, -1, 3, 2, 0},
        {"kind 3, cel -2", 3, {}, false, -1, 1, -1, -2, 7, 2, 0x80000000},
        {"kind 4", 4, {}, true, 0x02000832, 0, -1, -1, 5, 0, 0},
        {"kind 4, drawn on top", 4, {}, true, 0x02000832, 0x2000, -1, -1, 6, 0, 0},
        {"kind 4, other model", 4, {}, true, 0x02000833, 0x2000, -1, -1, 5, 0, 0},
        {"kind 4, cel -2", 4, {}, true, -1, 0, -1, -2, 7, 0, 0x80000000},
        {"kind 1, cel -2", 1, {}, false, -1, 0, -1, -2, 4, 0, 0x80000000},
        {"kind 0, cel -3", 0, {{4, 1}}, false, -1, 0, -1, -3, 6, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::vector<LevelPart> parts{
            mesh_part({mesh_model({packet({zigzag_strip(3), zigzag_strip(3)})}, {.flags = row.flags, .id = row.id})})};
        MeshRef mesh = mesh_ref();
        mesh.tags = row.tags;
        AddMeshOptions options;
        if (row.owned) options.owner = SkinOwner{.owner = 9, .instance = 1};
        options.room_zone = row.room_zone;
        options.cel = row.cel;
        BatchMap map;
        map.add_mesh(parts, mesh, row.kind, options);
        // The order is compared before the draw state, so the last key belongs to the second
        // strip, or to the single batch when both strips share one.
        const BatchKey last = keys(map).back();
        EXPECT_EQ(last.draw.pass, row.pass);
        EXPECT_EQ(last.draw.fog, row.fog);
        EXPECT_EQ(last.order, row.order);
        EXPECT_EQ(last.room_zone, row.room_zone);
        // The key keeps only the low 16 bits of the model's flags, and keeps them for every kind,
        // including those whose pass ignores them.
        EXPECT_EQ(last.model_flags, static_cast<std::uint16_t>(row.flags));
    }
}

TEST(BatchMapKeys, AStripIsTexturedOnlyInModeOneWithAnIndexThePartHas) {
    GfxBatch mode_two = zigzag_strip(3);
    // The index is valid here, so only the mode can be what leaves this strip untextured.
    mode_two.texture_mode = 2;
    mode_two.texture_index = 0;
    const std::vector<LevelPart> parts{
        mesh_part({}),
        mesh_part({mesh_model({packet({textured(zigzag_strip(3), 1), textured(zigzag_strip(3), 2), mode_two})})}, 2)};
    // Part 1 has two textures. Index 1 is the last valid one and index 2 is just past the end;
    // that strip is still added to the map, without a texture.
    BatchMap map;
    map.add_mesh(parts, {.tags = {}, .part = 1, .mesh = 0, .transform = scene::IDENTITY}, 2, {});
    // Kind 2 gives the strips orders 0, 1 and 2, so the keys follow the strips even though a
    // missing texture would sort first among equal orders.
    const std::vector<BatchKey> k = keys(map);
    ASSERT_EQ(k.size(), 3u);
    EXPECT_EQ(k[0].texture, (TextureKey{1, 1}));
    EXPECT_EQ(k[1].texture, std::nullopt);
    EXPECT_EQ(k[2].texture, std::nullopt);
}

TEST(BatchMapKeys, AnOwnersStripsShareBatchesByMaterialAndLaterMeshesJoinThem) {
    const std::vector<LevelPart> parts{mesh_part(
        {mesh_model({packet({textured(zigzag_strip(3), 0), textured(zigzag_strip(4), 1)}),
                     packet({textured(zigzag_strip(5), 0)})}),
         mesh_model({packet({textured(zigzag_strip(3), 1), textured(zigzag_strip(3), 2)})})},
        3)};
    // With an owner, the order is a number given to each new material within its mesh, not the
    // strip's position. In mesh 1, texture 1 would take 0, but owner 7 already has a batch for it
    // with order 1, so the strip joins that one. Texture 2 is new and takes 1. Owner 8 has no
    // batches yet, so there the same mesh gives orders 0 and 1.
    BatchMap map;
    const AddMeshOptions owner7{.owner = SkinOwner{.owner = 7, .instance = 0}};
    map.add_mesh(parts, mesh_ref(0), 3, owner7);
    map.add_mesh(parts, mesh_ref(1), 3, owner7);
    map.add_mesh(parts, mesh_ref(1), 3, {.owner = SkinOwner{.owner = 8, .instance = 0}});

    struct Expected {
        std::uint32_t owner, order, texture;
        std::size_t vertices;
    };
    // Listed in key order, which the loop below depends on: owner, then order, then texture.
    const Expected expected[] = {
        {7, 0, 0, 3 + 5},  // both texture-0 strips of the first mesh
        {7, 1, 1, 4 + 3},  // joined by the second mesh's texture-1 strip
        {7, 1, 2, 3},      // a new material takes its own index in its mesh
        {8, 0, 1, 3},      // another owner starts afresh
        {8, 1, 2, 3},
    };
    ASSERT_EQ(map.batches().size(), std::size(expected));
    std::size_t i = 0;
    for (const auto& [key, batch] : map.batches()) {
        SCOPED_TRACE(i);
        const Expected& e = expected[i++];
        EXPECT_EQ(key.anchor, (std::array<std::uint32_t, 3>{e.owner, 0, 0x5C1D0000}));
        EXPECT_EQ(key.order, e.order);
        EXPECT_EQ(key.texture, (TextureKey{0, e.texture}));
        EXPECT_EQ(batch.vertices.size(), e.vertices);
        // An owned batch holds one skin record per vertex, so both arrays must grow together.
        EXPECT_EQ(batch.skin.size(), e.vertices);
    }
}

TEST(BatchMapGeometry, TheMatrixIsColumnMajorAndKindZeroDropsItsTranslation) {
    // Columns (1, 1, 1), (0, 1, 0), (0, 0, 2): the 3 x 3 part's rows have
    // norms 1, sqrt 2 and sqrt 5, its columns sqrt 3, 1 and 2.
    const Mat4 m{{{1, 1, 1, 0}, {0, 1, 0, 0}, {0, 0, 2, 0}, {10, 20, 30, 1}}};
    GfxBatch strip = zigzag_strip(3);
    // The position (1, 0, 0) picks out the first column and gives (1, 1, 1). Read by rows, the
    // matrix would give (1, 0, 0), so the test would notice a transposed product.
    strip.vertices[0].position = {1, 0, 0};
    strip.vertices[0].normal = {127, 0, 0};
    strip.vertices[1].position = {0, 1, 1};
    const std::vector<LevelPart> parts{mesh_part({mesh_model({packet({strip})}, {.centre = {0, 0, 1}, .radius = 1})})};
    struct Row {
        std::uint8_t kind;
        Vec3 shift;
    };
    // Kind 1 adds the translation to vertices and centre, and kind 0 leaves it out of both. Normal
    // and radius are the same in either case.
    for (const Row& row : {Row{1, {10, 20, 30}}, Row{0, {0, 0, 0}}}) {
        SCOPED_TRACE(row.kind);
        BatchMap map;
        map.add_mesh(parts, mesh_ref(0, m), row.kind, {});
        const Batch& b = only(map).second;
        EXPECT_EQ(b.vertices[0].position, (Vec3{row.shift.x + 1, row.shift.y + 1, row.shift.z + 1}));
        EXPECT_EQ(b.vertices[1].position, (Vec3{row.shift.x, row.shift.y + 1, row.shift.z + 2}));
        EXPECT_EQ(b.centre, (Vec3{row.shift.x, row.shift.y, row.shift.z + 2}));
        // 127 / sqrt 3 = 73.3 on each axis.
        EXPECT_EQ(b.vertices[0].normal, (std::array<std::int8_t, 3>{73, 73, 73}));
        // The model radius of 1 grows by the largest row norm, the square root of 5. The largest
        // column norm would give 2 instead. Comparing bits demands the exact float, not a close
        // one.
        EXPECT_EQ(bits(b.radius), bits(std::sqrt(5.0f)));  // the vertices lie nearer
    }
}

TEST(BatchMapGeometry, RadiusAndBoundsSkipNonFiniteVerticesAndAShortStripStillUpdatesItsBatch) {
    GfxBatch strip = zigzag_strip(4);
    // Vertices 2 and 3 are unusable for measuring but remain in the strip, which is why six
    // indices, two full triangles, are still expected below.
    strip.vertices[2].position = {NaN, 0, 0};
    strip.vertices[3].position = {INF, 0, 0};
    strip.vertices[1].position = {3, 4, 0};
    const std::vector<LevelPart> parts{
        mesh_part({mesh_model({packet({strip})}, {.radius = 2}), mesh_model({packet({zigzag_strip(2, 50, 0, 0)})})})};
    // The box starts as NaN, which no ordinary minimum or maximum would replace. The first finite
    // vertex has to set it outright.
    scene::Box3 box{{NaN, NaN, NaN}, {NaN, NaN, NaN}};
    BatchMap map;
    map.add_mesh(parts, mesh_ref(0), 1, {.bounds = &box});
    EXPECT_EQ(box.min, (Vec3{0, 0, 0}));
    EXPECT_EQ(box.max, (Vec3{3, 4, 0}));
    // The vertex (3, 4, 0) is 5 away from the centre, farther than the model's own radius of 2, so
    // the larger distance wins.
    EXPECT_EQ(only(map).second.radius, 5.0f);
    EXPECT_EQ(only(map).second.indices.size(), 6u);

    // A two-vertex strip of the same material: no triangle, but its centre,
    // cel and radius land in the batch.
    map.add_mesh(parts, mesh_ref(1, translation_by(0, 0, 7)), 1, {.bounds = &box, .cel = 12});
    const Batch& b = only(map).second;
    EXPECT_EQ(b.indices.size(), 6u);
    EXPECT_EQ(b.vertices.size(), 6u);
    // The centre is that of the mesh added last, not an average. The radius, in contrast, only
    // grows, here from 5 to just over 50.
    EXPECT_EQ(b.centre, (Vec3{0, 0, 7}));
    EXPECT_EQ(b.cel, 12);
    EXPECT_EQ(b.radius, std::sqrt(2501.0f));  // to (50, 1, 0) from (0, 0, 7)
    // The same box was passed to both calls and collects them: the 4 comes from the first mesh,
    // the 50 and the 7 from the second.
    EXPECT_EQ(box.max, (Vec3{50, 4, 7}));
}

TEST(BatchMapVertices, ColoursScaleRoundingHalfAwayAndSaturatingButAlphaNever) {
    struct Row {
        Vec3 scale;
        std::array<std::uint8_t, 4> in, out;
    };
    // Halves go up, so 255 times 0.5 is 127.5 and becomes 128, and 3 times 0.5 becomes 2. A
    // product of 400 stops at 255, and NaN or a negative product becomes 0. The fourth byte comes
    // through unchanged in every row.
    const Row rows[] = {
        {{1, 1, 1}, {255, 7, 200, 99}, {255, 7, 200, 99}},
        {{0.5f, 1, 2}, {255, 7, 200, 99}, {128, 7, 255, 99}},
        {{0.5f, 0.5f, 0.5f}, {1, 3, 0, 255}, {1, 2, 0, 255}},
        {{NaN, -1, 1e30f}, {10, 10, 10, 10}, {0, 0, 255, 10}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message() << row.scale.x << " " << row.scale.y << " " << row.scale.z);
        GfxBatch strip = zigzag_strip(3);
        strip.vertices[0].colour = row.in;
        const std::vector<LevelPart> parts{mesh_part({mesh_model({packet({strip})})})};
        BatchMap map;
        map.add_mesh(parts, mesh_ref(), 2, {.colour_scale = row.scale});
        EXPECT_EQ(only(map).second.vertices[0].colour, row.out);
    }
}

TEST(BatchMapVertices, NormalsAndTheirModeFollowTheTagWordOwnerAndObject) {
    // The columns send x to y and y to minus x, so a normal that was turned can't be mistaken for
    // one that kept the model frame.
    const Mat4 turn{{{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};  // x to y
    struct Row {
        const char* name;
        std::uint16_t tag;
        std::optional<SkinOwner> owner;
        std::optional<std::uint16_t> object;
        std::array<std::int8_t, 3> in, out;
        std::uint8_t mode;
    };
    // For (0, 3, 4), the unit vector times 127 is (0, 76.2, 101.6). The turn makes it (-76.2, 0,
    // 101.6), and dropping the fractions leaves (-76, 0, 101). Tag 16, an owner or an object stops
    // the turn but not the scaling to length 127. The mode is 64 for tag 16, or 127 when the owner
    // names no instance, and a zero normal has mode 0 even then.
    const Row rows[] = {
        {"rotated", 0, {}, {}, {100, 0, 0}, {0, 127, 0}, 0},
        {"normalised and truncated", 0, {}, {}, {0, 3, 4}, {-76, 0, 101}, 0},
        {"owner keeps the model frame", 0, SkinOwner{1, 2}, {}, {100, 0, 0}, {127, 0, 0}, 0},
        {"object keeps the model frame", 0, {}, 5, {100, 0, 0}, {127, 0, 0}, 0},
        {"tag 16", 16, {}, {}, {100, 0, 0}, {127, 0, 0}, 64},
        {"tag 16, owner with instance", 16, SkinOwner{1, 2}, {}, {-100, 0, 0}, {-127, 0, 0}, 64},
        {"tag 16, owner without instance", 16, SkinOwner{1, std::nullopt}, {}, {0, 0, -1}, {0, 0, -127}, 127},
        {"zero normal", 16, SkinOwner{1, std::nullopt}, {}, {0, 0, 0}, {0, 0, 0}, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        GfxBatch strip = tagged(zigzag_strip(3), row.tag);
        strip.vertices[0].normal = row.in;
        const std::vector<LevelPart> parts{mesh_part({mesh_model({packet({strip})})})};
        AddMeshOptions options;
        options.owner = row.owner;
        // Slot 1 of the three objects is enough to keep the model frame; the other two stay empty.
        options.objects[1] = row.object;
        BatchMap map;
        map.add_mesh(parts, mesh_ref(0, turn), 4, options);
        const scene::BatchVertex& v = only(map).second.vertices[0];
        EXPECT_EQ(v.normal, row.out);
        EXPECT_EQ(v.normal_mode, row.mode);
    }
}

TEST(BatchMapVertices, TurnedNormalsRoundAsTheScalarStepsAtEveryPlaceOfAStrip) {
    // A turn about z by 0.3 and about x by 1.1 radians (columns, as floats).
    // For each normal below, one other grouping of the steps gives a
    // different byte: the turn as m0 x + (m1 y + m2 z) (the first and fifth
    // vertex), the squared length as x² + (y² + z²) (the second and sixth),
    // 127 multiplied before the division (the third). Six vertices fill one
    // group of four and part of the next.
    const Mat4 turn{{{0x1.e921dep-1f, 0x1.128722p-3f, 0x1.0db0dp-2f, 0},
                     {-0x1.2e9cdap-2f, 0x1.bbbcacp-2f, 0x1.b3eb16p-1f, 0},
                     {0, -0x1.c84c56p-1f, 0x1.d07b7ep-2f, 0},
                     {5, -6, 7, 1}}};
    using Normal = std::array<std::int8_t, 3>;
    // The zero normal in the fourth place has no length to divide by and must come out as zero
    // without disturbing the others in its group of four.
    const Normal in[] = {{-127, -62, -124}, {-117, 106, -7}, {-127, 99, 53}, {0, 0, 0}, {-127, -51, 73}, {-117, 106, 7}};
    const Normal out[] = {{-69, 45, -96}, {-115, 29, 45}, {-112, -16, 56}, {0, 0, 0}, {-86, -85, -35}, {-114, 19, 50}};
    GfxBatch strip = zigzag_strip(6);
    for (std::size_t i = 0; i < 6; ++i) strip.vertices[i].normal = in[i];
    const std::vector<LevelPart> parts{mesh_part({mesh_model({packet({strip})})})};
    BatchMap map;
    // No owner, object or tag is given, so every normal goes through the turn.
    map.add_mesh(parts, mesh_ref(0, turn), 2, {});
    const Batch& b = only(map).second;
    for (std::size_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(b.vertices[i].normal, out[i]);
        EXPECT_EQ(b.vertices[i].normal_mode, 0);
    }
}

TEST(BatchMapVertices, NonFiniteTextureCoordinatesBecomeZero) {
    GfxBatch strip = zigzag_strip(3);
    // One bad coordinate clears both: (0.25, NaN) becomes (0, 0), not (0.25, 0). The third vertex
    // shows that finite pairs pass through unchanged.
    strip.vertices[0].uv = {0.25f, NaN};
    strip.vertices[1].uv = {-INF, 0.5f};
    strip.vertices[2].uv = {0.25f, 0.5f};
    const std::vector<LevelPart> parts{mesh_part({mesh_model({packet({strip})})})};
    BatchMap map;
    map.add_mesh(parts, mesh_ref(), 2, {});
    const Batch& b = only(map).second;
    EXPECT_EQ(std::make_pair(b.vertices[0].s, b.vertices[0].t), std::make_pair(0.0f, 0.0f));
    EXPECT_EQ(std::make_pair(b.vertices[1].s, b.vertices[1].t), std::make_pair(0.0f, 0.0f));
    EXPECT_EQ(std::make_pair(b.vertices[2].s, b.vertices[2].t), std::make_pair(0.25f, 0.5f));
}

TEST(BatchMapVertices, SkinRecordsNameTheOwnerOrTheFirstObjectGiven) {
    GfxBatch strip = zigzag_strip(3);
    strip.vertices[0].position = {1, 2, 3};
    strip.vertices[0].weight = 0.75f;
    strip.vertices[0].bone_a = 4;
    strip.vertices[0].bone_b = 6;
    // The record's tag is the upper half of this word read as a signed number: 0xFFFE is -2.
    strip.vertices[0].flag = static_cast<std::int32_t>(0xFFFE0000u);
    const std::vector<LevelPart> parts{mesh_part({mesh_model({packet({strip})})})};
    // The shift separates the two positions: the batch vertex moves to x = 101, while the skin
    // record keeps the model position (1, 2, 3).
    const Mat4 moved = translation_by(100, 0, 0);

    scene::SkinRef owned;
    owned.instance_present = 1;
    owned.instance = 33;
    owned.owner = 21;
    owned.model_position = {1, 2, 3};
    owned.weight = 0.75f;
    owned.indices = {4, 6};
    owned.tag = -2;
    // Serves only as the base for the object record, which names no instance and no owner.
    scene::SkinRef loose = owned;
    loose.instance = 0;
    loose.instance_present = 0;
    loose.owner = 0;
    scene::SkinRef object = loose;
    object.object_b_present = 1;
    object.object_b = 9;
    // A record bound to an object carries tag -1 instead of the strip's own -2.
    object.tag = -1;

    struct Row {
        const char* name;
        AddMeshOptions options;
        std::optional<scene::SkinRef> record;
    };
    // The three objects are A, B and C in that order. The owner wins when both are given. Without
    // one, A is empty, so B with 9 is used and C with 8 is ignored.
    const Row rows[] = {
        {"owner with instance", {.owner = SkinOwner{21, 33}, .objects = {std::nullopt, 9, 8}}, owned},
        {"object B before C", {.objects = {std::nullopt, 9, 8}}, object},
        {"no owner, no object", {}, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        BatchMap map;
        map.add_mesh(parts, mesh_ref(0, moved), 3, row.options);
        const Batch& b = only(map).second;
        EXPECT_EQ(b.vertices[0].position, (Vec3{101, 2, 3}));
        if (!row.record) {
            // A batch without owner or object has no records at all, not one blank record per
            // vertex.
            EXPECT_TRUE(b.skin.empty());
            continue;
        }
        ASSERT_EQ(b.skin.size(), 3u);
        EXPECT_EQ(b.skin[0], *row.record);
    }
}

TEST(BatchMapAnchor, KindTwoTakesTheSmallestZoneHoldingItsAnchorOrTheOverride) {
    // The boxes have sides of 20, 2, 2 and 1. The point 1.5 on each axis lies in the first three,
    // and the tie between the two small ones goes to index 1. The point 5.5 lies in zones 0 and 3,
    // and the smaller is 3.
    const std::vector<world::CelZone> zones{
        {.box_min = {-10, -10, -10}, .box_max = {10, 10, 10}},
        {.box_min = {0, 0, 0}, .box_max = {2, 2, 2}},
        {.box_min = {1, 1, 1}, .box_max = {3, 3, 3}},  // as small: the first wins
        {.box_min = {5, 5, 5}, .box_max = {6, 6, 6}},
    };
    const std::vector<LevelPart> parts{mesh_part({mesh_model({packet({zigzag_strip(3)})}, {.centre = {1, 1, 1}})})};
    struct Row {
        const char* name;
        std::uint8_t kind;
        std::optional<std::array<std::uint32_t, 3>> override_words;
        std::optional<std::uint16_t> zone;
        std::array<std::uint32_t, 3> words;
        Vec3 centre;
    };
    const std::uint32_t one = bits(1.5f), five = bits(5.5f);
    // Anchor words are the bit patterns of floats. In kind 2 an override replaces the centre as
    // well, so the batch moves to 5.5. In kind 3 the words go into the key only: the centre stays
    // at 1.5, from the model's 1 plus the shift of 0.5.
    const Row rows[] = {
        {"centre", 2, {}, 1, {bits(1.5f), bits(1.5f), bits(1.5f)}, {1.5f, 1.5f, 1.5f}},
        {"override", 2, std::array{five, five, five}, 3, {five, five, five}, {5.5f, 5.5f, 5.5f}},
        {"kind 3 override, no zone", 3, std::array{one, 2u, 3u}, {}, {one, 2, 3}, {1.5f, 1.5f, 1.5f}},
        {"kind 1, no zone", 1, {}, {}, {0, 0, 0}, {1.5f, 1.5f, 1.5f}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        BatchMap map;
        map.add_mesh(parts, mesh_ref(0, translation_by(0.5f, 0.5f, 0.5f)), row.kind,
                     {.zones = zones, .anchor_override = row.override_words});
        const auto& [key, batch] = only(map);
        EXPECT_EQ(batch.anchor_zone, row.zone);
        EXPECT_EQ(key.anchor, row.words);
        EXPECT_EQ(batch.centre, row.centre);
    }
}

// The map's contents, field by field.
void expect_same_map(const BatchMap& a, const BatchMap& b) {
    // Must be fatal: the loop walks both maps together but tests only the end of the first, so a
    // shorter second map would be read past its end.
    ASSERT_EQ(a.batches().size(), b.batches().size());
    for (auto x = a.batches().begin(), y = b.batches().begin(); x != a.batches().end(); ++x, ++y) {
        EXPECT_EQ(x->first, y->first);
        EXPECT_EQ(x->second.vertices, y->second.vertices);
        EXPECT_EQ(x->second.indices, y->second.indices);
        EXPECT_EQ(x->second.skin, y->second.skin);
        EXPECT_EQ(x->second.anchor_zone, y->second.anchor_zone);
        EXPECT_EQ(x->second.centre, y->second.centre);
        // Compared as bits, so that two ways of building a map must agree to the last bit.
        EXPECT_EQ(bits(x->second.radius), bits(y->second.radius));
        EXPECT_EQ(x->second.cel, y->second.cel);
    }
}

TEST(BatchMapGrowth, SnapshotGrowthAndMergeRepeatTheCutMeshForAnotherInstance) {
    const std::vector<LevelPart> parts{
        mesh_part({mesh_model({packet({textured(zigzag_strip(4), 0), zigzag_strip(5)})}, {.radius = 3})}, 1)};
    BatchMap map;
    map.add_mesh(parts, mesh_ref(), 3, {.owner = SkinOwner{1, 0}});
    // The sizes are taken before the second copy is added, and growth_since later uses them to
    // tell old content from new.
    const scene::BatchSizes before = map.sizes();
    EXPECT_TRUE(map.growth_since(before).empty());

    // The copy is made here, while the map holds only instance 0. It then receives the second
    // instance by merging, while the original receives it by a real cut.
    BatchMap twice = map;
    map.add_mesh(parts, mesh_ref(), 3, {.owner = SkinOwner{1, 5}});
    const auto growth = map.growth_since(before);
    // The textured and the plain strip fall into two batches, and both grew.
    ASSERT_EQ(growth.size(), 2u);
    // Growth indices count from the first new vertex, so the piece can be attached after any
    // number of existing vertices.
    EXPECT_EQ(growth[0].second.indices.front(), 0u);  // relative to the grown vertices
    twice.merge_growth(growth, 5);
    expect_same_map(twice, map);
}

// Repeated copies bind only the records that name an instance (any nonzero
// present word becomes 1), leave the others as they are, move each copy's
// indices on by the vertices before it, and wrap both in 32 bits.
TEST(BatchMapGrowth, RepeatedCopiesBindOnlyTheRecordsThatNameAnInstance) {
    // Three kinds of record: one with an odd present word that must become 1, one that names no
    // instance, and one that is already in normal form. The second has instance 99 on purpose, to
    // show that the number is left alone when the present word is zero.
    scene::SkinRef owned{.instance_present = 7, .instance = 5, .owner = 3, .model_position = {1, 2, 3}, .weight = 0.5f};
    scene::SkinRef object{.instance_present = 0, .instance = 99, .object_a_present = 1, .object_a = 12, .model_position = {}, .tag = -1};
    scene::SkinRef bound{.instance_present = 1, .instance = 6, .model_position = {}, .indices = {4, 9}, .tag = 2};
    Batch piece;
    for (float x : {1.0f, 2.0f, 3.0f}) piece.vertices.push_back({.position = {x, 0, 0}, .colour = {1, 2, 3, 4}});
    piece.indices = {0, 1, 2, 2, 1, 0};
    piece.skin = {owned, object, bound};
    piece.radius = 4;
    const BatchKey key{.kind = 4};
    struct Row {
        const char* name;
        std::uint32_t first_instance;
        std::uint64_t copies;
        std::uint32_t vertices_before;  // already in the batch
    };
    // In the wrapping row the four copies get instances 0xFFFFFFFE, 0xFFFFFFFF, 0 and 1.
    const Row rows[] = {{"one copy", 10, 1, 0},
                        {"after earlier vertices", 10, 5, 2},
                        {"instances wrapping", 0xFFFFFFFEu, 4, 0},
                        {"more copies than one staging run", 1, 300, 1}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        BatchMap map;
        if (row.vertices_before != 0) {
            Batch earlier;
            earlier.vertices.resize(row.vertices_before);
            // Vertices and records are enlarged equally, so each later record still stands at the
            // same position as its vertex.
            earlier.skin.resize(row.vertices_before);
            map.merge_growth(std::vector{std::pair{key, earlier}}, 0);
        }
        map.repeat_growth(std::vector{std::pair{key, piece}}, row.first_instance, row.copies);
        const Batch& b = map.batches().at(key);
        ASSERT_EQ(b.vertices.size(), row.vertices_before + 3 * row.copies);
        // The earlier batch brings vertices but no indices, so only the copies count here.
        ASSERT_EQ(b.indices.size(), 6 * row.copies);
        ASSERT_EQ(b.skin.size(), row.vertices_before + 3 * row.copies);
        for (std::uint64_t c = 0; c < row.copies; ++c) {
            // With two vertices before, copy 4 starts at 2 + 3 * 4 = 14, and its indices 0, 1, 2
            // become 14, 15, 16.
            const auto first = static_cast<std::uint32_t>(row.vertices_before + 3 * c);
            for (std::size_t i = 0; i < 3; ++i) ASSERT_EQ(b.vertices[first + i], piece.vertices[i]) << c;
            for (std::size_t i = 0; i < 6; ++i) ASSERT_EQ(b.indices[6 * c + i], piece.indices[i] + first) << c;
            // The sum is made in 64 bits and then cut to 32, which gives the expected wrap.
            const auto instance = static_cast<std::uint32_t>(row.first_instance + c);
            scene::SkinRef want_owned = owned, want_bound = bound;
            want_owned.instance_present = 1;
            want_owned.instance = instance;
            want_bound.instance = instance;
            ASSERT_EQ(b.skin[first], want_owned) << c;
            ASSERT_EQ(b.skin[first + 1], object) << c;
            ASSERT_EQ(b.skin[first + 2], want_bound) << c;
        }
        EXPECT_EQ(b.radius, 4.0f);
    }
}

TEST(BuildPool, EqualsOneCutPerSlotBoundToItsOwnRecord) {
    const std::vector<LevelPart> parts{
        mesh_part({mesh_model({packet({textured(zigzag_strip(4), 0), zigzag_strip(5)}), packet({zigzag_strip(3)})},
                              {.radius = 3}),
                   mesh_model({packet({zigzag_strip(6)})})},
                  1)};
    const std::vector<PlacementParam> tags{{4, 1}};
    const MeshRef tmpl{.tags = tags, .part = 0, .mesh = 0, .transform = translation_by(1, 2, 3)};
    // One slot needs no repetition and four do, so both cases must match the separate cuts.
    for (const std::uint64_t count : {1u, 4u}) {
        SCOPED_TRACE(count);
        // Both maps already hold a batch the pool's model falls into.
        BatchMap pooled, cut;
        // Two records exist already, so slot k must be bound to instance 2 + k and not to k.
        std::vector<scene::SceneInstance> instances(2);
        // This batch already has instance 0 in it. The pool has to add its copies behind it, and
        // its indices must move on by the vertices present.
        for (BatchMap* m : {&pooled, &cut}) m->add_mesh(parts, mesh_ref(1), 4, {.owner = SkinOwner{0, 0}});
        scene::build_pool(parts, tmpl, count, [](std::uint64_t k) {
            // The callback fills in one slot's record. Its transform of (9, 9, 9) is there to be
            // overwritten.
            scene::SceneInstance s;
            s.projectile_slot = scene::ModelSlot{static_cast<std::uint16_t>(k), 0x02000001};
            s.transform = translation_by(9, 9, 9);
            return s;
        }, {}, pooled, instances);
        for (std::uint64_t k = 0; k < count; ++k)
            cut.add_mesh(parts, tmpl, 4, {.owner = SkinOwner{0, static_cast<std::uint32_t>(2 + k)}});
        expect_same_map(pooled, cut);
        ASSERT_EQ(instances.size(), 2 + count);
        for (std::uint64_t k = 0; k < count; ++k) {
            // The template's placement is already in the cut vertices, so each record starts from
            // the identity. Keeping another transform would place the model twice.
            EXPECT_EQ(instances[2 + k].transform, scene::IDENTITY);
            EXPECT_EQ(instances[2 + k].projectile_slot->slot, k);
        }
    }
    BatchMap empty;
    std::vector<scene::SceneInstance> none;
    // A count of zero adds neither geometry nor records, even though the template names a real
    // mesh.
    scene::build_pool(parts, tmpl, 0, [](std::uint64_t) { return scene::SceneInstance{}; }, {}, empty, none);
    EXPECT_TRUE(empty.batches().empty());
    EXPECT_TRUE(none.empty());
}

}  // namespace
}  // namespace gw::test
