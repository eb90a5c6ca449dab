// The frame's encoding and uniform words on the recording fake.
#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>

#include <gtest/gtest.h>

#include "render/renderer.hpp"
#include "support/platform/fake_gpu.hpp"
#include "support/render/render_kit.hpp"

namespace gw::render {
namespace {

// Holds one renderer on a fake device whose log records what the renderer does. The members are
// declared in dependency order, so they are destroyed in reverse: the views go first, then the
// renderer, then the device it was created from.
struct Frame {
    std::shared_ptr<test::FakeGpuLog> log = std::make_shared<test::FakeGpuLog>();
    std::unique_ptr<gpu::Device> device;
    std::unique_ptr<Renderer> renderer;
    std::shared_ptr<gpu::TextureView> target, depth;

    // The scene is used only in this constructor. Several tests pass a temporary that dies as soon
    // as it returns, so the later frames are encoded after the scene is gone. The features decide
    // the path: none of them gives one texture binding per draw, while the first three together
    // give the bindless path.
    Frame(const scene::Scene& scene, gpu::Features features) {
        device = test::make_fake_device(log, features, {8192, 500000, 1u << 27});
        renderer = Renderer::create(*device, device->queue(), gpu::TextureFormat::Rgba8Unorm, scene, {});
        auto colour = device->create_texture({"target", 64, 32, gpu::TextureFormat::Rgba8Unorm,
                                              gpu::texture_usage::RENDER_ATTACHMENT});
        target = device->create_view(colour);
        auto d = device->create_texture({"depth", 64, 32, gpu::TextureFormat::Depth32Float,
                                         gpu::texture_usage::RENDER_ATTACHMENT});
        depth = device->create_view(d);
    }
    // The commands of one encoded and submitted frame.
    std::vector<std::string> encode(std::uint32_t anim_tick = 0, const DrawFrame2d* ui = nullptr) {
        FrameInputs f;
        f.target = {target, 64, 32};
        f.depth_view = depth;
        // An identity matrix, so clip space equals world space and the kit's small quads near the
        // origin need no camera set up.
        f.view_proj = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        f.sky_view_proj = f.view_proj;
        f.anim_tick = anim_tick;
        f.ui = ui;
        // Cleared before encoding, not after, because the vertex upload made inside encode_frame
        // is logged too and the 2-D layer test looks for its write line. Whatever an earlier frame
        // logged is dropped.
        log->commands.clear();
        auto encoder = renderer->encode_frame(*device, device->queue(), f);
        device->queue().submit(encoder->finish());
        return log->commands;
    }
};

// Four quads of six indices each, so draw n starts at index 6n. They are added out of pass order
// on purpose (passes 3, 1, 4 and 1), which lets a test tell the sorted order from the order of
// adding. Only draw 1 has a material.
scene::Scene three_pass_scene() {
    test::RenderKit kit;
    kit.add_material(1, 1, 1, 1, {9, 9, 9, 255});
    kit.add_quad({.draw = {1, 3, 0, 0, 0}});  // pass 3
    kit.add_quad({.draw = {1, 1, 0, 0, 0}, .texture = std::pair<std::uint64_t, std::uint32_t>{1, 1}});
    kit.add_quad({.draw = {0, 4, 1, 0, 0}, .layer = 0});  // the sky, pass 4: class 3
    kit.add_quad({.draw = {1, 1, 0, 0, 0}});
    // The explicit move is needed: a member of a local object is not moved implicitly on return,
    // so without it the whole scene would be copied.
    return std::move(kit.scene);
}

// The world draws of a frame as (first index, count, instance) triples,
// from either path's commands.
std::vector<std::array<std::uint32_t, 3>> world_draws(const Frame& frame, const std::vector<std::string>& lines) {
    // Direct draws are collected from the log text first, then the indirect ones from the argument
    // buffer. That buffer holds the state of the latest encode, so the lines passed in must come
    // from the frame's last encode.
    std::vector<std::array<std::uint32_t, 3>> out;
    for (const std::string& line : lines) {
        unsigned first = 0, end = 0, instance = 0, instance_end = 0;
        int base = 0;
        // All five numbers must parse for a line to count. The base vertex and the instance end
        // are read only to check the line's shape. For example, "6..12" with instances "1..2"
        // becomes {6, 6, 1}.
        if (std::sscanf(line.c_str(), "draw indexed %u..%u base %d instances %u..%u", &first, &end, &base, &instance,
                        &instance_end) == 5)
            out.push_back({first, end - first, instance});
    }
    if (frame.renderer->bindless) {
        const auto& args = static_cast<const test::FakeBuffer&>(*frame.renderer->bindless->draw_args).bytes;
        for (const std::string& line : lines) {
            const auto at = line.rfind(" at "), counted = line.rfind(" count ");
            if (!line.starts_with("multi draw ") || at == std::string::npos || counted == std::string::npos)
                continue;
            // The log gives only the byte offset and the number of records, so the draws
            // themselves have to be read out of the buffer. stoul stops at the first character
            // that is not a digit, which lets other text follow the offset.
            const unsigned long offset = std::stoul(line.substr(at + 4));
            const unsigned count = static_cast<unsigned>(std::stoul(line.substr(counted + 7)));
            for (unsigned c = 0; c < count; ++c) {
                std::uint32_t w[5];
                // A record is five 32-bit words, 20 bytes, in the standard indexed indirect
                // layout: index count, instance count, first index, base vertex, first instance.
                // Words 2, 0 and 4 therefore give the same triple as a direct draw line.
                std::memcpy(w, args.data() + offset + 20 * c, sizeof w);
                out.push_back({w[2], w[0], w[4]});
            }
        }
    }
    return out;
}

// Runs one scene down both paths and expects identical triples. The instance number is also the
// draw's uniform slot: slot 0 belongs to the eye, so the sorted draws take 1 to 4.
TEST(EncodeFrame, BothPathsDrawTheSameDrawsInstancesAndRanges) {
    const scene::Scene scene = three_pass_scene();
    Frame per_texture(scene, {});
    Frame bindless(scene, {true, true, true, false});
    ASSERT_FALSE(per_texture.renderer->bindless.has_value());
    ASSERT_TRUE(bindless.renderer->bindless.has_value());
    // Sorted by class (twice the pass, 3 for the sky), then draw: 1, 3 (pass 1), 2 (sky), 0 (pass 3).
    const std::vector<std::array<std::uint32_t, 3>> want = {{6, 6, 1}, {18, 6, 2}, {12, 6, 3}, {0, 6, 4}};
    // Draws 1 and 3 have class 2 and keep their order of adding, the sky has class 3, and draw 0
    // in pass 3 has class 6. Draw 3 starts at index 18, hence {18, 6, 2} in second place.
    EXPECT_EQ(world_draws(per_texture, per_texture.encode()), want);
    EXPECT_EQ(world_draws(bindless, bindless.encode()), want);
}

TEST(EncodeFrame, PerTexturePathSwitchesPipelineAndTextureOnlyWhenTheyChange) {
    Frame frame(three_pass_scene(), {});
    const std::vector<std::string> lines = frame.encode();
    // Each kept line is cut at its second space, so "draw indexed 6..12 ..." becomes "draw
    // indexed" and the ranges don't matter here. A pipeline line has its serial as the second
    // word, so it still tells which pipeline was set.
    std::vector<std::string> state;
    for (const std::string& line : lines)
        if (line.starts_with("pipeline") || line.starts_with("group 1") || line.starts_with("draw indexed"))
            state.push_back(line.substr(0, line.find(' ', line.find(' ') + 1)));
    // Draw 1 (pipeline 1, material 1), draw 3 (pipeline 1, white), draw 2 (sky), draw 0.
    EXPECT_EQ(state, (std::vector<std::string>{"pipeline #" + std::to_string(frame.renderer->world_pipelines[1].second->serial),
                                               "group 1", "draw indexed", "group 1", "draw indexed",
                                               "pipeline #" + std::to_string(frame.renderer->world_pipelines[2].second->serial),
                                               "draw indexed",
                                               "pipeline #" + std::to_string(frame.renderer->world_pipelines[0].second->serial),
                                               "draw indexed"}));
    // Three pipelines serve four draws because draws 1 and 3 share one. The texture changes twice,
    // to material 1 and then to white; the sky and draw 0 are untextured as well, so white stays
    // bound. Four draws of six indices make 24.
    EXPECT_EQ(frame.renderer->stats.pipe_switches, 3u);
    EXPECT_EQ(frame.renderer->stats.tex_switches, 2u);
    EXPECT_EQ(frame.renderer->indices_recorded, 24u);
}

TEST(EncodeFrame, ClearsToTheFogColourOrTheDefault) {
    test::RenderKit kit;
    kit.add_quad({});
    Frame plain(kit.scene, {});
    // Returns the first pass begun in the frame, or an empty string when there is none, which then
    // fails the comparison instead of reading past the end.
    auto begin_of = [](const std::vector<std::string>& lines) {
        for (const std::string& line : lines)
            if (line.starts_with("begin pass"))
                return line;
        return std::string();
    };
    EXPECT_EQ(begin_of(plain.encode()), "begin pass #" + std::to_string(plain.target->serial) +
                                        " clear 0.05 0.06 0.08 1 depth #" + std::to_string(plain.depth->serial) +
                                        " store false timestamps false");
    // The fog colour is packed with red in the lowest byte: red 200, green 100, blue 50. The scene
    // is changed before the second Frame is built, because a renderer takes its scene at creation.
    kit.scene.fog = {1, 200 | 100 << 8 | 50 << 16, 1000.0f};
    Frame fogged(kit.scene, {});
    const std::string begin = begin_of(fogged.encode());
    // The fog colour is scaled by the display gain 1.1328125 (145/128), so red becomes about
    // 0.888, while the default clear colour above is used as it stands. The text holds every
    // significant digit, so the float division followed by a double multiplication must be kept;
    // another precision would print other digits.
    const std::string want = fmt::format("clear {} {} {} 1", 200 / 255.0f * 1.1328125, 100 / 255.0f * 1.1328125,
                                         50 / 255.0f * 1.1328125);
    EXPECT_NE(begin.find(want), std::string::npos) << begin;
}

// Reads back the bytes that reached the GPU buffer, not the renderer's own copy, so a missing
// upload would show. The renderer's word count sets the length to read.
std::vector<float> uniform_words_written(const Frame& frame) {
    const auto& bytes = static_cast<const test::FakeBuffer&>(*frame.renderer->uniforms).bytes;
    std::vector<float> words(frame.renderer->uniform_words.size());
    std::memcpy(words.data(), bytes.data(), words.size() * 4);
    return words;
}

TEST(Uniforms, HoldTheHeaderAndTheEyesSlotWithoutDraws) {
    Frame frame(scene::Scene{}, {});
    frame.encode();
    // The header takes 48 words and each slot 20, so a frame without draws still has 48 + 20 = 68:
    // the header and slot 0. In the tests below, 48 + 20 + n is therefore word n of slot 1, the
    // first draw's.
    EXPECT_EQ(frame.renderer->uniform_words.size(), 68u);
    const std::vector<float> words = uniform_words_written(frame);
    EXPECT_EQ(std::vector<float>(words.begin() + 36, words.begin() + 48),
              (std::vector<float>{8.0f, 0.0f, 16777216.0f, 1.1328125f, 1, 0, 0, 0, 0, 1, 0, 0}));
}

// The first four checks call texture_index alone with a first texture of 5, four frames and eight
// ticks per frame. Tick 7 is still in frame 0, and tick 64 is step 8, which wraps to frame 0. Zero
// ticks per frame has to be handled apart, since it would divide by zero.
TEST(Uniforms, AnAnimatedMaterialShowsTheFrameItsTickHasReached) {
    EXPECT_EQ(texture_index({5, 4, 8}, 40), 6u);  // frame (40 / 8) mod 4 = 1
    EXPECT_EQ(texture_index({5, 4, 8}, 7), 5u);
    EXPECT_EQ(texture_index({5, 4, 8}, 64), 5u);
    EXPECT_EQ(texture_index({5, 4, 0}, 64), 5u);  // no ticks per frame: the first frame
    test::RenderKit kit;
    kit.add_material(2, 1, 1, 1, {1, 1, 1, 255}, 3, 8);
    kit.add_quad({.texture = std::pair<std::uint64_t, std::uint32_t>{2, 1}});
    Frame frame(kit.scene, {});
    frame.encode(40);
    EXPECT_EQ(frame.renderer->uniform_words[48 + 20 + 17], 2.0f);  // slot 1's texture: material 1, frame 1
}

// Follows light_generation, which moves on when the light list differs from the last frame's. A
// draw's cached pick carries the generation it was made for, so equal numbers mean the pick can be
// kept.
TEST(Uniforms, RedoALightPickOnlyWhenTheLightsOrTheQueryChange) {
    test::RenderKit kit;
    // The quad's centre is the origin, and the light below sits one unit away. With an inverse
    // squared radius of 0.25, a radius of 2, the draw is well within its reach.
    kit.add_quad({.rect = {-1, -1, 1, 1}, .z = 0});
    Frame frame(kit.scene, {});
    objects::RenderLight light;
    light.position = {0, 0, 1, 1};
    light.colour = {255, 128, 0};
    light.intensity = 1.0f;
    light.inv_radius_sq = 0.25f;
    light.on = 1;
    light.kind = 1;
    frame.renderer->frame_lights = {light};
    frame.encode();
    const std::uint32_t generation = frame.renderer->light_generation;
    EXPECT_EQ(generation, 2u);
    EXPECT_EQ(frame.renderer->light_cache[0].generation, generation);
    const float colour_red = frame.renderer->uniform_words[48 + 20 + 8];
    EXPECT_GT(colour_red, 0.0f);
    frame.encode();
    EXPECT_EQ(frame.renderer->light_generation, generation);  // the same list: nothing redone
    frame.renderer->frame_lights[0].intensity = 2.0f;
    frame.encode();
    EXPECT_EQ(frame.renderer->light_generation, generation + 1);
    // Doubling a float is exact, so the doubled intensity can be compared for equality without a
    // tolerance.
    EXPECT_EQ(frame.renderer->uniform_words[48 + 20 + 8], 2 * colour_red);
    // Sets the counter to its largest value and then empties the list, which counts as a change. A
    // plain increment would wrap to 0; the expected 1 shows that 0 is skipped.
    frame.renderer->light_generation = 0xFFFFFFFF;
    frame.renderer->frame_lights.clear();
    frame.encode();
    EXPECT_EQ(frame.renderer->light_generation, 1u);  // never 0
}

TEST(Uniforms, TintAWorldDrawWhoseCentreMatchesBitwise) {
    test::RenderKit kit;
    kit.add_quad({.rect = {0, 0, 2, 2}});
    Frame frame(kit.scene, {});
    const auto& c = frame.renderer->draws[0].centre;
    // The first entry differs from the centre only in having negative zero as its z. Compared as
    // floats it would equal a z of zero and, being first, would win; compared by bits it doesn't
    // match, and the second entry is taken.
    frame.renderer->tint_list = {{{std::bit_cast<std::uint32_t>(c[0]), std::bit_cast<std::uint32_t>(c[1]),
                                   std::bit_cast<std::uint32_t>(-0.0f)},
                                  0, 0},
                                 {{std::bit_cast<std::uint32_t>(c[0]), std::bit_cast<std::uint32_t>(c[1]),
                                   std::bit_cast<std::uint32_t>(c[2])},
                                  51, 255}};
    frame.encode();
    // A tint is stored as its distance from 1, so 51 gives 51/255 - 1 = -0.8 and 255 gives 0. Had
    // the first entry matched, this word would be -1.
    EXPECT_EQ(frame.renderer->uniform_words[48 + 20 + 18], 51 / 255.0f - 1.0f);
    EXPECT_EQ(frame.renderer->uniform_words[48 + 20 + 19], 0.0f);
}

// The scene has a named texture but no quads, so every "draw " line in the log belongs to the 2-D
// layer.
TEST(EncodeFrame, DrawsTheTwoDimensionalLayerCutToWholeTriangles) {
    test::RenderKit kit;
    kit.add_named_texture(0x01000001, 2, 2);
    Frame frame(kit.scene, {});
    DrawFrame2d ui;
    // Eight vertices hold two whole triangles, so six are uploaded: 6 × 32 = 192 bytes. The second
    // batch asks for 3..8 and is cut to 3..6. The third starts at 6, where nothing is left, and
    // gets no draw at all.
    ui.vertices.resize(8);
    ui.batches = {{0, 0, BlendMode2d::Normal, 3}, {5, 3, BlendMode2d::Additive, 5}, {1, 6, BlendMode2d::Subtract, 3}};
    const std::vector<std::string> lines = frame.encode(0, &ui);
    std::vector<std::string> draws;
    for (const std::string& line : lines)
        if (line.starts_with("draw ") || line.starts_with("write #" + std::to_string(frame.renderer->hud_vertices->serial)))
            draws.push_back(line);
    EXPECT_EQ(draws, (std::vector<std::string>{"write #" + std::to_string(frame.renderer->hud_vertices->serial) +
                                                   " at 0 bytes 192",
                                               "draw 0..3 instances 0..1", "draw 3..6 instances 0..1"}));

    // Past the cap: the first 16,384 vertices rounded down to whole triangles.
    DrawFrame2d full;
    // 16,390 vertices are first capped at 16,384 and then cut to 16,383, which is 5,461 triangles.
    // The second batch would run to 16,390 and so keeps only its first three vertices.
    full.vertices.resize(16390);
    full.batches = {{0, 0, BlendMode2d::Normal, 16380}, {1, 16380, BlendMode2d::Additive, 10}};
    draws.clear();
    for (const std::string& line : frame.encode(0, &full))
        if (line.starts_with("draw ") || line.starts_with("write #" + std::to_string(frame.renderer->hud_vertices->serial)))
            draws.push_back(line);
    EXPECT_EQ(draws, (std::vector<std::string>{"write #" + std::to_string(frame.renderer->hud_vertices->serial) +
                                                   " at 0 bytes " + std::to_string(16383 * 32),
                                               "draw 0..16380 instances 0..1", "draw 16380..16383 instances 0..1"}));
}

}  // namespace
}  // namespace gw::render

