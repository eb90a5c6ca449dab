/*
 * Fills a scene and its simulation with objects of many kinds, then changes them frame by frame.
 * add_level_objects has to run once before step_level_objects, because the step indexes the lists
 * it filled, such as searchlight 3 and item 0, without checking their sizes. Both write through
 * scene.sim, which must hold a simulation. Some objects are tied together by plain numbers, such
 * as a placement or script id written in two places, so those have to change together.
 */
#include "support/scene/object_rows_kit.hpp"

#include <cmath>

#include "game/sim/character_lights.hpp"

namespace gw::test {
namespace {

// An identity matrix with a translation made from n: kit_object(20) moves by (20, 10, -20).
// Different n give different matrices, so a wrong row can be traced to its object.
Mat4 kit_object(float n) {
    Mat4 m = scene::IDENTITY;
    m[3] = {n, 0.5f * n, -n, 1.0f};
    return m;
}

// The three arguments form a key. The script actors added below carry the same values in
// script_id, stream and id.
scene::SceneInstance keyed_attachment(std::uint32_t model, std::uint8_t variant, std::uint32_t index) {
    scene::SceneInstance a;
    a.script_bound = 1;
    a.script_id = model;
    a.stream = variant;
    a.script_model = index;
    return a;
}

constexpr std::uint32_t KIT_SCRIPT_MODEL = 0x6000044;  // one of the models the wrap marks list

}  // namespace

LevelObjectCounts add_level_objects(scene::Scene& scene) {
    sim::Sim& s = *scene.sim;
    auto& d = s.drones;
    d.level_id = 0x7000004;

    for (int i = 0; i < 4; ++i) {
        objects::Searchlight light;
        light.transform = kit_object(static_cast<float>(20 + i));
        light.position = {static_cast<float>(3 * i), 4.0f, 1.0f};
        light.glare_size = 0.75f + static_cast<float>(i);
        // The scene lists the glares in list B, as the build does.
        if (i == 2) light.role = objects::SEARCHLIGHT_GLARE;
        d.searchlights.lights.push_back(light);
    }
    scene.companion_owners = {1};
    scene.type4_owners = {2};
    // Four searchlights, one companion owner and one type 4 owner take rows 0 to 5, so the three
    // billboards start at 6.
    scene.fixture_row_base = 6;
    scene.fc_positions = {{1.0f, 2.0f, 3.0f}, {2.0f, 2.0f, 3.0f}, {3.0f, 2.0f, 3.0f}};
    scene.fc_flags = {0, 1, 1};

    for (int i = 0; i < 2; ++i) {
        objects::Door door;
        door.transform = kit_object(static_cast<float>(30 + i));
        door.placement = static_cast<std::uint64_t>(100 + i);
        d.doors.doors.push_back(door);
    }
    // The placement of the second door, 100 + 1.
    scene.marked_doors.insert(101);
    d.path_movers.movers.resize(1);
    d.breakables.items.resize(2);
    d.locks.locks.resize(1);
    scene.transforms_2e = {kit_object(40.0f)};
    scene.count_34 = 1;
    d.turrets.resize(1);
    d.turrets[0].pos = {6.0f, 1.0f, 6.0f};
    d.path_rotators.rotators.resize(2);
    for (std::size_t i = 0; i < 2; ++i) {
        objects::PathRotator& r = d.path_rotators.rotators[i];
        r.transform = kit_object(50.0f + static_cast<float>(i));
        r.transform[2] = {0.6f, 0.0f, 0.8f, 0.0f};
        r.position = {static_cast<float>(i), 3.0f, 2.0f};
        r.beam_mode = 1;
        r.beam_length = 4.0f;
    }
    d.monitors.list.resize(1);
    d.monitors.list[0].camera = 1;
    scene.transforms_3b = {kit_object(60.0f), kit_object(61.0f)};
    d.mechanisms.marked.resize(1);
    scene.poses_71 = {scene::Pose71{{0.1f, 0.2f, 0.3f}, {7.0f, 0.0f, 7.0f}}};
    d.mechanisms.spinners.resize(1);
    scene.placements_d8 = {70};
    world::RigidBody body;
    // Must equal the entry in placements_d8 above.
    body.placement_index = 70;
    d.rigid_bodies.bodies.push_back(body);
    scene.records_fe = {{80, kit_object(80.0f)}};
    d.triangle_objects.objects.resize(1);
    // Must equal the key of the record in records_fe above.
    d.triangle_objects.objects[0].placement = 80;

    // Script objects that keyed attachments show; the second is driven as
    // an actor on some frames.
    for (std::uint32_t i = 0; i < 3; ++i) {
        script::ActorEntity actor;
        actor.script_id = KIT_SCRIPT_MODEL;
        actor.stream = 0;
        // The ids come out as 5, 5 and 6. The first two actors share a key and differ only in
        // opacity (0.25 and 0.5) and matrix.
        actor.id = 5 + (i == 2 ? 1 : 0);
        actor.extra = 0.25f * static_cast<float>(i + 1);
        actor.matrix = kit_object(90.0f + static_cast<float>(i));
        d.script_scene.entities.push_back({actor});
    }
    scene.instances.push_back(keyed_attachment(KIT_SCRIPT_MODEL, 0, 5));
    scene.instances.back().copy = 1;
    scene.instances.push_back(keyed_attachment(KIT_SCRIPT_MODEL, 0, 6));
    // No actor added above has this script id or stream, so this key matches none of them.
    scene.instances.push_back(keyed_attachment(0x6000010, 1, 5));

    // Attachments of every class: lit, special, grouping off, linked (in a
    // group and on a strand), anchored (grouped and not).
    scene::SceneInstance lit;
    lit.light_flag = 1;
    lit.pool_slot = scene::PoolSlot{0, 0, 0x100};
    scene.instances.push_back(lit);
    scene::SceneInstance special;
    special.special = 1;
    special.projectile_slot = scene::ModelSlot{1, 0};
    scene.instances.push_back(special);
    scene::SceneInstance linked;
    linked.projectile_slot = scene::ModelSlot{1, 0};
    scene.instances.push_back(linked);
    // The push above stored a copy, so only the second linked attachment has grouping off.
    linked.grouping_off = 1;
    scene.instances.push_back(linked);
    scene::SceneInstance strand;
    strand.projectile_slot = scene::ModelSlot{0x8001, 0};
    scene.instances.push_back(strand);
    scene::SceneInstance anchored;
    anchored.pool_slot = scene::PoolSlot{1, 2, 0x300};
    scene.instances.push_back(anchored);
    anchored.pool_slot = scene::PoolSlot{1, 3, 0x300};
    scene.instances.push_back(anchored);

    // The loose kind-7 item that lets the wrap marks show.
    d.items.resize(1);
    d.items[0].kind = 7;

    // Two light zones: the first holds the scene's origin, the second the
    // player's cel.
    world::CelZone a;
    a.box_min = {-100.0f, -100.0f, -100.0f};
    a.box_max = {100.0f, 100.0f, 100.0f};
    a.colour_a = {90, 120, 150};
    a.colour_b = {200, 40, 10};
    a.channel = 3;
    // Zone b keeps colour_b and channel 3 from a. step_level_objects sets that channel to 1 for
    // the last 15 of every 30 frames.
    world::CelZone b = a;
    b.box_min = {1000.0f, 0.0f, 0.0f};
    b.box_max = {1010.0f, 10.0f, 10.0f};
    b.colour_a = {100, 140, 200};
    scene.cels = {a, b};
    scene.cel_graph.zone_cells = {std::nullopt, 4};
    // One unset light per character, so the characters have to be in the scene before this call.
    s.character_lights.assign(scene.skinned_models.size(), sim::UNSET_LIGHT);

    // 9 level rows and 26 world rows. The sums are written by hand and must follow any change to
    // the objects above.
    return {6 + 3, 2 + 1 + 2 + 2 + 8 + 6 + 2 + 1 + 1 + 1};
}

// Values are assigned from the frame rather than accumulated, so frames may be skipped.
// cutscene_skips is the exception: it is appended to, and has to be reset between steps.
void step_level_objects(scene::Scene& scene, std::uint32_t frame) {
    auto& d = scene.sim->drones;
    const float f = static_cast<float>(frame);
    d.searchlights.lights[3].switched_off = frame % 20 >= 12;
    d.searchlights.lights[1].switched_off = frame % 40 >= 35;
    d.doors.doors[0].transform[3][1] = 0.01f * f;
    d.path_movers.movers[0].transform = kit_object(0.1f * f);
    d.breakables.items[1].broken = frame >= 60 ? 1 : 0;
    d.locks.locks[0].state = frame >= 30 ? 1 : 0;
    d.turrets[0].aim_yaw = 0.05f * f;
    d.turrets[0].aim_pitch = 0.02f * f;
    // Advances every 10 frames and wraps after 140: frame 135 gives 13, frame 140 gives 0.
    d.turrets[0].state = static_cast<std::int16_t>(frame / 10 % 14);
    d.path_rotators.rotators[0].state = frame % 30 >= 25 ? objects::RotatorState::Off : objects::RotatorState::Sweep;
    d.monitors.list[0].state = frame % 50 >= 40 ? 2 : 0;
    d.mechanisms.marked[0].latch = frame % 33 >= 30;
    d.rigid_bodies.bodies[0].position = {1.0f, 0.02f * f, 0.0f};
    d.triangle_objects.objects[0].height = 0.1f * f;
    d.triangle_objects.objects[0].flag = frame >= 100 ? 1 : 0;
    // Added to the skips the scene kit's own step left for this frame.
    if (frame % 16 >= 12) scene.sim->cutscene_skips.push_back(1);
    // Held in frames 20 to 23 of each 24 and loose otherwise.
    d.items[0].holder = frame % 24 >= 20 ? 0 : -1;
    d.channels.set(3, static_cast<std::uint8_t>(frame % 30 >= 15 ? 1 : 0), d.frame_counter);
    d.far_point = frame >= 60 ? Vec3{0.0f, 1000.0f, 0.0f} : Vec3{};
}

}  // namespace gw::test
