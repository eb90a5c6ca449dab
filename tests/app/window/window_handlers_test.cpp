// The game window's handlers driven with made-up events: no SDL, no display.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "app/draw/display_settings.hpp"
#include "app/window/window_loop.hpp"
#include "support/app/app_kit.hpp"
#include "support/app/fake_dev_window.hpp"
#include "support/platform/fake_window.hpp"
#include "support/temp_dir.hpp"
#include "support/ui/action_marks.hpp"

namespace gw::app {
namespace window_handlers_test {

using platform::MouseButton;

// Feeds hand-built window and device events to the app and compares the state they leave behind:
// input fields, the front end's cursor and action marks, the developer window, the settings file.
// Most tests set the starting state directly on a rig or an AppKit, send one event through
// window_event or device_event, and read the fields afterwards; the tables build a fresh one for
// each case, so nothing carries over between rows. The window id decides who handles a window
// event: GAME goes to the game window, another id to the developer window. The WindowLoop tests go
// one level up, with window_loop_turn taking the events from a fake window system and the test
// moving the clock by hand.
constexpr platform::WindowId GAME = 1;

// A front end over no level, the surface at the given size.
struct FrontEndRig {
    test::AppKit k{std::nullopt};
    // Stays null when the rig is built without a window; tests that look at it need with_gpu.
    std::shared_ptr<test::FakeWindow> window;

