/*
 * Tracks which weapons a bot owns, the rounds in its clips and shared ammunition pools, and its
 * armour, and picks the weapon to hold from them. reset() wipes it all and deals the starting
 * weapons through give(), which weapon pickups use as well. Rounds fill a clip first and spill
 * into the pool of the weapon's ammunition type. usable() reads both stores and gates the
 * candidate list from which choose_weapon() picks.
 */
#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>

#include "core/state_hash.hpp"
#include "game/mp/bots/bot_weapons.hpp"
#include "game/mp/bots/mp_bot.hpp"
#include "game/mp/mp_state.hpp"

namespace gw::mp {

namespace {

constexpr std::uint32_t DEFAULT_WEAPON = 1;
constexpr std::uint32_t DEFAULT_ROUNDS = 999;
constexpr std::uint8_t MAX_ARMOUR = 50;
constexpr float HEALTH_PICKUP = 20.0f;
constexpr std::uint32_t NO_CLIP_FLAG = 1u << 4;
// Added to each rank before the sum is cut to 8 bits: rank 101 gives key 255, while 102 would wrap
// to key 0 and sort first.
constexpr std::uint8_t KEY_BASE = 154;
constexpr std::uint8_t HEAVY_KIND = 4;
constexpr std::uint8_t RANGE_FREE_MODE = 5;

// The attacking side of the two destructible-item scenarios carries the charge.
constexpr std::uint32_t CHARGE_WEAPON = 59;
constexpr std::uint8_t OWN_WEAPON_CHARACTER = 26;
constexpr std::uint32_t OWN_WEAPON = 69;

constexpr std::uint32_t PISTOL = 10, SECOND_PISTOL = 13;

// Kinds outside these three, 2 among them, leave the inventory and health as they are.
enum PickupKind : std::uint32_t { PICKUP_WEAPON = 0, PICKUP_AMMO = 1, PICKUP_HEALTH = 3 };
// These codes speak of the weapon only: a health pickup returns TAKE_NO_CHANGE even when it raises
// health and armour.
constexpr std::uint8_t TAKE_NEW_USABLE = 0, TAKE_OWNED_USABLE = 1, TAKE_NO_CHANGE = 2, TAKE_REFUSED = 255;

// Counts stay within a signed 16-bit entry whatever the table's maxima say.
std::int16_t to_count(std::int64_t v) {
    // Clamping has to come before the cast: 40000 cut straight to 16 bits would read as -25536, an
    // empty count.
    return static_cast<std::int16_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int16_t>::min(),
                                                              std::numeric_limits<std::int16_t>::max()));
}

// Every gun with its key, sorted by key and then weapon: the keys are fixed,
// so the candidates need only be picked out in this order.
constexpr std::array<BotCandidate, GUN_WEAPONS.size()> CANDIDATE_ORDER = [] {
    std::array<BotCandidate, GUN_WEAPONS.size()> order{};
    for (std::size_t i = 0; i < GUN_WEAPONS.size(); ++i) {
        const std::uint8_t w = GUN_WEAPONS[i];
        // The extra 1 puts the default weapon behind other guns of its own rank.
        order[i] = {static_cast<std::uint8_t>(PREFERENCE_RANKS[w] + (w == DEFAULT_WEAPON ? 1 : 0) + KEY_BASE), w};
    }
    std::sort(order.begin(), order.end(), [](const BotCandidate& a, const BotCandidate& b) {
        // std::sort does not keep equal elements in order, so the weapon number settles ties.
        return a.key != b.key ? a.key < b.key : a.weapon < b.weapon;
    });
    return order;
}();

const BotWeaponRow ZERO_ROW{};

// Spares callers a null test. ZERO_ROW has static lifetime, so the returned reference does not
// dangle when the weapon has no row.
const BotWeaponRow& row_or_zero(const BotWeaponInfo& info, std::size_t weapon) {
    const BotWeaponRow* row = info.row(weapon);
    return row != nullptr ? *row : ZERO_ROW;
}

}  // namespace

// A variant shares the clip of its base when both use the same ammunition type; otherwise it has
// its own. A weapon without a row comes back unchanged, so the result can lie past the clip array
// and needs a range check before indexing.
std::size_t BotInventory::clip_entry(const BotWeaponInfo& info, std::size_t weapon) {
    const BotWeaponRow* row = info.row(weapon);
    if (row == nullptr || row->variant == 0) return weapon;
    const BotWeaponRow* base = info.row(row->base);
    return base != nullptr && base->ammo_type == row->ammo_type ? row->base : weapon;
}

