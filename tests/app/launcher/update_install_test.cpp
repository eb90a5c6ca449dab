/*
 * Checks the steps that turn a release into an installed one: reading the checksum file,
 * downloading into a stage folder, moving staged files over the installed ones and clearing old
 * copies away. The install and cleanup tests work on small files in a temporary folder and compare
 * contents, modes and what is left. The download test runs against a ReleaseFeed and reuses one
 * stage folder throughout, so its cases also show that nothing staged earlier survives a failed
 * download.
 */
#include "app/launcher/update_install.hpp"

#include <sys/stat.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/app/launcher/release_feed.hpp"
#include "support/temp_dir.hpp"

namespace gw::app {
namespace update_install_test {

// Keeps the setuid, setgid and sticky bits along with the permissions. A file that cannot be
// examined gives 0, which matches none of the modes expected here, so a missing file fails the
// comparison.
unsigned mode_of(const std::filesystem::path& path) {
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

TEST(ParseSha256File, TakesTheFirstWordAsTheDigest) {
    const std::string digest = "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08";
    std::string upper = digest;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    struct Row { std::string text; std::optional<std::string> digest; };
    // The digest comes back in lower case even from upper-case input, and a no-break space ends
    // the word as a plain one does. The refused rows have 63 digits, 65 digits, and 64 characters
    // of which the last, g, is not hexadecimal.
    const Row rows[] = {
        {upper + "  glasswingport\n", digest},
        {"\n " + digest, digest},
        {digest + "\u00a0x", digest},
        {digest.substr(1) + "  glasswingport", std::nullopt},
        {digest + "0  glasswingport", std::nullopt},
        {digest.substr(1) + "g", std::nullopt},
        {"", std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(parse_sha256_file(row.text), row.digest);
    }
}

// The suffix follows the whole name and does not replace an extension: README.txt becomes
// README.txt.old, not README.old.
TEST(WithOldSuffix, AppendsToTheLastComponent) {
    EXPECT_EQ(with_old_suffix("/opt/gw/glasswingport"), std::filesystem::path("/opt/gw/glasswingport.old"));
    EXPECT_EQ(with_old_suffix("docs/README.txt"), std::filesystem::path("docs/README.txt.old"));
}

TEST(InstallUpdate, KeepsEachReplacedFileBesideItsSuccessor) {
    const test::TempDir dir;
    const std::filesystem::path stage = dir.path() / "stage", folder = dir.path() / "app";
    dir.write_text("stage/glasswingport", "new exe");
    ::chmod((stage / "glasswingport").c_str(), 0700);
    dir.write_text("stage/docs/README.txt", "new readme");
    dir.write_text("app/glasswingport", "old exe");
    dir.write_text("app/glasswingport.old", "older exe");
    dir.write_text("app/keep.txt", "untouched");
    // Only one earlier generation is kept: old exe takes the place of older exe in the .old file.
    // The readme had no predecessor, so it gets no .old, and its docs folder is made on the way.
    // Files that the stage does not contain stay as they are.
    ASSERT_TRUE(install_update(stage, folder).has_value());
    EXPECT_EQ(test::read_text(folder / "glasswingport"), "new exe");
    EXPECT_EQ(test::read_text(folder / "glasswingport.old"), "old exe");
    EXPECT_EQ(test::read_text(folder / "docs/README.txt"), "new readme");
    EXPECT_FALSE(std::filesystem::exists(folder / "docs/README.txt.old"));
    EXPECT_EQ(test::read_text(folder / "keep.txt"), "untouched");
    // The executable is runnable by everyone whatever the umask, other files are not executables.
    EXPECT_EQ(mode_of(folder / "glasswingport"), 0755u);
    EXPECT_EQ(mode_of(folder / "docs/README.txt"), 0644u);
}

TEST(InstallUpdate, PutsTheFolderBackWhenAStepFails) {
    const test::TempDir dir;
    const std::filesystem::path stage = dir.path() / "stage", folder = dir.path() / "app";
    // Path order: a.txt, b.txt, then c/d.txt, whose parent cannot be made.
    dir.write_text("stage/a.txt", "new a");
    dir.write_text("stage/b.txt", "new b");
    dir.write_text("stage/c/d.txt", "new d");
    dir.write_text("app/a.txt", "old a");
    dir.write_text("app/c", "a file where a folder should be");
    // When c/d.txt fails, a.txt has already been replaced and b.txt added. Undoing this means
    // moving a.txt.old back to its name and deleting b.txt, which had no earlier copy to restore.
    const auto installed = install_update(stage, folder);
    ASSERT_FALSE(installed.has_value());
    EXPECT_EQ(installed.error(), (folder / "c").string() + ": Not a directory");
    EXPECT_EQ(test::read_text(folder / "a.txt"), "old a");
    EXPECT_FALSE(std::filesystem::exists(folder / "a.txt.old"));
    EXPECT_FALSE(std::filesystem::exists(folder / "b.txt"));
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) left.push_back(entry.path().filename());
    // directory_iterator promises no order, so the names are sorted before the whole listing is
    // compared.
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"a.txt", "c"}));
}

TEST(CleanupLeftovers, RemovesTheOldCopiesOfTheReleasesFilesOnly) {
    const test::TempDir dir;
    for (const char* name : {"glasswingport.old", "glasswingport-game.old", "README.txt.old",
                             "THIRD_PARTY_NOTICES.txt.old", "gw-renamed.old", "other.old", "glasswingport"})
        dir.write_text(name, "x");
    // Called directly, not on a thread of its own, so the folder can be read right after. The name
    // passed in adds gw-renamed.old to the fixed names that are removed; other.old matches none of
    // them, and glasswingport stays because it lacks the suffix.
    cleanup_thread_main(dir.path(), "gw-renamed", 3, std::chrono::milliseconds(0));
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) left.push_back(entry.path().filename());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"glasswingport", "other.old"}));
    cleanup_leftovers(dir.path() / "missing", "x");  // nothing there: nothing happens
}

