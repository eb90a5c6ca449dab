/*
 * Steps every gun case once per tick and turns what the step reports into changes in the shared
 * shot state. The pass builds one target list, then for each turret refreshes visibility, builds
 * the input, calls the step, and at once applies the effects that belong to that turret: pose,
 * smoke, animation start, shot count. Shots, sounds, blasts and pick-ups wait in a frame list
 * until removed turrets are erased, and then read snapshots taken just before the erase. The step,
 * the smoke and the shots all draw from the same generator, so their order decides every later
 * random value.
 */
#include "game/shots/gun_case_pass.hpp"

#include <algorithm>
#include <bit>
#include <cstdio>

#include <fmt/core.h>

#include "core/buf.hpp"
#include "core/host_libm.hpp"
#include "formats/exe/weapon.hpp"
#include "game/shots/shots.hpp"
#include "game/shots/weapon_row.hpp"
#include "game/world/world.hpp"

namespace gw::ai {

namespace {

// CASE_WEAPON is row 96, so the table needs at least 97 rows before that row may be read.
constexpr std::size_t CASE_WEAPON_ROWS = 97;
constexpr std::uint32_t BLOWN_UP_PUFF = 0x2000039;
constexpr std::uint32_t CASE_PICKUP_ITEM = 0x2000366;
constexpr std::uint32_t CASE_BLAST_EFFECT = 0x6000052;

bool has_event(const std::vector<TurretEvent>& events, TurretEventKind kind) {
    return std::any_of(events.begin(), events.end(), [kind](const TurretEvent& e) { return e.kind == kind; });
}

// Both objects wait in a script of their current slot.
bool both_objects_alive(const ShotState& d, const Turret& t) {
    // One object that is out of range, has no current script, or has a script with delay 0 makes
    // the whole test false. The AnimStart handling in the pass sets that delay to 0, so it turns
    // this result false until a delay is set again.
    for (const std::uint64_t o : t.script_objects) {
        if (o >= d.scripted_objects.size()) return false;
        const script::ScriptObject& s = d.scripted_objects[o];
        if (s.current >= 2 || !s.slots[s.current] || s.slots[s.current]->delay == 0) return false;
    }
    return true;
}

// What the events need of a case once the removed ones are deleted.
struct CaseSnapshot {
    bool exists = false;
    std::uint32_t holder = 0;
    std::uint64_t owner = 0;
    Vec3 pos;
    float facing = 0.0f;
};

// Fires one shot in one of two forms. A case that survived the tick and is marked GADGET_CASE adds
// a player bullet; any other case, or one removed this tick, adds an ordinary level shot. The
// caller has already checked the table size.
void fire_gun_case(ShotState& d, const WeaponTable& weapons, const CaseSnapshot& c, const TurretEvent& e) {
    const float spread = (weapons.word_68(CASE_WEAPON) & NO_SPREAD) != 0 ? 0.0f : weapons.spread(CASE_WEAPON);
    // The spread is drawn first and one more step follows in both branches; dropping or moving
    // either would shift all later random results.
    const Vec3 dir = apply_random_spread(e.dir, spread, d.rng);
    d.rng.step();  // drawn and not used
    if (!c.exists || c.holder != GADGET_CASE) {
        Shot s = level_gun_shot(weapons, e.pos, dir, CASE_WEAPON);
        // A case that is gone has no owner to name, so its shot carries -1.
        s.owner = c.exists ? static_cast<std::int64_t>(c.owner) : -1;
        d.shots.push_back(s);
        return;
    }
    // Only the low 24 bits of the word are kept. Bit 17 becomes the homing mark and bit 3 the
    // gravity mark.
    const std::uint32_t flags = weapons.behaviour_word(CASE_WEAPON) & 0xFFFFFFu;
    PlayerBullet b;
    b.pos = e.pos;
    b.dir = dir;
    b.speed = weapons.damage(CASE_WEAPON);
    if ((flags & QUARTER_SPEED) != 0) b.speed *= 0.25f;
    b.range = weapons.real_1c(CASE_WEAPON);
    b.damage = weapons.real_0c(CASE_WEAPON);
    b.fired_tick = d.frame;
    b.weapon = CASE_WEAPON;
    b.first_tick = 1;
    b.homing = static_cast<std::uint8_t>((flags >> 17) & 1u);
    b.gravity = static_cast<std::uint8_t>((flags >> 3) & 1u);
    d.player_bullets.push_back(b);
}

// Looks for the floor with a ray from 0.5 above the point to 1.0 below it, 1.5 units in all. With
// the case at height 10 the ray runs from 10.5 to 9, and a hit at t = 0.4 puts the pick-up at 9.9.
// With no world or no hit, the pick-up stays at the case's own position.
void fold_into_pickup(ShotState& d, const TickRefs& refs, const CaseSnapshot& c, Vec3 at) {
    const Vec3 from{at.x, at.y + 0.5f, at.z};
    const Vec3 to{at.x, at.y - 1.0f, at.z};
    Vec3 ground = at;
    if (refs.world != nullptr)
        if (const std::optional<float> t = refs.world->cast_ray(from, to, true, false, false).nearest)
            ground = {from.x + (to.x - from.x) * *t, from.y + (to.y - from.y) * *t, from.z + (to.z - from.z) * *t};
    // A missing table or row leaves this fallback: no offset and a radius of 0.3.
    SphereRow sphere{{}, 0.3f};
    if (refs.spheres != nullptr)
        if (const auto it = refs.spheres->find(CASE_PICKUP_ITEM); it != refs.spheres->end()) sphere = it->second;
    fmt::print(stderr, "[guncase] folded — the case is back on the floor at ({:.2f}, {:.2f}, {:.2f})\n", ground.x,
               ground.y, ground.z);
    Pickup p;
    p.matrix = rotation_from_angles_b({0.0f, c.facing, 0.0f}, ground);
    p.model_id = CASE_PICKUP_ITEM;
    p.hold_offset = sphere.offset;
    p.hold_radius = sphere.radius;
    p.prev_position = ground;
    d.pickups.push_back(p);
}

// Handles the delayed half of the events, when the turret itself may already be erased; that is
// why it takes a snapshot and not a turret. Smoke, MuzzleFlash and AnimStart fall through to the
// default because the pass has dealt with them in its loop.
void carry_out(ShotState& d, const TickRefs& refs, const CaseSnapshot& c, const TurretEvent& e) {
    switch (e.kind) {
        case TurretEventKind::Destroyed: {
            objects::ParticleSpec spec;
            spec.sprite = BLOWN_UP_PUFF;
            spec.position = e.pos;
            spec.velocity = {0.0f, 0.5f, 0.0f};
            spec.start_size = 0.3f;
            spec.end_size = 1.5f;
            spec.kind = 4;
            spec.start_colour = 0xFFFFFFFFu;
            spec.end_colour = 1;
            spec.life = 20.0f;
            d.particles.spawn_hashed(spec);
            break;
        }
        case TurretEventKind::TargetHeld: d.alert_level = 1; break;
        case TurretEventKind::Shot:
            // The sound plays even when the weapon table is absent or too short; in that case no
            // projectile follows.
            d.sound_events.play_at(e.sound, e.pos);
            if (refs.weapons != nullptr && refs.weapons->weapons.size() >= CASE_WEAPON_ROWS)
                fire_gun_case(d, *refs.weapons, c, e);
            break;
        case TurretEventKind::Closed: fold_into_pickup(d, refs, c, e.pos); break;
        case TurretEventKind::WreckRemoved:
            d.impact_effects.push_back({-2, e.pos, 5.0f, 50.0f, CASE_BLAST_EFFECT, 5.0f, 0, 0});
            break;
        default: break;
    }
}

}  // namespace

TurretInput gun_case_input(const Channels* channels, std::uint8_t mode, const std::array<std::uint8_t, 3>& bytes,
                           std::uint32_t frame, bool player_alive) {
    TurretInput in;
    in.channels = channels;
    // The stick bytes are reread as signed, so 0xFF gives -1 and 0x80 gives -128. The third byte
    // is passed on unchanged.
    in.stick = {static_cast<float>(static_cast<std::int8_t>(bytes[0])),
                static_cast<float>(static_cast<std::int8_t>(bytes[1]))};
    in.control = mode;
    in.release = bytes[2];
    in.tick = frame;
    in.player_present = player_alive ? 1 : 0;
    return in;
}

std::vector<CaseEvent> gun_case_pass_with(ShotState& d, const TickArgs& a, CaseStep step) {
    const TickRefs& refs = a.refs;
    const bool alive = d.player_health.health > 0.0f;
    std::vector<TurretTarget> targets;
    // The player's id is the largest 32-bit value, which keeps it apart from the guards, whose id
    // is their list index. A dead player is left out altogether.
    if (alive) targets.push_back({PLAYER_TARGET, a.view.body_pos, 1});
    for (std::size_t i = 0; i < d.guards.size(); ++i)
        if (d.guards[i].in_play != 0 && d.guards[i].out_of_play == 0)
            targets.push_back({static_cast<std::uint32_t>(i), d.guards[i].pos, 1});
    if (!alive)
        for (Turret& t : d.turrets)
            if (t.state == 7 && t.gadget_mark == GADGET_CASE) {
                // This comes before the loop, so a case the dead player was steering is already
                // out of state 7 when the loop tests for remote control, and gets neutral input in
                // this same tick.
                t.state = 4;
                t.controlled = 0;
            }
    // Mode and bytes are copied before the mode is reset to 2, the value that unsteered cases
    // receive. A mode therefore lasts for one pass unless it is set again.
    const std::uint8_t mode = d.gun_case_mode;
    const std::array<std::uint8_t, 3> bytes = d.gun_case_input;
    d.gun_case_mode = 2;
    d.active_gun_cases.clear();

    std::vector<CaseEvent> frame_events;
    std::vector<TurretEvent> events;
    for (std::size_t ci = 0; ci < d.turrets.size(); ++ci) {
        Turret& t = d.turrets[ci];
        if (t.removed != 0) continue;
        // The target list is shared by all cases, so visibility is worked out afresh for each one.
        // Without a world, every target counts as visible.
        for (TurretTarget& g : targets)
            g.visible =
                refs.world == nullptr || refs.world->segment_clear(g.pos, t.pos, CASE_TARGET_FLAGS, {}, false) ? 1 : 0;
        t.anim_done = both_objects_alive(d, t) ? 1 : 0;
        const bool remote = t.state == 7 && t.gadget_mark == GADGET_CASE;
        TurretInput in = gun_case_input(&d.channels, remote ? mode : std::uint8_t{2},
                                        remote ? bytes : std::array<std::uint8_t, 3>{}, d.frame, alive);
        in.targets = targets;
        // Read before the step, which may change the state; a shot fired in the tick that ends
        // control still counts for the player.
        const bool was_controlled = t.state == 7;
        events.clear();
        step(t, in, d.rng, events);
        if (t.entity_slots[0] != 0) {
            // Slot values are ids plus one, with 0 for none: a slot of 5 stands for id 4. The
            // search keeps an id from being listed twice.
            const std::uint64_t id = t.entity_slots[0] - 1u;
            auto& list = d.active_gun_cases;
            const auto at = std::find(list.begin(), list.end(), id);
            if (t.active != 0 && at == list.end()) {
                list.push_back(id);
            } else if (t.active == 0 && at != list.end()) {
                *at = list.back();
                list.pop_back();
            }
        }
        if (was_controlled && (d.stats_mode == 0 || d.stats_mode == 1))
            for (const TurretEvent& e : events)
                if (e.kind == TurretEventKind::Shot) ++d.statistics.shots_fired;
        if (t.mode == 0 && t.aim_set != 0 && t.script_objects[0] < d.scripted_objects.size()) {
            const float sy = host_sinf(t.aim_yaw), cy = host_cosf(t.aim_yaw);
            const float sp = host_sinf(t.aim_pitch), cp = host_cosf(t.aim_pitch);
            // The third row is the aim direction and the fourth the position. Zero yaw and pitch
            // give no rotation; a yaw of π/2 turns the third row to (1, 0, 0); a positive pitch
            // tips it downwards.
            const Mat4 m{{{cy, 0.0f, -sy, 0.0f},
                          {sy * sp, cp, cy * sp, 0.0f},
                          {sy * cp, -sp, cy * cp, 0.0f},
                          {t.pos.x, t.pos.y, t.pos.z, 1.0f}}};
            script::ScriptObject& body = d.scripted_objects[t.script_objects[0]];
            body.matrix = m;
            // The running script's base matrix gets the same pose, so that the object and its
            // script agree.
            if (body.current < 2 && body.slots[body.current]) body.slots[body.current]->base_matrix = m;
        }
        const auto first_smoke = std::find_if(events.begin(), events.end(),
                                              [](const TurretEvent& e) { return e.kind == TurretEventKind::Smoke; });
        // However many Smoke events the step raised, one puff appears, at the first; muzzle
        // flashes below get a puff each.
        if (first_smoke != events.end())
            objects::spawn_smoke_puff_b(d.particles, d.rng, first_smoke->pos,
                                        d.rigid_bodies.volume_at(first_smoke->pos));
        for (const TurretEvent& e : events)
            if (e.kind == TurretEventKind::MuzzleFlash)
                objects::spawn_smoke_puff(d.particles, d.rng, e.pos, d.rigid_bodies.volume_at(e.pos));
        if (has_event(events, TurretEventKind::AnimStart))
            for (const std::uint64_t o : t.script_objects)
                if (o < d.scripted_objects.size()) {
                    script::ScriptObject& s = d.scripted_objects[o];
                    if (s.current < 2 && s.slots[s.current]) s.slots[s.current]->delay = 0;
                }
        for (const TurretEvent& e : events) frame_events.push_back({ci, e});
    }

    std::vector<CaseSnapshot> snapshots;
    snapshots.reserve(d.turrets.size());
    // Snapshots cover removed cases too, so their positions match the indexes stored in the
    // events. If case 1 of three is removed, an event of case 2 still finds snapshots[2], although
    // that turret now sits at index 1.
    for (const Turret& t : d.turrets) {
        if (t.removed != 0 && t.placement_index == -1)
            for (const std::uint64_t o : t.script_objects)
                if (o < d.scripted_objects.size()) d.scripted_objects[o].state = 5;
        snapshots.push_back({t.removed == 0, t.gadget_mark, t.owner, t.pos, console_atan2(t.base_x, t.base_z)});
    }
    std::erase_if(d.turrets, [](const Turret& t) { return t.removed != 0; });
    // Runs after the erase and in the order the events were raised, case by case.
    for (const CaseEvent& ce : frame_events) carry_out(d, refs, snapshots[ce.gun_case], ce.event);
    return frame_events;
}

void gun_case_pass(ShotState& d, const TickArgs& a) { gun_case_pass_with(d, a, &turret_step); }

}  // namespace gw::ai
