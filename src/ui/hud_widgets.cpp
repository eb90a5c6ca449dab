/*
 * Turns simulation state into things drawn on the 512 × 448 virtual screen. A view snapshot taken
 * from the simulation feeds the point projections, which rotate a displacement into view axes and
 * divide by depth; the radar instead takes a rotation matrix and places its blips four at a time.
 * Captions are likewise copied out of the simulation first and drawn from that copy. The box
 * layout stands apart: it walks its boxes in order, and each fixed box can reduce the space that
 * later fractional boxes share. Nothing is kept between calls, so callers pass in everything that
 * changes from frame to frame.
 */
#include "ui/hud_widgets.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>

#include "core/float_lanes.hpp"
#include "core/host_libm.hpp"
#include "game/player/player_state.hpp"
#include "game/sim/sim.hpp"
#include "game/world/world.hpp"
#include "ui/menu_aids.hpp"

namespace gw::ui {
namespace {

using render::Rgba;
using render::ScreenAnchor;

constexpr float FIELD_OF_VIEW = 1.0471976f;  // 60°
// The projections below write the halves of these sizes as literals, 256 and 224, so a change here
// has to be made there too.
constexpr float SCREEN_W = 512.0f, SCREEN_H = 448.0f;
// Stretched and tinted to make the letterbox bars, the black fade and the white flash.
constexpr std::uint32_t WHITE_SPRITE = 0x3000002;
// The weapon whose scope marks guards, under its two numbers 0x54 and 0x55.
constexpr std::uint8_t GUARD_SCOPE_WEAPON = 0x54;
// The behaviour state of a guard the scope does not mark.
constexpr std::uint8_t UNMARKED_GUARD_STATE = 1;

// The view's axes of a displacement and the projection's half-height slope.
struct ViewAxes {
    float forward = 0.0f, right = 0.0f, up = 0.0f, slope = 0.0f;
};

// At yaw 0 and pitch 0, forward is +z, right is −x and up is +y. Yaw is already in radians while
// pitch is a fraction of a quarter turn, hence the HALF_PI on one only. The slope is the tangent
// of half the field of view, tan 30° ≈ 0.577 at zoom 1; the floor of 0.001 keeps a zoom of zero
// from dividing by zero.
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

// The texture rectangle of each blip kind on the blip sheet; kinds above 7
// count as 7.
constexpr std::array<render::TexRect, 8> BLIP_TEX{{
    {0, 0, 4, 4}, {0, 0, 8, 8}, {0, 0, 8, 8}, {0, 0, 8, 8}, {0, 0, 8, 8}, {8, 0, 8, 8}, {0, 0, 8, 8}, {0, 0, 8, 8}}};
constexpr std::int32_t BLIP_LAYER = 28;

// The blips' centres on the radar at `rect`: each offset from the radar's
// centre along the view's flattened direction to it, reaching the rim at 50
// units. Four blips at a time in the lanes of one register, so that their
// square roots and divisions run together; each lane rounds every step as
// the scalar form would.
struct BlipCentres {
    // Left unset: only the first of them, as many as the blips, are written and read.
    std::array<float, MAX_RADAR_BLIPS> x, y;
};
// Takes at most MAX_RADAR_BLIPS blips, so callers cut the list with shown_blips first. With no
// blips `last` wraps round, but the loop that uses it does not run.
BlipCentres blip_centres(const ViewRotation& m, Vec3 eye, const RadarRect& rect, std::span<const RadarBlip> shown) {
    // Each pass stores four floats, even when fewer blips remain. A multiple of four keeps the
    // last store inside the arrays: with 21 blips the pass at 20 fills entries 20 to 23.
    static_assert(MAX_RADAR_BLIPS % 4 == 0);
    const Lanes cx = splat(rect.x + 0.5f + rect.width / 2.0f), cy = splat(rect.y + 0.5f + rect.height / 2.0f);
    // The rim lies at 0.45 of the radar's size from its centre, not at 0.5, which leaves a margin
    // inside the edge.
    const Lanes rx = splat(0.45f * rect.width), ry = splat(0.45f * rect.height);
    const Lanes zero = splat(0.0f), one = splat(1.0f), rim = splat(0.02f);
    const Lanes ex = splat(eye.x), ey = splat(eye.y), ez = splat(eye.z);
    BlipCentres out;
    const std::size_t last = shown.size() - 1;
    for (std::size_t i = 0; i < shown.size(); i += 4) {
        // Past the end the last blip is placed again, and not read.
        const RadarBlip& b0 = shown[i];
        const RadarBlip& b1 = shown[std::min(i + 1, last)];
        const RadarBlip& b2 = shown[std::min(i + 2, last)];
        const RadarBlip& b3 = shown[std::min(i + 3, last)];
        const Lanes dx = Lanes{b0.x, b1.x, b2.x, b3.x} - ex;
        const Lanes dy = Lanes{b0.y, b1.y, b2.y, b3.y} - ey;
        const Lanes dz = Lanes{b0.z, b1.z, b2.z, b3.z} - ez;
        const Lanes a = splat(m[0]) * dx + splat(m[1]) * dy + splat(m[2]) * dz;
        const Lanes bb = splat(m[3]) * dx + splat(m[4]) * dy + splat(m[5]) * dz;
        const Lanes c = splat(m[6]) * dx + splat(m[7]) * dy + splat(m[8]) * dz;
        // The height component counts towards the distance although it is not drawn, so a contact
        // far above or below moves towards the centre. With a = −30, bb = 40 and c = 0 the
        // distance is 50, k is 1, and the blip lies 0.6 of the way to the right rim.
        const Lanes distance = lane_sqrt(a * a + bb * bb + c * c);
        // The unit direction −(a, c)/distance scaled by k = min(0.02·distance,
        // 1), with one division for both axes; none at the eye itself.
        const Lanes near = rim * distance;
        const Lanes k = one < near ? one : near;  // std::min(near, 1), NaN kept
        // The division runs in all four lanes, and the selection then discards the 0/0 of a blip
        // at the eye, which would otherwise put NaN into its centre.
        const Lanes reach = distance != zero ? k / distance : zero;
        const Lanes x = cx - a * reach * rx, y = cy - c * reach * ry;
        std::memcpy(out.x.data() + i, &x, sizeof x);
        std::memcpy(out.y.data() + i, &y, sizeof y);
    }
    return out;
}

std::span<const RadarBlip> shown_blips(std::span<const RadarBlip> blips) {
    return blips.first(std::min(blips.size(), MAX_RADAR_BLIPS));
}

// A value wrapped to 16 signed bits, as the layout's arithmetic is.
std::int32_t i16(std::int32_t v) { return static_cast<std::int16_t>(static_cast<std::uint16_t>(v)); }
// Wraps rather than saturates: 40000 becomes −25536.
std::int16_t to_i16(std::int32_t v) { return static_cast<std::int16_t>(i16(v)); }

// Saturates where i16 wraps, and drops the fraction towards zero; the layout uses it for sizes
// derived from a fraction.
std::int32_t clamp_i16(float v) {
    return static_cast<std::int32_t>(std::clamp(v, -32768.0f, 32767.0f));
}

}  // namespace

HudView hud_view(const sim::Sim& sim) {
    HudView v;
    // The body keeps its eye point: raised by the eye height from the feet,
    // lowered by the crouch.
    const player::SlotPoints points = player::local_slot_points(sim.local_slot);
    v.eye = points.eye;
    v.yaw = points.heading;
    // Without a body the view looks level.
    v.pitch = sim.local_slot.body ? sim.local_slot.body->pitch : 0.0f;
    // The two zooms are separate values: this one narrows the projection, while view_zoom only
    // decides here whether the scope marks guards.
    v.projection_zoom = sim.player.held_view.zoom;
    v.view_zoom = sim.player.zoom;
    v.weapon = sim.player.weapon.current;
    v.sun = sim.drones.far_point;
    return v;
}

std::optional<ScreenPoint> project_to_screen(const HudView& view, Vec3 point) {
    const ViewAxes a = view_axes(view, {point.x - view.eye.x, point.y - view.eye.y, point.z - view.eye.z});
    // Written as a negated comparison so that NaN is rejected together with points beside or
    // behind the eye; the range checks below do the same.
    if (!(a.forward > 0.0f)) return std::nullopt;
    // The horizontal scale is 192 against 224 vertically, so the screen edge at 256 units is
    // reached at 256/192 = 4/3 of the vertical slope, a 4:3 picture.
    const float x = 256.0f + 192.0f * a.right / (a.forward * a.slope);
    if (!(x >= 0.0f && x <= SCREEN_W)) return std::nullopt;
    const float y = 224.0f - 224.0f * a.up / (a.forward * a.slope);
    if (!(y >= 0.0f && y <= SCREEN_H)) return std::nullopt;
    return ScreenPoint{x, y};
}

// Only the direction matters: the eye's position is not used, and the vector's length cancels when
// right and up are divided by forward.
std::optional<ScreenPoint> sun_screen_position(const HudView& view) {
    if (view.sun.x == 0.0f && view.sun.y == 0.0f && view.sun.z == 0.0f) return std::nullopt;
    // The point eye − direction, seen from the eye: the displacement is −direction.
    const ViewAxes a = view_axes(view, {-view.sun.x, -view.sun.y, -view.sun.z});
    if (!(a.forward > 0.0f)) return std::nullopt;
    const float z = view.projection_zoom;
    return ScreenPoint{256.0f + z * 192.0f * a.right / (a.forward * a.slope),
                       224.0f - z * 224.0f * a.up / (a.forward * a.slope)};
}

// The hit test uses `eye` but the projection uses the eye inside `view`, so the caller has to keep
// the two in agreement. The distance is measured from `reference`, which may be a third point.
std::vector<TargetMarker> visible_target_markers(const world::World& world, const HudView& view, Vec3 eye,
                                                 Vec3 reference, std::span<const Vec3> points) {
    std::vector<TargetMarker> out;
    for (const Vec3& p : points) {
        if (world.first_hit(p, eye)) continue;
        const std::optional<ScreenPoint> at = project_to_screen(view, p);
        if (!at) continue;
        const float dx = p.x - reference.x, dy = p.y - reference.y, dz = p.z - reference.z;
        out.push_back({at->x, at->y, std::sqrt(dx * dx + dy * dy + dz * dz)});
    }
    return out;
}

std::vector<Vec3> scoped_guard_positions(const sim::Sim& sim) {
    const HudView view = hud_view(sim);
    // Masking off the lowest bit lets one comparison match both numbers: 0x55 & 0xFE is 0x54.
    if (!(view.view_zoom > 1.0f) || (view.weapon & 0xFEu) != GUARD_SCOPE_WEAPON) return {};
    const std::vector<objects::Drone>& guards = sim.drones.guards;
    std::vector<Vec3> out;
    for (const std::uint64_t i : sim.drones.spawned_guards) {
        // The spawned list holds indices into the guards, and one beyond the end is skipped rather
        // than read.
        if (i >= guards.size()) continue;
        const objects::Drone& g = guards[i];
        if (g.in_play == 1 && g.awake == 1 && g.health > 0.0f && g.state != UNMARKED_GUARD_STATE) out.push_back(g.pos);
    }
    return out;
}

std::vector<RadarPlacement> radar_blips(const ViewRotation& m, Vec3 eye, RadarRect rect,
                                        std::span<const RadarBlip> blips) {
    const std::span<const RadarBlip> shown = shown_blips(blips);
    const BlipCentres centres = blip_centres(m, eye, rect, shown);
    std::vector<RadarPlacement> out;
    out.reserve(shown.size());
    for (std::size_t i = 0; i < shown.size(); ++i) {
        // The kind is limited before indexing, so a kind of 9 reads entry 7 and cannot run past
        // the table.
        const render::TexRect& tex = BLIP_TEX[std::min<std::uint16_t>(shown[i].kind, 7)];
        out.push_back({centres.x[i], centres.y[i], tex.x, tex.y, tex.width, tex.height, shown[i].colour, BLIP_LAYER});
    }
    return out;
}

std::vector<HudMarker> build_radar_markers(const ViewRotation& rotation, Vec3 eye, float width, float height,
                                           SafeRect safe, bool background, std::span<const RadarBlip> blips) {
    // The minimum is applied last, so the far edges of the safe rectangle win. With x from 0 to
    // 512 and a width of 64, the wanted 512 is pulled back to 448; with x_max at 600 the radar
    // stays at 512.
    const RadarRect rect{std::min(std::max(safe.x_min, 512.0f), safe.x_max - width),
                         std::min(std::max(safe.y_min, 0.0f), safe.y_max - height), width, height};
    // Placed straight into the one list: the radar is drawn every frame, and
    // a list of placements in between would cost more than the placements.
    const std::span<const RadarBlip> shown = shown_blips(blips);
    const BlipCentres centres = blip_centres(rotation, eye, rect, shown);
    std::vector<HudMarker> out;
    out.reserve(1 + shown.size());
    // Larger layers lie further back, so the background at 30 is behind the blips at 28.
    if (background)
        out.push_back({{0.9921875f, 0.9921875f, 0.9921875f, 0.9921875f}, 30, RADAR_BACKGROUND_SPRITE, rect.x, rect.y,
                       rect.width, rect.height, {}});
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const render::TexRect& tex = BLIP_TEX[std::min<std::uint16_t>(shown[i].kind, 7)];
        // Unlike radar_blips, which reports centres, a marker carries its top-left corner, so half
        // the size is taken off: an 8-unit blip centred at 480.5 starts at 476.5.
        out.push_back({render::packed_colour(shown[i].colour), BLIP_LAYER, RADAR_BLIP_SPRITE,
                       centres.x[i] - tex.width / 2.0f, centres.y[i] - tex.height / 2.0f, tex.width, tex.height,
                       {tex.x, 0.0f, tex.width, tex.height}});
    }
    return out;
}

