// The name page's on-screen keyboard: its 39 keys (the digits, the letters
// A to Z, then Delete, Space and Done) and the step from key to key; the
// keypad lock's ten buttons and the focus chain its cursor walks.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "ui/focus_step.hpp"

namespace gw::ui {

struct KeyRect {
    std::int16_t x = 0;
    std::int16_t y = 0;
    std::int16_t w = 0;
    std::int16_t h = 0;
    bool operator==(const KeyRect&) const = default;
};

inline constexpr std::size_t CODENAME_KEY_COUNT = 39;
inline constexpr std::uint64_t KEY_DELETE = 36;
inline constexpr std::uint64_t KEY_SPACE = 37;
inline constexpr std::uint64_t KEY_DONE = 38;

// The keys' rectangles in the 640 × 480 space, in key order.
const std::array<KeyRect, CODENAME_KEY_COUNT>& codename_key_rects();

// The key reached from `index` in `direction` (0 up, 1 down, 2 left, 3
// right); the key itself when none is that way.
std::uint64_t codename_keyboard_move(std::uint64_t index, std::uint8_t direction);

// One focus element per button rectangle, in order: each moved into the
// 512 × 448 page space keeping its middle (`to_page_rect`), enabled, and
// linked to the next while the next one's number (counting from 1) is
// below 10.
std::vector<FocusElement> scale_button_rects(std::span<const KeyRect> rects);

}  // namespace gw::ui
