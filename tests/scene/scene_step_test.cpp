// The scene's tick and its hand-over of music to the sound system: every
// record of the log reaches the sound system once, in order, and the log
// stays whole.
#include "scene/scene_step.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "scene/scene.hpp"

namespace gw::scene {
namespace {

using Commands = std::vector<ai::MusicCommand>;

// Records every hand-over; optionally meddles with the scene during the call.
class RecordingAudio : public GameAudio {
public:
    struct Log {
        std::vector<Commands> calls;
        std::vector<std::size_t> log_sizes_seen;  // the scene's log as the call finds it
        int destroyed = 0;
    };
    RecordingAudio(Log& log, bool meddle) : log_(log), meddle_(meddle) {}
    ~RecordingAudio() override { ++log_.destroyed; }

    void step(Scene& scene, std::span<const ai::MusicCommand> fresh) override {
        log_.calls.emplace_back(fresh.begin(), fresh.end());
        Commands& music = scene.sim->drones.music_director.commands;
        log_.log_sizes_seen.push_back(music.size());
        if (!meddle_) return;
        music.push_back(ai::MusicCommand::cut());
        scene.sound = std::make_unique<RecordingAudio>(log_, false);
    }

private:
    Log& log_;
    bool meddle_;
};

Scene scene_with_sim() {
    Scene s;
    s.sim.emplace();
    return s;
}

void emit(Scene& s, std::uint32_t track) { s.sim->drones.music_director.commands.push_back(ai::MusicCommand::track(track, 0)); }

void tick(Scene& s) {
    sim::TickInput input;
    s.step(input, 0, 0, 0);
}

TEST(SceneStep, HandsEachMusicRecordOnceAndKeepsTheLog) {
    RecordingAudio::Log log;  // outlives the scene and its sound system
    Scene s = scene_with_sim();
    s.sound = std::make_unique<RecordingAudio>(log, false);
    emit(s, 1);
    emit(s, 2);
    tick(s);
    tick(s);
    emit(s, 3);
    tick(s);
    const Commands one{ai::MusicCommand::track(1, 0), ai::MusicCommand::track(2, 0)};
    const Commands three{ai::MusicCommand::track(3, 0)};
    EXPECT_EQ(log.calls, (std::vector<Commands>{one, {}, three}));
    EXPECT_EQ(log.log_sizes_seen, (std::vector<std::size_t>{0, 0, 0}));
    EXPECT_EQ(s.sim->drones.music_director.commands,
              (Commands{ai::MusicCommand::track(1, 0), ai::MusicCommand::track(2, 0), ai::MusicCommand::track(3, 0)}));
    EXPECT_EQ(s.sound->music_cursor, 3u);
}

TEST(SceneStep, ACursorBeyondTheLogStartsOver) {
    RecordingAudio::Log log;  // outlives the scene and its sound system
    Scene s = scene_with_sim();
    s.sound = std::make_unique<RecordingAudio>(log, false);
    s.sound->music_cursor = 10;
    emit(s, 7);
    tick(s);
    EXPECT_EQ(log.calls, (std::vector<Commands>{{ai::MusicCommand::track(7, 0)}}));
    EXPECT_EQ(s.sound->music_cursor, 1u);
}

TEST(SceneStep, WhatTheSoundSystemDoesToTheSceneIsUndone) {
    RecordingAudio::Log log;  // outlives the scene and its sound system
    Scene s = scene_with_sim();
    s.sound = std::make_unique<RecordingAudio>(log, true);
    const GameAudio* stepped = s.sound.get();
    emit(s, 4);
    tick(s);
    EXPECT_EQ(s.sound.get(), stepped);  // the one placed during the call is dropped
    EXPECT_EQ(log.destroyed, 1);
    EXPECT_EQ(s.sim->drones.music_director.commands, (Commands{ai::MusicCommand::track(4, 0)}));
}

TEST(SceneStep, WithoutASoundSystemOrASimulation) {
    Scene silent = scene_with_sim();
    emit(silent, 5);
    silent.sim->drones.level_fade = {1, 0, 2, 2};
    tick(silent);
    EXPECT_EQ(silent.sim->drones.level_fade.fade_ticks, 1u);  // the tick ran
    EXPECT_EQ(silent.sim->drones.music_director.commands.size(), 1u);

    RecordingAudio::Log log;
    Scene empty;
    empty.sound = std::make_unique<RecordingAudio>(log, false);
    tick(empty);
    EXPECT_TRUE(log.calls.empty());
}

}  // namespace
}  // namespace gw::scene
