// Every scenario code played for ten minutes of ticks with four scripted
// slots: they walk between the scenario's items and their bases or sites,
// die now and then and come back, and one joins late. Every tick the phase
// may only move along its legal steps and the lists and figures stay sound;
// every 600 ticks the whole match state and the generator go into a hash
// frozen per scenario, which must come out the same in every build.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/console_math.hpp"
#include "game/mp/mp_state.hpp"
#include "support/game/mp/match_kit.hpp"
#include "support/game/mp/mp_state_hash.hpp"
#include "support/game/mp/scripted_slots.hpp"

namespace gw::mp {
namespace {

using test::ScriptedSlots;

constexpr std::uint32_t TICKS = 36000;
constexpr std::uint32_t HASH_EVERY = 600;
constexpr std::uint32_t SLOTS = 4;
constexpr std::uint32_t LATE_JOIN = 600;
constexpr std::uint32_t KILL_EVERY = 370;
constexpr float STEP = 0.2f;  // metres a slot walks per tick along each axis
constexpr float FEET = 1.6f;  // a spawned slot's height above the floor

// Every item type of every scenario: each scenario's set-up keeps its own.
test::Arena scenario_arena() {
    test::Arena arena;
    for (std::uint16_t side = 0; side < 2; ++side)
        for (int i = 0; i < 6; ++i) {
            const float x =
                side == 0 ? -40.0f - static_cast<float>(i % 2) * 4.0f : 40.0f + static_cast<float>(i % 2) * 4.0f;
            arena.spawn({x, 3.0f, static_cast<float>(i / 2) * 10.0f - 10.0f}, side == 0 ? 1.5f : -1.5f, side);
        }
    std::uint32_t entity = 0x200;
    auto item = [&](Vec3 pos, std::uint32_t type, std::uint32_t side, std::optional<LevelVolume> volume,
                    Vec3 angles = {}) {
        arena.item({pos, angles, type, side, volume, entity++});
    };
    const LevelVolume small = test::box_volume({0.0f, 0.5f, 0.0f}, {1.0f, 2.0f, 1.0f});
    const LevelVolume offset = test::box_volume({0.5f, 0.25f, -0.5f}, {1.5f, 2.0f, 1.0f});
    item({-30.0f, 0.0f, 0.0f}, 0, 0, small);
    item({30.0f, 0.0f, 0.0f}, 0, 1, offset, {0.0f, 0.7f, 0.0f});
    item({-34.0f, 0.0f, 6.0f}, 1, 0, small);
    item({34.0f, 0.0f, 6.0f}, 1, 1, std::nullopt);
    item({-10.0f, 0.0f, -15.0f}, 2, 0, small);
    item({0.0f, 0.0f, 15.0f}, 2, 0, offset, {0.2f, -1.1f, 0.1f});
    item({12.0f, 0.0f, -5.0f}, 2, 0, small);
    for (int i = 0; i < 3; ++i) {
        const float f = static_cast<float>(i);
        item({-12.0f + 12.0f * f, 0.0f, -25.0f}, 3, 0, small);
        item({-12.0f + 12.0f * f, 0.0f, 25.0f}, 8, 0, small);
        item({-6.0f + 6.0f * f, 0.0f, -12.0f}, 5, 0, i == 1 ? offset : small, {0.0f, 0.4f * f, 0.0f});
        item({-20.0f + 4.0f * f, 0.0f, -20.0f + 8.0f * f}, 6, 0, small);
        item({20.0f - 4.0f * f, 0.0f, 20.0f - 8.0f * f}, 7, 0, offset, {0.0f, -0.5f * f, 0.0f});
    }
    item({-36.0f, 0.0f, -8.0f}, 4, 0, small);
    item({36.0f, 0.0f, -8.0f}, 4, 1, std::nullopt);
    item({0.0f, 0.0f, 0.0f}, 9, 0, test::box_volume({-4.0f, -1.0f, -4.0f}, {4.0f, 3.0f, 4.0f}));
    return arena;
}

struct ScenarioSetting {
    std::int32_t score_limit;
    std::int32_t duration;
    bool bots;  // slots 2 and 3 are bots, slot 1 the late joiner; else slot 3 joins late
};

// By row of the scenario table: limits that end most matches within the run,
// by time, by score or by elimination.
constexpr std::array<ScenarioSetting, 13> SETTINGS = {{
    {10, 300, false},  // none: ends by time
    {12, 600, true},   // kills
    {25, 600, false},  // team kills
    {45, 600, true},   // flags
    {-1, 480, false},  // uplinks: only by time
    {3, 600, true},    // elimination
    {4, 60, false},    // destructible item, side 0 defends
    {4, 60, true},     // destructible item, side 1 defends
    {60, 600, false},  // carried item
    {10, 500, true},   // halves
    {10, 600, true},   // target
    {30, 600, true},   // hill
    {40, 600, false},  // team hill
}};

// The hash of each match, by row of the scenario table.
const std::array<std::uint64_t, 13> GOLDEN = {{
    0x238E258F3CB469ABu,  // none
    0xA9EDBBB5D97DBC16u,  // kills
    0xB828723AAD475C49u,  // team kills
    0xD12F7F8105636683u,  // flags
    0x5473491F0C59BEA9u,  // uplinks
    0x9DDA6C17F794FA2Bu,  // elimination
    0x70E276702CF8A64Fu,  // destructible item, side 0 defends
    0x092DFCB0FBDA97C9u,  // destructible item, side 1 defends
    0x183EF734B93E15CEu,  // carried item
    0x482F74B36DA4F231u,  // halves
    0x88EF3295E90CCEAFu,  // target
    0x72425B460C92CBE0u,  // hill
    0x0F3B26933147D8D4u,  // team hill
}};

// Where the slots walk to, from the state of the match.
class Walker {
public:
    Walker(std::uint32_t code, std::uint32_t humans) : code_(code), humans_(humans) {}

