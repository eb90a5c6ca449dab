/*
 * Renders one frame of a scene into an offscreen texture, reads the pixels back and can write them
 * as a PNG. render_offscreen_shot wraps render_offscreen_pixels, which runs the path in order:
 * device, camera, visibility walk, palette, frame lists, targets, encoding, copy and read-back.
 * The smaller functions feed it by picking the camera, building its axes and matrices and parsing
 * the text of switches. A palette override waits in a locked slot between calls and is used up by
 * the next render that reaches the palette step. A failed device request, final wait or file write
 * comes back as an error, while a failed buffer mapping ends the process.
 */
#include "render/offscreen_shot.hpp"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include <fmt/core.h>

#include "core/number_text.hpp"
#include "core/png.hpp"
#include "core/switches.hpp"
#include "platform/file.hpp"
#include "game/objects/door_flags.hpp"
#include "game/player/loose_item.hpp"
#include "render/collect.hpp"
#include "render/gpu_device.hpp"
#include "scene/frame_state.hpp"
#include "scene/object_rows.hpp"
#include "scene/render_queries.hpp"
#include "scene/skin_palette.hpp"
#include "scene/visibility.hpp"

namespace gw::render {

namespace {

constexpr float SHOT_ASPECT = 16.0f / 9.0f;
constexpr std::uint32_t SHOT_ROW_BYTES = SHOT_WIDTH * 4;  // a multiple of 256 already

struct OverrideSlot {
    std::mutex mutex;
    // An empty optional means no override; an override with zero matrices is a different state and
    // still replaces the palette.
    std::optional<std::vector<Matrix>> matrices;
};

OverrideSlot& override_slot() {
    static OverrideSlot slot;
    return slot;
}

// A field that does not read as a signed decimal counts 0.
int offset_field(std::string_view text) { return parse_i32(text).value_or(0); }

// m = a × b, column-major.
Matrix multiply(const Matrix& a, const Matrix& b) {
    Matrix m{};
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) {
            float sum = 0;
            for (int k = 0; k < 4; ++k)
                sum += a[k * 4 + r] * b[c * 4 + k];
            // Entry m[c * 4 + r] is row r of a times column c of b, so the product applies b first
            // and then a to a column vector.
            m[c * 4 + r] = sum;
        }
    return m;
}

// The palette rows as the upload takes them.
std::vector<Matrix> matrices_of(std::span<const Mat4> rows) {
    static_assert(sizeof(Mat4) == sizeof(Matrix), "a palette row is one 4 × 4 float matrix either way");
    std::vector<Matrix> out(rows.size());
    // With no rows data() may be null, which memcpy is not specified to accept even for a size of
    // zero.
    if (!rows.empty())
        std::memcpy(out.data(), rows.data(), rows.size() * sizeof(Matrix));
    return out;
}

}  // namespace

void set_palette_override(std::vector<Matrix> matrices) {
    OverrideSlot& slot = override_slot();
    std::lock_guard lock(slot.mutex);
    slot.matrices = std::move(matrices);
}

std::optional<std::vector<Matrix>> take_palette_override() {
    OverrideSlot& slot = override_slot();
    std::lock_guard lock(slot.mutex);
    // The exchange empties the slot under the same lock, so one override reaches one render and a
    // second take gets nothing.
    return std::exchange(slot.matrices, std::nullopt);
}

std::array<float, 2> screen_offset(const std::optional<std::string>& text) {
    if (!text)
        return {0, 0};
    const std::string_view all = *text;
    const auto comma = all.find(',');
    const std::string_view first = all.substr(0, comma);
    std::string_view second;
    if (comma != std::string_view::npos) {
        second = all.substr(comma + 1);
        second = second.substr(0, second.find(','));
    }
    // The limits keep the result within 0.16875 across and about 0.107 down. For example
    // "500,-60,7" is cut to the fields 500 and -60, clamped to 432 and -48, and gives 0.16875 and
    // about -0.107.
    const int x = std::clamp(offset_field(first), -432, 432);
    const int y = std::clamp(comma == std::string_view::npos ? 0 : offset_field(second), -48, 48);
    return {static_cast<float>(x) / 2560.0f, static_cast<float>(y) / 448.0f};
}

