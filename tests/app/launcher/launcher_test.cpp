// The launcher as a process without a display: what it leaves in
// launcher.toml before its window fails to open.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/launcher/launcher_settings.hpp"
#include "support/app/built_programs.hpp"
#include "support/app/demo_disc.hpp"
#include "support/app/retail_like_disc.hpp"
#include "support/temp_dir.hpp"

namespace gw::app {
namespace launcher_test {

// Runs the launcher on `image` with no display (it ends when its window
// cannot open), the configuration folder `cfg` and no update check.
void run_launcher(const std::filesystem::path& cfg, const std::filesystem::path& image) {
    (void)test::run_command("env -u DISPLAY -u WAYLAND_DISPLAY -u GW_ISO GW_CONFIG_DIR=" + test::quoted(cfg) +
                            " XDG_CACHE_HOME=" + test::quoted(cfg / "cache") + " GW_NO_UPDATE=1 " +
                            test::quoted(test::GAME_PROGRAM) + " " + test::quoted(image) + " >/dev/null 2>&1");
}

TEST(Launcher, RemembersADiscThatPassesTheCheckAndKeepsDeveloperMode) {
    const test::TempDir dir;
    const std::filesystem::path cfg = dir.path() / "cfg";
    const std::filesystem::path settings = cfg / "launcher.toml";
    ASSERT_TRUE(save_launcher_settings(LauncherSettings{std::nullopt, true}, settings).has_value());

    // The demo disc is not the supported disc: the file does not get it.
    run_launcher(cfg, test::write_demo_disc(dir));
    EXPECT_EQ(load_launcher_settings(settings), (LauncherSettings{std::nullopt, true}));

    const std::filesystem::path retail = test::write_retail_like_disc(dir);
    run_launcher(cfg, retail);
    EXPECT_EQ(load_launcher_settings(settings),
              (LauncherSettings{std::filesystem::canonical(retail).string(), true}));
}

}  // namespace launcher_test
}  // namespace gw::app
