#include "app/draw/shot_hud.hpp"

namespace gw::app {

bool shot_level_without_overlays(std::uint32_t level_id) { return (level_id & 0xFF00FFFFu) == 0x07000048u; }

render::DrawFrame2d shot_hud_draw_list(const scene::Scene& scene, std::uint32_t level_id, float /*aspect*/,
                                      const std::optional<render::DrawFrame2d>& overlay, bool suppress) {
    // The base list: the prepared list, else the HUD (not drawn yet: empty).
    render::DrawFrame2d list = overlay.value_or(render::DrawFrame2d{});
    if (suppress || !scene.sim || shot_level_without_overlays(level_id))
        return list;
    // The screen overlay and the HUD items join here once they are drawn.
    return list;
}

render::ShotHud shot_hud(std::uint32_t level_id, std::optional<render::DrawFrame2d> overlay) {
    return [level_id, overlay = std::move(overlay)](const scene::Scene& scene, float aspect, bool suppress) {
        return shot_hud_draw_list(scene, level_id, aspect, overlay, suppress);
    };
}

}  // namespace gw::app
