// Three game-side Apps of one match on the scene kit's arena, their scripted
// sessions joined by a relay that carries the desync checker's messages as
// the network would (the host's to every joiner, a joiner's to the host, each
// naming its sender's slot). One joiner's state is nudged; the session's part
// (which peer differed, whether its resync repaired the match) is played by
// the test.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "app/online/online.hpp"
#include "app/reports/desync_report.hpp"
#include "app/reports/report_archive.hpp"
#include "support/app/app_kit.hpp"
#include "support/app/recording_opener.hpp"
#include "support/net/scripted_session.hpp"
#include "support/scoped_variable.hpp"
#include "support/temp_dir.hpp"

namespace gw::app {
namespace desync_exchange_test {

constexpr float FRAME = 1.0f / 60.0f;
constexpr std::uint32_t PERTURBED_SLOT = 2;

struct Peer {
    explicit Peer(std::uint8_t s) : slot(s) {
        auto [shared, raw] = test::ScriptedSession::make();
        session = raw;
        session->every = 1;
        kit.app.match_session = shared;
        kit.app.clocks.match_clock_start = kit.clock_now;
        kit.app.config_folder = dir.path();
        dir.write_text("settings.toml", "");
        kit.app.opener = std::make_unique<test::RecordingOpener>();
    }
    std::uint8_t slot;
    test::TempDir dir;
    test::AppKit kit{test::match_arena()};
    test::ScriptedSession* session = nullptr;
    std::size_t relayed = 0;  // of the session's sent messages
    App& app() { return kit.app; }
    void handle(std::vector<net::MpEvent> events) {
        session->pumps.push_back(std::move(events));
        online_match_events(kit.app);
    }
    bool reported() const { return std::filesystem::exists(reports_folder(dir.path())); }
};

struct Match {
    std::array<std::unique_ptr<Peer>, 3> peers{std::make_unique<Peer>(0), std::make_unique<Peer>(1),
                                               std::make_unique<Peer>(2)};
    Peer& host() { return *peers[0]; }
    Peer& perturbed() { return *peers[PERTURBED_SLOT]; }

    void frames(int n) {
        for (int f = 0; f < n; ++f)
            for (auto& p : peers) p->kit.frame(FRAME);
    }
    // Carries every component and item message sent since the last call, until none is left.
    void relay() {
        for (int round = 0; round < 8; ++round) {
            std::array<std::vector<net::MpEvent>, 3> inbox;
            bool any = false;
            for (auto& from : peers) {
                auto& sent = from->session->sent;
                for (; from->relayed < sent.size(); ++from->relayed) {
                    std::optional<net::MpEvent> event;
                    if (const auto* c = std::get_if<net::ComponentHashMessage>(&sent[from->relayed]))
                        event = net::HashComponentsReceived{*c, from->slot};
                    else if (const auto* d = std::get_if<net::HashDetailMessage>(&sent[from->relayed]))
                        event = net::HashDetailReceived{*d, from->slot};
                    if (!event) continue;
                    for (auto& to : peers) {
                        // The host speaks to every joiner, a joiner to the host alone.
                        if (to == from || (from->slot != 0 && to->slot != 0)) continue;
                        inbox[to->slot].push_back(*event);
                        any = true;
                    }
                }
            }
            if (!any) return;
            for (auto& p : peers) p->handle(std::move(inbox[p->slot]));
        }
    }
};

// The first tick whose rows differ between two peers.
std::optional<HashRow> first_differing(const DesyncCheck& a, const DesyncCheck& b, HashRow* theirs) {
    for (std::size_t i = 0; i < std::min(a.rows.size(), b.rows.size()); ++i) {
        if (a.rows[i] != b.rows[i]) {
            *theirs = b.rows[i];
            return a.rows[i];
        }
    }
    return std::nullopt;
}

TEST(DesyncExchange, TheHostNamesThePerturbedPeersBodyAndReportsOnlyWhenTheResyncFails) {
    const test::ScopedVariable no_open("GW_BUG_REPORT_NO_OPEN", "");
    for (const bool repaired : {true, false}) {
        SCOPED_TRACE(repaired ? "the resync repairs it" : "the resync fails");
        Match m;
        m.frames(10);
        // The perturbed machine's record of the slot's body moves a hundredth.
        sim::Sim& nudged = m.perturbed().kit.sim();
        auto& body = nudged.slots[PERTURBED_SLOT].body ? nudged.slots[PERTURBED_SLOT].body : nudged.local_slot.body;
        ASSERT_TRUE(body);
        const std::size_t item = nudged.slots[PERTURBED_SLOT].body ? PERTURBED_SLOT : 0;
        body->position.x += 0.01f;
        m.frames(10);

        Peer& host = m.host();
        HashRow theirs;
        const std::optional<HashRow> ours = first_differing(host.app().desync, m.perturbed().app().desync, &theirs);
        ASSERT_TRUE(ours);
        EXPECT_EQ(host.app().desync.rows, m.peers[1]->app().desync.rows);  // the agreeing joiner
        const std::uint32_t tick = ours->tick;
        testing::internal::CaptureStderr();
        host.handle({net::StateDesync{tick, combined_hash(ours->hashes), combined_hash(theirs.hashes), PERTURBED_SLOT}});
        m.perturbed().handle({net::StateDesync{tick, combined_hash(theirs.hashes), combined_hash(ours->hashes), 0}});
        m.relay();
        ASSERT_TRUE(host.app().desync.result);
        EXPECT_EQ(host.app().desync.result->component, 1u);
        EXPECT_EQ(host.app().desync.result->item, item);
        EXPECT_EQ(host.app().desync.result->tick, tick);
        // The agreeing joiner took part in nothing.
        EXPECT_FALSE(m.peers[1]->app().desync.result);

        if (!repaired) host.handle({net::DesyncDetected{tick}});
        for (int f = 0; f < 4 * 60; ++f) m.frames(1);  // past the 3-second wait
        const std::string lines = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(m.peers[1]->reported());
        EXPECT_FALSE(m.perturbed().reported());
        EXPECT_EQ(host.reported(), !repaired) << lines;
        if (repaired) {
            EXPECT_FALSE(host.app().front_end && host.app().front_end->notice) << lines;
            continue;
        }
        std::vector<std::filesystem::path> archives;
        for (const auto& e : std::filesystem::directory_iterator(reports_folder(host.dir.path())))
            archives.push_back(e.path());
        ASSERT_EQ(archives.size(), 1u);
        const std::vector<ReportEntry> entries = read_report_zip(test::read_bytes(archives[0])).value();
        ASSERT_EQ(entries.size(), 5u);
        const std::string report(entries[0].data.begin(), entries[0].data.end());
        EXPECT_EQ(report_field(report, "kind"), "desync");
        EXPECT_EQ(report_field(report, "desync_tick"), fmt::format("{}", tick));
        EXPECT_EQ(report_field(report, "first_component"), "bodies");
        EXPECT_EQ(report_field(report, "first_item"), fmt::format("{}", item));
        const std::string history(entries[2].data.begin(), entries[2].data.end());
        EXPECT_NE(history.find(fmt::format("\n{} ", tick)), std::string::npos);
        EXPECT_NE(lines.find(fmt::format("[net] desync at tick {} \u2014 first diverging component bodies", tick)),
                  std::string::npos)
            << lines;
    }
}

}  // namespace desync_exchange_test
}  // namespace gw::app