    // Without with_gpu the width and height are not used and the app is left with no window to
    // measure a pointer against.
    explicit FrontEndRig(std::uint32_t w = 800, std::uint32_t h = 600, bool with_gpu = true) {
        k.app.front_end.emplace();
        k.app.front_end->flow.states = {1};
        test::ready_for_marks(*k.app.front_end);
        if (with_gpu) {
            // This comes before the gpu lines below, which need the gpu to be there. The window
            // and the surface configuration are then given one size, so a handler gets the same
            // answer from either.
            window = k.give_window(false, false);
            window->size = {w, h};
            k.app.gpu->config.width = w;
            k.app.gpu->config.height = h;
        }
    }
    void event(const platform::WindowEventKind& e) { k.app.window_event(GAME, e); }
    // The mark of the action a page took.
    std::vector<std::string> seen() {
        // Holds one mark at most. It is empty both when no action was taken and when the front end
        // is gone, so an empty result alone does not tell the two apart.
        std::vector<std::string> out;
        if (!k.app.front_end) return out;
        if (auto mark = test::action_mark(*k.app.front_end, k.app.pending_level.has_value())) out.push_back(*mark);
        return out;
    }
};

// A file that cannot be opened reads as an empty string, so a missing file shows up as a text
// mismatch in the caller and not as an error here.
std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Sets GW_CONFIG_DIR for the test's life.
struct ConfigDir {
    test::TempDir dir;
    explicit ConfigDir() { setenv("GW_CONFIG_DIR", dir.path().c_str(), 1); }
    ~ConfigDir() { unsetenv("GW_CONFIG_DIR"); }
    std::filesystem::path toml() const { return dir.path() / "display.toml"; }
};

TEST(WindowHandlers, PointerMapsIntoTheCentredFourByThreePage) {
    struct Case {
        std::uint32_t w, h;
        double x, y;
        float mx, my;
    };
    // At 1600 x 900 the page is 1200 x 900, which leaves bars of (1600 - 1200) / 2 = 200 pixels; x
    // = 800 then gives (800 - 200) * 640 / 1200 = 320. At 1024 x 1024 the page is 1024 x 768 with
    // bars of 128 above and below. The results are in the page's own 640 x 480 units, whatever the
    // window's size.
    const Case cases[] = {
        {1600, 900, 200, 0, 0, 0},        // pillarboxed: the left bar ends at 200
        {1600, 900, 1400, 900, 640, 480},
        {1600, 900, 800, 450, 320, 240},
        {1024, 1024, 512, 128, 320, 0},   // letterboxed: the top bar ends at 128
        {1024, 1024, 1024, 896, 640, 480},
        {640, 480, 320, 240, 320, 240},   // exactly 4:3
        {800, 0, 400, 0, 320, 0},         // no height: taken as one pixel
    };
    for (const Case& c : cases) {
        FrontEndRig rig(c.w, c.h);
        rig.event(platform::WindowPointerMoved{c.x, c.y});
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " at " << c.x << "," << c.y);
        EXPECT_TRUE(rig.k.app.input.menu_cursor_valid);
        EXPECT_NEAR(rig.k.app.input.menu_cursor[0], c.mx, 0.01);
        EXPECT_NEAR(rig.k.app.input.menu_cursor[1], c.my, 0.01);
    }
}

// The pointer over the mission list's row below the cursor selects it; a
// click there only moves the cursor, a click on the cursor's row accepts it.
TEST(WindowHandlers, PointerAndClickOverTheMissionList) {
    // At 640 x 480 there are no bars and the scale is one, so the window positions below are page
    // positions as well.
    FrontEndRig hover(640, 480);
    hover.event(platform::WindowPointerMoved{400, 210});
    EXPECT_EQ(hover.k.app.front_end->cursor, 6u);
    EXPECT_EQ(hover.k.app.front_end->hover, 6u);
    // Hovering selects the row but must not open anything.
    EXPECT_EQ(hover.k.app.front_end->pending_page, ui::NO_PENDING_PAGE);
    hover.event(platform::WindowPointerMoved{289, 240});  // left of the rows: nothing
    EXPECT_EQ(hover.k.app.front_end->cursor, 6u);
    // Leaving the rows clears the hover only; the cursor stays on the last row it reached.
    EXPECT_FALSE(hover.k.app.front_end->hover);

    FrontEndRig click(640, 480);
    // The position is written directly, with no move event. A move would already have put the
    // cursor on row 6, and the click would then accept the row where this test wants it only
    // selected.
    click.k.app.input.menu_cursor_valid = true;
    click.k.app.input.menu_cursor = {400, 210};
    click.event(platform::WindowMouseButton{MouseButton::Left, true});
    EXPECT_EQ(click.k.app.front_end->cursor, 6u);
    EXPECT_EQ(click.seen(), std::vector<std::string>{});  // no action reached the page
}

// A window of 800 x 450 points drawn at 1600 x 900 pixels: the desktop's
// positions are points, the page is laid out on the pixels.
TEST(WindowHandlers, PointerOnADoubleDensityWindowMapsByItsPixels) {
    struct Case {
        int px, py;  // the desktop's position, in points
        float mx, my;
    };
    const Case cases[] = {
        {100, 0, 0, 0},  // the left bar ends at 100 points, 200 pixels
        {400, 225, 320, 240},
        {700, 450, 640, 480},
        {250, 112, 160, 119.47f},
    };
    // The scale is pixels over points, 1600 / 800 = 2. A width of zero points gives 1 and no
    // division by zero.
    const double scale = platform::pixels_per_point(800, 1600);
    EXPECT_EQ(scale, 2.0);
    EXPECT_EQ(platform::pixels_per_point(0, 1600), 1.0);  // no size yet: taken as is
    for (const Case& c : cases) {
        FrontEndRig rig(1600, 900);
        // The event carries pixels, so the conversion happens before it is sent. Point (250, 112)
        // becomes pixel (500, 224), and on the page (500 - 200) * 640 / 1200 = 160 and 224 * 480 /
        // 900 = 119.47.
        rig.event(platform::WindowPointerMoved{c.px * scale, c.py * scale});
        SCOPED_TRACE(testing::Message() << "at " << c.px << "," << c.py << " points");
        EXPECT_TRUE(rig.k.app.input.menu_cursor_valid);
        EXPECT_NEAR(rig.k.app.input.menu_cursor[0], c.mx, 0.01);
        EXPECT_NEAR(rig.k.app.input.menu_cursor[1], c.my, 0.01);
    }
}

TEST(WindowHandlers, PointerWithoutAWindowInvalidatesTheMenuCursor) {
    FrontEndRig rig(0, 0, false);
    // Set to true first, so that the check below sees the handler clear the flag and not merely
    // its starting value.
    rig.k.app.input.menu_cursor_valid = true;
    rig.event(platform::WindowPointerMoved{10, 10});
    EXPECT_FALSE(rig.k.app.input.menu_cursor_valid);
}

TEST(WindowHandlers, PointerOverAnOpenPanelMovesItsCursorNotTheMenu) {
    FrontEndRig rig(800, 600);
    rig.k.app.dev_panel = std::make_unique<DevState>();
    rig.k.app.dev_panel->open = true;
    rig.event(platform::WindowPointerMoved{400, 150});
    // The panel's pointer runs from -1 to 1 with y growing upward: 400 of 800 is the middle, 0,
    // and 150 of 600 is a quarter of the way down, 1 - 2 * 0.25 = 0.5.
    EXPECT_FLOAT_EQ(rig.k.app.dev_panel->pointer[0], 0.0f);
    EXPECT_FLOAT_EQ(rig.k.app.dev_panel->pointer[1], 0.5f);
    // While the panel is open it takes the pointer, so the menu behind it must not gain a valid
    // cursor that a later click would use.
    EXPECT_FALSE(rig.k.app.input.menu_cursor_valid);
}

TEST(WindowHandlers, ButtonsOverTheFrontEnd) {
    struct Case {
        const char* name;
        MouseButton button;
        bool pressed;
        bool cursor_valid;
        // The marks that seen() should return; an empty list means the event reached the page as
        // no action.
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {"right press is Back", MouseButton::Right, true, true, {"input 3"}},
        {"right release", MouseButton::Right, false, true, {}},
        {"left press clicks at the cursor", MouseButton::Left, true, true, {"input 2"}},
        {"left press off the page", MouseButton::Left, true, false, {}},
        {"left release", MouseButton::Left, false, true, {}},
        {"middle press", MouseButton::Middle, true, true, {}},
    };
    for (const Case& c : cases) {
        FrontEndRig rig;
        // In the "off the page" case the coordinates still lie on a row and only this flag is
        // false, so the flag, not the position, has to stop the click.
        rig.k.app.input.menu_cursor_valid = c.cursor_valid;
        rig.k.app.input.menu_cursor = {400, 190};  // the cursor's row of the mission list
        rig.event(platform::WindowMouseButton{c.button, c.pressed});
        EXPECT_EQ(rig.seen(), c.calls) << c.name;
        // A click over the front end must leave the pointer free; in a level the same left press
        // captures it.
        EXPECT_FALSE(rig.k.app.input.mouse_captured) << c.name;
    }
}

TEST(WindowHandlers, ButtonsInALevel) {
    struct Case {
        const char* name;
        bool captured;
        MouseButton button;
        bool pressed;
        bool left_held, right_held, captured_after;
    };
    // The press that captures the pointer is used up by that: left_held stays false, so the click
    // into the window is not also a held button for the game. Only presses made while already
    // captured are recorded as held.
    const Case cases[] = {
        {"a click captures", false, MouseButton::Left, true, false, false, true},
        {"a release does not", false, MouseButton::Left, false, false, false, false},
        {"right without capture", false, MouseButton::Right, true, false, false, false},
        {"left held while captured", true, MouseButton::Left, true, true, false, true},
        {"right held while captured", true, MouseButton::Right, true, false, true, true},
    };
    for (const Case& c : cases) {
        test::AppKit k;
        auto window = k.give_window(false, false);
        k.app.input.mouse_captured = c.captured;
        k.app.window_event(GAME, platform::WindowMouseButton{c.button, c.pressed});
        EXPECT_EQ(k.app.input.left_button_held, c.left_held) << c.name;
        EXPECT_EQ(k.app.input.right_button_held, c.right_held) << c.name;
        EXPECT_EQ(k.app.input.mouse_captured, c.captured_after) << c.name;
    }
}

TEST(WindowHandlers, WheelOverTheFrontEnd) {
    struct Case {
        platform::DeviceEvent event;
        std::vector<std::string> calls;
    };
    // The sign of the vertical part picks the action: positive gives "input 0", negative "input
    // 1", fractions included. Zero vertical motion and wheel events measured in pixels do nothing.
    const Case cases[] = {
        {platform::WheelLines{0, 1}, {"input 0"}},
        {platform::WheelLines{0, -2.5f}, {"input 1"}},
        {platform::WheelLines{0, 0}, {}},
        {platform::WheelLines{1, 0}, {}},  // a sideways tilt
        {platform::WheelPixels{0, 30}, {}},
    };
    for (const Case& c : cases) {
        FrontEndRig rig;
        rig.k.app.device_event(c.event);
        EXPECT_EQ(rig.seen(), c.calls);
    }
}

TEST(WindowHandlers, WheelInALevelStepsWeapons) {
    struct Case {
        const char* name;
        bool captured, noclip;
        platform::DeviceEvent event;
        std::int8_t step;
    };
    // A step needs three things at once: a captured pointer, no free camera, and a nonzero
    // vertical part counted in lines. The last four rows each take one of them away.
    const Case cases[] = {
        {"up", true, false, platform::WheelLines{0, 1}, 1},
        {"down", true, false, platform::WheelLines{0, -1}, -1},
        {"no vertical part", true, false, platform::WheelLines{3, 0}, 0},
        {"pixels", true, false, platform::WheelPixels{0, 12}, 0},
        {"not captured", false, false, platform::WheelLines{0, 1}, 0},
        {"free camera", true, true, platform::WheelLines{0, 1}, 0},
    };
    for (const Case& c : cases) {
        test::AppKit k;
        k.app.input.mouse_captured = c.captured;
        k.app.input.noclip = c.noclip;
        k.app.device_event(c.event);
        EXPECT_EQ(k.app.input.weapon_step, c.step) << c.name;
        // None of these cases has the right button held, so the wheel must not touch the zoom.
        EXPECT_EQ(k.app.input.zoom_step, 0) << c.name;
    }
}

TEST(WindowHandlers, WheelZoomsAWeaponThatZoomsWhileAiming) {
    struct Case {
        const char* name;
        bool zoom_bit;
        float factor;
        bool aiming;  // the right button held
        std::int8_t zoom, weapon;
    };
    // The first row meets all the conditions for zooming: the bit set, a factor other than one,
    // the right button held. Each later row breaks one of them, and the same wheel step then goes
    // to the weapon. One step moves the zoom or the weapon, not both.
    const Case cases[] = {
        {"a zooming weapon while aiming", true, 4.0f, true, -1, 0},
        {"not aiming: the weapon steps", true, 4.0f, false, 0, -1},
        {"no zoom bit", false, 4.0f, true, 0, -1},
        {"a factor of one does not zoom", true, 1.0f, true, 0, -1},
    };
    for (const Case& c : cases) {
        test::AppKit k;
        sim::Sim& sim = k.sim();
        if (!sim.weapons) sim.weapons.emplace();
        const std::size_t held = 3;
        // The table may be shorter than the slot used here; index 3 needs at least four records.
        if (sim.weapons->weapons.size() <= held) sim.weapons->weapons.resize(held + 1);
        // The wheel handler takes the weapon to test from the requested slot, so it has to point
        // at the record changed below.
        sim.player.weapon.requested = static_cast<std::uint8_t>(held);
        WeaponRecord& r = sim.weapons->weapons[held];
        const std::uint32_t word = c.zoom_bit ? 1u << 6 : 0u;
        // The record is addressed by byte offset: the flag word is at 0x68 and the zoom factor at
        // 0x88. Copying the four bytes avoids reading or writing them through a pointer of another
        // type.
        std::memcpy(&r[0x68], &word, 4);
        std::memcpy(&r[0x88], &c.factor, 4);
        k.app.input.mouse_captured = true;
        k.app.input.right_button_held = c.aiming;
        k.app.device_event(platform::WheelLines{0, -1});
        EXPECT_EQ(k.app.input.zoom_step, c.zoom) << c.name;
        EXPECT_EQ(k.app.input.weapon_step, c.weapon) << c.name;
    }
}

TEST(WindowHandlers, RawMotionTurnsTheViewOrTheFreeCamera) {
    {
        test::AppKit k;
        // The view zoom divides the turn: 100 counts at 0.0025 each are 0.25, and at zoom 2 that
        // leaves 0.125. Motion to the right gives a negative value. The vertical part is divided
        // by a further 1.5707964.
        k.app.scene->view_zoom = 2.0f;
        k.app.input.mouse_captured = true;
        k.app.device_event(platform::RawMotion{100, 100});
        EXPECT_FLOAT_EQ(k.app.input.look_delta[0], -0.125f);
        EXPECT_FLOAT_EQ(k.app.input.look_delta[1], -0.125f / 1.5707964f);
        EXPECT_EQ(k.app.input.free_cam_yaw, 0.0f);
    }
    {
        test::AppKit k;
        k.app.input.mouse_captured = true;
        k.app.input.noclip = true;
        k.app.device_event(platform::RawMotion{100, -1000});
        // The free camera uses the same 0.0025 per count without the zoom: 100 gives -0.25. For
        // the pitch, -1000 counts would give 2.5 and stop at 1.55; the next 2000 counts down would
        // pass -1.55 and stop there.
        EXPECT_FLOAT_EQ(k.app.input.free_cam_yaw, -0.25f);
        EXPECT_FLOAT_EQ(k.app.input.free_cam_pitch, 1.55f);  // clamped
        k.app.device_event(platform::RawMotion{0, 2000});
        EXPECT_FLOAT_EQ(k.app.input.free_cam_pitch, -1.55f);
        // Motion given to the free camera must not also be stored as a turn of the player's view.
        EXPECT_EQ(k.app.input.look_delta, (std::array<float, 2>{}));
    }
    {
        test::AppKit k(std::nullopt);  // no scene: the free camera
        k.app.input.mouse_captured = true;
        k.app.device_event(platform::RawMotion{-40, 0});
        EXPECT_FLOAT_EQ(k.app.input.free_cam_yaw, 0.1f);
    }
    {
        test::AppKit k;
        // The pointer is not captured here, so the motion is dropped.
        k.app.device_event(platform::RawMotion{100, 100});
        EXPECT_EQ(k.app.input.look_delta, (std::array<float, 2>{}));
    }
}

TEST(WindowHandlers, FocusLossFreesThePointerAndForgetsKeys) {
    test::AppKit k;
    auto window = k.give_window(false, false);
    // Goes through the app's own call and not the bare flag, so that the window is really locked
    // and the release further down can be seen on it.
    k.app.set_mouse_captured(true);
    ASSERT_EQ(window->grab, test::FakeWindow::Grab::Locked);
    k.app.input.left_button_held = k.app.input.right_button_held = true;
    k.press(platform::Key::KeyW);
    // Gaining focus must change nothing; only the loss releases the pointer.
    k.app.window_event(GAME, platform::WindowFocus{true});
    EXPECT_TRUE(k.app.input.mouse_captured);
    k.app.window_event(GAME, platform::WindowFocus{false});
    EXPECT_FALSE(k.app.input.mouse_captured);
    EXPECT_FALSE(k.app.input.left_button_held);
    EXPECT_FALSE(k.app.input.right_button_held);
    // A key let go while another window has the focus sends its release there. If the key were
    // kept, the game would go on acting on W after the focus returned.
    EXPECT_TRUE(k.app.input.held_keys.empty());
    EXPECT_TRUE(k.app.input.pressed_keys.empty());
    EXPECT_EQ(window->grab, test::FakeWindow::Grab::Free);
    EXPECT_TRUE(window->pointer_visible);
}

TEST(WindowHandlers, ResizeToZeroOnlyMarksTheWindow) {
    test::AppKit k;
    auto window = k.give_window(false, false);
    k.app.window_event(GAME, platform::WindowResized{0, 0});
    // A surface cannot be configured with a zero side, so the size is only noted in this flag.
    // Closing reads the same flag as minimised and then stores no size.
    EXPECT_TRUE(k.app.gpu->zero_size);
    EXPECT_TRUE(window->redraw);
}

TEST(WindowHandlers, CloseStoresTheSizeOfANormalWindowOnly) {
    struct Case {
        const char* name;
        bool gpu, fullscreen, zero_size;
        bool saved;
    };
    const Case cases[] = {
        {"normal", true, false, false, true},
        {"full screen", true, true, false, false},
        {"minimised", true, false, true, false},
        {"no window", false, false, false, false},
    };
    for (const Case& c : cases) {
        ConfigDir config;
        { std::ofstream(config.toml()) << "fullscreen = true\nwidth = 1\nheight = 2\n"; }
        test::AppKit k;
        if (c.gpu) {
            auto window = k.give_window(false, false);
            window->size = {1024, 700};
            window->attributes.borderless_fullscreen = c.fullscreen;
            k.app.gpu->zero_size = c.zero_size;
        }
        k.app.window_event(GAME, platform::WindowCloseRequested{});
        // Closing ends the program in each case, whether or not a size was stored.
        EXPECT_TRUE(k.app.exit_requested) << c.name;
        // Only the width and height are replaced. The stored "fullscreen = true" survives even
        // though the window being closed is a normal one.
        EXPECT_EQ(read_file(config.toml()), c.saved ? "fullscreen = true\nwidth = 1024\nheight = 700\n"
                                                    : "fullscreen = true\nwidth = 1\nheight = 2\n")
            << c.name;
    }
}

TEST(WindowHandlers, CloseWithAFailedWriteSaysSoAndStillEnds) {
    ConfigDir config;
    std::filesystem::create_directory(config.toml());  // the name is taken by a folder
    test::AppKit k;
    k.give_window(false, false)->size = {640, 480};
    testing::internal::CaptureStderr();
    k.app.window_event(GAME, platform::WindowCloseRequested{});
    const std::string err = testing::internal::GetCapturedStderr();
    // rfind with position 0 matches only at the start of the text, which makes this a prefix
    // check. What follows the colon is the reason for the failure and is left open, since its
    // wording can differ between systems.
    EXPECT_EQ(err.rfind("[display] display write " + config.toml().string() + ": ", 0), 0u) << err;
    EXPECT_TRUE(k.app.exit_requested);
    // The settings are written under a temporary name beside the real one; a failed save must not
    // leave that file behind.
    EXPECT_FALSE(std::filesystem::exists(config.toml().string() + ".tmp"));
}

TEST(DisplaySettingsSave, WritesWhatTheReaderReads) {
    test::TempDir dir;
    // The folder "sub" does not exist yet, so the first save has to create it. The second case
    // then saves over the file of the first.
    const auto path = dir.path() / "sub" / "display.toml";
    const DisplaySettings cases[] = {{true, 1280, 720, false}, {false, 0, 0, true}};
    for (const DisplaySettings& s : cases) {
        ASSERT_TRUE(save_display_settings(path, s));
        EXPECT_EQ(load_display_settings(path), s);
    }
    // A bare file name has no parent folder, and the save returns an error instead of writing to
    // the current folder.
    EXPECT_EQ(save_display_settings("display.toml", {}).error(), "display path display.toml has no parent");
}

TEST(WindowLoop, RedrawsDriveTheTicksWithoutInput) {
    test::AppKit k;
    test::FakeWindowSystem windows;
    auto window = k.give_window(false, false);
    windows.windows.push_back(window);
    // One request starts the chain. After that each drawn frame has to ask for the next, or the
    // loop would stop ticking after its first turn.
    window->request_redraw();
    for (int i = 0; i < 120; ++i) {
        // One sixtieth of a second, rounded up. 120 of these steps come to just over two seconds,
        // so the last tick is due; rounded down they would fall just short of it.
        k.clock_now += std::chrono::nanoseconds(16'666'667);
        window_loop_turn(windows, k.app);
    }
    EXPECT_EQ(k.sim().drones.frame, 120u);
    EXPECT_TRUE(window->redraw);  // the next frame is asked for
}

TEST(WindowLoop, ALongStallAdvancesOneTenthOfASecond) {
    test::AppKit k;
    test::FakeWindowSystem windows;
    auto window = k.give_window(false, false);
    windows.windows.push_back(window);
    window->request_redraw();
    k.clock_now += std::chrono::seconds(5);
    window_loop_turn(windows, k.app);
    // The clock counts ticks: 0.1 s at 60 ticks a second is 6, where the full five seconds would
    // have been 300.
    EXPECT_NEAR(k.app.clocks.sim_clock, 6.0, 1e-3);  // 0.1 s of ticks, not 5 s
}

TEST(WindowLoop, CloseEndsTheTurn) {
    test::AppKit k;
    test::FakeWindowSystem windows;
    // The order matters: the press stands behind the close. A left press is what captures the
    // pointer in a level, so a pointer still free afterwards shows that the turn stopped at the
    // close.
    windows.queued = {platform::WindowEvent{GAME, platform::WindowCloseRequested{}},
                      platform::WindowEvent{GAME, platform::WindowMouseButton{MouseButton::Left, true}}};
    window_loop_turn(windows, k.app);
    EXPECT_TRUE(k.app.exit_requested);
    EXPECT_FALSE(k.app.input.mouse_captured);
}

TEST(DevWindowEvents, GoToTheDeveloperWindowByItsId) {
    constexpr platform::WindowId DEV = 7;
    struct Case {
        const char* name;
        platform::WindowEventKind event;
        bool panel;
        // What the fake window replies when a key is passed to it; the app then has to carry the
        // reply out. Events other than keys do not depend on it.
        DevWindowResponse answer;
        std::vector<std::string> calls;
        bool redraw;
        bool visible;
        std::string printed;
    };
    const platform::WindowEventKind key = platform::WindowKey{platform::Key::KeyA, true, false};
    const Case cases[] = {
        {"a redraw draws the list", platform::WindowRedrawRequested{}, true, DevIgnored{}, {"render"}, false, true, ""},
        {"no panel, no list", platform::WindowRedrawRequested{}, false, DevIgnored{}, {}, false, true, ""},
        {"a new scale redraws", platform::WindowScaleChanged{}, true, DevIgnored{}, {}, true, true, ""},
        {"a resize configures", platform::WindowResized{640, 480}, true, DevIgnored{}, {"resize 640 480"}, true, true,
         ""},
        {"a zero side is not configured", platform::WindowResized{0, 480}, true, DevIgnored{}, {}, false, true, ""},
        {"a key the list ignores", key, true, DevIgnored{}, {"layout 2 rows 300x200 at 2"}, false, true, ""},
        {"a key that moves the list", key, true, DevRedraw{}, {"layout 2 rows 300x200 at 2"}, true, true, ""},
        {"a key that hides it", key, true, DevHide{}, {"layout 2 rows 300x200 at 2"}, false, false, ""},
        // The action's own status replaces the old one before it is printed.
        {"an action prints its status", key, true, DevApply{DevAction{DevActionKind::ToggleGod, {}}}, {"layout 2 rows 300x200 at 2"},
         true, true, "[dev] god mode: ON\n"},
        {"no panel, no layout", key, false, DevRedraw{}, {}, false, true, ""},
    };
    for (const Case& c : cases) {
        FrontEndRig rig;
        auto dev = std::make_unique<test::FakeDevWindow>(DEV);
        // The app takes ownership a few lines down, so this plain pointer is kept for looking at
        // the fake. It stays valid as long as the app holds the window.
        test::FakeDevWindow* seen = dev.get();
        seen->own->size = {300, 200};
        seen->scale = 2.0;
        seen->answer = c.answer;
        rig.k.app.dev_window = std::move(dev);
        if (c.panel) {
            rig.k.app.dev_panel = std::make_unique<DevState>();
            // A status already on the panel must not be printed again by a key that is ignored,
            // moves the list or hides it; only an action prints, and then its own text.
            rig.k.app.dev_panel->status = "kept";
        }
        testing::internal::CaptureStderr();
        rig.k.app.window_event(DEV, c.event);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.printed) << c.name;
        EXPECT_EQ(seen->calls, c.calls) << c.name;
        // The index page became page 1 before the list's rows were built.
        if (c.panel && !c.calls.empty() && c.calls[0].starts_with("layout")) {
            EXPECT_EQ(rig.k.app.dev_panel->page, 1u) << c.name;
        }
        EXPECT_EQ(seen->own->redraw, c.redraw) << c.name;
        // Hiding makes the window invisible but keeps it, so the pointer to the fake can still be
        // read here.
        EXPECT_EQ(seen->own->attributes.visible, c.visible) << c.name;
        // Nothing reached the game window's handlers.
        EXPECT_FALSE(rig.window->redraw) << c.name;
    }
}

