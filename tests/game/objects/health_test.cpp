/*
 * Checks how a hit is scaled, split between armour and health, and turned into pain, a hit timer
 * and a possible pain sound. The level and the difficulty choose a factor for the amount, and the
 * cause decides whether armour takes part. A hit that counts draws one random number, which
 * decides on the sound, so the draw count is checked along with the results.
 */
#include "game/objects/health.hpp"

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

namespace gw::objects {
namespace {

TEST(Health, FactorTableByLevelNumberAndDifficulty) {
    struct Row {
        std::vector<std::uint32_t> levels;
        float d1, d3, d4, other;
    };
    // Difficulties 1, 3 and 4 have columns of their own, and any other value, 2 included, takes
    // the last one. The bottom row holds levels outside the special groups, which share the
    // default factors.
    const Row rows[] = {
        {{1, 2, 3, 4}, 0.5f, 1.2f, 2.0f, 0.7f},
        {{5, 6, 7, 8, 27}, 0.6f, 1.0f, 2.0f, 0.7f},
        {{9, 10, 11}, 0.6f, 1.0f, 2.0f, 0.8f},
        {{12, 13}, 0.4f, 1.2f, 2.0f, 0.7f},
        {{17, 18, 19, 74}, 0.5f, 1.0f, 2.0f, 0.6f},
        {{20, 21, 22}, 0.4f, 1.0f, 2.0f, 0.6f},
        {{0, 14, 16, 23, 26, 28, 73, 75, 255}, 0.75f, 1.25f, 2.0f, 1.0f},
    };
    for (const Row& row : rows)
        for (std::uint32_t n : row.levels) {
            // Only the id's low byte names the level.
            const std::uint32_t id = 0x07000000u | 0x1200u | n;
            SCOPED_TRACE(n);
            EXPECT_EQ(level_damage_factor(id, 1), row.d1);
            EXPECT_EQ(level_damage_factor(id, 3), row.d3);
            EXPECT_EQ(level_damage_factor(id, 4), row.d4);
            for (std::uint32_t other : {0u, 2u, 5u}) EXPECT_EQ(level_damage_factor(id, other), row.other);
        }
}

TEST(Health, HitsSplitBetweenArmourAndHealthByCause) {
    struct Row {
        const char* name;
        float health, armour, amount;
        std::uint32_t difficulty, level, cause;
        float want_health, want_armour, want_pain;
        std::uint8_t timer;
        std::uint64_t draws;
    };
    // In the first row level 3 at difficulty 2 has factor 0.7, so 10 becomes 7; armour takes 5 and
    // health loses the other 2. Level 0x30 uses the default factors. One hit adds at most 128
    // pain, and 0.3 gives 6.4, kept as 6. The timer is set even when no damage is done, to 2 for
    // cause 6 and to 12 for the others here.
    const Row rows[] = {
        {"armour absorbs for cause 0", 100, 5, 10, 2, 0x07000003, 0, 98, 0, 128, 12, 1},
        {"cause 8 absorbs too", 100, 50, 10, 2, 0x07000003, 8, 100, 43, 128, 12, 1},
        {"cause 6 ignores armour", 100, 5, 10, 2, 0x07000003, 6, 93, 5, 128, 2, 1},
        {"cause 1 ignores armour", 100, 5, 10, 2, 0x07000003, 1, 93, 5, 128, 12, 1},
        {"difficulty 4 doubles", 100, 0, 10, 4, 0x07000030, 0, 80, 0, 128, 12, 1},
        {"below 1 is stored as 0", 10.8f, 0, 10, 2, 0x07000030, 0, 0, 0, 128, 12, 1},
        {"small hit: pain grows by 64/3 per unit", 100, 0, 0.3f, 2, 0x07000030, 0, 99.7f, 0, 6, 12, 1},
        {"zero amount: no draw", 100, 5, 0, 2, 0x07000003, 0, 100, 5, 0, 12, 0},
        {"no health left: no draw", 0, 5, 10, 2, 0x07000003, 0, 0, 5, 0, 12, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Health h;
        h.health = row.health;
        h.armour = row.armour;
        Rng rng = Rng::from_seed(7);
        h.hit(rng, row.amount, row.difficulty, row.level, row.cause);
        EXPECT_FLOAT_EQ(h.health, row.want_health);
        EXPECT_FLOAT_EQ(h.armour, row.want_armour);
        EXPECT_EQ(h.pain, row.want_pain);
        EXPECT_EQ(h.hit_timer, row.timer);
        EXPECT_EQ(rng.draws, row.draws);
    }
}

TEST(Health, PainSaturatesAndNanArmourGivesTheWholeShare) {
    Health h;
    Rng rng = Rng::from_seed(1);
    // The hit adds its full 128 to the 200, and 328 is held at 255.
    h.pain = 200;
    h.damage(rng, 100, 2, 0x07000030, 1.0f);
    EXPECT_EQ(h.pain, 255.0f);
    EXPECT_EQ(h.health, 0.0f);
    // Starts again with full health, so the 100 expected below means that none of the 30 got
    // through.
    h = Health{};
    h.armour = std::nanf("");
    h.damage(rng, 30, 2, 0x07000030, 1.0f);
    EXPECT_EQ(h.health, 100.0f);  // NaN armour absorbs the whole share
}

TEST(Health, OneDrawInFourAsksForThePainSound) {
    Rng rng = Rng::from_seed(12345);
    Rng mirror = rng;
    int sounds = 0;
    for (int i = 0; i < 400; ++i) {
        // A new Health for every hit keeps it from running out, since a hit without health left
        // makes no draw and the mirror would fall out of step.
        Health h;
        const bool sound = h.damage(rng, 1, 2, 0x07000030, 0.0f);
        mirror.step();
        // The sound needs bits 14 and 15 of b both clear, one case in four, so about 100 of the
        // 400 hits should ask for it.
        EXPECT_EQ(sound, (mirror.b & 0xC000u) == 0);
        sounds += sound ? 1 : 0;
    }
    EXPECT_GT(sounds, 60);
    EXPECT_LT(sounds, 140);
}

}  // namespace
}  // namespace gw::objects
