/*
 * Checks how an inventory takes ammunition and pick-ups according to the weapon table. Fixed
 * tables pin down single rules: which weapon a fill goes to, where the carried rounds stop, which
 * weapon is preferred, and the word that give_pickup answers with. A random run then compares
 * add_ammo with a separate 64-bit reference after every call. An Inventory keeps its state between
 * calls, so in the tests that reuse one the order of the calls matters.
 */
#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/objects/inventory.hpp"
#include "support/exe/weapon_records.hpp"

namespace gw::objects {
namespace {

// Kind 2 (max 300): 20 fills itself from its first rounds (clip 8), 21 a
// variant of 20 sharing its kind, 22 a plain weapon. Kind 3 (max 32000): 30.
// 40 a variant of 20 on kind 3 (uses its own count).
WeaponTable rules_table() {
    test::WeaponTableBuilder b(100);
    // The 0x10 flag is what makes a weapon fill itself from its first rounds; weapon 22 lacks it
    // and only carries.
    b.weapon(20).model(0x05000020).slot(20).ammo_kind(2).clip_size(8).flags_68(0x10);
    b.weapon(21).model(0x05000021).slot(20).ammo_kind(2).clip_size(6).variant(1).flags_68(0x10);
    b.weapon(22).model(0x05000022).slot(22).ammo_kind(2).clip_size(4);
    b.weapon(30).model(0x05000030).slot(30).ammo_kind(3).clip_size(10);
    // The slot points at weapon 20, but the kinds differ, so 40 does not count as a variant of 20
    // when ammunition is shared.
    b.weapon(40).model(0x05000040).slot(20).ammo_kind(3).clip_size(3).variant(1);
    // 32000 lies close to the 16-bit limit of 32767, so a sum of carried and new rounds can pass
    // that limit before it is cut to the maximum.
    b.max_rounds(2, 300).max_rounds(3, 32000);
    return b.build();
}

struct AmmoRow {
    const char* name;
    std::size_t weapon;
    std::int16_t rounds_before;  // of the weapon's kind
    std::int16_t loaded_before;  // of its base weapon
    std::int16_t n;
    // Counts both the rounds loaded and the rounds carried.
    std::uint16_t taken;
    std::int16_t rounds_after;
    std::int16_t loaded_after;
};

TEST(InventoryRules, AddAmmoFillsSelfFillingWeaponsFirstAndStopsAtTheMaximum) {
    const WeaponTable t = rules_table();
    // The maximum is checked before the fill, so a full kind refuses rounds even for an empty
    // weapon. Otherwise the fill comes first: 20 rounds for weapon 20 put 8 in the clip and 12 in
    // the carried count. Variant 21 loads its own clip size of 6 into weapon 20 and carries the
    // other 4. For weapon 30 the sum of 60000 would wrap to -5536 in 16 bits; the expected answer
    // is 2000 taken.
    const AmmoRow rows[] = {
        {"at the maximum nothing, loaded untouched", 20, 300, 0, 10, 0, 300, 0},
        {"first rounds fill the weapon, the rest is carried", 20, 0, 0, 20, 20, 12, 8},
        {"an amount that only fills the weapon", 20, 7, 0, 5, 5, 7, 5},
        {"an amount of exactly one fill", 20, 7, 0, 8, 8, 7, 8},
        {"a loaded weapon takes no fill", 20, 0, 3, 20, 20, 20, 3},
        {"a variant fills its base weapon", 21, 0, 0, 10, 10, 4, 6},
        {"a plain weapon only carries", 22, 290, 0, 20, 10, 300, 0},
        {"16-bit sums do not wrap below the maximum", 30, 30000, 0, 30000, 2000, 32000, 0},
        {"a negative amount takes nothing", 30, 100, 0, -5, 0, 100, 0},
        {"zero takes nothing", 30, 100, 0, 0, 0, 100, 0},
    };
    for (const AmmoRow& r : rows) {
        SCOPED_TRACE(r.name);
        Inventory inv = Inventory::empty(100, 4);
        const std::size_t kind = t.ammo_type(r.weapon), base = t.base_of(r.weapon);
        inv.rounds[kind] = r.rounds_before;
        inv.loaded[base] = r.loaded_before;
        EXPECT_EQ(inv.add_ammo(t, r.weapon, r.n), r.taken);
        EXPECT_EQ(inv.rounds[kind], r.rounds_after);
        EXPECT_EQ(inv.loaded[base], r.loaded_after);
    }
    // A weapon whose kind lies past the rounds list.
    Inventory few = Inventory::empty(100, 2);
    EXPECT_EQ(few.add_ammo(t, 30, 5), 0);
}

TEST(InventoryRules, BaseOfAndPrefersFollowTheTable) {
    test::WeaponTableBuilder b(100);
    b.weapon(20).slot(20).ammo_kind(2);
    b.weapon(21).slot(20).ammo_kind(2).variant(1);
    b.weapon(40).slot(20).ammo_kind(3).variant(1);
    b.weapon(41).slot(20).ammo_kind(2);  // same class and kind, but no variant byte
    // Preference classes: weapon 66 ranks first, 1 last; 80 is a class never left.
    for (const int w : {66, 50, 26, 24, 28, 22, 21, 8, 16, 14, 13, 12, 18, 6, 4, 2, 10, 1})
        if (w != 21) b.weapon(static_cast<std::size_t>(w)).slot(static_cast<std::uint16_t>(w));
    b.weapon(80).slot(80);
    const WeaponTable t = b.build();
    // A weapon maps to its slot when it has the variant byte and shares the slot weapon's
    // ammunition kind. 40 fails on the kind and 41 on the byte, and 500 lies past the table; all
    // three map to themselves.
    EXPECT_EQ(t.base_of(21), 20u);
    EXPECT_EQ(t.base_of(40), 40u);
    EXPECT_EQ(t.base_of(41), 41u);
    EXPECT_EQ(t.base_of(500), 500u);
    struct Row {
        std::size_t cur, taken;
        bool prefers;
    };
    // A switch needs both weapons ranked and the taken one earlier in the list above, so 10 gives
    // way to 2 but 4 does not. Weapon 3 is unranked and loses on either side. The current weapon
    // is cut to a byte, which turns 257 into 1.
    const Row rows[] = {
        {1, 66, true},   {66, 1, false}, {2, 4, true},   {4, 2, false},
        {80, 66, false}, {1, 3, false},  {3, 66, false}, {256 + 1, 66, true} /* weapon 1 to a byte */,
        {50, 99, false}, {10, 2, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.cur << " -> " << r.taken);
        EXPECT_EQ(t.prefers(r.cur, r.taken), r.prefers);
    }
}

struct GiftRow {
    const char* name;
    PickupGift gift;
    float armour_before;
    std::uint32_t upgrade;
    std::uint64_t word;
    float armour_after;
};

TEST(InventoryRules, GivePickupAnswersTheGiveWordPerClass) {
    const WeaponTable t = rules_table();
    // The low 16 bits of the word hold the answer code, the next 16 the gift's kind and the upper
    // 32 the rounds taken or the text value. Thirty rounds (0x1E) for weapon 22 (0x16) give
    // 0x0000'001E'0016'0001. 0xFFFF means refused. The code is not the pick-up class: classes 4, 5
    // and 6 answer 5, 6 and 4.
    const GiftRow rows[] = {
        {"weapon not held", {0, 22, 3, 0}, 0.0f, 0, 0x0016'0000, 0.0f},
        {"rounds", {1, 22, 30, 0}, 0.0f, 0, 0x0000'001E'0016'0001, 0.0f},
        {"rounds refused at nothing taken", {1, 22, 0, 0}, 0.0f, 0, 0xFFFF, 0.0f},
        {"key", {2, 17, 0, 0}, 0.0f, 0, 0x0011'0002, 0.0f},
        {"key past the list still answers", {2, 300, 0, 0}, 0.0f, 0, 0x012C'0002, 0.0f},
        {"armour below 50", {3, 0, 0, 0}, 20.0f, 0, 3, 50.0f},
        {"armour at 50", {3, 0, 0, 0}, 50.0f, 0, 0xFFFF, 50.0f},
        {"label", {4, 9, 0, 0xDEADBEEF}, 0.0f, 0, 0xDEADBEEF'0000'0005, 0.0f},
        {"message", {5, 9, 0, 7}, 0.0f, 0, 6, 0.0f},
        {"bonus", {6, 9, 0, 7}, 0.0f, 0, 4, 0.0f},
        {"unknown class", {7, 9, 0, 7}, 0.0f, 0, 0xFFFF, 0.0f},
    };
    for (const GiftRow& r : rows) {
        SCOPED_TRACE(r.name);
        Inventory inv = Inventory::empty(100, 4);
        float armour = r.armour_before;
        EXPECT_EQ(inv.give_pickup(t, r.gift, true, armour, r.upgrade), r.word);
        EXPECT_EQ(armour, r.armour_after);
        // Kind 300 gets its answer although the key list has no such entry, so the check must not
        // index the list with it.
        if (r.gift.pickup_class == 2 && r.gift.kind < 256) {
            EXPECT_EQ(inv.keys[r.gift.kind], 1);
        }
    }
}

// All the calls share one inventory, and each answer depends on what the earlier calls left held.
TEST(InventoryRules, AWeaponAlreadyHeldAddsItsRoundsAndTheVariantIsTestedOnItsOwnNumber) {
    const WeaponTable t = rules_table();
    Inventory inv = Inventory::empty(100, 4);
    float armour = 0.0f;
    // Weapon 22 twice: the second time it is held and gives rounds.
    EXPECT_EQ(inv.give_pickup(t, {0, 22, 5, 0}, true, armour, 0), 0x0016'0000u);
    EXPECT_EQ(inv.give_pickup(t, {0, 22, 5, 0}, true, armour, 0), 0x0000'0005'0016'0001u);
    // Variant 21 marks its class 20 as held, yet the next pick-up of 21 tests
    // held[21] and goes through `give` again (which tops the rounds up).
    EXPECT_EQ(inv.give_pickup(t, {0, 21, 5, 0}, true, armour, 0), 0x0015'0000u);
    EXPECT_EQ(inv.held[20], 1);
    EXPECT_EQ(inv.held[21], 0);
    EXPECT_EQ(inv.give_pickup(t, {0, 21, 5, 0}, true, armour, 0), 0x0015'0000u);
    // Not allowed to take weapons: refused.
    EXPECT_EQ(inv.give_pickup(t, {0, 30, 5, 0}, false, armour, 0), 0xFFFFu);
}

// add_ammo in 64-bit arithmetic, written apart from the code under test.
std::int64_t reference_add_ammo(std::vector<std::int64_t>& rounds, std::vector<std::int64_t>& loaded,
                                const WeaponTable& t, std::size_t w, std::int64_t n) {
    const std::size_t k = t.ammo_type(w);
    // The random table includes a kind one past the list, and weapon numbers past the table reach
    // this line too.
    if (k >= rounds.size()) return 0;
    const std::int64_t max = static_cast<std::int16_t>(t.max_rounds(k));
    if (n <= 0 || rounds[k] >= max) return 0;
    std::int64_t first = 0;
    if ((t.word_68(w) & 0x10) != 0) {
        std::size_t b = w;
        // The variant has to share the kind of the weapon in its slot; otherwise it fills its own
        // clip.
        if (w < t.weapons.size() && t.variant(w) != 0 && t.ammo_type(t.id_hi(w)) == k) b = t.id_hi(w);
        if (b < loaded.size() && loaded[b] == 0) {
            const std::int64_t fill = static_cast<std::int16_t>(t.word_92(w));
            first = std::min(fill, n);
            loaded[b] = first;
            // Takes off the whole fill, not just what was loaded. With a fill of 8 and 5 rounds n
            // becomes -3, and the function returns the 5 loaded without touching the carried
            // count.
            n -= fill;
            if (n <= 0) return first;
        }
    }
    const std::int64_t old = rounds[k];
    rounds[k] = std::min(max, old + n);
    return rounds[k] - old + first;
}

TEST(InventoryRules, RandomAmmoGiftsMatchAWideReference) {
    // The seed is fixed and the standard defines the sequence of mt19937. The values are taken
    // with % rather than through a distribution, whose results may differ between libraries, so a
    // failure can be repeated.
    std::mt19937 gen(0x145);
    for (int round = 0; round < 40; ++round) {
        test::WeaponTableBuilder b(24);
        const std::size_t kinds = 5;
        for (std::size_t k = 0; k < kinds; ++k) b.max_rounds(k, static_cast<std::uint16_t>(gen() % 32768));
        // Slots reach 25 and kinds reach 5, both past their lists on purpose, so bad references
        // are part of the comparison.
        for (std::size_t w = 1; w < 24; ++w)
            b.weapon(w)
                .slot(static_cast<std::uint16_t>(gen() % 26))
                .ammo_kind(static_cast<std::uint8_t>(gen() % (kinds + 1)))
                .clip_size(static_cast<std::uint16_t>(gen() % 40))
                .variant(static_cast<std::uint8_t>(gen() % 3 == 0))
                .flags_68(gen() % 2 == 0 ? 0x10u : 0u);
        const WeaponTable t = b.build();
        Inventory inv = Inventory::empty(24, kinds);
        std::vector<std::int64_t> rounds(kinds, 0), loaded(24, 0);
        for (int call = 0; call < 200; ++call) {
            const std::size_t w = gen() % 26;
            // Amounts start from -5000 to 34999. Those above 32767 wrap to negative when narrowed,
            // for example 34999 to -30537, so both sides also see strongly negative gifts.
            const auto n = static_cast<std::int16_t>(static_cast<int>(gen() % 40000) - 5000);
            if (gen() % 16 == 0) {  // empty a weapon now and then, so fills happen again
                const std::size_t e = gen() % 24;
                // Both sides must be emptied together, or every later comparison would fail.
                inv.loaded[e] = 0;
                loaded[e] = 0;
            }
            ASSERT_EQ(inv.add_ammo(t, w, n), reference_add_ammo(rounds, loaded, t, w, n)) << w << " " << n;
            // The whole state is compared after each call, so a mismatch stops at the call that
            // caused it, with its weapon and amount printed.
            for (std::size_t k = 0; k < kinds; ++k) ASSERT_EQ(inv.rounds[k], rounds[k]);
            for (std::size_t i = 0; i < 24; ++i) ASSERT_EQ(inv.loaded[i], loaded[i]);
        }
    }
}

// The answer carries the pick-up's own number, 6 or 10, while the weapon marked as held is 2 or,
// with the upgrade argument at 1, 12. Weapon 10 exists in the table, so held[10] staying 0 shows
// that the pick-up was really redirected.
TEST(InventoryRules, PickupKindsSixAndTenMapToTheirItems) {
    test::WeaponTableBuilder b(20);
    b.weapon(2).model(0x05000002).slot(2).ammo_kind(1).clip_size(7);
    b.weapon(10).model(0x05000010).slot(10).ammo_kind(1).clip_size(7);
    b.weapon(12).model(0x05000012).slot(12).ammo_kind(1).clip_size(7);
    b.max_rounds(1, 100);
    const WeaponTable t = b.build();
    Inventory inv = Inventory::empty(20, 2);
    float armour = 0.0f;
    EXPECT_EQ(inv.give_pickup(t, {0, 6, 1, 0}, true, armour, 0), 0x0006'0000u);
    EXPECT_EQ(inv.held[2], 1);
    EXPECT_EQ(inv.give_pickup(t, {0, 10, 1, 0}, true, armour, 1), 0x000A'0000u);
    EXPECT_EQ(inv.held[12], 1);
    EXPECT_EQ(inv.held[10], 0);
}

}  // namespace
}  // namespace gw::objects