    void operator()(ScriptedSlots& d, std::uint32_t tick) const {
        const MpState& s = d.state();
        if (tick == 0)
            for (std::uint64_t k = 0; k < humans_; ++k)
                if (k != humans_ - 1) d.at(0).spawn(k);
        if (tick == LATE_JOIN) d.at(tick).spawn(humans_ - 1);
        if (tick % KILL_EVERY == 200) kill(d, tick);
        for (std::uint64_t k = 0; k < SLOTS; ++k) {
            const ScoreRecord& r = s.scores[k];
            if (r.present == 0 || r.dead != 0) continue;
            const Vec3 goal = target(s, k, tick);
            d.at(tick).place(k, {toward(r.pos.x, goal.x), toward(r.pos.y, goal.y), toward(r.pos.z, goal.z)});
        }
    }

private:
    static float toward(float from, float to) { return std::clamp(to - from, -STEP, STEP) + from; }
    static Vec3 shifted(Vec3 p, float dx, float dy, float dz) { return {p.x + dx, p.y + dy, p.z + dz}; }

    std::uint32_t side(const MpState& s, std::uint64_t k) const { return s.setup.slots[k].team & 1u; }
    static bool alive(const MpState& s, std::uint64_t k) { return s.scores[k].present != 0 && s.scores[k].dead == 0; }
    // A slot's feet (a bot's eye) above its reference point.
    float lift(std::uint64_t k) const { return 0.1267f + (k >= humans_ ? 0.7f : 0.0f); }
    // Where `k` stands for its reference point to meet the item's trigger centre.
    Vec3 touch(const ObjectiveItem& item, std::uint64_t k) const {
        return {item.pos.x + item.volume.turned.x, item.pos.y + item.volume.turned.y + lift(k),
                item.pos.z + item.volume.turned.z};
    }
    static Vec3 wander(std::uint64_t k, std::uint32_t tick) {
        constexpr std::array<Vec3, 6> POINTS = {{{-20.0f, FEET, -18.0f},
                                                 {16.0f, FEET, -16.0f},
                                                 {2.0f, FEET, 3.0f},
                                                 {-14.0f, FEET, 12.0f},
                                                 {14.0f, FEET, 9.0f},
                                                 {-2.0f, FEET, -6.0f}}};
        return POINTS[(tick / 420 + k * 2) % POINTS.size()];
    }
    static bool loose(const ObjectiveItem& item) {
        return item.state != ObjectiveItem::ABSENT && (item.status == 0 || item.status == 2);
    }

