/*
 * Checks the player's bookkeeping around the guards' turn, one rule to a test, on a small
 * simulation whose state is set by hand. A Rig owns the simulation and a recording match; its
 * before() and after() call the two halves of the bookkeeping with a context built from the
 * current state. The tests fill the drone, player or match fields, run one or more ticks and
 * compare what is left in those fields or recorded by the match. Fields that must be cleared are
 * given a stale value first, so that an untouched field fails. Tests that depend on time go
 * through after_frames, which sets the frame counter before every call.
 */
#include "game/player/tick_bookkeeping.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "game/ai/body/posed_skeleton.hpp"
#include "game/player/held_item_pose.hpp"
#include "game/player/sim_refs.hpp"
#include "support/game/ai/body/pose_kit.hpp"
#include "support/game/player/match_fake.hpp"
#include "support/game/player/player_kit.hpp"

namespace gw::player {
namespace {

namespace arms = test::arms;

using Census = std::vector<std::pair<std::uint32_t, std::uint32_t>>;

constexpr std::uint32_t SKIN_A = 0x05000011;
constexpr std::uint32_t SKIN_B = 0x05000022;

// A simulation on the kit's floor, its parts for one call, the context of a
// tick with the body where it stands, and a match that records what it is asked.
struct Rig {
    // Must stay declared ahead of parts: members are initialized in declaration order, and parts
    // is built from *sim.
    std::unique_ptr<sim::Sim> sim = test::PlayerSimBuilder{}.build();
    test::RecordingMatch match;
    PlayerSim parts = sim::player_sim(*sim);

