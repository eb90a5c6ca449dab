// One picture of a scene drawn without a window into a 1280 × 720 PNG: the
// shot makes its own device, renderer and targets, draws one frame, reads it
// back and releases everything. With a simulation the scene chooses the view
// and fills the frame's lights, particles, debris and sprites; without one the
// fallback camera is used and those lists stay empty.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/gpu.hpp"
#include "render/renderer.hpp"
#include "scene/scene.hpp"

namespace gw::render {

inline constexpr std::uint32_t SHOT_WIDTH = 1280, SHOT_HEIGHT = 720;

// x, y, z, yaw, pitch (radians) and the full vertical field of view.
struct FallbackCamera {
    float x = 0, y = 0, z = 0, yaw = 0, pitch = 0, fov = 1.0f;
    bool operator==(const FallbackCamera&) const = default;
};

// The shot's 2-D list, made by the caller (the HUD lives above the renderer):
// (scene, aspect, suppress) where suppress is set when a picture is drawn.
using ShotHud = std::function<DrawFrame2d(const scene::Scene&, float aspect, bool suppress)>;

struct ShotRequest {
    FallbackCamera camera;
    // The frame-state inputs handed unchanged to the posing of characters.
    std::uint64_t browse = 0, browse_number = 0;
    std::filesystem::path path;
    float time = 0;  // the animation clock in ticks
    bool nofog = false;
    bool notex = false;
    ShotHud hud;  // none: no 2-D list
    std::optional<MoviePicture> picture;
    gpu::InstanceMaker maker;  // none: the program's own back-end
    // The game's shot installs no handler of GPU errors (they are dropped);
    // a test gives one to see them.
    gpu::ErrorSink error_sink;
};

// Right axis then up axis.
using CameraAxes = std::array<float, 6>;

// Where the shot looks from and with which half field of view.
struct ShotCamera {
    std::array<float, 3> eye{};
    float yaw = 0, pitch = 0, half_fov = 0.5f;
    bool operator==(const ShotCamera&) const = default;
};

inline constexpr float SCENE_HALF_FOV = 0.5235988f;

// The view the scene offers, in this order: its view override, the security
// camera an active monitor shows, the loose kind-7 item's view; else the
// fallback camera with its own field of view (always without a simulation).
ShotCamera choose_shot_camera(const scene::Scene& scene, const FallbackCamera& fallback);

// yaw = atan2(dx, dz), pitch = asin(dy clamped to -1..1), 30 degrees half fov.
ShotCamera camera_looking(const std::array<float, 3>& eye, const std::array<float, 3>& look);

// The picture's aspect and, for a cut-scene, its centred letterbox: a display
// aspect not above 0 counts 4/3; narrower than 16/9 fills the height, wider
// the width.
struct ShotFrame {
    float aspect = 16.0f / 9.0f;
    std::optional<Viewport> viewport;
};
ShotFrame cutscene_frame(float display_aspect);

// GW_BENCH's repetitions: an unsigned 32-bit decimal with an optional "+";
// anything else runs no bench.
std::optional<std::uint32_t> bench_repetitions(const std::optional<std::string>& text);

// The two "[bench] ..." lines from the totals in milliseconds and the
// repetitions (0 gives fmt's "nan").
std::string bench_lines(std::size_t vertices, double animate_ms, double posed_ms, double upload_ms, double gpu_ms,
                        std::uint32_t repetitions);

// The lights of the frame: every light of a searchlight that is switched off
// is switched off too.
std::vector<objects::RenderLight> shot_frame_lights(const sim::Sim& sim);

// The picture as read back (RGBA, top row first), before it is encoded,
// whether the renderer drew it through the bindless texture path, and the
// visible list (one byte per renderer node) it was drawn with.
struct ShotPicture {
    std::vector<std::uint8_t> rgba;
    bool bindless = false;
    std::vector<std::uint8_t> visible;
};

// Draws and writes the picture, and returns what it encoded; the error is the
// failing operation's own, and then no file is written and no "wrote" line
// printed. A failing read-back map stops the process ("map screenshot buffer").
std::expected<ShotPicture, gpu::Error> render_offscreen_shot(const scene::Scene& scene, const ShotRequest& request,
                                                             CameraAxes& axes);

// The same without the file.
std::expected<ShotPicture, gpu::Error> render_offscreen_pixels(const scene::Scene& scene, const ShotRequest& request,
                                                               CameraAxes& axes);

// The process-wide palette override: a list of matrices the next shot uses
// in place of the palette it builds, once.
void set_palette_override(std::vector<Matrix> matrices);
std::optional<std::vector<Matrix>> take_palette_override();

// The screen offset of GW_SCREEN_POS's text: "x,y", each a signed decimal
// (a field that does not read counts 0), clamped to ±432 and ±48, over 2560
// and 448.
std::array<float, 2> screen_offset(const std::optional<std::string>& text);

// The frame's camera: right, up and forward axes from yaw and pitch.
CameraAxes camera_axes(float yaw, float pitch);
inline constexpr float SHOT_NEAR = 0.1f, SHOT_FAR = 4000.0f;

// The right-handed projection onto depth 0 to 1 that the shot and the frame
// both draw with: focal y = 1 / tan(half fov), focal x = focal y / aspect,
// depth terms r = far / (near - far) and r × near, all in f32 (for 0.1 and
// 4000: -1.000025 and -0.100002505). Column-major.
Matrix perspective_rh_zo(float half_fov, float aspect, float near, float far);

// Projection (depth 0 to 1, near 0.1, far 4000) times the look-to view.
Matrix shot_view_projection(const std::array<float, 3>& eye, const CameraAxes& axes, float yaw, float pitch,
                            float half_fov, float aspect, bool with_translation);

// The time in whole ticks: truncated, 0 for negatives and NaN, saturating.
std::uint32_t shot_ticks(float time);

// Maps the whole read-back buffer, waits until the device is idle and returns
// its bytes. A failing wait returns its error, a mapped range that never
// arrives an error of its own; a failing map stops the process with "map
// screenshot buffer: " and the error.
std::expected<std::vector<std::uint8_t>, gpu::Error> map_screenshot_buffer(gpu::Device& device,
                                                                           const std::shared_ptr<gpu::Buffer>& buffer);

}  // namespace gw::render
