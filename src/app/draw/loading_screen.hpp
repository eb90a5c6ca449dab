// The frame the window shows while a level loads: the level's loading
// picture letterboxed behind its overlay, drawn straight to the window
// outside the normal frame render.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

#include "app/load/loading_pictures.hpp"
#include "formats/text/text_table.hpp"
#include "render/renderer.hpp"

namespace gw::scene {
struct Scene;
}

namespace gw::app {

inline constexpr char LOADING_ARCHIVE[] = "07000500.bin";

// The level whose picture a loading screen shows: its bits 16..23 cleared,
// with the one level that borrows another's picture.
std::uint32_t loading_picture_level(std::uint32_t level_id);
// Width over height of the surface; a zero height counts as one.
float loading_aspect(std::uint32_t width, std::uint32_t height);
// The generator seed of one loading frame: the sub-second nanoseconds of the
// wall clock with the low bit set; 1 before 1970.
std::uint32_t loading_seed(std::chrono::system_clock::time_point now);

// The overlay of the loading screen: the title, the mission line of
// `picture_level` and `phase` lit progress pips, in the HUD's text font over
// the scene's sprite table (no scene or no HUD tables: the pips alone). No
// hint line: nothing chooses a hint yet.
render::DrawFrame2d draw_menu_overlay(const scene::Scene* scene, const TextTable* texts, float aspect,
                                     std::uint32_t picture_level, std::uint32_t phase);

}  // namespace gw::app
