// One picture of a scene drawn without a window into a 1280 × 720 PNG: the
// shot makes its own device, renderer and targets, draws one frame, reads it
// back and releases everything. This is the shot of a scene without a
// simulation: its camera is the fallback camera and its per-frame lists stay
// empty.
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
};

// The shot's 2-D list, made by the caller (the HUD lives above the renderer):
// (scene, aspect, suppress) where suppress is set when a picture is drawn.
using ShotHud = std::function<DrawList2d(const scene::Scene&, float aspect, bool suppress)>;

struct ShotRequest {
    FallbackCamera camera;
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
