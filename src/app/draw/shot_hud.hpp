// The 2-D list of an off-screen shot: the caller's prepared list (the open
// front-end page) or the HUD, then the screen overlay and the HUD items of a
// running level. The HUD and its overlay are not drawn yet, so without a
// prepared list the shot's 2-D list is empty.
#pragma once

#include <cstdint>
#include <optional>

#include "render/offscreen_shot.hpp"

namespace gw::app {

// The level draws no screen overlay and no HUD items over its shots: every
// id that is 0x07000048 once its second byte is masked out.
bool shot_level_without_overlays(std::uint32_t level_id);

render::DrawFrame2d shot_hud_draw_list(const scene::Scene& scene, std::uint32_t level_id, float aspect,
                                      const std::optional<render::DrawFrame2d>& overlay, bool suppress);

// The shot's `ShotHud` for a level: the list above with the given prepared list.
render::ShotHud shot_hud(std::uint32_t level_id, std::optional<render::DrawFrame2d> overlay);

}  // namespace gw::app
