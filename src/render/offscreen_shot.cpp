#include "render/offscreen_shot.hpp"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include <fmt/format.h>

#include "core/number_text.hpp"
#include "core/png.hpp"
#include "core/switches.hpp"
#include "platform/file.hpp"
#include "render/gpu_device.hpp"

namespace gw::render {

namespace {

constexpr float SHOT_ASPECT = 16.0f / 9.0f;
constexpr std::uint32_t SHOT_ROW_BYTES = SHOT_WIDTH * 4;  // a multiple of 256 already

struct OverrideSlot {
    std::mutex mutex;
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
            m[c * 4 + r] = sum;
        }
    return m;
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
    const int x = std::clamp(offset_field(first), -432, 432);
    const int y = std::clamp(comma == std::string_view::npos ? 0 : offset_field(second), -48, 48);
    return {static_cast<float>(x) / 2560.0f, static_cast<float>(y) / 448.0f};
}

CameraAxes camera_axes(float yaw, float pitch) {
    const float forward[3] = {std::cos(pitch) * std::sin(yaw), std::sin(pitch), std::cos(pitch) * std::cos(yaw)};
    const float right[3] = {-std::cos(yaw), 0.0f, std::sin(yaw)};
    float up[3] = {right[1] * forward[2] - right[2] * forward[1], right[2] * forward[0] - right[0] * forward[2],
                   right[0] * forward[1] - right[1] * forward[0]};
    const float inverse = 1.0f / std::sqrt(up[0] * up[0] + up[1] * up[1] + up[2] * up[2]);
    for (float& u : up)
        u = std::isfinite(inverse) && inverse > 0.0f ? u * inverse : 0.0f;
    return {right[0], right[1], right[2], up[0], up[1], up[2]};
}

Matrix shot_view_projection(const std::array<float, 3>& eye, const CameraAxes& axes, float yaw, float pitch,
                            float half_fov, float aspect, bool with_translation) {
    const float focal_y = 1.0f / std::tan(half_fov);
    const float focal_x = focal_y / aspect;
    Matrix projection{};
    projection[0] = focal_x;
    projection[5] = focal_y;
    projection[10] = -1.000025f;
    projection[11] = -1.0f;
    projection[14] = -0.100002505f;
    const float f[3] = {std::cos(pitch) * std::sin(yaw), std::sin(pitch), std::cos(pitch) * std::cos(yaw)};
    const float* r = axes.data();
    const float* u = axes.data() + 3;
    const std::array<float, 3> at = with_translation ? eye : std::array<float, 3>{0, 0, 0};
    auto dot = [&](const float* v) { return v[0] * at[0] + v[1] * at[1] + v[2] * at[2]; };
    // Rows right, up, -forward: the camera looks down its -z.
    Matrix view{r[0], u[0], -f[0], 0, r[1], u[1], -f[1], 0, r[2], u[2], -f[2], 0, -dot(r), -dot(u), dot(f), 1};
    return multiply(projection, view);
}

std::uint32_t shot_ticks(float time) {
    if (!(time > 0.0f))
        return 0;
    if (time >= 4294967296.0f)
        return 0xFFFFFFFFu;
    return static_cast<std::uint32_t>(time);
}

std::expected<std::vector<std::uint8_t>, gpu::Error> map_screenshot_buffer(gpu::Device& device,
                                                                           const std::shared_ptr<gpu::Buffer>& buffer) {
    std::optional<std::vector<std::uint8_t>> bytes;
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
    if (request.error_sink)
        device.set_error_sink(request.error_sink);

    // 2-3. Camera and axes.
    const FallbackCamera& camera = request.camera;
    const std::array<float, 3> eye = {camera.x, camera.y, camera.z};
    const float half_fov = camera.fov * 0.5f;
    axes = camera_axes(camera.yaw, camera.pitch);

    // 4-5. Renderer; no cut-scene viewport without a simulation.
    auto renderer = Renderer::create(device, queue, gpu::TextureFormat::Rgba8Unorm, scene,
                                     {.notex = request.notex, .nofog = request.nofog});

    // 11-12. The palette stays the renderer's own until the scene builds one;
    // an override is used once.
    if (auto override_rows = take_palette_override())
        renderer->upload_palette(queue, *override_rows, {});

    // 15-16. No lists without a simulation; aspect and screen offset.
    renderer->aspect = SHOT_ASPECT;
    renderer->screen_shake = screen_offset(switch_text("GW_SCREEN_POS"));

    // 18. Targets.
    auto colour = device.create_texture({"", SHOT_WIDTH, SHOT_HEIGHT, gpu::TextureFormat::Rgba8Unorm,
                                         gpu::texture_usage::RENDER_ATTACHMENT | gpu::texture_usage::COPY_SRC});
    auto colour_view = device.create_view(colour);
    auto depth = create_depth_target(device, SHOT_WIDTH, SHOT_HEIGHT);

    // 19-24. The frame.
    FrameInputs frame;
    frame.target = {colour_view, SHOT_WIDTH, SHOT_HEIGHT};
    frame.depth_view = depth;
    frame.view_proj = shot_view_projection(eye, axes, camera.yaw, camera.pitch, half_fov, SHOT_ASPECT, true);
    frame.sky_view_proj = shot_view_projection(eye, axes, camera.yaw, camera.pitch, half_fov, SHOT_ASPECT, false);
    frame.eye = eye;
    frame.anim_tick = shot_ticks(request.time);
    DrawList2d ui;
    if (request.hud)
        ui = request.hud(scene, SHOT_ASPECT, request.picture.has_value());
    frame.ui = &ui;
    frame.movie_picture = request.picture;
    // The visible list: the walk runs with the scene's tables just before the
    // encoder, which then reads its cached table.
    std::optional<CelMembership> membership;
    if (scene.sim && scene.sim->world)
        membership = CelMembership::of(*scene.sim->world);
    std::vector<std::uint8_t> visible = renderer->vis_walk(eye, frame.view_proj, membership ? &*membership : nullptr);
    auto encoder = renderer->encode_frame(device, queue, frame);

    // 25-27. Read-back.
    auto readback = device.create_buffer({"", std::uint64_t{SHOT_ROW_BYTES} * SHOT_HEIGHT,
                                          gpu::buffer_usage::MAP_READ | gpu::buffer_usage::COPY_DST});
    encoder->copy_texture_to_buffer(colour, readback, 0, SHOT_ROW_BYTES, SHOT_HEIGHT);
    submit_commands(queue, encoder->finish());
    if (auto waited = device.poll(true); !waited)
        return std::unexpected(waited.error());

    // 26-27. The rows are 5,120 bytes with no padding: the buffer is the picture.
    auto image = map_screenshot_buffer(device, readback);
    if (!image)
        return std::unexpected(image.error());
    if (image->size() != std::size_t{SHOT_ROW_BYTES} * SHOT_HEIGHT)
        return std::unexpected(gpu::Error{"the mapped range of the screenshot buffer is unavailable"});
    return ShotPicture{std::move(*image), renderer->bindless.has_value(), std::move(visible)};
}

std::expected<ShotPicture, gpu::Error> render_offscreen_shot(const scene::Scene& scene, const ShotRequest& request,
                                                             CameraAxes& axes) {
    auto picture = render_offscreen_pixels(scene, request, axes);
    if (!picture)
        return std::unexpected(picture.error());
    const std::vector<std::uint8_t> png = write_png(SHOT_WIDTH, SHOT_HEIGHT, picture->rgba);
    if (auto written = platform::write_whole_file(request.path, png); !written)
        return std::unexpected(gpu::Error{written.error().text});
    const std::string line = fmt::format("wrote {}\n", request.path.string());
    std::fwrite(line.data(), 1, line.size(), stderr);
    return picture;
}

}  // namespace gw::render
