/*
 * Turns one hit record of the tick into its effect on the match. apply_damage passes an
 * objective's hit straight to the match and folds blasts and rounds into one BodyHit, offered
 * first to the bots and then, when no bot holds the victim's slot, to the player slots. Both paths
 * ask the match whether a round may land, reduce health and armour, and register a death. hit_slot
 * also queues an effects event, steps the shared generator and updates the local player's flash
 * and hit side. Health, armour and death flags live in Sim by slot for players and in the bot
 * itself for bots.
 */
#include "game/sim/apply_damage.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>
#include <system_error>

#include <fmt/core.h>

#include "core/host_libm.hpp"
#include "core/switches.hpp"
#include "game/player/player_state.hpp"
#include "game/sim/mp_fx.hpp"
#include "game/sim/mp_fx_shared.hpp"
#include "game/sim/mp_respawn.hpp"

namespace gw::sim {
namespace {

constexpr std::int16_t BLAST_PART = -1;
constexpr std::uint8_t GOAL_NONE = 0xFF;
constexpr std::uint8_t STATE_GOAL_CHASE = 0xEB;  // the brain state whose goal timer hits raise
constexpr float GOAL_TIMER_PER_DAMAGE = 8.0f;
constexpr float DEGREES_PER_RADIAN = 57.295776f;
constexpr float BACK_HIT_DEGREES = 70.0f;  // designated victims die of a hit from behind within this
constexpr float FLASH_PER_DAMAGE = 21.333334f;
// A hit dealing 6 or more already reaches the step limit, as 6 * 21.33 is 128.
constexpr float FLASH_STEP_LIMIT = 128.0f, FLASH_LIMIT = 255.0f;
// The front value is the right and left bits together (8 + 4).
constexpr std::uint8_t HIT_FRONT = 12, HIT_RIGHT = 8, HIT_LEFT = 4, HIT_ABOVE = 2, HIT_BELOW = 1;

// A hit on a slot or a bot, whatever made it.
struct BodyHit {
    bool round = false;
    std::uint64_t victim = 0;
    std::uint64_t attacker = NO_SLOT;
    float damage = 0.0f;
    std::int16_t part = BLAST_PART;
    Vec3 direction;  // of flight; zero for blasts
};

// A float as the combat log writes it: the shortest decimal that reads back
// to the value, whole values without a fraction.
std::string log_float(float value) {
    std::array<char, 64> buf{};
    // Fixed notation keeps very large and very small values free of an exponent: 2.5 gives "2.5"
    // and 40 gives "40".
    const std::to_chars_result r = std::to_chars(buf.data(), buf.data() + buf.size(), value, std::chars_format::fixed);
    if (r.ec != std::errc{}) return fmt::format("{}", value);
    return std::string(buf.data(), r.ptr);
}

// A float truncated to an integer, saturating; NaN gives 0.
std::int32_t truncated(float v) {
    if (std::isnan(v)) return 0;
    // Converting an out-of-range float to an integer is undefined in C++, so both ends are tested
    // before the cast. The lower test is strict because -2147483648 itself fits.
    if (v >= 2147483648.0f) return 2147483647;
    if (v < -2147483648.0f) return -2147483647 - 1;
    return static_cast<std::int32_t>(v);
}

}  // namespace

// With a previous flash of 100.7 and 3 dealt, the base is 100 and the raise 64, giving 164. With
// 200 and 10 dealt, the raise is cut from 213 to 128 and the sum from 328 to 255.
float raised_flash(float previous, float dealt) {
    float p = previous;
    // Written as a negated comparison so that a NaN also becomes 0.
    if (!(p >= 0.0f)) p = 0.0f;
    if (p > FLASH_LIMIT) p = FLASH_LIMIT;
    const float base = static_cast<float>(truncated(p));
    const float raised = dealt * FLASH_PER_DAMAGE;
    float sum = base + (FLASH_STEP_LIMIT < raised ? FLASH_STEP_LIMIT : raised);
    if (sum > FLASH_LIMIT) sum = FLASH_LIMIT;
    return static_cast<float>(truncated(sum));
}

namespace {

// Where a round came from as the HUD marks it, seen from heading `h`.
std::uint8_t hit_direction_bits(Vec3 d, float h) {
    // The lower bound keeps a zero direction from dividing by zero; side and up then come out 0
    // and the hit counts as front.
    const float n = std::max(std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z), 1e-6f);
    // The part of the flight along the axis (cos h, 0, -sin h): at heading 0 a round flying toward
    // +x gives 1 and is marked right.
    const float side = (host_cosf(h) * d.x - host_sinf(h) * d.z) / n;
    const float up = -d.y / n;
    // Flight within 30 degrees of the vertical plane through the heading, and not steep, has both
    // parts under 0.5. A round from straight behind therefore gets the same mark as one from
    // straight ahead.
    if (!(std::fabs(side) >= 0.5f || std::fabs(up) >= 0.5f)) return HIT_FRONT;
    if (std::fabs(side) > std::fabs(up)) return side >= 0.0f ? HIT_RIGHT : HIT_LEFT;
    return up >= 0.0f ? HIT_ABOVE : HIT_BELOW;
}

// The local player's record is kept in sim.local_slot, not in the slots array. The result points
// into the simulation and is null for a slot without a body.
const world::Body* slot_body(const Sim& sim, std::uint64_t slot, std::uint64_t local_slot) {
    const PlayerSlot& record = slot == local_slot ? sim.local_slot : sim.slots[slot];
    return record.body ? &*record.body : nullptr;
}

// A hit on a bot; false when `victim` is no bot of the match.
bool hit_bot(Sim& sim, const BodyHit& hit, std::span<const ai::SpeechLine> speech_lines) {
    mp::MpState& mp = *sim.mp;
    const auto found = std::ranges::find(mp.bots, hit.victim, &mp::MpBot::slot);
    if (found == mp.bots.end()) return false;
    mp::MpBot& bot = *found;
    // True means the victim was a bot, not that it was hurt: dead bots and refused hits also end
    // here, so apply_damage does not try the player slots.
    if (bot.dead != 0) return true;
    if (hit.round && !mp.allow_hit(hit.victim, hit.attacker)) return true;
    if (!(hit.damage > 0.0f)) return true;

    const mp::BotDamage taken =
        mp::damage_for_bot(bot.inventory.armour, hit.damage, match_damage_factors(sim), hit.part);
    float health = bot.health - taken.dealt;
    // A remainder under 1 counts as death: 10 health less 9.4 dealt leaves 0.6, which becomes 0.
    if (health < 1.0f) health = 0.0f;
    bot.health = health;
    bot.inventory.armour = taken.armour;
    if (bot.current_goal != GOAL_NONE && bot.brain_state == STATE_GOAL_CHASE) {
        // A bot chasing its goal gives it up sooner the harder it is hit.
        const float limit = bot.goals.at(bot.current_goal).time_limit;
        // A hit dealing 5 adds 40 to the timer, held between 0 and the goal's own time limit.
        float timer = bot.goal_timer + GOAL_TIMER_PER_DAMAGE * taken.dealt;
        if (timer < 0.0f) timer = 0.0f;
        if (timer > limit) timer = limit;
        bot.goal_timer = timer;
    }
    // Copied before kill_bot changes the bot, as the death line needs it afterwards.
    const std::uint64_t id = bot.slot;
    bot_bark(sim, speech_lines, id, BARK_HURT);
    if (bot.health > 0.0f) return true;

    kill_bot(sim, bot);
    bot_bark(sim, speech_lines, id, BARK_DEATH);
    mp.register_kill(hit.victim, hit.attacker < SLOT_COUNT, hit.attacker, false, false, sim.drones.rng);
    return true;
}

// Scenario 0x400: the hunter's head hit, or a body hit from behind, on its
// target takes all of the target's health.
float designated_damage(const Sim& sim, const BodyHit& hit, const world::Body* victim_body) {
    const mp::MpState& mp = *sim.mp;
    if (mp.setup.scenario != mp::SCENARIO_TARGET || mp.hunter != hit.attacker || mp.target != hit.victim)
        return hit.damage;
    // The full health is returned as raw damage; hit_slot still passes it through the part and
    // armour calculation.
    const float health = sim.slot_health[hit.victim];
    if (hit.part == mp::PART_HEAD) return health;
    if (hit.part < 1 || hit.part > 4) return hit.damage;
    const float heading = victim_body != nullptr ? victim_body->heading : 0.0f;
    // Flight and facing are compared as headings, so a small difference means the round flies the
    // way the victim faces and comes from behind. At heading 0, a flight 30 degrees off takes all
    // health, while one 90 degrees off keeps its own damage.
    const float flight = console_atan2(hit.direction.x, hit.direction.z);
    const float degrees = wrapped_angle_delta(flight, heading) * DEGREES_PER_RADIAN;
    return std::fabs(degrees) < BACK_HIT_DEGREES ? health : hit.damage;
}

void hit_slot(Sim& sim, const BodyHit& hit, std::uint64_t local_slot) {
    const std::uint64_t v = hit.victim;
    if (v >= SLOT_COUNT || sim.slot_dead[v] != 0 || !(sim.slot_health[v] > 0.0f)) return;
    const world::Body* body = slot_body(sim, v, local_slot);
    if (body != nullptr) {
        // Shown even when the rules refuse the hit below.
        const Vec3 point{body->position.x, body->position.y + 1.0f, body->position.z};
        // One flight vector back from the point; for a blast the direction is zero and source and
        // point coincide.
        const Vec3 source{point.x - hit.direction.x, point.y - hit.direction.y, point.z - hit.direction.z};
        sim.mp_fx.events.emplace_back(mp::MpHitFx{v, hit.attacker, source, hit.direction, point, hit.damage});
    }
    mp::MpState& mp = *sim.mp;
    if (hit.round && !mp.allow_hit(v, hit.attacker)) return;
    const float damage = hit.round ? designated_damage(sim, hit, body) : hit.damage;
    if (damage <= 0.0f) return;

    const float before = sim.slot_health[v];
    float health = before;
    float armour = sim.slot_values[v];
    // Health and armour are working copies that this call updates; they are stored back below, and
    // `before` keeps the old health for the log.
    const float dealt = mp::damage_for_hit_part(health, armour, damage, match_damage_factors(sim), hit.part, 0);
    const std::uint32_t frame = sim.drones.frame;
    if (switch_present("GW_MPCOMBAT_LOG"))
        fmt::print(stderr, "[mpcombat] frame {}: slot {} -> slot {} {} part {} raw {} dealt {} hp {} -> {}\n", frame,
                   hit.attacker, v, hit.round ? "round" : "blast", hit.part, log_float(damage), log_float(dealt),
                   log_float(before), log_float(health));
    sim.slot_health[v] = health;
    sim.slot_values[v] = armour;
    sim.drones.rng.step();  // every peer steps alike; the value is not used

    if (v == local_slot) {
        objects::Health& player = sim.drones.player_health;
        player.pain = raised_flash(player.pain, dealt);
        // A blast has no direction and keeps this front mark.
        sim.drones.hit_side = HIT_FRONT;
        if (hit.round) {
            const float heading = sim.local_slot.body ? sim.local_slot.body->heading : 0.0f;
            sim.drones.hit_side = hit_direction_bits(hit.direction, heading);
        }
    }
    if (health > 0.0f) return;
    sim.slot_health[v] = 0.0f;
    // Later hits on this slot stop at the test on entry, so one death registers one kill.
    sim.slot_dead[v] = 1;
    mp.register_kill(v, hit.attacker < SLOT_COUNT, hit.attacker, false, false, sim.drones.rng);
    fmt::print(stderr, "[mp] slot {} killed slot {} (frame {})\n", hit.attacker, v, frame);
}

}  // namespace

