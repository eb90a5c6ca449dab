// --keypad: Kade walked up to a keypad lock of the loaded level, the lock
// used, and a code typed on its keypad screen by moving the cursor and
// pressing, tick by tick through the scene's step as a player's inputs would.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string_view>
#include <vector>

#include "core/error.hpp"

namespace gw::scene {
struct Scene;
}

namespace gw::app {

// The keypad button that types each digit: the buttons run 1 to 9, then 0.
inline constexpr std::array<std::uint8_t, 10> DIGIT_BUTTON{9, 0, 1, 2, 3, 4, 5, 6, 7, 8};
// Kade stands this far out along the lock's outward normal.
inline constexpr float KEYPAD_STAND_OFF = 1.2f;
// The idle ticks of the walk before the use press.
inline constexpr std::uint32_t KEYPAD_WALK_TICKS = 10;

// The direction bytes (1 up, 2 down, 4 left, 8 right) that move the keypad
// cursor from button `from` to button `to`: a breadth-first search over the
// buttons, each button's neighbours tried in the order 1, 2, 4, 8 as the
// menu's focus step picks them, the first path found to a button kept.
// Empty when `from` is `to`; none when no path reaches `to`.
std::optional<std::vector<std::uint8_t>> keypad_cursor_path(std::uint64_t from, std::uint64_t to);

// Lock number `lock` counts the kind-0 locks from 0 in list order. Kade's
// body is spawned 1.2 in front of it, facing it and pitched toward it; ten
// idle ticks, the use press and one idle tick follow. Each digit then
// walks the cursor (a direction tick and an idle tick per step) and presses
// (a press tick and an idle tick). An empty digit text only arms the keypad.
// A failure leaves what was done: Kade at the lock, the digits entered.
std::expected<void, Error> press_keypad(scene::Scene& scene, std::uint32_t lock, std::string_view digits);

}  // namespace gw::app
