/*
 * Turns one frame's HUD inputs into a list of 2D draw items and submits it. hud_draw_list fixes
 * the order: the wipe comes first and may end the frame, then the crosshair, and after a check
 * that the simulation and tables are there, the panels, ammunition, messages and icons. The
 * drawing methods only read the inputs and append to the shared list, so timers and closing widths
 * must be advanced elsewhere. View flags are worked out once and passed along, so that the parts
 * agree on what is hidden.
 */
#include "ui/hud_frame.hpp"

#include <algorithm>
#include <cmath>
#include <fmt/core.h>

#include "core/console_math.hpp"
#include "ui/hud_views.hpp"
#include "ui/loading_overlay.hpp"
#include "ui/mp_hud_draw.hpp"

namespace gw::ui {
namespace {

using render::BlendMode2d;
using render::DrawList2d;
using render::Rgba;
using render::ScreenAnchor;
using render::TexRect;

constexpr Rgba BLACK_SHADOW{0.0f, 0.0f, 0.0f, ALPHA_127};
// Wipe heights are capped at this many lines; at the cap the wipe has no soft edge left to draw.
constexpr std::uint32_t WIPE_MAX = 448;
constexpr float PANEL_X = 16.0f, PANEL_Y = 337.0f;
constexpr float AMMO_X = 496.0f, AMMO_Y = 394.0f, MP_AMMO_X = 396.0f, MP_AMMO_Y = 390.0f;
constexpr std::uint32_t LONG_NOTICE = 0x02000053;
constexpr Rgba BOX_BACKGROUND{127.0f / 128.0f, 127.0f / 128.0f, 127.0f / 128.0f, 70.0f / 128.0f};
constexpr std::uint32_t MESSAGE_TEXT = 0x7D6D59;
constexpr std::uint32_t GREY = 0x7F7F7F;
// The items of a HUD with every box, the panel and the column showing, with
// some to spare.
constexpr std::size_t HUD_ITEMS = 384;

// The element's colour with its alpha replaced by an alpha byte of the 0..255 scale.
Rgba element_colour(const render::SpriteElement& e, std::uint32_t alpha_byte) {
    Rgba c = render::packed_colour(e.colour);
    c.a = byte_alpha(alpha_byte);
    return c;
}

// A truncation of a non-negative product to an alpha byte, at most 255.
std::uint32_t alpha_byte(float value) {
    // The negated comparison also sends a NaN to 0, and the minimum is taken before the cast, so
    // the conversion to an integer can't overflow.
    if (!(value > 0.0f)) return 0;
    return static_cast<std::uint32_t>(std::min(value, 255.0f));
}

// min(t × 17, 255) as an alpha byte.
std::uint32_t fade(float t) { return alpha_byte(t * 17.0f); }

float tangent(float angle) {
    const SineCosine sc = console_sin_cos(angle);
    return sc.sin / sc.cos;
}

// Guards the weapon table: it may be absent, and a weapon index may lie past its end. Code that
// reads a weapon's data must ask this first.
bool weapon_inside(const HudInputs& in, std::uint8_t weapon) {
    return in.weapons && weapon < in.weapons->weapons.size();
}

std::uint8_t weapon_flags(const HudInputs& in) {
    // A weapon outside the table reads as having no flags set, so the tests of single bits below
    // need no check of their own.
    return weapon_inside(in, in.weapon) ? in.weapons->weapons[in.weapon][0x68] : 0;
}

// Bit 0x40 of the weapon's flags turns the lock-on style off for that weapon, even while a lock-on
// is active.
bool lock_on_style(const HudInputs& in) { return in.lock_on && (weapon_flags(in) & 0x40) == 0; }

// Reads the tables without a check, so it may only be called once hud_draw_list has found them
// present.
const HudFont& serp_light(const HudInputs& in) { return in.tables->fonts[0]; }

// A message box's background: the middle piece over (x, y, w, h) and, when
// asked, the two five-unit caps beside it.
void box_background(DrawList2d& list, float x, float y, float w, float h, bool caps) {
    const auto piece = [&](float px, float pw, TexRect tex) {
        render::draw_sprite(list, ScreenAnchor::Centre, 30, BOX_SPRITE, BlendMode2d::Normal, px, y, pw, h, tex, false,
                            false, BOX_BACKGROUND);
    };
    // A column of the texture one unit wide is stretched over the whole width, and its 56 units of
    // height are fitted into h, so one piece serves both the 26-unit and the 56-unit boxes.
    piece(x, w, {190, 0, 1, 56});
    if (!caps) return;
    // The caps lie outside the given rectangle, so a box drawn with them is w + 10 units wide.
    piece(x - 5.0f, 5.0f, {185, 0, 5, 56});
    piece(x + w, 5.0f, {191, 0, 5, 56});
}

// A text centred on the screen's middle in the message colour.
void centred_message(DrawList2d& list, const HudFont& font, std::string_view text, float y, std::uint32_t alpha) {
    // The pen position after the text, started at 0, is its width: 100 units give x = 206.
    const float x = 256.0f - font.pen_after(text, 0.0f) / 2.0f;
    render::draw_text(list, ScreenAnchor::Centre, font, 29, render::HUD_TEXT_SHEET, text, x, y, false,
                      rgb_colour(MESSAGE_TEXT, byte_alpha(alpha)), BLACK_SHADOW, 1.0f);
}

std::string table_text(const TextTable* texts, std::uint32_t id) {
    // The ids 0 and 0xFFFFFFFF both mean no text. These, a missing table and an unknown id come
    // back as an empty string.
    if (!texts || id == 0 || id == 0xFFFFFFFFu) return {};
    const std::optional<std::string_view> t = texts->get(id);
    return t ? std::string(*t) : std::string();
}

void lower_box(DrawList2d& list, const HudInputs& in) {
    // A message shows the full box; once it is gone, the closing width shrinks the empty box about
    // the same centre. A width of 100 gives x = 78 + 128 = 206, so it spans 206 to 306 around 256.
    const float cw = in.closing_widths[LOWER_BOX];
    if (const std::optional<HudMessage>& m = in.messages[LOWER_BOX]) {
        box_background(list, 128.0f, 364.0f, 256.0f, 26.0f, true);
        centred_message(list, serp_light(in), m->text, 380.0f, fade(m->time_left));
    } else if (cw > 0.0f) {
        box_background(list, (256.0f - cw) / 2.0f + 128.0f, 364.0f, cw, 26.0f, true);
    }
}

void upper_box(DrawList2d& list, const HudInputs& in) {
    const float cw = in.closing_widths[UPPER_BOX];
    const HudFont& font = serp_light(in);
    if (const std::optional<HudMessage>& m = in.messages[UPPER_BOX]) {
        // A long message is shown one line at a time within 480 units. The lower of the two fades
        // is used, so a line fades at its own end as well as at the message's end.
        const auto [line, line_left] = caption_current_line(font, m->text, m->time_left, m->duration, 480.0f);
        const std::uint32_t alpha = std::min(fade(m->time_left), fade(line_left));
        // In a match the line is plain text at the left without a box, which is why the closing
        // box below is left out there too. The colour 1.9921875 is 255 / 128, full white on this
        // colour scale.
        if (in.multiplayer) {
            render::draw_text(list, ScreenAnchor::Left, font, 30, render::HUD_TEXT_SHEET, line, 16.0f, 88.0f, false,
                              {1.9921875f, 1.9921875f, 1.9921875f, byte_alpha(alpha)}, BLACK_SHADOW, 1.0f);
            return;
        }
        box_background(list, 16.0f, 113.0f, 480.0f, 26.0f, true);
        centred_message(list, font, line, 129.0f, alpha);
    } else if (cw > 0.0f && !in.multiplayer) {
        box_background(list, (480.0f - cw) / 2.0f + 16.0f, 113.0f, cw, 26.0f, true);
    }
}

void notice_content(DrawList2d& list, const HudInputs& in, const HudMessage& m, const TextTable* texts) {
    // T runs 60 units ahead of the time left, and the phases below are measured on it: T > 300 is
    // the same as more than 240 left.
    const float t = m.time_left, T = t + 60.0f;
    const HudFont& font = serp_light(in);
    // Only the range from 0 up to 15 dims the content; any other time, a negative one included,
    // gives full strength.
    const std::uint32_t shown = t >= 0.0f && t < 15.0f ? static_cast<std::uint32_t>(t * 17.0f) : 255u;
    // A picture takes the place of both title and text. It waits until T has come down to 300, and
    // one whose sprite is missing or has no size draws nothing.
    if (m.picture != 0) {
        if (T > 300.0f || shown == 0) return;
        const std::uint32_t id = static_cast<std::uint32_t>(m.picture);
        const std::optional<render::HudSprite> s = sprite_of(list, id);
        if (!s || s->width == 0 || s->height == 0) return;
        const float w = static_cast<float>(s->width), h = static_cast<float>(s->height);
        render::draw_sprite(list, ScreenAnchor::Centre, 29, id, BlendMode2d::Normal, 256.0f - w / 2.0f, 40.0f, w, h,
                            {0, 0, w, h}, false, false, rgb_colour(MESSAGE_TEXT, byte_alpha(shown)));
        return;
    }
    if (texts) {
        const float until = m.text_id == LONG_NOTICE ? 180.0f : 300.0f;
        // The title blinks in the first phase and then stands still. The long notice blinks while
        // more than 120 units are left, other notices while more than 240 are.
        const bool blinking = T > until;
        const std::string title = table_text(texts, m.text_id);
        // While blinking, the title shows for 20 of each 40 units: with 250 left the remainder is
        // 10 and it is drawn, with 270 left it is 30 and it is not.
        if (!blinking || std::fmod(t, 40.0f) < 20.0f) {
            const float x = 256.0f - font.pen_after(title, 0.0f) / 2.0f;
            render::draw_hud_text(list, ScreenAnchor::Centre, font, 29, title, x, 20.0f, false,
                                  rgb_colour(0x785A14, byte_alpha(255)), !blinking);
        }
    }
    // The message line follows only after the blinking phase, and the long notice has a title
    // alone.
    if (m.text_id == LONG_NOTICE || T > 300.0f) return;
    const auto [line, line_left] = caption_current_line(font, m.text, t, m.duration, 480.0f);
    centred_message(list, font, line, 40.0f, std::min(shown, fade(line_left)));
}

void notice_box(DrawList2d& list, const HudInputs& in, const TextTable* texts) {
    const float cw = in.closing_widths[NOTICE_BOX];
    if (const std::optional<HudMessage>& m = in.messages[NOTICE_BOX]) {
        box_background(list, 16.0f, 0.0f, 480.0f, 56.0f, true);
        notice_content(list, in, *m, texts);
    } else if (cw > 0.0f) {
        // As in the other boxes, the closing piece stays centred on 256, here with the notice's
        // full height of 56.
        box_background(list, (480.0f - cw) / 2.0f + 16.0f, 0.0f, cw, 56.0f, true);
    }
}

void banner_box(DrawList2d& list, const HudInputs& in, const TextTable* texts) {
    // This box closes vertically: the closing value is used as a height, not a width. A value of
    // 51 gives a band from 182 to 233, around the same middle as the full band from 156 to 259.
    const float cw = in.closing_widths[BANNER_BOX];
    const auto band = [&](float y, float h) {
        render::draw_sprite(list, ScreenAnchor::Centre, 30, BOX_SPRITE, BlendMode2d::Normal, 0.0f, y, HUD_SCREEN_W, h,
                            {198, 0, 1, 103}, false, false, BOX_BACKGROUND);
    };
    if (const std::optional<HudMessage>& m = in.messages[BANNER_BOX]) {
        band(156.0f, 103.0f);
        const std::uint32_t alpha = fade(m->time_left);
        centred_message(list, serp_light(in), m->text, 198.0f, alpha);
        // The second line needs the text table and a non-zero id, and it fades together with the
        // first.
        if (texts && in.banner_second_text != 0)
            centred_message(list, serp_light(in), table_text(texts, in.banner_second_text), 220.0f, alpha);
    } else if (cw > 0.0f) {
        band((103.0f - cw) / 2.0f + 156.0f, cw);
    }
}

// A sprite at its texture's size with the whole texture, anchor Left, layer 29.
void icon(DrawList2d& list, std::uint32_t id, float x, float y, float alpha) {
    // A sprite that isn't in the list's table, or has no width, leaves the icon out without an
    // error.
    const std::optional<render::HudSprite> s = sprite_of(list, id);
    if (!s || s->width == 0) return;
    const float w = static_cast<float>(s->width), h = static_cast<float>(s->height);
    render::draw_sprite(list, ScreenAnchor::Left, 29, id, BlendMode2d::Normal, x, y, w, h, {0, 0, w, h}, false, false,
                        rgb_colour(GREY, alpha));
}

// The special percentage as the weapons 0x4E and 0x4F show it.
bool in_special_mode(const HudInputs& in) {
    return (in.weapon == 0x4E || in.weapon == 0x4F) && in.special_mode_byte == 1 && in.special_mode;
}

// Chooses between four readings, the special percentage coming before any weapon kind. The
// divisors are raised to at least 1, so a capacity of zero prints a number instead of dividing by
// zero.
std::string ammunition_text(const HudInputs& in, std::uint8_t kind, std::uint32_t cap) {
    if (in_special_mode(in)) return fmt::format("{}", static_cast<std::int64_t>(std::round(in.special_percent)));
    if (kind == 0x14 || kind == 0x1A)
        return fmt::format("{}", std::uint64_t{in.clip} * 100 / std::max<std::uint64_t>(cap, 1));
    if (kind == 0x1F) {
        // For this kind the reading falls as the clip value rises, and the first 12 units don't
        // lower it. With a capacity of 112, m is 100: a clip of 12 or less reads 100, 62 reads 50
        // and 112 reads 0.
        const std::int64_t m = std::max<std::int64_t>(std::int64_t{cap} - 12, 0);
        const std::int64_t r = std::min(std::max<std::int64_t>(std::int64_t{cap} - in.clip, 0), m);
        return fmt::format("{}", r * 100 / std::max<std::int64_t>(m, 1));
    }
    // The ordinary form is clip and reserve joined by a hyphen, such as 7-21.
    return fmt::format("{}-{}", in.clip, in.reserve);
}

}  // namespace

std::optional<render::HudSprite> sprite_of(const DrawList2d& list, std::uint32_t id) {
    const std::optional<std::size_t> at = render::find_sprite(list.sprites, id);
    if (!at) return std::nullopt;
    // Returns a copy of the entry, so the result doesn't depend on the list staying as it is.
    return list.sprites[*at];
}

// Colour bytes are divided by 128, not 255: 0x80 becomes 1.0 and 0xFF becomes 1.9921875. The alpha
// is taken as given and must already be on its own scale, as byte_alpha yields it.
Rgba rgb_colour(std::uint32_t rgb, float alpha) {
    return {static_cast<float>((rgb >> 16) & 0xFF) / 128.0f, static_cast<float>((rgb >> 8) & 0xFF) / 128.0f,
            static_cast<float>(rgb & 0xFF) / 128.0f, alpha};
}

// Halving first drops the lowest bit: 255 becomes 127 / 128, 128 becomes 0.5 and 1 becomes 0. The
// minimum holds larger inputs at 1.
float byte_alpha(std::uint32_t a) { return std::min(static_cast<float>(a >> 1) / 128.0f, 1.0f); }

// Sums up which special view is active, so that the drawing methods test the same conditions. The
// scope view needs both a zoom above 1 and one of the four listed weapons; zoom alone doesn't set
// it.
HudFlags hud_flags(const HudInputs& in) {
    HudFlags f;
    f.security_camera = in.monitor_camera && *in.monitor_camera < in.security_cameras;
    f.remote_unit = in.ronin_ammo.has_value();
    f.guided_view = in.redeemer != NO_REDEEMER;
    f.scope_view = in.zoom > 1.0f && (in.weapon == 0x1A || in.weapon == 0x1B || in.weapon == 0x54 || in.weapon == 0x55);
    return f;
}

// Draws the wipe and returns whether the rest of the HUD should follow. With no wipe it draws
// nothing and returns true; a single-player wipe returns false even at a height of 0 lines.
bool hud_wipe(DrawList2d& list, const HudInputs& in) {
    std::uint32_t n = 0;
    if (!in.multiplayer) {
        if (!in.wipe) return true;
        n = std::min(in.wipe_lines, WIPE_MAX);
    } else {
        if (in.local_slot >= SLOTS) return true;
        const std::uint32_t c = in.slot_wipes[in.local_slot];
        if (c == 0 && !in.wipe) return true;
        // When either net wipe is set, the local slot's counter gives the height, less one: a
        // counter of 1 means a wipe with no lines yet. Otherwise the shared line count is used.
        n = in.net_wipes[0] || in.net_wipes[1] ? (c == 0 ? 0 : c - 1) : in.wipe_lines;
        n = std::min(n, WIPE_MAX);
    }
    if (n != 0) {
        // With red at zero, the subtraction takes away only green and blue.
        constexpr Rgba WIPE{0.0f, ALPHA_127, ALPHA_127, ALPHA_127};
        const float lines = static_cast<float>(n);
        const std::optional<render::HudSprite> wipe = sprite_of(list, WIPE_SPRITE);
        // A missing sprite counts as one unit in size, so the source rectangle never collapses to
        // nothing.
        const float ww = wipe ? static_cast<float>(std::max(wipe->width, 1u)) : 1.0f;
        const float wh = wipe ? static_cast<float>(std::max(wipe->height, 1u)) : 1.0f;
        render::draw_sprite(list, ScreenAnchor::Stretch, 9, WIPE_SPRITE, BlendMode2d::Subtract, 0.0f, 0.0f, HUD_SCREEN_W,
                            lines, {0, 0, ww, wh}, false, false, WIPE);
        if (n < WIPE_MAX) {
            // The edge hangs below the wipe and is as tall as the wipe itself. In a match it is
            // also cut to the room left above the bottom of the screen.
            const float h = in.multiplayer ? std::min(HUD_SCREEN_H - lines, lines) : lines;
            const std::optional<render::HudSprite> edge = sprite_of(list, WIPE_EDGE_SPRITE);
            const float ew = edge ? static_cast<float>(edge->width) : 0.0f;
            // The source starts half a unit down and is one unit shorter than the texture, which
            // keeps sampling off its top and bottom rows.
            const float eh = edge ? std::max(static_cast<float>(edge->height) - 1.0f, 1.0f) : 1.0f;
            render::draw_sprite(list, ScreenAnchor::Stretch, 9, WIPE_EDGE_SPRITE, BlendMode2d::Subtract, 0.0f, lines,
                                HUD_SCREEN_W, h, {0, 0.5f, ew, eh}, false, false, WIPE);
        }
    }
    // A single-player wipe is all the frame shows; a match goes on under it.
    return in.multiplayer;
}

// Places the crosshair by the aim. Without a simulation the checks are skipped and style 2 is
// drawn at the screen's centre, which is why this runs before the caller's simulation test.
void hud_crosshair(DrawList2d& list, const HudInputs& in, const HudFlags& flags) {
    float ax = 0.0f, ay = 0.0f;
    std::uint8_t style = 2;
    if (in.simulation) {
        if (in.multiplayer && ((in.local_slot < SLOTS && in.slot_wipes[in.local_slot] != 0) || in.wipe)) return;
        if (flags.security_camera) return;
        bool allowed = !(in.zoom > 1.0f) && !flags.guided_view && in.busy == 0 && !flags.remote_unit;
        // With the option off, the crosshair still appears for a lock-on, provided the other
        // conditions allow it.
        if (!in.crosshair_option) allowed = allowed && lock_on_style(in);
        if (!allowed) return;
        if (in.aim_override) {
            ax = in.aim_offset[0];
            ay = in.aim_offset[1];
        } else {
            // The tangents turn the aim angles into fractions of half the screen, 0 being the
            // centre. The override supplies such fractions directly.
            ax = tangent(in.aim_angles[0]) / -0.76966f;
            ay = tangent(in.aim_angles[1]) / 0.57724f;
        }
        // The style is limited to 3, the last row of the table below, so a larger setting can't
        // index past it.
        style = lock_on_style(in) ? 1 : std::min<std::uint8_t>(in.crosshair_style, 3);
    }
    static constexpr std::array<std::array<std::int16_t, 4>, 4> TEX{{{0, 0, 0, 0}, {1, 2, 29, 29}, {10, 11, 11, 11},
                                                                    {31, 1, 14, 13}}};
    const std::array<std::int16_t, 4> t = TEX[style];
    // Style 0 has no size and means no crosshair.
    if (t[2] == 0) return;
    // A fraction of 0.5 on both axes gives 256 + 128 = 384 and 224 − 112 = 112; a positive
    // vertical aim moves up, as y grows downwards.
    const auto cx = static_cast<std::int16_t>(static_cast<std::int32_t>(ax * 256.0f + 256.0f));
    const auto cy = static_cast<std::int16_t>(static_cast<std::int32_t>(224.0f - ay * 224.0f));
    // Half the size is taken off so that the picture is centred on the aim: style 2, 11 units
    // wide, starts 5 to the left.
    const float x = static_cast<float>(cx - (t[2] >> 1)), y = static_cast<float>(cy - (t[3] >> 1));
    const Rgba colour = rgb_colour(in.vision_mode == 1 ? 0x208020 : 0xFF0000, ALPHA_127);
    render::draw_sprite(list, ScreenAnchor::Centre, 49, CROSSHAIR_SPRITE, BlendMode2d::Normal, x, y, t[2], t[3],
                        {static_cast<float>(t[0]), static_cast<float>(t[1]), static_cast<float>(t[2]),
                         static_cast<float>(t[3])},
                        false, false, colour);
}

// Draws armour, health and damage from one element table: 0 to 7 are the armour, 8 to 14 the
// health segments, 15 the piece that goes with them and 20 to 23 the damage marks. Each part
// checks the table's length first, so a short table leaves parts out.
void hud_status_panel(DrawList2d& list, const HudInputs& in, const HudFlags& flags) {
    const std::vector<SprInfo>& health = in.tables->health;
    const auto element = [&](std::size_t k) { return render::sprite_element(health[k]); };
    // The panel is at full strength from a fade value of 0.25 upwards.
    const float f = std::min(4.0f * in.hud_fade, 1.0f);
    const bool panel = !in.multiplayer && !flags.scope_view && !flags.guided_view && !flags.security_camera &&
                       !flags.remote_unit;
    if (panel && in.armour * 0.16f > 0.0f && health.size() >= 8) {
        for (std::size_t k = 0; k < 8; ++k) {
            // Piece 0 keeps full strength while there is any armour. With armour 25 the limit is
            // 4, so pieces 1 to 3 are bright and 4 to 7 dim.
            const float s = k == 0 ? 1.0f : static_cast<float>(k) < in.armour * 0.16f ? 0.75f : 0.35f;
            const render::SpriteElement e = element(k);
            render::draw_sprite_element(list, ScreenAnchor::Left, PANEL_X, PANEL_Y, e,
                                        element_colour(e, alpha_byte(255.0f * f * s)));
        }
    }
    if (panel && health.size() >= 16) {
        // Seven segments stand for 100 health. At 50 the value is 3.5: segments 0 to 3 are bright,
        // and the middle colour is chosen because 3.5 is below 4.
        const float h = std::clamp(in.health, 0.0f, 100.0f) * 0.07f;
        const std::uint32_t rgb = h < 2.0f ? 0x9D1912 : h < 4.0f ? 0xC6984E : 0x52A88B;
        for (std::size_t k = 0; k < 7; ++k) {
            float s = static_cast<float>(k) < h ? 0.55f : 0.15f;
            // Under about 7 health the last segment blinks, 15 frames bright and 15 dim.
            if (k == 0 && h < 0.5f) s = in.frame % 30 < 15 ? 0.55f : 0.15f;
            render::draw_sprite_element(list, ScreenAnchor::Left, PANEL_X, PANEL_Y, element(8 + k),
                                        rgb_colour(rgb, byte_alpha(alpha_byte(255.0f * f * s))));
        }
        render::draw_sprite_element(list, ScreenAnchor::Left, PANEL_X, PANEL_Y, element(15),
                                    rgb_colour(rgb, byte_alpha(alpha_byte(140.0f * f))));
    }
    // The damage marks don't depend on the panel, so they also show in a match and in the special
    // views. The flash value is already on the 0 to 255 scale.
    if (in.damage_flash > 0.0f && health.size() >= 24) {
        for (std::size_t b = 0; b < 4; ++b) {
            // Bit b selects element 20 + b, so several marks can show at once.
            if ((in.damage_bits >> b & 1) == 0) continue;
            render::SpriteElement e = element(20 + b);
            // The layer is set on a local copy, and the table's own element stays as it was.
            e.layer = 30;
            render::draw_sprite_element(list, ScreenAnchor::Stretch, 0.0f, 0.0f, e,
                                        {1.9921875f, 0.0f, 0.0f, byte_alpha(alpha_byte(in.damage_flash))});
        }
    }
}

void hud_ammunition(DrawList2d& list, const HudInputs& in, const HudFlags& flags) {
    float x0 = AMMO_X, y0 = AMMO_Y;
    const std::vector<SprInfo>* layout = &in.tables->ammo;
    // The match layout is used only when it has at least three elements, since index 2 is needed
    // for the name during a weapon change; hud_weapon_name makes the same choice and must stay in
    // step.
    if (in.multiplayer && in.tables->mp_ammo.size() > 2) {
        x0 = MP_AMMO_X;
        y0 = MP_AMMO_Y;
        layout = &in.tables->mp_ammo;
    }
    // A weapon outside the table shows no ammunition at all.
    if (!weapon_inside(in, in.weapon)) return;
    const std::uint8_t kind = in.weapons->ammo_type(in.weapon);
    const std::uint32_t cap = in.weapons->word_92(in.weapon);
    const bool special = in_special_mode(in);

    // The number is left out during a weapon change, in the security camera view and for weapons
    // with flag 0x20. The column further down has conditions of its own.
    if (!in.weapon_change && !flags.security_camera && (weapon_flags(in) & 0x20) == 0 && !layout->empty()) {
        const render::SpriteElement e = render::sprite_element(layout->front());
        const Rgba colour = render::packed_colour(e.colour);
        if (colour.a > 0.0f) {
            // The shadow is asked for by flag 0x20 of the layout element, not the weapon, and is
            // never more opaque than the text.
            const std::optional<Rgba> shadow =
                (e.flags & 0x20) != 0 ? std::optional<Rgba>(Rgba{0, 0, 0, std::min(colour.a, ALPHA_127)}) : std::nullopt;
            render::draw_text(list, ScreenAnchor::Right, serp_light(in), e.layer, render::HUD_TEXT_SHEET,
                              ammunition_text(in, kind, cap), static_cast<float>(e.screen[0]) + x0,
                              static_cast<float>(e.screen[1]) + y0, true, colour, shadow, 1.0f);
        }
    }

    const std::vector<SprInfo>& ammo = in.tables->ammo;
    // During a weapon change elements 5 and 6 are drawn as they stand in the table, and the return
    // keeps the bullet column from being added. This branch comes before the match test, so it
    // applies in a match as well.
    if (in.weapon_change) {
        if (in.gauge_hidden || ammo.size() < 7) return;
        for (std::size_t k : {std::size_t{5}, std::size_t{6}}) {
            const render::SpriteElement e = render::sprite_element(ammo[k]);
            const auto& r = e.screen;
            const auto& t = e.tex_rect;
            render::draw_sprite(list, ScreenAnchor::Right, k == 5 ? 28 : 29, e.sprite_id, BlendMode2d::Normal,
                                r[0] + AMMO_X, r[1] + AMMO_Y, r[2], r[3], {static_cast<float>(t[0]),
                                static_cast<float>(t[1]), static_cast<float>(t[2]), static_cast<float>(t[3])},
                                false, false, render::packed_colour(e.colour));
        }
        return;
    }
    if (in.multiplayer || flags.security_camera || ammo.size() < 7) return;
    // c is the amount left and m the full amount. A mounted gun comes first, then the remote unit,
    // then the special percentage; the held weapon's clip is used only when none of them applies.
    std::uint8_t column_kind = kind;
    std::int64_t c = 0, m = 0;
    if (in.mounted_gun_shots) {
        column_kind = 0x1F;
        // Two shots make one unit of the column: 150 shots give 75 of 100.
        c = std::min<std::int64_t>(static_cast<std::uint16_t>(static_cast<std::int32_t>(*in.mounted_gun_shots * 0.5f)),
                                   100);
        m = 100;
    } else if (in.ronin_ammo) {
        column_kind = 0x1F;
        c = *in.ronin_ammo;
        m = 100;
    } else if (special) {
        c = static_cast<std::int64_t>(in.special_percent);
        m = 100;
    } else if (kind == 0x1F) {
        m = std::max<std::int64_t>(std::int64_t{cap} - 12, 0);
        c = std::min(std::max<std::int64_t>(std::int64_t{cap} - in.clip, 0), m);
    } else {
        m = cap;
        c = in.clip;
    }
    if (column_kind >= in.tables->bullet_image.size()) return;
    const auto& [tx, ty, tw, th] = in.tables->bullet_image[column_kind].values;
    // A column of more than 87 units is drawn sixteen times as wide, while its source rectangle
    // keeps the width tw.
    const float w = m > 87 ? tw * 16.0f : tw;
    // Keeps a clip larger than the capacity from reaching above the full column.
    c = std::min(c, std::max<std::int64_t>(m, 1));
    const float cf = static_cast<float>(c), mf = static_cast<float>(m);
    const render::SpriteElement left = render::sprite_element(ammo[5]), full = render::sprite_element(ammo[6]);
    // Both columns stand on AMMO_Y and grow upwards. The source of the part left is moved down by
    // the missing units so that its bullets line up with the full column: with m = 10, c = 4 and
    // th = 8 it is 32 units high and starts 48 into the picture.
    render::draw_sprite(list, ScreenAnchor::Right, 28, BULLET_SPRITE, BlendMode2d::Normal, AMMO_X - w,
                        AMMO_Y - th * cf, w, th * cf, {tx, ty + (mf - cf) * th, tw, th * cf}, false, false,
                        render::packed_colour(left.colour));
    render::draw_sprite(list, ScreenAnchor::Right, 29, BULLET_SPRITE, BlendMode2d::Normal, AMMO_X - w,
                        AMMO_Y - th * mf, w, th * mf, {tx, ty, tw, th * mf}, false, false,
                        render::packed_colour(full.colour));
}

// Shows the text for the current mode in layout element 1, or during a weapon change the weapon's
// name in element 2. A missing table, a weapon outside it, a short layout or an empty name draws
// nothing.
void hud_weapon_name(DrawList2d& list, const HudInputs& in, const HudFlags& flags, const TextTable* texts) {
    if (flags.security_camera || !texts || !weapon_inside(in, in.weapon)) return;
    const bool multiplayer_layout = in.multiplayer && in.tables->mp_ammo.size() > 2;
    const std::vector<SprInfo>& layout = multiplayer_layout ? in.tables->mp_ammo : in.tables->ammo;
    const float x0 = multiplayer_layout ? MP_AMMO_X : AMMO_X, y0 = multiplayer_layout ? MP_AMMO_Y : AMMO_Y;
    std::uint32_t id = 0;
    std::size_t slot = 1;
    if (!in.weapon_change) {
        // The weapon's mode selects which of its texts is shown; a weapon past the end of the mode
        // list counts as mode 0.
        const std::uint8_t mode = in.weapon < in.weapon_modes.size() ? in.weapon_modes[in.weapon] : 0;
        id = in.weapons->word_at(in.weapon, mode);
    } else {
        // A pending weapon of 0 or equal to the held one means no switch is waiting, and the held
        // weapon's name is shown.
        const bool pending = in.pending_weapon != 0 && in.pending_weapon != in.weapon;
        id = in.weapons->name_text_id(pending ? in.pending_weapon : in.weapon);
        slot = 2;
    }
    if (layout.size() <= slot) return;
    const std::string name = table_text(texts, id);
    if (name.empty()) return;
    const render::SpriteElement e = render::sprite_element(layout[slot]);
    Rgba colour = render::packed_colour(e.colour);
    // The table's alpha is replaced, so the name is drawn at this strength even if its element is
    // transparent.
    colour.a = ALPHA_127;
    render::draw_text(list, ScreenAnchor::Right, serp_light(in), 28, render::HUD_TEXT_SHEET, name,
                      static_cast<float>(e.screen[0]) + x0, static_cast<float>(e.screen[1]) + y0, true, colour,
                      BLACK_SHADOW, 1.0f);
}

void hud_message_boxes(DrawList2d& list, const HudInputs& in, const TextTable* texts) {
    // Suppression hides the closing boxes as well as the messages.
    if (in.messages_suppressed) return;
    lower_box(list, in);
    upper_box(list, in);
    notice_box(list, in, texts);
    banner_box(list, in, texts);
}

void hud_icons(DrawList2d& list, const HudInputs& in) {
    // The alarm and the timer icon share one place, and the alarm wins when both apply.
    if (in.alarm) icon(list, ALARM_ICON, 48.0f, 48.0f, ALPHA_127);
    else if (in.icon_timer > 0)
        icon(list, TIMER_ICON, 48.0f, 48.0f,
             in.icon_timer >= 30 ? ALPHA_127 : byte_alpha(static_cast<std::uint32_t>(in.icon_timer * 255 / 60)));

    if (in.card_timer > 0) {
        const std::optional<render::HudSprite> card = sprite_of(list, CARD_SPRITE);
        if (card && card->width != 0) {
            // As the timer falls from 200 to 101 the card grows and turns twice; below 101 it
            // keeps its last pose. At 150 it has half its size and faces forward, at 125 it has
            // three quarters and s is −1, so it is drawn flipped.
            const float v = static_cast<float>(std::max<std::int32_t>(in.card_timer, 101));
            const float s = console_sin_cos((v * 4.0f - 400.0f) * 0.03141593f + 1.5707964f).sin;
            const float k = (200.0f - v) * 0.01f;
            // The sine's size squeezes the height alone, which gives the look of turning about a
            // horizontal axis.
            const auto h = static_cast<std::int32_t>(std::fabs(s) * static_cast<float>(card->height) * k);
            const auto w = static_cast<std::int32_t>(k * static_cast<float>(card->width));
            const float tw = static_cast<float>(card->width), th = static_cast<float>(card->height);
            render::draw_sprite(list, ScreenAnchor::Centre, 0, CARD_SPRITE, BlendMode2d::Normal,
                                static_cast<float>(256 - (w >> 1)), static_cast<float>(80 - (h >> 1)),
                                static_cast<float>(w), static_cast<float>(h), {0, 0, tw, th}, false, s < 0.0f,
                                rgb_colour(GREY, ALPHA_127));
        }
    }

    // A held gadget shows at full strength. Once it is gone, the last one fades over its final 30
    // timer units: 10 left gives an alpha byte of 85.
    if (in.gadget != NO_GADGET) {
        icon(list, GADGET_ICONS + in.gadget, 400.0f, 48.0f, ALPHA_127);
    } else if (in.gadget_timer > 0 && std::int64_t{in.gadget_timer} * 255 >= 30) {
        const std::int64_t a = std::min<std::int64_t>(std::int64_t{in.gadget_timer} * 255 / 30, 255);
        icon(list, GADGET_ICONS + in.last_gadget, 400.0f, 48.0f, byte_alpha(static_cast<std::uint32_t>(a)));
    }
}

render::DrawList2d hud_draw_list(const HudInputs& in, const HudContext& context) {
    DrawList2d list(in.sprites, context.aspect);
    // Room for a full HUD at once: grown item by item, the list would ask
    // for memory again and again every frame.
    list.items.reserve(HUD_ITEMS);
    const HudFlags flags = hud_flags(in);
    // A single-player wipe ends the list here, so nothing else is drawn over or under it.
    if (!hud_wipe(list, in)) return list;
    hud_crosshair(list, in, flags);
    // The methods below read the tables without testing them, so this check must stay ahead of
    // them.
    if (!in.simulation || !in.tables) return list;
    hud_vision_overlays(list, in);
    if (!in.multiplayer) hud_lens_flare(list, in);
    hud_security_camera(list, in, flags);
    hud_remote_unit(list, in, flags);
    hud_guided_camera(list, in, flags);
    hud_status_panel(list, in, flags);
    hud_ammunition(list, in, flags);
    hud_weapon_name(list, in, flags, context.texts);
    hud_target_marker(list, in, flags);
    if (in.captions) draw_captions(list, serp_light(in), *in.captions);
    hud_message_boxes(list, in, context.texts);
    hud_air_meter(list, in);
    hud_status_board(list, in);
    hud_icons(list, in);
    hud_zoom(list, in);
    if (in.multiplayer) hud_multiplayer(list, in, flags, context);
    // The keypad overlay is appended last, after the match's own items.
    if (in.keypad) menu_hud_overlay(list, *in.keypad, serp_light(in));
    return list;
}

render::DrawFrame2d draw_hud(const HudInputs& in, const HudContext& context) {
    return render::submit_draw_list(hud_draw_list(in, context));
}

}  // namespace gw::ui
