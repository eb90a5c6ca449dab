/*
 * Computes the SHA-256 digest of a buffer in one pass. Full 64-byte blocks are compressed straight
 * from the input, then the remainder is padded in a local buffer and compressed into the same
 * eight-word state. That state is finally written out big-endian.
 */
#include "core/sha256.hpp"

#include <bit>
#include <cstring>

#include "core/buf.hpp"

namespace gw {
namespace {

// Round t uses entry t, so both the values and their order are part of the result.
constexpr std::uint32_t K[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

using State = std::array<std::uint32_t, 8>;

// Compresses `count` consecutive 64-byte blocks into `h`.
void sha256_compress(State& h, const std::uint8_t* data, std::size_t count) {
    for (; count > 0; --count, data += 64) {
        std::uint32_t w[64];
        for (int t = 0; t < 16; ++t) w[t] = be32(data + 4 * t);
        // Expands the 16 message words to 64, each from earlier ones: w[16] uses w[0], w[1], w[9]
        // and w[14]. The last term of s0 and s1 is a plain shift, not a rotation.
        for (int t = 16; t < 64; ++t) {
            const std::uint32_t s0 = std::rotr(w[t - 15], 7) ^ std::rotr(w[t - 15], 18) ^ (w[t - 15] >> 3);
            const std::uint32_t s1 = std::rotr(w[t - 2], 17) ^ std::rotr(w[t - 2], 19) ^ (w[t - 2] >> 10);
            w[t] = w[t - 16] + s0 + w[t - 7] + s1;
        }
        std::uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4], f = h[5], g = h[6], hh = h[7];
        for (int t = 0; t < 64; ++t) {
            const std::uint32_t s1 = std::rotr(e, 6) ^ std::rotr(e, 11) ^ std::rotr(e, 25);
            const std::uint32_t ch = (e & f) ^ (~e & g);
            const std::uint32_t t1 = hh + s1 + ch + K[t] + w[t];
            const std::uint32_t s0 = std::rotr(a, 2) ^ std::rotr(a, 13) ^ std::rotr(a, 22);
            const std::uint32_t maj = (a & b) ^ (a & c) ^ (b & c);
            const std::uint32_t t2 = s0 + maj;
            // t1 and t2 are complete before anything moves. The assignments then go from hh down
            // to a, so e receives the old d plus t1 before d is overwritten.
            hh = g;
            g = f;
            f = e;
            e = d + t1;
            d = c;
            c = b;
            b = a;
            a = t1 + t2;
        }
        // The block's result is added to the state it started from, so the blocks have to be
        // processed in message order.
        h[0] += a;
        h[1] += b;
        h[2] += c;
        h[3] += d;
        h[4] += e;
        h[5] += f;
        h[6] += g;
        h[7] += hh;
    }
}

}  // namespace

Sha256Digest sha256(std::span<const std::uint8_t> bytes) {
    State h{0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    const std::size_t whole = bytes.size() / 64;
    sha256_compress(h, bytes.data(), whole);

    const std::size_t tail_len = bytes.size() % 64;
    std::uint8_t last[128] = {};
    // Skipped for an empty tail, where an empty span's data pointer could be null.
    if (tail_len > 0) std::memcpy(last, bytes.data() + whole * 64, tail_len);
    last[tail_len] = 0x80;
    // The tail needs 9 more bytes, for 0x80 and the length. A 120-byte message leaves a tail of
    // 56, so two blocks are compressed.
    const std::size_t blocks = tail_len < 56 ? 1 : 2;
    // Widened to 64 bits before multiplying, so a 32-bit size_t can't overflow here.
    const std::uint64_t bits = std::uint64_t{bytes.size()} * 8;
    // Places the lowest byte last. For 120 bytes the length is 960 bits, 0x3C0, so last[126] is
    // 0x03 and last[127] is 0xC0.
    for (int i = 0; i < 8; ++i) last[blocks * 64 - 1 - i] = static_cast<std::uint8_t>(bits >> (8 * i));
    sha256_compress(h, last, blocks);

    Sha256Digest out;
    // Shifts of 24, 16, 8 and 0 emit each word from its top byte, whatever the machine's byte
    // order.
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 4; ++j) out[4 * i + j] = static_cast<std::uint8_t>(h[i] >> (24 - 8 * j));
    return out;
}

}  // namespace gw
