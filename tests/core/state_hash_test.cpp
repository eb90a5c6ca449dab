#include "core/state_hash.hpp"

#include <bit>
#include <cstdint>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "support/state_hash_kit.hpp"

namespace gw {
namespace {

TEST(StateHash, FollowsTheFnv1a64Vectors) {
    StateHash h;
    EXPECT_EQ(h.value(), 0xCBF29CE484222325u);
    h.u8(static_cast<std::uint8_t>('a'));
    EXPECT_EQ(h.value(), 0xAF63DC4C8601EC8Cu);
    h.reset();
    h.count(16);
    EXPECT_EQ(h.value(), 0x987468C2D70EDBD5u);  // the state after step 1's count

    // Each word is its bytes, least significant first.
    StateHash words, bytes;
    words.u32(0x64636261);
    bytes.add_text("abcd");
    EXPECT_EQ(words.value(), bytes.value());
    words.reset();
    words.u64(0x0807060504030201u);
    bytes.reset();
    for (std::uint8_t b = 1; b <= 8; ++b) bytes.u8(b);
    EXPECT_EQ(words.value(), bytes.value());

    // A one-byte code is four bytes; a point is count 3 and three words.
    StateHash code, widened;
    code.code(0x7F);
    widened.u32(0x7F);
    EXPECT_EQ(code.value(), widened.value());
    StateHash point, spelled;
    point.point({1, 2, 3});
    spelled.u64(3);
    spelled.u32(1);
    spelled.u32(2);
    spelled.u32(3);
    EXPECT_EQ(point.value(), spelled.value());
}

// Counts and codes take their zero high bytes as one product; each must still
// be its bytes, one by one, on either side of the one-byte range.
TEST(StateHash, CountsAndCodesAreTheirBytes) {
    for (const std::uint64_t n : {std::uint64_t{0}, std::uint64_t{3}, std::uint64_t{0xFF}, std::uint64_t{0x100},
                                  std::uint64_t{0x1234}, std::numeric_limits<std::uint64_t>::max()}) {
        StateHash counted, bytes;
        counted.u8(0x5A);
        bytes.u8(0x5A);
        counted.count(n);
        for (std::size_t k = 0; k < 8; ++k) bytes.u8(static_cast<std::uint8_t>(n >> (8 * k)));
        EXPECT_EQ(counted.value(), bytes.value()) << n;
        EXPECT_EQ(counted.fed(), bytes.fed()) << n;
    }
    for (const std::uint8_t c : {std::uint8_t{0}, std::uint8_t{1}, std::uint8_t{0xFF}}) {
        StateHash code, bytes;
        code.code(c);
        code.code(c);
        for (int k = 0; k < 2; ++k) bytes.add_bytes(std::vector<std::uint8_t>{c, 0, 0, 0});
        EXPECT_EQ(code.value(), bytes.value()) << int{c};
        EXPECT_EQ(code.fed(), bytes.fed()) << int{c};
    }
}

TEST(StateHash, HashesTheMatchStateAsTheIndependentEncoderWritesIt) {
    const MpStateHashInput filled = test::filled_state_hash_input();
    EXPECT_EQ(state_hash(filled), test::plain_fnv1a(test::state_hash_bytes(filled)));
    // A fresh state: absent optionals, empty lists, every value zero.
    const MpStateHashInput fresh;
    EXPECT_EQ(state_hash(fresh), test::plain_fnv1a(test::state_hash_bytes(fresh)));
    // Step 10: without the word, its point is not fed even when one is held.
    MpStateHashInput no_marker = filled;
    no_marker.marker.reset();
    MpStateHashInput no_marker_point = no_marker;
    no_marker_point.marker_point.reset();
    EXPECT_EQ(state_hash(no_marker), state_hash(no_marker_point));
    EXPECT_EQ(state_hash(no_marker), test::plain_fnv1a(test::state_hash_bytes(no_marker)));
    // The freeze: these two values are compared between peers and builds.
    EXPECT_EQ(state_hash(fresh), 0x9D0921A2E5184DE7u);
    EXPECT_EQ(state_hash(filled), 0x6D404C892BEA4E96u);
}

TEST(StateHash, SeesContentsNotCapacityAndEveryBitOfAFloat) {
    const MpStateHashInput filled = test::filled_state_hash_input(2);
    const std::uint64_t base = state_hash(filled);

    MpStateHashInput roomy = filled;
    roomy.messages.reserve(roomy.messages.size() + 100);
    for (auto& list : roomy.form_c_lists) list.reserve(64);
    roomy.tracks.shrink_to_fit();
    EXPECT_EQ(state_hash(roomy), base);

    MpStateHashInput longer = filled;
    longer.form_c_lists[5].push_back(HashFormC{});
    EXPECT_NE(state_hash(longer), base);

    const auto with_limit = [&](float limit) {
        MpStateHashInput s = filled;
        s.team_values[4] = std::bit_cast<std::uint32_t>(limit);
        return state_hash(s);
    };
    EXPECT_NE(with_limit(0.0f), with_limit(-0.0f));
    EXPECT_NE(with_limit(std::bit_cast<float>(0x7FC00000u)), with_limit(std::bit_cast<float>(0x7FC00001u)));

    // An absent optional record is exactly one zero byte.
    StateHash absent, zero;
    state_hash_form_a(absent, std::nullopt);
    zero.u8(0);
    EXPECT_EQ(absent.value(), zero.value());
    MpStateHashInput without = filled;
    without.form_a_four[2].reset();
    std::vector<std::uint8_t> with_bytes = test::state_hash_bytes(filled);
    std::vector<std::uint8_t> without_bytes = test::state_hash_bytes(without);
    EXPECT_EQ(with_bytes.size() - without_bytes.size(), 1u + 3 * 20 + 4 - 1);
    EXPECT_EQ(state_hash(without), test::plain_fnv1a(without_bytes));
}

}  // namespace
}  // namespace gw
