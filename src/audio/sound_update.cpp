// The frame's sound update: each source's requests, then the one tail every
// frame shares (voice ends, item step, music, delivery).
#include "audio/sound_update.hpp"

#include <cmath>
#include <string>
#include <utility>

#include <fmt/core.h>

#include "audio/sound_log.hpp"
#include "audio/sound_system.hpp"
#include "core/console_convert.hpp"
#include "core/float_text.hpp"

namespace gw::audio {
namespace {

std::string vector_text(Vec3 v) {
    return fmt::format("[{}, {}, {}]", debug_float(v.x), debug_float(v.y), debug_float(v.z));
}

bool menu_music_sound(std::uint32_t id) { return id == MENU_MUSIC_SOUND_A || id == MENU_MUSIC_SOUND_B; }

// Marks every item of this id, however many there are. Nothing is erased here, so the list keeps
// its size while callers go on through their ids.
void stop_sound(std::vector<SoundItem>& items, std::uint32_t id) {
    for (SoundItem& item : items)
        if (item.sound_id == id) SoundSystem::kill(item, "remove");
}

// The distance is measured from the listener in the frame data, not from the position the manager
// stores. A sound without a position logs None for both values.
void log_play(const GameFrameSound& f, const SoundRequest::Play& p) {
    std::string at = "None";
    std::string dist = "None";
    if (p.position) {
        const Vec3 d{p.position->x - f.listener.x, p.position->y - f.listener.y, p.position->z - f.listener.z};
        at = fmt::format("Some({})", vector_text(*p.position));
        dist = fmt::format("Some({})", debug_float(std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z)));
    }
    sound_log(fmt::format("[snd] f{} start {:#x} handle {} at {} dist {}", f.frame, p.id, p.handle, at, dist));
}

// The zone is set first, then the requests run in list order, so a Stop reaches only the items
// that exist at that point in the list.
void apply_game_frame(SoundSystem& s, std::vector<MixCommand>& batch, const GameFrameSound& f) {
    if (f.zone) s.set_zone(f.zone->level, f.zone->flag);
    for (const SoundRequest& r : f.requests) {
        if (const auto* p = std::get_if<SoundRequest::Play>(&r.op)) {
            if (f.log) log_play(f, *p);
            std::optional<std::pair<std::int32_t, std::int32_t>> distances;
            if (p->distances) distances = std::pair{saturate_i32(p->distances->first), saturate_i32(p->distances->second)};
            (void)s.play(batch, p->id, p->position, p->handle, distances);
        } else if (const auto* m = std::get_if<SoundRequest::Move>(&r.op)) {
            s.move_items(m->handle, m->position);
        } else if (const auto* stop = std::get_if<SoundRequest::Stop>(&r.op)) {
            // Handle 0 stops every item, just as it moves every item in move_items.
            for (SoundItem& item : s.items)
                if (stop->handle == 0 || item.handle == stop->handle) SoundSystem::kill(item, "remove");
        } else if (const auto* l = std::get_if<SoundRequest::Listener>(&r.op)) {
            if (f.log)
                sound_log(fmt::format("[snd] f{} listener {} norm {} dir {}", f.frame, vector_text(l->position),
                                      vector_text(l->left), vector_text(l->forward)));
            s.set_listener(l->position, l->forward, l->left);
        } else if (const auto* pre = std::get_if<SoundRequest::Precache>(&r.op)) {
            (void)s.precache(batch, pre->id, pre->frames);
        }
    }
    // This tests whether a fade was given, not its value: a fade holding 0 still starts and just
    // sets fade_also_music to 0. A fade given again in a later frame restarts from the clock of
    // that frame.
    if (f.fade) {
        s.fade_state = 1;
        s.fade_start = s.clock;
        s.fade_also_music = *f.fade;
    }
}

}  // namespace

std::uint32_t SoundSystem::music_value() const {
    // A stream that has stopped may still be held, so both cases have to read as 0.
    if (!music_stream || music_stream->stopped()) return 0;
    return static_cast<std::uint32_t>(music_stream->committed_section());
}

