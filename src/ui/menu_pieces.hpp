// The drawing pieces the front-end pages share.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "formats/exe/hud.hpp"
#include "render/draw_list_2d.hpp"
#include "ui/key_grid.hpp"

namespace gw::ui {

// From the 640 × 480 layout space to the 512 × 448 virtual screen.
inline constexpr float LAYOUT_X = 512.0f / 640.0f, LAYOUT_Y = 448.0f / 480.0f;

// The six vertices of a virtual-screen rectangle (corners x0, y0 and x1, y1)
// with the Centre mapping at the list's aspect, all with texture point (uv, uv).
std::array<render::Vertex2d, 6> centre_corners(float aspect, float x0, float y0, float x1, float y1, float uv);
// An untextured quad of the virtual screen in `colour`.
void push_plain_quad(render::DrawList2d& list, std::int32_t layer, float x0, float y0, float x1, float y1,
                     render::Rgba colour);
// An untextured triangle of the virtual screen (Centre mapping) in `colour`.
void push_plain_triangle(render::DrawList2d& list, std::int32_t layer, const std::array<std::array<float, 2>, 3>& p,
                         render::Rgba colour);

// The text's ink (its first glyph's left edge to its last glyph's right
// edge) centred on x, drawn from the font sheet `sheet_id` at layer -2,
// scale 1, with the black shadow when asked; nothing for a colour of alpha
// 0 or less. x and y are of the virtual screen.
void menu_draw_centred_text_sheet(render::DrawList2d& list, const HudFont& font, std::uint32_t sheet_id,
                                  std::string_view text, float x, float y, render::Rgba colour, bool shadow);

// A description of up to four lines wrapped to 404 units, each centred on
// the screen's middle with a shadow, the block centred on y 372 of the
// 640 × 480 space, lines 28 apart; further lines are dropped.
void menu_draw_description(render::DrawList2d& list, const HudFont& font, std::string_view text, render::Rgba colour);

// The page's picture clipped to the circle of diameter 150 at (114, 118) of
// the 640 × 480 space, from its 128 × 128 texels.
void menu_draw_round_picture(render::DrawList2d& list, std::uint32_t sprite_id, render::Rgba colour);
// The logo in the top right corner: 156 × 43 at (434, 38) of the 640 × 480 space, layer 0.
void menu_draw_corner_logo(render::DrawList2d& list);
// The tall picture on the right of the score pages: 172 × 255 at (340, 198) of the virtual screen, layer 3.
void menu_draw_side_picture(render::DrawList2d& list);

// A table of at most fifteen rows 19.8 units apart from y 73, every even
// row on a dark band; the first text of a row starts at x 50, the other
// three end at x 277, 361 and 457. Row 1 is white, the others in the text
// colour. Empty texts are skipped.
using ColumnRow = std::array<std::string, 4>;
void menu_draw_column_table(render::DrawList2d& list, const HudFont& font, std::span<const ColumnRow> rows);

// A grey translucent panel across the middle of the screen, as high as the
// body's lines (wrapped to 376 units, at most nine) need, with each line and
// then the help text drawn as centred help lines with shadows. An empty body
// has no lines.
void menu_draw_message_box(render::DrawList2d& list, const HudFont& font, std::string_view body, std::string_view help,
                           render::Rgba colour);

// Right alignment of `menu_draw_text_in_rect`; every other value aligns left.
inline constexpr std::uint8_t ALIGN_RIGHT = 2;
// The text in a rectangle of the 640 × 480 space (each side clamped to 16
// bits, cut to an integer and taken to the nearest virtual-screen unit),
// vertically centred on its line height, from the rectangle's left edge or
// ending at its right edge; drawn from the font sheet `sheet_id` at layer
// -2, no shadow. Nothing for an empty text or a colour of alpha 0 or less.
void menu_draw_text_in_rect(render::DrawList2d& list, const HudFont& font, std::uint32_t sheet_id,
                            std::string_view text, float x, float y, float w, float h, std::uint8_t alignment,
                            render::Rgba colour);

// The keypad lock's ten keys, 34 × 34 in the 640 × 480 space, in key order:
// keys 0 to 8 in three rows of three, key 9 alone below the middle one.
inline constexpr std::size_t KEYPAD_KEY_COUNT = 10;
const std::array<KeyRect, KEYPAD_KEY_COUNT>& keypad_key_rects();

// What a key cap shows: a key's name, an up arrow over a down arrow, or a
// left arrow beside a right arrow.
struct KeyCapLabel {
    struct UpDown {};
    struct LeftRight {};
    std::variant<std::string, UpDown, LeftRight> shows;
};

// The key cap's width at scale 1: a name's advance × 0.8 + 8, an arrow cap 17.6.
float key_cap_width(const HudFont& font, const KeyCapLabel& label);
// A key cap with its left edge at x and its middle line at y (virtual
// screen): the frame in `frame_colour` (its alpha × 0.85), the dark fill and
// the name (scaled by 0.8 × scale) or the two arrows (not scaled), layer -2.
void draw_key_cap(render::DrawList2d& list, const HudFont& font, const KeyCapLabel& label, float x, float y,
                  render::Rgba frame_colour, float scale);

// A button glyph of the help lines: the sprite and its texture rectangle.
struct ButtonGlyph {
    std::uint32_t sprite_id = 0;
    render::TexRect tex;
};
inline constexpr std::uint32_t BUTTON_GLYPH_SHEET = 0x3000075;
// The glyph of a help-line letter (C, D, E, F, I, J, L, R, T, W), none for any other.
std::optional<ButtonGlyph> button_glyphs(char letter);

// The page title's y (layout space) that most pages use.
inline constexpr std::int32_t PAGE_TITLE_Y = 40;
// The page's standard help line: centred at the foot of the page, with a shadow.
void menu_page_help_line(render::DrawList2d& list, const HudFont& font, std::string_view text, render::Rgba colour);
// A page text with every occurrence of a placeholder (not empty) replaced, left to right.
std::string replaced_all(std::string_view text, std::string_view pattern, std::string_view with);

// A help line of text runs and "~" tokens: "~A"/"~S" Enter, "~B" Esc, "~X"
// Del and "~Y" Tab key caps, "~V" and "~H" arrow caps, the glyph letters'
// sprites; any other token takes 12.8 units of room. The line is measured,
// then centred on band x + 270 and shrunk to 424 units when wider, or with a
// left x begun there at scale 1 (both of the 640 × 480 space), and drawn
// standing on (y + 15) of the same space. `GW_DEBUG_HINT` set prints the
// measure to standard error on every call.
void menu_hint_line(render::DrawList2d& list, const HudFont& font, std::string_view text, float band_x, float y,
                    render::Rgba colour, std::optional<float> left_x, bool shadow);

// The name a player slot shows: "Player " and the slot's number from 1 when
// the name is blank or is the word "player" (lower case) once trimmed, else
// the name as given, spaces and all.
std::string menu_player_label(std::string_view name, std::uint64_t slot);

}  // namespace gw::ui
