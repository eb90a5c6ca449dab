// The null backend, linked in place of the system's: names go nowhere and the
// processor count is unknown.
#include "platform/thread.hpp"

#include <gtest/gtest.h>

namespace gw::platform {
namespace {

TEST(NullThreads, NamingIsAcceptedAndTheProcessorCountIsUnknown) {
    set_thread_name("gw-pose-1");
    set_thread_name("");
    EXPECT_EQ(available_processors(), std::nullopt);
}

}  // namespace
}  // namespace gw::platform
