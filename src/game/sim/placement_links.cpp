/*
 * Turns the level's placements into the lists the simulation works with and attaches cells to many
 * of them. build_placement_links fills one PlacementLinks record: probes, blocks and doors get the
 * single cell of their centre, while two kinds of sphere get the longer list that sphere_cels
 * gathers through the portals. special_animations shares no data with it and resolves script ids
 * to movement tracks. No state is kept between calls.
 */
#include "game/sim/placement_links.hpp"

#include <utility>

#include "game/anim/anim_set.hpp"
#include "game/world/cel_queries.hpp"
#include "game/world/world.hpp"

namespace gw::sim {
namespace {

// The cels a sphere reaches, starting from the cell that holds its centre.
std::vector<std::uint64_t> sphere_cels(const world::CelGraph& graph,
                                       std::span<const std::vector<std::uint32_t>> cel_portals,
                                       const world::World& world, const Vec3& centre, float radius) {
    const std::optional<std::uint64_t> start = world.cell_of_point(centre);
    // The search through the portals needs a start cell, so a sphere whose centre has none yields
    // an empty list, even where its rim reaches into a cell.
    if (!start) return {};
    return world::cels_touching_sphere(graph, cel_portals, *start, centre, radius);
}

}  // namespace

PlacementLinks build_placement_links(const Level& level, std::uint32_t difficulty, const world::CelGraph& graph,
                                     const world::World& world, std::span<const objects::Door> doors) {
    PlacementLinks out;

    std::vector<objects::WorldSphereA> probes = objects::build_world_spheres_a(level);
    out.ray_probes.reserve(probes.size());
    for (objects::WorldSphereA& sphere : probes) {
        // The sphere moves into the probe first, so the lookup below must read the centre from
        // `probe`. A probe without a cell is still kept, with `cell` unset.
        RayProbe probe{std::move(sphere), std::nullopt};
        // Cell numbers come from the level's cel list, far below 2^32.
        if (const std::optional<std::uint64_t> cell = world.cell_of_point(probe.sphere.centre))
            probe.cell = static_cast<std::uint32_t>(*cell);
        out.ray_probes.push_back(std::move(probe));
    }

    out.objects = objects::build_world_blocks(level);
    out.second_index = objects::build_world_spheres_d(level);
    out.hurt_zones = objects::build_hurt_zones(level);
    // Only a hit is written: a block whose centre has no cell keeps the `cell` that
    // build_world_blocks gave it.
    for (objects::WorldBlock& block : out.objects)
        if (const std::optional<std::uint64_t> cell = world.cell_of_point(block.centre))
            block.cell = static_cast<std::uint32_t>(*cell);

    // Depends on the graph alone, so one copy serves both the link loop and the effect loop.
    const std::vector<std::vector<std::uint32_t>> cel_portals = world::cel_portal_lists(graph);
    std::vector<objects::WorldSphereB> links = objects::build_world_spheres_b(level);
    out.portal_links.reserve(links.size());
    for (objects::WorldSphereB& sphere : links) {
        // Must come before the push, which moves the sphere away.
        std::vector<std::uint64_t> cels = sphere_cels(graph, cel_portals, world, sphere.centre, sphere.radius);
        out.portal_links.push_back({std::move(sphere), std::move(cels)});
    }

    std::vector<objects::WorldSphereC> effects = objects::build_world_spheres_c(level, difficulty);
    out.effects.reserve(effects.size());
    for (objects::WorldSphereC& sphere : effects) {
        std::vector<std::uint64_t> cels = sphere_cels(graph, cel_portals, world, sphere.centre, sphere.radius);
        out.effects.push_back({std::move(sphere), std::move(cels)});
    }

    // Sized once both lists are full: byte i belongs to effect i or link i, so a later change to
    // either list's length must be made in its byte list too.
    out.effect_bytes.assign(out.effects.size(), 0);
    out.link_bytes.assign(out.portal_links.size(), 0);

    out.door_cels.reserve(doors.size());
    // A door without a cell adds an empty entry, which keeps door_cels[i] matched to doors[i].
    for (const objects::Door& door : doors) out.door_cels.push_back(world.cell_of_point(door.sph_pos));
    return out;
}

std::map<std::uint32_t, MovementTracks> special_animations(const world::SequenceTables& scripts,
                                                           const world::AnimationTable& anim_ids) {
    std::map<std::uint32_t, MovementTracks> out;
    for (const std::uint32_t id : SPECIAL_ANIMATION_SCRIPTS) {
        const auto script = scripts.find(id);
        if (script == scripts.end()) continue;
        // Entries are tried in order until one resolves. Given kind 1, then kind 0 with values[2]
        // = 7, then kind 0 with values[2] = 9, the first is passed over, the second looks up
        // SEQUENCE_ID_BASE + 7, and the third is reached only if that id is unknown.
        for (const SequenceRecord& entry : script->second.records) {
            // A non-zero kind byte flags an entry that plays no animation. An
            // entry with fewer than three values names none either; the
            // executable's tables hold no such entry, a made-up table may.
            if (entry.kind != 0 || entry.values.size() < 3) continue;
            const auto anim = anim_ids.find(anim::SEQUENCE_ID_BASE + entry.values[2]);
            if (anim == anim_ids.end()) continue;
            out.insert_or_assign(id, MovementTracks::from_level(anim->second));
            break;
        }
    }
    return out;
}

PlacementLinks::PlacementLinks() = default;
PlacementLinks::PlacementLinks(const PlacementLinks&) = default;
PlacementLinks& PlacementLinks::operator=(const PlacementLinks&) = default;
PlacementLinks::PlacementLinks(PlacementLinks&&) noexcept = default;
PlacementLinks& PlacementLinks::operator=(PlacementLinks&&) noexcept = default;
PlacementLinks::~PlacementLinks() = default;

}  // namespace gw::sim
