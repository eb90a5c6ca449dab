/*
 * Exercises the life of script instances and scripted actors held in Drones: starting, running and
 * closing them, and where the events they raise end up. A recording runner takes the place of a
 * real script player, raising events queued by the test and logging each call as text. The
 * functions under test take those events and either append them to script_events, turn them into
 * positions or drop them. Tests therefore compare two things, the state left in Drones and the
 * exact call log, where a missing entry proves that the runner was not reached. An instance has to
 * be started before it can be run or closed, and its index in script_instances serves as its
 * handle.
 */
#include "game/tick/nis_scripts.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "game/tick/tick.hpp"
#include "game/tick/nis_script_host.hpp"

namespace gw {
namespace {

using objects::NisScripts;
using script::ActorEntity;
using script::ScriptEvent;
namespace ev = script::ev;

// Fixture registers a script under KEY only, so OTHER serves as the unknown key. For actors it is
// merely the second script id.
constexpr std::uint32_t KEY = 0x6000500, OTHER = 0x6000501;

// Row 3 holds the translation, so moved(1, 2, 3) on an object shows up as the position {1, 2, 3}
// when an event names that object.
Mat4 moved(float x, float y, float z) {
    Mat4 m = script::IDENTITY_MATRIX;
    m[3][0] = x;
    m[3][1] = y;
    m[3][2] = z;
    return m;
}

// Raises what the test queues for each step and records every call; the
// payload-carrying events (footsteps, commands) check that the routing moves
// and frees their buffers cleanly under the sanitizers.
class RecordingRunner final : public script::ScriptRunner {
public:
    std::vector<std::vector<ScriptEvent>> steps;  // one batch per run, in turn
    std::vector<ScriptEvent> closing;
    std::vector<ScriptEvent> on_start;
    std::vector<std::string> calls;

    // The status is logged before it is raised, so a first run logs "run status 0" and leaves 1
    // behind, which host.arrived() then reports. Events are moved out of the batch, so a batch can
    // be raised only once; when the batches run out, a run raises nothing.
    void run(script::ScriptInstance& instance, const script::ScriptContext& cx,
             std::vector<ScriptEvent>& produced) override {
        calls.push_back(fmt::format("run status {} frame {}", instance.status, cx.frame));
        if (next_ < steps.size())
            for (ScriptEvent& e : steps[next_++]) produced.push_back(std::move(e));
        instance.status += 1;
    }
    // Copies the events rather than moving them, so the same closing batch is raised at each
    // close. The logged flags show that the instance still has its contents when the runner is
    // called.
    void close(script::ScriptInstance& instance, script::ScriptScene&, std::vector<ScriptEvent>& produced) override {
        calls.push_back(fmt::format("close flags {}", instance.flags));
        for (const ScriptEvent& e : closing) produced.push_back(e);
    }
    // The same on_start batch is raised for each actor started, so two starts queue two copies.
    void start(script::ScriptObject& actor, const script::ScriptTable&, script::ScriptScene&, Channels&,
               script::WorldAccess&, std::uint32_t now, std::vector<ScriptEvent>& produced) override {
        calls.push_back(fmt::format("start {} at {}", actor.placement, now));
        for (const ScriptEvent& e : on_start) produced.push_back(e);
    }

private:
    // Counts batches over the whole runner, not per instance: two instances sharing a runner would
    // draw from the same sequence.
    std::size_t next_ = 0;
};

// One registered script with three streams; a started player is expected to have the same number.
struct Fixture {
    ai::Drones d;
    RecordingRunner runner;
    ai::WorldAccess& world = ai::WorldAccess::neutral();

