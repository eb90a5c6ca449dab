#include "support/app/game_run.hpp"

#include <cstdint>

namespace gw::test {

GameRun run_game(const std::filesystem::path& program, const TempDir& dir, const std::vector<std::string>& args,
                 const std::string& env) {
    std::filesystem::create_directories(dir.path() / "tmp");
    std::string line = "env -u DISPLAY -u WAYLAND_DISPLAY -u GW_ISO GW_CONFIG_DIR=" + test::quoted(dir.path() / "cfg") +
                       " TMPDIR=" + test::quoted(dir.path() / "tmp") + " " + env + " " + test::quoted(program) +
                       " --game";
    for (const std::string& a : args) line += " " + test::quoted(a);
    line += " >" + test::quoted(dir.path() / "out.txt") + " 2>" + test::quoted(dir.path() / "err.txt");
    GameRun run;
    (void)run_command(line, &run.status);
    const std::vector<std::uint8_t> out = read_bytes(dir.path() / "out.txt");
    const std::vector<std::uint8_t> err = read_bytes(dir.path() / "err.txt");
    run.out.assign(out.begin(), out.end());
    run.err.assign(err.begin(), err.end());
    return run;
}

}  // namespace gw::test
