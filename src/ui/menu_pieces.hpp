// The drawing pieces the front-end pages share.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "formats/exe/hud.hpp"
#include "render/draw_list_2d.hpp"

namespace gw::ui {

// The six vertices of a virtual-screen rectangle (corners x0, y0 and x1, y1)
// with the Centre mapping at the list's aspect, all with texture point (uv, uv).
std::array<render::Vertex2d, 6> centre_corners(float aspect, float x0, float y0, float x1, float y1, float uv);
// An untextured quad of the virtual screen in `colour`.
void push_plain_quad(render::DrawList2d& list, std::int32_t layer, float x0, float y0, float x1, float y1,
                     render::Rgba colour);

// The text's ink (its first glyph's left edge to its last glyph's right
// edge) centred on x, drawn from the font sheet `sheet_id` at layer -2,
// scale 1, with the black shadow when asked; nothing for a colour of alpha
// 0 or less. x and y are of the virtual screen.
void menu_draw_centred_text_sheet(render::DrawList2d& list, const HudFont& font, std::uint32_t sheet_id,
                                  std::string_view text, float x, float y, render::Rgba colour, bool shadow);

}  // namespace gw::ui
