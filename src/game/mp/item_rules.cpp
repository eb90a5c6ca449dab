// The scenario items' rules, once per tick: who stands in reach of an item,
// takes, captures, returns and re-placements, the hill's points and the
// uplinks' owners. Every sum is single precision in a fixed order: peers
// compare these results bit for bit.
#include <array>
#include <bit>
#include <cmath>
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

constexpr std::size_t SLOT_COUNT = MpState::SLOT_COUNT;
constexpr float REACH = 1.0576f;
constexpr float HAND_HEIGHT = -0.1267f;
constexpr float BOT_EYE_DROP = -0.7f;
constexpr float HOLD_RATE = 0.2f;  // points a second for an owned uplink or the hill
// Squared, so the capture tests need no square root: a carrier scores within about 1.414 units.
constexpr float CAPTURE_DISTANCE_SQ = 2.0f;
constexpr std::uint32_t SPAWN_GUARD_TICKS = 4;  // a fresh slot touches nothing for this long
// Thirty seconds at the 60 ticks a second that `tick_count` assumes.
constexpr std::uint16_t RETURN_TICKS = 1800;
constexpr float ZONE_SOUND_GAP = 5.0f;

constexpr std::uint32_t TEXT_FLAG_TAKEN = 0x200003A;
constexpr std::uint32_t TEXT_FLAG_RETURNED = 0x200003B;
constexpr std::uint32_t TEXT_FLAG_TAKEN_AGAIN = 0x200003C;
constexpr std::uint32_t TEXT_FLAG_CAPTURED = 0x200003D;
constexpr std::uint32_t TEXT_HALF_TAKEN = 0x200003E;  // + the half
constexpr std::uint32_t TEXT_HALVES_JOINED = 0x2000042;
constexpr std::uint32_t TEXT_HALF_REPLACED = 0x2000043;  // + the half
constexpr std::uint32_t TEXT_ITEM_TAKEN = 0x2000045;
constexpr std::uint32_t TEXT_ITEM_SCORED = 0x2000047;
constexpr std::uint32_t TEXT_ITEM_RESTS = 0x2000048;
constexpr std::uint32_t TEXT_TIME_OUT_SIDE_0 = 0x200002C;
constexpr std::uint32_t TEXT_TIME_OUT_SIDE_1 = 0x200002D;

// The volume's first repeated word as a distance. For a present volume it is
// the present word 1, a denormal; it is added as it stands.
float radius_term(const TriggerVolume& v) { return std::bit_cast<float>(v.head.present); }

// Without a volume an item cannot be taken by walking up to it, so the step functions test this
// before they ask `slot_near`.
bool has_volume(const TriggerVolume& v) { return (v.present & 1u) != 0; }

// The volume's offset is added to the item's current position, not to its home, so the reach area
// of a dropped item lies where it was dropped.
Vec3 trigger_centre(const ObjectiveItem& item) {
    return {item.pos.x + item.volume.turned.x, item.pos.y + item.volume.turned.y, item.pos.z + item.volume.turned.z};
}

// Compares squares, and a point exactly on the limit is out. With the denormal from `radius_term`
// the sum `r + REACH` rounds back to REACH, so the limit is 1.0576 units, about 1.1185 squared.
bool within_reach(Vec3 p, Vec3 c, float r) {
    const float dx = p.x - c.x, dy = p.y - c.y, dz = p.z - c.z;
    const float limit = r + REACH;
    return (dy * dy + dx * dx) + dz * dz < limit * limit;
}

bool within_capture(Vec3 p, Vec3 c) {
    const float dx = p.x - c.x, dy = p.y - c.y, dz = p.z - c.z;
    return dz * dz + (dy * dy + dx * dx) < CAPTURE_DISTANCE_SQ;
}

