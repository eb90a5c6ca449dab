/*
 * Tests a bot's weapon handling from the bottom up. First comes the per-weapon summary built from
 * the weapon table and the list of loaded models, then BotInventory, which reads that summary on
 * nearly every call. Inventory cases take a summary from the kit's builder, adjust a few rows, set
 * owned flags, clips and pools directly, and check both the answer and the counts left behind.
 * Rounds sit in two places, a clip per weapon and a pool per ammunition type, and much of what is
 * checked is which of the two a call touches.
 */
#include <bit>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "core/state_hash.hpp"
#include "formats/exe/weapon.hpp"
#include "game/mp/bots/bot_weapons.hpp"
#include "game/mp/bots/mp_bot.hpp"
#include "support/exe/weapon_records.hpp"
#include "support/game/mp/bot_kit.hpp"

namespace gw {
namespace {

using mp::BotInventory;
using mp::BotWeaponInfo;
using test::BotSummaryBuilder;
using test::inventory_with;

// Keeps the list's order, so comparing the result with a written-out vector tests the sorting as
// well as the contents.
std::vector<std::uint8_t> weapons_of(const mp::BotCandidates& c) {
    std::vector<std::uint8_t> out;
    for (const mp::BotCandidate& e : c.list()) out.push_back(e.weapon);
    return out;
}

// Several inputs carry extra high bits on purpose, to show that only the low part is kept: 0x10009
// becomes 9, 0x0104 becomes 4 and 0x106 becomes 6. Of the two rounds_per_pull values, the second
// ends up in burst.
TEST(BotWeaponInfo, CopiesEachRecordsFieldsAndTheRoundLimits) {
    test::WeaponTableBuilder b(10);
    b.weapon(5)
        .real_08(2.5f)
        .real_0c(7.0f)
        .range(30.0f)
        .spread(0.25f)
        .flags_68(0x10)
        .rounds_per_pull(2, 3)
        .fire_interval(0x10009)
        .clip_size(12)
        .slot(0x0104)
        .u8(6, 3)
        .pellets(0x106)
        .ammo_kind(9)
        .level_restricted(1)
        .variant(1)
        .model(0x02000005);
    b.max_rounds(0, 0).max_rounds(9, 250);
    const WeaponTable table = b.build();
    const std::vector<std::uint32_t> loaded{0x02000005};
    const BotWeaponInfo info = mp::build_bot_weapon_info(table, loaded);

    const mp::BotWeaponRow& r = info.rows[5];
    EXPECT_EQ(r.blast_radius, 2.5f);
    EXPECT_EQ(r.damage, 7.0f);
    EXPECT_EQ(r.range, 30.0f);
    // This field holds the float's raw bits and not a converted number, hence the bit_cast.
    EXPECT_EQ(r.word_24, std::bit_cast<std::uint32_t>(0.25f));
    EXPECT_EQ(r.flags, 0x10u);
    EXPECT_EQ(r.burst, 3);
    EXPECT_EQ(r.interval, 9);  // the low half of the interval word
    EXPECT_EQ(r.clip_size, 12);
    EXPECT_EQ(r.base, 4);  // the low byte of the base word
    EXPECT_EQ(r.kind, 3);
    EXPECT_EQ(r.pellets, 6);
    EXPECT_EQ(r.ammo_type, 9);
    EXPECT_EQ(r.model_bound, 1);
    EXPECT_EQ(r.variant, 1);
    EXPECT_EQ(r.available, 1);
    EXPECT_EQ(info.max_rounds, table.ammo_words);
    // Past the table's ten records every row stays zero, the range included.
    EXPECT_EQ(info.rows[10], mp::BotWeaponRow{});
    EXPECT_EQ(info.rows[82], mp::BotWeaponRow{});
}

// A model id of 0 means no model and has to be rejected before the loaded list is searched. The
// list contains 0 so that a plain search would wrongly find weapon 4's.
TEST(BotWeaponInfo, AvailableNeedsAModelAndALoadedOneExceptForWeaponOne) {
    struct Row {
        std::size_t weapon;
        std::uint32_t model;
        std::uint8_t available;
    };
    const Row rows[] = {
        {1, 0x02000100, 1},  // weapon 1 needs no loaded model
        {1, 0, 0},           // but a model id
        {2, 0x02000002, 1},  // loaded
        {3, 0x02000003, 0},  // not loaded
        {4, 0, 0},           // no model, though 0 is in the loaded list
    };
    const std::vector<std::uint32_t> loaded{0x02000002, 0};
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.weapon << " model " << row.model);
        test::WeaponTableBuilder b(83);
        b.weapon(row.weapon).model(row.model);
        EXPECT_EQ(mp::build_bot_weapon_info(b.build(), loaded).rows[row.weapon].available, row.available);
    }
}

