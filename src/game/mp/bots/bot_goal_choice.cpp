/*
 * Picks where a bot goes when it is not simply fighting, and decides when it stops going there.
 * check_goal tests the goal named by current_goal and reports true once it has ended. choose_goal
 * then fills a new one: for index 1 it first tries a scenario item in goals[1], then falls back to
 * goals[0], which follows the slot left in think_result or leads to a pick-up. set_valuation must
 * have given a goal its needs, weight and range before a search reads them. Claims on pick-ups and
 * the other bots' goal rows keep bots from crowding one item.
 */
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "game/mp/bots/bot_brain.hpp"
#include "game/mp/bots/bot_constants.hpp"
#include "game/mp/bots/bot_context.hpp"
#include "game/mp/bots/bot_objectives.hpp"
#include "game/mp/bots/mp_bot.hpp"
#include "game/mp/mp_state.hpp"

namespace gw::mp {

namespace {

// Read as a signed byte this is -1, so the sign test in choose_goal turns it away like any other
// missing slot.
constexpr std::uint8_t NO_SLOT = 255;
constexpr std::uint8_t PICKUP_KIND = 1, ITEM_KIND = 2;
constexpr std::uint8_t FOLLOW_SOURCE = 9;
constexpr std::uint8_t ARRIVED = 3;
constexpr std::uint8_t STATE_GO_TO_GOAL = 0xEB, STATE_ON_GOAL = 0xF8;
constexpr std::uint8_t ROLE_GUARD_MATE = 2, ROLE_TOP_SCORER = 4, ROLE_OPPONENT = 5, ROLE_WEAKEST = 8;
// Both searches read this mark as a distance, so a freshly valued goal looks 254 units far.
constexpr std::uint8_t FRESH_RANGE = 0xFE;
// The top four bits name the kind of item and the low twelve its index: 0x6001 is the second half,
// 0x1000 the first flag.
constexpr std::uint16_t FLAG_ID = 0x1000, BASE_ID = 0x2000, UPLINK_ID = 0x3000, HILL_ID = 0x4000, ITEM_ID = 0x5000,
                        HALF_ID = 0x6000, CARRIED_ID = 0x7000, APPROACH_ID = 0x8000;
constexpr std::uint8_t REASON_FLAG = 1, REASON_BASE = 2, REASON_HALF = 3, REASON_CARRIED = 4, REASON_APPROACH = 5,
                       REASON_UPLINK = 6, REASON_HILL = 7, REASON_ITEM = 8;
// A team-mate this close (4.5 m) needs no following.
constexpr float NEAR_MATE_DIST2 = 20.25f;
constexpr float CLAIM_SECONDS = 45.0f;
constexpr float NEED_SCALE = 25.0f;

// Goal times and pick-up claims are compared in these seconds, so every one of them must come from
// the think clock: tick 3600 is 60 s.
float seconds_now(const MpBot& bot) { return static_cast<float>(bot.think_ticks) / TICKS_PER_SECOND; }

// The bot's side and carry bits as the snapshot gives them.
struct Standing {
    std::uint32_t team = 0;
    std::uint16_t slot_carry = 0;
    std::uint16_t team_carry = 0;
};

Standing standing(const BotObjectives& o, const BotContext& ctx) {
    Standing s;
    // A slot past the table takes the context's team and carries nothing, which keeps both arrays
    // from being read out of range.
    s.team = ctx.slot < SLOTS ? o.teams[ctx.slot] : ctx.team;
    s.slot_carry = ctx.slot < SLOTS ? o.slot_carry[ctx.slot] : 0;
    // Only teams 0 and 1 have a carry word; any other team reads as carrying nothing.
    s.team_carry = s.team < o.team_carry.size() ? o.team_carry[s.team] : 0;
    return s;
}

bool alive_entry(const BotTarget& t) { return t.alive; }

// Whether the item of a scenario-item goal is still worth going to.
bool item_goal_holds(const BotObjectives& o, const BotContext& ctx, std::uint64_t target) {
    // Ids are 16 bits wide. Without this test a larger target would be cut down to the id of some
    // other item.
    if (target > 0xFFFF) return false;
    const std::uint16_t id = static_cast<std::uint16_t>(target);
    const std::optional<BotObjective> rec = bot_objective_record(o, id);
    if (!rec) return false;
    const Standing s = standing(o, ctx);
    const bool carries_flag = (s.slot_carry & CARRY_FLAG) != 0, carries_item = (s.slot_carry & CARRY_ITEM) != 0;
    switch (id & 0xF000) {
        // Bit 0 of the team word ends the trip for everyone on the side, not just for the bot that
        // took the flag.
        case FLAG_ID: return !carries_flag && (s.team_carry & 1) == 0;
        case BASE_ID: return carries_flag;
        // The status is widened with its sign, so 0xFFFF becomes -1 and matches no team; such an
        // uplink stays worth going to.
        case UPLINK_ID: return static_cast<std::int16_t>(rec->status) != static_cast<std::int64_t>(s.team);
        case HILL_ID: return (s.slot_carry & CARRY_HILL) == 0;
        case ITEM_ID: return rec->state != ObjectiveItem::ABSENT;
        case HALF_ID: {
            const std::uint16_t bit = (id & 0x0FFF) == 0 ? 1 : 2;
            // The mask ignores bit 1, so a status of 0 or 2 passes and every other value ends the
            // goal. search_halves applies the same test, and the two must agree or a goal would
            // end as soon as it was chosen.
            return (rec->status & 0xFFFD) == 0 && (s.team_carry & bit) == 0;
        }
        case CARRIED_ID: return !carries_item && (s.team_carry & 1) == 0;
        case APPROACH_ID: return carries_item;
        default: return false;
    }
}

// The best candidate of an objective search: a point within the range R of
// the origin, scored ((R + 1) - d) × W; a tie goes to the nearer one.
struct Candidate {
    bool set = false;
    std::uint16_t id = 0;
    Vec3 point;
    float score = 0.0f;
    std::uint8_t reason = 0;
    float distance = 0.0f;
};

struct CandidateScale {
    Vec3 origin;
    float range = 0.0f;
    float weight = 0.0f;
};

// With range 254 and weight 1, a point at distance 54 scores 201 and one at 100 scores 155. A
// point exactly at the range still scores the full weight, thanks to the added 1.
void score_goal_candidate(const CandidateScale& scale, std::uint16_t id, Vec3 point, std::uint8_t reason,
                          Candidate& best) {
    const float dx = point.x - scale.origin.x, dy = point.y - scale.origin.y, dz = point.z - scale.origin.z;
    const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
    if (d > scale.range) return;
    const float score = ((scale.range + 1.0f) - d) * scale.weight;
    // A score that is not a number fails every comparison and is never taken.
    const bool take = best.set ? score > best.score || (score == best.score && d < best.distance) : score >= -1.0f;
    if (!take) return;
    best = {.set = true, .id = id, .point = point, .score = score, .reason = reason, .distance = d};
}

// Whether another bot's second goal already leads to item `id`.
bool other_bot_goes_for(const BotObjectives& o, const BotContext& ctx, std::uint32_t team, std::uint16_t id) {
    // A bot of team 2 with a valid slot ignores what the others are after, and so does a bot when
    // no rows were gathered.
    if (o.goal_rows.empty() || (ctx.slot < SLOTS && team == 2)) return false;
    return std::ranges::any_of(o.goal_rows, [&](const BotGoalRow& row) {
        return row.slot != ctx.slot && row.kind == ITEM_KIND && row.target == id;
    });
}

// Halves nobody else is after are scored at once; one that is already sought is only remembered,
// and is scored after the loop if nothing else was taken. Bots thus spread over both halves but
// still double up when there is no other choice.
void search_halves(const BotObjectives& o, const BotContext& ctx, const Standing& s, Rng& rng,
                   const CandidateScale& scale, Candidate& best) {
    std::optional<std::uint16_t> remembered;
    bool examined = false;
    for (std::uint16_t i = 0; i < 2; ++i) {
        const BotObjective& half = o.halves[i];
        const std::uint16_t bit = i == 0 ? 1 : 2;
        if ((s.team_carry & bit) != 0 || half.state == ObjectiveItem::ABSENT || (half.status & 0xFFFD) != 0) continue;
        const std::uint16_t id = static_cast<std::uint16_t>(HALF_ID + i);
        if (!other_bot_goes_for(o, ctx, s.team, id)) {
            score_goal_candidate(scale, id, half.position, REASON_HALF, best);
            remembered = i;
        } else if (!examined) {
            // The first half examined is remembered without a draw. For the second, bit 0x20 is
            // set in 36 of the numbers 0 to 99 (32 to 63 and 96 to 99), so the first is kept more
            // often.
            remembered = i;
        } else if ((rng.below_int(100) & 0x20u) != 0) {
            remembered = i;
        }
        examined = true;
    }
    if (!examined || best.set || !remembered) return;
    const std::uint16_t id = static_cast<std::uint16_t>(HALF_ID + *remembered);
    if (const std::optional<BotObjective> rec = bot_objective_record(o, id))
        score_goal_candidate(scale, id, rec->position, REASON_HALF, best);
}

void search_uplinks(const BotObjectives& o, const BotContext& ctx, const Standing& s, Rng& rng,
                    const CandidateScale& scale, Candidate& best) {
    if (s.team == 2 || o.uplinks.empty()) return;
    // At least 1, so the draw below never gets an empty range when there are no rows.
    const std::uint32_t m = static_cast<std::uint32_t>(std::max<std::size_t>(1, o.goal_rows.size()));
    const auto owned = [&](const BotObjective& u) {
        return static_cast<std::int64_t>(static_cast<std::int16_t>(u.status)) == static_cast<std::int64_t>(s.team);
    };
    std::optional<std::size_t> remembered;
    // Each turn examines the first uplink from its own index on that the
    // team does not own, so one that follows owned uplinks is seen again.
    for (std::size_t j = 0; j < o.uplinks.size(); ++j) {
        // With uplinks 0 and 1 owned and 2 not, turns 0, 1 and 2 all land on 2. Scoring it again
        // changes nothing, because an equal score at an equal distance is not taken.
        std::size_t at = j;
        while (at < o.uplinks.size() && owned(o.uplinks[at])) ++at;
        // No unowned uplink from j on means none for any later j either, so the whole search can
        // stop.
        if (at == o.uplinks.size()) break;
        // The uplink count is capped far below the id's index bits.
        const std::uint16_t id = static_cast<std::uint16_t>(UPLINK_ID | (at & 0x0FFF));
        // A sought uplink is the fallback. The first is remembered without a draw; on turn j a
        // later one replaces it only if the draw equals j + 1, so 2 on turn 1. Extra or missing
        // draws would shift every later result of the shared generator.
        if (other_bot_goes_for(o, ctx, s.team, id)) {
            if (!remembered)
                remembered = at;
            else if (rng.below_int(m) == j + 1)
                remembered = at;
        } else {
            score_goal_candidate(scale, id, o.uplinks[at].position, REASON_UPLINK, best);
        }
    }
    if (!best.set && remembered)
        score_goal_candidate(scale, static_cast<std::uint16_t>(UPLINK_ID | (*remembered & 0x0FFF)),
                             o.uplinks[*remembered].position, REASON_UPLINK, best);
}

// The weapon style of a bot (its first weapon-choice byte) admits weapon `w`.
bool style_admits(const BotWeaponInfo& info, std::uint8_t style, std::uint16_t w) {
    // Weapons 1 and 6 suit every style, and style 0 takes everything, so neither needs a table
    // row.
    if (w == 1 || w == 6 || style == 0) return true;
    const BotWeaponRow* row = info.row(w);
    // A weapon without a row gets kind 0, which none of the styles that go by kind accepts.
    const std::uint8_t kind = row != nullptr ? row->kind : 0;
    // Style and kind numbers do not line up: style 4 wants kind 3 and style 5 wants kind 4, while
    // style 3 goes by a fixed list of ids.
    switch (style) {
        case 1: return kind == 1;
        case 2: return kind == 2;
        case 4: return kind == 3;
        case 5: return kind == 4;
        case 3: return w == 3 || w == 7 || w == 20 || w == 36 || w == 37;
        default: return false;
    }
}

// How the first pass treats a pick-up by its kind.
enum class Filter : std::uint8_t { Skip, Score, Doubled };

Filter first_pass_filter(const MpBot& bot, const BotContext& ctx, std::uint32_t team, const BotPickupEntry& e) {
    const std::uint16_t w = e.id;
    // The bound comes first because pick-up ids can exceed the inventory's array.
    const bool held = w < BotInventory::WEAPONS && bot.inventory.owned[w] != 0;
    switch (e.state) {
        case 0: {
            // Without the weapon logic only the weapon already in hand is passed over, except id
            // 0, which always counts.
            if (!bot.weapon_logic()) {
                if (w == 0) return Filter::Score;
                return w == bot.weapon ? Filter::Skip : Filter::Score;
            }
            if (ctx.weapons == nullptr) return Filter::Skip;
            // Ids above 82 count even when held. A held weapon up to 82, or one the style refuses,
            // drops to the attacker rule below.
            if (style_admits(*ctx.weapons, bot.weapon_choice, w) && (w > 82 || !held)) return Filter::Score;
            // The attacking side of the destructible item wants every heavy weapon.
            const bool attacker = (ctx.scenario == SCENARIO_ATTACK_0 && team == 1) ||
                                  (ctx.scenario == SCENARIO_ATTACK_1 && team == 0);
            const BotWeaponRow* row = ctx.weapons->row(w);
            return attacker && row != nullptr && row->kind == 4 ? Filter::Doubled : Filter::Skip;
        }
        // These entries serve a weapon by id, so they are worth a trip only to a bot that owns
        // that weapon.
        case 1: return bot.weapon_logic() && w <= 82 && held ? Filter::Score : Filter::Skip;
        case 3: return Filter::Score;
        default: return Filter::Skip;
    }
}

}  // namespace

// Reads its range and weight from goals[1], so a zero weight switches the search off. The result
// is only returned; choose_goal stores it. NONE-like results let the caller go on to following and
// pick-ups.
ObjectiveGoal find_objective_goal(const MpBot& bot, const BotContext& ctx, Rng& rng) {
    ObjectiveGoal none;
    const BotGoal& g1 = bot.goals[1];
    if (ctx.objectives == nullptr || g1.weight == 0.0f) return none;
    const BotObjectives& o = *ctx.objectives;
    const Standing s = standing(o, ctx);
    // The bot's position is its eye point; lowering it by the eye height measures distances from
    // the feet.
    const CandidateScale scale{.origin = {bot.position.x, bot.position.y - MpBot::EYE_RAISE, bot.position.z},
                               .range = static_cast<float>(g1.flags_mark),
                               .weight = g1.weight};
    Candidate best;
    const auto absent = [](const BotObjective& x) { return x.state == ObjectiveItem::ABSENT; };
    // A team outside the two sides has no own base, flag or site.
    const bool side = s.team < 2;

    switch (ctx.scenario) {
        case SCENARIO_TEAM_FLAGS:
            if (!side) break;
            // A carrier of team 0 heads for base 0x2000, a free bot of that team for flag 0x1001.
            // When a team-mate already has the flag nothing is scored, so the bot looks for
            // another kind of goal.
            if ((s.slot_carry & CARRY_FLAG) != 0) {
                if (!absent(o.bases[s.team]))
                    score_goal_candidate(scale, static_cast<std::uint16_t>(BASE_ID + s.team), o.bases[s.team].position,
                                         REASON_BASE, best);
            } else if ((s.team_carry & 1) == 0) {
                const std::uint32_t enemy = 1 - s.team;
                if (!absent(o.flags[enemy]))
                    score_goal_candidate(scale, static_cast<std::uint16_t>(FLAG_ID + enemy), o.flags[enemy].position,
                                         REASON_FLAG, best);
            }
            break;
        case SCENARIO_ATTACK_0:
        case SCENARIO_ATTACK_1:
            if (s.team == 2 || absent(o.item)) break;
            score_goal_candidate(scale, ITEM_ID, o.item.position, REASON_ITEM, best);
            break;
        case SCENARIO_CARRY:
            if (s.team == 2) break;
            if ((s.slot_carry & CARRY_ITEM) != 0) {
                if (!side || absent(o.sites[s.team])) break;
                // Each site has four approach points, numbered on from the team: team 1 with k = 2
                // gives 0x8006. They share one weight, so the nearest point within range wins.
                for (std::uint16_t k = 0; k < 4; ++k) {
                    const std::uint16_t id = static_cast<std::uint16_t>(APPROACH_ID + 4 * s.team + k);
                    if (const std::optional<BotObjective> rec = bot_objective_record(o, id))
                        score_goal_candidate(scale, id, rec->position, REASON_APPROACH, best);
                }
            } else if ((s.team_carry & 1) == 0 && !absent(o.carried)) {
                score_goal_candidate(scale, CARRIED_ID, o.carried.position, REASON_CARRIED, best);
            }
            break;
        case SCENARIO_HALVES: search_halves(o, ctx, s, rng, scale, best); break;
        case SCENARIO_UPLINKS: search_uplinks(o, ctx, s, rng, scale, best); break;
        case SCENARIO_TEAM_HILL:
        case SCENARIO_HILL:
            if (ctx.scenario == SCENARIO_TEAM_HILL && s.team == 2) break;
            // Returned before any scoring so that choose_goal stops there, instead of sending a
            // bot that stands in the hill off to a pick-up.
            if ((s.slot_carry & CARRY_HILL) != 0) return {.result = ObjectiveGoal::AT_HILL, .reason = 0, .point = {}, .id = 0};
            if (!absent(o.hill)) score_goal_candidate(scale, HILL_ID, o.hill.position, REASON_HILL, best);
            break;
        default: break;
    }
    if (!best.set) return none;
    return {.result = ObjectiveGoal::FOUND, .reason = best.reason, .point = best.point, .id = best.id};
}

// Notes the claim in the bot's own record only; the table's per-bot column is not written here.
// The value is the time the claim runs out: claimed at 60 s, it holds until 105 s.
float MpBot::claim_pickup(std::uint64_t index) {
    visited_items.push_back(index);
    pickup_claim = index;
    pickup_value = seconds_now(*this) + CLAIM_SECONDS;
    return pickup_value;
}

void MpBot::set_valuation(std::size_t index, const BotContext& ctx) {
    if (index >= goals.size()) return;
    BotGoal& g = goals[index];
    // Works out to 25 × (1 - health / profile health): 25 of 100 gives 18.75 and full health gives
    // 0. Health is raised to at least 1 to avoid dividing by zero. Only the upper end is capped,
    // so health above the profile gives a negative need.
    const float health_need =
        std::min((1.0f - 1.0f / (static_cast<float>(profile_health) / std::max(1.0f, ctx.health))) * NEED_SCALE,
                 NEED_SCALE);
    // Without the weapon logic both figures are 1, so the ammunition need stays 0. With it, 30
    // rounds of 120 give 18.75.
    const float rounds = weapon_logic() ? round_figure : 1.0f;
    const float most = weapon_logic() ? max_round_figure : 1.0f;
    float ammo_need = 0.0f;
    if (rounds < most)
        ammo_need = std::min((1.0f - 1.0f / (std::max(1.0f, most) / std::max(1.0f, rounds))) * NEED_SCALE, NEED_SCALE);
    g.health_need = health_need;
    g.ammo_need = ammo_need;
    g.ammo_need_again = ammo_need;
    // Only the scenario goal gets a weight, as find_objective_goal refuses to search with 0.
    g.weight = index == 1 ? 1.0f : 0.0f;
    // Cleared flags make a later choose_goal for index 0 try the role's slot before the pick-ups.
    g.flags = 0;
    g.flags_mark = FRESH_RANGE;
}

// True means a goal ended in this call. False covers both a goal that goes on and no goal at all;
// NO_GOAL is caught by the size test.
bool MpBot::check_goal(const BotContext& ctx) {
    if (current_goal >= goals.size()) return false;
    const std::size_t index = current_goal;
    BotGoal& g = goals[index];
    if (g.kind == 0) {
        current_goal = NO_GOAL;
        return false;
    }

    // The resume state is used before the goal is cleared. Outside the two goal states the bot is
    // busy with something else, so its state is left alone and only the goal goes.
    const auto end_goal = [&] {
        if (brain_state == STATE_GO_TO_GOAL || brain_state == STATE_ON_GOAL) {
            if (g.resume_state != 0) request_state(*this, g.resume_state);
            forced_state = g.resume_state;
        }
        clear_goal(index);
        current_goal = NO_GOAL;
        return true;
    };
    const bool finished = g.status == ARRIVED || (g.mark & 1) != 0;

    // Time running out comes before the kinds are looked at, so a pick-up that was not reached in
    // time is dropped without a claim.
    if (seconds_now(*this) > g.start_time + g.duration) return end_goal();

    switch (g.kind) {
        case ITEM_KIND:
            // Tested on every call, so a bot turns back as soon as the item is taken or its own
            // carrying changes, not only on arrival.
            if (ctx.objectives == nullptr || !item_goal_holds(*ctx.objectives, ctx, g.target)) return end_goal();
            return finished ? end_goal() : false;
        case FOLLOW_KIND: {
            if (g.target >= ctx.targets.size() || !alive_entry(ctx.targets[g.target])) return end_goal();
            const BotTarget& t = ctx.targets[g.target];
            bool turned = false;
            // Entries flagged hostile and team-mate at once, within 4.5 m and 2 m of height,
            // become the opponent right away. The follow goal itself goes on until it is finished.
            if (role == ROLE_GUARD_MATE && (t.flags & TARGET_HOSTILE) != 0 && (t.flags & TARGET_TEAM_MATE) != 0 &&
                t.dist2 < NEAR_MATE_DIST2 && std::fabs(t.pos.y - position.y) < 2.0f) {
                g.resume_state = BOT_TEAM_ATTACK;
                opponent = g.target;
                turned = true;
            }
            if (!finished) return false;
            // end_goal asks for the resume state only from the two goal states; this request
            // covers the others too.
            if (turned) request_state(*this, BOT_TEAM_ATTACK);
            return end_goal();
        }
        default:
            if (!finished) return false;
            // Must come before end_goal, which clears the goal that holds the table index.
            if (g.kind == PICKUP_KIND) claim_pickup(g.target);
            return end_goal();
    }
}

// Returns a slot or NO_SLOT and changes nothing. choose_goal does not call it but reads
// think_result.
std::uint8_t MpBot::choose_role_target(const BotContext& ctx) const {
    // Leaves out the bot itself and the objective entry, whose slot is 16.
    const auto listed = [&](const BotTarget& t) { return t.slot < SLOTS && t.slot != ctx.slot; };
    const auto slot_of = [](const BotTarget* t) { return t != nullptr ? static_cast<std::uint8_t>(t->slot) : NO_SLOT; };

    // The hunted bot goes for its hunter whatever its role, and for nobody while there is no
    // hunter.
    if (ctx.scenario == SCENARIO_TARGET && ctx.objectives != nullptr && ctx.objectives->target &&
        *ctx.objectives->target == ctx.slot) {
        const std::optional<std::uint64_t>& hunter = ctx.objectives->hunter;
        return hunter ? static_cast<std::uint8_t>(*hunter) : NO_SLOT;
    }

    // The first entry that `better` prefers over every earlier one.
    const auto pick = [&](auto eligible, auto better) -> const BotTarget* {
        const BotTarget* best = nullptr;
        // The preference is strict, so of equal entries the first in the table stays.
        for (const BotTarget& t : ctx.targets)
            if (listed(t) && eligible(t) && (best == nullptr || better(t, *best))) best = &t;
        return best;
    };
    const auto foe = [](const BotTarget& t) { return (t.flags & TARGET_TEAM_MATE) == 0; };
    const auto nearer = [](const BotTarget& a, const BotTarget& b) { return a.dist2 < b.dist2; };

    switch (role) {
        case ROLE_GUARD_MATE: {
            const BotTarget* mate =
                pick([](const BotTarget& t) { return t.alive && (t.flags & TARGET_TEAM_MATE) != 0; }, nearer);
            // Only the nearest mate counts: if that one is within 4.5 m the answer is nobody, even
            // when others are far away.
            return mate != nullptr && mate->dist2 >= NEAR_MATE_DIST2 ? slot_of(mate) : NO_SLOT;
        }
        case ROLE_TOP_SCORER:
            return slot_of(pick([&](const BotTarget& t) { return t.alive && foe(t); },
                                [](const BotTarget& a, const BotTarget& b) { return a.score > b.score; }));
        case ROLE_OPPONENT:
            // The present opponent is passed on without a check that it lives; choose_goal tests
            // that before following.
            if (opponent) return static_cast<std::uint8_t>(*opponent);
            return slot_of(
                pick([&](const BotTarget& t) { return foe(t) && (t.flags & TARGET_HOSTILE) != 0 && t.alive; }, nearer));
        case ROLE_WEAKEST:
            return slot_of(pick([&](const BotTarget& t) { return t.alive && foe(t); },
                                [](const BotTarget& a, const BotTarget& b) { return a.hp < b.hp; }));
        default: return NO_SLOT;
    }
}

// Index 1 runs the whole sequence, index 0 with no flags starts at the role's slot, and anything
// else goes straight to the pick-ups under the flags of goals[0].
bool MpBot::choose_goal(const BotContext& ctx, Rng& rng, std::size_t index, bool search) {
    std::size_t a = index;
    std::uint8_t flags = 0;
    bool role_step = false;
    if (a == 1) {
        clear_goal(1);
        if (search) {
            const ObjectiveGoal found = find_objective_goal(*this, ctx, rng);
            if (found.result == ObjectiveGoal::FOUND) {
                set_objective_goal(goals[1], found);
                return activate_goal(rng, 1, BOT_THINK);
            }
            if (found.result == ObjectiveGoal::AT_HILL) return false;
        }
        // The needs and the range of goals[0] are renewed here because the pick-up passes below
        // read them.
        clear_goal(0);
        set_valuation(0, ctx);
        role_step = true;
    } else if (a == 0 && goals[0].flags == 0) {
        role_step = true;
    } else {
        flags = goals[0].flags;
    }

    if (role_step) {
        // The signed reading turns 255 into -1, which the next test rejects before it is used as
        // an index.
        const std::int8_t role_slot = static_cast<std::int8_t>(think_result);
        if (role_slot >= 0 && static_cast<std::size_t>(role_slot) < ctx.targets.size() &&
            alive_entry(ctx.targets[static_cast<std::size_t>(role_slot)])) {
            const std::size_t at = static_cast<std::size_t>(role_slot);
            BotGoal& g = goals[0];
            g.kind = FOLLOW_KIND;
            g.mark = 0;
            g.status = 0;
            g.point = ctx.targets[at].pos;
            g.zero_word = 0;
            g.source = FOLLOW_SOURCE;
            g.target = at;
            activate_goal(rng, 0, BOT_THINK);
            return true;
        }
        // Forgets a dead or missing slot. Index 1 becomes 0 here, since a pick-up goal lives in
        // goals[0].
        think_result = NO_SLOT;
        a = 0;
        flags = 0;
    }

    // The pick-up choice: up to four passes, each looser than the one before.
    const float range = static_cast<float>(goals[0].flags_mark);
    float health_need = goals[0].health_need, ammo_need = goals[0].ammo_need, ammo_again = goals[0].ammo_need_again;
    // A bot that needs nothing weighs all kinds alike, leaving the choice to distance.
    if (health_need + ammo_need + ammo_again == 0.0f) health_need = ammo_need = ammo_again = 1.0f;
    // Pass 0 filters by kind, passes 1 and 2 drop that filter, and pass 3 also admits claimed
    // pick-ups. Flag bit 1 allows pass 0 only; bit 0x20 lets claimed ones compete from the start.
    const int passes = (flags & 2) != 0 ? 1 : 4;
    const float now = seconds_now(*this);
    const Standing s = ctx.objectives != nullptr ? standing(*ctx.objectives, ctx)
                                                 : Standing{.team = ctx.team, .slot_carry = 0, .team_carry = 0};
    static const std::vector<BotPickupEntry> NO_PICKUPS;
    const std::vector<BotPickupEntry>& table = ctx.pickups != nullptr ? *ctx.pickups : NO_PICKUPS;

    for (int pass = 0; pass < passes; ++pass) {
        std::optional<std::size_t> best;
        float best_value = 0.0f, best_distance = 0.0f;
        for (std::size_t j = 0; j < table.size(); ++j) {
            const BotPickupEntry& e = table[j];
            // count holds the index chosen last, so the same pick-up is not chosen twice running.
            if (j == count || e.available != 1) continue;
            const float dx = e.pos.x - position.x, dy = e.pos.y - position.y, dz = e.pos.z - position.z;
            const float d2 = dx * dx + dy * dy + dz * dz;
            if (d2 == 0.0f) continue;
            float d = std::sqrt(d2);
            // Tested on the true distance, before a claim stretches it. A claimed pick-up 10 away
            // then counts as 45000 away: its value is negative, but it can still win when nothing
            // better exists.
            if (d > range) continue;
            if (list_position < BotPickupEntry::BOT_COLUMNS) {
                // The column stores the bits of a float, the second at which the claim runs out; 0
                // means no claim.
                const float c = std::bit_cast<float>(e.per_bot[list_position]);
                if (c != 0.0f) {
                    if (pass < 3) {
                        if ((flags & 0x20) == 0) continue;
                    } else {
                        // Claimed pick-ups come last: far behind while the
                        // claim holds, less so the longer it has lapsed.
                        d *= c >= now ? 4500.0f : std::max(std::fabs(now - c) * 50.0f, 1.0f);
                    }
                }
            }
            Filter filter = Filter::Score;
            if (pass == 0) filter = first_pass_filter(*this, ctx, s.team, e);
            if (filter == Filter::Skip) continue;
            const float factor = e.state == 1 ? ammo_need : e.state == 3 ? health_need : ammo_again;
            // With range 254, a pick-up 55 away has 200 to multiply: a need of 18.75 makes 3750,
            // and a doubled weapon at the same need 7500.
            const float value =
                filter == Filter::Doubled ? 2.0f * ((1.0f + range) - d) * ammo_again : ((1.0f + range) - d) * factor;
            // The first candidate is taken whatever its value, so a negative one still beats
            // having none.
            if (!best || value > best_value || (value == best_value && d < best_distance)) {
                best = j;
                best_value = value;
                best_distance = d;
            }
        }
        if (best) {
            // The record keeps the last choice in a byte; tables of the
            // level's pick-ups stay far below 256 entries.
            count = static_cast<std::uint8_t>(*best);
            // Higher indexes only get the choice noted in count; no goal is set.
            if (a > 1) return false;
            BotGoal& g = goals[0];
            g.kind = PICKUP_KIND;
            g.mark = 0;
            g.status = 0;
            g.point = table[*best].pos;
            g.zero_word = 0;
            g.source = 0;
            // The table index, which check_goal hands to claim_pickup on arrival.
            g.target = *best;
            return activate_goal(rng, a, BOT_THINK);
        }
        if (pass == 1) health_need = ammo_need = ammo_again = 1.0f;
    }

    // Nothing was found in any pass, so no half-filled or old goal may stay behind in goals[0].
    if (a <= 1) clear_goal(0);
    return false;
}

}  // namespace gw::mp
