/*
 * Builds a graph of cells joined by portals from a level, finds which cells can be seen from an
 * eye point, and answers which zone and light colour a point has. build_cel_graph turns placements
 * into cells and zones first and resolves the portal records against them afterwards. A walk
 * starts in one cell and goes depth first through the portals, cutting each opening by the planes
 * of the openings before it, so the view narrows with depth. The found cells are then sorted by
 * depth and returned as a list or as one flag per cell. Planes are stored as a normal and an
 * offset, and a value of zero or more counts as inside.
 */
#include "game/world/cel_graph.hpp"

#include <array>
#include <bit>
#include <cmath>
#include <cstdio>
#include <limits>
#include <utility>

#include <fmt/core.h>

#include "core/channels.hpp"
#include "core/switches.hpp"
#include "formats/level/level.hpp"
#include "game/world/cel_queries.hpp"
#include "game/world/geometry.hpp"

namespace gw::world {

namespace {

// Counted per call of portals_of, not per portal looked at, so one step may examine many portals.
constexpr std::uint64_t WALK_BUDGET = 100;    // portal steps per walk
constexpr std::uint64_t WALK_MAX_DEPTH = 45;  // the deepest cell whose portals are examined
constexpr std::size_t WALK_MAX_CELLS = 64;    // cells in a walk's result
// A cell at depth 45 can still write the planes for depth 46, so 47 slots are in use at most;
// raising WALK_MAX_DEPTH means raising this too.
constexpr std::size_t FRUSTUM_SLOTS = 48;
constexpr float DUPLICATE_POINT = 1e-7f;  // squared distance below which a point repeats the next

// The signed distance from the plane when its normal has unit length, positive on the side the
// normal points to. The zero plane gives 0 for finite points, so it cuts nothing away.
float plane_value(const Plane& plane, const Vec3& p) {
    return ((plane[0] * p.x + plane[1] * p.y) + plane[2] * p.z) + plane[3];
}

// Leaves out the offset, because v is a direction and not a position.
float plane_dot(const Plane& plane, const Vec3& v) { return (plane[0] * v.x + plane[1] * v.y) + plane[2] * v.z; }

}  // namespace

// Keeps the part of the polygon on the plane's inner side by going round its edges: an edge that
// ends inside gives its end point, and an edge that changes side gives the crossing point. The
// winding is kept, which frustum_planes_from_polygon relies on. An empty polygon gives an empty
// result.
std::vector<Vec3> clip_polygon(std::span<const Vec3> polygon, const Plane& plane) {
    std::vector<Vec3> out;
    // Cutting a convex polygon with one plane adds at most one point.
    out.reserve(polygon.size() + 1);
    const std::size_t n = polygon.size();
    for (std::size_t k = 0; k < n; ++k) {
        const Vec3& current = polygon[k];
        const Vec3& next = polygon[(k + 1) % n];
        const float dist_current = plane_value(plane, current);
        const float dist_next = plane_value(plane, next);
        const bool current_in = dist_current >= 0.0f;
        const bool next_in = dist_next >= 0.0f;
        auto crossing = [&] {
            const Vec3 back = sub(current, next);
            const float denominator = plane_dot(plane, back);
            if (denominator == 0.0f) return;
            // The crossing is measured from next back towards current. With distances 3 and -1 the
            // denominator is 4 and x is 1/4, a quarter of the way back.
            const float x = -dist_next / denominator;
            out.push_back(add(next, scale(back, x)));
        };
        if (current_in && next_in) {
            out.push_back(next);
        } else if (current_in) {
            crossing();
        } else if (next_in) {
            crossing();
            out.push_back(next);
        }
    }
    // Points that repeat their successor would give edge planes of no use.
    const std::size_t m = out.size();
    std::vector<std::uint8_t> repeat(m, 0);
    for (std::size_t k = 0; k < m; ++k) {
        const Vec3 gap = sub(out[(k + 1) % m], out[k]);
        // The point before the gap is dropped and its successor stays. A lone point is its own
        // successor with a gap of zero, so it is dropped and the polygon ends up empty.
        repeat[k] = dot(gap, gap) <= DUPLICATE_POINT ? 1 : 0;
    }
    std::vector<Vec3> kept;
    kept.reserve(m);
    for (std::size_t k = 0; k < m; ++k)
        if (repeat[k] == 0) kept.push_back(out[k]);
    return kept;
}

namespace {

// The portals that touch each cell, in portal order: the walk examines only
// these, with the same answers as going over every portal.
struct PortalIndex {
    // The portals of cell c are items[starts[c]] up to but not including items[starts[c + 1]].
    std::vector<std::uint32_t> starts;  // per cell plus one
    std::vector<std::uint32_t> items;

