// The null desktop, linked in place of SDL's box and the X11 window walk: no
// box is shown (so nothing waits) and there are no windows.
#include "platform/message_box.hpp"
#include "platform/top_level_windows.hpp"

#include <gtest/gtest.h>

namespace gw::platform {
namespace {

TEST(NullDesktop, ShowsNoBoxAndHasNoWindows) {
    EXPECT_FALSE(show_error_message_box("GlasswingPort", "no disc image given"));
    int visited = 0;
    for_each_top_level_window([&](const TopLevelWindow&) {
        ++visited;
        return WindowWalk::Continue;
    });
    EXPECT_EQ(visited, 0);
}

}  // namespace
}  // namespace gw::platform
