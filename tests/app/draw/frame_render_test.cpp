// The window's frame on the fake GPU: what each outcome of the surface's
// acquire asks of the GPU and the window, the test requests served without a
// GPU, and the frame's small calculations.
#include "app/draw/frame_render.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>

#include "app/app.hpp"
#include "app/draw/frame_requests.hpp"
#include "app/draw/gpu_state.hpp"
#include "app/reports/player_report.hpp"
#include "render/readback.hpp"
#include "support/app/app_kit.hpp"
#include "support/app/fake_dev_window.hpp"
#include "support/app/hand_frame_clock.hpp"
#include "support/app/screen_layers_kit.hpp"
#include "support/platform/fake_gpu.hpp"
#include "support/platform/fake_window.hpp"
#include "support/scoped_variable.hpp"
#include "support/temp_dir.hpp"

namespace gw::app {
namespace frame_render_test {

using gpu::AcquireError;

// Starts an App on a scripted fake GPU and window, so that a test can call app.render and read
// back what the frame asked for. The acquire callback holds `this` and reads first_acquire at each
// call, so a test can change the outcome between frames. For the same reason the rig must stay
// where it was built: in a copy or a moved rig the callback would still point at the old one.
struct FrameRig {
    // Shared because the script's callback keeps its own copy of the pointer; writing through it
    // changes what the next surface creation does.
    std::shared_ptr<bool> surfaces_fail = std::make_shared<bool>(false);
    // Empty means that each acquire gives a good frame. A value replaces the answer to acquire
    // number 1 only; inside it, true is a suboptimal frame and false a normal one.
    std::optional<std::expected<bool, AcquireError>> first_acquire;
    test::FakeGpuScript script;
    std::optional<test::FakeGpu> fake;
    test::FakeWindowSystem windows;
    App app;
    std::size_t started = 0;

