// The part of the level's single-player state that the guard code reads and
// writes: the level objects' record plus the guards' shared memory of the
// tick (control list, alarms, speech cues, noises, sight rotation, cover,
// the lists lent to each guard's turn). The shots and the tick extend it.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <utility>
#include <vector>

#include "core/console_math.hpp"
#include "core/shared_list.hpp"
#include "game/ai/cover_point.hpp"
#include "game/ai/guard_turn.hpp"
#include "game/ai/senses/alert_watch.hpp"
#include "game/ai/senses/noise.hpp"
#include "game/ai/tick_refs.hpp"
#include "game/mission/mission.hpp"
#include "game/nav/door_links.hpp"
#include "game/objects/drones.hpp"
#include "game/objects/health.hpp"
#include "game/objects/pickups.hpp"
#include "game/script/scene.hpp"

namespace gw::ai {

struct SightContext;

struct PlacedSound {
    std::uint32_t sound = 0;
    Vec3 position;
};
struct DelayedMessage {
    std::uint64_t guard = 0;
    std::uint8_t message = 0;
    std::uint32_t due = 0;
};
struct CuePlayed {
    std::uint32_t played = 0;
    std::uint32_t tick = 0;
};
// Who raised the sound detection of the HUD this tick.
struct SoundDetection {
    std::uint8_t flags = 0;  // bit 0: enabled
    std::uint16_t threshold = 0;
    std::uint16_t count = 0;
    std::uint8_t alert = 0;
    std::uint64_t word = 0;
};

// A guard's report of where it saw the player.
struct AlarmSlot {
    std::uint32_t flags = 0;  // bit 0 in use, bit 1 fresh
    std::uint32_t frame = 0;
    Vec3 point;
    bool operator==(const AlarmSlot&) const = default;
};

// A world effect asked for during the tick.
struct WorldFxRequest {
    std::array<float, 16> block{};
    std::uint64_t value = 0;
    std::uint32_t effect = 0;
    std::uint16_t kind = 0;  // 7 to 11: a held weapon's model, dropped as a pick-up
    std::uint32_t second_kind = 0;
    std::uint32_t target = 0;
    Vec3 position;
    std::array<float, 4> params{};
    std::uint8_t sub_id = 0;
};

inline constexpr std::int64_t BLAST_NO_SOURCE = -1;
// What a placed or stuck object carries once it lands: a trip mine's beam
// and arming, a timed bomb's seconds display and beep count.
struct ThrownAttachment {
    Vec3 beam;                  // the beam's direction: the surface normal it stuck to
    float arming_timer = 0.0f;  // ticks until a trip mine arms
    Vec3 back;                  // minus the normal
    std::int16_t quarter_count = 0;  // the last quarter-second count a timed bomb beeped by
    std::uint8_t display_on = 0;
    std::uint8_t tens = 0;
    std::uint8_t ones = 0;
    std::uint8_t armed = 0;  // a trip mine's beam is live
    bool operator==(const ThrownAttachment&) const = default;
};
// A weapon thrown or placed in the level. Finished at state 2 or more.
struct ThrownWeapon {
    std::int64_t owner = BLAST_NO_SOURCE;
    Vec3 position;
    Vec3 forward;
    std::uint32_t shape_key = 0;
    std::uint8_t shape_enabled = 0;
    std::uint16_t weapon = 0;
    std::uint16_t health = 0;
    std::uint8_t state = 1;              // 1 live, 2 going off
    std::optional<Vec3> linked_forward;  // the forward vector of the linked transform
    std::uint64_t has_target = 0;        // 1 while a homing charge follows guard `target`
    std::uint64_t target = 0;
    std::optional<ThrownAttachment> attachment;
    Vec3 velocity;
    float age = 0.0f;       // ticks counted by the match's object step
    float life = 0.0f;      // fuse or lifetime in ticks; 7777 or more: no fuse
    float strength = 0.0f;  // blast strength; a homing charge's contact stun
    float radius = 0.0f;
    std::uint32_t voice = 0;  // its sound's voice handle; 0: none
    std::uint8_t smoking = 0;
    std::uint8_t deployed = 0;  // placed or armed: burnt in where it lies
    std::uint8_t bounces = 0;
    std::uint8_t trail_phase = 0;  // added to the frame for the trail timing
    float speed = 0.0f;            // the speed it was thrown with
    double value_08 = 0.0;         // the weapon row's double at byte 8
    std::uint32_t word_5c = 0;
    std::uint16_t second = 0;        // 100 for weapon 59
    std::uint8_t tick_byte = 0;      // low byte of the frame it was thrown in
    std::uint8_t follow_hidden = 0;  // 1: not drawn while the view follows a thrown weapon
    std::uint8_t hidden = 0;
    std::uint8_t at_rest = 0;  // stopped bouncing; its fuse still runs
    std::uint8_t landed = 0;   // stuck to a surface
    std::uint8_t held = 0;     // kept from going off by age
    bool operator==(const ThrownWeapon&) const = default;
};

// The effect of a burning spot: a smoke grenade's cloud leaves one, and the
// guards keep away from its sphere.
inline constexpr std::uint32_t SCORCH_EFFECT = 0x2000273;

// A burning spot; it goes when its ticks run out.
struct ScorchMark {
    Vec3 position;
    std::int16_t remaining = 0;
    std::uint32_t effect = SCORCH_EFFECT;
    bool operator==(const ScorchMark&) const = default;
};

struct GuardState : objects::Drones {
    // Made, copied, moved and destroyed out of line: the record is large, and a
    // file that did any of these inline compiled the code of all its members
    // again. Every member has an initialiser of its own, so the constructor
    // leaves nothing unset that a value-initialisation would have zeroed.
    GuardState();
    GuardState(const GuardState&);
    GuardState& operator=(const GuardState&);
    GuardState(GuardState&&);
    GuardState& operator=(GuardState&&) noexcept;
    ~GuardState();

