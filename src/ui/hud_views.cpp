/*
 * Adds the special views of a HUD frame to the shared 2D draw list: goggle overlays, sun flare,
 * camera pictures, target and guard markers, air meter, status board and weapon scope. The public
 * drawing functions take plain values from the inputs, test their own conditions and return
 * without adding anything when those fail. They keep no state between frames, so blinking and
 * noise are worked out from the frame counter alone. Sprite layouts come from the HUD tables,
 * which most of these functions dereference unchecked, so a caller must have tables before it
 * calls them. Where a function indexes a layout at a fixed place, it first tests the layout's
 * length.
 */
#include "ui/hud_views.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <span>

#include "core/host_libm.hpp"
#include "game/world/world.hpp"

namespace gw::ui {
namespace {

using render::BlendMode2d;
using render::DrawList2d;
using render::Rgba;
using render::ScreenAnchor;
using render::SpriteElement;
using render::TexRect;

// Left, top, width and height in texels: the patch of the plain sheet that gets stretched over
// each flat quad.
constexpr TexRect PLAIN_TEX{0, 0, 31, 31};
constexpr Rgba SCOPE_GREY{127.0f / 128.0f, 127.0f / 128.0f, 127.0f / 128.0f, ALPHA_127};

// A layout's element k; the caller has checked the table's length.
SpriteElement element(const std::vector<SprInfo>& table, std::size_t k) { return render::sprite_element(table[k]); }

// A full-screen layout's elements stretch with the window; the others keep the 4:3 shape.
ScreenAnchor anchor_by_width(const SpriteElement& e) {
    // A width of 0, which stands for the texture's own size, also ends up in the centred case.
    return e.screen[2] >= 512 ? ScreenAnchor::Stretch : ScreenAnchor::Centre;
}

// The texture's size of a sprite; (0, 0) when the table lacks it.
std::pair<float, float> texture_size(const DrawList2d& list, std::uint32_t id) {
    // The zero size doubles as a "missing" mark: the target marker stops on it, and the flare's
    // test for at least one unit drops the element.
    const std::optional<render::HudSprite> s = sprite_of(list, id);
    if (!s) return {0.0f, 0.0f};
    return {static_cast<float>(s->width), static_cast<float>(s->height)};
}

TexRect element_tex(const SpriteElement& e) {
    return {static_cast<float>(e.tex_rect[0]), static_cast<float>(e.tex_rect[1]), static_cast<float>(e.tex_rect[2]),
            static_cast<float>(e.tex_rect[3])};
}

// The alpha of a value on the 0..255 scale: truncated, held to 0..255, halved.
float clamped_alpha(float value) {
    // The limits are applied before the cast because converting a negative or too large float to
    // an unsigned integer is undefined. For example 51.9 becomes 51 and is drawn at 25/128, while
    // 300 becomes 255 and is drawn at 127/128.
    const float v = std::max(value, 0.0f);
    return byte_alpha(v >= 255.0f ? 255u : static_cast<std::uint32_t>(v));
}

// Pulls every texture coordinate of the items from `first` on half a texel
// inside the box they span, so the filtered edges of a ghost never reach
// into its neighbours on the sheet.
void inset_half_texel(DrawList2d& list, std::size_t first) {
    // Works on finished items, so the caller notes the list's length before it draws and passes
    // that as `first`; earlier items keep their coordinates.
    for (std::size_t i = first; i < list.items.size(); ++i) {
        render::DrawItem2d& item = list.items[i];
        // Keys count from 1 into the list's sprite table. Key 0 or one past the end has no texture
        // size to measure a texel with.
        if (item.key == 0 || item.key > list.sprites.size()) continue;
        const render::HudSprite& s = list.sprites[item.key - 1];
        if (s.width == 0 || s.height == 0) continue;
        const float hu = 0.5f / static_cast<float>(s.width), hv = 0.5f / static_cast<float>(s.height);
        // The box starts inside out, so the first vertex sets all four limits.
        float u0 = std::numeric_limits<float>::max(), v0 = u0, u1 = -u0, v1 = -u0;
        for (const render::Vertex2d& v : item.vertices) {
            u0 = std::min(u0, v.u);
            u1 = std::max(u1, v.u);
            v0 = std::min(v0, v.v);
            v1 = std::max(v1, v.v);
        }
        // Two half texels must fit inside the box on both axes. In a narrower one the lower limit
        // would pass the upper, which `std::clamp` does not allow.
        if (!(u1 - u0 > 2.0f * hu && v1 - v0 > 2.0f * hv)) continue;
        for (render::Vertex2d& v : item.vertices) {
            // Vertices on the rim move in and those already further inside stay put. On a sprite
            // 64 texels wide, a span of 0 to 1 becomes 1/128 to 127/128.
            v.u = std::clamp(v.u, u0 + hu, u1 - hu);
            v.v = std::clamp(v.v, v0 + hv, v1 - hv);
        }
    }
}

Vec3 difference(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

// The noise element's alpha: the hash's spread plus a steep rise over the
// last 15 % of the missile's flight.
float noise_alpha(std::uint32_t frame, float ratio) {
    // At a ratio of 0.9 the rise is about 170. At 1.0 it is about 510, far past the top of the
    // scale, so the clamp below holds the noise at its strongest before the flight ends.
    const float rise = ratio > 0.85f ? (ratio - 0.85f) * 3400.0f : 0.0f;
    // The remainder is 0 to 23, so without the rise the alpha flickers between 27 and 50 from
    // frame to frame.
    const float v = static_cast<float>(guided_noise_hash(frame, NOISE_ALPHA_SEED) % 24) + 27.0f + rise;
    return clamped_alpha(v);
}

// Draws one marker at most, however many guards qualify. The element arrives by value, so the
// changes made here do not reach the caller's layout.
void guided_marker(DrawList2d& list, const HudInputs& in, SpriteElement e) {
    const GuidedCamera& g = in.guided;
    std::optional<ScreenPoint> last;
    for (const GuidedGuard& guard : g.guards) {
        // A guard in a numbered cel counts only if that cel is flagged visible; an index beyond
        // the list is treated as not visible.
        if (guard.cel != 0 && !(guard.cel < g.cel_visible.size() && g.cel_visible[guard.cel] != 0)) continue;
        if (guard.alive == 0) continue;
        // A later guard replaces an earlier one, so list order decides which is marked, not
        // distance. Guards behind the camera give no point and leave the previous one standing.
        if (const std::optional<ScreenPoint> p = guided_projection(g.pos, g.dir, guard.pos)) last = p;
    }
    if (!last) return;
    // A guard ahead of the camera but outside the picture is held at the nearest edge instead of
    // being dropped.
    const float px = std::clamp(last->x, 0.0f, HUD_SCREEN_W), py = std::clamp(last->y, 0.0f, HUD_SCREEN_H);
    // The marker blinks off while the guard sits near the middle.
    if ((in.frame & 8) != 0 && std::fabs(px - 256.0f) < 32.0f && std::fabs(py - 224.0f) < 32.0f) return;
    const auto [tw, th] = texture_size(list, e.sprite_id);
    // A zero width or height in the layout means the texture's own size on that axis.
    const float w = e.screen[2] != 0 ? e.screen[2] : tw, h = e.screen[3] != 0 ? e.screen[3] : th;
    e.layer = 39;
    // Placed by its far corner: x less the whole width, y counted up from the bottom edge.
    e.screen[0] = 0;
    // The position handed to the draw call is added to the element's own, so the layout's x and y
    // are cleared to keep them from shifting the marker.
    e.screen[1] = 0;
    render::draw_sprite_element(list, ScreenAnchor::Centre, px - w, HUD_SCREEN_H - py - h, e,
                                render::packed_colour(e.colour));
}

// A quad of the plain sheet in the scope's frames.
void plain(DrawList2d& list, ScreenAnchor anchor, std::int32_t layer, BlendMode2d blend, float x, float y, float w,
           float h, Rgba colour) {
    render::draw_sprite(list, anchor, layer, PLAIN_SPRITE, blend, x, y, w, h, PLAIN_TEX, false, false, colour);
}

// A sprite at its texture's size, the whole texture.
void at_texture_size(DrawList2d& list, std::int32_t layer, std::uint32_t id, BlendMode2d blend, float x, float y,
                     bool flip_x, bool centred) {
    const auto [w, h] = texture_size(list, id);
    // With `centred` the given point is the sprite's middle, otherwise its top left corner.
    if (centred) {
        x -= w / 2.0f;
        y -= h / 2.0f;
    }
    render::draw_sprite(list, ScreenAnchor::Centre, layer, id, blend, x, y, w, h, {0, 0, w, h}, flip_x, false,
                        SCOPE_GREY);
}

void scope_readout(DrawList2d& list, const HudInputs& in) {
    const std::vector<SprInfo>& oicw = in.tables->oicw;
    // Line k takes its colour from layout element k + 2, so five lines need elements 2 to 6 and
    // hence a table of seven.
    if (!in.scope_lines || oicw.size() < 7) return;
    for (std::size_t k = 0; k < in.scope_lines->size(); ++k) {
        const ScopeLine& line = (*in.scope_lines)[k];
        if (line.layer == 0xFF) continue;
        const Rgba colour = render::packed_colour(oicw[k + 2].colour);
        // A colour with no alpha would draw nothing, so the line is skipped.
        if (!(colour.a > 0.0f)) continue;
        render::draw_text(list, ScreenAnchor::Centre, in.tables->fonts[0], line.layer, render::HUD_TEXT_SHEET,
                          line.text, line.x, line.y, false, colour, std::nullopt, 1.0f);
    }
}

// Weapon numbers that share a scope are grouped, and any number not listed gets the round-up case
// at the end, so a newly zoomable weapon still has a picture.
void scope_of_weapon(DrawList2d& list, const HudInputs& in) {
    constexpr ScreenAnchor C = ScreenAnchor::Centre;
    switch (in.weapon) {
        case 0x1A:
        case 0x1B:
            // Subtracting full green and blue while leaving red alone turns the whole picture red.
            plain(list, C, 40, BlendMode2d::Subtract, 0, 0, HUD_SCREEN_W, HUD_SCREEN_H,
                  {0.0f, BRIGHT, BRIGHT, ALPHA_127});
            // The 128 unit square is centred on the screen: 192 + 64 = 256 and 160 + 64 = 224.
            render::draw_sprite_tiled(list, C, 39, 0x3000141, 192, 160, 128, 128, {1, 1, 127, 127}, 0x500,
                                      {127.0f / 128.0f, 127.0f / 128.0f, 127.0f / 128.0f, 32.0f / 128.0f});
            scope_readout(list, in);
            return;
        case 0x32:
        case 0x33: {
            constexpr Rgba LINES{127.0f / 128.0f, 127.0f / 128.0f, 127.0f / 128.0f, 60.0f / 128.0f};
            struct Line {
                float x, y, w, h;
                std::int32_t layer;
            };
            // The four short rules form a cross with an open middle: the horizontal pair leaves
            // 232 to 280 free around x 256, the vertical pair 200 to 248 around y 224.
            static constexpr std::array<Line, 6> RULES{{{140, 64, 232, 4, 40},
                                                        {140, 384, 232, 4, 34},
                                                        {192, 223, 40, 2, 40},
                                                        {280, 223, 40, 2, 40},
                                                        {255, 160, 2, 40, 40},
                                                        {255, 248, 2, 40, 40}}};
            for (const Line& l : RULES) plain(list, C, l.layer, BlendMode2d::Additive, l.x, l.y, l.w, l.h, LINES);
            return;
        }
        case 0x54:
        case 0x55:
            render::draw_sprite_tiled(list, C, 39, 0x3000055, 0, 0, HUD_SCREEN_W, HUD_SCREEN_H, {0, 0, 255, 127},
                                      0x600, SCOPE_GREY);
            at_texture_size(list, 39, 0x3000056, BlendMode2d::Additive, 48, 192, false, false);
            // The right side reuses the left side's sprite, mirrored.
            at_texture_size(list, 39, 0x3000056, BlendMode2d::Additive, 336, 192, true, false);
            for (const auto& [x, y] : {std::pair{48.0f, 120.0f}, {432.0f, 120.0f}, {48.0f, 256.0f}, {432.0f, 256.0f}})
                at_texture_size(list, 39, 0x3000057, BlendMode2d::Additive, x, y, false, false);
            if (in.scope_blackout)
                plain(list, C, 40, BlendMode2d::Subtract, 0, 0, HUD_SCREEN_W, HUD_SCREEN_H, SCOPE_GREY);
            at_texture_size(list, 34, 0x3000090, BlendMode2d::Additive, 256, 224, false, true);
            return;
        default:
            render::draw_sprite_tiled(list, C, 39, 0x3000034, 32, 0, 448, HUD_SCREEN_H, {0, 0, 511, 511}, 0x600,
                                      SCOPE_GREY);
            // The scope picture covers x 32 to 480. The side bars cover 0 to 33 and 479 to 512, so
            // they overlap it by one unit and leave no seam.
            plain(list, C, 39, BlendMode2d::Subtract, 0, 0, 33, HUD_SCREEN_H, SCOPE_GREY);
            plain(list, C, 39, BlendMode2d::Subtract, 479, 0, 33, HUD_SCREEN_H, SCOPE_GREY);
            return;
    }
}

}  // namespace

// The result depends on the frame and seed alone, so redrawing a frame gives the same noise, and
// different seeds give separate values within one frame. The multiplications wrap, which is well
// defined for unsigned integers.
std::uint32_t guided_noise_hash(std::uint32_t frame, std::uint32_t seed) {
    std::uint32_t a = (frame * 0x9E3779B9u) ^ seed;
    a = (a ^ (a >> 15)) * 0x2C1B3C6Du;
    return a ^ (a >> 12);
}

// Projects a world point for a camera without roll, with a 60 degree vertical field. The result is
// not limited to the screen; a caller that needs that clamps it. `dir` must be of unit length,
// because the pitch is taken straight from its y.
std::optional<ScreenPoint> guided_projection(Vec3 camera, Vec3 dir, Vec3 point) {
    // The clamp keeps a y that rounding has pushed just past 1 within the arcsine's domain.
    const float yaw = host_atan2f(dir.x, dir.z), pitch = host_asinf(std::clamp(dir.y, -1.0f, 1.0f));
    const float sy = host_sinf(yaw), cy = host_cosf(yaw), sp = host_sinf(pitch), cp = host_cosf(pitch);
    // Forward, right and up. For a `dir` of (0, 0, 1) they are (0, 0, 1), (-1, 0, 0) and (0, 1,
    // 0), so negative world x lies to the right on screen.
    const Vec3 f{sy * cp, sp, cy * cp}, r{-cy, 0.0f, sy}, u{-sp * sy, cp, -sp * cy};
    const Vec3 d = difference(point, camera);
    const float depth = hud_dot(f, d);
    // A point level with the camera or behind it has no place in the picture, and this also keeps
    // the divisions below from meeting a zero depth.
    if (!(depth > 0.0f)) return std::nullopt;
    // 1.7320509 is 1 / tan 30°, and 0.75 fits the width to the 4:3 shape. Looking along z, a point
    // 10 ahead and 1 up lands at x 256 and y about 185.
    return ScreenPoint{256.0f + (hud_dot(r, d) / depth) * 1.7320509f * 256.0f * 0.75f,
                       224.0f - (hud_dot(u, d) / depth) * 1.7320509f * 224.0f};
}

void hud_vision_overlays(DrawList2d& list, const HudInputs& in) {
    // `meter` is the index of the element whose width the look may set. The tables' lengths are
    // tested before the calls because `first(count)` requires that many elements.
    const auto overlay = [&](const std::vector<SprInfo>& table, std::size_t count, const VisionLook& look,
                             std::size_t meter) {
        render::draw_sprite_elements(list, std::span(table).first(count), look.tint, look.tex_y, meter,
                                     look.meter.has_value(), look.meter.value_or(0));
    };
    // The overlay's switch and the matching goggle mode must agree, so at most one of the two
    // overlays is drawn in a frame.
    if (in.night_overlay && in.vision_mode == 1 && in.tables->night_sight.size() >= 6)
        overlay(in.tables->night_sight, 6, in.vision_looks[0], 4);
    if (in.xray_overlay && in.vision_mode == 2 && in.tables->xray.size() >= 5)
        overlay(in.tables->xray, 5, in.vision_looks[1], 3);
}

void hud_lens_flare(DrawList2d& list, const HudInputs& in) {
    const std::vector<SprInfo>& flare = in.tables->lens_flare;
    // Written as a negated comparison so that a NaN intensity is turned away too, before it
    // reaches an integer cast.
    if (!(in.flare >= 1.0f) || flare.size() < 7) return;
    const std::optional<ScreenPoint> sun = sun_screen_position(in.view);
    if (!sun) return;
    // The sun's offset from the screen's middle; every ghost lies at a multiple of it. With the
    // sun at (356, 224) the first ghost is at x 326 and the last, with its negative factor, at 216
    // on the other side.
    const float dx = sun->x - 256.0f, dy = sun->y - 224.0f;
    // Where the ghosts sit along the line through the middle, and their sizes.
    static constexpr std::array<float, 6> ALONG{0.7f, 0.5f, 0.3f, -0.1f, -0.2f, -0.4f};
    static constexpr std::array<float, 6> SIZE{3.0f, 4.0f, 1.0f, 5.0f, 2.0f, 0.5f};
    // The nearer the sun is to the middle, the larger its glare: 256 at the centre, 156 at 100
    // units away, and 0 from 256 units on. Divided by 64 below, 156 enlarges the texture about 2.4
    // times.
    const float glare = std::max(0.0f, std::trunc(256.0f - std::sqrt(dx * dx + dy * dy)));
    const Rgba colour{BRIGHT, BRIGHT, BRIGHT, clamped_alpha(in.flare)};
    // Taken before any flare item is added, so the inset after the loop touches the flare alone.
    const std::size_t first = list.items.size();
    // Elements 0 to 5 are the ghosts along the line; element 6 is the glare on the sun itself.
    for (std::size_t k = 0; k < 7; ++k) {
        const SpriteElement e = element(flare, k);
        const auto [tw, th] = texture_size(list, e.sprite_id);
        float x = 0, y = 0, w = 0, h = 0;
        if (k < 6) {
            x = std::trunc(256.0f + ALONG[k] * dx);
            y = std::trunc(224.0f + ALONG[k] * dy);
            w = std::trunc(tw * SIZE[k]);
            h = std::trunc(th * SIZE[k]);
        } else {
            x = std::trunc(sun->x);
            y = std::trunc(sun->y);
            w = std::trunc(tw * glare / 64.0f);
            h = std::trunc(th * glare / 64.0f);
        }
        // Drops elements whose sprite is missing from the table, and the glare once it has shrunk
        // to nothing.
        if (!(w >= 1.0f && h >= 1.0f)) continue;
        // With this flag set the computed point is the middle of the element, not its corner.
        if ((e.flags & 0x800) != 0) {
            x -= w / 2.0f;
            y -= h / 2.0f;
        }
        TexRect tex = element_tex(e);
        // An empty texture rectangle in the layout stands for the whole texture.
        if (tex.width == 0 && tex.height == 0) tex = {0, 0, tw, th};
        if ((e.flags & render::TILE_REPEAT) != 0)
            render::draw_sprite_tiled(list, ScreenAnchor::Centre, 49, e.sprite_id, x, y, w, h, tex, e.flags, colour);
        else
            render::draw_sprite(list, ScreenAnchor::Centre, 49, e.sprite_id, BlendMode2d::Additive, x, y, w, h, tex,
                                false, false, colour);
    }
    inset_half_texel(list, first);
}

void hud_security_camera(DrawList2d& list, const HudInputs& in, const HudFlags& flags) {
    if (!flags.security_camera) return;
    const std::vector<SprInfo>& cam = in.tables->sec_cam;
    // Works for a layout of any length. Element 6 is lit for frames 0 to 15 of each 32; for the
    // other 16 it is still drawn, with an alpha byte of 0.
    for (std::size_t k = 0; k < cam.size(); ++k) {
        const SpriteElement e = element(cam, k);
        // The recording light blinks every 16 frames.
        const std::uint32_t colour = k != 6 ? e.colour : (in.frame & 0x10) == 0 ? 0x7F7F7F78u : 0x7F7F7F00u;
        render::draw_sprite_element(list, anchor_by_width(e), 0, 0, e, render::packed_colour(colour));
    }
}

void hud_remote_unit(DrawList2d& list, const HudInputs& in, const HudFlags& flags) {
    if (!flags.remote_unit) return;
    for (const SprInfo& info : in.tables->ronin) {
        const SpriteElement e = render::sprite_element(info);
        float dx = 0, dy = 0;
        // Elements with this flag are placed by their middle, so they are moved back by half the
        // size they will be drawn at.
        if ((e.flags & 0x800) != 0) {
            const auto [tw, th] = texture_size(list, e.sprite_id);
            const auto w = static_cast<std::int32_t>(e.screen[2] != 0 ? e.screen[2] : tw);
            const auto h = static_cast<std::int32_t>(e.screen[3] != 0 ? e.screen[3] : th);
            // Halved as an integer to stay on whole units: a width of 33 moves the element left by
            // 16.
            dx = static_cast<float>(-(w >> 1));
            dy = static_cast<float>(-(h >> 1));
        }
        render::draw_sprite_element(list, anchor_by_width(e), dx, dy, e, render::packed_colour(e.colour));
    }
}

void hud_guided_camera(DrawList2d& list, const HudInputs& in, const HudFlags& flags) {
    if (!flags.guided_view) return;
    // Stays at 1, which gives the strongest noise, unless a live object supplies its own age
    // below.
    float ratio = 1.0f;
    bool no_live_object = true;
    for (const GuidedObject& o : in.guided.objects) {
        // The first active object whose kind is not 1 decides, and the search ends there.
        if (o.active != 1 || o.kind == 1) continue;
        no_live_object = false;
        // The test on the lifetime avoids dividing by zero; an object without one leaves the ratio
        // at 1.
        if (in.redeemer == 1 && o.lifetime > 0.0f) ratio = o.age / o.lifetime;
        break;
    }
    const std::uint32_t n = in.frame;
    const std::vector<SprInfo>& table = in.tables->redeemer;
    for (std::size_t k = 0; k < table.size(); ++k) {
        SpriteElement e = element(table, k);
        Rgba colour = render::packed_colour(e.colour);
        if (k == 1) {
            // Odd frames jump to another texture row and even frames keep the layout's, so the
            // pattern moves every frame.
            if ((n & 1) != 0) {
                // Held to at least 2, so the remainder below is never taken by zero. A height of
                // 128 gives offsets 0 to 126.
                const std::uint32_t m = e.tex_rect[3] < 3 ? 2u : static_cast<std::uint32_t>(e.tex_rect[3]);
                e.tex_rect[1] = static_cast<std::int16_t>(guided_noise_hash(n, NOISE_OFFSET_SEED) % (m - 1));
            }
            colour = {0.9921875f, 0.0f, 0.0f, noise_alpha(n, ratio)};
        } else if (k == 2) {
            // Element 2 shows when no live object is found or `redeemer` is 0.
            if (!no_live_object && in.redeemer != 0) continue;
            e.layer = 39;
        } else if (k == 10) {
            // Element 10 is only the template for the guard marker, so it is not drawn at its
            // layout position.
            guided_marker(list, in, e);
            continue;
        }
        render::draw_sprite_element(list, anchor_by_width(e), 0, 0, e, colour);
    }
}

void hud_target_marker(DrawList2d& list, const HudInputs& in, const HudFlags& flags) {
    if (in.multiplayer || flags.security_camera || (in.weapon != 0x50 && in.weapon != 0x51)) return;
    // The marker's sprite is element 7 of the ammunition layout, hence the eight entries. The
    // world is needed to find out which points are hidden.
    if (in.tables->ammo.size() < 8 || !in.world) return;
    const std::vector<TargetMarker> seen =
        visible_target_markers(*in.world, in.view, in.view.eye, in.player_position, in.target_points);
    // Keeps the nearest visible point closer than 10000; of two equally near, the earlier one
    // stays.
    const TargetMarker* best = nullptr;
    for (const TargetMarker& m : seen)
        if (m.distance < 10000.0f && (!best || m.distance < best->distance)) best = &m;
    if (!best) return;
    // The range is read from the entry for 0x50 whichever of the two weapons is held, and is 5
    // without a weapon table.
    const float range = in.weapons ? in.weapons->real_1c(0x50) : 5.0f;
    // Green needs both gadget 2 and a target nearer than the range; otherwise the marker is white.
    const std::uint32_t colour = in.gadget == 2 && best->distance < range ? 0x00FF00FFu : 0xFFFFFFFFu;
    const std::uint32_t id = element(in.tables->ammo, 7).sprite_id;
    const auto [tw, th] = texture_size(list, id);
    if (tw == 0.0f) return;
    const auto w = static_cast<std::int32_t>(tw), h = static_cast<std::int32_t>(th);
    // Cut to whole units before centring: x 300.7 with a sprite 33 wide gives 300 - 16 = 284.
    const auto x = static_cast<std::int16_t>(static_cast<std::int32_t>(best->x));
    const auto y = static_cast<std::int16_t>(static_cast<std::int32_t>(best->y));
    render::draw_sprite(list, ScreenAnchor::Centre, 28, id, BlendMode2d::Additive, static_cast<float>(x - (w >> 1)),
                        static_cast<float>(y - (h >> 1)), tw, th, {0, 0, tw, th}, false, false,
                        render::packed_colour(colour));
}

void hud_air_meter(DrawList2d& list, const HudInputs& in) {
    float value = 0.0f;
    std::uint32_t rgb = 0;
    if (in.air_mode == 3 && in.air_gate) {
        value = in.air;
        rgb = 0x68B1D6;
    } else if (in.air_mode == 6) {
        // This meter runs backwards: a reading of 30 fills it to 70.
        value = 100.0f - in.second_meter;
        rgb = 0x68D6B1;
    } else {
        return;
    }
    const std::vector<SprInfo>& air = in.tables->air;
    if (air.size() < 3) return;
    // The bar starts at 28 units and gains 2 per point, so 50 gives 128 and a full meter 228. The
    // check below keeps a value that no integer can hold out of the cast.
    const float span = value * 0.01f * 200.0f + 28.0f;
    // A 16-bit width, at least one unit: an empty or overdrawn meter keeps a sliver.
    auto w = static_cast<std::int16_t>(std::isfinite(span) && std::fabs(span) < 2e9f ? static_cast<std::int32_t>(span)
                                                                                     : 0);
    if (w < 2) w = 1;
    SpriteElement frame = element(air, 0);
    frame.layer = 31;
    render::draw_sprite_element(list, ScreenAnchor::Left, 0, 0, frame, render::packed_colour(frame.colour));
    const SpriteElement fill = element(air, 1);
    const float width = w;
    // The texture's width follows the bar's, so a shorter bar shows less of the picture instead of
    // squeezing it.
    render::draw_sprite(list, ScreenAnchor::Left, 30, fill.sprite_id, BlendMode2d::Normal, fill.screen[0],
                        fill.screen[1], width, fill.screen[3],
                        {static_cast<float>(fill.tex_rect[0]), static_cast<float>(fill.tex_rect[1]), width,
                         static_cast<float>(fill.tex_rect[3])},
                        false, false, rgb_colour(rgb, 0.9921875f));
    if (in.air_mode != 6) return;
    SpriteElement cap = element(air, 2);
    cap.layer = 31;
    render::draw_sprite_element(list, ScreenAnchor::Left, 0, 0, cap, render::packed_colour(cap.colour));
}

void hud_status_board(DrawList2d& list, const HudInputs& in) {
    const std::vector<SprInfo>& space = in.tables->space;
    if (in.level_id != STATUS_BOARD_LEVEL || space.size() < 11) return;
    // A copy of the layout, so the sprites and colours changed below last for this frame only.
    std::array<SpriteElement, 11> board;
    for (std::size_t k = 0; k < board.size(); ++k) board[k] = element(space, k);
    // A cycle of 30 frames, 15 in each state, shared by everything that blinks on the board so
    // that it stays in step.
    const bool first_half = in.frame % 30 < 15;
    const std::uint32_t blink = first_half ? 0x00FF00FFu : 0xFFFFFFFFu;
    // Status flag k counts from 0: a list shorter than k + 1 lacks it.
    const auto flag = [&](std::size_t k) { return k < in.status_flags.size() && in.status_flags[k] != 0; };
    // Board element k pairs with status flag k and target state k - 1. State 3 wins over the flag,
    // and the flag wins over state 1: with state 1 and the flag set, the blinking look is replaced
    // by steady red. State 2 matters only with the flag, where it lowers the alpha.
    for (std::size_t k = 1; k <= 8; ++k) {
        const std::uint8_t t = in.target_states[k - 1];
        SpriteElement& e = board[k];
        if (t == 1) {
            e.sprite_id = 0x3000177;
            e.colour = blink;
        }
        if (flag(k) && t != 3) {
            e.sprite_id = 0x300017A;
            e.colour = t == 2 ? 0xFF000080u : 0xFF0000FFu;
        } else if (t == 3) {
            e.sprite_id = 0x3000177;
            e.colour = 0x00FF0080u;
        }
    }
    // With flag 9 clear, element 0 keeps its layout colour, whereas elements 9 and 10 are set to
    // grey whenever they are not red.
    if (flag(9)) board[0].colour = first_half ? 0xFF000080u : 0x7F7F7F7Fu;
    board[9].colour = flag(24) && first_half ? 0xFF000080u : 0x7F7F7F7Fu;
    board[10].colour = flag(28) && first_half ? 0xFF000080u : 0x7F7F7F7Fu;
    for (const SpriteElement& e : board)
        render::draw_sprite_element(list, ScreenAnchor::Right, 0, 0, e, render::packed_colour(e.colour));
}

void hud_zoom(DrawList2d& list, const HudInputs& in) {
    if (!(in.zoom > 1.0f)) return;
    // The 4:3 picture's sides on a wider window are blacked out.
    const float w = std::max(0.0f, 1.0f - 1.3333334f / list.aspect) * 512.0f * 0.5f;
    // In a 16:9 window each bar is (1 - 0.75) × 256 = 64 units wide. At 4:3 or narrower the width
    // is 0 and no bars are drawn.
    if (w > 0.5f) {
        constexpr Rgba BLACK{0.0f, 0.0f, 0.0f, 1.0f};
        plain(list, ScreenAnchor::Stretch, 45, BlendMode2d::Normal, 0, 0, w, HUD_SCREEN_H, BLACK);
        plain(list, ScreenAnchor::Stretch, 45, BlendMode2d::Normal, HUD_SCREEN_W - w, 0, w, HUD_SCREEN_H, BLACK);
    }
    scope_of_weapon(list, in);
}

}  // namespace gw::ui
