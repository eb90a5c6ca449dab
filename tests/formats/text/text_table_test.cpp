/*
 * Checks a text table that is looked up by an id made of a bank in the top byte and an index in
 * the low 24 bits. TextTableBuilder writes the file and parse_ok reads it: a length word, the text
 * block, a count, the string offsets and then one fixup per bank. The fixup is added to the index
 * to give a string number that starts at 1. Parsing also turns the text into UTF-8, which moves
 * the offsets, so the tests look at converted text and not at file bytes.
 */
#include "formats/text/text_table.hpp"

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/temp_dir.hpp"
#include "support/text/text_table_builder.hpp"

namespace gw {
namespace {

using test::TextTableBuilder;

TextTable parse_ok(const std::vector<std::uint8_t>& bytes) {
    auto table = TextTable::parse(bytes);
    // The message is built only when the check fails, so error() is not called on a table that
    // parsed. After a failure an empty table is returned and the calling test runs on.
    EXPECT_TRUE(table.has_value()) << table.error().message();
    return table ? std::move(*table) : TextTable{};
}

TEST(TextTable, FindsTextsByBankAndIndexThroughTheFixups) {
    TextTableBuilder b;
    b.add_string("Start");     // 1
    b.add_string("Options");   // 2
    b.add_string("Mission");   // 3
    b.add_string("Complete");  // 4
    // One fixup for each of the banks 0, 1 and 2; the last acts as -1, since the sum wraps in 32
    // bits.
    b.fixups({0, 2, 0xFFFFFFFFu});
    const TextTable table = parse_ok(b.build().bytes);

    // The optional keeps an id without text apart from an id whose text is empty.
    struct Row { std::uint32_t id; std::optional<std::string_view> text; };
    const Row rows[] = {
        {0x00000001, "Start"},
        {0x00000002, "Options"},
        {0x00000004, "Complete"},
        {0x00000000, std::nullopt},  // string numbers start at 1
        {0x00000005, std::nullopt},  // past the last offset
        {0x01000001, "Mission"},     // bank 1: index + 2
        {0x01000002, "Complete"},
        {0x02000002, "Start"},       // bank 2: index + 0xFFFFFFFF wraps to index - 1
        {0x02000001, std::nullopt},  // wraps to string number 0
        {0x03000001, std::nullopt},  // bank not below the number of fixups
        {0xFF000001, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.id);
        EXPECT_EQ(table.get(row.id), row.text);
    }
}

TEST(TextTable, ReportsEachDamagedPartOfTheFile) {
    TextTableBuilder b;
    b.add_string("Hello");
    b.add_string("World");
    b.fixups({0, 7});
    const test::BuiltTextTable good = b.build();
    const std::size_t c = good.count_at, p = good.fixup_count_at;
    // The whole block Hello, World with two zero bytes is 12 bytes long, so the count stands at
    // 20.
    ASSERT_EQ(c, 20u);  // D = 12: C = 4·3 + 8

    struct Row { const char* name; std::vector<std::uint8_t> bytes; std::string message; };
    auto cut = [&](std::size_t len) { return std::vector<std::uint8_t>(good.bytes.begin(), good.bytes.begin() + len); };
    // Overwrites one word in a fresh copy, so the rows cannot affect each other.
    auto with = [&](std::size_t at, std::uint32_t value) {
        test::BuiltTextTable t = good;
        t.put_u32(at, value);
        return t.bytes;
    };
    // The rows follow the file from front to back: header, text block, offsets, fixup count,
    // fixups. Each part is cut short or given a huge count, and the message names the first part
    // that no longer fits.
    const Row rows[] = {
        {"three bytes", cut(3), "text table: no header"},
        {"empty", cut(0), "text table: no header"},
        {"ends inside N", cut(c + 3), "text table: data past the file"},
        {"block longer than the file", with(0, 0xFFFFFFFFu), "text table: data past the file"},
        {"one offset missing", cut(p - 1), "text table: offsets past the file"},
        {"huge N", with(c, 0xFFFFFFFFu), "text table: offsets past the file"},
        {"ends before F", cut(p + 3), "text table: no fixup count"},
        {"last fixup cut", cut(good.bytes.size() - 1), "text table: fixups past the file"},
        {"huge F", with(p, 0xFFFFFFFFu), "text table: fixups past the file"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto table = TextTable::parse(row.bytes);
        ASSERT_FALSE(table.has_value());
        EXPECT_EQ(table.error().kind, FormatError::Kind::Invalid);
        EXPECT_EQ(table.error().message(), row.message);
    }
}

TEST(TextTable, ReadsTheCountAfterTheRoundedBlockAndIgnoresTheGap) {
    // D = 4 puts N at 12, skipping the word at 8; D = 5 also puts N at 12, with
    // bytes 9 to 11 unread. A filler of 0xEE read as N would claim 4e9 offsets.
    for (const std::string_view block : {std::string_view("abc"), std::string_view("abcd")}) {
        SCOPED_TRACE(block);
        TextTableBuilder b;
        // The closing zero byte counts towards D, so "abc" gives 4 and "abcd" gives 5.
        b.add_string(block);
        b.fixups({0});
        const test::BuiltTextTable built = b.build();
        ASSERT_EQ(built.count_at, 12u);
        EXPECT_EQ(parse_ok(built.bytes).get(1), block);
    }
    // Bytes after the last fixup are not read.
    TextTableBuilder b;
    b.add_string("x");
    b.fixups({0});
    auto bytes = b.build().bytes;
    bytes.insert(bytes.end(), {1, 2, 3});
    EXPECT_EQ(parse_ok(bytes).get(1), "x");
}

TEST(TextTable, TablesWithoutOffsetsFindNothing) {
    // N = 0 ends the file at the count; N = 1 has no offsets but its fixups.
    test::BuiltTextTable zero = TextTableBuilder{}.add_raw("abcd").fixups({0}).build();
    // The count is one more than the number of offsets. For 0 that difference would wrap to a huge
    // number, so a count of 0 has to be accepted on its own, with nothing after it.
    zero.bytes.resize(zero.count_at + 4);
    zero.put_u32(zero.count_at, 0);
    test::BuiltTextTable one = TextTableBuilder{}.add_raw("abcd").fixups({0, 1}).build();
    for (const auto* bytes : {&zero.bytes, &one.bytes}) {
        const TextTable table = parse_ok(*bytes);
        EXPECT_TRUE(table.offsets().empty());
        // Id 1 in bank 0 and id 0x01000000, through the fixup of 1, both ask for string number 1,
        // which is past the empty offset list.
        for (std::uint32_t id : {0u, 1u, 2u, 0x01000000u}) EXPECT_EQ(table.get(id), std::nullopt) << id;
        EXPECT_EQ(table.format(1, {"a"}), "");
    }
}

TEST(TextTable, EndsStringsAtTheBlockAndOffsetsPastItAtTheEnd) {
    TextTableBuilder b;
    const std::uint32_t first = b.add_string("\x92Go\x93");  // quotes: 3 UTF-8 bytes each
    // An offset of 1000 lies far outside the block. It is moved to the end of the text, so the
    // lookup yields an empty string and not a missing one.
    const std::uint32_t past = b.add_offset(1000);
    // The first string takes four bytes and a zero, so the raw tail begins at offset 5 of the
    // block.
    const std::uint32_t last = b.add_offset(5);
    b.add_raw("tail\xE9");  // no zero byte
    b.fixups({0});
    const TextTable table = parse_ok(b.build().bytes);
    EXPECT_EQ(table.get(first), "\u201CGo\u201D");
    EXPECT_EQ(table.get(past), "");
    EXPECT_EQ(table.get(last), "tail\u00E9");  // offset 5 in the file is 9 in the text
    EXPECT_EQ(table.offsets()[last - 1], 9u);
    // The first string grows to 3 + 2 + 3 bytes plus its zero, which is 9, and the tail adds four
    // letters and a two-byte character: 15 in total.
    EXPECT_EQ(table.data().size(), 15u);
}

TEST(TextTable, ConvertsTheGameCharacterSetBothWays) {
    TextTableBuilder b;
    const std::uint32_t id = b.add_string("\x92\x9F\x80\x8C");
    b.fixups({0});
    const TextTable table = parse_ok(b.build().bytes);
    // Bytes 0x9F and 0x8C have no character of their own and both turn into U+FFFD.
    EXPECT_EQ(table.get(id), "\u201C\uFFFD\u20AC\uFFFD");
    EXPECT_EQ(char_to_game_code(0x201C), 0x92u);
    EXPECT_EQ(char_to_game_code(0xFFFD), 0x8Cu);  // every replacement comes back as the first one
    EXPECT_EQ(char_to_game_code(0x20AC), 0x80u);
    EXPECT_EQ(char_to_game_code('A'), u'A');
    EXPECT_EQ(char_to_game_code(0xE9), 0xE9u);
    // A code point outside the character set comes back unchanged.
    EXPECT_EQ(char_to_game_code(0x1F600), 0x1F600u);
}

// The high-byte table is Windows-1252 shifted down one byte from 0x81 on, so
// Python's cp1252 codec gives every expected character independently.
TEST(TextTable, CharacterSetMatchesWindows1252ShiftedByOneByte) {
    if (!test::have_program("/usr/bin/python3")) GTEST_SKIP() << "/usr/bin/python3 is not installed";
    // The script prints the expected text as hex of its UTF-8 bytes, then the code points in
    // decimal, so the output is plain ASCII whatever the locale. Byte 0x92, for instance, is
    // decoded as cp1252 0x93, the opening quote U+201C. It uses single quotes throughout because
    // the shell command wraps it in double quotes.
    const std::string script =
        "import sys\n"
        "chars = []\n"
        "for b in range(1, 256):\n"
        "    src = b + 1 if 0x81 <= b <= 0x9e else b\n"
        "    chars.append('\\ufffd' if b == 0x9f else bytes([src]).decode('cp1252', errors='replace'))\n"
        "print(''.join(chars).encode('utf-8').hex())\n"
        "print(' '.join(str(ord(c)) for c in chars))\n";
    int status = 0;
    const std::string out = test::run_command("/usr/bin/python3 -c \"" + script + "\"", &status);
    ASSERT_EQ(status, 0) << out;
    std::istringstream lines(out);
    std::string hex;
    lines >> hex;
    std::string expected;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        expected.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));

