/*
 * Draws finished element lists in list order, choosing the drawing call by the kind each element
 * holds, and offers separate helpers for a page title and for a sprite with a placeholder. Packed
 * colours are converted first, and elements with zero alpha are skipped. Texts pick a font
 * together with its sheet, then are wrapped and centred or set flush left by their visible ink.
 * The functions keep no state; their output goes into the draw list passed in.
 */
#include "ui/page_elements_draw.hpp"

#include <optional>
#include <string>
#include <vector>

#include "core/console_convert.hpp"
#include "ui/menu_aids.hpp"
#include "ui/menu_pieces.hpp"

namespace gw::ui {
namespace {

using render::Rgba;

// Written in the 128-step scale that element_colour uses: 30, 18, 16 and alpha 104, each divided
// by 128.
constexpr Rgba PLACEHOLDER_BROWN{0.234375f, 0.140625f, 0.125f, 0.8125f};
constexpr Rgba TITLE_SHADOW{0.0f, 0.0f, 0.0f, 0.9921875f};
constexpr float PLACEHOLDER_UV = 0.03f;
constexpr std::int32_t SPRITE_LAYER = 0, TEXT_LAYER = -2, FILL_LAYER = -12, TITLE_LAYER = -1;

// Pairs a font with the sheet its glyphs are drawn from, so the two cannot be mixed up. It holds a
// reference, so the MenuFonts it came from must outlive it.
struct SheetFont {
    const HudFont& font;
    std::uint32_t sheet;
};

// Index 0 or 1 gives the title font and 2 the body font. Anything higher gives the third font, or
// the body font when no third one is set, so the pointer is not followed while null.
SheetFont element_font(const MenuFonts& fonts, int index) {
    if (index <= 1) return {fonts.title, TITLE_SHEET};
    if (index == 2 || fonts.third == nullptr) return {fonts.body, BODY_SHEET};
    return {*fonts.third, THIRD_SHEET};
}

bool blank(std::string_view text) { return text.find_first_not_of(" \t\r\n\f\v") == std::string_view::npos; }

// Measures where the ink of the text starts when drawn at 0. Callers subtract it so that the ink,
// not the glyph cell, begins at the wanted x: ink starting at 1.5 and x 40 means drawing at 38.5.
// Text without ink gives 0.
float first_glyph_x(const HudFont& font, std::string_view text) {
    const std::optional<InkEnds> ink = font.ink_ends(text, 0.0f);
    return ink ? ink->first_x : 0.0f;
}

void draw_flush_left(render::DrawList2d& list, const SheetFont& f, std::string_view text, float x, float y, Rgba colour,
                     bool shadow) {
    render::draw_text(list, render::ScreenAnchor::Centre, f.font, TEXT_LAYER, f.sheet, text,
                      x - first_glyph_x(f.font, text), y, false, colour,
                      shadow ? std::optional<Rgba>(render::black_shadow(colour)) : std::nullopt, 1.0f);
}

void draw_text_element(render::DrawList2d& list, const PageElement& e, const PageElement::Text& t,
                       const MenuFonts& fonts, Rgba colour) {
    if (blank(t.text)) return;
    const SheetFont f = element_font(fonts, t.font);
    const float lh = f.font.line_height();
    const float middle = static_cast<float>(e.y + e.h / 2);
    // An explicit line break starts the text half a line higher. With y 100, h 40 and a line
    // height of 16 the middle is 120, so the first line goes to 119 with a break and to 127
    // without; lines made by wrapping do not count here.
    const std::int32_t y0 = t.text.find('\n') != std::string::npos ? saturate_i32(middle - 1.0f)
                                                                    : saturate_i32(middle + lh * 0.5f - 1.0f);
    const std::vector<std::string> lines = wrap_text_lines(t.text, f.font, static_cast<float>(e.w));
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // Nothing is drawn for an empty line, but i still advances, so the gap stays visible
        // between the lines around it.
        if (lines[i].empty()) continue;
        const float y = static_cast<float>(y0) + static_cast<float>(i) * lh;
        if (t.centred == 1)
            menu_draw_centred_text_sheet(list, f.font, f.sheet, lines[i],
                                         static_cast<float>(e.x) + static_cast<float>(e.w) * 0.5f, y, colour,
                                         t.shadow == 1);
        else
            draw_flush_left(list, f, lines[i], static_cast<float>(e.x), y, colour, t.shadow == 1);
    }
}

}  // namespace