    Vec3 target(const MpState& s, std::uint64_t k, std::uint32_t tick) const {
        const std::uint32_t own = side(s, k);
        const ScoreRecord& r = s.scores[k];
        switch (code_) {
            case SCENARIO_TEAM_FLAGS: {
                if ((r.carry & 1u) != 0 && s.bases[own]) return shifted(*s.bases[own], 0.0f, 1.0f, 0.0f);
                const ObjectiveItem& mine = s.objectives[own];
                if (k >= 2 && mine.state != ObjectiveItem::ABSENT && mine.status == 2) return touch(mine, k);
                const ObjectiveItem& theirs = s.objectives[own ^ 1u];
                if (loose(theirs)) return touch(theirs, k);
                return s.bases[own] ? shifted(*s.bases[own], 2.0f, FEET, 2.0f) : wander(k, tick);
            }
            case SCENARIO_UPLINKS:
                if (s.uplinks.empty()) break;
                return touch(s.uplinks[(tick / 300 + k) % s.uplinks.size()], k);
            case SCENARIO_HILL:
            case SCENARIO_TEAM_HILL:
                // The middle of the hill's box, not its lower corner.
                if ((tick / (500 + 70 * k)) % 2 == 0)
                    return shifted(s.objectives[HILL].pos, 0.0f, lift(k) + 1.0f, 0.0f);
                break;
            case SCENARIO_CARRY: {
                const ObjectiveItem& item = s.objectives[CARRIED_ITEM];
                if ((r.carry & 2u) != 0 && s.sites[own]) {
                    if (s.site_volumes[own].present == 0) return *s.sites[own];
                    ObjectiveItem site;
                    site.pos = *s.sites[own];
                    site.volume = s.site_volumes[own];
                    return touch(site, k);
                }
                if (loose(item)) return touch(item, k);
                break;
            }
            case SCENARIO_HALVES: {
                if ((r.carry & 12u) != 0) break;
                const ObjectiveItem& first = s.objectives[HALF_0 + (k & 1u)];
                const ObjectiveItem& second = s.objectives[HALF_1 - (k & 1u)];
                if (loose(first)) return touch(first, k);
                if (loose(second)) return touch(second, k);
                break;
            }
            default: break;
        }
        return wander(k, tick);
    }

    // A death every few seconds, most by a slot of the other side, some by
    // the world or the victim itself, some carriers' among them; the victim
    // comes back 2 to 5 seconds later.
    void kill(ScriptedSlots& d, std::uint32_t tick) const {
        const MpState& s = d.state();
        const std::uint32_t n = tick / KILL_EVERY;
        std::uint64_t victim = n % SLOTS;
        if (n % 5 == 2)
            for (std::uint64_t k = 0; k < SLOTS; ++k)
                if (alive(s, k) && (s.scores[k].carry & 0xFu) != 0) victim = k;
        if (!alive(s, victim)) return;
        std::uint64_t killer = alive(s, victim ^ 1u) ? victim ^ 1u : 16;
        if (n % 7 == 3) killer = 16;
        if (n % 11 == 5) killer = victim;
        d.at(tick).kill(victim, killer, n % 3 == 0);
        d.at(tick + 120 + (n * 53) % 181).spawn(victim);
    }

