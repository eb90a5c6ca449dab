// Real game processes play a match over loopback on the demo disc's arena:
// one hosts with --net-host, the others join with --net-join, each on the
// virtual display with a private settings folder and temporary folder (a
// joiner may name the host by short code, found on a lobby server). The
// tests wait for the ticks they name, end the processes by their ids, and
// hold the state each logged per frame to be the same on every machine: a
// host and a joiner, a third player joining the running match, a joiner
// knocked out of step and repaired, a host no resync can repair, and a host
// that quits or dies under its joiner.
#include <signal.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <optional>
#include <utility>
#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "app/reports/desync.hpp"
#include "app/reports/match_log.hpp"
#include "app/reports/report_archive.hpp"
#include "core/zip.hpp"
#include "game/sim/component_hashes.hpp"
#include "platform/process.hpp"
#include "support/app/built_programs.hpp"
#include "support/app/demo_disc.hpp"
#include "support/app/game_process_kit.hpp"
#include "support/app/game_run.hpp"
#include "support/net/lobby_server_kit.hpp"
#include "support/net/loopback_kit.hpp"
#include "support/net/net_lab.hpp"
#include "support/platform/xvfb.hpp"
#include "support/temp_dir.hpp"

namespace gw::app {
namespace net_match_test {

using test::game_env;
using test::GameProcess;
using test::wait_for_all;

// The "[net] match starting" line, which names the seed both must share.
std::string match_line(const std::string& err) {
    const std::size_t at = err.find("[net] match starting: ");
    if (at == std::string::npos) return {};
    return err.substr(at, err.find('\n', at) - at);
}

// Every "[hashdbg]" line of the log by its frame: the frame's line and the
// one after it that belongs to it.
std::map<std::string, std::string> hashdbg_frames(const std::string& err) {
    std::map<std::string, std::string> frames;
    const std::string tag = "[hashdbg] frame ";
    std::string current;
    std::size_t at = 0;
    while (at < err.size()) {
        const std::size_t end = std::min(err.find('\n', at), err.size());
        const std::string line = err.substr(at, end - at);
        at = end + 1;
        if (line.starts_with(tag)) {
            current = line.substr(tag.size(), line.find(' ', tag.size()) - tag.size());
            frames[current] = line;
        } else if (line.starts_with("[hashdbg]") && !current.empty()) {
            frames[current] += "\n" + line;
        }
    }
    return frames;
}

// Waits (no fixed sleep beyond the polling step) until `done` holds for both
// logs or the deadline passes; the logs as they stood last.
template <class Done>
std::pair<std::string, std::string> wait_for(const GameProcess& host, const GameProcess& joiner, Done done,
                                             std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::string host_err, joiner_err;
    while (std::chrono::steady_clock::now() < deadline) {
        host_err = host.err();
        joiner_err = joiner.err();
        if (done(host_err, joiner_err)) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return {host_err, joiner_err};
}

// The archive path of a "[net] … saved: <path> (finish it …" line.
std::optional<std::filesystem::path> saved_report(const std::string& err) {
    const std::string tag = " saved: ";
    const std::size_t at = err.find(tag);
    if (at == std::string::npos) return std::nullopt;
    const std::size_t end = err.find(" (finish it", at);
    if (end == std::string::npos) return std::nullopt;
    return std::filesystem::path(err.substr(at + tag.size(), end - at - tag.size()));
}

// A host on a free loopback port and a joiner dialing it, on the demo disc's
// arena, each with its own settings and temporary folders under `dir`.
struct TwoGames {
    std::string iso;
    std::uint16_t port = test::free_loopback_port();
    GameProcess host;
    GameProcess joiner;
    TwoGames(const std::string& display, const test::TempDir& dir, const std::vector<std::string>& host_env = {},
             const std::vector<std::string>& joiner_env = {})
        : iso(test::write_demo_disc(dir).string()),
          host({test::GAME_PROGRAM, "--game", iso, "07000021", "--net-host", fmt::format("{}", port), "07000021"},
               game_env(display, dir.path() / "host", host_env), dir.path() / "host.txt"),
          joiner({test::GAME_PROGRAM, "--game", iso, "07000001", "--net-join", fmt::format("127.0.0.1:{}", port)},
                 game_env(display, dir.path() / "joiner", joiner_env), dir.path() / "joiner.txt") {}
};

TEST(NetMatch, AHostAndAJoinerPlayTheDemoArenaInLockstepOverLoopback) {
    const auto display = test::virtual_display();
    if (!display) GTEST_SKIP() << "no virtual display: " << display.error();
    test::TempDir dir;
    const std::string tick_600 = "[netrate] tick 600 ";
    TwoGames games(*display, dir);
    const std::uint16_t port = games.port;
    const auto [host_err, joiner_err] = wait_for(
        games.host, games.joiner,
        [&](const std::string& h, const std::string& j) {
            return h.find(tick_600) != std::string::npos && j.find(tick_600) != std::string::npos;
        },
        std::chrono::seconds(120));
    ASSERT_NE(host_err.find(tick_600), std::string::npos) << host_err;
    ASSERT_NE(joiner_err.find(tick_600), std::string::npos) << joiner_err;
    EXPECT_NE(host_err.find(fmt::format("[net] hosting on udp/{}, arena 07000021", port)), std::string::npos);
    EXPECT_NE(host_err.find("[net] agent 1 joined\n"), std::string::npos) << host_err;
    EXPECT_NE(joiner_err.find(fmt::format("[net] dialing 127.0.0.1:{}\n", port)), std::string::npos);
    EXPECT_FALSE(match_line(host_err).empty());
    EXPECT_EQ(match_line(host_err), match_line(joiner_err));
    // The frames both logged show the same state on both machines.
    const std::map<std::string, std::string> host_frames = hashdbg_frames(host_err);
    const std::map<std::string, std::string> joiner_frames = hashdbg_frames(joiner_err);
    std::size_t shared = 0;
    for (const auto& [frame, lines] : host_frames) {
        const auto other = joiner_frames.find(frame);
        if (other == joiner_frames.end()) continue;
        ++shared;
        // The first frame that differs says where the two parted; the later ones follow from it.
        if (lines != other->second) {
            ADD_FAILURE() << "frame " << frame << " differs:\nhost:   " << lines << "\njoiner: " << other->second;
            break;
        }
    }
    EXPECT_GT(shared, 0u);
    EXPECT_EQ(host_err.find("[net] state desync"), std::string::npos);
    EXPECT_EQ(joiner_err.find("[net] state desync"), std::string::npos);
    EXPECT_EQ(host_err.find("timed out"), std::string::npos) << host_err;
    EXPECT_EQ(joiner_err.find("Lost the connection"), std::string::npos);
}

// The first frame two logs both hold with different state, or none.
std::optional<std::string> first_differing_frame(const std::string& a, const std::string& b, std::size_t& shared) {
    const std::map<std::string, std::string> b_frames = hashdbg_frames(b);
    for (const auto& [frame, lines] : hashdbg_frames(a)) {
        const auto other = b_frames.find(frame);
        if (other == b_frames.end()) continue;
        ++shared;
        if (lines != other->second) return "frame " + frame + ":\n" + lines + "\n" + other->second;
    }
    return std::nullopt;
}

// The joiner types the host's short code: the lobby server of
// lobby_server.py, seeded with the code, names the host's address, and the
// match plays as it does when dialled by address. The joiner's settings are
// its own net.txt naming the server; the host asks nothing of its router.
TEST(NetMatch, AJoinerWithAShortCodeFindsTheHostOnTheLobbyServerAndPlays) {
    const auto display = test::virtual_display();
    if (!display) GTEST_SKIP() << "no virtual display: " << display.error();
    if (!test::have_program("python3")) GTEST_SKIP() << "python3 is not installed";
    test::TempDir dir;
    const std::string iso = test::write_demo_disc(dir).string();
    const std::uint16_t port = test::free_loopback_port();
    test::LobbyServerProcess server({"--seed", fmt::format("K7P9=127.0.0.1:{}", port)});
    ASSERT_TRUE(server.ready()) << server.problem();
    dir.write_text("joiner/cfg/net.txt", fmt::format("lobby_server = \"127.0.0.1:{}\"\n", server.address().port()));
    GameProcess host({test::GAME_PROGRAM, "--game", iso, "07000021", "--net-host", fmt::format("{}", port), "07000021"},
                     game_env(*display, dir.path() / "host", {"GW_NO_REACH=1"}), dir.path() / "host.txt");
    GameProcess joiner({test::GAME_PROGRAM, "--game", iso, "07000001", "--net-join", "K7P9"},
                       game_env(*display, dir.path() / "joiner"), dir.path() / "joiner.txt");
    const std::string tick_300 = "[netrate] tick 300 ";
    const auto [host_err, joiner_err] = wait_for(
        host, joiner,
        [&](const std::string& h, const std::string& j) {
            return h.find(tick_300) != std::string::npos && j.find(tick_300) != std::string::npos;
        },
        std::chrono::seconds(120));
    ASSERT_NE(joiner_err.find(tick_300), std::string::npos) << joiner_err;
    ASSERT_NE(host_err.find(tick_300), std::string::npos) << host_err;
    EXPECT_NE(joiner_err.find(fmt::format("[net] code K7P9: the server knows 127.0.0.1:{}\n", port)),
              std::string::npos)
        << joiner_err;
    EXPECT_EQ(server.wait_received("GWDS", 1), 1u);
    EXPECT_FALSE(match_line(host_err).empty());
    EXPECT_EQ(match_line(host_err), match_line(joiner_err));
    std::size_t shared = 0;
    if (const std::optional<std::string> differs = first_differing_frame(host_err, joiner_err, shared))
        ADD_FAILURE() << "host and joiner differ at " << *differs;
    EXPECT_GT(shared, 0u);
}

TEST(NetMatch, AThirdPlayerJoinsTheRunningMatchReplaysItsLogAndPlaysOnInStep) {
    const auto display = test::virtual_display();
    if (!display) GTEST_SKIP() << "no virtual display: " << display.error();
    test::TempDir dir;
    TwoGames games(*display, dir);
    const std::vector<std::string> started = wait_for_all({&games.host}, "[netrate] tick 300 ", std::chrono::seconds(120));
    ASSERT_NE(started[0].find("[netrate] tick 300 "), std::string::npos) << started[0];
    GameProcess late(
        {test::GAME_PROGRAM, "--game", games.iso, "07000001", "--net-join", fmt::format("127.0.0.1:{}", games.port)},
        game_env(*display, dir.path() / "late"), dir.path() / "late.txt");
    const std::string tick_900 = "[netrate] tick 900 ";
    const std::vector<std::string> errs =
        wait_for_all({&games.host, &games.joiner, &late}, tick_900, std::chrono::seconds(180));
    const std::array<const char*, 3> names{"host", "joiner", "late joiner"};
    for (std::size_t i = 0; i < errs.size(); ++i) {
        EXPECT_NE(errs[i].find(tick_900), std::string::npos) << names[i] << ":\n" << errs[i];
        EXPECT_EQ(errs[i].find("[net] state desync"), std::string::npos) << names[i] << ":\n" << errs[i];
    }
    EXPECT_NE(errs[2].find("[net] late join: replay verified at tick "), std::string::npos) << errs[2];
    EXPECT_NE(errs[2].find("[net] late join: playing slot 2 from tick "), std::string::npos) << errs[2];
    std::size_t shared = 0;
    for (const auto& [a, b] : {std::pair{0, 1}, std::pair{0, 2}, std::pair{1, 2}})
        if (const std::optional<std::string> differs = first_differing_frame(errs[a], errs[b], shared))
            ADD_FAILURE() << names[a] << " and " << names[b] << " differ at " << *differs;
    EXPECT_GT(shared, 0u);
}

// A joiner knocked out of step is found at the next hashed tick and repaired
// by replaying the host's log, then plays on.
TEST(NetMatch, APerturbedJoinerIsRepairedByTheReplayOfTheHostsLog) {
    const auto display = test::virtual_display();
    if (!display) GTEST_SKIP() << "no virtual display: " << display.error();
    test::TempDir dir;
    TwoGames games(*display, dir, {}, {"GW_NET_PERTURB_AT=450"});
    const std::vector<std::string> errs =
        wait_for_all({&games.joiner}, "(resync complete)", std::chrono::seconds(180));
    const std::string& joiner = errs[0];
    ASSERT_NE(joiner.find("(resync complete)"), std::string::npos) << joiner;
    const std::string tag = "[net] state desync at tick ";
    const std::size_t at = joiner.find(tag);
    ASSERT_NE(at, std::string::npos) << joiner;
    const unsigned long tick = std::stoul(joiner.substr(at + tag.size()));
    // The session compares every 15th tick: the first compared at or after the knock.
    EXPECT_GE(tick, 450u);
    EXPECT_LE(tick, 465u);
    EXPECT_LT(at, joiner.find("(resync complete)"));
    // A repaired desync files nothing: neither side saves a report in the
    // seconds after, longer than the report exchange's own time-out.
    const auto [host_after, joiner_after] = wait_for(
        games.host, games.joiner,
        [](const std::string& h, const std::string& j) { return saved_report(h) || saved_report(j); },
        std::chrono::seconds(5));
    EXPECT_FALSE(saved_report(host_after)) << host_after;
    EXPECT_FALSE(saved_report(joiner_after)) << joiner_after;
}

TEST(NetMatch, APerturbedHostThatNoResyncRepairsFilesADesyncReport) {
    const auto display = test::virtual_display();
    if (!display) GTEST_SKIP() << "no virtual display: " << display.error();
    test::TempDir dir;
    const std::vector<std::string> no_open{"GW_BUG_REPORT_NO_OPEN=1"};
    std::vector<std::string> perturbed = no_open;
    perturbed.push_back("GW_NET_PERTURB_AT=600");
    TwoGames games(*display, dir, perturbed, no_open);
    const std::string returned = "\nReturning to the lobby\n";
    const auto [host_err, joiner_err] = wait_for(
        games.host, games.joiner,
        [&](const std::string& h, const std::string& j) {
            return h.find(returned) != std::string::npos && j.find(returned) != std::string::npos;
        },
        std::chrono::seconds(150));
    const std::optional<std::filesystem::path> path = saved_report(host_err);
    ASSERT_TRUE(path) << "host:\n" << host_err << "\njoiner:\n" << joiner_err;
    // The joiner saw the same desync and asked for the host's log first.
    EXPECT_NE(joiner_err.find("[net] state desync at tick "), std::string::npos) << joiner_err;
    // Each machine files its own report before either leaves, and each goes
    // back to the lobby once, with its report's line as the notice: the
    // first to file waits for the other, whose report needs its answers.
    for (const std::string* err : {&host_err, &joiner_err}) {
        const std::optional<std::filesystem::path> saved = saved_report(*err);
        ASSERT_TRUE(saved) << *err;
        const std::size_t line = err->find("[net] desync at tick ");
        ASSERT_NE(line, std::string::npos) << *err;
        const std::string report_line = err->substr(line + 6, err->find('\n', line) - line - 6);
        const std::string back = fmt::format("[net] State desync at tick {}\n{}\nReturning to the lobby\n",
                                             report_line.substr(15, report_line.find(' ', 15) - 15), report_line);
        EXPECT_TRUE(test::holds(*err, back)) << back << "\n" << *err;
        EXPECT_EQ(err->find(returned), err->rfind(returned)) << *err;
        EXPECT_EQ(err->find("The host left the match"), std::string::npos) << *err;
    }

    const std::vector<std::uint8_t> bytes = test::read_bytes(*path);
    const auto entries = read_stored_zip(bytes);
    ASSERT_TRUE(entries) << entries.error();
    std::map<std::string, std::vector<std::uint8_t>> by_name;
    for (const ZipEntry& e : *entries) by_name[e.name] = e.data;
    for (const char* name : {"report.txt", "components.txt", "hash-history.txt", "match-settings.bin", "match-log.bin"})
        EXPECT_TRUE(by_name.contains(name)) << name;
    const std::string report(by_name["report.txt"].begin(), by_name["report.txt"].end());
    EXPECT_EQ(report_field(report, "kind"), "desync") << report;
    const std::optional<std::string> tick = report_field(report, "desync_tick");
    ASSERT_TRUE(tick) << report;
    EXPECT_GE(std::stoul(*tick), 600u);
    EXPECT_EQ(report_field(report, "first_component"), "bodies") << report;
    EXPECT_EQ(by_name["match-settings.bin"].size(), 632u);
    const std::size_t log_size = by_name["match-log.bin"].size();
    EXPECT_EQ((log_size - 8) % 448, 0u) << log_size;
    if (test::have_program("unzip")) {
        int status = -1;
        const std::string tested = test::run_command("unzip -t " + test::quoted(*path) + " 2>&1", &status);
        EXPECT_EQ(status, 0) << tested;
    }

    // The report replayed by a process of its own: the honest replay of the
    // host's log leaves the host's perturbed hashes where the report says.
    const test::GameRun replayed =
        test::run_game(test::GAME_PROGRAM, dir, {"--bug-replay", path->string()}, "GW_ISO=" + test::quoted(games.iso));
    ASSERT_EQ(replayed.status, 0) << replayed.err;
    const std::optional<std::string> component = report_field(report, "first_component");
    ASSERT_TRUE(component);
    // The replay compares every tick, the peers' exchange only some: the
    // first tick it names lies between the perturbed tick and the one the
    // exchange noticed, and its component is the one the exchange named.
    const std::string first = "\nFIRST DIFFERENCE: tick ";
    const std::size_t named = replayed.out.find(first);
    ASSERT_NE(named, std::string::npos) << replayed.out;
    std::size_t index_at = 0;
    const unsigned long differing = std::stoul(replayed.out.substr(named + first.size()), &index_at);
    EXPECT_GE(differing, 600u) << replayed.out;
    EXPECT_LE(differing, std::stoul(*tick)) << replayed.out;
    const std::string component_word = " component ";
    const std::size_t index = std::stoul(replayed.out.substr(named + first.size() + index_at + component_word.size()));
    ASSERT_LT(index, sim::COMPONENT_NAMES.size()) << replayed.out;
    EXPECT_EQ(sim::COMPONENT_NAMES[index], *component) << replayed.out;
    EXPECT_TRUE(test::holds(replayed.out, fmt::format("\nthe report recorded: first diverging component {} at tick {}\n",
                                                      *component, *tick)))
        << replayed.out;
    // Every history row inside the log's ticks was compared.
    const std::string history(by_name["hash-history.txt"].begin(), by_name["hash-history.txt"].end());
    const auto log = read_match_log(by_name["match-log.bin"]);
    ASSERT_TRUE(log) << log.error();
    std::size_t inside = 0;
    for (const HashRow& row : parse_hash_history(history))
        if (row.tick - log->first_tick < log->rows.size()) ++inside;
    EXPECT_TRUE(test::holds(replayed.out, fmt::format("\nthe replay covered {} recorded ticks\n", inside))) << replayed.out;
}

// A match broken on one side: the host quits (the signal closes its window,
// and its session says goodbye) or dies outright (nothing more is heard of
// it). The joiner goes back to the lobby once, with the reason, and reloads
// its settings there.
TEST(NetMatch, AJoinerWhoseHostQuitsOrDiesReturnsToTheLobbyWithTheReason) {
    const auto display = test::virtual_display();
    if (!display) GTEST_SKIP() << "no virtual display: " << display.error();
    struct Row {
        const char* what;
        int signal;
        const char* line;
    };
    for (const Row& r : {Row{"the host quits", SIGTERM, "[net] The host left the match\n"},
                         Row{"the host dies", SIGKILL, "[net] Lost the connection to the host\n"}}) {
        SCOPED_TRACE(r.what);
        test::TempDir dir;
        TwoGames games(*display, dir);
        const std::string tick_300 = "[netrate] tick 300 ";
        const std::vector<std::string> started =
            wait_for_all({&games.host, &games.joiner}, tick_300, std::chrono::seconds(120));
        ASSERT_NE(started[1].find(tick_300), std::string::npos) << started[1];
        games.host.signal(r.signal);
        const std::string settings = fmt::format("[settings] no settings file at {} \u2014 the defaults stand\n",
                                                 (dir.path() / "joiner" / "cfg" / "settings.toml").string());
        const std::vector<std::string> after =
            wait_for_all({&games.joiner}, std::string(r.line) + settings, std::chrono::seconds(40));
        const std::string& joiner = after[0];
        EXPECT_TRUE(test::holds(joiner, std::string(r.line) + settings)) << joiner;
        EXPECT_EQ(joiner.find(r.line), joiner.rfind(r.line)) << joiner;
        EXPECT_EQ(joiner.find("[net] state desync"), std::string::npos) << joiner;
    }
}

// The code of the first "[net] " advice line that shows one: the four
// characters after "| code ", or empty.
std::string advice_code(const std::string& err) {
    for (std::size_t at = err.find("[net] "); at != std::string::npos; at = err.find("[net] ", at + 1)) {
        const std::string line = err.substr(at, err.find('\n', at) - at);
        const std::size_t code = line.find(" | code ");
        if (code == std::string::npos) continue;
        const std::string rest = line.substr(code + 8);
        if (rest.size() >= 6 && rest.substr(4, 2) == " |") return rest.substr(0, 4);
    }
    return {};
}

// A lobby server on the "wan" machine of a test network, a host on a lan
// machine whose net.txt names it, and a friend on another: the friend types
// the short code the host's advice line shows, they play in step, and the
// host hears when the friend's game closes.
TEST(NetMatch, AFriendJoinsWithTheShortCodeTheHostShowsAndTheHostHearsItsGameClose) {
    if (const auto why = test::NetLab::unavailable()) GTEST_SKIP() << *why;
    const auto display = test::virtual_display();
    if (!display) GTEST_SKIP() << "no virtual display: " << display.error();
    const std::optional<std::filesystem::path> ip = platform::find_program("ip");
    ASSERT_TRUE(ip);
    test::NetLab lab;
    ASSERT_TRUE(lab.ready()) << lab.problem();
    const auto wan = lab.add_machine("10.77.1.9/24");
    const auto lan = lab.add_machine("10.77.1.2/24");
    const auto elsewhere = lab.add_machine("10.77.1.3/24");
    ASSERT_TRUE(wan && lan && elsewhere) << lab.problem();
    test::LobbyServerProcess server({"--host", "10.77.1.9"},
                                    [&](const platform::ChildSpec& spec) { return lab.spawn_in(*wan, spec); });
    ASSERT_TRUE(server.ready()) << server.problem();
    const platform::SocketAddress server_at = platform::SocketAddress::from_ipv4({10, 77, 1, 9}, server.address().port());

    test::TempDir dir;
    const std::string iso = test::write_demo_disc(dir).string();
    const std::vector<std::string> host_env = game_env(*display, dir.path() / "host");
    const std::vector<std::string> friend_env = game_env(*display, dir.path() / "friend");
    const std::string net_txt = fmt::format("lobby_server = {}\n", server_at.text());
    dir.write_text("host/cfg/net.txt", net_txt);
    dir.write_text("friend/cfg/net.txt", net_txt);
    const auto in = [&](const std::string& ns, std::vector<std::string> args) {
        args.insert(args.begin(), {ip->string(), "netns", "exec", ns, test::GAME_PROGRAM, "--game", iso});
        return args;
    };
    GameProcess host(in(*lan, {"07000021", "--net-host", "27015", "07000021"}), host_env, dir.path() / "host.txt");
    std::string code;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (code.empty() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        code = advice_code(host.err());
    }
    ASSERT_EQ(code.size(), 4u) << host.err();
    EXPECT_GE(server.wait_received("GWDR", 1), 1u);

    GameProcess joiner(in(*elsewhere, {"07000001", "--net-join", code}), friend_env, dir.path() / "friend.txt");
    const std::string tick_300 = "[netrate] tick 300 ";
    const auto [host_err, joiner_err] = wait_for(
        host, joiner,
        [&](const std::string& h, const std::string& j) {
            return (h.find(tick_300) != std::string::npos && j.find(tick_300) != std::string::npos) ||
                   j.find("[net] join failed") != std::string::npos;
        },
        std::chrono::seconds(120));
    ASSERT_NE(joiner_err.find(tick_300), std::string::npos) << "host:\n" << host_err << "\nfriend:\n" << joiner_err;
    std::size_t shared = 0;
    const std::optional<std::string> differs = first_differing_frame(host_err, joiner_err, shared);
    EXPECT_FALSE(differs) << *differs;
    EXPECT_GT(shared, 0u);

    // The friend's game closes as its window system asks it to.
    joiner.signal(SIGTERM);
    const std::vector<std::string> after = wait_for_all({&host}, "[net] player 2 left", std::chrono::seconds(30));
    EXPECT_NE(after[0].find("[net] player 2 left"), std::string::npos) << after[0];
}

}  // namespace net_match_test
}  // namespace gw::app
