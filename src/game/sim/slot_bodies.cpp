#include "game/sim/slot_bodies.hpp"

#include <cmath>
#include <utility>

#include "core/console_math.hpp"
#include "game/ai/guard_world.hpp"
#include "game/objects/gadget_picks.hpp"
#include "game/objects/sound_events.hpp"
#include "game/sim/sim.hpp"
#include "game/sim/world_damage.hpp"
#include "game/world/world.hpp"

namespace gw::sim {
namespace {

constexpr float RIDE_PROBE_DEPTH = 1.6347f;  // how far below its position a body finds what it stands on
constexpr float JUMP_LIMIT = 3.0f;           // a larger move on one axis is looked up afresh, not followed
constexpr float CELL_MARGIN = 1.0576f;       // how far inside its last box a lost body is put back
constexpr float NO_WATER_BELOW = -400.0f;

bool far_apart(Vec3 a, Vec3 b) {
    return std::fabs(a.x - b.x) > JUMP_LIMIT || std::fabs(a.y - b.y) > JUMP_LIMIT ||
           std::fabs(a.z - b.z) > JUMP_LIMIT;
}

// Lower bound first, so a box too thin for both margins ends at the upper one.
float clamp_into(float v, float low, float high) {
    if (v < low) v = low;
    if (v > high) v = high;
    return v;
}

// The cell of the body after its ride: looked up afresh after a jump, else
// followed from where the body was. A body that left every cell is put back
// inside the box of the cell it had, and keeps that cell.
std::optional<std::uint64_t> track(Sim& sim, world::Body& body) {
    const world::World& world = *sim.world;
    std::optional<std::uint64_t> cell;
    if (far_apart(body.position, body.previous_position)) {
        body.previous_position = body.position;
        cell = world.cell_at(body.position).cell;
    } else {
        cell = world.track_cell(body.cell, body.previous_position, body.position, body.position);
    }
    if (cell) return cell;
    const std::optional<world::WorldCellGraph>& graph = world.cell_graph();
    if (!body.cell || !graph || *body.cell >= graph->cell_boxes.size()) return std::nullopt;
    const world::CellBox& box = graph->cell_boxes[*body.cell];
    Vec3& p = body.position;
    if (p.y < box.min.y + CELL_MARGIN) p.y = box.min.y + CELL_MARGIN;
    // A box without a ceiling (not a number) leaves the height free above.
    if (!std::isnan(box.max.y) && p.y > box.max.y - CELL_MARGIN) p.y = box.max.y - CELL_MARGIN;
    p.x = clamp_into(p.x, box.min.x + CELL_MARGIN, box.max.x - CELL_MARGIN);
    p.z = clamp_into(p.z, box.min.z + CELL_MARGIN, box.max.z - CELL_MARGIN);
    ++sim.recoveries;
    return body.cell;
}

// The use flag the walk sees: clear without the action button; with it, set
// unless the press attaches the body now.
std::uint8_t attach_test(Sim& sim, player::PlayerSlot& slot, world::Body& body, const SlotInput& input) {
    if (input.buttons[SlotInput::ACTION] == 0) return 0;
    if (slot.attach_blocked != 0 || slot.attach_flag != 0 ||
        (input.weapon != ATTACH_WEAPON_A && input.weapon != ATTACH_WEAPON_B))
        return 1;
    const std::optional<Vec3> target = attach_target(sim, body, input.weapon);
    if (!target) return 1;
    attach(slot, body, *target);
    return 0;
}

}  // namespace

std::optional<Vec3> attach_target(const Sim& sim, const world::Body& body, std::uint8_t weapon) {
    return attach_target_along(sim, body.eye_point(), body.view_dir(), weapon);
}

std::optional<Vec3> attach_target_along(const Sim& sim, Vec3 head, Vec3 view, std::uint8_t weapon) {
    static const WeaponTable NO_TABLE;
    const WeaponTable& table = sim.weapons ? *sim.weapons : NO_TABLE;
    const float range = table.real_1c(weapon);
    const std::optional<std::uint64_t> cell = sim.world->cell_at(head).cell;
    const objects::RayHitDistance wall = objects::ray_hit_distance(*sim.world, cell ? 1 : 0, cell.value_or(0), head,
                                                                   view, range, table.passes_class16(weapon));
    return objects::ray_nearest_object(sim.drones.sphere_markers.markers, head, view, range, wall.hit,
                                       wall.distance);
}

void attach(player::PlayerSlot& slot, world::Body& body, Vec3 point) {
    slot.attach_flag = 1;
    slot.attach_point = point;
    slot.attach_word = 0;
    slot.attached = 1;
    body.guided = point;
    body.guided_phase = 1;
    body.guided_speed = 0.0f;
    body.set_mode(world::body_mode::GUIDED);
    body.move_smooth = {};
}

// The object's move, then its turn about its pivot; the heading turns with it.
bool ride(const ai::GuardWorld& ground, world::Body& body) {
    const Vec3 p = body.position;
    const std::optional<ai::GroundMotion> m = ground.object_query(p, {p.x, p.y - RIDE_PROBE_DEPTH, p.z});
    if (!m) return false;
    const float x = p.x + m->delta.x - m->pivot_x;
    const float z = p.z + m->delta.z - m->pivot_z;
    const SineCosine t = console_sin_cos(m->turn);
    body.position = {t.sin * z + t.cos * x + m->pivot_x, p.y + m->delta.y, t.cos * z + m->pivot_z - t.sin * x};
    body.heading += m->turn;
    return true;
}

world::MoveInput WalkInput::move_input() const {
    world::MoveInput m;
    m.forward = forward;
    m.strafe = strafe;
    m.turn = turn;
    m.look = look;
    m.rise = rise;
    m.jump = jump != 0;
    m.crouch = crouch != 0;
    m.hold_still = hold_still != 0;
    m.hold = use != 0;
    m.level_out = level_out != 0;
    m.crouch_hold = crouch_hold != 0;
    return m;
}

std::optional<float> cell_floor(std::span<const CellFloor> table, std::optional<std::uint64_t> cell) {
    if (!cell) return std::nullopt;
    for (const CellFloor& e : table) {
        if (e.kind != CELL_FLOOR_WATER || e.cell != *cell) continue;
        if (e.height > NO_WATER_BELOW) return e.height;
        return std::nullopt;
    }
    return std::nullopt;
}

void step_slot_bodies(Sim& sim, std::span<WalkInput> walk, const std::array<SlotInput, 16>* inputs,
                      std::uint64_t local) {
    if (!sim.world) return;
    const ai::CollisionGuardWorld ground(*sim.world);
    for (std::size_t j = 0; j < SLOT_COUNT; ++j) {
        player::PlayerSlot& slot = sim.slots[j];
        if (j == local || !slot.body) continue;
        if (sim.slot_dead[j] != 0 || (inputs != nullptr && sim.slot_mounted[j] != 0)) {
            sim.slot_speeds[j] = 0.0f;
            continue;
        }
        world::Body& body = *slot.body;
        // A slot steering a guided shot, or still watching where it went, stands still.
        const mp::GuidedBytes guided = sim.combat.guided[j];
        WalkInput in = guided.active != 0 || guided.linger != 0 || j >= walk.size() ? WalkInput{} : walk[j];
        const Vec3 start = body.position;

        ride(ground, body);
        const std::optional<std::uint64_t> cell = track(sim, body);
        body.cell = cell;
        sim.slot_walk.water_level = cell_floor(sim.cell_floors, cell);

        if (inputs != nullptr) {
            in.use = attach_test(sim, slot, body, (*inputs)[j]);
            if (j < walk.size()) walk[j].use = in.use;
        }
        // Ledge grabs and hangs play from the simulation's own root-motion
        // table. The pointer lives for this walk only: a moved simulation
        // must never keep one to where its table used to be.
        sim.slot_walk.root_motion = &sim.special_anims;
        body.walk(*sim.world, sim.slot_walk, in.move_input());
        sim.slot_walk.root_motion = nullptr;
        if (inputs != nullptr) gather_walk_damage(sim, j, body);

        for (world::SoundAt& e : body.sounds_at) sim.slot_body_events.push_back(std::move(e));
        body.sounds_at.clear();
        for (const std::uint32_t id : body.sounds) sim.drones.sound_events.stop(id);
        body.sounds.clear();

        body.previous_position = start;
        const float dx = body.position.x - start.x, dz = body.position.z - start.z;
        sim.slot_speeds[j] = std::sqrt(dx * dx + dz * dz) * 60.0f;
    }
    sim.slot_walk.water_level.reset();
}

}  // namespace gw::sim
