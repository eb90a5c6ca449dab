// SHA-256 (FIPS 180-4) of a whole buffer.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "core/sha1.hpp"  // to_hex

namespace gw {

using Sha256Digest = std::array<std::uint8_t, 32>;

// Hashes whole blocks in place and copies only the final partial block.
Sha256Digest sha256(std::span<const std::uint8_t> bytes);

}  // namespace gw
