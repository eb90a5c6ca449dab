// The sound system of a level: the sound-effect manager between the game and
// the mixer. The game hands it sound requests; it decides which become sound
// items, which items get some of the 48 mixer voices, and with which pitch and
// gains each voice plays. Everything it decides is integer arithmetic with
// truncating division and its own random generator, on the window-loop
// thread: two runs fed the same requests produce the same commands.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "audio/audio_output.hpp"
#include "audio/mixer.hpp"
#include "audio/music_stream.hpp"
#include "audio/sound_update.hpp"
#include "audio/voice_shadow.hpp"
#include "core/console_math.hpp"
#include "formats/sound/music.hpp"
#include "formats/sound/soundbank.hpp"

namespace gw::audio {

inline constexpr std::size_t VOICE_COUNT = 48;
inline constexpr std::size_t MAX_SOUND_ITEMS = 40;
inline constexpr std::size_t ITEM_SUB_SLOTS = 10;
inline constexpr std::size_t MAX_SEQUENCE_VARIANTS = 50;
inline constexpr std::size_t MAX_STREAMED_ITEMS = 2;

// The two menu music sounds: they take the music volume, not the effects'.
inline constexpr std::uint32_t MENU_MUSIC_SOUND_A = 0x1D7;
inline constexpr std::uint32_t MENU_MUSIC_SOUND_B = 0x470;

// One bank: what the loader read, its sample data, and the samples decoded
// from it so far (filled on first use, kept for the bank's life).
struct SoundBank {
    SoundBankSet bank;
    std::vector<std::uint8_t> samples;  // the bank's SBF bytes
    std::map<std::uint64_t, std::shared_ptr<const Sample>> sample_cache;
};

struct Streams {
    std::vector<StreamLutEntry> table;
    std::shared_ptr<const std::vector<std::uint8_t>> data;  // STREAMS.BIN, shared with whoever else reads it
};

// A variant is a voice choice of the parameter block, read once by its parser.
using SfxVariant = SfxVoiceParams;

// One sound id's definition in one bank, shared by every item of that sound.
struct SfxDef {
    std::vector<SfxVariant> variants;
    std::int64_t variant_count = 0;  // the modulus of a random pick, the length of a sequence
    std::uint32_t reverb = 0;
    std::int32_t placement_mode = 0;  // 0 pan, 1 straight ahead at its distance, 2 at its place, 3 just ahead
    std::int32_t near_distance = 0;   // metres
    std::int32_t far_distance = 0;
    std::int32_t max_instances = 0;  // 0: no limit
    std::int32_t priority = 0;
    std::int32_t duck_time = 0;  // clock units
    std::int32_t volume = 0;     // percent
    std::int32_t delay_min = 0;  // frames
    std::int32_t delay_max = 0;
    std::uint16_t reject_when_full = 0;
    std::uint16_t duck_depth = 0;  // percent
    std::uint16_t sequence = 0;
    std::uint16_t shuffle = 0;
    std::uint16_t repeat = 0;
    std::uint16_t scatter = 0;
    std::uint8_t zone_scaled = 0;
    std::uint8_t cutscene_pause = 0;

    static SfxDef from_params(const SfxParams& p);
};

// FNV-1a 64 over each sample's low byte, then its high byte.
std::uint64_t sample_digest(const Sample& sample);

struct SoundItem {
    // The digest of the sample sub-slot 0 last started, 0 before any: worked
    // out when asked, so a long speech line starts without a pass over it.
    std::uint64_t sample_digest() const { return first_sample ? audio::sample_digest(*first_sample) : 0; }