// The ticks one step of `dt` stands for, at least 1.
std::uint16_t tick_count(float dt) {
    const float ticks = dt * 60.0f;
    // Written as a negated comparison so that a NaN step also ends here and counts as one tick, as
    // do zero and negative steps.
    if (!(ticks > 0.5f)) return 1;
    // The cap has to come before the cast below, since converting a float outside the integer's
    // range is undefined.
    if (ticks >= 65535.0f) return 65535;
    // Nearest, ties to even, without the floating-point environment.
    const float below = std::floor(ticks);
    const float frac = ticks - below;
    auto n = static_cast<std::uint32_t>(below);
    // A half goes to the even neighbour: 2.5 ticks give 2, while 3.5 give 4.
    if (frac > 0.5f || (frac == 0.5f && (n & 1u) != 0)) ++n;
    return static_cast<std::uint16_t>(n);
}

bool present(const ObjectiveItem& item) { return item.state != ObjectiveItem::ABSENT; }

// Leaves `carrier` and the player's carry bit as they are. A caller that sends home an item still
// being carried must clear that bit itself, as the capture in `step_flags` does.
void go_home(ObjectiveItem& item) {
    item.status = 0;
    item.state = ObjectiveItem::IN_WORLD;
    item.timer = 0;
    item.pos = item.home;
}

// Unlike `go_home`, this also moves the item's home, so the new spot replaces the old one for
// good.
void place_at(ObjectiveItem& item, const ObjectivePlacement& spot) {
    item.status = 0;
    item.state = ObjectiveItem::IN_WORLD;
    item.timer = 0;
    item.pos = spot.position;
    item.home = spot.position;
}

}  // namespace

// The point that reach tests use for a player. A player at y = 10 is tested at 9.8733, a bot at
// 9.1733. The drop is added before the hand height, and regrouping the sum could change its last
// bit. Dead players still get a point, so callers that care must check `dead` themselves.
std::optional<Vec3> MpState::slot_ref_point(std::uint64_t slot) const {
    if (slot >= SLOT_COUNT || (scores[slot].present & 1u) == 0) return std::nullopt;
    float drop = 0.0f;
    for (const MpBot& bot : bots)
        if (bot.slot == slot) {
            drop = BOT_EYE_DROP;
            break;
        }
    const Vec3 feet = scores[slot].pos;
    return Vec3{feet.x, (drop + feet.y) + HAND_HEIGHT, feet.z};
}

// Returns the lowest-numbered slot in reach, not the closest one, so ties between players are
// settled by slot number. Side 2 means either side, and an empty `excluded` shuts nobody out.
std::optional<std::uint64_t> MpState::slot_near(Vec3 centre, float radius, std::uint32_t side,
                                                std::optional<std::uint64_t> excluded) const {
    for (std::uint64_t k = 0; k < SLOT_COUNT; ++k) {
        const ScoreRecord& r = scores[k];
        if (r.present == 0 || excluded == k || r.dead != 0) continue;
        // The difference is taken from the larger value, so a spawn tick ahead of the counter does
        // not wrap to a huge age. A player spawned at tick 100 is passed over through tick 103 and
        // counts from 104.
        const std::uint32_t since = tick >= r.spawn_tick ? tick - r.spawn_tick : r.spawn_tick - tick;
        if (since < SPAWN_GUARD_TICKS) continue;
        if (side != 2 && setup.slots[k].team != side) continue;
        const std::optional<Vec3> p = slot_ref_point(k);
        if (p && within_reach(*p, centre, radius)) return k;
    }
    return std::nullopt;
}

// Rebuilds the total from the players' scores and overwrites what was there, including points
// added straight to `team_scores`. Each score becomes an integer before it is summed, so two
// players' fractions never add up to a team point.
void MpState::update_team_score(std::uint32_t side) {
    // Sides beyond the two have no team score.
    if (side >= team_scores.size()) return;
    float total = 0.0f;
    for (std::size_t k = 0; k < SLOT_COUNT; ++k)
        if (setup.slots[k].team == side) total = total + static_cast<float>(saturate_i32(scores[k].score));
    team_scores[side] = total;
}

