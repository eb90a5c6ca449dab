// Graphics packets: DMA chains, VIF codes and GIF tags replayed into vertex
// batches. No tool outside this project reads PS2_GFX blocks; every block is
// written by the graphics builder and read back.
#include "formats/model/ps2gfx.hpp"

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "support/expect.hpp"
#include "support/le_writer.hpp"
#include "support/model/gfx_builder.hpp"

namespace gw {
namespace {

using test::DmaChain;
using test::GfxBlockBuilder;
using test::TestVertex;
using test::VifList;

namespace vif = test::vif;

// Only x and the flag vary between vertices; the other attributes are the fixed ones of
// sample_vertex.
TestVertex vertex(float x, std::int32_t flag = 0) { return test::sample_vertex(x, flag); }

// Builds a block whose single box points at the given chain, so chain errors carry the prefix "box
// 0" and the tags are found in tag_offsets[0]. With skinned set, the block also gets skin info,
// without which parse rejects a REF that carries VIF codes.
test::BuiltGfx one_chain(DmaChain chain, bool skinned = false) {
    GfxBlockBuilder b;
    b.box(b.chain(std::move(chain)), {1, 2, 3, 4, 5, 6});
    if (skinned) b.skin({7, 8});
    return b.build();
}

// The block's first error, or "(no error)".
std::string parse_error(const std::vector<std::uint8_t>& block) { return test::error_of(Ps2Gfx::parse(block)); }

TEST(Ps2Gfx, ReadsABlockWithoutGraphicsOrTooShort) {
    std::vector<std::uint8_t> empty{0, 0, 0, 45, 16, 0, 0, 0};
    auto gfx = Ps2Gfx::parse(empty);
    ASSERT_TRUE(gfx.has_value());
    EXPECT_TRUE(gfx->boxes.empty());
    EXPECT_TRUE(gfx->packets.empty());
    EXPECT_EQ(gfx->skin_info, 0u);
    // Seven bytes remain, while the second word needs bytes 4 to 7.
    empty.pop_back();
    EXPECT_EQ(parse_error(empty), "read out of bounds for u32 at 0x4 (+0x4) in a 0x7-byte buffer");
}

TEST(Ps2Gfx, ReplaysOneBatchFromAChainOfCntAndRet) {
    const auto built = one_chain(DmaChain{}.batch(0, {vertex(1.5f)}).ret());
    auto gfx = Ps2Gfx::parse(built.bytes);
    ASSERT_TRUE(gfx.has_value()) << gfx.error().message();
    ASSERT_EQ(gfx->boxes.size(), 1u);
    EXPECT_EQ(gfx->boxes[0].bounds, (std::array<float, 6>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(gfx->boxes[0].chain, built.chain_offsets[0]);
    ASSERT_EQ(gfx->packets.size(), 1u);
    const GfxPacket& packet = gfx->packets[0];
    EXPECT_EQ(packet.plain_kicks, 0u);
    ASSERT_EQ(packet.batches.size(), 1u);
    const GfxBatch& batch = packet.batches[0];
    EXPECT_EQ(batch.nloop, 1);
    EXPECT_EQ(batch.prim, 4);
    EXPECT_EQ(batch.eop, 1);
    EXPECT_EQ(batch.regs_high, 0);
    EXPECT_EQ(batch.skinned, 0);
    // The chain writes no GS registers, so these three are the values that replay starts a packet
    // with.
    EXPECT_EQ(batch.alpha, 0x44u);
    EXPECT_EQ(batch.test, 0x5001Bu);
    EXPECT_EQ(batch.zbuf, 0x31000000u);
    EXPECT_FALSE(batch.last_ref.has_value());
    ASSERT_EQ(batch.vertices.size(), 1u);
    const GfxVertex& v = batch.vertices[0];
    EXPECT_EQ(v.position, (std::array<float, 3>{1.5f, -2.0f, 3.0f}));
    EXPECT_EQ(v.uv, (std::array<float, 2>{0.25f, 0.75f}));
    EXPECT_EQ(v.colour, (std::array<std::uint8_t, 4>{10, 20, 30, 128}));
    EXPECT_EQ(v.normal, (std::array<std::int8_t, 3>{1, -2, 3}));
    EXPECT_EQ(v.flag, 0);
    // The vertex is not skinned, yet its weight and bone hold defined values: the bit pattern
    // 0x3f800000 is exactly 1.0f.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(v.weight), 0x3f800000u);
    EXPECT_EQ(v.bone_a, 0);
}

TEST(Ps2Gfx, GivesPacketsOnlyToBoxesWithAChainAndKeepsTheirIndex) {
    GfxBlockBuilder b;
    const std::size_t c = b.chain(DmaChain{}.batch(0, {vertex(1), vertex(2), vertex(3, -1)}).ret());
    // The box without a chain comes first, so the only packet sits at index 0 while its box is 1.
    // The two lists cannot be indexed alike.
    b.box_without_chain().box(c).extra(0x1234);
    auto gfx = Ps2Gfx::parse(b.build().bytes);
    ASSERT_TRUE(gfx.has_value()) << gfx.error().message();
    EXPECT_EQ(gfx->boxes.size(), 2u);
    ASSERT_EQ(gfx->packets.size(), 1u);
    EXPECT_EQ(gfx->packets[0].box, 1u);
    EXPECT_EQ(gfx->extra, 0x1234u);
    EXPECT_EQ(gfx->packets[0].batches[0].vertices[2].flag, -1);
}

TEST(Ps2Gfx, CountsAKickWithoutVerticesAsPlain) {
    // The GIF tag quadword alone: the next quadword is never written.
    test::GifTag tag;
    tag.nloop = 3;
    // NLOOP announces three vertices, but a tag with nothing after it is no error: the kick is
    // only counted. Once quadword 1 is written, missing data does become an error, as
    // HidesDataOfAnEarlierBatchFromTheNext shows.
    const auto built = one_chain(DmaChain{}.cnt(VifList{}.gif_tag(0, tag).mscal()).batch(0, {vertex(1)}).ret());
    auto gfx = Ps2Gfx::parse(built.bytes);
    ASSERT_TRUE(gfx.has_value()) << gfx.error().message();
    EXPECT_EQ(gfx->packets[0].plain_kicks, 1u);
    EXPECT_EQ(gfx->packets[0].batches.size(), 1u);
}

TEST(Ps2Gfx, AppliesRegisterWritesAndPlainRefsToLaterBatches) {
    // A plain REF whose address lies far outside the block is never followed.
    const auto built =
        one_chain(DmaChain{}
                      .batch(0, {vertex(1)})
                      .ref(0x7FFFFFF0, 40)
                      .cnt(VifList{}.direct_ad({{test::gs::ALPHA_1, 0x80}, {0x3F, 9}, {test::gs::ZBUF_1, 0x1}}))
                      .batch(0, {vertex(2)})
                      .ret());
    auto gfx = Ps2Gfx::parse(built.bytes);
    ASSERT_TRUE(gfx.has_value()) << gfx.error().message();
    const GfxPacket& packet = gfx->packets[0];
    ASSERT_EQ(packet.batches.size(), 2u);
    EXPECT_EQ(packet.batches[0].alpha, 0x44u);
    // A batch holds the state as it stood at its own kick, not the chain's final state, and the
    // REF comes only after batch 0.
    EXPECT_FALSE(packet.batches[0].last_ref.has_value());
    EXPECT_EQ(packet.batches[1].alpha, 0x80u);
    EXPECT_EQ(packet.batches[1].test, 0x5001Bu);
    EXPECT_EQ(packet.batches[1].zbuf, 0x1u);
    EXPECT_EQ(packet.batches[1].last_ref, 0x7FFFFFF0u);
    // Writes to registers outside the tracked state are recorded too, in chain order: 0x3F is kept
    // as entry 1 but changes none of alpha, test and zbuf.
    ASSERT_EQ(packet.reg_writes.size(), 3u);
    EXPECT_EQ(packet.reg_writes[1].reg, 0x3F);
    EXPECT_EQ(packet.reg_writes[1].value, 9u);
    // The number is that of the batch the write precedes: one batch was finished when it was made.
    EXPECT_EQ(packet.reg_writes[1].batch, 1u);
}

TEST(Ps2Gfx, DecodesSkinnedVerticesFromSkinRefData) {
    // Builds a skinned block with one vertex. A c_x_high of 0 leaves the builder's data as it is,
    // so 0 cannot serve as a patched value.
    auto skinned = [](std::int8_t normal_x, std::int32_t c_x_high) {
        TestVertex v = vertex(4);
        v.weight = 0.5f;
        v.bone_a = 5;
        v.bone_b = 0x1234;
        v.normal = {normal_x, -4, 0};
        v.flag = 0x8000;  // skinned flags are not limited to 0 and -1
        auto chain = DmaChain{}.skinned_batch(0, {v}).ret();
        auto built = one_chain(chain, true);
        if (c_x_high != 0) {
            // Rewrite C.x of vertex 0 (quadword 3 of the skin data) with this value in bits 16 and up.
            const std::size_t c_x = built.skin_base + 2 * 16;
            // The lower half keeps bone 5 and the upper half takes the signed value: 63 gives
            // 0x003F0005 and -63 gives 0xFFC10005. The cast to unsigned turns the negative product
            // into its two's complement bits.
            test::patch_u32(built.bytes, c_x, static_cast<std::uint32_t>(c_x_high * 65536) | 5);
        }
        return built;
    };
    auto gfx = Ps2Gfx::parse(skinned(126, 0).bytes);
    ASSERT_TRUE(gfx.has_value()) << gfx.error().message();
    EXPECT_EQ(gfx->skin_bytes, (std::vector<std::uint8_t>{7, 8}));
    const GfxBatch& batch = gfx->packets[0].batches.at(0);
    EXPECT_EQ(batch.skinned, 1);
    const GfxVertex& v = batch.vertices.at(0);
    EXPECT_EQ(v.weight, 0.5f);
    EXPECT_EQ(v.bone_a, 5);
    EXPECT_EQ(v.bone_b, 0x1234);
    EXPECT_EQ(v.normal, (std::array<std::int8_t, 3>{126, -4, 0}));
    EXPECT_EQ(v.flag, 0x8000);

    struct Row {
        std::int32_t high;
        std::int8_t normal;
    };
    // The upper half is doubled and then clamped to -127..127: 63 gives 126, 64 would give 128 and
    // becomes 127, and -64 would give -128 and becomes -127. bone_a must stay 5 in each row,
    // because the lower half is read separately.
    for (const Row row : {Row{63, 126}, Row{64, 127}, Row{1000, 127}, Row{-63, -126}, Row{-64, -127}, Row{-999, -127}}) {
        SCOPED_TRACE(row.high);
        auto clamped = Ps2Gfx::parse(skinned(0, row.high).bytes);
        ASSERT_TRUE(clamped.has_value()) << clamped.error().message();
        EXPECT_EQ(clamped->packets[0].batches[0].vertices[0].normal[0], row.normal);
        EXPECT_EQ(clamped->packets[0].batches[0].vertices[0].bone_a, 5);
    }
}

TEST(Ps2Gfx, HidesDataOfAnEarlierBatchFromTheNext) {
    // Batch 2 writes only its tag and quadword 1; quadword 2 is left over from batch 1.
    test::GifTag tag;
    tag.nloop = 1;
    const auto built =
        one_chain(DmaChain{}
                      .batch(0, {vertex(1)})
                      .cnt(VifList{}.gif_tag(0, tag).unpack(vif::V3_32, 1, 1, std::vector<std::uint8_t>(12)).mscal())
                      .ret());
    // The record of written quadwords starts afresh after a kick. Without that, batch 2 would
    // silently take quadword 2 from batch 1 and yield a vertex mixed from both.
    EXPECT_EQ(parse_error(built.bytes), "box 0: batch reads VU1 qword 0x2 not written for this batch");
}

TEST(Ps2Gfx, ReportsEachBadChainInsideItsBox) {
    auto cnt = [](const VifList& list) { return DmaChain{}.cnt(list).ret(); };
    test::GifTag two_regs;
    two_regs.nloop = 1;
    two_regs.nreg = 2;
    test::GifTag short_tag;
    short_tag.nloop = 1;
    struct Row {
        const char* name;
        DmaChain chain;
        bool skinned;
        std::string message;  // "{j}" stands for the offset of the chain's tag given by `tag`
        // Index into the chain's tag_offsets; plus is a byte distance from that tag, for errors
        // reported behind it.
        std::size_t tag = 0;
        std::size_t plus = 0;
    };
    std::vector<Row> rows;
    rows.push_back({"unknown tag id", DmaChain{}.tag(0x70000000, 0), false, "box 0: DMA tag id 7 at {j}"});
    // An empty CNT is just its 16-byte tag, so the next tag is read 16 bytes on, where the block
    // ends.
    rows.push_back({"no RET", DmaChain{}.cnt(VifList{}), false,
                    "box 0: read out of bounds for u32 at {j} (+0x4) in a {len}-byte buffer", 0, 16});
    // The payload of a CNT starts with the 8 bytes in the upper half of its own tag, hence plus 8.
    // A count of 16 quadwords makes it 8 + 256 = 0x108 bytes.
    rows.push_back({"CNT past the end", DmaChain{}.tag(0x10000010, 0), false,
                    "box 0: read out of bounds for CNT payload at {j} (+0x108) in a {len}-byte buffer", 0, 8});
    rows.push_back({"REF with codes, no skin", DmaChain{}.skin_ref(VifList{}.stcycl(1, 1).nop()).ret(), false,
                    "box 0: REF at {j} carries VIF codes but the object has no skin info"});
    // The address of a skin REF counts from the skin base; with its top bit set it is negative and
    // leads to a place before the block.
    rows.push_back({"skin REF before the block", DmaChain{}.tag(0x30000001, 0x80000000, 1).ret(), true,
                    "box 0: skin REF at {j} reads before the block"});
    rows.push_back({"skin REF command", DmaChain{}.skin_ref(VifList{}.nop().mscal()).ret(), true,
                    "box 0: skin REF at {j}: unexpected VIF command 0x14"});
    rows.push_back(
        {"code list cut", cnt(VifList{}.code(vif::DIRECT, 5)), false, "box 0: VIF packet runs past end of list"});
    rows.push_back({"FLG", cnt(VifList{}.unpack(vif::V4_32, vif::FLG | 1, 1, std::vector<std::uint8_t>(16))), false,
                    "box 0: UNPACK with FLG (TOPS-relative) not supported"});
    rows.push_back({"fill mode", cnt(VifList{}.stcycl(1, 2).unpack(vif::V4_32, 0, 2, std::vector<std::uint8_t>(32))),
                    false, "box 0: STCYCL fill mode (WL > CL) not supported"});
    rows.push_back({"16-bit", cnt(VifList{}.unpack(vif::V4_16, 0, 1, std::vector<std::uint8_t>(8))), false,
                    "box 0: 16-bit UNPACK not expected in PS2_GFX"});
    rows.push_back({"V4-5", cnt(VifList{}.unpack(vif::V4_5, 0, 2, std::vector<std::uint8_t>(4))), false,
                    "box 0: V4-5 UNPACK not expected in PS2_GFX"});
    // The codes start 8 bytes into the tag and the NOP takes the first word, so STCYCL is at 12.
    // The error must name the STCYCL, not the UNPACK that depends on it.
    rows.push_back({"WL 0", cnt(VifList{}.nop().stcycl(1, 0).unpack(vif::V4_32, 0, 2, std::vector<std::uint8_t>(32))),
                    false, "box 0: vif: STCYCL with WL 0 at {j}", 0, 12});
    // VU1 memory has 1,024 quadwords, 0 to 0x3FF. The first element still fits at 1023, the second
    // would land at 0x400.
    rows.push_back({"past VU1 memory", cnt(VifList{}.unpack(vif::V4_32, 1023, 2, std::vector<std::uint8_t>(32))), false,
                    "box 0: UNPACK writes VU1 qword 0x400"});
    rows.push_back({"kick without tag", cnt(VifList{}.mscal()), false, "box 0: kick without a GIF tag header"});
    // A GIF tag serves one kick: the first uses it up, so the second finds none.
    rows.push_back({"second kick", cnt(VifList{}.batch(0, {vertex(1)}).mscal()), false,
                    "box 0: kick without a GIF tag header"});
    rows.push_back({"GIF tag with two registers", cnt(VifList{}.batch(0, {vertex(1)}, two_regs)), false,
                    "box 0: unexpected GIF tag 00008001 20020000 00000412 00000000"});
    // Vertex 0 has flag 0 and passes. Unskinned batches accept only 0 and -1, while skinned ones
    // take values such as 0x8000.
    rows.push_back({"flag neither 0 nor -1", cnt(VifList{}.batch(0, {vertex(1), vertex(2, 5)})), false,
                    "box 0: vertex 1: signed V4-8 w = 5"});
    rows.push_back({"vertex data beyond NLOOP", cnt(VifList{}.batch(0, {vertex(1), vertex(2)}, short_tag)), false,
                    "box 0: more vertex data than NLOOP 1"});
    rows.push_back({"vertex past VU1 memory", cnt(VifList{}.batch(1000, {vertex(1)})), false,
                    "box 0: batch reads VU1 qword 0x4af not written for this batch"});
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto built = one_chain(row.chain, row.skinned);
        std::string expected = row.message;
        // Offsets are known only once the block is built, so the messages carry placeholders that
        // are filled in here.
        const std::string j = fmt::format("{:#x}", built.tag_offsets[0][row.tag] + row.plus);
        if (auto at = expected.find("{j}"); at != std::string::npos) expected.replace(at, 3, j);
        if (auto at = expected.find("{len}"); at != std::string::npos)
            expected.replace(at, 5, fmt::format("{:#x}", built.bytes.size()));
        EXPECT_EQ(parse_error(built.bytes), expected);
    }
}

TEST(Ps2Gfx, ReportsBadSkinRefDataAndSkinBytes) {
    auto built = one_chain(DmaChain{}.tag(0x30000002, 0x100000, 1).ret(), true);
    EXPECT_EQ(parse_error(built.bytes),
              fmt::format("box 0: read out of bounds for skin REF data at {:#x} (+0x20) in a {:#x}-byte buffer",
                          built.skin_base + 0x100000, built.bytes.size()));

    auto list = GfxBlockBuilder{}.box_without_chain().skin({}).build();
    // The word at 12 in the skin info is the list's offset from the block start. It is moved to
    // the block's last byte, so reading the 9 succeeds and the next read, at the block's size,
    // fails.
    test::patch_u32(list.bytes, list.skin_info_at + 12, static_cast<std::uint32_t>(list.bytes.size() - 1));
    list.bytes.back() = 9;  // the list's last byte, with no 0xFF after it
    EXPECT_EQ(parse_error(list.bytes), fmt::format("read out of bounds for u8 at {:#x} (+0x1) in a {:#x}-byte buffer",
                                                   list.bytes.size(), list.bytes.size()));
}

TEST(Ps2Gfx, StopsSkinBytesAfter256) {
    auto built = one_chain(DmaChain{}.ret(), true);
    std::vector<std::uint8_t> long_list(300, 1);
    const auto at = built.bytes.size();
    // The 300 bytes hold no 0xFF and they end the block. Without the stop, reading would run past
    // the end and fail; with it, parse succeeds and keeps the first 256.
    built.bytes.insert(built.bytes.end(), long_list.begin(), long_list.end());
    test::patch_u32(built.bytes, built.skin_info_at + 12, static_cast<std::uint32_t>(at));
    auto gfx = Ps2Gfx::parse(built.bytes);
    ASSERT_TRUE(gfx.has_value()) << gfx.error().message();
    EXPECT_EQ(gfx->skin_bytes.size(), 256u);
}

TEST(Ps2Gfx, BoundsTheBoxCount) {
    GfxBlockBuilder b;
    for (int i = 0; i < 65536; ++i) b.box_without_chain();
    auto built = b.build();
    auto gfx = Ps2Gfx::parse(built.bytes);
    ASSERT_TRUE(gfx.has_value()) << gfx.error().message();
    EXPECT_EQ(gfx->boxes.size(), 65536u);
    // Only the count is changed and no box is added, so the limit has to be checked before the
    // boxes are read; otherwise the absent box could show up as a different error.
    test::patch_u32(built.bytes, built.header_at, 65537);
    EXPECT_EQ(parse_error(built.bytes), "PS2_GFX: 65537 boxes");
}

TEST(Ps2Gfx, BoundsTheTagsOfOneChain) {
    DmaChain refs;
    for (int i = 0; i < 65535; ++i) refs.ref(0);
    // 65,535 REFs and the RET make 65,536 tags, the longest chain accepted. Plain REFs are not
    // followed, so address 0 does no harm.
    auto ended = refs;
    ended.ret();
    EXPECT_EQ(parse_error(one_chain(ended).bytes), "(no error)");
    refs.ref(0).ret();
    EXPECT_EQ(parse_error(one_chain(refs).bytes), "box 0: packet has no RET within 65,536 tags");
}

TEST(Ps2Gfx, BoundsTheTagsWalkedForTheWholeBlock) {
    // Sixteen boxes walk 65,536 tags each; a seventeenth box's first tag is one too many.
    DmaChain refs;
    for (int i = 0; i < 65535; ++i) refs.ref(0);
    refs.ret();
    GfxBlockBuilder b;
    const std::size_t c = b.chain(refs);
    // The boxes share one stored chain, yet it is walked again for each box: 16 x 65,536 =
    // 1,048,576. The limit per chain alone would not bound this work.
    for (int i = 0; i < 16; ++i) b.box(c);
    auto built = b.build();
    EXPECT_EQ(parse_error(built.bytes), "(no error)");
    b.box(c);
    EXPECT_EQ(parse_error(b.build().bytes), "gfx: more than 1048576 DMA tags");
}

TEST(Ps2Gfx, BoundsTheVifDataWalkedForTheWholeBlock) {
    // One CNT carrying a DIRECT code of 1,040,000 data bytes: 1,040,008 bytes per walk,
    // so 258 boxes stay within 256 MiB and a 259th passes it.
    const std::vector<std::uint8_t> data(65000 * 16);
    GfxBlockBuilder b;
    const std::size_t c = b.chain(DmaChain{}.cnt(VifList{}.code(vif::DIRECT, 65000, 0, data)).ret());
    // 258 x 1,040,008 = 268,322,064 is under the limit of 268,435,456; one more walk gives
    // 269,362,072. The block itself holds the data once.
    for (int i = 0; i < 258; ++i) b.box(c);
    EXPECT_EQ(parse_error(b.build().bytes), "(no error)");
    b.box(c);
    EXPECT_EQ(parse_error(b.build().bytes), "gfx: more than 268435456 VIF data bytes");
}

TEST(Ps2Gfx, BoundsTheVerticesRecordedForTheWholeBlock) {
    // Found by fuzzing: one-byte UNPACK elements mark whole quadwords written, so
    // about 1 KiB of VIF data makes a batch of 340 vertices, and boxes sharing the
    // chain multiply it; a 1 MiB block asked for 3.4 GB. A batch: the GIF tag,
    // V1-8 unpacks over quadwords 1 to 1023, then the kick.
    test::GifTag tag;
    tag.nloop = 340;
    VifList batch;
    batch.gif_tag(0, tag);
    // One UNPACK writes at most 256 quadwords, so four are needed: from 1, 257 and 513 with 256
    // each, and from 769 with 255, which ends exactly at 1023.
    for (const std::uint16_t addr : {std::uint16_t{1}, std::uint16_t{257}, std::uint16_t{513}})
        batch.unpack(vif::V1_8, addr, 256, std::vector<std::uint8_t>(256));
    batch.unpack(vif::V1_8, 769, 255, std::vector<std::uint8_t>(255)).mscal();
    DmaChain batches;
    // One walk records 1,000 x 340 = 340,000 vertices, so twelve boxes reach 4,080,000 and the
    // thirteenth passes 4,194,304.
    for (int i = 0; i < 1000; ++i) batches.cnt(batch);
    GfxBlockBuilder b;
    const std::size_t c = b.chain(batches.ret());
    b.box(c);
    auto one = Ps2Gfx::parse(b.build().bytes);
    ASSERT_TRUE(one.has_value()) << one.error().message();
    EXPECT_EQ(one->packets[0].batches[999].vertices.size(), 340u);
    for (int i = 1; i < 13; ++i) b.box(c);  // 4,420,000 vertices
    EXPECT_EQ(parse_error(b.build().bytes), "gfx: more than 4194304 vertices");
}

TEST(Ps2Gfx, BoundsTheRegisterWritesRecordedForTheWholeBlock) {
    // 32,000 A+D writes per walk: 32 boxes stay within 1,048,576, a 33rd passes it.
    const std::vector<std::pair<std::uint8_t, std::uint64_t>> writes(32000, {0x3F, 1});
    GfxBlockBuilder b;
    const std::size_t c = b.chain(DmaChain{}.cnt(VifList{}.direct_ad(writes)).ret());
    // An A+D write takes 16 bytes, so even 33 walks replay only about 17 million bytes and the
    // limit on VIF data stays out of the way.
    for (int i = 0; i < 32; ++i) b.box(c);
    EXPECT_EQ(parse_error(b.build().bytes), "(no error)");
    b.box(c);
    EXPECT_EQ(parse_error(b.build().bytes), "gfx: more than 1048576 register writes");
}

using Triangles = std::vector<std::array<std::uint16_t, 3>>;

GfxBatch strip(std::vector<std::int32_t> flags, std::uint8_t skinned) {
    GfxBatch batch;
    batch.skinned = skinned;
    for (std::int32_t f : flags) {
        GfxVertex v;
        v.flag = f;
        batch.vertices.push_back(v);
    }
    return batch;
}

TEST(GfxBatchTriangles, KeepTheStripsAlternatingWinding) {
    // Vertex i, from 2 on, closes a triangle with the two before it, and for odd i those two are
    // swapped: vertex 3 gives 2, 1, 3 instead of 1, 2, 3. Without the swap, neighbouring triangles
    // would face opposite ways.
    EXPECT_EQ(strip({0, 0, 0, 0, 0}, 0).triangle_indices(), (Triangles{{0, 1, 2}, {2, 1, 3}, {2, 3, 4}}));
    // The flag on vertex 3 drops its triangle alone. Vertex 4 still uses vertex 3, and the winding
    // goes by vertex index, not by the number of triangles drawn, so it stays 2, 3, 4.
    EXPECT_EQ(strip({0, 0, 0, -1, 0}, 0).triangle_indices(), (Triangles{{0, 1, 2}, {2, 3, 4}}));
    for (std::size_t n : {0u, 1u, 2u}) EXPECT_TRUE(strip(std::vector<std::int32_t>(n), 0).triangle_indices().empty());
}

TEST(GfxBatchTriangles, ReadTheNoDrawFlagByTheBatchKind) {
    struct Row {
        std::int32_t flag;
        std::uint8_t skinned;
        bool draws;
    };
    // Skinned batches go by bit 15: 0x8000 and -1 have it, 0x7FFF does not. In unskinned ones -1
    // suppresses the triangle, while 0x8000, a positive 32-bit number, draws.
    const Row rows[] = {{0x8000, 1, false}, {-1, 1, false}, {0x7FFF, 1, true}, {0x8000, 0, true}, {-1, 0, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(fmt::format("flag {:#x} skinned {}", row.flag, row.skinned));
        EXPECT_EQ(strip({0, 0, row.flag}, row.skinned).triangle_indices().size(), row.draws ? 1u : 0u);
    }
}

}  // namespace
}  // namespace gw
