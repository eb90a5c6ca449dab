// What the simulation keeps for the local player's tick: the weapon and its
// gun-script player, the trigger's bytes, the flags the scene step and the
// tick exchange, the level's cel boxes, and the local player slot. `PlayerSim`
// gathers the parts of the simulation that the tick works on for one call.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/console_math.hpp"
#include "core/rng.hpp"
#include "game/anim/anim_layers.hpp"
#include "game/player/hud_feed.hpp"
#include "game/player/weapon_switch.hpp"
#include "game/world/body.hpp"

namespace gw {
class TextTable;
}

namespace gw::ai {
struct Drones;
struct SoundRow;
struct TickRefs;
class MatchServices;
}  // namespace gw::ai

namespace gw::anim {
struct PoseAssets;
}

namespace gw::world {
class World;
struct CelGraph;
}  // namespace gw::world

namespace gw::player {

// Gun scripts by address: the frame count is the table's `value`, its records
// the script's events.
using GunScripts = world::SequenceTables;

// The frame count of a gun script; none when the table does not hold it.
std::optional<std::uint16_t> gun_script_frames(const GunScripts* scripts, std::uint32_t script);

// One player's slot: the walking body, when there is one, and the bytes the
// scene step keeps beside it.
struct PlayerSlot {
    std::optional<world::Body> body;
    // The position the recovery pulls a lost body back toward: where the
    // body was placed (`place`), then where it last jumped to. None means the
    // body's spawn point.
    std::optional<Vec3> anchor;
    std::uint8_t notice = 0xFF;  // what the player may act on here; 0xFF none
    std::uint8_t no_weapons = 0;
    std::uint8_t mount = 0;
    std::uint8_t mount_kind = 0;
    std::uint8_t lean = 0;
    std::uint64_t word = 0;
    std::array<std::uint8_t, 16> state{};
    // The remote-control words: cleared and set to 1 when the player takes
    // control of the gun case.
    std::uint64_t remote_target = 0;
    std::uint16_t remote_control = 0;
    // A remote slot's attach of weapons 80 and 81: set when its body is drawn
    // to a sphere marker, with the marker's centre; while the flag or the
    // blocking byte is set no new attach is made.
    std::uint32_t attach_flag = 0;
    Vec3 attach_point;
    std::uint32_t attach_word = 0;
    std::uint8_t attached = 0;
    std::uint8_t attach_blocked = 0;

    // A body spawned or respawned into the slot: it is anchored where it
    // stands, so no jump of an earlier life pulls it back.
    void place(const world::Body& placed) {
        body = placed;
        anchor = placed.position;
    }
};

// The local slot's points. The body keeps its eye point; the floor lies its
// eye height below, and the eye the player sees from is the eye point lowered
// by the crouch offset (never raised by a second eye height).
struct SlotPoints {
    Vec3 floor;
    Vec3 eye;
    float heading = 0.0f;
    float eye_height = 0.0f;
    float crouch_offset = 0.0f;
    std::uint8_t posture = 0;
    std::uint8_t crouched = 0;
};

// The one reader of the local slot's position for the player's steps; a slot
// without a body stands at the origin.
SlotPoints local_slot_points(const PlayerSlot& slot);

struct GunScriptPlayer {
    std::uint32_t script = 0;  // its address; 0 none
    float time = 0.0f;         // frame position, 0 the first frame
    float rate = 0.0f;         // frames per tick; negative plays backwards
    bool operator==(const GunScriptPlayer&) const = default;
};

// A box of the level's cels with its zone byte; the record of the cel is the
// entry of the same index in the cel record list.
struct CelBox {
    Vec3 min;
    Vec3 max;
    std::uint8_t zone = 0;
};
using CelRecord = std::array<std::uint8_t, 16>;

// The second random stream of a replay or late join: parked, and swapped in
// for the length of each step. The tick is replaying while either is held.
struct ReplayStream {
    std::optional<Rng> parked;
    std::optional<Rng> swapped_in;
    bool active() const { return parked.has_value() || swapped_in.has_value(); }
    bool operator==(const ReplayStream&) const = default;
};

struct LeanRecord {
    std::uint32_t leaning = 0;  // leaning now
    std::uint64_t slot_word = 0;
    bool operator==(const LeanRecord&) const = default;
};

// The last shot of the local player, as the guards and the HUD read it.
struct ShotRecord {
    Vec3 direction;
    std::uint8_t weapon = 0;
    bool automatic_latched = false;  // an automatic weapon with the trigger latch set
    bool operator==(const ShotRecord&) const = default;
};

// The last thrown object, which the view follows: its position words and flags.
struct FollowTarget {
    std::uint64_t word_a = 0;
    std::uint32_t word_b = 0;
    std::uint64_t word_c = 0;
    std::uint32_t word_d = 0;
    std::uint16_t mark = 0;
    bool operator==(const FollowTarget&) const = default;
};

// The laser sight, rebuilt every tick.
namespace laser_state {
inline constexpr std::uint32_t MISS = 0, HIT = 1, NONE = 2;
}
struct LaserRecord {
    Vec3 origin;
    Vec3 end;
    std::uint32_t state = laser_state::NONE;
    Vec3 hit_point;  // nudged off the surface; meaningless on a miss
    Vec3 normal;
    bool operator==(const LaserRecord&) const = default;
};

// The first-person view the held item is placed in: the bob phases, the
// eased zoom, the screen's aspect and the aim's screen offset while the
// item follows the aim.
struct HeldView {
    float bob_b = 0.0f;
    float bob_c = 0.0f;
    float zoom = 1.0f;
    float aspect = float_from_bits(0x3FAAAAABu);  // 4/3
    std::uint8_t aim_follow = 0;
    std::array<float, 2> aim_screen{};
    bool operator==(const HeldView&) const = default;
};

// What the player's view rests on: kind 1 names an entry of the look-target list.
struct LookTarget {
    std::uint8_t kind = 0;
    std::uint64_t index = 0;
    bool operator==(const LookTarget&) const = default;
};

// The decoration last tagged by weapon 86 or 87.
struct DecorationTag {
    std::uint64_t index = 0;
    bool by_87 = false;
    bool operator==(const DecorationTag&) const = default;
};

// Where the aim meets the ground, and the fraction of the 100-unit ray (1 without a hit).
struct BeamPoint {
    Vec3 point;
    float fraction = 1.0f;
    bool operator==(const BeamPoint&) const = default;
};

// A request the application reads after the tick and clears as it takes it.
struct LevelRequest {
    std::uint32_t flag = 0;
    std::uint32_t level = 0;
    bool operator==(const LevelRequest&) const = default;
};

// The held weapon's aim from its start to where it ends.
struct AimLine {
    Vec3 start;
    Vec3 end;
    bool operator==(const AimLine&) const = default;
};

class MatchLink;
struct PlayerTickTrace;

struct PlayerState {
    // Made, copied, moved and destroyed out of line: the record is large, and a
    // file that did any of these inline compiled the code of all its members
    // again. Every member has an initialiser of its own, so the constructor
    // leaves nothing unset that a value-initialisation would have zeroed.
    PlayerState();
    PlayerState(const PlayerState&);
    PlayerState& operator=(const PlayerState&);
    PlayerState(PlayerState&&);
    PlayerState& operator=(PlayerState&&) noexcept;
    ~PlayerState();