    // `level`: the App holds that level of the scene kits and the renderer is built from it.
    explicit FrameRig(std::optional<std::expected<bool, AcquireError>> outcome,
                      std::optional<test::RegressionLevel> level = std::nullopt)
        : first_acquire(outcome) {
        // The scene has to be in place before resume_gpu_state runs, because the start below takes
        // a pointer to it.
        if (level) {
            app.scene.emplace();
            app.scene->scene = test::build_regression_match(*level);
            app.level_id = level->tables.level_id;
        }
        script = test::fake_script([](int, const gpu::InstanceOptions&) {
            return std::optional(test::fake_adapter("Fake GPU", gpu::Backend::Vulkan));
        });
        script.surface_fails = [fails = surfaces_fail](const gpu::InstanceOptions&) { return *fails; };
        script.acquire_outcome = [this](int n) -> std::expected<bool, AcquireError> {
            if (n == 1 && first_acquire) return *first_acquire;
            return false;
        };
        fake.emplace(script);
        GpuStart start;
        start.windows = &windows;
        start.make = fake->maker();
        if (app.scene) start.scene = &app.scene->scene;
        resume_gpu_state(app.gpu, start);
        // The start logs GPU events of its own; their count is kept so that events() returns only
        // what came later.
        started = fake->log().events.size();
        // Cleared so that a redraw flag seen after a frame was set by that frame and not by the
        // start.
        windows.windows.back()->redraw = false;
    }
    // The GPU events since the start.
    std::vector<std::string> events() {
        const std::vector<std::string>& all = fake->log().events;
        return {all.begin() + static_cast<std::ptrdiff_t>(started), all.end()};
    }
};

// Runs one frame per acquire outcome, each on a fresh rig. Only the two outcomes that give a
// texture present, count the frame and serve the spot request. Outdated configures the same
// surface again, Lost replaces it first, and the other errors make no further surface call. The
// next redraw is asked for in each case, since a window that stopped asking would stay frozen
// after one bad acquire.
TEST(FrameRenderAcquire, EachOutcomeMakesItsGpuCallsWritesItsLineAndAsksForTheNextFrame) {
    struct Case {
        const char* name;
        std::optional<std::expected<bool, AcquireError>> outcome;
        bool surfaces_fail;
        std::vector<std::string> events;
        std::string line;
        bool counted;
    };
    const std::vector<Case> cases = {
        {"frame", std::expected<bool, AcquireError>(false), false, {"acquire 1", "present"}, "", true},
        {"suboptimal", std::expected<bool, AcquireError>(true), false, {"acquire 1", "present"}, "", true},
        {"outdated", std::unexpected(AcquireError::Outdated), false, {"acquire 1", "configure surface"}, "", false},
        {"lost",
         std::unexpected(AcquireError::Lost),
         false,
         {"acquire 1", "release surface", "surface on", "configure surface"},
         "",
         false},
        {"lost for good",
         std::unexpected(AcquireError::Lost),
         true,
         {"acquire 1", "release surface", "surface fails"},
         " surface lost and not recreated: no surface\n",
         false},
        {"timeout", std::unexpected(AcquireError::Timeout), false, {"acquire 1"}, "", false},
        {"occluded", std::unexpected(AcquireError::Occluded), false, {"acquire 1"}, "", false},
        {"other", std::unexpected(AcquireError::Other), false, {"acquire 1"}, "", false},
    };
    test::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The rig is built while surfaces still succeed, because its start needs one; the failure
        // is switched on afterwards and so meets only the attempt to replace the lost surface.
        FrameRig rig(c.outcome);
        *rig.surfaces_fail = c.surfaces_fail;
        const std::filesystem::path shot = dir.path() / (std::string(c.name) + ".png");
        rig.app.spot_request = shot;
        testing::internal::CaptureStderr();
        rig.app.render(0.016f);
        const std::string err = testing::internal::GetCapturedStderr();
        std::vector<std::string> kinds;
        // Keeps the events that begin with one of the listed names, in the order they happened.
        // Other GPU events are dropped, so the expected lists need not name them.
        for (const std::string& e : rig.events()) {
            for (const char* k : {"acquire 1", "present", "configure surface", "release surface", "surface on",
                                  "surface fails"})
                if (e.rfind(k, 0) == 0) kinds.push_back(k);
        }
        EXPECT_EQ(kinds, c.events);
        // The comparison runs from the surface message to the end of the captured text: output
        // before the message is ignored, but a second message after it would fail the case.
        EXPECT_EQ(err.find("surface lost") == std::string::npos ? "" : err.substr(err.find(" surface lost")), c.line);
        EXPECT_TRUE(rig.windows.windows.back()->redraw);
        EXPECT_EQ(rig.app.frame_timing.fps.frames, c.counted ? 1u : 0u);
        // The spot request waits for a frame that is drawn.
        EXPECT_EQ(rig.app.spot_request.has_value(), !c.counted);
        // The picture is written by a background writer, so without this join the file could be
        // missing or half written when it is looked for.
        render::join_screenshot_writers();
        ASSERT_EQ(std::filesystem::exists(shot), c.counted);
        if (c.counted) {
            // The picture has the window's size: the PNG header's big-endian width and height.
            std::ifstream in(shot, std::ios::binary);
            const std::vector<unsigned char> png{std::istreambuf_iterator<char>(in), {}};
            // A PNG has an 8-byte signature, then the 4-byte length and 4-byte type of its header
            // chunk, so the width is at byte 16 and the height at byte 20. The size check keeps
            // both reads inside the data.
            ASSERT_GT(png.size(), 24u);
            auto be = [&](std::size_t at) {
                // Bytes 0, 0, 5, 0 give 5 << 8 = 1280. The bytes are widened to 32 unsigned bits
                // before the shift, as a plain int could overflow at << 24.
                return std::uint32_t{png[at]} << 24 | std::uint32_t{png[at + 1]} << 16 |
                       std::uint32_t{png[at + 2]} << 8 | png[at + 3];
            };
            EXPECT_EQ(be(16), rig.app.gpu->config.width);
            EXPECT_EQ(be(20), rig.app.gpu->config.height);
        }
    }
}

// The first frame loses the surface and cannot replace it; the second tries again and writes the
// same line once more. The third gets a surface but still counts no frame, so drawing resumes only
// on the fourth.
TEST(FrameRenderAcquire, ALostSurfaceIsTriedAgainOnTheNextFrameAndThenDraws) {
    FrameRig rig(std::unexpected(AcquireError::Lost));
    *rig.surfaces_fail = true;
    testing::internal::CaptureStderr();
    rig.app.render(0.016f);
    rig.app.render(0.016f);
    *rig.surfaces_fail = false;
    rig.first_acquire.reset();  // the new surface gives frames
    rig.app.render(0.016f);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, std::string(" surface lost and not recreated: no surface\n") +
                       " surface lost and not recreated: no surface\n");
    EXPECT_EQ(rig.app.frame_timing.fps.frames, 0u);
    rig.app.render(0.016f);
    EXPECT_EQ(rig.app.frame_timing.fps.frames, 1u);
}

