// The single-player simulation state of a level as the level objects see it:
// the guards, the trigger channels, the random generators and the per-kind
// object lists. Each subsystem adds the fields it reads and writes; the guard
// tick that drives it all lives with the guards.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <utility>
#include <vector>

#include "core/channels.hpp"
#include "core/console_math.hpp"
#include "core/rng.hpp"
#include "formats/level/nis.hpp"
#include "game/objects/breakables.hpp"
#include "game/objects/casings.hpp"
#include "game/objects/copter.hpp"
#include "game/objects/doors.hpp"
#include "game/objects/drone.hpp"
#include "game/objects/effects.hpp"
#include "game/objects/environment.hpp"
#include "game/objects/explosions.hpp"
#include "game/objects/gadget_charge.hpp"
#include "game/objects/lights.hpp"
#include "game/objects/markers.hpp"
#include "game/objects/mechanisms.hpp"
#include "game/objects/monitors.hpp"
#include "game/objects/particles.hpp"
#include "game/objects/path_objects.hpp"
#include "game/objects/props.hpp"
#include "game/objects/searchlights.hpp"
#include "game/objects/slot_table.hpp"
#include "game/objects/sound_emitters.hpp"
#include "game/objects/sound_events.hpp"
#include "game/objects/use_objects.hpp"
#include "game/objects/world_fx.hpp"
#include "game/script/triggers.hpp"
#include "game/world/rigid_bodies.hpp"

namespace gw::ai {
struct Drones;
class WorldAccess;
}  // namespace gw::ai
namespace gw::script {
struct ScriptObject;
struct ScriptEntity;
class ScriptRunner;
}  // namespace gw::script

namespace gw::objects {

class ScriptHost;

// A kind-0xE9 marker point of the level.
struct MarkerPoint {
    Vec3 position;
    float heading = 0.0f;  // second rotation angle
    float tag1 = 0.0f;     // converted as unsigned
    std::uint32_t tag2 = 0;
    std::uint16_t tag0 = 0;
};

struct ObjectBox {
    Vec3 min, max;
};

// A kind-0xE8 placement that the world collides with as a moving object.
struct ObjectTransform {
    std::uint32_t model_id = 0;
    Mat4 transform{};
};

struct ZoneBoxes {
    std::uint8_t mode = 0;
    std::vector<std::array<float, 6>> boxes;  // minimum then maximum
};

// A kind-0x38 placement: the timer with which the guard tick starts scripts,
// one of two at random each `interval`, and a final one when `duration` ends.
struct ScriptTimer {
    std::optional<std::uint64_t> instance;  // the script instance the timer started
    std::uint64_t placement = 0;
    std::uint32_t script_a = 0;
    std::uint32_t script_b = 0;
    std::uint32_t final_script = 0;
    float duration_init = 0;
    float end_delay = 0;
    float interval_init = 10.0f;
    Vec3 origin{};  // the placement's position, written by the level build
    Vec3 target{};
    float duration = 0;
    float interval = 10.0f;
    std::uint32_t voice_link = 0;  // 1 + sound voice index; 0 none
    std::uint16_t end_channel = 0;
    std::uint16_t stop_channel = 0;
    std::uint16_t enable_channel = 0;
    std::uint16_t stage = 0;
    std::uint8_t removed = 0;
    std::uint8_t signalled = 0;
    std::uint8_t instance_flag = 0;

    // Reads the placement's parameter list; `origin` stays 0 for the caller.
    static ScriptTimer from_params(std::uint64_t placement_index, std::span<const PlacementParam> params);
};

// A switch slot: the guards' channel reaction reads it.
struct SwitchSlot {
    float value = -1.0f;
    std::uint8_t channel = 0xFF;  // 0xFF: none
};

// The level's cut-scene scripts, each shared by every player record that
// copies the table.
struct ScriptTable {
    std::map<std::uint32_t, std::shared_ptr<const NisScript>> entries;

