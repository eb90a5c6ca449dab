#include "game/sim/body_phase.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/profiler.hpp"
#include "game/ai/guard_world.hpp"
#include "game/player/gun_queries.hpp"
#include "game/shots/mounted_guns.hpp"
#include "game/sim/guard_capsules.hpp"
#include "game/sim/input_routing.hpp"
#include "game/sim/recovery.hpp"
#include "game/sim/sim.hpp"
#include "game/sim/slot_record.hpp"
#include "game/sim/slot_bodies.hpp"
#include "game/sim/weapon_upkeep.hpp"
#include "game/sim/world_damage.hpp"
#include "game/sim/zone_records.hpp"
#include "game/tick/scene_services.hpp"
#include "game/world/cel_queries.hpp"

namespace gw::sim {
namespace {

constexpr std::uint8_t NO_GRAPPLE = 0xFF;

// The level whose body may ask for its request channel.
constexpr std::uint32_t REQUEST_LEVEL = 0x7000012;
constexpr std::uint32_t REQUEST_CHANNEL = 0x7C;

// Flag-word bits of the held weapon that move the grapple's aim.
constexpr std::uint32_t NO_ZOOM_AIM = 0x40, HAS_MUZZLE = 0x10000;
constexpr std::uint32_t MUZZLE_POINT = 0;        // the first-person model's attachment kind
constexpr float GRAPPLE_AIM_REACH = 256.0f;  // the far point the corrected aim runs toward

struct AimRay {
    Vec3 from;
    Vec3 dir;
};

// The grapple's aim: from the eye along the view, or, for a drawn weapon with
// a muzzle point (unless it refuses the zoomed aim while zoomed), from half-way
// between the eye and the muzzle toward where the eye's aim is 256 units out.
AimRay grapple_aim(Sim& sim, const world::Body& body, std::uint8_t held, const anim::PoseAssets* pose) {
    const AimRay eye_ray{body.eye_point(), body.view_dir()};
    if (!sim.weapons || pose == nullptr) return eye_ray;
    const WeaponTable& table = *sim.weapons;
    const std::uint32_t flags = table.word_68(held);
    const bool zoomed = sim.player.zoom > 1.0f;
    if (table.model_id(held) == 0 || (zoomed && (flags & NO_ZOOM_AIM) != 0) || (flags & HAS_MUZZLE) == 0)
        return eye_ray;
    player::PlayerSim parts = player_sim(sim);
    parts.pose = pose;
    const std::optional<Mat4> muzzle = player::first_person_anim(parts, MUZZLE_POINT);
    if (!muzzle) return eye_ray;
    const Vec3 e = eye_ray.from, v = eye_ray.dir;
    const Vec3 from{(e.x + (*muzzle)[3][0]) * 0.5f, (e.y + (*muzzle)[3][1]) * 0.5f, (e.z + (*muzzle)[3][2]) * 0.5f};
    const Vec3 to{e.x + v.x * GRAPPLE_AIM_REACH - from.x, e.y + v.y * GRAPPLE_AIM_REACH - from.y,
                  e.z + v.z * GRAPPLE_AIM_REACH - from.z};
    const float length = std::sqrt((to.x * to.x + to.y * to.y) + to.z * to.z);
    if (!(length > 0.0f)) return eye_ray;
    return {from, {to.x / length, to.y / length, to.z / length}};
}

// The grapple takes hold of the sphere marker the aim reaches: the body is
// drawn there and stops.
void grapple_shot(Sim& sim, world::Body& body, std::uint8_t use_button, const anim::PoseAssets* pose) {
    const std::uint8_t held = sim.player.weapon.current;
    if (use_button == 0 || (!sim.mp && body.grab_permit != GRAPPLE_READY) || body.mode != world::body_mode::WALK ||
        (held != ATTACH_WEAPON_A && held != ATTACH_WEAPON_B) || sim.local_slot.attach_flag != 0)
        return;
    const AimRay aim = grapple_aim(sim, body, held, pose);
    const std::optional<Vec3> hit = attach_target_along(sim, aim.from, aim.dir, held);
    if (!hit) return;
    sim.drones.sound_events.play_at(GRAPPLE_SOUND, *hit);
    attach(sim.local_slot, body, *hit);
    body.velocity = {};
}

// The zone records against the body in the room cel that holds it, and the
// item zones against its held item.
void zone_pass(Sim& sim, const world::Body& body, const world::CelGraph* cels) {
    if (sim.zones.records.empty() && sim.zones.item_zones.empty()) return;
    const std::optional<std::uint64_t> cel =
        cels != nullptr ? world::cel_at_point(*cels, body.position, sim.world.get()) : std::nullopt;
    const ZoneTouches touches = step_zone_records(sim.zones, sim.drones.channels, body, cel, body.hand_point());
    for (const std::uint32_t id : touches.sounds) sim.drones.sound_events.play(id);
}

// Walks the body, or only keeps its ground while held, or keeps it still on
// a gun. True when it walked.
bool move_body(Sim& sim, world::Body& body, world::WalkContext context, const ControllerRecord& controls,
               bool networked) {
    const bool held = input_held(sim, networked);
    if (held || local_player_on_gun(sim, networked)) {
        if (held) (void)body.ground_check(*sim.world);
        body.grab_permit = NO_GRAPPLE;
        return false;
    }
    // A channel past the table counts as clear, which keeps the walk restricted.
    body.restricted_move =
        sim.drones.level_id == FIRST_WEAPON_LEVEL && !sim.drones.channels.is_set(FIRST_WEAPON_CHANNEL);
    context.root_motion = &sim.special_anims;
    ProfScope move(PLAYER_MOVE_SCOPE);
    body.walk(*sim.world, context, move_input(controls));
    move.end();
    return true;
}

// The guards whose capsules the walk pushed the body from; the other
// obstacles (the other slots' bodies) come after the guards' and are no contacts.
void collect_contacts(Sim& sim, const world::Body& body, const std::vector<std::uint64_t>& owners) {
    for (const std::uint64_t i : body.touched_obstacles)
        if (i < owners.size()) sim.drones.contact_guards.push_back(owners[i]);
}

// The body's positional sounds, then its stops, in the order it queued them.
void body_sounds(Sim& sim, world::Body& body) {
    for (const world::SoundAt& e : body.sounds_at) sim.drones.sound_events.play_at(e.id, e.at);
    body.sounds_at.clear();
    for (const std::uint32_t id : body.sound_stops) sim.drones.sound_events.stop(id);
    body.sound_stops.clear();
}

// The hurt zones that touch the body where it stands; every hit that lands
// sounds at the player.
void hurt_pass(Sim& sim, const world::Body& body) {
    ai::Drones& d = sim.drones;
    const Vec3 feet{body.position.x, body.position.y - body.eye_height, body.position.z};
    for (objects::HurtZone& z : sim.placement_links.hurt_zones) {
        const std::optional<objects::HurtHit> hit = z.touch(d.channels.is_set(z.channel), feet);
        if (hit && d.player_health.hit(d.rng, hit->damage, d.difficulty, d.level_id, hit->cause))
            ai::play_hurt_sound(d, body.position);
    }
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
    const std::uint64_t local = viewed_slot(sim);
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

void player_body_phase(Sim& sim, const ControllerRecord& controls, bool networked, const BodyPhaseInput& in) {
    if (!sim.local_slot.body || !sim.world) return;
    world::Body& body = *sim.local_slot.body;
    grapple_shot(sim, body, in.use_button, in.pose);
    body.cell = recovery_check(sim);

    // The guards near the body push it wherever it stands.
    world::WalkContext context = sim.slot_walk;
    GuardObstacles near = guard_obstacles_near(sim, body.position);
    context.grounded_obstacles = near.capsules.size();
    context.obstacles.insert(context.obstacles.begin(), near.capsules.begin(), near.capsules.end());

    zone_pass(sim, body, in.cels);
    sim.drones.contact_guards.clear();
    if (move_body(sim, body, std::move(context), controls, networked)) {
        collect_contacts(sim, body, near.guards);
        if (networked) gather_walk_damage(sim, viewed_slot(sim), body);
    }
    body_requests(sim, body);
    body_sounds(sim, body);
    hurt_pass(sim, body);
}

bool player_effects(const ControllerRecord& controls) {
    return controls.forward != 0.0f || controls.sideways != 0.0f || controls.look[0] != 0.0f ||
           controls.look[1] != 0.0f;
}

}  // namespace gw::sim