void draw_text_outlined(render::DrawList2d& list, ScreenAnchor anchor, const HudFont& font, std::uint32_t sheet,
                        std::int32_t layer, std::string_view text, float x, float y, bool centred, Rgba colour,
                        Rgba outline) {
    // Centring is resolved once here and the draws below pass false, so the text and its eight
    // outline copies start from the same x.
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

// With a duration of 6 and lines of 10 and 20 bytes, the lines end at 2 and 6. At remaining 3 the
// elapsed time is 3, so the second line shows with 3 left.
std::pair<std::string, float> caption_current_line(const HudFont& font, std::string_view text, float remaining,
                                                   float duration, float width) {
    const std::vector<std::string> lines = break_text_to_width(text, font, width);
    if (lines.empty()) return {std::string(), std::max(remaining, 0.0f)};
    std::size_t total = 0;
    for (const std::string& l : lines) total += l.size();
    // If all lines are empty the sum becomes 1, which avoids dividing by zero.
    const float sum = total == 0 ? 1.0f : static_cast<float>(total);
    const float elapsed = duration - remaining;
    float end = 0.0f;
    for (const std::string& l : lines) {
        end += static_cast<float>(l.size()) * duration / sum;
        if (end > elapsed) return {l, end - elapsed};
    }
    // Reached once the elapsed time is at or past the last line's end, as at remaining 0; the last
    // line then stays up.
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
        // In caption mode an empty first queue draws nothing, even when the second has an entry.
        if (!captions.first) return;
        const CaptionEntry& e = *captions.first;
        line(caption_current_line(font, e.text, e.remaining, e.duration, 480.0f).first, 426.0f);
        return;
    }
    if (!captions.second) return;
    // This form ignores the timing and shows at most two lines: a first of up to 276 units and a
    // second of up to 460.
    const std::vector<std::string> lines = break_text_to_width(captions.second->text, font, 276.0f);
    if (lines.empty()) return;
    line(lines.front(), 402.0f);
    if (lines.size() < 2) return;
    // The remaining pieces were broken for the narrow first line, so they are joined with spaces
    // and broken again at the wider width. Whatever does not fit that second line is not drawn.
    std::string rest;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        if (i > 1) rest += ' ';
        rest += lines[i];
    }
    const std::vector<std::string> more = break_text_to_width(rest, font, 460.0f);
    if (!more.empty()) line(more.front(), 422.0f);
}

