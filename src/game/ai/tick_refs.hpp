// What the guard tick hands the guard code besides the state: the level's
// tables (sounds, speech, surfaces, items, AI points …) and the references
// to them in `TickRefs`, the services of later parts of the game behind small
// interfaces with neutral defaults, the player as the guards see it and the
// inputs of one pass.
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
#include "game/ai/body/dynamic_parts.hpp"
#include "game/ai/guard_records.hpp"
#include "game/ai/setup/spawners.hpp"
#include "game/anim/anim_layers.hpp"
#include "game/nav/ai_volumes.hpp"
#include "game/nav/door_links.hpp"
#include "game/objects/drone.hpp"
#include "game/objects/particles.hpp"
#include "game/objects/pickups.hpp"
#include "game/script/world_access.hpp"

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

namespace gw::objects {
class ScriptHost;
}  // namespace gw::objects

namespace gw::anim {
struct PoseAssets;
}  // namespace gw::anim

namespace gw::ai {

using objects::Drone;
struct Drones;
struct GuardState;
struct TickRefs;
class StateHandlers;
class SharedPassServices;
class BulletServices;
class ProjectileServices;
class TailServices;
class TimedAnnouncer;
struct ThrownWeapon;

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

// ---------------------------------------------------------------------------
// Services of later parts of the game. Every operation has a neutral default
// (nothing found, nothing done) or answers from the refs' own tables, so a
// fake overrides only what it watches.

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
    // The guard's hit volumes as oriented boxes.
    virtual std::vector<BodyBox> body_boxes(const Drone& /*guard*/, const TickRefs& /*refs*/) { return {}; }
    // The same boxes written over `out`, so that a caller testing many guards
    // keeps one buffer instead of a fresh list per guard.
    virtual void body_boxes_into(const Drone& guard, const TickRefs& refs, std::vector<BodyBox>& out) {
        out = body_boxes(guard, refs);
    }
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
    virtual SpawnResult spawner_tick(Spawner& /*spawner*/, const SpawnerContext& /*context*/) { return {}; }
    // The route's next node: its horizontal distance and the turn there.
    virtual NextTurn next_turn(const objects::NavRoute& /*route*/, const NavGraph& /*nav*/, Vec3 /*point*/) {
        return {};
    }
    // The nearest node of the area within 25.0 that a straight move from the point reaches.
    virtual std::optional<std::uint16_t> nav_nearest_node(const NavGraph& /*nav*/, std::uint64_t /*area*/,
                                                          Vec3 /*point*/) {
        return std::nullopt;
    }
    // The AI point of the kind that the guard reaches soonest from its area,
    // its own group's first (index into `points`).
    virtual std::optional<std::uint64_t> ai_point_pick(std::span<const AiPoint> /*points*/, const NavGraph& /*nav*/,
                                                       std::uint64_t /*area_known*/, std::uint64_t /*area*/,
                                                       Vec3 /*point*/, std::uint16_t /*kind*/,
                                                       std::uint32_t /*group*/) {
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
    virtual void update_parts(GuardState& /*drones*/, const TickRefs& /*refs*/, Vec3 /*player*/,
                              std::uint32_t /*frame*/) {}
    // The character's parts posed by its script at `frames` (`ai::set_dynamic_parts`
    // over the refs' pose assets); none without them.
    virtual std::vector<DynamicPart> set_dynamic_parts(const TickRefs& refs, std::uint32_t character,
                                                       std::uint32_t object, float frames);
    // One tick of the player's death, once a tick before the tick's passes:
    // `player` is the player's position, `frame` the source word of the
    // channels it sets.
    virtual void player_death_step(Drones& /*drones*/, const TickRefs& /*refs*/, Vec3 /*player*/,
                                   std::uint32_t /*frame*/) {}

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

// Where an effect of a definition sits and how far it reaches.
struct EffectPlace {
    Vec3 point;
    float radius = 0.0f;
};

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
    // The bullet and tail services start neutral, the projectile services as the game's own.
    TickRefs();

    const world::World* world = nullptr;
    const WeaponTable* weapons = nullptr;
    const NavGraph* nav = nullptr;
    std::uint8_t nav_snap = 0;  // 1: guard positions are kept on the navigation surface
    const DroneTypes* drone_types = nullptr;
    const std::map<std::uint32_t, SphereRow>* spheres = nullptr;
    const std::vector<CoverPoint>* cover_points = nullptr;
    const std::vector<AiPoint>* ai_points = nullptr;
    const std::vector<nav::AiVolume>* ai_volumes = nullptr;      // the dash states search kind 3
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
    const AttachmentMap* attachments = nullptr;                 // character id -> its attachment records
    const anim::PoseAssets* pose_assets = nullptr;              // what posing a guard reads; none: no poses
    const PickupModels* pickup_models = nullptr;                // model id -> hold point; absent: no model loaded
    const std::vector<std::uint32_t>* casing_models = nullptr;  // by ammunition kind; absent: no casings
    const std::map<std::uint32_t, std::vector<std::uint32_t>>* id_lists = nullptr;  // what scripts look up by id

    GuardSetup* setup = &GuardSetup::neutral();
    WorldAccess* world_access = &WorldAccess::neutral();  // neutral: the tick answers from the tables above
    PlayerServices* player = &PlayerServices::neutral();
    MatchServices* match = &MatchServices::neutral();
    TickTrace* trace = nullptr;
    const StateHandlers* state_handlers = nullptr;  // none: the game's own state code
    TimedAnnouncer* announcer = nullptr;            // the level's timed countdowns; none: no announcements
    BulletServices* bullet_services;
    const std::vector<EffectInfo>* effect_info = nullptr;   // by surface class; none: impacts make no effects
    SharedPassServices* shared_services = nullptr;          // none: the neutral ones
    objects::ScriptHost* script_host = nullptr;             // none: the level's own keyed script instances
    const std::set<std::uint32_t>* muted_speech = nullptr;  // suppression keys of muted lines; none: nothing muted
    world::World* dynamic_world = nullptr;                  // receives the dynamic parts; none: they are dropped
    ProjectileServices* projectile_services;
    const std::map<std::uint32_t, EffectPlace>* effect_places = nullptr;  // by effect id
    TailServices* tail_services;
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
    float capsule_radius = 0.0f;           // 0 or less: no capsule
    std::array<float, 2> planar_motion{};  // the player's two planar motion values; both 0: standing
    Vec3 body_p0;                          // the body's segment this tick, as the doors sweep it
    Vec3 body_p1;
    std::uint64_t ignore_mode = 0;
    std::uint64_t ignore_object = 0;
    std::uint8_t cel_valid = 0;
    std::uint64_t eye_cel = 0;
    std::array<std::uint8_t, 4> flags{};
    std::uint8_t light_on = 0;  // the player's light is switched on
};

// The inputs of one tick besides the state.
struct TickArgs {
    const TickRefs& refs;
    const PlayerView& view;
    const world::CelGraph* cells;  // absent: the player-light step is skipped
};

}  // namespace gw::ai
