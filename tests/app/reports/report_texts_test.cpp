// The report pieces: the version and system lines, the scrubber of names
// and addresses, and the log tail.
#include "app/reports/report_texts.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "app/reports/build_info.hpp"
#include "render/gpu_device.hpp"
#include "support/scoped_variable.hpp"
#include "support/temp_dir.hpp"

namespace gw::app {
namespace report_texts_test {

// Every variable the scrubber reads, set for one scope (nullptr: unset).
struct Names {
    const char* userprofile = nullptr;
    const char* home = nullptr;
    const char* username = nullptr;
    const char* user = nullptr;
    const char* logname = nullptr;
};
// Sets all five variables together, so a row that names only one still unsets the other four.
// Without that, the HOME or USER of the machine running the tests would be scrubbed too and change
// the expected texts.
struct ScopedNames {
    test::ScopedVariable userprofile, home, username, user, logname;
    explicit ScopedNames(const Names& n)
        : userprofile("USERPROFILE", n.userprofile), home("HOME", n.home), username("USERNAME", n.username),
          user("USER", n.user), logname("LOGNAME", n.logname) {}
};

// The pattern has to match the whole text and fixes the commit at forty lowercase hex digits. The
// comparison after it ties those digits to BUILD_COMMIT, and would by itself also accept an empty
// or shortened commit.
TEST(VersionText, NamesTheVersionAndTheFortyDigitCommit) {
    const std::string text = version_text();
    EXPECT_TRUE(std::regex_match(text, std::regex(R"(0\.1\.38 \(commit [0-9a-f]{40}\))"))) << text;
    EXPECT_EQ(text, "0.1.38 (commit " + std::string(BUILD_COMMIT) + ")");
}

TEST(OsVersionText, JoinsTheDistributionAndTheKernel) {
    const platform::KernelName kernel{"Linux", "6.1.0-18-amd64", "x86_64"};
    struct Row {
        std::optional<std::string> pretty;
        std::optional<platform::KernelName> kernel;
        const char* text;
    };
    // An empty distribution name counts as a missing one, so no "; " is left in front of the
    // kernel. With neither part known the text falls back to "linux" and is never empty.
    const Row rows[] = {
        {"Debian GNU/Linux 12 (bookworm)", kernel, "Debian GNU/Linux 12 (bookworm); Linux 6.1.0-18-amd64 x86_64"},
        {std::nullopt, kernel, "Linux 6.1.0-18-amd64 x86_64"},
        {"", kernel, "Linux 6.1.0-18-amd64 x86_64"},
        {"Debian GNU/Linux 12 (bookworm)", std::nullopt, "Debian GNU/Linux 12 (bookworm)"},
        {std::nullopt, std::nullopt, "linux"},
    };
    for (const Row& r : rows) EXPECT_EQ(os_version_text(r.pretty, r.kernel), r.text);
    // This machine's own line names its kernel.
    const std::optional<platform::KernelName> own = platform::kernel_name();
    // Must stop the test here, since the next check dereferences `own`.
    ASSERT_TRUE(own.has_value());
    // Only the end is compared, because the distribution in front of the kernel differs from
    // machine to machine.
    EXPECT_TRUE(os_version_text().ends_with(own->sysname + " " + own->release + " " + own->machine))
        << os_version_text();
}

TEST(ScrubUserNames, ReplacesTheProfileFolderAndTheLoginName) {
    struct Row {
        const char* what;
        Names names;
        const char* text;
        const char* scrubbed;
    };
    // Three bytes is the shortest name replaced ("ann", "kad", "aaa"), while a profile of three
    // bytes is still too short. Order shows in "kadelog": USER's "kade" is replaced first and
    // leaves "<user>log", so LOGNAME no longer matches. The rows on length make the text shrink
    // and grow between matches: "/home/kadeuser" goes from 14 bytes to 13, "kadeuser" from 8 to 6
    // and "kad" from 3 to 6, which would expose positions kept from before a replacement.
    const Row rows[] = {
        {"profile in both slash forms, then the name, inside words too",
         {.userprofile = "C:\\Users\\ann", .username = "ann"},
         "C:\\Users\\ann\\x and C:/Users/ann/y, by ann; planning",
         "%USERPROFILE%\\x and %USERPROFILE%/y, by <user>; pl<user>ing"},
        {"a two-byte name and a three-byte profile stay", {.userprofile = "C:\\", .username = "an"}, "C:\\an",
         "C:\\an"},
        {"HOME counts as the profile, USER and LOGNAME as names",
         {.home = "/home/kade", .user = "kade", .logname = "kadelog"},
         "/home/kade/x kade kadelog", "%USERPROFILE%/x <user> <user>log"},
        {"the profile goes before the name it contains", {.home = "/home/kade", .user = "kade"},
         "cd /home/kade/iso; whoami: kade", "cd %USERPROFILE%/iso; whoami: <user>"},
        {"shorter and longer replacements after the first", {.home = "/home/kadeuser", .user = "kadeuser"},
         "/home/kadeuser/a kadeuser b kadeuser 203.0.113.9", "%USERPROFILE%/a <user> b <user> <ip>"},
        {"a longer replacement after the first", {.home = "/home/kadeuser", .user = "kad"}, "/home/kadeuser/x kad",
         "%USERPROFILE%/x <user>"},
        {"exact and case-sensitive", {.user = "kade"}, "KADE Kade kade", "KADE Kade <user>"},
        {"left to right without overlap", {.user = "aaa"}, "aaaaaaa", "<user><user>a"},
        {"nothing set", {}, "/home/kade kade", "/home/kade kade"},
    };
    for (const Row& r : rows) {
        // Lives for one pass of the loop, so a row's variables are gone before the next row sets
        // its own.
        const ScopedNames names(r.names);
        EXPECT_EQ(scrub_user_names(r.text), r.scrubbed) << r.what;
    }
    // The variables are read at every call, and a value that is not UTF-8 is passed over.
    const ScopedNames none({});
    EXPECT_EQ(scrub_user_names("kade"), "kade");
    {
        // Overrides the unset USER for this block only; the same text gives a different answer
        // without anything being reloaded.
        const test::ScopedVariable user("USER", "kade");
        EXPECT_EQ(scrub_user_names("kade"), "<user>");
    }
    // The literal is split because a hex escape takes every hex digit that follows it: unsplit,
    // "de" would become part of the escape.
    const test::ScopedVariable bad("USER", "k\xff" "de");
    EXPECT_EQ(scrub_user_names("k\xff" "de"), "k\xff" "de");
}

TEST(ScrubUserNames, ReplacesEveryIpv4AddressButLoopbackAndTheUnspecified) {
    // No names are set, so whatever changes in these rows was changed as an address.
    const ScopedNames none({});
    struct Row {
        const char* text;
        const char* scrubbed;
    };
    const Row rows[] = {
        {"peer 203.0.113.7:7777 via 127.0.0.1", "peer <ip>:7777 via 127.0.0.1"},
        {"version 0.1.38, Windows 10.0.19045.3803", "version 0.1.38, Windows 10.0.19045.3803"},
        {"bind 0.0.0.0:7777, lan 192.168.1.20, 10.0.0.1", "bind 0.0.0.0:7777, lan <ip>, <ip>"},
        {"255.255.255.255 256.1.1.1 1.2.3.4.5 11.2.3.4 x1.2.3.4", "<ip> 256.1.1.1 1.2.3.4.5 <ip> x<ip>"},
        {"1234.1.1.1 1.1.1.1234 .1.2.3.4 1.2.3.4.", "1234.1.1.1 1.1.1.1234 .<ip> <ip>."},
        {"connected to 198.51.100.2. Then 127.255.0.1 and 0.0.0.1", "connected to <ip>. Then 127.255.0.1 and <ip>"},
        {"a.b.c.d 1..2.3.4 1.2.3", "a.b.c.d 1..2.3.4 1.2.3"},
        {"8.8.8.8", "<ip>"},
    };
    for (const Row& r : rows) EXPECT_EQ(scrub_user_names(r.text), r.scrubbed) << r.text;
}

// The folder is declared first because the variable after it is initialised from its path. The log
// exists only once `tail` has written it, which lets a test use the kit without one.
struct LogKit {
    test::TempDir dir;
    test::ScopedVariable config{"GW_CONFIG_DIR", dir.path().string().c_str()};
    ScopedNames names{{.user = "kadeuser"}};
    std::optional<std::string> tail(std::string_view log, std::size_t n) {
        dir.write_text("gw-view.log", log);
        return log_tail(config_folder(), n);
    }
    std::optional<std::filesystem::path> config_folder() const { return dir.path(); }
};

TEST(LogTail, KeepsTheLastLinesJoinedByLineFeeds) {
    struct Row {
        const char* what;
        std::string log;
        std::size_t n;
        std::string tail;
    };
    // A final feed ends the last line and opens no empty one, so "1\n\n\n" is three lines, "1" and
    // two empty ones, and its last two join to a single feed. A carriage return is dropped only
    // directly before a feed. Each invalid byte becomes its own U+FFFD.
    const Row rows[] = {
        {"five lines with a final feed", "1\n2\n3\n4\n5\n", 3, "3\n4\n5"},
        {"no final feed", "1\n2\n3\n4\n5", 3, "3\n4\n5"},
        {"fewer lines than asked", "1\n2\n", 3, "1\n2"},
        {"carriage returns before feeds end the lines", "1\r\n2\r\n3\r\n", 2, "2\n3"},
        {"a lone carriage return stays", "1\r2\n3\r", 2, "1\r2\n3\r"},
        {"empty lines count", "1\n\n\n", 2, "\n"},
        {"invalid UTF-8 becomes U+FFFD", "ok\n\xff\xfe bad\n", 1, "\xEF\xBF\xBD\xEF\xBF\xBD bad"},
        {"scrubbed", "/tmp/kadeuser.iso\n", 3, "/tmp/<user>.iso"},
        {"an empty log is an empty text", "", 3, ""},
        {"no lines asked", "1\n2\n", 0, ""},
    };
    for (const Row& r : rows) {
        LogKit kit;
        // Compared as an optional, so an empty text passes only as a text and not as a missing
        // log.
        EXPECT_EQ(kit.tail(r.log, r.n), std::optional(r.tail)) << r.what;
    }
}

TEST(LogTail, GivesNothingWithoutAFolderOrALog) {
    LogKit kit;
    EXPECT_EQ(log_tail(kit.config_folder(), 3), std::nullopt);  // no log written
    EXPECT_EQ(log_tail(std::nullopt, 3), std::nullopt);
    std::filesystem::create_directory(kit.dir.path() / "gw-view.log");  // unreadable as a file
    EXPECT_EQ(log_tail(kit.config_folder(), 3), std::nullopt);
}

TEST(GpuAdapterText, IsNoneUntilTheGameHasAGpuDevice) {
    // No device is requested in this test program's process before the
    // GPU tests run, and none at all when this test runs alone.
    if (!render::gpu_description().empty()) GTEST_SKIP() << "a GPU device was made earlier in this process";
    // Without a device the answer has to be nullopt; an empty text would fail here.
    EXPECT_EQ(gpu_adapter_text(), std::nullopt);
}

}  // namespace report_texts_test
}  // namespace gw::app
