/*
 * Checks what an inventory starts with, how it takes gifts of weapons and rounds, and how pickups
 * map to item ids and points. The gift cases pass a weapon table, a weapon index, a signed round
 * count and a permission flag to give, then read back three columns: held by slot, loaded by
 * weapon, rounds by ammunition kind. Fixed cases pin the rules with numbers worked by hand; a
 * random sequence then runs a wider model beside the inventory, both keeping their state from call
 * to call.
 */
#include "game/objects/inventory.hpp"

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "support/exe/weapon_records.hpp"

namespace gw::objects {
namespace {

// Weapons 10..13 on ammunition kind 2 (maximum 300): 10 a plain weapon with a
// clip of 8, 11 a variant of 10 (same kind), 12 a variant of 10 on kind 3, 13
// without a model. 82 and 83 for the replacement rule.
WeaponTable small_table() {
    test::WeaponTableBuilder b(90);
    b.weapon(10).model(0x05000010).slot(10).ammo_kind(2).clip_size(8);
    b.weapon(11).model(0x05000011).slot(10).ammo_kind(2).clip_size(6).variant(1);
    b.weapon(12).model(0x05000012).slot(10).ammo_kind(3).clip_size(5).variant(1);
    b.weapon(13).slot(13).ammo_kind(2).clip_size(4);
    b.weapon(82).model(0x05000082).slot(82).ammo_kind(3).clip_size(1);
    b.weapon(83).model(0x05000083).slot(83).ammo_kind(3).clip_size(1);
    // Kind 3's maximum is also the largest signed 16-bit value, so its own limit and the ceiling
    // on sums coincide; kind 2's 300 tells the two apart.
    b.max_rounds(2, 300).max_rounds(3, 32767);
    return b.build();
}

TEST(Inventory, StartsWithTheDefaultWeaponsWhereTheTableHasThem) {
    const Inventory full = Inventory::with_defaults(90, 4);
    EXPECT_EQ(full.rounds, (std::vector<std::int16_t>{0, 41, 0, 0}));
    EXPECT_EQ(full.keys.size(), 256u);
    EXPECT_EQ(full.weapon_marks, std::vector<std::uint8_t>(90, 0));
    struct Row {
        std::size_t w;
        std::uint16_t clip;
        std::uint8_t held;
    };
    // Weapons 51, 76 and 79 start with a loaded clip although they are not held, and 80 is held
    // with an empty one, so neither column follows from the other. Weapon 3 stands for those
    // without defaults.
    const Row rows[] = {{1, 1, 1},    {2, 7, 1},  {51, 1, 0}, {74, 100, 1}, {76, 1, 0},
                        {78, 500, 1}, {79, 1, 0}, {80, 0, 1}, {84, 1, 1},   {3, 0, 0}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.w);
        EXPECT_EQ(full.loaded[r.w], r.clip);
        EXPECT_EQ(full.held[r.w], r.held);
    }
    // A short table: only the weapons below its count, and no rounds without kind 1.
    const Inventory small = Inventory::with_defaults(52, 1);
    // With 52 weapons, index 51 is the last valid one; defaults for 74 and above have no place to
    // go.
    EXPECT_EQ(small.loaded[51], 1);
    EXPECT_EQ(small.held[2], 1);
    EXPECT_EQ(small.rounds, (std::vector<std::int16_t>{0}));
    EXPECT_EQ(Inventory::with_defaults(0, 0).loaded.size(), 0u);
}

TEST(Inventory, GiveFollowsTheFirstGiftAndTopUpRules) {
    const WeaponTable t = small_table();
    Inventory inv = Inventory::empty(90, 4);

    // First gift with 0 rounds fills the clip only; a later 0 gift changes nothing.
    EXPECT_TRUE(inv.give(t, 10, 0, true));
    EXPECT_EQ(inv.held[10], 1);
    EXPECT_EQ(inv.loaded[10], 8);
    // The clip is filled for free: 0 + 0 - 8 is negative, and a negative remainder is not taken
    // out of the reserve.
    EXPECT_EQ(inv.rounds[2], 0);
    EXPECT_FALSE(inv.give(t, 10, 0, true));
    // Top-ups add and stop at the kind's maximum; at the maximum nothing is taken.
    EXPECT_TRUE(inv.give(t, 10, 250, true));
    // 250 + 250 = 500 is cut to 300, yet the gift counts as taken because the reserve was below
    // the maximum before it.
    EXPECT_TRUE(inv.give(t, 10, 250, true));
    EXPECT_EQ(inv.rounds[2], 300);
    const Inventory before = inv;
    EXPECT_FALSE(inv.give(t, 10, 5, true));
    EXPECT_EQ(inv.rounds, before.rounds);
    // Refused outright: not allowed, no model, slot or kind outside the inventory.
    EXPECT_FALSE(inv.give(t, 10, 5, false));
    EXPECT_FALSE(inv.give(t, 13, 5, true));
    // The table ends at weapon 89, so the index itself has to be refused before any property of
    // the weapon is looked up.
    EXPECT_FALSE(inv.give(t, 200, 5, true));
    // Two kinds means 0 and 1, so weapon 10's kind 2 has no reserve here. The refusal must come
    // before the weapon is marked as held.
    Inventory few_kinds = Inventory::empty(90, 2);
    EXPECT_FALSE(few_kinds.give(t, 10, 5, true));
    EXPECT_EQ(few_kinds.held[10], 0);
}

TEST(Inventory, FirstGiftMovesTheOldClipSurplusAndVariantsShareTheirSlotClip) {
    const WeaponTable t = small_table();
    {
        Inventory inv = Inventory::empty(90, 4);
        inv.loaded[10] = 12;
        EXPECT_TRUE(inv.give(t, 10, 3, true));  // 3 + 12 - 8 = 7 spill into the reserve
        EXPECT_EQ(inv.loaded[10], 8);
        EXPECT_EQ(inv.rounds[2], 7);
    }
    {
        Inventory inv = Inventory::empty(90, 4);
        EXPECT_TRUE(inv.give(t, 11, 10, true));  // variant on its slot weapon's kind
        EXPECT_EQ(inv.held[10], 1);
        // The shared clip takes the variant's own size, 6 and not 8, and the other 10 - 6 = 4
        // rounds go to the reserve. Holding is recorded on slot 10, never on 11.
        EXPECT_EQ(inv.loaded[10], 6);
        EXPECT_EQ(inv.loaded[11], 0);
        EXPECT_EQ(inv.rounds[2], 4);
    }
    {
        Inventory inv = Inventory::empty(90, 4);
        // Weapon 12 uses kind 3 and its slot weapon 10 uses kind 2, so sharing a clip would mix
        // ammunition. 2 - 5 is negative, which leaves the reserve at 0.
        EXPECT_TRUE(inv.give(t, 12, 2, true));  // variant on another kind keeps its own clip
        EXPECT_EQ(inv.loaded[12], 5);
        EXPECT_EQ(inv.loaded[10], 0);
        EXPECT_EQ(inv.rounds[3], 0);
    }
    {
        Inventory inv = Inventory::empty(90, 4);
        inv.held[83] = 1;
        EXPECT_TRUE(inv.give(t, 82, 1, true));
        EXPECT_EQ(inv.held[83], 0);
        Inventory short_held = Inventory::empty(90, 4);
        // Slot 82 still fits but 83 does not, so the replacement must skip clearing 83 instead of
        // writing past the end.
        short_held.held.resize(83);
        EXPECT_TRUE(short_held.give(t, 82, 1, true));
        EXPECT_EQ(short_held.held.size(), 83u);
    }
}

TEST(Inventory, SumsAreHeldBetweenZeroAndTheSixteenBitCeiling) {
    const WeaponTable t = small_table();  // kind 3 has the maximum 32767
    struct Row {
        const char* name;
        bool held;
        std::uint16_t rounds, old_clip;
        std::int16_t gift;
        std::uint16_t expected;
    };
    // Each sum has to be formed in more than 16 bits before it is limited: 32000 + 32767 = 64767
    // would wrap to -769 as a signed 16-bit value. In the last row the surplus is 32767 + 32767 -
    // 1 = 65533 on top of 32000.
    const Row rows[] = {
        {"top-up past 32767", true, 32760, 0, 100, 32767},
        {"top-up to exactly 32767", true, 32700, 0, 67, 32767},
        {"top-up far past", true, 32000, 0, 32767, 32767},
        {"negative gift stops at 0", true, 3, 0, -5, 0},
        {"first gift surplus past 32767", false, 32000, 32767, 32767, 32767},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Inventory inv = Inventory::empty(90, 4);
        inv.held[82] = r.held ? 1 : 0;
        inv.rounds[3] = r.rounds;
        inv.loaded[82] = r.old_clip;
        EXPECT_TRUE(inv.give(t, 82, r.gift, true));
        EXPECT_EQ(inv.rounds[3], r.expected);
    }
}

TEST(Inventory, AClipOutsideTheInventoryRefusesTheGiftAndChangesNothing) {
    const WeaponTable t = small_table();
    Inventory inv = Inventory::empty(90, 4);
    // Slot 10 and kind 2 remain in range, so the missing clip is the sole ground for refusal.
    inv.loaded.resize(10);  // sized apart from the table: weapon 10's clip is missing
    const Inventory before = inv;
    EXPECT_FALSE(inv.give(t, 10, 20, true));
    EXPECT_EQ(inv.held, before.held);
    EXPECT_EQ(inv.rounds, before.rounds);
    EXPECT_EQ(inv.loaded, before.loaded);
}

// The give rule in 64-bit arithmetic, written apart from the code under test.
struct ReferenceInventory {
    std::vector<std::int64_t> rounds, loaded, held;

