// The player's report on an App without a GPU: the picture from a stand-in
// capture (a picture, a failure, a file that is not there), the lines of
// report.txt, the order of the archive's entries, the issue form, and what
// the outcome line says when the browser or the save fails.
#include "app/reports/player_report.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/reports/issue_form.hpp"
#include "app/reports/report_archive.hpp"
#include "app/reports/report_texts.hpp"
#include "app/reports/session_recording.hpp"
#include "support/app/app_kit.hpp"
#include "support/app/form_query.hpp"
#include "support/app/report_entries.hpp"
#include "support/app/recording_opener.hpp"
#include "support/net/scripted_session.hpp"
#include "support/scoped_variable.hpp"
#include "support/temp_dir.hpp"

namespace gw::app {
namespace player_report_test {

// Each test builds an AppKit, has prepare give it a configuration folder, a capture and a
// recording opener, and calls player_report. The outcome line is the way back in: archive_of cuts
// the zip's path out of it and unpacks the entries, and lines splits report.txt for comparison by
// index. The opener's recorded calls show which address and folder went to the desktop. The
// session recording outlives a single App, so the fixture resets it before and after each test.
constexpr float FRAME = 1.0f / 60.0f;
// Only compared byte for byte with the archive's entry, so a few bytes are enough.
const std::vector<std::uint8_t> PICTURE{0x89, 'P', 'N', 'G', 1, 2, 3};

using Capture = std::function<std::expected<void, Error>(const std::filesystem::path&)>;

Capture writes_picture() {
    return [](const std::filesystem::path& path) -> std::expected<void, Error> {
        // The unnamed stream is closed at the end of this statement, so the whole file is on disk
        // before the capture reports success.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(PICTURE.data()), PICTURE.size());
        return {};
    };
}
Capture fails(std::string why) {
    // The text is captured by copy because the returned function outlives this parameter.
    return [why](const std::filesystem::path&) -> std::expected<void, Error> { return std::unexpected(Error(why)); };
}
// Claims success without creating the file, so the trouble appears only when the report tries to
// read the picture back.
Capture writes_nothing() {
    return [](const std::filesystem::path&) -> std::expected<void, Error> { return {}; };
}

class PlayerReport : public testing::Test {
protected:
    void SetUp() override { reset_session_recording(); }
    void TearDown() override { reset_session_recording(); }

    // A kit whose configuration folder holds settings and a log, its opener recording.
    void prepare(test::AppKit& k, Capture capture) {
        std::filesystem::create_directories(cfg_);
        // The address in last_host is there to be scrubbed: the archive must hold "<ip>" in its
        // place.
        std::ofstream(cfg_ / "settings.toml") << "volume = 7\nlast_host = \"10.1.2.3\"\n";
        std::ofstream(cfg_ / "gw-view.log") << "one\ntwo\n";
        k.app.config_folder = cfg_;
        k.app.report_capture = std::move(capture);
        auto opener = std::make_unique<test::RecordingOpener>();
        // The App owns the opener after the move, so the raw pointer is taken first. It is good
        // only while that kit's App keeps this opener, and each further call of prepare points it
        // at the new one.
        opener_ = opener.get();
        k.app.opener = std::move(opener);
    }
    // Takes the text from the start of the configuration folder's path through the first ".zip",
    // the 4 being the length of that ending. An archive that can't be read fails the test but
    // still returns an empty vector, so callers check the size before they index.
    std::vector<ReportEntry> archive_of(const std::string& outcome) {
        const std::size_t at = outcome.find(".zip");
        const std::size_t from = outcome.find(cfg_.string());
        EXPECT_NE(at, std::string::npos) << outcome;
        EXPECT_NE(from, std::string::npos) << outcome;
        const auto entries = read_report_zip(test::read_bytes(outcome.substr(from, at + 4 - from)));
        EXPECT_TRUE(entries) << entries.error();
        return entries.value_or(std::vector<ReportEntry>{});
    }
    // A final newline adds no empty element, so the size is the number of lines in the entry.
    static std::vector<std::string> lines(const ReportEntry& e) {
        std::vector<std::string> out;
        std::istringstream in(std::string(e.data.begin(), e.data.end()));
        for (std::string line; std::getline(in, line);) out.push_back(line);
        return out;
    }

