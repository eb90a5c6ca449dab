// The crash path as a real process leaves it: a child with the game's hooks
// fails in each way the program can, and the test reads the crash log, the
// archive and the marker it left. Then the launcher's send of a marked report
// through an opener that starts nothing.
#include "app/reports/crash_report.hpp"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <fstream>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "app/reports/issue_form.hpp"
#include "app/reports/report_archive.hpp"
#include "app/reports/report_texts.hpp"
#include "support/app/built_programs.hpp"
#include "support/app/form_query.hpp"
#include "support/app/recording_opener.hpp"
#include "support/app/report_entries.hpp"
#include "support/scoped_variable.hpp"
#include "support/temp_dir.hpp"

namespace gw::app {
namespace crash_report_test {

// `status` is the raw wait status, to be read with the W macros. If the child could not be started
// it stays -1, whose low seven bits are all set: neither WIFEXITED nor WIFSIGNALED holds, so the
// callers' assertions fail.
struct ChildRun {
    int status = -1;
    std::string err;
};

// The child under `dir`, started directly: its configuration folder "cfg"
// (none with `no_config`) holding a game log, its working folder "cwd".
ChildRun run_child(const test::TempDir& dir, const std::string& mode, bool no_config = false) {
    const std::filesystem::path cfg = dir.path() / "cfg";
    std::filesystem::create_directories(cfg);
    std::filesystem::create_directories(dir.path() / "cwd");
    // The temporary stream closes at the end of the statement, so the log is on disk before the
    // child starts. The address in it is there to be scrubbed from the report.
    std::ofstream(cfg / "gw-view.log") << "loading 07000001\nrunning at 10.0.0.7\n";
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string_view v(*e);
        // Inherited settings are dropped, not just overridden by a later entry, as a name listed
        // twice may resolve to the first one. Without a configuration folder HOME goes too, or the
        // child could still find a folder through it.
        if (v.starts_with("GW_CONFIG_DIR=") || v.starts_with("XDG_CONFIG_HOME=") || v.starts_with("ASAN_OPTIONS=") ||
            (no_config && v.starts_with("HOME=")))
            continue;
        env.emplace_back(v);
    }
    if (!no_config) env.push_back("GW_CONFIG_DIR=" + cfg.string());
    // The sanitizer's own fault handler would stand in front of the game's.
    env.emplace_back("ASAN_OPTIONS=handle_segv=0:allow_user_segv_handler=1:detect_leaks=0");
    std::vector<char*> envp;
    // The pointers lead into the strings of `env`, so nothing may be added to `env` from here
    // until the child is started: growth would move the strings.
    for (std::string& v : env) envp.push_back(v.data());
    envp.push_back(nullptr);
    std::string program = test::CRASH_CHILD_PROGRAM;
    std::string arg = mode;
    char* argv[] = {program.data(), arg.data(), nullptr};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string cwd = (dir.path() / "cwd").string();
    const std::string err = (dir.path() / "err.txt").string();
    posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
    // Standard error goes to a file, so the child cannot block on a full pipe while the parent
    // waits for it to end.
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ChildRun run;
    pid_t pid = 0;
    // Reports failure through its return value, not errno. The program is taken as a path and not
    // searched for on PATH.
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return run;
    // A signal may interrupt the wait; without the retry the status would stay -1 and the child
    // would be left unreaped.
    while (::waitpid(pid, &run.status, 0) < 0 && errno == EINTR) {
    }
    run.err = test::read_text(err);
    return run;
}

std::vector<std::filesystem::path> files_in(const std::filesystem::path& folder, std::string_view extension) {
    std::vector<std::filesystem::path> out;
    std::error_code ec;
    // With the error code a missing folder yields an empty list instead of an exception, so a
    // child that made no archive shows up as a count of 0.
    for (const auto& e : std::filesystem::directory_iterator(folder, ec))
        if (e.path().extension() == extension) out.push_back(e.path());
    return out;
}

// One way for the child to fail and what it must leave. `session` is matched from the start of its
// line, so it may be just the beginning; `names` gives the archive's entries in their order.
struct Case {
    const char* mode;
    bool aborts;           // else it ends with exit code 1, as a fatal error does
    const char* message;   // the description's second line
    const char* session;   // the report's session line
    std::vector<std::string> names;
};

TEST(CrashReport, AFailureOfTheProgramLeavesTheLogTheArchiveAndTheMarker) {
    const std::vector<std::string> full{"report.txt", "session.gwr", "crash.txt", "game-log.txt"};
    // No session recording: it was locked when the failure struck, or no level was being played.
    const std::vector<std::string> bare{"report.txt", "crash.txt", "game-log.txt"};
    // The trailing newlines are part of the check: "(busy)" must end its line, and the early
    // failure must have an empty line after the session line, so no context follows it.
    const std::vector<Case> cases{
        {"fatal", false, "crash child: asked to fail", "session: 30 ticks of 07000001.bin, difficulty 1", full},
        {"throw", true, "uncaught exception: thrown by the crash child", "session: 30 ticks of 07000001.bin", full},
        {"locked", false, "failed while recording", "session: (busy)\n", bare},
        {"early", false, "crash child: asked to fail", "session: none (no level was being played)\n\n", bare},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        const test::TempDir dir;
        const ChildRun run = run_child(dir, c.mode);
        if (c.aborts) {
            ASSERT_TRUE(WIFSIGNALED(run.status)) << run.status << run.err;
            EXPECT_EQ(WTERMSIG(run.status), SIGABRT);
        } else {
            ASSERT_TRUE(WIFEXITED(run.status)) << run.status << run.err;
            EXPECT_EQ(WEXITSTATUS(run.status), 1);
        }

        // The crash log: "<file>:<line>:<column>", the message, numbered frames.
        const std::string log = test::read_text(dir.path() / "cfg" / "gw-view-crash.log");
        // The message goes into the pattern unescaped, so a case's message has to be free of
        // characters special to a regular expression.
        EXPECT_TRUE(std::regex_search(log, std::regex(std::string("^[^\n]+:[0-9]+:[0-9]+\n") + c.message + "\n0: ")))
            << log;
        EXPECT_TRUE(log.find("\n1: ") != std::string::npos) << log;
        // Everything before frame 0, that is the source position and the message. The marker and
        // crash.txt are both checked against this text after scrubbing.
        const std::string description = log.substr(0, log.find("\n0: "));

        const std::vector<std::filesystem::path> zips = files_in(dir.path() / "cfg" / "reports", ".zip");
        ASSERT_EQ(zips.size(), 1u) << run.err;
        EXPECT_NE(run.err.find("[bug-report] crash report saved: " + zips[0].string() + "\n"), std::string::npos)
            << run.err;
        EXPECT_EQ(test::read_text(marker_path(zips[0])), scrub_user_names(description));
        // A second opinion from an independent zip reader where one is installed; the game's own
        // reader below runs in either case.
        if (test::have_program("unzip")) {
            int status = -1;
            const std::string tested = test::run_command("unzip -t " + test::quoted(zips[0]) + " 2>&1", &status);
            EXPECT_EQ(status, 0) << tested;
        }
        const auto entries = read_report_zip(test::read_bytes(zips[0]));
        ASSERT_TRUE(entries) << entries.error();
        EXPECT_EQ(test::entry_names(*entries), c.names);

        const std::string report = test::entry_text(*entries, "report.txt");
        EXPECT_TRUE(report.starts_with("kind: crash\nreport_id: ")) << report;
        EXPECT_NE(report.find("\ngpu: (not yet chosen)\n"), std::string::npos) << report;
        EXPECT_NE(report.find(std::string("\n") + c.session), std::string::npos) << report;
        // The context follows the session line, its address scrubbed.
        if (c.mode != std::string_view("early")) {
            EXPECT_NE(report.find("\nlevel: 07000001\ntick: 0\nplayer at <ip>\n"), std::string::npos) << report;
        }
        // Unlike the log, crash.txt has an empty line between the description and frame 0.
        EXPECT_TRUE(test::entry_text(*entries, "crash.txt").starts_with(scrub_user_names(description) + "\n\n0: "));
        // The log's last newline is not kept.
        EXPECT_EQ(test::entry_text(*entries, "game-log.txt"), "loading 07000001\nrunning at <ip>");
    }
}

TEST(CrashReport, AFaultTheProgramDidNotRaiseLeavesOnlyTheLog) {
    const test::TempDir dir;
    const ChildRun run = run_child(dir, "null");
    ASSERT_TRUE(WIFSIGNALED(run.status)) << run.status << run.err;
    // The process must still die of the signal itself, so that its parent sees the real cause and
    // not an exit code.
    EXPECT_EQ(WTERMSIG(run.status), SIGSEGV);
    const std::string log = test::read_text(dir.path() / "cfg" / "gw-view-crash.log");
    EXPECT_TRUE(log.starts_with("fatal signal SIGSEGV\n")) << log;
    // More than two line ends means that something follows the heading line.
    EXPECT_GT(std::count(log.begin(), log.end(), '\n'), 2) << log;
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "cfg" / "reports"));
    EXPECT_EQ(run.err.find("[bug-report]"), std::string::npos) << run.err;
}

