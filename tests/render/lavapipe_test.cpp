// The GPU layer and the world shader on Mesa's software Vulkan: pictures read
// back and compared with values the test computes itself. The validation
// layer runs under CTest; any error it reports fails the test.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include <gtest/gtest.h>

#include "platform/vulkan/vulkan_gpu.hpp"
#include "render/gpu_device.hpp"
#include "render/renderer.hpp"
#include "render/vk/spirv.hpp"
#include "render/world_shader.hpp"
#include "support/render/render_kit.hpp"
#include "support/render/lavapipe.hpp"

namespace gw::render {
namespace {

namespace gpu = gw::platform::gpu;

constexpr std::uint32_t WIDTH = 1280, HEIGHT = 720;

class Lavapipe : public ::testing::Test {
protected:
    void SetUp() override {
        if (auto missing = test::lavapipe_missing())
            GTEST_SKIP() << *missing;
        gpu_ = test::open_lavapipe();
        ASSERT_TRUE(gpu_.has_value());
    }
    void TearDown() override {
        if (gpu_) {
            EXPECT_EQ(gpu_->errors->take(), std::vector<std::string>{});
        }
    }
    gpu::Device& device() { return *gpu_->device; }

    std::optional<test::LavapipeDevice> gpu_;
};

std::array<std::uint8_t, 4> pixel(const std::vector<std::uint8_t>& rgba, std::uint32_t x, std::uint32_t y) {
    const std::size_t at = (std::size_t{y} * WIDTH + x) * 4;
    return {rgba[at], rgba[at + 1], rgba[at + 2], rgba[at + 3]};
}

TEST_F(Lavapipe, ClearsTheTargetAndReadsItBackRowByRow) {
    test::Targets targets = test::make_targets(device(), WIDTH, HEIGHT);
    auto encoder = device().create_command_encoder();
    gpu::RenderPass& pass = encoder->begin_render_pass(
        {targets.colour_view, {13.0 / 255.0, 15.0 / 255.0, 20.0 / 255.0, 1.0}, targets.depth_view});
    pass.end();
    const std::vector<std::uint8_t> rgba = test::read_back(device(), targets.colour, std::move(encoder));
    ASSERT_EQ(rgba.size(), std::size_t{WIDTH} * HEIGHT * 4);
    std::size_t wrong = 0;
    for (std::size_t i = 0; i < rgba.size(); i += 4)
        wrong += rgba[i] != 13 || rgba[i + 1] != 15 || rgba[i + 2] != 20 || rgba[i + 3] != 255;
    EXPECT_EQ(wrong, 0u);
}

// One world vertex: position, uv, colour bytes, normal and flag bytes (no
// normal: unlit; flag 0: not environment-mapped).
void put_vertex(std::vector<std::uint8_t>& out, float x, float y, float z, std::array<std::uint8_t, 4> colour,
                std::array<std::uint8_t, 4> normal = {0, 0, 0, 0}) {
    const float words[5] = {x, y, z, 0.0f, 0.0f};
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(words);
    out.insert(out.end(), bytes, bytes + sizeof words);
    out.insert(out.end(), colour.begin(), colour.end());
    out.insert(out.end(), normal.begin(), normal.end());
}

// The skin record of a vertex that no bone moves.
std::vector<std::uint8_t> unskinned_records(std::size_t count) {
    std::vector<std::uint8_t> out;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t words[8] = {0xFFFFFFFFu, 0xFFFFFFFFu, std::bit_cast<std::uint32_t>(1.0f), 0,
                                        0xFFFFFFFFu, 0,           0,                                 0};
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(words);
        out.insert(out.end(), bytes, bytes + sizeof words);
    }
    return out;
}

template <typename T>
std::span<const std::uint8_t> bytes_of(const std::vector<T>& v) {
    return {reinterpret_cast<const std::uint8_t*>(v.data()), v.size() * sizeof(T)};
}

// A colour byte of the world shader's output: the console scale (128 is 1.0),
// clamped, then the display gain 145/128.
std::uint8_t shaded(std::uint8_t v) {
    const double scaled = std::min(v / 255.0 * 255.0 / 128.0, 1.0);
    return static_cast<std::uint8_t>(std::lround(std::min(scaled * 1.1328125, 1.0) * 255.0));
}

// A quad's own slot words (two light positions, two light colours, the
// selector) and its vertices' normal.
struct QuadExtras {
    std::array<float, 20> slot{};
    std::array<std::uint8_t, 4> normal{};
};

// One quad of a picture: its draw bytes, vertex colour, clip-space corners
// (x0, y0, x1, y1) at depth z, and its extras; quad i is drawn with slot i + 1.
struct QuadDraw {
    scene::Draw draw;
    std::array<std::uint8_t, 4> colour;
    std::array<float, 4> rect = {-0.5f, 0.0f, 0.5f, 0.5f};
    float z = 0.5f;
    QuadExtras extras = {};
};

// Draws the quads in order with the world shader of each, on a clear
// background (depth cleared to the far plane), and returns the picture.
std::vector<std::uint8_t> draw_world_quads(gpu::Device& device, std::span<const QuadDraw> quads,
                                           std::array<float, 4> fog = {}, float fog_k = 0) {
    using gpu::BindingKind;
    const gpu::LayoutEntry frame_entries[] = {
        {0, gpu::stage::VERTEX | gpu::stage::FRAGMENT, BindingKind::StorageBuffer},
        {1, gpu::stage::VERTEX, BindingKind::StorageBuffer},
        {2, gpu::stage::VERTEX, BindingKind::StorageBuffer},
        {3, gpu::stage::VERTEX, BindingKind::StorageBuffer},
        {4, gpu::stage::VERTEX, BindingKind::StorageBuffer},
    };
    const gpu::LayoutEntry texture_entries[] = {{0, gpu::stage::FRAGMENT, BindingKind::Texture},
                                                {1, gpu::stage::FRAGMENT, BindingKind::Sampler}};
    auto frame_layout = device.create_bind_group_layout(frame_entries);
    auto texture_layout = device.create_bind_group_layout(texture_entries);
    const std::shared_ptr<gpu::BindGroupLayout> groups[] = {frame_layout, texture_layout};
    WorldPipelineBase base;
    base.device = &device;
    base.layout = device.create_pipeline_layout(groups);
    auto modules = make_world_modules(device, false);
    EXPECT_TRUE(modules.has_value());
    if (!modules)
        return {};
    base.modules = *modules;
    std::vector<std::shared_ptr<gpu::RenderPipeline>> pipelines;
    for (const QuadDraw& quad : quads) {
        auto pipeline = make_world_pipeline(base, quad.draw);
        EXPECT_TRUE(pipeline.has_value()) << (pipeline ? "" : pipeline.error().message);
        if (!pipeline)
            return {};
        pipelines.push_back(*pipeline);
    }

    // The header (identity matrices, fog off, the display gain), the eye's
    // slot 0 and one slot per quad.
    std::vector<float> words(48 + 20 * (1 + quads.size()), 0.0f);
    for (int m = 0; m < 2; ++m)
        for (int i = 0; i < 4; ++i)
            words[static_cast<std::size_t>(16 * m + 5 * i)] = 1.0f;
    std::copy(fog.begin(), fog.end(), words.begin() + 32);
    words[36] = 8.0f;
    words[37] = fog_k;
    words[38] = 16777216.0f;
    words[39] = 1.1328125f;
    for (std::size_t i = 0; i < quads.size(); ++i)
        std::copy(quads[i].extras.slot.begin(), quads[i].extras.slot.end(),
                  words.begin() + static_cast<std::ptrdiff_t>(48 + 20 * (i + 1)));
    auto storage = [&](std::uint64_t size) {
        return device.create_buffer({"", size, gpu::buffer_usage::STORAGE | gpu::buffer_usage::COPY_DST});
    };
    auto uniforms = storage(words.size() * 4);
    device.queue().write_buffer(uniforms, 0, bytes_of(words));
    auto palette = storage(64), colours = storage(16), weights = storage(16), targets_ = storage(16);
    std::vector<gpu::BindGroupEntry> frame = {
        {0, uniforms, {}, {}}, {1, palette, {}, {}}, {2, colours, {}, {}}, {3, weights, {}, {}}, {4, targets_, {}, {}}};
    auto frame_group = device.create_bind_group(frame_layout, frame);

    auto white = device.create_texture(
        {"", 1, 1, gpu::TextureFormat::Rgba8Unorm, gpu::texture_usage::TEXTURE_BINDING | gpu::texture_usage::COPY_DST});
    const std::vector<std::uint8_t> texel = {0xFF, 0xFF, 0xFF, 0xFF};
    device.queue().write_texture(white, texel, 4);
    auto sampler = device.create_sampler({});
    std::vector<gpu::BindGroupEntry> texture = {{0, {}, {device.create_view(white)}, {}}, {1, {}, {}, sampler}};
    auto texture_group = device.create_bind_group(texture_layout, texture);

    std::vector<std::uint8_t> vertices;
    std::vector<std::uint32_t> indices;
    for (const QuadDraw& quad : quads) {
        const auto first = static_cast<std::uint32_t>(vertices.size() / 28);
        const auto [x0, y0, x1, y1] = quad.rect;
        put_vertex(vertices, x0, y0, quad.z, quad.colour, quad.extras.normal);
        put_vertex(vertices, x1, y0, quad.z, quad.colour, quad.extras.normal);
        put_vertex(vertices, x1, y1, quad.z, quad.colour, quad.extras.normal);
        put_vertex(vertices, x0, y1, quad.z, quad.colour, quad.extras.normal);
        indices.insert(indices.end(), {first, first + 1, first + 2, first, first + 2, first + 3});
    }
    auto vertex_buffer =
        device.create_buffer({"", vertices.size(), gpu::buffer_usage::VERTEX | gpu::buffer_usage::COPY_DST});
    device.queue().write_buffer(vertex_buffer, 0, vertices);
    const std::vector<std::uint8_t> skin = unskinned_records(vertices.size() / 28);
    auto skin_buffer = device.create_buffer({"", skin.size(), gpu::buffer_usage::VERTEX | gpu::buffer_usage::COPY_DST});
    device.queue().write_buffer(skin_buffer, 0, skin);
    auto index_buffer =
        device.create_buffer({"", indices.size() * 4, gpu::buffer_usage::INDEX | gpu::buffer_usage::COPY_DST});
    device.queue().write_buffer(index_buffer, 0, bytes_of(indices));

    test::Targets targets = test::make_targets(device, WIDTH, HEIGHT);
    auto encoder = device.create_command_encoder();
    gpu::RenderPass& pass = encoder->begin_render_pass(
        {targets.colour_view, {13.0 / 255.0, 15.0 / 255.0, 20.0 / 255.0, 1.0}, targets.depth_view});
    pass.set_bind_group(0, frame_group);
    pass.set_bind_group(1, texture_group);
    pass.set_vertex_buffer(0, vertex_buffer);
    pass.set_vertex_buffer(1, skin_buffer);
    pass.set_index_buffer(index_buffer);
    for (std::uint32_t i = 0; i < quads.size(); ++i) {
        pass.set_pipeline(pipelines[i]);
        pass.draw_indexed(6 * i, 6 * i + 6, 0, i + 1, i + 2);  // the first instance is the slot
    }
    pass.end();
    return test::read_back(device, targets.colour, std::move(encoder));
}

// One quad over the top half's middle (clip y 0 to 0.5, so it must land
// above the centre).
std::vector<std::uint8_t> draw_world_quad(gpu::Device& device, const scene::Draw& draw,
                                          std::array<std::uint8_t, 4> colour, std::array<float, 4> fog = {},
                                          float fog_k = 0, const QuadExtras& extras = {}) {
    const QuadDraw quad{.draw = draw, .colour = colour, .extras = extras};
    return draw_world_quads(device, std::span(&quad, 1), fog, fog_k);
}

TEST_F(Lavapipe, DrawsAWorldQuadInTheConsoleColourScaleWithUpAsUp) {
    const scene::Draw draw{.pass = 1, .blend = 0, .zwrite = true, .atest = 0, .fog = 0};
    const std::vector<std::uint8_t> rgba = draw_world_quad(device(), draw, {96, 64, 32, 128});
    ASSERT_EQ(rgba.size(), std::size_t{WIDTH} * HEIGHT * 4);
    EXPECT_EQ(shaded(96), 217);
    const std::array<std::uint8_t, 4> quad = {shaded(96), shaded(64), shaded(32), 255};
    const std::array<std::uint8_t, 4> clear = {13, 15, 20, 255};
    // Clip y 0..0.5 covers rows 180..360; clip x -0.5..0.5 columns 320..960.
    struct Probe {
        std::uint32_t x, y;
        std::array<std::uint8_t, 4> want;
    };
    const Probe probes[] = {
        {640, 270, quad}, {330, 190, quad}, {950, 350, quad},  // inside
        {640, 450, clear},                                     // the mirror image below the centre
        {640, 100, clear}, {100, 270, clear}, {1200, 270, clear},
    };
    for (const Probe& p : probes) {
        SCOPED_TRACE(::testing::Message() << "pixel " << p.x << "," << p.y);
        const auto got = pixel(rgba, p.x, p.y);
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(got[c], p.want[c], 1) << "channel " << c;
    }
}

TEST_F(Lavapipe, BlendsEachCodeOverAKnownBackground) {
    // Source: colour bytes (96, 64, 32) at alpha 64 (0.5 once scaled); the
    // background is the clear colour at alpha 1. Every code keeps the
    // target's alpha; code 5 adds the colour premultiplied by its alpha.
    const double clear[3] = {13 / 255.0, 15 / 255.0, 20 / 255.0};
    const std::uint8_t bytes[3] = {96, 64, 32};
    const double a = 0.5;
    for (std::uint8_t code = 0; code <= 6; ++code) {
        SCOPED_TRACE(::testing::Message() << "blend " << int(code));
        const scene::Draw draw{.pass = 1, .blend = code, .zwrite = true, .atest = 0, .fog = 0};
        const std::vector<std::uint8_t> rgba = draw_world_quad(device(), draw, {96, 64, 32, 64});
        ASSERT_FALSE(rgba.empty());
        const auto got = pixel(rgba, 640, 270);
        for (int c = 0; c < 3; ++c) {
            const double s = shaded(bytes[c]) / 255.0, d = clear[c];
            double want = 0;
            switch (code) {
            case 1: want = s * a + d; break;
            case 2: want = d - s * a; break;
            case 3: want = d; break;
            case 4: want = s + d; break;
            case 5: want = s * a + d; break;
            default: want = s * a + d * (1 - a); break;
            }
            EXPECT_NEAR(got[c], std::round(std::clamp(want, 0.0, 1.0) * 255), 1) << "channel " << c;
        }
        EXPECT_EQ(got[3], 255);
    }
}

TEST_F(Lavapipe, FogsByTheDepthTermOfTheFragment) {
    // The quad lies at clip w 1, so the fog depth is 8 + k (2^24 - 1): with
    // the far value 164928 that is just under 16500, which colour fog turns
    // into the factor 64/128 and alpha fog into 128/255 of the alpha.
    const float far = 164928.0f;
    const float k = (far - 8.0f) * 0.1f * 0x1p-24f;
    const std::array<float, 4> fog = {200 / 255.0f, 100 / 255.0f, 50 / 255.0f, 1.0f};
    const double clear[3] = {13 / 255.0, 15 / 255.0, 20 / 255.0};
    const std::uint8_t bytes[3] = {96, 64, 32};
    const auto colour_fog = draw_world_quad(device(), {.pass = 1, .blend = 0, .zwrite = true, .atest = 0, .fog = 1},
                                            {96, 64, 32, 128}, fog, k);
    const auto alpha_fog = draw_world_quad(device(), {.pass = 1, .blend = 0, .zwrite = true, .atest = 0, .fog = 2},
                                           {96, 64, 32, 128}, fog, k);
    const auto unfogged = draw_world_quad(device(), {.pass = 1, .blend = 0, .zwrite = true, .atest = 0, .fog = 1},
                                          {96, 64, 32, 128}, {fog[0], fog[1], fog[2], 0.0f}, k);
    ASSERT_FALSE(colour_fog.empty() || alpha_fog.empty() || unfogged.empty());
    for (int c = 0; c < 3; ++c) {
        SCOPED_TRACE(::testing::Message() << "channel " << c);
        const double rgb = std::min(bytes[c] / 128.0, 1.0);
        const double fogged = fog[c] + (rgb - fog[c]) * 0.5;
        EXPECT_NEAR(pixel(colour_fog, 640, 270)[c], std::round(std::min(fogged * 1.1328125, 1.0) * 255), 1);
        const double a = 128.0 / 255.0;
        const double s = shaded(bytes[c]) / 255.0;
        EXPECT_NEAR(pixel(alpha_fog, 640, 270)[c], std::round((s * a + clear[c] * (1 - a)) * 255), 1);
        EXPECT_NEAR(pixel(unfogged, 640, 270)[c], shaded(bytes[c]), 1);
    }
}

TEST_F(Lavapipe, AlphaTestKeepsAndDropsAtItsReference) {
    // Alpha byte a leaves the vertex stage as a/128: atest 1 keeps 1/128 and
    // above, atest 2 only what lies above 127/128.
    struct Row {
        std::uint8_t atest, alpha;
        bool kept;
    };
    const Row rows[] = {{1, 1, true}, {1, 0, false}, {2, 127, false}, {2, 128, true}, {0, 0, true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message() << "atest " << int(row.atest) << " alpha " << int(row.alpha));
        // Blend 4 adds the source at the target's alpha (1) whatever its own
        // alpha, so a kept fragment shows even at alpha 0.
        const scene::Draw draw{.pass = 1, .blend = 4, .zwrite = true, .atest = row.atest, .fog = 0};
        const std::vector<std::uint8_t> rgba = draw_world_quad(device(), draw, {96, 96, 96, row.alpha});
        ASSERT_FALSE(rgba.empty());
        const std::uint8_t want = row.kept ? static_cast<std::uint8_t>(std::min(13 + shaded(96), 255)) : 13;
        EXPECT_NEAR(pixel(rgba, 640, 270)[0], want, 1);
    }
}

TEST_F(Lavapipe, LightsAVertexByItsTwoPointLights) {
    // Each light adds colour × max(0, 1 / |l|² − w) × (n · l) in byte units,
    // l running from the vertex to the light, the sum clamped at 255. The
    // lights sit over the quad's centre (0, 0.25), so all four corners, and
    // every pixel between them, get the same term.
    struct Light {
        float height;  // above the quad's plane along its normal
        std::array<float, 3> colour;
        float w;
    };
    struct Row {
        const char* name;
        Light a, b;
    };
    const Light off{0.5f, {0, 0, 0}, 0};  // no colour: skipped
    const Row rows[] = {
        {"one light, half a unit out", {0.5f, {64, 32, 0}, 0.75f}, off},
        {"a light behind the face adds nothing", {-0.5f, {64, 32, 0}, 0.75f}, off},
        {"a light past its reach adds nothing", {0.5f, {64, 32, 0}, 2.0f}, off},
        {"two lights add up", {0.5f, {200, 32, 0}, 0.25f}, {0.25f, {100, 8, 4}, 0.5f}},
        {"a light of weight 0 is off", {0.5f, {64, 32, 16}, 0.0f}, off},
    };
    const std::array<std::uint8_t, 4> colour = {64, 64, 64, 128};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QuadExtras extras;
        extras.normal = {0, 0, 127, 0};
        const Light lights[2] = {row.a, row.b};
        for (int i = 0; i < 2; ++i) {
            const float position[4] = {0, 0.25f, 0.5f + lights[i].height, 0};
            std::copy(position, position + 4, extras.slot.begin() + 4 * i);
            std::copy(lights[i].colour.begin(), lights[i].colour.end(), extras.slot.begin() + 8 + 4 * i);
            extras.slot[static_cast<std::size_t>(8 + 4 * i + 3)] = lights[i].w;
        }
        const std::vector<std::uint8_t> rgba =
            draw_world_quad(device(), {.pass = 1, .blend = 0, .zwrite = true, .atest = 0, .fog = 0}, colour, {}, 0,
                            extras);
        ASSERT_FALSE(rgba.empty());
        std::array<double, 3> want = {64, 64, 64};
        for (const Light& light : lights) {
            const double colour_sum = light.colour[0] + light.colour[1] + light.colour[2];
            if (light.w <= 0 || colour_sum <= 0)
                continue;
            const double l[3] = {0.5, 0.25, light.height};  // from a corner; the same length from each
            const double atten = std::max(0.0, 1.0 / (l[0] * l[0] + l[1] * l[1] + l[2] * l[2]) - light.w);
            const double term = std::max(0.0, atten * light.height);
            for (int c = 0; c < 3; ++c)
                want[static_cast<std::size_t>(c)] =
                    std::min(want[static_cast<std::size_t>(c)] + light.colour[static_cast<std::size_t>(c)] * term, 255.0);
        }
        const auto got = pixel(rgba, 640, 270);
        for (int c = 0; c < 3; ++c) {
            const double out = std::min(std::min(want[static_cast<std::size_t>(c)] / 128.0, 1.0) * 1.1328125, 1.0);
            EXPECT_NEAR(got[c], std::round(out * 255), 1) << "channel " << c;
        }
    }
}

