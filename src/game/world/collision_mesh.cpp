#include "game/world/collision_mesh.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "core/float_lanes.hpp"

namespace gw::world {

void cut_object_nodes(const CollisionMesh& mesh, std::uint64_t first, std::uint64_t end, std::uint32_t owner,
                      std::vector<Node>& nodes, std::vector<std::uint32_t>& owners) {
    // widen_box three axes at once: per lane, `p < low ? p : low` is its
    // `if (p < low) low = p`, and likewise for the high corner, so a NaN
    // coordinate is passed over and of two equal bounds (+0 and -0) the one
    // already held is kept, exactly as there. Lane 3 holds a neighbouring
    // number of the same triangle and is never read.
    static_assert(sizeof(Triangle) == 36 && offsetof(Triangle, b) == 12 && offsetof(Triangle, c) == 24);
    constexpr float inf = std::numeric_limits<float>::infinity();
    const char* const base = reinterpret_cast<const char*>(mesh.triangles.data());
    for (std::uint64_t w = first; w < end; w += NODE_TRIANGLES) {
        const std::uint64_t node_end = std::min(w + NODE_TRIANGLES, end);
        Lanes low = {inf, inf, inf, inf};
        Lanes high = {-inf, -inf, -inf, -inf};
        auto take = [&](Lanes v) {
            low = v < low ? v : low;
            high = v > high ? v : high;
        };
        for (std::uint64_t i = w; i < node_end; ++i) {
            // Three 16-byte loads inside the triangle: a and b with the float
            // after each, and c with the float before it, turned into place.
            const char* t = base + i * sizeof(Triangle);
            Lanes a, b, c;
            std::memcpy(&a, t, sizeof a);
            std::memcpy(&b, t + 12, sizeof b);
            std::memcpy(&c, t + 20, sizeof c);
            take(a);
            take(b);
            take(__builtin_shufflevector(c, c, 1, 2, 3, 0));
        }
        nodes.push_back({w, node_end, first_three(low), first_three(high)});
        owners.push_back(owner);
    }
}

void build_collision(CollisionMesh& mesh) {
    const std::vector<Node> objects = std::move(mesh.nodes);
    std::vector<Node> nodes;
    nodes.reserve(mesh.triangles.size() / NODE_TRIANGLES + objects.size());
    std::vector<std::uint32_t> owners;
    owners.reserve(nodes.capacity());
    for (std::size_t o = 0; o < objects.size(); ++o)
        cut_object_nodes(mesh, objects[o].first, objects[o].end, static_cast<std::uint32_t>(o), nodes, owners);
    finish_collision(mesh, std::move(nodes), std::move(owners));
}

void finish_collision(CollisionMesh& mesh, std::vector<Node> nodes, std::vector<std::uint32_t> owners) {
    mesh.nodes = std::move(nodes);
    mesh.node_owners = std::move(owners);
    mesh.blocks.clear();
    mesh.blocks.reserve((mesh.nodes.size() + BLOCK_NODES - 1) / BLOCK_NODES);
    for (std::uint64_t k = 0; k < mesh.nodes.size(); k += BLOCK_NODES) {
        NodeBlock block{k, std::min<std::uint64_t>(k + BLOCK_NODES, mesh.nodes.size()), empty_box_min(),
                        empty_box_max()};
        for (std::uint64_t n = block.first; n < block.end; ++n) {
            widen_box(block.min, block.max, mesh.nodes[n].min);
            widen_box(block.min, block.max, mesh.nodes[n].max);
        }
        mesh.blocks.push_back(block);
    }

    mesh.grid = WorldGrid::build(mesh);
}

TriangleHit node_triangles_hit(const CollisionMesh& mesh, std::uint64_t first, std::uint64_t end, const Vec3& from,
                               const Vec3& direction, bool skip_marked, bool skip_class_16) {
    for (std::uint64_t i = first; i < end; ++i) {
        const std::uint8_t material = mesh.materials[i];
        if (skip_marked && (mesh.pass_marks[i] != 0 || (material & MATERIAL_PASS_THROUGH) != 0)) continue;
        if (skip_class_16 && (material & MATERIAL_CLASS_MASK) == 16) continue;
        const Triangle& tri = mesh.triangles[i];
        const Vec3 e1 = sub(tri.b, tri.a);
        const Vec3 e2 = sub(tri.c, tri.a);
        if (dot(cross(e1, e2), direction) >= 0.0f) continue;  // back face or edge-on
        const Vec3 p = cross(direction, e2);
        const float det = dot(e1, p);
        if (std::fabs(det) < 1e-12f) continue;
        const float inv = 1.0f / det;
        const Vec3 t_vec = sub(from, tri.a);
        const float u = dot(t_vec, p) * inv;
        if (!(u >= 0.0f && u <= 1.0f)) continue;
        const Vec3 q = cross(t_vec, e1);
        const float v = dot(direction, q) * inv;
        if (v < 0.0f || u + v > 1.0f) continue;
        const float t = dot(e2, q) * inv;
        if (t >= 0.0f && t <= 1.0f) return {true, i};
    }
    return {false, end};
}

NodesInBox::NodesInBox(const CollisionMesh& mesh, const Vec3& min, const Vec3& max)
    : mesh_(&mesh), min_(min), max_(max) {
    // Without blocks every node is yielded, as one range.
    if (mesh.blocks.empty()) front_end_ = mesh.nodes.size();
}

bool NodesInBox::advance_block() {
    const std::vector<NodeBlock>& blocks = mesh_->blocks;
    while (next_block_ < blocks.size()) {
        const NodeBlock& block = blocks[next_block_++];
        if (!boxes_overlap(min_, max_, block.min, block.max)) continue;
        // Blocks are built only by build_collision; one outside the node list is a broken mesh.
        if (block.first > block.end || block.end > mesh_->nodes.size()) std::abort();
        front_ = block.first;
        front_end_ = block.end;
        if (front_ < front_end_) return true;
    }
    return false;
}

std::optional<std::uint32_t> NodesInBox::next() {
    if (front_ >= front_end_ && !advance_block()) return std::nullopt;
    return static_cast<std::uint32_t>(front_++);
}

void NodesInBox::skip(std::size_t n) {
    while (n > 0) {
        if (front_ >= front_end_ && !advance_block()) return;
        const std::uint64_t take = std::min<std::uint64_t>(n, front_end_ - front_);
        front_ += take;
        n -= static_cast<std::size_t>(take);
    }
}

std::optional<std::size_t> NodesInBox::remaining_exact() const {
    if (next_block_ < mesh_->blocks.size()) return std::nullopt;
    return static_cast<std::size_t>(front_end_ - front_);
}

}  // namespace gw::world
