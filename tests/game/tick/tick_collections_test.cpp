/*
 * Checks how the lists one tick works from are gathered out of the object records: sort keys,
 * capsules, points, channel numbers, part draws and due messages. The tests build small records by
 * hand or from a random generator, call the collector and compare the outcome with a list worked
 * out in the test. For the control list, random_objects fills a Drones record, collect_object_keys
 * and then sort_control_list produce the result, and reference_keys rebuilds it independently.
 * Many records carry their own index in a position, id or placement, so a wrong pick or a wrong
 * order shows up in the comparison. Some collectors only read their input, while others take
 * entries out of it, and for those the tests also look at what stays behind.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <tuple>
#include <vector>

#include "game/objects/door_flags.hpp"
#include "game/tick/control_list.hpp"
#include "game/ai/shared_services.hpp"
#include "game/tick/tick.hpp"
#include "game/tick/tick_collections.hpp"
#include "game/ai/senses/awareness.hpp"
#include "game/ai/senses/hearing.hpp"
#include "game/shots/thrown_pass.hpp"
#include "game/script/script_player.hpp"
#include "support/game/nav/plain_graph.hpp"
#include "support/game/objects/trigger_kit.hpp"

namespace gw::ai {
namespace {

// Random lists of every kind with few distinct keys, so ties across kinds and
// within a kind are common. The record is reused: building one is costly.
void random_objects(std::mt19937& gen, Drones& d) {
    // Eight lists of at most 6 records give at most 48 entries, which leaves room on both sides of
    // the sort's threshold of 21.
    std::uniform_int_distribution<int> count(0, 6);
    std::uniform_int_distribution<std::uint64_t> key(0, 5);
    std::uniform_int_distribution<int> coin(0, 3);
    // Because the record is reused, the lists must be emptied first, or the rows of earlier rounds
    // would pile up.
    d.guards.clear();
    d.triggers.clear();
    d.tail.spawners.clear();
    d.searchlights.lights.clear();
    d.doors.doors.clear();
    d.scripted_objects.clear();
    d.path_rotators.rotators.clear();
    d.rigid_bodies.bodies.clear();
    for (int i = count(gen); i > 0; --i) {
        Drone g;
        // About one guard in four is out of play, so the collector has rows to skip and the
        // remaining indices have gaps.
        g.in_play = coin(gen) == 0 ? 0 : 1;
        g.control_key = key(gen);
        // About a quarter of the guards draw an override from 0 to 5. A drawn 0 still means no
        // override, and repeated small values make ties among overridden guards as well.
        g.spawn_order = coin(gen) == 0 ? static_cast<std::uint32_t>(key(gen)) : 0;
        d.guards.push_back(g);
    }
    for (int i = count(gen); i > 0; --i) {
        script::Trigger t;
        t.type = coin(gen) == 0 ? script::TRIGGER_PRESENCE : 1;
        t.placement_index = key(gen);
        d.triggers.push_back(t);
    }
    for (int i = count(gen); i > 0; --i) {
        Spawner s;
        s.placement = key(gen);
        d.tail.spawners.push_back(s);
    }
    for (int i = count(gen); i > 0; --i) {
        objects::Searchlight l;
        l.role = coin(gen) == 0 ? 2 : objects::SEARCHLIGHT_HEAD;
        l.placement = key(gen);
        d.searchlights.lights.push_back(l);
    }
    for (int i = count(gen); i > 0; --i) {
        objects::Door door;
        door.placement = key(gen);
        d.doors.doors.push_back(door);
    }
    for (int i = count(gen); i > 0; --i) {
        script::ScriptObject o;
        o.finished = coin(gen) == 0;
        o.placement = key(gen);
        d.scripted_objects.push_back(o);
    }
    for (int i = count(gen); i > 0; --i) {
        objects::PathRotator r;
        r.placement = key(gen);
        d.path_rotators.rotators.push_back(r);
    }
    for (int i = count(gen); i > 0; --i) {
        world::RigidBody b;
        // The field is 16 bits wide; the cast loses nothing since the drawn keys stop at 5.
        b.placement_index = static_cast<std::uint16_t>(key(gen));
        d.rigid_bodies.bodies.push_back(b);
    }
}

// The rows by their definition, one list after another in kind order.
std::vector<ControlEntry> reference_keys(const Drones& d) {
    std::vector<ControlEntry> out;
    for (std::size_t i = 0; i < d.guards.size(); ++i) {
        const Drone& g = d.guards[i];
        // Only the value 0 leaves a guard out here, while the guard segments further down need
        // in_play to be exactly 1.
        if (g.in_play == 0) continue;
        // The override is widened to 64 bits before it is inverted, so the upper half becomes all
        // ones: order 3 gives 0xFFFFFFFFFFFFFFFC, above any 32-bit placement. Inverting also makes
        // the smaller order the larger key. The stored index is the position in the full guard
        // list, with skipped guards counted.
        out.push_back({g.spawn_order != 0 ? ~std::uint64_t{g.spawn_order} : g.control_key, 0, i});
    }
    for (std::size_t i = 0; i < d.triggers.size(); ++i)
        if (d.triggers[i].type != script::TRIGGER_PRESENCE) out.push_back({d.triggers[i].placement_index, 1, i});
    for (std::size_t i = 0; i < d.tail.spawners.size(); ++i) out.push_back({d.tail.spawners[i].placement, 2, i});
    for (std::size_t i = 0; i < d.searchlights.lights.size(); ++i)
        if (d.searchlights.lights[i].role == objects::SEARCHLIGHT_HEAD)
            out.push_back({d.searchlights.lights[i].placement, 3, i});
    for (std::size_t i = 0; i < d.doors.doors.size(); ++i) out.push_back({d.doors.doors[i].placement, 4, i});
    for (std::size_t i = 0; i < d.scripted_objects.size(); ++i)
        if (!d.scripted_objects[i].finished) out.push_back({d.scripted_objects[i].placement, 5, i});
    for (std::size_t i = 0; i < d.path_rotators.rotators.size(); ++i)
        out.push_back({d.path_rotators.rotators[i].placement, 6, i});
    for (std::size_t i = 0; i < d.rigid_bodies.bodies.size(); ++i)
        out.push_back({d.rigid_bodies.bodies[i].placement_index, 7, i});
    // Larger keys come first, and equal keys go by the lower kind, so a guard with key 3 precedes
    // a door with key 3. Entries equal in both keep the order they were pushed in, which is
    // ascending index; a plain sort would not promise that.
    std::stable_sort(out.begin(), out.end(), [](const ControlEntry& a, const ControlEntry& b) {
        return a.key != b.key ? a.key > b.key : a.kind < b.kind;
    });
    return out;
}

TEST(CollectObjectKeys, SortedListMatchesAStableSortOfTheRows) {
    // A fixed seed lets a failing round be reproduced with the same standard library.
    std::mt19937 gen(54);
    std::size_t longest = 0;
    Drones d;
    for (int round = 0; round < 400; ++round) {
        random_objects(gen, d);
        // Collecting and sorting are two steps, and the list can be compared with the reference
        // only after the second one.
        std::vector<ControlEntry> got = collect_object_keys(d);
        sort_control_list(got);
        const std::vector<ControlEntry> want = reference_keys(d);
        // The assertion ends the test at the first round that differs and names it, rather than
        // repeating the failure for later rounds.
        ASSERT_EQ(got, want) << "round " << round;
        longest = std::max(longest, got.size());
    }
    // Both sides of the insertion-sort threshold of 21 entries were seen.
    EXPECT_GT(longest, 21u);
}

// Uses the largest 32-bit value as the ordinary key, the hardest case for an override to beat.
TEST(CollectObjectKeys, OverriddenGuardsComeFirstSmallestOverrideFirst) {
    Drones d;
    for (std::uint32_t order : {0u, 7u, 3u, 0u}) {
        Drone g;
        g.in_play = 1;
        g.spawn_order = order;
        g.control_key = 0xFFFFFFFFu;  // a placement number can never beat an override
        d.guards.push_back(g);
    }
    objects::Door door;
    door.placement = 0xFFFFFFFFu;
    d.doors.doors.push_back(door);
    std::vector<ControlEntry> list = collect_object_keys(d);
    sort_control_list(list);
    // The keys are written out as sums instead of with the inversion used in reference_keys: the
    // first is 0xFFFFFFFFFFFFFFFC for order 3, the next 0xFFFFFFFFFFFFFFF8 for order 7. The last
    // three entries share one key, so the guards (kind 0) come by index and the door (kind 4)
    // closes the list.
    const std::vector<ControlEntry> want = {{0xFFFFFFFF00000000u + (0xFFFFFFFFu - 3u), 0, 2},
                                            {0xFFFFFFFF00000000u + (0xFFFFFFFFu - 7u), 0, 1},
                                            {0xFFFFFFFFu, 0, 0},
                                            {0xFFFFFFFFu, 0, 3},
                                            {0xFFFFFFFFu, 4, 0}};
    EXPECT_EQ(list, want);
}

// Guards over every combination of the selection fields: in play, awake,
// dead, first update done, health; each at a distinct position.
std::vector<Drone> guard_grid() {
    // The loops give 3 * 3 * 3 * 2 * 2 = 108 guards. The value 2 is there to tell a test for
    // exactly 1 from a test for non-zero.
    std::vector<Drone> out;
    for (int in_play : {0, 1, 2})
        for (int awake : {0, 1, 2})
            for (int dead : {0, 1, 2})
                for (int started : {0, 1})
                    for (float health : {0.0f, 5.0f}) {
                        Drone g;
                        g.in_play = static_cast<std::uint8_t>(in_play);
                        g.awake = static_cast<std::uint8_t>(awake);
                        g.dead = static_cast<std::uint8_t>(dead);
                        g.started = static_cast<std::uint8_t>(started);
                        g.health = health;
                        // Id and x position both derive from the index the guard is about to get,
                        // so they must be computed before push_back.
                        g.character_id = 0x05000000u + static_cast<std::uint32_t>(out.size());
                        g.pos = {static_cast<float>(out.size()), 2.0f, -1.0f};
                        out.push_back(g);
                    }
    return out;
}

TEST(GuardCollections, SelectEachRowsGuardsInGuardOrder) {
    const std::vector<Drone> guards = guard_grid();
    std::vector<GuardSegment> segments;
    std::vector<objects::GuardSpot> live;
    std::vector<script::TriggerProbe> capsules;
    for (std::size_t i = 0; i < guards.size(); ++i) {
        const Drone& g = guards[i];
        const Vec3 p = g.pos;
        // A dead value of 2 still yields a segment, since only 1 excludes; that makes 3 * 2 * 2 *
        // 2 = 24 guards of the grid. With y = 2 the segment runs from 1.0 below the position to
        // 0.8 above it.
        if (g.in_play == 1 && g.dead != 1) {
            segments.push_back({{p.x, 1.0f, p.z}, {p.x, 2.8f, p.z}});
        }
        // This is the strictest selection: of the 108 guards just two pass, differing in the
        // started field, which plays no part.
        if (g.in_play == 1 && g.awake == 1 && g.dead == 0 && g.health > 0) live.push_back({i, p});
        // Capsules depend on awake alone, with any non-zero value counting, so guards that are
        // dead or out of play get one too: 72 in the grid. The upper end is 0.6 above the
        // position, lower than that of the segment.
        if (g.awake != 0)
            capsules.push_back(
                {{p.x, 1.0f, p.z}, {p.x, 2.6f, p.z}, 0.4f, static_cast<std::int32_t>(g.character_id), 1, 1, 0});
    }
    EXPECT_EQ(collect_guard_segments(guards), segments);
    const auto got_live = collect_live_guard_points(guards);
    // The sizes must agree before the loop indexes both lists, hence an assertion that stops the
    // test.
    ASSERT_EQ(got_live.size(), live.size());
    for (std::size_t i = 0; i < live.size(); ++i) {
        EXPECT_EQ(got_live[i].id, live[i].id);
        EXPECT_EQ(got_live[i].position, live[i].position);
    }
    EXPECT_EQ(append_guard_capsules({}, guards), capsules);
    // A guard in play and not dead but not awake: a segment, no capsule.
    Drone hidden;
    hidden.in_play = 1;
    const std::vector<Drone> one = {hidden};
    EXPECT_EQ(collect_guard_segments(one).size(), 1u);
    EXPECT_TRUE(append_guard_capsules({}, one).empty());
}

TEST(SlotCollections, ShapeCapsulesOfTheActiveSlots) {
    std::vector<SlotView> slots(4);
    // The lower end is the first point moved down by 1, here from y 2 to 1, and the upper end is
    // the second point as it stands.
    slots[0] = {{1, 2, 3}, {1, 4, 3}, 1, 1, 0};  // guard-shaped
    slots[1] = {{5, 1, 6}, {}, 0, 1, 0};         // player body, flag clear
    slots[2] = {{7, 1, 8}, {}, 0, 0, 0};         // not active
    // The value 2 counts as active just like 1. The last field being set turns the sixth field of
    // the expected probe from 1 to 0.
    slots[3] = {{9, 0.6f, 0}, {}, 0, 2, 1};      // player body, flag set
    // A player body is measured from 0.6 below its position: y 1 gives a base of 0.4 and ends at
    // 0.95 and 2.26. The subtraction is kept as float arithmetic so that the expected values round
    // as floats do.
    const float y1 = 1.0f - 0.6f;
    const float y3 = 0.6f - 0.6f;
    const std::vector<script::TriggerProbe> want = {
        {{1, 1, 3}, {1, 4, 3}, 0.4f, 0, 1, 1, 0},
        {{5, y1 + 0.55f, 6}, {5, y1 + 1.86f, 6}, 0.55f, 0, 0, 1, 0},
        {{9, y3 + 0.55f, 0}, {9, y3 + 1.86f, 0}, 0.55f, 0, 0, 0, 0},
    };
    EXPECT_EQ(collect_slot_capsules(slots), want);
    // The guards come after the slots, which stay as they were.
    Drone g;
    g.awake = 1;
    g.character_id = 0x05000007;
    const std::vector<Drone> guards = {g};
    // The slot list is passed in and comes back with the guard's capsule added at its end: three
    // from the active slots plus one makes four.
    const std::vector<script::TriggerProbe> all = append_guard_capsules(collect_slot_capsules(slots), guards);
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(std::vector<script::TriggerProbe>(all.begin(), all.begin() + 3), want);
    // A guard's probe carries its character id, whereas the slot probes above have 0 there.
    EXPECT_EQ(all[3].id, 0x05000007);
    // No slot and no awake guard: no capsule (the tick adds the player's own).
    EXPECT_TRUE(append_guard_capsules(collect_slot_capsules({}), std::vector<Drone>(2)).empty());
}

// The two collectors select differently: by number the weapon must be placed and not going off,
// while the points leave out nothing but the state going off.
TEST(ThrownCollections, SelectByNumberPlacementAndState) {
    std::vector<ThrownWeapon> t;
    auto add = [&](std::uint16_t weapon, std::uint8_t deployed, std::uint8_t state) {
        ThrownWeapon w;
        w.weapon = weapon;
        w.deployed = deployed;
        w.state = state;
        // The x position records the index, read before the push, so a point can be traced back to
        // its record.
        w.position = {static_cast<float>(t.size()), 0, 0};
        t.push_back(w);
    };
    for (int i = 0; i < 7; ++i) add(58, 1, 1);  // seven placed weapons of number 58
    add(55, 1, 1);
    add(58, 0, 1);  // not placed
    add(58, 1, 2);  // going off
    add(58, 1, 0);
    add(58, 2, 1);
    // Indices refer to the whole list. Record 10 passes with state 0, so the state need not be 1,
    // but record 11 fails because its deployed value is 2 and not 1.
    EXPECT_EQ(collect_thrown_of_kind(t, 58), (std::vector<std::uint64_t>{0, 1, 2, 3, 4, 5, 6, 10}));
    EXPECT_EQ(collect_thrown_of_kind(t, 55), (std::vector<std::uint64_t>{7}));
    EXPECT_TRUE(collect_thrown_of_kind(t, 59).empty());
    const std::vector<ThrownPoint> points = collect_thrown_points(t);
    // Twelve records less the one going off leave 11 points; the unplaced record 8 is among them.
    ASSERT_EQ(points.size(), t.size() - 1);
    EXPECT_EQ(points[8].position.x, 8.0f);
    EXPECT_EQ(points[9].position.x, 10.0f);  // record 9 goes off and is left out
    EXPECT_EQ(points[7].weapon, 55);
}

// Taking an event moves it out of the guard, so it is delivered once.
TEST(TakeGuardAlerts, TakeTheEventsOfTheGuardsInPlayAndAwakeInGuardOrder) {
    std::vector<Drone> g(5);
    for (std::size_t i = 0; i < g.size(); ++i) {
        g[i].in_play = 1;
        g[i].awake = 1;
        g[i].pending_event = objects::PendingEvent{static_cast<std::uint8_t>(10 + i), {static_cast<float>(i), 0, 0}};
    }
    // Guard 1 is eligible but has nothing pending and must add no entry, not an empty one.
    g[1].pending_event.reset();
    g[3].awake = 0;    // not looked at: keeps its event
    g[4].in_play = 2;  // likewise
    const std::vector<objects::PendingEvent> taken = take_guard_alerts(g);
    EXPECT_EQ(taken, (std::vector<objects::PendingEvent>{{10, {0, 0, 0}}, {12, {2, 0, 0}}}));
    EXPECT_FALSE(g[0].pending_event);
    EXPECT_FALSE(g[2].pending_event);
    EXPECT_TRUE(g[3].pending_event);
    EXPECT_TRUE(g[4].pending_event);
    // Guards 3 and 4 still hold events at this point, yet the second call returns nothing, because
    // they remain ineligible and the others were emptied by the first.
    EXPECT_TRUE(take_guard_alerts(g).empty());
}

TEST(NodeLists, OneZeroPerLinkOfEachPath) {
    const NavGraph nav = test::plain_graph({test::plain_path({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, test::chain_links(3)),
                                            test::plain_path({{0, 0, 0}}),
                                            test::plain_path({{0, 0, 0}, {5, 0, 0}}, test::chain_links(2))});
    // The inner lists are sized by links and not by nodes: three nodes in a chain have two links,
    // a lone node has none. A path without links still keeps its empty list, so the outer index
    // stays the path index.
    EXPECT_EQ(node_lists(nav), (std::vector<std::vector<std::uint16_t>>{{0, 0}, {}, {0}}));
}

// A flag of 1 comes from a one-way door (kind 1) or from a state of closed; where a group applies,
// its state replaces the door's own. The rows share one Doors record, so each group with an entry
// appears in a single row, or a later row would overwrite its state.
TEST(DoorOpenFlags, OneWayDoorsThenGroupStateThenOwnState) {
    struct Row {
        std::uint16_t kind, group, state, group_state;
        std::uint8_t flag;
    };
    // group_state is what group `group` holds (when the group has an entry).
    const std::vector<Row> rows = {
        {1, 0, objects::DOOR_OPEN, 0, 1},                     // one-way: always
        {1, 7, objects::DOOR_OPEN, 4, 1},                     // one-way wins over its group
        {0, 0, objects::DOOR_CLOSED, 0, 1},                   // no group: its own state
        {2, 0, objects::DOOR_OPEN, 0, 0},                     //
        {0, 0, objects::DOOR_SHUT, 0, 0},                     // closing too is not closed
        {0, 5, objects::DOOR_OPEN, objects::DOOR_CLOSED, 1},  // the group decides ...
        {0, 6, objects::DOOR_CLOSED, objects::DOOR_SHUT, 0},  // ... not the door's own state
        {0, 100, objects::DOOR_OPEN, objects::DOOR_CLOSED, 1},
        {0, 101, objects::DOOR_CLOSED, 0, 0},  // past the table: never through its group
        {3, 0xFFFF, objects::DOOR_CLOSED, 0, 0},
    };
    objects::Doors doors;
    std::vector<std::uint8_t> want;
    for (const Row& r : rows) {
        objects::Door d;
        d.kind = r.kind;
        d.grp = r.group;
        d.state = r.state;
        doors.doors.push_back(d);
        // Groups 101 and 0xFFFF have no entry, and the size check keeps the setup from writing
        // outside the table. Those doors expect 0 although their own state is closed: a group
        // number past the table does not fall back to the door's state.
        if (r.group != 0 && r.group < doors.group_state.size()) doors.group_state[r.group] = r.group_state;
        want.push_back(r.flag);
    }
    EXPECT_EQ(objects::flags_from_ids(doors), want);
    EXPECT_TRUE(objects::flags_from_ids(objects::Doors{}).empty());

    // The range takes in the neighbours of the eight listed ids, so an id wrongly added or dropped
    // between its two ends is noticed.
    for (std::uint32_t level = 0x7000000; level <= 0x7000020; ++level) {
        const bool listed = level == 0x7000002 || level == 0x7000004 || (level >= 0x700000A && level <= 0x700000D) ||
                            level == 0x7000011 || level == 0x700001B;
        EXPECT_EQ(cel_walk_sees_doors(level), listed) << std::hex << level;
    }
}

// The result follows the order list and not the guard list: from 3, 1, 0, 7, 2 the entries 3, 0, 2
// remain.
TEST(ShownInOrder, FollowsTheUpdateOrderAndCarriesTheSeenByte) {
    std::vector<Drone> guards(4);
    for (std::size_t i = 0; i < guards.size(); ++i) {
        guards[i].pos = {static_cast<float>(i), 1.0f, 2.0f};
        guards[i].seen = static_cast<std::uint8_t>(10 + i);
        guards[i].awake = 1;
    }
    guards[1].awake = 0;                                       // not shown
    guards[2].awake = 2;                                       // any non-zero value is shown
    guards[3].in_play = 0;                                     // shown but not in play: still listed
    const std::vector<std::uint64_t> order = {3, 1, 0, 7, 2};  // 7: past the list, left out
    const std::vector<objects::AllySpot> got = collect_shown_in_order(order, guards);
    // This also protects the indexing of ids below, which has three elements.
    ASSERT_EQ(got.size(), 3u);
    const std::uint64_t ids[] = {3, 0, 2};
    for (std::size_t k = 0; k < got.size(); ++k) {
        EXPECT_EQ(got[k].id, ids[k]);
        EXPECT_EQ(got[k].position, guards[ids[k]].pos);
        // The seen byte was set to 10 plus the index, so guard 3 must report 13.
        EXPECT_EQ(got[k].flags, 10 + ids[k]);
    }
}

// Answers a hint made from its arguments and records every call.
class RouteStepRecorder : public GuardSetup {
public:
    struct Call {
        std::uint64_t area;
        Vec3 goal;
        bool zone_found;
        std::uint64_t zone;
    };
    std::vector<Call> calls;
    NavHint nav_route_step(const NavGraph&, std::uint64_t area, Vec3 goal, bool zone_found,
                           std::uint64_t zone) override {
        // The arguments are stored so that a test can check both how often the step was asked and
        // with what.
        calls.push_back({area, goal, zone_found, zone});
        // The node number encodes the area, for example 105 for area 5, so a hint placed at the
        // wrong index is visible in the result.
        return {static_cast<std::uint16_t>(100 + area), std::nullopt};
    }
};

TEST(NavFlowToPlayer, OneHintPerAreaSkippingTheAreasGuardsDoNotUse) {
    NavGraph nav;
    // Areas with any of the bits 0x01, 0x04 or 0x08 are passed over. 0xF2 has many bits but none
    // of these and is used; 0x0D has all three.
    for (const std::uint32_t flags : {0x00u, 0x01u, 0x02u, 0x04u, 0x08u, 0x10u, 0xF2u, 0x0Du})
        nav.paths.push_back(test::plain_path({}, {}, flags));
    RouteStepRecorder setup;
    const Vec3 body{1.0f, 2.0f, 3.0f};
    const std::vector<NavHint> hints = nav_flow_to_player(nav, setup, body, 2, 77);
    const auto hint = [](std::uint16_t node) { return NavHint{node, std::nullopt}; };
    // Skipped areas keep a default hint in their place, so the index of a hint is still the index
    // of its area.
    const std::vector<NavHint> want = {hint(100), {}, hint(102), {}, {}, hint(105), hint(106), {}};
    EXPECT_EQ(hints, want);
    // Four of the eight areas qualify, so the step is not even asked for the ones passed over.
    ASSERT_EQ(setup.calls.size(), 4u);
    for (const RouteStepRecorder::Call& c : setup.calls) {
        EXPECT_EQ(c.goal, body);
        EXPECT_TRUE(c.zone_found);
        EXPECT_EQ(c.zone, 77u);
    }
    setup.calls.clear();
    nav_flow_to_player(nav, setup, body, 0, 5);
    // The fourth argument reaches the step as a yes or no: the earlier 2 arrived as true, this 0
    // as false. Clearing the calls first makes front() the first call of this run.
    EXPECT_FALSE(setup.calls.front().zone_found);
    EXPECT_TRUE(nav_flow_to_player(NavGraph{}, setup, body, 0, 0).empty());
}

TEST(FiredTriggerChannels, PresenceTriggersThatHoldAndAreNotGated) {
    // Makes a trigger whose cube is moved along x: left at 0 it contains the probe at 0.5, moved
    // by 5 it does not.
    const auto presence = [](std::uint8_t channel, float x) {
        script::Trigger t = test::volume_trigger(
            script::TRIGGER_PRESENCE, test::transformed(test::unit_cube(), test::scale_translate(1, {x, 0, 0})), 8);
        t.origin = 0;
        t.channel = channel;
        return t;
    };
    std::vector<script::Trigger> t = {
        presence(40, 0),  // hit
        presence(41, 5),  // not hit
        presence(42, 0),  // hit but gated by a set channel
        presence(43, 0),  // gated by a clear channel
        presence(44, 0),  // gate channel 0: no gate even though channel 0 is set
        presence(40, 0),  // a channel may come twice
        presence(45, 0),  // not a presence trigger
    };
    // A trigger is held back when its block channel is set. Channel 90 is set below, so 42 drops
    // out, while 91 is left clear and 43 passes.
    t[2].block_channel = 90;
    t[3].block_channel = 91;
    t[4].block_channel = 0;
    t[6].type = script::TRIGGER_ENTER;
    Channels ch;
    ch.set(90, 1, 0);
    // Setting channel 0 is what gives the fifth trigger its meaning: were 0 taken as a real gate,
    // 44 would vanish from the result.
    ch.set(0, 1, 0);
    const std::vector<script::TriggerProbe> probes = {test::player_probe({0.5f, 0.5f, 0.5f})};
    // Channels come in trigger order with duplicates kept, so 40 stands both first and last.
    EXPECT_EQ(collect_fired_trigger_channels(t, ch, probes, {}), (std::vector<std::uint8_t>{40, 43, 44, 40}));
    EXPECT_TRUE(collect_fired_trigger_channels(t, ch, {}, {}).empty());
    // Channels are only read: the caller sets them afterwards.
    EXPECT_EQ(ch.value(40), 0);
}

// Helicopters find their player by equal placement and not by position in the list, which is why
// the two lists are in different orders.
TEST(HeliPartIds, OneListPerHelicopterFromItsCharacterInstance) {
    script::ScriptScene scene;
    // The entities sit at indices 0 to 2 with ids 7 to 9; keeping the two ranges apart shows
    // whether an index was turned into an id.
    for (const std::uint32_t id : {7u, 8u, 9u}) {
        script::ActorEntity a;
        a.id = id;
        scene.entities.push_back({a});
    }
    const auto player_at = [](std::uint64_t placement, std::vector<std::uint64_t> entities) {
        script::ScriptObject o;
        o.placement = placement;
        script::ScriptPlayer p;
        for (const std::uint64_t e : entities) {
            script::StreamState st;
            st.entity = e;
            st.role = script::ROLE_SOUND;
            p.streams.push_back(st);
        }
        o.slots[0] = std::move(p);
        return o;
    };
    // The second player refers to entity 9, which lies past the three in the scene.
    const std::vector<script::ScriptObject> players = {player_at(4, {2, 0}), player_at(6, {1, 9})};
    std::vector<objects::Copter> copters(3);
    copters[0].placement = 6;
    copters[1].placement = 5;  // no player of its own
    copters[2].placement = 4;
    // Placement 6 leads to entities 1 and 9, of which 1 gives id 8 and 9 is dropped. Placement 4
    // leads to 2 and 0, giving 9 and 7 in stream order. The helicopter without a player keeps an
    // empty list so that the outer indices still match.
    const std::vector<std::vector<std::uint32_t>> want = {{8}, {}, {9, 7}};
    EXPECT_EQ(collect_heli_part_ids(copters, players, scene), want);
    EXPECT_TRUE(collect_heli_part_ids({}, players, scene).empty());
}

script::ScriptEntity actor_of(std::uint8_t type, std::uint32_t id) {
    script::ActorEntity a;
    a.type = type;
    a.id = id;
    // Part ids and the x translation follow from the id, so the contents of a copy reveal the
    // entity it came from.
    a.part_ids = {id, id + 1};
    a.matrix = script::IDENTITY_MATRIX;
    a.matrix[3] = {static_cast<float>(id), 0.0f, 0.0f, 1.0f};
    return {a};
}

TEST(ScriptObjectLists, VolumeAndBreakableObjectsInEntityOrder) {
    // The types 0xEC and 0xE9 are next to the two that are copied and check both edges of that
    // choice. The animation and free entities have to be passed over without upsetting the count
    // of indices.
    std::vector<script::ScriptEntity> objects = {
        actor_of(0xEB, 1), actor_of(0x20, 2), {script::AnimEntity{}}, actor_of(0xEA, 3),
        actor_of(0xEC, 4), actor_of(0x20, 5), {script::FreeEntity{}}, actor_of(0xE9, 6),
    };
    const std::vector<ScriptObjectCopy> copies = collect_script_ea_objects(objects);
    ASSERT_EQ(copies.size(), 2u);
    Mat4 m = script::IDENTITY_MATRIX;
    m[3] = {1.0f, 0.0f, 0.0f, 1.0f};
    EXPECT_EQ(copies[0], (ScriptObjectCopy{{1, 2}, 0, 1, 0xEB, m}));
    // The index counts entities of every sort, so the second copy has 3 and not 1.
    EXPECT_EQ(copies[1].index, 3u);
    EXPECT_EQ(copies[1].kind, 0xEA);
    EXPECT_EQ(collect_script_20_indices(objects), (std::vector<std::uint64_t>{1, 5}));
    // A copy outlives the entity it was made from.
    objects[0].free();
    EXPECT_EQ(copies[0].values, (std::vector<std::uint32_t>{1, 2}));
}

// Triggers are linked to an object by the index stored in its copy, breakables directly by an
// entity index.
TEST(ScriptObjectLists, PruningKeepsLevelRecordsAndLinkedRecordsOfLiveObjects) {
    std::vector<script::Trigger> triggers(6);
    // Records 0 and 3 match the copy with index 3, and record 4 the one with index 4. Record 1
    // stays because its origin is 0, whatever its key; record 5 has the same key 0 but origin 1,
    // and no copy has index 0, so it goes.
    const std::uint64_t keys[] = {3, 0, 9, 3, 4, 0};
    const std::uint64_t origins[] = {1, 0, 1, 1, 1, 1};
    for (std::size_t i = 0; i < triggers.size(); ++i) {
        triggers[i].origin = origins[i];
        triggers[i].script_key = keys[i];
        triggers[i].placement_index = i;
    }
    std::vector<ScriptObjectCopy> copies(2);
    copies[0].index = 4;
    copies[1].index = 3;
    prune_object_triggers(triggers, copies);
    std::vector<std::uint64_t> kept;
    for (const script::Trigger& t : triggers) kept.push_back(t.placement_index);
    EXPECT_EQ(kept, (std::vector<std::uint64_t>{0, 1, 3, 4}));
    // With no objects left, every linked trigger goes and the one with origin 0 remains.
    prune_object_triggers(triggers, {});
    ASSERT_EQ(triggers.size(), 1u);
    EXPECT_EQ(triggers[0].placement_index, 1u);

    std::vector<objects::Breakable> breakables(5);
    breakables[0].link = 5;
    breakables[2].link = 2;  // its object is gone
    breakables[3].link = 1;
    for (std::size_t i = 0; i < breakables.size(); ++i) breakables[i].placement = i;
    breakables[4].triangles.resize(3);  // its lists leave with it when it goes
    // Zero is a real link here and not a mark for none: this record goes because 0 is not among
    // the live indices, while record 1, whose link is never assigned, stays.
    breakables[4].link = 0;
    prune_object_breakables(breakables, std::vector<std::uint64_t>{1, 5});
    std::vector<std::uint64_t> left;
    for (const objects::Breakable& b : breakables) left.push_back(b.placement);
    EXPECT_EQ(left, (std::vector<std::uint64_t>{0, 1, 3}));
}

// The part lists' elements as (key, model, matrix) triples.
std::vector<std::tuple<std::uint64_t, std::uint32_t, Mat4>> fields(std::span<const DynamicPartDraw> parts) {
    std::vector<std::tuple<std::uint64_t, std::uint32_t, Mat4>> out;
    // Equality between the lists then rests on these three values alone.
    for (const DynamicPartDraw& p : parts) out.emplace_back(p.key, p.model, p.transform);
    return out;
}

Mat4 identity_at_x(float x) {
    Mat4 m = script::IDENTITY_MATRIX;
    // Row 3 holds the translation, so a different x gives each part a matrix that can be told
    // apart.
    m[3] = {x, 0.0f, 0.0f, 1.0f};
    return m;
}

TEST(DynamicPartLists, ObjectPartsAreDrainedAndKeyedByCountAndObject) {
    std::vector<DynamicPartDraw> out = {{99, 1, identity_at_x(0)}};
    std::vector<PendingPart> pending = {{11, identity_at_x(1)}, {12, identity_at_x(2)}, {0, identity_at_x(3)}};
    append_object_parts(out, pending, 5);
    // The pending list is emptied by the call, so a part is not added again by the next one.
    EXPECT_TRUE(pending.empty());
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(out[0].key, 99u);  // what was there stays
    // The object number is shifted up by six bits and the part's count fills the low ones: object
    // 5 gives 320, 321 and 322.
    const std::uint64_t keys[] = {5u << 6, (5u << 6) | 1u, (5u << 6) | 2u};
    for (std::size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(out[k + 1].key, keys[k]);
        EXPECT_EQ(out[k + 1].transform, identity_at_x(static_cast<float>(k + 1)));
    }
    EXPECT_EQ(out[3].model, 0u);  // every entry, a zero model too
    // The count is OR-ed in, not added: past 63 parts it runs into the index bits.
    std::vector<PendingPart> many(65);
    std::vector<DynamicPartDraw> more;
    append_object_parts(more, many, 1);
    EXPECT_EQ(more[63].key, 0x40u | 63u);
    // Part 64 is 0x40, the same bit object 1 already occupies, so the result equals the key of
    // part 0. Adding would have given 0x80.
    EXPECT_EQ(more[64].key, 0x40u);

    // Broken breakables with a part model: every frame, or only the frame of the hit.
    struct Row {
        std::uint8_t part_state, frame_only;
        std::uint32_t hit_frame, model;
        bool shown;
    };
    // A row is shown when its state is exactly 2, its model is not zero and it is either
    // unrestricted or was hit in the current frame, 50. The third row misses by one frame.
    const std::vector<Row> rows = {
        {2, 0, 0, 30, true},   {2, 1, 50, 31, true},  {2, 1, 49, 32, false}, {2, 0, 0, 0, false},
        {1, 0, 50, 33, false}, {3, 0, 50, 34, false}, {2, 2, 7, 35, false},
    };
    std::vector<BreakablePart> breakables;
    std::vector<DynamicPartDraw> want;
    for (const Row& r : rows) {
        BreakablePart b;
        b.part_state = r.part_state;
        b.frame_only = r.frame_only;
        b.hit_frame = r.hit_frame;
        b.model_id = r.model;
        b.matrix = identity_at_x(static_cast<float>(breakables.size()));
        // The size is read before the push and so equals this row's index, counting rows that are
        // not shown. Bit 42 sets these keys apart from those of object parts with small object
        // numbers.
        if (r.shown) want.push_back({breakables.size() | (std::uint64_t{1} << 42), r.model, b.matrix});
        breakables.push_back(b);
    }
    EXPECT_EQ(fields(collect_breakable_parts(breakables, 50)), fields(want));
}

TEST(DynamicPartSolid, FlagsShapesAndThePointAboveThePlayer) {
    // A shape spanning (0,0,0)-(2,2,2) before placing; the part sits at x + 10.
    const std::vector<world::Triangle> shape = {{{0, 0, 0}, {2, 0, 0}, {0, 2, 0}}, {{0, 0, 2}, {2, 2, 2}, {1, 1, 1}}};
    std::unordered_map<std::uint32_t, std::vector<world::Triangle>> shapes = {{5, shape}};
    const float nan = std::numeric_limits<float>::quiet_NaN();
    shapes[6] = {{{0, 0, 0}, {nan, nan, nan}, {2, 2, 2}}};  // a NaN corner leaves the box as it was
    shapes[7] = {};                                         // no triangle: the empty box holds nothing
    const Vec3 inside{11.0f, 0.1f, 1.0f};                   // the test point is 0.9 higher: (11, 1, 1)
    struct Row {
        std::uint32_t flags, id;
        Vec3 body;
        bool solid;
    };
    // Bit 0x20 makes a part never solid, and an id of 0 does the same. Bit 0x10 makes it give way
    // while the raised player point is strictly inside its box; the low four bits change nothing.
    // The body at 50 is far from the box, so the first four rows get their result from flags or id
    // and not from an overlap. A NaN coordinate does not count as inside, so that part stays
    // solid.
    const std::vector<Row> rows = {
        {0x30, 5, {50, 50, 50}, false},  // never solid
        {0x20, 5, {50, 50, 50}, false},
        {0x10, 0, {50, 50, 50}, false},  // no part id
        {0x00, 0, {50, 50, 50}, false},
        {0x00, 5, inside, true},  // does not yield to the player
        {0x0F, 5, inside, true},
        {0x10, 9, inside, true},  // no shape for it
        {0x10, 5, inside, false},
        {0x10, 6, inside, false},
        {0x10, 7, inside, true},
        {0x10, 5, {10.0f, 0.1f, 1.0f}, true},  // on the box's face: not strictly inside
        {0x10, 5, {11.0f, -0.9f, 1.0f}, true},
        {0x10, 5, {11.0f, 1.1f, 1.0f}, true},  // y + 0.9 = 2.0: on the top face
        {0x10, 5, {11.0f, 0.1f, 2.5f}, true},
        {0x10, 5, {nan, 0.1f, 1.0f}, true},
    };
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Row& r = rows[i];
        EXPECT_EQ(dynamic_part_solid({identity_at_x(10.0f), r.flags, r.id}, shapes, r.body), r.solid) << "row " << i;
    }
    EXPECT_TRUE(dynamic_part_solid({identity_at_x(10.0f), 0x10, 5}, {}, inside));  // an empty map
}

// A message is due when its frame is not later than the current one, both read as signed 32-bit
// numbers.
TEST(TakeDueMessages, SignedDueFramesInListOrderTheRestKeepTheirs) {
    std::vector<DelayedMessage> pending = {
        {0, 1, 100}, {1, 2, 101}, {2, 3, 99}, {3, 4, 0xFFFFFFF0u}, {4, 5, 0x80000000u}, {5, 6, 100},
    };
    // 0xFFFFFFF0 is -16: due at once; 0x80000000 is the most negative: due too.
    EXPECT_EQ(take_due_messages(pending, 100), (std::vector<DueMessage>{{0, 1}, {2, 3}, {3, 4}, {4, 5}, {5, 6}}));
    // Due messages are removed from the pending list; the one for frame 101 stays and comes out
    // when that frame is reached.
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_EQ(pending[0].guard, 1u);
    EXPECT_TRUE(take_due_messages(pending, 100).empty());
    EXPECT_EQ(take_due_messages(pending, 101), (std::vector<DueMessage>{{1, 2}}));
    // Past 2^31 the frame is negative: a small due frame is no longer due.
    pending = {{0, 1, 5}, {1, 2, 0x80000001u}};
    // Read as signed, this frame is -2147483647, so 5 lies ahead of it while the entry with the
    // same value is due.
    EXPECT_EQ(take_due_messages(pending, 0x80000001u), (std::vector<DueMessage>{{1, 2}}));
}

// A source sparks when frame plus phase, in 32-bit arithmetic, divides by 7: phase 5 first does so
// at frame 2.
TEST(SparkPoints, OnBeamHitsEverySeventhTickOfTheirPhase) {
    std::vector<SparkSource> sources = {
        {1, 2, 1, 5, {1, 0, 0}},            // frames 2, 9, 16, ...
        {1, 2, 1, 0, {2, 0, 0}},            // frames 0, 7, 14, ...
        {0, 2, 1, 5, {3, 0, 0}},            // off
        {1, 1, 1, 5, {4, 0, 0}},            // no beam hit
        {1, 2, 0, 5, {5, 0, 0}},            // hit point not valid
        {1, 2, 1, 0xFFFFFFFFu, {6, 0, 0}},  // the sum wraps: frames 1, 8, ...
    };
    // Thirty frames run through the cycle of seven more than four times. The wrapped phase matters
    // here: 0xFFFFFFFF + 1 becomes 0, so frame 1 sparks, whereas a 64-bit sum would first divide
    // by 7 at frame 4.
    for (std::uint32_t f = 0; f < 30; ++f) {
        std::vector<Vec3> want;
        if ((f + 5) % 7 == 0) want.push_back({1, 0, 0});
        if (f % 7 == 0) want.push_back({2, 0, 0});
        if (f % 7 == 1) want.push_back({6, 0, 0});
        EXPECT_EQ(spark_points(sources, f), want) << "frame " << f;
    }
    // These frames are spelled out so that the first source's rhythm is also checked without the
    // remainder formula used in the loop.
    EXPECT_EQ(spark_points(sources, 2).size(), 1u);
    EXPECT_EQ(spark_points(sources, 9).size(), 1u);
    EXPECT_EQ(spark_points(sources, 16).size(), 1u);
}

TEST(DistanceToNearGuard, ArmedLiveTeamOneGuardsOnly) {
    Drones d;
    d.guards.resize(3);
    // The reference stays valid because the guard list is not resized after this point.
    Drone& g = d.guards[0];
    g.pos = {0, 0, 0};
    g.near_guard = 1;
    const auto armed = [](Drone& t) {
        t.team = 1;
        t.started = 1;
        t.dead = 0;
        t.awake = 1;
        t.health = 5.0f;
        t.held_weapon = 2;
        // The offset from the guard at the origin gives 9 + 16 + 144 = 169, whose root is exactly
        // 13, so the float can be compared for equality.
        t.pos = {3.0f, 4.0f, 12.0f};
    };
    SharedPassServices s;
    // The largest float stands for no usable guard, so a caller that looks for a small distance
    // needs no separate check.
    constexpr float NONE = std::numeric_limits<float>::max();
    struct Row {
        const char* what;
        void (*change)(Drone&);
        float want;
    };
    // Each row spoils or alters one field of an otherwise accepted guard. Being out of play makes
    // no difference, but awake has to be exactly 1, and a NaN health fails like a health of 0. The
    // weapon numbers cover both sides of the accepted ones: 2, 70, 106 and 113 count, while 1, 71
    // and 114 do not.
    const std::vector<Row> rows = {
        {"armed", [](Drone&) {}, 13.0f},
        {"weapon 70", [](Drone& t) { t.held_weapon = 70; }, 13.0f},
        {"weapon 106", [](Drone& t) { t.held_weapon = 106; }, 13.0f},
        {"weapon 113", [](Drone& t) { t.held_weapon = 113; }, 13.0f},
        {"not in play", [](Drone& t) { t.in_play = 0; }, 13.0f},
        {"weapon 1", [](Drone& t) { t.held_weapon = 1; }, NONE},
        {"weapon 71", [](Drone& t) { t.held_weapon = 71; }, NONE},
        {"weapon 114", [](Drone& t) { t.held_weapon = 114; }, NONE},
        {"team 2", [](Drone& t) { t.team = 2; }, NONE},
        {"not started", [](Drone& t) { t.started = 0; }, NONE},
        {"dead", [](Drone& t) { t.dead = 1; }, NONE},
        {"hidden", [](Drone& t) { t.awake = 0; }, NONE},
        {"shown 2", [](Drone& t) { t.awake = 2; }, NONE},
        {"no health", [](Drone& t) { t.health = 0.0f; }, NONE},
        {"NaN health", [](Drone& t) { t.health = std::numeric_limits<float>::quiet_NaN(); }, NONE},
    };
    for (const Row& r : rows) {
        // The fields are restored before each change, so the alteration of one row does not carry
        // over and decide the next.
        armed(d.guards[1]);
        r.change(d.guards[1]);
        EXPECT_EQ(s.distance_to_near_guard(d, 0), r.want) << r.what;
    }
    armed(d.guards[1]);
    // With three guards the valid indices are 0 to 2, so 3 is the first one past the end, and a
    // negative index must not be used either.
    for (const std::int32_t t : {-1, 3, 1000}) {
        g.near_guard = t;
        EXPECT_EQ(s.distance_to_near_guard(d, 0), NONE) << t;
    }
    EXPECT_EQ(s.distance_to_near_guard(d, 7), NONE);  // the guard itself past the list
}

}  // namespace
}  // namespace gw::ai
