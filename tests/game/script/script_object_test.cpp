/*
 * Checks the state machine of a script object, which plays up to two scripts in turn. As the tests
 * show, slot 0 plays in state 2 and slot 1 in state 4, states 3 and 1 wait with the next script
 * paused, state 5 ends a one-shot object, state 6 holds until a trigger, and state 7 with mode 1
 * starts on the first step. ObjRig owns the script table, scene, channels and event list that a
 * step works on, and raises the frame number after each step. Tests can put an object straight
 * into a state and drive it from there.
 */
#include "game/script/script_object.hpp"

#include <bit>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "support/game/script/script_world_fake.hpp"
#include "support/script/script_asm.hpp"

namespace gw {
namespace {

using script::ContactInput;
using script::ScriptObject;
using test::ScriptAsm;

constexpr std::uint32_t A = 0x6000100, B = 0x6000101;
constexpr std::uint16_t CH = 40;

Placement placement_of(std::vector<PlacementParam> params) {
    Placement p;
    p.kind_word = 0xD9;
    p.params = std::move(params);
    return p;
}

// Without keys each stream gets the range 1 to 0, which holds no key; with keys it gets 0 to the
// last index. The last index is taken before the list is moved away.
test::ScriptFile file_of(std::uint16_t length, std::vector<ScriptAsm> streams, std::vector<test::ScriptKey> keys = {}) {
    test::ScriptFile f;
    f.length = length;
    const auto last = static_cast<std::uint16_t>(keys.empty() ? 0 : keys.size() - 1);
    for (const ScriptAsm& a : streams)
        f.streams.push_back({keys.empty() ? std::uint16_t{1} : std::uint16_t{0}, last, a.bytes()});
    f.keys = std::move(keys);
    return f;
}

test::ScriptKey key_at(float x) {
    test::ScriptKey k;
    k.position = {x, 0.0f, 0.0f};
    return k;
}

// A living player with no spheres, so a step with this input cannot fire a contact trigger.
ContactInput alive() { return {{}, 0, 0, true}; }

// One level's script state around script objects.
struct ObjRig {
    objects::ScriptTable scripts;
    script::ScriptScene scene;
    Channels channels;
    test::FakeScriptWorld world;
    std::vector<script::ScriptEvent> events;
    std::uint32_t frame = 10;