// The numbers sit at the edges of each run, such as 2 and 12 for class 22, or 13 alone for class
// 26, so a boundary moved by one fails. Numbers without a weapon row still get an answer: 83 gives
// 24, and 84, 100 and 255 give 20.
TEST(BotWeaponClass, GroupsWeaponNumbers) {
    struct Row {
        std::uint8_t weapon, cls;
    };
    const Row rows[] = {
        {0, 20},  {1, 24},  {2, 22},  {12, 22}, {13, 26}, {14, 23}, {17, 23}, {18, 21}, {21, 21}, {22, 20},  {41, 20},
        {42, 21}, {43, 21}, {44, 25}, {47, 25}, {48, 20}, {51, 21}, {52, 24}, {55, 24}, {56, 20}, {57, 20},  {58, 24},
        {64, 24}, {65, 22}, {66, 22}, {67, 20}, {69, 24}, {81, 20}, {82, 24}, {83, 24}, {84, 20}, {100, 20}, {255, 20},
    };
    for (const Row& row : rows) EXPECT_EQ(mp::bot_weapon_class(row.weapon), row.cls) << int{row.weapon};
}

// Weapon 59, the charge, depends on scenario bits and side together: bit 0x80 gives it to team 0
// and bit 0x40 to team 1. Character 26 also receives weapon 69 and is told to hold it in place of
// the spawn weapon.
TEST(BotInventoryReset, RefillsForTheSpawnAndTheSide) {
    struct Row {
        const char* name;
        std::uint32_t scenario;
        std::uint16_t team;
        std::uint8_t character;
        std::uint8_t hold;
        bool charge, own_weapon;
    };
    const Row rows[] = {
        {"plain", 0x00000001, 0, 3, 5, false, false},        {"red attacks", 0x20000080, 0, 3, 5, true, false},
        {"blue defends", 0x20000080, 1, 3, 5, false, false}, {"blue attacks", 0x20000040, 1, 3, 5, true, false},
        {"red defends", 0x20000040, 0, 3, 5, false, false},  {"character 26", 0x20000040, 1, 26, 69, true, true},
    };
    BotSummaryBuilder s;
    s.row(1).clip_size = 8;
    s.row(5).clip_size = 6;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Starts from a used inventory; weapon 30, the armour and pool 20 must all be gone after
        // the reset.
        BotInventory inv = inventory_with({30, 31});
        inv.armour = 40;
        inv.ammo[20] = 9;
        EXPECT_EQ(inv.reset(s.info(), 5, row.scenario, row.team, row.character), row.hold);
        EXPECT_EQ(inv.ready, 1);
        EXPECT_EQ(inv.spawn_weapon, 5);
        EXPECT_EQ(inv.armour, 0);
        EXPECT_EQ(inv.owned[30], 0);
        EXPECT_EQ(inv.ammo[20], 0);
        // Weapon 1: a clip of 8 and the other 991 of its 999 rounds, capped at the pool's 300.
        EXPECT_EQ(inv.owned[1], 1);
        EXPECT_EQ(inv.clip[1], 8);
        EXPECT_EQ(inv.ammo[2], BotSummaryBuilder::POOL_MAX);
        // The spawn weapon: two clips, one loaded and one in the pool.
        EXPECT_EQ(inv.clip[5], 6);
        EXPECT_EQ(inv.ammo[6], 6);
        EXPECT_EQ(inv.owned[59], row.charge ? 1 : 0);
        EXPECT_EQ(inv.owned[69], row.own_weapon ? 1 : 0);
    }
}

// Being model-bound and unavailable costs weapon 1 its owned flag only at the end of the reset,
// after its rounds were handed out. Only the flag is cleared, so clip entries cannot be read as
// proof of ownership.
TEST(BotInventoryReset, DropsModelBoundWeaponsTheArenaHasNoModelFor) {
    BotSummaryBuilder s;
    s.row(1).model_bound = 1;
    s.row(1).available = 0;  // given regardless, then taken away again
    s.row(69).available = 0;
    s.row(5).model_bound = 1;  // available: kept
    BotInventory inv;
    EXPECT_EQ(inv.reset(s.info(), 5, 0, 0, 26), 69);  // the weapon to hold, though refused
    EXPECT_EQ(inv.owned[1], 0);
    EXPECT_EQ(inv.owned[5], 1);
    EXPECT_EQ(inv.owned[69], 0);
    EXPECT_EQ(inv.clip[1], 10);  // the rounds stay behind
}

