/*
 * Runs the Python lobby server as a child process and learns about it through its log file alone.
 * The constructor polls the log for the port line, and `wait_received` polls it again for the
 * lines that report datagrams. `wait_datagram` is the counterpart for the test's own socket. All
 * three waits are bounded, so a silent server ends in a message, a low count or an empty result.
 */
#include "support/net/lobby_server_kit.hpp"

#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <sstream>
#include <thread>

#include "platform/process.hpp"
#include "support/source_dir.hpp"

namespace gw::test {
namespace {

using std::chrono::steady_clock;
constexpr std::chrono::seconds PATIENCE{2};

// A file that is not there yet reads as empty, since the log may be polled before it exists.
std::string file_text(const std::filesystem::path& path) {
    std::error_code ec;
    return std::filesystem::exists(path, ec) ? read_text(path) : std::string();
}

}  // namespace

LobbyServerProcess::LobbyServerProcess(const std::vector<std::string>& options, const Spawn& spawn) {
    if (!have_program("python3")) {
        problem_ = "python3 is not installed";
        return;
    }
    platform::ChildSpec spec;
    spec.program = "python3";
    spec.args = {source_path("tests/support/net/lobby_server.py").string()};
    spec.args.insert(spec.args.end(), options.begin(), options.end());
    spec.log = folder_.path() / "server.log";
    auto child = spawn ? spawn(spec) : platform::spawn_child(spec);
    if (!child) {
        problem_ = "the lobby server did not start: " + child.error().io.text;
        return;
    }
    // Kept before the wait, so that the destructor also ends a server that started but did not
    // name its port.
    pid_ = child->pid();
    // The first line names the port once the server listens.
    const auto until = steady_clock::now() + std::chrono::seconds(10);
    while (steady_clock::now() < until) {
        const std::string text = file_text(*spec.log);
        // The line break shows that the number is complete; without it a half-written "port 270"
        // could pass for the port.
        if (text.starts_with("port ") && text.find('\n') != std::string::npos) {
            port_ = static_cast<std::uint16_t>(std::stoi(text.substr(5)));
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    problem_ = "the lobby server did not say its port: " + file_text(*spec.log);
}

// Waiting for the child reaps it, and it has ended before `folder_`, which holds its log, is
// destroyed.
LobbyServerProcess::~LobbyServerProcess() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
}

platform::SocketAddress LobbyServerProcess::address() const {
    return platform::SocketAddress::from_ipv4({127, 0, 0, 1}, port_);
}

std::size_t LobbyServerProcess::wait_received(std::string_view magic, std::size_t count) const {
    const auto until = steady_clock::now() + PATIENCE;
    // The closing space makes the match exact: "AB" does not count a line for "ABC".
    const std::string prefix = "recv " + std::string(magic) + " ";
    for (;;) {
        std::istringstream lines(file_text(folder_.path() / "server.log"));
        std::size_t seen = 0;
        for (std::string line; std::getline(lines, line);)
            if (line.starts_with(prefix)) ++seen;
        // The count covers the log from its start, not from the last call, and may be below
        // `count` after the deadline.
        if (seen >= count || steady_clock::now() >= until) return seen;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

std::optional<net::Datagram> wait_datagram(net::NetSocket& socket) {
    const auto until = steady_clock::now() + PATIENCE;
    for (;;) {
        if (std::optional<net::Datagram> datagram = socket.recv_from()) return datagram;
        if (steady_clock::now() >= until) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

}  // namespace gw::test
