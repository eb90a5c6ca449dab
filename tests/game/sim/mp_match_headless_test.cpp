// Whole matches of one scripted human and fifteen bots in every scenario
// code, with nothing but the simulation: the bots fight, walk their routes,
// take pick-ups, score, die and come back, and the match runs its phases.
// Every tick the match must stay sound, and two runs must agree on every
// tick's component hashes; the last tick's are frozen per scenario. CTest
// runs a cut of 3,000 ticks; the ten-minute matches carry the label "long".
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "game/sim/component_hashes.hpp"
#include "support/game/mp/arena/headless_match.hpp"

namespace gw::sim {
namespace {

namespace hm = test::headless;

bool finite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

bool legal_step(std::uint32_t from, std::uint32_t to) {
    if (from == to) return true;
    constexpr std::array<std::array<std::uint32_t, 2>, 8> STEPS = {
        {{0, 1}, {0, 2}, {0, 6}, {1, 3}, {2, 3}, {3, 4}, {4, 5}, {6, 0}}};
    return std::ranges::find(STEPS, std::array<std::uint32_t, 2>{from, to}) != STEPS.end();
}

struct HeadlessOutcome {
    std::vector<std::uint64_t> hashes;  // the combined component hashes of every tick
    std::string fault;  // the first broken rule
    std::uint32_t bot_deaths = 0, respawns = 0, shots = 0, pickups_taken = 0;
    std::uint32_t routed = 0;  // bot ticks with route points to follow
    std::uint32_t human_deaths = 0, human_returns = 0;
    std::uint32_t new_rounds = 0;
    bool ended = false;  // play ended (phase 3) at some tick
};

// Plays `ticks` ticks, checking the match's rules after each.
HeadlessOutcome play(std::uint32_t scenario, std::uint32_t ticks) {
    Sim s = hm::make_match({.scenario = scenario});
    mp::MpState& mp = *s.mp;
    HeadlessOutcome r;
    const auto fault = [&](std::uint32_t t, const std::string& what) {
        if (r.fault.empty()) r.fault = what + " at tick " + std::to_string(t);
    };
    std::vector<std::uint32_t> died(mp.bots.size(), 0);
    std::vector<std::uint8_t> was_dead(mp.bots.size(), 0);
    std::uint64_t draws = s.drones.rng.draws;
    std::uint8_t human_was_dead = 0;
    std::size_t present = 0;
    for (const ai::Pickup& p : s.drones.pickups) present += p.gone == 0 && p.pick_state != 2 ? 1 : 0;
    for (std::uint32_t t = 1; t <= ticks; ++t) {
        const std::uint32_t phase = mp.phase;
        hm::tick(s, t);
        // A new round brings every slot back at once, however recently it
        // died: the phase restarts the match, and the respawns of the same
        // tick bring the slots back.
        const bool new_round = phase == 6 && mp.phase == 0;
        r.new_rounds += new_round ? 1 : 0;
        r.ended = r.ended || mp.phase == 3;

        for (std::size_t i = 0; i < mp.bots.size(); ++i) {
            const mp::MpBot& bot = mp.bots[i];
            if (!finite(bot.position) || !std::isfinite(bot.health)) fault(t, "a bot with a NaN position or health");
            if (std::fabs(bot.position.x) > hm::HALF + 1.0f || std::fabs(bot.position.z) > hm::HALF + 1.0f ||
                bot.position.y < -1.0f || bot.position.y > 10.0f)
                fault(t, "a bot outside the arena");
            if (bot.dead != 0 && was_dead[i] == 0) {
                died[i] = t;
                ++r.bot_deaths;
            }
            if (bot.dead == 0 && was_dead[i] != 0) {
                ++r.respawns;
                if (!new_round && t < died[i] + 180) fault(t, "a bot back within 180 ticks of its death");
            }
            was_dead[i] = bot.dead;
            r.routed += bot.route.empty() ? 0 : 1;
        }
        // The human's death and return are the match's, through the player tick.
        if (s.drones.death.dying && human_was_dead == 0) ++r.human_deaths;
        if (!s.drones.death.dying && human_was_dead != 0) ++r.human_returns;
        human_was_dead = s.drones.death.dying ? 1 : 0;
        std::int64_t deaths = 0;
        for (std::size_t slot = 0; slot < 1 + mp.bots.size(); ++slot) deaths += mp.scores[slot].deaths;
        std::int64_t bot_deaths = 0;
        for (const mp::MpBot& bot : mp.bots) bot_deaths += bot.deaths;
        if (deaths != bot_deaths + r.human_deaths) fault(t, "deaths that no kill registered");

        if (phase != mp.phase && !legal_step(phase, mp.phase)) fault(t, "an illegal phase step");
        if (mp.kill_feed.size() > 65) fault(t, "a kill feed past 65 lines");
        if (mp.sounds.size() > mp::MpState::QUEUE_LIMIT || mp.announcements.size() > mp::MpState::QUEUE_LIMIT)
            fault(t, "a queue past 64");
        mp.sounds.clear();
        if (s.drones.rng.draws < draws) fault(t, "the draw counter went back");
        draws = s.drones.rng.draws;

        std::size_t now = 0;
        for (const ai::Pickup& p : s.drones.pickups) now += p.gone == 0 && p.pick_state != 2 ? 1 : 0;
        r.pickups_taken += now < present ? static_cast<std::uint32_t>(present - now) : 0;
        present = now;

        r.hashes.push_back(net_component_hashes(s, 0).combined());
    }
    for (const mp::MpBot& bot : mp.bots) r.shots += bot.shots_fired;
    return r;
}

constexpr std::uint32_t CUT = 3000;

// By row of the scenario table: the last tick's combined component hash.
constexpr std::array<std::uint64_t, 13> CUT_GOLDEN = {{
    0x1DD1FE06223BF279U,
    0xCE4020AC2632399FU,
    0x897FB2E23D0688A2U,
    0x9D3D4D5D47AB3FBAU,
    0xF789A9AD5B780019U,
    0x97207D0AEB9AAF04U,
    0x23736C02BD12560EU,
    0x0D25C92122244DABU,
    0xA39CD852B46ECEC1U,
    0x2F3EF6F6422B7488U,
    0xE9E349AB133B4D32U,
    0x84A718D1D3A33642U,
    0xCEEF0BF6AD5D2439U,
}};

TEST(MpHeadlessMatch, EveryScenarioPlaysSoundAndAlikeTwice) {
    std::uint32_t routed = 0, human_deaths = 0, human_returns = 0;
    for (std::size_t row = 0; row < mp::scenario_table.size(); ++row) {
        const std::uint32_t code = mp::scenario_table[row].code;
        SCOPED_TRACE(testing::Message() << "scenario 0x" << std::hex << code);
        const HeadlessOutcome a = play(code, CUT);
        const HeadlessOutcome b = play(code, CUT);
        EXPECT_EQ(a.fault, "");
        ASSERT_EQ(a.hashes.size(), b.hashes.size());
        const auto differs = std::ranges::mismatch(a.hashes, b.hashes);
        EXPECT_EQ(differs.in1, a.hashes.end()) << "the runs part at tick " << (differs.in1 - a.hashes.begin()) + 1;
        // The bots really fight and move about.
        EXPECT_GT(a.shots, 0u);
        EXPECT_GT(a.bot_deaths, 0u);
        EXPECT_GT(a.respawns, 0u);
        EXPECT_GT(a.pickups_taken, 0u);
        routed += a.routed;
        human_deaths += a.human_deaths;
        human_returns += a.human_returns;
        EXPECT_EQ(a.hashes.back(), CUT_GOLDEN[row]) << "now 0x" << std::hex << a.hashes.back();
    }
    // Some goals lie behind the blocks: the bots walk there by their routes.
    EXPECT_GT(routed, 1000u);
    // The bots hunt the human too, and the match brings it back.
    EXPECT_GT(human_deaths, 0u);
    EXPECT_GT(human_returns, 0u);
}

constexpr std::uint32_t FULL = 36000;

// By row of the scenario table: the last tick's combined hash of the full run.
constexpr std::array<std::uint64_t, 13> FULL_GOLDEN = {{
    0xB8024DAD1DEC3373U,
    0xC888F58FA7F52A30U,
    0x9629C0E4A7B7165EU,
    0x6F4A4E826504833DU,
    0x587B7230B987ABCBU,
    0xD067ED897EA3E415U,
    0x033D634BEDF40D63U,
    0x473D0FCD22A3767DU,
    0xD66F4BE0E75438F1U,
    0xC88663FAC7B3BF3FU,
    0x44BA028AE9000F0FU,
    0xBB03E2BF61BDA0D0U,
    0xDB2AD261E7BAC3F4U,
}};

// Ten minutes of every scenario: the matches reach their results.
TEST(MpHeadlessMatchLong, DISABLED_EveryScenarioPlaysTenMinutes) {
    for (std::size_t row = 0; row < mp::scenario_table.size(); ++row) {
        const std::uint32_t code = mp::scenario_table[row].code;
        SCOPED_TRACE(testing::Message() << "scenario 0x" << std::hex << code);
        const HeadlessOutcome a = play(code, FULL);
        const HeadlessOutcome b = play(code, FULL);
        EXPECT_EQ(a.fault, "");
        EXPECT_EQ(a.hashes, b.hashes);
        // The destructible item's matches play round after round until the
        // score limit; the others end by time or by score.
        if (code == mp::SCENARIO_ATTACK_0 || code == mp::SCENARIO_ATTACK_1)
            EXPECT_GT(a.new_rounds, 0u);
        else
            EXPECT_TRUE(a.ended) << "the match did not end";
        EXPECT_EQ(a.hashes.back(), FULL_GOLDEN[row]) << "now 0x" << std::hex << a.hashes.back();
    }
}

}  // namespace
}  // namespace gw::sim
