// The game window on a virtual X display with lavapipe: the real window
// system, surface and swapchain. Without Xvfb or lavapipe these tests skip
// and say why. Every GPU error is printed as a "GPU error: " line, which
// fails the test.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <thread>

#include <fmt/format.h>

#include "app/app.hpp"
#include "app/draw/display_settings.hpp"
#include "app/draw/gpu_state.hpp"
#include "app/draw/shot_hud.hpp"
#include "app/entry/game_main.hpp"
#include "app/frame/frame_camera.hpp"
#include "app/window/window_loop.hpp"
#include "platform/sdl/event_translation.hpp"
#include "platform/vulkan/vulkan_gpu.hpp"
#include "render/gpu_device.hpp"
#include "render/offscreen_shot.hpp"
#include "render/readback.hpp"
#include "render/renderer.hpp"
#include "ui/menu_state.hpp"
#include "ui/movie_player.hpp"
#include "support/app/demo_disc.hpp"
#include "support/app/hand_frame_clock.hpp"
#include "support/movie/movie_tools.hpp"
#include "support/movie/pss_builder.hpp"
#include "support/platform/xvfb.hpp"
#include "support/render/png_reader.hpp"
#include "support/scene/regression_kit.hpp"
#include "support/scoped_variable.hpp"
#include "support/temp_dir.hpp"
#include "support/x11/window_manager.hpp"