    static ScriptTable clone(const std::map<std::uint32_t, NisScript>& scripts);
    bool contains(std::uint32_t id) const { return entries.contains(id); }
};

// The optional reference a shot keeps for the tick's own use: tag 0 is none.
struct ShotTarget {
    std::uint64_t tag = 0;
    std::array<std::uint64_t, 3> payload{};
    bool operator==(const ShotTarget&) const = default;
};

// One shot of the guards' shot list: the helicopter's shots, the level's
// channel guns and the guards' own shots append these, and the tick flies
// them a step at a time. The fields keep the console record's order.
struct Shot {
    ShotTarget target;         // none at launch
    std::uint32_t homing = 0;  // 1 for the dropped (class 59) weapons
    // The homing weapons' launch direction; a channel gun's: its scattered aim;
    // a guard's: the shot's origin, where its tracer starts.
    Vec3 homing_dir;
    std::int64_t owner = -1;   // guard index; -1: no owner
    Vec3 pos;
    Vec3 dir;                // unit length
    float speed = 0.0f;      // per tick: weapon f32 at 0x20
    float travelled = 0.0f;
    float range = 0.0f;      // weapon f32 at 0x1c
    float damage = 0.0f;     // weapon f32 at 0x0c
    float blast = 0.0f;      // 300 or 210, or the dropped weapons' fuse; counts down as the fuse burns
    float value = 0.0f;      // a guard's bullet: its shot's spread as the firing handed it over
    std::uint16_t weapon = 0;
    std::uint16_t homing_delay = 0;  // 100 for the dropped weapons; a cutting weapon wears it down
    std::uint16_t fuse_quarter = 0;  // the fuse's last count of quarter seconds
    std::uint8_t whizz = 0;          // a near miss may be reported (a channel gun writes its no-spread bit)
    std::uint8_t slow_flag = 0;      // bit 0x200 of the weapon's word at 0x70
    std::uint8_t fuse_hold = 0;      // set once a cutting weapon wore `homing_delay` down; holds the fuse
    std::uint8_t live = 0;           // set by the tick; only live shots can be cut
    std::uint8_t fuse_shown = 0;
    std::uint8_t fuse_tens = 0;
    std::uint8_t fuse_units = 0;
    std::uint8_t world_flag = 0;  // 1 when bit 0x08 of the weapon's byte 0x6d is clear; handed to the world query
    std::uint8_t flight = 0;      // 0: first step to come; 1: flying; 2: stopped
    std::uint8_t aux_flag = 0;
    // The player's shots still travel in this list and carry these too.
    std::uint16_t tracer_index = 0;  // in the tracer list, when `homing` is 1
    std::uint32_t voice = 0;         // the sound handle the bullet follows; 0 for none
    std::uint32_t frame = 0;         // the frame it was fired on
    std::uint8_t flag_6c_17 = 0;     // bits 17, 3 and 2 of the weapon's behaviour word
    std::uint8_t flag_6c_3 = 0;
    std::uint8_t flag_6c_2 = 0;
    // The player's launched projectiles: the weapon's projectile model (u32 at
    // 0x5C, -1 read as 0) and its two f32 at byte 8, kept swapped (0x0C first).
    std::uint32_t model = 0;
    std::array<float, 2> params{};
    // The light a guided projectile carries: 0 off, 1 on, 2 none; and its two light bytes.
    std::uint8_t light_on = 0;
    std::array<std::uint8_t, 2> light_bytes{};
    bool operator==(const Shot&) const = default;
};

// The level's script record: the cut-scene player's character instances and
// script table, and the per-tick start of the level's scripts. The script
// objects it starts, the tick's script events and the keyed script instances
// live in the guard system's record, which these operations take whole.
struct NisScripts {
    // Made, copied, moved and destroyed out of line: the record is large, and a
    // file that did any of these inline compiled the code of all its members
    // again. Every member has an initialiser of its own, so the constructor
    // leaves nothing unset that a value-initialisation would have zeroed.
    NisScripts();
    NisScripts(const NisScripts&);
    NisScripts& operator=(const NisScripts&);
    NisScripts(NisScripts&&) noexcept;
    NisScripts& operator=(NisScripts&&) noexcept;
    ~NisScripts();

