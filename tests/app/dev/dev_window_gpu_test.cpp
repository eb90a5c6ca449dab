// The developer window's creation, placement and drawing on a fake window
// system and a recording GPU.
#include "app/dev/dev_window_gpu.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/app.hpp"
#include "support/platform/fake_gpu.hpp"
#include "support/platform/fake_window.hpp"

namespace gw::app {
namespace dev_window_gpu_test {

// Everything a developer window needs, built on fakes. Members are destroyed in reverse order, so
// the app and the GPU objects go before the fake GPU and window system they came from. Tests that
// need another script replace the fake and then rebuild the objects made from it before calling
// create().
struct GpuRig {
    test::FakeGpu fake{test::fake_script(
        [](int, const gpu::InstanceOptions&) { return std::optional(test::fake_adapter("Fake GPU", gpu::Backend::Vulkan)); })};
    test::FakeWindowSystem windows;
    std::unique_ptr<gpu::Instance> instance;
    std::shared_ptr<gpu::Adapter> adapter;
    std::unique_ptr<gpu::Device> device;
    std::shared_ptr<platform::Window> game;
    App app;

    // Each step needs the one before it: the instance gives the adapter and the adapter gives the
    // device. The results are unwrapped unchecked, which relies on the default script succeeding.
    GpuRig() {
        instance = std::move(*fake.maker()({}));
        adapter = *instance->request_adapter();
        device = std::move(*adapter->request_device({}));
        game = *windows.create_window({});
    }
    std::unique_ptr<DevWindow> create() {
        return DevWindow::create(windows, *game, *instance, *adapter, *device, app);
    }
    // The newest window. This is the developer window only after create() has succeeded; before
    // that it is the game's.
    test::FakeWindow& made() { return *windows.windows.back(); }
};

// The window opens 8 pixels right of the game, is pulled back so that it ends at the monitor's
// right edge, and is finally kept from starting left of the monitor. With the game ending at 1272,
// 1280 + 640 is exactly 1920; at 1273 it would end one pixel beyond, so x stays 1280. On the 400
// pixel monitor 400 - 640 is negative, so x becomes 0. The top always matches the game's.
TEST(DevWindowPlacement, OpensRightOfTheGameOrFlushWithTheMonitorsRightEdge) {
    struct Case {
        const char* name;
        platform::DesktopRect game, monitor;
        std::int32_t width;
        std::int32_t x;
    };
    const Case cases[] = {
        {"room to the right", {100, 50, 900, 650}, {0, 0, 1920, 1080}, 640, 908},
        {"exactly room", {100, 50, 1272, 650}, {0, 0, 1920, 1080}, 640, 1280},
        {"one pixel short", {100, 50, 1273, 650}, {0, 0, 1920, 1080}, 640, 1280},
        {"a second monitor", {2000, 50, 2400, 650}, {1920, 0, 3840, 1080}, 640, 2408},
        {"at the right edge", {3500, 50, 3840, 650}, {1920, 0, 3840, 1080}, 640, 3200},
        {"never left of the monitor", {0, 50, 300, 650}, {0, 0, 400, 300}, 640, 0},
        {"144 dpi", {100, 50, 900, 650}, {0, 0, 1920, 1080}, 960, 908},
        {"144 dpi, no room", {100, 50, 1000, 650}, {0, 0, 1900, 1080}, 960, 940},
    };
    for (const Case& c : cases) {
        const auto [x, y] = DevWindow::placement(c.game, c.monitor, c.width);
        EXPECT_EQ(x, c.x) << c.name;
        EXPECT_EQ(y, c.game.top) << c.name;
    }
    // The width is 640 scaled by dpi / 96, and an unknown dpi counts as 96: 144 gives 960 and 120
    // gives 800. A huge dpi is held at the largest 32-bit value, since converting an out-of-range
    // float to an integer is undefined.
    EXPECT_EQ(DevWindow::placement_width(std::nullopt), 640);
    EXPECT_EQ(DevWindow::placement_width(96.0f), 640);
    EXPECT_EQ(DevWindow::placement_width(144.0f), 960);
    EXPECT_EQ(DevWindow::placement_width(120.0f), 800);
    EXPECT_EQ(DevWindow::placement_width(1e12f), std::numeric_limits<std::int32_t>::max());
}

TEST(DevWindowCreate, AsksForItsWindowBesideTheGameAndItsSurfaceInALinearFormat) {
    GpuRig rig;
    // The rectangle and the dpi have to be set before create(), which works out the position from
    // them.
    static_cast<test::FakeWindow&>(*rig.game).outer = platform::DesktopRect{1000, 40, 1500, 600};
    rig.windows.dpi = 144.0f;
    const auto dev = rig.create();
    ASSERT_TRUE(dev);
    const platform::WindowAttributes& a = rig.made().attributes;
    EXPECT_EQ(a.title, "Glasswing dev");
    // The size is in logical units and stays 640 wide at 144 dpi; only the placement works with
    // the 960 physical pixels.
    EXPECT_EQ(a.inner_size, std::pair(640u, 760u));
    EXPECT_TRUE(a.logical_size);
    EXPECT_EQ(a.min_inner_size, std::pair(420u, 360u));
    // 960 physical pixels do not fit right of 1508 on a 1920 monitor.
    EXPECT_EQ(a.position, std::pair(960, 40));
    EXPECT_TRUE(a.visible);
    const auto& gpu_window = static_cast<const DevWindowGpu&>(*dev);
    // A format without the sRGB suffix stores the shader's colours as they are written, with no
    // encoding on the way out.
    EXPECT_EQ(gpu_window.config().format, gpu::TextureFormat::Bgra8Unorm);
    EXPECT_EQ(gpu_window.vertex_capacity(), 16384u);
    // No level: slot 1 is a white texel for the window's whole life.
    EXPECT_EQ(gpu_window.page_texture().width, 1u);
    EXPECT_EQ(gpu_window.page_texture().height, 1u);
    EXPECT_EQ(rig.fake.log().pipelines.back()->desc.label, "dev window");
    EXPECT_FALSE(rig.fake.log().pipelines.back()->desc.depth_target);
    const gpu::BlendState blend = *rig.fake.log().pipelines.back()->desc.blend;
    EXPECT_EQ(blend.colour, (gpu::BlendComponent{gpu::BlendFactor::SrcAlpha, gpu::BlendFactor::OneMinusSrcAlpha}));
    // Alpha uses One rather than SrcAlpha so that an opaque target stays opaque: drawing 0.5 over
    // 1 gives 0.5 + 1 * 0.5 = 1, where SrcAlpha would give 0.75.
    EXPECT_EQ(blend.alpha, (gpu::BlendComponent{gpu::BlendFactor::One, gpu::BlendFactor::OneMinusSrcAlpha}));
}

TEST(DevWindowCreate, Slot1IsTheHudPageTheLevelHasAtCreation) {
    GpuRig rig;
    rig.app.scene.emplace();
    scene::DecodedTexture page;
    page.width = 4;
    page.height = 2;
    // Four bytes per pixel, so a 4 by 2 page is full at 32 bytes.
    page.pixels.assign(4 * 2 * 4, 0x7F);
    // An empty texture under another id comes first, so taking simply the first entry would fail
    // the size checks.
    rig.app.scene->scene.named_textures.push_back({0x03000001, scene::DecodedTexture{}});
    rig.app.scene->scene.named_textures.push_back({0x03000003, page});
    const auto dev = rig.create();
    ASSERT_TRUE(dev);
    const gpu::Texture& slot = static_cast<const DevWindowGpu&>(*dev).page_texture();
    EXPECT_EQ(slot.width, 4u);
    EXPECT_EQ(slot.height, 2u);
    EXPECT_EQ(static_cast<const test::FakeTexture&>(slot).bytes, page.pixels);
    // A page whose pixels do not fill it is no page.
    rig.app.scene->scene.named_textures.back().second.pixels.resize(5);
    const auto short_page = rig.create();
    EXPECT_EQ(static_cast<const DevWindowGpu&>(*short_page).page_texture().width, 1u);
}

TEST(DevWindowCreate, AFailingWindowOrSurfaceLeavesNoWindowAndSaysWhy) {
    {
        GpuRig rig;
        // Set only after the rig is built, because the rig's constructor creates the game window
        // through the same window system.
        rig.windows.failure = "no display";
        testing::internal::CaptureStderr();
        EXPECT_FALSE(rig.create());
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "[dev window] no display\n");
    }
    {
        test::FakeGpuScript script = test::fake_script(
            [](int, const gpu::InstanceOptions&) { return std::optional(test::fake_adapter("Fake GPU", gpu::Backend::Vulkan)); });
        script.surface_fails = [](const gpu::InstanceOptions&) { return true; };
        GpuRig rig;
        rig.fake = test::FakeGpu(script);
        // The surface comes from the instance, so the instance must be made again from the failing
        // script; the one built by the rig would still succeed.
        rig.instance = std::move(*rig.fake.maker()({}));
        testing::internal::CaptureStderr();
        EXPECT_FALSE(rig.create());
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "[dev window] surface: no surface\n");
    }
}

