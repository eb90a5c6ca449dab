// The input of one player slot for one tick, its 28-byte wire form, and the
// delta packing that carries many of them in one inputs datagram. The
// network gives no field a meaning of its own: the game fills and reads
// them, and every peer must step from the very same bits.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace gw::net {

inline constexpr std::size_t SLOT_COUNT = 16;
inline constexpr std::size_t INPUT_RECORD_SIZE = 28;

using InputWire = std::array<std::uint8_t, INPUT_RECORD_SIZE>;

struct InputRecord {
    std::array<float, 4> analog{};  // bytes 0..15
    std::uint16_t word_a = 0;       // bytes 24..25
    std::uint16_t word_b = 0;       // bytes 26..27
    std::uint8_t byte_a = 0;        // byte 18
    std::uint8_t byte_b = 0;        // byte 19
    std::uint8_t byte_c = 0;        // byte 21
    std::uint8_t byte_d = 0;        // byte 22
    std::uint8_t byte_e = 0;        // byte 23
    // Byte 20; 255 is "none" there, so a choice of 255 reads back as none.
    std::optional<std::uint8_t> choice;
    std::array<bool, 8> buttons{};  // byte 16, bit i = button i
    std::array<bool, 3> flags{};    // byte 17, bits 0..2

    // Writes the 28 wire bytes at `at`; the buffer must hold at + 28 bytes.
    void encode(std::span<std::uint8_t> buffer, std::size_t at) const;
    // None when fewer than 28 bytes are left at `at`; any 28 bytes are a record.
    static std::optional<InputRecord> decode(std::span<const std::uint8_t> buffer, std::size_t at);
    InputWire wire() const;
    static InputRecord from_wire(const InputWire& wire);

    // What `record` costs in a packed stream after `previous`: a flag byte and
    // four bytes per 32-bit word of the wire form that differs.
    static std::size_t delta_size(const InputRecord& previous, const InputRecord& record);

    static InputRecord neutral() { return InputRecord{}; }
    // Neutral in the wire bytes themselves, so an analog -0.0 is not neutral:
    // a peer that left such a record out would make its receivers hold +0.0
    // while it kept -0.0, and their state hashes would part.
    bool is_neutral() const;

    // Equal as the peers see them: the analog values by their bits.
    bool operator==(const InputRecord& other) const;
};

// The inputs of all 16 slots for one tick, slot 0 first.
using TickRow = std::array<InputRecord, SLOT_COUNT>;

// Appends the records' wire forms one after another.
void encode_records(std::span<const InputRecord> records, std::vector<std::uint8_t>& out);
// `count` records read one after another from the start of `bytes`, or none
// when fewer than count × 28 bytes are there.
std::optional<std::vector<InputRecord>> decode_records(std::span<const std::uint8_t> bytes, std::size_t count);

// Appends the packed form of `records`: tick by tick, within a tick the
// slots of `mask` in ascending order, each record as a flag byte of the
// words that changed from the previous record of its slot and those words.
// With a mask of no slot nothing is written.
void pack_inputs(std::uint16_t mask, std::span<const InputRecord> records, std::vector<std::uint8_t>& out);
// Reads `ticks` × (slots of `mask`) records, or none when a flag byte has its
// top bit set or the bytes end too soon. Bytes after the last record are not
// read; a mask of no slot gives an empty list whatever follows.
std::optional<std::vector<InputRecord>> unpack_inputs(std::uint16_t mask, std::size_t ticks,
                                                      std::span<const std::uint8_t> bytes);

}  // namespace gw::net
