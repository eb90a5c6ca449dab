// The effects step of a match: what the tick's shots and hits make seen and
// heard, the delayed gun sounds, and the watch over the other slots' bodies
// (deaths and footsteps).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>
#include <variant>

#include <fmt/core.h>

#include "core/buf.hpp"
#include "core/host_libm.hpp"
#include "core/switches.hpp"
#include "game/objects/impacts.hpp"
#include "game/objects/particles.hpp"
#include "game/player/gun_queries.hpp"
#include "game/shots/mp_shots.hpp"
#include "game/sim/apply_damage.hpp"
#include "game/sim/mp_fx.hpp"
#include "game/sim/mp_fx_shared.hpp"

namespace gw::sim {
namespace {

constexpr std::size_t MAX_TRACERS = 24;
// Together with KIND_WORLD these are the kinds that FxStep::event() acts on. A shot of another
// kind still gets its light and gun sound, but no contact effect.
constexpr std::uint8_t KIND_SLOT_HIT = 2, KIND_BOT_HIT = 3;

// The word at byte 0x48: not 0 for a weapon whose shot flashes.
constexpr std::size_t FLASH_WORD = (0x48 - 48) / 4;
constexpr std::uint16_t NO_GUN_SOUND = 1519;
constexpr std::uint32_t TRACER_BITS = 0x1010;  // word 108
constexpr std::uint32_t DUST_BIT = 0x100;      // word 108
constexpr std::uint32_t IMPACT_BIT = 0x2;      // word 112
constexpr std::uint32_t QUIET_HIT = 0x180;     // word 112: no hurt sound
constexpr std::uint32_t NO_SMOKE = 0x2000;     // word 104

constexpr float BOT_LIGHT_LIFE = 7.0f, BOT_LIGHT_VALUE = 1.0f, SLOT_LIGHT_VALUE = 2.0f;
constexpr std::uint8_t LIGHT_KIND = 1;
// A tracer's speed is its weapon's damage. Without this floor a weapon of no damage would leave a
// tracer that never uses up its length.
constexpr float MIN_TRACER_SPEED = 0.01f;
constexpr float TWO_PI = SIN_TWO_PI;

constexpr std::uint32_t SMOKE_SPRITE = 0x2000039, SMOKE_COLOUR = 0x80304048, DUST_COLOUR = 0xFF647F7F;
constexpr std::uint32_t FLESH_SPRITE_BIG = 0x200026E, FLESH_SPRITE = 0x20008BC, FLESH_COLOUR = 0xFFFFFFFF;
constexpr std::uint8_t PUFF_KIND = 5;

constexpr std::uint32_t HURT_SOUND = 0x412, GRUNT_SOUND = 0x88, DEATH_SOUND = 0x89;
constexpr float HURT_LEVEL = 0.0001f;  // a shooter this close gives no direction
// The front value is the right and left bits together, 8 + 4.
constexpr std::uint8_t DIR_FRONT = 12, DIR_RIGHT = 8, DIR_LEFT = 4, DIR_ABOVE = 2, DIR_BELOW = 1;

// A horizontal move longer than this in one tick is taken for a jump to another place, not for
// walking.
constexpr float RESPAWN_MOVE = 3.0f;
constexpr float STRIDE = 1.65f;
constexpr float FOOT_PROBE = 1.6347f;
constexpr std::uint16_t NO_SURFACE_SOUND = 0xFFFF;

// An event as the effects read it, whichever record holds it. A slot's hit
// names its attacker as the shooter and is weapon 0 of no bot.
struct FxEvent {
    std::uint8_t kind = 0;
    std::uint8_t material = 0;
    Vec3 normal;
    std::uint64_t victim = 0;
    std::uint64_t slot = 0;
    Vec3 origin;
    Vec3 direction;
    Vec3 end;
    float value = 0.0f;  // a bot's shot: its visible-hit mark; a slot's hit: its damage
    std::uint8_t weapon = 0;
    // Not 0 when a bot fired: this picks bot_shot over slot_shot and lets a world hit reach
    // world_contact.
    std::uint8_t bot = 0;
};

// Both lists fill FxEvent by position, so they must follow the order of its fields. For a slot's
// hit the attacker's place becomes the origin and the victim's point the end.
FxEvent read_event(const mp::MpFxEvent& event) {
    if (const auto* s = std::get_if<mp::MpShotFx>(&event))
        return {s->kind,      s->material, s->normal, s->victim, s->slot, s->origin,
                s->direction, s->end,      s->mark,   s->weapon, s->bot};
    const mp::MpHitFx& h = std::get<mp::MpHitFx>(event);
    return {KIND_SLOT_HIT, 0, {}, h.victim, h.attacker, h.source, h.direction, h.victim_point, h.damage, 0, 0};
}

// The fields of one weapon the effects read.
struct Row {
    // The row number is not checked here: step_mp_fx drops events whose weapon lies past the table
    // before a Row is made. The table is held by reference and must outlive the Row.
    const WeaponTable& table;
    std::size_t n;
    std::uint16_t sound() const { return table.half_60(n); }
    // The names count bytes in hexadecimal and the flag constants' notes in decimal: 0x68 is 104,
    // 0x6C is 108 and 0x70 is 112. Test each flag against its own word.
    std::uint32_t flags_68() const { return table.word_68(n); }
    std::uint32_t flags_6c() const { return table.behaviour_word(n); }
    std::uint32_t flags_70() const { return table.word_70(n); }
    // Lit only with a model and a flash word.
    bool lit() const { return table.model_id(n) != 0 && table.word_at(n, FLASH_WORD) != 0; }
    float flash_radius() const { return table.real_58(n); }
    // The flash colour as the lights take it.
    std::uint32_t colour() const {
        // Bytes of 255, 128 and 0 pack to 0xFF8000; the top byte stays 0.
        return std::uint32_t{table.byte_54(n)} << 16 | std::uint32_t{table.byte_55(n)} << 8 | table.byte_56(n);
    }
};

Vec3 lowered(Vec3 p, float by) { return {p.x, p.y - by, p.z}; }

// A linear search that gives the first bot with the id, or null without a match. The pointer holds
// until the list of bots changes.
const mp::MpBot* bot_with(const Sim& sim, std::uint64_t id) {
    if (!sim.mp) return nullptr;
    for (const mp::MpBot& b : sim.mp->bots)
        if (b.slot == id) return &b;
    return nullptr;
}

// The local player's body is read from sim.local_slot and not from its entry in sim.slots. Numbers
// past the slots, as a bot's id may be, give null instead of reading outside the array.
const world::Body* checked_slot_body(const Sim& sim, std::uint64_t slot, std::uint64_t local) {
    if (slot >= SLOT_COUNT) return nullptr;
    const PlayerSlot& record = slot == local ? sim.local_slot : sim.slots[slot];
    return record.body ? &*record.body : nullptr;
}

// Where a slot stands (its body's position) or looks from (its eye point);
// a bot's position lowered to its body either way. None for an absent slot.
std::optional<Vec3> slot_point(const Sim& sim, std::uint64_t slot, std::uint64_t local, bool eye) {
    // A body wins over a bot with the same number; the bots are searched when the slot has none.
    if (const world::Body* b = checked_slot_body(sim, slot, local)) return eye ? b->eye_point() : b->position;
    if (const mp::MpBot* bot = bot_with(sim, slot)) return lowered(bot->position, mp::MpBot::EYE_RAISE);
    return std::nullopt;
}

// Fields not set here, such as the orientation, keep the defaults of ParticleSpec.
objects::ParticleSpec puff(std::uint32_t sprite, Vec3 at, float start, float end, std::uint8_t kind,
                           std::uint32_t colour, float life) {
    objects::ParticleSpec spec;
    spec.sprite = sprite;
    spec.position = at;
    spec.start_size = start;
    spec.end_size = end;
    spec.kind = kind;
    spec.start_colour = colour;
    spec.life = life;
    return spec;
}

// The flesh puff a hit bot shows, drawn with the simulation's generator so
// that every peer, muted or not, draws alike.
void flesh_puff(Sim& sim, const FxEvent& e, bool log) {
    // Weapons 50 and 51 puff whatever the mark says; the others need a mark above 0. These tests
    // decide whether the simulation's generator is handed on, so they must give the same answer on
    // every peer and may not depend on local state such as the log or the mute.
    if (e.weapon != 50 && e.weapon != 51 && !(e.value > 0.0f)) return;
    if (e.weapon == 43 || (e.weapon >= 52 && e.weapon <= 55)) return;
    const bool big = e.weapon == 50 || e.weapon == 51;
    const std::uint32_t sprite = big ? FLESH_SPRITE_BIG : FLESH_SPRITE;
    ai::Drones& d = sim.drones;
    const objects::ParticleSpec spec =
        puff(sprite, e.end, big ? 1.0f : 3.0f, big ? 16.0f : 6.0f, PUFF_KIND, FLESH_COLOUR, 60.0f);
    objects::spawn_particle(d.particles, d.rng, spec, d.rigid_bodies.volume_at(e.end));
    if (log)
        fmt::print(stderr, "[mpfx] f{} slot {} hit bot at ({:.2f}, {:.2f}, {:.2f}): flesh puff {:#x}\n", d.frame,
                   e.slot, e.end.x, e.end.y, e.end.z, sprite);
}

// One tick's work over the simulation's state, made and dropped inside step_mp_fx. The constructor
// reads sim.mp, so a match must exist. The frame and the local slot are copied once; the rest is
// reached by reference, and the changes land directly in sim.drones and sim.mp_fx.
class FxStep {
public:
    FxStep(Sim& sim, const MpFxTables& tables, bool log)
        : sim_(sim),
          tables_(tables),
          d_(sim.drones),
          fx_(sim.mp_fx),
          frame_(sim.drones.frame),
          local_(sim.mp->local_slot),
          log_(log) {}