TEST(CrashReport, WithoutAConfigurationFolderTheLogLandsInTheWorkingFolderAlone) {
    const test::TempDir dir;
    const ChildRun run = run_child(dir, "fatal", /*no_config=*/true);
    ASSERT_TRUE(WIFEXITED(run.status)) << run.status << run.err;
    std::vector<std::string> left;
    // The walk lists folders as well as files, so the single name also proves that no reports
    // folder was made here.
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir.path() / "cwd"))
        left.push_back(e.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"gw-view-crash.log"});
    EXPECT_EQ(run.err.find("[bug-report]"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("crash child: asked to fail\n"), std::string::npos) << run.err;
}

TEST(CrashContext, AStoreIsDroppedOnceTheFailurePathBegan) {
    // The context is shared by the whole process. It is reset before, so that earlier tests leave
    // no trace, and after, since a poisoned context would drop the stores of later tests.
    reset_crash_context();
    set_crash_context("tick 60");
    EXPECT_EQ(read_crash_context(), "tick 60");
    poison_crash_context();
    set_crash_context("tick 120");
    EXPECT_EQ(read_crash_context(), "tick 60");
    reset_crash_context();
}

// Lays out what a crash leaves for the launcher: an archive and its marker. The archive's content
// is a dummy, as the tests look just at its path and name.
class LauncherCrashReport : public testing::Test {
protected:
    void SetUp() override {
        // Opening a file stream does not create folders, and it would fail without a word if this
        // one were missing.
        std::filesystem::create_directories(archive_.parent_path());
        std::ofstream(archive_) << "zip";
        std::ofstream(marker_path(archive_)) << marker_;
    }
    // Must stay declared before `archive_`, whose initialiser uses its path; members are
    // initialised in order of declaration.
    const test::TempDir dir_;
    const std::filesystem::path archive_ = dir_.path() / "reports" / "GlasswingPort-report-20250102-080000.zip";
    const std::string marker_ = "src/app/x.cpp:12:5\nthe check failed";
    test::RecordingOpener opener_;
};

