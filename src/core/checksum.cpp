#include "core/checksum.hpp"

#include <algorithm>

#include "core/buf.hpp"

namespace gw {
namespace {

struct CrcTables {
    std::uint32_t t[8][256];
    constexpr CrcTables() : t{} {
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[0][n] = c;
        }
        // Tables for eight bytes at a time: t[k][n] is the CRC of n followed by k zero bytes.
        for (int k = 1; k < 8; ++k)
            for (std::uint32_t n = 0; n < 256; ++n) t[k][n] = (t[k - 1][n] >> 8) ^ t[0][t[k - 1][n] & 0xFF];
    }
};
constexpr CrcTables CRC;

}  // namespace

std::uint32_t crc32_update(std::uint32_t crc, std::span<const std::uint8_t> bytes) {
    const std::uint8_t* p = bytes.data();
    std::size_t n = bytes.size();
    crc = ~crc;
    for (; n >= 8; n -= 8, p += 8) {
        const std::uint32_t lo = crc ^ le32(p);
        crc = CRC.t[7][lo & 0xFF] ^ CRC.t[6][(lo >> 8) & 0xFF] ^ CRC.t[5][(lo >> 16) & 0xFF] ^ CRC.t[4][lo >> 24] ^
              CRC.t[3][p[4]] ^ CRC.t[2][p[5]] ^ CRC.t[1][p[6]] ^ CRC.t[0][p[7]];
    }
    for (; n > 0; --n, ++p) crc = CRC.t[0][(crc ^ *p) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

std::uint32_t crc32(std::span<const std::uint8_t> bytes) { return crc32_update(0, bytes); }

std::uint32_t adler32(std::span<const std::uint8_t> bytes) {
    // 5552 is the longest run whose sums cannot overflow 32 bits before reduction.
    constexpr std::size_t RUN = 5552;
    std::uint32_t a = 1, b = 0;
    const std::uint8_t* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const std::size_t run = std::min(left, RUN);
        for (std::size_t k = 0; k < run; ++k) {
            a += p[k];
            b += a;
        }
        a %= 65521;
        b %= 65521;
        p += run;
        left -= run;
    }
    return b << 16 | a;
}

// Bit by bit: it guards ten bytes of a join code, never a bulk of data.
std::uint16_t crc16_ccitt_false(std::span<const std::uint8_t> bytes) {
    std::uint16_t crc = 0xFFFF;
    for (const std::uint8_t b : bytes) {
        crc = static_cast<std::uint16_t>(crc ^ b << 8);
        for (int k = 0; k < 8; ++k)
            crc = static_cast<std::uint16_t>(crc & 0x8000 ? crc << 1 ^ 0x1021 : crc << 1);
    }
    return crc;
}

}  // namespace gw
