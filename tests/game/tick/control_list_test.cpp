#include "game/tick/control_list.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace gw::ai {
namespace {

// The order by its definition: take the first entry with the largest key (and
// of those the smallest kind), again and again.
std::vector<ControlEntry> first_maximum_order(std::vector<ControlEntry> rest) {
    std::vector<ControlEntry> out;
    while (!rest.empty()) {
        std::size_t best = 0;
        for (std::size_t i = 1; i < rest.size(); ++i) {
            const ControlEntry& a = rest[i];
            const ControlEntry& b = rest[best];
            if (a.key > b.key || (a.key == b.key && a.kind < b.kind)) best = i;
        }
        out.push_back(rest[best]);
        rest.erase(rest.begin() + static_cast<std::ptrdiff_t>(best));
    }
    return out;
}

TEST(ControlList, SortsLikeTheFirstMaximumReferenceOnRandomLists) {
    std::mt19937_64 gen(31);
    for (int round = 0; round < 10000; ++round) {
        // Up to 60 entries: both sides of the insertion/merge split, and few
        // distinct keys and kinds so that ties are common.
        const std::size_t n = gen() % 61;
        const std::uint64_t keys = 1 + gen() % 6;
        std::vector<ControlEntry> list;
        for (std::size_t i = 0; i < n; ++i) {
            std::uint64_t key = gen() % keys;
            if (key == 5) key = ~std::uint64_t{gen() % 3};  // spawned guards
            list.push_back({key, static_cast<std::uint8_t>(gen() % 3 * 3), i});
        }
        std::vector<ControlEntry> expected = first_maximum_order(list);
        sort_control_list(list);
        ASSERT_EQ(list, expected) << "round " << round;
    }
}

TEST(ControlList, OrdersSpawnedGuardsFirstThenPlacementsWithKindBreakingTies) {
    std::vector<ControlEntry> list{
        {guard_control_key(0, 7), 0, 0},  // a placed guard
        {guard_control_key(2, 9), 0, 1},  // spawned second
        {guard_control_key(0, 7), 0, 2},  // same placement number as guard 0
        {guard_control_key(1, 3), 0, 3},  // spawned first
        {7, 4, 0},                        // a door with the guards' number
        {7, 3, 0},                        // a searchlight with it too
        {0xFFFFFFFF'00000000u, 6, 5},     // a path object above every placed guard
        {8, 7, 1},
    };
    sort_control_list(list);
    const std::vector<ControlEntry> expected{
        {~std::uint64_t{1}, 0, 3},
        {~std::uint64_t{2}, 0, 1},
        {0xFFFFFFFF'00000000u, 6, 5},
        {8, 7, 1},
        {7, 0, 0},
        {7, 0, 2},
        {7, 3, 0},
        {7, 4, 0},
    };
    EXPECT_EQ(list, expected);
}

TEST(ControlList, TakesDueMessagesInListOrderAndKeepsTheRest) {
    std::vector<DelayedMessage> pending{
        {0, 3, 10}, {1, 4, 12}, {2, 5, 9}, {3, 6, 11}, {4, 7, 10},
    };
    const std::vector<DueMessage> due = take_due_messages(pending, 10);
    EXPECT_EQ(due, (std::vector<DueMessage>{{0, 3}, {2, 5}, {4, 7}}));
    ASSERT_EQ(pending.size(), 2u);
    EXPECT_EQ(pending[0].guard, 1u);
    EXPECT_EQ(pending[0].due, 12u);
    EXPECT_EQ(pending[1].guard, 3u);
    EXPECT_EQ(pending[1].message, 6);
    EXPECT_TRUE(take_due_messages(pending, 10).empty());
}

TEST(ControlList, ComparesDueTicksAsSignedSoANegativeDelayIsDueAtOnce) {
    struct Row {
        const char* name;
        std::int32_t delay;
        std::uint32_t sent, frame;
        bool due;
    };
    const Row rows[] = {
        {"delay -5 sent at tick 3, next tick", -5, 3, 4, true},
        {"delay 0, next tick", 0, 3, 4, true},
        {"delay 1, next tick", 1, 3, 4, true},
        {"delay 2, next tick", 2, 3, 4, false},
        {"a due tick past 2^31 reads as negative", 0x10, 0x7FFFFFF8u, 0x7FFFFFFFu, true},
        {"frame past the signed wrap", 0, 0x7FFFFFFFu, 0x80000000u, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<DelayedMessage> pending{{0, 1, row.sent + static_cast<std::uint32_t>(row.delay)}};
        EXPECT_EQ(take_due_messages(pending, row.frame).size(), row.due ? 1u : 0u);
    }
}

}  // namespace
}  // namespace gw::ai
