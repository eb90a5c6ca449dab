// The real program, one process per case (its switches are read once), with
// no display, so that an error box fails at once instead of waiting.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/entry/command_line.hpp"
#include "support/app/built_programs.hpp"
#include "support/app/demo_disc.hpp"
#include "support/temp_dir.hpp"

namespace gw::app {
namespace entry_process_test {

struct ProgramRun {
    int status = -1;
    std::string err;
};

// Runs the program with `args`; `argv0` replaces its own name when given, and
// `folder` is its working folder when given.
ProgramRun run_program(const test::TempDir& dir, const std::vector<std::string>& args, const std::string& argv0 = "",
                       const std::filesystem::path& folder = {}) {
    std::string line = (folder.empty() ? std::string() : "cd " + test::quoted(folder) + " && ") +
                       "env -u DISPLAY -u WAYLAND_DISPLAY -u GW_ISO GW_CONFIG_DIR=" + test::quoted(dir.path() / "cfg") +
                       " XDG_CACHE_HOME=" + test::quoted(dir.path() / "cache") + " GW_NO_UPDATE=1 bash -c 'exec " +
                       (argv0.empty() ? "" : "-a \"$0\" ") + "\"$@\"' " + test::quoted(argv0.empty() ? "bash" : argv0) +
                       " " + test::quoted(test::GAME_PROGRAM);
    for (const std::string& a : args) line += " " + test::quoted(a);
    const std::filesystem::path err = dir.path() / "stderr.txt";
    line += " 2>" + test::quoted(err) + " >/dev/null";
    ProgramRun run;
    (void)test::run_command(line, &run.status);
    const std::vector<std::uint8_t> bytes = test::read_bytes(err);
    run.err.assign(bytes.begin(), bytes.end());
    return run;
}

TEST(ProcessEntry, EachFaceEndsInOneLineAndItsExitCode) {
    test::TempDir dir;
    // The game loads the front end's level from a disc that holds it.
    const std::string image = test::write_demo_disc(dir, test::demo_disc_parts(), "disc.iso").string();
    const std::filesystem::path isos = dir.path() / "isos";
    std::filesystem::create_directories(isos);
    std::filesystem::copy_file(image, isos / "x9.iso");
    const std::string usage(USAGE_TEXT);
    const std::string no_image = "GW_ISO is not set and no <iso> was given\n" + usage;
    struct Row {
        const char* name;
        std::vector<std::string> args;
        std::string argv0;
        int status;
        // none: the start-up reached its window (the game's or, exiting with
        // 0, the launcher's), which no display here can open
        std::optional<std::string> err;
        std::filesystem::path folder = {};
    };
    const Row rows[] = {
        {"game: three positionals", {image, "07000005", "07000006", "--game"}, "", 1, "GlasswingPort: " + usage + "\n"},
        {"game: --game first", {"--game", "--difficulty"}, "", 1, "GlasswingPort: --difficulty needs N\n"},
        {"game: no image", {"--game", "07000005"}, "", 1, "GlasswingPort: " + no_image + "\n"},
        {"game: --game as the program path", {image, "1", "2"}, "--game", 1, "GlasswingPort: " + usage + "\n"},
        {"game: an image file alone", {"--game", image}, "",1, std::nullopt},
        // Without a display the launcher's window cannot open: it says so
        // and ends normally, whatever disc it was given.
        {"launcher: no image", {"--GAME", "--game=1", "--gamex"}, "", 0, std::nullopt},
        {"launcher: an image", {image}, "", 0, std::nullopt},
        {"launcher: an image in the working folder", {"x9.iso", "--Game"}, "", 0, std::nullopt, isos},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const ProgramRun run = run_program(dir, row.args, row.argv0, row.folder);
        EXPECT_EQ(run.status, row.status);
        if (row.err) {
            EXPECT_EQ(run.err, *row.err);
        } else if (row.status == 0) {
            EXPECT_TRUE(run.err.starts_with("launcher window: ")) << run.err;
            EXPECT_EQ(run.err.find("GlasswingPort:"), std::string::npos) << run.err;
        } else {
            // The game's own line at its window.
            EXPECT_NE(run.err.find("create window: "), std::string::npos) << run.err;
            EXPECT_EQ(run.err.find("<iso>"), std::string::npos) << run.err;
            EXPECT_EQ(run.err.find("no disc image"), std::string::npos) << run.err;
        }
    }
    // The launcher starts the game only on PLAY: no game ran, so no log.
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "cfg" / "gw-view.log"));
}

// The developer start-up's arena command runs the real interpreter against
// the loaded demo level before the window opens.
TEST(ProcessEntry, ArenaClearsTheDemoLevelAtStartUp) {
    test::TempDir dir;
    const std::string image = test::write_demo_disc(dir, test::demo_disc_parts(), "disc.iso").string();
    const ProgramRun run = run_program(dir, {"--game", image, "07000001", "--dev", "--arena"});
    EXPECT_NE(run.err.find("\n[arena] arena: removed 1 NPCs, all pickups and triggers\n"), std::string::npos) << run.err;
    const ProgramRun plain = run_program(dir, {"--game", image, "07000001", "--arena"});
    EXPECT_EQ(plain.err.find("[arena]"), std::string::npos) << plain.err;  // developer mode only
}

}  // namespace entry_process_test
}  // namespace gw::app
