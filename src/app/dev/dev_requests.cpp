#include "app/dev/dev_requests.hpp"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <utility>

#include <fmt/format.h>

#include "app/app.hpp"
#include "app/draw/screenshots.hpp"
#include "core/diag.hpp"

namespace gw::app {

float smoothed_fps(float fps, float dt) {
    if (!(dt > 0.0f)) return fps;
    const float now = 1.0f / dt;
    if (!(fps > 0.0f)) return now;
    const float a = std::pow(0.9f, 60.0f * dt);
    return (1.0f - a) * now + a * fps;
}

Vec3 free_camera_step(const InputState& input, float dt) {
    const auto held = [&](platform::Key k) { return input.held_keys.contains(k); };
    const float yaw = input.free_cam_yaw, pitch = input.free_cam_pitch;
    const Vec3 forward{std::sin(yaw) * std::cos(pitch), std::sin(pitch), std::cos(yaw) * std::cos(pitch)};
    const Vec3 right{-std::cos(yaw), 0.0f, std::sin(yaw)};
    Vec3 d{};
    const auto add = [&](const Vec3& v, float sign) {
        d.x += sign * v.x;
        d.y += sign * v.y;
        d.z += sign * v.z;
    };
    if (held(platform::Key::KeyW)) add(forward, 1.0f);
    if (held(platform::Key::KeyS)) add(forward, -1.0f);
    if (held(platform::Key::KeyD)) add(right, 1.0f);
    if (held(platform::Key::KeyA)) add(right, -1.0f);
    if (held(platform::Key::Space)) d.y += 1.0f;
    if (held(platform::Key::ControlLeft)) d.y -= 1.0f;
    const float step = (held(platform::Key::ShiftLeft) ? FREE_CAM_FAST_SPEED : FREE_CAM_SPEED) * dt;
    Vec3 p = input.free_cam_pos;
    p.x += d.x * step;
    p.y += d.y * step;
    p.z += d.z * step;
    return p;
}

void dev_status_json(const App& /*app*/, DevHttpShared& /*shared*/) {}

namespace {

std::string_view on_off(bool on) { return on ? "on" : "off"; }

std::string run_command(App& app, std::string_view command, const DevCommandRunner& run) {
    const std::optional<DevParams> parsed = parse_dev_command(command);
    if (!parsed) return std::string(DEV_COMMAND_TOO_LONG);
    const DevParams& pairs = *parsed;
    const std::optional<std::string_view> what = find_param(pairs, "do");
    if (what == "shot") return save_screenshot(app);
    if (what == "ammo" || what == "god") {
        if (!app.dev_panel) return "no dev mode";
        if (what == "ammo") {
            app.dev_panel->infinite_ammo = !app.dev_panel->infinite_ammo;
            return fmt::format("infinite ammo {}", on_off(app.dev_panel->infinite_ammo));
        }
        app.dev_panel->god = !app.dev_panel->god;
        return fmt::format("god mode {}", on_off(app.dev_panel->god));
    }
    DevReply reply = run(app, pairs);
    if (reply.switch_request) {
        const std::uint8_t weapon = reply.switch_to;
        app.input.weapon_select_request = weapon;
        if (app.scene && app.scene->scene.sim && app.scene->scene.sim->weapons) {
            const sim::Sim& sim = *app.scene->scene.sim;
            // The warm reload of the next frame brings the weapon's assets.
            if (weapon < sim.weapons->weapons.size() && !sim.view_model_weapons.contains(weapon))
                app.weapon_model_request = weapon;
        }
    }
    return std::move(reply.reply_text);
}

}  // namespace

DevRequestsOutcome dev_requests(App& app, float dt, const DevCommandRunner& run) {
    DevRequestsOutcome outcome;
    if (app.dev_panel) app.dev_panel->fps = smoothed_fps(app.dev_panel->fps, dt);
    if (app.input.noclip || !app.scene) app.input.free_cam_pos = free_camera_step(app.input, dt);
    app.clocks.ticked_this_frame = false;

    if (app.dev_http && app.dev_http->maybe_queued()) {
        std::optional<std::vector<std::string>> commands = app.dev_http->take_commands();
        if (commands && !commands->empty()) {
            // The frame's "[panel] " lines go out in one write after its
            // commands, and only the last reply is stored: a burst of queued
            // commands costs one write and one lock, not one per command.
            std::string lines;
            std::string reply;
            for (const std::string& command : *commands) {
                reply = run_command(app, command, run);
                fmt::format_to(std::back_inserter(lines), "[panel] {}\n", reply);
                ++outcome.commands;
            }
            diag_text(lines);
            app.dev_http->set_reply(std::move(reply));
        }
    }

    DevStatusClock& s = app.dev_status_clock;
    const std::uint32_t period_before = s.frames / DEV_STATUS_PERIOD;
    s.clock += 60.0f * dt;
    // A frame of no sane length (NaN, negative past the rest, endless) starts the clock afresh.
    if (!(s.clock >= 0.0f && s.clock < 1.0e6f)) s.clock = 0.0f;
    const float whole = std::floor(s.clock + 0.001f);
    if (whole > 0.0f) {
        s.frames += static_cast<std::uint32_t>(whole);
        s.clock = std::max(0.0f, s.clock - whole);
    }
    const std::uint32_t level = app.scene ? app.level_id : 0;
    if (outcome.commands != 0 || level != s.level || s.frames / DEV_STATUS_PERIOD != period_before) {
        s.level = level;
        if (app.dev_http) {
            dev_status_json(app, *app.dev_http);
            outcome.status_written = true;
        }
    }
    return outcome;
}

namespace {
const DevCommandRunner DEFAULT_RUNNER = run_dev_command;
}  // namespace

DevRequestsOutcome dev_requests(App& app, float dt) { return dev_requests(app, dt, DEFAULT_RUNNER); }

void App::dev_requests(float dt) {
    trace("developer requests");
    (void)app::dev_requests(*this, dt);
}

}  // namespace gw::app