// A new weapon loads its clip of 10 first and pools the rest, so 25 rounds become 10 and 15. An
// owned weapon's rounds go straight to the pool, even with 2 of 10 in the clip. For weapon 15 the
// 30 rounds left after loading are cut to the pool's 20, and the call still reports success.
TEST(BotInventoryGive, TakesNewWeaponsAndRoundsForOwnedOnes) {
    BotSummaryBuilder s;
    s.row(7).available = 0;
    s.row(8).base = 90;
    s.variant_of(12, 11, true);
    s.pool_max(16, 20);
    struct Row {
        const char* name;
        std::uint32_t weapon, rounds;
        bool taken;
        std::int16_t clip, pool;  // of the weapon's clip entry and pool afterwards
        bool owned;
    };
    const Row rows[] = {
        {"new weapon fills its clip first", 4, 25, true, 10, 15, true},
        {"new weapon with fewer than a clip", 4, 3, true, 3, 0, true},
        {"not in this arena", 7, 5, false, 0, 0, false},
        {"past the rows", 83, 5, false, 0, 0, false},
        {"base past the rows", 8, 5, false, 0, 0, false},
        {"owned base: rounds go to the pool", 11, 4, true, 2, 4, true},
        {"owned base: no rounds refused", 11, 0, false, 2, 0, true},
        // Only the rounds: the variant itself is not added.
        {"variant of an owned base", 12, 4, true, 2, 4, false},
        {"pool clamped to its maximum", 15, 40, true, 10, 20, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        BotInventory inv = inventory_with({11}, 2);
        EXPECT_EQ(inv.give(s.info(), row.weapon, row.rounds), row.taken);
        // Weapon 83 has no row, clip or owned flag to look up, so only the refusal itself can be
        // checked.
        if (row.weapon >= BotInventory::WEAPONS) continue;
        // Weapon 12 shares the clip of its base 11, so its row expects the 2 rounds already in
        // entry 11.
        const std::size_t entry = BotInventory::clip_entry(s.info(), row.weapon);
        EXPECT_EQ(inv.clip[entry], row.clip);
        EXPECT_EQ(inv.ammo[BotInventory::pool_of(s.info().rows[row.weapon].ammo_type)], row.pool);
        EXPECT_EQ(inv.owned[row.weapon], row.owned ? 1 : 0);
    }
}

// Pool 12 already holds its maximum of 4, so nothing could be added and the answer is false. This
// differs from the clamped case above, where part of the rounds fit.
TEST(BotInventoryGive, AFullPoolRefusesMoreRounds) {
    BotSummaryBuilder s;
    s.pool_max(12, 4);
    BotInventory inv = inventory_with({11});
    inv.ammo[12] = 4;
    EXPECT_FALSE(inv.give(s.info(), 11, 3));
    EXPECT_EQ(inv.ammo[12], 4);
}

// Kind 0 is a weapon and kind 1 ammunition. Result 0 means a weapon was gained, 1 that an owned
// one was served, 2 that nothing of either sort was taken, and 255 that the arena lacks the
// weapon. Ammunition for a weapon the bot does not own also hands over the weapon, so that row
// answers 0.
TEST(BotInventoryPickup, AnswersByKindAndWhatTheBotCarries) {
    BotSummaryBuilder s;
    s.row(20).available = 0;
    s.row(21).flags = 1u << 4;  // no clip: ammunition goes to the pool only
    s.row(22).ammo_type = 0;
    struct Row {
        const char* name;
        std::uint32_t kind, weapon, rounds;
        std::vector<std::uint8_t> owned;  // each with an empty clip
        std::uint8_t result;
        std::int16_t clip, pool;  // of the weapon afterwards
    };
    const std::vector<Row> rows = {
        {"new weapon with rounds", 0, 4, 5, {}, 0, 5, 0},
        {"new weapon without rounds", 0, 4, 0, {}, 2, 0, 0},
        {"weapon the arena lacks", 0, 20, 5, {}, 255, 0, 0},
        {"weapon past the rows", 0, 90, 5, {}, 255, 0, 0},
        {"owned weapon: pool only", 0, 4, 5, {4}, 1, 0, 5},
        {"owned weapon, no rounds", 0, 4, 0, {4}, 2, 0, 0},
        {"owned weapon without ammunition", 0, 22, 0, {22}, 1, 0, 0},
        {"ammunition loads an empty clip first", 1, 4, 14, {4}, 1, 10, 4},
        {"ammunition for a weapon not owned", 1, 4, 3, {}, 0, 3, 0},
        {"no ammunition given", 1, 4, 0, {4}, 2, 0, 0},
        {"ammunition for a clipless weapon", 1, 21, 6, {21}, 1, 0, 6},
        {"unknown kind", 2, 4, 5, {}, 2, 0, 0},
        {"kind 7", 7, 4, 5, {4}, 2, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        BotInventory inv;
        for (const std::uint8_t w : row.owned) inv.owned[w] = 1;
        const mp::BotPickupTake took =
            inv.take_pickup(s.info(), row.kind, row.weapon, row.rounds, false, 50.0f, 100.0f);
        EXPECT_EQ(took.result, row.result);
        // None of these kinds heals, so the health passed in has to come back unchanged.
        EXPECT_EQ(took.health, 50.0f);
        if (row.weapon >= BotInventory::WEAPONS) continue;
        EXPECT_EQ(inv.clip[row.weapon], row.clip);
        EXPECT_EQ(inv.ammo[s.info().rows[row.weapon].ammo_type], row.pool);
    }
}

// The pool is checked before the clip is loaded. The 8 rounds would fit the empty clip of 10, but
// with the pool at its maximum they are not loaded, and the result is still 1.
TEST(BotInventoryPickup, AmmunitionIntoAFullPoolLeavesTheClip) {
    BotSummaryBuilder s;
    BotInventory inv = inventory_with({4}, 0);
    inv.ammo[5] = BotSummaryBuilder::POOL_MAX;
    EXPECT_EQ(inv.take_pickup(s.info(), 1, 4, 8, false, 1.0f, 1.0f).result, 1);
    EXPECT_EQ(inv.clip[4], 0);
}

// Weapon 10 is the single pistol and 13 the pair. With the flag set, a pair is taken as 10;
// without it, picking up 10 while owning 10 turns into 13. The swap comes before the ownership
// check, so the pair counts as a new weapon with result 0 and the rounds land in its own clip.
TEST(BotInventoryPickup, PistolPairsFollowTheSinglePistolFlag) {
    BotSummaryBuilder s;
    struct Row {
        const char* name;
        bool single, owns_pistol;
        std::uint32_t weapon;
        std::uint8_t becomes;
    };
    const Row rows[] = {
        {"second pistol taken as the first", true, false, 13, 10},
        {"first pistol again makes a pair", false, true, 10, 13},
        {"first pistol when none is owned", false, false, 10, 10},
        {"a pair stays a pair", false, false, 13, 13},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        BotInventory inv;
        inv.owned[10] = row.owns_pistol ? 1 : 0;
        EXPECT_EQ(inv.take_pickup(s.info(), 0, row.weapon, 5, row.single, 1.0f, 1.0f).result, 0);
        EXPECT_EQ(inv.owned[row.becomes], 1);
        EXPECT_EQ(inv.clip[row.becomes], 5);
    }
}

// Each round is worth 2 health and 1 armour: 10 rounds lift 50 to 70. With 90 health and 45 armour
// the sums of 110 and 55 are cut to 100 and 50. Negative health rises to 0 even without rounds,
// and the largest possible count must reach both limits without wrapping round or turning
// negative.
TEST(BotInventoryPickup, HealthAndArmourStayWithinTheirLimits) {
    struct Row {
        float health, max_health;
        std::uint8_t armour;
        std::uint32_t rounds;
        float health_after;
        std::uint8_t armour_after;
    };
    const Row rows[] = {
        {50.0f, 100.0f, 0, 10, 70.0f, 10},
        {90.0f, 100.0f, 45, 10, 100.0f, 50},
        {-30.0f, 100.0f, 50, 0, 0.0f, 50},
        {10.0f, 25.0f, 0, 0xFFFFFFFFu, 25.0f, 50},
    };
    BotSummaryBuilder s;
    for (const Row& row : rows) {
        BotInventory inv;
        inv.armour = row.armour;
        const mp::BotPickupTake took = inv.take_pickup(s.info(), 3, 0, row.rounds, false, row.health, row.max_health);
        EXPECT_EQ(took.result, 2);
        EXPECT_EQ(took.health, row.health_after);
        EXPECT_EQ(inv.armour, row.armour_after);
    }
}

// A weapon can fire while its clip holds anything, even if more rounds are asked for than remain.
// The spawn weapon never runs dry: with an empty clip it still fires, and clip_rounds reports 1 so
// that callers see it as loaded.
TEST(BotInventoryRounds, TheLastRoundEmptiesTheClipButNotTheSpawnWeapon) {
    BotSummaryBuilder s;
    BotInventory inv = inventory_with({4, 5}, 2);
    inv.spawn_weapon = 5;
    EXPECT_TRUE(inv.take_rounds(s.info(), 4, 1));
    EXPECT_TRUE(inv.take_rounds(s.info(), 4, 3));  // more than is left: the clip stops at 0
    EXPECT_EQ(inv.clip[4], 0);
    EXPECT_EQ(inv.clip_rounds(s.info(), 4), 0);
    EXPECT_FALSE(inv.take_rounds(s.info(), 4, 1));

    EXPECT_TRUE(inv.take_rounds(s.info(), 5, 2));
    EXPECT_EQ(inv.clip[5], 0);
    EXPECT_TRUE(inv.take_rounds(s.info(), 5, 1));
    EXPECT_EQ(inv.clip[5], 0);
    EXPECT_EQ(inv.clip_rounds(s.info(), 5), 1);

    EXPECT_FALSE(inv.take_rounds(s.info(), 83, 1));
    EXPECT_EQ(inv.clip_rounds(s.info(), 83), 0);
}

TEST(BotInventoryRounds, VariantsWithTheBaseAmmunitionShareItsClip) {
    BotSummaryBuilder s;
    s.variant_of(30, 29, true);
    s.variant_of(31, 29, false);
    s.variant_of(32, 90, true);  // a base without a row: its own clip
    BotInventory inv = inventory_with({29, 30, 31, 32}, 0);
    // Only entry 29 is filled, so a weapon that turns out usable here must be reading that clip.
    inv.clip[29] = 3;

    EXPECT_EQ(BotInventory::clip_entry(s.info(), 30), 29u);
    EXPECT_EQ(BotInventory::clip_entry(s.info(), 31), 31u);
    EXPECT_EQ(BotInventory::clip_entry(s.info(), 32), 32u);
    EXPECT_TRUE(inv.usable(s.info(), 30));
    EXPECT_FALSE(inv.usable(s.info(), 31));
    EXPECT_FALSE(inv.usable(s.info(), 32));
    EXPECT_EQ(inv.clip_rounds(s.info(), 30), 3);
    EXPECT_EQ(weapons_of(inv.candidates(s.info(), false, 0)), (std::vector<std::uint8_t>{29, 30}));

    // Firing the variant drains the base's clip, which leaves weapon 29 unusable too.
    EXPECT_TRUE(inv.take_rounds(s.info(), 30, 3));
    EXPECT_EQ(inv.clip[29], 0);
    EXPECT_FALSE(inv.usable(s.info(), 29));
}

// There are 33 pools, 0 to 32, and higher types are stored in the last one. Rounds there count
// only for a true type 32, so weapon 41 stays unusable despite the 5 rounds it could share. Type 0
// needs no rounds at all.
TEST(BotInventoryUsable, PoolsCountUpToType32AndTheSpawnWeaponAlways) {
    BotSummaryBuilder s;
    s.row(40).ammo_type = 32;
    s.row(41).ammo_type = 40;  // stored in pool 32, but that pool does not make it usable
    s.row(42).ammo_type = 0;
    BotInventory inv = inventory_with({40, 41, 42, 43}, 0);
    inv.ammo[32] = 5;
    EXPECT_TRUE(inv.usable(s.info(), 40));
    EXPECT_FALSE(inv.usable(s.info(), 41));
    EXPECT_TRUE(inv.usable(s.info(), 42));
    EXPECT_FALSE(inv.usable(s.info(), 43));
    inv.spawn_weapon = 43;
    EXPECT_TRUE(inv.usable(s.info(), 43));
}

// Lower keys come first, from 160 for weapon 42 to 215 for weapon 1, which is therefore the last
// resort. Without the filtered flag the style is ignored, and style 0 filters nothing. Style 3
// does not follow the kind alone: it keeps 7 but not 2, both of kind 2, and 20 but not 4, both of
// kind 3.
TEST(BotInventoryCandidates, FiltersByStyleAndSortsByPreference) {
    BotSummaryBuilder s;
    s.kind(2, 2).kind(4, 3).kind(7, 2).heavy(42, 5.0f).kind(20, 3);
    // Ranks: 1:60 (key 215), 2:47, 3:46, 4:35, 6:44, 7:45, 20:17, 23 (not a gun), 42:6.
    const BotInventory inv = inventory_with({1, 2, 3, 4, 6, 7, 20, 23, 42});
    struct Row {
        bool filtered;
        std::uint8_t style;
        std::vector<std::uint8_t> weapons;
    };
    const Row rows[] = {
        {false, 3, {42, 20, 4, 6, 7, 3, 2, 1}},
        {true, 0, {42, 20, 4, 6, 7, 3, 2, 1}},
        {true, 1, {6, 3, 1}},  // kind 1 (the kit's default); 6 and 1 always
        {true, 2, {6, 7, 2, 1}},
        {true, 3, {20, 6, 7, 3, 1}},
        {true, 4, {20, 4, 6, 1}},
        {true, 5, {42, 6, 1}},
        {true, 6, {6, 1}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "filtered " << row.filtered << " style " << int{row.style});
        EXPECT_EQ(weapons_of(inv.candidates(s.info(), row.filtered, row.style)), row.weapons);
    }
    const mp::BotCandidates all = inv.candidates(s.info(), false, 0);
    EXPECT_EQ(all.list().front(), (mp::BotCandidate{160, 42}));
    EXPECT_EQ(all.list().back(), (mp::BotCandidate{215, 1}));
}

// A heavy weapon is chosen only when the distance is greater than its blast radius, so weapon 42
// with radius 6 is passed over at exactly 6. If just weapon 1 remains behind it, the heavy is used
// anyway. A style filter that leaves a single entry is dropped for the full list: {2, 20} with
// style 2 keeps only 2, so 20 wins. A lone usable weapon yields 1, whichever it is.
TEST(BotInventoryChoice, PicksByModeStyleAndDistance) {
    BotSummaryBuilder s;
    s.heavy(42, 6.0f).heavy(66, 4.0f).kind(59, 2).kind(2, 2);
    struct Row {
        const char* name;
        std::vector<std::uint8_t> owned;
        bool wanted;
        float distance;
        std::uint8_t mode, style;
        std::uint8_t weapon;
    };
    const std::vector<Row> rows = {
        {"not wanted", {1, 42, 20}, false, 50.0f, 0, 0, 0},
        {"nothing usable", {}, true, 50.0f, 0, 0, 0},
        {"weapon 1 only", {1}, true, 50.0f, 0, 0, 1},
        {"a single other weapon answers weapon 1", {20}, true, 50.0f, 0, 0, 1},
        {"most preferred", {1, 20, 2}, true, 50.0f, 0, 0, 20},
        {"heavy beyond its blast", {1, 42, 20}, true, 6.5f, 0, 0, 42},
        {"heavy inside its blast with another at hand", {1, 42, 20}, true, 5.0f, 0, 0, 20},
        {"heavy inside its blast with only weapon 1 behind", {1, 42}, true, 1.0f, 0, 0, 42},
        {"heavy at exactly its blast", {1, 42, 20}, true, 6.0f, 0, 0, 20},
        {"two heavies, nearest only outside the smaller blast", {1, 42, 66, 20}, true, 5.0f, 0, 0, 66},
        {"two heavies both inside", {1, 42, 66, 20}, true, 3.0f, 0, 0, 20},
        {"mode 5 ignores the blast", {1, 42, 20}, true, 1.0f, 5, 0, 42},
        {"mode 5 passes over the charge", {1, 59, 61}, true, 1.0f, 5, 0, 61},
        {"style keeps the filtered list", {1, 2, 20, 59}, true, 50.0f, 0, 2, 2},
        {"one filtered entry falls back to all", {2, 20}, true, 50.0f, 0, 2, 20},
        {"style 5 with only weapon 1 and one heavy", {1, 42, 20}, true, 1.0f, 0, 5, 42},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        BotInventory inv;
        for (const std::uint8_t w : row.owned) {
            inv.owned[w] = 1;
            inv.clip[w] = 5;
        }
        EXPECT_EQ(inv.choose_weapon(s.info(), row.wanted, row.distance, row.mode, row.style), row.weapon);
    }
}

// The edge differs from choose_weapon: a bot already holding weapon 42 keeps it at exactly 6,
// though it would not choose it there. That leaves the boundary itself from forcing a switch.
// Weapon 1 does not count as an alternative. In the spawn weapon rows the bot owns nothing else,
// so only ammunition type 33 against an ordinary type separates true from false.
TEST(BotInventoryRange, LeavesAHeavyWeaponWhenASafeOneIsAtHand) {
    BotSummaryBuilder s;
    s.heavy(42, 6.0f).heavy(43, 8.0f);
    s.row(43).ammo_type = 33;
    struct Row {
        const char* name;
        std::vector<std::uint8_t> owned;
        std::uint8_t spawn, current;
        float distance;
        std::uint8_t mode;
        bool answer;
    };
    const std::vector<Row> rows = {
        {"inside the blast, rifle at hand", {42, 20}, 0, 42, 5.0f, 0, true},
        {"outside the blast", {42, 20}, 0, 42, 6.0f, 0, false},
        {"mode 5", {42, 20}, 0, 42, 5.0f, 5, false},
        {"only heavies and weapon 1", {1, 42}, 0, 42, 5.0f, 0, false},
        {"current weapon past the rows", {42, 20}, 0, 90, 5.0f, 0, false},
        {"the spawn weapon with a type past the pools counts", {43}, 43, 43, 5.0f, 0, true},
        {"the spawn weapon of an ordinary type does not", {42}, 42, 42, 5.0f, 0, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        BotInventory inv;
        inv.spawn_weapon = row.spawn;
        for (const std::uint8_t w : row.owned) {
            inv.owned[w] = 1;
            inv.clip[w] = 5;
        }
        EXPECT_EQ(inv.prefers_other_for_range(s.info(), row.current, row.distance, row.mode), row.answer);
    }
}

// Order and width of the fed fields are part of the result, so reordering members or widening a
// count changes the hash. The negative clip and the two different bytes of 0x1234 expose errors in
// sign handling and byte order.
TEST(BotInventoryHash, FeedsTheFieldsInTheirOrder) {
    BotSummaryBuilder s;
    BotInventory inv;
    inv.reset(s.info(), 5, 0x20000080, 0, 26);
    inv.clip[7] = -2;
    inv.ammo[32] = 0x1234;
    inv.armour = 33;

    // The feed list written out by hand: bytes appended, then FNV-1a.
    std::vector<std::uint8_t> bytes;
    auto half = [&bytes](std::int16_t v) {
        // Going through the unsigned type keeps the shift free of sign extension: -2 becomes
        // 0xFFFE and is fed as 0xFE, then 0xFF.
        const auto u = static_cast<std::uint16_t>(v);
        bytes.push_back(static_cast<std::uint8_t>(u & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(u >> 8));
    };
    bytes.push_back(inv.ready);
    for (const std::int16_t c : inv.clip) half(c);
    for (const std::uint8_t o : inv.owned) bytes.push_back(o);
    for (const std::int16_t a : inv.ammo) half(a);
    bytes.push_back(inv.armour);
    bytes.push_back(inv.spawn_weapon);
    // One ready byte, 83 clips of two bytes, 83 owned flags, 33 pools of two bytes, then armour
    // and spawn weapon. A changed array size stops the test here, before the hashes are compared.
    ASSERT_EQ(bytes.size(), 1u + 166 + 83 + 66 + 2);
    std::uint64_t expected = 0xCBF29CE484222325u;
    // The XOR has to come before the multiplication; the other order is plain FNV-1 and gives
    // different values.
    for (const std::uint8_t b : bytes) expected = (expected ^ b) * 0x100000001B3u;

    StateHash h;
    inv.hash(h);
    EXPECT_EQ(h.value(), expected);

    // Every byte counts: one owned flag more changes the value.
    BotInventory other = inv;
    // The last owned flag, still 0 after the reset, so setting it also shows that the loop over
    // the flags reaches its end.
    other.owned[82] = 1;
    StateHash h2;
    other.hash(h2);
    EXPECT_NE(h2.value(), expected);
}

}  // namespace
}  // namespace gw