    explicit PortalIndex(const CelGraph& graph) {
        const std::size_t cells = graph.cells.size();
        starts.assign(cells + 1, 0);
        // A portal from a cell to itself is listed once; a cell the graph
        // lacks lists nothing.
        auto each_cell = [&](const CelGraphPortal& p, auto&& take) {
            if (p.cell_a < cells) take(p.cell_a);
            if (p.cell_b < cells && p.cell_b != p.cell_a) take(p.cell_b);
        };
        // Counts go one place to the right, so that the running sum below turns them into start
        // offsets. For three cells with portals 0-1 and 1-2, the counts 0,1,2,1 become 0,1,3,4,
        // and items becomes 0,0,1,1.
        for (const CelGraphPortal& p : graph.portals) each_cell(p, [&](std::uint64_t c) { ++starts[c + 1]; });
        for (std::size_t c = 0; c < cells; ++c) starts[c + 1] += starts[c];
        items.resize(starts[cells]);
        // A copy of the offsets serves as the write positions, since starts itself must stay
        // unchanged for the lookups.
        std::vector<std::uint32_t> fill(starts.begin(), starts.end() - 1);
        for (std::size_t i = 0; i < graph.portals.size(); ++i)
            each_cell(graph.portals[i], [&](std::uint64_t c) { items[fill[c]++] = static_cast<std::uint32_t>(i); });
    }
};

// The state of one walk. The graph, the index and the eye are held by reference and must outlive
// it.
struct PortalWalk {
    const CelGraph& graph;
    const PortalIndex& index;
    const Vec3& eye;
    std::optional<std::span<const std::uint8_t>> door_shut;
    bool debug;
    // Marks cells already in the result. It does not stop a cell from being entered again, since
    // another portal may show a different part of what lies beyond.
    std::vector<std::uint8_t> visited;
    // One set of planes per depth. Deeper calls write only to higher slots, so the reference
    // portals_of holds to its own slot stays good across the recursion.
    std::array<std::vector<Plane>, FRUSTUM_SLOTS> frusta{};
    std::uint64_t budget = 0;
    std::vector<VisibleCell> result;

