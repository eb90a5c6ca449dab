#include "app/draw/display_settings.hpp"

#include <gtest/gtest.h>

#include "support/temp_dir.hpp"

namespace gw::app {
namespace {

using Size = std::pair<std::uint32_t, std::uint32_t>;

TEST(DisplaySettingsText, LinesCommentsAndHalfSizes) {
    struct Row {
        const char* text;
        DisplaySettings expected;
    };
    const Row rows[] = {
        {"", {}},
        {"fullscreen = true\n", {std::nullopt, true}},
        {"fullscreen = false\nwidth = 1280\nheight = 960\n", {Size{1280, 960}, false}},
        {"# written by the game\nfullscreen=true # full screen\r\nwidth = 800\r\nheight = 600\r\n",
         {Size{800, 600}, true}},
        // A size needs both numbers; a number that is no number is no size.
        {"width = 800\n", {}},
        {"width = 800\nheight = tall\n", {}},
        {"width = -800\nheight = 600\n", {}},
        {"fullscreen = yes\n", {}},
        {"# fullscreen = true\n", {}},
        {"depth = 3\nfullscreen = true", {std::nullopt, true}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(parse_display_settings(row.text), row.expected);
    }
}

TEST(DisplaySettingsFile, AMissingOrUnreadableFileIsTheDefault) {
    test::TempDir dir;
    EXPECT_EQ(load_display_settings(dir.path() / "display.toml"), DisplaySettings{});
    EXPECT_EQ(load_display_settings(dir.path()), DisplaySettings{});  // a folder
    const auto path = dir.write_text("display.toml", "fullscreen = true\nwidth = 640\nheight = 480\n");
    EXPECT_EQ(load_display_settings(path), (DisplaySettings{Size{640, 480}, true}));
}

}  // namespace
}  // namespace gw::app