    WeaponState weapon;
    GunScriptPlayer gun;
    // The firing phase: a wind-up or wind-down playing on the gun-script player.
    std::uint32_t phase_active = 0;
    std::uint32_t phase_script = 0;
    bool phase_winding_up = false;

    // The trigger: held this tick and the last, whether this pull has fired,
    // whether a shot may leave, and the latch the trigger gate keeps.
    std::uint8_t trigger_held = 0;
    std::uint8_t trigger_held_before = 0;
    std::uint8_t pull_fired = 0;
    std::uint8_t shot_allowed = 0;
    std::uint8_t trigger_latch = 0;
    bool fired_this_tick = false;
    bool rapid_fire = false;  // unlimited fire, a developer switch
    bool aim_assist = false;
    std::uint8_t attach_permitted = 0;  // weapons 80 and 81 may be used; set by the tick's entry

    std::uint8_t weapon_view_on = 0;  // the first-person weapon is posed
    std::uint8_t scripted_hold = 0;   // a cut-scene event holds the player
    std::uint8_t on_object = 0;       // the player stands on a moving object
    std::uint8_t player_dead = 0;
    std::uint8_t player_alive = 1;  // the negation of `player_dead`, as the tick last wrote it
    std::uint8_t shown_weapon = 0;
    std::uint32_t shown_ammo = 0;            // the held weapon's count as the HUD shows it
    std::uint8_t switch_control_before = 0;  // the weapon switch control of the last tick

    // Bytes written after the gun update for the guards and the scene.
    std::uint8_t latch_copy = 0;
    std::uint8_t crouch_still = 0;
    LeanRecord lean;

    ReplayStream replay_stream;

    // The level's cel boxes and their records, filled when the level loads.
    std::vector<CelBox> cel_boxes;
    std::vector<CelRecord> cel_records;

    // The aim: the recoil offset (also the held item's aim angles) and the kick that drives it.
    // The kick is the first-person weapon's sway (yaw, pitch on the screen),
    // which the look deltas push while the aiming pose is on; beside it the
    // sway's eased copy, which moves half-way to it every tick.
    std::array<float, 2> aim_offset{};
    std::array<float, 2> recoil_kick{};
    std::array<float, 2> sway_eased{};
    std::uint8_t aim_pose = 0;  // the skin and the aim control allow the aiming pose this tick
    HeldView held_view;

    // What the last shot left behind.
    ShotRecord shot;
    std::optional<std::uint32_t> last_shot_tick;
    std::optional<Mat4> shot_transform;
    std::optional<FollowTarget> follow_target;
    LaserRecord laser;

