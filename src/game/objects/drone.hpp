// One guard: the record that the level objects, the guard tick, the guard
// states and the animation code all read and write. It is plain data; the
// code that gives the fields their meaning lives with the guards.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "core/console_math.hpp"
#include "core/shared_list.hpp"
#include "formats/level/records.hpp"
#include "game/objects/pickups.hpp"
#include "game/anim/anim_layers.hpp"

namespace gw::objects {

// A guard's copy of a kind-0xE9 marker point.
struct GuardMarker {
    Vec3 position;
    std::uint16_t tag0 = 0;
    float heading = 0.0f;
};

// A guard's copy of a kind-0x29 switch position.
struct SwitchPoint {
    Vec3 position;
    std::uint8_t tag0 = 0;  // low byte
};

// An animation the guard left, fading out under the current one.
using BlendLayer = world::FadeLayer;

// Result of a search for another guard.
struct GuardLink {
    std::optional<std::uint64_t> index;
    std::uint8_t done = 0;
};

struct PairLink {
    std::optional<std::uint64_t> index;
    std::uint8_t done = 0;
    std::uint8_t partner_speech = 0;  // the partner's speech state
};

// A flag with the tick it was set on.
struct TickMark {
    std::uint32_t set = 0;
    std::uint32_t tick = 0;
};

// A message a guard's AI sends to another guard, `delay` ticks later.
struct OutgoingMessage {
    std::uint64_t target = 0;  // guard index
    std::uint8_t message = 0;
    std::int32_t delay = 0;
};

// A message delivered by the tick's tail in the same tick.
struct DirectMessage {
    std::uint64_t target = 0;
    std::uint8_t message = 0;
};

struct SpeechRequest {
    std::uint64_t line = 0;
    std::uint8_t flag = 0;
};

struct ScheduledMessage {
    std::uint32_t due = 0;
    std::uint8_t message = 0;
};

struct MissionSignal {
    std::uint32_t event = 0;   // mission event code
    std::uint8_t channel = 0;  // 0: none
};

struct FlightTarget {
    std::uint8_t active = 0;
    Vec3 position;
};

// A path reference: the node index the tick reads, absent when unset.
struct PathRef {
    std::uint64_t path = 0;
    std::uint32_t node = 0;
};

struct PathPointRequest {
    std::uint16_t flag = 0;
    std::uint16_t point = 0;
};

struct OverlayRequest {
    std::uint32_t anim = 0;
    std::uint32_t start_after = 0;  // tick
};

struct FlashRecord {
    std::uint32_t tick = 0;
    float rotation = 0.0f;
    std::array<float, 2> offsets{};
};

struct GuardTracer {
    std::uint32_t tick = 0;
    Vec3 start;
    Vec3 end;
};

struct PlacedSound {
    std::uint32_t sound = 0;
    Vec3 position;
};

// A world effect a guard hands to the level (kind, position, direction).
struct GuardWorldFx {
    std::uint32_t kind = 0;
    Vec3 position;
    Vec3 direction;
};

// The pending animation-state request of a guard's body.
struct AnimRequest {
    std::uint16_t state = 0;
    std::uint8_t then_state = 0;  // state requested when it completes (0: none)
    std::uint8_t then_msg = 0;    // message posted when it completes (0: none)
    bool operator==(const AnimRequest&) const = default;
};

// A navigation link (path, node, entry in the node's link list) that a locked
// door closes.
struct BlockedLink {
    std::uint64_t path = 0;
    std::uint64_t node = 0;
    std::uint16_t entry = 0;
    auto operator<=>(const BlockedLink&) const = default;
};

struct StateLogEntry {
    std::uint32_t tick = 0;
    std::uint8_t state = 0;
    bool operator==(const StateLogEntry&) const = default;
};

// A guard the spawners brought into play, as the neighbour rule reads it.
struct ListedGuard {
    std::uint64_t guard = 0;
    Vec3 pos;
    std::uint8_t flag = 0;
    bool operator==(const ListedGuard&) const = default;
};

// A route along one path of the navigation graph as a character follows it:
// the path's nodes in walking order (none: a straight line to the goal), the
// links between them, and the straight segment being walked in 0.4 steps.
struct NavRoute {
    std::vector<std::uint16_t> nodes;
    std::vector<std::uint16_t> links;  // links[i] joins nodes[i] and nodes[i + 1]
    bool at_stop = false;              // the segment starts at a stop node still to be reached
    std::uint16_t stop_node = 0;       // that node, while `at_stop` holds
    Vec3 seg_from;
    Vec3 seg_to;
    Vec3 step;  // from one step point to the next
    std::int32_t step_index = 0;
    std::int32_t step_count = 0;
    std::uint64_t path_index = 0;
    std::int32_t node_index = 0;  // the segment's start in `nodes`; -1 before the first, size() on the last
    Vec3 start;
    Vec3 goal;
    Vec3 steer_point;
    float remaining = 0.0f;  // the length still to go, as the last walk measured it
    float arrive_radius = 0.0f;
    float step_reach = 0.0f;
    std::uint8_t mode = 0;             // 0 a found route, 1 an open patrol, 2 a closed patrol loop
    std::int32_t target_version = -1;  // -1: planned for a goal, never re-planned
    bool operator==(const NavRoute&) const = default;
};

struct GuardSpot {
    std::uint64_t id = 0;
    Vec3 position;
};

struct AllySpot {
    std::uint64_t id = 0;
    Vec3 position;
    std::uint8_t flags = 0;  // bit 0: may walk there; 2 ends the list
};

// An event a guard raises at a position: the shared passes take it and send
// its kind as a message to every guard within 20 units of it.
struct PendingEvent {
    std::uint8_t kind = 0;
    Vec3 position;
    bool operator==(const PendingEvent&) const = default;
};

// The last shot that hit the guard, as the bullets leave it for the hit code.
struct LastHit {
    std::uint32_t kind = 0;  // 1: present
    Vec3 shot;               // the shot's direction vector
    Vec3 point;
    float damage = 0.0f;
    std::uint16_t part = 0;  // body part
    std::uint16_t weapon = 0;
    bool operator==(const LastHit&) const = default;
};

// An effect the tick starts at a position.
struct SpawnRequest {
    std::uint32_t id = 0;
    Vec3 position;
    bool operator==(const SpawnRequest&) const = default;
};

// A lip-animated line whose animation carries its own sound, due at a tick.
struct PendingLine {
    std::uint32_t resource = 0;
    std::uint32_t not_before = 0;
};

// An explosive the guard is told to flee from (message 33).
struct FleeRequest {
    std::uint32_t set = 0;
    Vec3 point;
    float run = 0.0f;  // how far to run
    std::uint8_t return_state = 0;
    std::uint32_t deadline = 0;
};

// A guard's entry for one cover point of the level.
struct CoverClaim {
    std::uint64_t claimed = 0;     // 1: held
    std::uint64_t holder = 0;      // `id` of the guard holding it
    std::uint32_t move_flags = 0;  // 0x02, 0x04, 0x08 move families; 0x70 the stricter search
};

// Where another guard of the level stands (indexed like the guard list).
struct StandSpot {
    std::uint8_t flags = 0;  // bit 0: the guard stands there
    Vec3 position;
};

struct AiPointMemory {
    float heading = 0.0f;
    Vec3 position;
    float radius = 0.0f;
};

// A marker point the guard was handed by a script (talking, escorting).
struct StateMarker {
    Vec3 point;
    std::uint8_t kind = 0;
};

// A mission event the tick moves into the level's timed list, due at now + delay.
struct TimedEvent {
    std::uint64_t id = 0;
    std::uint8_t kind = 0;
    std::uint32_t delay = 0;
    bool operator==(const TimedEvent&) const = default;
};

// A facial animation layer: animation `anim` played from frame `start` of
// the frame counter while `valid` is set.
struct FacialLayer {
    std::uint8_t valid = 0;
    std::uint32_t anim = 0;
    std::uint32_t start = 0;
};

struct Drone {
    // Made, copied, moved and destroyed out of line: the record is large, and a
    // file that did any of these inline compiled the code of all its members
    // again. Every member has an initialiser of its own, so the constructor
    // leaves nothing unset that a value-initialisation would have zeroed.
    Drone();
    Drone(const Drone&);
    Drone& operator=(const Drone&);
    Drone(Drone&&) noexcept;
    Drone& operator=(Drone&&) noexcept;
    ~Drone();

