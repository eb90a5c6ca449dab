#include "game/player/gadgets.hpp"

#include <fmt/core.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>

#include "formats/exe/weapon.hpp"
#include "game/objects/gadget_picks.hpp"
#include "game/player/gun_case.hpp"
#include "game/player/player_tick.hpp"
#include "game/player/sim_refs.hpp"
#include "game/player/weapon_switch.hpp"
#include "game/tick/tick.hpp"
#include "game/world/geometry.hpp"
#include "game/world/world.hpp"

namespace gw::player {

using world::add;
using world::dot;
using world::scale;
using world::sub;

namespace {

constexpr std::uint8_t BEAM_A = 74, BEAM_B = 76;
constexpr std::uint8_t MARKER_A = 78, MARKER_B = 79;
constexpr std::uint8_t GUN_CASE = 82, REMOTE = 83;
constexpr std::uint8_t TAG_A = 86, TAG_B = 87, LOOK = 88;

constexpr float PICK_RANGE_BEYOND_TABLE = 2.0f;  // the tagging and look gadgets' range past the table
constexpr float BEAM_REACH_SLACK = 1.05f;
// 1.05² in single precision: one step below the float nearest 1.1025, as the
// product of the two floats rounds.
constexpr float BEAM_RADIUS_SQUARED = float_from_bits(0x3F8D1EB7u);
constexpr float MIN_SEGMENT_SQUARED = 1e-9f;
constexpr float GROUND_RAY = 100.0f;
constexpr float MIN_FLAT_LENGTH = 1e-6f;
constexpr std::int16_t REMOTE_ROUNDS = 999;

// The range of a picking gadget: the weapon's record, or 2.0 past the table.
float pick_range(const WeaponTable& table, std::uint8_t weapon) {
    return weapon < table.weapons.size() ? table.real_1c(weapon) : PICK_RANGE_BEYOND_TABLE;
}

// The direction the body looks in; straight ahead without a body.
Vec3 body_view(const PlayerSim& sim) { return sim.slot.body ? sim.slot.body->view_dir() : Vec3{0.0f, 0.0f, 1.0f}; }

// A round the gadget did not use goes back into the clip, never past the
// capacity (at least one round of room).
void refund(PlayerSim& sim) {
    const WeaponTable& table = sim.weapon_table();
    WeaponState& w = sim.player.weapon;
    const std::uint32_t per_shot = std::max<std::uint32_t>(table.rounds_per_shot(w.current), 1);
    const std::uint32_t capacity = std::max<std::uint32_t>(table.word_92(w.current), 1);
    w.clip = std::min(w.clip + per_shot, capacity);
}

// The look target is an enabled object of the look-target list within `range` of `point`.
bool look_target_in_range(const PlayerSim& sim, Vec3 point, float range) {
    const std::optional<LookTarget>& t = sim.player.look_target;
    return t && t->kind == 1 && sim.drones.use_objects.in_reach(t->index, point, range);
}

// The gun case's round is spent and the gun rests: the case is gone from the
// inventory and its remote control comes in its place.
void spent_gun_case(PlayerSim& sim, bool attack) {
    WeaponState& w = sim.player.weapon;
    if (attack || w.gun_phase != 0 || w.switch_state != 0 || w.fired || w.clip != 0) return;
    const WeaponTable& table = sim.weapon_table();
    objects::Inventory& inv = sim.drones.inventory;
    const std::size_t group = table.id_hi(GUN_CASE);
    if (group < inv.held.size()) inv.held[group] = 0;
    inv.give(table, REMOTE, REMOTE_ROUNDS, true);
    w.requested = REMOTE;
}

// A live guard in play (the beam's targets).
bool beam_target(const objects::Drone& g) { return g.in_play == 1 && g.awake == 1 && g.dead == 0 && g.health > 0.0f; }

// The beam of weapons 74 and 76: it touches the first guard in list order
// within 1.05 of its segment and not more than 1.05 beyond the wall it meets.
bool beam_shot(PlayerSim& sim, Vec3 eye, Vec3 aim) {
    PlayerState& p = sim.player;
    const float r = sim.weapon_table().real_1c(p.weapon.current);
    const Vec3 s = scale(aim, r);
    float reach = r;
    if (sim.world != nullptr)
        if (const std::optional<float> f = sim.world->first_hit(eye, add(eye, s))) reach = *f * r;
    const float ss = dot(s, s);
    bool hit = false;
    for (const objects::Drone& g : sim.drones.guards) {
        if (!beam_target(g)) continue;
        const float t = ss <= MIN_SEGMENT_SQUARED ? 0.0f : std::clamp(dot(sub(g.pos, eye), s) / ss, 0.0f, 1.0f);
        const Vec3 off = sub(add(eye, scale(s, t)), g.pos);
        if (dot(off, off) <= BEAM_RADIUS_SQUARED && t * r - BEAM_REACH_SLACK <= reach) {
            hit = true;
            break;
        }
    }
    p.beam_hit = hit;
    if (!hit) {
        refund(sim);
        return false;
    }
    p.beam_point = beam_ground_point(sim.world, eye, aim);
    return true;
}

// Weapon 82: the case goes down at the body's feet, facing where the body looks.
void deploy_case(PlayerSim& sim) {
    const Vec3 v = body_view(sim);
    const float length = std::max(std::sqrt(v.x * v.x + v.z * v.z), MIN_FLAT_LENGTH);
    const Vec3 facing{v.x / length, 0.0f, v.z / length};
    ai::TickRefs scratch;
    if (script::deploy_gun_case(sim.drones, tick_refs(sim, scratch), local_slot_points(sim.slot).floor, facing)) return;
    sim.player.weapon.clip += 1;
    fmt::print(stderr, "[guncase] no room to deploy — the round is refunded\n");
}

// Weapon 83: with control of the case taken the hand is empty, and the slot
// marks the remote control.
void take_control(PlayerSim& sim) {
    if (script::take_gun_case_control(sim.drones) != 1) return;
    force_empty_hand(sim.player.weapon);
    sim.slot.remote_target = 0;
    sim.slot.remote_control = 1;
}

}  // namespace

BeamPoint beam_ground_point(const world::World* world, Vec3 eye, Vec3 aim) {
    const Vec3 ray = scale(aim, GROUND_RAY);
    const float f = world != nullptr ? world->first_hit(eye, add(eye, ray)).value_or(1.0f) : 1.0f;
    return {add(eye, scale(ray, f)), f};
}

bool gadget_accepts(PlayerSim& sim, const PlayerContext&, Vec3 eye, bool attack) {
    PlayerState& p = sim.player;
    const std::uint8_t w = p.weapon.current;
    switch (w) {
        case TAG_A:
        case TAG_B: {
            p.decoration_picked.reset();
            if (!attack || sim.world == nullptr) return false;
            const objects::LockPickResult pick =
                objects::lock_pick(eye, body_view(sim), local_slot_points(sim.slot).floor, sim.drones.locks.locks,
                                   *sim.world, pick_range(sim.weapon_table(), w));
            if (pick.flag != 1) return false;
            p.decoration_picked = pick.index;
            return true;
        }
        case LOOK:
            return attack &&
                   look_target_in_range(sim, local_slot_points(sim.slot).floor, pick_range(sim.weapon_table(), LOOK));
        case GUN_CASE: spent_gun_case(sim, attack); return attack;
        default: return attack;
    }
}

bool gadget_shot(PlayerSim& sim, const PlayerContext& /*ctx*/, Vec3 eye, Vec3 aim) {
    PlayerState& p = sim.player;
    const std::uint8_t w = p.weapon.current;
    switch (w) {
        case TAG_A:
        case TAG_B:
            if (p.decoration_picked) {
                p.decoration_tag = DecorationTag{*p.decoration_picked, w == TAG_B};
                p.tagged_decoration = *p.decoration_picked;
            } else {
                refund(sim);
            }
            return false;
        case BEAM_A:
        case BEAM_B: return beam_shot(sim, eye, aim);
        case MARKER_A:
        case MARKER_B:
            p.beam_hit = true;
            p.beam_point = beam_ground_point(sim.world, eye, aim);
            return true;
        case GUN_CASE: deploy_case(sim); return false;
        case REMOTE: take_control(sim); return false;
        default: return true;
    }
}

}  // namespace gw::player
