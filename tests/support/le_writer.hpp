// A little-endian byte writer for the builders of synthetic game files.
#pragma once

#include <bit>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace gw::test {

// Appends values to a growing byte vector. Wider integers split into halves, low half first, down
// to u8, which fixes the byte order whatever the host's: u32(0x11223344) writes 44 33 22 11.
// Signed and float values go through the unsigned writer of the same width with their bits
// unchanged. Appending calls return the writer so that they chain; the put calls return nothing.
class LeWriter {
public:
    std::vector<std::uint8_t> bytes;

    std::size_t size() const { return bytes.size(); }

    LeWriter& u8(std::uint8_t v) {
        bytes.push_back(v);
        return *this;
    }
    LeWriter& u16(std::uint16_t v) { return u8(static_cast<std::uint8_t>(v)).u8(static_cast<std::uint8_t>(v >> 8)); }
    LeWriter& u32(std::uint32_t v) {
        return u16(static_cast<std::uint16_t>(v)).u16(static_cast<std::uint16_t>(v >> 16));
    }
    LeWriter& u64(std::uint64_t v) { return u32(static_cast<std::uint32_t>(v)).u32(static_cast<std::uint32_t>(v >> 32)); }
    LeWriter& i16(std::int16_t v) { return u16(static_cast<std::uint16_t>(v)); }
    LeWriter& i32(std::int32_t v) { return u32(static_cast<std::uint32_t>(v)); }
    // 1.0f has the bits 0x3F800000 and is written as 00 00 80 3F.
    LeWriter& f32(float v) { return u32(std::bit_cast<std::uint32_t>(v)); }
    // The span must not view this writer's own bytes, since the insert may move them.
    LeWriter& raw(std::span<const std::uint8_t> more) {
        bytes.insert(bytes.end(), more.begin(), more.end());
        return *this;
    }
    // Writes the characters alone; a caller that needs a terminator adds it, as BinArchiveBuilder
    // does with u8(0).
    LeWriter& text(std::string_view s) {
        bytes.insert(bytes.end(), s.begin(), s.end());
        return *this;
    }
    LeWriter& zeros(std::size_t n) {
        bytes.resize(bytes.size() + n);
        return *this;
    }
    // Zero bytes up to the next multiple of `alignment`.
    LeWriter& align(std::size_t alignment) {
        while (bytes.size() % alignment != 0) bytes.push_back(0);
        return *this;
    }

    // Overwrite bytes already written.
    void put_u32(std::size_t at, std::uint32_t v) {
        // at() throws std::out_of_range past the end, so this can't grow the vector; bytes before
        // the failing one are already changed.
        for (int k = 0; k < 4; ++k) bytes.at(at + static_cast<std::size_t>(k)) = static_cast<std::uint8_t>(v >> (8 * k));
    }
    void put_u16(std::size_t at, std::uint16_t v) {
        bytes.at(at) = static_cast<std::uint8_t>(v);
        bytes.at(at + 1) = static_cast<std::uint8_t>(v >> 8);
    }
};

// Appends a little-endian value to `bytes`, for builders that fill a plain vector.
inline void put_u16(std::vector<std::uint8_t>& bytes, std::uint16_t v) {
    bytes.push_back(static_cast<std::uint8_t>(v));
    bytes.push_back(static_cast<std::uint8_t>(v >> 8));
}
// The free put functions append, whereas the LeWriter members of the same name overwrite at an
// offset.
inline void put_u32(std::vector<std::uint8_t>& bytes, std::uint32_t v) {
    for (std::size_t k = 0; k < 4; ++k) bytes.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
}

// Overwrites `patch` into `bytes` at `at` (growing nothing): how tests damage one field.
inline void patch_bytes(std::vector<std::uint8_t>& bytes, std::size_t at, std::span<const std::uint8_t> patch) {
    for (std::size_t k = 0; k < patch.size(); ++k) bytes.at(at + k) = patch[k];
}
inline void patch_u32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t v) {
    for (std::size_t k = 0; k < 4; ++k) bytes.at(at + k) = static_cast<std::uint8_t>(v >> (8 * k));
}
inline void patch_u16(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint16_t v) {
    bytes.at(at) = static_cast<std::uint8_t>(v);
    bytes.at(at + 1) = static_cast<std::uint8_t>(v >> 8);
}

}  // namespace gw::test
