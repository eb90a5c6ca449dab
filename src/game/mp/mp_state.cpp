/*
 * Builds the match state, fills it while the level loads, and supplies the spawning, item removal
 * and HUD figures that work on it. The settings go in first; spawn points and placements are then
 * collected, and only afterwards can objectives be set out and bots placed, since both draw from
 * those lists. Spawn choice depends on the positions in the score records, so each slot placed
 * influences the next. Random picks use the generator passed in, which makes the order of the
 * calls part of the result. The HUD and slot-listing functions at the end only read.
 */
#include "game/mp/mp_state.hpp"

#include <algorithm>
#include <bit>

#include <fmt/core.h>

#include "core/console_convert.hpp"
#include "game/objects/inventory.hpp"
#include "game/world/world.hpp"

namespace gw::mp {

const std::array<ScenarioRow, 13> scenario_table = {{
    {0x0300013A, 0x010002DD, 0x010002DE, SCENARIO_NONE, 0},
    {0x03000099, 0x1CB, 0x1CC, SCENARIO_KILLS, 0},
    {0x0300009A, 0x1CD, 0x1CE, SCENARIO_TEAM_KILLS, 0},
    {0x0300009B, 0x1CF, 0x1D0, SCENARIO_TEAM_FLAGS, 0},
    {0x030000A4, 0x1D1, 0x1D2, SCENARIO_UPLINKS, 0x39},
    {0x0300009C, 0x1D3, 0x1D4, SCENARIO_ELIMINATION, 0},
    {0x0300009D, 0x1D7, 0x1D8, SCENARIO_ATTACK_0, 0x3B},
    {0x0300009E, 0x1D9, 0x1DA, SCENARIO_ATTACK_1, 0x3C},
    {0x0300009F, 0x1DB, 0x1DC, SCENARIO_CARRY, 0},
    {0x030000A0, 0x1DD, 0x1DE, SCENARIO_HALVES, 0x3D},
    {0x030000A1, 0x1DF, 0x1E0, SCENARIO_TARGET, 0x38},
    {0x030000A2, 0x1E1, 0x1E2, SCENARIO_HILL, 0},
    {0x030000A3, 0x1E3, 0x1E4, SCENARIO_TEAM_HILL, 0x3A},
}};

// An empty list gives 0 without a draw, and 0 is no valid index there, so callers test for an
// empty list before they index with the result.
std::uint32_t pick_among(Rng& rng, std::uint64_t n) {
    if (n == 0) return 0;
    return rng.below_int(static_cast<std::uint32_t>(n));
}

// Turns the offset about z, then y, then x. With all sines 0 and cosines 1 the offset comes back
// unchanged.
Vec3 turned_offset(Vec3 angles, Vec3 offset) {
    const SineCosine a = console_sin_cos(angles.x), b = console_sin_cos(angles.y), c = console_sin_cos(angles.z);
    const float sx = a.sin, sy = b.sin, sz = c.sin, cx = a.cos, cy = b.cos, cz = c.cos;
    const float w1 = offset.x, w2 = offset.y, w3 = offset.z;
    // The grouping is the console's; peers must agree on every bit.
    const float x = sy * w3 + (cy * cz * w1 - sz * cy * w2);
    const float y = (cx * cz - sx * sy * sz) * w2 + (cx * sz + sx * sy * cz) * w1 - sx * cy * w3;
    const float z = cx * cy * w3 + ((cx * sy * sz + cz * sx) * w2 + (sx * sz - cx * sy * cz) * w1);
    return {x, y, z};
}

// Derives everything the rest of the match relies on from the settings and leaves the clock
// stopped; reset_clock starts it.
MpState MpState::create(MatchStart settings) {
    settings.running = 0;
    settings.active = 0;
    settings.running_word = 0;
    // Two high bits of the scenario word carry the flags: 0x20000100 has only team play,
    // 0x40000800 only objective scoring, and 0x60000008 both.
    settings.team_play = (settings.scenario >> 29) & 1u;
    settings.objective_scoring = (settings.scenario >> 30) & 1u;
    // Level load always places a human in slot 0 and there are 16 slots.
    settings.humans = std::clamp<std::uint32_t>(settings.humans, 1, SLOT_COUNT);

    MpState s;
    const bool item_round = settings.scenario == SCENARIO_ATTACK_0 || settings.scenario == SCENARIO_ATTACK_1;
    // A negative duration becomes 60 in the two attack scenarios and stays negative in the others.
    // This must be worked out before the settings are moved away below.
    s.time_limit = item_round && settings.duration < 0 ? 60.0f : static_cast<float>(settings.duration);
    s.spawns.assign(SPAWN_COUNT, SpawnPoint{});
    s.setup = std::move(settings);
    // Items start out absent, so hits and removals pass them by until init_objectives sets them
    // out.
    for (ObjectiveItem& o : s.objectives) o.state = ObjectiveItem::ABSENT;
    for (ScoreRecord& r : s.scores) {
        // -1 stands for no killer; 0 would name slot 0.
        r.last_killer = -1;
        r.last_attacker = -2;
    }
    return s;
}

// Starts the clock only for an enabled match; a disabled one is left with running and active both
// 0.
void MpState::reset_clock() {
    setup.running = 0;
    setup.active = setup.enabled;
    if (setup.active == 0) return;
    const std::uint32_t humans = setup.humans;
    // Bots fill only the slots the humans leave: 4 humans and 20 bots make 16. The test on humans
    // keeps the unsigned subtraction from wrapping round.
    setup.player_total = humans + (humans > SLOT_COUNT ? 0 : std::min<std::uint32_t>(setup.bots, SLOT_COUNT - humans));
    setup.running = 1;
    for (ScoreRecord& r : scores) r.spawn_tick = tick;
}

namespace {

// Keeps a list at its limit by dropping the oldest entry, so the newest one always gets in.
template <class T>
void push_newest(std::vector<T>& list, T value) {
    if (list.size() >= MpState::QUEUE_LIMIT) list.erase(list.begin());
    list.push_back(std::move(value));
}

// The target scenario counts as sided even without team play, because its roles are held as team
// words.
bool sided(const MatchStart& setup) { return setup.team_play != 0 || setup.scenario == SCENARIO_TARGET; }

struct SpawnRange {
    std::size_t first, end;
};

// Divides the 64 spawn places: side 0 has 0 to 31 and side 1 has 32 to 63, while a match without
// sides shares them all. add_spawn_point and choose_spawn must both use this, or points would be
// looked for where they were not stored.
SpawnRange spawn_range(const MatchStart& setup, std::uint32_t side) {
    if (!sided(setup)) return {0, 64};
    return side == 0 ? SpawnRange{0, 32} : SpawnRange{32, 64};
}

// Makes a fresh item at its home. Attacker and holder must be -1, since 0 is a real slot and
// hit_objective credits any attacker from 0 up.
ObjectiveItem item_at(const ObjectivePlacement& p) {
    ObjectiveItem o;
    o.state = ObjectiveItem::IN_WORLD;
    o.volume = p.volume;
    o.pos = o.home = p.position;
    o.attacker = -1;
    o.holder = -1;
    return o;
}

ObjectiveItem flag_at(const ObjectivePlacement& p) {
    ObjectiveItem o = item_at(p);
    o.side = static_cast<std::uint16_t>(p.properties[1]);
    return o;
}

// The destructible item at one of its spots, whole again, when the
// scenario has one.
void place_target_item(MpState& m, Rng& rng) {
    const std::uint32_t scenario = m.setup.scenario;
    if (scenario != SCENARIO_ATTACK_0 && scenario != SCENARIO_ATTACK_1) return;
    // Lists 0 and 4 are the ones add_placement fills from types 3 and 8.
    const std::vector<ObjectivePlacement>& list = m.spots[scenario == SCENARIO_ATTACK_0 ? 0 : 4];
    // Without a spot the item keeps whatever state it had, which after new_round is absent.
    if (list.empty()) return;
    ObjectiveItem& item = m.objectives[TARGET_ITEM];
    item = item_at(list[pick_among(rng, list.size())]);
    // This is the health that hit_objective wears down; the side set next is the defending one.
    item.status = 2000;
    item.side = scenario == SCENARIO_ATTACK_0 ? 0 : 1;
}

}  // namespace

void MpState::push_sound(std::uint32_t id) { push_newest(sounds, id); }

void MpState::push_announcement(std::uint32_t text, std::uint32_t has_argument, std::uint32_t argument) {
    push_newest(announcements, Announcement{text, has_argument, argument});
}

// Stores the point in the first free place of its side's range. When the range is full the point
// is dropped and neither counter moves.
void MpState::add_spawn_point(Vec3 position, Vec3 angles, std::uint16_t side, const world::World& world) {
    // Sides past 1 have no counter; they are ignored like side 2.
    if (side >= 2 || setup.enabled == 0) return;
    const SpawnRange range = spawn_range(setup, side);
    for (std::size_t i = range.first; i < range.end && i < spawns.size(); ++i) {
        SpawnPoint& point = spawns[i];
        if (point.in_use != 0) continue;
        const Vec3 below{position.x, position.y - 3.0f, position.z};
        const world::RayCast cast = world.cast_ray(position, below, true, false, false);
        // The hit is a fraction of the 3-unit ray. From a height of 10, a hit at 0.5 puts the
        // floor at 8.5 and the point at 10.1; without a hit the starting height itself is taken as
        // the floor.
        const float floor = cast.nearest ? position.y - 3.0f * *cast.nearest : position.y;
        point = SpawnPoint{};
        point.pos = {position.x, floor + 1.6f, position.z};
        point.angles = angles;
        point.in_use = 1;
        ++spawn_counts[side];
        ++spawn_total;
        return;
    }
}

// Keeps only what the running scenario uses. Placements that are all set out go to `placements`,
// while alternatives from which one is drawn later go to the `spots` lists.
void MpState::add_placement(Vec3 position, Vec3 angles, std::uint32_t type,
                            const std::array<std::uint32_t, 7>& properties, std::uint32_t entity_id,
                            const std::optional<LevelVolume>& volume) {
    if (setup.enabled == 0 || type > 9) return;
    ObjectivePlacement p;
    if (volume) {
        p.volume.present = 1;
        p.volume.offset = {volume->box[0], volume->box[1], volume->box[2]};
        p.volume.head = *volume;
        // The volume's centre is turned once here, so later users such as hit_objective only add
        // it to the position.
        p.volume.turned = turned_offset(angles, p.volume.offset);
    }
    p.angles = angles;
    p.position = position;
    p.properties = properties;
    p.entity_id = entity_id;

    const std::uint32_t scenario = setup.scenario;
    auto spot = [&](std::size_t list, std::uint32_t wanted) {
        // A full list ignores further spots, which are then never drawn.
        if (scenario == wanted && spots[list].size() < LIST_LIMIT) spots[list].push_back(p);
    };
    switch (type) {
        case 0:
        case 1:
            if (scenario == SCENARIO_TEAM_FLAGS) placements.push_back(p);
            break;
        case 2:
            if (scenario == SCENARIO_UPLINKS && placements.size() < LIST_LIMIT) placements.push_back(p);
            break;
        case 3: spot(0, SCENARIO_ATTACK_0); break;
        case 4:
            if (scenario == SCENARIO_CARRY) placements.push_back(p);
            break;
        case 5: spot(1, SCENARIO_CARRY); break;
        case 6: spot(2, SCENARIO_HALVES); break;
        case 7: spot(3, SCENARIO_HALVES); break;
        case 8: spot(4, SCENARIO_ATTACK_1); break;
        // Only type 9 arrives here, as higher types were turned away at the top.
        default:
            if (scenario == SCENARIO_HILL || scenario == SCENARIO_TEAM_HILL) placements.push_back(p);
            break;
    }
}

// Turns the collected placements into live items, so it has to run after the level's placements
// are in. Where two placements claim the same flag, base, site or hill, the later one wins.
void MpState::init_objectives(Rng& rng) {
    const std::uint32_t scenario = setup.scenario;
    for (const ObjectivePlacement& p : placements) {
        // Only the low bit is used, so whatever the property holds, the index stays within the two
        // entries.
        const std::size_t s = p.properties[1] & 1u;
        switch (p.properties[0]) {
            case 0:
                if (scenario == SCENARIO_TEAM_FLAGS) objectives[s] = flag_at(p);
                break;
            case 1:
                if (scenario == SCENARIO_TEAM_FLAGS) {
                    bases[s] = p.position;
                    base_volumes[s] = p.volume;
                }
                break;
            case 2:
                if (scenario == SCENARIO_UPLINKS && uplinks.size() < LIST_LIMIT) {
                    ObjectiveItem uplink = flag_at(p);
                    uplink.status = 2;
                    uplinks.push_back(uplink);
                }
                break;
            case 4:
                if (scenario == SCENARIO_CARRY) {
                    sites[s] = p.position;
                    site_volumes[s] = p.volume;
                }
                break;
            case 9:
                if (scenario == SCENARIO_HILL || scenario == SCENARIO_TEAM_HILL) objectives[HILL] = flag_at(p);
                break;
            default: break;
        }
    }

    // The list must not be empty: pick_among would return 0 and the index would reach past the
    // end.
    auto picked = [&](const std::vector<ObjectivePlacement>& list) {
        return item_at(list[pick_among(rng, list.size())]);
    };
    place_target_item(*this, rng);
    if (scenario == SCENARIO_CARRY && !spots[1].empty()) objectives[CARRIED_ITEM] = picked(spots[1]);
    if (scenario == SCENARIO_HALVES) {
        if (!spots[2].empty()) objectives[HALF_0] = picked(spots[2]);
        if (!spots[3].empty()) {
            objectives[HALF_1] = picked(spots[3]);
            // Set on the second half alone, which tells the two apart; on the destructible item
            // the same field means already destroyed.
            objectives[HALF_1].flag2 = 1;
        }
    }
}

// Rates each point in use by the squared distance to the nearest other present slot, then lets the
// spawn rule choose. Only rule 2 draws from the generator.
std::uint32_t MpState::choose_spawn(std::uint16_t side, std::uint64_t slot, Rng& rng) const {
    if (side == 2) return 0;
    const SpawnRange range = spawn_range(setup, side);
    struct Candidate {
        std::uint32_t point;
        float d;
    };
    std::vector<Candidate> candidates;
    candidates.reserve(SPAWN_COUNT);
    for (std::size_t i = range.first; i < range.end && i < spawns.size(); ++i) {
        const SpawnPoint& point = spawns[i];
        if (point.in_use == 0) continue;
        // The starting value is also a ceiling: points more than about 100 units from everyone
        // rate the same, as do all points when nobody else is present.
        float d = 9999.0f;
        for (std::size_t k = 0; k < SLOT_COUNT && d > 0.0f; ++k) {
            if (k == slot || (scores[k].present & 0xFFu) == 0) continue;
            const float dx = point.pos.x - scores[k].pos.x, dy = point.pos.y - scores[k].pos.y,
                        dz = point.pos.z - scores[k].pos.z;
            const float dist = dz * dz + (dy * dy + dx * dx);
            if (dist < d) d = dist;
        }
        // The distance is squared, so this bars points within about 1.4 units of another slot.
        if (d > 2.0f) candidates.push_back({static_cast<std::uint32_t>(i), d});
    }
    // The first place of the side's range is returned even if no point was ever stored there.
    const std::uint32_t fallback = static_cast<std::uint32_t>(range.first);
    if (candidates.empty()) return fallback;
    switch (setup.spawn_rule) {
        case 0:
        case 1: {
            // Rule 0 takes the point closest to another slot and rule 1 the farthest. With nearest
            // slots at 3 and 10 units the ratings are 9 and 100, so rule 0 takes the first and
            // rule 1 the second. Ties go to the lower index because the comparison is strict.
            const bool farthest = setup.spawn_rule == 1;
            const Candidate* best = &candidates.front();
            for (const Candidate& c : candidates)
                if (farthest ? c.d > best->d : c.d < best->d) best = &c;
            return best->point;
        }
        case 2: return candidates[pick_among(rng, candidates.size())].point;
        default: return fallback;
    }
}

// Gives the chosen point and the starting health, or nothing when the match is off, the phase is
// not 0 or the slot has used up its deaths.
std::optional<std::pair<std::uint32_t, float>> MpState::spawn_slot(std::uint64_t slot, Rng& rng) {
    if (setup.enabled == 0 || phase != 0) return std::nullopt;
    ScoreRecord& record = scores.at(slot);
    // Both are signed: a limit of -1 keeps out every slot that comes back from a death.
    if (setup.scenario == SCENARIO_ELIMINATION && record.deaths >= setup.score_limit) return std::nullopt;
    const MatchSlot& match_slot = setup.slots.at(slot);
    const std::uint32_t point = choose_spawn(static_cast<std::uint16_t>(match_slot.team & 0xFFFFu), slot, rng);
    record.present = 1;
    // The position is recorded at once so that the next choose_spawn keeps its distance from this
    // slot.
    record.pos = spawns.at(point).pos;
    record.spawn_kills = 0;
    record.last_attacker = -2;
    record.carry = 0;
    record.dead = 0;
    record.spawn_tick = tick;
    // The bonus comes on top of 100, so a bonus of 25 starts the slot at 125.
    return std::pair{point, static_cast<float>(match_slot.health_bonus) + 100.0f};
}

// Places bots in the slots after the humans, with the same cap as reset_clock so that the player
// total agrees. Spawn points must be loaded beforehand.
void MpState::setup_slots(Rng& rng) {
    const std::uint32_t humans = setup.humans;
    const std::uint32_t n = humans > SLOT_COUNT ? 0 : std::min<std::uint32_t>(setup.bots, SLOT_COUNT - humans);
    if (n == 0) return;
    std::vector<std::uint32_t> kinds;
    kinds.reserve(n);
    const std::size_t first_bot = bots.size();
    for (std::uint32_t j = 0; j < n; ++j) {
        // Bots beyond the given profiles take the four built-in ones in turn: with no profiles
        // given, j = 5 uses number 1.
        const BotProfile& profile = j < setup.bot_profiles.size() ? setup.bot_profiles[j] : BUILT_IN_PROFILES[j % 4];
        const std::uint32_t slot = humans + j;
        MatchSlot& match_slot = setup.slots[slot];
        // Team play keeps the side from the settings, reduced to 0 or 1; otherwise the profile
        // decides.
        const std::uint32_t side = setup.team_play != 0 ? (match_slot.team != 0 ? 1u : 0u) : profile.side();
        match_slot.team = side;
        match_slot.character = profile.character();

        const std::uint32_t point = choose_spawn(static_cast<std::uint16_t>(side), slot, rng);
        const SpawnPoint& spawn = spawns.at(point);
        const float health = profile.health() != 0 ? static_cast<float>(profile.health()) : 100.0f;
        // The kind comes from the heading of the point two places on, as the
        // console reads it.
        const std::uint32_t kind =
            point + 2 < spawns.size() ? std::bit_cast<std::uint32_t>(spawns[point + 2].angles.y) : 0;
        kinds.push_back(kind);

        // Each bot is built from its own generator with a fixed start, so its creation takes no
        // draws from the match's generator.
        Rng scratch;
        scratch.a = 0x06595ADB;
        scratch.b = 0x208A5DE8;
        MpBot bot = MpBot::create(profile, slot, spawn.pos, spawn.angles.y, kind, scratch);
        apply_forced_weapon(bot);
        bot.list_position = static_cast<std::uint16_t>(bots.size());
        bot.health = health;
        // The spawn health is the bot's ceiling: a respawn and a health pick-up
        // go back to it, and nothing else sets it.
        bot.max_health = health;

        ScoreRecord& record = scores[slot];
        record.present = 1;
        // Recorded before the next pass of the loop, so the following bot's spawn choice takes
        // this one into account.
        record.pos = spawn.pos;
        bots.push_back(std::move(bot));
    }
    // The aim values are drawn in a second pass, after all the spawn picks; merging the loops
    // would change the order of draws and so the results. first_bot skips bots that were in the
    // list before.
    for (std::size_t j = 0; j < kinds.size(); ++j) {
        MpBot& bot = bots[first_bot + j];
        bot.ranges = bot_aim_params(rng, kinds[j]);
        bot.ranges_copy = bot.ranges;
    }
}

void MpState::apply_forced_weapon(MpBot& bot) const {
    if (!forced_weapon || forced_weapon->weapon == 0) return;
    bot.weapon = forced_weapon->weapon;
    // A clip of 0 or less is raised to 1, so a forced weapon starts with at least one round.
    bot.clip = std::max<std::int16_t>(forced_weapon->clip, 1);
}

// Takes one item out of the level and reports whether it was there. Bits 12 to 15 of the handle
// give the class and the remaining bits the index: 0x2001 is class 0x2000, index 1, the base of
// side 1. A class that does not belong to the running scenario does nothing.
bool MpState::remove_item(std::uint64_t handle) {
    const std::uint64_t cls = handle & 0xF000;
    const std::uint64_t c = handle & ~std::uint64_t{0xF000};
    auto take = [](ObjectiveItem& o) {
        // An item already absent reports false, so it is not listed a second time.
        if (o.state == ObjectiveItem::ABSENT) return false;
        o.state = ObjectiveItem::ABSENT;
        o.carrier = 0;
        return true;
    };
    auto clear = [](std::optional<Vec3>& place, TriggerVolume& volume) {
        if (!place) return false;
        place.reset();
        volume.present = 0;
        return true;
    };
    bool applied = false;
    switch (setup.scenario) {
        case SCENARIO_TEAM_FLAGS:
            if (cls == 0x1000 && c < 2) applied = take(objectives[c]);
            if (cls == 0x2000 && c < 2) applied = clear(bases[c], base_volumes[c]);
            break;
        case SCENARIO_ATTACK_0:
        case SCENARIO_ATTACK_1:
            if (cls == 0x5000) applied = take(objectives[TARGET_ITEM]);
            break;
        case SCENARIO_CARRY:
            if (cls == 0x7000) applied = take(objectives[CARRIED_ITEM]);
            if (cls == 0x8000 && c < 2) applied = clear(sites[c], site_volumes[c]);
            break;
        case SCENARIO_HALVES:
            if (cls == 0x6000 && c < 2) applied = take(objectives[HALF_0 + c]);
            break;
        case SCENARIO_HILL:
        case SCENARIO_TEAM_HILL:
            if (cls == 0x4000) applied = take(objectives[HILL]);
            break;
        case SCENARIO_UPLINKS:
            // An uplink leaves the level with its volume: no rule reaches it.
            if (cls == 0x3000 && c < uplinks.size()) {
                // The entry itself stays in the list, which keeps the indices in the other uplink
                // handles valid.
                uplinks[c].volume.present = 0;
                applied = true;
            }
            break;
        default: break;
    }
    if (applied) removed_items.push_back(handle);
    return applied;
}

// Clears the level for another round but keeps kills, deaths and scores. It does not touch the
// phase.
void MpState::new_round(Rng& rng) {
    clock = 0.0f;
    restart_timer = 0.0f;
    banner.shown = 0;
    pending_blasts.clear();
    // Only items still in the level are taken out; each taken one is listed.
    const std::uint32_t scenario = setup.scenario;
    switch (scenario) {
        case SCENARIO_TEAM_FLAGS:
            for (const std::uint64_t handle : {0x1000, 0x1001, 0x2000, 0x2001}) remove_item(handle);
            break;
        case SCENARIO_TEAM_HILL:
        case SCENARIO_HILL: remove_item(0x4000); break;
        case SCENARIO_ATTACK_0:
        case SCENARIO_ATTACK_1: remove_item(0x5000); break;
        case SCENARIO_HALVES:
            remove_item(0x6000);
            remove_item(0x6001);
            break;
        case SCENARIO_CARRY:
            for (const std::uint64_t handle : {0x7000, 0x8000, 0x8001}) remove_item(handle);
            break;
        default: break;
    }
    // Only the uplink scenario fills this list, so the loop does nothing in the others.
    for (std::uint64_t i = 0; i < uplinks.size(); ++i) remove_item(0x3000 + i);
    // Has to follow the removal above, which would otherwise take out the fresh item.
    place_target_item(*this, rng);
    for (ScoreRecord& r : scores) {
        r.last_killer = -1;
        r.last_attacker = -1;
    }
}

// Lays out the icons and the text beside them so that their lines match. The local player's two
// figures always form the last two lines, and what stands above them depends on the scenario and
// on team play.
HudFigures hud_game_figures(const MpFiguresView& view, std::uint32_t team_game, std::uint32_t status,
                            std::uint32_t own_team) {
    constexpr std::uint32_t GREY = 0x7F7F7FFF;
    HudFigures f;
    const bool three = team_game != 0 || status != 0 || view.scenario == SCENARIO_TARGET;
    if (three) {
        f.icons.push_back({3, 0x3000188, 16.0f, 16.0f, GREY, 30, 1});
        f.icons.push_back({4, 0x3000187, 16.0f, 34.0f, GREY, 30, 1});
        f.icons.push_back({5, 0x3000186, 16.0f, 52.0f, GREY, 30, 1});
    } else {
        f.icons.push_back({4, 0x3000187, 16.0f, 17.0f, GREY, 30, 1});
        f.icons.push_back({5, 0x3000186, 16.0f, 35.0f, GREY, 30, 1});
    }

    // Stays null when the local player is not among the players; both figures are then shown as 0.
    const MpPlayerFigures* own = nullptr;
    for (const MpPlayerFigures& p : view.players)
        if (p.player == view.local_player) {
            own = &p;
            break;
        }
    const std::int32_t t = own ? own->first : 0, u = own ? own->second : 0;
    std::string figures = fmt::format("{}\n{}", t, u);
    // With figures 5 and 2 the text is "5\n2". A value of 12 makes it "12\n5\n2"; without a value
    // or teams an empty first line holds the place.
    if ((view.scenario == SCENARIO_TARGET || view.scenario == 0x40000800) && own)
        figures = fmt::format("{}\n{}", saturate_i32(own->value), figures);
    else if (team_game == 0)
        figures = "\n" + figures;
    // The player's own side comes first: team 1 with scores of 4 and 7 reads "7 - 4".
    const std::size_t team = own_team == 0 ? 0 : 1;
    if (team_game == 0) {
        f.text = std::move(figures);
        f.text_colour = 0x000000FF;
    } else {
        f.text = fmt::format("{} - {}\n{}", saturate_i32(view.team_scores[team]),
                             saturate_i32(view.team_scores[1 - team]), figures);
        f.text_colour = own_team != 0 ? 0x0000FFFF : 0xFF0000FF;
    }

    auto objective = [&](std::uint64_t slot, std::uint32_t sprite, float x, float y, std::uint32_t colour) {
        f.icons.push_back({slot, sprite, x, y, colour, 30, 0});
    };
    const std::array<std::uint8_t, 4>& b = view.objective_bytes;
    switch (view.scenario) {
        case SCENARIO_TARGET:
            if (view.flags[0].flag == 1 && view.flags[0].holder == view.local_player)
                objective(1, 0x3000180, 16.0f, 384.0f, GREY);
            if (view.flags[1].flag == 1 && view.flags[1].holder == view.local_player)
                objective(2, 0x3000189, 16.0f, 368.0f, GREY);
            break;
        case SCENARIO_TEAM_FLAGS: {
            // Looks at the other side's entry: a player of team 1 checks holder 0, and any other
            // player checks holder 1.
            const ObjectiveHolder& h = view.holders[own_team == 1 ? 0 : 1];
            if (h.held != 0 && h.holder == view.local_player)
                objective(1, 0x3000182, 16.0f, 376.0f, own_team == 1 ? 0xFF0000FF : 0x0040FFFF);
            break;
        }
        case 0x20000100:
            if (b[3] != 0) objective(1, 0x300018A, 16.0f, 376.0f, GREY);
            break;
        case 0x20000200:
            if (b[0] != 0) {
                objective(1, 0x300018B, 16.0f, 376.0f, GREY);
                if (b[1] != 0) objective(2, 0x300018C, 16.0f, 376.0f, GREY);
            } else if (b[1] == 1) {
                objective(2, 0x300018C, 16.0f, 376.0f, GREY);
            }
            break;
        case 0x60000008: {
            // Icon slots 3 to 5 belong to the figures above, so the third point goes to slot 6.
            constexpr std::uint64_t SLOTS[3] = {1, 2, 6};
            for (std::uint64_t l = 0; l < 3; ++l) {
                // Grey remains for a point that is not in the view as well as for one held by
                // neither side.
                std::uint32_t colour = GREY;
                for (const ObjectivePointView& p : view.points)
                    if (p.index == l) {
                        colour = p.state == 1 ? 0x2D61D2FF : p.state == 0 ? 0xD22D35FF : GREY;
                        break;
                    }
                objective(SLOTS[l], 0x3000185, 16.0f + 16.0f * static_cast<float>(l), 352.0f, colour);
            }
            break;
        }
        default: break;
    }
    f.text_y = three ? 30.0f : 13.0f;
    return f;
}

// Lists present slots from first up to but not including end, in ascending order and with dead
// ones included. Team 2 matches every team, and an empty excluded leaves nobody out.
std::vector<std::uint64_t> collect_team_slots(const MpState& mp, std::size_t first, std::size_t end, std::uint32_t team,
                                              std::optional<std::uint64_t> excluded) {
    std::vector<std::uint64_t> out;
    for (std::size_t s = first; s < end && s < mp.scores.size(); ++s) {
        const std::uint32_t slot_team = mp.setup.slots[s].team;
        if (mp.scores[s].present != 0 && (team == 2 || slot_team == team) && excluded != s) out.push_back(s);
    }
    return out;
}

// Differs from collect_team_slots in leaving out the dead and in giving team 2 no special meaning.
std::vector<std::uint64_t> collect_active_team_slots(const MpState& mp, std::size_t first, std::size_t end,
                                                     std::uint32_t team) {
    std::vector<std::uint64_t> out;
    for (std::size_t s = first; s < end && s < mp.scores.size(); ++s) {
        const ScoreRecord& record = mp.scores[s];
        if (record.present != 0 && record.dead == 0 && mp.setup.slots[s].team == team) out.push_back(s);
    }
    return out;
}

MpState::MpState() = default;
MpState::MpState(const MpState&) = default;
MpState& MpState::operator=(const MpState&) = default;
MpState::MpState(MpState&&) noexcept = default;
MpState& MpState::operator=(MpState&&) noexcept = default;
MpState::~MpState() = default;

std::uint32_t MpState::count_owned_weapons(const objects::Inventory& set) {
    return static_cast<std::uint32_t>(std::ranges::count_if(set.held, [](std::uint8_t h) { return h != 0; }));
}

// Counts held weapons from 0 and gives the index of the i-th: with held values 0, 1, 0, 1 an i of
// 1 gives weapon 3. An i at or above count_owned_weapons gives nothing.
std::optional<OwnedWeapon> MpState::owned_weapon_at(const objects::Inventory& set, std::uint32_t i) {
    std::uint32_t seen = 0;
    for (std::size_t weapon = 0; weapon < set.held.size(); ++weapon) {
        if (set.held[weapon] == 0) continue;
        if (seen++ == i) return OwnedWeapon{0, static_cast<std::uint32_t>(weapon)};
    }
    return std::nullopt;
}

}  // namespace gw::mp
