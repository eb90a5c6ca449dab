// The user's disc image: ISO 9660 with plain 2048-byte sectors or raw
// 2352-byte CD sectors. The directory tree is read once at open; after that
// files are found by path and any byte range of the 2048-byte logical space
// can be read, from several threads at once.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/buf.hpp"
#include "core/io_error.hpp"

namespace gw {

// The error of everything that reads the disc image: the file system's or the data's.
struct ReadError {
    enum class Kind { Io, Format };
    Kind kind = Kind::Format;
    IoError io;          // Io only
    FormatError format;  // Format only

    ReadError() = default;
    ReadError(FormatError f) : kind(Kind::Format), format(std::move(f)) {}  // NOLINT: converts on purpose
    ReadError(IoError e) : kind(Kind::Io), io(std::move(e)) {}              // NOLINT: converts on purpose

    std::string message() const;
    std::string debug() const;
    // The cause of the error: the I/O error for Io, nothing for Format.
    const IoError* source() const { return kind == Kind::Io ? &io : nullptr; }
};

template <class T>
using ReadResult = std::expected<T, ReadError>;

// One file or directory of the disc (every directory record but "." and "..").
struct IsoEntry {
    std::string name;  // upper-cased, cut before the first ";"
    std::string path;  // "/" before every level, e.g. "/MOVIES/30_FPS"
    std::uint32_t extent = 0;  // first logical sector of the data
    std::uint32_t size = 0;    // data length in bytes
    bool is_dir = false;

    bool operator==(const IsoEntry&) const = default;
};

class IsoImage {
public:
    static constexpr std::uint64_t LOGICAL_SECTOR = 2048;
    static constexpr std::uint64_t RAW_SECTOR = 2352;
    // Limits of the directory walk; each guards against a crafted image.
    static constexpr std::uint32_t MAX_DEPTH = 8;                          // below the root
    static constexpr std::uint64_t MAX_DIRECTORY_SIZE = 16u * 1024 * 1024;  // one directory's data
    // Entries in total. A game disc lists a few thousand; records that share
    // directories can list a million from a handful of sectors, which takes seconds.
    static constexpr std::uint64_t MAX_ENTRIES = 1u << 16;
    // Directory data read in total: 131,072 full blocks, far beyond the few MiB of
    // a real disc's tree. Records that point many times at large directories would
    // otherwise keep the walk reading for hours within the entry cap.
    static constexpr std::uint64_t MAX_DIRECTORY_BYTES = 256u * 1024 * 1024;
    // Names and paths of all entries together. Records with long names that point many
    // times at the next directory of a chain would otherwise build over 100 MiB of
    // paths within the entry cap; a real disc's paths take well under one MiB.
    static constexpr std::uint64_t MAX_PATH_BYTES = 4u * 1024 * 1024;

    static std::expected<IsoImage, ReadError> open(const std::filesystem::path& path);

    IsoImage(IsoImage&&) noexcept;
    IsoImage& operator=(IsoImage&&) noexcept;
    IsoImage(const IsoImage&) = delete;
    IsoImage& operator=(const IsoImage&) = delete;
    ~IsoImage();

    // The first entry whose path equals `disc_path` once upper-cased, cut before
    // its last ";" and given a leading "/". Directories are found too.
    std::optional<IsoEntry> find(std::string_view disc_path) const;
    // Exactly `len` bytes of the logical space from `offset`, whatever the sector format.
    std::expected<std::vector<std::uint8_t>, ReadError> read_range(std::uint64_t offset, std::uint64_t len) const;

    const std::string& volume_id() const { return volume_id_; }
    const std::vector<IsoEntry>& entries() const { return entries_; }
    std::uint64_t sector_size() const { return sector_size_; }
    std::uint64_t data_offset() const { return data_offset_; }
    std::uint32_t sector_count() const { return sector_count_; }
    std::uint32_t volume_space_size() const { return volume_space_size_; }

private:
    struct Shared;  // the open file and the lock held for one whole range
    struct Walk;

    IsoImage();
    std::expected<void, ReadError> walk_directory(Walk& walk, std::uint32_t extent, std::uint32_t size,
                                                  const std::string& parent, std::uint32_t depth);

    std::unique_ptr<Shared> shared_;
    std::string volume_id_;
    std::vector<IsoEntry> entries_;
    std::uint64_t sector_size_ = LOGICAL_SECTOR;
    std::uint64_t data_offset_ = 0;
    std::uint32_t sector_count_ = 0;
    std::uint32_t volume_space_size_ = 0;
};

// Disc path of one file of a sound bank: "PS2/{language}/SB_{bank / 8}/SB_{bank}.{extension}".
std::string sound_bank_path(std::string_view language, std::uint64_t bank, std::string_view extension);

}  // namespace gw

template <>
struct fmt::formatter<gw::ReadError> : gw::TextFormatter {
    auto format(const gw::ReadError& e, fmt::format_context& ctx) const {
        return gw::TextFormatter::write(ctx, e.message());
    }
};
