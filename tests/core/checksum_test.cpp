/*
 * Holds the checksum routines to fixed values, checks that a CRC-32 can be continued across a cut
 * at every position of a text, and compares CRC-32 with zlib on pseudo-random buffers. Without
 * GW_HAVE_ZLIB the last test is skipped, and the fixed values carry the check alone.
 */
#include "core/checksum.hpp"

#include <cstdint>
#include <span>
#include <vector>

#include <gtest/gtest.h>

#include "support/bytes.hpp"

#ifdef GW_HAVE_ZLIB
#include <zlib.h>
#endif

namespace gw {
namespace {

using test::bytes_of;

TEST(Checksums, MatchTheKnownValues) {
    const auto b = bytes_of("123456789");
    EXPECT_EQ(crc32(b), 0xCBF43926u);
    EXPECT_EQ(crc32({}), 0u);
    EXPECT_EQ(adler32(b), 0x091E01DEu);
    EXPECT_EQ(adler32({}), 1u);
    EXPECT_EQ(crc16_ccitt_false(b), 0x29B1u);
    EXPECT_EQ(crc16_ccitt_false({}), 0xFFFFu);
    // Long enough for several reductions, with sums as large as they get.
    EXPECT_EQ(adler32(std::vector<std::uint8_t>(100000, 0xFF)), 0x149A302Cu);
}

TEST(Checksums, ContinuesACrcAcrossPieces) {
    const test::ByteVec text = bytes_of("The quick brown fox jumps over the lazy dog");
    const std::span<const std::uint8_t> b = text;
    // Every split point, so both the eight-byte and the byte-wise paths carry the state.
    for (std::size_t cut = 0; cut <= b.size(); ++cut)
        EXPECT_EQ(crc32_update(crc32(b.first(cut)), b.subspan(cut)), 0x414FA339u) << cut;
}

TEST(Checksums, MatchZlibOnRandomBuffers) {
#ifndef GW_HAVE_ZLIB
    GTEST_SKIP() << "zlib is not installed";
#else
    std::uint64_t state = 0x9E3779B97F4A7C15ull;
    // Several lengths sit on both sides of a multiple of eight, such as 7 and 8 or 15 and 16,
    // where a tail of single bytes appears or vanishes.
    for (std::size_t len : {0u, 1u, 3u, 4u, 7u, 8u, 15u, 16u, 63u, 64u, 255u, 1026u, 4096u, 65537u}) {
        std::vector<std::uint8_t> b(len);
        for (std::uint8_t& v : b) {
            state = state * 6364136223846793005ull + 1442695040888963407ull;
            v = static_cast<std::uint8_t>(state >> 56);
        }
        // The leading :: picks zlib's function; plain crc32 is the one in gw.
        const auto expected = static_cast<std::uint32_t>(::crc32(0, b.data(), static_cast<uInt>(b.size())));
        EXPECT_EQ(crc32(b), expected) << len;
    }
#endif
}

}  // namespace
}  // namespace gw
