/*
 * Prepares a signed release in a temporary folder and serves it from a Python child process on the
 * loopback address. The constructor copies the payload, writes checksum and signature beside it,
 * starts the server and waits for its port, in that order. A failed step leaves its reason in the
 * problem text and returns early, so tests must look at that before using the feed. The destructor
 * stops the server.
 */
#include "support/app/launcher/release_feed.hpp"

#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <thread>

#include "platform/process.hpp"
#include "support/app/built_programs.hpp"
#include "support/source_dir.hpp"

namespace gw::test {
namespace {

// The file's text, empty while it does not exist.
std::string file_text(const std::filesystem::path& path) {
    std::error_code ec;
    return std::filesystem::exists(path, ec) ? read_text(path) : std::string();
}

}  // namespace

std::optional<Ed25519PublicKey> public_key_of(const std::filesystem::path& pem) {
    const TempDir dir;
    const std::filesystem::path der = dir.path() / "public.der";
    int status = -1;
    run_command("openssl pkey -in " + quoted(pem) + " -pubout -outform DER -out " + quoted(der) + " 2>&1", &status);
    if (status != 0) return std::nullopt;
    const std::string bytes = file_text(der);
    // The DER form of an Ed25519 public key ends in its 32 raw bytes.
    if (bytes.size() < 32) return std::nullopt;
    Ed25519PublicKey key{};
    // Counts from the end, so the DER header's length does not matter: a 44-byte file gives bytes
    // 12 to 43.
    for (std::size_t i = 0; i < 32; ++i) key[i] = static_cast<std::uint8_t>(bytes[bytes.size() - 32 + i]);
    return key;
}

std::filesystem::path test_release_key() { return source_path("tests/support/launcher/test_release_key.pem"); }

ReleaseFeed::ReleaseFeed(const std::filesystem::path& signing_key) {
    for (const char* tool : {"python3", "openssl", "sha256sum", "curl"})
        if (!have_program(tool)) {
            problem_ = std::string(tool) + " is not installed";
            return;
        }
    payload_ = folder_.path() / "glasswingport";
    std::filesystem::copy_file(test::UPDATE_PAYLOAD, payload_);
    // The checksum is taken from inside the folder so that its line carries the bare file name,
    // not the temporary path.
    int status = -1;
    // The checksum line as the checksum tool writes it, and the signature as OpenSSL makes it.
    run_command("cd " + quoted(folder_.path()) + " && sha256sum glasswingport > glasswingport.sha256", &status);
    if (status != 0) {
        problem_ = "sha256sum failed";
        return;
    }
    run_command("openssl pkeyutl -sign -rawin -inkey " + quoted(signing_key) + " -in " + quoted(payload_) +
                    " -out " + quoted(folder_.path() / "glasswingport.sig") + " 2>&1",
                &status);
    if (status != 0) {
        problem_ = "openssl could not sign the payload";
        return;
    }
    platform::ChildSpec spec;
    spec.program = "python3";
    spec.args = {source_path("tests/support/launcher/release_feed.py").string(), folder_.path().string()};
    const std::filesystem::path log = folder_.path() / "server.log";
    spec.log = log;
    auto child = platform::spawn_child(spec);
    if (!child) {
        problem_ = "the stand-in did not start: " + child.error().io.text;
        return;
    }
    // Kept before the wait for the port, so that a server which never reports one is still ended
    // by the destructor.
    pid_ = child->pid();
    // The first line names the port once the server listens.
    for (int tries = 0; tries < 500; ++tries) {
        const std::string text = file_text(log);
        // The log can be read while it is being written. Without the newline test, "port 80" from
        // an unfinished "port 8080" would pass as port 80. The wait gives up after 500 tries of 20
        // ms, about ten seconds.
        if (text.starts_with("port ") && text.find('\n') != std::string::npos) {
            port_ = std::stoi(text.substr(5));
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    problem_ = "the stand-in did not say its port: " + file_text(log);
}

ReleaseFeed::~ReleaseFeed() {
    // The pid is still -1 when no server was started, and a signal to -1 would go to every process
    // this user may signal.
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
}

std::string ReleaseFeed::base(std::string_view mode) const {
    return "http://127.0.0.1:" + std::to_string(port_) + "/m/" + std::string(mode);
}

app::UpdateSetup ReleaseFeed::setup(std::string_view mode, const TempDir& dir) const {
    app::UpdateSetup s;
    s.site.api_base = base(mode);
    s.site.repository = "owner/name";
    // The trusted key is the test key whichever key signed the feed, so a feed built with another
    // key offers a signature that does not match it.
    s.site.key = public_key_of(test_release_key()).value_or(Ed25519PublicKey{});
    s.work_folder = dir.path() / "cache" / "update";
    s.current = app::ReleaseVersion{0, 1, 38};
    return s;
}

}  // namespace gw::test
