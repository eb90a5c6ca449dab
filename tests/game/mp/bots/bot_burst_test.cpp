/*
 * Tests how a bot starts a burst of shots and schedules the next shot within one. Table rows
 * describe the bot as a Shooter, shooter() turns that into an MpBot, and the state after
 * start_burst or restart_burst is compared with the row. Armed bots are timed in ticks through
 * next_shot_tick, unarmed ones in seconds through next_fire_time. Random draws are fixed and
 * counted along with the results.
 */
#include <bit>
#include <cstdint>
#include <limits>
#include <optional>

#include <gtest/gtest.h>

#include "core/rng.hpp"
#include "game/mp/bots/mp_bot.hpp"
#include "support/game/mp/bot_kit.hpp"

namespace gw::mp {
namespace {

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr float INF = std::numeric_limits<float>::infinity();
constexpr std::uint32_t U32_MAX = std::numeric_limits<std::uint32_t>::max();

// A bot about to fire: weapon 7, aim skill 4 (factor 1), bursts of 4 shots
// with no interval, tick 100, no shot yet, armed. The setters change one field.
struct Shooter {
    std::uint8_t weapon = 7;
    std::uint8_t aim_skill = 4;
    // Left empty, the bot has no opponent at all, unlike a distance of 0, which raises the aim
    // factor to its cap of 3.
    std::optional<float> opponent_at;  // the opponent's distance
    std::uint16_t burst = 4;
    std::int16_t interval = 0;
    std::uint32_t tick = 100;
    std::uint32_t last_shot = 0;
    bool armed = true;
    // The value before the start. An armed start overwrites it; an unarmed one uses it to scale
    // bursts larger than 3.
    float aim_factor = 0.0f;

