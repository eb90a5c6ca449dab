// The system's own names: os-release values and the kernel's words, the
// machine's against Python's readings of the same files and call.
#include "platform/system_info.hpp"

#include <gtest/gtest.h>

#include <string>

#include "support/temp_dir.hpp"

namespace gw::platform {
namespace {

// An absolute path, so which interpreter runs does not depend on PATH.
constexpr const char* PYTHON = "/usr/bin/python3";

// Each row is a whole file text and the value wanted for PRETTY_NAME, with nullopt where no line
// sets that key. Of two lines with the same key the last one wins, a key must match in full, and
// blanks or a carriage return around a line are dropped.
TEST(OsRelease, ReadsAValueInEachQuotingForm) {
    struct Row {
        const char* text;
        std::optional<std::string> pretty;
    };
    // Within double quotes a backslash disappears before a quote, a backslash, a dollar or a
    // backtick but stays before other letters, so \$c gives $c while \e keeps both characters.
    // Within single quotes a double quote is plain text.
    const Row rows[] = {
        {"NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n", "Debian GNU/Linux 12 (bookworm)"},
        {"PRETTY_NAME='Single \"quoted\"'", "Single \"quoted\""},
        {"PRETTY_NAME=Plain", "Plain"},
        {"PRETTY_NAME=\"a \\\"b\\\" \\\\ \\$c \\`d\\` \\e\"", "a \"b\" \\ $c `d` \\e"},
        {"PRETTY_NAME=first\nPRETTY_NAME=second\n", "second"},
        {"# PRETTY_NAME=comment\nXPRETTY_NAME=no\nPRETTY_NAMES=no\n", std::nullopt},
        {"  PRETTY_NAME=\"spaced\"  \r\n", "spaced"},
        {"", std::nullopt},
    };
    for (const Row& r : rows) EXPECT_EQ(os_release_value(r.text, "PRETTY_NAME"), r.pretty) << r.text;
}

// A missing file is passed over, but the first file that can be read ends the search even when it
// lacks PRETTY_NAME: "first" holds only an ID, so the answer is nullopt and "second" is not used.
TEST(OsRelease, TheFirstReadableFileAnswers) {
    const test::TempDir dir;
    const std::string first = dir.write_text("first", "ID=x\n").string();
    const std::string second = dir.write_text("second", "PRETTY_NAME=\"Second\"\n").string();
    const std::string missing = (dir.path() / "missing").string();
    const std::string_view missing_then_second[] = {missing, second};
    const std::string_view first_then_second[] = {first, second};
    const std::string_view only_missing[] = {missing};
    EXPECT_EQ(os_pretty_name(missing_then_second), "Second");
    EXPECT_EQ(os_pretty_name(first_then_second), std::nullopt);
    EXPECT_EQ(os_pretty_name(only_missing), std::nullopt);
}

TEST(SystemInfo, AgreesWithPython) {
    if (!test::have_program(PYTHON)) GTEST_SKIP() << PYTHON << " is not installed";
    const std::optional<KernelName> kernel = kernel_name();
    ASSERT_TRUE(kernel.has_value());
    const std::string uname = test::run_command(std::string(PYTHON) +
                                                " -c 'import os; u = os.uname(); print(u.sysname, u.release, u.machine)'");
    // Python's print puts one space between its arguments and a newline after the last, so the
    // wanted text is joined the same way.
    EXPECT_EQ(uname, kernel->sysname + " " + kernel->release + " " + kernel->machine + "\n");
    int status = 0;
    const std::string pretty = test::run_command(
        std::string(PYTHON) + " -c 'import platform; print(platform.freedesktop_os_release()[\"PRETTY_NAME\"])' 2>/dev/null",
        &status);
    if (status != 0) GTEST_SKIP() << "Python finds no os-release file here";
    EXPECT_EQ(os_pretty_name().value_or("") + "\n", pretty);
}

}  // namespace
}  // namespace gw::platform
