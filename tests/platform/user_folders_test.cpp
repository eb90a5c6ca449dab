/*
 * Checks where the user's cache folder is placed for given environment variables, and which
 * permissions a newly made private folder gets. The first test changes XDG_CACHE_HOME and HOME for
 * the whole process and leaves the last row's values behind.
 */
#include "platform/user_folders.hpp"

#include <cstdlib>
#include <filesystem>
#include <optional>

#include <gtest/gtest.h>

#include "support/temp_dir.hpp"

namespace gw::platform {
namespace {

// Null removes the variable, while an empty string sets it to nothing; the rows need both states.
void set_or_clear(const char* name, const char* value) {
    if (value)
        ::setenv(name, value, 1);
    else
        ::unsetenv(name);
}

// XDG_CACHE_HOME counts only as an absolute path that is valid text; otherwise HOME answers with
// .cache added. A relative HOME gives no folder.
TEST(UserCacheFolder, FollowsXdgThenHome) {
    struct Row {
        const char* xdg;
        const char* home;
        std::optional<std::filesystem::path> folder;
    };
    const Row rows[] = {
        {"/x/cache", "/h", "/x/cache/GlasswingPort"},
        {nullptr, "/h", "/h/.cache/GlasswingPort"},
        {"", "/h", "/h/.cache/GlasswingPort"},
        {"relative/cache", "/h", "/h/.cache/GlasswingPort"},
        {"/x/\xFF", "/h", "/h/.cache/GlasswingPort"},  // not text: unset
        {nullptr, nullptr, std::nullopt},
        {nullptr, "home", std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.xdg ? row.xdg : "(unset)");
        set_or_clear("XDG_CACHE_HOME", row.xdg);
        set_or_clear("HOME", row.home);
        EXPECT_EQ(user_cache_folder(), row.folder);
    }
}

TEST(UserCacheFolder, PrivateFoldersAreMadeForTheUserAlone) {
    test::TempDir dir;
    const std::filesystem::path deep = dir.path() / "a" / "b" / "GlasswingPort";
    ASSERT_TRUE(create_private_folder(deep));
    // The parents made on the way must be 0700 too, not just the last folder.
    for (const auto& folder : {dir.path() / "a", dir.path() / "a" / "b", deep})
        EXPECT_EQ(std::filesystem::status(folder).permissions() & std::filesystem::perms::all,
                  std::filesystem::perms::owner_all);
    EXPECT_TRUE(create_private_folder(deep));  // already there
    const std::filesystem::path file = dir.write_text("plain", "x");
    EXPECT_FALSE(create_private_folder(file));
    EXPECT_FALSE(create_private_folder(file / "below"));
}

}  // namespace
}  // namespace gw::platform