namespace gw::app {
namespace game_window_test {

using gpu::PresentMode;
using gpu::TextureFormat;

// Points the process at the virtual display, or says why it cannot. An
// instance kept for the whole process keeps the driver's libraries loaded, so
// that the leak check at the end still knows whose allocations it finds.
std::optional<std::string> no_display() {
    // Never released: the check runs after the static destructors.
    using Kept = decltype(gpu::create_vulkan_instance({}));
    static Kept* volatile keep_driver_loaded = new Kept(gpu::create_vulkan_instance({}));
    (void)keep_driver_loaded;
    auto display = test::virtual_display();
    if (!display) return display.error();
    setenv("DISPLAY", display->c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    return std::nullopt;
}

#define GW_NEED_DISPLAY()                                                                \
    if (const auto why = no_display()) GTEST_SKIP() << "no virtual X display: " << *why; \
    static_assert(true)

struct RealRig {
    std::unique_ptr<platform::WindowSystem> windows = platform::open_sdl_window_system();
    std::optional<GpuState> gpu;
    void resume(bool fps, std::optional<std::filesystem::path> folder = std::nullopt) {
        GpuStart start;
        start.windows = windows.get();
        start.fps_option = fps;
        start.config_folder = std::move(folder);
        resume_gpu_state(gpu, start);
    }
    ~RealRig() { gpu.reset(); }
};

// Milliseconds per frame of acquire, clear, submit and present.
double cleared_frame_ms(GpuState& gpu, int frames) {
    const auto frame = [&] {
        auto acquired = gpu.surface->acquire();
        if (!acquired) return;
        auto view = gpu.device->create_view(acquired->texture);
        auto encoder = gpu.device->create_command_encoder();
        encoder->begin_render_pass({view, {0.1, 0.2, 0.3, 1.0}, gpu.depth}).end();
        render::submit_commands(*gpu.queue, encoder->finish());
        gpu.surface->present();
    };
    frame();
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < frames; ++i) frame();
    const std::chrono::duration<double, std::milli> spent = std::chrono::steady_clock::now() - t0;
    (void)gpu.device->poll(true);
    return spent.count() / frames;
}

TEST(GameWindow, OpensTitledWithTheLinearFormatAndVerticalSyncAndPresents) {
    GW_NEED_DISPLAY();
    RealRig rig;
    rig.resume(false);
    ASSERT_TRUE(rig.gpu);
    EXPECT_EQ(rig.gpu->window->title(), "gw-view");
    const gpu::SurfaceCapabilities caps = rig.gpu->surface->capabilities(*rig.gpu->adapter);
    ASSERT_FALSE(caps.formats.empty());
    EXPECT_EQ(caps.formats.front(), TextureFormat::Bgra8UnormSrgb);
    EXPECT_EQ(rig.gpu->config.format, TextureFormat::Bgra8Unorm);
    EXPECT_EQ(rig.gpu->surface->present_mode(), PresentMode::Fifo);
    const auto [w, h] = rig.gpu->window->drawable_size();
    EXPECT_GT(w, 0u);
    EXPECT_EQ(rig.gpu->config.width, w);
    EXPECT_EQ(rig.gpu->config.height, h);
    EXPECT_EQ(rig.gpu->depth->texture->width, w);
    EXPECT_EQ(rig.gpu->depth->texture->height, h);
    EXPECT_FALSE(rig.gpu->zero_size);
    const double fifo = cleared_frame_ms(*rig.gpu, 20);
    std::cout << fmt::format("[ report ] FIFO: {:.1f} ms per cleared frame\n", fifo);
}

TEST(GameWindow, FpsPresentsWithoutVerticalSync) {
    GW_NEED_DISPLAY();
    RealRig rig;
    rig.resume(true);
    ASSERT_TRUE(rig.gpu);
    EXPECT_EQ(rig.gpu->surface->present_mode(), PresentMode::Immediate);
    const double immediate = cleared_frame_ms(*rig.gpu, 20);
    std::cout << fmt::format("[ report ] IMMEDIATE: {:.1f} ms per cleared frame\n", immediate);
}

TEST(GameWindow, AResizeReconfiguresTheSurfaceAndTheDepthTarget) {
    GW_NEED_DISPLAY();
    RealRig rig;
    rig.resume(false);
    ASSERT_TRUE(rig.gpu);
    rig.gpu->window->request_inner_size(640, 480);
    // The window system grants the size asynchronously: wait for its event.
    std::optional<platform::WindowResized> resized;
    for (int i = 0; i < 200 && !resized; ++i) {
        for (const platform::Event& event : rig.windows->poll_events())
            if (const auto* w = std::get_if<platform::WindowEvent>(&event))
                if (const auto* r = std::get_if<platform::WindowResized>(&w->kind)) resized = *r;
        if (!resized) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(resized) << "no resize event";
    EXPECT_EQ(resized->width, 640u);
    EXPECT_EQ(resized->height, 480u);
    resize_gpu(*rig.gpu, resized->width, resized->height);
    EXPECT_EQ(rig.gpu->config.width, 640u);
    EXPECT_EQ(rig.gpu->config.height, 480u);
    EXPECT_EQ(rig.gpu->depth->texture->width, 640u);
    EXPECT_EQ(rig.gpu->depth->texture->height, 480u);
    auto frame = rig.gpu->surface->acquire();
    ASSERT_TRUE(frame) << gpu::acquire_error_name(frame.error());
    EXPECT_EQ(frame->texture->width, 640u);
    EXPECT_EQ(frame->texture->height, 480u);
    rig.gpu->surface->present();
    // A zero size configures nothing.
    resize_gpu(*rig.gpu, 0, 0);
    EXPECT_TRUE(rig.gpu->zero_size);
    EXPECT_EQ(rig.gpu->config.width, 640u);
}

TEST(GameWindow, DisplayTomlAsksForFullScreenAndTheStoredSize) {
    GW_NEED_DISPLAY();
    test::TempDir dir;
    dir.write_text("display.toml", "fullscreen = false\nwidth = 700\nheight = 500\n");
    {
        RealRig rig;
        rig.resume(false, dir.path());
        ASSERT_TRUE(rig.gpu);
        EXPECT_FALSE(rig.gpu->window->is_fullscreen());
        EXPECT_EQ(rig.gpu->window->drawable_size(), std::pair(700u, 500u));
        EXPECT_EQ(rig.gpu->config.width, 700u);
    }
    dir.write_text("display.toml", "fullscreen = true\nwidth = 700\nheight = 500\n");
    RealRig rig;
    rig.resume(false, dir.path());
    ASSERT_TRUE(rig.gpu);
    EXPECT_TRUE(rig.gpu->window->is_fullscreen());
    const auto monitor = rig.windows->monitor_rect(*rig.gpu->window);
    ASSERT_TRUE(monitor);
    EXPECT_EQ(monitor->right - monitor->left, 1280);
    EXPECT_EQ(monitor->bottom - monitor->top, 1024);
}

TEST(GameWindow, ASecondStartChangesNothing) {
    GW_NEED_DISPLAY();
    RealRig rig;
    rig.resume(false);
    ASSERT_TRUE(rig.gpu);
    const platform::Window* window = rig.gpu->window.get();
    const gpu::Surface* surface = rig.gpu->surface.get();
    const gpu::SurfaceConfiguration config = rig.gpu->config;
    rig.resume(true);
    EXPECT_EQ(rig.gpu->window.get(), window);
    EXPECT_EQ(rig.gpu->surface.get(), surface);
    EXPECT_EQ(rig.gpu->config, config);
    EXPECT_EQ(rig.gpu->surface->present_mode(), PresentMode::Fifo);
}

// SDL's own events, as the X server would send them: a minimised window
// is reported as a zero size and its restore as its size again; keys come by
// their position.
TEST(GameWindow, MinimiseRestoreKeysAndRedrawsBecomeTheirEvents) {
    GW_NEED_DISPLAY();
    auto windows = platform::open_sdl_window_system();
    auto made = windows->create_window({.title = "events", .inner_size = std::pair(320u, 240u)});
    ASSERT_TRUE(made) << made.error();
    std::shared_ptr<platform::Window> window = *made;
    (void)windows->poll_events();
    const auto push_window_event = [&](Uint8 kind) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.windowID = window->id();
        e.window.event = kind;
        SDL_PushEvent(&e);
    };
    const auto push_key = [&](SDL_Scancode code, bool down, bool repeat) {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.windowID = window->id();
        e.key.keysym.scancode = code;
        e.key.repeat = repeat ? 1 : 0;
        SDL_PushEvent(&e);
    };
    const auto window_events = [&] {
        std::vector<std::string> out;
        for (const platform::Event& event : windows->poll_events()) {
            const auto* w = std::get_if<platform::WindowEvent>(&event);
            if (!w || w->window != window->id()) continue;
            if (const auto* r = std::get_if<platform::WindowResized>(&w->kind))
                out.push_back(fmt::format("resized {}x{}", r->width, r->height));
            if (const auto* k = std::get_if<platform::WindowKey>(&w->kind))
                out.push_back(fmt::format("{} {}{}", platform::key_name(k->key), k->pressed ? "down" : "up",
                                          k->repeat ? " repeat" : ""));
            if (std::holds_alternative<platform::WindowRedrawRequested>(w->kind)) out.push_back("redraw");
        }
        return out;
    };

    push_window_event(SDL_WINDOWEVENT_MINIMIZED);
    EXPECT_EQ(window_events(), std::vector<std::string>{"resized 0x0"});
    EXPECT_EQ(window->drawable_size(), std::pair(0u, 0u));
    push_window_event(SDL_WINDOWEVENT_RESTORED);
    EXPECT_EQ(window_events(), std::vector<std::string>{"resized 320x240"});
    EXPECT_EQ(window->drawable_size(), std::pair(320u, 240u));

    push_key(SDL_SCANCODE_SEMICOLON, true, false);
    push_key(SDL_SCANCODE_Q, true, true);
    push_key(SDL_SCANCODE_KP_PERIOD, false, false);
    push_key(SDL_SCANCODE_KP_MINUS, true, false);
    push_key(SDL_SCANCODE_0, true, false);
    push_key(SDL_SCANCODE_KP_9, true, false);
    push_key(SDL_SCANCODE_NONUSBACKSLASH, true, false);
    window->request_redraw();
    window->request_redraw();
    EXPECT_EQ(window_events(),
              (std::vector<std::string>{"Semicolon down", "KeyQ down repeat", "NumpadDecimal up", "NumpadSubtract down",
                                        "Digit0 down", "Numpad9 down", "Unidentified down", "redraw"}));
    EXPECT_FALSE(window->redraw_requested());
    EXPECT_EQ(window_events(), std::vector<std::string>{});
}

// The texts SDL hands over with its events are the taker's to free: a watch
// on SDL's free, which passes every call on, tells whether one was.
std::atomic<void*> watched_text{nullptr};
std::atomic<bool> watched_text_freed{false};
SDL_free_func sdl_free = nullptr;

void watching_free(void* p) {
    if (p != nullptr && p == watched_text.load()) watched_text_freed = true;
    sdl_free(p);
}

// A drop as SDL reports it: its begin and end stand for the hover, a file
// becomes its path, and a dragged text, which nothing takes, is still freed.
TEST(GameWindow, DropsBecomeTheirEventsAndADroppedTextIsFreed) {
    GW_NEED_DISPLAY();
    auto windows = platform::open_sdl_window_system();
    auto made = windows->create_window({.title = "drops", .inner_size = std::pair(320u, 240u)});
    ASSERT_TRUE(made) << made.error();
    std::shared_ptr<platform::Window> window = *made;
    (void)windows->poll_events();
    SDL_malloc_func sdl_malloc = nullptr;
    SDL_calloc_func sdl_calloc = nullptr;
    SDL_realloc_func sdl_realloc = nullptr;
    SDL_GetMemoryFunctions(&sdl_malloc, &sdl_calloc, &sdl_realloc, &sdl_free);
    ASSERT_EQ(SDL_SetMemoryFunctions(sdl_malloc, sdl_calloc, sdl_realloc, watching_free), 0);
    const auto push_drop = [&](Uint32 type, char* text) {
        SDL_Event e{};
        e.type = type;
        e.drop.windowID = window->id();
        e.drop.file = text;
        SDL_PushEvent(&e);
    };
    char* text = SDL_strdup("some dragged words");
    watched_text = text;
    push_drop(SDL_DROPBEGIN, nullptr);
    push_drop(SDL_DROPTEXT, text);
    push_drop(SDL_DROPFILE, SDL_strdup("/discs/x9.iso"));
    push_drop(SDL_DROPCOMPLETE, nullptr);
    std::vector<std::string> seen;
    for (const platform::Event& event : windows->poll_events()) {
        const auto* w = std::get_if<platform::WindowEvent>(&event);
        if (!w || w->window != window->id()) continue;
        if (std::holds_alternative<platform::WindowFileHovered>(w->kind)) seen.push_back("hovered");
        if (const auto* f = std::get_if<platform::WindowFileDropped>(&w->kind)) seen.push_back("dropped " + f->path);
        if (std::holds_alternative<platform::WindowFileHoverEnded>(w->kind)) seen.push_back("hover ended");
    }
    SDL_SetMemoryFunctions(sdl_malloc, sdl_calloc, sdl_realloc, sdl_free);
    watched_text = nullptr;
    EXPECT_EQ(seen, (std::vector<std::string>{"hovered", "dropped /discs/x9.iso", "hover ended"}));
    EXPECT_TRUE(watched_text_freed.load());
}

// The pointer and keys as the desktop sends them into the real window reach
// the pages: the pointer over the mission list's row below the cursor selects
// it, a click in the gap between two rows starts nothing, and keys typed on
// the join page fill its address.
TEST(GameWindow, PointerAndTypedKeysFromTheRealWindowReachThePages) {
    GW_NEED_DISPLAY();
    auto windows = platform::open_sdl_window_system();
    auto made = windows->create_window({.title = "pointer", .inner_size = std::pair(640u, 480u)});
    ASSERT_TRUE(made) << made.error();
    std::shared_ptr<platform::Window> window = *made;
    (void)windows->poll_events();
    App app;
    app.gpu.emplace();
    app.gpu->window = window;
    app.gpu->config.width = 640;
    app.gpu->config.height = 480;
    ui::MenuState& m = app.front_end.emplace(ui::MenuState::reset(true));
    m.flow.states = {1};
    m.page = ui::Page::MissionSelect;
    m.fade = 0;
    m.cursor = 5;
    const auto deliver = [&] {
        for (const platform::Event& event : windows->poll_events())
            if (const auto* w = std::get_if<platform::WindowEvent>(&event)) app.window_event(w->window, w->kind);
    };
    const auto push_motion = [&](int x, int y) {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.windowID = window->id();
        e.motion.x = x;
        e.motion.y = y;
        SDL_PushEvent(&e);
    };

    push_motion(400, 210);
    deliver();
    EXPECT_EQ(m.cursor, 6u);
    EXPECT_EQ(m.hover, 6u);
    push_motion(400, 175);  // the gap above the cursor's row
    SDL_Event click{};
    click.type = SDL_MOUSEBUTTONDOWN;
    click.button.windowID = window->id();
    click.button.button = SDL_BUTTON_LEFT;
    click.button.x = 400;
    click.button.y = 175;
    SDL_PushEvent(&click);
    deliver();
    EXPECT_EQ(m.page, ui::Page::MissionSelect);
    EXPECT_EQ(m.cursor, 6u);
    EXPECT_EQ(m.pending_page, ui::NO_PENDING_PAGE);
    EXPECT_FALSE(app.pending_level);

    m.page = ui::Page::MpNetJoin;
    for (SDL_Scancode code : {SDL_SCANCODE_A, SDL_SCANCODE_1, SDL_SCANCODE_PERIOD}) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.windowID = window->id();
        e.key.keysym.scancode = code;
        SDL_PushEvent(&e);
    }
    deliver();
    EXPECT_EQ(m.join_text, "A1.");
    app.front_end.reset();
    app.gpu.reset();
}

// The window's rounds, polled or waited, hand the gamepads' events they take
// from SDL's queue to the gamepad reader, in order.
TEST(GameWindow, HandsTheGamepadsEventsToTheGamepadReader) {
    GW_NEED_DISPLAY();
    auto windows = platform::open_sdl_window_system();
    auto made = windows->create_window({.title = "pad", .inner_size = std::pair(64u, 48u)});
    ASSERT_TRUE(made) << made.error();
    (void)windows->poll_events();
    std::unique_ptr<platform::GamepadReader> reader = windows->gamepad_reader();
    ASSERT_TRUE(reader) << SDL_GetError();
    const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                                SDL_CONTROLLER_BUTTON_MAX, 0);
    ASSERT_GE(index, 0) << SDL_GetError();
    SDL_Joystick* stick = SDL_JoystickOpen(index);
    const auto presses = [&] {
        std::vector<platform::PadButton> out;
        while (const std::optional<platform::PadEvent> e = reader->next_event())
            if (e->kind == platform::PadEvent::Kind::ButtonPressed) out.push_back(e->button);
        return out;
    };
    (void)windows->poll_events();
    EXPECT_TRUE(presses().empty());  // the connect, which opens the controller
    SDL_JoystickSetVirtualButton(stick, SDL_CONTROLLER_BUTTON_A, 1);
    (void)windows->poll_events();
    EXPECT_EQ(presses(), std::vector{platform::PadButton::South});
    SDL_JoystickSetVirtualButton(stick, SDL_CONTROLLER_BUTTON_B, 1);
    SDL_JoystickUpdate();
    (void)windows->wait_events();  // woken by the pad's event
    SDL_JoystickSetVirtualButton(stick, SDL_CONTROLLER_BUTTON_X, 1);
    SDL_JoystickSetVirtualButton(stick, SDL_CONTROLLER_BUTTON_Y, 1);
    SDL_JoystickUpdate();
    (void)windows->poll_events();
    using platform::PadButton;
    EXPECT_EQ(presses(), (std::vector{PadButton::East, PadButton::West, PadButton::North}));
    SDL_JoystickClose(stick);
    SDL_JoystickDetachVirtual(index);
}

