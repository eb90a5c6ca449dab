// Report ids, the archive and its folder as saved, the markers of unsent
// crash reports and the lines of report.txt; the archives checked by the
// standard zip tools and Python's zipfile.
#include "app/reports/report_archive.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <sstream>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "core/checksum.hpp"
#include "support/temp_dir.hpp"
#include "support/zip_tools.hpp"

namespace gw::app {
namespace report_archive_test {

// Entry lists of names and bytes are saved as archives in temporary folders and read back by up to
// three readers: unzip with zipinfo, Python, and the program's own read_report_zip. The report id
// ties the pieces together, since it names the archive, and the archive's path in turn gives the
// path of its marker. Tests that need outside tools probe for them and skip when they are missing,
// while the others need only the file system. File modes, error texts and leftover files are
// checked on the real folder after a save.
std::vector<std::uint8_t> text_data(std::string_view s) { return {s.begin(), s.end()}; }

// The mask keeps the permission bits with setuid, setgid and sticky, and drops the file type. If
// stat fails, the zeroed struct gives 0, which matches neither 0700 nor 0600, so the caller's
// check fails too.
unsigned mode_of(const std::filesystem::path& path) {
    struct stat st{};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

TEST(ReportId, IsTheUtcMomentAndNeverBefore1970) {
    struct Row {
        std::int64_t seconds;
        const char* id;
    };
    // The rows sit on the edges of the leap year rule: 2000 has a 29 February because it divides
    // by 400, while in 2100 one second leads from 28 February to 1 March. Moments before 1970 are
    // held at the first instant.
    const Row rows[] = {
        {0, "19700101-000000"},
        {951868799, "20000229-235959"},
        {1735804800, "20250102-080000"},
        {-1, "19700101-000000"},
        {-86400LL * 365 * 30, "19700101-000000"},
        {4107542400, "21000301-000000"},
        {4107542399, "21000228-235959"},  // 2100 is no leap year
    };
    const auto at = [](std::int64_t s) { return std::chrono::system_clock::time_point(std::chrono::seconds(s)); };
    for (const Row& r : rows) EXPECT_EQ(new_report_id(at(r.seconds)), r.id) << r.seconds;
    // Fractions of a second are dropped.
    EXPECT_EQ(new_report_id(at(59) + std::chrono::milliseconds(999)), "19700101-000059");

    // Python's calendar as an independent oracle over the rows and a spread of instants.
    int status = -1;
    // The probe comes after the table above, so the fixed rows are checked even on a machine
    // without Python.
    test::run_command("/usr/bin/python3 -c 'import datetime' 2>/dev/null", &status);
    if (status != 0) GTEST_SKIP() << "/usr/bin/python3 is not installed";
    std::vector<std::int64_t> instants;
    // Negative rows are left out, because Python would print their real dates in 1969 and earlier
    // while new_report_id stops at 1970.
    for (const Row& r : rows)
        if (r.seconds >= 0) instants.push_back(r.seconds);
    // system_clock counts nanoseconds in 64 bits, which ends in 2262.
    for (std::int64_t s = 0; s < 9000000000; s += 123456789) instants.push_back(s);
    // The spread adds 73 instants, from 0 to 8888888808 in steps of 123456789, so it ends before
    // the clock's limit. Python accepts the comma left after the last number.
    std::string script = "import datetime\nfor s in [";
    for (const std::int64_t s : instants) script += fmt::format("{},", s);
    // Adding a timedelta to a plain datetime involves no time zone, so the machine's local zone
    // cannot shift the expected ids.
    script += "]:\n print((datetime.datetime(1970, 1, 1) + datetime.timedelta(seconds=s)).strftime('%Y%m%d-%H%M%S'))\n";
    const test::TempDir dir;
    const std::string out =
        test::run_command("/usr/bin/python3 " + test::quoted(dir.write_text("ids.py", script)), &status);
    ASSERT_EQ(status, 0);
    std::istringstream lines(out);
    // Lines and instants are matched by position. If the script printed too few lines, expected
    // stays empty and the comparison fails.
    for (const std::int64_t s : instants) {
        std::string expected;
        std::getline(lines, expected);
        EXPECT_EQ(new_report_id(at(s)), expected) << s;
    }
}

TEST(ReportArchive, PathsAndMarkers) {
    const std::filesystem::path config = "/home/u/.config/GlasswingPort";
    EXPECT_EQ(reports_folder(config), config / "reports");
    EXPECT_EQ(report_archive_path(config, "20250102-080000"),
              config / "reports" / "GlasswingPort-report-20250102-080000.zip");
    // The marker lies beside its archive under the same name, with .pending in place of .zip, so
    // either path can be worked out from the other.
    EXPECT_EQ(marker_path(config / "reports" / "GlasswingPort-report-20250102-080000.zip"),
              config / "reports" / "GlasswingPort-report-20250102-080000.pending");
}

// Each report kind's entries, every one present, in archive order.
std::vector<std::vector<ReportEntry>> every_kind() {
    // 300000 bytes are more than 16 bits can count, so the sizes and the offsets of later entries
    // need the full width of their fields.
    const std::vector<std::uint8_t> session = test::counting_bytes(300000, 3);
    const std::vector<std::uint8_t> png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0};
    // The lists also cover awkward data: an entry of no bytes, text that is not UTF-8, and binary
    // data with zeros and line ends that must come back unchanged. report.txt stands first in each
    // list, and the test below uses it to label failures.
    return {
        {{"report.txt", text_data("kind: player report (F10)\nreport_id: 20250102-080000\n")},
         {"screenshot.png", png},
         {"session.gwr", session},
         {"entry.sav", test::counting_bytes(5000)},
         {"settings.toml", text_data("volume = 3\n")},
         {"game-log.txt", text_data("line 1\nline 2\n")}},
        {{"report.txt", text_data("kind: crash\nreport_id: 20250102-080000\n")},
         {"session.gwr", session},
         {"entry.sav", {}},
         {"crash.txt", text_data("SIGSEGV\n")},
         {"game-log.txt", text_data("\xff not utf-8 \n")}},
        {{"report.txt", text_data("kind: desync\nreport_id: 20250102-080000\n")},
         {"components.txt", text_data("0 rng\n")},
         {"hash-history.txt", text_data("7 0123456789abcdef\n")},
         {"match-settings.bin", test::counting_bytes(632)},
         {"match-log.bin", test::counting_bytes(4096, 9)}},
    };
}

TEST(ReportArchive, EveryKindIsAcceptedByTheStandardZipTools) {
    const bool python = test::have_python_zipfile();
    const bool unzip = test::have_program("unzip") && test::have_program("zipinfo");
    // One of the two tool sets is enough to go on. With neither, the test ends here, and the check
    // with read_report_zip at the end of the loop does not run either.
    if (!python && !unzip) GTEST_SKIP() << "neither /usr/bin/python3 with zipfile nor unzip/zipinfo is installed";
    for (const std::vector<ReportEntry>& entries : every_kind()) {
        // A new folder for each kind keeps the archives apart, as they are all saved under the
        // same id.
        const test::TempDir dir;
        const auto saved = save_report_archive(dir.path(), "20250102-080000", entries, "");
        ASSERT_TRUE(saved.has_value()) << saved.error();
        const std::string kind = entries[0].name + " of " + std::string(entries[0].data.begin(), entries[0].data.end());
        if (unzip) {
            int status = -1;
            const std::string tested = test::run_command("unzip -t " + test::quoted(saved->path) + " 2>&1", &status);
            EXPECT_EQ(status, 0) << tested;
            EXPECT_NE(tested.find("No errors detected"), std::string::npos) << tested;
            // One line per entry in order: its size, stored, the zero DOS date.
            std::istringstream listing(test::run_command("zipinfo " + test::quoted(saved->path), &status));
            EXPECT_EQ(status, 0) << kind;
            std::vector<std::string> lines;
            // Only lines of stored entries have this word, which drops zipinfo's heading and
            // totals. A compressed entry would be dropped as well and then show up as a wrong
            // count.
            for (std::string line; std::getline(listing, line);)
                if (line.find(" stor ") != std::string::npos) lines.push_back(line);
            ASSERT_EQ(lines.size(), entries.size()) << kind;
            std::istringstream verbose(test::run_command("zipinfo -v " + test::quoted(saved->path), &status));
            std::vector<std::string> crcs;
            // The checksum is the last word on its line, so the text after the last blank is
            // taken.
            for (std::string line; std::getline(verbose, line);)
                if (line.find("32-bit CRC value (hex):") != std::string::npos) crcs.push_back(line.substr(line.rfind(' ') + 1));
            ASSERT_EQ(crcs.size(), entries.size()) << kind;
            for (std::size_t i = 0; i < entries.size(); ++i) {
                // An example of such an ending is " 300000 b- stor 80-000-00 00:00 session.gwr".
                // The blank in front stops a longer number with the same last digits from
                // matching, and the columns before it are left unchecked.
                EXPECT_TRUE(lines[i].ends_with(fmt::format(" {} b- stor 80-000-00 00:00 {}", entries[i].data.size(),
                                                           entries[i].name)))
                    << lines[i];
                // The padding to eight digits matters for small values: the empty entry has
                // checksum 0, listed as 00000000.
                EXPECT_EQ(crcs[i], fmt::format("{:08x}", crc32(entries[i].data))) << entries[i].name;
            }
        }
        if (python) {
            const test::PythonZipListing read = test::python_read_zip(dir, saved->path);
            ASSERT_EQ(read.status, 0) << kind;
            ASSERT_EQ(read.lines.size(), entries.size()) << kind;
            for (std::size_t i = 0; i < entries.size(); ++i) {
                // The tab after the name rules out an entry whose name merely begins with the
                // expected one.
                EXPECT_TRUE(read.lines[i].starts_with(entries[i].name + "\t")) << read.lines[i];
                EXPECT_EQ(read.data[i], entries[i].data) << entries[i].name;
            }
        }
        // The program's own reader must agree with the tools on names, order and bytes, since
        // whole entry lists are compared.
        EXPECT_EQ(read_report_zip(test::read_bytes(saved->path)), entries) << kind;
    }
}

TEST(ReportArchive, SavesPrivatelyAndReplacesAnArchiveOfTheSameId) {
    const test::TempDir dir;
    // Neither of these two folders exists yet, so saving has to create the whole chain down to the
    // reports folder.
    const std::filesystem::path config = dir.path() / "new" / "config";
    const std::vector<ReportEntry> first{{"report.txt", text_data("kind: crash\n")}};
    const auto saved = save_report_archive(config, "20250102-080000", first, "https://example.org/form");
    ASSERT_TRUE(saved.has_value()) << saved.error();
    EXPECT_EQ(*saved, (SavedReport{"20250102-080000", report_archive_path(config, "20250102-080000"),
                                   "https://example.org/form"}));
    // The saved file is exactly what write_stored_zip returns for the same entries, so neither the
    // time of saving nor the folder finds its way into the bytes.
    EXPECT_EQ(test::read_bytes(saved->path), write_stored_zip(first));
    // Folder and archive are open to their owner alone, whatever the umask of the process would
    // otherwise have left to others.
    EXPECT_EQ(mode_of(reports_folder(config)), 0700u);
    EXPECT_EQ(mode_of(saved->path), 0600u);

    // The second list differs in text and in number of entries, so appending to the old archive or
    // keeping part of it would show.
    const std::vector<ReportEntry> second{{"report.txt", text_data("kind: desync\n")}, {"b", {}}};
    ASSERT_TRUE(save_report_archive(config, "20250102-080000", second, "").has_value());
    EXPECT_EQ(test::read_bytes(saved->path), write_stored_zip(second));
    // Nothing but the archive: no temporary stays behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(reports_folder(config)), {}), 1);
}

TEST(ReportArchive, SaveErrorsNameThePathAndLeaveNoArchive) {
    const test::TempDir dir;
    const std::vector<ReportEntry> entries{{"report.txt", text_data("kind: crash\n")}};
    // Without a settings folder there is no path to name, so the error is a fixed sentence.
    const auto none = save_report_archive(std::nullopt, "20250102-080000", entries, "");
    ASSERT_FALSE(none.has_value());
    EXPECT_EQ(none.error(), "no settings folder for the report");

    // A file where the reports folder goes.
    const std::filesystem::path blocked = dir.path() / "blocked";
    // With an ordinary file under that name the folder cannot be made, and the error names the
    // reports folder, as the archive's path was not reached.
    dir.write_text("blocked/reports", "");
    const auto folder = save_report_archive(blocked, "20250102-080000", entries, "");
    ASSERT_FALSE(folder.has_value());
    EXPECT_EQ(folder.error(), reports_folder(blocked).string() + ": Not a directory");

    // A folder where the archive goes: the rename fails and the temporary goes.
    const std::filesystem::path taken = dir.path() / "taken";
    // A file cannot be renamed onto a folder. The failure therefore comes at the last step, after
    // the data has been written under a temporary name.
    std::filesystem::create_directories(report_archive_path(taken, "20250102-080000") / "inside");
    const auto file = save_report_archive(taken, "20250102-080000", entries, "");
    ASSERT_FALSE(file.has_value());
    // The error names the path the archive was meant for, not the temporary one.
    EXPECT_EQ(file.error(), report_archive_path(taken, "20250102-080000").string() + ": Is a directory");
    // The one entry left is the folder that was in the way, so a forgotten temporary would make it
    // two.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(reports_folder(taken)), {}), 1);
}

TEST(ReportField, TheRestOfTheFirstLineWithTheKeyAColonAndABlank) {
    struct Row {
        const char* text;
        const char* key;
        std::optional<std::string> value;
    };
    // A key counts only at the start of a line and with a colon and a blank right behind it, so
    // "report" does not match "report_id: " and a key in mid-line is passed over. The first
    // matching line wins, giving B2 and not C3. An empty rest gives an empty string, which differs
    // from nullopt for a key that is absent.
    const Row rows[] = {
        {"kind: crash\r\nreport_id: 1\n", "kind", "crash"},
        {"report_id: 20250102-080000\n", "report", std::nullopt},
        {"kind: desync\r\nreport_id: B2\r\nreport_id: C3\n", "report_id", "B2"},
        {"x report_id: no\nreport_id: ", "report_id", ""},
        {"report_id:nospace\n", "report_id", std::nullopt},
        {"tick: 5", "tick", "5"},               // the last line needs no line feed
        {"tick: 5\r", "tick", "5\r"},           // a carriage return belongs to the line without one
        {"kade: [1, 2]\n\nkade: x", "kade", "[1, 2]"},
        {"", "kind", std::nullopt},
    };
    for (const Row& r : rows) EXPECT_EQ(report_field(r.text, r.key), r.value) << r.text << " / " << r.key;
}

TEST(PendingCrashReport, TheNewestMarkerWithItsText) {
    const test::TempDir dir;
    // Having no settings folder, like having no reports folder, means that nothing is pending; it
    // is not an error.
    EXPECT_EQ(find_pending_crash_report(std::nullopt), std::nullopt);
    EXPECT_EQ(find_pending_crash_report(dir.path()), std::nullopt);  // no reports folder

    const std::filesystem::path folder = reports_folder(dir.path());
    // None of these three names ends in .pending with an archive name in front, so they must not
    // be taken for markers, even though two carry later dates than the real ones below.
    dir.write_text("reports/GlasswingPort-report-20250103-000000.zip", "");  // no marker: sent
    dir.write_text("reports/GlasswingPort-report-20250104-000000.pending.zip", "");
    dir.write_text("reports/pending", "");
    EXPECT_EQ(find_pending_crash_report(dir.path()), std::nullopt);

    // The marker is written from the archive's path, and the zip itself need not exist: no archive
    // is saved for either of these ids.
    ASSERT_TRUE(write_report_marker(folder / "GlasswingPort-report-20250101-120000.zip", "older").has_value());
    ASSERT_TRUE(write_report_marker(folder / "GlasswingPort-report-20250102-080000.zip", "crash at tick 9\n").has_value());
    EXPECT_EQ(mode_of(folder / "GlasswingPort-report-20250102-080000.pending"), 0600u);
    // The search goes by markers alone. The zip of 3 January is newer but has none, so the marker
    // of 2 January is the one returned, with its text intact down to the line feed.
    EXPECT_EQ(find_pending_crash_report(dir.path()),
              (PendingCrashReport{folder / "GlasswingPort-report-20250102-080000.zip", "crash at tick 9\n"}));

    // A marker that is not UTF-8 still names its archive.
    dir.write("reports/GlasswingPort-report-20250102-090000.pending", std::vector<std::uint8_t>{'a', 0xFF, 'b'});
    EXPECT_EQ(find_pending_crash_report(dir.path()),
              (PendingCrashReport{folder / "GlasswingPort-report-20250102-090000.zip", ""}));
}

}  // namespace report_archive_test
}  // namespace gw::app
