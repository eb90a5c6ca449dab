// The picture of the front end's current page as a 2-D list, drawn over the
// scene by the frame and by the captures of the current picture.
#pragma once

#include <optional>

#include "formats/exe/hud.hpp"
#include "formats/text/text_table.hpp"
#include "render/renderer.hpp"
#include "ui/menu_state.hpp"

namespace gw::ui {

// The current page at the aspect ratio, with the level's text table, the HUD
// fonts and sprites and the mission record; an empty list until the pages
// are drawn.
render::DrawFrame2d draw_menu(const MenuState& menu, const TextTable* text, const HudTables& hud,
                             const MissionSummary* record, float aspect);

}  // namespace gw::ui
