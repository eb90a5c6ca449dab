/*
 * Checks how a match chooses five weapons from its settings and equips guns with the first of
 * them, at load and at a respawn. mp_weapon_set makes the set, which the equip routines take
 * together with the weapon table and an availability list; they clear the old inventory, then give
 * the opening weapon and extras by scenario, side and bonus. A weapon past the end of the list
 * counts as unavailable at load but as available at a respawn. The random draws, for weapon sets
 * and for gun cases, are compared with versions written separately here.
 */
#include "game/mp/equipment.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "support/game/mp/equip_kit.hpp"

namespace gw::mp {
namespace {

using test::AvailabilityBuilder;
using test::equip_clip;
using test::equip_kind;

MatchStart settings(std::uint32_t weapon_set, std::uint32_t seed) {
    MatchStart m;
    m.weapon_set = weapon_set;
    m.match_seed = seed;
    return m;
}

// The draw without a cap, as far as `limit` draws: none when the set is not
// full by then.
std::optional<WeaponSet> uncapped_draw(std::uint32_t seed, std::uint32_t limit) {
    // The low 16 bits are multiplied and the high 16 added as a carry. The largest result is 65535
    // * 30903 + 65535 = 2,025,293,640, so the 32-bit sum never wraps.
    const auto step = [](std::uint32_t h) { return (h & 0xFFFFu) * 30903u + (h >> 16); };
    std::uint32_t h = step(seed ^ 0x77CF1CB8u);
    // The first weapon comes from the first 26 list entries, later ones from 27. Low bits of
    // 0xFFFF give 65535 * 26 >> 16 = 25 here and 65535 * 27 >> 16 = 26 in the loop.
    std::vector<std::uint16_t> set{WEAPON_DRAW_LIST[((h & 0xFFFFu) * 26u) >> 16]};
    for (std::uint32_t draws = 0; set.size() < 5; ++draws) {
        // A repeated candidate uses up a draw too, so the limit counts tries after the first
        // weapon, not weapons found. It is what ends the loop for a state that only repeats
        // itself.
        if (draws == limit) return std::nullopt;
        h = step(h);
        const std::uint16_t w = WEAPON_DRAW_LIST[((h & 0xFFFFu) * 27u) >> 16];
        if (std::ranges::find(set, w) == set.end()) set.push_back(w);
    }
    return WeaponSet{set[0], set[1], set[2], set[3], set[4]};
}

TEST(MpWeaponSet, PresetsAndDrawsGiveTheirFiveWeapons) {
    struct Row {
        std::uint32_t weapon_set, seed;
        WeaponSet expected;
    };
    // Seed 0x77CF1CB8 cancels the mask to state 0, which steps to 0 again, so index 0, weapon 2,
    // comes up on every draw. Seed 0x0F79E347 gives 0x78B6FFFF, and 65535 * 30903 + 0x78B6 is that
    // same number: the first draw takes index 25, weapon 17, and later ones index 26, weapon 82.
    // Seed 0x86A2E346 reaches this state in one step.
    const Row rows[] = {
        {0, 0x1234, {6, 28, 30, 24, 44}},  // presets ignore the seed
        {4, 0, {42, 44, 58, 46, 26}},
        {7, 0, {10, 30, 82, 26, 50}},
        {9, 0, {21, 22, 55, 17, 36}},
        {10, 0, {18, 12, 52, 16, 10}},  // a draw from the seed
        {10, 1, {55, 16, 28, 42, 82}},  // a repeated candidate is drawn again
        {200, 0x12345678, {52, 16, 25, 20, 46}},
        // These seeds set the generator on a fixed point: one repeats the first
        // list entry for ever, the others 82 after 17. The capped draws leave
        // the free places to the list's unchosen weapons in list order.
        {10, 0x77CF1CB8, {2, 6, 10, 12, 14}},
        {10, 0x86A2E346, {17, 82, 2, 6, 10}},
        {12, 0x0F79E347, {17, 82, 2, 6, 10}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.weapon_set << " " << std::hex << row.seed);
        EXPECT_EQ(mp_weapon_set(settings(row.weapon_set, row.seed)), row.expected);
        EXPECT_EQ(mp_weapon_set(settings(row.weapon_set, row.seed)), row.expected);  // pure
    }
}

TEST(MpWeaponSet, TheDrawCapChangesNoOtherSet) {
    // Seeds spread over the whole range; the uncapped draw must end well
    // within its limit and agree with the capped one.
    for (std::uint32_t k = 0; k < 50'000; ++k) {
        const std::uint32_t seed = k * 0x9E3779B9u + (k >> 3);
        const std::optional<WeaponSet> reference = uncapped_draw(seed, 10'000);
        // This has to stop the test: an empty reference means the limit was hit, and dereferencing
        // it on the next line would be undefined.
        ASSERT_TRUE(reference.has_value()) << std::hex << seed;
        ASSERT_EQ(mp_weapon_set(settings(10, seed)), *reference) << std::hex << seed;
    }
    // The fixed-point seeds never end without the cap.
    for (const std::uint32_t seed : {0x77CF1CB8u, 0x86A2E346u, 0x0F79E347u})
        EXPECT_FALSE(uncapped_draw(seed, 10'000).has_value()) << std::hex << seed;
}

TEST(MpWeaponSet, DrawnSetsAreDistinctAndNeverOpenWithTheLastListWeapon) {
    for (std::uint32_t seed = 0; seed < 2000; ++seed) {
        WeaponSet set = mp_weapon_set(settings(10, seed * 0x9E3779B9u));
        EXPECT_NE(set[0], 82) << seed;
        // Sorting brings equal weapons together for adjacent_find. It has to come after the check
        // of set[0], since it changes which weapon is first.
        std::ranges::sort(set);
        EXPECT_EQ(std::ranges::adjacent_find(set), set.end()) << seed;
    }
}

TEST(MpBaseWeapon, HoldsTheBaseWeaponWithFourFamiliesFolded) {
    struct Row {
        std::uint16_t base;  // the first weapon's base weapon in its record
        std::uint16_t held;
    };
    // Four families fold onto their lowest member: 4 onto 2, 8 onto 6, 32 and 34 onto 30, 38 and
    // 40 onto 36. Odd neighbours such as 3, 5 and 31 keep their own number, so the fold is no
    // plain range check.
    const Row rows[] = {
        {2, 2},   {4, 2},   {6, 6}, {8, 6}, {30, 30}, {32, 30}, {34, 30}, {36, 36},
        {38, 36}, {40, 36}, {3, 3}, {5, 5}, {17, 17}, {26, 26}, {31, 31}, {42, 42},
    };
    for (const Row& row : rows) {
        WeaponTable table = test::equip_table_builder().build();
        table.weapons[50][2] = static_cast<std::uint8_t>(row.base);
        EXPECT_EQ(mp_base_weapon(table, 50), row.held) << row.base;
    }
    // A weapon past the table has base weapon 0.
    EXPECT_EQ(mp_base_weapon(test::equip_table_builder().build(), 200), 0);
    EXPECT_EQ(mp_base_weapon(WeaponTable{}, 2), 0);
}

std::vector<std::size_t> held_weapons(const objects::Inventory& inventory) {
    std::vector<std::size_t> held;
    for (std::size_t k = 0; k < inventory.held.size(); ++k)
        if (inventory.held[k] != 0) held.push_back(k);
    return held;
}

// What a player carries late in a match: the level defaults, a picked-up
// weapon and rounds of several kinds.
objects::Inventory used_inventory() {
    // Weapon 44 is the opening weapon in none of the tests that use this, and 500 rounds in weapon
    // 6's own kind would show if an equip added to the old rounds instead of clearing them first.
    objects::Inventory inv =
        objects::Inventory::with_defaults(objects::ITEM_TABLE_WEAPONS, objects::ITEM_TABLE_AMMO_KINDS);
    inv.held[44] = 1;
    inv.loaded[44] = 12;
    inv.rounds[3] = 40;
    inv.rounds[equip_kind(6)] = 500;
    return inv;
}

TEST(MpEquipSlot, EquipsByScenarioTeamAndBonus) {
    struct Row {
        const char* name;
        std::uint32_t weapon_set, scenario, team, bonus;
        std::uint64_t slot;
        std::uint8_t weapon;
        std::vector<std::size_t> held;
    };
    // held is the whole expected list: weapon 1 in each row, the opening weapon, then 80 for the
    // bonus or 59 for the item. Scenario 0x20000080 gives 59 to side 0, 0x20000040 gives it to
    // side 1.
    const Row rows[] = {
        {"plain", 0, 1, 0, 0, 0, 6, {1, 6}},
        {"set 4 opens with 42", 4, 1, 0, 0, 5, 42, {1, 42}},
        {"bonus", 0, 1, 0, 1, 0, 6, {1, 6, 80}},
        {"item scenario, side 0 carries", 0, 0x20000080, 0, 0, 2, 6, {1, 6, 59}},
        {"item scenario, side 1 does not", 0, 0x20000080, 1, 0, 2, 6, {1, 6}},
        {"other item scenario, side 1 carries", 0, 0x20000040, 1, 0, 3, 6, {1, 6, 59}},
        {"other item scenario, side 0 does not", 0, 0x20000040, 0, 0, 3, 6, {1, 6}},
        {"no item in other team scenarios", 0, 0x20000000, 0, 0, 0, 6, {1, 6}},
        {"a slot past the 16 is on side 0", 0, 0x20000080, 1, 0, 16, 6, {1, 6, 59}},
        {"26 brings 27's rounds, not 27", 8, 1, 0, 0, 0, 26, {1, 26}},
    };
    const WeaponTable table = test::equip_table_builder().build();
    const std::vector<std::uint8_t> available = AvailabilityBuilder().build();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        MatchStart s = settings(row.weapon_set, 0);
        s.scenario = row.scenario;
        s.bonus_weapon = row.bonus;
        // All 16 slots get the row's team, so in the row for slot 16 they are on side 1 and the
        // expected side 0 can only come from the rule for an index past them.
        for (MatchSlot& slot : s.slots) slot.team = row.team;
        objects::Inventory inv = used_inventory();
        EXPECT_EQ(mp_equip_slot(s, mp_weapon_set(s), row.slot, inv, table, available), row.weapon);
        EXPECT_EQ(held_weapons(inv), row.held);
        // Two clips: one loaded, one spare; nothing else carried over.
        EXPECT_EQ(inv.loaded[row.weapon], equip_clip(row.weapon));
        // The expected list starts at zero for every kind, so one comparison proves both the spare
        // clip and the removal of the old 40 and 500 rounds. It also shows that 59 and 80 bring no
        // spare rounds.
        std::vector<std::int16_t> spare(inv.rounds.size());
        spare[equip_kind(row.weapon)] = static_cast<std::int16_t>(equip_clip(row.weapon));
        if (row.weapon == 26) spare[equip_kind(27)] = static_cast<std::int16_t>(equip_clip(27));
        EXPECT_EQ(inv.rounds, spare);
        EXPECT_EQ(inv.loaded[44], 0);
    }
}

TEST(MpEquipSlot, DropsUnshownWeaponsAtLoadAndAtRespawn) {
    // The first weapon 6 is filed under held flag 8 (its record's slot), a
    // level-bound weapon in the rows that say so: the gift marks 8 held, the
    // arena test may take it away again.
    struct Row {
        const char* name;
        std::vector<std::uint8_t> available;
        bool level_bound;
        bool held_at_load, held_at_respawn;
    };
    // A list of 7 entries ends with weapon 6, so flag 8 is past it: load takes the weapon away, a
    // respawn keeps it. The third row shows that a hidden weapon stays when its record is not
    // level-bound.
    const Row rows[] = {
        {"shown", AvailabilityBuilder().build(), true, true, true},
        {"not shown", AvailabilityBuilder().without({8}).build(), true, false, false},
        {"not shown, not level-bound", AvailabilityBuilder().without({8}).build(), false, true, true},
        {"past the list's end", AvailabilityBuilder(7).build(), true, false, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        test::WeaponTableBuilder b = test::equip_table_builder();
        b.weapon(6).slot(8);
        b.weapon(8).level_restricted(row.level_bound ? 1 : 0);
        const WeaponTable table = b.build();
        const MatchStart s = settings(0, 0);
        objects::Inventory at_load = used_inventory(), at_respawn = used_inventory();
        EXPECT_EQ(mp_equip_slot_at_load(s, mp_weapon_set(s), 0, at_load, table, row.available), 6);
        EXPECT_EQ(mp_equip_slot(s, mp_weapon_set(s), 0, at_respawn, table, row.available), 6);
        EXPECT_EQ(at_load.held[8] != 0, row.held_at_load);
        EXPECT_EQ(at_respawn.held[8] != 0, row.held_at_respawn);
    }
}

TEST(MpEquipSlot, GivesNothingTheArenaLacks) {
    // Not shown: the first weapon is still the one to hold, but not given.
    // Past a short list: given at a respawn, not at load.
    const WeaponTable table = test::equip_table_builder().build();
    MatchStart s = settings(0, 0);
    s.bonus_weapon = 1;
    struct Row {
        const char* name;
        std::vector<std::uint8_t> available;
        bool at_load;
        std::vector<std::size_t> held;
    };
    // With the empty list, load gives nothing at all, not even weapon 1, while a respawn gives 1,
    // 6 and 80 as if they were shown. A list of 50 entries covers 1 and 6 but not the bonus weapon
    // 80.
    const Row rows[] = {
        {"first weapon not shown", AvailabilityBuilder().without({6}).build(), false, {1, 80}},
        {"bonus past the list at a respawn", AvailabilityBuilder(50).build(), false, {1, 6, 80}},
        {"bonus past the list at load", AvailabilityBuilder(50).build(), true, {1, 6}},
        {"empty list at a respawn", {}, false, {1, 6, 80}},
        {"empty list at load", {}, true, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        objects::Inventory inv = used_inventory();
        const std::uint8_t w = row.at_load ? mp_equip_slot_at_load(s, mp_weapon_set(s), 0, inv, table, row.available)
                                           : mp_equip_slot(s, mp_weapon_set(s), 0, inv, table, row.available);
        EXPECT_EQ(w, 6);
        EXPECT_EQ(held_weapons(inv), row.held);
    }
}

TEST(MpEquipSlot, ClearingStopsAtTheShorterOfTheClipAndHeldLists) {
    const WeaponTable table = test::equip_table_builder().build();
    const MatchStart s = settings(0, 0);
    objects::Inventory inv = used_inventory();
    inv.held.assign(20, 1);  // a broken record: its held list is short
    // assign keeps the vector's old capacity, so a write past entry 19 could land in memory it
    // still owns and go unnoticed; giving the capacity back lets an address sanitizer see it.
    inv.held.shrink_to_fit();
    inv.loaded[30] = 5;  // past the held list: not cleared
    EXPECT_EQ(mp_equip_slot(s, mp_weapon_set(s), 0, inv, table, AvailabilityBuilder().build()), 6);
    EXPECT_EQ(inv.held.size(), 20u);
    EXPECT_EQ(held_weapons(inv), (std::vector<std::size_t>{1, 6}));
    EXPECT_EQ(inv.loaded[30], 5);
    EXPECT_EQ(inv.loaded[2], 0);
}

TEST(MpEquipAtLoad, MakesTheGunsAnewAndEquipsEachSlot) {
    const WeaponTable table = test::equip_table_builder().build();
    MatchStart s = settings(0, 0);
    s.scenario = 0x20000040;
    s.slots[1].team = 1;
    CombatState combat;
    GunState old = GunState::create();
    old.held_weapon = 44;
    old.cooldown = 3.0f;
    old.trigger = 1;
    old.stage_timer = 9;
    old.reload_stage = 6;
    old.taken = {~0ull, ~0ull};
    // Five stale guns against a count of three: the list must shrink as well as lose its old
    // contents, including a seen mask of all ones.
    combat.guns.assign(5, old);

    mp_equip_at_load(combat, 3, s, table, AvailabilityBuilder().build());
    ASSERT_EQ(combat.guns.size(), 3u);
    for (std::size_t slot = 0; slot < 3; ++slot) {
        SCOPED_TRACE(slot);
        const GunState& gun = combat.guns[slot];
        EXPECT_EQ(gun.held_weapon, 6);
        EXPECT_EQ(gun.reload_stage, 0);
        EXPECT_EQ(gun.cooldown, 0.0f);
        EXPECT_EQ(gun.stage_timer, 0u);
        EXPECT_EQ(gun.trigger, 0);
        const std::vector<std::size_t> held =
            slot == 1 ? std::vector<std::size_t>{1, 6, 59} : std::vector<std::size_t>{1, 6};
        EXPECT_EQ(held_weapons(gun.inventory), held);
        std::array<std::uint64_t, 2> seen{};
        // The seen mask has to match the held weapons exactly: 1 and 6 give 2 + 64 = 66 in the
        // first word, and 59 adds its bit to the same word.
        for (const std::size_t k : held) seen[k / 64] |= std::uint64_t{1} << (k % 64);
        EXPECT_EQ(gun.taken, seen);
        EXPECT_EQ(gun.inventory.loaded[6], equip_clip(6));
    }
}

TEST(MpEquipAtLoad, EquipsOneGunPerHumanUpTo16AndOneWithoutHumans) {
    const std::pair<std::uint32_t, std::size_t> rows[] = {{0, 1}, {1, 1}, {4, 4}, {16, 16}, {40, 16}};
    for (const auto& [humans, count] : rows) EXPECT_EQ(mp_equip_count(humans), count) << humans;
}

TEST(MpEquipGun, ARespawnReequipsTheGunAndRebuildsItsSeenMask) {
    const WeaponTable table = test::equip_table_builder().build();
    const MatchStart s = settings(1, 0);  // set 1 opens with 2
    GunState gun = GunState::create();
    gun.inventory = used_inventory();
    gun.held_weapon = 44;
    gun.cooldown = 7.5f;
    gun.trigger = 1;
    gun.stage_timer = 3;
    gun.reload_stage = 5;
    gun.taken = {~0ull, ~0ull};
    // Past the list: a respawn counts the weapon available.
    mp_equip_gun(gun, s, 0, table, AvailabilityBuilder(2).build());
    EXPECT_EQ(gun.held_weapon, 2);
    EXPECT_EQ(gun.reload_stage, 0);
    EXPECT_EQ(gun.cooldown, 0.0f);
    EXPECT_EQ(gun.stage_timer, 0u);
    EXPECT_EQ(gun.trigger, 0);
    EXPECT_EQ(held_weapons(gun.inventory), (std::vector<std::size_t>{1, 2}));
    EXPECT_EQ(gun.taken, (std::array<std::uint64_t, 2>{(1ull << 1) | (1ull << 2), 0}));
}

}  // namespace
}  // namespace gw::mp

namespace {

// The same draw written apart from the routine: 64-bit products reduced by
// hand, and the scaling done by division.
std::vector<std::uint8_t> reference_variants(std::size_t count, std::uint64_t setting, std::uint64_t seed) {
    if (setting < 10) return std::vector<std::uint8_t>(count, static_cast<std::uint8_t>(setting));
    // Seed 0 starts at 0x67DF13A1: 5025 * 30903 + 26591 = 155314166, whose low 16 bits are 59382,
    // and 59382 * 10 / 65536 gives 9 for the first case. A state of 0 steps to 0, so seed
    // 0x67DF13A1 gives variant 0 throughout.
    std::uint64_t x = (seed ^ 0x67DF13A1u) % (1ull << 32);
    std::vector<std::uint8_t> out;
    for (std::size_t i = 0; i < count; ++i) {
        x = ((x % 65536) * 30903 + x / 65536) % (1ull << 32);
        out.push_back(static_cast<std::uint8_t>((x % 65536) * 10 / 65536));
    }
    return out;
}

}  // namespace

TEST(MpSlotVariants, SettingsBelowTenAreCopiedAndHigherOnesDrawOnePerCase) {
    struct Row {
        std::uint32_t setting, seed;
        std::size_t count;
    };
    for (const Row r : {Row{9, 0x12345678u, 5}, Row{0, 0, 3}, Row{10, 0, 40}, Row{10, 0x67DF13A1u, 40},
                        Row{10, 0xFFFFFFFFu, 40}, Row{11, 0xDEADBEEFu, 40}, Row{0xFFFFFFFFu, 7, 40}, Row{10, 5, 0}}) {
        std::vector<gw::objects::GunCase> cases(r.count);
        // 0xEE is no variant the draw can give, so a case the routine skips fails the checks
        // below.
        for (gw::objects::GunCase& g : cases) g.weapon_set = 0xEE;
        gw::mp::assign_slot_variants(cases, r.setting, r.seed);
        std::vector<std::uint8_t> got;
        for (const gw::objects::GunCase& g : cases) got.push_back(g.weapon_set);
        EXPECT_EQ(got, reference_variants(r.count, r.setting, r.seed)) << r.setting << " " << r.seed;
        for (const std::uint8_t v : got) EXPECT_LT(v, 10u);
    }
}
