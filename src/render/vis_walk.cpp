// The visibility walk: from the eye's cel through the portals it sees, with
// the near object cels it missed restored, down to one byte per node.
#include <cstdio>

#include <fmt/core.h>

#include "core/profiler.hpp"
#include "core/switches.hpp"
#include "game/world/world.hpp"
#include "render/draw_filter.hpp"
#include "render/renderer.hpp"
#include "render/vis_walk.hpp"

namespace gw::render {

namespace {

// How far ahead of the eye the walk looks through portals.
constexpr float WALK_REACH = 200.0f;

}  // namespace

// For a point p the fifth plane gives n·eye + 200 - n·p, which reaches zero 200 units along n from
// the eye. With n = (0, 0, 1) and the eye at z = 10 the offset is 210, so z = 210 lies on the
// plane. The distance holds only for a normal of unit length; the near plane's own offset is not
// used.
std::array<world::Plane, 5> walk_planes(const Frustum& f, const std::array<float, 3>& eye) {
    const FrustumPlane& n = f[4];
    const float far = n[0] * eye[0] + n[1] * eye[1] + n[2] * eye[2] + WALK_REACH;
    return {f[0], f[1], f[2], f[3], world::Plane{-n[0], -n[1], -n[2], far}};
}

// Keeps the address of `w`, and the blocked test captures it by reference, so the world must
// outlive the membership. Address and triangle count together form the key by which vis_walk
// decides whether its rescue cache still applies.
CelMembership CelMembership::of(const world::World& w) {
    CelMembership m;
    m.identity = &w;
    m.length = w.static_mesh.triangles.size();
    m.world = &w;
    m.blocked = [&w](const Vec3& a, const Vec3& b) { return w.segment_blocked(a, b, false, false); };
    return m;
}

// Testing the copy and writing the set keeps the pass to one hop whatever the portal order: in a
// chain A-B-C with only A set, B is added but C is not, since B was clear in the copy.
void widen_one_hop(const world::CelGraph& graph, std::vector<std::uint8_t>& set, std::vector<std::uint8_t>& before) {
    before.assign(set.begin(), set.end());
    for (const world::CelGraphPortal& portal : graph.portals) {
        if (portal.cell_a >= set.size() || portal.cell_b >= set.size())
            continue;
        if (before[portal.cell_b] != 0)
            set[portal.cell_a] = 1;
        if (before[portal.cell_a] != 0)
            set[portal.cell_b] = 1;
    }
}

// Builds two cel sets from the same eye: the game set, which takes the rescued cels and is kept in
// `walk_cels`, and the strict set, which alone decides the node table. When a switch is off, the
// graph has no portals or the eye has no usable cel, both stay empty and the table comes from node
// boxes against the frustum.
std::vector<std::uint8_t> Renderer::vis_walk(const std::array<float, 3>& eye, const Matrix& view_proj,
                                             const CelMembership* membership,
                                             std::optional<std::span<const std::uint8_t>> door_shut) {
    const Frustum frustum = frustum_planes(view_proj);
    std::optional<std::vector<std::uint8_t>> game, strict;
    if (room_cull_on() && portal_walk_on() && !cel_graph.portals.empty()) {
        const std::array<world::Plane, 5> planes = walk_planes(frustum, eye);
        const std::span<const world::Plane, 5> view(planes);
        const std::span<const world::Plane, 4> sides = view.first<4>();
        const Vec3 at{eye[0], eye[1], eye[2]};

        ProfScope eye_scope("vis: eye cell");
        const scene::EyeCel found =
            scene::track_eye_cel(cel_graph, eye_state, at, membership ? membership->world : nullptr);
        eye_cel = found.valid ? std::optional<std::uint64_t>(found.cel) : std::nullopt;
        eye_scope.end();

        if (eye_cel && *eye_cel < cel_graph.cells.size()) {
            {
                ProfScope scope("vis: game walk");
                game = cel_graph.visible_flags_culled(*eye_cel, at, view, door_shut, sides);
            }
            if (membership) {
                ProfScope scope("vis: rescue");
                // Cached rescue results belong to one world's geometry, so another address or
                // triangle count drops them before the rescue reads the cache.
                if (rescue_key != std::pair{membership->identity, membership->length}) {
                    rescue_cache.clear();
                    rescue_key = {membership->identity, membership->length};
                }
                // Stands in when the membership carries no segment test: nothing then counts as
                // blocked.
                const scene::SegmentBlocked never = [](const Vec3&, const Vec3&) { return false; };
                const std::uint64_t added =
                    scene::rescue_near_cels(cel_graph, *game, at, planes, membership->blocked ? membership->blocked : never,
                                            scene::RESCUE_REACH, rescue_cache);
                if (added != 0 && portal_debug_on()) {
                    const std::string line = fmt::format("[rescue] eye cell {}: {} near cels restored\n", *eye_cel, added);
                    std::fwrite(line.data(), 1, line.size(), stderr);
                }
            }
            {
                ProfScope scope("vis: strict walk");
                strict = cel_graph.visible_flags(*eye_cel, at, view, door_shut);
                // Widening comes after the rescue, so restored cels pass their neighbours on too.
                // The two calls can share the scratch because each overwrites it first.
                widen_one_hop(cel_graph, *game, widen_scratch);
                widen_one_hop(cel_graph, *strict, widen_scratch);
            }
        }
    }
    std::vector<std::uint8_t> table =
        strict ? collect_node_cel_flags(node_cels, *strict) : collect_node_box_flags(node_bounds, frustum);
    // Also runs when no walk was made, so an earlier frame's cels do not linger.
    walk_cels = std::move(game);
    vis_cache = table;
    return table;
}

}  // namespace gw::render
