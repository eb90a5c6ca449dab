// The test network itself: what it makes is gone after it, also when a
// step of the set-up failed, and a thread moved into a machine sees that
// machine's links only.
#include "support/net/net_lab.hpp"

#include <gtest/gtest.h>
#include <net/if.h>

#include <filesystem>

namespace gw::test {
namespace net_lab_test {

bool exists(const std::string& ns) { return std::filesystem::exists("/var/run/netns/" + ns); }

TEST(NetLab, RemovesEveryNamespaceItMadeAlsoAfterAFailedStep) {
    if (const auto why = NetLab::unavailable()) GTEST_SKIP() << *why;
    std::vector<std::string> made;
    {
        NetLab lab;
        ASSERT_TRUE(lab.ready()) << lab.problem();
        const auto machine = lab.add_machine("10.77.2.2/24");
        ASSERT_TRUE(machine) << lab.problem();
        unsigned eth0 = 0, lo = 0;
        ASSERT_TRUE(lab.run_in(*machine, [&] {
            eth0 = ::if_nametoindex("eth0");
            lo = ::if_nametoindex("lo");
        }));
        EXPECT_NE(eth0, 0u);
        EXPECT_NE(lo, 0u);
        EXPECT_FALSE(lab.add_machine("not an address")) << "a bad address fails the step";
        EXPECT_NE(lab.problem().find("ip -n"), std::string::npos) << lab.problem();
        EXPECT_FALSE(lab.add_machine("10.77.2.3/24")) << "nothing more once a step failed";
        made = lab.namespaces();
        ASSERT_EQ(made.size(), 3u);
        for (const std::string& ns : made) EXPECT_TRUE(exists(ns)) << ns;
        EXPECT_FALSE(lab.run_in("no-such-namespace", [] {}));
    }
    for (const std::string& ns : made) EXPECT_FALSE(exists(ns)) << ns;
}

}  // namespace net_lab_test
}  // namespace gw::test
