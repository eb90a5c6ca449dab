// A level's game audio: the sound system with the level's banks, the audio
// output, the music table, and once per simulation tick the step that hands
// the simulation's sound and music to the sound system.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "app/load/asset_tables.hpp"
#include "audio/audio_output.hpp"
#include "audio/sound_system.hpp"
#include "formats/sound/music.hpp"
#include "game/tick/music_director.hpp"
#include "platform/audio.hpp"
#include "scene/scene_step.hpp"

namespace gw::app {

struct LevelMusicTable {
    MusicInfo info;
    std::shared_ptr<const std::vector<std::uint8_t>> track_bytes;
    std::uint32_t value = 0;  // the level's music id
};

// Owned by the level's scene; without a sound system the whole record means no audio.
class LevelAudio final : public scene::GameAudio {
public:
    std::optional<audio::SoundSystem> sound_system;  // holds the audio output, which keeps the device running
    std::vector<std::uint32_t> frame_sounds;         // sounds by id for the next update; starts empty
    std::optional<LevelMusicTable> music;
    std::vector<SfxOutput> sound_table;  // empty when the executable has none

    void step(scene::Scene& scene, std::span<const ai::MusicCommand> fresh) override;
};

struct LoadedLevel;

// Turns the loaded level's audio inputs into its game audio, owned by the
// level's scene (and pointed to by `game_audio`): the level bank as the
// preferred bank, the further banks, the speech streams, the audio output (with
// none, one line on the standard error stream and the game runs silent) and
// the music table. Without a level bank there is no sound system and no
// output. The map music tables become the simulation's sound entry unless its
// director already holds records. The level keeps none of its inputs. The
// output is started on `host`; without a host there is none.
LevelAudio& start_level_audio(LoadedLevel& level, platform::AudioHost* host);

// Adds the further banks in order, up to the first empty slot.
void add_bank_slots(audio::SoundSystem& sound, std::vector<std::optional<LoadedBank>> slots);

// One tick's sound step, after the tick: the listener at the player, the
// ambient emitters, the music director's inputs and the fresh music
// commands, the queued sounds as commands, the sound zone around the
// listener, then the sound system's update. Nothing without a sound system
// or a simulation.
void step_game_audio(LevelAudio& audio, scene::Scene& scene, std::span<const ai::MusicCommand> fresh);

// The listener's right axis from its forward direction: the horizontal
// forward turned a quarter to the right, (0, 0, 0) when forward is vertical.
Vec3 listener_right(Vec3 forward);

}  // namespace gw::app
