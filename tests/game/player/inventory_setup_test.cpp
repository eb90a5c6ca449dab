/*
 * Checks what a player holds when a level starts, by running whole level starts and by calling the
 * restore, strip and clear steps directly. A carried loadout is copied in first, then the level's
 * kit either replaces it or is skipped because a certain weapon is already held. Level-bound
 * weapons whose model the level has not loaded are then taken away, and a request that can't be
 * met falls back to weapon 1. The tests share no state: each builds its own carry, weapon table
 * and availability list, and compares whole lists so that an unexpected extra entry fails too.
 */
#include "game/player/inventory_setup.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

#include "support/game/player/inventory_kit.hpp"

namespace gw::player {
namespace {

using Sparse = std::vector<std::pair<std::size_t, std::int16_t>>;

// The indexes come out in ascending order, so expected lists must be written in ascending order as
// well. Any non-zero byte counts as held, not just 1.
std::vector<std::size_t> held_weapons(const objects::Inventory& inv) {
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < inv.held.size(); ++i)
        if (inv.held[i] != 0) out.push_back(i);
    return out;
}

// Pairs each index with its count, lowest index first. Negative counts are kept, and zeros are
// dropped, so this can't tell a zero entry from a list that ends before it.
Sparse nonzero(const std::vector<std::int16_t>& counts) {
    Sparse out;
    for (std::size_t i = 0; i < counts.size(); ++i)
        if (counts[i] != 0) out.emplace_back(i, counts[i]);
    return out;
}

// Weapon 45 is no kit's; its request survives only where the kit is skipped.
objects::LevelCarry weapons_2_16_and_45_carried() {
    // Both weapons that can make a level skip its kit, 2 and 16, are held here, so one carry
    // serves every row. The clips (5, 7, 10) and rounds (30, 3) differ from what the kits give,
    // which shows whether a value was carried or given.
    return test::CarryBuilder{}
        .hold(2, 5)
        .hold(16, 7)
        .hold(45, 10)
        .rounds(1, 30)
        .rounds(4, 3)
        .body(60.0f, 33.0f)
        .request(45)
        .build();
}

TEST(PlayerInventorySetup, GivesEachLevelItsKitAndKeepsACarriedOneWhereTheKitIsSkipped) {
    // Names the carried weapon that makes the level leave its kit out. The carry holds both 2 and
    // 16, so the loop below needs to tell just Never from the rest; which weapon matters is
    // checked in the next test.
    enum class Skip { Never, Holds2, Holds16 };
    struct Row {
        const char* name;
        // Every level in the list must give the same result, and each is started twice: with
        // nothing carried and with the carry.
        std::vector<std::uint32_t> levels;
        Skip skip;
        std::uint8_t request;
        std::vector<std::size_t> held;  // weapons 78 and 1 included
        // Spare rounds by ammunition kind, not by weapon, and without what is in the clips. Weapon
        // 78, for instance, leaves 949 of kind 23 beside the 50 in its clip, 999 altogether.
        Sparse reserve;
        std::optional<float> armour;  // none: left as it came
    };
    // Forty weapons; the availability test further down counts on that number.
    const std::vector<std::size_t> default_held = {1,  2,  6,  10, 13, 14, 16, 17, 18, 21, 22, 24, 26, 28,
                                                   30, 36, 42, 44, 46, 48, 51, 52, 53, 54, 55, 58, 59, 65,
                                                   66, 67, 69, 70, 74, 78, 80, 82, 84, 86, 88, 89};
    // The whole level number picks the kit. 0x07300001 ends like kit a's 0x07000001 yet gets the
    // default kit, and 0x0700004A belongs to weapon 16 while its neighbours 0x07000049 and
    // 0x0700004B are default. Level 0 is default as well.
    const Row rows[] = {
        {"kit a", {0x07000001}, Skip::Never, 2, {1, 2, 74, 78, 91}, {{1, 41}, {22, 998}, {23, 949}, {26, 998}}, {}},
        {"kit a unless 2 is held",
         {0x07000002, 0x07000003, 0x07000004},
         Skip::Holds2,
         2,
         {1, 2, 74, 78, 91},
         {{1, 41}, {22, 998}, {23, 949}, {26, 998}},
         {}},
        {"kit b", {0x07000005}, Skip::Never, 2, {1, 2, 74, 78, 80, 84}, {{1, 41}, {22, 998}, {23, 949}}, {}},
        {"kit b unless 2 is held",
         {0x07000006},
         Skip::Holds2,
         2,
         {1, 2, 74, 78, 80, 84},
         {{1, 41}, {22, 998}, {23, 949}},
         {}},
        {"kit c", {0x07000007}, Skip::Never, 1, {1, 2, 74, 78, 80, 84}, {{1, 41}, {22, 998}, {23, 949}}, 0.0f},
        {"kit c unless 2 is held",
         {0x07000008},
         Skip::Holds2,
         1,
         {1, 2, 74, 78, 80, 84},
         {{1, 41}, {22, 998}, {23, 949}},
         0.0f},
        {"kit d",
         {0x07000009},
         Skip::Never,
         67,
         {1, 2, 67, 74, 78, 80, 86, 88, 91},
         {{1, 41}, {20, 993}, {22, 998}, {23, 949}, {26, 998}},
         {}},
        {"kit d unless 2 is held",
         {0x0700000A, 0x0700000B},
         Skip::Holds2,
         67,
         {1, 2, 67, 74, 78, 80, 86, 88, 91},
         {{1, 41}, {20, 993}, {22, 998}, {23, 949}, {26, 998}},
         {}},
        {"kit e",
         {0x0700000C},
         Skip::Never,
         30,
         {1, 2, 30, 74, 78, 80, 84, 88},
         {{1, 41}, {9, 991}, {22, 998}, {23, 949}},
         {}},
        {"kit e unless 2 is held",
         {0x0700000D},
         Skip::Holds2,
         30,
         {1, 2, 30, 74, 78, 80, 84, 88},
         {{1, 41}, {9, 991}, {22, 998}, {23, 949}},
         {}},
        {"weapon 16", {0x07000011}, Skip::Never, 16, {1, 16, 78, 80}, {{23, 949}}, {}},
        {"weapon 16 unless it is held",
         {0x07000012, 0x07000013, 0x0700004A},
         Skip::Holds16,
         16,
         {1, 16, 78, 80},
         {{23, 949}},
         {}},
        {"kit f",
         {0x07000014},
         Skip::Never,
         17,
         {1, 2, 17, 52, 55, 74, 78, 80, 84, 86},
         {{1, 41}, {16, 8}, {22, 998}, {23, 949}},
         {}},
        {"kit f unless 2 is held",
         {0x07000015, 0x07000016, 0x07000017},
         Skip::Holds2,
         17,
         {1, 2, 17, 52, 55, 74, 78, 80, 84, 86},
         {{1, 41}, {16, 8}, {22, 998}, {23, 949}},
         {}},
        {"weapon 51 with armour",
         {0x07000018, 0x07000019, 0x0700001A, 0x0700001B},
         Skip::Never,
         51,
         {1, 51, 78},
         {{15, 12}, {23, 949}},
         50.0f},
        {"default kit",
         {0x0700000E, 0x0700000F, 0x07000010, 0x0700001C, 0x07000049, 0x0700004B, 0x07000000, 0x09000001, 0x07300001,
          0},
         Skip::Never,
         2,
         default_held,
         {{1, 400},  {2, 999},  {3, 600},  {4, 100},  {5, 120},  {6, 60},   {7, 999},  {8, 30},   {9, 991},
          {10, 6},   {11, 999}, {12, 993}, {13, 999}, {14, 996}, {15, 12},  {16, 999}, {17, 999}, {18, 899},
          {19, 994}, {20, 993}, {21, 998}, {22, 998}, {23, 949}, {24, 998}, {25, 998}},
         {}},
    };
    const WeaponTable table = test::kit_weapon_table();
    const std::vector<std::uint8_t> all = test::availability();
    const objects::LevelCarry carried = weapons_2_16_and_45_carried();
    for (const Row& row : rows) {
        for (const std::uint32_t level : row.levels) {
            SCOPED_TRACE(testing::Message() << row.name << ", level " << std::hex << level);
            {
                // The inner braces end this trace before the carried half begins, so a failure
                // there is not reported as "nothing carried".
                SCOPED_TRACE("nothing carried");
                // The starting armour of 25 differs from the 0 and 50 that kits set and from the
                // carried 33, so the armour check shows where the final value came from.
                const test::KitResult r = test::start_level(level, nullptr, all, table, {100.0f, 25.0f});
                EXPECT_EQ(r.request, row.request);
                EXPECT_EQ(held_weapons(r.inventory), row.held);
                EXPECT_EQ(nonzero(r.inventory.rounds), row.reserve);
                EXPECT_EQ(r.body.armour, row.armour.value_or(25.0f));
                EXPECT_EQ(r.body.health, 100.0f);
            }
            SCOPED_TRACE("weapons 2, 16 and 45 carried");
            // No body is passed this time: health 60 and armour 33 have to come out of the carry.
            const test::KitResult r = test::start_level(level, &carried, all, table);
            EXPECT_EQ(r.body.health, 60.0f);
            // A kit that runs wipes the carry first, so the result equals the one with nothing
            // carried: weapon 45 is gone and the 30 and 3 carried rounds are not added to the
            // kit's. Armour is the exception, staying at the carried 33 unless the kit sets it.
            if (row.skip == Skip::Never) {
                EXPECT_EQ(r.request, row.request);
                EXPECT_EQ(held_weapons(r.inventory), row.held);
                EXPECT_EQ(nonzero(r.inventory.rounds), row.reserve);
                EXPECT_EQ(r.body.armour, row.armour.value_or(33.0f));
            } else {
                EXPECT_EQ(r.request, 45);
                // Weapons 1 and 78 are given even though the kit is skipped; the other three are
                // the carried ones.
                EXPECT_EQ(held_weapons(r.inventory), (std::vector<std::size_t>{1, 2, 16, 45, 78}));
                EXPECT_EQ(nonzero(r.inventory.rounds), (Sparse{{1, 30}, {4, 3}, {23, 949}}));
                // The carried clips stay at 5, 7 and 10 and are not topped up, while the two added
                // weapons arrive with filled clips.
                EXPECT_EQ(nonzero(r.inventory.loaded), (Sparse{{1, 1}, {2, 5}, {16, 7}, {45, 10}, {78, 50}}));
                EXPECT_EQ(r.body.armour, 33.0f);
            }
        }
    }
}

TEST(PlayerInventorySetup, SkipsAKitOnlyWhenTheHeldListReachesTheWeapon) {
    // The carried reserve of kind 1 (30) survives only a skipped kit; a kit
    // that runs clears it and gives weapon 2 with its 41 spare rounds when its slot exists.
    struct Row {
        const char* name;
        std::uint32_t level;
        std::size_t held_length;
        std::size_t held_weapon;  // set in the carried held list when inside it
        std::int16_t reserve_1;
    };
    // Length and flag both matter. With a list of 3 and entry 2 set, the kit is skipped and the
    // carried 30 stays. With a list of 2 the kit runs and clears the 30, but weapon 2 has no slot,
    // so its 41 rounds are not given either and 0 is left. In the last row the weapon 16 kit runs,
    // and it gives nothing of kind 1.
    const Row rows[] = {
        {"entry 2 set in a list of 3", 0x07000003, 3, 2, 30},
        {"a list of 2 has no entry 2", 0x07000003, 2, 2, 0},
        {"entry 2 clear", 0x07000003, 3, 99, 41},
        {"entry 16 set in a list of 17", 0x07000012, 17, 16, 30},
        {"a list of 16 has no entry 16", 0x0700004A, 16, 16, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        objects::LevelCarry carried = test::CarryBuilder{}.rounds(1, 30).build();
        // Replaces the whole held list, so its length is exactly the row's and no other weapon is
        // set.
        carried.held.assign(row.held_length, 0);
        // The guard keeps the write inside the list. Weapon 99 in a list of 3 relies on it to mean
        // that no flag is set.
        if (row.held_weapon < row.held_length) carried.held[row.held_weapon] = 1;
        const test::KitResult r = test::start_level(row.level, &carried, test::availability());
        EXPECT_EQ(r.inventory.rounds[1], row.reserve_1);
    }
}

// The expected clips have no entry for the held weapons 80, 84, 86 and 88, whose clips stay at 0,
// and do have one for 31, which is not held.
TEST(PlayerInventorySetup, DefaultKitFillsClipsAndGivesRoundsAloneForThreeWeapons) {
    const test::KitResult r = test::default_kit_inventory();
    EXPECT_EQ(r.request, 2);
    // 27, 31 and 37 get rounds but are not held; 31 fills its empty clip with 4
    // of its 10 rounds first.
    EXPECT_EQ(
        nonzero(r.inventory.loaded),
        (Sparse{{1, 1},  {2, 7},   {6, 8},   {10, 30}, {13, 25}, {14, 20}, {16, 7},  {17, 12}, {18, 30},  {21, 20},
                {22, 5}, {24, 15}, {26, 10}, {28, 10}, {30, 8},  {31, 4},  {36, 40}, {42, 6},  {44, 1},   {46, 1},
                {48, 3}, {51, 1},  {52, 1},  {53, 1},  {54, 1},  {55, 1},  {58, 2},  {59, 2},  {65, 100}, {66, 5},
                {67, 6}, {69, 1},  {70, 32}, {74, 1},  {78, 50}, {82, 1},  {89, 1}}));
    // Receiving rounds must not mark a weapon as held, not even 31, whose clip was filled.
    for (const std::size_t w : std::array<std::size_t, 3>{27, 31, 37})
        EXPECT_EQ(r.inventory.held[w], 0) << "weapon " << w;
    EXPECT_EQ(r.inventory.rounds[8], 30);    // weapon 27's kind, at its maximum
    EXPECT_EQ(r.inventory.rounds[10], 6);    // weapon 31's kind
    EXPECT_EQ(r.inventory.rounds[11], 999);  // weapon 37's kind
    EXPECT_EQ(r.inventory.rounds[6], 60);    // weapon 22, given after the rounds, at its maximum
}

TEST(PlayerInventorySetup, StripsHeldLevelBoundWeaponsTheLevelDoesNotLoad) {
    // Level 0x07000003 keeps the carried inventory (weapon 2 is held), so only
    // the strip decides what stays. The carried request is the row's weapon.
    struct Row {
        const char* name;
        std::size_t weapon;
        // The weapon's byte in the availability list. The strip accepts 1 alone, so 2 counts as
        // not loaded here.
        std::uint8_t available;
        // How many weapon records the table has. A weapon at or past this number has no record, so
        // nothing marks it as level-bound.
        std::size_t table_size;
        bool kept;
        // What the request ends as: the carried weapon if it can still be asked for, otherwise 1.
        std::uint8_t request;
    };
    // Weapons 113 and 114 sit on either side of the bound: 113 is stripped, while 114 stays
    // although its model is missing too. Weapon 100 shows the table's end: with 101 records it has
    // one and is stripped, with 100 it has none and is kept.
    const Row rows[] = {
        {"level-bound, model missing", 6, 0, 115, false, 1},
        {"level-bound, model loaded", 16, 1, 115, true, 16},
        {"level-bound, availability 2", 51, 2, 115, false, 1},
        {"byte 4 is 2", 22, 0, 115, true, 22},
        {"not level-bound", 45, 0, 115, true, 45},
        {"last weapon looked at", 113, 0, 115, false, 1},
        {"past the weapons looked at", 114, 0, 115, true, 114},
        {"inside a table that ends after it", 100, 0, 101, false, 1},
        // Kept, but its group number reads as 0 past the table: the request falls back.
        {"past the table's end", 100, 0, 100, true, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const objects::LevelCarry carried =
            test::CarryBuilder{}.hold(2, 7).hold(row.weapon, 5).request(static_cast<std::uint8_t>(row.weapon)).build();
        // Every entry is 1 except the row's weapon, so no other held weapon can be stripped.
        const std::vector<std::uint8_t> available = test::availability(115, 1, {{row.weapon, row.available}});
        const test::KitResult r =
            test::start_level(0x07000003, &carried, available, test::kit_weapon_table(row.table_size));
        EXPECT_EQ(r.inventory.held[row.weapon] != 0, row.kept);
        // Weapon 2 has to survive in each row, since holding it is what keeps the kit from
        // running.
        EXPECT_EQ(r.inventory.held[2], 1);
        EXPECT_EQ(r.request, row.request);
    }
}

// Every flag of held lists of several lengths, with flag bytes other than 1,
// against the rule taken flag by flag: a flag in any place of the list (the
// first and last of each run of sixteen, either side of the 64th) is looked
// at, whatever non-zero byte it holds, and none past the weapons looked at.
TEST(PlayerInventorySetup, StripLooksAtEveryHeldFlagWhateverItsByteAndPlace) {
    constexpr std::size_t TABLE = 110;  // the last few weapons looked at have no record
    test::WeaponTableBuilder b(TABLE);
    // Every fifth weapon, starting at 4, gets the value 2, which does not make it level-bound;
    // just the value 1 does.
    for (std::size_t w = 0; w < TABLE; ++w) b.weapon(w).level_restricted(w % 5 == 4 ? 2 : 1);
    const WeaponTable table = b.build();
    std::vector<std::uint8_t> available(100);  // weapons past it read as `missing`
    for (std::size_t w = 0; w < available.size(); ++w) available[w] = static_cast<std::uint8_t>(w % 3 == 0);
    constexpr std::array<std::uint8_t, 4> FLAG_BYTES = {1, 2, 0x80, 0xFF};
    // 120 runs past the weapons looked at and 114 ends exactly with them. 65 and 17 each leave a
    // single flag after a full run of 64 or 16, where a loop over blocks could miss it.
    for (const std::size_t length : {std::size_t{120}, std::size_t{114}, std::size_t{65}, std::size_t{17}}) {
        for (const std::uint8_t missing : {std::uint8_t{0}, std::uint8_t{1}}) {
            SCOPED_TRACE(testing::Message() << "held list " << length << ", missing " << int{missing});
            objects::Inventory inv = objects::Inventory::item_table();
            inv.held.assign(length, 0);
            // Clears every seventh flag, starting at 6. The cycles of 3, 4, 5 and 7 share no
            // factor, so availability, flag byte, restriction and held state keep meeting in new
            // combinations.
            for (std::size_t w = 0; w < length; ++w)
                if (w % 7 != 6) inv.held[w] = FLAG_BYTES[w % FLAG_BYTES.size()];
            // The strip writes to the list in place, so the rule needs a copy of the flags as they
            // were.
            const std::vector<std::uint8_t> before = inv.held;
            strip_unavailable(table, available, inv, missing);
            for (std::size_t w = 0; w < length; ++w) {
                const std::uint8_t shown = w < available.size() ? available[w] : missing;
                // Weapon 1 is stripped: held, availability 0, restriction 1. Weapon 3 stays
                // because its availability is 1, and weapon 4 because its restriction is 2. Weapon
                // 100 lies past the availability list, so `missing` decides: 0 strips it, 1 keeps
                // it. Weapon 110 has no record and stays.
                const bool stripped =
                    w < KIT_WEAPON_COUNT && w < TABLE && before[w] != 0 && shown != 1 && w % 5 != 4;
                // A kept flag must hold its old byte, so 0x80 may not be turned into 1.
                EXPECT_EQ(inv.held[w], stripped ? 0 : before[w]) << "weapon " << w;
            }
        }
    }
}

TEST(PlayerInventorySetup, GivesOnlyWhatTheAvailabilityListAllows) {
    // The default kit's weapons that the strip takes away when their availability byte isn't 1.
    const std::vector<std::size_t> level_bound = {6, 16, 51, 84, 88};
    {
        SCOPED_TRACE("nothing available");
        // An empty list must act like one full of zeros: a weapon without an entry is not
        // available.
        for (const std::vector<std::uint8_t>& available : {test::availability(114, 0), std::vector<std::uint8_t>{}}) {
            // One level each from kit a, kit d, weapon 16, weapon 51 with armour and the default
            // kit.
            for (const std::uint32_t level : {0x07000001u, 0x07000009u, 0x07000011u, 0x07000018u, 0x0700000Eu}) {
                SCOPED_TRACE(testing::Message() << std::hex << level << std::dec << ", list of " << available.size());
                const test::KitResult r = test::start_level(level, nullptr, available);
                // Weapons 1 and 78 need their models as well, so nothing at all is held.
                EXPECT_EQ(held_weapons(r.inventory), std::vector<std::size_t>{});
                // The default kit's rounds alone ask for no model.
                const Sparse rounds = level == 0x0700000E ? Sparse{{8, 30}, {10, 6}, {11, 999}} : Sparse{};
                EXPECT_EQ(nonzero(r.inventory.rounds), rounds);
                // The fallback is 1 even though weapon 1 is not held here.
                EXPECT_EQ(r.request, 1);
            }
        }
    }
    {
        SCOPED_TRACE("weapon 78 needs a list of at least 79 entries");
        // A list of 78 entries ends at index 77, so weapon 78 has none; one entry more and it is
        // given.
        EXPECT_EQ(test::start_level(0x0700000E, nullptr, test::availability(78)).inventory.held[78], 0);
        EXPECT_EQ(test::start_level(0x0700000E, nullptr, test::availability(79)).inventory.held[78], 1);
    }
    {
        SCOPED_TRACE("a byte of 2 gives the weapon, and the strip then takes level-bound ones away");
        // Giving accepts a 2 while the strip asks for exactly 1, so a level-bound weapon is first
        // given and then removed.
        const test::KitResult r = test::start_level(0x0700000E, nullptr, test::availability(114, 2));
        for (const std::size_t w : level_bound) EXPECT_EQ(r.inventory.held[w], 0) << "weapon " << w;
        // The strip clears the held flag and leaves the clip alone, which shows that weapon 6
        // really was given before it was taken.
        EXPECT_EQ(r.inventory.loaded[6], 8);  // the clip stays filled
        // 40 weapons in the default kit less the 5 level-bound ones leaves 35.
        EXPECT_EQ(held_weapons(r.inventory).size(), std::size_t{40} - level_bound.size());
        EXPECT_EQ(r.request, 2);
    }
    {
        SCOPED_TRACE("kit d's request 67 missing");
        const test::KitResult r = test::start_level(0x07000009, nullptr, test::availability(114, 1, {{67, 0}}));
        EXPECT_EQ(r.inventory.held[67], 0);
        EXPECT_EQ(r.request, 1);
    }
}

TEST(RestoreCarriedLoadout, CopiesEveryListBitForBitAtItsOwnLength) {
    objects::LevelCarry carried;
    // The carry stores unsigned counts and the inventory signed ones. The bits must pass through
    // unchanged, so 0xFFFF becomes -1 and 0x8000 becomes -32768, with no clamping. The lists have
    // different lengths (3, 5, 4 and 2) to show that each keeps its own.
    carried.rounds = {0xFFFF, 0x8000, 7};
    carried.clips = {1, 2, 3, 4, 0x7FFF};
    carried.held = {0, 1, 0, 1};
    carried.inventory_bytes = {9, 8};
    carried.channel_values.assign(256, 0);
    // Sets the last value here and the first source below, so a copy that stops short at either
    // end is noticed.
    carried.channel_values[255] = 4;
    carried.channel_sources.assign(256, 0);
    carried.channel_sources[0] = 0xDEADBEEF;
    carried.health = 12.5f;
    carried.armour = 7.25f;
    carried.status = 99;

    objects::Inventory inv = objects::Inventory::item_table();
    objects::Health body;
    // Pain is not part of the carry; a value other than 0 shows that the restore leaves it alone.
    body.pain = 3.0f;
    Channels channels;
    // The carried status is not stored in any of the three targets but handed back as the return
    // value.
    EXPECT_EQ(restore_carried_loadout(carried, body, inv, channels), 99);
    EXPECT_EQ(inv.rounds, (std::vector<std::int16_t>{-1, -32768, 7}));
    EXPECT_EQ(inv.loaded, (std::vector<std::int16_t>{1, 2, 3, 4, 32767}));
    EXPECT_EQ(inv.held, carried.held);
    EXPECT_EQ(inv.weapon_marks, carried.inventory_bytes);
    EXPECT_EQ(inv.keys.size(), objects::INVENTORY_KEY_COUNT);  // not carried, not touched
    EXPECT_EQ(channels.values, carried.channel_values);
    EXPECT_EQ(channels.set_frames, carried.channel_sources);
    EXPECT_EQ(body.health, 12.5f);
    EXPECT_EQ(body.armour, 7.25f);
    EXPECT_EQ(body.pain, 3.0f);
}

TEST(RestoreCarriedLoadout, ChannelListsOfAnotherLengthBecome256WithTheRestClear) {
    struct Row {
        const char* name;
        std::size_t carried_length;
        std::size_t level_length;
    };
    // With 10 carried into a level list of 300, entries 0 to 9 are copied, 10 to 255 become 0 and
    // the list shrinks to 256. With 300 carried, entries 256 to 299 are dropped. A level list of
    // 10 grows to 256.
    const Row rows[] = {
        {"10 carried", 10, 256},
        {"300 carried", 300, 256},
        {"10 carried into a longer level list", 10, 300},
        {"256 carried into a shorter level list", 256, 10},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        objects::LevelCarry carried = test::CarryBuilder{}.build();
        carried.channel_values.resize(row.carried_length);
        carried.channel_sources.resize(row.carried_length);
        for (std::size_t i = 0; i < row.carried_length; ++i) {
            // The values run from 1 to 7 and are never 0, so a copied entry can't be mistaken for
            // a cleared one.
            carried.channel_values[i] = static_cast<std::uint8_t>(i % 7 + 1);
            carried.channel_sources[i] = static_cast<std::uint32_t>(1000 + i);
        }
        Channels channels;
        // Fills the level's lists with a marker, so an old entry that is neither overwritten nor
        // cleared shows up.
        channels.values.assign(row.level_length, 0xEE);
        channels.set_frames.assign(row.level_length, 0xEEEE);
        objects::Inventory inv = objects::Inventory::item_table();
        objects::Health body;
        restore_carried_loadout(carried, body, inv, channels);
        // These two must stop the test on failure, because the loop below indexes up to COUNT.
        ASSERT_EQ(channels.values.size(), Channels::COUNT);
        ASSERT_EQ(channels.set_frames.size(), Channels::COUNT);
        for (std::size_t i = 0; i < Channels::COUNT; ++i) {
            const bool copied = i < row.carried_length;
            EXPECT_EQ(channels.values[i], copied ? carried.channel_values[i] : 0) << "channel " << i;
            EXPECT_EQ(channels.set_frames[i], copied ? carried.channel_sources[i] : 0) << "channel " << i;
        }
    }
}

TEST(PlayerInventorySetup, ClearStopsAtTheEndOfAShortCarriedHeldList) {
    // 10 held entries beside 114 clip entries: the clear must not write held
    // past its end (caught under the address sanitizer), and clips past it stay.
    objects::LevelCarry carried = test::CarryBuilder{}.rounds(1, 30).build();
    // Weapon 2 is held here, but this level runs its kit regardless, so the clear does take place.
    carried.held.assign(10, 1);
    carried.clips.assign(114, 5);
    const test::KitResult r = test::start_level(0x07000001, &carried, test::availability());
    // The clear empties all ten entries, then the kit sets 1 and 2, the two of its weapons that
    // fit in the list.
    EXPECT_EQ(r.inventory.held, (std::vector<std::uint8_t>{0, 1, 1, 0, 0, 0, 0, 0, 0, 0}));
    ASSERT_EQ(r.inventory.loaded.size(), 114u);
    EXPECT_EQ(r.inventory.loaded[1], 1);
    EXPECT_EQ(r.inventory.loaded[2], 7);
    // Entry 9 is the last one that both lists have, so it is the last clip cleared.
    EXPECT_EQ(r.inventory.loaded[9], 0);
    for (std::size_t i = 10; i < 114; ++i) EXPECT_EQ(r.inventory.loaded[i], 5) << "clip " << i;
    EXPECT_EQ(nonzero(r.inventory.rounds), (Sparse{{1, 41}}));  // weapons 74, 78 and 91 have no held entry
    EXPECT_EQ(r.request, 2);
}

// Lists of odd lengths around the weapons looked at: every entry up to the
// shorter of them and 114 is cleared, none after it, and every round count.
TEST(PlayerInventorySetup, ClearEmptiesEachListToItsBoundAndNoFurther) {
    // The bounds come to 114, 113, 9 and 15: the first is capped by the weapons looked at, the
    // second by the held list and the third by the clips. The last case also has no ammunition
    // kinds, so clearing an empty round list must work.
    for (const auto& [loaded_count, held_count, kinds] :
         {std::tuple<std::size_t, std::size_t, std::size_t>{130, 130, 41}, {114, 113, 7}, {9, 33, 1}, {15, 15, 0}}) {
        SCOPED_TRACE(testing::Message() << loaded_count << " clips, " << held_count << " held, " << kinds << " kinds");
        objects::Inventory inv;
        // Every entry starts non-zero, so both a missed clear and one that goes too far are
        // visible.
        inv.rounds.assign(kinds, -1);
        inv.loaded.assign(loaded_count, -1);
        inv.held.assign(held_count, 0xFF);
        clear_inventory(inv);
        const std::size_t bound = std::min({loaded_count, held_count, KIT_WEAPON_COUNT});
        // The bound does not apply to the round counts: they are indexed by kind, and all of them
        // go to 0.
        EXPECT_EQ(inv.rounds, std::vector<std::int16_t>(kinds, 0));
        for (std::size_t i = 0; i < loaded_count; ++i) EXPECT_EQ(inv.loaded[i], i < bound ? 0 : -1) << "clip " << i;
        for (std::size_t i = 0; i < held_count; ++i) EXPECT_EQ(inv.held[i], i < bound ? 0 : 0xFF) << "held " << i;
    }
}

}  // namespace
}  // namespace gw::player
