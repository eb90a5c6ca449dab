#include "ui/hud_widgets.hpp"

#include <algorithm>
#include <cmath>

#include "core/host_libm.hpp"
#include "ui/menu_aids.hpp"

namespace gw::ui {
namespace {

using render::Rgba;
using render::ScreenAnchor;

constexpr float FIELD_OF_VIEW = 1.0471976f;  // 60°
constexpr float SCREEN_W = 512.0f, SCREEN_H = 448.0f;
constexpr std::uint32_t WHITE_SPRITE = 0x3000002;

// The view's axes of a displacement and the projection's half-height slope.
struct ViewAxes {
    float forward = 0.0f, right = 0.0f, up = 0.0f, slope = 0.0f;
};

ViewAxes view_axes(const HudView& view, Vec3 d) {
    const SineCosine yaw = console_sin_cos(view.yaw);
    const SineCosine pitch = console_sin_cos(view.pitch * HALF_PI);
    ViewAxes a;
    a.forward = yaw.sin * pitch.cos * d.x + pitch.sin * d.y + pitch.cos * yaw.cos * d.z;
    a.right = -yaw.cos * d.x + yaw.sin * d.z;
    a.up = pitch.cos * d.y - pitch.sin * (yaw.sin * d.x + yaw.cos * d.z);
    a.slope = host_tanf((FIELD_OF_VIEW / std::max(view.projection_zoom, 0.001f)) / 2.0f);
    return a;
}

// The texture rectangle of a blip kind on the blip sheet.
render::TexRect blip_tex(std::uint16_t kind) {
    switch (std::min<std::uint16_t>(kind, 7)) {
    case 0: return {0, 0, 4, 4};
    case 5: return {8, 0, 8, 8};
    default: return {0, 0, 8, 8};
    }
}

// A value wrapped to 16 signed bits, as the layout's arithmetic is.
std::int32_t i16(std::int32_t v) { return static_cast<std::int16_t>(static_cast<std::uint16_t>(v)); }
std::int16_t to_i16(std::int32_t v) { return static_cast<std::int16_t>(i16(v)); }

std::int32_t clamp_i16(float v) {
    return static_cast<std::int32_t>(std::clamp(v, -32768.0f, 32767.0f));
}

}  // namespace

std::optional<ScreenPoint> project_to_screen(const HudView& view, Vec3 point) {
    const ViewAxes a = view_axes(view, {point.x - view.eye.x, point.y - view.eye.y, point.z - view.eye.z});
    if (!(a.forward > 0.0f)) return std::nullopt;
    const float x = 256.0f + 192.0f * a.right / (a.forward * a.slope);
    if (!(x >= 0.0f && x <= SCREEN_W)) return std::nullopt;
    const float y = 224.0f - 224.0f * a.up / (a.forward * a.slope);
    if (!(y >= 0.0f && y <= SCREEN_H)) return std::nullopt;
    return ScreenPoint{x, y};
}

std::optional<ScreenPoint> sun_screen_position(const HudView& view) {
    if (view.sun.x == 0.0f && view.sun.y == 0.0f && view.sun.z == 0.0f) return std::nullopt;
    // The point eye − direction, seen from the eye: the displacement is −direction.
    const ViewAxes a = view_axes(view, {-view.sun.x, -view.sun.y, -view.sun.z});
    if (!(a.forward > 0.0f)) return std::nullopt;
    const float z = view.projection_zoom;
    return ScreenPoint{256.0f + z * 192.0f * a.right / (a.forward * a.slope),
                       224.0f - z * 224.0f * a.up / (a.forward * a.slope)};
}

std::vector<RadarPlacement> radar_blips(const ViewRotation& m, Vec3 eye, RadarRect rect,
                                        std::span<const RadarBlip> blips) {
    std::vector<RadarPlacement> out;
    const std::size_t n = std::min(blips.size(), MAX_RADAR_BLIPS);
    out.reserve(n);
    const float cx = rect.x + 0.5f + rect.width / 2.0f, cy = rect.y + 0.5f + rect.height / 2.0f;
    for (std::size_t i = 0; i < n; ++i) {
        const RadarBlip& b = blips[i];
        const float dx = b.x - eye.x, dy = b.y - eye.y, dz = b.z - eye.z;
        const float a = m[0] * dx + m[1] * dy + m[2] * dz;
        const float bb = m[3] * dx + m[4] * dy + m[5] * dz;
        const float c = m[6] * dx + m[7] * dy + m[8] * dz;
        const float distance = std::sqrt(a * a + bb * bb + c * c);
        const float k = std::min(0.02f * distance, 1.0f);
        float dir_x = 0.0f, dir_y = 0.0f;
        if (distance != 0.0f) {
            dir_x = -a / distance;
            dir_y = -c / distance;
        }
        const render::TexRect tex = blip_tex(b.kind);
        out.push_back({cx + dir_x * k * (0.45f * rect.width), cy + dir_y * k * (0.45f * rect.height), tex.x, tex.y,
                       tex.width, tex.height, b.colour, 28});
    }
    return out;
}

std::vector<HudMarker> build_radar_markers(const ViewRotation& rotation, Vec3 eye, float width, float height,
                                           SafeRect safe, bool background, std::span<const RadarBlip> blips) {
    const RadarRect rect{std::min(std::max(safe.x_min, 512.0f), safe.x_max - width),
                         std::min(std::max(safe.y_min, 0.0f), safe.y_max - height), width, height};
    std::vector<HudMarker> out;
    out.reserve(1 + std::min(blips.size(), MAX_RADAR_BLIPS));
    if (background)
        out.push_back({{0.9921875f, 0.9921875f, 0.9921875f, 0.9921875f}, 30, RADAR_BACKGROUND_SPRITE, rect.x, rect.y,
                       rect.width, rect.height, {}});
    for (const RadarPlacement& p : radar_blips(rotation, eye, rect, blips))
        out.push_back({render::packed_colour(p.colour), p.layer, RADAR_BLIP_SPRITE, p.x - p.width / 2.0f,
                       p.y - p.height / 2.0f, p.width, p.height, {p.tex_x, 0.0f, p.width, p.height}});
    return out;
}

void draw_text_outlined(render::DrawList2d& list, ScreenAnchor anchor, const HudFont& font, std::uint32_t sheet,
                        std::int32_t layer, std::string_view text, float x, float y, bool centred, Rgba colour,
                        Rgba outline) {
    if (centred) x -= font.layout(text, 0.0f, 0.0f).width / 2.0f;
    static constexpr std::array<std::array<float, 2>, 8> OFFSETS{
        {{-1, 0}, {1, 0}, {0, -1}, {0, 1}, {-1, -1}, {1, 1}, {-1, 1}, {1, -1}}};
    if (outline.a > 0.0f)
        for (const auto& [ox, oy] : OFFSETS)
            render::draw_text(list, anchor, font, layer + 1, sheet, text, x + ox, y + oy, false, outline, std::nullopt,
                              1.0f);
    if (colour.a > 0.0f)
        render::draw_text(list, anchor, font, layer, sheet, text, x, y, false, colour, std::nullopt, 1.0f);
}

std::pair<std::string, float> caption_current_line(const HudFont& font, std::string_view text, float remaining,
                                                   float duration, float width) {
    const std::vector<std::string> lines = break_text_to_width(text, font, width);
    if (lines.empty()) return {std::string(), std::max(remaining, 0.0f)};
    std::size_t total = 0;
    for (const std::string& l : lines) total += l.size();
    const float sum = total == 0 ? 1.0f : static_cast<float>(total);
    const float elapsed = duration - remaining;
    float end = 0.0f;
    for (const std::string& l : lines) {
        end += static_cast<float>(l.size()) * duration / sum;
        if (end > elapsed) return {l, end - elapsed};
    }
    return {lines.back(), std::max(remaining, 0.0f)};
}

void draw_captions(render::DrawList2d& list, const HudFont& font, const CaptionState& captions) {
    constexpr Rgba COLOUR{0.9765625f, 0.8515625f, 0.6953125f, 0.9921875f};
    constexpr Rgba SHADOW{0.0f, 0.0f, 0.0f, 0.9921875f};
    const auto line = [&](std::string_view text, float y) {
        const float x = 256.0f - font.layout(text, 0.0f, 0.0f).width / 2.0f;
        render::draw_text(list, ScreenAnchor::Centre, font, 1, render::HUD_TEXT_SHEET, text, x, y, false, COLOUR,
                          SHADOW, 1.0f);
    };
    if (captions.caption_mode) {
        if (!captions.first) return;
        const CaptionEntry& e = *captions.first;
        line(caption_current_line(font, e.text, e.remaining, e.duration, 480.0f).first, 426.0f);
        return;
    }
    if (!captions.second) return;
    const std::vector<std::string> lines = break_text_to_width(captions.second->text, font, 276.0f);
    if (lines.empty()) return;
    line(lines.front(), 402.0f);
    if (lines.size() < 2) return;
    std::string rest;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        if (i > 1) rest += ' ';
        rest += lines[i];
    }
    const std::vector<std::string> more = break_text_to_width(rest, font, 460.0f);
    if (!more.empty()) line(more.front(), 422.0f);
}

