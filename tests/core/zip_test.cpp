/*
 * Tests the writer and reader of stored ZIP archives against a hand-written archive, against
 * Python's zipfile in both directions, and against damaged or foreign archives that must be
 * refused with a given message. Two fixed entry lists feed most of it: a tiny one whose byte
 * offsets can be worked out by hand, and a varied one for the exchange with Python. Checks that
 * need an outside program are skipped or left out where it is not installed.
 */
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/zip.hpp"
#include "support/temp_dir.hpp"
#include "support/zip_tools.hpp"

namespace gw {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes text_bytes(std::string_view s) { return {s.begin(), s.end()}; }

// The byte positions used below depend on these entries: the first takes 30 header bytes, 1 of
// name and 3 of data, so the second header starts at 34. Changing a name or its data moves them
// all.
std::vector<ZipEntry> two_entries() { return {{"a", text_bytes("abc")}, {"b", {}}}; }

TEST(Zip, WritesTheTwoEntryArchiveByteForByte) {
    // "a" = "abc" (CRC-32 0x352441C2) and an empty "b": local headers at 0
    // and 34, the central directory at 65, 181 bytes in all.
    const Bytes expected{
        0x50, 0x4B, 0x03, 0x04, 20, 0, 0x00, 0x08, 0, 0, 0, 0, 0, 0, 0xC2, 0x41, 0x24, 0x35,  //
        3, 0, 0, 0, 3, 0, 0, 0, 1, 0, 0, 0, 'a', 'a', 'b', 'c',                               //
        0x50, 0x4B, 0x03, 0x04, 20, 0, 0x00, 0x08, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,              //
        0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 'b',                                              //
        0x50, 0x4B, 0x01, 0x02, 20, 0, 20, 0, 0x00, 0x08, 0, 0, 0, 0, 0, 0, 0xC2, 0x41, 0x24, 0x35,
        3, 0, 0, 0, 3, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 'a',  //
        0x50, 0x4B, 0x01, 0x02, 20, 0, 20, 0, 0x00, 0x08, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,       //
        0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 34, 0, 0, 0, 'b',   //
        0x50, 0x4B, 0x05, 0x06, 0, 0, 0, 0, 2, 0, 2, 0, 94, 0, 0, 0, 65, 0, 0, 0, 0, 0,
    };
    // 34 + 31 bytes of local entries, two directory records of 47 and an end record of 22. A byte
    // lost from the table shows here before the comparisons.
    ASSERT_EQ(expected.size(), 181u);
    EXPECT_EQ(write_stored_zip(two_entries()), expected);
    EXPECT_EQ(read_stored_zip(expected), two_entries());
}

// Covers text, an entry without data, a size that does not fit in 16 bits (70000) and a name
// outside ASCII in a subfolder.
std::vector<ZipEntry> varied_entries() {
    return {{"report.txt", text_bytes("kind: crash\nreport_id: 20250102-080000\n")},
            {"empty", {}},
            {"session.gwr", test::counting_bytes(70000, 7)},
            {"caf\u00e9/na\u00efve.txt", text_bytes("utf-8 name")}};
}

TEST(Zip, PythonZipfileReadsWhatWeWrite) {
    if (!test::have_python_zipfile()) GTEST_SKIP() << "/usr/bin/python3 with zipfile is not installed";
    const test::TempDir dir;
    const std::vector<ZipEntry> entries = varied_entries();
    const auto zip = dir.write("ours.zip", write_stored_zip(entries));
    const test::PythonZipListing listing = test::python_read_zip(dir, zip);
    ASSERT_EQ(listing.status, 0);
    // The loop below indexes the listing by entry, so a short listing has to stop the test here.
    ASSERT_EQ(listing.lines.size(), entries.size());
    // Prefixes of name and size, such as 12 + 27 = 39 bytes for the report. Only the empty entry
    // spells out its CRC, which is zero; the contents of the others are compared directly.
    const std::vector<std::string> expected{"report.txt\t39\t", "empty\t0\t00000000\t0\t0x0800",
                                            "session.gwr\t70000\t", "caf\u00e9/na\u00efve.txt\t10\t"};
    for (std::size_t i = 0; i < entries.size(); ++i) {
        EXPECT_TRUE(listing.lines[i].starts_with(expected[i])) << listing.lines[i];
        EXPECT_TRUE(listing.lines[i].ends_with("\t0\t0x0800")) << listing.lines[i];  // stored, UTF-8 name
        EXPECT_EQ(listing.data[i], entries[i].data) << entries[i].name;
    }
}

TEST(Zip, ReadsWhatPythonStores) {
    if (!test::have_python_zipfile()) GTEST_SKIP() << "/usr/bin/python3 with zipfile is not installed";
    const test::TempDir dir;
    const std::vector<ZipEntry> entries = varied_entries();
    const Bytes zip = test::python_write_zip(dir, "stored", entries);
    ASSERT_FALSE(zip.empty());
    EXPECT_EQ(read_stored_zip(zip), entries);
}

TEST(Zip, RefusesWhatItDidNotWrite) {
    const Bytes ours = write_stored_zip(two_entries());
    // Changes one byte of a good archive. In a local header the flags are at 6, the method at 8,
    // the CRC at 14, the stored size at 18 to 21 and the name length at 26. The first entry's data
    // starts at 31, so position 32 turns "abc" into "aBc", and 34 + 14 is the second entry's CRC.
    const auto changed = [&](std::size_t at, std::uint8_t value) {
        Bytes b = ours;
        b[at] = value;
        return b;
    };
    // Keeps the first bytes only: 29 is one short of a whole header, 30 ends before the name and
    // 33 leaves two of the three data bytes.
    const auto cut = [&](std::size_t size) { return Bytes(ours.begin(), ours.begin() + static_cast<std::ptrdiff_t>(size)); };
    struct Row {
        const char* what;
        Bytes bytes;
        std::string error;
    };
    const std::string truncated(ZIP_TRUNCATED), not_ours(ZIP_NOT_OURS);
    std::vector<Row> rows{
        {"empty file", {}, not_ours},
        {"three bytes", cut(3), not_ours},
        {"no local header first", changed(0, 'Q'), not_ours},
        {"header cut", cut(29), truncated},
        {"name cut", cut(30), truncated},
        {"data cut", cut(33), truncated},
        {"second header cut", cut(34 + 12), truncated},
        {"name length past the end", changed(26, 0xFF), truncated},
        {"size past the end", changed(21, 0x80), truncated},
        {"deflated", changed(8, 8), std::string(ZIP_RECOMPRESSED)},
        {"sizes in a data descriptor", changed(6, 0x08), std::string(ZIP_REPACKED)},
        {"flipped data byte", changed(32, 'B'), "zip entry a is damaged (CRC)"},
        {"wrong CRC of empty data", changed(34 + 14, 1), "zip entry b is damaged (CRC)"},
    };
    // Only the local headers count: a lone first entry is the whole archive.
    EXPECT_EQ(read_stored_zip(cut(34)), (std::vector<ZipEntry>{two_entries()[0]}));

    if (test::have_python_zipfile()) {
        const test::TempDir dir;
        const std::vector<ZipEntry> entries{{"report.txt", text_bytes("kind: crash\nkind: crash\nkind: crash\n")}};
        rows.push_back({"Python deflated", test::python_write_zip(dir, "deflated", entries), std::string(ZIP_RECOMPRESSED)});
        rows.push_back({"Python stream", test::python_write_zip(dir, "stream", entries), std::string(ZIP_REPACKED)});
        if (test::have_program("zip")) {
            // The repeated line lets deflate shrink the file. zip stores a file it cannot make
            // smaller, and that would not give the error expected here.
            dir.write_text("tree/report.txt", "kind: crash\nkind: crash\nkind: crash\nkind: crash\n");
            // Starts as a failure, so a status that is never set cannot pass for success.
            int status = -1;
            test::run_command("cd " + test::quoted(dir.path() / "tree") + " && zip -q -r ../zipped.zip .", &status);
            ASSERT_EQ(status, 0);
            rows.push_back({"zip -r", test::read_bytes(dir.path() / "zipped.zip"), std::string(ZIP_RECOMPRESSED)});
        }
    }
    for (const Row& r : rows) {
        const auto read = read_stored_zip(r.bytes);
        // Has to stop the test, because error() may not be called on a result that holds a value.
        ASSERT_FALSE(read.has_value()) << r.what;
        EXPECT_EQ(read.error(), r.error) << r.what;
    }
}

TEST(Zip, RefusesToWriteWrappedCounts) {
    // Entry counts and name lengths are 16-bit fields, so 65536 would be written as 0.
    const std::vector<ZipEntry> too_many(65536);
    EXPECT_THROW((void)write_stored_zip(too_many), std::logic_error);
    EXPECT_THROW((void)write_stored_zip(std::vector<ZipEntry>{{std::string(65536, 'n'), {}}}), std::logic_error);
    // The largest count that fits still makes the round trip, even though all the entries have the
    // same empty name.
    EXPECT_EQ(read_stored_zip(write_stored_zip(std::vector<ZipEntry>(65535))).value().size(), 65535u);
}

}  // namespace
}  // namespace gw
