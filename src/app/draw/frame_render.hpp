// The game window's frame between ticks: the camera and the palette blended by
// the tick clock's fraction, the visibility walk, the surface's texture with
// every outcome of its acquire, the encoded frame, the spot shot, and the
// frame's timing.
#pragma once

#include <array>
#include <chrono>
#include <optional>
#include <vector>

#include "app/draw/frame_timing.hpp"
#include "core/console_math.hpp"
#include "game/objects/lights.hpp"
#include "render/camera.hpp"
#include "render/renderer.hpp"

namespace gw::app {

// The widescreen option's row in the front end's option values.
inline constexpr std::uint32_t WIDESCREEN_OPTION = 0x10000223;
inline constexpr float WIDE_ASPECT = 1.7777778f;
inline constexpr float NARROW_ASPECT = 1.3333334f;

// What the frame render keeps between frames.
struct FrameRenderState {
    // The cameras of the last two captures.
    std::optional<render::CameraPose> previous_camera, current_camera;
    // The live camera's right and up, for billboards.
    Vec3 right, up;
    // The woman picture's time not yet stepped, in seconds.
    float woman_time = 0.0f;
    // The lights handed to the renderer, refilled in place every frame.
    std::vector<objects::RenderLight> frame_lights;
    // Where the end of the frame reads its clock and books its line.
    FrameTimingServices timing = production_frame_timing();
};

// Right = (−cos y, 0, sin y) and up = right × forward, normalised only when
// the reciprocal of its length is a positive finite number, else zero.
std::array<Vec3, 2> camera_basis(float yaw, float pitch);

// The letterboxed frame's viewport and draw aspect inside a w × h surface:
// pillarboxed when the surface is wider than `aspect` (4/3 when not positive),
// else bars above and below, centred either way.
struct LetterboxFrame {
    render::Viewport viewport;
    float aspect = 0.0f;
};
LetterboxFrame letterbox_frame(float width, float height, float aspect);

// The view-projection of a camera (vertical field of view `camera.fov`);
// the eye at the origin when `with_translation` is false.
render::Matrix frame_view_projection(const render::CameraPose& camera, float aspect, bool with_translation);

struct App;

// Whether the frame is drawn between the last two ticks: not while the
// developer pause or the free camera holds, not without a simulation, not
// while GW_NOINTERP exists, not with the panel's switch off.
bool interpolation_on(const App& app);

// The tick number the frame is encoded with: the clock clamped to
// 0..4294967295 and truncated (NaN gives 0).
std::uint32_t frame_tick(double clock);

}  // namespace gw::app