// Works out who stands inside the hill's box, then hands the flags to `step_objectives`. With no
// hill, or a hill without a volume, every flag stays 0.
void MpState::tick_rules(float dt, Rng& rng) {
    std::array<std::uint8_t, SLOT_COUNT> flags{};
    const ObjectiveItem& hill = objectives[HILL];
    if (present(hill) && (hill.volume.present & 0xFFu) != 0) {
        // The box is relative to the hill's position: entries 0 to 2 are the low corner and 3 to 5
        // the high one, and both faces count as inside.
        const std::array<float, 6>& w = hill.volume.head.box;
        for (std::uint64_t k = 0; k < SLOT_COUNT; ++k) {
            const std::optional<Vec3> p = slot_ref_point(k);
            if (!p) continue;
            const float x = p->x - hill.pos.x, y = p->y - hill.pos.y, z = p->z - hill.pos.z;
            // Dead players can be flagged here too; `step_hill` is what leaves them out.
            flags[k] = w[0] <= x && x <= w[3] && w[1] <= y && y <= w[4] && w[2] <= z && z <= w[5] ? 1 : 0;
        }
    }
    step_objectives(dt, flags, rng);
}

// Does no checks of its own: the caller must have made sure that the flag is at home or dropped
// and that the slot belongs to the other side. An index out of range throws.
void MpState::take_flag(std::size_t flag, std::uint64_t slot) {
    ObjectiveItem& f = objectives.at(flag);
    // Read before the status is overwritten, because it chooses the text: 0 is a flag taken from
    // home, anything else one picked up again.
    const std::uint16_t before = f.status;
    f.status = 1;
    f.state = ObjectiveItem::CARRIED;
    f.carrier = slot;
    f.timer = 0;
    scores.at(slot).carry |= CARRY_FLAG;
    push_sound(SOUND_ALERT);
    push_announcement(before == 0 ? TEXT_FLAG_TAKEN : TEXT_FLAG_TAKEN_AGAIN, 1, side_name(f.side));
}

// A half can be taken at rest (status 0) or dropped (2); one that is carried (1) or joined (3) is
// refused. Its `side` becomes the taker's team, whereas a flag keeps its own side.
void MpState::take_half(std::size_t half, std::uint64_t slot) {
    if (setup.scenario != SCENARIO_HALVES || half > 1) return;
    ObjectiveItem& h = objectives[HALF_0 + half];
    if (!present(h) || (h.status != 0 && h.status != 2)) return;
    const std::uint32_t team = setup.slots.at(slot).team;
    h.status = 1;
    h.state = ObjectiveItem::CARRIED;
    h.carrier = slot;
    h.timer = 0;
    h.side = static_cast<std::uint16_t>(team);
    scores[slot].carry |= half == 0 ? CARRY_FIRST_HALF : CARRY_SECOND_HALF;
    push_sound(SOUND_HALF_TAKEN);
    push_announcement(TEXT_HALF_TAKEN + static_cast<std::uint32_t>(half), 1, side_name(team));
}

void MpState::take_item(std::uint64_t slot) {
    if (setup.scenario != SCENARIO_CARRY) return;
    ObjectiveItem& item = objectives[CARRIED_ITEM];
    // The same rule as for a half: only an item at rest or dropped can be taken, so a second
    // player in reach cannot take it from its carrier.
    if (!present(item) || (item.status != 0 && item.status != 2)) return;
    const std::uint32_t team = setup.slots.at(slot).team;
    item.status = 1;
    item.state = ObjectiveItem::CARRIED;
    item.carrier = slot;
    item.timer = 0;
    item.side = static_cast<std::uint16_t>(team);
    scores[slot].carry |= CARRY_ITEM;
    push_sound(SOUND_ALERT);
    push_announcement(TEXT_ITEM_TAKEN, 1, side_name(team));
}

