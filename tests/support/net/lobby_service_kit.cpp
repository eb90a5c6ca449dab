#include "support/net/lobby_service_kit.hpp"

#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <sstream>
#include <thread>

#include "platform/process.hpp"
#include "support/source_dir.hpp"

namespace gw::test {

LobbyServiceStandin::LobbyServiceStandin() {
    for (const char* program : {"python3", "openssl", "curl"}) {
        if (!have_program(program)) {
            problem_ = std::string(program) + " is not installed";
            return;
        }
    }
    const auto cert = folder_.path() / "cert.pem";
    const auto key = folder_.path() / "key.pem";
    platform::ChildSpec make_cert;
    make_cert.program = "openssl";
    // `-nodes` leaves the key without a passphrase, so the child can load it unattended. The
    // subjectAltName is needed because clients check the IP address in the URL against it.
    make_cert.args = {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                      "-keyout", key.string(), "-out", cert.string(), "-days", "2", "-subj", "/CN=127.0.0.1",
                      "-addext", "subjectAltName=IP:127.0.0.1"};
    make_cert.capture_errors = true;
    const auto made = platform::run_child_capture(make_cert, 65536);
    if (!made || made->exit_code != 0) {
        // An empty `made` means openssl could not be run; otherwise it ran and failed, and its
        // captured error output is the message.
        problem_ = "openssl made no certificate: " + (made ? made->error : made.error().io.text);
        return;
    }
    // Declared after `folder_`, so it is destroyed first and the variable does not outlive the
    // certificate it names.
    ca_bundle_ = std::make_unique<ScopedVariable>("CURL_CA_BUNDLE", cert.c_str());

    platform::ChildSpec spec;
    spec.program = "python3";
    spec.args = {source_path("tests/support/net/lobby_service_standin.py").string(), cert.string(), key.string()};
    spec.log = folder_.path() / "standin.log";
    auto child = platform::spawn_child(spec);
    if (!child) {
        problem_ = "the stand-in did not start: " + child.error().io.text;
        return;
    }
    pid_ = child->pid();
    if (const auto port = wait_port_line(*spec.log)) {
        port_ = *port;
        return;
    }
    problem_ = "the stand-in did not say its port: " + read_text_if_any(*spec.log);
}

LobbyServiceStandin::~LobbyServiceStandin() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
}

std::string LobbyServiceStandin::base(std::string_view mode) const {
    return "https://127.0.0.1:" + std::to_string(port_) + "/" + std::string(mode);
}

std::vector<std::string> LobbyServiceStandin::wait_requests(std::size_t count) const {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    for (;;) {
        std::vector<std::string> lines;
        std::istringstream text(read_text_if_any(folder_.path() / "standin.log"));
        for (std::string line; std::getline(text, line);)
            if (line.starts_with("req ")) lines.push_back(line);
        // Returns every request since the start, which may be more than `count`, or fewer once the
        // time is up; callers should check the size.
        if (lines.size() >= count || std::chrono::steady_clock::now() >= until) return lines;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

}  // namespace gw::test
