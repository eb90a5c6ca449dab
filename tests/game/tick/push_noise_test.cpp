/*
 * Checks that Drones::push_noise copies a sound's table row into a new noise, adds nothing for a
 * row flagged as never heard, and falls back to default ranges for an index past the table.
 */
#include <gtest/gtest.h>

#include <vector>

#include "game/ai/senses/noise.hpp"
#include "game/tick/tick.hpp"

namespace gw::ai {
namespace {

TEST(DronesPushNoise, AddsTheSoundsRowUnlessItIsNeverHeard) {
    std::vector<SoundRow> table(3);
    table[1] = {0, 4.0f, 9.0f, 0.5f, 0, 0};
    // Same numbers as row 1, so the flag alone accounts for the missing noise.
    table[2] = {0, 4.0f, 9.0f, 0.5f, SOUND_NEVER_NOISE, 0};
    Drones d;
    d.push_noise({1, 2, 3}, table, 1);
    d.push_noise({1, 2, 3}, table, 2);  // never heard: nothing
    d.push_noise({4, 5, 6}, table, 7);  // past the table: the defaults
    ASSERT_EQ(d.noises.size(), 2u);
    EXPECT_EQ(d.noises[0].sound, 1u);
    EXPECT_EQ(d.noises[0].position, (Vec3{1, 2, 3}));
    EXPECT_EQ(d.noises[0].inner, 4.0f);
    EXPECT_EQ(d.noises[0].outer, 9.0f);
    EXPECT_EQ(d.noises[0].level, 0.5f);
    EXPECT_EQ(d.noises[1].sound, 7u);
    EXPECT_EQ(d.noises[1].inner, 10.0f);
    EXPECT_EQ(d.noises[1].outer, 20.0f);
}

}  // namespace
}  // namespace gw::ai
