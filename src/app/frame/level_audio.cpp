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
        std::optional<audio::AudioOutput> output;
        if (host)
            if (std::expected<audio::AudioOutput, audio::NoOutputDevice> started = audio::start_audio_output(*host))
                output = std::move(*started);
        if (output)
            sound.output = std::move(output);
        else
            std::fputs("audio: no output device; running silent\n", stderr);
        if (music) {
            sound.set_music_keys({music->track});
            auto bytes = std::make_shared<const std::vector<std::uint8_t>>(std::move(music->ssd));
            sound.set_music_table(audio::MusicTrack::from_info(music->info, bytes), music->track);
            audio.music = LevelMusicTable{std::move(music->info), std::move(bytes), music->track};
        }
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

Vec3 listener_right(Vec3 forward) {
    // Only the sound system reads the axis, and it never feeds the
    // simulation back: host float, no console rounding needed.
    const float len = std::max(std::sqrt(forward.x * forward.x + forward.z * forward.z), 0.000001f);
    return {forward.z / len, 0.0f, -forward.x / len};
}

void step_game_audio(LevelAudio& audio, scene::Scene& scene, std::span<const ai::MusicCommand> fresh) {
    if (!audio.sound_system || !scene.sim) return;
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

    std::uint8_t music_state = audio::MUSIC_STATE_NONE;
    for (const ai::MusicCommand& c : fresh) {
        if (c.kind == ai::MusicCommand::START || c.kind == ai::MusicCommand::TRACK) {
            sound.add_music_command(c);
        } else if (c.kind == ai::MusicCommand::CUT) {
            music_state = c.flag;
        } else {
            break;  // an unknown kind ends the hand-over; what follows it is dropped
        }
    }

    const std::array<Vec3, 4> listener_record{listener, listener_right(forward), Vec3{0.0f, 1.0f, 0.0f}, forward};
    sound.set_game_state(d.skip_started, std::ranges::count(d.camera_states, CAMERA_RUNNING) > 0);
    d.sound_events.build_commands(audio.sound_table, listener_record,
                                  [&sound](std::uint32_t handle) { return sound.handle_live(handle); });

    audio::FrameSound frame;
    frame.commands = std::exchange(d.sound_events.commands, {});
    frame.sound_ids = std::exchange(audio.frame_sounds, {});
    frame.log = switch_present("GW_MPFX_LOG");
    frame.frame = d.frame;
    if (const std::optional<std::size_t> zone = world::smallest_zone(scene.cels, listener)) {
        const world::CelZone& z = scene.cels[*zone];
        frame.zone = audio::ZoneRequest{z.sound, z.sound >= 20 || z.sound_flag != 0};
    }
    frame.listener = listener;
    frame.music_state = music_state;
    sound.update(std::move(frame));
}

}  // namespace gw::app
