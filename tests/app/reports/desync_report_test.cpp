// The desync wait and report: which components end the wait, the timeout,
// the report chain's outcomes and what reaches the player, the desktop and
// the issue form.
#include "app/reports/desync_report.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <fmt/ranges.h>

#include "app/reports/issue_form.hpp"
#include "app/reports/report_texts.hpp"
#include "support/app/app_kit.hpp"
#include "support/app/form_query.hpp"
#include "support/app/recording_opener.hpp"
#include "support/net/scripted_session.hpp"
#include "support/scoped_variable.hpp"
#include "support/temp_dir.hpp"
#include "support/ui/recording_menu_logic.hpp"

namespace gw::app {
namespace {

std::vector<std::uint8_t> bytes(std::string_view s) { return {s.begin(), s.end()}; }

// A report chain whose outcomes the test scripts and whose calls it keeps.
class FakeReportChain final : public ReportChain {
public:
    std::optional<std::string> report_error;
    std::string report_txt = "kind: desync\nreport_id: R-42\n";
    std::optional<std::string> save_error;
    std::string description = "slot 2's position differs";
    std::string login = "kadeuser";

    std::vector<std::string> calls;
    std::string form;
    std::string title;
    std::vector<FormField> fields;
    std::optional<std::string> saved_id;

