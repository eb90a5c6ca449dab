// The guard system's tick: the single-player state that the tick owns beside
// the level objects' record, the read-only references and player view that the
// player tick gathers for it, and the services it calls that later parts of
// the game provide (behind small interfaces, so tests can fake them).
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
#include "game/tick/mission_env_pass.hpp"
#include "game/tick/tick_prologue.hpp"
#include "game/ai/senses/alert_watch.hpp"
#include "game/shots/bullets.hpp"
#include "game/ai/cover_point.hpp"
#include "game/shots/blast_pass.hpp"
#include "game/shots/blasts.hpp"
#include "game/shots/bullet_traces.hpp"
#include "game/tick/pickups.hpp"
#include "game/tick/tail_state.hpp"
#include "game/tick/channel_timers.hpp"
#include "game/tick/music_director.hpp"
#include "game/tick/object_passes.hpp"
#include "game/ai/guard_turn.hpp"
#include "game/tick/effect_ageing.hpp"
#include "game/tick/world_objects.hpp"
#include "game/tick/scripted_shooters.hpp"
#include "game/tick/copter_pass.hpp"
#include "game/script/world_access.hpp"
#include "game/shots/projectile_pass.hpp"
#include "game/shots/thrown_records.hpp"
#include "game/tick/tick_collections.hpp"
#include "game/objects/drones.hpp"
#include "game/objects/event_objects.hpp"
#include "game/objects/health.hpp"
#include "game/script/scene.hpp"
#include "game/script/triggers.hpp"
#include "game/mission/mission.hpp"
#include "game/mission/progress.hpp"
#include "game/ai/guard_records.hpp"
#include "game/shots/turret.hpp"
#include "game/shots/mounted_guns.hpp"
#include "game/script/events.hpp"
#include "game/script/script_object.hpp"
#include "game/tick/nis_scripts.hpp"
#include "game/objects/drones.hpp"
#include "game/anim/anim_layers.hpp"

namespace gw {
struct EffectInfo;
struct WeaponTable;
struct TuningTable;
struct DroneTypes;
class DroneAnimTables;
}  // namespace gw

namespace gw::world {
class World;
struct CelGraph;
}  // namespace gw::world