CameraAxes camera_axes(float yaw, float pitch) {
    const float forward[3] = {std::cos(pitch) * std::sin(yaw), std::sin(pitch), std::cos(pitch) * std::cos(yaw)};
    // right ignores pitch, so it stays level and has length 1 even when looking straight up. At
    // yaw 0 and pitch 0, forward is (0, 0, 1), right is (-1, 0, 0) and their cross product gives
    // up as (0, 1, 0).
    const float right[3] = {-std::cos(yaw), 0.0f, std::sin(yaw)};
    float up[3] = {right[1] * forward[2] - right[2] * forward[1], right[2] * forward[0] - right[0] * forward[2],
                   right[0] * forward[1] - right[1] * forward[0]};
    const float inverse = 1.0f / std::sqrt(up[0] * up[0] + up[1] * up[1] + up[2] * up[2]);
    // With a NaN or infinite angle the length is not a number, and up then becomes zero instead of
    // NaN.
    for (float& u : up)
        u = std::isfinite(inverse) && inverse > 0.0f ? u * inverse : 0.0f;
    return {right[0], right[1], right[2], up[0], up[1], up[2]};
}

Matrix perspective_rh_zo(float half_fov, float aspect, float near, float far) {
    const float focal_y = 1.0f / std::tan(half_fov);
    // Depth runs from 0 to 1: a point at z = -near gives r * -near + r * near = 0, and one at z =
    // -far gives far, which the divide by w = far turns into 1.
    const float r = far / (near - far);
    Matrix projection{};
    projection[0] = focal_y / aspect;
    projection[5] = focal_y;
    projection[10] = r;
    projection[11] = -1.0f;
    projection[14] = r * near;
    return projection;
}

Matrix shot_view_projection(const std::array<float, 3>& eye, const CameraAxes& axes, float yaw, float pitch,
                            float half_fov, float aspect, bool with_translation) {
    const Matrix projection = perspective_rh_zo(half_fov, aspect, SHOT_NEAR, SHOT_FAR);
    const float f[3] = {std::cos(pitch) * std::sin(yaw), std::sin(pitch), std::cos(pitch) * std::cos(yaw)};
    const float* r = axes.data();
    const float* u = axes.data() + 3;
    // Without translation the eye counts as the origin, so the sky turns with the camera but never
    // gets nearer.
    const std::array<float, 3> at = with_translation ? eye : std::array<float, 3>{0, 0, 0};
    auto dot = [&](const float* v) { return v[0] * at[0] + v[1] * at[1] + v[2] * at[2]; };
    // Rows right, up, -forward: the camera looks down its -z.
    Matrix view{r[0], u[0], -f[0], 0, r[1], u[1], -f[1], 0, r[2], u[2], -f[2], 0, -dot(r), -dot(u), dot(f), 1};
    return multiply(projection, view);
}

std::uint32_t shot_ticks(float time) {
    // The negated test sends NaN to 0 along with zero and negative times. The upper limit is 2 to
    // the 32nd, since converting a float outside the target's range is undefined; 2.9 gives 2.
    if (!(time > 0.0f))
        return 0;
    if (time >= 4294967296.0f)
        return 0xFFFFFFFFu;
    return static_cast<std::uint32_t>(time);
}

std::expected<std::vector<std::uint8_t>, gpu::Error> map_screenshot_buffer(gpu::Device& device,
                                                                           const std::shared_ptr<gpu::Buffer>& buffer) {
    std::optional<std::vector<std::uint8_t>> bytes;
    // The bytes are copied inside the callback, and the copy is read only after the blocking poll
    // below. A failed mapping aborts the process; the error returns cover a failed wait and a
    // callback that has not run.
    device.map_read(buffer, 0, buffer->size, [&](std::expected<std::span<const std::uint8_t>, gpu::Error> mapped) {
        if (!mapped) {
            fmt::print(stderr, "map screenshot buffer: {}\n", mapped.error().message);
            std::fflush(stderr);
            std::abort();
        }
        bytes.emplace(mapped->begin(), mapped->end());
    });
    if (auto waited = device.poll(true); !waited)
        return std::unexpected(waited.error());
    if (!bytes)
        return std::unexpected(gpu::Error{"the mapped range of the screenshot buffer is unavailable"});
    return std::move(*bytes);
}