    ObjRig() { world.record = false; }
    void add(std::uint32_t id, const test::ScriptFile& f) {
        scripts.entries[id] = std::make_shared<const NisScript>(f.parse(id));
    }
    void step(ScriptObject& o, ContactInput c = alive(), bool skip = false) {
        o.step(scripts, scene, channels, world, frame, events, skip, std::move(c));
        ++frame;
    }
    // Steps until the state changes; the steps taken (at most 50).
    int step_until_leaves(ScriptObject& o) {
        // Returns 1 if the first step already leaves the state and -1 if 50 steps do not, which
        // the callers catch by asking for more than 0.
        const std::uint16_t from = o.state;
        for (int n = 1; n <= 50; ++n) {
            step(o);
            if (o.state != from) return n;
        }
        return -1;
    }
};

ScriptObject object(std::uint32_t a, std::uint32_t b, std::uint16_t mask, std::uint16_t state) {
    ScriptObject o;
    o.script_ids = {a, b};
    o.trigger_mask = mask;
    o.channel = CH;
    o.state = state;
    return o;
}

TEST(ScriptObject, ReadsItsPlacement) {
    struct Row {
        const char* name;
        std::vector<PlacementParam> params;
        bool built;
        std::uint16_t state;
        float rate;
    };
    // One nonzero script id is enough to build an object. The rate is in hundredths, 250 giving
    // 2.5, and 0 falls back to 1.0. A mode of 1 gives state 7 whatever tag 5 says; without it tag
    // 5 chooses between state 0 and the held state 6.
    const Row rows[] = {
        {"no tags", {}, false, 0, 0.0f},
        {"both ids zero", {{0, 0}, {1, 0}}, false, 0, 0.0f},
        {"slot 1 only", {{0, 0}, {1, 5}}, true, 6, 1.0f},
        {"a later pair of a tag does not count", {{0, 0}, {0, 9}}, false, 0, 0.0f},
        {"rate 250", {{0, 1}, {10, 250}}, true, 6, 2.5f},
        {"rate 0", {{0, 1}, {10, 0}}, true, 6, 1.0f},
        {"mode 1 wins over tag 5", {{0, 1}, {2, 1}, {5, 2}}, true, 7, 1.0f},
        {"tag 5 of 2 arms", {{0, 1}, {5, 2}}, true, 0, 1.0f},
        {"tag 5 of 0 holds", {{0, 1}, {5, 0}}, true, 6, 1.0f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto o = ScriptObject::from_placement(3, placement_of(row.params));
        ASSERT_EQ(o.has_value(), row.built);
        if (!o) continue;
        EXPECT_EQ(o->state, row.state);
        EXPECT_EQ(std::bit_cast<std::uint32_t>(o->rate), std::bit_cast<std::uint32_t>(row.rate));
        EXPECT_EQ(o->placement, 3u);
    }
    // Values wider than their field lose the upper bits: 0x12345 becomes channel 0x2345 and 0x1FF
    // becomes filter 0xFF. The threshold is read as signed, so 0xFFFFFFF6 is -10, and 0x100 in tag
    // 4 does not count as one-shot.
    const auto o = ScriptObject::from_placement(
        0, placement_of({{0, 7}, {4, 0x100}, {6, 0x12345}, {7, 0xFFFFFFF6u}, {8, 0x1FF}, {9, 0x10021}, {3, 0x70008}}));
    ASSERT_TRUE(o);
    EXPECT_FALSE(o->one_shot);
    EXPECT_EQ(o->channel, 0x2345);
    EXPECT_EQ(o->damage_threshold, -10.0f);
    EXPECT_EQ(o->hit_filter, 0xFF);
    EXPECT_EQ(o->enable_channel, 0x21);
    EXPECT_EQ(o->modes[1], 8);
}

TEST(ScriptObject, CyclesTwoScriptsAndWritesItsChannel) {
    ObjRig rig;
    // The history is optional and has to be created before the writes that the checks below read
    // back.
    rig.channels.history.emplace();
    rig.add(A, file_of(100, {ScriptAsm{}.end(3)}));
    rig.add(B, file_of(100, {ScriptAsm{}.end(3)}));
    ScriptObject o = object(A, B, script::TRIGGER_PULSE, 0);

    o.pulse = true;
    rig.step(o);
    EXPECT_EQ(o.state, 2);  // A plays
    EXPECT_EQ(o.current, 0u);
    EXPECT_GT(rig.step_until_leaves(o), 0);
    EXPECT_EQ(o.state, 3);  // B started, paused on its first frame
    EXPECT_EQ(o.current, 1u);
    ASSERT_TRUE(o.slots[1]);
    EXPECT_EQ(o.slots[1]->state & script::STATE_PLAYING, 0);

    // Set to 1 so that the 0 written when slot 1 fires is visible; slot 0 writes 1 when it fires.
    rig.channels.set(CH, 1, rig.frame);
    o.pulse = true;
    rig.step(o);
    EXPECT_EQ(o.state, 4);  // B plays
    EXPECT_EQ(o.hold_off, 5);
    EXPECT_EQ(rig.channels.value(CH), 0);
    EXPECT_EQ(rig.channels.history->back().script(), 1);
    EXPECT_TRUE(rig.channels.script_written.contains(CH));

    EXPECT_GT(rig.step_until_leaves(o), 0);
    EXPECT_EQ(o.state, 1);  // A restarted and paused
    EXPECT_EQ(o.current, 0u);
    EXPECT_EQ(o.slots[0]->state & script::STATE_PLAYING, 0);
    // The hold-off set when B fired must have run out by now, or this pulse would be dropped.
    o.pulse = true;
    rig.step(o);
    EXPECT_EQ(o.state, 2);
    EXPECT_EQ(rig.channels.value(CH), 1);
    // Counting writes also catches one that repeats the value already there.
    const std::size_t writes = rig.channels.history->size();
    for (int i = 0; i < 3; ++i) rig.step(o);  // unfired steps write nothing
    EXPECT_EQ(rig.channels.history->size(), writes);
}

TEST(ScriptObject, HoldOffDropsEarlyPulsesAndFiresAtItsEnd) {
    for (int pulse_at = 1; pulse_at <= 5; ++pulse_at) {
        SCOPED_TRACE(pulse_at);
        ObjRig rig;
        rig.add(A, file_of(100, {ScriptAsm{}.wait(99)}));
        ScriptObject o = object(A, 0, script::TRIGGER_PULSE | script::TRIGGER_CHANNEL, 3);
        o.slots[0] = script::ScriptPlayer{};
        o.slots[0]->script = rig.scripts.entries.at(A);
        o.state = 3;
        o.pulse = true;
        rig.step(o);
        ASSERT_EQ(o.state, 4);
        o.state = 3;  // back at the end, the hold-off running
        rig.channels.set(CH, 1, rig.frame);
        // The loop runs pulse_at - 1 steps, so the pulse arrives on step pulse_at. The hold-off
        // starts at 5: pulses on steps 1 to 4 are dropped, and the one on step 5 fires.
        for (int s = 1; s < pulse_at; ++s) rig.step(o);
        EXPECT_EQ(o.state, 3);  // channel ignored during the hold-off
        o.pulse = true;
        rig.step(o);
        EXPECT_EQ(o.state, pulse_at == 5 ? 4 : 3);
        // A dropped pulse is cleared as well; it is not kept for when the hold-off ends.
        EXPECT_FALSE(o.pulse);
    }
}

TEST(ScriptObject, OneShotFinishesWithoutTheOtherSlot) {
    ObjRig rig;
    rig.add(A, file_of(100, {ScriptAsm{}.end(2)}));
    rig.add(B, file_of(100, {ScriptAsm{}.end(2)}));
    ScriptObject o = object(A, B, script::TRIGGER_PULSE, 0);
    o.one_shot = true;
    o.pulse = true;
    rig.step(o);
    EXPECT_GT(rig.step_until_leaves(o), 0);
    EXPECT_EQ(o.state, 5);
    // The end of a one-shot object does not start B. The step after state 5 sets finished and
    // leaves A's slot empty too.
    EXPECT_FALSE(o.slots[1]);
    rig.step(o);
    EXPECT_TRUE(o.finished);
    EXPECT_FALSE(o.slots[0]);
}

TEST(ScriptObject, HeldStateReleasesSlotZeroWhicheverSlotIsCurrent) {
    ObjRig rig;
    rig.add(A, file_of(100, {ScriptAsm{}.wait(99)}));
    rig.add(B, file_of(100, {ScriptAsm{}.wait(99)}));
    ScriptObject o = object(A, B, script::TRIGGER_PULSE, 6);
    o.slots[0] = script::ScriptPlayer{};
    o.slots[0]->script = rig.scripts.entries.at(A);
    o.current = 1;
    o.pulse = true;
    rig.step(o);
    EXPECT_EQ(o.state, 2);
    EXPECT_EQ(o.current, 0u);  // switched to slot 0, started afresh there
    ASSERT_TRUE(o.slots[0]);
    EXPECT_EQ(o.slots[0]->number, o.placement);
}

TEST(ScriptObject, SkipsEveryScriptButTheUnskippableOnes) {
    for (const std::uint32_t id : {A, 0x6000991u}) {
        SCOPED_TRACE(id);
        ObjRig rig;
        rig.add(id, file_of(100, {ScriptAsm{}.wait(99)}));
        ScriptObject o = object(id, 0, 0, 7);
        o.modes = {1, 0};
        rig.step(o);
        ASSERT_EQ(o.state, 2);
        // The script itself never allows skipping here, so the flag is set by hand. With it and
        // the skip request in place, the script id alone decides.
        o.slots[0]->skip = script::SKIP_ALLOWED;
        rig.events.clear();
        rig.step(o, alive(), true);
        EXPECT_EQ((o.slots[0]->skip & script::SKIP_STARTED) != 0, id == A);
    }
}

TEST(ScriptObject, DamageReleasesAWaitingScript) {
    ObjRig rig;
    rig.add(A, file_of(100, {ScriptAsm{}.wait(99)}));
    ScriptObject o = object(A, 0, script::TRIGGER_PULSE, 7);
    o.modes = {1, 0};
    o.damage_threshold = 10.0f;
    rig.step(o);
    o.slots[0]->delay = -1;  // the script waits until released
    // Damage adds up to 3, 6, 9 and 12. The fourth hit passes 10, sets the pulse, takes the
    // threshold off, leaving 2, and clears the delay.
    for (int tick = 1; tick <= 4; ++tick) {
        o.damage_in = 3.0f;
        rig.step(o);
        EXPECT_EQ(o.pulse, tick == 4) << tick;
    }
    EXPECT_EQ(o.damage, 2.0f);
    EXPECT_EQ(o.slots[0]->delay, 0);
    o.damage_in = 3.0f;  // not waiting: the damage stays for the bullet phase
    rig.step(o);
    EXPECT_EQ(o.damage_in, 3.0f);
}

TEST(ScriptObject, AClearEnableChannelStopsEverything) {
    ObjRig rig;
    rig.add(A, file_of(100, {ScriptAsm{}.wait(99)}));
    ScriptObject o = object(A, 0, script::TRIGGER_PULSE, 7);
    o.modes = {1, 0};
    o.damage_threshold = 1.0f;
    rig.step(o);
    // Set after the first step, so the script is already playing when the clear channel 41 freezes
    // it.
    o.enable_channel = 41;
    o.hold_off = 3;
    o.damage_in = 5.0f;
    const float time = o.slots[0]->time;
    rig.step(o);
    EXPECT_EQ(o.slots[0]->time, time);
    EXPECT_EQ(o.hold_off, 3);
    // Even a waiting script takes no damage while the channel is clear. Once it is set, a single
    // step counts the hold-off down to 2 and turns the 5 points of damage into a pulse.
    o.slots[0]->delay = -1;
    rig.step(o);
    EXPECT_EQ(o.damage_in, 5.0f);
    rig.channels.set(41, 1, rig.frame);
    rig.step(o);
    EXPECT_EQ(o.hold_off, 2);
    EXPECT_EQ(o.damage_in, 0.0f);
    EXPECT_TRUE(o.pulse);
}

TEST(ScriptObject, WithoutStreamsKeepsItsMatrixAndStillRuns) {
    ObjRig rig;
    rig.add(A, file_of(100, {}));
    ScriptObject o = object(A, 0, script::TRIGGER_PULSE, 0);
    o.matrix[3] = {1.0f, 2.0f, 3.0f, 1.0f};
    const Mat4 before = o.matrix;
    o.pulse = true;
    rig.step(o);
    EXPECT_EQ(o.state, 2);
    // There is no stream to take a matrix from, so the matrix stays as set even when the steps run
    // to the script's length.
    for (int i = 0; i < 100; ++i) rig.step(o, {{{0, 0, 0, 100.0f}}, 0, 0, true});
    EXPECT_EQ(o.matrix, before);
}

TEST(ScriptObject, ASelfNestingSlotScriptEnds) {
    ObjRig rig;
    rig.add(A, file_of(20, {ScriptAsm{}.nested(A).end(5)}));
    ScriptObject o = object(A, 0, script::TRIGGER_PULSE, 7);
    o.modes = {1, 0};
    o.one_shot = true;
    // The cap of 40 steps ends the test even if the nesting were to keep the object alive.
    for (int i = 0; i < 40 && !o.finished; ++i) rig.step(o);
    EXPECT_TRUE(o.finished);
}

TEST(ScriptObject, FollowsTheParentChainOfItsStreams) {
    ObjRig rig;
    rig.add(A, file_of(100, {ScriptAsm{}.anim(0x11, 1, 0).wait(99), ScriptAsm{}.anim(0x12, 2, 0).wait(99)}));
    Mat4 m0 = script::IDENTITY_MATRIX, m1 = script::IDENTITY_MATRIX;
    m0[3] = {1.0f, 0.0f, 0.0f, 1.0f};
    // A quarter turn about z. It does not commute with the shift in m0, so a product in the wrong
    // order gives another matrix.
    m1[0] = {0.0f, 1.0f, 0.0f, 0.0f};
    m1[1] = {-1.0f, 0.0f, 0.0f, 0.0f};
    rig.world.parent_matrices = {{0x11, m0}, {0x12, m1}};
    rig.world.frames = {{0x11, 10}, {0x12, 10}};
    ScriptObject o = object(A, 0, 0, 7);
    o.modes = {1, 0};
    o.base_matrix[3] = {0.0f, 5.0f, 0.0f, 1.0f};
    rig.step(o);
    ASSERT_TRUE(o.slots[0]);
    // Stream 0 -> 1 -> 0 -> ...: the walk stops after two links.
    o.slots[0]->streams[0].parent = 1;
    o.slots[0]->streams[1].parent = 0;
    rig.step(o);
    // The matrix of stream 0 comes first, then its two links, then the base matrix of the slot; a
    // third link would add another m1.
    const Mat4 want = console_mat4_mul(console_mat4_mul(console_mat4_mul(m0, m1), m0), o.slots[0]->base_matrix);
    EXPECT_EQ(o.matrix, want);
    // No leaf matrix: the matrix stays.
    rig.world.parent_matrices.erase(0x11);
    rig.step(o);
    EXPECT_EQ(o.matrix, want);
}

TEST(ScriptObject, TouchesWhenASphereReachesTheActor) {
    struct Row {
        const char* name;
        bool known_sphere;
        float player_x, player_r;
        bool fired;
    };
    // The actor stands at x = 10; a known sphere sits 1 further along x with
    // radius 0.5. Each pair is the touching radius and the float just below it.
    const float fallback = 1.5f - 0.1f;
    // The limit is inclusive. Without a known sphere the actor counts as radius 0.1 at x 10: 1.4 +
    // 0.1 reaches the player 1.5 away. With one, the centre is at 11 and 0.5 + 1.0 spans the gap
    // to 12.5.
    const Row rows[] = {
        {"fallback sphere, just touching", false, 11.5f, fallback, true},
        {"fallback sphere, just apart", false, 11.5f, std::nextafter(fallback, 0.0f), false},
        {"object sphere, touching", true, 12.5f, 1.0f, true},
        {"object sphere, apart", true, 12.5f, std::nextafter(1.0f, 0.0f), false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ObjRig rig;
        rig.add(A, file_of(100, {ScriptAsm{}.actor(77, 1).wait(99)}, {key_at(10.0f)}));
        if (row.known_sphere) rig.world.spheres[77] = {1.0f, 0.0f, 0.0f, 0.5f};
        ScriptObject o = object(A, 0, script::TRIGGER_CONTACT, 7);
        o.modes = {1, 0};
        rig.step(o);
        // State 3 waits for a trigger, so a touch shows as the move to state 4.
        o.state = 3;
        rig.step(o, {{{row.player_x, 0.0f, 0.0f, row.player_r}}, 0, 0, true});
        EXPECT_EQ(o.state == 4, row.fired);
    }
}

TEST(ScriptObject, MayStartOnlyForALivingFreePlayer) {
    struct Row {
        std::uint32_t script, mode, alert;
        bool alive, want;
    };
    // Mode 1 still allows a start and mode 2 does not. An alert of 5 blocks 0x6000994 but not A,
    // and at alert 0 that script may start again. A dead player blocks the start even with mode
    // and alert at 0.
    const Row rows[] = {{A, 1, 0, true, true},          {A, 2, 0, true, false},        {A, 0, 5, true, true},
                        {0x6000994, 0, 5, true, false}, {0x6000994, 0, 0, true, true}, {A, 0, 0, false, false}};
    for (const Row& row : rows) {
        ScriptObject o = object(row.script, 0, 0, 0);
        ContactInput c{{{0, 0, 0, 1}}, row.mode, row.alert, row.alive};
        EXPECT_EQ(o.may_start(c), row.want);
        // The call empties the caller's sphere list whatever it answers.
        EXPECT_TRUE(c.spheres.empty());
    }
}

TEST(CutsceneSkippable, APlayingScriptThatHasNotEnded) {
    struct Case {
        const char* name;
        std::uint16_t object_state;
        std::uint64_t current;
        bool present;
        std::uint8_t flags;
        bool skippable;
    };
    const Case cases[] = {
        {"playing", 2, 0, true, script::STATE_PLAYING, true},
        {"the second entry plays", 2, 1, true, script::STATE_PLAYING, true},
        {"ended", 2, 0, true, script::STATE_PLAYING | script::STATE_END, false},
        {"ended but looping", 2, 0, true, script::STATE_PLAYING | script::STATE_END | script::STATE_LOOPING, true},
        {"not playing", 2, 0, true, 0, false},
        {"no entry", 2, 0, false, script::STATE_PLAYING, false},
        {"the object is not running", 1, 0, true, script::STATE_PLAYING, false},
        {"an entry index out of range", 2, 2, true, script::STATE_PLAYING, false},
    };
    for (const Case& c : cases) {
        ScriptObject o;
        o.state = c.object_state;
        o.current = c.current;
        if (c.present) {
            // An index of 2 has no slot, so its entry goes into slot 0; the range check alone then
            // makes the answer false.
            o.slots[c.current > 1 ? 0 : c.current].emplace();
            o.slots[c.current > 1 ? 0 : c.current]->state = c.flags;
        }
        std::vector<ScriptObject> players{ScriptObject{}, o};
        EXPECT_EQ(script::cutscene_skippable(players), c.skippable) << c.name;
    }
    EXPECT_FALSE(script::cutscene_skippable({}));
}

}  // namespace
}  // namespace gw
