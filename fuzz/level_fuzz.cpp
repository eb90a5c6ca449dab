// A whole level archive: the parse, every query the scene build makes, the
// collision world built from its static instances, the doors, searchlights,
// lights, use objects, path objects, props, monitors and hurt zones with a few
// ticks, the breakables with one hit each, the cars, the floating bodies with
// ten steps and volume queries, the start points of a level carried into it,
// the mechanisms, markers, slot table and environment, the whole
// level-object build with a few object ticks, the triggers with a few steps,
// and the script objects with 60 steps.
//
// Input: the archive's bytes. A level that parses must answer every query
// with indices inside its own lists and views inside its own blocks; its
// world either builds or says why, and answers casts and box queries with
// fractions in [0, 1] and nodes of its own meshes.
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "formats/level/level.hpp"
#include "formats/level/name_ids.hpp"
#include "game/tick/pickup_pass.hpp"
#include "game/ai/placement_services.hpp"
#include "game/objects/breakables.hpp"
#include "game/objects/cars.hpp"
#include "game/objects/copter.hpp"
#include "game/objects/doors.hpp"
#include "game/objects/environment.hpp"
#include "game/objects/gadget_picks.hpp"
#include "game/objects/hurt_zones.hpp"
#include "game/objects/level_carry.hpp"
#include "game/objects/level_objects.hpp"
#include "game/objects/lights.hpp"
#include "game/objects/markers.hpp"
#include "game/objects/mechanisms.hpp"
#include "game/objects/monitors.hpp"
#include "game/objects/path_objects.hpp"
#include "game/objects/props.hpp"
#include "game/objects/searchlights.hpp"
#include "game/objects/slot_table.hpp"
#include "game/objects/use_objects.hpp"
#include "game/objects/world_fx.hpp"
#include "game/objects/world_spheres.hpp"
#include "game/script/script_object.hpp"
#include "game/script/triggers.hpp"
#include "game/world/rigid_bodies.hpp"
#include "game/world/world.hpp"
#include "support/game/objects/level_build_kit.hpp"