    // What the level objects read and write.
    std::uint8_t in_play = 0;  // 1: takes part in the level
    std::uint8_t drone_type = 0;
    std::uint16_t weapon_class = 0;  // column of the class tables (0 to 26)
    float health = 0.0f;
    std::uint32_t held_weapon = 0;  // index of its weapon record
    Vec3 pos;                       // y is the guard's height
    std::uint8_t lying = 0;         // set: its contact sphere sits 0.7 below `pos`
    // Set when the body is handed to physics: `pos.y` already holds the
    // animation's root height, and posing places the model at it as it is.
    std::uint8_t height_baked = 0;
    // Set: a segment that misses the hit volumes still strikes a small sphere
    // 0.3 above `pos`.
    std::uint8_t low_hit_sphere = 0;
    std::uint32_t group = 0;
    std::uint64_t placement_link = 0;  // 0: none
    std::uint8_t strike_flag = 0;      // set: a segment near the guard is tested against it
    std::uint8_t strike_block = 0;     // set: never tested
    std::vector<GuardMarker> marker_points;
    std::vector<SwitchPoint> switch_points;
    // Cleared, with `in_play` and `awake`, for a spawner's candidates at build.
    std::uint8_t drawn = 0;  // the drawn gate's answer of this tick
    std::array<std::uint8_t, 2> gate_flags{};

