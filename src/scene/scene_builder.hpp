// The scene build's working state: one builder per `Scene::build` call holds
// every product of the phases until the final assembly moves them into the
// `Scene`, with one member function per phase. Phases that add geometry,
// characters, pools, materials and textures extend it in their own files.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/console_math.hpp"
#include "formats/level/level.hpp"
#include "formats/level/script_ops.hpp"
#include "formats/model/skeleton.hpp"
#include "game/mp/match_start.hpp"
#include "game/objects/breakables.hpp"
#include "game/sim/anim_tables.hpp"
#include "game/sim/build_tables.hpp"
#include "game/sim/create.hpp"
#include "game/sim/links.hpp"
#include "scene/batch_map.hpp"
#include "scene/build.hpp"
#include "scene/build_pickups.hpp"
#include "scene/zone_index.hpp"

namespace gw::scene {
struct Scene;
}
namespace gw::sim {
struct Sim;
}

namespace gw::scene {

// One placed mesh of the level: the model at (part, mesh) of the level's
// parts, through its placement's transform, with the placement's own fields.
struct MeshInstance {
    std::vector<PlacementParam> tags{};   // the placement's tag list, copied
    std::uint32_t model_id = 0xFFFFFFFF;  // all ones: the model is the part's own at `mesh_word`
    std::uint32_t kind = 0;               // low byte the kind, bit 15 the scene mark
    Vec3 position{};
    Vec3 angles{};
    std::array<std::uint32_t, 9> params{};  // the words after the angles, carried unread
    std::uint16_t mesh_word = 0;
    std::uint64_t part = 0;
    std::uint64_t mesh = 0;  // in the part's models
    Mat4 transform = IDENTITY;

    std::uint8_t kind_byte() const { return static_cast<std::uint8_t>(kind & 0xFF); }
    // Borrows `tags`: the instance must outlive the reference.
    MeshRef mesh_ref() const { return {tags, part, mesh, transform}; }
};

// One body-part model of a placed character; parked copies have no placement.
struct EntityInstance {
    std::optional<std::uint64_t> placement;  // in the primary part's placements
    MeshInstance instance;
};

// A position as its three floats' bit patterns, so positions compare bit
// for bit (0.0 and -0.0 differ, a NaN equals itself).
using PositionBits = std::array<std::uint32_t, 3>;
PositionBits position_bits(const Vec3& p);

// Guard skin per guard position, for the guards whose skin the difficulty changed.
using GuardSkinOverrides = std::map<PositionBits, std::uint32_t>;

// The build's phase clock and the load timeline it writes. An entry measures
// since the last reset and then resets; simulation creation's marks measure
// since the previous mark (the first since the last entry) and leave the
// phase clock alone, so the entry that follows them spans them all.
class PhaseClock final : public sim::StageMarks {
public:
    PhaseClock(LoadTimeline& timeline, BuildClock& clock);

    void entry(std::string label);
    void mark(std::string_view label) override;

private:
    LoadTimeline& timeline_;
    BuildClock& clock_;
    std::int64_t phase_start_ns_ = 0;
    std::int64_t mark_start_ns_ = 0;
};

// The level's fog: row (level id - 0x07000002) of the fog table when that is
// below 12, else (and without tables) off.
Fog level_fog(const sim::SceneBuildTables* tables);

// One box per mesh instance whose model has collision; an instance naming a
// part or model the level lacks is skipped.
std::vector<ColliderBox> collect_collider_boxes(const Level& level, std::span<const MeshInstance> instances);

// The position and heading (second angle) of the first of the primary part's
// placements, in order, whose model's name is "Player1" once Unicode white
// space is trimmed from both ends (letter case as written); none without.
std::optional<PlayerStart> find_player_start(const Level& level);

// The view models of weapons 1 to 114, in weapon order.
std::vector<std::uint64_t> view_model_list(const std::map<std::uint8_t, std::uint64_t>& view_models);

// Hands the simulation the view models, the slot bodies and the player's body.
void hand_over_to_sim(sim::Sim& sim, const std::map<std::uint8_t, std::uint64_t>& view_models,
                      const std::vector<std::pair<std::uint64_t, std::uint64_t>>& slot_bodies,
                      std::optional<std::uint64_t> player_body);

// The multiplayer props line, without its line end.
std::string mp_props_line(const sim::Sim* sim, const std::map<std::uint8_t, std::uint64_t>& drawn_kinds);

// Texture index -> position among the decoded textures of the pieces of the
// level's breakables: the first decoded texture of the breakable's archive
// with that index; a texture index met again keeps its first position.
std::map<std::uint32_t, std::uint64_t> breakable_texture_slots(const Level& level,
                                                               const objects::Breakables& breakables,
                                                               std::span<const DecodedTexture> decoded);

// Whether the keypad lock can run: a simulation, the HUD sprites and both of
// the lock's named textures.
bool lock_gate(bool has_sim, bool has_hud_sprites,
               std::span<const std::pair<std::uint32_t, DecodedTexture>> named_textures);

struct ScriptGathering;

class SceneBuilder {
public:
    SceneBuilder(const Level& level, bool flagged_only, const std::map<std::uint8_t, Skeleton>& skeletons,
                 const sim::AnimBanks& anim_banks, const sim::SceneBuildTables* tables, std::uint32_t difficulty,
                 const mp::MatchStart* match_settings, LoadTimeline& timeline, BuildClock& clock);