TEST_F(LauncherCrashReport, TheFormIsFilledFromTheMarkerAndTheMarkerGoes) {
    // Clears a value set outside the test, which would keep the opener from being called.
    const test::ScopedVariable open("GW_BUG_REPORT_NO_OPEN", nullptr);
    ASSERT_TRUE(write_crash_report(opener_, archive_, marker_));
    ASSERT_EQ(opener_.calls.size(), 2u);
    EXPECT_EQ(opener_.calls[1], "reveal " + archive_.string());
    // Drops the "url " in front of the recorded address, four characters.
    const std::vector<FormField> query = test::form_query(opener_.calls[0].substr(4));
    // Fields are compared in order. The title takes the marker's first line alone, while the
    // description carries the whole marker; the report id is read from the archive's file name.
    const std::vector<FormField> expected{
        {"template", "bug_report.yml"},
        {"title", "[Crash] src/app/x.cpp:12:5"},
        {"version", version_text()},
        {"report_id", "20250102-080000"},
        {"what_happened", "The game crashed.\n\n" + marker_ + "\n\n(What were you doing just before?)"},
        {"details", os_version_text() + "\n" + gpu_adapter_text().value_or("")},
    };
    EXPECT_EQ(query, expected);
    EXPECT_FALSE(std::filesystem::exists(marker_path(archive_)));
}