    // Bookkeeping of the tick.
    std::uint32_t spawn_order = 0;            // non-zero: its control key is the complement
    std::uint32_t spawn_tick = 0;             // the control list skips the guard in this tick
    std::uint64_t control_key = 0;            // its placement number
    std::uint64_t id = 0;                     // its index in the guard vector, as the logs print it
    std::uint32_t walk_variant = 0;           // its index in the guard list; picks the walk cycle
    std::optional<std::uint64_t> self_index;  // present: the guard has a glow record (special vision)
    std::uint16_t glow_code = 0;
    std::uint16_t glow_strength = 0;  // fades after death; the record goes at 0
    std::uint8_t release_code = 0;    // channel, or 99: play a release animation
    std::uint8_t release_pending = 0;
    std::uint8_t release_channel = 0;
    std::uint8_t released = 0;              // left the level on a release
    std::uint8_t release_sets_channel = 0;  // a release sets the release-code channel
    std::uint8_t touched = 0;               // cleared at the start of every tick
    float idle_timer = 0.0f;                // seconds
    Vec3 idle_point;                        // where the idle timer last ran out
    std::uint32_t character_id = 0;         // 0x05xxxxxx
    std::uint16_t variant = 0;
    std::array<std::uint8_t, 4> class_params{};  // the last is a skill, used as 200 minus it
    float max_health = 0.0f;
    std::uint32_t idle_phase = 0;
    float sight_range = 0.0f;
    float view_half_angle = 0.0f;
    float near_range = 0.0f;
    float far_range = 0.0f;
    Vec3 player_eye;
    std::optional<std::uint64_t> cell;
    std::uint8_t wake_channel = 0;
    std::uint32_t wake_mode = 0;  // 12: out of play when the wake channel fires
    std::uint8_t wake_state = 0;
    std::uint8_t wake_type = 0;
    std::optional<Vec3> alt_position;
    std::uint32_t neighbour_bits = 0;  // 2 front, 4 side or back, 8 right, 16 left
    std::uint8_t has_neighbour = 0;
    GuardLink partner;
    PairLink pair;
    TickMark pair_event;
    Vec3 home_position;
    std::uint8_t alt_swapped = 0;
    std::uint8_t woken = 0;
    std::vector<OutgoingMessage> outgoing_messages;
    std::uint32_t speaking = 0;
    std::uint32_t speech_voice = 0;  // 1-based; 0: none
    std::uint8_t speech_done = 0;
    std::vector<SpeechRequest> speech_requests;
    std::uint32_t next_chatter_tick = 0;
    std::uint8_t saw_player_last_tick = 0;
    std::optional<std::uint64_t> door;
    // 1 when the guard has no door or its door stands open (state 4): the tick
    // then does not make the guard use it, and the door states go on.
    std::uint8_t skip_door_use = 0;
    std::uint8_t started = 0;  // had its first update
    TickMark start_mark;
    std::optional<ScheduledMessage> scheduled_message;
    std::optional<MissionSignal> pending_mission_event;
    float alert = 0.0f;  // between `alert_floor` and 1
    float alert_floor = 0.0f;
    // The player aims at the guard: the state code's "under fire". Set for 30
    // ticks from the last aim test that found the guard.
    std::uint8_t aimed_at = 0;
    std::uint32_t aimed_at_until = 0;  // the tick at which `aimed_at` lapses
    std::uint32_t aimed_at_ticks = 0;  // consecutive ticks with `aimed_at`, held at the largest value
    FlightTarget flight_target;
    std::uint8_t flight_enabled = 0;
    float flight_speed = 0.0f;
    Vec3 velocity;
    float facing = 0.0f;       // body heading in radians
    float facing_goal = 0.0f;  // the heading the body turns toward
    float facing_offset = 0.0f;
    std::optional<PathRef> route;
    std::optional<PathRef> alt_route;
    PathPointRequest door_request;
    PathPointRequest object_point_request;
    std::optional<std::uint64_t> bound_object;
    std::uint8_t state_before_point = 0;
    std::uint8_t retreat_request = 0;
    std::uint8_t state_before_retreat = 0;
    std::uint8_t wake_object = 0;
    std::uint8_t door_search = 0;
    std::uint8_t use_door = 0;
    std::uint32_t door_used_tick = 0;
    std::uint8_t awake = 0;  // its behaviour runs (perception, firing, head look)
    std::uint8_t dead = 0;   // out of action: no firing, not a target
    std::uint8_t player_los = 0;
    std::uint8_t reacted = 0;
    std::uint8_t alerted = 0;
    std::uint8_t reports_sighting = 0;
    std::uint32_t seen_ticks = 0;
    std::uint32_t unseen_ticks = 0;
    float dist_to_player = 0.0f;
    float angle_to_player = 0.0f;
    std::uint16_t voice = 0;
    std::uint8_t body_kind = 0;
    std::optional<OverlayRequest> overlay_request;
    std::optional<std::uint32_t> overlay;  // the running overlay track's animation id
    std::uint32_t overlay_start = 0;
    std::uint32_t overlay_done = 0;
    std::vector<std::uint32_t> sound_requests;
    std::vector<std::uint32_t> overlay_sounds;
    std::uint32_t cue_index = 0;  // 99 when finished
    std::uint32_t cue_next_tick = 0;
    float twist = 0.0f;
    float aim_pitch = 0.0f;
    float head_yaw = 0.0f;
    float head_pitch = 0.0f;
    std::uint8_t glancing = 0;
    std::uint32_t glance_until = 0;
    std::uint8_t look_hold = 0;
    std::uint32_t look_hold_until = 0;
    std::uint8_t target_in_view = 0;
    std::uint64_t knows_target = 0;
    std::uint8_t target_moving = 0;
    std::uint8_t target_moved_recently = 0;
    std::uint8_t target_stopped_recently = 0;
    TickMark moving_since;
    TickMark stopped_since;
    std::uint8_t burst_done = 0;
    std::int32_t burst_rounds = 0;
    std::uint32_t next_shot_tick = 0;
    std::uint32_t last_shot_tick = 0;
    std::int32_t clip = 0;  // rounds left in the clip
    std::uint8_t sight_broken = 0;
    std::uint8_t skill_penalty = 0;
    float spread_factor = 0.0f;
    std::uint32_t miss_phase = 0;
    Vec3 aim_point;  // the point of its target the guard shoots at, taken by the tick each turn
    std::uint8_t fire_anim = 0;
    std::uint8_t fire_anim_ready = 0;
    std::uint8_t anim_restart = 0;
    PathPointRequest door_latch;
    std::vector<std::uint8_t> shot_results;  // 1: hit
    std::vector<FlashRecord> flash_records;
    std::vector<std::uint32_t> shot_ticks;
    std::vector<GuardTracer> tracers;
    float pending_turn = 0.0f;
    std::uint8_t moved = 0;
    std::uint8_t free_move = 0;
    std::uint8_t skip_root_once = 0;
    Vec3 track_position;
    std::uint8_t throw_request = 0;
    std::int16_t grenades = 0;
    std::uint16_t grenade_weapon = 0;
    std::uint8_t melee_request = 0;
    std::uint8_t melee_kind = 0;
    std::uint8_t weapon_change = 0;
    std::uint8_t new_weapon = 0;
    std::uint32_t clip_size = 0;
    std::uint8_t say_cue = 0;
    std::vector<std::uint64_t> cue_requests;
    std::vector<PlacedSound> placed_sounds;
    std::vector<std::uint8_t> event_flag_requests;
    std::optional<std::uint8_t> pending_channel;  // set to 1 by the tick
    std::uint8_t level_fx_request = 0;
    // The foot codes (0, 4, 5) the animation crossed this tick; the footsteps take them.
    std::vector<std::uint8_t> foot_events;
    std::uint8_t ground_sounds = 0;
    std::vector<std::uint32_t> stop_voices;
    std::vector<GuardWorldFx> world_fx_requests;
    std::uint8_t homing = 0;
    std::uint8_t homing_on = 0;
    Vec3 home_point;
    float home_speed = 0.0f;
    std::uint8_t contact = 0;
    Vec3 contact_offset;
    std::uint8_t nav_bound = 0;
    std::optional<std::uint64_t> stored_volume;
    std::uint8_t drawn_ticks = 0;
    std::uint8_t in_view_ticks = 0;
    std::uint8_t roster_member = 0;
    std::uint8_t conversation_ended = 0;
    std::vector<DirectMessage> direct_messages;
    std::uint32_t speech_sound = 0;
    std::uint32_t last_speech_frame = 0;
    std::uint8_t team = 0;  // 1, 2 or 3; also 1 standing and able, 2 down
    std::optional<std::uint64_t> pushed_breakable;
    float move_speed = 0.0f;
    std::optional<std::uint32_t> channel_request;  // set at the tick's flush, with value 1
    std::uint8_t report_byte = 2;                  // the warning signal for the level's guard state; 2: none
    std::array<std::uint8_t, 3> stat_flags{};      // counted and cleared by the tick
    std::optional<std::vector<PlacementParam>> placement_params;
    std::uint8_t guard_class = 0;
    std::uint32_t index_word = 0;  // its index in the guard vector, 32 bits
    std::uint32_t stat_count = 0;  // added to the statistics total and cleared

