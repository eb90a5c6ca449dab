// The simulation of one level: the guards and the level's objects, the
// collision world, navigation, the local player's body and the 16 player
// slots, the optional match, the per-slot vitals and the tables the
// simulation reads at run time. The members keep the order and the starting
// values that a freshly created simulation has; a record whose behaviour is
// not built yet is an empty struct named after it.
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

#include "core/console_math.hpp"
#include "formats/exe/drone.hpp"
#include "formats/exe/exe_tables.hpp"
#include "formats/exe/weapon.hpp"
#include "formats/model/skeleton.hpp"
#include "formats/model/skin.hpp"
#include "game/anim/anim_set.hpp"
#include "game/anim/body_layers.hpp"
#include "game/ai/cover_point.hpp"
#include "game/anim/model_id_map.hpp"
#include "game/mp/bots/bot_pickup_entry.hpp"
#include "game/mp/combat_state.hpp"
#include "game/mp/mp_state.hpp"
#include "game/nav/ai_volumes.hpp"
#include "game/nav/door_links.hpp"
#include "game/objects/hurt_zones.hpp"
#include "game/objects/key_path.hpp"
#include "game/player/held_item_pose.hpp"
#include "game/player/player_state.hpp"
#include "game/sim/anim_tables.hpp"
#include "game/sim/build_tables.hpp"
#include "game/sim/links.hpp"
#include "game/sim/placement_links.hpp"
#include "game/sim/slot_bodies.hpp"
#include "game/sim/slot_input.hpp"
#include "game/sim/input_routing.hpp"
#include "game/sim/recovery.hpp"
#include "game/sim/tick_end_state.hpp"
#include "game/sim/tick_upkeep.hpp"
#include "game/sim/zone_records.hpp"
#include "game/world/body.hpp"
#include "game/world/world.hpp"

namespace gw::ai {
struct Drones;
}

namespace gw::sim {

// One player's slot: empty, or the walking body of that player with the bytes
// kept beside it. Position and heading are read through the body.
using player::PlayerSlot;

// The run-time members that the scene step and the match code fill.
struct RunTimeRecord {};

// What the simulation keeps of each scene character.
struct CharacterEntry {
    std::uint16_t word = 0xFFFF;
    std::uint8_t byte = 0xFF;
};
struct CharacterScript {
    std::uint32_t script = 0;
    std::uint64_t stream = 0;
};
struct CharacterSkeleton {
    bool present = false;
    std::uint32_t skeleton = 0;
};

// A skin the scene parked, with the characters that wear it.
struct ParkedSkin {
    std::uint32_t skin = 0;
    std::vector<std::uint64_t> characters;  // positions in the scene's skinned models
};

// The one owner of the level's navigation data; the guard tick points at it.
struct Navigation {
    // Made, copied, moved and destroyed out of line: the record is large, and a
    // file that did any of these inline compiled the code of all its members
    // again. Every member has an initialiser of its own, so the constructor
    // leaves nothing unset that a value-initialisation would have zeroed.
    Navigation();
    Navigation(const Navigation&);
    Navigation& operator=(const Navigation&);
    Navigation(Navigation&&) noexcept;
    Navigation& operator=(Navigation&&) noexcept;
    ~Navigation();

    nav::NavGraph graph;
    std::vector<ai::CoverPoint> cover;
    std::vector<nav::AiVolume> volumes;
    std::vector<nav::AiPoint> points;
};

inline constexpr std::size_t SLOT_COUNT = 16;

template <class T>
constexpr std::array<T, SLOT_COUNT> per_slot(T value) {
    std::array<T, SLOT_COUNT> a{};
    a.fill(value);
    return a;
}

// The level's character assets: what posing a guard, a slot's body or any
// other character of the scene reads. Owned here so that the drawing side
// and the tick see the same tables for the life of the level.
struct CharacterAssets {
    world::SequenceTables scripts;                 // animation script id -> its steps
    world::AnimationTable seqs;                    // sequence id -> its channels
    std::map<std::uint32_t, CharacterSkin> skins;  // skin id -> skin
    std::map<std::uint8_t, Skeleton> skeletons;    // skeleton id byte -> skeleton
    CollisionBones collision_bones;
    player::TrackBindings track_bindings;  // sequence number -> (model key, track)
    std::optional<DroneAnimTables> anim_tables;

