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
#include "game/objects/sound_events.hpp"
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
    std::optional<LevelMusicTable> music;
    std::vector<SfxOutput> sound_table;  // empty when the executable has none

    void step(scene::Scene& scene, std::span<const ai::MusicCommand> fresh) override;
};

struct LoadedLevel;

// Turns the loaded level's audio inputs into its game audio, owned by the
// level's scene (and pointed to by `game_audio`): the level bank as the
// preferred bank, the further banks, the speech streams, the music table and
// last the audio output (with none, one line on the standard error stream and
// the game runs silent). Without a level bank there is no sound system and no
// output. The map music tables become the simulation's sound entry unless its
// director already holds records. The level keeps none of its inputs. The
// output is started on `host`; without a host there is none.
LevelAudio& start_level_audio(LoadedLevel& level, platform::AudioHost* host);

// Adds the further banks in order, up to the first empty slot.
void add_bank_slots(audio::SoundSystem& sound, std::vector<std::optional<LoadedBank>> slots);

// One tick's sound step, after the tick: the listener at the player, the
// ambient emitters, the music director's inputs, the fresh music commands
// (queued, or the frame's fade request), the queued sounds as requests, the
// sound zone around the listener, then the sound system's update. Nothing without a sound system
// or a simulation.
void step_game_audio(LevelAudio& audio, scene::Scene& scene, std::span<const ai::MusicCommand> fresh);
// The step without its update: everything the sound system is told before
// it, and the frame it is then given. Needs a sound system and a simulation.
audio::GameFrameSound game_frame_sound(LevelAudio& audio, scene::Scene& scene,
                                       std::span<const ai::MusicCommand> fresh);

// The game's music commands as the sound system takes them: kinds 0 and 1
// queued, kind 2 the frame's fade request (its flag set: 1), and nothing
// from the first unknown kind on.
struct GameMusic {
    std::vector<audio::MusicCommand> commands;
    std::optional<std::int32_t> fade;
};
GameMusic game_music(std::span<const ai::MusicCommand> fresh);

// The listener's left axis from its forward direction: the horizontal
// forward turned a quarter turn, (0, 0, 0) when forward is vertical.
Vec3 listener_left(Vec3 forward);

// One of the game's sound commands as the sound system's request.
audio::SoundRequest sound_request(const objects::SoundCommand& command);

}  // namespace gw::app
