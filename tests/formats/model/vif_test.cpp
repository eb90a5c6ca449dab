// VIF code lists and UNPACK replay. No tool outside this project reads these
// lists, so the codes are written with the graphics builder.
#include "formats/model/vif.hpp"

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/model/gfx_builder.hpp"

namespace gw {
namespace {

namespace vif = test::vif;

TEST(VifCodes, SizeEachCommandsData) {
    struct Row {
        std::uint8_t cmd;
        std::uint16_t imm;
        std::uint8_t num;
        std::uint64_t len;
    };
    // A num or imm of 0 stands for the largest count: V2_32 has 256 elements x 8 bytes = 2048, MPG
    // 256 x 8 = 2048 and DIRECT 65536 x 16 = 1048576. Data fills whole 4-byte words, so three V4_5
    // elements of 2 bytes take 8 bytes, not 6. MSCAL has no data whatever its num and imm hold.
    const Row rows[] = {
        {vif::V4_32, 0, 1, 16},    {vif::V3_32, 0, 3, 36},        {vif::V4_8, 0, 3, 12},  {vif::V2_32, 0, 0, 2048},
        {vif::V1_8, 0, 3, 4},  // 3 bytes padded to 4
        {vif::V4_5, 0, 3, 8},      {vif::V4_16, 0, 1, 8},         {vif::STMASK, 0, 0, 4}, {vif::STROW, 0, 0, 16},
        {vif::STCOL, 0, 0, 16},    {vif::MPG, 0, 0, 2048},        {vif::MPG, 0, 2, 16},   {vif::DIRECT, 0, 0, 1048576},
        {vif::DIRECTHL, 3, 0, 48}, {vif::MSCAL, 0xFFFF, 0xFF, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.cmd);
        EXPECT_EQ(vif_data_length(row.cmd, row.imm, row.num), row.len);
    }
}

TEST(VifCodes, SplitAListAndIgnoreAShortTail) {
    test::VifList list;
    list.stcycl(4, 1).unpack(vif::V4_8, 7, 2, {1, 2, 3, 4, 5, 6, 7, 8}).mscal();
    // A code word is 4 bytes, so these cannot form one; they must cause neither an error nor a
    // fourth entry.
    list.bytes.insert(list.bytes.end(), {0x80, 0x14, 0});  // three stray bytes
    auto codes = parse_vif_codes(list.bytes);
    ASSERT_TRUE(codes.has_value()) << codes.error().message();
    ASSERT_EQ(codes->size(), 3u);
    EXPECT_EQ((*codes)[1].cmd, vif::V4_8);
    EXPECT_EQ((*codes)[1].imm, 7);
    EXPECT_EQ((*codes)[1].num, 2);
    EXPECT_EQ((*codes)[1].offset, 4u);
    EXPECT_EQ((*codes)[1].data.size(), 8u);
    // An offset is that of the code word, not of its data: 4 bytes of STCYCL, then 4 + 8 bytes of
    // UNPACK, put MSCAL at 16.
    EXPECT_EQ((*codes)[2].offset, 16u);

    // The interrupt bit is dropped from the command.
    const std::vector<std::uint8_t> interrupt{0, 0, 0, 0x80 | vif::MSCAL};
    EXPECT_EQ(parse_vif_codes(interrupt)->at(0).cmd, vif::MSCAL);

    // STROW needs 16 data bytes and gets 12, so the whole parse must fail rather than return a
    // code with short data.
    test::VifList cut;
    cut.code(vif::STROW, 0, 0, std::vector<std::uint8_t>(12));
    auto bad = parse_vif_codes(cut.bytes);
    ASSERT_FALSE(bad.has_value());
    EXPECT_EQ(bad.error().message(), "VIF packet runs past end of list");
}

// Returns the first code and ignores later ones, so a list passed here should hold just the UNPACK
// to replay.
VifCode only_code(const test::VifList& list) { return parse_vif_codes(list.bytes).value().at(0); }

TEST(VifUnpack, WritesEveryCLthQuadwordInSkippingMode) {
    Vu1Model vu;
    vu.cl = 4;
    vu.wl = 1;
    test::VifList list;
    // Three 8-byte elements. After each wl = 1 write the address moves to the next group of cl = 4
    // quadwords: 10, 14, 18.
    list.unpack(vif::V2_32, 10, 3, std::vector<std::uint8_t>(24, 1));
    ASSERT_TRUE(vif_unpack(vu, only_code(list), true).has_value());
    // The range runs from one before the first target to one after the last, so a stray write next
    // to either shows up.
    for (std::uint32_t q = 9; q <= 19; ++q) EXPECT_EQ(vu.written(q), q == 10 || q == 14 || q == 18) << q;
    // V2_32 supplies two words; the other two keep the zeros of the fresh model.
    EXPECT_EQ(vu.qwords[14], (std::array<std::uint32_t, 4>{0x01010101, 0x01010101, 0, 0}));
    EXPECT_FALSE(vu.batch_start.has_value());  // only a single V4-32 quadword marks a batch
}

TEST(VifUnpack, ExtendsBytesByTheUsnBit) {
    Vu1Model vu;
    test::VifList unsigned_form, signed_form;
    // USN shares the immediate with the address: 5 | USN still writes quadword 5, and 0xFF becomes
    // 255. Without the bit 0xFF is sign-extended to 0xFFFFFFFF.
    unsigned_form.unpack(vif::V4_8, 5 | vif::USN, 1, {0xFF, 0xFF, 0xFF, 0xFF});
    signed_form.unpack(vif::V4_8, 6, 1, {0xFF, 0xFF, 0xFF, 0xFF});
    ASSERT_TRUE(vif_unpack(vu, only_code(unsigned_form), true).has_value());
    ASSERT_TRUE(vif_unpack(vu, only_code(signed_form), true).has_value());
    EXPECT_EQ(vu.qwords[5], (std::array<std::uint32_t, 4>{255, 255, 255, 255}));
    EXPECT_EQ(vu.qwords[6], (std::array<std::uint32_t, 4>{0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF}));
}

TEST(VifUnpack, KeepsTheWordsAnElementDoesNotCover) {
    Vu1Model vu;
    test::VifList four, two;
    const test::Qword q{1, 2, 3, 4};
    four.unpack_qwords(3, std::span(&q, 1));
    // Aimed at the same quadword as the first list, so it must run second on the same model: it
    // replaces words 0 and 1, and 3 and 4 remain from the first.
    two.unpack(vif::V2_32, 3, 1, {9, 0, 0, 0, 8, 0, 0, 0});
    ASSERT_TRUE(vif_unpack(vu, only_code(four), true).has_value());
    EXPECT_EQ(vu.batch_start, 3u);
    ASSERT_TRUE(vif_unpack(vu, only_code(two), false).has_value());
    EXPECT_EQ(vu.qwords[3], (std::array<std::uint32_t, 4>{9, 8, 3, 4}));
    // The last argument decides whether a V4-32 quadword may mark a batch. A fresh model is needed
    // because vu already holds a batch start.
    Vu1Model unmarked;
    ASSERT_TRUE(vif_unpack(unmarked, only_code(four), false).has_value());
    EXPECT_FALSE(unmarked.batch_start.has_value());
}

TEST(VifUnpack, WritesTheElementsBeforeTheFirstOutsideMemory) {
    struct Row { std::uint32_t cl, wl; std::uint16_t addr; std::vector<std::uint32_t> written; };
    // Both rows ask for eight elements. With cl = 1 the third lands on 1024; with cl = 4 and wl =
    // 2 the fifth does, as two quadwords are written and two skipped. Both report 0x400 = 1024.
    const Row rows[] = {
        {1, 1, 1022, {1022, 1023}},
        {4, 2, 1016, {1016, 1017, 1020, 1021}},  // the element after 1021 goes to 1024
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.addr);
        Vu1Model vu;
        vu.cl = row.cl;
        vu.wl = row.wl;
        test::VifList list;
        list.unpack(vif::V4_8, row.addr, 8, std::vector<std::uint8_t>(32, 5));
        auto r = vif_unpack(vu, only_code(list), true);
        ASSERT_FALSE(r.has_value());
        EXPECT_EQ(r.error().message(), "UNPACK writes VU1 qword 0x400");
        std::vector<std::uint32_t> written;
        for (std::uint32_t q = 1000; q < 1024; ++q)
            if (vu.written(q)) written.push_back(q);
        EXPECT_EQ(written, row.written);
        EXPECT_EQ(vu.qwords[row.written.back()], (std::array<std::uint32_t, 4>{5, 5, 5, 5}));
    }
}

TEST(VifUnpack, ReportsDataThatRunsOutBeforeTheLastElement) {
    // Codes split from a list always carry their whole data; a shorter range
    // reports the first component read that does not fit, after the earlier
    // elements are written.
    const std::vector<std::uint8_t> bytes(12, 7);
    struct Row { std::uint8_t cmd; std::size_t len; std::string message; };
    // With 6 bytes, V4_8 uses 0 to 3 for element 0 and 4 and 5 for part of element 1, then fails
    // at 6. With 12 bytes, V2_32 fails on the second word of element 1, at 8 + 4 = 0xc.
    const Row rows[] = {
        {vif::V4_8, 6, "read out of bounds for u8 at 0x6 (+0x1) in a 0x6-byte buffer"},
        {vif::V2_32, 12, "read out of bounds for u32 at 0xc (+0x4) in a 0xc-byte buffer"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.message);
        Vu1Model vu;
        VifCode code;
        code.cmd = row.cmd;
        code.num = 2;
        code.data = Bytes(bytes).first(row.len);
        auto r = vif_unpack(vu, code, true);
        ASSERT_FALSE(r.has_value());
        EXPECT_EQ(r.error().message(), row.message);
        EXPECT_TRUE(vu.written(0));
        // Element 1 had some of its components read, but a partial element must not reach memory.
        EXPECT_FALSE(vu.written(1));
    }
}

}  // namespace
}  // namespace gw
