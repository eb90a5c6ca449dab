// The network settings as this machine gives them to a session: the GW_
// variables and "net.txt" of a private configuration folder.
#include "app/online/net_settings.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/net/scripted_session.hpp"
#include "support/scoped_variable.hpp"
#include "support/temp_dir.hpp"

namespace gw::app {
namespace net_settings_test {

// A private configuration folder and none of the four variables.
struct Machine {
    test::TempDir dir;
    test::ScopedVariable config{"GW_CONFIG_DIR", dir.path().c_str()};
    test::ScopedVariable no_reach{"GW_NO_REACH", nullptr};
    test::ScopedVariable stun{"GW_STUN", nullptr};
    test::ScopedVariable server{"GW_LOBBY_SERVER", nullptr};
    test::ScopedVariable service{"GW_LOBBY_SERVICE", nullptr};
};

TEST(LoadNetSettings, ReadsNetTxtOfTheConfigurationFolder) {
    const Machine machine;
    machine.dir.write_text("net.txt", "# lobby\r\nlobby_server = \"10.77.1.1\"\r\nlobby_service = https://x.test\r\n");
    auto [shared, session] = test::ScriptedSession::make();
    session->service = "https://earlier.test";
    load_net_settings(shared);
    ASSERT_TRUE(session->traversal);
    EXPECT_EQ(session->traversal->lobby_server, platform::SocketAddress::from_ipv4({10, 77, 1, 1}, 27500));
    EXPECT_EQ(session->service, std::nullopt) << "a lobby server leaves no lobby service";

    // GW_NO_REACH keeps the traversal settings the session had; the service is replaced.
    const test::ScopedVariable off("GW_NO_REACH", "");
    const test::ScopedVariable typed("GW_LOBBY_SERVICE", " https://y.test ");
    load_net_settings(shared);
    ASSERT_TRUE(session->traversal);
    EXPECT_TRUE(session->traversal->lobby_server);
    EXPECT_EQ(session->service, "https://y.test");
}

TEST(LoadNetSettings, WithoutAnythingSetAsksNoOutsideHost) {
    const Machine machine;
    // A net.txt that is a folder cannot be read: a file without keys.
    std::filesystem::create_directory(machine.dir.path() / "net.txt");
    auto [shared, session] = test::ScriptedSession::make();
    load_net_settings(shared);
    ASSERT_TRUE(session->traversal);
    EXPECT_TRUE(session->traversal->stun_servers.empty());
    EXPECT_FALSE(session->traversal->lobby_server);
    EXPECT_EQ(session->service, std::nullopt);
}

}  // namespace net_settings_test
}  // namespace gw::app
