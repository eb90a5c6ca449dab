// Bit fields of the profile file's blocks: bit i is bit (i mod 8) of byte
// (i div 8) from the block's first header byte, fields lowest bit first.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace gw::script {

// Reads inside one block only: a bit beyond the block reads as 0.
inline std::uint64_t block_bits(std::span<const std::uint8_t> block, std::uint64_t at, unsigned count) {
    std::uint64_t v = 0;
    for (unsigned k = 0; k < count; ++k) {
        const std::uint64_t i = at + k;
        if (i / 8 < block.size() && (block[i / 8] >> (i % 8) & 1) != 0) v |= std::uint64_t{1} << k;
    }
    return v;
}

inline void put_block_bits(std::vector<std::uint8_t>& block, std::uint64_t at, unsigned count, std::uint64_t v) {
    for (unsigned k = 0; k < count; ++k) {
        const std::uint64_t i = at + k;
        if ((v >> k & 1) != 0) block[i / 8] = static_cast<std::uint8_t>(block[i / 8] | 1u << (i % 8));
    }
}

// A zeroed block of `size` bytes with its tag and size written.
inline std::vector<std::uint8_t> new_block(std::string_view tag, std::uint32_t size) {
    std::vector<std::uint8_t> b(size, 0);
    for (std::size_t k = 0; k < 4; ++k) b[k] = static_cast<std::uint8_t>(tag[k]);
    for (std::size_t k = 0; k < 4; ++k) b[4 + k] = static_cast<std::uint8_t>(size >> (8 * k));
    return b;
}

}  // namespace gw::script
