// The keypad lock's cursor step of the simulation against the front end's
// spatial picker: the ten keys' rectangles turned into focus elements (sizes
// and centres moved into the virtual screen) and asked for every key and
// direction; the multi-bit and out-of-range direction words leave the key.
// Beside it, the conversion of button rectangles itself.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

#include "game/sim/input_routing.hpp"
#include "ui/focus_step.hpp"
#include "ui/key_grid.hpp"
#include "ui/menu_pieces.hpp"

namespace gw::ui {
namespace keypad_move_test {

std::uint64_t picked(std::uint64_t current, std::uint8_t bits) {
    if (bits == 0 || (bits & (bits - 1)) != 0 || bits > 8) return current;
    const std::uint8_t direction = bits == 1 ? 0 : bits == 2 ? 1 : bits == 4 ? 2 : 3;
    const std::vector<FocusElement> elements = scale_button_rects(keypad_key_rects());
    return focus_step(elements, true, 0, std::min<std::uint64_t>(current, 9), direction).value_or(current);
}

TEST(ScaleButtonRects, EachRectangleKeepsItsMiddleInThePageSpaceAndLinksWhileBelowTen) {
    struct Row {
        KeyRect in;
        std::int16_t x, y, w, h;
    };
    // Sizes × 0.8 and × 0.9333334 truncated, below 3 raised to 2; the middle
    // (halves taken downwards) moved from 640 × 480 to 512 × 448.
    const std::vector<Row> rows = {
        {{268, 188, 34, 34}, 215, 176, 27, 31},
        {{304, 293, 34, 34}, 243, 274, 27, 31},
        {{100, 100, 0, 12}, 79, 93, 2, 11},   // a rectangle 0 wide is 2 wide
        {{320, 240, 2, 2}, 255, 223, 2, 2},   // 1.6 wide and 1.87 high: both raised to 2
        {{0, 0, 640, 480}, 0, 0, 512, 448},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.in.x << "," << row.in.y << "," << row.in.w << "," << row.in.h);
        const std::vector<FocusElement> one = scale_button_rects(std::span(&row.in, 1));
        ASSERT_EQ(one.size(), 1u);
        EXPECT_EQ((std::array{one[0].x, one[0].y, one[0].w, one[0].h}), (std::array{row.x, row.y, row.w, row.h}));
        EXPECT_EQ(one[0].hidden, 0);
        EXPECT_EQ(one[0].kind, 0);
    }
    // Element i is numbered i + 1 and linked to it while that number is below 10.
    const std::vector<KeyRect> twelve(12, KeyRect{10, 10, 20, 20});
    const std::vector<FocusElement> chain = scale_button_rects(twelve);
    ASSERT_EQ(chain.size(), 12u);
    for (std::size_t i = 0; i < chain.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(chain[i].next, i + 1);
        EXPECT_EQ(chain[i].has_next, i + 1 < 10 ? 1 : 0);
    }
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
}  // namespace keypad_move_test
}  // namespace gw::ui

