/*
 * Checks how triggers turn probes, shots and use requests into channel values, level exits, HUD
 * messages and counter reports, first function by function and then in a 600-tick run. Small
 * helpers build triggers around one unit cube, so a test picks positions relative to it and reads
 * the outcome from `Channels` or `Drones`. Channels are the shared state: one function sets them
 * and a later one reacts, so the order of calls within a tick matters. The golden run chains the
 * functions in a fixed order, hashes the state after each tick and compares the result with a
 * stored value.
 */
#include "game/tick/trigger_pass.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/game/objects/trigger_kit.hpp"
#include "support/game/state_hasher.hpp"
#include "support/temp_dir.hpp"

namespace gw::test {
namespace {

using ai::Drones;
using script::ScriptEntity;
using script::ScriptScene;
using script::Trigger;
using script::TriggerProbe;

// The centre of the untranslated unit cube, so it hits triggers built without an offset and misses
// those moved to x = 5.
const Vec3 INSIDE{0.5f, 0.5f, 0.5f};

// Builds a type 2 trigger on the unit cube moved by `at`. Its origin of 0 sets it apart from the
// triggers that `sync_script_triggers` creates, which carry origin 1.
Trigger presence(std::uint8_t channel, Vec3 at = {0, 0, 0}) {
    Trigger t = volume_trigger(2, transformed(unit_cube(), scale_translate(1, at)), 8);
    t.origin = 0;
    t.channel = channel;
    return t;
}

// Two triggers share channel 40, one at the origin and one at x = 5, while channel 41 has just the
// one at x = 5. Standing at x = 5.5 therefore sets both channels, and an empty probe list clears
// both, so the value is worked out anew on each call.
TEST(TriggerCalc, PresenceChannelsFollowTheirTriggersEveryTick) {
    std::vector<Trigger> triggers = {presence(40), presence(40, {5, 0, 0}), presence(41, {5, 0, 0})};
    Channels ch;
    const std::vector<TriggerProbe> in_first = {player_probe(INSIDE)};
    const std::vector<TriggerProbe> in_second = {player_probe({5.5f, 0.5f, 0.5f})};
    ai::trigger_calc(0x7000001, triggers, ch, in_first, {}, 1);
    EXPECT_EQ(ch.value(40), 1);  // either trigger of a channel sets it
    EXPECT_EQ(ch.value(41), 0);
    ai::trigger_calc(0x7000001, triggers, ch, in_second, {}, 2);
    EXPECT_EQ(ch.value(40), 1);
    EXPECT_EQ(ch.value(41), 1);
    ai::trigger_calc(0x7000001, triggers, ch, {}, {}, 3);
    EXPECT_EQ(ch.value(40), 0);
    EXPECT_EQ(ch.value(41), 0);

    // Done: still evaluated; blocked: not evaluated, its channel stays cleared.
    triggers[0].done = 1;
    // A done trigger still holds its channel up, unlike a done mover, which stops.
    ai::trigger_calc(0x7000001, triggers, ch, in_first, {}, 4);
    EXPECT_EQ(ch.value(40), 1);
    triggers[0].block_channel = 90;
    ch.set(90, 1, 4);
    // The probe still stands in the first cube, but that trigger is now blocked and the second one
    // on channel 40 is not touched. The 1 left by the previous tick must go, so clearing has to
    // cover blocked triggers too.
    ai::trigger_calc(0x7000001, triggers, ch, in_first, {}, 5);
    EXPECT_EQ(ch.value(40), 0);
}

// Three movers are built from the same spec and differ just in done and block state. With `frames`
// at 10, one tick moves the free one by 1/10 to 0.1, while the other two stay at 0.
TEST(TriggerCalc, DoneOrBlockedMoversStayWhereTheyAre) {
    std::vector<objects::PathKey> keys = {{Quat{}, {0, 0, 0}}, {Quat{}, {10, 0, 0}}};
    DoorSpec spec = trigger_spec(235, {{0, 40}, {1, 8}});
    spec.key_count = 2;
    spec.frames = 10;
    std::vector<Trigger> triggers =
        script::build_triggers(trigger_level({trigger_object(unit_cube())}, {spec, spec, spec}, {key_block(keys)}));
    ASSERT_EQ(triggers.size(), 3u);
    triggers[1].done = 1;
    triggers[2].block_channel = 90;
    Channels ch;
    // Set before the pass, because the blocked state must already hold when the movers are
    // stepped.
    ch.set(90, 1, 0);
    ai::trigger_calc(0, triggers, ch, {}, {}, 1);
    EXPECT_EQ(triggers[0].mover->position, 0.1f);
    EXPECT_EQ(triggers[1].mover->position, 0.0f);
    EXPECT_EQ(triggers[2].mover->position, 0.0f);
}

// The final value is 0 in all three rows, since the presence trigger has no probe and clears the
// channel again. The opening shows up only in the change history, so the test switches that on.
TEST(TriggerCalc, TwoLevelsOpenAChannelFirst) {
    struct Row {
        std::uint32_t level, from, to;
    };
    for (const Row& row : {Row{0x700000B, 52, 45}, Row{0x7000005, 164, 111}, Row{0x7000006, 52, 45}}) {
        SCOPED_TRACE(row.level);
        // A presence trigger on the target channel: the rule runs before the clearing.
        std::vector<Trigger> triggers = {presence(static_cast<std::uint8_t>(row.to))};
        Channels ch;
        ch.history.emplace();
        ch.set(row.from, 1, 0);
        ai::trigger_calc(row.level, triggers, ch, {}, {}, 7);
        const bool opens = row.level != 0x7000006;
        // Three entries are the test's own set, the opening and the clearing. On 0x7000006 the
        // opening is missing, which leaves two: the clearing is recorded even though the channel
        // already held 0.
        ASSERT_EQ(ch.history->size(), opens ? 3u : 2u);
        if (opens) {
            EXPECT_EQ((*ch.history)[1], ChannelChange::make(7, static_cast<std::uint8_t>(row.to), 1));
        }
        EXPECT_EQ(ch.value(row.to), 0);
    }
}

// Presence channels depend on the set of triggers, not on their order.
TEST(TriggerCalc, PresenceChannelsIgnoreTheOrderOfTheTriggers) {
    // The seed is fixed, but the standard leaves the distribution's and the shuffle's exact
    // results to the library. That does no harm here, because the test compares two passes over
    // the same data and no stored numbers.
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<float> coord(0.0f, 6.0f);
    std::vector<Trigger> triggers;
    for (int i = 0; i < 24; ++i) {
        // 24 triggers spread over 9 channels put three on each of channels 40 to 45 and two on
        // each of 46 to 48. Sharing is what could make the order matter: a trigger that is not hit
        // must not wipe out the 1 set by another.
        Trigger t = presence(static_cast<std::uint8_t>(40 + i % 9), {coord(rng), 0, coord(rng)});
        t.flags = i % 3 == 0 ? 24 : 8;
        if (i % 5 == 0) t.list = {11, 0, 0, 0, 0, 0, 0};
        triggers.push_back(t);
    }
    for (int round = 0; round < 50; ++round) {
        std::vector<TriggerProbe> probes;
        for (int k = 0; k < 6; ++k)
            probes.push_back(k == 0 ? player_probe({coord(rng), 0.5f, coord(rng)})
                                    : guard_probe({coord(rng), 0.5f, coord(rng)}, k));
        Channels a, b;
        ai::trigger_calc(0, triggers, a, probes, {}, 1);
        // The copy is taken after the first pass, so the second starts from whatever that pass
        // left in the triggers. Separate `Channels` keep the two results apart.
        std::vector<Trigger> shuffled = triggers;
        std::shuffle(shuffled.begin(), shuffled.end(), rng);
        ai::trigger_calc(0, shuffled, b, probes, {}, 1);
        ASSERT_EQ(a.values, b.values) << round;
    }
}

Drones with_triggers(std::vector<Trigger> triggers) {
    Drones d;
    d.triggers = std::move(triggers);
    return d;
}

// Like `presence`, but of a chosen type and on the cube at the origin. Several of these in one
// list overlap fully, so one use reaches them all and differences come from type or mask.
Trigger usable(std::uint8_t type, std::uint8_t channel) {
    Trigger t = volume_trigger(type, unit_cube(), 4);
    t.origin = 0;
    t.channel = channel;
    return t;
}

TEST(TouchTriggers, AppliesTheUseActionOfEachType) {
    // Enter: its channel, and it is done.
    Drones d = with_triggers({usable(1, 40), usable(2, 41)});
    ai::touch_triggers(d, {0.5f, 0, 0.5f}, {0, 0.5f, 0}, 9, nullptr);
    EXPECT_EQ(d.channels.value(40), 1);
    EXPECT_EQ(d.channels.value(41), 1);
    EXPECT_EQ(d.triggers[0].done, 1);
    EXPECT_EQ(d.triggers[1].done, 0);
    // Out of reach: 1 + 0.1 from the box.
    Drones far = with_triggers({usable(1, 40)});
    // The box ends at x = 1, so the reach ends at x = 2.1 and a use from 2.2 falls just short.
    ai::touch_triggers(far, {2.2f, 0.5f, 0.5f}, {}, 9, nullptr);
    EXPECT_EQ(far.channels.value(40), 0);
    // The mask: byte 1 lets a trigger through, any other byte stops it, past its end all pass.
    Drones masked = with_triggers({usable(2, 40), usable(2, 41), usable(2, 42)});
    // Mask bytes are matched by trigger index: trigger 0 reads 1 and passes, trigger 1 reads 2 and
    // is stopped, trigger 2 lies past the end and passes.
    const std::vector<std::uint8_t> mask = {1, 2};
    ai::touch_triggers(masked, INSIDE, {}, 9, &mask);
    EXPECT_EQ(masked.channels.value(40), 1);
    EXPECT_EQ(masked.channels.value(41), 0);
    EXPECT_EQ(masked.channels.value(42), 1);

    // Counter: reports its value.
    Trigger counter = usable(13, 43);
    counter.value = 0xABCD;
    Drones c = with_triggers({counter});
    ai::touch_triggers(c, INSIDE, {}, 9, nullptr);
    EXPECT_EQ(c.counter_report.reported, 1u);
    EXPECT_EQ(c.counter_report.value, 0xABCDu);

    // Switch: refused without its requirement, then used: the level exit.
    Trigger sw = usable(10, 0);
    // The switch needs its use channel 44, set below, and its requirement 45. On success it sets
    // channel 46, and `message` becomes the next level.
    sw.use_channel = 44;
    sw.need_channel = 45;
    sw.on_channel = 46;
    sw.message = 0x7000003;
    Drones s = with_triggers({sw});
    s.channels.set(44, 1, 1);
    ai::touch_triggers(s, INSIDE, {}, 9, nullptr);
    ASSERT_EQ(s.hud_messages.size(), 1u);
    EXPECT_EQ(s.hud_messages[0].message, 0x2000021u);
    EXPECT_EQ(s.hud_messages[0].time, 180.0f);
    EXPECT_EQ(s.triggers[0].cooldown, 180);
    EXPECT_EQ(s.level_change.raised, 0u);
    EXPECT_EQ(s.music_director.music_cues[3], 0);
    s.channels.set(45, 1, 10);
    // The refusal two ticks earlier left a cooldown of 180, yet this use succeeds: once the
    // requirement is met, the cooldown does not hold the exit back.
    ai::touch_triggers(s, INSIDE, {}, 11, nullptr);
    EXPECT_EQ(s.channels.value(46), 1);
    EXPECT_EQ(s.triggers[0].done, 1);
    EXPECT_EQ(s.level_change.raised, 1u);
    EXPECT_EQ(s.level_change.next_level, 0x7000003u);
    EXPECT_EQ(s.level_exit, 1);
    EXPECT_EQ(s.music_director.music_cues[3], 1);  // the music's end cue
    EXPECT_EQ(s.level_fade.running, 1u);
    EXPECT_EQ(s.level_fade.level_id, 0x7000003u);
    EXPECT_EQ(s.level_fade.fade_ticks, 300u);
    EXPECT_EQ(s.level_fade.hold_ticks, 300u);
}

TEST(ApplyUseRequests, TakesThePendingRequestAndTheList) {
    Drones d = with_triggers({usable(2, 40), usable(2, 41)});
    // The mask lets this request reach trigger 0 and stops it at trigger 1, so a set channel 41
    // can come only from the queued request.
    d.pending_use = ai::UseRequest{INSIDE, {}, std::vector<std::uint8_t>{1, 0}};
    d.use_requests.push_back({{0, 0, 0}, INSIDE});
    ai::apply_use_requests(d, 3);
    // Both sources must end up empty, or the same use would be applied again on the next tick.
    EXPECT_FALSE(d.pending_use);
    EXPECT_TRUE(d.use_requests.empty());
    EXPECT_EQ(d.channels.value(40), 1);
    EXPECT_EQ(d.channels.value(41), 1);  // by the list, which has no mask
}

TEST(TickSteps, SnapshotFadeOverlayAndCamera) {
    ai::ChannelSnapshots snap;
    Channels ch;
    ch.set(3, 1, 1);
    // A snapshot moves the last current values to `previous` before copying the new ones. Channel
    // 3 thus reads 1 then 0, and 255, the highest 8-bit channel number, is covered too.
    ai::take_channel_snapshot(snap, ch);
    ch.set(3, 0, 2);
    ch.set(255, 1, 2);
    ai::take_channel_snapshot(snap, ch);
    EXPECT_EQ(snap.previous[3], 1);
    EXPECT_EQ(snap.current[3], 0);
    EXPECT_EQ(snap.current[255], 1);

    // One step brings 0.96 to 1.01, which is kept and not cut to 1. The state moves on to 2 but
    // the fade stays active for that tick, and the next step switches it off.
    ai::ScreenFade fade{1, 0.96f, 0.05f, 1};
    ai::step_screen_fade(fade);
    EXPECT_EQ(fade.state, 2);
    EXPECT_EQ(fade.value, 0.96f + 0.05f);
    EXPECT_EQ(fade.active, 1u);
    ai::step_screen_fade(fade);
    EXPECT_EQ(fade.active, 0u);

    // A timer at 1 runs out in this step and goes inactive, one at 2 stays active. A timer at 0
    // must stay there, since an unsigned decrement would wrap round to a huge count.
    for (const auto& [remaining, after, active] : {std::tuple{1u, 0u, 0}, {2u, 1u, 1}, {0u, 0u, 0}}) {
        ai::OverlayTimer t{1, remaining};
        ai::step_overlay_timer(t);
        EXPECT_EQ(t.remaining, after);
        EXPECT_EQ(t.active, active);
    }

    Drones d;
    ScriptScene scene;
    scene.entities.push_back({script::CameraEntity{}});
    d.screen_fade.active = 1;
    d.fade_with_camera = 1;
    ai::check_script_camera(d, scene);
    EXPECT_EQ(d.camera_present, 1);
    // Freeing empties the slot but keeps it in the list. With `fade_with_camera` set, losing the
    // camera ends the running fade and resets the flag as well.
    scene.entities[0].free();
    ai::check_script_camera(d, scene);
    EXPECT_EQ(d.screen_fade.active, 0u);
    EXPECT_EQ(d.fade_with_camera, 0);
    EXPECT_EQ(d.camera_present, 0);
}

// Wraps an actor whose matrix holds just a translation in row 3. In the tests below, type 234
// yields a type 1 trigger and type 235 a type 2, with the channel taken from the first part id.
ScriptEntity volume_actor(std::uint8_t type, std::uint32_t model, Vec3 at, std::vector<std::uint32_t> parts) {
    script::ActorEntity a;
    a.type = type;
    a.id = model;
    a.matrix[3] = {at.x, at.y, at.z, 1};
    a.part_ids = std::move(parts);
    return {a};
}

TEST(SyncScriptTriggers, ActorsCarryTheirTriggersAndTakeThemAlong) {
    const std::vector<world::Triangle> cube = world_triangles(unit_cube());
    // Gives a pointer into `cube`, which must outlive the lookup, and null for models without
    // triangles.
    const ai::ModelTriangles models = [&](std::uint32_t id) { return id == 77 ? &cube : nullptr; };
    std::vector<Trigger> triggers = {presence(30)};
    ScriptScene scene;
    scene.entities.push_back({script::CameraEntity{}});
    scene.entities.push_back(volume_actor(235, 77, {10, 0, 0}, {40, 8}));
    scene.entities.push_back(volume_actor(236, 77, {0, 0, 0}, {41, 8}));  // not a volume
    scene.entities.push_back(volume_actor(234, 78, {0, 0, 0}, {42, 8}));  // no model triangles
    scene.entities.push_back(volume_actor(234, 77, {0, 0, 0}, {125}));    // gives no trigger
    ai::sync_script_triggers(triggers, scene, models);
    ASSERT_EQ(triggers.size(), 3u);
    EXPECT_EQ(triggers[1].origin, 1u);
    // The script key is the actor's index in the scene. It ties the trigger to its actor on later
    // passes, so entities must keep their slots.
    EXPECT_EQ(triggers[1].script_key, 1u);
    EXPECT_EQ(triggers[1].placement_index, ~std::uint64_t{1});
    EXPECT_EQ(triggers[1].type, 2);
    EXPECT_EQ(triggers[1].channel, 40);
    EXPECT_TRUE(triggers[1].planes.empty());
    EXPECT_EQ(triggers[1].bounds_min, (Vec3{10, 0, 0}));
    EXPECT_EQ(triggers[2].type, 1);
    // An unknown model still yields a trigger, just one with an empty volume.
    EXPECT_TRUE(triggers[2].triangles.empty());

    // An anonymous probe may hit the script's volume; the segment test works without planes.
    const TriggerProbe anonymous{{10.5f, -1, 0.5f}, {10.5f, 2, 0.5f}, 0.0f, -1, 0, 0, 0};
    // The segment runs from y = -1 to y = 2 through a cube spanning 0 to 1, so both ends are
    // outside and only a true crossing test can report the hit.
    EXPECT_TRUE(script::trigger_volume_hit(triggers[1], anonymous));

    // Moved: new triangles, still no planes; freed: gone on the next pass, the rest in order.
    scene.entities[1].get<script::ActorEntity>()->matrix[3] = {20, 0, 0, 1};
    // Set by hand to show that a later sync refreshes the geometry of an existing trigger in place
    // and keeps its progress.
    triggers[1].done = 1;
    ai::sync_script_triggers(triggers, scene, models);
    ASSERT_EQ(triggers.size(), 3u);
    EXPECT_EQ(triggers[1].bounds_min, (Vec3{20, 0, 0}));
    EXPECT_TRUE(triggers[1].planes.empty());
    EXPECT_EQ(triggers[1].done, 1);
    scene.entities[1].free();
    ai::sync_script_triggers(triggers, scene, models);
    ASSERT_EQ(triggers.size(), 2u);
    EXPECT_EQ(triggers[0].channel, 30);
    EXPECT_EQ(triggers[1].script_key, 3u);
}

TEST(MoveAttachedSounds, VoicesFollowTheirEntities) {
    ScriptScene scene;
    scene.entities.push_back(volume_actor(1, 0, {1, 2, 3}, {}));
    scene.entities.push_back({script::AnimEntity{}});
    scene.entities.push_back({script::CameraEntity{}});
    objects::SoundEvents sounds;
    for (int i = 0; i < 4; ++i) sounds.play_at(100, {0, 0, 0});
    sounds.voices[3].reset();  // free
    // The first number is the voice counted from 1, the last the entity index. After the three
    // plain cases come a freed voice, a voice number beyond the four played, an entity index out
    // of range and a zero middle field. None of these may move a voice: the last would otherwise
    // put voice 2 at {1, 2, 3}.
    const std::vector<ai::SoundAttachment> attachments = {{1, 1, 0}, {2, 1, 1}, {3, 1, 2}, {4, 1, 0},
                                                          {5, 1, 0}, {1, 1, 9}, {2, 0, 0}};
    // Captured by reference, so flipping it later changes what the same callback returns.
    bool resolves = false;
    const ai::FirstPartPosition first = [&](const script::AnimEntity&) {
        return resolves ? std::optional<Vec3>(Vec3{7, 8, 9}) : std::nullopt;
    };
    ai::move_attached_sounds(attachments, scene, sounds, first);
    EXPECT_EQ(sounds.voices[0]->position, (Vec3{1, 2, 3}));
    EXPECT_EQ(sounds.voices[1]->position, (Vec3{0, 0, 0}));  // parts did not resolve: kept
    EXPECT_EQ(sounds.voices[2]->position, (Vec3{0, 0, 0}));  // a camera is no sound source
    resolves = true;
    ai::move_attached_sounds(attachments, scene, sounds, first);
    EXPECT_EQ(sounds.voices[1]->position, (Vec3{7, 8, 9}));
}

TEST(ControlStepTrigger, RaisesTheRefusalTheExitAndTheCounterReport) {
    Trigger sw;
    sw.type = 10;
    sw.use_channel = 44;
    sw.need_channel = 45;
    sw.on_channel = 46;
    sw.message = 0x7000004;
    Trigger counter;
    counter.type = 13;
    counter.list = {47};
    counter.value = 99;
    Drones d = with_triggers({sw, counter});
    d.channels.set(44, 1, 1);
    d.channels.set(47, 1, 1);
    const ChannelLogs quiet;
    ai::control_step_trigger(d, d.triggers[0], {}, {}, 2, {&quiet, stderr});
    ai::control_step_trigger(d, d.triggers[1], {}, {}, 2, {&quiet, stderr});
    EXPECT_EQ(d.music_director.music_cues[3], 0);
    ASSERT_EQ(d.hud_messages.size(), 1u);
    // The refusal has become a HUD message, and the trigger's own request is back at 0 so that it
    // is not shown again.
    EXPECT_EQ(d.triggers[0].message_request, 0);
    EXPECT_EQ(d.counter_report.reported, 1u);
    EXPECT_EQ(d.counter_report.value, 99u);
    EXPECT_EQ(d.triggers[1].consumed, 0);
    d.channels.set(45, 1, 3);
    d.level_fade = {1, 5, 6, 7};  // a fade already running stays
    // The use channel is still set from before, so meeting the requirement is enough to raise the
    // exit. The fade for level 5 keeps running and is not restarted for the new level.
    ai::control_step_trigger(d, d.triggers[0], {}, {}, 4, {&quiet, stderr});
    EXPECT_EQ(d.level_change.raised, 1u);
    EXPECT_EQ(d.level_change.next_level, 0x7000004u);
    EXPECT_EQ(d.level_exit, 1);
    EXPECT_EQ(d.music_director.music_cues[3], 1);
    EXPECT_EQ(d.level_fade.level_id, 5u);
    // A switch without a message is done but raises nothing.
    Drones quiet_switch = with_triggers({sw});
    quiet_switch.triggers[0].message = 0;
    quiet_switch.channels.set(44, 1, 1);
    quiet_switch.channels.set(45, 1, 1);
    ai::control_step_trigger(quiet_switch, quiet_switch.triggers[0], {}, {}, 4, {&quiet, stderr});
    EXPECT_EQ(quiet_switch.triggers[0].done, 1);
    EXPECT_EQ(quiet_switch.level_change.raised, 0u);
}

TEST(ControlStepTrigger, WritesTheLevelLogLineEverySixtyTicks) {
    TempDir dir;
    const auto path = dir.path() / "log.txt";
    std::FILE* out = std::fopen(path.c_str(), "w+");
    ASSERT_NE(out, nullptr);
    ChannelLogs logs;
    logs.level_log = true;
    Trigger sw;
    sw.type = 10;
    sw.use_channel = 0x2C;
    sw.need_channel = 45;
    sw.message = 0x7000004;
    sw.placement_index = 12;
    Drones d = with_triggers({sw});
    d.channels.set(0x2C, 1, 0, logs, out);
    // Of the ticks 59 to 121 just 60 and 120 are multiples of sixty. Channel 45 is never set, so
    // the switch stays unused and both lines report `gone=false`.
    for (std::uint32_t tick = 59; tick <= 121; ++tick)
        ai::control_step_trigger(d, d.triggers[0], {}, {}, tick, {&logs, out});
    // C requires a reposition between writing and reading the same stream, and this one also
    // returns to the start.
    std::fseek(out, 0, SEEK_SET);
    std::string text(4096, '\0');
    text.resize(std::fread(text.data(), 1, text.size(), out));
    std::fclose(out);
    const std::string line60 = "[levellog] frame 60 LOAD_LEVEL placement 12 next 07000004 gate 0x2c=ON gone=false\n";
    const std::string line120 = "[levellog] frame 120 LOAD_LEVEL placement 12 next 07000004 gate 0x2c=ON gone=false\n";
    EXPECT_NE(text.find(line60), std::string::npos) << text;
    EXPECT_NE(text.find(line120), std::string::npos) << text;
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3) << text;  // with the channel's own line
}

// --- Golden run -----------------------------------------------------------

// 600 ticks of a level with triggers of every type, two movers, a player and
// three guards walking, shots, use requests, a script volume born and freed,
// and a switch that ends the level.
struct GoldenFacts {
    std::uint64_t hash = 0;
    std::size_t most_triggers = 0, hud_messages = 0;
    // `level_change` holds the id of the next level, not a count. `presence_ticks` adds up four
    // channel values per tick, so one tick can add more than 1.
    std::uint32_t level_change = 0, counter_reports = 0, presence_ticks = 0, done = 0;
};

// Plays the scripted level and returns its hash with some totals. If the archive does not parse,
// the facts stay zero and the test fails on its first check.
GoldenFacts golden_run() {
    GoldenFacts facts;
    const std::vector<std::uint8_t> bytes = trigger_archive();
    const auto level = Level::parse(bytes);
    if (!level) return facts;
    Drones d;
    d.triggers = script::build_triggers(*level);
    const std::vector<world::Triangle> cube = world_triangles(unit_cube());
    const ai::ModelTriangles models = [&](std::uint32_t id) { return id == 5 ? &cube : nullptr; };
    ScriptScene scene;
    ai::ChannelSnapshots snapshots;
    std::vector<script::ShotTrace> traces, next_traces;
    StateHasher h;
    for (std::uint32_t tick = 1; tick <= 600; ++tick) {
        const float t = static_cast<float>(tick);
        // Inputs derive from the tick number alone, with no random generator. The player starts
        // near x = -2, crosses x = 0 to 1 during ticks 100 to 150, stands at {4, 0.5, 0.5} on tick
        // 300 and ends at x = 10.
        std::vector<TriggerProbe> probes = {player_probe({-2.0f + 0.02f * t, 0.5f, 0.5f + 0.01f * (t - 300.0f)})};
        for (int g = 1; g <= 3; ++g)
            probes.push_back(guard_probe(
                {static_cast<float>(g) * 2.0f - 0.015f * t, 1.0f, 0.3f * static_cast<float>(g)}, 0x100 * g + 11));
        if (tick % 50 == 10) probes.push_back({{0.5f, 3, 0.5f}, {0.5f, 1.1f, 0.5f}, 0.2f, -2, 0, 0, 1});
        // Shots reach the triggers one tick late: a trace made on tick 37 is passed on during tick
        // 38 and dropped after it.
        traces = std::exchange(next_traces, {});
        if (tick % 37 == 0)
            next_traces.push_back(
                {{-1, 0.5f, 0.5f + 0.001f * t}, {9, 0.5f, 0.5f}, static_cast<std::uint16_t>(tick % 4)});
        ai::trigger_calc(0x700000B, d.triggers, d.channels, probes, traces, tick);
        if (tick % 90 == 45)
            d.pending_use = ai::UseRequest{{1.5f, 0.5f, 0.5f}, {0, 0, 0}, std::vector<std::uint8_t>{1}};
        if (tick % 130 == 7) d.use_requests.push_back({{0.5f, 0, 0.5f}, {0, 0.5f, 0}});
        // `trigger_calc` has already run this tick, so this level's rule from channel 52 to 45
        // first sees the value on tick 251.
        if (tick == 250) d.channels.set(52, 1, tick);
        ai::apply_use_requests(d, tick);
        // Taken after the use requests but before the channel sets further down, which therefore
        // first appear in the next tick's snapshot.
        ai::take_channel_snapshot(snapshots, d.channels);
        if (tick == 100) {
            d.screen_fade = {1, 0.0f, 0.01f, 1};
            d.overlay_timer = {1, 40};
            d.fade_with_camera = 1;
            // The camera has to go in first, because the code below reaches the volume actor as
            // entity 1.
            scene.entities.push_back({script::CameraEntity{}});
            scene.entities.push_back(volume_actor(235, 5, {0, 0, 0}, {60, 24}));
        }
        // The upper bound keeps this from touching the actor once its slot is freed on tick 400.
        if (tick > 100 && tick < 400)
            scene.entities[1].get<script::ActorEntity>()->matrix[3] = {0.01f * (t - 100.0f), 0, 0, 1};
        if (tick == 400) {
            scene.entities[0].free();
            scene.entities[1].free();
        }
        ai::step_screen_fade(d.screen_fade);
        ai::step_overlay_timer(d.overlay_timer);
        ai::check_script_camera(d, scene);
        // Runs after `trigger_calc`, so a volume born on tick 100 is first evaluated on tick 101.
        ai::sync_script_triggers(d.triggers, scene, models);
        if (tick == 300) d.channels.set(53, 1, tick);                 // the switch's requirement
        if (tick == 200 || tick == 500) d.channels.set(51, 1, tick);  // the switch's use channel
        if (tick % 70 == 0) d.channels.set(45, 1, tick);              // fed to the counter
        // Presence triggers are left out, as `trigger_calc` has dealt with them. The loop holds a
        // reference into `d.triggers`, so a step must not add or remove triggers; that is left to
        // the sync above.
        for (Trigger& trig : d.triggers)
            if (trig.type != script::TRIGGER_PRESENCE) ai::control_step_trigger(d, trig, probes, traces, tick);
        // Whatever is fed in here, and its order, determines the golden value, so changing this
        // block calls for a new stored hash.
        h.add(tick).add(d.channels.values).add(d.channels.set_frames);
        h.add(snapshots.previous).add(snapshots.current);
        h.add(static_cast<std::uint64_t>(d.triggers.size()));
        for (const Trigger& trig : d.triggers) {
            h.add(trig.placement_index).add(trig.origin).add(trig.done).add(trig.cooldown).add(trig.bounds_min);
            h.add(trig.bounds_max).add(static_cast<std::uint64_t>(trig.planes.size()));
            for (const world::Plane& p : trig.planes) h.add(p);
            if (trig.mover) h.add(trig.mover->position).add(trig.mover->placement[3]);
        }
        h.add(static_cast<std::uint64_t>(d.hud_messages.size()))
            .add(d.level_change.raised)
            .add(d.level_change.next_level);
        h.add(d.level_fade.running)
            .add(d.level_fade.level_id)
            .add(d.counter_report.reported)
            .add(d.counter_report.value);
        h.add(d.screen_fade.active).add(d.screen_fade.value).add(d.screen_fade.state).add(d.overlay_timer.active);
        h.add(d.overlay_timer.remaining).add(d.camera_present).add(d.level_exit);
        facts.most_triggers = std::max(facts.most_triggers, d.triggers.size());
        // Reads and clears the flag so that one report is not counted again next tick. It comes
        // after the hashing, which still has to see the raised flag.
        facts.counter_reports += std::exchange(d.counter_report.reported, 0);
        facts.presence_ticks +=
            d.channels.value(40) + d.channels.value(42) + d.channels.value(50) + d.channels.value(60);
    }
    facts.hash = h.value();
    facts.hud_messages = d.hud_messages.size();
    facts.level_change = d.level_change.next_level;
    for (const Trigger& trig : d.triggers) facts.done += trig.done;
    return facts;
}

TEST(TriggerGolden, SixHundredTicksHashTheSameEverywhere) {
    const GoldenFacts facts = golden_run();
    // What the run went through, so the hash stands for a run that did something.
    EXPECT_EQ(facts.most_triggers, 11u);  // ten built, one script volume for a while
    EXPECT_GT(facts.hud_messages, 0u);
    EXPECT_EQ(facts.level_change, 0x7000002u);
    EXPECT_GT(facts.counter_reports, 0u);
    EXPECT_GT(facts.presence_ticks, 0u);
    EXPECT_GT(facts.done, 0u);
    // A mismatch says only that some state moved on some tick; the facts checked above help tell a
    // broken scenario from a small numeric change.
    EXPECT_EQ(facts.hash, 0x5b4d14fca2c5e363ull);
}

}  // namespace
}  // namespace gw::test