    Fixture() {
        NisScript s;
        s.id = KEY;
        s.flag = true;
        s.streams.resize(3);
        d.nis_scripts.scripts.entries[KEY] = std::make_shared<const NisScript>(s);
    }
};

// The part goes into the stream field, which object_matrix compares along with the id.
script::ScriptEntity object(std::uint8_t type, std::uint32_t id, const Mat4& m, std::uint8_t part = 0) {
    ActorEntity a;
    a.type = type;
    a.id = id;
    a.matrix = m;
    a.stream = part;
    return {a};
}

ScriptEvent footsteps(std::uint8_t code) { return {ev::Footsteps{std::nullopt, {code, code, code}}}; }
ScriptEvent command(std::uint32_t value) { return {ev::Command{{value, value + 1}, 8}}; }
// The entity is an index into the scene's entity list, not an object id: names(0) finds the object
// whose id is 11 in the run test below.
ScriptEvent names(std::uint64_t entity) { return {ev::AttachEntity{0, entity, 0}}; }

TEST(NisScriptsInstances, StartOnlyKnownKeysAndBuildTheInstance) {
    Fixture f;
    // A failed start reports index 0, which is also a valid index, so callers must look at the
    // bool first.
    EXPECT_EQ(NisScripts::start_instance(f.d, OTHER, moved(1, 2, 3), 0), std::make_pair(false, std::uint64_t{0}));
    EXPECT_TRUE(f.d.script_instances.empty());

    const Mat4 owner = moved(4, 5, 6);
    EXPECT_EQ(NisScripts::start_instance(f.d, KEY, owner, 0), std::make_pair(true, std::uint64_t{0}));
    // The last argument of 1 adds bit 8 to the started bit 1, giving the flags 9 checked below.
    EXPECT_EQ(NisScripts::start_instance(f.d, KEY, owner, 1), std::make_pair(true, std::uint64_t{1}));
    const script::ScriptInstance& a = f.d.script_instances[0];
    ASSERT_TRUE(a.player.has_value());
    EXPECT_EQ(a.player->streams.size(), 3u);
    EXPECT_EQ(a.player->base_matrix, owner);
    EXPECT_EQ(a.player->rate, 1.0f);
    EXPECT_EQ(a.status, 0u);
    EXPECT_EQ(a.header, 1u);
    EXPECT_EQ(a.header_wide, 64u);
    EXPECT_EQ(a.flags, 1u);
    EXPECT_EQ(f.d.script_instances[1].flags, 9u);  // persistent

    // Without any registered scripts even KEY is unknown.
    ai::Drones empty;
    EXPECT_FALSE(NisScripts::start_instance(empty, KEY, owner, 0).first);
}

TEST(NisScriptsInstances, RunRoutesNamedObjectsToPositionsAndTheRestToTheEvents) {
    Fixture f;
    std::vector<script::ScriptEntity>& objects = f.d.script_scene.entities;
    objects.push_back(object(0xF0, 11, moved(1, 2, 3)));
    objects.push_back({script::AnimEntity{}});  // not an object record
    objects.push_back(object(0xEA, 12, moved(7, 8, 9)));
    f.d.script_events.push_back(command(1));  // already queued: kept in front

    // Of the four naming events, index 0 and index 2 give positions. Index 1 is an AnimEntity and
    // 99 lies past the three entities, so both vanish without a position or a queued event. The
    // other two events keep their order behind command(1).
    std::vector<ScriptEvent> step;
    step.push_back(footsteps(4));
    step.push_back(names(0));
    step.push_back(names(1));
    step.push_back(names(99));
    step.push_back(command(20));
    step.push_back(names(2));
    f.runner.steps.push_back(std::move(step));
    ASSERT_TRUE(NisScripts::start_instance(f.d, KEY, script::IDENTITY_MATRIX, 0).first);

    const std::vector<Vec3> positions = NisScripts::run_instance(f.d, 0, f.world, 77, &f.runner);
    EXPECT_EQ(positions, (std::vector<Vec3>{{1, 2, 3}, {7, 8, 9}}));
    ASSERT_EQ(f.d.script_events.size(), 3u);
    EXPECT_EQ(f.d.script_events[0], command(1));
    EXPECT_EQ(f.d.script_events[1], footsteps(4));
    EXPECT_EQ(f.d.script_events[2], command(20));
    EXPECT_EQ(f.runner.calls, (std::vector<std::string>{"run status 0 frame 77"}));

    // An index beyond the list runs nothing.
    EXPECT_TRUE(NisScripts::run_instance(f.d, 1, f.world, 78, &f.runner).empty());
    EXPECT_EQ(f.runner.calls.size(), 1u);
}

TEST(NisScriptsInstances, StoppedSlotsStayEmptyAndAreNeverReused) {
    Fixture f;
    f.runner.closing.push_back(footsteps(2));
    f.runner.closing.push_back(names(0));
    f.runner.closing.push_back(command(5));
    // The host wraps the same Drones, so its handles are indices into f.d.script_instances and the
    // test can check both sides.
    script::NisScriptHost host(f.d, f.world, &f.runner);
    ASSERT_EQ(host.spawn(KEY, script::IDENTITY_MATRIX), std::optional<std::uint64_t>{0});
    EXPECT_EQ(host.spawn(OTHER, script::IDENTITY_MATRIX), std::nullopt);
    EXPECT_TRUE(host.playing(0));
    host.run(0, f.d.channels, 0);
    EXPECT_EQ(host.arrived(0), 1u);

    host.release(0);
    EXPECT_TRUE(f.d.script_instances[0].empty());
    EXPECT_FALSE(host.playing(0));
    EXPECT_EQ(host.arrived(0), 0u);
    EXPECT_EQ(host.progress(0), std::nullopt);
    // The closing step's events are kept, without the kind-15 ones.
    EXPECT_EQ(f.d.script_events, (std::vector<ScriptEvent>{footsteps(2), command(5)}));

    // A second stop, a run of the empty slot and a stop beyond the list do nothing.
    host.release(0);
    host.release(5);
    host.run(0, f.d.channels, 0);
    // One run and one close are logged: the repeated release, the release of 5 and the run of the
    // emptied slot never reached the runner.
    EXPECT_EQ(f.runner.calls, (std::vector<std::string>{"run status 0 frame 0", "close flags 1"}));

    // The new instance gets index 1 although slot 0 is empty, so an old handle 0 cannot come to
    // mean another script.
    EXPECT_EQ(host.spawn(KEY, script::IDENTITY_MATRIX), std::optional<std::uint64_t>{1});
    EXPECT_EQ(f.d.script_instances.size(), 2u);
}

TEST(NisScriptsInstances, RunsWhileStartedAndNotFinishedUnlessPersistent) {
    struct Row {
        std::uint8_t flags;
        bool runs;
    };
    // Bit 1 is started, 2 finished and 8 persistent. Persistence outweighs finished (1 | 2 | 8
    // runs) but does not replace started (8 alone does not run).
    const Row rows[] = {{0, false}, {1, true}, {1 | 2, false}, {1 | 2 | 8, true}, {8, false}, {1 | 8, true}};
    Fixture f;
    script::NisScriptHost host(f.d, f.world, &f.runner);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.flags);
        const std::uint64_t h = *host.spawn(KEY, script::IDENTITY_MATRIX);
        // Flags are set by hand because a spawn alone does not produce the finished or unstarted
        // combinations.
        f.d.script_instances[h].flags = row.flags;
        EXPECT_EQ(host.playing(h), row.runs);
    }
    EXPECT_FALSE(host.playing(100));
    EXPECT_EQ(host.arrived(100), 0u);
}

