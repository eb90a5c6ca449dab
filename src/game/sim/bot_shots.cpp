/*
 * Resolves the shots one bot fired in a tick, each traced as a straight segment as long as its
 * weapon's range. For each shot the nearest bot and the nearest human compete by their parameter
 * along the segment, then the scenario's objective may take it, then the world may block it. A
 * shot the objective does not take queues one effects event, and damage follows only if the match
 * allows the hit. Shots are applied in order, so a later one sees the health and deaths left by
 * the earlier ones. Without a match, a world or weapons nothing happens.
 */
#include "game/sim/bot_shots.hpp"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <limits>
#include <optional>

#include <fmt/core.h>

#include "core/diag.hpp"
#include "core/switches.hpp"
#include "game/sim/mp_bots_step.hpp"
#include "game/sim/mp_fx.hpp"
#include "game/sim/mp_fx_shared.hpp"
#include "game/sim/mp_respawn.hpp"

namespace gw::sim {
namespace {

// Compared with a squared length, so the limit is a segment of about 0.00003.
constexpr float MIN_LENGTH2 = 1e-9f;      // a shorter segment hits no character and no objective
constexpr float BOT_REACH2 = 0.36f;       // 0.6 m around a bot's eye point
constexpr float HUMAN_REACH2 = 0.49f;     // 0.7 m around a human's chest
constexpr float HUMAN_CHEST_DROP = 0.3f;  // from the aim point (0.7 above the feet) to the chest
// Larger than any parameter on a segment (0 to 1), so a missing candidate loses to a found one and
// never keeps the objective from being hit.
constexpr float NO_HIT_T = std::numeric_limits<float>::max();
constexpr std::uint8_t KIND_NOTHING = 0, KIND_HUMAN = 2, KIND_BOT = 3;
constexpr std::uint8_t PERK_OTHER_WEAPONS = 1u << 1;  // x1.25 with every weapon but the close ones
constexpr std::uint8_t PERK_CLOSE_WEAPONS = 1u << 2;  // x1.5 with weapon 1 and 100 to 102
constexpr float OTHER_WEAPONS_FACTOR = 1.25f, CLOSE_WEAPONS_FACTOR = 1.5f;

struct Candidate {
    std::size_t index = 0;  // bot list position or human slot
    float t = NO_HIT_T;
};

// The character chosen for a shot; `human` decides whether `index` is a human slot or a position
// in the bot list, which differ from a bot's slot number.
struct CharacterHit {
    bool human = false;
    std::size_t index = 0;
    float t = 0.0f;
};

// One perk bit applies per weapon group and the factors never multiply: with both bits set, weapon
// 101 gets 1.5 and weapon 5 gets 1.25.
float perk_factor(std::uint8_t weapon, std::uint8_t perk) {
    const bool close = weapon == 1 || (weapon >= 100 && weapon <= 102);
    if (close) return (perk & PERK_CLOSE_WEAPONS) != 0 ? CLOSE_WEAPONS_FACTOR : 1.0f;
    return (perk & PERK_OTHER_WEAPONS) != 0 ? OTHER_WEAPONS_FACTOR : 1.0f;
}

// The nearest other live bot within reach of the segment; the earlier one wins a tie.
std::optional<Candidate> nearest_bot(const mp::MpState& mp, std::size_t shooter, const ShotSegment& segment) {
    std::optional<Candidate> best;
    for (std::size_t k = 0; k < mp.bots.size(); ++k) {
        const mp::MpBot& other = mp.bots[k];
        if (k == shooter || other.dead != 0) continue;
        // Divides by the segment's squared length, so resolve_bot_shots calls this search only for
        // segments that pass MIN_LENGTH2.
        const SegmentApproach near = segment_approach(segment, other.position);
        if (near.miss2 <= BOT_REACH2 && (!best || near.t < best->t)) best = Candidate{k, near.t};
    }
    return best;
}

// The nearest human slot within reach; only slot 0 is known without per-slot vitals.
std::optional<Candidate> nearest_human(const mp::MpState& mp, std::span<const mp::BotTarget> targets, bool vitals,
                                       const ShotSegment& segment) {
    std::optional<Candidate> best;
    // The smallest of the three counts keeps j valid both in targets and in the arrays indexed by
    // slot.
    const std::size_t humans = std::min<std::size_t>({mp.setup.humans, targets.size(), SLOT_COUNT});
    for (std::size_t j = 0; j < humans; ++j) {
        const mp::BotTarget& entry = targets[j];
        // The position j is later used as the victim's slot, so an entry naming another slot is
        // passed over.
        if (!entry.alive || entry.slot != j || (j != 0 && !vitals)) continue;
        const Vec3 chest{entry.pos.x, entry.pos.y - HUMAN_CHEST_DROP, entry.pos.z};
        const SegmentApproach near = segment_approach(segment, chest);
        if (near.miss2 <= HUMAN_REACH2 && (!best || near.t < best->t)) best = Candidate{j, near.t};
    }
    return best;
}

// The destructible item takes the shot when the segment passes through its
// sphere before any character and the world does not stand in between.
bool objective_takes_shot(const Sim& sim, const ShotSegment& segment, float t_character) {
    const mp::MpState& mp = *sim.mp;
    const std::uint32_t scenario = mp.setup.scenario;
    if (scenario != mp::SCENARIO_ATTACK_0 && scenario != mp::SCENARIO_ATTACK_1) return false;
    const mp::ObjectiveItem& item = mp.objectives[mp::TARGET_ITEM];
    if (item.state == mp::ObjectiveItem::ABSENT || item.state == mp::ObjectiveItem::CARRIED ||
        (item.volume.present & 1u) == 0 || !(segment.length2 >= MIN_LENGTH2))
        return false;
    // The same sphere as the networked shots meet: the item's trigger centre
    // and the volume's distance term.
    const Vec3 centre{item.pos.x + item.volume.turned.x, item.pos.y + item.volume.turned.y,
                      item.pos.z + item.volume.turned.z};
    // The field holds the bits of a float, so they are reinterpreted rather than converted.
    const float radius = std::bit_cast<float>(item.volume.head.present);
    const SegmentApproach near = segment_approach(segment, centre);
    // At an equal parameter the character keeps the shot. The negated comparisons also turn away a
    // NaN.
    if (!(near.miss2 <= radius * radius) || !(t_character > near.t)) return false;
    // Only the stretch up to the point nearest the sphere's centre has to be clear; a wall behind
    // it does not matter.
    return !sim.world->first_hit(segment.start, segment_point(segment, near.t)).has_value();
}

// A base of 20 from weapon 1 with the close perk, a match scale of 1 and triple damage gives 20 *
// 1.5 * 1 * 3 = 90.
float shot_damage(const Sim& sim, float base, std::uint8_t weapon, std::uint8_t perk) {
    float damage = base * perk_factor(weapon, perk) * sim.mp_damage_factors[0];
    if (sim.mp->setup.triple_damage != 0) damage = damage * 3.0f;
    return damage;
}

void log_kill(std::uint32_t tick, std::uint64_t killer, std::uint8_t weapon, std::uint64_t victim) {
    if (bot_log_on())
        diag_line(fmt::format("[botlog] f{} kill: slot {} (weapon {:#x}) killed slot {}", tick, killer,
                              unsigned{weapon}, victim));
}

void hit_human(Sim& sim, std::uint64_t victim, std::uint64_t shooter, std::uint8_t weapon, float damage,
               bool vitals) {
    // Without per-slot vitals the victim can only be slot 0, since nearest_human skips the others.
    mp::MpState& mp = *sim.mp;
    float& player_health = sim.drones.player_health.health;
    if (!vitals) {
        // Only the local player's own health is kept; its death is the player tick's to register.
        player_health = std::max(player_health - damage, 0.0f);
        return;
    }
    float& health = sim.slot_health[victim];
    health = std::max(health - damage, 0.0f);
    // The targets are not updated between shots, so a human killed by one shot can be found again
    // by the next; the flag keeps the kill from being registered twice.
    if (!(health > 0.0f) && sim.slot_dead[victim] == 0) {
        sim.slot_dead[victim] = 1;
        mp.register_kill(victim, true, shooter, false, false, sim.drones.rng);
        log_kill(sim.drones.frame, shooter, weapon, victim);
    }
    // The local player's health is held in two places, and this keeps them equal.
    if (victim == mp.local_slot) player_health = health;
}

void damage_bot(Sim& sim, std::size_t index, std::uint64_t shooter, std::uint8_t weapon, float damage) {
    mp::MpState& mp = *sim.mp;
    mp::MpBot& bot = mp.bots[index];
    // Taken before kill_bot runs, since the death line, the kill and the log all need the slot.
    const std::uint64_t victim = bot.slot;
    bot.health -= damage;
    bot_bark(sim, speech_lines(sim), victim, BARK_HURT);
    if (bot.health > 0.0f) return;
    kill_bot(sim, bot);
    bot_bark(sim, speech_lines(sim), victim, BARK_DEATH);
    mp.register_kill(victim, true, shooter, false, false, sim.drones.rng);
    log_kill(sim.drones.frame, shooter, weapon, victim);
}

}  // namespace

// The direction is not normalised here, so the range is the true length only for a unit vector.
// The span is taken from the rounded end, so it agrees with `end` and not with direction * range.
ShotSegment shot_segment(Vec3 origin, Vec3 direction, float range) {
    const Vec3 end{origin.x + direction.x * range, origin.y + direction.y * range, origin.z + direction.z * range};
    const Vec3 span{end.x - origin.x, end.y - origin.y, end.z - origin.z};
    return {origin, end, span, (span.x * span.x + span.y * span.y) + span.z * span.z};
}

Vec3 segment_point(const ShotSegment& segment, float t) {
    return {segment.start.x + t * segment.span.x, segment.start.y + t * segment.span.y,
            segment.start.z + t * segment.span.z};
}

// Projects p onto the segment and returns the parameter held to 0..1 with the squared distance
// left. For a span of (0, 0, 10) from the origin and p at (0.5, 0, 4), t is 0.4 and the distance
// 0.25, within a bot's reach of 0.36. The segment must not have zero length.
SegmentApproach segment_approach(const ShotSegment& segment, Vec3 p) {
    const Vec3 w{p.x - segment.start.x, p.y - segment.start.y, p.z - segment.start.z};
    const float dot = (w.x * segment.span.x + w.y * segment.span.y) + w.z * segment.span.z;
    float t = dot / segment.length2;
    // Written out so that a NaN stays NaN and reaches nothing.
    if (t < 0.0f) t = 0.0f;
    if (t > 1.0f) t = 1.0f;
    const Vec3 c = segment_point(segment, t);
    const float dx = c.x - p.x, dy = c.y - p.y, dz = c.z - p.z;
    return {t, (dx * dx + dy * dy) + dz * dz};
}

void resolve_bot_shots(Sim& sim, std::size_t bot_index, std::span<const mp::BotShot> shots,
                       std::span<const mp::BotTarget> targets, bool vitals) {
    if (!sim.mp || !sim.world || !sim.weapons) return;
    mp::MpState& mp = *sim.mp;
    const WeaponTable& table = *sim.weapons;
    // The checked access throws for a position outside the bot list.
    const mp::MpBot& shooter = mp.bots.at(bot_index);
    const std::uint64_t shooter_slot = shooter.slot;
    const std::uint8_t perk = shooter.perk;

    for (const mp::BotShot& shot : shots) {
        // The weapon number indexes the table below, so a shot with an unknown one is dropped
        // without an effect.
        if (shot.weapon >= table.weapons.size()) continue;
        const float base = table.fire_real(shot.weapon);
        const ShotSegment segment = shot_segment(shot.origin, shot.direction, table.real_1c(shot.weapon));

        std::optional<Candidate> bot, human;
        if (segment.length2 >= MIN_LENGTH2) {
            bot = nearest_bot(mp, bot_index, segment);
            human = nearest_human(mp, targets, vitals, segment);
        }
        // A human at the same parameter as a bot takes the shot.
        std::optional<CharacterHit> hit;
        const float t_bot = bot ? bot->t : NO_HIT_T, t_human = human ? human->t : NO_HIT_T;
        if (human && t_bot >= t_human)
            hit = CharacterHit{true, human->index, t_human};
        else if (bot)
            hit = CharacterHit{false, bot->index, t_bot};
        const float t_min = hit ? hit->t : NO_HIT_T;

        if (objective_takes_shot(sim, segment, t_min)) {
            // The objective receives the weapon's base damage, without perk or match factors, and
            // the shot queues no effects event.
            mp.hit_objective(base, shooter_slot);
            continue;
        }
        // The sight line is tested only as far as the character. A blocked shot loses its victim
        // and goes on to the sweep below, which finds the wall to mark.
        if (hit && sim.world->segment_blocked(segment.start, segment_point(segment, t_min), false, false))
            hit.reset();

        mp::MpShotFx fx;
        fx.slot = shooter_slot;
        fx.origin = shot.origin;
        fx.direction = shot.direction;
        fx.mark = base;
        fx.weapon = shot.weapon;
        fx.bot = 1;
        if (hit) {
            fx.kind = hit->human ? KIND_HUMAN : KIND_BOT;
            // A bot's list position is turned into its slot here, because allow_hit and the event
            // identify victims by slot.
            fx.victim = hit->human ? hit->index : mp.bots[hit->index].slot;
            fx.end = segment_point(segment, hit->t);
        } else if (const auto wall = sim.world->segment_sweep_simple(segment.start, segment.end)) {
            fx.kind = KIND_WORLD;
            fx.material = wall->material;
            fx.normal = wall->normal;
            fx.end = segment_point(segment, wall->fraction);
        } else {
            fx.kind = KIND_NOTHING;
            fx.end = segment.end;
        }
        // Queued before the rules are asked, so a hit they refuse is still shown.
        sim.mp_fx.events.emplace_back(fx);

        if (!hit || !mp.allow_hit(fx.victim, shooter_slot)) continue;
        const float damage = shot_damage(sim, base, shot.weapon, perk);
        // The human is addressed by slot, the bot by its position in the list.
        if (hit->human)
            hit_human(sim, fx.victim, shooter_slot, shot.weapon, damage, vitals);
        else
            damage_bot(sim, hit->index, shooter_slot, shot.weapon, damage);
    }
}

}  // namespace gw::sim
