/*
 * Saves a numbered picture with a text note beside it, and draws captures off screen.
 * save_screenshot picks a name, writes the note, then either has App::capture_frame draw at once
 * or leaves the path in app.spot_request for the next frame. capture_frame asks capture_cover what
 * lies over the scene, gathers the camera, movie picture and HUD into one request and hands it to
 * the renderer. It needs a scene, though not a simulation: without one the level counts as 0.
 */
#include "app/draw/screenshots.hpp"

#include <cmath>
#include <system_error>

#include <fmt/core.h>

#include "app/draw/shot_hud.hpp"
#include "app/entry/command_line.hpp"
#include "app/entry/config_dir.hpp"
#include "core/switches.hpp"
#include "platform/file.hpp"
#include "render/offscreen_shot.hpp"
#include "app/draw/screen_cover.hpp"

namespace gw::app {

// The widths are minimums: 3 and 0x07000001 give "003-07000001.png", while number 1000 simply
// takes four digits.
std::string screenshot_name(std::uint32_t number, std::uint32_t level) {
    return fmt::format("{:03}-{:08x}.png", number, level);
}

std::uint32_t next_screenshot_number(const std::filesystem::path& folder, std::uint32_t level) {
    for (std::uint32_t n = 1; n <= 9999; ++n) {
        // symlink_status looks at the link itself, so a dangling link still occupies its name.
        std::error_code ec;
        // A name whose metadata cannot be read counts as free.
        (void)std::filesystem::symlink_status(folder / screenshot_name(n, level), ec);
        if (ec)
            return n;
    }
    return 0;
}

std::uint32_t screenshot_frame(double tick_clock) {
    // The negated comparison also catches NaN, for which `tick_clock <= 0.0` would be false.
    if (!(tick_clock > 0.0))
        return 0;
    // Casting a double beyond the target's range is undefined, so the top is clamped first; 12.9
    // passes both tests and gives 12.
    if (tick_clock >= 4294967295.0)
        return 0xFFFFFFFFu;
    return static_cast<std::uint32_t>(tick_clock);
}

namespace {

std::uint32_t shot_level(const App& app) { return app.scene && app.scene->scene.sim ? app.level_id : 0; }

}  // namespace

std::string screenshot_note_line(const App& app) {
    std::string where;
    const sim::Sim* sim = app.scene && app.scene->scene.sim ? &*app.scene->scene.sim : nullptr;
    if (sim) {
        // A local slot without a body leaves all five numbers at zero, so the text keeps a form
        // that `--player-at` accepts (three to five numbers).
        Vec3 p{};
        float yaw = 0, pitch = 0;
        if (sim->local_slot.body) {
            p = sim->local_slot.body->position;
            yaw = sim->local_slot.body->heading;
            pitch = view_pitch_of_body(sim->local_slot.body->pitch);
        }
        where = fmt::format("--player-at {:.2f},{:.2f},{:.2f},{:.3f},{:.3f}", p.x, p.y, p.z, yaw, pitch);
    } else {
        const Vec3& c = app.camera.position;
        where = fmt::format("camera {:.2f},{:.2f},{:.2f}", c.x, c.y, c.z);
    }
    return fmt::format("{:08x} {} frame {}", shot_level(app), where, screenshot_frame(app.clocks.sim_clock));
}

std::string save_screenshot(App& app) {
    std::filesystem::path folder;
    if (auto settings = config_dir()) {
        folder = *settings / "gw-shots";
    } else {
        return "screenshot: no settings folder (GW_CONFIG_DIR, XDG_CONFIG_HOME and HOME are unset)";
    }
    std::error_code ec;
    // A folder that already exists sets no error, so repeated screenshots pass.
    std::filesystem::create_directories(folder, ec);
    if (ec)
        return fmt::format("screenshot: {}", ec.message());

    const std::uint32_t level = shot_level(app);
    std::uint32_t number = next_screenshot_number(folder, level);
    std::filesystem::path path = folder / screenshot_name(number, level);
    // A held key asks again before the next frame took the pending picture:
    // that picture keeps its name, and this one is drawn at once under the next.
    const bool pending = app.spot_request.has_value();
    // The number search looks only at the folder, so a picture that is requested but not yet
    // written can be given the same name again.
    if (pending && path == *app.spot_request) {
        std::error_code taken;
        // With 004 pending and 005 on disk this ends at 006; 9999 is the last number tried.
        do {
            path = folder / screenshot_name(++number, level);
            (void)std::filesystem::symlink_status(path, taken);
        } while (!taken && number < 9999);
    }
    const std::string line = screenshot_note_line(app);
    std::filesystem::path note = path;
    note.replace_extension("txt");
    const std::string note_text = line + "\n";
    // The note is only an aid: a failure to write it costs nothing else.
    (void)platform::write_whole_file(note, std::span(reinterpret_cast<const std::uint8_t*>(note_text.data()),
                                                     note_text.size()));

    // spot_request holds a single path, so storing a second one would lose the pending picture;
    // that is why a pending request draws this one at once.
    if (!app.gpu || pending || switch_present("GW_SHOT_RERENDER")) {
        if (auto drawn = app.capture_frame(path); !drawn)
            return fmt::format("screenshot failed: {} ({})", error_chain_text(drawn.error()), line);
        return fmt::format("saved {} ({})", path.string(), line);
    }
    app.spot_request = path;
    return fmt::format("saved {} ({})", path.string(), line);
}

CaptureCover capture_cover(const std::optional<ui::MenuState>& front_end, const std::optional<ui::MoviePlayer>& player) {
    const bool looping = player && player->looping;
    if (!front_end) return {.take_picture = looping, .overlay = CaptureOverlay::None};
    const ui::MenuState& fe = *front_end;
    const bool movie_state = fe.flow.top() == MOVIE_STATE;
    const bool flags = fe.movie_page_flag != 0 || fe.second_movie_flag != 0;
    if (movie_state && player && fe.movie_page_flag == 0)
        return {.take_picture = true, .overlay = CaptureOverlay::Empty};
    // In the movie state with a player, the movie-page flag is set here, as the case above took
    // the rest. State 6 with no player and the second flag set gives no picture, so the front end
    // is drawn.
    if ((movie_state && (flags || player)) || (!movie_state && flags))
        return {.take_picture = player.has_value(), .overlay = CaptureOverlay::MenuUnlessPicture};
    return {.take_picture = looping && !fe.briefing_ahead, .overlay = CaptureOverlay::Menu};
}

std::expected<void, Error> App::capture_frame(const std::filesystem::path& path) {
    if (!scene)
        return std::unexpected(Error("no scene to draw"));
    const CaptureCover cover = capture_cover(front_end, movie_player);
    // The player's picture is copied: the shot must not see it change.
    std::optional<ui::MoviePicture> picture;
    if (cover.take_picture && movie_player && movie_player->picture) picture = movie_player->picture;
    if (front_end && movie_player && movie_player->looping) front_end->picture_present = picture.has_value();

    std::optional<render::DrawFrame2d> overlay;
    const bool menu_wanted = cover.overlay == CaptureOverlay::Menu ||
                                (cover.overlay == CaptureOverlay::MenuUnlessPicture && !picture);
    // An empty list differs from no list: shot_hud_draw_list takes an empty one as its base and
    // leaves out the HUD, while nullopt lets it draw the HUD.
    if (cover.overlay != CaptureOverlay::None) overlay.emplace();
    if (menu_wanted && front_end && scene->scene.hud_sprites) {
        const TextTable* text = scene->text_table ? &*scene->text_table : nullptr;
        overlay = draw_front_end(*front_end, *scene, text, MENU_CAPTURE_ASPECT);
    }

    const std::uint32_t sim_level = scene->scene.sim ? level_id : 0;
    render::ShotRequest request;
    request.camera = {camera.position.x, camera.position.y, camera.position.z, camera.yaw, camera.pitch, camera.fov};
    // The free camera replaces the place and both angles, but keeps the normal camera's field of
    // view.
    if (input.noclip)
        request.camera = {input.free_cam_pos.x, input.free_cam_pos.y, input.free_cam_pos.z,
                          input.free_cam_yaw,   input.free_cam_pitch, camera.fov};
    request.path = path;
    request.time = static_cast<float>(clocks.sim_clock);
    request.nofog = no_fog;
    request.notex = no_tex;
    // The overlay moves into the returned closure, but the text table goes in as a bare pointer,
    // so the scene must stay alive until the render call below returns.
    request.hud = shot_hud(sim_level, std::move(overlay), scene->text_table ? &*scene->text_table : nullptr);
    if (picture) request.picture = render::MoviePicture{picture->width, picture->height, picture->rgba};
    render::CameraAxes axes{};
    if (auto shot = render::render_offscreen_shot(scene->scene, request, axes); !shot)
        return std::unexpected(Error(shot.error().message));
    return {};
}

}  // namespace gw::app