// A queue longer than the rounds' batches comes out whole and in order, the
// pointer's motion as two events, and a record handed over directly means
// the same as one taken from SDL's queue.
TEST(GameWindow, AQueueOfManyBatchesKeepsItsOrder) {
    GW_NEED_DISPLAY();
    auto windows = platform::open_sdl_window_system();
    auto made = windows->create_window({.title = "batches", .inner_size = std::pair(320u, 240u)});
    ASSERT_TRUE(made) << made.error();
    const platform::WindowId id = (*made)->id();
    (void)windows->poll_events();
    std::vector<SDL_Event> records;
    for (int i = 0; i < 150; ++i) {
        SDL_Event e{};
        if (i == 70) {
            e.type = SDL_MOUSEMOTION;
            e.motion.windowID = id;
            e.motion.x = 10;
            e.motion.y = 20;
            e.motion.xrel = 3;
            e.motion.yrel = -4;
        } else {
            e.type = i % 2 == 0 ? SDL_KEYDOWN : SDL_KEYUP;
            e.key.windowID = id;
            e.key.keysym.scancode = static_cast<SDL_Scancode>(SDL_SCANCODE_A + i % 26);
        }
        records.push_back(e);
    }
    const auto text = [](const std::vector<platform::Event>& events) {
        std::vector<std::string> out;
        for (const platform::Event& event : events) {
            if (const auto* w = std::get_if<platform::WindowEvent>(&event)) {
                if (const auto* k = std::get_if<platform::WindowKey>(&w->kind))
                    out.push_back(fmt::format("{} {}", platform::key_name(k->key), k->pressed ? "down" : "up"));
                if (const auto* p = std::get_if<platform::WindowPointerMoved>(&w->kind))
                    out.push_back(fmt::format("pointer {} {}", p->x, p->y));
            } else if (const auto* m = std::get_if<platform::RawMotion>(&std::get<platform::DeviceEvent>(event))) {
                out.push_back(fmt::format("motion {} {}", m->dx, m->dy));
            }
        }
        return out;
    };
    std::vector<std::string> want;
    for (int i = 0; i < 150; ++i) {
        if (i == 70) {
            want.insert(want.end(), {"pointer 10 20", "motion 3 -4"});
            continue;
        }
        want.push_back(fmt::format("Key{} {}", static_cast<char>('A' + i % 26), i % 2 == 0 ? "down" : "up"));
    }
    std::vector<platform::Event> handed;
    platform::translate_sdl_events(*windows, records, handed);
    EXPECT_EQ(text(handed), want);
    for (SDL_Event e : records) SDL_PushEvent(&e);
    EXPECT_EQ(text(windows->poll_events()), want);
}

// Records handed over directly, the kinds that come in numbers mixed with
// the ones handled one by one and with kinds the game does not read: every
// record gives its events in its place, whatever its neighbours.
TEST(GameWindow, HandedRecordsOfMixedKindsKeepTheirPlaces) {
    const auto key = [](Uint32 type, SDL_Scancode scancode, bool repeat = false) {
        SDL_Event e{};
        e.type = type;
        e.key.windowID = 7;
        e.key.keysym.scancode = scancode;
        e.key.repeat = repeat ? 1 : 0;
        return e;
    };
    const auto button = [](Uint32 type, Uint8 which) {
        SDL_Event e{};
        e.type = type;
        e.button.windowID = 7;
        e.button.button = which;
        return e;
    };
    const auto wheel = [](float x, float y, bool flipped) {
        SDL_Event e{};
        e.type = SDL_MOUSEWHEEL;
        e.wheel.preciseX = x;
        e.wheel.preciseY = y;
        e.wheel.direction = flipped ? SDL_MOUSEWHEEL_FLIPPED : SDL_MOUSEWHEEL_NORMAL;
        return e;
    };
    const auto motion = [] {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.windowID = 7;
        e.motion.x = 5;
        e.motion.y = 6;
        e.motion.xrel = -1;
        e.motion.yrel = 2;
        return e;
    };
    const auto focus = [] {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.windowID = 7;
        e.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
        return e;
    };
    const auto other = [](Uint32 type) {
        SDL_Event e{};
        e.type = type;
        return e;
    };
    const auto typed = [](const char* what) {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        e.text.windowID = 7;
        std::snprintf(e.text.text, sizeof e.text.text, "%s", what);
        return e;
    };
    const auto text = [](const std::vector<platform::Event>& events) {
        std::vector<std::string> out;
        for (const platform::Event& event : events) {
            if (const auto* w = std::get_if<platform::WindowEvent>(&event)) {
                if (const auto* k = std::get_if<platform::WindowKey>(&w->kind))
                    out.push_back(fmt::format("{} {} {}{}", w->window, platform::key_name(k->key),
                                              k->pressed ? "down" : "up", k->repeat ? " repeat" : ""));
                else if (const auto* b = std::get_if<platform::WindowMouseButton>(&w->kind))
                    out.push_back(fmt::format("{} button {} {}", w->window, static_cast<int>(b->button),
                                              b->pressed ? "down" : "up"));
                else if (const auto* p = std::get_if<platform::WindowPointerMoved>(&w->kind))
                    out.push_back(fmt::format("{} pointer {} {}", w->window, p->x, p->y));
                else if (const auto* f = std::get_if<platform::WindowFocus>(&w->kind))
                    out.push_back(fmt::format("{} focus {}", w->window, f->gained));
                else if (const auto* l = std::get_if<platform::WindowWheel>(&w->kind))
                    out.push_back(fmt::format("{} window wheel {} {}", w->window, l->dx, l->dy));
                else if (const auto* t = std::get_if<platform::WindowText>(&w->kind))
                    out.push_back(fmt::format("{} text {}", w->window, t->text));
                else
                    out.push_back(fmt::format("{} window kind {}", w->window, w->kind.index()));
            } else {
                const auto& d = std::get<platform::DeviceEvent>(event);
                if (const auto* l = std::get_if<platform::WheelLines>(&d))
                    out.push_back(fmt::format("wheel {} {}", l->dx, l->dy));
                else if (const auto* m = std::get_if<platform::RawMotion>(&d))
                    out.push_back(fmt::format("motion {} {}", m->dx, m->dy));
                else
                    out.push_back(fmt::format("device kind {}", d.index()));
            }
        }
        return out;
    };
    struct Case {
        const char* name;
        std::vector<SDL_Event> records;
        std::vector<std::string> want;
    };
    const std::vector<Case> cases = {
        {"nothing", {}, {}},
        // A text record that typed nothing is no text.
        {"only kinds the game does not read", {other(SDL_TEXTINPUT), other(SDL_KEYMAPCHANGED)}, {}},
        {"typed text", {typed("a"), typed("\xc3\xa9")}, {"7 text a", "7 text \xc3\xa9"}},
        {"every kind that comes in numbers",
         {key(SDL_KEYDOWN, SDL_SCANCODE_Q), key(SDL_KEYDOWN, SDL_SCANCODE_Q, true), key(SDL_KEYUP, SDL_SCANCODE_F12),
          key(SDL_KEYDOWN, SDL_SCANCODE_NONUSBACKSLASH), button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT),
          button(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT), button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_MIDDLE),
          button(SDL_MOUSEBUTTONUP, SDL_BUTTON_X1), wheel(0.5f, 2.0f, false), wheel(0.5f, 2.0f, true)},
         {"7 KeyQ down", "7 KeyQ down repeat", "7 F12 up", "7 Unidentified down", "7 button 0 down", "7 button 1 up",
          "7 button 2 down", "7 button 3 up", "0 window wheel 0.5 2", "wheel 0.5 2", "0 window wheel -0.5 -2",
          "wheel -0.5 -2"}},
        {"runs broken by one-by-one kinds and unread kinds",
         {key(SDL_KEYDOWN, SDL_SCANCODE_A), other(SDL_TEXTINPUT), key(SDL_KEYUP, SDL_SCANCODE_A), motion(),
          button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT), focus(), focus(), wheel(0, 1, false)},
         {"7 KeyA down", "7 KeyA up", "7 pointer 5 6", "motion -1 2", "7 button 0 down", "7 focus true",
          "7 focus true", "0 window wheel 0 1", "wheel 0 1"}},
        {"one-by-one kinds first and last",
         {motion(), key(SDL_KEYDOWN, SDL_SCANCODE_SPACE), other(SDL_TEXTINPUT), focus()},
         {"7 pointer 5 6", "motion -1 2", "7 Space down", "7 focus true"}},
    };
    // No window is made: records of unknown windows are translated all the
    // same (pointer positions unscaled).
    auto windows = platform::open_sdl_window_system();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<platform::Event> handed;
        platform::translate_sdl_events(*windows, c.records, handed);
        EXPECT_EQ(text(handed), c.want);
        // Appending keeps what the vector held.
        std::vector<platform::Event> after{platform::DeviceEvent{platform::WheelLines{9, 9}}};
        platform::translate_sdl_events(*windows, c.records, after);
        std::vector<std::string> want_after{"wheel 9 9"};
        want_after.insert(want_after.end(), c.want.begin(), c.want.end());
        EXPECT_EQ(text(after), want_after);
    }
}

// The SDL window system with a hook into the loop's waits, which push
// events into SDL's queue as the desktop or a keyboard would.
class HookedSdlWindows : public platform::WindowSystem {
public:
    std::expected<std::shared_ptr<platform::Window>, std::string> create_window(
        const platform::WindowAttributes& attributes) override {
        auto made = sdl_->create_window(attributes);
        if (made) id_ = (*made)->id();
        return made;
    }
    std::vector<platform::Event> poll_events() override { return sdl_->poll_events(); }
    std::vector<platform::Event> wait_events() override {
        before_wait(turns_taken);
        ++turns_taken;
        return sdl_->wait_events();
    }
    std::optional<platform::DesktopRect> monitor_rect(const platform::Window& window) const override {
        return sdl_->monitor_rect(window);
    }
    std::unique_ptr<platform::GamepadReader> gamepad_reader() override { return sdl_->gamepad_reader(); }
    int turns_taken = 0;

protected:
    virtual void before_wait(int turn) = 0;
    platform::WindowId id_ = 0;

private:
    std::unique_ptr<platform::WindowSystem> sdl_ = platform::open_sdl_window_system();
};

// After `turns` of the loop's turns a close of the window is pushed.
class ClosingWindows final : public HookedSdlWindows {
public:
    explicit ClosingWindows(int turns) : turns_(turns) {}

private:
    void before_wait(int turn) override {
        if (turn + 1 != turns_) return;
        SDL_Event close{};
        close.type = SDL_WINDOWEVENT;
        close.window.event = SDL_WINDOWEVENT_CLOSE;
        close.window.windowID = id_;
        SDL_PushEvent(&close);
    }
    int turns_;
};

