// World::segment_clear and its relatives: the yes-or-no segment test with the
// flag words of its callers, the nearest blocking fraction under the same
// filters, the portal reach test and the model material lookup.
#include "game/world/world.hpp"

#include <algorithm>
#include <shared_mutex>

#include "game/world/cell_walk.hpp"
#include "game/world/front_hits.hpp"

namespace gw::world {

namespace {

constexpr std::uint32_t QUERY_NOT_STATIC = 0x20;  // never blocks a segment, whatever the flags

// The filters of one flag word: which triangles and which whole objects a
// segment passes without testing them.
struct SegmentFilter {
    explicit SegmentFilter(std::uint32_t flag_word) : flags(flag_word) {
        exclusion_mask = QUERY_NOT_STATIC;
        if ((flags & segment_flag::SKIP_EXCLUSION_10) != 0) exclusion_mask |= 0x10;
        if ((flags & segment_flag::SKIP_PASSABLE) != 0) exclusion_mask |= OBJECT_PASS_THROUGH;
        if ((flags & segment_flag::SKIP_SECOND_MESH) != 0) exclusion_mask |= OBJECT_SECOND_MESH;
    }

    // `static_part`: the triangle is in static_mesh or second_mesh, whose pass
    // marks count under SKIP_PASSABLE (the dynamic mesh's do not).
    bool skips_triangle(const CollisionMesh& mesh, std::uint64_t i, bool static_part) const {
        const std::uint8_t material = mesh.materials[i];
        const std::uint8_t surface = material & MATERIAL_CLASS_MASK;
        if ((flags & segment_flag::SKIP_PASSABLE) != 0 && (material >= 64 || (static_part && mesh.pass_marks[i] != 0)))
            return true;
        if ((flags & segment_flag::SKIP_PASS_BIT) != 0 && (material & MATERIAL_PASS_THROUGH) != 0) return true;
        if ((flags & segment_flag::SKIP_CLASS_16) != 0 && surface == 16) return true;
        if ((flags & segment_flag::SKIP_CLASS_13_14) != 0 && (surface == 13 || surface == 14)) return true;
        return false;
    }

    // Rigid bodies (key bit 43) take part whatever their flag word; objects
    // without an entry have no query bits.
    static std::uint32_t query_bits(const WorldDynamic& dynamic, std::size_t i) {
        if (i >= dynamic.objects.size() || (dynamic.objects[i].key & KEY_NO_EXCLUSION) != 0) return 0;
        std::uint32_t bits = i < dynamic.exclusion.size() ? dynamic.exclusion[i] : 0;
        if ((dynamic.objects[i].key & KEY_EXCLUSION_10) != 0) bits |= 0x10;
        return bits;
    }

    bool skips_object(const WorldDynamic& dynamic, std::size_t i) const {
        return (query_bits(dynamic, i) & exclusion_mask) != 0;
    }

