/*
 * Builds two sets of 2D draw items: a whole frame for the loading screen, and the keypad added to
 * a HUD list that the caller owns. The loading screen places its texts and pips in fixed positions
 * and submits its own list at the end. The keypad takes its elements from `page_overlay_elements`
 * and draws each one as a sprite or as centred text. Both look up or compute everything anew on
 * each call and keep nothing between frames.
 */
#include "ui/loading_overlay.hpp"

#include <array>
#include <cmath>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "core/console_math.hpp"
#include "core/text.hpp"
#include "game/mp/small_routines.hpp"
#include "ui/menu_aids.hpp"
#include "ui/page_elements.hpp"
#include "ui/row_labels.hpp"

namespace gw::ui {
namespace {

// Clears bits 16 to 23 before the lookup, so 0x07050001 finds the entry of 0x07000001.
constexpr std::uint32_t LEVEL_VARIANT_MASK = 0xFF00FFFFu;
constexpr std::int32_t LAYER = -2;
constexpr float FIRST_LINE_Y = 371.0f;
constexpr float MISSION_GAP = 4.0f;
constexpr float PIP_RADIUS = 6.0f;
constexpr std::uint32_t PIP_TRIANGLES = 16;

// Pairs of level id and text id. The level ids must have bits 16 to 23 clear, or the masked id
// could not match them. A level not listed, such as 0x0700000E, gets no mission line.
constexpr std::array<std::pair<std::uint32_t, std::uint32_t>, 20> MISSION_NAMES{{
    {0x07000001, 0x04000006}, {0x07000002, 0x04000008}, {0x07000003, 0x0400000A}, {0x07000004, 0x0400000D},
    {0x07000005, 0x04000000}, {0x07000006, 0x04000001}, {0x07000007, 0x04000002}, {0x07000008, 0x04000003},
    {0x07000009, 0x04000016}, {0x0700000A, 0x04000019}, {0x0700000B, 0x0400001D}, {0x0700000C, 0x0400002C},
    {0x0700000D, 0x0400002F}, {0x07000011, 0x04000036}, {0x07000012, 0x04000037}, {0x07000013, 0x0400003A},
    {0x07000014, 0x04000049}, {0x07000015, 0x0400004D}, {0x07000016, 0x0400004F}, {0x0700004A, 0x04000039},
}};

// A missing table and a missing id both give an empty string, so callers can draw without
// checking. The text is copied, which lets the hint be cut without touching the table.
std::string text_of(const TextTable* texts, std::uint32_t id) {
    if (!texts) return {};
    const std::optional<std::string_view> t = texts->get(id);
    return t ? std::string(*t) : std::string();
}

// A point of the 640 × 480 space as a vertex of the list.
render::Vertex2d vertex_at(const render::DrawList2d& list, float x, float y, render::Rgba c) {
    // The point is first scaled to the 512 × 448 page. Vertically the page then maps to 1 at the
    // top and -1 at the bottom: y = 240 becomes 224 and ends at 0.
    const float vx = x * 512.0f / 640.0f;
    const float vy = y * 448.0f / 480.0f;
    return {list.ndc_x(render::ScreenAnchor::Centre, vx), 1.0f - vy / 224.0f, 0.0f, 0.0f, c.r, c.g, c.b, c.a};
}

// Draws a filled circle as a fan of 16 triangles round the centre, one draw item each. The factor
// 0.0625 is 1/16 of a turn, so triangle 4 starts at a quarter turn. It must change together with
// PIP_TRIANGLES, or the circle would stay open or overlap itself.
void draw_pip(render::DrawList2d& list, PipCentre centre, render::Rgba colour) {
    const render::Vertex2d a = vertex_at(list, centre.x, centre.y, colour);
    for (std::uint32_t k = 0; k < PIP_TRIANGLES; ++k) {
        const float from = static_cast<float>(k) * 0.0625f * SIN_TWO_PI;
        const float to = static_cast<float>(k + 1) * 0.0625f * SIN_TWO_PI;
        const SineCosine p = console_sin_cos(from);
        const SineCosine q = console_sin_cos(to);
        const render::Vertex2d b =
            vertex_at(list, centre.x + PIP_RADIUS * p.cos, centre.y + PIP_RADIUS * p.sin, colour);
        const render::Vertex2d c =
            vertex_at(list, centre.x + PIP_RADIUS * q.cos, centre.y + PIP_RADIUS * q.sin, colour);
        // The second triangle of the item is empty.
        render::DrawItem2d item;
        // The item holds six vertices, two triangles. Using c twice gives the second one no area.
        item.vertices = {a, b, c, a, c, c};
        item.key = 0;
        item.layer = LAYER;
        item.blend = render::BlendMode2d::Normal;
        list.items.push_back(item);
    }
}

}  // namespace

std::optional<std::uint32_t> mission_name_text(std::uint32_t level_id) {
    const std::uint32_t masked = level_id & LEVEL_VARIANT_MASK;
    for (const auto& [level, text] : MISSION_NAMES)
        if (level == masked) return text;
    return std::nullopt;
}

// Pips stand 20 units apart on one line: pip 0 at x = 77, pip 5 at x = 177.
PipCentre loading_pip_centre(std::uint32_t i) { return {77.0f + 20.0f * static_cast<float>(i), 338.5f}; }

render::DrawFrame2d draw_loading_screen(const HudFont& font, const TextTable* texts,
                                       std::span<const render::HudSprite> sprites, float aspect,
                                       std::uint32_t level_id, std::uint32_t hint_switch, std::uint32_t hint_text,
                                       std::uint32_t lit_pips) {
    render::DrawList2d list(sprites, aspect);
    draw_text_centred(list, font, LAYER, text_of(texts, LOADING_TITLE_TEXT), 248.0f, 322.0f, TEXT_BEIGE, false, 1.0f);

    // The extra gap is added just after a mission line; with no mission, the hint is drawn at 371
    // itself.
    float y = FIRST_LINE_Y;
    if (const std::optional<std::uint32_t> mission = mission_name_text(level_id)) {
        draw_two_part_title(list, font, text_of(texts, MISSION_LABEL_TEXT), text_of(texts, *mission), LABEL_GOLD,
                            TEXT_BEIGE, y);
        y += MISSION_GAP;
    }
    if ((hint_switch & 1u) != 0) {
        // A hint without a space is shown whole, and a missing one leaves the label with an empty
        // text.
        std::string hint = text_of(texts, hint_text);
        // A hint starts with its number and a space; only what follows is shown.
        if (const std::size_t space = hint.find(' '); space != std::string::npos) hint.erase(0, space + 1);
        draw_two_part_title(list, font, text_of(texts, HINT_LABEL_TEXT), hint, LABEL_GOLD, TEXT_BEIGE, y);
    }

    // A `lit_pips` of 6 or more lights all of them; 0 lights none.
    for (std::uint32_t i = 0; i < LOADING_PIPS; ++i)
        draw_pip(list, loading_pip_centre(i), i < lit_pips ? PIP_LIT : PIP_UNLIT);
    return render::submit_draw_list(std::move(list));
}

namespace {

// An element colour 0xRRGGBBAA at the given alpha.
render::Rgba element_rgb(std::uint32_t colour, float alpha) {
    render::Rgba c = render::packed_colour(colour);
    c.a = alpha;
    return c;
}

// Wraps the text to the element's width and centres each line on its own. Blank text and an alpha
// of zero draw nothing.
void overlay_text(render::DrawList2d& list, const HudFont& font, std::int32_t layer, const PageElement& e,
                  const PageElement::Text& text) {
    const float alpha = static_cast<float>(e.alpha()) / 128.0f;
    if (trim_white_space(text.text).empty() || !(alpha > 0.0f)) return;
    const float line_height = font.line_height();
    const float w = static_cast<float>(e.w);
    // Places the first line from the middle of the element; later lines go below it, so the block
    // as a whole is not centred. With line height 16, y = 100 and h = 20 this gives 8 + 100 + 10 -
    // 1 = 117.
    float y = std::trunc(line_height * 0.5f + static_cast<float>(e.y) + static_cast<float>(e.h / 2) - 1.0f);
    for (const std::string& line : wrap_text_lines(text.text, font, w)) {
        // The line is laid out at the origin just to measure it. `m` is the middle between the
        // first glyph's left edge and the last glyph's right edge, and the line is shifted so that
        // `m` falls on the middle of the box. With the first glyph at 1, the last at 91 and 8
        // wide, m is 50; in a box at x = 200 and 120 wide, drawing starts at 210.
        const LaidOutText laid = font.layout(line, 0.0f, 0.0f);
        if (!laid.placements.empty()) {
            const Glyph& last = font.glyphs()[laid.placements.back().glyph];
            const float m = (laid.placements.front().x + laid.placements.back().x + static_cast<float>(last.width)) * 0.5f;
            render::draw_text(list, render::ScreenAnchor::Centre, font, layer, render::HUD_TEXT_SHEET, line,
                              static_cast<float>(e.x) + w * 0.5f - m, y, false, element_rgb(e.colour, alpha),
                              std::nullopt, 1.0f);
        }
        // A line without glyphs still takes its height, which keeps blank lines in the text
        // visible as gaps.
        y += line_height;
    }
}

}  // namespace

void menu_hud_overlay(render::DrawList2d& list, const objects::KeypadLock& lock, const HudFont& font) {
    if (!lock.open()) return;
    const std::string code = mp::keypad_code_text(lock.digits, lock.count);
    for (const OverlayElement& o : page_overlay_elements(code, lock.cursor, lock.input.confirm != 0)) {
        // Shifts the page's order down by 48 to get the HUD layer: order 0 goes to layer -48, and
        // the order among the elements stays as it was.
        const std::int32_t layer = static_cast<std::int32_t>(o.order) - 48;
        const PageElement& e = o.element;
        if (const auto* sprite = std::get_if<PageElement::Sprite>(&e.kind)) {
            const std::uint32_t byte = e.colour & 0xFFu;
            // Bit 0 of `from_box` selects the scale. When it is set, the colour's low byte is
            // halved first, so 0xFF gives 127 / 128; otherwise `alpha()` is divided by 128
            // directly.
            const float alpha = (o.from_box & 1) != 0 ? static_cast<float>(byte / 2) / 128.0f
                                                      : static_cast<float>(e.alpha()) / 128.0f;
            if (!(alpha > 0.0f)) continue;
            render::draw_sprite(list, render::ScreenAnchor::Centre, layer, sprite->sprite_id,
                                render::BlendMode2d::Normal, static_cast<float>(e.x), static_cast<float>(e.y),
                                static_cast<float>(e.w), static_cast<float>(e.h),
                                {sprite->u, sprite->v, sprite->w, sprite->h}, false, false,
                                element_rgb(e.colour, alpha));
        } else if (const auto* text = std::get_if<PageElement::Text>(&e.kind)) {
            overlay_text(list, font, layer, e, *text);
        }
    }
}

}  // namespace gw::ui
