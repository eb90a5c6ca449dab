// The directory of FILES.BIN, which the archive does not carry itself: the
// table behind the symbol FileList in the game executable.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "formats/buf.hpp"

namespace gw {

struct FileListEntry {
    std::string name;  // 1 to 16 characters from '!' to '~'
    std::uint32_t offset = 0;  // in FILES.BIN; 2048-aligned in a valid list
    std::uint32_t size = 0;
    bool operator==(const FileListEntry&) const = default;
};

class FileList {
public:
    static FormatResult<FileList> from_elf(Bytes elf);
    static FormatResult<FileList> parse(Bytes table);
    // Checks the layout against the archive's size: alignment, extent and overlap.
    std::expected<void, FormatError> validate(std::uint64_t archive_size) const;
    // The first entry in table order whose name matches, ASCII case-insensitively.
    const FileListEntry* find(std::string_view name) const;

    std::vector<FileListEntry> entries;  // in table order
};

}  // namespace gw