namespace gw::ai {

using objects::Drone;
struct Drones;
struct TickRefs;
struct AiVolume;
class StateHandlers;
struct SightContext;
class SharedPassServices;

// ---------------------------------------------------------------------------
// Navigation graph (plain data; its queries live with the navigation code).

struct NavLink {
    Vec3 point;
    std::uint8_t flags = 0;  // 2: the link crosses a door
};

struct NavNode {
    Vec3 position;
    std::uint32_t flags = 0;  // 0x01 patrol stop; 0x10000..0x80000 sound points
    std::vector<NavLink> links;
};

struct NavPathPoint {
    Vec3 position;
    std::uint8_t flags = 0;  // 2 door point, 4 object point
};

struct NavPath {
    std::vector<NavPathPoint> points;
};

struct NavArea {
    std::uint8_t flags = 0;  // any of 0x01, 0x04, 0x08: not used by guards
    std::vector<NavNode> nodes;
    std::vector<float> link_lengths;  // one per link id
};

struct NavWall {
    Vec3 a, b;
    float h0 = 0.0f, h1 = 0.0f;  // low and high height
    // The world zones of its two ends; 0x400, 0x800 or 0x1000 in its flags
    // when a link of the network crosses it.
    std::optional<std::uint64_t> zone_a = std::nullopt;
    std::optional<std::uint64_t> zone_b = std::nullopt;
    std::uint32_t flags = 0;
};

struct NavGraph {
    std::uint8_t present = 0;
    std::vector<NavNode> nodes;
    std::vector<NavPath> paths;
    std::vector<NavArea> areas;
    std::vector<NavWall> walls;
    bool has_walls = false;
    float step_limit = 0.0f;
    float slope_limit = 0.0f;  // radians
};

// ---------------------------------------------------------------------------
// The control list: guards and the objects that react to them, stepped one
// entry at a time in key order.

struct ControlEntry {
    std::uint64_t key = 0;
    std::uint8_t kind =
        0;  // 0 guard, 1 trigger, 2 spawner, 3 searchlight, 4 door, 5 script object, 6 path object, 7 rigid body
    std::uint64_t index = 0;  // in the object's own list
    bool operator==(const ControlEntry&) const = default;
};

// ---------------------------------------------------------------------------
// Tables the tick reads through `TickRefs`.

struct SoundRow {
    std::uint32_t word = 0;
    float inner = 0.0f;
    float outer = 0.0f;
    float loudness = 0.0f;
    std::uint8_t flags0 = 0;  // bit 0: guards do not hear the sound
    std::uint8_t flags1 = 0;  // bit 0: its subtitle shows only near the player
};

struct SpeechLine {
    std::uint32_t sound = 0;         // 0: a silent line
    std::uint32_t suppress_key = 0;  // 0: none
    std::uint32_t cooldown = 0;      // frames
};

// What the level keeps per ground material: the sound of a footstep (which
// bullets striking it make too), the two footprint effects (first and second
// foot) and the sound of landing on it.
struct SurfaceRow {
    std::uint16_t impact_sound = 0xFFFF;  // 0xFFFF: none
    std::uint32_t effect_a = 0;
    std::uint32_t effect_b = 0;
    std::uint16_t landing_sound = 0xFFFF;  // 0xFFFF: none
};

struct SphereRow {
    Vec3 offset;
    float radius = 0.0f;
};

struct ItemModel {
    std::uint32_t a = 0;
    float b = 0.0f;
    std::uint32_t c = 0;
    float d = 0.0f;
};

struct CoverPoint;

// A spot of the level's AI point list (look-out, alarm, retreat …).
struct AiPoint {
    std::uint32_t kind = 0;
    float radius = 0.0f;
    std::uint32_t id = 0;
    Vec3 position;
    float heading = 0.0f;
    std::uint64_t area_known = 0;
    std::uint64_t area = 0;
    std::vector<std::uint8_t> node_class;  // per node of `area`; empty when no area was found
};

// A guard type's row: its default state, bit 15 set for none.
struct DroneTypeRow {
    std::uint16_t default_state = 0x8000;
};

// The next turn of a route as seen from a point.
struct NextTurn {
    bool known = false;  // false past the last node
    float distance = 0.0f;
    float turn = 0.0f;
};

struct BodyBox {
    std::array<Vec3, 3> axes;
    Vec3 centre;
    Vec3 half;
};

struct DynamicPart {
    std::uint32_t index = 0;
    Mat4 matrix{};
};

// ---------------------------------------------------------------------------
// Services of later parts of the game. Every operation has a neutral default
// (nothing found, nothing done), so a fake overrides only what it watches.

// What a script asks of a new guard.
struct ScriptGuardRequest {
    std::uint32_t guard_type = 0;
    std::uint32_t ai_script = 0;
    std::uint32_t variant = 0;
    Vec3 position;
    float yaw = 0.0f;
};

// Guard set-up and navigation queries.
class GuardSetup {
public:
    virtual ~GuardSetup() = default;
    virtual void apply_placement_bits(Drone& /*guard*/, const TickRefs& /*refs*/) {}
    virtual std::vector<BodyBox> body_boxes(const Drone& /*guard*/) { return {}; }
    virtual std::optional<std::pair<float, float>> head_look_angles(const Drone& /*guard*/, const TickRefs& /*refs*/,
                                                                    Vec3 /*point*/) {
        return std::nullopt;
    }
    virtual std::optional<std::vector<Mat4>> resolve_parts(const Drone& /*guard*/, const TickRefs& /*refs*/) {
        return std::nullopt;
    }
    virtual std::optional<Mat4> use_type_table(const Drone& /*guard*/, const TickRefs& /*refs*/,
                                               std::uint8_t /*part*/) {
        return std::nullopt;
    }
    virtual std::optional<Vec3> snap_point(const NavGraph& /*nav*/, Vec3 /*point*/, float /*reach*/) {
        return std::nullopt;
    }
    // Route planning and walking over the navigation network, and the posed skeleton.
    virtual NavHint nav_route_step(const NavGraph& /*nav*/, std::uint64_t /*area*/, Vec3 /*goal*/, bool /*zone_found*/,
                                   std::uint64_t /*zone*/) {
        return {};
    }
    virtual PlanResult nav_find_route(const NavGraph& /*nav*/, std::uint64_t /*area_known*/, std::uint64_t /*area*/,
                                      Vec3 /*from*/, Vec3 /*to*/, NavHint /*hint*/,
                                      const std::vector<std::uint16_t>* /*link_use*/,
                                      std::span<const objects::BlockedLink> /*blocked_links*/) {
        return {8, std::nullopt};
    }
    virtual float route_advance(objects::NavRoute& /*route*/, const NavGraph& /*nav*/, Vec3 /*point*/) { return 0.0f; }
    virtual WalkResult nav_path_walk(objects::NavRoute& /*route*/, const NavGraph& /*nav*/, Vec3 /*feet*/,
                                     const WalkParams& /*params*/, const Occupancy& /*taken*/, std::uint8_t /*flag*/) {
        return {3, false, 0};
    }
    virtual void route_step(objects::NavRoute& /*route*/, const NavGraph& /*nav*/, std::uint32_t /*index*/) {}
    virtual std::optional<Vec3> nav_wall_crossing(const NavGraph& /*nav*/, Vec3 /*from*/, Vec3 /*to*/) {
        return std::nullopt;
    }
    virtual bool nav_link_ok(const NavGraph& /*nav*/, Vec3 /*from*/, Vec3 /*to*/) { return false; }
    virtual std::optional<std::vector<PosedBone>> pose_bones(const Drone& /*guard*/, const TickRefs& /*refs*/) {
        return std::nullopt;
    }

