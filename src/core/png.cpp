#include "core/png.hpp"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <stdexcept>

#include "core/checksum.hpp"

namespace gw {
namespace {

// ---- DEFLATE with fixed Huffman codes ----

// Bits go out from the least significant bit of each byte; Huffman codes are
// stored here already bit-reversed so that they too can be written LSB first.
class BitWriter {
public:
    explicit BitWriter(std::vector<std::uint8_t>& out) : out_(out) {}
    void put(std::uint32_t bits, unsigned count) {  // count ≤ 32
        acc_ |= std::uint64_t{bits} << fill_;
        fill_ += count;
        while (fill_ >= 8) {
            out_.push_back(static_cast<std::uint8_t>(acc_));
            acc_ >>= 8;
            fill_ -= 8;
        }
    }
    // The last bits, if any, as one byte filled up with zeros.
    void finish() {
        if (fill_ > 0) out_.push_back(static_cast<std::uint8_t>(acc_));
        acc_ = 0;
        fill_ = 0;
    }

private:
    std::vector<std::uint8_t>& out_;
    std::uint64_t acc_ = 0;
    unsigned fill_ = 0;
};

constexpr std::uint32_t reverse_bits(std::uint32_t v, unsigned n) {
    std::uint32_t r = 0;
    for (unsigned i = 0; i < n; ++i) r |= ((v >> i) & 1) << (n - 1 - i);
    return r;
}

struct Code {
    std::uint32_t bits = 0;  // ready to write LSB first
    std::uint8_t len = 0;
};

struct FixedCodes {
    Code literal[288];      // the fixed literal/length code
    Code length[259];       // length 3..258: its symbol's code followed by the extra bits
    constexpr FixedCodes() {
        for (std::uint32_t v = 0; v < 288; ++v) {
            std::uint32_t code = 0, len = 0;
            if (v < 144) code = 0x30 + v, len = 8;
            else if (v < 256) code = 0x190 + (v - 144), len = 9;
            else if (v < 280) code = v - 256, len = 7;
            else code = 0xC0 + (v - 280), len = 8;
            literal[v] = Code{reverse_bits(code, len), static_cast<std::uint8_t>(len)};
        }
        constexpr std::uint16_t BASE[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                            31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
        constexpr std::uint8_t EXTRA[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                            2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
        for (std::uint32_t s = 0; s < 29; ++s) {
            // Symbol 284 stops at 257: length 258 has its own symbol, 285.
            const std::uint32_t end = s + 1 < 29 ? BASE[s + 1] : 259u;
            for (std::uint32_t l = BASE[s]; l < end; ++l) {
                const Code sym = literal[257 + s];
                length[l] = Code{sym.bits | (l - BASE[s]) << sym.len, static_cast<std::uint8_t>(sym.len + EXTRA[s])};
            }
        }
    }
};
constexpr FixedCodes FIXED;

// The 5-bit distance code and its extra bits for a distance of 1 to 32,768, as one write.
Code distance_code(std::uint32_t dist) {
    std::uint32_t sym, extra_len = 0, extra = 0;
    const std::uint32_t x = dist - 1;
    if (x < 4) {
        sym = x;
    } else {
        const auto nb = static_cast<std::uint32_t>(std::bit_width(x)) - 1;  // 2..14
        sym = 2 * nb + ((x >> (nb - 1)) & 1);
        extra_len = nb - 1;
        extra = x & ((1u << extra_len) - 1);
    }
    return Code{reverse_bits(sym, 5) | extra << 5, static_cast<std::uint8_t>(5 + extra_len)};
}

constexpr std::size_t WINDOW = 32768;
constexpr std::size_t HASH_SIZE = 32768;
constexpr std::size_t MAX_MATCH = 258;
constexpr int MAX_CANDIDATES = 48;  // bounds the time spent per position

std::uint32_t hash3(const std::uint8_t* p) {
    const std::uint32_t v = (std::uint32_t{p[0]} << 10) ^ (std::uint32_t{p[1]} << 5) ^ p[2];
    return (v * 0x9E3779B1u) >> 17;
}

// Number of equal bytes of a and b, at most `limit`.
std::size_t match_length(const std::uint8_t* a, const std::uint8_t* b, std::size_t limit) {
    std::size_t n = 0;
    while (limit - n >= 8) {
        std::uint64_t x, y;
        std::memcpy(&x, a + n, 8);
        std::memcpy(&y, b + n, 8);
        if (x != y) {
            if constexpr (std::endian::native == std::endian::little)
                return n + static_cast<std::size_t>(std::countr_zero(x ^ y)) / 8;
            else
                return n + static_cast<std::size_t>(std::countl_zero(x ^ y)) / 8;
        }
        n += 8;
    }
    while (n < limit && a[n] == b[n]) ++n;
    return n;
}

// Positions are stored as Pos; the empty mark is Pos's largest value, which is
// never "before i", so it ends a chain by the ordinary test.
template <class Pos>
void deflate_body(const std::uint8_t* in, std::size_t n, BitWriter& bits) {
    constexpr Pos EMPTY = std::numeric_limits<Pos>::max();
    std::vector<Pos> head(HASH_SIZE, EMPTY);
    std::vector<Pos> prev(WINDOW, EMPTY);

    auto insert = [&](std::size_t p) {
        if (p + 3 > n) return;
        const std::uint32_t h = hash3(in + p);
        prev[p & (WINDOW - 1)] = head[h];
        head[h] = static_cast<Pos>(p);
    };

    std::size_t i = 0;
    while (i < n) {
        if (i + 3 > n) {
            const Code c = FIXED.literal[in[i]];
            bits.put(c.bits, c.len);
            insert(i);
            ++i;
            continue;
        }
        const std::size_t max_len = std::min(MAX_MATCH, n - i);
        std::size_t best = 0, best_dist = 0;
        std::size_t cand = head[hash3(in + i)];
        for (int examined = 0; examined < MAX_CANDIDATES && cand < i && i - cand <= WINDOW; ++examined) {
            const std::size_t k = std::min(best, max_len - 1);
            if (in[cand + k] == in[i + k]) {
                const std::size_t len = match_length(in + cand, in + i, max_len);
                if (len > best) {
                    best = len;
                    best_dist = i - cand;
                    if (len == max_len) break;
                }
            }
            cand = prev[cand & (WINDOW - 1)];
        }
        if (best >= 3) {
            const Code lc = FIXED.length[best];
            bits.put(lc.bits, lc.len);
            const Code dc = distance_code(static_cast<std::uint32_t>(best_dist));
            bits.put(dc.bits, dc.len);
            for (std::size_t p = i; p < i + best; ++p) insert(p);
            i += best;
        } else {
            const Code c = FIXED.literal[in[i]];
            bits.put(c.bits, c.len);
            insert(i);
            ++i;
        }
    }
}

void put_be32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v >> 24));
    out.push_back(static_cast<std::uint8_t>(v >> 16));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
    out.push_back(static_cast<std::uint8_t>(v));
}

void deflate_into(std::span<const std::uint8_t> bytes, std::vector<std::uint8_t>& out) {
    BitWriter bits(out);
    bits.put(1, 1);  // BFINAL
    bits.put(1, 2);  // BTYPE 01: fixed Huffman codes
    // 32-bit positions halve the tables' footprint; they cover every input
    // short of 4 GiB, and larger ones keep exact positions in 64 bits.
    if (bytes.size() < std::numeric_limits<std::uint32_t>::max())
        deflate_body<std::uint32_t>(bytes.data(), bytes.size(), bits);
    else
        deflate_body<std::uint64_t>(bytes.data(), bytes.size(), bits);
    const Code eob = FIXED.literal[256];
    bits.put(eob.bits, eob.len);
    bits.finish();
}

void put_chunk(std::vector<std::uint8_t>& out, const std::uint8_t (&type)[4], std::span<const std::uint8_t> data) {
    put_be32(out, static_cast<std::uint32_t>(data.size()));
    const std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    put_be32(out, crc32(std::span<const std::uint8_t>(out).subspan(start)));
}

[[noreturn]] void bad_buffer() { throw std::logic_error("png: pixel buffer size"); }

}  // namespace

