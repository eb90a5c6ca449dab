/*
 * Checks how a hit's damage is scaled and then split between the armour and the player. A table of
 * cases runs through damage_with_armour, and each row gives the armour left and the damage that
 * gets through. Rows share no state, so their order is free.
 */
#include "game/player/damage_armour.hpp"

#include <cstdint>
#include <limits>

#include <gtest/gtest.h>

#include "game/player/player_test_values.hpp"
#include "support/float_bits.hpp"

namespace gw::player {
namespace {

constexpr float INF_F = std::numeric_limits<float>::infinity();

TEST(DamageWithArmour, ScalesByPartThenLetsTheArmourTakeItsShare) {
    // scale, head, limb, part; by_part, triple.
    const DamageScales head4{1.0f, 4.0f, 2.0f, 0.5f, 1, 0};
    // With by_part 0 the head factor is dropped: 10 damage stays 10 instead of 40, and 25 armour
    // absorbs it with 15 left.
    const DamageScales off{1.0f, 4.0f, 2.0f, 0.5f, 0, 0};
    // On part 5 this gives 10 x 2 x 4 x 3 = 240. Without a part only the tripling remains: 30,
    // less 5 armour, is 25.
    const DamageScales doubled{2.0f, 4.0f, 2.0f, 0.5f, 1, 1};
    const DamageScales plain_doubled{2.0f, 4.0f, 2.0f, 0.5f, 1, 0};
    struct Row {
        const char* name;
        float damage;
        DamageScales scales;
        std::uint16_t part, kind;
        std::uint8_t armour;
        std::uint8_t left;
        // Compared as bits because a NaN never equals itself as a float.
        std::uint32_t dealt;  // bits
    };
    // Armour absorbs damage one for one: 40 against 25 leaves 0 armour and deals 15. Parts 49 and
    // 56 pin both ends of the range that takes the part factor; 57 keeps the full 10.
    const Row rows[] = {
        {"head shot beats the armour", 10.0f, head4, 5, 0, 25, 0, test::bits(15.0f)},
        {"part factors off", 10.0f, off, 5, 0, 25, 15, test::bits(0.0f)},
        {"limb", 10.0f, head4, 35, 0, 0, 0, test::bits(20.0f)},
        {"first scaled part", 10.0f, head4, 49, 0, 0, 0, test::bits(5.0f)},
        {"last scaled part", 10.0f, head4, 56, 0, 0, 0, test::bits(5.0f)},
        {"past the scaled parts", 10.0f, head4, 57, 0, 0, 0, test::bits(10.0f)},
        {"no part skips scale and part factors", 10.0f, plain_doubled, NO_BODY_PART, 0, 25, 15, test::bits(0.0f)},
        {"no part still triples", 10.0f, doubled, NO_BODY_PART, 0, 5, 0, test::bits(25.0f)},
        {"triple after the part factor", 10.0f, doubled, 5, 0, 0, 0, test::bits(240.0f)},
        {"kind 1 passes the armour", 10.0f, head4, 5, 1, 25, 25, test::bits(40.0f)},
        {"kind 3 passes the armour", 10.0f, head4, 5, 3, 25, 25, test::bits(40.0f)},
        {"kind 7 passes the armour", 10.0f, head4, 5, 7, 25, 25, test::bits(40.0f)},
        {"kind 8 meets the armour", 10.0f, head4, 5, 8, 25, 0, test::bits(15.0f)},
        // (0.7 x 0.3) x 1.9 rounds one step away from the other two orders.
        {"single precision in order", 0.3f, {0.7f, 1.9f, 1.0f, 1.0f, 1, 0}, 5, 0, 0, 0, 0x3ecc49bbu},
        // A heal adds to the armour, which stops at 255.
        {"negative damage", -10.0f, off, 5, 0, 250, 255, test::bits(0.0f)},
        {"NaN takes the whole armour", NAN_F, off, 5, 0, 25, 0, test::bits(NAN_F)},
        // inf x 0 is a NaN: even a hit that passes armour takes all of it.
        {"infinite hit of a passing kind", INF_F, off, 5, 3, 25, 0, test::bits(INF_F)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const ArmouredHit hit = damage_with_armour(row.damage, row.scales, row.part, row.kind, row.armour);
        // Checked apart from the damage, since a passing kind must leave the armour untouched
        // while dealing everything.
        EXPECT_EQ(hit.armour, row.left);
        EXPECT_EQ(test::bits(hit.damage), row.dealt);
    }
}

}  // namespace
}  // namespace gw::player
