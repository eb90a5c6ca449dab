// SHA-1 (FIPS 180-4), in one call or incrementally, and the lower-case hex
// text that digests are shown and compared in.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace gw {

using Sha1Digest = std::array<std::uint8_t, 20>;

// Incremental SHA-1: any split of the message into `update` calls, empty ones
// included, gives the digest of the joined bytes.
class Sha1 {
public:
    Sha1() = default;
    void update(std::span<const std::uint8_t> bytes);
    // Consumes the state: pad, compress the last block or two, return the digest.
    Sha1Digest finalize() &&;

private:
    std::array<std::uint8_t, 64> block_{};
    std::uint64_t buffered_ = 0;  // bytes in block_, 0 to 63 between calls
    std::uint64_t total_ = 0;     // message bytes fed so far
    std::array<std::uint32_t, 5> h_{0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u, 0xC3D2E1F0u};
};

// Hashes whole blocks in place and copies only the final partial block.
Sha1Digest sha1(std::span<const std::uint8_t> bytes);

// Two characters from "0123456789abcdef" per byte, high nibble first; no prefix or separators.
std::string to_hex(std::span<const std::uint8_t> bytes);

}  // namespace gw