    // A guard built as a placement builds one, from a script's request: the
    // level's type substitutions, its draws and its preset defaults (an empty
    // preset table). None: the type cannot be built.
    virtual std::optional<Drone> construct_guard(const TickRefs& /*refs*/, Rng& /*rng*/,
                                                 const ScriptGuardRequest& /*request*/) {
        return std::nullopt;
    }
    // What a spawner's own logic decides this tick.
    virtual SpawnResult spawner_tick(Spawner& /*spawner*/, Drones& /*drones*/, const TickRefs& /*refs*/) { return {}; }
    // The route's next node: its horizontal distance and the turn there.
    virtual NextTurn next_turn(const objects::NavRoute& /*route*/, const NavGraph& /*nav*/, Vec3 /*point*/) {
        return {};
    }
    // The nearest node of the area within 25.0 that a straight move from the point reaches.
    virtual std::optional<std::uint16_t> nav_nearest_node(const NavGraph& /*nav*/, std::uint64_t /*area*/,
                                                          Vec3 /*point*/) {
        return std::nullopt;
    }
    // An AI point of the kind within the radius of the point (index into `points`).
    virtual std::optional<std::uint64_t> ai_point_pick(std::span<const AiPoint> /*points*/, const NavGraph& /*nav*/,
                                                       std::uint64_t /*area_known*/, std::uint64_t /*area*/,
                                                       Vec3 /*point*/, std::uint32_t /*kind*/, float /*radius*/) {
        return std::nullopt;
    }
    // The route along the area's chain of nodes from the given node.
    virtual std::optional<objects::NavRoute> path_route(const NavGraph& /*nav*/, std::uint64_t /*area*/,
                                                        std::uint16_t /*node*/) {
        return std::nullopt;
    }

    // The world matrix of the guard's gun that ejects casings; none without such a gun.
    virtual std::optional<Mat4> gun_matrix(const Drone& /*guard*/, const TickRefs& /*refs*/) { return std::nullopt; }

    static GuardSetup& neutral();
};

// The player, weapons and animation code.
class PlayerServices {
public:
    virtual ~PlayerServices() = default;
    virtual float visibility_at(Vec3 /*point*/, bool /*concealed*/) { return 1.0f; }
    virtual void update_parts(Drones& /*drones*/, const TickRefs& /*refs*/, Vec3 /*player*/, std::uint32_t /*frame*/) {}
    virtual std::vector<DynamicPart> set_dynamic_parts(const TickRefs& /*refs*/, std::uint32_t /*character*/,
                                                       std::uint32_t /*object*/, float /*frames*/) {
        return {};
    }

