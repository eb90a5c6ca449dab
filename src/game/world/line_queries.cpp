// The world's narrow line queries: point location in the cell graph, the
// yes-or-no segment tests of bots and guards, and the nearest hits with and
// without their details.
#include "game/world/world.hpp"

#include <algorithm>
#include <cmath>
#include <shared_mutex>

#include "game/world/front_hits.hpp"

namespace gw::world {

namespace {

// Point location looks at this many overlapping cells at most.
constexpr std::size_t MAX_CELL_CANDIDATES = 64;
// How far above (and, at first, below) a point the sweeps look for a floor or ceiling.
constexpr float LOCATE_REACH = 256.0f;

// Inclusive on all six faces, so a point on a face shared by two boxes is held by both. A NaN
// coordinate fails its comparisons, so no box holds it.
bool box_holds(const CellBox& box, const Vec3& p) {
    return p.x >= box.min.x && p.x <= box.max.x && p.y >= box.min.y && p.y <= box.max.y && p.z >= box.min.z &&
           p.z <= box.max.z;
}

float segment_length(const Vec3& from, const Vec3& to) {
    const Vec3 d = sub(to, from);
    return std::sqrt(dot(d, d));
}

// The nearest front face of a triangle range that lies strictly below
// `limit` (when given), or none.
struct RangeHit {
    float fraction = 0;
    // Index into the mesh's per-triangle arrays (triangles, materials, pass marks), not an offset
    // within the range.
    std::uint64_t triangle = 0;
};
std::optional<RangeHit> nearest_triangle_hit(const CollisionMesh& mesh, std::uint64_t first, std::uint64_t end,
                                             const Vec3& start, const Vec3& d, bool skip_class14,
                                             std::optional<float> limit) {
    std::optional<RangeHit> best;
    front_hits<HitForm::Divide>(mesh.triangles, first, end, start, d, [&](std::uint64_t i, float t) {
        // Tested before the comparison below, so a skipped triangle cannot become the best hit and
        // hide one behind it.
        if (skip_class14 && (mesh.materials[i] & MATERIAL_CLASS_MASK) == 14) return;
        // The caller's limit is the bar until a hit is kept; after that the best of this range is,
        // which already lies below the limit. The comparison is strict, so a tie keeps the earlier
        // triangle: with limit 0.5, hits at 0.5, 0.4 and 0.4 keep the second.
        if (best ? !(t < best->fraction) : (limit && !(t < *limit))) return;
        best = RangeHit{t, i};
    });
    return best;
}

// Works on the winner of a range, so the normal is computed once per kept hit and not for each
// triangle tested.
NearestHit detailed_hit(const CollisionMesh& mesh, const RangeHit& hit, const RayOwner& owner) {
    return NearestHit{hit.fraction, triangle_normal(mesh.triangles[hit.triangle]), mesh.pass_marks[hit.triangle],
                      mesh.materials[hit.triangle], owner};
}

// A static mesh through the grid's walk, or its candidates when the grid
// cannot serve the segment.
template <class Test>
bool static_blocks(const CollisionMesh& mesh, const Vec3& start, const Vec3& end, const Test& test) {
    switch (WorldGrid::any_hit(mesh, start, end, test)) {
        case WorldGrid::AnyHit::Hit: return true;
        case WorldGrid::AnyHit::None: return false;
        case WorldGrid::AnyHit::Unusable: break;
    }
    // `test` takes a node index and says whether that node blocks. The first one that does ends
    // the loop, so the answer tells that something blocks, not what is nearest.
    NodeCandidates nodes = WorldGrid::candidates(mesh, start, end);
    while (const std::optional<std::uint32_t> n = nodes.next())
        if (test(*n)) return true;
    return false;
}

}  // namespace

// Gathers the cells whose boxes hold the point, then settles overlaps by sweeping straight up and
// down in each: the cell whose sweep meets a surface at the shortest distance wins. Without a
// graph, or when no box holds the point, `cell` stays empty.
CellLookup World::cell_at(const Vec3& p) const {
    CellLookup found;
    if (!cell_graph_) return found;
    const WorldCellGraph& graph = *cell_graph_;
    // The bins merely narrow the search; the cell's own box decides. The result turns false once
    // the 64th candidate is in.
    graph.locate_bins.for_each_near(p, [&](std::uint32_t c) {
        if (box_holds(graph.cell_boxes[c], p)) found.candidates.push_back(c);
        return found.candidates.size() < MAX_CELL_CANDIDATES;
    });
    if (found.candidates.empty()) return found;
    // A lone candidate is taken without a sweep, even if it has no surface near the point.
    if (found.candidates.size() == 1) {
        found.cell = found.candidates.front();
        return found;
    }
    // Shrinks to the best distance so far, so later cells sweep no farther than could still win.
    // If the first cell finds a floor 3 below, the next one looks 3 up and at most 3 down.
    float reach = LOCATE_REACH;
    std::optional<std::pair<std::uint64_t, float>> best;
    for (const std::uint64_t c : found.candidates) {
        const Vec3 above{p.x, p.y + reach, p.z};
        const std::optional<SurfaceHit> up = segment_sweep_cell(c, p, above);
        std::optional<float> up_distance;
        // Sweeps answer with fractions of their own segment. Up and down segments differ in
        // length, so the fractions must become distances before they can be compared.
        if (up) up_distance = up->fraction * segment_length(p, above);
        // A ceiling found at 10 cuts the downward sweep to 10, since a floor farther away could
        // not be the nearer of the two.
        const Vec3 below{p.x, p.y - (up_distance ? *up_distance : reach), p.z};
        const std::optional<SurfaceHit> down = segment_sweep_cell(c, p, below);
        std::optional<float> distance = up_distance;
        if (down) {
            const float down_distance = down->fraction * segment_length(p, below);
            if (!distance || down_distance < *distance) distance = down_distance;
        }
        if (!distance) continue;
        // Strict, so cells at equal distance leave the choice with the earlier candidate.
        if (!best || *distance < best->second) best = {c, *distance};
        reach = best->second;
    }
    // When no sweep met a surface, the first candidate stands in, so a point inside some box still
    // gets a cell.
    found.cell = best ? best->first : found.candidates.front();
    return found;
}

// Follows a moving point from cell to cell. A portal of the previous cell crossed by the step
// decides first, then the previous cell's box, and the full lookup at `locate` is the last resort.
std::optional<std::uint64_t> World::track_cell(std::optional<std::uint64_t> previous, const Vec3& old_point,
                                               const Vec3& new_point, const Vec3& locate) const {
    if (previous && cell_graph_) {
        const Vec3 d = sub(new_point, old_point);
        for (const Portal& portal : cell_graph_->portals) {
            std::uint64_t other = 0;
            if (portal.cell_a == *previous)
                other = portal.cell_b;
            else if (portal.cell_b == *previous)
                other = portal.cell_a;
            else
                continue;
            // A portal is two triangles, and crossing either one counts. If the step crosses
            // several portals of the previous cell, the first in the list decides.
            if (segment_crosses_triangle_loose(d, old_point, portal.triangles[0]) ||
                segment_crosses_triangle_loose(d, old_point, portal.triangles[1]))
                return other;
        }
        // Must come after the portals: cell boxes can overlap, so a point that has just passed a
        // portal may still lie in the old box. The size check keeps a stale cell number from
        // indexing past the boxes.
        if (*previous < cell_graph_->cell_boxes.size() && box_holds(cell_graph_->cell_boxes[*previous], new_point))
            return previous;
    }
    return cell_of_point(locate);
}

// Looks at this one mesh and takes no lock, so a caller passing the moving mesh has to hold the
// world's dynamic lock itself.
bool CollisionMesh::segment_blocked(const CollisionMesh& mesh, const Vec3& start, const Vec3& end) {
    return static_blocks(mesh, start, end, node_hit_any_plain(mesh, start, sub(end, start)));
}

bool World::segment_blocked(const Vec3& start, const Vec3& end, bool skip_pass, bool skip_class16) const noexcept {
    const Vec3 d = sub(end, start);
    // The fixed meshes come first and need no lock, so a segment they block does not wait for the
    // moving objects.
    for (const CollisionMesh* mesh : {&static_mesh, &second_mesh})
        if (static_blocks(*mesh, start, end, node_hit_any_options(*mesh, start, d, skip_pass, skip_class16)))
            return true;
    std::shared_lock lock(dynamic_lock_);
    const CollisionMesh& moving = dynamic_.mesh;
    // The three arrays run parallel by object index. Stopping at the shortest means a node without
    // a motion or exclusion record is not tested.
    const std::size_t count = std::min({moving.nodes.size(), dynamic_.motions.size(), dynamic_.exclusion.size()});
    for (std::size_t i = 0; i < count; ++i) {
        if ((dynamic_.motions[i].key & KEY_RAYS_IGNORE) != 0) continue;
        const Node& node = moving.nodes[i];
        // A cheap rejection that spares the triangle tests for objects the segment does not come
        // near.
        if (!segment_enters_grown_box(start, d, node.min, node.max)) continue;
        if (node_triangles_hit(moving, node.first, node.end, start, d, skip_pass, skip_class16).hit) return true;
    }
    return false;
}

bool World::sight_clear(const Vec3& start, const Vec3& end, std::span<const std::uint32_t> skip_models) const noexcept {
    // segment_blocked locks dynamic_lock_ itself, so this call has to stay ahead of the lock
    // below: one thread must not lock the same shared_mutex twice.
    if (skip_models.empty()) return !segment_blocked(start, end, true, false);
    std::shared_lock lock(dynamic_lock_);
    std::vector<std::uint32_t> skipped;
    // Node i of the moving mesh belongs to object i, so an object's index serves directly as the
    // node number in the skip list. The list comes out ascending.
    const std::size_t count = std::min(dynamic_.objects.size(), dynamic_.mesh.nodes.size());
    for (std::size_t i = 0; i < count; ++i)
        if (object_listed(skip_models, dynamic_.objects[i])) skipped.push_back(static_cast<std::uint32_t>(i));
    const Vec3 d = sub(end, start);
    // The static meshes have no skipped nodes; only the moving one uses the list.
    if (static_blocks(static_mesh, start, end, node_hit_any_unlisted(static_mesh, start, d, {}, false))) return false;
    if (static_blocks(second_mesh, start, end, node_hit_any_unlisted(second_mesh, start, d, {}, false))) return false;
    return !static_blocks(dynamic_.mesh, start, end, node_hit_any_unlisted(dynamic_.mesh, start, d, skipped, true));
}

std::optional<float> World::first_hit_from_cell(std::optional<std::uint64_t> start_cell, const Vec3& start,
                                                const Vec3& end) const noexcept {
    // Without a start cell or a graph there are no portals to follow, and the whole world is cast
    // against instead.
    if (!start_cell || !cell_graph_) return cast_ray(start, end, false, false, false).nearest;
    const Vec3 d = sub(end, start);
    std::optional<float> nearest;
    // Shared by the static and the moving pass, so the result is the smallest fraction over both.
    auto keep = [&](float t) {
        if (!nearest || t < *nearest) nearest = t;
    };
    // Has a value here: cell_nodes gives nullopt just when there is no graph, which was ruled out
    // above.
    const std::optional<std::vector<std::uint32_t>> nodes =
        cell_nodes(*start_cell, [&](const Portal& portal) { return portal_crossed(start, end, portal); });
    for (const std::uint32_t n : *nodes) {
        const Node& node = static_mesh.nodes[n];
        front_hits<HitForm::Divide>(static_mesh.triangles, node.first, node.end, start, d,
                                    [&](std::uint64_t i, float t) {
                                        const std::uint8_t surface = static_mesh.materials[i] & MATERIAL_CLASS_MASK;
                                        // Static surfaces of classes 13 and 14 let the segment
                                        // through. The moving pass below has no such filter and
                                        // keeps a hit of whatever class.
                                        if (surface != 13 && surface != 14) keep(t);
                                    });
    }
    std::shared_lock lock(dynamic_lock_);
    const CollisionMesh& moving = dynamic_.mesh;
    Vec3 box_min = start, box_max = start;
    widen_box(box_min, box_max, end);
    NodesInBox boxed = nodes_in_box(moving, box_min, box_max);
    while (const std::optional<std::uint32_t> n = boxed.next()) {
        const Node& node = moving.nodes[*n];
        // The block walk can return nodes whose own box misses the segment's box, so each is
        // checked again before its triangles are tested.
        if (!boxes_overlap(box_min, box_max, node.min, node.max)) continue;
        front_hits<HitForm::Divide>(moving.triangles, node.first, node.end, start, d,
                                    [&](std::uint64_t, float t) { keep(t); });
    }
    return nearest;
}

std::optional<float> World::first_solid_hit(const Vec3& start, const Vec3& end) const noexcept {
    constexpr std::uint64_t KEY_SOLID_PASS = std::uint64_t{1} << 45;
    // Bits 4, 5 and 12; any one of them in an object's exclusion word is enough for the test
    // below.
    constexpr std::uint32_t BROKEN_EXCLUSION = 0x1030;
    const Vec3 d = sub(end, start);
    std::optional<float> nearest;
    auto scan = [&](const CollisionMesh& mesh, const Node& node) {
        front_hits<HitForm::Divide>(mesh.triangles, node.first, node.end, start, d, [&](std::uint64_t i, float t) {
            const std::uint8_t material = mesh.materials[i];
            const std::uint8_t surface = material & MATERIAL_CLASS_MASK;
            // Filtered before the comparison, so a surface that does not count as solid cannot
            // hide a solid one behind it.
            if ((material & MATERIAL_PASS_THROUGH) != 0 || surface == 13 || surface == 14 || surface == 16) return;
            if (!nearest || t < *nearest) nearest = t;
        });
    };
    NodeCandidates statics = WorldGrid::candidates(static_mesh, start, end);
    while (const std::optional<std::uint32_t> n = statics.next()) scan(static_mesh, static_mesh.nodes[*n]);
    std::shared_lock lock(dynamic_lock_);
    const CollisionMesh& moving = dynamic_.mesh;
    NodeCandidates movers = WorldGrid::candidates(moving, start, end);
    while (const std::optional<std::uint32_t> n = movers.next()) {
        // A node without an object record is scanned unconditionally. A missing exclusion word
        // reads as 0, so the rays-ignore bit alone does not exclude an object.
        if (*n < dynamic_.objects.size()) {
            const std::uint64_t key = dynamic_.objects[*n].key;
            const std::uint32_t exclusion = *n < dynamic_.exclusion.size() ? dynamic_.exclusion[*n] : 0;
            if ((key & KEY_SOLID_PASS) != 0) continue;
            if ((key & KEY_RAYS_IGNORE) != 0 && (exclusion & BROKEN_EXCLUSION) != 0) continue;
        }
        scan(moving, moving.nodes[*n]);
    }
    return nearest;
}

bool World::objects_clear(const Vec3& start, const Vec3& end) const noexcept {
    std::shared_lock lock(dynamic_lock_);
    const CollisionMesh& moving = dynamic_.mesh;
    // The fixed meshes take no part: a wall between the two points does not change the answer.
    return !static_blocks(moving, start, end, node_hit_any_rayable(moving, start, sub(end, start), dynamic_.motions));
}

namespace {

// The nearest hit so far over the three meshes, in the order they are tested.
struct BestHit {
    std::optional<NearestHit> hit;
    // The static node behind `hit`, empty when the second mesh or a moving object is nearest.
    // nearest_over uses it to name the cell.
    std::optional<std::uint32_t> static_node;