TEST(GameWindow, TheLoopRedrawsWithoutInputUntilAPushedCloseStoresTheSize) {
    GW_NEED_DISPLAY();
    test::TempDir dir;
    setenv("GW_CONFIG_DIR", dir.path().c_str(), 1);
    App app;
    app.config_folder = dir.path();
    WindowLoop loop{std::make_unique<ClosingWindows>(120)};
    auto* windows = static_cast<ClosingWindows*>(loop.windows.get());
    ASSERT_TRUE(run_window_loop(loop, app));
    unsetenv("GW_CONFIG_DIR");
    // Every turn found a redraw pending, so none waited: the close came on time.
    EXPECT_EQ(windows->turns_taken, 120);
    EXPECT_TRUE(app.exit_requested);
    ASSERT_TRUE(app.gpu);
    const DisplaySettings stored = load_display_settings(display_toml_in(dir.path()));
    ASSERT_TRUE(stored.has_size);
    EXPECT_EQ(std::pair(stored.width, stored.height), app.gpu->window->drawable_size());
    EXPECT_FALSE(stored.fullscreen);
    app.gpu.reset();
}

std::vector<std::uint8_t> file_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(GameWindowFrame, DrawsTheKitLevelBetweenTicksAndShootsTheWindowAsTheOffScreenShotSeesIt) {
    GW_NEED_DISPLAY();
    test::TempDir dir;
    dir.write_text("display.toml", "fullscreen = false\nwidth = 1280\nheight = 720\n");
    const test::RegressionLevel level = test::mission_level();
    App app;
    app.scene.emplace();
    app.scene->scene = test::build_regression_match(level);
    app.level_id = level.tables.level_id;
    app.config_folder = dir.path();
    // Looking along the patrol's corridor from above the start.
    app.camera.position = {0.0f, 180.0f, -600.0f};
    app.camera.yaw = 0.0f;
    app.camera.pitch = -0.2f;
    app.camera.fov = 1.0471976f;
    std::unique_ptr<platform::WindowSystem> windows = platform::open_sdl_window_system();
    app.resumed(*windows);
    ASSERT_TRUE(app.gpu);
    ASSERT_EQ(app.gpu->config.width, 1280u);
    ASSERT_EQ(app.gpu->config.height, 720u);

    test::HandFrameClock clock;
    std::vector<std::string> lines;
    app.frame_render.timing.clock = &clock;
    app.frame_render.timing.fpslog_on = [] { return true; };
    app.frame_render.timing.write_line = [&](std::string line) { lines.push_back(std::move(line)); };
    app.frame_timing.frame_start = clock.t;
    // Two frames per tick: the odd ones draw half-way to the next tick.
    for (int f = 0; f < 30; ++f) {
        clock.t += std::chrono::microseconds(16667);
        app.clocks.sim_clock = f * 0.5;
        app.clocks.ticked_this_frame = f % 2 == 0;
        app.render(1.0f / 60.0f);
        if (f % 2 == 0) {
            sim::TickInput input{};
            app.scene->scene.step(input, 0, 0, 0);
        }
    }
    // A fake second of 61 frames gives exactly one line.
    for (int f = 0; f < 31; ++f) {
        clock.t += std::chrono::microseconds(16667);
        app.clocks.ticked_this_frame = false;
        app.render(1.0f / 60.0f);
    }
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("[fps] 61 frames,", 0), 0u) << lines[0];

    // The spot shot of a frame drawn at the tick, against the off-screen shot of the same view.
    test::ScopedVariable nointerp{"GW_NOINTERP", "1"};
    app.clocks.sim_clock = 15.0;
    app.clocks.ticked_this_frame = true;
    const std::filesystem::path spot = dir.path() / "spot.png";
    app.spot_request = spot;
    app.render(1.0f / 60.0f);
    EXPECT_FALSE(app.spot_request);
    render::join_screenshot_writers();
    const std::filesystem::path offscreen = dir.path() / "offscreen.png";
    ASSERT_TRUE(app.capture_frame(offscreen));
    render::join_screenshot_writers();

    const auto window_picture = test::decode_png(file_bytes(spot));
    const auto shot_picture = test::decode_png(file_bytes(offscreen));
    ASSERT_TRUE(window_picture);
    ASSERT_TRUE(shot_picture);
    ASSERT_EQ(window_picture->width, 1280u);
    ASSERT_EQ(window_picture->height, 720u);
    ASSERT_EQ(shot_picture->rgba.size(), window_picture->rgba.size());
    int worst = 0;
    std::size_t alpha_off = 0, lit = 0;
    for (std::size_t i = 0; i < window_picture->rgba.size(); ++i) {
        const int a = window_picture->rgba[i], b = shot_picture->rgba[i];
        if (i % 4 == 3) {
            alpha_off += a != 255;
            continue;
        }
        lit += a > 16;
        worst = std::max(worst, std::abs(a - b));
    }
    EXPECT_EQ(alpha_off, 0u);
    EXPECT_GT(lit, 1000u) << "the level is not in view";
    EXPECT_LE(worst, 1);
}

// Key presses pushed at given turns of the loop, as a keyboard would send them.
class KeyPushingWindows final : public HookedSdlWindows {
public:
    struct Push {
        int turn;
        SDL_Scancode code;
        bool down;
    };
    explicit KeyPushingWindows(std::vector<Push> pushes) : pushes_(std::move(pushes)) {}

private:
    void before_wait(int turn) override {
        for (const Push& p : pushes_) {
            if (p.turn != turn) continue;
            SDL_Event e{};
            e.type = p.down ? SDL_KEYDOWN : SDL_KEYUP;
            e.key.windowID = id_;
            e.key.keysym.scancode = p.code;
            // A keymap where this position types another letter.
            e.key.keysym.sym = SDLK_a;
            SDL_PushEvent(&e);
        }
    }
    std::vector<Push> pushes_;
};

TEST(GameWindow, AltEnterTwiceStoresWindowedAndEscapeWithAFreePointerEndsTheLoop) {
    GW_NEED_DISPLAY();
    test::TempDir dir;
    setenv("GW_CONFIG_DIR", dir.path().c_str(), 1);
    App app;
    app.config_folder = dir.path();
    using P = KeyPushingWindows::Push;
    WindowLoop loop{std::make_unique<KeyPushingWindows>(std::vector<P>{
        {3, SDL_SCANCODE_LALT, true},
        {3, SDL_SCANCODE_RETURN, true},
        {3, SDL_SCANCODE_RETURN, false},
        {6, SDL_SCANCODE_RETURN, true},
        {6, SDL_SCANCODE_RETURN, false},
        {6, SDL_SCANCODE_LALT, false},
        {9, SDL_SCANCODE_ESCAPE, true},
    })};
    auto* windows = static_cast<KeyPushingWindows*>(loop.windows.get());
    ASSERT_TRUE(run_window_loop(loop, app));
    unsetenv("GW_CONFIG_DIR");
    EXPECT_TRUE(app.exit_requested);
    EXPECT_EQ(windows->turns_taken, 10);
    ASSERT_TRUE(app.gpu);
    EXPECT_FALSE(app.gpu->window->is_fullscreen());
    EXPECT_FALSE(load_display_settings(display_toml_in(dir.path())).fullscreen);
    std::ifstream in(display_toml_in(dir.path()));
    std::string first_line;
    std::getline(in, first_line);
    EXPECT_EQ(first_line, "fullscreen = false");
    app.gpu.reset();
}

// Pushes a close of the window with the given id, as the desktop's close button does.
void push_close(platform::WindowId id) {
    SDL_Event close{};
    close.type = SDL_WINDOWEVENT;
    close.window.event = SDL_WINDOWEVENT_CLOSE;
    close.window.windowID = id;
    SDL_PushEvent(&close);
}

// The desktop iconifies the window once it has drawn, and restores it a while
// later; the test's own client of the X server plays the window manager's
// part, as the virtual display runs none. Every turn waits a little while a
// change of the desktop's has not arrived yet; a run that goes nowhere is
// closed after 400 turns.
class IconifyingWindows final : public HookedSdlWindows {
public:
    enum class Stage { Drawing, Iconifying, Iconified, Restoring, Restored, Closed };
    IconifyingWindows(const App& app, test::X11WindowManager& desktop) : app_(app), desktop_(desktop) {}

    Stage stage = Stage::Drawing;
    std::optional<std::string> error;
    std::uint32_t frames_at_iconify = 0, frames_after_iconified_turns = 0, frames_at_restore = 0;
    gpu::SurfaceConfiguration config_before, config_iconified;
    std::uint32_t depth_width_iconified = 0;

private:
    static constexpr int ICONIFIED_TURNS = 10;
    std::uint32_t frames() const { return app_.frame_timing.fps.frames; }
    void close() {
        push_close(id_);
        stage = Stage::Closed;
    }
    void wait_for_the_desktop() const { std::this_thread::sleep_for(std::chrono::milliseconds(5)); }
    void before_wait(int turn) override {
        if (stage == Stage::Closed) return;
        if (turn >= 400) return close();
        switch (stage) {
            case Stage::Drawing:
                if (frames() < 3) return;
                config_before = app_.gpu->config;
                if (auto done = desktop_.iconify(id_); !done) {
                    error = done.error();
                    return close();
                }
                stage = Stage::Iconifying;
                return;
            case Stage::Iconifying:
                if (!app_.gpu->zero_size) return wait_for_the_desktop();
                frames_at_iconify = frames();
                iconified_turns_ = 0;
                stage = Stage::Iconified;
                return;
            case Stage::Iconified:
                if (++iconified_turns_ < ICONIFIED_TURNS) return;
                frames_after_iconified_turns = frames();
                config_iconified = app_.gpu->config;
                depth_width_iconified = app_.gpu->depth->texture->width;
                if (auto done = desktop_.restore(id_); !done) {
                    error = done.error();
                    return close();
                }
                stage = Stage::Restoring;
                return;
            case Stage::Restoring:
                if (app_.gpu->zero_size) return wait_for_the_desktop();
                frames_at_restore = frames();
                stage = Stage::Restored;
                return;
            case Stage::Restored:
                if (frames() >= frames_at_restore + 3) close();
                return;
            case Stage::Closed: return;
        }
    }
    const App& app_;
    test::X11WindowManager& desktop_;
    int iconified_turns_ = 0;
};

