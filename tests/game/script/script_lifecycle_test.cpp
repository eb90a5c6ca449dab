// Releasing streams, finishing players, and the commands of instruction 18.
#include <gtest/gtest.h>

#include <functional>

#include "game/script/script_player.hpp"
#include "script_rig.hpp"

namespace gw::script {
namespace {

using test::script_of;
using test::ScriptAsm;
using test::ScriptRig;

// Checks what a player lets go of and announces when streams are released or the player finishes,
// what a new sub-player takes from its creator, and what each command does. Releasing a stream
// queues events on its player, and finishing hands them out through the caller's list, sub-players
// first. The command tests run small scripts of two streams, because several commands act on the
// entity bound by the stream before their own. Their effects are read from the events, the
// player's fields and the channel state.
constexpr std::uint32_t LIFECYCLE_SCRIPT_ID = 0x06004000;

// The keep control spares the entity of an actor, animated object or point, but a rectangle or
// camera is freed regardless. Keeping saves only the entity: the stream still drops its binding
// and role. An unknown role frees nothing, yet is cleared as well.
TEST(ScriptLifecycle, ReleaseByRole) {
    struct Row {
        const char* name;
        std::uint8_t role;
        bool bound;
        std::uint16_t control;
        bool freed;
        // ROLE_NONE in each row but one: an animated object stream without an entity keeps its
        // role, while an actor stream in the same state loses it.
        std::uint8_t role_after;
        bool keeps_binding;
        std::vector<ScriptEvent> pending;
    };
    const std::vector<Row> rows{
        {"actor", ROLE_ACTOR, true, 0, true, ROLE_NONE, false, {}},
        {"actor kept", ROLE_ACTOR, true, CONTROL_KEEP, false, ROLE_NONE, false, {}},
        {"actor released before", ROLE_ACTOR, false, 0, false, ROLE_NONE, false, {}},
        {"animated object kept", ROLE_ANIM, true, CONTROL_KEEP, false, ROLE_NONE, false, {}},
        {"animated object without entity", ROLE_ANIM, false, 0, false, ROLE_ANIM, false, {}},
        {"rectangle despite keep", ROLE_RECT, true, CONTROL_KEEP, true, ROLE_NONE, false, {}},
        {"camera despite keep", ROLE_CAMERA, true, CONTROL_KEEP, true, ROLE_NONE, false,
         {{ev::ScriptCamera{LIFECYCLE_SCRIPT_ID, 0}}}},
        {"camera without entity", ROLE_CAMERA, false, 0, false, ROLE_NONE, false, {}},
        {"sound", ROLE_SOUND, false, 0, false, ROLE_NONE, false, {{ev::StopScriptSounds{LIFECYCLE_SCRIPT_ID, 1}}}},
        {"point", ROLE_POINT, true, 0, true, ROLE_NONE, false, {}},
        {"point kept", ROLE_POINT, true, CONTROL_KEEP, false, ROLE_NONE, false, {}},
        {"unknown role", 9, true, 0, false, ROLE_NONE, false, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ScriptRig rig;
        rig.add(LIFECYCLE_SCRIPT_ID, script_of(100, {ScriptAsm{}, ScriptAsm{}}));
        rig.start(LIFECYCLE_SCRIPT_ID, STATE_PLAYING, row.control);
        // The entity is an actor whatever the row's role, which shows that the role decides the
        // release and not the kind of entity. Actor is kind 0, the value expected below when
        // nothing is freed.
        rig.scene.entities.push_back({ActorEntity{}});
        StreamState& st = rig.player.streams[1];
        st.role = row.role;
        if (row.bound) st.entity = 0;
        // Marker values: release clears the watch in most rows, while the clock must come through
        // unchanged in each of them.
        st.watch = 5;
        st.now = 3.0f;
        release_stream(rig.player, 1, rig.subs, rig.scene);
        EXPECT_EQ(rig.scene.entities[0].kind(), row.freed ? ScriptEntity::FREE : 0);
        EXPECT_EQ(st.role, row.role_after);
        EXPECT_EQ(st.entity.has_value(), row.keeps_binding);
        // Actor and animated-object streams without an entity change nothing else.
        EXPECT_EQ(st.watch.has_value(), (row.role == ROLE_ACTOR || row.role == ROLE_ANIM) && !row.bound);
        EXPECT_EQ(st.now, 3.0f);
        // Release leaves its events waiting on the player. A camera stream without an entity
        // queues none.
        EXPECT_EQ(rig.player.pending_events, row.pending);
    }
}

TEST(ScriptLifecycle, FinishReleasesSubPlayersDepthFirstAndRaisesTheFinishEvents) {
    ScriptRig rig;
    rig.add(LIFECYCLE_SCRIPT_ID + 1, script_of(100, {ScriptAsm{}.camera(0, 1).wait(99)}, {test::ScriptKey{}}));
    rig.add(LIFECYCLE_SCRIPT_ID,
            script_of(100, {ScriptAsm{}.nested(LIFECYCLE_SCRIPT_ID + 1).wait(99), ScriptAsm{}.sound(0x42).wait(99)}));
    rig.start(LIFECYCLE_SCRIPT_ID, STATE_PLAYING, CONTROL_AI_AT_FINISH | CONTROL_FREE_AT_FINISH);
    // The nested instruction has to run before there is a sub-player to release.
    rig.tick();
    ASSERT_TRUE(rig.subs[0]);
    // The mode is carried into the FreePlayer event, where it appears as 3.
    rig.player.mode = 3;
    std::vector<ScriptEvent> evs;
    finish_player(rig.player, rig.subs, rig.scene, evs);
    // The order matters: the sub-player's camera event comes before the parent's own stream
    // events, and the two finish events requested by the control bits come last.
    EXPECT_EQ(evs, (std::vector<ScriptEvent>{{ev::ScriptCamera{LIFECYCLE_SCRIPT_ID + 1, 0}},
                                             {ev::StopScriptSounds{LIFECYCLE_SCRIPT_ID, 1}},
                                             {ev::SetAiActive{1}},
                                             {ev::FreePlayer{std::nullopt, 3}}}));
    EXPECT_EQ(evs.back().tag(), 0u);
    EXPECT_FALSE(rig.subs[0]);
    // Entity 0 is the sub-player's camera. Both players bind into the same scene, so finishing the
    // parent has to free it too.
    EXPECT_EQ(rig.scene.entities[0].kind(), ScriptEntity::FREE);
    EXPECT_TRUE(rig.player.pending_events.empty());
    // With a matrix stored, the same event carries tag 1 instead of 0. The player was already
    // finished once, and a second finish still ends with the free event.
    rig.player.free_event = IDENTITY_MATRIX;
    evs.clear();
    finish_player(rig.player, rig.subs, rig.scene, evs);
    EXPECT_EQ(evs.back().tag(), 1u);
}

TEST(ScriptLifecycle, NewSubPlayerTakesTheCreatorsMatrixRateAndTheScriptsAutoFade) {
    ScriptRig rig;
    test::ScriptFile f = script_of(100, {ScriptAsm{}, ScriptAsm{}});
    // The low byte is zero, so the flag is lost if the value is narrowed to 8 bits before it is
    // tested.
    f.auto_fade = 0x100;
    f.streams[1].first_key = 4;
    f.streams[1].last_key = 9;
    const auto script = rig.add(LIFECYCLE_SCRIPT_ID, f);
    ScriptPlayer parent;
    parent.base_matrix[3] = {1, 2, 3, 1};
    parent.rate = 0.25f;
    parent.number = 7;
    // Many bits are set here so that copying the control would show. The sub-player starts with
    // only the auto-fade bit, which comes from its script, and its number is 0 and not the
    // creator's 7.
    parent.control = 0x1FF;
    const ScriptPlayer sub = new_sub_player(script, parent);
    EXPECT_EQ(sub.base_matrix, parent.base_matrix);
    EXPECT_EQ(sub.rate, 0.25f);
    EXPECT_EQ(sub.number, 0u);
    EXPECT_EQ(sub.control, CONTROL_AUTO_FADE);
    EXPECT_EQ(sub.auto_fade, 1);
    EXPECT_EQ(sub.state, STATE_PLAYING | STATE_LOOPING);
    ASSERT_EQ(sub.streams.size(), 2u);
    // Starts from a default state and sets only the key range, so any other field that creation
    // touches breaks the comparison.
    StreamState want;
    want.first_key = 4;
    want.last_key = 9;
    EXPECT_EQ(sub.streams[1], want);
}

// Commands run on stream 1 after an actor on stream 0 (the previous entity).
struct CommandRow {
    const char* name;
    std::uint8_t command;
    std::vector<std::uint32_t> params;
    // The whole list is compared, so an empty one demands that the command raises nothing.
    std::vector<ScriptEvent> events;
    // Runs after the tick for effects that are no event; rows without one leave it empty.
    std::function<void(const ScriptRig&)> check = {};
    std::uint8_t prev_role_actor = 1;  // 0: stream 0 binds nothing
};

void run_rows(const std::vector<CommandRow>& rows) {
    for (const CommandRow& row : rows) {
        SCOPED_TRACE(row.name);
        ScriptRig rig;
        // History is optional and has to exist before the tick, since the rows read it to see
        // which channel writes took place.
        rig.channels.history.emplace();
        // Channel 9 is the set channel that command 17 tests in the rows below; channel 8 is left
        // as the clear one.
        rig.channels.values[9] = 1;
        ScriptAsm first;
        // Left out, stream 0 still exists but binds nothing, so the command meets a previous
        // stream without an entity.
        if (row.prev_role_actor != 0) first.actor(1, 2);
        rig.add(LIFECYCLE_SCRIPT_ID,
                script_of(100, {first.wait(99), ScriptAsm{}.command(row.command, row.params).wait(99)}));
        rig.start(LIFECYCLE_SCRIPT_ID);
        rig.player.time = 4.0f;
        rig.tick();
        std::vector<ScriptEvent> evs = rig.events;
        EXPECT_EQ(evs, row.events);
        if (row.check) row.check(rig);
    }
}

TEST(ScriptCommands, EveryCommandRow) {
    // Parameters are often wider than what the command keeps, so that the narrowing shows: 0x105
    // gives 5 and 0x10003 gives 3. Missing ones read as 0 in command 8, while command 3 without
    // one pauses with -1. Commands 0, 20 and 255 pass on unchanged as a Command event with their
    // parameters.
    const std::vector<CommandRow> rows{
        {"3 pauses for P0 - 1", 3, {5}, {}, [](const ScriptRig& r) { EXPECT_EQ(r.player.delay, 4); }},
        {"3 with P0 = 1 does not pause", 3, {1}, {}, [](const ScriptRig& r) { EXPECT_EQ(r.player.delay, 0); }},
        {"3 without a parameter pauses for good", 3, {}, {}, [](const ScriptRig& r) { EXPECT_EQ(r.player.delay, -1); }},
        {"4", 4, {}, {{ev::HoldPlayer{}}}},
        {"5", 5, {}, {{ev::SetAiActive{0}}}},
        {"7", 7, {}, {}, [](const ScriptRig& r) { EXPECT_EQ(r.player.control, CONTROL_AI_AT_FINISH); }},
        {"8 with three parameters sends variant 0", 8, {1, 2, 3}, {{ev::SpawnGuard{0u, 1, 2, 0}}}},
        {"8", 8, {1, 2, 3, 4}, {{ev::SpawnGuard{0u, 1, 2, 4}}}},
        {"8 without a previous entity", 8, {1}, {{ev::SpawnGuard{std::nullopt, 1, 0, 0}}}, {}, 0},
        {"9", 9, {0x77}, {{ev::PlayerCommand{0x77}}}},
        {"10", 10, {}, {{ev::BreakNearby{0u}}}},
        {"11",
         11,
         {0x105},
         {},
         [](const ScriptRig& r) {
             // The flag is recorded on the player as pending and no event is raised. Without a
             // previous entity nothing is recorded.
             EXPECT_EQ(r.player.pending_flag_sets, (std::vector<std::pair<std::uint64_t, std::uint8_t>>{{0, 5}}));
         }},
        {"11 without a previous entity",
         11,
         {1},
         {},
         [](const ScriptRig& r) { EXPECT_TRUE(r.player.pending_flag_sets.empty()); },
         0},
        {"12", 12, {}, {}, [](const ScriptRig& r) { EXPECT_EQ(r.player.control, CONTROL_KEEP); }},
        {"13",
         13,
         {0x20, 0x107},
         {},
         [](const ScriptRig& r) {
             // P0 names the channel and P1 the value, of which the low byte is stored: 0x107
             // becomes 7.
             EXPECT_EQ(r.channels.values[0x20], 7);
             ASSERT_EQ(r.channels.history->size(), 1u);
             EXPECT_EQ(r.channels.history->back().script(), 1);
             EXPECT_EQ(r.channels.history->back().frame(), 100u);
             // The channel is also noted as written by a script. The row with P0 = 0 leaves both
             // this set and the history empty.
             EXPECT_EQ(r.channels.script_written, (std::set<std::uint8_t>{0x20}));
         }},
        {"13 with P0 = 0 writes nothing",
         13,
         {0, 1},
         {},
         [](const ScriptRig& r) {
             EXPECT_TRUE(r.channels.history->empty());
             EXPECT_TRUE(r.channels.script_written.empty());
         }},
        {"14", 14, {}, {}, [](const ScriptRig& r) { EXPECT_EQ(r.player.streams[1].key_flags, 1); }},
        {"15", 15, {0x10003}, {{ev::AttachEntity{1, 0, 3}}}},
        {"15 without a previous entity", 15, {1}, {}, {}, 0},
        {"16", 16, {}, {}, [](const ScriptRig& r) { EXPECT_EQ(r.player.control, CONTROL_NO_CAMERA); }},
        {"17 set channel writes P1",
         17,
         {9, 0x30, 0x31, 0x104},
         {},
         [](const ScriptRig& r) {
             // Channel 9 is set, so the first target, 0x30, takes P3, whose low byte is 4. The
             // other target must stay untouched.
             EXPECT_EQ(r.channels.values[0x30], 4);
             EXPECT_EQ(r.channels.values[0x31], 0);
             EXPECT_EQ(r.channels.history->back().script(), 1);
             EXPECT_EQ(r.channels.script_written, (std::set<std::uint8_t>{0x30}));
         }},
        {"17 clear channel writes P2 with 0",
         17,
         {8, 0x30, 0x31},
         {},
         [](const ScriptRig& r) {
             // Channel 8 is clear, so the second target is written. P3 is missing and counts as 0,
             // and only the history can show that a 0 was written over a 0.
             EXPECT_EQ(r.channels.history->size(), 1u);
             EXPECT_EQ(r.channels.history->back().channel(), 0x31);
             EXPECT_EQ(r.channels.history->back().value(), 0);
         }},
        {"17 channel beyond the list takes the clear branch",
         17,
         {0x1000, 0x30, 0x31, 1},
         {},
         [](const ScriptRig& r) { EXPECT_EQ(r.channels.values[0x31], 1); }},
        {"17 set channel with one parameter does nothing",
         17,
         {9},
         {},
         [](const ScriptRig& r) { EXPECT_TRUE(r.channels.history->empty()); }},
        {"17 clear channel with two parameters does nothing",
         17,
         {8, 0x30},
         {},
         [](const ScriptRig& r) { EXPECT_TRUE(r.channels.history->empty()); }},
        {"17 zero target writes nothing",
         17,
         {9, 0, 5, 1},
         {},
         [](const ScriptRig& r) {
             // The tested channel is set, so the target is P1, which is 0. The nonzero P2 must not
             // be used in its place.
             EXPECT_TRUE(r.channels.history->empty());
             EXPECT_TRUE(r.channels.script_written.empty());
         }},
        {"18", 18, {0x07000003}, {{ev::LoadLevel{0x07000003}}}},
        {"19", 19, {}, {}, [](const ScriptRig& r) { EXPECT_EQ(r.player.auto_fade, 1); }},
        {"0 is handed on", 0, {1, 2}, {{ev::Command{{1, 2}, 0}}}},
        {"20 is handed on", 20, {}, {{ev::Command{{}, 20}}}},
        {"255 is handed on", 255, {3}, {{ev::Command{{3}, 255}}}},
    };
    run_rows(rows);
}

// Command 6 asks for the player to be freed at its finish and stores the matrix of the previous
// stream's entity, if there is one. The mode is the low byte of its parameter, so 0x102 gives 2.
TEST(ScriptCommands, SnapshotTakesThePreviousEntitysMatrix) {
    struct Row {
        const char* name;
        std::uint8_t kind;
        bool tagged;
    };
    for (const Row row : {Row{"actor", 0, true}, Row{"animated object", 1, true}, Row{"none", 0xFF, false}}) {
        SCOPED_TRACE(row.name);
        ScriptRig rig;
        ScriptAsm first;
        if (row.kind == 0) first.actor(1, 2);
        if (row.kind == 1) first.anim(1, 2, 0);
        rig.world.matrices[1] = IDENTITY_MATRIX;
        // A recognisable translation: an animated object's matrix comes from the world, and the 5
        // read back below proves it arrived.
        rig.world.matrices[1][3] = {5, 6, 7, 1};
        rig.add(LIFECYCLE_SCRIPT_ID,
                script_of(100, {first.wait(99), ScriptAsm{}.wait(1).command(6, {0x102}).wait(99)}));
        rig.start(LIFECYCLE_SCRIPT_ID);
        // Two ticks are needed, because the command waits one frame and runs only after stream 0
        // has bound its entity.
        rig.tick();
        rig.tick();
        EXPECT_EQ(rig.player.control, CONTROL_FREE_AT_FINISH);
        EXPECT_EQ(rig.player.mode, 2);
        EXPECT_EQ(rig.player.free_event.has_value(), row.tagged);
        if (row.kind == 1) {
            EXPECT_EQ((*rig.player.free_event)[3][0], 5.0f);
        }
    }
    // On stream 0 there is no previous stream.
    ScriptRig rig;
    rig.add(LIFECYCLE_SCRIPT_ID, script_of(100, {ScriptAsm{}.command(6)}));
    rig.start(LIFECYCLE_SCRIPT_ID);
    // Stored beforehand so that the check can tell clearing from never setting: a command 6 that
    // finds no entity removes an older matrix. With no parameter the mode is 0.
    rig.player.free_event = IDENTITY_MATRIX;
    rig.tick();
    EXPECT_FALSE(rig.player.free_event);
    EXPECT_EQ(rig.player.mode, 0);
}

TEST(ScriptCommands, PauseIsIgnoredOnceTheSkipStarted) {
    ScriptRig rig;
    rig.add(LIFECYCLE_SCRIPT_ID, script_of(100, {ScriptAsm{}.command(3, {5})}));
    rig.start(LIFECYCLE_SCRIPT_ID);
    // Without the skip the same command and parameter would set a delay of 4, as in the table of
    // commands.
    rig.player.skip = SKIP_STARTED;
    rig.tick();
    EXPECT_EQ(rig.player.delay, 0);
}

}  // namespace
}  // namespace gw::script
