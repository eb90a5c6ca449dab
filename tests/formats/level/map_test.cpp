// No tool outside this project reads map block chains; the chain builder
// writes them and the tests read them back.
#include "formats/level/map.hpp"

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/le_writer.hpp"
#include "support/level/archive_builder.hpp"

namespace gw {
namespace {

// A block starts with one little-endian word: the low 24 bits are its size, counting the word
// itself, and the top byte is its kind. After the four-byte header the word 8, 0, 0, 4 gives size
// 8 and kind 4 at offset 4, which leaves four payload bytes. The next block is therefore at 12,
// where 0x1D is 29, END. The final 0x99 lies past END and must not be read as a block.
TEST(MapBlocks, SplitsAChainOfBlocksEndingWithEnd) {
    const std::vector<std::uint8_t> bytes{0, 0, 0, 0, 8, 0, 0, 4, 0xA, 0xB, 0xC, 0xD, 4, 0, 0, 0x1D, 0x99};
    auto chain = MapBlocks::parse(bytes);
    ASSERT_TRUE(chain.has_value()) << chain.error().message();
    EXPECT_EQ(chain->header, 0u);
    ASSERT_EQ(chain->blocks.size(), 2u);
    EXPECT_EQ(chain->blocks[0], (MapBlock{4, 8, 4}));
    EXPECT_EQ(chain->blocks[1], (MapBlock{12, 4, 29}));
    const Bytes payload = MapBlocks::payload(chain->blocks[0], bytes);
    EXPECT_EQ(std::vector<std::uint8_t>(payload.begin(), payload.end()), (std::vector<std::uint8_t>{0xA, 0xB, 0xC, 0xD}));
    EXPECT_TRUE(MapBlocks::payload(chain->blocks[1], bytes).empty());
}

// With header 1 a table of 32-bit entries follows the header, and a block lies at its entry plus
// 4.
TEST(MapBlocks, TakesBlockPositionsFromTheOffsetTable) {
    auto built = test::MapChainBuilder{}.with_offset_table().block(4, {1, 2, 3, 4}).end().build();
    // Table entries 12 and 8: block 0 is the block at 16, block 1 the one at 12.
    ASSERT_EQ(built.block_offsets, (std::vector<std::size_t>{12, 20}));
    // The blocks are stored in the opposite order to the table, so a parser that walked the bytes
    // in sequence would meet END first and return one block instead of two.
    std::vector<std::uint8_t> bytes{1, 0, 0, 0, 12, 0, 0, 0, 8, 0, 0, 0, 4, 0, 0, 0x1D, 8, 0, 0, 4, 1, 2, 3, 4};
    auto chain = MapBlocks::parse(bytes);
    ASSERT_TRUE(chain.has_value()) << chain.error().message();
    EXPECT_EQ(chain->header, 1u);
    ASSERT_EQ(chain->blocks.size(), 2u);
    EXPECT_EQ(chain->blocks[0], (MapBlock{16, 8, 4}));
    EXPECT_EQ(chain->blocks[1], (MapBlock{12, 4, 29}));
    // The builder's own table lists the blocks in order.
    auto ordered = MapBlocks::parse(built.bytes);
    ASSERT_TRUE(ordered.has_value());
    EXPECT_EQ(ordered->blocks[0], (MapBlock{12, 8, 4}));
}

// The limit is inclusive: 65,536 blocks pass when the last is END and fail when none is.
TEST(MapBlocks, CountsTheEndBlockTowardTheBlockLimit) {
    test::MapChainBuilder endless;
    for (int i = 0; i < 65536; ++i) endless.block(0, {});
    auto built = endless.build();
    auto missing = MapBlocks::parse(built.bytes);
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error().message(), "map: no END block within 65,536 blocks");
    // The kind is the top byte of the little-endian block word, hence + 3. Writing 29 there turns
    // the last block into END and leaves its size as it was.
    built.bytes[built.block_offsets.back() + 3] = 29;
    auto ended = MapBlocks::parse(built.bytes);
    ASSERT_TRUE(ended.has_value());
    EXPECT_EQ(ended->blocks.size(), 65536u);

    // A table whose every entry names the same block is ended by the same limit.
    test::LeWriter loop;
    loop.u32(1);
    const std::uint32_t block_at = 4 + 4 * 65536;
    // Entries count from the end of the header, so 4 is taken off to land on the single block
    // behind the table.
    for (int i = 0; i < 65536; ++i) loop.u32(block_at - 4);
    loop.u32(test::block_word(0, 4));
    auto looping = MapBlocks::parse(loop.bytes);
    ASSERT_FALSE(looping.has_value());
    EXPECT_EQ(looping.error().message(), "map: no END block within 65,536 blocks");
}

TEST(MapBlocks, ReportsEachDamagedChain) {
    struct Row {
        const char* name;
        std::vector<std::uint8_t> bytes;
        std::string message;
    };
    // Each message fixes the offset and width of the read that failed. In the last row 0xFFFFFFFE
    // + 4 must be added in more than 32 bits: wrapped, it would give 2, a position inside the
    // buffer, and the read would succeed.
    const Row rows[] = {
        {"three bytes", {0, 0, 0}, "read out of bounds for u32 at 0x0 (+0x4) in a 0x3-byte buffer"},
        {"size below four", {0, 0, 0, 0, 2, 0, 0, 0x2C}, "map: block 0x2c at 0x4 has size 2"},
        {"block past the end", {0, 0, 0, 0, 9, 0, 0, 4, 0, 0, 0, 0},
         "read out of bounds for map block at 0x4 (+0x9) in a 0xc-byte buffer"},
        {"no END and no bytes", {0, 0, 0, 0, 4, 0, 0, 4}, "read out of bounds for u32 at 0x8 (+0x4) in a 0x8-byte buffer"},
        {"table entry missing", {1, 0, 0, 0}, "read out of bounds for u32 at 0x4 (+0x4) in a 0x4-byte buffer"},
        {"table value near 2^32", {1, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF},
         "read out of bounds for u32 at 0x100000002 (+0x4) in a 0x8-byte buffer"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto chain = MapBlocks::parse(row.bytes);
        ASSERT_FALSE(chain.has_value());
        EXPECT_EQ(chain.error().message(), row.message);
    }
}

TEST(MapBlocks, IdListLeavesOutEmptySequenceIdsAndTrailingBytes) {
    // The second word is 0x06000000, a sequence id with nothing below its top byte, and is left
    // out. The last 7 is not a whole word and is dropped.
    const std::vector<std::uint8_t> payload{1, 0, 0, 6, 0, 0, 0, 6, 2, 0, 0, 6, 7};
    EXPECT_EQ(MapBlocks::id_list(payload), (std::vector<std::uint32_t>{0x06000001, 0x06000002}));
    EXPECT_TRUE(MapBlocks::id_list({}).empty());
}

}  // namespace
}  // namespace gw