TEST(GameWindow, AnIconifiedWindowIsOnlyMarkedZeroSizeAndDrawsNothingUntilItIsRestored) {
    GW_NEED_DISPLAY();
    auto desktop = test::X11WindowManager::connect();
    ASSERT_TRUE(desktop) << desktop.error();
    test::TempDir dir;
    const test::ScopedVariable config_switch("GW_CONFIG_DIR", dir.path().c_str());
    App app;
    app.config_folder = dir.path();
    // A frame clock that stands still: the drawn frames are counted, never restarted.
    test::HandFrameClock frame_clock;
    app.frame_render.timing.clock = &frame_clock;
    WindowLoop loop{std::make_unique<IconifyingWindows>(app, *desktop)};
    const auto* windows = static_cast<const IconifyingWindows*>(loop.windows.get());
    ASSERT_TRUE(run_window_loop(loop, app));
    ASSERT_FALSE(windows->error) << *windows->error;
    ASSERT_EQ(windows->stage, IconifyingWindows::Stage::Closed);
    ASSERT_GT(windows->frames_at_restore, 0u) << "the window was not iconified and restored in 400 turns";
    // Iconified: the loop kept turning, but no frame was drawn and the
    // surface and depth target kept their size.
    EXPECT_EQ(windows->frames_after_iconified_turns, windows->frames_at_iconify);
    EXPECT_EQ(windows->config_iconified, windows->config_before);
    EXPECT_EQ(windows->depth_width_iconified, windows->config_before.width);
    // Restored: drawn again, at the size it had.
    EXPECT_GE(app.frame_timing.fps.frames, windows->frames_at_restore + 3);
    EXPECT_FALSE(app.gpu->zero_size);
    EXPECT_EQ(app.gpu->config, windows->config_before);
    app.gpu.reset();
}

// The loop's waits step the test's clock by a sixtieth of a second (rounded
// to the clock's nanosecond), ask for a window of 640 × 480 at one turn and
// push a close at another.
class SteppedWindows final : public HookedSdlWindows {
public:
    static constexpr std::chrono::nanoseconds FRAME{16'666'667};
    SteppedWindows(Instant& clock, int resize_turn, int close_turn)
        : clock_(clock), resize_turn_(resize_turn), close_turn_(close_turn) {}
    App* app = nullptr;  // once the start has made it

private:
    void before_wait(int turn) override {
        clock_ += FRAME;
        if (turn == resize_turn_ && app && app->gpu) app->gpu->window->request_inner_size(640, 480);
        if (turn == close_turn_) push_close(id_);
    }
    Instant& clock_;
    int resize_turn_, close_turn_;
};

// The program's start as the binary runs it, in this process, on the demo
// disc's level: the program's own services but for the clock (stepped by the
// loop's waits), its standard streams and its crash hooks (the test runner's).
// 120 redraws a sixtieth of a second apart run 120 ticks and draw 120 frames;
// a resize on the way reconfigures the surface and the depth target, and the
// close stores that size in the private configuration folder.
TEST(GameWindow, TheProgramsLevelRunsOneTickPerRedrawAtSixtyHertzAndStoresItsResizedSizeOnClose) {
    GW_NEED_DISPLAY();
    test::TempDir dir;
    const std::filesystem::path iso = test::write_demo_disc(dir);
    test::TempDir config;
    const test::ScopedVariable config_switch("GW_CONFIG_DIR", config.path().c_str());
    const bool all_unlocked = ALL_UNLOCKED.load();
    const bool window_started = GAME_WINDOW_STARTED.load();

    std::vector<std::string> args{"glasswingport", "--game", iso.string(), "07000001"};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    StartupServices services = production_startup_services(static_cast<int>(argv.size()), argv.data());
    Instant clock{std::chrono::seconds(100)};
    services.now = [&] { return clock; };
    services.relay_std_handle = [](Stream) { return false; };
    services.install_crash_hooks = [] {};
    std::string printed;
    services.print = [&](std::string_view text) { printed += text; };
    constexpr int REDRAWS = 120;
    SteppedWindows* windows = nullptr;
    services.create_window_loop = [&]() -> std::expected<WindowLoop, Error> {
        auto made = std::make_unique<SteppedWindows>(clock, 10, REDRAWS);
        windows = made.get();
        return WindowLoop{std::move(made)};
    };
    struct Seen {
        std::uint32_t ticks = 0, frames = 0;
        int turns = 0;
        gpu::SurfaceConfiguration config;
        std::uint32_t depth_width = 0, depth_height = 0;
    };
    std::optional<Seen> seen;
    test::HandFrameClock frame_clock;
    services.run_window_loop = [&](WindowLoop& loop, App& app) -> std::expected<void, Error> {
        if (!app.scene || !app.scene->scene.sim) return std::unexpected(Error("the level has no simulation"));
        windows->app = &app;
        // Drawn frames are counted on a frame clock that stands still, so the count never restarts.
        app.frame_render.timing.clock = &frame_clock;
        const std::uint32_t first_tick = app.scene->scene.sim->drones.frame;
        auto ran = run_window_loop(loop, app);
        if (app.gpu)
            seen = Seen{app.scene->scene.sim->drones.frame - first_tick, app.frame_timing.fps.frames,
                        windows->turns_taken, app.gpu->config, app.gpu->depth->texture->width,
                        app.gpu->depth->texture->height};
        return ran;
    };
    const std::expected<void, Error> ran = game_main(services);
    ALL_UNLOCKED.store(all_unlocked);
    GAME_WINDOW_STARTED.store(window_started);
    ASSERT_TRUE(ran) << ran.error().message() << "\n" << printed;
    ASSERT_TRUE(seen);
    // The close came in the turn after the last redraw.
    EXPECT_EQ(seen->turns, REDRAWS + 1);
    EXPECT_EQ(seen->frames, std::uint32_t{REDRAWS});
    EXPECT_EQ(seen->ticks, std::uint32_t{REDRAWS});
    EXPECT_EQ(seen->config.width, 640u);
    EXPECT_EQ(seen->config.height, 480u);
    EXPECT_EQ(seen->depth_width, 640u);
    EXPECT_EQ(seen->depth_height, 480u);
    const DisplaySettings stored = load_display_settings(display_toml_in(config.path()));
    EXPECT_TRUE(stored.has_size);
    EXPECT_EQ(std::pair(stored.width, stored.height), std::pair(640u, 480u));
    EXPECT_FALSE(stored.fullscreen);
}

// What the watch below saw; it outlives the window system, which the start
// closes with the window.
struct ScreenshotSeen {
    std::filesystem::path shot_path;    // where the off-screen shot is written
    std::optional<std::uint32_t> tick;  // the tick the window's picture shows
    std::optional<render::ShotPicture> offscreen;
    std::string failure;
};

// Before turn `press`: draws the off-screen shot of the tick the simulation
// stands at, from the frame's camera, and presses F12, the program's own
// screenshot key. The next frame ticks once more and, blending the poses of
// its two ticks from the older one, draws that same tick into the window and
// takes its picture; then the window closes.
class ScreenshotWatch final : public HookedSdlWindows {
public:
    ScreenshotWatch(Instant& clock, int press, ScreenshotSeen& seen) : clock_(clock), press_(press), seen_(seen) {}
    App* app = nullptr;  // once the start has made it

private:
    void before_wait(int turn) override {
        clock_ += SteppedWindows::FRAME;
        if (app == nullptr || !app->scene || !app->scene->scene.sim) return;
        // The window at the off-screen shot's size, whatever size it opened at.
        if (turn == 0 && app->gpu) app->gpu->window->request_inner_size(render::SHOT_WIDTH, render::SHOT_HEIGHT);
        if (turn == press_) {
            shoot();
            for (const bool down : {true, false}) {
                SDL_Event e{};
                e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
                e.key.windowID = id_;
                e.key.keysym.scancode = SDL_SCANCODE_F12;
                SDL_PushEvent(&e);
            }
            pressed_ = true;
            return;
        }
        if (pressed_ && !app->spot_request && !closing_) {
            closing_ = true;
            push_close(id_);
        }
    }

    void shoot() {
        seen_.tick = app->scene->scene.sim->drones.frame;
        const std::optional<CameraState> camera = frame_camera(*app->scene, std::nullopt);
        if (!camera) {
            seen_.failure = "no frame camera";
            return;
        }
        render::ShotRequest request;
        request.camera = {camera->position.x, camera->position.y, camera->position.z,
                          camera->yaw,        camera->pitch,      camera->fov};
        request.time = static_cast<float>(*seen_.tick);
        request.path = seen_.shot_path;
        // The HUD over it, as the window's screenshot draws it.
        const LoadedLevel& level = *app->scene;
        request.hud = shot_hud(level.scene.sim->drones.level_id, std::nullopt,
                               level.text_table ? &*level.text_table : nullptr);
        render::CameraAxes axes{};
        auto shot = render::render_offscreen_shot(app->scene->scene, request, axes);
        if (shot)
            seen_.offscreen = std::move(*shot);
        else
            seen_.failure = shot.error().message;
    }

    Instant& clock_;
    int press_;
    ScreenshotSeen& seen_;
    bool pressed_ = false, closing_ = false;
};