    Shooter with_weapon(std::uint8_t w) const {
        return set([&](Shooter& s) { s.weapon = w; });
    }
    Shooter skill(std::uint8_t k) const {
        return set([&](Shooter& s) { s.aim_skill = k; });
    }
    Shooter opponent(float d) const {
        return set([&](Shooter& s) { s.opponent_at = d; });
    }
    Shooter bursts(std::uint16_t b) const {
        return set([&](Shooter& s) { s.burst = b; });
    }
    Shooter every(std::int16_t i) const {
        return set([&](Shooter& s) { s.interval = i; });
    }
    Shooter at(std::uint32_t t) const {
        return set([&](Shooter& s) { s.tick = t; });
    }
    Shooter last(std::uint32_t t) const {
        return set([&](Shooter& s) { s.last_shot = t; });
    }
    Shooter aim(float f) const {
        return set([&](Shooter& s) { s.aim_factor = f; });
    }

private:
    // Changes a copy, so chained calls such as Shooter{}.skill(3).every(10) build on one another
    // without touching the base.
    template <class F>
    Shooter set(F f) const {
        Shooter s = *this;
        f(s);
        return s;
    }
};

MpBot shooter(const Shooter& s) {
    MpBot bot;
    bot.weapon = s.weapon;
    bot.aim_skill = s.aim_skill;
    if (s.opponent_at) {
        bot.opponent = 3;
        bot.opponent_distance = *s.opponent_at;
    }
    bot.burst_count = s.burst;
    bot.burst_interval = s.interval;
    bot.think_ticks = s.tick;
    bot.last_shot_tick = s.last_shot;
    bot.inventory.ready = s.armed ? 1 : 0;
    bot.aim_factor = s.aim_factor;
    return bot;
}

// The shot count is burst times aim factor, rounded down but at least 1. The next shot takes the
// later of two ticks: now plus 60 / factor plus a draw of 0 to 14, or the last shot plus the
// interval. For skill 3, 4 x 0.85 = 3.4 gives 3 shots, and 100 + 70 + 7 = 177 beats 150 + 10 =
// 160.
TEST(BotBurstStart, ArmedBotScalesTheBurstByItsAimAndWaitsForTheWeapon) {
    struct Row {
        const char* name;
        Shooter s;
        std::uint16_t r16;
        std::uint32_t burst_left, next_shot;
        float aim;
    };
    const Row rows[] = {
        // 4 x 0.85 shots; 100 + 60/0.85 + 7 after the draw.
        {"skill 3", Shooter{}.skill(3).every(10).last(150), 32768, 3, 177, 0.85f},
        // Factor 2.5 at 1 m; the weapon's interval after the last shot is later.
        {"close opponent", Shooter{}.opponent(1.0f).every(30).last(200), 0, 10, 230, 2.5f},
        {"factor capped at 3", Shooter{}.opponent(0.0f), 65535, 12, 134, 3.0f},
        {"far opponent", Shooter{}.opponent(2.5f), 0, 4, 160, 1.0f},
        {"slow weapon waits 60", Shooter{}.with_weapon(6).bursts(2).every(10).last(150), 0, 2, 210, 1.0f},
        {"negative interval", Shooter{}.every(-50).last(500), 0, 4, 500, 1.0f},
        // 0.3 of one shot still fires one; 60 / 0.3 rounds to just below 200.
        {"no burst, low skill", Shooter{}.skill(0).bursts(0).at(0), 0, 1, 199, 0.3f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        MpBot bot = shooter(row.s);
        bot.burst_finished = 1;
        Rng rng = test::rng_giving_r16(row.r16);
        bot.start_burst(rng);
        EXPECT_EQ(rng.draws, 1u);
        EXPECT_EQ(bot.fire_latch, 1);
        EXPECT_EQ(bot.burst_finished, 0);
        EXPECT_EQ(bot.burst_left, row.burst_left);
        EXPECT_EQ(bot.next_shot_tick, row.next_shot);
        EXPECT_EQ(bot.aim_factor, row.aim);
    }
}

// Weapons 6, 10, 11 and 13 draw their count and ignore burst_count; the other rows use it without
// a draw. Above 3 it is scaled: 5 x 0.5 = 2.5 is raised to 3, while NaN gives 0 and infinity the
// largest count, since converting either directly to an integer is undefined. The next shot comes
// interval / 60 seconds later, at least 1 second for weapons 6 and 14, and a negative interval
// counts as 0.
TEST(BotBurstStart, UnarmedBotCountsByWeapon) {
    struct Row {
        const char* name;
        Shooter s;
        std::uint16_t r16;
        std::uint32_t burst_left;
        std::uint64_t draws;
        float next_fire;
    };
    // Tick 120: 2 seconds.
    const Row rows[] = {
        {"weapon 6 draws 2..4", Shooter{}.with_weapon(6).every(10), 65535, 4, 1, 3.0f},
        {"weapon 10 draws 2..4", Shooter{}.with_weapon(10).every(90), 0, 2, 1, 3.5f},
        {"weapon 11 draws 1 or 2", Shooter{}.with_weapon(11).every(30), 0x8000, 2, 1, 2.5f},
        {"weapon 13 draws 1 or 2", Shooter{}.with_weapon(13).every(30), 0x7FFF, 1, 1, 2.5f},
        {"small burst as it is", Shooter{}.bursts(3).every(30).aim(9.0f), 0, 3, 0, 2.5f},
        {"larger burst scaled, at least 3", Shooter{}.bursts(5).aim(0.5f), 0, 3, 0, 2.0f},
        {"larger burst scaled", Shooter{}.bursts(5).aim(2.0f), 0, 10, 0, 2.0f},
        {"aim factor not a number", Shooter{}.bursts(5).aim(NaN), 0, 0, 0, 2.0f},
        {"aim factor infinite", Shooter{}.bursts(5).aim(INF), 0, U32_MAX, 0, 2.0f},
        {"negative interval", Shooter{}.bursts(1).every(-30), 0, 1, 0, 2.0f},
        {"slow weapon 14", Shooter{}.with_weapon(14).bursts(1).every(30), 0, 1, 0, 3.0f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Shooter s = row.s;
        s.armed = false;
        s.tick = 120;
        MpBot bot = shooter(s);
        Rng rng = test::rng_giving_r16(row.r16);
        bot.start_burst(rng);
        EXPECT_EQ(rng.draws, row.draws);
        EXPECT_EQ(bot.fire_latch, 1);
        EXPECT_EQ(bot.burst_left, row.burst_left);
        EXPECT_EQ(bot.next_fire_time, row.next_fire);
        // Compared as bits because a NaN is not equal to itself, even when it was kept unchanged.
        EXPECT_EQ(std::bit_cast<std::uint32_t>(bot.aim_factor), std::bit_cast<std::uint32_t>(s.aim_factor))
            << "an unarmed bot keeps its aim factor";
    }
}

// Weapon 6 would draw once on either path, so zero draws shows that the latch stops the start
// before it changes anything. Otherwise a second call would restart a running burst.
TEST(BotBurstStart, NothingWhileLatched) {
    for (const bool armed : {true, false}) {
        Shooter s = Shooter{}.with_weapon(6);
        s.armed = armed;
        MpBot bot = shooter(s);
        bot.fire_latch = 1;
        bot.burst_finished = 1;
        bot.burst_left = 9;
        Rng rng = test::rng_giving_r16(0);
        bot.start_burst(rng);
        EXPECT_EQ(rng.draws, 0u);
        EXPECT_EQ(bot.burst_finished, 1);
        EXPECT_EQ(bot.burst_left, 9u);
    }
}

// Within a burst the next shot is the last one plus the interval, but not before now: 90 + 20 =
// 110, while 50 + 20 = 70 becomes 100. The returned interval is the limited one: 60 for weapon 15,
// 0 for a negative setting. A new burst is timed as an armed start: at skill 1 the factor is 0.5,
// so 100 + 7 + 120 = 227.
TEST(BotBurstRestart, SchedulesTheNextShotAndAnswersTheKeptInterval) {
    struct Row {
        const char* name;
        Shooter s;
        bool new_burst;
        std::uint32_t burst_left, next_shot, interval;
        std::uint64_t draws;
    };
    const Row rows[] = {
        {"same burst", Shooter{}.every(20).last(90), false, 9, 110, 20, 0},
        {"same burst, tick later", Shooter{}.every(20).last(50), false, 9, 100, 20, 0},
        {"same burst, slow weapon", Shooter{}.with_weapon(15).every(20).last(90), false, 9, 150, 60, 0},
        {"same burst, negative interval", Shooter{}.every(-20).last(90), false, 9, 100, 0, 0},
        // 100 + 7 + 60 / 1.
        {"new burst", Shooter{}.every(20).last(90), true, 4, 167, 20, 1},
        {"new burst close up", Shooter{}.opponent(1.0f).every(20).last(90), true, 10, 131, 20, 1},
        {"new burst of none", Shooter{}.skill(1).bursts(0).every(20).last(90), true, 1, 227, 20, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        MpBot bot = shooter(row.s);
        bot.burst_left = 9;
        Rng rng = test::rng_giving_r16(32768);
        EXPECT_EQ(bot.restart_burst(rng, row.new_burst), row.interval);
        EXPECT_EQ(rng.draws, row.draws);
        EXPECT_EQ(bot.burst_left, row.burst_left);
        EXPECT_EQ(bot.next_shot_tick, row.next_shot);
    }
}

}  // namespace
}  // namespace gw::mp
