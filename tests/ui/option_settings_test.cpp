// The settings file's text: the writer's bytes for the defaults, typed out
// here from the option table, the reader's errors, the way back from written
// text to option values (clamped and snapped on reading, never on writing),
// and installing loaded values in the front end.
#include "ui/option_settings.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/menu_state.hpp"

namespace gw::ui {
namespace option_settings_test {

// What loading a file with this text gives: the defaults with the file's entries applied.
OptionSettings read_back(std::string_view text) {
    // The sections come back as a value or an error. Streaming sections.error() is harmless on
    // success, because gtest evaluates the message only when the expectation fails.
    const auto sections = parse_settings_text(text);
    EXPECT_TRUE(sections.has_value()) << sections.error();
    OptionSettings out = OptionSettings::defaults();
    // The expectation above reports and carries on, since a function returning a value cannot use
    // ASSERT_TRUE. Without this guard a failed parse would go on to read sections that do not
    // exist.
    if (sections) out.apply_sections(*sections);
    return out;
}

// The defaults with some values replaced.
OptionSettings defaults_with(std::initializer_list<OptionPair> changed) {
    // Callers pass the values expected after reading, already clamped and snapped. An id the
    // defaults do not hold, such as a screen offset, is added as a new entry.
    OptionSettings out = OptionSettings::defaults();
    for (const auto& [id, value] : changed) out.set(id, value);
    return out;
}

// The comparison is byte for byte, so it pins the order of the rows, the four-digit lower-case
// keys, one blank line between sections and none after the last. Label 0x0197 stands under both
// [adv] and [mp], so a key means something only together with its section. The screen offsets have
// no line here because the defaults hold no value for them.
constexpr std::string_view DEFAULT_FILE =
    "# GlasswingPort options (settings-persist). Keys are the game's row label ids\n"
    "# (hex) under the option page's section [adv]/[mp]/[av]; unknown keys are ignored\n"
    "# and out-of-range values are clamped. See docs/systems/settings-persist.md.\n"
    "\n"
    "[adv]\n"
    "0x0196 = 1\n"
    "0x0197 = 1\n"
    "0x029c = 1\n"
    "0x0032 = 1\n"
    "0x002a = 0\n"
    "0x0399 = 1\n"
    "0x05b7 = 2\n"
    "0x05bd = 0\n"
    "\n"
    "[mp]\n"
    "0x01b3 = 1\n"
    "0x0296 = 0\n"
    "0x0197 = 0\n"
    "\n"
    "[av]\n"
    "0x0194 = 80\n"
    "0x0193 = 100\n"
    "0x02b5 = 0\n"
    "0x02b8 = 0\n"
    "0x0195 = 1\n"
    "0x05b8 = 0\n"
    "\n"
    "[cn]\n"
    "0x01f3 = 0\n"
    "0x0492 = 0\n";

TEST(SettingsText, TheDefaultsAreWrittenAsTheHeaderAndTheFourSections) {
    EXPECT_EQ(settings_text(OptionSettings::defaults()), DEFAULT_FILE);
    // A map without any value writes every row's default; one holding an
    // option of no row does not write it.
    EXPECT_EQ(settings_text(OptionSettings{}), DEFAULT_FILE);
    EXPECT_EQ(settings_text(OptionSettings::from_pairs({{0x12345678, 5}})), DEFAULT_FILE);
    // The way back also shows that the reader skips the three header comments and the blank lines,
    // and that no default is moved by clamping or snapping.
    EXPECT_EQ(read_back(DEFAULT_FILE), OptionSettings::defaults());
}

TEST(SettingsText, WritesValuesUnchangedAndReadsThemBackWithinTheirRows) {
    // An entry of `lines` may span several lines of text, which pins their neighbours too: the
    // first row's entry shows that the screen offsets close [av], directly before [cn].
    struct Row {
        const char* name;
        OptionSettings written;
        std::vector<std::string> lines;  // lines the text must hold
        OptionSettings read;
    };
    // Clamping takes 250 to 100, -5 to 0, 999 to 432 and -60 to -48. Snapping can go either way:
    // 60 falls to 50, while 3 rises to 4. The row for label 0x197 gives both options the opposite
    // of their defaults, so mixing up the two sections would show.
    const Row rows[] = {
        {"screen offsets in range",
         OptionSettings::from_pairs({{SCREEN_X_OPTION, -432}, {SCREEN_Y_OPTION, 48}}),
         {"0x05b8 = 0\nscreen_x = -432\nscreen_y = 48\n\n[cn]\n"},
         defaults_with({{SCREEN_X_OPTION, -432}, {SCREEN_Y_OPTION, 48}})},
        {"values past every limit",
         OptionSettings::from_pairs({{MUSIC_VOLUME_OPTION, 250},
                                     {EFFECTS_VOLUME_OPTION, -5},
                                     {SCREEN_X_OPTION, 999},
                                     {SCREEN_Y_OPTION, -60}}),
         {"0x0194 = 250\n", "0x0193 = -5\n", "screen_x = 999\nscreen_y = -60\n"},
         defaults_with({{MUSIC_VOLUME_OPTION, 100},
                        {EFFECTS_VOLUME_OPTION, 0},
                        {SCREEN_X_OPTION, 432},
                        {SCREEN_Y_OPTION, -48}})},
        {"only the vertical offset", OptionSettings::from_pairs({{SCREEN_Y_OPTION, 7}}), {"0x05b8 = 0\nscreen_y = 7\n"},
         defaults_with({{SCREEN_Y_OPTION, 7}})},
        {"choices between their values",
         OptionSettings::from_pairs({{0x10000226, 1}, {0x1000011c, 60}, {0x10000198, 3}, {0x10000025, -9}}),
         {"0x05b7 = 1\n", "0x0296 = 60\n", "0x0195 = 3\n", "0x01f3 = -9\n"},
         defaults_with({{0x10000226, 0}, {0x1000011c, 50}, {0x10000198, 4}, {0x10000025, 0}})},
        {"the two options of label 0x197", OptionSettings::from_pairs({{0x1000011b, 0}, {0x10000129, 1}}),
         {"[adv]\n0x0196 = 1\n0x0197 = 0\n", "0x0296 = 0\n0x0197 = 1\n"},
         defaults_with({{0x1000011b, 0}, {0x10000129, 1}})},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string text = settings_text(row.written);
        for (const std::string& line : row.lines) EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
        // Whole maps are compared, so the rows a case does not mention must come back at their
        // defaults, which the writer filled in.
        EXPECT_EQ(read_back(text).pairs(), row.read.pairs());
    }
}

TEST(SettingsText, ReaderFaultsNameTheirLine) {
    struct Row {
        const char* text;
        const char* error;
    };
    const Row rows[] = {
        {"[adv]\n0x196\n", "line 2: expected `key = value`"},
        {"# note\n\n[adv]\n0x196 = on\n", "line 4: value `on` is not an integer"},
        {"0x196 = 1\n[adv]\n", "line 1: key before any [section]"},
        // The value is read before the missing section counts.
        {"0x196 = x\n", "line 1: value `x` is not an integer"},
        {"[adv] # the advanced page\n0x196 = 1\n", "line 1: expected `key = value`"},
        {"[adv]\n0x196 = 2147483648\n", "line 2: value `2147483648` is not an integer"},
        {"[adv]\n0x196 = -2147483649\n", "line 2: value `-2147483649` is not an integer"},
        {"[adv]\n0x196 =   # nothing\n", "line 2: value `` is not an integer"},
        {"[adv]\r\n0x196 = +\r\n", "line 2: value `+` is not an integer"},
        {"[adv]\n0x196 == 1\n", "line 2: value `= 1` is not an integer"},
        {"[adv]\n0x196 = 1.5\n", "line 2: value `1.5` is not an integer"},
        // Bad values fail the file inside ignored sections too.
        {"[Adv]\n0x196 = 1x\n", "line 2: value `1x` is not an integer"},
        {"[ adv ]\n\n\n0x196 = 0x1\n", "line 4: value `0x1` is not an integer"},
        // The first fault ends the reading.
        {"[adv]\n0x196 = a\nb\n", "line 2: value `a` is not an integer"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        const auto parsed = parse_settings_text(row.text);
        // This has to stop the test, because asking a successful result for its error is
        // undefined.
        ASSERT_FALSE(parsed.has_value());
        EXPECT_EQ(parsed.error(), row.error);
    }
}

TEST(SettingsText, ReadsEntriesIntoTheirSectionsInFileOrder) {
    // The text covers blanks around a header, an unknown section whose entry is dropped, a plus
    // sign, a comment holding a second `=`, a section opened twice and a last line without a line
    // feed.
    const auto parsed = parse_settings_text(
        "  [cn]  \n"
        "0x492=1\n"
        "[other]\n"
        "0x196 = 5\n"
        "[adv]\n"
        "  key with blanks  =  +7  # a comment = 3\n"
        "[cn]\n"
        "0x1f3 = -2");
    ASSERT_TRUE(parsed.has_value()) << parsed.error();
    // The slots follow the written order: [adv], [mp], [av], [cn]. Keys stay as typed, so `0x492`
    // is not padded to `0x0492`, and the entry from the second [cn] joins the first one's list.
    const SettingsSections want{{
        {{"key with blanks", 7}},
        {},
        {},
        {{"0x492", 1}, {"0x1f3", -2}},
    }};
    EXPECT_EQ(*parsed, want);
}

TEST(ApplyOptionSettings, TakesTheScreenOffsetsFromTheMapWithinTheirLimits) {
    struct Row {
        const char* name;
        OptionSettings settings;
        std::array<std::int32_t, 2> offset;
    };
    const Row rows[] = {
        {"empty map", OptionSettings{}, {0, 0}},
        {"no offsets", OptionSettings::defaults(), {0, 0}},
        {"past the limits", OptionSettings::from_pairs({{SCREEN_X_OPTION, 999}, {SCREEN_Y_OPTION, -60}}), {432, -48}},
        {"within", OptionSettings::from_pairs({{SCREEN_X_OPTION, -12}, {SCREEN_Y_OPTION, 8}}), {-12, 8}},
        {"one of them", OptionSettings::from_pairs({{SCREEN_Y_OPTION, 48}}), {0, 48}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        MenuState menu;
        // Starting away from zero shows that an offset missing from the settings is set to 0 and
        // not left at 100 or 20.
        menu.screen_offset = {100, 20};
        // This option is in none of the rows' expected maps with the value 3, so merging the new
        // settings into the old map would fail the comparison below.
        menu.options = OptionSettings::from_pairs({{0x10000025, 3}});
        apply_option_settings(menu, row.settings);
        // Only the menu's own offset is limited. In the row past the limits it becomes 432 and
        // -48, while the map still holds 999 and -60.
        EXPECT_EQ(menu.screen_offset, row.offset);
        // The map is taken as it is, the old one dropped.
        EXPECT_EQ(menu.options, row.settings);
    }
}

}  // namespace option_settings_test
}  // namespace gw::ui
