// Writes ISO 9660 disc images for tests: plain 2048-byte sectors or raw
// 2352-byte CD sectors (mode 1 or 2), from a tree of named files and
// directories, with knobs that damage exactly one structure.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace gw::test {

// The 12 bytes that open every raw CD sector.
inline constexpr std::array<std::uint8_t, 12> CD_SYNC = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                                         0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};

// Wraps a plain image (whole 2048-byte sectors) into raw 2352-byte CD sectors:
// sync pattern, address, mode byte (1 or 2), user data at 16 or 24, zero
// error-correction bytes. Works on images made by other tools too.
std::vector<std::uint8_t> raw_sectors(std::span<const std::uint8_t> plain, std::uint8_t mode);

// Where the builder put one file or directory. Offsets are in the image file
// (raw sector headers counted), so a test can patch one field directly.
struct Placed {
    std::uint32_t extent = 0;      // first logical sector of the data
    std::uint32_t size = 0;        // recorded data length
    bool is_dir = false;
    std::uint64_t record_at = 0;   // its directory record in the parent ("/": the root record in the PVD)
    std::uint64_t data_at = 0;     // its first data byte
};

struct BuiltIso {
    std::vector<std::uint8_t> bytes;  // the whole image file
    std::uint64_t sector_size = 2048;
    std::uint64_t data_offset = 0;    // user bytes inside one sector: 0, 16 (mode 1) or 24 (mode 2)
    std::uint32_t sectors = 0;        // logical sectors laid out (before truncation or trailing bytes)
    std::uint64_t pvd_offset = 0;     // primary volume descriptor (sector 16)
    std::map<std::string, Placed> placed;  // by path as given to the builder, "/" for the root

    const Placed& at(const std::string& path) const;  // throws when the path was not placed
    // File offset of a byte of the logical 2048-byte space.
    std::uint64_t file_offset(std::uint64_t logical) const;
    void patch(std::uint64_t at, std::span<const std::uint8_t> with);
    void patch_u32(std::uint64_t at, std::uint32_t value);  // little-endian
    // Writes the image to `file`, leaving runs of zeros as holes so that large
    // images cost little disk; returns `file`.
    std::filesystem::path write(const std::filesystem::path& file) const;
};

class IsoBuilder {
public:
    IsoBuilder();

    // The 32-byte volume identifier, padded with spaces (longer texts are cut).
    IsoBuilder& volume_id(std::string_view id);
    // Adds a file; missing parent directories are created. Paths are written as
    // given ("/data/a.bin" stays lower-case on the disc).
    IsoBuilder& add_file(std::string_view path, std::vector<std::uint8_t> data);
    IsoBuilder& add_text_file(std::string_view path, std::string_view text);
    IsoBuilder& add_dir(std::string_view path);
    // 2352-byte raw sectors with this mode byte (1: user data at 16, 2: at 24).
    IsoBuilder& raw(std::uint8_t mode = 2);
    // Appends ";1" to file identifiers, as authoring tools do (on by default).
    IsoBuilder& version_suffix(bool on);

    // Damage: each knob breaks one thing the reader must notice.
    IsoBuilder& descriptor_type(std::uint8_t type);
    IsoBuilder& standard_id(std::string_view five_chars);
    IsoBuilder& logical_block_size(std::uint16_t size);
    IsoBuilder& volume_space_size(std::uint32_t sectors);  // default: the sectors laid out
    // Records `size` as the directory's data length (in its parent's record and its
    // own "." record) and reserves that much data, zero past its records.
    IsoBuilder& directory_size(std::string_view dir, std::uint32_t size);
    // Adds a directory record named `name` to `dir` that points at `target_dir`'s
    // data: a directory that contains itself, or many records sharing one directory.
    IsoBuilder& link(std::string_view dir, std::string_view name, std::string_view target_dir);
    // Ends the block before this entry's record with a zero length byte followed by
    // junk; the record starts the next 2048-byte block.
    IsoBuilder& block_break_before(std::string_view path);
    // Writes `bytes` at `at` in the directory's data, after its records; the space
    // between is filled with records the reader skips (identifier byte 0), so the
    // walk reaches `at`. Bytes past the directory's last sector are cut.
    IsoBuilder& directory_bytes(std::string_view dir, std::uint32_t at, std::vector<std::uint8_t> bytes);
    // Appends bytes after the last whole sector: a trailing partial sector.
    IsoBuilder& trailing_bytes(std::size_t count);
    // Cuts the image file to `len` bytes.
    IsoBuilder& truncate(std::uint64_t len);

    BuiltIso build() const;

private:
    struct Node {
        std::string name;
        bool is_dir = false;
        std::vector<std::uint8_t> data;
        std::vector<std::size_t> children;
        std::string link_target;  // non-empty: a record pointing at this directory path
        bool break_before = false;
        bool has_size = false;
        std::uint32_t dir_size = 0;
        std::vector<std::pair<std::uint32_t, std::vector<std::uint8_t>>> extra;
    };
    std::size_t node_at(std::string_view path, bool create_dirs);

    std::vector<Node> nodes_;  // 0 is the root
    std::string volume_id_ = "CDROM";
    bool raw_ = false;
    std::uint8_t mode_ = 2;
    bool version_suffix_ = true;
    std::uint8_t descriptor_type_ = 1;
    std::string standard_id_ = "CD001";
    std::uint16_t block_size_ = 2048;
    bool has_space_size_ = false;
    std::uint32_t space_size_ = 0;
    std::size_t trailing_ = 0;
    bool has_truncate_ = false;
    std::uint64_t truncate_ = 0;
};

}  // namespace gw::test
