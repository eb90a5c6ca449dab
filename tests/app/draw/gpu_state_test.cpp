// The game window's start on the fake GPU and a window system without a
// desktop: what is asked of the window, how the surface is configured, what
// a resize does, and each fatal failure with its text.
#include "app/draw/gpu_state.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "support/platform/fake_gpu.hpp"
#include "support/platform/fake_window.hpp"
#include "support/temp_dir.hpp"

namespace gw::app {
namespace gpu_state_test {

using gpu::PresentMode;
using gpu::TextureFormat;

// Holds what one start needs: the fake GPU's script, the fake windows and the state being built. A
// test changes the script, windows, folder or fps flag first, then calls resume() and reads the
// state and the log. The members are destroyed in reverse order, so the GPU state goes before the
// fakes it was made from.
struct Rig {
    test::FakeGpuScript script = test::fake_script([](int, const gpu::InstanceOptions&) {
        return std::optional(test::fake_adapter("Fake GPU", gpu::Backend::Vulkan));
    });
    // Empty until the first resume(), so that a test can still change the script.
    std::optional<test::FakeGpu> fake;
    test::FakeWindowSystem windows;
    std::optional<GpuState> gpu;
    std::optional<std::filesystem::path> config_folder;
    bool fps = false;

    void resume() {
        // A second resume() keeps the same fake and its log, which lets a test count what the
        // repeated call added.
        if (!fake) fake.emplace(script);
        GpuStart start;
        start.windows = &windows;
        start.config_folder = config_folder;
        start.fps_option = fps;
        start.make = fake->maker();
        // The state is passed in as it stands: empty on the first call and already filled on a
        // second one.
        resume_gpu_state(gpu, start);
    }
    // Returns the logged events containing the given text, in the order they were logged. It reads
    // through the fake, so resume() must have run before.
    std::vector<std::string> lines_with(std::string_view part) {
        std::vector<std::string> out;
        for (const std::string& line : fake->log().events)
            if (line.find(part) != std::string::npos) out.push_back(line);
        return out;
    }
};

// Tests the configuration on its own, without a window or device. Formats with no sRGB variant,
// and those already linear, must come back unchanged.
TEST(GameSurfaceConfiguration, SrgbFormatsGiveTheirLinearTwinOthersStay) {
    const std::pair<TextureFormat, TextureFormat> rows[] = {
        {TextureFormat::Bgra8UnormSrgb, TextureFormat::Bgra8Unorm},
        {TextureFormat::Rgba8UnormSrgb, TextureFormat::Rgba8Unorm},
        {TextureFormat::Bc1RgbaUnormSrgb, TextureFormat::Bc1RgbaUnorm},
        {TextureFormat::Bc7RgbaUnormSrgb, TextureFormat::Bc7RgbaUnorm},
        {TextureFormat::Rgba16Float, TextureFormat::Rgba16Float},
        {TextureFormat::Rgb10a2Unorm, TextureFormat::Rgb10a2Unorm},
        {TextureFormat::Bgra8Unorm, TextureFormat::Bgra8Unorm},
    };
    for (const auto& [preferred, configured] : rows) {
        SCOPED_TRACE(test::format_name(preferred));
        gpu::SurfaceConfiguration offered;
        offered.format = preferred;
        offered.width = 320;
        offered.height = 200;
        const gpu::SurfaceConfiguration config = game_surface_configuration(offered, false);
        EXPECT_EQ(config.format, configured);
        // The size has to survive the change of format.
        EXPECT_EQ(config.width, 320u);
        // The fps flag alone picks the mode here: off waits for vertical sync, on does not.
        EXPECT_EQ(config.present_mode, PresentMode::AutoVsync);
        EXPECT_EQ(game_surface_configuration(offered, true).present_mode, PresentMode::AutoNoVsync);
    }
}

// Starts the window with different offers of formats and modes. The first format listed is the
// preferred one, and its linear twin is configured.
TEST(GpuStateStart, ConfiguresTheWindowsSizeWithTheLinearFormatAndAVerticalSyncOfTheFpsFlag) {
    struct Row {
        std::vector<TextureFormat> formats;
        std::vector<PresentMode> modes;
        bool fps;
        const char* configured;
    };
    // With the fps flag on, Immediate or Mailbox is taken when offered. The last row offers Fifo
    // alone, so Fifo is used in spite of the flag.
    const Row rows[] = {
        {{TextureFormat::Bgra8UnormSrgb, TextureFormat::Bgra8Unorm},
         {PresentMode::Fifo, PresentMode::Immediate},
         false,
         "configure surface 800x600 Bgra8Unorm Fifo"},
        {{TextureFormat::Bgra8UnormSrgb, TextureFormat::Bgra8Unorm},
         {PresentMode::Fifo, PresentMode::Immediate},
         true,
         "configure surface 800x600 Bgra8Unorm Immediate"},
        {{TextureFormat::Rgba16Float},
         {PresentMode::Fifo, PresentMode::Mailbox},
         true,
         "configure surface 800x600 Rgba16Float Mailbox"},
        {{TextureFormat::Rgba8UnormSrgb}, {PresentMode::Fifo}, true, "configure surface 800x600 Rgba8Unorm Fifo"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.configured);
        Rig rig;
        rig.script.surface_formats = row.formats;
        rig.script.present_modes = row.modes;
        rig.fps = row.fps;
        rig.resume();
        ASSERT_TRUE(rig.gpu);
        // Comparing the whole list also proves that the start configures the surface exactly once.
        EXPECT_EQ(rig.lines_with("configure surface"), std::vector<std::string>{row.configured});
        EXPECT_EQ(rig.gpu->config.format, gpu::without_srgb(row.formats.front()));
        // The renderer must be built for the format of the surface it draws to.
        EXPECT_EQ(rig.gpu->renderer->format, rig.gpu->config.format);
        // Fifo is expected when the flag is off or nothing else is offered: true for the first and
        // last rows, false for the two between.
        EXPECT_EQ(rig.gpu->surface->present_mode() == PresentMode::Fifo, !row.fps || row.modes.size() == 1);
        // The depth target has to match the surface size, here the fake window's 800x600.
        EXPECT_EQ(rig.gpu->depth->texture->width, 800u);
        EXPECT_EQ(rig.gpu->depth->texture->height, 600u);
        EXPECT_EQ(rig.gpu->depth->texture->format, TextureFormat::Depth32Float);
        EXPECT_FALSE(rig.gpu->zero_size);
        // The adapter was asked for one that presents to the surface.
        EXPECT_FALSE(rig.lines_with("for the surface").empty());
    }
}

TEST(GpuStateStart, AWindowCreatedMinimisedIsConfiguredAtOneByOneAndMarkedZeroSize) {
    Rig rig;
    // A minimised window reports no size. The start replaces it with 1x1, so that a surface and a
    // depth target can be made, and keeps the fact in zero_size.
    rig.windows.default_size = {0, 0};
    rig.resume();
    ASSERT_TRUE(rig.gpu);
    EXPECT_TRUE(rig.gpu->zero_size);
    EXPECT_EQ(rig.lines_with("configure surface"), std::vector<std::string>{"configure surface 1x1 Bgra8Unorm Fifo"});
    EXPECT_EQ(rig.gpu->depth->texture->width, 1u);
}

// Reads the window's settings from display.toml through the attributes the window system was asked
// for. A missing size stays unset, and an empty file behaves like no folder.
TEST(GpuStateStart, DisplayTomlChoosesFullScreenAndTheStoredSize) {
    test::TempDir dir;
    struct Row {
        std::optional<std::string> file;  // none: no configuration folder at all
        bool fullscreen;
        std::optional<std::pair<std::uint32_t, std::uint32_t>> size;
    };
    const Row rows[] = {
        {"fullscreen = true\nwidth = 1024\nheight = 768\n", true, std::pair(1024u, 768u)},
        {"fullscreen = false\nwidth = 640\nheight = 480\n", false, std::pair(640u, 480u)},
        {"fullscreen = true\n", true, std::nullopt},
        {"", false, std::nullopt},
        {std::nullopt, false, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.file.value_or("(no folder)"));
        Rig rig;
        if (row.file) {
            // The rows share one folder and overwrite the same file. The row without a file leaves
            // config_folder unset, so the text left by the row before is not read.
            dir.write_text("display.toml", *row.file);
            rig.config_folder = dir.path();
        }
        rig.resume();
        // The list is indexed next, so there must be exactly one window.
        ASSERT_EQ(rig.windows.windows.size(), 1u);
        const platform::WindowAttributes& asked = rig.windows.windows[0]->attributes;
        EXPECT_EQ(asked.title, "gw-view");
        EXPECT_EQ(asked.borderless_fullscreen, row.fullscreen);
        EXPECT_EQ(asked.inner_size, row.size);
    }
}

TEST(GpuStateStart, ASecondStartChangesNothing) {
    Rig rig;
    rig.resume();
    ASSERT_TRUE(rig.gpu);
    // The addresses are kept to prove that the objects are the same ones afterwards, not equal
    // replacements.
    const gpu::Device* device = rig.gpu->device.get();
    const render::Renderer* renderer = rig.gpu->renderer.get();
    const gpu::TextureView* depth = rig.gpu->depth.get();
    const std::size_t events = rig.fake->log().events.size();
    rig.resume();
    EXPECT_EQ(rig.gpu->device.get(), device);
    EXPECT_EQ(rig.gpu->renderer.get(), renderer);
    EXPECT_EQ(rig.gpu->depth.get(), depth);
    // An unchanged log means that the second start asked nothing more of the GPU.
    EXPECT_EQ(rig.fake->log().events.size(), events);
    EXPECT_EQ(rig.windows.windows.size(), 1u);
}

TEST(GpuStateStart, AVulkanOnlyInstanceWithoutASurfaceGivesWayToANewDefaultOne) {
    Rig rig;
    // Surfaces fail on Vulkan-only instances and work on the others, which forces the start to
    // change instance midway.
    rig.script.surface_fails = [](const gpu::InstanceOptions& options) { return options.vulkan_only; };
    rig.resume();
    ASSERT_TRUE(rig.gpu);
    EXPECT_EQ(rig.lines_with("surface fails"), std::vector<std::string>{"surface fails on instance 2"});
    // Instance 1 gets a surface, instance 2 is the one that fails, and instance 3 takes over. All
    // of this happens for window 1, so no second window is opened.
    EXPECT_EQ(rig.lines_with("surface on instance"),
              (std::vector<std::string>{"surface on instance 1 for window 1", "surface on instance 3 for window 1"}));
    EXPECT_TRUE(rig.gpu->instance->options().validate_indirect);
    // The window's extensions went to every instance.
    EXPECT_EQ(rig.gpu->instance->options().extensions, std::vector<std::string>{"VK_KHR_surface"});
}

TEST(GpuResize, AZeroSideOnlyMarksTheStateOthersConfigureAndReplaceTheDepthTarget) {
    Rig rig;
    rig.resume();
    ASSERT_TRUE(rig.gpu);
    // The count before the resizes, to show that a zero side causes no further configuration.
    const std::size_t configured = rig.lines_with("configure surface").size();
    resize_gpu(*rig.gpu, 0, 480);
    EXPECT_TRUE(rig.gpu->zero_size);
    EXPECT_EQ(rig.lines_with("configure surface").size(), configured);
    // The old width stays in the configuration while the state is marked zero size.
    EXPECT_EQ(rig.gpu->config.width, 800u);
    // A zero height counts as much as a zero width.
    resize_gpu(*rig.gpu, 640, 0);
    EXPECT_TRUE(rig.gpu->zero_size);
    // The first size with both sides above zero clears the mark, configures the surface again and
    // brings the depth target to the same size.
    resize_gpu(*rig.gpu, 640, 480);
    EXPECT_FALSE(rig.gpu->zero_size);
    EXPECT_EQ(rig.lines_with("configure surface").back(), "configure surface 640x480 Bgra8Unorm Fifo");
    EXPECT_EQ(rig.gpu->config.width, 640u);
    EXPECT_EQ(rig.gpu->config.height, 480u);
    EXPECT_EQ(rig.gpu->depth->texture->width, 640u);
    EXPECT_EQ(rig.gpu->depth->texture->height, 480u);
}

// Each fatal failure of the start ends the process with exit code 1 and its
// line on the standard error stream, never with an abort.
TEST(GpuStateStartDeathTest, EachFailureStopsTheProgramWithItsText) {
    // In this style the child process starts the test program anew for the death test, which
    // avoids forking while other threads may be running.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Builds the rig inside the statement under test, so it lives in the child process that is
    // expected to exit. Each case changes one thing and leaves the rest able to start.
    const auto run = [](auto&& script_change) {
        Rig rig;
        script_change(rig);
        rig.resume();
    };
    // The patterns are anchored at both ends, so any extra output on the error stream also fails
    // the case.
    EXPECT_EXIT(run([](Rig& r) { r.windows.failure = "no display here"; }), testing::ExitedWithCode(1),
                "^create window: no display here\n$");
    // The reverse of the fallback test above: surfaces fail on the default instances, and a
    // Vulkan-only one working does not save the start.
    EXPECT_EXIT(run([](Rig& r) {
                    r.script.surface_fails = [](const gpu::InstanceOptions& options) { return !options.vulkan_only; };
                }),
                testing::ExitedWithCode(1), "^create surface: no surface\n$");
    // When no instance can be made, the failure is still reported under "create surface", with its
    // own reason.
    EXPECT_EXIT(run([](Rig& r) { r.script.instance_fails = [](const gpu::InstanceOptions&) { return true; }; }),
                testing::ExitedWithCode(1), "^create surface: no instance\n$");
    EXPECT_EXIT(run([](Rig& r) { r.script.device_error = "out of devices"; }), testing::ExitedWithCode(1),
                "^GPU device: out of devices\n$");
    // No adapter is reported with the same "GPU device" prefix as a device that fails.
    EXPECT_EXIT(run([](Rig& r) { r.script.adapter_for = nullptr; }), testing::ExitedWithCode(1),
                "^GPU device: no adapter\n$");
    // A surface that offers no formats leaves nothing to configure, and its message carries no
    // further reason.
    EXPECT_EXIT(run([](Rig& r) { r.script.surface_formats.clear(); }), testing::ExitedWithCode(1),
                "^surface config\n$");
}

}  // namespace gpu_state_test
}  // namespace gw::app