    std::string all;
    // Byte 0 is left out because it would end the string.
    for (int byte = 1; byte < 256; ++byte) all.push_back(static_cast<char>(byte));
    TextTableBuilder b;
    const std::uint32_t id = b.add_string(all);
    b.fixups({0});
    EXPECT_EQ(parse_ok(b.build().bytes).get(id), expected);

    // The stream now stands at the second line, whose numbers are in byte order from 1. Bytes that
    // decode to U+FFFD cannot be told apart afterwards, so they are expected back as 0x8C.
    for (std::uint32_t byte = 1; byte < 256; ++byte) {
        std::uint32_t code_point = 0;
        ASSERT_TRUE(lines >> code_point);
        const std::uint32_t back = code_point == 0xFFFD ? 0x8C : byte;
        EXPECT_EQ(char_to_game_code(code_point), back) << "byte " << byte;
    }
}

TEST(TextTable, FillsInPlaceholders) {
    TextTableBuilder b;
    // The letters s, d, c and x all just take the next argument, whatever their type. Surplus
    // arguments are ignored, a placeholder without one becomes empty, and %% gives a percent sign
    // without using one up.
    struct Row { std::string_view text; std::vector<std::string_view> args; std::string_view result; };
    const Row rows[] = {
        {"%s killed %s", {"Kade"}, "Kade killed "},
        {"%c%d%s%x", {"1", "2", "3", "4", "5"}, "1234"},
        {"100%% done", {}, "100% done"},
        {"%d%%%d", {"a", "b"}, "a%b"},
        {"ends in %", {"a"}, "ends in %"},
        {"%5d and %q", {"a"}, "%5d and %q"},  // no widths: the d after the digit is plain
        {"%s then %d", {}, " then "},
        {"%s\x92%s", {"\u00E9", "%s"}, "\u00E9\u201C%s"},  // arguments are inserted as they are
    };
    std::vector<std::uint32_t> ids;
    // Every string goes into one table, so the ids are kept in row order and formatting runs after
    // a single parse.
    for (const Row& row : rows) ids.push_back(b.add_string(row.text));
    b.fixups({0});
    const TextTable table = parse_ok(b.build().bytes);
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(rows[i].text);
        EXPECT_EQ(table.format(ids[i], rows[i].args), rows[i].result);
    }
    // Bank 0x7F has no fixup, so the lookup finds nothing and format returns an empty string.
    EXPECT_EQ(table.format(0x7F000001, {"x"}), "");  // no text
}

}  // namespace
}  // namespace gw
