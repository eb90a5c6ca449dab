/*
 * Computes SHA-512 digests over 64-bit words and 128-byte blocks. Updates compress full blocks as
 * they arrive and keep the remainder in the object; finalize pads that remainder, compresses it
 * and writes out the state. The one-call function goes through the same object, so both ways share
 * the buffering and padding code.
 */
#include "core/sha512.hpp"

#include <algorithm>
#include <bit>
#include <cstring>

namespace gw {
namespace {

// Indexed by round number, one entry for each of the 80 rounds.
constexpr std::uint64_t SHA512_K[80] = {
    0x428a2f98d728ae22, 0x7137449123ef65cd, 0xb5c0fbcfec4d3b2f, 0xe9b5dba58189dbbc, 0x3956c25bf348b538,
    0x59f111f1b605d019, 0x923f82a4af194f9b, 0xab1c5ed5da6d8118, 0xd807aa98a3030242, 0x12835b0145706fbe,
    0x243185be4ee4b28c, 0x550c7dc3d5ffb4e2, 0x72be5d74f27b896f, 0x80deb1fe3b1696b1, 0x9bdc06a725c71235,
    0xc19bf174cf692694, 0xe49b69c19ef14ad2, 0xefbe4786384f25e3, 0x0fc19dc68b8cd5b5, 0x240ca1cc77ac9c65,
    0x2de92c6f592b0275, 0x4a7484aa6ea6e483, 0x5cb0a9dcbd41fbd4, 0x76f988da831153b5, 0x983e5152ee66dfab,
    0xa831c66d2db43210, 0xb00327c898fb213f, 0xbf597fc7beef0ee4, 0xc6e00bf33da88fc2, 0xd5a79147930aa725,
    0x06ca6351e003826f, 0x142929670a0e6e70, 0x27b70a8546d22ffc, 0x2e1b21385c26c926, 0x4d2c6dfc5ac42aed,
    0x53380d139d95b3df, 0x650a73548baf63de, 0x766a0abb3c77b2a8, 0x81c2c92e47edaee6, 0x92722c851482353b,
    0xa2bfe8a14cf10364, 0xa81a664bbc423001, 0xc24b8b70d0f89791, 0xc76c51a30654be30, 0xd192e819d6ef5218,
    0xd69906245565a910, 0xf40e35855771202a, 0x106aa07032bbd1b8, 0x19a4c116b8d2d0c8, 0x1e376c085141ab53,
    0x2748774cdf8eeb99, 0x34b0bcb5e19b48a8, 0x391c0cb3c5c95a63, 0x4ed8aa4ae3418acb, 0x5b9cca4f7763e373,
    0x682e6ff3d6b2b8a3, 0x748f82ee5defb2fc, 0x78a5636f43172f60, 0x84c87814a1f0ab72, 0x8cc702081a6439ec,
    0x90befffa23631e28, 0xa4506cebde82bde9, 0xbef9a3f7b2c67915, 0xc67178f2e372532b, 0xca273eceea26619c,
    0xd186b8c721c0c207, 0xeada7dd6cde0eb1e, 0xf57d4f7fee6ed178, 0x06f067aa72176fba, 0x0a637dc5a2c898a6,
    0x113f9804bef90dae, 0x1b710b35131c471b, 0x28db77f523047d84, 0x32caab7b40c72493, 0x3c9ebe0a15c9bebc,
    0x431d67c49c100d4c, 0x4cc5d4becb3e42b6, 0x597f299cfc657e2a, 0x5fcb6fab3ad6faec, 0x6c44198c4a475817,
};

std::uint64_t load_be64(const std::uint8_t* p) {
    std::uint64_t v = 0;
    // The shift binds tighter than the OR, so earlier bytes end up higher: 01 then 02 gives
    // 0x0102. Building the word bytewise also avoids any alignment requirement on p.
    for (int i = 0; i < 8; ++i) v = v << 8 | p[i];
    return v;
}

// Compresses `count` consecutive 128-byte blocks into `h`.
void sha512_compress(std::array<std::uint64_t, 8>& h, const std::uint8_t* data, std::size_t count) {
    for (; count > 0; --count, data += 128) {
        std::uint64_t w[80];
        for (int t = 0; t < 16; ++t) w[t] = load_be64(data + 8 * t);
        // Each new word depends only on words already filled in: w[79] uses w[63], w[64], w[72]
        // and w[77].
        for (int t = 16; t < 80; ++t) {
            const std::uint64_t s0 = std::rotr(w[t - 15], 1) ^ std::rotr(w[t - 15], 8) ^ (w[t - 15] >> 7);
            const std::uint64_t s1 = std::rotr(w[t - 2], 19) ^ std::rotr(w[t - 2], 61) ^ (w[t - 2] >> 6);
            w[t] = w[t - 16] + s0 + w[t - 7] + s1;
        }
        // v holds a … h of the standard's rounds; each round shifts them one place.
        std::array<std::uint64_t, 8> v = h;
        for (int t = 0; t < 80; ++t) {
            const std::uint64_t s1 = std::rotr(v[4], 14) ^ std::rotr(v[4], 18) ^ std::rotr(v[4], 41);
            const std::uint64_t ch = (v[4] & v[5]) ^ (~v[4] & v[6]);
            const std::uint64_t t1 = v[7] + s1 + ch + SHA512_K[t] + w[t];
            const std::uint64_t s0 = std::rotr(v[0], 28) ^ std::rotr(v[0], 34) ^ std::rotr(v[0], 39);
            const std::uint64_t maj = (v[0] & v[1]) ^ (v[0] & v[2]) ^ (v[1] & v[2]);
            // Has to run from the top index down; going upwards would copy v[0] into every place.
            // t1, s0 and maj are taken beforehand because they need the unshifted values.
            for (std::size_t i = 7; i > 0; --i) v[i] = v[i - 1];
            // After the shift v[4] holds the former v[3], so adding t1 completes the new fifth
            // word. v[0] still holds its old value, which is already in v[1], and can be
            // overwritten.
            v[4] += t1;
            v[0] = t1 + s0 + maj;
        }
        for (std::size_t i = 0; i < 8; ++i) h[i] += v[i];
    }
}

}  // namespace

void Sha512::update(std::span<const std::uint8_t> bytes) {
    if (bytes.empty()) return;  // an empty span may carry no pointer at all
    total_ += bytes.size();
    if (buffered_ > 0) {
        // Takes no more than completes the pending block. With 100 bytes buffered and 200
        // arriving, 28 complete it; of the other 172, 128 are compressed directly and 44 are
        // buffered.
        const std::size_t take = std::min<std::size_t>(bytes.size(), 128 - buffered_);
        std::memcpy(block_.data() + buffered_, bytes.data(), take);
        buffered_ += take;
        bytes = bytes.subspan(take);
        // A block that is still short stays buffered, and all the input has been used.
        if (buffered_ < 128) return;
        sha512_compress(h_, block_.data(), 1);
        buffered_ = 0;
    }
    const std::size_t whole = bytes.size() / 128;
    // Reached only with nothing buffered, so compressing from the input keeps the message order.
    sha512_compress(h_, bytes.data(), whole);
    const std::size_t rest = bytes.size() % 128;
    if (rest > 0) std::memcpy(block_.data(), bytes.data() + whole * 128, rest);
    buffered_ = rest;
}

Sha512Digest Sha512::finalize() && {
    std::uint8_t last[256] = {};
    // update leaves at most 127 bytes behind, so the 0x80 marker still fits in the first block.
    std::memcpy(last, block_.data(), buffered_);
    last[buffered_] = 0x80;
    // The marker and the 16-byte length take 17 bytes: 111 buffered bytes fill one block exactly,
    // and 112 need a second.
    const std::size_t blocks = buffered_ < 112 ? 1 : 2;
    // The length field is 128 bits; its high half stays zero.
    const std::uint64_t bits = total_ * 8;
    // Fills the last 8 of the 16 length bytes, lowest byte at the end; the 8 before them keep the
    // zeros from the initialiser. A 3-byte message puts 24 in last[127].
    for (std::size_t i = 0; i < 8; ++i) last[blocks * 128 - 1 - i] = static_cast<std::uint8_t>(bits >> (8 * i));
    // Works on h_ directly, which uses up the running state, so more input can't be added to this
    // message afterwards.
    sha512_compress(h_, last, blocks);
    Sha512Digest out;
    // Each word gives 8 bytes, highest first, with shifts from 56 down to 0.
    for (std::size_t i = 0; i < 8; ++i)
        for (std::size_t j = 0; j < 8; ++j) out[8 * i + j] = static_cast<std::uint8_t>(h_[i] >> (56 - 8 * j));
    return out;
}

Sha512Digest sha512(std::span<const std::uint8_t> bytes) {
    Sha512 s;
    s.update(bytes);
    // finalize can only be called on an rvalue, hence the move; it makes the end of the object's
    // use visible at the call.
    return std::move(s).finalize();
}

}  // namespace gw