namespace gw::render {
namespace {

// A character draw of 768 indices: triangles 0-63 follow palette entry 4,
// 64-127 entry 5, 128-191 entry 6, 192-255 no entry (a blended vertex).
struct PieceScene {
    scene::Scene scene;
    std::vector<SkinRecord> skin;
    // No vertices are shared, so the indices run from 0 to 767 in order and triangle t owns
    // indices 3t to 3t + 2. That is why the piece boundaries fall at multiples of 64 × 3 = 192.
    PieceScene() {
        for (std::uint32_t t = 0; t < 256; ++t) {
            const std::uint32_t base = static_cast<std::uint32_t>(scene.vertices.size());
            for (int k = 0; k < 3; ++k) {
                scene.vertices.push_back({});
                SkinRecord r;
                const std::uint32_t entry = 4 + t / 64;
                r.a = r.b = entry;
                // One blended vertex is enough to keep a triangle out of the rigid runs. Only the
                // third vertex is changed, so a check of the first vertex alone would take these
                // triangles for entry 7.
                if (t >= 192 && k == 2) {
                    r.b = entry + 1;
                    r.weight = 0.5f;
                }
                skin.push_back(r);
                scene.indices.push_back(base + static_cast<std::uint32_t>(k));
            }
        }
        scene::DrawRecord d;
        d.index_count = 768;
        // Group 3 marks the draw as a character's. The same triangles under group 2 are left
        // whole, as the test below checks.
        d.group = 3;
        d.draw = {1, 1, 0, 0, 0};
        scene.draws.push_back(d);
    }
};

TEST(RigidPieces, SplitACharacterDrawIntoRunsOfOnePaletteEntry) {
    PieceScene s;
    const auto pieces = split_rigid_mesh_runs(s.scene, s.skin);
    ASSERT_EQ(pieces.size(), 1u);
    // A piece is its first index, its index count and its palette entry, with -1 for triangles
    // that follow no single entry. The range below it sums up a draw: lowest entry 4, highest
    // entry 6, and 1 because a piece without an entry is present.
    EXPECT_EQ(pieces[0], (std::vector<Piece>{{0, 192, 4}, {192, 192, 5}, {384, 192, 6}, {576, 192, -1}}));
    EXPECT_EQ(draw_ranges_of(pieces), (std::vector<DrawRange>{{4, 6, 1}}));
    // The same triangles as a World draw, or one index short, are not split.
    s.scene.draws[0].group = 2;
    EXPECT_TRUE(split_rigid_mesh_runs(s.scene, s.skin)[0].empty());
    s.scene.draws[0].group = 3;
    // 765 indices are 255 triangles, just below the 768 at which this draw is split. Both refusals
    // give an empty list for the draw and not a missing one, so the result can still be indexed by
    // draw.
    s.scene.draws[0].index_count = 765;
    EXPECT_TRUE(split_rigid_mesh_runs(s.scene, s.skin)[0].empty());
    // A draw without pieces gets a lowest entry above its highest one, an empty range that no
    // palette entry can fall into.
    EXPECT_EQ(draw_ranges_of({{}}), (std::vector<DrawRange>{{0xFFFFFFFF, 0, 0}}));
}

TEST(EncodeFrame, SkipsCollapsedPiecesOnBothPaths) {
    PieceScene s;
    struct Row {
        const char* name;
        std::vector<std::uint8_t> collapsed;
        std::vector<std::array<std::uint32_t, 3>> per_texture, bindless;
    };
    // The flags are indexed by palette entry, so position 5 is the middle piece. Skipping it
    // leaves two commands, and the two pieces after it are joined into one of 192 + 192 = 384
    // indices. All the commands keep instance 1, because they share the one draw's uniforms.
    const Row rows[] = {
        {"nothing collapsed", {0, 0, 0, 0, 0, 0, 0}, {{0, 768, 1}}, {{0, 768, 1}}},
        {"the middle entry collapsed", {0, 0, 0, 0, 0, 1, 0}, {{0, 192, 1}, {384, 384, 1}}, {{0, 192, 1}, {384, 384, 1}}},
        // Every entry collapsed but the unskinned piece still draws.
        {"every entry collapsed", {0, 0, 0, 0, 1, 1, 1}, {{576, 192, 1}}, {{576, 192, 1}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        for (bool bindless : {false, true}) {
            Frame frame(s.scene, bindless ? gpu::Features{true, true, true, false} : gpu::Features{});
            // The tables are filled in by hand after creation and before the encode that reads
            // them. The ranges are derived from the pieces, so they have to be rebuilt whenever
            // the pieces change.
            frame.renderer->draw_pieces = split_rigid_mesh_runs(s.scene, s.skin);
            frame.renderer->draw_ranges = draw_ranges_of(frame.renderer->draw_pieces);
            frame.renderer->collapsed = row.collapsed;
            frame.renderer->skip_collapsed = true;
            EXPECT_EQ(world_draws(frame, frame.encode()), bindless ? row.bindless : row.per_texture);
        }
    }
}

TEST(EncodeFrame, AddsNoCommandForADrawWhoseEveryEntryIsCollapsed) {
    PieceScene s;
    std::vector<SkinRecord> rigid = s.skin;
    // With both indices equal and full weight, the last 64 triangles become a rigid piece of entry
    // 7. The flags below therefore need eight places, and nothing remains that must be drawn
    // regardless of them.
    for (SkinRecord& r : rigid)
        r.b = r.a, r.weight = 1.0f;  // no unskinned piece
    Frame frame(s.scene, {true, true, true, false});
    frame.renderer->draw_pieces = split_rigid_mesh_runs(s.scene, rigid);
    frame.renderer->draw_ranges = draw_ranges_of(frame.renderer->draw_pieces);
    frame.renderer->collapsed = {0, 0, 0, 0, 1, 1, 1, 1};
    frame.renderer->skip_collapsed = true;
    EXPECT_EQ(world_draws(frame, frame.encode()), (std::vector<std::array<std::uint32_t, 3>>{}));
    // The skipped indices must not be counted either: the total covers what was recorded, not what
    // the scene holds.
    EXPECT_EQ(frame.renderer->indices_recorded, 0u);
}

}  // namespace
}  // namespace gw::render

namespace gw::render {
namespace {

TEST(DrawsLine, ReportsTheFramesSwitchesWhenGwDrawsIsPresent) {
    // GW_DRAWS is read once per process; CTest runs this suite once with it.
    const bool on = std::getenv("GW_DRAWS") != nullptr;
    Frame frame(three_pass_scene(), {});
    // Capturing starts after the Frame is built, so anything printed during creation can't mix
    // with the frame's own line.
    testing::internal::CaptureStderr();
    frame.encode();
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(said, on ? "render: pipe switches 3 tex switches 2; 4 draws submitted, 0 frustum-culled, 0 cel-culled "
                         "(4 total, 0.0% skipped)\n"
                       : "");
    // An empty scene on the bindless path: the skipped share is computed from a total of 0 draws
    // and has to print as 0.0%, not as the result of a division by zero.
    Frame empty(scene::Scene{}, {true, true, true, false});
    testing::internal::CaptureStderr();
    empty.encode();
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              on ? "render: pipe switches 0 tex switches 0; 0 draws submitted, 0 frustum-culled, 0 cel-culled (0 "
                   "total, 0.0% skipped)\n"
                 : "");
}

}  // namespace
}  // namespace gw::render

namespace gw::render {
namespace {

// The target is 64 × 32. The shake moves the viewport without resizing it: x is 0.25 × 32 × 4/3 =
// 10.67, measured on a 4:3 width and not on the target's 64, and y is -0.5 × 32 = -16. A shake or
// a picture turns the clear colour black, and a picture also drops the override.
TEST(EncodeFrame, SetsTheViewportForAnOverrideOrAShake) {
    struct Row {
        const char* name;
        std::optional<Viewport> viewport;
        std::array<float, 2> shake;
        bool picture;
        std::string viewport_line;  // empty: none set
        std::string clear;
    };
    const Row rows[] = {
        {"neither", std::nullopt, {0, 0}, false, "", "clear 0.05 0.06 0.08 1"},
        {"an override", Viewport{8, 4, 48, 24}, {0, 0}, false, "viewport 8 4 48 24 0 1", "clear 0.05 0.06 0.08 1"},
        {"a shake", std::nullopt, {0.25f, -0.5f}, false, "viewport 10.666667 -16 64 32 0 1", "clear 0 0 0 1"},
        {"an override under a picture", Viewport{8, 4, 48, 24}, {0, 0}, true, "", "clear 0 0 0 1"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Frame frame(scene::Scene{}, {});
        frame.renderer->screen_shake = row.shake;
        const std::vector<std::uint8_t> texels(16, 255);
        FrameInputs f;
        f.target = {frame.target, 64, 32};
        f.depth_view = frame.depth;
        f.viewport = row.viewport;
        if (row.picture)
            f.movie_picture = MoviePicture{2, 2, texels};
        auto encoder = frame.renderer->encode_frame(*frame.device, frame.device->queue(), f);
        // Cleared between encoding and submitting: the fake logs a pass's commands when they are
        // submitted, so the lines wanted here still arrive and uploads made during encoding are
        // left out.
        frame.log->commands.clear();
        frame.device->queue().submit(encoder->finish());
        std::string viewport, begin;
        for (const std::string& line : frame.log->commands) {
            if (line.starts_with("viewport"))
                viewport = line;
            if (line.starts_with("begin pass"))
                begin = line;
        }
        EXPECT_EQ(viewport, row.viewport_line);
        EXPECT_NE(begin.find(row.clear), std::string::npos) << begin;
    }
}

// The picture is 4 × 4 texels but is shown as 4:3 whatever its texel shape. At 16:9 its half width
// is (4/3) / (16/9) = 0.75. On a square screen the same sum gives 1.33, which is held at 1 so that
// the sides are not cut off.
TEST(EncodeFrame, LetterboxesAMoviePictureAndKeepsItsTexture) {
    Frame frame(scene::Scene{}, {});
    const std::vector<std::uint8_t> texels(4 * 4 * 4, 200);
    auto picture_frame = [&](float aspect) {
        frame.renderer->aspect = aspect;
        FrameInputs f;
        f.target = {frame.target, 64, 32};
        f.depth_view = frame.depth;
        f.movie_picture = MoviePicture{4, 4, texels};
        auto encoder = frame.renderer->encode_frame(*frame.device, frame.device->queue(), f);
        frame.device->queue().submit(encoder->finish());
        const auto& quad = static_cast<const test::FakeBuffer&>(*frame.renderer->quad_vertices).bytes;
        float x = 0;
        // The buffer holds the cover's six vertices of 32 bytes first, so the picture starts at
        // byte 192. Its first corner is on the left, and the negated x is the half width in clip
        // space.
        std::memcpy(&x, quad.data() + 6 * 32, 4);  // the picture quad's first corner
        return -x;
    };
    // Counted before the first picture, because the renderer creates the picture's texture only
    // when one is shown.
    const std::size_t textures = frame.log->textures.size();
    EXPECT_FLOAT_EQ(picture_frame(16.0f / 9.0f), 0.75f);
    EXPECT_EQ(frame.log->textures.size(), textures + 1);
    EXPECT_FLOAT_EQ(picture_frame(4.0f / 3.0f), 1.0f);
    EXPECT_FLOAT_EQ(picture_frame(1.0f), 1.0f);
    EXPECT_EQ(frame.log->textures.size(), textures + 1);  // the same size: the same texture
}

// Key 0 means unkeyed. Only the last key is remembered, so going from 7 to 8 and back to 7 writes
// again, although those texels were uploaded before.
TEST(EncodeFrame, WritesAKeyedPictureOnlyWhenItsKeyOrSizeChanges) {
    struct Step {
        std::uint32_t size;
        std::uint64_t key;
        bool written;
    };
    // In order, on one renderer: a repeated key keeps the texture's texels;
    // an unkeyed frame (a movie) is always written and forgets the key it
    // overwrote; a new size is a new texture, written whatever the key.
    const Step steps[] = {
        {4, 7, true}, {4, 7, false}, {4, 7, false}, {4, 8, true}, {4, 7, true}, {4, 0, true},
        {4, 0, true}, {4, 7, true},  {4, 7, false}, {2, 7, true}, {2, 7, false},
    };
    Frame frame(scene::Scene{}, {});
    frame.renderer->aspect = 16.0f / 9.0f;
    std::size_t last_written = 0;
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        const Step& step = steps[i];
        SCOPED_TRACE(::testing::Message() << "frame " << i);
        // Each frame's texels are filled with the frame's own number, so a single byte of the
        // texture tells which frame was written last. In frame 2, for instance, it must still read
        // 0.
        const std::vector<std::uint8_t> texels(std::size_t{step.size} * step.size * 4, static_cast<std::uint8_t>(i));
        FrameInputs f;
        f.target = {frame.target, 64, 32};
        f.depth_view = frame.depth;
        f.movie_picture = MoviePicture{step.size, step.size, texels, step.key};
        // Cleared before encoding so that a texture write is counted whether it is logged during
        // encoding or at submission.
        frame.log->commands.clear();
        auto encoder = frame.renderer->encode_frame(*frame.device, frame.device->queue(), f);
        frame.device->queue().submit(encoder->finish());
        const auto writes = std::count_if(frame.log->commands.begin(), frame.log->commands.end(),
                                          [](const std::string& line) { return line.starts_with("write texture"); });
        EXPECT_EQ(writes, step.written ? 1 : 0);
        const auto& texture = static_cast<const test::FakeTexture&>(*frame.renderer->movie_texture->binding.texture);
        ASSERT_FALSE(texture.bytes.empty());
        if (step.written) last_written = i;
        EXPECT_EQ(texture.bytes[0], last_written);  // the texels drawn are the last ones written
        // The black cover on the white texture, then the picture.
        EXPECT_EQ(std::count(frame.log->commands.begin(), frame.log->commands.end(), "draw 0..6 instances 0..1"), 1);
        // Checked on every step, because a frame that skips the upload must still draw the picture
        // from the texture it kept.
        EXPECT_EQ(std::count(frame.log->commands.begin(), frame.log->commands.end(), "draw 6..12 instances 0..1"), 1);
    }
}

}  // namespace
}  // namespace gw::render
