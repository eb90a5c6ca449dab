// The segment sweeps: the nearest front face along a segment over the whole
// world, over the cells a body's segment reaches, and over one cell; and the
// distance from a point to the surfaces of a cell.
#include "game/world/world.hpp"

#include <cmath>
#include <cstdlib>
#include <shared_mutex>

#include "game/world/cell_walk.hpp"
#include "game/world/front_hits.hpp"

namespace gw::world {

namespace {

// The nearest hit so far. The normal is formed once, for the final winner:
// the same value as forming it at each replacement.
struct Nearest {
    const Triangle* triangle = nullptr;
    float fraction = 0;
    std::uint8_t material = 0;

    // Triangle i met at t; on an equal fraction the triangle met first stays.
    void offer(const CollisionMesh& mesh, std::uint64_t i, float t) {
        if (triangle != nullptr && !(t < fraction)) return;
        triangle = &mesh.triangles[i];
        fraction = t;
        material = mesh.materials[i];
    }
    // The sweeps' test (multiplying by the determinant's reciprocal) over
    // triangles first .. end - 1 of the mesh that `keep` lets through.
    template <class Keep>
    void test(const CollisionMesh& mesh, std::uint64_t first, std::uint64_t end, const Vec3& start, const Vec3& d,
              Keep&& keep) {
        front_hits<HitForm::Reciprocal>(mesh.triangles, first, end, start, d, [&](std::uint64_t i, float t) {
            if (keep(i)) offer(mesh, i, t);
        });
    }
    std::optional<SweepHit> sweep_hit() const {
        if (triangle == nullptr) return std::nullopt;
        return SweepHit{fraction, triangle_normal(*triangle), material};
    }
    std::optional<SurfaceHit> surface_hit() const {
        if (triangle == nullptr) return std::nullopt;
        return SurfaceHit{fraction, triangle_normal(*triangle)};
    }
};

const Node& static_node(const CollisionMesh& mesh, std::uint32_t n) {
    // Cell lists are built from this mesh; a node outside it is a broken world.
    if (n >= mesh.nodes.size()) std::abort();
    return mesh.nodes[n];
}

inline float larger_magnitude(float m, float v) {
    const float a = std::fabs(v);
    return a > m ? a : m;
}

}  // namespace

std::optional<SweepHit> World::segment_sweep(const Vec3& start, const Vec3& end, bool skip_class_14,
                                             bool skip_pass_through) const noexcept {
    std::shared_lock lock(dynamic_lock_);
    const Vec3 d = sub(end, start);
    Nearest nearest;
    for (const CollisionMesh* mesh : {&static_mesh, &second_mesh, &dynamic_.mesh}) {
        NodeCandidates nodes = WorldGrid::candidates(*mesh, start, end);
        while (const std::optional<std::uint32_t> n = nodes.next()) {
            const Node& node = mesh->nodes[*n];
            nearest.test(*mesh, node.first, node.end, start, d, [&](std::uint64_t i) {
                const std::uint8_t material = mesh->materials[i];
                return !(skip_pass_through && (mesh->pass_marks[i] != 0 || (material & MATERIAL_PASS_THROUGH) != 0)) &&
                       !(skip_class_14 && (material & MATERIAL_CLASS_MASK) == 14);
            });
        }
    }
    return nearest.sweep_hit();
}

std::optional<SweepHit> World::segment_sweep_simple(const Vec3& start, const Vec3& end) const noexcept {
    return segment_sweep(start, end, false, true);
}

std::optional<SurfaceHit> World::capsule_sweep_simple(const Vec3& start, const Vec3& end) const noexcept {
    const std::optional<SweepHit> hit = segment_sweep_simple(start, end);
    if (!hit) return std::nullopt;
    return SurfaceHit{hit->fraction, hit->normal};
}

std::optional<SweepHit> World::segment_sweep_all(const Vec3& start, const Vec3& end,
                                                 bool skip_class_14) const noexcept {
    return segment_sweep(start, end, skip_class_14, false);
}

std::optional<SurfaceHit> World::segment_sweep_near(std::optional<std::uint64_t> cell, const Vec3& start,
                                                    const Vec3& end) const noexcept {
    if (!cell || !cell_graph_) {
        const std::optional<SweepHit> hit = segment_sweep(start, end, true, false);
        if (!hit) return std::nullopt;
        return SurfaceHit{hit->fraction, hit->normal};
    }
    const Vec3 d = sub(end, start);
    Nearest nearest;
    // The static phase reads only static data: no lock, no box tests.
    const std::vector<std::uint32_t> nodes =
        reached_static_nodes(*cell_graph_, static_mesh.nodes.size(), *cell,
                             [&](const Portal& portal) { return portal_crossed(start, end, portal); });
    for (const std::uint32_t n : nodes) {
        const Node& node = static_mesh.nodes[n];
        nearest.test(static_mesh, node.first, node.end, start, d,
                     [&](std::uint64_t i) { return (static_mesh.materials[i] & MATERIAL_CLASS_MASK) != 14; });
    }
    // Class 14 counts on moving objects.
    std::shared_lock lock(dynamic_lock_);
    const CollisionMesh& moving = dynamic_.mesh;
    Vec3 seg_min = start, seg_max = start;
    widen_box(seg_min, seg_max, end);
    NodesInBox boxed = nodes_in_box(moving, seg_min, seg_max);
    while (const std::optional<std::uint32_t> n = boxed.next()) {
        const Node& node = moving.nodes[*n];
        if (!boxes_overlap(seg_min, seg_max, node.min, node.max)) continue;
        nearest.test(moving, node.first, node.end, start, d, [](std::uint64_t) { return true; });
    }
    return nearest.surface_hit();
}

std::optional<SurfaceHit> World::segment_sweep_cell(std::uint64_t cell, const Vec3& start, const Vec3& end) const {
    if (!cell_graph_ || cell >= cell_graph_->cell_boxes.size() || cell >= cell_graph_->cell_nodes.size())
        return std::nullopt;
    const std::vector<std::uint32_t>& listed = cell_graph_->cell_nodes[cell];
    const Vec3 d = sub(end, start);
    float reach = 0.0f;
    for (const Vec3& p : {start, end})
        reach = larger_magnitude(larger_magnitude(larger_magnitude(reach, p.x), p.y), p.z);
    Vec3 seg_min = start, seg_max = start;
    widen_box(seg_min, seg_max, end);
    Nearest nearest;
    for (const std::uint32_t n : listed) {
        const Node& node = static_node(static_mesh, n);
        // Grown in proportion to the coordinates, so rounding far from the
        // origin cannot drop a node the segment touches.
        float m = reach;
        for (const Vec3& p : {node.min, node.max})
            m = larger_magnitude(larger_magnitude(larger_magnitude(m, p.x), p.y), p.z);
        const float tol = 1e-4f * m + 0.001f;
        const Vec3 grown_min{node.min.x - tol, node.min.y - tol, node.min.z - tol};
        const Vec3 grown_max{node.max.x + tol, node.max.y + tol, node.max.z + tol};
        if (!boxes_overlap(seg_min, seg_max, grown_min, grown_max)) continue;
        nearest.test(static_mesh, node.first, node.end, start, d, [](std::uint64_t) { return true; });
    }
    return nearest.surface_hit();
}

std::optional<float> World::surface_distance_in_cell(std::uint64_t cell, const Vec3& p) const {
    if (!cell_graph_ || cell >= cell_graph_->cell_boxes.size() || cell >= cell_graph_->cell_nodes.size())
        return std::nullopt;
    constexpr float LARGEST = 3.4028235e38f;
    std::optional<float> best;
    auto visit = [&](std::uint32_t n) {
        const Node& node = static_node(static_mesh, n);
        const float r = best ? *best : LARGEST;
        if (p.x < node.min.x - r || p.x > node.max.x + r || p.y < node.min.y - r || p.y > node.max.y + r ||
            p.z < node.min.z - r || p.z > node.max.z + r)
            return;
        for (std::uint64_t i = node.first; i < node.end; ++i) {
            const Vec3 gap = sub(p, closest_point_on_triangle(p, static_mesh.triangles[i]).point);
            const float d = std::sqrt(dot(gap, gap));
            // A triangle of no area can yield a NaN; kept, it would stand
            // against every later distance and switch off the box skip, so
            // it is passed over.
            if (std::isnan(d)) continue;
            if (!best || d < *best) best = d;
        }
    };
    // A node in both lists is visited twice; the second visit changes nothing.
    for (const std::uint32_t n : cell_graph_->cell_nodes[cell]) visit(n);
    if (!best || !std::isfinite(*best) || !std::isfinite(p.x) || !std::isfinite(p.z)) {
        for (const std::uint32_t n : cell_graph_->always_nodes) visit(n);
        return best;
    }
    // The reach only shrinks from here on, so a node the box skip passes over
    // at the present reach is passed over in the full walk too: only the
    // nodes near enough now need visiting, in the walk's own order. The range
    // is widened past the skip's own rounding; the skip itself still decides.
    const double reach = static_cast<double>(*best) * (1.0 + 1e-5) + 1e-5 * (std::fabs(p.x) + std::fabs(p.z)) + 1e-30;
    const Vec3 low{static_cast<float>(p.x - reach), p.y, static_cast<float>(p.z - reach)};
    const Vec3 high{static_cast<float>(p.x + reach), p.y, static_cast<float>(p.z + reach)};
    for (const std::uint32_t n : cell_graph_->always_bins.near_range(low, high)) visit(n);
    return best;
}

}  // namespace gw::world
