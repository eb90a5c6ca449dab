// The session handle before network play exists: binding says so in words.
#include "net/session.hpp"

#include <gtest/gtest.h>

namespace gw::net {
namespace {

TEST(BindSession, SaysNetworkPlayIsNotBuiltYet) {
    const auto bound = bind_session(0);
    ASSERT_FALSE(bound.has_value());
    EXPECT_EQ(bound.error(), "network play is not built yet");
}

}  // namespace
}  // namespace gw::net
