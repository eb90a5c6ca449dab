// The drawing and text pieces the front-end pages and the HUD share: texts
// centred on their ink or trimmed to their first glyph, texts wrapped by
// words or broken to a width by glyph advances, a picture clipped to a
// circle, the fixed pictures, texts with an English fallback, the quick-list
// pages, the filter of the sprite-id lists and the debug form of the network's reachability.
//
// Positions are in the 512 × 448 virtual screen, except where a function
// says it takes the 640 × 480 layout space, which it converts itself. Every
// text here is drawn from the font sheet HUD_TEXT_SHEET, Centre anchor.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "formats/exe/hud.hpp"
#include "formats/text/text_table.hpp"
#include "net/mp_net.hpp"
#include "render/draw_list_2d.hpp"
#include "ui/menu_state.hpp"

namespace gw::ui {

// The text with the middle of its ink (the first glyph's left edge to the
// last glyph's right edge) at x; nothing for a colour of alpha 0 or less.
void draw_text_centred(render::DrawList2d& list, const HudFont& font, std::int32_t layer, std::string_view text,
                       float x, float y, render::Rgba colour, bool shadow, float scale);
// The text with its first glyph's left edge at x, whatever blanks lead it;
// layer -2, always the black shadow; nothing for a colour of alpha 0 or less.
void draw_text_trim_left(render::DrawList2d& list, const HudFont& font, std::string_view text, float x, float y,
                         render::Rgba colour, float scale);

// The pages' word wrapper: the text's paragraphs (split at each line feed)
// broken between words (split at every Unicode white space) into lines whose
// `HudFont::layout` advance is at most `width`, words joined by one space. A
// word wider than the width keeps a line of its own; every paragraph gives at
// least one line, so an empty text gives one empty line. Invalid UTF-8 comes
// out as U+FFFD.
std::vector<std::string> wrap_text_lines(std::string_view text, const HudFont& font, float width);

// The width breaker of the hint box and the HUD captions: lines measured by
// each glyph's width + left bearing + advance + 1 (and its kerning after an
// ASCII glyph), broken after the last blank before the sum reaches `width`.
// Trailing tabs, spaces and line feeds are cut from each line. A character
// that alone reaches the width at the start of a line ends the breaking
// there (the rest is dropped); a width of 0 or less gives no lines. Invalid
// UTF-8 comes out as U+FFFD.
std::vector<std::string> break_text_to_width(std::string_view text, const HudFont& font, float width);

// The picture in the rectangle (x, y, width, height of the 640 × 480 space)
// clipped to the circle of diameter `width` centred in it, as 96 vertical
// strips of equal width, each cut at the circle where its far edge meets it;
// strips that would have no height are left out. Layer 0, blend Normal.
void draw_sprite_in_circle(render::DrawList2d& list, std::uint32_t sprite_id, float x, float y, float width,
                           float height, render::TexRect tex, render::Rgba colour);

// The fixed pictures: the round portrait of a character (150 × 150 at (114,
// 118)), the wide picture 0x30000B3 (590 × 295 at (50, 53)) and an icon of
// 128 × 64 at (x, y); positions of the 640 × 480 space.
void menu_draw_round_portrait(render::DrawList2d& list, std::uint32_t sprite_id);
void menu_draw_wide_picture(render::DrawList2d& list);
void menu_draw_icon(render::DrawList2d& list, std::uint32_t sprite_id, float x, float y, render::TexRect tex,
                    render::Rgba colour);

// A quick-list page: the title from the screen's middle (x 256, y 74.67 of
// the virtual screen, layer -4) in the selected colour, then each of the
// page's rows (`menu_row_count`, labelled by `menu_row_label`) from x 256,
// 26 units apart from y 130.67, layer -2: the cursor row as "> " and its
// label in the selected colour, the others in the item colour. Every text
// has the black shadow; a colour of alpha 0 or less draws nothing.
void menu_draw_quick_list(render::DrawList2d& list, const MenuState& menu, const TextTable* texts, const HudFont& font,
                          std::string_view title, render::Rgba item_colour, render::Rgba selected_colour);

// False for 0 and for the 42 sprites that are collected on their own (the
// fonts' and panels' sheets), true for every other id.
bool not_in_fixed_id_set(std::uint32_t id);

// `MpReach { hosting: true, state: "…", code: Some("…"), my_code: None, note: "…" }`.
std::string mp_reach_debug_text(const net::MpReach& reach);

}  // namespace gw::ui
