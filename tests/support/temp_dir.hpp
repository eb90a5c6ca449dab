// A temporary directory that removes itself, for files the tests write.
#pragma once

#include <cstdint>
#include <optional>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace gw::test {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // Leaves the folder in place if the running test has failed by the time
    // it would be removed, and says where on the standard error stream: for
    // pictures that show what went wrong.
    void keep_when_failed() { keep_when_failed_ = true; }
    // Writes `bytes` to `name` inside the directory (creating sub-folders) and returns the full path.
    std::filesystem::path write(std::string_view name, std::span<const std::uint8_t> bytes) const;
    std::filesystem::path write_text(std::string_view name, std::string_view text) const;

private:
    std::filesystem::path path_;
    bool keep_when_failed_ = false;
};

// Bytes 0, 1, 2, … 255, 0, 1, … of the given length: easy to check after a copy.
std::vector<std::uint8_t> counting_bytes(std::size_t len, std::uint8_t start = 0);

// The whole file's bytes; throws when it cannot be read.
std::vector<std::uint8_t> read_bytes(const std::filesystem::path& path);
// The same bytes as a string.
std::string read_text(const std::filesystem::path& path);
// The same, or empty while the file does not exist (a log a child is still writing).
std::string read_text_if_any(const std::filesystem::path& path);
// The port a test server names on the first line of its log ("port N"),
// once it has, within ten seconds; none after that.
std::optional<std::uint16_t> wait_port_line(const std::filesystem::path& log);

// Runs a shell command line and returns its standard output; the exit status goes to `status`.
std::string run_command(const std::string& command_line, int* status = nullptr);
// Shell-quotes a path for run_command.
std::string quoted(const std::filesystem::path& path);
// True when `program` is on PATH.
bool have_program(std::string_view program);

}  // namespace gw::test
