#include "formats/disc/iso9660.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <mutex>

#include <fmt/core.h>

#include "core/text.hpp"
#include "platform/file.hpp"

namespace gw {

std::string ReadError::message() const {
    if (kind == Kind::Io) return "I/O error: " + io.text;
    return format.message();
}

std::string ReadError::debug() const {
    if (kind == Kind::Io) return fmt::format("Io({:?})", io.text);
    return fmt::format("Format({})", format.debug());
}

namespace {

// Primary volume descriptor, logical sector 16.
constexpr std::uint64_t PVD_SECTOR = 16;
constexpr std::uint64_t PVD_TYPE = 0;
constexpr std::uint64_t PVD_STANDARD_ID = 1;
constexpr std::uint64_t PVD_VOLUME_ID = 40;
constexpr std::uint64_t PVD_VOLUME_ID_LEN = 32;
constexpr std::uint64_t PVD_VOLUME_SPACE_SIZE = 80;
constexpr std::uint64_t PVD_LOGICAL_BLOCK_SIZE = 128;
constexpr std::uint64_t PVD_ROOT_EXTENT = 158;
constexpr std::uint64_t PVD_ROOT_SIZE = 166;

// Directory record, inside a directory's data.
constexpr std::uint64_t REC_LEN = 0;
constexpr std::uint64_t REC_EXTENT = 2;
constexpr std::uint64_t REC_SIZE = 10;
constexpr std::uint64_t REC_FLAGS = 25;
constexpr std::uint64_t REC_NAME_LEN = 32;
constexpr std::uint64_t REC_NAME = 33;
constexpr std::uint8_t FLAG_DIRECTORY = 0x02;

// First 16 bytes of a raw CD sector: sync pattern, then address and mode byte.
constexpr std::array<std::uint8_t, 12> SYNC = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                               0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
constexpr std::uint64_t RAW_MODE_BYTE = 15;

// Raw sectors are read this many at a time into a scratch buffer and their
// user bytes copied out; one read per 2048-byte piece would be several times slower.
constexpr std::uint64_t RAW_BATCH_SECTORS = 64;


}  // namespace

struct IsoImage::Shared {
    platform::ReadFile file;
    // One lock for the whole range, so chunks of ranges read on two threads never interleave.
    mutable std::mutex lock;
};

struct IsoImage::Walk {
    std::uint64_t directory_bytes = 0;  // directory data read so far
    std::uint64_t path_bytes = 0;       // names and paths of the entries so far
};

IsoImage::IsoImage() = default;
IsoImage::IsoImage(IsoImage&&) noexcept = default;
IsoImage& IsoImage::operator=(IsoImage&&) noexcept = default;
IsoImage::~IsoImage() = default;

std::expected<IsoImage, ReadError> IsoImage::open(const std::filesystem::path& path) {
    GW_TRY(platform::ReadFile file, platform::ReadFile::open(path));
    GW_TRY(const std::uint64_t file_len, file.size());

    std::array<std::uint8_t, 16> head{};
    GW_TRY(const std::size_t got, file.read_some_at(0, head));

    IsoImage image;
    if (got == head.size() && std::equal(SYNC.begin(), SYNC.end(), head.begin())) {
        image.sector_size_ = RAW_SECTOR;
        image.data_offset_ = head[RAW_MODE_BYTE] == 2 ? 24 : 16;
    }
    const std::uint64_t sectors = file_len / image.sector_size_;
    if (sectors > UINT32_MAX) return std::unexpected(FormatError::invalid("image too large"));
    image.sector_count_ = static_cast<std::uint32_t>(sectors);
    image.shared_ = std::make_unique<Shared>(std::move(file));

    GW_TRY(const std::vector<std::uint8_t> pvd, image.read_range(PVD_SECTOR * LOGICAL_SECTOR, LOGICAL_SECTOR));
    const Bytes d(pvd);
    if (d[PVD_TYPE] != 1 || std::memcmp(d.data() + PVD_STANDARD_ID, "CD001", 5) != 0)
        return std::unexpected(FormatError::invalid("no ISO 9660 primary volume descriptor at sector 16"));

    image.volume_id_ = utf8_lossy(d.subspan(PVD_VOLUME_ID, PVD_VOLUME_ID_LEN));
    // Only spaces are padding; a NUL is part of the identifier.
    while (!image.volume_id_.empty() && image.volume_id_.back() == ' ') image.volume_id_.pop_back();
    image.volume_space_size_ = le32(d.data() + PVD_VOLUME_SPACE_SIZE);
    if (le16(d.data() + PVD_LOGICAL_BLOCK_SIZE) != LOGICAL_SECTOR)
        return std::unexpected(FormatError::invalid("unexpected ISO 9660 logical block size"));

    Walk walk;
    const std::uint32_t root_extent = le32(d.data() + PVD_ROOT_EXTENT);
    const std::uint32_t root_size = le32(d.data() + PVD_ROOT_SIZE);
    GW_TRY_VOID(image.walk_directory(walk, root_extent, root_size, "", 0));
    return image;
}

std::expected<void, ReadError> IsoImage::walk_directory(Walk& walk, std::uint32_t extent, std::uint32_t size,
                                                        const std::string& parent, std::uint32_t depth) {
    // At most 8 levels below the root; this also ends a walk into a directory that lists itself.
    if (depth > MAX_DEPTH) return std::unexpected(FormatError::invalid("ISO 9660: directory nesting too deep"));
    if (size > MAX_DIRECTORY_SIZE)
        return std::unexpected(FormatError::invalid(fmt::format("ISO 9660: implausible directory size {:#x}", size)));
    const std::uint64_t padded = (std::uint64_t{size} + LOGICAL_SECTOR - 1) / LOGICAL_SECTOR * LOGICAL_SECTOR;
    // Many records may point at the same large directory; the entry cap alone
    // would still let a small crafted image keep the walk reading for hours.
    if (padded > MAX_DIRECTORY_BYTES - walk.directory_bytes)
        return std::unexpected(FormatError::invalid(
            fmt::format("ISO 9660: more than {:#x} bytes of directory data", MAX_DIRECTORY_BYTES)));
    walk.directory_bytes += padded;

    GW_TRY(const std::vector<std::uint8_t> data, read_range(std::uint64_t{extent} * LOGICAL_SECTOR, padded));
    const Bytes dir(data);

    std::uint64_t p = 0;
    while (p < size) {
        GW_TRY(const auto len, read_u8(dir, p + REC_LEN));
        if (len == 0) {
            // No more records in this block.
            p = p / LOGICAL_SECTOR * LOGICAL_SECTOR + LOGICAL_SECTOR;
            continue;
        }
        GW_TRY(const auto child_extent, read_u32_le(dir, p + REC_EXTENT));
        GW_TRY(const auto child_size, read_u32_le(dir, p + REC_SIZE));
        GW_TRY(const auto flags, read_u8(dir, p + REC_FLAGS));
        GW_TRY(const auto name_len, read_u8(dir, p + REC_NAME_LEN));
        GW_TRY(const Bytes id, sub_slice(dir, p + REC_NAME, name_len, "directory record name"));
        p += len;

        if (id.empty() || id[0] == 0 || id[0] == 1) continue;  // "." and ".."

        // Caps the whole tree: many records pointing at one directory, a few levels
        // deep, would otherwise list an astronomical number of entries.
        if (entries_.size() >= MAX_ENTRIES)
            return std::unexpected(FormatError::invalid(
                fmt::format("ISO 9660: more than {} directory entries", MAX_ENTRIES)));

        IsoEntry entry;
        entry.name = ascii_uppercase(utf8_lossy(id));
        if (const auto semi = entry.name.find(';'); semi != std::string::npos) entry.name.resize(semi);
        // Counted before the path is built, so the cap also bounds the copying.
        walk.path_bytes += parent.size() + 1 + 2 * entry.name.size();
        if (walk.path_bytes > MAX_PATH_BYTES)
            return std::unexpected(FormatError::invalid(
                fmt::format("ISO 9660: more than {:#x} bytes of entry names and paths", MAX_PATH_BYTES)));
        entry.path = parent + "/" + entry.name;
        entry.extent = child_extent;
        entry.size = child_size;
        entry.is_dir = (flags & FLAG_DIRECTORY) != 0;
        entries_.push_back(entry);
        if (entry.is_dir) GW_TRY_VOID(walk_directory(walk, entry.extent, entry.size, entry.path, depth + 1));
    }
    return {};
}

std::optional<IsoEntry> IsoImage::find(std::string_view disc_path) const {
    std::string want = ascii_uppercase(disc_path);
    if (const auto semi = want.rfind(';'); semi != std::string::npos) want.resize(semi);
    if (want.empty() || want.front() != '/') want.insert(want.begin(), '/');
    for (const IsoEntry& e : entries_)
        if (e.path == want) return e;
    return std::nullopt;
}

std::expected<std::vector<std::uint8_t>, ReadError> IsoImage::read_range(std::uint64_t offset,
                                                                         std::uint64_t len) const {
    if (offset > UINT64_MAX - len) return std::unexpected(FormatError::invalid("byte range overflows"));
    const std::uint64_t end = offset + len;
    if (end > std::uint64_t{sector_count_} * LOGICAL_SECTOR)
        return std::unexpected(FormatError::invalid(fmt::format(
            "byte range {:#x}+{:#x} beyond end of image ({} sectors)", offset, len, sector_count_)));

    // Bounded by the image's length by the check above.
    std::vector<std::uint8_t> out(static_cast<std::size_t>(len));
    const std::lock_guard guard(shared_->lock);
    const platform::ReadFile& file = shared_->file;

    if (sector_size_ == LOGICAL_SECTOR) {
        GW_TRY_VOID(file.read_exact_at(offset, out));
        return out;
    }

    // Raw sectors: only the 2048 user bytes of each sector are copied, so a
    // range that crosses sectors comes out without their headers and trailers.
    // Every sector touched is whole in the file (checked above), so reading the
    // stretch between two pieces never goes past the end.
    std::vector<std::uint8_t> scratch;
    for (std::uint64_t done = 0; done < len;) {
        const std::uint64_t pos = offset + done;
        const std::uint64_t sector = pos / LOGICAL_SECTOR;
        const std::uint64_t batch_end = std::min(end, (sector + RAW_BATCH_SECTORS) * LOGICAL_SECTOR);
        const std::uint64_t last_sector = (batch_end - 1) / LOGICAL_SECTOR;
        const std::uint64_t file_start = data_offset_ + sector * sector_size_ + pos % LOGICAL_SECTOR;
        const std::uint64_t file_end =
            data_offset_ + last_sector * sector_size_ + (batch_end - last_sector * LOGICAL_SECTOR);
        const std::uint64_t want = batch_end - pos;

        if (last_sector == sector) {
            GW_TRY_VOID(file.read_exact_at(file_start, std::span(out).subspan(done, want)));
            done += want;
            continue;
        }
        scratch.resize(static_cast<std::size_t>(file_end - file_start));
        GW_TRY_VOID(file.read_exact_at(file_start, scratch));
        std::uint64_t at = 0;  // position in scratch
        while (offset + done < batch_end) {
            const std::uint64_t here = offset + done;
            const std::uint64_t chunk = std::min(batch_end - here, LOGICAL_SECTOR - here % LOGICAL_SECTOR);
            std::memcpy(out.data() + done, scratch.data() + at, static_cast<std::size_t>(chunk));
            done += chunk;
            at += chunk + (sector_size_ - LOGICAL_SECTOR);  // skip to the next sector's user bytes
        }
    }
    return out;
}

std::string sound_bank_path(std::string_view language, std::uint64_t bank, std::string_view extension) {
    return fmt::format("PS2/{}/SB_{}/SB_{}.{}", language, bank / 8, bank, extension);
}

}  // namespace gw