void SoundSystem::play_credits(CreditsMusic music) {
    auto bytes = std::make_shared<const std::vector<std::uint8_t>>(std::move(music.ssd));
    // The table must carry this track number before the queued command runs, because finish_frame
    // drops a start whose number differs from the table's.
    set_music_table(MusicTrack::from_info(music.info, std::move(bytes)), music.track);
    queue_music_command({0, music.track, 0});
}

// The source only decides what goes into the batch. finish_frame runs whichever branch was taken,
// or none, so voices, items and music advance on every call.
void SoundSystem::update(SoundSource source) {
    std::vector<MixCommand> batch;
    if (const auto* game = std::get_if<GameFrameSound>(&source)) {
        apply_game_frame(*this, batch, *game);
    } else if (const auto* lists = std::get_if<StopAndPlay>(&source)) {
        // Stops come before plays, so an id in both lists has its old items marked before the new
        // one starts. The two menu music sounds are passed over in both lists and carry on.
        for (const std::uint32_t id : lists->stop)
            if (!menu_music_sound(id)) stop_sound(items, id);
        for (const std::uint32_t id : lists->play)
            if (!menu_music_sound(id)) (void)play(batch, id, std::nullopt, 0, std::nullopt);
    } else if (const auto* list = std::get_if<StopList>(&source)) {
        for (const std::uint32_t id : list->ids) stop_sound(items, id);
        // Unlike the paired lists above, this source ends the menu music even when its ids are not
        // listed.
        stop_sound(items, MENU_MUSIC_SOUND_A);
        stop_sound(items, MENU_MUSIC_SOUND_B);
    } else if (const auto* one = std::get_if<OnePlay>(&source)) {
        (void)play(batch, one->id, std::nullopt, one->handle, std::nullopt);
    }
    finish_frame(std::move(batch));
}

void SoundSystem::finish_frame(std::vector<MixCommand> batch) {
    // The manager hears voice ends from its shadow alone, so it decides the
    // same with or without a device; the output's own reports are dropped.
    if (output) (void)output->take_ended();
    // The shadow is advanced before it receives this frame's batch, so a voice started now can be
    // reported as ended in the next frame at the earliest.
    const std::vector<std::uint32_t> ended = voice_shadow.tick();
    // step_items runs before the append, so its own commands stand in the batch ahead of the
    // reverb level it returns.
    batch.emplace_back(MixCommand::SetReverbLevel{step_items(batch, ended)});

    // The queue is emptied up front and each command runs once. A start followed by a request in
    // the same frame works, since the request then finds the new stream. A start for another track
    // number leaves the current stream playing, and a request without a stream is dropped.
    for (const MusicCommand& c : std::exchange(music_commands_, {})) {
        if (c.kind == 0) {
            if (music_table_ && music_table_->number == c.a)
                music_stream = MusicStream::create(music_table_->track, static_cast<std::int32_t>(c.b), batch);
        } else if (music_stream) {
            music_stream->request(static_cast<std::int32_t>(c.a), c.b != 0);
        }
    }
    if (music_stream) {
        // With a device the stream follows what was actually heard, so it never runs dry.
        const std::uint64_t position = output ? output->music_position() : voice_shadow.music_consumed();
        // Feeding follows the commands, so a stream created above gets its first data in this same
        // batch.
        music_stream->feed(position, batch);
        // Sent in each frame that has a stream, so changes to the player's volume, the ducking or
        // the fade need no command of their own.
        batch.emplace_back(
            MixCommand::SetMusicVolume{music_stream->volume(music_volume_, duck_level, music_fade)});
    }

    // The mirror and the shadow read the batch before the output takes it by move; sending it
    // first would leave them a moved-from vector.
    if (mirror_sink) mirror_sink->append(batch);
    voice_shadow.apply(batch);
    if (output) output->send_batch(std::move(batch));
}

}  // namespace gw::audio