CaptionState caption_state(const sim::Sim& sim) {
    const auto front = [](const std::deque<player::HudText>& list) -> std::optional<CaptionEntry> {
        // Taking the front of an empty deque is undefined, so this check has to come first.
        if (list.empty()) return std::nullopt;
        return CaptionEntry{list.front().text, list.front().time_left, list.front().total};
    };
    const player::PlayerState& p = sim.player;
    return {p.script_text_mode != 0, front(p.hud.text_lists[0]), front(p.hud.text_lists[1])};
}

float fade_alpha(float fade) {
    // The fade is cut to a whole step of 255 and divided by 128, so black is complete at about
    // half: 0.25 gives 63/128 ≈ 0.49, 0.5 gives 127/128, and from 128/255 upwards the result is 1.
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
        // The two bars cover 0 to 64 and 384 to 448, leaving 320 units of picture. Their layer 1
        // is in front of the sprites on layer 2 and behind the fade and flash on layer 0.
        whole(1, 0.0f, 64.0f, {0, 0, 0, 1}, render::BlendMode2d::Normal, WHITE_SPRITE, 0.0f, SCREEN_W);
        whole(1, 384.0f, 64.0f, {0, 0, 0, 1}, render::BlendMode2d::Normal, WHITE_SPRITE, 0.0f, SCREEN_W);
    }
    // Sprites that the table does not hold are skipped.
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