    void advance_tracers() {
        // The remaining length falls by the speed whatever the direction's length, so a tracer
        // ends at its hit point only if the direction is a unit vector. With length 100 and speed
        // 30 it has 70, 40 and 10 left, and is removed on the fourth advance.
        for (mp::MpTracer& t : fx_.tracers) {
            t.position = {t.position.x + t.direction.x * t.speed, t.position.y + t.direction.y * t.speed,
                          t.position.z + t.direction.z * t.speed};
            t.remaining -= t.speed;
        }
        std::erase_if(fx_.tracers, [](const mp::MpTracer& t) { return t.remaining <= 0.0f; });
    }

    void event(const WeaponTable& weapons, std::uint64_t index, const FxEvent& e) {
        const Row r{weapons, e.weapon};
        // Seeded from the event's place in the tick's list, so an event that is skipped or draws
        // more does not change the look of the next.
        Rng gen = event_rng(frame_, index, e.slot);
        const bool own = e.slot == local_;
        // The local player's own shots get no light, gun sound or tracer here. Their flesh puffs
        // are still made below, because those move the simulation's generator.
        if (!own) {
            // The bound keeps bots whose id lies past the slots out of the array.
            if (e.slot < SLOT_COUNT) fx_.last_shots[e.slot] = {1, frame_};
            if (e.bot != 0)
                bot_shot(weapons, r, e, gen);
            else
                slot_shot(weapons, r, e, gen);
        }
        if (e.kind == KIND_WORLD) {
            if (e.bot != 0) world_contact(r, e, gen);
        } else if (e.kind == KIND_SLOT_HIT) {
            // Other victims get no hurt marks here; the marks are for the local player alone.
            if (!own && e.victim == local_) hurt(r, e, gen);
        } else if (e.kind == KIND_BOT_HIT) {
            flesh_puff(sim_, e, log_);
        }
    }

