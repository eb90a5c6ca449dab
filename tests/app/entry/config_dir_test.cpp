// Creating the configuration folder, and reading a settings file's text.
#include "app/entry/config_dir.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/scoped_variable.hpp"
#include "support/temp_dir.hpp"

namespace gw::app {
namespace config_dir_test {

// Locals are destroyed in reverse order, so the variables pointing into the temp folder go before
// the folder itself.
TEST(EnsureConfigDir, CreatesTheFolderWithItsParentsOrAnswersTheCurrentOne) {
    test::TempDir dir;
    const test::ScopedVariable tmp("TMPDIR", dir.path().string().c_str());
    // Neither `a` nor `b` exists yet, so making only the last folder would fail.
    const std::filesystem::path wanted = dir.path() / "a" / "b";
    {
        const test::ScopedVariable own("GW_CONFIG_DIR", wanted.string().c_str());
        EXPECT_EQ(ensure_config_dir(), wanted);
        EXPECT_TRUE(std::filesystem::is_directory(wanted));
        // A folder that cannot be made is answered all the same.
        const std::filesystem::path blocked = dir.write_text("file", "") / "below";
        // The path runs through a regular file, so creation fails whatever permissions the test
        // runs with.
        const test::ScopedVariable in_file("GW_CONFIG_DIR", blocked.string().c_str());
        EXPECT_EQ(ensure_config_dir(), blocked);
    }
    const test::ScopedVariable none("GW_CONFIG_DIR", "");  // empty counts as unset
    const test::ScopedVariable xdg("XDG_CONFIG_HOME", nullptr);
    const test::ScopedVariable home("HOME", nullptr);
    EXPECT_EQ(config_dir(), std::nullopt);
    // With no place to derive a folder from, `config_dir` answers nothing and `ensure_config_dir`
    // falls back to the working folder.
    EXPECT_EQ(ensure_config_dir(), std::filesystem::path("."));
}

TEST(ReadConfigText, OnlyWholeUtf8TextIsRead) {
    test::TempDir dir;
    // The two bytes are one UTF-8 character, and the CRLF must come back untranslated.
    EXPECT_EQ(read_config_text(dir.write_text("ok", "caf\xC3\xA9\r\n")), "caf\xC3\xA9\r\n");
    EXPECT_EQ(read_config_text(dir.write_text("empty", "")), "");
    // A lead byte without its continuation rejects the whole file, valid first line included.
    EXPECT_EQ(read_config_text(dir.write_text("bad", "width = 800\n\xC3")), std::nullopt);
    EXPECT_EQ(read_config_text(dir.path() / "missing"), std::nullopt);
    EXPECT_EQ(read_config_text(dir.path()), std::nullopt);  // a folder
    // This is 1,048,577 bytes of valid ASCII, one over 1 MiB, so only the size can refuse it.
    EXPECT_EQ(read_config_text(dir.write_text("huge", std::string((1 << 20) + 1, 'a'))), std::nullopt);
}

}  // namespace config_dir_test
}  // namespace gw::app
