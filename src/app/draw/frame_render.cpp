/*
 * Draws one window frame from the application's state and asks for the next. The palette is
 * captured first, because its result feeds the camera blend; the blended camera then decides
 * visibility, the palette upload and the matrices. Only after that is a surface texture acquired,
 * the lists and geometry handed to the renderer, and the frame encoded, submitted and presented.
 * Once GPU state exists, the early ways out also ask for a redraw when there is a window, which
 * keeps the loop alive.
 */
#include "app/draw/frame_render.hpp"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <thread>

#include <fmt/core.h>

#include "app/app.hpp"
#include "app/draw/frame_requests.hpp"
#include "app/draw/screenshots.hpp"
#include "app/reports/player_report.hpp"
#include "core/switches.hpp"
#include "game/objects/door_flags.hpp"
#include "game/sim/sim.hpp"
#include "render/collect.hpp"
#include "render/gpu_device.hpp"
#include "render/interpolation.hpp"
#include "render/offscreen_shot.hpp"
#include "render/spot_shot.hpp"
#include "scene/render_queries.hpp"
#include "scene/visibility.hpp"

namespace gw::app {
namespace {

using Clock = std::chrono::steady_clock;

void write_line(const std::string& line) { std::fwrite(line.data(), 1, line.size(), stderr); }

// A frame without a surface texture: an outdated surface is configured again,
// a lost one re-created from the instance (the old one released first) and
// configured; every outcome asks for the next frame.
void end_at_acquire(GpuState& g, gpu::AcquireError error) {
    if (error == gpu::AcquireError::Outdated) {
        if (auto configured = g.surface->configure(*g.device, g.config); !configured)
            render::on_gpu_error(configured.error());
    } else if (error == gpu::AcquireError::Lost) {
        g.surface.reset();
        if (auto made = g.instance->create_surface(g.window)) {
            g.surface = std::move(*made);
            if (auto configured = g.surface->configure(*g.device, g.config); !configured)
                render::on_gpu_error(configured.error());
        } else {
            write_line(" surface lost and not recreated: " + made.error().message + "\n");
        }
    }
    g.window->request_redraw();
}

}  // namespace

// Returns right and up, with up as the cross product of right and the forward vector. At yaw 0 and
// pitch 0, right is (-1, 0, 0), forward (0, 0, 1) and up (0, 1, 0).
std::array<Vec3, 2> camera_basis(float yaw, float pitch) {
    const Vec3 right{-std::cos(yaw), 0.0f, std::sin(yaw)};
    const Vec3 f{std::sin(yaw) * std::cos(pitch), std::sin(pitch), std::cos(yaw) * std::cos(pitch)};
    const Vec3 up{right.y * f.z - right.z * f.y, right.z * f.x - right.x * f.z, right.x * f.y - right.y * f.x};
    const float inverse = 1.0f / std::sqrt(up.x * up.x + up.y * up.y + up.z * up.z);
    // A zero-length up makes the inverse infinite and a NaN fails the first test; both give a zero
    // up vector instead of spreading bad numbers into the quads.
    if (!(inverse > 0.0f) || !std::isfinite(inverse)) return {right, Vec3{}};
    return {right, Vec3{up.x * inverse, up.y * inverse, up.z * inverse}};
}

// Fits the largest centred rectangle of the given aspect into the window. For 1920 × 1080 at 4:3
// the window is too wide, so the height stays 1080, the width becomes 1440 and x starts at 240.
// For 1280 × 1024 at 16:9 the width stays, the height becomes 720 and y starts at 152. An aspect
// that is zero, negative or NaN counts as 4:3.
LetterboxFrame letterbox_frame(float width, float height, float aspect) {
    const float a = aspect > 0.0f ? aspect : 4.0f / 3.0f;
    float vw = width, vh = width / a;
    if (width / height > a) {
        vw = height * a;
        vh = height;
    }
    return {{(width - vw) * 0.5f, (height - vh) * 0.5f, vw, vh}, a};
}

render::Matrix frame_view_projection(const render::CameraPose& camera, float aspect, bool with_translation) {
    return render::shot_view_projection({camera.x, camera.y, camera.z}, render::camera_axes(camera.yaw, camera.pitch),
                                        camera.yaw, camera.pitch, camera.fov * 0.5f, aspect, with_translation);
}

// Drops the fraction, so 12.9 gives 12. The two tests come before the cast because converting a
// double outside the target's range is undefined; the negated comparison also sends NaN to 0.
std::uint32_t frame_tick(double clock) {
    if (!(clock > 0.0)) return 0;
    if (clock >= 4294967295.0) return 0xFFFFFFFFu;
    return static_cast<std::uint32_t>(clock);
}

// Blending needs a loaded simulation and is off during the developer pause and noclip. Without a
// developer panel its switch counts as on.
bool interpolation_on(const App& app) {
    // Any value of GW_NOINTERP, an empty one too, turns the blend off; it is
    // asked on every frame so it can be set while the game runs.
    return !app.input.dev_pause && !app.input.noclip && app.scene && app.scene->scene.sim &&
           !switch_present("GW_NOINTERP") && (!app.dev_panel || app.dev_panel->interpolation);
}

// The exchange reads and clears a request in one step, so each one raised is served by a single
// frame.
void App::render(float dt) {
    // The test requests are served even when nothing is drawn.
    if (CAPTURE_REQUEST.exchange(false)) write_line("[spot] " + save_screenshot(*this) + "\n");
    if (report_requested.exchange(false)) write_line("\r[bug-report] " + player_report() + "\n");

    if (!gpu) return;
    GpuState& g = *gpu;
    if (g.zero_size) {
        // Nothing is presented on this path, so the sleep is what keeps the repeated redraw
        // requests from spinning.
        std::this_thread::sleep_for(std::chrono::milliseconds(16));
        if (g.window) g.window->request_redraw();
        return;
    }
    // A window whose GPU state was made without a renderer has nothing to
    // draw with; the redraws keep coming so the update still runs.
    if (!g.renderer) {
        if (g.window) g.window->request_redraw();
        return;
    }
    scene::Scene* scene_ptr = scene ? &scene->scene : nullptr;
    // A non-null `sim` implies a non-null `scene_ptr`; the snow step below relies on this when it
    // tests only `sim`.
    const sim::Sim* sim = scene_ptr && scene_ptr->sim ? &*scene_ptr->sim : nullptr;

    const std::array<Vec3, 2> basis = camera_basis(camera.yaw, camera.pitch);
    frame_render.right = basis[0];
    frame_render.up = basis[1];

    const bool interpolate = interpolation_on(*this);

    const render::CameraPose live{camera.position.x, camera.position.y, camera.position.z,
                                  camera.yaw,        camera.pitch,      camera.fov};
    const float time = static_cast<float>(clocks.sim_clock);
    // Stays false without a scene. Both the camera blend and the palette blend take it, so the
    // capture has to run before either.
    bool captured = false;
    // One set of queries for both palette phases: making it lays out the palette.
    std::optional<ScenePaletteQueries> queries;
    if (scene_ptr) queries.emplace(*scene_ptr);
    if (queries) {
        const scene::ViewRecord view{{basis[0].x, basis[0].y, basis[0].z}, {basis[1].x, basis[1].y, basis[1].z}};
        const Clock::time_point t = Clock::now();
        captured = palette_frames.capture_palette(*queries, clocks.ticked_this_frame, time, view);
        prof_add_time(3, Clock::now() - t);
    }

    // The subtraction is done in double and only the small remainder narrowed, so a long-running
    // clock keeps its fraction: 12.75 gives 0.75.
    const float fraction = static_cast<float>(clocks.sim_clock - std::trunc(clocks.sim_clock));
    const render::DrawnCamera drawn = render::interpolate_camera(
        frame_render.previous_camera, frame_render.current_camera, live, fraction, captured, interpolate);
    const bool letterboxed = sim != nullptr && scene::cutscene_camera(*sim).has_value();

    // The menu's option is read on every frame, so a change shows at once; without a front end the
    // last aspect stays. The scene gets its copy even when no cutscene is playing.
    if (front_end) {
        aspect_ratio = front_end->options.get(WIDESCREEN_OPTION) == 1 ? WIDE_ASPECT : NARROW_ASPECT;
    }
    if (scene_ptr && scene_ptr->sim) scene_ptr->cutscene_aspect = aspect_ratio;

    const float w = static_cast<float>(g.config.width), h = static_cast<float>(g.config.height);
    float draw_aspect = w / h;
    std::optional<render::Viewport> viewport;
    if (letterboxed) {
        const LetterboxFrame frame = letterbox_frame(w, h, aspect_ratio);
        viewport = frame.viewport;
        // The projection must use the same aspect as the viewport, or the letterboxed picture
        // would be stretched.
        draw_aspect = frame.aspect;
    }
    const render::Matrix view_proj = frame_view_projection(drawn.camera, draw_aspect, true);
    const std::array<float, 3> eye{drawn.camera.x, drawn.camera.y, drawn.camera.z};

    render::Renderer& renderer = *g.renderer;
    // With the panel's portal culling off the walk gets no cell graph.
    const bool portal_culling = !dev_panel || dev_panel->portal_culling;
    std::optional<render::CelMembership> membership;
    if (portal_culling && sim && sim->world) membership = render::CelMembership::of(*sim->world);
    std::optional<std::vector<std::uint8_t>> doors;
    if (sim) doors = objects::flags_from_ids(sim->drones.doors);
    // The walk uses the drawn camera, not the live one, so that the visible set matches the
    // picture. It must precede the palette blend, which takes the set as input.
    const std::vector<std::uint8_t> visible = renderer.vis_walk(
        eye, view_proj, membership ? &*membership : nullptr,
        doors ? std::optional<std::span<const std::uint8_t>>(*doors) : std::nullopt);

    if (queries) {
        RendererPaletteSink sink(renderer, *g.queue);
        BlendInputs in;
        in.interpolate = interpolate;
        in.t = drawn.t;
        in.previous_camera = frame_render.previous_camera;
        in.current_camera = frame_render.current_camera;
        in.drawn_camera = drawn.camera;
        in.visible = std::span<const std::uint8_t>(visible);
        const Clock::time_point t = Clock::now();
        palette_frames.blend_and_upload(*queries, sink, in, captured);
        prof_add_time(4, Clock::now() - t);
    }

    // A surface that could not be re-created is tried again on every frame.
    std::expected<gpu::SurfaceFrame, gpu::AcquireError> acquired = std::unexpected(gpu::AcquireError::Lost);
    if (g.surface) acquired = g.surface->acquire();
    // Leaving here skips the spot shot without clearing `spot_request`, so the request waits for a
    // frame that gets a texture.
    if (!acquired) {
        end_at_acquire(g, acquired.error());
        return;
    }
    auto target_view = g.device->create_view(acquired->texture);

    // The sky takes the same camera and aspect as the scene, but without the translation. The
    // basis is computed again because the quads must face the drawn camera, while the one made
    // earlier belongs to the live camera.
    const render::Matrix sky_view_proj = frame_view_projection(drawn.camera, draw_aspect, false);
    const std::array<Vec3, 2> drawn_basis = camera_basis(drawn.camera.yaw, drawn.camera.pitch);
    std::vector<scene::Vertex> snow;
    if (sim) {
        // The packed colour is split from the low byte up: 0x80402010 becomes 0x10, 0x20, 0x40,
        // 0x80.
        for (const scene::LooseVertex& v : scene_ptr->env_particle_quads(drawn_basis[0], drawn_basis[1]))
            snow.push_back({v.position, v.u, v.v,
                            {static_cast<std::uint8_t>(v.colour), static_cast<std::uint8_t>(v.colour >> 8),
                             static_cast<std::uint8_t>(v.colour >> 16), static_cast<std::uint8_t>(v.colour >> 24)},
                            {},
                            0});
    }

    const ScreenCover cover = screen_cover(*this, {draw_aspect, view_proj, h, dt, letterboxed});

    render::FrameLists lists;
    // The vector lives in `frame_render` and is emptied on each frame, so no light carries over
    // when the simulation is gone. It is filled before being assigned to the lists.
    std::vector<objects::RenderLight>& lights = frame_render.frame_lights;
    lights.clear();
    if (sim) {
        const std::vector<objects::RenderLight> made = render::shot_frame_lights(*sim);
        lights.insert(lights.end(), made.begin(), made.end());
    }
    lists.frame_lights = lights;
    const render::SceneFrameLists scene_lists =
        scene_ptr ? render::scene_frame_lists(*scene_ptr) : render::SceneFrameLists{};
    lists.hidden_centres = scene_lists.hidden;
    lists.shown_centres = scene_lists.shown;
    lists.tint_list = scene_lists.tints;
    lists.cel_records = scene_lists.cel_records;
    // This is the whole window's aspect, even when the picture is letterboxed; the lower bound of
    // 1 avoids dividing by a zero height.
    lists.aspect = w / std::max(h, 1.0f);
    if (front_end) screen_offset = front_end->screen_offset;
    // The offsets are scaled separately per axis: 256 across gives 0.1 and 112 down gives 0.25.
    lists.screen_shake = {static_cast<float>(screen_offset[0]) / 2560.0f,
                          static_cast<float>(screen_offset[1]) / 448.0f};
    renderer.set_frame_lists(lists);

    const Clock::time_point t2 = Clock::now();
    if (scene_ptr) {
        renderer.upload_shards(*g.queue, render::shard_inputs_of(scene_ptr->debris_triangles()));
        renderer.upload_particles(*g.queue,
                                  render::particle_inputs_of(scene_ptr->effect_sprite_quads(drawn_basis[0], drawn_basis[1])));
    }

    render::FrameInputs frame;
    frame.target = {target_view, g.config.width, g.config.height};
    frame.depth_view = g.depth;
    frame.view_proj = view_proj;
    frame.sky_view_proj = sky_view_proj;
    frame.eye = eye;
    frame.anim_tick = frame_tick(clocks.sim_clock);
    frame.snow = snow;
    frame.ui = &cover.overlay;
    if (cover.movie)
        frame.movie_picture = render::MoviePicture{cover.movie->width, cover.movie->height, cover.movie->rgba};
    frame.viewport = viewport;
    auto encoder = renderer.encode_frame(*g.device, *g.queue, frame);

    if (spot_request) {
        // The path is moved out and the request cleared before the shot, so it is tried once
        // whatever comes of it. The shot reuses this frame's inputs, which must still be alive
        // here.
        const std::filesystem::path path = std::move(*spot_request);
        spot_request.reset();
        render::take_spot_shot({*g.device, *g.queue, renderer, g.config.format, g.config.width, g.config.height}, path,
                               frame);
    }

    const Clock::time_point t3 = Clock::now();
    // Slot 5 covers the uploads, the encoding and any spot shot; slot 1 runs from the frame's
    // start to this point and so includes slots 3, 4 and 5. Slot 2 then takes submission, waiting
    // and presenting.
    prof_add_time(5, t3 - t2);
    prof_add_time(1, t3 - frame_timing.frame_start);
    render::submit_commands(*g.queue, encoder->finish());
    if (auto waited = g.device->poll(true); !waited) render::on_gpu_error(waited.error());
    // The surface cannot be null here, since a texture was acquired from it; a failed poll is
    // reported but the frame is still presented.
    g.surface->present();
    prof_add_time(2, Clock::now() - t3);

    if (dev_window) {
        const FrameInstant now = frame_render.timing.clock->now();
        if (now - dev_window->last_refresh >= DEV_WINDOW_PERIOD) {
            // The period is counted from this refresh, not from when it was due, so a late frame
            // causes no burst of catch-up redraws.
            dev_window->last_refresh = now;
            dev_window->window().request_redraw();
        }
    }

    // An unset, zero or negative option leaves the cap empty.
    std::optional<float> cap;
    if (fps_option.set && fps_option.value > 0.0f) cap = fps_option.value;
    end_frame_timing(frame_timing, cap, frame_render.timing);
    g.window->request_redraw();
}

}  // namespace gw::app