    bool give(const WeaponTable& t, std::size_t w, std::int64_t n, bool allowed) {
        if (!allowed || w >= t.weapons.size() || t.model_id(w) == 0) return false;
        const std::size_t s = t.id_hi(w), k = t.ammo_type(w);
        if (s >= held.size() || k >= rounds.size()) return false;
        const std::int64_t max = static_cast<std::int16_t>(t.max_rounds(k));
        // The reserve stays a non-negative signed 16-bit count whatever is added; the kind's own
        // maximum is applied later.
        auto add = [&](std::int64_t d) { rounds[k] = std::clamp<std::int64_t>(rounds[k] + d, 0, 32767); };
        if (held[s] != 0) {
            // A full reserve refuses negative gifts too, since the sign of n is not looked at
            // here. A first gift has no such test and succeeds even with a full reserve.
            if (n == 0 || rounds[k] >= max) return false;
            add(n);
        } else {
            const std::size_t c = t.variant(w) != 0 && t.ammo_type(s) == k ? s : w;
            // This has to precede the write to held, or a refused gift would leave the weapon
            // marked.
            if (c >= loaded.size()) return false;
            held[s] = 1;
            // A size of 39999 therefore reads as -25537, and a first gift of 0 rounds into an
            // empty clip yields a surplus of 25537.
            const std::int64_t fill = static_cast<std::int16_t>(t.word_92(w));  // the count is a signed 16-bit value
            const std::int64_t d = n + loaded[c] - fill;
            loaded[c] = fill;
            if (d > 0) add(d);
        }
        rounds[k] = std::min(rounds[k], max);
        if (w == 82 && held.size() >= 84) held[83] = 0;
        return true;
    }
};

TEST(Inventory, RandomGiftsMatchAWideReferenceAndStayWithinTheMaximum) {
    std::mt19937 gen(0x27A);
    for (int round = 0; round < 40; ++round) {
        test::WeaponTableBuilder b(24);
        const std::size_t kinds = 5;
        // Kind 0 can fill up to the 16-bit ceiling, while the other kinds stop at random maxima
        // that may be as low as 0.
        for (std::size_t k = 0; k < kinds; ++k)
            b.max_rounds(k, static_cast<std::uint16_t>(k == 0 ? 32767 : gen() % 32768));
        for (std::size_t w = 1; w < 24; ++w) {
            // The draws deliberately reach past the inventory: slots 24 and 25 and kind 5 do not
            // exist, and about one weapon in eight has no model, so refusals mix with accepted
            // gifts.
            b.weapon(w)
                .model(gen() % 8 == 0 ? 0 : 0x05000000u + static_cast<std::uint32_t>(w))
                .slot(static_cast<std::uint16_t>(gen() % 26))  // a few slots outside `held`
                .ammo_kind(static_cast<std::uint8_t>(gen() % (kinds + 1)))
                .clip_size(static_cast<std::uint16_t>(gen() % 40000))
                .variant(static_cast<std::uint8_t>(gen() % 3 == 0));
        }
        const WeaponTable t = b.build();
        Inventory inv = Inventory::empty(24, kinds);
        ReferenceInventory ref{std::vector<std::int64_t>(kinds, 0), std::vector<std::int64_t>(24, 0),
                               std::vector<std::int64_t>(24, 0)};
        for (int call = 0; call < 200; ++call) {
            const std::size_t w = gen() % 26;
            // Keeping the low 16 bits and reading them as signed covers the whole range of gifts,
            // negative ones included.
            const auto n = static_cast<std::int16_t>(static_cast<std::uint16_t>(gen()));
            const bool allowed = gen() % 10 != 0;
            // A mismatch ends the test at once, because both states carry over and later
            // differences would only be consequences of the first.
            ASSERT_EQ(inv.give(t, w, n, allowed), ref.give(t, w, n, allowed)) << "weapon " << w << " gift " << n;
            for (std::size_t k = 0; k < kinds; ++k) {
                ASSERT_EQ(inv.rounds[k], ref.rounds[k]);
                ASSERT_LE(inv.rounds[k], t.max_rounds(k));
            }
            for (std::size_t i = 0; i < 24; ++i) {
                ASSERT_EQ(inv.loaded[i], ref.loaded[i]);
                ASSERT_EQ(inv.held[i], ref.held[i]);
            }
        }
    }
}

TEST(Inventory, PickupItemsFollowKindAndVariant) {
    struct Row {
        std::uint16_t kind;
        std::uint32_t variant;
        bool flag;
        std::uint16_t item;
    };
    // Kind 6 moves up by two ids per variant and stops at variant 3, so 7 also gives 8. Kind 10
    // reacts to the flag and not to variant 3, while kinds 5 and 31 come back unchanged.
    const Row rows[] = {
        {6, 0, false, 2},   {6, 1, false, 4},   {6, 2, false, 6},   {6, 3, false, 8},   {6, 7, false, 8},
        {10, 0, true, 12},  {10, 3, false, 10}, {30, 1, false, 32}, {30, 3, false, 34}, {36, 2, false, 40},
        {67, 1, false, 68}, {74, 1, false, 76}, {78, 9, false, 79}, {86, 0, false, 86}, {86, 1, true, 87},
        {5, 0, false, 5},   {31, 2, false, 31},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(::testing::Message() << r.kind << "/" << r.variant);
        EXPECT_EQ(pickup_item_id(r.kind, r.variant, r.flag), r.item);
    }
}

TEST(Inventory, PickupPointAppliesTheChosenRowsAndGivesZeroPastTheFourth) {
    Mat4 m{};
    m[0] = {0.0f, 1.0f, 0.0f, 0.0f};
    m[1] = {-1.0f, 0.0f, 0.0f, 0.0f};
    m[2] = {0.0f, 0.0f, 2.0f, 0.0f};
    m[3] = {10.0f, 20.0f, 30.0f, 1.0f};
    // The point is a row vector: x = 2 * -1 + 10 = 8, y = 1 * 1 + 20 = 21, z = 3 * 2 + 30 = 36.
    // Index 3 selects the fourth component, which is 1.
    const Vec3 p{1.0f, 2.0f, 3.0f};
    EXPECT_EQ(pickup_point({0, 1, 2}, p, m), (Vec3{8.0f, 21.0f, 36.0f}));
    EXPECT_EQ(pickup_point({2, 3, 0}, p, m), (Vec3{36.0f, 1.0f, 8.0f}));
    EXPECT_EQ(pickup_point({4, 1, 0xFFFFFFFF}, p, m), (Vec3{0.0f, 21.0f, 0.0f}));
}

}  // namespace
}  // namespace gw::objects