// Ends the armed phase: the marked player dies, the other team scores, and both halves go to fresh
// spots. The generator is passed to the kill first, then used for the first half and the second;
// that order decides which numbers each one gets.
void MpState::detonate(Rng& rng) {
    arm_ticks = 0;
    armed_pos.reset();
    // Copied out first, so the mark is already gone when `register_kill` runs.
    const std::optional<std::uint64_t> m = marked_slot;
    marked_slot.reset();
    if (m) {
        // A marked player who is already dead is not killed again, but the point below is still
        // given.
        if (scores.at(*m).dead == 0) register_kill(*m, false, 0, false, false, rng);
        const std::uint32_t other = setup.slots[*m].team == 0 ? 1 : 0;
        team_scores[other] += 1.0f;
        scores[*m].last_attacker = -2;
    }
    // The carry bits must go before the halves are placed: `place_at` sets the state to IN_WORLD,
    // and this test would then no longer find the carriers.
    for (std::size_t j = 0; j < 2; ++j) {
        const ObjectiveItem& h = objectives[HALF_0 + j];
        if (h.state == ObjectiveItem::CARRIED && h.carrier < SLOT_COUNT)
            scores[h.carrier].carry &= static_cast<std::uint16_t>(~(j == 0 ? CARRY_FIRST_HALF : CARRY_SECOND_HALF));
    }
    for (std::size_t j = 0; j < 2; ++j) {
        const std::vector<ObjectivePlacement>& list = spots[2 + j];
        if (!list.empty()) place_at(objectives[HALF_0 + j], list[pick_among(rng, list.size())]);
    }
}

