/*
 * Runs one tick for the bots of a match. step_mp_bots first builds what the bots share: a table of
 * the slots, the pick-up table taken out of the simulation, and a snapshot of the objectives. It
 * then goes through the bots in list order, where bot i plays slot humans + i: a dead one may
 * respawn, a living one gets a context, thinks, and has its shots resolved before the next bot's
 * turn. Pick-up claims are held back and written into the table after the loop. The remaining
 * functions answer single questions for that step or format its log lines.
 */
#include "game/sim/mp_bots_step.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <utility>

#include <fmt/core.h>

#include "core/diag.hpp"
#include "core/profiler.hpp"
#include "core/switches.hpp"
#include "game/mp/bots/bot_brain.hpp"
#include "game/mp/bots/bot_objectives.hpp"
#include "game/mp/equipment.hpp"
#include "game/sim/slot_record.hpp"

namespace gw::sim {
namespace {

constexpr std::uint32_t LOG_PERIOD = 60;             // ticks between the periodic log lines
constexpr std::uint32_t SWITCH_LOG_THINK_TICKS = 3;  // a weapon switch is logged from this think tick on
constexpr float SLOT_HEALTH_WITHOUT_VITALS = 100.0f;
constexpr float SPAWN_HEALTH = 100.0f;
constexpr float TICKS_PER_SECOND = 60.0f;
// A fraction of the swept line, not a distance: it is added to a hit's fraction before the
// comparison with the item's edge.
constexpr float SIGHT_MARGIN = 0.001f;
constexpr std::uint32_t FLAGS_IN_SIGHT = mp::TARGET_HOSTILE | mp::TARGET_VISIBLE;

// One bot's pick-up choice, kept until the loop over the bots has ended. `bot` is the index in the
// match's bot list, not the slot, and `pickup` is an index into the pick-up table.
struct PickupClaim {
    std::size_t bot = 0;
    std::uint64_t pickup = 0;
    float value = 0.0f;
};

// Y is the up axis. Bodies carry an unraised position, while bots are created at the raised one,
// so only body positions go through here.
Vec3 raised(Vec3 p) { return {p.x, p.y + mp::MpBot::EYE_RAISE, p.z}; }

// A slot past the table has team 0, so a bot beyond the last slot can still be asked about.
std::uint32_t slot_team(const mp::MpState& mp, std::uint64_t slot) {
    return slot < SLOT_COUNT ? mp.setup.slots[slot].team : 0;
}


// Keeps an absent value apart from index 0: the latter prints as "Some(0)".
std::string optional_text(const std::optional<std::uint64_t>& v) {
    return v ? fmt::format("Some({})", *v) : std::string("None");
}

template <class Range, class Fn>
std::string listed(const Range& range, Fn&& item) {
    std::string out = "[";
    bool first = true;
    for (const auto& v : range) {
        if (!first) out += ", ";
        first = false;
        out += item(v);
    }
    return out + "]";
}

std::string point_text(Vec3 p) { return fmt::format("[{:.1f}, {:.1f}, {:.1f}]", p.x, p.y, p.z); }

bool item_present(const mp::ObjectiveItem& item) { return item.state != mp::ObjectiveItem::ABSENT; }

std::string item_triple(const mp::ObjectiveItem& item) {
    return fmt::format("({}, {}, {})", item.status, item.state, item.carrier);
}

// Both ends are inclusive. Absent items are left out without a gap, so one triple in the output
// does not tell which of the two items it belongs to.
std::string present_triples(const mp::MpState& mp, std::size_t first, std::size_t last) {
    std::vector<std::string> parts;
    for (std::size_t k = first; k <= last; ++k)
        if (item_present(mp.objectives[k])) parts.push_back(item_triple(mp.objectives[k]));
    return listed(parts, [](const std::string& s) { return s; });
}

// The loaded weapon models: the model of every weapon the level loads; a
// weapon past the end of the level's list counts as loaded, as it does for
// the match equipment.
std::vector<std::uint32_t> loaded_weapon_models(const Sim& sim) {
    // The caller must have checked sim.weapons, which is dereferenced here. With three weapons and
    // an availability list of {1, 0}, weapons 0 and 2 are taken: the first is marked, the last
    // lies past the list.
    std::vector<std::uint32_t> models;
    const WeaponTable& table = *sim.weapons;
    for (std::size_t n = 0; n < table.weapons.size(); ++n) {
        if (n < sim.weapon_availability.size() && sim.weapon_availability[n] == 0) continue;
        // Model id 0 is left out; weapons that share a model add it more than once.
        const std::uint32_t model = table.model_id(n);
        if (model != 0) models.push_back(model);
    }
    return models;
}

// A dead bot's new life: a new record at a spawn point that keeps the
// match's figures of the old one.
void respawn_bot(Sim& sim, std::size_t i, std::uint64_t slot) {
    mp::MpState& mp = *sim.mp;
    // Bots beyond the configured profiles cycle through the first four built-in ones, so bot 5
    // without a profile of its own gets number 5 % 4 = 1.
    const mp::BotProfile& profile =
        i < mp.setup.bot_profiles.size() ? mp.setup.bot_profiles[i] : mp::BUILT_IN_PROFILES[i % 4];
    mp::MpBot& old = mp.bots[i];
    const auto team = static_cast<std::uint16_t>(slot < SLOT_COUNT ? slot_team(mp, slot) : old.team);
    // The spawn choice and the new bot both draw on the simulation's shared random generator, so
    // changing their order or number changes the later draws too.
    const std::uint32_t point = mp.choose_spawn(team, slot, sim.drones.rng);
    // A level without spawn points has nowhere to put the bot; it waits.
    if (point >= mp.spawns.size()) return;
    const mp::SpawnPoint& spawn = mp.spawns[point];
    const world::Body body = world::Body::spawn(*sim.world, spawn.pos, spawn.angles.y);
    const Vec3 eye = raised(body.position);
    mp::MpBot bot = mp::MpBot::create(profile, static_cast<std::uint32_t>(slot), eye, body.heading, 0, sim.drones.rng);
    mp.apply_forced_weapon(bot);

    // `old` refers to the element in the match's list and is overwritten below, so everything that
    // outlives a death has to be carried over before that assignment. A field not copied here
    // starts afresh.
    bot.weapon_shots = std::move(old.weapon_shots);
    bot.shots_fired = old.shots_fired;
    bot.deaths = old.deaths;
    bot.spawns = old.spawns + 1;
    bot.respawn_tick = old.respawn_tick;
    bot.team = old.team;
    // A bot made without a health ceiling comes back with its profile's spawn health.
    bot.max_health = old.max_health > 0.0f
                         ? old.max_health
                         : (profile.health() != 0 ? static_cast<float>(profile.health()) : SPAWN_HEALTH);
    bot.list_position = static_cast<std::uint16_t>(i);
    bot.health = bot.max_health;
    bot.dead = 0;
    old = std::move(bot);

    // A bot without a score record is complete at this point. For the others the record's death
    // count is left alone, since bot_may_respawn measures it against the limit.
    if (slot >= SLOT_COUNT) return;
    mp::ScoreRecord& record = mp.scores[slot];
    record.present = 1;
    record.spawn_kills = 0;
    record.last_attacker = -2;
    record.carry = 0;
    record.dead = 0;
    record.spawn_tick = mp.tick;
    // Moving the recorded position to the spawn point keeps the next speed figure, taken from the
    // change in this position, from counting the jump from the place of death.
    record.pos = eye;
}

}  // namespace

// Fills the human slots from their bodies, then writes the bots over the slots that follow. A slot
// with neither keeps its default entry. Flags and squared distance stay zero because they depend
// on who is looking: each bot passes its own copy to mark_targets.
std::array<mp::BotTarget, SLOT_COUNT> build_bot_targets(const Sim& sim) {
    std::array<mp::BotTarget, SLOT_COUNT> targets{};
    if (!sim.mp) return targets;
    const mp::MpState& mp = *sim.mp;
    const bool vitals = per_slot_vitals(sim);
    for (std::size_t s = 0; s < SLOT_COUNT; ++s) {
        const PlayerSlot& record = slot_record(sim, s, viewed_slot(sim));
        if (!record.body) continue;
        // Without per-slot vitals only slot 0's health is known here; the
        // other slots count as healthy.
        float hp = SLOT_HEALTH_WITHOUT_VITALS;
        bool alive = true;
        if (vitals) {
            hp = sim.slot_health[s];
            // Both sources must agree: a slot marked dead is not alive even with health left, nor
            // is one at zero health that is not yet marked.
            alive = sim.slot_dead[s] == 0 && hp > 0.0f;
        } else if (s == 0) {
            hp = sim.drones.player_health.health;
            alive = hp > 0.0f;
        }
        targets[s] = {.slot = s,
                      .pos = raised(record.body->position),
                      .team = slot_team(mp, s),
                      .flags = 0,
                      .dist2 = 0.0f,
                      .hp = hp,
                      .score = mp.scores[s].score,
                      .yaw = record.body->heading,
                      .alive = alive};
    }
    for (std::size_t i = 0; i < mp.bots.size(); ++i) {
        // With 4 humans, bot 2 takes slot 6. Slots rise with i, so the first one past the table
        // ends the loop.
        const std::uint64_t slot = std::uint64_t{mp.setup.humans} + i;
        if (slot >= SLOT_COUNT) break;
        const mp::MpBot& bot = mp.bots[i];
        const bool dead = bot.dead != 0;
        targets[slot] = {.slot = slot,
                         .pos = bot.position,
                         .team = slot_team(mp, slot),
                         .flags = 0,
                         .dist2 = 0.0f,
                         .hp = dead ? 0.0f : bot.health,
                         .score = mp.scores[slot].score,
                         .yaw = bot.body.heading,
                         .alive = !dead};
    }
    return targets;
}

void collect_bot_pickups(const Sim& sim, std::vector<mp::BotPickupEntry>& table) {
    std::vector<mp::BotPickupEntry> seen;
    for (const ai::Pickup& p : sim.drones.pickups) {
        // The table holds these three kinds only. Hidden pick-ups stay in it as unavailable, so
        // hiding one changes neither the count nor the indices that claims use.
        if (p.kind != 0 && p.kind != 1 && p.kind != 3) continue;
        mp::BotPickupEntry entry;
        entry.pos = p.position();
        entry.id = p.weapon;
        entry.state = static_cast<std::uint8_t>(p.kind);
        entry.available = p.hidden == 0 ? 1 : 0;
        seen.push_back(entry);
    }
    if (seen.size() != table.size()) {
        table = std::move(seen);
        return;
    }
    // With an equal count, entries are matched by position and only these four fields are
    // refreshed, which leaves the claims in per_bot standing.
    for (std::size_t k = 0; k < seen.size(); ++k) {
        table[k].pos = seen[k].pos;
        table[k].id = seen[k].id;
        table[k].state = seen[k].state;
        table[k].available = seen[k].available;
    }
}

std::optional<mp::BotTarget> bot_objective_target(const mp::BotObjectives& snapshot, const mp::MpBot& bot,
                                                  const world::World& world) {
    const mp::BotObjective& item = snapshot.item;
    // Written as a negated comparison so that a NaN radius is refused along with zero and negative
    // ones.
    if (item.state == mp::ObjectiveItem::ABSENT || !(item.radius > 0.0f)) return std::nullopt;
    const float dx = item.point.x - bot.position.x, dy = item.point.y - bot.position.y,
                dz = item.point.z - bot.position.z;
    const float d2 = dx * dx + dy * dy + dz * dz;
    const float d = std::sqrt(d2);
    std::uint32_t flags = FLAGS_IN_SIGHT;
    // A bot inside the radius sees the item without a sweep. This also keeps d above zero for the
    // division below, as the radius is positive.
    if (!(d <= item.radius)) {
        const auto hit = world.capsule_sweep_simple(bot.position, item.point);
        // The right side is the share of the line that lies before the item's edge. At distance
        // 1000 with radius 100 it is 0.9: a hit at 0.85 gives 0.851 and blocks the view, while one
        // at 0.8995 gives 0.9005 and counts as reaching the item.
        if (hit && hit->fraction + SIGHT_MARGIN < (d - item.radius) / d) flags = mp::TARGET_HOSTILE;
    }
    // The status stands in as health and is read as a signed 16-bit number, so the bit pattern
    // 0xFFFF becomes -1.
    return mp::BotTarget{.slot = mp::OBJECTIVE_ENTRY,
                         .pos = item.point,
                         .team = snapshot.objective_team,
                         .flags = flags,
                         .dist2 = d * d,
                         .hp = static_cast<float>(static_cast<std::int16_t>(item.status)),
                         .score = 0.0f,
                         .yaw = 0.0f,
                         .alive = true};
}

// In an elimination match the score limit serves as the number of lives: with a limit of 3, a slot
// with 2 deaths returns and one with 3 stays out. Other scenarios, and slots without a score
// record, have no such limit.
bool bot_may_respawn(const mp::MpState& mp, const mp::MpBot& bot, std::uint64_t slot, std::uint32_t tick) {
    if (tick < bot.respawn_tick || mp.setup.enabled == 0 || mp.phase != 0) return false;
    // Both are signed: a limit of -1 keeps every bot that died out.
    return mp.setup.scenario != mp::SCENARIO_ELIMINATION || slot >= SLOT_COUNT ||
           mp.scores[slot].deaths < mp.setup.score_limit;
}

std::uint8_t preferred_bot_weapon(const mp::MatchStart& setup, const std::optional<mp::BotWeaponInfo>& summary) {
    if (!summary) return 0;
    const mp::BotWeaponRow* row = summary->row(mp::mp_weapon_set(setup)[0]);
    return row ? row->base : 0;
}

std::string bot_objectives_line(std::uint32_t tick, const mp::MpState& mp) {
    const auto number = [](float v) { return fmt::format("{}", v); };
    const std::string hill = listed(mp.scores, [](const mp::ScoreRecord& r) {
        return std::string((r.carry & mp::CARRY_HILL) != 0 ? "true" : "false");
    });
    const std::string uplinks =
        listed(mp.uplinks, [](const mp::ObjectiveItem& u) { return fmt::format("({}, {})", u.status, u.holder); });
    const mp::ObjectiveItem& site = mp.objectives[mp::TARGET_ITEM];
    const mp::ObjectiveItem& carried = mp.objectives[mp::CARRIED_ITEM];
    return fmt::format(
        "[botlog] f{} objectives: team scores {} slot scores {} flags {} uplinks {} hill-status {} site {} ge {} bp {}",
        tick, listed(mp.team_scores, number),
        listed(mp.scores, [&](const mp::ScoreRecord& r) { return number(r.score); }),
        present_triples(mp, mp::FLAG_0, mp::FLAG_1), uplinks, hill,
        item_present(site) ? fmt::format("Some({})", site.status) : std::string("None"),
        present_triples(mp, mp::HALF_0, mp::HALF_1),
        item_present(carried) ? fmt::format("Some({})", item_triple(carried)) : std::string("None"));
}

std::string bot_summary_line(const mp::MpBot& bot, std::uint32_t team) {
    return fmt::format("[botlog]   slot {} team {} goal1 type {} target {:#x} state {:#x} opp {}", bot.slot, team,
                       unsigned{bot.goals[1].kind}, bot.goals[1].target, unsigned{bot.brain_state},
                       optional_text(bot.opponent));
}

std::string bot_switch_line(std::uint32_t tick, const mp::MpBot& bot, std::uint8_t old_weapon) {
    return fmt::format("[botlog] f{} bot{} switches {:#x} -> {:#x} (state {:#x}, opp dist {:.1f})", tick,
                       bot.list_position, unsigned{old_weapon}, unsigned{bot.weapon}, unsigned{bot.brain_state},
                       bot.opponent_distance);
}

std::string bot_state_line(std::uint32_t tick, const mp::MpBot& bot) {
    // The pending state is the newest entry of the trace; the empty case is tested first because
    // back() needs an element.
    const std::optional<std::uint64_t> pending =
        bot.state_trace.empty() ? std::nullopt : std::optional<std::uint64_t>(bot.state_trace.back());
    const std::string goals = listed(bot.goals, [](const mp::BotGoal& g) {
        return fmt::format("({}, {}, {})", unsigned{g.number}, unsigned{g.kind}, g.target);
    });
    return fmt::format(
        "[botlog] f{} bot{} state {:#x} pending {} opp {} goals {} pos {} trace {} route {}/{} valid {} dest {} stuck {}",
        tick, bot.list_position, unsigned{bot.brain_state}, optional_text(pending), optional_text(bot.opponent), goals,
        point_text(bot.position), bot.state_trace.size(), bot.route_cursor, bot.route.size(),
        bot.route_valid != 0 ? "true" : "false", point_text(bot.destination), unsigned{bot.stuck_count});
}

// Near the end of the line, "nlst" prints next_shot_tick and "bl" prints burst_left.
std::string bot_fire_line(const mp::MpBot& bot) {
    return fmt::format(
        "[botlog]   fire latch {} empty {} next {:.2f} unseen {} clip {} yaw {:.2f} tick {} weapon {} interval {} "
        "burst {} hp {:.0f}/{:.0f} deaths {} | state {:#x} nlst {} bl {} shots {}",
        unsigned{bot.fire_latch}, unsigned{bot.burst_finished}, bot.next_fire_time, bot.unseen, bot.clip, bot.yaw,
        bot.think_ticks, unsigned{bot.weapon}, bot.burst_interval, bot.burst_count, bot.health, bot.max_health,
        bot.deaths, unsigned{bot.brain_state}, bot.next_shot_tick, bot.burst_left, bot.shots_fired);
}

void step_mp_bots(Sim& sim) {
    ProfScope scope("mp: step_mp_bots");
    if (!sim.mp || sim.mp->bots.empty() || !sim.world) return;
    mp::MpState& mp = *sim.mp;

    // Taken once, before any bot moves, so every bot thinks and shoots against the same positions
    // and health, whatever its place in the list.
    const std::array<mp::BotTarget, SLOT_COUNT> targets = build_bot_targets(sim);
    collect_bot_pickups(sim, sim.bot_pickups);
    // The table lives in this local until the last line moves it back. A return added in between
    // would lose it together with its claims.
    std::vector<mp::BotPickupEntry> pickups = std::move(sim.bot_pickups);
    sim.bot_pickups.clear();
    // Built on the first step that finds a weapon table, then reused for as long as it stays set.
    if (!sim.bot_weapons && sim.weapons)
        sim.bot_weapons = mp::build_bot_weapon_info(*sim.weapons, loaded_weapon_models(sim));

    // Taking the list empties it, so a removal is announced in one tick only. Dead bots miss it,
    // but a respawn gives them a new record.
    const std::vector<std::uint64_t> removed = std::exchange(mp.removed_items, {});
    const std::uint32_t tick = sim.drones.frame;
    const std::uint8_t preferred = preferred_bot_weapon(mp.setup, sim.bot_weapons);
    const bool vitals = per_slot_vitals(sim);
    // Shared by all bots of the tick and updated as they think: a bot later in the list finds the
    // goals that earlier ones have just chosen.
    mp::BotObjectives snapshot = mp::build_bot_objectives(mp);
    // The target scenario is played in teams even when team play is off.
    const bool team_mode = mp.setup.team_play != 0 || mp.setup.scenario == mp::SCENARIO_TARGET;
    const bool periodic = tick % LOG_PERIOD == 0;

    if (periodic && bot_log_on()) {
        diag_line(bot_objectives_line(tick, mp));
        for (const mp::MpBot& bot : mp.bots) diag_line(bot_summary_line(bot, slot_team(mp, bot.slot)));
    }

    std::vector<PickupClaim> claims;
    for (std::size_t i = 0; i < mp.bots.size(); ++i) {
        const std::uint64_t slot = std::uint64_t{mp.setup.humans} + i;
        if (mp.bots[i].dead != 0) {
            // A bot that comes back here does not think until the next tick.
            if (bot_may_respawn(mp, mp.bots[i], slot, tick)) respawn_bot(sim, i, slot);
            continue;
        }

        // True when another living bot has this slot as its opponent. Bots earlier in the list
        // have already chosen for this tick; later ones still show their previous choice. Human
        // players are not considered.
        bool targeted = false;
        for (std::size_t j = 0; j < mp.bots.size(); ++j) {
            const mp::MpBot& other = mp.bots[j];
            if (j != i && other.dead == 0 && other.opponent == slot) targeted = true;
        }
        mp::MpBot& bot = mp.bots[i];
        const std::uint32_t team = slot_team(mp, slot);
        mp::BotContext ctx;
        // Each bot needs a copy of its own, because its marks and the extra objective entry must
        // not reach the next bot.
        ctx.targets.assign(targets.begin(), targets.end());
        bot.mark_targets(slot, team, team_mode, *sim.world, ctx.targets, targeted);
        if (const auto entry = bot_objective_target(snapshot, bot, *sim.world)) ctx.targets.push_back(*entry);

        ctx.pickups = &pickups;
        ctx.slot = slot;
        // A level without navigation data leaves the bots' movement tests to the world.
        const nav::NavGraph& graph = sim.navigation.graph;
        ctx.nav = graph.paths.empty() && !graph.has_walls ? nullptr : &graph;
        ctx.objectives = &snapshot;
        ctx.weapons = sim.bot_weapons ? &*sim.bot_weapons : nullptr;
        ctx.world = sim.world.get();
        ctx.body_world = sim.world.get();
        ctx.walk = &sim.slot_walk;
        ctx.scenario = mp.setup.scenario;
        ctx.team = team;
        ctx.health = bot.health;
        ctx.max_health = bot.max_health;
        ctx.preferred_weapon = preferred;
        ctx.no_walk = 0;
        ctx.search = 1;
        const std::uint8_t old_weapon = bot.weapon;
        // Goals for removed items go before the brain runs, so that it does not act on them.
        for (const std::uint64_t item : removed) bot.drop_goals_for_item(item);
        {
            ProfScope brain("bots: brain.step");
            // The bot's walk plays ledge animations from the simulation's
            // table, pointed at for this step only (as the slots' walk does).
            sim.slot_walk.root_motion = &sim.special_anims;
            mp::BotBrain::step(bot, ctx, sim.drones.rng, true);
            sim.slot_walk.root_motion = nullptr;
        }
        // A health value requested through the override takes effect after the thinking, which
        // still saw the old one. Clearing the flag makes the request count once.
        if (bot.health_override_flag != 0) bot.health = bot.health_override;
        bot.health_override_flag = 0;

        if (bot.weapon != old_weapon && bot.think_ticks >= SWITCH_LOG_THINK_TICKS && bot_log_on())
            diag_line(bot_switch_line(tick, bot, old_weapon));
        if (i < snapshot.goal_rows.size())
            snapshot.goal_rows[i] = {.slot = bot.slot, .kind = bot.goals[1].kind, .target = bot.goals[1].target};
        claims.push_back({i, bot.pickup_claim, bot.pickup_value});
        if (periodic && bot_log_on()) {
            diag_line(bot_state_line(tick, bot));
            diag_line(bot_fire_line(bot));
        }

        // Taking the shots out of the bot keeps them from being resolved again next tick.
        // shots_fired counts all of them, weapon_shots only those whose weapon has a counter.
        const std::vector<mp::BotShot> shots = std::exchange(bot.shots, {});
        for (const mp::BotShot& shot : shots)
            if (shot.weapon < bot.weapon_shots.size()) ++bot.weapon_shots[shot.weapon];
        bot.shots_fired += static_cast<std::uint32_t>(shots.size());
        if (!shots.empty() && slot < SLOT_COUNT) sim.slot_weapons[slot] = shots.back().weapon;

        if (slot < SLOT_COUNT) {
            mp::ScoreRecord& record = mp.scores[slot];
            // Speed is the horizontal distance covered since the last recorded position, times 60
            // ticks: a move of 3 in x and 4 in z gives 5 * 60 = 300 per second. Without an earlier
            // position the speed is left as it was.
            if (record.present != 0) {
                const float dx = bot.position.x - record.pos.x, dz = bot.position.z - record.pos.z;
                sim.slot_speeds[slot] = std::sqrt(dx * dx + dz * dz) * TICKS_PER_SECOND;
            }
            record.pos = bot.position;
            record.present = 1;
        }
        // Runs before the next bot's turn, so whatever it changes in a later bot's record is seen
        // when the loop gets there, while `targets` keeps its values from the start of the tick.
        resolve_bot_shots(sim, i, shots, targets, vitals);
    }

    // Writing the claims only now keeps the choices gathered in this tick out of the table while
    // other bots still think. An index past the table, or a bot past the last column, is dropped.
    // The column holds the float's bits, not a rounded number: 1.0 is stored as 0x3F800000.
    for (const PickupClaim& claim : claims)
        if (claim.pickup < pickups.size() && claim.bot < mp::BotPickupEntry::BOT_COLUMNS)
            pickups[claim.pickup].per_bot[claim.bot] = std::bit_cast<std::uint32_t>(claim.value);
    sim.bot_pickups = std::move(pickups);
}

}  // namespace gw::sim