    // The read-only view posing takes; it refers to this record.
    anim::PoseAssets view() const { return {scripts, seqs, skins, skeletons, collision_bones}; }
};

// One actor entry of the cut-scene player as the posing reads it.
struct CutsceneActor {
    std::uint8_t active = 0;
    std::uint32_t character_id = 0;
    std::uint32_t script_id = 0;  // the animation script the actor plays
    float frame = 0.0f;
    std::uint32_t actor_key = 0;
    std::uint8_t actor_sub_key = 0;
    bool operator==(const CutsceneActor&) const = default;
};

// The level's tables that the effects, the voices and the guards' tuning
// read, copied from the load's tables; an absent one leaves out what it
// would give.
struct LevelTables {
    TuningTable tuning{};
    std::optional<std::vector<ai::SoundRow>> sounds;
    std::optional<std::array<ai::SurfaceRow, 64>> surfaces;
    std::vector<EffectInfo> effect_info;  // by surface class
    std::vector<std::uint32_t> casing_models;  // by ammunition kind
    std::optional<std::vector<ai::SpeechLine>> speech_lines;
};

// A light an attachment is lit by: its id, colour and intensity on the 0–255 scale.
struct AttachmentLight {
    std::uint32_t id = 0;
    Vec3 colour;
    float intensity = 0.0f;
};
// A fade an attachment follows by its link key: alpha timer × 128 / duration while state is 1.
struct AttachmentFade {
    std::uint8_t state = 0;
    std::uint32_t id = 0;
    std::int16_t timer = 0;
    std::int16_t duration = 0;
};

struct SimInputs;
struct TableCopies;
struct TickTrace;

struct Sim {
    // Made, copied, moved and destroyed out of line: the record is large, and a
    // file that did any of these inline compiled the code of all its members
    // again. Every member has an initialiser of its own, so the constructor
    // leaves nothing unset that a value-initialisation would have zeroed.
    Sim();
    Sim(const Sim&) = delete;
    Sim& operator=(const Sim&) = delete;
    Sim(Sim&&);
    Sim& operator=(Sim&&) noexcept;
    ~Sim();

    // The simulation of a level the scene build has gathered; none when the
    // level has no primary part or the tables lack the pair of guard lists.
    static std::optional<Sim> create(SimInputs inputs, TableCopies copies);

    ai::Drones drones;
    PlayerSlot local_slot;
    std::optional<RunTimeRecord> run_time_c;
    std::optional<RunTimeRecord> run_time_d;
    std::optional<RunTimeRecord> run_time_e;
    std::optional<std::uint64_t> player_body;  // position in the scene's skinned models
    std::optional<RunTimeRecord> run_time_g;
    Vec3 run_vector_a{};
    Vec3 run_vector_b{};
    std::optional<mp::MpState> mp;
    mp::CombatState combat;
    std::array<PlayerSlot, SLOT_COUNT> slots{};
    // Never moved: the bodies and the guard tick keep pointers into it.
    std::unique_ptr<world::World> world;

    // Animation script id → root motion: the table every body walk of this
    // simulation plays ledge grabs, hangs and sidles from.
    std::map<std::uint32_t, MovementTracks> special_anims;
    std::vector<CharacterEntry> character_entries;
    std::vector<std::optional<CharacterScript>> character_scripts;
    std::vector<CharacterSkeleton> character_skeletons;
    AnimIndex anim_index;
    std::vector<ParkedSkin> parked_skins;
    Navigation navigation;
    anim::ModelIdMap id_map;
    std::map<std::uint64_t, std::uint8_t> part_kinds;  // every level part by index: its kind
    std::vector<std::uint64_t> view_model_list;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> slot_bodies;  // (slot, skinned model)
    std::optional<WeaponTable> weapons;
    // Per weapon number, 1 when the level loads the weapon's model: level
    // load's copy, which the match equipment reads. Empty until it is filled.
    std::vector<std::uint8_t> weapon_availability;
    std::optional<DroneTypes> guard_bits;
    std::vector<ai::DroneTypeRow> drone_type_rows;  // by guard type, from the guard bits
    std::optional<GuardLists> guard_lists;
    PlacementLinks placement_links;
    std::vector<std::optional<std::uint64_t>> trigger_cels;  // per trigger of the level objects, its room cel
    std::map<std::uint32_t, ModelExtent> model_extents;      // by model id
    std::map<std::pair<std::uint32_t, std::uint32_t>, std::uint64_t> object_pickups;  // → pick-up list position
    std::set<std::uint8_t> view_model_weapons;
    float small_float = 0.37f;
    std::uint32_t small_word = 1;
    std::uint8_t small_byte = 0;
    std::array<std::uint8_t, 4> small_colour{0, 0, 0, 255};
    std::uint8_t small_flag = 0;
    std::uint8_t small_mark = 255;
    std::optional<RunTimeRecord> run_record_a;
    std::optional<RunTimeRecord> run_record_b;
    std::optional<RunTimeRecord> run_record_c;
    std::optional<RunTimeRecord> run_record_d;

    std::array<float, SLOT_COUNT> slot_speeds{};
    std::array<float, SLOT_COUNT> slot_health = per_slot(100.0f);
    std::array<std::uint32_t, SLOT_COUNT> slot_dead{};
    std::array<float, SLOT_COUNT> slot_values{};  // armour
    std::array<std::uint8_t, SLOT_COUNT> slot_weapons = per_slot<std::uint8_t>(2);
    std::uint32_t mp_anim_present = 0;
    std::array<std::uint8_t, 320> mp_anim_block{};
    std::array<std::uint8_t, 260> extra_table{};
    std::array<float, 4> view_a{0.0f, 1.0f, 1.0f, 1.0f};
    std::array<float, 2> view_b{100.0f, float_from_bits(0x3FAAAAABu)};  // 4/3