    std::uint32_t frame = 0;     // the tick number; the tick mirrors it into frame_counter
    std::uint8_t ai_active = 1;  // 0: no guard takes a turn (a paused level)
    // 1: a test aid holds every guard where it stands, whatever the level's
    // scripts switch; no guard takes a turn. Never set by the game itself.
    std::uint8_t guards_held = 0;
    std::vector<ControlEntry> control_list;
    script::ScriptScene script_scene;  // what the level's scripts bind
    std::uint32_t stats_mode = 0;
    std::vector<std::uint64_t> contact_guards;  // guards held in contact with the player
    std::vector<DelayedMessage> delayed_messages;
    SharedList<objects::AllySpot> shown_in_order;  // the shown guards in update order, shared as every guard's `allies`
    SharedList<objects::GuardSpot> live_guard_points;  // the live guards, shared as every guard's `other_guards`
    std::uint8_t player_seen_now = 0;
    std::uint8_t player_seen_before = 0;
    std::uint32_t alert_level = 0;
    std::uint32_t cue_channel = 0;
    std::uint32_t cue_delay = 0;
    std::uint8_t sighting_cue_done = 0;
    std::uint8_t lost_cue_done = 0;
    std::uint8_t cues_blocked = 0;
    std::vector<CuePlayed> cue_last_played;  // the speech memory: one entry per line of the speech line table
    std::vector<Noise> noises;
    std::array<std::uint32_t, 64> event_flags{};
    std::uint32_t fx_counter = 0;
    std::uint8_t last_report = 0;
    std::uint8_t foot_toggle = 0;
    std::uint32_t mission_value = 0;
    std::uint32_t next_chatter_tick = 0;
    Vec3 player_position;
    BlockedLinks blocked_links;  // rebuilt every tick
    script::MissionRun missions;
    std::optional<std::vector<std::uint8_t>> visible_cells;              // per cell of the cell graph, 1: seen
    std::vector<std::uint8_t> hazard_flags;                              // per guard: message 23 at its turn
    std::vector<std::vector<std::uint16_t>> node_lists_a, node_lists_b;  // lent to each guard's turn
    std::vector<std::array<std::uint8_t, 80>> record_scratch;            // lent too
    std::map<std::pair<std::uint64_t, std::uint16_t>, std::uint64_t> door_point_map;  // path point -> door
    std::optional<std::map<std::pair<std::uint64_t, std::uint16_t>, std::uint64_t>> object_point_map;
    std::set<std::pair<std::uint64_t, std::uint16_t>> used_object_points;
    AlertWatch alert_watch;
    std::vector<CoverState> cover_states;  // one per cover point of `TickRefs`
    std::uint64_t cover_cursor = 0;
    std::int32_t cover_timer = 0;
    SoundDetection sound_detection;
    std::uint32_t calm = 0;
    std::uint16_t high_alarm_counter = 0;  // 0xFFFF: disabled
    std::uint16_t alarm_counter_55 = 0;
    std::uint16_t alarm_counter_97 = 0;
    std::uint8_t player_concealed = 0;
    std::uint32_t view_start_frame = 0;
    std::uint32_t bullets_frame = 0;  // the frame of the last bullets phase
    std::array<AlarmSlot, 8> alarm_slots{};
    std::vector<Noise> heard_noises;  // last tick's noises, taken for hearing
    std::uint32_t reporting = 0;
    std::uint8_t partner_settings = 0;
    std::uint32_t spotting_count = 0;  // guards that spotted the player this tick
    std::uint32_t alarm_broadcast = 0;
    std::uint32_t last_broadcast_frame = 0;
    std::uint8_t broadcast_done = 0;
    ControlLoop control_loop;  // the values of this tick's control-list loop
    std::vector<Pickup> pickups;
    std::uint8_t player_weapon = 0;  // the weapon in the player's hands
    objects::Health player_health;
    std::vector<ThrownWeapon> thrown_weapons;
    std::vector<ScorchMark> scorch_marks;
    std::uint16_t ray_count = 0;                       // sight rays cast, never reset (wraps)
    std::uint64_t sight_cursor = 0;                    // the rotation's last position
    std::optional<std::array<Vec3, 7>> player_points;  // the player's body points guards aim at
    std::vector<WorldFxRequest> world_fx_requests;

    // The sight rays in rotation (after `sight_close_range`): see sight.hpp.
    void sight_rotation(const SightContext& ctx, std::span<const std::uint64_t> order, std::uint16_t mark);
};

}  // namespace gw::ai
