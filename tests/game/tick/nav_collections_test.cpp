#include "game/tick/nav_collections.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "game/script/events.hpp"
#include "game/script/scene.hpp"
#include "game/script/script_player.hpp"
#include "game/script/script_queries.hpp"
#include "support/game/nav/nav_scan.hpp"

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
    // A frame is an unsigned 16-bit value: 0xFFFF is 65535, never -1.
    const std::vector<AnimEvent> late = {{{0xFFFF, 6}, 1}, {{0xFFFF, 5}, 4}};
    EXPECT_EQ(collect_event_values(late, 0xFFFE, 0xFFFF), std::vector<std::uint32_t>{6});
    EXPECT_EQ(collect_event_codes(late, 0xFFFE, 0x10000), std::vector<std::uint8_t>{5});
    EXPECT_TRUE(collect_timed_events(late, -2, 0).empty());
    EXPECT_TRUE(collect_event_values(events, 15, 15).empty());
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

Placement cover_placement(std::uint32_t kind_word, Vec3 at) {
    Placement p;
    p.kind_word = kind_word;
    p.position = at;
    return p;
}

TEST(NextCoverPoint, YieldsEachCoverPlacementWithItsArea) {
    const std::vector<Placement> list = {
        cover_placement(229, {0, 0, 0}),
        cover_placement(0x30, {0, 0, 0}),  // no cover point
        cover_placement(230, {5, 0, 5}),
        cover_placement(229, {0, 50, 0}),
    };
    // Area 1: a near node 3 away; area 2: a node as near, but not strictly
    // nearer, and one 1 away but 4 above (not near).
    const NavGraph areas =
        test::plain_graph({test::nav_area(0x08, {{0, 0, 0}}), test::nav_area(0, {{3, 0, 0}, {5, 3.9f, 5}}),
                           test::nav_area(0x02, {{0, 0, 3}, {0, 4, 1}})});
    const NodeClassSearch search = [](const NavGraph&, std::uint64_t area, Vec3 at) {
        return std::vector<std::uint8_t>{static_cast<std::uint8_t>(area), static_cast<std::uint8_t>(at.y)};
    };
    std::size_t at = 0;
    std::optional<CoverPoint> c = next_cover_point(list, at, areas, search);
    ASSERT_TRUE(c);
    EXPECT_EQ(at, 1u);
    EXPECT_EQ(c->nav_links, (CoverNavLinks{1, 1, {1, 0}}));
    EXPECT_EQ(c->sides, cover_from_placement(list[0])->sides);  // the rest as the placement made it
    c = next_cover_point(list, at, areas, search);
    ASSERT_TRUE(c);
    EXPECT_EQ(at, 3u);
    EXPECT_EQ(c->corner, 1);
    EXPECT_EQ(c->nav_links, (CoverNavLinks{1, 1, {1, 0}}));
    // Every node far in height: the nearest across wins (area 2's second node).
    c = next_cover_point(list, at, areas, search);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->nav_links, (CoverNavLinks{1, 2, {2, 50}}));
    EXPECT_FALSE(next_cover_point(list, at, areas, search));
    EXPECT_EQ(at, 4u);

    // No usable area: yielded unplaced, its links as the placement made them.
    const NavGraph flagged = test::plain_graph({test::nav_area(0x01, {{0, 0, 0}}), test::nav_area(0x0C, {{0, 0, 0}})});
    at = 0;
    c = next_cover_point(list, at, flagged, search);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->nav_links, CoverNavLinks{});
}