    // parts holds the address of this Rig's own match, so a Rig has to stay where it was
    // constructed; one moved elsewhere would still point at the old object's match.
    Rig() { parts.match = &match; }
    ai::Drones& d() { return sim->drones; }
    // The floor point is given twice and the view runs along +z. The points are read from the body
    // at every call, so a change a test makes to the body shows in the next tick.
    PlayerInputs inputs() const {
        const SlotPoints s = local_slot_points(sim->local_slot);
        return {s.floor, s.floor, s.eye, {0.0f, 0.0f, 1.0f}};
    }
    void before() { bookkeeping_before_guards(parts, player_context(parts, inputs())); }
    void after() {
        const PlayerInputs in = inputs();
        bookkeeping_after_guards(parts, player_context(parts, in), in);
    }
    // Bookkeeping after the guards at each frame of [first, last].
    void after_frames(std::uint32_t first, std::uint32_t last) {
        // The counter keeps the value of last afterwards, and a later call may skip frames or go
        // on from there. last must stay below 0xFFFFFFFF, since f <= last would otherwise hold for
        // every f and the loop would not end.
        for (std::uint32_t f = first; f <= last; ++f) {
            d().frame_counter = f;
            after();
        }
    }
};

// Being in play and being alive are set apart: with the default health an inactive guard is still
// alive, which the census and rebinding tests rely on to show that only activity takes a group.
ai::Drone guard(std::uint32_t skin, bool active, float health = 100.0f) {
    ai::Drone g;
    g.character_id = skin;
    g.in_play = active ? 1 : 0;
    g.health = health;
    return g;
}

// Guards 0 (inactive but alive) and 1 (active), both of skin A, and guard 2 of skin B.
void three_guards(ai::Drones& d) { d.guards = {guard(SKIN_A, false), guard(SKIN_A, true), guard(SKIN_B, true)}; }

TEST(GroupCensus, CountsFreeGroupsPerSkinInOrderOfFirstAppearance) {
    Rig r;
    ai::Drones& d = r.d();
    three_guards(d);
    // Slots: 0 shows the inactive guard 0, 1 shows the active guard 1, 2 names
    // guard 1 without tag 1, 3 names a guard past the list.
    d.instance_slots = {{1, 0}, {1, 1}, {0, 1}, {1, 99}};
    d.instance_groups = {
        {SKIN_B, {1}},     // shows an active guard: taken
        {SKIN_A, {0}},     // only an inactive guard, though alive: free
        {SKIN_B, {2, 3}},  // no tag-1 slot names an active guard: free
        {SKIN_A, {0, 1}},  // one active guard is enough: taken
        {SKIN_A, {}},      // no slots: free
        {SKIN_B, {7}},     // a slot past the list names nothing: free
    };
    d.spawn_quota = Census{{0x05000099, 5}};  // the last tick's census goes
    r.before();
    // The order comes from every group, taken ones included: the first group is taken but puts
    // SKIN_B ahead, although the first free group belongs to SKIN_A. The free ones are then groups
    // 2 and 5 for B and groups 1 and 4 for A, counting from 0.
    EXPECT_EQ(d.spawn_quota, (Census{{SKIN_B, 2}, {SKIN_A, 2}}));

    d.instance_groups.clear();
    r.before();
    EXPECT_EQ(d.spawn_quota, Census{});  // present and empty: no instance to show a clone
}

TEST(InstanceRebinding, BindsTheFirstFreeGroupOfTheSkinAndDropsEveryRequest) {
    // A marker value no rebinding writes: a slot that keeps it was left alone, while a newly bound
    // slot has its animation reset to the value of fresh.
    const ai::InstanceAnim untouched{7, 3};
    const ai::InstanceAnim fresh{0xFFFF, 0xFF};
    struct Case {
        const char* name;
        std::vector<ai::InstanceGroup> groups;
        std::uint64_t request;
        std::vector<ai::InstanceSlot> slots;  // expected
    };
    // Slot 0 shows the active guard 1; slots 1, 2 and 3 show the inactive guard 0.
    const std::vector<ai::InstanceSlot> start = {{1, 1}, {1, 0}, {1, 0}, {1, 0}};
    // Request 1 names guard 1 of SKIN_A by its place in the list. In the second case group 0 is
    // passed over because slot 0 shows an active guard, group 1 because of its skin, and group 2
    // is free, so both its slots turn from {1, 0} to {1, 1}. In the third the empty group counts
    // as free and is chosen, so slot 2 is never reached although it could be bound.
    const Case cases[] = {
        {"the skin's only group shows an active guard", {{SKIN_A, {0}}}, 1, start},
        {"the first free group of the skin",
         {{SKIN_A, {0}}, {SKIN_B, {1}}, {SKIN_A, {2, 3}}},
         1,
         {{1, 1}, {1, 0}, {1, 1}, {1, 1}}},
        {"a matching group without slots ends the search", {{SKIN_A, {0}}, {SKIN_A, {}}, {SKIN_A, {2}}}, 1, start},
        {"a group of another skin never", {{SKIN_B, {2}}}, 1, start},
        {"a guard past the list", {{SKIN_A, {2}}}, 40, start},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig r;
        ai::Drones& d = r.d();
        three_guards(d);
        d.instance_slots = start;
        d.instance_anim.assign(4, untouched);
        d.instance_groups = c.groups;
        d.rebind_requests = {c.request};
        r.after();
        EXPECT_TRUE(d.rebind_requests.empty());
        EXPECT_EQ(d.instance_slots, c.slots);
        // A changed slot can stand for a bound one because the free slots start out showing guard
        // 0 and the request binds guard 1, so a binding always alters the slot it touches.
        for (std::size_t s = 0; s < 4; ++s)
            EXPECT_EQ(d.instance_anim[s], d.instance_slots[s] == start[s] ? untouched : fresh) << s;
    }
}

TEST(ObjectiveDamage, SinglePlayerDropsItEveryTickAMatchTakesUnownedEventsThenThePending) {
    struct Case {
        bool multiplayer;
        float pending;
        std::vector<test::RecordingMatch::Damage> expected;
    };
    // Events with owner -1 reach the match, in list order and under the match's own slot 3; the
    // 9.0 event owned by 5 is dropped. The pending amount follows last and only if above zero: 2.5
    // is reported, 0 and -1 are not, yet all of them end as 0.
    const Case cases[] = {
        {false, 2.5f, {}},
        {true, 2.5f, {{1.0f, 3}, {4.0f, 3}, {2.5f, 3}}},
        {true, 0.0f, {{1.0f, 3}, {4.0f, 3}}},
        {true, -1.0f, {{1.0f, 3}, {4.0f, 3}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.multiplayer);
        SCOPED_TRACE(c.pending);
        Rig r;
        r.parts.multiplayer = c.multiplayer;
        r.match.slot = 3;
        // The second tick refills the same input after clearing the record, so anything carried
        // over from the first would show up as an extra entry.
        for (int tick = 0; tick < 2; ++tick) {
            r.d().damage_events = {{1.0f, -1}, {9.0f, 5}, {4.0f, -1}};
            r.d().pending_damage = c.pending;
            r.match.damage.clear();
            r.after();
            EXPECT_TRUE(r.d().damage_events.empty());
            EXPECT_EQ(r.d().pending_damage, 0.0f);
            EXPECT_EQ(r.match.damage, c.expected);
        }
    }
}

TEST(MatchEffects, BecomeWorldEffectsInAMatchUnlessReplaying) {
    for (const bool replay : {false, true}) {
        SCOPED_TRACE(replay);
        Rig r;
        r.parts.multiplayer = true;
        // A value in the parked stream alone is enough to count as replaying; the death test sets
        // swapped_in instead, so both forms are covered.
        if (replay) r.sim->player.replay_stream.parked = Rng{};
        r.match.effects = {{{1.0f, 2.0f, 3.0f}, 0.5f, 0.25f}, {{4.0f, 5.0f, 6.0f}, 1.0f, 2.0f}};
        r.after();
        if (replay) {
            EXPECT_TRUE(r.d().point_effects.empty());
            EXPECT_EQ(r.match.effects.size(), 2u);  // left for later
            continue;
        }
        // Position and the two numbers after it come from the match's effect; the leading -2 and
        // the last three values are the same for both effects.
        EXPECT_EQ(r.d().point_effects,
                  (std::vector<ai::PointEffect>{{-2, {1.0f, 2.0f, 3.0f}, 0.5f, 0.25f, 0x0600004F, 5.0f, 0},
                                                {-2, {4.0f, 5.0f, 6.0f}, 1.0f, 2.0f, 0x0600004F, 5.0f, 0}}));
    }
    // multiplayer is left as the builder gives it here, and the match's effect must not reach the
    // world.
    Rig single;
    single.match.effects = {{{1.0f, 2.0f, 3.0f}, 0.5f, 0.25f}};
    single.after();
    EXPECT_TRUE(single.d().point_effects.empty());
}

TEST(PlayerDeath, EmptiesTheHandOnceDropsTheCrouchAndTellsTheMatch) {
    struct Case {
        std::uint8_t dead;
        std::uint8_t dead_before;
        std::uint8_t current;
        bool replay;
        std::uint8_t current_after;
        // What the match is told, one entry per tick outside a replay. The value is the byte
        // remembered before the guards, not the current one: a player who dies in this tick is
        // still reported as false, and true follows only when the byte was already set.
        std::vector<bool> deaths;
    };
    const Case cases[] = {
        {1, 0, arms::PISTOL, false, arms::HAND, {false}},    // newly dead
        {1, 1, arms::PISTOL, false, arms::PISTOL, {true}},   // dead before the pass: no second switch
        {1, 0, arms::HAND, false, arms::HAND, {false}},      // already empty-handed
        {0, 0, arms::PISTOL, false, arms::PISTOL, {false}},  // alive
        {1, 0, arms::PISTOL, true, arms::HAND, {}},          // a replay leaves the match alone
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.dead) << int(c.dead_before) << int(c.current) << c.replay);
        Rig r;
        PlayerState& p = r.sim->player;
        p.weapon.current = c.current;
        p.player_dead = c.dead_before;
        const PlayerInputs in = r.inputs();
        // Has to run between the two writes to player_dead: it stores dead_before, and the later
        // write plays the part of guards killing the player. The hand is emptied only when the
        // byte went from 0 to nonzero across this call.
        guard_pass(r.parts, player_context(r.parts, in), nullptr);  // remembers the byte before the guards
        p.player_dead = c.dead;
        if (c.replay) p.replay_stream.swapped_in = Rng{};
        r.sim->local_slot.body->crouch_blend = 0.3f;
        r.after();
        EXPECT_EQ(p.weapon.current, c.current_after);
        // Unlike the switch to the empty hand, the crouch is dropped whenever the player is dead,
        // so the row that was dead before the pass expects 0 too.
        EXPECT_EQ(r.sim->local_slot.body->crouch_blend, c.dead != 0 ? 0.0f : 0.3f);
        EXPECT_EQ(r.match.deaths, c.deaths);
    }
}

// Translation sits in the fourth row. The tests give each source its own x, so the x found in a
// result tells which matrix it was taken from.
Mat4 moved_to(float x) {
    Mat4 m = script::IDENTITY_MATRIX;
    m[3][0] = x;
    return m;
}

TEST(FollowedObjects, TakeTheRequestsFieldsAndFollowTheLastActorOfTheirScriptAndStream) {
    Rig r;
    ai::Drones& d = r.d();
    // The z bounds are given in reverse order, 2 down to -2. Half the difference would be -2, and
    // the expected extent of 2 shows that the sign is dropped.
    d.object_boxes[0x05000020] = {{-1.0f, 0.0f, 2.0f}, {1.0f, 3.0f, -2.0f}};
    // The first number of the leading pair is the scale in hundredths and the second selects the
    // kind: 4 gives 3, 2 gives 1, 1 gives 2, while 0 and 7 both give 0.
    d.script_scene.spawns_f5 = {
        {{150, 4}, moved_to(1.0f), 0x06000010, 0x05000020, 2}, {{}, moved_to(2.0f), 0x06000011, 0x05000099, 0},
        {{33, 2}, moved_to(3.0f), 0x06000012, 0x05000099, 0},  {{1, 1}, moved_to(4.0f), 0x06000012, 0x05000099, 1},
        {{1, 7}, moved_to(5.0f), 0x06000012, 0x05000099, 1},
    };
    const auto actor = [](std::uint32_t script, std::uint8_t stream, float x) {
        script::ActorEntity a;
        a.id = 0x05000020;
        a.script_id = script;
        a.stream = stream;
        a.matrix = moved_to(x);
        return script::ScriptEntity{a};
    };
    // The first two actors match script and stream, so the later one, at x = 11, wins. The third
    // has the right script but stream 3 and must not be taken, and the last entity is no actor at
    // all.
    d.script_scene.entities = {actor(0x06000010, 2, 10.0f), actor(0x06000010, 2, 11.0f), actor(0x06000010, 3, 12.0f),
                               script::ScriptEntity{script::FreeEntity{}}};
    // Names the same script and stream as the actors at x = 10 and 11, so only its state of 0
    // keeps it from being moved there.
    ai::FollowedObject stopped;
    stopped.object_id = 0x06000010;
    stopped.object_byte = 2;
    stopped.transform = moved_to(-1.0f);
    d.followed_objects = {stopped};  // state 0: stays where it is

    r.after();
    EXPECT_TRUE(d.script_scene.spawns_f5.empty());
    ASSERT_EQ(d.followed_objects.size(), 6u);
    EXPECT_EQ(d.followed_objects[0], stopped);
    const ai::FollowedObject& first = d.followed_objects[1];
    EXPECT_EQ(first.transform, moved_to(11.0f));  // the last actor of its script and stream
    EXPECT_EQ(first.owner, -1);
    EXPECT_EQ(first.half_extents, (Vec3{1.0f, 1.5f, 2.0f}));
    // The float nearest to 0.01 is slightly below it, so the product is about 1.49999997. Rounding
    // to nearest would give exactly 1.5, bits 0x3FC00000; comparing bits makes the one-step
    // difference visible.
    EXPECT_EQ(float_bits(first.scale), 0x3FBFFFFFu);  // 150 x 0.01 toward zero: just below 1.5
    EXPECT_EQ(first.kind, 3);
    EXPECT_EQ(first.state, 1u);
    EXPECT_EQ(first.object_id, 0x06000010u);
    EXPECT_EQ(first.object_byte, 2);
    const ai::FollowedObject& bare = d.followed_objects[2];
    EXPECT_EQ(bare.transform, moved_to(2.0f));  // no actor to follow
    EXPECT_EQ(bare.half_extents, Vec3{});       // no box for its model
    EXPECT_EQ(bare.scale, 0.0f);
    EXPECT_EQ(bare.kind, 0);
    EXPECT_EQ(float_bits(d.followed_objects[3].scale), 0x3EA8F5C2u);  // 33 x 0.01 toward zero
    EXPECT_EQ(d.followed_objects[3].kind, 1);
    EXPECT_EQ(d.followed_objects[4].kind, 2);
    EXPECT_EQ(d.followed_objects[5].kind, 0);
}

TEST(MissionClock, CountsAHundredPerSixtyTicksOnlyWhileRunning) {
    Rig r;
    ai::TailStatistics& s = r.d().tail.statistics;
    r.after_frames(0, 60);
    EXPECT_EQ(s.clock_elapsed, 100u);
    for (const int flag : {0, 1}) {
        SCOPED_TRACE(flag);
        Rig stopped;
        ai::TailStatistics& t = stopped.d().tail.statistics;
        stopped.after_frames(0, 60);
        if (flag == 0)
            t.clock_stopped = 1;
        else
            t.clock_off = 1;
        stopped.after_frames(61, 119);
        EXPECT_EQ(t.clock_elapsed, 100u);
        t.clock_stopped = 0;
        t.clock_off = 0;
        stopped.after_frames(120, 120);
        // The clock time is 100 x frame / 60 rounded down, and a tick adds its difference from the
        // tick before. Frame 119 gives 198 and frame 120 gives 200, so 2 are added to the 100. Had
        // the previous time stood still during the stop, the whole gap since frame 60 would be
        // added at once.
        EXPECT_EQ(t.clock_elapsed, 102u);  // the stop itself is not counted
    }
}

TEST(MissionClock, KeepsStepsOfOneOrTwoPastTheThirtyTwoBitProduct) {
    // The first frame whose product with 100 leaves 32 bits: 4,294,967,300 is 4 above 2^32.
    // Divided in full width it gives 71,582,788; a product cut to 32 bits would give 0.
    EXPECT_EQ(mission_clock_time(42'949'673), 71'582'788u);
    EXPECT_EQ(mission_clock_time(0xFFFFFFFFu), 0xAAAAAAA9u);  // 100 (2^32 - 1) / 60 = 0x1AAAAAAA9, kept to 32 bits
    Rig r;
    ai::TailStatistics& s = r.d().tail.statistics;
    // One tick just ahead of the range, so that the loop's first step is measured from this frame
    // and not from the start of the clock.
    r.after_frames(42'949'600, 42'949'600);
    for (std::uint32_t f = 42'949'601; f <= 42'949'800; ++f) {
        const std::uint32_t before = s.clock_elapsed;
        r.after_frames(f, f);
        const std::uint32_t step = s.clock_elapsed - before;
        // A tick is worth 100 / 60, about 1.67, so whole-number times differ by 1 or 2. The range
        // crosses frame 42,949,673, where a wrapped product would make one step enormous.
        ASSERT_TRUE(step == 1 || step == 2) << f << ": " << step;
    }
}

TEST(GuardGlow, FadesOneATickAfterDeathAndGoesAtZeroOrBelowAsSigned) {
    struct Case {
        const char* name;
        bool active;
        float health;
        std::uint16_t strength;
        std::uint32_t ticks;
        bool kept;
        std::uint16_t strength_after;
    };
    // Only a guard in play with no health left fades: 256 less 255 leaves 1 and the glow stays,
    // one more tick reaches 0 and it goes. The check for removal does not need death: 0x8000 read
    // as signed is -32768, so a living guard loses its glow with the strength unchanged.
    const Case cases[] = {
        {"dead, after 255 ticks", true, 0.0f, 256, 255, true, 1},
        {"dead, after 256 ticks", true, -5.0f, 256, 256, false, 0},
        {"alive", true, 1.0f, 256, 300, true, 256},
        {"out of play", false, 0.0f, 256, 300, true, 256},
        {"alive with a negative strength", true, 50.0f, 0x8000, 1, false, 0x8000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig r;
        ai::Drone g = guard(SKIN_A, c.active, c.health);
        g.self_index = 0;
        g.glow_strength = c.strength;
        r.d().guards = {g};
        r.after_frames(1, c.ticks);
        EXPECT_EQ(r.d().guards[0].self_index.has_value(), c.kept);
        EXPECT_EQ(r.d().guards[0].glow_strength, c.strength_after);
    }
}

// A 6-bone guard that can be posed, in play, awake and alive.
struct PuffRig : Rig {
    test::PoseKit kit;
    PuffRig() {
        parts.pose = &kit.assets;
        // With no record present environment_flag answers true; record 1 at 0 makes it false as
        // long as record 0 stays absent.
        d().environment_flags[1] = 0;  // puffs show
    }
    ai::Drone posable(std::uint64_t id) const {
        ai::Drone g = kit.guard(test::PoseKit::skin_id(6), test::PoseKit::script_id(6, 0.9f));
        g.in_play = 1;
        g.awake = 1;
        g.health = 100.0f;
        g.id = id;
        return g;
    }
    // The frames of [first, last] on which the particle list grew.
    std::vector<std::uint32_t> puff_frames(std::uint32_t first, std::uint32_t last) {
        // Compares the size around each tick, so a frame is listed once however many puffs it
        // added.
        std::vector<std::uint32_t> out;
        for (std::uint32_t f = first; f <= last; ++f) {
            const std::size_t before = d().particles.particles.size();
            after_frames(f, f);
            if (d().particles.particles.size() > before) out.push_back(f);
        }
        return out;
    }
};

TEST(GuardPuffs, SevenInEveryHundredAndTwentyTicksFromTheGuardsPhase) {
    PuffRig r;
    r.d().guards = {r.posable(0)};
    // Within a cycle of 120 the puffs fall on 0, 6, ... 36, then nothing until 120. Frames 0 to
    // 239 hold two full cycles, hence fourteen entries.
    const std::vector<std::uint32_t> expected = {0, 6, 12, 18, 24, 30, 36, 120, 126, 132, 138, 144, 150, 156};
    EXPECT_EQ(r.puff_frames(0, 239), expected);

    // Guard 3 with an offset of 2: phase 3 x 128 + 2 = 386. The frame counter
    // lies before it, so k = frame - 386 + 2^32, and 2^32 leaves 16 over 120:
    // the cycle starts at frame 10 (a difference in more bits would start it at 26).
    PuffRig late;
    late.d().guards = {late.posable(3)};
    late.d().guards[0].puff_phase = 2;
    std::vector<std::uint32_t> shifted;
    for (const std::uint32_t f : expected) shifted.push_back(f + 10);
    EXPECT_EQ(late.puff_frames(0, 239), shifted);
}

TEST(GuardPuffs, OnlyFromLiveAwakeGuardsThatCanBePosed) {
    struct Case {
        const char* name;
        void (*change)(ai::Drone&);
    };
    const Case cases[] = {
        {"out of play", [](ai::Drone& g) { g.in_play = 0; }},
        {"in play with another value than 1", [](ai::Drone& g) { g.in_play = 2; }},
        {"not awake", [](ai::Drone& g) { g.awake = 0; }},
        {"first flag byte 0", [](ai::Drone& g) { g.flags_t[0] = 0; }},
        {"dead", [](ai::Drone& g) { g.health = 0.0f; }},
        {"no skin", [](ai::Drone& g) { g.character_id = 0x05000FFF; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PuffRig r;
        ai::Drone g = r.posable(0);
        c.change(g);
        r.d().guards = {g};
        // Frames 0 and 6 both lie on the schedule of guard id 0, so an accepted guard would have
        // puffed twice here.
        EXPECT_TRUE(r.puff_frames(0, 6).empty());
    }
}

TEST(GuardPuffs, LeaveFromTheHeadBonesThirdRowInGuardOrder) {
    PuffRig r;
    // Equal ids give equal phases, so both guards puff on frame 0 and the particle order can be
    // compared with the guard order. The second is moved and turned below so that a mixed-up guard
    // gives another position.
    r.d().guards = {r.posable(0), r.posable(0)};
    r.d().guards[1].pos = {-4.0f, 1.0f, 6.0f};
    r.d().guards[1].facing = -1.2f;
    r.after_frames(0, 0);
    ASSERT_EQ(r.d().particles.particles.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const ai::Drone& g = r.d().guards[i];
        const std::optional<ai::PosedSkeleton> posed = ai::pose(g, r.kit.assets);
        ASSERT_TRUE(posed);
        // Bone 5 is the last of the six. Multiplying it by the guard's placement brings it into
        // the world, with the direction in row 2 and the position in row 3.
        const Mat4 head = console_mat4_mul(posed->bones[5], ai::placement_matrix(g, posed->root_height));
        const Vec3 row{head[2][0], head[2][1], head[2][2]};
        // Kept as its own step before the further 0.1: the positions are compared exactly, and
        // adding 0.22 of the row at once could round differently.
        const Vec3 point{head[3][0] + 0.12f * row.x, head[3][1] + 0.12f * row.y, head[3][2] + 0.12f * row.z};
        // The puff starts a tenth of its direction beyond the point.
        EXPECT_EQ(r.d().particles.particles[i].position,
                  (Vec3{point.x + 0.1f * row.x, point.y + 0.1f * row.y, point.z + 0.1f * row.z}));
    }
}

TEST(EnvironmentFlag, TheFirstRecordPresentElseTrue) {
    ai::Drones d;
    EXPECT_TRUE(environment_flag(d));
    d.environment_flags[1] = 0;
    EXPECT_FALSE(environment_flag(d));
    // Record 0 now decides although record 1 still holds 0, and any nonzero value such as 5 counts
    // as true.
    d.environment_flags[0] = 5;
    EXPECT_TRUE(environment_flag(d));
}

TEST(ObjectiveMarker, ShownForAVisibleObjectiveOfTheTwoScenariosInAMatch) {
    MatchObjective shown;
    shown.scenario_kind = 0x20000080;
    shown.present = true;
    shown.state = 0;
    shown.visible = true;
    shown.position = {1.0f, 2.0f, 3.0f};
    shown.offset = {0.5f, 0.25f, -1.0f};
    shown.w = 7.0f;
    struct Case {
        const char* name;
        bool multiplayer;
        bool replay;
        void (*change)(MatchObjective&);
        bool expected;
    };
    const Case cases[] = {
        {"shown", true, false, [](MatchObjective&) {}, true},
        {"the other scenario", true, false, [](MatchObjective& o) { o.scenario_kind = 0x20000040; }, true},
        {"another scenario", true, false, [](MatchObjective& o) { o.scenario_kind = 0x400; }, false},
        {"single player", false, false, [](MatchObjective&) {}, false},
        {"replaying", true, true, [](MatchObjective&) {}, false},
        {"absent", true, false, [](MatchObjective& o) { o.present = false; }, false},
        {"state 1", true, false, [](MatchObjective& o) { o.state = 1; }, false},
        {"hidden", true, false, [](MatchObjective& o) { o.visible = false; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig r;
        r.parts.multiplayer = c.multiplayer;
        if (c.replay) r.sim->player.replay_stream.parked = Rng{};
        r.match.match_objective = shown;
        c.change(r.match.match_objective);
        // A stale marker from an earlier tick: the cases that show nothing must clear it, and the
        // others must replace it.
        r.sim->player.objective_marker = std::array<float, 4>{9.0f, 9.0f, 9.0f, 9.0f};
        r.before();
        if (!c.expected) {
            EXPECT_FALSE(r.sim->player.objective_marker);
            continue;
        }
        // Position plus offset, 1 + 0.5, 2 + 0.25 and 3 - 1, with w passed through unchanged.
        EXPECT_EQ(r.sim->player.objective_marker, (std::array<float, 4>{1.5f, 2.25f, 2.0f, 7.0f}));
    }
}

TEST(AttachedMuzzle, OnlyWhileThePlayersEmitterRuns) {
    struct Case {
        std::vector<ai::EffectEmitterMark> emitters;
        bool expected;
    };
    // A mark counts only with 1 first and 3 second. In the second case each mark has just one of
    // the two; in the last, the stopped {0, 3} must not end the search before {1, 3} is seen.
    const Case cases[] = {{{}, false}, {{{1, 2}, {0, 3}}, false}, {{{0, 3}, {1, 3}}, true}};
    for (const Case& c : cases) {
        Rig r;
        r.d().effect_emitters = c.emitters;
        r.sim->player.attached_muzzle = script::IDENTITY_MATRIX;
        r.before();
        ASSERT_EQ(r.sim->player.attached_muzzle.has_value(), c.expected);
        // The kit's weapons have no posed model: the held item's frame stands in.
        if (c.expected) {
            EXPECT_EQ(*r.sim->player.attached_muzzle, first_person_item_transform(r.parts));
        }
    }
}

TEST(GuardView, ThePlayerAsTheContextShowsIt) {
    PlayerContext ctx;
    ctx.base_point = {1.0f, 2.0f, 3.0f};
    ctx.eye_low = {1.0f, 3.15f, 3.0f};
    ctx.eye = {1.0f, 3.6f, 3.0f};
    ctx.view = {0.0f, 0.0f, 1.0f};
    ctx.chest = {1.0f, 2.275f, 3.0f};
    ctx.body_point = {1.5f, 2.0f, 3.5f};
    ctx.point_3 = {1.0f, 2.275f, 3.0f};
    ctx.point_4 = {1.0f, 2.55f, 3.0f};
    ctx.width = 0.55f;
    ctx.on_ledge = 1;
    ctx.crouched = 0;
    ctx.on_object = 1;
    const ai::PlayerView v = guard_view(ctx);
    EXPECT_EQ(v.body_pos, ctx.base_point);
    EXPECT_EQ(v.head, ctx.eye_low);
    EXPECT_EQ(v.eye, ctx.eye);
    EXPECT_EQ(v.look, ctx.view);
    EXPECT_EQ(v.aim_point, ctx.chest);
    EXPECT_EQ(v.take_point, ctx.body_point);
    EXPECT_EQ(v.capsule_bottom, ctx.point_3);
    EXPECT_EQ(v.capsule_top, ctx.point_4);
    EXPECT_EQ(v.capsule_radius, 0.55f);
    // The ledge, crouch and object bytes fill the first three places in that order; the fourth
    // stays 0.
    EXPECT_EQ(v.flags, (std::array<std::uint8_t, 4>{1, 0, 1, 0}));
    EXPECT_FALSE(v.volume);
    EXPECT_EQ(v.cel_valid, 0);
}

TEST(TickRefsOfThePlayer, TheSimulationsOwnElseTheTicksFieldsWithAnEmptyGraph) {
    Rig r;
    r.d().level_id = 0x07000009;
    r.d().difficulty = 3;
    ai::TickRefs scratch;
    // Without refs in the parts, the result is the caller's scratch object filled in, so scratch
    // must outlive every use of the returned reference.
    const ai::TickRefs& own = tick_refs(r.parts, scratch);
    EXPECT_EQ(&own, &scratch);
    EXPECT_EQ(own.world, r.parts.world);
    EXPECT_EQ(own.weapons, r.parts.weapons);
    EXPECT_NE(own.nav, nullptr);
    EXPECT_EQ(own.level_id, 0x07000009u);
    EXPECT_EQ(own.difficulty, 3u);

    ai::TickRefs level;
    // Once the parts carry refs, that very object is returned and its fields are not rebuilt from
    // the simulation.
    r.parts.refs = &level;
    ai::TickRefs unused;
    EXPECT_EQ(&tick_refs(r.parts, unused), &level);
}

TEST(GuardPass, RunsTheGuardTickAndEmptiesTheTextQueueIntoTheFeed) {
    Rig r;
    r.d().guards = {test::guard_at({0.0f, 0.0f, 5.0f})};
    r.d().frame_counter = 10;
    r.d().hud_messages = {{0x0200000B, 90.0f}};
    const PlayerInputs in = r.inputs();
    guard_pass(r.parts, player_context(r.parts, in), nullptr);
    // This counter is separate from frame_counter: it ends at 1 although frame_counter was set to
    // 10.
    EXPECT_EQ(r.d().frame, 1u);  // the tick took its turn
    r.after();
    EXPECT_TRUE(r.d().hud_messages.empty());
}

}  // namespace
}  // namespace gw::player
