/*
 * Lays out the on-screen keys and turns rectangles into focus elements. The name keyboard's
 * rectangles are built at compile time, and each move chains them, unscaled, for `focus_step`.
 * Button rectangles from a caller go through `to_page_rect` instead and come back as a chain for
 * the caller to walk.
 */
#include "ui/key_grid.hpp"

#include <algorithm>
#include <limits>

#include "ui/page_elements.hpp"

namespace gw::ui {
namespace {

constexpr std::int16_t KEY_SIZE = 32;
constexpr std::int16_t KEY_PITCH = 40;
constexpr std::int16_t FIRST_X = 120;
constexpr std::int16_t LAST_ROW_X = 200;
constexpr std::array<std::int16_t, 4> ROW_Y{161, 201, 241, 281};

// Ten keys to a row, 40 units apart; the fourth row has six and starts at 200, which centres it
// under the others. Key 35 is row 3, column 5: x = 200 + 40 * 5 = 400, y = 281.
constexpr std::array<KeyRect, CODENAME_KEY_COUNT> build_rects() {
    std::array<KeyRect, CODENAME_KEY_COUNT> keys{};
    for (std::size_t k = 0; k < 36; ++k) {
        const std::size_t row = k / 10;
        const std::size_t col = k % 10;
        const auto left = row < 3 ? FIRST_X : LAST_ROW_X;
        keys[k] = {static_cast<std::int16_t>(left + KEY_PITCH * col), ROW_Y[row], KEY_SIZE, KEY_SIZE};
    }
    keys[KEY_DELETE] = {204, 323, 25, 16};
    keys[KEY_SPACE] = {290, 323, 60, 16};
    keys[KEY_DONE] = {404, 319, 25, 24};
    return keys;
}

constexpr std::array<KeyRect, CODENAME_KEY_COUNT> RECTS = build_rects();

// Buttons numbered 10 and above end the chain.
constexpr std::uint64_t CHAIN_END = 10;

// Saturates, so a coordinate beyond 16 bits lands on the limit and does not wrap round to the
// other sign.
std::int16_t narrow(std::int32_t v) {
    using Limits = std::numeric_limits<std::int16_t>;
    return static_cast<std::int16_t>(std::clamp<std::int32_t>(v, Limits::min(), Limits::max()));
}

}  // namespace

const std::array<KeyRect, CODENAME_KEY_COUNT>& codename_key_rects() { return RECTS; }

std::vector<FocusElement> scale_button_rects(std::span<const KeyRect> rects) {
    std::vector<FocusElement> out;
    out.reserve(rects.size());
    for (std::size_t i = 0; i < rects.size(); ++i) {
        const KeyRect& r = rects[i];
        const PageRect page = to_page_rect({r.x, r.y, r.w, r.h});
        const std::uint64_t number = i + 1;
        // Numbers count from 1 and indexes from 0, so a button's number is also the index of the
        // next element.
        out.push_back({number < CHAIN_END ? std::uint8_t{1} : std::uint8_t{0}, number, narrow(page.x), narrow(page.y),
                       narrow(page.w), narrow(page.h), 0, 0});
    }
    return out;
}

std::uint64_t codename_keyboard_move(std::uint64_t index, std::uint8_t direction) {
    std::array<FocusElement, CODENAME_KEY_COUNT> elements{};
    for (std::size_t k = 0; k < CODENAME_KEY_COUNT; ++k) {
        const KeyRect& r = RECTS[k];
        elements[k] = {k + 1 < CODENAME_KEY_COUNT ? std::uint8_t{1} : std::uint8_t{0}, k + 1, r.x, r.y, r.w, r.h, 0, 0};
    }
    // An index past Done counts as Done, which keeps the start inside the elements.
    const std::uint64_t current = std::min<std::uint64_t>(index, KEY_DONE);
    return focus_step(elements, true, 0, current, direction).value_or(current);
}

}  // namespace gw::ui