// Asks only whether the weapon could fire, not whether the bot owns it; callers test owned
// themselves. Ammunition type 0 needs no rounds, and the spawn weapon passes even with clip and
// pool empty.
bool BotInventory::usable(const BotWeaponInfo& info, std::size_t weapon) const {
    const std::uint8_t type = row_or_zero(info, weapon).ammo_type;
    if (type == 0) return true;
    if (type < POOLS && ammo[type] > 0) return true;
    if (weapon == spawn_weapon) return true;
    const std::size_t entry = clip_entry(info, weapon);
    return entry < WEAPONS && clip[entry] > 0;
}

// Returns false if nothing could be added. A partial fill counts as success: pool 90 with maximum
// 100 and 30 rounds ends at 100 and returns true.
bool BotInventory::add_to_pool(const BotWeaponInfo& info, std::size_t weapon, std::uint32_t rounds) {
    const std::uint8_t type = row_or_zero(info, weapon).ammo_type;
    const std::uint16_t max = info.pool_max(type);
    std::int16_t& pool = ammo[pool_of(type)];
    if (rounds == 0 || pool >= max) return false;
    pool = to_count(std::min<std::int64_t>(std::int64_t{pool} + rounds, max));
    return true;
}

bool BotInventory::give(const BotWeaponInfo& info, std::uint32_t weapon, std::uint32_t rounds) {
    const BotWeaponRow* row = info.row(weapon);
    if (row == nullptr) return false;  // weapon 1 always has a row, so nothing past the rows is taken
    if (weapon != DEFAULT_WEAPON && row->available == 0) return false;
    if (row->base >= WEAPONS) return false;
    // Ownership is judged by the base, so a further variant of an owned base only tops up the pool
    // and its own owned entry stays as it was.
    if (owned[row->base] != 0) return add_to_pool(info, weapon, rounds);

    owned[row->base] = 1;
    // Both entries are needed: the test above reads the base, while take_pickup() and
    // fill_candidates() read the weapon itself.
    owned[weapon] = 1;
    const std::size_t entry = clip_entry(info, weapon);
    // The clip is set, not added to, and the excess goes to the pool. With 45 rounds and a clip
    // size of 30, the clip gets 30 and the pool 15 more, up to its maximum.
    clip[entry] = to_count(std::min<std::int64_t>(rounds, row->clip_size));
    std::int16_t& pool = ammo[pool_of(row->ammo_type)];
    const std::int64_t rest = std::int64_t{rounds} - row->clip_size;
    std::int64_t total = pool;
    if (rest > 0) total += rest;
    pool = to_count(std::min<std::int64_t>(total, info.pool_max(row->ammo_type)));
    return true;
}

std::uint8_t BotInventory::reset(const BotWeaponInfo& info, std::uint8_t spawn, std::uint32_t scenario,
                                 std::uint16_t team, std::uint8_t character) {
    *this = BotInventory{};
    ready = 1;
    // Must follow the wipe above, which would otherwise clear it.
    spawn_weapon = spawn;
    give(info, DEFAULT_WEAPON, DEFAULT_ROUNDS);
    // Two clips' worth: with a clip size of 30, a newly owned weapon gets 30 in the clip and 30
    // for the pool.
    give(info, spawn, static_cast<std::uint16_t>(2u * row_or_zero(info, spawn).clip_size));
    if ((scenario == SCENARIO_ATTACK_1 && team == 0) || (scenario == SCENARIO_ATTACK_0 && team == 1))
        give(info, CHARGE_WEAPON, 1);
    std::uint8_t hold = spawn;
    if (character == OWN_WEAPON_CHARACTER) {
        give(info, OWN_WEAPON, 1);
        hold = OWN_WEAPON;
    }
    // Runs after the gives because give() marks a base as owned without checking that base's
    // availability, and exempts weapon 1 from the check. Only ownership is taken back; clips and
    // pools stay.
    for (std::size_t w = 0; w < WEAPONS; ++w)
        if (info.rows[w].model_bound != 0 && info.rows[w].available == 0) owned[w] = 0;
    return hold;
}

