/*
 * Decides for each gathered mesh instance whether the static world draws it, and with which tint,
 * cel and room zone. A flat list of cels is built from the level's placements first, and the walk
 * over the instances then pairs the two by counting alone, with no key to join them. The order of
 * both sequences therefore has to agree, and an instance uses up its number before any test can
 * drop it. The same walk gathers the marker points and, on request, the report of colliding meshes
 * left undrawn.
 */
#include "scene/static_world_plan.hpp"

#include <source_location>
#include <stdexcept>
#include <string_view>

#include <fmt/core.h>

#include "core/float_text.hpp"
#include "core/text.hpp"
#include "scene/scene_codes.hpp"

namespace gw::scene {

namespace {

// Both room words below have this bit set, so a room always counts as marked.
constexpr std::uint32_t SCENE_MARK = 0x8000;
constexpr std::uint32_t ROOM_A = 0xC023, ROOM_B = 0xC047;  // whole 16-bit kind words
constexpr std::uint32_t UNMARKED_KIND_E2 = 0xE2;
// Doors, searchlights and kind-0xFC fixtures are drawn as moving objects.
constexpr std::uint8_t KIND_DOOR = 0xDB, KIND_SEARCHLIGHT = 0xDE, KIND_FIXTURE = 0xFC;
constexpr std::uint8_t KIND_SHOWN_DESPITE_SKIP = 0xE8;

constexpr std::uint32_t FLAG_SKIP = 0x10;
constexpr std::uint32_t FLAG_MARKER = 0x40000;

bool is_room(std::uint32_t kind_word) {
    // The upper half of the word is ignored: 0x1C023 is a room just as 0xC023 is.
    const std::uint32_t low = kind_word & 0xFFFF;
    return low == ROOM_A || low == ROOM_B;
}

bool drawn_as_object(std::uint8_t kind) {
    return kind == KIND_DOOR || kind == KIND_SEARCHLIGHT || kind == KIND_FIXTURE;
}

std::int32_t signed_index(std::optional<std::uint64_t> index) { return index ? static_cast<std::int32_t>(*index) : -1; }

// The default argument is evaluated at the call, so the message names the caller's file and line
// rather than this helper's.
[[noreturn]] void broken_instance(const MeshInstance& instance,
                                  std::source_location at = std::source_location::current()) {
    throw std::logic_error(fmt::format("{}:{}: mesh instance names model ({}, {}) outside the level", at.file_name(),
                                       at.line(), instance.part, instance.mesh));
}

std::size_t collision_triangle_count(const CollisionData& collision) {
    // A damaged leaf range lists no triangles; the report is informational.
    const auto triangles = collision.triangles();
    return triangles ? triangles->size() : 0;
}

// Dereferences the model's collision data, so the caller must have made sure that it is present.
std::string report_line(const LevelEntity& model, const MeshInstance& instance, bool has_mesh, bool skipped) {
    const Vec3& p = instance.position;
    return fmt::format(
        "coll: invisible wall \"{}\" (map {} obj {}): {} tris, flags {:#x}, has_mesh={}, skipped={} "
        "at [{}, {}, {}]",
        trim_white_space(model.name), instance.part, instance.mesh, collision_triangle_count(*model.collision),
        model.flags, has_mesh, skipped, debug_float(p.x), debug_float(p.y), debug_float(p.z));
}

}  // namespace

std::vector<std::optional<std::uint32_t>> placement_cel_list(const Level& level, const world::CelGraph& graph,
                                                             bool flagged_only) {
    std::vector<std::optional<std::uint32_t>> cels;
    const std::optional<std::size_t> primary = level.primary_part();
    if (!primary || *primary >= level.parts.size()) return cels;
    const std::vector<Placement>& placements = level.parts[*primary].placements;
    for (std::size_t i = 0; i < placements.size(); ++i) {
        const Placement& p = placements[i];
        if (!level.entity_of_placement(*primary, p)) continue;
        if (flagged_only && (p.kind_word & SCENE_MARK) == 0) continue;
        const std::uint8_t kind = p.kind();
        if (kind == KIND_WIRE || kind == KIND_SWITCHED_A || kind == KIND_SWITCHED_B) continue;
        // Rooms are left out because plan_static_world numbers them with a counter of their own.
        if ((p.kind_word & SCENE_MARK_AND_KIND) == UNMARKED_KIND_20 || is_room(p.kind_word)) continue;
        // A placement beyond the graph's list still gets an empty entry; leaving it out would
        // shift every later mesh onto its neighbour's cel.
        cels.push_back(i < graph.placement_cells.size() ? graph.placement_cells[i] : std::nullopt);
    }
    if (!flagged_only) return cels;
    // A second pass, so these entries follow those of all the marked placements instead of being
    // mixed in among them.
    for (const Placement& p : placements)
        if (level.entity_of_placement(*primary, p) && (p.kind_word & SCENE_MARK_AND_KIND) == UNMARKED_KIND_E2 &&
            (p.key_path_word & 0xFFFF) == 0)
            cels.push_back(std::nullopt);
    return cels;
}

StaticWorldPlan plan_static_world(const Level& level, std::span<const MeshInstance> instances,
                                  const world::CelGraph& graph, std::span<const world::CelZone> zones,
                                  bool flagged_only, bool collision_report_on, const HideReader& read_hide,
                                  const ZoneIndex* zone_index) {
    StaticWorldPlan plan;
    const std::vector<std::optional<std::uint32_t>> cels = placement_cel_list(level, graph, flagged_only);
    // Two independent counters: for the sequence room, mesh, room, mesh the rooms take 0 and 1 and
    // the meshes take entries 0 and 1 of the cel list.
    std::size_t next_room = 0, next_cel = 0;
    for (std::size_t i = 0; i < instances.size(); ++i) {
        const MeshInstance& instance = instances[i];
        // Both indices are tested before the model is fetched; the part comes first because the
        // entity list is looked up through it.
        if (instance.part >= level.parts.size() || instance.mesh >= level.parts[instance.part].entities.size())
            broken_instance(instance);
        const LevelEntity& model = level.parts[instance.part].entities[instance.mesh];
        const std::uint8_t kind = instance.kind_byte();
        const bool marked = (instance.kind & SCENE_MARK) != 0;

        // Rooms and other meshes each take their next number here, drawn or not.
        const bool room = is_room(instance.kind);
        std::int32_t room_zone = -1, cel = -1;
        if (room) {
            const std::size_t s = next_room++;
            room_zone = static_cast<std::int32_t>(s);
            cel = signed_index(s < graph.zone_cells.size() ? graph.zone_cells[s] : std::nullopt);
        } else {
            const std::size_t c = next_cel++;
            // Running past the list is no error; the mesh simply keeps cel -1.
            if (c < cels.size() && cels[c]) cel = static_cast<std::int32_t>(*cels[c]);
        }

        const bool has_mesh = mesh_has_geometry(level, EntityRef{instance.part, instance.mesh}).has_value();
        // The skip flag counts here only for marked instances, whatever their kind. Unmarked ones
        // meet it further down, where one kind is exempt.
        const bool skipped = marked && (model.flags & FLAG_SKIP) != 0;
        // GW_COLL lists the colliding meshes this pass leaves undrawn for want
        // of geometry or by the skip flag; a skipped object kind with geometry
        // goes quietly, as the moving objects draw it.
        if (collision_report_on && model.collision && (!has_mesh || skipped)) {
            // With geometry present, the test above can only have passed through `skipped`, so
            // leaving here drops nothing that would have been drawn.
            if (has_mesh && drawn_as_object(kind)) continue;
            plan.collision_report.push_back(report_line(model, instance, has_mesh, skipped));
        }
        if (skipped) continue;
        // Marked instances with the flag are already gone, so this concerns unmarked ones: they
        // are dropped too, unless their kind is 0xE8.
        if ((model.flags & FLAG_SKIP) != 0 && kind != KIND_SHOWN_DESPITE_SKIP) continue;
        if (drawn_as_object(kind)) continue;
        // Kept as the last test because it calls the reader afresh each time, and instances
        // dropped above never pay for that.
        if (read_hide().hides(model.name)) continue;

        Vec3 tint{1.0f, 1.0f, 1.0f};
        if (!marked && (model.flags & FLAG_TINT) != 0) {
            // The colour is sampled at the middle of the model's bounds, moved into the world by
            // the instance's matrix, since the instance's origin may lie away from the mesh.
            const Vec3 at = transform_point(instance.transform, model.bounds_centre);
            const std::optional<world::ZoneColour> colour =
                zone_index ? zone_index->zone_colour_at(at, false) : world::zone_colour_at(zones, at, false);
            // A point in no coloured zone falls back to 255 in each channel.
            tint = world::colour_to_floats(colour.value_or(world::ZoneColour{255, 255, 255}));
        }
        // Rooms have to be excluded by name here, as their kind words carry the mark as well.
        if (marked && !room && (model.flags & FLAG_MARKER) != 0)
            plan.marker_points.push_back(transform_point(instance.transform, model.bounds_centre));
        // Stores the index into `instances`, not the instance, so a plan is only meaningful beside
        // the span it was made from. Draws keep the order of that span.
        plan.draws.push_back({i, tint, room_zone, cel});
    }
    return plan;
}

}  // namespace gw::scene