TEST(DownloadUpdate, StagesOnlyWhatTheChecksumAndTheKeyConfirm) {
    const test::ReleaseFeed feed;
    if (!feed.ready()) GTEST_SKIP() << feed.problem();
    const test::TempDir dir;
    const std::string payload = test::read_text(feed.payload());
    const std::filesystem::path stage = dir.path() / "cache" / "update" / "stage-v0.1.39";
    const auto release_in = [&](const std::string& mode) {
        const std::string assets = feed.base(mode) + "/assets/b/glasswingport";
        return Release{"v0.1.39", assets, assets + ".sha256", assets + ".sig", {0, 1, 39}};
    };

    const auto staged = download_update(release_in("ok"), feed.setup("ok", dir), "gw-renamed");
    ASSERT_TRUE(staged.has_value()) << staged.error();
    EXPECT_EQ(*staged, stage);
    // The staged file takes the name passed in, not the name in the release's URL, so a renamed
    // launcher is still replaced under its own name.
    EXPECT_EQ(test::read_text(stage / "gw-renamed"), payload);
    EXPECT_EQ(mode_of(stage / "gw-renamed"), 0700u);
    EXPECT_EQ(mode_of(stage), 0700u);

    // sha256sum prints the digest first and the file name after it; the digest is 64 hexadecimal
    // characters long.
    const std::string actual_digest = [&] {
        int status = -1;
        return test::run_command("sha256sum " + test::quoted(feed.payload()), &status).substr(0, 64);
    }();
    struct Row {
        const char* name;
        std::string mode;
        std::string error;  // a prefix of the error
        bool stage_left;  // a failure before the check leaves the fresh stage folder
        std::uint32_t exe_s = 900;
    };
    // Failed fetches and an unreadable checksum file leave the stage folder behind, but empty. A
    // wrong digest, a wrong signature or an unreadable signature file removes it. The first row
    // starts with the stage of the successful download above still in place, so that copy has to
    // go too. The stalled row cuts the time limit from 900 to 2 to reach curl's timeout, exit code
    // 28, quickly.
    const Row rows[] = {
        {"damaged", "corrupt-exe", "the download is damaged (checksum ", false},
        {"checksum missing", "404-sha", "download failed (exit code: 22): curl: (22) ", true},
        {"checksum unreadable", "garbage-sha", "the release's checksum file is unreadable", true},
        {"signature missing", "404-sig", "download failed (exit code: 22): curl: (22) ", true},
        {"signature edited", "corrupt-sig", "the download's signature does not match the release key", false},
        {"signature unreadable", "garbage-sig", "the release's signature file is unreadable", false},
        {"executable too big", "big-exe", "download failed (exit code: 63): curl: (63) Maximum file size exceeded",
         true},
        {"executable stalls", "stall-exe", "download failed (exit code: 28): curl: (28) ", true, 2},
        {"executable redirected to http", "redirect-exe", "download failed (exit code: 1): curl: (1) ", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        UpdateSetup setup = feed.setup(row.mode, dir);
        setup.limits.exe_s = row.exe_s;
        const auto failed = download_update(release_in(row.mode), setup, "gw-renamed");
        ASSERT_FALSE(failed.has_value());
        EXPECT_TRUE(failed.error().starts_with(row.error)) << failed.error();
        EXPECT_EQ(std::filesystem::exists(stage), row.stage_left);
        EXPECT_FALSE(std::filesystem::exists(stage / "gw-renamed"));
        // What curl fetched for the executable never outlives the download.
        EXPECT_FALSE(std::filesystem::exists(dir.path() / "cache" / "update" / "v0.1.39.download"));
    }
    // The damaged message names the actual digest first, then the expected one.
    const auto damaged = download_update(release_in("corrupt-exe"), feed.setup("corrupt-exe", dir), "x");
    ASSERT_FALSE(damaged.has_value());
    // actual_digest belongs to the intact payload, so in the message about the damaged download it
    // is the expected value.
    EXPECT_NE(damaged.error().find(", expected " + actual_digest + ")"), std::string::npos) << damaged.error();

    // A release signed with another key is refused, and its stage folder goes.
    const test::TempDir other;
    const std::filesystem::path other_key = other.path() / "other.pem";
    int status = -1;
    test::run_command("openssl genpkey -algorithm ed25519 -out " + test::quoted(other_key) + " 2>&1", &status);
    ASSERT_EQ(status, 0);
    const test::ReleaseFeed foreign(other_key);
    ASSERT_TRUE(foreign.ready()) << foreign.problem();
    const std::string assets = foreign.base("ok") + "/assets/b/glasswingport";
    // Mode ok serves files whose checksum matches, so the signature alone causes the refusal. The
    // setup uses dir again, which puts the stage at the same path as before.
    const auto refused = download_update(Release{"v0.1.39", assets, assets + ".sha256", assets + ".sig", {0, 1, 39}},
                                         foreign.setup("ok", dir), "gw-renamed");
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error(), "the download's signature does not match the release key");
    EXPECT_FALSE(std::filesystem::exists(stage));
}

}  // namespace update_install_test
}  // namespace gw::app
