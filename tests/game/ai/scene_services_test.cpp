/*
 * Checks the command that sets off a quiet bullet of the player in flight. The tests build a small
 * weapon table byte by byte, fill the bullet list and call the search repeatedly, since each hit
 * marks its bullet done and adds one impact effect. The outcome depends on list order.
 */
#include "game/ai/scene_services.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstring>

#include "game/ai/blasts.hpp"
#include "game/ai/bullets.hpp"

namespace gw::ai {
namespace {

// Writes the value with its lowest byte first, whatever the host's byte order.
void put_u32(WeaponRecord& r, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) r[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Weapon 1 explodes on command (radius 3, strength 40); weapon 2 lacks the
// byte bit; weapon 3 lacks the flag word.
WeaponTable weapons() {
    WeaponTable t;
    t.weapons.resize(4);
    for (std::size_t n = 1; n < 4; ++n) {
        put_u32(t.weapons[n], 8, std::bit_cast<std::uint32_t>(3.0f));
        put_u32(t.weapons[n], 12, std::bit_cast<std::uint32_t>(40.0f));
        // 0xBF is every bit except 0x40, so weapon 2 fails on that single bit. In the same way the
        // flag word of weapon 3 lacks just 0x04, 0x200 and 0x80000.
        t.weapons[n][0x69] = n == 2 ? 0xBF : 0x40;
        put_u32(t.weapons[n], 0x70, n == 3 ? 0xFFF7FDFB : 0x00000004);
    }
    return t;
}

PlayerBullet bullet(std::uint16_t weapon, std::uint8_t quiet, std::uint8_t done, float x) {
    PlayerBullet b;
    b.weapon = weapon;
    b.quiet = quiet;
    b.done = done;
    b.pos = {x, 1.0f, 2.0f};
    return b;
}

TEST(DetonateFirstQuiet, SetsOffOnlyTheFirstQuietBulletInFlight) {
    const WeaponTable table = weapons();
    Drones d;
    // The first bullet is not quiet and the second is already done, so the third is taken. The
    // differing x tells which one exploded.
    d.player_bullets = {bullet(1, 0, 0, 0), bullet(1, 1, 1, 1), bullet(1, 1, 0, 2), bullet(1, 1, 0, 3)};
    EXPECT_TRUE(detonate_first_quiet(d, table));
    EXPECT_EQ(d.player_bullets[0].done, 0);
    EXPECT_EQ(d.player_bullets[2].done, 1);
    EXPECT_EQ(d.player_bullets[3].done, 0);
    ASSERT_EQ(d.impact_effects.size(), 1u);
    EXPECT_EQ(d.impact_effects[0],
              (ImpactEffect{BLAST_NO_SOURCE, {2, 1, 2}, 3.0f, 40.0f, EFFECT_EXPLOSION, 3.0f, 1, 0}));
    EXPECT_TRUE(detonate_first_quiet(d, table));
    EXPECT_EQ(d.impact_effects.back().centre.x, 3.0f);
    EXPECT_FALSE(detonate_first_quiet(d, table));
    EXPECT_EQ(d.impact_effects.size(), 2u);
}

TEST(DetonateFirstQuiet, AWeaponThatDoesNotQualifyStopsTheSearch) {
    const WeaponTable table = weapons();
    // Weapon 9 lies beyond the four-entry table and counts as not qualifying. The good bullet
    // behind it is not reached.
    for (std::uint16_t first : {std::uint16_t{2}, std::uint16_t{3}, std::uint16_t{9}}) {
        Drones d;
        d.player_bullets = {bullet(first, 1, 0, 0), bullet(1, 1, 0, 1)};
        EXPECT_FALSE(detonate_first_quiet(d, table)) << first;
        EXPECT_EQ(d.player_bullets[0].done, 0) << first;
        EXPECT_EQ(d.player_bullets[1].done, 0) << first;
        EXPECT_TRUE(d.impact_effects.empty()) << first;
    }
}

}  // namespace
}  // namespace gw::ai
