#include "render/woman.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace gw::render {
namespace {

using WomanBytes = std::vector<std::uint8_t>;

// A second decoder, one frame byte at a time, with the stream rules written
// out plainly: what the real decoder does in blocks this does byte by byte.
struct SlowWoman {
    WomanBytes rle, pixels;
    WomanBytes frame = WomanBytes(16384, 0);
    std::size_t cursor = 0;
    std::uint32_t frame_number = 0;
    int countdown = 0;

    std::uint8_t next() {
        const std::uint8_t b = cursor < rle.size() ? rle[cursor] : 0;
        ++cursor;
        return b;
    }
    bool step() {
        if (--countdown > 0) return false;
        countdown = 2;
        std::size_t src = (frame_number % 64) * 256 + 128 - (frame_number % 128);
        std::size_t pos = 0;
        auto put = [&](bool from_source) {
            if (pos == 16384) return;
            frame[pos++] = from_source && src < pixels.size() ? pixels[src] : 0;
            ++src;
        };
        for (int run = 0; run < 100000 && pos < 16384; ++run) {
            const unsigned hi = next();
            const unsigned count = hi * 256 + next();
            if (run % 2 == 0) {
                for (unsigned i = 0; i < count; ++i) put(false);
            } else {
                for (unsigned i = 0; i < count; ++i) {
                    const unsigned length = next();
                    for (unsigned k = 0; k < length; ++k) put(i % 2 == 0);
                }
            }
        }
        if (++frame_number == 348) {
            frame_number = 0;
            cursor = 0;
        }
        return true;
    }
};

WomanBytes woman_pixels(std::size_t n) {
    WomanBytes b(n);
    for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(i * 7 + 3);
    return b;
}

TEST(Woman, DecodesLikeAByteAtATimeDecoderOverRandomStreams) {
    for (std::uint32_t seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 rng(seed);
        // Short zero runs and groups of small lengths, so frames fill partly,
        // exactly or overflow; some streams end mid-run.
        WomanBytes rle;
        const std::size_t runs = rng() % 400;
        for (std::size_t r = 0; r < runs; ++r) {
            if (r % 2 == 0) {
                const auto count = static_cast<unsigned>(rng() % 8 == 0 ? rng() % 20000 : rng() % 300);
                rle.push_back(static_cast<std::uint8_t>(count >> 8));
                rle.push_back(static_cast<std::uint8_t>(count));
            } else {
                const auto group = static_cast<unsigned>(rng() % 12);
                rle.push_back(0);
                rle.push_back(static_cast<std::uint8_t>(group));
                for (unsigned i = 0; i < group; ++i) rle.push_back(static_cast<std::uint8_t>(rng()));
            }
        }
        if (seed % 3 == 0 && !rle.empty()) rle.resize(rng() % rle.size());
        const WomanBytes pixels = woman_pixels(seed % 2 ? 16384 + 128 : rng() % 9000);
        Woman woman = Woman::create(rle, pixels, {});
        SlowWoman slow{.rle = rle, .pixels = pixels};
        for (int call = 0; call < 30; ++call) {
            ASSERT_EQ(woman.step(), slow.step()) << call;
            ASSERT_EQ(woman.cursor(), slow.cursor) << call;
            ASSERT_EQ(woman.frame_number(), slow.frame_number) << call;
            ASSERT_TRUE(std::equal(slow.frame.begin(), slow.frame.end(), woman.frame().begin())) << call;
        }
    }
}

TEST(Woman, EndsFramesAtTheFrameOrTheRunLimit) {
    struct Row {
        const char* name;
        WomanBytes rle;
        std::size_t cursor;         // after the first frame
        std::vector<std::pair<std::size_t, std::uint8_t>> bytes;  // frame position, value
    };
    const WomanBytes pixels = woman_pixels(16384 + 256);
    const Row rows[] = {
        // Every run reads two zero bytes; the run limit ends the frame.
        {"empty stream", {0, 0}, 200000, {{0, 0}, {16383, 0}}},
        {"long zero run", {0x4E, 0x20, 0xAA, 0xBB}, 2, {{16383, 0}}},
        // Copy 4, gap 2, copy 4: the source advances under the gap.
        {"copy group", {0, 1, 0, 3, 4, 2, 4, 0x3F, 0xF5},
         9, {{1, pixels[129]}, {4, pixels[132]}, {5, 0}, {6, 0}, {7, pixels[135]}, {10, pixels[138]}, {11, 0}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Woman woman = Woman::create(row.rle, pixels, {});
        ASSERT_TRUE(woman.step());
        EXPECT_EQ(woman.cursor(), row.cursor);
        for (const auto& [at, value] : row.bytes) EXPECT_EQ(woman.frame()[at], value) << at;
    }
}

TEST(Woman, AFrameTheRunLimitEndsKeepsTheShownBytesPastItsEnd) {
    // Frame 0 copies 255 source bytes and zeros the rest; frame 1 writes five
    // zeros and three source bytes, then the stream ends and the run limit
    // stops it: from byte 8 on, frame 0 still shows, even right behind the
    // last run, where a decoder writing whole blocks would spill.
    const WomanBytes pixels = woman_pixels(64 * 256 + 256);
    Woman woman = Woman::create({0, 0, 0, 1, 255, 0x3F, 0x01, 0, 5, 0, 1, 3}, pixels, {});
    ASSERT_TRUE(woman.step());
    ASSERT_FALSE(woman.step());
    ASSERT_TRUE(woman.step());
    const std::size_t second = 256 - 1 + 128;  // frame 1's source start
    for (std::size_t at = 0; at < 5; ++at) EXPECT_EQ(woman.frame()[at], 0) << at;
    for (std::size_t at = 5; at < 8; ++at) EXPECT_EQ(woman.frame()[at], pixels[second + at]) << at;
    for (std::size_t at = 8; at < 255; ++at) EXPECT_EQ(woman.frame()[at], pixels[128 + at]) << at;
    EXPECT_EQ(woman.frame()[255], 0);
}

TEST(Woman, DecodesEverySecondCallAndLoopsAfter348Frames) {
    // One frame: a zero run of 0, a group copying 128 bytes, then a zero run
    // filling the rest; the stream repeats for every frame.
    WomanBytes frame_code = {0, 0, 0, 1, 128, 0x3F, 0x80};
    WomanBytes rle;
    for (int i = 0; i < 348; ++i) rle.insert(rle.end(), frame_code.begin(), frame_code.end());
    rle.push_back(0xEE);  // never read: the loop restarts the stream
    const WomanBytes pixels = woman_pixels(64 * 256 + 256);
    Woman woman = Woman::create(rle, pixels, {});
    std::vector<bool> decoded;
    for (int call = 0; call < 6; ++call) decoded.push_back(woman.step());
    EXPECT_EQ(decoded, (std::vector<bool>{true, false, true, false, true, false}));
    EXPECT_EQ(woman.frame()[0], pixels[2 * 256 - 2 + 128]);  // the third frame, number 2
    while (woman.frame_number() != 0) woman.step();
    EXPECT_EQ(woman.cursor(), 0u);
    while (!woman.step()) {}
    EXPECT_EQ(woman.frame()[0], pixels[128]);
    EXPECT_EQ(woman.cursor(), frame_code.size());
}

TEST(Woman, GivesZerosForIndicesPastThePalette) {
    std::vector<std::array<std::uint8_t, 4>> palette(16);
    for (std::size_t i = 0; i < 16; ++i) palette[i] = {std::uint8_t(i), 0x20, 0x30, std::uint8_t(0x80 + i)};
    WomanBytes pixels(16384 + 128);
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>((i - 128) % 20);
    // Copy 200 source bytes, then a run of zeros fills the frame.
    Woman woman = Woman::create({0, 0, 0, 1, 200, 0x3F, 0xFF}, pixels, palette);
    ASSERT_TRUE(woman.step());
    const WomanBytes rgba = woman.to_rgba();
    ASSERT_EQ(rgba.size(), 65536u);
    for (std::size_t i = 0; i < 20; ++i) {
        SCOPED_TRACE(i);
        const WomanBytes got(rgba.begin() + static_cast<std::ptrdiff_t>(i * 4), rgba.begin() + static_cast<std::ptrdiff_t>(i * 4 + 4));
        const WomanBytes want = i < 16 ? WomanBytes(palette[i].begin(), palette[i].end()) : WomanBytes(4, 0);
        EXPECT_EQ(got, want);
    }
    // Frame byte 0 past the copy is palette entry 0.
    EXPECT_EQ(rgba[300 * 4 + 3], 0x80);
}

}  // namespace
}  // namespace gw::render
