#include "game/mp/weapon_set.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace gw::mp {
namespace {

MatchStart settings(std::uint32_t weapon_set, std::uint32_t seed) {
    MatchStart m;
    m.weapon_set = weapon_set;
    m.match_seed = seed;
    return m;
}

TEST(MpWeaponSet, PresetsAndDrawsGiveTheirFiveWeapons) {
    struct Row {
        std::uint32_t weapon_set, seed;
        WeaponSet expected;
    };
    const Row rows[] = {
        {0, 0x1234, {6, 28, 30, 24, 44}},  // presets ignore the seed
        {7, 0, {10, 30, 82, 26, 50}},
        {9, 0, {21, 22, 55, 17, 36}},
        {10, 0, {18, 12, 52, 16, 10}},  // a draw from the seed
        {10, 1, {55, 16, 28, 42, 82}},  // a repeated candidate is drawn again
        {200, 0x12345678, {52, 16, 25, 20, 46}},
        // This seed sets the generator on its fixed point 0: it yields the first
        // list entry for ever, so the later places take the first unused ones.
        {10, 0x77CF1CB8, {2, 6, 10, 12, 14}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.weapon_set << " " << row.seed);
        EXPECT_EQ(mp_weapon_set(settings(row.weapon_set, row.seed)), row.expected);
    }
}

TEST(MpWeaponSet, DrawnSetsAreDistinctAndNeverOpenWithTheLastListWeapon) {
    for (std::uint32_t seed = 0; seed < 2000; ++seed) {
        WeaponSet set = mp_weapon_set(settings(10, seed * 0x9E3779B9u));
        EXPECT_NE(set[0], 82) << seed;
        std::ranges::sort(set);
        EXPECT_EQ(std::ranges::adjacent_find(set), set.end()) << seed;
    }
}

}  // namespace
}  // namespace gw::mp
