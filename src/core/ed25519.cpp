#include "core/ed25519.hpp"

#include <cstring>

#include "core/sha512.hpp"

namespace gw {
// Named rather than anonymous: these short names would meet others' in a unity batch.
namespace ed25519_internal {

// An element of the field of the prime p = 2^255 - 19, in five limbs of 51
// bits (a limb may hold a few bits more between operations; `mul` and
// `carry` bring them back).
struct Fe {
    std::uint64_t v[5];
};

using u128 = unsigned __int128;
constexpr std::uint64_t MASK51 = (std::uint64_t{1} << 51) - 1;

Fe fe_small(std::uint64_t x) { return Fe{{x, 0, 0, 0, 0}}; }

void carry(Fe& a) {
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < 4; ++i) {
            a.v[i + 1] += a.v[i] >> 51;
            a.v[i] &= MASK51;
        }
        a.v[0] += 19 * (a.v[4] >> 51);
        a.v[4] &= MASK51;
    }
}

Fe add(const Fe& a, const Fe& b) {
    Fe r;
    for (int i = 0; i < 5; ++i) r.v[i] = a.v[i] + b.v[i];
    carry(r);
    return r;
}

// a - b, with 4p added first so that no limb goes below zero.
Fe sub(const Fe& a, const Fe& b) {
    constexpr std::uint64_t P4_LOW = 4 * (MASK51 - 18), P4 = 4 * MASK51;
    Fe r;
    r.v[0] = a.v[0] + P4_LOW - b.v[0];
    for (int i = 1; i < 5; ++i) r.v[i] = a.v[i] + P4 - b.v[i];
    carry(r);
    return r;
}

Fe mul(const Fe& a, const Fe& b) {
    u128 t[5] = {};
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 5; ++j) {
            // A product that lands at limb 5 and above wraps around times 19 (2^255 = 19 mod p).
            const int k = i + j;
            const std::uint64_t bj = k >= 5 ? b.v[j] * 19 : b.v[j];
            t[k % 5] += static_cast<u128>(a.v[i]) * bj;
        }
    Fe r;
    u128 c = 0;
    for (int i = 0; i < 5; ++i) {
        t[i] += c;
        r.v[i] = static_cast<std::uint64_t>(t[i]) & MASK51;
        c = t[i] >> 51;
    }
    // The carry out of the top limb can reach 2^60: folded in 128 bits.
    const u128 low = static_cast<u128>(r.v[0]) + c * 19;
    r.v[0] = static_cast<std::uint64_t>(low) & MASK51;
    r.v[1] += static_cast<std::uint64_t>(low >> 51);
    carry(r);
    return r;
}

// a^e, `e` a little-endian 32-byte exponent.
Fe pow(const Fe& a, const std::array<std::uint8_t, 32>& e) {
    Fe r = fe_small(1);
    for (int bit = 255; bit >= 0; --bit) {
        r = mul(r, r);
        if ((e[static_cast<std::size_t>(bit / 8)] >> (bit % 8)) & 1) r = mul(r, a);
    }
    return r;
}

// 2^k - c as a little-endian 32-byte number, for k ≥ 8 and a small c.
constexpr std::array<std::uint8_t, 32> two_power_minus(int k, std::uint8_t c) {
    std::array<std::uint8_t, 32> e{};
    for (int i = 0; i < k / 8; ++i) e[static_cast<std::size_t>(i)] = 0xff;
    if (k % 8 != 0) e[static_cast<std::size_t>(k / 8)] = static_cast<std::uint8_t>((1 << (k % 8)) - 1);
    e[0] = static_cast<std::uint8_t>(e[0] - c + 1);
    return e;
}

constexpr std::array<std::uint8_t, 32> P_MINUS_2 = two_power_minus(255, 21);
constexpr std::array<std::uint8_t, 32> P_MINUS_5_OVER_8 = two_power_minus(252, 3);
constexpr std::array<std::uint8_t, 32> P_MINUS_1_OVER_4 = two_power_minus(253, 5);

Fe invert(const Fe& a) { return pow(a, P_MINUS_2); }

