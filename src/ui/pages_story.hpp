// The front end's pages that only show: the credits roll, the story page
// with its memory-card notice, the bonus page after a mission and the
// cheat-medal page. Their element lists come from the page builders; the
// bonus page draws its title, help line and side picture as every other
// page does.
#pragma once

#include "render/draw_list_2d.hpp"
#include "ui/menu_draw.hpp"

namespace gw::ui {

// The page's elements when `menu.page` is Credits, ParisEnum, GwBonus or
// CheatMedal; nothing for any other page.
void draw_story_page(render::DrawList2d& list, const MenuState& menu, const MenuFonts& fonts, const TextTable* text);

}  // namespace gw::ui