    std::uint32_t code_;
    std::uint32_t humans_;
};

bool legal_step(std::uint32_t from, std::uint32_t to) {
    if (from == to) return true;
    constexpr std::array<std::array<std::uint32_t, 2>, 8> STEPS = {
        {{0, 1}, {0, 2}, {0, 6}, {1, 3}, {2, 3}, {3, 4}, {4, 5}, {6, 0}}};
    return std::ranges::find(STEPS, std::array<std::uint32_t, 2>{from, to}) != STEPS.end();
}

bool finite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// What a match went through, for the checks that the rules really fired.
struct Reached {
    std::vector<std::array<std::uint32_t, 2>> phase_steps;
    std::uint32_t owner_changes = 0;
    bool halves_armed = false;
    bool elimination = false;  // phase 1 with neither the limit nor the time reached
    float top_team_score = 0.0f;
    std::string fault;  // the first broken invariant
};

bool heard(const ScriptedSlots& d, std::uint32_t sound) { return std::ranges::count(d.sounds(), sound) > 0; }
bool announced(const ScriptedSlots& d, std::uint32_t text) {
    return std::ranges::any_of(d.announcements(), [&](const Announcement& a) { return a.text == text; });
}
bool stepped(const Reached& r, std::uint32_t from, std::uint32_t to) {
    return std::ranges::find(r.phase_steps, std::array<std::uint32_t, 2>{from, to}) != r.phase_steps.end();
}

TEST(MatchScenario, EveryScenarioPlaysTenMinutesOfScriptedSlots) {
    const test::Arena arena = scenario_arena();
    std::array<std::uint64_t, 13> hashes{};
    for (std::size_t row = 0; row < scenario_table.size(); ++row) {
        const std::uint32_t code = scenario_table[row].code;
        SCOPED_TRACE(testing::Message() << "scenario 0x" << std::hex << code);
        const ScenarioSetting& setting = SETTINGS[row];
        const std::uint32_t humans = setting.bots ? 2 : 4;
        test::MatchStartBuilder settings;
        settings.scenario(code)
            .humans(humans)
            .bots(SLOTS - humans)
            .score_limit(setting.score_limit)
            .duration(setting.duration)
            .spawn_rule(static_cast<std::uint32_t>(row % 3));
        for (std::uint32_t k = 0; k < SLOTS; ++k) {
            settings.team(k, k & 1u).name(k, "Slot " + std::to_string(k));
            if (k >= humans) settings.profile(test::bot_profile(static_cast<std::uint8_t>(k & 1u), 1));
        }
        ScriptedSlots d(arena, settings.build(), 0x07000100u + static_cast<std::uint32_t>(row));
        d.respawn_new_rounds();
        d.script(Walker(code, humans));

        Reached reached;
        test::StateHasher h;
        std::uint32_t phase = d.state().phase;
        std::vector<std::uint16_t> owners;
        for (const ObjectiveItem& u : d.state().uplinks) owners.push_back(u.status);
        d.run(TICKS, [&](const ScriptedSlots& sd) {
            const MpState& s = sd.state();
            const std::uint32_t t = sd.tick();
            auto fault = [&](const char* what) {
                if (reached.fault.empty()) reached.fault = std::string(what) + " at tick " + std::to_string(t);
            };
            if (s.phase != phase) {
                if (!legal_step(phase, s.phase)) fault("an illegal phase step");
                reached.phase_steps.push_back({phase, s.phase});
                if (s.phase == 1 && s.limit_reached == 0 && s.time_up == 0) reached.elimination = true;
                phase = s.phase;
            }
            if (s.kill_feed.size() > 65) fault("a kill feed past 65 lines");
            if (s.sounds.size() > MpState::QUEUE_LIMIT || s.announcements.size() > MpState::QUEUE_LIMIT)
                fault("a queue past 64");
            bool numbers = std::isfinite(s.clock) && std::isfinite(s.run_time) && std::isfinite(s.restart_timer) &&
                           std::isfinite(s.end_timer) && std::isfinite(s.team_scores[0]) &&
                           std::isfinite(s.team_scores[1]);
            for (const ScoreRecord& r : s.scores) numbers = numbers && std::isfinite(r.score) && finite(r.pos);
            for (const ObjectiveItem& o : s.objectives) numbers = numbers && finite(o.pos);
            if (!numbers) fault("a NaN or infinity");
            for (std::size_t i = 0; i < s.uplinks.size() && i < owners.size(); ++i) {
                if (owners[i] < 2 && s.uplinks[i].status < 2 && owners[i] != s.uplinks[i].status)
                    ++reached.owner_changes;
                owners[i] = s.uplinks[i].status;
            }
            if (s.objectives[HALF_0].status == 3 && s.objectives[HALF_0].state != ObjectiveItem::ABSENT)
                reached.halves_armed = true;
            reached.top_team_score = std::max({reached.top_team_score, s.team_scores[0], s.team_scores[1]});
            if ((t + 1) % HASH_EVERY == 0) {
                test::hash_state(h, s);
                h.add(sd.rng().draws).add(sd.rng().a).add(sd.rng().b);
            }
        });
        h.add(d.sounds());
        for (const Announcement& a : d.announcements()) h.add(a.text).add(a.has_argument).add(a.argument);
        hashes[row] = h.value();

        EXPECT_EQ(reached.fault, "");
        const MpState& s = d.state();
        // Every match but the destructible item's rounds, which end only by
        // the score limit, ends within the run.
        EXPECT_EQ(s.phase, 5u);
        EXPECT_EQ(s.finished, 1);
        switch (code) {
            case SCENARIO_NONE: EXPECT_TRUE(stepped(reached, 0, 2)); break;
            case SCENARIO_KILLS:
            case SCENARIO_TEAM_KILLS:
            case SCENARIO_TARGET: EXPECT_TRUE(stepped(reached, 0, 1) || stepped(reached, 0, 2)); break;
            case SCENARIO_TEAM_FLAGS:
                EXPECT_GT(reached.top_team_score, 0.0f);
                EXPECT_TRUE(heard(d, 331));  // a capture
                EXPECT_TRUE(heard(d, 335));  // a return
                break;
            case SCENARIO_UPLINKS:
                EXPECT_GT(reached.owner_changes, 0u);
                EXPECT_TRUE(stepped(reached, 0, 2));
                break;
            case SCENARIO_ELIMINATION:
                EXPECT_TRUE(reached.elimination);
                EXPECT_GT(d.refused_spawns(), 0u);
                break;
            case SCENARIO_ATTACK_0:
            case SCENARIO_ATTACK_1:
                EXPECT_TRUE(stepped(reached, 0, 6));
                EXPECT_TRUE(stepped(reached, 6, 0));
                EXPECT_GT(d.new_rounds(), 0u);
                EXPECT_FALSE(s.removed_items.empty());
                break;
            case SCENARIO_CARRY:
                EXPECT_TRUE(announced(d, 0x2000047));  // scored at a site
                EXPECT_GT(reached.top_team_score, 0.0f);
                break;
            case SCENARIO_HALVES:
                EXPECT_TRUE(reached.halves_armed);
                EXPECT_TRUE(heard(d, 330));
                break;
            case SCENARIO_HILL:
            case SCENARIO_TEAM_HILL: EXPECT_TRUE(heard(d, 1528)); break;
            default: break;
        }
    }
    for (std::size_t row = 0; row < hashes.size(); ++row)
        EXPECT_EQ(hashes[row], GOLDEN[row])
            << "scenario 0x" << std::hex << scenario_table[row].code << ": the match's hash is now 0x" << hashes[row];
}

}  // namespace
}  // namespace gw::mp
