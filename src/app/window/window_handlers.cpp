// The game window's event handlers: the redraw that drives every frame, the
// window's size and close, focus, the pointer and its buttons, and the
// wheel and raw motion of the mouse.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <utility>

#include <fmt/core.h>

#include "app/app.hpp"
#include "app/draw/display_settings.hpp"
#include "app/load/load_records.hpp"
#include "app/window/keyboard.hpp"
#include "app/window/window_loop.hpp"
#include "core/diag.hpp"
#include "ui/pointer.hpp"

namespace gw::app {
namespace {

// How far a device unit of mouse motion turns the view, in radians.
constexpr float LOOK_SCALE = 0.0025f;
// The free camera's pitch stays short of straight up and down.
constexpr float FREE_CAM_PITCH_LIMIT = 1.55f;
// The player's pitch is kept in quarter turns: pi/2 as a float.
constexpr float HALF_PI = 1.5707964f;
// The longest frame the update is given, however long the stall was.
constexpr float MAX_FRAME_SECONDS = 0.1f;

// Merges several lambdas into one object for std::visit, which picks the call operator by the
// event's type. The using line puts all the operators into one overload set; without it the call
// would be ambiguous. An event type without a matching handler is a compile error, which is why
// ignored events still have empty lambdas.
template <class... F>
struct Overloaded : F... {
    using F::operator()...;
};

bool panel_open(const App& app) { return app.dev_panel && app.dev_panel->open; }

// The front end takes the pointer: shown, no load running, the panel closed.
bool front_end_has_pointer(const App& app) { return app.front_end && !app.pending_load && !panel_open(app); }

// Moves the selection one row per wheel event, however large d is: positive goes up and stops at
// row 0, negative goes down and stops at the last row.
void move_panel_list(const App& app, DevPanel& panel, float d) {
    if (d == 0.0f) return;
    const std::size_t n = panel.build_pages(&app).size();
    // An empty list must leave before the subtraction below, where n - 1 would wrap to a huge
    // index.
    if (n == 0) return;
    if (d > 0.0f)
        panel.selection = panel.selection == 0 ? 0 : panel.selection - 1;
    else
        panel.selection = std::min<std::uint64_t>(panel.selection + 1, n - 1);
}

}  // namespace

// Turns a window position into the menu's 640 by 480 space, which is drawn as a centred 4:3 area.
// In a 1920 by 1080 window that area is 1440 wide with 240 left over on each side, so (960, 540)
// gives (320, 240). Points in the side bars aren't clamped: x = 0 gives about -106.7.
std::array<float, 2> menu_point(float x, float y, float width, float surface_height) {
    const float w = width;
    // A minimum of 1 keeps the aspect ratio below from dividing by zero when the surface has no
    // height.
    const float h = std::max(surface_height, 1.0f);
    const float a = w / h;
    float aw = w, ah = h;
    if (a > 4.0f / 3.0f) {
        aw = 4.0f * h / 3.0f;
        ah = h;
    } else if (a < 4.0f / 3.0f) {
        aw = w;
        // A window narrower than 4:3 keeps its full width and leaves bars above and below: 800 by
        // 1000 gives a height of 600 and a bar of 200 at the top.
        ah = 0.75f * w;
    }
    return {(x - (w - aw) / 2.0f) / aw * 640.0f, (y - (h - ah) / 2.0f) / ah * 480.0f};
}

void App::window_event(platform::WindowId window, const platform::WindowEventKind& event) {
    // Events of the developer window are turned away first, so its keys, clicks and close request
    // never act on the game.
    if (dev_window && window == dev_window->window().id()) {
        dev_window_event(event);
        return;
    }
    std::visit(Overloaded{
                   [&](const platform::WindowRedrawRequested&) {
                       const Instant now = monotonic_clock();
                       // The gap is split into whole seconds and a remainder and joined as
                       // doubles; it is narrowed to float only at the end.
                       const std::chrono::nanoseconds gap = now - last_frame;
                       const auto whole = std::chrono::duration_cast<std::chrono::seconds>(gap);
                       float dt = static_cast<float>(static_cast<double>(whole.count()) +
                                                     static_cast<double>((gap - whole).count()) / 1e9);
                       // The real time is stored before the step is capped, so time lost in a
                       // stall is dropped and not caught up later: a gap of 1.25 s gives one step
                       // of 0.1 s.
                       last_frame = now;
                       dt = std::min(dt, MAX_FRAME_SECONDS);
                       update(dt);
                       // pending_load is read after the update, so a change made there already
                       // counts for this frame.
                       if (!pending_load) render(dt);
                   },
                   [&](const platform::WindowResized& r) {
                       if (!gpu) return;
                       // Until both surface and device exist there is nothing to resize, so only
                       // the fact that the window has no area is kept.
                       if (gpu->surface && gpu->device)
                           resize_gpu(*gpu, r.width, r.height);
                       else
                           gpu->zero_size = r.width == 0 || r.height == 0;
                       if (gpu->window) gpu->window->request_redraw();
                   },
                   [&](const platform::WindowCloseRequested&) {
                       const auto path = display_toml_path();
                       // The size is saved only from a window with an area and not in fullscreen.
                       // Otherwise the monitor's size or zero would replace the windowed size to
                       // be restored.
                       if (path && gpu && gpu->window && !gpu->window->is_fullscreen() && !gpu->zero_size) {
                           const auto [w, h] = gpu->window->drawable_size();
                           DisplaySettings settings = load_display_settings(*path);
                           settings.has_size = true;
                           settings.width = w;
                           settings.height = h;
                           // A failed save is printed and the exit goes on regardless, so a
                           // read-only folder can't keep the window open.
                           if (auto saved = save_display_settings(*path, settings); !saved)
                               std::fprintf(stderr, "[display] %s\n", saved.error().c_str());
                       }
                       exit_requested = true;
                   },
                   [&](const platform::WindowFocus& f) {
                       // Gaining focus restores nothing: the mouse stays free until a click or
                       // another part of the program captures it again.
                       if (f.gained) return;
                       // Both buttons are let go along with the capture. Their releases may go to
                       // another window, and the game would otherwise keep acting on them.
                       input.right_button_held = false;
                       input.mouse_captured = false;
                       input.left_button_held = false;
                       if (gpu && gpu->window) {
                           (void)gpu->window->release_pointer();
                           gpu->window->set_pointer_visible(true);
                       }
                       input.held_keys.clear();
                       input.pressed_keys.clear();
                       // Keys released while another window had the focus send
                       // nothing here: Alt and Control count as up again.
                       alt_down = 0;
                       input.control_keys = 0;
                   },
                   [](const platform::WindowScaleChanged&) {},
                   // The game takes no dropped files and needs no leave; it
                   // reads the wheel as a device event and typing through its keys.
                   [](const platform::WindowPointerLeft&) {},
                   [](const platform::WindowFileHovered&) {},
                   [](const platform::WindowFileHoverEnded&) {},
                   [](const platform::WindowFileDropped&) {},
                   [](const platform::WindowWheel&) {},
                   [](const platform::WindowText&) {},
                   [&](const platform::WindowKey& k) { key_event(window, k); },
                   [&](const platform::WindowPointerMoved& p) {
                       if (front_end_has_pointer(*this)) {
                           if (!gpu) {
                               // Without the surface's size the position can't be converted.
                               // Marking the cursor invalid makes the click handler ignore clicks
                               // instead of using an old point.
                               input.menu_cursor_valid = false;
                               return;
                           }
                           const auto m =
                               menu_point(static_cast<float>(p.x), static_cast<float>(p.y),
                                          static_cast<float>(gpu->config.width), static_cast<float>(gpu->config.height));
                           // The converted point is kept because the button handler takes its
                           // click position from here and not from its own event.
                           input.menu_cursor = m;
                           input.menu_cursor_valid = true;
                           if (ui::menu_hover(*front_end, m[0], m[1])) apply_menu_actions();
                       } else if (panel_open(*this) && gpu) {
                           const float w = static_cast<float>(gpu->config.width);
                           const float h = static_cast<float>(gpu->config.height);
                           // The panel works in a space from -1 to 1 with y pointing up, hence the
                           // flipped sign. In a 1280 by 720 window the point (320, 180) becomes
                           // (-0.5, 0.5).
                           dev_panel->pointer = {2.0f * static_cast<float>(p.x) / w - 1.0f,
                                                1.0f - 2.0f * static_cast<float>(p.y) / h};
                       }
                   },
                   [&](const platform::WindowMouseButton& b) {
                       if (b.button == platform::MouseButton::Right) {
                           // Over the menus a right press means Back. In the game the same button
                           // is a held state that follows press and release, but only while the
                           // mouse is captured.
                           if (b.pressed && front_end_has_pointer(*this))
                               menu_input(ui::MenuAction::Back);
                           else if (input.mouse_captured)
                               input.right_button_held = b.pressed;
                           return;
                       }
                       if (b.button != platform::MouseButton::Left) return;
                       // With the menus shown only presses count, and an open panel takes the
                       // click before the menu does. During a load this branch is skipped, and the
                       // click goes to the panel or the mouse capture below.
                       if (front_end && !pending_load) {
                           if (!b.pressed) return;
                           if (panel_open(*this)) {
                               dev_panel_click();
                           } else if (input.menu_cursor_valid) {
                               // During a movie the click counts as Accept wherever it lands; on
                               // other pages the position decides.
                               if (front_end->flow.top() == ui::MOVIE_STATE)
                                   menu_input(ui::MenuAction::Accept);
                               else if (ui::menu_click(*front_end, input.menu_cursor[0], input.menu_cursor[1]))
                                   apply_menu_actions();
                           }
                       } else if (panel_open(*this)) {
                           if (b.pressed) dev_panel_click();
                       } else if (input.mouse_captured) {
                           input.left_button_held = b.pressed;
                       } else if (b.pressed) {
                           // The click that captures the mouse isn't recorded as a held button, so
                           // it doesn't also act in the game.
                           set_mouse_captured(true);
                       }
                   },
               },
               event);
}

// Handles the separate developer window. Redraw, scale and size are dealt with directly; the rest
// goes to the window's list layout, whose response says what to do. window_event has already
// checked that dev_window exists.
void App::dev_window_event(const platform::WindowEventKind& event) {
    if (std::holds_alternative<platform::WindowRedrawRequested>(event)) {
        if (gpu && dev_panel) dev_window->render(*gpu, *this, *dev_panel);
        return;
    }
    if (std::holds_alternative<platform::WindowScaleChanged>(event)) {
        dev_window->window().request_redraw();
        return;
    }
    if (const auto* r = std::get_if<platform::WindowResized>(&event)) {
        // A size with a zero side is skipped, so the window's drawing surface keeps its last
        // usable size.
        if (gpu && r->width != 0 && r->height != 0) dev_window->resize(*gpu, r->width, r->height);
        return;
    }
    // The wheel's step over this window is its own: the game's view and
    // menus leave the device event of the same step alone.
    if (std::holds_alternative<platform::WindowWheel>(event)) dev_wheel_taken = true;
    if (!dev_panel) return;
    const auto [w, h] = dev_window->window().drawable_size();
    const double scale = dev_window->scale_factor();
    // The index page is never shown here: its rows would not be the ones drawn.
    DevWindow::leave_index_page(*dev_panel, dev_window->list);
    // The rows are built after the index page has been left, so the layout matches the event
    // against the page the window draws.
    const std::vector<DevEntry> rows = dev_panel->build_pages(this);
    const DevWindowResponse response = dev_window->layout_list(event, *dev_panel, rows, w, h, scale);
    std::visit(Overloaded{
                   [](const DevIgnored&) {},
                   [&](const DevRedraw&) { dev_window->window().request_redraw(); },
                   [&](const DevHide&) { dev_window->window().hide(); },
                   [&](const DevApply& apply) {
                       // An applied row can change what the list shows, so a redraw is requested
                       // before the command runs, and any status it leaves is written out.
                       dev_window->window().request_redraw();
                       spot_command(apply.action);
                       if (dev_panel->status) diag_text(fmt::format("[dev] {}\n", *dev_panel->status));
                   },
               },
               response);
}

void App::device_event(const platform::DeviceEvent& event) {
    std::visit(Overloaded{
                   [&](const platform::WheelLines& wheel) {
                       // dev_window_event sets this flag when the wheel turned over its window.
                       // Reading and clearing it in one step makes it swallow a single wheel
                       // event, so the next one reaches the game again.
                       if (std::exchange(dev_wheel_taken, false)) return;
                       const float d = wheel.dy;
                       // The wheel goes to the first taker: the open panel, then the menus, then
                       // the game. In the game it needs a captured mouse and does nothing for the
                       // free camera.
                       if (panel_open(*this)) {
                           move_panel_list(*this, *dev_panel, d);
                       } else if (front_end) {
                           if (d > 0.0f)
                               menu_input(ui::MenuAction::Up);
                           else if (d < 0.0f)
                               menu_input(ui::MenuAction::Down);
                       } else if (input.mouse_captured && !input.noclip && d != 0.0f) {
                           const std::int8_t step = d > 0.0f ? 1 : -1;
                           bool zooms = false;
                           // Whether the wheel zooms or changes weapon depends on the requested
                           // weapon and the right button. Without a scene, simulation or weapon
                           // data zooms stays false, and the step goes to the weapon.
                           if (scene && scene->scene.sim && scene->scene.sim->weapons)
                               zooms = weapon_zoom(input.right_button_held, *scene->scene.sim->weapons,
                                                   scene->scene.sim->player.weapon.requested)
                                           .zooms;
                           (zooms ? input.zoom_step : input.weapon_step) = step;
                       }
                   },
                   [](const platform::WheelPixels&) {},
                   [&](const platform::RawMotion& m) {
                       // Raw motion arrives even while the pointer is free, so without this test
                       // moving it over a menu would turn the view.
                       if (!input.mouse_captured) return;
                       const float dx = static_cast<float>(m.dx);
                       const float dy = static_cast<float>(m.dy);
                       if (!input.noclip && scene) {
                           // Motion is added up here, so several events can count towards one
                           // turn. Dividing by the zoom slows the view as it magnifies: 100 units
                           // turn 0.25 radians at zoom 1 and 0.125 at zoom 2.
                           input.look_delta[0] -= dx * LOOK_SCALE / scene->view_zoom;
                           // The second division turns radians into quarter turns: 100 units at
                           // zoom 1 are 0.25 radians, or about 0.159 of a quarter turn.
                           input.look_delta[1] -= dy * LOOK_SCALE / scene->view_zoom / HALF_PI;
                       } else {
                           // The free camera, also used when there is no scene, is turned at once
                           // and ignores the zoom. Its yaw may grow without limit, while the pitch
                           // is clamped with every event.
                           input.free_cam_yaw -= dx * LOOK_SCALE;
                           input.free_cam_pitch = std::clamp(input.free_cam_pitch - dy * LOOK_SCALE,
                                                             -FREE_CAM_PITCH_LIMIT, FREE_CAM_PITCH_LIMIT);
                       }
                   },
               },
               event);
}

}  // namespace gw::app