    // Every phase in order, each closed by its timeline entry, then the
    // final assembly.
    Scene run();

private:
    void gather_instances();  // b1: the anim index, mesh and entity instances, parked guard skins
    void placed_pickups();    // b2: the pick-ups, weapon tables, id map, weapon set, empty bounds
    void cel_graph();         // b3: the player start, the cel zones and graph
    void static_world();      // b4: the static meshes with their cels and tints, the marker points
    void characters();        // b5a: skinned characters, held weapons, placed-part characters, parked bodies
    void view_models();       // b5b: view models, slot bodies, the player's body, script objects, body sources
    void projectile_pools();  // b5c
    void impact_pools();      // b5d: switched geometry, decals, casings, debris, gas
    void occluder_pools();    // b5e: occluders, scan markers, digits
    void misc_placements();   // b5f: coronas, wires, ladders, the rest, the match props, drawn kinds
    void placed_objects();    // b5: moving level objects with their palette rows and light anchors
    void materials();         // b6: the shared vertex, index and draw lists
    void decode_textures();   // b7: the decoded and named textures, the HUD sprites
    void floor_below();       // b8: the floor height below each character
    void create_sim();        // b9: the simulation and the fog
    void colliders();         // b10: special texture, collider boxes and index, the sim hand-over
    Scene assemble();         // after b10

    // The three steps of b5a, in their order.
    void placed_characters();       // characters and guards with their held weapons, parked guard copies
    void placed_part_characters();  // kind-0xF3 placements: characters of bone-bound models only
    void parked_mp_bodies();        // one parked body per match slot
    // The opening steps of b5b, in their order.
    void build_view_models();  // the first-person view of every weapon
    void build_slot_bodies();  // a third-person body per occupied match slot, with every weapon on its hand
    void build_player_body();  // the single player's body, by level
    // What the level's scripts can show: their models, copied by weight, and their characters.
    void build_script_objects(const ScriptGathering& gathering, DecodedScripts& scripts);
    // The character script `s` spawns in stream `t` from skin `skin`, armed by `next` (the following stream).
    void script_character(const MeshInstance& tmpl, std::uint32_t s, std::size_t t, std::uint32_t skin,
                          const std::vector<ScriptOp>* next);
    void build_object_slots();  // free objects found by id: a pool, singles, chains, pairs, level objects
    // The second half of b5f: the remaining misc placements, the match props, the drawn kinds.
    void misc_props();

    // Cuts model `model` into the batch map through the placement fields of
    // `tmpl` and `transform`, the group being the batch kind. `owner` is the
    // palette reference (none: no skinned model); `bounds` grows the scene's
    // bounds when given; `cel` -1, or -2 for the first-person views.
    void add_model(const MeshInstance& tmpl, EntityRef model, const Mat4& transform, std::uint8_t group,
                   std::optional<SkinOwner> owner, Box3* bounds, std::int32_t cel = -1,
                   Vec3 colour = {1.0f, 1.0f, 1.0f});

    const Level& level_;
    const bool flagged_only_;
    const std::map<std::uint8_t, Skeleton>& skeletons_;
    const sim::AnimBanks& anim_banks_;
    const sim::SceneBuildTables* tables_;
    const std::uint32_t difficulty_;
    const mp::MatchStart* match_settings_;
    PhaseClock clock_;

    // The record under construction: every product the scene keeps goes
    // straight into its member.
    Scene scene_;
    // Products the scene does not keep.
    sim::AnimIndex anim_index_;
    std::vector<MeshInstance> mesh_instances_;
    std::vector<EntityInstance> entity_instances_;
    GuardSkinOverrides guard_skin_overrides_;
    std::vector<EntityTransform> entity_transforms_;              // the level's switched geometry, by channel
    std::vector<std::optional<std::uint64_t>> character_states_;  // per skinned model, its placement
    std::vector<sim::BodySource> body_sources_;
    BatchMap batches_;
    ZoneIndex zone_index_;                   // the scene's cels, indexed as b3 makes them
    std::vector<TextureKey> used_textures_;  // the draws' textures, for b7
    bool instance_batch_met_ = false;        // else b7 settles the static vertex count
    // b2's products for the later phases.
    WeaponTable weapon_tables_;                      // a copy of the tables' weapon table; empty without one
    anim::ModelIdMap id_map_;                        // the level's models by id
    std::optional<ai::ItemKindWeapons> mp_weapons_;  // the match's five weapons
    bool mission_bit_ = false;                       // the player has this mission's bonus
    std::vector<ai::Pickup> pickups_;                // placed first, then those the scripts carry
};

}  // namespace gw::scene
