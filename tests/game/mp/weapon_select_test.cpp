/*
 * Checks how a weapon is chosen from what a holder carries: whether one can be used, whether its
 * variant can, which comes next in a cycle, which was left in the other group and which stands
 * first in a preference list. All tests use the table from select_table and describe the holder
 * with Carried, whose context() passes reserve, clips and placed objects to the functions.
 * Ownership and the variant bytes are separate arguments, so a weapon can be usable without being
 * owned. Each row has its own holder, and the tests that need a WeaponState start a new one per
 * row.
 */
#include "game/mp/weapon_select.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

#include "formats/exe/weapon.hpp"
#include "formats/exe/weapon_preference.hpp"
#include "support/exe/weapon_records.hpp"

namespace gw::mp {
namespace {

using test::WeaponRecordBuilder;
using test::WeaponTableBuilder;
using Pairs = std::initializer_list<std::pair<std::size_t, int>>;

// Every weapon is its own group unless said otherwise. Selectable: 1 (no
// ammunition), 2 and 10 (kind 1), 26 (kind 3), 28 (kind 4, sets off its
// placed objects), 69 (no ammunition kind, sets off its placed objects), 70
// (kind 5), gadgets 74 (no ammunition), 84 (kind 6) and 94 (kind 8). Not
// selectable: 5 (no ammunition), the variants 11 (of 10, kind 1), 12 (of 10,
// kind 2), 27 (of 26, kind 9) and 85 (of 84, kind 7).
WeaponTable select_table() {
    // The table has as many entries as clips and owned in Carried, and all three are indexed by
    // weapon number, so their sizes must change together.
    WeaponTableBuilder b(115);
    // Has to run before the variants are set up below, because their slot() calls replace this
    // number with that of their group.
    for (std::size_t n = 0; n < 115; ++n) b.weapon(n).slot(static_cast<std::uint16_t>(n));
    const auto pick = [&](std::size_t n, std::uint8_t kind) -> WeaponRecordBuilder& {
        return b.weapon(n).level_restricted(1).ammo_kind(kind);  // byte 4 = 1: selectable
    };
    pick(1, 0);
    pick(2, 1);
    pick(10, 1);
    pick(26, 3);
    pick(28, 4).flags_68(0x20000);
    pick(69, 0).flags_68(0x20000);
    pick(70, 5);
    pick(74, 0);
    pick(84, 6);
    pick(94, 8);
    // Variants get a group and an ammunition kind but no level_restricted(1), so they cannot be
    // selected by themselves and are reached through the weapon that heads their group.
    b.weapon(11).slot(10).variant(1).ammo_kind(1);
    b.weapon(12).slot(10).variant(2).ammo_kind(2);
    b.weapon(27).slot(26).variant(1).ammo_kind(9);
    b.weapon(85).slot(84).variant(1).ammo_kind(7);
    return b.build();
}

// What a holder carries: every list empty of rounds, the selectable weapons owned.
struct Carried {
    // Indexed by ammunition kind, not by weapon. Kind 9, used by weapon 27, is the highest in the
    // table and needs the tenth entry.
    std::vector<std::int16_t> reserve = std::vector<std::int16_t>(10);
    std::vector<std::int16_t> clips = std::vector<std::int16_t>(115);
    std::vector<std::uint16_t> placed;
    std::vector<std::uint8_t> owned = std::vector<std::uint8_t>(115);
    Carried(Pairs reserve_set, Pairs clip_set, std::vector<std::uint16_t> placed_kinds = {}, Pairs owned_set = {})
        : placed(std::move(placed_kinds)) {
        // The ten selectable weapons. owned_set is applied after this loop, so a row can take one
        // away with 0 or add another with 1.
        for (const std::size_t w : {1, 2, 10, 26, 28, 69, 70, 74, 84, 94}) owned[w] = 1;
        for (const auto& [k, v] : reserve_set) reserve[k] = static_cast<std::int16_t>(v);
        for (const auto& [w, v] : clip_set) clips[w] = static_cast<std::int16_t>(v);
        for (const auto& [w, v] : owned_set) owned[w] = static_cast<std::uint8_t>(v);
    }
    // Ownership is left out, so weapon_usable and variant_usable answer without regard to it; the
    // functions that search for a weapon get owned as an argument of their own.
    UsableContext context(const WeaponTable& table) const { return {reserve, clips, table, placed}; }
};

TEST(WeaponUsable, AnswersFromReserveRoundsAndPlacedObjects) {
    const WeaponTable table = select_table();
    struct Row {
        const char* name;
        std::uint8_t weapon;
        Carried carried;
        WeaponChoice want;  // the answering weapon counts only when usable
    };
    // Weapons 1 and 69 both have no ammunition kind, yet 1 is usable with nothing carried while 69
    // needs 100 in its own clip entry. For a variant, the answer names the entry that counts: 11
    // and 12 are answered by group 10 when clip rounds decide, and 12 by itself when its reserve
    // does.
    const Row rows[] = {
        {"no ammunition kind", 1, {{}, {}}, {true, 1}},
        {"reserve of its kind with an empty clip", 2, {{{1, 5}}, {}}, {true, 2}},
        {"nothing carried", 2, {{}, {}}, {false, 0}},
        {"a variant sharing its group's kind reads the group's rounds", 11, {{}, {{10, 4}}}, {true, 10}},
        {"not its own entry", 11, {{}, {{11, 4}}}, {false, 0}},
        {"a variant of another kind reads its own entry, answered by its group", 12, {{}, {{12, 3}}}, {true, 10}},
        {"a variant's own reserve answers with the variant", 12, {{{2, 1}}, {}}, {true, 12}},
        {"69 with 100 stored", 69, {{}, {{69, 100}}}, {true, 69}},
        {"69 with 99 stored", 69, {{}, {{69, 99}}}, {false, 0}},
        // Without an ammunition kind the placed-object rule cannot apply.
        {"69 with 99 stored and its placed objects out", 69, {{}, {{69, 99}}, {69}}, {false, 0}},
        {"a placed object of its group", 28, {{}, {}, {28}}, {true, 28}},
        {"placed objects of another group", 28, {{}, {}, {27, 69}}, {false, 0}},
        {"a placed object of a weapon that does not set them off", 2, {{}, {}, {2}}, {false, 0}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const WeaponChoice got = weapon_usable(r.carried.context(table), r.weapon);
        EXPECT_EQ(got.found, r.want.found);
        if (r.want.found) {
            EXPECT_EQ(got.weapon, r.want.weapon);
        }
    }
}

TEST(VariantUsable, PacksTheVariantOrTheCounter) {
    const WeaponTable table = select_table();
    struct Row {
        const char* name;
        std::uint8_t weapon, offset, limit, counter;
        Carried carried;
        VariantAnswer want;
    };
    // A usable variant packs its number times 256 plus 1: 10 + 1 gives 11 * 256 + 1, and the
    // second value, 10, is the weapon that answered. 250 + 8 is 258, which wraps to 2. Without an
    // offset the counter goes up by one into the top byte, 7 becoming 8, next to a fixed 0x10000.
    // At the limit that byte restarts at 0: 2 + 1 meets a limit of 3, and 255 + 1 has a low byte
    // of 0, which meets a limit of 0.
    const Row rows[] = {
        {"a usable variant", 10, 1, 0, 0, {{}, {{10, 4}}}, {11 * 256 + 1, 10}},
        {"a variant without rounds", 10, 2, 0, 0, {{}, {{10, 4}}}, {0, 0}},
        {"the weapon number wraps as a byte", 250, 8, 0, 0, {{{1, 1}}, {}}, {2 * 256 + 1, 2}},
        {"no offset with a limit of 1", 1, 0, 1, 5, {{}, {}}, {0, 0}},
        {"no offset counts on, however usable the weapon", 1, 0, 5, 7, {{}, {}}, {(8u << 24) + 0x10000, 0}},
        {"no offset, the counter reaching the limit restarts", 1, 0, 3, 2, {{}, {}}, {0x10000, 0}},
        {"no offset, only the low byte of the counter reaches the limit", 1, 0, 0, 255, {{}, {}}, {0x10000, 0}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(variant_usable(r.weapon, r.offset, r.limit, r.counter, r.carried.context(table)), r.want);
    }
}

TEST(CycleWeapon, StepsThroughTheOwnedUsableWeaponsOfAGroup) {
    const WeaponTable table = select_table();
    struct Row {
        const char* name;
        std::uint8_t asked;  // the weapon last asked for
        int direction;
        bool gadgets;
        Carried carried;
        // Pairs of a group's weapon and its variant byte. {10, 2} points to 12, which uses kind 2:
        // with rounds only in 10, the plain weapon is taken and the byte cleared. When 10 is dry
        // too, the group is passed over and the byte stays 2, so the choice is not lost.
        Pairs variants;
        // The weapon number is compared even when nothing is found: a full search ends with the
        // number it stopped at, and direction 0 gives 0.
        WeaponChoice want;
        std::pair<std::size_t, std::uint8_t> variant_after{0, 0};  // (weapon, its variant byte after the call)
    };
    // In the second row 12 counts as its group, 10, so the search goes down from there: 2 has no
    // rounds, and 1, which needs none, is taken.
    const Row rows[] = {
        {"up to the next usable weapon", 1, 1, false, {{}, {{10, 3}}}, {}, {true, 10}},
        {"down from the group of the weapon asked for", 12, -1, false, {{}, {{10, 3}}}, {}, {true, 1}},
        {"down from the lowest wraps to the highest", 1, -1, false, {{{5, 1}}, {}}, {}, {true, 70}},
        {"up from the highest wraps to the lowest", 70, 1, false, {{{5, 1}}, {}}, {}, {true, 1}},
        {"a weapon asked for outside the group starts at its edge", 90, -1, false, {{{5, 1}}, {}}, {}, {true, 70}},
        {"unowned and unselectable weapons are passed over",
         1,
         1,
         false,
         {{{3, 1}}, {{10, 3}}, {}, {{10, 0}, {5, 1}}},
         {},
         {true, 26}},
        {"a usable variant is taken", 2, 1, false, {{}, {{10, 3}}}, {{10, 1}}, {true, 11}, {10, 1}},
        {"a dry variant gives way to its plain weapon", 2, 1, false, {{}, {{10, 3}}}, {{10, 2}}, {true, 10}, {10, 0}},
        {"a dry variant of a dry weapon keeps its byte", 2, 1, false, {{{3, 1}}, {}}, {{10, 2}}, {true, 26}, {10, 2}},
        {"84 is taken plain", 74, 1, true, {{{6, 1}, {7, 1}}, {}}, {{84, 1}}, {true, 84}, {84, 1}},
        {"84 dry with its variant usable is passed over", 74, 1, true, {{{7, 1}}, {}}, {{84, 1}}, {true, 74}, {84, 1}},
        {"down through the gadgets", 74, -1, true, {{{8, 1}}, {}}, {}, {true, 94}},
        {"direction 0", 1, 0, false, {{}, {{10, 3}}}, {}, {false, 0}},
        {"the weapon it started from, after a full turn",
         10,
         1,
         false,
         {{}, {{10, 3}}, {}, {{1, 0}, {2, 0}, {26, 0}, {28, 0}, {69, 0}, {70, 0}}},
         {},
         {true, 10}},
        // 69 steps up to 71, then 45 more from 1.
        {"nothing usable: not found after 114 steps",
         2,
         1,
         false,
         {{}, {}, {}, {{1, 0}, {10, 0}, {26, 0}, {28, 0}, {69, 0}, {70, 0}}},
         {},
         {false, 45}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        player::WeaponState state = player::WeaponState::start(r.asked, 0, 0);
        for (const auto& [w, v] : r.variants) state.variant_choice[w] = static_cast<std::uint8_t>(v);
        const player::WeaponState before = state;
        EXPECT_EQ(cycle_weapon(state, r.direction, r.gadgets, r.carried.owned, r.carried.context(table)), r.want);
        player::WeaponState expected = before;
        // Rows that name no variant write 0 to entry 0, so for them the comparison demands that
        // the call changed nothing in the state.
        expected.variant_choice[r.variant_after.first] = r.variant_after.second;
        EXPECT_EQ(state, expected);
    }
}

TEST(RememberedGroupWeapon, ReturnsToTheWeaponLeftInTheOtherGroup) {
    const WeaponTable table = select_table();
    struct Row {
        const char* name;
        std::uint8_t current, last_firearm, last_gadget;
        bool to_gadgets;
        Carried carried;
        WeaponChoice want;
    };
    // A refusal still returns the remembered number, as in {false, 10}, so found must be read
    // before weapon. The switch is also refused when the hand already holds a weapon of the wanted
    // side, however usable the remembered one is. For 11, ownership and selectability are looked
    // up under 10, but the answer stays 11.
    const Row rows[] = {
        {"back to the firearm", 74, 10, 84, false, {{}, {{10, 3}}}, {true, 10}},
        {"a variant is owned and selectable by its group", 74, 11, 84, false, {{}, {{10, 3}}}, {true, 11}},
        {"not while a firearm is in hand", 2, 10, 84, false, {{}, {{10, 3}}}, {false, 10}},
        {"no firearm remembered", 74, 0, 84, false, {{}, {{10, 3}}}, {false, 0}},
        {"without rounds", 74, 10, 84, false, {{}, {}}, {false, 10}},
        {"no longer owned", 74, 10, 84, false, {{}, {{10, 3}}, {}, {{10, 0}}}, {false, 10}},
        {"not selectable", 74, 5, 84, false, {{}, {}, {}, {{5, 1}}}, {false, 5}},
        {"kept usable by a placed object", 74, 28, 84, false, {{}, {}, {28}}, {true, 28}},
        {"over to the gadget", 2, 10, 84, true, {{{6, 1}}, {}}, {true, 84}},
        {"not while a gadget is in hand", 74, 10, 84, true, {{{6, 1}}, {}}, {false, 84}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        player::WeaponState state = player::WeaponState::start(r.current, 0, 0);
        state.last_firearm = r.last_firearm;
        state.last_gadget = r.last_gadget;
        EXPECT_EQ(remembered_group_weapon(state, r.to_gadgets, r.carried.owned, r.carried.context(table)), r.want);
    }
}

TEST(FirstPreferredWeapon, TakesTheBestOwnedWeaponWithARound) {
    const WeaponTable table = select_table();
    struct Row {
        const char* name;
        Carried carried;
        Pairs variants;
        WeaponChoice want;
    };
    // A variant byte is added to the weapon: 10 with byte 2 gives 12, which has its round in kind
    // 2. Group 26 ignores its byte; 27 would need kind 9 and fail. In the last row weapon 1 is not
    // owned, yet its byte 3 still forms the candidate 1 + 3 = 4, and a failed search returns that
    // number with found false.
    const Row rows[] = {
        // Entry 12 comes before 2 and counts by its group, 10.
        {"the earliest owned entry with a round, by its group", {{{1, 1}}, {}}, {}, {true, 10}},
        {"group 26 is taken plain", {{{3, 1}}, {}}, {{26, 1}}, {true, 26}},
        {"the variant last chosen for a group", {{{2, 1}}, {}}, {{10, 2}}, {true, 12}},
        {"the first owned weapon without ammunition", {{}, {}}, {}, {true, 1}},
        {"none: the last candidate", {{}, {}, {}, {{1, 0}}}, {{1, 3}}, {false, 4}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        player::WeaponState state = player::WeaponState::start(2, 0, 0);
        for (const auto& [w, v] : r.variants) state.variant_choice[w] = static_cast<std::uint8_t>(v);
        EXPECT_EQ(first_preferred_weapon(state, WEAPON_PREFERENCE, r.carried.owned, r.carried.context(table)), r.want);
    }
}

}  // namespace
}  // namespace gw::mp