    // The state machine.
    std::uint8_t state = 0;
    std::optional<std::uint8_t> state_request;
    std::optional<std::uint8_t> posted_msg;
    std::uint8_t last_state = 0;
    std::uint8_t entering_state = 0;
    std::uint32_t state_since = 0;
    std::vector<StateLogEntry> state_log;
    std::uint8_t sight_enabled = 0;
    std::uint8_t watchful = 0;
    std::uint8_t reaction_muted = 0;
    std::optional<std::uint32_t> state_timer;   // message 12 when passed
    std::optional<std::uint32_t> second_timer;  // message 13
    std::optional<std::uint32_t> random_timer;  // message 4
    float damage_factor = 1.0f;                 // this state's factor on blast damage; every state change resets it
    float damage_scale = 1.0f;                  // the guard's own factor on every hit, from its creation
    std::uint8_t hit_immune = 0;                // swallows hit and event messages
    std::uint8_t hit_return_state = 0;
    std::array<std::uint32_t, 3> bit_words{};  // property words
    std::uint8_t stay = 0;

    // The body animation.
    std::vector<BlendLayer> blend_layers;  // oldest first, at most 31
    std::uint32_t anim_present = 0;
    std::uint32_t anim_resource = 0;
    std::uint32_t anim_capped = 0;  // 1: ends at `anim_cap_frame`
    std::uint32_t anim_cap_frame = 0;
    std::uint32_t anim_frame_index = 0;  // whole frames played
    float anim_frame = 0.0f;
    float anim_rate = 0.0f;
    std::uint32_t anim_hold_ticks = 0;
    std::uint32_t anim_flags = 0;
    std::optional<AnimRequest> anim_request;
    std::uint16_t anim_id = 0;  // 0 for a direct resource
    std::uint16_t anim_state = 0;
    std::uint16_t anim_variant = 0;
    std::uint16_t anim_from_state = 0;
    std::uint16_t anim_next = 0;
    std::uint8_t anim_reached = 0;
    std::uint8_t anim_once = 0;
    std::uint8_t anim_held = 0;
    std::uint8_t blend_pushed = 0;
    std::uint8_t anim_started = 0;
    std::uint8_t anim_tick_flag = 0;
    std::uint8_t anim_kind = 0;
    std::optional<Vec3> last_root_offset;
    // The face: two animation layers and a third played by key, each from a
    // start frame of the frame counter. No guard code starts them yet.
    std::array<FacialLayer, 3> facial_layers{};
    std::uint8_t facial_key_on = 0;  // 1: the third layer plays `facial_key`
    std::uint32_t facial_key = 0;    // an animation id