script::ScriptObject actor(std::uint64_t placement, std::uint16_t state, std::uint16_t mode) {
    script::ScriptObject o;
    o.placement = placement;
    o.state = state;
    o.modes = {mode, 0};
    return o;
}

TEST(NisScriptsTick, BeginTickStartsTheSelfStartingPlayersOnceAndTakesTheSkipFlag) {
    Fixture f;
    // Arguments are placement, state and first mode. Actors 1 (state 0, mode 2) and 2 (state 6,
    // mode 8) start. Actor 3 has the right mode but state 1, actor 4 the right state but mode 1,
    // and actor 5 neither.
    f.d.scripted_objects = {actor(1, 0, 2), actor(2, 6, 8), actor(3, 1, 2), actor(4, 6, 1), actor(5, 7, 9)};
    f.d.script_events.push_back(command(9));  // last tick's: dropped
    f.runner.on_start.push_back(footsteps(1));
    f.d.nis_scripts.tick_flag = 1;

    EXPECT_EQ(NisScripts::begin_tick(f.d, f.world, 1, &f.runner), 1u);
    EXPECT_EQ(f.d.nis_scripts.tick_flag, 0u);
    EXPECT_EQ(f.d.nis_scripts.started, 1u);
    EXPECT_EQ(f.runner.calls, (std::vector<std::string>{"start 1 at 1", "start 2 at 1"}));
    EXPECT_EQ(f.d.script_events, (std::vector<ScriptEvent>{footsteps(1), footsteps(1)}));

    // Later ticks start nothing, not even a player added meanwhile.
    NisScripts::add_actor(f.d.scripted_objects, KEY, OTHER, moved(1, 1, 1), 0, {});
    // The added actor waits in state 6 with mode 8, just as actor 2 did, so only the started mark
    // set by the first call holds it back. The two footsteps of the previous tick are cleared here
    // as well.
    EXPECT_EQ(NisScripts::begin_tick(f.d, f.world, 2, &f.runner), 0u);
    EXPECT_EQ(f.runner.calls.size(), 2u);
    EXPECT_TRUE(f.d.script_events.empty());
}

