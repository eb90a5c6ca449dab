#include "game/mp/start_weapon.hpp"

#include <gtest/gtest.h>

namespace gw::mp {
namespace {

TEST(MpStartWeapon, GivesTheBaseWeaponWithTwoClips) {
    WeaponTable table;
    table.weapons.resize(6);
    table.weapons[2][2] = 5;  // id_hi of weapon 2: weapon 5
    table.weapons[5][146] = 0x34;
    table.weapons[5][147] = 0x12;  // two clips of 0x1234
    EXPECT_EQ(mp_start_weapon(2, &table), (StartWeapon{5, 2 * 0x1234u}));
    EXPECT_EQ(mp_start_weapon(9, &table), (StartWeapon{0, 0}));
    EXPECT_EQ(mp_start_weapon(2, nullptr), (StartWeapon{0, 0}));
    table.weapons[1][2] = 40;  // an id past the table has no rounds
    EXPECT_EQ(mp_start_weapon(1, &table), (StartWeapon{40, 0}));
}

}  // namespace
}  // namespace gw::mp
