#include "game/objects/event_objects.hpp"

#include <vector>

#include <gtest/gtest.h>

namespace gw::objects {
namespace {

using Finished = std::vector<FinishedSlot>;

TEST(EventObjectCollectFinished, RaisesAnIdleGroupsChannelsOnceThenFindsThemZero) {
    EventObject o;
    o.notify_a = 1;
    o.channel_a1 = 20;
    o.channel_a2 = 21;
    Channels channels;
    EXPECT_TRUE(collect_finished(o, channels, 5).empty());
    EXPECT_EQ(channels.value(20), 1);
    EXPECT_EQ(channels.value(21), 1);
    EXPECT_EQ(o.channel_a1, 0);
    EXPECT_EQ(o.channel_a2, 0);
    channels.values[20] = 0;
    collect_finished(o, channels, 6);
    EXPECT_EQ(channels.value(20), 0);
}

TEST(EventObjectCollectFinished, CollectsFinishedSlotsAndWaitsForRunningOnes) {
    EventObject o;
    o.group_a[1] = {1, 0xA1};
    o.group_a[4] = {1, 0xA4};
    o.finished_a[1] = 1;
    o.finished_a[7] = 1;  // not active: not collected
    o.notify_a = 1;
    o.channel_a1 = 30;
    o.channel_a2 = 31;
    o.group_b[0] = {1, 0xB0};
    o.group_b[2] = {2, 0xB2};  // not running
    o.finished_b[0] = 1;
    o.finished_b[2] = 1;
    o.notify_b = 1;
    o.channel_b2 = 40;
    Channels channels;
    // A finished B slot clears channel_a2 and, with no channel_b1, asks the tick to act.
    EXPECT_EQ(collect_finished(o, channels, 9), (Finished{{0, 0xA1}, {0, 0xB0}, {1, 0xB0}}));
    EXPECT_EQ(o.group_a[1].active, 0u);
    EXPECT_EQ(o.group_b[0].state, 0u);
    EXPECT_EQ(channels.value(30), 0);  // slot 4 still runs
    EXPECT_EQ(o.channel_a1, 30);
    EXPECT_EQ(o.channel_a2, 0);
    EXPECT_EQ(channels.value(40), 1);  // group B has nothing left running
    EXPECT_EQ(o.channel_b2, 0);

    o.finished_a[4] = 1;
    EXPECT_EQ(collect_finished(o, channels, 10), (Finished{{0, 0xA4}}));
    EXPECT_EQ(channels.value(30), 1);
    EXPECT_EQ(channels.value(31), 0);  // cleared by the B slot before it could be raised

    // With a channel_b1 the finished B slot gives no kind-1 record.
    EventObject with_b1;
    with_b1.group_b[3] = {1, 0xB3};
    with_b1.finished_b[3] = 1;
    with_b1.channel_b1 = 50;
    EXPECT_EQ(collect_finished(with_b1, channels, 11), (Finished{{0, 0xB3}}));
    EXPECT_EQ(channels.value(50), 0);  // no notify flag: nothing raised
}

TEST(IdSlots, KeepsAtMostTenDistinctValuesInSetsZeroAndOne) {
    std::array<IdSlots, 2> sets{};
    IdSlots::insert(sets, 5, 2);  // sets above 1: nothing
    IdSlots::insert(sets, 5, 1);
    IdSlots::insert(sets, 5, 1);  // already held: counted once
    for (std::uint64_t v = 0; v < 12; ++v) IdSlots::insert(sets, 11 - v, 0);
    EXPECT_EQ(sets[1].count, 1u);
    EXPECT_EQ(sets[1].slots[0], 5u);
    EXPECT_EQ(sets[1].slots[1], std::nullopt);
    // The eleventh and twelfth distinct values are dropped; the slots fill in order.
    EXPECT_EQ(sets[0].count, 10u);
    EXPECT_EQ(sets[0].slots.front(), 11u);
    EXPECT_EQ(sets[0].slots.back(), 2u);
}

}  // namespace
}  // namespace gw::objects
