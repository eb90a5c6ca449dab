/*
 * Builds two scenes straight into a simulation, with no level archive in between. Each function
 * gathers floor and wall triangles into one list, places it as a single object through the level
 * fixture and lets World::build turn it into collision. Guards, and for the scenario scene also
 * paths, searchlight parts, weapons and the player, are written into a local Sim that is moved
 * into the scene at the end. The player's body is spawned against the world, so the world has to
 * be set first.
 */
#include "support/scene/scenario_kit.hpp"

#include <stdexcept>
#include <utility>

#include "game/objects/searchlights.hpp"
#include "game/objects/world_spheres.hpp"
#include "game/world/body.hpp"
#include "game/world/world.hpp"
#include "support/exe/weapon_records.hpp"
#include "support/game/world/geometry_kit.hpp"
#include "support/game/world/world_fixture.hpp"

namespace gw::test {
namespace {

// An upright wall seen from both sides, from `a` to `b` along the floor, 4 high.
Triangles scenario_wall(Vec3 a, Vec3 b) {
    // The top edge is fixed at y 4 rather than added to the end points' y, so the wall is 4 high
    // because its callers pass y 0.
    Triangles wall = quad(a, {a.x, 4.0f, a.z}, {b.x, 4.0f, b.z}, b);
    append(wall, flipped(wall));
    return wall;
}

std::unique_ptr<world::World> scenario_world() {
    // Sixteen cells of 4 each way make 64, which from -32 reaches +32.
    Triangles geometry = floor_grid({-scenario::FLOOR_EDGE, 0.0f, -scenario::FLOOR_EDGE}, 16, 16, 4.0f);
    // The corridor round the sealed guard.
    const float x0 = scenario::GUARD_AT[scenario::SEALED_GUARD].x - 0.5f,
                x1 = scenario::GUARD_AT[scenario::SEALED_GUARD].x + 0.5f;
    // With the guard at x -10 the side walls stand at x -10.5 and -9.5. The two short walls after
    // them close both ends, so no opening is left.
    append(geometry, scenario_wall({x0, 0.0f, -1.0f}, {x0, 0.0f, scenario::CORRIDOR_END}));
    append(geometry, scenario_wall({x1, 0.0f, -1.0f}, {x1, 0.0f, scenario::CORRIDOR_END}));
    append(geometry, scenario_wall({x0, 0.0f, -1.0f}, {x1, 0.0f, -1.0f}));
    append(geometry, scenario_wall({x0, 0.0f, scenario::CORRIDOR_END}, {x1, 0.0f, scenario::CORRIDOR_END}));
    // The pocket at the wire's end.
    append(geometry, floor_grid({scenario::POCKET_START, 0.0f, -1.0f}, 3, 1, 2.0f));
    // The walls start at x 58, 4 before the pocket's floor: three cells of 2 carry that floor from
    // x 62 to 68, while the main floor ends at x 32.
    append(geometry, scenario_wall({58.0f, 0.0f, -1.0f}, {scenario::POCKET_END, 0.0f, -1.0f}));
    append(geometry, scenario_wall({58.0f, 0.0f, 1.0f}, {scenario::POCKET_END, 0.0f, 1.0f}));
    append(geometry, scenario_wall({scenario::POCKET_END, 0.0f, -1.0f}, {scenario::POCKET_END, 0.0f, 1.0f}));
    LevelFixture f;
    f.add_part(1, "scenario kit");
    f.add_placed(0, f.add_object(0, MapObject{"FLOOR", 1, 0, geometry}), 0x8001, identity_transform());
    auto built = world::World::build(f.level(), f.instances(), std::nullopt);
    // An empty result stops here, so a caller never receives a null world and scenario_scene can
    // dereference it for the player's body.
    if (!built) throw std::runtime_error("the scenario level did not build");
    return std::move(*built);
}

// The list index gives each guard its identity: index 2 gets control_key 42 and id 2. Health
// starts equal to max_health, so the guard is unhurt.
objects::Drone scenario_guard(Vec3 at, std::uint64_t index) {
    objects::Drone g;
    g.in_play = 1;
    g.awake = 1;
    g.drawn = 1;
    g.started = 1;
    g.health = g.max_health = scenario::GUARD_HEALTH;
    g.team = scenario::GUARD_TEAM;
    g.drone_type = scenario::GUARD_MODE;
    g.weapon_class = scenario::GUARD_ANIM_SET;
    g.state = scenario::GUARD_STATE;
    g.pos = at;
    g.control_key = scenario::GUARD_PLACEMENT + index;
    g.id = index;
    return g;
}

// node_links runs parallel to nodes and must have the same length. Its entries stay as
// default-built, so the path has points but no links filled in.
nav::NavPath scenario_path(std::vector<Vec3> points) {
    nav::NavPath path;
    for (const Vec3& p : points) path.nodes.push_back({std::nullopt, p.x, p.y, p.z, 0});
    path.node_links.resize(path.nodes.size());
    return path;
}

objects::Searchlight scenario_part(std::uint8_t role, Vec3 at) {
    objects::Searchlight s;
    s.role = role;
    s.position = at;
    // Off, and no channel switches it on: the ticks leave it where it is.
    s.state = objects::SEARCHLIGHT_OFF;
    return s;
}

WeaponTable scenario_weapons() {
    // Eighty weapons share sixteen ammunition kinds, five to a kind: weapon 17 uses kind 1 and
    // idle script 0x111.
    WeaponTableBuilder t(scenario::WEAPONS);
    for (std::size_t n = 0; n < scenario::WEAPONS; ++n)
        t.weapon(n)
            .ammo_kind(static_cast<std::uint8_t>(n % scenario::AMMO_KINDS))
            .idle_script(scenario::idle_script_of(n))
            .clip_size(8);
    return t.build();
}

}  // namespace

scene::Scene scenario_scene(std::uint32_t level_id) {
    sim::Sim sim;
    sim.world = scenario_world();
    sim.drones.level_id = level_id;
    // The order of GUARD_AT becomes the order of the guard list, which is what lets GATED_GUARD,
    // SEALED_GUARD and OPEN_GUARD serve as indices.
    for (std::uint64_t i = 0; i < scenario::GUARD_AT.size(); ++i)
        sim.drones.guards.push_back(scenario_guard(scenario::GUARD_AT[i], i));
    sim.drones.guards[scenario::GATED_GUARD].wake_channel = scenario::GATE_CHANNEL;
    // The open guard's nearest node is its own lone path's; every spot ahead
    // of it (+z) is nearer to the second path.
    const Vec3 open = scenario::GUARD_AT[scenario::OPEN_GUARD];
    // The open guard stands at z 0 on the lone node. At z 4 that node is 4 away but the second
    // path's first node, at z 2, only 2.
    sim.navigation.graph.paths = {
        scenario_path({open}),
        scenario_path({{open.x, open.y, 2.0f}, {open.x, open.y, 8.0f}, {open.x, open.y, 20.0f}})};
    objects::Door door;
    door.glist = scenario::DOOR_MODEL;
    sim.drones.doors.doors.push_back(door);
    objects::WorldBlock wire;
    wire.centre = scenario::WIRE_CENTRE;
    wire.half_x = scenario::WIRE_HALF;
    wire.half_z = 0.1f;
    sim.placement_links.objects.push_back(wire);

    std::vector<objects::Searchlight>& parts = sim.drones.searchlights.lights;
    // The order here must match HEAD_A, SPOT_A, HEAD_B, HEAD_C and SPOT_C, because they are used
    // as indices and a head's link holds its spot's position in this list. Head B, at index 5, is
    // given no link.
    parts = {scenario_part(objects::SEARCHLIGHT_YOKE, scenario::HEAD_A_AT),
             scenario_part(objects::SEARCHLIGHT_HEAD, scenario::HEAD_A_AT),
             scenario_part(objects::SEARCHLIGHT_SPOT, scenario::SPOT_A_AT),
             scenario_part(objects::SEARCHLIGHT_BEAM, scenario::HEAD_A_AT),
             scenario_part(objects::SEARCHLIGHT_GLARE, scenario::HEAD_A_AT),
             scenario_part(objects::SEARCHLIGHT_HEAD, scenario::HEAD_B_AT),
             scenario_part(objects::SEARCHLIGHT_HEAD, scenario::HEAD_C_AT),
             scenario_part(objects::SEARCHLIGHT_SPOT, {-10000.0f, -10000.0f, -10000.0f})};
    parts[scenario::HEAD_A].links[objects::SEARCHLIGHT_SPOT] = scenario::SPOT_A;
    parts[scenario::HEAD_A].yaw_centre = scenario::HEAD_A_MID;
    parts[scenario::HEAD_C].links[objects::SEARCHLIGHT_SPOT] = scenario::SPOT_C;

    sim.weapons = scenario_weapons();
    sim.drones.inventory = objects::Inventory::empty(scenario::WEAPONS, scenario::AMMO_KINDS);
    sim.local_slot.body = world::Body::spawn(*sim.world, {0.0f, 0.0f, 0.0f}, 0.0f);

    scene::Scene scene;
    scene.sim = std::move(sim);
    return scene;
}

scene::Scene boxed_guards_scene(std::size_t guards) {
    sim::Sim sim;
    // The last guard stands 40 beyond the place it would have in the row: with three guards the
    // boxed ones are at x 0 and 4, and the last at 48 instead of 8.
    const float last = 4.0f * static_cast<float>(guards) + 36.0f;
    // The floor runs from x -32 to 32 past the last guard. Three guards need 112 / 4 = 28 columns,
    // and the division leaves no remainder for any count.
    Triangles geometry = floor_grid({-32.0f, 0.0f, -32.0f}, static_cast<int>((last + 64.0f) / 4.0f), 16, 4.0f);
    for (std::size_t i = 0; i < guards; ++i) {
        const float x = i + 1 < guards ? 4.0f * static_cast<float>(i) : last;
        sim.drones.guards.push_back(scenario_guard({x, 1.0f, 0.0f}, i));
        // The last guard is already in the list at this point; leaving now keeps walls from being
        // put round it.
        if (i + 1 == guards) break;
        append(geometry, scenario_wall({x - 0.5f, 0.0f, -0.5f}, {x + 0.5f, 0.0f, -0.5f}));
        append(geometry, scenario_wall({x - 0.5f, 0.0f, 0.5f}, {x + 0.5f, 0.0f, 0.5f}));
        append(geometry, scenario_wall({x - 0.5f, 0.0f, -0.5f}, {x - 0.5f, 0.0f, 0.5f}));
        append(geometry, scenario_wall({x + 0.5f, 0.0f, -0.5f}, {x + 0.5f, 0.0f, 0.5f}));
    }
    LevelFixture f;
    f.add_part(1, "boxed guards");
    f.add_placed(0, f.add_object(0, MapObject{"FLOOR", 1, 0, geometry}), 0x8001, identity_transform());
    auto built = world::World::build(f.level(), f.instances(), std::nullopt);
    if (!built) throw std::runtime_error("the boxed guards' level did not build");
    sim.world = std::move(*built);
    scene::Scene scene;
    scene.sim = std::move(sim);
    return scene;
}

}  // namespace gw::test