    void delayed_sounds() {
        for (const mp::MpDelayedSound& s : fx_.delayed) {
            if (s.due > frame_ || s.slot == local_) continue;
            // Played where the shooter looks from now, not where it fired. When the shooter is
            // gone there is no point to play at and the sound is dropped.
            if (const std::optional<Vec3> eye = slot_point(sim_, s.slot, local_, true)) sound_at(s.sound, *eye, s.slot);
        }
        // Removes what is due, played or not, so a skipped sound of an absent or local slot does
        // not wait for a later tick. It has to follow the loop, which reads the same entries.
        std::erase_if(fx_.delayed, [this](const mp::MpDelayedSound& s) { return s.due <= frame_; });
    }

    void watch() {
        const std::uint64_t humans = sim_.mp->setup.humans;
        for (std::uint64_t i = 0; i < SLOT_COUNT; ++i) {
            mp::MpBodyWatch& w = fx_.watch[i];
            if (i == local_) {
                // Cleared each tick, so a slot that stops being the local one starts with a fresh
                // position and can have its death announced.
                w.tracked = 0;
                fx_.death_announced[i] = 0;
                continue;
            }
            const world::Body* body = checked_slot_body(sim_, i, local_);
            const mp::MpBot* bot = bot_with(sim_, i);
            // A bot's own dead mark counts only from slot number humans upwards; below that
            // slot_dead alone decides.
            const bool dead = sim_.slot_dead[i] != 0 || (i >= humans && bot != nullptr && bot->dead != 0);
            if (dead) {
                died(i, humans, body, bot);
                // The first living tick after a death then just notes the position, and the way
                // from the corpse to the new place makes no footstep.
                w.tracked = 0;
                continue;
            }
            // An absent slot keeps its death mark and last position. Past this test one of the two
            // pointers is set, which the choice of walker relies on.
            if (body == nullptr && bot == nullptr) continue;
            fx_.death_announced[i] = 0;
            const world::Body& walker = body != nullptr ? *body : bot->body;
            const Vec3 at = body != nullptr ? body->position : lowered(bot->position, mp::MpBot::EYE_RAISE);
            const bool was_tracked = w.tracked != 0;
            const Vec3 last = w.last;
            // Stored before the tests on ground and water, so distance covered in the air or in
            // water is not added on landing.
            w.last = at;
            w.tracked = 1;
            if (!was_tracked) continue;
            const float dx = at.x - last.x, dz = at.z - last.z;
            // Height is left out: falling or riding straight up adds no stride.
            const float moved = std::sqrt(dx * dx + dz * dz);
            float& distance = fx_.footstep_distance[i];
            if (moved > RESPAWN_MOVE) {
                distance = 0.0f;
                continue;
            }
            if (!walker.grounded || walker.mode == world::body_mode::WATER) continue;
            distance += moved;
            if (!(distance > STRIDE)) continue;
            // Keeps the excess for the next stride: 1.5 carried plus 0.4 moved is 1.9, which gives
            // one step and leaves 0.25. A tick makes at most one step: 4.5 also gives one and
            // leaves 1.2.
            distance = std::fmod(distance, STRIDE);
            footstep(i, at);
        }
    }

private:
    Sim& sim_;
    const MpFxTables& tables_;
    ai::Drones& d_;
    mp::MpFxState& fx_;
    std::uint32_t frame_;
    std::uint64_t local_;
    bool log_;

