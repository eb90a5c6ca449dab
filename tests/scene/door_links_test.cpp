// A built level's doors and the portals they stand in: the scene build links
// each portal to the first door whose centre lies in its plane and inside its
// quad, so a shut door hides the rooms behind it from the guards' light walk
// and an open one does not; a door beside every portal closes none.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "game/objects/door_flags.hpp"
#include "core/switches.hpp"
#include "game/ai/senses/awareness.hpp"
#include "game/sim/links.hpp"
#include "scene/scene.hpp"
#include "support/game/world/cel_graph_kit.hpp"
#include "support/game/world/geometry_kit.hpp"
#include "support/scene/level_scene_kit.hpp"

namespace gw::test {
namespace {

scene::Scene built(const LevelSceneKit& kit) {
    const sim::SceneBuildTables tables = kit.tables();
    scene::LoadTimeline timeline;
    SteppingClock clock;
    return scene::Scene::build(kit.level(), true, kit.skeletons(), kit.anim_banks(), &tables, 2, nullptr, timeline,
                               clock);
}

using Links = std::vector<std::array<std::uint32_t, 2>>;  // per portal: linked, door

Links links_of(const world::CelGraph& graph) {
    Links out;
    for (const world::PortalDoor& d : graph.portal_doors) out.push_back({d.present, d.door});
    return out;
}

// The link rule worked out again in double precision: per portal, the first
// door that may close a portal whose centre lies within 0.25 of the plane and
// inside one of the quad's two triangles.
Links scanned_links(const world::CelGraph& graph, const std::vector<objects::Door>& doors) {
    const auto inside = [](const Vec3& p, const Vec3& a, const Vec3& b, const Vec3& c) {
        const double e1[3] = {double(b.x) - a.x, double(b.y) - a.y, double(b.z) - a.z};
        const double e2[3] = {double(c.x) - a.x, double(c.y) - a.y, double(c.z) - a.z};
        const double v[3] = {double(p.x) - a.x, double(p.y) - a.y, double(p.z) - a.z};
        const auto dot = [](const double* x, const double* y) { return x[0] * y[0] + x[1] * y[1] + x[2] * y[2]; };
        const double d00 = dot(e1, e1), d01 = dot(e1, e2), d11 = dot(e2, e2), d20 = dot(v, e1), d21 = dot(v, e2);
        const double den = d00 * d11 - d01 * d01;
        if (std::fabs(den) < 1e-12) return false;
        const double s = (d11 * d20 - d01 * d21) / den, t = (d00 * d21 - d01 * d20) / den;
        return s >= -0.0001 && t >= -0.0001 && s + t <= 1.0001;
    };
    Links out(graph.portals.size(), {0, 0});
    for (std::size_t i = 0; i < graph.portals.size(); ++i) {
        const world::CelGraphPortal& q = graph.portals[i];
        for (std::size_t d = 0; d < doors.size(); ++d) {
            if (doors[d].portal_door == 0) continue;
            const Vec3& p = doors[d].sph_pos;
            const double offset = double(q.plane[0]) * p.x + double(q.plane[1]) * p.y + double(q.plane[2]) * p.z +
                                  double(q.plane[3]);
            if (!(std::fabs(offset) < 0.25)) continue;
            const auto& c = q.corners;
            if (!inside(p, c[0], c[1], c[2]) && !inside(p, c[2], c[3], c[0])) continue;
            out[i] = {1, static_cast<std::uint32_t>(d)};
            break;
        }
    }
    return out;
}

TEST(DoorLinks, EachPortalIsClosedByTheDoorStandingInIt) {
    struct Row {
        const char* level;
        bool beside;
        Links expected;
    };
    const Row rows[] = {
        {"doors in the portals' centres", false, {{1, 0}, {1, 1}, {1, 2}}},
        // The first door stands 0.3 off its portal's plane, the second on the
        // diagonal the quad's two triangles share.
        {"doors beside the portals", true, {{0, 0}, {1, 1}, {1, 2}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.level);
        const LevelSceneKit kit({.rooms = 4, .guards = 2, .doors_beside_portals = row.beside});
        const scene::Scene s = built(kit);
        ASSERT_TRUE(s.sim.has_value());
        EXPECT_EQ(links_of(s.cel_graph), row.expected);
        EXPECT_EQ(links_of(s.cel_graph), scanned_links(s.cel_graph, s.sim->drones.doors.doors));
    }
}

// A quad about `centre` spanned by the unit axes `u` and `v`, half sizes
// `hu` and `hv`, with its plane through the corners (normal u × v).
world::CelGraphPortal quad(Vec3 centre, Vec3 u, Vec3 v, float hu, float hv, std::uint64_t index) {
    const auto at = [&](float a, float b) {
        return Vec3{centre.x + a * u.x + b * v.x, centre.y + a * u.y + b * v.y, centre.z + a * u.z + b * v.z};
    };
    world::CelGraphPortal p;
    p.corners = {at(-hu, -hv), at(-hu, hv), at(hu, hv), at(hu, -hv)};
    const Vec3 n{u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
    p.plane = {n.x, n.y, n.z, -(n.x * centre.x + n.y * centre.y + n.z * centre.z)};
    p.cell_a = index;
    p.cell_b = index + 1;
    return p;
}

// 200 seeded door centres around a row of quads: inside, on the diagonal
// and just outside an edge, on the plane and off it. On the axis-aligned
// quads the plane's distance is exact in single precision, so the centres
// go right to the reach (0.2499 and 0.25 off); on the turned ones they keep
// clear of it, where the two precisions could round apart.
TEST(DoorLinks, LinksMatchAPlainScanForDoorsAroundPortals) {
    SplitMix64 rng(124);
    world::CelGraph graph;
    const float c = 0.6f, sn = 0.8f;  // a turn whose sine and cosine are exact enough to keep the quads square
    for (std::uint64_t k = 0; k < 8; ++k) {
        const Vec3 centre{static_cast<float>(k) * 6.0f, 1.5f, static_cast<float>(k % 3)};
        const bool turned = k % 2 == 1;
        const Vec3 u{0, 0, 1};
        const Vec3 v = turned ? Vec3{sn, c, 0} : Vec3{0, 1, 0};
        graph.portals.push_back(quad(centre, u, v, 1.0f + static_cast<float>(k % 2), 1.5f, k));
    }
    std::vector<objects::Door> doors;
    const std::array<float, 5> exact_offsets{0.0f, 0.125f, -0.2499f, 0.25f, -0.25f};
    const std::array<float, 4> clear_offsets{0.0f, 0.1f, -0.2f, 0.3f};
    for (int i = 0; i < 200; ++i) {
        const std::size_t k = rng.below(graph.portals.size());
        const world::CelGraphPortal& q = graph.portals[k];
        const bool turned = k % 2 == 1;
        // Bilinear position over the quad: inside, on the P0-P2 diagonal, or
        // a hair past an edge.
        float a = rng.grid(0.0f, 1.0f, 0.0625f), b = rng.grid(0.0f, 1.0f, 0.0625f);
        switch (rng.below(3)) {
            case 0: break;
            case 1: b = a; break;
            default: a = rng.one_in(2) ? -0.01f : 1.01f; break;
        }
        const Vec3& p0 = q.corners[0];
        const Vec3 e1{q.corners[3].x - p0.x, q.corners[3].y - p0.y, q.corners[3].z - p0.z};
        const Vec3 e2{q.corners[1].x - p0.x, q.corners[1].y - p0.y, q.corners[1].z - p0.z};
        const float off = turned ? clear_offsets[rng.below(clear_offsets.size())]
                                 : exact_offsets[rng.below(exact_offsets.size())];
        objects::Door d;
        d.portal_door = rng.one_in(8) ? 0 : 1;
        d.sph_pos = {p0.x + a * e1.x + b * e2.x + off * q.plane[0], p0.y + a * e1.y + b * e2.y + off * q.plane[1],
                     p0.z + a * e1.z + b * e2.z + off * q.plane[2]};
        doors.push_back(d);
    }
    graph.portal_doors.assign(graph.portals.size(), world::PortalDoor{});
    sim::link_doors_to_portals(graph, doors);
    const Links got = links_of(graph);
    EXPECT_EQ(got, scanned_links(graph, doors));
    std::size_t linked = 0;
    for (const auto& l : got) linked += l[0];
    EXPECT_GT(linked, 4u);  // most portals find a door among so many
}

// The walk from the first room toward the second, with the doors' bytes as
// the guards' tick gathers them.
std::vector<std::uint8_t> seen_from_the_first_room(const scene::Scene& s, const LevelSceneKit& kit) {
    const Vec3 eye{10, 1.5f, 0};
    const std::vector<std::uint8_t> shut = objects::flags_from_ids(s.sim->drones.doors);
    return s.cel_graph.visible_flags(kit.room_cels()[0], eye, camera_planes(eye, 0, 0, 0.8, 0.8),
                                     std::span<const std::uint8_t>(shut));
}

// An ungrouped two-way door, shut or open.
void set_door(scene::Scene& s, std::size_t door, bool open) {
    objects::Door& d = s.sim->drones.doors.doors.at(door);
    d.kind = 0;
    d.grp = 0;
    d.state = open ? objects::DOOR_OPEN : objects::DOOR_CLOSED;
}

TEST(DoorLinks, AShutDoorHidesTheRoomBehindItsPortal) {
    const LevelSceneKit kit({.rooms = 2, .guards = 2});
    scene::Scene s = built(kit);
    ASSERT_TRUE(s.sim.has_value());
    const std::uint64_t far_room = kit.room_cels()[1];
    set_door(s, 0, false);
    EXPECT_EQ(seen_from_the_first_room(s, kit).at(far_room), 0);
    set_door(s, 0, true);
    EXPECT_EQ(seen_from_the_first_room(s, kit).at(far_room), 1);
}

// A door that stands in no portal changes no walk, whether it may close a
// portal or not.
TEST(DoorLinks, ADoorBesideEveryPortalHidesNothing) {
    const LevelSceneKit kit({.rooms = 2, .guards = 2, .doors_beside_portals = true});
    scene::Scene s = built(kit);
    ASSERT_TRUE(s.sim.has_value());
    set_door(s, 0, false);
    const std::vector<std::uint8_t> with_flag = seen_from_the_first_room(s, kit);
    EXPECT_EQ(with_flag.at(kit.room_cels()[1]), 1);
    s.sim->drones.doors.doors[0].portal_door = 0;
    s.cel_graph.portal_doors.assign(s.cel_graph.portals.size(), world::PortalDoor{});
    sim::link_doors_to_portals(s.cel_graph, s.sim->drones.doors.doors);
    EXPECT_EQ(seen_from_the_first_room(s, kit), with_flag);
}

// Run with the switch unset and set empty: the build writes one line per
// linked portal, in portal order, only while the switch is present.
TEST(DoorLinks, TheBuildReportsItsLinksUnderTheSwitch) {
    const LevelSceneKit kit({.rooms = 4, .guards = 2, .doors_beside_portals = true});
    testing::internal::CaptureStderr();
    const scene::Scene s = built(kit);
    const std::string written = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(s.sim.has_value());
    std::string lines;
    std::istringstream in(written);
    for (std::string line; std::getline(in, line);)
        if (line.starts_with("[doorlink]")) lines += line + "\n";
    std::string want;
    if (portal_debug_on())
        for (std::size_t i = 1; i < 3; ++i)
            want += fmt::format("[doorlink] portal {} (cells {} <-> {}) <- door {} (placement {})\n", i,
                                s.cel_graph.portals[i].cell_a, s.cel_graph.portals[i].cell_b, i,
                                kit.door_placements()[i]);
    EXPECT_EQ(lines, want);
}

}  // namespace
}  // namespace gw::test