TEST_F(Lavapipe, TheSkyLiesOnTheFarPlaneUnlitAndWritesNoDepth) {
    // The sky quad (pass 4) is given nearer than the world quad before it,
    // and a light over it; it must land on the far plane, behind that quad,
    // unlit, and leave the depth as it was for the world quad drawn after it
    // at a depth short of the far plane.
    QuadExtras lit;
    lit.normal = {0, 0, 127, 0};
    const float light[12] = {0, 0.25f, 1.0f, 0, 0, 0, 0, 0, 64, 32, 0, 0.75f};
    std::copy(light, light + 12, lit.slot.begin());
    const scene::Draw world{.pass = 1, .blend = 0, .zwrite = true, .atest = 0, .fog = 0};
    const scene::Draw sky{.pass = 4, .blend = 0, .zwrite = true, .atest = 0, .fog = 0};
    const QuadDraw quads[] = {
        {world, {32, 96, 32, 128}, {-0.5f, 0.0f, 0.0f, 0.5f}, 0.5f},
        {sky, {96, 32, 32, 128}, {-0.5f, 0.0f, 0.5f, 0.5f}, 0.25f, lit},
        {world, {32, 32, 96, 128}, {0.25f, 0.0f, 0.5f, 0.5f}, 0.9f},
    };
    const std::vector<std::uint8_t> rgba = draw_world_quads(device(), quads);
    ASSERT_EQ(rgba.size(), std::size_t{WIDTH} * HEIGHT * 4);
    struct Probe {
        const char* what;
        std::uint32_t x, y;
        std::array<std::uint8_t, 4> want;
    };
    // Clip x -0.25, 0.1 and 0.375 are columns 480, 704 and 880; clip y 0.25 is row 270.
    const Probe probes[] = {
        {"the world quad in front of the sky", 480, 270, {shaded(32), shaded(96), shaded(32), 255}},
        {"the sky, unlit", 704, 270, {shaded(96), shaded(32), shaded(32), 255}},
        {"the world quad drawn over the sky", 880, 270, {shaded(32), shaded(32), shaded(96), 255}},
        {"clear below", 704, 450, {13, 15, 20, 255}},
    };
    for (const Probe& p : probes) {
        SCOPED_TRACE(p.what);
        const auto got = pixel(rgba, p.x, p.y);
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(got[c], p.want[c], 1) << "channel " << c;
    }
}

