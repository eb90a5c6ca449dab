/*
 * Checks the name a thread gives itself by reading it back through pthread, and that the processor
 * count is at least one. The naming happens in a short-lived thread, so the test runner's own
 * thread keeps its name.
 */
#include "platform/thread.hpp"

#include <pthread.h>

#include <thread>

#include <gtest/gtest.h>

namespace gw::platform {
namespace {

// The name a thread gives itself, as the system's tools see it.
std::string name_seen_after(std::string_view name) {
    std::string seen;
    // The lambda captures by reference, so join must come before the return: it ends the writes to
    // seen.
    std::thread([&] {
        set_thread_name(name);
        char buffer[64] = {};
        if (pthread_getname_np(pthread_self(), buffer, sizeof buffer) == 0) seen = buffer;
    }).join();
    return seen;
}

TEST(ThreadName, TheSystemShowsTheNameCutToFifteenBytes) {
    struct Row {
        std::string_view name;
        std::string seen;
    };
    // Linux keeps sixteen bytes with the closing zero, which leaves fifteen for the name.
    const Row rows[] = {
        {"gw-pose-1", "gw-pose-1"},
        {"exactly-15-byte", "exactly-15-byte"},
        {"a-name-longer-than-fifteen", "a-name-longer-t"},
        {"", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(name_seen_after(row.name), row.seen);
    }
}

TEST(AvailableProcessors, CountsAtLeastTheProcessorRunningTheTest) {
    const std::optional<std::size_t> n = available_processors();
    ASSERT_TRUE(n.has_value());
    EXPECT_GE(*n, 1u);
}

}  // namespace
}  // namespace gw::platform
