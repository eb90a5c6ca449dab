#include "game/sim/links.hpp"

#include <array>
#include <cmath>
#include <string>

#include <fmt/core.h>

#include "core/diag.hpp"
#include "core/host_libm.hpp"
#include "core/switches.hpp"
#include "game/world/box_bins.hpp"
#include "game/world/cel_queries.hpp"
#include "game/world/geometry.hpp"

namespace gw::sim {

namespace {

// A door's centre stands in a portal's plane when nearer than this.
constexpr float DOOR_PLANE_REACH = 0.25f;
// Barycentric slack, so a door on a triangle's edge (the quad's diagonal)
// counts as inside.
constexpr float DOOR_EDGE_SLACK = 0.0001f;
constexpr float DEGENERATE_DETERMINANT = 1e-12f;

// Room cel kinds that take object cels in.
constexpr std::uint32_t ROOM_KIND = world::CELL_KIND_C023;
constexpr std::uint32_t SWITCHED_ROOM_KIND = world::CELL_KIND_C047;
// Object cel kinds with bit 0 cleared.
constexpr std::uint32_t OBJECT_KIND = world::CELL_KIND_8018;
// The score of a room cel without a collision triangle.
constexpr float NO_TRIANGLE_DISTANCE = 1e8f;

constexpr std::uint32_t MODEL_FLAG_COLLIDER = 0x800;

// Whether p, projected on triangle abc's plane, lies inside it.
bool inside_triangle(const Vec3& p, const Vec3& a, const Vec3& b, const Vec3& c) {
    const Vec3 e1 = world::sub(b, a);
    const Vec3 e2 = world::sub(c, a);
    const Vec3 v = world::sub(p, a);
    const float d00 = world::dot(e1, e1);
    const float d01 = world::dot(e1, e2);
    const float d11 = world::dot(e2, e2);
    const float d20 = world::dot(v, e1);
    const float d21 = world::dot(v, e2);
    const float den = d00 * d11 - d01 * d01;
    if (!(std::fabs(den) >= DEGENERATE_DETERMINANT)) return false;
    const float s = (d11 * d20 - d01 * d21) / den;
    const float t = (d00 * d21 - d01 * d20) / den;
    return s >= -DOOR_EDGE_SLACK && t >= -DOOR_EDGE_SLACK && s + t <= 1.0f + DOOR_EDGE_SLACK;
}

bool door_in_portal(const Vec3& p, const world::CelGraphPortal& portal) {
    const world::Plane& plane = portal.plane;
    const float offset = world::dot({plane[0], plane[1], plane[2]}, p) + plane[3];
    if (!(std::fabs(offset) < DOOR_PLANE_REACH)) return false;
    const std::array<Vec3, 4>& q = portal.corners;
    return inside_triangle(p, q[0], q[1], q[2]) || inside_triangle(p, q[2], q[3], q[0]);
}

// Each portal's corner box grown by the plane's reach and the quad tests'
// slack: a door centre outside it passes neither test.
world::BoxBins portal_bins(const world::CelGraph& graph) {
    std::vector<world::BinnedBox> boxes;
    boxes.reserve(graph.portals.size());
    for (std::size_t i = 0; i < graph.portals.size(); ++i) {
        const std::array<Vec3, 4>& q = graph.portals[i].corners;
        Vec3 lo = q[0], hi = q[0];
        for (const Vec3& c : q) {
            lo = {std::fmin(lo.x, c.x), std::fmin(lo.y, c.y), std::fmin(lo.z, c.z)};
            hi = {std::fmax(hi.x, c.x), std::fmax(hi.y, c.y), std::fmax(hi.z, c.z)};
        }
        const float span = std::fmax(hi.x - lo.x, std::fmax(hi.y - lo.y, hi.z - lo.z));
        const float grow = DOOR_PLANE_REACH + 0.01f + 0.001f * span;
        boxes.push_back({static_cast<std::uint32_t>(i), {lo.x - grow, lo.y - grow, lo.z - grow},
                         {hi.x + grow, hi.y + grow, hi.z + grow}});
    }
    return world::BoxBins(boxes);
}

bool all_zero(const world::CelGraphCell& cel) {
    return cel.radius == 0.0f && cel.box_min == Vec3{} && cel.box_max == Vec3{};
}

bool takes_objects(const world::CelGraphCell& cel) {
    return cel.kind() == ROOM_KIND || cel.kind() == SWITCHED_ROOM_KIND;
}

// The room cel an object cel is filed under. `rooms` bins the cels that may
// answer: the room-flag cels without a world, the room kinds with one.
std::optional<std::uint64_t> room_of(const world::CelGraph& graph, const world::BoxBins& rooms, std::size_t object,
                                     const world::World* world) {
    const world::CelGraphCell& cel = graph.cells[object];
    if (world == nullptr) return world::cel_at_point(graph, rooms, cel.centre, nullptr);
    // Where rooms nest, the one with collision nearest the centre takes it.
    std::optional<std::uint64_t> best;
    float best_score = 0.0f;
    rooms.for_each_near(cel.centre, [&](std::uint32_t j) {
        const world::CelGraphCell& room = graph.cells[j];
        if (!(room.radius >= cel.radius) || !world::cel_holds(room, cel.centre)) return true;
        const float score = world->surface_distance_in_cell(j, cel.centre).value_or(NO_TRIANGLE_DISTANCE);
        if (!best || score < best_score) {
            best = j;
            best_score = score;
        }
        return true;
    });
    return best;
}

world::BoxBins room_kind_bins(const world::CelGraph& graph) {
    std::vector<world::BinnedBox> boxes;
    for (std::size_t j = 0; j < graph.cells.size(); ++j)
        if (takes_objects(graph.cells[j]))
            boxes.push_back({static_cast<std::uint32_t>(j), graph.cells[j].box_min, graph.cells[j].box_max});
    return world::BoxBins(boxes);
}

}  // namespace

std::vector<world::Portal> build_world_portals(std::span<const world::CelGraphPortal> portals) {
    std::vector<world::Portal> out;
    out.reserve(portals.size());
    for (const world::CelGraphPortal& portal : portals) {
        const std::array<Vec3, 4>& q = portal.corners;
        const Vec3 sum = world::add(world::add(world::add(q[0], q[1]), q[2]), q[3]);
        out.push_back({{world::Triangle{q[0], q[1], q[2]}, world::Triangle{q[0], q[2], q[3]}},
                       portal.cell_a,
                       portal.cell_b,
                       world::scale(sum, 0.25f)});
    }
    return out;
}

std::map<std::uint64_t, std::uint64_t> guard_table(std::span<const objects::Drone> guards) {
    std::map<std::uint64_t, std::uint64_t> table;
    for (std::size_t i = 0; i < guards.size(); ++i) table.insert_or_assign(guards[i].control_key, i);
    return table;
}

std::vector<std::optional<std::uint64_t>> map_bodies_to_guards(std::span<const BodySource> bodies,
                                                               const std::map<std::uint64_t, std::uint64_t>& guards) {
    std::vector<std::optional<std::uint64_t>> out;
    out.reserve(bodies.size());
    for (const BodySource& body : bodies) {
        const auto found = body.tag == 1 ? guards.find(body.key) : guards.end();
        out.push_back(found != guards.end() ? std::optional<std::uint64_t>{found->second} : std::nullopt);
    }
    return out;
}

std::vector<std::optional<std::uint64_t>> find_trigger_cels(std::span<const script::Trigger> triggers,
                                                            const Level& level, const world::CelGraph& graph,
                                                            const world::World* world) {
    std::vector<std::optional<std::uint64_t>> out;
    out.reserve(triggers.size());
    const std::optional<std::size_t> primary = level.primary_part();
    const world::BoxBins rooms = world::room_cel_bins(graph);
    for (const script::Trigger& trigger : triggers) {
        if (!primary || *primary >= level.parts.size() ||
            trigger.placement_index >= level.parts[*primary].placements.size()) {
            out.emplace_back();
            continue;
        }
        const Placement& placement = level.parts[*primary].placements[trigger.placement_index];
        const std::optional<EntityRef> ref = level.entity_of_placement(*primary, placement);
        if (!ref) {
            out.emplace_back();
            continue;
        }
        const LevelEntity* model = &level.parts[ref->part].entities[ref->entity];
        // The model's centre turned about the vertical axis only, with the
        // host library's sine and cosine.
        const float s = host_sinf(placement.angles.y);
        const float c = host_cosf(placement.angles.y);
        const Vec3& m = model->bounds_centre;
        const Vec3& at = placement.position;
        const Vec3 point{(c * m.x + s * m.z) + at.x, m.y + at.y, (c * m.z - s * m.x) + at.z};
        out.push_back(world::cel_at_point(graph, rooms, point, world));
    }
    return out;
}

std::uint64_t link_doors_to_portals(world::CelGraph& graph, std::span<const objects::Door> doors, bool debug) {
    // A link list shorter than the portal list (a graph made by hand) grows
    // with unlinked entries, which mean the same as missing ones.
    if (graph.portal_doors.size() < graph.portals.size()) graph.portal_doors.resize(graph.portals.size());
    std::vector<std::uint8_t> linked_here(graph.portals.size(), 0);
    // Each door meets only the portals whose grown boxes reach it, in
    // portal order: the answer of the full scan for a fraction of its tests.
    const world::BoxBins near = portal_bins(graph);
    std::uint64_t closing = 0;
    for (std::size_t d = 0; d < doors.size(); ++d) {
        const objects::Door& door = doors[d];
        if (door.portal_door == 0) continue;
        bool closed_one = false;
        near.for_each_near(door.sph_pos, [&](std::uint32_t i) {
            world::PortalDoor& link = graph.portal_doors[i];
            if (link.present != 0 || link.door != 0) return true;
            if (!door_in_portal(door.sph_pos, graph.portals[i])) return true;
            link = {1, static_cast<std::uint32_t>(d)};
            linked_here[i] = 1;
            closed_one = true;
            return true;
        });
        if (closed_one) ++closing;
    }
    if (debug)
        for (std::size_t i = 0; i < graph.portals.size(); ++i) {
            if (linked_here[i] == 0) continue;
            const std::uint32_t d = graph.portal_doors[i].door;
            diag_line(fmt::format("[doorlink] portal {} (cells {} <-> {}) <- door {} (placement {})", i,
                                  graph.portals[i].cell_a, graph.portals[i].cell_b, d, doors[d].placement));
        }
    return closing;
}

void fill_contained_cels(world::CelGraph& graph, const world::World* world) {
    // Each room's new entries are gathered in index order and put in front of
    // its list at the end, highest index first: the same lists as inserting
    // each at the front, without moving a long list once per entry.
    std::map<std::uint64_t, std::vector<std::uint32_t>> gathered;
    const world::BoxBins rooms = world != nullptr ? room_kind_bins(graph) : world::room_cel_bins(graph);
    for (std::size_t i = 0; i < graph.cells.size(); ++i) {
        const world::CelGraphCell& cel = graph.cells[i];
        if ((cel.kind() & 0xFFFEu) != OBJECT_KIND || all_zero(cel)) continue;
        const std::optional<std::uint64_t> room = room_of(graph, rooms, i, world);
        if (!room || *room == i || *room >= graph.attached_cells.size()) continue;
        gathered[*room].push_back(static_cast<std::uint32_t>(i));
    }
    for (auto& [room, cels] : gathered) {
        std::vector<std::uint32_t>& list = graph.attached_cells[room];
        list.insert(list.begin(), cels.rbegin(), cels.rend());
    }
}

std::map<std::uint32_t, bool> build_model_flag_map(const Level& level) {
    std::map<std::uint32_t, bool> map;
    for (const LevelPart& part : level.parts)
        for (const LevelEntity& model : part.entities)
            map.insert_or_assign(static_cast<std::uint32_t>(model.id), (model.flags & MODEL_FLAG_COLLIDER) != 0);
    return map;
}

std::map<std::uint32_t, ModelExtent> build_model_extent_map(const Level& level) {
    std::map<std::uint32_t, ModelExtent> map;
    for (const LevelPart& part : level.parts)
        for (const LevelEntity& model : part.entities)
            map.insert_or_assign(static_cast<std::uint32_t>(model.id), ModelExtent{model.bounds_centre, model.box_max});
    return map;
}

}  // namespace gw::sim
