/*
 * Starts one Xvfb child and learns its display name through a pipe. virtual_display runs start on
 * first use and keeps the result, and use_virtual_display puts that name into the environment, so
 * it has to run before anything that reads DISPLAY.
 */
#include "support/platform/xvfb.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace gw::test {

namespace {

struct Server {
    pid_t pid = -1;
    std::expected<std::string, std::string> display = std::unexpected(std::string("not started"));
    ~Server() {
        if (pid > 0) {
            kill(pid, SIGTERM);
            // Waits for the exit so that no zombie is left behind.
            waitpid(pid, nullptr, 0);
        }
    }
};

Server start() {
    Server server;
    int fds[2];
    // These descriptors survive exec, so Xvfb can write to the number passed after -displayfd.
    if (pipe(fds) != 0) {
        server.display = std::unexpected(std::string("no pipe for Xvfb"));
        return server;
    }
    // Made before the fork: the child of a threaded process only execs.
    const std::string fd = std::to_string(fds[1]);
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        // Quiet: its warnings about fonts and keymaps are no test's business.
        if (const int null = open("/dev/null", O_WRONLY); null >= 0) {
            dup2(null, 1);
            dup2(null, 2);
        }
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen", "0", "1280x1024x24",
               static_cast<char*>(nullptr));
        // Reached only when exec fails; _exit skips the exit handlers and static destructors
        // copied from the parent.
        _exit(127);
    }
    // With the parent's write end open, the read below would never see end of file if the child
    // died.
    close(fds[1]);
    if (pid < 0) {
        close(fds[0]);
        server.display = std::unexpected(std::string("Xvfb could not be started"));
        return server;
    }
    server.pid = pid;
    // Xvfb writes its display number once it accepts connections.
    std::string number;
    char c = 0;
    while (read(fds[0], &c, 1) == 1 && c != '\n') number.push_back(c);
    close(fds[0]);
    if (number.empty()) {
        server.display = std::unexpected(std::string("Xvfb is not installed or did not start"));
        return server;
    }
    server.display = ":" + number;
    return server;
}

}  // namespace

std::expected<std::string, std::string> virtual_display() {
    // Initialised once, so a failed start is remembered and not retried.
    static Server server = start();
    return server.display;
}

std::optional<std::string> use_virtual_display() {
    const std::expected<std::string, std::string> display = virtual_display();
    if (!display) return display.error();
    setenv("DISPLAY", display->c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    return std::nullopt;
}

}  // namespace gw::test