    // The drawn gate and the turn's flags.
    std::uint8_t in_view = 0;                      // the guard's position was in the player's view this turn
    std::array<std::uint8_t, 3> watch_channels{};  // 0: none
    std::array<std::uint8_t, 3> watch_flags{};     // 1: that channel is set
    std::uint8_t anim_hold = 0;                    // set and cleared by animation events; no aiming or firing while set
    // Written by the animation events for the behaviour to read.
    std::vector<std::uint32_t> anim_action_words;
    std::uint8_t anim_counter = 0;  // stays at 255
    std::uint8_t anim_mark_1 = 0;
    std::uint8_t anim_mark_2 = 0;
    std::array<std::uint8_t, 2> anim_mark_5{};
    std::uint8_t anim_mark_6 = 0;
    std::uint8_t anim_mark_7 = 0;
    std::array<std::uint8_t, 2> anim_mark_15{};
    // The tick's shared scratch containers, lent to the guard for its turn only.
    std::vector<std::vector<std::uint16_t>> lent_node_lists_a, lent_node_lists_b;
    std::vector<BlockedLink> lent_blocked_links;
    std::vector<std::array<std::uint8_t, 80>> lent_records;
    // Animation requests.
    std::uint8_t hit_heavy = 0;  // the last hit was heavy: a kind-6 animation runs to its end

    // Perception and the watching state.
    std::optional<std::uint64_t> opponent;
    std::uint8_t opponent_los = 0;
    std::uint8_t seen = 0;
    std::uint8_t reaction_zero = 0;
    std::uint8_t reaction_skill = 0;  // the last class byte, taken by the tick each turn; shortens the reaction time
    std::uint8_t player_armed = 0;
    std::uint32_t status_flags = 0;  // 0x01 alarm posted, 0x20 holding
    std::uint8_t alarm_posted = 0;
    std::optional<PendingEvent> pending_event;  // taken by the shared passes, which shout it to the guards around
    std::uint8_t after_arrival_state = 0;
    std::uint8_t point_run = 0;
    std::uint8_t engaged = 0;
    std::uint8_t engaged_seen = 0;
    std::uint16_t idle_anim = 0;
    std::uint8_t idle_applied = 0;
    std::uint8_t idle_cycle = 0;
    std::uint8_t idle_mode = 0;
    float idle_heading = 0.0f;
    std::uint8_t line_set = 0xFF;  // 0xFF: the guard has no lines
    TickMark state_entry;

    // Route following.
    std::uint64_t nav_area_state = 2;  // 2 not looked up, 1 `nav_area` known, 0 none
    std::uint64_t nav_area = 0;
    std::optional<Vec3> goal;
    float goal_radius = 0.0f;
    Vec3 target_point;
    std::uint32_t target_version = 0;
    std::vector<std::uint64_t> area_hints;
    std::vector<std::vector<std::uint16_t>> link_use;
    std::optional<NavRoute> move_route;
    std::optional<NavRoute> patrol_route;
    std::int32_t patrol_index = 0;
    SharedList<GuardSpot> other_guards;  // the tick's lists, shared by every guard's turn
    SharedList<AllySpot> allies;
    Vec3 player_pos;
    std::optional<std::uint16_t> flag2_node;
    std::optional<std::uint16_t> flag2_first;
    std::optional<std::uint16_t> flag4_node;
    std::optional<std::uint16_t> flag20_node;
    std::uint64_t walk_mode = 0;
    std::uint64_t walk_mode_b = 0;
    std::uint8_t previous_state = 0;
    std::uint8_t return_state = 0;
    std::uint8_t return_held = 0;
    std::uint8_t keep_pair_mark = 0;

    // Voice and speech.
    std::optional<std::uint64_t> last_line;
    std::optional<std::uint32_t> talk_anim;
    std::optional<std::uint32_t> talk_wait;
    std::optional<PendingLine> line_pending;
    std::uint32_t state_0x56_ticks = 0;
    std::uint32_t next_alert_bark = 0;
    std::uint32_t talk_count = 0;  // 255 resets a conversation
    std::uint32_t next_talk = 0;
    std::uint32_t talk_turns = 0;
    std::uint32_t talk_anim_start = 0;
    std::uint32_t talk_anim_frame = 0;
    std::uint32_t talk_mark_until = 0;
    std::uint8_t voice_set = 0;
    std::uint8_t talk_mark = 0;
    std::uint32_t guard_tag = 0;
    std::uint8_t alt_lines = 0;

    // Hits, damage and reactions.
    LastHit last_hit;
    std::uint8_t hit_pending = 0;
    std::uint8_t hit_mode = 0;                  // 1: reaction and death animations follow the body part
    std::uint8_t player_caused = 0;             // 1: the last damage came from the player
    std::optional<std::int64_t> last_attacker;  // the guard whose projectile hit last
    float damage_amount = 0.0f;                 // the last stun taken from a homing charge
    TickMark react_stamp;                       // the last reaction animation
    TickMark alert_stamp;
    std::optional<Vec3> threat_point;
    float damage_carry = 0.0f;
    std::uint32_t hits_taken = 0;
    std::uint32_t hit_count = 0;   // hits of a team-1 guard, held at 0xFFFFFFFF
    std::uint16_t type_code = 0;   // the placement's type number
    std::uint8_t damage_byte = 1;  // 0: hits do no damage
    std::uint8_t no_death_cry = 0;
    std::uint8_t drops_item = 0;
    std::uint8_t hit_alarm_posted = 0;
    std::uint8_t mode = 0;
    std::uint8_t mode_prev = 0;
    std::uint32_t mode_tick = 0;
    std::vector<ai::Pickup> drops;  // dropped this turn; the tick moves them to the level's list