    std::array<std::optional<std::uint32_t>, ITEM_SUB_SLOTS> voices{};
    std::vector<std::uint32_t> variant_order;
    std::vector<MixCommand> held_commands;  // the key-ons of a held item, sent when it is released
    std::shared_ptr<const SfxDef> definition;
    std::string end_reason;
    std::array<std::int32_t, ITEM_SUB_SLOTS> volume{};  // 0..100
    std::array<std::int32_t, ITEM_SUB_SLOTS> pitch{};
    std::array<std::int32_t, ITEM_SUB_SLOTS> pan{};  // -100..100
    std::uint64_t sequence_remaining = 0;
    std::array<std::int32_t, MAX_SEQUENCE_VARIANTS> delays{};  // frames; -1 already started
    std::uint64_t bank_key = 0;
    std::shared_ptr<const Sample> first_sample;  // the sample sub-slot 0 last started
    std::uint32_t sound_id = 0;
    std::uint32_t age = 0;
    std::uint32_t passes_this_frame = 0;
    std::array<std::int32_t, 3> world_position{};  // millimetres
    std::array<std::int32_t, 3> effective_position{};
    std::uint32_t handle = 0;        // 0: none
    std::int32_t near_distance = 0;  // metres
    std::int32_t far_distance = 0;
    std::int32_t item_volume = 100;
    std::int32_t hold_frames = 0;
    bool killed = false;
    bool cutscene_fading = false;
    bool started_in_cutscene = false;
    bool streamed = false;
    bool cutscene_paused = false;
    bool paused = false;
};

// What a voice is doing, one for each mixer voice id.
struct VoiceSlot {
    static constexpr std::int32_t SINGLE = 0;  // or the rear partner of a pair
    static constexpr std::int32_t PAIR_MAIN = 1;
    static constexpr std::int32_t FREE = 2;

    std::int32_t link = FREE;
    std::uint32_t partner = 0;  // the rear partner's voice id when the link is PAIR_MAIN
    std::uint32_t voice = 0;
    std::int32_t pitch = 0;
    bool loop = false;
    bool active = false;
    bool stream = false;
    bool fresh = false;
};

// The manager's own generator: every draw advances the one shared state.
class SoundRandom {
public:
    // One step; the upper 16 bits of the new sum, 0..65535.
    std::uint32_t step();
    // 0..n-1 after one step; 0 without a step when n is below 1.
    std::int32_t below(std::int32_t n);
    // -1024..1024 after one step.
    std::int32_t spread();

    std::int32_t a = 12341234;
    std::int32_t b = 13123123;
};

// The manager's square root of a sum of squares: nine Newton steps in 64 bits
// from a rough start, truncating, so it stops short of the root (isqrt(100) is
// 11). Distances depend on exactly these values.
std::int32_t isqrt(std::int32_t n);

// The definition of `sound_id`: the preferred bank first, then the other keys
// in ascending order; a bank whose block does not parse is passed over.
std::optional<std::pair<std::uint64_t, std::shared_ptr<const SfxDef>>> find_sfx_def(
    const std::map<std::uint64_t, SoundBank>& banks, std::optional<std::uint64_t> preferred, std::uint32_t sound_id);

// The sound ids that keep their full level in restricted mode.
inline constexpr std::array<std::uint32_t, 23> RESTRICTED_EXEMPT_IDS = {
    9, 10, 33, 39, 40, 136, 137, 253, 277, 278, 279, 310, 311, 330, 331, 332, 333, 334, 335, 514, 1303, 1491, 1492};

// The zone level that turns restricted mode on.
inline constexpr std::int32_t ZONE_EFFECT_OFF = -26472;

// The credits music as the front end hands it over: the track's description
// and its SSD bytes.
struct CreditsMusic {
    std::uint32_t track = 0;
    MusicInfo info;
    std::vector<std::uint8_t> ssd;
};

// The level's music: its track and the track number.
struct MusicTable {
    MusicTrack track;
    std::uint32_t number = 0;
};

using Position = std::array<std::int32_t, 3>;  // millimetres, or an axis times 1000

// The sum of the squared per-axis differences, in decimetres, wrapping as the
// manager's 32-bit sums do.
std::int32_t squared_decimetres(const Position& to, const Position& from);

// The order in which a shuffled sequence of `count` (at most 50) variants
// plays, drawn from `random`: `count` draws.
std::vector<std::uint32_t> shuffled_order(SoundRandom& random, std::size_t count);

class SoundSystem {
public:
    // A fresh manager: no banks, no items, every voice free.
    static SoundSystem create();