    NisActors actors;
    std::array<std::vector<std::uint64_t>, 6> lists;
    ScriptTable scripts;
    std::uint16_t state = 0;
    std::uint8_t started = 0;    // 1 once the self-starting script objects were started
    std::uint8_t tick_flag = 0;  // the skip request raised during a tick; taken by `begin_tick`

    // Drops last tick's script events, starts the self-starting script objects
    // on the first call, and returns (and clears) `tick_flag`.
    static std::uint8_t begin_tick(ai::Drones& d, ai::WorldAccess& world, std::uint32_t now,
                                   script::ScriptRunner* runner = nullptr);
    // (started, slot index) of a new instance of the keyed script; false when the table lacks the key.
    static std::pair<bool, std::uint64_t> start_instance(ai::Drones& d, std::uint32_t key, const Mat4& owner,
                                                         std::uint8_t persistent);
    // One step of an instance; the positions of the objects its kind-15 events name.
    static std::vector<Vec3> run_instance(ai::Drones& d, std::uint64_t index, ai::WorldAccess& world, std::uint32_t now,
                                          script::ScriptRunner* runner = nullptr);
    // Empties the slot (never reused) and keeps what the instance's closing step raised.
    static void stop_instance(ai::Drones& d, std::uint64_t index, script::ScriptRunner* runner = nullptr);
    // Appends a character script player that waits in state 6 with both slot modes 8.
    static void add_actor(std::vector<script::ScriptObject>& actors, std::uint64_t id, std::uint64_t id2,
                          const Mat4& matrix, std::uint16_t part, std::span<const std::uint8_t> parts);
    // Runs the player's start event (its events are dropped) and appends it; its index.
    static std::uint64_t add_started_actor(ai::Drones& d, script::ScriptObject player, ai::WorldAccess& world,
                                           std::uint32_t now, script::ScriptRunner* runner = nullptr);
    // The matrix of the last live object record with that id and part.
    static std::optional<Mat4> object_matrix(const std::vector<script::ScriptEntity>& objects, std::uint32_t id,
                                             std::uint8_t part);
};

// Adds the guard indices to the set.
void id_set_union(std::set<std::uint64_t>& set, std::span<const std::uint64_t> guards);

// A self-aiming item of the level (kind-0x27 placement) with its two character
// instances.
struct ItemRecord {
    std::uint32_t first_model = 0;
    std::uint32_t second_model = 0;
    std::uint16_t facing_flag = 0;  // non-zero: the direction is the negated second axis
    Vec3 position;
    Vec3 facing;                            // the direction the item faces
    std::array<std::uint64_t, 2> actors{};  // indices in `NisActors`
    std::int32_t target = 0;                // id of the tracked candidate, 0 = none
    std::int32_t own_id = -1;               // -1 = none
    float pitch = 0.0f;                     // radians
    float yaw_offset = 0.0f;                // radians
    std::int16_t unmarked_only = 0;         // non-zero: track only unmarked candidates without an id
    std::array<float, 2> damage{};          // bullet damage per holder, collected for the item's own step
};

// A kind-0x39 placement: on the space levels, a missile that flies as a
// character instance and reports a hit or a miss on its channels.
struct ScriptMarker {
    // The missile's own character instance, then four carried ones.
    std::array<std::optional<std::uint64_t>, 5> slots{};
    std::uint64_t placement_index = 0;
    Mat4 transform{};
    std::array<std::uint32_t, 4> tags_8_to_11{};
    float delay = 0.0f;  // seconds
    std::uint32_t tag0 = 0;
    std::uint32_t miss_model = 0;  // tag 1
    std::uint32_t hit_model = 0;   // tag 2
    std::uint16_t target_channel = 0;
    std::uint16_t miss_channel = 0;
    std::uint16_t hit_channel = 0;
    std::uint16_t start_channel = 0;
    std::uint16_t state = 0;
    std::uint16_t outcome = 0;
    std::uint8_t zero = 0;

