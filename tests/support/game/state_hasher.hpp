// A 64-bit FNV-1a hash of test state, for golden values that must come out the
// same on every build (optimised or not, with sanitizers or not).
//
// What goes in is fixed byte for byte: integers little-endian at their own
// width, floats and doubles by their bit patterns (so -0 and +0 differ, and a
// NaN hashes by its payload), bool as one byte, and every vector or span as its
// length (u64) followed by its elements. Two values hash alike only when they
// are the same bits in the same order.
#pragma once

#include <array>
#include <bit>
#include <concepts>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "core/console_math.hpp"

namespace gw::test {

class StateHasher {
public:
    static constexpr std::uint64_t OFFSET_BASIS = 0xCBF29CE484222325u;
    static constexpr std::uint64_t PRIME = 0x00000100000001B3u;

    // The bytes as they are, without a length.
    StateHasher& add_bytes(std::span<const std::uint8_t> bytes);
    // The text's bytes, without a length: for labels between sections.
    StateHasher& add_text(std::string_view text);

    template <std::integral T>
    StateHasher& add(T v) {
        auto u = static_cast<std::make_unsigned_t<T>>(v);
        for (std::size_t k = 0; k < sizeof(T); ++k) {
            state_ ^= static_cast<std::uint8_t>(u & 0xFFu);
            state_ *= PRIME;
            if constexpr (sizeof(T) > 1) u = static_cast<std::make_unsigned_t<T>>(u >> 8);
        }
        return *this;
    }
    StateHasher& add(bool v) { return add(static_cast<std::uint8_t>(v ? 1 : 0)); }
    StateHasher& add(float v) { return add(std::bit_cast<std::uint32_t>(v)); }
    StateHasher& add(double v) { return add(std::bit_cast<std::uint64_t>(v)); }
    StateHasher& add(const Vec3& v) { return add(v.x).add(v.y).add(v.z); }

    template <class T, std::size_t N>
    StateHasher& add(const std::array<T, N>& a) {
        for (const T& v : a) add(v);
        return *this;
    }
    // Presence as one byte (0 or 1), then the value when present.
    template <class T>
    StateHasher& add(const std::optional<T>& o) {
        add(o.has_value());
        if (o) add(*o);
        return *this;
    }
    template <class T>
    StateHasher& add(std::span<const T> items) {
        add(static_cast<std::uint64_t>(items.size()));
        for (const T& v : items) add(v);
        return *this;
    }
    template <class T>
    StateHasher& add(const std::vector<T>& items) {
        return add(std::span<const T>(items));
    }

    std::uint64_t value() const { return state_; }

private:
    std::uint64_t state_ = OFFSET_BASIS;
};

}  // namespace gw::test
