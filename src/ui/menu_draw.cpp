#include "ui/menu_draw.hpp"

namespace gw::ui {

render::DrawFrame2d draw_menu(const MenuState& /*menu*/, const TextTable* /*text*/, const HudTables& /*hud*/,
                             const MissionSummary* /*record*/, float /*aspect*/) {
    return {};
}

}  // namespace gw::ui
