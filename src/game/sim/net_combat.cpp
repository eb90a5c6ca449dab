/*
 * Ticks every slot's gun and fires for the slots that ask for it, then resolves everything in
 * flight into hits, applies the damage and counts dead slots towards their respawn. All slots fire
 * before the targets are gathered, so the hits of one tick are resolved against a single target
 * list whichever slot fired first. The slots share the combat state, the random generator and the
 * per-slot vitals in Sim, and are walked in ascending order. Those vitals lead: the local player's
 * health and armour are copied from them near the end, after any respawn.
 */
#include "game/sim/net_combat.hpp"

#include <bit>
#include <optional>
#include <vector>

#include <fmt/core.h>

#include "core/console_math.hpp"
#include "core/diag.hpp"
#include "core/profiler.hpp"
#include "core/switches.hpp"
#include "game/mp/combat_state.hpp"
#include "game/player/directions.hpp"
#include "game/player/player_state.hpp"
#include "game/sim/apply_damage.hpp"
#include "game/sim/mp_equip.hpp"
#include "game/sim/mp_fx.hpp"
#include "game/sim/mp_respawn.hpp"
#include "game/sim/shot_targets.hpp"
#include "game/sim/slot_look.hpp"
#include "game/sim/slot_record.hpp"

namespace gw::sim {
namespace {

constexpr float TRACE_LENGTH = 200.0f;  // how far the effects follow a shot
// Compared with slot_dead, which is a counter as well as a flag: mark_vitals sets it to 1 and each
// tick here adds 1 while it is not 0.
constexpr std::uint32_t RESPAWN_TICKS = 300;

// A switch read at each use, so a log can be turned on while a match runs.
bool combat_log() { return switch_present("GW_MPCOMBAT_LOG"); }

// A non-zero aim_weapon means the input carries its own packed direction, which then replaces the
// body's view. Otherwise heading counts in radians and pitch in quarter turns: heading 0 with
// pitch 0 gives (0, 0, 1), and pitch 1 gives about (0, 1, 0), straight up.
Vec3 aim_direction(const SlotInput& input, const world::Body& body) {
    if (input.aim_weapon != 0) return player::unpack_direction(input.aim);
    const float yaw = body.heading;
    const float pitch = body.pitch * HALF_PI;
    const float cp = console_cos(pitch);
    return {console_sin(yaw) * cp, console_sin(pitch), console_cos(yaw) * cp};
}

void fire(Sim& sim, const WeaponTable& weapons, std::uint64_t slot, const SlotInput& input, const world::Body& body) {
    const Vec3 eye = body.eye_point();
    const Vec3 direction = aim_direction(input, body);
    const std::uint8_t weapon = input.aim_weapon != 0 ? input.aim_weapon : input.weapon;
    const std::uint32_t frame = sim.drones.frame;
    // The gate has to come before the spread and the effects: a refused shot returns with neither,
    // and the random generator is not handed out for it.
    if (!mp::mp_fire_gate(sim.combat.guns, slot, weapon, weapons)) {
        if (combat_log())
            diag_line(fmt::format("[mpcombat] frame {}: slot {}'s 0x{:02x} shot dropped by the gate", frame, slot,
                                  weapon));
        return;
    }
    if (combat_log())
        diag_line(fmt::format("[mpcombat] frame {}: slot {} fires 0x{:02x} dir [{}, {}, {}]", frame, slot, weapon,
                              direction.x, direction.y, direction.z));
    mp::net_shot_spread(sim.combat, weapons, slot, weapon, eye, direction, sim.drones.rng, frame);

    // The effects follow the shot as aimed: spread never moves the trace.
    const Vec3 end_far{eye.x + direction.x * TRACE_LENGTH, eye.y + direction.y * TRACE_LENGTH,
                       eye.z + direction.z * TRACE_LENGTH};
    mp::MpShotFx fx;
    fx.slot = slot;
    fx.origin = eye;
    fx.direction = direction;
    fx.end = end_far;
    fx.weapon = weapon;
    // A hit shortens the trace: with a unit direction, a fraction of 0.25 puts the end 50 units
    // from the eye. Without a hit the end stays at the far point, and kind, material and normal
    // keep their defaults.
    if (const auto hit = sim.world->segment_sweep_simple(eye, end_far)) {
        const float t = hit->fraction;
        fx.kind = 1;
        fx.material = hit->material;
        fx.normal = hit->normal;
        fx.end = {eye.x + (end_far.x - eye.x) * t, eye.y + (end_far.y - eye.y) * t, eye.z + (end_far.z - eye.z) * t};
    }
    sim.mp_fx.events.emplace_back(fx);
}

std::optional<mp::ObjectiveSphere> shot_objective(const mp::MpState& mp) {
    const std::uint32_t scenario = mp.setup.scenario;
    if (scenario != mp::SCENARIO_ATTACK_0 && scenario != mp::SCENARIO_ATTACK_1) return std::nullopt;
    const mp::ObjectiveItem& item = mp.objectives[mp::TARGET_ITEM];
    if (item.state == mp::ObjectiveItem::CARRIED || item.state == mp::ObjectiveItem::ABSENT ||
        (item.volume.present & 1u) == 0)
        return std::nullopt;
    const Vec3 centre{item.pos.x + item.volume.turned.x, item.pos.y + item.volume.turned.y,
                      item.pos.z + item.volume.turned.z};
    // The integer field holds the bits of a float, so they are reinterpreted, not converted:
    // 0x3F800000 reads as 1.0.
    return mp::ObjectiveSphere{centre, std::bit_cast<float>(item.volume.head.present)};
}

// The local slot's guided view follows its live guided shot, stays where the
// shot was last seen while the linger runs, or starts at its eyes.
void update_guided_view(Sim& sim, std::uint64_t local) {
    const mp::GuidedBytes bytes = sim.combat.guided[local];
    mp::GuidedView& view = sim.guided_view;
    if (bytes.active == 0 && bytes.linger == 0) {
        view.active.reset();
        return;
    }
    const mp::Projectile* live = nullptr;
    // The first unspent guided shot in list order steers the view; further ones of the same slot
    // are ignored.
    for (const mp::Projectile& p : sim.combat.projectiles)
        if (p.owner == local && p.guided != 0 && p.spent == 0) {
            live = &p;
            break;
        }
    if (live != nullptr) {
        view.position = live->position;
        view.look = live->direction;
    } else if (!view.active) {
        // Reached only while view.active is still empty, so at the start of a view with no live
        // shot to follow. Later ticks without a live shot leave position and look as they were
        // last set.
        if (const auto& body = slot_record(sim, local, local).body) {
            view.position = body->eye_point();
            view.look = body->view_dir();
        }
    }
    view.linger = bytes.linger;
    // Set even when active is 0 and only the linger runs: the optional then holds a zero, which
    // still counts as set, so the next tick does not jump back to the eyes.
    view.active = bytes.active;
}

void respawn(Sim& sim, std::uint64_t slot, std::uint64_t local) {
    mp::MpState& mp = *sim.mp;
    const auto spawned = mp.spawn_slot(slot, sim.drones.rng);
    // The slot's death counter stays at or above the limit here, so the next tick tries again.
    if (!spawned) return;
    const auto [point, health] = *spawned;
    const mp::SpawnPoint& spawn = mp.spawns.at(point);
    const world::Body body = world::Body::spawn(*sim.world, spawn.pos, spawn.angles.y);
    mp.scores[slot].present = 1;
    mp.scores[slot].pos = body.position;
    (slot == local ? sim.local_slot : sim.slots[slot]).place(body);
    sim.slot_health[slot] = health;
    sim.slot_values[slot] = 0.0f;
    sim.slot_dead[slot] = 0;
    diag_line(fmt::format("[mp] slot {} respawned at spawn {} (frame {})", slot, point, sim.drones.frame));
    if (slot == local) {
        clear_local_death(sim);
        apply_mp_equip(sim);
    }
    reequip_slot_gun(sim, slot);
}

}  // namespace

void step_net_combat(Sim& sim, const std::array<SlotInput, SLOT_COUNT>& inputs, std::uint64_t local_slot) {
    ProfScope scope("net: step_net_combat");
    if (!sim.mp) return;
    // An impossible local slot stops here, before any hit is applied.
    const std::uint64_t local = player::checked_index(local_slot, SLOT_COUNT, "player slots");
    static const WeaponTable NO_TABLE{};
    const WeaponTable& weapons = sim.weapons ? *sim.weapons : NO_TABLE;

    for (std::size_t i = 0; i < SLOT_COUNT; ++i)
        sim.slot_weapons[i] = i == local ? sim.player.weapon.current : inputs[i].weapon;
    sim.combat.shots.clear();

    for (std::size_t i = 0; i < SLOT_COUNT; ++i) {
        const SlotInput& input = inputs[i];
        // Guns tick for dead and bodiless slots too, and before the fire test, so the gate in fire
        // sees a gun already advanced for this tick.
        mp::GunState::tick(sim.combat.guns, i, input.weapon, input.buttons[SlotInput::TRIGGER],
                           input.flags[SlotInput::RELOAD], weapons, &sim.gun_scripts);
        // Damage is applied only after this loop, so two slots that shoot each other in the same
        // tick both get their shot off.
        if (input.flags[SlotInput::FIRE] == 0 || sim.slot_dead[i] != 0) continue;
        const auto& body = slot_record(sim, i, local).body;
        if (!body || !sim.world) continue;
        fire(sim, weapons, i, input, *body);
    }

    const std::vector<mp::ShotTarget> targets = shot_targets(sim, local);
    std::array<mp::LookPair, SLOT_COUNT> looks{};
    for (std::size_t i = 0; i < SLOT_COUNT; ++i) looks[i] = {inputs[i].analog[2], inputs[i].analog[3]};
    const std::optional<mp::ObjectiveSphere> objective = shot_objective(*sim.mp);
    // Taken out before any damage is applied, so a blast queued from here on waits for the next
    // tick. The clear is needed because a moved-from vector is not guaranteed to be empty.
    std::vector<mp::Blast> pending = std::move(sim.mp->pending_blasts);
    sim.mp->pending_blasts.clear();

    if (sim.world) {
        const std::vector<mp::HitRecord> hits = sim.combat.resolve_tick(*sim.world, weapons, targets, objective, looks,
                                                                        sim.drones.rng, sim.drones.frame,
                                                                        std::move(pending));
        // The hits were all collected before the first is applied, so the damage of one cannot
        // change which others were found.
        for (const mp::HitRecord& hit : hits) apply_damage(sim, hit, local, speech_lines(sim));
    }

    update_guided_view(sim, local);

    for (std::size_t j = 0; j < SLOT_COUNT; ++j) {
        if (sim.slot_dead[j] == 0) continue;
        // A counter at 1 reaches 300 with the 299th addition. It goes on rising while there is no
        // world or no spawn is given.
        sim.slot_dead[j] += 1;
        if (sim.slot_dead[j] >= RESPAWN_TICKS && sim.mp && sim.world) respawn(sim, j, local);
    }

    // This must follow the respawn loop: respawn puts the new health into slot_health, and copying
    // earlier would leave the local player with the old value for another tick.
    sim.drones.player_health.health = sim.slot_health[local];
    sim.drones.player_health.armour = sim.slot_values[local];

    step_mp_fx(sim, mp_fx_tables(sim));
    step_slot_look(sim);
}

}  // namespace gw::sim