TEST(DevWindowEvents, AWheelStepOverTheDeveloperWindowLeavesTheGamesMenuAlone) {
    FrontEndRig rig;
    rig.k.app.dev_window = std::make_unique<test::FakeDevWindow>(7);
    rig.k.app.dev_panel = std::make_unique<DevState>();
    // A wheel turn arrives twice: as a window event, which names the window under the pointer, and
    // as a device event, which names none. The app has to remember the window from the first to
    // know where the second belongs, so the window event must be sent first.
    rig.k.app.window_event(7, platform::WindowWheel{0, 1, false});
    rig.k.app.device_event(platform::WheelLines{0, 1});
    EXPECT_TRUE(rig.seen().empty());
    // The next step comes over the game window: the menu moves.
    rig.k.app.window_event(GAME, platform::WindowWheel{0, 1, false});
    rig.k.app.device_event(platform::WheelLines{0, 1});
    EXPECT_EQ(rig.seen(), (std::vector<std::string>{"input 0"}));
}

TEST(DevWindowEvents, F2RaisesTheDeveloperWindowAndFreesThePointer) {
    test::AppKit k;
    auto dev = std::make_unique<test::FakeDevWindow>(7);
    test::FakeDevWindow* seen = dev.get();
    // Starts minimised and, below, with the pointer captured, so that the key has both states to
    // undo.
    seen->own->attributes.minimised = true;
    k.app.dev_window = std::move(dev);
    k.app.dev_panel = std::make_unique<DevState>();
    k.give_window(false, false);
    k.app.set_mouse_captured(true);
    // The key arrives at the game window, yet it acts on the developer window.
    k.app.window_event(GAME, platform::WindowKey{platform::Key::F2, true, false});
    EXPECT_EQ(seen->own->raised, 1);
    EXPECT_FALSE(seen->own->attributes.minimised);
    EXPECT_FALSE(k.app.input.mouse_captured);
    EXPECT_FALSE(k.app.dev_panel->open);  // the panel's own window, not the overlay
}

}  // namespace window_handlers_test
}  // namespace gw::app
