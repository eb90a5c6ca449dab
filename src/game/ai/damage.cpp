/*
 * Works out what a hit does to a guard: the damage by body part and difficulty, the reaction or
 * death that follows, and the items left behind. `bullet_reaction` chooses a handler from the
 * guard's current state, and the handlers reach `apply_hit`, which reads `last_hit`; that record
 * must therefore be filled in beforehand. Area damage goes through `area_hit_reaction` instead and
 * takes its amount from `damage_carry`. Outcomes leave as state and animation requests, pending
 * events and entries in the guard's drop list. Two time stamps shared by the handlers keep
 * reaction animations apart.
 */
#include "game/ai/damage.hpp"

#include <cmath>
#include <cstdlib>

#include "formats/exe/exe_tables.hpp"
#include "formats/exe/weapon.hpp"
#include "game/ai/body/anim_request.hpp"
#include "game/ai/states/dispatch.hpp"
#include "game/objects/pickups.hpp"
#include "game/ai/voice.hpp"
#include "game/world/world.hpp"

namespace gw::ai {
namespace {

using objects::Drone;

constexpr float QUARTER_TURN = 1.5707964f;
constexpr float EIGHTH_TURN = 0.7853982f;
constexpr float THREE_EIGHTHS_TURN = 2.3561947f;
constexpr std::uint32_t STAMP_TICKS = 120;

// These states are kept out of `hit_return_state`; otherwise a guard hit during a reaction would
// return to the reaction instead of to what it was doing before.
constexpr bool reacting_state(DroneState s) { return s >= 0x53 && s <= 0x55; }
// A resume or state that a reaction may return to.
constexpr bool returnable(DroneState s) { return s != 0 && !reacting_state(s); }

// The sum is formed in 64 bits so that a stamp near the top of the 32-bit range does not wrap and
// expire at once. A stamp of tick 1000 counts up to and including 1119.
bool stamp_counts(const objects::TickMark& m, std::uint32_t now) {
    return m.set == 1 && static_cast<std::uint64_t>(now) < static_cast<std::uint64_t>(m.tick) + STAMP_TICKS;
}

void enter_mode_2(Drone& g, std::uint32_t now) {
    // Leaving early keeps `mode_prev` and `mode_tick` from the first entry; a second hit would
    // otherwise record mode 2 as its own predecessor.
    if (g.mode == 2) return;
    g.mode_prev = g.mode;
    g.mode = 2;
    g.mode_tick = now;
}

void post_hit_alarm(Drone& g, const TickRefs& refs) {
    // Posts once: `hit_alarm_posted` stays set afterwards, so later hits do not raise the event
    // again.
    if (!has_bits(g, refs, 50) || g.hit_alarm_posted != 0) return;
    g.hit_alarm_posted = 1;
    g.status_flags |= 0x02u;
    g.pending_event = objects::PendingEvent{0x12, g.pos};
}

// Steps 4 and 5 of applying a hit: the counter, the quiet flag, health and the carry.
void take_damage(Drone& g, const HitDamage& h) {
    // The counter stops at its maximum instead of wrapping to 0.
    if (g.team == 1 && g.hit_pending != 0 && g.hit_count != 0xFFFFFFFFu) ++g.hit_count;
    if (h.quiet) g.no_death_cry = 1;
    g.health -= h.taken;
    // The carry is replaced, not added to, so it describes the latest hit only. `hit_react`
    // compares it with the maximum health to tell a heavy hit.
    g.damage_carry = h.carry;
}

HitDamage guard_hit_damage(const Drone& g, const TickRefs& refs, float d, std::int16_t part, std::uint16_t weapon) {
    static const TuningTable zero_tuning{};
    return hit_damage(g.character_id, g.type_code, g.damage_byte, d, part, weapon,
                      refs.tuning != nullptr ? *refs.tuning : zero_tuning, refs.difficulty, refs.level_id);
}

// The reaction variant for the struck part. Parts with a fixed variant return without drawing from
// `rng`, so adding or removing such a case shifts the later random draws. A hit record of another
// kind counts as part 0 and ends in the 6-or-7 choice.
std::uint16_t hit_variant(const Drone& g, Rng& rng) {
    if (g.hit_mode != 1) return static_cast<std::uint16_t>(5 + rng.below_int(8));
    const std::uint16_t part = g.last_hit.kind == 1 ? g.last_hit.part : 0;
    if (part == 4 || part == 5) return 5;
    if (part == 30 || part == 31 || part == 32 || part == 35) return 9;
    if (part >= 18 && part <= 21) return 8;
    if (part >= 49 && part <= 51) return 13;
    if (part >= 53 && part <= 55) return 12;
    return static_cast<std::uint16_t>(6 + rng.coin());
}

// Rounds of a dropped weapon: the count times a factor rounded toward zero,
// truncated. A negative count gives nothing rather than a wrapped count.
std::uint16_t drop_rounds(std::int16_t n, float base, Rng& rng) {
    // With 30 rounds, base 0.25 and a draw of 0.25 the factor is 0.5 and 15 rounds remain. One
    // round at the same factor gives 0.5, which becomes 0, and `make_pickup` then makes nothing.
    const float q = rtz_add(base, rng.below(0.5f));
    const float r = rtz_mul(static_cast<float>(n), q);
    if (std::isnan(r) || r < 1.0f) return 0;
    return r >= 65535.0f ? std::uint16_t{0xFFFF} : static_cast<std::uint16_t>(r);
}

Mat4 facing_matrix(const Drone& g) { return rotation_from_angles({0.0f, g.facing, 0.0f}, g.pos); }

void append_pickup(Drone& g, std::optional<Pickup> p) {
    if (p) g.drops.push_back(*p);
}

}  // namespace

HitDamage hit_damage(std::uint32_t character, std::uint16_t type_code, std::uint8_t damage_byte, float d,
                     std::int16_t part, std::uint16_t weapon, const TuningTable& tuning, std::uint32_t difficulty,
                     std::uint32_t level_id) {
    // Here the damage is passed through without a part or difficulty factor, and the hit is never
    // quiet.
    if (damage_byte == 0) return {0.0f, d, false};
    // A negative part counts as part 1, which takes the torso factor like every part not named
    // below.
    std::int32_t k = part < 0 ? 1 : part;
    // The order of these two lines matters: with one of these weapons part 5 has already become 1
    // when the level rule spares part 5, so the hit stays at the torso factor.
    if (k == 5 && (weapon == 1 || (weapon >= 0x4A && weapon <= 0x4D))) k = 1;
    if (level_id == 0x700001B && k != 5) k = 1;
    float f = tuning.DroneDamage_Torso;
    bool quiet = false;
    if (k == 0x14 || k == 0x15 || k == 0x17 || k == 0x20 || k == 0x23 || k == 0x27) {
        f = tuning.DroneDamage_Arms;
    } else if (k == 5) {
        if (character == 0x50000BA || (level_id == 0x7000014 && type_code == 16)) {
            // The doubled torso factor replaces the head factor here, and `quiet` stays false, so
            // these guards keep their death cry flag unset.
            f = tuning.DroneDamage_Torso + tuning.DroneDamage_Torso;
        } else {
            f = tuning.DroneDamage_Head;
            quiet = true;
        }
    } else if (k >= 0x31 && k <= 0x38) {
        f = tuning.DroneDamage_Legs;
    }
    const float g = difficulty == 1                        ? tuning.DroneDamage_Easy
                    : (difficulty == 3 || difficulty == 4) ? tuning.DroneDamage_Hard
                                                           : tuning.DroneDamage_Normal;
    // Both products round toward zero, so regrouping the factors could change the last bit of the
    // result.
    const float b = rtz_mul(rtz_mul(f, d), g);
    return {b, b, quiet};
}

void apply_hit(Drone& guard, const TickRefs& refs, Rng& rng, std::uint32_t now) {
    // Without a hit record of kind 1 nothing changes, not even `hits_taken`. Callers still test
    // the health afterwards, which may have run out earlier.
    if (guard.last_hit.kind != 1) return;
    ++guard.hits_taken;
    const DroneState s = guard.state;
    // Five states halve the damage, and 0xAF between them is not one of them. A hit of 20 at scale
    // 1 counts as 10 in state 0xAD.
    const float m = (s >= 0xAC && s <= 0xAE) || s == 0xB0 || s == 0xB1 ? 0.5f : 1.0f;
    const float d = rtz_mul(guard.damage_scale, rtz_mul(guard.last_hit.damage, m));
    const HitDamage h =
        guard_hit_damage(guard, refs, d, static_cast<std::int16_t>(guard.last_hit.part), guard.last_hit.weapon);
    take_damage(guard, h);
    if (guard.health > 0.0f) pain_cry(guard, refs, rng, now);
}

DroneState hit_death_state(std::uint8_t t) {
    if (t == 27 || t == 28) return 0x92;
    if (t == 29) return 0xBF;
    return 0x44;
}

DroneState area_death_state(std::uint8_t t) {
    if (t == 13) return 0x44;
    if (t == 27 || t == 28) return 0x92;
    if (t == 29) return 0xBF;
    return 0x45;
}

// Applies the hit and returns 0 when a reaction animation was requested, 1 when the guard died or
// simply carries on. `hit_react_or_0x55` depends on that difference.
std::uint8_t hit_react(Drone& guard, const TickRefs& refs, Rng& rng, std::uint32_t now, DroneState resume,
                       std::uint8_t react) {
    const DroneState r = resume != 0 ? resume : guard.state;
    apply_hit(guard, refs, rng, now);
    if (guard.health <= 0.0f) {
        request_state(guard, hit_death_state(guard.drone_type));
        return 1;
    }
    if (react != 0) {
        // Uses the health left after the hit. With a maximum of 100, a carry of 30 is heavy at 60
        // health but not at 30, because a guard at or below a third never counts as heavily hit.
        guard.hit_heavy = guard.health > 0.333f * guard.max_health && 0.25f * guard.max_health < guard.damage_carry;
        // Both stamps must have run out, which limits reactions under steady fire to one in 120
        // ticks. Hits in between still cost health and fall through to the resume below.
        if (!stamp_counts(guard.react_stamp, now) && !stamp_counts(guard.alert_stamp, now)) {
            if (returnable(r)) guard.hit_return_state = r;
            const std::uint16_t v = hit_variant(guard, rng);
            request_anim_state(guard, refs, 0x4C, v, guard.hit_return_state, DroneMsg::None);
            guard.react_stamp = {1, now};
            guard.alert_stamp = {1, now};
            return 0;
        }
    }
    // Tests `resume` and not `r`: a caller that passes 0 wants no state change.
    if (returnable(resume) && resume != guard.state) request_state(guard, resume);
    return 1;
}

std::uint8_t hit_react_or_0x55(Drone& guard, const TickRefs& refs, Rng& rng, std::uint32_t now, DroneState resume,
                               std::uint8_t react) {
    const DroneState s = resume != 0 ? resume : guard.state;
    // Only used when neither the resume nor the current state can be returned to; a guard with
    // voice 12 then goes to 0x6E.
    const DroneState e = guard.voice == 12 ? DroneState{0x6E} : resume;
    const std::uint8_t r = hit_react(guard, refs, rng, now, returnable(s) ? s : e, react);
    if (r != 0) return r;
    if (returnable(s)) guard.hit_return_state = s;
    // An earlier request is left in place; 0x55 only fills the gap when there is none.
    if (!guard.state_request) request_state(guard, 0x55);
    return 0;
}

std::uint8_t flinch(Drone& guard, const TickRefs& refs, Rng& rng, std::uint32_t now, DroneState resume,
                    std::uint8_t react) {
    const DroneState r = resume != 0 ? resume : guard.state;
    // Stored before the hit is applied, because the animation request further down reads it as the
    // state to go back to.
    if (returnable(r)) guard.hit_return_state = r;
    apply_hit(guard, refs, rng, now);
    // The signals are set before the health is checked, so a hit that kills an unarmed guard sends
    // them too.
    if (!holds_firearm(guard.held_weapon)) {
        if (refs.level_id == 0x7000007) guard.pending_mission_event = objects::MissionSignal{0x04000033, 99};
        if (guard.team != 1 && refs.level_id != 0x7000009 && refs.level_id != 0x700000A)
            guard.pending_mission_event = objects::MissionSignal{0x04000034, 96};
    }
    guard.alert = 1.0f;
    enter_mode_2(guard, now);
    // The branches differ in order on purpose of outcome: a team 1 guard posts the alarm only if
    // it survives, while the others post it even when the hit kills them.
    if (guard.team == 1) {
        if (guard.health <= 0.0f) {
            request_state(guard, 0x42);
            return 0x42;
        }
        post_hit_alarm(guard, refs);
    } else {
        post_hit_alarm(guard, refs);
        if (guard.health <= 0.0f) {
            request_state(guard, 0x42);
            return 0x42;
        }
    }
    pain_cry(guard, refs, rng, now);
    // Unlike `hit_react`, this does not wait for the stamps, but it sets both, so a `hit_react`
    // within the next 120 ticks plays no second animation.
    if (react != 0) {
        request_anim_state(guard, refs, 0x51, 0, guard.hit_return_state, DroneMsg::None);
        guard.alert_stamp = {1, now};
        guard.react_stamp = {1, now};
        return 0;
    }
    if (returnable(resume) && resume != guard.state) {
        request_state(guard, resume);
        return resume;
    }
    return 0;
}

// With a nonzero `kind` the hit is not applied here; only 0x53 is requested. The damage is taken
// when `bullet_reaction` finds the guard in 0x53 and calls `flinch`.
std::uint8_t hit_react_or_0x53(Drone& guard, const TickRefs& refs, Rng& rng, std::uint32_t now, DroneState resume,
                               std::uint8_t kind) {
    if (kind == 0) return flinch(guard, refs, rng, now, resume, 0);
    const DroneState r = resume != 0 ? resume : guard.state;
    if (returnable(r)) guard.hit_return_state = r;
    request_state(guard, 0x53);
    return 0x53;
}

std::uint8_t area_hit_reaction(Drone& guard, const TickRefs& refs, Rng& rng, std::uint32_t now, DroneState resume,
                               std::uint8_t react) {
    const DroneState r = resume != 0 ? resume : guard.state;
    guard.alert = 1.0f;
    enter_mode_2(guard, now);
    // A positive carry is the raw area damage and still needs its factors. Without one no damage
    // is taken, but a guard whose health is already gone must still be sent to its death state.
    if (guard.damage_carry > 0.0f) {
        take_damage(guard, guard_hit_damage(guard, refs, guard.damage_carry, AREA_HIT_PART, 0));
        if (guard.health <= 0.0f) {
            request_state(guard, area_death_state(guard.drone_type));
            return 1;
        }
    } else if (guard.health <= 0.0f) {
        request_state(guard, area_death_state(guard.drone_type));
        return 1;
    }
    if (react != 0) {
        // These types take the damage but neither play the animation nor cry out.
        if (guard.type_code == 20 || guard.drone_type == 13 || guard.drone_type == 29) return 0;
        if (returnable(r)) guard.hit_return_state = r;
        request_anim_state(guard, refs, 0x47, threat_quadrant(guard), guard.hit_return_state, DroneMsg::None);
        pain_cry(guard, refs, rng, now);
        return 0;
    }
    pain_cry(guard, refs, rng, now);
    if (returnable(resume)) request_state(guard, resume);
    return 0;
}

// Returns 1 when the hit was passed to a handler or led to 0x44, and 0 when it was ignored or, in
// states 0x4B and 0x51, led to 0x42. A zero `flag` selects the `hit_react` handlers, a nonzero one
// the `flinch` handlers.
std::uint8_t bullet_reaction(Drone& guard, const TickRefs& refs, Rng& rng, std::uint32_t now, DroneState s,
                             std::uint8_t flag) {
    if (s >= 0x4A && s <= 0x52) {
        // No damage is computed in this range: with a zero `flag` any hit leads straight to 0x44,
        // whatever health is left.
        if (flag == 0) {
            request_state(guard, 0x44);
            return 1;
        }
        if (s == 0x51 || s == 0x4B) {
            pain_cry(guard, refs, rng, now);
            request_state(guard, 0x42);
        }
        return 0;
    }
    if (s == 0x42 || s == 0x43) {
        if (flag != 0) return 0;
        request_state(guard, 0x44);
        return 1;
    }
    // Resume and react are both 0, so the guard takes the damage without a new animation and the
    // stored return state survives, since 0x53 is not returnable.
    if (s == 0x53) {
        if (flag != 0)
            flinch(guard, refs, rng, now, 0, 0);
        else
            hit_react_or_0x55(guard, refs, rng, now, 0, 0);
        return 1;
    }
    if (s == 0x55 && flag == 0) {
        hit_react(guard, refs, rng, now, 0, 0);
        return 1;
    }
    // The state's table entry supplies where to resume and whether to react; kind 2 marks states
    // in which hits are ignored altogether.
    const StateResume sr = state_resume(s);
    if (sr.kind == 2) return 0;
    if (flag != 0)
        hit_react_or_0x53(guard, refs, rng, now, sr.state, sr.kind);
    else
        hit_react_or_0x55(guard, refs, rng, now, sr.state, sr.kind);
    return 1;
}

// Gives 1 for a threat ahead, 0 behind, 2 and 3 for the sides. At facing 0, a threat 1 along x and
// 5 along z lies 0.2 radians off and gives 1; one straight down -z gives 0. An unknown threat
// point counts as ahead.
std::uint16_t threat_quadrant(const Drone& guard) {
    if (!guard.threat_point) return 1;
    const float dx = guard.threat_point->x - guard.pos.x;
    const float dz = guard.threat_point->z - guard.pos.z;
    const float a = wrapped_angle_delta(guard.facing, console_atan2(dx, dz));
    const float m = std::fabs(a);
    if (m < EIGHTH_TURN) return 1;
    if (m > THREE_EIGHTHS_TURN) return 0;
    return a < 0.0f ? 2 : 3;
}

void death_anim(Drone& guard, const TickRefs& refs, Rng& rng) {
    std::uint16_t a = 0x40, variant = 0;
    const std::uint16_t part = guard.last_hit.part;
    if (guard.last_hit.kind == 1 && guard.hit_mode == 1 && (part == 4 || part == 5)) {
        a = 0x42;
        const float side =
            wrapped_angle_delta(console_atan2(guard.last_hit.shot.x, guard.last_hit.shot.z), guard.facing);
        // Variant 1 when the shot vector points within a quarter turn of the guard's facing, 0
        // when it points against it.
        variant = std::fabs(side) <= QUARTER_TURN ? 1 : 0;
    } else {
        // An earlier quiet hit may have set this flag, so it is cleared before the cry is started.
        // The branch above starts no cry.
        guard.no_death_cry = 0;
        death_cry(guard, refs);
        if (refs.anim_tables != nullptr && anim_info(*refs.anim_tables, guard.anim_id).random_variant != 0)
            variant = static_cast<std::uint16_t>(rng.below_int(4));
    }
    request_anim_state(guard, refs, a, variant, 0x47, DroneMsg::None);
}

void drop_weapon(Drone& guard, const TickRefs& refs, Rng& rng) {
    const std::uint32_t w = guard.held_weapon;
    // The low byte is read as signed, so 0 and values from 0x80 up leave without a drop and with
    // `held_weapon` unchanged.
    if (static_cast<std::int8_t>(w & 0xFFu) < 1) return;
    const WeaponTable* weapons = refs.weapons;
    if (weapons == nullptr || weapons->word_80(w) == 0) {
        guard.held_weapon = 0;
        return;
    }
    // The fallback placement, at the guard's position and turned to its facing. It stays in use if
    // no matching attachment or posed bone is found.
    Mat4 m = facing_matrix(guard);
    if (refs.attachments != nullptr) {
        if (auto it = refs.attachments->find(guard.character_id); it != refs.attachments->end()) {
            const std::optional<WeaponEffect> effect = weapons->effect(static_cast<std::uint8_t>(w));
            const std::uint32_t hand = effect && effect->byte != 0xFF ? effect->byte : 0u;
            for (const CharacterAttachment& part : it->second) {
                if (part.kind != hand || part.bone < 0) continue;
                if (auto bones = refs.setup->pose_bones(guard, refs)) {
                    for (const PosedBone& bone : *bones) {
                        if (bone.index != static_cast<std::uint32_t>(part.bone)) continue;
                        // The attachment's own offset comes first and the bone's pose second,
                        // which puts the pickup where the hand holds the weapon. Row 3 of the
                        // product is its position.
                        m = console_mat4_mul(quat_to_matrix(part.rotation, part.offset),
                                             quat_to_matrix(bone.rotation, bone.position));
                        break;
                    }
                }
                break;
            }
        }
    }
    // Cleared before the pickup is made, so a second call drops nothing; `w` keeps the value for
    // the lookups below.
    guard.held_weapon = 0;
    if (refs.world != nullptr) {
        const Vec3 to{m[3][0], m[3][1], m[3][2]};
        // If something lies between the guard and the weapon, the drop moves back to the guard's
        // position so it does not end up behind a wall. Its orientation is kept.
        if (refs.world->cast_ray(guard.pos, to, true, false, false).nearest)
            m[3] = {guard.pos.x, guard.pos.y, guard.pos.z, 1.0f};
    }
    const auto n = static_cast<std::int16_t>(weapons->word_92(w));
    // Small counts keep a larger share. With a draw of 0.1, 30 rounds leave 10 (factor 0.35) and 6
    // rounds leave 3 (factor 0.6).
    const std::uint16_t rounds = drop_rounds(n, n >= 10 ? 0.25f : 0.5f, rng);
    const std::uint16_t item = weapons->id_hi(w);
    append_pickup(guard, make_pickup(m, item, rounds, 0, weapons, refs.item_models));
    // Item 26 brings item 27 along as a second pickup with its own rounds, marked as companion.
    // Either can be missing if its rounds come to 0.
    if (item == 26) {
        const std::uint16_t extra = drop_rounds(static_cast<std::int16_t>(weapons->word_92(27)), 0.25f, rng);
        std::optional<Pickup> p = make_pickup(m, 27, extra, 1, weapons, refs.item_models);
        if (p) p->companion = 1;
        append_pickup(guard, p);
    }
}

void drop_death_item(Drone& guard, const TickRefs& refs) {
    if (guard.drops_item != 1) return;
    const std::uint32_t l = refs.level_id;
    std::uint16_t item = 0, rounds = 0;
    if (l >= 0x7000001 && l <= 0x7000008) {
        item = 53;
        rounds = 2;
    } else if ((l >= 0x7000009 && l <= 0x700000B) || (l >= 0x7000011 && l <= 0x7000016) || l == 0x700004A) {
        item = 52;
        rounds = 1;
    } else {
        // Levels outside the ranges drop nothing, including 0x700000C to 0x7000010 between them.
        return;
    }
    append_pickup(guard, make_pickup(facing_matrix(guard), item, rounds, 0, refs.weapons, refs.item_models));
}

std::optional<Pickup> make_pickup(const Mat4& m, std::uint16_t item, std::uint16_t rounds, std::uint16_t kind,
                                  const WeaponTable* weapons, const std::map<std::uint32_t, ItemModel>* item_models) {
    if (rounds == 0) return std::nullopt;
    if (item == 69 || item == 71 || item == 80 || item == 81 || item == 83) return std::nullopt;
    if (item <= 1 || item > 113) return std::nullopt;
    // Replaced before the lookups, so model and weapon id both come from item 51.
    if (item == 106 || item == 110) item = 51;
    if (weapons == nullptr || item_models == nullptr) return std::nullopt;
    const std::uint32_t model = weapons->word_80(item);
    const auto it = item_models->find(model);
    if (it == item_models->end()) return std::nullopt;
    const float a = it->second.b, b = it->second.d;

    // Only the heading of `m` is kept: its third row is flattened to the ground and scaled to
    // length 1, so a weapon tilted in the hand lies level. A row pointing straight up or down has
    // no heading, and +x is used to avoid dividing by zero.
    float fx = m[2][0], fz = m[2][2];
    const float len = std::sqrt(fx * fx + fz * fz);
    if (len <= 1e-6f) {
        fx = 1.0f;
        fz = 0.0f;
    } else {
        fx = fx / len;
        fz = fz / len;
    }
    Pickup p{};
    // The height is lowered by `b` minus the size of `a`: with a = -0.1 and b = 0.3 the pickup
    // sits 0.2 below the position in `m`.
    p.matrix = Mat4{{{fz, 0.0f, -fx, 0.0f},
                     {0.0f, 1.0f, 0.0f, 0.0f},
                     {fx, 0.0f, fz, 0.0f},
                     {m[3][0], m[3][1] - (b - std::fabs(a)), m[3][2], 1.0f}}};
    p.own_sound_on = 0;
    p.model_id = model;
    p.weapon = weapons->id_lo(item);
    p.rounds = static_cast<std::int16_t>(rounds);
    p.kind = kind;
    p.life_left = 7200;
    p.take_channel = 0;
    p.respawn_units = 0;
    p.pick_state = 1;
    return p;
}

}  // namespace gw::ai