    // One tick of the missile; `results` holds one byte per target channel 1..8.
    void step(ScriptHost& host, Channels& channels, std::array<std::uint8_t, 8>& results, std::uint32_t source);
};

// A level object that plays an animation script on its scene character: at
// a fraction of the script when fraction-driven, else looping with the frame
// counter.
struct AnimatedObject {
    std::uint64_t object_key = 0;
    std::uint32_t script = 0;
    float fraction = 0.0f;
    std::uint8_t fraction_driven = 0;
    bool operator==(const AnimatedObject&) const = default;
};

struct Drones {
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

    std::vector<Drone> guards;
    Channels channels;
    std::uint32_t frame_counter = 0;
    std::uint32_t level_id = 0;          // 0x070000NN
    std::uint32_t difficulty = 1;        // 1 to 4
    std::uint32_t setup_difficulty = 1;  // the level's difficulty as loaded
    Casings casings;
    std::vector<Tracer> tracers;         // at most MAX_TRACERS; state 0 marks a free record
    std::vector<ShotBlast> shot_blasts;  // taken whole by the guards' tick
    SpreadOverride spread_override;      // set by the player tick for the next trigger pull
    std::uint32_t casing_hold = 0;       // bit 0: the next player casing waits on the gun
    std::uint32_t shot_counter = 0;
    std::uint32_t shot_count_gate = 0;              // the shot counter runs while this is at most 1
    std::array<std::uint8_t, 8> missile_results{};  // per target channel 1..8: 1 launched, 2 hit, 3 missed
    Rng rng;
    Rng weather_rng;  // drawn by the weather only
    std::vector<ItemRecord> item_records;
    std::vector<ScriptMarker> script_markers;
    std::vector<script::Trigger> triggers;
    std::vector<MarkerPoint> marker_points;
    Props props;
    Breakables breakables;
    Monitors monitors;
    world::RigidBodies rigid_bodies;
    UseObjects use_objects;
    std::array<SwitchSlot, 5> switch_slots{};
    Searchlights searchlights;
    DynamicLights dynamic_lights;
    Doors doors;
    std::map<std::uint32_t, ObjectBox> object_boxes;
    std::vector<ObjectTransform> entity_transforms;
    PathMovers path_movers;
    PathRotators path_rotators;
    UsePicks use_picks;
    SoundEvents sound_events;
    Ambients ambients;
    KindF9List kind_f9;
    NisScripts nis_scripts;
    std::optional<ZoneBoxes> zone_boxes;
    Vec3 far_point;
    std::uint64_t build_counter = 0;  // set to 0 by the level-object build
    std::vector<ScriptTimer> script_timers;
    std::map<std::uint64_t, std::uint64_t> guard_clones;
    Mechanisms mechanisms;
    ScriptObjects script_objects;
    EnvObjects env_objects;
    std::vector<Copter> copters;
    Locks locks;
    SphereMarkers sphere_markers;
    TriangleObjects triangle_objects;
    SlotTable slot_table;
    std::vector<Shot> shots;                       // the guards' shot list
    std::array<std::uint8_t, 255> keypad_codes{};  // 51 codes of four digits and a zero byte
    Effects effects;
    WorldFx world_fx;
    ParticleList particles;
    std::vector<ExplosionDebris> explosion_pieces;
    std::vector<std::pair<std::int32_t, std::uint32_t>> sound_pairs;  // (value, key), searched by key
    std::vector<float> sound_values;                                  // by position
    // The ladders the use key mounts a body on: the walk's guide lines, each
    // found by its centre.
    std::vector<HeadingSegment> ladders;
    std::vector<ViewProp> view_props;  // the props the player's view tests for its hints
    std::vector<AnimatedObject> animated_objects;

    // Stores the level's difficulty at load: 0 counts as 1, above 4 as 4.
    void set_difficulty(std::uint32_t value);
};

}  // namespace gw::objects