    static PlayerServices& neutral();
};

// A thrown object's event of one tick (multiplayer game code).
struct ThrownEvent {
    std::uint8_t kind = 0xFF;  // 0 bounce, 1 splash, 2 detonation, 3 arming click, 4 beep, 0xFF none
    std::uint8_t material = 0;
    std::uint16_t weapon = 0;
    Vec3 position;
    float radius = 0.0f;
    float strength = 0.0f;
    std::uint64_t owner = 0;
};

// The multiplayer game code.
class MatchServices {
public:
    virtual ~MatchServices() = default;
    virtual ThrownEvent thrown_step(ThrownWeapon& /*object*/, const world::World* /*world*/, Rng& /*rng*/) {
        return {};
    }
    // The trail of a thrown weapon in flight; it drifts with the rigid body
    // around its position.
    virtual void trail_particle_b(objects::ParticleList& /*particles*/, Rng& /*rng*/, Vec3 /*position*/,
                                  const objects::FlowSample& /*body*/) {}

    static MatchServices& neutral();
};

// ---------------------------------------------------------------------------

// Opt-in record of the tick's scopes for tests: the scope and the generator's
// draw count at each open and each close. Null in play.
struct TickTrace {
    struct Mark {
        std::string_view scope;
        bool open = true;
        std::uint64_t draws = 0;
        bool operator==(const Mark&) const = default;
    };
    std::vector<Mark> marks;
};

// The level data that the tick reads, gathered by the player tick for one call.
// Pointers may be null where the level has no such table.
struct TickRefs {
    const world::World* world = nullptr;
    const WeaponTable* weapons = nullptr;
    const NavGraph* nav = nullptr;
    std::uint8_t nav_snap = 0;  // 1: guard positions are kept on the navigation surface
    const DroneTypes* drone_types = nullptr;
    const std::map<std::uint32_t, SphereRow>* spheres = nullptr;
    const std::vector<CoverPoint>* cover_points = nullptr;
    const std::vector<AiPoint>* ai_points = nullptr;
    const std::vector<AiVolume>* ai_volumes = nullptr;           // the dash states search kind 3
    const std::vector<DroneTypeRow>* drone_type_rows = nullptr;  // by guard type
    const DroneAnimTables* anim_tables = nullptr;
    const TuningTable* tuning = nullptr;
    const std::vector<SoundRow>* sounds = nullptr;          // absent on some levels
    const std::vector<SpeechLine>* speech_lines = nullptr;  // absent on some levels
    const std::array<SurfaceRow, 64>* surfaces = nullptr;   // by the low 6 bits of a material
    const std::map<std::uint32_t, ItemModel>* item_models = nullptr;
    const std::vector<std::array<std::uint8_t, 80>>* level_records = nullptr;
    std::uint32_t difficulty = 1;  // 1 to 4; `difficulty_factor` gives its factor
    std::uint32_t level_id = 0;
    const world::SequenceTables* anim_records = nullptr;    // animation resource -> its records
    const world::AnimationTable* channel_blocks = nullptr;  // track key -> channel block
    const CharacterMap* characters = nullptr;
    const AttachmentMap* attachments = nullptr;  // character id -> its attachment records
    const PickupModels* pickup_models = nullptr;  // model id -> hold point; absent: no model loaded
    const std::vector<std::uint32_t>* casing_models = nullptr;  // by ammunition kind; absent: no casings

