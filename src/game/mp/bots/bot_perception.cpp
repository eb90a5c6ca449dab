/*
 * Decides which targets a bot can see, which one it fights and which weapon it should hold for
 * that. mark_targets writes the hostile, team-mate and visible flags and the squared distances
 * that find_opponent chooses by. perceive_opponent tests the chosen opponent and counts the ticks
 * it was seen or missed; find_opponent uses the missed count to forget it, and weapon_bookkeeping
 * uses the sighting flag to time a new weapon choice. `opponent` is an index into the target list,
 * and an index of SLOTS or more stands for the objective instead of a player.
 */
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>

#include "core/console_math.hpp"
#include "core/profiler.hpp"
#include "game/mp/bots/bot_brain.hpp"
#include "game/mp/bots/bot_context.hpp"
#include "game/mp/bots/bot_constants.hpp"
#include "game/mp/bots/bot_math.hpp"
#include "game/mp/bots/mp_bot.hpp"
#include "game/world/world.hpp"

namespace gw::mp {

namespace {

constexpr std::uint32_t SIGHTING_FLAG = 1u << 2;
constexpr std::uint8_t PERK_LONG_SIGHT = 1u << 3;

// Half the field of view and the quarter turn the angle score is scaled by.
constexpr float VIEW_HALF_ANGLE = 1.9634955f;
constexpr float QUARTER_TURN = 1.5707964f;
constexpr float CLOSE_SIGHT = 2.0f;  // nearer than this is perceived whatever the angle
constexpr float SIGHT_SCORE = 0.7f;
constexpr float SEARCH_RANGE2 = 576.0f;         // 24 m
constexpr float LONG_SEARCH_RANGE2 = 90000.0f;  // 300 m with the long-sight perk
constexpr float CLOSE_MEMORY = 2.5f;            // an opponent nearer than this is remembered longer
constexpr float OBJECTIVE_REACH2 = 16.0f;       // the objective fallback needs the body within 4 m

float dist2_between(const Vec3& a, const Vec3& b) {
    const float dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
    return (dx * dx + dy * dy) + dz * dz;
}

// Stays at the maximum, because a wrap to 0 would make an opponent unseen for very long look as if
// it had just been seen.
std::uint32_t saturating_inc(std::uint32_t v) { return v == std::numeric_limits<std::uint32_t>::max() ? v : v + 1; }

// Whether a direction (dx, dz) lies in front of a bot facing `yaw`.
bool in_front(float yaw, float dx, float dz) {
    const SineCosine f = console_sin_cos(yaw);
    // Only the sign of the dot product matters, so the direction need not be normalised. A
    // direction exactly to the side counts as in front.
    return f.cos * dx + f.sin * dz >= 0.0f;
}

// The sight test without the line: near enough, or well enough inside the
// field of view for its distance.
bool within_sight(const MpBot& bot, const Vec3& to) {
    const float t = std::sqrt(dist2_between(bot.position, to));
    if (t < CLOSE_SIGHT) return true;
    const float angle = console_atan2(to.z - bot.position.z, to.x - bot.position.x);
    const float margin = VIEW_HALF_ANGLE - std::fabs(wrapped_angle_delta(bot.yaw, angle));
    if (margin < 0.0f) return false;
    // The distance factor falls from about 1.62 at 2 m to 0.7 at 24 m, so the angle allowed
    // narrows with distance. At 12 m it is 1.2, the sine must reach 0.7 / 1.2 = 0.58, the margin
    // about 36 degrees, and the target may be up to about 77 degrees off the heading.
    float score = console_sin((margin / QUARTER_TURN) * QUARTER_TURN) * (0.7f - (t - 24.0f) / 24.0f);
    if (score < 0.0f) score = 0.0f;
    return score >= SIGHT_SCORE;
}

bool line_blocked(const world::World& world, const Vec3& from, const Vec3& to) {
    return world.segment_blocked(from, to, false, false);
}

}  // namespace

float bot_skill(std::uint8_t skill) {
    static constexpr float TABLE[4] = {0.3f, 0.5f, 0.7f, 0.85f};
    return skill < 4 ? TABLE[skill] : 1.0f;
}

// Refreshes the flags of the whole list but casts at most one sight line per call. The other
// targets keep the answer stored in their bit of `visibility`, so visibility can be several calls
// old.
void MpBot::mark_targets(std::uint64_t own_slot, std::uint32_t own_team, bool team_mode, const world::World& world,
                         std::span<BotTarget> targets, bool is_targeted) {
    targeted = is_targeted ? 1 : 0;
    if (sight_cursor >= SLOTS) sight_cursor = 0;
    if (targets.empty()) {
        sight_cursor = 0;
        return;
    }
    // Team 2 has no mates, even in a team mode.
    const bool teams = team_mode && own_team != 2;
    std::optional<std::uint64_t> tested;
    for (BotTarget& t : targets) {
        if (t.slot >= SLOTS) continue;
        const std::uint16_t bit = static_cast<std::uint16_t>(1u << t.slot);
        if (t.slot == own_slot || !t.alive) {
            // The entry is skipped before its distance and visible flag are refreshed, so both may
            // be stale for a dead target or the bot itself.
            t.flags &= ~(TARGET_HOSTILE | TARGET_TEAM_MATE);
            continue;
        }
        const bool mate = teams && t.team == own_team;
        // With role 2 a mate goes on to the distance and sight steps like an enemy. It still
        // carries the team-mate flag, for which find_opponent passes it over.
        if (mate && role != 2) {
            t.flags = (t.flags & ~(TARGET_HOSTILE | TARGET_VISIBLE)) | TARGET_TEAM_MATE |
                      ((visibility & bit) != 0 ? TARGET_VISIBLE : 0u);
            continue;
        }
        if (mate)
            t.flags |= TARGET_HOSTILE | TARGET_TEAM_MATE;
        else
            t.flags = (t.flags & ~(1u | TARGET_HOSTILE | TARGET_TEAM_MATE)) | TARGET_HOSTILE;
        t.dist2 = dist2_between(position, t.pos);
        bool visible = (visibility & bit) != 0;
        // The first eligible target at or past the cursor gets the line test. With enemies listed
        // as slots 1, 4 and 9 and the cursor at 5, slot 9 is tested and the cursor becomes 10; the
        // next call tests none and resets it to 0, and the one after tests slot 1.
        if (!tested && t.slot >= sight_cursor) {
            tested = t.slot;
            visible = !line_blocked(world, position, t.pos);
            visibility = static_cast<std::uint16_t>(visible ? visibility | bit : visibility & ~bit);
        }
        t.flags = visible ? t.flags | TARGET_VISIBLE : t.flags & ~TARGET_VISIBLE;
    }
    sight_cursor = tested ? static_cast<std::uint8_t>(*tested + 1) : 0;
}

void MpBot::perceive_opponent(const BotContext& ctx) {
    if (!opponent || *opponent >= ctx.targets.size()) return;
    const BotTarget& entry = ctx.targets[*opponent];
    if (!entry.alive) return;

    bool perceived = true;
    if (ctx.world != nullptr) {
        // A distance of 0 never reaches the division below, as that branch needs d to exceed a
        // positive radius.
        const float d = std::sqrt(dist2_between(position, entry.pos));
        const BotObjective* objective =
            *opponent >= SLOTS && ctx.objectives != nullptr && ctx.objectives->item.radius > 0.0f
                ? &ctx.objectives->item
                : nullptr;
        if (objective == nullptr) {
            perceived = !line_blocked(*ctx.world, position, entry.pos);
        } else if (d > objective->radius) {
            // Only a surface between the bot and the objective's volume hides it.
            const std::optional<world::SurfaceHit> hit = ctx.world->capsule_sweep_simple(position, entry.pos);
            // With the objective 10 m away and a radius of 2, its volume starts at fraction 0.8 of
            // the sweep. A hit at 0.75 hides it; one at 0.85 is already inside the volume and does
            // not.
            perceived = !(hit && hit->fraction + 0.001f < (d - objective->radius) / d);
        }
    }
    if (perceived) perceived = within_sight(*this, entry.pos);

    if (perceived) {
        seen = saturating_inc(seen);
        unseen = 0;
        // The tenth perceived call in a row sets the flag. A miss restarts the count but does not
        // clear the flag here.
        if (seen > 9) {
            perception_flags |= SIGHTING_FLAG;
            sighting_time = static_cast<float>(think_ticks) / 60.0f;
        }
    } else {
        seen = 0;
        unseen = saturating_inc(unseen);
    }
}

void MpBot::find_opponent(const BotContext& ctx) {
    ProfScope scope("bots: find_opponent");
    const std::span<const BotTarget> targets = ctx.targets;

    if (opponent) {
        // An objective taken as opponent is kept as it is: no forgetting and no search for a
        // player.
        if (*opponent >= SLOTS) return;
        const bool listed = *opponent < targets.size();
        float factor = bot_skill(memory_skill);
        if (listed) {
            const float distance = std::sqrt(targets[*opponent].dist2);
            // Skill 0.5 gives 0.5 * 20 = 10 unseen ticks. At 1.5 m the factor doubles to 1.0,
            // which gives 20; the cap of 3 limits the memory to 60.
            if (distance < CLOSE_MEMORY) factor = std::min(factor * (CLOSE_MEMORY - distance + 1.0f), 3.0f);
        }
        const std::uint32_t memory = saturating_u32(factor * 20.0f);
        const bool keep = listed && targets[*opponent].alive && (targets[*opponent].flags & TARGET_TEAM_MATE) == 0 &&
                          unseen <= memory;
        // Keeping the opponent does not end the search. The best candidate found below replaces
        // it, and it stays only when none qualifies.
        if (!keep) opponent.reset();
    }

    const bool long_sight = (perk & PERK_LONG_SIGHT) != 0;
    const float limit = long_sight ? LONG_SEARCH_RANGE2 : SEARCH_RANGE2;
    std::optional<std::size_t> best;
    float best_score = 0.0f;
    for (std::size_t i = 0; i < targets.size(); ++i) {
        const BotTarget& t = targets[i];
        if (t.slot >= SLOTS || t.slot == ctx.slot || !t.alive) continue;
        if ((t.flags & TARGET_HOSTILE) == 0 || (t.flags & TARGET_TEAM_MATE) != 0) continue;
        if (!(t.dist2 < limit)) continue;
        float score = t.dist2;
        // A quarter of the squared distance is half the distance: a carrier at 20 m scores 100 and
        // beats a plain enemy at 11 m with 121. The range limit was checked on the real distance,
        // so carrying does not extend it.
        if (ctx.objectives != nullptr && (ctx.objectives->slot_carry[t.slot] & 0xF) != 0) score *= 0.25f;
        // A candidate that cannot beat the best so far needs no sight test.
        if (best && !(score < best_score)) continue;
        // The long-sight perk skips the facing, visibility and field-of-view tests, so it also
        // picks enemies behind the bot or behind walls.
        if (!long_sight) {
            if (!in_front(yaw, t.pos.x - position.x, t.pos.z - position.z)) continue;
            if ((t.flags & TARGET_VISIBLE) == 0) continue;
            if (ctx.search == 1 && !within_sight(*this, t.pos)) continue;
        }
        best = i;
        best_score = score;
    }
    if (best) {
        opponent = *best;
        return;
    }

    // Nothing to fight: an attacker near the objective it can see takes the
    // objective itself as its opponent.
    const BotObjectives* objectives = ctx.objectives;
    if (objectives == nullptr || objectives->item.state == 2 || ctx.slot >= SLOTS) return;
    const std::uint32_t attackers = objectives->objective_team == 0 ? 1u : 0u;
    if (objectives->teams[ctx.slot] != attackers) return;
    if (targets.size() <= OBJECTIVE_ENTRY) return;
    const BotTarget& entry = targets[OBJECTIVE_ENTRY];
    if (!entry.alive || entry.slot != OBJECTIVE_ENTRY || (entry.flags & TARGET_VISIBLE) == 0) return;
    // The objective's position is compared with the bot's feet rather than its eye, so eye height
    // does not use up part of the 4 m.
    const Vec3 feet{position.x, position.y - EYE_RAISE, position.z};
    const Vec3& base = objectives->item.position;
    if (!(dist2_between(feet, base) < OBJECTIVE_REACH2)) return;
    if (!in_front(yaw, base.x - feet.x, base.z - feet.z)) return;
    opponent = OBJECTIVE_ENTRY;
    goals[1].mark |= 1;
}

void MpBot::weapon_bookkeeping(const BotContext& ctx) {
    if (ctx.weapons == nullptr) return;
    const BotWeaponInfo& info = *ctx.weapons;
    const bool close = opponent && opponent_distance < CLOSE_MEMORY;

    // While weapon_logic() is false, the inventory is rebuilt on every call from the preferred
    // weapon, and the clip, burst and aim figures are derived again from the result.
    if (!weapon_logic()) {
        weapon =
            inventory.reset(info, ctx.preferred_weapon, ctx.scenario, static_cast<std::uint16_t>(ctx.team), character);
        if (weapon < BotInventory::WEAPONS && inventory.owned[weapon] != 0) {
            const std::size_t entry = BotInventory::clip_entry(info, weapon);
            const std::int16_t rounds = entry < BotInventory::WEAPONS ? inventory.clip[entry] : std::int16_t{1};
            // An owned weapon reports at least one round, even with an empty clip; 0 is left for a
            // weapon that is not owned.
            clip = std::max<std::int16_t>(rounds, 1);
            weapon_class = bot_weapon_class(weapon);
        } else {
            clip = 0;
        }
        const BotWeaponRow* row = info.row(weapon);
        burst_interval = row != nullptr ? static_cast<std::int16_t>(row->interval) : std::int16_t{0};
        burst_count = row != nullptr ? row->burst : std::uint16_t{0};
        // Aim improves at close range: skill 0.5 at 1 m gives 0.5 * (2.5 - 1 + 1) = 1.25. The
        // multiplier reaches its cap of 3 at half a metre.
        aim_factor = bot_skill(aim_skill) * (close ? std::min(CLOSE_MEMORY - opponent_distance + 1.0f, 3.0f) : 1.0f);
    }

    // Losing the opponent is not a change; gaining one or swapping it is. This must be worked out
    // before previous_opponent is overwritten below.
    const bool changed = opponent && (!previous_opponent || *previous_opponent != *opponent);
    const std::uint8_t old_sighted = sighted;
    const std::uint8_t old_review = weapon_review;
    previous_opponent = opponent;
    sighted = opponent && (perception_flags & SIGHTING_FLAG) != 0 ? 1 : 0;
    weapon_review = 2;
    // A new choice is made only on an event: another opponent, the start of a sighting, or a
    // weapon_review set to something other than 2 since the last call.
    if (changed || old_review != 2 || (sighted != 0 && old_sighted == 0)) {
        const std::uint8_t choice =
            inventory.choose_weapon(info, sighted != 0, opponent_distance, profile_byte, weapon_choice);
        // A choice of 0 asks for no switch. Otherwise the weapon is only requested here, and
        // `weapon` itself stays unchanged.
        if (choice != 0 && choice != weapon) {
            requested_weapon = choice;
            request_state(*this, BOT_SWITCH);
        }
    }

    const BotWeaponRow* row = info.row(weapon);
    const std::size_t entry = BotInventory::clip_entry(info, weapon);
    std::int32_t rounds = entry < BotInventory::WEAPONS ? inventory.clip[entry] : 0;
    const std::uint8_t type = row != nullptr ? row->ammo_type : 0;
    if (type < BotInventory::POOLS) rounds += inventory.ammo[type];
    // Loaded rounds plus the reserve of the same ammo type: 12 in the clip and 48 in the pool give
    // 60. The maximum below is the clip size alone, so this figure can exceed it.
    round_figure = static_cast<float>(rounds);
    max_round_figure = row != nullptr ? static_cast<float>(row->clip_size) : 0.0f;
}

}  // namespace gw::mp