    std::uint32_t flags;
    std::uint32_t exclusion_mask;
};

// Runs `found(t)` for each triangle of the node that passes the filters and
// that the segment meets from the front (the ray cast's arithmetic, dividing
// by the determinant), in index order; stops and returns true as soon as
// `found` does. Filtering the hits gives what filtering first would: the
// filters do not depend on the segment.
template <class Found>
bool scan_node(const CollisionMesh& mesh, const Node& node, bool static_part, const SegmentFilter& filter,
               const Vec3& start, const Vec3& d, Found&& found) {
    return front_hits_until<HitForm::Divide>(
        mesh.triangles, node.first, node.end, start, d,
        [&](std::uint64_t i, float t) { return !filter.skips_triangle(mesh, i, static_part) && found(t); });
}

// The grid's candidate nodes of a static mesh; true when `found` ended the search.
template <class Found>
bool scan_static_candidates(const CollisionMesh& mesh, const SegmentFilter& filter, const Vec3& start, const Vec3& end,
                            Found&& found) {
    const Vec3 d = sub(end, start);
    NodeCandidates nodes = WorldGrid::candidates(mesh, start, end);
    while (const std::optional<std::uint32_t> n = nodes.next())
        if (scan_node(mesh, mesh.nodes[*n], true, filter, start, d, found)) return true;
    return false;
}

// Whether a triangle of a static mesh blocks the segment. The grid's walk
// visits the candidate nodes from the start point on, so a blocked segment
// usually ends early; the nodes it can visit are the candidates' nodes.
bool static_mesh_blocks(const CollisionMesh& mesh, const SegmentFilter& filter, const Vec3& start, const Vec3& end) {
    const Vec3 d = sub(end, start);
    auto blocks = [](float) { return true; };
    auto node_blocks = [&](std::uint32_t n) { return scan_node(mesh, mesh.nodes[n], true, filter, start, d, blocks); };
    switch (WorldGrid::any_hit(mesh, start, end, node_blocks)) {
        case WorldGrid::AnyHit::Hit: return true;
        case WorldGrid::AnyHit::None: return false;
        case WorldGrid::AnyHit::Unusable: break;
    }
    return scan_static_candidates(mesh, filter, start, end, blocks);
}

// The second mesh (unless the flags leave it out), then the dynamic mesh's
// candidates, each object decided whole first; `skip_node(i)` passes over
// dynamic node i as well. True when `found` ended the search.
template <bool StopAtFirst, class SkipNode, class Found>
bool scan_second_and_dynamic(const World& world, const WorldDynamic& dynamic, const SegmentFilter& filter,
                             const Vec3& start, const Vec3& end, SkipNode&& skip_node, Found&& found) {
    if ((filter.flags & segment_flag::SKIP_SECOND_MESH) == 0) {
        // A yes-or-no caller can stop at the first node that blocks.
        if constexpr (StopAtFirst) {
            if (static_mesh_blocks(world.second_mesh, filter, start, end)) return true;
        } else if (scan_static_candidates(world.second_mesh, filter, start, end, found)) {
            return true;
        }
    }
    const Vec3 d = sub(end, start);
    const CollisionMesh& moving = dynamic.mesh;
    NodeCandidates nodes = WorldGrid::candidates(moving, start, end);
    while (const std::optional<std::uint32_t> n = nodes.next()) {
        if (skip_node(*n) || filter.skips_object(dynamic, *n)) continue;
        if (scan_node(moving, moving.nodes[*n], false, filter, start, d, found)) return true;
    }
    return false;
}

// The three meshes in their order under one filter. With StopAtFirst,
// `found` must end the search at its first call.
template <bool StopAtFirst, class SkipNode, class Found>
bool scan_meshes(const World& world, const WorldDynamic& dynamic, const SegmentFilter& filter, const Vec3& start,
                 const Vec3& end, SkipNode&& skip_node, Found&& found) {
    if constexpr (StopAtFirst) {
        if (static_mesh_blocks(world.static_mesh, filter, start, end)) return true;
    } else if (scan_static_candidates(world.static_mesh, filter, start, end, found)) {
        return true;
    }
    return scan_second_and_dynamic<StopAtFirst>(world, dynamic, filter, start, end, skip_node, found);
}

}  // namespace

bool World::segment_clear(const Vec3& start, const Vec3& end, std::uint32_t flags,
                          std::span<const std::uint32_t> skip_models, bool skip_broken) const noexcept {
    std::shared_lock lock(dynamic_lock_);
    const WorldDynamic& dynamic = dynamic_;
    // Only a caller with a skip list pays for the set (nearly none has one).
    std::vector<std::uint8_t> skipped;
    if (!skip_models.empty()) {
        skipped.assign(dynamic.mesh.nodes.size(), 0);
        const std::size_t count = std::min(skipped.size(), dynamic.objects.size());
        for (std::size_t i = 0; i < count; ++i)
            if (object_listed(skip_models, dynamic.objects[i])) skipped[i] = 1;
    }
    auto skip_node = [&](std::uint32_t n) {
        if (!skipped.empty() && skipped[n] != 0) return true;
        return skip_broken && n < dynamic.motions.size() && (dynamic.motions[n].key & KEY_RAYS_IGNORE) != 0;
    };
    const bool blocked =
        scan_meshes<true>(*this, dynamic, SegmentFilter(flags), start, end, skip_node, [](float) { return true; });
    return !blocked;
}

bool World::segment_clear_simple(const Vec3& start, const Vec3& end, std::uint32_t flags) const noexcept {
    return segment_clear(start, end, flags, {}, false);
}

std::optional<float> World::first_hit_filtered(const Vec3& start, const Vec3& end, std::uint32_t flags) const noexcept {
    std::shared_lock lock(dynamic_lock_);
    std::optional<float> nearest;
    scan_meshes<false>(
        *this, dynamic_, SegmentFilter(flags), start, end, [](std::uint32_t) { return false; },
        [&](float t) {
            if (!nearest || t < *nearest) nearest = t;
            return false;
        });
    return nearest;
}

bool World::segment_clear_from_cell(std::optional<std::uint64_t> start_cell, const Vec3& start, const Vec3& end,
                                    std::uint32_t flags) const noexcept {
    if (!start_cell || !cell_graph_) return segment_clear(start, end, flags, {}, false);
    std::shared_lock lock(dynamic_lock_);
    const SegmentFilter filter(flags);
    auto blocks = [](float) { return true; };
    const Vec3 d = sub(end, start);
    const std::vector<std::uint32_t> nodes =
        reached_static_nodes(*cell_graph_, static_mesh.nodes.size(), *start_cell,
                             [&](const Portal& portal) { return portal_crossed(start, end, portal); });
    for (const std::uint32_t n : nodes)
        if (scan_node(static_mesh, static_mesh.nodes[n], true, filter, start, d, blocks)) return false;
    return !scan_second_and_dynamic<true>(
        *this, dynamic_, filter, start, end, [](std::uint32_t) { return false; }, blocks);
}

std::uint8_t World::portal_reachable(std::uint64_t start_cell, const Vec3& start, const Vec3& end,
                                     std::uint64_t target) const {
    if (!cell_graph_) return 2;
    const std::vector<std::uint64_t> cells = reached_cells(
        *cell_graph_, start_cell, [&](const Portal& portal) { return portal_crossed(start, end, portal); });
    return std::find(cells.begin(), cells.end(), target) != cells.end() ? 1 : 0;
}

std::optional<std::span<const std::uint8_t>> World::materials_of(std::uint32_t model) const {
    const auto found = model_materials.find(model);
    if (found == model_materials.end()) return std::nullopt;
    return std::span<const std::uint8_t>(found->second);
}

}  // namespace gw::world
