// The launcher's one page, laid out on 960 x 560 logical pixels and drawn at
// any scale: the emblem over the backdrop on the left; the program's name,
// the game's title, the disc card, the main button, the links, the message
// and the footer on the right.
#pragma once

#include <string>
#include <vector>

#include "app/launcher/canvas.hpp"
#include "app/launcher/launcher_state.hpp"
#include "app/launcher/text.hpp"

namespace gw::app {

inline constexpr float PAGE_WIDTH = 960.0f;
inline constexpr float PAGE_HEIGHT = 560.0f;

// The page's colours.
namespace palette {
inline constexpr Rgb ACCENT = rgb8(201, 161, 74);
inline constexpr Rgb ACCENT_LIGHT = rgb8(255, 199, 106);
inline constexpr Rgb TEXT = rgb8(236, 231, 220);
inline constexpr Rgb MUTED = rgb8(140, 134, 122);
inline constexpr Rgb DIM = rgb8(87, 82, 73);
inline constexpr Rgb PALE_GOLD = rgb8(241, 213, 140);
inline constexpr Rgb CARD_FILL = rgb8(21, 20, 15);
inline constexpr Rgb CARD_LINE = rgb8(46, 42, 33);
inline constexpr Rgb CORAL = rgb8(224, 112, 94);
inline constexpr Rgb BUTTON_TOP = rgb8(226, 191, 104);
inline constexpr Rgb BUTTON_BOTTOM = rgb8(164, 126, 49);
inline constexpr Rgb BUTTON_EDGE = rgb8(246, 226, 168);
inline constexpr Rgb INK = rgb8(22, 18, 10);
}  // namespace palette

// A clickable part of the page, in logical pixels.
struct HitTarget {
    LauncherButton id = LauncherButton::None;
    Rect rect;
};

// The targets in the order the pointer tests them: the main button, "Change
// disc" (with a disc), "Report crash" (with a crash report), "Quit" and the
// developer switch.
std::vector<HitTarget> launcher_hit_targets(const LauncherState& state);
// The disc card's detail line: serial, region, version and size, joined by
// "  ·  ". The state must hold a disc.
std::string disc_info_line(const LauncherState& state);
// Draws the whole page into `page` over a copy of `backdrop` (painted for the
// same size and scale).
void draw_launcher_page(Canvas& page, const Canvas& backdrop, const FontSet& fonts, const LauncherState& state,
                        float scale);

}  // namespace gw::app