TEST_F(LauncherCrashReport, ABrowserThatDoesNotStartKeepsTheMarkerAndShowsNothing) {
    const test::ScopedVariable open("GW_BUG_REPORT_NO_OPEN", nullptr);
    opener_.url_error = "xdg-open: not found";
    EXPECT_EQ(write_crash_report(opener_, archive_, marker_), std::unexpected(std::string("xdg-open: not found")));
    // The failed attempt is recorded too, so a count of 1 means that the archive was not revealed
    // after it.
    EXPECT_EQ(opener_.calls.size(), 1u);
    // With the marker still there the report can be sent another time.
    EXPECT_TRUE(std::filesystem::exists(marker_path(archive_)));
}

TEST_F(LauncherCrashReport, WithOpeningSwitchedOffTheAddressIsPrinted) {
    const test::ScopedVariable open("GW_BUG_REPORT_NO_OPEN", "1");
    testing::internal::CaptureStderr();
    // Printing the address counts as success, so the marker goes although nothing was opened.
    ASSERT_TRUE(write_crash_report(opener_, archive_, marker_));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(err.starts_with("[bug-report] (not opening) https://")) << err;
    EXPECT_TRUE(opener_.calls.empty());
    EXPECT_FALSE(std::filesystem::exists(marker_path(archive_)));
}

TEST(LauncherCrashReportText, TheIdAndTheTitleComeFromTheNamesAndTheFirstLine) {
    EXPECT_EQ(report_id_of_archive("r/GlasswingPort-report-20250102-080000.zip"), "20250102-080000");
    // A name without the expected prefix, or with nothing after it, gives an empty id, not an
    // error.
    EXPECT_EQ(report_id_of_archive("r/other.zip"), "");
    EXPECT_EQ(report_id_of_archive("r/GlasswingPort-report.zip"), "");
    const test::ScopedVariable open("GW_BUG_REPORT_NO_OPEN", nullptr);
    const test::TempDir dir;
    struct TitleCase {
        std::string marker, title;
    };
    // Characters, not bytes: "é" is two bytes.
    const auto repeat = [](std::string_view piece, int n) {
        std::string out;
        for (int i = 0; i < n; ++i) out += piece;
        return out;
    };
    // The title keeps 90 characters of the first line: 95 times "é" is 190 bytes and must be cut
    // to 180, where a cut at 90 bytes would leave 45 characters. A carriage return before the line
    // end is dropped, and an empty marker leaves the bare prefix.
    const std::vector<TitleCase> cases{
        {std::string(200, 'x') + "\nmore", "[Crash] " + std::string(90, 'x')},
        {repeat("\u00e9", 95) + "\nmore", "[Crash] " + repeat("\u00e9", 90)},
        {"short\r\nrest", "[Crash] short"},
        {"", "[Crash] "},
        {"one line", "[Crash] one line"},
    };
    for (const TitleCase& c : cases) {
        test::RecordingOpener opener;
        // Neither the archive nor its marker exists here, so a marker that is already absent must
        // not make the send fail.
        ASSERT_TRUE(write_crash_report(opener, dir.path() / "other.zip", c.marker));
        const std::vector<FormField> query = test::form_query(opener.calls.at(0).substr(4));
        EXPECT_EQ(query.at(1).value, c.title);
        // The archive's name holds no id, and the field is still present but empty, which keeps
        // the positions of the other fields.
        EXPECT_EQ(query.at(3).value, "");
    }
}

}  // namespace crash_report_test
}  // namespace gw::app
