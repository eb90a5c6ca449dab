// launcher.toml: the reader's rules and errors, the writer's escapes and the
// round trip, the saves and their failures, and the remembered disc.
#include "app/launcher/launcher_settings.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/temp_dir.hpp"

namespace gw::app {
namespace launcher_settings_test {

// No conversion of line ends or encoding takes place, so the comparisons below hold byte for byte.
std::string saved_text(const std::filesystem::path& path) {
    const std::vector<std::uint8_t> bytes = test::read_bytes(path);
    return std::string(bytes.begin(), bytes.end());
}

// Passing {} for the disc gives an empty optional, not an empty string. The reader must return the
// same for `iso = ""`.
LauncherSettings settings_of(std::optional<std::string> iso, bool dev) { return LauncherSettings{std::move(iso), dev}; }

TEST(LauncherSettingsReader, ReadsDiscAndDeveloperMode) {
    struct Row {
        const char* what;
        std::string text;
        LauncherSettings read;
    };
    // The texts pass through two layers of escapes: "C:\\\\discs" in C++ is C:\\discs in the file
    // and C:\discs once read. A later line replaces an earlier one even when it switches something
    // off, so `iso = ''` clears '/x' and `dev = TRUE` undoes `dev = true`. Keys are
    // case-sensitive, and a section header is accepted although it has no equals sign.
    const Row rows[] = {
        {"the file as written", "# GlasswingPort launcher: the disc image PLAY starts the game with.\n"
                                "iso = \"/d/g.iso\"\ndev = true\n",
         settings_of("/d/g.iso", true)},
        {"empty", "", settings_of({}, false)},
        {"literal string keeps backslashes", "iso = 'C:\\discs\\g.iso'", settings_of("C:\\discs\\g.iso", false)},
        {"basic string doubles them", "iso = \"C:\\\\discs\\\\g.iso\"", settings_of("C:\\discs\\g.iso", false)},
        {"escapes", "iso = \"q\\\" b\\b f\\f n\\n r\\r t\\t e\\u00e9 \\U0001F600 \\u001B\"",
         settings_of("q\" b\b f\f n\n r\r t\t e\xC3\xA9 \xF0\x9F\x98\x80 \x1B", false)},
        {"a literal string has no escapes", "iso = 'a\\nb\"c'", settings_of("a\\nb\"c", false)},
        {"empty literal is no disc", "iso = '/x'\niso = ''", settings_of({}, false)},
        {"empty basic is no disc", "iso = \"\"", settings_of({}, false)},
        {"the second iso wins", "iso = '/a'\niso = '/b'\n", settings_of("/b", false)},
        {"a comment after the string", "iso = '/a'   # the disc\n", settings_of("/a", false)},
        {"dev true with a comment", "dev = true # on", settings_of({}, true)},
        {"dev TRUE, 1 and yes are off", "dev = true\ndev = TRUE", settings_of({}, false)},
        {"dev 1", "dev = 1", settings_of({}, false)},
        {"dev yes", "dev = yes", settings_of({}, false)},
        {"the last dev counts", "dev = false\ndev = true", settings_of({}, true)},
        {"sections, comments and unknown keys are passed over",
         "[launcher]\n# iso = 'no'\n  \nname = whatever it is\nISO = 'case'\niso='/x'\n", settings_of("/x", false)},
        {"CR LF line ends and white space", "  iso  =  '/x'  \r\n\tdev = true\r\n", settings_of("/x", true)},
        {"an equals sign in the value", "iso = 'a=b'", settings_of("a=b", false)},
        {"an unknown key's value is not read", "other = \"\\q", settings_of({}, false)},
    };
    for (const Row& r : rows) {
        const std::expected<LauncherSettings, std::string> read = parse_launcher_settings(r.text);
        // An ASSERT, because the next line dereferences the result. The streamed error() is
        // evaluated only when the assertion fails, which is when there is an error to read.
        ASSERT_TRUE(read.has_value()) << r.what << ": " << read.error();
        EXPECT_EQ(*read, r.read) << r.what;
    }
}

TEST(LauncherSettingsReader, NamesTheLineOfEachError) {
    struct Row {
        std::string text;
        const char* error;
    };
    const Row rows[] = {
        {"iso = '/a'\njust words\n", "line 2: expected `key = value`"},
        {"\xEF\xBB\xBF# GlasswingPort launcher: the disc image PLAY starts the game with.\n",
         "line 1: expected `key = value`"},
        {"\n\n# c\niso = /a/b.iso", "line 4: expected a quoted string"},
        {"iso =   ", "line 1: expected a quoted string"},
        {"iso = 'abc", "line 1: unterminated '...' string"},
        {"iso = \"abc", "line 1: unterminated \"...\" string"},
        {"iso = \"abc\\", "line 1: dangling escape"},
        {"iso = \"abc\\   ", "line 1: dangling escape"},
        {"iso = \"a\\qb\"", "line 1: unknown escape \\q"},
        {"iso = \"a\\\xC3\xA9\"", "line 1: unknown escape \\\xC3\xA9"},
        {"iso = \"\\u12\"", "line 1: bad \\u escape"},
        {"iso = \"\\u12g4\"", "line 1: bad \\u escape"},
        {"iso = \"\\U0001F60\"", "line 1: bad \\U escape"},
        {"iso = \"\\uD800\"", "line 1: escape is not a character"},
        {"iso = \"\\U00110000\"", "line 1: escape is not a character"},
        {"iso = '/a' trailing words ", "line 1: text after the string: trailing words"},
        {"iso = \"/a\"x", "line 1: text after the string: x"},
        {"dev = true\r\niso = 'a'\r\nnope\r\n", "line 3: expected `key = value`"},
    };
    for (const Row& r : rows) {
        const std::expected<LauncherSettings, std::string> read = parse_launcher_settings(r.text);
        ASSERT_FALSE(read.has_value()) << r.text;
        // The whole message is compared, so changing its wording or its quoting means changing
        // these rows too.
        EXPECT_EQ(read.error(), r.error) << r.text;
    }
    EXPECT_EQ(line_error(12, "what"), "line 12: what");
}

TEST(LauncherSettingsWriter, WritesTheCommentDiscAndDeveloperLines) {
    // The 68 characters include the line end, so the writer can put the next line straight after
    // the comment.
    EXPECT_EQ(LAUNCHER_SETTINGS_COMMENT.size(), 68u);
    // Default values are left out: with no disc and developer mode off there is neither an iso nor
    // a dev line.
    EXPECT_EQ(launcher_settings_text({}), LAUNCHER_SETTINGS_COMMENT);
    EXPECT_EQ(launcher_settings_text(settings_of({}, true)), std::string(LAUNCHER_SETTINGS_COMMENT) + "dev = true\n");
    EXPECT_EQ(launcher_settings_text(settings_of("/a b/\"q\"\t\x1B\x7F\x01\\.iso", false)),
              std::string(LAUNCHER_SETTINGS_COMMENT) + "iso = \"/a b/\\\"q\\\"\\t\\u001B\\u007F\\u0001\\\\.iso\"\n");
    // Every character written reads back the same.
    std::string all;
    // Covers 1 to 127 and leaves out NUL. The set includes the line feed, which would end the iso
    // line early if it were written raw.
    for (int c = 1; c < 0x80; ++c) all += static_cast<char>(c);
    for (const std::string& path : {all, std::string("/d\xC3\xA9j\xC3\xA0 vu/\xE2\x82\xAC\r\n.iso"),
                                    std::string("C:\\Users\\ann\\g.iso")}) {
        for (const bool dev : {false, true}) {
            const LauncherSettings written = settings_of(path, dev);
            // Comparing the parse result with a plain value also fails when parsing gives an
            // error, so no separate check is needed.
            EXPECT_EQ(parse_launcher_settings(launcher_settings_text(written)), written) << path;
        }
    }
}

TEST(LauncherSettingsFile, LoadsTheDefaultsOnAnyFailure) {
    const test::TempDir dir;
    const std::filesystem::path file = dir.path() / "launcher.toml";
    // Loading has no error to report: whatever goes wrong, the caller gets the defaults.
    EXPECT_EQ(load_launcher_settings(file), LauncherSettings{});  // missing
    dir.write_text("launcher.toml", "iso = '/remembered.iso'\ndev = true\n");
    // Shows that the file loads when its text is good, so the defaults expected further down come
    // from the bad text and not from the path.
    EXPECT_EQ(load_launcher_settings(file), settings_of("/remembered.iso", true));
    dir.write_text("launcher.toml", "iso = '/remembered.iso'\nno equals sign\n");
    EXPECT_EQ(load_launcher_settings(file), LauncherSettings{});  // a malformed line loses the whole file
    // E9 opens a three-byte sequence in UTF-8, but a full stop follows it, so the text is invalid.
    // The escape ends there because "." is not a hex digit.
    dir.write_text("launcher.toml", "iso = '/caf\xE9.iso'\n");
    EXPECT_EQ(load_launcher_settings(file), LauncherSettings{});  // not UTF-8
    EXPECT_EQ(load_launcher_settings(dir.path()), LauncherSettings{});  // a folder
}

TEST(LauncherSettingsFile, SavesThroughATemporaryAndNamesWhatFailed) {
    const test::TempDir dir;
    // Neither "new" nor "deeper" exists, so saving has to create the folders first.
    const std::filesystem::path file = dir.path() / "new" / "deeper" / "launcher.toml";
    ASSERT_TRUE(save_launcher_settings(settings_of("/a.iso", true), file).has_value());
    EXPECT_EQ(saved_text(file), std::string(LAUNCHER_SETTINGS_COMMENT) + "iso = \"/a.iso\"\ndev = true\n");
    // The second text is shorter than the first. The exact comparison would show any iso or dev
    // line left over from the longer file.
    ASSERT_TRUE(save_launcher_settings(settings_of({}, false), file).has_value());
    EXPECT_EQ(saved_text(file), LAUNCHER_SETTINGS_COMMENT);
    // Nothing but the file is left in its folder.
    std::vector<std::string> names;
    // Listed after two saves, so a temporary left behind by either of them would appear here.
    for (const auto& entry : std::filesystem::directory_iterator(file.parent_path()))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"launcher.toml"});

