// The widgets the in-game HUD is assembled from: world points projected onto
// the 512 × 448 virtual screen (and the sun of the lens flare), the radar,
// outlined text, the caption line at the bottom of the screen, the scene's
// full-screen overlay (letterbox bars, script sprites, fade and flash), and
// the box layout of the front end's page elements. All of them read and
// change nothing, except that the box layout writes the sizes it derives
// back into its boxes.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/console_math.hpp"
#include "formats/exe/hud.hpp"
#include "render/draw_list_2d.hpp"

namespace gw::sim {
struct Sim;
}
namespace gw::world {
class World;
}

namespace gw::ui {

// The player's view as the HUD reads it.
struct HudView {
    Vec3 eye;                     // y up
    float yaw = 0.0f;             // radians
    float pitch = 0.0f;           // × π/2 gives radians
    float projection_zoom = 1.0f; // the vertical field of view is 60° / zoom
    float view_zoom = 1.0f;       // above 1 while a scope is zoomed in
    std::uint8_t weapon = 0;
    Vec3 sun;                     // all zero: the level has no sun
};

// The local player's view: the one reader of the eye, the look angles, the
// two zooms, the weapon and the sun for the HUD.
HudView hud_view(const sim::Sim& sim);

struct ScreenPoint {
    float x = 0.0f, y = 0.0f;
    bool operator==(const ScreenPoint&) const = default;
};

// The point on the virtual screen; none behind the eye or off the screen.
std::optional<ScreenPoint> project_to_screen(const HudView& view, Vec3 point);
// Where the sun lies on the screen, on or off it; none without a sun or
// when it is behind the eye.
std::optional<ScreenPoint> sun_screen_position(const HudView& view);

// A world point marked on the screen, with its distance from the reference point.
struct TargetMarker {
    float x = 0.0f, y = 0.0f, distance = 0.0f;
    bool operator==(const TargetMarker&) const = default;
};
// The markers of the points, in order, that the world does not hide from
// `eye` (any hit on the segment from the point to the eye hides it) and that
// project onto the screen.
std::vector<TargetMarker> visible_target_markers(const world::World& world, const HudView& view, Vec3 eye,
                                                 Vec3 reference, std::span<const Vec3> points);

// Where the scope shows guards: while weapon 0x54 or 0x55 is zoomed in, the
// positions of the listed guards that are in play and awake, alive and not in
// behaviour state 1, in list order; nothing otherwise.
std::vector<Vec3> scoped_guard_positions(const sim::Sim& sim);

// A radar contact as the HUD hands it in.
struct RadarBlip {
    float x = 0.0f, y = 0.0f, z = 0.0f;
    std::uint32_t colour = 0;  // packed 0xRRGGBBAA
    std::uint16_t kind = 0;    // 0..7; larger count as 7
};

// A sprite placement the HUD then draws; an all-zero texture rectangle lets
// the drawer choose.
struct HudMarker {
    render::Rgba colour;
    std::int32_t layer = 0;
    std::uint32_t sprite = 0;
    float x = 0.0f, y = 0.0f, width = 0.0f, height = 0.0f;
    render::TexRect tex;
    bool operator==(const HudMarker&) const = default;
};

struct RadarPlacement {
    float x = 0.0f, y = 0.0f;  // centre
    float tex_x = 0.0f, tex_y = 0.0f, width = 0.0f, height = 0.0f;
    std::uint32_t colour = 0;
    std::int32_t layer = 0;
    bool operator==(const RadarPlacement&) const = default;
};

inline constexpr std::uint32_t RADAR_BACKGROUND_SPRITE = 0x3000088;
inline constexpr std::uint32_t RADAR_BLIP_SPRITE = 0x300016F;
inline constexpr std::size_t MAX_RADAR_BLIPS = 24;

// A 3 × 3 rotation, row by row.
using ViewRotation = std::array<float, 9>;

struct RadarRect {
    float x = 0.0f, y = 0.0f, width = 0.0f, height = 0.0f;
};
struct SafeRect {
    float x_min = 0.0f, x_max = 0.0f, y_min = 0.0f, y_max = 0.0f;
};

// The blips placed on the radar at `rect`, the first MAX_RADAR_BLIPS only.
std::vector<RadarPlacement> radar_blips(const ViewRotation& rotation, Vec3 eye, RadarRect rect,
                                        std::span<const RadarBlip> blips);
// The radar's markers: its background (when asked) and its blips, the radar
// of the given size at the top-right corner of the safe rectangle.
std::vector<HudMarker> build_radar_markers(const ViewRotation& rotation, Vec3 eye, float width, float height,
                                           SafeRect safe, bool background, std::span<const RadarBlip> blips);

// The text at (x, y) (centred on x when asked) in `colour`, with an outline
// of the eight one-unit neighbours in `outline` one layer further back.
void draw_text_outlined(render::DrawList2d& list, render::ScreenAnchor anchor, const HudFont& font,
                        std::uint32_t sheet, std::int32_t layer, std::string_view text, float x, float y, bool centred,
                        render::Rgba colour, render::Rgba outline);

// The line of a caption broken to `width` that is showing `remaining` into
// its `duration` (each line lasting its share of the bytes), and the time
// left for that line.
std::pair<std::string, float> caption_current_line(const HudFont& font, std::string_view text, float remaining,
                                                   float duration, float width);

// A message of a caption queue as the captions read it.
struct CaptionEntry {
    std::string text;
    float remaining = 0.0f;
    float duration = 0.0f;
};
// The caption of the moment: the front entry of the first queue in caption
// mode, else the front of the second; an empty queue draws nothing.
struct CaptionState {
    bool caption_mode = false;
    std::optional<CaptionEntry> first;
    std::optional<CaptionEntry> second;
};
void draw_captions(render::DrawList2d& list, const HudFont& font, const CaptionState& captions);
// The simulation's captions: its script text mode, and the front lines of
// its two plain text lists (the first is shown in that mode, the second
// otherwise).
CaptionState caption_state(const sim::Sim& sim);

// A sprite a script lays over the screen.
struct OverlaySprite {
    std::uint32_t sprite = 0;
    float x = 0.0f, y = 0.0f, width = 0.0f, height = 0.0f;
};

// The screen's overlay in a frame of its own: the letterbox bars, the
// sprites behind them, then the black fade and the white flash in front.
render::DrawFrame2d draw_screen_overlay(std::optional<float> fade, bool letterbox,
                                       std::span<const OverlaySprite> sprites,
                                       std::span<const render::HudSprite> sprite_table, float aspect, float flash);
// The alpha of the black fade quad.
float fade_alpha(float fade);

// One child box of a page element.
struct ElementBox {
    float fx = 0.0f;  // fractional width, 0 = none
    float fy = 0.0f;  // fractional height, 0 = none
    std::uint32_t flags = 0;
    std::int16_t margin_x = 0, margin_y = 0;
    std::uint16_t w = 0, h = 0;  // written back by the layout
};
inline constexpr std::uint32_t BOX_DOCK_BOTTOM = 1, BOX_DOCK_RIGHT = 2, BOX_CENTRE_X = 4, BOX_CENTRE_Y = 8,
                               BOX_WIDTH_DERIVED = 0x100, BOX_HEIGHT_DERIVED = 0x200, BOX_NO_WIDTH = 0x400,
                               BOX_NO_HEIGHT = 0x800;

struct ElementPlacement {
    std::uint64_t index = 0;
    std::uint16_t level = 0;
    std::int16_t x = 0, y = 0, width = 0, height = 0;
    std::uint8_t state = 0;
    std::uint8_t hidden = 0;
    bool operator==(const ElementPlacement&) const = default;
};

// The parent and reference boxes of a layout: position, size and level.
struct LayoutFrame {
    std::int16_t x = 0, y = 0, width = 0, height = 0;
    std::uint16_t level = 0;
};

std::vector<ElementPlacement> layout_element_boxes(const LayoutFrame& parent, const LayoutFrame& reference,
                                                   std::span<ElementBox> boxes,
                                                   std::span<const std::uint16_t> measured_widths,
                                                   std::uint32_t mask, std::uint16_t x_offset,
                                                   std::uint16_t y_offset, std::int32_t width_override,
                                                   std::int32_t height_override);

}  // namespace gw::ui
