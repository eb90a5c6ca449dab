// The null backend, linked in place of the system's: names go nowhere, no
// thread starts and the processor count is unknown.
#include "platform/thread.hpp"

#include <memory>

#include <gtest/gtest.h>

namespace gw::platform {
namespace {

TEST(NullThreads, NamingIsAcceptedAndTheProcessorCountIsUnknown) {
    set_thread_name("gw-pose-1");
    set_thread_name("");
    EXPECT_EQ(available_processors(), std::nullopt);
}

TEST(NullThreads, NoThreadStartsAndTheBodyIsDroppedUnrun) {
    auto alive = std::make_shared<int>(0);
    std::weak_ptr<int> watch = alive;
    bool ran = false;
    EXPECT_FALSE(spawn_detached("level-load", [held = std::move(alive), &ran] { ran = held != nullptr; }));
    EXPECT_FALSE(ran);
    EXPECT_TRUE(watch.expired());
}

}  // namespace
}  // namespace gw::platform
