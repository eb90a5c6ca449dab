#include "game/world/collision_mesh.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace gw::world {

void cut_object_nodes(const CollisionMesh& mesh, std::uint64_t first, std::uint64_t end, std::uint32_t owner,
                      std::vector<Node>& nodes, std::vector<std::uint32_t>& owners) {
    for (std::uint64_t w = first; w < end; w += NODE_TRIANGLES) {
        Node node{w, std::min(w + NODE_TRIANGLES, end), empty_box_min(), empty_box_max()};
        for (std::uint64_t i = node.first; i < node.end; ++i) {
            const Triangle& t = mesh.triangles[i];
            widen_box(node.min, node.max, t.a);
            widen_box(node.min, node.max, t.b);
            widen_box(node.min, node.max, t.c);
        }
        nodes.push_back(node);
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
