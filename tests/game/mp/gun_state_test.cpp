#include "game/mp/gun_state.hpp"

#include <cstdint>
#include <optional>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "game/mp/combat_state.hpp"
#include "support/exe/weapon_records.hpp"

namespace gw::mp {
namespace {

// Weapon numbers of the fixture table.
constexpr std::uint8_t RIFLE = 3;       // 4 rounds a shot, 5 ticks apart
constexpr std::uint8_t PISTOL = 4;      // no rounds a shot, no interval
constexpr std::uint8_t KNIFE = 5;       // uses no ammunition
constexpr std::uint8_t CARBINE = 6;     // a rifle variant paying from the rifle's rounds
constexpr std::uint8_t FREE_FAR = 120;  // past the rounds list, no rounds a shot
constexpr std::uint8_t PAID_FAR = 121;  // past the rounds list, 1 round a shot
constexpr std::uint8_t PAST_TABLE = 200;

WeaponTable fixture_table() {
    test::WeaponTableBuilder b(122);
    b.weapon(RIFLE).slot(RIFLE).ammo_kind(1).rounds_per_shot(4).fire_interval(5);
    b.weapon(PISTOL).slot(PISTOL).ammo_kind(1).rounds_per_shot(0).fire_interval(0);
    b.weapon(KNIFE).slot(KNIFE).ammo_kind(0).rounds_per_shot(9).fire_interval(2);
    b.weapon(CARBINE).slot(RIFLE).variant(1).ammo_kind(1).rounds_per_shot(2).fire_interval(3);
    b.weapon(FREE_FAR).slot(FREE_FAR).ammo_kind(1).rounds_per_shot(0).fire_interval(7);
    b.weapon(PAID_FAR).slot(PAID_FAR).ammo_kind(1).rounds_per_shot(1).fire_interval(7);
    return b.build();
}

TEST(MpFireGate, PaysTheShotOrRefusesItLeavingTheSlotAsItWas) {
    const WeaponTable table = fixture_table();
    struct Row {
        const char* name;
        std::uint8_t held, weapon, stage;
        float cooldown;
        std::int16_t rifle_rounds;  // at the rifle's base entry before the shot
        bool fires;
        std::int16_t rounds_after;
        float cooldown_after;
    };
    const Row rows[] = {
        {"pays four rounds", RIFLE, RIFLE, 0, 0.0f, 10, true, 6, 5.0f},
        {"exactly enough", RIFLE, RIFLE, 0, 0.0f, 4, true, 0, 5.0f},
        {"3 held, 4 a shot", RIFLE, RIFLE, 0, 0.0f, 3, false, 3, 0.0f},
        {"rounds below zero are not plenty", RIFLE, RIFLE, 0, 0.0f, -1, false, -1, 0.0f},
        {"interval 0 still waits a tick", PISTOL, PISTOL, 0, 0.0f, 0, true, 0, 1.0f},
        {"no ammunition", KNIFE, KNIFE, 0, 0.0f, 0, true, 0, 2.0f},
        {"a variant pays from its base", CARBINE, CARBINE, 0, 0.0f, 5, true, 3, 3.0f},
        {"no rounds entry, 0 a shot", FREE_FAR, FREE_FAR, 0, 0.0f, 5, true, 5, 7.0f},
        {"no rounds entry, 1 a shot", PAID_FAR, PAID_FAR, 0, 0.0f, 5, false, 5, 0.0f},
        {"not the weapon in hand", PISTOL, RIFLE, 0, 0.0f, 10, false, 10, 0.0f},
        {"busy", RIFLE, RIFLE, 2, 0.0f, 10, false, 10, 0.0f},
        {"cooling down", RIFLE, RIFLE, 0, 0.5f, 10, false, 10, 0.5f},
        {"a cooldown below zero is over", RIFLE, RIFLE, 0, -0.5f, 10, true, 6, 5.0f},
        {"past the weapon table", PAST_TABLE, PAST_TABLE, 0, 0.0f, 10, false, 10, 0.0f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CombatState combat;
        combat.guns.assign(2, GunState::create());
        GunState& gun = combat.guns[1];
        gun.held_weapon = row.held;
        gun.reload_stage = row.stage;
        gun.cooldown = row.cooldown;
        gun.inventory.loaded[RIFLE] = row.rifle_rounds;
        const GunState untouched = combat.guns[0];

        EXPECT_EQ(mp_fire_gate(combat.guns, 1, row.weapon, table), row.fires);
        EXPECT_EQ(gun.inventory.loaded[RIFLE], row.rounds_after);
        EXPECT_EQ(gun.cooldown, row.cooldown_after);
        EXPECT_EQ(combat.guns[0], untouched);
    }

    // A slot without a gun record always fires and nothing changes.
    CombatState combat;
    combat.guns.assign(1, GunState::create());
    const CombatState before = combat;
    EXPECT_TRUE(mp_fire_gate(combat.guns, 1, RIFLE, table));
    EXPECT_TRUE(mp_fire_gate({}, 0, RIFLE, table));
    EXPECT_EQ(combat, before);
}

TEST(MpTakePickup, MarksTheKindAndTheItemItStandsForAndGivesIt) {
    const WeaponTable table = fixture_table();
    struct Row {
        const char* name;
        std::uint16_t kind;
        std::uint32_t alternate;
        std::set<std::uint16_t> marked;
    };
    const std::vector<Row> rows = {
        {"kind 6 stands for 2", 6, 0, {6, 2}},      {"kind 10 stands for 12 with the alternate", 10, 1, {10, 12}},
        {"kind 10 is itself without", 10, 0, {10}}, {"the last markable kind", 127, 0, {127}},
        {"kind 128 is not marked", 128, 1, {}},     {"kind 200 is not marked", 200, 0, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<GunState> guns(2, GunState::create());
        float armour = 0.0f;
        // A key pick-up: given, it sets the key byte of its kind.
        const objects::PickupGift key{2, row.kind, 0, 0};
        const std::optional<std::uint64_t> word = mp_take_pickup(guns, 1, table, key, true, armour, row.alternate);
        EXPECT_EQ(word, objects::GIVE_KEY | std::uint64_t{row.kind} << 16);
        EXPECT_EQ(guns[1].inventory.keys[row.kind], 1);
        std::set<std::uint16_t> marked;
        for (std::uint16_t k = 0; k < 256; ++k)
            if (guns[1].has_taken(k)) marked.insert(k);
        EXPECT_EQ(marked, row.marked);
        EXPECT_EQ(guns[0], GunState::create());
    }

    // The alternate reaches the giver: kind 10's rounds go to item 12's ammunition.
    test::WeaponTableBuilder b(13);
    b.weapon(10).slot(10).ammo_kind(3);
    b.weapon(12).slot(12).ammo_kind(2);
    b.max_rounds(2, 100).max_rounds(3, 100);
    const WeaponTable rounds_table = b.build();
    GunState gun = GunState::create();
    float armour = 0.0f;
    gun.take_pickup(rounds_table, objects::PickupGift{1, 10, 30, 0}, true, armour, 1);
    EXPECT_EQ(gun.inventory.rounds[2], 30);
    EXPECT_EQ(gun.inventory.rounds[3], 0);

    // A slot past the list takes nothing.
    std::vector<GunState> guns(1, GunState::create());
    armour = 10.0f;
    EXPECT_EQ(mp_take_pickup(guns, 1, table, objects::PickupGift{3, 0, 0, 0}, true, armour, 0), std::nullopt);
    EXPECT_EQ(armour, 10.0f);
    EXPECT_EQ(guns[0], GunState::create());
}

}  // namespace
}  // namespace gw::mp
