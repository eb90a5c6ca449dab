/*
 * Builds projectile records from a weapon table and flies them one step per call. A record from
 * weapon_shot starts with flight 0; shot_step sets 1 when the shot moves and 2 once it has hit
 * something or outrun its range, after which further calls return an empty answer. A step tests
 * one segment against the world, the player's cylinder, guards and breakables, and reports the
 * nearest contact. Random numbers come from the caller's generator, so the order and number of
 * draws are part of the behaviour.
 */
#include "game/shots/shots.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include "core/buf.hpp"
#include "formats/exe/weapon.hpp"
#include "game/objects/mechanisms.hpp"
#include "game/shots/weapon_row.hpp"
#include "game/world/world.hpp"

namespace gw::ai {

namespace {

constexpr std::uint32_t LONG_BLAST = 0x10000;  // word at 0x70
constexpr std::uint32_t SLOW = 0x200;          // word at 0x70
constexpr std::uint16_t CLASS_DROPPED = 59;
constexpr float NEAR_MISS_SQ = 9.0f;
constexpr std::uint32_t NEAR_MISS_ODDS = 0x3333;  // one in five

Vec3 along(const Vec3& from, const Vec3& to, float t) {
    return {from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t, from.z + (to.z - from.z) * t};
}

// The segment against the player's upright cylinder: the entry t, 0 for a
// start inside the circle, none outside [0, 1] or beside the cylinder's height.
std::optional<float> cylinder_hit(const Vec3& start, const Vec3& end, const PlayerCylinder& c) {
    const float dx = end.x - start.x, dz = end.z - start.z;
    const float ox = start.x - c.x, oz = start.z - c.z;
    const float a = dx * dx + dz * dz;
    const float cc = (ox * ox + oz * oz) - c.radius * c.radius;
    float t = 0.0f;
    // A segment with almost no horizontal length would make the division below meaningless. It can
    // hit just when it starts inside the circle; t then stays 0, so the height is tested at its
    // start.
    if (a < 1e-12f) {
        if (!(cc <= 0.0f)) return std::nullopt;
    } else {
        // Quadratic in the x/z plane, of which the smaller root is the entry. From x = -5 to x = 5
        // against a unit circle at the origin, a = 100, b = -100, cc = 24 and disc = 400, so t =
        // (100 - 20) / 200 = 0.4, which is x = -1.
        const float b = 2.0f * (dx * ox + dz * oz);
        const float disc = b * b - 4.0f * a * cc;
        if (disc < 0.0f) return std::nullopt;
        if (!(cc <= 0.0f)) t = (-b - std::sqrt(disc)) / (2.0f * a);
    }
    if (!(t >= 0.0f && t <= 1.0f)) return std::nullopt;
    const float y = start.y + (end.y - start.y) * t;
    if (!(y >= c.bottom && y <= c.bottom + c.height)) return std::nullopt;
    return t;
}

// The record `fire_shot` appends, with its direction already scattered; draws
// nothing. The weapon must lie inside the table.
Shot weapon_shot(const WeaponTable& weapons, Vec3 origin, Vec3 dir, std::uint16_t weapon) {
    const std::uint32_t word_6c = weapons.behaviour_word(weapon);
    const std::uint32_t word_70 = weapons.word_70(weapon);
    Shot s;
    s.dir = dir;
    s.speed = weapons.damage(weapon);
    if ((word_6c & QUARTER_SPEED) != 0) s.speed *= 0.25f;
    // This class takes its blast from its own id and homes, with the homing direction starting as
    // the scattered flight direction. Other weapons choose between two blasts by one flag bit.
    if (weapons.id_hi(weapon) == CLASS_DROPPED) {
        s.blast = objects::class_59_range(weapons.id_lo(weapon));
        s.homing = 1;
        s.homing_dir = s.dir;
        s.homing_delay = 100;
    } else {
        s.blast = (word_70 & LONG_BLAST) != 0 ? 300.0f : 210.0f;
    }
    s.owner = -1;
    s.pos = origin;
    s.range = weapons.real_1c(weapon);
    s.damage = weapons.real_0c(weapon);
    s.weapon = weapon;
    s.whizz = weapons.flag_6e_2(weapon) ? 1 : 0;
    s.slow_flag = (word_70 & SLOW) != 0 ? 1 : 0;
    s.world_flag = weapons.lacks_flag_6d_3(weapon) ? 1 : 0;
    s.flight = 0;
    return s;
}

}  // namespace

std::optional<float> shot_cylinder_hit(const Vec3& start, const Vec3& end, const PlayerCylinder& player) {
    return cylinder_hit(start, end, player);
}

void fire_shot(objects::Drones& drones, const WeaponTable& weapons, Vec3 origin, Vec3 aim, std::uint16_t weapon) {
    if (weapon >= weapons.weapons.size()) return;
    // A weapon without spread still goes through the scatter call with 0, so it uses the generator
    // just as a spreading weapon does.
    const float spread = (weapons.word_68(weapon) & NO_SPREAD) != 0 ? 0.0f : weapons.spread(weapon);
    const Vec3 dir = apply_random_spread(aim, spread, drones.rng);
    drones.shots.push_back(weapon_shot(weapons, origin, dir, weapon));
}

Shot level_gun_shot(const WeaponTable& weapons, Vec3 origin, Vec3 dir, std::uint16_t weapon) {
    Shot s;
    s.owner = -1;
    s.pos = origin;
    s.dir = dir;
    s.weapon = weapon;
    if (weapon >= weapons.weapons.size()) return s;
    if (weapons.id_hi(weapon) == CLASS_DROPPED) {
        s.blast = objects::class_59_range(weapons.id_lo(weapon));
        s.homing = 1;
        s.homing_dir = dir;
        s.homing_delay = 100;
    } else {
        s.blast = (weapons.word_70(weapon) & LONG_BLAST) != 0 ? 210.0f : 300.0f;
    }
    return s;
}

ShotHit shot_step(Shot& shot, const world::World* world, const PlayerCylinder& player, Vec3 listener, Rng& rng,
                  const ShotGuardTest& set_a, const ShotBreakableTest& set_b) {
    if (shot.flight == 2) return {};
    // The test is strict, so a shot that overruns its range during a step still flies the
    // shortened step and is ended by the next call.
    if (shot.travelled > shot.range) {
        shot.flight = 2;
        return {};
    }
    float g = shot.speed;
    // The first step is partial: a draw of 0.5 gives 0.75 of the speed.
    if (shot.flight == 0) g = (rtz_mul(rng.next_unit(), 0.5f) + 0.5f) * shot.speed;
    shot.flight = 1;
    shot.travelled += g;
    // Cuts the overshoot off the last step. With speed 100, range 250 and a first step of 75,
    // travelled goes 75, 175, 275, and the last step is 100 - 25 = 75, ending at 250.
    const float step = shot.travelled > shot.range ? g - (shot.travelled - shot.range) : g;
    // The tested segment is never shorter than 1.0, however little is left to fly.
    const float length = std::max(step, 1.0f);
    const Vec3 start = shot.pos;
    const Vec3 end{start.x + shot.dir.x * length, start.y + shot.dir.y * length, start.z + shot.dir.z * length};

    std::optional<world::RayCast> cast;
    std::optional<float> t_w;
    if (world) {
        cast = world->cast_ray(start, end, true, shot.world_flag != 0, false);
        t_w = cast->nearest;
    }
    const std::optional<float> t_c = cylinder_hit(start, end, player);
    const NearestGuard guard = set_a ? set_a(start, end) : NearestGuard{};

    float t_min = std::numeric_limits<float>::infinity();
    if (t_w) t_min = std::min(t_min, *t_w);
    if (t_c) t_min = std::min(t_min, *t_c);
    if (guard.found) t_min = std::min(t_min, guard.t);

    ShotHit out;
    // Breakables are tested last because they need the nearest other contact as their limit, which
    // is infinity when there is none. A tie goes to the other contact.
    if (set_b) {
        const BreakablesHit b = set_b(start, end, t_min);
        if (b.hit && b.t < t_min) {
            shot.flight = 2;
            out.kind = ShotHit::Kind::TargetB;
            out.point = along(start, end, b.t);
            return out;
        }
    }
    // A guard must be strictly nearer than both the world and the player; on a tie the shot goes
    // to them.
    if (guard.found && !(t_w && *t_w <= guard.t) && !(t_c && *t_c <= guard.t)) {
        shot.flight = 2;
        out.kind = ShotHit::Kind::TargetA;
        out.part = guard.part;
        out.point = along(start, end, guard.t);
        out.rest = {end.x - out.point.x, end.y - out.point.y, end.z - out.point.z};
        out.guard = guard.guard;
        return out;
    }
    // On a tie between wall and player the wall wins. t_w is set only from cast, so cast holds a
    // value here.
    if (t_w && !(t_c && *t_c < *t_w)) {
        shot.flight = 2;
        out.kind = ShotHit::Kind::World;
        out.point = along(start, end, *t_w);
        out.world_hits.reserve(cast->hits.size());
        for (const world::RayHit& h : cast->hits) out.world_hits.push_back({along(start, end, h.fraction), h});
        return out;
    }
    if (t_c) {
        shot.flight = 2;
        out.kind = ShotHit::Kind::Player;
        out.damage = shot.damage;
        out.point = along(start, end, *t_c);
        return out;
    }
    // Flies by the step itself, not by the tested length.
    shot.pos = {start.x + shot.dir.x * step, start.y + shot.dir.y * step, start.z + shot.dir.z * step};
    if (shot.whizz != 0) {
        const Vec3 near = segment_closest(start, shot.pos, listener);
        const float dx = near.x - listener.x, dy = near.y - listener.y, dz = near.z - listener.z;
        if ((dx * dx + dy * dy) + dz * dz < NEAR_MISS_SQ) {
            rng.step();
            // The low 16 bits run from 0 to 65535 and 13108 of those values pass. A near miss
            // leaves flight at 1, so the shot goes on.
            if ((rng.b & 0xFFFFu) <= NEAR_MISS_ODDS) {
                out.kind = ShotHit::Kind::NearMiss;
                out.point = near;
            }
        }
    }
    return out;
}

}  // namespace gw::ai
