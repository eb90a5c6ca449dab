/*
 * Runs damage_for_hit_part and damage_for_bot over tables of hits and compares the damage, health
 * and armour that come out. The factors helper feeds both with the same multipliers: 2 for the
 * scale, and 3, 5 and 7 for head, arm and leg. The slot routine changes health and armour in place
 * and returns the damage, while the bot routine hands back the new armour and the damage together
 * in a BotDamage. NaN hits go through both, so that the two armour rules stay in step.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "game/mp/combat_state.hpp"
#include "game/mp/mp_test_values.hpp"

namespace gw::mp {
namespace {

// Distinct factors, so a factor taken for another shows.
DamageFactors factors(std::uint8_t locational, std::uint8_t triple) {
    // With these numbers a raw leg hit of 1 becomes 1 * 2 * 7 = 14, and a tripled head hit 1 * 2 *
    // 3 * 3 = 18.
    return {.scale = 2.0f, .head = 3.0f, .arm = 5.0f, .leg = 7.0f, .locational = locational, .triple = triple};
}

TEST(DamageForHitPart, ScalesByPartAndLetsArmourTakeItsShare) {
    struct Row {
        const char* name;
        std::uint8_t locational, triple;
        std::int16_t part;
        std::uint16_t pain;
        float health, armour, raw;
        float dealt, health_after, armour_after;
    };
    // dealt is the scaled hit before armour takes its share: raw 25 times 2 is 50, armour 30
    // leaves 20 for the health, which drops to 80, yet dealt stays 50.
    const Row rows[] = {
        {"head, locational off: the scale alone", 0, 0, 5, 0, 100, 0, 10, 20, 80, 0},
        {"head, locational on", 1, 0, 5, 0, 100, 0, 1, 6, 94, 0},
        {"arm 20", 1, 0, 20, 0, 100, 0, 1, 10, 90, 0},
        {"arm 35", 1, 0, 35, 0, 100, 0, 1, 10, 90, 0},
        {"leg 49", 1, 0, 49, 0, 100, 0, 1, 14, 86, 0},
        {"leg 56", 1, 0, 56, 0, 100, 0, 1, 14, 86, 0},
        {"body keeps the scale", 1, 0, 4, 0, 100, 0, 1, 2, 98, 0},
        {"57 is no leg", 1, 0, 57, 0, 100, 0, 1, 2, 98, 0},
        {"triple", 1, 1, 5, 0, 100, 0, 1, 18, 82, 0},
        {"blast ignores the scale", 1, 0, -1, 0, 100, 0, 10, 10, 90, 0},
        {"blast tripled", 0, 1, -1, 0, 100, 0, 10, 30, 70, 0},
        {"armour 30 against 50", 0, 0, 4, 0, 100, 30, 25, 50, 80, 0},
        {"armour 80 against 50", 0, 0, 4, 0, 100, 80, 25, 50, 100, 30},
        {"pain 1 passes armour", 0, 0, 4, 1, 100, 30, 10, 20, 80, 30},
        {"pain 7 passes armour", 0, 0, 4, 7, 100, 30, 10, 20, 80, 30},
        {"pain 8 meets armour", 0, 0, 4, 8, 100, 30, 10, 20, 100, 10},
        {"health 0.6 after the hit is none", 0, 0, 4, 0, 10.5f, 0, 4.95f, 9.9f, 0, 0},
        {"health 1 after the hit stays", 0, 0, 4, 0, 11, 0, 5, 10, 1, 0},
        {"no damage", 0, 0, 4, 0, 100, 5, 0, 0, 100, 5},
        {"negative damage", 0, 0, 4, 0, 100, 5, -3, 0, 100, 5},
        {"a dead victim", 0, 0, 4, 0, 0, 5, 10, 0, 0, 5},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        float health = row.health, armour = row.armour;
        const float dealt =
            damage_for_hit_part(health, armour, row.raw, factors(row.locational, row.triple), row.part, row.pain);
        // Exact comparison works because doubling a float changes only its exponent: 4.95f times 2
        // is 9.9f to the bit. Health 10.5 then leaves about 0.6, which must come out as 0.
        EXPECT_EQ(dealt, row.dealt);
        EXPECT_EQ(health, row.health_after);
        EXPECT_EQ(armour, row.armour_after);
    }
}

TEST(DamageForHitPart, ArmourThatIsNotANumberTakesTheWholeHit) {
    float health = 50.0f, armour = NaN;
    EXPECT_EQ(damage_for_hit_part(health, armour, 10.0f, factors(0, 0), PART_BODY, 0), 20.0f);
    EXPECT_EQ(health, 50.0f);
    // The full 20 is reported although health stays at 50. A NaN never equals itself, so the
    // unchanged armour needs isnan.
    EXPECT_TRUE(std::isnan(armour));
}

// A hit that is not a number, or an infinite one even of a pain type that
// passes armour, strips the armour through the one armour rule: a slot's
// float armour and a bot's byte alike.
TEST(DamageForHitPart, AHitThatIsNotANumberTakesTheWholeArmourAsTheBotsRuleDoes) {
    constexpr float INF = std::numeric_limits<float>::infinity();
    struct Row {
        const char* name;
        float raw;
        std::uint16_t pain;  // the slot's only; a bot's hit is of pain type 0
        std::uint8_t armour;
    };
    const Row rows[] = {
        {"a NaN hit against armour 25 takes all of it", NaN, 0, 25},
        {"a NaN hit against no armour leaves none", NaN, 0, 0},
        {"a NaN hit against full armour takes all of it", NaN, 0, 255},
        {"a NaN hit of pain type 3 still reaches the armour", NaN, 3, 25},
        {"an infinite hit of pain type 7 reaches it as a NaN", INF, 7, 25},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        float health = 100.0f, armour = row.armour;
        const float dealt = damage_for_hit_part(health, armour, row.raw, factors(0, 0), PART_BODY, row.pain);
        EXPECT_EQ(armour, 0.0f);
        // dealt must be NaN for the NaN hits alone; the infinite hit strips the armour too, but
        // what it deals is no NaN.
        EXPECT_EQ(std::isnan(dealt), std::isnan(row.raw));
        const BotDamage bot = damage_for_bot(row.armour, row.raw, factors(0, 0), PART_BODY);
        EXPECT_EQ(bot.armour, 0);
        EXPECT_EQ(std::isnan(bot.dealt), std::isnan(row.raw));
    }
}

TEST(DamageForBot, TakesTheArmourByteFirst) {
    struct Row {
        const char* name;
        std::uint8_t locational, triple;
        std::int16_t part;
        std::uint8_t armour;
        float raw;
        std::uint8_t armour_after;
        float dealt;
    };
    // Here dealt is what remains after the armour: 50 against armour 30 gives 20. The blast row
    // shows the order of the rules: raw 10 skips the scale, triples to 30 and then loses 10 to the
    // armour.
    const Row rows[] = {
        {"armour 30 against 50", 0, 0, 4, 30, 25, 0, 20},
        {"armour 200 against 50", 0, 0, 4, 200, 25, 150, 0},
        {"leg", 1, 0, 49, 0, 1, 0, 14},
        {"arm", 1, 0, 21, 0, 1, 0, 10},
        {"blast tripled, unscaled", 1, 1, -1, 10, 10, 0, 20},
        {"no damage", 0, 0, 4, 30, 0, 30, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const BotDamage d = damage_for_bot(row.armour, row.raw, factors(row.locational, row.triple), row.part);
        EXPECT_EQ(d.armour, row.armour_after);
        EXPECT_EQ(d.dealt, row.dealt);
    }
}

}  // namespace
}  // namespace gw::mp
