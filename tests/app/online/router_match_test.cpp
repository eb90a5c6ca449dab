// A match hosted behind a home router, all in test namespaces: the host
// 10.77.1.2 and another machine 10.77.1.3 on the lan, the router 10.77.1.1 /
// 10.77.2.1 masquerading the lan with the scripted gateway granting port
// forwards, and a friend outside at 10.77.2.2. Each game is the real
// program on the demo disc, on a virtual display of its own inside its
// machine, with private settings and no STUN servers. The host shows a join
// code for the router's outside address, the friend joins with it through
// the router and both play in step; a LAN search from the other lan machine
// finds the game and joins it by its address.
#include <signal.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "net/join_code.hpp"
#include "platform/process.hpp"
#include "support/app/built_programs.hpp"
#include "support/app/demo_disc.hpp"
#include "support/app/game_process_kit.hpp"
#include "support/net/fake_gateway_kit.hpp"
#include "support/temp_dir.hpp"

namespace gw::app {
namespace router_match_test {

using test::GameProcess;
using test::wait_for_all;

// The 19-character code follows this on the host's advice line.
constexpr std::string_view UPNP_LINE = "[net] Internet: open (UPnP) | code ";
constexpr std::string_view NATPMP_LINE = "[net] Internet: open (NAT-PMP) | code ";

class RouterMatch : public ::testing::Test {
protected:
    void SetUp() override {
        if (const auto why = test::RouterLab::unavailable()) GTEST_SKIP() << *why;
        for (const char* program : {"nft", "sysctl", "xvfb-run", "Xvfb", "xauth", "python3"})
            if (!platform::find_program(program))
                GTEST_SKIP() << program << " is not installed (tools/setup installs it)";
        ip_ = platform::find_program("ip")->string();
        ASSERT_TRUE(lab_.ready()) << lab_.problem();
        const auto wan = lab_.add_wan_machine();
        const auto other = lab_.add_lan_machine("10.77.1.3/24");
        ASSERT_TRUE(wan && other) << lab_.problem();
        wan_ = *wan;
        other_ = *other;
        const auto failed = lab_.masquerade();
        ASSERT_FALSE(failed) << *failed;
        iso_ = test::write_demo_disc(dir_).string();
    }

    // The scripted gateway on the router, giving the router's outside
    // address (the later --outside wins over the kit's own).
    void start_gateway(const std::vector<std::string>& options = {}) {
        std::vector<std::string> args{"--outside", "10.77.2.1"};
        args.insert(args.end(), options.begin(), options.end());
        gateway_.emplace(lab_, args);
        ASSERT_TRUE(gateway_->ready()) << gateway_->problem();
    }

    // The program in machine `ns` under a virtual display of its own, with
    // its settings and temporary folders under `name`.
    std::unique_ptr<GameProcess> game(const std::string& ns, const std::string& name,
                                      const std::vector<std::string>& args) {
        // The display's key file is ours, so nothing of it outlives the test.
        const std::string auth = (dir_.path() / (name + ".auth")).string();
        std::vector<std::string> argv{
            ip_,
            "netns",
            "exec",
            ns,
            "xvfb-run",
            "-a",
            "-f",
            auth,
            "-s",
            "-screen 0 1280x1024x24 -nolisten tcp",
            test::GAME_PROGRAM,
            "--game",
            iso_,
        };
        argv.insert(argv.end(), args.begin(), args.end());
        return std::make_unique<GameProcess>(argv, test::game_env("", dir_.path() / name, {"GW_STUN="}),
                                             dir_.path() / (name + ".txt"));
    }

    std::unique_ptr<GameProcess> host(std::string_view port) {
        return game(lab_.lan(), "host", {"--net-host", std::string(port), "07000021"});
    }