TEST_F(Lavapipe, BuildsARendererOnEitherBindingPath) {
    test::RenderKit kit;
    kit.add_material(3, 1, 2, 2, {200, 100, 50, 255}, 2, 8);
    kit.add_material(3, 2, 4, 4, {10, 20, 30, 255});
    kit.add_quad({.texture = std::pair<std::uint64_t, std::uint32_t>{3, 1}});
    kit.add_quad({.draw = {0, 4, 1, 2, 1}, .layer = 0});
    kit.add_quad({.draw = {1, 6, 5, 0, 2}, .layer = 4, .texture = std::pair<std::uint64_t, std::uint32_t>{3, 2}});
    kit.add_named_texture(WOMAN_TEXTURE_ID, 16, 16);
    for (bool features : {true, false}) {
        SCOPED_TRACE(features ? "the device's features" : "no optional features");
        auto gpu = test::open_lavapipe(features);
        ASSERT_TRUE(gpu.has_value());
        auto renderer = Renderer::create(*gpu->device, gpu->device->queue(), gpu::TextureFormat::Rgba8Unorm,
                                         kit.scene, {});
        gpu->device->queue().submit_nothing();
        ASSERT_TRUE(gpu->device->poll(true).has_value());
        EXPECT_EQ(renderer->bindless.has_value(), features && gpu->device->features().binding_arrays);
        EXPECT_EQ(renderer->world_pipelines.size(), 3u);
        EXPECT_EQ(gpu->errors->take(), std::vector<std::string>{});
    }
}

