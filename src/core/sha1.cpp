/*
 * Computes SHA-1 digests, for a whole buffer at once or piece by piece, and writes bytes as hex.
 * Both routes feed full 64-byte blocks to the same compression function and hand the remaining 0
 * to 63 bytes to finish, which pads them and serialises the state. The incremental route carries a
 * partial block from one update to the next.
 */
#include "core/sha1.hpp"

#include <algorithm>
#include <bit>
#include <cstring>

#include "core/buf.hpp"

namespace gw {
namespace {

void store_be32(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v >> 24);
    p[1] = static_cast<std::uint8_t>(v >> 16);
    p[2] = static_cast<std::uint8_t>(v >> 8);
    p[3] = static_cast<std::uint8_t>(v);
}

// Compresses `count` consecutive 64-byte blocks into `h`.
void sha1_compress(std::array<std::uint32_t, 5>& h, const std::uint8_t* data, std::size_t count) {
    for (; count > 0; --count, data += 64) {
        // The schedule is kept as a rolling window of 16 words.
        std::uint32_t w[16];
        for (int t = 0; t < 16; ++t) w[t] = be32(data + 4 * t);
        std::uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4];
        auto step = [&](int t, std::uint32_t f, std::uint32_t k) {
            std::uint32_t wt;
            if (t < 16) {
                wt = w[t];
            } else {
                // Slot t & 15 still holds word t - 16 until the next line overwrites it. For t =
                // 16 this reads slots 13, 8, 2 and 0, then stores into slot 0.
                wt = std::rotl(w[(t - 3) & 15] ^ w[(t - 8) & 15] ^ w[(t - 14) & 15] ^ w[t & 15], 1);
                w[t & 15] = wt;
            }
            const std::uint32_t tmp = std::rotl(a, 5) + f + e + k + wt;
            // The shift runs from e down to a so that each variable takes its neighbour's old
            // value.
            e = d;
            d = c;
            c = std::rotl(b, 30);
            b = a;
            a = tmp;
        };
        // The second argument is evaluated before step runs, so it sees b, c and d as the previous
        // round left them.
        for (int t = 0; t < 20; ++t) step(t, (b & c) | (~b & d), 0x5A827999u);
        for (int t = 20; t < 40; ++t) step(t, b ^ c ^ d, 0x6ED9EBA1u);
        for (int t = 40; t < 60; ++t) step(t, (b & c) | (b & d) | (c & d), 0x8F1BBCDCu);
        for (int t = 60; t < 80; ++t) step(t, b ^ c ^ d, 0xCA62C1D6u);
        h[0] += a;
        h[1] += b;
        h[2] += c;
        h[3] += d;
        h[4] += e;
    }
}

// Pads the tail (fewer than 64 bytes) with 0x80, zeros to 56 mod 64 and the
// bit length, compresses the last block or two and writes the words big-endian.
Sha1Digest finish(std::array<std::uint32_t, 5>& h, const std::uint8_t* tail, std::size_t tail_len,
                  std::uint64_t total) {
    std::uint8_t last[128] = {};
    if (tail_len > 0) std::memcpy(last, tail, tail_len);
    last[tail_len] = 0x80;
    // The 0x80 byte and the 8-byte length need 9 bytes: a tail of 55 fills one block exactly,
    // while 56 spills into a second.
    const std::size_t blocks = tail_len < 56 ? 1 : 2;
    const std::uint64_t bits = total * 8;
    // Writes the length backwards from the end, which makes it big-endian: a 3-byte message puts
    // 24 in last[63].
    for (int i = 0; i < 8; ++i) last[blocks * 64 - 1 - i] = static_cast<std::uint8_t>(bits >> (8 * i));
    sha1_compress(h, last, blocks);
    Sha1Digest out;
    for (int i = 0; i < 5; ++i) store_be32(out.data() + 4 * i, h[i]);
    return out;
}

}  // namespace

void Sha1::update(std::span<const std::uint8_t> bytes) {
    if (bytes.empty()) return;
    total_ += bytes.size();
    const std::uint8_t* p = bytes.data();
    std::size_t left = bytes.size();
    if (buffered_ > 0) {
        // Tops up the pending block first. With 60 bytes buffered and 10 arriving, 4 complete the
        // block and 6 are left for the code below.
        const std::size_t take = std::min<std::size_t>(left, 64 - buffered_);
        std::memcpy(block_.data() + buffered_, p, take);
        buffered_ += take;
        p += take;
        left -= take;
        if (buffered_ < 64) return;
        sha1_compress(h_, block_.data(), 1);
        buffered_ = 0;
    }
    // With fewer than 64 bytes left the count is 0 and nothing is compressed; the bytes are just
    // buffered.
    sha1_compress(h_, p, left / 64);
    p += left / 64 * 64;
    left %= 64;
    if (left > 0) std::memcpy(block_.data(), p, left);
    buffered_ = left;
}

// Padding is compressed into h_ itself, so afterwards the object no longer holds the state of the
// message.
Sha1Digest Sha1::finalize() && { return finish(h_, block_.data(), buffered_, total_); }

Sha1Digest sha1(std::span<const std::uint8_t> bytes) {
    std::array<std::uint32_t, 5> h{0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u, 0xC3D2E1F0u};
    // For 100 bytes, one block is hashed in place and 36 bytes go to finish.
    const std::size_t whole = bytes.size() / 64;
    sha1_compress(h, bytes.data(), whole);
    return finish(h, bytes.data() + whole * 64, bytes.size() % 64, bytes.size());
}

std::string to_hex(std::span<const std::uint8_t> bytes) {
    static constexpr char DIGITS[] = "0123456789abcdef";
    std::string out(bytes.size() * 2, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // The byte 0x0F becomes "0f": the leading zero is kept, so the output has a fixed length.
        out[2 * i] = DIGITS[bytes[i] >> 4];
        out[2 * i + 1] = DIGITS[bytes[i] & 15];
    }
    return out;
}

}  // namespace gw
