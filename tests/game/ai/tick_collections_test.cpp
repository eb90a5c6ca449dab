/*
 * Checks the functions that gather a tick's working lists out of guards, slots, thrown weapons,
 * nav areas and placed objects. For the control list, random_objects fills a Drones,
 * reference_keys works out the rows by a plain second method, and collect_object_keys followed by
 * sort_control_list must give the same vector. The guard tests likewise repeat the selection
 * conditions by hand over a grid of field values, while the remaining tests compare against
 * literal lists. Rows carry indexes into their source lists, so a skipped record must not shift
 * the numbers of those after it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "game/ai/control_list.hpp"
#include "game/ai/tick.hpp"
#include "game/ai/tick_collections.hpp"

namespace gw::ai {
namespace {

// Random lists of every kind with few distinct keys, so ties across kinds and
// within a kind are common. The record is reused: building one is costly.
void random_objects(std::mt19937& gen, Drones& d) {
    // Each of the eight lists draws its own length from 0 to 6, so empty lists are common and a
    // round can reach 48 rows before any are filtered out.
    std::uniform_int_distribution<int> count(0, 6);
    std::uniform_int_distribution<std::uint64_t> key(0, 5);
    std::uniform_int_distribution<int> coin(0, 3);
    // The same Drones comes back each round, so a list that is filled below but not cleared here
    // would keep growing from round to round.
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
        g.in_play = coin(gen) == 0 ? 0 : 1;
        g.control_key = key(gen);
        // One guard in four draws an override, and that draw can itself be 0, which means no
        // override. About 5 guards in 24 therefore end up with a real one.
        g.spawn_order = coin(gen) == 0 ? static_cast<std::uint32_t>(key(gen)) : 0;
        d.guards.push_back(g);
    }
    for (int i = count(gen); i > 0; --i) {
        script::Trigger t;
        // One trigger in four is of the presence type, which reference_keys leaves out, so the
        // collector has to filter and still report the original indexes.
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
        b.placement_index = static_cast<std::uint16_t>(key(gen));
        d.rigid_bodies.bodies.push_back(b);
    }
}

// The rows by their definition, one list after another in kind order.
std::vector<ControlEntry> reference_keys(const Drones& d) {
    std::vector<ControlEntry> out;
    for (std::size_t i = 0; i < d.guards.size(); ++i) {
        const Drone& g = d.guards[i];
        if (g.in_play == 0) continue;
        // A nonzero spawn_order replaces the control key by its 64-bit complement. Order 3 becomes
        // 0xFFFFFFFFFFFFFFFC and order 7 becomes 0xFFFFFFFFFFFFFFF8, so a smaller order gives a
        // larger key and sorts earlier. The index i counts guards that are not in play too.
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
    // Larger keys come first, and equal keys go by the lower kind. Rows equal in both keep the
    // order in which they were pushed, which is index order, and that is why the sort has to be
    // stable.
    std::stable_sort(out.begin(), out.end(), [](const ControlEntry& a, const ControlEntry& b) {
        return a.key != b.key ? a.key > b.key : a.kind < b.kind;
    });
    return out;
}

TEST(CollectObjectKeys, SortedListMatchesAStableSortOfTheRows) {
    // The fixed seed gives the same 400 rounds on each run, so the round number printed on a
    // failure is enough to reproduce it.
    std::mt19937 gen(54);
    std::size_t longest = 0;
    Drones d;
    for (int round = 0; round < 400; ++round) {
        random_objects(gen, d);
        std::vector<ControlEntry> got = collect_object_keys(d);
        sort_control_list(got);
        const std::vector<ControlEntry> want = reference_keys(d);
        ASSERT_EQ(got, want) << "round " << round;
        longest = std::max(longest, got.size());
    }
    // Both sides of the insertion-sort threshold of 21 entries were seen.
    EXPECT_GT(longest, 21u);
}

TEST(CollectObjectKeys, OverriddenGuardsComeFirstSmallestOverrideFirst) {
    Drones d;
    // The overrides sit at indexes 1 and 2 with the larger one first, so neither list order nor
    // plain ascending keys would give the expected result by accident.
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
    // The complement is written as its high half plus its low half: ~3 is 0xFFFFFFFF00000000 +
    // (0xFFFFFFFF - 3). The last three rows share one key, so guards 0 and 3 keep their list order
    // and the door follows because its kind is 4.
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
    // Gives 3 * 3 * 3 * 2 * 2 = 108 guards. The value 2 is there to tell a test for exactly 1 from
    // a test for nonzero, since the collectors differ in this from field to field.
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
                        // The id and pos.x both follow the guard's index, so a wrongly chosen or
                        // misplaced guard shows up in the compared output.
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
    std::vector<TriggerCapsule> capsules;
    std::vector<DoorSpot> spots;
    for (std::size_t i = 0; i < guards.size(); ++i) {
        const Drone& g = guards[i];
        const Vec3 p = g.pos;
        // Segments and door spots need in_play to be exactly 1 but refuse only a dead value of 1,
        // so a guard with dead 2 is still taken. Whether the guard is awake plays no part.
        if (g.in_play == 1 && g.dead != 1) {
            // With pos.y at 2.0 the segment runs from 1.0 below the guard's position to 0.8 above
            // it. The capsule further down stops at 0.6 above.
            segments.push_back({{p.x, 1.0f, p.z}, {p.x, 2.8f, p.z}});
            spots.push_back({p, 0.4f, static_cast<std::uint8_t>(g.started == 0)});
        }
        // This is the strictest choice: dead must be 0, so a guard with dead 2 that got a segment
        // above is not a live point. The id is the index in the guard list, not the character id.
        if (g.in_play == 1 && g.awake == 1 && g.dead == 0 && g.health > 0) live.push_back({i, p});
        // Capsules look at awake alone, and any nonzero value will do. A dead guard or one out of
        // play still gets a capsule here.
        if (g.awake != 0) capsules.push_back({{p.x, 1.0f, p.z}, {p.x, 2.6f, p.z}, 0.4f, g.character_id, 1, 1, 0});
    }
    EXPECT_EQ(collect_guard_segments(guards), segments);
    const auto got_live = collect_live_guard_points(guards);
    // The sizes must agree before the loop indexes both lists, so a mismatch ends the test instead
    // of reading past the end.
    ASSERT_EQ(got_live.size(), live.size());
    for (std::size_t i = 0; i < live.size(); ++i) {
        EXPECT_EQ(got_live[i].id, live[i].id);
        EXPECT_EQ(got_live[i].position, live[i].position);
    }
    EXPECT_EQ(append_guard_capsules({}, guards), capsules);
    EXPECT_EQ(append_guard_spots({}, guards), spots);
    // A guard in play and not dead but not awake: a segment and a door spot, no capsule.
    Drone hidden;
    hidden.in_play = 1;
    const std::vector<Drone> one = {hidden};
    EXPECT_EQ(collect_guard_segments(one).size(), 1u);
    EXPECT_EQ(append_guard_spots({}, one).size(), 1u);
    EXPECT_TRUE(append_guard_capsules({}, one).empty());
}

TEST(SlotCollections, ShapeCapsulesAndSpotsOfTheActiveSlots) {
    std::vector<SlotView> slots(4);
    slots[0] = {{1, 2, 3}, {1, 4, 3}, 1, 1, 0};  // guard-shaped
    slots[1] = {{5, 1, 6}, {}, 0, 1, 0};         // player body, flag clear
    slots[2] = {{7, 1, 8}, {}, 0, 0, 0};         // not active
    slots[3] = {{9, 0.6f, 0}, {}, 0, 2, 1};      // player body, flag set
    // A player body's capsule is measured from 0.6 below the slot's position. Slot 1 at y 1 starts
    // from 0.4, so its ends lie at 0.95 and 2.26. A guard-shaped slot keeps its own two points.
    const float y1 = 1.0f - 0.6f;
    const float y3 = 0.6f - 0.6f;
    const std::vector<TriggerCapsule> want = {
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
    const std::vector<TriggerCapsule> all = append_guard_capsules(collect_slot_capsules(slots), guards);
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(std::vector<TriggerCapsule>(all.begin(), all.begin() + 3), want);
    EXPECT_EQ(all[3].character, 0x05000007u);
    // No slot and no awake guard: no capsule (the tick adds the player's own).
    EXPECT_TRUE(append_guard_capsules(collect_slot_capsules({}), std::vector<Drone>(2)).empty());

    // Spots use the slot's position as given, without the 0.6 shift of the capsules. The second
    // argument ends up in each spot's ignored field, and the inactive slot 2 is skipped, so index
    // 1 of the result is slot 1.
    const std::vector<DoorSpot> spots = {{{1, 2, 3}, 0.4f, 1}, {{5, 1, 6}, 0.4f, 1}, {{9, 0.6f, 0}, 0.4f, 1}};
    EXPECT_EQ(collect_slot_spots(slots, 1), spots);
    EXPECT_EQ(collect_slot_spots(slots, 0)[1].ignored, 0);
}

TEST(ThrownCollections, SelectByNumberBurnAndState) {
    std::vector<ThrownWeapon> t;
    auto add = [&](std::uint16_t weapon, std::uint8_t burnt, std::uint8_t state) {
        ThrownWeapon w;
        w.weapon = weapon;
        w.burnt = burnt;
        w.state = state;
        // The x coordinate records the index at which the weapon is added, so a collected point
        // can be traced back to its record.
        w.position = {static_cast<float>(t.size()), 0, 0};
        t.push_back(w);
    };
    for (int i = 0; i < 7; ++i) add(58, 1, 1);  // seven placed weapons of number 58
    add(55, 1, 1);
    add(58, 0, 1);  // not burnt in
    add(58, 1, 2);  // going off
    add(58, 1, 0);
    add(58, 2, 1);
    // Weapon number and burnt == 1 must both match, and state 2 is refused while 0 and 1 pass.
    // Records 8, 9 and 11 fail on burnt 0, state 2 and burnt 2, which leaves 0 to 6 and 10.
    EXPECT_EQ(collect_thrown_of_kind(t, 58), (std::vector<std::uint64_t>{0, 1, 2, 3, 4, 5, 6, 10}));
    EXPECT_EQ(collect_thrown_of_kind(t, 55), (std::vector<std::uint64_t>{7}));
    EXPECT_TRUE(collect_thrown_of_kind(t, 59).empty());
    const std::vector<ThrownPoint> points = collect_thrown_points(t);
    // Points are chosen by state alone: the unburnt record 8 is kept and just record 9 drops out,
    // so 12 records give 11 points and later ones move down by one.
    ASSERT_EQ(points.size(), t.size() - 1);
    EXPECT_EQ(points[8].position.x, 8.0f);
    EXPECT_EQ(points[9].position.x, 10.0f);  // record 9 goes off and is left out
    EXPECT_EQ(points[7].weapon, 55);
}

TEST(TakeGuardAlerts, ClearsEveryLookedAtWordAndTakesTheFlaggedRecords) {
    std::vector<Drone> g(5);
    for (std::size_t i = 0; i < g.size(); ++i) {
        g[i].in_play = 1;
        g[i].awake = 1;
        g[i].alert_record = {static_cast<std::uint8_t>(10 + i), {static_cast<float>(i), 0, 0}};
    }
    // The low bit decides whether a record is taken, but a guard that is looked at loses its whole
    // word either way. Looking requires in_play and awake to be 1, so guard 4 keeps its 3 although
    // the low bit is set.
    g[0].alert_pending = 1;
    g[1].alert_pending = 6;  // low bit clear: not taken, but cleared
    g[2].alert_pending = 0xFFFFFFFF;
    g[3].alert_pending = 1;
    g[3].awake = 0;  // not looked at: keeps its word
    g[4].alert_pending = 3;
    g[4].in_play = 2;
    const std::vector<objects::GuardAlert> taken = take_guard_alerts(g);
    EXPECT_EQ(taken, (std::vector<objects::GuardAlert>{{10, {0, 0, 0}}, {12, {2, 0, 0}}}));
    EXPECT_EQ(g[0].alert_pending, 0u);
    EXPECT_EQ(g[1].alert_pending, 0u);
    EXPECT_EQ(g[2].alert_pending, 0u);
    EXPECT_EQ(g[3].alert_pending, 1u);
    EXPECT_EQ(g[4].alert_pending, 3u);
    // A second call finds nothing: the words of guards 0 to 2 are now zero, and guards 3 and 4 are
    // still passed over.
    EXPECT_TRUE(take_guard_alerts(g).empty());
}

TEST(ZeroAreaCounters, OneZeroPerLink) {
    // The middle area has no links and must still produce an empty row, so that the outer index
    // keeps matching the area index.
    std::vector<NavArea> areas(3);
    areas[0].link_lengths = {1.0f, 2.0f};
    areas[2].link_lengths = {5.0f};
    EXPECT_EQ(zero_area_counters(areas), (std::vector<std::vector<std::uint16_t>>{{0, 0}, {}, {0}}));
}

}  // namespace
}  // namespace gw::ai