TEST(NextCoverPoint, AreaMatchesALinearScanWithTies) {
    std::mt19937 gen(213);
    std::uniform_int_distribution<int> c(-6, 6);
    for (int round = 0; round < 200; ++round) {
        const NavGraph net = test::plain_graph(test::random_grid_net(gen));
        const std::span<const NavPath> areas = net.paths;
        std::vector<Placement> list;
        for (int k = 0; k < 4; ++k)
            list.push_back(cover_placement(k % 2 == 0 ? 229 : 230, {float(c(gen)), float(c(gen)), float(c(gen))}));
        std::size_t at = 0;
        for (std::size_t k = 0; k < list.size(); ++k) {
            const std::optional<CoverPoint> got = next_cover_point(list, at, net, {});
            ASSERT_TRUE(got);
            const std::optional<std::uint64_t> want = test::nearest_area_by_scan(areas, list[k].position);
            EXPECT_EQ(got->nav_links.found, want ? 1 : 0) << round;
            EXPECT_EQ(got->nav_links.area, want.value_or(0)) << round;
        }
    }
}

TEST(TakeKind17Events, TheLastLineGoesToTheSlotAndTheRestKeepTheirOrder) {
    using script::ScriptEvent;
    namespace ev = script::ev;
    const ScriptEvent step{ev::Footsteps{std::nullopt, {1, 2, 3}}};
    const ScriptEvent command{ev::Command{{7, 8}, 0x41}};
    const ScriptEvent skip{ev::BeginSkip{}};
    // Without a line nothing changes, the slot's old payload included.
    std::vector<ScriptEvent> events = {step, command};
    std::optional<ScriptEvent> slot = command;
    script::take_kind17_events(events, slot);
    EXPECT_EQ(events, (std::vector<ScriptEvent>{step, command}));
    EXPECT_EQ(slot, command);
    // Three lines: the list three shorter, the slot's payload (a kind-8 list) replaced by the third.
    events = {{ev::Line{1, 10}}, step, {ev::Line{2, 20}}, command, skip, {ev::Line{3, 30}}};
    script::take_kind17_events(events, slot);
    EXPECT_EQ(events, (std::vector<ScriptEvent>{step, command, skip}));
    ASSERT_TRUE(slot);
    EXPECT_EQ(slot->tag(), 17u);
    EXPECT_EQ(*slot->get<ev::Line>(), (ev::Line{3, 30}));
    // An empty slot takes the only line; the line-only list empties.
    events = {{ev::Line{4, 0xFFFF}}};
    slot.reset();
    script::take_kind17_events(events, slot);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(slot, (ScriptEvent{ev::Line{4, 0xFFFF}}));
}

TEST(ScriptLights, PointEntitiesThatWereLitInListOrder) {
    // The script lights are the point entities (kind 4) that a stream lit.
    script::ScriptScene scene;
    script::PointEntity a, b, dark;
    a.updated = 1;
    a.value = 9;
    a.colour = {1, 2, 3};
    a.x = 1.0f;
    a.y = 2.0f;
    a.z = 3.0f;
    a.level = 128.0f;
    b.updated = 2;
    b.value = 4;
    b.level = -1.0f;
    script::CameraEntity camera;
    scene.entities = {{a}, {camera}, {dark}, {script::FreeEntity{}}, {b}};
    EXPECT_EQ(script::script_points(scene), (std::vector<script::ScriptPoint>{
                                                {{1, 2, 3}, 128.0f, {1, 2, 3}, 9},
                                                {{0, 0, 0}, -1.0f, {0xFF, 2, 3}, 4},
                                            }));
    EXPECT_TRUE(script::script_points(script::ScriptScene{}).empty());
}

TEST(ScriptPlayerLines, OneLinePerObjectWithItsFieldsInDecimal) {
    std::vector<script::ScriptObject> objects(3);
    objects[0].placement = 12;
    objects[0].script_ids = {0x10, 4294967295u};
    objects[0].state = 65535;
    objects[0].current = 1;
    objects[0].pulse = true;
    objects[2].placement = 18446744073709551615ull;
    EXPECT_EQ(script::script_player_lines(objects),
              (std::vector<std::string>{"#12 scripts 16/4294967295 state 65535 cur 1 act true",
                                        "#0 scripts 0/0 state 0 cur 0 act false",
                                        "#18446744073709551615 scripts 0/0 state 0 cur 0 act false"}));
    EXPECT_TRUE(script::script_player_lines({}).empty());
}

}  // namespace
}  // namespace gw::ai
