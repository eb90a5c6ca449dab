// The guard system's tick: the single-player state of a level (the guards'
// and the shots' parts plus what only the tick keeps) and the records of the
// tick's own passes. What the tick reads of the level and the services it
// calls are in ai/tick_refs.hpp.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "core/console_math.hpp"
#include "core/rng.hpp"
#include "game/ai/tick_refs.hpp"
#include "game/mission/progress.hpp"
#include "game/objects/drawn_records.hpp"
#include "game/script/events.hpp"
#include "game/script/script_object.hpp"
#include "game/shots/shot_state.hpp"
#include "game/tick/channel_timers.hpp"
#include "game/tick/copter_pass.hpp"
#include "game/tick/death_state.hpp"
#include "game/tick/effect_ageing.hpp"
#include "game/tick/mission_env_pass.hpp"
#include "game/tick/music_director.hpp"
#include "game/tick/nis_scripts.hpp"
#include "game/tick/object_passes.hpp"
#include "game/tick/panel_board.hpp"
#include "game/tick/pickup_pass.hpp"
#include "game/tick/scripted_shooters.hpp"
#include "game/tick/tail_state.hpp"
#include "game/tick/tick_collections.hpp"
#include "game/tick/tick_prologue.hpp"
#include "game/tick/world_objects.hpp"