    // The local player's tick state (its weapon record among it) and the gun scripts it plays.
    player::PlayerState player;
    player::GunScripts gun_scripts;

    // Read by the frame's posing.
    CharacterAssets assets;
    LevelTables level_tables;
    std::vector<std::optional<std::uint64_t>> character_guards;  // per scene character: its guard
    std::array<script::BodyAnimLayers, SLOT_COUNT> slot_body_anims{};
    script::BodyAnimLayers local_body_anim;
    std::vector<CutsceneActor> cutscene_actors;  // the cut-scene player's actor entries
    std::vector<std::uint64_t> cutscene_skips;   // entries attached as parts of other actors
    std::vector<ScriptLightCommand> script_light_commands;  // the cut-scene player's, read once per tick
    // Puffs, weapon charge, key events and the keypad display the tick keeps.
    TickUpkeep upkeep;
    // Who holds the local input: remote views, their hold, the remote item.
    RoutingState routing;
    // Per scene character its light colour (red, green, blue; 255, 255, 255:
    // never set) and whether the player stands in the open under the sun;
    // the player tick writes both, the frame's colours read them.
    std::vector<std::array<std::uint8_t, 3>> character_lights;
    std::uint8_t in_the_open = 0;
    // What the frame's colour table reads besides the lights above: the
    // lights and fades the attachments name, the held weapon's flash, the
    // pick-up pulse option and the positions anchor kind 9 names (by anchor
    // id / 32). Empty or 0 until the code that keeps them fills them.
    std::vector<AttachmentLight> attachment_lights;
    std::vector<AttachmentFade> attachment_fades;
    std::uint32_t flash_state = 0;  // 1: the held weapon's flash shows
    std::uint32_t flash_seed = 0;
    std::uint8_t pickup_pulse = 0;  // 1: pick-ups near the player pulse
    std::vector<Vec3> anchor_positions;
    // Per match slot, the tick of its last shot, when it has fired; the
    // slots' muzzle flashes show for that tick and the next.
    std::array<std::optional<std::uint32_t>, SLOT_COUNT> slot_shot_ticks{};
    // The level's ledges (the local body's `ledge` names one) and the key
    // paths that a ledge's view may follow, by their ids.
    std::vector<world::Ledge> ledges;
    std::vector<objects::KeyPath> key_paths;
    // Per slot, the last weapon other than 0 it held: what it shows while `slot_weapons` reads 0.
    std::array<std::uint8_t, SLOT_COUNT> slot_last_weapons{};
    // The bots' pick-up table, in the order of the level's pick-up list; kept between ticks.
    std::vector<mp::BotPickupEntry> bot_pickups;
    // The bots' weapon summary, built on the bots' first step.
    std::optional<mp::BotWeaponInfo> bot_weapons;
    // The match's effects of the tick and what they keep between ticks.
    mp::MpFxState mp_fx;
    // The local slot's view along its guided shot.
    mp::GuidedView guided_view;
    // The match's damage factors: overall scale, head, leg, arm.
    std::array<float, 4> mp_damage_factors{1.0f, 1.0f, 1.0f, 1.0f};
    // How often a lost body was pushed back into its cell, the local
    // player's and the other slots' alike, and the local player's last such
    // recovery. The other slots' body step: the slots that occupy a mounted
    // gun (set by the scene step),
    // the bodies' sounds of the tick in slot order (the frame's sound code
    // takes them), the water surface per cell, and what every slot's walk
    // meets besides the world (its water level is set per slot).
    std::uint64_t recoveries = 0;
    RecoveryRecord last_recovery;
    // The zone records the local player's body touches, the current zone
    // kind and the timed messages their touches queue.
    ZoneRecords zones;
    std::array<std::uint8_t, SLOT_COUNT> slot_mounted{};
    // Per slot, the seat view of the mounted gun it sits at (the gun's step writes it).
    std::array<ai::MountView, SLOT_COUNT> slot_mount_views{};
    std::vector<world::SoundAt> slot_body_events;
    std::vector<CellFloor> cell_floors;
    world::WalkContext slot_walk;

    // Every slot's input for the coming networked tick; the tick takes them
    // out, so they are used in that tick or dropped, never kept.
    std::optional<std::array<SlotInput, SLOT_COUNT>> remote_inputs;
    // False at the start of every tick, true once it moved the other slots' bodies.
    bool other_slots_stepped = false;
    // The zoom, the death marks, the world's hits and the match's takes that
    // the end of the tick settles.
    TickEndState tick_end;
    // Opt-in record of the passes a tick ran, for tests; null in play.
    TickTrace* tick_trace = nullptr;
};

// The parts of the simulation that the local player's tick works on.
player::PlayerSim player_sim(Sim& sim);

// Network play (either random state of its stream is held): the simulation
// keeps every slot's vitals, not only the local player's.
inline bool per_slot_vitals(const Sim& sim) { return sim.player.replay_stream.active(); }

// The level's voice lines; empty when the level has none.
std::span<const ai::SpeechLine> speech_lines(const Sim& sim);

}  // namespace gw::sim
