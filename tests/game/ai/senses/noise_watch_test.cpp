/*
 * Checks play_noise, which queues a sound and may also record it as heard, and AlertWatch, which
 * counts guards until it fires. The noise test runs a table of cases and reads back both outputs.
 * In the watch tests the order of calls matters, because each answer depends on what earlier calls
 * left in the watch.
 */
#include <gtest/gtest.h>

#include <vector>

#include "game/ai/senses/alert_watch.hpp"
#include "game/ai/senses/noise.hpp"
#include "game/objects/sound_events.hpp"

namespace gw::ai {
namespace {

TEST(PlayNoise, QueuesTheSoundAndRecordsItsHearingUnlessTheTableSaysNever) {
    const std::vector<SoundRow> table{
        {0, 1.0f, 2.0f, 3.0f, 0, 0},
        {0, 4.0f, 5.0f, 6.0f, SOUND_NEVER_NOISE, 0},
        {0, 7.0f, 8.0f, 0.5f, 0xFE, 1},  // other flag bits do not matter
    };
    struct Row {
        const char* name;
        const std::vector<SoundRow>* table;
        std::uint32_t sound;
        std::optional<Noise> noise;
    };
    const Vec3 at{1.0f, 2.0f, 3.0f};
    const Row rows[] = {
        {"listed", &table, 0, Noise{0, at, 1.0f, 2.0f, 3.0f}},
        {"listed by the low 20 bits", &table, 0x3300002, Noise{0x3300002, at, 7.0f, 8.0f, 0.5f}},
        {"never a noise", &table, 1, std::nullopt},
        {"past the table", &table, 3, Noise{3, at, 10.0f, 20.0f, 0.0f}},
        {"no table", nullptr, 0, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        objects::SoundEvents sounds;
        std::vector<Noise> heard;
        play_noise(sounds, row.table, heard, row.sound, at);
        ASSERT_EQ(sounds.requests.size(), 1u);
        // The request keeps the full sound number: 0x3300002 finds table row 2 by its low 20 bits
        // but is queued unmasked.
        EXPECT_EQ(sounds.requests[0], (objects::SoundRequest{row.sound, 1, at}));
        ASSERT_EQ(heard.size(), row.noise ? 1u : 0u);
        if (row.noise) {
            EXPECT_EQ(heard[0].sound, row.noise->sound);
            EXPECT_EQ(heard[0].position, row.noise->position);
            EXPECT_EQ(heard[0].inner, row.noise->inner);
            EXPECT_EQ(heard[0].outer, row.noise->outer);
            EXPECT_EQ(heard[0].level, row.noise->level);
        }
    }
}

TEST(AlertWatch, CountsEachQualifyingGuardOnceAndFiresAtTheCount) {
    AlertWatch w;                                      // count 2, 8 seconds, near distance 25
    // Distance 1 does not help yet, since nearness counts only after firing. The sight limit is
    // exclusive: 480 ticks is 8 seconds at 60 a second and fails, 479 passes.
    EXPECT_FALSE(w.count_guard(1, false, 480, 1.0f));  // lost sight 8 s ago: does not qualify
    EXPECT_EQ(w.counted, 0);
    EXPECT_FALSE(w.count_guard(1, false, 479, 1.0f));  // 1 of 2
    EXPECT_FALSE(w.count_guard(1, false, 0, 1.0f));    // already counted
    EXPECT_TRUE(w.count_guard(2, false, 100, 50.0f));  // 2 of 2: fires
    EXPECT_TRUE(w.latched);
    // Once fired, nearness alone qualifies, and every new guard answers true.
    EXPECT_TRUE(w.count_guard(3, false, 10000, 24.9f));
    // The near limit is exclusive too, so this guard leaves the count at 3.
    EXPECT_FALSE(w.count_guard(4, false, 10000, 25.0f));
    EXPECT_EQ(w.counted, 3);
}

TEST(AlertWatch, AGuardThatSeesThePlayerFiresAtOnceAndAWatchOffCountsNothing) {
    AlertWatch w;
    // One guard cannot reach 5 by counting, so the true answer below comes from sight alone.
    w.count = 5;
    EXPECT_TRUE(w.count_guard(9, true, 0, 100.0f));
    AlertWatch off;
    off.mode = 2;
    EXPECT_FALSE(off.count_guard(9, true, 0, 0.0f));
    EXPECT_EQ(off.counted, 0);
}

TEST(AlertWatch, CountsGuardsPastTheHundredthOnceToo) {
    AlertWatch w;
    w.count = 1000;
    for (int tick = 0; tick < 10; ++tick)
        for (std::uint64_t g = 0; g < 120; ++g) w.count_guard(g, false, 5, 40.0f);
    EXPECT_EQ(w.counted, 120);
    // The list is capped, yet counted stays at 120 through nine repeat passes, so guards that did
    // not fit are still counted once.
    EXPECT_EQ(w.seen.size(), AlertWatch::SEEN_CAPACITY);
    EXPECT_FALSE(w.latched);
}

}  // namespace
}  // namespace gw::ai
