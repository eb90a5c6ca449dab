// A networked combat match to run for thousands of ticks: four slots and two
// bots on the strips world (floor materials 13, 0, 15 and 22 and a wall),
// a weapon of every kind the combat tick knows, scripted inputs that cycle
// the slots through them, and the hash of everything the tick leaves.
// Inline, so the support library needs no simulation code.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "core/console_math.hpp"
#include "core/state_hash.hpp"
#include "formats/exe/weapon.hpp"
#include "game/mp/combat_state.hpp"
#include "game/player/directions.hpp"
#include "game/sim/sim.hpp"
#include "game/sim/slot_input.hpp"
#include "support/exe/weapon_records.hpp"
#include "support/game/mp/combat_damage_kit.hpp"
#include "support/game/mp/match_kit.hpp"
#include "support/game/mp/mp_state_hash.hpp"
#include "support/game/mp/thrown_kit.hpp"

namespace gw::test::combat_scenario {

// Weapon rows by behaviour.
inline constexpr std::uint8_t RIFLE = 2;      // one round, no spread
inline constexpr std::uint8_t SHOTGUN = 3;    // pellets with spread
inline constexpr std::uint8_t ROCKET = 4;     // accelerating, explodes
inline constexpr std::uint8_t LAUNCHER = 5;   // arcing, explodes
inline constexpr std::uint8_t HOMING = 6;     // homes on targets, explodes
inline constexpr std::uint8_t GUIDED = 7;     // steered by its owner's look input, explodes
inline constexpr std::uint8_t GRENADE = 43;   // thrown, fixed fuse
inline constexpr std::uint8_t CHARGE = 55;    // placed, goes off only when set off
inline constexpr std::uint8_t DETONATOR = 56; // sets off its slot's charges
inline constexpr std::uint8_t TRIP = 58;      // placed, arms a beam
inline constexpr std::uint8_t TIMED = 59;     // placed, counts down ten seconds
inline constexpr std::uint8_t STICKY = 69;    // sticks where it lands, fixed fuse

inline constexpr std::size_t SLOTS = 4;
inline constexpr std::uint64_t LOCAL = 2;  // the slot this peer plays: it sees its guided shots
inline constexpr std::uint64_t BOT_IDS[] = {4, 5};
inline constexpr std::uint32_t PHASE = 100;  // ticks with one weapon

// The fire scripts whose sound cues the shots play: the rifle's report at
// once and its echo five ticks later; the shotgun's cue 0x403, which plays as
// sound 2 for weapon 3.
inline constexpr std::uint32_t RIFLE_CUES = 0x700, SHOTGUN_CUES = 0x701;

inline void add_cue_scripts(sim::Sim& s) {
    SequenceTable rifle;
    rifle.records = {{{0, 0x120}, 1}, {{5, 0x121}, 1}};
    s.gun_scripts[RIFLE_CUES] = rifle;
    SequenceTable shotgun;
    shotgun.records = {{{1, 0x403}, 1}};
    s.gun_scripts[SHOTGUN_CUES] = shotgun;
}

inline WeaponTable weapons() {
    constexpr std::uint32_t NO_SPREAD = 0x400000, DETONATES = 0x20000;
    constexpr std::uint32_t ARCS = 0x8, ACCELERATES = 0x200, HOMES = 0x20000, STEERED = 0x4;
    // Flag word 0x70: a projectile that explodes; a thrown object, whose
    // going off makes a blast (and whose fuse is fixed, unless its kind sets one).
    constexpr std::uint32_t EXPLODES = 0x100000, THROWN = 0x100, BLASTS = 0x200;
    WeaponTableBuilder b(120);
    // The rifle and the shotgun light their muzzles (words 72 and 220) and
    // smoke; the rest fire dark.
    b.weapon(RIFLE).slot(RIFLE).damage(4.0f).range(60.0f).real_0c(18.0f).flags_68(NO_SPREAD).fire_interval(6)
        .muzzle_flash(1).model(0x51).flash_colour(255, 200, 120).flash_radius(3.0f).fire_script(RIFLE_CUES);
    b.weapon(SHOTGUN).slot(SHOTGUN).damage(3.0f).range(25.0f).real_0c(6.0f).pellets(5).spread(30.0f).fire_interval(
        20).muzzle_flash(1).model(0x52).flash_colour(255, 180, 90).flash_radius(4.0f).fire_script(SHOTGUN_CUES);
    b.weapon(ROCKET).slot(ROCKET).damage(2.0f).range(90.0f).real_0c(45.0f).real_08(4.0f).behaviour(ACCELERATES).flags_70(
        EXPLODES).fire_interval(40);
    b.weapon(LAUNCHER).slot(LAUNCHER).damage(0.8f).range(90.0f).real_0c(35.0f).real_08(3.0f).behaviour(ARCS).flags_70(
        EXPLODES).fire_interval(30);
    b.weapon(HOMING).slot(HOMING).damage(1.2f).range(90.0f).real_0c(40.0f).real_08(3.0f).behaviour(HOMES).flags_70(
        EXPLODES).fire_interval(45);
    b.weapon(GUIDED).slot(GUIDED).damage(0.9f).range(90.0f).real_0c(50.0f).real_08(4.0f).behaviour(STEERED).flags_70(
        EXPLODES).fire_interval(90);
    b.weapon(GRENADE).id_lo(GRENADE).slot(GRENADE).damage(0.35f).real_0c(50.0f).real_08(4.0f).behaviour(ARCS).flags_70(
        THROWN | BLASTS).fire_interval(40);
    b.weapon(CHARGE).id_lo(CHARGE).slot(CHARGE).damage(0.3f).real_0c(60.0f).real_08(4.0f).behaviour(ARCS).flags_70(
        THROWN | BLASTS).fire_interval(30);
    b.weapon(DETONATOR).id_lo(DETONATOR).slot(CHARGE).flags_68(DETONATES).fire_interval(10);
    b.weapon(TRIP).id_lo(TRIP).slot(TRIP).damage(0.5f).real_0c(55.0f).real_08(3.0f).behaviour(ARCS).flags_70(
        THROWN | BLASTS).fire_interval(50);
    b.weapon(TIMED).id_lo(60).slot(TIMED).damage(0.3f).real_0c(70.0f).real_08(5.0f).behaviour(ARCS).flags_70(
        THROWN | BLASTS).fire_interval(75);
    b.weapon(STICKY).id_lo(STICKY).slot(STICKY).damage(0.4f).real_0c(45.0f).real_08(3.0f).behaviour(ARCS).flags_70(
        THROWN | BLASTS).fire_interval(50);
    return b.build();
}

// Where the slots start and respawn: slots 0 and 1 side by side on
// material 13, so their charges lie together; slots 2 and 3 ten metres
// before the wall on materials 15 and 22.
inline constexpr std::array<Vec3, SLOTS> STARTS{{{-30.0f, 1.0f, 0.0f},
                                                 {-26.0f, 1.0f, 0.0f},
                                                 {30.0f, 1.0f, 40.0f},
                                                 {70.0f, 1.0f, 40.0f}}};
inline constexpr std::array<Vec3, 2> BOT_EYES{{{0.0f, 1.7f, 20.0f}, {-10.0f, 1.7f, 30.0f}}};

inline player::PlayerSlot& slot_of(sim::Sim& s, std::size_t i) { return i == LOCAL ? s.local_slot : s.slots[i]; }
inline const player::PlayerSlot& slot_of(const sim::Sim& s, std::size_t i) {
    return i == LOCAL ? s.local_slot : s.slots[i];
}

inline sim::Sim make_sim() {
    sim::Sim s;
    s.world = thrown_world();
    s.mp = MatchStartBuilder{}.humans(SLOTS).state();
    s.mp->local_slot = LOCAL;
    for (const Vec3& p : STARTS) s.mp->add_spawn_point(p, {}, 0, *s.world);
    s.mp->reset_clock();
    s.weapons = weapons();
    add_cue_scripts(s);
    s.combat.guns.assign(SLOTS, mp::GunState::create());
    for (std::size_t i = 0; i < SLOTS; ++i) {
        player::PlayerSlot& slot = slot_of(s, i);
        slot.body = world::Body::spawn(*s.world, STARTS[i], 0.0f);
        s.mp->scores[i].present = 1;
        s.mp->scores[i].pos = slot.body->position;
    }
    for (std::size_t b = 0; b < 2; ++b) {
        mp::MpBot bot = damage_bot(BOT_IDS[b], static_cast<std::uint16_t>(b), BOT_EYES[b]);
        bot.max_health = bot.health = 150.0f;
        s.mp->bots.push_back(bot);
    }
    s.drones.frame = 1;
    return s;
}

inline Vec3 normalised(Vec3 v) {
    const float l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return {v.x / l, v.y / l, v.z / l};
}

// The weapon slot `s` holds in phase `p`: every slot cycles through every
// kind, each from its own place in the cycle.
inline std::uint8_t weapon_of(std::size_t s, std::uint32_t p) {
    constexpr std::uint8_t CYCLE[] = {CHARGE, RIFLE,   ROCKET, TRIP,   SHOTGUN, HOMING,
                                      TIMED,  LAUNCHER, GRENADE, GUIDED, STICKY};
    constexpr std::uint32_t N = sizeof(CYCLE);
    return CYCLE[(p + 3u * static_cast<std::uint32_t>(s)) % N];
}

// The inputs of tick `t` for the match as it stands: each slot aims at one
// of the others or a bot in turn; placed objects go at its feet (slot 0 and
// 1 toward each other), and every slot but slot 0 sets off its charges at
// the end of a charge phase, so slot 0's lie until a blast sets them off.
inline std::array<sim::SlotInput, sim::SLOT_COUNT> inputs(const sim::Sim& s, std::uint32_t t) {
    std::array<sim::SlotInput, sim::SLOT_COUNT> in{};
    const std::uint32_t phase = t / PHASE, offset = t % PHASE;
    for (std::size_t i = 0; i < SLOTS; ++i) {
        const player::PlayerSlot& slot = slot_of(s, i);
        sim::SlotInput& x = in[i];
        std::uint8_t w = weapon_of(i, phase);
        if (w == CHARGE && i != 0 && offset >= 80) w = DETONATOR;
        x.weapon = w;
        x.buttons[sim::SlotInput::TRIGGER] = 1;
        x.analog[2] = static_cast<float>(static_cast<int>((t * 7 + i) % 21) - 10) / 100.0f;
        x.analog[3] = static_cast<float>(static_cast<int>((t * 5 + 3 * i) % 17) - 8) / 100.0f;
        if (!slot.body || (t + 3 * i) % 4 != 0) continue;
        const Vec3 eye{slot.body->position.x, slot.body->position.y + slot.body->eye_height, slot.body->position.z};
        const std::uint64_t pick = (t / 50 + i) % 5;
        Vec3 target;
        if (pick >= 3) {
            target = BOT_EYES[pick - 3];
        } else {
            const std::size_t other = (i + 1 + pick) % SLOTS;
            const player::PlayerSlot& o = slot_of(s, other);
            target = o.body ? o.body->position : STARTS[other];
        }
        Vec3 d = {target.x - eye.x, target.y - eye.y, target.z - eye.z};
        if (w == CHARGE || w == TRIP) {
            // At the feet, toward the neighbour (slots 0 and 1) or the wall.
            const float ahead = i == 0 ? 1.0f : (i == 1 ? -1.0f : 0.0f);
            d = {ahead, -1.2f, i >= 2 ? 1.0f : 0.0f};
            if (w == TRIP && i >= 2) d = {0.0f, 0.08f, 1.0f};  // onto the wall
        } else if (w == GRENADE || w == TIMED || w == STICKY) {
            d.y += 0.3f * std::sqrt(d.x * d.x + d.z * d.z);
        }
        x.flags[sim::SlotInput::FIRE] = 1;
        x.aim_weapon = (t / 8) % 3 == 0 ? 0 : w;  // now and then the body's own aim
        x.aim = player::pack_direction(normalised(d));
    }
    return in;
}

// What the match's other steps would do between combat ticks: the slots
// pace along x, a dead bot comes back when its time is up, and the
// particles age.
inline void between_ticks(sim::Sim& s, std::uint32_t t) {
    const float step = (t / 100) % 2 == 0 ? 0.02f : -0.02f;
    for (std::size_t i = 0; i < SLOTS; ++i) {
        player::PlayerSlot& slot = slot_of(s, i);
        if (slot.body && s.slot_dead[i] == 0) slot.body->position.x += i % 2 == 0 ? step : -step;
    }
    for (mp::MpBot& bot : s.mp->bots)
        if (bot.dead != 0 && s.drones.frame >= bot.respawn_tick) {
            bot.dead = 0;
            bot.health = bot.max_health;
        }
    s.drones.particles.update(s.drones.frame);
    ++s.drones.frame;
}

inline void hash_thrown(StateHash& h, const mp::ThrownObject& o) {
    h.add(o.owner).add(o.position).add(o.forward).add(o.shape_key).add(o.shape_enabled).add(o.weapon).add(o.health);
    h.add(o.state).add(o.linked_forward.has_value());
    if (o.linked_forward) h.add(*o.linked_forward);
    h.add(o.has_target).add(o.target).add(o.attachment.has_value());
    if (const auto& a = o.attachment)
        h.add(a->beam).add(a->arming_timer).add(a->back).add(a->quarter_count).add(a->display_on).add(a->tens).add(
            a->ones).add(a->armed);
    h.add(o.velocity).add(o.age).add(o.life).add(o.strength).add(o.radius).add(o.voice).add(o.smoking).add(o.deployed);
    h.add(o.bounces).add(o.trail_phase).add(o.speed).add(o.value_08).add(o.word_5c).add(o.second).add(o.tick_byte);
    h.add(o.follow_hidden).add(o.hidden).add(o.at_rest).add(o.landed).add(o.held);
}

inline void hash_combat(StateHash& h, const mp::CombatState& c) {
    h.add(static_cast<std::uint64_t>(c.projectiles.size()));
    for (const mp::Projectile& p : c.projectiles)
        h.add(p.has_target).add(p.target).add(p.owner).add(p.position).add(p.direction).add(p.speed).add(p.max_speed)
            .add(p.travelled).add(p.range).add(p.damage).add(p.blast_radius).add(p.fired_frame).add(p.weapon)
            .add(p.accelerating).add(p.first_step).add(p.arcing).add(p.homing).add(p.guided).add(p.explodes).add(
                p.spent);
    h.add(static_cast<std::uint64_t>(c.thrown.size()));
    for (const mp::ThrownObject& o : c.thrown) hash_thrown(h, o);
    h.add(static_cast<std::uint64_t>(c.blasts.size()));
    for (const mp::Blast& b : c.blasts) h.add(b.centre).add(b.radius).add(b.damage).add(b.weapon_kind).add(b.owner);
    h.add(static_cast<std::uint64_t>(c.shots.size()));
    for (const mp::ShotRecord& r : c.shots) h.add(r.slot).add(r.origin).add(r.direction).add(r.weapon);
    h.add(static_cast<std::uint64_t>(c.guns.size()));
    for (const mp::GunState& g : c.guns)
        h.add(g.inventory.loaded).add(g.taken).add(g.cooldown).add(g.stage_timer).add(g.trigger).add(g.held_weapon).add(
            g.reload_stage);
    for (const mp::GuidedBytes& g : c.guided) h.add(g.active).add(g.linger);
}

// Everything the combat tick reads and writes: combat, vitals, bodies, the
// match record, the guided view and the generator.
inline std::uint64_t hash_sim(const sim::Sim& s) {
    StateHash h;
    hash_combat(h, s.combat);
    h.add(s.slot_health).add(s.slot_dead).add(s.slot_values).add(s.slot_weapons);
    for (std::size_t i = 0; i < sim::SLOT_COUNT; ++i) {
        const player::PlayerSlot& slot = slot_of(s, i);
        h.add(slot.body.has_value());
        if (slot.body) h.add(slot.body->position).add(slot.body->heading).add(slot.body->pitch);
    }
    hash_state(h, *s.mp);
    h.add(s.guided_view.position).add(s.guided_view.look).add(s.guided_view.linger).add(
        s.guided_view.active.has_value());
    if (s.guided_view.active) h.add(*s.guided_view.active);
    h.add(s.drones.player_health.health).add(s.drones.player_health.armour);
    h.add(s.drones.rng.a).add(s.drones.rng.b).add(s.drones.rng.draws);
    return h.value();
}

// What the match's effects keep between ticks, with the particles they made.
inline std::uint64_t hash_effects(const sim::Sim& s) {
    StateHash h;
    const mp::MpFxState& fx = s.mp_fx;
    h.add(static_cast<std::uint64_t>(fx.events.size())).add(static_cast<std::uint64_t>(fx.requests.size()));
    h.add(static_cast<std::uint64_t>(fx.tracers.size()));
    for (const mp::MpTracer& t : fx.tracers) h.add(t.position).add(t.direction).add(t.speed).add(t.remaining);
    h.add(static_cast<std::uint64_t>(fx.delayed.size()));
    for (const mp::MpDelayedSound& d : fx.delayed) h.add(d.slot).add(d.due).add(d.sound);
    h.add(static_cast<std::uint64_t>(fx.sound_record.size()));
    for (const mp::MpSoundEntry& e : fx.sound_record) h.add(e.frame).add(e.sound).add(e.position).add(e.slot);
    for (const mp::MpLastShot& l : fx.last_shots) h.add(l.fired).add(l.frame);
    for (const mp::MpBarkVoice& b : fx.barks) h.add(b.active).add(b.voice);
    for (const mp::MpBodyWatch& w : fx.watch) h.add(w.tracked).add(w.last);
    h.add(fx.mute).add(fx.death_announced).add(fx.footstep_distance);
    const objects::ParticleList& p = s.drones.particles;
    h.add(p.seed).add(p.tag).add(static_cast<std::uint64_t>(p.particles.size()));
    for (const objects::Particle& q : p.particles)
        h.add(q.flow_present).add(q.flow_value).add(q.still).add(q.start_size).add(q.end_size).add(q.sprite).add(
            q.start_colour).add(q.end_colour).add(q.life).add(q.position).add(q.velocity).add(q.sprite_copy).add(
            q.size).add(q.size_rate).add(q.colour).add(q.colour_rate).add(q.spin).add(q.life_left).add(
            q.orientation).add(q.tag).add(q.marker).add(q.still_flag).add(q.kind);
    return h.value();
}

}  // namespace gw::test::combat_scenario