// The canonical 32-byte encoding (fully reduced below p).
std::array<std::uint8_t, 32> to_bytes(Fe a) {
    carry(a);
    // a < 2^255 + small; subtract p once or twice where it fits.
    for (int round = 0; round < 2; ++round) {
        std::uint64_t q = (a.v[0] + 19) >> 51;
        for (int i = 1; i < 5; ++i) q = (a.v[i] + q) >> 51;
        a.v[0] += 19 * q;
        for (int i = 0; i < 4; ++i) {
            a.v[i + 1] += a.v[i] >> 51;
            a.v[i] &= MASK51;
        }
        a.v[4] &= MASK51;
    }
    std::array<std::uint8_t, 32> out{};
    u128 acc = 0;
    int bits = 0;
    std::size_t at = 0;
    for (int i = 0; i < 5; ++i) {
        acc |= static_cast<u128>(a.v[i]) << bits;
        bits += 51;
        while (bits >= 8 && at < 32) {
            out[at++] = static_cast<std::uint8_t>(acc);
            acc >>= 8;
            bits -= 8;
        }
    }
    if (at < 32) out[at] = static_cast<std::uint8_t>(acc);
    return out;
}

// The field element of the low 255 bits of `b` (the caller checks that they are below p).
Fe from_bytes(const std::uint8_t* b) {
    auto bits_at = [&](int from) {
        std::uint64_t v = 0;
        for (int i = 0; i < 51; ++i) {
            const int bit = from + i;
            if (bit >= 255) break;
            v |= static_cast<std::uint64_t>((b[bit / 8] >> (bit % 8)) & 1) << i;
        }
        return v;
    };
    Fe r;
    for (int i = 0; i < 5; ++i) r.v[i] = bits_at(51 * i);
    return r;
}

bool equal(const Fe& a, const Fe& b) { return to_bytes(a) == to_bytes(b); }
bool is_zero(const Fe& a) { return to_bytes(a) == std::array<std::uint8_t, 32>{}; }
bool is_odd(const Fe& a) { return (to_bytes(a)[0] & 1) != 0; }
Fe neg(const Fe& a) { return sub(fe_small(0), a); }

// A point of the curve -x^2 + y^2 = 1 + d x^2 y^2 in extended coordinates
// (x = X/Z, y = Y/Z, x y = T/Z).
struct Point {
    Fe x, y, z, t;
};

struct Constants {
    Fe d, d2, sqrt_m1;
    Point base;
};
const Constants& constants();

// The unified addition (complete on this curve), also used for doubling.
Point point_add(const Point& p, const Point& q) {
    const Fe& d2 = constants().d2;
    const Fe a = mul(sub(p.y, p.x), sub(q.y, q.x));
    const Fe b = mul(add(p.y, p.x), add(q.y, q.x));
    const Fe c = mul(mul(p.t, d2), q.t);
    const Fe d = mul(add(p.z, p.z), q.z);
    const Fe e = sub(b, a), f = sub(d, c), g = add(d, c), h = add(b, a);
    return Point{mul(e, f), mul(g, h), mul(f, g), mul(e, h)};
}

Point identity() { return Point{fe_small(0), fe_small(1), fe_small(1), fe_small(0)}; }

std::array<std::uint8_t, 32> encode(const Point& p) {
    const Fe zi = invert(p.z);
    const Fe x = mul(p.x, zi), y = mul(p.y, zi);
    std::array<std::uint8_t, 32> out = to_bytes(y);
    if (is_odd(x)) out[31] |= 0x80;
    return out;
}

// The point of a canonical encoding, or false.
bool decode(const std::uint8_t* bytes, const Constants& k, Point& out) {
    const bool sign = (bytes[31] & 0x80) != 0;
    std::uint8_t y_bytes[32];
    std::memcpy(y_bytes, bytes, 32);
    y_bytes[31] &= 0x7f;
    const Fe y = from_bytes(y_bytes);
    // y must be below p: its canonical encoding gives back the same bytes.
    if (std::memcmp(to_bytes(y).data(), y_bytes, 32) != 0) return false;
    const Fe yy = mul(y, y);
    const Fe u = sub(yy, fe_small(1));
    const Fe v = add(mul(k.d, yy), fe_small(1));
    // x = u v^3 (u v^7)^((p-5)/8), then fixed up by sqrt(-1) when v x^2 = -u.
    const Fe v3 = mul(mul(v, v), v);
    const Fe v7 = mul(mul(v3, v3), v);
    Fe x = mul(mul(u, v3), pow(mul(u, v7), P_MINUS_5_OVER_8));
    const Fe vxx = mul(v, mul(x, x));
    if (!equal(vxx, u)) {
        if (!equal(vxx, neg(u))) return false;
        x = mul(x, k.sqrt_m1);
    }
    if (is_zero(x) && sign) return false;
    if (is_odd(x) != sign) x = neg(x);
    out = Point{x, y, fe_small(1), mul(x, y)};
    return true;
}

