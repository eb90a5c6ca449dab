#include "net/input_record.hpp"

#include <algorithm>
#include <bit>
#include <cstring>
#include <stdexcept>

#include "core/buf.hpp"
#include "net/wire.hpp"

namespace gw::net {
namespace {

constexpr std::uint8_t NO_CHOICE = 255;
constexpr std::size_t WORDS = INPUT_RECORD_SIZE / 4;
// Bit 7 of a flag byte is never written; a stream that has it is refused.
constexpr std::uint8_t FLAG_RESERVED = 0x80;
// The most a record takes in a packed stream: its flag byte and all seven words.
constexpr std::size_t MAX_PACKED_RECORD = 1 + INPUT_RECORD_SIZE;

// The bytes of the words a flag byte announces, by flag (bit 7 clear).
constexpr std::array<std::uint8_t, 128> WORD_BYTES = [] {
    std::array<std::uint8_t, 128> t{};
    for (std::size_t f = 0; f < t.size(); ++f) t[f] = static_cast<std::uint8_t>(4 * std::popcount(f));
    return t;
}();

// The wire form as its seven little-endian words, which the packing compares.
using Words = std::array<std::uint32_t, WORDS>;

template <std::size_t N>
std::uint32_t bits_of(const std::array<bool, N>& flags) {
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < N; ++i) v |= static_cast<std::uint32_t>(flags[i]) << i;
    return v;
}

template <std::size_t N>
void set_bits(std::array<bool, N>& flags, std::uint32_t v) {
    for (std::size_t i = 0; i < N; ++i) flags[i] = (v >> i & 1) != 0;
}

// The eight buttons to and from their byte by word arithmetic, the flags
// being one byte each, 0 or 1: this runs for every record of every datagram.
static_assert(sizeof(bool) == 1);
std::uint32_t bits_of(const std::array<bool, 8>& buttons) {
    if constexpr (std::endian::native != std::endian::little) return bits_of<8>(buttons);
    std::uint64_t x;
    std::memcpy(&x, buttons.data(), sizeof x);
    // Byte i's low bit lands on bit 56 + i, and no two partial products meet.
    return static_cast<std::uint32_t>((x * 0x0102040810204080ull) >> 56);
}
void set_bits(std::array<bool, 8>& buttons, std::uint32_t v) {
    if constexpr (std::endian::native != std::endian::little) return set_bits<8>(buttons, v);
    // Byte i keeps bit i of v alone; a byte that kept its bit becomes 1.
    constexpr std::uint64_t LOW7 = 0x7F7F7F7F7F7F7F7Full;
    const std::uint64_t x = (v & 0xFFull) * 0x0101010101010101ull & 0x8040201008040201ull;
    const std::uint64_t y = (((x & LOW7) + LOW7) | x) >> 7 & 0x0101010101010101ull;
    std::memcpy(buttons.data(), &y, sizeof y);
}

// Words 4..6 of the wire form; words 0..3 are the analog values' bits.
std::uint32_t word_4(const InputRecord& r) {
    return bits_of(r.buttons) | bits_of(r.flags) << 8 | std::uint32_t{r.byte_a} << 16 | std::uint32_t{r.byte_b} << 24;
}
std::uint32_t word_5(const InputRecord& r) {
    return std::uint32_t{r.choice.value_or(NO_CHOICE)} | std::uint32_t{r.byte_c} << 8 | std::uint32_t{r.byte_d} << 16 |
           std::uint32_t{r.byte_e} << 24;
}
std::uint32_t word_6(const InputRecord& r) { return std::uint32_t{r.word_a} | std::uint32_t{r.word_b} << 16; }

[[gnu::always_inline]] inline Words words_of(const InputRecord& r) {
    return {std::bit_cast<std::uint32_t>(r.analog[0]), std::bit_cast<std::uint32_t>(r.analog[1]),
            std::bit_cast<std::uint32_t>(r.analog[2]), std::bit_cast<std::uint32_t>(r.analog[3]),
            word_4(r),
            word_5(r),
            word_6(r)};
}

// Straight from the record to its bytes: a copy of a word array just built
// would wait on the stores that built it.
void write_record(std::uint8_t* p, const InputRecord& r) {
    for (std::size_t k = 0; k < r.analog.size(); ++k) store_u32(p + 4 * k, std::bit_cast<std::uint32_t>(r.analog[k]));
    store_u32(p + 16, word_4(r));
    store_u32(p + 20, word_5(r));
    store_u32(p + 24, word_6(r));
}

// Fills `r` in place: a record built elsewhere and copied in would be read
// back before its byte stores had landed.
[[gnu::always_inline]] inline void read_words(InputRecord& r, const Words& w) {
    for (std::size_t k = 0; k < r.analog.size(); ++k) r.analog[k] = std::bit_cast<float>(w[k]);
    set_bits(r.buttons, w[4] & 0xFF);
    set_bits(r.flags, w[4] >> 8 & 0x07);  // bits 3..7 are not carried
    r.byte_a = static_cast<std::uint8_t>(w[4] >> 16);
    r.byte_b = static_cast<std::uint8_t>(w[4] >> 24);
    const auto choice = static_cast<std::uint8_t>(w[5]);
    r.choice = choice != NO_CHOICE ? std::optional<std::uint8_t>(choice) : std::nullopt;
    r.byte_c = static_cast<std::uint8_t>(w[5] >> 8);
    r.byte_d = static_cast<std::uint8_t>(w[5] >> 16);
    r.byte_e = static_cast<std::uint8_t>(w[5] >> 24);
    r.word_a = static_cast<std::uint16_t>(w[6]);
    r.word_b = static_cast<std::uint16_t>(w[6] >> 16);
}

InputRecord record_of(const Words& w) {
    InputRecord r;
    read_words(r, w);
    return r;
}

// The words of 28 wire bytes.
Words load_words(const std::uint8_t* p) {
    Words w;
    for (std::size_t k = 0; k < WORDS; ++k) w[k] = le32(p + 4 * k);
    return w;
}

const Words NEUTRAL_WORDS = words_of(InputRecord::neutral());

}  // namespace

