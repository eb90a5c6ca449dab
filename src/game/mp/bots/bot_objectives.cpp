/*
 * Copies the match's scenario items into one snapshot for the bots and finds a single record in it
 * by a 16-bit id. build_bot_objectives fills the records of the scenario being played and leaves
 * the others at their defaults, then notes who carries what in per-slot and per-team bit words.
 * bot_objective_record works on that snapshot alone, so its answers are as old as the last build.
 * set_objective_goal stores a found id as the goal's target, the field the next snapshot copies
 * into its goal rows for the second goal of each bot.
 */
#include "game/mp/bots/bot_objectives.hpp"

#include <bit>
#include <cstddef>

namespace gw::mp {

namespace {

// An id splits into category and index: 0x2001 has category 0x2000 and index 1, which names
// bases[1].
constexpr std::uint16_t ID_CATEGORY = 0xF000, ID_INDEX = 0x0FFF;
constexpr std::uint16_t ID_FLAG = 0x1000, ID_BASE = 0x2000, ID_UPLINK = 0x3000, ID_HILL = 0x4000, ID_ITEM = 0x5000,
                        ID_HALF = 0x6000, ID_CARRIED = 0x7000, ID_APPROACH = 0x8000;
// An approach point stands this far outside its site's radius.
constexpr float APPROACH_MARGIN = 0.1f;

Vec3 plus(Vec3 p, float x, float y, float z) { return {p.x + x, p.y + y, p.z + z}; }

// The volume's shape around `pos`; without a volume the item is a point.
void place(BotObjective& o, Vec3 pos, const TriggerVolume& v) {
    // Each shape field is written before the volume is looked at, so an item without one has a box
    // of no size and radius 0 at its position.
    o.position = pos;
    o.point = pos;
    o.box_min = pos;
    o.box_max = pos;
    o.radius = 0.0f;
    if ((v.present & 1u) == 0) return;
    const std::array<float, 6>& box = v.head.box;
    // Only `point` takes the volume's offset. The box corners below are relative to `pos`, not to
    // `point`, and `position` stays where the item is.
    o.point = plus(pos, v.offset.x, v.offset.y, v.offset.z);
    // The distance term is the repeated block's first word read as a float,
    // as the item rules read it.
    o.radius = std::bit_cast<float>(v.head.present);
    o.box_min = plus(pos, box[0], box[1], box[2]);
    o.box_max = plus(pos, box[3], box[4], box[5]);
}

BotObjective from_item(const ObjectiveItem& item) {
    BotObjective o;
    o.state = item.state;
    o.carrier = item.carrier;
    place(o, item.pos, item.volume);
    o.status = item.status;
    o.flag2 = item.flag2;
    return o;
}

// A spot has no state of its own, so having a position is what makes it count as in the world.
// Without one the default record is returned.
BotObjective from_spot(const std::optional<Vec3>& pos, const TriggerVolume& v) {
    BotObjective o;
    if (!pos) return o;
    o.state = ObjectiveItem::IN_WORLD;
    place(o, *pos, v);
    return o;
}

// Both conditions are needed: a carried state with another status marks no slot and no team.
bool carried(const ObjectiveItem& item) { return item.state == ObjectiveItem::CARRIED && item.status == 1; }

}  // namespace

BotObjectives build_bot_objectives(const MpState& mp) {
    BotObjectives out;
    const MatchStart& setup = mp.setup;
    out.scenario = setup.scenario;
    out.team_play = static_cast<std::uint8_t>(setup.team_play != 0);
    // 0 for SCENARIO_ATTACK_0 and 1 for every other scenario. The opponent search takes the other
    // team as the attackers.
    out.objective_team = static_cast<std::uint8_t>(setup.scenario != SCENARIO_ATTACK_0);
    for (std::size_t k = 0; k < MpState::SLOT_COUNT; ++k) {
        // The teams must be filled in before the switch below, because mark_carrier reads the
        // carrier's team from this copy.
        out.teams[k] = setup.slots[k].team;
        // Only the hill bit is taken over from the score's word; the bits for flags, items and
        // halves are added below from the items themselves.
        out.slot_carry[k] = static_cast<std::uint16_t>(mp.scores[k].carry & CARRY_HILL);
    }

    // A carried item's carrier is a slot; anything else carries nothing here.
    const auto mark_carrier = [&out](const ObjectiveItem& item, std::uint16_t slot_bit) -> std::optional<std::uint32_t> {
        if (item.carrier >= MpState::SLOT_COUNT) return std::nullopt;
        out.slot_carry[item.carrier] |= slot_bit;
        return out.teams[item.carrier];
    };
    const auto mark_team = [&out](std::uint32_t team, std::uint16_t bit) {
        // A team number beyond the array marks nothing, which keeps the index in range.
        if (team < out.team_carry.size()) out.team_carry[team] |= bit;
    };

    switch (setup.scenario) {
        case SCENARIO_TEAM_FLAGS:
            for (std::size_t i = 0; i < 2; ++i) {
                const ObjectiveItem& flag = mp.objectives[FLAG_0 + i];
                out.flags[i] = from_item(flag);
                out.bases[i] = from_spot(mp.bases[i], mp.base_volumes[i]);
                if (!carried(flag)) continue;
                // Only the enemy's flag in a side's hands counts for that side.
                const std::optional<std::uint32_t> team = mark_carrier(flag, CARRY_FLAG);
                // Flag 0 held by a slot of team 1 sets team_carry[1]. Held by a slot of team 0, it
                // marks that slot and no team.
                if (team && *team == 1 - i) mark_team(*team, 1);
            }
            break;
        case SCENARIO_UPLINKS:
            // The order is kept, since the low 12 bits of an uplink id index this list.
            for (const ObjectiveItem& uplink : mp.uplinks) out.uplinks.push_back(from_item(uplink));
            break;
        case SCENARIO_HILL:
        case SCENARIO_TEAM_HILL: out.hill = from_item(mp.objectives[HILL]); break;
        case SCENARIO_ATTACK_0:
        case SCENARIO_ATTACK_1: out.item = from_item(mp.objectives[TARGET_ITEM]); break;
        case SCENARIO_CARRY: {
            const ObjectiveItem& item = mp.objectives[CARRIED_ITEM];
            out.carried = from_item(item);
            for (std::size_t i = 0; i < 2; ++i) out.sites[i] = from_spot(mp.sites[i], mp.site_volumes[i]);
            if (carried(item))
                if (const std::optional<std::uint32_t> team = mark_carrier(item, CARRY_ITEM)) mark_team(*team, 1);
            break;
        }
        case SCENARIO_HALVES:
            for (std::size_t i = 0; i < 2; ++i) {
                const ObjectiveItem& half = mp.objectives[HALF_0 + i];
                out.halves[i] = from_item(half);
                if (!carried(half)) continue;
                const std::optional<std::uint32_t> team = mark_carrier(half, i == 0 ? CARRY_HALF_0 : CARRY_HALF_1);
                // Each half has its own bit, so a team holding both ends up with 1 | 2 = 3.
                if (team) mark_team(*team, static_cast<std::uint16_t>(i == 0 ? 1 : 2));
            }
            break;
        case SCENARIO_TARGET:
            out.target = mp.target;
            out.hunter = mp.hunter;
            break;
        default: break;
    }

    out.goal_rows.reserve(mp.bots.size());
    // Rows follow the order of mp.bots and hold the goals as they stand now; a goal changed later
    // shows up only in the next build.
    for (const MpBot& bot : mp.bots) out.goal_rows.push_back({bot.slot, bot.goals[1].kind, bot.goals[1].target});
    return out;
}

std::optional<BotObjective> bot_objective_record(const BotObjectives& objectives, std::uint16_t id) {
    const std::size_t index = id & ID_INDEX;
    // Hands out a copy, which lets the approach case below move the position without changing the
    // snapshot.
    const auto present = [](const BotObjective& o) -> std::optional<BotObjective> {
        if (o.state == ObjectiveItem::ABSENT) return std::nullopt;
        return o;
    };
    switch (id & ID_CATEGORY) {
        case ID_FLAG:
            if (index >= objectives.flags.size()) return std::nullopt;
            return present(objectives.flags[index]);
        case ID_BASE:
            if (index >= objectives.bases.size()) return std::nullopt;
            return present(objectives.bases[index]);
        case ID_UPLINK:
            if (index >= objectives.uplinks.size()) return std::nullopt;
            return present(objectives.uplinks[index]);
        case ID_HILL: return present(objectives.hill);
        case ID_ITEM: return present(objectives.item);
        case ID_HALF:
            if (index >= objectives.halves.size()) return std::nullopt;
            return present(objectives.halves[index]);
        case ID_CARRIED: return present(objectives.carried);
        case ID_APPROACH: {
            if (index >= 4 * objectives.sites.size()) return std::nullopt;
            // Each site has four consecutive indices, one per direction. Index 6 gives site 6 >> 2
            // = 1 and direction 6 & 3 = 2, so with a radius of 2 the position lies 2.1 along -z
            // from the site's point.
            std::optional<BotObjective> site = present(objectives.sites[index >> 2]);
            if (!site) return std::nullopt;
            // Just outside the site's radius, at the height of its point, on
            // one of the four axis directions: +z, +x, -z, -x.
            const float reach = site->radius + APPROACH_MARGIN;
            const Vec3 c = site->point;
            switch (index & 3) {
                case 0: site->position = {c.x, c.y, c.z + reach}; break;
                case 1: site->position = {c.x + reach, c.y, c.z}; break;
                case 2: site->position = {c.x, c.y, c.z - reach}; break;
                default: site->position = {c.x - reach, c.y, c.z}; break;
            }
            return site;
        }
        default: return std::nullopt;
    }
}

// Mark and status are cleared so that nothing of the previous goal carries over into the new one.
void set_objective_goal(BotGoal& goal, const ObjectiveGoal& found) {
    goal.kind = 2;
    goal.mark = 0;
    goal.status = 0;
    goal.point = found.point;
    goal.zero_word = 0;
    goal.source = found.reason;
    goal.target = found.id;
}

}  // namespace gw::mp