    // Fighting.
    float close_range = 4.0f;  // the close reaction moves away below it
    std::uint32_t last_seen_tick = 0;
    std::uint8_t danger_near = 0;  // a live thrown explosive lies within 3.0 across; taken by the tick each turn
    std::uint8_t aim_ready = 0;
    std::uint32_t last_move_pick = 0;
    std::uint32_t move_flags = 0;  // 0x02 no fire-move pick, 0x08 / 0x10 no side move to + / -
    std::uint8_t walk_check = 0;   // 1: side moves must also pass the navigation links

    // Dying, death, stun and collapse.
    std::uint8_t dying = 0;           // until the death channel has been handed on
    std::uint32_t special_death = 0;  // the guard's own death animation resource; 0: none
    std::uint8_t death_channel = 0;   // 99: a mission event
    std::uint8_t death_props_only = 0;
    std::uint8_t death_flag_b = 0;
    std::vector<SpawnRequest> spawn_requests;
    std::uint32_t stun_time = 0;
    std::uint32_t stun_until = 0;
    std::uint32_t stun_time_b = 0;
    Vec3 death_point;
    float death_heading = 0.0f;
    float body_glow = 0.0f;  // 0 to 255
    std::uint8_t flag_a = 0;
    std::uint8_t flag_b = 0;
    std::uint8_t fast_fade = 0;
    std::uint8_t collapse_flag = 0;
    std::uint8_t body_done = 0;
    std::uint8_t stamina = 0;  // 0 to 200
    std::uint8_t glowing = 0;
    std::vector<std::pair<std::uint32_t, std::uint8_t>> heard;  // (value, 0) of breakables it noticed
    std::uint64_t active_ticks = 0;                             // ticks since it was last made active
    float body_radius = 0.0f;                                   // the sphere blasts reach the guard by, around `pos`
    // The last blast that reached the guard (read with message 9).
    float blast_damage = 0.0f;
    std::uint8_t blast_unowned = 0;  // 1: nobody set the blast off
    std::uint32_t blast_set = 0;
    Vec3 blast_centre;

    // Feet and ground.
    std::array<float, 4> feet_contact{};  // the walk step's four further values, as returned
    std::array<float, 4> player_distances{100000.0f, 100000.0f, 100000.0f, 100000.0f};  // 100000: no such player
    float foot_height = 0.0f;       // height of the origin above the feet
    float blocked_distance = 0.0f;  // length of the last move that could not be made
    float push_distance = 0.0f;     // horizontal length of the last walk-step push
    std::uint8_t low_step = 0;      // the walk step uses the low step height 0.3
    std::uint8_t body_still = 0;    // the feet step does nothing
    std::uint8_t feet_on = 0;       // the guard walks: feet rays and walk step
    std::uint8_t fall_damped = 0;   // a thrown guard's velocity loses 2 percent per tick
    std::uint8_t falling = 0;
    std::uint8_t on_ground = 0;
    std::uint8_t thrown = 0;                  // moves by its velocity only
    std::uint8_t falls_when_off = 0;          // with `feet_on` 0 the guard still falls
    std::uint8_t feet_step_flag = 0;          // cleared by every feet step
    std::uint8_t feet_forced = 0;             // feet rays run even during a no-physics animation
    std::optional<std::uint64_t> own_object;  // the guard's own world object, skipped by its step tests

    // Targets among guards and sight of the player.
    std::uint8_t untargetable = 0;
    float attack_range = 0.0f;        // within it a guard with an opponent looks for other targets
    std::uint64_t scan_cursor = 0;    // where the next round-robin target scan starts
    std::uint8_t view_on = 0;         // the guard may target the player this tick ("targetable")
    float sight_value = 0.0f;         // 0, or 0.7 and above: how well the guard sees the player
    float light_factor = 1.0f;        // the light at the player
    std::uint32_t ignore_light = 0;   // non-zero: a fully alert guard ignores the light
    std::uint16_t sight_point = 0;    // the player body point the next sight test aims at, 0..6
    std::uint8_t muzzle_blocked = 0;  // the player is in sight and the gun pokes into a wall