ShotCamera camera_looking(const std::array<float, 3>& eye, const std::array<float, 3>& look) {
    // This reverses the forward vector of camera_axes: look (1, 0, 0) gives a yaw of a quarter
    // turn and pitch 0. look has to be of unit length because its y is taken as the sine of the
    // pitch; the clamp keeps a rounded 1.0000001 from giving NaN.
    return {eye, std::atan2(look[0], look[2]), std::asin(std::clamp(look[1], -1.0f, 1.0f)), SCENE_HALF_FOV};
}

ShotCamera choose_shot_camera(const scene::Scene& scene, const FallbackCamera& fallback) {
    const ShotCamera own{{fallback.x, fallback.y, fallback.z}, fallback.yaw, fallback.pitch, fallback.fov * 0.5f};
    if (!scene.sim)
        return own;
    // The first match wins: the override, then an active monitor camera, then the loose item, then
    // the fallback. Without a simulation the override is not consulted. The fallback brings its
    // own field of view, the others use SCENE_HALF_FOV.
    if (scene.view_override) {
        const auto& [eye, look] = *scene.view_override;
        return camera_looking({eye.x, eye.y, eye.z}, {look.x, look.y, look.z});
    }
    const sim::Sim& sim = *scene.sim;
    if (const auto camera = scene::active_monitor_camera(sim)) {
        // The rotator's rows are right, up, forward and position.
        const objects::PathRotator& r = sim.drones.path_rotators.rotators[*camera];
        return camera_looking({r.position.x, r.position.y, r.position.z},
                              {r.transform[2][0], r.transform[2][1], r.transform[2][2]});
    }
    if (const auto item = player::loose_kind7_item_info(sim.drones))
        return camera_looking({item->eye.x, item->eye.y, item->eye.z},
                              {item->forward.x, item->forward.y, item->forward.z});
    return own;
}

ShotFrame cutscene_frame(float display_aspect) {
    const float a = display_aspect > 0.0f ? display_aspect : 4.0f / 3.0f;
    float width = 0, height = 0;
    // A narrower picture keeps the full height and gets bars at the sides; a wider one keeps the
    // full width and gets them above and below. An aspect of 2.0 at width 1280 gives a height of
    // 640.
    if (a < SHOT_ASPECT) {
        width = static_cast<float>(SHOT_HEIGHT) * a;
        height = static_cast<float>(SHOT_HEIGHT);
    } else {
        width = static_cast<float>(SHOT_WIDTH);
        height = static_cast<float>(SHOT_WIDTH) / a;
    }
    return {a, Viewport{(static_cast<float>(SHOT_WIDTH) - width) * 0.5f,
                        (static_cast<float>(SHOT_HEIGHT) - height) * 0.5f, width, height}};
}

std::optional<std::uint32_t> bench_repetitions(const std::optional<std::string>& text) {
    if (!text)
        return std::nullopt;
    std::string_view digits = *text;
    if (digits.starts_with('+'))
        digits.remove_prefix(1);
    if (digits.empty())
        return std::nullopt;
    std::uint64_t value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
        // Checking after each digit keeps value within 32 bits before the next multiplication, so
        // the 64-bit sum can't wrap however long the text is. "4294967296" is rejected, "+12"
        // gives 12 and "0" is a valid count.
        if (value > 0xFFFFFFFFu)
            return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
}

std::string bench_lines(std::size_t vertices, double animate_ms, double posed_ms, double upload_ms, double gpu_ms,
                        std::uint32_t repetitions) {
    // No repetition divides zero by zero; the quotient prints as "nan"
    // whatever sign the processor gave it.
    const double n = repetitions;
    auto per = [n](double total) {
        const double v = total / n;
        return std::isnan(v) ? std::fabs(v) : v;
    };
    return fmt::format(
        "[bench] {} char vertices: animate {:.2f} ms, posed_vertices (incl. animate) {:.2f} ms, upload {:.2f} ms\n"
        "[bench] GPU path: palette build + upload {:.2f} ms\n",
        vertices, per(animate_ms), per(posed_ms), per(upload_ms), per(gpu_ms));
}

