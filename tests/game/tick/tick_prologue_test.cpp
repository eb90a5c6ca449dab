/*
 * Checks the work done at the start of a guard tick: releases on channel 53, alarm decay, idle
 * timer refills, position snapshots, the shot handover, the timed exit and the links blocked by
 * locked doors. Some tests call a single pass on hand-made guards. Others go through tick_prologue
 * or frame_bookkeeping, which read and write a Drones object that carries state from one call to
 * the next. Door links come in two stages: a map from link entries to doors, built once, and a
 * blocked list recomputed from it with the current channel values. The map is compared with a slow
 * scan written here, so both must agree on order and on ties.
 */
#include "game/tick/tick_prologue.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <functional>
#include <limits>

#include "core/rng.hpp"
#include "game/ai/setup/game_setup.hpp"
#include "game/tick/tick.hpp"
#include "game/tick/tick_passes.hpp"
#include "support/game/nav/plain_graph.hpp"

namespace gw::ai {
namespace {

using objects::Drone;

// Starts in play and awake, because a release is seen by both flags dropping to 0.
Drone guard(std::uint8_t state, std::uint8_t code, std::uint8_t sets_channel) {
    Drone g;
    g.in_play = 1;
    g.awake = 1;
    g.state = state;
    g.release_code = code;
    g.release_sets_channel = sets_channel;
    return g;
}

// Each case runs with channel 53 off and then on. The off run is the control: the same guard must
// come through with its flags, its pending word and the other channels unchanged.
TEST(TickPrologue, ReleasesGuardsOnChannel53) {
    struct Case {
        const char* name;
        Drone g;
        bool released;
        std::uint32_t channel;  // set by the release; 0: none
    };
    // State 3 with code 0 doesn't qualify for release, so whatever happens to this guard comes
    // from its pending word alone. Channel 77 must be set although the guard itself stays in play.
    Drone pending = guard(3, 0, 0);
    pending.release_pending = 1;
    pending.release_channel = 77;
    Drone waiting = guard(3, 0, 0);
    waiting.release_pending = 2;  // only 1 sets the channel
    waiting.release_channel = 78;
    const Case cases[] = {
        {"code 41 with its channel", guard(68, 41, 1), true, 41},
        {"code 42 without its channel", guard(68, 42, 0), true, 0},
        {"code 136 with its channel", guard(68, 136, 1), true, 136},
        {"code 40", guard(68, 40, 1), false, 0},
        {"state 67", guard(67, 41, 1), false, 0},
        {"an earlier pass's pending release", pending, false, 77},
        {"a pending word other than 1", waiting, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (bool on : {false, true}) {
            Channels ch;
            // Set at frame 0 while the release below is given frame 9, so a set frame of 9 can
            // only come from the release.
            if (on) ch.set(53, 1, 0, {}, nullptr);
            std::vector<Drone> guards{c.g};
            release_on_channel_53(guards, ch, 9);
            const Drone& g = guards[0];
            const bool released = on && c.released;
            EXPECT_EQ(g.released, released ? 1 : 0);
            EXPECT_EQ(g.in_play, released ? 0 : 1);
            EXPECT_EQ(g.awake, released ? 0 : 1);
            // Walks the other channels from 1 to 255, so a release that sets an extra channel, or
            // the wrong one, fails as well.
            for (std::uint32_t n = 1; n < 256; ++n)
                if (n != 53) {
                    EXPECT_EQ(ch.value(n), on && n == c.channel ? 1 : 0) << n;
                }
            if (on && c.channel != 0) {
                EXPECT_EQ(ch.set_frames[c.channel], 9u);
            }
            // Off: a pending release waits for the end of the tick.
            EXPECT_EQ(g.release_pending, on ? 0 : c.g.release_pending);
            // A release uses up this flag, but a guard that is passed over keeps it: the one with
            // code 40 still has 1 afterwards.
            EXPECT_EQ(g.release_sets_channel, released ? 0 : c.g.release_sets_channel);
        }
    }
}

// The step is about -0.00208333 and is compared bit for bit, so replacing it with a computed
// -1/480 would break the test.
TEST(TickPrologue, DecaysTheAlarmTimerToZero) {
    const float step = std::bit_cast<float>(0xBB08888Bu);
    EXPECT_EQ(alarm_decay(1.0f), 1.0f + step);
    // One correctly rounded single-precision sum, not the nearest f32 to 1 - 1/480.
    EXPECT_EQ(alarm_decay(1.0f), static_cast<float>(1.0 + static_cast<double>(step)));
    // The two values differ by two steps in the last place, which is why the constant is given by
    // its bits.
    EXPECT_NE(step, static_cast<float>(-1.0 / 480.0));
    // 0.001 is smaller than one step, so the sum would be about -0.00108; the result stops at 0
    // instead. A timer that is already negative also comes back as 0.
    EXPECT_EQ(alarm_decay(0.001f), 0.0f);
    EXPECT_EQ(alarm_decay(0.0f), 0.0f);
    EXPECT_EQ(alarm_decay(-5.0f), 0.0f);
    // The tick decays only a running timer.
    const TickRefs refs;
    const PlayerView view;
    // Goes through the whole prologue, since the running flag is tested there and not in
    // alarm_decay, which takes only the time.
    for (std::uint8_t running : {std::uint8_t{0}, std::uint8_t{1}}) {
        Drones d;
        d.alarm_timer = 0.5f;
        d.alarm_running = running;
        tick_prologue(d, {refs, view, nullptr});
        EXPECT_EQ(d.alarm_timer, running ? 0.5f + step : 0.5f);
    }
}

// A refill needs a guard in play, not dead, with a timer equal to zero and an x or z that differs
// from its idle point. The animation then picks the new value, with 1.05 for those not singled
// out.
TEST(TickPrologue, RefillsIdleTimersOfGuardsMovedSideways) {
    struct Case {
        const char* name;
        std::uint8_t in_play, dead;
        float timer;
        Vec3 moved;
        std::uint32_t anim;
        float expected;
    };
    const Case cases[] = {
        {"moved in x", 1, 0, 0.0f, {1, 0, 0}, 0x500002E, 1.064f},
        {"moved in z", 1, 0, 0.0f, {0, 0, -1}, 0x500002F, 1.019f},
        {"third animation", 1, 0, 0.0f, {0, 0, 1}, 0x5000030, 1.064f},
        {"other animation", 1, 0, 0.0f, {0, 0, 1}, 0x5000031, 1.05f},
        {"negative zero counts as zero", 1, 0, -0.0f, {1, 0, 0}, 0, 1.05f},
        {"moved only in y", 1, 0, 0.0f, {0, 3, 0}, 0x500002E, 0.0f},
        {"timer running", 1, 0, 0.25f, {1, 0, 0}, 0x500002E, 0.25f},
        {"out of play", 0, 0, 0.0f, {1, 0, 0}, 0x500002E, 0.0f},
        {"out of action", 1, 1, 0.0f, {1, 0, 0}, 0x500002E, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Drone> guards(1);
        Drone& g = guards[0];
        g.in_play = c.in_play;
        g.dead = c.dead;
        g.idle_timer = c.timer;
        g.idle_point = {5, 6, 7};
        // Small whole numbers add exactly in a float, so a case with no sideways move gives x and
        // z exactly equal to the idle point's.
        g.pos = {5 + c.moved.x, 6 + c.moved.y, 7 + c.moved.z};
        g.anim_resource = c.anim;
        refill_idle_timers(guards);
        // Compares bits because -0.0f == 0.0f would hide a change of sign, and a refill must give
        // the exact float.
        EXPECT_EQ(std::bit_cast<std::uint32_t>(g.idle_timer), std::bit_cast<std::uint32_t>(c.expected));
    }
}

TEST(TickPrologue, SnapshotsPositionsAndClearsTouchedFlags) {
    Drones d;
    d.guards.resize(3);
    for (std::size_t i = 0; i < 3; ++i) {
        // A different x for each guard makes a snapshot in the wrong order show up.
        d.guards[i].pos = {static_cast<float>(i), 1, 2};
        d.guards[i].touched = 1;
    }
    const TickRefs refs;
    const PlayerView view;
    tick_prologue(d, {refs, view, nullptr});
    ASSERT_EQ(d.guard_positions_before.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(d.guard_positions_before[i], d.guards[i].pos);
        EXPECT_EQ(d.guards[i].touched, 0);
    }
}

TEST(FrameBookkeeping, HandsThisTicksShotsToTheNextTicksTriggers) {
    Drones d;
    d.shot_traces.push_back({{0, 1, 0}, {0, 1, 9}, 7});
    // Three stale entries that must be replaced, not added to: one shot this tick leaves a list of
    // one.
    d.previous_shot_traces.resize(3);
    const TickRefs refs;
    const PlayerView view;
    frame_bookkeeping(d, {refs, view, nullptr});
    ASSERT_EQ(d.previous_shot_traces.size(), 1u);
    EXPECT_EQ(d.previous_shot_traces[0].weapon, 7);
    EXPECT_TRUE(d.shot_traces.empty());
    // No shot was fired since the last call, so the handover must empty the list. Otherwise the
    // same shot would reach the triggers twice.
    frame_bookkeeping(d, {refs, view, nullptr});
    EXPECT_TRUE(d.previous_shot_traces.empty());
}

// Channel 1 on level 0x7000041 for `on` (a per-tick answer); the tick of the exit, 0 for none.
std::uint32_t exit_tick(std::uint32_t level, const std::function<bool(std::uint32_t)>& on, std::uint32_t ticks,
                        std::uint32_t raised_before = 0) {
    Drones d;
    d.level_id = level;
    d.level_change.raised = raised_before;
    const TickRefs refs;
    const PlayerView view;
    // Ticks count from 1, which keeps 0 free to mean that no exit came.
    for (std::uint32_t t = 1; t <= ticks; ++t) {
        d.channels.set(1, on(t) ? 1 : 0, t, {}, nullptr);
        frame_bookkeeping(d, {refs, view, nullptr});
        // The exit is noticed as a change from the starting value, and the target level is checked
        // at that moment.
        if (d.level_change.raised != raised_before) {
            EXPECT_EQ(d.level_change.next_level, TIMED_EXIT_TARGET);
            return t;
        }
    }
    return 0;
}

TEST(TickPrologue, OpensTheTimedExitAfter241TicksOfChannel1) {
    const auto always = [](std::uint32_t) { return true; };
    // 240 ticks are not enough; the next one opens the exit. In the second run the channel drops
    // at tick 200 and the count starts over, so the exit comes at 200 + 241 = 441.
    EXPECT_EQ(exit_tick(TIMED_EXIT_LEVEL, always, 400), 241u);
    EXPECT_EQ(exit_tick(
                  TIMED_EXIT_LEVEL, [](std::uint32_t t) { return t != 200; }, 600),
              441u);
    EXPECT_EQ(exit_tick(0x7000040, always, 400), 0u);
    EXPECT_EQ(exit_tick(
                  TIMED_EXIT_LEVEL, [](std::uint32_t) { return false; }, 400),
              0u);
    // A pending request holds the timer.
    ExitTimer t;
    Channels ch;
    ch.set(1, 1, 0, {}, nullptr);
    for (int i = 0; i < 240; ++i) EXPECT_FALSE(step_exit_timer(t, ch));
    EXPECT_TRUE(step_exit_timer(t, ch));
    // Once the exit has been granted, an off tick no longer clears the count: 241 stays, unlike
    // the drop at tick 200 above.
    ch.set(1, 0, 0, {}, nullptr);
    EXPECT_FALSE(step_exit_timer(t, ch));
    EXPECT_EQ(t, (ExitTimer{0, 241}));
}

// Brute force: every entry of every node's link list whose two ends are door
// nodes (0x2), the door first nearest to the entry's other end.
std::vector<DoorLink> door_links_by_scan(const NavGraph& nav, const std::vector<Vec3>& doors) {
    std::vector<DoorLink> out;
    // Without doors there is no nearest one, and min_element below would return the end of an
    // empty list as an index.
    if (doors.empty()) return out;
    for (std::size_t pi = 0; pi < nav.paths.size(); ++pi) {
        const NavPath& path = nav.paths[pi];
        for (std::size_t n = 0; n < path.nodes.size(); ++n)
            for (std::size_t e = 0; e < path.node_links[n].size(); ++e) {
                const nav::NavLink& l = path.links[path.node_links[n][e]];
                // A link is stored once and read from either end. For a link from a node to itself
                // this gives the node again.
                const std::size_t other = l.from == n ? l.to : l.from;
                if (other >= path.nodes.size()) continue;  // a link end that names no node
                if ((path.nodes[n].flags & 2) == 0 || (path.nodes[other].flags & 2) == 0) continue;
                // Distance is measured from the far end, not from node n, so the two directions of
                // one link can belong to different doors.
                const Vec3 q = path.nodes[other].position();
                std::vector<float> d2;
                for (const Vec3& p : doors)
                    d2.push_back((p.x - q.x) * (p.x - q.x) + (p.y - q.y) * (p.y - q.y) + (p.z - q.z) * (p.z - q.z));
                const auto best = std::ranges::min_element(d2) - d2.begin();  // the first of equals
                // Entries come out by path, then node, then entry, and the comparison with the map
                // depends on that order.
                out.push_back({pi, n, static_cast<std::uint32_t>(e), static_cast<std::uint64_t>(best)});
            }
    }
    return out;
}

TEST(TickPrologue, DoorLinksAndBlockedLinksMatchABruteForceScan) {
    // A fixed seed repeats the same 200 graphs on each run, so the traced trial number is enough
    // to find a failure again.
    Rng rng = Rng::from_seed(0x36);
    for (int trial = 0; trial < 200; ++trial) {
        SCOPED_TRACE(trial);
        // Points on a coarse integer grid, so equal distances (ties) are common.
        auto point = [&] {
            return Vec3{static_cast<float>(rng.below_int(5)), static_cast<float>(rng.below_int(2)),
                        static_cast<float>(rng.below_int(5))};
        };
        std::vector<NavPath> paths(rng.below_int(3) + 1);
        for (NavPath& path : paths) {
            const std::size_t count = rng.below_int(8);
            std::vector<Vec3> points;
            std::vector<std::uint32_t> flags;
            for (std::size_t i = 0; i < count; ++i) {
                points.push_back(point());
                // Door nodes get 2 or 6: the extra bit 4 must not affect the test for bit 2.
                flags.push_back(rng.below_int(3) == 0 ? 0u : 2u | static_cast<std::uint32_t>(rng.below_int(2)) * 4u);
            }
            // Links between any two nodes, to itself too; some name no node.
            test::LinkEnds links(count == 0 ? 0 : rng.below_int(12));
            // The first end is a real node, while the second may equal count, one past the last.
            // An empty path gets no links, so no index is drawn from an empty range.
            for (auto& [a, b] : links) {
                a = static_cast<std::uint16_t>(rng.below_int(static_cast<std::uint32_t>(count)));
                b = static_cast<std::uint16_t>(rng.below_int(static_cast<std::uint32_t>(count) + 1));
            }
            path = test::plain_path(points, links, 0, flags);
        }
        const NavGraph nav = test::plain_graph(paths);
        std::vector<Vec3> points(rng.below_int(6));
        for (Vec3& p : points) p = point();
        std::vector<objects::Door> doors(points.size());
        // Covers the three kinds of lock: 0 never blocks, 1 to 5 follow their channel, and 300
        // lies beyond the last channel, 255, so it stays blocked.
        for (objects::Door& door : doors)
            door.ch_lock = static_cast<std::uint16_t>(rng.below_int(4) == 0 ? 300 : rng.below_int(6));

        const DoorLinkMap map = DoorLinkMap::build(nav, points);
        const std::vector<DoorLink> expected = door_links_by_scan(nav, points);
        // Stops here on a mismatch, because the blocked list below is derived from the same links.
        ASSERT_EQ(std::vector<DoorLink>(map.links().begin(), map.links().end()), expected);
        for (const DoorLink& l : expected) EXPECT_EQ(map.door_of(l.path, l.node, l.entry), l.door);
        EXPECT_EQ(map.door_of(nav.paths.size(), 0, 0), std::nullopt);

        Channels ch;
        for (std::uint32_t c = 1; c < 6; ++c) ch.set(c, static_cast<std::uint8_t>(rng.below_int(2)), 0, {}, nullptr);
        BlockedLinks blocked;
        blocked.rebuild(map, doors, ch);
        std::vector<BlockedLink> want;
        for (const DoorLink& l : expected) {
            const std::uint16_t lock = doors[l.door].ch_lock;
            if (lock != 0 && (lock > 255 || ch.value(lock) == 0))
                want.push_back({l.path, l.node, static_cast<std::uint16_t>(l.entry)});
        }
        EXPECT_EQ(std::vector<BlockedLink>(blocked.links().begin(), blocked.links().end()), want);
        for (const BlockedLink& b : want) {
            EXPECT_TRUE(blocked.contains(b.path, b.node, b.entry));
            EXPECT_TRUE(blocks_link_from(blocked.links(), b.path, static_cast<std::uint16_t>(b.node)));
        }
        // The next tick's channels open the links at once.
        for (std::uint32_t c = 1; c < 6; ++c) ch.set(c, 1, 1, {}, nullptr);
        blocked.rebuild(map, doors, ch);
        // With channels 1 to 5 on, only locks of 300 can still block. The lookup may be
        // dereferenced because blocked links are drawn from the map.
        for (const BlockedLink& b : blocked.links())
            EXPECT_GT(doors[*map.door_of(b.path, b.node, b.entry)].ch_lock, 255);
    }
}

TEST(TickPrologue, DoorLinksWithANonFinitePointMatchTheScanToo) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // A door node linked to four door nodes, two of them at no finite point.
    const NavGraph nav =
        test::plain_graph({test::plain_path({{0, 0, 0}, {1, 0, 0}, {nan, 0, 0}, {inf, 0, 0}, {-3, 0, 0}},
                                            {{0, 1}, {0, 2}, {0, 3}, {0, 4}}, 0, {2, 2, 2, 2, 2})});
    // A NaN distance never compares as smaller. If the first door gives NaN it is kept, and a NaN
    // further on is never chosen. The third set adds a plain tie: from x = 1, the doors at 2 and 0
    // are both 1 away, so door 0 wins.
    for (const std::vector<Vec3>& doors :
         {std::vector<Vec3>{{nan, 0, 0}, {1, 0, 0}, {-3, 0, 0}}, std::vector<Vec3>{{2, 0, 0}, {1, 0, 0}, {inf, 0, 0}},
          std::vector<Vec3>{{2, 0, 0}, {0, 0, 0}, {-2, 0, 0}}}) {
        const DoorLinkMap map = DoorLinkMap::build(nav, doors);
        EXPECT_EQ(std::vector<DoorLink>(map.links().begin(), map.links().end()), door_links_by_scan(nav, doors));
    }
}

TEST(TickPrologue, BuildsTheDoorLinkMapOnceAndBlocksEveryTick) {
    // Door nodes at x = 10 and 0 and a plain node at 9, linked from the first:
    // the link to the plain node crosses no door.
    NavGraph nav =
        test::plain_graph({test::plain_path({{10, 0, 0}, {0, 0, 0}, {9, 0, 0}}, {{0, 1}, {0, 2}}, 0, {2, 2, 0})});
    TickRefs refs;
    refs.nav = &nav;
    const PlayerView view;
    Drones d;
    // No doors: an empty map that stays empty even when doors appear later.
    frame_bookkeeping(d, {refs, view, nullptr});
    // The map exists after the first call even though it is empty; that is what keeps the second
    // call from building it again with the new door.
    ASSERT_TRUE(d.door_links.has_value());
    EXPECT_TRUE(d.door_links->links().empty());
    d.doors.doors.resize(1);
    d.doors.doors[0].ch_lock = 7;
    frame_bookkeeping(d, {refs, view, nullptr});
    EXPECT_TRUE(d.door_links->links().empty());
    EXPECT_EQ(d.blocked_links.size(), 0u);

    Drones e;
    e.doors.doors.resize(2);
    // Node 0 (x = 10) leads to node 1 at x = 0, nearest to door 0; node 1 leads back to x = 10,
    // nearest to door 1. Only door 1 has a lock, so the link is blocked from node 1 and open from
    // node 0.
    e.doors.doors[0].sph_pos = {0, 0, 1};
    e.doors.doors[1].sph_pos = {10, 0, 1};
    e.doors.doors[1].ch_lock = 7;
    frame_bookkeeping(e, {refs, view, nullptr});
    EXPECT_EQ(std::vector<DoorLink>(e.door_links->links().begin(), e.door_links->links().end()),
              (std::vector<DoorLink>{{0, 0, 0, 0}, {0, 1, 0, 1}}));
    EXPECT_TRUE(e.blocked_links.contains(0, 1, 0));
    EXPECT_EQ(e.blocked_links.size(), 1u);
    // Raising the lock's channel empties the blocked list on the next call, with no rebuild of the
    // map.
    e.channels.set(7, 1, 1, {}, nullptr);
    frame_bookkeeping(e, {refs, view, nullptr});
    EXPECT_EQ(e.blocked_links.size(), 0u);
}

}  // namespace
}  // namespace gw::ai
