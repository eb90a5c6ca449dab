#include "app/frame/level_audio.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <utility>

#include "app/load/loaded_level.hpp"

#include "core/console_math.hpp"
#include "core/switches.hpp"
#include "game/sim/sim.hpp"
#include "game/tick/level_sound_entry.hpp"
#include "game/world/cel_graph.hpp"
#include "scene/scene.hpp"

namespace gw::app {
namespace {

// A cut-scene camera record in this state is running.
constexpr std::uint8_t CAMERA_RUNNING = 2;

}  // namespace

audio::SoundRequest sound_request(const objects::SoundCommand& c) {
    using R = audio::SoundRequest;
    switch (c.kind) {
        case objects::SoundCommand::Kind::Start: {
            R::Play play{c.handle, c.sound};
            if (c.positional != 0) {
                play.position = c.position;
                if (c.range) play.distances = std::pair{c.range->near_distance, c.range->far_distance};
            }
            return play;
        }
        case objects::SoundCommand::Kind::Move:
            return R::Move{c.handle, c.position};
        case objects::SoundCommand::Kind::Stop:
            return R::Stop{c.handle};
        case objects::SoundCommand::Kind::Listener:
            return R::Listener{c.listener[0], c.listener[1], c.listener[2], c.listener[3]};
        case objects::SoundCommand::Kind::Span:
            break;
    }
    // The game never makes this kind; it carries a sound and a frame count.
    return R::Precache{c.sound, static_cast<std::int32_t>(c.handle)};
}

void add_bank_slots(audio::SoundSystem& sound, std::vector<std::optional<LoadedBank>> slots) {
    for (std::optional<LoadedBank>& slot : slots) {
        if (!slot) break;
        sound.add_extra_bank(slot->slot, std::move(slot->bank), std::move(slot->sbf));
    }
}

LevelAudio& start_level_audio(LoadedLevel& level, platform::AudioHost* host) {
    LevelAudioInputs& in = level.audio;
    auto owned = std::make_unique<LevelAudio>();
    LevelAudio& audio = *owned;

    std::optional<LoadedBank> bank = std::exchange(in.level_bank, std::nullopt);
    std::vector<LoadedBank> others = std::exchange(in.other_banks, {});
    std::optional<SpeechStreams> streams = std::exchange(in.speech_streams, std::nullopt);
    std::optional<LevelMusic> music = std::exchange(in.level_music, std::nullopt);
    if (std::optional<std::vector<SfxOutput>> table = std::exchange(in.sound_table, std::nullopt))
        audio.sound_table = std::move(*table);
    if (bank) {
        audio::SoundSystem sound = audio::SoundSystem::create();
        sound.add_bank(bank->slot, std::move(bank->bank), std::move(bank->sbf));
        std::vector<std::optional<LoadedBank>> slots;
        slots.reserve(others.size());
        for (LoadedBank& other : others) slots.emplace_back(std::move(other));
        add_bank_slots(sound, std::move(slots));
        if (streams)
            sound.set_streams(std::move(streams->table),
                              std::make_shared<const std::vector<std::uint8_t>>(std::move(streams->bytes)));
        if (music) {
            sound.set_music_keys({music->track});
            auto bytes = std::make_shared<const std::vector<std::uint8_t>>(std::move(music->ssd));
            sound.set_music_table(audio::MusicTrack::from_info(music->info, bytes), music->track);
            audio.music = LevelMusicTable{std::move(music->info), std::move(bytes), music->track};
        }
        // Last, so the device starts on a sound system that is complete.
        std::optional<audio::AudioOutput> output;
        if (host)
            if (std::expected<audio::AudioOutput, audio::NoOutputDevice> started = audio::start_audio_output(*host))
                output = std::move(*started);
        if (output)
            sound.output = std::move(output);
        else
            std::fputs("audio: no output device; running silent\n", stderr);
        audio.sound_system = std::move(sound);
    }

    // The director is installed once per simulation: a second start, or a
    // load that already applied the entry, leaves it as it is.
    if (std::optional<MapTables> tables = std::exchange(in.map_music, std::nullopt))
        if (level.scene.sim && level.scene.sim->drones.music_director.maps.empty())
            ai::apply_level_sound_entry(level.scene.sim->drones, std::move(*tables));

    level.scene.sound = std::move(owned);
    level.game_audio = &audio;
    return audio;
}

void LevelAudio::step(scene::Scene& scene, std::span<const ai::MusicCommand> fresh) {
    step_game_audio(*this, scene, fresh);
}

Vec3 listener_left(Vec3 forward) {
    // Only the sound system reads the axis, and it never feeds the
    // simulation back: host float, no console rounding needed.
    const float len = std::max(std::sqrt(forward.x * forward.x + forward.z * forward.z), 0.000001f);
    return {forward.z / len, 0.0f, -forward.x / len};
}

GameMusic game_music(std::span<const ai::MusicCommand> fresh) {
    GameMusic music;
    for (const ai::MusicCommand& c : fresh) {
        if (c.kind == ai::MusicCommand::START) {
            music.commands.push_back({0, c.a, c.b});
        } else if (c.kind == ai::MusicCommand::TRACK) {
            music.commands.push_back({1, c.a, c.flag});
        } else if (c.kind == ai::MusicCommand::CUT) {
            music.fade = c.flag != 0 ? 1 : 0;
        } else {
            break;  // an unknown kind ends the hand-over; what follows it is dropped
        }
    }
    return music;
}

void step_game_audio(LevelAudio& audio, scene::Scene& scene, std::span<const ai::MusicCommand> fresh) {
    if (!audio.sound_system || !scene.sim) return;
    audio.sound_system->update(game_frame_sound(audio, scene, fresh));
}

audio::GameFrameSound game_frame_sound(LevelAudio& audio, scene::Scene& scene,
                                       std::span<const ai::MusicCommand> fresh) {
    audio::SoundSystem& sound = *audio.sound_system;
    sim::Sim& sim = *scene.sim;
    ai::Drones& d = sim.drones;

    // The ears: the body's point raised by its water ease and lowered by its
    // underwater blend (0.7 and 0 on dry land). The point decides which
    // ambient emitters start and which voices are culled, both game state,
    // so it takes the console's sums.
    Vec3 listener;
    Vec3 forward;
    if (const std::optional<world::Body>& body = sim.local_slot.body) {
        listener = {body->position.x,
                    console_sub(console_add(body->position.y, body->water_ease), body->underwater_blend),
                    body->position.z};
        forward = body->view_dir();
    }
    d.sound_events.update_ambients(d.ambients, listener);

    d.music_reported_track = sound.music_value();
    d.music_director.hold = sound.flag_byte() != 0;

    audio::GameFrameSound frame;
    GameMusic music = game_music(fresh);
    for (const audio::MusicCommand& c : music.commands) sound.queue_music_command(c);
    frame.fade = music.fade;

    const std::array<Vec3, 4> listener_record{listener, listener_left(forward), Vec3{0.0f, 1.0f, 0.0f}, forward};
    sound.set_frame_state(d.frame, std::ranges::count(d.camera_states, CAMERA_RUNNING) > 0, d.skip_started != 0);
    d.sound_events.build_commands(audio.sound_table, listener_record,
                                  [&sound](std::uint32_t handle) { return sound.handle_live(handle); });

    // The list is emptied but keeps its room for the next frame's commands.
    std::vector<objects::SoundCommand>& commands = d.sound_events.commands;
    frame.requests.reserve(commands.size());
    for (const objects::SoundCommand& c : commands) frame.requests.push_back(sound_request(c));
    commands.clear();
    frame.log = switch_present("GW_MPFX_LOG");
    frame.frame = d.frame;
    if (const std::optional<std::size_t> zone = world::smallest_zone(scene.cels, listener)) {
        const world::CelZone& z = scene.cels[*zone];
        frame.zone = audio::SoundZone{z.sound, z.sound >= 20 || z.sound_flag != 0};
    }
    frame.listener = listener;
    return frame;
}

}  // namespace gw::app
