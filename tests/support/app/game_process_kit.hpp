// Real game processes for the tests that play matches between them: each
// with its standard error in a file, its own settings and temporary folders,
// ended by its process group's id (the program and whatever it runs under,
// such as a virtual display of its own).
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace gw::test {

class GameProcess {
public:
    // `args[0]` is a path to the program; `env` its whole environment.
    GameProcess(const std::vector<std::string>& args, const std::vector<std::string>& env,
                const std::filesystem::path& err);
    // Ends the group (asked first, killed after 5 s) and waits for the process.
    ~GameProcess();
    GameProcess(const GameProcess&) = delete;
    GameProcess& operator=(const GameProcess&) = delete;

    // What it has written to its standard error so far.
    std::string err() const;
    // `sig` to the process and everything it started.
    void signal(int sig) const;

private:
    std::filesystem::path err_;
    pid_t pid_ = -1;
};

// A game's environment: `display` (none when empty), settings and temporary
// folders under `home`, the network rate and state-hash logs on, no sound
// device and no leak check, the Vulkan and search-path variables of this
// process, then `extra`.
std::vector<std::string> game_env(const std::string& display, const std::filesystem::path& home,
                                  const std::vector<std::string>& extra = {});

// Waits until every log holds `line` or the deadline passes; the logs as they stood last.
std::vector<std::string> wait_for_all(const std::vector<const GameProcess*>& games, const std::string& line,
                                      std::chrono::seconds limit);

}  // namespace gw::test