    // A regular file where a folder should be (root ignores permissions).
    const std::filesystem::path blocker = dir.write_text("blocker", "");
    const std::expected<void, std::string> under_file = save_launcher_settings({}, blocker / "sub" / "launcher.toml");
    ASSERT_FALSE(under_file.has_value());
    // The message names the folder that could not be made, not the settings file inside it.
    EXPECT_EQ(under_file.error(), (blocker / "sub").string() + ": Not a directory");
    // The file's own name taken by a folder.
    std::filesystem::create_directories(dir.path() / "taken" / "launcher.toml" / "x");
    const std::filesystem::path taken = dir.path() / "taken" / "launcher.toml";
    const std::expected<void, std::string> over_folder = save_launcher_settings({}, taken);
    ASSERT_FALSE(over_folder.has_value());
    // Only the start of the message is fixed: it names the settings path itself, and the system's
    // wording after it is left open.
    EXPECT_TRUE(over_folder.error().starts_with(taken.string() + ": ")) << over_folder.error();
    // The failed save must not clear away what stands at its target, so the folder and its content
    // are still there.
    EXPECT_TRUE(std::filesystem::is_directory(taken / "x"));
}

TEST(RememberDisc, StoresTheCanonicalPathAndKeepsDeveloperMode) {
    const test::TempDir dir;
    const std::filesystem::path file = dir.path() / "cfg" / "launcher.toml";
    // The real file lies in "discs"; "link" below is a second way to reach it.
    const std::filesystem::path disc = dir.write_text("discs/g.iso", "disc");
    std::filesystem::create_directory_symlink(dir.path() / "discs", dir.path() / "link");

    // Toggling developer mode on with no file present writes the comment and the dev line only.
    ASSERT_TRUE(save_launcher_settings(settings_of({}, true), file).has_value());
    EXPECT_EQ(saved_text(file), std::string(LAUNCHER_SETTINGS_COMMENT) + "dev = true\n");

    // The path takes a detour: "link" leads to discs, ".." goes back up to the temporary folder,
    // and "link" leads to discs again. The stored path must be the direct one, .../discs/g.iso.
    ASSERT_TRUE(remember_disc(dir.path() / "link" / ".." / "link" / "g.iso", file).has_value());
    // The expected path is made canonical as well, since the temporary folder may itself lie
    // behind a link. Developer mode, saved as true above, must survive because only the disc
    // changes.
    EXPECT_EQ(load_launcher_settings(file), settings_of(std::filesystem::canonical(disc).string(), true));

    // A path that does not resolve is kept as it was given.
    ASSERT_TRUE(remember_disc("gone/away.iso", file).has_value());
    // The relative path stays relative; it is not joined to the current folder. It also replaces
    // the disc remembered before.
    EXPECT_EQ(load_launcher_settings(file), settings_of("gone/away.iso", true));

    // A path that is not UTF-8 is refused rather than making the file unreadable.
    const std::expected<void, std::string> bad = remember_disc("/x/\xff.iso", file);
    ASSERT_FALSE(bad.has_value());
    // The message repeats the path's raw bytes, so it is not valid UTF-8 itself.
    EXPECT_EQ(bad.error(), "/x/\xff.iso: the path is not UTF-8 text");
    // The refusal leaves the file as it was. Had the byte been written, loading would fall back to
    // the defaults and lose developer mode along with the disc.
    EXPECT_EQ(load_launcher_settings(file), settings_of("gone/away.iso", true));

    // No settings path: nothing happens.
    EXPECT_TRUE(remember_disc(disc, std::nullopt).has_value());
}

}  // namespace launcher_settings_test
}  // namespace gw::app