float fade_alpha(float fade) {
    return std::min(std::floor(255.0f * std::min(fade, 1.0f)) / 128.0f, 1.0f);
}

render::DrawFrame2d draw_screen_overlay(std::optional<float> fade, bool letterbox,
                                       std::span<const OverlaySprite> sprites,
                                       std::span<const render::HudSprite> sprite_table, float aspect, float flash) {
    render::DrawList2d list(sprite_table, aspect);
    const auto whole = [&](std::int32_t layer, float y, float height, Rgba colour, render::BlendMode2d blend,
                           std::uint32_t sprite, float x, float width) {
        render::draw_sprite(list, ScreenAnchor::Stretch, layer, sprite, blend, x, y, width, height, {}, false, false,
                            colour);
    };
    if (letterbox) {
        whole(1, 0.0f, 64.0f, {0, 0, 0, 1}, render::BlendMode2d::Normal, WHITE_SPRITE, 0.0f, SCREEN_W);
        whole(1, 384.0f, 64.0f, {0, 0, 0, 1}, render::BlendMode2d::Normal, WHITE_SPRITE, 0.0f, SCREEN_W);
    }
    for (const OverlaySprite& s : sprites)
        if (render::find_sprite(sprite_table, s.sprite))
            whole(2, s.y, s.height, {1, 1, 1, 1}, render::BlendMode2d::Additive, s.sprite, s.x, s.width);
    if (fade && *fade > 0.0f)
        whole(0, 0.0f, SCREEN_H, {0, 0, 0, fade_alpha(*fade)}, render::BlendMode2d::Normal, WHITE_SPRITE, 0.0f,
              SCREEN_W);
    if (flash > 0.0f)
        whole(0, 0.0f, SCREEN_H, {1, 1, 1, std::min(flash, 1.0f)}, render::BlendMode2d::Normal, WHITE_SPRITE, 0.0f,
              SCREEN_W);
    return render::submit_draw_list(std::move(list));
}