TEST(NisScriptsActors, AddActorWaitsInStateSixAndHidesAMissingPart) {
    struct Row {
        std::uint16_t part;
        std::uint8_t hidden;
    };
    const std::vector<std::uint8_t> parts = {1, 1, 0, 1};  // part 2 is missing
    // Part 2 has a zero entry, while 4 and 900 lie past the four entries; both cases hide the
    // actor instead of failing.
    const Row rows[] = {{0, 0}, {1, 0}, {2, 1}, {3, 0}, {4, 1}, {900, 1}};
    std::vector<script::ScriptObject> actors;
    for (const Row& row : rows) NisScripts::add_actor(actors, KEY, OTHER, moved(1, 2, 3), row.part, parts);
    ASSERT_EQ(actors.size(), std::size(rows));
    for (std::size_t i = 0; i < actors.size(); ++i) {
        SCOPED_TRACE(rows[i].part);
        const script::ScriptObject& a = actors[i];
        EXPECT_EQ(a.hidden, rows[i].hidden);
        EXPECT_EQ(a.script_ids, (std::array<std::uint32_t, 2>{KEY, OTHER}));
        EXPECT_EQ(a.base_matrix, moved(1, 2, 3));
        EXPECT_EQ(a.matrix, moved(1, 2, 3));
        EXPECT_EQ(a.modes, (std::array<std::uint16_t, 2>{8, 8}));
        EXPECT_EQ(a.state, 6u);
        EXPECT_EQ(a.rate, 1.0f);
    }
}

TEST(NisScriptsActors, AddStartedActorDropsTheEventsAndAppends) {
    Fixture f;
    f.d.scripted_objects.push_back(actor(1, 3, 0));
    f.d.script_events.push_back(command(3));
    f.runner.on_start.push_back(footsteps(6));
    // Returns the index of the appended actor, 1 here because one is already in the list. State 6
    // with mode 2 starts at once, while state 2 below is appended without a start.
    EXPECT_EQ(NisScripts::add_started_actor(f.d, actor(8, 6, 2), f.world, 5, &f.runner), 1u);
    EXPECT_EQ(NisScripts::add_started_actor(f.d, actor(9, 2, 2), f.world, 5, &f.runner), 2u);  // not started
    EXPECT_EQ(f.runner.calls, (std::vector<std::string>{"start 8 at 5"}));
    // Both the footsteps raised by the start and command(3), queued beforehand, are gone.
    EXPECT_TRUE(f.d.script_events.empty());
    EXPECT_EQ(f.d.scripted_objects[2].placement, 9u);
}

TEST(NisScriptsActors, ObjectMatrixTakesTheLastMatchingObjectRecord) {
    const std::vector<script::ScriptEntity> objects = {
        object(0xF0, 21, moved(1, 0, 0), 2),
        object(0xF0, 21, moved(2, 0, 0), 2),  // same id and part, later: wins
        object(0xF0, 21, moved(3, 0, 0), 3),  // another part
        {script::FreeEntity{}},               // a freed slot
    };
    // Records 0 and 1 both match id 21 and part 2, and the later one supplies the matrix. Id and
    // part must both match, so part 4 or id 22 finds nothing.
    EXPECT_EQ(NisScripts::object_matrix(objects, 21, 2), moved(2, 0, 0));
    EXPECT_EQ(NisScripts::object_matrix(objects, 21, 3), moved(3, 0, 0));
    EXPECT_EQ(NisScripts::object_matrix(objects, 21, 4), std::nullopt);
    EXPECT_EQ(NisScripts::object_matrix(objects, 22, 2), std::nullopt);
    EXPECT_EQ(NisScripts::object_matrix({}, 21, 2), std::nullopt);
}

}  // namespace
}  // namespace gw
