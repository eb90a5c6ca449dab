// What developer mode draws over the game picture through the HUD's 2-D
// list: the frame-rate readout, the AI overlay (a text block per nearby
// guard, its target line and the guards' markers) and the in-game panel box
// with its pointer hit test. Nothing is kept between frames.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "core/console_math.hpp"
#include "render/draw_list_2d.hpp"

namespace gw::app {

struct App;
struct DevPanel;
struct LoadedLevel;
struct ScreenLayers;

// The frame rate as "<n> fps" at the top right; nothing without the HUD's font.
render::DrawFrame2d draw_fps(const App& app, float aspect, float fps);

// The panel's row window over `count` entries: the first shown and how many.
// The selection sits fourth from the top when it can.
struct DevRowWindow {
    std::uint64_t first = 0;
    std::uint64_t shown = 0;
};
DevRowWindow dev_row_window(std::uint64_t count, std::uint64_t selection);

// The AI overlay's markers: moving ones (a line along the direction and a
// ring) and still ones (a ring).
struct DevMovingMarker {
    Vec3 position;
    Vec3 direction;
    float radius = 0.0f;
};
struct DevStillMarker {
    Vec3 position;
    float radius = 0.0f;
};

// The overlay and panel of one frame, with the markers given (the drawing of
// `DevPanel::handle_key` with the level's own).
render::DrawFrame2d draw_dev_overlay(const DevPanel& panel, const App& app, float aspect,
                                     const std::array<float, 16>& view_projection,
                                     std::span<const DevMovingMarker> moving, std::span<const DevStillMarker> still);

// The aspect ratio the panel of --dev-page is drawn for.
inline constexpr float DEV_PAGE_ASPECT = 1.7777778f;

// The panel of --dev-page over the level: open on `page`, infinite
// ammunition off, everything else as a new panel has it. The level is lent
// to a game without a window for the drawing and handed back.
render::DrawFrame2d dev_page_panel(LoadedLevel& level, std::uint32_t page);

// Connects the game window's developer layers: the overlay and panel of
// `DevPanel::handle_key`, and the frame rate while the panel's fps display is on.
void connect_dev_layers(ScreenLayers& layers);

}  // namespace gw::app