// The demo level in the program's own window at the off-screen shot's size:
// F12 after 60 frames writes the window's picture, which is the off-screen
// shot of the same tick from the same camera, each channel within the one
// step of rounding the renderer's pictures allow.
TEST(GameWindowDemoLevel, TheWindowsScreenshotAfterSixtyFramesIsTheOffScreenShotOfTheSameTick) {
    GW_NEED_DISPLAY();
    test::TempDir dir;
    const std::filesystem::path iso = test::write_demo_disc(dir);
    const std::string iso_text = iso.string();
    std::vector<std::string> args{"glasswingport", "--game", iso_text, "07000001"};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    const bool all_unlocked = ALL_UNLOCKED.load();
    const bool window_started = GAME_WINDOW_STARTED.load();
    StartupServices services = production_startup_services(static_cast<int>(argv.size()), argv.data());
    Instant clock{std::chrono::seconds(100)};
    services.now = [&] { return clock; };
    services.relay_std_handle = [](Stream) { return false; };
    services.install_crash_hooks = [] {};
    services.config_dir = [&] { return std::optional(dir.path()); };
    std::string printed;
    services.print = [&](std::string_view text) { printed += text; };
    constexpr int FRAMES = 60;
    ScreenshotSeen seen;
    seen.shot_path = dir.path() / "offscreen.png";
    ScreenshotWatch* watch = nullptr;
    services.create_window_loop = [&]() -> std::expected<WindowLoop, Error> {
        auto made = std::make_unique<ScreenshotWatch>(clock, FRAMES, seen);
        watch = made.get();
        return WindowLoop{std::move(made)};
    };
    test::HandFrameClock frame_clock;
    services.run_window_loop = [&](WindowLoop& loop, App& app) -> std::expected<void, Error> {
        watch->app = &app;
        app.frame_render.timing.clock = &frame_clock;
        return run_window_loop(loop, app);
    };
    const test::ScopedVariable config_switch("GW_CONFIG_DIR", dir.path().c_str());
    const std::expected<void, Error> ran = game_main(services);
    render::join_screenshot_writers();
    ALL_UNLOCKED.store(all_unlocked);
    GAME_WINDOW_STARTED.store(window_started);
    ASSERT_TRUE(ran) << ran.error().message() << "\n" << printed;
    ASSERT_TRUE(seen.tick) << printed;
    ASSERT_TRUE(seen.offscreen) << seen.failure;
    EXPECT_GE(*seen.tick, std::uint32_t{FRAMES});

    // The window's picture, in the screenshots folder under the level's name.
    std::optional<std::filesystem::path> window_png;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path() / "gw-shots"))
        if (entry.path().extension() == ".png") window_png = entry.path();
    ASSERT_TRUE(window_png) << printed;
    const std::optional<test::DecodedPng> window = test::read_png(*window_png);
    ASSERT_TRUE(window);
    ASSERT_EQ(window->width, render::SHOT_WIDTH);
    ASSERT_EQ(window->height, render::SHOT_HEIGHT);
    const std::vector<std::uint8_t>& shot = seen.offscreen->rgba;
    ASSERT_EQ(shot.size(), window->rgba.size());
    std::size_t apart = 0, drawn = 0;
    for (std::size_t i = 0; i < shot.size(); i += 4) {
        bool differs = false;
        for (std::size_t c = 0; c < 3; ++c) differs |= std::abs(int{shot[i + c]} - int{window->rgba[i + c]}) > 1;
        apart += differs ? 1 : 0;
        drawn += std::abs(int{shot[i]} - 13) + std::abs(int{shot[i + 1]} - 15) + std::abs(int{shot[i + 2]} - 20) > 6;
    }
    EXPECT_EQ(apart, 0u) << *window_png << " against " << seen.shot_path;
    // And the picture is the level, not the clear colour.
    EXPECT_GT(drawn, shot.size() / 4 / 2);
}

