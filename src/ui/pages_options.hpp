// The codename option pages (the advanced, multiplayer and sound-and-picture
// lists of option rows, the screen adjustment), the help text of a focused
// option row by its value, and the two values of the controls page.
#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>

#include "formats/exe/hud.hpp"
#include "formats/text/text_table.hpp"
#include "render/draw_list_2d.hpp"
#include "ui/menu_draw.hpp"
#include "ui/menu_state.hpp"
#include "ui/option_settings.hpp"

namespace gw::ui {

// The kinds an option row's `kind` byte holds.
enum class OptionRowKind : std::uint8_t { List = OPTION_CHOICE, Slider = OPTION_PERCENTAGE, Action = OPTION_ACTION };

// An entry of the option help table: the row's option id, the value it
// stands for (ANY_OPTION_VALUE matches every value) and the help text id.
inline constexpr std::int32_t ANY_OPTION_VALUE = std::numeric_limits<std::int32_t>::min();
struct OptionHelp {
    std::uint32_t key = 0;
    std::int32_t value = 0;
    std::uint32_t text_id = 0;
};
inline constexpr std::size_t OPTION_HELP_COUNT = 130;
extern const std::array<OptionHelp, OPTION_HELP_COUNT> OPTION_HELP;

// The colour of an option row away from the cursor.
inline constexpr render::Rgba OPTION_UNSELECTED{0.8984375f, 0.3984375f, 0.1171875f, 0.75f};

// One arrow mark beside a chosen value, a triangle of the 640 × 480 space in
// the marker colour at layer -3: its upright side at x `side` from y0 to y1,
// its point at (tip_x, tip_y).
void draw_arrow_mark(render::DrawList2d& list, float side, float y0, float y1, float tip_x, float tip_y);

// The help text id of the first entry whose key is `key` and whose value is
// `value` or any; none when no entry matches.
std::optional<std::uint32_t> option_help_id(std::uint32_t key, std::int32_t value);

// The option rows of the page (the controls page's two, the advanced page's
// eight, the multiplayer page's three, the sound-and-picture page's ten);
// empty for every other page.
std::span<const OptionRow> page_option_rows(Page page);

// The two values of the current page's first two option rows side by side,
// with the marker pair around the one under the cursor and row 1's label.
void draw_controls_values(render::DrawList2d& list, const MenuState& menu, const HudFont& body_font,
                          const TextTable* text);

// The page cases: the three option lists and the screen adjustment.
void draw_option_list_page(render::DrawList2d& list, const MenuState& menu, const MenuFonts& fonts,
                           const TextTable* text, const MenuColours& colours);
void draw_screen_adjust_page(render::DrawList2d& list, const MenuState& menu, const MenuFonts& fonts,
                             const TextTable* text, const MenuColours& colours);

}  // namespace gw::ui
