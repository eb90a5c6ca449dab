/*
 * Draws the small parts menu pages are made of: plain quads and triangles, centred and boxed text,
 * tables, message boxes, and hint lines that mix words with key caps or button pictures. The
 * functions append to the caller's draw list and keep no state between calls. A hint line takes
 * two passes: the text is first measured into items with positions relative to zero, then the
 * whole row is placed, shrunk if too wide, and drawn. Message box lines and the page help line go
 * through that same path, so a tilde followed by a letter works as a picture code in them too.
 */
#include "ui/menu_pieces.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <fmt/core.h>

#include "core/console_convert.hpp"
#include "core/text.hpp"
#include "ui/menu_aids.hpp"

namespace gw::ui {

// Maps a 512 by 448 space centred on the screen to clip coordinates, as two triangles. At an
// aspect of 4:3 the factor is 1/256, so x 0 to 512 spans -1 to 1; a wider screen leaves room at
// the sides. y 0 becomes 1 and y 448 becomes -1. The same uv goes to all corners, so the quad
// samples a single point.
std::array<render::Vertex2d, 6> centre_corners(float aspect, float x0, float y0, float x1, float y1, float uv) {
    // The lower bound keeps a zero aspect from dividing by zero.
    const float r = (1.0f / 192.0f) / std::max(aspect, 0.001f);
    const float left = (x0 - 256.0f) * r, right = (x1 - 256.0f) * r;
    const float top = 1.0f - y0 / 224.0f, bottom = 1.0f - y1 / 224.0f;
    const auto at = [&](float x, float y) { return render::Vertex2d{x, y, uv, uv, 1, 1, 1, 1}; };
    return {at(left, top), at(right, top), at(right, bottom), at(left, top), at(right, bottom), at(left, bottom)};
}

void push_plain_quad(render::DrawList2d& list, std::int32_t layer, float x0, float y0, float x1, float y1,
                     render::Rgba colour) {
    render::DrawItem2d item{centre_corners(list.aspect, x0, y0, x1, y1, 0.0f), 0, layer, render::BlendMode2d::Normal};
    // The corners come back white, so the colour is written into each vertex.
    for (render::Vertex2d& v : item.vertices) {
        v.r = colour.r;
        v.g = colour.g;
        v.b = colour.b;
        v.a = colour.a;
    }
    list.items.push_back(item);
}

// A draw item holds six vertices, so the second triangle repeats the last point and has no area.
// Points are in the same centred space as the quads.
void push_plain_triangle(render::DrawList2d& list, std::int32_t layer, const std::array<std::array<float, 2>, 3>& p,
                         render::Rgba c) {
    const auto at = [&](std::size_t i) {
        return render::Vertex2d{list.ndc_x(render::ScreenAnchor::Centre, p[i][0]), 1.0f - p[i][1] / 224.0f, 0, 0,
                                c.r, c.g, c.b, c.a};
    };
    list.items.push_back({{at(0), at(1), at(2), at(0), at(2), at(2)}, 0, layer, render::BlendMode2d::Normal});
}

// Centres on the glyphs' extent, from the first glyph's x to the right edge of the last one, not
// on the pen advance. With a first x of 1, a last x of 50 and a last width of 9 the centre is 30,
// so x = 256 starts the text at 226.
void menu_draw_centred_text_sheet(render::DrawList2d& list, const HudFont& font, std::uint32_t sheet_id,
                                  std::string_view text, float x, float y, render::Rgba colour, bool shadow) {
    const LaidOutText laid = font.layout(text, 0.0f, 0.0f);
    float centre = 0.0f;
    if (!laid.placements.empty()) {
        const GlyphPlacement& first = laid.placements.front();
        const GlyphPlacement& last = laid.placements.back();
        centre = (first.x + last.x + static_cast<float>(font.glyphs()[last.glyph].width)) / 2.0f;
    }
    // Written as a negation so that a NaN alpha also draws nothing.
    if (!(colour.a > 0.0f)) return;
    render::draw_text(list, render::ScreenAnchor::Centre, font, -2, sheet_id, text, x - centre, y, false, colour,
                      shadow ? std::optional<render::Rgba>(render::black_shadow(colour)) : std::nullopt, 1.0f);
}

}  // namespace gw::ui