TEST_F(Lavapipe, AFrameOfFewDrawsAndManyBatchesFitsItsUniforms) {
    // Three draws and 16 shard and 16 particle batches take 192 + 80 x 36
    // bytes of uniform words, more than 256 a draw and 512 would hold.
    test::RenderKit kit;
    for (int i = 0; i < 3; ++i)
        kit.add_quad({});
    auto renderer = Renderer::create(device(), device().queue(), gpu::TextureFormat::Rgba8Unorm, kit.scene, {});
    for (std::uint32_t i = 0; i < 16; ++i) {
        renderer->shard_draws.push_back({0, 3 * i, 3});
        renderer->particle_draws.push_back({0, 3 * i, static_cast<std::uint8_t>(i % 2), 3});
    }
    test::Targets targets = test::make_targets(device(), 64, 64);
    FrameInputs frame;
    frame.target = {targets.colour_view, 64, 64};
    frame.depth_view = targets.depth_view;
    frame.view_proj = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    frame.sky_view_proj = frame.view_proj;
    auto encoder = renderer->encode_frame(device(), device().queue(), frame);
    EXPECT_EQ(renderer->uniform_words.size() * 4, 192u + 80 * 36);
    const std::vector<std::uint8_t> rgba = test::read_back(device(), targets.colour, std::move(encoder));
    EXPECT_EQ(rgba.size(), 64u * 64 * 4);
}