    void sound_at(std::uint32_t id, Vec3 at, std::optional<std::uint64_t> slot) {
        mp_sound_at(sim_, id, at, slot, log_);
    }

    void bot_shot(const WeaponTable& weapons, const Row& r, const FxEvent& e, Rng& gen) {
        // Made for each bot shot, without the test of lit() that slot_shot makes.
        d_.dynamic_lights.add(BOT_LIGHT_LIFE, BOT_LIGHT_VALUE, e.origin, r.colour(), 0, 0, LIGHT_KIND, 0, gen);
        const std::uint16_t sound = r.sound();
        if (sound != NO_GUN_SOUND) {
            // The sound comes from the bot's body; the shot's origin stands in when no body or bot
            // has that number.
            const Vec3 at = slot_point(sim_, e.slot, local_, false).value_or(e.origin);
            sound_at(sound, at, e.slot);
        }
        if ((r.flags_6c() & TRACER_BITS) == 0) return;
        const float dx = e.end.x - e.origin.x, dy = e.end.y - e.origin.y, dz = e.end.z - e.origin.z;
        const float length = std::sqrt(dx * dx + dy * dy + dz * dz);
        // A shot that ends where it began leaves no tracer.
        if (!(length > 0.0f)) return;
        // The list is kept in order of firing, so the front is the oldest. Dropping it first holds
        // the list at 24.
        if (fx_.tracers.size() >= MAX_TRACERS) fx_.tracers.erase(fx_.tracers.begin());
        fx_.tracers.push_back({e.origin, e.direction, std::max(weapons.damage(e.weapon), MIN_TRACER_SPEED), length});
    }

