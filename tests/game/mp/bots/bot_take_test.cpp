/*
 * Runs take_pickup on a fresh MpBot for each table row and checks what a single pickup changes:
 * the owned marks of weapons 10 and 13 in one test, health and armour in the other. Health goes in
 * as a separate float that the call updates, while armour and weapons live in the bot's inventory.
 */
#include <cstdint>

#include <gtest/gtest.h>

#include "game/mp/bots/mp_bot.hpp"
#include "support/game/mp/bot_kit.hpp"

namespace gw {
namespace {

constexpr std::uint32_t WEAPON = 0, ARMOUR = 3;

TEST(MpBotTakePickup, TheSlotsTeamDecidesHowASecondPistolCounts) {
    // Team 1 counts weapon 13 as 10; team 0 counts a second 10 as 13.
    struct Row {
        const char* what;
        std::uint32_t team, weapon;
        bool owns_10;
        std::uint8_t owned_10, owned_13;  // after the take
    };
    const Row rows[] = {
        {"team 1: weapon 13 is weapon 10", 1, 13, false, 1, 0},
        {"team 0: weapon 13 stays", 0, 13, false, 0, 1},
        {"team 0: a second weapon 10 is weapon 13", 0, 10, true, 1, 1},
        {"team 1: a second weapon 10 stays", 1, 10, true, 1, 0},
    };
    const mp::BotWeaponInfo info = test::BotSummaryBuilder{}.info();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        mp::MpBot bot;
        // These rows begin with owned[10] at 1, so a take that counts as another 10 leaves both
        // marks alone and only owned[13] can show the conversion.
        if (row.owns_10) bot.inventory = test::inventory_with({10}, 0);
        float health = 50.0f;
        bot.take_pickup(info, WEAPON, row.weapon, 4, row.team, health);
        EXPECT_EQ(bot.inventory.owned[10], row.owned_10);
        EXPECT_EQ(bot.inventory.owned[13], row.owned_13);
    }
}

TEST(MpBotTakePickup, HealthAndArmourStayWithinTheirBounds) {
    struct Row {
        const char* what;
        std::uint16_t profile_health;
        std::int32_t rounds;
        float health_after;
        std::uint8_t armour_after;
    };
    // Every row starts at health 90 and armour 10. Under a figure of 200 health gains 20 and
    // reaches 110; 15 rounds make armour 25, and 45 would make 55 but for the cap.
    const Row rows[] = {
        {"up to the profile's figure", 95, 15, 95.0f, 25},
        {"a profile without a figure fills up to 100", 0, 15, 100.0f, 25},
        {"armour stops at 50", 200, 45, 110.0f, 50},
        {"a negative rounds word gives no armour", 200, -3, 110.0f, 10},
    };
    const mp::BotWeaponInfo info = test::BotSummaryBuilder{}.info();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        mp::MpBot bot;
        bot.profile_health = row.profile_health;
        bot.inventory.armour = 10;
        bot.weapon_review = 7;
        float health = 90.0f;
        EXPECT_EQ(bot.take_pickup(info, ARMOUR, 0, row.rounds, 0, health), 2);
        EXPECT_EQ(health, row.health_after);
        EXPECT_EQ(bot.inventory.armour, row.armour_after);
        EXPECT_EQ(bot.weapon_review, 7);  // nothing the weapon choice weighs
    }
}

}  // namespace
}  // namespace gw