    // Must stay the first member: cfg_ and cache_ are initialised from its path, and members are
    // initialised in the order they are declared.
    const test::TempDir dir_;
    const std::filesystem::path cfg_ = dir_.path() / "cfg";
    // The picture's temporary file lands below this folder, which lets a test look there and find
    // it removed.
    const test::ScopedVariable cache_{"XDG_CACHE_HOME", (dir_.path() / "cache").c_str()};
    // Unset for every test here, so a value in the environment of whoever runs the tests can't
    // keep the opener from being called.
    const test::ScopedVariable no_open_{"GW_BUG_REPORT_NO_OPEN", nullptr};
    test::RecordingOpener* opener_ = nullptr;
};

TEST_F(PlayerReport, OfflineInALevelEveryLineAndEntryInOrder) {
    test::AppKit k;
    prepare(k, writes_picture());
    const auto window = k.give_window(false, false);
    window->size = {1280, 720};
    k.app.set_mouse_captured(true);
    // Thirty frames of a sixtieth of a second make the 30 ticks that the session line must report.
    for (int f = 0; f < 30; ++f) k.frame(FRAME);

    const std::string outcome = k.app.player_report();
    // "bug report " is 11 characters long, and the id after it takes 15. The same id must come
    // back in report.txt and in the form.
    const std::string id = outcome.substr(11, 15);
    EXPECT_TRUE(outcome.starts_with("bug report " + id + " saved: " + cfg_.string())) << outcome;
    EXPECT_TRUE(outcome.ends_with(".zip \u2014 finish it in the browser and drag the zip in")) << outcome;

    const std::vector<ReportEntry> entries = archive_of(outcome);
    EXPECT_EQ(test::entry_names(entries),
              (std::vector<std::string>{"report.txt", "screenshot.png", "session.gwr", "settings.toml", "game-log.txt"}));
    ASSERT_EQ(entries.size(), 5u);
    EXPECT_EQ(entries[1].data, PICTURE);
    EXPECT_EQ(std::string(entries[3].data.begin(), entries[3].data.end()), "volume = 7\nlast_host = \"<ip>\"\n");
    // The log was written with a newline after "two"; the entry comes without it.
    EXPECT_EQ(std::string(entries[4].data.begin(), entries[4].data.end()), "one\ntwo");

    const std::vector<std::string> report = lines(entries[0]);
    const sim::Sim& sim = k.sim();
    // Only the beginnings are compared, so the lines whose values depend on the level's state are
    // held to their label and their place. The order matters, because line i is matched with head
    // i.
    const std::vector<std::string> expected_heads{
        "kind: player report (F10)",
        "report_id: " + id,
        "version: " + version_text(),
        "os: " + scrub_user_names(os_version_text()),
        "gpu: " + gpu_adapter_text().value_or(""),
        "window: 1280x720 scale 1.00 fullscreen false",
        "fps: 0",
        "difficulty: 1",
        fmt::format("level: {:08x}", sim.drones.level_id),
        fmt::format("tick: {}", sim.drones.frame),
        player_state_line(sim),
        weapon_line(sim),
        "mission: internal state ",
        "objective states: ",
        "player spot (for --player-at): ",
        "front end: closed",
        "online: no",
        "mp match: no",
        "session: 30 ticks of ",
        "screenshot: yes",
    };
    // Stops here on a different count, since the loop indexes both lists by the report's size.
    ASSERT_EQ(report.size(), expected_heads.size());
    for (std::size_t i = 0; i < report.size(); ++i) EXPECT_TRUE(report[i].starts_with(expected_heads[i])) << report[i];

    // The pointer is given back, the form opened, the archive shown.
    EXPECT_FALSE(k.app.input.mouse_captured);
    ASSERT_EQ(opener_->calls.size(), 2u);
    EXPECT_TRUE(opener_->calls[1].starts_with("reveal " + cfg_.string()));
    // Drops the "url " that the recording opener puts before the address.
    const std::vector<FormField> form = test::form_query(opener_->calls[0].substr(4));
    const std::string level = fmt::format("{:08x}", sim.drones.level_id);
    // Template, title, version, level, report id and one longer text with the system details, in
    // that order.
    ASSERT_EQ(form.size(), 6u);
    EXPECT_EQ(form[1], (FormField{"title", "[Bug] " + level + ": "}));
    EXPECT_EQ(form[2], (FormField{"version", version_text()}));
    EXPECT_EQ(form[3], (FormField{"level", level}));
    EXPECT_EQ(form[4], (FormField{"report_id", id}));
    EXPECT_TRUE(form[5].value.starts_with(scrub_user_names(os_version_text() + "\n" + gpu_adapter_text().value_or("")) +
                                          "\n1280x720 scale 1.00 fullscreen false\nlevel: " + level + "\ntick: "))
        << form[5].value;
    // The picture's temporary file is gone.
    EXPECT_TRUE(std::filesystem::is_empty(dir_.path() / "cache" / "GlasswingPort"));
}

TEST_F(PlayerReport, InTheFrontEndWithoutAPictureTheReportStillGoes) {
    struct PictureCase {
        Capture capture;
        std::string screenshot;
    };
    // The first capture reports its own failure; the second succeeds but leaves no file, so the
    // text comes from the failed read. In both cases the report is saved without a picture entry.
    const std::vector<PictureCase> cases{
        {fails("no scene to draw"), "screenshot: failed (no scene to draw)"},
        {writes_nothing(), "screenshot: unreadable (No such file or directory)"},
    };
    for (const PictureCase& c : cases) {
        SCOPED_TRACE(c.screenshot);
        // Without a level there is no sim to describe and no session to store.
        test::AppKit k(std::nullopt);
        prepare(k, c.capture);
        const std::string outcome = k.app.player_report();
        const std::vector<ReportEntry> entries = archive_of(outcome);
        EXPECT_EQ(test::entry_names(entries), (std::vector<std::string>{"report.txt", "settings.toml", "game-log.txt"}));
        ASSERT_FALSE(entries.empty());
        const std::vector<std::string> report = lines(entries[0]);
        // Six of the twenty lines of a report from a level are left out: tick, player state,
        // weapon, mission, objective states and player spot. The level line stays at index 8, and
        // "front end" moves up from 15 to 9.
        ASSERT_EQ(report.size(), 14u);
        EXPECT_EQ(report[5], "window: ");
        EXPECT_EQ(report[8], "level: (none \u2014 front end)");
        EXPECT_EQ(report[9], "front end: closed");
        EXPECT_EQ(report[11], "mp match: no");
        EXPECT_EQ(report[12], "session: none (no level was being played)");
        EXPECT_EQ(report[13], c.screenshot);
        // at() throws if no address was opened or a field is missing, where [] would read past the
        // end.
        const std::vector<FormField> form = test::form_query(opener_->calls.at(0).substr(4));
        EXPECT_EQ(form.at(1).value, "[Bug] front end: ");
        EXPECT_EQ(form.at(3).value, "front end");
    }
}

TEST_F(PlayerReport, TheFrontEndPageAndTheOnlineSessionAreNamed) {
    test::AppKit k(std::nullopt);
    prepare(k, fails("off"));
    k.app.front_end.emplace();
    k.app.front_end->page = ui::Page::Main;
    auto [session, scripted] = test::ScriptedSession::make();
    scripted->players = {{"me", 0}, {"friend", 1}};
    // The quotes inside the state must come out escaped, and the join code must not come out at
    // all: "AB12-CD34" is written as "<join code>".
    scripted->reach = net::MpReach{true, "open \"nat\"", "AB12-CD34", std::nullopt, "tell your friends"};
    k.app.match_session = session;
    k.app.local_slot = 1;
    k.app.clocks.net_tick = 77;
    const std::vector<ReportEntry> entries = archive_of(k.app.player_report());
    ASSERT_FALSE(entries.empty());
    const std::vector<std::string> report = lines(entries[0]);
    ASSERT_EQ(report.size(), 14u);
    EXPECT_EQ(report[9], "front end page: Main (flow state 0)");
    EXPECT_EQ(report[10],
              "online: slot 1 net tick 77 agents 2 reach Some(MpReach {hosting: true, state: \"open \\\"nat\\\"\", "
              "code: Some(\"<join code>\"), my_code: None, note: \"tell your friends\"}) lobby false");
    EXPECT_EQ(reach_debug_text(std::nullopt), "None");
}

TEST_F(PlayerReport, ABrowserThatDoesNotStartIsToldWithTheAddress) {
    test::AppKit k;
    prepare(k, fails("off"));
    // Set after prepare, which creates the opener.
    opener_->url_error = "no display";
    const std::string outcome = k.app.player_report();
    // The id is left out of this form of the line; the address is added instead, so the player can
    // still reach the form by hand. The archive has been saved all the same.
    EXPECT_TRUE(outcome.starts_with("bug report saved: " + cfg_.string())) << outcome;
    EXPECT_NE(outcome.find(".zip (the browser didn't open: no display; the form is https://"), std::string::npos)
        << outcome;
    EXPECT_TRUE(outcome.ends_with(")"));
    ASSERT_EQ(opener_->calls.size(), 2u);  // the folder is shown all the same
    EXPECT_TRUE(opener_->calls[1].starts_with("reveal "));
}

TEST_F(PlayerReport, AFailedSaveKeepsThePointerAndOpensNothing) {
    test::AppKit k;
    prepare(k, fails("off"));
    // Has to follow prepare, which sets the folder. With nowhere to save, the report ends before
    // the pointer is released, so play goes on undisturbed.
    k.app.config_folder.reset();
    const auto window = k.give_window(false, false);
    k.app.set_mouse_captured(true);
    EXPECT_EQ(k.app.player_report(), "bug report failed: no settings folder for the report");
    EXPECT_TRUE(k.app.input.mouse_captured);
    EXPECT_TRUE(opener_->calls.empty());
}

TEST_F(PlayerReport, WithOpeningSwitchedOffNothingIsOpened) {
    // Overrides the fixture's unset variable for this test. Being set is what counts, so even an
    // empty value turns opening off.
    const test::ScopedVariable no_open("GW_BUG_REPORT_NO_OPEN", "");
    test::AppKit k;
    prepare(k, fails("off"));
    testing::internal::CaptureStderr();
    const std::string outcome = k.app.player_report();
    const std::string err = testing::internal::GetCapturedStderr();
    // The outcome ends as it does when the form was opened; only stderr tells that it was not.
    EXPECT_TRUE(outcome.ends_with(" \u2014 finish it in the browser and drag the zip in")) << outcome;
    EXPECT_TRUE(err.starts_with("[bug-report] (not opening) https://")) << err;
    EXPECT_TRUE(opener_->calls.empty());
}

// One leading plus is accepted, but no space, minus or trailing letter. 4294967295 is the largest
// 32-bit value, and one more is refused, not wrapped round to 0.
TEST(ReportTarget, OnlyAnUnsigned32BitDecimalCounts) {
    const std::vector<std::pair<std::string, std::optional<std::uint32_t>>> cases{
        {"600", 600u}, {"+600", 600u}, {"0", 0u}, {"4294967295", 4294967295u}, {"4294967296", std::nullopt},
        {"600x", std::nullopt}, {"-1", std::nullopt}, {"", std::nullopt}, {"+", std::nullopt}, {" 600", std::nullopt},
        {"++6", std::nullopt},
    };
    for (const auto& [text, tick] : cases) EXPECT_EQ(report_target_of(text), tick) << text;
}

}  // namespace player_report_test
}  // namespace gw::app