// Even with nothing to draw the frame must ask for a redraw, or no later frame would come to
// notice that the window has a size again.
TEST(FrameRenderAcquire, AMinimisedWindowCostsNoGpuCall) {
    FrameRig rig(std::nullopt);
    rig.app.gpu->zero_size = true;
    rig.app.render(0.016f);
    EXPECT_TRUE(rig.events().empty());
    EXPECT_TRUE(rig.windows.windows.back()->redraw);
}

// The limit is inclusive and counts from the last refresh, not from a fixed grid. With the refresh
// at -1 ms, the frame at 159 is exactly 160 ms later and redraws; the next ones are then due at
// 319 and 479, while 478 is 1 ms early.
TEST(FrameRenderAfterTheFrame, RedrawsTheDeveloperWindowAtMostEvery160Ms) {
    FrameRig rig(std::nullopt);
    test::HandFrameClock clock;
    rig.app.frame_render.timing.clock = &clock;
    rig.app.frame_render.timing.fpslog_on = [] { return false; };
    std::vector<int> redrawn;
    auto dev = std::make_unique<test::FakeDevWindow>(7);
    // The App takes ownership below, so this plain pointer is valid only as long as rig.app keeps
    // the window.
    test::FakeDevWindow* seen = dev.get();
    rig.app.dev_window = std::move(dev);
    // Made just before the first frame: its refresh time is its creation.
    seen->last_refresh = FrameInstant{std::chrono::seconds(500)} - std::chrono::milliseconds(1);
    for (const int ms : {0, 100, 159, 160, 200, 319, 321, 478, 479}) {
        clock.t = FrameInstant{std::chrono::seconds(500)} + std::chrono::milliseconds(ms);
        seen->own->redraw = false;
        rig.app.render(0.016f);
        if (seen->own->redraw) redrawn.push_back(ms);
    }
    EXPECT_EQ(redrawn, (std::vector<int>{159, 319, 479}));
}

TEST(FrameRenderAfterTheFrame, TheFpsLineCountsASecondOfDrawnFramesAndTheFramesThatTicked) {
    FrameRig rig(std::nullopt, test::mission_level());
    test::HandFrameClock clock;
    FrameProfile profile;
    FpsLog log;
    std::atomic<std::uint32_t> captures{0};
    std::vector<std::string> lines;
    FrameTimingServices& t = rig.app.frame_render.timing;
    t.clock = &clock;
    t.profile = &profile;
    t.log = &log;
    // Writing the line empties the counter it is given. A local one keeps the program-wide capture
    // count, which this test reads as a difference, from being reset.
    t.captures = &captures;
    t.fpslog_on = [] { return true; };
    t.write_line = [&](std::string line) { lines.push_back(std::move(line)); };
    // The first frame is measured from here, so it too is 16.67 ms long and does not spoil the
    // average.
    rig.app.frame_timing.frame_start = clock.t;
    // 61 frames 1/60 s apart, every third one after a tick; the first
    // frame captures because no palette exists yet.
    const std::uint32_t before = palette_capture_counter().load();
    for (int f = 0; f <= 60; ++f) {
        // The window opens at the end of the first frame, and 60 more steps of 16,667 µs make
        // 1,000.02 ms, just over the second. With 16,666 µs they would make 999.96 ms and the line
        // would not come at frame 61.
        clock.t += std::chrono::microseconds(16667);
        rig.app.clocks.ticked_this_frame = f % 3 == 2;
        rig.app.render(0.016f);
    }
    // Frames 2, 5, … 59 tick, which makes 20 captures, and frame 0 adds one without a tick. The
    // counter is shared by the whole process, hence the difference from its earlier value.
    EXPECT_EQ(palette_capture_counter().load() - before, 1u + 20u);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("[fps] 61 frames, avg 16.67 ms", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find("| palette build avg"), std::string::npos);
    // Another frame starts the next second's window.
    clock.t += std::chrono::microseconds(16667);
    rig.app.render(0.016f);
    EXPECT_EQ(lines.size(), 1u);
}