// Dividing by 128 makes 0x80 equal to 1.0. Colour channels may go beyond it, up to 255 / 128 or
// about 1.99, while alpha is capped at 1.0.
Rgba element_colour(std::uint32_t packed) {
    const auto byte = [&](int shift) { return static_cast<float>((packed >> shift) & 0xFFu) / 128.0f; };
    return {byte(24), byte(16), byte(8), static_cast<float>(std::min<std::uint32_t>(packed & 0xFFu, 128u)) / 128.0f};
}

void draw_page_elements(render::DrawList2d& list, std::span<const PageElement> elements, const MenuFonts& fonts) {
    for (const PageElement& e : elements) {
        const Rgba colour = element_colour(e.colour);
        if (!(colour.a > 0.0f)) continue;
        const auto x = static_cast<float>(e.x), y = static_cast<float>(e.y), w = static_cast<float>(e.w),
                   h = static_cast<float>(e.h);
        if (const auto* s = std::get_if<PageElement::Sprite>(&e.kind)) {
            // A sprite id unknown to the list still leaves a mark: a plain quad of the same place,
            // colour and layer. That call takes the opposite corner, not the size.
            if (render::find_sprite(list.sprites, s->sprite_id))
                render::draw_sprite(list, render::ScreenAnchor::Centre, SPRITE_LAYER, s->sprite_id,
                                    render::BlendMode2d::Normal, x, y, w, h, {s->u, s->v, s->w, s->h}, false, false,
                                    colour);
            else
                push_plain_quad(list, SPRITE_LAYER, x, y, x + w, y + h, colour);
        } else if (std::holds_alternative<PageElement::Fill>(e.kind)) {
            push_plain_quad(list, FILL_LAYER, x, y, x + w, y + h, colour);
        } else if (const auto* t = std::get_if<PageElement::Text>(&e.kind)) {
            draw_text_element(list, e, *t, fonts, colour);
        } else if (const auto* l = std::get_if<PageElement::Label>(&e.kind)) {
            if (!blank(l->text)) draw_flush_left(list, element_font(fonts, l->font), l->text, x, y, colour, l->shadow == 1);
        }
    }
}

void draw_sprite_or_box(render::DrawList2d& list, std::uint32_t sprite_id, float x, float y, float width,
                        float height, render::TexRect tex, Rgba colour) {
    // Position and size arrive in layout units and are scaled here, unlike the elements above,
    // which are already in page units.
    const float vx = x * LAYOUT_X, vy = y * LAYOUT_Y, vw = width * LAYOUT_X, vh = height * LAYOUT_Y;
    if (render::find_sprite(list.sprites, sprite_id)) {
        render::draw_sprite(list, render::ScreenAnchor::Centre, SPRITE_LAYER, sprite_id, render::BlendMode2d::Normal,
                            vx, vy, vw, vh, tex, false, false, colour);
        return;
    }
    // Stands in for the absent sprite; the colour passed in is not used for it.
    list.push_rect(-5, centre_corners(list.aspect, vx, vy, vx + vw, vy + vh, PLACEHOLDER_UV), PLACEHOLDER_BROWN);
}

void draw_page_title(render::DrawList2d& list, const HudFont& title_font, std::string_view text, std::int32_t y) {
    const float h = title_font.line_height();
    const float g = first_glyph_x(title_font, text);
    // Truncated here and again below, and the two steps must not be merged. For y 40 this gives
    // 37.8 and then 37; with a line height of 21 the baseline is 10.5 + 44 - 1 = 53.5, so 53,
    // where a single truncation at the end would give 54.
    const std::int32_t t = saturate_i32((static_cast<float>(y) - 232.0f) * 0.9333334f + 224.0f - 7.0f);
    const auto baseline = static_cast<float>(saturate_i32(h * 0.5f + static_cast<float>(t + 7) - 1.0f));
    render::draw_text(list, render::ScreenAnchor::Centre, title_font, TITLE_LAYER, TITLE_SHEET, text, 40.0f - g,
                      baseline, false, menu_colour::TEXT, TITLE_SHADOW, 1.0f);
}

}  // namespace gw::ui
