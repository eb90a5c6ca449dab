// The null desktop, linked in place of SDL's box, the X11 window walk and the
// stream relay: no box is shown (so nothing waits), there are no windows, and
// no stream is relayed.
#include "platform/message_box.hpp"
#include "platform/stdio_relay.hpp"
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

TEST(NullDesktop, RelaysNoStream) {
    EXPECT_FALSE(relay_std_stream(StdStream::Out));
    EXPECT_FALSE(relay_std_stream(StdStream::Err));
    finish_std_relays();
}

}  // namespace
}  // namespace gw::platform
