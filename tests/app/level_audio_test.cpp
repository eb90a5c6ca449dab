// The game audio step: the listener at the player, the fresh music commands
// by kind, the sound zone around the listener, and one sound update per
// simulation tick.
#include "app/level_audio.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "game/sim/sim.hpp"
#include "game/world/body.hpp"
#include "scene/scene.hpp"

namespace gw::app {
namespace {

// A scene with a simulation, the player standing at `at`, and a silent sound system.
scene::Scene scene_with_player(Vec3 at) {
    // The sim is made first because the local slot lives inside it, and the body goes straight
    // into that slot without a level load.
    scene::Scene s;
    s.sim.emplace();
    world::Body body;
    body.position = at;
    s.sim->local_slot.body = body;
    return s;
}

// A default LevelAudio has no sound system, and WithoutASoundSystemNothingIsTaken relies on that.
// Tests that read last_frame() need one, so they start from here.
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
    struct Row {
        const char* name;
        std::vector<world::CelZone> zones;
        std::optional<audio::ZoneRequest> request;
    };
    // Seventy boxes hold the listener, each at first 20 * 20 * 20 = 8000 in volume. Box 63 is then
    // cut to 19 * 20 * 20 = 7600 and wins, while box 64, with a volume of 8, would win if it were
    // looked at.
    std::vector<world::CelZone> seventy;
    for (int i = 0; i < 70; ++i) seventy.push_back(zone({-10, -10, -10}, {10, 10, 10}, static_cast<std::int16_t>(i)));
    seventy[64] = zone({-1, -1, -1}, {1, 1, 1}, 99);  // the 65th holder is never compared
    seventy[63].box_max.x = 9.0f;                     // the 64th is
    // Volumes decide: in the equal row both boxes come to 8 (2 * 2 * 2 and 4 * 2 * 1), and in the
    // row after it 4 replaces 512. The second member of the request is no plain copy of the flag,
    // since with flag 0 types 30 and 63 expect true but 5 and 19 expect false.
    const Row rows[] = {
        {"no zone holds the listener", {zone({1, 0, 0}, {2, 2, 2}, 30)}, std::nullopt},
        {"on a face counts", {zone({0, 0.7f, -1}, {1, 1, 1}, 30)}, audio::ZoneRequest{30, true}},
        {"equal volumes: the first", {zone({-1, 0, -1}, {1, 2, 1}, 5), zone({-2, 0, -0.5f}, {2, 2, 0.5f}, 6)},
         audio::ZoneRequest{5, false}},
        {"smaller later zone replaces", {zone({-4, -4, -4}, {4, 4, 4}, 5), zone({-1, 0, -1}, {1, 1, 1}, 7, 1)},
         audio::ZoneRequest{7, true}},
        {"only the first 64 holders", seventy, audio::ZoneRequest{63, true}},
        {"type 19 without the flag", {zone({-1, 0, -1}, {1, 1, 1}, 19)}, audio::ZoneRequest{19, false}},
        {"type 19 with the flag", {zone({-1, 0, -1}, {1, 1, 1}, 19, 1)}, audio::ZoneRequest{19, true}},
        {"the off type", {zone({-1, 0, -1}, {1, 1, 1}, -26472)}, audio::ZoneRequest{-26472, false}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        scene::Scene s = scene_with_player({0.0f, 0.0f, 0.0f});
        s.cels = row.zones;
        LevelAudio a = audio_with_sound();
        step_game_audio(a, s, {});
        ASSERT_TRUE(a.sound_system->last_frame().has_value());
        EXPECT_EQ(a.sound_system->last_frame()->input.listener, ear);
        EXPECT_EQ(a.sound_system->last_frame()->input.zone, row.request);
    }
}

// The step walks the list in order and stops at the first kind it does not know, so what comes
// after is lost. A cut is not passed on: its flag becomes the music state of the frame. {track,
// cut, start} thus gives {track, start} and state 1.
TEST(LevelAudio, PassesMusicCommandsOnUntilAnUnknownKind) {
    struct Row {
        const char* name;
        std::vector<ai::MusicCommand> fresh;
        std::vector<ai::MusicCommand> passed;
        std::uint8_t state;
    };
    const ai::MusicCommand start = ai::MusicCommand::start(3, 70), track = ai::MusicCommand::track(71, 1);
    ai::MusicCommand cut = ai::MusicCommand::cut();
    cut.flag = 1;
    const ai::MusicCommand unknown{5, 0, 0, 0};
    const Row rows[] = {
        {"none", {}, {}, audio::MUSIC_STATE_NONE},
        {"0, 1, 5, 1", {start, track, unknown, track}, {start, track}, audio::MUSIC_STATE_NONE},
        {"a cut sets the state", {track, cut, start}, {track, start}, 1},
        {"a cut behind an unknown kind is dropped", {unknown, cut}, {}, audio::MUSIC_STATE_NONE},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        scene::Scene s = scene_with_player({});
        LevelAudio a = audio_with_sound();
        step_game_audio(a, s, row.fresh);
        EXPECT_EQ(a.sound_system->last_frame()->music_commands, row.passed);
        EXPECT_EQ(a.sound_system->last_frame()->input.music_state, row.state);
    }
}

TEST(LevelAudio, TheRightAxisIsTheHorizontalForwardTurnedAQuarter) {
    struct Row {
        Vec3 forward, right;
    };
    // The result is (z / len, 0, -x / len) with len the length of (x, z); y plays no part. For
    // (-3, 7, 4) len is 5, which gives (0.8, 0, 0.6). Straight up or down len is 0 and the result
    // is the zero vector.
    const Row rows[] = {
        {{0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 0.0f}},  // straight up: no division by zero
        {{0.0f, -1.0f, 0.0f}, {0.0f, 0.0f, 0.0f}},
        {{1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, -1.0f}},
        {{0.0f, 0.5f, 2.0f}, {1.0f, 0.0f, 0.0f}},
        {{-3.0f, 7.0f, 4.0f}, {0.8f, 0.0f, 0.6f}},
    };
    // A zero may come out negative (-x / len for x = 0); the sound system does not tell them apart.
    for (const Row& row : rows) EXPECT_EQ(listener_right(row.forward), row.right);
}

TEST(LevelAudio, HandsTheListenerRecordAndTheQueuedSoundsOver) {
    scene::Scene s = scene_with_player({1.0f, 2.0f, 3.0f});
    world::Body& body = *s.sim->local_slot.body;
    body.heading = 1.0f;
    // With these two water fields set the ear is expected 0.25 over the body, at 2.25, where dry
    // land would give 2.7.
    body.water_ease = 0.5f;
    body.underwater_blend = 0.25f;
    s.sim->drones.sound_events.play(44);
    s.sim->drones.music_reported_track = 9;
    s.sim->drones.music_director.hold = true;
    s.sim->drones.frame = 12;
    s.sim->drones.skip_started = 1;
    s.sim->drones.camera_states = {0, 2};
    LevelAudio a = audio_with_sound();
    a.frame_sounds = {7};
    step_game_audio(a, s, {});

    const Vec3 ear{1.0f, 2.25f, 3.0f};
    const Vec3 forward = body.view_dir();
    const audio::FrameRecord& f = *a.sound_system->last_frame();
    EXPECT_EQ(f.input.listener, ear);
    ASSERT_EQ(f.input.commands.size(), 2u);
    // The listener command comes first and the queued sound second; swapping them fails the test.
    // The entry of frame_sounds travels apart from both, in sound_ids.
    EXPECT_EQ(f.input.commands[0],
              objects::SoundCommand::listener_at({ear, listener_right(forward), Vec3{0.0f, 1.0f, 0.0f}, forward}));
    EXPECT_EQ(f.input.commands[1], objects::SoundCommand::start(1, 44, false, {}, std::nullopt));
    EXPECT_EQ(f.input.sound_ids, std::vector<std::uint32_t>{7});
    EXPECT_EQ(f.input.frame, 12u);
    EXPECT_EQ(f.cutscene_skip, 1u);
    EXPECT_TRUE(f.cutscene_playing);
    // The simulation's side: its command list taken, the sound system's music state heard back.
    EXPECT_TRUE(s.sim->drones.sound_events.commands.empty());
    EXPECT_EQ(s.sim->drones.music_reported_track, 0u);
    EXPECT_FALSE(s.sim->drones.music_director.hold);
    EXPECT_TRUE(a.frame_sounds.empty());
}

TEST(LevelAudio, WithoutASoundSystemNothingIsTaken) {
    scene::Scene s = scene_with_player({});
    s.sim->drones.sound_events.play(44);
    s.sim->drones.music_reported_track = 9;
    LevelAudio a;
    step_game_audio(a, s, {});
    // The reported track and the voice made by play(44) stay, but the command list is emptied even
    // with no sound system to take it, so commands do not pile up over the ticks.
    EXPECT_EQ(s.sim->drones.music_reported_track, 9u);
    EXPECT_EQ(s.sim->drones.sound_events.voices.size(), 1u);
    EXPECT_TRUE(s.sim->drones.sound_events.commands.empty());
}

TEST(LevelAudio, TheSceneStepUpdatesTheSoundOncePerTick) {
    scene::Scene s = scene_with_player({4.0f, 1.0f, -2.0f});
    auto owned = std::make_unique<LevelAudio>(audio_with_sound());
    const LevelAudio* audio = owned.get();
    // The scene takes ownership here, so the raw pointer taken above is the test's way in. It is
    // valid as long as the scene keeps this object.
    s.sound = std::move(owned);
    std::vector<std::uint32_t> frames;
    for (int i = 0; i < 5; ++i) {
        sim::TickInput input;
        s.step(input, 0, 0, 0);
        const audio::FrameRecord& f = *audio->sound_system->last_frame();
        frames.push_back(f.input.frame);
        // Read after the step, so the listener must match where the body ends the tick. The
        // comparison is exact, which is why the height is summed with console_add and not with a
        // plain +.
        const Vec3 p = s.sim->local_slot.body->position;
        EXPECT_EQ(f.input.listener, (Vec3{p.x, console_add(p.y, 0.7f), p.z}));
    }
    EXPECT_EQ(audio->sound_system->updates(), 5u);
    EXPECT_EQ(frames, (std::vector<std::uint32_t>{1, 2, 3, 4, 5}));
}

}  // namespace
}  // namespace gw::app