    void portals_of(std::uint64_t c, std::uint64_t k) {
        budget += 1;
        if (budget > WALK_BUDGET || k > WALK_MAX_DEPTH) return;
        const std::vector<Plane>& frustum = frusta[k];
        for (std::uint32_t p = index.starts[c]; p < index.starts[c + 1]; ++p) {
            const std::uint32_t portal_index = index.items[p];
            const CelGraphPortal& portal = graph.portals[portal_index];
            std::uint64_t next = 0;
            std::uint16_t side = 0;
            Plane facing{};
            std::array<int, 4> order{};
            // facing must point away from the cell being left. Leaving cell_a turns the stored
            // plane round, and the corners are then taken in reverse so that the edge planes still
            // face inwards.
            if (portal.cell_a == c) {
                next = portal.cell_b;
                side = 1;
                facing = {-portal.plane[0], -portal.plane[1], -portal.plane[2], -portal.plane[3]};
                order = {3, 2, 1, 0};
            } else {
                next = portal.cell_a;
                side = 2;
                facing = portal.plane;
                order = {0, 1, 2, 3};
            }
            // Each direction is closed on its own: flags of 1 block the way from cell_a to cell_b
            // but leave the way back open.
            if ((portal.flags & side) != 0) {
                if (debug)
                    fmt::print(stderr, "\t[pwalk] d{} cell {} -> {}: side closed (flags {})\n", k, c, next,
                               portal.flags);
                continue;
            }
            // The eye must be strictly behind the opening. A portal with the zero plane gives 0
            // here and is therefore not passed.
            if (plane_value(facing, eye) >= 0.0f) {
                if (debug)
                    fmt::print(stderr, "\t[pwalk] d{} cell {} -> {}: eye on the wrong side of the portal plane\n", k, c,
                               next);
                continue;
            }
            // Without a door list, doors are ignored and do not block the walk.
            if (door_shut && portal_index < graph.portal_doors.size()) {
                const PortalDoor& door = graph.portal_doors[portal_index];
                if (door.present == 1 && door.door < door_shut->size() && (*door_shut)[door.door] != 0) {
                    if (debug)
                        fmt::print(stderr, "\t[pwalk] d{} cell {} -> {}: linked door {} is shut\n", k, c, next,
                                   door.door);
                    continue;
                }
            }
            std::vector<Vec3> polygon;
            polygon.reserve(4 + frustum.size());
            for (const int corner : order) polygon.push_back(portal.corners[static_cast<std::size_t>(corner)]);
            for (const Plane& plane : frustum) {
                bool outside = false;
                // A polygon wholly inside this plane is left as it is, which saves a copy and
                // keeps its points and their order.
                for (const Vec3& point : polygon) outside = outside || plane_value(plane, point) < 0.0f;
                if (outside) polygon = clip_polygon(polygon, plane);
            }
            if (polygon.empty()) {
                if (debug)
                    fmt::print(stderr, "\t[pwalk] d{} cell {} -> {}: poly empty after clip (n0 {})\n", k, c, next,
                               frustum.size());
                continue;
            }
            // A portal into a cell the graph lacks leads nowhere.
            if (next >= graph.cells.size()) continue;
            bool added = false;
            // The depth stored is that of the first path to reach the cell, which need not be the
            // shortest. Once the result is full, no more cells are listed, but the walk goes on.
            if (visited[next] == 0 && result.size() < WALK_MAX_CELLS) {
                visited[next] = 1;
                result.push_back({next, static_cast<std::uint16_t>(k + 1)});
                added = true;
            }
            if (debug)
                fmt::print(stderr, "\t[pwalk] d{} cell {} -> {}: poly {} (n0 {}, budget {}, {} new)\n", k, c, next,
                           polygon.size(), frustum.size(), budget, added);
            // One or two points enclose no area to look through: the cell is listed, but the walk
            // does not continue behind it.
            if (polygon.size() >= 3) {
                std::vector<Plane> narrowed = frustum_planes_from_polygon(eye, polygon);
                // Edge planes alone would also admit what lies between the eye and the opening;
                // this one restricts the next portals to the far side.
                narrowed.push_back(facing);
                frusta[k + 1] = std::move(narrowed);
                portals_of(next, k + 1);
                // Once the budget is spent, each level of the recursion returns here, so the whole
                // walk ends rather than just this branch.
                if (budget > WALK_BUDGET) return;
            }
        }
    }
};

std::vector<VisibleCell> walk_cells(const CelGraph& graph, std::uint64_t start, const Vec3& eye,
                                    std::span<const Plane, 5> view,
                                    std::optional<std::span<const std::uint8_t>> door_shut, bool debug) {
    // An unknown start cell gives an empty result; the callers rely on that before using start as
    // an index.
    if (start >= graph.cells.size()) return {};
    const PortalIndex index(graph);
    PortalWalk walk{graph, index, eye, door_shut, debug, {}, {}, 0, {}};
    walk.visited.assign(graph.cells.size(), 0);
    walk.frusta[0].assign(view.begin(), view.end());
    walk.result.reserve(WALK_MAX_CELLS);
    walk.result.push_back({start, 0});
    walk.visited[start] = 1;
    walk.portals_of(start, 0);
    // The start cell is the only one with depth 0, so it stays first.
    sort_by_depth(walk.result);
    // The explicit move is needed because a member of a local object is not moved out by a plain
    // return.
    return std::move(walk.result);
}

}  // namespace

// Makes one plane per edge, through the eye and both ends of that edge. The order of the points
// decides which side is inside, so the polygon must have the winding portals_of gives it.
std::vector<Plane> frustum_planes_from_polygon(const Vec3& eye, std::span<const Vec3> points) {
    std::vector<Plane> planes;
    planes.reserve(points.size() + 1);
    const std::size_t n = points.size();
    for (std::size_t i = 0; i < n; ++i) {
        const Vec3 a = sub(points[i], eye);
        const Vec3 b = sub(points[(i + 1) % n], points[i]);
        const Vec3 normal = cross(a, b);
        const float length2 = dot(normal, normal);
        if (length2 != 0.0f) {
            const float length = std::sqrt(length2);
            const Vec3 unit{normal.x / length, normal.y / length, normal.z / length};
            planes.push_back({unit.x, unit.y, unit.z, -dot(unit, eye)});
        } else {
            // An edge in line with the eye, or of no length, has no plane; the zero plane fills
            // its place and excludes nothing.
            planes.push_back({0, 0, 0, 0});
        }
    }
    return planes;
}

// A quicksort with its own stack, which does not keep equal depths in their original order. Their
// final order follows from these exact swaps and reaches the callers of walk, so another sorting
// method could return the same cells in a different order.
void sort_by_depth(std::span<VisibleCell> v) {
    const auto n = static_cast<std::int64_t>(v.size());
    if (n < 2) return;
    std::vector<std::pair<std::int64_t, std::int64_t>> stack;
    std::int64_t lo = 0, hi = n - 1;
    auto at = [&](std::int64_t i) -> VisibleCell& { return v[static_cast<std::size_t>(i)]; };
    for (;;) {
        // Moves the middle entry to the front as the pivot: for lo 0 and hi 3 that is index 2.
        std::swap(at(lo), at(lo + (hi - lo + 1) / 2));
        const std::uint16_t pivot = at(lo).depth;
        std::int64_t i = lo + 1, j = hi + 1, m = lo;
        for (;;) {
            while (i <= hi && at(i).depth <= pivot) ++i;
            while (j - 1 > lo && at(j - 1).depth >= pivot) --j;
            m = j - 1;
            if (m < i) break;
            std::swap(at(i), at(m));
            ++i;
            j = m;
        }
        // Puts the pivot in its final place. Entries from m to i - 1 all equal it, so neither
        // remaining range includes them.
        std::swap(at(lo), at(m));
        const std::int64_t right_span = i > hi ? 0 : hi - i;
        const bool left_ok = m - 1 - lo >= 1, right_ok = hi - i >= 1;
        bool have_next = false;
        std::pair<std::int64_t, std::int64_t> next{};
        // The larger range is put off and the smaller one sorted next, which keeps the stack
        // short. Ranges of fewer than two entries are dropped.
        if (m - lo > right_span) {
            if (left_ok) stack.emplace_back(lo, m - 1);
            if (right_ok) next = {i, hi}, have_next = true;
        } else {
            if (right_ok) stack.emplace_back(i, hi);
            if (left_ok) next = {lo, m - 1}, have_next = true;
        }
        if (!have_next) {
            if (stack.empty()) return;
            next = stack.back();
            stack.pop_back();
        }
        lo = next.first;
        hi = next.second;
    }
}

std::vector<std::uint64_t> CelGraph::walk(std::uint64_t start, const Vec3& eye, std::span<const Plane, 5> view,
                                          std::optional<std::span<const std::uint8_t>> door_shut, bool debug) const {
    const std::vector<VisibleCell> seen = walk_cells(*this, start, eye, view, door_shut, debug);
    std::vector<std::uint64_t> out;
    out.reserve(seen.size());
    for (const VisibleCell& c : seen) out.push_back(c.cell);
    return out;
}

// The result has one byte per cell of the graph, all zero when the start cell is unknown.
std::vector<std::uint8_t> CelGraph::visible_flags(std::uint64_t start, const Vec3& eye, std::span<const Plane, 5> view,
                                                  std::optional<std::span<const std::uint8_t>> door_shut) const {
    std::vector<std::uint8_t> flags(cells.size(), 0);
    for (const std::uint64_t c : walk(start, eye, view, door_shut)) flags[c] = 1;
    return flags;
}

// Adds to the walked cells those attached to them, if their bounding sphere reaches inside all
// four cull planes. Attachments of cells added this way are not followed.
std::vector<std::uint8_t> CelGraph::visible_flags_culled(std::uint64_t start, const Vec3& eye,
                                                         std::span<const Plane, 5> view,
                                                         std::optional<std::span<const std::uint8_t>> door_shut,
                                                         std::span<const Plane, 4> cull) const {
    const std::vector<std::uint64_t> walked = walk(start, eye, view, door_shut);
    std::vector<std::uint8_t> flags(cells.size(), 0);
    for (const std::uint64_t c : walked) flags[c] = 1;
    // Must come before cells[start] is read: the walk is empty exactly when start is out of range.
    if (walked.empty()) return flags;
    const bool skip_8018 = cells[start].kind() == CELL_KIND_C023;
    for (const std::uint64_t c : walked) {
        if (c >= attached_cells.size()) continue;
        for (const std::uint32_t a : attached_cells[c]) {
            // An attached cell the graph lacks cannot be shown.
            if (a >= cells.size() || flags[a] != 0) continue;
            const CelGraphCell& cell = cells[a];
            if (skip_8018 && cell.kind() == CELL_KIND_8018) continue;
            bool in_view = true;
            // With unit normals, a centre 3 outside a plane and a radius of 5 gives 2 and stays; a
            // radius of 2 gives -1 and is dropped.
            for (const Plane& plane : cull) in_view = in_view && plane_value(plane, cell.centre) + cell.radius >= 0.0f;
            if (in_view) flags[a] = 1;
        }
    }
    return flags;
}

namespace {

constexpr std::uint32_t ROOM_KIND = CELL_KIND_C023;
constexpr std::uint32_t SWITCHED_ROOM_KIND = CELL_KIND_C047;
constexpr std::uint32_t OBJECT_CEL_KIND = 0x8019;
constexpr std::uint32_t ROOM_CLASS = 8u << 24;
constexpr std::uint32_t OBJECT_CEL_FLAG_803D = 0x02u << 16;  // the one object cel kind with a flag
constexpr std::uint8_t DEFAULT_ZONE_LIGHT = 60;
constexpr std::uint16_t ROOM_SOUND = 0x9898;
constexpr float SWITCHED_ROOM_TOP = -500.0f;  // the step takes a top at -400 or below as none
// A point inside more zones is settled among these, so a deep nest of boxes
// costs a bounded scan.
constexpr std::size_t ZONE_CANDIDATES = 64;
constexpr std::uint32_t LIGHT_POINT_FLAG = 1u << 11;
constexpr std::uint8_t NO_LIGHT_POINT = 2;
constexpr std::uint64_t NO_CEL = std::numeric_limits<std::uint64_t>::max();

// The cel's kind code: kind in the low 16 bits, flags in bits 16-23 (0x04:
// a room, located in), class in bits 24-31. Kinds outside the table make
// inert cels that only keep their index.
std::uint32_t cel_kind_code(std::uint32_t kind_word) {
    switch (kind_word & 0xFFFFu) {
        // Three kinds share one code, so the cell no longer tells which of them it was placed as;
        // 0x803D becomes 0x28019 and can still be told apart.
        case 0x8017:
        case 0x8018:
        case 0x8019: return OBJECT_CEL_KIND;
        case 0x803D: return OBJECT_CEL_KIND | OBJECT_CEL_FLAG_803D;
        case ROOM_KIND: return ROOM_KIND | CEL_ROOM_FLAG | ROOM_CLASS;
        case SWITCHED_ROOM_KIND: return SWITCHED_ROOM_KIND | CEL_ROOM_FLAG | ROOM_CLASS;
        default: return 0;
    }
}

// The bounding sphere of the model's box turned and moved by the placement.
// Coordinates that come out NaN are left out of the extent.
void place_sphere(CelGraphCell& cel, const LevelEntity& model, const Placement& placement) {
    const Mat4 m = rotation_from_angles(placement.angles, placement.position);
    constexpr float big = std::numeric_limits<float>::max();
    Vec3 lo{big, big, big}, hi{-big, -big, -big};
    // The three bits of k choose between minimum and maximum on x, y and z: k = 5 is maximum x,
    // minimum y, maximum z.
    for (unsigned k = 0; k < 8; ++k) {
        const Vec3 corner{(k & 1u) != 0 ? model.box_max.x : model.box_min.x,
                          (k & 2u) != 0 ? model.box_max.y : model.box_min.y,
                          (k & 4u) != 0 ? model.box_max.z : model.box_min.z};
        widen_box(lo, hi, transform_point(m, corner));
    }
    cel.centre = {(lo.x + hi.x) * 0.5f, (lo.y + hi.y) * 0.5f, (lo.z + hi.z) * 0.5f};
    const Vec3 extent = sub(hi, lo);
    // Half the diagonal of the box around the turned corners: an extent of 2, 2, 1 has a diagonal
    // of 3 and a radius of 1.5.
    cel.radius = 0.5f * std::sqrt(dot(extent, extent));
}

// The box is the model's own, without the placement's turn or move, and smallest_zone compares
// points with it directly. The zone's settings come from numbered placement parameters, mostly cut
// to their low byte.
CelZone make_zone(const LevelEntity& model, const Placement& placement, std::uint32_t kind) {
    const auto low_byte = [&](std::uint32_t tag) { return static_cast<std::uint8_t>(placement.param(tag) & 0xFFu); };
    CelZone zone;
    zone.box_min = model.box_min;
    zone.box_max = model.box_max;
    zone.colour_a = {low_byte(0), low_byte(1), low_byte(2)};
    // The default applies only when all three bytes are zero; a colour such as 0, 0, 5 is kept. It
    // must be set before colour_b, which may copy it.
    if (zone.colour_a == ZoneColour{}) zone.colour_a = {DEFAULT_ZONE_LIGHT, DEFAULT_ZONE_LIGHT, DEFAULT_ZONE_LIGHT};
    if (kind == SWITCHED_ROOM_KIND) {
        zone.top = SWITCHED_ROOM_TOP;
        zone.colour_b = {low_byte(6), low_byte(7), low_byte(8)};
        if (zone.colour_b == ZoneColour{}) zone.colour_b = zone.colour_a;
        zone.sound = std::bit_cast<std::int16_t>(static_cast<std::uint16_t>(placement.param(9) & 0xFFFFu));
        zone.channel = low_byte(5);
    } else {
        zone.top = model.box_max.y;
        // With both colours equal, cel_for_point gives the same answer whatever the zone's channel
        // says.
        zone.colour_b = zone.colour_a;
        // The same 16 bits read as a signed number, so 0x9898 becomes -26472.
        zone.sound = std::bit_cast<std::int16_t>(ROOM_SOUND);
    }
    zone.area = low_byte(4);
    zone.sound_flag = placement.param(3) != 0 ? 1 : 0;
    return zone;
}

// The unit normal of (c1 - c0) x (c2 - c1) with d = -(n . c0); a portal whose
// first three corners give no cross product has the zero plane.
Plane portal_plane(const std::array<Vec3, 4>& c) {
    const Vec3 normal = cross(sub(c[1], c[0]), sub(c[2], c[1]));
    const float length = std::sqrt(dot(normal, normal));
    if (length == 0.0f) return {0, 0, 0, 0};
    const Vec3 unit{normal.x / length, normal.y / length, normal.z / length};
    return {unit.x, unit.y, unit.z, -dot(unit, c[0])};
}

}  // namespace

// Picks the zone of least volume among those holding the point, so a small box inside a larger one
// wins. Points on a face count as inside. The result is an index into zones, or nothing when no
// zone holds the point.
std::optional<std::size_t> smallest_zone(std::span<const CelZone> zones, const Vec3& p) {
    // The choice kept as a plain index while the loop runs: an optional
    // carried through it went through memory on every question.
    std::size_t best = 0;
    bool found = false;
    float best_volume = 0.0f;
    std::size_t holders = 0;
    // The limit counts zones that hold the point, not zones looked at; after 64 of them the rest
    // are not considered, even if smaller.
    for (std::size_t i = 0; i < zones.size() && holders < ZONE_CANDIDATES; ++i) {
        const CelZone& z = zones[i];
        if (!(z.box_min.x <= p.x && p.x <= z.box_max.x && z.box_min.y <= p.y && p.y <= z.box_max.y &&
              z.box_min.z <= p.z && p.z <= z.box_max.z))
            continue;
        ++holders;
        const float volume = ((z.box_max.x - z.box_min.x) * (z.box_max.y - z.box_min.y)) * (z.box_max.z - z.box_min.z);
        // The strict comparison lets the earlier zone win between equal volumes.
        if (!found || volume < best_volume) {
            best = i;
            best_volume = volume;
            found = true;
        }
    }
    if (!found) return std::nullopt;
    return best;
}

// Makes the cells of all parts first and the portals second, because a portal may name a cell
// placed in a later part. Zones and placement_cells come from the primary part alone, while cells
// and portals come from the whole level.
CelGraphBuild build_cel_graph(const Level& level) {
    CelGraphBuild out;
    CelGraph& graph = out.graph;
    const std::optional<std::size_t> primary = level.primary_part();
    // Model index -> the cel of the last placement without an id that names
    // it, over the whole level: the portal records name their cels this way.
    // It grows to the largest index placed, so a small level pays for a small
    // table.
    std::vector<std::uint64_t> by_model_index;
    const auto cel_of_model = [&](std::uint16_t index) {
        return index < by_model_index.size() ? by_model_index[index] : NO_CEL;
    };

    for (std::size_t part = 0; part < level.parts.size(); ++part) {
        const bool in_primary = primary && *primary == part;
        for (const Placement& placement : level.parts[part].placements) {
            if ((placement.kind_word & CEL_PLACEMENT) == 0) {
                // Placements that are not cels still take an entry, so placement_cells keeps the
                // same numbering as the primary part's placements.
                if (in_primary) graph.placement_cells.push_back(std::nullopt);
                continue;
            }
            const std::uint32_t kind = placement.kind_word & 0xFFFFu;
            CelGraphCell cel;
            cel.flags = cel_kind_code(placement.kind_word);
            const std::optional<EntityRef> ref = level.entity_of_placement(part, placement);
            // A cel whose model cannot be found still becomes a cell, so that indices stay in
            // step, but gets no sphere, box or zone.
            const LevelEntity* model = ref ? &level.parts[ref->part].entities[ref->entity] : nullptr;
            if (model) {
                place_sphere(cel, *model, placement);
                cel.box_min = model->box_min;
                cel.box_max = model->box_max;
            }
            const std::uint64_t index = graph.cells.size();
            graph.cells.push_back(cel);
            // Grown together with cells, so both can be indexed by the same cell number. The list
            // starts empty.
            graph.attached_cells.emplace_back();
            if (in_primary) {
                graph.placement_cells.push_back(static_cast<std::uint32_t>(index));
                if (model && (kind == ROOM_KIND || kind == SWITCHED_ROOM_KIND)) {
                    out.zones.push_back(make_zone(*model, placement, kind));
                    // Runs parallel to out.zones: entry i is the cell that zone i was made from.
                    graph.zone_cells.push_back(index);
                }
            }
            if (placement.entity_id == -1) {
                if (placement.entity_index >= by_model_index.size())
                    by_model_index.resize(std::size_t{placement.entity_index} + 1, NO_CEL);
                // A later placement of the same model replaces the earlier one; portals naming
                // that model then lead to the last cell.
                by_model_index[placement.entity_index] = index;
            }
        }
    }

    for (const LevelPart& part : level.parts)
        for (const gw::Portal& record : part.portals) {
            const std::uint64_t a = cel_of_model(record.cel_a), b = cel_of_model(record.cel_b);
            if (a == NO_CEL || b == NO_CEL) {
                // A portal missing either cell is counted and left out, so portal numbers in the
                // graph can differ from the record order in the level.
                ++graph.unresolved_portals;
                continue;
            }
            CelGraphPortal portal;
            portal.corners = record.corners;
            portal.cell_a = a;
            portal.cell_b = b;
            portal.plane = portal_plane(record.corners);
            portal.flags = record.aux;
            graph.portals.push_back(portal);
        }
    // One entry per portal kept, since the walk looks doors up by portal index.
    graph.portal_doors.assign(graph.portals.size(), PortalDoor{});
    return out;
}

std::optional<ZoneColour> zone_colour_at(std::span<const CelZone> zones, const Vec3& p, bool second) {
    const std::optional<std::size_t> zone = smallest_zone(zones, p);
    if (!zone) return std::nullopt;
    return second ? zones[*zone].colour_b : zones[*zone].colour_a;
}

// Like zone_colour_at, but the state of the zone's own channel chooses between the two colours.
std::optional<ZoneColour> cel_for_point(std::span<const CelZone> zones, const Channels& channels, const Vec3& p) {
    const std::optional<std::size_t> zone = smallest_zone(zones, p);
    if (!zone) return std::nullopt;
    const CelZone& z = zones[*zone];
    return channels.is_set(z.channel) ? z.colour_b : z.colour_a;
}

Vec3 colour_to_floats(const ZoneColour& colour) {
    // Every byte's value worked out once, by the compiler: the frame's colours
    // ask for thousands a frame, each a division otherwise.
    static constexpr std::array<float, 256> SCALED = [] {
        std::array<float, 256> out{};
        // The shift lowers each value above zero by one: 255 becomes 254 / 255, about 0.996, and
        // 128 becomes 127 / 255.
        for (std::uint32_t v = 0; v < out.size(); ++v) out[v] = static_cast<float>((v * 255u) >> 8) / 255.0f;
        return out;
    }();
    return {SCALED[colour[0]], SCALED[colour[1]], SCALED[colour[2]]};
}

// Gives the model's light point with the first colour of the zone it stands in. A part or model
// index out of range, or a model without the light point flag, gives NO_LIGHT_POINT.
RowLight model_light_point(std::span<const LevelPart> parts, std::span<const CelZone> zones, std::uint64_t part,
                           std::uint64_t model, const Mat4& transform, std::uint8_t tag) {
    const RowLight none{.point = {}, .colour = {}, .flag = NO_LIGHT_POINT};
    if (part >= parts.size() || model >= parts[part].entities.size()) return none;
    const LevelEntity& entity = parts[part].entities[model];
    if ((entity.flags & LIGHT_POINT_FLAG) == 0) return none;
    // The zone is looked up at the transformed centre, but the point returned stays in the model's
    // own coordinates. Outside all zones the colour is white, which colour_to_floats turns into
    // 254 / 255 per channel.
    const Vec3 at = transform_point(transform, entity.bounds_centre);
    const ZoneColour white{255, 255, 255};
    return {entity.bounds_centre, colour_to_floats(zone_colour_at(zones, at, false).value_or(white)), tag};
}

}  // namespace gw::world
