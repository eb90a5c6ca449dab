// The directional focus step of screens built from positioned elements (the
// on-screen keyboard among them): the nearest element that way which overlaps
// the focused one across the direction, else a wrap to the farthest one on
// the opposite side.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace gw::ui {

struct FocusElement {
    std::uint8_t has_next = 0;
    std::uint64_t next = 0;  // the next element of the chain
    std::int16_t x = 0;
    std::int16_t y = 0;
    std::int16_t w = 0;
    std::int16_t h = 0;
    std::uint8_t hidden = 0;  // never chosen
    std::uint8_t kind = 0;    // kind 13 is never chosen
};

// Directions: 0 up, 1 down, 2 left, 3 right.
// The element reached from `current` (below the list's length) over the
// chain that starts at `start`; none when `search` is false or `start` is
// past the list.
std::optional<std::uint64_t> focus_step(std::span<const FocusElement> elements, bool search, std::uint64_t start,
                                        std::uint64_t current, std::uint8_t direction);

}  // namespace gw::ui
