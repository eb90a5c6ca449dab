// The build's last phase (special texture, collider boxes and index, the
// simulation's share of the drawing phases) and the final assembly.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "core/text.hpp"
#include "scene/scene_builder.hpp"

namespace gw::scene {

namespace {

constexpr std::uint32_t SPECIAL_TEXTURE_ID = 0x3000045;
// `lock_gate` asks for both of these textures by id; one alone is not enough.
constexpr std::uint32_t LOCK_TEXTURE_A = 0x3000042;
constexpr std::uint32_t LOCK_TEXTURE_B = 0x300017C;
constexpr std::uint8_t HIGHEST_WEAPON = 114;
constexpr std::uint8_t BREAKABLE_WITH_PIECES = 2;
constexpr std::uint8_t KIND_GUN_TURRET = 0x34;
constexpr std::uint8_t KIND_DESTRUCTIBLE = 0xE1;
constexpr std::uint8_t KIND_VEHICLE = 0xDA;
// Index into a turret's state of the byte that `mp_props_line` prints for it.
constexpr std::size_t GUN_CASE_WEAPON_BYTE = 2;

// The smaller (or larger) coordinate; a NaN on one side gives the other.
float pick(float a, float b, bool smaller) {
    // The checks come first because `std::min` and `std::max` give a result that depends on
    // argument order when one side is NaN. With NaN on both sides the result is NaN.
    if (std::isnan(a)) return b;
    if (std::isnan(b)) return a;
    return smaller ? std::min(a, b) : std::max(a, b);
}

// Works on each axis by itself, because a rotation can swap which corner is smaller. A half turn
// about y takes corners (0,0,0) and (2,1,3) to (0,0,0) and (-2,1,-3), which gives a minimum of
// (-2,0,-3) and a maximum of (0,1,0).
Vec3 pick(const Vec3& a, const Vec3& b, bool smaller) {
    return {pick(a.x, b.x, smaller), pick(a.y, b.y, smaller), pick(a.z, b.z, smaller)};
}

// The first match in part order wins, and the part's index goes along into the decoded texture.
std::optional<DecodedTexture> special_texture(const Level& level) {
    for (std::size_t p = 0; p < level.parts.size(); ++p)
        for (const Texture& texture : level.parts[p].textures.textures)
            if (texture.id == SPECIAL_TEXTURE_ID) return decode_texture(p, texture);
    return std::nullopt;
}

std::uint64_t drawn(const std::map<std::uint8_t, std::uint64_t>& kinds, std::uint8_t kind) {
    const auto it = kinds.find(kind);
    return it == kinds.end() ? 0 : it->second;
}

}  // namespace

// Adds a box for each instance whose model has collision, in instance order. Instances that name a
// part or model out of range are skipped, so box numbers need not match instance numbers.
std::vector<ColliderBox> collect_collider_boxes(const Level& level, std::span<const MeshInstance> instances) {
    std::vector<ColliderBox> boxes;
    for (const MeshInstance& instance : instances) {
        if (instance.part >= level.parts.size()) continue;
        const auto& models = level.parts[instance.part].entities;
        if (instance.mesh >= models.size()) continue;
        const LevelEntity& model = models[instance.mesh];
        if (!model.collision) continue;
        const Vec3 a = transform_point(instance.transform, model.box_min);
        const Vec3 b = transform_point(instance.transform, model.box_max);
        boxes.push_back({utf8_lossy(model.name), pick(a, b, true), pick(a, b, false)});
    }
    return boxes;
}

// The map is sorted by weapon, so the models come out in rising weapon order without their
// numbers. Weapons 0, 3 and 120 with models 5, 9 and 7 give a list of just 9.
std::vector<std::uint64_t> view_model_list(const std::map<std::uint8_t, std::uint64_t>& view_models) {
    std::vector<std::uint64_t> list;
    for (const auto& [weapon, model] : view_models)
        if (weapon >= 1 && weapon <= HIGHEST_WEAPON) list.push_back(model);
    return list;
}

void hand_over_to_sim(sim::Sim& sim, const std::map<std::uint8_t, std::uint64_t>& view_models,
                      const std::vector<std::pair<std::uint64_t, std::uint64_t>>& slot_bodies,
                      std::optional<std::uint64_t> player_body) {
    // Cleared first, so a second handover leaves no old weapons. The set takes the number of each
    // map entry, including those outside 1 to 114 that `view_model_list` leaves out.
    sim.view_model_weapons.clear();
    for (const auto& entry : view_models) sim.view_model_weapons.insert(entry.first);
    sim.view_model_list = view_model_list(view_models);
    sim.slot_bodies = slot_bodies;
    sim.player_body = player_body;
}

// Without a simulation the turret list is empty and both its counts are 0, but the drawn counts
// are still reported, as they come from the scene.
std::string mp_props_line(const sim::Sim* sim, const std::map<std::uint8_t, std::uint64_t>& drawn_kinds) {
    std::vector<unsigned> turrets;
    std::size_t destructibles = 0;
    if (sim) {
        for (const objects::GunCase& turret : sim->drones.props.gun_cases)
            turrets.push_back(turret.state[GUN_CASE_WEAPON_BYTE]);
        destructibles = sim->drones.props.props.size();
    }
    return fmt::format("[mp-props] gunimps {} turrets [{}] destroy {} drawn: guns {} destroy {} vehicles {}",
                       turrets.size(), fmt::join(turrets, ", "), destructibles, drawn(drawn_kinds, KIND_GUN_TURRET),
                       drawn(drawn_kinds, KIND_DESTRUCTIBLE), drawn(drawn_kinds, KIND_VEHICLE));
}

// Maps the texture number of a break piece to its position in the decoded list. The result holds
// only for that exact list; reordering it afterwards would make the slots point at other textures.
std::map<std::uint32_t, std::uint64_t> breakable_texture_slots(const Level& level,
                                                               const objects::Breakables& breakables,
                                                               std::span<const DecodedTexture> decoded) {
    std::map<std::uint32_t, std::uint64_t> slots;
    const std::optional<std::size_t> primary = level.primary_part();
    if (!primary || *primary >= level.parts.size()) return slots;
    const std::vector<Placement>& placements = level.parts[*primary].placements;
    for (const objects::Breakable& breakable : breakables.items) {
        if (breakable.kind != BREAKABLE_WITH_PIECES || breakable.placement >= placements.size()) continue;
        const Placement& placement = placements[breakable.placement];
        // A texture number counts within one archive, so the search needs the part that holds the
        // breakable's model. The primary part stands in when the placement names no entity or the
        // index lacks it.
        std::uint64_t archive = *primary;
        if (placement.entity_id != -1)
            if (const auto it = level.entity_index.find(placement.entity_id); it != level.entity_index.end())
                archive = it->second.part;
        // The first piece to resolve a texture number fixes its slot. A number not found stays
        // open, so a later breakable from another archive can still fill it.
        for (const objects::BreakPiece& piece : breakable.pieces) {
            if (slots.contains(piece.texture)) continue;
            const auto found = std::ranges::find_if(
                decoded, [&](const DecodedTexture& t) { return t.archive == archive && t.index == piece.texture; });
            if (found != decoded.end())
                slots.emplace(piece.texture, static_cast<std::uint64_t>(found - decoded.begin()));
        }
    }
    return slots;
}

bool lock_gate(bool has_sim, bool has_hud_sprites,
               std::span<const std::pair<std::uint32_t, DecodedTexture>> named_textures) {
    const auto named = [&](std::uint32_t id) {
        return std::ranges::any_of(named_textures, [&](const auto& entry) { return entry.first == id; });
    };
    return has_sim && has_hud_sprites && named(LOCK_TEXTURE_A) && named(LOCK_TEXTURE_B);
}

// Needs the instances from `gather_instances`, and the view models, slot bodies and player body
// already in the scene, because the simulation receives them here as they stand.
void SceneBuilder::colliders() {
    scene_.special_texture = special_texture(level_);
    scene_.collider_boxes = collect_collider_boxes(level_, mesh_instances_);
    if (scene_.sim) hand_over_to_sim(*scene_.sim, scene_.view_models, scene_.slot_bodies, scene_.player_body);
    scene_.collider_index = sim::build_model_flag_map(level_);
    // With a simulation its creation linked them against the collision world.
    if (!scene_.sim) sim::fill_contained_cels(scene_.cel_graph, nullptr);
}

// Must be the builder's last call, as it moves the scene out.
Scene SceneBuilder::assemble() {
    if (match_settings_) {
        const std::string line = mp_props_line(scene_.sim ? &*scene_.sim : nullptr, scene_.drawn_kinds);
        std::fprintf(stderr, "%s\n", line.c_str());
    }
    if (scene_.sim) {
        scene_.breakable_texture_slots =
            breakable_texture_slots(level_, scene_.sim->drones.breakables, scene_.decoded_textures);
        scene_.sim->drones.lock_available = lock_gate(true, scene_.hud_sprites.has_value(), scene_.named_textures);
    }

    scene_.anim_banks = anim_banks_;
    // Computed from the draws and the cell count, so both must be final by now.
    scene_.guard_draw_entries = guard_draw_entries_of(scene_.draws, scene_.cel_graph.cells.size());
    scene_.item_palette_cache.clear();
    scene_.audio_records = {};
    scene_.pending_audio_items.clear();
    scene_.loader_record.reset();
    // The move must be spelled out: a returned member is not moved implicitly, and the whole scene
    // would be copied.
    return std::move(scene_);
}

}  // namespace gw::scene
