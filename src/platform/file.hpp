// Read-only access to files for the readers of the disc image.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

#include "core/io_error.hpp"

namespace gw::platform {

// An open file read by absolute position. Positioned reads keep no cursor, so
// one file can serve several threads; callers that need ranges not to
// interleave hold their own lock.
class ReadFile {
public:
    static std::expected<ReadFile, IoError> open(const std::filesystem::path& path);
    ReadFile(ReadFile&& other) noexcept;
    ReadFile& operator=(ReadFile&& other) noexcept;
    ReadFile(const ReadFile&) = delete;
    ReadFile& operator=(const ReadFile&) = delete;
    ~ReadFile();

    std::expected<std::uint64_t, IoError> size() const;
    // Fills `out` from `offset`; the end of the file is "failed to fill whole buffer".
    std::expected<void, IoError> read_exact_at(std::uint64_t offset, std::span<std::uint8_t> out) const;
    // Reads up to out.size() bytes, stopping early only at the end of the file.
    std::expected<std::size_t, IoError> read_some_at(std::uint64_t offset, std::span<std::uint8_t> out) const;

private:
    explicit ReadFile(int fd) : fd_(fd) {}
    int fd_ = -1;
};

// True when the path names a regular file (following links).
bool is_regular_file(const std::filesystem::path& path);
// True when the file system reports something at the path (a file, a folder, …).
bool path_exists(const std::filesystem::path& path);

// Writes `bytes` as the whole file at `path`, replacing any file there. A new
// file gets 0644 less the umask; with `mode`, the file gets exactly that mode
// (a new one and one that was there alike).
std::expected<void, IoError> write_whole_file(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                                              std::optional<unsigned> mode = std::nullopt);

// The whole file; "File too large" when it holds more than `max_bytes`, so a
// file that is something else is never read whole into memory.
std::expected<std::vector<std::uint8_t>, IoError> read_whole_file(const std::filesystem::path& path,
                                                                  std::uint64_t max_bytes);

}  // namespace gw::platform