TEST_F(Lavapipe, ChecksEachIndirectCommandAgainstTheIndexBuffer) {
    // The instance was made with the check: a command past the six indices
    // is reported and its multi-draw not recorded. A device whose sink comes
    // only after the draw still hears of it then. The error is expected, so
    // it is not printed as a failing line.
    for (const bool sink_first : {true, false}) {
        SCOPED_TRACE(sink_first ? "sink set before the draws" : "sink set after the draws");
        auto gpu = test::open_lavapipe(true, sink_first);
        ASSERT_TRUE(gpu.has_value());
        gpu::Device& device = *gpu->device;
        gpu->errors->print = false;
        test::RenderKit kit;
        kit.add_quad({});
        auto renderer = Renderer::create(device, device.queue(), gpu::TextureFormat::Rgba8Unorm, kit.scene, {});
        auto args = device.create_buffer({"args", 40, gpu::buffer_usage::INDIRECT | gpu::buffer_usage::COPY_DST});
        const std::uint32_t commands[10] = {6, 1, 0, 0, 1, 6, 1, 3, 0, 1};
        device.queue().write_buffer(args, 0, {reinterpret_cast<const std::uint8_t*>(commands), sizeof commands});
        test::Targets targets = test::make_targets(device, 64, 64);
        auto encoder = device.create_command_encoder();
        gpu::RenderPass& pass = encoder->begin_render_pass({targets.colour_view, {0, 0, 0, 1}, targets.depth_view});
        pass.set_bind_group(0, renderer->frame_group);
        pass.set_pipeline(renderer->world_pipelines[0].second);
        pass.set_bind_group(1, renderer->material_groups[0].group);
        pass.set_vertex_buffer(0, renderer->vertices);
        pass.set_vertex_buffer(1, renderer->skin_attrs);
        pass.set_index_buffer(renderer->indices);
        pass.multi_draw_indexed_indirect(args, 0, 1);
        pass.multi_draw_indexed_indirect(args, 20, 1);
        pass.end();
        test::read_back(device, targets.colour, std::move(encoder));
        if (!sink_first) {
            EXPECT_EQ(gpu->errors->take(), std::vector<std::string>{});
            device.set_error_sink(test::error_sink(gpu->errors));
        }
        const std::vector<std::string> errors = gpu->errors->take();
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0], "indirect draw 0: indices 3..9 lie outside the 6 of the index buffer");
    }
}