    void slot_shot(const WeaponTable& weapons, const Row& r, const FxEvent& e, Rng& gen) {
        const bool lit = r.lit();
        if (lit)
            d_.dynamic_lights.add(r.flash_radius(), SLOT_LIGHT_VALUE, e.origin, r.colour(), 0, 0, LIGHT_KIND, 0, gen);
        // Called before the test for weapon 0, so that weapon's script, if it has one, is still
        // heard.
        gun_cues(weapons, e);
        // A slot's hit is read as weapon 0, so it stops here, before the shot's effect and the
        // smoke.
        if (e.weapon == 0) return;
        const Vec3 d = e.direction;
        // The floor keeps a shot straight up or down from dividing by 0; its sideways offset then
        // comes out as 0.
        const float across = std::max(std::sqrt(d.x * d.x + d.z * d.z), 1e-6f);
        // Places the muzzle 0.55 along the shot, 0.35 down and 0.3 to the side. For the direction
        // (0, 0, 1) that is the origin plus (-0.3, -0.35, 0.55).
        const Vec3 muzzle{e.origin.x + 0.55f * d.x + (0.3f * -d.z) / across, (e.origin.y + 0.55f * d.y) - 0.35f,
                          e.origin.z + 0.55f * d.z + (0.3f * d.x) / across};
        const ai::MpShotContext context{.weapons = &weapons, .casing_models = tables_.casing_models, .body_part = {}};
        ai::mp_effect_shot(d_, context, muzzle, d, e.weapon, gen);
        if (!lit || (r.flags_68() & NO_SMOKE) != 0) return;
        // Drawn before the spawn, so the angle does not depend on how much the particle itself
        // draws, and the draw is made even when no particle comes back.
        const float angle = gen.below(TWO_PI);
        objects::ParticleSpec spec =
            puff(SMOKE_SPRITE, muzzle, 0.05f, 0.1f, objects::PARTICLE_DRIFTING, SMOKE_COLOUR, 128.0f);
        if (objects::Particle* smoke =
                objects::spawn_particle(d_.particles, gen, spec, d_.rigid_bodies.volume_at(muzzle)))
            smoke->orientation = {0.0f, 0.0f, angle};
    }

    // The sound cues of the weapon's fire script: the early ones now, the
    // others when their frame comes.
    void gun_cues(const WeaponTable& weapons, const FxEvent& e) {
        const auto found = sim_.gun_scripts.find(weapons.word_b0(e.weapon));
        if (found == sim_.gun_scripts.end()) return;
        for (const SequenceRecord& cue : found->second.records) {
            // A sound cue is a record of kind 1 whose first value is the delay in frames and whose
            // second is the sound; shorter records are passed over before they are indexed.
            if (cue.kind != 1 || cue.values.size() < 2) continue;
            // The looped test below must see the sound after this step, as the weapon can change
            // which one is played.
            const std::uint32_t sound = player::remap_gun_sound(cue.values[1], e.weapon);
            if (player::gun_sound_looped(tables_.sounds, sound)) continue;
            const std::uint32_t delay = cue.values[0];
            // Delays of 0 and 1 both mean this tick. A delay of 5 at frame 100 is due at 104, and
            // the shortest stored delay, 2, is due on the next frame, so nothing added here is due
            // in the same tick.
            if (delay < 2)
                sound_at(sound, e.origin, e.slot);
            else
                fx_.delayed.push_back({e.slot, frame_ + delay - 1, sound});
        }
    }

    void world_contact(const Row& r, const FxEvent& e, Rng& gen) {
        const std::uint32_t flags = r.flags_70();
        // Such a weapon shows a puff of dust and nothing else: neither the impact sound nor the
        // impact below is reached.
        if ((r.flags_6c() & DUST_BIT) != 0) {
            const objects::ParticleSpec spec = puff(SMOKE_SPRITE, e.end, 2.0f, 3.0f, PUFF_KIND, DUST_COLOUR, 8.0f);
            objects::spawn_particle(d_.particles, gen, spec, d_.rigid_bodies.volume_at(e.end));
            return;
        }
        if ((flags & IMPACT_BIT) == 0) return;
        // Without the table the impact is silent but is still made.
        if (tables_.surfaces != nullptr) {
            // The mask keeps the index inside the 64 rows: material 0x45 reads row 5.
            const std::uint16_t sound = (*tables_.surfaces)[e.material & 0x3F].impact_sound;
            if (sound != NO_SURFACE_SOUND) sound_at(sound, e.end, e.slot);
        }
        // Read for the log line alone, which shows how many nodes the impact added.
        const std::size_t before = d_.effects.nodes.size();
        const objects::BurstSink burst = [this](std::uint32_t id, const Vec3& p, const Vec3& n) {
            d_.world_fx.burst_at(id, p, n);
        };
        const objects::ImpactRefs refs{d_.effects, gen, tables_.effect_info, d_.particles, burst};
        objects::ImpactShot shot;
        shot.point = e.end;
        shot.normal = e.normal;
        shot.material = e.material;
        shot.direction = e.direction;
        shot.flags = flags;
        shot.flow = d_.rigid_bodies.volume_at(e.end);
        objects::bullet_impact_free(refs, shot);
        if (log_)
            fmt::print(stderr,
                       "[mpfx] f{} slot {} weapon {:#x} world impact at ({:.2f}, {:.2f}, {:.2f}) material {:#x} "
                       "decals {} -> {}\n",
                       frame_, e.slot, e.weapon, e.end.x, e.end.y, e.end.z, e.material, before,
                       d_.effects.nodes.size());
    }

