// The desync report: its entries byte for byte for one hand-made result, and
// the update's filing of it once the resync failed: the archive, the issue
// form, the desktop, the lines and notices of each outcome, the 3-second
// wait, and the lobby return that waits for a peer still in the match.
#include "app/reports/desync_report.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "app/reports/issue_form.hpp"
#include "app/reports/report_texts.hpp"
#include "net/match_settings.hpp"
#include "support/app/app_kit.hpp"
#include "support/app/form_query.hpp"
#include "support/app/recording_opener.hpp"
#include "support/net/scripted_session.hpp"
#include "support/scoped_variable.hpp"
#include "support/temp_dir.hpp"
#include "support/zip_tools.hpp"

namespace gw::app {
namespace desync_report_test {

std::string text_of(const std::vector<std::uint8_t>& b) { return {b.begin(), b.end()}; }

const ComponentValues LOCAL{0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77};
// Components 2 and 5 differ.
const ComponentValues PEER{0x11, 0x22, 0xAB, 0x44, 0x55, 0xCD, 0x77};

DesyncResult hand_made_result() { return DesyncResult{5, {1, 2}, {1, 3}, 2, LOCAL, PEER, 900}; }

MatchStart match_of(std::uint32_t seed) {
    MatchStart m;
    m.arena = 0x07000023;
    m.match_seed = seed;
    return m;
}

std::vector<std::uint8_t> settings_record(std::uint32_t seed) {
    const auto r = net::write_match_settings_record(net::match_settings_from_start(match_of(seed)), seed);
    return {r.begin(), r.end()};
}

TEST(DesyncReport, WritesItsFiveEntriesByteForByte) {
    const test::ScopedVariable user("USER", nullptr), logname("LOGNAME", nullptr), username("USERNAME", nullptr);
    const auto now = std::chrono::sys_days{std::chrono::year{2025} / 1 / 2} + std::chrono::hours(8);
    const std::vector<net::TickRow> rows(2);
    const MatchLog log{600, rows};
    const std::vector<std::uint8_t> settings = settings_record(0x9E3779B1);
    const DesyncReport report =
        write_desync_report(hand_made_result(), 0x07000023, "history text", log, {3, 2, 0, 0, 1, 0, 0, 4}, settings, now);
    EXPECT_EQ(report.id, "20250102-080000");
    ASSERT_EQ(report.entries.size(), 5u);
    const char* names[] = {"report.txt", "components.txt", "hash-history.txt", "match-settings.bin", "match-log.bin"};
    for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(report.entries[i].name, names[i]);

    const std::string expected_report = scrub_user_names(fmt::format(
        "kind: desync\nreport_id: 20250102-080000\nversion: {}\nos: {}\nlevel: 07000023\nseed: 0x9e3779b1\n"
        "desync_tick: 900\nfirst_component: vitals\nfirst_item: 5\ncombined_local: {:016x}\ncombined_peer: {:016x}\n"
        "protocol: gw-net 8 (PT_HASHCOMPS/PT_HASHDETAIL)\n"
        "replay: gw-view --bug-replay <this zip>  (replays match-log.bin and names the first tick/component that "
        "differs from hash-history.txt)\n"
        "world items: pickups 0..3, doors 3..5, triggers 5..5, channels 5..5, destroy 5..6, breaks 6..6, ss 6..6, "
        "hurts 6..10\n\n",
        version_text(), os_version_text(), combined_hash(LOCAL), combined_hash(PEER)));
    EXPECT_EQ(text_of(report.entries[0].data), expected_report);
    EXPECT_EQ(report_field(text_of(report.entries[0].data), "report_id"), "20250102-080000");
    EXPECT_EQ(text_of(report.entries[1].data),
              "component                    local             peer\n"
              "frame_rng    0000000000000011 0000000000000011\n"
              "bodies       0000000000000022 0000000000000022\n"
              "vitals       0000000000000033 00000000000000ab  <-- first diverging\n"
              "combat       0000000000000044 0000000000000044\n"
              "match        0000000000000055 0000000000000055\n"
              "bots         0000000000000066 00000000000000cd\n"
              "world        0000000000000077 0000000000000077\n");
    EXPECT_EQ(text_of(report.entries[2].data), "history text");
    EXPECT_EQ(report.entries[3].data, settings);
    EXPECT_EQ(report.entries[3].data.size(), 632u);
    EXPECT_EQ(report.entries[4].data, encode_match_log(600, rows));
    EXPECT_EQ(report.entries[4].data.size(), 8u + 448u * 2u);
}

TEST(DesyncReport, ASettingsRecordThatDoesNotDecodeGivesSeedZeroAndTheFoldNoItem) {
    DesyncResult r = hand_made_result();
    r.item.reset();
    std::vector<std::uint8_t> bad = settings_record(5);
    bad[0] = 2;
    for (const std::vector<std::uint8_t>& record : {bad, std::vector<std::uint8_t>{}}) {
        const DesyncReport report = write_desync_report(r, 1, "", MatchLog{}, {}, record);
        const std::string text = text_of(report.entries[0].data);
        EXPECT_EQ(report_field(text, "seed"), "0x0");
        EXPECT_EQ(report_field(text, "first_item"), "(the fold, no item)");
        EXPECT_EQ(report.entries[3].data, record);  // as given
    }
}

// An App in a match whose checker holds a result and whose resync failed.
struct DesyncKit {
    test::TempDir dir;
    test::ScopedVariable config{"GW_CONFIG_DIR", dir.path().string().c_str()};
    // The scrubber's names: the login alone.
    test::ScopedVariable user{"USER", "kadeuser"};
    test::ScopedVariable others[5]{{"USERNAME", nullptr}, {"LOGNAME", nullptr}, {"HOME", nullptr},
                                   {"USERPROFILE", nullptr}, {"GW_BUG_REPORT_NO_OPEN", nullptr}};
    test::AppKit kit{test::match_arena()};
    // Held here too: the lobby return drops the App's handle.
    net::SharedSession held;
    test::ScriptedSession* session = nullptr;
    test::RecordingOpener* opener = nullptr;
    std::string lines;
    DesyncKit() {
        kit.app.config_folder = dir.path();
        // A settings file, so that the front end the match's end builds has nothing to say about it.
        dir.write_text("settings.toml", "");
        auto o = std::make_unique<test::RecordingOpener>();
        opener = o.get();
        kit.app.opener = std::move(o);
        auto [shared, script] = test::ScriptedSession::make();
        held = shared;
        session = script;
        session->summary = match_of(0xC0FFEE);
        session->log = net::RunLog{3, std::vector<net::TickRow>(4)};
        kit.app.match_session = shared;
        DesyncCheck& c = kit.app.desync;
        push_hash_history(c.rows, HashRow{900, LOCAL});
        c.pending_tick = 900;
        c.result = hand_made_result();
        c.unrepaired_since = kit.clock_now;
    }
    App& app() { return kit.app; }
    // One frame of the update, `seconds` after the last.
    void step(float seconds = 0.0f) {
        testing::internal::CaptureStderr();
        kit.frame(seconds);
        lines += testing::internal::GetCapturedStderr();
    }
    std::string notice() const { return kit.app.front_end ? kit.app.front_end->notice.value_or("") : ""; }
    std::string form() const {
        for (const std::string& call : opener->calls)
            if (call.starts_with("url ")) return call.substr(4);
        return {};
    }
    std::vector<FormField> query() const { return test::form_query(form()); }
    std::filesystem::path only_archive() const {
        std::vector<std::filesystem::path> found;
        for (const auto& e : std::filesystem::directory_iterator(reports_folder(dir.path()))) found.push_back(e.path());
        return found.size() == 1 ? found[0] : std::filesystem::path();
    }
};

const std::string MESSAGE = "desync at tick 900 \u2014 first diverging component vitals, slot/item 5";

TEST(DesyncFiling, SavesTheArchiveOpensTheFormAndReturnsToTheLobby) {
    DesyncKit k;
    k.app().input.mouse_captured = true;
    const std::string history = append_hash_history(k.app().desync.rows);
    k.step();
    // The match's check is over with it.
    EXPECT_FALSE(k.app().desync.pending_tick || k.app().desync.result || k.app().desync.unrepaired_since ||
                 k.app().desync.told);
    const std::filesystem::path archive = k.only_archive();
    ASSERT_FALSE(archive.empty());
    const std::vector<ReportEntry> entries = read_report_zip(test::read_bytes(archive)).value();
    ASSERT_EQ(entries.size(), 5u);
    const std::string report = text_of(entries[0].data);
    const std::string id = report_field(report, "report_id").value_or("");
    EXPECT_EQ(archive, report_archive_path(k.dir.path(), id));
    EXPECT_EQ(report_field(report, "seed"), "0xc0ffee");
    EXPECT_EQ(report_field(report, "level"), fmt::format("{:08x}", k.app().level_id));
    EXPECT_EQ(text_of(entries[2].data), history);
    EXPECT_EQ(entries[3].data, settings_record(0xC0FFEE));
    EXPECT_EQ(entries[4].data, encode_match_log(3, std::vector<net::TickRow>(4)));
    const std::array<std::size_t, sim::WORLD_LISTS> sizes = sim::world_item_counts(k.kit.sim());
    EXPECT_NE(report.find(world_items_line(sizes)), std::string::npos);

    const std::string text = fmt::format("{} \u2014 report {} saved: {} (finish it in the browser and drag the zip in)",
                                         MESSAGE, id, archive.string());
    // The report's line, then the lobby return's with the notice, three lines:
    // no peer is left to wait for.
    EXPECT_EQ(k.lines, fmt::format("[net] {0}\n[net] State desync at tick 900\n{0}\nReturning to the lobby\n", text));
    EXPECT_EQ(k.notice(), fmt::format("State desync at tick 900\n{}\nReturning to the lobby", text));
    EXPECT_EQ(k.session->left, 1u);
    EXPECT_FALSE(k.app().match_session);
    EXPECT_EQ(k.opener->calls, (std::vector<std::string>{"url " + k.form(), "reveal " + archive.string()}));
    EXPECT_FALSE(k.app().input.mouse_captured);
    const std::vector<FormField> q = k.query();  // template, title, then the fields
    ASSERT_EQ(q.size(), 6u);
    EXPECT_EQ(q[1].value, fmt::format("[Desync] {:08x}: {}", k.app().level_id, MESSAGE));
    EXPECT_EQ(q[2], (FormField{"version", version_text()}));
    EXPECT_EQ(q[3], (FormField{"report_id", id}));
    EXPECT_EQ(q[4], (FormField{"what_happened",
                               "The match desynced.\n\n" + MESSAGE + "\n\n(What were you doing just before?)"}));
    EXPECT_EQ(q[5], (FormField{"details", scrub_user_names(os_version_text()) + "\n" + MESSAGE}));

    // An independent reader of the archive.
    if (!test::have_python_zipfile()) GTEST_SKIP() << "no python3 zipfile module to check the archive";
    const test::PythonZipListing listing = test::python_read_zip(k.dir, archive);
    EXPECT_EQ(listing.status, 0);
    ASSERT_EQ(listing.data.size(), 5u);
    EXPECT_EQ(listing.data[4], entries[4].data);
}

TEST(DesyncFiling, EachOutcomeReachesThePlayer) {
    struct Row {
        const char* what;
        bool folder_blocked;  // a file stands where the reports folder goes
        std::optional<std::string> url_error;
        bool no_sim;
        const char* middle;  // the notice's middle line after the message; {0} is the archive
    };
    const Row rows[] = {
        {"no browser", false, "no display", false, " \u2014 report saved: {0} (the browser didn't open: no display)"},
        {"save error", true, {}, false, " \u2014 the report failed: {0}: Not a directory"},
        {"no simulation", false, {}, true, ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        DesyncKit k;
        if (r.folder_blocked) k.dir.write_text("reports", "");
        k.opener->url_error = r.url_error;
        if (r.no_sim) k.app().scene->scene.sim.reset();
        k.step();
        if (r.no_sim) {
            EXPECT_EQ(k.lines, "[net] State desync at tick 900\n(" + MESSAGE + ")\nReturning to the lobby\n");
            EXPECT_EQ(k.notice(), "State desync at tick 900\n(" + MESSAGE + ")\nReturning to the lobby");
            EXPECT_TRUE(k.opener->calls.empty());
            EXPECT_FALSE(std::filesystem::exists(reports_folder(k.dir.path())));
            continue;
        }
        const std::filesystem::path archive = r.folder_blocked ? reports_folder(k.dir.path()) : k.only_archive();
        const std::string text = MESSAGE + fmt::format(fmt::runtime(r.middle), archive.string());
        EXPECT_EQ(k.lines,
                  fmt::format("[net] {0}\n[net] State desync at tick 900\n{0}\nReturning to the lobby\n", text));
        EXPECT_EQ(k.notice(), fmt::format("State desync at tick 900\n{}\nReturning to the lobby", text));
        EXPECT_EQ(k.opener->calls.empty(), r.folder_blocked);
    }
}

TEST(DesyncFiling, NoUserNameLeavesTheMachine) {
    DesyncKit k;
    k.app().level_id = 0x07000023;
    const test::ScopedVariable os_user("USER", "Linux");  // a login found in the system texts
    k.step();
    const std::vector<FormField> q = k.query();
    ASSERT_EQ(q.size(), 6u);
    for (std::size_t i = 1; i < q.size(); ++i) EXPECT_EQ(q[i].value.find("Linux"), std::string::npos) << q[i].value;
    const std::vector<ReportEntry> entries = read_report_zip(test::read_bytes(k.only_archive())).value();
    EXPECT_EQ(text_of(entries[0].data).find("Linux"), std::string::npos);
}

TEST(DesyncFiling, WaitsForTheResyncsOutcomeAndTimesOutAfterThreeSeconds) {
    // A desync the resync repaired: the result waits, no report is made.
    DesyncKit repaired;
    repaired.app().desync.unrepaired_since.reset();
    repaired.step(10.0f);
    EXPECT_TRUE(repaired.app().desync.result);
    EXPECT_FALSE(std::filesystem::exists(reports_folder(repaired.dir.path())));
    EXPECT_EQ(repaired.notice(), "");

    // A result of another tick is not the one examined: the wait times out.
    DesyncKit k;
    k.app().desync.pending_tick = 950;
    k.step(1.0f);
    k.step(2.0f);  // exactly 3 s: still waiting
    EXPECT_EQ(k.lines, "");
    EXPECT_TRUE(k.app().desync.unrepaired_since);
    k.step(0.001f);
    const std::string told =
        "[net] desync at tick 950: the component exchange did not complete in 3 s\n"
        "[net] State desync at tick 950\n(the component exchange did not complete)\nReturning to the lobby\n";
    EXPECT_EQ(k.lines, told);
    EXPECT_EQ(k.notice(), "State desync at tick 950\n(the component exchange did not complete)\nReturning to the lobby");
    k.step(1.0f);  // told once; the front end's own lines may follow
    EXPECT_TRUE(k.lines.starts_with(told));
    EXPECT_EQ(k.lines.find("[net] ", told.size()), std::string::npos) << k.lines;
    EXPECT_FALSE(std::filesystem::exists(reports_folder(k.dir.path())));
}

// With a peer still in the match the lobby return waits, as the peer files
// its own report from this machine's answers: until the peer is gone, the
// host's leave arrives, or 3 seconds have passed. The notice stays the desync's.
TEST(DesyncFiling, TheLobbyReturnWaitsForThePeerAtMostThreeSeconds) {
    enum class End { PeerGone, HostLeft, WaitOver };
    struct Row {
        const char* what;
        End end;
    };
    for (const Row& r : {Row{"the peer goes", End::PeerGone}, Row{"the host leaves", End::HostLeft},
                         Row{"3 s pass", End::WaitOver}}) {
        SCOPED_TRACE(r.what);
        DesyncKit k;
        k.session->peer_slots = {0};
        k.step();
        const std::string report_line = k.lines;
        ASSERT_TRUE(report_line.starts_with("[net] " + MESSAGE + " \u2014 report ")) << report_line;
        ASSERT_EQ(report_line.find('\n'), report_line.size() - 1) << report_line;
        const std::string notice = fmt::format("State desync at tick 900\n{}\nReturning to the lobby",
                                               report_line.substr(6, report_line.size() - 7));
        const float half = std::chrono::duration<float>(DESYNC_PEER_WAIT).count() / 2.0f;
        k.step(half);
        k.step(half);  // exactly the wait: the match goes on
        EXPECT_EQ(k.lines, report_line);
        EXPECT_EQ(k.session->left, 0u);
        EXPECT_TRUE(k.app().match_session);
        EXPECT_EQ(k.notice(), "");
        switch (r.end) {
            case End::PeerGone: k.session->peer_slots.clear(); break;
            case End::HostLeft: k.session->pumps.push_back({net::HostLeft{}}); break;
            case End::WaitOver: break;
        }
        k.step(r.end == End::WaitOver ? 0.001f : 0.0f);
        const std::string returned = report_line + "[net] " + notice + "\n";
        EXPECT_EQ(k.lines, returned);
        EXPECT_EQ(k.notice(), notice);
        EXPECT_EQ(k.session->left, 1u);
        EXPECT_FALSE(k.app().match_session);
        // Nothing of the match is examined or filed later.
        EXPECT_FALSE(k.app().desync.pending_tick || k.app().desync.result || k.app().desync.told);
        k.step(5.0f);  // returned once; the front end's own lines may follow
        EXPECT_TRUE(k.lines.starts_with(returned));
        EXPECT_EQ(k.lines.find("[net] ", returned.size()), std::string::npos) << k.lines;
    }
}

// The peer of a standing desync going settles it, as no resync can repair
// it now: the host files when its joiner leaves, the joiner when its host
// does, each before the lobby return. A desync whose last mismatch is older
// was repaired: the joiner leaving then files nothing.
TEST(DesyncFiling, ThePeerGoingFilesAStandingDesync) {
    struct Row {
        const char* what;
        net::MpEvent event;
        float mismatch_age;  // seconds
        bool files;
    };
    const Row rows[] = {
        {"the joiner leaves", net::PlayerGone{1, net::GoneHow::Left}, 0.5f, true},
        {"the host leaves", net::HostLeft{}, 0.5f, true},
        {"a repaired desync's joiner leaves", net::PlayerGone{1, net::GoneHow::Left}, 10.0f, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        DesyncKit k;
        DesyncCheck& c = k.app().desync;
        c.unrepaired_since.reset();  // the session has not given up on a repair
        c.peer_slot = 1;
        c.last_mismatch = k.kit.clock_now -
                          std::chrono::duration_cast<Instant::duration>(std::chrono::duration<float>(r.mismatch_age));
        k.session->pumps.push_back({r.event});
        k.step();
        if (!r.files) {
            EXPECT_FALSE(std::filesystem::exists(reports_folder(k.dir.path())));
            EXPECT_EQ(k.notice(), "");
            EXPECT_EQ(k.session->left, 0u);
            continue;
        }
        ASSERT_FALSE(k.only_archive().empty());
        const std::size_t at = k.lines.find("[net] " + MESSAGE + " \u2014 report ");
        ASSERT_NE(at, std::string::npos) << k.lines;
        const std::string report_line = k.lines.substr(at + 6, k.lines.find('\n', at) - at - 6);
        const std::string notice = fmt::format("State desync at tick 900\n{}\nReturning to the lobby", report_line);
        EXPECT_NE(k.lines.find("[net] " + notice + "\n"), std::string::npos) << k.lines;
        EXPECT_EQ(k.lines.find("The host left the match"), std::string::npos) << k.lines;
        EXPECT_EQ(k.notice(), notice);
        EXPECT_EQ(k.session->left, 1u);
    }
}

TEST(DesyncFiling, UnattendedRunsPrintTheFormAndOpenNothing) {
    DesyncKit k;
    const test::ScopedVariable no_open("GW_BUG_REPORT_NO_OPEN", "");
    k.step();
    EXPECT_TRUE(k.opener->calls.empty());
    EXPECT_TRUE(k.lines.starts_with("[bug-report] (not opening) https://")) << k.lines;
    EXPECT_NE(k.lines.find("\n[net] " + MESSAGE + " \u2014 report "), std::string::npos) << k.lines;
}

TEST(DesyncFiling, TheDesktopOpenerWithoutADisplayStartsNothing) {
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
    k.step();
    EXPECT_NE(k.lines.find("(the browser didn't open: no display)"), std::string::npos) << k.lines;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(std::filesystem::exists(mark));
}

}  // namespace desync_report_test
}  // namespace gw::app
