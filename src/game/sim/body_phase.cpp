#include "game/sim/body_phase.hpp"

#include <algorithm>
#include <utility>

#include "core/profiler.hpp"
#include "game/ai/guard_world.hpp"
#include "game/shots/mounted_guns.hpp"
#include "game/sim/guard_capsules.hpp"
#include "game/sim/input_routing.hpp"
#include "game/sim/recovery.hpp"
#include "game/sim/sim.hpp"
#include "game/sim/weapon_upkeep.hpp"
#include "game/sim/slot_bodies.hpp"

namespace gw::sim {
namespace {

constexpr std::uint8_t NO_GRAPPLE = 0xFF;

// The level whose body may ask for its request channel.
constexpr std::uint32_t REQUEST_LEVEL = 0x7000012;
constexpr std::uint32_t REQUEST_CHANNEL = 0x7C;

// Walks the body, or only keeps its ground while held, or keeps it still on a gun.
void move_body(Sim& sim, world::Body& body, world::WalkContext context, const ControllerRecord& controls,
               bool networked) {
    const bool held = input_held(sim, networked);
    if (held || local_player_on_gun(sim, networked)) {
        if (held) (void)body.ground_check(*sim.world);
        body.grab_permit = NO_GRAPPLE;
        return;
    }
    // A channel past the table counts as clear, which keeps the walk restricted.
    body.restricted_move =
        sim.drones.level_id == FIRST_WEAPON_LEVEL && !sim.drones.channels.is_set(FIRST_WEAPON_CHANNEL);
    context.root_motion = &sim.special_anims;
    ProfScope move(PLAYER_MOVE_SCOPE);
    body.walk(*sim.world, context, move_input(controls));
    move.end();
}

// The flags the body raised for the scene: the request channel and the click.
void body_requests(Sim& sim, world::Body& body) {
    if (sim.drones.level_id == REQUEST_LEVEL && body.channel_request) {
        body.channel_request = false;
        sim.drones.channels.set(REQUEST_CHANNEL, 1, sim.drones.frame_counter);
    }
    if (body.click_sound) {
        body.click_sound = false;
        sim.drones.sound_events.play(REFUSED_SOUND);
    }
}

}  // namespace

world::MoveInput move_input(const ControllerRecord& controls) {
    world::MoveInput m;
    m.forward = controls.forward;
    m.strafe = controls.sideways;
    m.turn = controls.look[0];
    m.look = controls.look[1];
    m.jump = controls.further[TickInput::SPACE] != 0;
    m.crouch = controls.further[TickInput::CROUCH] != 0;
    return m;
}

bool local_player_on_gun(const Sim& sim, bool networked) {
    const std::uint64_t local = sim.mp ? sim.mp->local_slot : 0;
    if (networked) return local < SLOT_COUNT && sim.slot_mounted[local] != 0;
    return std::ranges::any_of(sim.drones.mounted_guns, [&sim, local](const ai::MountedGun& g) {
        return g.in_use != 0 && (!sim.mp || g.id == local);
    });
}

void carry_player(Sim& sim) {
    sim.player.on_object = 0;
    if (sim.player.player_dead != 0 || !sim.local_slot.body || !sim.world) return;
    const ai::CollisionGuardWorld ground(*sim.world);
    if (ride(ground, *sim.local_slot.body)) sim.player.on_object = 1;
}

void player_body_phase(Sim& sim, const ControllerRecord& controls, bool networked) {
    if (!sim.local_slot.body || !sim.world) return;
    world::Body& body = *sim.local_slot.body;
    body.cell = recovery_check(sim);

    world::WalkContext context = sim.slot_walk;
    std::vector<world::ObstacleCapsule> near = guard_capsules_near(sim, body.position);
    context.grounded_obstacles = near.size();
    context.obstacles.insert(context.obstacles.begin(), near.begin(), near.end());

    move_body(sim, body, std::move(context), controls, networked);
    body_requests(sim, body);
}

}  // namespace gw::sim