namespace gw::ai {

// The id of the game's first level.
inline constexpr std::uint32_t FIRST_LEVEL = 0x7000001;
// Speech below this frame is lost: the level's opening must stay quiet.
inline constexpr std::uint32_t FIRST_SPEECH_FRAME = 30;

// ---------------------------------------------------------------------------
// Records of the guard system's state.

struct HudMessageRequest {
    std::uint32_t message = 0;
    float time = 0.0f;
};
struct LevelChangeRequest {
    std::uint32_t raised = 0;
    std::uint32_t next_level = 0;
    // The exit's movie plays first: the exit stays raised until it has.
    std::uint8_t movie_first = 0;
};
// A movie the level asked for, by its code; the application takes it.
struct MovieTrigger {
    std::uint32_t raised = 0;
    std::uint32_t code = 0;
};
struct LevelChangeFade {
    std::uint32_t running = 0;
    std::uint32_t level_id = 0;
    std::uint32_t fade_ticks = 0;
    std::uint32_t hold_ticks = 0;
};
struct CounterReport {
    std::uint32_t reported = 0;
    std::uint32_t value = 0;
};
struct RigidBodySound {
    std::uint32_t sound = 0;
    std::uint16_t placement = 0;
    Vec3 position;
};
struct ContactSphere {
    Vec3 position;
    float radius = 0.0f;
};
struct UseRequest {
    Vec3 point;
    Vec3 offset;
    std::optional<std::vector<std::uint8_t>> trigger_mask;
};
struct UsePoint {
    Vec3 point;
    Vec3 offset;
};
// A fade of the scene step counted in frames: the tick lowers `fade_left` by
// one a frame and drops the fade at 0.
struct FrameFade {
    std::uint32_t fade_left = 0;
    std::uint32_t fade_frames = 0;
    bool operator==(const FrameFade&) const = default;
};
struct ScreenFade {
    std::uint32_t active = 0;
    float value = 0.0f;
    float rate = 0.0f;
    std::uint8_t state = 0;  // 1 running, 2 finished
};
// A fade counted in ticks: its level is 1 - elapsed / total while active is 1.
struct TimedFade {
    std::uint32_t active = 0;
    std::uint32_t elapsed = 0;
    std::uint32_t total = 0;
    bool operator==(const TimedFade&) const = default;
};
// The white flash over the picture: at its peak for the first half of its
// time, then down to nothing in a straight line.
struct WhiteFlash {
    float remaining = 0.0f;
    float duration = 0.0f;
    float peak = 0.0f;
    bool operator==(const WhiteFlash&) const = default;
};
struct OverlayTimer {
    std::uint8_t active = 0;
    std::uint32_t remaining = 0;
};
struct SoundAttachment {
    std::uint32_t voice = 0;  // 1-based
    std::uint8_t attached = 0;
    std::uint64_t entity = 0;
};
// One player or bot as the guards and the match's pick-ups see it in a
// networked tick: the room cel of its base point, its slot, where it
// stands, holds its item and sees from, its armour and what it is.
struct PlayerPresence {
    std::optional<std::uint64_t> cel;  // passed to the pick-ups' line test
    std::uint64_t slot = 0;
    Vec3 base;       // a player's body position; a bot's position lowered by 0.7
    Vec3 held_item;  // the held item's point at the base
    Vec3 eye;        // where a player slot's line test starts
    float armour = 0.0f;
    std::uint8_t is_bot = 0;
    std::uint8_t is_local = 0;
    std::uint8_t alive = 0;
    std::uint8_t stance_flag = 0;  // the body hangs from a ledge
    bool operator==(const PlayerPresence&) const = default;
};
// An event of the tick for the local player, applied after the player tick:
// kinds 0, 1 and 11 revive (1 and 11 respawn at `position` facing
// `heading`), 9 kills, 10 changes the player's mode by `parameter`.
struct SceneEvent {
    std::int32_t kind = -1;  // -1 ends the list
    Vec3 position;
    float heading = 0.0f;
    std::uint32_t parameter = 0;
    bool operator==(const SceneEvent&) const = default;
};
struct NetTake {
    std::uint64_t pickup = 0;
    std::uint64_t taker_slot = 0;
    std::uint64_t taker_kind = 0;
};
struct PickupTake {
    std::uint32_t tick = 0;
    std::uint8_t tag = 0;
    std::uint16_t weapon = 0;
    std::uint32_t amount = 0;
};
struct WeaponSwitchRequest {
    std::uint16_t flag = 0;
    std::uint16_t weapon = 0;
};
struct SubtitleSound {
    std::int32_t subtitle = 0;  // top bit: shown even with subtitles off
    std::uint32_t sound = 0;
};
struct SubtitleRequest {
    std::uint32_t subtitle = 0;
    std::uint16_t duration = 0;
};
struct SubtitleLine {
    std::uint32_t subtitle = 0;
    std::uint32_t start = 0;
    std::uint32_t end = 0;
    bool operator==(const SubtitleLine&) const = default;
};

// A sound started by a script stream, so that the stream can stop it.
struct ScriptSoundEntry {
    std::uint32_t script_id = 0;
    std::uint8_t stream = 0;
    std::uint32_t voice = 0;  // voice index + 1; 0: none
    std::uint64_t entity_present = 0;
    std::uint64_t entity = 0;
    bool operator==(const ScriptSoundEntry&) const = default;
};
struct ScriptFade {
    std::uint32_t active = 0;
    float level = 0.0f;
    float rate = 0.0f;  // per frame
    std::uint8_t hold = 0;
    std::uint8_t started = 0;
    bool operator==(const ScriptFade&) const = default;
};
struct LineRequest {
    std::uint32_t line_id = 0;
    std::uint16_t frames = 0;
    bool operator==(const LineRequest&) const = default;
};
struct TimedLine {
    std::uint32_t line_id = 0;
    std::uint32_t start = 0;
    std::uint32_t end = 0;
    bool operator==(const TimedLine&) const = default;
};

// Channel values of this tick and of the previous one.
struct ChannelSnapshots {
    std::array<std::uint8_t, 256> current{};
    std::array<std::uint8_t, 256> previous{};
};

// The single-player simulation state of a level: the level objects' record,
// the guards' and the shots' parts, plus what only the tick keeps. Each part
// is taken by the code of its own area.
// Values the tick's caches and switches start from; the code that reads
// them comes with their behaviour.
struct TickStartValues {
    std::array<std::uint16_t, 2> pair_a{0, 1200};
    std::array<std::pair<float, std::uint32_t>, 4> unset_slots{
        {{-1.0f, 255}, {-1.0f, 255}, {-1.0f, 255}, {-1.0f, 255}}};
    std::array<std::uint32_t, 2> pair_b{3, 2};
    std::array<std::uint32_t, 2> pair_c{45, 45};
    std::int64_t marker_a = -1;
    std::int64_t marker_b = -2;
    std::uint64_t record_head = ~std::uint64_t{0};  // the first word of a cleared 512-byte record
    bool operator==(const TickStartValues&) const = default;
};

// What the player tick reconciles around the guard pass.
// An effect emitter as the player tick reads it: owner 1 with state 3 is the
// player's first-person weapon effect, which wants the muzzle's frame.
struct EffectEmitterMark {
    std::uint8_t owner = 0;
    std::uint8_t state = 0;
    bool operator==(const EffectEmitterMark&) const = default;
};
// Scene-character instances that show the guards of one skin, and the slots
// they are made of: tag 1 shows `guard`.
struct InstanceGroup {
    std::uint32_t key = 0;  // the skin
    std::vector<std::uint64_t> slots;
    bool operator==(const InstanceGroup&) const = default;
};
struct InstanceSlot {
    std::uint32_t tag = 0;
    std::uint64_t guard = 0;
    bool operator==(const InstanceSlot&) const = default;
};
// A slot's animation record; (0xFFFF, 0xFF) makes it start afresh.
struct InstanceAnim {
    std::uint16_t sequence = 0;
    std::uint8_t frame = 0;
    bool operator==(const InstanceAnim&) const = default;
};
// Damage done to the match's objective this tick; source -1: no slot.
struct DamageEvent {
    float amount = 0.0f;
    std::int64_t source = -1;
    bool operator==(const DamageEvent&) const = default;
};
// An entry of the world effect list that the match's effect points become.
struct PointEffect {
    std::int64_t owner = 0;
    Vec3 point;
    float a = 0.0f;
    float b = 0.0f;
    std::uint32_t effect = 0;
    float duration = 0.0f;
    std::uint32_t word = 0;
    // Drawn along `forward`, its length min(a, max(b, 0)).
    Vec3 forward{};
    bool operator==(const PointEffect&) const = default;
};
// An object that follows a script actor: while `state` is not 0 it takes the
// transform of the last actor with its object id and stream byte.
struct FollowedObject {
    Mat4 transform{};
    std::int64_t owner = -1;
    Vec3 half_extents;
    float scale = 0.0f;
    std::uint32_t state = 0;
    std::uint32_t object_id = 0;
    std::uint8_t object_byte = 0;
    std::uint16_t kind = 0;
    bool operator==(const FollowedObject&) const = default;
};

struct Drones : ShotState {
    // Made, copied, moved and destroyed out of line: the record is large, and a
    // file that did any of these inline compiled the code of all its members
    // again. Every member has an initialiser of its own, so the constructor
    // leaves nothing unset that a value-initialisation would have zeroed.
    Drones();
    Drones(const Drones&);
    Drones& operator=(const Drones&);
    Drones(Drones&&);
    Drones& operator=(Drones&&) noexcept;
    ~Drones();

