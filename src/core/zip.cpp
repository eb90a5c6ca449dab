/*
 * Serialises named byte blocks as an uncompressed zip archive and parses the same layout back.
 * Writing first checks the limits and adds up the exact size, then emits each local header with
 * its data, noting the header's offset for the central directory that follows. Reading steps from
 * one local header to the next by the lengths they hold and does not consult the directory.
 */
#include "core/zip.hpp"

#include <limits>
#include <stdexcept>

#include <fmt/core.h>

#include "core/buf.hpp"
#include "core/checksum.hpp"
#include "core/text.hpp"

namespace gw {
namespace {

// Written low byte first by put32, this becomes the bytes 50 4B 03 04.
constexpr std::uint32_t LOCAL_SIGNATURE = 0x04034B50;
constexpr std::uint32_t CENTRAL_SIGNATURE = 0x02014B50;
constexpr std::uint32_t END_SIGNATURE = 0x06054B50;
constexpr std::uint16_t VERSION = 20;
constexpr std::uint16_t FLAG_UTF8_NAME = 0x0800;
constexpr std::uint16_t FLAG_DATA_DESCRIPTOR = 0x0008;
// The three record sizes cover the fixed fields alone, without names or data. They must match what
// write_stored_zip emits, because its size total is built from them.
constexpr std::size_t LOCAL_HEADER = 30;
constexpr std::size_t CENTRAL_HEADER = 46;
constexpr std::size_t END_RECORD = 22;

void put16(std::vector<std::uint8_t>& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    put16(out, static_cast<std::uint16_t>(v));
    put16(out, static_cast<std::uint16_t>(v >> 16));
}
void put_bytes(std::vector<std::uint8_t>& out, std::span<const std::uint8_t> bytes) {
    out.insert(out.end(), bytes.begin(), bytes.end());
}
std::span<const std::uint8_t> name_bytes(const std::string& name) {
    return {reinterpret_cast<const std::uint8_t*>(name.data()), name.size()};
}

// Narrows a size to a 32-bit field, throwing above 4,294,967,295 instead of wrapping; `what` names
// the culprit in the error text.
std::uint32_t fits32(std::size_t n, const char* what) {
    if (n > std::numeric_limits<std::uint32_t>::max()) throw std::logic_error(fmt::format("zip: {} too large", what));
    return static_cast<std::uint32_t>(n);
}

}  // namespace

std::string zip_damaged_entry(std::string_view name) { return fmt::format("zip entry {} is damaged (CRC)", name); }

std::vector<std::uint8_t> write_stored_zip(std::span<const ZipEntry> entries) {
    if (entries.size() > std::numeric_limits<std::uint16_t>::max())
        throw std::logic_error("zip: more than 65535 entries");
    // The name counts twice, once in each header. One entry with a 5-byte name and 10 data bytes
    // gives 22 + 30 + 46 + 10 + 10 = 118.
    std::size_t total = END_RECORD;
    for (const ZipEntry& e : entries) {
        if (e.name.size() > std::numeric_limits<std::uint16_t>::max()) throw std::logic_error("zip: name too long");
        total += LOCAL_HEADER + CENTRAL_HEADER + 2 * e.name.size() + e.data.size();
    }
    // The offsets of the last header and of the directory must fit as well.
    fits32(total, "archive");

    std::vector<std::uint8_t> out;
    out.reserve(total);
    std::vector<std::uint32_t> offsets;
    offsets.reserve(entries.size());
    for (const ZipEntry& e : entries) {
        // The cast loses no bits, because each offset lies below the total that passed fits32.
        offsets.push_back(static_cast<std::uint32_t>(out.size()));
        const std::uint32_t size = fits32(e.data.size(), "entry");
        put32(out, LOCAL_SIGNATURE);
        put16(out, VERSION);
        put16(out, FLAG_UTF8_NAME);
        put16(out, 0);  // stored
        put16(out, 0);  // time
        put16(out, 0);  // date
        put32(out, crc32(e.data));
        put32(out, size);
        put32(out, size);
        put16(out, static_cast<std::uint16_t>(e.name.size()));
        put16(out, 0);  // extra field
        put_bytes(out, name_bytes(e.name));
        put_bytes(out, e.data);
    }
    const auto directory = static_cast<std::uint32_t>(out.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        put32(out, CENTRAL_SIGNATURE);
        put16(out, VERSION);
        // Bytes 4 to 29 of the local header, as written above.
        const std::size_t local = offsets[i] + 4;
        out.insert(out.end(), out.begin() + static_cast<std::ptrdiff_t>(local),
                   out.begin() + static_cast<std::ptrdiff_t>(local + 26));
        put16(out, 0);  // comment
        put16(out, 0);  // disk number start
        put16(out, 0);  // internal attributes
        put32(out, 0);  // external attributes
        put32(out, offsets[i]);
        put_bytes(out, name_bytes(entries[i].name));
    }
    const auto directory_size = static_cast<std::uint32_t>(out.size() - directory);
    put32(out, END_SIGNATURE);
    put16(out, 0);
    put16(out, 0);
    // The count is written twice: entries on this disk and entries in the whole archive, equal for
    // a single-part zip.
    put16(out, static_cast<std::uint16_t>(entries.size()));
    put16(out, static_cast<std::uint16_t>(entries.size()));
    put32(out, directory_size);
    put32(out, directory);
    put16(out, 0);
    return out;
}

std::expected<std::vector<ZipEntry>, std::string> read_stored_zip(std::span<const std::uint8_t> bytes) {
    const auto fail = [](std::string_view text) { return std::unexpected(std::string(text)); };
    std::vector<ZipEntry> entries;
    std::size_t at = 0;
    // `at` moves only past bytes already checked to exist, so the subtraction cannot wrap. The
    // walk normally ends at the directory's signature.
    while (bytes.size() - at >= 4 && le32(bytes.data() + at) == LOCAL_SIGNATURE) {
        const std::size_t left = bytes.size() - at;
        if (left < LOCAL_HEADER) return fail(ZIP_TRUNCATED);
        if (le16(bytes.data() + at + 8) != 0) return fail(ZIP_RECOMPRESSED);
        // With sizes in a data descriptor the header's sizes are zero: reading
        // them would give an empty entry and lose the data.
        if ((le16(bytes.data() + at + 6) & FLAG_DATA_DESCRIPTOR) != 0) return fail(ZIP_REPACKED);
        const std::uint32_t crc = le32(bytes.data() + at + 14);
        const std::size_t size = le32(bytes.data() + at + 18);
        const std::size_t name_len = le16(bytes.data() + at + 26);
        const std::size_t extra_len = le16(bytes.data() + at + 28);
        if (left - LOCAL_HEADER < name_len) return fail(ZIP_TRUNCATED);
        const std::span<const std::uint8_t> name = bytes.subspan(at + LOCAL_HEADER, name_len);
        const std::size_t data_at = LOCAL_HEADER + name_len + extra_len;
        // Subtracting from `left` step by step, instead of adding the file's size field to an
        // offset, keeps the test free of overflow. It must come before the subspan, whose range
        // has to lie inside the buffer.
        if (left < data_at || left - data_at < size) return fail(ZIP_TRUNCATED);
        const std::span<const std::uint8_t> data = bytes.subspan(at + data_at, size);
        ZipEntry entry{utf8_lossy(name), {data.begin(), data.end()}};
        if (crc32(data) != crc) return std::unexpected(zip_damaged_entry(entry.name));
        entries.push_back(std::move(entry));
        at += data_at + size;
    }
    // Reached when no local header stands at offset 0. That includes the bare end record which
    // write_stored_zip produces for an empty list.
    if (entries.empty()) return fail(ZIP_NOT_OURS);
    return entries;
}

}  // namespace gw