TEST_F(Lavapipe, TheValidationLayersErrorsReachTheSinkEvenWhenItComesLate) {
    // The safety net of the other tests: a copy out of a texture made without
    // COPY_SRC is an error the layer reports while the command is recorded,
    // before this device has a sink.
    const char* layers = std::getenv("VK_INSTANCE_LAYERS");
    if (!layers || std::string_view(layers).find("VK_LAYER_KHRONOS_validation") == std::string_view::npos)
        GTEST_SKIP() << "VK_INSTANCE_LAYERS does not name the validation layer (CTest sets it)";
    auto gpu = test::open_lavapipe(true, false);
    ASSERT_TRUE(gpu.has_value());
    gpu::Device& device = *gpu->device;
    gpu->errors->print = false;
    auto texture = device.create_texture(
        {"no copy source", 16, 16, gpu::TextureFormat::Rgba8Unorm, gpu::texture_usage::RENDER_ATTACHMENT});
    auto buffer =
        device.create_buffer({"", 256 * 16, gpu::buffer_usage::MAP_READ | gpu::buffer_usage::COPY_DST});
    auto encoder = device.create_command_encoder();
    encoder->copy_texture_to_buffer(texture, buffer, 0, 256, 16);
    device.queue().submit(encoder->finish());
    ASSERT_TRUE(device.poll(true).has_value());
    EXPECT_EQ(gpu->errors->take(), std::vector<std::string>{});
    device.set_error_sink(test::error_sink(gpu->errors));
    const std::vector<std::string> errors = gpu->errors->take();
    ASSERT_FALSE(errors.empty());
    EXPECT_TRUE(std::any_of(errors.begin(), errors.end(), [](const std::string& e) {
        return e.find("VUID-vkCmdCopyImageToBuffer-srcImage-00186") != std::string::npos;
    })) << errors[0];
}

