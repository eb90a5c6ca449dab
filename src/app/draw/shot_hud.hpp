// The 2-D list of an off-screen shot: the caller's prepared list (the open
// front-end page) or the HUD, then the screen overlay and the HUD items of a
// running level. The window's frame draws the same overlay and HUD items
// through the two functions below.
#pragma once

#include <cstdint>
#include <optional>

#include "formats/text/text_table.hpp"
#include "render/offscreen_shot.hpp"

namespace gw::app {

// The level draws no screen overlay and no HUD items over its shots: every
// id that is 0x07000048 once its second byte is masked out.
bool shot_level_without_overlays(std::uint32_t level_id);

// The cut-scene's black fade alone over the picture (the simulation's frame
// fade; nothing without a simulation or a fade).
render::DrawFrame2d cutscene_fade_overlay(const scene::Scene& scene, float aspect);
// What the level's scripts lay over the picture: the letterbox bars, the
// script sprites, the fade and the white flash, then the captions while a
// cut-scene camera runs.
render::DrawFrame2d scene_hud_items(const scene::Scene& scene, float aspect);

// The shot's list over the base list: the prepared list when there is one,
// else the HUD (in `texts`, which may be absent) while no cut-scene camera runs.
render::DrawFrame2d shot_hud_draw_list(const scene::Scene& scene, std::uint32_t level_id, float aspect,
                                      const std::optional<render::DrawFrame2d>& overlay, bool suppress,
                                      const TextTable* texts);

// The shot's `ShotHud` for a level: the list above with the given prepared
// list; `texts` outlives the shot.
render::ShotHud shot_hud(std::uint32_t level_id, std::optional<render::DrawFrame2d> overlay, const TextTable* texts);

}  // namespace gw::app