// Health is worked out on a copy and handed back in the result, so the caller has to store it; the
// inventory itself is changed in place.
BotPickupTake BotInventory::take_pickup(const BotWeaponInfo& info, std::uint32_t kind, std::uint32_t weapon,
                                        std::uint32_t rounds, bool single_pistol, float health, float max_health) {
    std::uint32_t w = weapon;
    // With single_pistol set, weapon 13 counts as 10. Without it, the first 10 stays 10 and a
    // further one becomes 13.
    if (single_pistol && w == SECOND_PISTOL)
        w = PISTOL;
    else if (!single_pistol && w == PISTOL && owned[PISTOL] != 0)
        w = SECOND_PISTOL;

    const BotWeaponRow& row = row_or_zero(info, w);
    const bool owns = w < WEAPONS && owned[w] != 0;
    switch (kind) {
        // Here rounds means armour. Health 90 of 100 with armour 40 and 20 rounds ends at health
        // 100 and armour 50.
        case PICKUP_HEALTH: {
            // Written so that a maximum below 0 wins over the floor.
            health = std::min(std::max(health + HEALTH_PICKUP, 0.0f), max_health);
            armour = static_cast<std::uint8_t>(std::min<std::uint64_t>(std::uint64_t{armour} + rounds, MAX_ARMOUR));
            return {TAKE_NO_CHANGE, health};
        }
        case PICKUP_WEAPON: {
            // Such a number has no owned or clip entry to look at, so give() alone decides.
            if (w >= WEAPONS) return {give(info, w, rounds) ? TAKE_NO_CHANGE : TAKE_REFUSED, health};
            if (owns) {
                // A second weapon of a kind the bot has adds to its pool only.
                add_to_pool(info, w, rounds);
                return {usable(info, w) ? TAKE_OWNED_USABLE : TAKE_NO_CHANGE, health};
            }
            // A variant whose base is already owned also gets here; give() then only tops up the
            // pool, so a full pool means a refusal.
            if (!give(info, w, rounds)) return {TAKE_REFUSED, health};
            const std::size_t entry = clip_entry(info, w);
            // Stricter than usable(): ammunition type 0 is not enough by itself.
            const bool ready_now =
                ammo[pool_of(row.ammo_type)] > 0 || w == spawn_weapon || (entry < WEAPONS && clip[entry] > 0);
            return {ready_now ? TAKE_NEW_USABLE : TAKE_NO_CHANGE, health};
        }
        case PICKUP_AMMO: {
            std::int16_t& pool = ammo[pool_of(row.ammo_type)];
            // A full pool ends the pickup here, even with an empty clip.
            if (rounds != 0 && pool < info.pool_max(row.ammo_type)) {
                std::uint32_t left = rounds;
                const std::size_t entry = clip_entry(info, w);
                // An empty clip is loaded first: 50 rounds with a clip size of 30 put 30 in the
                // clip and offer 20 to the pool.
                if ((row.flags & NO_CLIP_FLAG) == 0 && entry < WEAPONS && clip[entry] <= 0) {
                    const std::uint32_t load = std::min<std::uint32_t>(left, row.clip_size);
                    clip[entry] = to_count(load);
                    left -= load;
                }
                if (left >= 1) add_to_pool(info, w, left);
            }
            if (!usable(info, w)) return {TAKE_NO_CHANGE, health};
            return {owns ? TAKE_OWNED_USABLE : TAKE_NEW_USABLE, health};
        }
        default: return {TAKE_NO_CHANGE, health};
    }
}

// The spawn weapon reports 1 whatever its clip holds, so this is not an exact count for it.
std::int32_t BotInventory::clip_rounds(const BotWeaponInfo& info, std::uint32_t weapon) const {
    const std::size_t entry = clip_entry(info, weapon);
    if (entry >= WEAPONS) return 0;
    if (weapon == spawn_weapon) return 1;
    return clip[entry];
}

// Tells whether the shot can be made. A short clip still counts: 2 rounds left and 3 asked leaves
// 0 and returns true. On an empty clip only the spawn weapon may fire. The pool is not touched.
bool BotInventory::take_rounds(const BotWeaponInfo& info, std::uint32_t weapon, std::uint32_t rounds) {
    const std::size_t entry = clip_entry(info, weapon);
    if (entry >= WEAPONS) return false;
    if (clip[entry] <= 0) return weapon == spawn_weapon;
    clip[entry] = to_count(std::max<std::int64_t>(std::int64_t{clip[entry]} - rounds, 0));
    return true;
}

