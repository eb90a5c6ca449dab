/*
 * Checks the functions that decide which characters a frame draws, which pose an actor or guard
 * takes, and where the ledge and cut-scene cameras look from. Most tests are tables: a row names a
 * situation, a fresh Scene or Sim is built and changed for it, and one call is compared with the
 * row's expected value. The small helpers at file scope fill in just the fields the called
 * function reads, leaving the rest at their defaults. Eye positions are checked in two ways,
 * against a double-precision model written here and against points worked out by hand. Indices
 * that break the scene's own consistency are covered by death tests, which expect the process to
 * stop with a given message.
 */
#include "scene/visibility.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "game/sim/sim.hpp"
#include "scene/scene.hpp"

namespace gw::scene {
namespace {

// Stored in setup.humans. Slots below this number are judged by the sim's player slots, while slot
// 4 and up are looked for in the bots list.
constexpr std::uint64_t SLOT_MODE_BOTS = 4;  // slots 0..3 are humans in the match scenes below

// A scene with a simulation and `count` plain characters.
std::unique_ptr<Scene> scene_with(std::size_t count) {
    // The simulation is created here because nearly every row setup dereferences scene->sim
    // without testing it; a case that wants no simulation has to reset it.
    auto scene = std::make_unique<Scene>();
    scene->skinned_models.resize(count);
    scene->sim.emplace();
    return scene;
}

void set_y(SkinnedModel& m, float y) { m.transform[3][1] = y; }

// Builds one running entry of sim.cutscene_actors. Only active == 1 counts as running, so passing
// 0 or 2 makes an entry that the pose lookup must ignore.
sim::CutsceneActor actor_entry(std::uint32_t key, std::uint8_t sub, std::uint32_t character, std::uint32_t script,
                               float frame, std::uint8_t active = 1) {
    // The initialiser follows the struct's field order, not the parameter order: active comes
    // first, key and sub last. Several of these are plain integers, so a swapped pair would still
    // compile.
    return {active, character, script, frame, key, sub};
}

void make_actor(SkinnedModel& m, std::uint32_t key, std::uint8_t sub, std::uint32_t character) {
    // The binding carries a bit above the low byte, here 0x103 for sub 3, yet it must still match
    // an entry whose sub is 3. This keeps the comparison limited to the low byte.
    m.script = ActorBinding{key, 0x100u | sub};
    // The skin id is the third part of the match, next to key and sub.
    m.skin.id = character;
}

// The local body hanging from ledge 0, which runs along x through the origin.
void hang_on_ledge(sim::Sim& sim) {
    world::Ledge ledge;
    ledge.centre = {0.0f, 2.0f, 0.0f};
    ledge.half_length = 3.0f;
    ledge.kind = 0;
    sim.ledges = {ledge};
    world::Body body;
    body.position = {1.0f, 1.0f, -0.5f};
    // Action 11, a ledge mode and a bound ledge index are all needed before mounted_gun_eye gives
    // a view. The test that alters one of them at a time starts from this state.
    body.action = 11;
    body.mode = world::body_mode::LEDGE;
    body.ledge = 0;
    sim.local_slot.body = body;
}

ParkedSkin group(std::vector<std::uint64_t> characters) {
    ParkedSkin g;
    g.characters = std::move(characters);
    return g;
}

// One case for character_hidden: setup changes a fresh scene, then the character at index is asked
// about with show_all on or off, and hidden is the expected answer.
struct HiddenRow {
    std::string name;
    std::function<void(Scene&)> setup;
    std::uint64_t index = 0;
    bool show_all = false;
    bool hidden = false;
};

// The order of the rules matters as much as the rules. Several rows therefore add a second
// condition that would give the opposite answer if a later rule were reached, such as spawn_state
// 2 on a character that must still show.
TEST(CharacterHidden, TheFirstRuleThatAppliesDecides) {
    // Starts a match in which the local player has slot 1 and slots from 4 up belong to bots. It
    // replaces the whole match state, so it has to run before a row changes s.sim->mp.
    const auto match = [](Scene& s) {
        mp::MpState mp;
        mp.setup.humans = SLOT_MODE_BOTS;
        mp.local_slot = 1;
        s.sim->mp = mp;
    };
    const auto bot = [](std::uint64_t slot, std::uint8_t dead) {
        mp::MpBot b;
        b.slot = slot;
        b.dead = dead;
        return b;
    };
    const HiddenRow rows[] = {
        {"no simulation: even a held-back character shows",
         [](Scene& s) {
             // With spawn_state 2 the character would be hidden if a simulation existed, so the
             // visible result can only come from the missing one.
             s.sim.reset();
             s.skinned_models[0].spawn_state = 2;
         },
         0, false, false},
        {"held item that is not the current one",
         [](Scene& s) {
             // Each pair is an item id and a character index: item 5 is drawn by character 0, item
             // 6 by character 1. With 6 current, character 0 must hide.
             s.view_models = {{5, 0}, {6, 1}};
             s.sim->player.weapon.current = 6;
         },
         0, false, true},
        {"the current held item is left to the frame's own test",
         [](Scene& s) {
             s.view_models = {{5, 0}, {6, 1}};
             s.sim->player.weapon.current = 5;
             // This state hides a plain character, so the row also proves that the held-item rule
             // returns before spawn states are looked at.
             s.skinned_models[0].spawn_state = 2;
         },
         0, false, false},
        {"held item id without a map entry",
         [](Scene& s) {
             // No entry exists for item 9, but character 0 belongs to item 5, which is not
             // current. That alone hides it.
             s.view_models = {{5, 0}};
             s.sim->player.weapon.current = 9;
         },
         0, false, true},
        {"slot body without a match",
         [](Scene& s) {
             // Each pair is a slot and a character index, so character 0 is the body of slot 2.
             // Without match state nobody can own that slot.
             s.slot_bodies = {{2, 0}};
         },
         0, false, true},
        {"bot body whose bot is missing",
         [&](Scene& s) {
             match(s);
             s.slot_bodies = {{6, 0}};
             // Only a bot in slot 5 is listed, so the search for slot 6 finds nothing.
             s.sim->mp->bots = {bot(5, 0)};
         },
         0, false, true},
        {"dying bot stays visible",
         [&](Scene& s) {
             match(s);
             s.slot_bodies = {{6, 0}};
             s.sim->mp->bots = {bot(6, 1)};
         },
         0, false, false},
        {"live bot",
         [&](Scene& s) {
             match(s);
             s.slot_bodies = {{6, 0}};
             // The search has to pass over slot 5 and stop at the first record of slot 6. No body
             // is placed in the sim's slot 6, so a live bot shows without one, unlike a human.
             s.sim->mp->bots = {bot(5, 1), bot(6, 0), bot(6, 1)};
         },
         0, false, false},
        {"the local player's own body",
         [&](Scene& s) {
             match(s);
             s.slot_bodies = {{1, 0}};
             // The slot is occupied, which would show anyone else's body; being the local slot is
             // what hides it.
             s.sim->slots[1].body.emplace();
         },
         0, false, true},
        {"an empty human slot",
         [&](Scene& s) {
             match(s);
             s.slot_bodies = {{2, 0}};
         },
         0, false, true},
        {"an occupied human slot",
         [&](Scene& s) {
             match(s);
             s.slot_bodies = {{2, 0}};
             s.sim->slots[2].body.emplace();
         },
         0, false, false},
        {"a human slot past the sixteen",
         [&](Scene& s) {
             match(s);
             // Raising the human count to 40 makes slot 16 a human slot, although the sim has just
             // sixteen, 0 to 15. A human slot out of range simply hides the body, whereas a live
             // bot there stops the process.
             s.sim->mp->setup.humans = 40;
             s.slot_bodies = {{16, 0}};
         },
         0, false, true},
        {"the first listing of a body decides",
         [&](Scene& s) {
             match(s);
             // Both entries name character 0. Slot 2 is empty and slot 3 occupied, so going on to
             // the second entry would show the body and fail the row.
             s.slot_bodies = {{2, 0}, {3, 0}};
             s.sim->slots[3].body.emplace();
         },
         0, false, true},
        {"player body off a ledge", [](Scene& s) { s.player_body = 0; }, 0, false, true},
        {"player body hanging from a ledge",
         [](Scene& s) {
             s.player_body = 0;
             hang_on_ledge(*s.sim);
         },
         0, false, false},
        {"grouped character parked far below",
         [](Scene& s) {
             // The tested character is second in its group, so the whole group has to be searched.
             // The row also sets show-all, which must not bring a parked character back.
             s.parked_skins.push_back(group({2, 0}));
             set_y(s.skinned_models[0], -1000000.0f);
         },
         0, true, true},
        {"grouped character exactly at the parking height",
         [](Scene& s) {
             s.parked_skins.push_back(group({0}));
             // The limit is inclusive: -999000 hides and -998999 in the next row does not. Both
             // are whole numbers below 2^24 in size, so float holds them exactly and the one-unit
             // step is real.
             set_y(s.skinned_models[0], -999000.0f);
         },
         0, true, true},
        {"grouped character above the parking height falls through",
         [](Scene& s) {
             s.parked_skins.push_back(group({0}));
             set_y(s.skinned_models[0], -998999.0f);
         },
         0, false, false},
        {"parking does not apply outside the groups",
         [](Scene& s) {
             // Character 0 is at a parked height but the group lists only character 1, so its
             // height is never a reason to hide it.
             s.parked_skins.push_back(group({1}));
             set_y(s.skinned_models[0], -1000000.0f);
         },
         0, false, false},
        {"actor without its cut-scene entry, even with show-all",
         [](Scene& s) { make_actor(s.skinned_models[0], 0x07000001, 3, 0x05000010); }, 0, true, true},
        {"actor with its cut-scene entry",
         [](Scene& s) {
             make_actor(s.skinned_models[0], 0x07000001, 3, 0x05000010);
             s.skinned_models[0].spawn_state = 2;
             // All of key, sub and character agree with the binding made above, so the entry is
             // found. It then outranks spawn_state 2.
             s.sim->cutscene_actors = {actor_entry(0x07000001, 3, 0x05000010, 0x06000001, 4.0f)};
         },
         0, false, false},
        {"show-all shows a held-back character", [](Scene& s) { s.skinned_models[0].spawn_state = 2; }, 0, true, false},
        {"guard in play and awake, whatever its spawn state",
         [](Scene& s) {
             s.sim->drones.guards.resize(2);
             s.sim->drones.guards[1].in_play = 1;
             s.sim->drones.guards[1].awake = 1;
             // The position in this list is the character index and the value is the guard index,
             // so character 0 follows guard 1. Guard 0 is left out of play, and mixing up the two
             // indices would hide the character.
             s.sim->character_guards = {1};
             s.skinned_models[0].spawn_state = 2;
         },
         0, false, false},
        {"guard taken out of play",
         [](Scene& s) {
             s.sim->drones.guards.resize(1);
             // Awake but not in play; the next row is the reverse. Together they show that both
             // flags are required.
             s.sim->drones.guards[0].awake = 1;
             s.sim->character_guards = {0};
         },
         0, false, true},
        {"guard asleep",
         [](Scene& s) {
             s.sim->drones.guards.resize(1);
             s.sim->drones.guards[0].in_play = 1;
             s.sim->character_guards = {0};
         },
         0, false, true},
        {"held-back plain character", [](Scene& s) { s.skinned_models[0].spawn_state = 2; }, 0, false, true},
        {"plain character", [](Scene& s) { s.skinned_models[0].spawn_state = 1; }, 0, false, false},
    };
    for (const HiddenRow& row : rows) {
        SCOPED_TRACE(row.name);
        // Three characters are made because some rows refer to indices 1 and 2 in their groups or
        // held items. A new scene per row keeps one setup from leaking into the next.
        auto scene = scene_with(3);
        row.setup(*scene);
        ViewRecord view;
        view.show_all = row.show_all ? 1 : 0;
        EXPECT_EQ(character_hidden(*scene, row.index, view), row.hidden);
    }
}

// EXPECT_DEATH runs the call in a child process and matches the text against its error output, so
// the wording of the messages is part of what is tested.
TEST(CharacterHiddenDeathTest, BrokenSceneIndicesStopTheProcess) {
    auto live_bot = scene_with(1);
    live_bot->sim->mp.emplace();
    mp::MpBot b;
    // Slot 16 is the first one past the sixteen. The bot is alive, so its slot really is looked
    // up.
    b.slot = 16;
    live_bot->sim->mp->bots = {b};
    live_bot->slot_bodies = {{16, 0}};
    EXPECT_DEATH((void)character_hidden(*live_bot, 0, {}), "player slots");

    auto guard = scene_with(1);
    // Character 0 points to guard 3 while the guard list is empty. An index that cannot be
    // resolved is a broken scene, not a reason to hide.
    guard->sim->character_guards = {3};
    EXPECT_DEATH((void)character_hidden(*guard, 0, {}), "guards");
}

// A dying bot is answered before its slot is used as an index. Moving the slot lookup ahead of the
// dead test would stop the process here, as it does for a live bot in slot 16.
TEST(CharacterHidden, ADyingBotPastTheSixteenIsNotLookedUp) {
    auto scene = scene_with(1);
    scene->sim->mp.emplace();
    mp::MpBot b;
    b.slot = 20;
    b.dead = 1;
    scene->sim->mp->bots = {b};
    scene->slot_bodies = {{20, 0}};
    EXPECT_FALSE(character_hidden(*scene, 0, {}));
}

// The three characters are a held-back plain one, an actor with no entry and an actor with one.
// Turning browsing on changes the answer for the first alone: {true, true, false} becomes {false,
// true, false}.
TEST(FrameCharacterHidden, BrowsingShowsEverythingButActorsWithoutTheirEntry) {
    auto scene = scene_with(3);
    scene->skinned_models[0].spawn_state = 2;
    make_actor(scene->skinned_models[1], 0x07000002, 1, 0x05000001);
    make_actor(scene->skinned_models[2], 0x07000003, 1, 0x05000001);
    scene->sim->cutscene_actors = {actor_entry(0x07000003, 1, 0x05000001, 0x06000002, 1.0f)};
    struct Row {
        std::uint64_t browse;
        std::array<bool, 3> hidden;
    };
    // The low byte alone selects browsing.
    for (const Row& row :
         {Row{0, {true, true, false}}, Row{0x100, {true, true, false}}, Row{1, {false, true, false}}}) {
        SCOPED_TRACE(row.browse);
        FrameSwitches frame;
        frame.scene = scene.get();
        frame.browse = row.browse;
        for (std::uint64_t i = 0; i < 3; ++i)
            EXPECT_EQ(frame_character_hidden(frame, scene->skinned_models[i], i), row.hidden[i]) << i;
    }
    // Browsing without a simulation hides every actor.
    scene->sim.reset();
    FrameSwitches frame;
    frame.scene = scene.get();
    frame.browse = 1;
    EXPECT_TRUE(frame_character_hidden(frame, scene->skinned_models[2], 2));
    // The plain character still shows although its spawn_state is 2, so the missing simulation
    // matters to actors only.
    EXPECT_FALSE(frame_character_hidden(frame, scene->skinned_models[0], 0));
}

// The entries are ordered so that each later one fails exactly one condition. For key 7, sub 1,
// character 50, numbers 0 to 4 match by identity; 3 and 4 fail on active and 2 is skipped, which
// leaves 1 as the last.
TEST(CutsceneActorPoses, TheLastActiveMatchingEntryNotAttachedElsewhereWins) {
    sim::Sim sim;
    sim.cutscene_actors = {
        actor_entry(7, 1, 50, 100, 1.0f),     // 0: the oldest match
        actor_entry(7, 1, 50, 101, 2.0f),     // 1
        actor_entry(7, 1, 50, 102, 3.0f),     // 2: attached to another actor
        actor_entry(7, 1, 50, 103, 4.0f, 0),  // 3: inactive
        actor_entry(7, 1, 50, 104, 5.0f, 2),  // 4: not active = 1
        actor_entry(7, 2, 50, 105, 6.0f),     // 5: other sub-key
        actor_entry(8, 1, 50, 106, 7.0f),     // 6: other key
        actor_entry(7, 1, 51, 107, 8.0f),     // 7: other character
    };
    // Skips are positions in cutscene_actors. Position 99 does not exist and must have no effect.
    sim.cutscene_skips = {2, 99};
    EXPECT_EQ(cutscene_actor_poses(sim, 7, 1, 50), (ActorPose{101, 2.0f}));
    EXPECT_EQ(cutscene_actor_poses(sim, 7, 2, 50), (ActorPose{105, 6.0f}));
    EXPECT_EQ(cutscene_actor_poses(sim, 7, 1, 51), (ActorPose{107, 8.0f}));
    EXPECT_EQ(cutscene_actor_poses(sim, 9, 1, 50), std::nullopt);
    // With 0, 1 and 2 skipped, only the entries whose active is not 1 still match by identity, and
    // they must not be used as a fallback.
    sim.cutscene_skips = {0, 1, 2};
    EXPECT_EQ(cutscene_actor_poses(sim, 7, 1, 50), std::nullopt);
}

// Builds one script step. Kind 0 is a sequence step, whose values are first frame, last frame and
// sequence id; with fewer than three values it cannot be read.
SequenceRecord step(std::uint8_t kind, std::vector<std::uint16_t> values) {
    SequenceRecord r;
    r.kind = kind;
    r.values = std::move(values);
    return r;
}

// The played frame counts from 0 and steps count from 1, so work 24 is frame 25. That lies in
// 20..29, giving sequence 3, track 13 and frame 25 - 20 + 1 = 6. If no step covers the frame, the
// first readable step is used: frame 4 is before it and gives 1, frame 45 is after it and gives 45
// - 10 + 1 = 36. In the wrap row 0xFFFF + 25 + 1 is 65561, which is 25 modulo 65536.
TEST(GuardTrackFrame, PicksTheSequenceStepOfTheGuardsBaseAnimationFrame) {
    constexpr std::uint32_t SCRIPT = 0x06000040;
    constexpr std::uint8_t TRACK_MODEL = 0x21;
    struct Row {
        const char* name;
        std::vector<SequenceRecord> steps;
        std::uint32_t work = 0;  // the frame played, from 0
        std::optional<AnimSource> expected;
    };
    const std::vector<SequenceRecord> three = {step(0, {10, 19, 2}), step(0, {20, 29, 3}), step(0, {30, 39, 4})};
    const Row rows[] = {
        {"inside the second step", three, 24, AnimSource{13, 6}},
        {"at the first step's start", three, 9, AnimSource{12, 1}},
        {"before every step: the first, at frame 1", three, 3, AnimSource{12, 1}},
        {"after every step: the first, counted on", three, 44, AnimSource{12, 36}},
        {"the frame wraps at 16 bits", three, 0xFFFF + 25, AnimSource{13, 6}},
        {"a step too short to read is passed over",
         {step(0, {20, 29}), step(0, {20, 29, 3}), step(0, {10, 19, 2})},
         24,
         AnimSource{13, 6}},
        {"a short first step does not become the fallback",
         {step(0, {0, 100}), step(0, {20, 29, 3})},
         4,
         AnimSource{13, 1}},
        {"steps of other kinds are not sequences", {step(1, {20, 29, 4}), step(0, {30, 39, 2})}, 24, AnimSource{12, 1}},
        {"a sequence without a binding", {step(0, {20, 29, 9})}, 24, std::nullopt},
        {"a sequence of another model", {step(0, {20, 29, 5})}, 24, std::nullopt},
        {"no sequence step at all", {step(0, {20, 29}), step(2, {1, 2, 3})}, 24, std::nullopt},
        {"a script without steps", {}, 24, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        sim::Sim sim;
        sim.drones.guards.resize(2);
        // The second guard is set up and the first left blank, so reading the wrong guard finds no
        // running animation.
        objects::Drone& g = sim.drones.guards[1];
        g.anim_present = 1;
        g.anim_resource = SCRIPT;
        g.anim_frame_index = row.work;
        sim.assets.scripts[SCRIPT].records = row.steps;
        // Maps a sequence id to a model and a track. Ids 2 to 4 belong to the tested model, 5 to
        // another one, and 9 is absent; both of the latter must give no pose even though their
        // step covers the frame.
        sim.assets.track_bindings = {
            {2, {TRACK_MODEL, 12}}, {3, {TRACK_MODEL, 13}}, {4, {TRACK_MODEL, 14}}, {5, {0x22, 15}}};
        EXPECT_EQ(guard_track_frame(sim, 1, TRACK_MODEL), row.expected);
    }
}

// The cases build on each other within one Sim: first the animation is off, then on, then on with
// an unknown script id. The middle one proves that the setup itself is valid.
TEST(GuardTrackFrame, NeedsARunningBaseAnimationWithAKnownScript) {
    sim::Sim sim;
    sim.drones.guards.resize(1);
    sim.assets.scripts[0x06000001].records = {step(0, {1, 9, 2})};
    sim.assets.track_bindings = {{2, {1, 3}}};
    sim.drones.guards[0].anim_resource = 0x06000001;
    EXPECT_EQ(guard_track_frame(sim, 0, 1), std::nullopt);  // base animation off
    sim.drones.guards[0].anim_present = 1;
    EXPECT_EQ(guard_track_frame(sim, 0, 1), (AnimSource{3, 1}));
    sim.drones.guards[0].anim_resource = 0x06000002;
    EXPECT_EQ(guard_track_frame(sim, 0, 1), std::nullopt);  // no such script
}

TEST(GuardTrackFrameDeathTest, AGuardIndexOutsideTheListStopsTheProcess) {
    sim::Sim sim;
    sim.drones.guards.resize(2);
    // Index 2 equals the list's size, the smallest index out of range.
    EXPECT_DEATH((void)guard_track_frame(sim, 2, 0), "guards");
}

// Makes a track with nothing but a length, which is all that track and frame selection needs.
AnimChannelBlock track(std::uint16_t frames) {
    AnimChannelBlock b;
    b.frame_count = frames;
    return b;
}

// The browse number wraps over the tracks and the time over frame_count - 1: number 7 of 3 tracks
// is track 1, and with 5 frames 6 mod 4 = 2 gives frame 3. Fractions are dropped, so 12.5 mod 9 =
// 3.5 gives frame 4. A track of one or no frames would make that divisor zero or less, so it has
// to be held at frame 1.
TEST(StaticAnim, BrowsingStepsThroughTheModelsTracks) {
    struct Row {
        const char* name;
        std::vector<std::uint16_t> frames;  // per track of the model
        std::uint64_t number;
        float time;
        AnimSource expected;
    };
    const std::vector<std::uint16_t> three = {10, 5, 1};
    const Row rows[] = {
        {"browse number 7 of 3 tracks", three, 7, 6.0f, {1, 3}},        // 6 mod 4
        {"frames run over all but the last", three, 0, 12.5f, {0, 4}},  // 12.5 mod 9
        {"a negative remainder counts as 0", three, 0, -2.5f, {0, 1}},
        {"a track of one frame holds frame 1", three, 2, 0.0f, {2, 1}},
        {"a track of one frame holds frame 1, later", three, 2, 1000.75f, {2, 1}},
        {"an empty track counts like one of one frame", {0}, 5, 3.5f, {0, 1}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto scene = scene_with(1);
        SkinnedModel& m = scene->skinned_models[0];
        // Only the low byte chooses the track list, so 0x0307 must find the bank stored under
        // 0x07.
        m.skeleton_id = 0x0307;  // model key 7
        for (const std::uint16_t n : row.frames) scene->anim_banks[0x07].push_back(track(n));
        // The low byte of 0x301 is 1, so browsing is on despite the higher bits.
        EXPECT_EQ(static_anim(*scene, m, 0x301, row.number, row.time), row.expected);
    }
}

// Time becomes a position w = time + 1, held at frame_count or wrapped when looping: 31 mod 25 + 1
// = 7. The step covering w gives the track, and the frame is w - first + 1 with the fraction
// dropped, so 15.5 in 11..30 gives 5. It is then capped by the step's length and the track's frame
// count. In the last row w is 10 and the frame 6; the length, 4 - 5 at 16 bits, is so large that
// it caps nothing.
TEST(StaticAnim, OtherwiseTheStartAnimationPicksTrackAndFrame) {
    struct Row {
        const char* name;
        std::vector<StartAnimStep> steps;
        std::uint32_t frame_count;
        std::uint8_t loop;
        float time;
        std::optional<AnimSource> expected;
    };
    // Each step is first frame, last frame and track index. These two cover 1 to 30 without a gap.
    const std::vector<StartAnimStep> two = {{1, 10, 0}, {11, 30, 1}};
    const Row rows[] = {
        {"inside the second step", two, 40, 0, 14.5f, AnimSource{1, 5}},  // w 15.5
        {"the step's length caps the frame", {{1, 4, 1}}, 40, 0, 7.0f, AnimSource{1, 4}},
        {"the track's frame count caps the frame", two, 40, 0, 28.0f, AnimSource{1, 12}},
        {"steps not covering w: the first step", {{20, 30, 1}, {31, 40, 0}}, 50, 0, 2.0f, AnimSource{1, 1}},
        {"a frame after the start animation holds its last", two, 8, 0, 100.0f, AnimSource{0, 8}},
        {"a looping start animation wraps", two, 25, 1, 31.0f, AnimSource{0, 7}},  // w = 7
        {"a negative time reads as the start", two, 25, 0, -8.0f, AnimSource{0, 1}},
        {"a track outside the model's list poses nothing", {{1, 10, 3}}, 10, 0, 2.0f, std::nullopt},
        {"no steps", {}, 10, 0, 2.0f, std::nullopt},
        {"an end before the start wraps at 16 bits", {{5, 4, 0}}, 10, 0, 40.0f, AnimSource{0, 6}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto scene = scene_with(1);
        SkinnedModel& m = scene->skinned_models[0];
        m.skeleton_id = 0x09;
        // Track 1 has just 12 frames, so at time 28, where w is 29, the computed frame 29 - 11 + 1
        // = 19 comes down to 12. Track 0 is long enough never to cap a row.
        scene->anim_banks[0x09] = {track(50), track(12)};
        m.extra.emplace();
        m.extra->steps = row.steps;
        m.extra->frame_count = row.frame_count;
        m.extra->loop = row.loop;
        EXPECT_EQ(static_anim(*scene, m, 0, 0, row.time), row.expected);
    }
}

// Both sources of a pose need a track list, and only the non-browsing one needs m.extra. The tests
// change one scene step by step, so their order matters.
TEST(StaticAnim, NothingToShowWithoutTracksOrAStartAnimation) {
    auto scene = scene_with(1);
    SkinnedModel& m = scene->skinned_models[0];
    m.skeleton_id = 0x09;
    m.extra.emplace();
    m.extra->steps = {{1, 10, 0}};
    EXPECT_EQ(static_anim(*scene, m, 1, 0, 0.0f), std::nullopt);  // no track list
    scene->anim_banks[0x09] = {};
    EXPECT_EQ(static_anim(*scene, m, 1, 0, 0.0f), std::nullopt);  // an empty one
    scene->anim_banks[0x09] = {track(5)};
    m.extra.reset();
    EXPECT_EQ(static_anim(*scene, m, 0, 0, 0.0f), std::nullopt);
    EXPECT_EQ(static_anim(*scene, m, 1, 0, 0.0f), (AnimSource{0, 1}));  // browsing needs none
}

// The ledge view in double precision with the standard sine and cosine: what
// the console arithmetic must come close to.
struct ModelView {
    // Eye position, then angles in radians. Yaw 0 looks along +z and grows toward +x; a positive
    // pitch looks up.
    double x, y, z, yaw, pitch;
};
ModelView ledge_view_model(const world::Ledge& g, Vec3 player, std::uint8_t sub_mode) {
    // The ledge runs at a quarter turn from its yaw, so with yaw 0 and no tilt it lies along x.
    const double r = g.half_length, a = double{g.yaw} + std::numbers::pi / 2, e = g.tilt;
    const double ox = r * std::sin(a) * std::cos(e), oy = r * std::sin(e), oz = r * std::cos(a) * std::cos(e);
    // Kind 1 puts the line followed one unit above the ledge; the other kinds put it one unit
    // below.
    const double s = g.kind == 1 ? 1.0 : -1.0;
    // A is the first end, at plus the half-length offset, and B below is the opposite one. The
    // position along the ledge is measured from A.
    const double ax = g.centre.x + ox, ay = g.centre.y + oy + s, az = g.centre.z + oz;
    const double bx = g.centre.x - ox, by = g.centre.y - oy + s, bz = g.centre.z - oz;
    const double dx = bx - ax, dy = by - ay, dz = bz - az;
    const double len2 = dx * dx + dy * dy + dz * dz;
    // Projects the player on the line from A to B as a fraction of its length. A ledge without
    // length would divide by zero, so it uses A, and the clamp keeps a player beyond an end at
    // that end.
    double u = len2 > 0 ? ((player.x - ax) * dx + (player.y - ay) * dy + (player.z - az) * dz) / len2 : 0.0;
    u = std::clamp(u, 0.0, 1.0);
    const double px = ax + dx * u, py = ay + dy * u, pz = az + dz * u;
    // Horizontal share of the way from A to P. The lower bound on the divisor turns 0/0 into 0
    // when the ledge has no horizontal extent.
    const double t = std::hypot(px - ax, pz - az) / std::max(std::hypot(dx, dz), 1e-6);
    double yaw = g.yaw;
    // Sub-modes 7 and 8 swing the view an eighth of a turn to either side; 6 leaves it at the
    // ledge's yaw.
    if (sub_mode == 7) yaw += std::numbers::pi / 4;
    if (sub_mode == 8) yaw -= std::numbers::pi / 4;
    // The angle goes from -180 degrees at A to -150 at B. At A the eye is 4 units out and level
    // with P; at B it is about 3.46 out and 2 below, so it looks up by 30 degrees.
    const double el = -(std::numbers::pi - std::numbers::pi / 6 * t);
    const double ex = 4 * std::sin(yaw) * std::cos(el), ey = 4 * std::sin(el), ez = 4 * std::cos(yaw) * std::cos(el);
    // The offset is subtracted in x and z but added in y. With equal signs the eye would rise
    // along the ledge instead of sinking.
    const double eyex = px - ex, eyey = py + ey, eyez = pz - ez;
    const double vx = px - eyex, vy = py - eyey, vz = pz - eyez;
    return {eyex, eyey, eyez, std::atan2(vx, vz), std::atan2(vy, std::max(std::hypot(vx, vz), 1e-4))};
}

void put_on_ledge(sim::Sim& sim, const world::Ledge& ledge, Vec3 player, std::uint8_t sub_mode) {
    // An unused default ledge takes index 0 and the tested one index 1, so code that ignores
    // body.ledge would use the wrong geometry.
    sim.ledges = {world::Ledge{}, ledge};
    world::Body body;
    body.position = player;
    body.action = 11;
    body.mode = world::body_mode::SLOPING_LEDGE;
    body.substate = sub_mode;
    body.ledge = 1;
    sim.local_slot.body = body;
}

world::Ledge ledge_at(Vec3 centre, float half_length, float yaw, float tilt, std::uint16_t kind) {
    world::Ledge g;
    g.centre = centre;
    g.half_length = half_length;
    g.yaw = yaw;
    g.tilt = tilt;
    g.kind = kind;
    return g;
}

// The rows cover the three kinds, the three sub-modes and tilts of both signs. In the fourth the
// player lies beyond A, so the position along the ledge has to clamp to 0.
TEST(MountedGunEye, FollowsTheDoublePrecisionModel) {
    struct Row {
        world::Ledge ledge;
        Vec3 player;
        std::uint8_t sub_mode;
    };
    const Row rows[] = {
        {ledge_at({0, 2, 0}, 3, 0, 0, 0), {1, 1, -0.5f}, 6},
        {ledge_at({10, -4, 7}, 5, 0.8f, 0.3f, 1), {12, -3, 9}, 7},
        {ledge_at({-3, 20, 5}, 2.5f, -2.2f, -0.4f, 2), {-2, 19, 4}, 8},
        {ledge_at({100, 0, -50}, 8, 3.0f, 0.1f, 0), {80, 0, -50}, 6},  // beyond an end
        {ledge_at({0, 0, 0}, 1, 1.2f, 1.1f, 1), {0.2f, 0.5f, 0.1f}, 6},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.player.x << ", " << row.player.y << ", " << row.player.z);
        sim::Sim sim;
        put_on_ledge(sim, row.ledge, row.player, row.sub_mode);
        const std::optional<EyeView> view = mounted_gun_eye(sim);
        ASSERT_TRUE(view.has_value());
        const ModelView want = ledge_view_model(row.ledge, row.player, row.sub_mode);
        EXPECT_NEAR(view->eye.x, want.x, 1e-4);
        EXPECT_NEAR(view->eye.y, want.y, 1e-4);
        EXPECT_NEAR(view->eye.z, want.z, 1e-4);
        // Angles that differ by a full turn mean the same direction, and remainder folds the
        // difference into -pi..pi before it is compared.
        EXPECT_NEAR(std::remainder(view->yaw - want.yaw, 2 * std::numbers::pi), 0.0, 1e-4);
        EXPECT_NEAR(view->pitch, want.pitch, 1e-4);
        EXPECT_EQ(view->factor, 1.0f);
    }
}

// At t = 0 the eye lies 4 units from P along the view's yaw, level with it.
void expect_start_of_ledge(const EyeView& view, Vec3 p, float yaw) {
    EXPECT_NEAR(view.eye.x - p.x, 4 * std::sin(yaw), 1e-4);
    EXPECT_NEAR(view.eye.y - p.y, 0.0, 1e-4);
    EXPECT_NEAR(view.eye.z - p.z, 4 * std::cos(yaw), 1e-4);
    // The eye looks back at P, so the view's yaw is half a turn from the direction in which the
    // eye was moved out.
    EXPECT_NEAR(std::remainder(view.yaw - (yaw + std::numbers::pi), 2 * std::numbers::pi), 0.0, 1e-4);
    EXPECT_NEAR(view.pitch, 0.0, 1e-4);
}

TEST(MountedGunEye, AtTheLedgesFirstEndAndOnALedgeWithoutLength) {
    const world::Ledge g = ledge_at({5, 1, -2}, 3, 0.6f, 0.2f, 2);
    // Computes the end with the code's own float helper, so that the player stands on A itself and
    // the position along the ledge comes out as 0 within the tolerance.
    const Vec3 off = vector_from_angles(g.half_length, g.yaw + HALF_PI, g.tilt);
    const Vec3 a{g.centre.x + off.x, (g.centre.y + off.y) + -1.0f, g.centre.z + off.z};
    sim::Sim at_a;
    put_on_ledge(at_a, g, a, 6);
    const std::optional<EyeView> first = mounted_gun_eye(at_a);
    ASSERT_TRUE(first.has_value());
    expect_start_of_ledge(*first, a, g.yaw);

    // With no length both ends fall on the centre, raised by one for kind 1. The player at {9, 9,
    // 9} must therefore not matter: P is {5, 2, -2}, and sub-mode 7 adds the eighth turn expected
    // below.
    const world::Ledge point = ledge_at({5, 1, -2}, 0, 0.6f, 0.2f, 1);
    sim::Sim flat;
    put_on_ledge(flat, point, {9, 9, 9}, 7);
    const std::optional<EyeView> none_long = mounted_gun_eye(flat);
    ASSERT_TRUE(none_long.has_value());
    expect_start_of_ledge(*none_long, {5, 2, -2}, g.yaw + std::numbers::pi_v<float> / 4);
}

// Each row after the first changes one thing in a state that does give a view, so a missing view
// can be put down to that change. The list holds a single ledge, which makes index 1 the first one
// past it.
TEST(MountedGunEye, OnlyWhileTheBodyHangsFromAListedLedge) {
    struct Row {
        const char* name;
        std::function<void(sim::Sim&)> change;
        bool view;
    };
    const Row rows[] = {
        {"hanging", [](sim::Sim&) {}, true},
        {"hanging from a sloping ledge", [](sim::Sim& s) { s.local_slot.body->mode = world::body_mode::SLOPING_LEDGE; },
         true},
        {"no body", [](sim::Sim& s) { s.local_slot.body.reset(); }, false},
        {"held by a cut-scene", [](sim::Sim& s) { s.player.scripted_hold = 1; }, false},
        {"another action", [](sim::Sim& s) { s.local_slot.body->action = 0; }, false},
        {"another mode", [](sim::Sim& s) { s.local_slot.body->mode = world::body_mode::WALK; }, false},
        {"no ledge bound", [](sim::Sim& s) { s.local_slot.body->ledge.reset(); }, false},
        {"a ledge past the list", [](sim::Sim& s) { s.local_slot.body->ledge = 1; }, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        sim::Sim sim;
        hang_on_ledge(sim);
        row.change(sim);
        EXPECT_EQ(mounted_gun_eye(sim).has_value(), row.view);
    }
}

objects::KeyPath view_path(std::uint16_t id, std::uint16_t frames, std::uint8_t look_at, std::size_t keys) {
    objects::KeyPath path;
    // Sine and cosine of 45 degrees, the half angle of a quarter turn about y, which the key
    // quaternions below need.
    const float h = std::sqrt(0.5f);
    for (std::size_t k = 0; k < keys; ++k)
        path.keys.push_back({Quat{0.0f, h, 0.0f, h}, Vec3{20.0f + 10.0f * static_cast<float>(k), 3.0f, -6.0f}});
    // Called once all keys are in the path, so that it works on the complete list.
    path.prepare();
    path.id = id;
    path.frame_count = frames;
    path.look_at = look_at;
    return path;
}

// Standing at A gives position 0, so the first key, {20, 3, -6}, becomes the eye. That is far from
// the ledge's own eye, so the two cannot be confused.
TEST(MountedGunEye, ALedgesKeyPathMovesTheEye) {
    // The player at the ledge's first end: the path is sampled at its first key.
    world::Ledge g = ledge_at({0, 0, 0}, 2, 0, 0, 1);
    g.path_id = 4;
    const Vec3 off = vector_from_angles(g.half_length, g.yaw + HALF_PI, g.tilt);
    const Vec3 a{off.x, off.y + 1.0f, off.z};
    // Captures the ledge by reference: the change of g.path_id to 0 near the end of the test has
    // to reach the last call. Each call uses a new Sim, so no paths carry over.
    const auto view_with = [&](std::vector<objects::KeyPath> paths) {
        sim::Sim sim;
        put_on_ledge(sim, g, a, 6);
        sim.key_paths = std::move(paths);
        return mounted_gun_eye(sim);
    };

    // Along the path: turned a quarter about the vertical, so looking along +x.
    const std::optional<EyeView> along = view_with({view_path(3, 8, 0, 3), view_path(4, 8, 0, 3)});
    ASSERT_TRUE(along.has_value());
    EXPECT_NEAR(along->eye.x, 20.0f, 1e-5);
    EXPECT_NEAR(along->eye.y, 3.0f, 1e-5);
    EXPECT_NEAR(along->eye.z, -6.0f, 1e-5);
    EXPECT_NEAR(along->yaw, std::numbers::pi / 2, 1e-5);
    EXPECT_NEAR(along->pitch, 0.0, 1e-5);

    // Looking at the target: from the path's point toward the player's point on the ledge.
    const std::optional<EyeView> at = view_with({view_path(4, 8, 1, 3)});
    ASSERT_TRUE(at.has_value());
    EXPECT_NEAR(at->eye.x, 20.0f, 1e-5);
    // From the key to the player's point, about {2, 1, 0}: roughly -18, -2 and 6. With look_at
    // set, the direction comes from these differences and not from the key's rotation.
    const double dx = a.x - 20.0, dy = a.y - 3.0, dz = a.z + 6.0;
    EXPECT_NEAR(at->yaw, std::atan2(dx, dz), 1e-5);
    EXPECT_NEAR(at->pitch, std::atan2(dy, std::hypot(dx, dz)), 1e-5);

    // A path of one key, an unknown id or path id 0: the ledge's own eye.
    const std::optional<EyeView> plain = view_with({});
    ASSERT_TRUE(plain.has_value());
    // Exact equality is intended: a path that is not used must leave the result identical to
    // having no paths at all.
    EXPECT_EQ(view_with({view_path(4, 8, 0, 1)}), plain);
    EXPECT_EQ(view_with({view_path(5, 8, 0, 3)}), plain);
    // Path id 0 means that the ledge has no path, even if the list holds one with that id.
    g.path_id = 0;
    EXPECT_EQ(view_with({view_path(0, 8, 0, 3)}), plain);
}

// Row 2 of the matrix gives the direction and row 3 the eye. The forward row need not have unit
// length: {1, 1, 0} gives a yaw of 90 and a pitch of 45 degrees, and a row of zeros must give
// level angles instead of invalid numbers.
TEST(CutsceneCamera, LooksAlongTheLastCamerasForwardRow) {
    struct Row {
        const char* name;
        std::array<float, 3> forward;
        double yaw, pitch;
    };
    const Row rows[] = {
        {"along +z", {0, 0, 2}, 0.0, 0.0},
        {"along +x, raised", {1, 1, 0}, std::numbers::pi / 2, std::numbers::pi / 4},
        {"straight down", {0, -3, 0}, 0.0, -std::numbers::pi / 2},
        {"a zero forward row looks level", {0, 0, 0}, 0.0, 0.0},
    };
    EXPECT_EQ(cutscene_camera(sim::Sim{}), std::nullopt);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        sim::Sim sim;
        script::CameraEntity far;
        far.parameter = 9.0f;
        script::CameraEntity cam;
        cam.parameter = 0.75f;
        cam.matrix[2] = {row.forward[0], row.forward[1], row.forward[2], 0.0f};
        cam.matrix[3] = {4.0f, 5.0f, 6.0f, 1.0f};
        // The wanted camera is neither first among the cameras nor last in the list. Taking the
        // first would return factor 9, and the trailing point entity has to be passed over.
        sim.drones.script_scene.entities = {{far}, {script::PointEntity{}}, {cam}, {script::PointEntity{}}};
        const std::optional<EyeView> view = cutscene_camera(sim);
        ASSERT_TRUE(view.has_value());
        EXPECT_EQ(view->eye, (Vec3{4.0f, 5.0f, 6.0f}));
        EXPECT_NEAR(view->yaw, row.yaw, 1e-6);
        EXPECT_NEAR(view->pitch, row.pitch, 1e-6);
        EXPECT_EQ(view->factor, 0.75f);
    }
}

TEST(SceneCallbacks, ChannelsScriptsAndSearchlights) {
    // A channel is set when its byte is not zero, whatever the value. Index 3 is just past the end
    // and reads as not set, as does anything in an empty list.
    const std::vector<std::uint8_t> channels = {0, 3, 0};
    EXPECT_FALSE(channel_is_set(channels, 0));
    EXPECT_TRUE(channel_is_set(channels, 1));
    EXPECT_FALSE(channel_is_set(channels, 3));
    EXPECT_FALSE(channel_is_set({}, 0xFFFF));

    sim::Sim sim;
    sim.assets.scripts[0x06000001].value = 42;
    sim.assets.scripts[0x06000002].value = 7;
    sim.assets.scripts[0x06000002].flag = true;
    const ScriptFrameInfo held = script_frame_info(sim, 0x06000001);
    const ScriptFrameInfo looping = script_frame_info(sim, 0x06000002);
    // A script that is not loaded reports loop 2, which keeps it apart from one that holds (0) and
    // one that repeats (1).
    const ScriptFrameInfo absent = script_frame_info(sim, 0x06000003);
    EXPECT_EQ(held.frames, 42);
    EXPECT_EQ(held.loop, 0);
    EXPECT_EQ(looping.frames, 7);
    EXPECT_EQ(looping.loop, 1);
    EXPECT_EQ(absent.loop, 2);

    sim.drones.searchlights.lights.resize(2);
    sim.drones.searchlights.lights[1].position = {1.0f, 2.0f, 3.0f};
    EXPECT_EQ(searchlight_position(sim, 1), (Vec3{1.0f, 2.0f, 3.0f}));
    // An index past the list gives the origin here; unlike a bad guard index, it does not stop the
    // process.
    EXPECT_EQ(searchlight_position(sim, 2), (Vec3{}));
}

}  // namespace
}  // namespace gw::scene
