// The game audio step: the listener at the player, the fresh music commands
// by kind, the sound zone around the listener, and one sound update per
// simulation tick.
#include "app/frame/level_audio.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <expected>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/load/loaded_level.hpp"
#include "app/load/loader.hpp"
#include "core/console_convert.hpp"
#include "game/sim/sim.hpp"
#include "game/world/body.hpp"
#include "scene/scene.hpp"
#include "support/app/demo_disc.hpp"
#include "support/platform/fake_audio.hpp"
#include "support/scoped_variable.hpp"
#include "support/scene/level_scene_kit.hpp"
#include "support/temp_dir.hpp"

namespace gw::app {
namespace level_audio_test {

// A scene with a simulation, the player standing at `at`, and a silent sound system.
scene::Scene scene_with_player(Vec3 at) {
    // The simulation must exist before the body can be put in its local slot, which is where the
    // audio step finds the listener.
    scene::Scene s;
    s.sim.emplace();
    world::Body body;
    body.position = at;
    s.sim->local_slot.body = body;
    return s;
}

// A bank with a single table row, enough to tell one bank from another; the samples are given
// separately where a LoadedBank is built.
SoundBankSet bank_with_sound(std::uint32_t sound_id) {
    SoundBankSet b;
    b.sfx_table.push_back({sound_id, 0});
    return b;
}

// A default LevelAudio has no sound system, and the game step then leaves the simulation's music
// state alone. Tests of the step itself therefore need this one.
LevelAudio audio_with_sound() {
    LevelAudio a;
    a.sound_system = audio::SoundSystem::create();
    return a;
}

world::CelZone zone(Vec3 lo, Vec3 hi, std::int16_t sound, std::uint8_t flag = 0) {
    world::CelZone z;
    z.box_min = lo;
    z.box_max = hi;
    z.sound = sound;
    z.sound_flag = flag;
    return z;
}

TEST(LevelAudio, ChoosesTheSmallestZoneAroundTheListener) {
    // The listener stands at (0, 0.7, 0): the body at the origin on dry land.
    const Vec3 ear{0.0f, 0.7f, 0.0f};
    // request is the sound type and flag expected in the frame, or nothing when no zone holds the
    // listener.
    struct Row {
        const char* name;
        std::vector<world::CelZone> zones;
        std::optional<audio::SoundZone> request;
    };
    // Seventy boxes of equal volume, 20 * 20 * 20 = 8000, each with its index as its sound. The
    // two changes below make the 65th by far the smallest, at 8, and the 64th smaller than the
    // rest, at 19 * 20 * 20 = 7600. Sound 63 therefore wins only if the search stops after 64
    // holders.
    std::vector<world::CelZone> seventy;
    for (int i = 0; i < 70; ++i) seventy.push_back(zone({-10, -10, -10}, {10, 10, 10}, static_cast<std::int16_t>(i)));
    seventy[64] = zone({-1, -1, -1}, {1, 1, 1}, 99);  // the 65th holder is never compared
    seventy[63].box_max.x = 9.0f;                     // the 64th is
    // The tie row has volumes 2 * 2 * 2 and 4 * 2 * 1, both 8, so a later zone must be strictly
    // smaller to replace an earlier one; the next row has 512 against 4. The second member of the
    // result is not a plain copy of the zone's flag: 30 and 63 give true with flag 0, while 5 and
    // 19 give false.
    const Row rows[] = {
        {"no zone holds the listener", {zone({1, 0, 0}, {2, 2, 2}, 30)}, std::nullopt},
        {"on a face counts", {zone({0, 0.7f, -1}, {1, 1, 1}, 30)}, audio::SoundZone{30, true}},
        {"equal volumes: the first",
         {zone({-1, 0, -1}, {1, 2, 1}, 5), zone({-2, 0, -0.5f}, {2, 2, 0.5f}, 6)},
         audio::SoundZone{5, false}},
        {"smaller later zone replaces",
         {zone({-4, -4, -4}, {4, 4, 4}, 5), zone({-1, 0, -1}, {1, 1, 1}, 7, 1)},
         audio::SoundZone{7, true}},
        {"only the first 64 holders", seventy, audio::SoundZone{63, true}},
        {"type 19 without the flag", {zone({-1, 0, -1}, {1, 1, 1}, 19)}, audio::SoundZone{19, false}},
        {"type 19 with the flag", {zone({-1, 0, -1}, {1, 1, 1}, 19, 1)}, audio::SoundZone{19, true}},
        {"the off type", {zone({-1, 0, -1}, {1, 1, 1}, -26472)}, audio::SoundZone{-26472, false}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        scene::Scene s = scene_with_player({0.0f, 0.0f, 0.0f});
        s.cels = row.zones;
        LevelAudio a = audio_with_sound();
        const audio::GameFrameSound f = game_frame_sound(a, s, {});
        // The ear is the body's y plus water_ease minus underwater_blend, and a default body
        // contributes the 0.7 by itself.
        EXPECT_EQ(f.listener, ear);
        EXPECT_EQ(f.zone, row.request);
    }
}

TEST(LevelAudio, PassesMusicCommandsOnUntilAnUnknownKind) {
    // queued is what should reach the sound system, and fade is what should reach the frame: empty
    // without a cut, otherwise 0 or 1.
    struct Row {
        const char* name;
        std::vector<ai::MusicCommand> fresh;
        std::vector<audio::MusicCommand> queued;
        std::optional<std::int32_t> fade;
    };
    const ai::MusicCommand start = ai::MusicCommand::start(3, 70), track = ai::MusicCommand::track(71, 1);
    ai::MusicCommand cut = ai::MusicCommand::cut();
    // Any non-zero flag would do; 4 shows that the fade comes out as 1 and is not the flag's own
    // value.
    cut.flag = 4;
    // Kind 5 is not one the conversion knows. It ends the walk, so whatever stands behind it, even
    // a cut, is lost. A cut does not end the walk: the start after it is still queued.
    const ai::MusicCommand unknown{5, 0, 0, 0};
    const audio::MusicCommand started{0, 3, 70}, tracked{1, 71, 1};
    const Row rows[] = {
        {"none", {}, {}, std::nullopt},
        {"0, 1, 5, 1", {start, track, unknown, track}, {started, tracked}, std::nullopt},
        {"a cut with its flag set fades the music too", {track, cut, start}, {tracked, started}, 1},
        {"a cut without its flag fades the effects only", {ai::MusicCommand::cut()}, {}, 0},
        {"a cut behind an unknown kind is dropped", {unknown, cut}, {}, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const GameMusic music = game_music(row.fresh);
        EXPECT_EQ(music.commands, row.queued);
        EXPECT_EQ(music.fade, row.fade);
        // The step queues them in the sound system and hands the fade to the frame.
        scene::Scene s = scene_with_player({});
        LevelAudio a = audio_with_sound();
        // This call does the queueing, so it has to come before the look at music_commands.
        EXPECT_EQ(game_frame_sound(a, s, row.fresh).fade, row.fade);
        EXPECT_EQ(a.sound_system->music_commands(), row.queued);
    }
}

TEST(LevelAudio, TheLeftAxisIsTheHorizontalForwardTurnedAQuarter) {
    struct Row {
        Vec3 forward, left;
    };
    // The result is (z, 0, -x) divided by the horizontal length. For (-3, 7, 4) that length is 5,
    // which gives (0.8, 0, 0.6); the height of 7 plays no part. With no horizontal part the result
    // is the zero vector.
    const Row rows[] = {
        {{0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 0.0f}},  // straight up: no division by zero
        {{0.0f, -1.0f, 0.0f}, {0.0f, 0.0f, 0.0f}}, {{1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, -1.0f}},
        {{0.0f, 0.5f, 2.0f}, {1.0f, 0.0f, 0.0f}},  {{-3.0f, 7.0f, 4.0f}, {0.8f, 0.0f, 0.6f}},
    };
    // A zero may come out negative (-x / len for x = 0); the sound system does not tell them apart.
    for (const Row& row : rows) EXPECT_EQ(listener_left(row.forward), row.left);
}

TEST(LevelAudio, TheGamesCommandsBecomeRequestsOneToOne) {
    using objects::SoundCommand;
    using R = audio::SoundRequest;
    const objects::SoundRange range{2.0f, 30.0f};
    // Position, left, up, forward, in that order. Four different vectors make a swapped pair show
    // up in the comparison.
    const std::array<Vec3, 4> listener{Vec3{1, 2, 3}, Vec3{0, 0, 1}, Vec3{0, 1, 0}, Vec3{1, 0, 0}};
    // Filled in by hand, member by member. The request takes the sound first and the handle
    // second, Precache{9, 12}, the reverse of Play, which begins with the handle.
    SoundCommand span;
    span.kind = SoundCommand::Kind::Span;
    span.handle = 12;
    span.sound = 9;
    struct Row {
        const char* name;
        SoundCommand command;
        R request;
    };
    // The flag decides whether a start has a place: the first row passes a position and a range,
    // and both are dropped because the flag is false.
    const Row rows[] = {
        {"a start without a position", SoundCommand::start(1, 44, false, {5, 5, 5}, range), R::Play{1, 44}},
        {"a positional start with its range", SoundCommand::start(2, 45, true, {5, 6, 7}, range),
         R::Play{2, 45, Vec3{5, 6, 7}, std::pair{2.0f, 30.0f}}},
        {"a positional start without a range", SoundCommand::start(3, 46, true, {5, 6, 7}, std::nullopt),
         R::Play{3, 46, Vec3{5, 6, 7}}},
        {"move", SoundCommand::move(4, {1, 1, 1}), R::Move{4, {1, 1, 1}}},
        {"stop", SoundCommand::stop(0), R::Stop{0}},
        {"the listener: its second vector is the left axis", SoundCommand::listener_at(listener),
         R::Listener{listener[0], listener[1], listener[2], listener[3]}},
        {"the fifth kind precaches", span, R::Precache{9, 12}},
    };
    for (const Row& row : rows) EXPECT_EQ(sound_request(row.command), row.request) << row.name;
}

TEST(LevelAudio, HandsTheListenerRecordAndTheQueuedSoundsOver) {
    scene::Scene s = scene_with_player({1.0f, 2.0f, 3.0f});
    world::Body& body = *s.sim->local_slot.body;
    // Turns the view away from the default heading, so the forward and left vectors depend on the
    // body and are not fixed axes.
    body.heading = 1.0f;
    body.water_ease = 0.5f;
    body.underwater_blend = 0.25f;
    s.sim->drones.sound_events.play(44);
    // The track and the hold below are stale on purpose. The step must overwrite both with the
    // sound system's own state, which here has no track and no hold.
    s.sim->drones.music_reported_track = 9;
    s.sim->drones.music_director.hold = true;
    s.sim->drones.frame = 12;
    s.sim->drones.skip_started = 1;
    // The two camera states differ, so a single non-zero state is enough for the sound system to
    // count a cutscene as playing.
    s.sim->drones.camera_states = {0, 2};
    LevelAudio a = audio_with_sound();
    const audio::GameFrameSound f = game_frame_sound(a, s, {});

    // 2.0 + 0.5 - 0.25 = 2.25: water_ease raises the ear above the body's position and
    // underwater_blend lowers it.
    const Vec3 ear{1.0f, 2.25f, 3.0f};
    const Vec3 forward = body.view_dir();
    EXPECT_EQ(f.listener, ear);
    // The listener record comes first and the game's own commands follow it. Handles start at 1,
    // hence Play{1, 44}.
    EXPECT_EQ(f.requests, (std::vector<audio::SoundRequest>{
                              audio::SoundRequest::Listener{ear, listener_left(forward), Vec3{0.0f, 1.0f, 0.0f}, forward},
                              audio::SoundRequest::Play{1, 44}}));
    EXPECT_EQ(f.frame, 12u);
    EXPECT_EQ(a.sound_system->frame_number, 12u);
    EXPECT_TRUE(a.sound_system->cutscene_skipped);
    EXPECT_TRUE(a.sound_system->cutscene_playing);
    // The simulation's side: its command list taken, the sound system's music state heard back.
    EXPECT_TRUE(s.sim->drones.sound_events.commands.empty());
    EXPECT_EQ(s.sim->drones.music_reported_track, 0u);
    EXPECT_FALSE(s.sim->drones.music_director.hold);
}

TEST(LevelAudio, TheRequestLogNamesTheStartsOfTheGame) {
    scene::Scene s = scene_with_player({0.0f, 0.0f, 0.0f});
    // Level with the ear, so the distance is that of the 3-4-5 triangle on the ground, the 5.0 in
    // the log. Sound 44 is printed in hexadecimal as 0x2c.
    s.sim->drones.sound_events.play_at(44, {3.0f, 0.7f, 4.0f});
    s.sim->drones.frame = 7;
    LevelAudio a = audio_with_sound();
    // Has to be set before the step runs, since the step is what writes the log to stderr.
    test::ScopedVariable log("GW_MPFX_LOG", "");
    testing::internal::CaptureStderr();
    step_game_audio(a, s, {});
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_THAT(err, testing::StartsWith("[snd] f7 listener [0.0, 0.7, 0.0] norm ["));
    EXPECT_THAT(err, testing::EndsWith("\n[snd] f7 start 0x2c handle 1 at Some([3.0, 0.7, 4.0]) dist Some(5.0)\n"));
}

// Without a sound system there is no music state to report back, so the track stays 9 and the
// voice stays registered. The command list is empty afterwards all the same.
TEST(LevelAudio, WithoutASoundSystemNothingIsTaken) {
    scene::Scene s = scene_with_player({});
    s.sim->drones.sound_events.play(44);
    s.sim->drones.music_reported_track = 9;
    LevelAudio a;
    step_game_audio(a, s, {});
    EXPECT_EQ(s.sim->drones.music_reported_track, 9u);
    EXPECT_EQ(s.sim->drones.sound_events.voices.size(), 1u);
    EXPECT_TRUE(s.sim->drones.sound_events.commands.empty());
}

TEST(LevelAudio, TheSceneStepUpdatesTheSoundOncePerTick) {
    scene::Scene s = scene_with_player({4.0f, 1.0f, -2.0f});
    auto owned = std::make_unique<LevelAudio>(audio_with_sound());
    // Ownership moves into the scene on the next line, so the pointer for the later checks is
    // taken first. It is valid as long as the scene keeps this sound object.
    const LevelAudio* audio = owned.get();
    s.sound = std::move(owned);
    std::vector<std::uint32_t> frames;
    for (int i = 0; i < 5; ++i) {
        sim::TickInput input;
        s.step(input, 0, 0, 0);
        frames.push_back(audio->sound_system->frame_number);
    }
    // The clock gains 17 with each update, so a second update in the same tick would show up as
    // 170 in place of 85.
    EXPECT_EQ(audio->sound_system->clock, 5 * 17);  // one update a tick
    EXPECT_EQ(frames, (std::vector<std::uint32_t>{1, 2, 3, 4, 5}));
}

// A loaded level with a simulation of level 0x7000004 and every audio input.
LoadedLevel level_with_audio() {
    // Three banks in slots 8, 3 and 9, deliberately out of order, with different samples. The
    // music row and the drone row carry the same level id as the simulation, so that they belong
    // to this level.
    LoadedLevel level;
    level.scene.sim.emplace();
    level.scene.sim->drones.level_id = 0x7000004;
    level.audio.level_bank = LoadedBank{bank_with_sound(1), 8, {1, 2, 3}};
    level.audio.other_banks = {LoadedBank{bank_with_sound(2), 3, {4}}, LoadedBank{bank_with_sound(3), 9, {5}}};
    level.audio.speech_streams = SpeechStreams{{StreamLutEntry{0, 16, 16, 0}}, std::vector<std::uint8_t>(32, 7)};
    level.audio.level_music = LevelMusic{MusicInfo{}, 70, std::vector<std::uint8_t>(64, 1)};
    MapTables tables;
    MapMusicEntry music;
    music.level_id = 0x7000004;
    music.music_id = 3;
    tables.music = {music};
    MapDroneDataEntry row;
    row.level_id = 0x7000004;
    // Comes back as alert_watch.seconds once the level's entry has been applied to the simulation.
    row.word8 = 5;
    row.value12 = 12.5f;
    row.half4 = 3;
    tables.drones = {row};
    level.audio.map_music = tables;
    return level;
}

// Starting the audio empties every input in the level, including those that find no use because
// there is no bank or no simulation.
void expect_inputs_taken(const LoadedLevel& level) {
    EXPECT_FALSE(level.audio.level_bank.has_value());
    EXPECT_TRUE(level.audio.other_banks.empty());
    EXPECT_FALSE(level.audio.speech_streams.has_value());
    EXPECT_FALSE(level.audio.level_music.has_value());
    EXPECT_FALSE(level.audio.map_music.has_value());
    EXPECT_FALSE(level.audio.sound_table.has_value());
}

TEST(StartLevelAudio, StartsTheOutputOnTheHostOrRunsSilentWithoutADevice) {
    test::FakeAudioHost host;
    {
        // The level lives in a block of its own, because its end is what must drop the output
        // stream. The host stands outside the block so that the stream can be examined afterwards.
        LoadedLevel level = level_with_audio();
        testing::internal::CaptureStderr();
        LevelAudio& audio = start_level_audio(level, &host);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_TRUE(audio.sound_system->output.has_value());
        // An assertion and not an expectation, since the next line dereferences the stream.
        ASSERT_TRUE(host.stream);
        EXPECT_TRUE(host.stream->playing);
    }
    EXPECT_TRUE(host.stream->dropped);  // the level's output went with it

    // Makes the same host refuse to open. The sound system must still exist then; only its output
    // is absent.
    host.device = false;
    LoadedLevel level = level_with_audio();
    testing::internal::CaptureStderr();
    LevelAudio& audio = start_level_audio(level, &host);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "audio: no output device; running silent\n");
    EXPECT_FALSE(audio.sound_system->output.has_value());
    EXPECT_TRUE(audio.sound_system.has_value());
}

TEST(StartLevelAudio, RunsSilentOnAMachineWithoutASoundDevice) {
    // The program's own host; test machines have no sound device, so its
    // open fails and the level runs silent with the line.
    std::unique_ptr<platform::AudioHost> host = platform::open_sdl_audio_host();
    LoadedLevel level = level_with_audio();
    testing::internal::CaptureStderr();
    LevelAudio& audio = start_level_audio(level, host.get());
    const std::string err = testing::internal::GetCapturedStderr();
    // With a real device the silent path is not taken, so there is nothing to check and the test
    // skips.
    if (audio.sound_system->output) GTEST_SKIP() << "this machine has a sound device";
    EXPECT_THAT(err, testing::EndsWith("audio: no output device; running silent\n"));
}

TEST(StartLevelAudio, TakesEveryInputIntoTheSoundSystemAndRunsSilent) {
    LoadedLevel level = level_with_audio();
    testing::internal::CaptureStderr();
    LevelAudio& audio = start_level_audio(level, nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "audio: no output device; running silent\n");
    expect_inputs_taken(level);
    // The returned reference, the scene's sound and game_audio are one object. The scene owns it,
    // so the reference must not outlive the level.
    EXPECT_EQ(level.scene.sound.get(), &audio);
    EXPECT_EQ(level.game_audio, &audio);

    ASSERT_TRUE(audio.sound_system.has_value());
    const audio::SoundSystem& sound = *audio.sound_system;
    // The level's own bank is preferred whatever its slot: here 8, although 3 is the lowest.
    EXPECT_EQ(sound.preferred_bank(), 8u);
    std::vector<std::uint64_t> keys;
    for (const auto& [key, bank] : sound.banks()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::uint64_t>{3, 8, 9}));
    EXPECT_EQ(sound.banks().at(8).samples, (std::vector<std::uint8_t>{1, 2, 3}));
    ASSERT_TRUE(sound.streams().has_value());
    EXPECT_EQ(sound.streams()->data->size(), 32u);
    EXPECT_FALSE(audio.sound_system->output.has_value());
    ASSERT_TRUE(audio.music.has_value());
    EXPECT_EQ(audio.music->value, 70u);
    EXPECT_EQ(audio.music->track_bytes->size(), 64u);
    ASSERT_TRUE(sound.music_table().has_value());
    EXPECT_EQ(sound.music_table()->number, 70u);
    // Equal pointers and not just equal bytes: the sound system and LevelAudio share the track.
    EXPECT_EQ(sound.music_table()->track.data, audio.music->track_bytes);  // one copy of the track

    // The level's sound entry went into the simulation.
    const ai::Drones& d = level.scene.sim->drones;
    EXPECT_EQ(d.music_director.maps.size(), 1u);
    EXPECT_EQ(d.music_director.music_cues[1], 1);
    EXPECT_EQ(d.alert_watch.seconds, 5u);

    // A second start finds nothing to take and leaves the director alone.
    testing::internal::CaptureStderr();
    // The bank is gone by now, so this start has no sound system to offer. It replaces the first
    // start's state, so the references audio and sound above must not be read past this line.
    LevelAudio& again = start_level_audio(level, nullptr);
    testing::internal::GetCapturedStderr();
    EXPECT_FALSE(again.sound_system.has_value());
    // Still one record: a director that already has maps is not filled a second time.
    EXPECT_EQ(level.scene.sim->drones.music_director.maps.size(), 1u);
}

TEST(StartLevelAudio, TheStepReadsTheLevelsSoundTableForLoopsAndDistance) {
    LoadedLevel level = level_with_audio();
    level.scene.sim->local_slot.body = world::Body{};
    // Fifty rows indexed by sound id, so 44, 45 and 46 each have one; 46 keeps the default values.
    std::vector<SfxOutput> table(50);
    table[44].quiet = true;  // loops: never polled to its end
    table[45].flag_b = true;
    table[45].noise_b = 10.0f;  // culled past 11 m
    level.audio.sound_table = table;
    testing::internal::CaptureStderr();
    LevelAudio& audio = start_level_audio(level, nullptr);
    testing::internal::GetCapturedStderr();
    objects::SoundEvents& sounds = level.scene.sim->drones.sound_events;
    sounds.play(44);
    // The handles follow the order of these calls, 1 to 4. The ear is 0.7 above the origin, so the
    // two sources lie about 11.52 and 10.52 away, one on each side of the limit of 11.
    sounds.play_at(45, {0.0f, 0.0f, 11.5f});
    sounds.play_at(45, {0.0f, 0.0f, 10.5f});
    sounds.play(46);  // past the table: no loop flag, so it ends once the sound system says so

    using R = audio::SoundRequest;
    std::vector<R> requests;
    // Several ticks, because the game learns that a sound has ended by asking the sound system in
    // a later tick, after the update that dealt with its start.
    for (int tick = 0; tick < 9; ++tick) {
        audio::GameFrameSound f = game_frame_sound(audio, level.scene, {});
        // The requests have to be copied before the update, which takes the frame by move.
        // Skipping the first element keeps one listener record per tick out of the list.
        requests.insert(requests.end(), f.requests.begin() + 1, f.requests.end());  // past the listener record
        audio.sound_system->update(std::move(f));
    }
    auto has = [&](const R& want) { return std::ranges::count(requests, want) > 0; };
    EXPECT_TRUE(has(R::Play{1, 44}));
    // The loop flag keeps handle 1 from being stopped, although the level's bank has no sound 44
    // to play either.
    EXPECT_FALSE(has(R::Stop{1}));
    EXPECT_FALSE(has(R::Play{2, 45, Vec3{0.0f, 0.0f, 11.5f}}));
    EXPECT_TRUE(has(R::Move{2, {0.0f, 0.0f, 11.5f}}));  // a culled voice still follows its source
    EXPECT_TRUE(has(R::Play{3, 45, Vec3{0.0f, 0.0f, 10.5f}}));
    // The level's bank has no sound 46: nothing plays under its handle, so the game lets it go.
    EXPECT_TRUE(has(R::Stop{4}));
}

TEST(StartLevelAudio, StopsTheFurtherBanksAtTheFirstEmptySlot) {
    audio::SoundSystem sound = audio::SoundSystem::create();
    std::vector<std::optional<LoadedBank>> slots;
    slots.emplace_back(LoadedBank{bank_with_sound(2), 3, {4}});
    // The gap ends the walk, so the bank in slot 9 behind it is not added.
    slots.emplace_back(std::nullopt);
    slots.emplace_back(LoadedBank{bank_with_sound(3), 9, {5}});
    add_bank_slots(sound, std::move(slots));
    ASSERT_EQ(sound.banks().size(), 1u);
    EXPECT_EQ(sound.banks().begin()->first, 3u);
    // Further banks do not become the preferred one, so with no level bank there is none.
    EXPECT_EQ(sound.preferred_bank(), std::nullopt);
}

TEST(StartLevelAudio, WithoutALevelBankThereIsNoSoundButTheEntryIsStillApplied) {
    struct Row {
        const char* name;
        // The level's bank and its simulation vary independently: the bank decides whether there
        // is sound, the simulation whether there is a director to receive the entry.
        bool bank, sim, director_has_records;
        std::size_t maps_after;  // the director's records afterwards; SIZE_MAX: no simulation
    };
    // The second row starts with two records and must end with two, while applying the entry to an
    // empty director gives one. The third row still gets its sound system, since that depends on
    // the bank alone.
    const Row rows[] = {
        {"no bank: no sound, the entry applied", false, true, false, 1},
        {"a director with records is left alone", true, true, true, 2},
        {"no simulation: the tables dropped", true, false, false, SIZE_MAX},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        LoadedLevel level = level_with_audio();
        if (!row.bank) level.audio.level_bank.reset();
        if (!row.sim) level.scene.sim.reset();
        // Dereferences the simulation, so a row may ask for records only if it also keeps the
        // simulation.
        if (row.director_has_records) level.scene.sim->drones.music_director.maps.resize(2);
        testing::internal::CaptureStderr();
        LevelAudio& audio = start_level_audio(level, nullptr);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(audio.sound_system.has_value(), row.bank);
        // Output is attempted only with a bank, and with no host that attempt prints the silent
        // line. An empty stderr therefore means that it was not attempted.
        EXPECT_EQ(err.empty(), !row.bank);  // no bank: no output is started
        expect_inputs_taken(level);
        if (row.sim) {
            EXPECT_EQ(level.scene.sim->drones.music_director.maps.size(), row.maps_after);
        }
    }
}

TEST(StartLevelAudio, TheDemoLevelSoundsOncePerTickAtThePlayer) {
    test::TempDir dir;
    const std::filesystem::path iso = test::write_demo_disc(dir);
    LoadRequest request;
    request.image_path = iso;
    request.level_name = test::demo::LEVEL;
    test::SteppingClock clock(1'000'000);
    // The loader's output is captured so that it can serve as the message if the load fails.
    testing::internal::CaptureStderr();
    std::expected<LoadedLevel, Error> loaded = load_level(std::move(request), clock);
    const std::string printed = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(loaded.has_value()) << printed;
    ASSERT_TRUE(loaded->scene.sim.has_value());
    // The load applied the level's sound entry and kept the tables for the audio start.
    EXPECT_FALSE(loaded->scene.sim->drones.music_director.maps.empty());
    // The first cue holds the level's id, so the entry that was applied is the one for this level.
    EXPECT_EQ(loaded->scene.sim->drones.music_director.music_cues[0], static_cast<std::int32_t>(test::demo::LEVEL_ID));
    EXPECT_TRUE(loaded->audio.map_music.has_value());

    testing::internal::CaptureStderr();
    LevelAudio* audio = &start_level_audio(*loaded, nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "audio: no output device; running silent\n");

    ASSERT_TRUE(audio->sound_system.has_value());
    EXPECT_EQ(audio->sound_system->preferred_bank(), 0u);  // the level bank lies in slot 0
    ASSERT_EQ(audio->sound_system->banks().size(), 1u);
    EXPECT_EQ(audio->sound_system->banks().begin()->first, 0u);

    scene::Scene& s = loaded->scene;
    std::vector<std::uint32_t> frames;
    for (int i = 0; i < 8; ++i) {
        sim::TickInput input;
        s.step(input, 0, 0, 0);
        frames.push_back(audio->sound_system->frame_number);
        const world::Body& body = *s.sim->local_slot.body;
        // Computed after the step, so the listener must follow the body's position at the end of
        // the tick. The console arithmetic is repeated in the same order, add and then subtract,
        // because another order could round differently and change the last digit below.
        const Vec3 ear{body.position.x,
                       console_sub(console_add(body.position.y, body.water_ease), body.underwater_blend),
                       body.position.z};
        // The sound system keeps positions as whole thousandths: a coordinate of 1.5 becomes 1500.
        // Values too large for 32 bits are held at the limit.
        EXPECT_EQ(audio->sound_system->listener,
                  (audio::Position{saturate_i32(ear.x * 1000.0f), saturate_i32(ear.y * 1000.0f),
                                   saturate_i32(ear.z * 1000.0f)}));
    }
    EXPECT_EQ(frames, (std::vector<std::uint32_t>{1, 2, 3, 4, 5, 6, 7, 8}));
    // Eight ticks at 17 each make 136, so the loaded level also updates its sound once per tick.
    EXPECT_EQ(audio->sound_system->clock, 8 * 17);
}

}  // namespace level_audio_test
}  // namespace gw::app
