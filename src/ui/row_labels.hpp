// Text routines of the front end's row labels: the two-colour title writer
// that the pages and the loading screen use for their label-and-value lines.
#pragma once

#include <string_view>

#include "formats/exe/hud.hpp"
#include "render/draw_list_2d.hpp"

namespace gw::ui {

// The width, in font units at scale 1, that a two-part title wraps to.
inline constexpr float TWO_PART_TITLE_WIDTH = 415.23813f;

// "first second" wrapped to TWO_PART_TITLE_WIDTH; each line at x 28 and
// virtual y (y + 6) × 448 / 480, scale 1.05, layer -2, the text sheet, no
// shadow. On the first line a leading `first` is written in `first_colour`
// and the rest after it (and one space) in `second_colour`; every other line
// is in `second_colour`. `y` is in the 640 × 480 layout space and grows by 16
// per line. A colour whose alpha is not above 0 writes nothing.
void draw_two_part_title(render::DrawList2d& list, const HudFont& font, std::string_view first,
                         std::string_view second, render::Rgba first_colour, render::Rgba second_colour, float& y);

}  // namespace gw::ui
