#include "platform/process.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

#include "support/temp_dir.hpp"

namespace gw::platform {
namespace {

ChildSpec shell(std::string script) {
    ChildSpec spec;
    spec.program = "sh";
    spec.args = {"-c", std::move(script)};
    return spec;
}

TEST(ChildProcesses, CaptureOutputUpToItsCapAndTellHowTheChildEnded) {
    const auto cut = run_child_capture(shell("printf 'abcdef'; printf 'hidden' >&2; exit 7"), 4);
    ASSERT_TRUE(cut.has_value());
    EXPECT_EQ(cut->output, "abcd");
    EXPECT_EQ(cut->exit_code, 7);
    // A child that writes far more than is kept still runs to its end.
    const auto flood = run_child_capture(shell("head -c 1000000 /dev/zero; exit 0"), 10);
    ASSERT_TRUE(flood.has_value());
    EXPECT_EQ(flood->output.size(), 10u);
    EXPECT_EQ(flood->exit_code, 0);
    const auto killed = run_child_capture(shell("kill -TERM $$"), 10);
    ASSERT_TRUE(killed.has_value());
    EXPECT_EQ(killed->exit_code, 128 + 15);
    EXPECT_EQ(killed->signal, 15);
    EXPECT_EQ(cut->signal, std::nullopt);
    EXPECT_EQ(cut->error, "");
    // Standard input is the null device, and the working folder is the one asked for.
    test::TempDir dir;
    ChildSpec in_folder = shell("pwd; cat");
    in_folder.working_folder = dir.path();
    const auto where = run_child_capture(in_folder, 4096);
    ASSERT_TRUE(where.has_value());
    EXPECT_EQ(where->output, std::filesystem::canonical(dir.path()).string() + "\n");
}

// A child is asked without waiting: nothing while it runs, then how it ended,
// the same answer again however often it is asked (the child is reaped once).
TEST(ChildProcesses, PollTellsARunningChildFromAnEndedOne) {
    test::TempDir dir;
    const std::filesystem::path gate = dir.path() / "gate";
    ASSERT_EQ(::mkfifo(gate.c_str(), 0600), 0);
    struct Row {
        const char* name;
        std::string script;
        ChildEnd end;
    };
    const Row rows[] = {
        {"exit 0", "exit 0", {0, std::nullopt}},
        {"exit 3", "exit 3", {3, std::nullopt}},
        {"killed", "kill -KILL $$", {std::nullopt, 9}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The child waits on the gate until the test opens it.
        auto child = spawn_child(shell("read x < " + gate.string() + "; " + row.script));
        ASSERT_TRUE(child.has_value());
        const auto running = child->poll();
        ASSERT_TRUE(running.has_value());
        EXPECT_EQ(*running, std::nullopt);
        const int fd = ::open(gate.c_str(), O_WRONLY);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, "go\n", 3), 3);
        ::close(fd);
        std::optional<ChildEnd> end;
        while (!end) {
            const auto asked = child->poll();
            ASSERT_TRUE(asked.has_value());
            end = *asked;
        }
        EXPECT_EQ(*end, row.end);
        const auto again = child->poll();
        ASSERT_TRUE(again.has_value());
        EXPECT_EQ(*again, row.end);
        EXPECT_EQ(child->wait(), row.end.exit_code ? *row.end.exit_code : 128 + *row.end.signal);
    }
}

TEST(ChildProcesses, CaptureTheErrorStreamBesideTheOutputWithoutStalling) {
    // Far more than a pipe holds on each stream, the error stream first: a
    // reader that waited for the output's end alone would never see it.
    ChildSpec spec = shell("head -c 300000 /dev/zero | tr '\\0' e >&2; head -c 300000 /dev/zero; "
                           "printf 'last' >&2; exit 3");
    spec.capture_errors = true;
    const auto run = run_child_capture(spec, 1u << 20);
    ASSERT_TRUE(run.has_value());
    EXPECT_EQ(run->exit_code, 3);
    EXPECT_EQ(run->output.size(), 300000u);
    EXPECT_EQ(run->error, std::string(300000, 'e') + "last");
    const auto capped = run_child_capture(spec, 5);
    ASSERT_TRUE(capped.has_value());
    EXPECT_EQ(capped->error, "eeeee");
    EXPECT_EQ(capped->output.size(), 5u);
}

TEST(ChildProcesses, ACapturedRunInheritsOnlyItsStreams) {
    // A descriptor left open across exec by mistake, far above the streams.
    const int original = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    const int leaked = ::fcntl(original, F_DUPFD, 100);  // F_DUPFD drops close-on-exec
    ::close(original);
    ASSERT_GE(leaked, 100);
    const auto run = run_child_capture(shell("ls /proc/$$/fd"), 4096);
    ::close(leaked);
    ASSERT_TRUE(run.has_value());
    EXPECT_EQ(run->output.find(std::to_string(leaked)), std::string::npos) << run->output;
    EXPECT_NE(run->output.find("0\n1\n2\n"), std::string::npos) << run->output;
}

TEST(ChildProcesses, NameTheReasonAProgramDidNotStart) {
    ChildSpec spec;
    spec.program = "gw-no-such-program-anywhere";
    const auto missing = spawn_child(spec);
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error().kind, SpawnError::Kind::Start);
    EXPECT_EQ(missing.error().io.text, "No such file or directory");
    EXPECT_EQ(find_program("gw-no-such-program-anywhere"), std::nullopt);
    ASSERT_TRUE(find_program("sh").has_value());
    EXPECT_TRUE(find_program("sh")->is_absolute());
}

TEST(ChildProcesses, ExecutablePathIsThisProgram) {
    const auto path = executable_path();
    ASSERT_TRUE(path.has_value());
    EXPECT_EQ(path->filename(), "gw-platform-tests");
}

}  // namespace
}  // namespace gw::platform