    // The code on the host's first advice line that begins with `line`, once
    // it shows (at most 60 s); empty when it never did.
    static std::string advice_code(const GameProcess& host, std::string_view line) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < deadline) {
            const std::string err = host.err();
            if (const std::size_t at = err.find(line); at != std::string::npos) {
                const std::size_t end = err.find('\n', at);
                if (end != std::string::npos) return err.substr(at + line.size(), 19);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return {};
    }

    // mpnet_peer in machine `ns` with `args`; its output goes to `log`.
    std::optional<platform::ChildProcess> peer(const std::string& ns, const std::vector<std::string>& args,
                                               const std::filesystem::path& log) {
        platform::ChildSpec spec;
        spec.program = test::MPNET_PEER_PROGRAM;
        spec.args = args;
        spec.log = log;
        auto child = lab_.lab().spawn_in(ns, spec);
        if (!child) return std::nullopt;
        return std::move(*child);
    }

    test::RouterLab lab_;
    test::TempDir dir_;
    std::optional<test::FakeGateway> gateway_;
    std::string ip_, wan_, other_, iso_;
};

// The code's address and port as "a.b.c.d:port", or the reason it is no code.
std::string code_target(const std::string& code) {
    const auto decoded = net::decode_join_code(code);
    if (!decoded) return "not a join code: " + net::join_code_error_text(decoded.error());
    const auto& a = decoded->address;
    return fmt::format("{}.{}.{}.{}:{}", a[0], a[1], a[2], a[3], decoded->port);
}

TEST_F(RouterMatch, AFriendOutsideJoinsTheUpnpForwardedHostWithItsCodeAndTheyPlayInStep) {
    start_gateway();
    if (HasFatalFailure()) return;
    const auto hosting = host("27500");
    const std::string code = advice_code(*hosting, UPNP_LINE);
    ASSERT_EQ(code.size(), 19u) << hosting->err();
    EXPECT_EQ(code_target(code), "10.77.2.1:27500");

    const auto joiner = game(wan_, "friend", {"--net-join", code});
    const std::vector<std::string> started =
        wait_for_all({joiner.get()}, "[net] match starting: arena ", std::chrono::seconds(60));
    ASSERT_NE(started[0].find("[net] match starting: arena "), std::string::npos) << started[0];
    // Ten seconds of match time on both, with no state desync on either.
    const std::string tick_600 = "[netrate] tick 600 ";
    const std::vector<std::string> played =
        wait_for_all({hosting.get(), joiner.get()}, tick_600, std::chrono::seconds(60));
    EXPECT_NE(played[0].find("[net] agent 1 joined\n"), std::string::npos) << played[0];
    for (const std::string& err : played) {
        EXPECT_NE(err.find(tick_600), std::string::npos) << err;
        EXPECT_EQ(err.find("state desync"), std::string::npos) << err;
    }
}

TEST_F(RouterMatch, AHostWhoseRouterGrantsNatPmpOnlyShowsItsCode) {
    start_gateway({"--mode", "silent"});
    if (HasFatalFailure()) return;
    const auto hosting = host("27500");
    const std::string code = advice_code(*hosting, NATPMP_LINE);
    ASSERT_EQ(code.size(), 19u) << hosting->err();
    EXPECT_EQ(code_target(code), "10.77.2.1:27500");
}

TEST_F(RouterMatch, AnotherLanMachineFindsTheGameBySearchAndJoinsItByItsAddress) {
    start_gateway();
    if (HasFatalFailure()) return;
    // A search asks the four LAN ports only, so the host keeps to the first.
    const auto hosting = host("27420");
    const std::vector<std::string> up =
        wait_for_all({hosting.get()}, "[net] hosting on udp/27420", std::chrono::seconds(60));
    ASSERT_NE(up[0].find("[net] hosting on udp/27420"), std::string::npos) << up[0];

    const std::filesystem::path search_log = dir_.path() / "search.txt";
    std::optional<platform::ChildProcess> search = peer(other_, {"--search", "--seconds", "3"}, search_log);
    ASSERT_TRUE(search) << "mpnet_peer did not start";
    (void)search->wait();
    const std::string found = test::read_text_if_any(search_log);
    EXPECT_NE(found.find("found Player's game at 10.77.1.2:27420\n"), std::string::npos) << found;

    const std::filesystem::path join_log = dir_.path() / "join.txt";
    std::optional<platform::ChildProcess> join =
        peer(other_, {"--join", "10.77.1.2:27420", "--seconds", "20"}, join_log);
    ASSERT_TRUE(join) << "mpnet_peer did not start";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (test::read_text_if_any(join_log).find("phase 3\n") == std::string::npos &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const std::string joined = test::read_text_if_any(join_log);
    ::kill(join->pid(), SIGTERM);
    (void)join->wait();
    EXPECT_NE(joined.find("phase 3\n"), std::string::npos) << joined << "\nhost:\n" << hosting->err();
    EXPECT_NE(hosting->err().find("[net] agent 1 joined\n"), std::string::npos) << hosting->err();
}

}  // namespace router_match_test
}  // namespace gw::app