namespace gw::ui {
namespace {

using render::Rgba;

constexpr Rgba TEXT_COLOUR{0.78125f, 0.703125f, 0.5703125f, 0.9921875f};
constexpr Rgba CAP_TEXT = TEXT_COLOUR;
constexpr Rgba CAP_FILL{0.109375f, 0.078125f, 0.0625f, 0.875f};
constexpr Rgba GLYPH_WHITE{0.9921875f, 0.9921875f, 0.9921875f, 0.9921875f};
constexpr float CAP_HEIGHT = 16.8f, ARROW_CAP_WIDTH = 17.6f, CAP_LABEL_SCALE = 0.8f, CAP_BORDER = 0.96f;
// Horizontal distances used while measuring a hint line, before any shrinking; MAX_WIDTH is the
// ink width above which a centred line is shrunk.
constexpr float BOX_GAP = 4.8f, SPACE_STEP = 4.0f, UNKNOWN_STEP = 12.8f, RUN_GAP = 8.0f, MAX_WIDTH = 424.0f;
// Boxes are centred this far above the text baseline, so that they line up with the letters beside
// them.
constexpr float MIDDLE_ABOVE_BASELINE = 6.0666666f;

float label_advance(const HudFont& font, std::string_view text) { return font.pen_after(text, 0.0f); }

void push_triangle(render::DrawList2d& list, std::array<std::array<float, 2>, 3> p, Rgba c) {
    push_plain_triangle(list, -2, p, c);
}

// Codes that show as a keyboard key. An empty result sends measure_hint on to button_glyphs.
std::optional<KeyCapLabel> cap_of(char letter) {
    switch (letter) {
        case 'A':
        case 'S': return KeyCapLabel{std::string("Enter")};
        case 'B': return KeyCapLabel{std::string("Esc")};
        case 'X': return KeyCapLabel{std::string("Del")};
        case 'Y': return KeyCapLabel{std::string("Tab")};
        case 'V': return KeyCapLabel{KeyCapLabel::UpDown{}};
        case 'H': return KeyCapLabel{KeyCapLabel::LeftRight{}};
        default: return std::nullopt;
    }
}

// One element of a measured line: a text run, or a cap or glyph box.
struct HintItem {
    // A view into the measured text, so the items must not outlive it.
    std::string_view run;  // empty for a box
    // The pen is where drawing starts, while left and right bound the visible ink; for a box, pen
    // and left are equal. The height is set for boxes only.
    float pen = 0.0f, left = 0.0f, right = 0.0f, height = 0.0f;
    std::optional<KeyCapLabel> cap;
    std::optional<ButtonGlyph> glyph;
};

// Splits the text at tildes, each taking the next character as its code, and lays the pieces out
// from pen 0. In "~A OK" the cap starts at 0 with width w, and the ink of "OK" starts at w + 4.8.
// Empty text gives no items.
std::vector<HintItem> measure_hint(const HudFont& font, std::string_view text) {
    std::vector<HintItem> items;
    float pen = 0.0f, box_right = 0.0f;
    bool after_box = false;
    std::size_t at = 0;
    while (at <= text.size()) {
        const std::size_t tilde = text.find('~', at);
        const std::string_view run = text.substr(at, tilde == std::string_view::npos ? std::string_view::npos : tilde - at);
        if (!run.empty()) {
            // A run without ink, such as spaces, has no ink ends: its left and right fall together
            // and the advance comes from the pen alone.
            const std::optional<InkEnds> ink = font.ink_ends(run, 0.0f);
            const float first = ink ? ink->first_x : 0.0f;
            const float last = ink ? ink->last_x + static_cast<float>(font.glyphs()[ink->last_glyph].width) : 0.0f;
            const float advance = ink ? ink->width : font.pen_after(run, 0.0f);
            // After a box the run is shifted back by its first glyph's offset, so the gap is
            // measured to the ink. This uses the box's edge and not the pen, so a space skipped
            // after the code does not widen the gap.
            const float run_pen = after_box ? box_right + BOX_GAP - first : pen;
            HintItem item;
            item.run = run, item.pen = run_pen, item.left = run_pen + first, item.right = run_pen + last;
            items.push_back(item);
            // Keeps the next box at least 8 clear of this run's ink, even when the font's advance
            // ends sooner.
            pen = std::max(run_pen + advance, item.right + RUN_GAP);
            after_box = false;
        }
        if (tilde == std::string_view::npos) break;
        // A tilde at the very end has no code; the zero character stands in and both lookups are
        // skipped.
        const char letter = tilde + 1 < text.size() ? text[tilde + 1] : '\0';
        // A cap or glyph box at the pen; the next run's ink begins 4.8 after it.
        const auto add_box = [&](HintItem item, float width) {
            item.pen = pen, item.left = pen, item.right = pen + width;
            items.push_back(std::move(item));
            box_right = pen + width;
            pen += width + BOX_GAP;
            after_box = true;
        };
        if (const std::optional<KeyCapLabel> cap = letter != '\0' ? cap_of(letter) : std::nullopt) {
            HintItem item;
            item.height = CAP_HEIGHT, item.cap = cap;
            add_box(std::move(item), key_cap_width(font, *cap));
        } else if (const std::optional<ButtonGlyph> glyph = letter != '\0' ? button_glyphs(letter) : std::nullopt) {
            HintItem item;
            item.height = glyph->tex.height * 1.25f * LAYOUT_Y, item.glyph = glyph;
            add_box(std::move(item), glyph->tex.width * 1.25f * LAYOUT_X);
        } else {
            // An unrecognised code draws nothing and moves the pen on.
            pen += UNKNOWN_STEP;
        }
        // Clamped because a closing tilde would put the position one past the end, where substr
        // throws.
        at = std::min(tilde + 2, text.size());
        // One space after a code is swallowed and becomes a fixed step. It shows between two
        // boxes: in "~A ~B" the second cap starts 8.8 after the first one's right edge.
        if (at < text.size() && text[at] == ' ') {
            ++at;
            pen += SPACE_STEP;
        }
        if (at >= text.size()) break;
    }
    return items;
}

}  // namespace

// The unscaled width, shared by measuring and drawing so that the room reserved fits the cap. A
// label with an advance of 40 gives 40 * 0.8 + 8 = 40; both arrow caps have a fixed width.
float key_cap_width(const HudFont& font, const KeyCapLabel& label) {
    if (const auto* name = std::get_if<std::string>(&label.shows)) return label_advance(font, *name) * CAP_LABEL_SCALE + 8.0f;
    return ARROW_CAP_WIDTH;
}

// Here x is the left edge and y the vertical middle. The scale narrows the cap and its label,
// while the height stays at CAP_HEIGHT.
void draw_key_cap(render::DrawList2d& list, const HudFont& font, const KeyCapLabel& label, float x, float y,
                  Rgba frame_colour, float scale) {
    const float w = key_cap_width(font, label) * scale, half = CAP_HEIGHT / 2.0f;
    Rgba frame = frame_colour;
    frame.a *= 0.85f;
    // The frame is a full quad pushed before a slightly smaller fill, which leaves a border of
    // 0.96 showing around it.
    push_plain_quad(list, -2, x, y - half, x + w, y + half, frame);
    push_plain_quad(list, -2, x + CAP_BORDER, y - half + CAP_BORDER, x + w - CAP_BORDER, y + half - CAP_BORDER,
                    CAP_FILL);
    const float cx = x + w / 2.0f;
    if (const auto* name = std::get_if<std::string>(&label.shows)) {
        const float label_width = label_advance(font, *name) * CAP_LABEL_SCALE * scale;
        render::draw_text(list, render::ScreenAnchor::Centre, font, -2, render::HUD_TEXT_SHEET, *name,
                          x + (w - label_width) / 2.0f, y + 5.6f, false, CAP_TEXT, std::nullopt,
                          CAP_LABEL_SCALE * scale);
    } else if (std::holds_alternative<KeyCapLabel::UpDown>(label.shows)) {
        // Two triangles point away from each other, their bases 0.93 from the middle and their
        // tips 4.67 from it.
        push_triangle(list, {{{cx - 3.7333333f, y - 0.9333333f}, {cx + 3.7333333f, y - 0.9333333f}, {cx, y - 4.6666667f}}},
                      CAP_TEXT);
        push_triangle(list, {{{cx - 3.7333333f, y + 0.9333333f}, {cx + 3.7333333f, y + 0.9333333f}, {cx, y + 4.6666667f}}},
                      CAP_TEXT);
    } else {
        push_triangle(list, {{{cx - 1.2f, y - 3.7333333f}, {cx - 1.2f, y + 3.7333333f}, {cx - 4.9333333f, y}}}, CAP_TEXT);
        push_triangle(list, {{{cx + 1.2f, y - 3.7333333f}, {cx + 1.2f, y + 3.7333333f}, {cx + 4.9333333f, y}}}, CAP_TEXT);
    }
}

// Source rectangles on the button sheet. These letters and those of cap_of do not overlap; a
// letter added to both would show as the cap, since measure_hint asks cap_of first.
std::optional<ButtonGlyph> button_glyphs(char letter) {
    const auto glyph = [](float x, float y, float w, float h) { return ButtonGlyph{BUTTON_GLYPH_SHEET, {x, y, w, h}}; };
    switch (letter) {
        case 'C': return glyph(213, 111, 22, 17);
        case 'D': return glyph(190, 111, 22, 17);
        case 'E': return glyph(192, 72, 18, 18);
        case 'F': return glyph(215, 72, 18, 18);
        case 'I': return glyph(198, 59, 7, 7);
        case 'J': return glyph(176, 57, 16, 12);
        case 'L': return glyph(213, 93, 22, 13);
        case 'R': return glyph(190, 93, 22, 13);
        case 'T': return glyph(150, 109, 9, 7);
        case 'W': return glyph(167, 90, 20, 20);
        default: return std::nullopt;
    }
}

void menu_draw_description(render::DrawList2d& list, const HudFont& font, std::string_view text, Rgba colour) {
    const std::vector<std::string> lines = wrap_text_lines(text, font, 404.0f);
    // Lines past the fourth are dropped.
    const std::size_t count = std::min<std::size_t>(lines.size(), 4);
    for (std::size_t i = 0; i < count; ++i) {
        // Spreads the lines evenly about y 372: one line sits at 372, two at 358 and 386, three at
        // 344, 372 and 400. With no lines the loop is not entered, so count - 1 does not wrap.
        const float y = 372.0f + 28.0f * (static_cast<float>(i) - static_cast<float>(count - 1) / 2.0f);
        draw_text_centred(list, font, -2, lines[i], 256.0f, y * LAYOUT_Y, colour, true, 1.0f);
    }
}

void menu_draw_round_picture(render::DrawList2d& list, std::uint32_t sprite_id, Rgba colour) {
    draw_sprite_in_circle(list, sprite_id, 114.0f, 118.0f, 150.0f, 150.0f, {0, 0, 128, 128}, colour);
}

void menu_draw_corner_logo(render::DrawList2d& list) {
    render::draw_sprite(list, render::ScreenAnchor::Centre, 0, 0x300016D, render::BlendMode2d::Normal,
                        434.0f * LAYOUT_X, 38.0f * LAYOUT_Y, 156.0f * LAYOUT_X, 43.0f * LAYOUT_Y, {0, 0, 256, 128},
                        false, false, GLYPH_WHITE);
}

// These coordinates are used without the layout factors. The picture's right edge is 340 + 172 =
// 512, the right edge of the centred space.
void menu_draw_side_picture(render::DrawList2d& list) {
    render::draw_sprite(list, render::ScreenAnchor::Centre, 3, 0x300014C, render::BlendMode2d::Normal, 340.0f, 198.0f,
                        172.0f, 255.0f, {1, 1, 172, 255}, false, false, GLYPH_WHITE);
}

// Draws up to 15 rows of four cells; further rows are ignored. The first column is left-aligned at
// 50, the others end at the x values in COLUMN_ENDS.
void menu_draw_column_table(render::DrawList2d& list, const HudFont& font, std::span<const ColumnRow> rows) {
    constexpr Rgba BAND{0.1171875f, 0.0390625f, 0.0390625f, 0.5f};
    constexpr std::array<float, 3> COLUMN_ENDS{277.0f, 361.0f, 457.0f};
    const std::size_t count = std::min<std::size_t>(rows.size(), 15);
    for (std::size_t i = 0; i < count; ++i) {
        const float r = 73.0f + 19.8f * static_cast<float>(i);
        // Even rows get a band: a tiny patch of the sprite stretched over the row and tinted. Row
        // 2 has r = 112.6, so its band starts at 115 and its baseline is 132.
        if (i % 2 == 0) {
            render::draw_sprite(list, render::ScreenAnchor::Centre, 2, 0x3000042, render::BlendMode2d::Normal, 48.0f,
                                std::trunc(r + 3.0f), 416.0f, 19.0f, {38.25f, 19.25f, 0.5f, 0.5f}, false, false, BAND);
        }
        const float baseline = std::trunc(r + 19.8f);
        // The second row stands out in white.
        const Rgba colour = i == 1 ? GLYPH_WHITE : TEXT_COLOUR;
        for (std::size_t column = 0; column < 4; ++column) {
            const std::string& text = rows[i][column];
            if (text.empty()) continue;
            const float x = column == 0 ? 50.0f : std::trunc(COLUMN_ENDS[column - 1] - label_advance(font, text));
            render::draw_text(list, render::ScreenAnchor::Centre, font, -2, render::HUD_TEXT_SHEET, text, x, baseline,
                              false, colour, std::nullopt, 1.0f);
        }
    }
}

// The panel grows with the body and stays centred on y 240. Three lines give a height of 130 and a
// top of 175, with the first line at 188 and the help line at 263.
void menu_draw_message_box(render::DrawList2d& list, const HudFont& font, std::string_view body, std::string_view help,
                           Rgba colour) {
    constexpr Rgba PANEL{0.5f, 0.5f, 0.5f, 0.45f};
    // The wrapper gives an empty text one empty line; the box of an empty
    // body is the bare panel around its help line.
    std::vector<std::string> lines = body.empty() ? std::vector<std::string>{} : wrap_text_lines(body, font, 376.0f);
    // At most nine lines are kept, which limits the height to 244.
    lines.resize(std::min<std::size_t>(lines.size(), 9));
    const float height = 19.0f * static_cast<float>(lines.size()) + 73.0f, top = 240.0f - height / 2.0f;
    // The quad takes scaled y values, whereas menu_hint_line below scales y itself and must get
    // the unscaled ones.
    push_plain_quad(list, -1, 256.0f - 215.2f, top * LAYOUT_Y, 256.0f + 215.2f, (top + height) * LAYOUT_Y, PANEL);
    for (std::size_t i = 0; i < lines.size(); ++i)
        menu_hint_line(list, font, lines[i], 50.0f, top + 13.0f + 19.0f * static_cast<float>(i), colour, std::nullopt,
                       true);
    menu_hint_line(list, font, help, 50.0f, top + 31.0f + 19.0f * static_cast<float>(lines.size()), colour,
                   std::nullopt, true);
}

// Places one line, centred vertically in the rectangle. The width matters only for right
// alignment, and text that is too long is neither wrapped nor cut.
void menu_draw_text_in_rect(render::DrawList2d& list, const HudFont& font, std::uint32_t sheet_id,
                            std::string_view text, float x, float y, float w, float h, std::uint8_t alignment,
                            Rgba colour) {
    if (text.empty()) return;
    const float advance = label_advance(font, text);
    // Whole units of the layout space, then the nearest whole virtual-screen unit.
    const auto whole = [](float v, float factor) {
        return std::round(static_cast<float>(saturate_to<std::int16_t>(v)) * factor);
    };
    const float rx = whole(x, LAYOUT_X), ry = whole(y, LAYOUT_Y), rw = whole(w, LAYOUT_X), rh = whole(h, LAYOUT_Y);
    // Alignments other than ALIGN_RIGHT start at the left edge.
    const float left = alignment == ALIGN_RIGHT ? std::trunc(rx + rw - advance) : rx;
    // With a line height of 20, ry = 100 and rh = 30, the baseline is 10 + 100 + 15 - 1 = 124.
    const float baseline = std::trunc(font.line_height() / 2.0f + ry + std::floor(rh / 2.0f) - 1.0f);
    if (!(colour.a > 0.0f)) return;
    render::draw_text(list, render::ScreenAnchor::Centre, font, -2, sheet_id, text, left, baseline, false, colour,
                      std::nullopt, 1.0f);
}

// Three rows of three keys, left to right and top to bottom, then a tenth key alone under the
// middle column. Callers may keep the reference, as the table is static.
const std::array<KeyRect, KEYPAD_KEY_COUNT>& keypad_key_rects() {
    static constexpr std::array<KeyRect, KEYPAD_KEY_COUNT> KEYS{{{268, 188, 34, 34},
                                                                 {304, 188, 34, 34},
                                                                 {339, 188, 34, 34},
                                                                 {268, 223, 34, 34},
                                                                 {304, 223, 34, 34},
                                                                 {339, 223, 34, 34},
                                                                 {268, 258, 34, 34},
                                                                 {304, 258, 34, 34},
                                                                 {339, 258, 34, 34},
                                                                 {304, 293, 34, 34}}};
    return KEYS;
}

// Without left_x the ink is centred in a band starting at band_x and shrunk to fit; with left_x
// the ink starts exactly there and keeps its full size.
void menu_hint_line(render::DrawList2d& list, const HudFont& font, std::string_view text, float band_x, float y,
                    Rgba colour, std::optional<float> left_x, bool shadow) {
    const std::vector<HintItem> items = measure_hint(font, text);
    // Starting from swapped extremes lets the first item set both. With no items they stay
    // swapped, the width test fails and nothing is drawn.
    float ink_min = std::numeric_limits<float>::max(), ink_max = -std::numeric_limits<float>::max();
    for (const HintItem& item : items) {
        ink_min = std::min(ink_min, item.left);
        ink_max = std::max(ink_max, item.right);
    }
    // The band's middle is 270 from its start, so a band_x of 50 centres the line on 320 before
    // scaling.
    float scale = 1.0f, x0 = 0.0f, centre = (band_x + 270.0f) * LAYOUT_X;
    if (left_x) {
        x0 = *left_x * LAYOUT_X - ink_min;
    } else {
        // Ink 530 wide gives a scale of 424 / 530 = 0.8. Positions, box widths and text size below
        // all use it, so the row shrinks as a whole.
        if (ink_max - ink_min > MAX_WIDTH) scale = MAX_WIDTH / (ink_max - ink_min);
        x0 = centre - (ink_min + ink_max) * scale / 2.0f;
    }
    // Setting the variable to anything, even an empty value, prints the measured layout to stderr
    // on each call.
    if (std::getenv("GW_DEBUG_HINT") != nullptr) {
        const std::string line = fmt::format("[hint] text={:?} items={} ink=({},{}) bar_c={} pen0={}\n", text,
                                             items.size(), ink_min, ink_max, centre, x0);
        std::fwrite(line.data(), 1, line.size(), stderr);
    }
    const float baseline = (y + 15.0f) * LAYOUT_Y, middle = baseline - MIDDLE_ABOVE_BASELINE;
    for (const HintItem& item : items) {
        if (item.cap) {
            draw_key_cap(list, font, *item.cap, x0 + scale * item.left, middle, colour, scale);
        } else if (item.glyph) {
            const float w = item.right - item.left;
            // With a shadow asked for, the picture takes the line's colour and fades with it;
            // otherwise it keeps its own white tint.
            render::draw_sprite(list, render::ScreenAnchor::Centre, -2, item.glyph->sprite_id,
                                render::BlendMode2d::Normal, x0 + scale * item.left,
                                middle - scale * item.height / 2.0f, scale * w, scale * item.height, item.glyph->tex,
                                false, false, shadow ? colour : GLYPH_WHITE);
        } else if (colour.a > 0.0f) {
            render::draw_text(list, render::ScreenAnchor::Centre, font, -2, render::HUD_TEXT_SHEET, item.run,
                              x0 + scale * item.pen, baseline, false, colour,
                              shadow ? std::optional<Rgba>(render::black_shadow(colour)) : std::nullopt, scale);
        }
    }
}

// Slots count from 0, so slot 0 without a name gives "Player 1". A blank name or exactly "player"
// counts as no name; other names are returned untrimmed.
std::string menu_player_label(std::string_view name, std::uint64_t slot) {
    const std::string_view trimmed = trim_white_space(name);
    if (trimmed.empty() || trimmed == "player") return fmt::format("Player {}", slot + 1);
    return std::string(name);
}

void menu_page_help_line(render::DrawList2d& list, const HudFont& font, std::string_view text, render::Rgba colour) {
    menu_hint_line(list, font, text, 50.0f, 423.5f, colour, std::nullopt, true);
}

// Replaces matches from left to right in one pass. Inserted text is not searched again, so a
// replacement that contains the pattern still ends; "aaa" with "aa" replaced by "b" gives "ba".
std::string replaced_all(std::string_view text, std::string_view pattern, std::string_view with) {
    // An empty pattern matches at the current position without moving on, so the loop would not
    // end.
    if (pattern.empty()) return std::string(text);
    std::string out;
    for (std::size_t from = 0;;) {
        const std::size_t at = text.find(pattern, from);
        out.append(text.substr(from, at == std::string_view::npos ? std::string_view::npos : at - from));
        if (at == std::string_view::npos) return out;
        out.append(with);
        from = at + pattern.size();
    }
}

}  // namespace gw::ui
