/*
 * Checks the app's start-up and resuming against a fake window system and a fake GPU, together
 * with the key-to-character mapping, the tables read from a disc and the window loop. The tests of
 * resuming call `resumed` twice on one app, which shows both what the first call makes and what
 * the second must leave alone. Table rows there build their own fakes and app, so nothing carries
 * over from one row to the next.
 */
#include "app/app.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "app/frame/level_audio.hpp"
#include "app/window/window_loop.hpp"
#include "support/app/demo_disc.hpp"
#include "support/platform/fake_gpu.hpp"
#include "support/platform/fake_window.hpp"
#include "support/platform/scripted_gamepad.hpp"

namespace gw::app {
namespace app_test {

using platform::Key;

TEST(KeyCodeToAscii, GivesTheTypedCharactersAndNoneForOtherKeys) {
    // Several of the keys without a character do print one on a keyboard, such as Semicolon, Equal
    // and the numpad's; having a printed sign is not enough to be typed here.
    const std::vector<std::pair<Key, std::optional<char>>> cases = {
        {Key::Digit0, '0'}, {Key::Digit9, '9'}, {Key::KeyA, 'a'},  {Key::KeyZ, 'z'},
        {Key::KeyM, 'm'},   {Key::Comma, ','},  {Key::Minus, '-'}, {Key::Period, '.'},
        {Key::Space, ' '},  {Key::Numpad5, std::nullopt},          {Key::Enter, std::nullopt},
        {Key::Semicolon, std::nullopt},         {Key::Unidentified, std::nullopt},
        {Key::Equal, std::nullopt},             {Key::NumpadDecimal, std::nullopt},
    };
    for (const auto& [key, ascii] : cases) EXPECT_EQ(key_code_to_ascii(key), ascii) << platform::key_name(key);
}

TEST(App, TakesItsStartThenItsLastFrameFromTheClock) {
    std::vector<Instant> ticks = {Instant(std::chrono::seconds(7)), Instant(std::chrono::seconds(9)),
                                  Instant(std::chrono::seconds(12))};
    std::size_t asked = 0;
    // The app keeps this clock, which refers to `ticks` and `asked`, so both must outlive it. `at`
    // throws on a fourth reading, so an extra one cannot pass unnoticed.
    const App app([&] { return ticks.at(asked++); });
    // Construction reads the clock exactly twice: 7 s becomes the start and 9 s the last frame,
    // leaving 12 s for the call below.
    EXPECT_EQ(asked, 2u);
    EXPECT_EQ(app.started_at, ticks[0]);
    EXPECT_EQ(app.last_frame, ticks[1]);
    // Every later instant of the frame comes from the same clock.
    EXPECT_EQ(app.monotonic_clock(), ticks[2]);
    EXPECT_EQ(app.difficulty, 1u);
    EXPECT_FALSE(app.scene);
}

TEST(App, HasNoSoundWithoutALevelOrWithSilentGameAudio) {
    App app;
    EXPECT_EQ(app.sound(), nullptr);
    app.scene.emplace();
    EXPECT_EQ(app.sound(), nullptr);  // no game audio started
    LevelAudio silent;
    // The scene holds a plain pointer to audio that the test owns; the move below must carry over
    // that same address.
    app.scene->game_audio = &silent;
    EXPECT_EQ(app.sound(), nullptr);  // started without a level bank
    App moved = std::move(app);
    EXPECT_EQ(moved.scene->game_audio, &silent);
}

TEST(App, ResumingReadsTheGamepadWhenTheWindowOffersAReaderAndTheStickTableExists) {
    struct Row {
        bool reader, stick_table;
        int asks;  // of the window system, over two resumes
    };
    // Without a reader the app still has no gamepad after the first resume and asks again, so 2.
    // Without the stick table it never asks, so 0. Once a reader is held, the second resume does
    // not ask, so 1.
    for (const Row row : {Row{false, true, 2}, Row{true, false, 0}, Row{true, true, 1}}) {
        SCOPED_TRACE(fmt::format("reader {} table {}", row.reader, row.stick_table));
        test::FakeGpu fake(test::fake_script([](int, const gpu::InstanceOptions&) {
            return std::optional(test::fake_adapter("Fake GPU", gpu::Backend::Vulkan));
        }));
        test::FakeWindowSystem windows;
        if (row.reader)
            windows.gamepad = [] {
                auto pad = std::make_unique<test::ScriptedGamepad>();
                pad->events = {platform::PadEvent::connected(),
                               platform::PadEvent::button_pressed(platform::PadButton::South)};
                return pad;
            };
        App app;
        if (row.stick_table) app.exe_tables.stick_mapping = StickResponse{};
        app.resumed(windows, fake.maker());
        app.resumed(windows, fake.maker());
        EXPECT_EQ(windows.gamepad_asks, row.asks);
        ASSERT_EQ(app.gamepad.has_value(), row.reader && row.stick_table);
        if (app.gamepad) {
            // The South press of the script arrives as bit 0x0040 once the app has read the pad.
            EXPECT_EQ(app.gamepad->take_new_buttons(), 0x0040);
        }
    }
}

TEST(App, ResumingMakesTheGameWindowOnceWithTheRecordsOptions) {
    struct Row {
        bool fps, no_tex, no_fog;
        gpu::PresentMode mode;
    };
    // The rows take opposite values for textures and fog, so swapping the two options would fail.
    const Row rows[] = {{false, true, false, gpu::PresentMode::Fifo}, {true, false, true, gpu::PresentMode::Immediate}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.fps);
        test::FakeGpuScript script = test::fake_script([](int, const gpu::InstanceOptions&) {
            return std::optional(test::fake_adapter("Fake GPU", gpu::Backend::Vulkan));
        });
        // Both modes are on offer, so the one chosen reflects the frame rate option and not a lack
        // of choice.
        script.present_modes = {gpu::PresentMode::Fifo, gpu::PresentMode::Immediate};
        test::FakeGpu fake(script);
        test::FakeWindowSystem windows;
        App app;
        app.fps_option = {row.fps, 30.0f};
        app.no_tex = row.no_tex;
        app.no_fog = row.no_fog;
        app.scene.emplace();
        app.resumed(windows, fake.maker());
        ASSERT_TRUE(app.gpu);
        // Kept as a bare address only to show that the second resume leaves the same renderer in
        // place.
        const render::Renderer* renderer = app.gpu->renderer.get();
        EXPECT_EQ(renderer->options.notex, row.no_tex);
        EXPECT_EQ(renderer->options.nofog, row.no_fog);
        EXPECT_EQ(app.gpu->surface->present_mode(), row.mode);
        app.resumed(windows, fake.maker());
        EXPECT_EQ(app.gpu->renderer.get(), renderer);
        EXPECT_EQ(windows.windows.size(), 1u);
    }
}

TEST(ActionElfTables, ReadsTheTunablesAndTheStickCurveOrLeavesThemAbsent) {
    test::TempDir dir;
    const ActionElfTables demo = load_action_elf_tables(test::write_demo_disc(dir));
    EXPECT_TRUE(demo.tuning);
    EXPECT_TRUE(demo.guard_types);
    EXPECT_TRUE(demo.stick_mapping);

    test::DemoDiscParts no_exe = test::demo_disc_parts();
    no_exe.executable = false;
    const std::filesystem::path bare = test::write_demo_disc(dir, no_exe, "bare.iso");
    // A disc without its executable, a path with no file and a file that is no disc must all end
    // alike: empty tables and no exception.
    for (const std::filesystem::path& path : {bare, dir.path() / "missing.iso", dir.write_text("junk.iso", "junk")}) {
        SCOPED_TRACE(path.filename().string());
        const ActionElfTables none = load_action_elf_tables(path);
        EXPECT_FALSE(none.tuning);
        EXPECT_FALSE(none.guard_types);
        EXPECT_FALSE(none.stick_mapping);
    }
}

TEST(WindowLoop, IsMadeOncePerProcess) {
    const std::expected<WindowLoop, Error> first = create_window_loop();
    const std::expected<WindowLoop, Error> second = create_window_loop();
    // Holds whether or not the first call succeeded: even a failed attempt uses up the one
    // allowed.
    ASSERT_FALSE(second);
    EXPECT_EQ(second.error().message(), "the event loop can be created only once per process");
    // The first call may fail, for instance on a machine without a display, and the test accepts
    // that.
    if (first) {
        EXPECT_TRUE(first->windows);
    }
}

}  // namespace app_test
}  // namespace gw::app
