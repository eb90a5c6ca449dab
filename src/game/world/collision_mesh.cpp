#include "game/world/collision_mesh.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace gw::world {

bool box_valid(const Vec3& min, const Vec3& max) {
    return std::isfinite(min.x) && std::isfinite(min.y) && std::isfinite(min.z) && std::isfinite(max.x) &&
           std::isfinite(max.y) && std::isfinite(max.z) && !(max.x < min.x) && !(max.y < min.y) && !(max.z < min.z);
}

bool boxes_overlap(const Vec3& q_min, const Vec3& q_max, const Vec3& b_min, const Vec3& b_max) {
    return !(q_min.x > b_max.x || q_max.x < b_min.x || q_min.y > b_max.y || q_max.y < b_min.y ||
             q_min.z > b_max.z || q_max.z < b_min.z);
}

void build_collision(CollisionMesh& mesh) {
    const std::vector<Node> objects = std::move(mesh.nodes);
    mesh.nodes.clear();
    mesh.nodes.reserve(mesh.triangles.size() / NODE_TRIANGLES + objects.size());
    mesh.node_owners.clear();
    mesh.node_owners.reserve(mesh.nodes.capacity());
    for (std::size_t o = 0; o < objects.size(); ++o) {
        const Node& object = objects[o];
        for (std::uint64_t w = object.first; w < object.end; w += NODE_TRIANGLES) {
            Node node{w, std::min(w + NODE_TRIANGLES, object.end), empty_box_min(), empty_box_max()};
            for (std::uint64_t i = node.first; i < node.end; ++i) {
                const Triangle& t = mesh.triangles[i];
                widen_box(node.min, node.max, t.a);
                widen_box(node.min, node.max, t.b);
                widen_box(node.min, node.max, t.c);
            }
            mesh.nodes.push_back(node);
            mesh.node_owners.push_back(static_cast<std::uint32_t>(o));
        }
    }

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

bool segment_overlaps_box(const Vec3& from, const Vec3& direction, const Vec3& min, const Vec3& max) {
    constexpr float PAD = 0.001f;
    float t_near = 0.0f, t_far = 1.0f;
    for (int axis = 0; axis < 3; ++axis) {
        const float p = axis_of(from, axis);
        const float d = axis_of(direction, axis);
        const float lo = axis_of(min, axis) - PAD;
        const float hi = axis_of(max, axis) + PAD;
        if (std::fabs(d) < 1e-12f) {
            if (lo > p || hi < p) return false;
            continue;
        }
        const float r = 1.0f / d;
        const float t1 = (lo - p) * r;
        const float t2 = (hi - p) * r;
        t_near = max_number(t_near, min_number(t1, t2));
        t_far = min_number(t_far, max_number(t1, t2));
        if (t_near > t_far) return false;
    }
    return true;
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

namespace {

// The two-sided test: the one-sided test without its facing test.
bool crosses(const Vec3& from, const Vec3& direction, const Triangle& tri) {
    const Vec3 e1 = sub(tri.b, tri.a);
    const Vec3 e2 = sub(tri.c, tri.a);
    const Vec3 p = cross(direction, e2);
    const float det = dot(e1, p);
    if (std::fabs(det) < 1e-12f) return false;
    const float inv = 1.0f / det;
    const Vec3 t_vec = sub(from, tri.a);
    const float u = dot(t_vec, p) * inv;
    if (!(u >= 0.0f && u <= 1.0f)) return false;
    const Vec3 q = cross(t_vec, e1);
    const float v = dot(direction, q) * inv;
    if (!(v >= 0.0f) || u + v > 1.0f) return false;
    const float t = dot(e2, q) * inv;
    return t >= 0.0f && t <= 1.0f;
}

}  // namespace

bool segment_crosses_triangle(const Vec3& from, const Vec3& to, const Triangle& triangle) {
    return crosses(from, sub(to, from), triangle);
}

bool segment_crosses_triangle_loose(const Vec3& direction, const Vec3& from, const Triangle& triangle) {
    const Vec3 e1 = sub(triangle.b, triangle.a);
    const Vec3 e2 = sub(triangle.c, triangle.a);
    const Vec3 p = cross(direction, e2);
    const float det = dot(e1, p);
    if (std::fabs(det) < 1e-12f) return false;
    const float inv = 1.0f / det;
    const Vec3 t_vec = sub(from, triangle.a);
    const float u = dot(t_vec, p) * inv;
    if (!(u >= -1e-9f && u <= 1.0f)) return false;
    const Vec3 q = cross(t_vec, e1);
    const float v = dot(direction, q) * inv;
    if (!(v >= -1e-9f && v <= 1.0f) || u + v > 1.0f) return false;
    const float t = dot(e2, q) * inv;
    return t >= 0.0f && t <= 1.0f;
}

ClosestPoint closest_point_on_triangle(const Vec3& p, const Triangle& triangle) {
    const Vec3& a = triangle.a;
    const Vec3& b = triangle.b;
    const Vec3& c = triangle.c;
    const Vec3 ab = sub(b, a);
    const Vec3 ac = sub(c, a);
    const Vec3 ap = sub(p, a);
    const float d1 = dot(ab, ap);
    const float d2 = dot(ac, ap);
    if (d1 <= 0.0f && d2 <= 0.0f) return {a, true};

    const Vec3 bp = sub(p, b);
    const float d3 = dot(ab, bp);
    const float d4 = dot(ac, bp);
    if (d3 >= 0.0f && d4 <= d3) return {b, true};

    const float vc = d1 * d4 - d3 * d2;
    if (vc <= 0.0f && d1 >= 0.0f && d3 <= 0.0f) return {add(a, scale(ab, d1 / (d1 - d3))), true};

    const Vec3 cp = sub(p, c);
    const float d5 = dot(ab, cp);
    const float d6 = dot(ac, cp);
    if (d6 >= 0.0f && d5 <= d6) return {c, true};

    const float vb = d5 * d2 - d1 * d6;
    if (vb <= 0.0f && d2 >= 0.0f && d6 <= 0.0f) return {add(a, scale(ac, d2 / (d2 - d6))), true};

    const float va = d3 * d6 - d5 * d4;
    if (va <= 0.0f && d4 - d3 >= 0.0f && d5 - d6 >= 0.0f) {
        const float w = (d4 - d3) / ((d4 - d3) + (d5 - d6));
        return {add(b, scale(sub(c, b), w)), true};
    }

    const float w = 1.0f / (va + vb + vc);
    return {add(add(a, scale(ab, vb * w)), scale(ac, vc * w)), false};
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
