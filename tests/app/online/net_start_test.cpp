// Starting a network match from the command line against a scripted session:
// the host's port, level and match settings from its arguments and the
// environment, the seed, the dialled address, the lines, and failures that
// never stop the start-up (also in the real program, whose sessions cannot
// be made yet).
#include "app/online/net_start.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "app/entry/startup_services.hpp"
#include "support/app/built_programs.hpp"
#include "support/app/demo_disc.hpp"
#include "support/net/loopback_kit.hpp"
#include "support/net/scripted_session.hpp"
#include "support/scoped_variable.hpp"
#include "support/temp_dir.hpp"

namespace gw::app {
namespace net_start_test {

using test::ScopedVariable;
using test::ScriptedSession;

// Every switch the host reads, cleared for the test.
struct ClearNetSwitches {
    ScopedVariable time{"GW_NET_TIME", nullptr}, frags{"GW_NET_FRAGS", nullptr}, bots{"GW_NET_BOTS", nullptr};
    ScopedVariable scenario{"GW_NET_SCENARIO", nullptr}, teams{"GW_NET_TEAMS", nullptr};
    ScopedVariable ff{"GW_NET_FF", nullptr}, guns{"GW_NET_GUNS", nullptr}, wset{"GW_NET_WSET", nullptr};
};

struct StartKit {
    StartKit() {
        auto [sh, raw] = ScriptedSession::make();
        shared = sh;
        s = raw;
        app.session_factory = [this](std::uint16_t port) -> std::expected<net::SharedSession, std::string> {
            bind_ports.push_back(port);
            return shared;
        };
    }
    App app;
    net::SharedSession shared;
    ScriptedSession* s = nullptr;
    std::vector<std::uint16_t> bind_ports;
};

std::vector<std::string> args_of(std::vector<std::string> rest) {
    rest.insert(rest.begin(), "disc.iso");
    return rest;
}

TEST(NetHost, PortAndLevelFromTheArguments) {
    ClearNetSwitches clear;
    struct Row {
        std::vector<std::string> args;
        std::uint16_t port;
        std::uint32_t level;
    };
    for (const Row& r : {
             Row{{"--net-host"}, 27420, 0x07000023},
             Row{{"--net-host", "7777", "07000024"}, 7777, 0x07000024},
             Row{{"--net-host", "+7777", "0x07000024"}, 7777, 0x07000024},
             // A level id right after the option is a bad port; the level is the argument after it.
             Row{{"--net-host", "07000024"}, 27420, 0x07000023},
             Row{{"--net-host", "70000", "zz"}, 27420, 0x07000023},
             Row{{"--net-host", "--dev", "07000025"}, 27420, 0x07000025},
             Row{{"--net-host", "9", "7", "--net-host", "8"}, 9, 0x7},
         }) {
        SCOPED_TRACE(r.args[0] + (r.args.size() > 1 ? " " + r.args[1] : ""));
        StartKit k;
        k.s->listed_publicly = false;
        testing::internal::CaptureStderr();
        const auto session = net_host_from_args(k.app, args_of(r.args));
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  fmt::format("[net] hosting on udp/{}, arena {:08x} \u2014 waiting for a client\n", r.port, r.level));
        ASSERT_TRUE(session);
        EXPECT_EQ(*session, k.shared);
        EXPECT_EQ(k.app.match_session, k.shared);
        EXPECT_EQ(k.bind_ports, (std::vector<std::uint16_t>{0}));
        EXPECT_EQ(k.s->hosted, (std::vector<std::uint16_t>{r.port}));
        EXPECT_EQ(k.app.rejoin_target, (RejoinTarget{std::to_string(r.port), true}));
        ASSERT_TRUE(k.app.pending_match_start);
        EXPECT_EQ(k.app.pending_match_start->arena, r.level);
        EXPECT_EQ(k.app.pending_match_start->duration, 600);
        // Listed for LAN searches and the lobby service as the pages list a game.
        ASSERT_TRUE(k.s->listing);
        EXPECT_EQ(k.s->listing->game_name, "Player's game");
        EXPECT_EQ(k.s->listing->map, r.level);
        EXPECT_EQ(k.s->listing->scenario, 0u);
        EXPECT_EQ(k.s->listing->players, 1u);
        EXPECT_TRUE(k.s->listed_publicly);
    }
}

TEST(NetHost, WithoutTheOptionNothingHappens) {
    StartKit k;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(net_host_from_args(k.app, args_of({"--net-join"})));
    EXPECT_FALSE(net_join_from_args(k.app, args_of({"--net-host"})));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(k.bind_ports.empty());
}

TEST(NetHost, TheSwitchesChangeTheSettingsOnlyWhenTheyParse) {
    using Check = std::function<void(const mp::MatchStart&)>;
    struct Row {
        const char* name;
        const char* value;
        Check check;
    };
    for (const Row& r : {
             Row{"GW_NET_TIME", "-1", [](const mp::MatchStart& s) { EXPECT_EQ(s.duration, -1); }},
             Row{"GW_NET_TIME", "ten", [](const mp::MatchStart& s) { EXPECT_EQ(s.duration, 600); }},
             Row{"GW_NET_TIME", "\xFF", [](const mp::MatchStart& s) { EXPECT_EQ(s.duration, 600); }},
             Row{"GW_NET_FRAGS", "+25", [](const mp::MatchStart& s) { EXPECT_EQ(s.score_limit, 25); }},
             Row{"GW_NET_BOTS", "40", [](const mp::MatchStart& s) { EXPECT_EQ(s.bots, 15u); }},
             Row{"GW_NET_BOTS", "7", [](const mp::MatchStart& s) { EXPECT_EQ(s.bots, 7u); }},
             Row{"GW_NET_BOTS", "-3", [](const mp::MatchStart& s) { EXPECT_EQ(s.bots, 0u); }},
             Row{"GW_NET_SCENARIO", "0x20000400", [](const mp::MatchStart& s) { EXPECT_EQ(s.scenario, 0x20000400u); }},
             Row{"GW_NET_SCENARIO", "x", [](const mp::MatchStart& s) { EXPECT_EQ(s.scenario, 1u); }},
             Row{"GW_NET_TEAMS", "1,,x,0,1",
                 [](const mp::MatchStart& s) {
                     EXPECT_EQ(s.slots[0].team, 1u);
                     EXPECT_EQ(s.slots[1].team, 0u);
                     EXPECT_EQ(s.slots[2].team, 1u);
                     EXPECT_EQ(s.slots[3].team, 0u);
                 }},
             Row{"GW_NET_TEAMS", "1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1",
                 [](const mp::MatchStart& s) {
                     for (const mp::MatchSlot& slot : s.slots) EXPECT_EQ(slot.team, 1u);
                 }},
             Row{"GW_NET_FF", "1", [](const mp::MatchStart& s) { EXPECT_EQ(s.friendly_fire, 1u); }},
             Row{"GW_NET_GUNS", "2", [](const mp::MatchStart& s) { EXPECT_EQ(s.gun_turrets, 2u); }},
             Row{"GW_NET_WSET", "12", [](const mp::MatchStart& s) { EXPECT_EQ(s.weapon_set, 12u); }},
             Row{"GW_NET_WSET", "", [](const mp::MatchStart& s) { EXPECT_EQ(s.weapon_set, 0u); }},
         }) {
        SCOPED_TRACE(std::string(r.name) + "=" + r.value);
        ClearNetSwitches clear;
        ScopedVariable set(r.name, r.value);
        r.check(net_host_setup(0x07000023, 5));
    }
}

TEST(NetHost, TheSeedIsTheSubSecondNanosecondsAndNeverEven) {
    using std::chrono::system_clock;
    const system_clock::time_point epoch{};
    struct Row {
        system_clock::time_point at;
        std::uint32_t seed;
    };
    for (const Row& r : {
             Row{epoch - std::chrono::seconds(5), 1},
             Row{epoch, 1},
             Row{epoch + std::chrono::seconds(1) + std::chrono::microseconds(124), 124001},
             Row{epoch + std::chrono::seconds(1'700'000'000) + std::chrono::microseconds(999'999), 999'999'001},
         }) {
        EXPECT_EQ(net_match_seed(r.at), r.seed);
    }
    // Two starts in the same second.
    const auto second = epoch + std::chrono::seconds(1'700'000'000);
    EXPECT_NE(net_match_seed(second + std::chrono::microseconds(10)),
              net_match_seed(second + std::chrono::microseconds(20)));
}

TEST(NetJoin, TheAddressIsDialledAsGivenAndKeptTrimmed) {
    struct Row {
        std::vector<std::string> args;
        std::string dialled, kept;
    };
    for (const Row& r : {
             Row{{"--net-join"}, "127.0.0.1:27420", "127.0.0.1:27420"},
             Row{{"--net-join", "127.0.0.1:9000"}, "127.0.0.1:9000", "127.0.0.1:9000"},
             Row{{"--net-join", " 127.0.0.1:9001\t"}, " 127.0.0.1:9001\t", "127.0.0.1:9001"},
         }) {
        SCOPED_TRACE(r.dialled);
        StartKit k;
        testing::internal::CaptureStderr();
        const auto session = net_join_from_args(k.app, args_of(r.args));
        EXPECT_EQ(testing::internal::GetCapturedStderr(), fmt::format("[net] dialing {}\n", r.dialled));
        ASSERT_TRUE(session);
        EXPECT_EQ(k.app.match_session, k.shared);
        EXPECT_EQ(k.s->dialled, (std::vector<std::string>{r.dialled}));
        EXPECT_EQ(k.s->player_name, "Player");
        EXPECT_EQ(k.app.rejoin_target, (RejoinTarget{r.kept, false}));
        EXPECT_FALSE(k.app.pending_match_start);
    }
}

TEST(NetStart, FailuresArePrintedAndLeaveNoSession) {
    ClearNetSwitches clear;
    struct Row {
        const char* name;
        bool host;
        std::optional<std::string> bind_error, host_error, lookup_error;
        std::string line;
    };
    for (const Row& r : {
             Row{"host: bind", true, "no network", {}, {}, "[net] host failed: no network\n"},
             Row{"host: port",
                 true,
                 {},
                 "bind 0.0.0.0:27420: address in use",
                 {},
                 "[net] host failed: bind 0.0.0.0:27420: address in use\n"},
             Row{"join: bind", false, "no network", {}, {}, "[net] join failed: no network\n"},
             Row{"join: dial", false, {}, {}, "no route", "[net] join failed: no route\n"},
         }) {
        SCOPED_TRACE(r.name);
        StartKit k;
        if (r.bind_error)
            k.app.session_factory = [&r](std::uint16_t) -> std::expected<net::SharedSession, std::string> {
                return std::unexpected(*r.bind_error);
            };
        k.s->host_error = r.host_error;
        k.s->lookup_error = r.lookup_error;
        testing::internal::CaptureStderr();
        const auto session = r.host ? net_host_from_args(k.app, args_of({"--net-host"}))
                                    : net_join_from_args(k.app, args_of({"--net-join"}));
        EXPECT_EQ(testing::internal::GetCapturedStderr(), r.line);
        EXPECT_FALSE(session);
        EXPECT_FALSE(k.app.match_session);
        EXPECT_FALSE(k.app.rejoin_target);
    }
}

TEST(NetStart, TheBuiltInSessionsHostAndDialForReal) {
    const std::uint16_t port = test::free_loopback_port();
    App app;
    testing::internal::CaptureStderr();
    const auto hosted = net_host_from_args(app, args_of({"--net-host", fmt::format("{}", port)}));
    ASSERT_TRUE(hosted);
    EXPECT_TRUE((*hosted)->borrow()->hosting());
    const auto joined = net_join_from_args(app, args_of({"--net-join", fmt::format("127.0.0.1:{}", port)}));
    ASSERT_TRUE(joined);
    EXPECT_FALSE((*joined)->borrow()->hosting());
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              fmt::format("[net] hosting on udp/{}, arena 07000023 \u2014 waiting for a client\n"
                          "[net] dialing 127.0.0.1:{}\n",
                          port, port));
}

TEST(NetStart, TheProgramPrintsTheFailuresAndKeepsStarting) {
    test::TempDir dir;
    const std::string iso = test::write_demo_disc(dir).string();
    std::filesystem::create_directories(dir.path() / "tmp");
    // The port is held, so hosting on it fails; the join target is no address.
    const test::HeldLoopbackPort held;
    const std::string line =
        "env -u DISPLAY -u WAYLAND_DISPLAY -u GW_ISO GW_CONFIG_DIR=" + test::quoted(dir.path() / "cfg") +
        " TMPDIR=" + test::quoted(dir.path() / "tmp") + " " + test::quoted(test::GAME_PROGRAM) + " --game " +
        test::quoted(iso) + fmt::format(" 07000001 --net-host {} --net-join 1.2.3 2>", held.port()) +
        test::quoted(dir.path() / "err.txt");
    int status = -1;
    (void)test::run_command(line, &status);
    const std::vector<std::uint8_t> bytes = test::read_bytes(dir.path() / "err.txt");
    const std::string err(bytes.begin(), bytes.end());
    const std::size_t host = err.find(fmt::format("[net] host failed: bind {}: ", held.port()));
    const std::size_t join = err.find("[net] join failed: Malformed\n");
    ASSERT_NE(host, std::string::npos) << err;
    ASSERT_NE(join, std::string::npos) << err;
    EXPECT_LT(host, join);
    // Without a display the start-up goes on until the game window would open.
    EXPECT_NE(err.find("create window: ", join), std::string::npos) << err;
}

}  // namespace net_start_test
}  // namespace gw::app
