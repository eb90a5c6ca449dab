/*
 * Steps whole ticks of the game's drones and checks what a guard's turn does: which messages it
 * delivers and in what order, and how events, dropped items, doors, visibility and the alert level
 * change. TurnFixture supplies a walled world, an eye looking along +z and a Recorder in place of
 * the game's state code, so a test sees the messages and can change a guard in the middle of its
 * turn. A test adds guards, sets their fields, calls tick() and then reads the recorded calls and
 * the fields left on Drones. The first tick carries the number 1, and the expected tick numbers
 * count from there. The golden test at the end runs eight guards for 600 ticks and reduces the
 * result to a single hash.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "core/state_hash.hpp"
#include "game/ai/states/dispatch.hpp"
#include "game/ai/states/states.hpp"
#include "game/tick/tick.hpp"
#include "support/game/ai/guard_worlds.hpp"
#include "support/game/nav/plain_graph.hpp"

namespace gw::ai {
namespace {

// State code that records every message reaching a state and lets a test act
// on it. It takes every message, so none goes on to the base state.
struct Recorder final : StateHandlers {
    struct Call {
        std::uint64_t guard;
        std::uint32_t now;
        std::uint8_t msg;
        bool operator==(const Call&) const = default;
    };
    // Mutable because the handler hooks are const, yet each of them has to append here.
    mutable std::vector<Call> calls;
    // Optional; it gets the live guard, so whatever it writes is seen by the rest of that guard's
    // turn.
    std::function<void(Guard&, std::uint32_t, DroneMsg)> act;
    bool state_code(Guard& g, const TickRefs&, Rng&, std::uint32_t now, DroneState, DroneMsg m) const override {
        record(g, now, m);
        return true;
    }
    // Hit and event messages reach this hook alone.
    bool reaction(Guard& g, const TickRefs&, Rng&, std::uint32_t now, DroneState, DroneMsg m) const override {
        record(g, now, m);
        return true;
    }
    // Messages 17 and 18 reach this hook alone.
    bool nearby_event(Guard& g, const TickRefs&, Rng&, std::uint32_t now, DroneState, DroneMsg m) const override {
        record(g, now, m);
        return true;
    }
    void record(Guard& g, std::uint32_t now, DroneMsg m) const {
        // The call is stored before act runs, so the log holds the message as it arrived, whatever
        // act then does to the guard.
        calls.push_back({g.id, now, static_cast<std::uint8_t>(m)});
        if (act) act(g, now, m);
    }
    std::vector<std::uint8_t> messages_of(std::uint64_t guard) const {
        std::vector<std::uint8_t> out;
        // The result runs across ticks without a break between them; a test that needs the tick of
        // a message reads calls itself.
        for (const Call& c : calls)
            if (c.guard == guard) out.push_back(c.msg);
        return out;
    }
};

// A scorch mark that burns through the next tick only: the tick ages it to 1
// before the guards look for burning spots, and drops it a tick later.
void burn_once(Drones& d, Vec3 at) { d.scorch_marks.push_back({at, 2}); }

// A burning spot reaches a guard within 1.05 of the spot (radius 0 here).
const std::map<std::uint32_t, SphereRow> BURNING_SPHERE{{0x2000273, SphereRow{{0.0f, 0.0f, 0.0f}, 0.0f}}};

// refs holds plain pointers to the world and to brain, both owned by this object. The fixture
// therefore has to stay where it was built: a moved one would carry a pointer to the old brain.
struct TurnFixture {
    std::unique_ptr<world::World> world = test::walled_world();
    Drones d;
    TickRefs refs;
    PlayerView view;
    Recorder brain;

    TurnFixture() {
        refs.world = world.get();
        refs.state_handlers = &brain;
        refs.spheres = &BURNING_SPHERE;
        // The eye stands at the origin, 1.6 up, looking along +z and slightly down, so guards at
        // positive z are in front of it and guards at negative z behind.
        view.eye = {0.0f, 1.6f, 0.0f};
        view.look = {0.0f, -0.1f, 1.0f};
    }
    // The returned reference points into d.guards, and the next add_guard may reallocate that
    // vector. Finish writing through it before adding another guard, or index d.guards afterwards.
    Drone& add_guard(Vec3 pos) {
        Drone g;
        g.in_play = 1;
        g.awake = 1;
        g.team = 1;
        g.health = 10.0f;
        g.started = 1;
        g.pos = pos;
        // Taken before the push, so the id equals the guard's index: the first guard gets id 0 and
        // key 1000, the second id 1 and key 999.
        g.id = d.guards.size();
        g.control_key = 1000 - d.guards.size();  // guard vector order
        d.guards.push_back(g);
        return d.guards.back();
    }
    void tick() { d.tick(refs, view, nullptr); }
};

TEST(GuardTurn, DeliversHazardFirstUpdateTimersScheduledAndUpdateInThatOrder) {
    TurnFixture f;
    Drone& g = f.add_guard({0.0f, 0.0f, 5.0f});
    // A guard not yet started gets message 1 ahead of its timers; add_guard sets started to 1,
    // which would leave that message out.
    g.started = 0;
    g.state = 0x10;
    // The three timers and the scheduled message are all due by tick 1, so a single turn has to
    // deliver everything and the order becomes visible.
    g.state_timer = 1;
    g.second_timer = 0;
    g.random_timer = 1;
    g.scheduled_message = objects::ScheduledMessage{1, 40};
    burn_once(f.d, {0.0f, 0.0f, 5.0f});
    f.tick();
    // 23 is the burning spot, 1 the first update, 12, 13 and 4 the three timers, 40 the scheduled
    // message and 3 the regular update.
    EXPECT_EQ(f.brain.messages_of(0), (std::vector<std::uint8_t>{23, 1, 12, 13, 4, 40, 3}));
    EXPECT_EQ(f.d.guards[0].state_log.back(), (objects::StateLogEntry{1, 0x10}));
    // A timer that has fired is emptied, otherwise it would still be due on the next tick.
    EXPECT_FALSE(f.d.guards[0].state_timer);
}

TEST(GuardTurn, AnEventAGuardRaisesReachesTheGuardsWithinTwentyAtTheNextTick) {
    TurnFixture f;
    f.add_guard({0.0f, 0.0f, 5.0f});
    // The event is raised at z = 5, so this guard is 25 - 5 = 20 away, exactly on the limit, and
    // still hears it. The next one is 20.5 away and does not.
    f.add_guard({0.0f, 0.0f, 25.0f});  // 20 from the event
    f.add_guard({0.0f, 0.0f, 25.5f});
    f.brain.act = [](Drone& g, std::uint32_t now, DroneMsg m) {
        // Limited to tick 1 so that there is one event in the run; without that limit guard 0
        // would raise another at tick 2.
        if (g.id == 0 && now == 1 && m == DroneMsg::Update) g.pending_event = objects::PendingEvent{17, g.pos};
    };
    const auto heard = [&](std::uint64_t guard) {
        std::vector<std::uint32_t> ticks;
        for (const Recorder::Call& c : f.brain.calls)
            if (c.guard == guard && c.msg == 17) ticks.push_back(c.now);
        return ticks;
    };
    f.tick();
    f.tick();
    EXPECT_EQ(heard(0), (std::vector<std::uint32_t>{2}));  // the guard that raised it too
    EXPECT_EQ(heard(1), (std::vector<std::uint32_t>{2}));
    EXPECT_TRUE(heard(2).empty());
    // Delivery takes the event off its guard, so it isn't spread again on a later tick.
    EXPECT_FALSE(f.d.guards[0].pending_event);
}

TEST(GuardTurn, WhatAGuardDropsJoinsTheLevelsPickupsAtTheEndOfItsTurn) {
    TurnFixture f;
    f.add_guard({0.0f, 0.0f, 5.0f});
    Pickup dropped;
    dropped.matrix[3] = {10.0f, 3.0f, 10.0f, 1.0f};
    dropped.prev_position = {10.0f, 3.0f, 10.0f};
    dropped.pick_state = 0;  // falling
    dropped.life_left = 100;
    f.brain.act = [&](Drone& g, std::uint32_t now, DroneMsg m) {
        // One drop in tick 1 alone keeps the pickup count at 1 when the second tick runs.
        if (now == 1 && m == DroneMsg::Update) g.drops.push_back(dropped);
    };
    f.tick();
    EXPECT_TRUE(f.d.guards[0].drops.empty());
    ASSERT_EQ(f.d.pickups.size(), 1u);
    // Still the full 100: the pickup joined the level after this tick's pick-up pass and hasn't
    // aged yet.
    EXPECT_EQ(f.d.pickups[0].life_left, 100);
    // From the next tick on the pick-up pass has it: it falls and ages.
    f.tick();
    ASSERT_EQ(f.d.pickups.size(), 1u);
    EXPECT_LT(f.d.pickups[0].matrix[3][1], 3.0f);
    EXPECT_EQ(f.d.pickups[0].life_left, 99);
}

TEST(GuardTurn, SkipsGuardsOutOfPlayJustSpawnedOrWithTheAiOffWhileDoorsStillStep) {
    struct Row {
        const char* name;
        std::uint8_t ai_active, in_play;
        std::uint32_t spawn_tick;
        std::vector<std::uint32_t> updates;  // ticks of the guard's update over two ticks
    };
    const Row rows[] = {
        {"taking turns", 1, 1, 0, {1, 2}},
        {"spawned in the first tick", 1, 1, 1, {2}},
        {"out of play", 1, 0, 0, {}},
        {"ai off", 0, 1, 0, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TurnFixture f;
        Drone& g = f.add_guard({0.0f, 0.0f, 5.0f});
        g.in_play = row.in_play;
        // A guard whose spawn tick is the current one sits that tick out, so spawning at 1 leaves
        // its first update to tick 2, while 0 lies before the first tick and costs nothing.
        g.spawn_tick = row.spawn_tick;
        f.d.ai_active = row.ai_active;
        objects::Door door;
        door.kind = 1;
        door.ch_open = 5;
        f.d.doors.doors.push_back(door);
        // Channel 5 is the door's ch_open, so setting it makes the door start to open. The door is
        // checked in every row, including the one with the AI off, to show that doors don't depend
        // on the guards' turns.
        f.d.channels.set(5, 1, 0);
        f.tick();
        f.tick();
        std::vector<std::uint32_t> updates;
        for (const Recorder::Call& c : f.brain.calls)
            if (c.msg == 3) updates.push_back(c.now);
        EXPECT_EQ(updates, row.updates);
        EXPECT_NE(f.d.doors.doors[0].state, objects::DOOR_CLOSED);
    }
}

TEST(GuardTurn, DrawnGateUsesCellFlagsWhenItHasThemAndSightLinesOtherwise) {
    struct Row {
        const char* name;
        std::uint8_t awake;
        std::optional<std::uint64_t> cell;
        bool cell_flags;
        Vec3 pos;
        std::uint8_t drawn, in_view;
    };
    const Row rows[] = {
        {"asleep", 0, 0, true, {0.0f, 0.0f, 5.0f}, 0, 0},
        {"seen cell, in view", 1, 0, true, {0.0f, 0.0f, 5.0f}, 1, 1},
        {"seen cell, behind the wall: no sight line is cast", 1, 0, true, {0.0f, 0.0f, 14.0f}, 1, 1},
        {"unseen cell", 1, 1, true, {0.0f, 0.0f, 5.0f}, 0, 1},
        {"cell past the flags", 1, 2, true, {0.0f, 0.0f, 5.0f}, 0, 1},
        {"no cell: sight lines", 1, std::nullopt, true, {0.0f, 0.0f, 14.0f}, 0, 1},
        {"no flags: sight lines", 1, 0, false, {0.0f, 0.0f, 5.0f}, 1, 1},
        {"behind the eye", 1, std::nullopt, false, {0.0f, 0.0f, -5.0f}, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TurnFixture f;
        Drone& g = f.add_guard(row.pos);
        g.awake = row.awake;
        g.cell = row.cell;
        // Starts as drawn, so a 0 in the expected column can come only from the tick having
        // cleared it.
        g.drawn = 1;
        // Cell 0 is seen and cell 1 is not; cell 2 lies past the end of the list and counts as
        // unseen. With flags present but no cell on the guard, the tick falls back to sight lines,
        // as the row at z = 14 shows: it is in view but not drawn.
        if (row.cell_flags) f.d.visible_cells = std::vector<std::uint8_t>{1, 0};
        f.tick();
        EXPECT_EQ(f.d.guards[0].drawn, row.drawn);
        EXPECT_EQ(f.d.guards[0].in_view, row.in_view);
    }
}

TEST(GuardTurn, AGuardInAnAlertStateCountsTowardTheWatchAndRaisesTheAlertLevel) {
    struct Row {
        const char* name;
        std::uint8_t state, member, awake;
        std::uint32_t alert_level;
    };
    const Row rows[] = {
        {"state 42", 42, 1, 1, 5},     {"state 156", 156, 1, 1, 5}, {"state 41: not an alert state", 41, 1, 1, 0},
        {"not a member", 42, 0, 1, 0}, {"asleep", 42, 1, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TurnFixture f;
        Drone& g = f.add_guard({0.0f, 0.0f, 5.0f});
        g.state = row.state;
        g.roster_member = row.member;
        g.awake = row.awake;
        // Set in every row, so the differences between rows come from the state, the membership
        // and being awake alone.
        g.reacted = 1;
        f.tick();
        EXPECT_EQ(f.d.alert_level, row.alert_level);
        // The counter follows from the expected level: a row that raises it to 5 counts one guard,
        // a row that leaves it at 0 counts none.
        EXPECT_EQ(f.d.alert_watch.counted, row.alert_level == 5 ? 1 : 0);
    }
}

// Eight guards and a door for 600 ticks, the brain waking, pairing, timing,
// opening doors and playing overlay tracks; the hash takes what the turns
// write. The same value with the log switches on (a CTest entry runs this
// test with GW_AILOG and GW_GUARD_DBG set) and in every build.
// Overlay animation 77: four sound events over 12 frames.
world::SequenceTables overlays() {
    world::SequenceTables t;
    t[77].value = 12;
    // Each record is a frame and a sound, then the event kind 1. Two of them share frame 4, so one
    // step of the track has to play both, in the listed order.
    t[77].records = {{{1, 501}, 1}, {{4, 502}, 1}, {{4, 503}, 1}, {{9, 504}, 1}};
    return t;
}

// Gives the head a quarter of the bearing from the guard to the point, and a fixed pitch. A point
// with equal x and z offsets bears about 0.785, which makes a yaw near 0.196. The hash then has
// head angles that move with the target.
struct HeadLooks final : GuardSetup {
    std::optional<std::pair<float, float>> head_look_angles(const Drone& g, const TickRefs&, Vec3 p) override {
        return std::pair{console_atan2(p.x - g.pos.x, p.z - g.pos.z) * 0.25f, 0.1f};
    }
};

// The walled world cut into two cells at z = 10, so that a guard that lost
// the player asks whether both stand on the same side.
std::vector<world::CellBox> cells_at_z_10() {
    // The first box ends at the largest float below 10 and the second begins at 10, so no z value
    // falls into both and a guard at exactly 10 belongs to the second cell.
    return {{{-100.0f, -100.0f, -100.0f}, {100.0f, 100.0f, std::nextafter(10.0f, 0.0f)}},
            {{-100.0f, -100.0f, 10.0f}, {100.0f, 100.0f, 100.0f}}};
}

// The frozen value in the golden test belongs to exactly these fields, in this order and at these
// widths; adding, dropping or moving a line calls for a new value. Lists go in by size alone, so a
// change to their contents that keeps the length doesn't show here.
std::uint64_t hash_turns(const Drones& d) {
    StateHash h;
    h.u64(d.rng.draws);
    h.u32(d.rng.a);
    h.u32(d.rng.b);
    h.u32(d.frame);
    for (const Drone& g : d.guards) {
        h.u8(g.state);
        h.u8(g.in_play);
        h.u8(g.awake);
        h.u8(g.drone_type);
        h.u8(g.drawn);
        h.u8(g.in_view);
        h.f32(g.pos.x);
        h.f32(g.facing);
        h.f32(g.twist);
        h.f32(g.aim_pitch);
        h.f32(g.head_yaw);
        h.f32(g.head_pitch);
        h.f32(g.alert);
        h.f32(g.dist_to_player);
        h.f32(g.angle_to_player);
        h.f32(g.velocity.x);
        h.f32(g.velocity.z);
        h.u32(g.neighbour_bits);
        h.u32(g.glance_until);
        // No door is hashed as all ones, because 0 is a real door index. The partner and pair
        // below follow the same rule.
        h.u64(g.door.value_or(~0ull));
        h.u64(g.partner.index.value_or(~0ull));
        h.u64(g.pair.index.value_or(~0ull));
        h.u32(g.aimed_at_ticks);
        // An empty timer and one set to 0 hash alike. golden_brain stores now + 3, so it doesn't
        // produce a 0 itself.
        h.u32(g.state_timer.value_or(0));
        h.u64(g.state_log.size());
        h.u64(g.sound_requests.size());
        h.u64(g.overlay_sounds.size());
        h.u32(g.cue_index);
    }
    h.u64(d.delayed_messages.size());
    h.u64(d.noises.size());
    h.u16(d.alert_watch.counted);
    h.u32(d.alert_level);
    h.u32(d.cue_channel);
    h.u64(d.used_object_points.size());
    for (const objects::Door& door : d.doors.doors) h.u16(door.state);
    h.u64(d.sound_events.requests.size());
    return h.value();
}

TEST(GuardTurn, AGuardLeavingPlayGivesTheLentContainersBackForTheNextGuard) {
    TurnFixture f;
    Drone& leaving = f.add_guard({0.0f, 0.0f, 5.0f});
    leaving.wake_channel = 30;
    // With wake mode 12, setting the wake channel takes the guard out of play instead of waking
    // it.
    leaving.wake_mode = 12;
    f.add_guard({1.0f, 0.0f, 5.0f});
    f.d.channels.set(30, 1, 0);
    f.d.record_scratch.resize(2);  // the blocked links are rebuilt by the tick itself
    // One area of two links: one list of link counters.
    NavGraph nav = test::plain_graph({test::plain_path({{0, 0, 0}, {1, 0, 0}, {3, 0, 0}}, test::chain_links(3))});
    // refs keeps only a pointer, so nav has to live until the last tick of the test.
    f.refs.nav = &nav;
    std::vector<std::size_t> seen;
    f.brain.act = [&](Drone& g, std::uint32_t, DroneMsg m) {
        if (m == DroneMsg::Update) seen.push_back(g.lent_records.size() + g.lent_node_lists_a.size());
    };
    f.tick();
    EXPECT_EQ(f.d.guards[0].in_play, 0);
    EXPECT_EQ(f.d.guards[0].wake_channel, 0);
    EXPECT_TRUE(f.brain.messages_of(0).empty());
    // One entry, because only the second guard got an update: 2 lent records plus 1 list of link
    // counters. It could borrow all of them only because the leaving guard had handed them back.
    EXPECT_EQ(seen, (std::vector<std::size_t>{3}));
    EXPECT_EQ(f.d.record_scratch.size(), 2u);
    EXPECT_TRUE(f.d.guards[1].lent_records.empty());
}

TEST(GuardTurn, AMessageSentWithDelayMinusFiveAtTickThreeArrivesAtTickFour) {
    TurnFixture f;
    f.add_guard({0.0f, 0.0f, 5.0f});
    f.add_guard({1.0f, 0.0f, 5.0f});
    // Sent by the brain at tick 2, the message leaves the guard at the start
    // of its turn at tick 3, due at 3 - 5.
    f.brain.act = [&](Drone& g, std::uint32_t now, DroneMsg m) {
        // The values are the receiving guard, the message and the delay.
        if (g.id == 0 && m == DroneMsg::Update && now == 2) g.outgoing_messages.push_back({1, 40, -5});
    };
    // Two ticks more than it takes to send the message, so that a second delivery would show up in
    // arrivals.
    for (int i = 0; i < 5; ++i) f.tick();
    std::vector<std::uint32_t> arrivals;
    for (const Recorder::Call& c : f.brain.calls)
        if (c.guard == 1 && c.msg == 40) arrivals.push_back(c.now);
    EXPECT_EQ(arrivals, (std::vector<std::uint32_t>{4}));
    EXPECT_TRUE(f.d.delayed_messages.empty());
}

TEST(GuardTurn, DoorUseDependsOnTheDoorState) {
    struct Row {
        std::uint16_t state;
        std::uint8_t skip;
        bool reacts;
    };
    const Row rows[] = {
        {objects::DOOR_CLOSED, 0, true},  {objects::DOOR_OPEN, 1, false},   {objects::DOOR_OPENING, 0, false},
        {objects::DOOR_CLOSING, 0, true}, {objects::DOOR_OPENED, 0, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.state);
        TurnFixture f;
        objects::Door door;
        door.kind = 1;
        door.placement = 3;
        door.pos = {0.5f, 0.0f, 6.0f};
        door.state = row.state;
        f.d.doors.doors.push_back(door);
        Drone& g = f.add_guard({0.0f, 0.0f, 5.0f});
        // The first tick looks for a door near the guard and finds index 0, about 1.1 away; the
        // second tick then uses it.
        g.door_search = 1;
        f.tick();
        ASSERT_EQ(f.d.guards[0].door, std::optional<std::uint64_t>(0));
        EXPECT_EQ(f.d.guards[0].skip_door_use, row.skip);
        // Put back before the second tick, since the first one may have stepped the door into
        // another state.
        f.d.doors.doors[0].state = row.state;
        f.d.guards[0].use_door = 1;
        f.tick();
        // The used tick stays 0 for a door that is open or on its way there; a shut or closing
        // door gets the number of the second tick. The request itself is cleared in both cases.
        EXPECT_EQ(f.d.guards[0].door_used_tick, row.reacts ? 2u : 0u);
        EXPECT_EQ(f.d.guards[0].use_door, 0);
    }
}

// The door states wait for the tick's word on their door: a guard waiting at a
// shut door goes back to what it was doing once the door stands open, and a
// guard going through one passes it then.
TEST(GuardTurn, GuardsAtADoorGoOnWhenTheTickFindsItOpen) {
    struct Row {
        const char* name;
        DroneState state;
    };
    for (const Row row : {Row{"waiting (0x81)", 0x81}, Row{"going through (0x8D)", 0x8D}}) {
        SCOPED_TRACE(row.name);
        TurnFixture f;
        f.refs.state_handlers = nullptr;  // the game's own state code
        objects::Door door;
        door.kind = 1;
        door.placement = 3;
        door.pos = {0.5f, 0.0f, 6.0f};
        f.d.doors.doors.push_back(door);
        Drone& g = f.add_guard({0.0f, 0.0f, 5.0f});
        g.state = row.state;
        // The state that a guard waiting in 0x81 returns to once its door is open.
        g.previous_state = 0x2F;
        g.door = 0;
        // Forces the door's state before every tick, so the door's own stepping can't decide the
        // outcome, and returns a copy of the guard as the tick left it.
        auto tick_with = [&](std::uint16_t door_state) {
            f.d.doors.doors[0].state = door_state;
            f.tick();
            return f.d.guards[0];
        };
        // Several ticks at a shut door, to show that the guard keeps waiting and doesn't move on
        // after a fixed time.
        for (int i = 0; i < 3; ++i) {
            const Drone waiting = tick_with(objects::DOOR_CLOSED);
            EXPECT_EQ(waiting.state, row.state);
            EXPECT_EQ(waiting.door_passed, 0);
        }
        const Drone after = tick_with(objects::DOOR_OPEN);
        EXPECT_EQ(after.skip_door_use, 1);
        if (row.state == 0x81) {
            EXPECT_EQ(after.state, 0x2F);
        } else {
            EXPECT_EQ(after.state, 0x8D);
            EXPECT_EQ(after.door_passed, 1);
        }
    }
}

// Depends only on the tick and the guard's id, so each run repeats exactly. A test of the form now
// % N == id spreads the guards over different ticks, and since every such N is above 7, each id
// gets its turn.
void golden_brain(Drone& g, std::uint32_t now, DroneMsg m) {
    if (m != DroneMsg::Update) return;
    const std::uint32_t id = static_cast<std::uint32_t>(g.id);
    // Sight flips every 30 ticks, and guards with odd and even ids have opposite values: at tick
    // 10 guard 1 sees the player and guard 0 doesn't.
    g.player_los = static_cast<std::uint8_t>((now / 30 + id) % 2);
    g.reacted = static_cast<std::uint8_t>(now % 90 < 10 ? 1 : 0);
    g.seen_ticks = g.player_los != 0 ? g.seen_ticks + 1 : 0;
    g.unseen_ticks = g.player_los != 0 ? 0 : g.unseen_ticks + 1;
    g.alerted = 1;
    // Sweeps the goal from -3.14 to 3.13, close to a full circle. At tick 1 guard 0 gets 7 / 100 -
    // 3.14 = -3.07.
    g.facing_goal = static_cast<float>((now * 7 + id * 13) % 628) / 100.0f - 3.14f;
    g.alert = std::min(g.alert + 0.01f, 1.2f);
    g.aimed_at = static_cast<std::uint8_t>(now % 11 < 5 ? 1 : 0);
    if (now % 37 == id) g.state_timer = now + 3;
    if (now % 53 == id) g.random_timer = now + 2;
    if (now % 41 == id) g.second_timer = now;
    // Goes to the next guard, with guard 7 wrapping to 0, and the delay runs from -3 to 3 so that
    // overdue messages occur too. At tick 31 guard 2 writes to guard 3 with delay 31 % 7 - 3 = 0.
    if (now % 29 == id) g.outgoing_messages.push_back({(g.id + 1) % 8, 40, static_cast<std::int32_t>(now % 7) - 3});
    if (now % 43 == id) g.scheduled_message = objects::ScheduledMessage{now + 4, 41};
    // Cycles through states 0x2A, 0x2B and 0x2C: guard 2 at tick 130 asks for 0x2A + 2. At tick 3
    // guard 3 matches this line and the next, so the order of the two decides which request is
    // made last.
    if (now % 64 == id) request_state(g, static_cast<std::uint8_t>(0x2A + (now / 64) % 3));
    if (now % 71 == id) request_state(g, 8);
    if (now % 67 == id) g.pair_event = {1, now + 1};
    if (id == 7 && now % 50 == 0) g.door_search = 1;
    // Ten ticks after the search, so guard 7 has had time to find a door before it tries to use
    // one.
    if (id == 7 && now % 50 == 10) g.use_door = 1;
    if (now % 61 == id) g.door_request = {1, 2};
    if (now % 59 == id) g.object_point_request = {1, static_cast<std::uint16_t>(now % 3)};
    if (now % 97 == id) g.retreat_request = 1;
    if (id == 6 && now % 120 == 0) g.overlay_request = objects::OverlayRequest{77, now + 5};
    if (id == 5) g.flight_target = {1, {static_cast<float>(now % 9), 0.0f, 8.0f}};
}

TEST(GuardTurnGolden, SixHundredTicksOfEightGuardsGiveTheFrozenHash) {
    TurnFixture f;
    f.world = test::walled_world(cells_at_z_10());
    // The assignment above destroyed the world the fixture had built, so the pointer in refs must
    // be renewed before the first tick.
    f.refs.world = f.world.get();
    const world::SequenceTables anims = overlays();
    HeadLooks looks;
    f.refs.anim_records = &anims;
    f.refs.setup = &looks;
    f.refs.level_id = 0x700000D;
    f.d.level_id = 0x700000D;
    // All rows are alike, so every sound has the same figures whichever one a turn picks.
    const std::vector<SoundRow> sounds(2000, SoundRow{0, 2.0f, 8.0f, 1.0f, 0, 0});
    f.refs.sounds = &sounds;
    f.brain.act = golden_brain;
    objects::Door door;
    door.kind = 1;
    door.placement = 500;
    door.pos = {1.0f, 0.0f, 9.0f};
    door.snd_open = 40;
    door.snd_close = 41;
    f.d.doors.doors.push_back(door);
    f.d.door_point_map[{3, 2}] = 0;
    for (int i = 0; i < 8; ++i) {
        // About an eighth of a turn per guard puts them on a circle of radius 3 around z = 8.
        // Guards 0, 1 and 7 start beyond the cell border at z = 10, the others on the near side.
        const float a = static_cast<float>(i) * 0.785f;
        Drone& g = f.add_guard({3.0f * std::sin(a), 0.0f, 8.0f + 3.0f * std::cos(a)});
        g.voice = static_cast<std::uint16_t>(i % 2 == 0 ? 5 : 6);
        g.roster_member = 1;
        g.body_kind = static_cast<std::uint8_t>(i % 3 == 0 ? 2 : 0);
        g.held_weapon = 5;
        g.route = objects::PathRef{0, 3};
        g.started = static_cast<std::uint8_t>(i % 2);
        g.alert_floor = 0.1f * static_cast<float>(i % 3);
    }
    // Guard 0 sleeps until its channel 20 is set at tick 100; guard 1 leaves play when channel 21
    // is set at tick 200, through wake mode 12.
    f.d.guards[0].awake = 0;
    f.d.guards[0].wake_channel = 20;
    f.d.guards[0].wake_mode = 1;
    f.d.guards[0].wake_state = 0x30;
    f.d.guards[0].drone_type = 2;
    f.d.guards[0].alt_position = Vec3{0.0f, 0.0f, 2.0f};
    f.d.guards[1].wake_channel = 21;
    f.d.guards[1].wake_mode = 12;
    f.d.guards[2].state = 8;
    f.d.guards[3].drone_type = 5;
    f.d.guards[4].state = 10;
    f.d.guards[5].drone_type = 29;
    f.d.guards[5].flight_enabled = 1;
    f.d.guards[5].flight_speed = 1.5f;
    f.d.spawned_guards = {2, 3, 4, 5};
    f.d.hazard_flags.assign(8, 0);
    for (std::uint32_t t = 1; t <= 600; ++t) {
        f.d.player_position = {static_cast<float>(t % 100) * 0.05f, 0.0f, 1.0f};
        // The body position is real on every fifth tick and the origin on the others, so the turns
        // meet both kinds of input.
        f.view.body_pos = t % 5 == 0 ? f.d.player_position : Vec3{0.0f, 0.0f, 0.0f};
        f.view.eye = {f.d.player_position.x, 1.6f, 1.0f};
        if (t % 100 == 50) burn_once(f.d, f.d.guards[3].pos);
        if (t == 100) f.d.channels.set(20, 1, t);
        if (t == 200) f.d.channels.set(21, 1, t);
        if (t == 150) f.d.channels.set(152, 1, t);
        if (t == 160) f.d.channels.set(70, 1, t);
        if (t == 170) f.d.channels.set(71, 1, t);
        f.tick();
    }
    // These checks come before the hash because a changed hash doesn't say what moved: they show
    // that all ticks ran, guard 1 left, guard 0 changed type from 2 to 25 and random numbers were
    // drawn.
    EXPECT_EQ(f.d.frame, 600u);
    EXPECT_EQ(f.d.guards[1].in_play, 0);
    EXPECT_EQ(f.d.guards[0].drone_type, 25);
    EXPECT_GT(f.d.rng.draws, 100u);
    EXPECT_EQ(hash_turns(f.d), 0x3380F8D4F2C2B42Du);
}

TEST(GuardTurn, AnOverlayTrackPlaysTheSoundEventsOfItsAnimationInTheLevelTables) {
    TurnFixture f;
    const world::SequenceTables anims = overlays();
    f.refs.anim_records = &anims;
    f.add_guard({0.0f, 0.0f, 5.0f}).overlay_request = objects::OverlayRequest{77, 0};
    // Six ticks pass the events at frames 1 and 4 but not the one at 9, so the track is still
    // running with three sounds.
    for (int t = 0; t < 6; ++t) f.tick();
    EXPECT_EQ(f.d.guards[0].overlay_sounds, (std::vector<std::uint32_t>{501, 502, 503}));
    EXPECT_TRUE(f.d.guards[0].overlay);
    for (int t = 0; t < 8; ++t) f.tick();  // frame 12 ends the track
    EXPECT_EQ(f.d.guards[0].overlay_sounds, (std::vector<std::uint32_t>{501, 502, 503, 504}));
    EXPECT_FALSE(f.d.guards[0].overlay);
}

}  // namespace
}  // namespace gw::ai
