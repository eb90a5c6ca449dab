// The sound system of a level: its banks (one of them the primary), the
// speech streams, the music table's keys, the music commands handed over by
// the game, and once per frame the frame's sound update.
//
// This form holds and records everything the game hands it but plays
// nothing: the mixer fills the inside of these operations, not their names.
// Until then, a frame's inputs stay readable through `last_frame()`.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "core/console_math.hpp"
#include "formats/sound/music.hpp"
#include "formats/sound/soundbank.hpp"
#include "game/objects/sound_events.hpp"
#include "game/tick/music_director.hpp"

namespace gw::audio {

struct Bank {
    SoundBankSet bank;
    std::vector<std::uint8_t> samples;  // the bank's SBF bytes
};

struct Streams {
    std::vector<StreamLutEntry> table;
    std::shared_ptr<const std::vector<std::uint8_t>> data;  // STREAMS.BIN, shared with whoever else reads it
};

// The sound zone around the listener: its type and whether it counts strongly.
struct ZoneRequest {
    std::int32_t type = 0;
    bool strong = false;
    bool operator==(const ZoneRequest&) const = default;
};

// The type that switches the zone effect off instead of setting a level.
inline constexpr std::int32_t ZONE_EFFECT_OFF = -26472;
// The frame's music state when no music command set one.
inline constexpr std::uint8_t MUSIC_STATE_NONE = 2;

// The credits music as the front end hands it over: the track's description,
// its SSD bytes and the volume it plays at.
struct CreditsMusic {
    std::uint32_t track = 0;
    MusicInfo info;
    std::vector<std::uint8_t> ssd;
    float volume = 0.0f;
};

// One frame's inputs to the sound update.
struct FrameSound {
    std::vector<objects::SoundCommand> commands;
    std::vector<std::uint32_t> sound_ids;  // sounds started by id alone (the front end's)
    std::optional<ZoneRequest> zone;
    bool log = false;  // GW_MPFX_LOG
    std::uint32_t frame = 0;
    Vec3 listener;
    std::uint8_t music_state = MUSIC_STATE_NONE;
};

// What one update was given, as the sound system kept it.
struct FrameRecord {
    FrameSound input;
    std::vector<ai::MusicCommand> music_commands;  // handed over since the previous update
    std::uint8_t cutscene_skip = 0;
    bool cutscene_playing = false;
};

class SoundSystem {
public:
    // An empty sound system: no banks, no primary key, no streams.
    static SoundSystem create() { return {}; }

    // Adds the bank under `key`; the key becomes the primary one when none is set yet.
    void add_primary_bank(std::uint64_t key, SoundBankSet bank, std::vector<std::uint8_t> samples);
    // Adds a further bank; a later bank under the same key replaces the earlier.
    void add_bank(std::uint64_t key, SoundBankSet bank, std::vector<std::uint8_t> samples);
    // Replaces the speech streams; the old table and its data are released.
    void set_streams(std::vector<StreamLutEntry> table, std::shared_ptr<const std::vector<std::uint8_t>> data);
    // The music keys a music request may name.
    void set_music_keys(std::vector<std::uint32_t> keys) { music_keys_ = std::move(keys); }
    // Remembers `key` as the pending music request when the music table holds it.
    void request_music(std::uint32_t key);
    // Marks every live item for removal (silences the old level at a level start).
    void remove();
    // Pauses or resumes the game's sounds (the front end's own keep playing).
    void set_game_paused(bool paused) { game_paused_ = paused; }
    bool game_paused() const { return game_paused_; }
    // The player's music and sound volumes, from the option rows.
    void set_volumes(float music, float sound) {
        music_volume_ = music;
        sound_volume_ = sound;
    }
    float music_volume() const { return music_volume_; }
    float sound_volume() const { return sound_volume_; }

    // Plays the credits music, replacing any held before.
    void play_credits(CreditsMusic music) { credits_ = std::move(music); }
    const std::optional<CreditsMusic>& credits() const { return credits_; }
    // What the sound system does with its sound items besides the level's:
    // 0 the usual, 1 keeps them over a level start.
    std::uint32_t mode_word() const { return mode_word_; }
    void set_mode_word(std::uint32_t mode) { mode_word_ = mode; }

    // The game's part of the coming update, handed over before it.
    void add_music_command(const ai::MusicCommand& command) { music_commands_.push_back(command); }
    void set_game_state(std::uint8_t cutscene_skip, bool cutscene_playing) {
        cutscene_skip_ = cutscene_skip;
        cutscene_playing_ = cutscene_playing;
    }

    // The frame's sound update. A zone request sets the zone level (its type
    // clamped to 0..100, or the effect off for ZONE_EFFECT_OFF) and the zone
    // factor (50 when strong, else 100); without one both stay as they were.
    void update(FrameSound frame);

    // Whether the voice with this handle still sounds. Nothing sounds here,
    // so every voice ends at its first poll.
    bool still_playing(std::uint32_t /*handle*/) const { return false; }

    const std::map<std::uint64_t, Bank>& banks() const { return banks_; }
    std::optional<std::uint64_t> primary_key() const { return primary_key_; }
    const std::optional<Streams>& streams() const { return streams_; }
    std::optional<std::uint32_t> pending_music() const { return pending_music_; }
    const std::vector<ai::MusicCommand>& music_commands() const { return music_commands_; }
    std::int32_t zone_level() const { return zone_level_; }
    bool zone_effect_off() const { return zone_effect_off_; }
    std::int32_t zone_factor() const { return zone_factor_; }
    // The music value the game's music director hears back: 0 while no music plays.
    std::uint32_t music_value() const { return music_value_; }
    // The flag byte the game's music director waits on while it is set.
    std::uint8_t flag_byte() const { return flag_byte_; }
    std::uint64_t updates() const { return updates_; }
    const std::optional<FrameRecord>& last_frame() const { return last_frame_; }
    std::uint64_t items_marked_for_removal() const { return marked_for_removal_; }
    std::uint64_t removals() const { return removals_; }

private:
    std::map<std::uint64_t, Bank> banks_;
    std::optional<std::uint64_t> primary_key_;
    std::optional<Streams> streams_;
    std::vector<std::uint32_t> music_keys_;
    std::optional<std::uint32_t> pending_music_;
    std::vector<ai::MusicCommand> music_commands_;
    std::uint8_t cutscene_skip_ = 0;
    bool cutscene_playing_ = false;
    std::int32_t zone_level_ = 0;
    bool zone_effect_off_ = false;
    std::int32_t zone_factor_ = 100;
    std::uint32_t music_value_ = 0;
    std::uint8_t flag_byte_ = 0;
    float music_volume_ = 0.0f;
    float sound_volume_ = 0.0f;
    std::uint64_t updates_ = 0;
    std::optional<FrameRecord> last_frame_;
    std::uint64_t live_items_ = 0;  // none sound here, so none is ever live
    std::uint64_t marked_for_removal_ = 0;
    std::uint64_t removals_ = 0;  // calls of remove
    bool game_paused_ = false;
    std::optional<CreditsMusic> credits_;
    std::uint32_t mode_word_ = 0;
};

}  // namespace gw::audio
