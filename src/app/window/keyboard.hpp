// The game window's keys: display keys, screenshot and report, the front
// end's pages, the developer panel and the game, tried in that order.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/console_math.hpp"
#include "platform/window.hpp"
#include "scene/scene.hpp"
#include "ui/menu_state.hpp"

namespace gw::app {

// Whether an Alt key is down; written by the window loop's thread only.
extern std::uint8_t alt_down;

// The option row that holds the auto-aim switch.
inline constexpr std::uint32_t AUTO_AIM_ROW = 0x1000011B;
// The longest text a paste types into an online entry, in characters.
inline constexpr std::size_t PASTE_LIMIT = 21;

// The front end's input a menu key gives, and whether it repeats while held.
struct MenuKey {
    ui::MenuAction input;
    bool repeats = false;
};
std::optional<MenuKey> menu_key(platform::Key key);

// The mission index the Pause page shows for a level; none keeps the front end's.
std::optional<std::uint32_t> mission_index_for_level(std::uint32_t level_id);

// The labels of the boxes around a point, in box order, repeats kept: x and
// z within half a unit of a box, y from two units below it to half a unit
// above. A NaN in the point or a box fails every test, so gives no label.
std::vector<std::string_view> labels_touching(std::span<const scene::ColliderBox> boxes, Vec3 point);

// The collision report of the developer keys: the sorted names, repeats
// dropped, of the boxes around the point.
std::string collision_report_line(std::span<const scene::ColliderBox> boxes, Vec3 point);

// Text from outside (the clipboard) made fit to type: invalid UTF-8
// replaced, white space trimmed from both ends, cut to `limit` characters.
std::string pasted_text(std::string_view text, std::size_t limit);

}  // namespace gw::app