    // The shared passes: the view of the player, awareness and hearing.
    // The player's view heading against the bearing from the player to the guard,
    // wrapped into [-pi, pi]: near 0 while the player looks at the guard.
    float player_facing_delta = 0.0f;
    std::uint8_t mission_rules = 0;
    std::uint8_t reaction_done = 0;  // companion of `seen`; cleared on every fresh view
    float player_distance2 = 0.0f;
    Vec3 far_vector;
    // Among four or more guards lying out of play, the one that went down first:
    // the tick culls it.
    std::uint8_t chosen_waiter = 0;
    std::uint8_t crowded = 0;
    std::uint8_t sees_armed_partner = 0;     // an armed team-1 guard within 20 is in sight (states 0x0D, 0x0E)
    std::optional<std::uint64_t> floor_ref;  // the guard's World volume
    std::uint32_t floor_valid = 0;
    Vec3 floor_pos;  // where `floor_ref` was taken
    std::uint8_t lost = 0;
    std::uint8_t counted = 0;
    std::uint8_t alarm_slot = 0xFF;  // 0xFF: none
    std::uint8_t partner_found = 0;
    std::uint8_t partner_state = 0;
    std::uint16_t order_word = 0;
    std::vector<std::uint8_t> order_queue;
    std::uint8_t order_lock = 0;
    std::uint8_t order_lock_clear = 0;
    std::uint8_t alert_flag = 0;
    std::uint32_t help_request = 0;  // low half: the request bits; high half: the answered ones
    std::uint32_t help_request_frame = 0;
    std::uint32_t kind_id = 0;
    std::uint8_t deaf = 0;
    float sound_level = 0.0f;
    float hearing_gain = 0.0f;  // the share of the heard sound that raised the alertness
    std::uint32_t last_heard_frame = 0;
    float last_heard_loudness = 0.0f;
    Vec3 last_heard_point;
    // The escort's measures: the distance to its nearest armed peer and the
    // nearer of that and its threat guard (3.4028235e38: none).
    float near_guard_dist = 0.0f;
    float near_guard_min = 0.0f;
    std::int32_t near_guard = -1;  // -1: none
    std::uint32_t pairing_request = 0;
    std::uint32_t pairing_frame = 0;
    std::uint8_t align_side = 0;
    Mat4 align_transform{};  // rows: the turn about y, then the meeting point in the last row
    // Calm behaviour: sounds, alarms, flight from explosives, bursts.
    std::uint32_t alert_causes = 0;  // 0x10000000 a heard sound, 0x40000000 an alarm
    Vec3 return_point;
    FleeRequest flee_request;
    Vec3 retreat_from;
    float retreat_dist = 0.0f;
    std::optional<std::uint32_t> retreat_timer;
    std::uint8_t retreat_next_state = 0;
    std::uint8_t retreat_cover = 0;  // a flight is running; no new one starts
    std::uint8_t fire_tier = 0;      // the third class byte, taken by the tick each turn
    std::uint8_t voice_flag = 0;
    std::optional<std::uint16_t> stop_mark;  // the patrol node it last paused at
    // Cover points and AI points.
    std::optional<std::uint64_t> cover_claim;
    std::vector<CoverClaim> cover_table;
    std::uint8_t cover_move = 0;
    std::uint8_t posture = 4;  // 4: none
    std::uint8_t in_cover = 0;
    std::uint8_t cover_flags = 0;
    Vec3 cover_slot;
    std::vector<StandSpot> guard_spots;
    std::optional<AiPointMemory> ai_point_memory;
    float point_facing = 0.0f;
    float ai_point_radius = 0.0f;
    float engage_range = 0.0f;
    // Scripted, talking and escorting guards.
    std::vector<StateMarker> markers;
    std::uint32_t marker_word = 0;
    std::optional<std::uint64_t> talk_line;  // a conversation line the guard has to say
    std::uint16_t talk_phase = 0;            // 0 not started, 1 waiting, 2 spoken
    std::uint32_t script_id = 0;             // resource of its scripted animation; 0 none
    std::uint8_t activated = 0;              // woken
    std::uint8_t starts_dormant = 0;         // waits in state 0x01
    std::uint32_t speech_at = 0;             // tick of the next scripted line; 0 none
    float path_offset = 0.0f;                // last patrol offset to the player
    std::uint16_t marker_value = 0;
    std::uint8_t release_flag = 0;      // one of its watched channels is set, taken by the tick each turn
    std::uint8_t level_event_flag = 0;  // set by the tick before message 31
    std::uint8_t fight_started = 0;
    std::vector<TimedEvent> timed_events;
    std::uint8_t bits_swapped = 0;
    std::optional<std::array<std::uint32_t, 3>> saved_bits;
    std::uint8_t base_type = 0;
    // What the guard's type is made from: its placement's type class and two
    // mode arguments, the alert level of its alternative property words, the
    // skin's class flag; and what the type made of it.
    std::uint8_t type_class = 0;
    std::uint8_t mode_arg = 0;
    std::uint8_t alt_mode_arg = 0;
    float alt_alert = 0.0f;
    std::uint8_t model_flag_b = 0;
    std::uint8_t sniper = 0;   // fights as a sniper
    std::uint8_t captain = 0;  // promoted for the difficulty
    // What creation keeps of the placement and the skin besides the above.
    std::uint8_t param_3 = 0;
    std::uint8_t param_10 = 0;
    std::uint8_t param_12 = 0;
    std::uint8_t param_23 = 0;
    std::uint32_t param_13 = 0;
    std::uint8_t model_flag_a = 0;
    std::uint8_t model_flag_c = 0;
    std::uint16_t model_class = 0;
    std::uint8_t script_flag = 0;        // a line script's guard
    std::uint8_t script_variant = 0;     // the variant some scripts' guards are drawn as
    float home_heading = 0.0f;           // the facing at `home_position`
    std::uint32_t anim_state_after = 0;  // the state the behaviour hands on last
    std::uint8_t converted_state = 0;
    float scale_value = 0.0f;
    // Patrol walking and move animations.
    std::uint32_t next_fidget = 0;
    std::uint8_t move_side = 0;  // 0 forward, 1 and 3 side-steps, 2 backward
    std::uint8_t patrol_stopped = 0;
    std::uint32_t guard_flags = 0;            // bit 1: may not walk, asks for 0x5E
    std::optional<std::uint64_t> search_tag;  // emptied when the search starts
    std::uint8_t out_of_play = 0;             // takes no further part in fights
    std::uint8_t fight_cry = 0;               // shouts when it runs to fight from a path
    std::uint8_t script_go = 0;               // the waiting script may start
    std::uint8_t retired = 0;                 // left the level for good
    std::optional<std::uint64_t> hold_slot;   // the spot a holding guard keeps
    std::uint8_t hold_break = 0;              // the holding guard should give up its spot
    std::uint8_t player_was_armed = 0;        // `player_armed` when the warning began
    float closest_dist = 0.0f;                // nearest approach of the player during a warning
    std::uint32_t warn_count = 0;
    std::uint8_t surrendered = 0;
    std::uint8_t door_passed = 0;
    std::uint8_t point_visit = 0;  // on its way to, or looking around at, an AI point
    std::uint32_t look_step = 0;
    std::uint8_t fight_level = 0;  // 2 or more: a searching guard goes straight to fighting
    std::uint8_t line_mode = 0;    // the tick moves the guard toward `line_target`
    Vec3 line_target;
    float line_speed = 0.0f;       // units per second
    std::int32_t line_margin = 0;  // extra height above the player before coming down
    std::uint8_t line_landed = 0;
    std::uint16_t saved_class = 0;  // restored when the guard leaves the line
    std::uint8_t saved_type = 0;
    std::uint8_t fall_started = 0;
    std::uint8_t channel_on_retire = 0;  // the death channel is raised when the guard retires
    std::uint8_t hold_mark = 0;
    std::uint8_t gone_check = 0;
    std::uint8_t hearing_stage = 0;  // 2, 3, 4 after the glance, the turn, the turn to the player
    std::uint8_t turned = 0;
    Vec3 start_point;              // where the guard was created
    std::uint8_t voice_muted = 0;  // the level's warning signal, taken by the tick each turn
    std::optional<Vec3> dash_target;
    Vec3 prev_pos;  // position at the start of the tick
    float dash_speed = 0.0f;
    std::uint32_t next_dash_pick = 0;  // no new dash point before this tick
    std::uint8_t dashing = 0;
    std::uint32_t down_ticks = 0;     // how long a stunned guard stays down, set on falling
    std::uint16_t down_anim = 0;      // 0x31 or 0x32: the fall chosen on falling
    std::uint16_t stun_hits = 0;      // stun shots taken, held at 0xFFFF
    std::uint32_t stun_hits_25 = 0;   // stun hits of the second kind, held at 0xFFFFFFFF
    std::uint8_t kept_down_flag = 0;  // 1 while kept down
    std::uint8_t alerted_mark = 0;
    std::uint8_t event_mode = 0;         // 2: a stunned guard posts no event
    std::uint8_t alarm_posted_down = 0;  // a stunned guard has posted its event
    std::uint8_t burst_hold = 0;
    float range_now = 0.0f;
    float range_limit = 0.0f;
    std::uint32_t range_timer = 0;
    std::uint8_t search_channel = 0;
    std::uint32_t fight_counter = 0;
    std::uint32_t alert_clock = 0;  // tick the guard first started fighting; 0 none
    std::uint8_t swap_weapon = 0;
    std::uint64_t route_node_hint = ~std::uint64_t{0};  // all ones: none
    std::uint8_t melee_ok = 0;                          // the tick's melee strike would reach the player
    std::uint8_t next_type = 0;                         // the type a guard of type 7 takes on arrival
    std::uint8_t seek_toggle = 0;                       // alternates the two searches for a firing position
    std::uint8_t no_fire = 0;
    float bearing_offset = 0.0f;    // the player's bearing against the facing, taken by the tick each turn
    std::uint8_t unarmed_kind = 0;  // above 1: flees rather than fights unarmed
    std::uint8_t aim_wanted = 0;    // set by the tick when the guard should take aim again
    std::uint32_t attempts = 0;     // failed searches for a new cover
    std::uint8_t alert_done = 0;
    std::uint32_t alert_since = 0;  // tick of the first alert; 0 never
    float view_range_extra = 0.0f;
    std::uint32_t calm_value = 0;
    std::uint8_t alert_flag_b = 0;
    std::uint8_t type_on_alert = 0;   // 0: none
    std::uint8_t state_on_alert = 0;  // 0: none; 0xB4 stands for 0x56
    std::uint8_t looked_around = 0;
    std::uint32_t zone_active = 0;  // 1: the watch zone code is kept
    std::uint8_t zone_follow = 0;   // 0xFF: copies its leader's code
    std::uint64_t zone_leader = 0;  // guard index
    std::uint8_t zone_enabled = 0;
    std::array<float, 4> watch_plane_a{};  // normal and offset
    std::array<float, 4> watch_plane_b{};
    std::uint8_t zone_code = 0;
    std::array<std::uint8_t, 2> flags_t{2, 2};  // the first not 0: the guard may breathe puffs
    std::uint32_t puff_phase = 0;               // added to the guard's puff phase
};

}  // namespace gw::objects
