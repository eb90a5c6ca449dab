/*
 * Runs the phases that turn a level into a finished scene and times each one. Scene::build makes a
 * temporary SceneBuilder, whose run() calls the phases in a fixed order. The phases share the
 * builder's members: geometry goes through add_model into the batch map, and later phases read the
 * lists in scene_. A PhaseClock appends a labelled duration to the caller's timeline after each
 * phase, and the simulation step gets a pointer to the same clock to split its own stretch. Fog
 * comes from a small table indexed by level id.
 */
#include "scene/build.hpp"

#include <array>
#include <utility>

#include "core/profiler.hpp"
#include "scene/floor_below.hpp"
#include "scene/scene.hpp"
#include "scene/scene_builder.hpp"
#include "scene/script_gathering.hpp"

namespace gw::scene {

namespace {

class SystemClock final : public BuildClock {
public:
    std::int64_t now_ns() override { return ProfScope::now_ns(); }
};

// Levels 0x07000002 to 0x0700000D in order.
constexpr std::array<Fog, 12> FOG_TABLE{{
    {1, 0x4C2E24, 9987520.0f},
    {0, 0, 0.0f},
    {1, 0x211511, 9379776.0f},
    {1, 0x684D3A, 19118528.0f},
    {1, 0x523C2E, 8059232.0f},
    {0, 0, 0.0f},
    {1, 0x69503B, 13191350.0f},
    {0, 0, 0.0f},
    {0, 0, 0.0f},
    {0, 0, 0.0f},
    {1, 0xD6D5D1, 20475840.0f},
    {1, 0x698592, 19707840.0f},
}};
constexpr std::uint32_t FOG_FIRST_LEVEL = 0x07000002;

}  // namespace

// Never destroyed: a level load on a detached worker may still read it while
// the process exits.
BuildClock& system_build_clock() {
    static SystemClock& clock = *new SystemClock;
    return clock;
}

// Stores the difference in seconds: a start of 2,000,000,000 ns and a now of 3,500,000,000 ns give
// 1.5.
void mark_load_stage(LoadTimeline& timeline, std::string label, std::int64_t start_ns, std::int64_t now_ns) {
    timeline.entries.emplace_back(std::move(label), static_cast<double>(now_ns - start_ns) / 1e9);
}

// mark_start_ns_ copies phase_start_ns_, so the class must declare phase_start_ns_ first: members
// initialise in declaration order, not in the order of this list.
PhaseClock::PhaseClock(LoadTimeline& timeline, BuildClock& clock)
    : timeline_(timeline), clock_(clock), phase_start_ns_(clock.now_ns()), mark_start_ns_(phase_start_ns_) {}

// Restarts both the phase and the mark. Marks lie inside the phase they split, so their times must
// not be added to the phase's own: with marks at 0.2 s and 0.5 s and the entry at 0.6 s, the
// timeline gets 0.2, 0.3 and 0.6.
void PhaseClock::entry(std::string label) {
    mark_load_stage(timeline_, std::move(label), phase_start_ns_, clock_.now_ns());
    phase_start_ns_ = clock_.now_ns();
    mark_start_ns_ = phase_start_ns_;
}

// Moves only the mark start, so the next entry still measures the whole phase.
void PhaseClock::mark(std::string_view label) {
    mark_load_stage(timeline_, std::string(label), mark_start_ns_, clock_.now_ns());
    mark_start_ns_ = clock_.now_ns();
}

Fog level_fog(const sim::SceneBuildTables* tables) {
    if (!tables) return {};
    // Level 0x07000004 gives row 2 and 0x0700000D row 11, the last. 0x07000001 wraps to
    // 0xFFFFFFFF, so the single upper bound check below rejects ids on both sides of the table.
    const std::uint32_t row = tables->level_id - FOG_FIRST_LEVEL;  // wraps below the first level
    return row < FOG_TABLE.size() ? FOG_TABLE[row] : Fog{};
}

// Constructing clock_ starts the first phase, so the first entry in run() counts from here.
SceneBuilder::SceneBuilder(const Level& level, bool flagged_only, const std::map<std::uint8_t, Skeleton>& skeletons,
                           const sim::AnimBanks& anim_banks, const sim::SceneBuildTables* tables,
                           std::uint32_t difficulty, const mp::MatchStart* match_settings, LoadTimeline& timeline,
                           BuildClock& clock)
    : level_(level),
      flagged_only_(flagged_only),
      skeletons_(skeletons),
      anim_banks_(anim_banks),
      tables_(tables),
      difficulty_(difficulty),
      match_settings_(match_settings),
      clock_(timeline, clock) {}

Scene SceneBuilder::run() {
    gather_instances();
    clock_.entry("b1 instances gather (scene/char/npc/sky)");
    placed_pickups();
    clock_.entry("b2 placed pickups");
    cel_graph();
    clock_.entry("b3 cel/portal graph");
    static_world();
    clock_.entry("b4 static world instances");
    characters();
    clock_.entry("b5a characters + held weapons");
    view_models();
    clock_.entry("b5b view models (sleeves/FP)");
    projectile_pools();
    clock_.entry("b5c projectile pools");
    impact_pools();
    clock_.entry("b5d impact pools (decal/casing/debris/gas)");
    occluder_pools();
    clock_.entry("b5e occluder/scan/digit pools");
    misc_placements();
    clock_.entry("b5f coronas/wires/ladders/misc");
    placed_objects();
    clock_.entry("b5 characters + attachments + pools");
    // Drains the batch map, so geometry meant for the shared lists has to be added by an earlier
    // phase.
    materials();
    clock_.entry("b6 materials assembly");
    decode_textures();
    clock_.entry("b7 texture decode");
    // Reads the vertex, index and draw lists, which materials() has to fill first.
    floor_below();
    clock_.entry("b8 floor_below");
    // No work of its own: the entry only starts the stretch the creation marks split.
    clock_.entry("b9 sim create");
    create_sim();
    clock_.entry("b9 sim create (total)");
    colliders();
    clock_.entry("b10 collider index + final assembly");
    return assemble();
}

void SceneBuilder::characters() {
    placed_characters();
    placed_part_characters();
    parked_mp_bodies();
}

void SceneBuilder::view_models() {
    build_view_models();
    build_slot_bodies();
    build_player_body();
    // A level without a primary part, or with an index beyond its parts, gets no script objects.
    // One DecodedScripts serves both the gathering and the build.
    if (const std::optional<std::size_t> primary = level_.primary_part(); primary && *primary < level_.parts.size()) {
        DecodedScripts scripts(level_.cutscene_scripts);
        build_script_objects(gather_scripts(level_, scripts), scripts);
    }
    build_object_slots();
    // Every body so far, in the order it was added: the simulation maps those
    // that stand on a placement to the guard made from the same placement.
    body_sources_.clear();
    body_sources_.reserve(character_states_.size());
    // The first field tells a body on placement 0, {1, 0}, from a body with no placement, {0, 0}.
    // Entry i here belongs to entry i of character_states_.
    for (const std::optional<std::uint64_t>& placement : character_states_)
        body_sources_.push_back(placement ? sim::BodySource{1, *placement} : sim::BodySource{0, 0});
}

// The template supplies only the placement tags; part, mesh and transform come from the other
// arguments, and the group becomes the batch kind. Options not named here keep their defaults, so
// there is no room zone, object or anchor override.
void SceneBuilder::add_model(const MeshInstance& tmpl, EntityRef model, const Mat4& transform, std::uint8_t group,
                             std::optional<SkinOwner> owner, Box3* bounds, std::int32_t cel, Vec3 colour) {
    batches_.add_mesh(level_.parts, MeshRef{tmpl.tags, model.part, model.entity, transform}, group,
                      AddMeshOptions{.owner = owner, .bounds = bounds, .colour_scale = colour, .zones = scene_.cels,
                                     .zone_index = &zone_index_,
                                     .cel = cel});
}
void SceneBuilder::floor_below() { find_floors(scene_.skinned_models, scene_.vertices, scene_.indices, scene_.draws); }

void SceneBuilder::create_sim() {
    world::AnimationTable anim_ids = sim::build_anim_table(anim_banks_);

    // A simulation needs the guard bits and the weapon table; without either
    // no copy is kept.
    sim::TableCopies copies;
    // The order of the tests matters: tables_ may be null and is checked before its fields are
    // read.
    const bool make = tables_ && tables_->guard_bits && tables_->weapons;
    if (make) {
        copies.guard_bits = *tables_->guard_bits;
        copies.weapons = *tables_->weapons;
        copies.tables = tables_;
    }

    if (make) {
        sim::SimInputs inputs;
        inputs.cels = scene_.cels;
        inputs.level = &level_;
        inputs.cel_graph = &scene_.cel_graph;
        inputs.marks = &clock_;
        inputs.anim_ids = std::move(anim_ids);
        inputs.skeletons = &skeletons_;
        inputs.difficulty = difficulty_;
        inputs.character_states = character_states_;
        inputs.characters.reserve(scene_.skinned_models.size());
        // Adds one source per skinned model, script or not, so that position i in the characters
        // matches skinned model i.
        for (const SkinnedModel& model : scene_.skinned_models) {
            sim::CharacterSource source;
            if (model.script) source.script = sim::CharacterScript{model.script->script, model.script->stream};
            source.skeleton = model.skeleton_id;
            inputs.characters.push_back(std::move(source));
        }
        inputs.anim_index = &anim_index_;
        if (scene_.player_start)
            inputs.player_start = sim::PlayerStartPoint{scene_.player_start->position, scene_.player_start->heading};
        inputs.tables = tables_;
        inputs.match_settings = match_settings_;
        inputs.parked_skins.reserve(scene_.parked_skins.size());
        for (const ParkedSkin& parked : scene_.parked_skins)
            inputs.parked_skins.push_back(sim::ParkedSkin{parked.skin, parked.characters});
        inputs.body_sources = body_sources_;
        // Both arguments are moved from, so neither inputs nor copies may be used after this call.
        scene_.sim = sim::Sim::create(std::move(inputs), std::move(copies));
    }

    // Set outside the condition, so a scene without a simulation still gets its level's fog; null
    // tables give a default Fog.
    scene_.fog = level_fog(tables_);
}

Scene Scene::build(const Level& level, bool flagged_only, const std::map<std::uint8_t, Skeleton>& skeletons,
                   const sim::AnimBanks& anim_banks, const sim::SceneBuildTables* tables, std::uint32_t difficulty,
                   const mp::MatchStart* match_settings, LoadTimeline& timeline, BuildClock& clock) {
    return SceneBuilder(level, flagged_only, skeletons, anim_banks, tables, difficulty, match_settings, timeline, clock)
        .run();
}

}  // namespace gw::scene