    GuardSetup* setup = &GuardSetup::neutral();
    WorldAccess* world_access = &WorldAccess::neutral();  // neutral: the tick answers from the tables above
    PlayerServices* player = &PlayerServices::neutral();
    MatchServices* match = &MatchServices::neutral();
    TickTrace* trace = nullptr;
    const StateHandlers* state_handlers = nullptr;  // none: the game's own state code
    TimedAnnouncer* announcer = nullptr;  // the level's timed countdowns; none: no announcements
    BulletServices* bullet_services = &BulletServices::neutral();
    const std::vector<EffectInfo>* effect_info = nullptr;  // by surface class; none: impacts make no effects
    SharedPassServices* shared_services = nullptr;  // none: the neutral ones
    objects::ScriptHost* script_host = nullptr;     // none: the level's own keyed script instances
    const std::set<std::uint32_t>* muted_speech = nullptr;  // suppression keys of muted lines; none: nothing muted
    world::World* dynamic_world = nullptr;                  // receives the dynamic parts; none: they are dropped
    ProjectileServices* projectile_services = &ProjectileServices::game();
    const std::map<std::uint32_t, EffectPlace>* effect_places = nullptr;  // by effect id
    TailServices* tail_services = &TailServices::neutral();
};

// The difficulty factor of a difficulty word: 1.0 on the easiest setting,
// 2.0 on every other.
constexpr float difficulty_factor(std::uint32_t word) { return word == 1 ? 1.0f : 2.0f; }

// The player as the guards see it this tick.
struct PlayerView {
    std::optional<std::uint64_t> volume;  // the player's World volume
    Vec3 body_pos;                        // the player's position
    Vec3 head;                            // 0.45 below the eye
    Vec3 eye;
    Vec3 look;        // need not be unit length
    Vec3 aim_point;   // the point guards look at when no player points exist
    Vec3 take_point;  // copied into Drones for the passes
    Vec3 capsule_bottom;
    Vec3 capsule_top;
    float capsule_radius = 0.0f;  // 0 or less: no capsule
    std::array<float, 2> planar_motion{};  // the player's two planar motion values; both 0: standing
    Vec3 body_p0;                 // the body's segment this tick, as the doors sweep it
    Vec3 body_p1;
    std::uint64_t ignore_mode = 0;
    std::uint64_t ignore_object = 0;
    std::uint8_t cel_valid = 0;
    std::uint64_t eye_cel = 0;
    std::array<std::uint8_t, 4> flags{};
    std::uint8_t light_on = 0;  // the player's light is switched on
};

// ---------------------------------------------------------------------------
// Records of the guard system's state.

struct HudMessageRequest {
    std::uint32_t message = 0;
    float time = 0.0f;
};
struct LevelChangeRequest {
    std::uint32_t raised = 0;
    std::uint32_t next_level = 0;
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
struct PlacedSound {
    std::uint32_t sound = 0;
    Vec3 position;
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
struct OverlayTimer {
    std::uint8_t active = 0;
    std::uint32_t remaining = 0;
};
struct SoundAttachment {
    std::uint32_t voice = 0;  // 1-based
    std::uint8_t attached = 0;
    std::uint64_t entity = 0;
};
struct PickupTaker {
    std::uint8_t taker_kind = 0;  // 0 a player slot, 1 another taker
    std::uint8_t local = 0;
    std::uint8_t active = 0;
    float armour = 0.0f;
    std::uint64_t slot = 0;
    Vec3 body_point;
    Vec3 eye_point;                 // where a player slot's line test starts
    std::uint64_t volume_mode = 0;  // the taker's world volume, passed to the line test
    std::uint64_t volume_object = 0;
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
struct DelayedMessage {
    std::uint64_t guard = 0;
    std::uint8_t message = 0;
    std::uint32_t due = 0;
};
struct Noise {
    std::uint32_t sound = 0;
    Vec3 position;
    float inner = 0.0f;
    float outer = 0.0f;
    float level = 0.0f;
};
struct CuePlayed {
    std::uint32_t played = 0;
    std::uint32_t tick = 0;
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

// Channel values of this tick and of the previous one.
struct ChannelSnapshots {
    std::array<std::uint8_t, 256> current{};
    std::array<std::uint8_t, 256> previous{};
};

// The single-player simulation state of a level: the level objects' record
// plus what the guard tick keeps. The level objects keep taking the base.
struct Drones : objects::Drones {
    std::uint32_t frame = 0;       // the tick number; the tick mirrors it into frame_counter
    std::uint8_t ai_active = 1;    // 0: no guard takes a turn (a paused level)
    std::uint8_t paused = 0;       // set by the level's pause
    std::uint8_t paused_tick = 0;  // set for the duration of a paused call
    std::vector<ControlEntry> control_list;
    script::ScriptScene script_scene;  // what the level's scripts bind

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
    std::uint32_t stats_mode = 0;
    std::vector<PlacedSound> path_sounds;
    std::vector<RigidBodySound> rigid_body_sounds;  // at most 256
    std::vector<ContactSphere> player_contacts;
    std::vector<std::uint64_t> contact_guards;  // guards held in contact with the player
    std::optional<UseRequest> pending_use;
    std::vector<UsePoint> use_requests;
    ScreenFade screen_fade;
    std::optional<FrameFade> fade;
    std::uint8_t fade_with_camera = 0;
    std::uint8_t camera_present = 0;
    OverlayTimer overlay_timer;
    std::vector<SoundAttachment> sound_attachments;
    std::optional<std::vector<PickupTaker>> pickup_takers;
    std::vector<NetTake> net_takes;
    std::vector<PickupTake> pickup_takes;
    WeaponSwitchRequest weapon_switch_request;
    std::vector<DelayedMessage> delayed_messages;
    std::vector<std::uint64_t> update_order;        // the guards in the order the control list updates them
    std::vector<objects::AllySpot> shown_in_order;  // the shown guards in update order, lent as every guard's `allies`
    // The live guards, copied as every guard's `other_guards`.
    std::vector<objects::GuardSpot> live_guard_points;
    Vec3 area_hints_point;                          // the player's position when the hints were made
    std::uint32_t area_hints_frame = 0;             // the frame they were made in; 0 never
    std::vector<std::uint64_t> player_area_hints;   // per nav area, the first step toward the player (a hint word)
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