std::vector<objects::RenderLight> shot_frame_lights(const sim::Sim& sim) {
    const objects::Searchlights& searchlights = sim.drones.searchlights;
    std::vector<objects::RenderLight> lights =
        objects::DynamicLights::iter(sim.drones.dynamic_lights.lights, {}, searchlights);
    // owner_index is used as a searchlight index only for tag 1, and its bound is checked before
    // the lookup. Only the returned list changes; the simulation is const.
    for (objects::RenderLight& light : lights)
        if (light.owner_tag == 1 && light.owner_index < searchlights.lights.size() &&
            searchlights.lights[light.owner_index].switched_off)
            light.on = 0;
    return lights;
}

namespace {

using Clock = std::chrono::steady_clock;

double milliseconds(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Times the posing of characters and the palette path; the renderer keeps the
// palette of the last repetition.
void run_bench(std::uint32_t n, gpu::Device& device, gpu::Queue& queue, Renderer& renderer,
               const scene::Scene& scene, const scene::PaletteLayout& layout, const ShotRequest& request,
               const scene::ViewRecord& view) {
    const Clock::time_point t0 = Clock::now();
    for (std::uint32_t i = 0; i < n; ++i)
        (void)scene::frame_state_for_render(scene, request.browse, request.browse_number, request.time, view);
    const Clock::time_point t1 = Clock::now();
    // Only the last result is kept: its size is the vertex count in the report, which is 0 when n
    // is 0.
    std::vector<scene::LooseVertex> posed;
    for (std::uint32_t i = 0; i < n; ++i)
        posed = scene.posed_vertices(request.browse, request.browse_number, request.time, view);
    const Clock::time_point t2 = Clock::now();
    // No vertex data is sent between t2 and t3; the empty submit and blocking poll also let
    // earlier work finish before the palette timing starts at t4.
    submit_nothing(queue);
    (void)device.poll(true);
    const Clock::time_point t3 = Clock::now();
    const Clock::time_point t4 = Clock::now();
    for (std::uint32_t i = 0; i < n; ++i)
        renderer.upload_palette_from_scene(queue, scene, layout, request.browse, request.browse_number, request.time,
                                           view);
    submit_nothing(queue);
    (void)device.poll(true);
    const Clock::time_point t5 = Clock::now();
    const std::string lines = bench_lines(posed.size(), milliseconds(t1 - t0), milliseconds(t2 - t1),
                                          milliseconds(t3 - t2), milliseconds(t5 - t4), n);
    std::fwrite(lines.data(), 1, lines.size(), stderr);
}

}  // namespace

std::expected<ShotPicture, gpu::Error> render_offscreen_pixels(const scene::Scene& scene, const ShotRequest& request,
                                                               CameraAxes& axes) {
    // 1. Device.
    const gpu::InstanceMaker maker = request.maker ? request.maker : default_instance_maker();
    auto instance = create_gpu_surface(maker);
    if (!instance)
        return std::unexpected(instance.error());
    auto gpu = request_gpu_device(**instance);
    if (!gpu)
        return std::unexpected(gpu.error());
    gpu::Device& device = *gpu->device;
    gpu::Queue& queue = device.queue();
    // The sink is set before the renderer and textures are created, so errors from their creation
    // can reach it.
    if (request.error_sink)
        device.set_error_sink(request.error_sink);

    // 2-3. Camera and axes.
    const ShotCamera camera = choose_shot_camera(scene, request.camera);
    const std::array<float, 3> eye = camera.eye;
    // axes is an output as well: the caller gets it filled even if a later step fails, but it
    // stays untouched when no device was obtained.
    axes = camera_axes(camera.yaw, camera.pitch);
    const scene::ViewRecord view{{axes[0], axes[1], axes[2]}, {axes[3], axes[4], axes[5]}};
    const sim::Sim* sim = scene.sim ? &*scene.sim : nullptr;

    // 4. Renderer.
    auto renderer = Renderer::create(device, queue, gpu::TextureFormat::Rgba8Unorm, scene,
                                     {.notex = request.notex, .nofog = request.nofog});

    // 5-6. Aspect, letterbox and view-projection.
    ShotFrame shot_frame;
    if (sim && scene::cutscene_camera(*sim))
        shot_frame = cutscene_frame(scene.cutscene_aspect);
    const float aspect = shot_frame.aspect;
    const Matrix view_proj = shot_view_projection(eye, axes, camera.yaw, camera.pitch, camera.half_fov, aspect, true);

    // 7-9. The doors' bytes and the walk: portal culling unless
    // GW_NO_PORTAL_CULL is present, which walks with neither.
    const bool portal_cull = sim && !switch_present("GW_NO_PORTAL_CULL");
    std::optional<CelMembership> membership;
    std::vector<std::uint8_t> doors;
    // A simulation without a world still passes its door flags to the walk, but no membership.
    if (portal_cull) {
        doors = objects::flags_from_ids(sim->drones.doors);
        if (sim->world)
            membership = CelMembership::of(*sim->world);
    }
    std::vector<std::uint8_t> visible =
        renderer->vis_walk(eye, view_proj, membership ? &*membership : nullptr,
                           portal_cull ? std::optional<std::span<const std::uint8_t>>(doors) : std::nullopt);

    // 10. The item lists and, 15, the cel records.
    const SceneFrameLists scene_lists = scene_frame_lists(scene);

    // 11-14. The palette, then the attachments of live guards in unseen cels
    // parked in a second upload; an override is used once, in its place.
    const scene::PaletteLayout layout = scene.palette_layout();
    renderer->upload_palette_from_scene(queue, scene, layout, request.browse, request.browse_number, request.time,
                                        view);
    std::vector<scene::GuardRow> live_guards;
    if (sim)
        live_guards = scene_live_guard_refs(scene, layout);
    // An override is uploaded even when no attachment was parked, since the renderer still holds
    // the scene's palette. In the other branch rows is a copy of the scratch and goes up only if
    // something was hidden.
    if (auto override_rows = take_palette_override()) {
        std::vector<Mat4> rows(override_rows->size());
        if (!rows.empty())
            std::memcpy(rows.data(), override_rows->data(), rows.size() * sizeof(Mat4));
        (void)scene.hide_unseen_guard_attachments(rows, live_guards, visible);
        renderer->upload_palette(queue, matrices_of(rows), {});
    } else if (!live_guards.empty()) {
        // The same inputs build the same palette: the one just uploaded.
        std::vector<Mat4> rows = renderer->palette_scratch;
        if (!scene.hide_unseen_guard_attachments(rows, live_guards, visible).empty())
            renderer->upload_palette(queue, matrices_of(rows), {});
    }

    // 15-16. Frame lights, aspect and screen offset.
    std::vector<objects::RenderLight> lights;
    if (sim)
        lights = shot_frame_lights(*sim);
    FrameLists lists;
    lists.frame_lights = lights;
    lists.hidden_centres = scene_lists.hidden;
    lists.shown_centres = scene_lists.shown;
    lists.tint_list = scene_lists.tints;
    lists.cel_records = scene_lists.cel_records;
    lists.aspect = SHOT_ASPECT;
    lists.screen_shake = screen_offset(switch_text("GW_SCREEN_POS"));
    renderer->set_frame_lists(lists);

    // 17. The bench.
    if (auto n = bench_repetitions(switch_text("GW_BENCH")))
        run_bench(*n, device, queue, *renderer, scene, layout, request, view);

    // 18. Targets.
    auto colour = device.create_texture({"", SHOT_WIDTH, SHOT_HEIGHT, gpu::TextureFormat::Rgba8Unorm,
                                         gpu::texture_usage::RENDER_ATTACHMENT | gpu::texture_usage::COPY_SRC});
    auto colour_view = device.create_view(colour);
    auto depth = create_depth_target(device, SHOT_WIDTH, SHOT_HEIGHT);

    // 19-22. The frame's matrices, particles, 2-D list, shards and sprites.
    FrameInputs frame;
    frame.target = {colour_view, SHOT_WIDTH, SHOT_HEIGHT};
    frame.depth_view = depth;
    frame.view_proj = view_proj;
    frame.sky_view_proj =
        shot_view_projection(eye, axes, camera.yaw, camera.pitch, camera.half_fov, aspect, false);
    frame.eye = eye;
    frame.anim_tick = shot_ticks(request.time);
    const Vec3 right{axes[0], axes[1], axes[2]}, up{axes[3], axes[4], axes[5]};
    std::vector<scene::LooseVertex> particles;
    std::vector<scene::Vertex> snow;
    if (sim) {
        particles = scene.env_particle_quads(right, up);
        snow.reserve(particles.size());
        // The packed colour is split from the lowest byte up: 0x80FF4020 becomes 0x20, 0x40, 0xFF,
        // 0x80.
        for (const scene::LooseVertex& v : particles)
            snow.push_back({v.position, v.u, v.v,
                            {static_cast<std::uint8_t>(v.colour), static_cast<std::uint8_t>(v.colour >> 8),
                             static_cast<std::uint8_t>(v.colour >> 16), static_cast<std::uint8_t>(v.colour >> 24)},
                            {},
                            0});
    }
    frame.snow = snow;
    DrawFrame2d ui;
    if (request.hud)
        ui = request.hud(scene, aspect, request.picture.has_value());
    // frame holds a pointer to this local, so ui has to live until encode_frame has returned.
    frame.ui = &ui;
    frame.movie_picture = request.picture;
    frame.viewport = shot_frame.viewport;
    const std::vector<scene::DebrisGroup> debris = scene.debris_triangles();
    // Shards and particles are uploaded before encode_frame and the submit, so the frame that is
    // drawn uses this scene's data.
    renderer->upload_shards(queue, shard_inputs_of(debris));
    const std::vector<scene::SpriteGroup> sprites = scene.effect_sprite_quads(right, up);
    renderer->upload_particles(queue, particle_inputs_of(sprites));
    auto encoder = renderer->encode_frame(device, queue, frame);

    // 25-27. Read-back.
    auto readback = device.create_buffer({"", std::uint64_t{SHOT_ROW_BYTES} * SHOT_HEIGHT,
                                          gpu::buffer_usage::MAP_READ | gpu::buffer_usage::COPY_DST});
    // The copy is recorded after the drawing in the same encoder, so it reads the finished
    // picture; a single submit runs both.
    encoder->copy_texture_to_buffer(colour, readback, 0, SHOT_ROW_BYTES, SHOT_HEIGHT);
    submit_commands(queue, encoder->finish());
    if (auto waited = device.poll(true); !waited)
        return std::unexpected(waited.error());

    // 26-27. The rows are 5,120 bytes with no padding: the buffer is the picture.
    auto image = map_screenshot_buffer(device, readback);
    if (!image)
        return std::unexpected(image.error());
    // The PNG is written with fixed dimensions, so a buffer of another size is refused here.
    if (image->size() != std::size_t{SHOT_ROW_BYTES} * SHOT_HEIGHT)
        return std::unexpected(gpu::Error{"the mapped range of the screenshot buffer is unavailable"});
    // The pixels were copied out of the mapping and visible is moved in, so the picture owns its
    // data and outlives the local device objects.
    return ShotPicture{std::move(*image), renderer->bindless.has_value(), std::move(visible)};
}

std::expected<ShotPicture, gpu::Error> render_offscreen_shot(const scene::Scene& scene, const ShotRequest& request,
                                                             CameraAxes& axes) {
    auto picture = render_offscreen_pixels(scene, request, axes);
    if (!picture)
        return std::unexpected(picture.error());
    const std::vector<std::uint8_t> png = write_png(SHOT_WIDTH, SHOT_HEIGHT, picture->rgba);
    // If the write fails the caller gets the file error's text as a gpu::Error and no pixels, and
    // the line on stderr is not printed.
    if (auto written = platform::write_whole_file(request.path, png); !written)
        return std::unexpected(gpu::Error{written.error().text});
    const std::string line = fmt::format("wrote {}\n", request.path.string());
    std::fwrite(line.data(), 1, line.size(), stderr);
    return picture;
}

}  // namespace gw::render
