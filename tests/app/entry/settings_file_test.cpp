// The settings file between runs: what loading a file's text gives (the
// values clamped and snapped, the note when the defaults stand), the folder
// it is found in, and saving it: the text, the folder made first, the three
// errors, and a failed write that leaves the old file whole.
#include "app/entry/settings_file.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "app/entry/config_dir.hpp"
#include "support/scoped_variable.hpp"
#include "support/temp_dir.hpp"

namespace gw::app {
namespace settings_file_test {

// A private configuration folder and temporary folder for the test.
struct PrivateFolders {
    test::TempDir dir;
    test::ScopedVariable config{"GW_CONFIG_DIR", dir.path().string().c_str()};
    test::ScopedVariable tmp{"TMPDIR", dir.path().string().c_str()};
};

ui::OptionSettings defaults_with(std::initializer_list<ui::OptionPair> changed) {
    ui::OptionSettings out = ui::OptionSettings::defaults();
    for (const auto& [id, value] : changed) out.set(id, value);
    return out;
}

std::string file_text(const std::filesystem::path& path) {
    const std::vector<std::uint8_t> bytes = test::read_bytes(path);
    return {bytes.begin(), bytes.end()};
}

TEST(LoadOptionSettings, FileTextsAndWhatTheyLoad) {
    constexpr std::string_view HEADER =
        "# GlasswingPort options (settings-persist). Keys are the game's row label ids\n"
        "# (hex) under the option page's section [adv]/[mp]/[av]; unknown keys are ignored\n"
        "# and out-of-range values are clamped. See docs/systems/settings-persist.md.\n";
    struct Row {
        const char* name;
        std::optional<std::string> text;  // none: no file
        ui::OptionSettings want;
        std::optional<std::string> note;  // "{}" stands for the path
    };
    const std::optional<std::string> missing = "no settings file at {} — the defaults stand";
    const auto corrupt = [](std::string_view error) {
        return fmt::format("corrupt settings file {{}} ({}) — the defaults stand", error);
    };
    const Row rows[] = {
        {"no file", std::nullopt, ui::OptionSettings::defaults(), missing},
        {"not UTF-8", "[av]\n0x194 = 5 # \xff\xfe\n", ui::OptionSettings::defaults(), missing},
        {"the header alone", std::string(HEADER), ui::OptionSettings::defaults(), std::nullopt},
        {"an empty file", "", ui::OptionSettings::defaults(), std::nullopt},
        {"loud music", "[av]\n0x194 = 250\n", defaults_with({{ui::MUSIC_VOLUME_OPTION, 100}}), std::nullopt},
        {"below a percentage", "[av]\r\n0x0193 = -5\r\n", defaults_with({{ui::EFFECTS_VOLUME_OPTION, 0}}),
         std::nullopt},
        {"a tie between two choices", "[adv]\n0x5b7 = 1\n", defaults_with({{0x10000226, 0}}), std::nullopt},
        {"past the last choice", "[cn]\n0x1f3 = 9\n0x492 = -3\n", defaults_with({{0x10000025, 7}}),
         std::nullopt},
        {"screen offsets in [av] only", "[adv]\nscreen_y = 5\n[av]\nscreen_x = 999\n",
         defaults_with({{ui::SCREEN_X_OPTION, 432}}), std::nullopt},
        {"a label of another section", "[mp]\n0x196 = 0\n", ui::OptionSettings::defaults(), std::nullopt},
        {"label 0x197 in both sections", "[mp]\n0x197 = 1\n[adv]\n0x197 = 0\n",
         defaults_with({{0x1000011b, 0}, {0x10000129, 1}}), std::nullopt},
        {"a header with blanks inside", "[ adv ]\n0x196 = 0\n", ui::OptionSettings::defaults(), std::nullopt},
        {"key spellings", "[adv]\n0x0X196 = 0\n+29c = 0\n0X0x32 = 0\n0x100000196 = 0\nzz = 0\n",
         defaults_with({{0x1000011a, 0}, {0x10000124, 0}}), std::nullopt},
        {"the later entry wins", "[adv]\n0x2a = 1\n0x2a = 0 # back\n", ui::OptionSettings::defaults(),
         std::nullopt},
        {"an action row", "[av]\n0x2b6 = 1\n", ui::OptionSettings::defaults(), std::nullopt},
        {"a value too large", "[adv]\n0x196 = 2147483648\n", ui::OptionSettings::defaults(),
         corrupt("line 2: value `2147483648` is not an integer")},
        // A bad line keeps the defaults whole, also against good lines before it.
        {"a line without a value", "# mine\n[adv]\n0x196 = 0\nfullscreen\n", ui::OptionSettings::defaults(),
         corrupt("line 4: expected `key = value`")},
        {"a header with a comment", "[av] # audio\n0x194 = 5\n", ui::OptionSettings::defaults(),
         corrupt("line 1: expected `key = value`")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        PrivateFolders folders;
        const std::filesystem::path path = folders.dir.path() / "settings.toml";
        if (row.text) folders.dir.write_text("settings.toml", *row.text);
        const LoadedSettings loaded = load_option_settings(path);
        EXPECT_EQ(loaded.options.pairs(), row.want.pairs());
        const std::optional<std::string> note =
            row.note ? std::optional(fmt::format(fmt::runtime(*row.note), path.string())) : std::nullopt;
        EXPECT_EQ(loaded.note, note);
    }
}

TEST(LoadSettings, ReadsTheConfigurationFolder) {
    PrivateFolders folders;
    EXPECT_EQ(load_settings(config_dir()).note,
              fmt::format("no settings file at {} — the defaults stand", (folders.dir.path() / "settings.toml").string()));
    folders.dir.write_text("settings.toml", "[av]\n0x194 = 250\n");
    const LoadedSettings loaded = load_settings(config_dir());
    EXPECT_EQ(loaded.options, defaults_with({{ui::MUSIC_VOLUME_OPTION, 100}}));
    EXPECT_EQ(loaded.note, std::nullopt);

    // Without a folder: the defaults, and nothing to say.
    const LoadedSettings bare = load_settings(std::nullopt);
    EXPECT_EQ(bare.options, ui::OptionSettings::defaults());
    EXPECT_EQ(bare.note, std::nullopt);
}

TEST(SaveSettings, WritesTheTextIntoANewFolder) {
    PrivateFolders folders;
    const std::filesystem::path path = folders.dir.path() / "a" / "b" / "settings.toml";
    const ui::OptionSettings values = ui::OptionSettings::from_pairs({{ui::MUSIC_VOLUME_OPTION, 250}, {ui::SCREEN_X_OPTION, -7}});
    ASSERT_TRUE(save_settings(path, values).has_value());
    EXPECT_EQ(file_text(path), ui::settings_text(values));
    // Read back as the game reads it at start.
    EXPECT_EQ(load_option_settings(path).options, defaults_with({{ui::MUSIC_VOLUME_OPTION, 100}, {ui::SCREEN_X_OPTION, -7}}));
    // Nothing but the file is left in the folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(path.parent_path()), {}), 1);
}

TEST(SaveSettings, PathsWithoutAFolderToWriteIn) {
    PrivateFolders folders;
    const auto saved = save_settings("settings.toml", ui::OptionSettings::defaults());
    ASSERT_FALSE(saved.has_value());
    EXPECT_EQ(saved.error(), "settings path settings.toml has no parent");

    // A file where the folder should be.
    const std::filesystem::path blocked = folders.dir.write_text("blocked", "a file");
    const auto in_file = save_settings(blocked / "deeper" / "settings.toml", ui::OptionSettings::defaults());
    ASSERT_FALSE(in_file.has_value());
    EXPECT_TRUE(in_file.error().starts_with(fmt::format("settings dir {}: ", (blocked / "deeper").string())))
        << in_file.error();
}

// The file is never written in place: a write that fails leaves the old file
// as it was. A read-only folder stops the write; for a user whom no permission
// stops, a limit on the size of written files does.
TEST(SaveSettings, AFailedWriteLeavesTheOldFileWhole) {
    PrivateFolders folders;
    const std::filesystem::path folder = folders.dir.path() / "config";
    const std::filesystem::path path = folder / "settings.toml";
    ASSERT_TRUE(save_settings(path, ui::OptionSettings::defaults()).has_value());
    const std::string before = file_text(path);
    const ui::OptionSettings changed = ui::OptionSettings::from_pairs({{ui::MUSIC_VOLUME_OPTION, 10}});

    std::expected<void, std::string> saved;
    std::string why;
    if (::geteuid() != 0) {
        ::chmod(folder.c_str(), 0555);
        saved = save_settings(path, changed);
        ::chmod(folder.c_str(), 0755);
        why = "Permission denied";
    } else {
        rlimit old{};
        ::getrlimit(RLIMIT_FSIZE, &old);
        const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = old;
        small.rlim_cur = 16;
        ::setrlimit(RLIMIT_FSIZE, &small);
        saved = save_settings(path, changed);
        ::setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, old_handler);
        why = "File too large";
    }
    ASSERT_FALSE(saved.has_value());
    EXPECT_EQ(saved.error(), fmt::format("settings write {}: {}", path.string(), why));
    EXPECT_EQ(file_text(path), before);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1);
}

}  // namespace settings_file_test
}  // namespace gw::app