TEST_F(Lavapipe, TheTwoDimensionalLayerPutsTheQuadsFirstCornerTopLeft) {
    // A 2 x 2 picture over the whole target: uv (0, 0) belongs at the top
    // left, so the four quarters show the four texels in reading order.
    test::RenderKit kit;
    auto renderer = Renderer::create(device(), device().queue(), gpu::TextureFormat::Rgba8Unorm, kit.scene, {});
    renderer->aspect = 4.0f / 3.0f;  // the picture fills the width
    const std::vector<std::uint8_t> texels = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    test::Targets targets = test::make_targets(device(), 64, 64);
    FrameInputs frame;
    frame.target = {targets.colour_view, 64, 64};
    frame.depth_view = targets.depth_view;
    frame.movie_picture = MoviePicture{2, 2, texels};
    auto encoder = renderer->encode_frame(device(), device().queue(), frame);
    const std::vector<std::uint8_t> rgba = test::read_back(device(), targets.colour, std::move(encoder));
    ASSERT_EQ(rgba.size(), 64u * 64 * 4);
    auto at = [&](std::uint32_t x, std::uint32_t y) {
        const std::size_t i = (std::size_t{y} * 64 + x) * 4;
        return std::array<int, 3>{rgba[i], rgba[i + 1], rgba[i + 2]};
    };
    // At the quarters' centres the sampler's linear filter takes 1.6% of each
    // neighbour (up to 9 after the gain); the gain lifts the texel's own
    // channel to 255. A mirrored picture would be off by 255.
    struct Probe {
        std::uint32_t x, y;
        std::array<int, 3> want;
    };
    const Probe probes[] = {{16, 16, {255, 0, 0}}, {48, 16, {0, 255, 0}}, {16, 48, {0, 0, 255}}, {48, 48, {255, 255, 255}}};
    for (const Probe& p : probes) {
        SCOPED_TRACE(::testing::Message() << "pixel " << p.x << "," << p.y);
        const auto got = at(p.x, p.y);
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(got[c], p.want[c], 12) << "channel " << c;
    }
}

