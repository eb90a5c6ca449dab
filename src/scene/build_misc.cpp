// Phase b5f: placements of the primary part drawn as static world geometry
// by their own transforms (coronas, wires, ladders), then the remaining
// placed extras of the level.
#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <optional>
#include <vector>

#include "game/world/cel_graph.hpp"
#include "scene/placement_mesh.hpp"
#include "scene/scene_builder.hpp"

namespace gw::scene {

namespace {

constexpr std::uint8_t CORONA = 0x3E, WIRE = 0x22, LADDER = 0x3A;
constexpr std::uint8_t STATIC_GROUP = 2;
constexpr std::uint32_t NOT_DRAWN_FLAG = 0x10;      // a corona model with it is not drawn
constexpr std::uint32_t LADDER_SKIP_FLAGS = 0x410;  // a ladder model with either is not drawn

// The rest of the walk: the kinds it handles, and what it does with them.
constexpr std::uint8_t FLOOR_DECAL = 0x2E;  // counted when its model has a companion, else drawn white
constexpr std::uint8_t GUN_TURRET = 0x34, SWITCHED_PROP = 0x3B, POSED_PROP = 0x71, WHITE_PROP = 0xD5;
constexpr std::uint8_t COUNTED_D8 = 0xD8, VEHICLE = 0xDA, DESTRUCTIBLE = 0xE1, COUNTED_FE = 0xFE;
constexpr std::array<std::uint8_t, 15> MISC_KINDS = {0x2E, 0x30, 0x34, 0x35, 0x3B, 0x4A, 0x71, 0xD5,
                                                     0xD8, 0xDA, 0xE1, 0xE3, 0xFA, 0xFD, 0xFE};
constexpr std::uint32_t SKIP_FLAG = 0x10;        // skips every handled kind but 0x2E, 0xD5, 0xD8 and 0xFE
constexpr std::uint32_t NOT_STATIC_FLAG = 0x400;  // never drawn or counted here
constexpr std::uint8_t NO_LIGHT = 2;              // the light point's flag for a model without one

// Vehicles: none on this level in a match; a random choice per vehicle
// seeded by the match, between their own mesh and the variant set.
constexpr std::uint32_t NO_VEHICLE_LEVEL = 0x0700004B;
constexpr std::uint32_t VEHICLES_NONE = 0, VEHICLES_OWN = 1, VEHICLES_RANDOM = 3;
constexpr std::uint32_t SEED_MASK = 0x63CB0FBB, RANDOM_STEP = 30903, VARIANT_THRESHOLD = 0x8290;
constexpr std::array<std::int32_t, 3> VARIANT_MESHES = {0x02000194, 0x02000B4D, 0x02000B4E};
constexpr std::array<std::int32_t, 2> VEHICLE_EXTRAS = {0x02000502, 0x02000505};  // the second unrotated
constexpr float VARIANT_LIFT = 1.5f;

// The next random state of a vehicle choice.
std::uint32_t next_vehicle_seed(std::uint32_t seed) { return (seed & 0xFFFF) * RANDOM_STEP + (seed >> 16); }

// `transform` with its rotation rows replaced by the identity's.
Mat4 unrotated(const Mat4& transform) {
    Mat4 out = IDENTITY;
    out[3] = transform[3];
    return out;
}

// The corona's own rotation turns the other way about the third axis: the
// sign bit is flipped, so a zero angle becomes -0.
Vec3 corona_angles(Vec3 angles) {
    angles.z = std::bit_cast<float>(std::bit_cast<std::uint32_t>(angles.z) ^ 0x80000000u);
    return angles;
}

}  // namespace

void SceneBuilder::misc_placements() {
    const std::optional<std::size_t> primary = level_.primary_part();
    if (primary && *primary < level_.parts.size()) {
        const std::vector<Placement>& placements = level_.parts[*primary].placements;
        const auto draw = [&](const Placement& p, EntityRef mesh, const Mat4& transform) {
            add_model(instance_of_placement(p, mesh, transform), mesh, transform, STATIC_GROUP, std::nullopt, nullptr);
        };
        const auto flags_of = [&](EntityRef mesh) { return level_.parts[mesh.part].entities[mesh.entity].flags; };

        for (const Placement& p : placements) {
            if (p.kind() != CORONA) continue;
            const std::optional<EntityRef> mesh = placement_mesh(level_, p);
            if (!mesh || (flags_of(*mesh) & NOT_DRAWN_FLAG) != 0) continue;
            draw(p, *mesh, rotation_from_angles_b(corona_angles(p.angles), p.position));
        }

        for (const Placement& p : placements) {
            if (p.kind() != WIRE) continue;
            if (const std::optional<EntityRef> mesh = placement_mesh(level_, p))
                draw(p, *mesh, rotation_from_angles(p.angles, p.position));
        }

        if (flagged_only_)
            for (const Placement& p : placements) {
                if (p.kind() != LADDER) continue;
                const std::optional<EntityRef> mesh = mesh_has_geometry(level_, placement_mesh(level_, p));
                if (!mesh || (flags_of(*mesh) & LADDER_SKIP_FLAGS) != 0) continue;
                // The variable is read anew for each ladder that gets this far.
                if (HidePatterns::from_environment().hides(level_.parts[mesh->part].entities[mesh->entity].name))
                    continue;
                draw(p, *mesh, rotation_from_angles(p.angles, p.position));
            }
    }

    misc_props();
}

// Each handled placement is admitted by its kind and the match settings,
// then by its model's flags, geometry and name; it is then counted only
// (the moving objects phase draws those), drawn as static world geometry,
// or, for a vehicle, replaced by the variant set or followed by its extras.
void SceneBuilder::misc_props() {
    const std::optional<std::size_t> primary = level_.primary_part();
    if (!primary || *primary >= level_.parts.size()) return;
    const std::vector<Placement>& placements = level_.parts[*primary].placements;

    const HidePatterns hidden = HidePatterns::from_environment();
    const bool no_vehicle_level = tables_ && tables_->level_id == NO_VEHICLE_LEVEL;
    std::uint32_t seed = match_settings_ ? match_settings_->match_seed ^ SEED_MASK : 0;

    const auto model_of = [&](EntityRef mesh) -> const LevelEntity& { return level_.parts[mesh.part].entities[mesh.entity]; };
    // The cel colour of `mesh` through `transform`: its light point's colour
    // when it has one, else white.
    const auto colour_of = [&](EntityRef mesh, const Mat4& transform) {
        const RowLight light = zone_index_.model_light_point(level_.parts, mesh.part, mesh.entity, transform, 0);
        return light.flag == NO_LIGHT ? Vec3{1.0f, 1.0f, 1.0f} : light.colour;
    };
    const auto draw = [&](const Placement& p, EntityRef mesh, const Mat4& transform, Vec3 colour, Box3* bounds) {
        add_model(instance_of_placement(p, mesh, transform), mesh, transform, STATIC_GROUP, std::nullopt, bounds, -1,
                  colour);
    };
    const auto count = [&](std::uint8_t kind) { ++scene_.drawn_kinds[kind]; };

    for (std::size_t i = 0; i < placements.size(); ++i) {
        const Placement& p = placements[i];
        const std::uint8_t k = p.kind();
        if (std::ranges::find(MISC_KINDS, k) == MISC_KINDS.end()) continue;

        bool count_only = false, variant = false;
        if (match_settings_) {
            const mp::MatchStart& match = *match_settings_;
            if (k == VEHICLE) {
                if (match.vehicles == VEHICLES_NONE || no_vehicle_level) continue;
                if (match.vehicles == VEHICLES_RANDOM) {
                    seed = next_vehicle_seed(seed);
                    variant = (seed & 0xFFF0) < VARIANT_THRESHOLD;
                } else {
                    variant = match.vehicles != VEHICLES_OWN;
                }
            }
            if (k == DESTRUCTIBLE && match.destructibles == 0) continue;
            if (k == GUN_TURRET && match.gun_turrets == 0) continue;
        }
        if (k == SWITCHED_PROP) {
            if (p.param(0) != 0) continue;  // switched off from the start
            count_only = true;
        }

        const std::optional<EntityRef> mesh = placement_mesh(level_, p);
        if (!mesh) continue;
        const LevelEntity& model = model_of(*mesh);
        const bool flag_exempt = k == FLOOR_DECAL || k == WHITE_PROP || k == COUNTED_D8 || k == COUNTED_FE;
        if ((model.flags & SKIP_FLAG) != 0 && !flag_exempt) continue;
        if (!mesh_has_geometry(level_, mesh) || (model.flags & NOT_STATIC_FLAG) != 0) continue;
        if (hidden.hides(model.name)) continue;

        if (count_only || k == COUNTED_D8 || k == COUNTED_FE || k == GUN_TURRET || k == POSED_PROP ||
            (k == FLOOR_DECAL && companion_entry(level_, *mesh))) {
            count(k);
            continue;
        }
        const Mat4 transform = rotation_from_angles(p.angles, p.position);
        const bool white = k == FLOOR_DECAL || k == WHITE_PROP;

        if (variant) {
            Mat4 raised = transform;
            raised[3][1] = raised[3][1] + VARIANT_LIFT;
            for (std::size_t v = 0; v < VARIANT_MESHES.size(); ++v) {
                const std::optional<EntityRef> variant_mesh =
                    mesh_has_geometry(level_, level_.resolve(VARIANT_MESHES[v]));
                if (!variant_mesh) continue;
                const Mat4 at = v + 1 < VARIANT_MESHES.size() ? raised : unrotated(raised);
                draw(p, *variant_mesh, at, colour_of(*variant_mesh, at), nullptr);
                count(VEHICLE);
            }
            continue;
        }

        draw(p, *mesh, transform, white ? Vec3{1.0f, 1.0f, 1.0f} : colour_of(*mesh, transform), &scene_.bounds);

        if (k == DESTRUCTIBLE) {
            scene_.destructible_anchors.push_back({transform_point(transform, model.bounds_centre), i});
            const std::optional<EntityRef> companion = mesh_has_geometry(level_, companion_mesh(level_, *mesh, p));
            if (companion && (model_of(*companion).flags & SKIP_FLAG) == 0) {
                const Vec3 at = transform_point(transform, model_of(*companion).bounds_centre);
                // Anchored at its own point, the first word's low bit flipped: the
                // renderer finds the companion's batches by these words.
                const std::array<std::uint32_t, 3> key = {std::bit_cast<std::uint32_t>(at.x) ^ 1u,
                                                          std::bit_cast<std::uint32_t>(at.y),
                                                          std::bit_cast<std::uint32_t>(at.z)};
                const MeshInstance tmpl = instance_of_placement(p, *companion, transform);
                batches_.add_mesh(level_.parts, tmpl.mesh_ref(), STATIC_GROUP,
                                  AddMeshOptions{.owner = std::nullopt,
                                                 .bounds = &scene_.bounds,
                                                 .objects = {},
                                                 .colour_scale = colour_of(*companion, transform),
                                                 .zones = scene_.cels,
                                                 .zone_index = &zone_index_,
                                                 .room_zone = -1,
                                                 .cel = -1,
                                                 .anchor_override = key});
                scene_.destructible_companion_keys.push_back({key, i});
            }
        }

        count(k);

        if (k == VEHICLE)
            for (std::size_t e = 0; e < VEHICLE_EXTRAS.size(); ++e) {
                if (!id_map_.find(VEHICLE_EXTRAS[e])) continue;
                const std::optional<EntityRef> extra = mesh_has_geometry(level_, level_.resolve(VEHICLE_EXTRAS[e]));
                if (!extra) continue;
                const Mat4 at = e == 0 ? transform : unrotated(transform);
                draw(p, *extra, at, colour_of(*extra, at), nullptr);
                count(VEHICLE);
            }
    }
}

}  // namespace gw::scene
