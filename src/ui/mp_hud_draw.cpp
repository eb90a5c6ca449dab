/*
 * Draws one local player's multiplayer HUD by appending sprites, text and a plain quad to a 2D
 * draw list. `hud_multiplayer` is the way in: it derives the view basis once, for the radar and
 * the name tags, then runs the parts one after another, each leaving early when it has nothing to
 * show. The parts keep no state between calls and share only the inputs and the list. Positions
 * are in a space 512 wide and 448 high. The ranked list fixes its layout first, because scale and
 * row count decide which rows are asked for and how far names are cut.
 */
#include "ui/mp_hud_draw.hpp"

#include <algorithm>
#include <cmath>
#include <fmt/core.h>

#include "core/console_math.hpp"
#include "core/host_libm.hpp"
#include "core/text.hpp"
#include "game/world/world.hpp"
#include "ui/mp_contents.hpp"

namespace gw::ui {
namespace {

using render::BlendMode2d;
using render::DrawList2d;
using render::Rgba;
using render::ScreenAnchor;

constexpr Rgba WHITE_TEXT{BRIGHT, BRIGHT, BRIGHT, ALPHA_127};
constexpr Rgba BLACK_OUTLINE{0.0f, 0.0f, 0.0f, ALPHA_127};
constexpr Rgba BAR_GREY{127.0f / 128.0f, 127.0f / 128.0f, 127.0f / 128.0f, ALPHA_127};
constexpr Rgba LIST_TEXT{125.0f / 128.0f, 109.0f / 128.0f, 89.0f / 128.0f, ALPHA_127};
constexpr float PITCH_SCALE = 1.5707964f;  // the pitch value times this is the angle
constexpr float TAG_RAISE = 0.45f, TAG_RANGE_SQUARED = 10000.0f;

// The local player's view basis.
struct Basis {
    Vec3 forward, right, up;
};
// Builds three perpendicular axes from yaw and pitch. With both at 0, forward is (0, 0, 1), right
// is (-1, 0, 0) and up is (0, 1, 0); a pitch of 1 is a quarter turn, so forward becomes (0, 1, 0).
// Right has no vertical part, as the view has no roll here.
Basis view_basis(const HudView& view) {
    const SineCosine y = console_sin_cos(view.yaw), p = console_sin_cos(view.pitch * PITCH_SCALE);
    return {{y.sin * p.cos, p.sin, y.cos * p.cos}, {-y.cos, 0.0f, y.sin}, {-p.sin * y.sin, p.cos, -p.sin * y.cos}};
}

// A packed colour's red, green and blue bytes over 128, at alpha 127/128 whatever its alpha byte.
Rgba opaque_packed(std::uint32_t packed) { return rgb_colour(packed >> 8, ALPHA_127); }

void radar(DrawList2d& list, const MatchHud& m, const HudView& view, const Basis& b) {
    float w = 64.0f, h = 64.0f;
    // The background's own size replaces 64 by 64 when the sprite is found with a width other than
    // 0, and the markers are then laid out for that size.
    if (const std::optional<render::HudSprite> s = sprite_of(list, RADAR_BACKGROUND_SPRITE); s && s->width != 0) {
        w = static_cast<float>(s->width);
        h = static_cast<float>(s->height);
    }
    // The nine numbers are three axes in turn: right with its sign flipped, up, then forward.
    // Changing the order or dropping the minus signs would turn or mirror the markers.
    const ViewRotation rotation{-b.right.x, -b.right.y, -b.right.z, b.up.x,      b.up.y,
                                b.up.z,     b.forward.x, b.forward.y, b.forward.z};
    std::vector<RadarBlip> blips;
    blips.reserve(m.board.markers.size());
    for (const mp::MapMarker& marker : m.board.markers)
        blips.push_back({marker.pos.x, marker.pos.y, marker.pos.z, marker.colour, marker.item_kind});
    for (const HudMarker& marker : build_radar_markers(rotation, view.eye, w, h, {16, 496, 16, 432}, m.radar, blips)) {
        // A texture rectangle of zero size stands for one as large as the marker, starting at the
        // texture's origin.
        const render::TexRect tex = marker.tex.width == 0 && marker.tex.height == 0
                                        ? render::TexRect{0, 0, marker.width, marker.height}
                                        : marker.tex;
        render::draw_sprite(list, ScreenAnchor::Right, marker.layer, marker.sprite,
                            marker.sprite == RADAR_BLIP_SPRITE ? BlendMode2d::Additive : BlendMode2d::Normal, marker.x,
                            marker.y, marker.width, marker.height, tex, false, false, marker.colour);
    }
}

// Projects each other player's tag point onto the screen and draws the name there. The index k
// runs over `tag_points` and also picks the name and the team, so these lists must stay in the
// same slot order.
void name_tags(DrawList2d& list, const HudInputs& in, const MatchHud& m, const Basis& b, const TextTable* texts) {
    if (m.board.player_overlay == 0) return;
    const HudFont& font = in.tables->fonts[0];
    const Vec3 eye = in.view.eye;
    // Tangent of half the view angle: 60 degrees at zoom 1, giving about 0.577. The floor of 0.001
    // keeps a zoom of 0 from dividing by zero.
    const float t = host_tanf((1.0471976f / std::max(in.view.projection_zoom, 0.001f)) * 0.5f);
    for (std::size_t k = 0; k < m.tag_points.size(); ++k) {
        if (k == m.local || !m.tag_points[k]) continue;
        const Vec3 q = *m.tag_points[k];
        const Vec3 d{q.x - eye.x, q.y + TAG_RAISE - eye.y, q.z - eye.z};
        const float depth = hud_dot(b.forward, d);
        // Drops points behind the eye, which would otherwise project mirrored, and those 100 units
        // away or more. The negated comparisons also drop a NaN.
        if (!(depth > 0.0f) || !(hud_dot(d, d) < TAG_RANGE_SQUARED)) continue;
        // The sight line runs to the point itself, not to the raised one used for drawing. Without
        // a world no tag is hidden by this test.
        if (in.world && in.world->first_hit(eye, q)) continue;
        // At zoom 1 a point whose sideways offset is 0.577 of its depth lands at 256 + 192 = 448.
        const float x = 256.0f + (hud_dot(b.right, d) / depth) / t * 256.0f * 0.75f;
        // Height is clamped, so the tag of a player above or below the view stays at the edge;
        // sideways there is no clamp, and a tag that would not fit whole is dropped.
        const float y = std::clamp(224.0f - (hud_dot(b.up, d) / depth) / t * 224.0f, 12.0f, 436.0f);
        // A peer names its own player: only valid UTF-8 reaches the layout.
        const std::string text = utf8_lossy(player::hud_mp_name_tag(m.names, texts, k));
        const float w = font.pen_after(text, 0.0f);
        if (!(x - w / 2.0f >= 0.0f && x + w / 2.0f <= 512.0f)) continue;
        Rgba colour{30.0f / 128.0f, 80.0f / 128.0f, 75.0f / 128.0f, ALPHA_127};
        if (m.team_play != 0)
            colour = m.teams[k] == 0 ? Rgba{90.0f / 128.0f, 20.0f / 128.0f, 20.0f / 128.0f, ALPHA_127}
                                     : Rgba{20.0f / 128.0f, 20.0f / 128.0f, 90.0f / 128.0f, ALPHA_127};
        render::draw_text(list, ScreenAnchor::Centre, font, 30, render::HUD_TEXT_SHEET, text, x - w / 2.0f, y, false,
                          colour, BLACK_OUTLINE, 1.0f);
    }
}

void figures(DrawList2d& list, const HudInputs& in, const MatchHud& m) {
    const mp::HudFigures f = mp::hud_game_figures(m.figures, m.team_play, m.status_word, m.own_team);
    for (const mp::HudIcon& icon : f.icons) {
        float w = 16.0f, h = 16.0f;
        if (const std::optional<render::HudSprite> s = sprite_of(list, icon.sprite); s && s->width != 0) {
            w = static_cast<float>(s->width);
            h = static_cast<float>(s->height);
        }
        // The icon's last byte is its blend.
        const auto blend = static_cast<BlendMode2d>(std::min<std::uint8_t>(icon.lit, 2));
        render::draw_sprite(list, ScreenAnchor::Left, static_cast<std::int32_t>(icon.layer), icon.sprite, blend, icon.x,
                            icon.y, w, h, {0, 0, w, h}, false, false, render::packed_colour(icon.colour));
    }
    const HudFont& font = in.tables->fonts[0];
    const float line_height = font.line_height();
    std::size_t i = 0;
    // Empty lines draw nothing but still advance i, so "A\n\nB" puts B two line heights below A.
    // Starting one past the end stops the loop, which also handles an empty text.
    for (std::size_t at = 0; at <= f.text.size(); ++i) {
        const std::size_t end = std::min(f.text.find('\n', at), f.text.size());
        const std::string_view line = std::string_view(f.text).substr(at, end - at);
        if (!line.empty())
            draw_text_outlined(list, ScreenAnchor::Left, font, render::HUD_TEXT_SHEET, 29, line, f.text_x,
                               f.text_y + static_cast<float>(i) * line_height, false, opaque_packed(f.text_colour),
                               opaque_packed(f.frame_colour));
        at = end + 1;
    }
}

void match_clock(DrawList2d& list, const HudInputs& in, const MatchHud& m) {
    const bool timed_scenario = m.limit_word == 0x20000080 || m.limit_word == 0x20000040;
    // In the two scenarios named above the clock shows only while the timer is above 0. In the
    // others the timer is not consulted, and a `second_limit` with all bits set hides the clock.
    if (timed_scenario ? !(m.timer > 0.0f) : m.second_limit == 0xFFFFFFFFu) return;
    draw_text_outlined(list, ScreenAnchor::Centre, in.tables->fonts[1], CLOCK_SHEET, 1, mp::MpHud::time_text(m.board),
                       256.0f, 32.0f, true, WHITE_TEXT, BLACK_OUTLINE);
}

// Joins the pieces of the centre message into one line before drawing, so it is centred as a
// whole. Without a text table only the literal pieces remain.
void status_line(DrawList2d& list, const HudInputs& in, const MatchHud& m, const TextTable* texts) {
    const std::vector<mp::HudPiece> parts = mp::MpHud::centre_message(m.centre);
    if (parts.empty()) return;
    std::string text;
    for (const mp::HudPiece& p : parts) {
        switch (p.kind) {
            case mp::HudPiece::Kind::Text:
                if (texts)
                    if (const std::optional<std::string_view> s = texts->get(p.id)) text += *s;
                break;
            case mp::HudPiece::Kind::TextArg:
                if (texts) text += texts->format(p.id, {p.text});
                break;
            case mp::HudPiece::Kind::Literal: text += p.text; break;
        }
    }
    draw_text_outlined(list, ScreenAnchor::Centre, in.tables->fonts[0], render::HUD_TEXT_SHEET, 1, text, 256.0f, 48.0f,
                       true, WHITE_TEXT, BLACK_OUTLINE);
}

void health_bars(DrawList2d& list, const HudInputs& in, const HudFlags& flags, const MatchHud& m) {
    if (flags.scope_view || in.redeemer != NO_REDEEMER || flags.remote_unit) return;
    render::draw_sprite(list, ScreenAnchor::Left, 29, MP_HEALTH_FRAME, BlendMode2d::Normal, 16, 416, 128, 16,
                        {0, 0, 128, 16}, false, false, BAR_GREY);
    // Share of full health, where full is 100 plus the bonus: 75 health with a bonus of 50 gives
    // 0.5, which still takes the first colour and fills 64 of the 128 pixels. Negative health
    // counts as 0.
    const float f = std::max(in.health / (static_cast<float>(m.health_bonus) + 100.0f), 0.0f);
    const std::uint32_t rgb = f >= 0.5f ? 0x52A88B : f >= 0.2f ? 0xC6984E : 0x9D1912;
    const float w = std::min(std::floor(f * 128.0f), 128.0f);
    // The texture rectangle is as wide as the quad, so a shorter bar shows less of the picture
    // instead of squeezing it.
    render::draw_sprite(list, ScreenAnchor::Left, 28, MP_HEALTH_FILL, BlendMode2d::Normal, 16, 416, w, 16,
                        {0, 0, w, 16}, false, false, rgb_colour(rgb, ALPHA_127));
    if (!(in.armour > 0.0f)) return;
    const float a = std::floor(in.armour * 2.56f);
    render::draw_sprite(list, ScreenAnchor::Left, 27, MP_ARMOUR_FILL, BlendMode2d::Normal, 24, 420, a, 16,
                        {0, 0, a, 16}, false, false, BAR_GREY);
}

// An untextured quad straight into the list, its x through the left anchor.
void backdrop(DrawList2d& list, float x0, float y0, float x1, float y1, Rgba c) {
    // Only x goes through the anchor; y maps directly, 0 to 1 at the top and 448 to -1 at the
    // bottom. The two triangles share the diagonal from top left to bottom right.
    const float l = list.ndc_x(ScreenAnchor::Left, x0), r = list.ndc_x(ScreenAnchor::Left, x1);
    const float t = 1.0f - y0 / 224.0f, b = 1.0f - y1 / 224.0f;
    const auto v = [&](float x, float y) { return render::Vertex2d{x, y, 0, 0, c.r, c.g, c.b, c.a}; };
    list.items.push_back({{v(l, t), v(r, t), v(r, b), v(l, t), v(r, b), v(l, b)}, 0, 22, BlendMode2d::Normal});
}

// Draws the scores as a list once there are more than eight entries. Each row has a right-aligned
// place, a name and a right-aligned score, with column offsets that grow with the layout's scale.
void ranked_list(DrawList2d& list, const HudInputs& in, const MatchHud& m, const HudContext& context) {
    const std::vector<mp::ScoreRow>& entries = m.board.rows;
    if (entries.size() <= 8) return;
    const HudFont& font = in.tables->fonts[0];
    const RankedLayout layout = ranked_layout(context.window_height, font.line_height());
    const float s = layout.scale, h = layout.row_step;
    const mp::RankedRows ranked = mp::MpHud::score_rows(m.board, ranked_rows_requested(layout, entries.size()));
    // The "+N more" line takes a row of its own, so the backdrop must count it.
    const std::size_t shown = ranked.rows.size() + (ranked.left_out > 0 ? 1 : 0);
    backdrop(list, 12.0f, 94.0f, 170.0f * s + 20.0f, static_cast<float>(shown) * h + 98.0f,
             {0.03f, 0.02f, 0.02f, 0.45f});

    // Names are numbered over every entry, not just the rows shown. A second "Al" therefore stays
    // "Al 2" even when the first is left out.
    std::vector<std::uint64_t> slots;
    slots.reserve(entries.size());
    for (const mp::ScoreRow& r : entries) slots.push_back(r.slot);
    const std::vector<std::pair<std::uint64_t, std::string>> names =
        mp_display_names(mp_name_tags(slots, m.names, context.texts));

    // The glyphs' own offsets start at the row's top: layout lifts every
    // glyph by the font's baseline, which the row adds back.
    const std::vector<Glyph>& glyphs = font.glyphs();
    const float baseline =
        glyphs.empty() ? 0.0f
                       : static_cast<float>(static_cast<std::int16_t>(glyphs.front().y_offset + glyphs.front().height));
    const auto text = [&](std::string_view t, float x, float y, bool right, Rgba colour) {
        if (!(colour.a > 0.0f)) return;
        render::draw_text(list, ScreenAnchor::Left, font, 20, render::HUD_TEXT_SHEET, t, x, y, right, colour,
                          Rgba{0, 0, 0, std::min(colour.a, ALPHA_127)}, s);
    };
    const auto row_y = [&](std::size_t i) { return 96.0f + static_cast<float>(i) * h + baseline; };
    for (std::size_t i = 0; i < ranked.rows.size(); ++i) {
        const mp::RankedRow& row = ranked.rows[i];
        Rgba colour = LIST_TEXT;
        // The viewed player's colour wins over the team colour, so that row stands out in team
        // games too.
        if (row.viewed != 0) colour = {1.5625f, 1.40625f, 0.0f, ALPHA_127};
        else if (m.team_play != 0) colour = rgb_colour(row.team == 0 ? 0xD22D35 : 0x2D61D2, ALPHA_127);
        const float y = row_y(i);
        // Places count from 0 in the data and from 1 on screen.
        text(fmt::format("{}", row.place + 1), 16.0f + 18.0f * s, y, true, colour);
        const auto name = std::ranges::find_if(names, [&](const auto& n) { return n.first == row.slot; });
        if (name != names.end()) text(shortened_name(font, name->second, s, 108.0f * s), 16.0f + 22.0f * s, y, false, colour);
        // The score loses its fraction toward zero: 3.9 shows as 3 and -0.5 as 0.
        text(fmt::format("{}", static_cast<std::int64_t>(std::trunc(row.key))), 16.0f + 168.0f * s, y, true, colour);
    }
    if (ranked.left_out > 0)
        text(fmt::format("+{} more", ranked.left_out), 16.0f + 22.0f * s, row_y(ranked.rows.size()), false, LIST_TEXT);
}

}  // namespace

// Text shrinks as the window grows taller: a height of 720 gives scale 0.75 and 1080 gives 0.5.
// With a line height of 19 the rows are then 15 and 10 apart, so 20 and 30 fit in the 308 units
// available. At least 2 rows are allowed, even when the step is not above 0, and the cap of 1e9
// keeps the integer conversion in range.
RankedLayout ranked_layout(float window_height, float line_height) {
    RankedLayout l;
    l.scale = std::clamp(720.0f / std::max(window_height, 1.0f), 0.4f, 1.25f) * 0.75f;
    l.row_step = (line_height + 1.0f) * l.scale;
    const float fit = l.row_step > 0.0f ? std::floor(308.0f / l.row_step) : 2.0f;
    l.rows_allowed = fit >= 2.0f ? static_cast<std::uint64_t>(std::min(fit, 1e9f)) : 2;
    return l;
}

// When not everything fits, one row is given up for the "+N more" line: with 20 allowed, 20
// entries ask for 20 and 21 ask for 19. The subtraction relies on `ranked_layout` never allowing
// fewer than 2.
std::uint64_t ranked_rows_requested(const RankedLayout& layout, std::uint64_t entries) {
    return entries <= layout.rows_allowed ? entries : layout.rows_allowed - 1;
}

// Shortens a name until its scaled width fits, adding no mark where it was cut. The result is
// empty when not even one character fits. Conversion to valid UTF-8 comes first, because the
// cutting relies on it.
std::string shortened_name(const HudFont& font, std::string_view name, float scale, float width) {
    std::string text = utf8_lossy(name);
    // Cut whole characters from the end: a UTF-8 character starts at any byte
    // that is not a continuation byte.
    while (!text.empty() && font.pen_after(text, 0.0f) * scale > width) {
        // Steps back from the last byte to the start of its character: "Zoé" has 4 bytes, the
        // search goes from 3 to 2, and "Zo" remains.
        std::size_t end = text.size() - 1;
        while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
        text.resize(end);
    }
    return text;
}

// Without a match nothing is drawn. With one, `in.tables` must be set, since the parts read its
// fonts without checking.
void hud_multiplayer(DrawList2d& list, const HudInputs& in, const HudFlags& flags, const HudContext& context) {
    if (!in.match) return;
    const MatchHud& m = *in.match;
    const Basis b = view_basis(in.view);
    radar(list, m, in.view, b);
    name_tags(list, in, m, b, context.texts);
    figures(list, in, m);
    match_clock(list, in, m);
    status_line(list, in, m, context.texts);
    health_bars(list, in, flags, m);
    ranked_list(list, in, m, context);
}

}  // namespace gw::ui
