/*
 * Runs SHA-1, SHA-256 and SHA-512 against fixed digests, against their own streaming form and
 * against the command-line programs. The one-shot functions go through small hex helpers, so a
 * failure prints readable text. Streaming tests feed the same message in pieces to Sha1 or Sha512
 * and expect the one-shot digest, which exposes mistakes in carrying a partly filled block from
 * one update to the next. Random splits and contents come from fixed seeds, so a failure can be
 * repeated.
 */
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "core/sha1.hpp"
#include "core/sha256.hpp"
#include "core/sha512.hpp"
#include "support/bytes.hpp"
#include "support/temp_dir.hpp"

namespace gw {
namespace {

using test::bytes_of;

std::string sha1_hex(std::span<const std::uint8_t> b) { return to_hex(sha1(b)); }
std::string sha256_hex(std::span<const std::uint8_t> b) { return to_hex(sha256(b)); }
std::string sha512_hex(std::span<const std::uint8_t> b) { return to_hex(sha512(b)); }

std::string sha1_bytewise_hex(std::span<const std::uint8_t> b) {
    Sha1 s;
    for (std::size_t i = 0; i < b.size(); ++i) {
        s.update(b.subspan(i, 1));
        // An empty update between two bytes must leave the buffered block and the length as they
        // were.
        s.update({});
    }
    // finalize() is called on an rvalue: it ends the use of the hasher, so a new digest needs a
    // new object.
    return to_hex(std::move(s).finalize());
}

// Bytes whose value depends on the position, so a block taken at the wrong offset shows.
std::vector<std::uint8_t> boundary_message(std::size_t n) {
    std::vector<std::uint8_t> m(n);
    // Since 7 is odd, the values repeat only after 256 bytes, so four 64-byte blocks in a row all
    // differ.
    for (std::size_t i = 0; i < n; ++i) m[i] = static_cast<std::uint8_t>(i * 7 + 1);
    return m;
}

TEST(Digests, ReproduceThePublishedVectors) {
    struct Row { std::string_view message, sha1, sha256; };
    const Row rows[] = {
        {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d",
         "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "84983e441c3bd26ebaae4aa1f95129e5e54670f1",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709",
         "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.message);
        EXPECT_EQ(sha1_hex(bytes_of(row.message)), row.sha1);
        EXPECT_EQ(sha1_bytewise_hex(bytes_of(row.message)), row.sha1);
        EXPECT_EQ(sha256_hex(bytes_of(row.message)), row.sha256);
    }
}

// SHA-1 and SHA-256 append one marker byte and an 8-byte length. 55 + 1 + 8 = 64 just fills a
// block, while 56 pushes the length into a second one. 63, 64 and 65 then lie around the end of
// the data block itself.
TEST(Digests, PadCorrectlyAtTheBlockBoundaries) {
    struct Row { std::size_t len; std::string_view sha1, sha256; };
    const Row rows[] = {
        {55, "04bb34aef4880b625e6b1564a014abd25fc02bfe",
         "16fa57a0a3423a715d594516339f36189d6b5f93754a9714fef202616a9fabfe"},
        {56, "83b9fcb6d3e3b20f376ab989a1b6353bcc6c0f44",
         "c37b44e5f1b18554b36966f4f8e08bfbf3164c4b6c10374d12d89850892073c5"},
        {63, "ab15090e8dbe512f3733350f9623ab11f9b5165b",
         "bbba992d2c85af960fb2987a1fd05e0aa82a3db3c740dd8982a9e273b75e36a3"},
        {64, "54305ee7e4c7bc5a96afc6d1994fc52d9bcb665f",
         "66bd4633ed6f71c4ecfa4763bf7ba1c8ec7612de9aa6c0578a7b675207c71e0b"},
        {65, "5985422a25357371ebd2a7f6ecd7eebed43db42c",
         "9f7dc47107b750a1f3d35db5d9547f24ef40da5b731b9540d4f43710a154f6c9"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.len);
        const std::vector<std::uint8_t> m = boundary_message(row.len);
        EXPECT_EQ(sha1_hex(m), row.sha1);
        EXPECT_EQ(sha1_bytewise_hex(m), row.sha1);
        EXPECT_EQ(sha256_hex(m), row.sha256);
    }
}

TEST(Sha1, GivesTheSameDigestForAnySplitOfTheInput) {
    const std::vector<std::uint8_t> m = test::counting_bytes(1000, 3);
    const Sha1Digest whole = sha1(m);
    std::mt19937 rng(7);
    for (int round = 0; round < 50; ++round) {
        Sha1 s;
        std::size_t at = 0;
        while (at < m.size()) {
            // Pieces are 0 to 149 bytes long, so a single update may be empty, stay inside a
            // 64-byte block or run across several. A zero length makes no progress, and the loop
            // simply draws again.
            const std::size_t len = std::min<std::size_t>(m.size() - at, rng() % 150);
            s.update(std::span(m).subspan(at, len));
            at += len;
        }
        ASSERT_EQ(std::move(s).finalize(), whole) << "round " << round;
    }
}

// The long message has 112 bytes. With the marker byte and SHA-512's 16-byte length that makes
// 129, one more than a block, so this row also covers padding that spills over.
TEST(Sha512, ReproducesThePublishedVectorsWhole) {
    struct Row { std::string_view message, digest; };
    const Row rows[] = {
        {"abc", "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a"
                "2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f"},
        {"", "cf83e1357eefb8bdf1542850d66d8007d620e4050b5715dc83f4a921d36ce9ce"
             "47d0d13c5d85f2b0ff8318d2877eec2f63b931bd47417a81a538327af927da3e"},
        {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrst"
         "nopqrstu",
         "8e959b75dae313da8cf4f72814fc143f8f7779c6eb9f7fa17299aeadb6889018"
         "501d289e4900f7e4331b99dec4b5433ac7d329eeb6dd26545e96e55b874be909"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.message);
        EXPECT_EQ(sha512_hex(bytes_of(row.message)), row.digest);
    }
}

// 111 + 1 + 16 = 128 is the longest message whose padding fits into one block; 112 needs a second.
// Length 0 never enters the inner loop, so it checks finalize() without any update.
TEST(Sha512, GivesTheSameDigestForAnySplitOfTheInput) {
    // Lengths about the block end and the point where the length field no
    // longer fits into the last block.
    for (std::size_t len : {0u, 111u, 112u, 127u, 128u, 129u, 1000u}) {
        const std::vector<std::uint8_t> m = boundary_message(len);
        const Sha512Digest whole = sha512(m);
        std::mt19937 rng(static_cast<std::uint32_t>(len));
        for (int round = 0; round < 20; ++round) {
            Sha512 s;
            std::size_t at = 0;
            while (at < m.size()) {
                // Up to 299 bytes at once can cover two whole 128-byte blocks and leave a
                // remainder to be buffered.
                const std::size_t part = std::min<std::size_t>(m.size() - at, rng() % 300);
                s.update(std::span(m).subspan(at, part));
                at += part;
            }
            ASSERT_EQ(std::move(s).finalize(), whole) << "length " << len << ", round " << round;
        }
    }
}

TEST(ToHex, WritesLowerCaseWithoutSeparators) {
    // 0x00 and 0x0F need their leading zero digit, and the bytes from 0x80 up would show a sign
    // extension.
    const std::uint8_t b[] = {0x00, 0xAB, 0x0F, 0xF0, 0x9C};
    EXPECT_EQ(to_hex(b), "00ab0ff09c");
    EXPECT_EQ(to_hex({}), "");
}

TEST(Digests, AgreeWithTheCoreutilsProgramsOnRandomFiles) {
    if (!test::have_program("sha1sum") || !test::have_program("sha256sum") || !test::have_program("sha512sum"))
        GTEST_SKIP() << "sha1sum, sha256sum or sha512sum is not installed";
    std::mt19937 rng(2024);
    test::TempDir dir;
    // 119 is 64 + 55, the longest message whose SHA-1 and SHA-256 padding ends with the second
    // block; for SHA-512 it already needs another block. 4096 is a multiple of both block sizes,
    // so there the padding takes a block of its own.
    for (std::size_t len : {1u, 119u, 4096u, 100000u, 1234567u}) {
        SCOPED_TRACE(len);
        std::vector<std::uint8_t> m(len);
        for (auto& b : m) b = static_cast<std::uint8_t>(rng());
        const auto path = dir.write("random.bin", m);
        int status = -1;
        // The programs print the digest first and the file name after it, so the text is cut to
        // the digest's length: two hex digits per byte, 40 for the 20 bytes of SHA-1. The status
        // is checked after each run, before the next one overwrites it.
        const std::string want1 = test::run_command("sha1sum '" + path.string() + "'", &status).substr(0, 40);
        ASSERT_EQ(status, 0);
        const std::string want256 = test::run_command("sha256sum '" + path.string() + "'", &status).substr(0, 64);
        ASSERT_EQ(status, 0);
        const std::string want512 = test::run_command("sha512sum '" + path.string() + "'", &status).substr(0, 128);
        ASSERT_EQ(status, 0);
        EXPECT_EQ(sha1_hex(m), want1);
        EXPECT_EQ(sha256_hex(m), want256);
        EXPECT_EQ(sha512_hex(m), want512);
    }
}

}  // namespace
}  // namespace gw
