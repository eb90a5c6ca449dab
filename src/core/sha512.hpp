// SHA-512 (FIPS 180-4), in one call or incrementally.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace gw {

using Sha512Digest = std::array<std::uint8_t, 64>;

// Incremental SHA-512: any split of the message into `update` calls gives the
// digest of the joined bytes. Whole blocks of a call are hashed in place.
class Sha512 {
public:
    Sha512() = default;
    void update(std::span<const std::uint8_t> bytes);
    Sha512Digest finalize() &&;

private:
    std::array<std::uint8_t, 128> block_{};
    std::uint64_t buffered_ = 0;  // bytes in block_, 0 to 127 between calls
    std::uint64_t total_ = 0;     // message bytes fed so far (a message past 2^61 bytes is not expected)
    std::array<std::uint64_t, 8> h_{0x6a09e667f3bcc908u, 0xbb67ae8584caa73bu, 0x3c6ef372fe94f82bu,
                                    0xa54ff53a5f1d36f1u, 0x510e527fade682d1u, 0x9b05688c2b3e6c1fu,
                                    0x1f83d9abfb41bd6bu, 0x5be0cd19137e2179u};
};

Sha512Digest sha512(std::span<const std::uint8_t> bytes);

}  // namespace gw
