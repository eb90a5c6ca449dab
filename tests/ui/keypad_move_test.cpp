// The keypad lock's cursor step of the simulation against the front end's
// spatial picker: the ten keys' rectangles turned into focus elements (sizes
// and centres moved into the virtual screen) and asked for every key and
// direction; the multi-bit and out-of-range direction words leave the key.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

#include "game/sim/input_routing.hpp"
#include "ui/focus_step.hpp"
#include "ui/menu_pieces.hpp"

namespace gw::ui {
namespace {

std::int16_t scaled_size(std::int16_t size, float factor) {
    const auto s = static_cast<std::int16_t>(std::trunc(static_cast<float>(size) * factor));
    return s < 3 ? std::int16_t{2} : s;
}

// One linked, enabled element per rectangle, centred where the rectangle's
// centre lands in the virtual screen (halves taken downwards).
std::vector<FocusElement> scaled_elements(const std::array<KeyRect, KEYPAD_KEY_COUNT>& rects) {
    std::vector<FocusElement> out;
    for (std::size_t i = 0; i < rects.size(); ++i) {
        const KeyRect& r = rects[i];
        const auto cx = static_cast<std::int16_t>(std::trunc((static_cast<float>(r.x + r.w / 2) - 320.0f) * 0.8f + 256.0f));
        const auto cy =
            static_cast<std::int16_t>(std::trunc((static_cast<float>(r.y + r.h / 2) - 240.0f) * 0.9333334f + 224.0f));
        out.push_back({static_cast<std::uint8_t>(i + 1 < rects.size() ? 1 : 0), i + 1, cx, cy, scaled_size(r.w, 0.8f),
                       scaled_size(r.h, 0.9333334f), 0, 0});
    }
    return out;
}

std::uint64_t picked(std::uint64_t current, std::uint8_t bits) {
    if (bits == 0 || (bits & (bits - 1)) != 0 || bits > 8) return current;
    const std::uint8_t direction = bits == 1 ? 0 : bits == 2 ? 1 : bits == 4 ? 2 : 3;
    const std::vector<FocusElement> elements = scaled_elements(keypad_key_rects());
    return focus_step(elements, true, 0, std::min<std::uint64_t>(current, 9), direction).value_or(current);
}

TEST(KeypadMove, EveryKeyAndDirectionMatchesTheSpatialPicker) {
    // Past the last key (12) the step starts from the last one.
    for (const std::uint64_t key : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 12})
        for (const std::uint8_t bits : std::array<std::uint8_t, 4>{1, 2, 4, 8}) {
            SCOPED_TRACE(testing::Message() << "key " << key << " bits " << int{bits});
            EXPECT_EQ(sim::keypad_grid_move(key, bits), picked(key, bits));
        }
}

TEST(KeypadMove, MoreThanOneBitOrNoDirectionLeavesTheKey) {
    for (std::uint64_t key = 0; key < 10; ++key)
        for (const std::uint8_t bits : std::array<std::uint8_t, 8>{0, 3, 5, 12, 15, 16, 32, 255}) {
            SCOPED_TRACE(testing::Message() << "key " << key << " bits " << int{bits});
            EXPECT_EQ(sim::keypad_grid_move(key, bits), key);
        }
}
}  // namespace
}  // namespace gw::ui

