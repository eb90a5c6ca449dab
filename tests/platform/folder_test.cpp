/*
 * Exercises a folder of named files on a real temporary directory: replacing, reading, listing and
 * removing, and what remains after a failure. Replacing goes through a temporary file and a
 * rename, so several tests list the folder afterwards to show that no temporary stayed behind.
 * Failures come back as values carrying an error code, which the tests compare with the standard
 * error conditions.
 */
#include "platform/folder.hpp"

#include <algorithm>
#include <filesystem>
#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "support/temp_dir.hpp"

namespace gw::platform {
namespace {

std::vector<std::uint8_t> bytes(std::string_view s) { return {s.begin(), s.end()}; }

std::vector<std::string> sorted_names(const DiskFolder& f) {
    // The listing's order is not relied on, hence the sort. A failed listing is recorded as a test
    // failure and then treated as empty, so the caller can go on.
    auto names = f.names();
    EXPECT_TRUE(names.has_value());
    std::vector<std::string> out = names.value_or(std::vector<std::string>{});
    std::sort(out.begin(), out.end());
    return out;
}

TEST(DiskFolder, ReplacesReadsListsAndRemoves) {
    test::TempDir dir;
    DiskFolder folder(dir.path() / "a" / "b" / "profiles");
    EXPECT_EQ(sorted_names(folder), std::vector<std::string>{});  // not created yet: empty
    ASSERT_TRUE(folder.replace("one.profile", bytes("first")));   // creates every parent
    ASSERT_TRUE(folder.replace("two.profile", bytes("")));
    ASSERT_TRUE(folder.replace("one.profile", bytes("second")));
    EXPECT_EQ(folder.read("one.profile"), bytes("second"));
    EXPECT_EQ(folder.read("two.profile"), bytes(""));
    EXPECT_EQ(sorted_names(folder), (std::vector<std::string>{"one.profile", "two.profile"}));
    ASSERT_TRUE(folder.remove("two.profile"));
    EXPECT_EQ(sorted_names(folder), (std::vector<std::string>{"one.profile"}));

    const auto missing = folder.read("two.profile");
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error().code, std::make_error_code(std::errc::no_such_file_or_directory));
    EXPECT_EQ(missing.error().text, "No such file or directory");
    EXPECT_EQ(folder.remove("two.profile").error().code, std::make_error_code(std::errc::no_such_file_or_directory));

    // Names are single entries of the folder, never paths.
    for (const char* bad : {"", ".", "..", "../x", "a/b"}) {
        EXPECT_FALSE(folder.replace(bad, bytes("x")).has_value()) << bad;
        EXPECT_FALSE(folder.read(bad).has_value()) << bad;
        EXPECT_FALSE(folder.remove(bad).has_value()) << bad;
    }
    // The folder is a/b/profiles, so a "../x" taken as a path would have written a/b/x.
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "a" / "b" / "x"));
}

TEST(DiskFolder, ListsByWriteTimeOldestFirstAndTiesInListingOrder) {
    test::TempDir dir;
    DiskFolder folder(dir.path());
    for (const char* name : {"c.profile", "a.profile", "b.profile"}) ASSERT_TRUE(folder.replace(name, bytes(name)));
    // Times set by hand: the file system's clock may not tell quick writes apart.
    const auto stamp = [&](const char* name, std::time_t sec) {
        // The first entry is the access time and the second the modification time; both get the
        // same whole second.
        const timespec times[2] = {{sec, 0}, {sec, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, (dir.path() / name).c_str(), times, 0), 0);
    };
    stamp("c.profile", 1000);
    stamp("a.profile", 3000);
    stamp("b.profile", 2000);
    // The files were created in the order c, a, b, so the expected c, b, a matches neither
    // creation order nor name order and can only come from the stamps.
    EXPECT_EQ(folder.names_by_write_time().value(),
              (std::vector<std::string>{"c.profile", "b.profile", "a.profile"}));
    // Now b and c share second 1000 and a stays at 3000. The expected list takes b and c in
    // whatever order names() gives them and moves a to the end.
    stamp("b.profile", 1000);
    std::vector<std::string> tied = folder.names().value();
    std::erase(tied, "a.profile");
    tied.push_back("a.profile");
    EXPECT_EQ(folder.names_by_write_time().value(), tied);
    EXPECT_EQ(DiskFolder(dir.path() / "none").names_by_write_time().value(), std::vector<std::string>{});
}