TEST_F(Lavapipe, TheVulkanOnlyInstanceFindsTheSameAdapter) {
    auto instance = create_gpu_surface(default_instance_maker());
    ASSERT_TRUE(instance.has_value()) << instance.error().message;
    EXPECT_TRUE((*instance)->options().vulkan_only);
    EXPECT_FALSE((*instance)->options().validate_indirect);
    auto device = request_gpu_device(**instance);
    ASSERT_TRUE(device.has_value()) << device.error().message;
    // What the validation layer said while the device was made arrives now.
    device->device->set_error_sink(test::error_sink(gpu_->errors));
    EXPECT_NE(gpu_description().find("(Vulkan; driver "), std::string::npos) << gpu_description();
}

TEST(WorldShaderModules, NameTheEightVariantConstantsInIdOrderInBothStages) {
    struct Module {
        const char* name;
        std::span<const std::uint32_t> words;
    };
    const Module modules[] = {{"world vs", spirv::world_vs()},
                              {"world fs", spirv::world_fs()},
                              {"bindless vs", spirv::world_bindless_vs()},
                              {"bindless fs", spirv::world_bindless_fs()}};
    for (const Module& m : modules) {
        SCOPED_TRACE(m.name);
        std::vector<std::pair<std::uint32_t, std::string>> found;
        for (const gpu::SpecConstant& c : gpu::spirv_spec_constants(m.words)) {
            EXPECT_EQ(c.kind, gpu::SpecKind::Float32) << c.name;
            found.emplace_back(c.id, c.name);
        }
        std::sort(found.begin(), found.end());
        std::vector<std::pair<std::uint32_t, std::string>> want;
        for (std::uint32_t i = 0; i < 8; ++i)
            want.emplace_back(i, VARIANT_CONSTANT_NAMES[i]);
        EXPECT_EQ(found, want);
    }
    // A stream shorter than its header, or with a foreign magic number, names nothing.
    const auto words = spirv::world_vs();
    EXPECT_TRUE(gpu::spirv_spec_constants(words.first(3)).empty());
    std::vector<std::uint32_t> foreign(words.begin(), words.end());
    foreign[0] = 0x12345678;
    EXPECT_TRUE(gpu::spirv_spec_constants(foreign).empty());
}

}  // namespace
}  // namespace gw::render
