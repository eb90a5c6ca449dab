// Golden hash of a scripted match under every scenario code: the level-load
// set-up from forty placements with five bots, then two hundred kills, hits
// and objective hits. The same bits and the same number of draws in every
// build, optimised or not, with sanitizers or not, with either compiler.
#include <array>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "core/rng.hpp"
#include "game/mp/mp_state.hpp"
#include "support/game/mp/match_kit.hpp"
#include "support/game/mp/mp_state_hash.hpp"
#include "support/game/state_hasher.hpp"

namespace gw::mp {
namespace {

// A small fixed sequence for the script's choices.
struct Script {
    std::uint32_t state = 0x6C8E9CF5u;
    std::uint32_t next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }
    std::uint32_t below(std::uint32_t n) { return next() % n; }
};

// Forty placements: 24 spawn points over both floor heights (two of them of
// sides the match ignores) and 16 items of every type, some with a volume.
test::Arena forty_placements() {
    test::Arena arena;
    for (std::uint32_t i = 0; i < 24; ++i) {
        const float x = -40.0f + 3.5f * static_cast<float>(i);
        const float z = i % 3 == 0 ? 25.0f : static_cast<float>(i % 5) * 7.0f - 14.0f;
        const std::uint16_t side = i == 7 ? 2 : i == 15 ? 3 : static_cast<std::uint16_t>(i % 2);
        arena.spawn({x, 4.0f, z}, 0.3f * static_cast<float>(i) - 2.0f, side);
    }
    for (std::uint32_t i = 0; i < 16; ++i) {
        test::ItemPlacement p;
        p.pos = {static_cast<float>(i) * 4.0f - 30.0f, 0.5f, 10.0f - static_cast<float>(i)};
        p.angles = {0.1f * static_cast<float>(i), 1.7f - 0.4f * static_cast<float>(i), -0.25f * static_cast<float>(i)};
        p.type = i % 10;
        p.side = i / 10 + (i % 3 == 0 ? 1 : 0);
        if (i % 2 == 0) p.volume = test::box_volume({0.5f, -1.0f, 0.25f * static_cast<float>(i)}, {2.0f, 3.0f, 4.0f});
        p.entity = 0x100 + i;
        arena.item(p);
    }
    return arena;
}

// What a match's script reached, so the hash is known to cover the rules.
struct Reach {
    std::size_t announcements = 0, blasts = 0, feed = 0, history = 0;
    float team_total = 0.0f;
    bool target = false;
};

// One match: the set-up, the three humans placed, then the script.
Reach play(const test::Arena& arena, std::size_t row, Script& script, test::StateHasher& h) {
    const std::uint32_t code = scenario_table[row].code;
    MatchStart settings = test::MatchStartBuilder{}
                              .scenario(code)
                              .humans(3)
                              .bots(5)
                              .spawn_rule(static_cast<std::uint32_t>(row % 3))
                              .friendly_fire(static_cast<std::uint32_t>(row % 2))
                              .score_limit(4)
                              .team(1, 1)
                              .name(0, "Ann")
                              .name(1, "Bo")
                              .name(2, "Cy")
                              .build();
    Rng rng = Rng::for_level(0x07000000u + static_cast<std::uint32_t>(row));
    MpState s = arena.load(settings, rng);
    s.start_target_rules(rng);
    for (std::uint64_t slot = 0; slot < 3; ++slot) {
        const std::uint32_t point = s.choose_spawn(static_cast<std::uint16_t>(s.setup.slots[slot].team), slot, rng);
        s.scores[slot].present = 1;
        s.scores[slot].pos = s.spawns.at(point).pos;
    }

    constexpr std::array<std::size_t, 5> CARRIABLE = {FLAG_0, FLAG_1, HALF_0, HALF_1, CARRIED_ITEM};
    constexpr std::array<std::uint16_t, 5> CARRY_BIT = {1, 1, 4, 8, 2};
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::array<float, 7> damages = {0.5f, 25.0f, 150.0f, 700.0f, -3.0f, nan, 1999.5f};
    const std::array<std::uint64_t, 10> killers = {0, 1, 2, 3, 4, 5, 6, 7, 16, 40};
    for (int event = 0; event < 200; ++event) {
        const std::uint32_t kind = script.below(10);
        if (kind < 4) {
            const std::uint64_t victim = script.below(8);
            if (script.below(3) == 0) {
                const std::uint32_t role = script.below(5);
                ObjectiveItem& item = s.objectives[CARRIABLE[role]];
                if (item.state != ObjectiveItem::ABSENT) {
                    item.state = ObjectiveItem::CARRIED;
                    item.carrier = victim;
                    item.status = 1;
                    s.scores[victim].carry |= CARRY_BIT[role];
                }
            }
            const bool by_slot = script.below(4) != 0;
            const std::uint64_t killer = killers[script.below(10)];
            const bool drop_now = script.below(5) == 0;
            s.register_kill(victim, by_slot, killer, drop_now, false, rng);
        } else if (kind < 7) {
            const std::uint64_t victim = script.below(8);
            s.allow_hit(victim, script.below(8));
        } else if (kind < 9) {
            const float damage = damages[script.below(7)];
            s.hit_objective(damage, script.below(8));
        } else {
            // A second passes: the quiet timers run down, the dead come back
            // and a round that ended starts again.
            for (ScoreRecord& r : s.scores) {
                r.team_hit_timer = r.team_hit_timer > 60 ? static_cast<std::uint16_t>(r.team_hit_timer - 60) : 0;
                r.own_item_timer = r.own_item_timer > 60 ? static_cast<std::uint16_t>(r.own_item_timer - 60) : 0;
                r.dead = 0;
            }
            s.phase = 0;
        }
    }
    test::hash_state(h, s);
    h.add(rng.draws).add(rng.a).add(rng.b);
    return {s.announcements.size(),
            s.pending_blasts.size(),
            s.kill_feed.size(),
            s.kill_history.size(),
            s.team_scores[0] * s.team_scores[0] + s.team_scores[1] * s.team_scores[1],
            s.target.has_value()};
}

TEST(MpRulesGolden, TwoHundredScriptedEventsUnderEveryScenario) {
    const test::Arena arena = forty_placements();
    Script script;
    test::StateHasher h;
    for (std::size_t row = 0; row < scenario_table.size(); ++row) {
        const Reach r = play(arena, row, script, h);
        const std::uint32_t code = scenario_table[row].code;
        SCOPED_TRACE(code);
        EXPECT_GT(r.feed, 0u);
        EXPECT_GT(r.history, 0u);
        // Items are carried and dropped where the scenario has them, the
        // defended item goes up, sides score, and the target role is handed on.
        const bool carried = code == 0x20000004 || code == 0x20000100 || code == 0x20000200;
        EXPECT_EQ(r.announcements > 0, carried);
        EXPECT_EQ(r.blasts > 0, code == 0x20000040 || code == 0x20000080);
        if (code == 0x20000002 || code == 0x20000040 || code == 0x20000080) {
            EXPECT_GT(r.team_total, 0.0f);
        }
        EXPECT_EQ(r.target, code == 0x400);
    }
    EXPECT_EQ(h.value(), 0x83461D7D994FF8BFu) << std::hex << "0x" << h.value();
}

}  // namespace
}  // namespace gw::mp