    // Stores the bank under `key`, replacing one stored there before; the key
    // becomes the preferred bank when none is preferred yet.
    void add_bank(std::uint64_t key, SoundBankSet bank, std::vector<std::uint8_t> samples);
    // The same without touching the preferred bank.
    void add_extra_bank(std::uint64_t key, SoundBankSet bank, std::vector<std::uint8_t> samples);
    // Replaces the speech streams; the old table and its data are released,
    // the streams decoded so far stay cached.
    void set_streams(std::vector<StreamLutEntry> table, std::shared_ptr<const std::vector<std::uint8_t>> data);
    // Prefers the bank under `key` when one is loaded; false changes nothing.
    bool prefer_bank(std::uint64_t key);
    void set_music_table(MusicTrack track, std::uint32_t number) {
        music_table_ = MusicTable{std::move(track), number};
    }
    // The music keys a music request may name.
    void set_music_keys(std::vector<std::uint32_t> keys) { music_keys_ = std::move(keys); }
    // Remembers `key` as the pending music request when the music table holds it.
    void request_music(std::uint32_t key);
    // Marks every live item for removal (silences the old level at a level start).
    void remove();
    // Pauses or resumes the game's sounds: pausing silences and freezes every
    // item's voices at once, resuming lets the next step refresh them.
    void set_paused(bool paused);
    bool paused() const { return paused_; }
    // The player's music and effects volumes, in percent, from the option rows.
    void set_volumes(std::int32_t music, std::int32_t effects) {
        music_volume_ = music;
        effects_volume_ = effects;
    }
    std::int32_t music_volume() const { return music_volume_; }
    std::int32_t effects_volume() const { return effects_volume_; }

    // Makes the credits track the music table and queues its start.
    void play_credits(CreditsMusic music);
    // What the sound system does with its sound items besides the level's:
    // 0 the usual, 1 keeps them over a level start.
    std::uint32_t mode_word() const { return mode_word_; }
    void set_mode_word(std::uint32_t mode) { mode_word_ = mode; }

    // The game's part of the coming update, handed over before it: its
    // music commands, run by the next update in order, and its frame.
    void queue_music_command(MusicCommand command) { music_commands_.push_back(command); }
    void set_frame_state(std::uint32_t frame, bool playing, bool skipped) {
        frame_number = frame;
        cutscene_playing = playing;
        cutscene_skipped = skipped;
    }

    // One frame of the sound system: the source's requests into the frame's
    // batch, then `finish_frame`.
    void update(SoundSource source);
    // A mirror sees a copy of every command delivered from now on.
    void attach_mirror(std::shared_ptr<MirrorSink> sink) { mirror_sink = std::move(sink); }

    // Plays `sound_id` under `handle`: 0 started or a held item taken over,
    // 1 nothing started, 2 the item limit is reached. Positions are in
    // metres; a distance of -1 keeps the definition's.
    int play(std::vector<MixCommand>& batch, std::uint32_t sound_id, std::optional<Vec3> position,
             std::uint32_t handle, std::optional<std::pair<std::int32_t, std::int32_t>> distances);
    // Prepares a speech line whose key-ons wait `frames` + 5 steps for a play of the same id.
    int precache(std::vector<MixCommand>& batch, std::uint32_t sound_id, std::int32_t frames);
    // Whether item `index` may sound; starts its first variants when it may.
    bool admit(std::vector<MixCommand>& batch, std::size_t index);
    // Starts one variant of item `index` in one of its ten sub-slots.
    bool start_variant(std::vector<MixCommand>& batch, std::size_t index, const SfxVariant& variant,
                       std::size_t sub_slot);
    // One step of every item, with the voices the shadow saw end in this
    // frame; returns the reverb return level.
    float step_items(std::vector<MixCommand>& batch, std::span<const std::uint32_t> ended);
    // An item whose sound is over ends, or restarts when it repeats; true
    // when the restarted item must be stepped again in this step.
    bool item_finished(std::vector<MixCommand>& batch, std::size_t index);
    // Silences and freezes every voice of the item.
    void mute_item(std::vector<MixCommand>& batch, const SoundItem& item) const;
    // Drops the music stream and the music commands not yet handled.
    void stop_music();
    // Ends every sound now: the music, then every item with its key-offs.
    void stop_all();
    // The end of a frame's update: the shadow's voice ends, the item step,
    // the music commands and the music's feed, and the batch delivered to the
    // mirror sink, the shadow and the output.
    void finish_frame(std::vector<MixCommand> batch);
    // Marks the item killed for `reason`; the item step removes it.
    static void kill(SoundItem& item, std::string reason);