TEST(DiskFolder, AFailureBeforeTheRenameKeepsTheOldFileAndNoTemporary) {
    test::TempDir dir;
    DiskFolder folder(dir.path());
    ASSERT_TRUE(folder.replace("anna.profile", bytes("old contents")));
    int calls = 0;
    // The hook's error makes replace stop before the rename and return that same error. The call
    // count proves the failure came from this point and not from an earlier step.
    folder.set_before_rename([&calls]() -> std::optional<IoError> {
        ++calls;
        return IoError::from_errno(EIO);
    });
    const auto r = folder.replace("anna.profile", bytes("new"));
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().code, std::make_error_code(std::errc::io_error));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(folder.read("anna.profile"), bytes("old contents"));
    EXPECT_EQ(sorted_names(folder), (std::vector<std::string>{"anna.profile"}));  // no temporary left

    folder.set_before_rename(nullptr);
    ASSERT_TRUE(folder.replace("anna.profile", bytes("new")));
    EXPECT_EQ(folder.read("anna.profile"), bytes("new"));
    EXPECT_EQ(sorted_names(folder), (std::vector<std::string>{"anna.profile"}));
}

TEST(DiskFolder, AReplacedFileGetsTheModeOfOneWrittenInPlace) {
    test::TempDir dir;
    DiskFolder folder(dir.path());
    // The umask belongs to the whole process, so it is saved here and put back after the loop. The
    // checks inside the loop are EXPECT and not ASSERT, because an early return would leave the
    // changed mask to later tests.
    const mode_t saved = ::umask(022);
    struct Row {
        mode_t mask;
        std::filesystem::perms mode;
    };
    using P = std::filesystem::perms;
    // Each mode is 0666 with the mask's bits cleared: 022 gives 0644, 077 gives 0600 and 026 gives
    // 0640. From the second row on the file already exists, so the rows also show that the old
    // file's mode is not carried over.
    const Row rows[] = {
        {022, P::owner_read | P::owner_write | P::group_read | P::others_read},
        {077, P::owner_read | P::owner_write},
        {026, P::owner_read | P::owner_write | P::group_read},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.mask);
        ::umask(row.mask);
        EXPECT_TRUE(folder.replace("anna.profile", bytes("x")));
        EXPECT_EQ(std::filesystem::status(dir.path() / "anna.profile").permissions(), row.mode);
    }
    ::umask(saved);
}

TEST(DiskFolder, ReportsAFolderThatCannotBeRead) {
    test::TempDir dir;
    dir.write("profiles", bytes("a file in the folder's place"));
    DiskFolder folder(dir.path() / "profiles");
    const auto names = folder.names();
    ASSERT_FALSE(names.has_value());
    EXPECT_EQ(names.error().code, std::make_error_code(std::errc::not_a_directory));
    EXPECT_FALSE(folder.replace("x.profile", bytes("x")).has_value());
    // A rename onto a folder fails after the write: the temporary goes too.
    DiskFolder parent(dir.path());
    std::filesystem::create_directory(dir.path() / "taken.profile");
    EXPECT_FALSE(parent.replace("taken.profile", bytes("x")).has_value());
    std::vector<std::string> left = sorted_names(parent);
    // The listing names a subfolder as well as a plain file, so both entries are expected and a
    // leftover temporary would show as a third.
    EXPECT_EQ(left, (std::vector<std::string>{"profiles", "taken.profile"}));
}

}  // namespace
}  // namespace gw::platform