    // A level's state as it starts: the created guards numbered in order and
    // all in play, the level's generator where their creation left it.
    static Drones create(std::vector<Drone> guards, Rng rng);

    std::uint8_t paused = 0;  // set by the level's pause
    // Two generators of the state besides the level's, each from its fixed start.
    Rng spare_rng_a{0, 0xDE54C49E, 0x208A0305};
    Rng spare_rng_b{0, 0x57D2AA8B, 0x20940738};
    TickStartValues start_values;

    std::vector<std::uint64_t> spawned_guards;  // brought into play by spawners and not removed
    std::vector<std::uint64_t> new_guards;      // appended by spawners as clones
    std::map<std::uint64_t, Drone> spawn_templates;
    std::uint32_t spawn_counter = 0;
    std::optional<std::vector<std::pair<std::uint32_t, std::uint32_t>>> spawn_quota;  // (character id, remaining)
    std::uint8_t spawn_hold = 0;
    std::vector<HudMessageRequest> hud_messages;
    LevelChangeRequest level_change;
    LevelChangeFade level_fade;
    CounterReport counter_report;
    std::vector<PlacedSound> path_sounds;
    std::vector<RigidBodySound> rigid_body_sounds;  // at most 256
    std::vector<ContactSphere> player_contacts;
    std::optional<UseRequest> pending_use;
    PanelBoard panel_board;  // the keypad panels beside their lock records
    std::vector<UsePoint> use_requests;
    ScreenFade screen_fade;
    std::optional<FrameFade> fade;
    std::uint8_t fade_with_camera = 0;  // the screen fade shows only while a cut-scene camera runs
    std::uint8_t camera_present = 0;
    // The rest of what the scripts lay over the picture.
    TimedFade timed_fade;
    WhiteFlash white_flash;
    std::uint8_t letterbox = 0;  // non-zero: the letterbox bars are on
    OverlayTimer overlay_timer;
    std::vector<SoundAttachment> sound_attachments;
    // Every player and bot, set around the player tick of a networked tick;
    // the pick-ups and the props meet these instead of the player alone.
    std::optional<std::vector<PlayerPresence>> player_presence;
    std::vector<SceneEvent> scene_events;  // this tick's, applied and emptied after the player tick
    std::vector<NetTake> net_takes;
    std::vector<PickupTake> pickup_takes;
    WeaponSwitchRequest weapon_switch_request;
    std::vector<std::uint64_t> update_order;       // the guards in the order the control list updates them
    Vec3 area_hints_point;                         // the player's position when the hints were made
    std::uint32_t area_hints_frame = 0;            // the frame they were made in; 0 never
    std::vector<std::uint64_t> player_area_hints;  // per nav area, the first step toward the player (a hint word)
    std::vector<float> sound_lengths;
    std::vector<SubtitleSound> subtitle_sounds;
    std::uint8_t subtitles_on = 0;
    std::uint8_t subtitle_range_off = 0;
    std::vector<SubtitleRequest> subtitle_requests;
    std::vector<SubtitleLine> subtitle_queue;
    std::vector<script::TriggerProbe> trigger_probes;     // the frame's actors, built by the shared passes
    std::vector<script::ShotTrace> shot_traces;           // this tick's shots, offered to the triggers next tick
    std::vector<script::ShotTrace> previous_shot_traces;  // last tick's, moved aside at the start of the tick
    ChannelSnapshots channel_snapshots;
    std::uint8_t level_exit = 0;  // set with the level change that a switch raises
    MovieTrigger movie_trigger;