namespace {

void check_instance(const gw::Level& level, const gw::PlacedInstance& instance) {
    if (instance.part >= level.parts.size()) __builtin_trap();
    if (instance.entity >= level.parts[instance.part].entities.size()) __builtin_trap();
}

// Expansion can give each leaf the whole triangle range; past this many
// records summed over the instances, a world would only measure the memory of
// the fuzzing machine, not find faults.
constexpr std::size_t MAX_WORLD_RECORDS = 1 << 16;

void check_cast(const gw::world::RayCast& cast) {
    if (cast.nearest && !(*cast.nearest >= 0.0f && *cast.nearest <= 1.0f)) __builtin_trap();
    for (std::size_t i = 0; i < cast.hits.size(); ++i) {
        const float f = cast.hits[i].fraction;
        if (!(f >= 0.0f && f <= 1.0f)) __builtin_trap();
        if (cast.nearest && !(f < *cast.nearest)) __builtin_trap();
        if (i > 0 && cast.hits[i - 1].fraction > f) __builtin_trap();
    }
}

// The collision world of the level's static instances, or none when it does
// not build or has more triangle records than a fuzz run should walk.
std::unique_ptr<gw::world::World> bounded_world(const gw::Level& level, const gw::InstanceList& instances) {
    std::size_t records = 0;
    for (const gw::PlacedInstance& instance : instances.instances) {
        const auto& collision = level.parts[instance.part].entities[instance.entity].collision;
        if (collision) records += collision->triangle_records.size();
    }
    if (records > MAX_WORLD_RECORDS) return nullptr;
    auto built = gw::world::World::build(level, instances.instances, std::nullopt);
    return built ? std::move(*built) : nullptr;
}

void check_world(const gw::Level& level) {
    using namespace gw::world;
    const gw::InstanceList instances = level.queries(true);
    const std::unique_ptr<World> built = bounded_world(level, instances);
    if (!built) return;
    World& world = *built;
    const CollisionMesh& mesh = world.static_mesh;
    for (const std::uint32_t owner : mesh.node_owners)
        if (owner >= world.object_marks.size()) __builtin_trap();

    // Moving objects: every model the level names, at its first instances' places.
    std::vector<WorldObject> objects;
    for (const auto& [id, ref] : level.entity_index) {
        if (objects.size() == 8) break;
        gw::Mat4 at{};
        for (std::size_t k = 0; k < 4; ++k) at[k][k] = 1.0f;
        if (objects.size() < instances.instances.size()) at = instances.instances[objects.size()].transform;
        // Every other object is one that rays ignore.
        const std::uint64_t key = objects.size() + ((objects.size() & 1) != 0 ? KEY_RAYS_IGNORE : 0);
        objects.push_back({key, static_cast<std::uint32_t>(id), at});
    }
    world.update_objects(objects);
    world.update_objects(objects);

    // Casts down through and along each of the first instances, and boxes around them.
    std::size_t n = 0;
    for (const gw::PlacedInstance& instance : instances.instances) {
        if (n++ == 16) break;
        const gw::Vec3 p{instance.transform[3][0], instance.transform[3][1], instance.transform[3][2]};
        const gw::Vec3 above{p.x, p.y + 3.0f, p.z}, below{p.x, p.y - 3.0f, p.z};
        const gw::Vec3 far{p.x + 40.0f, p.y - 1.0f, p.z + 7.0f};
        check_cast(world.cast_ray(above, below, true, true, true));
        check_cast(world.cast_ray(far, p, n % 2 == 0, true, false));
        (void)world.ground_below(p, 9.0f);
        NodeCandidates nodes = WorldGrid::candidates(mesh, above, below);
        while (const auto node = nodes.next())
            if (*node >= mesh.nodes.size()) __builtin_trap();
        (void)WorldGrid::any_hit(mesh, above, below, node_hit_any_plain(mesh, above, gw::world::sub(below, above)));
        const gw::Vec3 lo{p.x - 2.0f, p.y - 2.0f, p.z - 2.0f}, hi{p.x + 2.0f, p.y + 2.0f, p.z + 2.0f};
        (void)world.triangles_in_box(lo, hi);
    }
    (void)world.object_boxes();
}

// Items dropped above the first instances fall onto the level's geometry and
// spin; once one lands, a further fall step leaves it where it is.
void check_pickups(const gw::Level& level) {
    const gw::InstanceList instances = level.queries(true);
    const std::unique_ptr<gw::world::World> built = bounded_world(level, instances);
    if (!built) return;
    std::size_t n = 0;
    for (const gw::PlacedInstance& instance : instances.instances) {
        if (n++ == 8) break;
        gw::ai::Pickup p;
        p.matrix = instance.transform;
        p.matrix[3][1] = p.matrix[3][1] + 2.0f;
        p.prev_position = p.position();
        p.hold_offset = {0.0f, 0.25f, 0.0f};
        p.spinning = 1;
        p.pick_state = 0;
        for (int t = 0; t < 120 && p.pick_state == 0; ++t) {
            p.spin();
            p.fall(*built);
        }
        if (p.pick_state != 1) continue;
        const gw::Mat4 rest = p.matrix;
        p.fall(*built);
        if (std::memcmp(&rest, &p.matrix, sizeof rest) != 0) __builtin_trap();
    }
}

// A group copy compares every door with every other; past this many doors the
// ticks would measure the machine, not find faults.
constexpr std::size_t MAX_TICKED_DOORS = 256;

// The primary part's doors, and 60 ticks with an actor walking past each door.
void check_doors(const gw::Level& level) {
    using namespace gw::objects;
    const auto primary = level.primary_part();
    if (!primary) return;
    const gw::LevelPart& part = level.parts[*primary];
    Doors doors = Doors::build(part.placements, part.raw_blocks, level, *primary);
    if (doors.doors.size() != door_placement_indices(part.placements).size()) __builtin_trap();
    if (doors.doors.size() > MAX_TICKED_DOORS) return;
    gw::Channels channels;
    doors.set_open_channels(channels, 0);
    for (std::uint32_t frame = 1; frame <= 60; ++frame) {
        std::vector<NearActor> near;
        std::vector<DoorActor> actors;
        for (const Door& d : doors.doors) {
            const gw::Vec3 p{d.sph_pos.x + 0.1f * static_cast<float>(frame) - 3.0f, d.sph_pos.y, d.sph_pos.z};
            near.push_back({p, 0.4f, 0});
            actors.push_back({p, p, 0.3f, p, p, 0.3f, p, static_cast<std::uint8_t>(frame & 1), 1});
            if (near.size() == 8) break;
        }
        if (frame == 30) channels.set(frame, 1, frame);
        doors.snapshot_channels(channels);
        doors.reset_group_state();
        if (level.parts.size() > 1) (void)doors.near_open_pass(near, channels, frame);
        for (std::size_t i = 0; i < doors.doors.size(); ++i) {
            (void)doors.tick_door(i, channels, near, frame);
            if (frame % 7 == 0) {
                std::vector<DoorSound> sounds;
                (void)doors.react(i, near.front().position, (i & 1) != 0, channels, frame, sounds);
            }
        }
        (void)doors.step(actors, channels, frame, std::nullopt);
        if (doors.contacts.size() != doors.doors.size()) __builtin_trap();
        doors.sync_groups();
        for (std::size_t i = 0; i < doors.doors.size(); ++i) {
            const std::uint16_t state = doors.doors[i].state;
            if (state != DOOR_CLOSED && state != DOOR_OPEN && state != DOOR_OPENING && state != DOOR_CLOSING)
                __builtin_trap();
            (void)doors.first_touch(i, false, channels);
        }
    }
}

// Past this many searchlights the ticks would measure the machine.
constexpr std::size_t MAX_TICKED_SEARCHLIGHTS = 256;

// The primary part's searchlights and lights, with 60 ticks against an empty
// world, a player walking past and a shot at every head now and then.
void check_searchlights(const gw::Level& level) {
    using namespace gw::objects;
    const auto primary = level.primary_part();
    if (!primary) return;
    const gw::LevelPart& part = level.parts[*primary];
    gw::Rng rng = gw::Rng::for_level(0);
    Searchlights searchlights = Searchlights::build(part.placements, rng, level, *primary);
    if (searchlights.lights.size() != searchlight_placement_indices(part.placements).size()) __builtin_trap();
    DynamicLights lights;
    lights.add_level_lights(level, *primary, rng);
    for (std::size_t p = 0; p < part.placements.size() && p < 4096; ++p)
        lights.add_placed_light(level, *primary, p, rng);
    if (searchlights.lights.size() > MAX_TICKED_SEARCHLIGHTS) return;
    for (const Searchlight& s : searchlights.lights)
        for (const auto& link : s.links)
            if (link && *link >= searchlights.lights.size()) __builtin_trap();
    auto built = gw::world::World::build(level, {}, std::nullopt);
    if (!built) return;
    gw::Channels channels;
    for (std::uint32_t frame = 1; frame <= 60; ++frame) {
        const gw::Vec3 player{0.5f * static_cast<float>(frame), 0, 1};
        const SearchlightViewer viewer{player, {player.x, 2, -3}};
        if (frame == 20) channels.set(frame, 1, frame);
        for (std::size_t i = 0; i < searchlights.lights.size(); ++i) {
            std::vector<SearchlightShot> shots;
            if (frame % 15 == 0) shots.push_back({searchlights.lights[i].position, {}, 1.0f, 0});
            (void)searchlights.step(i, **built, viewer, channels, shots, frame);
            if (searchlights.lights[i].state > SEARCHLIGHT_OFF) __builtin_trap();
        }
        lights.step(channels, frame + 1, rng);
        const auto render = DynamicLights::iter(lights.lights, {}, searchlights);
        (void)pick_for_render(render, player, 1.0f, frame % 2 == 0 ? 0x80u : 0x100u);
    }
}

// Every prop is hit once at its own box; the lists keep their sizes and a
// monitor never shows a camera outside the camera list.
void check_props(const gw::Level& level) {
    using namespace gw::objects;
    Props props = Props::build(level);
    Monitors monitors = Monitors::build(level);
    const std::size_t counts[3] = {props.props.size(), props.shot_switches.size(), props.gun_cases.size()};
    gw::Channels channels;
    for (std::size_t i = 0; i < counts[0] && i < 256; ++i) {
        const Box box = props.props[i].box;
        (void)props.damage_in_box(box.min, box.max, static_cast<std::uint16_t>(i % 2 == 0 ? 84 : 103), 1, 50.0f,
                                  channels, 1);
        (void)segment_box_entry(box.min, props.props[i].position, box);
    }
    std::vector<MonitorCamera> cameras{{1, 1, 0, 0, 0}, {2, 1, 0, 2, 0}, {3, 1, 0, 2, 3}};
    for (std::size_t i = 0; i < monitors.list.size() && i < 64; ++i)
        (void)monitors.use_monitor(i, std::span<const MonitorCamera>(cameras));
    for (int tick = 0; tick < 8; ++tick) {
        (void)props.step(channels, 1);
        props.update_shade();
        monitors.step(std::span<MonitorCamera>(cameras), channels, 1);
    }
    if (props.props.size() != counts[0] || props.shot_switches.size() != counts[1] ||
        props.gun_cases.size() != counts[2])
        __builtin_trap();
    if (const auto view = monitors.active(); view && view->camera >= cameras.size()) __builtin_trap();
}


// The use objects, switches, keyed-path objects and rotators of the primary
// part, the use picks of every placement and one past them, and a few use
// actions and ticks.
void check_use_and_paths(const gw::Level& level) {
    using namespace gw::objects;
    const auto primary = level.primary_part();
    if (!primary) return;
    const gw::LevelPart& part = level.parts[*primary];
    UseObjects use = build_use_object_lists(part.placements);
    use.build(level, *primary);
    for (const UseObject& o : use.use_objects)
        if (o.state != USE_READY) __builtin_trap();
    std::vector<std::uint64_t> indices;
    for (std::uint64_t i = 0; i <= part.placements.size() && i < 64; ++i) indices.push_back(i);
    const UsePicks picks = UsePicks::build(level, *primary, indices, indices, indices);
    if (picks.watcher_picks.size() != indices.size()) __builtin_trap();
    const PathMovers movers = build_path_movers(part.placements, part.raw_blocks, level, *primary);
    for (const PathObject& o : movers.movers) {
        if (o.keys.keys.empty() || o.placement >= part.placements.size()) __builtin_trap();
        (void)path_object_sphere(o);
    }
    const PathRotators rotators = build_path_rotators(part.placements, part.raw_blocks);
    for (const PathRotator& r : rotators.rotators)
        if (!is_rotator_kind(part.placements[r.placement].kind_word)) __builtin_trap();
    gw::Channels channels;
    std::vector<CharacterInstance> characters(2);
    characters[1].slot = 7;
    for (UseSwitch& s : use.switches) s.character = s.placement % 3;
    const ShapeTriangles shapes;
    for (std::uint32_t frame = 0; frame < 8; ++frame) {
        const gw::Vec3 at = frame < use.use_objects.size() ? use.use_objects[frame].centre : gw::Vec3{};
        (void)use.use_step(characters, channels, at, {}, frame, shapes, {});
        std::vector<SegmentRecord> segments{{at, {at.x + 1.0f, at.y, at.z}, SegmentRecord::USE_SHOT}};
        use.tick(frame % 2 == 0 ? std::span<const SegmentRecord>(segments) : std::span<const SegmentRecord>(),
                 characters, channels, frame);
    }
}

// The view-ray picks over the level's locks, sphere markers and use objects:
// rays from each object toward the next pick only indices of their own lists,
// fractions in [0, 1] and marker centres; the objects' models make trigger shapes.
void check_gadget_picks(const gw::Level& level) {
    using namespace gw::objects;
    const auto primary = level.primary_part();
    if (!primary) return;
    const std::unique_ptr<gw::world::World> built = bounded_world(level, level.queries(true));
    if (!built) return;
    const gw::world::World& world = *built;
    const gw::LevelPart& part = level.parts[*primary];
    UseObjects use = build_use_object_lists(part.placements);
    use.build(level, *primary);
    const Locks locks = build_locks(part.placements, 2, level, *primary);
    const SphereMarkers markers = build_sphere_markers(part.placements, level, *primary);
    std::vector<gw::Vec3> points;
    for (const UseObject& o : use.use_objects) points.push_back(o.centre);
    for (const Lock& l : locks.locks) points.push_back(l.centre);
    for (std::size_t i = 0; i < points.size() && i < 16; ++i) {
        const gw::Vec3 from = points[i], to = points[(i + 1) % points.size()];
        const gw::Vec3 d{(to.x - from.x) * 0.02f, (to.y - from.y) * 0.02f, (to.z - from.z) * 0.02f};
        const UseRayPick pick = use_object_ray_pick(use.use_objects, from, d, world);
        if (pick.found && (pick.index >= use.use_objects.size() || !(pick.fraction >= 0.0f && pick.fraction <= 1.0f)))
            __builtin_trap();
        const LockPickResult lock = lock_pick(from, d, from, locks.locks, world, 2.0f);
        if (lock.flag > 1 || (lock.flag == 1 && lock.index >= locks.locks.size())) __builtin_trap();
        if (const auto centre = ray_nearest_object(markers.markers, from, d, 50.0f, 1, 10.0f)) {
            bool listed = false;
            for (const SphereMarker& m : markers.markers) listed = listed || m.centre == *centre;
            if (!listed) __builtin_trap();
        }
        (void)view_ray_segment(world, from, d);
    }
    for (const UseObject& o : use.use_objects) {
        const auto model = world.model_triangles.find(o.model_id);
        if (model == world.model_triangles.end()) continue;
        const std::vector<std::uint32_t> params{o.model_id, 0, 1, 2, 3, 4, 5, 6, 7};
        const auto trigger =
            gw::script::Trigger::from_script_actor(~std::uint64_t{o.model_id}, 1, params, model->second);
        if (trigger && (trigger->planes.size() != model->second.size() || trigger->list.size() != 7)) __builtin_trap();
    }
}

// Steps cost a few hundred operations per body; past this many bodies the
// ten steps would measure the machine, not find faults.
constexpr std::size_t MAX_STEPPED_BODIES = 1024;

// The floating bodies: every index the build stores lies inside its lists, and
// ten steps with and without buoyancy draws keep the generator's count exact.
void check_rigid_bodies(const gw::Level& level) {
    using namespace gw::world;
    RigidBodies bodies = RigidBodies::build(level, nullptr);
    const auto primary = level.primary_part();
    const std::size_t placements = primary ? level.parts[*primary].placements.size() : 0;
    for (const Volume& v : bodies.volumes) {
        if (v.cell >= placements) __builtin_trap();
        if (v.has_current != 0 && v.current >= bodies.currents.size()) __builtin_trap();
    }
    for (const RigidBody& b : bodies.bodies) {
        if (b.in_current != 0 && b.current >= bodies.currents.size()) __builtin_trap();
        if (b.placement_index >= placements) __builtin_trap();
    }
    if (bodies.bodies.size() > MAX_STEPPED_BODIES) return;
    gw::Rng rng = gw::Rng::for_level(0);
    for (std::uint8_t tick = 0; tick < 10; ++tick) {
        for (std::size_t i = 0; i <= bodies.bodies.size(); ++i) {
            const std::uint64_t before = rng.draws;
            const StepResult r = bodies.step(i, tick, rng);
            if (rng.draws - before != r.splashed) __builtin_trap();
        }
    }
    for (const RigidBody& b : bodies.bodies) (void)bodies.volume_at(b.position);
    for (const Volume& v : bodies.volumes) {
        const VolumeHit hit = bodies.volume_at(v.min);
        if (v.min.x <= v.max.x && v.min.y <= v.max.y && v.min.z <= v.max.z && hit.found != 1) __builtin_trap();
    }
}

// Past this many items one hit each would measure the machine, not find faults.
constexpr std::size_t MAX_HIT_BREAKABLES = 64;

// Every breakable hit once through its box, each once more (which must do
// nothing), the pieces stepped; every hurt zone started, stepped and touched.
// The start points of the next level: kinds 0 and 1 only, and a pick inside
// the list unless nothing can be picked.
void check_start_points(const gw::Level& level) {
    const std::vector<gw::objects::StartPoint> points = gw::objects::collect_start_points(level);
    for (const auto& p : points)
        if (p.kind > 1) __builtin_trap();
    const gw::objects::StartPick pick = gw::objects::pick_start_point(points, gw::Channels{});
    if (pick.found ? pick.index >= points.size() || points[pick.index].kind != 1 : pick.index != points.size())
        __builtin_trap();
}

void check_breakables(const gw::Level& level) {
    using namespace gw::objects;
    // Each leaf may claim every record, so leaves x records bounds what the
    // objects expand; past the world's bound the run would only measure memory.
    std::size_t expanded = 0;
    for (const gw::LevelPart& part : level.parts)
        for (const gw::LevelEntity& e : part.entities)
            if (e.collision) expanded += e.collision->nodes.size() * e.collision->triangle_records.size();
    if (expanded > MAX_WORLD_RECORDS) return;
    Breakables b = Breakables::build(level);
    gw::Rng rng = gw::Rng::for_level(1);
    const std::vector<BreakGuard> guards{{1, 12, 5.0f}, {1, 12, 0.0f}};
    std::vector<GuardMessage> messages;
    const std::size_t n = std::min(b.items.size(), MAX_HIT_BREAKABLES);
    for (std::size_t i = 0; i < n; ++i) {
        const gw::Vec3 lo = b.items[i].box_min, hi = b.items[i].box_max;
        const gw::Vec3 from{lo.x - 1.0f, lo.y - 1.0f, lo.z - 1.0f}, to{hi.x + 1.0f, hi.y + 1.0f, hi.z + 1.0f};
        const BreakGuardContext context{guards, 0x07000001, 0, &messages};
        const std::size_t shards = b.shards.size();
        (void)b.hit(i, from, to, rng, context);
        if (b.items[i].broken != 1) __builtin_trap();
        if (b.shards.size() - shards > MAX_SHARDS_PER_HIT) __builtin_trap();
        const gw::Rng before = rng;
        if (b.hit(i, from, to, rng, context) || !(rng == before)) __builtin_trap();
    }
    if (messages.size() > n) __builtin_trap();
    for (int tick = 0; tick < 4; ++tick) b.step_pieces();

    HurtZones zones = build_hurt_zones(level);
    for (std::size_t i = 0; i < zones.size() && i < MAX_HIT_BREAKABLES; ++i) {
        HurtZone& z = zones[i];
        const gw::Vec3 lo = z.box_min, hi = z.box_max;
        const std::vector<gw::SegmentEnds> shot{{lo, hi}};
        (void)z.start_by_shot(shot);
        for (int tick = 0; tick < 4; ++tick) {
            z.step();
            (void)z.touch(tick % 2 == 0, lo);
            (void)z.segment_hit(true, lo, hi, 0.4f);
        }
    }
}

// Mechanisms and markers: every builder takes any placements; a short run of
// steps draws three numbers per gun that fires and nothing else.
void check_mechanisms_and_markers(const gw::Level& level) {
    using namespace gw::objects;
    const auto primary = level.primary_part();
    if (!primary) return;
    const gw::LevelPart& part = level.parts[*primary];
    Mechanisms m = build_mechanisms(part.placements, part.raw_blocks, level, *primary);
    for (std::size_t i = 0; i < m.marked.size(); ++i)
        if (m.marked[i].index != i) __builtin_trap();
    for (const KeyTrack& t : m.tracks) (void)t.sample_phase(0.5f);
    gw::WeaponTable weapons;
    weapons.weapons.resize(3);
    weapons.weapons[1][2] = 0x3B;
    gw::Channels channels;
    for (std::uint32_t c = 1; c < gw::Channels::COUNT; c += 3) channels.set(c, 1, 0, gw::ChannelLogs{}, nullptr);
    gw::Rng rng = gw::Rng::for_level(0);
    std::vector<Shot> bullets;
    std::array<std::int32_t, Mechanisms::RULE_TABLE_SIZE> table{};
    for (std::uint32_t tick = 0; tick < 4; ++tick) m.step(channels, weapons, rng, bullets, {}, tick, table);
    if (rng.draws != 3 * bullets.size()) __builtin_trap();

    (void)build_script_objects(part.placements, level, *primary);
    (void)build_locks(part.placements, 1, level, *primary);
    (void)build_sphere_markers(part.placements, level, *primary);
    const TriangleObjects triangles = build_triangle_objects(part.placements, level, *primary);
    for (const TriangleObject& o : triangles.objects) {
        const gw::Vec3 a{o.centre.x, o.centre.y + 3.0f, o.centre.z}, b{o.centre.x, o.centre.y - 3.0f, o.centre.z};
        const auto t = segment_hits_triangle_object(o, a, b);
        if (t && !(*t >= 0.0f && *t <= 1.0f)) __builtin_trap();
    }
}

// The cars of every mode: eight at most, numbered in order, one draw per car in mode 3 only.
void check_cars(const gw::Level& level) {
    using namespace gw::objects;
    for (std::uint32_t mode : {0u, 1u, 3u}) {
        Cars cars;
        gw::Rng rng = gw::Rng::for_level(1);
        cars.build(level, true, mode, 0x07000010, rng);
        if (cars.count > Cars::CAPACITY || rng.draws != (mode == 3 ? cars.count : 0)) __builtin_trap();
        for (std::size_t k = 0; k < Cars::CAPACITY; ++k)
            if (cars.slots[k].has_value() != (k < cars.count) || (cars.slots[k] && cars.slots[k]->index != k))
                __builtin_trap();
    }
}

void check_index(std::uint64_t index, std::size_t size) {
    if (index >= size) __builtin_trap();
}

// The level-object build with empty constructors on three guards, the
// part-wide lists, and three ticks of the objects: every index the build
// stores must lie inside the list it names.
void check_level_objects(const gw::Level& level) {
    using namespace gw::objects;
    std::size_t records = 0;
    for (const gw::LevelPart& part : level.parts)
        for (const gw::LevelEntity& e : part.entities)
            if (e.collision) records += e.collision->nodes.size() * e.collision->triangle_records.size();
    if (records > MAX_WORLD_RECORDS) return;
    auto built = gw::world::World::build(level, level.queries(true).instances, std::nullopt);
    if (!built) return;
    Drones drones;
    drones.rng = gw::Rng::for_level(1);
    drones.guards = gw::test::three_guards(7, 1, 2);
    build_level_objects(drones, level, 0x07000001, built->get(), {});
    const auto primary = level.primary_part();
    const std::size_t placements = primary ? level.parts[*primary].placements.size() : 0;
    // Without a primary part the build stops before it checks the links.
    for (const Drone& g : drones.guards)
        if (primary && g.placement_link != 0) check_index(g.placement_link, placements);
    for (const UseSwitch& s : drones.use_objects.switches)
        if (s.character) check_index(*s.character, drones.nis_scripts.actors.size());
    for (const ItemRecord& item : drones.item_records)
        for (const std::uint64_t a : item.actors) check_index(a, drones.nis_scripts.actors.size());
    for (const CharacterInstance& c : drones.nis_scripts.actors) check_index(c.placement_index, placements);
    for (const DynamicLight& l : drones.dynamic_lights.lights)
        if (l.owner) check_index(*l.owner, drones.searchlights.lights.size());
    for (const ScriptMarker& m : drones.script_markers) check_index(m.placement_index, placements);
    for (std::uint32_t d = 1; d <= 4; ++d) (void)build_world_spheres_c(level, d);
    (void)build_world_spheres_a(level);
    (void)build_world_spheres_b(level);
    (void)build_world_spheres_d(level);
    (void)build_world_blocks(level);
    if (drones.doors.doors.size() > MAX_TICKED_DOORS) return;
    gw::test::ObjectTickInputs inputs;
    for (int tick = 0; tick < 3; ++tick) gw::test::object_tick(drones, **built, {0.0f, 0.0f, 0.0f}, inputs);
}

// The pulse slots with 200 steps, the flight paths of the primary part (every
// path names its own placement, and its speed is a number) and the helicopters.
void check_slots_and_environment(const gw::Level& level) {
    using namespace gw::objects;
    const auto primary = level.primary_part();
    if (!primary) return;
    const gw::LevelPart& part = level.parts[*primary];
    SlotTable slots = build_slot_table(part.placements);
    gw::Rng rng = gw::Rng::for_level(0);
    for (int tick = 0; tick < 200; ++tick) {
        const std::uint64_t before = rng.draws;
        for (const std::uint8_t b : slots.step(rng))
            if (b > 1) __builtin_trap();
        // At most three draws per slot and step.
        if (rng.draws - before > 3 * SlotTable::SLOT_COUNT) __builtin_trap();
    }
    const EnvObjects env = EnvObjects::build(part.placements, part.raw_blocks);
    for (const EnvPath& e : env.paths) {
        if (e.placement >= part.placements.size() || part.placements[e.placement].kind() != 0x2F) __builtin_trap();
        if (e.speed != e.speed || e.start_key > e.last_key) __builtin_trap();
    }
    // The helicopters with their channels set, 100 steps each without a world:
    // every path index they hold stays inside the path list.
    std::vector<Copter> copters = Copter::build(part.placements, env.paths, 4);
    gw::Channels channels;
    for (std::uint32_t c = 1; c < gw::Channels::COUNT; ++c) channels.set(c, 1, 0, {}, nullptr);
    ParticleList particles;
    CopterContext context;
    context.gun_a = context.gun_b = context.launcher = {true, {}, {0, 0, 1}, 1.0f, 1};
    for (Copter& c : copters) {
        c.smoke_point = gw::Vec3{};
        for (std::uint32_t tick = 0; tick < 100; ++tick) {
            c.hits.push_back({4.0f, 0, static_cast<std::uint8_t>(tick % 9)});
            (void)c.step(env.paths, channels, particles, tick, tick > 50, rng, context);
            if ((c.path && *c.path >= env.paths.size()) || (c.exit_path && *c.exit_path >= env.paths.size()))
                __builtin_trap();
        }
    }
}

// The world effects as built, then with a definition for every id the level's
// emitters name (parsed levels carry none), stepped a few ticks with a burst.
void check_world_fx(const gw::Level& level) {
    using namespace gw::objects;
    gw::Channels channels;
    ParticleList particles;
    gw::Rng rng = gw::Rng::for_level(1);
    WorldFx plain = WorldFx::build(level, 0x07000043);
    plain.tick(channels, 1, particles, rng);
    // Only smoke vents draw on a level without definitions, two draws a particle.
    if (rng.draws % 2 != 0 || particles.particles.size() > ParticleList::CAPACITY) __builtin_trap();

    gw::Level with_defs = level;
    if (const auto primary = with_defs.primary_part()) {
        gw::LevelPart& part = with_defs.parts[*primary];
        for (const gw::Placement& p : part.placements) {
            gw::EffectDef def;
            def.id = p.param(0);
            def.count = 8;
            def.per_tick = 3;
            def.life_base = 0.05f;
            def.speed_base = 1.0f;
            def.colour_keys = {{{255, 255, 255, 255}, 0.0f}, {{0, 0, 0, 0}, 1.0f}};
            part.effect_defs.push_back(def);
            if (part.effect_defs.size() >= 64) break;
        }
    }
    WorldFx fx = WorldFx::build(with_defs, 0);
    if (!fx.defs.empty() && fx.burst_at(fx.defs.begin()->first, {0, 0, 0}, {0, 0, 0}) == nullptr) __builtin_trap();
    fx.bolts_visible = 1;
    for (std::uint32_t tick = 0; tick < 8; ++tick) {
        fx.bolt_refresh = 1;
        particles.particles.clear();
        fx.tick(channels, tick, particles, rng);
        if (fx.particle_draws().size() > fx.emitters.size() * 8) __builtin_trap();
    }
}

// The triggers of the primary part, each stepped and moved a few ticks with a
// probe and a shot through its box: indices, lists and channels stay in range.
void check_triggers(const gw::Level& level) {
    using namespace gw::script;
    std::vector<Trigger> triggers = build_triggers(level);
    const auto primary = level.primary_part();
    if (!primary && !triggers.empty()) __builtin_trap();
    gw::Channels channels;
    for (std::uint32_t tick = 1; tick <= 4; ++tick) {
        for (Trigger& t : triggers) {
            if (primary && t.placement_index >= level.parts[*primary].placements.size()) __builtin_trap();
            if (t.type != TRIGGER_SWITCH && t.list.size() != 7) __builtin_trap();
            if (t.planes.size() > t.triangles.size()) __builtin_trap();
            const gw::Vec3 mid{(t.bounds_min.x + t.bounds_max.x) * 0.5f, (t.bounds_min.y + t.bounds_max.y) * 0.5f,
                               (t.bounds_min.z + t.bounds_max.z) * 0.5f};
            const TriggerProbe probes[] = {{t.bounds_min, t.bounds_max, 0.4f, 0, 0, 1, 0},
                                           {mid, t.bounds_max, 0.4f, -2, 0, 0, 1},
                                           {mid, mid, 0.4f, 7, 1, 1, 0}};
            const ShotTrace traces[] = {{t.bounds_min, t.bounds_max, 3}};
            (void)t.use_action(channels);
            if (t.type == TRIGGER_PRESENCE) {
                t.refresh_mover();
                if (t.is_satisfied(channels, probes, traces)) channels.set(t.channel, 1, tick);
            } else {
                t.step(channels, probes, traces, tick);
            }
            if (t.mover && t.mover->position > static_cast<float>(t.mover->last_key)) __builtin_trap();
        }
    }
    if (channels.values.size() != gw::Channels::COUNT) __builtin_trap();
}


// Script objects: every kind -39 placement builds or is skipped, and 60 steps
// with the level's own scripts keep the slot and state invariants.
void check_script_objects(const gw::Level& level) {
    using namespace gw::script;
    const auto primary = level.primary_part();
    if (!primary) return;
    std::vector<ScriptObject> objects = collect_script_objects(level.parts[*primary].placements);
    const gw::objects::ScriptTable scripts = gw::objects::ScriptTable::clone(level.cutscene_scripts);
    ScriptScene scene;
    gw::Channels channels;
    std::vector<ScriptEvent> events;
    for (std::uint32_t tick = 1; tick <= 60; ++tick) {
        for (ScriptObject& o : objects) {
            o.pulse = tick % 7 == 0;
            o.step(scripts, scene, channels, gw::ai::WorldAccess::neutral(), tick, events, tick == 30,
                   {{{0.0f, 0.0f, 0.0f, 1.0f}}, 0, 0, true});
            if (o.current > 1 || o.state > 7) __builtin_trap();
            if (o.finished && (o.slots[0] || o.slots[1])) __builtin_trap();
        }
        if (events.size() > (1u << 20)) events.clear();
    }
}

}  // namespace