    // The tick prologue and the bookkeeping of the shared passes.
    float alarm_timer = 0.0f;  // seconds
    std::uint8_t alarm_running = 0;
    std::vector<Vec3> guard_positions_before;  // every guard's position when the tick began
    Vec3 player_position;
    Vec3 player_point;
    ExitTimer exit_timer;
    std::optional<DoorLinkMap> door_links;  // built on the first tick
    BlockedLinks blocked_links;             // rebuilt every tick

    // Missions, weather and panels.
    std::uint8_t mission_started = 0;
    std::uint8_t first_level = 0;  // the level is 0x7000001
    script::MissionRun missions;
    std::optional<std::vector<std::uint32_t>> saved_objective_states;  // absent: the level starts fresh
    MissionStatistics statistics;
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
    ScreenFlash player_flash;  // handed to the player's screen flash
    std::optional<std::vector<std::uint8_t>> visible_cells;  // per cell of the cell graph, 1: seen
    std::vector<std::uint8_t> hazard_flags;                  // per guard: message 23 at its turn
    std::vector<objects::NearActor> actor_spheres;           // the frame's actors for the doors
    std::vector<objects::SearchlightShot> searchlight_shots;
    std::vector<std::vector<std::uint16_t>> node_lists_a, node_lists_b;               // lent to each guard's turn
    std::vector<std::array<std::uint8_t, 80>> record_scratch;                         // lent too
    std::map<std::pair<std::uint64_t, std::uint16_t>, std::uint64_t> door_point_map;  // path point -> door
    std::optional<std::map<std::pair<std::uint64_t, std::uint16_t>, std::uint64_t>> object_point_map;
    std::set<std::pair<std::uint64_t, std::uint16_t>> used_object_points;
    AlertWatch alert_watch;
    std::vector<CoverState> cover_states;  // one per cover point of `TickRefs`
    std::uint64_t cover_cursor = 0;
    std::int32_t cover_timer = 0;
    // Alarms and the guards' view of the player.
    SoundDetection sound_detection;
    std::uint32_t calm = 0;
    std::uint16_t high_alarm_counter = 0;  // 0xFFFF: disabled
    std::uint16_t alarm_counter_55 = 0;
    std::uint16_t alarm_counter_97 = 0;
    std::uint8_t player_concealed = 0;
    std::uint32_t view_start_frame = 0;
    std::uint32_t bullets_frame = 0;  // the frame of the last bullets phase
    // Awareness.
    std::array<AlarmSlot, 8> alarm_slots{};
    std::vector<Noise> heard_noises;  // last tick's noises, taken for hearing
    std::uint32_t reporting = 0;
    std::uint8_t partner_settings = 0;
    std::uint32_t spotting_count = 0;  // guards that spotted the player this tick
    // Hearing and the activators.
    std::uint32_t alarm_broadcast = 0;
    std::uint32_t last_broadcast_frame = 0;
    std::uint8_t broadcast_done = 0;
    std::optional<std::vector<SlotView>> activator_override;  // the match's player slots, when lent
    MusicDirector music_director;
    std::uint32_t music_reported_track = 0;  // the music player's track of the last sound step; 0: none
    ChannelTimers channel_timers;
    std::optional<std::array<float, 2>> player_motion_override;  // replaces the view's planar motion when set
    std::vector<BrokenBreakable> broken_breakables;  // this tick's, from the guards' crush
    ControlLoop control_loop;  // the values of this tick's control-list loop

