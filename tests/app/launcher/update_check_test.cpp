/*
 * Checks how the launcher reads version tags and release JSON, calls curl and picks an update. The
 * parsing tests hand text straight to the functions, much of it built by release_json and
 * full_assets. The RunCurl tests put a scripted curl ahead of the real one on PATH and compare
 * what it was given or how its ending is reported. The CheckForUpdate tests join both halves
 * against a ReleaseFeed whose answers depend on a mode string. Error texts are compared whole, so
 * rewording a message means changing it here too.
 */
#include "app/launcher/update_check.hpp"

#include <sys/stat.h>

#include <fstream>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "app/reports/build_info.hpp"
#include "support/app/launcher/release_feed.hpp"
#include "support/scoped_variable.hpp"
#include "support/temp_dir.hpp"

namespace gw::app {
namespace update_check_test {

// extra goes in front of the assets and must bring its own trailing comma; left empty it adds
// nothing. The opening brace has to stay the first character, because some tests cut it off with
// substr(1) to put other keys in front. Nothing is escaped, so a quote in a tag or URL would break
// the JSON.
std::string release_json(std::string_view tag, std::vector<std::string> urls, std::string_view extra = "") {
    std::string assets;
    for (const std::string& url : urls)
        assets += (assets.empty() ? "" : ",") + std::string("{\"browser_download_url\": \"") + url + "\"}";
    return fmt::format("{{\"tag_name\": \"{}\", {}\"assets\": [{}]}}", tag, extra, assets);
}

// The order counts: ParseRelease drops the checksum by index 1 and the signature with pop_back.
// dir ends up in each URL, so exe_url alone tells which release was chosen.
std::vector<std::string> full_assets(std::string_view dir) {
    return {fmt::format("https://h/{}/glasswingport", dir), fmt::format("https://h/{}/glasswingport.sha256", dir),
            fmt::format("https://h/{}/glasswingport.sig", dir)};
}

// White space goes from around the text, U+3000 included, and from around a number. A missing
// third number counts as 0, so 0.2 reads as 0.2.0, but a single number or four are refused. A plus
// sign may stand before digits, not alone. Each number must fit 32 unsigned bits: 4294967295 is
// the largest, and one more gives nullopt instead of wrapping to 0.
TEST(ParseVersion, ReadsTagsAsNumbers) {
    struct Row { std::string_view text; std::optional<ReleaseVersion> version; };
    const Row rows[] = {
        {"v0.1.39", ReleaseVersion{0, 1, 39}},
        {"V0.1.39", ReleaseVersion{0, 1, 39}},
        {"vv0.1.39", ReleaseVersion{0, 1, 39}},
        {" \t0.1.39\u3000", ReleaseVersion{0, 1, 39}},
        {"0.2", ReleaseVersion{0, 2, 0}},
        {"v1. +2 .3", ReleaseVersion{1, 2, 3}},
        {"4294967295.0.1", ReleaseVersion{4294967295u, 0, 1}},
        {"4294967296.0.1", std::nullopt},
        {"7", std::nullopt},
        {"1.2.3.4", std::nullopt},
        {"0.-1.2", std::nullopt},
        {"0.1.x", std::nullopt},
        {"0..1", std::nullopt},
        {"0.+.1", std::nullopt},
        {"", std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(parse_version(row.text), row.version);
    }
    // Numbers, not text: 0.1.100 is after 0.1.38, and the build's own version parses.
    EXPECT_GT(*parse_version("0.1.100"), *parse_version("0.1.38"));
    // Tied to the build: a change of BUILD_VERSION fails here until these numbers change with it.
    EXPECT_EQ(parse_version(BUILD_VERSION), (ReleaseVersion{0, 1, 38}));
}

TEST(JsonStringValues, ScanLooselyForTheKeysStrings) {
    // In this raw string the escapes for quote, slash and backslash are decoded, while \n stays a
    // backslash and an n. Both values of the repeated key come back in text order, and the blank
    // before the second colon does no harm.
    EXPECT_EQ(json_string_values(R"({"a": "x\"y\/z\\w\n", "b": 1, "a" :"second"})", "a"),
              (std::vector<std::string>{"x\"y/z\\w\\n", "second"}));
    // A key followed by something other than a string is skipped; the next one counts.
    EXPECT_EQ(json_string_values(R"({"tag_name": null, "x": {"tag_name": 5}, "tag_name": "v1.0"})", "tag_name"),
              (std::vector<std::string>{"v1.0"}));
    EXPECT_EQ(json_string_values(R"({"a" "no colon after")", "a"), (std::vector<std::string>{}));
    // A string still open at the end of the text is returned as far as it goes, not dropped.
    EXPECT_EQ(json_string_values(R"({"a": "cut off)", "a"), (std::vector<std::string>{"cut off"}));
}

TEST(ParseRelease, NeedsTheExecutableItsChecksumAndItsSignature) {
    const std::optional<Release> full = parse_release(release_json("v0.1.39", full_assets("d")));
    ASSERT_TRUE(full.has_value());
    EXPECT_EQ(full->tag, "v0.1.39");
    EXPECT_EQ(full->version, (ReleaseVersion{0, 1, 39}));
    EXPECT_EQ(full->exe_url, "https://h/d/glasswingport");
    EXPECT_EQ(full->sha_url, "https://h/d/glasswingport.sha256");
    EXPECT_EQ(full->sig_url, "https://h/d/glasswingport.sig");
    // A name that merely begins with the executable's does not count as it.
    const std::optional<Release> zip_first = parse_release(release_json(
        "v0.1.39", {"https://h/glasswingport.zip", "https://h/x/glasswingport.sha256", "https://h/x/glasswingport",
                    "https://h/x/glasswingport.sig"}));
    ASSERT_TRUE(zip_first.has_value());
    EXPECT_EQ(zip_first->exe_url, "https://h/x/glasswingport");
    std::vector<std::string> no_sha = full_assets("d"), no_sig = full_assets("d");
    no_sha.erase(no_sha.begin() + 1);
    no_sig.pop_back();
    EXPECT_EQ(parse_release(release_json("v0.1.39", no_sha)), std::nullopt);
    EXPECT_EQ(parse_release(release_json("v0.1.39", no_sig)), std::nullopt);
    EXPECT_EQ(parse_release(release_json("nightly", full_assets("d"))), std::nullopt);
    // Of two tags the first in text order counts.
    const std::optional<Release> nested =
        parse_release(R"({"author": {"tag_name": "v2.0.0"}, )" + release_json("v0.1.39", full_assets("d")).substr(1));
    // The author's tag sits one level deeper than the release's own and is still taken: position
    // in the text decides, not nesting.
    ASSERT_TRUE(nested.has_value());
    EXPECT_EQ(nested->tag, "v2.0.0");
}

// Drafts and releases lacking a file do not count, however high their version. In the first row
// 0.3.0 and 0.2.5 are drafts, so 0.2.0 wins over 0.1.40; v9.0.0 has only an executable and loses
// to 0.1.1. A tag of 0.2 equals v0.2.0, and the later of two equals wins. Braces and an escaped
// quote inside a string must not end an object early.
TEST(ParseReleaseList, TakesTheHighestUsableNonDraft) {
    struct Row { const char* name; std::string text; std::optional<std::string> exe; };
    const Row rows[] = {
        {"drafts first", "[" + release_json("v0.3.0", full_assets("draft"), R"("draft":true, )") + "," +
                             release_json("v0.2.5", full_assets("draft2"), R"("draft": true, )") + "," +
                             release_json("v0.1.40", full_assets("a")) + "," + release_json("v0.2.0", full_assets("b")) +
                             "]",
         "https://h/b/glasswingport"},
        {"equal versions: the later", "[" + release_json("v0.2.0", full_assets("a")) + "," +
                                          release_json("0.2", full_assets("b")) + "]",
         "https://h/b/glasswingport"},
        {"unusable ones skipped", "[" + release_json("v9.0.0", {"https://h/glasswingport"}) + "," +
                                      release_json("v0.1.1", full_assets("ok")) + "]",
         "https://h/ok/glasswingport"},
        {"braces in strings", "[{\"body\": \"a } and { and \\\" }\", " + release_json("v0.5.0", full_assets("s")).substr(1) +
                                  "]",
         "https://h/s/glasswingport"},
        {"only drafts", "[" + release_json("v0.3.0", full_assets("x"), R"("draft":true, )") + "]", std::nullopt},
        {"empty", "[]", std::nullopt},
        {"not a list", "{\"message\": \"Not Found\"}", std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::optional<Release> best = parse_release_list(row.text);
        EXPECT_EQ(best ? std::optional(best->exe_url) : std::nullopt, row.exe);
    }
}

// A curl that writes its arguments, one a line, and ends as its first-line script says.
class FakeCurl {
public:
    // The fake's folder goes in front of the old PATH instead of replacing it, because the script
    // still needs the system's dirname. ending is shell code that runs after the arguments have
    // been written.
    explicit FakeCurl(const std::string& ending = "exit 0")
        : path_("PATH", (dir_.path().string() + ":" + std::getenv("PATH")).c_str()) {
        // $0 is the path the script was found under, so argv.txt lands beside it whatever the
        // working folder. Each run truncates the file, which leaves only the latest run's
        // arguments.
        const std::filesystem::path script = dir_.write_text(
            "curl", "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$(dirname \"$0\")/argv.txt\"\n" +
                        ending + "\n");
        ::chmod(script.c_str(), 0755);
    }
    std::string argv() const {
        std::ifstream in(dir_.path() / "argv.txt");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    bool ran() const { return std::filesystem::exists(dir_.path() / "argv.txt"); }

private:
    // Must stay declared before path_, whose initializer reads dir_.path(). Members are destroyed
    // in reverse order, so the folder object also outlives path_.
    test::TempDir dir_;
    test::ScopedVariable path_;
};

TEST(RunCurl, RunsTheSystemsCurlWithTheFixedArguments) {
    const FakeCurl curl;
    const test::TempDir dir;
    ASSERT_TRUE(run_curl("https://example.org/feed", dir.path() / "out.json", 15, 4096).has_value());
    // Order matters to curl too: -q keeps it from reading the user's curlrc only as the first
    // argument, and --url marks the next argument as an address whatever it starts with. The 15
    // and 4096 of the call reappear as --max-time and --max-filesize.
    EXPECT_EQ(curl.argv(), "-q\n-fsSL\n--proto\n=https\n--proto-redir\n=https\n--retry\n2\n--max-time\n15\n"
                           "--max-filesize\n4096\n-H\nUser-Agent: GlasswingPort-launcher\n-H\nAccept: " +
                               std::string(update_accept_header()) + "\n-o\n" + (dir.path() / "out.json").string() +
                               "\n--url\nhttps://example.org/feed\n");
    // Plain http on this machine only, and then redirects still lead to https alone.
    ASSERT_TRUE(run_curl("http://[::1]:8080/feed", dir.path() / "out.json", 2, 1).has_value());
    EXPECT_TRUE(curl.argv().starts_with("-q\n-fsSL\n--proto\n=http,https\n--proto-redir\n=https\n"));
}

TEST(RunCurl, RefusesEveryOtherAddressBeforeCurlRuns) {
    const FakeCurl curl;
    const test::TempDir dir;
    for (const std::string address :
         {"http://example.org/feed", "http://127.0.0.2/feed", "http://localhost.example.org/", "ftp://localhost/x",
          "file:///etc/passwd", "", "https:///no-host", "https://example.org/a b", "http://user@evil.org:1@localhost.x/",
          "http://evil.org\\@127.0.0.1/",
          "HTTP://example.org/"}) {
        SCOPED_TRACE(address);
        const auto run = run_curl(address, dir.path() / "out", 15, 4096);
        ASSERT_FALSE(run.has_value());
        EXPECT_EQ(run.error(), "refused address " + address + " (https only)");
    }
    // Has to come before the two accepted calls, which start the fake and so create argv.txt.
    EXPECT_FALSE(curl.ran());
    // The scheme and host are read without regard to case, and a user part is not the host.
    EXPECT_TRUE(run_curl("HTTP://LocalHost:99/x", dir.path() / "out", 15, 4096).has_value());
    EXPECT_TRUE(run_curl("http://evil.org@127.0.0.1/x", dir.path() / "out", 15, 4096).has_value());
}

TEST(RunCurl, PutsCurlsOwnMessageIntoTheError) {
    const test::TempDir dir;
    {
        // The shell's printf turns \377 into the byte 0xFF, which cannot occur in UTF-8, so the
        // error carries U+FFFD in its place.
        const FakeCurl curl("printf 'curl: (22) The requested URL returned error: 404\\n\\377' >&2; exit 22");
        const auto run = run_curl("https://example.org/x", dir.path() / "out", 15, 4096);
        ASSERT_FALSE(run.has_value());
        EXPECT_EQ(run.error(), "download failed (exit code: 22): curl: (22) The requested URL returned error: 404\n\uFFFD");
    }
    {
        // $$ is the shell's own process id, so the script dies by signal 9 with nothing on stderr,
        // and the message ends after its colon.
        const FakeCurl curl("kill -KILL $$");
        const auto run = run_curl("https://example.org/x", dir.path() / "out", 15, 4096);
        ASSERT_FALSE(run.has_value());
        EXPECT_EQ(run.error(), "download failed (signal: 9): ");
    }
    const test::ScopedVariable no_path("PATH", dir.path().c_str());
    const auto run = run_curl("https://example.org/x", dir.path() / "out", 15, 4096);
    ASSERT_FALSE(run.has_value());
    EXPECT_EQ(run.error(), "couldn't run curl: No such file or directory");
}

TEST(CheckForUpdate, FindsTheNewestReleaseOfTheStandIn) {
    const test::ReleaseFeed feed;
    if (!feed.ready()) GTEST_SKIP() << feed.problem();
    const test::TempDir dir;
    const std::string b = feed.base("ok") + "/assets/b/glasswingport";
    struct Row {
        const char* name;
        std::string mode;
        std::optional<std::string> feed_override;
        ReleaseVersion current;
        // Holds three outcomes: a URL when an update is expected, nullopt when the check works but
        // finds nothing newer, and an unexpected text when the check fails.
        std::expected<std::optional<std::string>, std::string> exe;
    };
    // A list that cannot be fetched or read leads to a request for the latest release, and if that
    // fails as well, its error is the one returned. In the row that names one release, 404-latest
    // blocks this second request, so the URL must come from the override. An equal version, 0.1.39
    // against 0.1.39, is no update.
    const Row rows[] = {
        {"the list", "ok", std::nullopt, {0, 1, 38}, b},
        {"not newer than the build", "ok", std::nullopt, {0, 1, 39}, std::nullopt},
        {"a newer build", "ok", std::nullopt, {1, 0, 0}, std::nullopt},
        {"the list fails: the latest release", "404-feed", std::nullopt, {0, 1, 38},
         feed.base("404-feed") + "/assets/b/glasswingport"},
        {"the list redirects to http", "redirect-feed", std::nullopt, {0, 1, 38},
         feed.base("redirect-feed") + "/assets/b/glasswingport"},
        {"the list is not JSON", "garbage-feed", std::nullopt, {0, 1, 38},
         feed.base("garbage-feed") + "/assets/b/glasswingport"},
        {"a failing GW_UPDATE_API still asks the latest release", "ok", "http://127.0.0.1:9/nothing", {0, 1, 38}, b},
        {"an empty GW_UPDATE_API is refused, then the same", "ok", "", {0, 1, 38}, b},
        {"GW_UPDATE_API names one release", "404-latest", feed.base("ok") + "/repos/o/n/releases/latest", {0, 1, 38},
         b},
        {"both fail", "404-feed,404-latest", std::nullopt, {0, 1, 38},
         std::unexpected("download failed (exit code: 22): curl: (22) The requested URL returned error: 404")},
        {"the latest release is not JSON", "404-feed,garbage-latest", std::nullopt, {0, 1, 38},
         std::unexpected("the latest release has no Linux download")},
        {"the latest release is not text", "404-feed,binary-latest", std::nullopt, {0, 1, 38},
         std::unexpected("release info: stream did not contain valid UTF-8")},
        {"the list is not text", "binary-feed", std::nullopt, {0, 1, 38},
         feed.base("binary-feed") + "/assets/b/glasswingport"},
        {"the latest release is too big", "404-feed,big-latest", std::nullopt, {0, 1, 38},
         std::unexpected("download failed (exit code: 63): curl: (63) Maximum file size exceeded")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        UpdateSetup setup = feed.setup(row.mode, dir);
        setup.feed_override = row.feed_override;
        setup.current = row.current;
        const auto found = check_for_update(setup);
        // A row holding nullopt still has a value, so only the rows that expect an error enter
        // here.
        if (!row.exe) {
            ASSERT_FALSE(found.has_value());
            EXPECT_EQ(found.error(), row.exe.error());
            continue;
        }
        ASSERT_TRUE(found.has_value()) << found.error();
        EXPECT_EQ(*found ? std::optional((*found)->exe_url) : std::nullopt, *row.exe);
    }
    // The work folder is the user's alone.
    struct stat st{};
    ASSERT_EQ(::stat((dir.path() / "cache" / "update").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST(CheckForUpdate, SaysWhenItHasNoFolder) {
    // A default setup has no work folder. Names under .invalid never resolve, so a request made
    // first would have ended in a download error; the folder error shows that the folder comes
    // first.
    UpdateSetup setup;
    setup.site = {"https://example.invalid", "o/n", {}};
    const auto found = check_for_update(setup);
    ASSERT_FALSE(found.has_value());
    EXPECT_EQ(found.error(), "temp folder: no cache folder (XDG_CACHE_HOME or HOME)");
    const test::TempDir dir;
    setup.work_folder = dir.write_text("file", "") / "update";
    const auto under_a_file = check_for_update(setup);
    ASSERT_FALSE(under_a_file.has_value());
    EXPECT_EQ(under_a_file.error(), "temp folder: Not a directory");
}

}  // namespace update_check_test
}  // namespace gw::app