    // The tick prologue and the bookkeeping of the shared passes.
    float alarm_timer = 0.0f;  // seconds
    std::uint8_t alarm_running = 0;
    std::vector<Vec3> guard_positions_before;  // every guard's position when the tick began
    Vec3 player_point;
    ExitTimer exit_timer;
    std::optional<DoorLinkMap> door_links;  // built on the first tick

    // Missions, weather and panels.
    std::uint8_t mission_started = 0;
    std::uint8_t first_level = 0;                                      // the level is 0x7000001
    std::optional<std::vector<std::uint32_t>> saved_objective_states;  // absent: the level starts fresh
    BonusCounters bonus;
    SavedStatistics saved_statistics;
    std::optional<objects::Weather> weather;
    std::optional<EnvRequest> env_request;
    std::vector<EnvLight> env_lights;
    std::vector<std::uint8_t> camera_states;  // the state of each cut-scene camera record; 2: running
    std::vector<SwitchPanel> panels;
    std::vector<std::uint8_t> panel_flags;
    CodeSequence code_sequence;
    TimerRequest timer_request;
    float timer = 0.0f;
    std::array<float, 2> timer_values{};
    ScreenFlash player_flash;                       // handed to the player's screen flash
    std::vector<objects::NearActor> actor_spheres;  // the frame's actors for the doors
    std::vector<objects::SearchlightShot> searchlight_shots;
    // Hearing and the activators.
    std::optional<std::vector<SlotView>> activator_override;  // the match's player slots, when lent
    MusicDirector music_director;
    std::uint32_t music_reported_track = 0;  // the music player's track of the last sound step; 0: none
    ChannelTimers channel_timers;
    std::vector<BrokenBreakable> broken_breakables;  // this tick's, from the guards' crush

    // Script objects and what their scripts ask of the world.
    std::vector<script::ScriptEvent> script_events;        // drained by the script event runner
    std::vector<script::ScriptInstance> script_instances;  // keyed instances; slots are emptied, never removed
    std::vector<script::ScriptEvent> player_events;        // drained by the player tick
    std::vector<ScriptSoundEntry> script_sounds;
    std::uint8_t stride_foot = 0;  // 1: the next footstep uses the second foot
    std::uint8_t player_held = 0;
    std::uint32_t skip_script = 0;
    std::uint32_t scripts_started = 0;
    std::uint32_t camera_on_script = 0;
    std::uint32_t camera_off_script = 0;
    std::array<std::uint8_t, 2> camera_flags{};
    std::uint32_t ai_on_frame = 0;
    ScriptFade script_fade;
    std::uint8_t fade_dir = 0;
    std::uint8_t line_mode = 0;  // 0 lines dropped, 1 requested and timed, other: requested
    std::vector<LineRequest> line_requests;
    std::vector<TimedLine> timed_lines;
    std::uint8_t skip_started = 0;
    std::uint32_t exit_flag = 0;
    std::uint32_t spawn_serial = 0;            // guards created by scripts
    std::vector<std::uint64_t> script_guards;  // their indices, in creation order
    std::uint64_t gun_case_serial = 0;         // deploy counter
    std::uint64_t gun_case_cursor = 0;         // the remote-control cursor
    std::uint8_t skip_request = 0;             // the skip that the scripts head took this tick
    std::uint16_t unit_input = 0;              // the unit table's first two state bytes (low, high)
    std::uint8_t unit_input_flag = 0;          // its third state byte
    // Pick-ups and the player's inventory.
    objects::Inventory inventory;
    std::uint8_t weapon_variant = 0;
    std::uint8_t auto_switch = 0;
    std::uint8_t pickups_off = 0;   // set by the match's own pick-up code
    std::uint32_t code4_takes = 0;  // bonus pick-ups taken while statistics count
    std::vector<CarryLink> carried;