// A count that is itself a power of two fits without growing: 16384 vertices keep the first
// buffer, one more doubles it, and 40000 goes to 65536. Each vertex takes 32 bytes.
TEST(DevWindowDraw, TheVertexBufferGrowsToThePowerOfTwoAboveTheCountAndNeverShrinks) {
    GpuRig rig;
    auto dev = rig.create();
    ASSERT_TRUE(dev);
    auto& w = static_cast<DevWindowGpu&>(*dev);
    QuadBatch frame;
    const auto draw = [&](std::size_t vertices) {
        frame.vertices.assign(vertices, DevVertex{});
        frame.batches = {{0, 0, static_cast<std::uint32_t>(vertices)}};
        w.draw(*rig.device, frame);
        // The log's last buffer is the newest one created. A draw that fits creates none, so the
        // size reported for 12 vertices is still that of the earlier, larger buffer.
        return rig.fake.log().buffers.back()->size;
    };
    EXPECT_EQ(draw(16384), 16384u * 32);
    EXPECT_EQ(w.vertex_capacity(), 16384u);
    EXPECT_EQ(draw(16385), 32768u * 32);
    EXPECT_EQ(w.vertex_capacity(), 32768u);
    EXPECT_EQ(draw(12), 32768u * 32);
    EXPECT_EQ(w.vertex_capacity(), 32768u);
    EXPECT_EQ(draw(40000), 65536u * 32);
    for (const std::string& line : rig.fake.log().commands) EXPECT_EQ(line.find("overruns"), std::string::npos) << line;
}

