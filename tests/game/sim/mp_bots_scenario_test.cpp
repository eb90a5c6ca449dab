// Six thousand ticks of one scripted human and seven bots in three
// scenarios (kills, team flags, uplinks): perception, opponent choice,
// weapons, goals, the state machine, firing, walking and routes (the arena
// has no navigation points: the bots walk straight). Frozen as the bots' and the match's hashes every
// 600 ticks; the bot log never changes them.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/console_math.hpp"
#include "core/state_hash.hpp"
#include "game/mp/mp_state_hash.hpp"
#include "game/sim/mp_bots_step.hpp"

#include "support/game/mp/combat_damage_kit.hpp"
#include "support/game/mp/bots_match_kit.hpp"

namespace gw::sim {
namespace {

constexpr std::uint32_t SCENARIO_TICKS = 6000;
constexpr std::uint32_t CHECKPOINT = 600;

using test::bots_match::make_sim;
using test::bots_match::pickup;

// The human walks a circle; now and then a pick-up goes and comes back.
void scripted_tick(Sim& s, std::uint32_t t) {
    const SineCosine a = console_sin_cos(static_cast<float>(t) / 200.0f);
    s.local_slot.body->position = {20.0f * a.cos, 1.7f, 20.0f * a.sin};
    s.local_slot.body->heading = static_cast<float>(t) / 200.0f;
    if (t % 900 == 450) s.drones.pickups.pop_back();
    if (t % 900 == 0 && s.drones.pickups.size() < 4) s.drones.pickups.push_back(pickup({0, 0.5f, -10}, 0, 43, 2));
}

struct BotsOutcome {
    std::vector<std::uint64_t> checkpoints;
    std::uint64_t folded = 0;
    std::uint32_t states = 0;  // distinct brain states seen
    std::uint32_t opponents = 0, goals = 0, switches = 0;
};

BotsOutcome run_bots_scenario(std::uint32_t scenario) {
    Sim s = make_sim(scenario);
    BotsOutcome r;
    std::vector<bool> seen(256, false);
    StateHash folded;
    for (std::uint32_t t = 1; t <= SCENARIO_TICKS; ++t) {
        scripted_tick(s, t);
        s.drones.frame = t;
        std::vector<std::uint8_t> weapons;
        for (const mp::MpBot& bot : s.mp->bots) weapons.push_back(bot.weapon);
        step_mp_bots(s);
        for (std::size_t i = 0; i < s.mp->bots.size(); ++i) {
            const mp::MpBot& bot = s.mp->bots[i];
            seen[bot.brain_state] = true;
            r.opponents += bot.opponent ? 1 : 0;
            r.goals += bot.current_goal != 0xFF ? 1 : 0;
            r.switches += bot.weapon != weapons[i] ? 1 : 0;
        }
        if (t % CHECKPOINT != 0) continue;
        StateHash h;
        for (const mp::MpBot& bot : s.mp->bots) {
            h.u64(bot.hash());
            h.f32(bot.health);
            h.u8(bot.dead);
        }
        h.u64(mp::mp_state_hash(*s.mp));
        h.u32(s.drones.rng.a);
        h.u32(s.drones.rng.b);
        h.u64(s.drones.rng.draws);
        r.checkpoints.push_back(h.value());
        folded.u64(h.value());
    }
    r.folded = folded.value();
    for (const bool b : seen) r.states += b ? 1 : 0;
    return r;
}

TEST(MpBotsScenario, ThreeScenariosAlikeAndFrozen) {
    struct Row {
        std::uint32_t scenario;
        std::uint64_t folded;  // the bots' and the match's hashes of every checkpoint
    };
    const Row rows[] = {
        {mp::SCENARIO_KILLS, 0x233F4AD48B40FB69u},
        {mp::SCENARIO_TEAM_FLAGS, 0x25F572CDDA6D6689u},
        {mp::SCENARIO_UPLINKS, 0xEB8CC1F5001F0A7Du},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "scenario 0x" << std::hex << row.scenario);
        const BotsOutcome a = run_bots_scenario(row.scenario);
        const BotsOutcome b = run_bots_scenario(row.scenario);
        EXPECT_EQ(a.checkpoints, b.checkpoints);
        ASSERT_EQ(a.checkpoints.size(), SCENARIO_TICKS / CHECKPOINT);
        // The bots move through their states, find opponents, hold goals and
        // change weapons.
        EXPECT_GT(a.states, 3u);
        EXPECT_GT(a.opponents, 0u);
        EXPECT_GT(a.goals, 0u);
        EXPECT_GT(a.switches, 0u);
        EXPECT_EQ(a.folded, row.folded) << "now 0x" << std::hex << a.folded;
    }
}

// GW_BOTLOG is read once per process: CTest runs this suite with the
// variable set and without it, so the frozen hashes above show that the log
// changes nothing, and this run that it is written only under the switch.
TEST(MpBotsScenario, TheBotLogIsWrittenOnlyUnderItsSwitch) {
    testing::internal::CaptureStderr();
    (void)run_bots_scenario(mp::SCENARIO_TEAM_FLAGS);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(log.find("[botlog] f600 objectives: ") != std::string::npos, bot_log_on());
    EXPECT_EQ(log.find("[botlog]") != std::string::npos, bot_log_on());
}

}  // namespace
}  // namespace gw::sim
