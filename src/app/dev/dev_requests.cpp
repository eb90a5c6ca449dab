/*
 * Runs once per frame through `App::dev_requests`: it updates the frame-rate figure and the free
 * camera first, then drains the queued panel commands, then decides whether to publish a new
 * status document. Commands come before the status so that the document written in the same frame
 * already reflects them. `run_command` answers a few commands itself and hands the rest to the
 * runner passed in. The status text is built from the current `App` state, while
 * `dev_status_clock` carries the refresh timing from frame to frame.
 */
#include "app/dev/dev_requests.hpp"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <utility>

#include <fmt/compile.h>
#include <fmt/format.h>

#include "app/app.hpp"
#include "app/draw/screenshots.hpp"
#include "core/diag.hpp"
#include "core/text.hpp"
#include "formats/exe/weapon.hpp"
#include "formats/text/text_table.hpp"

namespace gw::app {

// Both guards are negated comparisons so that NaN takes the early return as well. The old value's
// weight depends on the frame's length, which keeps the smoothing speed the same at any frame
// rate: with fps 60 and dt 1/30, a is 0.81 and the result is 0.19 * 30 + 0.81 * 60 = 54.3.
float smoothed_fps(float fps, float dt) {
    if (!(dt > 0.0f)) return fps;
    const float now = 1.0f / dt;
    if (!(fps > 0.0f)) return now;
    const float a = std::pow(0.9f, 60.0f * dt);
    return (1.0f - a) * now + a * fps;
}

// `forward` follows yaw and pitch, while `right` stays horizontal and Space and left Control move
// along world y whatever the pitch. Opposite keys cancel. At yaw 0 and pitch 0, half a second of W
// adds 4 to z, or 20 with left Shift. The input is only read; the caller stores the returned
// position.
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

// Appends without clearing `out`. Bytes from 0x20 up, UTF-8 sequences included, pass through
// unchanged apart from the two escaped characters.
void append_json_text(std::string& out, std::string_view text) {
    for (const char c : text) {
        if (c == '\\' || c == '"') {
            out.push_back('\\');
            out.push_back(c);
        } else if (static_cast<unsigned char>(c) < 0x20) {
            fmt::format_to(std::back_inserter(out), "\\u{:04x}", static_cast<unsigned>(c));
        } else {
            out.push_back(c);
        }
    }
}

namespace {

std::string_view json_bool(bool on) { return on ? "true" : "false"; }

// A text from the table, trimmed; empty when the table, the id or the text is missing.
std::string table_text(const TextTable* texts, std::uint32_t id) {
    if (texts == nullptr || id == 0) return {};
    const std::optional<std::string_view> text = texts->get(id);
    return text ? std::string(trim_white_space(*text)) : std::string();
}

// The document is written into fmt's own buffer, which formats in place,
// with its rows' formats compiled (a panel of 91 weapons writes one row per
// weapon twice a second); it becomes a string once, at the end.
using JsonOut = fmt::memory_buffer;

// The text escaped into `scratch` (kept between rows, so most rows allocate nothing).
std::string_view json_text(std::string& scratch, std::string_view text) {
    scratch.clear();
    append_json_text(scratch, text);
    return scratch;
}

// Writes the whole object even with no usable weapon: id 0, an id beyond the table or a missing
// table leaves the three texts empty, while the id, clip and spare count still appear.
void append_current(JsonOut& out, const sim::Sim& sim, const TextTable* texts, std::string& scratch) {
    const player::WeaponState& gun = sim.player.weapon;
    const std::uint8_t id = gun.current;
    std::string name, fire_mode, ammo;
    if (sim.weapons && id != 0 && id < sim.weapons->weapons.size()) {
        const WeaponTable& t = *sim.weapons;
        name = weapon_display_name(texts, t, id);
        fire_mode = table_text(texts, t.word_at(id, 0));
        const std::uint8_t kind = t.ammo_type(id);
        const std::uint32_t ammo_text = t.ammo_text_id(kind);
        // An ammo type without a text id is shown by its number, such as "ammo type 3".
        ammo = ammo_text == 0 ? fmt::format("ammo type {}", kind) : table_text(texts, ammo_text);
    }
    const auto to = std::back_inserter(out);
    // One escaped text per format call, because all three share `scratch` and a second `json_text`
    // would overwrite the first view.
    fmt::format_to(to, FMT_COMPILE(R"({{"weapon":{},"name":"{}",)"), id, json_text(scratch, name));
    fmt::format_to(to, FMT_COMPILE(R"("fire_mode":"{}",)"), json_text(scratch, fire_mode));
    fmt::format_to(to, FMT_COMPILE(R"("ammo_type":"{}","clip":{},"spare":{}}})"), json_text(scratch, ammo), gun.clip,
                   gun.reserve);
}

// `name` and `ammo` are separate scratch strings because both escaped views must stay alive during
// the single format call.
void append_weapon(JsonOut& out, const WeaponListEntry& w, std::string& name, std::string& ammo) {
    fmt::format_to(std::back_inserter(out),
                   FMT_COMPILE(R"({{"id":{},"name":"{}","label":{},"clip":{},"ammo":"{}","fp":{},"gadget":{},"sel":{},)"
                               R"("held":{},"tp":{},"proj":{},"cls":{}}})"),
                   w.id, json_text(name, w.name), w.label, w.clip, json_text(ammo, w.ammo), json_bool(w.fp),
                   json_bool(w.gadget), json_bool(w.sel), w.held, w.tp, w.proj, w.cls);
}

void append_text(JsonOut& out, std::string_view text) { out.append(text.data(), text.data() + text.size()); }

}  // namespace

std::string dev_status_json(const App& app) {
    if (!app.scene) return std::string(DEV_STATUS_NO_LEVEL);
    struct Skin {
        std::uint32_t skin = 0, free = 0, total = 0;
    };
    // One row per distinct skin, in the order the pool first mentions it. The linear search finds
    // the row, or a new one is inserted before counting, so `found` is valid either way.
    std::vector<Skin> skins;
    for (const NpcPoolEntry& e : app.dev_npcs.pool) {
        auto found = std::ranges::find(skins, e.skin, &Skin::skin);
        if (found == skins.end()) found = skins.insert(skins.end(), Skin{e.skin, 0, 0});
        ++found->total;
        if (pool_entry_free(app.dev_npcs, e)) ++found->free;
    }
    // The stamp is the number of free entries over all skins: rows with 3 and 1 free give 4.
    std::uint64_t stamp = 0;
    for (const Skin& s : skins) stamp += s.free;

    JsonOut out;
    std::string name, ammo;
    fmt::format_to(std::back_inserter(out), R"({{"level":"{:08x}","stamp":{},"current":)", app.level_id, stamp);
    const TextTable* texts = app.text_table ? &*app.text_table : nullptr;
    if (app.scene->scene.sim)
        append_current(out, *app.scene->scene.sim, texts, name);
    else
        append_text(out, "{}");
    append_text(out, R"(,"weapons":[)");
    bool first = true;
    for (const WeaponListEntry& w : weapon_list(app)) {
        // `exchange` returns the old flag and clears it, so a comma precedes every row but the
        // first. The flag is set again before the second array.
        if (!std::exchange(first, false)) out.push_back(',');
        append_weapon(out, w, name, ammo);
    }
    append_text(out, R"(],"npcs":[)");
    first = true;
    for (const Skin& s : skins) {
        if (!std::exchange(first, false)) out.push_back(',');
        fmt::format_to(std::back_inserter(out), R"({{"skin":"{:08x}","free":{},"total":{}}})", s.skin, s.free, s.total);
    }
    append_text(out, "]}");
    return fmt::to_string(out);
}

namespace {

std::string_view on_off(bool on) { return on ? "on" : "off"; }

// Returns the reply text for one command. A command without a "do" parameter matches none of the
// comparisons and goes on to `run`.
std::string run_command(App& app, std::string_view command, const DevCommandRunner& run) {
    const std::optional<DevParams> parsed = parse_dev_command(command);
    if (!parsed) return std::string(DEV_COMMAND_TOO_LONG);
    const DevParams& pairs = *parsed;
    const std::optional<std::string_view> what = find_param(pairs, "do");
    if (what == "shot") return save_screenshot(app);
    if (what == "ammo" || what == "god") {
        if (!app.dev_panel) return "no dev mode";
        if (what == "ammo") {
            // A toggle: the reply names the state after the flip.
            app.dev_panel->infinite_ammo = !app.dev_panel->infinite_ammo;
            return fmt::format("infinite ammo {}", on_off(app.dev_panel->infinite_ammo));
        }
        app.dev_panel->god = !app.dev_panel->god;
        return fmt::format("god mode {}", on_off(app.dev_panel->god));
    }
    DevReply reply = run(app, pairs);
    // The weapon change is only requested here, through the input. The model is requested too only
    // when the id lies within the table and its view model is not yet present.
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
    // The explicit move is needed because returning a member of a local object would otherwise
    // copy it.
    return std::move(reply.reply_text);
}

}  // namespace

DevRequestsOutcome dev_requests(App& app, float dt, const DevCommandRunner& run) {
    DevRequestsOutcome outcome;
    if (app.dev_panel) app.dev_panel->fps = smoothed_fps(app.dev_panel->fps, dt);
    // With no scene the camera flies even when noclip is off.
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
            // Commands run in queue order and each reply is logged, including those that the next
            // one replaces in `reply`.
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
    // Taken before the counter advances. Comparing quotients catches a frame that jumps over the
    // boundary: from 29 to 31 the quotient goes from 0 to 1, though 30 itself was never seen.
    const std::uint32_t period_before = s.frames / DEV_STATUS_PERIOD;
    // Counts time in sixtieths of a second and keeps the fraction. At 144 Hz each frame adds about
    // 0.417, so the third reaches 1.25, counts one frame and leaves 0.25.
    s.clock += 60.0f * dt;
    // A frame of no sane length (NaN, negative past the rest, endless) starts the clock afresh.
    if (!(s.clock >= 0.0f && s.clock < 1.0e6f)) s.clock = 0.0f;
    // The small tolerance lets a sum just under a whole number, such as 0.9999, count as a frame.
    // The rest would then be slightly negative, hence the clamp to zero below.
    const float whole = std::floor(s.clock + 0.001f);
    if (whole > 0.0f) {
        s.frames += static_cast<std::uint32_t>(whole);
        s.clock = std::max(0.0f, s.clock - whole);
    }
    const std::uint32_t level = app.scene ? app.level_id : 0;
    // Any one reason is enough: a command ran, the level changed (0 stands for no scene) or a
    // period boundary was passed. The level is remembered even without an HTTP panel, but
    // `status_written` is set only when a document was handed over.
    if (outcome.commands != 0 || level != s.level || s.frames / DEV_STATUS_PERIOD != period_before) {
        s.level = level;
        if (app.dev_http) {
            app.dev_http->set_status(dev_status_json(app));
            outcome.status_written = true;
        }
    }
    return outcome;
}

namespace {
// Built once, so the short overload does not construct a `std::function` every frame.
const DevCommandRunner DEFAULT_RUNNER = run_dev_command;
}  // namespace

DevRequestsOutcome dev_requests(App& app, float dt) { return dev_requests(app, dt, DEFAULT_RUNNER); }

// The call inside is qualified with `app::` because the member's own name hides the free
// functions. The outcome is dropped on purpose.
void App::dev_requests(float dt) {
    trace("developer requests");
    (void)app::dev_requests(*this, dt);
}

}  // namespace gw::app