    // Where the shot came from as the hurt marker shows it, seen from the
    // local player's eyes.
    std::uint8_t hurt_bits(Vec3 t) const {
        // t runs from the local eye to the shooter. At or below HURT_LEVEL there is no direction,
        // and the return also prevents a division by 0.
        const float n = std::sqrt(t.x * t.x + t.y * t.y + t.z * t.z);
        if (n <= HURT_LEVEL) return 0;
        const float h = sim_.local_slot.body ? sim_.local_slot.body->heading : 0.0f;
        // The part of the direction across the view, from -1 to 1. With heading 0 and t = (3, 0,
        // 4), n is 5 and side is -0.6, which gives DIR_LEFT.
        const float side = (host_sinf(h) * t.z - host_cosf(h) * t.x) / n;
        const float up = t.y / n;
        // Half the length is the sine of 30 degrees, so both parts must lie within that angle. The
        // sign along the view is not looked at: a shooter straight behind gives the same bits as
        // one straight ahead.
        if (std::fabs(side) < 0.5f && std::fabs(up) < 0.5f) return DIR_FRONT;
        if (std::fabs(side) > std::fabs(up)) return side >= 0.0f ? DIR_RIGHT : DIR_LEFT;
        return up >= 0.0f ? DIR_ABOVE : DIR_BELOW;
    }

    void hurt(const Row& r, const FxEvent& e, Rng& gen) {
        const Vec3 eye = sim_.local_slot.body ? sim_.local_slot.body->eye_point() : Vec3{};
        // Uses the shooter's present eye, so the marker follows a shooter that moved; the event's
        // origin serves when the slot is absent.
        const Vec3 from = slot_point(sim_, e.slot, local_, true).value_or(e.origin);
        const std::uint8_t bits = hurt_bits({from.x - eye.x, from.y - eye.y, from.z - eye.z});
        d_.hit_side = bits;
        objects::Health& health = d_.player_health;
        // The flash rises whether or not the weapon is quiet. For a slot's hit the value is its
        // damage.
        health.pain = raised_flash(health.pain, e.value);
        if ((r.flags_70() & QUIET_HIT) == 0) {
            d_.sound_events.play(HURT_SOUND);
            // Kept directly, since mp_sound_at would play it at a position. The record still gets
            // the local eye and the attacker's slot.
            keep_mp_sound(fx_, {frame_, HURT_SOUND, eye, e.slot});
            if (log_)
                fmt::print(stderr, "[mpfx] f{} hit by slot {}: sound {:#x} (2D), dir bits {:#x}, flash {}\n", frame_,
                           e.slot, HURT_SOUND, bits, static_cast<std::int32_t>(health.pain));
        }
        gen.step();
        // Passes when bits 14 and 15 are both 0, one value in four: 0x3FFF grunts, 0x4000 does
        // not.
        if ((gen.b & 0xC000u) == 0 && sim_.local_slot.body)
            sound_at(GRUNT_SOUND, sim_.local_slot.body->position, std::nullopt);
    }

    void died(std::uint64_t i, std::uint64_t humans, const world::Body* body, const mp::MpBot* bot) {
        // watch() calls this on each tick the slot is dead. The mark limits it to one
        // announcement, until watch() sees the slot alive again and clears it.
        if (fx_.death_announced[i] != 0) return;
        fx_.death_announced[i] = 1;
        const Vec3 at = body != nullptr  ? body->position
                        : bot != nullptr ? lowered(bot->position, mp::MpBot::EYE_RAISE)
                                         : Vec3{};
        if (log_)
            fmt::print(stderr, "[mpfx] f{} slot {} died at ({:.2f}, {:.2f}, {:.2f}): death body\n", frame_, i, at.x,
                       at.y, at.z);
        // Slots from humans upwards are marked as announced but make no sound here. The sound is
        // placed 1 unit above the body's position.
        if (i < humans) sound_at(DEATH_SOUND, {at.x, at.y + 1.0f, at.z}, i);
    }

