#include "game/tick/script_events_run.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "game/tick/tick.hpp"

namespace gw {
namespace {

using script::ScriptEvent;
using script::ScriptEvents;
namespace ev = script::ev;

// The position goes in the matrix's fourth row, where the sound, break and spawn tests expect it
// to be read. The fixed id 0x77 lets the attach test recognise the copied entity.
script::ScriptEntity actor_at(Vec3 p, std::uint8_t type = 0, std::vector<std::uint32_t> parts = {}) {
    script::ActorEntity a;
    a.type = type;
    a.id = 0x77;
    a.matrix[3] = {p.x, p.y, p.z, 1.0f};
    a.part_ids = std::move(parts);
    return {a};
}

// A guard set-up that builds a plain guard and draws twice, as a construction would.
struct CountingSetup : ai::GuardSetup {
    // Staying at 0 shows that a spawn was turned down before the set-up was asked for a guard.
    int built = 0;
    std::optional<ai::ScriptGuardRequest> last;
    std::optional<ai::Drone> construct_guard(const ai::TickRefs&, Rng& rng, const ai::ScriptGuardRequest& r) override {
        ++built;
        last = r;
        rng.step();
        rng.step();
        ai::Drone g;
        // Both values are placeholders that the spawn has to overwrite; the spawn test expects
        // index 2 and tick 33 instead of 0 and 999.
        g.self_index = 0;
        g.spawn_tick = 999;
        return g;
    }
};

struct RunRig {
    ai::Drones d;
    ai::TickRefs refs;
    void run(std::vector<ScriptEvent> events) {
        // Events join the end of the queue in the order given, then a single run handles them.
        // Tests that need state from an earlier event can therefore use one call or several.
        for (auto& e : events) d.script_events.push_back(std::move(e));
        ScriptEvents::run(d, refs);
    }
};

TEST(ScriptEvents, KeepsOneRegistryEntryPerScriptStream) {
    RunRig rig;
    rig.d.script_scene.entities.push_back(actor_at({1, 2, 3}));
    // The first and third events share script 5 and stream 1, so the third replaces the first's
    // entry and lands behind script 6. Its voice is 3 because voices are numbered from one, while
    // the `voices` list is indexed from zero.
    rig.run(
        {{ev::ScriptSound{0, 5, 1, 100}}, {ev::ScriptSound{std::nullopt, 6, 0, 300}}, {ev::ScriptSound{0, 5, 1, 200}}});
    ASSERT_EQ(rig.d.script_sounds.size(), 2u);
    EXPECT_EQ(rig.d.script_sounds[0].script_id, 6u);
    EXPECT_EQ(rig.d.script_sounds[1].voice, 3u);  // the second sound of the pair
    EXPECT_EQ(rig.d.script_sounds[1].entity_present, 1u);
    // Stopping the stream removes its registry entry but leaves its voice in the list, marked as
    // stopping. Voice 0, the replaced sound of the same stream, is untouched.
    rig.run({{ev::StopScriptSounds{5, 1}}});
    ASSERT_EQ(rig.d.script_sounds.size(), 1u);
    EXPECT_EQ(rig.d.sound_events.voices[2]->phase, objects::VoicePhase::Stopping);
    EXPECT_EQ(rig.d.sound_events.voices[0]->phase, objects::VoicePhase::Queued);
    EXPECT_EQ(rig.d.sound_events.voices[1]->phase, objects::VoicePhase::Queued);
}

TEST(ScriptEvents, RecordsHeardSoundsByTheTable) {
    RunRig rig;
    const std::vector<ai::SoundRow> table = {{0, 1.0f, 2.0f, 3.0f, 0, 0}, {0, 4.0f, 5.0f, 6.0f, 1, 0}};
    rig.d.script_scene.entities.push_back(actor_at({1, 2, 3}));
    rig.d.script_scene.entities.push_back({script::AnimEntity{}});  // no parts: no position
    rig.run({{ev::ScriptSound{0, 1, 0, 0x100000}}});                // row 0 by the low 20 bits
    rig.run({{ev::ScriptSound{1, 1, 0, 0}}});                       // without a table: nothing heard
    rig.refs.sounds = &table;
    // Three of the four script sounds in this test share script 1 and stream 0, though their
    // entities differ, and replace one another; script 2 adds the second registry entry.
    rig.run({{ev::ScriptSound{0, 1, 0, 1}}, {ev::CueSound{0, 9}}, {ev::ScriptSound{1, 2, 0, 0}}});
    ASSERT_EQ(rig.d.noises.size(), 1u);  // row 1 is never heard
    EXPECT_EQ(rig.d.noises[0].sound, 9u);
    EXPECT_EQ(rig.d.noises[0].inner, 10.0f);
    EXPECT_EQ(rig.d.noises[0].outer, 20.0f);
    EXPECT_EQ(rig.d.noises[0].level, 0.0f);
    EXPECT_EQ(rig.d.script_sounds.size(), 2u);  // the partless object's sound is still registered
    EXPECT_FALSE(rig.d.sound_events.voices.back()->positional);
}

TEST(ScriptEvents, DrawsExactlyAsEachEventSays) {
    struct Row {
        const char* name;
        script::ScriptEntity nearby;
        ScriptEvent event;
        std::uint64_t draws;
        std::optional<std::uint32_t> sound;
    };
    // The scene puts the acting entity at index 0, the row's entity at 1 and a free one at 2. A
    // break reaches 0.5 but not 1.0, and needs type 32.
    const Row rows[] = {
        {"cue without entity", actor_at({50, 0, 0}), {ev::CueSound{std::nullopt, 5}}, 1, 5},
        {"break glass", actor_at({0.5f, 0, 0}, 32, {2, 7}), {ev::BreakNearby{0}}, 0, 46},
        {"break other", actor_at({0.5f, 0, 0}, 32, {3}), {ev::BreakNearby{0}}, 1, std::nullopt},
        {"break too far", actor_at({1.0f, 0, 0}, 32, {3}), {ev::BreakNearby{0}}, 0, std::nullopt},
        {"break wrong type", actor_at({0.5f, 0, 0}, 31, {3}), {ev::BreakNearby{0}}, 0, std::nullopt},
        {"spawn from a free slot", actor_at({50, 0, 0}), {ev::SpawnGuard{2, 1, 2, 3}}, 0, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        RunRig rig;
        CountingSetup setup;
        rig.refs.setup = &setup;
        rig.d.rng = Rng::for_level(7);
        rig.d.script_scene.entities = {actor_at({0, 0, 0}), row.nearby, {script::FreeEntity{}}};
        rig.run({row.event});
        EXPECT_EQ(rig.d.rng.draws, row.draws);
        EXPECT_EQ(setup.built, 0);
        // A row without a sound is not checked for silence: "break other" does draw a sound, and
        // which one is tested after the loop.
        if (row.sound) {
            ASSERT_FALSE(rig.d.sound_events.voices.empty());
            EXPECT_EQ(rig.d.sound_events.voices.back()->id, *row.sound);
        }
    }
    // The draw decides between the two breaking sounds by the generator's low half.
    RunRig rig;
    // The copy is stepped once ahead of the run to predict the single draw. The threshold 26870
    // out of 65536 gives 1522 about 41 percent of the time.
    rig.d.rng = Rng::for_level(7);
    Rng copy = rig.d.rng;
    copy.step();
    rig.d.script_scene.entities = {actor_at({0, 0, 0}), actor_at({0.5f, 0, 0}, 32, {})};
    rig.run({{ev::BreakNearby{0}}});
    EXPECT_EQ(rig.d.sound_events.voices.back()->id, (copy.b & 0xFFFF) < 26870 ? 1522u : 1523u);
    // The broken entity is freed in place, so the indices of the others stay valid.
    EXPECT_EQ(rig.d.script_scene.entities[1].kind(), script::ScriptEntity::FREE);
}

TEST(ScriptEvents, TogglesTheStrideFoot) {
    struct Row {
        std::vector<std::uint8_t> codes;
        std::uint8_t before, after;
    };
    // Four codes turn 0 into 1, so the foot does not switch once per code, which would bring it
    // back to 0. An empty list changes nothing, and a 9 ahead of the 0 undoes the result that 0
    // gives alone.
    const Row rows[] = {{{0, 0, 4, 7}, 0, 1}, {{0}, 0, 1}, {{0}, 1, 0}, {{}, 1, 1}, {{4}, 1, 0}, {{9, 0}, 0, 0}};
    for (const Row& row : rows) {
        RunRig rig;
        rig.d.stride_foot = row.before;
        rig.run({{ev::Footsteps{std::nullopt, row.codes}}});
        EXPECT_EQ(rig.d.stride_foot, row.after);
    }
}

TEST(ScriptEvents, StartsFades) {
    struct Row {
        float frames;
        float level, rate;
    };
    // Negative frames start at level 1 and fall, positive ones start at 0 and rise. Zero frames
    // must give rate 0 instead of a division by zero.
    const Row rows[] = {{-30.0f, 1.0f, 1.0f / -30.0f}, {30.0f, 0.0f, 1.0f / 30.0f}, {0.0f, 0.0f, 0.0f}};
    for (const Row& row : rows) {
        RunRig rig;
        rig.run({{ev::Fade{row.frames, 1, 0}}});
        EXPECT_EQ(rig.d.script_fade, (ai::ScriptFade{1, row.level, row.rate, 0, 1}));
        EXPECT_EQ(rig.d.fade_dir, 0);
    }
    RunRig rig;
    rig.run({{ev::Fade{30.0f, 1, 1}}});  // held, direction flag 1
    // The second field is the one compared: it is 1 here as in the held fade, so this event is
    // dropped although its last field differs. The next event has 0 there and takes over, starting
    // at level 1 because its frames are negative.
    rig.run({{ev::Fade{-10.0f, 1, 0}}});
    EXPECT_EQ(rig.d.script_fade.rate, 1.0f / 30.0f);  // same flag while held: ignored
    rig.run({{ev::Fade{-10.0f, 0, 0}}});
    EXPECT_EQ(rig.d.script_fade.level, 1.0f);  // the other flag replaces it
    EXPECT_EQ(rig.d.fade_dir, 1);
}

TEST(ScriptEvents, TimesLinesAndCutsThemAtASkip) {
    RunRig rig;
    rig.d.line_mode = 1;
    rig.d.frame = 100;
    rig.d.timed_lines = {{1, 80, 120}};
    rig.run({{ev::Line{2, 50}}});
    EXPECT_EQ(rig.d.timed_lines.back(), (ai::TimedLine{2, 120, 170}));
    rig.d.timed_lines.push_back({3, 170, 220});
    rig.d.frame = 150;
    rig.run({{ev::BeginSkip{}}});
    EXPECT_EQ(rig.d.timed_lines, (std::vector<ai::TimedLine>{{1, 80, 120}, {2, 120, 150}}));
    EXPECT_TRUE(rig.d.line_requests.empty());
    EXPECT_EQ(rig.d.skip_started, 1);
    // Mode 2 passes the line on as a request without timing it; mode 0 drops it.
    for (const std::uint8_t mode : {std::uint8_t{2}, std::uint8_t{0}}) {
        RunRig r;
        r.d.line_mode = mode;
        r.run({{ev::Line{2, 50}}});
        EXPECT_EQ(r.d.line_requests.size(), mode == 2 ? 1u : 0u);
        EXPECT_TRUE(r.d.timed_lines.empty());
    }
}

TEST(ScriptEvents, KeepsTheFirstLevelChangeAndTheSimpleFlags) {
    RunRig rig;
    // All nine events go through one run, so their order counts: the first level change wins over
    // the second. The skip script is the first argument of command 0x40, as the other command
    // carries none.
    rig.run({{ev::LoadLevel{0x7000005}},
             {ev::LoadLevel{0x7000006}},
             {ev::Command{{0x6000123, 4}, 0x40}},
             {ev::Command{{}, 0x41}},
             {ev::ScriptCamera{0x600001, 1}},
             {ev::ScriptCamera{0x600002, 0}},
             {ev::HoldPlayer{}},
             {ev::PlayerCommand{3}},
             {ev::SoundSpan{4, 5}}});
    EXPECT_EQ(rig.d.level_change.raised, 1u);
    EXPECT_EQ(rig.d.level_change.next_level, 0x7000005u);
    EXPECT_EQ(rig.d.exit_flag, 1u);
    EXPECT_EQ(rig.d.skip_script, 0x6000123u);
    EXPECT_EQ(rig.d.scripts_started, 1u);
    EXPECT_EQ(rig.d.camera_on_script, 0x600001u);
    EXPECT_EQ(rig.d.camera_off_script, 0x600002u);
    EXPECT_EQ(rig.d.camera_flags, (std::array<std::uint8_t, 2>{0, 0}));
    EXPECT_EQ(rig.d.player_held, 1);
    // Holding the player and the player command each queue an event besides any flag they set.
    EXPECT_EQ(rig.d.player_events.size(), 2u);
    ASSERT_EQ(rig.d.sound_events.commands.size(), 1u);
    EXPECT_EQ(rig.d.sound_events.commands[0].kind, objects::SoundCommand::Kind::Span);
    rig.run({{ev::FreePlayer{std::nullopt, 0}}});
    EXPECT_EQ(rig.d.player_held, 0);
    EXPECT_EQ(rig.d.player_events.back().tag(), 0u);
}

TEST(ScriptEvents, SwitchesTheGuardsOnAndOff) {
    RunRig rig;
    rig.d.frame = 42;
    rig.d.guards.resize(4);
    // The guards start alike, then three get one difference each: state 1, dead, or out of play.
    // Guard 0 is left as the one that may wake, and waking resets its tick count from 9.
    for (ai::Drone& g : rig.d.guards) {
        g.in_play = 1;
        g.active_ticks = 9;
    }
    rig.d.guards[1].state = 1;
    rig.d.guards[2].dead = 1;
    rig.d.guards[3].in_play = 0;
    rig.run({{ev::SetAiActive{1}}});
    EXPECT_EQ(rig.d.ai_on_frame, 42u);
    const std::uint8_t awake[] = {1, 0, 0, 0};
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(rig.d.guards[i].awake, awake[i]) << i;
    EXPECT_EQ(rig.d.guards[0].active_ticks, 0u);
    rig.run({{ev::SetAiActive{0}}});
    EXPECT_EQ(rig.d.ai_active, 0);
    EXPECT_EQ(rig.d.guards[0].awake, 0);
}

TEST(ScriptEvents, AttachesEntitiesOnlyToValidSlots) {
    RunRig rig;
    // The script object, the helicopter and the gun case all answer to key 7, so one attach event
    // can fill a slot in more than one of them.
    rig.d.script_scene.entities = {actor_at({0, 0, 0}), {script::FreeEntity{}}};
    rig.d.script_objects.objects.resize(1);
    rig.d.script_objects.objects[0].placement = 7;
    rig.d.copters.resize(1);
    rig.d.copters[0].placement = 7;
    rig.d.turrets.emplace_back().owner = 7;
    // Gives each kind of holder its own decimal digit: 1 per script object slot, 10 per helicopter
    // slot, 100 per case slot. A total of 120 thus means two helicopter slots and one case slot.
    auto untouched = [&] {
        int filled = 0;
        for (const auto& b : rig.d.script_objects.objects[0].blocks)
            for (const auto& s : b.slots) filled += s ? 1 : 0;
        for (const auto& s : rig.d.copters[0].slots) filled += s ? 10 : 0;
        for (const std::uint32_t s : rig.d.turrets[0].entity_slots) filled += s != 0 ? 100 : 0;
        return filled;
    };
    // Slot 9 is past every list; slot 4 names a free entity (cases take no slot 4);
    // other keys match nothing.
    rig.run({{ev::AttachEntity{7, 0, 9}}, {ev::AttachEntity{7, 1, 4}}, {ev::AttachEntity{8, 0, 0}}});
    EXPECT_EQ(untouched(), 0);
    rig.run({{ev::AttachEntity{7, 0, 3}}});  // a helicopter slot, no case slot
    EXPECT_EQ(untouched(), 10);
    // A case stores the entity index plus one, with 0 for an empty slot, as the last check shows.
    // In 32 bits the all-ones index plus one wraps to 0.
    rig.run({{ev::AttachEntity{7, 0xFFFFFFFFull, 2}}});  // a case refuses the all-ones index
    EXPECT_EQ(untouched(), 10);
    rig.run({{ev::AttachEntity{7, 0, 2}}});  // helicopter and case, no kind-0x31 object
    EXPECT_EQ(untouched(), 120);
    // The same attachment is sent twice on purpose. For the script object the slot number picks
    // the block, and the entity goes to that block's first place; the repeat must not take the
    // second.
    rig.run({{ev::AttachEntity{7, 0, 1}}, {ev::AttachEntity{7, 0, 1}}});
    EXPECT_EQ(rig.d.script_objects.objects[0].blocks[1].slots[0], 0u);
    EXPECT_FALSE(rig.d.script_objects.objects[0].blocks[1].slots[1]);  // no duplicate
    ASSERT_TRUE(rig.d.copters[0].slots[1]);
    EXPECT_EQ((*rig.d.copters[0].slots[1])[0], 1);
    // The helicopter's slot holds the entity as bytes; byte 16 is the id that `actor_at` gives.
    EXPECT_EQ((*rig.d.copters[0].slots[1])[16], 0x77);
    EXPECT_EQ(rig.d.turrets[0].entity_slots, (std::array<std::uint32_t, 3>{0, 1, 1}));
}

TEST(ScriptEvents, SpawnsAGuardThatWaitsOutItsTick) {
    RunRig rig;
    CountingSetup setup;
    rig.refs.setup = &setup;
    rig.d.frame = 33;
    // With two guards present the new one is appended at index 2, which its id, its own index and
    // the list of script guards must all agree on. The serial goes from 4 to 5 and becomes its
    // spawn order.
    rig.d.guards.resize(2);
    rig.d.spawn_serial = 4;
    rig.d.stats_mode = 1;
    rig.d.script_scene.entities = {actor_at({1, 2, 3})};
    rig.run({{ev::SpawnGuard{0, 0x5000001, 0x6000010, 2}}});
    ASSERT_EQ(setup.built, 1);
    EXPECT_EQ(setup.last->position, (Vec3{1, 2, 3}));
    EXPECT_EQ(setup.last->variant, 2u);
    ASSERT_EQ(rig.d.guards.size(), 3u);
    const ai::Drone& g = rig.d.guards[2];
    EXPECT_EQ(g.state, 4);
    EXPECT_EQ(g.in_play, 1);
    EXPECT_EQ(g.awake, 1);
    EXPECT_EQ(g.spawn_order, 5u);
    EXPECT_EQ(g.spawn_tick, 33u);
    EXPECT_EQ(g.id, 2u);
    EXPECT_EQ(g.walk_variant, 2u);
    EXPECT_EQ(g.self_index, 2u);
    EXPECT_EQ(rig.d.script_guards, (std::vector<std::uint64_t>{2}));
    EXPECT_EQ(rig.d.statistics.guards_in_level, 1u);
    // In mode 1 the spawn was added to the level's guard count; in mode 2 the count has to stay at
    // 1.
    rig.d.stats_mode = 2;
    rig.run({{ev::SpawnGuard{0, 1, 1, 1}}});
    EXPECT_EQ(rig.d.statistics.guards_in_level, 1u);
}

TEST(ScriptEvents, EventsRaisedDuringARunWaitForTheNext) {
    RunRig rig;
    rig.run({{ev::HoldPlayer{}}});
    EXPECT_TRUE(rig.d.script_events.empty());
    // A second run on the emptied queue must not replay the hold, so the player event count stays
    // at 1.
    ScriptEvents::run(rig.d, rig.refs);  // nothing produced: stays empty
    EXPECT_TRUE(rig.d.script_events.empty());
    EXPECT_EQ(rig.d.player_events.size(), 1u);
}

}  // namespace
}  // namespace gw
