// The report archive reader: any bytes give entries or one of its texts.
// Input: the archive's bytes.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "core/zip.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    const auto read = gw::read_stored_zip(bytes);
    if (!read) {
        const std::string_view e = read.error();
        const bool known = e == gw::ZIP_TRUNCATED || e == gw::ZIP_RECOMPRESSED || e == gw::ZIP_REPACKED ||
                           e == gw::ZIP_NOT_OURS || (e.starts_with("zip entry ") && e.ends_with(" is damaged (CRC)"));
        if (!known) __builtin_trap();
        return 0;
    }
    std::size_t total = 0;
    for (const gw::ZipEntry& entry : *read) total += 30 + entry.data.size();
    if (read->empty() || total > size) __builtin_trap();
    // What was read writes out and reads back the same.
    bool names_fit = true;  // lossy decoding can lengthen a name past the 16-bit field
    for (const gw::ZipEntry& entry : *read) names_fit = names_fit && entry.name.size() <= 0xFFFF;
    if (names_fit && gw::read_stored_zip(gw::write_stored_zip(*read)) != read) __builtin_trap();
    return 0;
}
