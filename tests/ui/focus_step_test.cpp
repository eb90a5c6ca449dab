// The directional focus step and the name page's keyboard walked with it.
#include "ui/focus_step.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "ui/key_grid.hpp"

namespace gw::ui {
namespace focus_step_test {

// Elements linked in list order.
std::vector<FocusElement> chain(std::vector<FocusElement> e) {
    for (std::size_t i = 0; i + 1 < e.size(); ++i) {
        e[i].has_next = 1;
        e[i].next = i + 1;
    }
    return e;
}

FocusElement at(std::int16_t x, std::int16_t y, std::uint8_t hidden = 0, std::uint8_t kind = 0) {
    return {0, 0, x, y, 20, 20, hidden, kind};
}

TEST(FocusStep, NearestThatWayElseWrapToTheFarthest) {
    const auto row = chain({at(0, 0), at(30, 0), at(60, 0)});
    EXPECT_EQ(focus_step(row, true, 0, 0, 3), 1u);
    EXPECT_EQ(focus_step(row, true, 0, 2, 3), 0u);  // wraps to the far left
    EXPECT_EQ(focus_step(row, true, 0, 2, 2), 1u);
    EXPECT_EQ(focus_step(row, true, 0, 0, 0), std::nullopt);  // nothing above or below
    EXPECT_EQ(focus_step(row, false, 0, 0, 3), std::nullopt);
    EXPECT_EQ(focus_step(row, true, 3, 0, 3), std::nullopt);

    // Below: the nearer row wins over a small horizontal offset, and at equal
    // scores the earlier element of the chain.
    const auto grid = chain({at(0, 0), at(10, 30), at(0, 60), at(0, 30)});
    EXPECT_EQ(focus_step(grid, true, 0, 0, 1), 3u);
    const auto tie = chain({at(0, 0), at(5, 30), at(-5, 30)});
    EXPECT_EQ(focus_step(tie, true, 0, 0, 1), 1u);

    // Hidden elements and kind 13 are never chosen.
    const auto skip = chain({at(0, 0), at(30, 0, 1), at(60, 0, 0, 13)});
    EXPECT_EQ(focus_step(skip, true, 0, 0, 3), std::nullopt);
}

TEST(CodenameKeyboard, KeysAndSteps) {
    const auto& keys = codename_key_rects();
    EXPECT_EQ(keys[0], (KeyRect{120, 161, 32, 32}));
    EXPECT_EQ(keys[35], (KeyRect{400, 281, 32, 32}));
    EXPECT_EQ(keys[KEY_DONE], (KeyRect{404, 319, 25, 24}));
    struct Case {
        std::uint64_t from;
        std::uint8_t direction;
        std::uint64_t to;
    };
    const Case cases[] = {
        {0, 3, 1},
        {9, 3, 0},
        {0, 1, 10},
        {10, 0, 0},
        {KEY_DONE, 2, KEY_SPACE},
        {0, 0, 20},
        {30, 2, 35},
        {KEY_SPACE, 3, KEY_DONE},
        {99, 2, KEY_SPACE},
    };
    for (const Case& c : cases)
        EXPECT_EQ(codename_keyboard_move(c.from, c.direction), c.to) << c.from << " dir " << int{c.direction};
}

}  // namespace focus_step_test
}  // namespace gw::ui