    // The player's bullets and what the bullets phase leaves for the passes after it.
    std::vector<PlayerBullet> player_bullets;
    std::vector<BulletImpact> bullet_impacts;
    std::vector<BulletWorldHit> bullet_world_hits;  // taken by the bullet trace pass
    std::vector<GlassHit> glass_hits;               // drained just before the bullet trace pass
    std::vector<QueuedShotHit> shot_hits;           // guard hits, applied by the trace pass in bullet order
    std::vector<Decal> decals;
    std::vector<TrailEmitter> trail_emitters;  // at most MAX_TRAIL_EMITTERS, reused
    std::vector<BulletSegment> bullet_segments;
    std::vector<BulletDamageSegment> bullet_damage_segments;
    std::vector<BulletClassSegment> bullet_class_segments;
    std::vector<std::uint16_t> fired_weapon_ids;
    std::vector<std::uint8_t> bullet_touch_flags;  // per kind-0xE2 object; bit 1: a bullet touched it
    std::vector<CharacterDamage> character_damage_a;
    std::vector<CharacterDamage> character_damage_b;
    std::vector<CharacterHit> character_hits;
    float player_damage = 0.0f;
    std::uint8_t slot_views = 0;  // 1: present; bullets pass through the level objects
    std::uint8_t shot_flag = 0;
    std::uint32_t rule_level = 0;
    std::uint8_t guard_hit_mode = 0;
    objects::TickMark alert_stamp;
    std::vector<Mine> mines;
    std::vector<objects::EventObject> event_objects;  // kind 0x31, the piece sets: bullets mark a slot's finished byte
    std::vector<AttachableObject> attachables;        // what the event-object slots hold up
    std::map<std::uint32_t, ShapeBox> shape_boxes;    // by shape key
    std::vector<CuttableObject> cuttables;            // kind 0x2E
    // Script objects and what their scripts ask of the world.
    std::vector<script::ScriptObject> scripted_objects;  // by creation order; never removed
    std::vector<script::ScriptEvent> script_events;      // drained by the script event runner
    std::vector<script::ScriptInstance> script_instances;  // keyed instances; slots are emptied, never removed
    std::vector<script::ScriptEvent> player_events;      // drained by the player tick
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
    std::vector<Turret> turrets;               // the gun cases
    std::uint64_t gun_case_serial = 0;         // deploy counter
    std::uint8_t gun_case_mode = 2;            // remote-control mode byte: 0 idle, 1 fire, 2 no input
    std::array<std::uint8_t, 3> gun_case_input{};  // stick first, stick second (signed), release
    std::uint64_t gun_case_cursor = 0;             // the remote-control cursor
    std::vector<std::uint64_t> active_gun_cases;   // case ids minus one of the active cases
    std::vector<MountedGun> mounted_guns;
    std::uint8_t skip_request = 0;             // the skip that the scripts head took this tick
    std::uint16_t unit_input = 0;              // the unit table's first two state bytes (low, high)
    std::uint8_t unit_input_flag = 0;          // its third state byte
    // Pick-ups and the player's inventory.
    std::vector<Pickup> pickups;
    objects::Inventory inventory;
    std::uint8_t weapon_variant = 0;
    std::uint8_t auto_switch = 0;
    std::uint8_t player_weapon = 0;  // the weapon in the player's hands
    std::uint8_t pickups_off = 0;    // set by the match's own pick-up code
    std::uint32_t code4_takes = 0;   // bonus pick-ups taken while statistics count
    std::vector<CarryLink> carried;
    float hud_flash = 0.0f;
    objects::Health player_health;

