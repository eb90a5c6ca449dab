#include "game/ai/nav_collections.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace gw::ai {
namespace {

TEST(RetainNotIn, DropsEveryListedValueAndKeepsOrder) {
    std::vector<std::uint64_t> v = {5, 1, 5, 9, 2, 0};
    retain_not_in(v, std::vector<std::uint64_t>{5, 0, 77});
    EXPECT_EQ(v, (std::vector<std::uint64_t>{1, 9, 2}));
    retain_not_in(v, {});
    EXPECT_EQ(v, (std::vector<std::uint64_t>{1, 9, 2}));
}

TEST(RetainLiveGuards, KeepsGuardsInPlayAliveWithHealth) {
    std::vector<Drone> g(5);
    for (Drone& d : g) {
        d.in_play = 1;
        d.health = 1.0f;
    }
    g[1].health = 0.0f;  // exactly 0
    g[2].dead = 1;
    g[3].in_play = 0;
    std::vector<std::uint64_t> idx = {4, 3, 2, 1, 0, 4};
    retain_live_guards(idx, g);
    EXPECT_EQ(idx, (std::vector<std::uint64_t>{4, 0, 4}));
}

TEST(CollectNearNodes, SquareHeightAndLimitFromTheLastNode) {
    std::vector<NavNode> nodes;
    for (Vec3 p :
         {Vec3{0, 0, 0}, Vec3{15, 2, 0}, Vec3{15.01f, 0, 0}, Vec3{0, 2.01f, 0}, Vec3{-10, -2, 10}, Vec3{3, 0, 4}})
        nodes.push_back({p, 0, {}});
    // L = 0: r = 15, no distance limit.
    std::vector<NodeHit> hits = collect_near_nodes(nodes, {0, 0, 0}, 15.0f, 0.0f);
    std::vector<std::uint64_t> order;
    for (const NodeHit& h : hits) order.push_back(h.index);
    EXPECT_EQ(order, (std::vector<std::uint64_t>{5, 4, 1, 0}));
    EXPECT_EQ(hits[0].distance, 5.0f);
    // L = 100: r = 10, every node in the square is within 100.
    hits = collect_near_nodes(nodes, {0, 0, 0}, 10.0f, 100.0f);
    order.clear();
    for (const NodeHit& h : hits) order.push_back(h.index);
    EXPECT_EQ(order, (std::vector<std::uint64_t>{5, 4, 0}));
    // A limit below the distance drops the node.
    EXPECT_EQ(collect_near_nodes(nodes, {0, 0, 0}, 10.0f, 4.9f).size(), 1u);
}

TEST(AnimEventRanges, TakeEventsAfterFromUpToTo) {
    const std::vector<AnimEvent> events = {
        {{10, 7}, 1},  // at `from`: out
        {{11, 8}, 1},  //
        {{20, 9}, 1},  // at `to`: in
        {{21, 3}, 1},  // after `to`
        {{15}, 1},     // one word: never used
        {{15, 4}, 4},  // action code 4
        {{16, 3}, 4},  // action code 3: not an action code
        {{17, 5}, 4},  //
        {{18, 0}, 4},  //
        {{12, 6}, 2},  // other kind
    };
    EXPECT_EQ(collect_timed_events(events, 10, 20), (std::vector<AnimTimedEvent>{{8, 1}, {9, 10}}));
    EXPECT_EQ(collect_event_values(events, 10, 20), (std::vector<std::uint32_t>{8, 9}));
    EXPECT_EQ(collect_event_codes(events, 10, 20), (std::vector<std::uint8_t>{4, 5, 0}));
    // The range is signed: from -1 takes frame 0.
    EXPECT_EQ(collect_timed_events(std::vector<AnimEvent>{{{0, 2}, 1}}, -1, 0), (std::vector<AnimTimedEvent>{{2, 1}}));
    EXPECT_TRUE(collect_timed_events(events, 20, 10).empty());
}

TEST(EventWords, ReadLittleEndianAndSkipWordsPastTheData) {
    std::vector<std::uint8_t> data(24);
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i);
    // Kind 7 at 2: words at 12, 16, 20; the data holds all three.
    EXPECT_EQ(collect_event_words_at_10(data, 2, 3), (std::vector<std::uint32_t>{0x0F0E0D0C, 0x13121110, 0x17161514}));
    // Ending one byte into the third word: two words.
    EXPECT_EQ(collect_event_words_at_10(std::span(data).first(21), 2, 3).size(), 2u);
    // Kind 18 at 1: words at 4 and 8.
    EXPECT_EQ(collect_event_words_at_3(data, 1, 2), (std::vector<std::uint32_t>{0x07060504, 0x0B0A0908}));
    EXPECT_TRUE(collect_event_words_at_3(data, 100, 2).empty());
    EXPECT_TRUE(collect_event_words_at_3(data, SIZE_MAX - 2, 2).empty());
}

}  // namespace
}  // namespace gw::ai