    // The idle player: ticks without activity (to 0xFFFF), a countdown that
    // activity restarts at 1200, and whether the fidget script plays.
    std::uint16_t idle_ticks = 0;
    std::uint16_t busy_timer = 0;
    bool fidget_playing = false;

    // The gun-script player and the pull-fired byte as the tick found them,
    // before the switch and the trigger's release changed them.
    GunScriptPlayer gun_at_start;
    std::uint8_t pull_fired_at_start = 0;

    // Gadgets, the use key and the look target.
    std::optional<LookTarget> look_target;
    std::optional<std::uint64_t> tagged_decoration;
    std::optional<DecorationTag> decoration_tag;
    bool beam_hit = false;  // the last beam of weapon 74 or 76 touched a guard
    std::optional<BeamPoint> beam_point;
    bool use_held = false;             // the use input of the previous tick
    std::uint8_t crosshair_state = 2;  // 2 plain, 3 marked
    // The decoration the tagging gadget picked at this tick's fire acceptance;
    // its shot tags only a decoration picked on the tick of the shot.
    std::optional<std::uint64_t> decoration_picked;

    // Around the guard pass.
    std::optional<Mat4> attached_muzzle;
    std::optional<std::array<float, 4>> objective_marker;
    std::uint8_t dead_before_guards = 0;  // the player-dead byte before this tick's guard pass

    // The HUD feed and what it raises for the application.
    HudFeed hud;
    LevelRequest mission_over;

    // What the HUD feed reads besides its own record. The scripts, the match
    // and the application set these; the feed only reads them, empties the
    // queue and writes the hand-over's results.
    std::uint8_t held_view_mode = 0;    // the view is held elsewhere: no gadget
    float zoom = 1.0f;                  // the zoom factor the eased `held_view.zoom` follows
    std::uint8_t zoom_active = 0;       // the zoom's step after the player tick runs; a switch ends it
    Vec3 marker_point;                  // the mission marker; the origin: none
    std::uint8_t script_text_mode = 0;  // plain texts go to list 0, and only it ages
    std::uint8_t clear_texts = 0;       // 1: both plain text lists are emptied once
    std::vector<FourCharText> four_char_texts;
    std::uint8_t mp_messages = 0;  // the match's messages are shown
    std::array<std::uint8_t, 4> retry_word{};
    std::uint8_t retry_permission = 0;
    std::uint8_t handover_flag = 0;  // a drive hand-over has been made
    std::uint8_t retry_flag = 0;     // a retry reloads the level
    std::array<std::uint8_t, 96> mission_block{};
    DriveContext drive_context;
    std::uint8_t result_flag = 0;                 // 0 or 1
    std::array<std::uint16_t, 10> found_items{};  // non-zero: the key item was found

    PlayerTickTrace* trace = nullptr;  // null in play

    // The four-character keypad display; zero bytes when blank. Digit pieces
    // of the held weapon show it.
    std::array<std::uint8_t, 4> digit_display{};
    // The goggles' view: 1 night vision, 2 x-ray (the guards glow); 0 plain.
    std::uint16_t vision_mode = 0;
    // The held weapon's aim line, while it has one.
    std::optional<AimLine> aim_line;
};

// The parts of the level's simulation that the player's tick reads and
// writes, gathered by the simulation for one call.
struct PlayerSim {
    PlayerState& player;
    ai::Drones& drones;
    PlayerSlot& slot;                                   // the local slot
    const world::World* world = nullptr;                // none: every floor probe misses
    const WeaponTable* weapons = nullptr;               // none: no weapon lies inside the table
    const GunScripts* gun_scripts = nullptr;            // none: no script is known
    const std::vector<ai::SoundRow>* sounds = nullptr;  // the sound parameter table, absent on some levels
    const world::CelGraph* cells = nullptr;
    const anim::PoseAssets* pose = nullptr;             // skins, skeletons and sequences; none: nothing is posed
    const script::BodyAnimLayers* body_anim = nullptr;  // the local player's own body animation
    bool multiplayer = false;
    const TextTable* texts = nullptr;    // the level's text table; none: no line is made
    const ai::TickRefs* refs = nullptr;  // the guard tick's tables; none: the fields above alone
    MatchLink* match = nullptr;          // the running match; none: the neutral link
    // How the guard tick moves thrown objects while a match runs; none: the
    // guard tick's own neutral services. Used only without `refs`.
    ai::MatchServices* match_services = nullptr;

    // The weapon table, or an empty one.
    const WeaponTable& weapon_table() const;
    // The running match, or the neutral link.
    MatchLink& match_link() const;
};

// An index into one of the simulation's own lists that the level load built
// together with the list it came from: out of range is an internal fault, so
// the process stops with the index and the list named.
std::size_t checked_index(std::size_t index, std::size_t size, const char* list);

}  // namespace gw::player