    // Blasts.
    std::vector<ImpactEffect> impact_effects;
    std::vector<TickBlast> blasts;  // spread by the tick's blast pass
    PlayerSphere player_sphere;
    std::vector<PlayerHit> player_hits;
    std::vector<PlayerDamage> player_damage_log;
    std::vector<BlastRecord> blast_records;
    std::vector<BlastFlash> blast_flashes;
    float blast_shake = 0.0f;
    std::uint8_t player_blast_immune = 0;  // bit 0: blasts do not hurt the player
    std::vector<PlacedMark> placed_marks;
    std::vector<ThrownWeapon> thrown_weapons;
    std::vector<FloatingExplosive> floating_explosives;
    std::vector<LevelItem> items;
    std::vector<BreakSound> break_sounds;
    std::vector<std::uint64_t> broken_ids;     // ids of the breakables broken by projectiles
    std::vector<ContactLogEntry> contact_log;  // this tick's projectile contacts
    std::vector<ScriptObjectDamage> script_object_damage;
    std::vector<ScriptObjectTouch> script_object_touches;
    std::vector<ShotTracer> shot_tracers;  // projectile and thrown-weapon paths
    std::vector<GuardHitLogEntry> guard_hit_log;
    std::uint8_t hit_side = 0;   // the HUD's hurt marker: 0 none, 12 front, 4/8, 1/2
    float player_effect = 0.0f;  // set by the dart weapons' hits
    FlashRecord flash_record;
    std::array<float, 2> flash_timers{};
    float flash_level = 0.0f;
    std::vector<std::vector<BlastSphere>> copter_spheres;  // per helicopter: its parts' world spheres

    // Effects that age every tick, and the world objects' phase.
    std::vector<TimedSprite> timed_sprites;
    std::vector<ScorchMark> scorch_marks;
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

    // Sight of the player.
    std::uint16_t ray_count = 0;                       // sight rays cast, never reset (wraps)
    std::uint64_t sight_cursor = 0;                    // the rotation's last position
    std::optional<std::array<Vec3, 7>> player_points;  // the player's body points guards aim at
    TailState tail;                                    // what the steps after the control-list loop keep
    std::optional<script::Progress> progress;          // the profile's progress while a mission runs

    // One tick of the level: the fixed sequence of passes.
    void tick(const TickRefs& refs, const PlayerView& view, const world::CelGraph* cells);
    // The player tick's guard step: while paused, no guard takes a turn.
    void run_tick(const TickRefs& refs, const PlayerView& view, const world::CelGraph* cells);
    // The frame hook of the level-start delay: one mission update and what its events raise.
    void flush_mission_events(std::uint32_t level);
    // The sight rays in rotation (after `sight_close_range`): see sight.hpp.
    void sight_rotation(const SightContext& ctx, std::span<const std::uint64_t> order, std::uint16_t mark);
    // Plays the speech lines of `requests` that the lines' cooldowns and the
    // guard's speaking allow, in order, at the guard; `guard` must be valid.
    void speak(const TickRefs& refs, std::uint64_t guard, std::vector<objects::SpeechRequest> requests,
               std::uint32_t now);
};

// A full copy of a guard with all its lists, as a spawner's clone starts.
inline Drone clone(const Drone& guard) { return guard; }

// Adds `entity` to slot `slot`'s set of at most ten; slots above 1 and
// indices already present are ignored, as is a full set.
void update_object_slot(std::array<std::vector<std::uint64_t>, 2>& slots, std::uint64_t entity, std::uint16_t slot);

}  // namespace gw::ai
