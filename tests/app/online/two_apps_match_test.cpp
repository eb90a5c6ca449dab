// Two games in one process over real sessions on loopback: one hosts, the
// other joins by address, and both play the demo arena through their own
// update until 300 ticks have gone by, each tick's hashes equal on both;
// then the host's debriefing report reaches the joiner, and the host quits.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include <fmt/format.h>

#include "app/reports/desync.hpp"
#include "net/debrief_report.hpp"
#include "net/session.hpp"
#include "support/app/app_kit.hpp"
#include "support/app/demo_disc.hpp"
#include "support/net/loopback_kit.hpp"

namespace gw::app {
namespace two_apps_match_test {

constexpr std::uint32_t ARENA = 0x07000021;
constexpr std::uint32_t TICKS = 300;

std::map<std::uint32_t, HashRow> rows_by_tick(const App& app) {
    std::map<std::uint32_t, HashRow> rows;
    for (const HashRow& row : app.desync.rows) rows.emplace(row.tick, row);
    return rows;
}

TEST(TwoAppsMatch, AHostAndAJoinerInOneProcessStayInStepFor300Ticks) {
    test::AppKit host(std::nullopt), joiner(std::nullopt);
    for (test::AppKit* k : {&host, &joiner}) k->app.image_path = test::shared_demo_arena_disc();

    auto host_session = net::bind_session(0);
    ASSERT_TRUE(host_session.has_value()) << host_session.error();
    const std::uint16_t port = test::free_loopback_port();
    ASSERT_TRUE((*host_session)->borrow_mut()->host(port).has_value());
    host.app.match_session = *host_session;
    mp::MatchStart pending = mp::MatchStart::defaults();
    pending.arena = ARENA;
    pending.match_seed = 0x2469;
    host.app.pending_match_start = pending;

    auto joiner_session = net::bind_session(0);
    ASSERT_TRUE(joiner_session.has_value()) << joiner_session.error();
    ASSERT_TRUE((*joiner_session)->borrow_mut()->join(fmt::format("127.0.0.1:{}", port)).has_value());
    joiner.app.match_session = *joiner_session;

    testing::internal::CaptureStderr();
    // The loads run on their own workers in real time; the frames go on
    // meanwhile on the kits' clocks, as many as the loads need.
    for (int frame = 0; frame < 200'000; ++frame) {
        if (host.app.clocks.net_tick >= TICKS && joiner.app.clocks.net_tick >= TICKS) break;
        host.frame(1.0f / 60.0f);
        joiner.frame(1.0f / 60.0f);
    }
    const std::string lines = testing::internal::GetCapturedStderr();
    ASSERT_GE(host.app.clocks.net_tick, TICKS) << lines;
    ASSERT_GE(joiner.app.clocks.net_tick, TICKS) << lines;
    EXPECT_EQ(lines.find("[net] state desync"), std::string::npos) << lines;
    EXPECT_NE(lines.find("[net] agent 1 joined"), std::string::npos) << lines;
    // Each loads the arena once: the host's own start does not load it again.
    std::size_t loads = 0;
    for (std::size_t at = lines.find("level: loading 07000021.bin"); at != std::string::npos;
         at = lines.find("level: loading 07000021.bin", at + 1))
        ++loads;
    EXPECT_EQ(loads, 2u) << lines;
    ASSERT_TRUE(host.app.scene && joiner.app.scene);
    EXPECT_EQ(host.app.level_id, ARENA);
    EXPECT_EQ(joiner.app.level_id, ARENA);

    // Every tick both kept is the same on both sides, and both kept the first 300.
    const std::map<std::uint32_t, HashRow> a = rows_by_tick(host.app), b = rows_by_tick(joiner.app);
    std::uint32_t compared = 0;
    for (const auto& [tick, row] : a) {
        const auto other = b.find(tick);
        if (other == b.end()) continue;
        EXPECT_EQ(row.hashes, other->second.hashes) << "tick " << tick;
        ++compared;
    }
    EXPECT_GE(compared, TICKS);

    // The host's debriefing report reaches the joiner's session as its 13 bytes.
    net::send_debrief_report(*host.app.match_session->borrow_mut(), 258, 3);
    std::vector<net::MpEvent> heard;
    for (int poll = 0; poll < 2000 && heard.empty(); ++poll) {
        auto s = joiner.app.match_session->borrow_mut();
        s->poll();
        for (net::MpEvent& e : s->take_events())
            if (std::holds_alternative<net::DebriefingReached>(e)) heard.push_back(e);
        if (heard.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(heard, (std::vector<net::MpEvent>{net::DebriefingReached{0, 258, 3}}));

    // The host quits: the joiner's own update takes it back to its join page.
    joiner.app.rejoin_target = RejoinTarget{fmt::format("127.0.0.1:{}", port), false};
    host.app.match_session->borrow_mut()->leave();
    testing::internal::CaptureStderr();
    for (int frame = 0; frame < 2000 && joiner.app.match_session; ++frame) {
        joiner.frame(1.0f / 60.0f);
        if (joiner.app.match_session) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const std::string left = testing::internal::GetCapturedStderr();
    EXPECT_NE(left.find("[net] The host left the match\n"), std::string::npos) << left;
    ASSERT_FALSE(joiner.app.match_session) << left;
    ASSERT_TRUE(joiner.app.front_end);
    EXPECT_EQ(joiner.app.front_end->page, ui::Page::MpNetJoin);
    EXPECT_EQ(joiner.app.front_end->join_text, fmt::format("127.0.0.1:{}", port));
    EXPECT_EQ(joiner.app.front_end->notice.value_or(""), "The host left the match");
}

}  // namespace two_apps_match_test
}  // namespace gw::app
