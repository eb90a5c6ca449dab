// Deaths, hits and scoring: how combat events become the match's results,
// and the target and hunter roles of the target scenario.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/console_convert.hpp"
#include "core/rng.hpp"
#include "game/mp/mp_state.hpp"
#include "game/mp/rule_ids.hpp"

namespace gw::mp {
namespace {

constexpr std::uint32_t TEXT_TEAM_HIT_BY = 0x2000029;
constexpr std::uint32_t TEXT_TEAM_HIT_ON = 0x200002A;
constexpr std::uint32_t TEXT_OWN_ITEM_HIT = 0x200002B;
constexpr std::uint32_t TEXT_BANNER_SIDE_1 = 0x200002E;
constexpr std::uint32_t TEXT_BANNER_SIDE_0 = 0x200002F;
constexpr std::uint32_t TEXT_DIED = 0x2000037;  // + 1: killed by another slot
constexpr std::uint32_t TEXT_FLAG_DROPPED = 0x2000039;
constexpr std::uint32_t TEXT_FIRST_HALF_DROPPED = 0x2000040;
constexpr std::uint32_t TEXT_SECOND_HALF_DROPPED = 0x2000041;
constexpr std::uint32_t TEXT_ITEM_DROPPED = 0x2000046;

constexpr std::uint16_t FEED_TICKS = 180;
constexpr std::uint16_t OWN_ITEM_FEED_TICKS = 90;
constexpr std::uint16_t TEAM_HIT_QUIET_TICKS = 180;
constexpr std::uint16_t OWN_ITEM_QUIET_TICKS = 90;
constexpr std::uint16_t DROP_NOW_TIMER = 1800;
constexpr std::size_t FEED_LIMIT = 64;
constexpr std::size_t KILL_HISTORY_LIMIT = 64;

// Two slots are on one side when their team words of the settings match.
bool same_side(const MatchStart& setup, std::uint64_t a, std::uint64_t b) {
    return setup.slots.at(a).team == setup.slots.at(b).team;
}

}  // namespace

// Works in a fixed order: the victim's record, the killer's credit, the target and hunter roles,
// then the carried items. The credit has to precede the roles, because assign_target reads the
// last_killer written here to find the new target.
void MpState::register_kill(std::uint64_t victim, bool by_slot, std::uint64_t killer, bool drop_now, bool double_kill,
                            Rng& rng) {
    if (setup.enabled == 0) return;
    // A killer beyond the slots is no slot: the death counts as one by the world.
    if (killer >= SLOT_COUNT) by_slot = false;
    ScoreRecord& v = scores.at(victim);

    v.deaths += 1;
    if (setup.scenario == SCENARIO_ELIMINATION) {
        v.score -= 1.0f;
        // The death is already counted, so with a limit of 3 the third death sounds the alert;
        // spawn_slot refuses the slot from that same death on.
        if (setup.score_limit <= v.deaths) push_sound(SOUND_ALERT);
    }
    v.dead = 1;

    const bool by_other = by_slot && killer != victim;
    if (by_other) {
        // The history drops its oldest pair to make room, while a full kill feed below drops the
        // new line instead.
        if (kill_history.size() >= KILL_HISTORY_LIMIT) kill_history.erase(kill_history.begin());
        kill_history.push_back(KillPair{killer, victim});
    }
    if (kill_feed.size() < FEED_LIMIT)
        kill_feed.push_back({1, by_other ? killer : victim, victim, TEXT_DIED + (by_other ? 1u : 0u), FEED_TICKS});

    if (by_slot) {
        float amount = 0.0f;
        if (killer == victim) {
            v.spawn_kills = 0;
            v.kills -= 1;
            // With -1 here assign_target finds no killer to hand the role to and falls back to a
            // random pick.
            v.last_killer = -1;
            amount = -1.0f;
        } else {
            if (setup.team_play != 0 && same_side(setup, killer, victim)) {
                // A kill within a side is remembered for the victim but adds nothing to the
                // killer's kills or spawn_kills.
                v.last_killer = static_cast<std::int16_t>(killer);
            } else {
                ScoreRecord& k = scores.at(killer);
                k.kills += 1;
                k.spawn_kills += 1;
                v.last_killer = static_cast<std::int16_t>(killer);
            }
            amount = double_kill ? 2.0f : 1.0f;
        }
        const std::uint32_t sc = setup.scenario;
        if (setup.objective_scoring == 0 &&
            (sc == SCENARIO_KILLS || sc == SCENARIO_TEAM_KILLS || sc == SCENARIO_HILL || sc == SCENARIO_TEAM_HILL))
            scores.at(killer).score += amount;
        if (sc == SCENARIO_TEAM_KILLS) {
            // The sign is dropped because the side test decides the direction: a suicide has
            // amount -1 and takes 1 from the victim's own side, and a double kill of an opponent
            // adds 2 to the killer's side.
            const float magnitude = amount < 0.0f ? -amount : amount;
            if (same_side(setup, killer, victim))
                team_scores.at(setup.slots.at(victim).team) -= magnitude;
            else
                team_scores.at(setup.slots.at(killer).team) += magnitude;
        }
    }

    if (setup.scenario == SCENARIO_TARGET) {
        // Both role rewards are settled before assign_target replaces target and hunter: 5 points
        // for the target killing its hunter, 3 for the hunter killing the target.
        if (hunter && victim == *hunter && by_other && target && killer == *target) {
            scores.at(killer).score += 5.0f;
            push_sound(SOUND_ROLE_KILL);
        }
        if (target && victim == *target) {
            if (by_other && hunter && killer == *hunter) {
                scores.at(killer).score += 3.0f;
                push_sound(SOUND_ALERT);
            } else {
                push_sound(SOUND_DROP);
            }
            assign_target(true, rng);
        }
    }

    // Carried items fall where the victim was last seen; their lines and
    // sounds go out together once every item is down.
    std::array<Announcement, 5> dropped{};
    // Stays within the array: two flags, two halves and one item make five at most.
    std::size_t drops = 0;
    std::uint16_t cleared = 0;
    const auto carried_by_victim = [&](const ObjectiveItem& item) {
        return item.state == ObjectiveItem::CARRIED && item.carrier == victim;
    };
    const auto put_down = [&](ObjectiveItem& item, std::uint32_t text) {
        dropped[drops++] = {text, 1, side_name(item.side)};
        // Clearing the state ends the carrying; the carrier field keeps its old value, so it
        // counts only while the state is CARRIED.
        item.status = 2;
        item.state = 0;
        if (drop_now) item.timer = DROP_NOW_TIMER;
    };
    for (std::size_t f = 0; f < 2; ++f) {
        ObjectiveItem& flag = objectives[f];
        if (!carried_by_victim(flag)) continue;
        if ((v.present & 1) != 0) flag.pos = v.pos;
        put_down(flag, TEXT_FLAG_DROPPED);
        cleared |= CARRY_FLAG;
    }
    for (std::size_t h = 0; h < 2; ++h) {
        ObjectiveItem& half = objectives[4 + h];
        if (!carried_by_victim(half)) continue;
        const std::vector<ObjectivePlacement>& list = spots[2 + h];
        // A half does not stay with the victim when its list has spots: it moves to a random one,
        // which also becomes its home. Only without spots does it fall at the victim's position,
        // and a victim that is not present leaves it where it was.
        if (!list.empty()) {
            const std::uint32_t pick = pick_among(rng, list.size());
            half.pos = list[pick].position;
            half.home = list[pick].position;
        } else if ((v.present & 1) != 0) {
            half.pos = v.pos;
            half.home = v.pos;
        }
        put_down(half, h == 0 ? TEXT_FIRST_HALF_DROPPED : TEXT_SECOND_HALF_DROPPED);
        cleared |= h == 0 ? CARRY_FIRST_HALF : CARRY_SECOND_HALF;
    }
    if (ObjectiveItem& item = objectives[6]; carried_by_victim(item)) {
        if ((v.present & 1) != 0) item.pos = v.pos;
        put_down(item, TEXT_ITEM_DROPPED);
        cleared |= CARRY_ITEM;
    }
    for (std::size_t i = 0; i < drops; ++i) push_sound(SOUND_DROP);
    for (std::size_t i = 0; i < drops; ++i)
        push_announcement(dropped[i].text, dropped[i].has_argument, dropped[i].argument);
    v.carry = static_cast<std::uint16_t>(v.carry & ~cleared);
}

// Decides whether a hit may land, and records the attacker only when it does. A hit on oneself
// skips the side test, so it passes even with friendly fire off.
bool MpState::allow_hit(std::uint64_t victim, std::uint64_t attacker) {
    if (setup.enabled == 0) return true;
    if (scores.at(attacker).present == 0) return false;
    ScoreRecord& v = scores.at(victim);
    if (setup.team_play != 0 && victim != attacker && same_side(setup, victim, attacker)) {
        if (setup.friendly_fire == 0) return false;
        if (v.team_hit_timer == 0) {
            // Both lines go in together, so a feed of 63 reaches 65.
            if (kill_feed.size() <= FEED_LIMIT - 1) {
                kill_feed.push_back({1, attacker, victim, TEXT_TEAM_HIT_BY, FEED_TICKS});
                kill_feed.push_back({1, victim, attacker, TEXT_TEAM_HIT_ON, FEED_TICKS});
            }
            // Set even when the feed had no room, and not renewed while it still runs, so one
            // quiet time covers a burst of hits.
            v.team_hit_timer = TEAM_HIT_QUIET_TICKS;
        }
    }
    v.last_attacker = static_cast<std::int16_t>(attacker);
    return true;
}

// Wears down the destructible item and settles the round once it is gone. The scenario alone names
// the defending side.
void MpState::hit_objective(float damage, std::uint64_t attacker) {
    std::uint32_t defender = 0;
    if (setup.scenario == SCENARIO_ATTACK_0)
        defender = 0;
    else if (setup.scenario == SCENARIO_ATTACK_1)
        defender = 1;
    else
        return;
    ObjectiveItem& item = objectives[3];
    // flag2 is set at the end of this method, so further hits on a destroyed item cannot score
    // again.
    if (item.state == ObjectiveItem::ABSENT || item.flag2 == 1) return;

    // The status word holds a signed health figure that starts at 2000. A hit of 150 leaves 1850;
    // one of 2100 leaves -100, which must be read back as signed to count as destroyed.
    const float left = static_cast<float>(static_cast<std::int16_t>(item.status)) - damage;
    item.status = static_cast<std::uint16_t>(saturate_i32(left));

    if (damage > 0.0f) {
        item.attacker = static_cast<std::int16_t>(attacker);
        push_sound(SOUND_ALERT);
        if (attacker < SLOT_COUNT && setup.slots[attacker].team == defender) {
            ScoreRecord& a = scores[attacker];
            if (a.own_item_timer == 0 && kill_feed.size() <= FEED_LIMIT - 1)
                kill_feed.push_back({0, 0, attacker, TEXT_OWN_ITEM_HIT, OWN_ITEM_FEED_TICKS});
            // Unlike the team hit timer, this one is renewed by each hit, so steady fire on one's
            // own item does not repeat the line.
            a.own_item_timer = OWN_ITEM_QUIET_TICKS;
        }
    }
    if (static_cast<std::int16_t>(item.status) > 0) return;

    push_sound(SOUND_ALERT);
    // The other side gets its point whoever struck last. If that was a defender, the defender and
    // their side each lose one as well, so team scores of 0 and 0 become 1 and -1.
    team_scores.at(1 - defender) += 1.0f;
    if (item.attacker >= 0) {
        const auto s = static_cast<std::size_t>(item.attacker);
        const std::uint32_t side = setup.slots.at(s).team;
        if (side == defender) {
            team_scores.at(defender) -= 1.0f;
            scores.at(s).score -= 1.0f;
        } else {
            scores.at(s).score += 1.0f;
        }
        banner = Banner{1, side == 0 ? TEXT_BANNER_SIDE_0 : TEXT_BANNER_SIDE_1};
    }
    item.flag2 = 1;
    // The blast sits at the turned centre of the item's volume when it has one, otherwise at the
    // item's own position.
    Vec3 centre = item.pos;
    if ((item.volume.present & 1) != 0)
        centre = {centre.x + item.volume.turned.x, centre.y + item.volume.turned.y, centre.z + item.volume.turned.z};
    pending_blasts.push_back(Blast{centre, 5.0f, 500.0f, 0, -1});
    // Any phase other than 0 makes spawn_slot refuse, so nobody respawns through it during the
    // break.
    phase = 6;
}

// Draws among present slots on team 0, which leaves out a target already marked as team 1. An
// empty exclude equals no slot and so bars nobody; without candidates the result is empty and no
// random number is drawn.
std::optional<std::uint64_t> MpState::pick_slot(std::optional<std::uint64_t> exclude, Rng& rng) const {
    std::array<std::uint64_t, SLOT_COUNT> candidates{};
    std::size_t n = 0;
    for (std::uint64_t s = 0; s < SLOT_COUNT; ++s)
        if (scores[s].present != 0 && setup.slots[s].team == 0 && exclude != s) candidates[n++] = s;
    if (n == 0) return std::nullopt;
    return candidates[pick_among(rng, n)];
}

// Keeps the team words in step with the roles: the target alone is on team 1. All words are zeroed
// first, or pick_slot would pass over the old target.
void MpState::assign_target(bool after_kill, Rng& rng) {
    for (MatchSlot& slot : setup.slots) slot.team = 0;
    const std::optional<std::uint64_t> old = target;
    target = std::nullopt;
    if (old) {
        push_sound(SOUND_ALERT);
        if (after_kill) {
            // The old target's killer takes over the role.
            const std::int16_t s = scores.at(*old).last_killer;
            if (s >= 0 && static_cast<std::size_t>(s) < SLOT_COUNT &&
                scores[static_cast<std::size_t>(s)].present != 0) {
                const auto next = static_cast<std::uint64_t>(s);
                // The new target still has team 0 at this point, so it must be excluded by number
                // or it could become its own hunter.
                hunter = pick_slot(next, rng);
                target = next;
                setup.slots[next].team = 1;
                return;
            }
        }
    }
    // Excluding the old hunter passes the role on: with slots 0 and 1 present and 0 hunting, 1
    // becomes hunter and 0 the target. If slot 0 is alone, there is no hunter and 0 becomes the
    // target.
    hunter = pick_slot(hunter, rng);
    target = pick_slot(hunter, rng);
    if (target) setup.slots[*target].team = 1;
}

}  // namespace gw::mp