// The guard slot table and the script timers over every placement of every
// part: a slot number is always a slot of the table, and a timer keeps its
// placement and its two intervals.
void check_placement_readers(const gw::Level& level) {
    gw::ai::PlacementSlots slots;
    for (const gw::LevelPart& part : level.parts) {
        for (std::size_t i = 0; i < part.placements.size(); ++i) {
            const gw::Placement& p = part.placements[i];
            if (gw::ai::PlacementSlots::decode(slots, p.params) >= slots.slots.size()) __builtin_trap();
            const auto timer = gw::objects::ScriptTimer::from_params(i, p.params);
            if (timer.placement != i || timer.interval != 10.0f || timer.interval_init != 10.0f) __builtin_trap();
        }
        for (std::uint64_t i : gw::ai::placements_of_kind_fc(part.placements)) check_index(i, part.placements.size());
    }
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto level = gw::Level::parse(gw::Bytes(data, size));
    if (!level) return 0;
    for (const auto& [id, ref] : level->entity_index) {
        if (id == -1) __builtin_trap();
        if (ref.part >= level->parts.size() || ref.entity >= level->parts[ref.part].entities.size()) __builtin_trap();
        if (level->resolve(id) != ref) __builtin_trap();
    }
    for (bool world : {false, true}) {
        for (const auto& instance : level->queries(world).instances) check_instance(*level, instance);
        for (const auto& instance : level->scene_instances(world).instances) check_instance(*level, instance);
    }
    for (const auto& t : level->entity_transforms()) check_instance(*level, t);
    for (const auto& a : level->read_instances().attachments) check_instance(*level, a);
    const auto raw = level->primary_raw_blocks();
    if (const auto primary = level->primary_part()) {
        if (*primary >= level->parts.size()) __builtin_trap();
        if (raw.size() != level->parts[*primary].raw_blocks.size()) __builtin_trap();
        for (const auto& placement : level->parts[*primary].placements) (void)gw::kind_228_params(placement);
    } else if (!raw.empty()) {
        __builtin_trap();
    }
    // Scripts are filed under the id their entry's name spells.
    for (const auto& [id, script] : level->cutscene_scripts) {
        if (script.id != id) __builtin_trap();
        for (const auto& stream : script.streams) (void)stream.decode();
    }
    check_world(*level);
    check_pickups(*level);
    check_doors(*level);
    check_searchlights(*level);
    check_use_and_paths(*level);
    check_gadget_picks(*level);
    check_rigid_bodies(*level);
    check_props(*level);
    check_breakables(*level);
    check_start_points(*level);
    check_mechanisms_and_markers(*level);
    check_cars(*level);
    check_level_objects(*level);
    check_slots_and_environment(*level);
    check_world_fx(*level);
    check_triggers(*level);
    check_script_objects(*level);
    check_placement_readers(*level);
    return 0;
}