    // Handed to the next range as its bar, so a later node must be strictly nearer to replace the
    // hit. At equal fractions the mesh tested first wins.
    std::optional<float> limit() const {
        if (!hit) return std::nullopt;
        return hit->fraction;
    }
    void test(const CollisionMesh& mesh, const Node& node, const Vec3& start, const Vec3& d, bool skip_class14,
              std::optional<std::uint32_t> static_number, const RayOwner& owner) {
        const std::optional<RangeHit> found =
            nearest_triangle_hit(mesh, node.first, node.end, start, d, skip_class14, limit());
        if (!found) return;
        hit = detailed_hit(mesh, *found, owner);
        // Replaced together with `hit`, even by nullopt; otherwise a nearer hit on a moving object
        // would keep the cell of the static node it displaced.
        static_node = static_number;
    }
};

// The nearest hit over the static nodes that `static_nodes` visits, the
// second mesh's candidates and the moving objects the segment comes near.
template <class StaticNodes>
std::optional<NearestHit> nearest_over(const World& world, const WorldDynamic& dynamic, const Vec3& start,
                                       const Vec3& end, bool skip_class14, StaticNodes&& static_nodes) {
    // Takes no lock itself: callers hold the dynamic lock for the whole call, because `dynamic` is
    // read throughout the last loop.
    const Vec3 d = sub(end, start);
    BestHit best;
    static_nodes([&](std::uint32_t n) {
        best.test(world.static_mesh, world.static_mesh.nodes[n], start, d, skip_class14, n, RayOwner::in_world());
    });
    NodeCandidates seconds = WorldGrid::candidates(world.second_mesh, start, end);
    while (const std::optional<std::uint32_t> n = seconds.next())
        best.test(world.second_mesh, world.second_mesh.nodes[*n], start, d, skip_class14, std::nullopt,
                  RayOwner::in_world());
    const CollisionMesh& moving = dynamic.mesh;
    for (std::size_t o = 0; o < moving.nodes.size(); ++o) {
        const Node& node = moving.nodes[o];
        if (!segment_enters_grown_box(start, d, node.min, node.max)) continue;
        // An object without a motion record is still tested, but its hit is credited to the world.
        const RayOwner owner = o < dynamic.motions.size()
                                   ? RayOwner::of_object({dynamic.motions[o].key, dynamic.motions[o].transform})
                                   : RayOwner::in_world();
        best.test(moving, node, start, d, skip_class14, std::nullopt, owner);
    }
    // Looked up once for the final winner, not for each static hit that was later beaten.
    if (best.hit && best.static_node) best.hit->owner.cell = world.cell_of_node(*best.static_node);
    return best.hit;
}

}  // namespace

std::optional<NearestHit> World::nearest_hit(const Vec3& start, const Vec3& end, bool skip_class14) const noexcept {
    std::shared_lock lock(dynamic_lock_);
    return nearest_over(*this, dynamic_, start, end, skip_class14, [&](auto&& visit) {
        NodeCandidates statics = WorldGrid::candidates(static_mesh, start, end);
        while (const std::optional<std::uint32_t> n = statics.next()) visit(*n);
    });
}

std::optional<NearestHit> World::nearest_hit_from_cell(std::optional<std::uint64_t> start_cell, const Vec3& start,
                                                       const Vec3& end) const noexcept {
    // This fallback locks for itself, so it has to return before the lock further down is taken.
    if (!start_cell || !cell_graph_ || *start_cell >= cell_graph_->cell_boxes.size())
        return nearest_hit(start, end, false);
    const std::optional<std::vector<std::uint32_t>> nodes =
        cell_nodes(*start_cell, [&](const Portal& portal) { return portal_crossed(start, end, portal); });
    // A node whose box, grown by 0.001, the segment misses holds no hit: the
    // grid's candidates pass such nodes over by the same test.
    const SegmentSlab slab(start, sub(end, start));
    std::shared_lock lock(dynamic_lock_);
    return nearest_over(*this, dynamic_, start, end, false, [&](auto&& visit) {
        for (const std::uint32_t n : *nodes)
            if (slab.overlaps(static_mesh.nodes[n].min, static_mesh.nodes[n].max)) visit(n);
    });
}

std::optional<float> World::object_hit(std::uint64_t key, const Vec3& start, const Vec3& end) const noexcept {
    std::shared_lock lock(dynamic_lock_);
    const CollisionMesh& moving = dynamic_.mesh;
    const auto found = std::find_if(dynamic_.objects.begin(), dynamic_.objects.end(),
                                    [&](const WorldObject& o) { return o.key == key; });
    const auto index = static_cast<std::size_t>(found - dynamic_.objects.begin());
    // Object and node share one index, so a key that is unknown, or whose object has no node,
    // gives no hit.
    if (found == dynamic_.objects.end() || index >= moving.nodes.size()) return std::nullopt;
    const Node& node = moving.nodes[index];
    const Vec3 d = sub(end, start);
    std::optional<float> nearest;
    // Tests the object's triangles directly, with no box test and no material filter, so a front
    // face of whatever class counts.
    for (std::uint64_t i = node.first; i < node.end; ++i)
        if (const std::optional<float> t = triangle_front_hit(start, d, moving.triangles[i]))
            if (!nearest || *t < *nearest) nearest = t;
    return nearest;
}

std::optional<Mat4> World::object_transform(std::uint64_t key) const noexcept {
    std::shared_lock lock(dynamic_lock_);
    const auto found = dynamic_.last_transforms.find(key);
    if (found == dynamic_.last_transforms.end()) return std::nullopt;
    // Returned as a copy, which stays valid after the lock is released.
    return found->second;
}

}  // namespace gw::world
