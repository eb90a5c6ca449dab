#include "net/input_record.hpp"

#include <bit>
#include <stdexcept>

#include "core/buf.hpp"
#include "net/wire.hpp"

namespace gw::net {
namespace {

constexpr std::uint8_t NO_CHOICE = 255;
constexpr std::size_t WORDS = INPUT_RECORD_SIZE / 4;
// Bit 7 of a flag byte is never written; a stream that has it is refused.
constexpr std::uint8_t FLAG_RESERVED = 0x80;

using Words = std::array<std::uint32_t, WORDS>;

Words words_of(const InputWire& wire) {
    Words w;
    for (std::size_t k = 0; k < WORDS; ++k) w[k] = le32(wire.data() + 4 * k);
    return w;
}

InputWire wire_of(const Words& w) {
    InputWire wire;
    for (std::size_t k = 0; k < WORDS; ++k) store_u32(wire.data() + 4 * k, w[k]);
    return wire;
}

const Words NEUTRAL_WORDS = words_of(InputRecord::neutral().wire());

template <std::size_t N>
std::uint8_t bits_of(const std::array<bool, N>& flags) {
    std::uint8_t v = 0;
    for (std::size_t i = 0; i < N; ++i) v = static_cast<std::uint8_t>(v | (flags[i] ? 1u << i : 0u));
    return v;
}

template <std::size_t N>
void set_bits(std::array<bool, N>& flags, std::uint8_t v) {
    for (std::size_t i = 0; i < N; ++i) flags[i] = (v >> i & 1) != 0;
}

}  // namespace

InputWire InputRecord::wire() const {
    InputWire w{};
    for (std::size_t k = 0; k < analog.size(); ++k) store_u32(w.data() + 4 * k, std::bit_cast<std::uint32_t>(analog[k]));
    w[16] = bits_of(buttons);
    w[17] = bits_of(flags);
    w[18] = byte_a;
    w[19] = byte_b;
    w[20] = choice.value_or(NO_CHOICE);
    w[21] = byte_c;
    w[22] = byte_d;
    w[23] = byte_e;
    store_u16(w.data() + 24, word_a);
    store_u16(w.data() + 26, word_b);
    return w;
}

InputRecord InputRecord::from_wire(const InputWire& w) {
    InputRecord r;
    for (std::size_t k = 0; k < r.analog.size(); ++k) r.analog[k] = std::bit_cast<float>(le32(w.data() + 4 * k));
    set_bits(r.buttons, w[16]);
    set_bits(r.flags, w[17]);  // bits 3..7 are not carried
    r.byte_a = w[18];
    r.byte_b = w[19];
    if (w[20] != NO_CHOICE) r.choice = w[20];
    r.byte_c = w[21];
    r.byte_d = w[22];
    r.byte_e = w[23];
    r.word_a = le16(w.data() + 24);
    r.word_b = le16(w.data() + 26);
    return r;
}

void InputRecord::encode(std::span<std::uint8_t> buffer, std::size_t at) const {
    if (at > buffer.size() || buffer.size() - at < INPUT_RECORD_SIZE)
        throw std::out_of_range("InputRecord::encode: the buffer has no room for 28 bytes");
    const InputWire w = wire();
    std::copy(w.begin(), w.end(), buffer.begin() + static_cast<std::ptrdiff_t>(at));
}

std::optional<InputRecord> InputRecord::decode(std::span<const std::uint8_t> buffer, std::size_t at) {
    if (at > buffer.size() || buffer.size() - at < INPUT_RECORD_SIZE) return std::nullopt;
    InputWire w;
    std::copy_n(buffer.begin() + static_cast<std::ptrdiff_t>(at), INPUT_RECORD_SIZE, w.begin());
    return from_wire(w);
}

std::size_t InputRecord::delta_size(const InputRecord& previous, const InputRecord& record) {
    const Words a = words_of(previous.wire()), b = words_of(record.wire());
    std::size_t size = 1;
    for (std::size_t k = 0; k < WORDS; ++k) size += a[k] != b[k] ? 4 : 0;
    return size;
}

bool InputRecord::is_neutral() const { return words_of(wire()) == NEUTRAL_WORDS; }

bool InputRecord::operator==(const InputRecord& o) const {
    for (std::size_t k = 0; k < analog.size(); ++k)
        if (std::bit_cast<std::uint32_t>(analog[k]) != std::bit_cast<std::uint32_t>(o.analog[k])) return false;
    return word_a == o.word_a && word_b == o.word_b && byte_a == o.byte_a && byte_b == o.byte_b &&
           byte_c == o.byte_c && byte_d == o.byte_d && byte_e == o.byte_e && choice == o.choice &&
           buttons == o.buttons && flags == o.flags;
}

void pack_inputs(std::uint16_t mask, std::span<const InputRecord> records, std::vector<std::uint8_t>& out) {
    const auto n = static_cast<std::size_t>(std::popcount(mask));
    if (n == 0) return;
    // One previous record per position of the mask: record j packs against
    // record j - n, the same slot's record of the tick before.
    std::array<Words, SLOT_COUNT> previous;
    previous.fill(NEUTRAL_WORDS);
    for (std::size_t j = 0; j < records.size(); ++j) {
        Words& prev = previous[j % n];
        const Words now = words_of(records[j].wire());
        std::uint8_t flag = 0;
        for (std::size_t k = 0; k < WORDS; ++k) flag = static_cast<std::uint8_t>(flag | (now[k] != prev[k] ? 1u << k : 0u));
        put_u8(out, flag);
        for (std::size_t k = 0; k < WORDS; ++k)
            if (flag >> k & 1) put_u32(out, now[k]);
        prev = now;
    }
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
    std::size_t at = 0;
    for (std::size_t j = 0; j < total; ++j) {
        if (at >= bytes.size()) return std::nullopt;
        const std::uint8_t flag = bytes[at++];
        if (flag & FLAG_RESERVED) return std::nullopt;
        Words& prev = previous[j % n];
        for (std::size_t k = 0; k < WORDS; ++k) {
            if (!(flag >> k & 1)) continue;
            if (bytes.size() - at < 4) return std::nullopt;
            prev[k] = le32(bytes.data() + at);
            at += 4;
        }
        records.push_back(InputRecord::from_wire(wire_of(prev)));
    }
    return records;
}

}  // namespace gw::net
