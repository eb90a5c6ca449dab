/*
 * Gives a test its own directory, with helpers for files and shell commands. TempDir creates the
 * directory and removes it at the end of its scope, unless it was told to keep the files of a
 * failed test. The text helpers build on the byte versions, wait_port_line polls a log through
 * them, and have_program goes through run_command.
 */
#include "support/temp_dir.hpp"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <thread>
#include <sys/wait.h>

#include <gtest/gtest.h>

namespace gw::test {

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "gw-test-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so it needs a writable buffer, and afterwards
    // pattern holds the real name.
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir() {
    if (keep_when_failed_ && testing::Test::HasFailure()) {
        std::fprintf(stderr, "kept the test's files in %s\n", path_.c_str());
        return;
    }
    // With an error_code a failed removal is ignored; an exception leaving the destructor would
    // end the test process.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

std::filesystem::path TempDir::write(std::string_view name, std::span<const std::uint8_t> bytes) const {
    const std::filesystem::path p = path_ / name;
    // Lets name contain folders: "a/b.bin" creates a first.
    std::filesystem::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + p.string());
    return p;
}

std::filesystem::path TempDir::write_text(std::string_view name, std::string_view text) const {
    return write(name, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

std::vector<std::uint8_t> counting_bytes(std::size_t len, std::uint8_t start) {
    std::vector<std::uint8_t> out(len);
    // The sum wraps at 256: start 254 with four bytes gives 254, 255, 0, 1.
    for (std::size_t i = 0; i < len; ++i) out[i] = static_cast<std::uint8_t>(start + i);
    return out;
}

std::vector<std::uint8_t> read_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string read_text(const std::filesystem::path& path) {
    const std::vector<std::uint8_t> bytes = read_bytes(path);
    return std::string(bytes.begin(), bytes.end());
}

// A missing file and an empty one look the same to the caller, which suits polling.
std::string read_text_if_any(const std::filesystem::path& path) {
    std::error_code ec;
    return std::filesystem::exists(path, ec) ? read_text(path) : std::string();
}

std::optional<std::uint16_t> wait_port_line(const std::filesystem::path& log) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < until) {
        const std::string text = read_text_if_any(log);
        // Waits for the newline because the line may be caught half written: "port 80" could still
        // become "port 8080".
        if (text.starts_with("port ") && text.find('\n') != std::string::npos) {
            return static_cast<std::uint16_t>(std::stoi(text.substr(5)));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return std::nullopt;
}

std::string run_command(const std::string& command_line, int* status) {
    std::string out;
    FILE* pipe = ::popen(command_line.c_str(), "r");
    if (!pipe) {
        if (status) *status = -1;
        return out;
    }
    char buf[4096];
    std::size_t got = 0;
    while ((got = std::fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, got);
    // The output is read to its end first, so the command cannot hit a closed pipe while still
    // writing.
    const int rc = ::pclose(pipe);
    // A command ended by a signal has no exit code and reports -1, like a failed popen.
    if (status) *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    return out;
}

std::string quoted(const std::filesystem::path& path) {
    std::string out = "'";
    for (char c : path.string()) {
        // A quote cannot be escaped inside single quotes, so the string is closed, an escaped
        // quote added and the string reopened: it's becomes 'it'\''s'.
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

bool have_program(std::string_view program) {
    int status = 0;
    run_command("command -v '" + std::string(program) + "' >/dev/null 2>&1", &status);
    return status == 0;
}

}  // namespace gw::test