std::vector<std::uint8_t> deflate_fixed(std::span<const std::uint8_t> bytes) {
    std::vector<std::uint8_t> out;
    out.reserve(bytes.size() / 2 + 16);
    deflate_into(bytes, out);
    return out;
}

std::vector<std::uint8_t> zlib_compress(std::span<const std::uint8_t> bytes) {
    std::vector<std::uint8_t> out;
    out.reserve(bytes.size() / 2 + 16 + 6);
    out.push_back(0x78);  // deflate, 32 KiB window
    out.push_back(0x01);  // level field 0, no dictionary, header check bits
    deflate_into(bytes, out);
    put_be32(out, adler32(bytes));
    return out;
}

std::vector<std::uint8_t> encode_png(std::uint32_t width, std::uint32_t height, std::uint8_t colour_type,
                                     std::uint32_t bytes_per_pixel, std::span<const std::uint8_t> pixels,
                                     std::span<const PngChunk> extra) {
    // Every caller sizes the buffer from the same width and height, so a
    // mismatch (or a product too large to represent) is a bug, not bad input.
    std::size_t row = 0, expected = 0, filtered_len = 0;
    if (width == 0 || height == 0 || bytes_per_pixel == 0 ||
        __builtin_mul_overflow(std::size_t{width}, std::size_t{bytes_per_pixel}, &row) ||
        __builtin_mul_overflow(row, std::size_t{height}, &expected) || pixels.size() != expected ||
        __builtin_add_overflow(expected, std::size_t{height}, &filtered_len))
        bad_buffer();

    std::vector<std::uint8_t> filtered(filtered_len);
    for (std::size_t y = 0; y < height; ++y) {
        std::uint8_t* dst = filtered.data() + y * (row + 1);
        dst[0] = 0;  // filter type None
        std::memcpy(dst + 1, pixels.data() + y * row, row);
    }
    const std::vector<std::uint8_t> idat = zlib_compress(filtered);
    filtered = {};

    std::vector<std::uint8_t> out;
    std::size_t extra_len = 0;
    for (const PngChunk& c : extra) extra_len += 12 + c.data.size();
    out.reserve(8 + 25 + extra_len + 12 + idat.size() + 12);
    static constexpr std::uint8_t SIGNATURE[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    out.insert(out.end(), SIGNATURE, SIGNATURE + 8);

    std::vector<std::uint8_t> ihdr;
    put_be32(ihdr, width);
    put_be32(ihdr, height);
    ihdr.insert(ihdr.end(), {8, colour_type, 0, 0, 0});  // depth, colour, compression, filter, interlace
    put_chunk(out, {'I', 'H', 'D', 'R'}, ihdr);
    for (const PngChunk& c : extra) {
        const std::uint8_t type[4] = {c.type[0], c.type[1], c.type[2], c.type[3]};
        put_chunk(out, type, c.data);
    }
    put_chunk(out, {'I', 'D', 'A', 'T'}, idat);
    put_chunk(out, {'I', 'E', 'N', 'D'}, {});
    return out;
}

std::vector<std::uint8_t> write_png(std::uint32_t width, std::uint32_t height, std::span<const std::uint8_t> rgba) {
    return encode_png(width, height, 6, 4, rgba, {});
}

}  // namespace gw