// A screenshot of the window's frame: read back from the BGRA surface's
// format, written at the window's own width (rows padded to 512 and 256
// bytes on the GPU for widths 100 and 64) with red and blue in the screen's
// order and every alpha 255. A scene with nothing to draw shows the clear
// colour, whose red and blue differ.
TEST(GameWindowSpotShot, WritesTheWindowsPictureInTheScreensChannelOrder) {
    GW_NEED_DISPLAY();
    test::TempDir dir;
    for (const std::uint32_t width : {100u, 64u}) {
        SCOPED_TRACE(width);
        EXPECT_EQ(render::readback_row_bytes(width), width == 100 ? 512u : 256u);
        App app;
        std::unique_ptr<platform::WindowSystem> windows = platform::open_sdl_window_system();
        GpuStart start;
        start.windows = windows.get();
        resume_gpu_state(app.gpu, start);
        ASSERT_TRUE(app.gpu);
        GpuState& g = *app.gpu;
        ASSERT_EQ(g.config.format, TextureFormat::Bgra8Unorm);
        g.window->request_inner_size(width, 40);
        std::optional<platform::WindowResized> resized;
        for (int i = 0; i < 200 && !resized; ++i) {
            for (const platform::Event& event : windows->poll_events())
                if (const auto* w = std::get_if<platform::WindowEvent>(&event))
                    if (const auto* r = std::get_if<platform::WindowResized>(&w->kind)) resized = *r;
            if (!resized) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ASSERT_TRUE(resized) << "no resize event";
        resize_gpu(g, resized->width, resized->height);
        ASSERT_EQ(g.config.width, width);

        const scene::Scene nothing;
        g.renderer = render::Renderer::create(*g.device, *g.queue, g.config.format, nothing, {});
        const std::filesystem::path shot = dir.path() / fmt::format("window-{}.png", width);
        app.spot_request = shot;
        app.render(0.016f);
        EXPECT_FALSE(app.spot_request);
        render::join_screenshot_writers();
        (void)g.device->poll(true);

        std::ifstream in(shot, std::ios::binary);
        const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
        const auto png = test::decode_png(bytes);
        ASSERT_TRUE(png) << shot;
        EXPECT_EQ(png->width, g.config.width);
        EXPECT_EQ(png->height, g.config.height);
        ASSERT_EQ(png->rgba.size(), std::size_t{png->width} * png->height * 4);
        // The clear colour (0.05, 0.06, 0.08) on a linear surface.
        const std::array<int, 3> want{13, 15, 20};
        std::size_t off = 0;
        for (std::size_t p = 0; p < png->rgba.size(); p += 4) {
            for (std::size_t c = 0; c < 3; ++c)
                if (std::abs(int{png->rgba[p + c]} - want[c]) > 1) ++off;
            if (png->rgba[p + 3] != 255) ++off;
        }
        EXPECT_EQ(off, 0u) << "first pixel " << int{png->rgba[0]} << " " << int{png->rgba[1]} << " "
                           << int{png->rgba[2]} << " " << int{png->rgba[3]};
        app.gpu.reset();
    }
}

// Watches the App between the loop's turns: what it shows (the start level,
// the loading screen of the next level, or the next level installed), in
// order of first sight. A close is pushed a few turns after the install, or
// at the deadline.
class LevelChangeWatch final : public HookedSdlWindows {
public:
    App* app = nullptr;
    std::vector<std::string> seen;
    int loading_turns = 0;
    std::chrono::steady_clock::time_point deadline;

private:
    std::string state() const {
        if (app->pending_load) return fmt::format("loading {:08x}", app->pending_load->level_id);
        return fmt::format("level {:08x}{}", app->level_id, app->scene ? "" : " without a scene");
    }
    void before_wait(int) override {
        if (app == nullptr) return;
        const std::string now = state();
        if (seen.empty() || seen.back() != now) seen.push_back(now);
        if (app->pending_load) ++loading_turns;
        const bool installed = app->level_id == test::demo::LEVEL_ID && !app->pending_load;
        if ((installed && ++turns_installed == 3) || std::chrono::steady_clock::now() > deadline) {
            SDL_Event close{};
            close.type = SDL_WINDOWEVENT;
            close.window.event = SDL_WINDOWEVENT_CLOSE;
            close.window.windowID = id_;
            SDL_PushEvent(&close);
            deadline = std::chrono::steady_clock::time_point::max();
        }
    }
    int turns_installed = 0;
};

// `glasswingport --game <disc> 07000002`: the start level's switch raises
// its exit in the first ticks; the window loop loads the next level on the
// worker behind the loading screen, which stays up at least five seconds,
// then installs it with its simulation clock at 0.
TEST(GameWindowLevelChange, ALevelExitLoadsTheNextLevelBehindTheLoadingScreen) {
    GW_NEED_DISPLAY();
    using namespace test::demo;
    test::TempDir dir;
    dir.write_text("display.toml", "fullscreen = false\nwidth = 640\nheight = 360\n");
    const std::filesystem::path iso = test::write_demo_disc(dir, test::demo_exit_disc_parts());
    const std::string iso_text = iso.string();
    std::vector<std::string> args{"glasswingport", "--game", iso_text, "07000002"};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    StartupServices services = production_startup_services(static_cast<int>(argv.size()), argv.data());
    services.relay_std_handle = [](Stream) { return false; };
    services.install_crash_hooks = [] {};
    services.config_dir = [&] { return std::optional(dir.path()); };
    services.print = [](std::string_view) {};
    LevelChangeWatch* watch = nullptr;
    services.create_window_loop = [&]() -> std::expected<WindowLoop, Error> {
        auto windows = std::make_unique<LevelChangeWatch>();
        watch = windows.get();
        return WindowLoop{std::move(windows)};
    };
    struct After {
        std::uint32_t level_id = 0;
        bool scene = false;
        double sim_clock = -1;
        bool exit_requested = false;
        std::vector<std::string> seen;
        int loading_turns = 0;
    } after;
    services.run_window_loop = [&](WindowLoop& loop, App& app) {
        watch->app = &app;
        watch->deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        std::expected<void, Error> ran = run_window_loop(loop, app);
        watch->app = nullptr;
        after = {app.level_id,       app.scene.has_value(), app.clocks.sim_clock,
                 app.exit_requested, watch->seen,           watch->loading_turns};
        app.gpu.reset();
        return ran;
    };
    test::ScopedVariable config{"GW_CONFIG_DIR", dir.path().c_str()};
    testing::internal::CaptureStderr();
    const std::expected<void, Error> ran = game_main(services);
    const std::string err = testing::internal::GetCapturedStderr();
    // Passed on, so that a GPU error line still fails the run.
    std::cerr << err;
    ASSERT_TRUE(ran) << ran.error().message() << "\n" << err;
    EXPECT_EQ(after.seen, (std::vector<std::string>{"level 07000002", "loading 07000001", "level 07000001"})) << err;
    EXPECT_GT(after.loading_turns, 1);
    EXPECT_TRUE(after.exit_requested);
    EXPECT_EQ(after.level_id, LEVEL_ID);
    EXPECT_TRUE(after.scene);
    // Three turns of the new level since its clock was reset: well under half a second of ticks.
    EXPECT_LT(after.sim_clock, 30.0);
    EXPECT_NE(err.find("level: exit trigger fired \u2192 loading 07000001\n"), std::string::npos) << err;
    EXPECT_NE(err.find("level: loading 07000001.bin ("), std::string::npos) << err;
    const std::size_t loaded = err.find("level: loaded 07000001.bin (loading screen ");
    ASSERT_NE(loaded, std::string::npos) << err;
    const double shown =
        std::stod(err.substr(loaded + std::string_view("level: loaded 07000001.bin (loading screen ").size()));
    EXPECT_GE(shown, 5.0);
    EXPECT_EQ(err.find("failed to load"), std::string::npos) << err;
}

// The program's own start-up services for the arguments after its name, but
// for its standard streams and crash hooks (the test runner's); what it
// prints goes into `printed`.
StartupServices test_startup_services(std::vector<std::string> args, std::string& printed) {
    args.insert(args.begin(), "glasswingport");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    StartupServices services = production_startup_services(static_cast<int>(argv.size()), argv.data());
    services.relay_std_handle = [](Stream) { return false; };
    services.install_crash_hooks = [] {};
    services.print = [&printed](std::string_view text) { printed += text; };
    return services;
}

// The program's front end on a disc whose opening movie ffmpeg made, with a
// 440 Hz tone of 16-bit samples as its sound: the movie state plays it in the
// window, and its own stream on SDL's disk driver writes the tone as the
// callback interpolates it. The window's picture then holds the painted index
// of the picture the sound's clock has reached.
// What the watch saw; it outlives the window system, which the start closes.
struct MovieSeen {
    std::optional<std::uint64_t> bytes_at_shot;  // of the disk file, when the shot was asked
};

class MovieWatch final : public HookedSdlWindows {
public:
    MovieWatch(std::filesystem::path movie_audio, std::filesystem::path shot, MovieSeen& seen)
        : movie_audio_(std::move(movie_audio)), shot_(std::move(shot)), seen_(seen) {}
    App* app = nullptr;

private:
    void before_wait(int turn) override {
        // The disk driver plays in real time; the loop keeps about its pace.
        std::this_thread::sleep_for(std::chrono::milliseconds(16));
        if (app == nullptr || !app->front_end) return;
        if (!asked_) {
            // The mixer's stream is open on its own file by now; the movie's opens on this one.
            setenv("SDL_DISKAUDIOFILE", movie_audio_.c_str(), 1);
            app->front_end->flow.states = {3, ui::MOVIE_STATE};
            app->front_end->flow.movie_level = 0x07100001;
            asked_ = true;
            return;
        }
        if (app->movie_player && app->movie_player->has_audio() && !started_) started_ = std::chrono::steady_clock::now();
        if (started_ && !seen_.bytes_at_shot &&
            std::chrono::steady_clock::now() - *started_ > std::chrono::seconds(2)) {
            seen_.bytes_at_shot = std::filesystem::file_size(movie_audio_);
            app->spot_request = shot_;
            return;
        }
        if ((seen_.bytes_at_shot && !app->spot_request) || turn > 600) push_close(id_);
    }
    std::filesystem::path movie_audio_, shot_;
    MovieSeen& seen_;
    bool asked_ = false;
    std::optional<std::chrono::steady_clock::time_point> started_;
};

TEST(GameWindowMovie, TheOpeningMoviePlaysInTheWindowWithItsToneOnTheDiskDriver) {
    GW_NEED_DISPLAY();
    test::TempDir dir;
    constexpr int PICTURES = 120;
    auto es = test::ffmpeg_mpeg2_stream(dir, test::IndexedStream{.width = 64, .height = 48, .frames = PICTURES});
    if (!es) GTEST_SKIP() << "ffmpeg is not installed or cannot encode MPEG-2";
    constexpr std::uint32_t RATE = 48000;
    std::vector<std::int16_t> tone(RATE * PICTURES / 30);
    std::vector<std::uint8_t> pcm;
    for (std::size_t n = 0; n < tone.size(); ++n) {
        tone[n] = static_cast<std::int16_t>(std::lround(20000.0 * std::sin(2.0 * M_PI * 440.0 * static_cast<double>(n) / RATE)));
        pcm.push_back(static_cast<std::uint8_t>(tone[n] & 0xFF));
        pcm.push_back(static_cast<std::uint8_t>((tone[n] >> 8) & 0xFF));
    }
    const std::vector<std::uint8_t> sound =
        test::sshd_substream({.kind = 1, .rate = RATE, .channels = 1}, pcm);
    // The sound in packets of up to 60000 bytes, which a PES packet holds.
    test::PssBuilder movie;
    movie.pack().system_header();
    for (std::size_t at = 0; at < sound.size(); at += 60000)
        movie.pack().audio(0, std::span(sound).subspan(at, std::min<std::size_t>(60000, sound.size() - at)), 3000);
    movie.video_stream(*es).end_code();
    const std::filesystem::path iso = test::demo_disc_builder(test::demo_disc_parts())
                                          .disc_file("/MOVIES/30_FPS/07100001.PSS", movie.bytes())
                                          .write(dir, "movie.iso");
    test::TempDir config;
    const test::ScopedVariable config_switch("GW_CONFIG_DIR", config.path().c_str());
    const test::ScopedVariable loud("GW_SILENT", nullptr);
    const test::ScopedVariable movie_iso("GW_MOVIE_ISO", nullptr);
    const test::ScopedVariable driver("SDL_AUDIODRIVER", "disk");
    const std::filesystem::path mixer_audio = dir.path() / "mixer.raw", movie_audio = dir.path() / "movie.raw";
    const test::ScopedVariable file("SDL_DISKAUDIOFILE", mixer_audio.c_str());
    const test::ScopedVariable no_delay("SDL_DISKAUDIODELAY", nullptr);
    const bool all_unlocked = ALL_UNLOCKED.load();
    const bool window_started = GAME_WINDOW_STARTED.load();

    std::string printed;
    StartupServices services = test_startup_services({"--game", iso.string(), "--no-intro"}, printed);
    const std::filesystem::path shot = dir.path() / "movie.png";
    MovieWatch* watch = nullptr;
    MovieSeen seen;
    services.create_window_loop = [&]() -> std::expected<WindowLoop, Error> {
        auto made = std::make_unique<MovieWatch>(movie_audio, shot, seen);
        watch = made.get();
        return WindowLoop{std::move(made)};
    };
    std::optional<platform::AudioConfig> device;
    services.run_window_loop = [&](WindowLoop& loop, App& app) -> std::expected<void, Error> {
        watch->app = &app;
        if (app.audio_host) device = app.audio_host->default_config();
        auto ran = run_window_loop(loop, app);
        render::join_screenshot_writers();
        return ran;
    };
    const std::expected<void, Error> ran = game_main(services);
    ALL_UNLOCKED.store(all_unlocked);
    GAME_WINDOW_STARTED.store(window_started);
    ASSERT_TRUE(ran) << ran.error().message() << "\n" << printed;
    ASSERT_TRUE(seen.bytes_at_shot) << "the movie's sound never started\n" << printed;
    ASSERT_TRUE(device);

    // The disk file: float frames of the device's channels, the tone
    // interpolated at the device's rate at volume 100.
    const std::vector<std::uint8_t> raw = file_bytes(movie_audio);
    const std::size_t channels = device->channels;
    ASSERT_GT(channels, 0u);
    const std::size_t frames = raw.size() / 4 / channels;
    ASSERT_GT(frames, std::size_t{device->rate}) << "over a second of sound written";
    const float gain = 100.0f * ui::MOVIE_GAIN_PER_VOLUME;
    const double step = static_cast<double>(RATE) / device->rate;
    double position = 0.0;
    std::size_t off = 0;
    for (std::size_t k = 0; k < frames && position < static_cast<double>(tone.size() - 1); ++k, position += step) {
        const auto i = static_cast<std::size_t>(position);
        const double f = static_cast<float>(position - static_cast<double>(i));
        const double want = (tone[i] * (1 - f) + tone[i + 1] * f) / 32768.0 * gain * 0.25;
        for (std::size_t c = 0; c < channels; ++c) {
            float got = 0;
            std::memcpy(&got, raw.data() + (k * channels + c) * 4, 4);
            if (std::abs(got - want) > 1e-6) ++off;
        }
    }
    EXPECT_EQ(off, 0u) << frames << " frames at " << device->rate << " Hz x " << channels;

    // The window's picture: the painted index in eight stripes across the
    // movie, the lowest bit leftmost, light for 1.
    const auto png = test::decode_png(file_bytes(shot));
    ASSERT_TRUE(png) << shot;
    const std::size_t row = png->height / 2;
    int index = 0;
    for (int bit = 0; bit < 8; ++bit) {
        const std::size_t x = (2 * bit + 1) * png->width / 16;
        if (png->rgba[(row * png->width + x) * 4] > 128) index |= 1 << bit;
    }
    const double seconds = static_cast<double>(*seen.bytes_at_shot) / 4.0 / static_cast<double>(channels) / device->rate;
    EXPECT_NEAR(index, seconds * 30.0, 2.0) << "played " << seconds << " s";
}

// One step of a walk by keys or pad buttons: on `page`, `wait` after the
// page came up (or after this walk's last press), press and release `key`
// (or the pad's `button` when it names one), `times` times.
struct KeyStep {
    ui::Page page;
    std::chrono::milliseconds wait;
    SDL_Scancode key;
    int times = 1;
    SDL_GameControllerButton button = SDL_CONTROLLER_BUTTON_INVALID;
};

// Pushes the steps' keys into SDL's queue as a keyboard would, or presses
// the buttons of a virtual game controller (each held for one turn of the
// loop, so that the frame between sees it down), and notes the pages the
// front end shows, in order of first sight. After the last press it closes
// the window three turns after the demo disc's level is installed, or at
// the deadline.
class KeyWalk final : public HookedSdlWindows {
public:
    explicit KeyWalk(std::vector<KeyStep> steps) : steps_(std::move(steps)) {}
    ~KeyWalk() override {
        if (stick_ != nullptr) SDL_JoystickClose(stick_);
        if (pad_index_ >= 0) SDL_JoystickDetachVirtual(pad_index_);
    }
    App* app = nullptr;
    std::vector<int> pages;
    std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max();
    std::string pad_error;

private:
    // The controller is plugged in on the first turn, once SDL runs.
    bool plug_pad() {
        if (stick_ != nullptr) return true;
        pad_index_ = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                               SDL_CONTROLLER_BUTTON_MAX, 0);
        if (pad_index_ >= 0) stick_ = SDL_JoystickOpen(pad_index_);
        if (stick_ == nullptr) pad_error = SDL_GetError();
        return stick_ != nullptr;
    }
    void press(const KeyStep& step) {
        if (step.button == SDL_CONTROLLER_BUTTON_INVALID) {
            for (const bool down : {true, false}) {
                SDL_Event e{};
                e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
                e.key.windowID = id_;
                e.key.keysym.scancode = step.key;
                SDL_PushEvent(&e);
            }
            return;
        }
        SDL_JoystickSetVirtualButton(stick_, step.button, 1);
        held_ = step.button;
    }
    void before_wait(int) override {
        if (app == nullptr || closed_) return;
        const auto now = std::chrono::steady_clock::now();
        const bool pad = std::ranges::any_of(steps_, [](const KeyStep& k) { return k.button != SDL_CONTROLLER_BUTTON_INVALID; });
        if (pad && !plug_pad()) {
            push_close(id_);
            closed_ = true;
            return;
        }
        if (app->front_end) {
            const int page = static_cast<int>(app->front_end->page);
            if (pages.empty() || pages.back() != page) {
                pages.push_back(page);
                last_ = now;
            }
        }
        if (held_ != SDL_CONTROLLER_BUTTON_INVALID) {
            SDL_JoystickSetVirtualButton(stick_, held_, 0);
            held_ = SDL_CONTROLLER_BUTTON_INVALID;
            last_ = now;
        } else if (next_ < steps_.size()) {
            const KeyStep& step = steps_[next_];
            if (app->front_end && app->front_end->page == step.page && now - last_ >= step.wait) {
                press(step);
                last_ = now;
                if (++pressed_ == step.times) {
                    ++next_;
                    pressed_ = 0;
                }
            }
        } else if (app->level_id == test::demo::LEVEL_ID && app->scene && !app->pending_load) {
            ++installed_turns_;
        }
        if (installed_turns_ == 3 || now > deadline) {
            push_close(id_);
            closed_ = true;
        }
    }
    std::vector<KeyStep> steps_;
    std::size_t next_ = 0;
    int pressed_ = 0, installed_turns_ = 0;
    bool closed_ = false;
    std::chrono::steady_clock::time_point last_;
    int pad_index_ = -1;
    SDL_Joystick* stick_ = nullptr;
    SDL_GameControllerButton held_ = SDL_CONTROLLER_BUTTON_INVALID;
};