// A frame that times out must leave the screen layers alone: the hook for the fps display is not
// called, and the front end's view height keeps its initial 0 instead of taking the surface's
// height.
TEST(FrameRenderCover, OnlyAFrameWithASurfaceTextureBuildsTheCover) {
    for (const bool acquired : {true, false}) {
        SCOPED_TRACE(acquired);
        std::optional<std::expected<bool, AcquireError>> outcome;
        if (!acquired) outcome = std::unexpected(AcquireError::Timeout);
        FrameRig rig(outcome, test::mission_level());
        int fps_drawn = 0;
        rig.app.screen_layers.draw_fps = [&](App&, float, float) {
            ++fps_drawn;
            return test::marked_list(test::MARK_FPS);
        };
        rig.app.frame_timing.fps.value = 30.0f;
        rig.app.front_end = test::front_end_on(ui::Page::Pause);
        rig.app.render(0.016f);
        EXPECT_EQ(fps_drawn, acquired ? 1 : 0);
        EXPECT_EQ(rig.app.front_end->view_height, acquired ? static_cast<float>(rig.app.gpu->config.height) : 0.0f);
    }
}

// Both requests are process-wide flags and the App has no GPU or scene, so render has to clear
// them itself. The order is read from the positions of the two messages in the captured text.
TEST(FrameRenderRequests, WithoutAGpuTheCaptureIsServedBeforeTheReport) {
    test::TempDir dir;
    // Both folders point into the temporary directory, so that the test does not depend on the
    // user's own files there.
    test::ScopedVariable config{"GW_CONFIG_DIR", dir.path().c_str()};
    test::ScopedVariable cache{"XDG_CACHE_HOME", dir.path().c_str()};
    test::ScopedVariable rerender{"GW_SHOT_RERENDER", nullptr};
    App app;
    CAPTURE_REQUEST = true;
    report_requested = true;
    testing::internal::CaptureStderr();
    app.render(0.016f);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(CAPTURE_REQUEST);
    EXPECT_FALSE(report_requested);
    const std::size_t spot = err.find("[spot] screenshot failed: no scene to draw");
    const std::size_t report = err.find("\r[bug-report] ");
    ASSERT_NE(spot, std::string::npos) << err;
    ASSERT_NE(report, std::string::npos) << err;
    EXPECT_LT(spot, report);
}

// The free space is split evenly: 4:3 on 1920 × 1080 is 1440 wide, leaving (1920 - 1440) / 2 = 240
// on each side, and 16:9 on 800 × 600 is 450 high, leaving 75 above and below. An aspect of zero
// or less means no bars, and the surface's own ratio is returned.
TEST(FrameLetterbox, PillarboxesWideSurfacesAndBarsNarrowOnesCentred) {
    struct Case {
        float w, h, aspect;
        render::Viewport viewport;
        float drawn;
    };
    const std::vector<Case> cases = {
        {1920, 1080, WIDE_ASPECT, {0, 0, 1920, 1080.0f}, WIDE_ASPECT},
        {1920, 1080, NARROW_ASPECT, {240.0f, 0, 1440.0f, 1080}, NARROW_ASPECT},
        {800, 600, WIDE_ASPECT, {0, 75.0f, 800, 450.0f}, WIDE_ASPECT},
        {800, 600, 0.0f, {0, 0, 800, 600}, 4.0f / 3.0f},
        {800, 600, -2.0f, {0, 0, 800, 600}, 4.0f / 3.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " at " << c.aspect);
        const LetterboxFrame f = letterbox_frame(c.w, c.h, c.aspect);
        EXPECT_NEAR(f.viewport.x, c.viewport.x, 0.01f);
        EXPECT_NEAR(f.viewport.y, c.viewport.y, 0.01f);
        EXPECT_NEAR(f.viewport.width, c.viewport.width, 0.01f);
        EXPECT_NEAR(f.viewport.height, c.viewport.height, 0.01f);
        EXPECT_EQ(f.aspect, c.drawn);
    }
}