std::vector<ElementPlacement> layout_element_boxes(const LayoutFrame& parent, const LayoutFrame& reference,
                                                   std::span<ElementBox> boxes,
                                                   std::span<const std::uint16_t> measured_widths,
                                                   std::uint32_t mask, std::uint16_t x_offset,
                                                   std::uint16_t y_offset, std::int32_t width_override,
                                                   std::int32_t height_override) {
    const std::int32_t W = i16(width_override != -1 ? width_override : parent.width);
    const std::int32_t H = i16(height_override != -1 ? height_override : parent.height);
    const std::int32_t ox = i16(reference.x + x_offset), oy = i16(reference.y + y_offset);
    const auto level = static_cast<std::uint16_t>(parent.level - reference.level);
    std::int32_t left = 0, right = W, top = 0, bottom = H;
    const std::uint8_t base_state = (mask & 0xC0u) != 0 ? 2 : 0;

    std::vector<ElementPlacement> out;
    out.reserve(boxes.size());
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        ElementBox& b = boxes[i];
        if ((mask & b.flags) == 0) {
            out.push_back({i, 0, 0, 0, 0, 0, 0, 1});
            continue;
        }
        const float free_w = static_cast<float>(right - left), free_h = static_cast<float>(bottom - top);
        if ((b.flags & BOX_WIDTH_DERIVED) != 0)
            b.w = static_cast<std::uint16_t>(b.fy != 0.0f ? clamp_i16(b.fy * free_h)
                                                          : (i < measured_widths.size() ? measured_widths[i] : 0));
        if ((b.flags & BOX_HEIGHT_DERIVED) != 0)
            b.h = static_cast<std::uint16_t>(b.fx != 0.0f ? clamp_i16(b.fx * free_w) : b.w);

        std::int32_t width = 0;
        if (b.fx != 0.0f) {
            width = static_cast<std::int32_t>(std::clamp(b.fx * free_w, 0.0f, std::max(free_w, 0.0f)));
        } else {
            width = i16(b.w);
            if ((b.flags & BOX_NO_WIDTH) == 0) {
                if ((b.flags & BOX_DOCK_RIGHT) != 0) right = std::min(right, i16(W - (b.margin_x + width)));
                else left = std::max(left, i16(b.margin_x + width));
            }
        }
        std::int32_t height = 0;
        if (b.fy != 0.0f) {
            height = static_cast<std::int32_t>(std::clamp(b.fy * free_h, 0.0f, std::max(free_h, 0.0f)));
        } else {
            height = i16(b.h);
            if ((b.flags & BOX_NO_HEIGHT) == 0) {
                if ((b.flags & BOX_DOCK_BOTTOM) != 0) bottom = std::min(bottom, i16(H - (b.margin_y + height)));
                else top = std::max(top, i16(b.margin_y + height));
            }
        }
        std::int32_t x = 0, y = 0;
        if ((b.flags & BOX_DOCK_RIGHT) != 0) x = ox + W - (b.margin_x + width);
        else if ((b.flags & BOX_CENTRE_X) != 0) x = ox + ((W - width) >> 1);
        else x = ox + b.margin_x;
        if ((b.flags & BOX_DOCK_BOTTOM) != 0) y = oy + H - (b.margin_y + height);
        else if ((b.flags & BOX_CENTRE_Y) != 0) y = oy + ((H - height) >> 1);
        else y = oy + b.margin_y;
        const std::uint8_t state = (b.fx == 0.0f && b.fy == 0.0f && (mask & 0x20u) != 0) ? 1 : base_state;
        out.push_back({i, level, to_i16(x), to_i16(y), to_i16(width), to_i16(height), state, 0});
    }
    return out;
}

}  // namespace gw::ui