// `glasswingport --game <disc> --no-intro` in this process, walked by the
// steps' presses in the real window: the pages it showed in order, what it
// held at the end, and its standard error.
struct WalkEnd {
    std::vector<int> pages;
    std::uint32_t level_id = 0;
    bool scene = false, front_end = false;
    std::string err, pad_error;
};
WalkEnd walk_the_front_end(const std::vector<KeyStep>& steps) {
    test::TempDir dir;
    const std::filesystem::path iso = test::write_demo_disc(dir);
    test::TempDir config;
    const test::ScopedVariable config_switch("GW_CONFIG_DIR", config.path().c_str());
    const test::ScopedVariable no_script("GW_MENU_SCRIPT", nullptr);
    const bool all_unlocked = ALL_UNLOCKED.load();
    const bool window_started = GAME_WINDOW_STARTED.load();
    std::string printed;
    StartupServices services = test_startup_services({"--game", iso.string(), "--no-intro"}, printed);
    services.config_dir = [&] { return std::optional(config.path()); };
    KeyWalk* walk = nullptr;
    services.create_window_loop = [&]() -> std::expected<WindowLoop, Error> {
        auto made = std::make_unique<KeyWalk>(steps);
        walk = made.get();
        return WindowLoop{std::move(made)};
    };
    WalkEnd after;
    services.run_window_loop = [&](WindowLoop& loop, App& app) -> std::expected<void, Error> {
        walk->app = &app;
        walk->deadline = std::chrono::steady_clock::now() + std::chrono::seconds(40);
        auto ran = run_window_loop(loop, app);
        walk->app = nullptr;
        after.pages = walk->pages;
        after.level_id = app.level_id;
        after.scene = app.scene.has_value();
        after.front_end = app.front_end.has_value();
        after.pad_error = walk->pad_error;
        app.gpu.reset();
        return ran;
    };
    testing::internal::CaptureStderr();
    const std::expected<void, Error> ran = game_main(services);
    after.err = testing::internal::GetCapturedStderr();
    // Passed on, so that a GPU error line still fails the run.
    std::cerr << after.err;
    ALL_UNLOCKED.store(all_unlocked);
    GAME_WINDOW_STARTED.store(window_started);
    EXPECT_TRUE(ran) << ran.error().message() << "\n" << printed << after.err;
    return after;
}

// The walk reached the disc's mission: the title, the hero page, Main,
// Codename, Difficulty and the mission list in that order; the mission
// loads once and its level is installed.
void expect_the_mission_reached(const WalkEnd& after) {
    const std::string& err = after.err;
    // The Paris box (42) stands for one tick, which a frame that runs two
    // ticks on a busy machine steps past unseen; where it is seen it comes
    // between the title and the hero page.
    std::vector<int> pages = after.pages;
    std::erase(pages, static_cast<int>(ui::Page::ParisEnum));
    EXPECT_EQ(pages, (std::vector<int>{0, 43, 1, 2, 3, 4})) << err;
    EXPECT_TRUE(after.pages.size() == pages.size() || after.pages.at(1) == 42) << err;
    EXPECT_EQ(after.level_id, test::demo::LEVEL_ID) << err;
    EXPECT_TRUE(after.scene);
    EXPECT_FALSE(after.front_end);
    const std::size_t loading = err.find("level: loading 07000001.bin (cold)\n");
    ASSERT_NE(loading, std::string::npos) << err;
    std::size_t loads = 0;
    for (std::size_t at = err.find("level: loading "); at != std::string::npos; at = err.find("level: loading ", at + 1))
        ++loads;
    EXPECT_EQ(loads, 1u) << err;
    EXPECT_NE(err.find("loadout: level 07000001 switch request", loading), std::string::npos) << err;
}

// Enter on the title, Enter on the hero page once its movie may be skipped,
// "play without a codename" twice, a difficulty, five Downs from mission 12
// to the disc's mission and Enter.
TEST(GameWindowFrontEnd, PushedKeysWalkFromTheTitleToTheMission) {
    GW_NEED_DISPLAY();
    using std::chrono::milliseconds;
    const std::vector<KeyStep> steps = {
        {ui::Page::Start, milliseconds(400), SDL_SCANCODE_RETURN},
        {ui::Page::EstHero, milliseconds(3500), SDL_SCANCODE_RETURN},
        {ui::Page::Main, milliseconds(400), SDL_SCANCODE_RETURN},
        {ui::Page::Codename, milliseconds(400), SDL_SCANCODE_RETURN, 2},
        {ui::Page::Difficulty, milliseconds(400), SDL_SCANCODE_RETURN},
        {ui::Page::MissionSelect, milliseconds(400), SDL_SCANCODE_DOWN, 5},
        {ui::Page::MissionSelect, milliseconds(400), SDL_SCANCODE_RETURN},
    };
    expect_the_mission_reached(walk_the_front_end(steps));
}

// The same walk on a virtual game controller: Cross to accept, and seven
// presses up the list from mission 12 to the disc's mission.
TEST(GameWindowFrontEnd, APadsButtonsWalkFromTheTitleToTheMission) {
    GW_NEED_DISPLAY();
    using std::chrono::milliseconds;
    constexpr SDL_Scancode NO_KEY = SDL_SCANCODE_UNKNOWN;
    constexpr SDL_GameControllerButton CROSS = SDL_CONTROLLER_BUTTON_A, UP = SDL_CONTROLLER_BUTTON_DPAD_UP;
    const std::vector<KeyStep> steps = {
        {ui::Page::Start, milliseconds(400), NO_KEY, 1, CROSS},
        {ui::Page::EstHero, milliseconds(3500), NO_KEY, 1, CROSS},
        {ui::Page::Main, milliseconds(400), NO_KEY, 1, CROSS},
        {ui::Page::Codename, milliseconds(400), NO_KEY, 2, CROSS},
        {ui::Page::Difficulty, milliseconds(400), NO_KEY, 1, CROSS},
        {ui::Page::MissionSelect, milliseconds(400), NO_KEY, 7, UP},
        {ui::Page::MissionSelect, milliseconds(400), NO_KEY, 1, CROSS},
    };
    const WalkEnd after = walk_the_front_end(steps);
    ASSERT_TRUE(after.pad_error.empty()) << after.pad_error;
    expect_the_mission_reached(after);
}

TEST(GameWindowDeathTest, WithoutADisplayTheStartEndsWithCreateWindow) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto start = [] {
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        setenv("SDL_VIDEODRIVER", "x11", 1);
        RealRig rig;
        rig.resume(false);
    };
    EXPECT_EXIT(start(), testing::ExitedWithCode(1), "^create window: .+\n$");
}

}  // namespace game_window_test
}  // namespace gw::app
