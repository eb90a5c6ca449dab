/*
 * Turns guard, weapon and character data into plain result records that are appended to the
 * caller's vectors or returned. The vectors are never cleared here, so entries from earlier calls
 * stay in front. For gunfire, the spread from guard_shot_spread is meant to travel in
 * GuardShot::value to build_shot_bullets, which scatters each bullet with it. Shot scatter and
 * keypad codes both advance the caller's Rng, so the order of those calls decides their results.
 */
#include "game/objects/guard_scans.hpp"

#include <cmath>

#include "game/objects/mechanisms.hpp"
#include "game/objects/object_helpers.hpp"
#include "game/world/world.hpp"

namespace gw::objects {

namespace {

// Squared metres, so that the reach test can run before any square root; an ally at exactly 20 m
// still counts.
constexpr float ALLY_REACH2 = 400.0f;  // 20 m
constexpr float EYE_HEIGHT = 0.6f;
constexpr std::uint16_t HIT_PART_MASK = 4;  // only part 2 is picked up
constexpr std::uint16_t CLASS_59 = 59;
// 51 entries of 5 bytes fill the 255-byte table exactly.
constexpr std::size_t KEYPAD_ENTRIES = 51;

Vec3 eye(Vec3 p) { return {p.x, p.y + EYE_HEIGHT, p.z}; }

}  // namespace

bool qualifies_as_ally(const Drone& g) {
    const bool armed = (g.held_weapon >= 2 && g.held_weapon <= 70) || (g.held_weapon >= 106 && g.held_weapon <= 113);
    return g.team == 1 && g.started == 1 && g.dead == 0 && g.awake == 1 && g.health > 0.0f && armed;
}

void scan_nearest_allies(std::span<const Drone> guards, std::size_t first, std::size_t count, const world::World& world,
                         std::vector<AllyScan>& out) {
    // The range is clipped to the list, so fewer than `count` results may be appended. The
    // scanning guard itself need not qualify as an ally.
    for (std::size_t i = first; i < first + count && i < guards.size(); ++i) {
        const Vec3 pi = guards[i].pos;
        AllyScan best;
        for (std::size_t j = 0; j < guards.size(); ++j) {
            if (j == i || !qualifies_as_ally(guards[j])) continue;
            const Vec3 pj = guards[j].pos;
            const float dx = pj.x - pi.x, dy = pj.y - pi.y, dz = pj.z - pi.z;
            const float d2 = (dx * dx + dy * dy) + dz * dz;
            if (d2 > ALLY_REACH2) continue;
            // The strict comparison keeps the lower index when two allies are equally far.
            const float d = std::sqrt(d2);
            // The sight test last: it is the costly one, and a farther ally needs none.
            if (!(d < best.distance)) continue;
            // `best` changes only after a clear sight line, so a near ally behind a wall does not
            // hide a farther visible one.
            if (world.first_solid_hit(eye(pi), eye(pj))) continue;
            best = {d, static_cast<std::int32_t>(j)};
        }
        // Appended even when no ally was found (ally -1), which keeps results in step with the
        // guards scanned.
        out.push_back(best);
    }
}

void collect_character_spheres(std::size_t first, std::size_t count, const RefreshCharacter& refresh,
                               std::vector<CharacterSpheres>& out) {
    for (std::size_t k = first; k < first + count; ++k) {
        const CharacterRefresh r = refresh(k);
        // A part needs both its mask bit and bit 0 of its own flag: a mask of 6 leaves 4, so only
        // part 2 goes on to the flag test.
        const std::uint16_t kept = r.mask & HIT_PART_MASK;
        CharacterSpheres s{k, {}};
        for (std::size_t p = 0; p < r.parts.size(); ++p)
            if ((kept >> p & 1u) != 0 && (r.parts[p].flag & 1u) != 0) s.spheres.push_back(r.parts[p].sphere);
        // An instance without a kept sphere still gets its entry, with an empty list.
        out.push_back(std::move(s));
    }
}

float guard_shot_spread(const WeaponTable& weapons, std::uint32_t weapon, float spread_factor) {
    const float spread = weapons.spread(weapon);
    return weapon >= 99 && weapon <= 102 ? spread : spread * spread_factor;
}

void build_shot_bullets(const GuardShot& shot, const WeaponTable& weapons, Rng& rng, std::vector<Shot>& out) {
    // Leaves before any random draw, and keeps the unsigned count in the reserve below from
    // wrapping.
    if (shot.last <= shot.first) return;
    const std::size_t n = shot.weapon;
    const bool in_table = n < weapons.weapons.size();
    const std::uint32_t word_70 = weapons.word_70(n);
    const float spread = (weapons.word_68(n) & NO_SPREAD) != 0 ? 0.0f : shot.value;
    Shot b;
    b.owner = static_cast<std::int64_t>(shot.shooter);
    b.pos = shot.origin;
    // The table answers 5 for the range of a weapon it lacks; an all-zero record reads 0.
    b.range = in_table ? weapons.real_1c(n) : 0.0f;
    b.speed = weapons.damage(n);  // f32 at 0x20, without the player's quarter-speed rule
    b.value = shot.value;
    b.blast = (word_70 & LONG_RANGE) != 0 ? 300.0f : 210.0f;
    if (weapons.id_hi(n) == CLASS_59) {
        b.blast = class_59_range(weapons.id_lo(n));
        b.homing_delay = 100;
        b.homing = 1;
        // A guard's homing shot keeps its origin, where a level gun's keeps its direction.
        b.homing_dir = shot.origin;
    }
    b.weapon = static_cast<std::uint16_t>(shot.weapon);
    b.whizz = weapons.flag_6e_2(n) ? 1 : 0;
    b.world_flag = weapons.lacks_flag_6d_3(n) ? 1 : 0;
    b.slow_flag = (word_70 & SILENT) != 0 ? 1 : 0;
    out.reserve(out.size() + (shot.last - shot.first));
    // One filled record serves the whole shot and only `dir` changes per bullet; first 2 and last
    // 5 give three bullets.
    for (unsigned k = shot.first; k < shot.last; ++k) {
        b.dir = apply_random_spread(shot.aim, spread, rng);
        out.push_back(b);
    }
}

std::array<std::uint8_t, 255> generate_keypad_codes(Rng& rng, std::uint8_t skip) {
    // The halves are stepped in place and the count added in two sums, as the
    // set-up code does; the table and the final state equal plain draws.
    auto advance = [&rng] {
        // Multiply-with-carry: the low half is multiplied and the old high half added as carry.
        // The largest sum still fits 32 bits.
        rng.a = (rng.a & 0xFFFFu) * 18000u + (rng.a >> 16);
        rng.b = (rng.b & 0xFFFFu) * 30903u + (rng.b >> 16);
    };
    // The product is even, so the mask amounts to modulo 512: skip 51 discards 510 draws, skip 60
    // gives 600 and discards 88.
    const std::uint32_t s = (std::uint32_t{skip} * 10u) & 0x1FEu;
    for (std::uint32_t k = 0; k < s; ++k) advance();
    rng.draws += s;
    std::array<std::uint8_t, 255> codes{};
    for (std::size_t e = 0; e < KEYPAD_ENTRIES; ++e) {
        for (std::size_t d = 0; d < 4; ++d) {
            advance();
            // The shift drops the high half of `a`, so the value joins the low halves of both
            // generators.
            const std::uint32_t value = rng.a << 16 | (rng.b & 0xFFFFu);
            codes[e * 5 + d] = static_cast<std::uint8_t>('0' + value % 9u);
        }
        codes[e * 5 + 4] = 0;
    }
    rng.draws += KEYPAD_ENTRIES * 4;
    return codes;
}

Shot melee_shot(const WeaponTable& weapons, Vec3 origin, Vec3 dir, std::uint16_t weapon, std::int64_t owner) {
    Shot s;
    s.owner = owner;
    s.pos = origin;
    s.dir = dir;
    s.weapon = weapon;
    s.blast = 210.0f;
    // Position, direction and blast are already set, so a weapon outside the table still yields a
    // placed shot.
    if (weapon < weapons.weapons.size()) {
        s.speed = weapons.damage(weapon);
        s.range = weapons.real_1c(weapon);
        s.damage = weapons.real_0c(weapon);
        s.whizz = weapons.flag_6e_2(weapon) ? 1 : 0;
        s.world_flag = weapons.lacks_flag_6d_3(weapon) ? 1 : 0;
    }
    return s;
}

}  // namespace gw::objects