InputWire InputRecord::wire() const {
    InputWire w;
    write_record(w.data(), *this);
    return w;
}

InputRecord InputRecord::from_wire(const InputWire& wire) { return record_of(load_words(wire.data())); }

void InputRecord::encode(std::span<std::uint8_t> buffer, std::size_t at) const {
    if (at > buffer.size() || buffer.size() - at < INPUT_RECORD_SIZE)
        throw std::out_of_range("InputRecord::encode: the buffer has no room for 28 bytes");
    write_record(buffer.data() + at, *this);
}

std::optional<InputRecord> InputRecord::decode(std::span<const std::uint8_t> buffer, std::size_t at) {
    if (at > buffer.size() || buffer.size() - at < INPUT_RECORD_SIZE) return std::nullopt;
    return record_of(load_words(buffer.data() + at));
}

std::size_t InputRecord::delta_size(const InputRecord& previous, const InputRecord& record) {
    const Words a = words_of(previous), b = words_of(record);
    std::size_t size = 1;
    for (std::size_t k = 0; k < WORDS; ++k) size += a[k] != b[k] ? 4 : 0;
    return size;
}

bool InputRecord::is_neutral() const { return words_of(*this) == NEUTRAL_WORDS; }

bool InputRecord::operator==(const InputRecord& o) const {
    for (std::size_t k = 0; k < analog.size(); ++k)
        if (std::bit_cast<std::uint32_t>(analog[k]) != std::bit_cast<std::uint32_t>(o.analog[k])) return false;
    return word_a == o.word_a && word_b == o.word_b && byte_a == o.byte_a && byte_b == o.byte_b &&
           byte_c == o.byte_c && byte_d == o.byte_d && byte_e == o.byte_e && choice == o.choice &&
           buttons == o.buttons && flags == o.flags;
}

void encode_records(std::span<const InputRecord> records, std::vector<std::uint8_t>& out) {
    const std::size_t at = out.size();
    out.resize(at + records.size() * INPUT_RECORD_SIZE);
    std::uint8_t* p = out.data() + at;
    for (const InputRecord& r : records) {
        write_record(p, r);
        p += INPUT_RECORD_SIZE;
    }
}

std::optional<std::vector<InputRecord>> decode_records(std::span<const std::uint8_t> bytes, std::size_t count) {
    if (count > bytes.size() / INPUT_RECORD_SIZE) return std::nullopt;
    std::vector<InputRecord> records(count);
    for (std::size_t k = 0; k < count; ++k) read_words(records[k], load_words(bytes.data() + k * INPUT_RECORD_SIZE));
    return records;
}

void pack_inputs(std::uint16_t mask, std::span<const InputRecord> records, std::vector<std::uint8_t>& out) {
    const auto n = static_cast<std::size_t>(std::popcount(mask));
    if (n == 0) return;
    // One previous record per position of the mask: record j packs against
    // record j - n, the same slot's record of the tick before.
    std::array<Words, SLOT_COUNT> previous;
    previous.fill(NEUTRAL_WORDS);
    const std::size_t start = out.size();
    out.resize(start + records.size() * MAX_PACKED_RECORD);
    std::uint8_t* p = out.data() + start;
    std::size_t position = 0;
    for (const InputRecord& record : records) {
        Words& prev = previous[position];
        const Words now = words_of(record);
        std::uint8_t* flag = p++;
        std::uint32_t bits = 0;
        // Word by word, the previous record too: a copy of the whole array
        // just built would wait on the stores that built it.
        for (std::size_t k = 0; k < WORDS; ++k) {
            if (now[k] == prev[k]) continue;
            bits |= 1u << k;
            store_u32(p, now[k]);
            prev[k] = now[k];
            p += 4;
        }
        *flag = static_cast<std::uint8_t>(bits);
        position = position + 1 == n ? 0 : position + 1;
    }
    out.resize(static_cast<std::size_t>(p - out.data()));
}

std::optional<std::vector<InputRecord>> unpack_inputs(std::uint16_t mask, std::size_t ticks,
                                                      std::span<const std::uint8_t> bytes) {
    const auto n = static_cast<std::size_t>(std::popcount(mask));
    std::vector<InputRecord> records;
    if (n == 0) return records;
    // Every record takes at least its flag byte, so a count the bytes cannot
    // hold is refused before anything is reserved for it.
    if (ticks > bytes.size() / n) return std::nullopt;
    const std::size_t total = ticks * n;
    records.reserve(total);
    std::array<Words, SLOT_COUNT> previous;
    previous.fill(NEUTRAL_WORDS);
    const std::uint8_t* p = bytes.data();
    const std::uint8_t* const end = p + bytes.size();
    std::size_t position = 0;
    for (std::size_t j = 0; j < total; ++j) {
        if (p == end) return std::nullopt;
        const std::uint8_t flag = *p++;
        if (flag & FLAG_RESERVED) return std::nullopt;
        if (static_cast<std::size_t>(end - p) < WORD_BYTES[flag]) return std::nullopt;
        Words& prev = previous[position];
        for (std::size_t k = 0; k < WORDS; ++k) {
            if (!(flag >> k & 1)) continue;
            prev[k] = le32(p);
            p += 4;
        }
        read_words(records.emplace_back(), prev);
        position = position + 1 == n ? 0 : position + 1;
    }
    return records;
}

}  // namespace gw::net