    // Effects that age every tick, and the world objects' phase.
    std::vector<TimedSprite> timed_sprites;
    std::optional<PlayerGunFrame> player_gun;         // present while the player's gun ejects casings
    std::vector<std::pair<Vec3, Vec3>> use_segments;  // the frame's use attempts, parallel to `use_ids`
    std::vector<std::uint16_t> use_ids;
    std::array<HintSlot, HINT_SLOTS> hints{};
    // The player's aim assist: the lock of the last call and its decaying offset.
    std::uint64_t aim_locked = 0;
    std::uint64_t aim_target = 0;       // a guard's index, or 0x100000 + a placed device's index
    std::array<float, 2> aim_offset{};  // yaw, pitch in radians
    std::vector<ScriptedShooter> shooters;
    std::vector<Tracer> shooter_tracers;
    std::uint8_t copter_attack_mode = 0;
    std::vector<BurningExplosion> burning_explosions;
    std::uint32_t player_hit_count = 0;

    // The player's death.
    DeathState death;
    std::uint8_t death_skip = 0;    // set: the level hears at once that the death has run its course
    std::uint32_t player_died = 0;  // 1 once a death began while the mission logic ran

    TailState tail;                            // what the steps after the control-list loop keep
    std::optional<script::Progress> progress;  // the profile's progress while a mission runs

    // Around the player tick's guard pass. The census of free instance groups
    // goes into `spawn_quota`; the follow requests are the script scene's
    // kind-0xF5 spawns; the mission clock is the tail's statistics clock.
    std::vector<EffectEmitterMark> effect_emitters;
    std::vector<InstanceGroup> instance_groups;
    std::vector<InstanceSlot> instance_slots;
    std::vector<InstanceAnim> instance_anim;     // one per instance slot
    std::vector<std::uint64_t> rebind_requests;  // guards whose instances should show them again
    std::vector<DamageEvent> damage_events;
    float pending_damage = 0.0f;
    std::vector<PointEffect> point_effects;
    std::vector<FollowedObject> followed_objects;  // kept across ticks; removed elsewhere
    // The flag byte of each of the level's two environment records, when present.
    std::array<std::optional<std::uint8_t>, 2> environment_flags{};
    // Read by the frame's item palette.
    std::vector<objects::ArmedObject> armed_objects;  // the placed weapons, at most 32
    std::map<std::uint64_t, objects::KeyedObject> keyed_objects;
    std::map<std::pair<std::uint32_t, std::uint8_t>, std::uint64_t> actor_parts;  // (actor key, sub-key) -> part record
    std::vector<objects::DynamicPartRecord> part_records;
    std::optional<objects::SwitchablePoints> switchable_points;
    // The scene step runs the keypad lock step only while this is set; the
    // scene build sets it once it knows the lock's pictures are loaded.
    bool lock_available = false;
    // The two value lists of the executable's tables the state starts from
    // (8-byte entries and 32-bit words), when the tables hold them.
    std::vector<std::array<std::uint8_t, 8>> table_entries;
    std::vector<std::uint32_t> table_words;

    // Replaces both value lists, dropping the old ones.
    void set_table_lists(std::vector<std::array<std::uint8_t, 8>> entries, std::vector<std::uint32_t> words) {
        table_entries = std::move(entries);
        table_words = std::move(words);
    }

    // One tick of the level: the fixed sequence of passes.
    void tick(const TickRefs& refs, const PlayerView& view, const world::CelGraph* cells);
    // The player tick's guard step: while paused, no guard takes a turn.
    void run_tick(const TickRefs& refs, const PlayerView& view, const world::CelGraph* cells);
    // The frame hook of the level-start delay: one mission update and what its events raise.
    void flush_mission_events(std::uint32_t level);
    // The delay before a level starts or after it ends (`level_fade`): while it
    // is set only the mission events move on. Mode 1 counts its ticks down
    // (never below 0) and ends after the last; any other mode holds until
    // something else changes it. Returns whether the delay held this tick.
    bool step_level_delay();
    // A noise the guards may hear at `point`: the sound's row of the level's
    // sound table gives its ranges and loudness; a sound the row marks as
    // never heard adds nothing.
    void push_noise(Vec3 point, std::span<const SoundRow> table, std::uint32_t sound);
    // Plays the speech lines of `requests` that the lines' cooldowns and the
    // guard's speaking allow, in order, at the guard; `guard` must be valid.
    void speak(const TickRefs& refs, std::uint64_t guard, std::vector<objects::SpeechRequest> requests,
               std::uint32_t now);
};

// A full copy of a guard with all its lists, as a spawner's clone starts.
inline Drone clone(const Drone& guard) { return guard; }

}  // namespace gw::ai