    // Whether some sound of the live list carries this handle.
    bool handle_live(std::uint32_t handle) const;

    // The listener: position in metres, unit axes; stored times 1000.
    void set_listener(Vec3 position, Vec3 ahead, Vec3 leftward);
    // Moves the items with this handle (0: every item) to `position` in metres.
    void move_items(std::uint32_t handle, Vec3 position);
    // The item's effective position by its placement mode.
    void place_item(SoundItem& item) const;
    // The left, right and rear gains of one sub-slot of the item.
    std::array<float, 3> voice_gains(const SoundItem& item, std::size_t sub_slot) const;
    // The listener's sound zone: -26472 turns restricted mode on, any other
    // level sets the reverb target; the flag halves the zone volume target.
    void set_zone(std::int32_t level, bool flag);

    const std::map<std::uint64_t, SoundBank>& banks() const { return banks_; }
    std::optional<std::uint64_t> preferred_bank() const { return preferred_bank_; }
    const std::optional<Streams>& streams() const { return streams_; }
    const std::optional<MusicTable>& music_table() const { return music_table_; }
    std::optional<std::uint32_t> pending_music() const { return pending_music_; }
    const std::vector<MusicCommand>& music_commands() const { return music_commands_; }
    // The music value the game's music director hears back: the section
    // heard while a music stream plays, else 0.
    std::uint32_t music_value() const;
    // The flag byte the game's music director waits on while it is set; the
    // manager never sets it.
    std::uint8_t flag_byte() const { return 0; }

    // The manager's state as its other parts and their tests read and set it.
    std::vector<SoundItem> items;  // newest first
    std::array<VoiceSlot, VOICE_COUNT> voice_slots{};
    std::vector<std::pair<std::uint32_t, std::uint32_t>> live;  // (sound id, handle)
    VoiceShadow voice_shadow;
    std::map<std::uint64_t, std::shared_ptr<const Sample>> stream_cache;
    SoundRandom random;
    std::int32_t load = 0;
    std::int32_t stereo = 1;
    std::int32_t effects_factor = 1;
    std::int32_t zone_volume = 100;
    std::int32_t zone_volume_target = 100;
    std::int32_t reverb_level = 0;
    std::int32_t reverb_target = 0;
    std::int32_t master_fade = 10000;  // hundredths of a percent
    std::int32_t music_fade = 10000;
    std::int32_t fade_state = 0;  // 0 none, 1 fading out, else fading in
    std::int32_t fade_also_music = 1;
    std::int32_t fade_start = 0;
    std::int32_t duck_level = 100;
    std::int32_t duck_target = 100;
    std::int32_t duck_time = 1;
    std::int32_t duck_start = 0;
    std::int32_t clock = 0;
    std::int32_t precache_frames = 0;
    Position listener{0, 0, 0};
    Position forward{0, 1000, 0};
    Position left{-1000, 0, 0};
    std::uint32_t frame_number = 0;
    bool restricted_mode = false;
    bool cutscene_skipped = false;
    bool cutscene_playing = false;
    std::optional<MusicStream> music_stream;
    std::optional<AudioOutput> output;
    std::shared_ptr<MirrorSink> mirror_sink;

private:
    std::optional<std::uint64_t> preferred_bank_;
    std::optional<Streams> streams_;
    std::map<std::uint64_t, SoundBank> banks_;
    std::int32_t effects_volume_ = 100;
    std::int32_t music_volume_ = 70;
    bool paused_ = false;
    std::optional<MusicTable> music_table_;
    std::vector<std::uint32_t> music_keys_;
    std::optional<std::uint32_t> pending_music_;
    std::vector<MusicCommand> music_commands_;
    std::uint32_t mode_word_ = 0;
};

}  // namespace gw::audio
