// The renderer built from a scene, on the recording fake: pipelines, buffers,
// textures, the binding path and the draw list.
#include "render/renderer.hpp"

#include <cstdlib>

#include <gtest/gtest.h>

#include "support/platform/fake_gpu.hpp"
#include "support/render/render_kit.hpp"

namespace gw::render {
namespace {

// Members are destroyed in reverse order, so the renderer goes before the device it was created
// on, and the log goes last. Keep this order when adding members.
struct Built {
    std::shared_ptr<test::FakeGpuLog> log = std::make_shared<test::FakeGpuLog>();
    std::unique_ptr<gpu::Device> device;
    std::unique_ptr<Renderer> renderer;
};

// Runs Renderer::create on a fake device whose features and texture array limit the test picks.
// The renderer keeps its own data, so tests look at the result and not at the scene.
Built build(const scene::Scene& scene, gpu::Features features = {}, std::uint32_t array_limit = 500000,
            RendererOptions options = {}) {
    Built b;
    b.device = test::make_fake_device(b.log, features, {8192, array_limit, 1u << 27});
    b.renderer = Renderer::create(*b.device, b.device->queue(), gpu::TextureFormat::Rgba8Unorm, scene, options);
    return b;
}

const test::FakeBuffer& buffer_of(const std::shared_ptr<gpu::Buffer>& b) {
    return static_cast<const test::FakeBuffer&>(*b);
}

// Takes the values in the order of a pipeline key (pass, blend, depth write, alpha test, fog),
// while DrawState starts with the depth write: state(4, 1, 0, 2, 3) returns {0, 4, 1, 2, 3}.
scene::DrawState state(std::uint8_t pass, std::uint8_t blend, std::uint8_t zwrite, std::uint8_t atest,
                       std::uint8_t fog) {
    return {zwrite, pass, blend, atest, fog};
}

TEST(RendererCreate, BuildsOnePipelinePerKeyInFirstAppearanceOrder) {
    test::RenderKit kit;
    // The third quad repeats the first one's state, so four draws share three pipelines and the
    // third draw points back to index 0.
    for (auto s : {state(1, 0, 1, 0, 0), state(4, 1, 1, 2, 1), state(1, 0, 1, 0, 0), state(6, 5, 0, 1, 2)})
        kit.add_quad({.draw = s});
    Built b = build(kit.scene);
    const std::vector<scene::Draw> want = {{1, 0, true, 0, 0}, {4, 1, true, 2, 1}, {6, 5, false, 1, 2}};
    ASSERT_EQ(b.renderer->world_pipelines.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i)
        EXPECT_EQ(b.renderer->world_pipelines[i].first, want[i]);
    std::vector<std::uint64_t> pipelines;
    for (const RenderDraw& d : b.renderer->draws)
        pipelines.push_back(d.pipeline);
    EXPECT_EQ(pipelines, (std::vector<std::uint64_t>{0, 1, 0, 2}));

    // The sky key: no depth writes, far depth, blend 1, the stricter alpha test, colour fog.
    const auto& sky = static_cast<const test::FakePipeline&>(*b.renderer->world_pipelines[1].second).desc;
    EXPECT_FALSE(sky.depth_write);
    EXPECT_EQ(sky.depth_compare, gpu::CompareFunction::LessEqual);
    std::vector<double> values;
    for (const auto& c : sky.constants)
        values.push_back(c.value);
    // The order of the constants is part of the check. 0.9921875 is 127/128, which binary floating
    // point holds exactly, so comparing doubles for equality is sound here.
    EXPECT_EQ(values, (std::vector<double>{0.9921875, 1, 0, 1, 1, 0, 0, 0}));
    const auto& over = static_cast<const test::FakePipeline&>(*b.renderer->world_pipelines[2].second).desc;
    EXPECT_EQ(over.depth_compare, gpu::CompareFunction::Always);
    EXPECT_EQ(over.blend, world_blend(5));
}

TEST(RendererCreate, SizesTheFrameBuffersOfASceneWithoutCharacters) {
    test::RenderKit kit;
    for (int i = 0; i < 3; ++i)
        kit.add_quad({});
    Built b = build(kit.scene);
    // The scene has no characters, yet these buffers still get a size above zero, so there is
    // something to bind.
    EXPECT_EQ(b.renderer->palette->size, 64u);
    EXPECT_EQ(b.renderer->colours->size, 16u);
    EXPECT_EQ(b.renderer->morph_weights->size, 16u);
    EXPECT_EQ(buffer_of(b.renderer->morph_targets).bytes, std::vector<std::uint8_t>(16, 0));
    // Three draws with 16 shard and 16 particle batches need 192 + 80 × 36 bytes.
    EXPECT_EQ(b.renderer->uniforms->size, 3072u);
    // Each quad brings 6 indices of 4 bytes and 4 vertices, so three quads give 72 index bytes and
    // 12 vertices, with 28 bytes each in one buffer and 32 in the other.
    EXPECT_EQ(buffer_of(b.renderer->indices).bytes.size(), 3u * 6 * 4);
    EXPECT_EQ(buffer_of(b.renderer->vertices).bytes.size(), 12u * 28);
    EXPECT_EQ(buffer_of(b.renderer->skin_attrs).bytes.size(), 12u * 32);
}

TEST(RendererCreate, UniformsHoldTheLargerOfTheTwoSizes) {
    // The rows sit on both sides of the crossover. Up to 13 draws the size is 192 + 80 * (draws +
    // 33), so 13 gives 3872 against 256 * 15 = 3840. From 14 on, 256 * (draws + 2) is larger: 4096
    // against 3952.
    const std::pair<std::uint64_t, std::uint64_t> rows[] = {{0, 2832}, {3, 3072}, {13, 3872}, {14, 4096}, {100, 26112}};
    for (auto [draws, bytes] : rows)
        EXPECT_EQ(uniform_buffer_size(draws), bytes) << draws << " draws";
}

TEST(RendererCreate, GivesEachDrawItsFirstMaterialOrWhite) {
    test::RenderKit kit;
    kit.add_material(7, 1, 2, 2, {255, 0, 0, 255}, 1, 8);  // material 1: textures 1 and 2
    kit.add_material(7, 2, 4, 4, {0, 255, 0, 255});        // material 2: texture 3
    kit.add_material(7, 2, 1, 1, {0, 0, 255, 255});        // the same key again: never chosen
    kit.add_quad({.texture = std::pair<std::uint64_t, std::uint32_t>{7, 2}});
    kit.add_quad({.texture = std::pair<std::uint64_t, std::uint32_t>{7, 1}});
    kit.add_quad({.texture = std::pair<std::uint64_t, std::uint32_t>{8, 1}});  // no such material
    kit.add_quad({});                                                          // untextured
    Built b = build(kit.scene);
    std::vector<std::uint64_t> materials;
    for (const RenderDraw& d : b.renderer->draws)
        materials.push_back(d.material);
    // Index 0 is the white material, so the scene's materials count from 1. Both the unknown key
    // and the missing key fall back to 0, and key (7, 2) finds the earlier of its two entries.
    EXPECT_EQ(materials, (std::vector<std::uint64_t>{2, 1, 0, 0}));
    // Each entry starts with the first texture and the number of frames. Material 1 has two
    // frames, so it covers textures 1 and 2 and the next material starts at 3. The duplicate that
    // no draw picks still gets its entry.
    EXPECT_EQ(b.renderer->material_frames,
              (std::vector<MaterialFrames>{{0, 1, 1}, {1, 2, 8}, {3, 1, 1}, {4, 1, 1}}));
    // There is one group per texture, not per material: white, two frames, and one for each of the
    // other two materials.
    EXPECT_EQ(b.renderer->material_groups.size(), 5u);
}

TEST(RendererCreate, TakesTheBindlessPathOnlyWithEveryFeatureAndRoom) {
    test::RenderKit kit;
    kit.add_material(1, 1, 2, 2, {1, 2, 3, 4}, 2);  // 3 frames: 5 textures with white and snow
    kit.add_quad({});
    kit.add_quad({});
    // The fourth feature is off even in the row that must go bindless, so that path may not depend
    // on it.
    const gpu::Features all{true, true, true, false};
    struct Row {
        const char* name;
        gpu::Features features;
        std::uint32_t limit;
        const char* nobindless;
        bool bindless;
    };
    // Five textures fit a limit of exactly 5 and fail at 4. The last row has every feature and
    // ample room, so only the variable can turn the path off, and being set is enough even when it
    // is empty.
    const Row rows[] = {
        {"everything", all, 5, nullptr, true},
        {"an array limit below the count", all, 4, nullptr, false},
        {"no first instance", {true, false, true, false}, 500000, nullptr, false},
        {"no binding arrays", {false, true, true, false}, 500000, nullptr, false},
        {"GW_NOBINDLESS empty", all, 500000, "", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // This tests the pointer, not the text, so the empty string is still put in the
        // environment. The variable is removed right after the build, before any ASSERT can leave
        // the test and pass it on to later ones.
        if (row.nobindless)
            ::setenv("GW_NOBINDLESS", row.nobindless, 1);
        Built b = build(kit.scene, row.features, row.limit);
        ::unsetenv("GW_NOBINDLESS");
        // Fatal on purpose, because the lines below dereference the optional.
        ASSERT_EQ(b.renderer->bindless.has_value(), row.bindless);
        if (!row.bindless)
            continue;
        // An indexed indirect draw takes five 32-bit values, 20 bytes. The buffer has room for one
        // record more than the scene's two draws.
        EXPECT_EQ(b.renderer->bindless->draw_args->size, 20u * 3);
        // White and the three frames come first, so the snow texture has index 4 and is the last
        // view of the array, as checked below.
        EXPECT_EQ(b.renderer->bindless->textures_before_snow, 4u);
        const auto& group = static_cast<const test::FakeBindGroup&>(*b.renderer->bindless->group);
        EXPECT_EQ(group.label, "world textures (bindless)");
        ASSERT_EQ(group.entries.size(), 2u);
        EXPECT_EQ(group.entries[0].views.back(), b.renderer->snow_group.view);
    }
}

TEST(RendererCreate, MapsTheScenesRecordsOntoTheDrawList) {
    test::RenderKit kit;
    const std::size_t room = kit.add_quad({.draw = state(1, 0, 1, 0, 0), .layer = 2});
    const std::size_t at_eye = kit.add_quad({.draw = state(2, 0, 1, 0, 0), .layer = 3});
    const std::size_t attached = kit.add_quad({.draw = state(3, 0, 1, 0, 0), .layer = 3});
    auto& draws = kit.scene.draws;
    // Each quad stands for one way of being placed: the first by its cel, the second at the eye,
    // the third by the object it is attached to.
    draws[room].cel_found = 1;
    draws[room].cel_index = 9;
    draws[room].mesh_flags = 0x180;
    draws[room].switch_channel = 5;
    draws[room].switch_state = 1;
    draws[at_eye].special = -2;
    draws[at_eye].owner = 3;  // no characters yet: no palette base
    draws[attached].object_tag = 0;
    draws[attached].object_index = 11;
    Built b = build(kit.scene);
    const auto& out = b.renderer->draws;
    EXPECT_EQ(out[room].node, 9u);
    // The cel index 9 becomes both node and chain, while the separate cel field holds 0; the two
    // must not be confused.
    EXPECT_EQ(out[room].chain, 9u);
    EXPECT_EQ(out[room].cel, std::optional<std::uint16_t>(0));
    EXPECT_EQ(out[room].light_flags, 0x180);
    EXPECT_EQ(out[room].group_bit, 5);
    EXPECT_EQ(out[room].group_mode, 1);
    EXPECT_EQ(out[room].binding, 2u);
    EXPECT_EQ(out[at_eye].node, NODE_AT_EYE);
    EXPECT_EQ(out[at_eye].chain, NO_NODE);
    EXPECT_EQ(out[at_eye].cel, std::nullopt);
    EXPECT_EQ(out[at_eye].binding, 2u);
    EXPECT_EQ(out[attached].node, NO_NODE);
    // An attached draw has no node. It takes binding 1 instead of 2, and its object index 11 is
    // carried over as the attach offset.
    EXPECT_EQ(out[attached].binding, 1u);
    EXPECT_EQ(out[attached].attach_offset, 11u);
    EXPECT_EQ(out[attached].layer, 3);
    EXPECT_EQ(out[attached].pass, 3);
}

TEST(RendererCreate, KeepsTheWomanTextureApartAndTheFullScreenQuad) {
    test::RenderKit kit;
    kit.add_quad({});
    kit.add_named_texture(0x01000001, 8, 8);
    kit.add_named_texture(WOMAN_TEXTURE_ID, 128, 128);
    // The temporary kit and its scene are gone after this statement, so the renderer may be asked
    // only for what it holds itself.
    Built without = build(test::RenderKit{}.scene);
    EXPECT_FALSE(without.renderer->woman.has_value());
    Built b = build(kit.scene);
    ASSERT_TRUE(b.renderer->woman.has_value());
    // The index counts within hud_groups, which has one entry more than the two named textures, so
    // the second named texture is at 2.
    EXPECT_EQ(b.renderer->woman->hud_index, 2u);
    EXPECT_EQ(b.renderer->woman->binding.texture->label, "woman");
    EXPECT_EQ(b.renderer->hud_groups.size(), 3u);
    const auto& quad = buffer_of(b.renderer->quad_vertices).bytes;
    float first[8];
    // Copies the bytes out instead of casting the pointer, which avoids trouble with alignment and
    // aliasing. The buffer must hold at least these 32 bytes.
    std::memcpy(first, quad.data(), sizeof first);
    EXPECT_EQ(std::vector<float>(first, first + 8), (std::vector<float>{-1, 1, 0, 0, 1, 1, 1, 1}));
}

TEST(RendererCreate, MarksTheCelsThatNoPortalOrNeighbourListNames) {
    test::RenderKit kit;
    kit.scene.cel_graph.cells.resize(5);
    world::CelGraphPortal portal;
    portal.cell_a = 0;
    portal.cell_b = 1;
    kit.scene.cel_graph.portals = {portal};
    // Cel 0 lists cel 3 as a neighbour. With the portal between 0 and 1 that leaves 2 and 4
    // unnamed. Cel 3 has an empty list of its own, but being named by another is enough.
    kit.scene.cel_graph.attached_cells = {{3}, {}, {}, {}, {}};
    Built b = build(kit.scene);
    EXPECT_EQ(b.renderer->isolated_cels, (std::vector<std::uint8_t>{0, 0, 1, 0, 1}));
    EXPECT_EQ(b.renderer->cel_graph.portals.size(), 1u);
}

TEST(RendererCreate, TracesEachDrawLeftWhite) {
    test::RenderKit kit;
    kit.add_material(7, 1, 1, 1, {1, 2, 3, 4});
    kit.add_quad({.texture = std::pair<std::uint64_t, std::uint32_t>{7, 1}});
    // The key (7, 9) has no material, and the next quad has no key at all. Both end up white, but
    // the trace tells them apart as Some and None.
    kit.add_quad({.draw = {1, 4, 2, 1, 0}, .layer = 0, .texture = std::pair<std::uint64_t, std::uint32_t>{7, 9}});
    kit.add_quad({.draw = {0, 5, 0, 2, 0}, .layer = 4});
    ::setenv("GW_TEX_TRACE", "", 1);
    testing::internal::CaptureStderr();
    Built b = build(kit.scene);
    const std::string lines = testing::internal::GetCapturedStderr();
    ::unsetenv("GW_TEX_TRACE");
    // The first quad finds its material and is not listed. Each quad has 6 indices, so the second
    // starts at index 6 and the third at 12.
    EXPECT_EQ(lines,
              "gpu: WHITE FALLBACK material: L=SkyCamera pass=4 blend=2 atest=1 key=Some((7, 9)) (first_index=6 "
              "count=6)\n"
              "gpu: WHITE FALLBACK material: L=Effect pass=5 blend=0 atest=2 key=None (first_index=12 count=6)\n");
    // Building again without the variable must print nothing, so the setting has to be read at
    // each build and not remembered from the first.
    testing::internal::CaptureStderr();
    build(kit.scene);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(RendererStops, WhenABindlessConsistencyCheckFails) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::vector<std::uint32_t> module = {0x07230203, 0x00010000};
    // The matching cases run in the test process itself, so a check that stops too eagerly would
    // end the program here.
    require_bindless_modules(module, module);
    require_counted_textures(7, 7);
    // Either side being empty must stop the process, so both orders are tried.
    EXPECT_DEATH(require_bindless_modules({}, module), "the bindless shader edits must all apply");
    EXPECT_DEATH(require_bindless_modules(module, {}), "the bindless shader edits must all apply");
    // The counts must be equal: one texture too few and one too many both stop the process.
    EXPECT_DEATH(require_counted_textures(6, 7), "the bindless array holds exactly the counted textures");
    EXPECT_DEATH(require_counted_textures(8, 7), "the bindless array holds exactly the counted textures");
}

}  // namespace
}  // namespace gw::render
