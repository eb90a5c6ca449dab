// The entry save: the carried state of a level entered from another one, as
// a report's "entry.sav" holds it, with its reader, its writer, and the
// record built from the state the level change carried. Little-endian, no
// padding, no checksum. The file comes from other people: every count is
// checked against the bytes that are left before anything is reserved.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "core/error.hpp"

namespace gw::objects {
struct LevelCarry;
}

namespace gw::app {

inline constexpr std::string_view ENTRY_SAVE_TRUNCATED = "entry.sav is truncated";
inline constexpr std::string_view ENTRY_SAVE_NOT_ONE = "not an entry.sav";
inline constexpr std::string_view ENTRY_SAVE_LENGTH = "entry.sav length out of range";
inline constexpr std::string_view ENTRY_SAVE_MAGIC = "GWES";
inline constexpr std::uint16_t ENTRY_SAVE_VERSION = 4;
// The most any list may hold.
inline constexpr std::uint32_t ENTRY_SAVE_MAX_COUNT = 65536;
// The two tables the player set-up copies into 256-entry tables.
inline constexpr std::size_t ENTRY_SAVE_TABLE = 256;

struct EntrySaveBlockA {
    std::array<std::uint32_t, 6> words{};
    std::vector<std::uint32_t> list;
    bool operator==(const EntrySaveBlockA&) const = default;
};
struct EntrySaveBlockB {
    std::array<std::uint32_t, 12> words{};
    float value = 0.0f;
    std::array<std::uint16_t, 10> halves{};
    bool operator==(const EntrySaveBlockB&) const = default;
};
struct EntrySaveBlockCEntry {
    float value = 0.0f;
    std::uint8_t first = 0, second = 0;
    bool operator==(const EntrySaveBlockCEntry&) const = default;
};

// The fields in file order.
struct EntrySave {
    std::array<float, 2> pair{};
    std::uint8_t flag_byte = 0;
    std::vector<std::uint16_t> rounds_a;
    std::vector<std::uint16_t> rounds_b;
    std::vector<bool> held_a;
    std::vector<bool> held_b;
    std::vector<std::uint8_t> table_bytes;
    std::vector<std::uint32_t> table_words;
    std::optional<EntrySaveBlockA> block_a;
    std::optional<EntrySaveBlockB> block_b;
    std::uint32_t last_word = 0;
    std::optional<std::array<EntrySaveBlockCEntry, 4>> block_c;
    bool operator==(const EntrySave&) const = default;
};

struct EntrySaveReader {
    std::span<const std::uint8_t> data;
    std::uint64_t position = 0;
};

// `count` values from the reader's position on, which advances past each one
// read. Running out fails with ENTRY_SAVE_TRUNCATED and leaves the position
// at the value that did not fit; a count of 0 reads nothing.
std::expected<std::vector<std::uint32_t>, Error> read_u32_list(EntrySaveReader& reader, std::uint64_t count);
std::expected<std::vector<std::uint16_t>, Error> read_u16_list(EntrySaveReader& reader, std::uint64_t count);

// The cursor reads: each advances past what it read and fails with
// ENTRY_SAVE_TRUNCATED when the bytes run out.
std::expected<std::uint8_t, Error> read_byte(EntrySaveReader& reader);
std::expected<std::uint16_t, Error> read_u16(EntrySaveReader& reader);
std::expected<std::uint32_t, Error> read_u32(EntrySaveReader& reader);
// A list count: at most ENTRY_SAVE_MAX_COUNT (else ENTRY_SAVE_LENGTH), and
// no more elements of `element_size` bytes than the bytes left can hold
// (else ENTRY_SAVE_TRUNCATED), so that nothing is reserved for bytes that
// are not there.
std::expected<std::uint32_t, Error> read_count(EntrySaveReader& reader, std::uint64_t element_size);
std::expected<std::span<const std::uint8_t>, Error> read_bytes(EntrySaveReader& reader, std::uint64_t n);

// Versions 1 and 4; the two tables must hold 256 entries each.
std::expected<EntrySave, Error> read_entry_save(std::span<const std::uint8_t> bytes);
// Version 4.
std::vector<std::uint8_t> encode_entry_save(const EntrySave& save);

// The entry save of the state a level change carried into a level.
EntrySave entry_save_of(const objects::LevelCarry& carry);
// The carried state an entry save gives back to the level it enters: the
// inverse of `entry_save_of` (the blocks that record leaves out, B and C,
// have no place in the carried state and are dropped).
objects::LevelCarry level_carry_of(const EntrySave& save);

}  // namespace gw::app
