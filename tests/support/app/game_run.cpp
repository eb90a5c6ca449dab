/*
 * Runs the game once as a shell command and hands back its exit status with everything it printed.
 * The command line sets the environment, names the program with its arguments and sends each
 * output stream to its own file in the test's folder; both files are read once the command has
 * returned.
 */
#include "support/app/game_run.hpp"

#include <cstdint>

namespace gw::test {

GameRun run_game(const std::filesystem::path& program, const TempDir& dir, const std::vector<std::string>& args,
                 const std::string& env) {
    std::filesystem::create_directories(dir.path() / "tmp");
    // Appended piece by piece: g++ 12 warns of an overlap that is not there
    // in a chain of `+` on a string literal.
    std::string line = "env -u DISPLAY -u WAYLAND_DISPLAY -u GW_ISO GW_CONFIG_DIR=";
    line += test::quoted(dir.path() / "cfg");
    line += " TMPDIR=";
    line += test::quoted(dir.path() / "tmp");
    line += " ";
    // Goes in unquoted, so the shell splits it into several NAME=value words; a value holding
    // spaces must arrive already quoted.
    line += env;
    line += " ";
    line += test::quoted(program);
    line += " --game";
    for (const std::string& a : args) {
        line += " ";
        line += test::quoted(a);
    }
    line += " >";
    line += test::quoted(dir.path() / "out.txt");
    line += " 2>";
    line += test::quoted(dir.path() / "err.txt");
    GameRun run;
    (void)run_command(line, &run.status);
    const std::vector<std::uint8_t> out = read_bytes(dir.path() / "out.txt");
    const std::vector<std::uint8_t> err = read_bytes(dir.path() / "err.txt");
    run.out.assign(out.begin(), out.end());
    run.err.assign(err.begin(), err.end());
    return run;
}

}  // namespace gw::test
