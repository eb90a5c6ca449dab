/*
 * Sends slot 3 of a small match through MpState::spawn_slot and checks when it may return and what
 * the return changes. Both tests start from two_point_match, which fixes the settings before
 * MpState::create and then adds the spawn points and the occupying slot 1, so the chosen place is
 * known in advance. A refused spawn is compared over the whole state, a granted one field by field
 * in the slot's score record.
 */
#include <cstdint>
#include <optional>
#include <utility>

#include <gtest/gtest.h>

#include "core/console_math.hpp"
#include "core/rng.hpp"
#include "game/mp/mp_state.hpp"
#include "support/game/mp/match_kit.hpp"

namespace gw::mp {
namespace {

using test::MatchStartBuilder;

// Two spawn points of side 0; slot 1 stands on the first, so slot 3 (side 0,
// health bonus 25) is placed at the second by the farthest-point rule.
MpState two_point_match(MatchStartBuilder builder, const test::Arena& arena) {
    MatchStart settings = builder.spawn_rule(1).build();
    settings.slots[3].health_bonus = 25;
    // The low half of this value is 0, so the slot may use both points; read as a whole word it
    // would match the side of neither.
    settings.slots[3].team = 0x10000;  // only the low 16 bits name the side
    MpState s = MpState::create(settings);
    s.add_spawn_point({0.0f, 1.0f, 0.0f}, {0.0f, 0.5f, 0.0f}, 0, *arena.world);
    s.add_spawn_point({10.0f, 1.0f, 0.0f}, {0.0f, 1.5f, 0.0f}, 0, *arena.world);
    s.scores[1].present = 1;
    s.scores[1].pos = s.spawns[0].pos;
    return s;
}

TEST(SpawnSlot, RulesOfTheMatchDecideWhetherASlotComesBack) {
    struct Row {
        const char* name;
        std::uint32_t enabled;
        std::uint32_t phase;
        std::uint32_t scenario;
        std::int32_t limit;
        std::int32_t deaths;
        bool spawns;
    };
    // The first row has 5 deaths against a limit of 2 and still spawns, so the limit binds only
    // under elimination.
    const Row rows[] = {
        {"plain match", 1, 0, SCENARIO_KILLS, 2, 5, true},
        {"disabled", 0, 0, SCENARIO_KILLS, 10, 0, false},
        {"past the first phase", 1, 6, SCENARIO_KILLS, 10, 0, false},
        {"elimination below the limit", 1, 0, SCENARIO_ELIMINATION, 2, 1, true},
        {"elimination at the limit", 1, 0, SCENARIO_ELIMINATION, 2, 2, false},
        {"elimination without a limit, died once", 1, 0, SCENARIO_ELIMINATION, -1, 1, false},
    };
    const test::Arena arena;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        MpState s = two_point_match(
            MatchStartBuilder{}.enabled(row.enabled).scenario(row.scenario).score_limit(row.limit).humans(4), arena);
        s.phase = row.phase;
        s.scores[3].deaths = row.deaths;
        s.scores[3].dead = 1;
        // Copied after phase, deaths and dead are set, so a refused spawn must leave the slot dead
        // and nothing else altered.
        const MpState before = s;
        Rng rng;
        const auto spawned = s.spawn_slot(3, rng);
        EXPECT_EQ(spawned.has_value(), row.spawns);
        if (!row.spawns) {
            EXPECT_EQ(s, before);
        }
    }
}

TEST(SpawnSlot, ResetsTheScoreRecordForTheNewLife) {
    const test::Arena arena;
    MpState s = two_point_match(MatchStartBuilder{}.humans(4), arena);
    s.tick = 777;
    ScoreRecord& r = s.scores[3];
    r.pos = {5.0f, 5.0f, 5.0f};
    r.score = 3.0f;
    r.kills = 4;
    r.deaths = 2;
    r.spawn_kills = 6;
    r.spawn_tick = 1;
    r.last_killer = 7;
    r.last_attacker = 9;
    r.carry = 0x1F;
    r.dead = 1;
    Rng rng;
    const Rng rng_before = rng;
    const auto spawned = s.spawn_slot(3, rng);
    ASSERT_TRUE(spawned.has_value());
    // Index 1 is the second point; 125 is 100 plus the bonus of 25 from two_point_match.
    EXPECT_EQ(*spawned, (std::pair<std::uint32_t, float>{1, 125.0f}));
    EXPECT_EQ(rng, rng_before);  // the farthest-point rule draws nothing
    EXPECT_EQ(r.present, 1u);
    EXPECT_EQ(r.pos, s.spawns[1].pos);
    EXPECT_EQ(r.spawn_kills, 0);
    EXPECT_EQ(r.last_attacker, -2);
    EXPECT_EQ(r.carry, 0);
    EXPECT_EQ(r.dead, 0);
    EXPECT_EQ(r.spawn_tick, 777u);
    // What the slot earned stays.
    EXPECT_EQ(r.kills, 4);
    EXPECT_EQ(r.deaths, 2);
    EXPECT_EQ(r.score, 3.0f);
    EXPECT_EQ(r.last_killer, 7);
}

}  // namespace
}  // namespace gw::mp
