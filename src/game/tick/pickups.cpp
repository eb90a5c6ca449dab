/*
 * Runs the pick-ups for each tick: it builds them from level data, lets them fall, spin, expire
 * and come back, and hands them to whoever reaches them. The pick_state field steers it all: 0
 * falls, 1 rests, and 2 is hidden and counting down to its return. pickup_pass chooses the match
 * path when a taker list is present and the single-player path otherwise. Both move a pick-up
 * before testing its reach, so the test sees this tick's position. A taken pick-up goes through
 * use_up, which removes it, hides it or leaves it in place. Entries marked gone stay in the list
 * and are skipped, so indices held elsewhere keep their meaning.
 */
#include "game/tick/pickups.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <fmt/format.h>

#include "core/switches.hpp"
#include "formats/exe/weapon.hpp"
#include "game/tick/item_kind.hpp"
#include "game/ai/senses/noise.hpp"
#include "game/tick/tick.hpp"
#include "game/tick/tick_passes.hpp"
#include "game/world/world.hpp"

namespace gw::ai {

namespace {

constexpr float GRAVITY_PER_TICK2 = 0.000277777814f;  // 1/3600: one tick squared in seconds
constexpr float FALL_LENGTH_FLOOR = 1e-12f;
// The sine of 1/60 radian, and of 1/60 plus a quarter turn (its cosine).
constexpr float SPIN_ANGLE = 0.016666668f;
constexpr float SPIN_COS_ANGLE = 1.587463f;
constexpr std::uint16_t ITEM_SOUND_NONE = 0xFFFF;
constexpr std::uint32_t ITEM_KIND_SOUND = 245;
constexpr std::uint16_t ITEM_KIND_RESPAWN = 3;
constexpr std::uint32_t LIFE_TICKS_PER_SECOND = 60;
constexpr std::uint16_t CARRIER_KIND = 0xF0;
constexpr std::uint16_t SWITCH_WEAPON = 82, SWITCH_FROM = 0x53;
constexpr float ARMOUR_FULL = 50.0f;

// Gives callers a table to read even when no weapons are loaded. The empty table is static because
// a reference to it is returned.
const WeaponTable& table_of(const TickRefs& refs) {
    static const WeaponTable empty;
    return refs.weapons ? *refs.weapons : empty;
}

float length3(Vec3 v) { return std::sqrt((v.x * v.x + v.y * v.y) + v.z * v.z); }

bool pickup_log_on() { return switch_present("GW_PICKUPLOG"); }

void set_position(Mat4& m, Vec3 p) {
    m[3][0] = p.x;
    m[3][1] = p.y;
    m[3][2] = p.z;
}

// The use-up of a taken pick-up.
void use_up(Pickup& p, std::uint32_t respawn_extra) {
    if (p.respawn_units == PICKUP_NO_RESPAWN) {
        // A gone pick-up is never stepped again, while a hidden one still runs its countdown. One
        // that stays matches neither branch and can be taken again on the next tick.
        p.gone = 1;
    } else if (p.respawn_units != PICKUP_STAYS) {
        p.hidden = 1;
        p.pick_state = 2;
        // The units are widened to 32 bits before the multiplication, and the caller's extra ticks
        // are added on top.
        p.respawn_left = std::uint32_t{p.respawn_units} * PICKUP_RESPAWN_UNIT + respawn_extra;
    }
}

void respawn_step(Pickup& p) {
    // Testing before the decrement keeps a zero count from wrapping, so a pick-up hidden with no
    // wait left returns on its first step. A count of 1 also returns on that step, and a count of
    // 2 on the second.
    if (p.respawn_left != 0) --p.respawn_left;
    if (p.respawn_left == 0) {
        p.hidden = 0;
        p.pick_state = 1;
    }
}

void lifetime_step(Pickup& p) {
    // Zero means no time limit. It must be tested before the decrement, which would otherwise wrap
    // an unlimited pick-up to a huge count.
    if (p.life_left == 0) return;
    if (--p.life_left == 0) p.gone = 1;
}

void play_take_sound(Drones& d, const TickRefs& refs, std::uint32_t sound, Vec3 at) {
    if (refs.sounds) play_noise(d.sound_events, refs.sounds, d.noises, sound, at);
}

PickupTake take_record(std::uint32_t frame, std::uint64_t word) {
    // The give word carries its result code in the low 16 bits, a second value in bits 16 to 31
    // and a third in the upper 32. For 0x0000001E00050001 these are 1, 5 and 30.
    return {frame, static_cast<std::uint8_t>(word & 0xFFFF), static_cast<std::uint16_t>(word >> 16),
            static_cast<std::uint32_t>(word >> 32)};
}

// The weapon a weapon pick-up switches to.
std::uint16_t switch_target(std::uint16_t weapon, std::uint32_t variant_offset) {
    if (weapon == 6) return 2;
    // The offset selects a neighbouring table entry: 2 turns weapon 10 into 12, and 0 leaves it at
    // 10.
    if (weapon == 10) return static_cast<std::uint16_t>(10 + variant_offset);
    return weapon;
}

}  // namespace

// Builds a resting pick-up from a placement record, or nothing when the record describes none. The
// order of the tests matters, because an item kind is handed on before the model id is looked at.
std::optional<Pickup> Pickup::from_placement(Vec3 position, Vec3 angles, std::uint16_t kind, std::uint16_t weapon,
                                             std::uint16_t rounds, std::uint16_t take_channel, std::uint16_t own_sound,
                                             std::uint16_t respawn_units, std::uint8_t life_seconds,
                                             std::uint32_t model_id, Vec3 hold_offset, float hold_radius,
                                             const WeaponTable& table, const PickupModels& models, bool allow_kind_6) {
    if (weapon == 0xFFFF || (kind == 6 && !allow_kind_6)) return std::nullopt;
    // Item kinds get their weapon, model, rounds, sound and respawn time from the tables, so the
    // placement's own values for these are dropped here, and a zero model id does not reject them.
    if (kind >= ITEM_KIND_FIRST && kind <= ITEM_KIND_LAST) return for_item_kind(position, angles, kind, table, models);
    if (model_id == 0) return std::nullopt;
    Pickup p;
    p.matrix = rotation_from_angles_b(angles, position);
    // Kind 0 placed with no rounds falls back to the weapon's own count from the table. Other
    // kinds keep a zero as it is.
    if (kind == 0 && rounds == 0) rounds = table.word_92(weapon);
    p.own_sound_on = own_sound != ITEM_SOUND_NONE ? 1 : 0;
    p.own_sound = own_sound;
    p.hold_offset = hold_offset;
    p.hold_radius = hold_radius;
    p.model_id = model_id;
    p.prev_position = position;
    p.kind = kind;
    p.weapon = weapon;
    p.rounds = static_cast<std::int16_t>(rounds);
    p.take_channel = take_channel;
    p.respawn_units = respawn_units;
    // Seconds become ticks, so 10 gives 600. The largest byte, 255, gives 15300, which still fits
    // the 16-bit counter.
    p.life_left = static_cast<std::uint16_t>(std::uint32_t{life_seconds} * LIFE_TICKS_PER_SECOND);
    p.spinning = kind == 6 ? 1 : 0;
    p.pick_state = 1;
    return p;
}

// Turns an item kind into an ordinary kind 0 weapon pick-up. It yields nothing for a kind outside
// the range or when the weapon's model has no entry in the model table.
std::optional<Pickup> Pickup::for_item_kind(Vec3 position, Vec3 angles, std::uint16_t item_kind,
                                            const WeaponTable& table, const PickupModels& models) {
    // The range test also protects the array lookup below, which is indexed by the distance from
    // the first item kind.
    if (item_kind < ITEM_KIND_FIRST || item_kind > ITEM_KIND_LAST) return std::nullopt;
    const std::uint16_t w = table.id_hi(ITEM_KIND_WEAPONS[item_kind - ITEM_KIND_FIRST]);
    // The model comes from the word at 0x80 here, while the take reads the
    // model id field: the two may differ, and each caller keeps its own.
    const std::uint32_t m = table.word_80(w);
    const auto found = models.find(m);
    if (found == models.end()) return std::nullopt;
    Pickup p;
    p.hold_offset = found->second.hold_offset;
    p.hold_radius = found->second.hold_radius;
    p.matrix = rotation_from_angles_b(angles, position);
    p.own_sound_on = 1;
    p.own_sound = ITEM_KIND_SOUND;
    p.model_id = m;
    p.prev_position = position;
    p.kind = 0;
    p.weapon = w;
    // An item kind carries twice the table's count, so a table value of 30 gives 60 rounds.
    p.rounds = static_cast<std::int16_t>(2 * std::uint32_t{table.word_92(w)});
    p.respawn_units = ITEM_KIND_RESPAWN;
    p.pick_state = 1;
    return p;
}

Vec3 Pickup::hold_point() const { return objects::pickup_point({0, 1, 2}, hold_offset, matrix); }

// Moves a falling pick-up by one tick and lands it when the ray meets ground. The velocity is in
// distance per tick, so gravity is scaled by a tick squared and the velocity is added without a
// time factor.
void Pickup::fall(const world::World& world) {
    if (pick_state != 0) return;
    fall_velocity.y = fall_velocity.y + world.gravity * GRAVITY_PER_TICK2;
    Vec3 at = position();
    at.x = at.x + fall_velocity.x;
    at.y = at.y + fall_velocity.y;
    at.z = at.z + fall_velocity.z;
    set_position(matrix, at);
    // The ray runs on below the new position by the hold offset's height, so it can also meet
    // ground the pick-up has not yet reached. The height test further down sorts those hits out.
    const Vec3 target{at.x, at.y - hold_offset.y, at.z};
    const world::RayCast ray = world.cast_ray(prev_position, target, true, false, false);
    if (ray.nearest) {
        const float f = *ray.nearest;
        const Vec3 d{target.x - prev_position.x, target.y - prev_position.y, target.z - prev_position.z};
        // The hit is a fraction of the ray. From height 10 to a target at 9.7, a fraction of 0.2
        // gives 9.94. With the moved position at 9.9 that stops the fall, while a fraction of 0.5
        // gives 9.85 and the fall goes on.
        const float hit_y = prev_position.y + f * d.y;
        // Only ground above the moved position stops the fall.
        if (hit_y > at.y) {
            const Vec3 h{prev_position.x + f * d.x, hit_y, prev_position.z + f * d.z};
            // The floor keeps the divisions below defined when the ray has no length.
            const float l = std::max(length3(d), FALL_LENGTH_FLOOR);
            // Must be read after the matrix has been moved, since the landing uses the distance
            // between this point and the moved origin.
            const Vec3 p = hold_point();
            const float back = hold_offset.y;
            // Puts the hold point on the ray, the offset's height short of the hit, and carries
            // the origin along. Falling straight down onto 9.94 with the hold point 0.2 above the
            // origin, the hold point goes to 10.14 and the origin to 9.94.
            at = {(at.x - p.x) + (h.x - (d.x / l) * back), (at.y - p.y) + (h.y - (d.y / l) * back),
                  (at.z - p.z) + (h.z - (d.z / l) * back)};
            set_position(matrix, at);
            fall_velocity = {};
            pick_state = 1;
        }
    }
    // The next ray starts where this tick ended, after any landing correction, so successive rays
    // join without a gap.
    prev_position = position();
}

// Turns the pick-up about the vertical axis by 1/60 radian per tick, which is one radian per
// second at 60 ticks. Only the three axis rows are turned; the position in row 3 is left alone.
void Pickup::spin() {
    if (spinning != 1) return;
    // The same two sines every tick, so they are taken once.
    static const float s = console_sin(SPIN_ANGLE);
    static const float c = console_sin(SPIN_COS_ANGLE);
    for (std::size_t row = 0; row < 3; ++row) {
        // Both from the old pair: b taken from the new a would shrink the
        // rows a little every tick.
        const float a = matrix[row][0], b = matrix[row][2];
        matrix[row][0] = console_add(rtz_mul(s, b), rtz_mul(c, a));
        matrix[row][2] = console_add(rtz_mul(c, b), flip_sign(rtz_mul(s, a)));
    }
}

std::string take_test_log_line(const Pickup& p, Vec3 taker, Vec3 centre, float dist, float reach, bool los) {
    return fmt::format(
        "[take-test] weapon {:#x} kind {} state {}: kade ({:.3f}, {:.3f}, {:.3f}) centre ({:.3f}, {:.3f}, {:.3f}) "
        "dist {:.3f} vs r {:.3f} los {}",
        p.weapon, p.kind, p.pick_state, taker.x, taker.y, taker.z, centre.x, centre.y, centre.z, dist, reach, los);
}

// Decides whether a taker can reach a pick-up: first by distance from the taker's point to the
// hold point, then by a clear line from a second point, which may be the eye.
bool pickup_take_test(const Pickup& pickup, const world::World& world, std::uint64_t ignore_mode,
                      std::uint64_t ignore_object, Vec3 taker, Vec3 from) {
    const Vec3 h = pickup.hold_point();
    const float r = pickup.hold_radius + PICKUP_REACH_MARGIN;
    const Vec3 d{h.x - taker.x, h.y - taker.y, h.z - taker.z};
    const float d2 = (d.x * d.x + d.y * d.y) + d.z * d.z;
    // Comparing squares avoids a root and rejects distant pick-ups before the ray is cast. A
    // distance exactly equal to the reach fails.
    if (d2 >= r * r) return false;
    const std::optional<float> hit = world.line_of_sight(ignore_mode, ignore_object, from, h, false);
    // A hit far enough along the line still counts as clear, so something met just before the hold
    // point does not block the take.
    const bool los = !hit || *hit >= PICKUP_LINE_CLEAR;
    if (pickup_log_on())
        std::fprintf(stderr, "%s\n", take_test_log_line(pickup, taker, h, std::sqrt(d2), r, los).c_str());
    return los;
}

std::string give_word_text(std::uint64_t word) { return take_result_text(ItemKind::from_give_word(word)); }

// Offers one pick-up to the single player's inventory and applies what follows from the answer:
// use-up, switch request, channel, record and sound. The returned word has the result code in its
// low 16 bits.
std::uint64_t take_pickups(Drones& d, const TickRefs& refs, std::uint64_t index, std::uint32_t frame,
                           bool consume_on_refusal) {
    if (index >= d.pickups.size()) return objects::GIVE_NONE;
    const WeaponTable& table = table_of(refs);
    Pickup& p = d.pickups[index];
    const bool loaded = refs.pickup_models && refs.pickup_models->contains(table.model_id(p.weapon));
    const std::uint64_t r = d.inventory.give_pickup(table, p.gift(), loaded, d.player_health.armour, d.weapon_variant);
    const auto code = static_cast<std::uint16_t>(r & 0xFFFF);
    if (pickup_log_on())
        std::fprintf(stderr, "%s\n",
                     fmt::format("[take] tick {} weapon {:#x} kind {} rounds {} loaded {} → {}", frame, p.weapon,
                                 p.kind, p.rounds, loaded, give_word_text(r))
                         .c_str());
    if (code == objects::GIVE_NONE) {
        // A refused pick-up is left untouched unless the caller asks for it to be used up, and in
        // neither case is there a flash, channel, record or sound.
        if (consume_on_refusal) use_up(p, 1);
        return r;
    }
    // The single player's take waits one tick longer than a match's take.
    use_up(p, 1);
    d.hud_flash = 1.0f;
    if (code == objects::GIVE_WEAPON) {
        if (d.auto_switch != 0) {
            const std::uint16_t k = switch_target(p.weapon, 2 * std::uint32_t{d.weapon_variant});
            // The request is only stored here, and only when the table prefers the new weapon to
            // the one in hand.
            if (table.prefers(d.player_weapon, k)) d.weapon_switch_request = {1, k};
        }
        // Taken whatever the switch option says.
        if (p.weapon == SWITCH_WEAPON && d.player_weapon == SWITCH_FROM) d.weapon_switch_request = {1, SWITCH_WEAPON};
    } else if (code == objects::GIVE_BONUS && d.stats_mode <= 1) {
        ++d.code4_takes;
    }
    if (p.take_channel != 0) d.channels.set(p.take_channel, 1, frame);
    d.pickup_takes.push_back(take_record(frame, r));
    std::uint32_t sound = 0;
    switch (code) {
        case objects::GIVE_WEAPON:
        case objects::GIVE_AMMO: sound = PICKUP_TAKE_SOUND; break;
        case objects::GIVE_ARMOUR: sound = PICKUP_ARMOUR_SOUND; break;
        case objects::GIVE_BONUS: sound = PICKUP_BONUS_SOUND; break;
        default:
            // Leaving here skips nothing but the sound, as the channel and the record are already
            // done.
            if (p.own_sound_on == 0) return r;
            sound = p.own_sound;
    }
    play_take_sound(d, refs, sound, p.position());
    return r;
}

// Moves carried pick-ups along with the objects that carry them and drops links that no longer
// hold. A pick-up whose link is dropped keeps its last matrix.
void follow_carriers(std::vector<CarryLink>& carried, std::vector<Pickup>& pickups,
                     std::span<const CarrierView> carriers) {
    // The predicate does the moving as well: each link that survives the tests copies its
    // carrier's matrix before it is kept.
    std::erase_if(carried, [&](const CarryLink& link) {
        if (link.pickup >= pickups.size() || pickups[link.pickup].gone != 0) return true;
        if (link.object >= carriers.size()) return true;
        const CarrierView& c = carriers[link.object];
        // The index alone is not proof of the same carrier, so the id and generation must match
        // too; a slot that now holds something else breaks the link.
        if (c.state != 0 || c.kind != CARRIER_KIND || c.id != link.id || c.generation != link.generation) return true;
        pickups[link.pickup].matrix = c.matrix;
        return false;
    });
}

namespace {

// The single player is the only taker.
void single_player_pickups(Drones& d, const TickArgs& a) {
    for (std::size_t i = 0; i < d.pickups.size(); ++i) {
        Pickup& p = d.pickups[i];
        if (p.gone != 0) continue;
        if (p.pick_state == 2) {
            // A pick-up that returns in this step cannot be taken until the next tick, because the
            // rest of the loop is skipped.
            respawn_step(p);
            continue;
        }
        p.spin();
        if (a.refs.world) p.fall(*a.refs.world);
        if (d.player_health.health > 0.0f && d.pickups_off == 0 && a.refs.world &&
            pickup_take_test(p, *a.refs.world, a.view.ignore_mode, a.view.ignore_object, a.view.body_pos,
                             a.view.take_point)) {
            // Nothing is consumed on a refusal, so a player standing at an unwanted pick-up is
            // offered it each tick. Its lifetime does not run down meanwhile, since the lifetime
            // step is passed over.
            take_pickups(d, a.refs, i, d.frame, false);
            continue;
        }
        lifetime_step(p);
    }
}

// Picks who gets the pick-up. Takers of kind 0 are tried first in list order, so one of them wins
// over a kind 1 taker even if the latter stands earlier in the list or closer.
const PickupTaker* find_taker(const Pickup& p, const world::World& world, std::span<const PickupTaker> takers) {
    for (const PickupTaker& t : takers)
        if (t.taker_kind == 0 && t.active != 0 &&
            pickup_take_test(p, world, t.volume_mode, t.volume_object, t.body_point, t.eye_point))
            return &t;
    // This second round uses the body point for the line of sight as well, where the first used
    // the eye point.
    for (const PickupTaker& t : takers)
        if (t.taker_kind == 1 && t.active != 0 &&
            pickup_take_test(p, world, t.volume_mode, t.volume_object, t.body_point, t.body_point))
            return &t;
    return nullptr;
}

// The local player's share of a match take: the inventory, the switch and
// the record. The consumption is every machine's, whatever this gives.
void local_take(Drones& d, const TickRefs& refs, const Pickup& p, const PickupTaker& taker) {
    const WeaponTable& table = table_of(refs);
    const bool loaded = refs.pickup_models && refs.pickup_models->contains(table.model_id(p.weapon));
    float armour = taker.armour;
    const std::uint64_t r = d.inventory.give_pickup(table, p.gift(), loaded, armour, d.frame);
    if (pickup_log_on())
        std::fprintf(stderr, "%s\n",
                     fmt::format("[take-net] tick {} slot {} weapon {:#x} kind {} → {}", d.frame, taker.slot, p.weapon,
                                 p.kind, give_word_text(r))
                         .c_str());
    const auto code = static_cast<std::uint16_t>(r & 0xFFFF);
    if (code == objects::GIVE_WEAPON) {
        if (d.auto_switch != 0) {
            const std::uint16_t item = switch_target(p.weapon, d.frame != 0 ? 2 : 0);
            if (table.prefers(d.player_weapon, item)) d.weapon_switch_request = {1, item};
        }
        if (p.weapon == SWITCH_WEAPON && d.player_weapon == SWITCH_FROM) d.weapon_switch_request = {1, SWITCH_WEAPON};
    }
    if (code == objects::GIVE_BONUS && d.stats_mode <= 1) ++d.code4_takes;
    if (code != objects::GIVE_NONE) d.pickup_takes.push_back(take_record(d.frame, r));
}

void taker_pickups(Drones& d, const TickArgs& a) {
    // The list holds the takes of this tick alone.
    d.net_takes.clear();
    const std::vector<PickupTaker>& takers = *d.pickup_takers;
    for (std::size_t i = 0; i < d.pickups.size(); ++i) {
        Pickup& p = d.pickups[i];
        if (p.gone != 0) continue;
        if (p.pick_state == 2) {
            respawn_step(p);
            continue;
        }
        p.spin();
        if (a.refs.world) p.fall(*a.refs.world);
        const PickupTaker* taker = a.refs.world ? find_taker(p, *a.refs.world, takers) : nullptr;
        if (!taker) {
            lifetime_step(p);
            continue;
        }
        // The first taker found decides: full armour leaves the pick-up for this tick.
        if (p.kind == PICKUP_ARMOUR && taker->taker_kind == 0 && taker->armour >= ARMOUR_FULL) continue;
        if (taker->local == 1) local_take(d, a.refs, p, *taker);
        if (p.take_channel != 0) d.channels.set(p.take_channel, 1, d.frame);
        // Happens for local and remote takers alike, and does not wait for the inventory's answer,
        // so a refused local take still uses the pick-up up.
        use_up(p, 0);
        // Stays empty for a kind without a sound of its own. An optional is used so that no sound
        // number has to stand for silence.
        std::optional<std::uint32_t> sound;
        switch (p.kind) {
            case PICKUP_WEAPON:
            case PICKUP_ROUNDS: sound = PICKUP_TAKE_SOUND; break;
            case PICKUP_ARMOUR: sound = PICKUP_ARMOUR_SOUND; break;
            case PICKUP_BONUS: sound = PICKUP_BONUS_SOUND; break;
            default:
                if (p.own_sound_on == 1) sound = p.own_sound;
        }
        if (sound) play_take_sound(d, a.refs, *sound, p.position());
        d.net_takes.push_back({i, taker->slot, taker->taker_kind});
    }
}

}  // namespace

void pickup_pass(Drones& d, const TickArgs& a) {
    // The match path must run even with no pick-ups, because it clears the previous tick's takes.
    if (d.pickup_takers) {
        taker_pickups(d, a);
        return;
    }
    if (d.pickups.empty()) return;
    single_player_pickups(d, a);
}

}  // namespace gw::ai
