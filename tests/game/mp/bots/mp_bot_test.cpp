/*
 * Checks how a bot record is filled from a profile, a slot and a spawn, and how bot_aim_params
 * turns random draws into the ranges a, b and c. The ranges are compared bit for bit with a second
 * computation in double precision, run on a copy of the same generator. The tests also check how
 * far the generator moves, because values drawn later depend on it.
 */
#include "game/mp/bots/mp_bot.hpp"

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include <gtest/gtest.h>

#include "core/console_math.hpp"
#include "core/rng.hpp"

namespace gw {
namespace {

using mp::AimRanges;
using mp::MpBot;

std::uint32_t bits(float f) { return std::bit_cast<std::uint32_t>(f); }

TEST(MpBotCreate, FillsTheRecordFromTheProfileAndTheSpawn) {
    Rng rng = Rng::from_seed(7);
    const Vec3 eye{1.0f, 2.7f, 3.0f};
    const MpBot b = MpBot::create(mp::BUILT_IN_PROFILES[0], 6, eye, 0.5f, 1, rng);

    EXPECT_EQ(b.slot, 6u);
    EXPECT_EQ(b.slot_word, 6);
    EXPECT_EQ(b.list_position, 2);  // (6 - 4) until the creator stores the real one
    // Profile 0: 01 00 04 00 96 00 02 96 32 00 00 00 00 01 00 00 06 00.
    EXPECT_EQ(b.memory_skill, 1);
    EXPECT_EQ(b.aim_skill, 4);
    EXPECT_EQ(b.profile_health, 150);
    EXPECT_EQ(b.size, 2);
    EXPECT_EQ(b.profile_byte, 0x32);
    EXPECT_EQ(b.weapon_choice, 0);
    EXPECT_EQ(b.role, 0);
    EXPECT_EQ(b.perk, 0);
    EXPECT_EQ(b.character, 6);
    EXPECT_EQ(b.regen_tick, 0u);

    EXPECT_EQ(b.clip, 12);
    EXPECT_EQ(b.weapon_review, 2);
    EXPECT_EQ(b.weapon, 0);
    EXPECT_EQ(b.current_goal, 0xFF);
    EXPECT_EQ(b.goal_check, 0xFFFF);
    EXPECT_EQ(b.goals[0].number, 0);
    EXPECT_EQ(b.goals[1].number, 1);
    EXPECT_EQ(b.round_figure, 1.0f);
    EXPECT_EQ(b.max_round_figure, 1.0f);
    EXPECT_EQ(b.unseen, 0xFFFFFFFFu);
    EXPECT_EQ(b.seen, 0u);
    EXPECT_EQ(b.sighting_time, -std::numeric_limits<float>::infinity());
    // The pattern is that of the largest finite float, so a real distance compares as nearer.
    EXPECT_EQ(bits(b.opponent_distance), 0x7F7FFFFFu);
    EXPECT_FALSE(b.opponent || b.previous_opponent);
    EXPECT_EQ(b.inventory, mp::BotInventory{});

    // The body stands 0.7 below the eye, with no floor probe, facing pi/2 - yaw.
    const Vec3 feet{1.0f, 2.7f - 0.7f, 3.0f};
    EXPECT_EQ(b.body.position, feet);
    EXPECT_EQ(b.body.spawn_position, feet);
    EXPECT_EQ(b.body.previous_position, feet);
    EXPECT_EQ(bits(b.body.heading), bits(HALF_PI - 0.5f));
    // The bot's own position is the eye point, while its body and its stuck point hold the feet
    // 0.7 lower; code that mixes the two is off by that height.
    EXPECT_EQ(b.position, eye);
    EXPECT_EQ(b.yaw, 0.5f);
    EXPECT_EQ(b.stuck_point, feet);
    EXPECT_EQ(b.stuck_tick, 0u);

    EXPECT_EQ(b.aim_factor, 1.0f);
    EXPECT_EQ(b.burst_interval, 6);
    EXPECT_EQ(b.burst_count, 1);
    EXPECT_EQ(b.pickup_claim, ~std::uint64_t{0});
    EXPECT_EQ(b.brain_state, 0xC3);
    EXPECT_EQ(b.request_pending, 1);
    EXPECT_EQ(b.requested_state, 0xF9);
    EXPECT_TRUE(b.shots.empty() && b.route.empty() && b.state_trace.empty() && b.weapon_shots.empty());

    EXPECT_EQ(b.ranges.a, 4.0f);
    EXPECT_EQ(b.ranges, b.ranges_copy);
    // Three is also what bot_aim_params takes for a kind other than 4. One draw more or fewer here
    // would shift each value later taken from the same generator.
    EXPECT_EQ(rng.draws, 3u);
}

TEST(MpBotCreate, ListPositionAndRegenerationFollowSlotAndPerk) {
    struct Row {
        std::uint32_t slot;
        std::uint8_t perk;
        std::uint16_t list_position;
        std::uint32_t regen;
    };
    // The position is the slot less 4, kept to eight bits though the field has sixteen: slot 2
    // gives -2, stored as 254, and slot 0 gives 252. The regeneration tick is 60 when bit 0x10 of
    // the perk byte is set, which 0xEF lacks and 0x11 and 0xFF have.
    const Row rows[] = {{6, 0x10, 2, 60}, {4, 0, 0, 0}, {2, 0xEF, 254, 0}, {15, 0xFF, 11, 60}, {0, 0x11, 252, 60}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.slot);
        mp::BotProfile p;
        p.bytes[12] = row.perk;
        Rng rng;
        const MpBot b = MpBot::create(p, row.slot, {}, 0.0f, 0, rng);
        EXPECT_EQ(b.list_position, row.list_position);
        EXPECT_EQ(b.regen_tick, row.regen);
        EXPECT_EQ(b.perk, row.perk);
    }
}

// Toward zero from a value the double holds exactly.
float toward_zero(double v) {
    // The cast rounds to nearest and may land one float too far from zero; one step back then
    // gives the truncated value. A product of two floats needs at most 48 bits and fits a double's
    // 53, so no earlier rounding disturbs this.
    const float f = static_cast<float>(v);
    if (std::fabs(double{f}) > std::fabs(v)) return std::nextafter(f, 0.0f);
    return f;
}

// The ranges computed apart from the code: exact double sums and products,
// rounded as the console does.
AimRanges expected_ranges(Rng rng, std::uint32_t kind) {
    const float u1 = rng.next_unit();
    const float u2 = kind == 4 ? 0.0f : rng.next_unit();
    struct Factors {
        double b0, bk, c0, ck;
        bool c_from_b;
    };
    // b is b0 plus bk times the first draw. For kind 1 a draw of 0.5 gives 12 + 1.5 = 13.5; c then
    // starts from 1 + 13.5 = 14.5 and gains up to 3 from the second draw.
    const Factors f = kind == 1 || kind == 2 ? Factors{12, 3, 1, 3, true}
                      : kind == 3            ? Factors{25, 6, 100, 6, false}
                      : kind == 4            ? Factors{75, 8, 1000, 0, false}
                                             : Factors{12, 4, 1, 4, true};
    AimRanges r;
    r.a = 4.0f;
    r.b = static_cast<float>(f.b0 + double{toward_zero(f.bk * double{u1})});
    const double base = f.c_from_b ? double{toward_zero(1.0 + double{r.b})} : f.c0;
    r.c = static_cast<float>(base + double{toward_zero(f.ck * double{u2})});
    return r;
}

TEST(BotAimParams, RoundsProductsTowardZeroAndTheLastSumToNearest) {
    int nearest_would_differ = 0;
    for (std::uint32_t seed = 0; seed < 400; ++seed)
        for (std::uint32_t kind : {0u, 1u, 2u, 3u, 4u, 5u, 77u}) {
            SCOPED_TRACE(testing::Message() << "seed " << seed << " kind " << kind);
            Rng rng = Rng::from_seed(seed);
            const Rng start = rng;
            const AimRanges r = mp::bot_aim_params(rng, kind);
            const AimRanges e = expected_ranges(start, kind);
            ASSERT_EQ(bits(r.a), bits(e.a));
            ASSERT_EQ(bits(r.b), bits(e.b));
            ASSERT_EQ(bits(r.c), bits(e.c));
            // Two draws and a step for kind 4, three draws and a step else;
            // the count grows by the steps.
            Rng stepped = start;
            const int steps = kind == 4 ? 2 : 3;
            for (int i = 0; i < steps; ++i) stepped.step();
            ASSERT_EQ(rng, stepped);
            Rng plain = start;
            const float u1 = plain.next_unit();
            // Kind 1's b worked out in ordinary float arithmetic from the same first draw; a
            // mismatch marks a seed on which the direction of rounding is visible in the result.
            if (kind == 1 && 12.0f + 3.0f * u1 != r.b) ++nearest_would_differ;
        }
    // The seeds reach products where rounding to nearest would give other bits.
    EXPECT_GT(nearest_would_differ, 0);
}

TEST(BotAimParams, KindsShareValuesAsTheTableGroupsThem) {
    const Rng start = Rng::from_seed(11);
    // Each call draws from its own copy of one start state, so two results can differ only through
    // the kind.
    const auto ranges = [&start](std::uint32_t kind) {
        Rng rng = start;
        return mp::bot_aim_params(rng, kind);
    };
    EXPECT_EQ(ranges(0), ranges(5));
    EXPECT_EQ(ranges(0), ranges(1234));
    EXPECT_EQ(ranges(1), ranges(2));
    EXPECT_NE(ranges(1), ranges(0));
    EXPECT_EQ(ranges(4).c, 1000.0f);
    EXPECT_EQ(ranges(4).a, 4.0f);
    const AimRanges three = ranges(3);
    EXPECT_GE(three.b, 25.0f);
    EXPECT_LT(three.b, 31.0f);
    EXPECT_GE(three.c, 100.0f);
    EXPECT_LT(three.c, 106.0f);
}

TEST(MpBotProfiles, TheBuiltInTableAsStored) {
    const std::uint8_t characters[] = {6, 7, 8, 9};
    for (std::size_t i = 0; i < 4; ++i) {
        const mp::BotProfile& p = mp::BUILT_IN_PROFILES[i];
        EXPECT_EQ(p.character(), characters[i]);
        EXPECT_EQ(p.side(), 0);
        EXPECT_EQ(p.bytes[17], 0);
        // A profile with zero has no health figure of its own, the case in which a health pickup
        // fills up to 100.
        EXPECT_EQ(p.health(), i == 0 ? 150 : 0);
    }
    EXPECT_EQ(mp::BUILT_IN_PROFILES[0].bytes[7], 0x96);
    EXPECT_EQ(mp::BUILT_IN_PROFILES[0].bytes[13], 1);
}

}  // namespace
}  // namespace gw
