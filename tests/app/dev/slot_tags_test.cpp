// Slot records from placement tags: the valid list's three groups, each
// rejection writing nothing, the header's step, and where the base value
// stands in for tags 16 and 21 in the two readers.
#include "app/dev/slot_tags.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "support/app/slot_tag_kit.hpp"

namespace gw::app {
namespace slot_tags_test {

using test::SlotTagList;

ai::PlacementSlot written_slot() {
    ai::PlacementSlot s;
    for (std::uint32_t j = 0; j < 3; ++j) s.groups[j] = SlotTagList::group(j);
    return s;
}

TEST(SlotTags, AValidListFillsItsSlot) {
    SlotTagTable table;
    EXPECT_EQ(read_slot_tag_records(table, 2, SlotTagList(5).params), 5u);
    SlotTagTable want;
    want.slots[5] = written_slot();
    EXPECT_EQ(table, want);

    // Without tag 15 the list fills slot 0, and the answer 0 looks like a rejection.
    SlotTagTable zero;
    EXPECT_EQ(read_slot_tag_records(zero, 2, SlotTagList().drop(15).params), 0u);
    EXPECT_EQ(zero.slots[0], written_slot());
}

TEST(SlotTags, RejectionsWriteNothing) {
    struct Row {
        const char* name;
        SlotTagList list;
        std::uint32_t base = 2;
        std::uint32_t want = 0;
    };
    const Row rows[] = {
        {"slot 17", SlotTagList(17)},
        {"base 6", SlotTagList(), 6},
        {"k 0", SlotTagList().kind(0, 10)},
        {"k 4", SlotTagList().kind(4, 10)},
        {"upper 0", SlotTagList().kind(1, 0)},
        {"upper 92", SlotTagList().kind(1, 92)},
        {"level tag 6", SlotTagList().set(19, 6)},
        {"m 0", SlotTagList().set(20, 0 | 20u << 16)},
        {"m 4", SlotTagList().set(20, 4 | 20u << 16)},
        {"second word upper 92", SlotTagList().set(20, 1 | 92u << 16)},
        {"no second word", SlotTagList().drop(20)},
        {"header upper not 0x8001", SlotTagList().header(0x8002, 9), 2, 5},
        {"no header", SlotTagList().drop(22), 2, 5},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        SlotTagTable table;
        EXPECT_EQ(read_slot_tag_records(table, r.base, r.list.params), r.want);
        EXPECT_EQ(table, SlotTagTable{});
    }
    // The edges that pass: slot 16, base 5, upper 91, level 5.
    SlotTagTable table;
    EXPECT_EQ(read_slot_tag_records(table, 5, SlotTagList(16).kind(3, 91).set(22, 1 | 1u << 16).drop(19).params), 16u);
    SlotTagList level_five;
    level_five.set(19, 5);
    EXPECT_EQ(read_slot_tag_records(table, 0, level_five.params), 5u);
}

TEST(SlotTags, HeaderStepZeroReadsEveryGroupFromTheSameTwoTags) {
    SlotTagTable table;
    EXPECT_EQ(read_slot_tag_records(table, 2, SlotTagList().header(0x8001, 2).params), 5u);
    for (std::uint32_t j = 0; j < 3; ++j) EXPECT_EQ(table.slots[5].groups[j], SlotTagList::group(0)) << j;
}

TEST(SlotTags, KindTwoTakesItsSecondWordFromTheBase) {
    // k = 2: the second word is the base (at most 5, so never a valid word),
    // not tag 21; the twin without a base reads tag 21.
    SlotTagList list;
    list.kind(2, 1).set(21, 1 | 20u << 16).set(20, 3);
    // k 2, m 1: the header sits at tag 23 and the groups one tag later.
    list.set(23, 0x8001u << 16 | 9);
    for (std::uint32_t j = 0; j < 3; ++j) {
        const auto [a, b] = test::group_words(SlotTagList::group(j));
        list.set(24 + 3 * j, a).set(25 + 3 * j, b);
    }
    SlotTagTable with_base, twin_with_base, twin_without;
    EXPECT_EQ(read_slot_tag_records(with_base, 3, list.params), 0u);
    EXPECT_EQ(read_slot_tag_records_opt(twin_with_base, 3u, list.params), 0u);
    EXPECT_EQ(with_base, SlotTagTable{});
    EXPECT_EQ(read_slot_tag_records_opt(twin_without, std::nullopt, list.params), 5u);
    EXPECT_EQ(twin_without.slots[5], written_slot());
}

TEST(SlotTags, TheTwinWithoutABaseLooksUpTags16And21) {
    struct Row {
        const char* name;
        SlotTagList list;
        std::optional<std::uint32_t> base;
        std::uint32_t want;
    };
    // k = 3 names tag 21 as its level: a given base answers for it, else the list does.
    SlotTagList kind_three;
    kind_three.kind(3, 10).drop(20).drop(19).set(22, 1 | 20u << 16).drop(23);
    kind_three.set(24, 0x8001u << 16 | 9);  // k 3, m 1: the header at tag 24
    for (std::uint32_t j = 0; j < 3; ++j) {
        const auto [a, b] = test::group_words(SlotTagList::group(j));
        kind_three.set(25 + 3 * j, a).set(26 + 3 * j, b);
    }
    SlotTagList kind_three_high = kind_three;
    kind_three_high.set(21, 6);
    const Row rows[] = {
        {"tag 16 of 6", SlotTagList().set(16, 6), std::nullopt, 0},
        {"tag 16 of 5", SlotTagList().set(16, 5), std::nullopt, 5},
        {"tag 16 beside a base", SlotTagList().set(16, 6), 2u, 5},
        {"base 6", SlotTagList(), 6u, 0},
        {"kind 3, tag 21 absent", kind_three, std::nullopt, 5},
        {"kind 3, tag 21 of 6", kind_three_high, std::nullopt, 0},
        {"kind 3, tag 21 of 6 beside a base", kind_three_high, 2u, 5},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        SlotTagTable table;
        EXPECT_EQ(read_slot_tag_records_opt(table, r.base, r.list.params), r.want);
        SlotTagTable want;
        if (r.want != 0) want.slots[r.want] = written_slot();
        EXPECT_EQ(table, want);
    }
}

}  // namespace slot_tags_test
}  // namespace gw::app