const Constants& constants() {
    static const Constants k = [] {
        Constants c;
        // d = -121665 / 121666.
        c.d = neg(mul(fe_small(121665), invert(fe_small(121666))));
        c.d2 = add(c.d, c.d);
        c.sqrt_m1 = pow(fe_small(2), P_MINUS_1_OVER_4);
        // The base point: y = 4/5 and the even x.
        const Fe by = mul(fe_small(4), invert(fe_small(5)));
        const std::array<std::uint8_t, 32> encoded = to_bytes(by);
        c.base = identity();
        (void)decode(encoded.data(), c, c.base);
        return c;
    }();
    return k;
}

// The group order L = 2^252 + 27742317777372353535851937790883648493, little-endian.
constexpr std::uint8_t ORDER[32] = {0xed, 0xd3, 0xf5, 0x5c, 0x1a, 0x63, 0x12, 0x58, 0xd6, 0x9c, 0xf7,
                                    0xa2, 0xde, 0xf9, 0xde, 0x14, 0,    0,    0,    0,    0,    0,
                                    0,    0,    0,    0,    0,    0,    0,    0,    0,    0x10};

// Little-endian 256-bit numbers in four words, for the scalars.
using Scalar = std::array<std::uint64_t, 4>;

Scalar scalar_of(const std::uint8_t* b) {
    Scalar s{};
    for (int i = 0; i < 32; ++i) s[static_cast<std::size_t>(i / 8)] |= std::uint64_t{b[i]} << (8 * (i % 8));
    return s;
}

bool less(const Scalar& a, const Scalar& b) {
    for (int i = 3; i >= 0; --i) {
        const auto k = static_cast<std::size_t>(i);
        if (a[k] != b[k]) return a[k] < b[k];
    }
    return false;
}

void subtract(Scalar& a, const Scalar& b) {
    std::uint64_t borrow = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        const u128 d = static_cast<u128>(a[i]) - b[i] - borrow;
        a[i] = static_cast<std::uint64_t>(d);
        borrow = static_cast<std::uint64_t>(d >> 64) & 1;
    }
}

// The 64-byte little-endian number `h` modulo L, one bit at a time from the top:
// a remainder below L < 2^253 doubled plus a bit stays below 2^254, so one
// subtraction of L suffices per bit.
Scalar reduce_512(const Sha512Digest& h) {
    const Scalar order = scalar_of(ORDER);
    Scalar r{};
    for (int bit = 511; bit >= 0; --bit) {
        for (int i = 3; i > 0; --i) {
            const auto k = static_cast<std::size_t>(i);
            r[k] = r[k] << 1 | r[k - 1] >> 63;
        }
        r[0] = r[0] << 1 | ((h[static_cast<std::size_t>(bit / 8)] >> (bit % 8)) & 1);
        if (!less(r, order)) subtract(r, order);
    }
    return r;
}

bool scalar_bit(const Scalar& s, int bit) { return (s[static_cast<std::size_t>(bit / 64)] >> (bit % 64)) & 1; }

}  // namespace ed25519_internal

bool ed25519_verify(const Ed25519PublicKey& public_key, std::span<const std::uint8_t> message,
                    const Ed25519Signature& signature) {
    using namespace ed25519_internal;
    const Constants& k = constants();
    const Scalar s = scalar_of(signature.data() + 32);
    if (!less(s, scalar_of(ORDER))) return false;
    Point a;
    if (!decode(public_key.data(), k, a)) return false;
    // A key of small order (8A is the neutral point) makes [h]A take a few
    // values only, so that one forged signature in a few would pass.
    Point a8 = point_add(a, a);
    a8 = point_add(a8, a8);
    a8 = point_add(a8, a8);
    if (is_zero(a8.x)) return false;
    // R must itself be a canonical encoding of a point: the comparison below
    // is of encodings, and only a canonical one can equal the one computed.
    Point r_point;
    if (!decode(signature.data(), k, r_point)) return false;

    Sha512 hash;
    hash.update(std::span(signature.data(), 32));
    hash.update(public_key);
    hash.update(message);
    const Scalar h = reduce_512(std::move(hash).finalize());

    // [S]B - [h]A, both scalars walked together from the top bit.
    const Point minus_a{neg(a.x), a.y, a.z, neg(a.t)};
    Point sum = identity();
    for (int bit = 255; bit >= 0; --bit) {
        sum = point_add(sum, sum);
        if (scalar_bit(s, bit)) sum = point_add(sum, k.base);
        if (scalar_bit(h, bit)) sum = point_add(sum, minus_a);
    }
    const std::array<std::uint8_t, 32> computed = encode(sum);
    return std::memcmp(computed.data(), signature.data(), 32) == 0;
}

}  // namespace gw