TEST(FrameCamera, UpIsUnitOrZeroWhenTheBasisDegenerates) {
    const std::array<Vec3, 2> level = camera_basis(0.0f, 0.0f);
    EXPECT_EQ(level[0], (Vec3{-1.0f, 0.0f, 0.0f}));
    EXPECT_EQ(level[1], (Vec3{0.0f, 1.0f, 0.0f}));  // right × forward of a level camera looking down +z
    const std::array<Vec3, 2> tilted = camera_basis(0.7f, 0.4f);
    EXPECT_NEAR(std::hypot(tilted[1].x, tilted[1].y, tilted[1].z), 1.0f, 1e-6f);
    // NaN never compares equal, so matching the zero vector also proves that no NaN got through
    // into the up vector.
    const std::array<Vec3, 2> broken = camera_basis(0.0f, std::nanf(""));
    EXPECT_EQ(broken[1], Vec3{});
}

// Each row changes one thing in a fresh App. The environment variable counts by being set at all:
// empty and "0" switch interpolation off just as another value would. A developer panel alone does
// not, because its own switch starts on.
TEST(FrameInterpolation, IsOffForEachOfItsSwitches) {
    struct Case {
        const char* name;
        std::function<void(App&)> setup;
        const char* noninterp;  // GW_NOINTERP's value, or unset
        bool on;
    };
    const std::vector<Case> cases = {
        {"running", [](App&) {}, nullptr, true},
        {"GW_NOINTERP empty", [](App&) {}, "", false},
        {"GW_NOINTERP 0", [](App&) {}, "0", false},
        {"developer pause", [](App& a) { a.input.dev_pause = true; }, nullptr, false},
        {"free camera", [](App& a) { a.input.noclip = true; }, nullptr, false},
        {"no simulation", [](App& a) { a.scene->scene.sim.reset(); }, nullptr, false},
        {"no level", [](App& a) { a.scene.reset(); }, nullptr, false},
        {"panel with the switch on", [](App& a) { a.dev_panel = std::make_unique<DevState>(); }, nullptr, true},
        {"panel with the switch off",
         [](App& a) {
             a.dev_panel = std::make_unique<DevState>();
             a.dev_panel->interpolation = false;
         },
         nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::AppKit kit;
        c.setup(kit.app);
        // A null value unsets the variable for the row, so a GW_NOINTERP in the caller's
        // environment cannot change the result.
        test::ScopedVariable noninterp{"GW_NOINTERP", c.noninterp};
        EXPECT_EQ(interpolation_on(kit.app), c.on);
    }
}

// Converting a double that is NaN or outside the target's range to an integer is undefined in C++,
// so these inputs need fixed answers: negative and NaN give 0, and anything past the top gives
// 0xFFFFFFFF. In range the fraction is cut off, so 41.99 is tick 41.
TEST(FrameTick, ClampsAndTruncatesTheClock) {
    const std::vector<std::pair<double, std::uint32_t>> cases = {
        {0.0, 0u}, {-3.5, 0u}, {std::nan(""), 0u}, {41.99, 41u}, {4294967295.5, 0xFFFFFFFFu}, {1e12, 0xFFFFFFFFu}};
    for (const auto& [clock, tick] : cases) EXPECT_EQ(frame_tick(clock), tick) << clock;
}

}  // namespace frame_render_test
}  // namespace gw::app
