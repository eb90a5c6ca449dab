// The checksums of PNG, zlib and zip (CRC-32 and Adler-32) and the CRC-16 that
// guards a join code.
#pragma once

#include <cstdint>
#include <span>

namespace gw {

// CRC-32 as PNG, zlib and zip use it (reflected 0xEDB88320, initial all ones,
// final complement).
std::uint32_t crc32(std::span<const std::uint8_t> bytes);
// The CRC-32 of the bytes that gave `crc` followed by `bytes`; crc32_update(0, b) is crc32(b).
std::uint32_t crc32_update(std::uint32_t crc, std::span<const std::uint8_t> bytes);
std::uint32_t adler32(std::span<const std::uint8_t> bytes);
// CRC-16/CCITT-FALSE: polynomial 0x1021, initial 0xFFFF, not reflected, no
// final XOR (the check value of "123456789" is 0x29B1).
std::uint16_t crc16_ccitt_false(std::span<const std::uint8_t> bytes);

}  // namespace gw
