// The frame the window shows while a level loads: the level's loading
// picture letterboxed behind its overlay, drawn straight to the window
// outside the normal frame render.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <utility>

#include "app/load/loading_pictures.hpp"
#include "render/renderer.hpp"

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

// The overlay of the loading screen: the mission's texts and the emblem at
// `phase`. The menu drawing is not built yet, so the list is empty.
render::DrawFrame2d draw_menu_overlay(float aspect, std::uint32_t picture_level, std::pair<std::uint32_t, std::uint32_t> art,
                                     std::uint32_t phase);

}  // namespace gw::app
