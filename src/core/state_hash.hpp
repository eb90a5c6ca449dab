// The 64-bit FNV-1a accumulator over game state, and the hash of the
// multiplayer match state that peers compare every tick to find a desync.
//
// Every byte order and width fed here is part of what peers compare: two
// builds that feed one field differently desync at once. Values go in
// little-endian at their own width, floats by their bit patterns (so -0 and +0
// differ, and a NaN hashes by its payload). Nothing that depends on the
// machine (addresses, capacities) is ever fed.
#pragma once

#include <array>
#include <bit>
#include <concepts>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <type_traits>
#include <vector>

#include "core/console_math.hpp"

namespace gw {

class StateHash {
public:
    static constexpr std::uint64_t OFFSET_BASIS = 0xCBF29CE484222325u;
    static constexpr std::uint64_t PRIME = 0x00000100000001B3u;

    // Starts over at the offset basis, as for the next component.
    void reset() { state_ = OFFSET_BASIS; }
    std::uint64_t value() const { return state_; }
    // The bytes fed since construction (a reset keeps counting): what a plain
    // FNV over the same input would have to walk.
    std::uint64_t fed() const { return fed_; }

    // The four feeds of the network contract: one byte, or the 4 or 8 bytes of
    // a word (a float by its bit pattern), least significant first.
    void u8(std::uint8_t v) { step(v); }
    void u16(std::uint16_t v) {
        step(static_cast<std::uint8_t>(v));
        step(static_cast<std::uint8_t>(v >> 8));
    }
    void u32(std::uint32_t v) {
        step(static_cast<std::uint8_t>(v));
        step(static_cast<std::uint8_t>(v >> 8));
        step(static_cast<std::uint8_t>(v >> 16));
        step(static_cast<std::uint8_t>(v >> 24));
    }
    void u64(std::uint64_t v) {
        u32(static_cast<std::uint32_t>(v));
        u32(static_cast<std::uint32_t>(v >> 32));
    }
    void f32(float v) { u32(std::bit_cast<std::uint32_t>(v)); }

    // The match state's shapes: a one-byte code widened to four bytes, a
    // sequence's element count as eight bytes, and a point as a counted array
    // of three words. Their high bytes are mostly zero, and a zero byte only
    // multiplies: those runs go in as one product (`zeros`).
    void code(std::uint8_t v) {
        step(v);
        zeros(3);
    }
    void count(std::uint64_t n) {
        if (n > 0xFFu) [[unlikely]] {
            u64(n);
            return;
        }
        step(static_cast<std::uint8_t>(n));
        zeros(7);
    }
    void point(const std::array<std::uint32_t, 3>& p) {
        count(3);
        for (const std::uint32_t v : p) u32(v);
    }
    template <std::size_t N>
    void counted_words(const std::array<std::uint32_t, N>& words) {
        count(N);
        for (const std::uint32_t v : words) u32(v);
    }

    // General feeds for golden values of tests: integers at their own width,
    // floats and doubles by bits, bool as one byte, fixed arrays without a
    // length, optionals as a presence byte then the value, and every vector or
    // span as its length (u64) followed by its elements.
    StateHash& add_bytes(std::span<const std::uint8_t> bytes) {
        for (const std::uint8_t b : bytes) step(b);
        return *this;
    }
    // The text's bytes, without a length: for labels between sections.
    StateHash& add_text(std::string_view text) {
        for (const char c : text) step(static_cast<std::uint8_t>(c));
        return *this;
    }

    template <std::integral T>
    StateHash& add(T v) {
        auto u = static_cast<std::make_unsigned_t<T>>(v);
        for (std::size_t k = 0; k < sizeof(T); ++k) {
            step(static_cast<std::uint8_t>(u & 0xFFu));
            if constexpr (sizeof(T) > 1) u = static_cast<std::make_unsigned_t<T>>(u >> 8);
        }
        return *this;
    }
    StateHash& add(bool v) { return add(static_cast<std::uint8_t>(v ? 1 : 0)); }
    StateHash& add(float v) { return add(std::bit_cast<std::uint32_t>(v)); }
    StateHash& add(double v) { return add(std::bit_cast<std::uint64_t>(v)); }
    StateHash& add(const Vec3& v) { return add(v.x).add(v.y).add(v.z); }

    template <class T, std::size_t N>
    StateHash& add(const std::array<T, N>& a) {
        for (const T& v : a) add(v);
        return *this;
    }
    template <class T>
    StateHash& add(const std::optional<T>& o) {
        add(o.has_value());
        if (o) add(*o);
        return *this;
    }
    template <class T>
    StateHash& add(std::span<const T> items) {
        add(static_cast<std::uint64_t>(items.size()));
        for (const T& v : items) add(v);
        return *this;
    }
    template <class T>
    StateHash& add(const std::vector<T>& items) {
        return add(std::span<const T>(items));
    }

private:
    // n zero bytes, n at most 8. A zero byte leaves the xor as it was, so n
    // of them are n multiplications by the prime: one by its n-th power (all
    // modulo 2^64, where the product is associative). The byte-wise steps are
    // a chain of n dependent multiplications; this is one.
    void zeros(std::size_t n) {
        state_ *= PRIME_POWERS[n];
        fed_ += n;
    }