TEST(DevWindowDraw, ALostSurfaceIsConfiguredAgainAndAZeroResizeIsIgnored) {
    test::FakeGpuScript script = test::fake_script(
        [](int, const gpu::InstanceOptions&) { return std::optional(test::fake_adapter("Fake GPU", gpu::Backend::Vulkan)); });
    // The first acquire reports a lost surface, the second a time-out, and later ones succeed,
    // which matches the three draws below in order.
    script.acquire_outcome = [](int n) -> std::expected<bool, gpu::AcquireError> {
        if (n == 1) return std::unexpected(gpu::AcquireError::Lost);
        if (n == 2) return std::unexpected(gpu::AcquireError::Timeout);
        return false;
    };
    GpuRig rig;
    rig.fake = test::FakeGpu(script);
    rig.instance = std::move(*rig.fake.maker()({}));
    rig.adapter = *rig.instance->request_adapter();
    rig.device = std::move(*rig.adapter->request_device({}));
    auto dev = rig.create();
    ASSERT_TRUE(dev);
    auto& w = static_cast<DevWindowGpu&>(*dev);
    QuadBatch frame;
    rig.made().redraw = false;
    w.draw(*rig.device, frame);
    EXPECT_TRUE(rig.made().redraw);  // lost: drawn again
    rig.made().redraw = false;
    w.draw(*rig.device, frame);
    EXPECT_FALSE(rig.made().redraw);  // a time-out loses that frame only
    // The third draw must record new commands even though its batch is empty, which shows that
    // drawing recovered from both failures.
    const std::size_t before = rig.fake.log().commands.size();
    w.draw(*rig.device, frame);
    EXPECT_GT(rig.fake.log().commands.size(), before);

    GpuState state;
    // resize() takes the whole GPU state, so the rig lends its device to one. It is handed back at
    // the end; otherwise it would be destroyed with the state while the developer window still
    // exists.
    state.device = std::move(rig.device);
    const gpu::SurfaceConfiguration kept = w.config();
    // A surface cannot be configured with a zero width or height, so such a size must leave the
    // whole configuration unchanged, including the height of 300 that came with it.
    w.resize(state, 0, 300);
    EXPECT_EQ(w.config(), kept);
    w.resize(state, 500, 400);
    EXPECT_EQ(w.config().width, 500u);
    EXPECT_EQ(w.config().height, 400u);
    EXPECT_TRUE(rig.made().redraw);
    rig.device = std::move(state.device);
}

TEST(DevWindowCreate, ResumingInDeveloperModeOpensItOnPage1) {
    GpuRig rig;
    // The panel's state is what marks developer mode, so it has to exist before resumed() runs.
    rig.app.dev_panel = std::make_unique<DevState>();
    testing::internal::CaptureStderr();
    rig.app.resumed(rig.windows, rig.fake.maker());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "dev window open beside the game (F2 raises it)\n");
    ASSERT_TRUE(rig.app.dev_window);
    EXPECT_EQ(rig.app.dev_panel->page, 1u);
    EXPECT_EQ(rig.app.dev_window->window().title(), "Glasswing dev");
    // Once only.
    rig.app.resumed(rig.windows, rig.fake.maker());
    EXPECT_EQ(rig.windows.windows.size(), 3u);  // the rig's game window, the app's and the dev window
    // Hidden by its close button, raised again by the game window's F2.
    rig.app.window_event(rig.app.dev_window->window().id(), platform::WindowCloseRequested{});
    EXPECT_TRUE(rig.app.dev_window->window().hidden());
    // The key event carries the game window's id, not that of the hidden window. Raising it must
    // also request a redraw, so that its contents are drawn again.
    rig.app.window_event(rig.app.gpu->window->id(), platform::WindowKey{platform::Key::F2, true, false});
    EXPECT_FALSE(rig.app.dev_window->window().hidden());
    EXPECT_TRUE(rig.app.dev_window->window().redraw_requested());
}

}  // namespace dev_window_gpu_test
}  // namespace gw::app