mp::DamageFactors match_damage_factors(const Sim& sim) {
    // The simulation keeps them as scale, head, leg, arm.
    const std::array<float, 4>& f = sim.mp_damage_factors;
    // Arm and leg change places between the two layouts: {1, 3, 0.5, 0.25} gives leg 0.5 and arm
    // 0.25.
    mp::DamageFactors factors{.scale = f[0], .head = f[1], .arm = f[3], .leg = f[2]};
    if (sim.mp) {
        factors.locational = sim.mp->setup.locational_damage != 0 ? 1 : 0;
        factors.triple = sim.mp->setup.triple_damage != 0 ? 1 : 0;
    }
    return factors;
}

void apply_damage(Sim& sim, const mp::HitRecord& hit, std::uint64_t local_slot,
                  std::span<const ai::SpeechLine> speech_lines) {
    player::checked_index(local_slot, SLOT_COUNT, "player slots");
    if (!sim.mp) return;
    BodyHit body_hit;
    if (const auto* objective = std::get_if<mp::ObjectiveHit>(&hit)) {
        sim.mp->hit_objective(objective->damage, objective->attacker);
        return;
    }
    if (const auto* blast = std::get_if<mp::BlastHit>(&hit)) {
        body_hit = {.round = false,
                    .victim = blast->victim,
                    .attacker = blast->attacker < SLOT_COUNT ? blast->attacker : NO_SLOT,
                    .damage = blast->damage,
                    .part = BLAST_PART,
                    .direction = {}};
    } else {
        const auto& round = std::get<mp::RoundHit>(hit);
        body_hit = {.round = true,
                    .victim = round.victim,
                    .attacker = round.attacker,
                    .damage = round.damage,
                    .part = static_cast<std::int16_t>(round.part),
                    .direction = round.direction};
    }
    // Bots come first because hit_bot alone can tell whether the slot belongs to one.
    if (hit_bot(sim, body_hit, speech_lines)) return;
    hit_slot(sim, body_hit, local_slot);
}

}  // namespace gw::sim