    static constexpr std::array<std::uint64_t, 9> PRIME_POWERS = [] {
        std::array<std::uint64_t, 9> powers{};
        powers[0] = 1;
        for (std::size_t k = 1; k < powers.size(); ++k) powers[k] = powers[k - 1] * PRIME;
        return powers;
    }();

    void step(std::uint8_t b) {
        state_ = (state_ ^ b) * PRIME;
        ++fed_;
    }

    std::uint64_t state_ = OFFSET_BASIS;
    std::uint64_t fed_ = 0;
};

// Three 32-bit values (a float by its bits), fed as a counted array.
using HashPoint = std::array<std::uint32_t, 3>;

// Form A: present: point, value, point, point; fed with its own presence byte.
struct HashFormA {
    HashPoint first{};
    std::uint32_t value = 0;
    HashPoint second{};
    HashPoint third{};
};

struct HashFormB {
    std::array<std::uint16_t, 3> lead{};
    std::optional<std::uint64_t> word;
    std::array<std::uint16_t, 3> trail{};
    HashPoint first{};
    HashPoint second{};
    std::optional<HashFormA> record;
};

struct HashFormC {
    std::array<std::array<std::uint32_t, 4>, 3> arrays{};  // each fed with count 4
    std::array<HashPoint, 4> triples{};                    // one count 4, then twelve values
    std::optional<HashFormA> record;
};

void state_hash_form_a(StateHash& h, const std::optional<HashFormA>& record);
void state_hash_form_b(StateHash& h, const HashFormB& record);
void state_hash_form_c(StateHash& h, const HashFormC& record);

// The match state as the hash sees it: one member (or group of members) per
// feeding step, in feeding order. Which match members fill which position is
// the match state's own binding; this record fixes only order and encoding.
struct MpStateHashInput {
    struct Message {
        std::array<std::uint32_t, 4> first{};   // fed with count 4
        std::array<std::uint32_t, 4> second{};  // fed with count 4
        std::uint16_t half = 0;
    };
    struct SlotScore {
        std::optional<HashPoint> position;
        std::array<std::uint16_t, 4> halves{};  // the third is the slot of the last killer
        std::uint32_t score = 0;
        std::uint32_t counter_a = 0;
        std::uint32_t deaths = 0;
        std::uint32_t counter_b = 0;
        std::uint16_t half = 0;
        std::uint8_t byte = 0;
    };
    struct Track {
        HashPoint point{};
        std::array<std::uint32_t, 2> words{};
        std::uint64_t wide = 0;
    };

    // 1. The settings' 16 slot entries, three values each (count 16 only).
    std::array<std::array<std::uint32_t, 3>, 16> slot_entries{};
    // 2. The settings' scalars; values[6] is the match limit, values[7] the scenario code.
    std::uint8_t settings_byte = 0;
    std::uint32_t settings_word = 0;
    std::uint16_t settings_half = 0;
    std::array<std::uint32_t, 15> settings_values{};
    std::uint16_t settings_half_2 = 0;
    std::array<std::uint32_t, 6> settings_tail{};
    std::vector<std::array<std::uint8_t, 18>> code_records;  // each code fed as four bytes
    // 3.
    std::array<std::uint32_t, 3> state_words{};
    // 4.
    std::vector<Message> messages;
    // 5. Fed with count 16.
    std::array<SlotScore, 16> scores{};
    // 6. The two team scores, then seven more; [4] is the match limit as a float.
    std::array<std::uint32_t, 9> team_values{};
    // 7.
    std::array<std::uint8_t, 2> flags{};
    std::uint32_t flags_word = 0;
    // 8. Each list with its count.
    std::array<std::vector<HashFormC>, 6> form_c_lists{};
    // 9.
    std::array<std::optional<HashFormB>, 2> form_b_pair{};
    std::array<std::optional<HashPoint>, 2> point_pair{};
    std::vector<HashFormB> form_b_list;
    std::array<std::optional<HashFormB>, 4> form_b_four{};
    // 10. The point is fed only when the word is present.
    std::optional<std::uint64_t> marker;
    std::optional<HashPoint> marker_point;
    // 11.
    std::optional<HashFormB> form_b_last;
    std::array<std::optional<HashPoint>, 2> last_points{};
    // 12. Each with its own presence byte, no count.
    std::array<std::optional<HashFormA>, 4> form_a_four{};
    // 13.
    std::uint16_t track_half = 0;
    std::vector<Track> tracks;
    // 14.
    std::array<std::optional<std::uint64_t>, 2> tail{};
};

std::uint64_t state_hash(const MpStateHashInput& state);

}  // namespace gw
