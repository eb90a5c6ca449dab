// The directory of FILES.BIN, which the archive does not carry itself: the
// table behind the symbol FileList in the game executable.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/buf.hpp"
#include "formats/disc/iso9660.hpp"

namespace gw {

class Executable;

struct FileListEntry {
    std::string name;  // 1 to 16 characters from '!' to '~'
    std::uint32_t offset = 0;  // in FILES.BIN; 2048-aligned in a valid list
    std::uint32_t size = 0;
    bool operator==(const FileListEntry&) const = default;
};

class FileList {
public:
    // The table behind the symbol FileList of the game executable.
    static FormatResult<FileList> from_elf(const Executable& exe);
    static FormatResult<FileList> parse(Bytes table);
    // Checks the layout against the archive's size: alignment, extent and overlap.
    std::expected<void, FormatError> validate(std::uint64_t archive_size) const;
    // The first entry in table order whose name matches, ASCII case-insensitively.
    const FileListEntry* find(std::string_view name) const;

    std::vector<FileListEntry> entries;  // in table order
};

// Reading a named file of the archive: look the name up in the list, find
// "/FILES.BIN" on the disc, and read the entry's bytes at the archive's first
// byte plus the entry's offset.

// The archive's directory entry on the disc, or none.
std::optional<IsoEntry> find_files_bin(const IsoImage& iso);
// One entry's bytes: `size` bytes at files_bin.extent × 2048 + `offset`.
ReadResult<std::vector<std::uint8_t>> read_entry(const IsoImage& iso, const IsoEntry& files_bin,
                                                 const FileListEntry& entry);
// By name (ASCII case-insensitive, the first match): none when the list lacks the name,
// which the caller reports in its own words.
ReadResult<std::optional<std::vector<std::uint8_t>>> read_named(const IsoImage& iso, const IsoEntry& files_bin,
                                                                const FileList& list, std::string_view name);

// The file list of FILES.BIN with the archive's place on the disc: what every
// reader of a named file needs.
struct DiscFileList {
    FileList list;
    IsoEntry files_bin;
};

// Reads the list out of "/ACTION.ELF" and checks it against FILES.BIN's size,
// so no entry can name bytes outside the archive. Errors: "no ACTION.ELF",
// "no FILES.BIN", or the reader's own.
ReadResult<DiscFileList> open_disc_files(const IsoImage& iso);

// One named file for callers that hold only the image's path: opens the image,
// reads the file and closes the image again. Every failure, and a name the list
// lacks, is none; why is not reported.
std::optional<std::vector<std::uint8_t>> read_files_bin_entry(const std::filesystem::path& image,
                                                              std::string_view name);

}  // namespace gw