    void footstep(std::uint64_t i, Vec3 at) {
        if (!sim_.world || tables_.surfaces == nullptr) return;
        // Looks straight down from the walker's position; ground further away than this gives no
        // sound, though the stride has already been used up.
        const Vec3 below{at.x, at.y - FOOT_PROBE, at.z};
        const std::optional<world::NearestHit> hit = sim_.world->nearest_hit(at, below, false);
        if (!hit) return;
        const std::uint16_t sound = (*tables_.surfaces)[hit->material & 0x3F].impact_sound;
        if (sound == NO_SURFACE_SOUND) return;
        // Placed at the point of contact: a fraction of 0.5 puts it about 0.82 below the walker.
        sound_at(sound, {at.x, at.y - FOOT_PROBE * hit->fraction, at.z}, i);
    }
};

}  // namespace

// The products wrap at 32 bits, and index and slot are cut to 32 bits first. The multipliers are
// odd, so changing just one of the three inputs always gives a different h. Nothing but the
// arguments goes in, so equal arguments give the same effects on any peer.
Rng event_rng(std::uint32_t frame, std::uint64_t index, std::uint64_t slot) {
    const std::uint32_t h = (frame * 16777619u) ^ (static_cast<std::uint32_t>(index) * 0x85EBCA6Bu) ^
                            (static_cast<std::uint32_t>(slot) * 0x9E3779B9u);
    Rng rng;
    rng.a = ((h ^ 0x6D706678u) * 0x9E3779B9u) ^ 0x06595ADBu;
    rng.b = h ^ 0x4DFA3B90u;
    rng.draws = 0;
    return rng;
}

std::uint8_t mp_slot_held_weapon(const Sim& sim, std::uint64_t slot) {
    // Asked first, so a bot whose id lies within the slots gives its own weapon and not the
    // slot's.
    if (const mp::MpBot* bot = bot_with(sim, slot)) return bot->weapon;
    if (slot >= SLOT_COUNT) return 2;
    const std::uint8_t drawn = sim.slot_weapons[slot];
    return drawn != 0 ? drawn : sim.slot_last_weapons[slot];
}

void step_mp_fx(Sim& sim, const MpFxTables& tables) {
    mp::MpFxState& fx = sim.mp_fx;
    // Taken whole; the emptied lists go back at the end and keep their room.
    std::vector<mp::MpFxEvent> events = std::exchange(fx.events, {});
    // Events or requests added to sim.mp_fx while the step runs are lost when these lists are
    // moved back, so whatever adds them must run before it.
    std::vector<mp::MpSoundRequest> requests = std::exchange(fx.requests, {});
    const WeaponTable* weapons = sim.weapons ? &*sim.weapons : nullptr;
    // Guards both the null table and the row number. The calls below dereference weapons only
    // after this test has passed.
    auto in_table = [weapons](const FxEvent& e) { return weapons != nullptr && e.weapon < weapons->weapons.size(); };

    const bool log = mpfx_log_on();
    if (sim.mp && fx.mute != 0) {
        // Walks the events in the same order and with the same test as the branch below, so muted
        // and unmuted peers use the simulation's generator alike. Tracers, delayed sounds and the
        // watch stand still meanwhile, and the sound requests are dropped.
        for (const mp::MpFxEvent& event : events) {
            const FxEvent e = read_event(event);
            if (e.kind == KIND_BOT_HIT && in_table(e)) flesh_puff(sim, e, log);
        }
    } else if (sim.mp) {
        FxStep step(sim, tables, log);
        // Comes before the events, so a tracer fired this tick stays at its origin until the next.
        step.advance_tracers();
        for (std::size_t i = 0; i < events.size(); ++i) {
            const FxEvent e = read_event(events[i]);
            if (in_table(e)) step.event(*weapons, i, e);
        }
        step.delayed_sounds();
        for (const mp::MpSoundRequest& r : requests) mp_sound_at(sim, r.sound, r.position, std::nullopt, log);
        step.watch();
    }
    // Reached without a match as well: what was queued is then thrown away, not kept for a later
    // one.
    events.clear();
    requests.clear();
    fx.events = std::move(events);
    fx.requests = std::move(requests);
}

}  // namespace gw::sim
