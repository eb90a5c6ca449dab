// Drawing the pages' element lists, a sprite with its placeholder, and the
// page title. Positions are of the 512 × 448 virtual screen unless a
// function says it takes the 640 × 480 layout space; everything is drawn
// with the Centre anchor.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "render/draw_list_2d.hpp"
#include "ui/menu_draw.hpp"
#include "ui/page_elements.hpp"

namespace gw::ui {

// The font sheets of the element fonts: index 0 and 1 the title font's,
// 2 the body font's, 3 and above the third font's.
inline constexpr std::uint32_t TITLE_SHEET = 0x3000005, BODY_SHEET = 0x3000003, THIRD_SHEET = 0x30000D8;

// The element's colour: the bytes over 128, the alpha byte no more than 128.
render::Rgba element_colour(std::uint32_t packed);

// Every element in list order, with the list's sprite table; elements whose
// alpha is 0 and blank texts draw nothing.
void draw_page_elements(render::DrawList2d& list, std::span<const PageElement> elements, const MenuFonts& fonts);

// The sprite over the rectangle (640 × 480 space), or a dark brown box on
// the text sheet where the sprite table lacks the id.
void draw_sprite_or_box(render::DrawList2d& list, std::uint32_t sprite_id, float x, float y, float width,
                        float height, render::TexRect tex, render::Rgba colour);

// The page's title at x 40 of the virtual screen, `y` of the layout space.
void draw_page_title(render::DrawList2d& list, const HudFont& title_font, std::string_view text, std::int32_t y);

}  // namespace gw::ui