void BotInventory::fill_candidates(const BotWeaponInfo& info, bool filtered, std::uint8_t style,
                                   BotCandidates& out) const {
    // Resetting the count lets choose_weapon() reuse one list for both passes.
    out.count = 0;
    for (const BotCandidate& c : CANDIDATE_ORDER) {
        const std::uint8_t w = c.weapon;
        if (owned[w] == 0 || !usable(info, w)) continue;
        // Weapons 1 and 6 pass under any style, and style 0 filters nothing. A style above 5
        // leaves just those two.
        if (filtered && w != 1 && w != 6 && style != 0) {
            const std::uint8_t kind = info.rows[w].kind;
            bool fits = false;
            switch (style) {
                case 1: fits = kind == 1; break;
                case 2: fits = kind == 2; break;
                case 3: fits = w == 3 || w == 7 || w == 20 || w == 36 || w == 37; break;
                case 4: fits = kind == 3; break;
                case 5: fits = kind == 4; break;
                default: break;
            }
            if (!fits) continue;
        }
        out.items[out.count++] = c;
    }
}

BotCandidates BotInventory::candidates(const BotWeaponInfo& info, bool filtered, std::uint8_t style) const {
    BotCandidates out;
    fill_candidates(info, filtered, style, out);
    return out;
}

// Returns 0 when no weapon is wanted or none is usable. The style is a wish only: if it leaves
// fewer than two candidates, the list is rebuilt without it.
std::uint8_t BotInventory::choose_weapon(const BotWeaponInfo& info, bool wanted, float distance, std::uint8_t mode,
                                         std::uint8_t style) const {
    if (!wanted) return 0;
    BotCandidates c;
    fill_candidates(info, true, style, c);
    if (c.count < 2) {
        fill_candidates(info, false, style, c);
        if (c.count == 0) return 0;
        if (c.count == 1) return DEFAULT_WEAPON;
    }
    std::uint8_t pick = 0;
    if (mode == RANGE_FREE_MODE) {
        // Index 1 exists, since lists shorter than two have returned by now.
        pick = c.items[0].weapon == CHARGE_WEAPON ? c.items[1].weapon : c.items[0].weapon;
    } else {
        // From the least preferred up: a heavy weapon is fine while nothing
        // but weapon 1 stands behind it, or when the opponent is beyond its blast.
        bool other_behind = false;
        // The last assignment wins, so the most preferred weapon that passes is kept. Take a heavy
        // weapon with blast radius 300, then a plain one, then weapon 1: at distance 200 the plain
        // one stays, at 400 the heavy one replaces it.
        for (std::size_t i = c.count; i-- > 0;) {
            const std::uint8_t w = c.items[i].weapon;
            const BotWeaponRow& row = info.rows[w];
            if (row.kind != HEAVY_KIND || !other_behind || distance > row.blast_radius) pick = w;
            if (w != DEFAULT_WEAPON) other_behind = true;
        }
    }
    return is_gun_weapon(pick) ? pick : static_cast<std::uint8_t>(DEFAULT_WEAPON);
}

// Looks for one usable alternative that is not heavy, starting at 2 so that weapon 1 does not
// count. The first one found settles the answer, which then depends only on whether the opponent
// is inside the current weapon's blast radius.
bool BotInventory::prefers_other_for_range(const BotWeaponInfo& info, std::uint8_t current, float distance,
                                           std::uint8_t mode) const {
    if (mode == RANGE_FREE_MODE) return false;
    for (std::size_t w = 2; w < WEAPONS; ++w) {
        if (owned[w] == 0 || !is_gun_weapon(w) || !usable(info, w)) continue;
        const BotWeaponRow& row = info.rows[w];
        // An ammunition type past the pools has no pool entry; a spawn weapon of that sort counts
        // as an alternative even if heavy.
        const bool spawn_exempt = w == spawn_weapon && row.ammo_type >= POOLS;
        if (row.kind != HEAVY_KIND || spawn_exempt) return distance < row_or_zero(info, current).blast_radius;
    }
    return false;
}

void BotInventory::hash(StateHash& h) const {
    h.u8(ready);
    // The cast keeps the bit pattern, so a negative count still feeds a distinct value.
    for (const std::int16_t c : clip) h.u16(static_cast<std::uint16_t>(c));
    for (const std::uint8_t o : owned) h.u8(o);
    for (const std::int16_t a : ammo) h.u16(static_cast<std::uint16_t>(a));
    h.u8(armour);
    h.u8(spawn_weapon);
}

}  // namespace gw::mp
