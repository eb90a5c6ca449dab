/*
 * Feeds AiPath::parse_block payloads made by the support writer and compares the records, then the
 * exact error text for damaged payloads. Parsing checks sizes but not link targets: a link to a
 * node that does not exist is kept in the path. node_links works later on a filled AiPath, and
 * that is where such ends are dropped.
 */
#include "formats/level/aipath.hpp"

#include <gtest/gtest.h>

#include "support/level/level_records.hpp"

namespace gw {
namespace {

TEST(AiPaths, ReadBothLayouts) {
    test::AiPathSpec wide;
    wide.name = std::string(128, 'N');  // no zero byte: all 128 characters stay
    wide.words = {1, 2, 3, 4, 5, 6, 7, 8};
    wide.extra = {0xAA, 0xBB, 0xCC};
    // This path's nodes carry ten values and the next path's carry two, in one block, so the value
    // count has to be chosen per path.
    wide.nodes = {{{10, 11, 12, 13, 14, 15, 16, 17, 18, 19}, {1, 2, 3}}, {{20}, {4, 5, 6}}};
    wide.links = {{0, 1}};
    test::AiPathSpec narrow;
    narrow.name = "patrol";
    narrow.flags = 0x80000001;
    narrow.nodes = {{{7, 8}, {-1, 0, 1}}};
    // Node 9 does not exist here, yet both links must survive parsing.
    narrow.links = {{0, 0}, {0, 9}};
    auto paths = AiPath::parse_block(test::ai_paths_payload({wide, narrow}));
    ASSERT_TRUE(paths.has_value()) << paths.error().message();
    ASSERT_EQ(paths->size(), 2u);
    const AiPath& a = (*paths)[0];
    EXPECT_EQ(a.name, std::string(128, 'N'));
    EXPECT_EQ(a.words[7], 8u);
    EXPECT_EQ(a.extra, (std::vector<std::uint8_t>{0xAA, 0xBB, 0xCC}));
    ASSERT_EQ(a.nodes.size(), 2u);
    EXPECT_EQ(a.nodes[0].values, (std::vector<std::uint32_t>{10, 11, 12, 13, 14, 15, 16, 17, 18, 19}));
    EXPECT_EQ(a.nodes[1].position, (std::array<float, 3>{4, 5, 6}));
    EXPECT_EQ(a.links, (std::vector<std::pair<std::uint16_t, std::uint16_t>>{{0, 1}}));
    const AiPath& b = (*paths)[1];
    EXPECT_EQ(b.name, "patrol");
    EXPECT_EQ(b.flags, 0x80000001u);
    EXPECT_EQ(b.nodes[0].values, (std::vector<std::uint32_t>{7, 8}));
    EXPECT_EQ(b.nodes[0].position, (std::array<float, 3>{-1, 0, 1}));
    EXPECT_EQ(b.links.size(), 2u);
}

TEST(AiPaths, NodeLinksListEachLinkOnceAndSkipMissingNodes) {
    AiPath p;
    p.nodes.resize(5);
    p.links = {{0, 1}, {3, 3}, {1, 9}, {2, 1}};
    const auto lists = AiPath::node_links(p);
    // The lists hold link indices, not neighbouring nodes. Link 1 joins node 3 to itself and is
    // listed once; link 2 reaches node 1 but its other end, 9, is skipped; node 4 has no links and
    // keeps an empty list.
    const std::vector<std::vector<std::uint16_t>> want{{0}, {0, 2, 3}, {3}, {1}, {}};
    EXPECT_EQ(lists, want);
}

TEST(AiPaths, ReportFailuresInOrder) {
    test::AiPathSpec path;
    path.name = "p";
    path.extra = {1, 2};
    path.nodes = {{{1}, {0, 0, 0}}};
    path.links = {{0, 0}};
    const auto good = test::ai_paths_payload({path});  // 8 + 172 + 2 + 64 + 4 + 16 = 266 bytes
    ASSERT_EQ(good.size(), 266u);
    auto trailing = test::ai_paths_payload({});
    trailing.push_back(0);
    // Overwrites one little-endian 32-bit count in a copy, leaving the good payload intact for the
    // other rows. With the path starting at 8, the node count is at 172, the extra size at 176 and
    // the link count at 246.
    auto patched = [&](std::size_t at, std::uint32_t value) {
        auto b = good;
        for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
        return b;
    };
    struct Row { const char* name; std::vector<std::uint8_t> bytes; std::string message; };
    // Offsets in the messages show where parsing stopped. A path count of 2 consumes the only
    // path, then fails on a second name at 266 (0x10a). The links row asks for 0x10000000 links of
    // 16 bytes, which needs more than 32 bits, so the size must not wrap to zero.
    const Row rows[] = {
        {"short header", {8, 0, 0}, "read out of bounds for u32 at 0x0 (+0x4) in a 0x3-byte buffer"},
        {"version", test::ai_paths_payload({}, 7), "AI path version 7"},
        {"trailing byte", trailing, "AI path block: 8 of 9 bytes used"},
        {"name", std::vector<std::uint8_t>(good.begin(), good.begin() + 100),
         "read out of bounds for AI path name at 0x8 (+0x80) in a 0x64-byte buffer"},
        {"extra", patched(8 + 168, 1000), "read out of bounds for AI path extra at 0xb4 (+0x3e8) in a 0x10a-byte buffer"},
        {"nodes", patched(8 + 164, 3), "read out of bounds for AI path nodes at 0xb6 (+0xc0) in a 0x10a-byte buffer"},
        {"links", patched(8 + 174 + 64, 0x10000000),
         "read out of bounds for AI path links at 0xfa (+0x100000000) in a 0x10a-byte buffer"},
        {"count too high", patched(4, 2), "read out of bounds for AI path name at 0x10a (+0x80) in a 0x10a-byte buffer"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto got = AiPath::parse_block(row.bytes);
        ASSERT_FALSE(got.has_value());
        EXPECT_EQ(got.error().message(), row.message);
    }
    EXPECT_TRUE(AiPath::parse_block(test::ai_paths_payload({})).value().empty());
}

}  // namespace
}  // namespace gw
