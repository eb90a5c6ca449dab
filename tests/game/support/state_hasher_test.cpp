// The golden hashes of the world tests stand on this hasher: its vectors must
// be FNV-1a 64's, and each kind of value must go in as the documented bytes.
#include "support/game/state_hasher.hpp"

#include <optional>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

namespace gw::test {
namespace {

TEST(StateHasher, GivesTheKnownFnv1a64Values) {
    struct Row {
        std::string_view text;
        std::uint64_t hash;
    };
    const Row rows[] = {
        {"", 0xCBF29CE484222325u},
        {"a", 0xAF63DC4C8601EC8Cu},
        {"foobar", 0x85944171F73967E8u},
    };
    for (const Row& row : rows) EXPECT_EQ(StateHasher{}.add_text(row.text).value(), row.hash) << row.text;
}

TEST(StateHasher, TakesEachValueAsItsLittleEndianBytes) {
    const auto bytes = [](std::initializer_list<std::uint8_t> b) {
        return StateHasher{}.add_bytes(std::vector<std::uint8_t>(b)).value();
    };
    EXPECT_EQ(StateHasher{}.add(std::uint32_t{0x64636261}).value(), StateHasher{}.add_text("abcd").value());
    EXPECT_EQ(StateHasher{}.add(std::int16_t{-2}).value(), bytes({0xFE, 0xFF}));
    EXPECT_EQ(StateHasher{}.add(true).value(), bytes({1}));
    EXPECT_EQ(StateHasher{}.add(1.0f).value(), bytes({0x00, 0x00, 0x80, 0x3F}));
    EXPECT_EQ(StateHasher{}.add(-2.0).value(), bytes({0, 0, 0, 0, 0, 0, 0x00, 0xC0}));
    EXPECT_NE(StateHasher{}.add(0.0f).value(), StateHasher{}.add(-0.0f).value());
    EXPECT_EQ(StateHasher{}.add(Vec3{1, 2, 3}).value(), StateHasher{}.add(1.0f).add(2.0f).add(3.0f).value());
    // Vectors and spans lead with their length, so [[a], []] and [[], [a]] differ.
    EXPECT_EQ(StateHasher{}.add(std::vector<std::uint8_t>{7}).value(), bytes({1, 0, 0, 0, 0, 0, 0, 0, 7}));
    using Nested = std::vector<std::vector<std::uint8_t>>;
    EXPECT_NE(StateHasher{}.add(Nested{{1}, {}}).value(), StateHasher{}.add(Nested{{}, {1}}).value());
    EXPECT_EQ(StateHasher{}.add(std::optional<std::uint8_t>{}).value(), bytes({0}));
    EXPECT_EQ(StateHasher{}.add(std::optional<std::uint8_t>{9}).value(), bytes({1, 9}));
}

}  // namespace
}  // namespace gw::test
