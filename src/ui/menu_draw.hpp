// The picture of the front end's current page as a 2-D list, drawn over the
// scene by the frame and by the captures of the current picture: the page's
// backdrop, the page itself and the message box over it.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "formats/exe/hud.hpp"
#include "formats/text/text_table.hpp"
#include "render/draw_list_2d.hpp"
#include "ui/menu_state.hpp"

namespace gw::ui {

// The three fonts of the pages: every body text, the titles, and the third
// font of the page elements and the mission lines (absent: the body font
// stands in).
struct MenuFonts {
    const HudFont& body;
    const HudFont& title;
    const HudFont* third = nullptr;
};

// The HUD tables' fonts in their order: body, title, third.
MenuFonts menu_fonts(const HudTables& hud);

// The front end's colour set, on the game's colour scale.
namespace menu_colour {
inline constexpr render::Rgba TEXT{0.78125f, 0.703125f, 0.5703125f, 0.9921875f};
inline constexpr render::Rgba HIGHLIGHT{1.9921875f, 1.9375f, 1.84375f, 0.9921875f};
inline constexpr render::Rgba HALF{0.78125f, 0.703125f, 0.5703125f, 0.5f};
inline constexpr render::Rgba QUARTER{0.78125f, 0.703125f, 0.5703125f, 0.25f};
inline constexpr render::Rgba BACKDROP{0.1875f, 0.09375f, 0.0625f, 0.9921875f};
inline constexpr render::Rgba WHITE{0.9921875f, 0.9921875f, 0.9921875f, 0.9921875f};
inline constexpr render::Rgba GOLD{0.9921875f, 0.765625f, 0.2421875f, 0.9921875f};
inline constexpr render::Rgba ROW_ORANGE{0.8984375f, 0.3984375f, 0.1171875f, 0.5f};
inline constexpr render::Rgba MARKER{1.984375f, 1.53125f, 0.484375f, 0.9921875f};
// The message box's quads.
inline constexpr render::Rgba BOX_DIM{0.0f, 0.0f, 0.0f, 0.5625f};
inline constexpr render::Rgba BOX_PANEL{0.1875f, 0.09375f, 0.0625f, 0.9375f};
inline constexpr render::Rgba BOX_RULE{0.78125f, 0.703125f, 0.5703125f, 0.75f};
}  // namespace menu_colour

// The four colours every page and piece is handed.
struct MenuColours {
    render::Rgba text = menu_colour::TEXT;
    render::Rgba highlight = menu_colour::HIGHLIGHT;
    render::Rgba half = menu_colour::HALF;
    render::Rgba quarter = menu_colour::QUARTER;
};

// Which pages lie on the backdrop: always, unless a movie picture lies
// behind the page, or never.
enum class Backdrop : std::uint8_t { Always, UnlessMovie, None };
Backdrop page_backdrop(Page page);

// The layers of the frame's own quads: the backdrop behind the page's
// sprites and texts, the message box in front of everything.
inline constexpr std::int32_t BACKDROP_LAYER = -5;
inline constexpr std::int32_t BOX_DIM_LAYER = -9, BOX_PANEL_LAYER = -10, BOX_RULE_LAYER = -11, BOX_TEXT_LAYER = -12;

// The message box's contents: its lines (at most three are drawn) and its footer.
struct MenuBox {
    std::string body;
    std::string footer;
};
inline constexpr std::string_view YES_NO_FOOTER = "Enter: Yes    Esc: No";
inline constexpr std::string_view PRESS_ENTER_FOOTER = "Press Enter";
inline constexpr std::string_view SAVE_QUESTION = "Save your progress?";

// The box the menu's notices, profile message and save question make, or
// none when nothing is pending.
std::optional<MenuBox> menu_message_box(const MenuState& menu, const TextTable* text);

// The y of line `i` of `count` box lines in the 640 × 480 space.
float message_line_y(std::size_t i, std::size_t count);

// The current page at the aspect ratio, with the level's text table and
// sprite table. Never fails; the Pause page keeps its list's line counts and
// scroll in `menu`.
render::DrawFrame2d draw_menu(MenuState& menu, const MenuFonts& fonts, const TextTable* text,
                              std::span<const render::HudSprite> sprites, float aspect);

}  // namespace gw::ui