    std::vector<std::uint32_t> write_match_settings_record(const net::MatchRecord& summary,
                                                           std::uint32_t seed) override {
        calls.push_back(fmt::format("settings [{}] seed {:#x}", fmt::join(summary, ","), seed));
        return {1, 2};
    }
    std::string append_hash_history(const std::deque<HashEntry>& history) override {
        calls.push_back(fmt::format("history {}", history.size()));
        return "history";
    }
    std::expected<std::vector<ReportFile>, std::string> write_desync_report(std::uint32_t level,
                                                                             const DesyncParts& parts) override {
        calls.push_back(fmt::format("report {:08x} peer {} local {}", level, parts.peer_components.tick,
                                    parts.local_components ? parts.local_components->tick : 0));
        if (report_error) return std::unexpected(*report_error);
        return std::vector<ReportFile>{{"state.bin", {1}}, {"report.txt", bytes(report_txt)}};
    }
    std::string desync_message(std::uint32_t tick, const DesyncParts&) override {
        return fmt::format("{} at tick {} on /home/{}/disc.iso", description, tick, login);
    }
    std::expected<std::filesystem::path, std::string> save_report_archive(const std::optional<std::string>& id,
                                                                          std::span<const ReportFile>,
                                                                          const std::string& form_url) override {
        form = form_url;
        const std::vector<FormField> query = test::form_query(form_url);
        // template, title, then the fields
        if (query.size() >= 2) title = query[1].value;
        fields.assign(query.begin() + std::min<std::ptrdiff_t>(2, std::ssize(query)), query.end());
        saved_id = id;
        if (save_error) return std::unexpected(*save_error);
        return std::filesystem::path("/reports/desync-1.zip");
    }
};

struct DesyncKit {
    test::TempDir dir;
    test::ScopedVariable config{"GW_CONFIG_DIR", dir.path().string().c_str()};
    // The scrubber's names: the login alone.
    test::ScopedVariable user{"USER", "kadeuser"};
    test::ScopedVariable others[5]{{"USERNAME", nullptr}, {"LOGNAME", nullptr}, {"HOME", nullptr},
                                   {"USERPROFILE", nullptr}, {"GW_BUG_REPORT_NO_OPEN", nullptr}};
    test::AppKit kit{test::match_arena()};
    FakeReportChain* chain = nullptr;
    test::RecordingOpener* opener = nullptr;
    std::string lines;
    explicit DesyncKit(bool fakes = true) {
        kit.app.menu_logic = std::make_unique<test::RecordingMenuLogic>();
        kit.app.config_folder = dir.path();
        // A settings file, so that the front end the match's end builds has
        // nothing to say about it.
        dir.write_text("settings.toml", "");
        if (fakes) {
            auto c = std::make_unique<FakeReportChain>();
            chain = c.get();
            kit.app.reports.chain = std::move(c);
            auto o = std::make_unique<test::RecordingOpener>();
            opener = o.get();
            kit.app.opener = std::move(o);
        }
        kit.app.hash_history.push_back({7, {}});
        kit.app.desync_wait = DesyncWait{7, kit.clock_now};
    }
    App& app() { return kit.app; }
    void step(double seconds = 0.0) {
        kit.clock_now += std::chrono::duration_cast<Instant::duration>(std::chrono::duration<double>(seconds));
        testing::internal::CaptureStderr();
        desync_step(kit.app);
        lines += testing::internal::GetCapturedStderr();
    }
    std::string notice() const { return kit.app.front_end ? kit.app.front_end->notice.value_or("") : ""; }
};

TEST(DesyncWait, OtherTicksAreIgnoredAndTheWaitTimesOutAfterThreeSeconds) {
    DesyncKit k;
    k.app().peer_components = net::ComponentHashMessage{8, {}};
    k.step(1.0);
    k.step(2.0);  // exactly 3 s: still waiting
    EXPECT_TRUE(k.app().desync_wait.has_value());
    EXPECT_EQ(k.lines, "");
    EXPECT_TRUE(k.chain->calls.empty());
    k.step(0.001);
    EXPECT_EQ(k.lines, "[net] desync at tick 7: the component exchange did not complete in 3 s\n");
    EXPECT_EQ(k.notice(), "State desync at tick 7\n(the component exchange did not complete)\nReturning to the lobby");
    EXPECT_FALSE(k.app().desync_wait.has_value());
    k.step(1.0);  // told once
    EXPECT_EQ(k.lines.find('\n'), k.lines.size() - 1);
}

TEST(DesyncWait, TheWaitedComponentsWriteTheReportOnlyWithAMatchLoaded) {
    for (const bool match : {true, false}) {
        DesyncKit k;
        // The report carries the settings the session holds and the seed of the match played.
        auto [shared, script] = test::ScriptedSession::make();
        script->summary = {3, 1, 4};
        k.app().match_session = shared;
        if (match) k.kit.sim().mp->setup.match_seed = 0xC0FFEE;
        if (!match) k.kit.sim().mp.reset();
        k.app().peer_components = net::ComponentHashMessage{7, {}};
        k.step();
        EXPECT_FALSE(k.app().desync_wait.has_value());
        EXPECT_FALSE(k.app().peer_components.has_value());
        EXPECT_EQ(!k.chain->calls.empty(), match);
        if (match) {
            EXPECT_EQ(k.chain->calls, (std::vector<std::string>{"settings [3,1,4] seed 0xc0ffee", "history 1",
                                                                fmt::format("report {:08x} peer 7 local 7",
                                                                            k.app().level_id)}));
        }
    }
}

TEST(DesyncReport, EachOutcomeOfTheChainReachesThePlayer) {
    struct Row {
        const char* what;
        std::optional<std::string> report_error;
        std::optional<std::string> save_error;
        std::optional<std::string> url_error;
        bool with_id;
        const char* line;  // after "[net] "; empty: no line
        const char* notice_middle;
        std::vector<std::string> desktop;
    };
    const std::string d = "slot 2's position differs at tick 7 on /home/<user>/disc.iso";
    const std::string saved = d + " \u2014 report R-42 saved: /reports/desync-1.zip (finish it in the browser and drag the zip in)";
    const std::string no_browser = d + " \u2014 report saved: /reports/desync-1.zip (the browser didn't open: no display)";
    const std::string no_id = d + " \u2014 report  saved: /reports/desync-1.zip (finish it in the browser and drag the zip in)";
    const std::string failed = d + " \u2014 the report failed: disk full";
    const std::vector<std::string> both{"url <form>", "reveal /reports/desync-1.zip"};
    const Row rows[] = {
        {"saved", {}, {}, {}, true, saved.c_str(), saved.c_str(), both},
        {"no browser", {}, {}, "no display", true, no_browser.c_str(), no_browser.c_str(), both},
        {"no report id", {}, {}, {}, false, no_id.c_str(), no_id.c_str(), both},
        {"save error", {}, "disk full", {}, true, failed.c_str(), failed.c_str(), {}},
        {"report error", "bad state", {}, {}, true, "", "(bad state)", {}},
    };
    for (const Row& r : rows) {
        DesyncKit k;
        k.chain->report_error = r.report_error;
        k.chain->save_error = r.save_error;
        k.opener->url_error = r.url_error;
        if (!r.with_id) k.chain->report_txt = "kind: desync\nreport_id_x: 1\n";
        k.app().input.mouse_captured = true;
        k.app().peer_components = net::ComponentHashMessage{7, {}};
        k.step();
        EXPECT_EQ(k.lines, *r.line ? fmt::format("[net] {}\n", r.line) : std::string()) << r.what;
        EXPECT_EQ(k.notice(), fmt::format("State desync at tick 7\n{}\nReturning to the lobby", r.notice_middle))
            << r.what;
        std::vector<std::string> desktop = r.desktop;
        if (!desktop.empty()) desktop[0] = "url " + k.chain->form;
        EXPECT_EQ(k.opener->calls, desktop) << r.what;
        if (!r.desktop.empty()) {
            EXPECT_FALSE(k.app().input.mouse_captured) << r.what;
        }
        if (!r.report_error) {
            EXPECT_EQ(k.chain->saved_id, r.with_id ? std::optional<std::string>("R-42") : std::nullopt) << r.what;
            ASSERT_EQ(k.chain->fields.size(), 4u);
            EXPECT_EQ(k.chain->fields[1], (FormField{"report_id", r.with_id ? "R-42" : ""})) << r.what;
            EXPECT_EQ(k.chain->fields[0], (FormField{"version", version_text()})) << r.what;
        }
    }
}

TEST(DesyncReport, NoUserNameLeavesTheMachine) {
    DesyncKit k;
    k.chain->login = "kadeuser";
    k.chain->description = "level kadeuser's arena";
    k.app().peer_components = net::ComponentHashMessage{7, {}};
    k.step();
    EXPECT_EQ(k.chain->title.find("kadeuser"), std::string::npos) << k.chain->title;
    EXPECT_EQ(k.chain->title.rfind("[Desync] ", 0), 0u);
    ASSERT_EQ(k.chain->fields.size(), 4u);
    const char* names[] = {"version", "report_id", "what_happened", "details"};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(k.chain->fields[i].key, names[i]);
        EXPECT_EQ(k.chain->fields[i].value.find("kadeuser"), std::string::npos) << k.chain->fields[i].value;
    }
    EXPECT_EQ(k.chain->fields[2].value,
              "The match desynced.\n\nlevel <user>'s arena at tick 7 on /home/<user>/disc.iso\n\n(What were you doing "
              "just before?)");
    EXPECT_EQ(k.chain->fields[3].value,
              "level <user>'s arena at tick 7 on /home/<user>/disc.iso\n" + scrub_user_names(os_version_text()));
    EXPECT_EQ(k.lines.find("kadeuser"), std::string::npos);
    EXPECT_EQ(k.notice().find("kadeuser"), std::string::npos);
}

TEST(DesyncReport, UnattendedRunsPrintTheFormAndOpenNothing) {
    DesyncKit k;
    const test::ScopedVariable no_open("GW_BUG_REPORT_NO_OPEN", "");
    k.app().peer_components = net::ComponentHashMessage{7, {}};
    k.step();
    EXPECT_TRUE(k.opener->calls.empty());
    EXPECT_TRUE(k.lines.starts_with("[bug-report] (not opening) " + k.chain->form + "\n[net] ")) << k.lines;
    EXPECT_NE(k.lines.find("report R-42 saved"), std::string::npos) << k.lines;
}

TEST(DesyncReport, TheDesktopOpenerWithoutADisplayStartsNothing) {
    // The real opener, a fake helper on PATH that would leave a mark, and no display.
    test::TempDir bin;
    const std::filesystem::path mark = bin.path() / "opened";
    {
        std::ofstream tool(bin.path() / "xdg-open");
        tool << "#!/bin/sh\ntouch '" << mark.string() << "'\n";
    }
    std::filesystem::permissions(bin.path() / "xdg-open", std::filesystem::perms::owner_all);
    const std::string path = bin.path().string() + ":/usr/bin:/bin";
    const test::ScopedVariable search("PATH", path.c_str());
    const test::ScopedVariable x("DISPLAY", nullptr);
    const test::ScopedVariable wayland("WAYLAND_DISPLAY", nullptr);
    DesyncKit k;
    k.app().opener = std::make_unique<platform::DesktopOpener>();
    k.app().peer_components = net::ComponentHashMessage{7, {}};
    k.step();
    EXPECT_NE(k.lines.find("(the browser didn't open: no display)"), std::string::npos) << k.lines;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(std::filesystem::exists(mark));
}

TEST(DesyncReport, TheLeastReporterStopsAtItsErrorNotice) {
    DesyncKit k(false);
    k.app().peer_components = net::ComponentHashMessage{7, {}};
    k.step();
    EXPECT_EQ(k.lines, "");
    EXPECT_EQ(k.notice(), "State desync at tick 7\n(desync reports are not built yet)\nReturning to the lobby");
}

TEST(ReportId, TheFirstLineThatStartsWithTheKey) {
    struct Row {
        const char* text;
        std::optional<std::string> id;
    };
    const Row rows[] = {
        {"report_id: A1\n", "A1"},
        {"kind: desync\r\nreport_id: B2\r\nreport_id: C3\n", "B2"},
        {"x report_id: no\nreport_id: ", ""},
        {"report_id:nospace\n", std::nullopt},
        {"", std::nullopt},
    };
    for (const Row& r : rows) EXPECT_EQ(report_id_from(r.text), r.id) << r.text;
}

}  // namespace
}  // namespace gw::app
