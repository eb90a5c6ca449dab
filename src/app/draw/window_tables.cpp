/*
 * Answers small lookups for the game window from fixed tables and key ranges. The functions keep
 * no state between calls, and the one chain among them is keycode_char, which tries keycode_alnum
 * before its own punctuation cases. Ids without a table entry get a default: 0 for a screen's
 * movie, one fixed picture for a level.
 */
#include "app/draw/window_tables.hpp"

#include <algorithm>
#include <array>
#include <string>

#include "core/switches.hpp"

namespace gw::app {

namespace {

using platform::Key;

// Both helpers rely on Key numbering each run of digits or letters in order and without gaps:
// Digit7 lies 7 past Digit0 and so gives '7'.
bool within(Key key, Key first, Key last) {
    return static_cast<int>(key) >= static_cast<int>(first) && static_cast<int>(key) <= static_cast<int>(last);
}
char offset_from(Key key, Key first, char base) {
    return static_cast<char>(base + (static_cast<int>(key) - static_cast<int>(first)));
}

}  // namespace

std::optional<char> keycode_alnum(Key key) {
    if (within(key, Key::Digit0, Key::Digit9)) return offset_from(key, Key::Digit0, '0');
    if (within(key, Key::Numpad0, Key::Numpad9)) return offset_from(key, Key::Numpad0, '0');
    if (within(key, Key::KeyA, Key::KeyZ)) return offset_from(key, Key::KeyA, 'A');
    return std::nullopt;
}

std::int32_t keycode_char(Key key) {
    if (const std::optional<char> c = keycode_alnum(key)) return *c;
    switch (key) {
        case Key::Minus:
        case Key::NumpadSubtract: return '-';
        case Key::Period:
        case Key::NumpadDecimal: return '.';
        case Key::Semicolon: return ':';
        default: return -1;
    }
}

std::filesystem::path movie_iso_path(const std::filesystem::path& disc) {
    if (std::optional<std::string> value = movie_image_override()) return std::move(*value);
    return disc;
}

std::uint32_t page_backdrop_movie(std::uint32_t screen_id) {
    static constexpr std::array<std::uint32_t, 32> SECOND_MOVIE = {
        0x40000012, 0x40000013, 0x40000014, 0x40000017, 0x40000019, 0x4000001A, 0x4000001B, 0x4000001C,
        0x4000001D, 0x40000020, 0x40000022, 0x40000023, 0x40000025, 0x40000027, 0x40000028, 0x4000002B,
        0x4000002C, 0x4000002D, 0x4000002E, 0x40000031, 0x40000033, 0x40000034, 0x40000036, 0x40000037,
        0x40000038, 0x4000003F, 0x40000049, 0x40000051, 0x50000001, 0x50000002, 0x50000003, 0x50000005,
    };
    if (screen_id == 0x40000002) return 0x07330048;
    if (std::ranges::find(SECOND_MOVIE, screen_id) != SECOND_MOVIE.end()) return 0x07350048;
    return 0;
}

std::uint32_t level_backdrop_texture(std::uint32_t level_id) {
    struct Range {
        std::uint32_t first, last, picture;
    };
    // Both ends belong to a range and no two ranges overlap, so the order of the rows does not
    // matter; a new row must keep it so.
    static constexpr std::array<Range, 11> RANGES = {{
        {0x07000001, 0x07000004, 0x030000D2},
        {0x07000005, 0x07000008, 0x030000D0},
        {0x07000009, 0x0700000B, 0x030000D5},
        {0x0700000C, 0x0700000D, 0x030000D3},
        {0x07000011, 0x07000013, 0x030000D6},
        {0x0700004A, 0x0700004A, 0x030000D6},
        {0x07000014, 0x07000016, 0x030000D1},
        {0x07000018, 0x07000018, 0x030000D4},
        {0x0700001B, 0x0700001B, 0x030000D4},
        {0x07000021, 0x07000029, 0x0300016E},
        {0x0700004B, 0x0700004C, 0x0300016E},
    }};
    // Level 0x07030002 becomes 0x07000002 and finds the first row; 0x0700000E lies in a gap and
    // gets the default.
    const std::uint32_t masked = level_id & 0xFF00FFFFu;
    for (const Range& r : RANGES)
        if (masked >= r.first && masked <= r.last) return r.picture;
    return 0x030000D7;
}

std::pair<std::uint32_t, std::uint32_t> monitor_size(std::optional<platform::DesktopRect> monitor) {
    // An inverted rectangle counts as unknown, while one of zero width passes and gives 0 for that
    // side.
    if (!monitor || monitor->right < monitor->left || monitor->bottom < monitor->top) return {0, 0};
    // Widening to 64 bits before subtracting keeps far apart edges from overflowing; left -1920
    // and right 0 give 1920.
    return {static_cast<std::uint32_t>(static_cast<std::int64_t>(monitor->right) - monitor->left),
            static_cast<std::uint32_t>(static_cast<std::int64_t>(monitor->bottom) - monitor->top)};
}

}  // namespace gw::app
