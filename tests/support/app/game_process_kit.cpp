#include "support/app/game_process_kit.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <thread>

#include <fmt/format.h>

#include "support/temp_dir.hpp"

namespace gw::test {

GameProcess::GameProcess(const std::vector<std::string>& args, const std::vector<std::string>& env,
                         const std::filesystem::path& err)
    : err_(err) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    const int fd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int null = ::open("/dev/null", O_RDWR);
    // Everything is made before the fork: the child of a threaded process only execs.
    pid_ = ::fork();
    if (pid_ == 0) {
        // A group of its own, so that ending it ends what it started too.
        ::setpgid(0, 0);
        ::dup2(null, 0);
        ::dup2(null, 1);
        ::dup2(fd, 2);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    // Set here as well, so a signal sent at once finds the group.
    if (pid_ > 0) ::setpgid(pid_, pid_);
    ::close(fd);
    ::close(null);
}

GameProcess::~GameProcess() {
    if (pid_ <= 0) return;
    // Asked first, so that what it runs under (a virtual display) removes
    // its own files; what is still there after a few seconds is killed.
    ::kill(-pid_, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    bool reaped = false;
    while (std::chrono::steady_clock::now() < deadline) {
        if (!reaped) reaped = ::waitpid(pid_, nullptr, WNOHANG) == pid_;
        // The others of the group are not ours to wait for: gone once the
        // group can no longer be signalled.
        if (reaped && ::kill(-pid_, 0) != 0) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ::kill(-pid_, SIGKILL);
    if (!reaped) ::waitpid(pid_, nullptr, 0);
}

std::string GameProcess::err() const {
    const std::vector<std::uint8_t> bytes = read_bytes(err_);
    return {bytes.begin(), bytes.end()};
}

void GameProcess::signal(int sig) const { ::kill(-pid_, sig); }

std::vector<std::string> game_env(const std::string& display, const std::filesystem::path& home,
                                  const std::vector<std::string>& extra) {
    std::filesystem::create_directories(home / "cfg");
    std::filesystem::create_directories(home / "tmp");
    std::vector<std::string> env{"GW_CONFIG_DIR=" + (home / "cfg").string(), "TMPDIR=" + (home / "tmp").string(),
                                 "GW_NET_RATE=1", "GW_NET_HASHDBG=1-600", "SDL_AUDIODRIVER=dummy",
                                 // A game that draws keeps its driver's memory to the end.
                                 "LSAN_OPTIONS=detect_leaks=0"};
    if (!display.empty()) env.push_back("DISPLAY=" + display);
    for (const char* name : {"VK_DRIVER_FILES", "XDG_RUNTIME_DIR", "VK_INSTANCE_LAYERS", "PATH", "HOME"})
        if (const char* value = std::getenv(name)) env.push_back(fmt::format("{}={}", name, value));
    env.insert(env.end(), extra.begin(), extra.end());
    return env;
}

std::vector<std::string> wait_for_all(const std::vector<const GameProcess*>& games, const std::string& line,
                                      std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::vector<std::string> errs(games.size());
    while (std::chrono::steady_clock::now() < deadline) {
        for (std::size_t i = 0; i < games.size(); ++i) errs[i] = games[i]->err();
        if (std::ranges::all_of(errs, [&](const std::string& e) { return e.find(line) != std::string::npos; })) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return errs;
}

}  // namespace gw::test
