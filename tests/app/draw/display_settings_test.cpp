/*
 * Checks how display settings are read, first from text and then from a file on disk. The text
 * test runs a table of inputs through parse_display_settings and compares whole DisplaySettings
 * values, so each row fixes the size and the full-screen flag together. The file test goes through
 * load_display_settings, where a path that cannot be read as text must give the same default as
 * empty text.
 */
#include "app/draw/display_settings.hpp"

#include <gtest/gtest.h>

#include "support/temp_dir.hpp"

namespace gw::app {
namespace display_settings_test {

constexpr DisplaySettings WINDOWED{};
// The first field tells whether a valid size was read, so full screen alone leaves it false with 0
// × 0.
constexpr DisplaySettings FULL{false, 0, 0, true};
constexpr DisplaySettings sized(std::uint32_t w, std::uint32_t h, bool full = false) { return {true, w, h, full}; }

TEST(DisplaySettingsText, SizesInRangeTheLastLineAndExactlyTrue) {
    struct Row {
        const char* text;
        DisplaySettings expected;
    };
    // In the row with 80O the last character is the letter O: that width is no number, and the
    // good 800 before it does not come back.
    const Row rows[] = {
        {"", WINDOWED},
        {"fullscreen = true\n", FULL},
        {"fullscreen = false\nwidth = 1280\nheight = 960\n", sized(1280, 960)},
        {"# written by hand\nfullscreen=true # full screen\r\nwidth = 800\r\nheight = 600\r\n", sized(800, 600, true)},
        {"width = 320\nheight = 240\n", sized(320, 240)},
        {"width = 16384\nheight = 16384\n", sized(16384, 16384)},
        // One side out of range makes the whole size invalid.
        {"width = 319\nheight = 600\n", WINDOWED},
        {"width = 800\nheight = 16385\n", WINDOWED},
        {"width = 800\nheight = 239\n", WINDOWED},
        {"width = +800\nheight = +600\n", sized(800, 600)},
        {"width = -800\nheight = 600\n", WINDOWED},
        {"width = 800 # the wide one\nheight = 600#\n", sized(800, 600)},
        {"width = 800\n", WINDOWED},
        {"width = 800\nheight = tall\n", WINDOWED},
        // The last line of a key decides, good or bad.
        {"width = 800\nheight = 600\nwidth = 80O\n", WINDOWED},
        {"width = wide\nheight = 600\nwidth = 640\n", sized(640, 600)},
        {"fullscreen = true\nfullscreen = maybe\n", WINDOWED},
        {"fullscreen = false\nfullscreen = true", FULL},
        // Only exactly "true" is full screen.
        {"fullscreen = TRUE\n", WINDOWED},
        {"fullscreen = 1\n", WINDOWED},
        {"fullscreen = yes\n", WINDOWED},
        {"# fullscreen = true\n", WINDOWED},
        {"fullscreen true\nwidth\n", WINDOWED},
        {"depth = 3\nfullscreen = true", FULL},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(parse_display_settings(row.text), row.expected);
    }
}

TEST(DisplaySettingsFile, AMissingUnreadableOrNonTextFileIsTheDefault) {
    test::TempDir dir;
    EXPECT_EQ(load_display_settings(dir.path() / "display.toml"), WINDOWED);
    EXPECT_EQ(load_display_settings(dir.path()), WINDOWED);  // a folder
    const auto path = dir.write_text("display.toml", "fullscreen = true\nwidth = 640\nheight = 480\n");
    EXPECT_EQ(load_display_settings(path), sized(640, 480, true));
    // The byte E9 followed by 't' is not valid UTF-8. It stands in a comment after three good
    // lines, yet the whole file is dropped, not just that line.
    const auto bad = dir.write_text("bad.toml", "fullscreen = true\nwidth = 640\nheight = 480\n# \xE9t\xE9\n");
    EXPECT_EQ(load_display_settings(bad), WINDOWED);
}

}  // namespace display_settings_test
}  // namespace gw::app