// Only the parent's size and level and the reference's position and level are used. The result has
// one entry per box in the same order, hidden ones included, so indices match the input. Box order
// matters, since a fixed box affects the free space of those after it.
std::vector<ElementPlacement> layout_element_boxes(const LayoutFrame& parent, const LayoutFrame& reference,
                                                   std::span<ElementBox> boxes,
                                                   std::span<const std::uint16_t> measured_widths,
                                                   std::uint32_t mask, std::uint16_t x_offset,
                                                   std::uint16_t y_offset, std::int32_t width_override,
                                                   std::int32_t height_override) {
    // An override of −1 means none, and the parent's own size is used.
    const std::int32_t W = i16(width_override != -1 ? width_override : parent.width);
    const std::int32_t H = i16(height_override != -1 ? height_override : parent.height);
    // The offsets are unsigned but wrap, so 0xFFFF acts as −1: 10 + 65535 becomes 9.
    const std::int32_t ox = i16(reference.x + x_offset), oy = i16(reference.y + y_offset);
    const auto level = static_cast<std::uint16_t>(parent.level - reference.level);
    // The space still free between fixed boxes. It only sizes fractional boxes; positions are
    // always taken from the full W and H.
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
        // A derived width follows the fractional height, or else the measured width of the same
        // index, 0 if there is none. It has to be settled before the height, which may copy b.w.
        if ((b.flags & BOX_WIDTH_DERIVED) != 0)
            b.w = static_cast<std::uint16_t>(b.fy != 0.0f ? clamp_i16(b.fy * free_h)
                                                          : (i < measured_widths.size() ? measured_widths[i] : 0));
        if ((b.flags & BOX_HEIGHT_DERIVED) != 0)
            b.h = static_cast<std::uint16_t>(b.fx != 0.0f ? clamp_i16(b.fx * free_w) : b.w);

        std::int32_t width = 0;
        if (b.fx != 0.0f) {
            // A fraction applies to the free space: with W = 200 and a left box of margin 10 and
            // width 40 before it, 0.5 gives 75. The inner maximum keeps the clamp's bounds in
            // order when the free space is negative. A fractional box does not reduce the space
            // for later ones.
            width = static_cast<std::int32_t>(std::clamp(b.fx * free_w, 0.0f, std::max(free_w, 0.0f)));
        } else {
            width = i16(b.w);
            if ((b.flags & BOX_NO_WIDTH) == 0) {
                // With W = 200, margin 10 and width 40, the right limit drops to 150. Taking the
                // minimum means a smaller box docked later cannot give space back.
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
        // Docking right takes precedence over centring, and a centred box ignores its margin. The
        // shift rounds down, so a box 3 units too wide starts at −2.
        if ((b.flags & BOX_DOCK_RIGHT) != 0) x = ox + W - (b.margin_x + width);
        else if ((b.flags & BOX_CENTRE_X) != 0) x = ox + ((W - width) >> 1);
        else x = ox + b.margin_x;
        if ((b.flags & BOX_DOCK_BOTTOM) != 0) y = oy + H - (b.margin_y + height);
        else if ((b.flags & BOX_CENTRE_Y) != 0) y = oy + ((H - height) >> 1);
        else y = oy + b.margin_y;
        // State 1 needs the mask's 0x20 bit and a box with neither size fractional; other visible
        // boxes take the base state.
        const std::uint8_t state = (b.fx == 0.0f && b.fy == 0.0f && (mask & 0x20u) != 0) ? 1 : base_state;
        out.push_back({i, level, to_i16(x), to_i16(y), to_i16(width), to_i16(height), state, 0});
    }
    return out;
}

}  // namespace gw::ui
