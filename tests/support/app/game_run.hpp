// The real program's game face as a process: `program --game ARGS` with no
// display, a configuration and temporary folder of its own under `dir`, and
// its standard output and error kept.
//
//   const test::GameRun run = test::run_game(test::GAME_PROGRAM, dir, {iso, "07000001", "--shot", png}, test::GPU_RUN);
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "support/temp_dir.hpp"

namespace gw::test {

struct GameRun {
    int status = -1;
    std::string out, err;
};

// `env` is put before the program as "NAME=value" words.
GameRun run_game(const std::filesystem::path& program, const TempDir& dir, const std::vector<std::string>& args,
                 const std::string& env = "");

// The Vulkan driver is unloaded before the leak check runs, so the
// allocations it keeps for the life of the process show up as an unknown
// module that no suppression can name: a run that draws turns the check off.
inline const std::string GPU_RUN = "LSAN_OPTIONS=detect_leaks=0";

inline bool holds(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

}  // namespace gw::test
