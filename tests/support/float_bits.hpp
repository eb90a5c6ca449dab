// Floats by their bit patterns, the way tests state console results exactly.
#pragma once

#include <bit>
#include <cstdint>

namespace gw::test {

constexpr std::uint32_t bits(float x) { return std::bit_cast<std::uint32_t>(x); }
constexpr float from_bits(std::uint32_t pattern) { return std::bit_cast<float>(pattern); }

}  // namespace gw::test
