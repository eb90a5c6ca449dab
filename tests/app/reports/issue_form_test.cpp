// The issue form's address and the two hand-overs to the desktop.
#include "app/reports/issue_form.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <string>
#include <vector>

#include "support/app/form_query.hpp"
#include "support/app/recording_opener.hpp"
#include "support/scoped_variable.hpp"
#include "support/temp_dir.hpp"

namespace gw::app {
namespace issue_form_test {

// Checks the form address piece by piece: the percent encoding of single texts, then the query
// built from title and fields, then the cut applied to long values, and last the two calls that
// pass the address and the archive to an opener. The encoding is compared with Python's
// urllib.parse.quote where that interpreter is installed. The calls go to a recording opener, so
// the last test can compare what was opened, printed and returned for each setting of
// GW_BUG_REPORT_NO_OPEN.
constexpr const char* PYTHON = "/usr/bin/python3";

// Counts pieces, not bytes, so a multi-byte UTF-8 sequence is always repeated whole: "\xC3\xA9"
// 1500 times gives 3000 bytes.
std::string repeated(std::string_view piece, std::size_t times) {
    std::string out;
    for (std::size_t i = 0; i < times; ++i) out += piece;
    return out;
}

TEST(PercentEncode, AgreesWithPythonsQuote) {
    std::string controls;
    for (int c = 0; c < 0x20; ++c) controls += static_cast<char>(c);
    controls += '\x7f';
    const std::vector<std::string> texts{
        "[Bug] 0000001a: ",
        "AZaz09-._~",
        controls,
        " !\"#$%&'()*+,/:;<=>?@[\\]^`{|}",
        "\xE2\x82\xAC 5",  // €
        "\xF0\x9F\x98\x80 \xF0\x90\x8D\x88",  // two 4-byte characters
        "caf\xC3\xA9\nline two\r\n\ttab",
        "\xff\xfe not UTF-8",
        "",
    };
    // Stands before the skip, so one fixed answer is checked even where Python is not installed. A
    // space must become %20, not the plus sign of form encoding.
    EXPECT_EQ(percent_encode("[Bug] 0000001a: "), "%5BBug%5D%200000001a%3A%20");
    if (!test::have_program(PYTHON)) GTEST_SKIP() << PYTHON << " is not installed";
    const test::TempDir dir;
    std::string lines;
    for (const std::string& text : texts) {
        // Texts travel as hex, one per line, because some hold newlines, a zero byte or invalid
        // UTF-8. The cast keeps a byte such as 0xff positive where char is signed. The empty text
        // becomes an empty line, which fromhex reads as no bytes.
        for (const char c : text) lines += fmt::format("{:02x}", static_cast<unsigned char>(c));
        lines += '\n';
    }
    const std::filesystem::path input = dir.write_text("texts.hex", lines);
    // Passing safe replaces quote's default, which would leave the slash unencoded. Encoded text
    // holds no raw newline, so print gives exactly one line per text, matching the "\n" added to
    // each expected value.
    const std::string script =
        "import sys, urllib.parse\n"
        "for line in open(sys.argv[1]):\n"
        "    print(urllib.parse.quote(bytes.fromhex(line.strip()), safe='-._~'))\n";
    const std::filesystem::path program = dir.write_text("quote.py", script);
    int status = 0;
    const std::string quoted = test::run_command(
        fmt::format("{} {} {}", PYTHON, test::quoted(program), test::quoted(input)), &status);
    ASSERT_EQ(status, 0);
    std::string expected;
    for (const std::string& text : texts) expected += percent_encode(text) + "\n";
    EXPECT_EQ(quoted, expected);
}

TEST(IssueFormUrl, CarriesTheTemplateTitleAndFieldsInOrder) {
    const std::vector<FormField> fields{{"version", "0.1.38 (commit abc)"}, {"level", "07000001"},
                                        {"details", "a&b=c"}};
    const std::string url = issue_form_url("[Bug] 0000001a: ", fields);
    EXPECT_TRUE(url.starts_with("https://")) << url;
    // The & and = inside "a&b=c" must arrive as %26 and %3D, or the value would split into a
    // second field.
    const std::string tail = "/issues/new?template=bug_report.yml&title=%5BBug%5D%200000001a%3A%20"
                             "&version=0.1.38%20%28commit%20abc%29&level=07000001&details=a%26b%3Dc";
    EXPECT_TRUE(url.ends_with(tail)) << url;
    // The offset comes from the first address but fits this one too, as both share the same
    // beginning up to "/issues/".
    EXPECT_EQ(issue_form_url("t", {}).substr(url.find("/issues/")), "/issues/new?template=bug_report.yml&title=t");
}

TEST(IssueFormUrl, CutsEachValueToFifteenHundredCharacters) {
    struct Row {
        const char* what;
        std::string value;
        std::string kept;
    };
    // The limit counts characters, not bytes: 1600 four-byte characters are 6400 bytes, and the
    // 1500 kept are 6000. Cutting by bytes could split a sequence. The stray 0xff uses up one
    // character, which leaves room for 1499 of the letters after it.
    const Row rows[] = {
        {"2000 ASCII characters", std::string(2000, 'a'), std::string(1500, 'a')},
        {"1500 two-byte characters are all kept", repeated("\xC3\xA9", 1500), repeated("\xC3\xA9", 1500)},
        {"1600 four-byte characters", repeated("\xF0\x9F\x98\x80", 1600), repeated("\xF0\x9F\x98\x80", 1500)},
        {"an invalid byte counts as one character", "\xff" + std::string(1600, 'b'), "\xff" + std::string(1499, 'b')},
        {"short values stay whole", "short", "short"},
    };
    for (const Row& r : rows) {
        const std::vector<FormField> fields{{"details", r.value}};
        const std::vector<FormField> query = test::form_query(issue_form_url("t", fields));
        // Template and title come first, so the single field sits at index 2.
        ASSERT_EQ(query.size(), 3u) << r.what;
        EXPECT_EQ(query[2], (FormField{"details", r.kept})) << r.what;
    }
    // 1500 two-byte characters are 3000 encoded triples.
    const std::vector<FormField> two_byte{{"details", repeated("\xC3\xA9", 1500)}};
    const std::string url = issue_form_url("t", two_byte);
    EXPECT_TRUE(url.ends_with("&details=" + repeated("%C3%A9", 1500)));
}

TEST(IssueForm, OpensThroughTheOpenerUnlessTurnedOff) {
    struct Row {
        const char* what;
        const char* no_open;  // GW_BUG_REPORT_NO_OPEN, nullptr: unset
        std::optional<std::string> url_error;
        std::vector<std::string> calls;
        std::string printed;
        std::optional<std::string> result_error;
    };
    const std::string url = "https://example.org/new?title=x";
    const Row rows[] = {
        {"opened", nullptr, {}, {"url " + url, "reveal /r/report.zip"}, "", {}},
        {"the browser's failure is returned, the folder still shown", nullptr, "no display",
         {"url " + url, "reveal /r/report.zip"}, "", "no display"},
        {"turned off by an empty value", "", {}, {}, "[bug-report] (not opening) " + url + "\n", {}},
        {"turned off by any value", "0", {}, {}, "[bug-report] (not opening) " + url + "\n", {}},
    };
    for (const Row& r : rows) {
        const test::ScopedVariable no_open("GW_BUG_REPORT_NO_OPEN", r.no_open);
        test::RecordingOpener opener;
        opener.url_error = r.url_error;
        opener.reveal_error = "the file manager failed";  // passes silently
        // The capture spans both calls, so a line printed by the failing reveal would show up in
        // the comparison as well.
        testing::internal::CaptureStderr();
        const std::expected<void, std::string> opened = open_url_in_browser(opener, url);
        reveal_in_file_manager(opener, "/r/report.zip");
        EXPECT_EQ(testing::internal::GetCapturedStderr(), r.printed) << r.what;
        EXPECT_EQ(opener.calls, r.calls) << r.what;
        // error() may be read only when there is no value, so the success case is turned into
        // nullopt first.
        EXPECT_EQ(opened ? std::nullopt : std::optional(opened.error()), r.result_error) << r.what;
    }
}

}  // namespace issue_form_test
}  // namespace gw::app
