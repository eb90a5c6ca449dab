// The zip container of the report archives: every entry stored as it is (no
// compression, no data descriptors, no extra fields, no ZIP64), names in
// UTF-8 and the zero DOS date, so that standard zip tools list and extract
// it and the program reads it back byte for byte.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace gw {

// One file of an archive.
struct ZipEntry {
    std::string name;
    std::vector<std::uint8_t> data;
    bool operator==(const ZipEntry&) const = default;
};

inline constexpr std::string_view ZIP_TRUNCATED = "zip truncated";
inline constexpr std::string_view ZIP_RECOMPRESSED = "the report zip was re-compressed \u2014 use the original file";
inline constexpr std::string_view ZIP_REPACKED = "the report zip was re-packed \u2014 use the original file";
inline constexpr std::string_view ZIP_NOT_OURS = "not a GlasswingPort report zip";
// "zip entry {name} is damaged (CRC)".
std::string zip_damaged_entry(std::string_view name);

// The archive's bytes: each entry's local header, name and data in list
// order, then the central directory and the end record. More than 65,535
// entries, or an entry, name or archive too large for the 32-bit fields, is a
// programming error and throws std::logic_error (a report has a handful of
// capped entries).
std::vector<std::uint8_t> write_stored_zip(std::span<const ZipEntry> entries);

// The entries of an archive laid out as `write_stored_zip` writes it, read
// from the local headers in order up to the first offset that holds none.
// Refuses compressed entries, entries whose sizes follow in a data
// descriptor, data that does not match its CRC-32 and anything running past
// the end, with the texts above. Names are decoded as UTF-8 with U+FFFD for
// invalid sequences; they are only ever looked up, never used as paths.
std::expected<std::vector<ZipEntry>, std::string> read_stored_zip(std::span<const std::uint8_t> bytes);

}  // namespace gw