namespace {

// An uplink's status is its owner's side, 0 or 1, or 2 while nobody owns it. An owned one pays its
// side every step, whether or not anyone stands near it.
void step_uplinks(MpState& m, float hold_points) {
    for (ObjectiveItem& u : m.uplinks) {
        const float r = radius_term(u.volume);
        const Vec3 c = trigger_centre(u);
        if (u.status < 2) {
            const std::uint32_t owner = u.status;
            // One owner-side player in reach is enough to block a change of hands, however many
            // opponents are there.
            if (has_volume(u.volume) && !m.slot_near(c, r, owner, std::nullopt)) {
                if (const auto k = m.slot_near(c, r, 1 - owner, std::nullopt)) {
                    u.flag2 = 0;
                    u.status = static_cast<std::uint16_t>(1 - owner);
                    u.holder = static_cast<std::int16_t>(*k);
                    m.push_sound(SOUND_DROP);
                }
            }
            // Reads the status after a possible change, so a new owner is paid in the same step.
            // An uplink taken from the unowned state pays from the next step on.
            m.team_scores[u.status] += hold_points;
            if (u.holder != -1) m.scores.at(static_cast<std::size_t>(u.holder)).score += hold_points;
            // In team play this recount replaces the sum just added, so the side's total comes
            // from its players' scores.
            if (m.setup.team_play != 0) m.update_team_score(u.status);
        } else if (u.status == 2) {
            u.holder = -1;
            if (!has_volume(u.volume)) continue;
            // Side 1 looks second, so it wins when both sides stand in reach.
            for (std::uint16_t side = 0; side < 2; ++side)
                if (const auto k = m.slot_near(c, r, side, std::nullopt)) {
                    u.status = side;
                    u.holder = static_cast<std::int16_t>(*k);
                    m.push_sound(SOUND_ALERT);
                }
        }
    }
}

void step_hill(MpState& m, const std::array<std::uint8_t, SLOT_COUNT>& hill_flags, float hold_points) {
    for (std::size_t k = 0; k < SLOT_COUNT; ++k) {
        ScoreRecord& r = m.scores[k];
        if (r.present == 0 || r.dead != 0) continue;
        // Clearing the bit on leaving is what makes the next step inside count as a new entry.
        if (hill_flags[k] == 0) {
            r.carry &= static_cast<std::uint16_t>(~CARRY_IN_HILL);
            continue;
        }
        // Sounds on entry only, and at most once per gap for each player; a stored time of 0 means
        // it has not sounded yet. After a sound at clock 12, a return at 15 is silent and one at
        // 18 sounds again.
        if ((r.carry & CARRY_IN_HILL) == 0 &&
            (m.zone_sound_time[k] == 0.0f || m.clock > m.zone_sound_time[k] + ZONE_SOUND_GAP)) {
            m.push_sound(SOUND_ALERT);
            m.zone_sound_time[k] = m.clock;
        }
        r.carry |= CARRY_IN_HILL;
        const std::int32_t before = saturate_i32(r.score);
        r.score += hold_points;
        const std::int32_t after = saturate_i32(r.score);
        // Tested only when the whole-number score changes, so going from 4 to 5 sounds once and
        // the many small steps between 5 and 6 stay silent.
        if (after != before && after % 5 == 0) m.push_sound(SOUND_HILL_FIVE);
        if (m.setup.team_play != 0) m.update_team_score(m.setup.slots[k].team);
    }
}

void step_time_out(MpState& m, std::uint32_t scenario) {
    ObjectiveItem& item = m.objectives[TARGET_ITEM];
    // A time limit of 0 means none. `flag2` is set below, so the point and the banner are given
    // once and not on every later step.
    if (present(item) && item.flag2 == 0 && m.time_limit > 0.0f && m.clock > m.time_limit) {
        const bool side_0 = scenario == SCENARIO_ATTACK_0;
        m.team_scores[side_0 ? 0 : 1] += 1.0f;
        m.banner = Banner{1, side_0 ? TEXT_TIME_OUT_SIDE_0 : TEXT_TIME_OUT_SIDE_1};
        item.flag2 = 1;
        item.spare_word = 1;
        item.spare_byte = 2;
    }
}

// A flag's index doubles as its side for bases and scores: flag 0 brought to `bases[1]` gives team
// 1 the point. The state of the other flag plays no part in a capture.
void step_flags(MpState& m) {
    for (std::size_t j = 0; j < 2; ++j) {
        ObjectiveItem& f = m.objectives[j];
        if (!present(f)) continue;
        const std::uint32_t own = f.side;
        const std::uint32_t enemy = own == 0 ? 1 : 0;
        const float r = radius_term(f.volume);
        const auto return_home = [&] {
            go_home(f);
            m.push_sound(SOUND_DROP);
            m.push_announcement(TEXT_FLAG_RETURNED, 1, own != 0 ? TEXT_SIDE_1 : TEXT_SIDE_0);
        };
        if (f.status == 0) {
            if (has_volume(f.volume))
                if (const auto k = m.slot_near(trigger_centre(f), r, enemy, std::nullopt)) m.take_flag(j, *k);
        } else if (f.status == 1 && f.state == ObjectiveItem::CARRIED) {
            const std::uint64_t k = f.carrier;
            if (k >= SLOT_COUNT || (m.scores[k].present & 0xFFu) == 0) continue;
            // The flag follows its carrier even when there is no base to bring it to.
            f.pos = m.scores[k].pos;
            const std::optional<Vec3>& base = m.bases[j ^ 1];
            if (!base) continue;
            // Adding -0.0 leaves every x unchanged to the bit, a negative zero included. The
            // capture centre sits one unit above the base, so straight over it a carrier scores
            // from about 0.41 below to 2.41 above.
            const Vec3 raised{base->x + -0.0f, base->y + 1.0f, base->z};
            if (!within_capture(f.pos, raised)) continue;
            m.team_scores[j ^ 1] += 1.0f;
            m.scores[k].score += 1.0f;
            m.push_sound(SOUND_ROLE_KILL);
            m.push_announcement(TEXT_FLAG_CAPTURED, 1, own != 0 ? TEXT_SIDE_0 : TEXT_SIDE_1);
            go_home(f);
            m.scores[k].carry &= static_cast<std::uint16_t>(~CARRY_FLAG);
        } else if (f.status == 2) {
            if (has_volume(f.volume)) {
                const Vec3 c = trigger_centre(f);
                // The flag's own side is asked first, so a return wins when both sides reach a
                // dropped flag in the same step.
                if (m.slot_near(c, r, own, std::nullopt)) {
                    return_home();
                    continue;
                }
                if (const auto k = m.slot_near(c, r, enemy, std::nullopt)) {
                    m.take_flag(j, *k);
                    continue;
                }
            }
            // This timer counts steps whatever their length. From 0 it reaches 1801 after 1801
            // untouched steps, and the next one sends the flag home.
            if (f.timer >= RETURN_TICKS + 1)
                return_home();
            else
                ++f.timer;
        }
    }
}

// Runs in two phases. While a half has status 3 only the fuse advances and the function returns;
// otherwise the halves are taken, followed and re-placed, and then checked for joining.
void step_halves(MpState& m, float dt, Rng& rng) {
    ObjectiveItem& first = m.objectives[HALF_0];
    ObjectiveItem& second = m.objectives[HALF_1];
    const bool armed = (present(first) && first.status == 3) || (present(second) && second.status == 3);
    if (armed) {
        // Stops at the top of its 16 bits instead of wrapping to 0, which would start the fuse
        // over.
        if (m.arm_ticks != 0xFFFF) ++m.arm_ticks;
        // Rebuilt every step so that it follows the marked player, and left empty once that player
        // is no longer present.
        m.armed_pos.reset();
        if (m.marked_slot && *m.marked_slot < SLOT_COUNT && (m.scores[*m.marked_slot].present & 1u) != 0) {
            const Vec3 p = m.scores[*m.marked_slot].pos;
            m.armed_pos = Vec3{p.x, p.y - 1.0f, p.z};
        }
        // A fuse of 0 never goes off here. With a fuse of 300, the 300th step after the joining
        // detonates.
        if (m.fuse != 0 && m.arm_ticks >= m.fuse) m.detonate(rng);
        return;
    }
    for (std::size_t j = 0; j < 2; ++j) {
        ObjectiveItem& h = m.objectives[HALF_0 + j];
        if (!present(h)) continue;
        const float r = radius_term(h.volume);
        if (h.status == 0) {
            if (has_volume(h.volume))
                if (const auto k = m.slot_near(trigger_centre(h), r, 2, std::nullopt)) m.take_half(j, *k);
        } else if (h.status == 1 && h.state == ObjectiveItem::CARRIED) {
            if (h.carrier < SLOT_COUNT && (m.scores[h.carrier].present & 0xFFu) != 0) h.pos = m.scores[h.carrier].pos;
        } else if (h.status == 2) {
            if (has_volume(h.volume))
                if (const auto k = m.slot_near(trigger_centre(h), r, 2, std::nullopt)) {
                    m.take_half(j, *k);
                    continue;
                }
            const std::vector<ObjectivePlacement>& list = m.spots[2 + j];
            if (h.timer > RETURN_TICKS) {
                // With no spots to choose from, the half stays where it lies and can still be
                // picked up.
                if (list.empty()) continue;
                place_at(h, list[pick_among(rng, list.size())]);
                m.push_sound(SOUND_DROP);
                m.push_announcement(TEXT_HALF_REPLACED + static_cast<std::uint32_t>(j), 0, 0);
            } else {
                // Scaled by the step's length, unlike the flags' timer: steps of 1/30 second add 2
                // each.
                h.timer = static_cast<std::uint16_t>(h.timer + tick_count(dt));
            }
        }
    }
    // Checked after the loop, so a half taken in this very step can complete the pair at once.
    const bool both_carried = present(first) && present(second) && first.state == ObjectiveItem::CARRIED &&
                              second.state == ObjectiveItem::CARRIED && first.status == 1 && second.status == 1;
    if (!both_carried) return;
    const std::uint32_t t = m.setup.slots.at(first.carrier).team;
    // Halves held by opposing teams do not join. One player may hold both, and then gets both of
    // the points below.
    if (m.setup.slots.at(second.carrier).team != t) return;
    const std::uint32_t other = t == 0 ? 1 : 0;
    std::array<std::uint64_t, SLOT_COUNT> candidates{};
    std::size_t n = 0;
    for (std::uint64_t k = 0; k < SLOT_COUNT; ++k)
        if (m.scores[k].present != 0 && m.scores[k].dead == 0 && m.setup.slots[k].team == other) candidates[n++] = k;
    // With no living opponent to mark, nothing is drawn from the generator, the halves stay
    // carried and the test repeats next step.
    if (n == 0) return;
    m.marked_slot = candidates[pick_among(rng, n)];
    m.scores[first.carrier].score += 1.0f;
    m.scores[second.carrier].score += 1.0f;
    m.push_sound(SOUND_HALVES_JOINED);
    m.push_announcement(TEXT_HALVES_JOINED, 1, side_name(t));
    first.status = 3;
    second.status = 3;
    m.arm_ticks = 0;
    // Stands in for this step only; from the next one on the position comes from the marked
    // player.
    m.armed_pos = first.pos;
}

void step_carried_item(MpState& m, float dt, Rng& rng) {
    ObjectiveItem& item = m.objectives[CARRIED_ITEM];
    if (!present(item)) return;
    const float r = radius_term(item.volume);
    if (item.status == 0) {
        if (has_volume(item.volume))
            if (const auto k = m.slot_near(trigger_centre(item), r, 2, std::nullopt)) m.take_item(*k);
    } else if (item.status == 1 && item.state == ObjectiveItem::CARRIED) {
        const std::uint64_t k = item.carrier;
        if (k >= SLOT_COUNT || (m.scores[k].present & 0xFFu) == 0) return;
        item.pos = m.scores[k].pos;
        const std::uint32_t b = m.setup.slots[k].team;
        // The carrier must bring the item to its own team's site; a team without one cannot score.
        if (b >= m.sites.size() || !m.sites[b]) return;
        const Vec3 site = *m.sites[b];
        bool scored = false;
        // The two tests measure different points: a site with a volume uses the player's reference
        // point and reach, one without uses the player's bare position and the capture distance.
        if (const TriggerVolume& v = m.site_volumes[b]; has_volume(v)) {
            const std::optional<Vec3> p = m.slot_ref_point(k);
            const Vec3 c{site.x + v.turned.x, site.y + v.turned.y, site.z + v.turned.z};
            scored = p && within_reach(*p, c, radius_term(v));
        } else {
            scored = within_capture(item.pos, site);
        }
        if (!scored) return;
        m.push_sound(SOUND_ROLE_KILL);
        m.push_announcement(TEXT_ITEM_SCORED, 1, side_name(b));
        m.team_scores[b] += 1.0f;
        m.scores[k].score += 1.0f;
        m.scores[k].carry &= static_cast<std::uint16_t>(~CARRY_ITEM);
        item.status = 0;
        item.state = ObjectiveItem::IN_WORLD;
        item.timer = 0;
        // Without spots the item is left where it was scored and keeps its old home.
        if (!m.spots[1].empty()) {
            const ObjectivePlacement& spot = m.spots[1][pick_among(rng, m.spots[1].size())];
            item.pos = spot.position;
            item.home = spot.position;
        }
    } else if (item.status == 2) {
        // Looked at before the timer, so a player who arrives on the step the wait runs out still
        // gets the item.
        if (has_volume(item.volume))
            if (const auto k = m.slot_near(trigger_centre(item), r, 2, std::nullopt)) {
                m.take_item(*k);
                return;
            }
        if (item.timer > RETURN_TICKS) {
            // It stays where it lies.
            item.status = 0;
            item.state = ObjectiveItem::IN_WORLD;
            item.timer = 0;
            m.push_sound(SOUND_DROP);
            m.push_announcement(TEXT_ITEM_RESTS, 0, 0);
        } else {
            item.timer = static_cast<std::uint16_t>(item.timer + tick_count(dt));
        }
    }
}

}  // namespace

void MpState::step_objectives(float dt, const std::array<std::uint8_t, SLOT_COUNT>& hill_flags, Rng& rng) {
    // A match that is off or not running does not advance `tick` either, so the spawn guard and
    // every item timer stand still with it.
    if (setup.enabled == 0 || setup.running == 0) return;
    ++tick;
    const std::uint32_t scenario = setup.scenario;
    // One point takes five seconds of holding: a step of 1/60 second is worth about 0.0033.
    const float hold_points = HOLD_RATE * dt;
    if (scenario == SCENARIO_UPLINKS) step_uplinks(*this, hold_points);
    if (scenario == SCENARIO_TEAM_HILL || scenario == SCENARIO_HILL) step_hill(*this, hill_flags, hold_points);
    if (scenario == SCENARIO_ATTACK_0 || scenario == SCENARIO_ATTACK_1) step_time_out(*this, scenario);
    if (scenario == SCENARIO_TEAM_FLAGS) step_flags(*this);
    if (scenario == SCENARIO_HALVES) step_halves(*this, dt, rng);
    if (scenario == SCENARIO_CARRY) step_carried_item(*this, dt, rng);
}

}  // namespace gw::mp
