// The relay runs in a child process per case: it changes the process's own
// standard output and starts a thread that lives as long as the process.
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/app/built_programs.hpp"
#include "support/temp_dir.hpp"

namespace gw::app {
namespace stdio_relay_test {

// Keeps the bytes as they are, with no newline translation or trimming, so the expected texts
// below must hold the final newline.
std::string text_of(const std::filesystem::path& path) {
    const std::vector<std::uint8_t> bytes = test::read_bytes(path);
    return std::string(bytes.begin(), bytes.end());
}

// Linux keeps at most 15 characters of a thread's name, so the program's file name is cut the same
// way before it is compared with the reported thread names.
std::string check_name() { return std::filesystem::path(test::RELAY_CHECK_PROGRAM).filename().string().substr(0, 15); }

TEST(StdioRelay, LeavesAFileOrTheNullDeviceAloneAndStartsNoThread) {
    test::TempDir dir;
    for (const std::string target : {"out.txt", "/dev/null"}) {
        SCOPED_TRACE(target);
        // An absolute target is used as it stands; "out.txt" goes into the test's own folder.
        const std::filesystem::path out = target.starts_with("/") ? std::filesystem::path(target) : dir.path() / target;
        int status = -1;
        test::run_command(test::quoted(test::RELAY_CHECK_PROGRAM) + " plain >" + test::quoted(out) + " 2>" +
                              test::quoted(dir.path() / "err"),
                          &status);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(text_of(dir.path() / "err"), "relay false threads 1 names " + check_name() + " wrote 0\n");
    }
}

TEST(StdioRelay, KeepsTheWritesGoingAfterTheReaderHasGone) {
    test::TempDir dir;
    int status = -1;
    // The reader ends before reading anything; the check still writes its
    // mebibyte and ends normally, its broken-pipe signal ignored.
    test::run_command("{ " + test::quoted(test::RELAY_CHECK_PROGRAM) + " closed 2>" + test::quoted(dir.path() / "err") +
                          "; echo $? >" + test::quoted(dir.path() / "status") + "; } | true",
                      &status);
    // A pipeline's status is that of its last command, here `true`. The check's own status is
    // therefore echoed into a file and tested on the next line.
    EXPECT_EQ(status, 0);
    EXPECT_EQ(text_of(dir.path() / "status"), "0\n");
    EXPECT_EQ(text_of(dir.path() / "err"),
              "relay true threads 2 names " + check_name() + ",stdio-relay wrote 1048576\n");
}

TEST(StdioRelay, DeliversEveryByteInOrderToASlowReader) {
    test::TempDir dir;
    const std::string line = test::quoted(test::RELAY_CHECK_PROGRAM) + " pattern 2>" + test::quoted(dir.path() / "err");
    FILE* pipe = ::popen(line.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string got;
    // 3000 does not divide 4096, so the reads do not line up with the pattern's 4096-byte blocks.
    std::vector<char> buffer(3000);
    for (std::size_t reads = 0;; ++reads) {
        const std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe);
        if (n == 0) break;
        got.append(buffer.data(), n);
        // 4 MiB in reads of 3000 bytes takes 1399 reads, so the reader pauses 22 times, the first
        // time after read 0.
        if (reads % 64 == 0) ::usleep(2000);  // a reader that falls behind now and then
    }
    // pclose waits for the child to end, so the err file is complete when it is read below.
    EXPECT_EQ(::pclose(pipe), 0);
    ASSERT_EQ(got.size(), 4u << 20);
    // The size stands for "no wrong byte". The loop stops at the first mismatch, so a shifted
    // stream gives one failure with its offset and not millions.
    std::size_t first_wrong = got.size();
    for (std::size_t i = 0; i < got.size(); ++i)
        if (static_cast<std::uint8_t>(got[i]) != static_cast<std::uint8_t>(i * 7 + i / 4096)) {
            first_wrong = i;
            break;
        }
    // The term i / 4096 makes neighbouring blocks differ: byte 0 is 0 and byte 4096 is 1, while i
    // * 7 alone would give 0 for both. A lost or swapped block thus shows.
    EXPECT_EQ(first_wrong, got.size());
    EXPECT_EQ(text_of(dir.path() / "err"),
              "relay true threads 2 names " + check_name() + ",stdio-relay wrote 4194304\n");
}

TEST(StdioRelay, TheGamesEndingDeliversItsLastOutputToASlowReader) {
    test::TempDir dir;
    const std::string line = test::quoted(test::RELAY_CHECK_PROGRAM) + " last 2>" + test::quoted(dir.path() / "err");
    FILE* pipe = ::popen(line.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    ::usleep(300'000);  // the reader comes late: the writer has ended by then
    std::string got;
    std::vector<char> buffer(4096);
    // fread gives 0 only at the end of the stream or on an error, so a short read does not end the
    // loop early.
    for (std::size_t n; (n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0;) got.append(buffer.data(), n);
    EXPECT_EQ(::pclose(pipe), 0);
    ASSERT_EQ(got.size(), 100u << 10);
    for (std::size_t i = 0; i < got.size(); ++i)
        ASSERT_EQ(static_cast<std::uint8_t>(got[i]), static_cast<std::uint8_t>(i * 7 + i / 4096)) << "byte " << i;
}

}  // namespace stdio_relay_test
}  // namespace gw::app
