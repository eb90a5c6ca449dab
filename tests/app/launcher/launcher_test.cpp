// The least launcher as a process: what it leaves in launcher.toml.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/launcher/launcher_settings.hpp"
#include "app/launcher/notices.hpp"
#include "support/app/demo_disc.hpp"
#include "support/app/launcher/release_feed.hpp"
#include "support/app/retail_like_disc.hpp"
#include "support/temp_dir.hpp"

namespace gw::app {
namespace {

// Runs the launcher on `image` with no display (the game it starts ends at
// its window), the configuration folder `cfg` and no update check.
void run_launcher(const std::filesystem::path& cfg, const std::filesystem::path& image) {
    (void)test::run_command("env -u DISPLAY -u WAYLAND_DISPLAY -u GW_ISO GW_CONFIG_DIR=" + test::quoted(cfg) +
                            " XDG_CACHE_HOME=" + test::quoted(cfg / "cache") + " GW_NO_UPDATE=1 " +
                            test::quoted(GW_PROGRAM) + " " + test::quoted(image) + " >/dev/null 2>&1");
}

TEST(Launcher, RemembersADiscThatPassesTheCheckAndKeepsDeveloperMode) {
    const test::TempDir dir;
    const std::filesystem::path cfg = dir.path() / "cfg";
    const std::filesystem::path settings = cfg / "launcher.toml";
    ASSERT_TRUE(save_launcher_settings(LauncherSettings{std::nullopt, true}, settings).has_value());

    // The demo disc is not the supported disc: the game gets it, the file does not.
    run_launcher(cfg, test::write_demo_disc(dir));
    EXPECT_EQ(load_launcher_settings(settings), (LauncherSettings{std::nullopt, true}));

    const std::filesystem::path retail = test::write_retail_like_disc(dir);
    run_launcher(cfg, retail);
    EXPECT_EQ(load_launcher_settings(settings),
              (LauncherSettings{std::filesystem::canonical(retail).string(), true}));
}

// The program itself, copied into a folder of its own, against the stand-in
// release: it fetches the release, but the build's key did not sign it, so
// nothing in its folder changes and the refused download leaves no stage.
TEST(Launcher, InstallsNothingItsKeyDidNotSign) {
    const test::ReleaseFeed feed;
    if (!feed.ready()) GTEST_SKIP() << feed.problem();
    const test::TempDir dir;
    const std::filesystem::path program = dir.path() / "app" / "glasswingport";
    std::filesystem::create_directories(program.parent_path());
    std::filesystem::copy_file(GW_PROGRAM, program);
    dir.write_text("app/glasswingport-game", "left by an older version");
    const std::filesystem::path cfg = dir.path() / "cfg", cache = dir.path() / "cache";
    int status = -1;
    (void)test::run_command("env -u DISPLAY -u WAYLAND_DISPLAY -u GW_ISO -u GW_NO_UPDATE GW_CONFIG_DIR=" +
                                test::quoted(cfg) + " XDG_CACHE_HOME=" + test::quoted(cache) + " GW_UPDATE_API=" +
                                test::quoted(feed.base("ok") + "/repos/o/n/releases?per_page=20") + " " +
                                test::quoted(program) + " not-a-file >/dev/null 2>&1",
                            &status);
    EXPECT_NE(status, 0);  // the game could not open the image
    const std::filesystem::path work = cache / "GlasswingPort" / "update";
    EXPECT_TRUE(std::filesystem::exists(work / "v0.1.39.sig"));
    EXPECT_FALSE(std::filesystem::exists(work / "stage-v0.1.39"));
    std::vector<std::string> in_folder;
    for (const auto& entry : std::filesystem::directory_iterator(program.parent_path()))
        in_folder.push_back(entry.path().filename());
    EXPECT_EQ(in_folder, (std::vector<std::string>{"glasswingport"}));
    EXPECT_EQ(test::read_text(cfg / NOTICES_FILE), notices_text());
}

}  // namespace
}  // namespace gw::app
